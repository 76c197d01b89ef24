/*
 * Draws one member's actor into an off-screen screen and shows the result on a sprite. ShowChara
 * stores the id, asks the hub for the actor and picks the first state; Update, called once a
 * frame, does the rest. A change of member runs through fade-out, setup, fade-in and control, and
 * setup waits in place until the actor is loaded. The states share `screen`, which is -1 while
 * none is held, and `chrId`, which already names the new member while the old picture fades.
 * ReadChrData fills the placement fields, and they take effect only through ApplyModelCamera.
 */
#include "campmenu/equip/campmenu_equip_model_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "camera/camera_controller.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::campmenu {
namespace {

constexpr float kViewPi = 3.14159265358979f;
constexpr float kViewDegrees = kViewPi / 180.0f;
constexpr float kViewResolutionScale = 0.0f;
constexpr float kViewResolutionBudget = 0.9f;

// Brings degrees into [0, 360).
float ViewWrapDegrees(float degrees) {
  // A NaN or infinite angle would spread through the yaw into the rotation, so it becomes 0.
  if (!std::isfinite(degrees)) return 0.0f;
  float wrapped = std::fmod(degrees, 360.0f);
  // fmod keeps the sign of its input: -10 stays -10 and becomes 350 here. A tiny negative value
  // can round up to exactly 360 in this addition, which is why the return tests the upper bound
  // again.
  if (wrapped < 0.0f) wrapped += 360.0f;
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

bool ViewHeld(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyHeld) != 0; }

graphics::OffScreenRenderer* ViewScreens() { return graphics::OffScreenRenderer::GetInstance(); }

}  // namespace

EquipModelView::EquipModelView(CampMenu* hub) : camp(hub) {
  machine.user = this;
  // Idle has no handler: the window rests there until ShowChara changes the state. The slots from
  // kStateExtra on are left for a derived class to fill.
  machine.states[kStateIdle] = nullptr;
  machine.states[kStateSetup] = &StateSetup;
  machine.states[kStateFadeIn] = &StateFadeIn;
  machine.states[kStateControl] = &StateControl;
  machine.states[kStateFadeOut] = &StateFadeOut;
  machine.ChangeState(kStateIdle);
}

EquipModelView::~EquipModelView() {
  // The screen is paused before it is given back. The actor is left alone because the hub owns it.
  if (screen >= 0) {
    if (graphics::OffScreenRenderer* screens = ViewScreens()) screens->PauseScreen(static_cast<uint32_t>(screen));
  }
  ReleaseScreen();
}

void EquipModelView::ReleaseScreen() {
  // Calling this without a screen does nothing, so the destructor and the fade-out can both use
  // it. The index is reset even when the renderer is already gone, which keeps a stale slot from
  // being used later.
  if (screen < 0) return;
  if (graphics::OffScreenRenderer* screens = ViewScreens()) screens->ReleaseScreen(static_cast<uint32_t>(screen));
  screen = -1;
}

void EquipModelView::ShowChara(uint32_t newChrId) {
  const uint32_t previous = chrId;
  chrId = newChrId;
  // The hub loads the member's model (or reloads it) on its loading thread.
  if (camp != nullptr && chrId != kNoChara) camp->CreateChara(chrId, {});
  // A screen still held (a change back to no member may be fading it out) is faded out and
  // released before the next one is set up, so the window never holds two screens.
  machine.ChangeState(previous == kNoChara && screen < 0 ? kStateSetup : kStateFadeOut);
}

void EquipModelView::Update(float dt, MouseTurn mouse) {
  // Stored before the machine runs, because StateControl reads it in the same frame.
  mouse_ = mouse;
  machine.Update(dt);
  machine.stateCounter += dt;
}

chara::Actor* EquipModelView::FindLoadedActor() const {
  if (camp == nullptr || chrId == kNoChara) return nullptr;
  // The state is atomic because loading happens on another thread, and the actor pointer is taken
  // only from an entry that reports kLoaded. Callers must accept null on any frame, for instance
  // during a reload.
  for (const CampChara* entry : camp->charas) {
    if (entry->chrId == chrId && entry->state.load() == CampChara::kLoaded) return entry->actor;
  }
  return nullptr;
}

float EquipModelView::TurnYaw(float yaw, float h, float dt) {
  // The clamp only bounds a runaway frame time: it holds the radians, so a turn past 360 degrees
  // wraps on round (359 + 5 gives 4).
  const float turned = std::clamp(yaw + h * kTurnDegrees * kViewDegrees * dt * kTurnTicksPerSecond, -360.0f, 360.0f);
  // The yaw is kept in radians but wrapped in degrees. With h = 0.5 and dt = 1/60 the step is 0.5
  // * 5 * 30 / 60 = 1.25 degrees.
  return ViewWrapDegrees(turned / kViewDegrees) * kViewDegrees;
}

void EquipModelView::ReadTurnInput(MouseTurn mouse, float* h, float* v, float mouseYFactor) {
  float x = 0.0f;
  float y = 0.0f;
  // Keys, stick and mouse are summed first and clamped at the end, so opposite keys cancel out and
  // the left key (-1) with the stick at 0.4 gives -0.6.
  if (ViewHeld(kActionCameraLeft)) x -= 1.0f;
  if (ViewHeld(kActionCameraRight)) x += 1.0f;
  if (ViewHeld(kActionCameraUp)) y -= 1.0f;
  if (ViewHeld(kActionCameraDown)) y += 1.0f;
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input != nullptr) {
    const vrx::InputVector& stick = input->GetRightStick();
    x += stick.x;
    y += stick.y;
  }
  bool counts = mouse == MouseTurn::kAlways;
  if (mouse == MouseTurn::kDrag) {
    const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    const vrx::ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
    // The hover query is not a const method, hence the cast. Without a dispatcher nothing counts
    // as hovered and no button is needed, so plain motion turns the model; the same holds for the
    // button while the dispatcher is disabled.
    const bool overArea =
        dispatcher != nullptr && const_cast<vrx::ui::MouseDispatcher*>(dispatcher)->GetHoverTargetItem() != nullptr;
    const bool dragging = dispatcher == nullptr || !dispatcher->IsEnabled() || ui::IsLeftButtonHeld();
    counts = !overArea && dragging;
  }
  if (counts && input != nullptr && ui::IsMouseUsable()) {
    // The input keeps no mouse scale of its own, so the factor min(max(1 / scale, 0.5), 1) is 1.
    const vrx::InputVector motion = input->GetMouseMotion();
    x += motion.x * kMouseFactor;
    y += motion.y * mouseYFactor;
  }
  *h = std::clamp(x, -1.0f, 1.0f);
  *v = std::clamp(y, -1.0f, 1.0f);
}

void EquipModelView::ReadChrData() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChrDataTable* chrData = tables != nullptr ? tables->GetChrDataTable() : nullptr;
  const datatable::ChrDataParam* row = chrData != nullptr ? chrData->FindChara(chrId) : nullptr;
  // The row has no depth used here, so the model stays on z = 0 in both branches.
  modelZ = 0.0f;
  if (row == nullptr) {
    modelX = cameraHeight = cameraPitch = modelYaw = 0.0f;
    cameraDistance = kDefaultDistance;
    return;
  }
  modelX = row->modelX;
  cameraHeight = row->cameraHeight;
  cameraDistance = row->cameraDistance;
  // The row holds degrees while the fields hold radians. The yaw is also wrapped, so a row value
  // of -90 is stored as 270 degrees.
  cameraPitch = row->cameraPitch * kViewDegrees;
  modelYaw = ViewWrapDegrees(row->modelYaw) * kViewDegrees;
}

void EquipModelView::ApplyModelCamera() {
  chara::Actor* actor = FindLoadedActor();
  graphics::OffScreenRenderer* screens = ViewScreens();
  camera::Controller* controller =
      screens != nullptr && screen >= 0 ? screens->GetCameraController(static_cast<uint32_t>(screen)) : nullptr;
  // Nothing is applied until both the actor and a screen with a camera controller exist, so a call
  // at the wrong time is harmless but also has no effect later.
  if (actor == nullptr || controller == nullptr) return;
  // The look-at point keeps its place on the floor and only takes the height: moving it to the
  // eye would push the camera back by the distance on every frame the model turns.
  const vmath::Vector3 point = controller->data != nullptr ? controller->data->lookAt.current : vmath::Vector3(0.0f);
  controller->MoveTo(vmath::Vector3(point.x, cameraHeight, point.z), 0.0f, 0);
  // The current angles are read back so that only the pitch is replaced.
  const vmath::Vector3 angles = controller->GetEulerAngles();
  controller->Rotate(vmath::Vector3(cameraPitch, angles.y, angles.z), 0.0f, 0);
  controller->SetDistance(cameraDistance, 0.0f, 0);
  vrx::Transform* transform = actor->GetTransform();
  // The height is kept from the transform, where StateSetup put it to 0; only x and z come from
  // the fields. Both positions get the same value so that the placement does not look like a
  // movement.
  const vmath::Vector3 place(modelX, transform->position.y, modelZ);
  transform->position = place;
  transform->previousPosition = place;
  // A rotation about the y axis is built from the half angle: a yaw of 180 degrees gives (0, 1, 0,
  // 0). Writing the quaternion directly leaves the Euler angles out of date, hence the cleared
  // flag.
  transform->rotation = vmath::Quat(0.0f, std::sin(modelYaw / 2.0f), 0.0f, std::cos(modelYaw / 2.0f));
  transform->eulerValid = false;
  transform->scale = vmath::Vector3(1.0f);
}

void EquipModelView::StateSetup(EquipModelView* self, float dt) {
  // Hidden first, as this state may last many frames while the actor loads.
  if (self->sprite != nullptr) self->sprite->alpha.Set(0.0f);
  if (self->chrId == kNoChara) {
    self->machine.ChangeState(kStateIdle);
    return;
  }
  chara::Actor* actor = self->FindLoadedActor();
  // Staying in this state is the wait: the lookup is repeated on the next frame.
  if (actor == nullptr) return;
  // The hub's actor is shared and may carry a pose from elsewhere. The y set here matters most,
  // since ApplyModelCamera does not overwrite it.
  vrx::Transform* transform = actor->GetTransform();
  transform->position = vmath::Vector3(0.0f);
  transform->previousPosition = vmath::Vector3(0.0f);
  transform->rotation = vmath::Quat::Identity();
  transform->eulerValid = false;
  transform->scale = vmath::Vector3(1.0f);
  graphics::OffScreenRenderer* screens = ViewScreens();
  const graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
  const auto width = static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderWidth() : 0);
  const auto height = static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderHeight() : 0);
  self->screen = screens != nullptr ? screens->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot) : -1;
  if (self->screen < 0) {
    // The window stays empty; the page goes on without the model.
    VRX_LOG(3, kMessageEquipNoScreen, static_cast<int32_t>(self->chrId));
    self->machine.ChangeState(kStateIdle);
    return;
  }
  const auto slot = static_cast<uint32_t>(self->screen);
  screens->AddChara(slot, actor);
  const graphics::OffScreenRenderer::ScreenTexture texture = screens->GetScreenTexture(slot);
  screens->SetResolutionScale(slot, kViewResolutionScale, kViewResolutionBudget);
  // The texture rectangle is the part the renderer assigned to this slot, while the sprite keeps
  // its layout size. The size-from-rect flag is cleared so that the two stay independent.
  if (vrx::ui::Sprite* sprite = self->sprite) {
    sprite->SetTexture(texture.texture, false);
    sprite->width = self->spriteWidth;
    sprite->height = self->spriteHeight;
    sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
    sprite->textureRect = vmath::Vector4(texture.x, texture.y, texture.width, texture.height);
  }
  // A virtual call, so a derived window can supply its own framing. It must come before
  // ApplyModelCamera, which uses the fields it fills.
  self->ReadChrData();
  self->ApplyModelCamera();
  // The animation is started and the actor updated once by hand while the sprite is still
  // transparent, so that the fade-in begins with a posed model.
  actor->PlayAni(0, self->idleAnimation, 0.0f, 1.0f, 0);
  actor->ResetDynamicBone(1, 1);
  actor->UpdateStates(dt);
  actor->Update(dt);
  actor->UpdateModel(dt);
  self->machine.ChangeState(kStateFadeIn);
}

void EquipModelView::StateFadeIn(EquipModelView* self, float) {
  vrx::ui::Sprite* sprite = self->sprite;
  // The tween is started on the first frame of the state only; restarting it each frame would keep
  // it from finishing. Without a sprite there is nothing to wait for.
  if (sprite != nullptr && self->machine.GetFramesInState() == 0) {
    sprite->alpha.Set(0.0f);
    sprite->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  }
  if (sprite == nullptr || sprite->alpha.IsFinished()) self->machine.ChangeState(kStateControl);
}

void EquipModelView::StateControl(EquipModelView* self, float dt) {
  float h = 0.0f;
  float v = 0.0f;
  ReadTurnInput(self->mouse_, &h, &v);
  // The vertical input only tells that the player steers; the model turns by the horizontal one.
  if (h * h + v * v <= 0.0f) return;
  // The camera and transform are written again only on frames with input. With vertical input
  // alone h is 0 and the yaw stays the same.
  self->modelYaw = TurnYaw(self->modelYaw, h, dt);
  self->ApplyModelCamera();
}

void EquipModelView::StateFadeOut(EquipModelView* self, float) {
  vrx::ui::Sprite* sprite = self->sprite;
  // Unlike the fade-in, no start value is set, so a change in the middle of a fade does not jump
  // to full opacity first.
  if (sprite != nullptr && self->machine.GetFramesInState() == 0) sprite->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  if (sprite != nullptr && sprite->alpha.current > 0.0f) return;
  // The screen is released only once the sprite is invisible, and the texture is then dropped so
  // that the sprite does not keep pointing at a released screen. The id decides the next step:
  // setup for a new member, idle for none.
  self->ReleaseScreen();
  if (sprite != nullptr) sprite->ClearTexture();
  self->machine.ChangeState(self->chrId == kNoChara ? kStateIdle : kStateSetup);
}

}  // namespace tenvo::campmenu
