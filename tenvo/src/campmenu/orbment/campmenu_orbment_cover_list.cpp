/*
 * Lists the orbment covers a chara can take, below a lead row that stands for no item. SetupItems
 * rebuilds the rows from the item table, keeping covers that are held in the save data and allowed
 * for the chara, and then restores the cursor. Each row compares itself with the chara's battle
 * record on every Update, so a changed cover shows without a rebuild. The list itself equips
 * nothing; it reports cursor moves through the callback and hands out the cursor row.
 */
#include "campmenu/orbment/campmenu_orbment_cover_list.h"

#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::campmenu {
namespace {

using datatable::ItemTableData;

// Value of an item row's chrRestriction that leaves the cover open to every chara.
constexpr uint32_t kCoverAnyChara = 0xFFFF;

// The chara may take the cover: by its item row and by its first costume row.
bool IsCoverFor(const ItemTableData& row, uint32_t chrId) {
  if (row.chrRestriction != kCoverAnyChara && row.chrRestriction != chrId) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::CostumeTable* costumes = tables != nullptr ? tables->GetCostumeTable() : nullptr;
  for (uint32_t i = 0; costumes != nullptr && i < costumes->GetCount(); ++i) {
    const datatable::CostumeParam& costume = costumes->Row(i);
    if (costume.itemId != row.id) continue;
    // The first costume row naming the item settles the answer; later rows for the same item are
    // not looked at.
    return costume.chrId == datatable::CostumeParam::kAnyChara || costume.chrId == chrId;
  }
  // Without a costume row for the item, or without the table, the item row's own restriction
  // decides alone.
  return true;
}

}  // namespace

// ---- Rows ----

OrbmentMenu::CoverSelectMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const ItemTableData* item,
                                                         uint32_t newChrId)
    : root(rowRoot), row(item), chrId(newChrId) {
  if (root == nullptr) return;
  root->SetHidden(false);
  name = orbment::Child(root, "name");
  orbment::SetColor(name, orbment::kDarkText);
  orbment::SetShadowColor(name, orbment::kNameShadow);
  // A null item makes the lead row. It has no icon or marks, and the other methods return early on
  // it.
  if (row == nullptr) {
    orbment::SetLeadRowName(name, "TXT_CAMP_ORBMENT_BACK_INITIAL");
    return;
  }
  const uint32_t iconId = orbment::GetItemIcon(*row);
  icon = orbment::Child(root, "item_icon");
  orbment::Show(icon, true);
  orbment::SetIcon(icon, iconId);
  cover = orbment::AddCoverOverlay(icon);
  orbment::SetIcon(cover, iconId);
  orbment::SetText(name, row->name);
  newIcon = orbment::Child(root, "new_icon");
  equipIcon = orbment::Child(root, "equip_icon");
  // Needs the cover, name and equip icon found above, because it shows or colours all of them
  // through Refresh.
  UpdateState();
  orbment::ShowNewMark(newIcon, row->id);
}

OrbmentMenu::CoverSelectMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

void OrbmentMenu::CoverSelectMenu::ListMenuItem::OnFocus() {
  if (row != nullptr) orbment::MarkSeen(row->id);
}

// The mark is brought up to date only when the cursor leaves, although OnFocus has already marked
// the item as seen.
void OrbmentMenu::CoverSelectMenu::ListMenuItem::OnUnfocus() {
  if (row != nullptr) orbment::ShowNewMark(newIcon, row->id);
}

// The cover the chara wears now gets the equip icon and is greyed; the flag is cleared again as
// soon as the record names another.
void OrbmentMenu::CoverSelectMenu::ListMenuItem::UpdateState() {
  if (row == nullptr) return;
  const battle::Status* record = orbment::FindRecord(chrId);
  const bool current = record != nullptr && record->orbmentCover == row->id;
  orbment::Show(equipIcon, current);
  if (current) {
    flags |= kFlagGreyed;
  } else {
    flags &= ~kFlagGreyed;
  }
  Refresh();
}

void OrbmentMenu::CoverSelectMenu::ListMenuItem::Refresh() {
  if (row == nullptr) return;
  const bool greyed = (flags & kFlagGreyed) != 0;
  orbment::Show(cover, greyed);
  orbment::SetColor(name, greyed ? orbment::kGreyText : orbment::kDarkText);
}

// ---- The list ----

OrbmentMenu::CoverSelectMenu::CoverSelectMenu(vrx::ui::Item* listRoot, std::function<void()> callback)
    : onCursorMoved(std::move(callback)) {
  parts.Bind(*this, listRoot, kVisibleRows, kRowPitch);
  // The cover list scrolls by the cursor alone.
  topMargin = 0;
  bottomMargin = 0;
  slide.Bind(listRoot);
}

OrbmentMenu::CoverSelectMenu::~CoverSelectMenu() { ClearItems(); }

void OrbmentMenu::CoverSelectMenu::SetupItems(uint32_t newChrId, bool reset) {
  // Leaves the old rows and chara untouched when the new one has no record.
  if (orbment::FindRecord(newChrId) == nullptr) return;
  chrId = newChrId;
  // Read before ClearItems, so that RestoreCursor can work from the old position once the new rows
  // exist.
  const int32_t oldCursor = cursorIndex;
  const int32_t oldTop = topIndex;
  vrx::ui::Item* rowTemplate = orbment::Child(root, "item_template");
  ClearItems();
  // Added ahead of the table scan, so the list has this row even when no cover qualifies or no
  // save data exists.
  AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), nullptr, chrId));
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  savedata::Manager* save = savedata::Manager::GetInstance();
  for (uint32_t i = 0; items != nullptr && save != nullptr && i < items->GetItemCount(); ++i) {
    const ItemTableData& row = items->GetItem(i);
    if (row.category != kCoverCategory || row.subCategory != kCoverSubCategory) continue;
    if ((row.letters & orbment::kLetterHidden) != 0 || !IsCoverFor(row, chrId)) continue;
    // Ids the save data keeps no record of are logged there and count 0.
    if (save->GetItemCount(row.id) == 0) continue;
    // The row keeps a pointer into the item table, so the table must stay loaded as long as the
    // row lives.
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), &row, chrId));
  }
  orbment::SetupScrollBar(*this, parts.scrollBar);
  orbment::RestoreCursor(*this, oldCursor, oldTop, reset);
  parts.Place(*this, 0.0f);
}

void OrbmentMenu::CoverSelectMenu::Open(uint32_t flags) {
  ListMenuBase::Open(flags);
  slide.SlideIn();
}

void OrbmentMenu::CoverSelectMenu::Close() {
  ListMenuBase::Close();
  slide.SlideOut();
}

void OrbmentMenu::CoverSelectMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  for (ui::ListMenuItem* row : rows) static_cast<ListMenuItem*>(row)->UpdateState();
}

void OrbmentMenu::CoverSelectMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) parts.OnCursorMoved(*this, onCursorMoved);
}

// The cast holds because SetupItems adds no other row type. On the lead row the result is a valid
// row whose item pointer is null.
OrbmentMenu::CoverSelectMenu::ListMenuItem* OrbmentMenu::CoverSelectMenu::GetCursorRow() const {
  return static_cast<ListMenuItem*>(GetCursorItem());
}

}  // namespace tenvo::campmenu
