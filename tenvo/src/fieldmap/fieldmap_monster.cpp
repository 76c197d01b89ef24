/*
 * Puts a field monster over a chara and, given a saved record, writes the saved placement into the
 * chara's transform. NewMonster checks the chara and its status parameters first, since the
 * constructor uses the chara unchecked; it also gives null when the allocation fails.
 */
#include "fieldmap/fieldmap_monster.h"

#include <cmath>
#include <new>

#include "chara/chara_actor.h"
#include "savedata/savedata_field_monster_record.h"

namespace tenvo::fieldmap::monster {

namespace {

using Layout = savedata::FieldMonsterRecordLayout;

// Writes the output only when all three floats are finite, so the caller's preset value stands
// otherwise.
bool ReadVector(const uint8_t* record, uint32_t offset, vmath::Vector3* out) {
  const float x = savedata::ReadRecordField<float>(record, offset);
  const float y = savedata::ReadRecordField<float>(record, offset + 4);
  const float z = savedata::ReadRecordField<float>(record, offset + 8);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  *out = vmath::Vector3(x, y, z);
  return true;
}

}  // namespace

Monster::Monster(chara::Actor* chara, const uint8_t* record) : chara_(chara) {
  vrx::Transform* transform = chara->GetTransform();
  spawnPos = transform->position;
  if (record != nullptr) {
    vmath::Vector3 position = transform->position;
    ReadVector(record, Layout::kPosition, &position);
    ReadVector(record, Layout::kSpawnPosition, &spawnPos);
    if ((savedata::ReadRecordField<uint32_t>(record, Layout::kMonsterFlags) & Layout::kFlagReturning) != 0) {
      position = spawnPos;
    }
    transform->position = position;
    transform->previousPosition = position;
    const float yaw = savedata::ReadRecordField<float>(record, Layout::kYaw);
    // Half angles make a turn about the y axis: a yaw of pi gives the quaternion (0, 1, 0, 0),
    // within rounding.
    if (std::isfinite(yaw)) transform->rotation = vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    transform->eulerValid = false;
  }
  // Comes last so that the anchor follows a spawn position taken from the record.
  anchorPos = spawnPos;
}

Monster* Monster::NewMonster(chara::Actor* chara, const uint8_t* record) {
  if (chara == nullptr || chara->statusParam == nullptr) return nullptr;
  return new (std::nothrow) Monster(chara, record);
}

}  // namespace tenvo::fieldmap::monster
