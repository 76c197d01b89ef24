/*
 * Turns this frame's stick, key and wheel values into limited camera values, and runs the extra
 * states of the costume page's model window. StepCostumeCamera works on a plain CostumeCamera and
 * touches no model; GetPanRight can supply the floor direction its pan needs. The window adds a
 * resume and a reset state to the machine inherited from EquipModelView, and both end in
 * kStateControl. RefreshPreviewCostume starts an outfit reload that StateResume waits for, while
 * RequestReset leads to StateReset, which reads the member's row again behind a fade. The framing
 * fields are shared by all of this: ReadChrData fills them and ApplyModelCamera has to follow.
 */
#include "campmenu/costume/campmenu_costume_preview.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_controller.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::campmenu {
namespace {

constexpr float kPreviewTwoPi = 6.28318530718f;
constexpr float kPreviewStepDegrees = 5.0f * 3.14159265358979f / 180.0f;
// Two degrees in radians, used as a plain length: about 0.035 of height per tick.
constexpr float kPreviewHeightStep = 2.0f * 3.14159265358979f / 180.0f;
constexpr float kPreviewPanStep = 0.05f;
constexpr float kPreviewDegrees = 3.14159265358979f / 180.0f;
constexpr float kPreviewTicksPerSecond = 30.0f;
constexpr float kPreviewMinLength = 1e-6f;

// Brings an angle into [0, 2 pi); NaN and infinity become 0 so that they cannot stay in a stored
// yaw.
float PreviewWrap(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  float wrapped = std::fmod(radians, kPreviewTwoPi);
  // fmod keeps the sign of its input: -0.5 stays -0.5 and becomes about 5.783 here.
  if (wrapped < 0.0f) wrapped += kPreviewTwoPi;
  // A tiny negative angle plus 2 pi can round to 2 pi itself, which is outside the half-open
  // range.
  return wrapped >= kPreviewTwoPi ? 0.0f : wrapped;
}

}  // namespace

bool StepCostumeCamera(CostumeCamera& camera, const CostumeCameraInput& input, bool modelView, float dt, float rightX,
                       float rightZ) {
  // Steps are given per 1/30 s, so a dt of 1/60 is half a tick and full input turns 2.5 degrees
  // whatever the frame rate.
  const float ticks = dt * kPreviewTicksPerSecond;
  bool changed = false;
  const float h = std::clamp(input.h, -1.0f, 1.0f);
  const float v = std::clamp(input.v, -1.0f, 1.0f);
  if (h * h + v * v > 0.0f) {
    camera.yaw = PreviewWrap(camera.yaw + h * kPreviewStepDegrees * ticks);
    camera.pitch = std::clamp(camera.pitch + v * kPreviewStepDegrees * ticks, CostumeCamera::kMinPitch, CostumeCamera::kMaxPitch);
    // Set by the presence of input, so tilting on against the pitch limit still reports a change.
    changed = true;
  }
  if (!modelView) return changed;
  const float panH = std::clamp(input.panH, -1.0f, 1.0f);
  const float panV = std::clamp(input.panV, -1.0f, 1.0f);
  if (panH != 0.0f || panV != 0.0f) {
    // The across splits the step: with (0.6, 0.8), full panH and one tick, x moves by 0.03 and z
    // by 0.04.
    camera.x = std::clamp(camera.x + panH * rightX * kPreviewPanStep * ticks, -CostumeCamera::kMaxOffset,
                          CostumeCamera::kMaxOffset);
    camera.z += panH * rightZ * kPreviewPanStep * ticks;
    // Full input takes a little over 14 ticks, about half a second, from height 1.0 to the limit
    // of 1.5.
    camera.height = std::clamp(camera.height + panV * kPreviewHeightStep * ticks, CostumeCamera::kMinHeight,
                               CostumeCamera::kMaxHeight);
    changed = true;
  }
  // The zoom is a change of distance and not a -1 to 1 axis, so just the resulting distance is
  // limited. At kZoomKeys, 2.25 to 6.5 takes 42.5 ticks, about 1.4 s.
  if (input.zoom != 0.0f) {
    camera.distance = std::clamp(camera.distance + input.zoom * ticks, CostumeCamera::kMinDistance, CostumeCamera::kMaxDistance);
    changed = true;
  }
  return changed;
}

CostumeModelView::CostumeModelView(CampMenu* hub) : EquipModelView(hub) {
  // The handlers are static functions that get the base pointer and cast it back, so these two
  // must be registered on a CostumeModelView alone.
  machine.states[kStateResume] = &StateResume;
  machine.states[kStateReset] = &StateReset;
  idleAnimation = kIdleAnimation;
  cameraHeight = kFirstHeight;
  cameraDistance = kFirstDistance;
}

// Replaces the framing fields from the row, or leaves every one of them as it was when there is
// none. It does not move the camera; StateReset calls ApplyModelCamera afterwards for that.
void CostumeModelView::ReadChrData() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChrDataTable* chrData = tables != nullptr ? tables->GetChrDataTable() : nullptr;
  const datatable::ChrDataParam* row = chrData != nullptr ? chrData->FindChara(chrId) : nullptr;
  if (row == nullptr) {
    // Nothing frames this member: the camera stays as the player last saw it.
    const bool noted = std::find(noted_, noted_ + notedCount_, chrId) != noted_ + notedCount_;
    if (!noted) {
      VRX_LOG(2, kMessageCostumeNoChrData, chrId);
      // The check keeps the write inside noted_; once 16 members are stored, a further one is
      // logged on each call.
      if (notedCount_ < kNotedCapacity) noted_[notedCount_++] = chrId;
    }
    return;
  }
  modelX = 0.0f;
  modelZ = 0.0f;
  cameraHeight = row->menuCamera[0];
  cameraDistance = row->menuCamera[1];
  cameraPitch = row->menuCamera[2] * kPreviewDegrees;
  // The row's yaw turns the model, not the camera: -90 degrees is stored as about 4.712 radians.
  modelYaw = PreviewWrap(row->menuCamera[3] * kPreviewDegrees);
}

// The outputs are written on success alone, so a caller can preset them with a default across.
bool CostumeModelView::GetPanRight(float* rightX, float* rightZ) const {
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  const camera::Controller* controller =
      screens != nullptr && screen >= 0 ? screens->GetCameraController(static_cast<uint32_t>(screen)) : nullptr;
  if (controller == nullptr || controller->data == nullptr) return false;
  const camera::CameraData& data = *controller->data;
  const vmath::Vector3 toEye = data.eye.current - data.lookAt.current;
  const float eyeDistance = vmath::Length(toEye);
  // Written as a negated comparison so that a NaN length fails too.
  if (!(eyeDistance > kPreviewMinLength)) return false;
  // With up (0, 1, 0) and the eye on the +z side this gives (1, 0, 0), the default across of
  // StepCostumeCamera. Scaling by the eye distance first keeps the length test below independent
  // of the zoom.
  const vmath::Vector3 right = vmath::Cross(data.up.current, toEye * (1.0f / eyeDistance));
  const float length = vmath::Length(right);
  // An up vector along the view (or a broken camera) gives no across.
  if (!(length > kPreviewMinLength)) return false;
  *rightX = right.x / length;
  *rightZ = right.z / length;
  return true;
}

void CostumeModelView::RestartModel(chara::Actor* actor, const char* animation, float dt) {
  if (actor == nullptr) return;
  // The animation starts before the updates, so they already run on its first pose. StateReset
  // repeats the bone reset and updates without this call, which lets the animation run on.
  actor->PlayAni(0, animation, 0.0f, 1.0f, 0);
  actor->ResetDynamicBone(1, 1);
  actor->UpdateStates(dt);
  actor->Update(dt);
  actor->UpdateModel(dt);
}

void CostumeModelView::RefreshPreviewCostume(uint32_t slot) {
  chara::Actor* actor = FindLoadedActor();
  if (machine.GetCurrentState() == kStateSetup || actor == nullptr) return;
  if (slot < kOutfitSlot || slot > kLastCostumeSlot) return;
  // The member walking the field wears the change as well.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* walker = field != nullptr ? field->FindChara(static_cast<int32_t>(chrId)) : nullptr;
  if (walker != nullptr && walker != actor && walker->kind == chara::kCharaKindNpc) {
    // Done before the slots part ways, so outfits and attached parts both reach the field chara;
    // the OR keeps its other flags.
    walker->SetCharaFlags(walker->charaFlags | kFieldCostumeChanged);
  }
  if (slot != kOutfitSlot) {
    actor->UpdateCostume();
    return;
  }
  // A new outfit is a new model: the paused screen stops drawing the old one, so that the hub's
  // reload runs at once; the model shows again once it is loaded.
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  if (screens != nullptr && screen >= 0) screens->PauseScreen(static_cast<uint32_t>(screen));
  if (sprite != nullptr) sprite->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  if (camp != nullptr) camp->CreateChara(chrId, {});
  // From here StateResume polls for the new model, and resuming the screen is left to it.
  machine.ChangeState(kStateResume);
}

void CostumeModelView::RequestReset() {
  const int32_t state = machine.GetCurrentState();
  // A request during setup, a reload or a running reset is dropped, so a second press cannot
  // restart the fade.
  if (state == kStateControl || state == kStateFadeIn) machine.ChangeState(kStateReset);
}

void CostumeModelView::StateResume(EquipModelView* base, float dt) {
  auto* self = static_cast<CostumeModelView*>(base);
  chara::Actor* actor = self->FindLoadedActor();
  if (actor == nullptr) {
    // A reload that ran before the screen's pause was seen gave up: it is asked for again, so the
    // model comes back even on a frame the hub has not retried it yet.
    if (self->camp == nullptr) return;
    bool gaveUp = false;
    for (const CampChara* entry : self->camp->charas) {
      // kCreated on this member's entry is taken as the sign that the load is not under way. The
      // request waits until the loop is done, so it goes out once however many entries match.
      gaveUp = gaveUp || (entry->chrId == self->chrId && entry->state.load() == CampChara::kCreated);
    }
    if (gaveUp) self->camp->CreateChara(self->chrId, {});
    return;
  }
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  if (screens != nullptr && self->screen >= 0) screens->ResumeScreen(static_cast<uint32_t>(self->screen));
  if (self->sprite != nullptr) self->sprite->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  // ReadChrData is not called here, so the new outfit appears in the framing the fields held
  // before the reload.
  self->ApplyModelCamera();
  RestartModel(actor, self->idleAnimation, dt);
  self->machine.ChangeState(kStateControl);
}

void CostumeModelView::StateReset(EquipModelView* base, float dt) {
  auto* self = static_cast<CostumeModelView*>(base);
  vrx::ui::Sprite* picture = self->sprite;
  // Started on the state's first frame alone; starting it on each call would keep restarting the
  // fade.
  if (picture != nullptr && self->machine.GetFramesInState() == 0) picture->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  // Holds the state until the picture is gone, so the jump to the row's framing is not seen.
  // Without a sprite the whole reset happens in one call.
  if (picture != nullptr && picture->alpha.current > 0.0f) return;
  self->ReadChrData();
  self->ApplyModelCamera();
  // The model may be unloaded by now; the framing is still reset and the state still moves on.
  if (chara::Actor* actor = self->FindLoadedActor()) {
    actor->ResetDynamicBone(1, 1);
    actor->UpdateStates(dt);
    actor->Update(dt);
    actor->UpdateModel(dt);
  }
  if (picture != nullptr) picture->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  self->machine.ChangeState(kStateControl);
}

}  // namespace tenvo::campmenu
