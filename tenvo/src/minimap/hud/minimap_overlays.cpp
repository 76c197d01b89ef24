// The overlays' set-up and their frame step: the camera fan at the player, the trail from the save
// data's ring and the far-player icon while the map menu is open.
#include "minimap/hud/minimap_overlays.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_position_trail.h"

namespace tenvo::minimap {

namespace {

constexpr float kFanScale = 8.0f;
constexpr float kFanFadeSeconds = 0.3f;
constexpr float kTrailFadeSeconds = 0.3f;
constexpr float kFarIconScale = 10.0f;
constexpr float kFarIconFadeSeconds = 0.1f;
constexpr int32_t kPivotCentre = 8;
constexpr int32_t kTopologyLines = 1;
constexpr int32_t kTrailShader = 3;
constexpr uint32_t kDistanceScaledFlags =
    vrx::ui::kItemFlagBillboard | vrx::ui::kItemFlagWorldUnits | vrx::ui::kItemFlagDistanceScale;

// A fade to `target` over `seconds`, started only once the previous one has ended.
void FadeWhenIdle(vrx::Tween<float>& alpha, float target, float seconds) {
  // A fade under way is left alone, so this can be called on every update; a target that changes
  // meanwhile is picked up by the first call after the fade ends.
  if (alpha.IsFinished() && alpha.target != target) alpha.Start(target, seconds, vrx::kEasingLinear);
}

void SetScale(vrx::ui::Item& item, float value) {
  item.StartScale(vmath::Vector3(value, value, value), 0.0f, vrx::kKeepEasing);
}

bool IsOverview(const MapData* map) { return map != nullptr && map->placeFound && (map->place.letters & kPlaceFlagOverview) != 0; }

// The field camera's view yaw: of its look direction in x and z.
float FieldCameraYaw() {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return 0.0f;
  const vmath::Vector3 look = cameras->camera.target - cameras->camera.eye;
  // Yaw is 0 looking along +z and pi / 2 along +x; the height difference plays no part.
  return std::atan2(look.x, look.z);
}

}  // namespace

// The height fade applies only with the menu open and is measured from the height the menu looks
// at. With fade heights of 5 and 15 and a height 10 away, over is 0.5 and so is the target. The
// cap comes last, so it limits the result without scaling smaller values.
float CameraFanAlphaTarget(const OverlayView& view, float height, float fadeStartH, float fadeEndH) {
  float target = view.browsingOther ? 0.0f : 1.0f;
  if (view.menuOpen) {
    // A zero band skips the height fade on overview maps; the check below also keeps the division
    // from a zero divisor.
    const float band = view.menuOnOverview ? 0.0f : fadeEndH - fadeStartH;
    if (band > 0.0f) {
      const float over = (std::fabs(height - view.menuTargetHeight) - fadeStartH) / band;
      target *= 1.0f - std::clamp(over, 0.0f, 1.0f);
    }
    if (view.menuOnOverview && view.menuFar) target = 0.0f;
  }
  return std::min(target, kCameraFanAlphaCap);
}

float TrailAlphaTarget(const OverlayView& view) {
  if (view.browsingOther) return 0.0f;
  if (view.menuOpen && view.menuOnOverview && view.menuFar) return 0.0f;
  return 1.0f;
}

void SetupCameraFan(vrx::ui::Item& fan) {
  fan.SetHidden(false);
  fan.flags |= vrx::ui::kItemFlagWorldUnits | vrx::ui::kItemFlagDistanceScale;
  SetScale(fan, kFanScale);
  fan.scaleBeginDistance = 180.0f;
  fan.scaleEndDistance = 450.0f;
  fan.minDistanceScale = 0.5f;
  fan.maxDistanceScale = 1.0f;
}

vrx::ui::VertexSprite* CreateTrail() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  auto* trail = static_cast<vrx::ui::VertexSprite*>(ui->CreateItem(vrx::ui::kVertexSpriteTypeHash, nullptr));
  if (trail == nullptr) return nullptr;
  uint16_t indices[kTrailIndexCount];
  for (uint32_t i = 0; i + 1 < kTrailVertexCount; ++i) {
    // Segment i joins points i and i + 1, so the pairs run 0 1, 1 2, 2 3. WriteTrail leaves these
    // indices alone and sets through indexLimit how many of them count.
    indices[2 * i] = static_cast<uint16_t>(i);
    indices[2 * i + 1] = static_cast<uint16_t>(i + 1);
  }
  if (!trail->SetMesh(kTrailVertexCount, kTrailIndexCount, vrx::ui::kVertexSpriteTexcoords | vrx::ui::kVertexSpriteColors,
                      nullptr, nullptr, nullptr, indices)) {
    delete trail;
    return nullptr;
  }
  trail->name = "trail";
  trail->topology = kTopologyLines;
  trail->indexLimit = 0;
  trail->shader = kTrailShader;
  // A missing icon texture is logged by the sprite and leaves it cleared.
  trail->SetTexture(ui->GetIconSlot(0).texture, false);
  trail->flags |= vrx::ui::kItemFlagWorldUnits;
  trail->pivot = kPivotCentre;
  trail->width = 1.0f;
  trail->height = 1.0f;
  trail->StartScale(ui->worldToLayoutScale, 0.0f, vrx::kKeepEasing);
  // Behind every other item of the minimap scene.
  trail->depthOffset = -FLT_MAX;
  return trail;
}

uint32_t WriteTrail(vrx::ui::VertexSprite& trail, const savedata::PositionTrail& ring) {
  float* positions = trail.GetPositions();
  float* colors = trail.GetColors();
  // The smaller count keeps the writes inside the vertex buffers; when the ring holds more points
  // than that, the oldest are left out.
  const uint32_t count = std::min(ring.GetCount(), trail.GetVertexCount());
  if (positions == nullptr || colors == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 point = ring.GetNewest(i);
    positions[3 * i] = point.x;
    positions[3 * i + 1] = point.y;
    positions[3 * i + 2] = point.z;
    // Index 0 is the newest point. With 4 points the ages are 0, 0.25, 0.5 and 0.75 and the alphas
    // about 1, 0.98, 0.88 and 0.58: the cube keeps the recent part nearly opaque. With no points
    // the loop does not run, so count is not 0 here.
    const float age = static_cast<float>(i) / static_cast<float>(count);
    colors[4 * i] = kTrailColor[0];
    colors[4 * i + 1] = kTrailColor[1];
    colors[4 * i + 2] = kTrailColor[2];
    colors[4 * i + 3] = 1.0f - age * age * age;
  }
  // Each line takes two indices, so 5 points make 4 lines and 8 indices. Below two points there is
  // no line, and the check also keeps 2 * 0 - 2 from wrapping around in unsigned arithmetic.
  const uint32_t drawn = count >= 2 ? 2 * count - 2 : 0;
  trail.indexLimit = static_cast<int32_t>(drawn);
  trail.verticesDirty = true;
  return drawn;
}

vrx::ui::Sprite* CreateFarPlayerIconSprite() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return nullptr;
  auto* icon = static_cast<vrx::ui::Sprite*>(ui->CreateItem(vrx::ui::kSpriteTypeHash, nullptr));
  if (icon == nullptr) return nullptr;
  icon->name = "far_player_icon";
  icon->SetIcon(kFarPlayerIconCell, 48.0f, 48.0f);
  SetScale(*icon, kFarIconScale);
  icon->alpha.Set(0.0f);
  icon->pivot = kPivotCentre;
  icon->flags |= kDistanceScaledFlags;
  icon->depthOffset = 10000.0f;
  icon->scaleBeginDistance = 400.0f;
  icon->scaleEndDistance = 4000.0f;
  icon->minDistanceScale = 0.5f;
  icon->maxDistanceScale = 2.8f;
  icon->SetHidden(true);
  return icon;
}

OverlayView Manager::GetOverlayView() const {
  OverlayView view;
  const MapData* map = GetCurrentMap();
  // Only a map past lastFieldMap that is not the player's counts as browsing; the fan and the
  // trail then fade to 0.
  view.browsingOther = currentMap > lastFieldMap && currentMap != playerMap;
  if (mapMenu != nullptr) {
    view.menuOpen = true;
    // menuOpen stays true for as long as the menu object exists, closing included, but the
    // overview rules stop once it starts to close.
    const bool closing = mapMenu->GetState() == Menu::kStateClose || mapMenu->GetState() == Menu::kStateClosed;
    view.menuOnOverview = !closing && IsOverview(map);
    view.menuFar = mapMenu->distance.current >= kOverviewFarDistance;
    // The look-at point is in the scaled minimap scene; dividing by the map scale gives a field
    // height to compare with the player's. At scale 0.5, a y of 6 means 12 in the field.
    view.menuTargetHeight = mapMenu->lookAt.current.y / scale.current;
  }
  return view;
}

void Manager::UpdateCameraDirection(const OverlayView& view) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  if (cameraDir == nullptr || player == nullptr) return;
  const vmath::Vector3 position = player->GetTransform()->position;
  const float yaw = FieldCameraYaw();
  cameraDir->StartTranslation(position, 0.0f, vrx::kKeepEasing);
  cameraDir->rotation.Set(vmath::Quat::RotationY(yaw - vrx::kPi * 0.5f) * vmath::Quat::RotationX(-vrx::kPi * 0.25f));
  // Divided by the map scale, as the marker icons are, to offset the scaling of the scene.
  SetScale(*cameraDir, kFanScale / scale.current);
  const float target = CameraFanAlphaTarget(view, position.y, fadeStartH.current, fadeEndH.current);
  FadeWhenIdle(cameraDir->alpha, target, kFanFadeSeconds);
}

void Manager::UpdateTrail(const OverlayView& view) {
  if (trail == nullptr) return;
  // Comes before the early returns below, so the trail still fades without save data or while the
  // ring stands still.
  FadeWhenIdle(trail->alpha, TrailAlphaTarget(view), kTrailFadeSeconds);
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  const savedata::PositionTrail& ring = save->positionTrail;
  // A ring the image holds out of range reads as empty, whatever its stored index says.
  const auto head = static_cast<int32_t>(ring.IsValid() ? ring.next : 0);
  const auto count = static_cast<int32_t>(ring.GetCount());
  // The vertices are rewritten only when the ring has changed. Both values are compared, since a
  // full ring keeps its count while its head moves on.
  if (head == trailHead && count == trailCount) return;
  WriteTrail(*trail, ring);
  trailHead = head;
  trailCount = count;
}

void Manager::CreateFarPlayerIcon() {
  farPlayerIcon = CreateFarPlayerIconSprite();
  if (farPlayerIcon != nullptr && iconsRoot != nullptr) iconsRoot->AddChild(farPlayerIcon, nullptr);
}

void Manager::UpdateFarPlayerIcon(const OverlayView& view) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  // A player that is not null also means field is not null, which the party lookup at the end
  // relies on.
  if (farPlayerIcon == nullptr || player == nullptr) return;
  // Shown only while the map menu is open; the menu's open and close show and hide it.
  if (farPlayerIcon->IsHidden() == view.menuOpen) farPlayerIcon->SetHidden(!view.menuOpen);
  if (!view.menuOpen) {
    farPlayerIcon->alpha.Set(0.0f);
    return;
  }
  const MapData* map = GetCurrentMap();
  const bool overview = IsOverview(map);
  // In these cases the player's field position is used as it is. The icon shows only on an
  // overview map seen from far; closer in it fades out, and on other maps it is cleared at once.
  if (map == nullptr || currentMap == playerMap || currentMap <= lastFieldMap) {
    if (overview) {
      farPlayerIcon->StartTranslation(player->GetTransform()->position, 0.0f, vrx::kKeepEasing);
      FadeWhenIdle(farPlayerIcon->alpha, view.menuFar ? 1.0f : 0.0f, kFarIconFadeSeconds);
    } else {
      farPlayerIcon->alpha.Set(0.0f);
    }
  } else {
    // On a browsed overview map the icon stands at the party's world-map position, which waits on
    // the field's world-map record; without it the icon is transparent.
    farPlayerIcon->alpha.Set(0.0f);
  }
  SetScale(*farPlayerIcon, kFarIconScale / scale.current);
  const fieldmap::Party* party = field->GetCurrentParty();
  const int32_t slot = party != nullptr ? party->Find(0) : -1;
  // Without a party the slot is -1, so testing it first keeps a null party from being used and a
  // negative slot from being cast to unsigned.
  const bool leadActive = slot >= 0 && party->IsActiveRegular(static_cast<uint32_t>(slot));
  // Greyed while character 0 is out of the active party.
  farPlayerIcon->mono.Set(leadActive ? 0.0f : 1.0f);
}

}  // namespace tenvo::minimap
