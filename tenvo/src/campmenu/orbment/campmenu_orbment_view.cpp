/*
 * Renders a character's orbment into an off-screen screen, shows that texture in a menu sprite,
 * and swaps characters through a small state machine. Setup makes the screen and enters the
 * cover-loading state. That state waits for the parts from the chara loader, then the build state
 * sets up lines, bases, locks, quartz and labels before the fade-in and idle. The parts are
 * objects on the actor found by computed ids, and a part that is not there yet is skipped. Update
 * must run every frame: it drives the states first, then the tweens, and the line highlights last
 * because they read the cursor's result.
 */
#include "campmenu/orbment/campmenu_orbment_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "battlestatus/battlestatus_record.h"
#include "camera/camera_controller.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_model_part_set.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "menu/menu_menubase.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "item/item_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_async_loader.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::campmenu {

// The view's liveness for a chara-loader job that may outlive it.
struct OrbmentView::LoadGuard {
  // Held during a whole load callback and while Release clears the pointer, so Release waits for a
  // callback that is already inside LoadParts.
  std::mutex mutex;
  // Null once Release has run; a callback that comes later then does nothing.
  OrbmentView* view = nullptr;
};

namespace {

constexpr float kOrbPi = 3.14159265358979f;
// 3 degrees in radians, about 0.0524. Tilt multiplies it by dt and by 30, so full deflection turns
// 90 degrees a second whatever the frame rate.
constexpr float kOrbTiltStep = 3.0f * kOrbPi / 180.0f;  // per 1/30 s at full deflection
constexpr float kOrbTicksPerSecond = 30.0f;
// Mouse motion is scaled by this before it joins the stick value, so 20 units of motion in a frame
// already give full deflection.
constexpr float kOrbMouseTiltFactor = 0.05f;
constexpr int32_t kOrbResetViewAction = 82;  // "menu_reset_view"
constexpr float kOrbLightElevation = 0.19198622f;
constexpr float kOrbLightAzimuth = 0.2617994f;
constexpr float kOrbLightColor[3] = {255.0f, 252.0f, 228.0f};
// Applied after the colour is divided by 255, so the light goes above 1: red 255 becomes 1.2 and
// blue 228 about 1.07.
constexpr float kOrbLightBoost = 1.2f;
constexpr float kOrbResolutionScale = 0.0f;
constexpr float kOrbResolutionBudget = 0.9f;
constexpr float kOrbDimmed = 0.1f;
constexpr float kOrbDimmedChara = 0.5f;
constexpr float kOrbLockDrop = -0.003f;
constexpr float kOrbCoverOpenSpeed = 3.0f;
constexpr float kOrbCoverCloseSpeed = 2.0f;
constexpr uint32_t kOrbPlayLoop = AnimationController::kPlayLoop;
constexpr uint32_t kOrbPlayModelLoop = AnimationController::kPlayLoopFromModel;
// The first flag number that is refused; 0x7FFF is the last one looked up.
constexpr uint32_t kOrbScenarioFlagLimit = 0x8000;
constexpr uint8_t kOrbGrey = 179;

// Indexed by slot number. Quartz, lock and all element bases of a slot hang from the same node,
// and visibility decides which of them is seen.
const char* const kOrbSlotNodes[OrbmentView::kSlotCount] = {"Q_WeaponA", "Q_WeaponB", "Q_WeaponC",
                                                         "Q_WeaponD", "Q_WeaponE", "Q_WeaponF"};

// Two slots joined by a line, and the chara node that the line hangs from.
struct OrbLinePair {
  int32_t a;
  int32_t b;
  const char* node;
};
// The index here is also the offset from kLineOffId and kLineOnId and the index into lines. The
// first five entries join slot 0 to the others and the last four join neighbours on the ring;
// ShowLine relies on this split at index 5.
constexpr OrbLinePair kOrbLinePairs[OrbmentView::kLineCount] = {
    {0, 1, "S_Line5"}, {0, 2, "S_Line6"}, {0, 3, "S_Line7"}, {0, 4, "S_Line8"}, {0, 5, "S_Line9"},
    {1, 2, "S_Line1"}, {2, 3, "S_Line2"}, {3, 4, "S_Line3"}, {4, 5, "S_Line4"},
};

// The element colours a quartz shows when the orbment table has no colour row for its element.
constexpr uint8_t kOrbElementColors[OrbmentView::kElementCount][3] = {
    {255, 255, 255}, {225, 140, 0}, {0, 104, 183},  {190, 78, 78},
    {0, 179, 112},   {88, 77, 113}, {216, 201, 80}, {199, 196, 215},
};

graphics::OffScreenRenderer* OrbScreens() { return graphics::OffScreenRenderer::GetInstance(); }

// Ids lie 20 apart per element, which leaves room for the slots: element 2 with slot 3 gives
// kBaseId + 43. LoadParts and the later lookups must both go through this formula.
int32_t OrbBaseId(int32_t element, int32_t slot) { return OrbmentView::kBaseId + 20 * element + slot; }

// Null when there is no table, no chara or no row. Callers take null to mean that the chara does
// not have this slot.
const datatable::OrbmentSlotParam* OrbSlotRow(uint32_t chrId, int32_t slot) {
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  return table != nullptr && chrId != OrbmentView::kNoChara ? table->FindSlotParam(static_cast<int32_t>(chrId), slot)
                                                            : nullptr;
}

// The shop's orbment service: the camp hub is open as the shop's child menu 1.
bool OrbShopOrbmentMenuOpen(const menu::MenuBase& shop) {
  constexpr int32_t kShopOrbmentChild = 1;
  for (const menu::MenuBase* child : shop.GetChildren()) {
    if (child != nullptr && child->GetMenuId() == kShopOrbmentChild) return true;
  }
  return false;
}

// A chara without a record has its slots count as closed, so its lines show as locked and its
// locks stay visible.
bool OrbIsSlotOpen(uint32_t chrId, int32_t slot) {
  const battle::Status* record = orbment::FindRecord(chrId);
  return record != nullptr && slot >= 0 && record->IsSlotOpen(static_cast<uint32_t>(slot));
}

// The predecessor of the slot on its line: 0 next to the centre, the slot one place nearer on the
// same line, -1 for none.
int32_t OrbPredecessor(uint32_t chrId, int32_t slot) {
  const datatable::OrbmentSlotParam* row = OrbSlotRow(chrId, slot);
  // Position 0 is the centre itself, which has nothing before it.
  if (row == nullptr || row->position == 0) return -1;
  if (row->position == 1) return 0;
  for (int32_t s = 0; s < OrbmentView::kSlotCount; ++s) {
    const datatable::OrbmentSlotParam* other = OrbSlotRow(chrId, s);
    if (other != nullptr && other->line == row->line && other->position + 1 == row->position) return s;
  }
  return -1;
}

AnimationController* OrbClips(chara::AttachObject* object) {
  return object != nullptr ? object->animationController : nullptr;
}

// Without an object or an animation controller nothing happens, so callers need not test for a
// part that has not loaded.
void OrbPlayClip(chara::AttachObject* object, const char* clip, uint32_t flags) {
  if (AnimationController* controller = OrbClips(object)) controller->Play(clip, 0.0f, flags, 0, true);
}

bool OrbIsPlayingClip(chara::AttachObject* object, const char* clip) {
  AnimationController* controller = OrbClips(object);
  return controller != nullptr && controller->IsPlaying(clip, 0);
}

// Whether a line object plays one of its line clips ("line_<id>").
bool OrbPlaysLineClip(chara::AttachObject* object) {
  // Told by exclusion: a valid clip that is neither "lock" nor "open" counts as a line clip. A
  // further clip name for line objects would have to be excluded here too, or HighlightSlot would
  // leave that line undimmed.
  return !OrbIsPlayingClip(object, "lock") && !OrbIsPlayingClip(object, "open") && OrbClips(object) != nullptr &&
         OrbClips(object)->GetClipIndex(0) >= 0;
}

bool OrbIsScenarioFlagSet(uint32_t flag) {
  if (flag >= kOrbScenarioFlagLimit) {
    VRX_LOG(3, kMessageScenarioFlagOutOfRange);
    // An out-of-range flag counts as not set, so FindCoverModel does not offer a cover that
    // depends on it.
    return false;
  }
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

vrx::ui::Text* OrbAsText(vrx::ui::Item* item) {
  // The type hash is compared first because the static cast itself checks nothing; an item of
  // another type gives null.
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

void OrbSetLabelColor(vrx::ui::Text* text, uint8_t value) {
  const float c = static_cast<float>(value) / 255.0f;
  text->SetTextColor(c, c, c);
}

}  // namespace

OrbmentView::OrbmentView() : guard_(std::make_shared<LoadGuard>()) {
  guard_->view = this;
  machine.user = this;
  machine.states[kStateIdle] = &StateIdle;
  machine.states[kStateLoadCover] = &StateLoadCover;
  machine.states[kStateBuild] = &StateBuild;
  machine.states[kStateFadeIn] = &StateFadeIn;
  machine.states[kStateFadeOut] = &StateFadeOut;
  // The handlers are in the table before the first state change, so the machine has a handler for
  // idle from the start.
  machine.ChangeState(kStateIdle);
  coverAlpha.Set(1.0f);
}

// Release leaves no screen and no request behind, so it may already have been called by the time
// this runs.
OrbmentView::~OrbmentView() { Release(); }

std::function<void(chara::Actor*)> OrbmentView::LoadPartsCallback() {
  // The callback shares ownership of the guard and not of the view. The mutex therefore outlives
  // the view for as long as a copy of the callback exists.
  std::shared_ptr<LoadGuard> guard = guard_;
  return [guard](chara::Actor* loaded) {
    std::lock_guard<std::mutex> lock(guard->mutex);
    if (guard->view != nullptr) guard->view->LoadParts(loaded);
  };
}

// Works only on the chara it is given and on constants, and touches no field of the view, since it
// can run while the menu thread is using them.
void OrbmentView::LoadParts(chara::Actor* loaded) {
  if (loaded == nullptr) return;
  // The loader's job runs on the loading thread: new objects wait in the pending list until the
  // chara's next update.
  constexpr bool kDeferred = true;
  for (int32_t i = 0; i < kLineCount; ++i) loaded->LoadAttachObject(kLineOffId + i, "orbment_line_off", kDeferred);
  for (int32_t i = 0; i < kLineCount; ++i) loaded->LoadAttachObject(kLineOnId + i, "orbment_line_on", kDeferred);
  for (int32_t s = 0; s < kSlotCount; ++s) loaded->LoadAttachObject(kQuartzId + s, "orbment_quartz", kDeferred);
  for (int32_t s = 0; s < kSlotCount; ++s) loaded->LoadAttachObject(kLockId + s, "orbment_quartz_locked", kDeferred);
  for (int32_t e = 0; e < kElementCount; ++e) {
    char model[32];
    // Element 0 has the plain model and the others a numbered one, so element 3 loads
    // "orbment_slot_color3". Each slot gets a base for every element, and BuildSlotBases later
    // shows one of them.
    if (e == 0) {
      std::snprintf(model, sizeof(model), "orbment_slot_normal");
    } else {
      std::snprintf(model, sizeof(model), "orbment_slot_color%d", static_cast<int>(e));
    }
    for (int32_t s = 0; s < kSlotCount; ++s) loaded->LoadAttachObject(OrbBaseId(e, s), model, kDeferred);
  }
  loaded->LoadAttachObject(kCircleId, "orbment_cursor_circle", kDeferred);
  loaded->LoadAttachObject(kTriangleId, "orbment_cursor_triangle", kDeferred);
  // The cover goes last: AttachWhenLoaded takes a cover it can find as the sign that the parts
  // requested before it are there as well.
  loaded->LoadAttachObject(kCoverId, "orbment_cover", kDeferred);
}

// Looks up the items that the other methods use, so it has to run before Setup for the sprite to
// receive the screen's texture. A null layout clears the item pointers again.
void OrbmentView::SetLayout(vrx::ui::Layout* newLayout) {
  layout = newLayout;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  orbmentItem = root != nullptr ? root->Find("orbment", vrx::ui::kFindWholeTree, true) : nullptr;
  vrx::ui::Item* found = orbment::Below(orbmentItem, "sprite");
  // The cast is made only when the type hash matches; another kind of item named "sprite" leaves
  // the pointer null, and the states then go on without it.
  sprite = found != nullptr && found->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(found)
                                                                                : nullptr;
  nameItem = orbment::Below(orbmentItem, "name");
}

chara::AttachObject* OrbmentView::Part(int32_t id) const { return actor != nullptr ? actor->FindAttachObject(id) : nullptr; }

// Sets alpha and the hidden flag together. A part hidden here needs this method to come back,
// because raising its alpha alone would leave the flag set.
void OrbmentView::ShowPart(int32_t id, bool shown) {
  chara::AttachObject* object = Part(id);
  if (object == nullptr) return;
  object->alphaTween.Set(shown ? 1.0f : 0.0f);
  if (shown) {
    object->flags &= ~chara::AttachObject::kFlagHidden;
  } else {
    object->flags |= chara::AttachObject::kFlagHidden;
  }
}

void OrbmentView::SetPartColor(int32_t id, float color, float time) {
  chara::AttachObject* object = Part(id);
  if (object == nullptr) return;
  vmath::Vector3 value(color);
  // For a quartz the value is a brightness laid over its element colour: 0.1 on (1, 0.5, 0) gives
  // (0.1, 0.05, 0). Writing the plain value would turn the quartz grey. The quartz changes at
  // once, whatever the time argument.
  if (id >= kQuartzId && id < kQuartzId + kSlotCount) {
    const vmath::Vector3 quartz = GetQuartzColor(chrId, id - kQuartzId);
    object->colorTween.Set(vmath::Vector3(quartz.x * color, quartz.y * color, quartz.z * color));
    return;
  }
  object->colorTween.Start(value, time, vrx::kEasingLinear);
}

void OrbmentView::SetSlotBaseColor(int32_t slot, float color, float time) {
  if (slot < 0 || slot >= kSlotCount) return;
  // Colours the bases of every element, the invisible ones too, so the caller need not know which
  // one the slot shows.
  for (int32_t e = 0; e < kElementCount; ++e) SetPartColor(OrbBaseId(e, slot), color, time);
}

vmath::Vector3 OrbmentView::NodePosition(const char* node) const {
  vrx::ModelInstance* model = actor != nullptr ? actor->modelInstance : nullptr;
  vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  const vrx::DAGNode* found = root != nullptr ? root->Find(node) : nullptr;
  // A missing actor, model or node gives the origin, which a caller cannot tell from a node that
  // really lies there.
  return found != nullptr ? found->transform.position : vmath::Vector3(0.0f);
}

vmath::Vector3 OrbmentView::SlotPosition(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount ? NodePosition(kOrbSlotNodes[slot]) : vmath::Vector3(0.0f);
}

vmath::Vector3 OrbmentView::GetElementColor(uint32_t element) {
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  // The range test comes before the cast to a byte; without it element 256 would wrap to 0 and
  // take that element's colour.
  if (table != nullptr && element <= 0xFF && table->FindAttrData(static_cast<uint8_t>(element)) != nullptr) {
    const datatable::AttrColor color = table->GetAttrColor(static_cast<uint8_t>(element));
    return vmath::Vector3(color.red, color.green, color.blue);
  }
  // An element past the seven shows white.
  if (element >= static_cast<uint32_t>(kElementCount)) return vmath::Vector3(1.0f);
  // Used only when the table has no row for the element. Bytes become fractions, so element 1
  // gives about (0.88, 0.55, 0).
  const uint8_t* rgb = kOrbElementColors[element];
  return vmath::Vector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
}

vmath::Vector3 OrbmentView::GetQuartzColor(uint32_t chrId, int32_t slot) {
  const battle::Status* record = orbment::FindRecord(chrId);
  // White is the neutral answer for an empty slot, a missing record or an unknown item: multiplied
  // by a brightness in SetPartColor, it leaves that brightness as it is.
  if (record == nullptr || slot < 0 || slot >= kSlotCount || record->quartz[slot] == 0) return vmath::Vector3(1.0f);
  const datatable::ItemTableData* item = orbment::FindItem(record->quartz[slot]);
  return item != nullptr ? GetElementColor(item->element) : vmath::Vector3(1.0f);
}

// ---- Set-up and the camera ---------------------------------------------------------------------

void OrbmentView::Setup(uint32_t newChrId) {
  chrId = newChrId;
  if (actor != nullptr) {
    vrx::Transform* transform = actor->GetTransform();
    transform->position = vmath::Vector3(0.0f);
    transform->previousPosition = vmath::Vector3(0.0f);
    transform->rotation = vmath::Quat::Identity();
    // The quaternion was written directly, so the stored Euler angles no longer match it and are
    // marked as such.
    transform->eulerValid = false;
    transform->scale = vmath::Vector3(1.0f);
    // Updates with no time elapsed bring the reset transform into the model. Parts waiting in the
    // pending list join on an update too, so the AttachWhenLoaded call below may find them
    // already.
    actor->UpdateStates(0.0f);
    actor->Update(0.0f);
    actor->UpdateModel(0.0f);
  }
  graphics::OffScreenRenderer* screens = OrbScreens();
  // A screen is made only when the view has none, so a second Setup keeps using the first one.
  if (screen < 0 && screens != nullptr) {
    const graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
    const auto width = static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderWidth() : 0);
    // A 16:9 screen of the render width.
    const int32_t height = static_cast<int32_t>(static_cast<int64_t>(width) * 9 / 16);
    // A render width of 1920 gives a height of 1080, and 1366 gives 768 because the division drops
    // the fraction. Without a graphics manager both sides are 0.
    screen = screens->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot);
    if (screen < 0) {
      // The orbment stays hidden; the menu goes on without it.
      VRX_LOG(3, kMessageOrbmentNoScreen);
    } else {
      const auto slot = static_cast<uint32_t>(screen);
      if (actor != nullptr) screens->AddChara(slot, actor);
      screens->SetResolutionScale(slot, kOrbResolutionScale, kOrbResolutionBudget);
    }
  }
  if (sprite != nullptr) {
    // Without a screen the texture stays empty and the sprite is cleared below, so it does not go
    // on showing an earlier picture.
    const graphics::OffScreenRenderer::ScreenTexture texture =
        screens != nullptr && screen >= 0 ? screens->GetScreenTexture(static_cast<uint32_t>(screen))
                                          : graphics::OffScreenRenderer::ScreenTexture{};
    if (texture.texture != nullptr) {
      sprite->SetTexture(texture.texture, false);
    } else {
      sprite->ClearTexture();
    }
    if (layout != nullptr) {
      sprite->width = static_cast<float>(layout->width);
      sprite->height = static_cast<float>(layout->height);
    }
    // The sprite's size was just set to the whole layout. With this flag cleared that size holds,
    // and the texture rectangle only selects the part of the texture to draw.
    sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
    sprite->textureRect = vmath::Vector4(texture.x, texture.y, texture.width, texture.height);
  }
  // Has to come after the screen is made, because ApplyCamera gets its camera controller from the
  // screen.
  ResetCamera();
  if (screens != nullptr && screen >= 0) {
    const auto slot = static_cast<uint32_t>(screen);
    screens->SetLightAngle(slot, kOrbLightElevation, kOrbLightAzimuth, 0.0f, 0);
    const float color[4] = {kOrbLightColor[0] / 255.0f * kOrbLightBoost, kOrbLightColor[1] / 255.0f * kOrbLightBoost,
                            kOrbLightColor[2] / 255.0f * kOrbLightBoost, 1.0f};
    screens->SetLightColor(slot, color, 0.0f, 0);
  }
  coverAlpha.Set(1.0f);
  slotMode = false;
  coverOpen = false;
  // Cleared before the call below, so that every Setup attaches the parts anew, even for a chara
  // that was attached before.
  partsAttached_ = false;
  AttachWhenLoaded();
  machine.ChangeState(kStateLoadCover);
}

// Does its work once per Setup. Setup tries it first, and StateLoadCover repeats the call each
// frame until the parts can be found.
void OrbmentView::AttachWhenLoaded() {
  // The chara loader's job makes the parts; they join the chara on its next update.
  if (partsAttached_ || actor == nullptr || actor->FindAttachObject(kCoverId) == nullptr) return;
  graphics::OffScreenRenderer* screens = OrbScreens();
  // Setup adds only an actor it already has; one assigned later joins the screen here.
  if (screens != nullptr && screen >= 0) screens->AddChara(static_cast<uint32_t>(screen), actor);
  // Repeated because the actor may not have been there when Setup reset the camera, and the
  // model's position and roll are set on the actor.
  ApplyCamera();
  AttachParts();
  if (AnimationController* controller = OrbClips(Part(kCoverId))) {
    // Jumps to the end of the closing clip, so the cover starts out shut with no visible movement.
    // This matches coverOpen being false after Setup.
    if (controller->Play("cover_close", 0.0f, 0, 0, true)) controller->SetTime(0, controller->GetLength(0));
  }
  PlaceCursorsAtStart();
  partsAttached_ = true;
}

void OrbmentView::SetChara(uint32_t newChrId) {
  // The new id is in force at once, while the old chara's parts are still fading out.
  // UpdateLineHighlights stands back during the fade-out, when lines still holds the old chara's
  // entries.
  chrId = newChrId;
  machine.ChangeState(chrId == kNoChara ? kStateLoadCover : kStateFadeOut);
}

void OrbmentView::ResetCamera() {
  modelX = 0.0f;
  cameraHeight = 0.0f;
  modelZ = 0.0f;
  pitch = kDefaultPitch;
  roll = 0.0f;
  distance = kDefaultDistance;
  ApplyCamera();
}

// Carries the view's fields to the camera and the model with no blend time. Pitch, height and
// distance go to the camera, while roll and the x and z offsets go to the model.
void OrbmentView::ApplyCamera() {
  graphics::OffScreenRenderer* screens = OrbScreens();
  camera::Controller* controller =
      screens != nullptr && screen >= 0 ? screens->GetCameraController(static_cast<uint32_t>(screen)) : nullptr;
  if (controller != nullptr && controller->data != nullptr) {
    // The camera's look-at x and z and its other two angles are read back and passed on unchanged,
    // since the view controls only height and pitch.
    const vmath::Vector3 point = controller->data->lookAt.current;
    controller->MoveTo(vmath::Vector3(point.x, cameraHeight, point.z), 0.0f, 0);
    const vmath::Vector3 angles = controller->GetEulerAngles();
    controller->Rotate(vmath::Vector3(pitch, angles.y, angles.z), 0.0f, 0);
    controller->SetDistance(distance, 0.0f, 0);
  }
  if (actor == nullptr) return;
  vrx::Transform* transform = actor->GetTransform();
  const vmath::Vector3 place(modelX, transform->position.y, modelZ);
  transform->position = place;
  // Both positions get the same value, so the jump does not count as movement between two frames.
  transform->previousPosition = place;
  transform->rotation = vmath::Quat::RotationZ(roll);
  transform->eulerValid = false;
  transform->scale = vmath::Vector3(1.0f);
}

void OrbmentView::Tilt(float h, float v, float dt) {
  // With no input the camera and the model are left untouched, which spares the work in
  // ApplyCamera.
  if (h * h + v * v <= 0.0f) return;
  // At v = 1 and 60 frames a second, one frame adds 0.0524 * 1/60 * 30, about 0.026 radians or 1.5
  // degrees. The clamp keeps the limits however long the stick is held.
  pitch = std::clamp(pitch + v * kOrbTiltStep * dt * kOrbTicksPerSecond, kMinPitch, kMaxPitch);
  roll = std::clamp(roll - h * kOrbTiltStep * dt * kOrbTicksPerSecond, -kMaxRoll, kMaxRoll);
  ApplyCamera();
}

void OrbmentView::AttachParts() {
  // AttachLine uses the actor without a test of its own once it has found the part, and that can
  // only succeed when an actor is set.
  if (actor == nullptr) return;
  for (int32_t i = 0; i < kLineCount; ++i) {
    AttachLine(kLineOffId + i, kOrbLinePairs[i].node, kOrbLinePairs[i].a, kOrbLinePairs[i].b);
    AttachLine(kLineOnId + i, kOrbLinePairs[i].node, kOrbLinePairs[i].a, kOrbLinePairs[i].b);
  }
  for (int32_t s = 0; s < kSlotCount; ++s) {
    actor->AttachToNode(kQuartzId + s, kOrbSlotNodes[s], "", false);
    actor->AttachToNode(kLockId + s, kOrbSlotNodes[s], "", false);
    for (int32_t e = 0; e < kElementCount; ++e) actor->AttachToNode(OrbBaseId(e, s), kOrbSlotNodes[s], "", false);
  }
  // Both cursors begin on slot 0's node; AttachWhenLoaded places them right after this.
  actor->AttachToNode(kCircleId, kOrbSlotNodes[0], "", false);
  actor->AttachToNode(kTriangleId, kOrbSlotNodes[0], "", false);
  actor->AttachToNode(kCoverId, "O_Cover", "", false);
}

void OrbmentView::AttachLine(int32_t id, const char* node, int32_t fromSlot, int32_t toSlot) {
  chara::AttachObject* object = Part(id);
  if (object == nullptr) return;
  // Re-attaching moves the line to its new node.
  if (object->binding != nullptr) actor->DetachAttachObject(id);
  actor->AttachToNode(id, node, "", false);
  const vmath::Vector3 delta = SlotPosition(toSlot) - SlotPosition(fromSlot);
  vrx::DAGNode* root = object->modelInstance != nullptr ? object->modelInstance->GetRoot() : nullptr;
  if (root == nullptr) return;
  // The angle comes from the direction in the x-z plane plus a quarter turn: a line along +z gets
  // 90 degrees and one along +x gets 180. Swapping the two slots turns the line by half a circle.
  const float yaw = kOrbPi / 2.0f + std::atan2(delta.x, delta.z);
  // The turn goes on the line object's own root, so the chara's node keeps its rotation.
  root->transform.rotation = vmath::Quat::RotationY(yaw);
  root->transform.eulerValid = false;
}

// ---- Lines, bases, locks, quartz and labels ----------------------------------------------------

void OrbmentView::BuildLines(uint32_t forChara) {
  // Everything is hidden and emptied first. An entry that finds no match below stays empty, and
  // SetLineActive and SetLineIdle recognise it by its negative from.
  for (int32_t i = 0; i < kLineCount; ++i) {
    ShowPart(kLineOffId + i, false);
    ShowPart(kLineOnId + i, false);
    lines[i] = LineEntry{};
  }
  // Starts at 1 because slot 0 is the centre, the place that OrbPredecessor returns for position
  // 1.
  for (int32_t s = 1; s < kSlotCount; ++s) {
    const datatable::OrbmentSlotParam* row = OrbSlotRow(forChara, s);
    if (row == nullptr) continue;
    const int32_t p = OrbPredecessor(forChara, s);
    if (p < 0) continue;
    for (int32_t i = 0; i < kLineCount; ++i) {
      const OrbLinePair& pair = kOrbLinePairs[i];
      // The pair may match either way round. Slot 3 with predecessor 2 finds index 6, and with
      // predecessor 0 index 2. Slots 1 and 3 have no pair, so a link between them would draw no
      // line.
      if (!((pair.a == s && pair.b == p) || (pair.a == p && pair.b == s))) continue;
      // A line byte of 0xFF reads as -1: such an entry has no clip of its own.
      const int32_t line = static_cast<int8_t>(row->line);
      // Stored before ShowLine is called, because ShowLine reads both ends from this entry.
      lines[i] = LineEntry{line, p, s};
      ShowLine(i, line);
      break;
    }
  }
}

// A line gets its coloured clip only when the slots at both ends are open; otherwise it plays
// "lock". The unlit copy is shown beneath it in either case.
void OrbmentView::ShowLine(int32_t index, int32_t line) {
  const int32_t onId = kLineOnId + index;
  ShowPart(onId, true);
  chara::AttachObject* on = Part(onId);
  if (OrbIsSlotOpen(chrId, lines[index].from) && OrbIsSlotOpen(chrId, lines[index].to)) {
    char clip[24];
    std::snprintf(clip, sizeof(clip), "line_%d", static_cast<int>(line));
    OrbPlayClip(on, clip, kOrbPlayModelLoop);
    // Starts the clip from the beginning, so lines built in the same frame run in step.
    if (AnimationController* controller = OrbClips(on)) controller->SetTime(0, 0.0f);
  } else {
    OrbPlayClip(on, "lock", kOrbPlayLoop);
  }
  // The outer ring runs from the predecessor to the slot; the spokes keep their outward turn.
  if (index >= 5) {
    char node[24];
    // Indices 5 to 8 become "S_Line1" to "S_Line4", the same nodes as in kOrbLinePairs. The two
    // have to be changed together.
    std::snprintf(node, sizeof(node), "S_Line%d", static_cast<int>(index - 4));
    AttachLine(onId, node, lines[index].from, lines[index].to);
  }
  ShowPart(kLineOffId + index, true);
}

void OrbmentView::BuildSlotBases(uint32_t forChara) {
  // Every slot's bases go first, so that a chara with fewer slots shows none of the last one's.
  for (int32_t s = 0; s < kSlotCount; ++s) {
    for (int32_t e = 0; e < kElementCount; ++e) {
      // Only alpha is changed here, for the bases of all elements; the loop below raises one per
      // slot.
      if (chara::AttachObject* base = Part(OrbBaseId(e, s))) base->alphaTween.Set(0.0f);
    }
  }
  for (int32_t s = 0; s < kSlotCount; ++s) {
    const datatable::OrbmentSlotParam* row = OrbSlotRow(forChara, s);
    if (row == nullptr) continue;
    // A restriction outside the known elements falls back to the plain base, which keeps the
    // computed id inside the range that LoadParts filled.
    const int32_t element = row->elementRestriction < kElementCount ? row->elementRestriction : 0;
    if (chara::AttachObject* base = Part(OrbBaseId(element, s))) base->alphaTween.Set(1.0f);
  }
}

void OrbmentView::RefreshLocks(uint32_t forChara) {
  for (int32_t s = 0; s < kSlotCount; ++s) {
    // Each lock is shown first and hidden again if its slot is open, so the result does not depend
    // on what the last chara left behind.
    ShowPart(kLockId + s, true);
    if (chara::AttachObject* lock = Part(kLockId + s)) {
      // The lock sits 0.003 units below its node.
      lock->offsetMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, kOrbLockDrop, 0.0f));
    }
    if (OrbIsSlotOpen(forChara, s)) ShowPart(kLockId + s, false);
  }
}

void OrbmentView::RefreshQuartz(uint32_t forChara) {
  const battle::Status* record = orbment::FindRecord(forChara);
  for (int32_t s = 0; s < kSlotCount; ++s) {
    ShowPart(kQuartzId + s, true);
    if (record != nullptr && record->quartz[s] != 0) {
      // Writes the full element colour, which also removes a dimming left over from HighlightSlot.
      if (chara::AttachObject* quartz = Part(kQuartzId + s)) quartz->colorTween.Set(GetQuartzColor(forChara, s));
    } else {
      ShowPart(kQuartzId + s, false);
    }
  }
}

// Each label takes the first case that fits: the quartz's name, the text for an open empty slot,
// or a text for a closed slot that depends on which menu is open.
void OrbmentView::RefreshSlotNames() {
  const battle::Status* record = orbment::FindRecord(chrId);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (int32_t i = 0; i < kSlotCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "name_%d", static_cast<int>(i));
    vrx::ui::Item* label = orbment::Below(nameItem, name);
    // The labels are numbered without gaps, so the first missing one ends the loop.
    if (label == nullptr) break;
    vrx::ui::Text* text = OrbAsText(orbment::Child(label, "text"));
    if (text == nullptr) continue;
    const uint32_t quartz = record != nullptr ? record->quartz[i] : 0;
    if (quartz != 0) {
      const datatable::ItemTableData* item = orbment::FindItem(quartz);
      if (item == nullptr) continue;
      orbment::SetText(text, item->name);
      OrbSetLabelColor(text, 255);
      continue;
    }
    if (OrbIsSlotOpen(chrId, i)) {
      orbment::SetKeyText(text, "TXT_CAMP_ORBMENT_CAN_EQUIP");
      OrbSetLabelColor(text, 255);
      continue;
    }
    OrbSetLabelColor(text, 255);
    menu::MenuBase* shop = field != nullptr ? field->shopMenu : nullptr;
    const bool shopOpen = shop != nullptr && !shop->IsFinished();
    // In the camp menu, or in the shop's orbment child menu, a closed slot simply reads as not
    // open and turns grey. The finer texts below belong to the shop on its own.
    if ((field != nullptr && field->campMenu != nullptr) || (shopOpen && OrbShopOrbmentMenuOpen(*shop))) {
      orbment::SetKeyText(text, "TXT_CAMP_ORBMENT_NO_OPEN");
      OrbSetLabelColor(text, kOrbGrey);
    } else if (shopOpen) {
      // The shop's own slot service: what opening the slot would take.
      const item::Manager* items = item::Manager::GetInstance();
      if (items != nullptr && items->CanOpenOrbmentSlot(static_cast<int32_t>(chrId), i, true)) {
        orbment::SetKeyText(text, "TXT_CAMP_ORBMENT_CAN_OPEN");
      } else {
        const int32_t p = OrbPredecessor(chrId, i);
        // Reachable means that the slot before this one is open, or that there is none. Then only
        // sepith is lacking; a slot at position 2 whose position 1 neighbour is closed reads as
        // not open and turns grey.
        const bool reachable = record != nullptr && OrbSlotRow(chrId, i) != nullptr && (p < 0 || OrbIsSlotOpen(chrId, p));
        orbment::SetKeyText(text, reachable ? "TXT_CAMP_ORBMENT_LACK_SEPITH" : "TXT_CAMP_ORBMENT_NO_OPEN");
        if (!reachable) OrbSetLabelColor(text, kOrbGrey);
      }
    } else {
      // The key is cleared along with the text, so the label no longer refers to the string it
      // showed before.
      text->strKeyHash = 0;
      const char* empty = datatable::Manager::FindText(0);
      text->SetText(empty != nullptr ? empty : "");
    }
  }
}

// Dims everything first and then brings the chosen slot back to full brightness, so the order
// matters. A slot outside the range, such as -1, leaves everything dimmed.
void OrbmentView::HighlightSlot(int32_t slot) {
  if (actor != nullptr) {
    for (int32_t i = 0; i < 3; ++i) actor->colorLayers.multiplierTweens[i].Set(vmath::Vector3(kOrbDimmedChara));
  }
  SetPartColor(kCoverId, kOrbDimmed, 0.0f);
  for (int32_t s = 0; s < kSlotCount; ++s) {
    SetPartColor(kQuartzId + s, kOrbDimmed, 0.0f);
    SetPartColor(kLockId + s, kOrbDimmed, 0.0f);
    SetSlotBaseColor(s, kOrbDimmed, 0.0f);
  }
  for (int32_t i = 0; i < kLineCount; ++i) {
    // A line that plays its line clip keeps its colour and stands out against the dimmed parts.
    // The unlit copy beneath is dimmed regardless.
    if (!OrbPlaysLineClip(Part(kLineOnId + i))) SetPartColor(kLineOnId + i, kOrbDimmed, 0.0f);
    SetPartColor(kLineOffId + i, kOrbDimmed, 0.0f);
  }
  if (slot >= 0 && slot < kSlotCount) {
    SetPartColor(kQuartzId + slot, 1.0f, 0.0f);
    SetPartColor(kLockId + slot, 1.0f, 0.0f);
    SetSlotBaseColor(slot, 1.0f, 0.0f);
  }
  for (int32_t i = 0; i < kSlotCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "name_%d", static_cast<int>(i));
    if (vrx::ui::Item* label = orbment::Below(nameItem, name)) {
      label->color.Set(vmath::Vector3(i == slot ? 1.0f : 0.5f));
    }
  }
}

void OrbmentView::ClearHighlight() {
  if (actor != nullptr) {
    for (int32_t i = 0; i < 3; ++i) actor->colorLayers.multiplierTweens[i].Set(vmath::Vector3(1.0f));
  }
  SetPartColor(kCoverId, 1.0f, 0.0f);
  for (int32_t s = 0; s < kSlotCount; ++s) {
    // Full brightness here means the element colour and not white, because SetPartColor multiplies
    // the two for a quartz.
    SetPartColor(kQuartzId + s, 1.0f, 0.0f);
    SetPartColor(kLockId + s, 1.0f, 0.0f);
    SetSlotBaseColor(s, 1.0f, 0.0f);
  }
  for (int32_t i = 0; i < kLineCount; ++i) {
    if (!OrbPlaysLineClip(Part(kLineOnId + i))) SetPartColor(kLineOnId + i, 1.0f, 0.0f);
    SetPartColor(kLineOffId + i, 1.0f, 0.0f);
  }
  for (int32_t i = 0; i < kSlotCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "name_%d", static_cast<int>(i));
    if (vrx::ui::Item* label = orbment::Below(nameItem, name)) label->color.Set(vmath::Vector3(1.0f));
  }
}

void OrbmentView::UpdateLineHighlights() {
  // Runs every frame but waits until the circle has reached its slot, so the lines do not change
  // while the cursor is on its way.
  if (!slotMode || !circlePosition.IsFinished() || machine.GetCurrentState() == kStateFadeOut) return;
  if (cursorSlot >= 0 && OrbIsSlotOpen(chrId, cursorSlot)) {
    const datatable::OrbmentSlotParam* row = OrbSlotRow(chrId, cursorSlot);
    for (int32_t i = 0; i < kLineCount; ++i) {
      if (row == nullptr) {
        SetLineIdle(i);
        continue;
      }
      // Such an entry has no clip of its own to play, so it is neither lit nor set idle.
      if (lines[i].line == -1) continue;
      // A slot marked kEveryLine lights each line that has a number; any other slot lights only
      // the lines with its own number.
      const bool onLine = row->line == datatable::OrbmentSlotParam::kEveryLine || lines[i].line == row->line;
      if (!onLine) {
        SetLineIdle(i);
        continue;
      }
      // A line that belongs to the slot but has a closed end is not touched and keeps the clip it
      // was playing.
      if (OrbIsSlotOpen(chrId, lines[i].from) && OrbIsSlotOpen(chrId, lines[i].to)) SetLineActive(i);
    }
    return;
  }
  // Reached when the cursor is on no slot or on a closed one.
  for (int32_t i = 0; i < kLineCount; ++i) SetLineIdle(i);
}

void OrbmentView::SetLineActive(int32_t index) {
  chara::AttachObject* on = Part(kLineOnId + index);
  // An entry BuildLines left empty has no line to show.
  if (on == nullptr || lines[index].from < 0) return;
  on->alphaTween.Set(1.0f);
  if (OrbIsSlotOpen(chrId, lines[index].from) && OrbIsSlotOpen(chrId, lines[index].to)) {
    char clip[24];
    std::snprintf(clip, sizeof(clip), "line_%d", static_cast<int>(lines[index].line));
    OrbPlayClip(on, clip, kOrbPlayModelLoop);
  } else {
    OrbPlayClip(on, "lock", kOrbPlayLoop);
  }
}

void OrbmentView::SetLineIdle(int32_t index) {
  chara::AttachObject* on = Part(kLineOnId + index);
  if (on == nullptr || lines[index].from < 0) return;
  on->alphaTween.Set(1.0f);
  const bool open = OrbIsSlotOpen(chrId, lines[index].from) && OrbIsSlotOpen(chrId, lines[index].to);
  // The idle form still tells the two cases apart: "open" when both ends are open, "lock"
  // otherwise.
  OrbPlayClip(on, open ? "open" : "lock", kOrbPlayLoop);
}

// ---- The cover ---------------------------------------------------------------------------------

const char* OrbmentView::FindCoverModel(uint32_t forChara) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::CostumeTable* costumes = tables != nullptr ? tables->GetCostumeTable() : nullptr;
  if (costumes == nullptr || forChara == kNoChara) return nullptr;
  const battle::Status* record = orbment::FindRecord(forChara);
  // 0 stands for no cover worn, in which case only the fallback can be chosen.
  const uint16_t worn = record != nullptr ? record->orbmentCover : 0;
  const datatable::CostumeParam* fallback = nullptr;
  for (uint32_t i = 0; i < costumes->GetCount(); ++i) {
    const datatable::CostumeParam& row = costumes->Row(i);
    // Only covers of this chara (or of anyone) count: another chara's cover of the same id is
    // not this one's.
    if (row.kind != 3) continue;
    if (row.chrId != forChara && row.chrId != datatable::CostumeParam::kAnyChara) continue;
    // The worn cover wins as soon as its row is found, without looking at its scenario flag.
    if (worn != 0 && row.itemId == worn) return row.model;
    // Each eligible row replaces the one before, so the last one in the table wins: with rows 4
    // and 9 both unlocked, row 9's model is used. This also serves a worn id that has no matching
    // row.
    if (row.scenarioFlag == 0 || OrbIsScenarioFlagSet(row.scenarioFlag)) fallback = &row;
  }
  return fallback != nullptr ? fallback->model : nullptr;
}

void OrbmentView::ReleaseCoverRequest() {
  if (coverRequest == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(coverRequest);
  // Cleared even when the loader no longer exists, so the pointer is never used or released a
  // second time.
  coverRequest = nullptr;
}

void OrbmentView::RequestCoverModel(uint32_t forChara) {
  const char* path = FindCoverModel(forChara);
  // An empty or refused path is treated like no cover at all: the present cover part is still
  // removed below and no load starts.
  if (path != nullptr && (path[0] == '\0' || !vrx::CheckDataPath(path))) {
    VRX_LOG(3, kMessageOrbmentCoverRefused, path);
    path = nullptr;
  }
  // The same path keeps both the request and the mounted part, so two charas that share a cover
  // cause no second load.
  if (path != nullptr && coverRequest != nullptr && std::strcmp(coverRequest->name.CStr(), path) == 0) return;
  if (chara::AttachObject* cover = Part(kCoverId)) {
    // The part is removed before the request is released, so the cover has let go of the model
    // when its request is given back.
    if (cover->partSet != nullptr) cover->partSet->RemovePart(kCoverPartKey);
    cover->materialFlagsDirty = true;
  }
  ReleaseCoverRequest();
  ASyncLoader* loader = ASyncLoader::GetInstance();
  // With no path or no loader the request stays null, which StateLoadCover reads as nothing to
  // wait for.
  if (path != nullptr && loader != nullptr) coverRequest = loader->LoadModel(path);
}

void OrbmentView::OpenCover() {
  chara::AttachObject* cover = Part(kCoverId);
  if (AnimationController* controller = OrbClips(cover)) {
    // The speed is set only after Play has succeeded, so that it applies to the clip just started
    // and not to an earlier one.
    if (controller->Play("cover_open", 0.0f, 0, 0, true)) controller->SetSpeed(0, kOrbCoverOpenSpeed);
  }
  coverOpen = true;
  if (AnimationController* triangle = OrbClips(Part(kTriangleId))) {
    if (triangle->Play("start", 0.0f, 0, 0, true)) triangle->SetTime(0, 0.0f);
  }
  if (AnimationController* circle = OrbClips(Part(kCircleId))) {
    if (circle->Play("stop", 0.0f, kOrbPlayModelLoop, 0, true)) circle->SetTime(0, 0.0f);
  }
  circleClipTime.Set(0.0f);
  // Neither cursor counts as on a target, now or in the frame before, so no arrival carries over
  // from the last time the cover was open.
  circleOnTargetBefore = circleOnTarget = triangleOnTargetBefore = triangleOnTarget = false;
}

void OrbmentView::CloseCover() {
  chara::AttachObject* cover = Part(kCoverId);
  if (AnimationController* controller = OrbClips(cover)) {
    if (controller->Play("cover_close", 0.0f, 0, 0, true)) controller->SetSpeed(0, kOrbCoverCloseSpeed);
  }
  coverOpen = false;
}

// ---- Labels and the origin ---------------------------------------------------------------------

void OrbmentView::ShowQuartzNames() {
  if (layout != nullptr) layout->PlayAnimationClip("quartz_name_in");
  // Slot mode is what lets UpdateLineHighlights and FadeNames act.
  slotMode = true;
}

void OrbmentView::HideQuartzNames() {
  if (layout != nullptr) layout->PlayAnimationClip("quartz_name_out");
  slotMode = false;
}

void OrbmentView::MoveOriginToSlot(float x, float /*y*/, float z, float time) {
  vrx::ui::Item* origin = orbment::Below(orbmentItem, "origin");
  if (origin == nullptr) return;
  const float nodeX = cursorSlot >= 0 ? SlotPosition(cursorSlot).x : 0.0f;
  const float worldX = orbmentItem->worldMatrix.col[3].x;
  // Node positions are scaled by 1000 to interface units. With x = 500, a node at 0.1 and the item
  // at 50, the origin moves to 500 - (100 + 50) = 350. Its own y is kept, so the y argument has no
  // effect.
  const vmath::Vector3 to(x - (nodeX * 1000.0f + worldX), origin->translation.current.y, z);
  origin->StartTranslation(to, time, 2);
}

void OrbmentView::ResetOrigin(float time) {
  if (vrx::ui::Item* origin = orbment::Below(orbmentItem, "origin")) {
    origin->StartTranslation(vmath::Vector3(0.0f), time, 2);
  }
}

void OrbmentView::SetMouseControl(bool enabled) { ui::SetMouseInputEnabled(orbmentItem, enabled); }

void OrbmentView::FadeNames(float alpha) {
  // Outside slot mode the labels' alpha is left alone, so a change of chara does not bring them
  // up.
  if (nameItem != nullptr && slotMode) nameItem->alpha.Start(alpha, kFadeTime, vrx::kEasingLinear);
}

// ---- The states --------------------------------------------------------------------------------

void OrbmentView::StateIdle(OrbmentView* self, float dt) {
  if (!self->rotationInput) return;
  if ((ui::ReadExtAction(kOrbResetViewAction, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0) {
    self->ResetCamera();
    // Returns at once, so stick input of the same frame does not tilt the view away from its reset
    // position.
    return;
  }
  float x = 0.0f;
  float y = 0.0f;
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input != nullptr) {
    const vrx::InputVector& stick = input->GetRightStick();
    x += stick.x;
    y += stick.y;
    const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
    const bool overItem = mouse != nullptr && mouse->GetHoverTargetItem() != nullptr;
    // Mouse motion counts while the left button is held. When there is no enabled dispatcher,
    // motion counts without a button. Hovering over an item blocks it in both cases.
    const bool dragging = mouse == nullptr || !mouse->IsEnabled() || ui::IsLeftButtonHeld();
    if (!overItem && dragging) {
      const vrx::InputVector motion = input->GetMouseMotion();
      x += motion.x * kOrbMouseTiltFactor;
      y += motion.y * kOrbMouseTiltFactor;
    }
  }
  // Stick and mouse add up before the clamp: 0.8 from the stick and 10 units of mouse motion give
  // 1.3, which becomes 1.
  self->Tilt(std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f), dt);
}

void OrbmentView::StateLoadCover(OrbmentView* self, float) {
  if (self->sprite != nullptr) self->sprite->alpha.Set(0.0f);
  // A view set up before its chara loaded waits for the chara's parts, hidden.
  self->AttachWhenLoaded();
  // Stays in this state and tries again on the next frame, with the sprite at alpha 0 meanwhile.
  if (!self->partsAttached_) return;
  self->RequestCoverModel(self->chrId);
  // Without a request there is no model to wait for, and StateBuild goes straight on to the
  // fade-in.
  self->coverReady = self->coverRequest == nullptr;
  self->machine.ChangeState(kStateBuild);
}

void OrbmentView::StateBuild(OrbmentView* self, float) {
  if (self->sprite != nullptr) self->sprite->alpha.Set(0.0f);
  // The parts are rebuilt once on entry, although the state can last many frames while the cover
  // loads.
  if (self->machine.GetFramesInState() == 0) {
    self->BuildLines(self->chrId);
    self->BuildSlotBases(self->chrId);
    self->RefreshLocks(self->chrId);
    self->RefreshQuartz(self->chrId);
    self->RefreshSlotNames();
    // -1 means no slot, so nothing from the last chara's cursor is taken over.
    self->frameSlot = self->previousFrameSlot = self->cursorSlot = self->tieBreakSlot = -1;
  }
  if (!self->coverReady) {
    ASyncLoadRequest* request = self->coverRequest;
    // The state is read atomically because the loader changes it outside this method. Anything but
    // kRequested ends the wait, a failed load included; the model is tested separately below.
    const bool done = request == nullptr || request->state.load() != ASyncLoadRequest::kRequested;
    if (!done) return;
    chara::AttachObject* cover = self->Part(kCoverId);
    if (request != nullptr && request->model != nullptr && cover != nullptr) {
      cover->EnsurePartSet();
      cover->AddPart(kCoverPartKey, request->name.CStr());
      if (ModelPartSet::Part* part = cover->partSet != nullptr ? cover->partSet->FindPart(kCoverPartKey) : nullptr) {
        part->enabled = true;
      }
      // Set after the part is in place, as RequestCoverModel does after removing one, because the
      // cover's materials have changed with its parts.
      cover->materialFlagsDirty = true;
    }
    self->coverReady = true;
  }
  self->machine.ChangeState(kStateFadeIn);
}

void OrbmentView::StateFadeIn(OrbmentView* self, float) {
  // Without a screen the sprite has nothing to show and stays hidden.
  vrx::ui::Sprite* shown = self->screen >= 0 ? self->sprite : nullptr;
  if (self->machine.GetFramesInState() == 0) {
    if (shown != nullptr) shown->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
    self->FadeNames(1.0f);
  }
  // Without a sprite or a screen there is no fade to wait for, and the view becomes idle in its
  // first frame here.
  if (shown == nullptr || shown->alpha.IsFinished()) self->machine.ChangeState(kStateIdle);
}

void OrbmentView::StateFadeOut(OrbmentView* self, float) {
  vrx::ui::Sprite* shown = self->sprite;
  if (self->machine.GetFramesInState() == 0) {
    if (shown != nullptr) shown->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
    self->FadeNames(0.0f);
  }
  // Waits for the alpha itself to reach 0, so the parts are not swapped while still visible. A
  // sprite that is already invisible moves on at once.
  if (shown != nullptr && shown->alpha.current > 0.0f) return;
  self->machine.ChangeState(self->chrId == kNoChara ? kStateIdle : kStateLoadCover);
}

void OrbmentView::Update(float dt) {
  // The states run before the tweens, so a tween they start already advances in the same frame.
  machine.Update(dt);
  machine.stateCounter += dt;
  circlePosition.Update(dt);
  snapBlend.Update(dt);
  trianglePosition.Update(dt);
  triangleBlend.Update(dt);
  coverAlpha.Update(dt);
  circleClipTime.Update(dt);
  UpdateCursor(dt);
  UpdateLineHighlights();
}

void OrbmentView::Release() {
  {
    // A load job that runs from now on leaves the view alone.
    std::lock_guard<std::mutex> lock(guard_->mutex);
    // Taking the lock has waited for a running callback; clearing the pointer stops the later
    // ones.
    guard_->view = nullptr;
  }
  if (screen >= 0) {
    if (graphics::OffScreenRenderer* screens = OrbScreens()) {
      // The actor leaves the renderer before the screen that shows it is released.
      if (actor != nullptr) screens->RemoveChara(actor);
      screens->ReleaseScreen(static_cast<uint32_t>(screen));
    }
    // Marks the view as having no screen: a second Release skips this part, and Setup would make a
    // new one.
    screen = -1;
  }
  ReleaseCoverRequest();
  lineCount = 0;
}

}  // namespace tenvo::campmenu
