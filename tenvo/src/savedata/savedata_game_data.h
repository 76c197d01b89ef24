// The save format of the whole game: `GameSaveData`, the play-data image one slot stores, and
// `SystemSaveData`, the settings record stored once apart from the slots, with the checksum they
// share, their construction and their reset. Both are plain byte layouts copied whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battlestatus/battlestatus_record.h"
#include "quest/quest_record.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_message_log.h"
#include "savedata/savedata_minimap_log.h"
#include "savedata/savedata_party_record.h"
#include "savedata/savedata_position_trail.h"
#include "savedata/savedata_weeding.h"

namespace tenvo::savedata {

// The reflected CRC-32 of the name hash's table over `size` bytes, started at `size` and without a
// final inversion: the checksum both records store over their bodies.
uint32_t ComputeBodyChecksum(const uint8_t* body, uint32_t size);

// ---- Records of the play-data image ----

// The inventory record of an item id below kItemRecordCount.
struct ItemRecord {
  uint16_t count;
  uint8_t flags;  // kItemFlag*
  uint8_t reserved;
};
static_assert(sizeof(ItemRecord) == 4);
inline constexpr uint8_t kItemFlagObtained = 0x1;
inline constexpr uint8_t kItemFlagSeen = 0x2;
inline constexpr uint8_t kItemFlagCooked = 0x4;
inline constexpr uint8_t kItemFlagBought = 0x8;
inline constexpr uint8_t kItemFlagFirstCooked = 0x10;
inline constexpr uint32_t kItemRecordCount = 5000;

// The counters of the image: 0..7 the eight sepith kinds, then mira and casino medals.
enum CounterId : uint32_t {
  kCounterSepith = 0,
  kCounterMira = 8,
  kCounterMedals = 9,
  kCounterCount = 10,
};

inline constexpr uint32_t kRosterCount = 100;
// One byte per achievement save index: bit 0 unlocked, bit 1 reward collected.
inline constexpr uint32_t kAchievementCount = 512;

// A chara placed on the field map when the image was built: chr id (-1 none), its state (0 or 2),
// flags (bit 1 the state is 2, bit 0 the field's own mark), position and yaw in [0, 2 pi).
struct FieldCharaRecord {
  int16_t chrId;
  uint8_t state;
  uint8_t flags;
  float position[3];
  float yaw;
};
static_assert(sizeof(FieldCharaRecord) == 20);

// A follower the battle manager holds: chr id (-1 none) and the battle's own word.
struct FollowerRecord {
  int16_t chrId;
  uint8_t reserved[2];
  int32_t word;
};
static_assert(sizeof(FollowerRecord) == 8);

// A monster of the notebook: bit 0 of the flags registered; the value is the level or count.
struct MonsterNoteEntry {
  static constexpr uint8_t kRegistered = 0x1;
  uint8_t flags;
  uint8_t reserved;
  uint16_t value;
};
static_assert(sizeof(MonsterNoteEntry) == 4);

// The help entry (or tip) shown or announced last, which the notebook preselects; the image keeps
// six of these page records, of which the field's and the turn battle's are the last two.
struct LastHelpRecord {
  uint8_t page = 0;
  uint8_t category = 0;
  uint8_t reserved[2] = {};
  int32_t id = 0;
};
static_assert(sizeof(LastHelpRecord) == 8);
inline constexpr uint32_t kLastHelpField = 0;
inline constexpr uint32_t kLastHelpBattle = 1;
// The notebook pages' remembered selections share the record's 8-byte shape: 0 the main note's,
// 1 the monster page's, 2 the cooking page's, 3 the books page's, 4 and 5 the last help.
using NotePageRecord = LastHelpRecord;
inline constexpr uint32_t kNotePageRecordCount = 6;
// The page record the field's last help takes; the battle's follows it.
inline constexpr uint32_t kNotePageLastHelp = 4;

// The field battle's words: the normal attacks since the last hard one (two sets of constants),
// the seconds since the last field attack of each action code (0..12), the battle flag word (low
// half of a u64) and a word of its own.
struct FieldBattleBlock {
  static constexpr uint32_t kAttackIntervalCount = 13;
  // Set at a field alert; a turn battle's start clears it.
  static constexpr uint32_t kBattleFlagStartCleared = 0x2;

  // The fight's tally ends with the field fight: both attack counts and every interval go back to
  // zero, the flag word and the block's own word stay.
  void ClearFieldFight() {
    normalAttackCount = 0;
    normalAttackCount2 = 0;
    for (float& interval : attackIntervals) interval = 0.0f;
  }

  uint8_t normalAttackCount;
  uint8_t normalAttackCount2;
  uint8_t reserved2[2];
  float attackIntervals[kAttackIntervalCount];
  uint32_t battleFlags;
  uint32_t battleFlagsHigh;
  int16_t fieldWord;
  uint8_t reserved66[2];
};
static_assert(sizeof(FieldBattleBlock) == 68 && offsetof(FieldBattleBlock, attackIntervals) == 4 &&
              offsetof(FieldBattleBlock, battleFlags) == 56 && offsetof(FieldBattleBlock, fieldWord) == 64);
// The name the field and the battle know the block by.
using GameState = FieldBattleBlock;

inline constexpr uint32_t kPartyListCount = 4;
inline constexpr uint32_t kFieldCharaRecordCount = 512;
inline constexpr uint32_t kFollowerRecordCount = 16;
inline constexpr uint32_t kMonsterNoteCount = 1024;
inline constexpr uint32_t kQueuedVoiceCount = 16;
inline constexpr uint32_t kPositionTrailCount = 100;

// The play-data image (2,048,008 bytes, little-endian): a 12-byte header, then the body the
// checksum covers. Too large for the stack: allocate it (Create).
struct GameSaveData {
  static constexpr uint32_t kKind = 6;
  static constexpr uint32_t kVersion = 2;
  static constexpr uint32_t kHeaderSize = 12;
  static constexpr uint32_t kSize = 2048008;
  static constexpr uint32_t kBodySize = kSize - kHeaderSize;

  // Constructed all zero, header included (Init).
  GameSaveData() { Init(); }
  // Zero-fills the whole image: a constructed image is all zero; only Reset gives the sentinels.
  void Init();
  // One field-monster record as its constructor leaves it.
  static void InitRecord(uint8_t* monsterRecord);
  // Zeroes a battle record's defeated enemies, drops and the 64 bytes from 4,608.
  static void InitRecordTables(BattleRecord& record);
  // A new game's image with its checksum stored.
  void Reset();
  uint32_t Checksum() const;
  uint8_t* Body() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
  const uint8_t* Body() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }

  // ---- Header ----
  uint32_t kind;
  uint32_t version;
  uint32_t checksum;

  // ---- Body ----
  uint8_t scenarioFlags[4096];
  uint8_t scriptWork[65536];
  // Unused by the image's own readers; the event scripts keep their talk-flag stashes here.
  uint8_t talkFlagStashes[3][65536];
  uint32_t globalWork[256];
  char sceneName[32];
  float playerPosition[3];
  float playerYaw;
  float cameraAngles[3];
  uint8_t reserved267336[4];
  PartySaveRecord partyLists[kPartyListCount];
  uint32_t currentPartyList;
  FieldCharaRecord fieldCharas[kFieldCharaRecordCount];
  // Byte-laid records read field by field (FieldMonsterRecordLayout, AreaEntryRecordLayout).
  uint8_t fieldMonsters[FieldMonsterRecordLayout::kCount][FieldMonsterRecordLayout::kSize];
  uint8_t monsterSpawns[AreaEntryRecordLayout::kCount][AreaEntryRecordLayout::kSize];
  FollowerRecord followers[kFollowerRecordCount];
  battle::Status roster[kRosterCount];
  uint32_t battleFieldWords[2];
  // Record A of the running battle and record B of the last one.
  BattleRecord battleRecord;
  BattleRecord battleResultLog;
  FieldBattleBlock fieldBattle;
  ItemRecord items[kItemRecordCount];
  MiniMapLog miniMapLog;
  MessageLogEntry messageLog[kMessageLogEntryCount];
  ActiveVoiceRecord activeVoiceHistory[kActiveVoiceRecordCount];
  // The two slots, then the index of the current one.
  WeedingRecord weeding;
  quest::QuestRecord quests[quest::kQuestCount];
  MonsterNoteEntry monsterNotes[kMonsterNoteCount];
  LastHelpRecord notePages[kNotePageRecordCount];
  uint8_t achievements[kAchievementCount];
  uint8_t reserved2046040[128];
  uint32_t counters[kCounterCount];
  double playTime;
  int32_t queuedVoices[kQueuedVoiceCount];
  uint32_t queuedVoiceFlags;
  // The ring, then its write index and count.
  PositionTrail positionTrail;
  uint8_t reserved2047492[516];
};
static_assert(sizeof(GameSaveData) == GameSaveData::kSize, "the play-data image is stored as it is");

// ---- The settings record ----

// The option block from body byte 512 (86 bytes), as the option screens and the shell's defaults
// see it; gauges run 0..10 unless said otherwise.
struct ConfigData {
  uint8_t bgm_volume;
  uint8_t se_volume;
  uint8_t voice_volume;
  uint8_t env_voice_volume;
  uint8_t camera_lr_speed;
  uint8_t camera_ud_speed;
  uint8_t mouse_camera_lr_speed;
  uint8_t mouse_camera_ud_speed;
  uint8_t camera_flags;
  uint8_t camera_elevation;
  uint8_t dash_mode;
  uint8_t field_enemy_line;
  uint8_t target_lock_type;
  uint8_t brightness;  // 0..100
  uint8_t message_auto;
  uint8_t vibration;
  uint8_t result_display;
  uint8_t minimap;
  uint8_t navigation_mode;
  uint8_t load_tips;
  uint8_t pad_buttons[20];
  uint8_t button_prompt;
  uint8_t vibration_intensity;
  uint8_t field_rate;
  uint8_t turn_rate;
  uint8_t text_size;
  uint8_t stick_left_sensitivity;
  uint8_t stick_right_sensitivity;
  uint8_t text_language;
  uint8_t voice_language;
  uint8_t bgm_set;
  uint8_t apply_costume;
  uint8_t neutral_tips;
  uint8_t reserved52;
  uint8_t reserved53;
  uint8_t control_flags;
  uint8_t draw_distance;
  uint8_t lod_distance;
  uint8_t light_distance;
  uint8_t rendering_scale;
  uint8_t shadow_map;
  uint8_t volumetric_light;
  uint8_t ssao;
  uint8_t ssr;
  uint8_t anisotropic_filtering;
  uint8_t anti_aliasing;
  uint8_t dof;
  uint8_t fov;
  uint8_t keyboard_flags;
  uint8_t camera_distance;
  uint8_t camera_distance_set;
  uint8_t message_speed;
  uint8_t message_speed_set;
  uint8_t message_auto_speed;
  uint8_t message_auto_speed_set;
  uint8_t reserved74[12];
};
static_assert(sizeof(ConfigData) == 86 && offsetof(ConfigData, pad_buttons) == 20 &&
              offsetof(ConfigData, text_language) == 47 && offsetof(ConfigData, control_flags) == 54 &&
              offsetof(ConfigData, draw_distance) == 55 && offsetof(ConfigData, message_auto_speed_set) == 73);

// The settings body by field: the title's two bytes, then the option block.
struct SystemSaveBody {
  uint8_t title_flag;
  uint8_t title_progress;
  uint8_t reserved2[510];
  ConfigData config;
  uint8_t reserved598[2];
};
static_assert(sizeof(SystemSaveBody) == 600 && offsetof(SystemSaveBody, config) == 512);

// The settings record as it is stored: a header, then 600 body bytes, reached by offset (`body`)
// or by field (`fields`).
struct SystemSaveData {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kVersion = 14;
  static constexpr uint32_t kBodySize = 600;
  // The system settings block: its place in the body and the bytes the defaults cover (512..587).
  static constexpr uint32_t kSettingsOffset = 512;
  static constexpr uint32_t kSettingsSize = 76;
  // The key of the title screen's background (its title-table rows), in the body.
  static constexpr uint32_t kTitleKeyOffset = 0;
  // The title progress (script global work 13), which picks the title's rows.
  static constexpr uint32_t kTitleProgressOffset = 1;

  // Zero body, kind 0, version 14, the defaults of 512..587 with the store's languages, and the
  // checksum stored.
  void Reset();
  uint32_t Checksum() const { return ComputeBodyChecksum(body, kBodySize); }

  uint8_t* GetSettings() { return body + kSettingsOffset; }
  const uint8_t* GetSettings() const { return body + kSettingsOffset; }
  ConfigData& Config() { return fields.config; }
  const ConfigData& Config() const { return fields.config; }

  // The eleven "Graphics2" values in the settings block, from this byte on: draw distance, LOD
  // distance, light distance, rendering scale, shadow map, volumetric light, SSAO, SSR,
  // anisotropic filtering, anti-aliasing, depth of field.
  static constexpr uint32_t kSettingGraphicsFirst = 55;
  // The nine of them a graphics preset holds, in the preset's order (draw distance, LOD distance,
  // light distance, shadow map, volumetric light, anisotropic filtering, SSAO, SSR,
  // anti-aliasing), into `out`.
  void GetPresetSettings(uint8_t out[9]) const {
    constexpr uint8_t kPresetOrder[9] = {0, 1, 2, 4, 5, 8, 6, 7, 9};
    for (uint32_t i = 0; i < 9; ++i) out[i] = GetSettings()[kSettingGraphicsFirst + kPresetOrder[i]];
  }

  // The camera options, bytes of the body. Each reads clamped to its range, since the body comes
  // from a file.
  static constexpr uint32_t kPadYawSpeedOffset = 516;
  static constexpr uint32_t kPadPitchSpeedOffset = 517;
  static constexpr uint32_t kMouseYawSpeedOffset = 518;
  static constexpr uint32_t kMousePitchSpeedOffset = 519;
  static constexpr uint32_t kCameraReverseOffset = 520;
  static constexpr uint32_t kCameraElevationOffset = 521;
  static constexpr uint32_t kFieldOfViewOffset = 578;
  static constexpr uint32_t kCameraTrackingOffset = 579;
  static constexpr uint32_t kCameraDistanceOffset = 580;
  // How the dash key works: 0 held, 1 toggled, 2 toggled and kept across resets.
  static constexpr uint32_t kDashModeOffset = 522;
  static constexpr uint8_t kDashModeHold = 0;
  static constexpr uint8_t kDashModeToggle = 1;
  static constexpr uint8_t kDashModeToggleKept = 2;
  // The pad button chosen for each basic action, from this byte on.
  static constexpr uint32_t kPadButtonsOffset = 532;
  // The key of the lock-on action; kUnassignedKey when none is bound.
  static constexpr uint32_t kLockOnKeyOffset = 540;
  static constexpr uint8_t kUnassignedKey = 126;
  uint8_t GetLockOnKey() const { return body[kLockOnKeyOffset]; }
  // Not 0: the field monsters' engagement lines stay hidden.
  static constexpr uint32_t kContactLinesHiddenOffset = 552;
  static constexpr uint8_t kMaxPadOption = 10;
  static constexpr uint8_t kMaxMouseOption = 20;
  // Bits of the reverse byte and of the tracking byte.
  static constexpr uint8_t kReversePitch = 0x1;
  static constexpr uint8_t kReverseYaw = 0x2;
  static constexpr uint8_t kKeyboardHorizontalTracking = 0x2;

  uint8_t PadYawSpeed() const { return Clamped(kPadYawSpeedOffset, kMaxPadOption); }
  uint8_t PadPitchSpeed() const { return Clamped(kPadPitchSpeedOffset, kMaxPadOption); }
  uint8_t MouseYawSpeed() const { return Clamped(kMouseYawSpeedOffset, kMaxMouseOption); }
  uint8_t MousePitchSpeed() const { return Clamped(kMousePitchSpeedOffset, kMaxMouseOption); }
  uint8_t CameraElevation() const { return Clamped(kCameraElevationOffset, kMaxPadOption); }
  uint8_t FieldOfView() const { return Clamped(kFieldOfViewOffset, kMaxPadOption); }
  uint8_t CameraDistance() const { return Clamped(kCameraDistanceOffset, kMaxPadOption); }
  // How long the battle result stays up by itself (a slider of 0..10).
  static constexpr uint32_t kResultDisplayOffset = 528;
  uint8_t ResultDisplayTime() const { return Clamped(kResultDisplayOffset, kMaxPadOption); }
  uint8_t DashMode() const { return Clamped(kDashModeOffset, kDashModeToggleKept); }
  bool ReversesPitch() const { return (body[kCameraReverseOffset] & kReversePitch) != 0; }
  bool ReversesYaw() const { return (body[kCameraReverseOffset] & kReverseYaw) != 0; }
  bool TracksWithKeyboard() const { return (body[kCameraTrackingOffset] & kKeyboardHorizontalTracking) != 0; }
  // The stored pad-button option of a basic action (0-19); 0 outside.
  uint8_t PadButtonOption(uint32_t action) const { return action < 20 ? body[kPadButtonsOffset + action] : 0; }
  // The targeting options (the control flags byte) and the menu options (the keyboard flags byte)
  // the player's field input reads.
  static constexpr uint32_t kTargetingOptionsOffset = 566;
  static constexpr uint8_t kTargetFlick = 0x08;
  static constexpr uint8_t kMouseTargeting = 0x10;
  // Target switching steps the other way round.
  static constexpr uint8_t kReverseTargetSwitch = 0x04;
  // The reverse byte's bit that turns the aimed point's horizontal movement round.
  static constexpr uint8_t kReversePointHorizontal = 0x4;
  bool ReversesTargetSwitch() const { return (body[kTargetingOptionsOffset] & kReverseTargetSwitch) != 0; }
  bool ReversesPointHorizontal() const { return (body[kCameraReverseOffset] & kReversePointHorizontal) != 0; }
  static constexpr uint32_t kMenuOptionsOffset = kCameraTrackingOffset;
  static constexpr uint8_t kCampMenuOnStoreOverlay = 0x01;
  static constexpr uint8_t kNoteKeysOff = 0x04;

  uint32_t kind = 0;
  uint32_t version = 0;
  uint32_t checksum = 0;
  union {
    uint8_t body[kBodySize] = {};
    SystemSaveBody fields;
  };

 private:
  uint8_t Clamped(uint32_t offset, uint8_t max) const { return body[offset] < max ? body[offset] : max; }
};
static_assert(sizeof(SystemSaveData) == 612, "the settings record is stored as it is");
static_assert(SystemSaveData::kSettingsOffset + offsetof(ConfigData, camera_lr_speed) == SystemSaveData::kPadYawSpeedOffset &&
              SystemSaveData::kSettingsOffset + offsetof(ConfigData, fov) == SystemSaveData::kFieldOfViewOffset &&
              SystemSaveData::kSettingsOffset + offsetof(ConfigData, camera_distance) == SystemSaveData::kCameraDistanceOffset &&
              SystemSaveData::kSettingsOffset + offsetof(ConfigData, pad_buttons) == SystemSaveData::kPadButtonsOffset &&
              SystemSaveData::kSettingsOffset + offsetof(ConfigData, control_flags) == SystemSaveData::kTargetingOptionsOffset);

// ---- The option defaults, shared by the shell's defaults and SystemSaveData::Reset ----

// The defaults of body bytes 512..587 before the languages are chosen.
inline constexpr uint8_t kConfigDefaults[SystemSaveData::kSettingsSize] = {
    7, 7, 7, 7,                                     // 512-515 volumes
    5, 3, 14, 14, 0, 5,                             // 516-521 camera speeds, flags, elevation
    1, 0, 0, 50, 0, 1, 5, 0, 0, 1,                  // 522-531 dash .. load tips
    0, 1, 3, 2, 5, 7, 6, 9, 10, 1, 11, 12, 13, 14,  // 532-545 pad buttons of actions 0-13
    0, 0, 0, 0, 0, 0,                               // 546-551 pad buttons of actions 14-19
    0, 10, 1, 1, 1, 10, 10,                         // 552-558
    1, 1,                                           // 559-560 languages (chosen from the store)
    0, 1, 1, 0, 1,                                  // 561-565 music set, costumes, tips
    0x8B,                                           // 566 control flags
    1, 1, 1, 5, 1, 1, 2, 2, 2, 2, 1,                // 567-577 graphics options
    5, 0,                                           // 578-579 field of view, keyboard flags
    3, 1, 5, 1, 5, 1,                               // 580-585 gauges and their markers
    0, 0,                                           // 586-587
};
// Whether the shell keeps what a block already holds at this position (the six unnamed pad
// actions and the music set) when it fills an existing block.
constexpr bool IsShellKeptSetting(uint32_t position) { return (position >= 34 && position <= 39) || position == 49; }
// The languages a store language name gives: text 0..4 for the five the game has, else 1; voice 0
// only for "japanese". A null name (no store) gives 1 and 1.
struct LanguageDefaults {
  uint8_t text = 1;
  uint8_t voice = 1;
};
LanguageDefaults GetLanguageDefaults(const char* storeLanguage);
// Writes the defaults of 512..587 into `block` (kSettingsSize bytes from body byte 512), with the
// languages of the running store's language; `keepShellPositions` leaves IsShellKeptSetting's
// positions as they are.
void WriteConfigDefaults(uint8_t* block, bool keepShellPositions);
// Brings every option byte of the block that the option screen offers as a gauge or a choice into
// what its row offers, logging each one changed: a gauge (and the brightness screen) is held to
// its top step, a choice it does not list takes the row's default. The graphics options are left
// to the render quality, which bounds them when it applies them. Returns how many changed.
uint32_t BoundConfigOptions(SystemSaveData& record);

}  // namespace tenvo::savedata
