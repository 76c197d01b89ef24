// The field's chara records of the save image as the map load reads them: each record is checked
// before it is applied, since a save file is outside input.
#pragma once

#include <cstdint>

namespace tenvo::fieldmap {

struct SavedCharaRecord {
  static constexpr uint16_t kEmpty = 0xFFFF;
  // Flag bits: the approach is done, the placement holds a transform, the record creates its chara.
  static constexpr uint8_t kFlagApproachDone = 0x1;
  static constexpr uint8_t kFlagHasTransform = 0x2;
  static constexpr uint8_t kFlagCreate = 0x4;
  uint16_t chrId = kEmpty;
  uint8_t kind = 0;
  uint8_t flags = 0;
  float position[3] = {};
  float yaw = 0.0f;
};

enum class SavedCharaCheck {
  kApply,
  kEmpty,
  kBadKind,     // not an NPC, player, party member, monster or reserve member
  kLocalId,     // a chara owned by another one, which its owner makes
  kNotFinite,   // a position or yaw that is not a finite number
};

// Reads the record at `bytes` (20 bytes) and tells whether it may be applied.
SavedCharaCheck ReadSavedCharaRecord(const uint8_t* bytes, SavedCharaRecord* out);

inline constexpr char kMessageSavedCharaSkipped[] = "fieldmap: saved chara record %u (chrid %u, kind %u) skipped";
inline constexpr char kMessageSavedPartyListBad[] = "fieldmap: saved party-list index %u is out of range";

}  // namespace tenvo::fieldmap
