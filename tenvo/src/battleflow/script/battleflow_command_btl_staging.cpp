// The battle commands that stage S-crafts and other cinematic skills: the battle hidden for a
// scripted scene and restored, the S-craft scene loaded, entered and left, actors and charas put
// into it, the battle moved to its craft position and back, the scene colour, and the camera
// turned toward a target, moved to a model node or swung to the freest angle around an attacker.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "script/staging/script_command_camera.h"

namespace tenvo::script {

namespace {

// The longest scene name that still fits the path buffer behind "scene/".
constexpr size_t kMaxSceneNameLength = battle::SCraftSpace::kPathLength - 1 - (sizeof battle::kSCraftScenePrefix - 1);
// The camera-to-node sweep: its sphere, collider groups and steps per radius.
constexpr float kNodeSweepRadius = 0.3f;
constexpr uint32_t kNodeSweepMask = 0x48;
constexpr uint32_t kNodeSweepSteps = 2;
// The camera angle choice: the raise of its base point over a walk, the ray behind the camera, the
// height from which a chara counts as tall, the pitch and easing of the swing, and the yaw offsets
// in the order they are tried.
constexpr float kAngleBaseRaise = 1.5f;
constexpr float kAngleRayLength = 100.0f;
constexpr uint32_t kAngleRayMask = 8;
constexpr uint32_t kAngleRayFlags = 7;
constexpr float kTallHeight = 3.0f;
constexpr float kAnglePitch = 0.17453292f;
constexpr int32_t kAngleEasing = 3;
constexpr float kAngleOffsets[] = {0.7853982f, -0.7853982f, 1.5707964f, -1.5707964f, 2.3561945f, -2.3561945f};

camera::Controller* StagingCurrentCamera() { return CommandCamera::SelectController(CommandCamera::kCurrentCamera); }

vrx::Scene* StagingFieldScene() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

// The horizontal unit vector of `v`; `fallback` when it has no horizontal length.
vmath::Vector3 StagingFlat(const vmath::Vector3& v, const vmath::Vector3& fallback) {
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  return length > 0.0f ? vmath::Vector3(v.x / length, 0.0f, v.z / length) : fallback;
}

bool StagingIsTall(const battle::Chara* chara) { return battle::CameraController::ModelHeight(chara) >= kTallHeight; }

// The free distance behind a camera turned to `yaw` around `base`: the nearest hit of a ray
// backward along the turned direction, the largest float when nothing is hit.
float StagingFreeDistance(const vrx::Scene* scene, const vmath::Vector3& base, const vmath::Vector3& direction) {
  if (scene == nullptr) return FLT_MAX;
  const vrx::collision::Ray ray(base, base - direction * kAngleRayLength, kAngleRayMask, kAngleRayFlags);
  chara::RayCastCallback nearest(base, nullptr);
  scene->RayCast(ray, nearest);
  return nearest.hit ? nearest.nearest : FLT_MAX;
}

}  // namespace

bool StagingAngleCandidate::ComesBefore(const StagingAngleCandidate& a, const StagingAngleCandidate& b) {
  const bool aFacing = a.score >= 0.0f;
  const bool bFacing = b.score >= 0.0f;
  if (aFacing != bFacing) return aFacing;
  if (aFacing) return a.distance > b.distance;
  return a.score > b.score;
}

void CommandBtl::SetStagingHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kSuspendScene, &CommandBtl::ScpBtlSuspendScene},
      {kResumeScene, &CommandBtl::ScpBtlResumeScene},
      {kLoadScraftScene, &CommandBtl::ScpBtlLoadScraftScene},
      {kScraftSpace, &CommandBtl::ScpBtlScraftSpace},
      {kTurnCamera, &CommandBtl::ScpBtlTurnCamera},
      {kEnterCraftPos, &CommandBtl::ScpBtlEnterCraftPos},
      {kLeaveCraftPos, &CommandBtl::ScpBtlLeaveCraftPos},
      {kCameraToNode, &CommandBtl::ScpBtlCameraToNode},
      {kIsCraftPos, &CommandBtl::ScpBtlIsCraftPos},
      {kArrangeInScraft, &CommandBtl::ScpBtlArrangeInScraft},
      {kTweenSceneColor, &CommandBtl::ScpBtlTweenSceneColor},
      {kAddScraftActor, &CommandBtl::ScpBtlAddScraftActor},
      {kChooseCameraAngle, &CommandBtl::ScpBtlChooseCameraAngle},
  };
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

// ---- Scene suspension ----

void CommandBtl::ScpBtlSuspendScene(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr) return;
  manager->BeginScriptStaging(ArgByte(thread, 2), &manager->suspendedView);
}

void CommandBtl::ScpBtlResumeScene(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr || FindBattleChara(thread, ArgId(thread, 1)) == nullptr) return;
  manager->EndScriptStaging(ArgByte(thread, 2), &manager->suspendedView);
}

// ---- The S-craft space ----

void CommandBtl::ScpBtlLoadScraftScene(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  battle::SCraftSpace* space = manager != nullptr ? manager->scraftSpace : nullptr;
  if (space == nullptr) return;
  const char* name = thread->GetArgString(1);
  // A name the path cannot hold whole would load some other scene: nothing is loaded.
  if (std::strlen(name) > kMaxSceneNameLength) {
    VRX_LOG(3, "%s", kMessageScraftNameLength);
    return;
  }
  AsyncListLock lock(thread);
  if (space->extraSpace.IsLoaded()) {
    VRX_LOG(3, "%s", battle::kMessageSCraftSpaceLeft);
    space->ReleaseExtraSpace();
  }
  space->LoadExtraSpace(name);
}

void CommandBtl::ScpBtlScraftSpace(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  battle::SCraftSpace* space = manager != nullptr ? manager->scraftSpace : nullptr;
  if (space == nullptr) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (thread->GetArgInt(1) == 0) {
    const bool entered = space->IsActive();
    space->Leave();
    if (entered && space->optionFlag != 0 && field != nullptr) field->sceneRenderer.scraftSceneSwitch = true;
    return;
  }
  if (!space->Enter()) return;
  if (space->optionFlag != 0 && field != nullptr) field->sceneRenderer.scraftSceneSwitch = false;
  space->stateMachine.ChangeState(battle::SCraftSpace::kStateEntered);
}

void CommandBtl::ScpBtlAddScraftActor(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (manager != nullptr && manager->scraftSpace != nullptr && actor != nullptr) manager->scraftSpace->AddActor(actor);
}

void CommandBtl::ScpBtlArrangeInScraft(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (manager == nullptr || actor == nullptr || actor->battleObject == nullptr) return;
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara != nullptr) manager->ArrangeCharasInSkillSpace(chara, thread->GetArgFloat(2), thread->GetArgFloat(3));
}

// ---- The craft position ----

void CommandBtl::ScpBtlEnterCraftPos(Thread*) {
  if (battle::Manager* manager = battle::Manager::GetInstance()) manager->MoveBattleToStagePoint();
}

void CommandBtl::ScpBtlLeaveCraftPos(Thread*) {
  if (battle::Manager* manager = battle::Manager::GetInstance()) manager->RestoreBattleFromStagePoint();
}

void CommandBtl::ScpBtlIsCraftPos(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  thread->SetResultInt(manager != nullptr && manager->atStagePoint != 0 ? 1 : 0);
}

// ---- Scene colour and camera ----

void CommandBtl::ScpBtlTweenSceneColor(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const vmath::Vector4 color(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                             thread->GetArgFloat(4));
  field->sceneRenderer.sceneColor.Start(color, thread->GetArgFloat(5), thread->GetArgInt(6));
}

void CommandBtl::ScpBtlTurnCamera(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  camera::Controller* view = StagingCurrentCamera();
  vmath::Vector3 target(0.0f, 0.0f, 0.0f);
  if (chara == nullptr || chara->actor == nullptr || view == nullptr ||
      !GetOperandPosition(thread, ArgId(thread, 2), chara->actor, &target)) {
    return;
  }
  float angle = chara->actor->GetAngleTo(target - chara->actor->GetTransform()->position, false);
  if (thread->GetArgInt(5) != 0) angle = -angle;
  view->Update(0.0f);
  view->RotateBy(0.0f, angle, 0.0f, thread->GetArgFloat(3), thread->GetArgInt(4));
}

void CommandBtl::ScpBtlCameraToNode(Thread* thread) {
  camera::Controller* view = StagingCurrentCamera();
  if (view == nullptr || view->data == nullptr) return;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  vmath::Quat rotation = vmath::Quat::Identity();
  if (!CommandCamera::ResolveCharaAnchor(thread, ArgId(thread, 1), thread->GetArgString(2), &position, &rotation,
                                         thread->owner)) {
    return;
  }
  const vmath::Vector3 offset(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgFloat(5));
  position += vmath::Rotate(rotation, offset);
  view->Update(0.0f);
  // A point the field hides from the eye gives way to the nearest one the eye still sees. The
  // sphere goes from the eye to the point: swept the other way, an open view would end on the eye.
  if (vrx::Scene* scene = StagingFieldScene()) {
    position = scene->SweepSphere(view->data->eye.current, position, kNodeSweepRadius, kNodeSweepMask, nullptr,
                                  kNodeSweepSteps, vrx::Scene::SweepFilter(), nullptr, -1);
  }
  view->MoveTo(position, thread->GetArgFloat(6), thread->GetArgInt(7));
}

void CommandBtl::ScpBtlChooseCameraAngle(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (manager == nullptr || chara == nullptr || chara->actor == nullptr || chara->targets.IsEmpty()) return;
  const battle::Chara* target = chara->targets[0].chara;
  camera::Controller* field = nullptr;
  if (manager->camera != nullptr) field = manager->camera->FieldCamera();
  if (field == nullptr) {
    fieldmap::Manager* fieldMap = fieldmap::Manager::GetInstance();
    field = fieldMap != nullptr ? &fieldMap->fieldCamera : nullptr;
  }
  const camera::Controller* view = StagingCurrentCamera();
  if (target == nullptr || target->actor == nullptr || field == nullptr || view == nullptr || view->data == nullptr) {
    return;
  }
  const chara::Actor* actor = chara->actor;
  const vmath::Vector3 facing = actor->GetFacing();
  vmath::Vector3 base = view->data->lookAt.current;
  vmath::Vector3 direction = facing;
  const chara::MoveController* mover = actor->moveController;
  if (mover != nullptr && !mover->path.CtrlPoints.IsEmpty()) {
    const vmath::Vector3 last = mover->path.CtrlPoints[mover->path.CtrlPoints.GetCount() - 1].Position();
    const vmath::Vector3 aim = target->actor->GetTransform()->position;
    base = (last + aim) * 0.5f + vmath::Vector3(0.0f, kAngleBaseRaise, 0.0f);
    const vmath::Vector3 d = aim - last;
    const float length = vmath::Length(d);
    if (length > 0.0f) direction = vmath::Vector3(d.x / length, 0.0f, d.z / length);
  }
  const vmath::Vector3 flat = StagingFlat(direction, StagingFlat(facing, vmath::Vector3::ZAxis()));
  const float baseYaw = std::atan2(flat.x, flat.z);
  const vmath::Vector3 look = StagingFlat(view->data->lookAt.current - view->data->eye.current, flat);
  // A tall chara leaves out the narrow turns; a tall target beside a small chara the wide ones.
  const bool tall = StagingIsTall(chara);
  const uint32_t first = tall ? 2 : 0;
  const uint32_t last = !tall && StagingIsTall(target) ? 4 : 6;
  const float cap = manager->camera != nullptr ? manager->camera->framingDistance : FLT_MAX;
  const vrx::Scene* scene = StagingFieldScene();
  StagingAngleCandidate candidates[6];
  uint32_t count = 0;
  for (uint32_t i = first; i < last; ++i) {
    const float yaw = baseYaw + kAngleOffsets[i];
    const vmath::Vector3 turned(std::sin(yaw), 0.0f, std::cos(yaw));
    candidates[count++] = StagingAngleCandidate{kAngleOffsets[i],
                                                std::min(StagingFreeDistance(scene, base, turned), cap),
                                                vmath::Dot(turned, look)};
  }
  std::stable_sort(candidates, candidates + count, StagingAngleCandidate::ComesBefore);
  field->Rotate(vmath::Vector3(kAnglePitch, baseYaw + candidates[0].offset, 0.0f), thread->GetArgFloat(2),
                kAngleEasing);
}

}  // namespace tenvo::script
