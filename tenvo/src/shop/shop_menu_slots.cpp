// The shop's orbment slot service (states 13 to 15): a member's 3D orbment with its slot cursor,
// the chara strip above it, the slot's sepith costs, the EP and ATS it would give and its help
// line, the party's opened-slot counts, and the opening of a slot for sepith after a yes.
#include <cstdio>
#include <cstring>
#include <string>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_utf8.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_data.h"
#include "shop/shop_menu.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::shop {
namespace {

constexpr int32_t kSeSlotOpened = 10013;
constexpr int32_t kSeSlotCharaChanged = 10004;
constexpr uint32_t kSlotSlots = battle::Status::kQuartzSlotCount;
constexpr float kSlotRowPitch = 50.0f;
constexpr float kSlotSpriteFade = 0.25f;
constexpr float kSlotFade = 0.1f;
constexpr float kSlotDim = 0.3f;
constexpr float kSlotMessageY = 380.0f;
constexpr uint32_t kSlotMessageFlags = 32797;
constexpr uint32_t kSlotChoiceSlot = 0;
constexpr int32_t kSlotYesRow = 0;
constexpr uint32_t kSlotTextSize = 512;
constexpr char kSlotCloseHook[] = "system.OnShopCloseOrbmentSlotMessage";
// What the after values of EP and ATS are drawn in: a slot that cannot be opened, one whose
// opening changes the status, and one already open.
constexpr ui::Rgb kSlotGrey{168, 162, 145};
constexpr ui::Rgb kSlotBlue{0, 113, 229};
constexpr ui::Rgb kSlotPlain{26, 1, 1};

const datatable::OrbmentTable* SlotTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetOrbmentTable() : nullptr;
}

// The bound comes before the cast: without it 65537 would be cut to 1 and find another member's
// record.
battle::Status* SlotRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && chrId <= UINT16_MAX ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

// A negative slot, meaning none is chosen, has no row and never reaches the table.
const datatable::OrbmentSlotParam* SlotRow(uint32_t chrId, int32_t slot) {
  const datatable::OrbmentTable* table = SlotTable();
  return table != nullptr && slot >= 0 ? table->FindSlotParam(static_cast<int32_t>(chrId), slot) : nullptr;
}

bool SlotOpen(const battle::Status* record, int32_t slot) {
  return record != nullptr && slot >= 0 && record->IsSlotOpen(static_cast<uint32_t>(slot));
}

// The slot before `slot` on its line is none or open.
bool PredecessorOpen(uint32_t chrId, int32_t slot) {
  const datatable::OrbmentTable* table = SlotTable();
  const datatable::OrbmentSlotParam* row = SlotRow(chrId, slot);
  if (table == nullptr || row == nullptr) return false;
  // The first slot on a line has nothing before it, so the order rule is met at once. Later ones
  // need the slot that GetSlotLineIndex names to be open, and a negative index again means there
  // is none.
  if (row->position == 0) return true;
  const int32_t before = table->GetSlotLineIndex(static_cast<int32_t>(chrId), slot);
  return before < 0 || SlotOpen(SlotRecord(chrId), before);
}

// Asks the item manager, which has the last word. StateSlotSelect uses it before the question and
// OpenOrbmentSlot again before paying.
bool CanOpen(uint32_t chrId, int32_t slot) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr && slot >= 0 && items->CanOpenOrbmentSlot(static_cast<int32_t>(chrId), slot, true);
}

// Counts what the record holds open, 0 for a missing record.
uint32_t OpenedSlots(const battle::Status* record) {
  uint32_t opened = 0;
  for (uint32_t s = 0; record != nullptr && s < kSlotSlots; ++s) {
    if (record->IsSlotOpen(s)) ++opened;
  }
  return opened;
}

bool SlotCancelPressed() { return IsPressed(ui::ReadMenuCancel()); }
bool SlotDecidePressed() { return IsPressed(ui::ReadAction(kConfirmAction)); }

ui::Menu* SlotChoiceMenu() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(kSlotChoiceSlot) : nullptr;
}

}  // namespace

// The tests go from the strongest answer down. Once a slot is neither open nor openable, an open
// predecessor leaves sepith as the reason given, and a closed one gives the line.
const char* GetSlotHelpKey(bool open, bool canOpen, bool predecessorOpen) {
  if (open) return "TXT_SHOP_SLOT_UNLOCKED";
  if (canOpen) return "TXT_SHOP_SLOT_CAN_UNLOCK";
  return predecessorOpen ? "TXT_SHOP_SLOT_CANNOT_UNLOCK_SEPITH" : "TXT_SHOP_SLOT_CANNOT_UNLOCK_LINE";
}

// Turns the tab's signed "nobody", or a missing tab, into the unsigned kNoChara, so a negative id
// is not cast into a huge one.
uint32_t Menu::GetSlotChara() const {
  const int32_t chrId = charaSelectTab != nullptr ? charaSelectTab->GetCurrentChrId() : ui::CharaSelectTab::kNoChara;
  return chrId < 0 ? kNoChara : static_cast<uint32_t>(chrId);
}

// Throws the strip away and builds it again from the party, which is how the opened-slot counts
// are brought up to date after a slot is bought.
void Menu::BuildSlotCharaList() {
  vrx::ui::Item* items = ui::FindChildItem(orbmentSlotWindow, "items");
  vrx::ui::Item* rowTemplate = ui::FindChildItem(orbmentSlotWindow, "item_template");
  if (items == nullptr || rowTemplate == nullptr) return;
  // Taken from the end, so no remaining child has to shift. Each one is detached before it is
  // deleted, or the parent would keep a pointer to freed memory.
  while (!items->children.IsEmpty()) {
    vrx::ui::Item* child = items->children[items->children.GetCount() - 1];
    items->RemoveChild(child);
    delete child;
  }
  const fieldmap::Party* party = FindCurrentParty();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const vmath::Vector3 origin = ui::ItemPosition(rowTemplate);
  for (uint32_t i = 0; party != nullptr && i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    // The index still counts a skipped entry: the third one sits 100 below the template even if
    // the second is not listed.
    if (!IsListedPartyEntry(*party, i)) continue;
    vrx::ui::Item* row = ui::CloneShownItem(rowTemplate);
    if (row == nullptr) continue;
    const uint32_t chrId = party->entries[i].chrId;
    const datatable::NameTableData* name = names != nullptr ? names->FindData(chrId) : nullptr;
    ui::SetItemText(ui::FindChildItem(row, "name"), name != nullptr ? name->name : "");
    ui::SetNumberPair(row, "num", "num_shadow", OpenedSlots(SlotRecord(chrId)));
    // Rows keep their party place, shown or not.
    ui::PlaceItem(row, vmath::Vector3(origin.x, origin.y + kSlotRowPitch * static_cast<float>(i), origin.z));
    items->AddChild(row, nullptr);
  }
}

// Shows EP and ATS now and as they would be with the slot opened. The trial is made on a copy of
// the record, so moving the cursor changes nothing in the save.
void Menu::ShowSlotStatus(uint32_t chrId, int32_t slot) {
  const battle::Status* record = SlotRecord(chrId);
  battle::Status preview;
  if (record != nullptr) preview = *record;
  bool recomputed = false;
  // A slot beyond the six has no level entry to set, so the copy is only recomputed. Taking this
  // case first also keeps the index used below inside the array.
  if (record != nullptr && slot >= static_cast<int32_t>(kSlotSlots)) {
    preview.UpdateParams(nullptr, true);
    recomputed = true;
  } else if (record != nullptr && slot >= 0 && !preview.IsSlotOpen(static_cast<uint32_t>(slot))) {
    // Level 1 is what OpenOrbmentSlot sets as well. It must be in the copy before UpdateParams,
    // which works out the new EP and ATS.
    preview.slotLevel[slot] = 1;
    preview.UpdateParams(nullptr, true);
    recomputed = true;
  }
  struct Line {
    const char* item;
    int32_t now;
    int32_t after;
  };
  const Line lines[] = {{"EP", record != nullptr ? record->maxEp : 0, preview.maxEp},
                        {"ATS", record != nullptr ? record->ats : 0, preview.ats}};
  // Covers a missing record or row and a closed predecessor, but not the price: a slot the party
  // cannot afford yet still shows what it would give.
  const bool unopenable = record == nullptr || SlotRow(chrId, slot) == nullptr || !PredecessorOpen(chrId, slot);
  for (const Line& line : lines) {
    vrx::ui::Item* parent = ui::FindChildItem(orbmentStatusWindow, line.item);
    ui::SetItemText(ui::FindChildItem(parent, "label"), line.item);
    ui::SetNumberPair(parent, "current_num", "current_num_shadow", line.now);
    ui::SetNumberPair(parent, "after_num", "after_num_shadow", line.after);
    // Grey wins over blue, so a slot blocked by its line is grey even though its values were
    // recomputed. An open slot with its predecessor open is plain, its two values both coming from
    // the record.
    ui::SetItemColor(ui::FindChildItem(parent, "after_num"), unopenable ? kSlotGrey : recomputed ? kSlotBlue : kSlotPlain);
  }
}

// Writes the words that name the selected slot, for the help line and for the question. The buffer
// is emptied first, so when this returns false the caller still holds a valid empty string.
bool Menu::BuildSlotLineText(char* out, uint32_t size) const {
  out[0] = '\0';
  const uint32_t chrId = orbmentView != nullptr ? orbmentView->chrId : kNoChara;
  const datatable::OrbmentSlotParam* row = selectedSlot >= 0 ? SlotRow(chrId, selectedSlot) : nullptr;
  if (row == nullptr) return false;
  const char* format = datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_SLOT_NUM_INFO"));
  // A slot that belongs to every line has no line or position to tell, so a fixed phrase takes
  // their place.
  if (row->line == datatable::OrbmentSlotParam::kEveryLine) {
    vrx::SafeFormat(out, size, format, {datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_SLOT_CENTER_INFO"))});
    return true;
  }
  char place[kSlotTextSize];
  vrx::SafeFormat(place, sizeof(place), datatable::Manager::FindText(vrx::NameHash("TXT_CAMP_ORBMENT_SLOT_LINE_INFO")),
                  {int32_t{row->line} + 1, int32_t{row->position}});
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // For text language 0 the place is turned into full-width characters. It goes through a second
  // buffer and is copied back bounded by the size of place, so a longer result is cut, not written
  // past the end.
  if (save != nullptr && save->GetSystemData().Config().text_language == 0) {
    char wide[vrx::kFullWidthBufferSize];
    vrx::ToFullWidth(wide, place);
    std::snprintf(place, sizeof(place), "%s", wide);
  }
  vrx::SafeFormat(out, size, format, {static_cast<const char*>(place)});
  return true;
}

void Menu::RefreshSlotHelp() {
  if (helpText == nullptr) return;
  char line[kSlotTextSize];
  // With no slot to describe, the help line is shown empty, so the text of the previous slot does
  // not linger.
  if (!BuildSlotLineText(line, sizeof(line))) {
    helpText->SetText("");
    helpText->SetHidden(false);
    return;
  }
  const uint32_t chrId = GetSlotChara();
  const char* key =
      GetSlotHelpKey(SlotOpen(SlotRecord(chrId), selectedSlot), CanOpen(chrId, selectedSlot), PredecessorOpen(chrId, selectedSlot));
  // Two lines: where the slot is, then whether it is open, can be opened, or what stands in the
  // way.
  const std::string text = std::string(line) + "\n" + datatable::Manager::FindText(vrx::NameHash(key));
  // The text is put together here and has no single key, so the stored key is cleared before it is
  // set.
  helpText->strKeyHash = 0;
  helpText->SetText(text.c_str());
  helpText->SetHidden(false);
}

void Menu::RefreshSlotInfo() {
  // Comes first because the help text below works from selectedSlot, not from the view's cursor.
  // With no view it becomes -1, and the panels then show no slot.
  selectedSlot = orbmentView != nullptr ? orbmentView->cursorSlot : -1;
  const uint32_t chrId = GetSlotChara();
  ShowSlotStatus(chrId, selectedSlot);
  if (quartzCostWindow != nullptr) {
    const battle::Status* record = SlotRecord(chrId);
    // An open slot costs nothing more, so no row is passed.
    if (SlotOpen(record, selectedSlot)) {
      quartzCostWindow->ShowSlotCost(nullptr, true);
    } else {
      const datatable::OrbmentSlotParam* row = SlotRow(chrId, selectedSlot);
      // The flag tells whether the line allows this slot, not whether the party has enough sepith.
      quartzCostWindow->ShowSlotCost(row, record != nullptr && row != nullptr && PredecessorOpen(chrId, selectedSlot));
    }
  }
  RefreshSlotHelp();
}

// Pays for the selected slot and opens it. All tests come before the first sepith is taken, so a
// refusal leaves both the save and the slot as they were.
bool Menu::OpenOrbmentSlot() {
  const uint32_t chrId = GetSlotChara();
  battle::Status* record = SlotRecord(chrId);
  const datatable::OrbmentSlotParam* row = SlotRow(chrId, selectedSlot);
  savedata::Manager* save = savedata::Manager::GetInstance();
  const item::Manager* items = item::Manager::GetInstance();
  // Checked again right before paying: a script may have spent the sepith since the question.
  if (record == nullptr || row == nullptr || save == nullptr || items == nullptr || selectedSlot < 0 ||
      selectedSlot >= static_cast<int32_t>(kSlotSlots) || record->IsSlotOpen(static_cast<uint32_t>(selectedSlot)) ||
      !CanOpen(chrId, selectedSlot)) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  sound::PlaySE(kSeSlotOpened);
  // Each kind of sepith is an item, numbered in a row from kFirstSepithItem: a cost of 50 at index
  // 3 takes 50 of item kFirstSepithItem + 3. Kinds that cost nothing are skipped.
  for (uint32_t k = 0; k < datatable::OrbmentSlotParam::kSepithCount; ++k) {
    if (row->sepithCosts[k] != 0) save->RemoveItem(kFirstSepithItem + k, row->sepithCosts[k]);
  }
  // Opening records the slot, raises the orbment works and recomputes the status.
  items->SetOrbmentSlotState(static_cast<int32_t>(chrId), static_cast<uint32_t>(selectedSlot), 1);
  lastSlot.chrId = chrId;
  lastSlot.slot = selectedSlot;
  // Lets two openings be told apart even if member and slot are the same.
  ++lastSlot.serial;
  // Redrawn after the state is set, as the view would otherwise still show the slot locked.
  if (orbmentView != nullptr) {
    orbmentView->RefreshLocks(chrId);
    orbmentView->RefreshQuartz(chrId);
    orbmentView->RefreshSlotNames();
  }
  // Now takes the open-slot path: no cost and the "unlocked" help line. The strip is rebuilt next
  // because this member's count has gone up by one.
  RefreshSlotInfo();
  BuildSlotCharaList();
  return true;
}

// ---- States ----

void Menu::StateSlotSetup(Menu* self, float) {
  campmenu::OrbmentView* view = self->orbmentView;
  if (view == nullptr) {
    self->stateMachine.ChangeState(kStateTopMenu);
    return;
  }
  // The view is built once, and with the flag set a later visit goes straight on to the selection.
  if (!self->slotViewReady) {
    ShopChara* model = self->FindLoadedChara(kOrbmentChara);
    // A model that is not loaded gives a null actor rather than an old pointer. The actor and the
    // layout are both in place before Setup.
    view->actor = model != nullptr ? model->actor : nullptr;
    view->SetLayout(self->layout);
    view->HideCursors(0.0f);
    view->Setup(self->GetSlotChara());
    view->OpenCover();
    view->ShowQuartzNames();
    view->ShowCursors(0.0f);
    self->slotViewReady = true;
  }
  self->stateMachine.ChangeState(kStateSlotSelect);
}

// The main state of the service. It follows the slot cursor and the member tab, and a decision
// pushes the question while a cancel goes back to the top menu. Whatever it switches on in its
// first frame, the cancel branch switches off again.
void Menu::StateSlotSelect(Menu* self, float dt) {
  campmenu::OrbmentView* view = self->orbmentView;
  if (self->IsFirstFrame()) {
    self->PausePreview(true);
    ui::FadeItem(self->charaSprite, 0.0f, kSlotSpriteFade, vrx::kEasingLinear);
    if (view != nullptr) {
      view->cursorInput = true;
      view->SetMouseControl(true);
      view->SetChara(self->GetSlotChara());
    }
    if (self->charaSelectTab != nullptr) self->charaSelectTab->SetInputEnable(true);
    // After SetChara, because the refresh copies the slot the view's cursor is on.
    self->RefreshSlotInfo();
  }
  // A cursor of -1 is ignored, so while it points at no slot the panels keep the last one.
  // Comparing with selectedSlot limits the refresh to real moves.
  if (view != nullptr && view->cursorSlot != -1 && view->cursorSlot != self->selectedSlot) self->RefreshSlotInfo();
  if (self->charaSelectTab != nullptr && self->charaSelectTab->Update(dt)) {
    sound::PlaySE(kSeSlotCharaChanged);
    // The view changes member before the refresh, so that the cursor slot read there belongs to
    // the new member.
    if (view != nullptr) view->SetChara(self->GetSlotChara());
    self->RefreshSlotInfo();
  }
  if (SlotDecidePressed()) {
    const uint32_t chrId = self->GetSlotChara();
    const int32_t slot = self->selectedSlot;
    // A slot outside the six is refused before anything could be charged for it.
    if (slot < 0 || slot >= static_cast<int32_t>(kSlotSlots) || SlotOpen(SlotRecord(chrId), slot) || !CanOpen(chrId, slot)) {
      sound::PlaySE(kSeRefused);
    } else {
      sound::PlaySE(kSeDecide);
      self->stateMachine.PushState(kStateSlotConfirm);
    }
    // A decision ends the frame, so a cancel pressed together with it is not handled as well.
    return;
  }
  // Held back until the status window has come in, so its exit clip does not start over the entry
  // clip.
  if (SlotCancelPressed() && !self->IsClipPlaying("orbment_status_window_in")) {
    sound::PlaySE(kSeCancel);
    for (const char* clip : {"orbment_status_window_out", "chara_select_tab_out", "orbment_out", "header_out", "top_tab_in",
                             "quartz_cost_window_out"}) {
      self->PlayClip(clip);
    }
    if (view != nullptr) {
      view->cursorInput = false;
      view->SetMouseControl(false);
    }
    if (self->charaSelectTab != nullptr) self->charaSelectTab->SetInputEnable(false);
    self->PausePreview(false);
    ui::FadeItem(self->charaSprite, 1.0f, kSlotSpriteFade, vrx::kEasingLinear);
    self->stateMachine.ChangeState(kStateTopMenu);
  }
}

// Asks whether to open the slot, waits for the menu, then opens it or not and puts everything back
// as it was. The message and the menu are set up on the first frame and closed together at the
// end.
void Menu::StateSlotConfirm(Menu* self, float) {
  campmenu::OrbmentView* view = self->orbmentView;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    ui::FadeItem(self->topFade, kSlotDim, kSlotFade, vrx::kEasingLinear);
    // Stops the cursor so that the slot named in the question is still the one opened on a yes.
    if (view != nullptr) view->cursorInput = false;
    if (self->charaSelectTab != nullptr) {
      self->charaSelectTab->SetHighlight(true);
      self->charaSelectTab->SetSelectedMarker(true);
      self->charaSelectTab->SetInputEnable(false);
    }
    char line[kSlotTextSize];
    // The result can be ignored: on failure the line is an empty string, and the question is built
    // without a name.
    self->BuildSlotLineText(line, sizeof(line));
    char text[kSlotTextSize];
    vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash("TXT_SHOP_SLOT_OPEN_MESSAGE")),
                    {static_cast<const char*>(line)});
    ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
    if (message != nullptr) {
      message->Reset();
      message->SetPosition(-1.0f, kSlotMessageY);
      message->fixedAnchor = -1;
      message->SetText(text);
      message->SetFlags(kSlotMessageFlags);
      message->Open(nullptr);
    }
    // The height is asked for after the message has its text and position, since the menu is
    // placed beneath it.
    if (gameUi != nullptr) gameUi->OpenYesNoMenu(kSlotChoiceSlot, gameUi->GetBelowMessageY());
    return;
  }
  ui::Menu* choice = SlotChoiceMenu();
  // Waits while the menu is there without an answer. If there is no menu, the code goes on and it
  // counts as a no, so the state cannot hang.
  if (choice != nullptr && !choice->cancelled && !choice->decided) return;
  const ui::ListMenuItem* row = choice != nullptr && choice->decided ? choice->GetCursorItem() : nullptr;
  // The order of the tests matters: OpenOrbmentSlot pays, so it runs only for a decided yes row.
  // It can still return false if its own check fails.
  const bool opened = row != nullptr && row->id == kSlotYesRow && self->OpenOrbmentSlot();
  if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
  if (choice != nullptr) choice->Close();
  ui::FadeItem(self->topFade, 0.0f, kSlotFade, vrx::kEasingLinear);
  // From here on the first frame is undone whatever the answer was, so the selection has its input
  // back after a no, a refusal or an opening.
  if (view != nullptr) view->cursorInput = true;
  if (self->charaSelectTab != nullptr) {
    self->charaSelectTab->SetHighlight(false);
    self->charaSelectTab->SetSelectedMarker(false);
    self->charaSelectTab->SetInputEnable(true);
  }
  // The hook follows a slot that was opened; the service waits while it runs.
  if (opened && self->CallHook(self->shopThread, kSlotCloseHook, nullptr, 0) && self->IsShopScriptRunning()) {
    // Taken only if the hook was started and is still running. A hook that is missing or already
    // finished falls through to the pop.
    self->stateMachine.ChangeState(kStateWaitScript);
    return;
  }
  // Back to the slot selection that pushed this question.
  self->stateMachine.PopState();
}

}  // namespace tenvo::shop
