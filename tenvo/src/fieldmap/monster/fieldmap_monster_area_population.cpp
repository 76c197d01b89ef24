// The monster area's population: its monster rows with their counters, the spawning of what a row
// lacks at free points of the area's mesh or at the row's fixed place, the refill once the player
// is away, the rows switched by place, the map's special monsters handed on from area to area, and
// the monsters brought back from a save.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "savedata/savedata_field_monster_record.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {

namespace {

using Node = vrx::SceneNavigationPath::Node;

constexpr float kTwoPi = 6.2831855f;
// A 32-bit random number over this gives an angle in 0..2π.
constexpr float kRandomToAngle = 683565248.0f;
// Dividing a 32-bit draw by this maps it to a fraction from 0 up to 1. RandomBetween and the
// circle case of FindSpawnPoint do so in double, since a float cannot hold all 32 bits of the
// draw.
constexpr float kTwoTo32 = 4294967296.0f;
// Kind-6 map objects keep spawns 10 units away when they stand within 2 in height.
constexpr float kObjectClearanceSq = 100.0f;
constexpr float kObjectHeightRange = 2.0f;
// The story-event kind of the event manager.
constexpr uint32_t kEventKindStory = 1;

// Without a field manager the draw is 0. Callers need no check of their own: a target count then
// falls to its lower bound and a random angle to 0.
uint32_t NextRandom() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? static_cast<uint32_t>(field->random()) : 0u;
}

// lo + r x (hi - lo) / 2^32.
float RandomBetween(float lo, float hi) {
  return lo + static_cast<float>(static_cast<double>(NextRandom()) * (hi - lo) / kTwoTo32);
}

bool IsTurnBattleActive() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

bool RowFlagsHold(const datatable::MonsterSettingParam& row) {
  return scenario::CheckFlags(row.requiredFlags, row.requiredFlagCount, row.forbiddenFlags, row.forbiddenFlagCount);
}

// A row without a place list belongs to every place, and a 0 inside the list matches every place
// too. A row listing 3 and 7 matches 7 but not 5.
bool PlaceMatches(const datatable::MonsterSettingParam& row, int32_t place) {
  if (row.placeIdCount == 0 || row.placeIds == nullptr) return true;
  for (uint32_t i = 0; i < row.placeIdCount; ++i) {
    if (row.placeIds[i] == place || row.placeIds[i] == 0) return true;
  }
  return false;
}

// The point of the segment from `a` to `b` nearest to `p`.
vmath::Vector3 NearestOnSegment(const vmath::Vector3& a, const vmath::Vector3& b, const vmath::Vector3& p) {
  const vmath::Vector3 ab = b - a;
  const float lengthSq = vmath::LengthSqr(ab);
  // A segment of no length would divide by zero below, so its start is the answer. The negated
  // test also catches a NaN length.
  if (!(lengthSq > 0.0f)) return a;
  // Clamping keeps the point on the segment. With a at 0, b at 10 and p at 4 along the line, t is
  // 40 / 100 = 0.4; with p at -5, t becomes 0 and the result is a.
  const float t = std::clamp(vmath::Dot(p - a, ab) / lengthSq, 0.0f, 1.0f);
  return a + ab * t;
}

float StatusRadius(const char* statusName) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  const datatable::StatusParam* status =
      statuses != nullptr && statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
  if (status == nullptr) return 0.0f;
  // The map radius stands in when the status has no positive radius. An unknown status gives 0
  // above, which makes the height test against other monsters in FindSpawnPoint an exact one.
  return status->radius > 0.0f ? status->radius : status->mapRadius;
}

const battle::MonsterAreaRecord* FindAreaRecord(const MonsterAreaActor* area) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return nullptr;
  for (const battle::MonsterAreaRecord& record : battles->monsterAreas) {
    if (record.area == area) return &record;
  }
  return nullptr;
}

}  // namespace

// Rows are compared by address, so this finds an entry for the very row object stored in a chara's
// monsterSetting, not for an equal copy. If two entries share a row, the first one is returned.
MonsterAreaActor::Entry* MonsterAreaActor::FindEntry(const datatable::MonsterSettingParam* row) {
  for (Entry& entry : entries) {
    if (entry.row == row) return &entry;
  }
  return nullptr;
}

void MonsterAreaActor::AddMonsterEntry(const datatable::MonsterSettingParam* row) {
  if (row == nullptr) return;
  // The table may give the two counts in either order. The target is then drawn with both ends
  // included: counts 2 and 4 with a draw of 7 give 2 + 7 % 3 = 3.
  const uint32_t lo = std::min(row->minCount, row->maxCount);
  const uint32_t hi = std::max(row->minCount, row->maxCount);
  Entry entry;
  entry.row = row;
  entry.target = static_cast<int32_t>(lo + NextRandom() % (hi - lo + 1));
  entries.PushBack(entry);
  // Event rows spawn at once, whether or not the entry is active; other rows wait for
  // UpdateRespawn. The stored entry is passed and not the local one, because SpawnEntryMonsters
  // changes its counters.
  if (row->eventId != 0) SpawnEntryMonsters(entries[entries.GetCount() - 1]);
}

void MonsterAreaActor::OnPlaceChanged(int32_t place, bool force) {
  // During a turn battle nothing changes, placeId included, so a later call with the same place is
  // still seen as a change. Passing force evaluates the rows again for an unchanged place.
  if (IsTurnBattleActive() || (place == placeId && !force)) return;
  for (Entry& entry : entries) {
    const bool matched = PlaceMatches(*entry.row, place);
    if (!entry.active && matched) {
      // A row that has just been switched on is pending, so the next UpdateRespawn clears its
      // defeats and fills it even with the player close by, unless it is a special row, whose
      // defeats stay.
      entry.pending = true;
      entry.active = true;
    } else {
      entry.active = matched;
      // Leaving the place resets the counter alone; no chara is removed here. A defeat reported
      // afterwards would take the count below zero, which OnMonsterDefeated prevents with its
      // lower bound.
      if (!matched) entry.alive = 0;
    }
  }
  placeId = place;
}

void MonsterAreaActor::SpawnEntryMonsters(Entry& entry) {
  const datatable::MonsterSettingParam& row = *entry.row;
  // This return and the one for the defeat flag leave pending set, so the row is tried again on
  // later updates, once its flags allow it.
  if (!RowFlagsHold(row)) return;
  if (row.defeatFlag != 0) {
    // A flag number from 0x8000 up is logged and not looked up, and the row then spawns as if it
    // had no defeat flag.
    if (row.defeatFlag >= 0x8000) {
      VRX_LOG(3, kMessageScenarioFlagRange);
    } else if (scenario::GetFlag(row.defeatFlag)) {
      return;
    }
  }
  Manager* field = Manager::GetInstance();
  // Defeated monsters still fill their slots, which is what keeps them from coming back at once.
  // With target 5, 2 defeated and 1 alive, 2 are missing; after the defeats are cleared, 4 are.
  const int32_t missing = entry.target - entry.defeated - entry.alive;
  for (int32_t i = 0; i < missing; ++i) {
    // The slot is counted before the attempt, so one that finds no point or no chara still counts
    // as alive and is not tried again on each update.
    entry.alive = std::min(entry.alive + 1, entry.target);
    Placement placement;
    if (!GetMonsterPlacement(&row, &placement, false) || field == nullptr) continue;
    chara::Actor* chara = field->CreateMonster(row.statusName, CharaCreateMode::DelayLoad, row.chrId);
    // When nothing was created for a row that names a chara id, a chara already present under that
    // id is taken over and placed instead.
    if (chara == nullptr && row.chrId != datatable::MonsterSettingParam::kNoChara) chara = field->FindChara(row.chrId);
    if (chara == nullptr) continue;
    vrx::Transform* transform = chara->GetTransform();
    transform->position = placement.position;
    // Both positions are set to the same point, so the placement does not look like a movement
    // from wherever the chara stood. The rotation is written as a quaternion, hence the Euler
    // angles are marked as not valid.
    transform->previousPosition = placement.previousPosition;
    transform->rotation = placement.rotation;
    transform->eulerValid = false;
    // OnMonsterDefeated finds its way back to the entry through this pointer, so it must be the
    // entry's own row.
    chara->monsterSetting = &row;
    chara->monsterArea = this;
    // A row with this flag spawns disabled. The exception is the story event the row belongs to:
    // while that event is the current one, the flag is taken off again.
    if ((row.flags & datatable::MonsterSettingParam::kFlagDisabled) != 0) {
      chara->SetCharaFlags(chara->charaFlags | chara::Actor::kCharaFlagDisable);
      const int32_t eventId = eventlink::CurrentEventId();
      if (eventlink::CurrentKind() == kEventKindStory && eventId != 0 && eventId == row.eventId) {
        chara->SetCharaFlags(chara->charaFlags & ~chara::Actor::kCharaFlagDisable);
      }
    }
    if (battle::Manager* battles = battle::Manager::GetInstance()) battles->RegisterMonster(this, chara, nullptr);
  }
  entry.pending = false;
}

void MonsterAreaActor::UpdateRespawn() {
  Manager* field = Manager::GetInstance();
  chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
  // Distance is measured from the nearest point of the area's collider, not from its centre, and
  // compared as squares. Without a player or a collider the area never counts as far, and then
  // just pending rows have their defeats cleared.
  bool far = false;
  if (player != nullptr && collider != nullptr) {
    const vmath::Vector3 position = player->GetTransform()->position;
    const float distance = GetConstantValue(kRespawnDistanceRow);
    far = vmath::LengthSqr(collider->GetClosestPoint(position) - position) > distance * distance;
  }
  int32_t specialTarget = 0;
  int32_t specialDefeated = 0;
  for (uint64_t i = 0; i < entries.GetCount(); ++i) {
    Entry& entry = entries[i];
    if (entry.row->kind == datatable::MonsterSettingParam::kKindSpecial) {
      // An area that does not hold the special monsters leaves its special rows alone. Both sums
      // then stay 0, and the test after the loop ends the update.
      if (!hasSpecial) continue;
      specialTarget += entry.target;
      specialDefeated += entry.defeated;
    } else if (far || entry.pending) {
      // Clearing the defeats is the whole refill, since the spawn call below works out the
      // shortage from the counters. Special rows are not cleared by distance; they wait until all
      // of them are beaten.
      entry.defeated = 0;
    }
    if (entry.active) SpawnEntryMonsters(entry);
  }
  if (specialTarget <= 0 || specialDefeated < specialTarget) return;
  // All special monsters of this area are beaten, so it gives them up. Its special defeats go back
  // to 0, so that it starts with full rows if it is chosen again later.
  hasSpecial = false;
  for (Entry& entry : entries) {
    if (entry.row->kind == datatable::MonsterSettingParam::kKindSpecial) entry.defeated = 0;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  vrx::Array<MonsterAreaActor*> others;
  for (const battle::MonsterAreaRecord& record : battles->monsterAreas) {
    MonsterAreaActor* other = record.area;
    // An area found in several records is listed once, so every candidate has the same weight.
    // With three candidates, a draw of 7 picks index 7 % 3 = 1.
    if (other == nullptr || other == this || std::find(others.begin(), others.end(), other) != others.end()) continue;
    for (const Entry& entry : other->entries) {
      if (entry.row->kind == datatable::MonsterSettingParam::kKindSpecial) {
        others.PushBack(other);
        break;
      }
    }
  }
  if (!others.IsEmpty()) others[NextRandom() % others.GetCount()]->hasSpecial = true;
}

// The row decides the way: a fixed world position first, then an offset from the area, else a
// random mesh point. With noRandom the last way is refused. On failure the placement is left
// unwritten.
bool MonsterAreaActor::GetMonsterPlacement(const datatable::MonsterSettingParam* row, Placement* placement,
                                           bool noRandom) {
  if (row == nullptr) return false;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  float yaw = 0.0f;
  const vmath::Vector3 rowPosition(row->position[0], row->position[1], row->position[2]);
  if ((row->flags & datatable::MonsterSettingParam::kFlagFixedPosition) != 0) {
    position = rowPosition;
    yaw = row->yaw * vrx::kDegreesToRadians;
  } else if ((row->flags & datatable::MonsterSettingParam::kFlagRelativePosition) != 0) {
    const vmath::Quat& rotation = transform_.rotation;
    position = transform_.position + vmath::Rotate(rotation, rowPosition);
    const vmath::Vector3 forward = vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
    // The area's heading is taken from its turned forward axis and added to the row's yaw. A row
    // yaw of 270 degrees in an area facing 135 gives 405, which the wrap below brings to 45.
    yaw = row->yaw * vrx::kDegreesToRadians + std::atan2(forward.x, forward.z);
    if (yaw < 0.0f) yaw += kTwoPi;
    if (yaw >= kTwoPi) yaw -= kTwoPi;
  } else if (noRandom) {
    return false;
  } else {
    // The reference point is read just when monsters are not avoided, so the zero vector passed
    // here has no effect.
    if (!FindSpawnPoint(vmath::Vector3(0.0f, 0.0f, 0.0f), StatusRadius(row->statusName), true, &position)) {
      VRX_LOG(3, kMessageNoSpawnPoint, row->areaName != nullptr ? row->areaName : "");
      return false;
    }
    yaw = static_cast<float>(NextRandom()) / kRandomToAngle;
  }
  placement->position = position;
  placement->previousPosition = position;
  // A turn about the vertical axis as a quaternion takes half the angle: a yaw of 90 degrees gives
  // (0, 0.707, 0, 0.707).
  placement->rotation = vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
  return true;
}

// Draws a random point in the area's shape, snaps it to a mesh node and tests that node, up to
// kSpawnAttempts times. The result is written on success alone. Without avoidMonsters, the
// straight way from the reference to the point must also keep clear of the map objects.
bool MonsterAreaActor::FindSpawnPoint(const vmath::Vector3& reference, float radius, bool avoidMonsters,
                                      vmath::Vector3* out) {
  const vrx::SceneNavigationPath* mesh = naviPath != nullptr ? naviPath->navigationPath : nullptr;
  if (mesh == nullptr || mesh->GetWidth() <= 0 || mesh->GetDepth() <= 0) return false;
  // Without a group of its own the area avoids no monster.
  const battle::MonsterAreaRecord* record = FindAreaRecord(this);
  const vmath::Matrix4& world = transform_.worldMatrix;
  const float x = vrx::AxisLength(world, 0);
  const float y = vrx::AxisLength(world, 1);
  const float z = vrx::AxisLength(world, 2);
  // A node may lie up to half the area's height above or below its origin.
  const float tolerance = y * 0.5f;
  const vmath::Vector3 origin = world.GetTranslation();
  const float cell = mesh->GetCellSize();
  const Manager* field = Manager::GetInstance();
  for (uint32_t attempt = 0; attempt < kSpawnAttempts; ++attempt) {
    vmath::Vector3 candidate = origin;
    if (shape == kShapeCircle) {
      const float theta = static_cast<float>(NextRandom()) / kRandomToAngle - 3.1415927f;
      // The reach ends two cells inside the radius: a circle 40 wide with cells of 1 gives 20 - 2
      // = 18, and a middle draw puts the point 9 from naviPos. As the distance itself is drawn
      // evenly, points lie denser towards the centre.
      const float reach = std::max(x, z) * 0.5f - 2.0f * cell;
      const uint32_t r = NextRandom();
      const float d = std::fabs(reach) <= 1.1920929e-7f ? 0.0f : static_cast<float>(r * double{reach} / kTwoTo32);
      candidate = vmath::Vector3(naviPos.x + std::sin(theta) * d, origin.y, naviPos.z + std::cos(theta) * d);
    } else if (shape == kShapeBox) {
      // These are half extents as a share of the axis, less one cell on each side. A width of 20
      // with cells of 1 gives 18 * 0.5 / 20 = 0.45, so the offset stays within 9 of the centre.
      const float fx = x > 0.0f ? std::max(x - 2.0f * cell, 0.0f) * 0.5f / x : 0.5f;
      const float fz = z > 0.0f ? std::max(z - 2.0f * cell, 0.0f) * 0.5f / z : 0.5f;
      const float u = RandomBetween(-fz, fz);
      // The node lookup uses the origin's height and not the candidate's, so this draw matters
      // when the area's up axis is tilted and moves the point sideways.
      const float w = RandomBetween(-0.5f, 0.5f);
      const float v = RandomBetween(-fx, fx);
      candidate = world.col[0].GetXYZ() * v + world.col[1].GetXYZ() * w + world.col[2].GetXYZ() * u + origin;
    } else {
      return false;
    }
    // A candidate beyond the mesh falls to its border cell. The size check at the top keeps the
    // upper bound from dropping below 0, which std::clamp needs.
    const int32_t cellX = static_cast<int32_t>(std::clamp<int64_t>(mesh->GetCellX(candidate.x), 0, mesh->GetWidth() - 1));
    const int32_t cellZ = static_cast<int32_t>(std::clamp<int64_t>(mesh->GetCellZ(candidate.z), 0, mesh->GetDepth() - 1));
    const Node* node = mesh->FindNode(cellX, origin.y, cellZ, tolerance);
    if (node == nullptr) continue;
    const vmath::Vector3 point = mesh->GetNodePosition(*node);
    bool rejected = false;
    if (avoidMonsters && record != nullptr) {
      const float spacingSq = (cell * 0.5f) * (cell * 0.5f);
      for (monster::Monster* monster : record->monsters) {
        chara::Actor* chara = monster->GetChara();
        if (chara == nullptr) continue;
        const vmath::Vector3 at = chara->GetTransform()->position;
        // The radius serves as the height range here, while the horizontal spacing is half a cell.
        // A monster on another level therefore does not block the node.
        if (std::fabs(at.y - node->height) <= radius && vrx::HorizontalDistanceSq(at, point) < spacingSq) {
          rejected = true;
          break;
        }
      }
    }
    if (field != nullptr) {
      for (uint64_t i = 0; !rejected && i < field->type6Objects.GetCount(); ++i) {
        const vmath::Vector3 o = field->type6Objects[i]->GetTransform()->worldMatrix.GetTranslation();
        if (!avoidMonsters) {
          // The object is tested against the nearest point of the way from the reference, so one
          // standing beside the middle of the way rejects the node even when the node itself is
          // far from it.
          const vmath::Vector3 k = NearestOnSegment(reference, point, o);
          if (std::fabs(o.y - k.y) > kObjectHeightRange) continue;
          if (vrx::HorizontalDistanceSq(o, k) < kObjectClearanceSq) rejected = true;
        }
        if (std::fabs(o.y - node->height) <= kObjectHeightRange && vrx::HorizontalDistanceSq(o, point) < kObjectClearanceSq) {
          rejected = true;
        }
      }
    }
    if (rejected) continue;
    *out = point;
    return true;
  }
  return false;
}

// The entry's counters are not touched here; they come back through RestoreEntryRecord. No
// transform is written either: the record is handed on to RegisterMonster.
monster::Monster* MonsterAreaActor::RestoreMonster(const uint8_t* record) {
  using Layout = savedata::FieldMonsterRecordLayout;
  if (record == nullptr) return nullptr;
  // Both indices come from a save file: an entry index outside the entries and a row index
  // outside the table name nothing.
  const uint8_t entryIndex = savedata::ReadRecordField<uint8_t>(record, Layout::kEntryIndex);
  const datatable::MonsterSettingParam* row = nullptr;
  if (entryIndex < entries.GetCount()) {
    row = entries[entryIndex].row;
  } else {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
    const uint16_t rowIndex = savedata::ReadRecordField<uint16_t>(record, Layout::kRowIndex);
    if (table != nullptr) row = table->GetParam(rowIndex);
  }
  Manager* field = Manager::GetInstance();
  if (row == nullptr || field == nullptr) return nullptr;
  // The extra zeroed byte ends the string even when the saved name fills its whole field.
  char statusName[Layout::kStatusNameSize + 1] = {};
  std::memcpy(statusName, record + Layout::kStatusName, Layout::kStatusNameSize);
  const uint32_t chrId = savedata::ReadRecordField<uint32_t>(record, Layout::kChrId);
  chara::Actor* chara = field->CreateMonster(statusName, CharaCreateMode::DelayLoad, chrId);
  if (chara == nullptr) return nullptr;
  chara->monsterSetting = row;
  chara->monsterArea = this;
  if ((row->flags & datatable::MonsterSettingParam::kFlagDisabled) != 0) {
    chara->SetCharaFlags(chara->charaFlags | chara::Actor::kCharaFlagDisable);
  }
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->RegisterMonster(this, chara, record) : nullptr;
}

bool MonsterAreaActor::SaveEntryRecord(uint32_t index, uint8_t* record) const {
  using Layout = savedata::AreaEntryRecordLayout;
  // The index is stored as a signed 16-bit number, and RestoreEntryRecord refuses negative ones,
  // so larger indices are not saved.
  if (record == nullptr || index >= entries.GetCount() || index > INT16_MAX) return false;
  const Entry& entry = entries[index];
  std::memset(record, 0, Layout::kSize);
  // The type of the value sets how many bytes are written, so the casts below belong to the
  // layout: a wider type would run into the next field.
  const auto put = [record](uint32_t offset, auto value) { std::memcpy(record + offset, &value, sizeof value); };
  put(Layout::kAreaHash, GetNameHash());
  put(Layout::kEntryIndex, static_cast<int16_t>(index));
  // Counters are held within 16 bits instead of wrapping: 70000 is saved as 65535.
  put(Layout::kAlive, static_cast<uint16_t>(std::clamp(entry.alive, 0, int32_t{UINT16_MAX})));
  put(Layout::kDefeated, static_cast<uint16_t>(std::clamp(entry.defeated, 0, int32_t{UINT16_MAX})));
  put(Layout::kTarget, static_cast<uint32_t>(std::max(entry.target, 0)));
  // The special flag belongs to the area, yet each entry's record carries it, so restoring any one
  // of them brings it back.
  record[Layout::kFlags] = static_cast<uint8_t>((hasSpecial ? Layout::kFlagSpecial : 0) |
                                                (entry.pending ? Layout::kFlagPending : 0));
  return true;
}

// The record must not be null. The entry is found by its index alone, so entries have to be built
// in the same order as when they were saved.
bool MonsterAreaActor::RestoreEntryRecord(const uint8_t* record) {
  using Layout = savedata::AreaEntryRecordLayout;
  const int16_t index = savedata::ReadRecordField<int16_t>(record, Layout::kEntryIndex);
  if (index < 0 || static_cast<uint64_t>(index) >= entries.GetCount()) return false;
  Entry& entry = entries[static_cast<uint64_t>(index)];
  entry.alive = savedata::ReadRecordField<uint16_t>(record, Layout::kAlive);
  entry.defeated = savedata::ReadRecordField<uint16_t>(record, Layout::kDefeated);
  // Kept within the i32 counters: a larger saved target reads as the largest.
  const uint32_t target = savedata::ReadRecordField<uint32_t>(record, Layout::kTarget);
  entry.target = target > INT32_MAX ? INT32_MAX : static_cast<int32_t>(target);
  const uint8_t flags = record[Layout::kFlags];
  // Flags are switched on but not off: a record without them leaves pending and hasSpecial as they
  // are.
  if ((flags & Layout::kFlagPending) != 0) entry.pending = true;
  if ((flags & Layout::kFlagSpecial) != 0) hasSpecial = true;
  return true;
}

void MonsterAreaActor::OnMonsterDefeated(const battle::Object* object) {
  const chara::Actor* chara = object != nullptr ? object->GetChara() : nullptr;
  if (chara == nullptr) return;
  Entry* entry = FindEntry(chara->monsterSetting);
  if (entry == nullptr) return;
  // One count moves from alive to defeated, so their sum stays the same and no replacement spawns
  // until the defeats are cleared. With target 3 and all alive, this leaves 2 + 1 and nothing
  // missing.
  entry->alive = std::max(entry->alive - 1, 0);
  entry->defeated += 1;
}

}  // namespace tenvo::fieldmap
