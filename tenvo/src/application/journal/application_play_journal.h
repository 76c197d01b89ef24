// The play journal: while a recorded input drives the program, the milestones of the run (the
// title's menu, the maps entered with their boxes and monsters, the messages shown, the battles and
// their results, the camp menu's pages, the equipment, quartz, arts cast and formation swaps in the
// camp, the option screen's changes, key bindings, saved settings and language changes, saves and
// loads with what their images hold, the mira and sepith as they move, the shop's tabs and deals,
// the effects seen playing on each map and in each battle, effects asked for that were never
// loaded, what happens to the field's actors: terrain detail,
// grid cells, cut plants, broken objects, drops, items, look points, ladders, healing, rolls and
// field attacks, the monsters' kinds and the minimap's nodes, the notebook's pages and refusals,
// the quests' states, steps and objective, and the story's events, cutscenes, balloons, message log
// and staging) are written to the log, one line each with the frame they were seen in, so that a
// watcher or a test can follow what the input did. Stepped by the update after the states; it only
// reads the managers and the application.
#pragma once

#include <cstddef>
#include <cstdint>

#include "application/journal/application_play_journal_battle.h"
#include "application/journal/application_play_journal_cards.h"
#include "application/journal/application_play_journal_items.h"
#include "application/journal/application_play_journal_minigame.h"
#include "application/journal/application_play_journal_notebook.h"
#include "battlestatus/battlestatus_record.h"
#include "core/text/vrx_format.h"
#include "core/text/vrx_string.h"
#include "savedata/savedata_game_data.h"
#include "shell/shell_key_config.h"

namespace tenvo {
class Application;
namespace campmenu {
class OptionMenu;
}  // namespace campmenu
namespace fieldmap {
class Manager;
}  // namespace fieldmap
namespace shop {
class Menu;
}  // namespace shop

class PlayJournal {
 public:
  // Whether the run is journalled: the environment names a recorded input (played, or refused
  // with the run going on without it).
  static bool IsWanted();

  // Looks at the managers and the application once a frame and writes what changed.
  void Step(const Application& application);

  // Writes one line "play: <text>" with the frame number.
  void Write(const char* format, ...) VRX_PRINTF_FORMAT(2, 3);
  // The text as a reader sees it: every tag ("<...>" closed by ">") left out, cut to `size` - 1
  // bytes.
  static void StripTags(const char* text, char* out, size_t size);

  // With VRX_PLAY_CPU=1 in the environment, the journal also writes the process's CPU time, in
  // all and thread by thread, after each of its lines, every second of frames and when a map
  // starts to load ("play-cpu: [frame N] <mark>; wall <ns>; process <ns>; <thread> <ns>; ..."),
  // which scripts/thread_cpu --play cuts into the scenes of the play.
  static constexpr char kCpuVariable[] = "VRX_PLAY_CPU";

  // In a journalled run with VRX_PLAY_CPU=1, records what the files streams open from here (the
  // start of main) to the first frame, where Step writes a "first frame" CPU line and then one
  // "play-file: <offset> <size> <path>" line per open, so that scripts/thread_cpu can read the same
  // bytes as the reference of the start-up. The record stops there: nothing is kept after it.
  static void StartStartUpRecord();

  // The chara's name from the name table, or its id.
  static const char* NameOf(uint32_t chrId, char (&buffer)[16]);

  uint64_t frame = 0;

  // The sepith counters of an image, the seven elements and the plain sepith.
  static constexpr uint32_t kSepithKinds = 8;

  // ---- The purse and the saved state (application_play_journal_state.cpp) ----
  // "<what> state: mira <n>, sepith <counts>, slots <opened>, equipment <member slots>,
  // achievements <received>, dishes <cooked>" for an image saved or loaded, so that a play can
  // compare what a load brings back with what the save before it kept.
  void WriteState(const char* what, const savedata::GameSaveData& image);

 private:
  // Mira and each sepith kind of the live image that moved since the last frame.
  void WriteCounters(const savedata::GameSaveData& live);
  // The shop's service tab under the strip's cursor, each time it changes while the shop is up.
  void WriteShopTab(const shop::Menu* screen);
  // The place, the salves, the achievements unlocked, the party's HP and the map's boxes and
  // monster areas an image holds, the same way for a save and for a load.
  void WriteImage(const char* what, const savedata::GameSaveData& image);
  // The boxes of the map just entered as they stand.
  void WriteField(const fieldmap::Manager& field);
  // While the camp menu or a shop is open: each party member's equipment, quartz and opened
  // orbment slots changed since the last frame, with the values they moved (and a slot emptied
  // once more as unequipped), the HP each member's record changed to, and an art cast from the
  // orbment page with its cost and the HP it gave; the members are first looked at in the
  // screen's first frame.
  void WriteCampChanges(const fieldmap::Manager& field, bool inCamp);
  // A notebook page opened, the notebook closed, an opening refused by its page's flag, and the
  // note shortcut panel shown and hidden.
  void WriteNotebook(const fieldmap::Manager& field);
  // The main note once it takes input: its top page (rank and points), each tab turned to and
  // each quest shown.
  void WriteMainNote(const fieldmap::Manager& field);
  // The help note's topic each time another one is under its cursor while it takes input.
  void WriteHelpNote(const fieldmap::Manager& field);
  // The map menu opened and closed, the travel spot under its lists' cursor, and the fast travel
  // it asked the field for.
  void WriteMapMenu(const fieldmap::Manager& field);
  // The camp's costume page: the member its model shows, and its model view opened and left.
  void WriteCostumePage(const fieldmap::Manager& field);
  // The shop's chara list row under the cursor while a bought piece waits for its wearer: the
  // lines its comparison shows and the frame's width.
  void WriteShopPreview(const shop::Menu& screen);
  // The camp's top page and its formation, a camp a script opened, and swaps in the party list.
  void WriteCampPages(const fieldmap::Manager& field, bool campOpened);
  // The option screen of the title or of the camp's system page: its opening, each setting it
  // changed with the row under its cursor, the difficulty, the key bindings of its key list, the
  // settings written, the text language and the graphics options the field applied.
  void WriteOptions(const fieldmap::Manager& field, const Application& application);
  static const campmenu::OptionMenu* FindOptionMenu(const fieldmap::Manager& field, bool* fromTitle);
  // The state bits each quest gained, the steps it reached, the quest board's opening, the quests
  // taken on it and its closing, the report's opening, the quests it paid, its rank-ups and its
  // closing, and the objective when it changed;
  // `quiet` takes them up without a line (the title's new game and a save's restore during a map
  // load are not the play's progress).
  void WriteQuests(bool quiet);
  // The text of the slot dialog's page counter ("" without the dialog). The counter found is kept
  // while its layout stays loaded, so that the dialog's frames do not search every layout's tree.
  const char* FindDialogCounter();
  // One "play-cpu:" line, when the environment asks for them.
  void WriteCpu(const char* mark);
  // The start-up's mark and the files it opened, at the first frame.
  void WriteStartUp();
  // Each effect data id seen playing, once per place ("on <map>", "in the battle", "on the
  // title", "before a map"), and each id an effect was asked for without data.
  void WriteEffects(const char* place);

  int8_t cpuWanted_ = -1;  // -1 until the environment is read
  // ---- application_play_journal_story.cpp ----
  void StepStory(const fieldmap::Manager& field);
  void StepEvents();
  void StepCutscene(const fieldmap::Manager& field);
  void StepSpeech();
  void StepMessageLog(const fieldmap::Manager& field);
  void StepStaging();
  // "<kind>: <speaker>: <text without its tags>".
  void WriteSpoken(const char* kind, const char* speaker, const char* text);

  // ---- The field world's actors (application_play_journal_field.cpp) ----
  // What was last seen of one actor: its state, or a bit set of up to 256 placements.
  struct Seen {
    const void* actor = nullptr;
    int32_t state = 0;
    uint64_t bits[4] = {};
  };
  static constexpr uint32_t kSeenCapacity = 32;
  // The map just entered: everything it holds is taken as it stands, without lines.
  void StartField(const fieldmap::Manager& field);
  // The lines of what changed on the field since the last frame.
  void StepField(const fieldmap::Manager& field);
  // The record of `actor` in `list` (added when new; null when the list is full).
  static Seen* FindSeen(Seen* list, uint32_t* count, const void* actor);
  // The plants cut, the objects broken and the minimap nodes visited of map `scene` in `image`,
  // each part with its leading ", " ("" when the map has none of them).
  static void AppendFieldRecords(const savedata::GameSaveData& image, const char* scene, vrx::StaticString<200>* out);

  int32_t titleState_ = -1;
  int32_t fieldState_ = -1;
  // The minimap's shown map as last written (-1 none).
  int32_t minimapMap_ = -1;
  // The shown map's regions faded in as visited, as last written; the overlays seen drawn.
  uint32_t minimapVisited_ = 0;
  bool minimapOverlaysSeen_ = false;
  // The shown map's scene name, and whether the renderer has drawn it into its target.
  vrx::StaticString<32> minimapName_;
  bool minimapDrawn_ = false;
  // The ids of the icons the minimap showed, as last written.
  vrx::StaticString<128> minimapIcons_;
  vrx::StaticString<128> minimapSpots_;
  int32_t campState_ = -1;
  int32_t costumeState_ = -1;
  uint32_t costumeChara_ = 0xFFFF;
  bool costumeKeyHelp_ = true;
  // The model view's camera (x offset, height, distance) as last seen, written once it holds still.
  float costumeCamera_[3] = {};
  bool costumeCameraMoving_ = false;
  int32_t costumePreviewState_ = -1;
  // The map menu as last seen: open, the travel it chose (spot id, 0 none), the spot selected in
  // its lists or on its view, the map it shows and its view's kind (0 none, 1 local, 2 region,
  // 3 world).
  bool mapMenuOpen_ = false;
  int32_t mapMenuJump_ = 0;
  const void* mapMenuSpot_ = nullptr;
  const void* mapMenuMap_ = nullptr;
  int32_t mapMenuView_ = 0;
  bool mapMenuSpotsWritten_ = false;
  // The notebook's page shown (its menu id, 0 none) and whether a notebook is up.
  int32_t notePage_ = 0;
  bool noteOpen_ = false;
  // The main note's tab and quest last written while it takes input; -1 while it is not.
  int32_t mainNoteCategory_ = -1;
  int32_t mainNoteQuest_ = -1;
  int32_t helpTopic_ = -1;
  bool helpTopicIsTip_ = false;
  uint32_t noteRefusals_ = 0;
  // Each quest's state bits and step mask, and the objective, as last written.
  uint8_t questStates_[256] = {};
  uint32_t questSteps_[256] = {};
  const char* objective_ = nullptr;
  // The open report's state last seen; -1 while none is open.
  int32_t reportState_ = -1;
  // A board is open, and its opening was written (once its layout step had run).
  bool boardSeen_ = false;
  bool boardAnnounced_ = false;
  // The same of the report screen.
  bool reportSeen_ = false;
  bool reportAnnounced_ = false;
  // The note shortcut panel's state last seen.
  int32_t noteShortcut_ = 0;
  int32_t shopState_ = -1;
  // The shop screen whose deals were written, and the serial of its last one written.
  const void* shopScreen_ = nullptr;
  uint32_t shopDeal_ = 0;
  int32_t shopTab_ = 0;
  uint32_t shopEquip_ = 0;
  uint32_t shopPreview_ = 0;
  vrx::StaticString<32> enteredMap_;
  vrx::StaticString<256> message_;
  bool itemsSeen_ = false;
  uint16_t itemCounts_[savedata::kItemRecordCount] = {};
  bool countersSeen_ = false;
  uint32_t mira_ = 0;
  uint32_t sepith_[kSepithKinds] = {};
  uint8_t battleActive_ = 0;
  // The enemies the running battle's record names as defeated, as last seen while it ran: a result
  // dialog resets the record before the battle ends.
  vrx::StaticString<200> battleDefeated_;
  int32_t monsters_ = -1;
  int32_t saveState_ = -1;
  uint32_t saveFailures_ = 0;
  vrx::StaticString<32> dialogCounter_;
  // Fixed capacities: a place's effects past the first kEffectsSeen and missing ids past the
  // first kMissingEffects are not named again.
  static constexpr uint32_t kEffectsSeen = 64;
  static constexpr uint32_t kMissingEffects = 32;
  vrx::StaticString<48> effectPlace_;
  uint32_t effectsSeen_[kEffectsSeen] = {};
  uint32_t effectsSeenCount_ = 0;
  uint64_t missingRequests_ = 0;
  uint32_t missingEffects_[kMissingEffects] = {};
  uint32_t missingEffectCount_ = 0;
  const void* counterLayout_ = nullptr;
  const void* counterText_ = nullptr;

  // A member of the current party as the last frame left it.
  struct MemberSeen {
    uint32_t chrId = battle::Status::kUnusedChrId;
    uint32_t equip[battle::Status::kEquipSlotCount] = {};
    uint32_t quartz[battle::Status::kQuartzSlotCount] = {};
    uint32_t slotLevel[battle::Status::kQuartzSlotCount] = {};
    int32_t hp = 0, maxHp = 0, ep = 0, str = 0;
  };
  static constexpr uint32_t kMembersSeen = 8;
  MemberSeen members_[kMembersSeen];
  bool castSeen_ = false;
  BattleJournal battle_;

  Seen terrains_[kSeenCapacity];
  uint32_t terrainCount_ = 0;
  Seen plants_[kSeenCapacity];
  uint32_t plantCount_ = 0;
  Seen objects_[kSeenCapacity];
  uint32_t objectCount_ = 0;
  Seen drops_[kSeenCapacity];
  uint32_t dropCount_ = 0;
  Seen fieldMonsters_[kSeenCapacity];
  uint32_t fieldMonsterCount_ = 0;
  Seen followers_[kSeenCapacity];
  uint32_t followerCount_ = 0;
  // One bit per grid cell that is loaded, per field item row taken, per minimap node visited.
  uint64_t gridCells_ = 0;
  uint64_t fieldItems_ = 0;
  uint64_t nodes_[4] = {};
  int32_t playerState_ = -1;
  bool justAvoiding_ = false;
  uint32_t examineCount_ = 0;
  // While set, what changed is taken without lines.
  bool quiet_ = false;
  // The healing device whose process runs, until it has ended; null when none.
  const void* healing_ = nullptr;

  int32_t orbmentState_ = -1;
  bool refusalSeen_ = false;
  uint32_t autoEquipChara_ = battle::Status::kUnusedChrId;
  bool autoEquipChanged_ = false;

  int32_t topState_ = -1;
  uint16_t partyOrder_[kMembersSeen] = {};
  bool partyOrderSeen_ = false;

  const void* optionMenu_ = nullptr;
  savedata::ConfigData config_ = {};
  int32_t difficulty_ = -1;
  const void* keyList_ = nullptr;
  KeyConfig keys_;
  int32_t language_ = -1;
  uint32_t settingsSaves_ = 0;
  bool graphicsPending_ = false;

  ItemPageJournal itemPage_;
  AchievementPageJournal achievementPage_;
  MinigameJournal minigame_;
  NotebookJournal notebook_;

  // The story's lines.
  struct SpokenLine {
    bool used = false;
    uint32_t speaker = 0;
    vrx::StaticString<256> text;
  };
  static constexpr uint32_t kPopupLines = 4;
  int32_t storyEvent_ = 0;
  int32_t skippedEvent_ = 0;
  uint8_t skipChosen_ = 0;
  bool skipMenu_ = false;
  uint32_t cutsceneFrames_ = 0;
  vrx::StaticString<64> cutsceneName_;
  SpokenLine popupLines_[kPopupLines];
  uint32_t popupNext_ = 0;
  vrx::StaticString<256> subtitle_;
  bool messageLogShown_ = false;
  bool mapNameShown_ = false;
  uint32_t nameVisualsShown_ = 0;
  bool calenderShown_ = false;
  uint32_t phonesShown_ = 0;
  bool timeLimitRunning_ = false;
  bool helpShown_ = false;
  CardTableJournal cardTable_;
};

}  // namespace tenvo
