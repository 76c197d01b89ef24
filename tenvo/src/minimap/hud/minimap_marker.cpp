/*
 * Keeps the minimap's icons in step with the charas, actors and events they mark. UpdateMarkers
 * makes missing sprites, takes an icon id and position from the marker's source, has SetMarkerIcon
 * apply the id's table row, and multiplies a distance fade by a height fade into the alpha. Event
 * icons on the HUD take another path: UpdateOutsideMarker shows a flat arrow in their place. A
 * marker's state goes from new to attached, and a removed one is skipped until EraseRemovedMarkers
 * destroys its items.
 */
#include "minimap/hud/minimap_marker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/math/vrx_math.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/hud/minimap_overlays.h"
#include "minimap/menu/minimap_menu.h"
#include "minimap/minimap_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_manager.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::minimap {

namespace {

constexpr float kMarkerHalfPi = vrx::kPi * 0.5f;
constexpr float kMarkerCellPixels = 48.0f;
constexpr int32_t kMarkerPivot = 8;
constexpr float kMarkerFadeSeconds = 0.3f;
constexpr float kTreasureLift = 1.5f;
constexpr int32_t kFirstEventIcon = 426;
constexpr int32_t kLastEventIcon = 428;
constexpr float kArrowScale = 0.5f;
constexpr float kArrowDepthLift = 100.0f;
constexpr float kArrowFadeSeconds = 0.2f;
constexpr float kScreenUnits = 256.0f;

// Quest ids a marker row may wait on.
constexpr int32_t kLastQuestMarkerId = 255;

// UpdateMarkers raises these ids by kTreasureLift only when an adapter supplies them; a chara's or
// an event marker's position is used as it is.
bool IsLiftedIcon(int32_t id) { return id >= 408 && id <= 410; }

}  // namespace

// Searched from the top: the first row of an id is its row.
const IconParam kIconParams[kIconParamCount] = {
    {400, -kMarkerHalfPi, -kMarkerHalfPi, 2.0f, 9.0f, 2, 2, -1.0f, -1.0f, true, false, false, true},
    {403, -kMarkerHalfPi, 0.0f, 0.0f, 7.0f, 1, 1, 330.0f, 380.0f, false, false, true, true},
    {404, -kMarkerHalfPi, 0.0f, 0.0f, 7.0f, 1, 1, 330.0f, 380.0f, false, false, true, true},
    {405, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {406, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {407, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {424, -kMarkerHalfPi, 0.0f, 0.0f, 7.0f, 1, 1, 70.0f, 100.0f, true, false, false, true},
    {425, -kMarkerHalfPi, 0.0f, 0.0f, 7.0f, 1, 1, -1.0f, -1.0f, true, false, false, true},
    {426, 0.0f, 0.0f, 20.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, false, false},
    {427, 0.0f, 0.0f, 9.0f, 9.0f, 1, 1, 330.0f, 380.0f, false, true, false, false},
    {428, 0.0f, 0.0f, 8.0f, 9.0f, 1, 1, 330.0f, 380.0f, false, true, false, false},
    {408, 0.0f, 0.0f, 7.0f, 9.0f, 1, 1, 70.0f, 100.0f, false, true, true, false},
    {409, 0.0f, 0.0f, 7.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, false},
    {410, 0.0f, 0.0f, 7.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {415, 0.0f, 0.0f, 7.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {411, 0.0f, 0.0f, 7.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, true, true},
    {412, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, false, true},
    {413, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, false, true},
    {414, 0.0f, 0.0f, 3.0f, 9.0f, 1, 1, -1.0f, -1.0f, false, true, false, true},
    {402, 0.0f, 0.0f, 3.0f, 5.0f, 1, 1, 70.0f, 100.0f, false, true, false, false},
};

const IconParam* FindIconParam(int32_t id) {
  for (const IconParam& param : kIconParams) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

bool IsMarkerRowValid(const datatable::MarkerTableData& row) {
  if (!datatable::ScenarioConditionHolds(row.listA, row.countA, row.listB, row.countB)) return false;
  // Ids outside 1 to 255 skip the quest check, so the scenario condition alone decides such a row.
  if (row.questId <= 0 || row.questId > kLastQuestMarkerId) return true;
  // The live quest book, as the save image reads it; without one no quest counts as over.
  const quest::QuestBook* book =
      savedata::Manager::imageLink.questBook != nullptr ? savedata::Manager::imageLink.questBook() : nullptr;
  const quest::QuestRecord* record = book != nullptr ? book->Find(static_cast<uint32_t>(row.questId)) : nullptr;
  // A quest the book has no record of counts as not over, so its row stays valid.
  return record == nullptr || (record->state & quest::kQuestOver) == 0;
}

// Works on squares, which saves a square root but makes the ramp uneven in plain distance. For a
// row fading from 70 to 100 the limits are 4900 and 10000; at distance 85 the square is 7225,
// which gives 1 - 2325 / 5100, about 0.54 and not 0.5.
float DistanceFadeAlpha(const IconParam& param, float squaredDistance) {
  if (param.fadeStart < 0.0f) return 1.0f;
  const float start = param.fadeStart * param.fadeStart;
  const float end = param.fadeEnd * param.fadeEnd;
  if (squaredDistance > end) return 0.0f;
  // Requiring end above start keeps the division below from a zero divisor when both distances are
  // equal.
  if (squaredDistance <= start || !(end > start)) return 1.0f;
  return 1.0f - (squaredDistance - start) / (end - start);
}

// Heights above and below the reference fade alike. With a fade start of 5 and a band of 10, a
// height 8 away gives 1 - 3 / 10 = 0.7; within 5 it stays 1, and from 15 on it is 0.
float HeightBandAlpha(float height, float reference, float fadeStart, float band) {
  if (!(band > 0.0f)) return 1.0f;
  return 1.0f - std::clamp((std::fabs(height - reference) - fadeStart) / band, 0.0f, 1.0f);
}

vrx::ui::Sprite* CreateMarkerSprite() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  auto* icon = static_cast<vrx::ui::Sprite*>(ui->CreateItem(vrx::ui::kSpriteTypeHash, nullptr));
  if (icon == nullptr) return nullptr;
  icon->name = "marker";
  icon->pivot = kMarkerPivot;
  icon->flags |= vrx::ui::kItemFlagWorldUnits | vrx::ui::kItemFlagDistanceScale;
  icon->scaleBeginDistance = 400.0f;
  icon->scaleEndDistance = 4000.0f;
  icon->minDistanceScale = 0.6f;
  icon->maxDistanceScale = 2.8f;
  icon->alpha.Set(0.0f);
  icon->SetHidden(true);
  return icon;
}

// The rim is a circle of radius w around (w, h). With w and h at 128, a point at (328, 128) is 200
// from the centre, so rim is 0.64 and the result (256, 128). A point at the centre returns before
// the division by length.
vrx::Vector2 OutsideArrowPosition(float x, float y, float w, float h) {
  const float dx = x - w;
  const float dy = y - h;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length <= w || !(length > 0.0f)) return vrx::Vector2(x, y);
  const float rim = w / length;
  return vrx::Vector2(w + dx * rim, h + dy * rim);
}

void SetMarkerIcon(Marker& marker, int32_t id) {
  // An unchanged id returns at once, so UpdateMarkers can call this on every pass; a caller that
  // has a fresh sprite to set up must clear iconId first.
  if (id == marker.iconId) return;
  vrx::ui::Sprite* icon = marker.icon;
  // Made the first time the marker takes an event id and kept afterwards. It has no parent yet; a
  // later UpdateMarkers pass hangs it under the HUD.
  if (id >= kFirstEventIcon && id <= kLastEventIcon && marker.outsideArrow == nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
      marker.outsideArrow = static_cast<vrx::ui::Sprite*>(ui->CreateItem(vrx::ui::kSpriteTypeHash, nullptr));
      if (marker.outsideArrow != nullptr) {
        marker.outsideArrow->name = "outside_marker";
        marker.outsideArrow->alpha.Set(0.0f);
      }
    }
  }
  vrx::ui::Sprite* arrow = marker.outsideArrow;
  if (id == 0) {
    if (icon != nullptr) icon->SetHidden(true);
    if (arrow != nullptr) arrow->SetHidden(true);
    marker.iconId = 0;
    return;
  }
  const IconParam* param = FindIconParam(id);
  // An id without a row keeps the previous icon's row. With no row at all the function leaves
  // before storing the id, so the next call tries again.
  if (param != nullptr) marker.param = param;
  if (marker.param == nullptr) return;
  marker.iconId = id;
  // Row 400 is 2 by 2 cells and so 96 by 96 pixels; a 1 by 1 row gives 48 by 48.
  const float cellWidth = static_cast<float>(marker.param->width) * kMarkerCellPixels;
  const float cellHeight = static_cast<float>(marker.param->height) * kMarkerCellPixels;
  if (arrow != nullptr) {
    arrow->SetHidden(false);
    arrow->SetIcon(static_cast<uint32_t>(id), cellWidth, cellHeight);
    arrow->StartScale(vmath::Vector3(kArrowScale, kArrowScale, kArrowScale), 0.0f, vrx::kKeepEasing);
    arrow->pivot = kMarkerPivot;
    arrow->depthOffset = marker.param->depth + kArrowDepthLift;
  }
  if (icon == nullptr) return;
  icon->SetHidden(false);
  icon->SetIcon(static_cast<uint32_t>(id), cellWidth, cellHeight);
  if (marker.param->upright) {
    icon->flags |= vrx::ui::kItemFlagBillboard;
  } else {
    icon->flags &= ~vrx::ui::kItemFlagBillboard;
  }
  icon->depthOffset = marker.param->depth;
  // The product turns about x first and about y second; UpdateMarkers keeps this order when it
  // adds the owner's yaw.
  icon->rotation.Set(vmath::Quat::RotationY(marker.param->rotationY) * vmath::Quat::RotationX(marker.param->rotationX));
}

// Drops the pointer without destroying the sprite. Going back to the new state lets the next
// UpdateMarkers build another, while a removed marker keeps its state and is still erased.
void Manager::ForgetMarkerIcon(Marker& marker) {
  marker.icon = nullptr;
  marker.iconId = 0;
  marker.param = nullptr;
  marker.dualIcon = false;
  if (marker.state == Marker::kStateAttached) marker.state = Marker::kStateNew;
}

void Manager::EraseRemovedMarkers() {
  // Runs from the end, so an erase cannot make the loop skip an entry it has yet to see. Both
  // items are destroyed before the erase because the record holds the pointers to them.
  for (uint64_t i = markers.GetCount(); i-- > 0;) {
    Marker& marker = markers[i];
    if (marker.state != Marker::kStateRemoved) continue;
    vrx::ui::Item* icon = marker.icon;
    DestroyItem(icon);
    vrx::ui::Item* arrow = marker.outsideArrow;
    DestroyItem(arrow);
    markers.Erase(&marker);
  }
}

void Manager::UpdateMarkers() {
  // The minimap scene is the field scaled by the map: items under the root stand at field
  // positions.
  const float mapScale = scale.current;
  if (sceneLayout != nullptr && sceneLayout->root != nullptr && sceneLayout->root->scale.target.x != mapScale) {
    sceneLayout->root->StartScale(vmath::Vector3(mapScale, mapScale, mapScale), 0.0f, vrx::kKeepEasing);
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  const vmath::Vector3 reference = player != nullptr ? player->GetTransform()->position : vmath::Vector3(0.0f);
  const OverlayView view = GetOverlayView();
  float referenceHeight = reference.y;
  float band = fadeEndH.current - fadeStartH.current;
  if (view.menuOpen) referenceHeight = view.menuTargetHeight;
  // A band of 0 makes HeightBandAlpha return 1, so height dims no icon while the menu is on an
  // overview map.
  if (view.menuOnOverview) band = 0.0f;
  for (Marker& marker : markers) {
    if (marker.state == Marker::kStateRemoved) continue;
    if (marker.icon == nullptr && iconsRoot != nullptr) {
      marker.icon = CreateMarkerSprite();
      // The stored id is cleared first because SetMarkerIcon returns early on an unchanged id and
      // would leave the new sprite without its cell, flags and depth.
      const int32_t id = marker.iconId;
      marker.iconId = 0;
      if (marker.icon != nullptr) {
        iconsRoot->AddChild(marker.icon, nullptr);
        vrx::ui::NoteDrawChange();
      }
      SetMarkerIcon(marker, id);
    }
    if (marker.icon != nullptr) marker.state = Marker::kStateAttached;
    if (marker.outsideArrow != nullptr && marker.outsideArrow->parent == nullptr && hud != nullptr &&
        hud->outsideMarkerRoot != nullptr) {
      hud->outsideMarkerRoot->AddChild(marker.outsideArrow, nullptr);
      vrx::ui::NoteDrawChange();
    }
    int32_t id = 0;
    vmath::Vector3 position(0.0f);
    float yaw = 0.0f;
    // The first source present wins: the chara, then the adapter, then the event rows. A marker
    // with none keeps id 0, which hides its icon.
    if (marker.chara != nullptr) {
      id = marker.chara->GetMapIconId();
      // Read only: the actor has no const form of its transform.
      position = const_cast<chara::Actor*>(marker.chara)->GetTransform()->position;
      yaw = marker.chara->GetYaw();
    } else if (marker.adapter != nullptr) {
      id = marker.adapter->GetIconId();
      position = marker.adapter->GetPosition();
      if (IsLiftedIcon(id)) position.y += kTreasureLift;
    } else if (!marker.rows.IsEmpty()) {
      id = EventMarkerIcon(marker);
      position = marker.position;
    }
    SetMarkerIcon(marker, id < 0 ? 0 : id);
    if (!marker.rows.IsEmpty()) UpdateDualEventIcon(marker);
    vrx::ui::Sprite* icon = marker.icon;
    const IconParam* param = marker.param;
    if (icon == nullptr || param == nullptr || marker.iconId == 0) continue;
    icon->StartTranslation(position, 0.0f, vrx::kKeepEasing);
    // The root multiplies by mapScale, so dividing here cancels it and the icon keeps its size as
    // the map scale changes: a row scale of 9 at map scale 0.5 gives 18, which the root brings
    // back to 9.
    const float size = param->scale / mapScale;
    if (icon->scale.target.x != size) icon->StartScale(vmath::Vector3(size, size, size), 0.0f, vrx::kKeepEasing);
    if (param->turn && marker.chara != nullptr) {
      icon->rotation.Set(vmath::Quat::RotationY(yaw + param->rotationY) * vmath::Quat::RotationX(param->rotationX));
    }
    const vmath::Vector3 offset = position - reference;
    float alpha = DistanceFadeAlpha(*param, vmath::Dot(offset, offset));
    alpha *= HeightBandAlpha(position.y, referenceHeight, fadeStartH.current, band);
    if (!ShowsEventMarkerHere(marker)) {
      icon->alpha.Set(0.0f);
      if (marker.outsideArrow != nullptr) marker.outsideArrow->alpha.Set(0.0f);
      continue;
    }
    // True means the rim arrow has taken over and the icon's alpha is already 0, so the fade below
    // must not bring it back.
    if (UpdateOutsideMarker(marker, position, alpha)) continue;
    // The open menu shows event icons at full alpha whatever their distance or height. Rows 426 to
    // 428 have overviewFar off, so the next check leaves them shown.
    if (view.menuOpen && marker.iconId >= kFirstEventIcon && marker.iconId <= kLastEventIcon) alpha = 1.0f;
    if (view.menuOnOverview && view.menuFar && param->overviewFar) alpha = 0.0f;
    // Compared with the fade's target and not its current value, so that a fade under way is not
    // restarted on each pass.
    if (std::fabs(alpha - icon->alpha.target) > FLT_EPSILON) {
      icon->alpha.Start(alpha, kMarkerFadeSeconds, vrx::kEasingLinear);
    }
  }
}

// Returns true when the arrow stands in for the icon: an event id with the menu absent, closing or
// closed. marker.icon must not be null by then; UpdateMarkers skips markers without one before it
// calls this.
bool Manager::UpdateOutsideMarker(Marker& marker, const vmath::Vector3& position, float alpha) {
  vrx::ui::Sprite* arrow = marker.outsideArrow;
  if (arrow == nullptr) return false;
  const int32_t menuState = mapMenu != nullptr ? mapMenu->GetState() : Menu::kStateClosed;
  const bool onHud = marker.iconId >= kFirstEventIcon && marker.iconId <= kLastEventIcon &&
                     (menuState == Menu::kStateClose || menuState == Menu::kStateClosed);
  if (!onHud) {
    arrow->SetHidden(true);
    return false;
  }
  arrow->SetHidden(false);
  marker.icon->alpha.Set(0.0f);
  // The minimap scene is the field times the map scale, so the field position is scaled before the
  // minimap camera projects it.
  const vmath::Vector4 screen = camera.WorldToScreen(position * scale.current);
  float w = kScreenUnits * 0.5f;
  float h = kScreenUnits * 0.5f;
  if (hud != nullptr && hud->minimapImage != nullptr) {
    const vrx::ui::Sprite& disc = *hud->minimapImage;
    // The texture scale counts toward the disc's size only under this flag: a width of 200 at
    // scale 0.5 then gives a half size of 50, and without the flag 100.
    const bool scaled = (disc.spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0;
    w = disc.width * 0.5f * (scaled ? disc.textureScale.current.x : 1.0f);
    h = disc.height * 0.5f * (scaled ? disc.textureScale.current.y : 1.0f);
  }
  const vrx::Vector2 at = OutsideArrowPosition(screen.x * kScreenUnits, screen.y * kScreenUnits, w, h);
  arrow->StartTranslation(vmath::Vector3(at.x, at.y, 0.0f), 0.0f, vrx::kKeepEasing);
  arrow->alpha.Start(alpha, kArrowFadeSeconds, vrx::kEasingLinear);
  return true;
}

}  // namespace tenvo::minimap
