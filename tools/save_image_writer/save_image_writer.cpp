/*
 * Turns a text description into the bytes of a game or system save record. ParseDescription only
 * collects: it resolves names to offsets through the two field tables and gathers assignments and
 * chara records. WriteImage then builds the image in a fixed order: zeros, reset values, chara
 * records, assignments, checksum, damage. Later steps overwrite earlier ones, so an assignment
 * wins over a default and a later assignment over an earlier one. Both records begin with a
 * 12-byte header that the checksum does not cover.
 */
#include "tools/save_image_writer/save_image_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>

#include "core/text/vrx_hash.h"
#include "savedata/savedata_game_data.h"

namespace tools::save_image {
namespace {

using tenvo::savedata::ConfigData;
using tenvo::savedata::GameSaveData;
using tenvo::savedata::SystemSaveData;

// The header is the kind at 0, the version at 4 and the checksum at 8; the checksummed body starts
// at 12.
constexpr uint32_t kHeaderSize = 12;
// kSettingsOffset counts from the start of the body, so the header size is added to get an offset
// in the image.
constexpr uint32_t kSettings = SystemSaveData::kSettingsOffset + kHeaderSize;

// The type uses the same spelling as an explicit offset:type line, so both ways of naming a field
// end in the same kind of Assignment.
struct NamedField {
  const char* name;
  size_t offset;
  const char* type;
};

// Every offset comes from the game's own layout, so the writer follows the image.
constexpr NamedField kGameFields[] = {
    {"kind", offsetof(GameSaveData, kind), "u32"},
    {"version", offsetof(GameSaveData, version), "u32"},
    {"scene_name", offsetof(GameSaveData, sceneName), "str32"},
    {"player_x", offsetof(GameSaveData, playerPosition), "f32"},
    {"player_y", offsetof(GameSaveData, playerPosition) + 4, "f32"},
    {"player_z", offsetof(GameSaveData, playerPosition) + 8, "f32"},
    {"player_yaw", offsetof(GameSaveData, playerYaw), "f32"},
    {"current_party", offsetof(GameSaveData, currentPartyList), "u32"},
    {"weeding_slot", offsetof(GameSaveData, weeding) + offsetof(tenvo::savedata::WeedingRecord, currentSlot), "u32"},
    {"mira", offsetof(GameSaveData, counters) + 4 * tenvo::savedata::kCounterMira, "u32"},
    {"medals", offsetof(GameSaveData, counters) + 4 * tenvo::savedata::kCounterMedals, "u32"},
    {"play_time", offsetof(GameSaveData, playTime), "f64"},
    {"trail_index", offsetof(GameSaveData, positionTrail) + offsetof(tenvo::savedata::PositionTrail, next), "u32"},
    {"trail_count", offsetof(GameSaveData, positionTrail) + offsetof(tenvo::savedata::PositionTrail, count), "u32"},
};

// The macro takes the text name and the offset from the same member, so the two cannot drift
// apart. Each of these settings is written as one byte.
#define SAVE_IMAGE_CONFIG_FIELD(field) {#field, kSettings + offsetof(ConfigData, field), "u8"}
// ParseDescription searches this table only after a record = system line; until then names are
// looked up in kGameFields.
constexpr NamedField kSystemFields[] = {
    {"kind", offsetof(SystemSaveData, kind), "u32"},
    {"version", offsetof(SystemSaveData, version), "u32"},
    {"title_flag", kHeaderSize, "u8"},
    {"title_progress", kHeaderSize + 1, "u8"},
    SAVE_IMAGE_CONFIG_FIELD(bgm_volume), SAVE_IMAGE_CONFIG_FIELD(se_volume),
    SAVE_IMAGE_CONFIG_FIELD(voice_volume), SAVE_IMAGE_CONFIG_FIELD(env_voice_volume),
    SAVE_IMAGE_CONFIG_FIELD(camera_lr_speed), SAVE_IMAGE_CONFIG_FIELD(camera_ud_speed),
    SAVE_IMAGE_CONFIG_FIELD(mouse_camera_lr_speed), SAVE_IMAGE_CONFIG_FIELD(mouse_camera_ud_speed),
    SAVE_IMAGE_CONFIG_FIELD(camera_flags), SAVE_IMAGE_CONFIG_FIELD(camera_elevation),
    SAVE_IMAGE_CONFIG_FIELD(dash_mode), SAVE_IMAGE_CONFIG_FIELD(field_enemy_line),
    SAVE_IMAGE_CONFIG_FIELD(target_lock_type), SAVE_IMAGE_CONFIG_FIELD(brightness),
    SAVE_IMAGE_CONFIG_FIELD(message_auto), SAVE_IMAGE_CONFIG_FIELD(vibration),
    SAVE_IMAGE_CONFIG_FIELD(result_display), SAVE_IMAGE_CONFIG_FIELD(minimap),
    SAVE_IMAGE_CONFIG_FIELD(navigation_mode), SAVE_IMAGE_CONFIG_FIELD(load_tips),
    SAVE_IMAGE_CONFIG_FIELD(button_prompt), SAVE_IMAGE_CONFIG_FIELD(vibration_intensity),
    SAVE_IMAGE_CONFIG_FIELD(field_rate), SAVE_IMAGE_CONFIG_FIELD(turn_rate),
    SAVE_IMAGE_CONFIG_FIELD(text_size), SAVE_IMAGE_CONFIG_FIELD(stick_left_sensitivity),
    SAVE_IMAGE_CONFIG_FIELD(stick_right_sensitivity), SAVE_IMAGE_CONFIG_FIELD(text_language),
    SAVE_IMAGE_CONFIG_FIELD(voice_language), SAVE_IMAGE_CONFIG_FIELD(bgm_set),
    SAVE_IMAGE_CONFIG_FIELD(apply_costume), SAVE_IMAGE_CONFIG_FIELD(neutral_tips),
    SAVE_IMAGE_CONFIG_FIELD(control_flags), SAVE_IMAGE_CONFIG_FIELD(draw_distance),
    SAVE_IMAGE_CONFIG_FIELD(lod_distance), SAVE_IMAGE_CONFIG_FIELD(light_distance),
    SAVE_IMAGE_CONFIG_FIELD(rendering_scale), SAVE_IMAGE_CONFIG_FIELD(shadow_map),
    SAVE_IMAGE_CONFIG_FIELD(volumetric_light), SAVE_IMAGE_CONFIG_FIELD(ssao), SAVE_IMAGE_CONFIG_FIELD(ssr),
    SAVE_IMAGE_CONFIG_FIELD(anisotropic_filtering), SAVE_IMAGE_CONFIG_FIELD(anti_aliasing),
    SAVE_IMAGE_CONFIG_FIELD(dof), SAVE_IMAGE_CONFIG_FIELD(fov), SAVE_IMAGE_CONFIG_FIELD(keyboard_flags),
    SAVE_IMAGE_CONFIG_FIELD(camera_distance), SAVE_IMAGE_CONFIG_FIELD(camera_distance_set),
    SAVE_IMAGE_CONFIG_FIELD(message_speed), SAVE_IMAGE_CONFIG_FIELD(message_speed_set),
    SAVE_IMAGE_CONFIG_FIELD(message_auto_speed), SAVE_IMAGE_CONFIG_FIELD(message_auto_speed_set),
};
#undef SAVE_IMAGE_CONFIG_FIELD

// T decides how many bytes are written, so calls with a literal name it: Put<int16_t> of -1 writes
// two bytes, a plain -1 would write an int. memcpy allows unaligned offsets, and the caller must
// keep offset + sizeof(T) within the buffer.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A table-driven CRC that starts from the size instead of a fixed constant and is not inverted at
// the end. The length is thus part of the result, and a caller must pass the full body size.
uint32_t BodyChecksum(const uint8_t* body, uint32_t size) {
  uint32_t crc = size;
  // The low byte of the running value, XORed with the next body byte, picks the table entry; the
  // other three bytes move down by one.
  for (uint32_t i = 0; i < size; ++i) crc = (crc >> 8) ^ vrx::detail::kNameHashTable.entries[(crc ^ body[i]) & 0xFFu];
  return crc;
}

// A new game's image as GameSaveData::Reset leaves it, without a name table (every roster record
// unused); the checksum comes at the end.
void ResetGame(std::vector<uint8_t>& bytes) {
  // The buffer arrives zeroed, so only values that differ from zero are written from here on.
  Put<uint32_t>(bytes, offsetof(GameSaveData, kind), GameSaveData::kKind);
  Put<uint32_t>(bytes, offsetof(GameSaveData, version), GameSaveData::kVersion);
  for (uint32_t i = 0; i < tenvo::savedata::kPartyListCount; ++i) {
    const size_t list = offsetof(GameSaveData, partyLists) + i * sizeof(tenvo::savedata::PartySaveRecord);
    // Only the id area of each party list is filled with set bits; the rest of the record stays
    // zero.
    std::memset(bytes.data() + list + offsetof(tenvo::savedata::PartySaveRecord, chrIds), 0xFF, 128);
  }
  for (uint32_t i = 0; i < tenvo::savedata::kFieldCharaRecordCount; ++i) {
    // The marker goes into the first two bytes of each record. WriteImage may later copy chara
    // records over this same area.
    Put<int16_t>(bytes, offsetof(GameSaveData, fieldCharas) + i * sizeof(tenvo::savedata::FieldCharaRecord), -1);
  }
  for (uint32_t i = 0; i < tenvo::savedata::FieldMonsterRecordLayout::kCount; ++i) {
    const size_t record = offsetof(GameSaveData, fieldMonsters) + i * tenvo::savedata::FieldMonsterRecordLayout::kSize;
    Put<int16_t>(bytes, record + tenvo::savedata::FieldMonsterRecordLayout::kRowIndex, -1);
    // The id is 0xFFFF in a 32-bit field, that is 65535 and not -1, unlike the 16-bit row index
    // above.
    Put<uint32_t>(bytes, record + tenvo::savedata::FieldMonsterRecordLayout::kChrId, 0xFFFF);
  }
  for (uint32_t i = 0; i < tenvo::savedata::kFollowerRecordCount; ++i) {
    Put<int16_t>(bytes, offsetof(GameSaveData, followers) + i * sizeof(tenvo::savedata::FollowerRecord), -1);
  }
  for (uint32_t i = 0; i < tenvo::savedata::kRosterCount; ++i) {
    // Here too the marker is 65535 in the first four bytes of the record, so a test for -1 would
    // not find it.
    Put<uint32_t>(bytes, offsetof(GameSaveData, roster) + i * sizeof(tenvo::battle::Status), 0xFFFF);
  }
  for (uint32_t i = 0; i < tenvo::quest::kQuestCount; ++i) {
    // The step slots start 4 bytes into a quest record and are 16 bits wide, each set to 0xFF,
    // that is 255 and not 0xFFFF.
    const size_t steps = offsetof(GameSaveData, quests) + i * sizeof(tenvo::quest::QuestRecord) + 4;
    for (uint32_t s = 0; s < tenvo::quest::kStepSlotCount; ++s) Put<uint16_t>(bytes, steps + 2 * s, 0xFF);
  }
  // Both areas have the BattleRecord layout, so one pass serves the two starting offsets.
  for (const size_t record : {offsetof(GameSaveData, battleRecord), offsetof(GameSaveData, battleResultLog)}) {
    for (uint32_t i = 0; i < tenvo::savedata::kBattleRecordExperienceCount; ++i) {
      // Experience entries lie 8 bytes apart; the first four bytes take the marker and the other
      // four stay zero.
      Put<int32_t>(bytes, record + offsetof(tenvo::savedata::BattleRecord, experience) + 8 * i, 0xFFFF);
    }
    for (uint32_t i = 0; i < tenvo::savedata::kBattleResultCharaCount; ++i) {
      // Registry entries lie 52 bytes apart, and again only their first four bytes are set. A
      // change to the entry's size has to be followed in this literal.
      Put<int32_t>(bytes, record + offsetof(tenvo::savedata::BattleRecord, registry) + 52 * i, 0xFFFF);
    }
  }
}

// Copies the default settings as one block; bytes outside the header and the settings keep the
// zeros of the fresh buffer.
void ResetSystem(std::vector<uint8_t>& bytes) {
  Put<uint32_t>(bytes, 0, SystemSaveData::kKind);
  Put<uint32_t>(bytes, 4, SystemSaveData::kVersion);
  std::memcpy(bytes.data() + kSettings, tenvo::savedata::kConfigDefaults, SystemSaveData::kSettingsSize);
}

// Always returns false, so a parser can report and leave in one statement. A null error drops the
// message.
bool Fail(std::string* error, size_t line, const std::string& what) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Removing '\r' lets descriptions with Windows line ends parse. For "  a b " first is 2 and the
// last match is 4, so three characters, "a b", remain.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Gives the width in bytes, with 0 for an unknown type; both ParseDescription and WriteImage rely
// on that 0.
uint32_t TypeWidth(const std::string& type) {
  if (type == "u8") return 1;
  if (type == "u16" || type == "i16") return 2;
  if (type == "u32" || type == "i32" || type == "f32") return 4;
  if (type == "f64") return 8;
  // "str32" gives 32. "str" without a number gives 0 and so counts as unknown.
  if (type.rfind("str", 0) == 0) return static_cast<uint32_t>(std::strtoul(type.c_str() + 3, nullptr, 10));
  return 0;
}

}  // namespace

// Everything is gathered in a local Description and copied out at the end, so *out keeps its old
// value when a line fails.
bool ParseDescription(const std::string& text, Description* out, std::string* error) {
  Description description;
  std::istringstream lines(text);
  std::string raw;
  // Blank and comment lines are counted too, so the number in a message matches the line in the
  // text.
  for (size_t number = 1; std::getline(lines, raw); ++number) {
    // The cut is made at the first '#' even between quotes, so a text value cannot contain one.
    // Without a '#' find gives npos and substr keeps the whole line.
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return Fail(error, number, "expected name = value");
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    // Any other value falls through to the field lookup and is refused there as an unknown field.
    if (key == "record" && (value == "game" || value == "system")) {
      // This takes effect for the names on the following lines; names resolved earlier keep the
      // offsets of the record chosen then.
      description.record = value == "game" ? Record::Game : Record::System;
      continue;
    }
    if (key == "start" && (value == "reset" || value == "zero")) {
      description.reset = value == "reset";
      continue;
    }
    if (key == "chara") {
      std::vector<field_save::CharaRecord> records;
      std::string charaError;
      if (!field_save::ParseCharaRecords(value, &records, &charaError)) return Fail(error, number, charaError);
      // Several chara lines add up, in the order they appear.
      description.charas.insert(description.charas.end(), records.begin(), records.end());
      continue;
    }
    Assignment assignment;
    // A colon marks an explicit offset, which bypasses the name tables and can reach any byte of
    // the image.
    const size_t colon = key.find(':');
    if (colon != std::string::npos) {
      char* end = nullptr;
      assignment.offset = static_cast<uint32_t>(std::strtoul(key.c_str(), &end, 0));
      // The number has to end right at the colon: 4108:u32 and 0x100C:u32 give the same offset,
      // while 41x:u32 is refused.
      if (end != key.c_str() + colon) return Fail(error, number, "bad offset " + key);
      assignment.type = key.substr(colon + 1);
    } else {
      bool found = false;
      const bool game = description.record == Record::Game;
      const NamedField* fields = game ? kGameFields : kSystemFields;
      const size_t count = game ? std::size(kGameFields) : std::size(kSystemFields);
      for (size_t i = 0; i < count && !found; ++i) {
        if (key != fields[i].name) continue;
        assignment.offset = static_cast<uint32_t>(fields[i].offset);
        assignment.type = fields[i].type;
        found = true;
      }
      if (!found) return Fail(error, number, "unknown field " + key);
    }
    // Table types are known, so this refuses misspelt types on offset lines before WriteImage sees
    // them.
    if (TypeWidth(assignment.type) == 0) return Fail(error, number, "unknown type " + assignment.type);
    if (assignment.type.rfind("str", 0) == 0) {
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() < 2 || value.front() != '"' || value.back() != '"') return Fail(error, number, "expected a quoted text");
      // The text between the outer quotes is taken as it stands, without escape sequences.
      assignment.text = value.substr(1, value.size() - 2);
    } else {
      char* end = nullptr;
      const bool hex = value.rfind("0x", 0) == 0;
      // A double holds every integer up to 2^53 exactly, so all 32-bit values pass through
      // unchanged, but larger 64-bit hex values may be rounded.
      assignment.number = hex ? static_cast<double>(std::strtoull(value.c_str(), &end, 16)) : std::strtod(value.c_str(), &end);
      // Text left after the number, as in 5x, is an error.
      if (value.empty() || *end != '\0') return Fail(error, number, "bad number " + value);
    }
    description.assignments.push_back(assignment);
  }
  *out = description;
  return true;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::Kind7: return "kind7";
    case Damage::Version3: return "version3";
    case Damage::Version13: return "version13";
    case Damage::FlippedBodyByte: return "flipped-body-byte";
    case Damage::Truncated: return "truncated";
    case Damage::ForeignChecksum: return "foreign-checksum";
  }
  return "?";
}

// Includes None, so a search by name over this list also accepts "none", and a loop over it yields
// the intact image as well.
std::vector<Damage> AllDamages() {
  return {Damage::None,           Damage::Kind7,     Damage::Version3,       Damage::Version13,
          Damage::FlippedBodyByte, Damage::Truncated, Damage::ForeignChecksum};
}

std::vector<uint8_t> WriteImage(const Description& description, Damage damage) {
  const bool game = description.record == Record::Game;
  std::vector<uint8_t> bytes(game ? GameSaveData::kSize : sizeof(SystemSaveData), 0);
  if (description.reset) game ? ResetGame(bytes) : ResetSystem(bytes);
  // Chara records are ignored for a system record. They are copied after the reset, which would
  // otherwise overwrite them with its markers, and before the assignments, which can still change
  // single fields.
  if (game && !description.charas.empty()) {
    const std::vector<uint8_t> charas = field_save::WriteCharaRecords(description.charas);
    std::memcpy(bytes.data() + offsetof(GameSaveData, fieldCharas), charas.data(), charas.size());
  }
  for (const Assignment& a : description.assignments) {
    const uint32_t width = TypeWidth(a.type);
    // An assignment that does not fit is skipped silently. Testing the offset first keeps the
    // subtraction from wrapping: in a 612-byte record a u32 at 608 fits, at 609 only 3 bytes are
    // left.
    if (width == 0 || a.offset > bytes.size() || width > bytes.size() - a.offset) continue;
    // Conversion to an integer type drops the fraction, so 1.9 is stored as 1.
    if (a.type == "u8") bytes[a.offset] = static_cast<uint8_t>(a.number);
    if (a.type == "u16") Put(bytes, a.offset, static_cast<uint16_t>(a.number));
    if (a.type == "i16") Put(bytes, a.offset, static_cast<int16_t>(a.number));
    if (a.type == "u32") Put(bytes, a.offset, static_cast<uint32_t>(a.number));
    if (a.type == "i32") Put(bytes, a.offset, static_cast<int32_t>(a.number));
    if (a.type == "f32") Put(bytes, a.offset, static_cast<float>(a.number));
    if (a.type == "f64") Put(bytes, a.offset, a.number);
    if (a.type.rfind("str", 0) == 0) {
      // Clearing the full width first removes the rest of any longer text. "m0100" as str32
      // becomes 5 characters and 27 zeros; a text of 32 or more characters fills the field without
      // a terminating zero.
      std::memset(bytes.data() + a.offset, 0, width);
      std::memcpy(bytes.data() + a.offset, a.text.data(), std::min<size_t>(a.text.size(), width));
    }
  }
  const uint32_t bodySize = static_cast<uint32_t>(bytes.size()) - kHeaderSize;
  // This has to come after the last change to the body, or the stored value would not match it.
  uint32_t checksum = BodyChecksum(bytes.data() + kHeaderSize, bodySize);
  if (damage == Damage::ForeignChecksum) {
    std::vector<uint8_t> other(bytes.begin() + kHeaderSize, bytes.end());
    // One bit is flipped in a copy, so the image keeps its body and only the stored checksum
    // belongs to another one.
    other[0] ^= 0x01;
    checksum = BodyChecksum(other.data(), bodySize);
  }
  // Replaces whatever an assignment may have put at offset 8.
  Put<uint32_t>(bytes, 8, checksum);
  // Kind and version lie outside the checksummed body, so with these three damages the checksum
  // still matches and only the header value is wrong.
  if (damage == Damage::Kind7) Put<uint32_t>(bytes, 0, 7);
  if (damage == Damage::Version3) Put<uint32_t>(bytes, 4, 3);
  if (damage == Damage::Version13) Put<uint32_t>(bytes, 4, 13);
  // The middle byte lies inside the body, at 306 in a 612-byte record. The checksum was stored
  // before the flip and is not updated.
  if (damage == Damage::FlippedBodyByte) bytes[bytes.size() / 2] ^= 0x10;
  // The stored checksum still covers the full length, including the byte removed here.
  if (damage == Damage::Truncated) bytes.pop_back();
  return bytes;
}

}  // namespace tools::save_image
