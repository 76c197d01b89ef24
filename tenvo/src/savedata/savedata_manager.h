// The save-data manager: the singleton that owns the game state kept from one run to the next:
// the live play-data image, whose regions the game's records are (each member below that names a
// record is that region or a view over it), the battle's retry image and the carried-over image,
// the settings record, the autosave request and the save/load state the application follows.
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

// What the field keeps in the live image, by the field's names, a view over its regions: the
// script stores (scenario flags, talk flags, global work), the name of the map saved on, the
// leader's placement, the camera's rotation, the placement records of the field's charas (each
// kCharaRecordSize bytes: u16 chr id, 0xFFFF for none; u8 kind; u8 flags; f32 x, y, z; f32 yaw),
// and the map's monsters: the counters of the monster areas' entries and the field monsters
// present (layouts in savedata_field_monster_record.h).
struct FieldSaveData {
  static constexpr uint32_t kCharaRecordCount = kFieldCharaRecordCount;
  static constexpr uint32_t kCharaRecordSize = sizeof(FieldCharaRecord);
  static constexpr uint32_t kAreaEntryBytes = AreaEntryRecordLayout::kCount * AreaEntryRecordLayout::kSize;
  static constexpr uint32_t kMonsterRecordBytes = FieldMonsterRecordLayout::kCount * FieldMonsterRecordLayout::kSize;
  static constexpr uint32_t kMapNameBytes = sizeof GameSaveData::sceneName;

  explicit FieldSaveData(GameSaveData& image);
  FieldSaveData(const FieldSaveData&) = delete;
  FieldSaveData& operator=(const FieldSaveData&) = delete;
  // Zeroes every region of the view.
  void Clear();

  uint8_t (&scenarioFlags)[sizeof GameSaveData::scenarioFlags];
  uint8_t (&talkFlags)[sizeof GameSaveData::scriptWork];
  uint32_t (&globalWork)[sizeof GameSaveData::globalWork / sizeof(uint32_t)];
  char (&mapName)[sizeof GameSaveData::sceneName];
  float (&leaderPosition)[3];
  float& leaderYaw;
  float (&cameraRotation)[3];
  uint8_t (&charaRecords)[kCharaRecordCount * kCharaRecordSize];
  uint8_t (&areaEntries)[kAreaEntryBytes];
  uint8_t (&monsterRecords)[kMonsterRecordBytes];
};

// The map's monsters of the live image as they stood at one moment (a map jump that brings them
// back takes this copy, whatever the load changes in the image).
struct FieldMonsterSnapshot {
  explicit FieldMonsterSnapshot(const FieldSaveData& field);
  char mapName[sizeof GameSaveData::sceneName] = {};
  uint8_t areaEntries[FieldSaveData::kAreaEntryBytes] = {};
  uint8_t monsterRecords[FieldSaveData::kMonsterRecordBytes] = {};
};

class Manager : public vrx::Singleton<Manager> {
  // The three images come first: every record member below is bound to the live one. Each is 2 MB
  // and made once with the manager.
  std::unique_ptr<GameSaveData> live_ = std::make_unique<GameSaveData>();
  std::unique_ptr<GameSaveData> retry_ = std::make_unique<GameSaveData>();
  std::unique_ptr<GameSaveData> carried_ = std::make_unique<GameSaveData>();

 public:
  // The images are built all zero; the live one then holds a new game's records (Reset), so that
  // the roster and the battle records read as unused until a game is started or loaded.
  Manager();
  // Releases the thumbnail target.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Asks for an autosave at the next chance; the save flow takes the request.
  void RequestAutoSave() { autoSaveRequested_ = true; }
  bool IsAutoSaveRequested() const { return autoSaveRequested_; }

  SystemSaveData& GetSystemData() { return systemData_; }
  const SystemSaveData& GetSystemData() const { return systemData_; }

  // Once per frame: steps the accessor, answers the pending request (see SaveLoadState), adds dt
  // to the live image's play time and lowers the autosave cool-down by dt, not below 0.
  void Update(float dt);
  // Seconds before another autosave may be asked for.
  float autoSaveCoolDown = 0.0f;
  // The settings changed since they were last written; writing them waits on the save and load
  // flow.
  bool systemDataDirty = false;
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
  uint32_t GetMira() const { return live_->counters[kCounterMira]; }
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

  // The flags of an item's record (kItemFlag*): an id of kItemRecordCount or more is logged as in
  // GetItemRecord; a set or clear then changes nothing and a test answers false.
  bool IsItemObtained(uint32_t id) { return HasItemFlag(id, kItemFlagObtained); }
  void SetItemSeen(uint32_t id) { ChangeItemFlag(id, kItemFlagSeen, true); }
  void ClearItemSeen(uint32_t id) { ChangeItemFlag(id, kItemFlagSeen, false); }
  bool IsItemSeen(uint32_t id) { return HasItemFlag(id, kItemFlagSeen); }
  void SetItemCooked(uint32_t id) { ChangeItemFlag(id, kItemFlagCooked, true); }
  bool IsItemCooked(uint32_t id) { return HasItemFlag(id, kItemFlagCooked); }
  void SetItemBought(uint32_t id) { ChangeItemFlag(id, kItemFlagBought, true); }
  void ClearItemBought(uint32_t id) { ChangeItemFlag(id, kItemFlagBought, false); }
  bool IsItemBought(uint32_t id) { return HasItemFlag(id, kItemFlagBought); }
  bool IsItemFirstCookDone(uint32_t id) { return HasItemFlag(id, kItemFlagFirstCooked); }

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
  MessageLogEntry (&messageLog)[kMessageLogEntryCount] = live_->messageLog;

  // Told the id after AddItem or RemoveItem changed an item record; the script manager, which
  // sits above the save data, installs it when it is made (it runs "system.OnItemCountChanged").
  static inline void (*itemCountChanged)(uint32_t id) = nullptr;

  SaveLoadState saveLoad;
  // The field's part of the loaded save, which a map load from save data reads.
  FieldSaveData field{*live_};
  // Copies of the script manager's talk flags that event scripts keep and bring back (stash
  // numbers 1 to 3).
  static constexpr uint32_t kTalkFlagStashCount = 3;
  static constexpr uint32_t kTalkFlagStashBytes = 65536;
  uint8_t (&talkFlagStashes)[kTalkFlagStashCount][kTalkFlagStashBytes] = live_->talkFlagStashes;
  TableLookups tableLookups;
  AchievementLink achievementLink;
  uint8_t (&achievements)[kAchievementCount] = live_->achievements;
  uint32_t (&counters)[kCounterCount] = live_->counters;
  battle::Status (&roster)[kRosterCount] = live_->roster;
  // The save thumbnail's render target, made by the load state; released with the manager.
  vrx::RenderTarget* thumbnailTarget = nullptr;
  // The minimap's visited nodes per map key.
  MiniMapLog& miniMapLog = live_->miniMapLog;
  // The leader's recent positions (PositionTrail says which are kept).
  void RecordPositionTrail(const vmath::Vector3& position) { positionTrail.Record(position); }
  PositionTrail& positionTrail = live_->positionTrail;
  // The cut plants of the two places cut in last.
  WeedingRecord& weeding = live_->weeding;

  // ---- Monster notebook and tactical bonuses (savedata_battle_records.cpp) ----
  static constexpr uint32_t kTacticalBonusCount = 32;
  static constexpr uint32_t kMaxMonsterNotes = kMonsterNoteCount;
  // A monster met in a fight, with the highest level it was met at (the value), kept in the
  // notebook entry of its notebook number; kRegistered: the monster counts as known (a loaded
  // entry may lack it).
  using MonsterNote = MonsterNoteEntry;
  // Notes the monster as registered: a registered entry keeps the larger level, another takes
  // the level. A monster without a notebook number below kMaxMonsterNotes in the note-menu table
  // is refused with kMessageMonsterNoteNotSet.
  void SetMonsterNoteFlag(const char* monsterName, int32_t level);
  // The notebook entry of the monster; null, with kMessageMonsterNoteNotFound, without a
  // notebook number below kMaxMonsterNotes.
  const MonsterNote* FindMonsterNote(const char* monsterName) const;
  // Counts a tactical bonus (at most 255 times); an id of kTacticalBonusCount or more is refused
  // with a message.
  void AddTacticalBonus(uint32_t bonus);
  MonsterNote (&monsterNotes)[kMonsterNoteCount] = live_->monsterNotes;
  // Record A's counters: how often each bonus was obtained and the progress value it last saw.
  TacticalBonusEntry (&tacticalBonuses)[kTacticalBonusCount] = live_->battleRecord.bonusCounters;
  // Marks of the play's fights, the field-battle block's flag word; kFightFlagFieldAlert:
  // monsters on the field have been alerted (a turn battle's start clears it).
  static constexpr uint32_t kFightFlagFieldAlert = GameState::kBattleFlagStartCleared;
  uint32_t& fightFlags = live_->fieldBattle.battleFlags;
  // The play's damage-taken mark: the player was hit on the field, or a chara of the player's
  // side took damage in a turn battle.
  bool damageTaken = false;

  // ---- The last turn battle's result (savedata_battle_records.cpp) ----
  // Marks every character record unused; the result dialog does it before writing its records.
  void ResetBattleResultCharas();
  // Whether a battle has been logged: the first character record is in use.
  bool HasBattleResultLog() const { return battleResultCharas[0].chrId != kBattleResultNoChara; }
  // Record B of the live image.
  savedata::BattleRecord& battleResultLog = live_->battleResultLog;
  // An enemy the turn battle defeated, as its result lists it: the registration's flag bits, the
  // level and chr id (0: a free entry) of its battle side, and its name key.
  using DefeatedEnemy = DefeatedEnemyEntry;
  static constexpr uint32_t kDefeatedEnemyCount = kBattleRecordEnemyCount;
  // The turn battle being fought: record A of the live image, by the names the battle uses (its
  // sepith gains, the items its defeated enemies dropped, the enemies themselves and the
  // experience skills granted), with the enemies skills counted as defeated, which the image has
  // no place for.
  class BattleRecord {
   public:
    static constexpr int32_t kSepithGainLimit = 999;
    using Experience = savedata::BattleRecord::Experience;
    // An enemy counted as defeated by a skill (0 a free entry).
    struct Defeated {
      uint32_t enemyId = 0;
      int32_t count = 0;
    };
    static constexpr uint32_t kExperienceCount = kBattleRecordExperienceCount;
    static constexpr uint32_t kDefeatedCount = 64;

    explicit BattleRecord(savedata::BattleRecord& stored)
        : stored_(stored),
          sepithGains(stored.counterAmounts),
          bonusSepithGains(stored.bonusAmounts),
          items(stored.drops),
          defeatedEnemies(stored.defeatedEnemies),
          experience(stored.experience) {}
    BattleRecord(const BattleRecord&) = delete;
    BattleRecord& operator=(const BattleRecord&) = delete;

    // Adds to the entry of the id, else takes the first free one (experience: chr id 0xFFFF);
    // false when the table is full.
    bool AddExperience(uint32_t chrId, int32_t amount);
    bool AddDefeated(uint32_t enemyId, int32_t count);
    // Record A's reset (its tactical-bonus counters with it) and the skills' defeats emptied.
    void Reset();
    // Something to show: a defeated enemy, an item, experience from a skill, or sepith whose
    // gains do not cancel out.
    bool HoldsResult() const {
      int32_t sepith = 0;
      for (const int32_t gain : sepithGains) sepith += gain;
      return defeatedEnemies[0].chrId != 0 || items[0].itemId != 0 || experience[0].chrId != kBattleResultNoChara ||
             sepith != 0;
    }

   private:
    savedata::BattleRecord& stored_;

   public:
    int32_t (&sepithGains)[kSepithKindCount];       // each within ±kSepithGainLimit
    int32_t (&bonusSepithGains)[kSepithKindCount];  // likewise
    savedata::BattleRecord::Drop (&items)[kBattleResultDropCount];
    DefeatedEnemy (&defeatedEnemies)[kBattleRecordEnemyCount];
    Experience (&experience)[kExperienceCount];
    Defeated defeated[kDefeatedCount] = {};
  };
  BattleRecord battleRecord{live_->battleRecord};
  // Lists a defeated enemy in the first free entry of the battle record, with the low byte of
  // `bits` added to its flags; the name is cut to fit. False for chr id 0, and with the message
  // when every entry is taken. Listing the party's members beside it comes with the result's
  // member registry.
  bool RegisterDefeatedEnemy(const DefeatedEnemy& enemy, uint32_t bits);
  // Record B's member registry.
  BattleResultChara (&battleResultCharas)[kBattleResultCharaCount] = live_->battleResultLog.registry;

  // ---- The play data as one stored block, and the turn battle's copy of it for a retry
  // (savedata_play_data.cpp) ----
  static constexpr uint32_t kPlayDataSize = GameSaveData::kSize;
  // The live image, the battle-retry image and the carried-over image.
  GameSaveData& GetLiveImage() { return *live_; }
  const GameSaveData& GetLiveImage() const { return *live_; }
  GameSaveData& GetRetryImage() { return *retry_; }
  GameSaveData& GetCarriedImage() { return *carried_; }
  // The live image and the battle-retry image as bytes (kPlayDataSize each).
  uint8_t* GetPlayData() { return reinterpret_cast<uint8_t*>(live_.get()); }
  uint8_t* GetRetryBlock() { return reinterpret_cast<uint8_t*>(retry_.get()); }
  // Copies the live play data into `destination` (kPlayDataSize bytes), the queued story voices
  // stored first; mode 0 is the battle retry's copy, the only mode there is. False (nothing
  // written) without the live block, for a null destination or another mode.
  bool BuildSaveImage(uint8_t* destination, int32_t mode);
  // The battle's snapshot: the live play data into the retry block; false when either is missing.
  bool SnapshotRetryBlock() { return BuildSaveImage(GetRetryBlock(), 0); }

  // ---- Game state ----
  // The field-battle block of the live image.
  GameState& gameState = live_->fieldBattle;
  // Indexed by kLastHelpField and kLastHelpBattle: the notebook's page records 4 and 5.
  LastHelpRecord (&lastHelp)[2] = *reinterpret_cast<LastHelpRecord(*)[2]>(&live_->notePages[kNotePageLastHelp]);

  // ---- Sepith picked up on the field ----
  // The eight sepith counters, which the field's drops raise; the field keeps each at
  // kSepithLimit at most.
  uint32_t (&sepithObtained)[kSepithKindCount] = *reinterpret_cast<uint32_t(*)[kSepithKindCount]>(&live_->counters[kCounterSepith]);

 private:
  bool ChangeItemCount(uint32_t id, int64_t n);
  bool HasItemFlag(uint32_t id, uint8_t flag);
  void ChangeItemFlag(uint32_t id, uint8_t flag, bool set);
  void AddToCounter(uint32_t counter, int64_t n, uint32_t limit);

  SystemSaveData systemData_;
  std::unique_ptr<vrx::savedata::Accessor> accessor_;
  ItemRecord (&items_)[kItemRecordCount] = live_->items;
  bool autoSaveRequested_ = false;
  ActiveVoiceRecord (&activeVoiceHistory_)[kActiveVoiceRecordCount] = live_->activeVoiceHistory;
  SavedActiveVoices savedActiveVoices_;
};

inline constexpr char kMessageBadTacticalBonus[] = "savedata: tactical bonus %u is out of range";
inline constexpr char kMessageDefeatedEnemiesFull[] = "リザルト：これ以上倒した敵を登録出来ません。";
inline constexpr char kMessageMonsterNoteNotSet[] = "モンスター図鑑フラグを設定できません(%s)";
inline constexpr char kMessageMonsterNoteNotFound[] = "モンスター図鑑フラグを取得できません(%s)";
inline constexpr char kMessageSavingNotBuilt[] = "savedata: saving is not built yet (slot %d)";

}  // namespace tenvo::savedata
