// The achievement page's object, its opening, the two list states with the reward decision, the
// reward and item-max states, the slide between the lists, the close hook and the closing.
#include "campmenu/achievement/campmenu_achievement_menu.h"

#include <new>

#include "campmenu/achievement/campmenu_record_list.h"
#include "campmenu/achievement/campmenu_reward_list.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_page_dialog.h"
#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_string.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_progress.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kAchievementPageSeItemMax = 10000;
constexpr int32_t kAchievementPageSeCancelled = 10001;
constexpr int32_t kAchievementPageSeSwitch = 10004;
constexpr int32_t kAchievementPageSeRefused = 10019;
constexpr float kAchievementPageFadeSeconds = 0.1f;
constexpr float kAchievementPageCursorSeconds = 0.1f;
constexpr float kAchievementPageSlideSeconds = 0.2f;
constexpr float kAchievementPageSlideOffset = 120.0f;
constexpr float kAchievementPageKeyDim = 0.5f;
constexpr int32_t kAchievementPageCursorMotionPlain = 0;
constexpr uint32_t kAchievementPageMessageFlags = 0x8001;
constexpr uint32_t kAchievementPageSaveIndexLimit = 512;
// The range is inclusive: the eight ids 310 to 317 share the cap below and ignore their own stack
// limit.
constexpr uint32_t kAchievementPageSepithFirst = 310;
constexpr uint32_t kAchievementPageSepithLast = 317;
constexpr uint32_t kAchievementPageSepithCap = 99999;
// The basic action that decides in a list.
constexpr int32_t kAchievementPageConfirm = 20;

vmath::Vector3 AchievementPageZero() { return vmath::Vector3(0.0f, 0.0f, 0.0f); }

uint32_t AchievementPageByteOf(uint32_t saveIndex) {
  // Without a save manager the byte reads as 0, which DecideReward treats as not claimable.
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetAchievementFlags(saveIndex) : 0u;
}

// Whether `count` more of the item fit under its cap (its stack limit, 99,999 for sepith).
bool AchievementPageFits(const datatable::ItemTableData& item, int64_t count) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const int64_t owned = save != nullptr ? save->GetItemCount(item.id) : 0;
  const int64_t cap = item.id >= kAchievementPageSepithFirst && item.id <= kAchievementPageSepithLast ? kAchievementPageSepithCap : item.stackLimit;
  // Reaching the cap exactly is allowed: with 95 owned and a limit of 99, 4 more fit and 5 do not.
  return owned + count <= cap;
}

void AchievementPageSetKeyColor(vrx::ui::Item* entry, float value) {
  if (entry != nullptr) entry->color.Set(vmath::Vector3(value, value, value));
}

}  // namespace

// Fills the state table by index. The states are plain functions that receive the base page and
// cast it back to AchievementMenu, so this table must only ever be run on an object of this class.
AchievementMenu::AchievementMenu(CampMenu* hub) : PageMenu(kPageId, hub, kStateClosing, "achievement") {
  stateMachine.states[kStateSetup] = &StateSetup;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitCampScript] = &StateWaitCampScript;
  stateMachine.states[kStateRewardList] = &StateRewardList;
  stateMachine.states[kStateReceiveReward] = &StateReceiveReward;
  stateMachine.states[kStateItemMaxMessage] = &StateItemMaxMessage;
  stateMachine.states[kStateRecordList] = &StateRecordList;
  stateMachine.states[kStateSwitchList] = &StateSwitchList;
  stateMachine.states[kStateCloseRequest] = &StateCloseRequest;
  stateMachine.states[kStateClose] = &StateClose;
  // The end state has no handler. StateSetup comes here when the page cannot be built, StateClose
  // when the closing clip is over.
  stateMachine.states[kStateFinished] = nullptr;
}

AchievementMenu::~AchievementMenu() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  // Both lists hold callbacks that capture this page, so they must not outlive it.
  delete rewardList;
  rewardList = nullptr;
  delete recordList;
  recordList = nullptr;
}

// Only starts the closing: with a layout, StateClose still plays the "out" clip over the following
// frames before the page reaches kStateFinished. The result is true whatever state was running.
bool AchievementMenu::Close() {
  // From a pushed state too: the close runs on the bottom level.
  stateMachine.Reset(kStateClose);
  return true;
}

// When registration fails layoutId keeps its value, and StateSetup takes 0 to mean that there is
// no layout to create.
void AchievementMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // An id is kept only once it is ours, so that no destructor drops another's registration.
  if (ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
}

// ---- Clips and cursor ----

void AchievementMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

void AchievementMenu::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

float AchievementMenu::ClipLength(const char* clip) const {
  return layout != nullptr ? vrx::ui::GetAnimationClipLength(*layout, clip) : 0.0f;
}

// The answer follows currentList, so a caller that changes lists must set currentList before it
// asks for any cursor position. A missing list gives the zero vector.
vmath::Vector3 AchievementMenu::GetPivot() const {
  if (currentList == kListRecords) return recordList != nullptr ? recordList->GetCursorPivotPosition() : AchievementPageZero();
  return rewardList != nullptr ? rewardList->GetCursorPivotPosition() : AchievementPageZero();
}

vmath::Vector3 AchievementMenu::GetCursorTarget() const {
  return GetListCursorTarget(layout, listArea, GetPivot());
}

// Adds to the pivot the value the clip gives the list area at its last moment. A cursor tween to
// this point that lasts as long as the clip therefore arrives together with the list.
vmath::Vector3 AchievementMenu::GetCursorPositionAtClipEnd(const char* clip) const {
  if (layout == nullptr) return GetPivot();
  return GetPivot() + vrx::ui::GetAnimationClipKeyValue(*layout, clip, ClipLength(clip), listArea);
}

// Reads the reward list even while the records are shown; null means that the list is missing or
// has no row under its cursor.
const datatable::AchievementTableData* AchievementMenu::GetFocusedAchievement() const {
  const RewardItem* row = rewardList != nullptr ? rewardList->GetCursorRow() : nullptr;
  return row != nullptr ? row->data : nullptr;
}

// Touches only the list named by currentList; the other one was switched off in Build or
// StateSwitchList and stays off.
void AchievementMenu::SetCurrentListInput(bool on) {
  if (currentList == kListRewards) {
    if (rewardList != nullptr) rewardList->SetInputEnable(on);
  } else if (recordList != nullptr) {
    recordList->SetInputEnable(on);
  }
}

// The entry shown names the list the player can switch to, not the one on screen: "reward" appears
// while the records are current. An inactive call, made during the slide, dims both entries to
// half brightness.
void AchievementMenu::UpdateKeyHelp(bool active) {
  vrx::ui::Item* reward = ui::FindChildItem(keyHelp, "reward");
  vrx::ui::Item* records = ui::FindChildItem(keyHelp, "play_record");
  ui::ShowItem(reward, currentList == kListRecords);
  ui::ShowItem(records, currentList == kListRewards);
  AchievementPageSetKeyColor(reward, active ? 1.0f : kAchievementPageKeyDim);
  AchievementPageSetKeyColor(records, active ? 1.0f : kAchievementPageKeyDim);
}

void AchievementMenu::MoveCommonCursor() {
  if (commonCursor == nullptr) return;
  commonCursor->StartTranslation(GetCursorTarget(), kAchievementPageCursorSeconds, vrx::kEasingQuadraticOut);
  const bool rows = currentList == kListRewards ? rewardList != nullptr && rewardList->GetRowCount() > 0
                                                : recordList != nullptr && recordList->GetRowCount() > 0;
  // An empty list has nothing to point at, so the cursor turns invisible at once, although its
  // move has been started all the same.
  commonCursor->alpha.Set(rows ? 1.0f : 0.0f);
}

void AchievementMenu::ShowRewardHelp() {
  if (camp == nullptr) return;
  const datatable::AchievementTableData* row = GetFocusedAchievement();
  if (rewardList == nullptr || rewardList->GetRowCount() == 0 || row == nullptr) {
    camp->ShowHelpLine(false);
    return;
  }
  // Descriptions are set as text, never as a format.
  ui::SetItemText(camp->helpText, row->string80);
  camp->ShowHelpLine(true);
}

// Serves as the cursor callback of both lists and is also called directly when a list state is
// entered or the lists are swapped. It picks the help text by currentList, which must be up to
// date by then.
void AchievementMenu::OnListCursorChanged() {
  if (currentList == kListRewards) {
    ShowRewardHelp();
  } else if (camp != nullptr) {
    const RecordItem* row = recordList != nullptr ? recordList->GetCursorRow() : nullptr;
    if (row == nullptr || row->data == nullptr) {
      camp->ShowHelpLine(false);
    } else {
      // The line is a common heading followed by the record's own info, or by the no-display text
      // when IsHidden holds for the row. A record without info leaves just the heading.
      vrx::StaticString<2048> text;
      text.Append(item::Tables::Text("TXT_CAMP_ACHIEVEMENT_RECORD_INFO"));
      if (RecordListMenu::IsHidden(*row->data, row->earned)) {
        text.Append(item::Tables::Text("TXT_CAMP_ACHIEVEMENT_NODISP_TEXT"));
      } else {
        text.Append(row->data->info != nullptr ? row->data->info : "");
      }
      ui::SetItemText(camp->helpText, text.CStr());
      camp->ShowHelpLine(true);
    }
  }
  MoveCommonCursor();
}

void AchievementMenu::OnRewardTabChanged() {
  // StateSwitchList goes on updating the reward list while the records are current; a tab callback
  // arriving then must not replace the records' help line or move their cursor.
  if (currentList != kListRewards) return;
  ShowRewardHelp();
  MoveCommonCursor();
}

// ---- Set-up ----

bool AchievementMenu::Build() {
  // StateSetup has already checked that the layout and its root exist. A false return makes it log
  // and finish the page, so a step that the page cannot do without has to return false here.
  vrx::ui::Item* root = layout->root;
  if (achievement::Manager* manager = achievement::Manager::GetInstance()) {
    // Counters that reached their targets show as achieved on first display.
    manager->CheckUnlocks(0, 7);
  }
  commonCursor = ui::FindNamedItem(root, "common_cursor");
  if (commonCursor != nullptr) {
    commonCursor->SetHidden(false);
    if (vrx::ui::Item* image = ui::FindChildItem(commonCursor, "image")) image->AddPlugin(new ui::plugin::CursorMotion(kAchievementPageCursorMotionPlain));
    commonCursor->alpha.Set(0.0f);
  }
  listArea = ui::FindNamedItem(root, "list");
  vrx::ui::Item* listTemplate = ui::FindChildItem(listArea, "list_template");
  if (listTemplate == nullptr) {
    VRX_LOG(3, kMessageAchievementLayoutMissing, "list_template");
    return false;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Both lists are clones of one template lying in the same list area. They start invisible, and
  // what tells them apart on screen is alpha: the current list's root is brought to 1, the other's
  // to 0.
  rewardRoot = ui != nullptr ? ui->CloneItem(listTemplate, true) : nullptr;
  recordRoot = ui != nullptr ? ui->CloneItem(listTemplate, true) : nullptr;
  for (vrx::ui::Item* copy : {rewardRoot, recordRoot}) {
    if (copy == nullptr) continue;
    copy->SetHidden(false);
    copy->alpha.Set(0.0f);
    listArea->AddChild(copy, nullptr);
  }
  // Tested after the loop, so a clone that did succeed is already a child of the list area even
  // when its partner failed.
  if (rewardRoot == nullptr || recordRoot == nullptr) return false;
  fade = ui::FindNamedItem(root, "fade");
  if (fade != nullptr) fade->alpha.Set(0.0f);
  keyHelp = ui::FindNamedItem(root, "key_help");
  rewardList = new (std::nothrow) RewardListMenu(rewardRoot, [this] { OnListCursorChanged(); }, [this] { OnRewardTabChanged(); });
  recordList = new (std::nothrow) RecordListMenu(recordRoot, [this] { OnListCursorChanged(); });
  if (rewardList == nullptr || recordList == nullptr) return false;
  rewardList->Open(ui::ListMenuBase::kOpenCancellable);
  // Both lists are opened with input off. StateRewardList and StateRecordList switch on their own
  // list on their first frame, so no decision is taken during the opening animation.
  rewardList->SetInputEnable(false);
  recordList->Open(ui::ListMenuBase::kOpenCancellable);
  recordList->SetInputEnable(false);
  OnListCursorChanged();
  layout->ShowAnimationClipStart("in");
  for (const char* clip : {"gear0_loop", "gear1_loop", "gear2_loop"}) PlayClip(clip);
  // OnListCursorChanged may just have raised the cursor to full alpha; it goes back to 0 so that
  // StateOpen can fade it in.
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  currentList = kListRewards;
  rewardRoot->alpha.Set(1.0f);
  return true;
}

// ---- States ----

void AchievementMenu::StateSetup(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  // Stays in this state, trying again each frame, until loading is done.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  // Without its layout the page has nothing to show: it closes.
  if (self->layout == nullptr || self->layout->root == nullptr || !self->Build()) {
    VRX_LOG(3, kMessageAchievementLayoutMissing, kLayoutPath);
    self->stateMachine.Reset(kStateFinished);
    return;
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void AchievementMenu::StateOpen(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    self->PlayHubClip("gear_in");
    self->UpdateKeyHelp(true);
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = self->ClipLength("in");
      // The cursor's path is worked out from the clip: it starts at the pivot plus the list area's
      // value at time 0 and ends at the pivot plus its value at the clip's end.
      const vmath::Vector3 from =
          self->GetPivot() + (self->layout != nullptr ? vrx::ui::GetAnimationClipKeyValue(*self->layout, "in", 0.0f, self->listArea) : AchievementPageZero());
      cursor->translation.Set(from);
      cursor->alpha.Set(0.0f);
      cursor->StartTranslation(self->GetCursorPositionAtClipEnd("in"), length, vrx::kEasingQuadraticOut);
      cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
      // Has to follow the fade started above, so that an empty reward list keeps its cursor
      // hidden.
      if (self->rewardList == nullptr || self->rewardList->GetRowCount() == 0) cursor->alpha.Set(0.0f);
    }
    // Build has only just made the rows, so the first entry into StateRewardList need not refresh
    // the focused one.
    self->skipRebuild = true;
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("in")) return;
  // The page the hub left (the top page) fades out first.
  if (self->CountOpenHubPages() != 1) return;
  // The list state is put in place first and the script wait is pushed on top of it, so that
  // popping the wait leads into the reward list.
  self->stateMachine.ChangeState(kStateRewardList);
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) self->stateMachine.PushState(kStateWaitCampScript);
}

void AchievementMenu::StateRewardList(PageMenu* base, float dt) {
  auto* self = static_cast<AchievementMenu*>(base);
  RewardListMenu* list = self->rewardList;
  if (list == nullptr) return;
  if (self->IsFirstFrame()) {
    self->UpdateKeyHelp(true);
    // The flag is clear after a reward was received, and the focused row is then refreshed.
    // Opening, sliding and a dialog that did not open set it, as they leave the row unchanged.
    if (!self->skipRebuild) {
      if (const datatable::AchievementTableData* row = self->GetFocusedAchievement()) list->RefreshRow(row, true);
    }
    list->SetInputEnable(true);
    self->OnListCursorChanged();
    // Cleared after use, so that a skip holds for a single entry into this state.
    self->skipRebuild = false;
  }
  list->Update(dt);
  // The list takes no decision without a row; the player still hears the refusal.
  const bool decidedOnNothing = list->GetRowCount() == 0 && list->inputEnabled &&
                                (ui::ReadAction(kAchievementPageConfirm) & ui::kKeyPressed) != 0;
  // With no row DecideReward finds no focused achievement and ends in its refusal, which plays the
  // sound and keeps input on.
  if (list->decided || decidedOnNothing) {
    self->DecideReward();
  } else {
    self->LeaveListOnInput(*list);
  }
}

// Shared by both list states. Cancelling pushes the close request above the list, so the page can
// return to it if the hook says stay, while switching replaces the list state. Cancel wins when
// both arrive in one frame.
void AchievementMenu::LeaveListOnInput(ui::ListMenuBase& list) {
  if (list.cancelled) {
    list.SetInputEnable(false);
    stateMachine.PushState(kStateCloseRequest);
    sound::PlaySE(kAchievementPageSeCancelled);
  } else if ((ui::ReadExtAction(kSwitchAction, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0) {
    list.SetInputEnable(false);
    stateMachine.ChangeState(kStateSwitchList);
    sound::PlaySE(kAchievementPageSeSwitch);
  }
}

// Tests the save byte, then the reward data, then the item caps; nothing is given here. Input goes
// off first and each way out must see to its return: refuse does so itself, StateItemMaxMessage
// does after its message, and StateRewardList does once the reward has been received.
void AchievementMenu::DecideReward() {
  rewardList->SetInputEnable(false);
  const datatable::AchievementTableData* row = GetFocusedAchievement();
  auto refuse = [this] {
    rewardList->SetInputEnable(true);
    sound::PlaySE(kAchievementPageSeRefused);
  };
  // The save data logs an index past its bytes and reads it as 0: not claimable.
  if (row == nullptr || row->saveIndex >= kAchievementPageSaveIndexLimit || (AchievementPageByteOf(row->saveIndex) & 3u) != 1u) {
    // The test above stops at the limit before reading the byte, so this read, whose result is
    // dropped, is what brings the index to the save data's log.
    if (row != nullptr && row->saveIndex >= kAchievementPageSaveIndexLimit) AchievementPageByteOf(row->saveIndex);
    refuse();
    return;
  }
  // From here on the byte's low two bits are exactly 1: values such as 1 and 5 get through, while
  // 0, 2 and 3 were refused.
  const Reward reward = ChooseReward(*row);
  const datatable::ItemTableData* item = item::Tables::FindItem(reward.item);
  // Null when the reward has no second item or its id is not in the tables. StateReceiveReward
  // leaves out the second entry under the same conditions, so both states agree on what is given.
  const datatable::ItemTableData* second = reward.withSecond && row->rewardItem2 != 0 ? item::Tables::FindItem(row->rewardItem2) : nullptr;
  if (item == nullptr || reward.count <= 0 || (second != nullptr && row->rewardCount2 <= 0)) {
    VRX_LOG(2, kMessageAchievementRewardRefused, row->saveIndex, row->name != nullptr ? row->name : "");
    refuse();
    return;
  }
  // Every item given is checked against its cap: one that would overflow refuses the whole reward.
  const bool sameItem = second != nullptr && second->id == item->id;
  // Two rewards of the same item are tested as one sum. With a limit of 99 and 90 owned, 5 and 6
  // would each fit alone, but together they make 101 and are refused. The first count is widened
  // to 64 bits so that the addition cannot overflow.
  const bool fits = sameItem ? AchievementPageFits(*item, int64_t{reward.count} + row->rewardCount2)
                             : AchievementPageFits(*item, reward.count) && (second == nullptr || AchievementPageFits(*second, row->rewardCount2));
  if (fits) {
    stateMachine.ChangeState(kStateReceiveReward);
    return;
  }
  // Pushed rather than changed to, so that the message can pop back to the list underneath.
  stateMachine.PushState(kStateItemMaxMessage);
  sound::PlaySE(kAchievementPageSeItemMax);
}

// The first frame opens the item dialog and records the claim; later frames wait for the dialog to
// go away. The reward is worked out again from the focused row, which is still the one
// DecideReward checked because list input is off.
void AchievementMenu::StateReceiveReward(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    if (self->fade != nullptr) self->fade->alpha.Start(1.0f, kAchievementPageFadeSeconds, vrx::kEasingLinear);
    const datatable::AchievementTableData* row = self->GetFocusedAchievement();
    const Reward reward = row != nullptr ? ChooseReward(*row) : Reward{};
    bool given = false;
    if (row != nullptr && item::Tables::FindItem(reward.item) != nullptr && gameUi != nullptr) {
      ui::ItemGetEntry entries[2];
      uint32_t count = 0;
      entries[count++] = ui::ItemGetEntry{static_cast<int32_t>(reward.item), reward.count, 0};
      if (reward.withSecond && row->rewardItem2 != 0 && item::Tables::FindItem(row->rewardItem2) != nullptr) {
        entries[count++] = ui::ItemGetEntry{static_cast<int32_t>(row->rewardItem2), row->rewardCount2, 0};
      }
      given = gameUi->OpenItemGetDialog(entries, count, ui::ItemGetDialog::kOptionCheckLimit);
      if (given) {
        // Received only once the dialog took the entries.
        if (savedata::Manager* save = savedata::Manager::GetInstance()) save->SetAchievementUnlocked(row->saveIndex, 2);
        // Updates the row while the dialog is up; StateRewardList refreshes it once more, with
        // true, when the dialog is gone.
        if (self->rewardList != nullptr) self->rewardList->RefreshRow(row, false);
        ++self->rewardsGiven;
        self->lastRewardItem = reward.item;
        self->lastRewardCount = reward.count;
        // The second pair is reset to 0 when a single entry was given, so it never keeps values
        // from an earlier reward.
        self->lastSecondItem = count > 1 ? row->rewardItem2 : 0u;
        self->lastSecondCount = count > 1 ? row->rewardCount2 : 0;
      }
    }
    if (!given) {
      // The byte stays; the list takes input again.
      if (self->fade != nullptr) self->fade->alpha.Start(0.0f, kAchievementPageFadeSeconds, vrx::kEasingLinear);
      if (self->rewardList != nullptr) self->rewardList->SetInputEnable(true);
      // Nothing was received, so the row on screen is still right and needs no refresh.
      self->skipRebuild = true;
      self->stateMachine.ChangeState(kStateRewardList);
      sound::PlaySE(kAchievementPageSeRefused);
      return;
    }
  }
  // Also reached on the first frame after a successful opening. Input needs no switching on below,
  // because StateRewardList does that when it is entered.
  if (gameUi != nullptr && gameUi->GetItemGetDialog() != nullptr) return;
  if (self->fade != nullptr) self->fade->alpha.Start(0.0f, kAchievementPageFadeSeconds, vrx::kEasingLinear);
  self->stateMachine.ChangeState(kStateRewardList);
}

void AchievementMenu::StateItemMaxMessage(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  if (self->IsFirstFrame()) {
    if (self->fade != nullptr) self->fade->alpha.Start(1.0f, kAchievementPageFadeSeconds, vrx::kEasingLinear);
    vrx::StaticString<256> text;
    text.Append(item::Tables::Text("TXT_CAMP_ACHIEVEMENT_ITEM_MAX"));
    ShowPageMessage(text.CStr(), -1.0f, kAchievementPageMessageFlags);
    // The message is first polled on the next frame, after it has been requested.
    return;
  }
  if (IsPageMessageOpen()) return;
  if (self->fade != nullptr) self->fade->alpha.Start(0.0f, kAchievementPageFadeSeconds, vrx::kEasingLinear);
  // DecideReward switched input off before pushing this state; it is restored before the list
  // state is on top again.
  if (self->rewardList != nullptr) self->rewardList->SetInputEnable(true);
  self->stateMachine.PopState();
}

void AchievementMenu::StateRecordList(PageMenu* base, float dt) {
  auto* self = static_cast<AchievementMenu*>(base);
  RecordListMenu* list = self->recordList;
  if (list == nullptr) return;
  if (self->IsFirstFrame()) {
    // This state does not consult skipRebuild: the value set by the slide stays until
    // StateRewardList next uses it.
    self->UpdateKeyHelp(true);
    list->SetInputEnable(true);
    self->OnListCursorChanged();
  }
  list->Update(dt);
  if (list->decided) {
    // A record cannot be chosen.
    list->SetInputEnable(true);
  } else {
    self->LeaveListOnInput(*list);
  }
}

void AchievementMenu::StateSwitchList(PageMenu* base, float dt) {
  auto* self = static_cast<AchievementMenu*>(base);
  if (self->IsFirstFrame()) {
    // Flipped before anything else, because the choice of roots, the key help, the help line and
    // the cursor target below all depend on it.
    self->currentList = self->currentList == kListRewards ? kListRecords : kListRewards;
    if (self->rewardList != nullptr) self->rewardList->SetInputEnable(false);
    if (self->recordList != nullptr) self->recordList->SetInputEnable(false);
    // As currentList already names the new list, kListRecords here means that the rewards are the
    // ones leaving.
    vrx::ui::Item* oldRoot = self->currentList == kListRecords ? self->rewardRoot : self->recordRoot;
    vrx::ui::Item* newRoot = self->currentList == kListRecords ? self->recordRoot : self->rewardRoot;
    if (oldRoot != nullptr) {
      oldRoot->alpha.Start(0.0f, kAchievementPageSlideSeconds, vrx::kEasingQuadraticOut);
      oldRoot->StartTranslation(vmath::Vector3(-kAchievementPageSlideOffset, 0.0f, 0.0f), kAchievementPageSlideSeconds, vrx::kEasingQuadraticOut);
    }
    if (newRoot != nullptr) {
      // The new list is placed 120 to the right and slides to 0 while the old one slides from its
      // place to -120. The movement is the same in both directions of switching.
      newRoot->translation.Set(vmath::Vector3(kAchievementPageSlideOffset, 0.0f, 0.0f));
      newRoot->alpha.Start(1.0f, kAchievementPageSlideSeconds, vrx::kEasingQuadraticOut);
      newRoot->StartTranslation(AchievementPageZero(), kAchievementPageSlideSeconds, vrx::kEasingQuadraticOut);
    }
    // Dims the key help for the length of the slide; the list state entered next brightens it on
    // its first frame.
    self->UpdateKeyHelp(false);
    self->OnListCursorChanged();
    self->skipRebuild = true;
  }
  if (self->rewardList != nullptr) self->rewardList->Update(dt);
  if (self->recordList != nullptr) self->recordList->Update(dt);
  // Testing the alphas is enough, since the translations were started with the same duration. A
  // missing root counts as finished, so it cannot hold the page here.
  const bool done = (self->rewardRoot == nullptr || self->rewardRoot->alpha.IsFinished()) &&
                    (self->recordRoot == nullptr || self->recordRoot->alpha.IsFinished());
  if (!done) return;
  self->stateMachine.ChangeState(self->currentList == kListRewards ? kStateRewardList : kStateRecordList);
}

void AchievementMenu::StateCloseRequest(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  // Polled every frame while the hook runs. Closing resets the whole stack, as this state lies
  // above a list state; staying pops back to that list.
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->stateMachine.Reset(kStateClose); return;
    case CloseHook::kStay:
      self->stateMachine.PopState();
      // LeaveListOnInput switched the list off when it pushed this state, so staying has to switch
      // it on again.
      self->SetCurrentListInput(true);
      return;
  }
}

void AchievementMenu::StateClose(PageMenu* base, float) {
  auto* self = static_cast<AchievementMenu*>(base);
  // Close can be called before StateSetup has made a layout. There is no clip to play then, and
  // the lines below rely on the layout being there.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    self->PlayClip("out");
    self->PlayHubClip("gear_out");
    if (self->camp != nullptr) self->camp->ShowHelpLine(false);
    const float length = self->ClipLength("out");
    // Reverses the opening: the cursor travels with the list area to the end of "out" and fades
    // away over the same length.
    if (vrx::ui::Item* cursor = self->commonCursor) {
      cursor->StartTranslation(self->GetCursorPositionAtClipEnd("out"), length, vrx::kEasingQuadraticOut);
      cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
    }
    // Close can arrive while a list is still taking input, so input is cut here as well.
    self->SetCurrentListInput(false);
  }
  if (self->layout->IsAnimationClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu
