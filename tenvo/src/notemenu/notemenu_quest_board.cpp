/*
 * Lists the quests offered on one map and runs the screen that shows them, from loading the layout
 * to the closing fade. Open fills questIds_, creates the list menu and requests the load state;
 * Update then steps the state machine before the list. The path is load, open, browse, close,
 * done, with the voice and tutorial states pushed on top to wait for a script on thread 1. With no
 * quests to list, the voice still runs and the board then ends. Open has to come before the cursor
 * moves and Decide, because it creates the list they use.
 */
#include "notemenu/notemenu_quest_board.h"

#include <cstring>

#include "shell/shell_async_loader.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_quest.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_board_list.h"
#include "notemenu/notemenu_quest_link.h"
#include "notemenu/notemenu_quest_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::quest {
namespace {

constexpr char kLayoutPath[] = "layout/quest_check.lay";
constexpr uint32_t kLayoutGroupMask = 2;

constexpr int32_t kSeClosed = 10001;
constexpr int32_t kSeTakenDetails = 40391;
constexpr float kBackgroundTime = 0.25f;
constexpr int32_t kBackgroundVariant = 0;
constexpr int32_t kAllScreenBars = 2;
constexpr float kBarsShownPriority = -100.0f;
constexpr float kBarsHiddenPriority = 300.0f;
constexpr int32_t kFadeEasing = 0;
// One below Check::kLastBoardQuest: quest 151 can be on the board but gets kDeadlineNone.
constexpr uint32_t kLastTimedQuest = 150;
constexpr uint32_t kStateRows = 256;

struct Deadline {
  const char* key;
  ui::Rgb colour;
};
constexpr Deadline kDeadlineNone = {"TXT_QUEST_DEADLINE_NONE", {0x1E, 0x51, 0x7A}};
constexpr Deadline kDeadlineShort = {"TXT_QUEST_DEADLINE_SHORT", {0xFF, 0x3A, 0x3A}};
constexpr Deadline kDeadlineMiddle = {"TXT_QUEST_DEADLINE_MIDDLE", {0xCC, 0x6E, 0x00}};
constexpr Deadline kDeadlineLong = {"TXT_QUEST_DEADLINE_LONG", {0x1E, 0x51, 0x7A}};

// The hook name starts the script and the bare function name asks whether it is still running, so
// the two have to be changed together.
constexpr char kVoiceHook[] = "system.PlayQuestBoardVoice";
constexpr char kVoiceFunction[] = "PlayQuestBoardVoice";
constexpr char kTutorialHook[] = "system.QuestBoardTutorial";
constexpr char kTutorialFunction[] = "QuestBoardTutorial";
constexpr char kTutorialEndHook[] = "system.QuestBoardTutorialEnd";

// Whether the title row's quest is offered on the board of `mapName`.
bool IsOffered(const datatable::QuestTitle& title, const QuestRecord* record, const char* mapName) {
  if (title.id > Check::kLastBoardQuest || title.acceptFlag == 0) return false;
  if (title.appearFlag == 0 || !scenario::GetFlag(title.appearFlag)) return false;
  const uint8_t state = record != nullptr ? record->state : 0;
  // An expired quest stays listed only if it was started and is not over. With the expire flag
  // set, a record holding just kQuestStarted passes, while a quest without a record (state 0) is
  // dropped.
  if (title.expireFlag != 0 && scenario::GetFlag(title.expireFlag)) {
    if ((state & kQuestStarted) == 0 || (state & kQuestOver) != 0) return false;
  }
  // Unlike expiry, withdrawal drops the quest even if it has been started.
  if (title.withdrawFlag != 0 && scenario::GetFlag(title.withdrawFlag)) return false;
  const char* boardMap = title.string32 != nullptr ? title.string32 : "";
  return std::strcmp(boardMap, mapName != nullptr ? mapName : "") == 0;
}

// How near the quest's end is: none past id 150 or once it is over; else by the short and middle
// flags of a started quest (or one that never expires), or by the not-started pair.
Deadline DeadlineOf(const datatable::QuestTitle& title, uint8_t state) {
  if (title.id > kLastTimedQuest || (state & kQuestOver) != 0) return kDeadlineNone;
  // A quest with no expire flag uses the started pair even before it is taken. Short is tested
  // before middle below, so it wins when both pass.
  const bool started = (state & kQuestStarted) != 0 || title.expireFlag == 0;
  const uint16_t shortFlag = started ? title.shortFlag : title.notStartedShortFlag;
  const uint16_t middleFlag = started ? title.middleFlag : title.notStartedMiddleFlag;
  if (IsFlagSetOrNone(shortFlag)) return kDeadlineShort;
  if (IsFlagSetOrNone(middleFlag)) return kDeadlineMiddle;
  return kDeadlineLong;
}

// The state is a set of bits, tested from reported down to started: with kQuestStarted and
// kQuestCleared both set, the CLEAR key is returned. Ids from 256 up get the CHECK key whatever
// their state.
const char* StateKeyOf(uint32_t quest, uint8_t state) {
  if (quest >= kStateRows) return "TXT_QUEST_STATE_CHECK";
  if ((state & kQuestReported) != 0) return "TXT_QUEST_STATE_REPORT";
  if ((state & kQuestCleared) != 0) return "TXT_QUEST_STATE_CLEAR";
  if ((state & kQuestFailed) != 0) return "TXT_QUEST_STATE_FAILER";
  if ((state & kQuestStarted) != 0) return "TXT_QUEST_STATE_START";
  return "TXT_QUEST_STATE_CHECK";
}

const char* ImportanceKeyOf(int32_t importance) {
  switch (importance) {
    case 1:
      return "TXT_QUEST_IMPORTANT_1";
    case 2:
      return "TXT_QUEST_IMPORTANT_2";
    case 3:
      return "TXT_QUEST_IMPORTANT_3";
    default:
      return "TXT_QUEST_IMPORTANT_NONE";
  }
}

void SetBackgroundEffect(bool on) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->SetMenuBackgroundEffect(on, kBackgroundTime, kBackgroundVariant);
  }
}

void SetScreenBars(bool show, float priority) {
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(show, Check::kFadeTime, kAllScreenBars, priority);
}

}  // namespace

Check::Check(Manager* quests) : quests_(quests) {
  // The handlers are static and work on the object given here as user. Idle and done get no
  // handler, and idle is requested until Open asks for the load.
  machine_.user = this;
  machine_.states[kStateLoad] = &Check::StateLoad;
  machine_.states[kStateOpen] = &Check::StateOpen;
  machine_.states[kStateVoice] = &Check::StateVoice;
  machine_.states[kStateBrowse] = &Check::StateBrowse;
  machine_.states[kStateClose] = &Check::StateClose;
  machine_.states[kStateTutorial] = &Check::StateTutorial;
  machine_.stack[0].requested = kStateIdle;
}

Check::~Check() {
  // The list's rows leave the layout before it goes, and start the quests that start with the end.
  list_.reset();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout_ != nullptr && ui != nullptr) ui->ReleaseLayout(layout_);
  if (request_ != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request_);
  }
  // registered_ can be set only when there was no loader. The layout released above is destroyed
  // before its template is unregistered.
  if (registered_ && ui != nullptr) {
    ui->DestroyReleasedLayouts();
    ui->UnregisterLayout(kLayoutId);
  }
}

void Check::Open(const char* mapName) {
  mapName_ = mapName != nullptr ? mapName : "";
  BuildList(mapName);
  // The list menu is created before the layout exists and gets its rows later, in Instantiate;
  // until then listBuilt_ keeps Update from stepping it.
  list_ = std::make_unique<BoardListMenu>(this, quests_);
  machine_.ChangeState(kStateLoad);
}

void Check::BuildList(const char* mapName) {
  // Cleared first, so a second Open does not list the same quests twice.
  questIds_.Clear();
  for (uint32_t i = 0; i < Manager::GetTitleCount(); ++i) {
    const datatable::QuestTitle& title = *Manager::GetTitle(i);
    if (IsOffered(title, quests_->quests.Find(title.id), mapName)) questIds_.PushBack(title.id);
  }
}

void Check::Update(float dt) {
  machine_.Update(dt);
  machine_.stateCounter += dt;
  if (list_ == nullptr) return;
  if (listBuilt_) list_->Update(dt);
  // The list takes input only while browsing; a decision disables it inside the list's update,
  // and the next frame takes input again.
  const int32_t state = GetState();
  // closing_ shuts input off as soon as the cancel is taken, whatever state the machine still
  // reports.
  list_->SetInputEnable(listBuilt_ && state == kStateBrowse && !closing_);
  if (state == kStateBrowse) list_->ShowCursor();
  if (state == kStateOpen) list_->MoveCursorTo(0.0f);
}

int32_t Check::GetCursor() const { return list_ != nullptr ? list_->GetCursor() : 0; }

void Check::StateLoad(Check* self, float) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  ASyncLoader* loader = ASyncLoader::GetInstance();
  // With a loader this state waits on the request, possibly for several frames; without one the
  // layout is registered directly and the state goes straight on.
  if (self->IsEntry()) {
    if (loader != nullptr) {
      self->request_ = loader->LoadLayout(kLayoutPath, kLayoutId);
    } else if (ui != nullptr) {
      self->registered_ = ui->RegisterLayout(kLayoutPath, kLayoutId);
    }
  }
  if (self->request_ != nullptr && self->request_->state.load() != ASyncLoadRequest::kLoaded) return;
  self->Instantiate();
  if (self->layout_ == nullptr && ui != nullptr) {
    // Nothing to show: the board ends, so that the script's wait returns.
    self->machine_.ChangeState(kStateDone);
    return;
  }
  // The following state is set before the voice goes on top, so popping the voice leads into it.
  // With no quests that state is done, and open and browse are skipped.
  self->machine_.ChangeState(self->questIds_.IsEmpty() ? kStateDone : kStateOpen);
  self->machine_.PushState(kStateVoice);
}

void Check::Instantiate() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (layout_ == nullptr && ui != nullptr) VRX_LOG(3, kMessageBoardLayoutMissing, kLayoutId);
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  // Starts transparent, because StateOpen fades the root up to 1.
  tenvo::ui::SetItemAlpha(root, 0.0f);
  details_.info = tenvo::ui::FindNamedItem(root, "quest_info");
  details_.name = tenvo::ui::FindNamedItem(details_.info, "quest_name");
  details_.importance = tenvo::ui::FindNamedItem(details_.info, "important_num");
  details_.requester = tenvo::ui::FindNamedItem(details_.info, "requester_text");
  details_.reward = tenvo::ui::FindNamedItem(details_.info, "reward_num");
  details_.rewardUnknown = tenvo::ui::FindNamedItem(details_.info, "reward_hatena");
  details_.points = tenvo::ui::FindNamedItem(details_.info, "getBP_num");
  details_.deadline = tenvo::ui::FindNamedItem(details_.info, "deadline_text");
  details_.explain = tenvo::ui::FindNamedItem(details_.info, "explain_text");
  details_.stamp = tenvo::ui::FindNamedItem(details_.info, "report_stump");
  details_.state = tenvo::ui::FindNamedItem(details_.info, "state_text");
  if (questIds_.IsEmpty()) return;
  list_->Build(root);
  listBuilt_ = true;
}

void Check::ShowDetails(uint32_t quest) {
  const datatable::QuestTitle* title = Manager::FindTitle(quest);
  if (title == nullptr || title->id != quest) return;
  const QuestRecord* record = quests_->quests.Find(quest);
  const uint8_t state = record != nullptr ? record->state : 0;
  tenvo::ui::SetItemText(details_.name, title->string8);
  tenvo::ui::SetKeyText(details_.importance, ImportanceKeyOf(title->importance));
  tenvo::ui::SetItemText(details_.requester, title->string16);
  tenvo::ui::SetItemNumber(details_.reward, title->miraReward);
  tenvo::ui::ShowItem(details_.reward, true);
  tenvo::ui::SetItemNumber(details_.points, title->basePoints);
  const Deadline deadline = DeadlineOf(*title, state);
  tenvo::ui::SetKeyText(details_.deadline, deadline.key);
  tenvo::ui::SetItemColor(details_.deadline, deadline.colour);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::QuestTable* table = tables != nullptr ? tables->GetQuestTable() : nullptr;
  const datatable::QuestText* text = table != nullptr ? table->FindQuestText(quest, 0) : nullptr;
  // The panel is reused from quest to quest, so a missing description has to clear the previous
  // text.
  tenvo::ui::SetItemText(details_.explain, text != nullptr ? text->text : "");
  // The alpha is written both ways, so the stamp of a reported quest disappears when the cursor
  // moves to one that is not reported.
  tenvo::ui::SetItemAlpha(details_.stamp, (state & kQuestReported) != 0 ? 1.0f : 0.0f);
  if ((state & kQuestReported) != 0) tenvo::ui::ShowItem(details_.stamp, true);
  tenvo::ui::SetKeyText(details_.state, StateKeyOf(quest, state));
  if (layout_ == nullptr) return;
  // The opposite clip is stopped first, so the two do not run against each other on the panel.
  if ((state & kQuestAccepted) != 0) {
    layout_->StopAnimationClip("quest_info_out");
    layout_->PlayAnimationClip("quest_info_in");
    sound::PlaySE(kSeTakenDetails);
  } else {
    layout_->StopAnimationClip("quest_info_in");
    layout_->PlayAnimationClip("quest_info_out");
  }
}

void Check::StateVoice(Check* self, float) {
  if (self->IsEntry()) {
    // The script receives 1 if there are quests and 0 if the board is empty.
    const int32_t hasQuests = self->questIds_.IsEmpty() ? 0 : 1;
    RunOnThread1(kVoiceHook, &hasQuests, 1);
  }
  // Checked in the entry frame too, so a hook that starts nothing does not hold up the board.
  if (!Thread1Runs(kVoiceFunction)) self->machine_.PopState();
}

void Check::StateOpen(Check* self, float) {
  if (self->IsEntry()) {
    SetBackgroundEffect(true);
    if (self->layout_ != nullptr) tenvo::ui::FadeItem(self->layout_->root, 1.0f, kFadeTime, kFadeEasing);
    SetScreenBars(true, kBarsShownPriority);
    for (const char* clip : {"open", "gear_0_loop", "gear_1_loop", "gear_2_loop"}) self->PlayClip(clip);
  }
  // Only "open" is waited for, not the gear clips. Without a layout no clip counts as playing, so
  // browse is requested in the entry frame.
  if (self->IsClipPlaying("open")) return;
  self->machine_.ChangeState(kStateBrowse);
  RunOnThread1(kTutorialHook, nullptr, 0);
  // The tutorial sits on top of browse, so cancel is not read until it pops.
  self->machine_.PushState(kStateTutorial);
}

void Check::StateTutorial(Check* self, float) {
  if (!Thread1Runs(kTutorialFunction)) self->machine_.PopState();
}

void Check::StateBrowse(Check* self, float) {
  if (!IsBoardCancelPressed()) return;
  sound::PlaySE(kSeClosed);
  self->closing_ = true;
  // Not waited for: the close state is requested right after the call.
  RunOnThread1(kTutorialEndHook, nullptr, 0);
  self->machine_.ChangeState(kStateClose);
}

void Check::StateClose(Check* self, float) {
  if (self->IsEntry()) {
    if (self->layout_ != nullptr) tenvo::ui::FadeItem(self->layout_->root, 0.0f, kFadeTime, kFadeEasing);
    // The background takes 0.25 s against 0.2 s for the layout's fade, so done can be reached
    // while it is still changing.
    SetBackgroundEffect(false);
    SetScreenBars(false, kBarsHiddenPriority);
  }
  // Update adds dt after this handler has run, so a frame's time counts only from the next call
  // on.
  if (self->machine_.stateCounter >= kFadeTime) self->machine_.ChangeState(kStateDone);
}

void Check::MoveRow(int32_t direction, bool wrap) { list_->MoveRow(direction, wrap); }

void Check::MoveColumn(int32_t direction, bool wrap) { list_->MoveColumn(direction, wrap); }

// Sends the list its decided notification directly, so a caller can decide without a button press.
void Check::Decide() { list_->Notify(tenvo::ui::ListMenuBase::kNotifyDecided); }

void Check::PlayClip(const char* name) {
  if (layout_ != nullptr) layout_->PlayAnimationClip(name);
}

bool Check::IsClipPlaying(const char* name) { return layout_ != nullptr && layout_->IsAnimationClipPlaying(name); }

}  // namespace tenvo::quest
