// The shop screen's party side: who receives a bought piece (the chara list) and which accessory
// slot it goes to (the slot window), which worn copy a customisation reworks, and the status
// comparison the panels and the chara list show meanwhile. Every preview works on copies of the
// roster status; only a decided equip changes a member, through the item manager.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "campmenu/equip/campmenu_equip_menu.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_hash.h"
#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_chara_windows.h"
#include "shop/shop_data.h"
#include "shop/shop_item_list.h"
#include "shop/shop_menu.h"
#include "shop/shop_normal_window.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::shop {
namespace {

constexpr float kEquipStepFade = 0.2f;
constexpr float kEquipListFade = 0.1f;
constexpr float kEquipChooserFade = 0.15f;
constexpr float kEquipCursorGlide = 0.1f;
constexpr float kEquipRefusalDim = 0.3f;
// Half of pi, a quarter turn in radians. The chara rows turn the shared cursor by it, while the
// slot window and the customise chooser turn it back to 0, so each list sets the angle it needs
// whichever list had the cursor before.
constexpr float kEquipQuarterTurn = 1.5707964f;
// The answer for an item with no slot, one past 9, the highest slot GetCompareSlot gives.
constexpr uint32_t kEquipNoSlot = 10;
constexpr uint8_t kEquipAccessoryCategory = 14;
constexpr char kEquipNoRoomKey[] = "TXT_CAMP_EQUIP_REMOVE_ITEM_MAX";
// Where the common cursor points at a chara row and at a slot row.
const vmath::Vector3 kEquipCharaCursorOffset(72.0f, 5.0f, 0.0f);
constexpr float kEquipSlotCursorDrop = 40.0f;

// Null when there is no save manager or no member. The range test comes before the cast to 16
// bits, so kNoChara or a larger value is not cut down to some member's id.
const battle::Status* FindEquipStepRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && chrId < Menu::kNoChara ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

// The list root gives x and z, and only y follows the cursor row. Callers add their own offset to
// this point.
vmath::Vector3 EquipListCursorPoint(const ui::ListMenuBase& list) {
  return ui::ItemPosition(list.root) + vmath::Vector3(0.0f, list.GetCursorOffsetY(), 0.0f);
}

}  // namespace

bool Menu::CanWear(uint32_t chrId, const datatable::ItemTableData* item) { return CanCharaEquip(chrId, item); }

// Picks the slot the comparison pretends to fill. Most categories have one fixed slot, so 15 gives
// 5 and 16 gives 9, but an accessory may sit in 3 or 4 and ChooseAccessorySlot decides from what
// the member wears now. Without a record it falls back to 3. This serves the preview; the slot of
// a real equip comes from the item manager or the slot window.
uint32_t Menu::GetCompareSlot(uint32_t chrId, const datatable::ItemTableData& item) {
  switch (item.category) {
    case 11: return 0;
    case 12: return 1;
    case 13: return 2;
    case 15: return 5;
    case 16: return 9;
    case 17: return 6;
    case kEquipAccessoryCategory: {
      const battle::Status* record = FindEquipStepRecord(chrId);
      return record != nullptr ? ChooseAccessorySlot(record->equip[3], record->equip[4], item.id) : 3;
    }
    default: return kEquipNoSlot;
  }
}

// Loads the member into both panels, then puts the item into the after panel's status alone. The
// order matters: the piece must be written after SetChara and before UpdateParams(true), or the
// after values would not include it.
void Menu::SetStatusCompare(uint32_t chrId, uint32_t itemId, uint32_t slot) {
  if (beforePanel == nullptr || afterPanel == nullptr) return;
  beforePanel->SetChara(static_cast<int32_t>(chrId));
  beforePanel->UpdateParams(false);
  afterPanel->SetChara(static_cast<int32_t>(chrId));
  // The bound keeps a "no slot" answer from writing past the equip array; the after panel is then
  // updated without the item.
  if (slot < battle::Status::kEquipSlotCount) afterPanel->baseStatus.equip[slot] = itemId;
  afterPanel->UpdateParams(true);
}

// True at the first listed member who can wear the item, false with no party. The index is held
// below both the party's count and kCapacity, so a count larger than the array cannot lead past
// its end.
bool Menu::CanAnyMemberWear(const datatable::ItemTableData& item) const {
  const fieldmap::Party* party = FindCurrentParty();
  for (uint32_t k = 0; party != nullptr && k < party->count && k < fieldmap::Party::kCapacity; ++k) {
    if (IsListedPartyEntry(*party, k) && CanWear(static_cast<uint32_t>(party->entries[k].chrId), &item)) return true;
  }
  return false;
}

// Prepares the refusal but does not change state: the caller pushes kStateMessage itself, as
// EquipBought does. The state to go on with is kept in resumeState.
void Menu::ShowRefusal(const char* text, int32_t resume) {
  sound::PlaySE(kSeRefused);
  ui::FadeItem(topFade, kEquipRefusalDim, kEquipListFade, vrx::kEasingLinear);
  ShowMessage(text);
  resumeState = resume;
}

// ---- Cursor callbacks ----

void Menu::OnCharaCursorMoved() {
  if (charaList == nullptr) return;
  const int32_t state = stateMachine.GetCurrentState();
  // During the two equip steps the piece compared is the one just bought; in other states it is
  // the item the current deal is about.
  const bool equipping = state == kStateEquipChara || state == kStateEquipSlot;
  const datatable::ItemTableData* item = equipping ? equipItem : GetDealItem();
  const uint32_t chr = charaList->GetCursorChara();
  if (item != nullptr && CanWear(chr, item)) {
    SetStatusCompare(chr, item->id, GetCompareSlot(chr, *item));
    ui::FadeItem(statusWindowRoot, 1.0f, kEquipListFade, vrx::kEasingLinear);
    if (equipping) {
      // Records what the equip steps last previewed. The serial rises even when member and item
      // are the same as before, so a repeated preview can still be told from an old one.
      lastPreview.chrId = chr;
      lastPreview.item = item->id;
      ++lastPreview.serial;
    }
  } else {
    // With no item, or one this member cannot wear, there is nothing to compare, so the status
    // window fades out. The cursor below still glides to the row.
    if (afterPanel != nullptr) afterPanel->UpdateParams(false);
    ui::FadeItem(statusWindowRoot, 0.0f, kEquipListFade, vrx::kEasingLinear);
  }
  if (commonCursor != nullptr) {
    commonCursor->StartTranslation(EquipListCursorPoint(charaList->list) + kEquipCharaCursorOffset, kEquipCursorGlide,
                                   vrx::kEasingQuadraticOut);
    commonCursor->StartRotationZ(kEquipQuarterTurn, kEquipCursorGlide, vrx::kEasingQuadraticOut);
  }
}

void Menu::OnSlotCursorMoved() {
  if (charaList == nullptr || equipSlotWindow == nullptr || equipItem == nullptr) return;
  // Uses the slot under the window's cursor, not the one GetCompareSlot would suggest, so moving
  // between the two accessory slots shows what replacing either piece would do.
  SetStatusCompare(charaList->GetCursorChara(), equipItem->id, equipSlotWindow->GetChosenSlot());
  if (commonCursor != nullptr && equipSlotWindow->list != nullptr) {
    commonCursor->StartTranslation(EquipListCursorPoint(*equipSlotWindow->list) + vmath::Vector3(0.0f, kEquipSlotCursorDrop, 0.0f),
                                   kEquipCursorGlide, vrx::kEasingQuadraticOut);
    commonCursor->StartRotationZ(0.0f, kEquipCursorGlide, vrx::kEasingQuadraticOut);
  }
}

void Menu::OnCustomizeCharaCursorMoved() {
  if (charaList == nullptr || customizeWindow == nullptr) return;
  const uint32_t chr = customizeWindow->list.GetCursorChara();
  // The list is switched to the chooser's row first because the record below is looked up through
  // the list's own cursor member.
  charaList->ShowSingle(chr);
  const datatable::ItemTableData* source = FindItemRow(customizeSource);
  const battle::Status* record = FindEquipStepRecord(charaList->GetCursorChara());
  // Stays -1 when no worn copy is found: for the bag row, for a missing source or record, and for
  // a source that is not equip-like.
  int32_t slot = -1;
  if (source != nullptr && record != nullptr && chr != CustomizeCharaWindow::kBagRow) {
    // Worn kinds are looked for among the equipped pieces, others among the quartz. The pointer
    // difference turns the match into a slot number: a source found in the third entry gives 2.
    // With two equal copies the first one counts.
    const uint32_t* first = IsWornKind(*source) ? std::begin(record->equip) : std::begin(record->quartz);
    const uint32_t* last = IsWornKind(*source) ? std::end(record->equip) : std::end(record->quartz);
    if (IsEquipLike(*source)) {
      const uint32_t* at = std::find(first, last, source->id);
      if (at != last) slot = static_cast<int32_t>(at - first);
    }
  }
  charaList->ComparePreview(GetDealItem(), slot);
  if (commonCursor != nullptr) {
    commonCursor->StartTranslation(EquipListCursorPoint(customizeWindow->list), kEquipCursorGlide, vrx::kEasingQuadraticOut);
    commonCursor->StartRotationZ(0.0f, kEquipCursorGlide, vrx::kEasingQuadraticOut);
  }
}

// ---- Equipping what was bought ----

bool Menu::EquipBought(uint32_t chrId, uint32_t slot, int32_t resume) {
  const item::Manager* items = item::Manager::GetInstance();
  // The count drops only when SetEquip succeeds, so a refused piece is still pending and can be
  // given to someone else. A missing item or manager takes the same refusal path.
  if (equipItem != nullptr && items != nullptr && items->SetEquip(static_cast<int32_t>(chrId), slot, equipItem->id, false)) {
    --pendingCount;
    sound::PlaySE(campmenu::EquipMenu::GetEquipSound(slot));
    lastEquip.chrId = chrId;
    lastEquip.item = equipItem->id;
    lastEquip.slot = slot;
    // Raised for each success, so equipping the same piece in the same slot twice is still seen as
    // two events.
    ++lastEquip.serial;
    return true;
  }
  // The piece it replaces found no room in the inventory: the player may choose another or leave.
  if (resume == kStateEquipChara && charaList != nullptr) charaList->SetInput(false);
  // Only the list named by resume loses its input, since that is the one the message is about to
  // cover.
  if (resume == kStateEquipSlot && equipSlotWindow != nullptr) equipSlotWindow->SetInput(false);
  ShowRefusal(datatable::Manager::FindText(vrx::NameHash(kEquipNoRoomKey)), resume);
  stateMachine.PushState(kStateMessage);
  return false;
}

// The shared way out of the equip step, for a cancel, for the last piece worn and for missing
// data. Zeroing the count means that pieces still pending after a cancel are not offered again.
void Menu::LeaveEquip() {
  if (charaList != nullptr) {
    charaList->SetInput(false);
    // Focus is taken off each row by hand, so no row stays highlighted once the step is over.
    for (int32_t i = 0; i < charaList->list.GetRowCount(); ++i) charaList->list.GetRow(i)->OnUnfocus();
  }
  ui::FadeItem(statusWindowRoot, 0.0f, kEquipStepFade, vrx::kEasingLinear);
  ui::FadeItem(selectedItemWindow, 0.0f, kEquipStepFade, vrx::kEasingLinear);
  ui::FadeItem(normalWindow, 1.0f, kEquipStepFade, vrx::kEasingLinear);
  equipItem = nullptr;
  pendingCount = 0;
  stateMachine.Reset(kStateItemList);
}

// Runs once for every piece to hand out. Each frame it checks what is left, then reads the list's
// answer, and either equips at once or pushes the slot step for an accessory. That step pops back
// here, so the loop goes on until nothing is pending or the player cancels.
void Menu::StateEquipChara(Menu* self, float) {
  CharaList* list = self->charaList;
  const datatable::ItemTableData* item = self->equipItem;
  if (list == nullptr || item == nullptr) {
    self->LeaveEquip();
    return;
  }
  if (self->IsFirstFrame()) {
    // The cursor has to be on a fitting member before OnCharaCursorMoved below, which takes the
    // member to compare from it.
    list->FocusFirstEquippable(item);
    list->SetInput(true);
    self->charaListShown = true;
    self->OnCharaCursorMoved();
    ui::FadeItem(self->statusWindowRoot, 1.0f, kEquipStepFade, vrx::kEasingLinear);
    ui::FadeItem(self->normalWindow, 0.0f, kEquipStepFade, vrx::kEasingLinear);
  }
  // Tested before the answer is read. With two pieces bought the count goes 2, 1, 0, and the frame
  // after the second equip leaves, whether it happened here or in the slot step.
  if (self->pendingCount <= 0) {
    self->LeaveEquip();
    return;
  }
  const uint32_t answer = list->result;
  // Cleared as soon as it is read, so one press cannot equip again on the next frame.
  list->result = CharaList::kResultNone;
  if (answer == CharaList::kResultCancelled) {
    self->LeaveEquip();
    return;
  }
  if (answer != CharaList::kResultDecided) return;
  const item::Manager* items = item::Manager::GetInstance();
  // Without an item manager the slot is kEquipNoSlot, and EquipBought then refuses for the same
  // reason.
  const uint32_t slot = items != nullptr ? items->GetEquipSlot(static_cast<int32_t>(item->id), item) : kEquipNoSlot;
  const uint32_t chr = list->GetCursorChara();
  // Slots 3 and 4 both take accessories, so the player is asked which one. The chara list is
  // hidden and its input stopped, so the two lists do not answer the same press.
  if (slot == 3 || slot == 4) {
    sound::PlaySE(kSeDecide);
    ui::FadeItem(list->root, 0.0f, kEquipListFade, vrx::kEasingLinear);
    list->SetInput(false);
    self->stateMachine.PushState(kStateEquipSlot);
    return;
  }
  // The result is not needed here: a refusal has already pushed its message and left the count
  // alone, and the comparison is redrawn either way.
  self->EquipBought(chr, slot, kStateEquipChara);
  list->ComparePreview(item, -1);
  self->SetStatusCompare(chr, item->id, slot);
  self->RefreshHaveNum();
}

// Pushed on top of the chara step and left by a pop. The member stays the one under the chara
// list's cursor, whose input is off meanwhile.
void Menu::StateEquipSlot(Menu* self, float) {
  EquipSlotWindow* window = self->equipSlotWindow;
  CharaList* list = self->charaList;
  const datatable::ItemTableData* item = self->equipItem;
  if (window == nullptr || list == nullptr || item == nullptr) {
    self->stateMachine.PopState();
    return;
  }
  const uint32_t chr = list->GetCursorChara();
  if (self->IsFirstFrame()) {
    window->Open(chr, self->charaImages != nullptr ? self->charaImages->Find(static_cast<int32_t>(chr)) : nullptr, item->id);
    // Ending the frame here means an answer is first read on the frame after the window opens.
    return;
  }
  const uint32_t answer = window->result;
  window->result = kChooserNone;
  if (answer == kChooserDecided) {
    const uint32_t slot = window->GetChosenSlot();
    // On a refusal the window stays open and the piece pending, so the other slot can still be
    // tried.
    if (!self->EquipBought(chr, slot, kStateEquipSlot)) return;
    list->ComparePreview(item, -1);
    self->SetStatusCompare(chr, item->id, slot);
    self->RefreshHaveNum();
  } else if (answer == kChooserCancelled) {
    sound::PlaySE(kSeCancel);
  } else {
    return;
  }
  // Reached by both a finished equip and a cancel. A cancel has not touched the count, so the
  // chara step offers the same piece again.
  window->Close();
  ui::FadeItem(list->root, 1.0f, kEquipListFade, vrx::kEasingLinear);
  list->SetInput(true);
  // Called by hand because the chara cursor itself did not move: it brings the shared cursor back
  // from the slot window and compares with the suggested slot again. The state is still
  // kStateEquipSlot here, which the callback counts as equipping.
  self->OnCharaCursorMoved();
  self->stateMachine.PopState();
}

// ---- Customising a worn copy ----

void Menu::StateCustomizeChara(Menu* self, float) {
  CustomizeCharaWindow* window = self->customizeWindow;
  if (window == nullptr) {
    // Without a chooser window the deal goes straight to the confirmation, with customizeChara as
    // StateList left it.
    self->stateMachine.PushState(kStateConfirm);
    return;
  }
  if (self->IsFirstFrame()) {
    // Drops an answer left from an earlier visit before the list takes input again.
    window->result = kChooserNone;
    window->list.Setup(FindItemRow(self->customizeSource), self->customizeSourceCount, self->charaImages);
    window->list.Open(0);
    self->SetupSelectedItemWindow();
    ui::FadeItem(self->normalWindow, 0.0f, kEquipChooserFade, vrx::kEasingLinear);
    ui::FadeItem(window->root, 1.0f, kEquipChooserFade, vrx::kEasingLinear);
    ui::FadeItem(self->selectedItemWindow, 1.0f, kEquipChooserFade, vrx::kEasingLinear);
    self->charaListShown = true;
    return;
  }
  const uint32_t answer = window->result;
  window->result = kChooserNone;
  if (answer == kChooserDecided) {
    sound::PlaySE(kSeDecide);
    // May be kBagRow as well as a member, since the chooser also has a row for the bag.
    self->customizeChara = window->list.GetCursorChara();
    window->list.Close();
    ui::FadeItem(window->root, 0.0f, kEquipChooserFade, vrx::kEasingLinear);
    // The normal window stays faded out here; of the two answers, only a cancel brings it back.
    self->stateMachine.PushState(kStateConfirm);
  } else if (answer == kChooserCancelled) {
    sound::PlaySE(kSeCancel);
    window->list.Close();
    ui::FadeItem(self->normalWindow, 1.0f, kEquipChooserFade, vrx::kEasingLinear);
    ui::FadeItem(window->root, 0.0f, kEquipChooserFade, vrx::kEasingLinear);
    ui::FadeItem(self->selectedItemWindow, 0.0f, kEquipChooserFade, vrx::kEasingLinear);
    // The customise list switched to this state without pushing, so there is nothing to pop and
    // the way back is another switch.
    self->stateMachine.ChangeState(kStateCustomizeList);
  }
}

}  // namespace tenvo::shop
