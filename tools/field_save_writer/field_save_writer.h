// Writes the field's part of a save image that the map load reads: the 512 chara placement records
// of 20 bytes (u16 chr id, 0xFFFF for an empty record; u8 kind; u8 flags; f32 x, y, z; f32 yaw,
// little-endian), from a list or a text description, optionally broken in one of the ways a bad
// save file can be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::field_save {

inline constexpr uint32_t kCharaRecordCount = 512;
inline constexpr uint32_t kCharaRecordSize = 20;
inline constexpr uint16_t kEmptyChrId = 0xFFFF;

struct CharaRecord {
  uint16_t chrId = kEmptyChrId;
  uint8_t kind = 0;
  uint8_t flags = 0;
  float position[3] = {};
  float yaw = 0.0f;
};

// Ways to break the records: the first record's kind becomes an unknown one (200), its id a local
// id (22005), its position not a number, or the block loses its last byte.
enum class Damage { None, UnknownKind, LocalId, NanPosition, Truncated };
const char* DamageName(Damage damage);
std::vector<Damage> AllDamages();

// The whole block: the records in order, the rest empty. More than 512 records are cut.
std::vector<uint8_t> WriteCharaRecords(const std::vector<CharaRecord>& records, Damage damage = Damage::None);

// One record per line, "chrid kind flags x y z yaw" (numbers; '#' starts a comment). False with a
// message naming the line for anything else.
bool ParseCharaRecords(const std::string& text, std::vector<CharaRecord>* out, std::string* error);

}  // namespace tools::field_save
