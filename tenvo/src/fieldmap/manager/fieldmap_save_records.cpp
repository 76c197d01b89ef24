/*
 * Copies a packed 20-byte chara record out field by field and returns the first check it fails, so
 * the order of the tests decides the verdict. The byte copies let the source sit at any alignment.
 */
#include "fieldmap/manager/fieldmap_save_records.h"

#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"

namespace tenvo::fieldmap {

SavedCharaCheck ReadSavedCharaRecord(const uint8_t* bytes, SavedCharaRecord* out) {
  SavedCharaRecord record;
  std::memcpy(&record.chrId, bytes, 2);
  record.kind = bytes[2];
  record.flags = bytes[3];
  std::memcpy(record.position, bytes + 4, 12);
  std::memcpy(&record.yaw, bytes + 16, 4);
  *out = record;
  // The output is already filled here, so even a refused record's id and kind can be read by the
  // caller.
  if (record.chrId == SavedCharaRecord::kEmpty) return SavedCharaCheck::kEmpty;
  const bool kindKnown = record.kind <= chara::kCharaKindMonster || record.kind == chara::kCharaKindReserve;
  if (!kindKnown) return SavedCharaCheck::kBadKind;
  if (record.chrId >= chara::Actor::kLocalChrIdFirst && record.chrId <= chara::Actor::kLocalChrIdLast) {
    return SavedCharaCheck::kLocalId;
  }
  for (float value : {record.position[0], record.position[1], record.position[2], record.yaw}) {
    if (!std::isfinite(value)) return SavedCharaCheck::kNotFinite;
  }
  return SavedCharaCheck::kApply;
}

}  // namespace tenvo::fieldmap
