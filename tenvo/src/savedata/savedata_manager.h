// The save-data manager: the singleton that owns the game state kept from one run to the next:
// the live play-data image, whose regions the game's records are (each member below that names a
// record is that region or a view over it), the battle's retry image and the carried-over image,
// the settings record, the save and load flow over the platform's accessor, the save screens' icons
// and thumbnail, and the texts that describe a save on its slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "battlestatus/battlestatus_record.h"
#include "core/savedata/savedata_accessor.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_message_log.h"
#include "savedata/savedata_minimap_log.h"
#include "savedata/savedata_position_trail.h"
#include "savedata/savedata_saveload_state.h"
#include "savedata/savedata_weeding.h"

namespace vrx {
class BinaryResource;
class RenderTarget;
}  // namespace vrx

namespace tenvo::savedata {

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
  // A monster was noted in the notebook (the notebook's count is recounted).
  void (*monsterNoted)() = nullptr;
  // A dish was made for the first time.
  void (*firstCooked)(uint32_t id) = nullptr;
};

// The field's current party list as the member registry reads it: the members in list order
// (chr id and flag word) and the number of active places.
struct CurrentPartyView {
  static constexpr uint32_t kCapacity = 64;
  uint32_t count = 0;
  uint32_t activeCount = 0;
  int32_t chrIds[kCapacity] = {};
  uint32_t flags[kCapacity] = {};
};

// What the battle-record accessors read and tell of the modules above the save data: the field's
// current party list (false without a field), the battle manager's tactical-bonus exclusion bit,
// and an obtained tactical bonus for the system log (the game UI queues its line). The field, the
// battle manager and the game UI install their parts while they exist; unset, the party reads as
// empty, no bonus is excluded and no line is queued.
// The regions of a save image that modules above the save data fill (Manager::BuildSaveImage): the
// script stores (scenario flags, talk flags, global work); the field's records (the map's name
// when no scene name was chosen, the leader's pose, the camera angles, the party lists and their
// index, the battle's two field words, the charas and the monster areas' spawn records and
// monsters); the active voices' queued story voices (Manager::StoreActiveVoices); and the quest
// book. A missing link leaves its regions as the copy of the live image.
struct ImageLink {
  void (*writeScriptStores)(GameSaveData& image) = nullptr;
  void (*writeField)(GameSaveData& image) = nullptr;
  void (*storeActiveVoices)() = nullptr;
  const quest::QuestBook* (*questBook)() = nullptr;
};

// What the settings reach above the save data: a settings record applied to the sound volumes, the
// UI's message options, the graphics options and the mouse input; the soundtrack switched to a set.
// A missing part is logged once and its settings stay as they were.
struct SettingsLink {
  void (*applySystemData)(const SystemSaveData& record) = nullptr;
  void (*switchMusicSet)(int32_t set) = nullptr;
};

struct BattleRecordLink {
  bool (*readCurrentParty)(CurrentPartyView* out) = nullptr;
  bool (*tacticalBonusExcluded)() = nullptr;
  void (*tacticalBonusObtained)(uint32_t id) = nullptr;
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
  // Release.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Asks for an autosave (flow state kAutoSave), which the next Update takes. Refused while
  // scenario flag kFlagNoAutoSave is set, while the flow is not idle and while the cool-down runs;
  // an accepted request starts a kAutoSaveCoolDown cool-down, so a burst of asks saves once.
  void RequestAutoSave();
  // An autosave was accepted and the next Update has not taken it yet.
  bool IsAutoSaveRequested() const { return flow_->IsPending(SaveLoadState::kAutoSave); }
  static constexpr uint32_t kFlagNoAutoSave = 14;
  static constexpr float kAutoSaveCoolDown = 5.0f;

  // Takes a settings record (the flow's read of the stored one, or its defaults): copies it, gives
  // the gauges whose set marker (bytes 581, 583, 585) is 0 their defaults (camera distance 3,
  // message speeds 5) with the marker set, brings every option into its row's range
  // (BoundConfigOptions, with a message for each); sets the engine's parts (the pad's stick factors, the
  // confirm button 265 with control_flags bit 1 else 264, keyboard and mouse off with bit 5, running
  // in the background without bit 7), then hands the record to settingsLink.applySystemData for the
  // modules above the save data (volumes, text size, graphics, the mouse input of bit 0).
  void ApplySystemData(const SystemSaveData& record);
  // The pad's stick factor of a sensitivity gauge (0..10): 0.5 to 0.9, never above 1.
  static float StickFactor(uint8_t gauge);
  // Stores the soundtrack set (0 the first, 1 and 2 the others) and switches the music to it
  // through settingsLink.switchMusicSet.
  void SetBgmSet(int32_t set);
  // What the settings reach above the save data; the application installs it.
  static inline SettingsLink settingsLink;

  SystemSaveData& GetSystemData() { return systemData_; }
  const SystemSaveData& GetSystemData() const { return systemData_; }

  // Once per frame: steps the flow, then the accessor; writes the settings once they are dirty and
  // the flow is idle (a write that cannot start stays dirty); adds dt to the live image's play time
  // and lowers the autosave cool-down by dt, not below 0.
  void Update(float dt);
  // Seconds before another autosave may be asked for.
  float autoSaveCoolDown = 0.0f;
  // The settings changed since they were last written.
  bool systemDataDirty = false;
  // The platform's save-data accessor, handed over once by the application: the manager owns it,
  // the flow sets it up and drives it, and the manager steps it every frame.
  void SetAccessor(vrx::savedata::Accessor* accessor);
  vrx::savedata::Accessor* GetAccessor() const { return accessor_.get(); }
  // The flow's requests; each is entered at the flow's next update and replaces one not entered.
  // Looks for the newest save; then foundSlot, or -1.
  void RequestSearchLatest() { flow_->Request(SaveLoadState::kSearchLatest); }
  // Loads a slot without a dialog.
  void RequestLoadSlot(int32_t slot);
  // Opens the save dialog in a mode (0 normal, 1 chapter interval, 2 clear data) with the
  // thumbnail as it stands, read back and PNG-encoded now; clears the dialog-finished byte. Taken
  // only while the flow and the accessor are idle (the save buffer and the thumbnail's PNG may be
  // the accessor's until then): false, logged, otherwise.
  bool RequestSave(int32_t mode);
  // Opens the load dialog over the normal slots (mode 0) or the clear data (1); idle only, as above.
  bool RequestLoad(int32_t mode);
  // The flow and the accessor are idle: a dialog request would be taken now. A menu command that
  // waits for a running save (an autosave) asks this each frame, and asks for its dialog once true.
  bool IsFree() const;
  // Writes one slot without a dialog (a chapter-interval save, slot kFirstChapterSlot + n).
  void RequestSaveSlot(int32_t slot);
  // Draws the whole current frame scaled into the thumbnail target (its size times the screen's
  // over the design size), under the render lock; nothing without a device, a frame or a target.
  // Asked on the parallel update thread, which holds the application's lock, the capture waits for
  // the next render preparation (CapturePendingThumbnail): the main thread takes the render lock
  // before the application's, so taking it here could deadlock.
  void CaptureThumbnail();
  // Runs a capture the update thread asked for; on the main thread, under the render lock.
  void CapturePendingThumbnail();
  // The PNG file of the thumbnail RequestSave read back last, or null.
  const void* GetThumbnailPng(uint64_t* size) const {
    *size = thumbnailPngSize_;
    return thumbnailPng_;
  }

  // The save screens' icons, from the resource cache.
  enum Icon : uint32_t { kIconSave, kIconSystem, kIconBackup, kIconAuto, kIconClear, kIconCount };
  // The image "system/<name>.png", or "system/<name>_en.png" when text_language is not 0; null
  // when it cannot be loaded. The caller hands it back to the cache.
  vrx::BinaryResource* LoadSystemIcon(const char* name) const;
  // false: loads the five icons and makes the saving indicator's layout (group 78); true: hands
  // them back and releases the layout.
  void LoadSaveMenuIcons(bool release);
  const vrx::BinaryResource* GetIcon(Icon icon) const { return icon < kIconCount ? icons_[icon] : nullptr; }
  // Hands back everything the constructor and the icon loads took: the accessor, the flow with the
  // saving indicator, the thumbnail target and PNG, the icons. The destructor runs it.
  void Release();

  // Script global work 13 (an integer's low byte, a float's whole part, else 0) into the settings'
  // title progress, which is then written.
  void StoreTitleProgress();
  // A save's texts on its slot. The title: the current chapter's name, padded with spaces to 40
  // display columns together with the difficulty's name (global work 10) after it. The subtitle:
  // the chapter row's place (and second name) in modes 1 and 2, else or without a row the map's
  // display name. The detail: the current objective, the listed party members (up to four lines,
  // each name padded to 22 columns with the level) and the play time padded to 24 columns
  // ("999:59:59" from 1,000 hours). Columns: ASCII one each, other characters two.
  void BuildSaveTitle(vrx::StaticString<128>& out) const;
  void BuildSaveSubtitle(vrx::StaticString<128>& out, int32_t mode) const;
  void BuildSaveDetail(vrx::StaticString<1024>& out) const;
  // The current map's display name for the subtitle; the field installs it while it exists.
  static inline const char* (*mapDisplayName)() = nullptr;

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

  // The achievement byte of a save index below kAchievementCount: set ORs in `bits` (bit 0 by
  // default: achieved; bit 1: its reward received); the test is
  // whether the byte is not zero. Other indices log kMessageBadAchievementIndex; the set stores
  // nothing and the test answers false.
  void SetAchievementUnlocked(uint32_t index, uint8_t bits = 1);
  bool IsAchievementUnlocked(uint32_t index) const;
  // The achievement byte of a save index (bit 0 achieved, bit 1 its reward received); 0, logged,
  // for an index of kAchievementCount or more.
  uint8_t GetAchievementFlags(uint32_t index) const;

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
  // Marks the dish made at least once and tells the achievement link (its counts of dishes made).
  void SetItemFirstCookDone(uint32_t id) {
    ChangeItemFlag(id, kItemFlagFirstCooked, true);
    if (id < kItemRecordCount && achievementLink.firstCooked != nullptr) achievementLink.firstCooked(id);
  }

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
  // Entry `index` of the message-log ring; null, with kMessageActiveVoiceIndexOver (the same
  // text), for an index of kMessageLogEntryCount or more.
  const MessageLogEntry* GetMessageLog(uint32_t index) const;
  // The story voices kept with the game (the save image's builder stores them; ids beyond the
  // capacity are dropped) with the first one's progress; taking them empties the list, so that
  // they are queued again once.
  void StoreActiveVoices(const int32_t* ids, uint32_t count, bool firstRecorded, uint32_t progress = 0);
  SavedActiveVoices TakeSavedActiveVoices();
  // Told the page the message log should open at whenever a line is logged; the field map, which
  // sits above the save data and keeps that page, installs it while it exists.
  static inline void (*setMessageLogPage)(uint32_t page) = nullptr;
  MessageLogEntry (&messageLog)[kMessageLogEntryCount] = live_->messageLog;

  // Told the id after AddItem or RemoveItem changed an item record; the script manager, which
  // sits above the save data, installs it when it is made (it runs "system.OnItemCountChanged").
  static inline void (*itemCountChanged)(uint32_t id) = nullptr;

  // The save and load flow; the application, the title and the game over read its results.
  std::unique_ptr<SaveLoadState> flow_ = std::make_unique<SaveLoadState>(*this);
  SaveLoadState& saveLoad = *flow_;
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
  std::atomic<bool> thumbnailPending_{false};
  // The minimap's visited nodes per map key.
  MiniMapLog& miniMapLog = live_->miniMapLog;
  // MiniMapLog::SetVisited and IsVisited: a node of 204 or more and a full log are refused with
  // their messages.
  bool SetMiniMapNodeVisited(int32_t mapKey, uint32_t node) { return miniMapLog.SetVisited(mapKey, node); }
  bool IsMiniMapNodeVisited(int32_t mapKey, uint32_t node) const { return miniMapLog.IsVisited(mapKey, node); }
  // The leader's recent positions (PositionTrail says which are kept).
  void RecordPositionTrail(const vmath::Vector3& position) { positionTrail.Record(position); }
  PositionTrail& positionTrail = live_->positionTrail;
  // The cut plants of the two places cut in last.
  WeedingRecord& weeding = live_->weeding;
  // Sets or clears the cut mark of a plant of the map: the map's weeding base plus the plant's
  // index, below WeedingSlot::kFlagCount (else kMessageWeedingFlagOutOfRange and false).
  bool SetWeedingFlag(uint32_t mapKey, uint32_t weedingBase, uint32_t index, bool set);

  // ---- Monster notebook and tactical bonuses (savedata_battle_records.cpp) ----
  static constexpr uint32_t kTacticalBonusCount = 32;
  static constexpr uint32_t kMaxMonsterNotes = kMonsterNoteCount;
  // A monster met in a fight, with the highest level it was met at (the value), kept in the
  // notebook entry of its notebook number; kRegistered: the monster counts as known (a loaded
  // entry may lack it).
  using MonsterNote = MonsterNoteEntry;
  // Notes the monster as registered: a registered entry keeps the larger value, another takes
  // it; a value of 0 stands for the monster's adjusted level (its status row's level through
  // battle::Status::GetAdjustedEnemyLevel). Tells the achievement link. A monster without a
  // notebook number below kMaxMonsterNotes in the note-menu table or without a status row is
  // refused with kMessageMonsterNoteNotSet.
  bool SetMonsterNoteFlag(const char* monsterName, int32_t value);
  // The notebook entry of the monster; null, with kMessageMonsterNoteNotFound, without a
  // notebook number below kMaxMonsterNotes.
  const MonsterNote* GetMonsterNoteFlag(const char* monsterName) const;
  // Stores `value` as the bonus's progress; once it reaches the battle-sys table row's threshold
  // the bonus is obtained once more (progress cleared, logged, the link told for the system log)
  // and true is answered. False while the battle excludes tactical bonuses, at the row's maximum
  // count, below the threshold, and for an id without a row (kMessageTacticalBonusNotFound).
  bool AddTacticalBonus(uint32_t id, int32_t value);
  // The progress the next step of a bonus reaches: its stored progress plus one (1 for an id of
  // kTacticalBonusCount or more).
  int32_t NextTacticalBonusProgress(uint32_t id) const {
    return id < kTacticalBonusCount ? tacticalBonuses[id].lastProgress + 1 : 1;
  }
  // Zeroes the 32 counters.
  void ResetTacticalBonus();
  // 10 plus the rate of every bonus obtained at least once.
  int32_t GetTacticalBonusTotal() const;
  // Applies a dish's bonus (the note-menu table's cooking row of the dish: status change kind
  // and value) to the roster record of every character of the table's bonus list; false when
  // the dish has no row. The notebook's cooking calls it on a dish's first making.
  bool ApplyItemToParty(uint32_t dishId);
  static inline BattleRecordLink battleRecordLink;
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
  // Seconds the play has spent in field battles, grown by the battle manager's frame; not kept in
  // the save image.
  float fieldBattleTime = 0.0f;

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
    // Something to show: a defeated enemy that gives experience, an item, experience from a
    // skill, or sepith whose gains do not cancel out.
    bool HoldsResult() const {
      int64_t sepith = 0;
      for (const int32_t gain : sepithGains) sepith += gain;
      return defeatedEnemies[0].experience != 0 || items[0].itemId != 0 ||
             experience[0].chrId != kBattleResultNoChara || sepith != 0;
    }

   private:
    savedata::BattleRecord& stored_;

   public:
    int32_t (&sepithGains)[kSepithKindCount];       // each within ±kSepithGainLimit
    int32_t (&bonusSepithGains)[kSepithKindCount];  // likewise
    savedata::BattleRecord::Drop (&items)[kBattleResultDropCount];
    DefeatedEnemy (&defeatedEnemies)[kBattleRecordEnemyCount];
    Experience (&experience)[kExperienceCount];
    // The party's entries with their participation bits (kParticipation*).
    BattleResultChara (&party)[kBattleResultCharaCount] = stored_.registry;
    // The battle's kBattleFlag* bits.
    uint32_t& flags = stored_.battleFlags;
    Defeated defeated[kDefeatedCount] = {};
  };
  BattleRecord battleRecord{live_->battleRecord};
  // Lists a defeated enemy in the first free entry of the battle record, with the low byte of
  // `bits` added to its flags; the name is cut to fit; then the party's members are registered
  // beside it (UpdateMemberRegistry). False for chr id 0, and with the message when every entry
  // is taken.
  bool RegisterDefeatedEnemy(const DefeatedEnemy& enemy, uint32_t bits);
  // Adds to the item's drop entry, else the first free one (item 0), then UpdateMemberRegistry;
  // false for item 0, and with kMessageDefeatedEnemiesFull when every entry is taken.
  bool RegisterItemDrop(int32_t itemId, int32_t count);
  // Adds to the chara's experience entry, else the first free one, then UpdateMemberRegistry;
  // false with kMessageGainedExpFull when every entry is taken.
  bool RegisterGainedExp(uint32_t chrId, int32_t experience);
  // Marks every member of the field's current party list in record A's member registry (its own
  // entry, else the first free one; none: the member is skipped) with the participation bits of
  // its place and flags (kParticipation*), then orders the registry: used entries first, in the
  // order of the party list, then the free ones.
  void UpdateMemberRegistry();
  // At the battle result: record A into record B, B's registry rebuilt from the result's chara
  // records (at most kBattleResultCharaCount; more, dropped, log kMessageResultLogShort), then
  // record A reset.
  void UpdateResultLog(const BattleResultChara* records, uint32_t count);
  static constexpr uint32_t kParticipationFront = 0x1;
  static constexpr uint32_t kParticipationBack = 0x2;
  static constexpr uint32_t kParticipationReserve = 0x4;
  static constexpr uint32_t kParticipationGuest = 0x8;
  static constexpr uint32_t kParticipationFlag100 = 0x10;
  static constexpr uint32_t kParticipationBenched = 0x20;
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
  // A new game that inherits from the carried-over image (savedata_carry_over.cpp): the story
  // records (scenario flag 305, achievements, the achievement works, the carried flag ranges
  // OR-ed in, the quests' done-once bytes, the roster's kept status ranges, the item counts and
  // the notebook), or the party (scenario flag 306 and the roster's growth ranges). Roster
  // records are carried only for carried ids other than 0xFFFF. Their calls wait on the title
  // screen's inheriting new game.
  void CarryOverScenario();
  void CarryOverRoster();
  // The quest book's done-once bytes taken from the carried-over quests; the quest manager,
  // which sits above the save data, installs it while it exists.
  static inline void (*carryQuestsDoneOnce)(const quest::QuestRecord* carried) = nullptr;
  // The live image and the battle-retry image as bytes (kPlayDataSize each).
  uint8_t* GetPlayData() { return reinterpret_cast<uint8_t*>(live_.get()); }
  uint8_t* GetRetryBlock() { return reinterpret_cast<uint8_t*>(retry_.get()); }
  // Builds a save image (mode 0 normal, 1 chapter interval) from the live image and the modules
  // that keep their records apart: the live image copied with the header of a written image, the
  // snapshot regions cleared to their sentinels, then the script stores, the scene name (mode 1:
  // the current chapter row's; else, or without one, the map's), the field's records, the quest
  // book and the queued story voices through imageLink, and the checksum. False, nothing written,
  // for the live image itself and another mode.
  bool BuildSaveImage(GameSaveData& image, int32_t mode);
  // What BuildSaveImage reads of the modules above the save data; the application installs it.
  static inline ImageLink imageLink;

  // ---- Game state ----
  // The field-battle block of the live image.
  GameState& gameState = live_->fieldBattle;
  // The notebook's page record of an index (kNotePageRecordCount of them); null beyond.
  NotePageRecord* GetNotePageRecord(uint32_t index) {
    return index < kNotePageRecordCount ? &live_->notePages[index] : nullptr;
  }
  // Indexed by kLastHelpField and kLastHelpBattle: the notebook's page records 4 and 5.
  LastHelpRecord (&lastHelp)[2] = *reinterpret_cast<LastHelpRecord(*)[2]>(&live_->notePages[kNotePageLastHelp]);

  // ---- Sepith picked up on the field ----
  // The eight sepith counters, which the field's drops raise; the field keeps each at
  // kSepithLimit at most.
  uint32_t (&sepithObtained)[kSepithKindCount] = *reinterpret_cast<uint32_t(*)[kSepithKindCount]>(&live_->counters[kCounterSepith]);

 private:
  void DrawThumbnail();
  // Whether a part of settingsLink is installed; a missing one is logged the first time (`bit`
  // remembers it).
  bool SettingsLinkInstalled(bool installed, uint32_t bit, const char* what);
  // Whether the flow and the accessor are idle; a request made otherwise is logged.
  bool FlowFree(const char* request) const;
  bool ChangeItemCount(uint32_t id, int64_t n);
  bool HasItemFlag(uint32_t id, uint8_t flag);
  void ChangeItemFlag(uint32_t id, uint8_t flag, bool set);
  void AddToCounter(uint32_t counter, int64_t n, uint32_t limit);

  SystemSaveData systemData_;
  std::unique_ptr<vrx::savedata::Accessor> accessor_;
  vrx::BinaryResource* icons_[kIconCount] = {};
  uint8_t* thumbnailPng_ = nullptr;
  // The PNG of the last capture, written on the main thread and copied by RequestSave.
  plat::Mutex capturedPngMutex_;
  uint8_t* capturedPng_ = nullptr;
  uint64_t capturedPngSize_ = 0;
  uint64_t thumbnailPngSize_ = 0;
  ItemRecord (&items_)[kItemRecordCount] = live_->items;
  // The settings links already told missing, one bit each.
  uint32_t missingSettingsLinks_ = 0;
  // The image links already told missing, one bit each, so that each is logged once.
  uint32_t missingImageLinks_ = 0;
  ActiveVoiceRecord (&activeVoiceHistory_)[kActiveVoiceRecordCount] = live_->activeVoiceHistory;
  SavedActiveVoices savedActiveVoices_;
};

inline constexpr char kMessageTacticalBonusNotFound[] = "リザルト：タクティカルボーナステーブルが見つかりません(id = %d)";
inline constexpr char kMessageDefeatedEnemiesFull[] = "リザルト：これ以上倒した敵を登録出来ません。";
inline constexpr char kMessageGainedExpFull[] = "リザルト：これ以上獲得した経験値を登録出来ません。";
inline constexpr char kMessageResultLogShort[] = "update result log is not enough chr info";
inline constexpr char kMessageWeedingFlagOutOfRange[] = "草刈りフラグに範囲外アクセスしようとしています。草の数が多すぎ。(%d)";
inline constexpr char kMessageMonsterNoteNotSet[] = "モンスター図鑑フラグを設定できません(%s)";
inline constexpr char kMessageMonsterNoteNotFound[] = "モンスター図鑑フラグを取得できません(%s)";
inline constexpr char kMessageSettingsLinkMissing[] = "savedata: no %s is installed; the setting is kept";

}  // namespace tenvo::savedata
