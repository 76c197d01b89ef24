// The save-data manager: the singleton that owns the game state kept from one run to the next.
// So far it holds the settings record, whose system settings block the application shell fills
// with defaults and the graphics options, and which input, fast-forward and the loading screen
// read, the autosave request that the end of a turn battle makes, and the save/load state the
// application's states follow; the play data and the save files arrive with the save-data
// subsystem.
#pragma once

#include <cstdint>
#include <memory>

#include "battlestatus/battlestatus_record.h"
#include "core/savedata/savedata_accessor.h"
#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_string.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_message_log.h"
#include "savedata/savedata_minimap_log.h"
#include "savedata/savedata_position_trail.h"
#include "savedata/savedata_weeding.h"

namespace vrx {
class RenderTarget;
namespace ui {
class Layout;
}
}  // namespace vrx

namespace tenvo::savedata {

// The save and load requests as the application's states follow them. There are no save files
// yet: the system data keeps the defaults it was given, a search finds no save, a load fails and a
// save is refused with a message, each answered by the manager's next Update.
struct SaveLoadState {
  static constexpr int32_t kIdle = 13;
  static constexpr int32_t kSearching = 1;
  static constexpr int32_t kLoading = 2;
  static constexpr int32_t kSaveDialog = 3;
  static constexpr int32_t kSaveSlot = 8;
  // Slots of the chapter-interval saves: kFirstChapterSlot + n for n up to kLastChapterSave.
  static constexpr int32_t kFirstChapterSlot = 171;
  static constexpr uint32_t kLastChapterSave = 8;
  static constexpr int32_t kResultSuccess = 1;
  static constexpr int32_t kResultFailure = 0;

  int32_t state = kIdle;
  int32_t lastResult = kResultFailure;
  int32_t foundSlot = -1;
  // The slot state kSaveSlot writes.
  int32_t requestedSlot = -1;
  // The mode of the save dialog (0 normal, 1 chapter interval, 2 clear data).
  int32_t saveMode = 0;
  // Set when the save dialog has closed and whenever the requests go back to idle.
  uint8_t dialogFinished = 1;
  // Set once the system data was read or replaced by defaults.
  uint8_t systemDataLoaded = 0;
  // The saving indicator's layout, given by the load state; the UI manager owns it.
  vrx::ui::Layout* savingIndicator = nullptr;
};

inline constexpr uint32_t kFirstSepithItem = 310;
inline constexpr uint32_t kSepithKindCount = 8;
inline constexpr uint32_t kAllSepithItem = 318;
inline constexpr uint32_t kSepithLimit = 99999;
inline constexpr uint32_t kMiraLimit = 9999999;
inline constexpr uint32_t kMedalLimit = 9999999;

// What the inventory and roster rules read of the tables, which sit above the save data: an
// item's stack limit (false when the id has no item row) and a character's roster slot in the
// name table (0 for none). The game connects them; unset, every item id is refused and no slot
// is found.
struct TableLookups {
  bool (*itemLimit)(uint32_t id, uint32_t* limit) = nullptr;
  uint32_t (*rosterSlot)(uint16_t chrId) = nullptr;
};

// What the achievement counters, which sit above the save data, learn of its changes: an item
// added (with its id) and mira added (with the amount). The achievement manager connects them;
// unset, nothing is told.
struct AchievementLink {
  void (*itemAdded)(uint32_t id) = nullptr;
  void (*miraAdded)(int32_t n) = nullptr;
};

inline constexpr char kMessageBadAchievementIndex[] = "アチーブメントセーブ番号が不正です";

// What the field keeps in the save image: the script stores, the leader's placement, the camera's
// rotation and the placement records of the field's charas (each kCharaRecordSize bytes: u16 chr
// id, 0xFFFF for none; u8 kind; u8 flags; f32 x, y, z; f32 yaw).
struct FieldSaveData {
  static constexpr uint32_t kScriptBlockBytes = 4096 + 65536 + 256 * 4;
  static constexpr uint32_t kCharaRecordCount = 512;
  static constexpr uint32_t kCharaRecordSize = 20;
  uint8_t scriptBlocks[kScriptBlockBytes] = {};
  float leaderPosition[3] = {};
  float leaderYaw = 0.0f;
  float cameraRotation[3] = {};
  uint8_t charaRecords[kCharaRecordCount * kCharaRecordSize] = {};

  // ---- The map's monsters: the map the save was made on, the counters of the monster areas'
  // entries and the field monsters present (layouts in savedata_field_monster_record.h) ----
  char mapName[32] = {};
  uint8_t areaEntries[AreaEntryRecordLayout::kCount * AreaEntryRecordLayout::kSize] = {};
  uint8_t monsterRecords[FieldMonsterRecordLayout::kCount * FieldMonsterRecordLayout::kSize] = {};
};

// The game-state record's part that the field battle keeps: per field-action code (0..12) the
// seconds since the last field attack of that code.
struct GameState {
  static constexpr uint32_t kAttackIntervalCount = 13;
  float attackIntervals[kAttackIntervalCount] = {};
  // Normal attacks since the last hard one, per set of hard-attack constants (field monsters,
  // fieldmap_monster_attack.cpp).
  uint8_t normalAttackCount = 0;
  uint8_t normalAttackCount2 = 0;
  // The play data's battle flag word; a turn battle's start clears kBattleFlagStartCleared.
  static constexpr uint32_t kBattleFlagStartCleared = 0x2;
  uint32_t battleFlags = 0;
};

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  // Releases the thumbnail target.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Asks for an autosave at the next chance; the save flow takes the request.
  void RequestAutoSave() { autoSaveRequested_ = true; }
  bool IsAutoSaveRequested() const { return autoSaveRequested_; }

  SystemSaveData& GetSystemData() { return systemData_; }
  const SystemSaveData& GetSystemData() const { return systemData_; }

  // Once per frame: steps the accessor, then answers the pending request (see SaveLoadState).
  void Update(float dt);
  // The platform's save-data accessor, handed over once by the application: the manager owns
  // it, sets it up at once and steps it every frame.
  void SetAccessor(vrx::savedata::Accessor* accessor);
  vrx::savedata::Accessor* GetAccessor() const { return accessor_.get(); }
  // Looks for the newest save; then foundSlot, or -1.
  void RequestSearchLatest();
  void RequestLoadSlot(int32_t slot);
  // Opens the save dialog in a mode (state kSaveDialog), clearing the dialog-finished byte.
  void RequestSave(int32_t mode);
  // Writes one slot without a dialog (state kSaveSlot).
  void RequestSaveSlot(int32_t slot);
  // Draws the whole current frame (the device's main colour target) scaled into the thumbnail
  // target, under the render lock; nothing without a device, a frame or a thumbnail target.
  void CaptureThumbnail();

  // The live play data: inventory records, counters, the roster and the achievement bytes.
  //
  // The record of an id below kItemRecordCount; other ids log "不正なアイテムIDでセーブデータに
  // アクセスしようとしています(%d)" and give null.
  ItemRecord* GetItemRecord(uint32_t id);
  // The count an id holds: its sepith counter for 310-317, else its record's count (0, logged as
  // above, for an id of kItemRecordCount or more; 0 for 318).
  uint32_t GetItemCount(uint32_t id);
  // An id without an item-table row is logged and refused. Sepith counters are capped at
  // kSepithLimit (318 changes all eight), other counts at the row's stack limit; a removal stops
  // at 0. Adding marks the record obtained and tells the achievement link. A changed record (not a
  // sepith counter) is told to itemCountChanged with its id.
  bool AddItem(uint32_t id, int32_t n);
  bool RemoveItem(uint32_t id, int32_t n);
  // Stores a count as it is given, without the obtained bit: the id needs an item-table row and
  // must be below kItemRecordCount (else logged as above and refused); a negative count stores 0.
  // Sepith counters take it uncapped, 318 only into the first sepith counter, other records the
  // smaller of the count and the row's stack limit.
  bool SetItemCount(uint32_t id, int32_t count);
  // Mira and casino medals: the counter plus n, kept within [0, limit] whatever the sign of n.
  // Adding mira also tells the achievement link.
  void AddMira(int32_t n);
  void RemoveMira(int32_t n) { AddToCounter(kCounterMira, -int64_t{n}, kMiraLimit); }
  void AddMedals(int32_t n) { AddToCounter(kCounterMedals, n, kMedalLimit); }
  uint32_t GetMira() const { return counters[kCounterMira]; }
  // The roster record of the character: the record with its chr id, else the record at the name
  // table's roster slot (1-99); null when neither.
  battle::Status* FindCharaRecord(uint16_t chrId);
  // The costume chosen in the costume menu for the chara (its roster record's); 0 without one.
  uint32_t GetSelectedCostume(uint16_t chrId) {
    const battle::Status* record = FindCharaRecord(chrId);
    return record != nullptr ? record->GetSelectedCostume() : 0;
  }

  // The achievement byte of a save index below kAchievementCount: set ORs in bit 0; the test is
  // whether the byte is not zero. Other indices log kMessageBadAchievementIndex; the set stores
  // nothing and the test answers false.
  void SetAchievementUnlocked(uint32_t index);
  bool IsAchievementUnlocked(uint32_t index) const;

  // ---- Message log and active-voice history (savedata_message_log.cpp) ----
  // Logs a message after the newest entry of the ring (null texts read as ""): the text in chunks
  // of at most kMessageLogChunkBytes of whole characters, one entry each, the first flagged newest
  // and the others also as continuing; each entry written turns the newest before it into an
  // older one. The name keeps at most 95 bytes of whole characters. Sets the field's message-log
  // page to kMessageLogPageMessages.
  void AddMessageLog(const char* text, const char* name, int32_t voiceId, uint32_t color);
  // Flags the newest entry as the last message of a conversation; nothing while none is newest.
  void MarkMessageLogConversationEnd();
  // The first entry flagged newest; -1 when none is.
  int32_t FindNewestMessageLogEntry() const;
  // Shifts the 99 newest records down and writes this one at the head (the face name keeps at
  // most 15 bytes of whole characters); sets the field's message-log page to
  // kMessageLogPageActiveVoices.
  void PushActiveVoiceRecord(int32_t key, int32_t line, const char* faceName);
  // Record `index`, newest first. An index of kActiveVoiceRecordCount or more logs
  // kMessageActiveVoiceIndexOver and gives record 0.
  const ActiveVoiceRecord& GetActiveVoiceRecord(uint32_t index) const;
  // The used records: the leading ones with a key other than 0.
  uint32_t CountActiveVoiceRecords() const;
  // The story voices kept with the game (the save image's builder stores them; ids beyond the
  // capacity are dropped); taking them empties the list, so that they are queued again once.
  void StoreActiveVoices(const int32_t* ids, uint32_t count, bool firstRecorded);
  SavedActiveVoices TakeSavedActiveVoices();
  // Asked by the save image's builder to store the queued story voices (StoreActiveVoices); the
  // active-voice manager, which sits above the save data, installs it while it exists.
  static inline void (*storeActiveVoices)() = nullptr;
  // Told the page the message log should open at whenever a line is logged; the field map, which
  // sits above the save data and keeps that page, installs it while it exists.
  static inline void (*setMessageLogPage)(uint32_t page) = nullptr;
  MessageLogEntry messageLog[kMessageLogEntryCount] = {};

  // Told the id after AddItem or RemoveItem changed an item record; the script manager, which
  // sits above the save data, installs it when it is made (it runs "system.OnItemCountChanged").
  static inline void (*itemCountChanged)(uint32_t id) = nullptr;

  SaveLoadState saveLoad;
  // The field's part of the loaded save, which a map load from save data reads.
  FieldSaveData field;
  // Copies of the script manager's talk flags that event scripts keep and bring back (stash
  // numbers 1 to 3).
  static constexpr uint32_t kTalkFlagStashCount = 3;
  static constexpr uint32_t kTalkFlagStashBytes = 65536;
  uint8_t talkFlagStashes[kTalkFlagStashCount][kTalkFlagStashBytes] = {};
  TableLookups tableLookups;
  AchievementLink achievementLink;
  uint8_t achievements[kAchievementCount] = {};
  uint32_t counters[kCounterCount] = {};
  battle::Status roster[kRosterCount];
  // The save thumbnail's render target, made by the load state; released with the manager.
  vrx::RenderTarget* thumbnailTarget = nullptr;
  // The minimap's visited nodes per map key.
  MiniMapLog miniMapLog;
  // The leader's recent positions (PositionTrail says which are kept).
  void RecordPositionTrail(const vmath::Vector3& position) { positionTrail.Record(position); }
  PositionTrail positionTrail;
  // The cut plants of the two places cut in last.
  WeedingRecord weeding;

  // ---- Monster notebook and tactical bonuses (savedata_battle_records.cpp) ----
  static constexpr uint32_t kTacticalBonusCount = 32;
  static constexpr uint32_t kMaxMonsterNotes = 1024;
  // A monster met in a fight, with the highest level it was met at.
  struct MonsterNote {
    static constexpr uint32_t kRegistered = 0x1;
    vrx::StaticString<64> name;
    int32_t level = 0;
    // kRegistered: the monster counts as known (an entry restored from a save may lack it).
    uint32_t flags = 0;
  };
  // Notes the monster as registered (a null or empty name notes nothing); a known one keeps its
  // highest level.
  // A note past kMaxMonsterNotes is refused with a message.
  void SetMonsterNoteFlag(const char* monsterName, int32_t level);
  const MonsterNote* FindMonsterNote(const char* monsterName) const;
  // Counts a tactical bonus; an id of kTacticalBonusCount or more is refused with a message.
  void AddTacticalBonus(uint32_t bonus);
  vrx::Array<MonsterNote> monsterNotes;
  uint32_t tacticalBonuses[kTacticalBonusCount] = {};
  // The field fight going on: its count and work bytes, emptied when the field calms again.
  struct FieldBattleTally {
    static constexpr uint32_t kWorkBytes = 52;
    uint16_t count = 0;
    uint8_t work[kWorkBytes] = {};
  };
  FieldBattleTally fieldBattleTally;
  // Marks of the play's fights; kFightFlagFieldAlert: monsters on the field have been alerted.
  static constexpr uint32_t kFightFlagFieldAlert = 0x2;
  uint32_t fightFlags = 0;
  // The play's damage-taken mark: the player was hit on the field, or a chara of the player's
  // side took damage in a turn battle.
  bool damageTaken = false;

  // ---- The last turn battle's result (savedata_battle_records.cpp) ----
  // Marks every character record unused; the result dialog does it before writing its records.
  void ResetBattleResultCharas();
  // Whether a battle has been logged: the first character record is in use.
  bool HasBattleResultLog() const { return battleResultCharas[0].chrId != kBattleResultNoChara; }
  savedata::BattleRecord battleResultLog = {};
  // An enemy the turn battle defeated, as its result lists it: the registration's flag bits, the
  // chr id (0: a free entry) and level of its battle side, and its name key.
  struct DefeatedEnemy {
    uint32_t flags = 0;
    uint32_t chrId = 0;
    int32_t level = 0;
    char name[32] = {};
  };
  static constexpr uint32_t kDefeatedEnemyCount = 64;
  // The turn battle being fought: its sepith gains, the items its defeated enemies dropped and
  // the enemies themselves.
  struct BattleRecord {
    static constexpr int32_t kSepithGainLimit = 999;
    int32_t sepithGains[kSepithKindCount] = {};       // each within ±kSepithGainLimit
    int32_t bonusSepithGains[kSepithKindCount] = {};  // likewise
    savedata::BattleRecord::Drop items[kBattleResultDropCount] = {};
    DefeatedEnemy defeatedEnemies[kDefeatedEnemyCount] = {};
    // What skills granted outside the defeats: experience per chara (0xFFFF a free entry) and
    // enemies counted as defeated (0 a free entry).
    struct Experience {
      uint32_t chrId = 0xFFFF;
      int32_t amount = 0;
    };
    struct Defeated {
      uint32_t enemyId = 0;
      int32_t count = 0;
    };
    static constexpr uint32_t kExperienceCount = 32;
    static constexpr uint32_t kDefeatedCount = 64;
    Experience experience[kExperienceCount] = {};
    Defeated defeated[kDefeatedCount] = {};
    // Adds to the entry of the id, else takes the first free one; false when the table is full.
    bool AddExperience(uint32_t chrId, int32_t amount);
    bool AddDefeated(uint32_t enemyId, int32_t count);
    void Reset() { *this = BattleRecord{}; }
    // Something to show: a defeated enemy, an item, experience from a skill, or sepith whose
    // gains do not cancel out.
    bool HoldsResult() const {
      int32_t sepith = 0;
      for (const int32_t gain : sepithGains) sepith += gain;
      return defeatedEnemies[0].chrId != 0 || items[0].itemId != 0 || experience[0].chrId != 0xFFFF || sepith != 0;
    }
  };
  BattleRecord battleRecord;
  // Lists a defeated enemy in the first free entry of the battle record, with the low byte of
  // `bits` added to its flags; the name is cut to fit. False for chr id 0, and with the message
  // when every entry is taken. Listing the party's members beside it comes with the result's
  // member registry.
  bool RegisterDefeatedEnemy(const DefeatedEnemy& enemy, uint32_t bits);
  BattleResultChara battleResultCharas[kBattleResultCharaCount] = {};

  // ---- The play data as one stored block, and the turn battle's copy of it for a retry
  // (savedata_play_data.cpp) ----
  static constexpr uint32_t kPlayDataSize = 2048008;
  // The live play-data block and the battle-retry block, each kPlayDataSize bytes, made zeroed on
  // first use; null when the memory could not be had. The block's fields are written by their
  // owners as the save-data subsystem lays them out.
  uint8_t* GetPlayData();
  uint8_t* GetRetryBlock();
  // Copies the live play data into `destination` (kPlayDataSize bytes), the queued story voices
  // stored first; mode 0 is the battle retry's copy, the only mode there is. False (nothing
  // written) without the live block, for a null destination or another mode.
  bool BuildSaveImage(uint8_t* destination, int32_t mode);
  // The battle's snapshot: the live play data into the retry block; false when either is missing.
  bool SnapshotRetryBlock() { return BuildSaveImage(GetRetryBlock(), 0); }

  // ---- Game state ----
  GameState gameState;
  // Indexed by kLastHelpField and kLastHelpBattle.
  LastHelpRecord lastHelp[2];

  // ---- Sepith picked up on the field ----
  // How many of each sepith type the field's drops have given; the field keeps each at
  // kSepithLimit at most.
  uint32_t sepithObtained[kSepithKindCount] = {};

 private:
  bool ChangeItemCount(uint32_t id, int64_t n);
  void AddToCounter(uint32_t counter, int64_t n, uint32_t limit);

  SystemSaveData systemData_;
  std::unique_ptr<vrx::savedata::Accessor> accessor_;
  ItemRecord items_[kItemRecordCount] = {};
  bool autoSaveRequested_ = false;
  std::unique_ptr<uint8_t[]> playData_;
  std::unique_ptr<uint8_t[]> retryBlock_;
  ActiveVoiceRecord activeVoiceHistory_[kActiveVoiceRecordCount] = {};
  SavedActiveVoices savedActiveVoices_;
};

inline constexpr char kMessageBadTacticalBonus[] = "savedata: tactical bonus %u is out of range";
inline constexpr char kMessageDefeatedEnemiesFull[] = "リザルト：これ以上倒した敵を登録出来ません。";
inline constexpr char kMessageMonsterNotesFull[] = "savedata: the monster notebook is full; %s not noted";
inline constexpr char kMessageSavingNotBuilt[] = "savedata: saving is not built yet (slot %d)";

}  // namespace tenvo::savedata
