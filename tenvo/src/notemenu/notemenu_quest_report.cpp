/*
 * Drives the bracer guild's report screen as a state machine: load, open, then for each quest
 * show, count points and wait for confirm, then close. When a count fills the rank meter, the
 * machine goes through the rank-up, shown, move and reward states and back to the points state,
 * where the points left over are counted on. The rank list and the voice are pushed over the
 * current state and popped again. Mira is paid when a quest is shown, but its points enter the
 * bracer total only when CountPoints marks it reported, so the meter has to be set up before that.
 * Update runs the state first and then steps the two tweens that the points state waits on.
 */
#include "notemenu/notemenu_quest_report.h"

#include <algorithm>

#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_note_page.h"
#include "shell/shell_loading_thread.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::quest {
namespace {

constexpr char kReportLayoutPath[] = "layout/quest_report.lay";
constexpr char kRankUpLayoutPath[] = "layout/quest_rankup.lay";
constexpr uint32_t kLoadJobGroup = 4;
constexpr uint32_t kReportGroupMask = 2;
constexpr char kReportVoiceHook[] = "system.PlayReportVoice";

constexpr int32_t kSeConfirm = 10000;
constexpr int32_t kSeListClosed = 10001;
constexpr int32_t kSeQuestShown = 40392;
constexpr int32_t kSeStamp = 40393;
constexpr int32_t kSePoints = 40395;

// These times are compared with the machine's stateCounter or given to the tweens, so they share
// the unit of the dt passed to Update.
constexpr float kStampTime = 1.0f;
constexpr float kCountTime = 0.8f;
constexpr int32_t kCountEasing = vrx::kEasingCosineInOut;
constexpr float kRankUpTime = 1.0f;
constexpr float kRankMoveTime = 0.4f;
constexpr float kCloseTime = 0.2f;
// The meter sprite's texture rectangle: x, y and height fixed, the width the fill of its length.
constexpr float kMeterX = 648.0f;
constexpr float kMeterY = 66.0f;
constexpr float kMeterLength = 252.0f;
constexpr float kMeterHeight = 26.0f;
constexpr uint32_t kTrophyTopRank = 3;

using notemenu::NoteChild;
using notemenu::SetNoteNumber;
using notemenu::SetNoteShown;
using notemenu::SetNoteText;

// The report's groups sit no deeper than the root's grandchildren.
vrx::ui::Item* FindGroup(vrx::ui::Layout* layout, const char* name) {
  return layout != nullptr && layout->root != nullptr ? layout->root->Find(name, 2, false) : nullptr;
}

// A null item gives a null result, so lookups can be nested: a missing parent makes its children
// null too.
vrx::ui::Item* FindUnder(vrx::ui::Item* item, const char* name) {
  return item != nullptr ? item->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void SetAlphaNow(vrx::ui::Item* item, float alpha) {
  if (item != nullptr) item->alpha.Set(alpha);
}

}  // namespace

// Counts the decimal digits by dividing by ten. 1500 has 4 digits, giving 80 - 145 = -65; 0 and
// negative amounts count as one digit, giving -125.
float Report::UnitX(int32_t mira) {
  int32_t digits = 1;
  for (uint32_t rest = mira < 0 ? 0u : static_cast<uint32_t>(mira); rest >= 10; rest /= 10) ++digits;
  return static_cast<float>(digits) * 20.0f - 145.0f;
}

Report::Report(Manager* quests, int32_t style, const uint32_t* named, uint32_t count)
    : quests_(quests), style_(style) {
  // Each state function gets the report through `user`. kStateIdle and kStateDone are given no
  // function here: the first holds until Open, the second is the end the owner looks for.
  machine_.user = this;
  machine_.states[kStateLoad] = &Report::StateLoad;
  machine_.states[kStateOpen] = &Report::StateOpen;
  machine_.states[kStateQuest] = &Report::StateQuest;
  machine_.states[kStatePoints] = &Report::StatePoints;
  machine_.states[kStateRankUp] = &Report::StateRankUp;
  machine_.states[kStateRankShown] = &Report::StateRankShown;
  machine_.states[kStateRankMove] = &Report::StateRankMove;
  machine_.states[kStateReward] = &Report::StateReward;
  machine_.states[kStateWaiting] = &Report::StateWaiting;
  machine_.states[kStateRankList] = &Report::StateRankList;
  machine_.states[kStateClose] = &Report::StateClose;
  machine_.states[kStateVoice] = &Report::StateVoice;
  machine_.stack[0].requested = kStateIdle;
  for (uint32_t i = 0; i < count; ++i) {
    namedQuests_.PushBack(named[i]);
    QuestRecord* record = quests_->quests.Find(named[i]);
    // Must be noted here, before CountPoints sets kQuestReported on the named quests; afterwards
    // an old report could not be told from a new one, and the quest would pay again or not at all.
    if (record != nullptr && (record->state & kQuestReported) != 0) reportedBefore_.PushBack(named[i]);
    if (record != nullptr) record->state |= kQuestCleared;
  }
  // Decides which list GetQuests returns; with no named quests BuildScreen fills the other one.
  named_ = count != 0;
}

// Releases the layout instances first and destroys them before their templates are unregistered.
// The registration flags are read only once `loaded` is set, because until then the job may still
// be writing them.
Report::~Report() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  if (reportLayout_ != nullptr) ui->ReleaseLayout(reportLayout_);
  if (rankUpLayout_ != nullptr) ui->ReleaseLayout(rankUpLayout_);
  // Templates registered by a job that has not run yet stay with the UI manager until it goes.
  if (loading_->loaded.load() == 0) return;
  ui->DestroyReleasedLayouts();
  if (loading_->reportRegistered) ui->UnregisterLayout(kReportLayoutId);
  if (loading_->rankUpRegistered) ui->UnregisterLayout(kRankUpLayoutId);
}

bool Report::WasReportedBefore(uint32_t quest) const {
  return std::find(reportedBefore_.begin(), reportedBefore_.end(), quest) != reportedBefore_.end();
}

void Report::Open() { machine_.ChangeState(kStateLoad); }

// The state runs before its counter and the tweens advance, so a tween started on a state's entry
// already moves in that same frame.
void Report::Update(float dt) {
  machine_.Update(dt);
  machine_.stateCounter += dt;
  // Taken after the machine has run, so a jump made by SetupRankMeter is silent and only a step of
  // the count updates the number and plays the sound.
  const int32_t before = counter_.current;
  counter_.Step(dt);
  fill_.Update(dt);
  ShowMeter();
  if (counter_.current != before) {
    SetNoteNumber(items_.child, counter_.current);
    sound::PlaySE(kSePoints);
  }
}

void Report::ShowMeter() {
  if (vrx::ui::Sprite* meter = notemenu::NoteSprite(items_.meter)) {
    // The meter is drawn by cutting its texture: a fill of 0.5 shows 126 of the 252 units of
    // width.
    meter->textureRect = vmath::Vector4(kMeterX, kMeterY, fill_.current * kMeterLength, kMeterHeight);
  }
}

// Called after every count and again during a rank-up, so the same trophy can be reported more
// than once.
void Report::ReportTopRank(int32_t rank) const {
  if (rank != Manager::kTopRank) return;
  if (const achievement::Manager* achievements = achievement::Manager::GetInstance()) {
    achievements->ReportPlatform(kTrophyTopRank);
  }
}

// hasReports_ must be settled before this runs: without reports the quest items stay null, and
// only the rank, help and rank-up items are looked up.
void Report::BindItems() {
  vrx::ui::Item* info = FindGroup(reportLayout_, "report_info");
  if (hasReports_ && info != nullptr) {
    items_.title = FindUnder(info, "quest_title");
    items_.requester = FindUnder(FindUnder(info, "requester"), "name");
    vrx::ui::Item* points = FindUnder(info, "get_bp");
    items_.points = FindUnder(points, "num");
    items_.add = FindUnder(points, "add");
    items_.addEnd = FindUnder(points, "add_end");
    items_.addNumber = FindUnder(points, "add_num");
    vrx::ui::Item* reward = FindUnder(info, "reward");
    items_.mira = FindUnder(reward, "num");
    items_.unit = FindUnder(reward, "unit");
  }
  vrx::ui::Item* list = FindGroup(reportLayout_, "list_info");
  items_.rankName = FindUnder(FindUnder(list, "rank"), "name");
  vrx::ui::Item* meter = FindUnder(list, "rank_meter");
  items_.child = FindUnder(meter, "child");
  items_.parent = FindUnder(meter, "parent");
  items_.meter = FindUnder(meter, "meter");
  items_.next = FindUnder(meter, "next");
  items_.max = FindUnder(meter, "max");
  items_.total = FindUnder(NoteChild(list, "get_total_bp"), "num");
  items_.help = FindUnder(FindGroup(reportLayout_, "help"), "text");
  vrx::ui::Item* rankUpRoot = rankUpLayout_ != nullptr ? rankUpLayout_->root : nullptr;
  items_.rankCell = FindUnder(rankUpRoot, "rank");
  items_.effectPoint = FindUnder(rankUpRoot, "eff_point");
}

void Report::RegisterLayouts(Loading* loading) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    loading->reportRegistered = ui->RegisterLayout(kReportLayoutPath, kReportLayoutId);
    loading->rankUpRegistered = ui->RegisterLayout(kRankUpLayoutPath, kRankUpLayoutId);
  }
  // Stored last, so that a reader who sees 1 also sees both flags. It is stored even without a UI
  // manager, as StateLoad would otherwise wait forever.
  loading->loaded.store(1);
}

void Report::StateLoad(Report* self, float) {
  if (self->IsEntry()) {
    self->loading_->loaded.store(0);
    // The job captures its own share of the loading record and never the report, so it can still
    // write its results after the report is gone.
    std::shared_ptr<Loading> loading = self->loading_;
    if (LoadingThread* thread = LoadingThread::GetInstance()) {
      thread->AddJob([loading](bool) { RegisterLayouts(loading.get()); }, kLoadJobGroup, 0.0f);
    } else {
      RegisterLayouts(loading.get());
    }
  }
  // Without a loading thread the registration has already run above, and the state goes on in the
  // same frame.
  if (self->loading_->loaded.load() == 0) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    self->reportLayout_ = ui->CreateLayout(kReportLayoutId, kReportGroupMask, true);
    self->rankUpLayout_ = ui->CreateLayout(kRankUpLayoutId, kReportGroupMask, true);
  }
  if (self->reportLayout_ == nullptr) VRX_LOG(3, kMessageReportLayoutMissing, kReportLayoutId);
  if (self->rankUpLayout_ == nullptr) VRX_LOG(3, kMessageReportLayoutMissing, kRankUpLayoutId);
  self->BuildScreen();
  self->machine_.ChangeState(kStateOpen);
}

void Report::BuildScreen() {
  if (!named_) {
    // The quests ready to report: cleared, not reported, paying points or mira, and not linked.
    for (uint32_t i = 0; i < Manager::GetTitleCount(); ++i) {
      const datatable::QuestTitle& title = *Manager::GetTitle(i);
      const QuestRecord* record = title.id < kQuestCount ? quests_->quests.Find(title.id) : nullptr;
      // Both bits are masked and compared with kQuestCleared alone, so a quest that is not cleared
      // and one already reported both drop out.
      if (record == nullptr || (record->state & (kQuestCleared | kQuestReported)) != kQuestCleared) continue;
      if ((title.basePoints == 0 && title.miraReward == 0) || title.linkedQuest != 0) continue;
      listedQuests_.PushBack(title.id);
    }
  }
  // The order matters from here: the list decides hasReports_, hasReports_ decides what BindItems
  // looks up, and the two calls after it fill the items found.
  hasReports_ = !GetQuests().IsEmpty();
  BindItems();
  // Fills in the first quest before the opening clip, without paying; StateQuest shows it again
  // and pays.
  ShowQuest(CurrentQuest(), false);
  SetupRankMeter();
}

uint32_t Report::CurrentQuest() const {
  const vrx::Array<uint32_t>& list = GetQuests();
  // An empty list or an index past its end gives 0 instead of reading outside the array.
  return index_ < list.GetCount() ? list[index_] : 0;
}

// Fills the quest's items and, with `pay`, adds its mira to the save. Only StateQuest's entry asks
// for payment, so each quest shown pays once. Without a title row nothing is shown or paid.
void Report::ShowQuest(uint32_t quest, bool pay) {
  if (!hasReports_) return;
  const datatable::QuestTitle* title = Manager::FindTitle(quest);
  if (title == nullptr) return;
  SetNoteText(items_.title, title->string8);
  SetNoteText(items_.requester, title->string16);
  SetNoteNumber(items_.points, title->basePoints);
  const QuestRecord* record = quests_->quests.Find(quest);
  const uint16_t bonus = record != nullptr ? record->bonus : 0;
  for (vrx::ui::Item* item : {items_.add, items_.addEnd, items_.addNumber}) SetNoteShown(item, bonus != 0);
  if (bonus != 0) {
    char text[16];
    vrx::SafeFormat(text, sizeof text, "+%d", {static_cast<int>(bonus)});
    SetNoteText(items_.addNumber, text);
  }
  SetNoteNumber(items_.mira, title->miraReward);
  if (items_.unit != nullptr) {
    vmath::Vector3 at = items_.unit->translation.current;
    at.x = UnitX(title->miraReward);
    at.z = 1.0f;
    items_.unit->translation.Set(at);
  }
  if (!pay || WasReportedBefore(quest)) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->AddMira(title->miraReward);
}

// Takes the rank and total from the quest records and sets the meter at once, without animation.
// The counter holds the points within the current rank, not the total: with a threshold of 200 and
// a total of 230 it shows 30.
void Report::SetupRankMeter() {
  int32_t total = 0;
  quests_->ComputeBracerRank(&total, &rank_);
  shownRank_ = rank_;
  totalShown_ = total;
  SetNoteNumber(items_.total, total);
  const datatable::QuestRank* row = Manager::FindRank(rank_);
  if (row == nullptr) return;
  SetNoteText(items_.rankName, row->name);
  const datatable::QuestRank* next = Manager::FindRank(rank_ + 1);
  // Points still to add mean a rank-up has just interrupted a count. The total already includes
  // them, so the meter starts at 0 and CountPoints adds them visibly.
  const int32_t points = pointsToAdd_ != 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(total) - row->threshold);
  counter_ = vrx::TweenInt{points, points, points, 0.0f, 0.0f, vrx::kEasingLinear};
  float fill = 1.0f;
  if (next != nullptr) {
    span_ = static_cast<int32_t>(next->threshold - row->threshold);
    nextRankExists_ = true;
    // A span of 0 would divide by zero, so it counts as a full meter.
    fill = span_ != 0 ? static_cast<float>(points) / static_cast<float>(span_) : 1.0f;
    SetNoteNumber(items_.parent, span_);
  } else {
    nextRankExists_ = false;
  }
  SetAlphaNow(items_.next, nextRankExists_ ? 1.0f : 0.0f);
  SetAlphaNow(items_.max, nextRankExists_ ? 0.0f : 1.0f);
  fill_.Start(fill, 0.0f, vrx::kEasingLinear);
  SetNoteNumber(items_.child, counter_.current);
  ShowMeter();
}

void Report::CountPoints() {
  const uint32_t quest = CurrentQuest();
  // Runs once per quest. After a rank-up this method is entered again for the same index, and
  // lastPaidIndex_ keeps a quest whose points came out even from being counted twice.
  if (pointsToAdd_ == 0 && static_cast<int32_t>(index_) != lastPaidIndex_) {
    if (const datatable::QuestTitle* title = Manager::FindTitle(quest)) {
      const QuestRecord* record = quests_->quests.Find(quest);
      // Sets the reported bit before the total is computed below, so the new rank includes this
      // quest.
      quests_->SetQuestState(quest, kQuestReported);
      pointsToAdd_ = WasReportedBefore(quest) ? 0 : title->basePoints + (record != nullptr ? record->bonus : 0);
    }
  }
  const int32_t counter = counter_.current;
  int32_t target;
  // When the points exceed the room left, the count stops at the span and the rest is kept. With a
  // span of 100, a counter of 80 and 30 points, the target is 100 and 10 remain for after the
  // rank-up; with exactly 20 points the target is also 100 and none remain.
  if (static_cast<uint32_t>(span_ - counter) < static_cast<uint32_t>(pointsToAdd_)) {
    target = span_;
    pointsToAdd_ = counter + pointsToAdd_ - span_;
  } else {
    target = counter + pointsToAdd_;
    pointsToAdd_ = 0;
  }
  counter_ = vrx::TweenInt{counter, target, counter, kCountTime, 0.0f, static_cast<vrx::EasingType>(kCountEasing)};
  if (rank_ != Manager::kTopRank && span_ != 0) {
    fill_.Start(static_cast<float>(target) / static_cast<float>(span_), kCountTime, kCountEasing);
  }
  int32_t total = 0;
  int32_t rank = 0;
  quests_->ComputeBracerRank(&total, &rank);
  ReportTopRank(rank);
  if (rank == Manager::kTopRank && rank_ == Manager::kTopRank) fill_.Start(1.0f, 0.0f, vrx::kEasingLinear);
}

// The case is stored first because StateVoice reads it when it runs; popping that state brings
// back the one below.
void Report::PushVoice(int32_t voiceCase) {
  voiceCase_ = voiceCase;
  machine_.PushState(kStateVoice);
}

void Report::StateOpen(Report* self, float) {
  if (self->IsEntry()) {
    self->PlayClip(self->reportLayout_, "open");
    self->PlayClip(self->reportLayout_, self->hasReports_ ? "on_reward" : "no_reward");
  }
  if (self->IsClipPlaying(self->reportLayout_, "open")) return;
  self->machine_.ChangeState(self->hasReports_ ? kStateQuest : kStateWaiting);
  self->PushVoice(self->hasReports_ ? kVoiceReports : kVoiceNothing);
}

void Report::StateQuest(Report* self, float) {
  if (self->IsEntry()) {
    self->stampPlayed_ = false;
    self->ShowQuest(self->CurrentQuest(), true);
    self->PlayClip(self->reportLayout_, "quest_set");
    sound::PlaySE(kSeQuestShown);
  }
  // The flag is cleared on entry, so the stamp sounds once per quest, in the first frame past
  // kStampTime while the state lasts.
  if (!self->stampPlayed_ && self->machine_.stateCounter > kStampTime) {
    self->stampPlayed_ = true;
    sound::PlaySE(kSeStamp);
  }
  if (self->IsClipPlaying(self->reportLayout_, "quest_set")) return;
  self->machine_.ChangeState(kStatePoints);
}

void Report::StatePoints(Report* self, float) {
  if (self->IsEntry()) self->CountPoints();
  if (!self->counter_.IsFinished() || !self->fill_.IsFinished()) return;
  self->lastPaidIndex_ = static_cast<int32_t>(self->index_);
  // A counter exactly at the span means the rank is filled, whether or not points remain. Without
  // a next rank there is nothing to fill.
  const bool full = self->nextRankExists_ && self->span_ > 0 && self->counter_.current == self->span_;
  self->machine_.ChangeState(full ? kStateRankUp : kStateWaiting);
}

void Report::StateRankUp(Report* self, float) {
  if (self->IsEntry()) {
    self->PlayClip(self->rankUpLayout_, "reset");
    int32_t total = 0;
    int32_t rank = 0;
    self->quests_->ComputeBracerRank(&total, &rank);
    // The total usually gives a newer rank than the one shown: 3 while 2 is shown gives 3. If they
    // are equal, the next is taken: 3 while 3 is shown gives 4.
    self->shownRank_ = rank == self->shownRank_ ? rank + 1 : rank;
    if (vrx::ui::Sprite* cell = notemenu::NoteSprite(self->items_.rankCell)) {
      // The rank names the cell by vertical scroll: rank 1 is at 0, rank 3 at -2.
      cell->textureScroll.Set(vrx::Vector2(0.0f, static_cast<float>(1 - self->shownRank_)));
    }
  }
  if (self->machine_.stateCounter >= kRankUpTime) self->machine_.ChangeState(kStateRankShown);
}

void Report::StateRankShown(Report* self, float) {
  if (self->IsEntry()) {
    self->PlayClip(self->rankUpLayout_, "open");
    self->PushVoice(kVoiceRankUp);
    return;
  }
  if (self->IsClipPlaying(self->rankUpLayout_, "open") || !ConfirmPressed()) return;
  self->machine_.ChangeState(kStateRankMove);
}

void Report::StateRankMove(Report* self, float) {
  if (self->IsEntry()) {
    self->PlayClip(self->rankUpLayout_, "move");
    int32_t total = 0;
    int32_t rank = 0;
    self->quests_->ComputeBracerRank(&total, &rank);
    self->ReportTopRank(rank);
  }
  if (self->machine_.stateCounter >= kRankMoveTime) self->machine_.ChangeState(kStateReward);
}

void Report::StateReward(Report* self, float) {
  if (self->IsEntry()) {
    if (const datatable::QuestRank* row = Manager::FindRank(self->shownRank_)) {
      uint32_t item = row->rewardItem;
      savedata::Manager* save = savedata::Manager::GetInstance();
      // The alternate reward is given only if the row has one and the player already holds the
      // regular item.
      if (row->alternateRewardItem != 0 && save != nullptr && save->GetItemCount(item) != 0) {
        item = row->alternateRewardItem;
      }
      if (item >= kFirstBadRewardItem) {
        VRX_LOG(3, kMessageBadRewardItem, static_cast<int32_t>(item));
      } else {
        OpenItemGetDialog(static_cast<int32_t>(item));
      }
    }
    self->PushVoice(kVoiceReward);
    return;
  }
  if (IsItemGetDialogOpen()) return;
  self->PlayClip(self->rankUpLayout_, "close");
  // Must come before the points state is entered again: it moves the meter to the new rank's span,
  // from which the remaining points are counted.
  self->SetupRankMeter();
  self->machine_.ChangeState(kStatePoints);
}

void Report::StateWaiting(Report* self, float) {
  if (self->IsEntry()) self->PlayClip(self->reportLayout_, "key_guide_on");
  if (self->IsClipPlaying(self->reportLayout_, "key_guide_on")) return;
  if (ExtActionPressed(kActionRankList)) {
    sound::PlaySE(kSeConfirm);
    self->PlayClip(self->reportLayout_, "report_hide");
    // Pushed rather than changed to, so that closing the list returns to this wait with the same
    // quest index.
    self->machine_.PushState(kStateRankList);
    return;
  }
  if (!ConfirmPressed()) return;
  sound::PlaySE(kSeConfirm);
  if (self->index_ + 1 < self->GetQuests().GetCount()) {
    ++self->index_;
    // Runs while the next quest is still unreported, so the meter starts from the total without
    // its points.
    self->SetupRankMeter();
    self->PlayClip(self->reportLayout_, "key_guide_off");
    self->machine_.ChangeState(kStateQuest);
  } else {
    self->machine_.ChangeState(kStateClose);
  }
}

void Report::StateRankList(Report* self, float) {
  if (self->IsEntry()) {
    self->PlayClip(self->reportLayout_, "key_guide_off");
    self->PlayClip(self->reportLayout_, "list_on");
    int32_t total = 0;
    self->quests_->ComputeBracerRank(&total, &self->rank_);
    self->shownRank_ = self->rank_;
    self->totalShown_ = total;
    SetNoteNumber(self->items_.total, total);
    return;
  }
  if (!CancelPressed()) return;
  sound::PlaySE(kSeListClosed);
  self->PlayClip(self->reportLayout_, "report_show");
  self->PlayClip(self->reportLayout_, "key_guide_on");
  self->machine_.PopState();
}

void Report::StateClose(Report* self, float) {
  if (self->IsEntry()) {
    scenario::SetFlag(kFlagReportClosed);
    // The closing voice is skipped for the quiet style and when there was nothing to report.
    if (self->hasReports_ && self->style_ != kStyleQuiet) self->PushVoice(kVoiceClosing);
  }
  if (self->machine_.stateCounter >= kCloseTime) self->machine_.ChangeState(kStateDone);
}

void Report::StateVoice(Report* self, float) {
  const int32_t arguments[2] = {self->voiceCase_, self->style_};
  // The hook receives the voice case first and the style second.
  RunOnThread1(kReportVoiceHook, arguments, 2);
  self->machine_.PopState();
}

void Report::PlayClip(vrx::ui::Layout* layout, const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

// A missing layout counts as not playing, so states waiting for a clip to end move on instead of
// hanging.
bool Report::IsClipPlaying(vrx::ui::Layout* layout, const char* name) const {
  return layout != nullptr && layout->IsAnimationClipPlaying(name);
}

}  // namespace tenvo::quest
