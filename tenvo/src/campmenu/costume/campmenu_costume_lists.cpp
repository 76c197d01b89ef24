/*
 * Fills the lists used to pick a costume slot, choose a costume for it and find the party member
 * who wears it. The slot list reads the worn ids from the member's equip record; the page hands
 * the chosen slot and its worn id to the candidate list, which filters and sorts the item table.
 * Rows take their look from the equip record, the item manager and the save while they are
 * constructed, so changed equipment shows after another SetupItems. Both set-ups end by calling
 * the cursor callback, when the rows are in place.
 */
#include "campmenu/costume/campmenu_costume_lists.h"

#include <algorithm>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/hub/campmenu_list_rows.h"
#include "core/resource/resource_cache.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/manager/ui_chara_resource_holder.h"

namespace tenvo::campmenu {
namespace {

using datatable::ItemTableData;

// Glide time for a cursor move by the player; the set-ups pass 0.0f instead, so that a rebuilt
// list does not show its cursor travelling.
constexpr float kCostumeListsCursorSeconds = 0.1f;
// A bit of the item's letters; SetupItems skips rows that carry it.
constexpr uint32_t kCostumeListsNeverListed = 0x10000;
constexpr int32_t kCostumeListsCurrentParty = -1;
constexpr int32_t kCostumeListsPartyLists = 4;
constexpr uint32_t kCostumeListsAttachSlots[] = {6, 7, 8};

struct CostumeSlotKind {
  uint8_t category;
  uint32_t icon;
  uint32_t headerKey;
};
// Indexed by slot minus kFirstCostumeSlot, so the order must follow slots 5 to 9. Slot 9 gives
// index 4: category 16 with icon 18. Slots 6 to 8 share the same values.
constexpr CostumeSlotKind kCostumeSlotKinds[] = {
    {15, 16, 0x45A01533}, {17, 17, 0x7E7B56C5}, {17, 17, 0x7E7B56C5}, {17, 17, 0x7E7B56C5}, {16, 18, 0x83D54C19}};

// The range test has to come before the subtraction: slot is unsigned, so slot 4 minus 5 would
// wrap to a huge index.
const CostumeSlotKind* FindCostumeSlotKind(uint32_t slot) {
  return slot >= kFirstCostumeSlot && slot <= kLastCostumeSlot ? &kCostumeSlotKinds[slot - kFirstCostumeSlot] : nullptr;
}
// Id 0 stands for no item and is not looked up; a missing item table gives null as well.
const ItemTableData* CostumeListsFindItem(uint32_t id) {
  const datatable::ItemTable* items = GetEquipItemTable();
  return items != nullptr && id != 0 ? items->FindItem(id) : nullptr;
}
// Reads the record afresh at every call. 0 means an empty slot, but also a chara without a record
// or a slot beyond the record, and callers treat these alike.
uint32_t CostumeListsWorn(int32_t chrId, uint32_t slot) {
  const battle::Status* record = FindEquipRecord(chrId);
  return record != nullptr && slot < battle::Status::kEquipSlotCount ? record->equip[slot] : 0;
}
void CostumeListsSetHeader(vrx::ui::Item* listRoot, uint32_t slot) {
  rows::SetKeyHashText(ui::FindChildItem(ui::FindChildItem(listRoot, "header"), "name"), GetCostumeSlotHeaderKey(slot));
}

}  // namespace

// Category 0 for a foreign slot is what keeps the loop of ItemListMenu::SetupItems from running.
uint8_t GetCostumeSlotCategory(uint32_t slot) {
  const CostumeSlotKind* kind = FindCostumeSlotKind(slot);
  return kind != nullptr ? kind->category : 0;
}
uint32_t GetCostumeSlotIcon(uint32_t slot) {
  const CostumeSlotKind* kind = FindCostumeSlotKind(slot);
  return kind != nullptr ? kind->icon : 0;
}
uint32_t GetCostumeSlotHeaderKey(uint32_t slot) {
  const CostumeSlotKind* kind = FindCostumeSlotKind(slot);
  return kind != nullptr ? kind->headerKey : 0;
}

// ---- Slot rows ----

CostumeMenu::CostumeListItem::CostumeListItem(vrx::ui::Item* rowRoot, uint32_t newSlot, uint32_t newItemId)
    : root(rowRoot), slot(newSlot), itemId(newItemId) {
  // Without a root the row keeps its slot and item id, which the list's getters return, but has no
  // widgets and no item row.
  if (root == nullptr) return;
  root->SetHidden(false);
  frame = ui::FindChildItem(root, "frame");
  itemIcon = ui::FindChildItem(root, "item_icon");
  itemName = ui::AsText(ui::FindChildItem(root, "item_name"));
  row = CostumeListsFindItem(itemId);
  ui::SetItemIcon(itemIcon, GetCostumeSlotIcon(slot));
  ui::SetItemText(itemName, row != nullptr ? row->name : "");
  rows::SlideX(root, 0.0f, kSlideSeconds);
  rows::SetSpecular(frame, 0.0f, kSlideSeconds);
}

CostumeMenu::CostumeListItem::~CostumeListItem() { ui::DeleteItem(root); }

void CostumeMenu::CostumeListItem::OnFocus() {
  if (root != nullptr) rows::SlideX(root, root->translation.current.x + kFocusX, kSlideSeconds);
  rows::SetSpecular(frame, kFocusSpecular, kSlideSeconds);
}

void CostumeMenu::CostumeListItem::OnUnfocus() {
  rows::SlideX(root, 0.0f, kSlideSeconds);
  rows::SetSpecular(frame, 0.0f, kSlideSeconds);
}

// Sets the pose without a tween, for a list that has just been rebuilt: its cursor row appears
// already shifted, where OnFocus would slide it.
void CostumeMenu::CostumeListItem::ShowFocused() {
  rows::ShiftX(root, kFocusX);
  if (frame != nullptr) frame->specular.Set(vmath::Vector3(kFocusSpecular, kFocusSpecular, kFocusSpecular));
}

// ---- Slot list ----

CostumeMenu::CostumeListMenu::CostumeListMenu(vrx::ui::Item* listRoot, int32_t newPartyListIndex,
                                              std::function<void()> callback, int32_t newChrId)
    : onCursorChanged(std::move(callback)), partyListIndex(newPartyListIndex) {
  // The cursor item must be bound before SetupItems runs at the end of this constructor, because
  // SetupItems places it.
  cursor = ui::FindChildItem(listRoot, "cursor");
  SetupList(listRoot, kVisibleRows, kRowPitch);
  rowSpacing = kRowSpacing;
  topMargin = 1;
  bottomMargin = 1;
  SetupItems(newChrId);
}

CostumeMenu::CostumeListMenu::~CostumeListMenu() { ClearItems(); }

// The cursor index is reset here only when it lies beyond the new rows, so a rebuild for another
// member can stay on the same slot.
void CostumeMenu::CostumeListMenu::SetupItems(int32_t newChrId) {
  chrId = newChrId;
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "costume_template");
  ClearItems();
  // Inclusive at both ends: row 0 is slot 5 and row 4 is slot 9.
  for (uint32_t slot = kFirstCostumeSlot; slot <= kLastCostumeSlot; ++slot) {
    AddItem(new CostumeListItem(ui::CloneShownItem(rowTemplate), slot, CostumeListsWorn(chrId, slot)));
  }
  // Indices from 4 up give no party, and then the chara counts as an outsider. Negative ones, such
  // as -1 for the current party, are passed on.
  const fieldmap::Party* party = partyListIndex < kCostumeListsPartyLists ? FindPartyList(partyListIndex) : nullptr;
  // This affects the text colour alone; an outsider's slots are still listed with their costumes.
  const bool member = chrId != static_cast<int32_t>(kCostumeNoChara) && party != nullptr && party->Contains(chrId);
  for (ui::ListMenuItem* row : rows) {
    ui::SetItemColor(static_cast<CostumeListItem*>(row)->itemName, member ? rows::kWhite : rows::kOutsidePartyText);
  }
  if (cursorIndex >= GetRowCount()) cursorIndex = 0;
  if (CostumeListItem* focused = GetCursorRow()) focused->ShowFocused();
  campmenu::MoveCursorItem(*this, ListShape::kSlot, cursor, nullptr, 0.0f);
  rows::Notify(onCursorChanged);
}

// SetupItems calls the callback itself and plays no sound, so the cursor sound belongs to real
// moves.
void CostumeMenu::CostumeListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  campmenu::MoveCursorItem(*this, ListShape::kSlot, cursor, nullptr, kCostumeListsCursorSeconds);
  rows::Notify(onCursorChanged);
  sound::PlaySE(kCostumeCursorSound);
}

// The cast holds because SetupItems adds no other row type to this list. Without a cursor item the
// result is null, which callers must check.
CostumeMenu::CostumeListItem* CostumeMenu::CostumeListMenu::GetCursorRow() const {
  return static_cast<CostumeListItem*>(GetCursorItem());
}

uint32_t CostumeMenu::CostumeListMenu::GetCursorSlot() const {
  const CostumeListItem* row = GetCursorRow();
  return row != nullptr ? row->slot : 0;
}

uint32_t CostumeMenu::CostumeListMenu::GetCursorItemId() const {
  const CostumeListItem* row = GetCursorRow();
  return row != nullptr ? row->itemId : 0;
}

vmath::Vector3 CostumeMenu::CostumeListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

// ---- Candidate rows ----

CostumeMenu::ItemListItem::ItemListItem(vrx::ui::Item* rowRoot, const ItemTableData* item, int32_t newChrId,
                                        uint32_t newSlot)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  name = ui::AsText(ui::FindChildItem(root, "name"));
  // The remove row has a name and nothing else: the icon, mark and number pointers stay null, and
  // the name is shifted 30 units left.
  if (row == nullptr) {
    ui::SetKeyText(name, "TXT_CAMP_REMOVE_EQUIP");
    rows::ShiftX(name, kNameShift);
  } else {
    itemIcon = ui::FindChildItem(root, "item_icon");
    newIcon = ui::FindChildItem(root, "new_icon");
    equipedIcon = ui::FindChildItem(root, "equiped_icon");
    ownedNum = ui::FindChildItem(root, "no_equip_num");
    slash = ui::FindChildItem(root, "/");
    totalNum = ui::FindChildItem(root, "total_num");
    const item::Manager* items = item::Manager::GetInstance();
    const uint32_t icon = items != nullptr ? items->GetIconId(row) : 0;
    ui::SetItemIcon(itemIcon, icon);
    // The cover is built on the icon item and is later shown or hidden by Refresh, so it has to
    // exist before the Refresh call below.
    cover = rows::AddIconCover(itemIcon, icon);
    ui::SetItemText(name, row->name);
    ShowNewMark();
    ui::ShowItem(equipedIcon, row->id == CostumeListsWorn(chrId, slot));
    savedata::Manager* save = savedata::Manager::GetInstance();
    const uint32_t owned = save != nullptr ? save->GetItemCount(row->id) : 0;
    const uint64_t worn = items != nullptr ? items->CountEquippedInParty(kCostumeListsCurrentParty, row) : 0;
    ui::SetItemNumber(ownedNum, owned);
    ui::ShowItem(slash, true);
    // The total counts the copies in the inventory and those worn in the party, cut to the stack
    // limit: 97 owned and 4 worn with a limit of 99 show 99. The sum is made in 64 bits so that it
    // cannot wrap before the cut.
    ui::SetItemNumber(totalNum, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{owned} + worn, row->stackLimit)));
  }
  // The flag is a snapshot taken here. Refresh draws from the flag, while the page asks IsDisabled
  // again when the row is decided.
  if (IsDisabled()) {
    flags |= kFlagDisabled;
  } else {
    flags &= ~kFlagDisabled;
  }
  Refresh();
}

CostumeMenu::ItemListItem::~ItemListItem() { ui::DeleteItem(root); }

// Needs an item row: the constructor calls it in the item branch and OnUnfocus tests for null
// first. Without a save the item counts as new.
void CostumeMenu::ItemListItem::ShowNewMark() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  ui::ShowItem(newIcon, save == nullptr || !save->IsItemSeen(row->id));
}

void CostumeMenu::ItemListItem::OnFocus() {
  if (row == nullptr) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->SetItemSeen(row->id);
}

void CostumeMenu::ItemListItem::OnUnfocus() {
  if (row != nullptr) ShowNewMark();
}

// The remove row must be answered first, since the rest reads the item row. With item 300 in the
// slot, the row of 300 is disabled and the remove row is not; with an empty slot the remove row is
// disabled.
bool CostumeMenu::ItemListItem::IsDisabled() const {
  const uint32_t worn = CostumeListsWorn(chrId, slot);
  if (row == nullptr) return worn == 0;
  const item::Manager* items = item::Manager::GetInstance();
  const auto id = static_cast<int32_t>(row->id);
  const bool wearable = items != nullptr && (row->category == kCostumeAttachCategory
                                                 ? items->CanEquipAttach(chrId, static_cast<int32_t>(slot), id)
                                                 : items->CanEquip(chrId, slot, id));
  return !wearable || worn == row->id;
}

void CostumeMenu::ItemListItem::Refresh() {
  if (row == nullptr) return;
  const bool disabled = (flags & kFlagDisabled) != 0;
  ui::ShowItem(cover, disabled);
  // Disabled wins over out of stock. An out-of-stock row that is not disabled can still be
  // decided; the page then asks which wearer gives the costume up.
  const ui::Rgb& color = disabled ? rows::kGreyedText : IsItemOutOfStock(row) ? rows::kNotOwnedText : rows::kOwnedText;
  ui::SetItemColor(name, color);
  ui::SetItemColor(ownedNum, color);
  ui::SetItemColor(slash, color);
  ui::SetItemColor(totalNum, color);
}

// ---- Candidate list ----

CostumeMenu::ItemListMenu::ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> callback)
    : onCursorChanged(std::move(callback)) {
  cursor = ui::FindChildItem(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  scrollArrow = ui::FindChildItem(listRoot, "scroll_arrow");
  rows::SetupScrollArrow(scrollArrow);
  SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  SetMouseWheelItem(ui::FindItemBelow(listRoot, "window"));
  BindScrollArrow(scrollArrow);
}

CostumeMenu::ItemListMenu::~ItemListMenu() { ClearItems(); }

// Expects the slot and the id it holds now. The row template is cloned once for the remove row and
// once for each candidate kept.
void CostumeMenu::ItemListMenu::SetupItems(int32_t chrId, uint32_t slot, uint32_t itemId) {
  CostumeListsSetHeader(root, slot);
  ClearItems();
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  // The remove row takes index 0, so the first candidate is row 1.
  AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), nullptr, chrId, slot));
  const datatable::ItemTable* table = GetEquipItemTable();
  const item::Manager* items = item::Manager::GetInstance();
  const uint8_t category = GetCostumeSlotCategory(slot);
  vrx::Array<const ItemTableData*> candidates;
  // The tests in the loop condition end it at once for a foreign slot, a missing table or a
  // missing manager, which leaves the remove row alone in the list.
  for (uint32_t i = 0; category != 0 && table != nullptr && items != nullptr && i < table->GetItemCount(); ++i) {
    const ItemTableData& row = table->GetItem(i);
    if (row.category != category || (row.letters & kCostumeListsNeverListed) != 0) continue;
    // This is the general wearing rule. Attached parts face the attach rule in IsDisabled as well,
    // so one may be listed and still be greyed.
    if (!items->CanEquip(chrId, slot, static_cast<int32_t>(row.id))) continue;
    // A costume with no copy in stock stays listed while somebody in the party wears it, because
    // it can be taken over from them.
    if (IsItemOutOfStock(&row) && items->CountEquippedInParty(kCostumeListsCurrentParty, &row) == 0) continue;
    candidates.PushBack(&row);
  }
  // Ties keep table order, so every build lists the same rows.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ItemTableData* a, const ItemTableData* b) { return a->sortKey < b->sortKey; });
  int32_t current = -1;
  for (const ItemTableData* row : candidates) {
    // Read before AddItem, the row count equals the index the new row will get: for the third
    // candidate it is 3, after the remove row and two others.
    if (itemId != 0 && row->id == itemId && current < 0) current = GetRowCount();
    AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), row, chrId, slot));
  }
  rows::SetupScrollBar(*this, ui::FindChildItem(root, "scroll_bar"), kMinThumb);
  if (current < 0) current = GetRowCount() > 1 ? 1 : 0;
  SetCursorIndex(current, -1, false);
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, 0.0f);
  // The starting row gets its focus call here, which marks its item as seen in the save.
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  rows::Notify(onCursorChanged);
}

void CostumeMenu::ItemListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, kCostumeListsCursorSeconds);
  rows::Notify(onCursorChanged);
  sound::PlaySE(kCostumeCursorSound);
}

CostumeMenu::ItemListItem* CostumeMenu::ItemListMenu::GetCursorRow() const {
  return static_cast<ItemListItem*>(GetCursorItem());
}

vmath::Vector3 CostumeMenu::ItemListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

// ---- Wearer list ----

namespace {

// Fills slots, which must have room for three entries, and returns how many were written. Slot 6
// stands for the whole attached group: 6 gives {6, 7, 8} and 3, while 5 gives {5} and 1.
uint32_t CostumeWornSlots(uint32_t itemSlot, uint32_t* slots) {
  if (itemSlot != kCostumeListsAttachSlots[0]) {
    slots[0] = itemSlot;
    return 1;
  }
  for (uint32_t i = 0; i < 3; ++i) slots[i] = kCostumeListsAttachSlots[i];
  return 3;
}
bool CostumeWearsIn(int32_t chrId, uint32_t slot, uint32_t itemId) { return CostumeListsWorn(chrId, slot) == itemId; }
void CostumeWearerHeader(vrx::ui::Item* listRoot, const ItemTableData&, uint32_t itemSlot) {
  CostumeListsSetHeader(listRoot, itemSlot);
}

}  // namespace

// Plugs the costume rules into the shared wearer list: item lookup, slots to search, the wearing
// test and the heading. The initialisers are positional, so they must keep the order of the fields
// in Kind.
const WearerListMenu::Kind CostumeMenu::CharaListMenu::kKind = {
    CostumeMenu::CharaListMenu::kVisibleRows, CostumeListsFindItem, CostumeWornSlots, CostumeWearsIn,
    CostumeWearerHeader};

}  // namespace tenvo::campmenu
