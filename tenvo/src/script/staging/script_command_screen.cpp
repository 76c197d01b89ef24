/*
 * Turns script arguments into parameters of the field scene renderer's effects. Each command looks
 * its effect up again through the field manager and does nothing when the manager or the effect is
 * absent, except that the background wait then ends and the background query answers 0. Most
 * commands only write values or start a tween and return at once; the background wait is the one
 * that holds the thread. Motion blur commands share one renderer with a single mode and layer, so
 * the latest start decides which blur is in force.
 */
#include "script/staging/script_command_screen.h"

#include <algorithm>

#include "chara/actor/chara_actor.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/post/graphics_tone_mapping.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/visibility/graphics_area_masks.h"

namespace tenvo::script {
namespace {

using graphics::MotionBlurRenderer;
using vmath::Vector3;

// Reads three consecutive arguments: first = 3 takes arguments 3, 4 and 5 as x, y and z.
Vector3 ScreenArgVector(const Thread* thread, uint32_t first) {
  return Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

// The renderer is a member of the field manager, so the pointer is good only as long as the
// manager lives; callers fetch it per command and do not keep it.
graphics::SceneRenderer* ScreenRenderer() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->sceneRenderer : nullptr;
}

MotionBlurRenderer* ScreenMotionBlur() {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  return renderer != nullptr ? renderer->GetMotionBlur() : nullptr;
}

graphics::DOFRenderer* ScreenDof() {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  return renderer != nullptr ? renderer->GetDOF() : nullptr;
}

graphics::MonotoneRenderer* ScreenMonotone() {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  return renderer != nullptr ? renderer->GetMonotone() : nullptr;
}

graphics::MapMaskRenderer* ScreenMapMask() {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  return renderer != nullptr ? renderer->GetMapMask() : nullptr;
}

graphics::ScreenCaptureFilter* ScreenCapture() {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  return renderer != nullptr ? renderer->GetCaptureFilter() : nullptr;
}

// The model of the chara a code names; null without chara or model.
vrx::ModelInstance* ScreenCharaModel(const Thread* thread, uint32_t argument) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(argument)));
  return chara != nullptr ? chara->GetModelInstance() : nullptr;
}

// The radial blur's parameters from `first` on: length, strength, inner radius, exponent,
// fade-in, hold, fade-out, depth near, depth far.
void ScreenStartRadial(MotionBlurRenderer& blur, const Thread* thread, uint32_t first, const Vector3& point,
                       bool world, int32_t layer) {
  // The point is read in world space or not according to `world`; an attached node is the caller's
  // business, to be set or detached before this call.
  blur.point = point;
  blur.pointInWorld = world;
  blur.length = thread->GetArgFloat(first);
  blur.intensity = thread->GetArgFloat(first + 1);
  blur.offset = thread->GetArgFloat(first + 2);
  blur.scale = thread->GetArgFloat(first + 3);
  // The depths sit behind the three fade times in the argument list: with first = 5 the times are
  // arguments 9 to 11 and the depths 12 and 13.
  blur.depthStart = thread->GetArgFloat(first + 7);
  blur.depthEnd = thread->GetArgFloat(first + 8);
  blur.layer = layer;
  blur.mode = MotionBlurRenderer::kModeRadial;
  blur.SetFade(thread->GetArgFloat(first + 4), thread->GetArgFloat(first + 5), thread->GetArgFloat(first + 6));
}

// A line blur at `point` in the model's node space (in the world without a model), from `first`
// on: angle in degrees, length, strength, fade-in, hold, fade-out, depth near, depth far.
bool ScreenStartLine(MotionBlurRenderer& blur, const Thread* thread, uint32_t first, vrx::ModelInstance* model,
                     const char* node, const Vector3& point) {
  // Scripts give the angle in degrees and the renderer takes radians, so 90 becomes about 1.571.
  // The result is false when the blur could not start at the node.
  return blur.StartAtNode(model, node, point, thread->GetArgFloat(first) * vrx::kDegreesToRadians,
                          thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2),
                          thread->GetArgFloat(first + 3), thread->GetArgFloat(first + 4),
                          thread->GetArgFloat(first + 5), thread->GetArgFloat(first + 6),
                          thread->GetArgFloat(first + 7));
}

// Clamps the target to the minimum weight, so the tween never heads for zero or below: an argument
// of 0 starts towards 0.0001, while 0.5 passes unchanged. Arguments 2 and 3 are the time and the
// easing.
void ScreenSetWeight(vrx::Tween<float>& weight, const Thread* thread) {
  weight.Start(std::max(CommandScreen::kMinimumDofWeight, thread->GetArgFloat(1)), thread->GetArgFloat(2),
               thread->GetArgInt(3));
}

}  // namespace

CommandScreen::CommandScreen() {
  using Self = CommandScreen;
  // The position in this table is the entry number a handler is registered under, so moving a row
  // changes which command scripts reach. ScpScreenEndMotionBlur stands at both 0 and 4.
  static constexpr Handler kHandlers[kCount] = {
      &Self::ScpScreenEndMotionBlur,
      &Self::ScpScreenStartCameraBlur,
      &Self::ScpScreenStartRadialBlur,
      &Self::ScpScreenStartRadialBlurChara,
      &Self::ScpScreenEndMotionBlur,
      &Self::ScpScreenSetDofEnabled,
      &Self::ScpScreenSetDofBlurSize,
      &Self::ScpScreenReleaseDofFocus,
      &Self::ScpScreenSetDofFocusChara,
      &Self::ScpScreenSetDofFocusPoint,
      &Self::ScpScreenSetDofRange,
      &Self::ScpScreenSetMonotone,
      &Self::ScpScreenSetMonotoneColor1,
      &Self::ScpScreenSetMonotoneColor2,
      &Self::ScpScreenSetNegaPosi,
      &Self::ScpScreenSetMapMask,
      &Self::ScpScreenSetMapMaskColor,
      &Self::ScpScreenStartBackgroundEffect,
      &Self::ScpScreenEndBackgroundEffect,
      &Self::ScpScreenWaitBackgroundEffect,
      &Self::ScpScreenSetDofWeight1,
      &Self::ScpScreenSetDofWeight2,
      &Self::ScpScreenResetToneMap,
      &Self::ScpScreenSetGlow,
      &Self::ScpScreenResetGlow,
      &Self::ScpScreenStartLineBlur,
      &Self::ScpScreenStartLineBlurChara,
      &Self::ScpScreenIsBackgroundEffectShown,
      &Self::ScpScreenNoOp,
  };
  for (uint32_t i = 0; i < kCount; ++i) SetHandler(i, kHandlers[i], vrx::script::command::CommandFlag::kNormal);
}

// ---- Motion blur ----

void CommandScreen::ScpScreenEndMotionBlur(Thread* thread) {
  MotionBlurRenderer* blur = ScreenMotionBlur();
  if (blur == nullptr) return;
  const float time = thread->GetArgFloat(1);
  // A positive time fades the blur out; zero or a negative time stops it at once.
  if (time > 0.0f) {
    blur->StartFadeOut(time);
  } else {
    blur->Stop();
  }
}

// Camera blur has length, strength and depth fields of its own, but shares mode, layer and fade
// with the other blurs. Argument 5 is not read: the depths end at 4 and the fade times start at 6.
void CommandScreen::ScpScreenStartCameraBlur(Thread* thread) {
  MotionBlurRenderer* blur = ScreenMotionBlur();
  if (blur == nullptr) return;
  blur->cameraLength = thread->GetArgFloat(1);
  blur->cameraIntensity = thread->GetArgFloat(2);
  blur->cameraDepthStart = thread->GetArgFloat(3);
  blur->cameraDepthEnd = thread->GetArgFloat(4);
  blur->layer = MotionBlurRenderer::kLayerScene;
  blur->mode = MotionBlurRenderer::kModeCamera;
  blur->SetFade(thread->GetArgFloat(6), thread->GetArgFloat(7), thread->GetArgFloat(8));
}

void CommandScreen::ScpScreenStartRadialBlur(Thread* thread) {
  MotionBlurRenderer* blur = ScreenMotionBlur();
  if (blur == nullptr) return;
  // A node left attached by an earlier chara blur would otherwise still govern the point.
  blur->DetachNode();
  const int32_t layer =
      thread->GetArgInt(14) != 0 ? MotionBlurRenderer::kLayerApplication : MotionBlurRenderer::kLayerScene;
  // Arguments 1 to 3 are the point, 4 chooses world space, 5 to 13 are the blur's parameters, and
  // 14, read above, picks the layer.
  ScreenStartRadial(*blur, thread, 5, ScreenArgVector(thread, 1), thread->GetArgFloat(4) != 0.0f, layer);
}

// Radial blur that follows a node of a chara's model. A missing chara or model ends the command
// silently, whereas a missing node raises a script error.
void CommandScreen::ScpScreenStartRadialBlurChara(Thread* thread) {
  MotionBlurRenderer* blur = ScreenMotionBlur();
  vrx::ModelInstance* model = ScreenCharaModel(thread, 1);
  if (blur == nullptr || model == nullptr) return;
  const char* node = thread->GetArgString(2);
  // Attaching comes first, so on failure none of the blur's parameters, mode or fade are
  // overwritten by this command.
  if (!blur->AttachToNode(model, node)) {
    thread->ScriptError(kMessageScreenNodeMissing, node);
    return;
  }
  // The node name in argument 2 and the offset in 3 to 5 push the parameters one place further
  // than in the plain radial command: they run from 6 to 14.
  ScreenStartRadial(*blur, thread, 6, ScreenArgVector(thread, 3), true, MotionBlurRenderer::kLayerScene);
}

void CommandScreen::ScpScreenStartLineBlur(Thread* thread) {
  // Without a model the point is a world position and there is no node to miss, so the result is
  // not looked at. The parameters are arguments 4 to 11.
  if (MotionBlurRenderer* blur = ScreenMotionBlur()) ScreenStartLine(*blur, thread, 4, nullptr, "", ScreenArgVector(thread, 1));
}

void CommandScreen::ScpScreenStartLineBlurChara(Thread* thread) {
  MotionBlurRenderer* blur = ScreenMotionBlur();
  vrx::ModelInstance* model = ScreenCharaModel(thread, 1);
  if (blur == nullptr || model == nullptr) return;
  const char* node = thread->GetArgString(2);
  // The same parameters as the world version, moved to arguments 6 to 13 by the chara, the node
  // name and the three offset values.
  if (!ScreenStartLine(*blur, thread, 6, model, node, ScreenArgVector(thread, 3))) {
    thread->ScriptError(kMessageScreenNodeMissing, node);
  }
}

// ---- Depth of field ----

void CommandScreen::ScpScreenSetDofEnabled(Thread* thread) {
  if (graphics::DOFRenderer* dof = ScreenDof()) dof->active = thread->GetArgInt(1) != 0;
}

void CommandScreen::ScpScreenSetDofBlurSize(Thread* thread) {
  if (graphics::DOFRenderer* dof = ScreenDof()) {
    // Target, time and easing, the argument order the other tweened effects here use as well.
    dof->blurSize.Start(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandScreen::ScpScreenReleaseDofFocus(Thread* thread) {
  // Hands the focus back to the camera's target, undoing a focus on a chara or a point; the change
  // takes the time in argument 1 with the easing in argument 2.
  if (graphics::DOFRenderer* dof = ScreenDof()) dof->FocusOnCameraTarget(thread->GetArgFloat(1), thread->GetArgInt(2));
}

void CommandScreen::ScpScreenSetDofFocusChara(Thread* thread) {
  graphics::DOFRenderer* dof = ScreenDof();
  vrx::ModelInstance* model = ScreenCharaModel(thread, 1);
  if (dof == nullptr || model == nullptr) return;
  const char* node = thread->GetArgString(2);
  // The vector in arguments 3 to 5 goes with the node, and argument 6 is a switch: any nonzero
  // value turns it on. The focus call itself reports whether the node exists.
  if (!dof->FocusOnNode(model, node, ScreenArgVector(thread, 3), thread->GetArgInt(6) != 0, thread->GetArgFloat(7),
                        thread->GetArgInt(8))) {
    thread->ScriptError(kMessageScreenNodeMissing, node);
  }
}

void CommandScreen::ScpScreenSetDofFocusPoint(Thread* thread) {
  if (graphics::DOFRenderer* dof = ScreenDof()) {
    // Arguments 1 to 3 are the point, followed by the time and the easing.
    dof->FocusOnPoint(ScreenArgVector(thread, 1), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandScreen::ScpScreenSetDofRange(Thread* thread) {
  if (graphics::DOFRenderer* dof = ScreenDof()) {
    dof->SetFocusRange(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandScreen::ScpScreenSetDofWeight1(Thread* thread) {
  // Differs from the second weight command only in the tween it starts; both go through the same
  // clamp.
  if (graphics::DOFRenderer* dof = ScreenDof()) ScreenSetWeight(dof->strengthA, thread);
}

void CommandScreen::ScpScreenSetDofWeight2(Thread* thread) {
  if (graphics::DOFRenderer* dof = ScreenDof()) ScreenSetWeight(dof->strengthB, thread);
}

// ---- Filters ----

void CommandScreen::ScpScreenSetMonotone(Thread* thread) {
  if (graphics::MonotoneRenderer* monotone = ScreenMonotone()) {
    // Only the strength is tweened. The two colours are separate commands that take effect without
    // a transition, so a script can set them before raising the strength.
    monotone->strength.Start(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandScreen::ScpScreenSetMonotoneColor1(Thread* thread) {
  if (graphics::MonotoneRenderer* monotone = ScreenMonotone()) monotone->color1 = ScreenArgVector(thread, 1);
}

void CommandScreen::ScpScreenSetMonotoneColor2(Thread* thread) {
  if (graphics::MonotoneRenderer* monotone = ScreenMonotone()) monotone->color2 = ScreenArgVector(thread, 1);
}

void CommandScreen::ScpScreenSetNegaPosi(Thread* thread) {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  // The renderer may be absent, so it is tested before the effect is asked for.
  graphics::NegaPosiRenderer* negaPosi = renderer != nullptr ? renderer->GetNegaPosi() : nullptr;
  if (negaPosi != nullptr) negaPosi->StartFade(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandScreen::ScpScreenSetMapMask(Thread* thread) {
  if (graphics::MapMaskRenderer* mask = ScreenMapMask()) {
    // The mask's intensity moves over time, while its colour, set by the next command, changes at
    // once.
    mask->intensity.Start(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandScreen::ScpScreenSetMapMaskColor(Thread* thread) {
  if (graphics::MapMaskRenderer* mask = ScreenMapMask()) mask->color = ScreenArgVector(thread, 1);
}

// ---- The captured background ----

namespace {

// Linear legs of the capture filter over `time`: white tint, full tone, the blur, no colour blur
// and the opacity.
void ScreenBackgroundLegs(graphics::ScreenCaptureFilter& filter, float time, float blur, float opacity) {
  // Every leg is restarted with the same time and easing, so tint, tone, blur and opacity arrive
  // together. Start and end of the effect differ only in the blur and opacity they pass.
  filter.color.Start(Vector3(1.0f, 1.0f, 1.0f), time, vrx::kEasingLinear);
  filter.amount.Start(1.0f, time, vrx::kEasingLinear);
  filter.blurAmount.Start(blur, time, vrx::kEasingLinear);
  filter.colorBlurStrength.Start(0.0f, time, vrx::kEasingLinear);
  filter.cover.Start(opacity, time, vrx::kEasingLinear);
}

}  // namespace

// Requests a new capture of the screen and fades it in as the background. Type 0 blurs the
// picture, type 1 leaves it sharp, and any other type is ignored before anything is changed.
void CommandScreen::ScpScreenStartBackgroundEffect(Thread* thread) {
  graphics::ScreenCaptureFilter* filter = ScreenCapture();
  const int32_t type = thread->GetArgInt(2);
  if (filter == nullptr || (type != 0 && type != 1)) return;
  // For type 0 and time 2 the blur moves to 4 and the opacity to 1 over 2; for type 1 the blur's
  // target is 0.
  ScreenBackgroundLegs(*filter, thread->GetArgFloat(1), type == 0 ? kBackgroundBlur : 0.0f, 1.0f);
  filter->variant = 0;
  filter->requestState = 0;
  // A filter was found above, which means the renderer exists, so it can be used here without
  // another test.
  if (graphics::CrossFadeRenderer* capture = ScreenRenderer()->GetCrossFade()) {
    // Clearing the mark along with the request keeps the shown query at 0 until the new frame has
    // been captured, even if an older capture had set it.
    capture->captured = false;
    capture->captureRequest = true;
  }
}

void CommandScreen::ScpScreenEndBackgroundEffect(Thread* thread) {
  if (graphics::ScreenCaptureFilter* filter = ScreenCapture()) {
    // Fades blur and opacity to 0 and leaves the capture's mark set, so the shown query stays 1
    // until the opacity reaches 0.
    ScreenBackgroundLegs(*filter, thread->GetArgFloat(1), 0.0f, 0.0f);
  }
}

void CommandScreen::ScpScreenWaitBackgroundEffect(Thread* thread) {
  // The first run only sets the wait, even if the fade is already over; the opacity is first
  // tested on the next run.
  if (!IsWaiting(thread)) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
    return;
  }
  const graphics::ScreenCaptureFilter* filter = ScreenCapture();
  // A filter that has gone away counts as finished, since the thread would otherwise wait for a
  // fade that cannot end.
  if (filter == nullptr || filter->cover.IsFinished()) thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
}

// Answers the script with 1 or 0 through the thread's result, and answers 0 when the renderer or
// either effect is absent.
void CommandScreen::ScpScreenIsBackgroundEffectShown(Thread* thread) {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  const graphics::ScreenCaptureFilter* filter = ScreenCapture();
  const graphics::CrossFadeRenderer* capture = renderer != nullptr ? renderer->GetCrossFade() : nullptr;
  // Both conditions are needed: the opacity may already be rising while the capture is still
  // pending, and a captured frame at opacity 0 is not visible. Opacity 0.5 with a captured frame
  // gives 1.
  const bool shown = filter != nullptr && capture != nullptr && filter->cover.current > 0.0f && capture->captured;
  thread->SetResultInt(shown ? 1 : 0);
}

// ---- Glow and tone map ----

void CommandScreen::ScpScreenResetToneMap(Thread* /*thread*/) {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  if (graphics::ToneMapping* toneMap = renderer != nullptr ? renderer->GetToneMapping() : nullptr) {
    // This only files a request with the tone mapping; the command does not wait for the reset.
    toneMap->RequestReset();
  }
}

void CommandScreen::ScpScreenSetGlow(Thread* thread) {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  if (graphics::GlowRenderer* glow = renderer != nullptr ? renderer->GetGlow() : nullptr) {
    const float parameters[2] = {thread->GetArgFloat(1), thread->GetArgFloat(2)};
    // The count passed along must match the array's length, so a further parameter means changing
    // both.
    glow->SetScriptParameters(parameters, 2);
  }
}

void CommandScreen::ScpScreenResetGlow(Thread* /*thread*/) {
  graphics::SceneRenderer* renderer = ScreenRenderer();
  // Counterpart of the command above: drops the script's glow parameters through the renderer's
  // own reset.
  if (graphics::GlowRenderer* glow = renderer != nullptr ? renderer->GetGlow() : nullptr) glow->ResetParameters();
}

// Keeps the last table entry callable; it reads no arguments and changes nothing.
void CommandScreen::ScpScreenNoOp(Thread* /*thread*/) {}

}  // namespace tenvo::script
