// The play journal's quest lines: the bits each quest gained, the steps it reached, the quest
// board's opening with its offer, the quests taken on it and its closing, the report's opening,
// each quest it shows and pays, its rank-ups with their rewards and its closing, and the
// objective of the moment.
#include <algorithm>
#include <cstdint>

#include "application/journal/application_play_journal.h"
#include "core/text/vrx_string.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_board.h"
#include "notemenu/notemenu_quest_manager.h"
#include "notemenu/notemenu_quest_report.h"
#include "quest/quest_record.h"

namespace tenvo {

// Compares every quest's bits and steps, the board, the report and the objective with the last
// call. With `quiet` set the stored values are still brought up to date but no line is written, so
// those changes do not turn up later as new.
void PlayJournal::WriteQuests(bool quiet) {
  static_assert(sizeof(questStates_) / sizeof(questStates_[0]) == quest::kQuestCount);
  const quest::Manager* quests = quest::Manager::GetInstance();
  if (quests == nullptr) return;
  const quest::Check* board = quests->GetBoard();
  const quest::Report* report = quests->GetReport();
  // -1 stands for no report, so one that has just appeared always differs from the stored state.
  const int32_t reportState = report != nullptr ? report->GetState() : -1;
  // The report has its list once its layout step has run.
  if (report != nullptr && !reportAnnounced_ && reportState > quest::Report::kStateLoad) {
    reportAnnounced_ = true;
    if (!quiet) Write("quest report opened: %u to report", static_cast<uint32_t>(report->GetQuests().GetCount()));
  }
  // The board has its offer once its layout step has run.
  if (board != nullptr && !boardAnnounced_ && board->GetState() > quest::Check::kStateLoad) {
    boardAnnounced_ = true;
    if (!quiet) {
      Write("quest board opened: %s, %u offered", board->GetMapName(),
            static_cast<uint32_t>(board->GetQuestIds().GetCount()));
    }
  }
  static constexpr struct {
    uint8_t bit;
    const char* name;
  } kBits[] = {{quest::kQuestAccepted, "accepted"}, {quest::kQuestStarted, "started"},
               {quest::kQuestCleared, "cleared"},   {quest::kQuestFailed, "failed"},
               {quest::kQuestReported, "reported"}};
  for (uint32_t id = 0; id < quest::kQuestCount; ++id) {
    const quest::QuestRecord& record = *quests->quests.Find(id);
    // Only bits that rose count: 0x03 after 0x01 gives 0x02. A bit that falls writes nothing, but
    // the stored value follows it, so it is reported if it rises again. The step mask works the
    // same way.
    const uint8_t gained = static_cast<uint8_t>(record.state & ~questStates_[id]);
    const uint32_t reached = record.stepMask & ~questSteps_[id];
    questStates_[id] = record.state;
    questSteps_[id] = record.stepMask;
    if (quiet) continue;
    if (gained != 0) {
      vrx::StaticString<96> names;
      for (const auto& bit : kBits) {
        if ((gained & bit.bit) == 0) continue;
        if (!names.IsEmpty()) names.Append(", ");
        names.Append(bit.name);
      }
      // Gained bits outside the table leave the text empty and write no line.
      if (!names.IsEmpty()) Write("quest %u: %s", id, names.CStr());
      // The payment line is limited to quests on the open report's list; a quest marked reported
      // in any other way gets only its bit line.
      const bool onReport = report != nullptr && std::find(report->GetQuests().begin(), report->GetQuests().end(),
                                                           id) != report->GetQuests().end();
      if ((gained & quest::kQuestReported) != 0 && onReport) {
        const datatable::QuestTitle* title = quest::Manager::FindTitle(id);
        // The points are the title's base plus the record's bonus, so a base of 3 and a bonus of 2
        // show as +5. Without a title only the bonus counts.
        const int32_t points = (title != nullptr ? title->basePoints : 0) + record.bonus;
        Write("quest reported: %u mira +%d, points +%d", id, quest::Manager::GetMiraReward(id), points);
      }
      if ((gained & quest::kQuestAccepted) != 0 && board != nullptr) {
        const datatable::QuestTitle* title = quest::Manager::FindTitle(id);
        Write("quest taken: %u %s", id, title != nullptr && title->string8 != nullptr ? title->string8 : "?");
      }
    }
    for (uint32_t step = 0; step < quest::kStepSlotCount; ++step) {
      if ((reached >> step) & 1u) Write("quest %u step %u reached", id, step);
    }
  }
  // Written on entering the state, not while it lasts. reportState_ must keep the previous state
  // until both this check and the next are done.
  if (reportState != reportState_ && reportState == quest::Report::kStateRankShown && !quiet) {
    const datatable::QuestRank* rank = quest::Manager::FindRank(report->GetShownRank());
    Write("rank up: %s, reward %u", rank != nullptr && rank->name != nullptr ? rank->name : "?",
          rank != nullptr ? static_cast<uint32_t>(rank->rewardItem) : 0u);
  }
  if (reportState != reportState_ && reportState == quest::Report::kStateQuest && !quiet) {
    const vrx::Array<uint32_t>& shown = report->GetQuests();
    // An index past the end of the list falls back to quest 0 instead of reading outside the
    // array.
    const uint32_t id = report->GetIndex() < shown.GetCount() ? shown[report->GetIndex()] : 0;
    const datatable::QuestTitle* title = quest::Manager::FindTitle(id);
    Write("quest report shows: %s, %d mira", title != nullptr && title->string8 != nullptr ? title->string8 : "?",
          quest::Manager::GetMiraReward(id));
  }
  reportState_ = reportState;
  if (report == nullptr && reportSeen_ && !quiet) Write("quest report closed");
  reportSeen_ = report != nullptr;
  // Clearing the mark lets the next report announce itself; the board's mark is cleared likewise
  // below. The closing lines use separate flags, since a menu can vanish before its opening was
  // announced.
  if (report == nullptr) reportAnnounced_ = false;
  if (board == nullptr && boardSeen_ && !quiet) Write("quest board closed");
  boardSeen_ = board != nullptr;
  if (board == nullptr) boardAnnounced_ = false;
  const char* objective = quest::Manager::GetCurrentNaviText(false);
  // The pointers are compared, not the text, and null is written as "none".
  if (objective != objective_ && !quiet) Write("objective: %s", objective != nullptr ? objective : "none");
  objective_ = objective;
}

}  // namespace tenvo
