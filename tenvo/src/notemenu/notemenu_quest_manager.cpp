/*
 * Keeps the quest records in step with the scenario flags and owns the board and report screens.
 * `RefreshQuests` derives states from the title table, then `AddReachedSteps` adds the steps whose
 * flags are set. Other code changes records through the small setters, of which only
 * `SetQuestState` has effects beyond the record. Table lookups go through `QuestTable`, so without
 * loaded tables the row counts are 0 and the loops over them do nothing. The screens are driven by
 * `UpdateScreens`, which also destroys them when they are done.
 */
#include "notemenu/notemenu_quest_manager.h"

#include <algorithm>
#include <cstdint>

#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_board.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_report.h"
#include "quest/quest_record.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::quest {
namespace {

const datatable::QuestTable* QuestTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetQuestTable() : nullptr;
}

}  // namespace

namespace {

// A new game inheriting the story takes each quest's done-once byte from the carried-over image.
void CarryQuestsDoneOnce(const QuestRecord* carried) {
  // The save data calls this through a plain function pointer, so the manager is fetched here.
  // `carried` must hold `kQuestCount` records, indexed by quest id.
  Manager* self = Manager::GetInstance();
  if (self == nullptr || carried == nullptr) return;
  for (uint32_t i = 0; i < kQuestCount; ++i) {
    if (QuestRecord* record = self->quests.Find(i)) record->doneOnce = carried[i].doneOnce;
  }
}

}  // namespace

Manager::Manager() { savedata::Manager::carryQuestsDoneOnce = &CarryQuestsDoneOnce; }

Manager::~Manager() {
  // Cleared only if the hook is still this one, so a replacement set by other code survives.
  if (savedata::Manager::carryQuestsDoneOnce == &CarryQuestsDoneOnce) savedata::Manager::carryQuestsDoneOnce = nullptr;
  report_.reset();
  // The board's list starts pending quests through this manager as it is destroyed. Resetting the
  // board here does that while the records are still alive.
  board_.reset();
}

bool Manager::OpenBoard(const char* mapName) {
  if (board_ != nullptr) return false;
  board_ = std::make_unique<Check>(this);
  board_->Open(mapName);
  return true;
}

bool Manager::OpenReport(int32_t style, const uint32_t* quests, uint32_t count) {
  if (report_ != nullptr) return false;
  vrx::Array<uint32_t> named;
  for (uint32_t i = 0; i < count; ++i) {
    // Ids outside the record range are dropped; the report opens even if none are left.
    if (quests[i] < kQuestCount) named.PushBack(quests[i]);
  }
  report_ = std::make_unique<Report>(this, style, named.GetData(), static_cast<uint32_t>(named.GetCount()));
  report_->Open();
  return true;
}

void Manager::UpdateScreens(float dt) {
  if (report_ != nullptr) {
    report_->Update(dt);
    // Checked after the update, so a screen is destroyed in the same frame it finishes, and a new
    // one can be opened from then on.
    if (report_->GetState() == Report::kStateDone) report_.reset();
  }
  if (board_ != nullptr) {
    board_->Update(dt);
    if (board_->GetState() == Check::kStateDone) board_.reset();
  }
}

// Adds to `*total` without clearing it, so the caller must pass 0; `*rank` is reset here.
void Manager::ComputeBracerRank(int32_t* total, int32_t* rank) {
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    const QuestRecord* record = title->id < kQuestCount ? quests.Find(title->id) : nullptr;
    if (record != nullptr && (record->state & kQuestReported) != 0) *total += title->basePoints + record->bonus;
  }
  // The stored highest score only rises: a lower total leaves it alone.
  if (GetGlobalWorkInt(kWorkHighestPoints) < *total) SetGlobalWorkInt(kWorkHighestPoints, *total);
  *rank = 0;
  for (uint32_t i = 0; i < GetRankCount(); ++i) {
    const datatable::QuestRank* row = GetRank(i);
    // The last row that qualifies wins, so the result relies on ascending thresholds. With 0, 10
    // and 30, a total of 12 ends on the second row.
    if (row->threshold <= static_cast<uint32_t>(*total)) *rank = row->rankId;
  }
}

int32_t Manager::SelectReportVoice(uint32_t key, int32_t group, int32_t variant, std::mt19937& random) {
  const datatable::QuestTable* table = QuestTable();
  if (table == nullptr || group < 0 || group >= static_cast<int32_t>(datatable::QuestReportVoice::kListCount)) return 0;
  const datatable::QuestReportVoice* row = nullptr;
  const uint32_t rows = table->GetSlotRowCount(datatable::QuestTable::kReportVoice);
  for (uint32_t i = 0; i < rows && row == nullptr; ++i) {
    const auto& candidate = table->SlotRow<datatable::QuestReportVoice>(datatable::QuestTable::kReportVoice, i);
    if (candidate.voiceSet == static_cast<uint16_t>(key)) row = &candidate;
  }
  if (row == nullptr) return 0;
  const datatable::QuestVoiceList& list = row->lists[group];
  // -1 stands for no choice yet and leads to a random pick below.
  int64_t index = -1;
  if (group == 2) {
    int32_t total = 0;
    int32_t rank = 0;
    // This also updates the stored highest points, so choosing a voice from this group can change
    // the global work.
    ComputeBracerRank(&total, &rank);
    // Returns before the list is examined, so the top rank gets its fixed voice even when the list
    // is empty.
    if (rank == kTopRank) return row->FixedVoice();
  } else if (group == 1 && (variant == 1 || variant == 2)) {
    index = 0;
  } else if (group == kVoiceGroupScripted) {
    // The script may answer -1 to ask for a random voice. Without a link the answer is 0, the
    // first entry.
    index = CallSync("system.QuestEndVoiceCheck");
  }
  // Must precede the random pick: with a count of 0, `count - 1` would become a huge upper bound.
  if (list.count == 0 || list.ids == nullptr) return 0;
  if (index == -1) index = std::uniform_int_distribution<uint32_t>(0, list.count - 1)(random);
  // Catches a script answer outside the list, such as 3 for a list of three.
  if (index < 0 || index >= static_cast<int64_t>(list.count)) return 0;
  return static_cast<int32_t>(list.ids[index]);
}

uint32_t Manager::GetRankCount() {
  const datatable::QuestTable* table = QuestTable();
  return table != nullptr ? table->GetSlotRowCount(datatable::QuestTable::kRank) : 0;
}

const datatable::QuestRank* Manager::GetRank(uint32_t i) {
  if (i >= GetRankCount()) return nullptr;
  // The bound check above also covers a missing table, because the count is then 0.
  return &QuestTable()->SlotRow<datatable::QuestRank>(datatable::QuestTable::kRank, i);
}

const datatable::QuestRank* Manager::FindRank(int32_t rankId) {
  for (uint32_t i = 0; i < GetRankCount(); ++i) {
    if (GetRank(i)->rankId == rankId) return GetRank(i);
  }
  return nullptr;
}

namespace {

// A flag field of a row: 0 stands for no flag and never holds.
bool FlagSet(uint16_t flag) { return flag != 0 && scenario::GetFlag(flag); }
// A row gated by its appear flag: 0 lets it through.
bool Appears(const datatable::QuestTitle& title) { return title.appearFlag == 0 || scenario::GetFlag(title.appearFlag); }

}  // namespace

// The order within a quest matters: it is taken and started first, then tested for failure, so a
// start flag set together with the expiry flag starts the quest and keeps it from expiring.
void Manager::RefreshQuests() {
  for (uint32_t id = 0; id < kQuestCount; ++id) {
    const datatable::QuestTitle* title = FindTitle(id);
    if (title == nullptr) continue;
    QuestRecord& record = *quests.Find(id);
    if (id > kLastFlaggedQuest && title->acceptFlag == 0 && FlagSet(title->appearFlag)) {
      // An automatic quest is taken by itself, started directly (without the start message).
      record.state |= kQuestAccepted;
      if (title->startFlag == 0) record.state |= kQuestStarted;
      // Follows a linked quest into the reported state. Ids are handled in ascending order, so a
      // linked quest with a higher id that becomes reported in this pass is noticed only at the
      // next refresh.
      const QuestRecord* linked = title->linkedQuest != 0 ? quests.Find(title->linkedQuest) : nullptr;
      if ((record.state & kQuestReported) == 0 && linked != nullptr && (linked->state & kQuestReported) != 0) {
        record.state |= kQuestReported;
      }
    }
    if ((record.state & kQuestOver) == 0 && FlagSet(title->startFlag)) {
      record.state |= kQuestAccepted;
      // `SetQuestState` runs the start effects on every call, so the bit is tested first;
      // otherwise they would repeat at each refresh while the flag stays set.
      if ((record.state & kQuestStarted) == 0) SetQuestState(id, kQuestStarted);
    }
    if ((record.state & kQuestTaken) == 0 || (record.state & (kQuestCleared | kQuestFailed)) != 0) continue;
    // Expiry fails only a quest that has not started, while the withdraw flag fails a started one
    // too.
    if ((record.state & kQuestStarted) == 0 && FlagSet(title->expireFlag)) record.state |= kQuestFailed;
    if (FlagSet(title->withdrawFlag)) record.state |= kQuestFailed;
    // The gate above skips failed quests, so this runs once, in the refresh that fails it.
    if ((record.state & kQuestFailed) != 0) {
      const int32_t argument = static_cast<int32_t>(id);
      CallSync(kFailedProcess, &argument, 1);
    }
  }
  // Runs after the loop, so flags set by a failed quest's script already count for the steps.
  AddReachedSteps();
  scenario::ClearFlag(kFlagReportClosed);
}

void Manager::AddReachedSteps() {
  const datatable::QuestTable* table = QuestTable();
  if (table == nullptr) return;
  const uint32_t texts = table->GetSlotRowCount(datatable::QuestTable::kText);
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    if (!Appears(*title)) continue;
    for (uint32_t k = 0; k < texts; ++k) {
      const auto& text = table->SlotRow<datatable::QuestText>(datatable::QuestTable::kText, k);
      // Step 0 and numbers from `kStepSlotCount` up have no slot to record.
      if (text.questId != title->id || text.step == 0 || text.step >= kStepSlotCount) continue;
      QuestRecord* record = quests.Find(text.questId);
      // `TestStep` keeps a step from being added again at each refresh. Steps are only added here;
      // a flag that is cleared later does not take its step away.
      if (record != nullptr && !record->TestStep(text.step) && FlagSet(text.reachFlag)) record->AddStep(text.step);
    }
  }
}

// Bits are only added, but the extra effects depend on the exact value passed. Reported combined
// with another bit is stored without marking the quest as done once, and an effect repeats if the
// same call is made again.
bool Manager::SetQuestState(uint32_t quest, uint32_t bits) {
  QuestRecord* record = quests.Find(quest);
  if (record == nullptr) return false;
  const uint16_t value = static_cast<uint16_t>(bits);
  record->state = static_cast<uint8_t>(record->state | value);
  if (value == kQuestReported) {
    record->doneOnce = 1;
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) achievements->UpdateWork(50, 0);
  }
  if (value == kQuestStarted && (quest & 0xFFFFu) <= kLastFlaggedQuest) QuestStarted(quest & 0xFFFFu);
  return true;
}

void Manager::ClearQuestStateBits(uint32_t quest, uint32_t bits) {
  if (QuestRecord* record = quests.Find(quest)) record->state &= static_cast<uint8_t>(~bits);
}

void Manager::FailQuest(uint32_t quest) {
  if (QuestRecord* record = quests.Find(quest)) record->Fail();
}

void Manager::AddQuestStep(uint32_t quest, uint32_t step) {
  if (QuestRecord* record = quests.Find(quest)) record->AddStep(step);
}

void Manager::ClearQuestStep(uint32_t quest, uint32_t step) {
  if (QuestRecord* record = quests.Find(quest)) record->ClearStep(step);
}

bool Manager::HasQuestStep(uint32_t quest, uint32_t step) const {
  const QuestRecord* record = quests.Find(quest);
  return record != nullptr && record->TestStep(step);
}

// True when at least one of the given bits is set, not necessarily all of them.
bool Manager::TestQuestState(uint32_t quest, uint32_t bits) const {
  const QuestRecord* record = quests.Find(quest);
  return record != nullptr && (record->state & static_cast<uint8_t>(bits)) != 0;
}

void Manager::AddBonusPoints(uint32_t quest, int16_t points) {
  QuestRecord* record = quests.Find(quest);
  if (record == nullptr) return;
  // The sum is formed as a wider integer and then limited: 65530 plus 10 gives 65535, and 5 minus
  // 8 gives 0.
  record->bonus = static_cast<uint16_t>(std::clamp<int32_t>(record->bonus + points, 0, UINT16_MAX));
}

uint16_t Manager::GetBonusPoints(uint32_t quest) const {
  const QuestRecord* record = quests.Find(quest);
  return record != nullptr ? record->bonus : 0;
}

void Manager::AddQuestCounter(uint32_t quest, int32_t amount) {
  if (QuestRecord* record = quests.Find(quest)) {
    // Adding as unsigned makes overflow wrap instead of being undefined: 2147483647 plus 1 becomes
    // -2147483648.
    record->value = static_cast<int32_t>(static_cast<uint32_t>(record->value) + static_cast<uint32_t>(amount));
  }
}

int32_t Manager::GetMiraReward(uint32_t quest) {
  const datatable::QuestTitle* title = (quest & 0xFFFFu) < kQuestCount ? FindTitle(quest) : nullptr;
  return title != nullptr ? title->miraReward : 0;
}

bool Manager::HasQuestToReport() const {
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    if (!Appears(*title)) continue;
    const QuestRecord* record = title->id < kQuestCount ? quests.Find(title->id) : nullptr;
    // Masking both bits and comparing with cleared alone finds quests that are cleared but not yet
    // reported.
    if (record != nullptr && (record->state & (kQuestCleared | kQuestReported)) == kQuestCleared) return true;
  }
  return false;
}

uint32_t Manager::GetTitleCount() {
  const datatable::QuestTable* table = QuestTable();
  return table != nullptr ? table->GetSlotRowCount(datatable::QuestTable::kTitle) : 0;
}

const datatable::QuestTitle* Manager::GetTitle(uint32_t i) {
  if (i >= GetTitleCount()) return nullptr;
  return &QuestTable()->SlotRow<datatable::QuestTitle>(datatable::QuestTable::kTitle, i);
}

// Only the low 16 bits are compared, so a caller that needs the whole id to match must check it.
// The first matching row wins.
const datatable::QuestTitle* Manager::FindTitle(uint32_t quest) {
  for (uint32_t i = 0; i < GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = GetTitle(i);
    if (title->id == static_cast<uint16_t>(quest)) return title;
  }
  return nullptr;
}

const char* Manager::GetCurrentNaviText(bool alternate) {
  const datatable::QuestTable* table = QuestTable();
  if (table == nullptr) return nullptr;
  const uint32_t rows = table->GetSlotRowCount(datatable::QuestTable::kNaviText);
  for (uint32_t i = 0; i < rows; ++i) {
    const auto& row = table->SlotRow<datatable::NaviText>(datatable::QuestTable::kNaviText, i);
    // The first row whose flag conditions hold decides the text, so row order sets the priority.
    if (!scenario::CheckFlags(row.setFlags, row.setFlagCount, row.clearFlags, row.clearFlagCount)) continue;
    // An alternate text that is null or empty falls back to the normal text of the same row, not
    // to a later row.
    if (alternate && row.alternateText != nullptr && row.alternateText[0] != '\0') return row.alternateText;
    return row.text;
  }
  return nullptr;
}

}  // namespace tenvo::quest
