// The layout of the save image's monster-area entry records and field-monster records, shared by
// the game, which reads them when a map is restored, and the save-record writer of tools/, which
// makes them for tests and fuzz seeds. Plain offsets over little-endian bytes: the records are
// outside input and are read field by field, never cast.
#pragma once

#include <cstdint>
#include <cstring>

namespace tenvo::savedata {

// One counter set of a monster area's entry.
struct AreaEntryRecordLayout {
  static constexpr uint32_t kCount = 1024;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kAreaHash = 0x0;     // u32 name hash of the area; 0: an empty record
  static constexpr uint32_t kEntryIndex = 0x4;   // i16
  static constexpr uint32_t kAlive = 0x6;        // u16
  static constexpr uint32_t kDefeated = 0x8;     // u16
  static constexpr uint32_t kFlags = 0xA;        // u8
  static constexpr uint32_t kTarget = 0xC;       // u32
  static constexpr uint8_t kFlagSpecial = 0x1;   // the area holds the map's special monsters
  static constexpr uint8_t kFlagPending = 0x2;   // the entry refills in full at its next spawn
};

// One field monster that was on the map.
struct FieldMonsterRecordLayout {
  static constexpr uint32_t kCount = 1024;
  static constexpr uint32_t kSize = 744;
  // The status name, cut to 32 bytes (no terminator when it fills them); a first byte of 0 marks
  // a record not in use.
  static constexpr uint32_t kStatusName = 0x0;
  static constexpr uint32_t kStatusNameSize = 32;
  static constexpr uint32_t kMonsterFlags = 0x20;  // u32
  static constexpr uint32_t kAreaHash = 0x24;      // u32
  static constexpr uint32_t kEntryIndex = 0x28;    // u8: 255 none
  static constexpr uint32_t kRowIndex = 0x2A;      // u16: 0xFFFF none
  static constexpr uint32_t kChrId = 0x2C;         // u32
  static constexpr uint32_t kPosition = 0x30;      // 3 x f32
  static constexpr uint32_t kSpawnPosition = 0x3C;  // 3 x f32
  static constexpr uint32_t kYaw = 0x48;           // f32, radians in [0, 2 pi)
  // The monster's battle status record, copied whole.
  static constexpr uint32_t kStatus = 0x50;
  static constexpr uint32_t kStatusSize = 664;
  static constexpr uint8_t kNoEntry = 0xFF;
  static constexpr uint16_t kNoRow = 0xFFFF;
  // Bits of kMonsterFlags: the monster takes part in the running turn battle; it was on its way
  // home and stands at its spawn position; it had noticed the party (only without kFlagReturning).
  static constexpr uint32_t kFlagInTurnBattle = 0x1;
  static constexpr uint32_t kFlagReturning = 0x4;
  static constexpr uint32_t kFlagAlerted = 0x8;
};

static_assert(FieldMonsterRecordLayout::kStatus + FieldMonsterRecordLayout::kStatusSize == FieldMonsterRecordLayout::kSize);

template <typename T>
T ReadRecordField(const uint8_t* record, uint32_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace tenvo::savedata
