/*
 * Builds and runs the equipment page's slot, candidate and wearer lists from the item table, the
 * roster records, the item manager and the save data. A list's Setup throws its rows away, clones
 * new ones from a layout template, places the cursor item without a glide and then runs the
 * callback. Later cursor moves come in through OnNotify, which glides the cursor item, runs the
 * same callback and plays the sound. Candidate rows keep their greyed state in a flag that
 * UpdateCounts sets and Refresh draws. The wearer list has no logic of its own here beyond the
 * functions it hands to WearerListMenu.
 */
#include "campmenu/equip/campmenu_equip_lists.h"

#include <algorithm>
#include <string>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_rows.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

using datatable::ItemTableData;

constexpr float kListsCursorSeconds = 0.1f;
constexpr uint32_t kListsNeverListed = 0x10000;
constexpr int32_t kListsCurrentParty = -1;
constexpr int32_t kListsEquipPartyLists = 4;
constexpr uint32_t kListsFirstAccessorySlot = 3;
constexpr uint32_t kListsSecondAccessorySlot = 4;

// Id 0 stands for an empty slot and is not looked up; a missing table gives null as well.
const ItemTableData* ListsFindItem(uint32_t id) {
  const datatable::ItemTable* items = GetEquipItemTable();
  return items != nullptr && id != 0 ? items->FindItem(id) : nullptr;
}
bool ListsWearsIn(int32_t chrId, uint32_t slot, uint32_t itemId) {
  const battle::Status* record = FindEquipRecord(chrId);
  // The slot is checked before it indexes equip. An itemId of 0 would match an empty slot, so
  // callers pass the id of a real item.
  return record != nullptr && slot < battle::Status::kEquipSlotCount && record->equip[slot] == itemId;
}
// The header's "name" shows the ItemKindParam2 name of the kind; empty without a row.
void ListsSetHeader(vrx::ui::Item* listRoot, int32_t kind) {
  const datatable::ItemTable* items = GetEquipItemTable();
  const datatable::ItemKindParam2* row = items != nullptr ? items->FindKindParam(kind) : nullptr;
  ui::SetItemText(ui::FindChildItem(ui::FindChildItem(listRoot, "header"), "name"), row != nullptr ? row->text : "");
}

}  // namespace

// ---- Slot rows ----

EquipMenu::EquipListItem::EquipListItem(vrx::ui::Item* rowRoot, int32_t chrId, uint32_t newSlot, uint32_t newItemId)
    : slot(newSlot), itemId(newItemId), root(rowRoot) {
  // Without a layout copy the row still carries its slot and item id, while its item pointers and
  // table row stay null.
  if (root == nullptr) return;
  root->SetHidden(false);
  frame = ui::FindChildItem(root, "frame");
  itemIcon = ui::FindChildItem(root, "item_icon");
  itemName = ui::AsText(ui::FindChildItem(root, "item_name"));
  row = ListsFindItem(itemId);
  // The icon shows the kind of slot, not the item in it, so an empty slot has an icon beside a
  // blank name.
  ui::SetItemIcon(itemIcon, GetEquipSlotIcon(slot, chrId));
  ui::SetItemText(itemName, row != nullptr ? row->name : "");
  rows::SlideX(root, 0.0f, kSlideSeconds);
  rows::SetSpecular(frame, 0.0f, kSlideSeconds);
}

// The row owns its layout copy; frame, itemIcon and itemName point into it and must not be used
// after this.
EquipMenu::EquipListItem::~EquipListItem() { ui::DeleteItem(root); }

void EquipMenu::EquipListItem::OnFocus() {
  rows::SlideX(root, kFocusX, kSlideSeconds);
  rows::SetSpecular(frame, kFocusSpecular, kSlideSeconds);
}

void EquipMenu::EquipListItem::OnUnfocus() {
  rows::SlideX(root, 0.0f, kSlideSeconds);
  rows::SetSpecular(frame, 0.0f, kSlideSeconds);
}

void EquipMenu::EquipListItem::ShowFocused() {
  if (root != nullptr) {
    const vmath::Vector3 at = root->translation.current;
    // Only x is replaced; y and z come from the current translation, so the row keeps its place in
    // the list.
    root->translation.Set(vmath::Vector3(kFocusX, at.y, at.z));
  }
  if (frame != nullptr) frame->specular.Set(vmath::Vector3(kFocusSpecular, kFocusSpecular, kFocusSpecular));
}

// ---- Slot list ----

EquipMenu::EquipListMenu::EquipListMenu(vrx::ui::Item* listRoot, int32_t newPartyListIndex,
                                        std::function<void()> callback, int32_t newChrId)
    : partyListIndex(newPartyListIndex), onCursorChanged(std::move(callback)) {
  cursor = ui::FindChildItem(listRoot, "cursor");
  SetupList(listRoot, kVisibleRows, kRowPitch);
  rowSpacing = kRowSpacing;
  topMargin = 1;
  bottomMargin = 1;
  // Comes last because Setup moves the cursor item and notifies the callback. The callback can
  // therefore run before the constructor returns, when the owner's pointer to this list is not yet
  // set.
  Setup(newChrId);
}

EquipMenu::EquipListMenu::~EquipListMenu() { ClearItems(); }

void EquipMenu::EquipListMenu::Setup(int32_t newChrId) {
  chrId = newChrId;
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "equip_template");
  ClearItems();
  const battle::Status* record = FindEquipRecord(chrId);
  for (uint32_t slot = 0; slot < kShownEquipSlots; ++slot) {
    // Without a roster record the rows are still made, with item id 0, so the list keeps its full
    // length.
    AddItem(new EquipListItem(ui::CloneShownItem(rowTemplate), chrId, slot, record != nullptr ? record->equip[slot] : 0));
  }
  // An index of -1 passes this test and goes to FindPartyList; 4 and above give no party, and the
  // names then take the outside-party colour.
  const fieldmap::Party* party = partyListIndex < kListsEquipPartyLists ? FindPartyList(partyListIndex) : nullptr;
  const bool member = chrId != static_cast<int32_t>(kEquipNoChara) && party != nullptr && party->Contains(chrId);
  for (ui::ListMenuItem* row : rows) {
    vrx::ui::Item* rowRoot = row->GetItem();
    ui::SetItemColor(rowRoot != nullptr ? ui::FindItemBelow(rowRoot, "item_name") : nullptr, member ? rows::kWhite : rows::kOutsidePartyText);
  }
  // The cursor index survives a change of chara, so the same slot stays selected; it goes back to
  // 0 just when it no longer fits.
  if (cursorIndex >= GetRowCount()) cursorIndex = 0;
  // The constructor began a slide to the unfocused pose, so the cursor row is put in its focused
  // pose before the cursor item is placed and the page is told.
  if (EquipListItem* focused = GetCursorRow()) focused->ShowFocused();
  MoveCursorItem(0.0f);
  rows::Notify(onCursorChanged);
}

void EquipMenu::EquipListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  MoveCursorItem(kListsCursorSeconds);
  rows::Notify(onCursorChanged);
  // The sound belongs to cursor moves alone: Setup notifies the callback itself and stays silent.
  sound::PlaySE(kEquipCursorSound);
}

EquipMenu::EquipListItem* EquipMenu::EquipListMenu::GetCursorRow() const {
  // The cast holds because Setup adds nothing but EquipListItem rows to this list.
  return static_cast<EquipListItem*>(GetCursorItem());
}

uint32_t EquipMenu::EquipListMenu::GetCursorSlot() const {
  const EquipListItem* row = GetCursorRow();
  // 0 is also the first slot, so the result alone does not tell an empty list from a cursor on
  // slot 0.
  return row != nullptr ? row->slot : 0;
}

uint32_t EquipMenu::EquipListMenu::GetCursorItemId() const {
  const EquipListItem* row = GetCursorRow();
  return row != nullptr ? row->itemId : 0;
}

vmath::Vector3 EquipMenu::EquipListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

void EquipMenu::EquipListMenu::MoveCursorItem(float seconds) {
  campmenu::MoveCursorItem(*this, ListShape::kSlot, cursor, nullptr, seconds);
}

// ---- Candidate rows ----

EquipMenu::ItemListItem::ItemListItem(vrx::ui::Item* rowRoot, const ItemTableData* item, int32_t newChrId,
                                      uint32_t newSlot)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  name = ui::AsText(ui::FindChildItem(root, "name"));
  // The remove row has just a label, moved 30 to the left. It returns before the icon and counts
  // are looked up, so those pointers stay null, and UpdateCounts and Refresh leave such a row
  // alone.
  if (row == nullptr) {
    ui::SetKeyText(name, "TXT_CAMP_REMOVE_EQUIP");
    rows::ShiftX(name, kNameShift);
    return;
  }
  itemIcon = ui::FindChildItem(root, "item_icon");
  newIcon = ui::FindChildItem(root, "new_icon");
  equipedIcon = ui::FindChildItem(root, "equiped_icon");
  ownedNum = ui::FindChildItem(root, "no_equip_num");
  slash = ui::FindChildItem(root, "/");
  totalNum = ui::FindChildItem(root, "total_num");
  const item::Manager* items = item::Manager::GetInstance();
  const uint32_t icon = items != nullptr ? items->GetIconId(row) : 0;
  ui::SetItemIcon(itemIcon, icon);
  // The cover is made from the icon before UpdateCounts runs, since that ends in Refresh, which
  // shows or hides it.
  cover = rows::AddIconCover(itemIcon, icon);
  ui::ShowItem(cover, IsCurrentEquip());
  ui::SetItemText(name, row->name);
  ui::ShowItem(ownedNum, true);
  ui::ShowItem(slash, true);
  ui::ShowItem(totalNum, true);
  UpdateCounts();
  ShowNewMark();
}

EquipMenu::ItemListItem::~ItemListItem() { ui::DeleteItem(root); }

bool EquipMenu::ItemListItem::IsOwned() const { return row != nullptr && !IsItemOutOfStock(row); }

void EquipMenu::ItemListItem::ShowNewMark() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Without save data nothing counts as seen, so the mark is shown.
  ui::ShowItem(newIcon, save == nullptr || !save->IsItemSeen(row->id));
}

void EquipMenu::ItemListItem::OnFocus() {
  if (row == nullptr) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->SetItemSeen(row->id);
}

void EquipMenu::ItemListItem::OnUnfocus() {
  if (row != nullptr) ShowNewMark();
}

bool EquipMenu::ItemListItem::IsCurrentEquip() const {
  if (row == nullptr) {
    const battle::Status* record = FindEquipRecord(chrId);
    // The order matters: the record and the slot's range are checked before equip is read.
    return record == nullptr || slot >= battle::Status::kEquipSlotCount || record->equip[slot] == 0;
  }
  const item::Manager* items = item::Manager::GetInstance();
  // An item the chara may not wear counts as current too, as does each item when there is no item
  // manager; UpdateCounts then flags the row and Refresh greys it.
  if (items == nullptr || !items->CanEquip(chrId, slot, static_cast<int32_t>(row->id))) return true;
  return ListsWearsIn(chrId, slot, row->id);
}

// Has to run again after equipment or stock changes: it recomputes the counts, the worn mark and
// kFlagCurrent, whereas Refresh alone would redraw from the old flag.
void EquipMenu::ItemListItem::UpdateCounts() {
  if (row == nullptr) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t owned = save != nullptr ? save->GetItemCount(row->id) : 0;
  const item::Manager* items = item::Manager::GetInstance();
  const uint64_t worn = items != nullptr ? items->CountEquippedInParty(kListsCurrentParty, row) : 0;
  ui::SetItemNumber(ownedNum, owned);
  // Added in 64 bits so that the sum cannot wrap before it is capped: 98 owned and 3 worn with a
  // limit of 99 shows 99.
  ui::SetItemNumber(totalNum, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{owned} + worn, row->stackLimit)));
  // Narrower than kFlagCurrent: the mark needs the item to be in this very slot, while the flag
  // also covers items that may not be worn.
  ui::ShowItem(equipedIcon, ListsWearsIn(chrId, slot, row->id));
  if (IsCurrentEquip()) {
    flags |= kFlagCurrent;
  } else {
    flags &= ~kFlagCurrent;
  }
  Refresh();
}

void EquipMenu::ItemListItem::Refresh() {
  if (row == nullptr) return;
  const bool current = (flags & kFlagCurrent) != 0;
  ui::ShowItem(cover, current);
  // Current wins over owned. An item that is out of stock but worn by another party member is
  // listed in the not-owned colour.
  const ui::Rgb& color = current ? rows::kGreyedText : IsOwned() ? rows::kOwnedText : rows::kNotOwnedText;
  ui::SetItemColor(name, color);
  ui::SetItemColor(ownedNum, color);
  ui::SetItemColor(slash, color);
  ui::SetItemColor(totalNum, color);
}

// ---- Candidate list ----

EquipMenu::ItemListMenu::ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> callback)
    : onCursorChanged(std::move(callback)) {
  // No rows are made here; the list stays empty until Setup names a chara and a slot.
  cursor = ui::FindChildItem(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  scrollArrow = ui::FindChildItem(listRoot, "scroll_arrow");
  rows::SetupScrollArrow(scrollArrow);
  SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  SetMouseWheelItem(ui::FindChildItem(listRoot, "window"));
  BindScrollArrow(scrollArrow);
}

EquipMenu::ItemListMenu::~ItemListMenu() { ClearItems(); }

void EquipMenu::ItemListMenu::Setup(int32_t chrId, uint32_t slot, uint32_t itemId) {
  ListsSetHeader(root, GetEquipSlotHeaderKind(slot));
  ClearItems();
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  // The remove row comes first and shifts the candidates to start at index 1. Slot 0 has none, so
  // its candidates start at 0 and this list offers no way to empty it.
  if (slot != 0) AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), nullptr, chrId, slot));
  const datatable::ItemTable* table = GetEquipItemTable();
  const item::Manager* items = item::Manager::GetInstance();
  vrx::Array<const ItemTableData*> candidates;
  const uint8_t category = GetEquipSlotCategory(slot);
  // A missing table or item manager ends the loop at once, leaving just the remove row, or no rows
  // for slot 0.
  for (uint32_t i = 0; table != nullptr && items != nullptr && i < table->GetItemCount(); ++i) {
    const ItemTableData& row = table->GetItem(i);
    if (row.category != category || (row.letters & kListsNeverListed) != 0) continue;
    if (!items->CanEquip(chrId, slot, static_cast<int32_t>(row.id))) continue;
    // An item with no stock left stays listed while someone in the current party wears a copy;
    // otherwise the item in the slot itself could vanish from its own list.
    if (IsItemOutOfStock(&row) && items->CountEquippedInParty(kListsCurrentParty, &row) == 0) continue;
    candidates.PushBack(&row);
  }
  // The stable sort keeps table order among items with equal sort keys, so the list does not
  // reshuffle between visits.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ItemTableData* a, const ItemTableData* b) { return a->sortKey < b->sortKey; });
  int32_t current = -1;
  for (const ItemTableData* row : candidates) {
    // Read before AddItem, so the row count is the index this row is about to get: in slot 3 the
    // first candidate gets 1, after the remove row.
    if (row->id == itemId && current < 0) current = GetRowCount();
    AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), row, chrId, slot));
  }
  // Reached when the held item is not among the candidates. An empty slot 3 with four candidates
  // has five rows and opens on row 1; with no candidates the one remove row keeps the cursor at 0.
  if (current < 0 && GetRowCount() > 1 && slot != 0) {
    SetCursorIndex(1, 0, false);
  } else {
    SetCursorIndex(current < 0 ? 0 : current, -1, false);
  }
  // The scroll bar and cursor item are set up once the rows and the cursor index are final, as
  // both are given the list to work from.
  rows::SetupScrollBar(*this, ui::FindChildItem(root, "scroll_bar"), kMinThumb);
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, 0.0f);
  // Called directly so that the item under the opening cursor is marked seen without a cursor
  // move.
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  rows::Notify(onCursorChanged);
}

void EquipMenu::ItemListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  // Takes the scroll arrow as well, which the slot list passes as null.
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, kListsCursorSeconds);
  rows::Notify(onCursorChanged);
  sound::PlaySE(kEquipCursorSound);
}

EquipMenu::ItemListItem* EquipMenu::ItemListMenu::GetCursorRow() const {
  return static_cast<ItemListItem*>(GetCursorItem());
}

vmath::Vector3 EquipMenu::ItemListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

// ---- Wearer list ----

namespace {

// Fills in the slots an item may be worn in and returns how many, so slots needs room for two.
// Item slot 3 gives {3, 4} and 2; slot 0 gives {0} and 1.
uint32_t EquipWornSlots(uint32_t itemSlot, uint32_t* slots) {
  slots[0] = itemSlot;
  if (itemSlot != kListsFirstAccessorySlot) return 1;
  slots[1] = kListsSecondAccessorySlot;
  return 2;
}
void EquipWearerHeader(vrx::ui::Item* listRoot, const ItemTableData& item, uint32_t) {
  // The header follows the item's category, whereas the candidate list takes it from the slot; the
  // last parameter is not needed for that.
  ListsSetHeader(listRoot, GetEquipCategoryHeaderKind(item.category));
}

}  // namespace

// Adapts the shared WearerListMenu to equipment: row count, item lookup, slots to test, the test
// for wearing and the header. The entries are positional, so they must stay in the order of Kind's
// members.
const WearerListMenu::Kind EquipMenu::CharaListMenu::kKind = {EquipMenu::CharaListMenu::kVisibleRows, ListsFindItem,
                                                              EquipWornSlots, ListsWearsIn, EquipWearerHeader};

}  // namespace tenvo::campmenu
