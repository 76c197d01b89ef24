/*
 * Builds the blank state of the two stored records, the play-data image and the settings record,
 * and checksums their bodies. Both resets follow one order: zero the body, write the header's kind
 * and version, put in the values that are not zero, and store the checksum last, because it covers
 * all of those body bytes. The records are stored as raw bytes, so the compile-time checks pin the
 * layout. Settings defaults come from one table with the store's language laid over it, and the
 * same defaults serve to repair option bytes that are out of range.
 */
#include "savedata/savedata_game_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "platform/store/plat_store.h"

namespace tenvo::savedata {

// The offsets the image's readers rely on.
static_assert(offsetof(GameSaveData, scenarioFlags) == 12 && offsetof(GameSaveData, scriptWork) == 4108 &&
              offsetof(GameSaveData, talkFlagStashes) == 69644 && offsetof(GameSaveData, globalWork) == 266252 &&
              offsetof(GameSaveData, sceneName) == 267276 && offsetof(GameSaveData, playerPosition) == 267308 &&
              offsetof(GameSaveData, playerYaw) == 267320 && offsetof(GameSaveData, cameraAngles) == 267324 &&
              offsetof(GameSaveData, partyLists) == 267340 && offsetof(GameSaveData, currentPartyList) == 268908 &&
              offsetof(GameSaveData, fieldCharas) == 268912 && offsetof(GameSaveData, fieldMonsters) == 279152 &&
              offsetof(GameSaveData, monsterSpawns) == 1041008 && offsetof(GameSaveData, followers) == 1057392 &&
              offsetof(GameSaveData, roster) == 1057520 && offsetof(GameSaveData, battleFieldWords) == 1123920 &&
              offsetof(GameSaveData, battleRecord) == 1123928 && offsetof(GameSaveData, battleResultLog) == 1132184 &&
              offsetof(GameSaveData, fieldBattle) == 1140440 && offsetof(GameSaveData, items) == 1140508 &&
              offsetof(GameSaveData, miniMapLog) == 1160508 && offsetof(GameSaveData, messageLog) == 1368508 &&
              offsetof(GameSaveData, activeVoiceHistory) == 2002108 && offsetof(GameSaveData, weeding) == 2004508 &&
              offsetof(GameSaveData, weeding) + offsetof(WeedingRecord, currentSlot) == 2020900 && offsetof(GameSaveData, quests) == 2020904 &&
              offsetof(GameSaveData, monsterNotes) == 2041384 && offsetof(GameSaveData, notePages) == 2045480 &&
              offsetof(GameSaveData, achievements) == 2045528 && offsetof(GameSaveData, counters) == 2046168 &&
              offsetof(GameSaveData, playTime) == 2046208 && offsetof(GameSaveData, queuedVoices) == 2046216 &&
              offsetof(GameSaveData, queuedVoiceFlags) == 2046280 && offsetof(GameSaveData, positionTrail) == 2046284 &&
              offsetof(GameSaveData, positionTrail) + offsetof(PositionTrail, next) == 2047484 &&
              offsetof(GameSaveData, positionTrail) + offsetof(PositionTrail, count) == 2047488 &&
              offsetof(GameSaveData, reserved2047492) == 2047492);
// A record that changes size moves every field behind it in the image; for example, PositionTrail
// is 100 points of 12 bytes plus two 4-byte words, 1208 in all.
static_assert(sizeof(battle::Status) == 664 && sizeof(MiniMapLogEntry) == 208 && sizeof(WeedingSlot) == 8196 &&
              sizeof(MiniMapLog) == 208000 && sizeof(WeedingRecord) == 16396 && sizeof(PositionTrail) == 1208);

// Starting from the size makes the result depend on the length as well as the bytes; a size of 0
// skips the loop and returns 0. Stored records only match while seed, table and byte order stay
// the same.
uint32_t ComputeBodyChecksum(const uint8_t* body, uint32_t size) {
  uint32_t crc = size;
  for (uint32_t i = 0; i < size; ++i) crc = (crc >> 8) ^ vrx::detail::kNameHashTable.entries[(crc ^ body[i]) & 0xFFu];
  return crc;
}

namespace {

template <typename T>
void WriteGameField(uint8_t* record, uint32_t offset, T value) {
  // Copied bytewise because the record is a plain byte array with no alignment promised for T. The
  // width written is that of T, so callers name the type explicitly: int16_t -1 writes two 0xFF
  // bytes.
  std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

void BattleRecord::Reset() {
  for (DefeatedEnemyEntry& enemy : defeatedEnemies) enemy = DefeatedEnemyEntry{};
  for (Drop& drop : drops) drop = {};
  // An unused entry is marked by kBattleResultNoChara, so zero-filling a record is not the same as
  // resetting it.
  for (Experience& entry : experience) entry = {kBattleResultNoChara, 0};
  std::fill(std::begin(counterAmounts), std::end(counterAmounts), 0);
  std::fill(std::begin(bonusAmounts), std::end(bonusAmounts), 0);
  for (TacticalBonusEntry& bonus : bonusCounters) bonus = {};
  for (BattleResultChara& member : registry) member = BattleResultChara{};
  battleFlags = 0;
  std::memset(reserved8132, 0, sizeof reserved8132);
}

// Runs in the constructor's body, after the members' own initializers, and so overwrites any
// defaults they set, those of the roster's statuses included.
void GameSaveData::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// Leaves the status name and the area hash as they were; everything from the entry index on is
// written. The entry index becomes 0, which is a different value from kNoEntry.
void GameSaveData::InitRecord(uint8_t* monsterRecord) {
  WriteGameField<uint32_t>(monsterRecord, FieldMonsterRecordLayout::kMonsterFlags, 0);
  monsterRecord[FieldMonsterRecordLayout::kEntryIndex] = 0;
  monsterRecord[FieldMonsterRecordLayout::kEntryIndex + 1] = 0;
  WriteGameField<int16_t>(monsterRecord, FieldMonsterRecordLayout::kRowIndex, -1);
  WriteGameField<uint32_t>(monsterRecord, FieldMonsterRecordLayout::kChrId, 0xFFFF);
  WriteGameField<uint32_t>(monsterRecord, FieldMonsterRecordLayout::kChrId + 4, 0);
  // Clears bytes 52 to 79. With the four bytes at 48 written just above, this covers both
  // positions, the yaw and the gap before the status.
  std::memset(monsterRecord + 52, 0, FieldMonsterRecordLayout::kStatus - 52);
  const battle::Status status;
  std::memcpy(monsterRecord + FieldMonsterRecordLayout::kStatus, &status, sizeof status);
}

// Narrower than BattleRecord::Reset: the experience, bonus counters, registry and flags keep their
// contents.
void GameSaveData::InitRecordTables(BattleRecord& record) {
  for (DefeatedEnemyEntry& enemy : record.defeatedEnemies) enemy = {};
  std::memset(record.drops, 0, sizeof record.drops);
  // One fill spans both arrays, so bonusAmounts must directly follow counterAmounts.
  std::memset(record.counterAmounts, 0, sizeof record.counterAmounts + sizeof record.bonusAmounts);
}

void GameSaveData::Reset() {
  std::memset(Body(), 0, kBodySize);
  kind = kKind;
  version = kVersion;
  // Filling with 0xFF makes each id read as -1 in a signed type of whatever width.
  for (PartySaveRecord& list : partyLists) std::memset(list.chrIds, 0xFF, sizeof list.chrIds);
  for (FieldCharaRecord& chara : fieldCharas) chara.chrId = -1;
  // The name's first byte is already 0 from the fill above, which marks the record as not in use;
  // only the row index and chr id need other values.
  for (auto& monster : fieldMonsters) {
    WriteGameField<int16_t>(monster, FieldMonsterRecordLayout::kRowIndex, -1);
    WriteGameField<uint32_t>(monster, FieldMonsterRecordLayout::kChrId, 0xFFFF);
  }
  for (FollowerRecord& follower : followers) follower.chrId = -1;
  for (uint32_t i = 0; i < kRosterCount; ++i) roster[i].Reset(static_cast<int32_t>(i));
  for (quest::QuestRecord& quest : quests) std::fill(std::begin(quest.steps), std::end(quest.steps), quest::kEmptyStepSlot);
  // The body fill has zeroed both battle records, which loses the no-chara markers; these calls
  // put them back.
  battleRecord.Reset();
  battleResultLog.Reset();
  // The checksum field lies in the header, outside the bytes it covers. Any later write to the
  // body makes the stored value stale.
  checksum = Checksum();
}

uint32_t GameSaveData::Checksum() const { return ComputeBodyChecksum(Body(), kBodySize); }

// ---- The settings record ----

namespace {

struct StoreLanguage {
  const char* name;
  uint8_t code;
};
// First match wins; codes past 4 are languages without texts of their own.
constexpr StoreLanguage kStoreLanguages[] = {
    {"japanese", 0}, {"english", 1}, {"german", 2},   {"french", 3},  {"spanish", 4},
    {"latam", 4},    {"tchinese", 6}, {"schinese", 6}, {"koreana", 7},
};
constexpr uint8_t kLastTextLanguage = 4;
constexpr uint8_t kJapaneseLanguage = 0;
constexpr uint8_t kEnglishLanguage = 1;

}  // namespace

// An exact, case-sensitive match. "latam" gives text 4 and voice 1; "koreana" has code 7, past the
// last text language, so text falls back to 1; an unlisted name keeps the 1 and 1 it started with.
LanguageDefaults GetLanguageDefaults(const char* storeLanguage) {
  LanguageDefaults languages;
  if (storeLanguage == nullptr) return languages;
  for (const StoreLanguage& language : kStoreLanguages) {
    if (std::strcmp(language.name, storeLanguage) != 0) continue;
    languages.text = language.code <= kLastTextLanguage ? language.code : kEnglishLanguage;
    languages.voice = language.code == kJapaneseLanguage ? kJapaneseLanguage : kEnglishLanguage;
    break;
  }
  return languages;
}

void WriteConfigDefaults(uint8_t* block, bool keepShellPositions) {
  if (block == nullptr) return;
  for (uint32_t i = 0; i < SystemSaveData::kSettingsSize; ++i) {
    // With keepShellPositions the block must already hold valid bytes at positions 34 to 39 and
    // 49, since they are not touched.
    if (!keepShellPositions || !IsShellKeptSetting(i)) block[i] = kConfigDefaults[i];
  }
  const LanguageDefaults languages =
      GetLanguageDefaults(plat::store::IsRunning() ? plat::store::GetCurrentGameLanguage() : nullptr);
  // Written after the table, replacing its placeholders at positions 47 and 48. The keep flag does
  // not cover these two, so a refill resets the languages as well.
  block[offsetof(ConfigData, text_language)] = languages.text;
  block[offsetof(ConfigData, voice_language)] = languages.voice;
}

namespace {

// An option byte (or a run of them) of the block, by the row that shows it: a gauge of steps
// 0..last, or a choice among 0..last.
struct OptionBound {
  uint8_t position;
  uint8_t count;
  uint8_t last;
  bool gauge;
  const char* name;
};

// Position and length come from the field itself: pad_buttons yields a run of 20 bytes from
// position 20, the other rows a single byte.
#define VRX_OPTION(field, last, gauge) \
  OptionBound { offsetof(ConfigData, field), sizeof(ConfigData::field), last, gauge, #field }

// Each position must stay below kSettingsSize, where the defaults end, and a choice's default must
// not exceed its last value, because it is written back without another test. Bytes with no row,
// such as camera_flags, pass unchanged.
constexpr OptionBound kOptionBounds[] = {
    VRX_OPTION(bgm_volume, 10, true),
    VRX_OPTION(se_volume, 10, true),
    VRX_OPTION(voice_volume, 10, true),
    VRX_OPTION(env_voice_volume, 10, true),
    VRX_OPTION(camera_lr_speed, 10, true),
    VRX_OPTION(camera_ud_speed, 10, true),
    VRX_OPTION(mouse_camera_lr_speed, 20, true),
    VRX_OPTION(mouse_camera_ud_speed, 20, true),
    VRX_OPTION(camera_elevation, 10, true),
    VRX_OPTION(dash_mode, 2, false),
    VRX_OPTION(target_lock_type, 1, false),
    VRX_OPTION(brightness, 100, true),
    VRX_OPTION(result_display, 10, true),
    VRX_OPTION(minimap, 1, false),
    VRX_OPTION(navigation_mode, 3, false),
    // The pad buttons 0-14 of the key-binding rows.
    VRX_OPTION(pad_buttons, 14, false),
    VRX_OPTION(button_prompt, 6, false),
    VRX_OPTION(vibration_intensity, 10, true),
    VRX_OPTION(field_rate, 2, false),
    VRX_OPTION(turn_rate, 2, false),
    VRX_OPTION(text_size, 2, false),
    VRX_OPTION(stick_left_sensitivity, 10, true),
    VRX_OPTION(stick_right_sensitivity, 10, true),
    VRX_OPTION(text_language, 4, false),
    VRX_OPTION(voice_language, 1, false),
    VRX_OPTION(bgm_set, 2, false),
    VRX_OPTION(fov, 10, true),
    VRX_OPTION(camera_distance, 10, true),
    VRX_OPTION(message_speed, 10, true),
    VRX_OPTION(message_auto_speed, 10, true),
};

#undef VRX_OPTION

}  // namespace

// Changes the block in place and leaves the record's checksum as it was.
uint32_t BoundConfigOptions(SystemSaveData& record) {
  uint8_t defaults[SystemSaveData::kSettingsSize];
  // The local array starts uninitialized, so every position has to be filled, the shell's kept
  // ones too.
  WriteConfigDefaults(defaults, false);
  uint8_t* block = record.GetSettings();
  uint32_t changed = 0;
  for (const OptionBound& bound : kOptionBounds) {
    for (uint32_t i = bound.position; i < bound.position + bound.count; ++i) {
      const uint8_t value = block[i];
      if (value <= bound.last) continue;
      // A bgm_volume of 200 becomes 10, its top step; a dash_mode of 7 becomes the default 1, as
      // the nearest listed choice would have no meaning of its own.
      block[i] = bound.gauge ? bound.last : defaults[i];
      char name[40];
      if (bound.count > 1) {
        std::snprintf(name, sizeof name, "%s[%u]", bound.name, i - bound.position);
      } else {
        std::snprintf(name, sizeof name, "%s", bound.name);
      }
      VRX_LOG(3, "savedata: the setting %s is %u, %s: %u is used", name, value,
              bound.gauge ? "past its top step" : "not one of its choices", block[i]);
      ++changed;
    }
  }
  return changed;
}

// The defaults reach only body bytes 512 to 587, so the zero fill has to come first to settle the
// rest. The result depends on the store's language at the time of the call.
void SystemSaveData::Reset() {
  std::memset(body, 0, sizeof body);
  kind = kKind;
  version = kVersion;
  WriteConfigDefaults(GetSettings(), false);
  checksum = Checksum();
}

}  // namespace tenvo::savedata
