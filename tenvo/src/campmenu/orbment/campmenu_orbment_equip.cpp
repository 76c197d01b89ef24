// Setting quartz into the orbment page's slots: the quartz choice with its live preview, taking a
// quartz from another member or another slot, the refusals with their messages, and the
// automatic equip. Every change goes through the item manager; a two-step change that fails half
// way is undone so no quartz is lost.
#include <algorithm>
#include <cstdint>
#include <new>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_page_dialog.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "campmenu/orbment/campmenu_orbment_quartz_lists.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kEquipDecide = 20;
constexpr int32_t kEquipAction2 = 75;  // "menu_action2": the shown arts list
constexpr int32_t kEquipAction4 = 77;  // "menu_action4": the information lists

constexpr int32_t kEquipSeDecided = 10000;
constexpr int32_t kEquipSeCancelled = 10001;
constexpr int32_t kEquipSeRefused = 10019;
constexpr int32_t kEquipSeChanged = 10022;

constexpr float kEquipFadeTime = 0.1f;
// OpenEquipDialog fades the page to this half-strength alpha behind a dialog, and CloseEquipDialog
// takes it back to 0 over the same kEquipFadeTime.
constexpr float kEquipFadeShown = 0.5f;
constexpr float kEquipCursorGlide = 0.1f;
constexpr uint32_t kEquipChoiceSlot = 0;
constexpr uint32_t kEquipChoiceFlags = 0x801D;
constexpr uint32_t kEquipPlainFlags = 0x8001;
constexpr float kEquipAutoEquipY = 350.0f;
constexpr uint32_t kEquipTextSize = 512;
constexpr uint8_t kQuartzCategory = 18;
// Item ids 310 to 317, both ends included, take their stock limit from savedata::kSepithLimit
// instead of their own table row.
constexpr uint32_t kFirstSepithQuartz = 310;
constexpr uint32_t kLastSepithQuartz = 317;
// Ids from here up are treated as not owned. AutoEquip also uses the value as a step cap, so a
// chain of linked items that loops back on itself still ends.
constexpr uint32_t kItemIdLimit = 5000;
constexpr uint32_t kSlotCount = battle::Status::kQuartzSlotCount;
// Matches what LineOf returns for a centre slot, so the centre can sit in the same sort order as
// the numbered lines.
constexpr int32_t kCentreLine = -1;
// The weight does two jobs in AutoEquip: it sorts the centre against the lines, and it is the
// number of passes made over the entry's slots.
constexpr int32_t kCentreWeight = 10;
constexpr int32_t kAutoEquipRemoveAll = 5;

// The automatic equip's rows: the option id and its text key's hash.
struct AutoEquipRow {
  // StateAutoEquip gets this back as the decided row's id. 0 moves worn quartz along their linked
  // items, 1 fills empty slots by table priority, 2 to 4 fill them by str, ats and spd, and 5
  // empties the orbment.
  int32_t id;
  uint32_t keyHash;
};
constexpr AutoEquipRow kAutoEquipRows[] = {{0, 0x3AD92AACu}, {1, 0x10E10390u}, {2, 0x6424FB8Du},
                                           {3, 0x2F8799E6u}, {4, 0x29A78E3Eu}, {5, 0x0B76C628u}};

const item::Manager* EquipItems() { return item::Manager::GetInstance(); }

// The menu is looked up on each call and no pointer is kept, so the result has to be tested for
// null each time.
ui::Menu* EquipChoiceMenu() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(kEquipChoiceSlot) : nullptr;
}

// Another row's decision keeps the question open.
using Answer = YesNoAnswer;
Answer ReadAnswer() {
  // Folding kKeep into kWaiting leaves callers two tests: return while waiting, then act on kYes.
  // Whatever else comes back ends the dialog without a change.
  const Answer answer = PollYesNo();
  return answer == Answer::kKeep ? Answer::kWaiting : answer;
}

bool EquipPressed(uint8_t bits) { return (bits & ui::kKeyPressed) != 0; }
bool EquipAction(int32_t action) { return EquipPressed(ui::ReadExtAction(action, ui::kExtKeysAndPad)); }

// Inventory count; ids of 5000 or more are logged by the save data and count as none.
uint32_t OwnedCount(uint32_t id) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetItemCount(id) : 0;
}

// One more of the quartz would pass its stock limit.
bool StockIsFull(const datatable::ItemTableData& row) {
  const uint32_t limit = row.id >= kFirstSepithQuartz && row.id <= kLastSepithQuartz ? savedata::kSepithLimit : row.stackLimit;
  // The test is made for the count after one more is added. With a limit of 99, holding 98 gives
  // 99 > 99 and there is room; holding 99 gives 100 > 99 and the stock is full.
  return OwnedCount(row.id) + 1 > limit;
}

bool Wears(const battle::Status& record, uint32_t id) {
  // An empty slot holds 0, so asking for id 0 would report true on an orbment with a free slot.
  // Pass real item ids.
  return std::find(record.quartz, record.quartz + kSlotCount, id) != record.quartz + kSlotCount;
}

// An owned quartz the chara does not wear and the item manager lets into the slot.
bool IsOwnedCandidate(const datatable::ItemTableData& row, const battle::Status& record, uint32_t chrId, uint32_t slot) {
  const item::Manager* items = EquipItems();
  // The category test comes first because the automatic equip runs this over the whole item table,
  // and most of the later work can be skipped for rows that are not quartz.
  if (row.category != kQuartzCategory || items == nullptr || Wears(record, row.id)) return false;
  if (items->CheckQuartz(static_cast<int32_t>(chrId), slot, static_cast<int32_t>(row.id)) != item::Manager::kQuartzAllowed) {
    return false;
  }
  // The id is compared before the count is read, so a row at or above the limit does not reach the
  // save data and its log.
  return row.id < kItemIdLimit && OwnedCount(row.id) != 0;
}

const datatable::ItemTable* EquipItemTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetItemTable() : nullptr;
}

int32_t ComparedValue(const battle::Status& status, int32_t option) {
  // Options 2 and 3 have their own value and the rest fall to spd. AutoEquip gets here with 2, 3
  // or 4, so in practice the default stands for 4.
  switch (option) {
    case 2: return status.str;
    case 3: return status.ats;
    default: return status.spd;
  }
}

// The slot's line as a signed value: -1 for the centre.
int32_t LineOf(const datatable::OrbmentSlotParam& param) { return static_cast<int8_t>(param.line); }

}  // namespace

// ---- Shared ----

int32_t OrbmentMenu::GetEquipSlot() const {
  // The slot under the view's cursor wins over the decided one, so the two can differ while the
  // cursor moves. The result may be negative; code here that indexes a record with it checks the
  // range first.
  return view != nullptr && view->cursorSlot >= 0 ? view->cursorSlot : decidedSlot;
}

void OrbmentMenu::SetQuartzListInput(bool on) {
  if (quartzList != nullptr) quartzList->SetInputEnable(on);
}

void OrbmentMenu::RunEquipHook() { RunHook("system.OnCampOrbmentEquipQuartz", {static_cast<int32_t>(GetChara())}); }

void OrbmentMenu::RefreshAfterEquip(bool slotShown, int32_t sound) {
  // Brings the page back in line with the chara's record after a change: the lists and panels are
  // handed a null preview, which drops what OnQuartzFocus had put there. The equip hook is not run
  // here; callers run it themselves or through CloseEquipDialog.
  const uint32_t chrId = GetChara();
  if (statusPanel != nullptr) {
    // The panel is given its chara again before UpdateParams, so the values it works out start
    // from the record as it is after the change.
    statusPanel->SetChara(static_cast<int32_t>(chrId));
    statusPanel->UpdateParams(false);
  }
  const int32_t slot = GetEquipSlot();
  if (view != nullptr) {
    view->RefreshLocks(view->chrId);
    view->RefreshQuartz(view->chrId);
    view->RefreshSlotNames();
    if (slotShown) view->HighlightSlot(slot);
  }
  const datatable::OrbmentSlotParam* param = FindSlotParam(chrId, view != nullptr ? view->cursorSlot : -1);
  if (haveArtsList != nullptr) haveArtsList->SetupItems(chrId, nullptr, false);
  if (elemList != nullptr) elemList->UpdateItems(chrId, param, nullptr);
  if (linePanel != nullptr) linePanel->Refresh(chrId, param, nullptr);
  // The rows are updated in place and not rebuilt, so the cursor and the scroll position survive
  // an equip. The automatic equip passes slotShown as false, as it runs without the quartz choice.
  if (slotShown && quartzList != nullptr) {
    for (ui::ListMenuItem* row : quartzList->rows) static_cast<QuartzSelectMenu::ListMenuItem*>(row)->UpdateState();
  }
  sound::PlaySE(sound);
}

void OrbmentMenu::OpenEquipDialog(const char* text, float y, bool choice) {
  // The fade starts whether or not the message opens, which is why CloseEquipDialog clears it
  // outside its own test of the flag.
  if (fade != nullptr) fade->alpha.Start(kEquipFadeShown, kEquipFadeTime, vrx::kEasingLinear);
  // The flag is set on success alone. It tells CloseEquipDialog that the message and the choice
  // menu belong to this page and may be closed.
  if (ShowPageMessage(text, y, choice ? kEquipChoiceFlags : kEquipPlainFlags)) equipDialogOpen_ = true;
}

float OrbmentMenu::GetBelowMessageY() const {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetBelowMessageY() : 0.0f;
}

// Ends a dialog: the screen clears, the window and the choice close, and the hook runs even
// when nothing changed.
void OrbmentMenu::CloseEquipDialog() {
  if (fade != nullptr) fade->alpha.Start(0.0f, kEquipFadeTime, vrx::kEasingLinear);
  if (equipDialogOpen_) {
    // Cleared before the windows are closed, so a second call finds nothing of its own to close.
    equipDialogOpen_ = false;
    const ui::Manager* gameUi = ui::Manager::GetInstance();
    if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
    if (ui::Menu* menu = EquipChoiceMenu()) menu->Close();
  }
  RunEquipHook();
}

// The arts list switch and the information lists, from the quartz or the wearer list.
bool OrbmentMenu::HandleListKeys(ui::ListMenuBase* list, int32_t state) {
  // A true result means the key was used and the caller must leave its state function for this
  // frame. If both keys are pressed in one frame, the arts list switch wins.
  if (EquipAction(kEquipAction2)) {
    SetListsInput(false);
    ToggleArtsList();
  } else if (EquipAction(kEquipAction4)) {
    list->SetInputEnable(false);
    SetListsInput(false);
    // The calling state, kStateSlot or kStateWearer, is stored before the change so the
    // information lists know where to return.
    returnState = state;
    stateMachine.ChangeState(kStateQuartzInfoEnter);
  } else {
    return false;
  }
  sound::PlaySE(kEquipSeDecided);
  return true;
}

// ---- Preview ----

void OrbmentMenu::OnQuartzFocus() {
  // This is also the list's cursor callback. While the QuartzSelectMenu constructor runs, the
  // member is still null, so a call from there ends here; StateSlotEnter calls the method again
  // once the list exists.
  if (quartzList == nullptr) return;
  const uint32_t chrId = GetChara();
  const int32_t slot = GetEquipSlot();
  const QuartzSelectMenu::ListMenuItem* row = quartzList->GetCursorRow();
  // A row without an item gives 0, the value of an empty slot, so focusing the remove row previews
  // the slot without its quartz.
  const uint32_t quartz = row != nullptr && row->row != nullptr ? row->row->id : 0;
  battle::Status* preview = nullptr;
  if (statusPanel != nullptr && slot >= 0 && slot < static_cast<int32_t>(kSlotCount)) {
    statusPanel->SaveBaseStatus();
    // The trial equip is written into the panel's baseStatus, not into the chara's record. The
    // same object then goes to the arts list, the element list and the line panel, so they all
    // show one state.
    preview = &statusPanel->baseStatus;
    // For a blocked row the slot is left as it is, and the preview shows the orbment unchanged.
    if (row != nullptr && !row->IsBlocked()) {
      // A quartz from another slot is taken out there first, or the preview would count it twice.
      // With quartz 40 in slot 5 and the cursor on slot 2, slot 5 becomes 0 and then slot 2
      // becomes 40.
      if (row->IsSetInOtherSlot()) {
        for (uint32_t other = 0; other < kSlotCount; ++other) {
          if (static_cast<int32_t>(other) != slot && preview->quartz[other] == quartz) {
            preview->quartz[other] = 0;
            break;
          }
        }
        preview->UpdateArts();
      }
      preview->quartz[slot] = quartz;
    }
    // Arts have to be worked out again after the slot is written and before UpdateParams, because
    // the panel reads the same status.
    preview->UpdateArts();
    statusPanel->UpdateParams(true);
  }
  // Without a panel or a valid slot, preview is still null here and the lists are filled with no
  // preview.
  const datatable::OrbmentSlotParam* param = FindSlotParam(chrId, slot);
  if (haveArtsList != nullptr) haveArtsList->SetupItems(chrId, preview, false);
  if (elemList != nullptr) elemList->UpdateItems(chrId, param, preview);
  if (linePanel != nullptr) linePanel->Refresh(chrId, param, preview);
  if (camp != nullptr) {
    if (quartz != 0) {
      camp->SetItemHelpText(static_cast<int32_t>(quartz));
    } else {
      HideHelpLine();
    }
  }
  MoveCursorTo(GetListCursorTarget(quartzList), kEquipCursorGlide);
  // An empty list has no row to point at, so the cursor is hidden instead of staying at its last
  // place.
  SetCursorAlphaNow(quartzList->GetRowCount() > 0 ? 1.0f : 0.0f);
}

void OrbmentMenu::OnWearerFocus() {
  // Same early exit as OnQuartzFocus: the member is null while the wearer list is being
  // constructed, and StateWearer calls this again on its first frame.
  if (wearerList == nullptr) return;
  MoveCursorTo(GetListCursorTarget(wearerList), kEquipCursorGlide);
  SetCursorAlphaNow(wearerList->GetRowCount() > 0 ? 1.0f : 0.0f);
}

// ---- States 16-18: the quartz choice ----

void OrbmentMenu::StateSlotEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // All the setup happens on the first frame. Later frames do nothing but wait for the clip to
  // end.
  if (self->IsFirstFrame()) {
    self->PlayClip("quartz_list_in");
    // The clip's length is also the duration of the view's move to the slot, so the view and the
    // list arrive together.
    const float length = self->ClipLength("quartz_list_in");
    OrbmentView* view = self->view;
    // Without a slot under the view's cursor the decided slot stays and the marks go to it.
    if (view != nullptr) {
      if (view->cursorSlot >= 0) {
        self->decidedSlot = view->cursorSlot;
      } else {
        view->PlaceCursorsOnSlot(self->decidedSlot);
      }
    }
    const int32_t slot = self->GetEquipSlot();
    const uint32_t chrId = self->GetChara();
    const battle::Status* record = orbment::FindRecord(chrId);
    // The quartz now in the slot, or 0 when the slot is empty, out of range or the chara has no
    // record. The list receives it at construction.
    const uint32_t current = record != nullptr && slot >= 0 && slot < static_cast<int32_t>(kSlotCount) ? record->quartz[slot] : 0;
    vrx::ui::Item* listRoot = self->layout->root->Find("quartz_list", vrx::ui::kFindWholeTree, false);
    // A list left from an earlier visit is freed first, and the member is cleared so that nothing
    // reaches the old object while the new one is built.
    delete self->quartzList;
    self->quartzList = nullptr;
    if (listRoot != nullptr && slot >= 0) {
      // The menu owns the list and the callback captures the menu as a plain pointer, so the list
      // must not outlive it. A failed allocation gives null, which StateSlot answers by leaving.
      self->quartzList = new (std::nothrow) QuartzSelectMenu(listRoot, chrId, static_cast<uint32_t>(slot), current,
                                                             [self] { self->OnQuartzFocus(); });
    }
    if (self->quartzList != nullptr) {
      const bool pointer = ui::IsMouseUsable();
      self->quartzList->Open(pointer ? ui::ListMenuBase::kOpenCancellable
                                     : ui::ListMenuBase::kOpenCancellable | ui::ListMenuBase::kOpenNoWheel);
      // Input stays off until StateSlot's first frame, so a key pressed during the opening clip
      // cannot decide a row.
      self->quartzList->SetInputEnable(false);
    }
    if (view != nullptr) {
      vrx::ui::Item* focus = self->layout->root->Find("slot_focus", vrx::ui::kFindWholeTree, false);
      const vmath::Vector3 at = focus != nullptr ? focus->translation.current : vmath::Vector3(0.0f, 0.0f, 0.0f);
      view->MoveOriginToSlot(at.x, at.y, at.z, length);
      view->HighlightSlot(slot);
    }
    // Called by hand to show the first row's preview, since a callback from inside the constructor
    // could not reach the list yet.
    self->OnQuartzFocus();
    self->SetStripAside(true);
    if (self->charaTab != nullptr) self->charaTab->SetInputEnable(false);
    // Set after OnQuartzFocus on purpose: that call aims the cursor at a row that is still moving
    // with the clip, and this puts it at the clip's own cursor target.
    if (self->cursor != nullptr) self->cursor->translation.Set(self->GetClipCursorTarget("quartz_list_in"));
    self->SetCursorAlphaNow(1.0f);
    if (self->header != nullptr) self->header->HideSubHeader();
    self->UpdateKeyHelp();
    self->DimKeyHelp(false, true, true, !self->IsLocked());
  }
  if (self->IsClipPlaying("quartz_list_in")) return;
  self->stateMachine.ChangeState(kStateSlot);
}

void OrbmentMenu::StateSlot(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  QuartzSelectMenu* list = self->quartzList;
  // The list is null when the layout has no list root, the slot is negative or the allocation
  // failed. The leave state then undoes what the enter state set up.
  if (list == nullptr) {
    self->stateMachine.ChangeState(kStateSlotLeave);
    return;
  }
  // The move, equip, remove and wearer states come back here after DecideQuartz has switched the
  // list's input off, so it has to be switched on again on entry.
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    self->SetListsInput(true);
  }
  // Update comes before the flags are read, so a decision or cancel made in this frame is handled
  // in this frame.
  list->Update(dt);
  if (self->HandleListKeys(list, kStateSlot)) return;
  if (list->decided) {
    // The flag is taken down before it is acted on, or the same decision would be handled again
    // when the state resumes.
    list->decided = false;
    self->DecideQuartz();
    return;
  }
  if (list->cancelled) {
    list->cancelled = false;
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateSlotLeave);
    sound::PlaySE(kEquipSeCancelled);
  }
}

// The decided row, refusals first: a slot quartz that could not go back to the inventory, then
// a row the slot refuses.
void OrbmentMenu::DecideQuartz() {
  const QuartzSelectMenu::ListMenuItem* row = quartzList->GetCursorRow();
  const uint32_t chrId = GetChara();
  const int32_t slot = GetEquipSlot();
  const battle::Status* record = orbment::FindRecord(chrId);
  const datatable::ItemTableData* held =
      record != nullptr && slot >= 0 && slot < static_cast<int32_t>(kSlotCount) ? orbment::FindItem(record->quartz[slot]) : nullptr;
  // Setting or removing sends the slot's present quartz back to the inventory, so its stock is
  // tested whichever row was decided. An empty slot has nothing to send back and passes.
  if (held != nullptr && StockIsFull(*held)) {
    // Refusals push a message state on top of this one instead of changing state, so the list's
    // input is left on for when the message is popped.
    quartzList->SetInputEnable(true);
    stateMachine.PushState(kStateMessageStockFull);
    sound::PlaySE(kEquipSeRefused);
    return;
  }
  if (row == nullptr || row->IsBlocked()) {
    quartzList->SetInputEnable(true);
    const item::Manager* items = EquipItems();
    // The row knows that it is blocked but not why, so the item manager is asked again for the
    // reason. Two reasons have a message of their own; the rest give just the refusal sound.
    const int32_t check = row != nullptr && row->row != nullptr && items != nullptr
                              ? items->CheckQuartz(static_cast<int32_t>(chrId), static_cast<uint32_t>(slot),
                                                   static_cast<int32_t>(row->row->id))
                              : item::Manager::kQuartzRefused;
    if (check == item::Manager::kQuartzGroupInOrbment) stateMachine.PushState(kStateMessageSameType);
    if (check == item::Manager::kQuartzGroupInLine) stateMachine.PushState(kStateMessageBladeShield);
    sound::PlaySE(kEquipSeRefused);
    return;
  }
  quartzList->SetInputEnable(false);
  // Tested before the inventory count: a quartz the chara already wears elsewhere may have a count
  // of 0 and would otherwise be looked for on the other members.
  if (row->IsSetInOtherSlot()) {
    stateMachine.ChangeState(kStateMoveQuartz);
    sound::PlaySE(kEquipSeDecided);
    return;
  }
  // None left in the inventory means that a copy has to come from another member. IsRemoveRow is
  // tested first because the remove row has no item to read an id from.
  if (!row->IsRemoveRow() && OwnedCount(row->row->id) == 0) {
    stateMachine.ChangeState(kStateWearerEnter);
    sound::PlaySE(kEquipSeDecided);
    return;
  }
  // No sound is played here. The equip and remove states play the change sound themselves, and
  // only if the item manager accepted the change.
  stateMachine.ChangeState(row->IsRemoveRow() ? kStateRemoveQuartz : kStateEquipQuartz);
}

void OrbmentMenu::StateSlotLeave(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("quartz_list_out");
    const float length = self->ClipLength("quartz_list_out");
    const uint32_t chrId = self->GetChara();
    // Ends the preview that the last focused row left in the panel; the calls with a null preview
    // below do the same for the lists.
    if (self->statusPanel != nullptr) self->statusPanel->UpdateParams(false);
    if (self->haveArtsList != nullptr) self->haveArtsList->SetupItems(chrId, nullptr, false);
    if (self->elemList != nullptr) self->elemList->UpdateItems(chrId, self->FindSlotParam(chrId, self->GetEquipSlot()), nullptr);
    self->SetStripAside(false);
    if (self->charaTab != nullptr) self->charaTab->SetInputEnable(true);
    if (self->view != nullptr) {
      self->view->ResetOrigin(length);
      self->view->ClearHighlight();
    }
    self->SetCursorAlphaNow(0.0f);
    if (self->header != nullptr) self->header->ShowSubHeader();
  }
  if (self->IsClipPlaying("quartz_list_out")) return;
  // The list is freed after the clip has finished, so its rows are still there while it slides
  // out.
  delete self->quartzList;
  self->quartzList = nullptr;
  self->stateMachine.ChangeState(kStateQuartz);
}

// ---- States 19, 20: set and remove ----

void OrbmentMenu::StateEquipQuartz(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  const QuartzSelectMenu::ListMenuItem* row = self->quartzList != nullptr ? self->quartzList->GetCursorRow() : nullptr;
  const item::Manager* items = EquipItems();
  const int32_t slot = self->GetEquipSlot();
  // This state lasts one frame. If a pointer is missing or the item manager refuses, nothing is
  // refreshed, the hook does not run and the choice simply resumes.
  if (row != nullptr && row->row != nullptr && items != nullptr && slot >= 0 &&
      items->SetOrbmentQuartz(static_cast<int32_t>(self->GetChara()), static_cast<uint32_t>(slot), row->row->id, false)) {
    self->RefreshAfterEquip(true, kEquipSeChanged);
    self->RunEquipHook();
  }
  self->stateMachine.ChangeState(kStateSlot);
}

void OrbmentMenu::StateRemoveQuartz(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  const item::Manager* items = EquipItems();
  const int32_t slot = self->GetEquipSlot();
  // Any result other than kRemoved leaves the quartz in its slot, so the page is not refreshed and
  // the hook is not run.
  if (items != nullptr && slot >= 0 &&
      items->RemoveOrbmentQuartz(static_cast<int32_t>(self->GetChara()), static_cast<uint32_t>(slot)) == item::Manager::kRemoved) {
    self->RefreshAfterEquip(true, kEquipSeChanged);
    self->RunEquipHook();
  }
  self->stateMachine.ChangeState(kStateSlot);
}

// ---- States 21-23: the members wearing the quartz ----

void OrbmentMenu::StateWearerEnter(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_in");
    // The quartz list slides out but is not deleted: this state and StateTakeFromWearer still read
    // its cursor row to know which quartz is wanted.
    self->PlayClip("quartz_list_out");
    vrx::ui::Item* listRoot = self->layout->root->Find("equip_chara_list", vrx::ui::kFindWholeTree, false);
    delete self->wearerList;
    self->wearerList = nullptr;
    if (listRoot != nullptr) {
      self->wearerList = new (std::nothrow) CharaListMenu(listRoot, self->camp != nullptr ? self->camp->partyListIndex : -1,
                                                          [self] { self->OnWearerFocus(); });
    }
    const QuartzSelectMenu::ListMenuItem* row = self->quartzList != nullptr ? self->quartzList->GetCursorRow() : nullptr;
    if (self->wearerList != nullptr) {
      // The slot is raised to at least 0 before the cast, as -1 would turn into 4294967295 as an
      // unsigned slot number.
      self->wearerList->SetupItems(self->camp != nullptr ? self->camp->charaResources : nullptr,
                                   row != nullptr && row->row != nullptr ? row->row->id : 0,
                                   static_cast<uint32_t>(std::max(self->GetEquipSlot(), 0)));
      self->wearerList->Open(ui::ListMenuBase::kOpenCancellable);
      self->wearerList->SetInputEnable(false);
    }
    self->MoveCursorTo(self->GetClipCursorTarget("equip_chara_list_in"), self->ClipLength("equip_chara_list_in"));
  }
  // Both clips have to end, the one bringing the wearer list in and the one taking the quartz list
  // out, before input is given to the new list.
  if (self->IsClipPlaying("equip_chara_list_in") || self->IsClipPlaying("quartz_list_out")) return;
  self->stateMachine.ChangeState(kStateWearer);
}

void OrbmentMenu::StateWearer(Self* base, float dt) {
  auto* self = static_cast<OrbmentMenu*>(base);
  CharaListMenu* list = self->wearerList;
  if (list == nullptr) {
    self->stateMachine.ChangeState(kStateWearerLeave);
    return;
  }
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    self->SetListsInput(true);
    // During the clip the cursor glided to the clip's target. Now that the rows stand still, it is
    // moved to the row that really has the focus.
    self->OnWearerFocus();
  }
  list->Update(dt);
  if (self->HandleListKeys(list, kStateWearer)) return;
  if (list->decided) {
    list->decided = false;
    sound::PlaySE(kEquipSeDecided);
    list->SetInputEnable(false);
    const CharaListMenu::ListMenuItem* row = list->GetCursorRow();
    // Only a row for an actual member leads to the question. The back row, or a decision without a
    // row, returns to the quartz choice just as cancelling does.
    self->stateMachine.ChangeState(row != nullptr && !row->IsBackRow() && row->chrId != kNoChara ? kStateTakeFromWearer
                                                                                                : kStateWearerLeave);
    return;
  }
  if (list->cancelled) {
    list->cancelled = false;
    sound::PlaySE(kEquipSeCancelled);
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateWearerLeave);
  }
}

void OrbmentMenu::StateWearerLeave(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_out");
    self->PlayClip("quartz_list_in");
    if (self->wearerList != nullptr) {
      self->wearerList->SetInputEnable(false);
      self->wearerList->Close();
    }
    self->MoveCursorTo(self->GetClipCursorTarget("quartz_list_in"), self->ClipLength("quartz_list_in"));
  }
  if (self->IsClipPlaying("equip_chara_list_out") || self->IsClipPlaying("quartz_list_in")) return;
  // Freed once both clips are over. The quartz list was kept all along, so StateSlot finds its
  // cursor on the same row as before.
  delete self->wearerList;
  self->wearerList = nullptr;
  self->stateMachine.ChangeState(kStateSlot);
}

// ---- States 24-29: the dialogs and messages ----

void OrbmentMenu::StateAutoEquip(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    // The strip, the chara tab, the header and the key help are shut off while the dialog is up.
    // The end of this function turns each back on, for a cancel as well as a decision.
    self->SetStripAside(true);
    if (self->charaTab != nullptr) self->charaTab->SetInputEnable(false);
    self->OpenEquipDialog(datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_AUTO_EQUIP")), kEquipAutoEquipY, true);
    ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kEquipChoiceSlot, 6, 27, 0) : nullptr;
    if (menu != nullptr) {
      // A row whose text the table lacks shows empty and still works.
      for (const AutoEquipRow& row : kAutoEquipRows) {
        const char* text = datatable::Manager::FindText(row.keyHash);
        menu->AddItem(text != nullptr ? text : "", row.id, 0);
      }
      menu->Open(-1, static_cast<int32_t>(self->GetBelowMessageY()), 3, 0, nullptr);
    }
    if (self->header != nullptr) self->header->SetPageMouse(false);
    self->SetKeyHelpMouse(false);
  }
  // The menu is fetched again each frame, since the pointer from the first frame is local to that
  // block.
  ui::Menu* menu = EquipChoiceMenu();
  // Without the game UI's choice menu nothing can be chosen: the dialog ends as cancelled.
  const bool decided = menu != nullptr && menu->decided;
  const bool cancelled = menu == nullptr || menu->cancelled;
  if (!decided && !cancelled) return;
  if (decided) {
    const ui::ListMenuItem* row = menu->GetCursorItem();
    const int32_t option = row != nullptr ? row->id : 0;
    const uint32_t chrId = self->GetChara();
    const battle::Status* record = orbment::FindRecord(chrId);
    // A copy of the slots from before the change. The item manager writes to the chara's record,
    // which `record` points to, so the old ids would be gone afterwards.
    uint32_t before[kSlotCount] = {};
    if (record != nullptr) std::copy(record->quartz, record->quartz + kSlotCount, before);
    if (option == kAutoEquipRemoveAll) {
      // A slot whose quartz cannot go back keeps it.
      if (const item::Manager* items = EquipItems()) {
        for (uint32_t slot = 0; slot < kSlotCount; ++slot) items->RemoveOrbmentQuartz(static_cast<int32_t>(chrId), slot);
      }
    } else {
      self->AutoEquip(option);
    }
    // The sound depends on the slots themselves and not on AutoEquip's result: one slot going from
    // 0 to 40 is enough for the change sound, while a run that found nothing to set gets the
    // refusal sound.
    const bool changed = record != nullptr && !std::equal(before, before + kSlotCount, record->quartz);
    self->RefreshAfterEquip(false, changed ? kEquipSeChanged : kEquipSeRefused);
  }
  self->SetStripAside(false);
  self->CloseEquipDialog();
  if (self->header != nullptr) self->header->SetPageMouse(true);
  if (self->charaTab != nullptr) self->charaTab->SetInputEnable(true);
  self->SetKeyHelpMouse(true);
  self->stateMachine.ChangeState(kStateQuartz);
}

void OrbmentMenu::StateTakeFromWearer(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // Both rows are read again each frame from lists that stay alive under the dialog. Their input
  // is off, so the rows named in the question are the ones acted on later.
  const CharaListMenu::ListMenuItem* wearer = self->wearerList != nullptr ? self->wearerList->GetCursorRow() : nullptr;
  const QuartzSelectMenu::ListMenuItem* quartzRow = self->quartzList != nullptr ? self->quartzList->GetCursorRow() : nullptr;
  const datatable::ItemTableData* quartz = quartzRow != nullptr ? quartzRow->row : nullptr;
  const item::Manager* items = EquipItems();
  if (self->IsFirstFrame()) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
    const datatable::NameTableData* wearerName = names != nullptr && wearer != nullptr ? names->FindData(wearer->chrId) : nullptr;
    // The template comes from the text table: only typed arguments reach it.
    char text[kEquipTextSize];
    vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_CHANGE_CHOICES")),
                    {wearerName != nullptr ? wearerName->name : "",
                     items != nullptr && quartz != nullptr ? items->GetIconId(quartz) : 0u,
                     quartz != nullptr ? quartz->name : ""});
    self->OpenEquipDialog(text, -1.0f, true);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenYesNoMenu(kEquipChoiceSlot, self->GetBelowMessageY());
  }
  const Answer answer = ReadAnswer();
  if (answer == Answer::kWaiting) return;
  // Declining goes back to the wearer list to pick someone else. A yes leaves that list even when
  // the exchange fails.
  int32_t next = kStateWearer;
  if (answer == Answer::kYes) {
    next = kStateWearerLeave;
    const int32_t chrId = static_cast<int32_t>(self->GetChara());
    const int32_t slot = self->GetEquipSlot();
    bool done = false;
    if (items != nullptr && quartz != nullptr && wearer != nullptr && !wearer->IsBackRow() && slot >= 0) {
      const auto wearerId = static_cast<int32_t>(wearer->chrId);
      // The quartz travels through the inventory: the removal puts it there and the set takes it
      // out again. If the removal fails, nothing has moved and there is nothing to undo.
      if (items->RemoveOrbmentQuartz(wearerId, wearer->slot) == item::Manager::kRemoved) {
        done = items->SetOrbmentQuartz(chrId, static_cast<uint32_t>(slot), quartz->id, false);
        // The wearer keeps the quartz: it goes back from the inventory it just entered.
        if (!done) items->SetOrbmentQuartz(wearerId, wearer->slot, quartz->id, false);
      }
    }
    // Runs on failure too, because the quartz was possibly taken off and put back and the page has
    // to show the final state. It precedes CloseEquipDialog, which runs the hook.
    self->RefreshAfterEquip(true, done ? kEquipSeChanged : kEquipSeRefused);
  }
  self->CloseEquipDialog();
  self->stateMachine.ChangeState(next);
}

void OrbmentMenu::StateMoveQuartz(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  const QuartzSelectMenu::ListMenuItem* quartzRow = self->quartzList != nullptr ? self->quartzList->GetCursorRow() : nullptr;
  const datatable::ItemTableData* quartz = quartzRow != nullptr ? quartzRow->row : nullptr;
  const item::Manager* items = EquipItems();
  if (self->IsFirstFrame()) {
    char text[kEquipTextSize];
    vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_REMOVE_CHOICES")),
                    {items != nullptr && quartz != nullptr ? items->GetIconId(quartz) : 0u, quartz != nullptr ? quartz->name : ""});
    self->OpenEquipDialog(text, -1.0f, true);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenYesNoMenu(kEquipChoiceSlot, self->GetBelowMessageY());
  }
  const Answer answer = ReadAnswer();
  if (answer == Answer::kWaiting) return;
  if (answer == Answer::kYes) {
    const int32_t chrId = static_cast<int32_t>(self->GetChara());
    const int32_t slot = self->GetEquipSlot();
    // The slot is looked up from the record once the answer is in, as the row tells that the
    // quartz is set elsewhere but not in which slot.
    const battle::Status* record = orbment::FindRecord(static_cast<uint32_t>(chrId));
    bool done = false;
    if (items != nullptr && quartz != nullptr && record != nullptr && slot >= 0) {
      const uint32_t* holder = std::find(record->quartz, record->quartz + kSlotCount, quartz->id);
      const auto from = static_cast<uint32_t>(holder - record->quartz);
      // If the quartz is not found, std::find returns the end and `from` equals kSlotCount, so
      // this test stops the move before anything is removed.
      if (from < kSlotCount && items->RemoveOrbmentQuartz(chrId, from) == item::Manager::kRemoved) {
        done = items->SetOrbmentQuartz(chrId, static_cast<uint32_t>(slot), quartz->id, false);
        // The quartz goes back to the slot it came from.
        if (!done) items->SetOrbmentQuartz(chrId, from, quartz->id, false);
      }
    }
    self->RefreshAfterEquip(true, done ? kEquipSeChanged : kEquipSeRefused);
  }
  self->CloseEquipDialog();
  self->stateMachine.ChangeState(kStateSlot);
}

void OrbmentMenu::StateEquipMessage(Self* base, float) {
  auto* self = static_cast<OrbmentMenu*>(base);
  // One function serves the three message states and tells them apart by the current state's id.
  // The blade and shield text is the fallback for the remaining one.
  if (self->IsFirstFrame()) {
    const int32_t state = self->GetState();
    const char* key = state == kStateMessageStockFull  ? "TXT_CAMP_ORBMENT_REMOVE_ITEM_MAX"
                      : state == kStateMessageSameType ? "TXT_CAMP_ORBMENT_EQUIP_SAME_TYPE"
                                                       : "TXT_CAMP_ORBMENT_EQUIP_BLADE_SHIELD";
    self->OpenEquipDialog(datatable::Manager::FindText(vrx::NameHash(key)), -1.0f, false);
    // The message is not looked at in the frame it opens, so a window still starting up is not
    // taken for a finished one.
    return;
  }
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // A message that is gone, idle or closed counts as finished. One that failed to open therefore
  // ends on the next frame instead of blocking the page.
  if (message != nullptr && message->GetState() != ui::WindowState::kIdle && message->GetState() != ui::WindowState::kClosed) {
    return;
  }
  self->CloseEquipDialog();
  // Popped, not changed: DecideQuartz pushed this state, so control goes back to the quartz choice
  // beneath it.
  self->stateMachine.PopState();
}

// ---- The automatic equip ----

uint32_t OrbmentMenu::PickBalanceQuartz(uint32_t chrId, uint32_t slot) const {
  const battle::Status* record = orbment::FindRecord(chrId);
  const datatable::ItemTable* table = EquipItemTable();
  // 0 stands for no pick, here and when no row qualifies; callers test for it before setting
  // anything.
  if (record == nullptr || table == nullptr) return 0;
  uint32_t best = 0;
  int32_t bestPriority = 0;
  for (uint32_t i = 0; i < table->GetItemCount(); ++i) {
    const datatable::ItemTableData& row = table->GetItem(i);
    if (!IsOwnedCandidate(row, *record, chrId, slot)) continue;
    // The test on best lets the first candidate in whatever its priority, even 0 or less. After
    // that a strictly higher one is needed, so priorities 3, 7, 7 give the second row and a tie
    // goes to the earlier row.
    if (best == 0 || row.autoEquipPriority > bestPriority) {
      best = row.id;
      bestPriority = row.autoEquipPriority;
    }
  }
  return best;
}

bool OrbmentMenu::AutoEquip(int32_t option) {
  const uint32_t chrId = GetChara();
  // This is the live record. Each accepted set changes it at once, so later slots see the quartz
  // placed before them, both when candidates are checked and when the trial is reloaded.
  battle::Status* record = orbment::FindRecord(chrId);
  const item::Manager* items = EquipItems();
  const datatable::ItemTable* table = EquipItemTable();
  if (record == nullptr || items == nullptr || option < 0) return false;
  const datatable::StatusParam* noRow = nullptr;
  // Candidates are tried on this copy and the record is left alone. UpdateParams brings its values
  // up to date before the first comparison.
  battle::Status trial = *record;
  trial.UpdateParams(noRow, true);

  // Lines by their slot count, heaviest first and in line order on a tie; the centre before all.
  struct LineWeight {
    int32_t line;
    int32_t weight;
  };
  battle::Status::LineValues lines{};
  record->GetQuartzElementValues(&lines);
  // One entry more than the number of lines, for the centre. The loop below stops at kMaxLines, so
  // count cannot run past the array.
  LineWeight order[battle::Status::kMaxLines + 1] = {};
  uint32_t count = 0;
  order[count++] = {kCentreLine, kCentreWeight};
  for (uint32_t line = 0; line < lines.lineCount && line < battle::Status::kMaxLines; ++line) {
    int32_t weight = 0;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
      const datatable::OrbmentSlotParam* param = FindSlotParam(chrId, static_cast<int32_t>(slot));
      if (param != nullptr && LineOf(*param) == static_cast<int32_t>(line)) ++weight;
    }
    order[count++] = {static_cast<int32_t>(line), weight};
  }
  std::stable_sort(order, order + count, [](const LineWeight& a, const LineWeight& b) { return a.weight > b.weight; });

  const auto setQuartz = [&](uint32_t slot, uint32_t id) {
    // A slot whose set fails keeps its quartz; the others go on.
    items->SetOrbmentQuartz(static_cast<int32_t>(chrId), slot, id, false);
  };
  for (uint32_t pair = 0; pair < count; ++pair) {
    const LineWeight& line = order[pair];
    // On a line the pass number is the slot position to handle: a line of three slots is done at
    // positions 1, 2 and 3 in that order, whatever the slots' own numbering. Centre slots match at
    // position 0 instead, so every one of the ten passes visits them again.
    for (int32_t pass = 1; pass <= line.weight; ++pass) {
      for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const datatable::OrbmentSlotParam* param = FindSlotParam(chrId, static_cast<int32_t>(slot));
        if (param == nullptr || LineOf(*param) != line.line) continue;
        if (line.line == kCentreLine ? param->position != 0 : param->position != pass) continue;
        // Read anew in each pass, so a centre slot filled in the first pass is seen as filled in
        // the following ones.
        const uint32_t current = record->quartz[slot];
        if (option == 0) {
          // Option 0 works on filled slots alone, while the other options skip those and work on
          // empty ones.
          if (current == 0) continue;
          uint32_t candidate = 0;
          const datatable::ItemTableData* tier = orbment::FindItem(current);
          // Follows linkedItem to the end of the chain, and each usable member replaces the one
          // before, so the farthest wins and gaps are stepped over. With 100 linked to 101 and 101
          // to 102, owning just 102 still picks 102.
          for (uint32_t next = tier != nullptr ? tier->linkedItem : 0, steps = 0; next != 0 && steps < kItemIdLimit; ++steps) {
            const datatable::ItemTableData* member = orbment::FindItem(next);
            if (member == nullptr) break;
            if (IsOwnedCandidate(*member, *record, chrId, slot)) candidate = member->id;
            next = member->linkedItem;
          }
          if (candidate != 0) setQuartz(slot, candidate);
          continue;
        }
        if (current != 0) continue;
        if (option == 1) {
          if (const uint32_t pick = PickBalanceQuartz(chrId, slot)) setQuartz(slot, pick);
          continue;
        }
        // Reached at the first empty slot, so an unknown option ends the run without having set
        // anything. Option 5 does not come this way, since StateAutoEquip handles it itself.
        if (option > 4) return false;
        // The value to beat is the chara's with this slot empty. At 120, candidates giving 118,
        // 130 and 130 leave the first 130 chosen, because only a strictly higher value replaces
        // it.
        int32_t best = ComparedValue(trial, option);
        uint32_t candidate = 0;
        for (uint32_t i = 0; table != nullptr && i < table->GetItemCount(); ++i) {
          const datatable::ItemTableData& row = table->GetItem(i);
          if (!IsOwnedCandidate(row, *record, chrId, slot)) continue;
          // Each candidate overwrites the one before in the same slot, so a single quartz is
          // measured at a time. The arts and then the values must be worked out again before
          // comparing.
          trial.quartz[slot] = row.id;
          trial.UpdateArts();
          trial.UpdateParams(noRow, true);
          if (ComparedValue(trial, option) > best) {
            best = ComparedValue(trial, option);
            candidate = row.id;
          }
        }
        if (candidate != 0) {
          setQuartz(slot, candidate);
        } else if (ComparedValue(trial, option) == best) {
          if (const uint32_t pick = PickBalanceQuartz(chrId, slot)) setQuartz(slot, pick);
        }
        // Reloaded from the record, which drops the last candidate tried and takes in what was
        // really set. Without it the next slot would be compared against a quartz the chara may
        // not wear.
        trial = *record;
        trial.UpdateParams(noRow, true);
      }
    }
  }
  // True means the run got to the end, not that a slot changed; StateAutoEquip compares the slots
  // itself to learn that.
  return true;
}

}  // namespace tenvo::campmenu
