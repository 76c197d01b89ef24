// The quest manager: the owner of the player's quests and of the quest screens. It holds the quest
// records with the rules over the quest table that the events and the quest commands use, the
// bracer points and rank, the report voices, and the quest board and report while they are open;
// the refresh brings the quests up to date with the scenario flags at the end of every event.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "core/templates/vrx_singleton.h"
#include "quest/quest_record.h"

namespace tenvo::datatable {
struct QuestRank;
struct QuestTitle;
}  // namespace tenvo::datatable

namespace tenvo::quest {

class Check;
class Report;

class Manager : public vrx::Singleton<Manager> {
 public:
  // Quests numbered up to this one set their scenario flag when they start.
  static constexpr uint32_t kLastFlaggedQuest = 150;
  // The global work that keeps the highest bracer-point total ever reached.
  static constexpr uint32_t kWorkHighestPoints = 18;
  // The report voice group whose entry a script picks, and the rank of the fixed voice.
  static constexpr int32_t kVoiceGroupScripted = 4;
  static constexpr int32_t kTopRank = 8;
  // The report screen sets it when it closes; every refresh clears it.
  static constexpr uint32_t kFlagReportClosed = 382;
  // Run to its end with the quest id in the refresh that fails a quest.
  static constexpr char kFailedProcess[] = "system.QuestFailedProcess";

  Manager();
  // Deletes the open report, then the open board.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // ---- The quest screens ----
  // Creates the quest board for the map, makes it the manager's board and starts it; false (and
  // nothing made) while a board is open.
  bool OpenBoard(const char* mapName);
  // Creates the report screen with the style and the quests the script named (ids of 256 or more
  // are left out; none named: the report collects the quests ready to report), marks the named
  // quests listed and starts it; false (and nothing changed) while a report is open.
  bool OpenReport(int32_t style, const uint32_t* quests, uint32_t count);
  // The field update's service: steps the open report, deleting it in its final state, then the
  // open board likewise.
  void UpdateScreens(float dt);
  Report* GetReport() const { return report_.get(); }
  Check* GetBoard() const { return board_.get(); }
  // The result the script's report wait answers.
  int32_t reportResult = -1;

  // Adds the points of every reported quest (its base points and its bonus) to `total`, raises
  // the global work of the highest total, and sets `rank` to the id of the last rank row whose
  // threshold the total reaches (0 when none).
  void ComputeBracerRank(int32_t* total, int32_t* rank);
  // The voice id of a report voice: group 0-4 of the voice row of `key` (0 without one), its entry
  // drawn with `random` except where the group's rule picks it; 0 for an empty list or a group
  // outside 0-4.
  int32_t SelectReportVoice(uint32_t key, int32_t group, int32_t variant, std::mt19937& random);
  // The quest table's rank rows: their count and row i (null beyond the count).
  static uint32_t GetRankCount();
  static const datatable::QuestRank* GetRank(uint32_t i);
  // The first rank row of the rank id; null when none.
  static const datatable::QuestRank* FindRank(int32_t rankId);

  // Brings the quests up to date with the scenario flags: per quest id with a title row, an
  // automatic quest (above kLastFlaggedQuest) whose appear flag is set and that has no accept flag
  // becomes accepted (and started without a start flag; reported once its linked quest is); a set
  // start flag accepts and starts a quest that is not over; a taken quest that is neither cleared
  // nor failed fails by its expire flag (only while not started) or its withdraw flag, and then
  // runs kFailedProcess with its id to its end. Then AddReachedSteps, and scenario flag
  // kFlagReportClosed is cleared.
  void RefreshQuests();
  // For each title row in table order whose appear flag is 0 or set, the steps (1..31) of the
  // quest's text rows whose reach flag is set are added.
  void AddReachedSteps();

  // ORs the low 8 bits into the quest's state; a value of exactly kQuestReported also sets the
  // done-once byte and recounts the done-quests achievement work, and exactly kQuestStarted on a
  // quest up to kLastFlaggedQuest runs the link's start (its accept flag, the start message and the
  // start voice). False for an id that names no record.
  bool SetQuestState(uint32_t quest, uint32_t bits);
  // Clears the low 8 bits from the quest's state.
  void ClearQuestStateBits(uint32_t quest, uint32_t bits);
  // QuestRecord::Fail on the quest's record (never runs kFailedProcess).
  void FailQuest(uint32_t quest);
  // QuestRecord::AddStep, ClearStep and TestStep on the quest's record, if it has one.
  void AddQuestStep(uint32_t quest, uint32_t step);
  void ClearQuestStep(uint32_t quest, uint32_t step);
  bool HasQuestStep(uint32_t quest, uint32_t step) const;
  // Whether the quest's state has any of the low 8 bits.
  bool TestQuestState(uint32_t quest, uint32_t bits) const;
  // Adds to the bonus points, held within 0..65535 (a wrap would erase earned points).
  void AddBonusPoints(uint32_t quest, int16_t points);
  uint16_t GetBonusPoints(uint32_t quest) const;
  // Adds to the value only scripts read, wrapping in 32 bits.
  void AddQuestCounter(uint32_t quest, int32_t amount);
  // The mira reward of the quest's title row; 0 without one.
  static int32_t GetMiraReward(uint32_t quest);
  // Whether a title row whose appear flag is 0 or set names a quest that is cleared and not yet
  // reported.
  bool HasQuestToReport() const;

  // The quest table's title rows: their count and row i (null beyond the count or without a table).
  static uint32_t GetTitleCount();
  static const datatable::QuestTitle* GetTitle(uint32_t i);
  // The first title row whose id equals the low 16 bits of the quest id; null when none.
  static const datatable::QuestTitle* FindTitle(uint32_t quest);

  // The objective: the text of the first navigation row whose flags hold (its alternate text when
  // `alternate` and that text is not empty); null when no row holds or without a table. The same
  // pointer while the objective is unchanged.
  static const char* GetCurrentNaviText(bool alternate);

  // A new game's quests: every record cleared.
  void Reset() { quests.Reset(); }

  QuestBook quests;

 private:
  std::unique_ptr<Report> report_;
  std::unique_ptr<Check> board_;
};

}  // namespace tenvo::quest
