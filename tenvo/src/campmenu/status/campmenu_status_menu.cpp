/*
 * Runs the status page of the camp menu as a state machine: one page pairs the S-craft and craft
 * lists, the other the overdrive and ability lists. Open and Close only reset the machine; the
 * static handlers do the work, going from setup through the opening clip and craft page entry to
 * StateList, from which list changes, page changes, character changes and closing start. The
 * handlers share activeList, which names the list that owns the cursor. A live list is paired with
 * a twin on a cloned item, which takes over the previous character's rows when the character
 * changes. Loading must end before Setup, and Setup clones the list items before BuildLists uses
 * them.
 */
#include "campmenu/status/campmenu_status_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/status/campmenu_status_lists.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kStatusPagePortraitKind = 2;  // "st_"
constexpr int32_t kStatusPageNameImageKind = 4;  // "sn_"
// Live lists can be cancelled, which is how StateList learns that the page should close. Twins
// open without that flag because they only display rows.
constexpr uint32_t kStatusPageLiveListOpen = ui::ListMenuBase::kOpenCancellable | ui::ListMenuBase::kOpenClamp;
constexpr uint32_t kStatusPageTwinListOpen = ui::ListMenuBase::kOpenClamp;
constexpr int32_t kStatusPagePageKeyAction = 74;  // "menu_action1"
constexpr float kStatusPageCursorGlide = 0.1f;
constexpr float kStatusPageKeyHelpDim = 0.5f;
constexpr int32_t kStatusPageCursorMotionPlain = 0;

constexpr int32_t kStatusPageSeDecided = 10000;
constexpr int32_t kStatusPageSeCancelled = 10001;
constexpr int32_t kStatusPageSeCursor = 10002;
constexpr int32_t kStatusPageSeChanged = 10004;
constexpr int32_t kStatusPageSeRefused = 10019;

constexpr char kStatusPageOverdriveHelpKey[] = "TXT_CAMP_STATUS_OVERDRIVE_INFO_TEMPLATE";
// Focus sizes its argument array with this and fills it from six strings48 entries, so the count
// and that initialiser must change together.
constexpr uint32_t kStatusPageOverdriveHelpFields = 6;
constexpr uint32_t kStatusPageOverdriveHelpSize = 1024;

// Per list: its item, its twin's container, and the key-help entries of its page.
constexpr const char* kStatusPageListItemNames[StatusMenu::kListCount] = {"scraft_list", "craft_list", "overdrive_list",
                                                                "ability_list"};
// Parallel to the item names above: both tables are indexed by the list constants, so a new or
// moved list has to be changed in both, and in the tables of SiblingOf, StateOfList and
// UpdateCharaChange.
constexpr const char* kStatusPageTwinContainerNames[StatusMenu::kListCount] = {"temp_scraft_list", "temp_craft_list",
                                                                     "temp_overdrive_list", "temp_ability_list"};
constexpr const char* kStatusPageKeyHelpNames[] = {"sbreak", "ability", "craft"};

// Searches one level deep, and a null parent gives null, so calls can be chained on an item that
// was not found.
vrx::ui::Item* StatusPageDirectChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

vrx::ui::Item* StatusPageInTree(vrx::ui::Item* within, const char* name) {
  return within != nullptr ? within->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void StatusPageSetHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

void StatusPageSetCursorAlpha(StatusMenu::SkillListMenu* list, float alpha) {
  if (list != nullptr && list->cursorItem != nullptr) list->cursorItem->alpha.Set(alpha);
}

void StatusPageSetInput(ui::ListMenuBase* list, bool on) {
  if (list != nullptr) list->SetInputEnable(on);
}

void StatusPageUpdateList(ui::ListMenuBase* list, float dt) {
  if (list != nullptr) list->Update(dt);
}

int32_t StatusPageRowCount(const ui::ListMenuBase* list) { return list != nullptr ? list->GetRowCount() : 0; }

// Exact comparison on purpose: GetCommonCursorTarget ignores a clip whose end value for the list
// item is exactly zero in all three axes.
bool StatusPageIsZero(const vmath::Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

battle::Status* StatusPageRosterOf(int32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The kNoChara test comes before the cast, since narrowing to 16 bits would turn the marker into
  // an ordinary looking id.
  return save != nullptr && chrId != StatusMenu::kNoChara ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

// The casts are unchecked, so the row must come from the list that the index names. Overdrive and
// ability rows give null, as does a null row.
const datatable::SkillParam* StatusPageSkillOfRow(const ui::ListMenuItem* row, int32_t list) {
  if (row == nullptr) return nullptr;
  if (list == StatusMenu::kListSCraft) return static_cast<const StatusMenu::SCraftListItem*>(row)->skill;
  if (list == StatusMenu::kListCraft) return static_cast<const StatusMenu::CraftListItem*>(row)->skill;
  return nullptr;
}

}  // namespace

// The strip starts on the hub's current party member, or on -1 when there is no hub.
StatusMenu::StatusMenu(CampMenu* hub)
    : PageMenu(kPageId, hub, kStateClosing, "status"),
      frame(hub != nullptr ? hub->partyListIndex : -1),
      portrait(kStatusPagePortraitKind, true),
      nameImage(kStatusPageNameImageKind, false) {
  stateMachine.states[kStateSetup] = &StateSetup;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpenScript] = &StateOpenScript;
  stateMachine.states[kStateEnterCraftPage] = &StateEnterCraftPage;
  stateMachine.states[kStateEnterAbilityPage] = &StateEnterAbilityPage;
  stateMachine.states[kStateChangeToCraftPage] = &StateChangeToCraftPage;
  // The four list states share one handler, which finds its list again through GetState and
  // ListOfState.
  stateMachine.states[kStateSCraftList] = &StateList;
  stateMachine.states[kStateCraftList] = &StateList;
  stateMachine.states[kStateChangeToAbilityPage] = &StateChangeToAbilityPage;
  stateMachine.states[kStateOverdriveList] = &StateList;
  stateMachine.states[kStateAbilityList] = &StateList;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  stateMachine.states[kStateClose] = &StateClose;
  // The end state has no handler: nothing runs once StateClose has moved here.
  stateMachine.states[kStateFinished] = nullptr;
}

StatusMenu::~StatusMenu() {
  // LoadResources writes the strip and the panels.
  DetachLoadJobs();
  // Lists go before the clones, because the twins were built on the cloned items that
  // ReleaseListClones deletes.
  for (int32_t k = 0; k < kListCount; ++k) {
    delete lists[k];
    lists[k] = nullptr;
    delete twins[k];
    twins[k] = nullptr;
  }
  ReleaseListClones();
  portrait.ReleaseTexture();
  nameImage.ReleaseTexture();
}

bool StatusMenu::Open() {
  // Nothing is built here. StateSetup waits for the load jobs, so opening succeeds at once even
  // while the resources are still loading.
  stateMachine.Reset(kStateSetup);
  return true;
}

bool StatusMenu::Close() {
  // From any pushed state: the close runs on the bottom level.
  stateMachine.Reset(kStateClose);
  return true;
}

void StatusMenu::Update(float dt) {
  PageMenu::Update(dt);
  // Read after the base update, so a close that has taken effect in this frame already stops the
  // two images.
  const int32_t state = GetState();
  if (state == kStateClose || state == kStateFinished) return;
  portrait.Update(dt);
  nameImage.Update(dt);
}

void StatusMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that the destructor never drops another's registration.
  if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  frame.Load(kTabLayoutId, kPanelLayoutId, kPreviousPanelLayoutId);
}

int32_t StatusMenu::GetSelectedChara() const { return frame.GetSelectedChara(); }

bool StatusMenu::CanSetSBreak() const {
  // True only if setting would change something: the S-craft list is active, its cursor row has a
  // skill, the character has a record and is playable, and the record does not already hold that
  // skill. With craft 12 set, the row of craft 12 gives false and the row of craft 15 gives true.
  if (activeList != kListSCraft) return false;
  const SkillListMenu* list = lists[kListSCraft];
  const datatable::SkillParam* skill = list != nullptr ? StatusPageSkillOfRow(list->GetCursorItem(), kListSCraft) : nullptr;
  if (skill == nullptr) return false;
  const int32_t chrId = GetSelectedChara();
  const battle::Status* record = StatusPageRosterOf(chrId);
  if (record == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (!datatable::NameTable::IsPlayable(nameRow)) return false;
  return skill->id != record->sbreakCraftId;
}

void StatusMenu::SetChara(int32_t chrId) {
  portrait.Show(chrId);
  nameImage.Show(chrId);
}

// ---- Helpers ----

vrx::ui::Item* StatusMenu::FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth) {
  // Used for items the layout is expected to contain: a miss is logged by name, and null is still
  // returned, so callers must test the result.
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageStatusItemMissing, name);
  return item;
}

void StatusMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

bool StatusMenu::IsClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

void StatusMenu::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

bool StatusMenu::IsPageKeyTriggered() const {
  // Tests the pressed bit of the action, read from both keys and pad.
  return (ui::ReadExtAction(kStatusPagePageKeyAction, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0;
}

int32_t StatusMenu::SiblingOf(int32_t list) {
  // Pairs the two lists of a page, so applying it twice gives the starting list again. The index
  // is not checked and must be below kListCount.
  static constexpr int32_t kSiblings[kListCount] = {kListCraft, kListSCraft, kListAbility, kListOverdrive};
  return kSiblings[list];
}

int32_t StatusMenu::StateOfList(int32_t list) {
  static constexpr int32_t kStates[kListCount] = {kStateSCraftList, kStateCraftList, kStateOverdriveList,
                                                  kStateAbilityList};
  return kStates[list];
}

int32_t StatusMenu::ListOfState(int32_t state) {
  switch (state) {
    case kStateSCraftList: return kListSCraft;
    case kStateCraftList: return kListCraft;
    case kStateOverdriveList: return kListOverdrive;
    // Any state outside the first three falls here, so the answer means something only for the
    // four list states; StateList, the one caller, runs in no others.
    default: return kListAbility;
  }
}

void StatusMenu::SetSBreakHelpEnabled(bool enabled) {
  vrx::ui::Item* entry = StatusPageDirectChild(keyHelp, "sbreak");
  // Dims by scaling the colour to half and leaves visibility alone, since ShowPage decides whether
  // the entry is shown.
  const float value = enabled ? 1.0f : kStatusPageKeyHelpDim;
  if (entry != nullptr) entry->color.Set(vmath::Vector3(value, value, value));
}

void StatusMenu::SetKeyHelpMouseEnabled(bool enabled) {
  for (const char* name : kStatusPageKeyHelpNames) {
    vrx::ui::Item* entry = StatusPageDirectChild(keyHelp, name);
    if (entry == nullptr) continue;
    // The switch is applied to the children of an entry, not to the entry itself. Entries absent
    // from the layout are skipped.
    for (vrx::ui::Item* child : entry->children) ui::SetMouseInputEnabled(child, enabled);
  }
}

void StatusMenu::ShowPage(int32_t list) {
  // Either list of a page selects the whole page. For kListCraft, both craft lists and their twin
  // containers show, with the "sbreak" and "ability" entries, while the "craft" entry hides
  // because it leads to the page already open.
  const bool craftPage = list == kListSCraft || list == kListCraft;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  for (int32_t k = 0; k < kListCount; ++k) {
    const bool onCraftPage = k == kListSCraft || k == kListCraft;
    StatusPageSetHidden(StatusPageInTree(root, kStatusPageListItemNames[k]), onCraftPage != craftPage);
    StatusPageSetHidden(StatusPageInTree(root, kStatusPageTwinContainerNames[k]), onCraftPage != craftPage);
  }
  StatusPageSetHidden(StatusPageDirectChild(keyHelp, "sbreak"), !craftPage);
  StatusPageSetHidden(StatusPageDirectChild(keyHelp, "ability"), !craftPage);
  StatusPageSetHidden(StatusPageDirectChild(keyHelp, "craft"), craftPage);
}

vmath::Vector3 StatusMenu::GetCommonCursorTarget(int32_t list) const {
  const SkillListMenu* menu = lists[list];
  const vrx::ui::Item* item = listItems[list];
  const vmath::Vector3 pivot = menu != nullptr ? menu->GetCursorPivotPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
  // Uses the translation's target, not its current value, so the cursor heads for where a moving
  // list will come to rest. A pivot of (10, 40, 0) and a target of (300, 0, 0) give (310, 40, 0).
  vmath::Vector3 target = pivot + (item != nullptr ? item->translation.target : vmath::Vector3(0.0f, 0.0f, 0.0f));
  if (layout == nullptr || item == nullptr) return target;
  // A list sliding in with a clip: the cursor aims at where the clip leaves it (the last such clip).
  for (const vrx::ui::AnimationClip* clip : layout->clips) {
    if (!layout->IsAnimationClipPlaying(clip->name.CStr())) continue;
    const vmath::Vector3 end = vrx::ui::GetAnimationClipKeyValue(*layout, clip->name.CStr(), clip->GetLength(), item);
    // The clip's end value replaces the item's own target instead of adding to it. A zero value
    // leaves the earlier target in place.
    if (!StatusPageIsZero(end)) target = pivot + end;
  }
  return target;
}

vmath::Vector3 StatusMenu::GetCommonCursorClipPosition(const char* clip, float time) const {
  // Follows activeList, unlike GetCommonCursorTarget, so activeList must be settled before the
  // open and close handlers ask for positions along their clips.
  const SkillListMenu* menu = lists[activeList];
  const vmath::Vector3 pivot = menu != nullptr ? menu->GetCursorPivotPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vrx::ui::Item* item = listItems[activeList];
  if (layout == nullptr || item == nullptr) return pivot;
  return pivot + vrx::ui::GetAnimationClipKeyValue(*layout, clip, time, item);
}

void StatusMenu::HideCursor(int32_t list) {
  SkillListMenu* menu = lists[list];
  if (menu == nullptr) return;
  StatusPageSetCursorAlpha(menu, 0.0f);
  menu->PlaceCursor(0.0f);
}

void StatusMenu::ResetCursor(int32_t list, bool toLast, bool animate) {
  SkillListMenu* menu = lists[list];
  if (menu == nullptr) return;
  const int32_t rows = menu->GetRowCount();
  if (toLast && rows > 0) {
    // The last row is shown at the bottom of the window: 12 rows with 5 visible give cursor 11 and
    // top 7. With 3 rows the top would be -2, so it is held at 0. An empty list takes the other
    // branch and gets 0, 0.
    menu->SetCursorIndex(rows - 1, std::max(0, rows - menu->visibleRows), animate);
  } else {
    menu->SetCursorIndex(0, 0, animate);
  }
}

// ---- Focus and overflow ----

void StatusMenu::Focus(int32_t list) {
  // Called by a live list through its focus callback, and directly after a page, list or character
  // change. It brings the help text, the shared cursor and the "sbreak" key help in line with the
  // list's cursor row.
  SkillListMenu* menu = lists[list];
  if (menu == nullptr) return;
  const ui::ListMenuItem* row = menu->GetCursorItem();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  vrx::ui::Text* help = camp != nullptr ? camp->helpText : nullptr;
  if (list == kListSCraft || list == kListCraft) {
    const datatable::SkillParam* skill = StatusPageSkillOfRow(row, list);
    // Passes -1 when the row has no skill, which includes an empty list.
    if (camp != nullptr) camp->SetSkillHelpText(skill != nullptr ? skill->id : -1);
  } else if (list == kListOverdrive) {
    const datatable::ConditionInfoTable* conditions = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
    const datatable::OverDriveEffect* overdrive =
        conditions != nullptr ? conditions->FindOverDriveEffect(GetSelectedChara()) : nullptr;
    if (overdrive != nullptr && help != nullptr) {
      // The template comes from the text table: only typed arguments reach it.
      char text[kStatusPageOverdriveHelpSize];
      vrx::FormatArg args[kStatusPageOverdriveHelpFields] = {overdrive->strings48[0], overdrive->strings48[1],
                                                   overdrive->strings48[2], overdrive->strings48[3],
                                                   overdrive->strings48[4], overdrive->strings48[5]};
      vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash(kStatusPageOverdriveHelpKey)), args,
                      kStatusPageOverdriveHelpFields);
      help->SetHidden(false);
      help->SetText(text);
    }
  } else {
    const auto* ability = static_cast<const AbilityListItem*>(row);
    const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
    uint32_t id = 0xFFFF;
    // No row leaves the id at 0xFFFF. A row without a level entry, or a missing ability table,
    // gives 0.
    if (ability != nullptr) id = ability->level != nullptr && abilities != nullptr ? abilities->GetUnlockedAbility(ability->level) : 0;
    // The range test guards the cast to 8 bits: 0xFFFF would otherwise become 0xFF and be looked
    // up as a real id. Failing it leaves param null, which hides the help text below.
    const datatable::SupportAbilityParam* param =
        abilities != nullptr && id <= 0xFF ? abilities->FindAbility(static_cast<uint8_t>(id)) : nullptr;
    if (help != nullptr) {
      if (param != nullptr) {
        help->SetHidden(false);
        help->SetText(param->string56 != nullptr ? param->string56 : "");
      } else {
        help->SetHidden(true);
      }
    }
  }
  if (commonCursor != nullptr) commonCursor->StartTranslation(GetCommonCursorTarget(list), kStatusPageCursorGlide, vrx::kEasingQuadraticOut);
  // Evaluated on each focus, since moving the cursor by one row can change whether its S-craft may
  // be set.
  SetSBreakHelpEnabled(list == kListSCraft && CanSetSBreak());
}

void StatusMenu::OnOverflow(int32_t list, int step) {
  SkillListMenu* own = lists[list];
  if (own == nullptr) return;
  // Stepping past an end moves to the other list of the page: a positive step enters at its first
  // row, any other step at its last. With an empty sibling the same rule is applied to the list
  // itself, which makes it wrap.
  const int32_t sibling = SiblingOf(list);
  SkillListMenu* other = lists[sibling];
  if (StatusPageRowCount(other) == 0) {
    // Alone on its page side, the list wraps within itself.
    ResetCursor(list, step <= 0, true);
    own->PlaceCursor(0.0f);
    Focus(list);
    return;
  }
  // This list is put back to its first row with its cursor hidden, so that only the sibling shows
  // one after the state change.
  own->SetInputEnable(false);
  ResetCursor(list, false, true);
  HideCursor(list);
  // The pointer must still register over the list being left: in the sibling's state, StateList
  // reads it there to let the mouse bring the focus back.
  ui::SetMouseInputEnabled(listItems[list], true);
  ResetCursor(sibling, step <= 0, true);
  HideCursor(sibling);
  // The change is only requested here. StateList compares the requested state with its own after
  // updating the lists, and ends its frame if they differ.
  stateMachine.ChangeState(StateOfList(sibling));
  sound::PlaySE(kStatusPageSeCursor);
}

void StatusMenu::DecideSBreak() {
  SkillListMenu* list = lists[kListSCraft];
  const datatable::SkillParam* skill = list != nullptr ? StatusPageSkillOfRow(list->GetCursorItem(), kListSCraft) : nullptr;
  // Called from StateList after CanSetSBreak has agreed, yet both the skill and the record are
  // fetched and tested again, as neither is passed in.
  battle::Status* record = StatusPageRosterOf(GetSelectedChara());
  if (skill == nullptr || record == nullptr) {
    sound::PlaySE(kStatusPageSeRefused);
    return;
  }
  record->set_sbreak_craft(skill->id);
  // The record refuses (and logs) a skill it may not take: the page tells by what it holds now.
  if (record->sbreakCraftId != skill->id) {
    sound::PlaySE(kStatusPageSeRefused);
    return;
  }
  // Refreshes the mark on each row instead of only the chosen one, because the row that held it
  // before has to lose it. Each skill is compared with the record of its own chrId.
  for (ui::ListMenuItem* row : list->rows) {
    const auto* scraft = static_cast<const SCraftListItem*>(row);
    vrx::ui::Item* mark = StatusPageDirectChild(scraft->rowItem, "equip_icon");
    if (mark == nullptr || scraft->skill == nullptr) continue;
    const battle::Status* owner = StatusPageRosterOf(scraft->skill->chrId);
    mark->SetHidden(owner == nullptr || owner->sbreakCraftId != scraft->skill->id);
  }
  // After a successful change the cursor row holds the skill already set, so CanSetSBreak is now
  // false and the key help dims.
  SetSBreakHelpEnabled(CanSetSBreak());
  sound::PlaySE(kStatusPageSeDecided);
}

// ---- Set-up ----

void StatusMenu::CloneListRoots() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  for (int32_t k = 0; k < kListCount; ++k) {
    listItems[k] = FindNeeded(layout->root, kStatusPageListItemNames[k], vrx::ui::kFindWholeTree);
    twinContainers[k] = FindNeeded(layout->root, kStatusPageTwinContainerNames[k], vrx::ui::kFindWholeTree);
    // A list without its item, its container or a UI manager gets no clone. BuildLists then makes
    // no twin for it, and the rest of the code accepts a null twin.
    if (listItems[k] == nullptr || twinContainers[k] == nullptr || ui == nullptr) continue;
    vrx::ui::Item* clone = ui->CloneItem(listItems[k], true);
    if (clone == nullptr) continue;
    // The clone carries over the original's placement, which must go: inside the container it sits
    // at the origin and the container alone positions it.
    clone->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    clone->name = "root";
    clone->alpha.Set(1.0f);
    twinContainers[k]->AddChild(clone, nullptr);
    // Kept because this object owns the clone: ReleaseListClones takes it out of the container and
    // deletes it.
    twinClones[k] = clone;
  }
}

void StatusMenu::ReleaseListClones() {
  for (int32_t k = 0; k < kListCount; ++k) {
    // The container is emptied first, so it holds no pointer to the clone when that is deleted.
    // Clearing the pointers afterwards makes a second call harmless.
    vrx::ui::Item* container = twinContainers[k];
    if (container != nullptr) {
      while (!container->children.IsEmpty()) container->RemoveChild(container->children[0]);
    }
    delete twinClones[k];
    twinClones[k] = nullptr;
    twinContainers[k] = nullptr;
  }
}

void StatusMenu::BuildLists() {
  const int32_t chrId = GetSelectedChara();
  for (int32_t k = 0; k < kListCount; ++k) {
    // The index is captured by value, so each callback keeps the list it was made for after the
    // loop has moved on. The callbacks also hold this, so the lists must not outlive the menu.
    std::function<void()> focus = [this, k] { Focus(k); };
    std::function<void(int)> overflow = [this, k](int step) { OnOverflow(k, step); };
    SkillListMenu* live = nullptr;
    SkillListMenu* twin = nullptr;
    vrx::ui::Item* item = listItems[k];
    vrx::ui::Item* clone = twinClones[k];
    switch (k) {
      case kListSCraft:
        // Allocation does not throw, so a failure leaves null, the same as a missing item, and is
        // covered by the same tests.
        if (item != nullptr) live = new (std::nothrow) SCraftListMenu(item, chrId, focus, overflow);
        // Twins get empty callbacks: moving a twin's cursor must not change the help text or start
        // a list change.
        if (clone != nullptr) twin = new (std::nothrow) SCraftListMenu(clone, chrId, {}, {});
        break;
      case kListCraft:
        if (item != nullptr) live = new (std::nothrow) CraftListMenu(item, chrId, focus, overflow);
        if (clone != nullptr) twin = new (std::nothrow) CraftListMenu(clone, chrId, {}, {});
        break;
      case kListOverdrive:
        if (item != nullptr) live = new (std::nothrow) OverdriveListMenu(item, chrId, focus, overflow);
        if (clone != nullptr) twin = new (std::nothrow) OverdriveListMenu(clone, chrId, {}, {});
        break;
      default:
        if (item != nullptr) live = new (std::nothrow) AbilityListMenu(item, chrId, focus, overflow);
        if (clone != nullptr) twin = new (std::nothrow) AbilityListMenu(clone, chrId, {}, {});
        break;
    }
    lists[k] = live;
    twins[k] = twin;
    if (live != nullptr) {
      StatusPageSetCursorAlpha(live, 0.0f);
      live->Open(kStatusPageLiveListOpen);
      // Input stays off after opening; StateList turns it on for the list that becomes active.
      live->SetInputEnable(false);
    }
    if (twin != nullptr) {
      twin->Open(kStatusPageTwinListOpen);
      twin->SetInputEnable(false);
    }
  }
}

void StatusMenu::Setup() {
  vrx::ui::Item* root = layout->root;
  // Must come before BuildLists, which builds live lists on the found items and twins on the
  // clones.
  CloneListRoots();
  commonCursor = FindNeeded(root, "common_cursor", 1);
  if (vrx::ui::Item* image = FindNeeded(commonCursor, "image", 1)) {
    image->AddPlugin(new ui::plugin::CursorMotion(kStatusPageCursorMotionPlain));
  }
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  fade = FindNeeded(root, "fade", 1);
  if (fade != nullptr) fade->alpha.Set(0.0f);
  keyHelp = FindNeeded(root, "key_help", 1);
  vrx::ui::Item* portraitRoot = FindNeeded(root, "portrait", vrx::ui::kFindWholeTree);
  for (StatusImageView* view : {&portrait, &nameImage}) {
    const char* name = view == &portrait ? "chara_sprite" : "name_sprite";
    vrx::ui::Item* item = portraitRoot != nullptr ? FindNeeded(portraitRoot, name, 1) : nullptr;
    // The type hash is checked before the cast, so an item of that name but another type counts as
    // missing and its view gets no sprite.
    view->sprite = item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                                      : nullptr;
    if (view->sprite != nullptr) view->sprite->alpha.Set(0.0f);
  }
  frame.Attach(root);
  // Read only after the strip is attached to the layout, then used for both the lists and the
  // images so that they agree on the character.
  const int32_t chrId = GetSelectedChara();
  BuildLists();
  // Follows the sprite assignment above, so the images are requested when the views already have
  // their targets.
  SetChara(chrId);
  // Puts the layout at the start of the "in" clip now, while the clip itself is played later by
  // StateOpen.
  layout->ShowAnimationClipStart("in");
  PlayClip("gear0_loop");
  PlayClip("gear1_loop");
  PlayClip("gear2_loop");
  // Starts on the S-craft list unless it is empty. A missing list counts as zero rows.
  activeList = StatusPageRowCount(lists[kListSCraft]) == 0 ? kListCraft : kListSCraft;
  ShowPage(activeList);
  StatusPageSetCursorAlpha(lists[activeList], 1.0f);
  Focus(activeList);
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
}

// ---- States ----

void StatusMenu::StateSetup(Self* base, float) {
  auto* self = static_cast<StatusMenu*>(base);
  // Returns without a state change, so the test repeats each frame until loading is done.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A zero layoutId means the registration did not succeed, so no layout is requested.
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr || self->layout->root == nullptr) {
    // Without its layout the page has nothing to show: it closes.
    VRX_LOG(3, kMessageStatusItemMissing, kLayoutPath);
    // StateClose sees the null layout and moves straight to the finished state; no closing clip is
    // needed.
    self->stateMachine.Reset(kStateClose);
    return;
  }
  self->Setup();
  self->stateMachine.ChangeState(kStateOpen);
}

void StatusMenu::StateOpen(Self* base, float) {
  auto* self = static_cast<StatusMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    self->PlayHubClip("gear_in");
    self->SetSBreakHelpEnabled(false);
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "in");
      // The cursor starts where the clip first places the active list and travels for the clip's
      // full length, so it arrives as the list does, fading in on the way.
      cursor->translation.Set(self->GetCommonCursorClipPosition("in", 0.0f));
      cursor->alpha.Set(0.0f);
      cursor->StartTranslation(self->GetCommonCursorClipPosition("in", length), length, vrx::kEasingQuadraticOut);
      cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
    }
  }
  if (self->IsClipPlaying("in")) return;
  // Holds the page here after its clip until exactly one hub page counts as open.
  if (self->CountOpenHubPages() != 1) return;
  // Requested before the script state is pushed on top, so that the craft page entry is what
  // follows once the script state pops.
  self->stateMachine.ChangeState(kStateEnterCraftPage);
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) self->stateMachine.PushState(kStateOpenScript);
}

void StatusMenu::StateOpenScript(Self* base, float) {
  auto* self = static_cast<StatusMenu*>(base);
  if (self->IsFirstFrame()) {
    // The strip, both craft lists and the key help are locked while the script runs, so that the
    // player cannot change the page beneath it.
    if (self->frame.tabStrip != nullptr) self->frame.tabStrip->SetInputEnable(false);
    StatusPageSetInput(self->lists[kListSCraft], false);
    StatusPageSetInput(self->lists[kListCraft], false);
    self->SetKeyHelpMouseEnabled(false);
  }
  const script::Thread* thread = self->camp != nullptr ? self->camp->campThread : nullptr;
  // A missing thread counts as finished, so the page cannot wait forever for a script that is not
  // there.
  if (thread != nullptr && thread->GetRunState() != 0) return;
  self->stateMachine.PopState();
  if (self->frame.tabStrip != nullptr) self->frame.tabStrip->SetInputEnable(true);
  StatusPageSetInput(self->lists[kListSCraft], true);
  StatusPageSetInput(self->lists[kListCraft], true);
  self->SetKeyHelpMouseEnabled(true);
}

void StatusMenu::EnterPage(int32_t first, int32_t second) {
  // The first list is preferred, and the second is taken when the first has no rows, even if the
  // second is empty too.
  activeList = StatusPageRowCount(lists[first]) > 0 ? first : second;
  for (int32_t list : {first, second}) {
    StatusPageSetCursorAlpha(lists[list], 0.0f);
    if (lists[list] != nullptr) lists[list]->SetCursorIndex(0, 0, false);
    // Both lists stay without input here: the first frame of StateList enables the active one.
    StatusPageSetInput(lists[list], false);
  }
  ShowPage(activeList);
  StatusPageSetCursorAlpha(lists[activeList], 1.0f);
  stateMachine.ChangeState(StateOfList(activeList));
}

void StatusMenu::StateEnterCraftPage(Self* base, float) {
  static_cast<StatusMenu*>(base)->EnterPage(kListSCraft, kListCraft);
}

void StatusMenu::StateEnterAbilityPage(Self* base, float) {
  static_cast<StatusMenu*>(base)->EnterPage(kListOverdrive, kListAbility);
}

void StatusMenu::BeginPageChange(int32_t first, int32_t second, const char* clip) {
  // Animated counterpart of EnterPage: the clip starts first, so that Focus at the end finds it
  // playing and aims the shared cursor at where the clip leaves the list.
  PlayClip(clip);
  activeList = StatusPageRowCount(lists[first]) > 0 ? first : second;
  for (int32_t list : {first, second}) {
    ResetCursor(list, false, false);
    HideCursor(list);
    StatusPageSetInput(lists[list], false);
  }
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  // Only the arriving lists are unhidden. The departing page stays visible for the length of the
  // clip and is hidden by ShowPage when UpdatePageChange finds the clip ended.
  for (int32_t list : {first, second}) {
    StatusPageSetHidden(StatusPageInTree(root, kStatusPageListItemNames[list]), false);
    StatusPageSetHidden(StatusPageInTree(root, kStatusPageTwinContainerNames[list]), false);
  }
  // The first list of the pair tells which page arrives, so callers must pass kListSCraft first
  // for the craft page.
  if (first == kListSCraft) {
    StatusPageSetHidden(StatusPageDirectChild(keyHelp, "sbreak"), false);
    StatusPageSetHidden(StatusPageDirectChild(keyHelp, "ability"), false);
  } else {
    StatusPageSetHidden(StatusPageDirectChild(keyHelp, "craft"), false);
  }
  // HideCursor has just hidden both cursors, so the active one has to be shown again after that
  // loop.
  StatusPageSetCursorAlpha(lists[activeList], 1.0f);
  Focus(activeList);
}

bool StatusMenu::UpdatePageChange(int32_t first, int32_t second, const char* clip, float dt) {
  // Both lists are updated while the clip runs, though their input is off.
  StatusPageUpdateList(lists[first], dt);
  StatusPageUpdateList(lists[second], dt);
  if (IsClipPlaying(clip)) return false;
  ShowPage(activeList);
  stateMachine.ChangeState(StateOfList(activeList));
  return true;
}

void StatusMenu::StateChangeToCraftPage(Self* base, float dt) {
  auto* self = static_cast<StatusMenu*>(base);
  if (self->IsFirstFrame()) self->BeginPageChange(kListSCraft, kListCraft, "craft_change");
  self->UpdatePageChange(kListSCraft, kListCraft, "craft_change", dt);
}

void StatusMenu::StateChangeToAbilityPage(Self* base, float dt) {
  auto* self = static_cast<StatusMenu*>(base);
  // On the first frame the change begins and is updated in the same call, so the clip must be
  // started before UpdatePageChange tests whether it is playing.
  if (self->IsFirstFrame()) self->BeginPageChange(kListOverdrive, kListAbility, "ability_change");
  self->UpdatePageChange(kListOverdrive, kListAbility, "ability_change", dt);
}

void StatusMenu::StateList(Self* base, float dt) {
  auto* self = static_cast<StatusMenu*>(base);
  const int32_t state = self->GetState();
  const int32_t own = ListOfState(state);
  const int32_t sibling = SiblingOf(own);
  SkillListMenu* list = self->lists[own];
  if (self->IsFirstFrame()) {
    self->activeList = own;
    StatusPageSetCursorAlpha(list, 1.0f);
    StatusPageSetInput(list, true);
    // Lets the sibling notice the pointer although its list input is off, which the pointer test
    // at the end of this handler relies on.
    ui::SetMouseInputEnabled(self->listItems[sibling], true);
    self->Focus(own);
    self->SetSBreakHelpEnabled(state == kStateSCraftList && self->CanSetSBreak());
  }
  // A character change rebuilds the rows and may request another list state, so nothing else is
  // handled in that frame.
  if (self->UpdateCharaChange(dt)) return;
  StatusPageUpdateList(list, dt);
  StatusPageUpdateList(self->twins[own], dt);
  StatusPageUpdateList(self->lists[sibling], dt);
  // An overflow into the sibling list asked for its state: this list is done for the frame.
  if (self->stateMachine.GetRequestedState() != state) return;
  if (list != nullptr && list->decided) {
    // Deciding does not leave the list, so input is kept on whether the choice is taken or
    // refused. Outside the S-craft list every decision is refused.
    list->SetInputEnable(true);
    if (state == kStateSCraftList && self->CanSetSBreak()) {
      self->DecideSBreak();
    } else {
      sound::PlaySE(kStatusPageSeRefused);
    }
    return;
  }
  if (list != nullptr && list->cancelled) {
    list->SetInputEnable(false);
    // Pushed, not changed to, so that this list state remains underneath and StateCloseScript can
    // pop back to it if the close is turned down.
    self->stateMachine.PushState(kStateCloseScript);
    sound::PlaySE(kStatusPageSeCancelled);
    return;
  }
  if (self->IsPageKeyTriggered()) {
    StatusPageSetInput(list, false);
    // Either list of a page leads to the other page; which of its lists becomes active is settled
    // by BeginPageChange.
    self->stateMachine.ChangeState(own == kListSCraft || own == kListCraft ? kStateChangeToAbilityPage
                                                                           : kStateChangeToCraftPage);
    sound::PlaySE(kStatusPageSeChanged);
    return;
  }
  SkillListMenu* other = self->lists[sibling];
  int32_t hit = -1;
  const uint32_t pointer = other != nullptr ? ui::ReadPointerAt(self->listItems[sibling], &hit) : 0;
  // Needs actual pointer movement, so a mouse resting over the sibling does not take the focus
  // from the keys. A null sibling gives pointer 0 and returns at the first test, before its row
  // count is read. With 4 rows, hits 0 to 3 pass.
  if ((pointer & vrx::ui::kMouseMoved) == 0 || hit < 0 || hit >= other->GetRowCount()) return;
  StatusPageSetInput(list, false);
  self->ResetCursor(own, false, true);
  self->HideCursor(own);
  ui::SetMouseInputEnabled(self->listItems[own], true);
  // The sibling's cursor goes directly to the row under the pointer, unlike OnOverflow, which
  // enters at one end.
  other->SetCursorIndex(hit, -1, false);
  self->HideCursor(sibling);
  self->stateMachine.ChangeState(StateOfList(sibling));
  sound::PlaySE(kStatusPageSeCursor);
}

bool StatusMenu::UpdateCharaChange(float dt) {
  if (!frame.UpdateChara(dt)) return false;
  const int32_t chrId = GetSelectedChara();
  PlayClip("chara_change");
  for (int32_t k = 0; k < kListCount; ++k) {
    SkillListMenu* live = lists[k];
    SkillListMenu* twin = twins[k];
    if (live == nullptr) continue;
    // Order matters: live->chrId, cursorIndex and topIndex still describe the previous character
    // here, and the twin must copy them before live->SetupItems replaces the rows.
    if (twin != nullptr) {
      twin->SetupItems(live->chrId);
      twin->SetCursorIndex(live->cursorIndex, live->topIndex, false);
      twin->Update(dt);
    }
    const int32_t twinCursor = twin != nullptr ? twin->cursorIndex : 0;
    const int32_t twinTop = twin != nullptr ? twin->topIndex : 0;
    live->SetupItems(chrId);
    live->SetInputEnable(false);
    live->Update(dt);
    // The cursor keeps its place as far as the new rows reach.
    const int32_t rows = live->GetRowCount();
    // Example with old cursor 8 and top 5, and 6 new rows with 5 visible: the cursor becomes
    // min(8, 5) = 5 and the top min(5, 1) = 1. With no new rows both become 0.
    const int32_t cursor = rows > 0 ? std::min(twinCursor, rows - 1) : 0;
    const int32_t top = std::min(twinTop, std::max(0, rows - live->visibleRows));
    // The top is also held at or below the cursor, so the cursor row cannot lie above the window.
    live->SetCursorIndex(cursor, std::min(top, cursor), false);
  }
  static constexpr int32_t kFallback[kListCount] = {kListCraft, kListSCraft, kListAbility, kListOverdrive};
  // If the new character has no rows in the active list, the other list of the same page takes
  // over; the page itself never changes here.
  const int32_t chosen = StatusPageRowCount(lists[activeList]) > 0 ? activeList : kFallback[activeList];
  for (int32_t k = 0; k < kListCount; ++k) {
    if (k == chosen) continue;
    StatusPageSetCursorAlpha(lists[k], 0.0f);
    StatusPageSetCursorAlpha(twins[k], 0.0f);
  }
  activeList = chosen;
  if (SkillListMenu* twin = twins[chosen]) {
    // The twin's cursor shows too, matching the live list it overlaps during the clip.
    StatusPageSetCursorAlpha(twin, 1.0f);
    twin->PlaceCursor(0.0f);
  }
  if (SkillListMenu* live = lists[chosen]) {
    StatusPageSetCursorAlpha(live, 1.0f);
    // Each live list lost its input in the loop above. It must be restored here because StateList
    // enables it only on its first frame, which does not come round when the state stays the same.
    live->SetInputEnable(true);
    live->PlaceCursor(0.0f);
  }
  Focus(chosen);
  ui::SetMouseInputEnabled(listItems[SiblingOf(chosen)], true);
  // A change is requested only if the fallback list was chosen; otherwise the current list state
  // simply goes on.
  if (GetState() != StateOfList(chosen)) stateMachine.ChangeState(StateOfList(chosen));
  SetChara(chrId);
  sound::PlaySE(kStatusPageSeChanged);
  return true;
}

void StatusMenu::StateCloseScript(Self* base, float) {
  auto* self = static_cast<StatusMenu*>(base);
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->stateMachine.Reset(kStateClose); return;
    case CloseHook::kStay:
      self->stateMachine.PopState();
      // StateList turned the input off when the cancel arrived, so staying on the page has to turn
      // it on again.
      StatusPageSetInput(self->lists[self->activeList], true);
      return;
  }
}

void StatusMenu::StateClose(Self* base, float) {
  auto* self = static_cast<StatusMenu*>(base);
  // Reached when setup found no usable layout, or when Close came before the layout was made.
  // There is nothing to animate, so the page finishes at once.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    // A character change still in motion is moved to its end first, so that "out" does not play
    // over a half-finished clip.
    if (self->layout->IsAnimationClipPlaying("chara_change")) self->layout->ShowAnimationClipEnd("chara_change");
    self->PlayClip("out");
    self->PlayHubClip("gear_out");
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "out");
      // Mirrors StateOpen: the cursor follows the active list to the end of "out" and fades to
      // zero in the same time.
      cursor->StartTranslation(self->GetCommonCursorClipPosition("out", length), length, vrx::kEasingQuadraticOut);
      cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
    }
  }
  if (self->IsClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu
