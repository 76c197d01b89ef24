/*
 * Applies script arguments to the field camera, to the environment override of the field scene and
 * to the lights of the off-screen renderer. Camera commands go through the field map manager,
 * environment commands through Override, which yields null when there is no field map or scene.
 * The set and reset commands of an environment value share one setter: the reset passes null or -1
 * where the set passes a value. RegisterCameraEnvCommands ties the handlers to their entry
 * numbers, and FieldScene and FieldRecorder are also offered to other files.
 */
#include "script/field/script_command_camera_env.h"

#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "script/manager/script_command_groups.h"

namespace tenvo::script {
namespace {

using fieldmap::EnvironmentOverride;

// Screen -1 is the field environment; 0-7 the off-screen screens.
constexpr int32_t kFieldScreen = -1;
// Exclusive upper bound: screen 7 is accepted, 8 is not.
constexpr int32_t kOffScreenCount = 8;

// The result points into the scene itself and is only good while that scene lives, so each command
// asks for it again instead of keeping it.
EnvironmentOverride* Override() {
  fieldmap::Scene* scene = FieldScene();
  return scene != nullptr ? &scene->environmentOverride : nullptr;
}

// Reads three arguments in a row: with `first` 1 these are arguments 1, 2 and 3.
vmath::Vector3 ArgVector3(const Thread* thread, uint32_t first) {
  return vmath::Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

// Screens 0-7 belong to the off-screen renderer; other numbers do nothing.
graphics::OffScreenRenderer* OffScreen(int32_t screen) {
  return screen >= 0 && screen < kOffScreenCount ? graphics::OffScreenRenderer::GetInstance() : nullptr;
}

void ScpMapSetCameraDistance(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // Argument 1 is the target and 2 goes with it to Start. The easing is not taken from the
    // script; kKeepEasing is passed, as in the two camera commands below.
    field->fieldCamera.charaDistance.Start(thread->GetArgFloat(1), thread->GetArgFloat(2), vrx::kKeepEasing);
  }
}

void ScpMapSetCameraLookOffset(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // Scripts give only x and y; z is fixed at 0, which moves the time-related argument up to 3.
    field->fieldCamera.lookOffset.Start(vmath::Vector3(thread->GetArgFloat(1), thread->GetArgFloat(2), 0.0f),
                                   thread->GetArgFloat(3), vrx::kKeepEasing);
  }
}

void ScpMapSetCameraPitch(Thread* thread) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // Scripts give the pitch in degrees while the camera holds radians: 90 is stored as about
    // 1.571.
    field->fieldCamera.restPitch.Start(thread->GetArgFloat(1) * vrx::kDegreesToRadians, thread->GetArgFloat(2),
                              vrx::kKeepEasing);
  }
}

void ScpMapGetCameraFov(Thread* thread) {
  // The scene keeps radians and the script gets degrees, so about 0.785 is answered as 45. Without
  // a scene no result is set.
  if (const fieldmap::Scene* scene = FieldScene()) thread->SetResultFloat(scene->currentSettings.fov * vrx::kRadiansToDegrees);
}

void ScpMapGetEnvironmentId(Thread* thread) {
  // Answers the id of the scene's base environment, so values overridden by the commands below do
  // not change it. A missing scene or environment gives 0.
  const fieldmap::Scene* scene = FieldScene();
  const fieldmap::Environment* environment = scene != nullptr ? scene->GetBaseEnvironment() : nullptr;
  thread->SetResultInt(environment != nullptr ? static_cast<int32_t>(environment->id) : 0);
}

void ScpMapBlendEnvironment(Thread* thread) {
  fieldmap::Scene* scene = FieldScene();
  // Only a root scene starts the blend; for any other scene the command does nothing.
  if (scene != nullptr && scene->IsRoot()) scene->BlendToShownScene(thread->GetArgFloat(1));
}

void ScpMapSetWindForce(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    environment->SetWindForce(thread->GetArgFloat(1), thread->GetArgFloat(2));
  }
}

// Argument 6 picks the target: -1 the field, 0 to 7 an off-screen screen.
void ScpMapSetLightColor(Thread* thread) {
  const int32_t screen = thread->GetArgInt(6);
  if (screen != kFieldScreen) {
    if (graphics::OffScreenRenderer* offScreen = OffScreen(screen)) {
      // The off-screen renderer takes four components, so the script's three are completed with a
      // fixed 1.
      const float rgba[4] = {thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3), 1.0f};
      offScreen->SetLightColor(static_cast<uint32_t>(screen), rgba, thread->GetArgFloat(4), thread->GetArgInt(5));
    }
    // Returns even when the screen number is unknown, so that a call for screen 8 or -2 does not
    // recolour the field by falling through.
    return;
  }
  if (EnvironmentOverride* environment = Override()) {
    const vmath::Vector3 color = ArgVector3(thread, 1);
    environment->SetLightColor(&color, thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

// Needs no colour, so the screen number is argument 3 here and not 6 as in ScpMapSetLightColor.
void ScpMapResetLightColor(Thread* thread) {
  const int32_t screen = thread->GetArgInt(3);
  if (screen != kFieldScreen) {
    if (graphics::OffScreenRenderer* offScreen = OffScreen(screen)) {
      // Off-screen lights are reset by writing the default colour out in full, unlike the field,
      // where a null colour is passed.
      const vmath::Vector3& light = graphics::OffScreenRenderer::kDefaultLightColor;
      const float rgba[4] = {light.x, light.y, light.z, 1.0f};
      offScreen->SetLightColor(static_cast<uint32_t>(screen), rgba, thread->GetArgFloat(1), thread->GetArgInt(2));
    }
    return;
  }
  if (EnvironmentOverride* environment = Override()) {
    // Null takes the place of the colour; the other two arguments still apply, so a reset can be
    // given the same kind of transition values as a set.
    environment->SetLightColor(nullptr, thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

void ScpMapSetShadowColor(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    const vmath::Vector3 color = ArgVector3(thread, 1);
    environment->SetShadowColor(&color, thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void ScpMapResetShadowColor(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    environment->SetShadowColor(nullptr, thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

void ScpMapSetFog(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    // The values fill FogValues by position: arguments 1 to 3 with a fixed 1 as the colour, then 4
    // to 8 in member order. Reordering the struct's members would silently swap script arguments.
    const fieldmap::FogValues fog{vmath::Vector4(ArgVector3(thread, 1), 1.0f), thread->GetArgFloat(4),
                                  thread->GetArgFloat(5),
                                  thread->GetArgFloat(6),
                                  thread->GetArgFloat(7),
                                  thread->GetArgFloat(8)};
    // Arguments 9 and 10 are not part of the fog values; they correspond to arguments 1 and 2 of
    // ScpMapResetFog.
    environment->SetFog(&fog, thread->GetArgFloat(9), thread->GetArgInt(10));
  }
}

void ScpMapResetFog(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    environment->SetFog(nullptr, thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

void ScpMapSetAtmosphere(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    // Also filled by position, so the order of arguments 1 to 3 must stay that of the struct's
    // members.
    const fieldmap::AtmosphereValues atmosphere{thread->GetArgFloat(1), thread->GetArgFloat(2),
                                                thread->GetArgFloat(3)};
    environment->SetAtmosphere(&atmosphere, thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void ScpMapResetAtmosphere(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    environment->SetAtmosphere(nullptr, thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

void ScpMapSetStarCount(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) environment->SetStarCount(thread->GetArgInt(1));
}

void ScpMapResetStarCount(Thread*) {
  // The count -1 stands for no override. A script that passes -1 to ScpMapSetStarCount makes the
  // very same call.
  if (EnvironmentOverride* environment = Override()) environment->SetStarCount(-1);
}

void ScpMapSetAOIntensity(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    environment->SetAOIntensity(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void ScpMapResetAOIntensity(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) {
    // An intensity of -1 takes the place of the null pointer used for colours, since this setter
    // takes a plain number.
    environment->SetAOIntensity(-1.0f, thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

void ScpMapSetRainScale(Thread* thread) {
  if (EnvironmentOverride* environment = Override()) environment->SetRainCountScale(thread->GetArgFloat(1));
}

void ScpMapResetRainScale(Thread*) {
  // As with the star count, -1 marks the reset, so it cannot serve as a real scale.
  if (EnvironmentOverride* environment = Override()) environment->SetRainCountScale(-1.0f);
}

}  // namespace

// Defined outside the unnamed namespace because other files call it. The handlers above can use it
// through its declaration in the header.
fieldmap::Scene* FieldScene() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

fieldmap::ObjectOperationRecorder* FieldRecorder() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->objectOperations : nullptr;
}

// The gaps in the numbering belong to other registrars of the same group: RegisterEventBoxCommands
// takes 3, 34 to 37 and more. Check those before giving a new command a number.
void RegisterCameraEnvCommands(CommandMap* group) {
  group->SetCommand<ScpMapSetCameraDistance>(4);
  group->SetCommand<ScpMapSetCameraLookOffset>(5);
  group->SetCommand<ScpMapSetCameraPitch>(6);
  group->SetCommand<ScpMapGetCameraFov>(7);
  group->SetCommand<ScpMapGetEnvironmentId>(11);
  group->SetCommand<ScpMapBlendEnvironment>(12);
  group->SetCommand<ScpMapSetWindForce>(13);
  group->SetCommand<ScpMapSetLightColor>(46);
  group->SetCommand<ScpMapResetLightColor>(47);
  group->SetCommand<ScpMapSetShadowColor>(48);
  group->SetCommand<ScpMapResetShadowColor>(49);
  group->SetCommand<ScpMapSetFog>(50);
  group->SetCommand<ScpMapResetFog>(51);
  group->SetCommand<ScpMapSetAtmosphere>(52);
  group->SetCommand<ScpMapResetAtmosphere>(53);
  group->SetCommand<ScpMapSetStarCount>(54);
  group->SetCommand<ScpMapResetStarCount>(55);
  group->SetCommand<ScpMapSetAOIntensity>(69);
  group->SetCommand<ScpMapResetAOIntensity>(70);
  group->SetCommand<ScpMapSetRainScale>(91);
  group->SetCommand<ScpMapResetRainScale>(92);
}

}  // namespace tenvo::script
