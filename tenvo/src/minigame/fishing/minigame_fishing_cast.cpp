/*
 * Lets the player aim a cast: moves a target over the water with the stick, works out which
 * fishing spot lies there, and shows the spot's fish and the chosen bait in a layout. Setup must
 * come first; StartAttempt then begins each aim, Update runs it frame by frame through open, aim,
 * close and closed, and Release gives the layout and effects back. During aiming the target is
 * moved and limited, probed for water and matched to a spot, and spot and bait stock together
 * decide whether a cast is allowed. The outcome is left in result: cast, which uses up one bait,
 * or cancelled. The stick, the camera direction and the water probe are function pointers, so they
 * can be replaced.
 */
#include "minigame/fishing/minigame_fishing_cast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/graphics/mesh/mesh.h"
#include "core/input/input.h"
#include "core/scene/scene.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::minigame {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPromptEpsilon = 1.1920929e-7f;
// A chara with either of these bits set does not stop a ray; see OnHit.
constexpr uint32_t kCharaHiddenBits = 0x3;
// Placement mode 3 (position, rotation and scale) of the aim effects.
constexpr uint32_t kPlaceFlags = 3;
constexpr char kMessageBadItemId[] = "不正なアイテムIDでセーブデータにアクセスしようとしています(%d)";

// Null until the datatable manager exists, so callers check the table before each use.
const datatable::MinigameFishingTable* FishingTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetMinigameFishingTable() : nullptr;
}

fieldmap::Manager* CastField() { return fieldmap::Manager::GetInstance(); }

// Searches in two steps because names repeat in the layout: "key_help" is both the holder of the
// cast prompt and an item inside "change_bait". Null when either step finds nothing.
vrx::ui::Item* FindUnder(vrx::ui::Item* root, const char* parent, const char* name) {
  vrx::ui::Item* holder = root != nullptr ? root->Find(parent, vrx::ui::kFindWholeTree, false) : nullptr;
  return holder != nullptr ? holder->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The stick plus the movement keys, as the player's locomotion reads them.
void LiveStick(float* x, float* y) {
  // Stick and keys add up, so the sum is clamped: a stick at 0.8 with a key at 1 gives 1, not 1.8.
  // Without an input manager the keys still count.
  const vrx::Input* input = vrx::Input::GetInstance();
  const vrx::InputVector stick = input != nullptr ? input->GetLeftStick() : vrx::InputVector{};
  float kx = 0.0f;
  float ky = 0.0f;
  fieldmap::ReadMoveKeys(&kx, &ky);
  *x = std::clamp(stick.x + kx, -1.0f, 1.0f);
  *y = std::clamp(stick.y + ky, -1.0f, 1.0f);
}

// The level unit vector from the camera's look-at point back to its eye. It is zero without a
// camera manager or when the camera looks straight down, and the stick then does not move the
// target.
vmath::Vector3 LiveCameraBack() {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 back = cameras->current.eye.current - cameras->current.lookAt.current;
  const vmath::Vector3 flat(back.x, 0.0f, back.z);
  const float length = vmath::Length(flat);
  return length > 1e-6f ? flat / length : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

// A ray down from the rod tip's height onto a collider flagged fishable whose mesh is named
// "*_fish*", reached by a clear arc.
bool LiveProbeWater(const Fishing::CastController& controller, const vmath::Vector3& point, float* height) {
  fieldmap::Manager* field = CastField();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return false;
  // The ray starts level with the rod tip and reaches 100 units down, so a surface above the tip
  // or deeper than that is not found.
  const float top = controller.owner->rodTip.y;
  const vmath::Vector3 start(point.x, top, point.z);
  const vmath::Vector3 end(point.x, top - 100.0f, point.z);
  Fishing::RayCastCallback callback(start, controller.owner->fisher);
  scene->RayCast(vrx::collision::Ray(start, end, Fishing::CastController::kWaterMask,
                                     Fishing::CastController::kRayCategories),
                 callback);
  // With no hit, height stays as the caller set it. With a hit it is written before the water
  // tests below, so the caller learns the ground's height even when the answer is false.
  if (!callback.hit) return false;
  *height = callback.result.position.y;
  const vrx::Collider* collider = callback.result.collider;
  if (collider == nullptr || (collider->userFlags & Fishing::RayCastCallback::kFishableFlag) == 0) return false;
  const vrx::MeshInstance* mesh = callback.result.meshInstance;
  const char* name = mesh != nullptr && mesh->GetMesh() != nullptr ? mesh->GetMesh()->GetName() : nullptr;
  // The flag alone is not enough: the mesh name must contain "_fish" as well, and a hit without a
  // mesh or name does not count as water.
  if (name == nullptr || std::strstr(name, "_fish") == nullptr) return false;
  // Tested last because it casts a ray for each segment of the arc, while the checks above cost
  // almost nothing.
  return controller.IsArcClear(vmath::Vector3(point.x, *height, point.z));
}

// Null for a missing item or one of another type, so a layout whose item has changed type loses
// its text instead of being cast wrongly.
vrx::ui::Text* AsText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

vrx::ui::Sprite* AsSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                            : nullptr;
}

// Whether one of the field's charas is the actor, with the chara.
chara::Actor* AsChara(vrx::Actor* actor) {
  // The type hash is compared for equality before the cast, which makes the static_cast valid; any
  // other actor gives null.
  if (actor == nullptr || actor->GetTypeHash() != Fishing::RayCastCallback::kCharaTypeHash) return nullptr;
  return static_cast<chara::Actor*>(actor);
}

// The surface area of a fishing box's volume, as the spot search compares them.
float BoxArea(const fieldmap::EventBox& box) {
  // The const_cast is only for reaching the transform; nothing is changed. The lengths of the
  // matrix's first three columns are the volume's size along its own axes, whatever its rotation.
  vrx::Actor& actor = const_cast<fieldmap::EventBox&>(box);
  const vmath::Matrix4& world = actor.GetTransform()->worldMatrix;
  const float a = vmath::Length(world.col[0].GetXYZ());
  const float b = vmath::Length(world.col[1].GetXYZ());
  const float c = vmath::Length(world.col[2].GetXYZ());
  // A box of 2 x 3 x 4 gives 2 * (6 + 12 + 8) = 52.
  if (box.shapeType == fieldmap::EventBox::kShapeBox) return 2.0f * (a * b + b * c + c * a);
  if (box.shapeType == fieldmap::EventBox::kShapeCylinder) {
    // The x size is taken as the diameter and y as the height: sizes 2 and 3 give r = 1 and 2 * pi
    // * 1 * (3 + 1), about 25.1, both caps included.
    const float r = 0.5f * a;
    return 2.0f * kPi * r * (b + r);
  }
  // Any other shape counts as area 0, so FindSpot prefers it to every box or cylinder that has a
  // size.
  return 0.0f;
}

}  // namespace

// Called for the hits of one ray, in whatever order they come, and keeps the nearest. The callback
// holds the state of a single ray, so each ray needs a new one.
void Fishing::RayCastCallback::OnHit(vrx::Actor* actor, vrx::Collider* collider,
                                     const vrx::collision::HitResult& hitResult) {
  if (chara::Actor* chara = AsChara(actor)) {
    // The fisher, hidden charas and fully faded ones are passed through. The other charas are
    // faded out during the game, and without this their unseen bodies would block the water and
    // the arc.
    if (chara == ignoredActor || (chara->charaFlags & kCharaHiddenBits) != 0 ||
        chara->colorLayers.alphaTween.current <= 0.0f) {
      return;
    }
  }
  float distance = vmath::Length(hitResult.position - rayStart);
  const bool fishable = collider != nullptr && (collider->userFlags & kFishableFlag) != 0;
  const bool keptFishable = result.collider != nullptr && (result.collider->userFlags & kFishableFlag) != 0;
  // A fishable surface must be more than 0.05 nearer to replace a kept surface that is not
  // fishable. With ground kept at 4.00, water at 3.97 counts as 4.02 and loses, while water at
  // 3.90 counts as 3.95 and wins.
  if (hit && !keptFishable && fishable) distance += 0.05f;
  if (distance < nearest) {
    nearest = distance;
    hit = true;
    result = hitResult;
    // The collider is filled in from the argument when the hit result has none, since the fishable
    // test on later hits and the water probe both read it from result.
    if (result.collider == nullptr) result.collider = collider;
  }
}

Fishing::CastController::CastController(Fishing* game) : owner(game) {
  // The state functions are static and receive this pointer as self.
  stateMachine.user = this;
  stateMachine.states[kStateOpen] = &CastController::StateOpen;
  stateMachine.states[kStateAim] = &CastController::StateAim;
  stateMachine.states[kStateClose] = &CastController::StateClose;
  stateMachine.states[kStateClosed] = &CastController::StateClosed;
  // The live sources of input, camera and water. Each may be replaced or set to null: Aim and
  // EvaluateTarget check before calling.
  readStick = &LiveStick;
  cameraBack = &LiveCameraBack;
  probeWater = &LiveProbeWater;
}

// Finds the place's distance limits, puts the target straight ahead of the fisher and looks up the
// layout's items. Without a layout the item pointers are left alone, and the methods that use them
// check for null.
void Fishing::CastController::Setup() {
  const fieldmap::Manager* field = CastField();
  const datatable::MinigameFishingTable* table = FishingTable();
  if (field != nullptr && field->currentPlace != nullptr && table != nullptr) {
    castInfo = table->FindCast(static_cast<int32_t>(field->currentPlace->id));
  }
  float distance = kStartDistance;
  // The start distance is held within the place's limits: with limits 4 and 8, anything over 8
  // becomes 8 and anything under 4 becomes 4. Without a row for the place it is used as it is.
  if (castInfo != nullptr) distance = std::max(castInfo->minDistance, std::min(kStartDistance, castInfo->maxDistance));
  if (chara::Actor* fisher = owner->fisher) {
    vrx::Transform* transform = fisher->GetTransform();
    // Position and facing are taken once, here. Aim measures its limits from this origin, so the
    // fisher must already stand in place and face the water side.
    origin = transform->position;
    forward = vmath::Rotate(transform->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  }
  target = origin + forward * distance;
  cursor = target;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kCastLayoutId, kLayoutGroupMask, false) : nullptr;
  if (layout == nullptr) return;
  layout->PlayAnimationClip("cursor_loop");
  vrx::ui::Item* root = layout->root;
  castPrompt = FindUnder(root, "key_help", "cast");
  itemTemplate = FindUnder(root, "dialog", "item_template");
  itemList = FindUnder(root, "dialog", "item_list");
  window = FindUnder(root, "dialog", "window");
  // Must run before the first UpdateDialog, which overwrites the widths of these sprites.
  RememberWindowWidths();
  baitText = FindUnder(root, "change_bait", "text");
  baitName = FindUnder(root, "change_bait", "bait_name");
  baitCount = FindUnder(root, "change_bait", "bait_num");
  baitKeyHelp = FindUnder(root, "change_bait", "key_help");
  // The template is only a pattern for SetSpot, which clones it and shows the clone.
  if (itemTemplate != nullptr) itemTemplate->SetHidden(true);
  RefreshPrompt();
}

void Fishing::CastController::StartAttempt() {
  fieldmap::Manager* field = CastField();
  if (field != nullptr && field->effects != nullptr) {
    // The effects are started before EvaluateTarget so that their keys exist when it fades them
    // and when PlaceAimEffects positions them.
    lineEffect = field->effects->PlayAuto(kEffectLine, nullptr, 0, 0.0f);
    cursorEffect = field->effects->PlayAuto(kEffectCursor, nullptr, 0, 0.0f);
  }
  result = kResultNone;
  // Confirm and cancel are ignored until this is set again from outside this class's methods here;
  // opening the layout does not set it.
  inputEnabled = 0;
  // Cleared so that EvaluateTarget sees any spot it finds as new and SetSpot builds the fish list
  // afresh.
  spot = nullptr;
  EvaluateTarget();
  cursor = target;
  PlaceAimEffects();
  const datatable::MinigameFishingTable* table = FishingTable();
  const datatable::FishingBaitInfo* bait = table != nullptr ? table->GetBait(static_cast<uint32_t>(baitIndex)) : nullptr;
  // The bait of the last attempt is kept while some is left; after its last piece was cast, the
  // next kind in stock is taken.
  if (bait != nullptr && IsBaitInStock(bait->itemId)) {
    RefreshBait();
  } else {
    SelectBait(+1);
  }
  stateMachine.ChangeState(kStateOpen);
}

void Fishing::CastController::Update(float dt) {
  // The state runs first so that the prompt and the dialog show this frame's spot and cast
  // permission, not the last frame's.
  stateMachine.Update(dt);
  RefreshPrompt();
  UpdateDialog(dt);
}

void Fishing::CastController::StateOpen(CastController* self, float) {
  vrx::ui::Layout* layout = self->layout;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (layout != nullptr) {
      layout->visible = true;
      // Needed on every attempt after the first, because StateClose leaves the root faded to 0.
      if (layout->root != nullptr) layout->root->alpha.Set(1.0f);
      layout->PlayAnimationClip("in");
    }
    // The clip is first checked on the next frame. A missing layout or a clip that is not playing
    // moves on to aiming instead of waiting for ever.
    return;
  }
  if (layout == nullptr || !layout->IsAnimationClipPlaying("in")) self->stateMachine.ChangeState(kStateAim);
}

void Fishing::CastController::StateAim(CastController* self, float dt) { self->Aim(dt); }

void Fishing::CastController::StateClose(CastController* self, float) {
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  if (self->stateMachine.GetFramesInState() == 0) {
    // Fades the whole layout over 0.2 s; StateClosed hides it only when the fade has finished.
    if (root != nullptr) root->alpha.Start(0.0f, 0.2f, 0);
    return;
  }
  if (root == nullptr || root->alpha.IsFinished()) self->stateMachine.ChangeState(kStateClosed);
}

void Fishing::CastController::StateClosed(CastController* self, float) {
  if (self->stateMachine.GetFramesInState() == 0 && self->layout != nullptr) self->layout->visible = false;
}

// Handles the buttons first, then moves the target and evaluates it. Confirm therefore uses the
// canCast worked out for the target as it stands, before this frame's movement. inputEnabled gates
// only confirm and cancel; bait change and movement work without it.
void Fishing::CastController::Aim(float dt) {
  if (inputEnabled != 0 && owner->Confirmed()) {
    if (canCast != 0) {
      StopAiming();
      const int32_t item = GetBaitItem();
      if (savedata::Manager* save = savedata::Manager::GetInstance(); save != nullptr && item >= 0) {
        // The bait is paid for when the cast is made, whatever the attempt brings. The count left
        // is read after the removal.
        save->RemoveItem(static_cast<uint32_t>(item), 1);
        baitLeftAtCast = save->GetItemCount(static_cast<uint32_t>(item));
      }
      owner->PlaySE(kSeDecide);
      result = kResultCast;
      return;
    }
    // A refused confirm does not return: the player goes on aiming in the same frame.
    owner->PlaySE(kSeRefused);
  } else if (inputEnabled != 0 && owner->Cancelled()) {
    owner->PlaySE(kSeCancel);
    StopAiming();
    result = kResultCancelled;
    return;
  }
  {
    const auto pressed = [this](int32_t code) {
      return owner->services.padPressed != nullptr && owner->services.padPressed(code);
    };
    if (pressed(kCodeBaitPrevious)) {
      owner->PlaySE(kSeBaitChange);
      SelectBait(-1);
    } else if (pressed(kCodeBaitNext)) {
      owner->PlaySE(kSeBaitChange);
      SelectBait(+1);
    }
  }
  float sx = 0.0f;
  float sy = 0.0f;
  if (readStick != nullptr) readStick(&sx, &sy);
  const vmath::Vector3 u = cameraBack != nullptr ? cameraBack() : vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Moves relative to the camera. With the camera on the +z side, u is (0, 0, 1): stick x = 1
  // moves the target along +x and stick y = 1 along +z, toward the camera. Height is not touched
  // here; EvaluateTarget sets it.
  target += (vmath::Vector3(u.x, 0.0f, u.z) * sy + vmath::Vector3(u.z, 0.0f, -u.x) * sx) * (kMoveSpeed * dt);
  if (castInfo != nullptr) {
    // The limits apply to the level distance only. With limits 4 and 8, a target 10 away is pulled
    // back to 8 in the same direction, so pushing on along the edge slides it around the fisher.
    const float dx = target.x - origin.x;
    const float dz = target.z - origin.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    float limited = distance;
    if (distance < castInfo->minDistance) limited = castInfo->minDistance;
    if (distance > castInfo->maxDistance) limited = castInfo->maxDistance;
    if (limited != distance) {
      // A target on the fisher has no direction: it is pushed out ahead of the fisher.
      vmath::Vector3 direction = distance > 1e-6f ? vmath::Vector3(dx / distance, 0.0f, dz / distance) : forward;
      target.x = origin.x + direction.x * limited;
      target.z = origin.z + direction.z * limited;
    }
  }
  EvaluateTarget();
  // The cursor closes part of the gap each frame. The cap of 1 keeps a long frame from carrying it
  // past the target.
  cursor += (target - cursor) * std::min(kCursorFollow * dt, 1.0f);
  // The camera holds the address of the cursor member, not a copy, so StopAiming and Release must
  // take it back before this object goes away.
  if (fieldmap::Manager* field = CastField()) field->fieldCamera.lockPoint = &cursor;
  PlaceAimEffects();
}

// Ends aiming for a cast as well as a cancel; the target and spot stay as they were.
void Fishing::CastController::StopAiming() {
  fieldmap::Manager* field = CastField();
  if (field != nullptr) {
    // Cleared only while it is still this cursor, so a lock point set by someone else survives.
    if (field->fieldCamera.lockPoint == &cursor) field->fieldCamera.lockPoint = nullptr;
    if (field->effects != nullptr) {
      if (lineEffect >= 0) field->effects->StopKeys(lineEffect, lineEffect);
      if (cursorEffect >= 0) field->effects->StopKeys(cursorEffect, cursorEffect);
    }
  }
  // -1 marks an effect as not playing; fading and placing both skip it from here on.
  lineEffect = -1;
  cursorEffect = -1;
  stateMachine.ChangeState(kStateClose);
}

// Brings height, spot, effect brightness and canCast in line with the target, in that order, since
// each depends on the one before.
bool Fishing::CastController::EvaluateTarget() {
  float height = target.y;
  const bool water = probeWater != nullptr && probeWater(*this, target, &height);
  // The height is taken over from a hit that is not fishable water too, so the target follows the
  // ground it passes over. With no hit it keeps its old height.
  if (probeWater != nullptr && (water || height != target.y)) target.y = height;
  const datatable::FishingSpot* found = water ? FindSpot() : nullptr;
  // Only a change of spot rebuilds the fish list; doing it every frame would recreate the rows and
  // restart their fades.
  if (found != spot) SetSpot(found);
  fieldmap::Manager* field = CastField();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  // A fade starts when the brightness asked for changes; it runs 0.25 s toward it.
  const float alpha = spot != nullptr ? 1.0f : 0.2f;
  // effectAlpha remembers the brightness last asked for, so a fade is not restarted on every
  // frame.
  if (effects != nullptr && cursorEffect >= 0 && alpha != effectAlpha) {
    effectAlpha = alpha;
    if (lineEffect >= 0) effects->FadeAlpha(lineEffect, alpha, 0.25f);
    effects->FadeAlpha(cursorEffect, alpha, 0.25f);
  }
  const int32_t item = GetBaitItem();
  // Stock is checked again each time, because the bait can be changed while the target stays
  // still.
  canCast = spot != nullptr && item >= 0 && IsBaitInStock(item) ? 1 : 0;
  return canCast != 0;
}

// The map's own spot is the fallback. Among the fishing boxes that match the cursor, the one with
// the smallest surface wins, so a small box inside a large one takes priority; on equal areas the
// first is kept.
const datatable::FishingSpot* Fishing::CastController::FindSpot() const {
  const fieldmap::Manager* field = CastField();
  const datatable::MinigameFishingTable* table = FishingTable();
  if (field == nullptr || table == nullptr) return nullptr;
  const datatable::FishingSpot* best = table->FindMapSpot(field->currentMapName.CStr());
  float bestArea = FLT_MAX;
  for (fieldmap::EventBox* box : field->eventBoxes) {
    if (box == nullptr || box->event_type != fieldmap::EventBox::kTypeFishing) continue;
    const datatable::FishingSpot* row = nullptr;
    for (const fieldmap::EventBox::FishingPoint& point : box->fishingPoints) {
      // A point matches within 1 unit, compared as squares to save the root. The first match ends
      // the search in this box; the box's own row is used only when the points gave none.
      if (vmath::LengthSqr(point.position - cursor) < 1.0f) {
        row = point.spot;
        break;
      }
    }
    if (row == nullptr && box->ContainsPoint(cursor)) row = box->fishingRow;
    if (row == nullptr) continue;
    // A row with a positive minCount wins at once, whatever its size and without looking at the
    // remaining boxes.
    if (row->minCount > 0) return row;
    const float area = BoxArea(*box);
    if (area < bestArea) {
      bestArea = area;
      best = row;
    }
  }
  return best;
}

// Follows the throw from rod tip to point as a chain of straight rays and stops at the first one
// blocked. No scene, or a point on the rod tip, counts as clear.
bool Fishing::CastController::IsArcClear(const vmath::Vector3& point) const {
  fieldmap::Manager* field = CastField();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return true;
  const vmath::Vector3 start = owner->rodTip;
  const vmath::Vector3 d = point - start;
  const float g = vmath::Length(d);
  if (g <= 1e-6f) return true;
  const vmath::Vector3 unit = d / g;
  const float yaw = std::atan2(unit.x, unit.z);
  // Turning about X by a positive angle tips +z downward, so the sign is flipped to aim up at a
  // higher point. The clamp keeps rounding from pushing asin out of its range.
  const float pitch = std::asin(std::clamp(-unit.y, -1.0f, 1.0f));
  const vmath::Quat q = vmath::Quat::RotationY(yaw) * vmath::Quat::RotationX(pitch);
  // The arc rises by a tenth of its length at the middle: over 10 units h is 1, reached at t =
  // 0.5, and sin brings it back to the straight line at both ends.
  const float h = g * 0.2f * 0.5f;
  vmath::Vector3 previous = start;
  for (uint32_t k = 1; k <= kArcSegments; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(kArcSegments);
    const vmath::Vector3 next = start + vmath::Rotate(q, vmath::Vector3(0.0f, std::sin(kPi * t) * h, g * t));
    RayCastCallback callback(previous, owner->fisher);
    scene->RayCast(vrx::collision::Ray(previous, next, kArcMask, kRayCategories), callback);
    if (callback.hit) return false;
    // Each ray starts where the last one ended, so the chain has no gaps.
    previous = next;
  }
  return true;
}

// Replaces the fish list with the rows of the new spot. A null row leaves the list empty, and the
// dialog then shrinks to its margin.
void Fishing::CastController::SetSpot(const datatable::FishingSpot* row) {
  spot = row;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (itemList != nullptr) {
    while (!itemList->children.IsEmpty()) {
      vrx::ui::Item* child = itemList->children[itemList->children.GetCount() - 1];
      // The list owns its rows: each is detached before it is deleted, so the list never holds a
      // freed item.
      itemList->RemoveChild(child);
      delete child;
    }
  }
  rowEntries.Clear();
  if (row == nullptr) return;
  const item::Manager* items = item::Manager::GetInstance();
  for (int32_t entry = 0; entry < static_cast<int32_t>(datatable::FishingSpot::kFishCount); ++entry) {
    const datatable::FishingSpotFish& fish = row->fish[entry];
    // Empty entries, and fish without an item row, get no line in the dialog.
    if (fish.fishId == 0) continue;
    const datatable::ItemTableData* itemRow = item::Tables::FindItem(static_cast<uint32_t>(fish.fishId));
    if (itemRow == nullptr) continue;
    const float y = kRowHeight * static_cast<float>(rowEntries.GetCount());
    // Remembers which entry a row shows, as skipped entries shift the rows: with only entries 0
    // and 2 filled, row 1 shows entry 2. y is taken before this, so the first row sits at 0.
    rowEntries.PushBack(entry);
    if (ui == nullptr || itemTemplate == nullptr || itemList == nullptr) continue;
    vrx::ui::Item* clone = ui->CloneItem(itemTemplate, true);
    if (clone == nullptr) continue;
    clone->SetHidden(false);
    if (vrx::ui::Sprite* icon = AsSprite(clone->Find("icon", vrx::ui::kFindWholeTree, false));
        icon != nullptr && items != nullptr) {
      icon->SetIcon(items->GetIconId(itemRow), icon->width, icon->height);
    }
    if (vrx::ui::Item* chance = clone->Find("chance", vrx::ui::kFindWholeTree, false)) chance->SetHidden(true);
    clone->translation.Set(vmath::Vector3(0.0f, y, 0.0f));
    // Rows that fit the dialog's present height show at once; those below stay invisible until
    // UpdateDialog has grown the dialog far enough.
    clone->alpha.Set(y < dialogHeight - kDialogMargin - kRowShowMargin ? 1.0f : 0.0f);
    itemList->AddChild(clone, nullptr);
  }
  RefreshChances();
}

void Fishing::CastController::RefreshChances() {
  if (spot == nullptr || itemList == nullptr) return;
  // The smaller count guards both arrays when there are fewer rows than entries.
  const uint32_t rows = std::min(itemList->children.GetCount(), rowEntries.GetCount());
  for (uint32_t i = 0; i < rows; ++i) {
    const datatable::FishingSpotFish& fish = spot->fish[rowEntries[i]];
    vrx::ui::Item* row = itemList->children[i];
    if (vrx::ui::Sprite* prob = AsSprite(row->Find("prob", vrx::ui::kFindWholeTree, false))) {
      // Picks one of three images stacked 23 apart: rank 2 gives y = 6, rank 1 gives 29 and rank 0
      // gives 52. Ranks outside 0 to 2 are clamped.
      prob->textureRect.y = 6.0f + 23.0f * static_cast<float>(2 - std::clamp(fish.probabilityRank, 0, 2));
    }
    if (vrx::ui::Item* chance = row->Find("chance", vrx::ui::kFindWholeTree, false)) {
      chance->SetHidden(fish.specialBait == 0);
    }
  }
}

void Fishing::CastController::RememberWindowWidths() {
  windowWidthCount = 0;
  if (window == nullptr) return;
  for (vrx::ui::Item* child : window->children) {
    // Only sprites take an index. UpdateDialog must skip the same children in the same order, or
    // widths would go to the wrong sprite.
    if (child == nullptr || child->GetTypeHash() != vrx::ui::kSpriteTypeHash) continue;
    // Sprites beyond the capacity are not remembered, and UpdateDialog leaves their width alone.
    if (windowWidthCount == kWindowChildCapacity) break;
    windowWidths[windowWidthCount++] = static_cast<vrx::ui::Sprite*>(child)->width;
  }
}

void Fishing::CastController::UpdateDialog(float dt) {
  const float rows = static_cast<float>(itemList != nullptr ? itemList->children.GetCount() : rowEntries.GetCount());
  // Eases the height toward the space its rows need; the cap of 1 prevents overshoot on a long
  // frame.
  dialogHeight += (kRowHeight * rows + kDialogMargin - dialogHeight) * std::min(kDialogFollow * dt, 1.0f);
  if (window != nullptr) {
    uint32_t index = 0;
    for (vrx::ui::Item* child : window->children) {
      if (child == nullptr || child->GetTypeHash() != vrx::ui::kSpriteTypeHash) continue;
      auto* sprite = static_cast<vrx::ui::Sprite*>(child);
      sprite->textureRect.w = dialogHeight;
      sprite->height = dialogHeight;
      // From the width the layout gave, so that the scale does not compound frame after frame.
      if (index < windowWidthCount && (sprite->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) {
        sprite->width = windowWidths[index] * sprite->textureScale.current.x;
      }
      ++index;
    }
  }
  if (itemList == nullptr) return;
  for (vrx::ui::Item* row : itemList->children) {
    // Uses the same test as SetSpot. Checking the fade's target rather than its current value
    // starts each row's fade only once.
    if (row->translation.current.y < dialogHeight - kDialogMargin - kRowShowMargin && row->alpha.target <= 0.0f) {
      row->alpha.Start(1.0f, 0.2f, 0);
    }
  }
}

// An id at or over the limit is logged and refused before the save data sees it; a negative id,
// meaning no bait, is refused silently.
bool Fishing::CastController::IsBaitInStock(int32_t itemId) {
  if (itemId >= kItemIdLimit) {
    VRX_LOG(3, kMessageBadItemId, itemId);
    return false;
  }
  savedata::Manager* save = savedata::Manager::GetInstance();
  return itemId >= 0 && save != nullptr && save->GetItemCount(static_cast<uint32_t>(itemId)) > 0;
}

const datatable::FishingBaitInfo* Fishing::CastController::GetBait() const {
  const datatable::MinigameFishingTable* table = FishingTable();
  return table != nullptr ? table->GetBait(static_cast<uint32_t>(baitIndex)) : nullptr;
}

// -1 stands for no bait, which callers test before using the id.
int32_t Fishing::CastController::GetBaitItem() const {
  const datatable::FishingBaitInfo* bait = GetBait();
  return bait != nullptr ? bait->itemId : -1;
}

// Steps to the next kind in stock, wrapping at both ends. The current kind is tried last, so it
// stays when it is the only one left; with none in stock the index falls back to 0.
void Fishing::CastController::SelectBait(int32_t direction) {
  const datatable::MinigameFishingTable* table = FishingTable();
  const int32_t n = table != nullptr ? static_cast<int32_t>(table->GetBaitCount()) : 0;
  bool found = false;
  int32_t index = baitIndex;
  for (int32_t step = 0; step < n && !found; ++step) {
    // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: with 4 kinds,
    // index 0 steps back to (0 + 3) % 4 = 3.
    index = direction < 0 ? (index + n - 1) % n : (index + 1) % n;
    const datatable::FishingBaitInfo* bait = table->GetBait(static_cast<uint32_t>(index));
    found = bait != nullptr && IsBaitInStock(bait->itemId);
  }
  baitIndex = found ? index : 0;
  RefreshBait();
}

void Fishing::CastController::RefreshBait() {
  const datatable::MinigameFishingTable* table = FishingTable();
  const int32_t itemId = GetBaitItem();
  const datatable::ItemTableData* itemRow = itemId >= 0 ? item::Tables::FindItem(static_cast<uint32_t>(itemId)) : nullptr;
  // Without an item row nothing is refreshed and the texts keep their last content.
  if (itemRow == nullptr) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (vrx::ui::Text* name = AsText(baitName)) name->SetText(item::OrEmpty(itemRow->name));
  const uint32_t count = itemId < kItemIdLimit && save != nullptr ? save->GetItemCount(static_cast<uint32_t>(itemId)) : 0;
  char text[64];
  vrx::SafeFormat(text, sizeof text, item::Tables::Text("TXT_MINIGAME_FISHING_BAIT_NUM"), {count});
  if (vrx::ui::Text* number = AsText(baitCount)) number->SetText(text);
  // Counts the kinds in stock, not the pieces. None greys the caption, and with fewer than two the
  // key help is hidden, as there is nothing to change to.
  uint32_t kinds = 0;
  const uint32_t rows = table != nullptr ? table->GetBaitCount() : 0;
  for (uint32_t i = 0; i < rows; ++i) {
    const datatable::FishingBaitInfo* bait = table->GetBait(i);
    if (bait != nullptr && IsBaitInStock(bait->itemId)) ++kinds;
  }
  const float shade = kinds > 0 ? 1.0f : 0.5f;
  if (vrx::ui::Text* caption = AsText(baitText)) caption->SetTextColor(shade, shade, shade);
  if (baitKeyHelp != nullptr) baitKeyHelp->SetHidden(kinds < 2);
  RefreshChances();
}

void Fishing::CastController::RefreshPrompt() {
  if (castPrompt == nullptr) return;
  const float a = inputEnabled != 0 && canCast != 0 ? 1.0f : 0.5f;
  // Comparing one channel is enough because all three get the same value. Once the colour has
  // arrived, no further fade is started.
  if (std::fabs(castPrompt->color.current.x - a) > kPromptEpsilon) {
    castPrompt->color.Start(vmath::Vector3(a, a, a), 0.1f, 0);
  }
}

void Fishing::CastController::PlaceAimEffects() const {
  fieldmap::Manager* field = CastField();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects == nullptr) return;
  if (cursorEffect >= 0) {
    effects->SetTransform(cursorEffect, cursor, vmath::Quat::Identity(), vmath::Vector3(1.0f), nullptr, nullptr, kPlaceFlags, true);
  }
  chara::Actor* fisher = owner->fisher;
  if (lineEffect < 0 || fisher == nullptr) return;
  const vmath::Vector3 position = fisher->GetTransform()->position;
  // The line starts at three quarters of the fisher's head height and runs to the cursor.
  const vmath::Vector3 chest(position.x, position.y + 0.75f * fisher->headHeight, position.z);
  const vmath::Vector3 v = cursor - chest;
  const float m = vmath::Length(v);
  // With the cursor on the chest there is no direction to turn to, and the divisions below would
  // fail.
  if (m <= 1e-6f) return;
  // The angles are halved because they go straight into quaternion components. Pitch is applied
  // first and yaw second, which turns the effect's +z axis toward the cursor.
  const float yaw = 0.5f * std::atan2(v.x / m, v.z / m);
  const float pitch = -0.5f * std::asin(std::clamp(v.y / m, -1.0f, 1.0f));
  const vmath::Quat rotation = vmath::Quat(0.0f, std::sin(yaw), 0.0f, std::cos(yaw)) *
                               vmath::Quat(std::sin(pitch), 0.0f, 0.0f, std::cos(pitch));
  // The effect is stretched to the distance: 10 units away gives the scale (1, 2, 10), so its
  // height grows with its length.
  effects->SetTransform(lineEffect, chest, rotation, vmath::Vector3(1.0f, 0.2f * m, m), nullptr, nullptr, kPlaceFlags, true);
}

// Gives back what Setup and StartAttempt took. Managers that no longer exist are skipped, and the
// cleared keys, pointers and flag keep a second call from releasing the layout twice.
void Fishing::CastController::Release() {
  fieldmap::Manager* field = CastField();
  if (field != nullptr) {
    if (field->fieldCamera.lockPoint == &cursor) field->fieldCamera.lockPoint = nullptr;
    if (field->effects != nullptr) {
      for (uint32_t id : {kEffectLine, kEffectCursor}) field->effects->ReleaseEffect(id, 0, true);
    }
  }
  lineEffect = -1;
  cursorEffect = -1;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr) {
    // The layout goes before its registration is removed, and the registration only if it was
    // made, as loading may have failed before that.
    if (layout != nullptr) ui->ReleaseLayout(layout);
    if (owner->castLayoutRegistered) ui->UnregisterLayout(kCastLayoutId);
  }
  owner->castLayoutRegistered = false;
  layout = nullptr;
  // These items belong to the released layout, so the pointers must not outlive it.
  castPrompt = itemTemplate = itemList = window = baitText = baitName = baitCount = baitKeyHelp = nullptr;
}

}  // namespace tenvo::minigame
