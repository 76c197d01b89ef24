/*
 * Builds the list of party members that wear one chosen item and keeps its cursor in step with the
 * page. The constructor binds the layout elements and the party list once; each Setup then throws
 * the rows away and builds them anew for an item id. Which slots count and whether a member wears
 * the item there is asked of the Kind callbacks. Cursor moves come back through OnNotify, which
 * places the cursor item before it calls the page.
 */
#include "campmenu/hub/campmenu_wearer_list.h"

#include <algorithm>
#include <utility>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/hub/campmenu_list_rows.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"

namespace tenvo::campmenu {

WearerListItem::WearerListItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData* item, int32_t newChrId,
                               uint32_t newSlot)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot) {
  face = rows::FillWearerRow(root, row, chrId, &faceIcon);
}

// The layout copy, which shows the face, is deleted before the face's cache reference is given
// back.
WearerListItem::~WearerListItem() {
  ui::DeleteItem(root);
  rows::ReleaseFace(face);
}

WearerListMenu::WearerListMenu(const Kind& newKind, vrx::ui::Item* listRoot, int32_t newPartyListIndex,
                               std::function<void()> callback)
    : kind(newKind), onCursorChanged(std::move(callback)), partyListIndex(newPartyListIndex) {
  cursor = ui::FindChildItem(listRoot, "cursor");
  pivot = ui::FindChildItem(cursor, "pivot");
  scrollBar = ui::FindChildItem(listRoot, "scroll_bar");
  bar = ui::FindItemBelow(scrollBar, "bar");
  scrollArrow = ui::FindChildItem(listRoot, "scroll_arrow");
  rows::SetupScrollArrow(scrollArrow);
  SetupList(listRoot, kind.visibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  // Looked up once here, so Setup keeps using the same list; a null result makes every Setup end
  // with no rows.
  party = FindPartyList(partyListIndex);
}

WearerListMenu::~WearerListMenu() { ClearItems(); }

void WearerListMenu::Setup(uint32_t itemId) {
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  // Clearing comes before the checks below, so a call that returns early leaves an empty list,
  // without even the back row, and does not run the callback.
  ClearItems();
  const item::Manager* items = item::Manager::GetInstance();
  const datatable::ItemTableData* item = itemId != 0 ? kind.findItem(itemId) : nullptr;
  if (item == nullptr || items == nullptr || party == nullptr) return;
  const uint32_t itemSlot = items->GetEquipSlot(static_cast<int32_t>(itemId), item);
  if (itemSlot == item::Manager::kNoEquipSlot) return;
  kind.setHeader(root, *item, itemSlot);
  AddItem(new WearerListItem(ui::CloneShownItem(rowTemplate), nullptr, static_cast<int32_t>(kWearerNoChara), 0));
  uint32_t slots[kMaxSlots] = {};
  // The callback fills the fixed array itself and must stay within kMaxSlots; the min only bounds
  // how much of it is read.
  const uint32_t slotCount = std::min(kind.wornSlots(itemSlot, slots), kMaxSlots);
  const uint32_t count = std::min(party->count, fieldmap::Party::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    if (member.chrId == fieldmap::Party::kNoChara) continue;
    const bool reserve = (member.flags & fieldmap::Party::kReserve) != 0;
    // The limit applies to the entry's index in the list, not to a count of the regular members:
    // with a limit of 4, a regular member at index 4 is left out, while a reserve member there
    // still qualifies.
    const bool regular = fieldmap::Party::IsRegularFlags(member.flags) && static_cast<int32_t>(i) < party->memberLimit;
    if (!reserve && !regular) continue;
    // One row for each slot, so a member wearing the same item in two slots gets two rows that
    // differ in `slot`.
    for (uint32_t s = 0; s < slotCount; ++s) {
      if (kind.wearsIn(member.chrId, slots[s], itemId)) {
        AddItem(new WearerListItem(ui::CloneShownItem(rowTemplate), item, member.chrId, slots[s]));
      }
    }
  }
  rows::SetupScrollBar(*this, scrollBar, kMinThumb);
  SetCursorIndex(0, 0, false);
  campmenu::MoveCursorItem(*this, ListShape::kWearer, cursor, scrollArrow, 0.0f);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  rows::Notify(onCursorChanged);
}

void WearerListMenu::OnNotify(int32_t notifyKind) {
  if (notifyKind != kNotifyCursorMoved) return;
  campmenu::MoveCursorItem(*this, ListShape::kWearer, cursor, scrollArrow, kCursorSeconds);
  rows::Notify(onCursorChanged);
  sound::PlaySE(kCursorSound);
}

// The cast holds because Setup adds only WearerListItem rows.
WearerListItem* WearerListMenu::GetCursorRow() const { return static_cast<WearerListItem*>(GetCursorItem()); }

vmath::Vector3 WearerListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

}  // namespace tenvo::campmenu
