/*
 * Builds two lists: the quartz that can be chosen for one slot of a chara, and the party slots in
 * which a given quartz is worn. The quartz list is rebuilt from the quartz table at each tab
 * change, filtered by element and by what is owned or worn. Each of its rows derives its greyed
 * state and colour from the item manager's check and the chara's record. Both lists put a lead row
 * without an item in front, so code that reads a row's item must allow for null. Rows own their
 * cloned layout items and delete them.
 */
#include "campmenu/orbment/campmenu_orbment_quartz_lists.h"

#include <algorithm>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/manager/ui_chara_resource_holder.h"

namespace tenvo::campmenu {
namespace {

using datatable::ItemTableData;

constexpr int32_t kPartyLists = 4;

// Adds up the copies worn across party lists 0 to 3, or gives 0 without an item manager. The
// quartz list uses it to keep a quartz whose stock is 0 but which somebody wears.
uint32_t WornInPartyLists(const ItemTableData& row) {
  const item::Manager* items = item::Manager::GetInstance();
  uint32_t worn = 0;
  for (int32_t party = 0; items != nullptr && party < kPartyLists; ++party) worn += items->CountEquippedInParty(party, &row);
  return worn;
}

// Gives -1 when the table or the slot's row is not found.
int32_t SlotLine(uint32_t chrId, int32_t slot) {
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  const datatable::OrbmentSlotParam* param =
      table != nullptr ? table->FindSlotParam(static_cast<int32_t>(chrId), slot) : nullptr;
  return param != nullptr ? param->line : -1;
}

}  // namespace

// ---- Quartz rows ----

bool OrbmentMenu::QuartzSelectMenu::ListMenuItem::Blocks(int32_t check, bool elsewhere, bool sameLine) {
  switch (check) {
    case item::Manager::kQuartzAllowed: return false;
    case item::Manager::kQuartzGroupInOrbment: return !elsewhere;
    case item::Manager::kQuartzGroupInLine: return !(elsewhere && sameLine);
    default: return true;
  }
}

OrbmentMenu::QuartzSelectMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const ItemTableData* item,
                                                          uint32_t newChrId, uint32_t newSlot, uint8_t newSlotElement)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot), slotElement(newSlotElement) {
  if (root == nullptr) return;
  root->SetHidden(false);
  name = orbment::Child(root, "name");
  // The lead row stands for removing the quartz. It returns before the icon and count parts are
  // looked up, so those stay unset and the other methods leave early when row is null.
  if (row == nullptr) {
    orbment::SetLeadRowName(name, "TXT_CAMP_ORBMENT_REMOVE");
    return;
  }
  icon = orbment::Child(root, "item_icon");
  orbment::Show(icon, true);
  orbment::SetIcon(icon, orbment::GetItemIcon(*row));
  // The overlay carries the same icon as the item beneath it; Refresh shows it only while the row
  // is greyed.
  cover = orbment::AddCoverOverlay(icon);
  orbment::SetIcon(cover, orbment::GetItemIcon(*row));
  orbment::SetText(name, row->name);
  newIcon = orbment::Child(root, "new_icon");
  orbment::ShowNewMark(newIcon, row->id);
  equipIcon = orbment::Child(root, "equip_icon");
  freeNum = orbment::Child(root, "no_equip_num");
  slash = orbment::Child(root, "/");
  totalNum = orbment::Child(root, "total_num");
  for (vrx::ui::Item* part : {freeNum, slash, totalNum}) orbment::Show(part, true);
  // This has to come last, because it writes to the parts found above.
  UpdateState();
}

OrbmentMenu::QuartzSelectMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

void OrbmentMenu::QuartzSelectMenu::ListMenuItem::OnFocus() {
  // Focus records the quartz as seen but leaves the mark as it is; OnUnfocus redraws it, so it
  // changes only once the cursor moves away.
  if (row != nullptr) orbment::MarkSeen(row->id);
}

void OrbmentMenu::QuartzSelectMenu::ListMenuItem::OnUnfocus() {
  if (row != nullptr) orbment::ShowNewMark(newIcon, row->id);
}

// Searches the chara's slots in ascending order and returns the first one holding this quartz. The
// result is -1 for the lead row, without a roster record, or when it is not worn.
int32_t OrbmentMenu::QuartzSelectMenu::ListMenuItem::FindHoldingSlot() const {
  const battle::Status* record = orbment::FindRecord(chrId);
  if (row == nullptr || record == nullptr) return -1;
  for (uint32_t s = 0; s < battle::Status::kQuartzSlotCount; ++s) {
    if (record->quartz[s] == row->id) return static_cast<int32_t>(s);
  }
  return -1;
}

bool OrbmentMenu::QuartzSelectMenu::ListMenuItem::IsSetInOtherSlot() const {
  const int32_t holding = FindHoldingSlot();
  // Holding it in the edited slot itself does not count: with slot 2 being edited, a find in slot
  // 2 gives false and one in slot 0 gives true.
  return holding >= 0 && static_cast<uint32_t>(holding) != slot;
}

bool OrbmentMenu::QuartzSelectMenu::ListMenuItem::IsBlocked() const {
  // The lead row can be chosen whatever the slot's rules are.
  if (row == nullptr) return false;
  const item::Manager* items = item::Manager::GetInstance();
  // Without an item manager the check counts as refused, so the row is greyed.
  const int32_t check = items != nullptr
                            ? items->CheckQuartz(static_cast<int32_t>(chrId), slot, static_cast<int32_t>(row->id))
                            : item::Manager::kQuartzRefused;
  const int32_t holding = FindHoldingSlot();
  const bool elsewhere = holding >= 0 && static_cast<uint32_t>(holding) != slot;
  // The lines are compared only after a real other slot was found, so the -1 of FindHoldingSlot
  // never reaches the slot lookup.
  const bool sameLine =
      elsewhere && SlotLine(chrId, holding) == SlotLine(chrId, static_cast<int32_t>(slot));
  return Blocks(check, elsewhere, sameLine);
}

void OrbmentMenu::QuartzSelectMenu::ListMenuItem::UpdateState() {
  if (row == nullptr) return;
  const orbment::Counts counts = orbment::CountItem(*row);
  freeCount = counts.free;
  orbment::SetNumber(freeNum, static_cast<int32_t>(counts.free));
  orbment::SetNumber(totalNum, static_cast<int32_t>(counts.total));
  // The equip icon covers every slot of the chara, including the one being edited, unlike the
  // warning colour in Refresh.
  orbment::Show(equipIcon, FindHoldingSlot() >= 0);
  if (IsBlocked()) {
    flags |= kFlagGreyed;
  } else {
    flags &= ~kFlagGreyed;
  }
  // Refresh reads both freeCount and the greyed flag, so they must be up to date before this call.
  Refresh();
}

void OrbmentMenu::QuartzSelectMenu::ListMenuItem::Refresh() {
  if (row == nullptr) return;
  const bool greyed = (flags & kFlagGreyed) != 0;
  orbment::Show(cover, greyed);
  // Grey wins over the warning colour. A row that is not blocked gets the warning when the quartz
  // sits in another of the chara's slots or no free copy is left, and the dark text otherwise.
  const orbment::Rgb& color = greyed                                   ? orbment::kGreyText
                              : IsSetInOtherSlot() || freeCount == 0 ? orbment::kWarningText
                                                                       : orbment::kDarkText;
  for (vrx::ui::Item* part : {name, freeNum, slash, totalNum}) orbment::SetColor(part, color);
}

// ---- Quartz list ----

OrbmentMenu::QuartzSelectMenu::QuartzSelectMenu(vrx::ui::Item* listRoot, uint32_t newChrId, uint32_t newSlot,
                                                uint32_t currentQuartz, std::function<void()> callback)
    : chrId(newChrId), slot(newSlot) {
  // The slot's row is needed before the tab strip is made, because its element restriction picks
  // the starting tab.
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  slotParam = table != nullptr ? table->FindSlotParam(static_cast<int32_t>(chrId), static_cast<int32_t>(slot)) : nullptr;
  parts.Bind(*this, listRoot, kVisibleRows, kRowPitch);
  int32_t values[kTabCount];
  // Each tab's value equals its index. Value 0 means no element filter, so a slot without a
  // restriction starts on the tab that lists everything.
  for (int32_t i = 0; i < kTabCount; ++i) values[i] = i;
  const int32_t element = slotParam != nullptr ? slotParam->elementRestriction : 0;
  ui::TabControll* strip = orbment::SetupTabStrip(*this, listRoot, values, kTabCount, element, kTabLook);
  leftButton = strip != nullptr ? strip->prevButtonItem : nullptr;
  rightButton = strip != nullptr ? strip->nextButtonItem : nullptr;
  SetupItems(currentQuartz, strip != nullptr ? strip->currentTab : 0);
  // The callback is stored after the first fill, so SetupItems finds it empty and the owner is not
  // called while the list is still being constructed.
  onCursorMoved = std::move(callback);
  BindScrollArrow(parts.scrollArrow);
  SetMouseWheelItem(orbment::Child(listRoot, "window"));
}

OrbmentMenu::QuartzSelectMenu::~QuartzSelectMenu() { ClearItems(); }

// Replaces all rows for one tab and puts the cursor on `quartzId` when that quartz is listed. The
// constructor passes the quartz now in the slot, a tab change passes 0.
void OrbmentMenu::QuartzSelectMenu::SetupItems(uint32_t quartzId, int32_t tabValue) {
  vrx::ui::Item* rowTemplate = orbment::Child(root, "item_template");
  ClearItems();
  const uint8_t slotElement = slotParam != nullptr ? slotParam->elementRestriction : 0;
  AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), nullptr, chrId, slot, slotElement));
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  savedata::Manager* save = savedata::Manager::GetInstance();
  for (uint32_t i = 0; table != nullptr && i < table->GetQuartzCount(); ++i) {
    const ItemTableData* item = orbment::FindItem(table->GetQuartz(i).itemId);
    if (item == nullptr || (tabValue != 0 && item->element != tabValue)) continue;
    if ((item->letters & orbment::kLetterHidden) != 0) continue;
    const uint32_t owned = save != nullptr ? save->GetItemCount(item->id) : 0;
    // A quartz with no stock stays listed while someone in the party lists wears it, so it can
    // still be picked from there.
    if (owned == 0 && WornInPartyLists(*item) == 0) continue;
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), item, chrId, slot, slotElement));
  }
  // Equal sort keys keep table order, so a tab always lists the same way.
  SortItems(
      [](const ui::ListMenuItem* a, const ui::ListMenuItem* b) {
        const ItemTableData* left = static_cast<const ListMenuItem*>(a)->row;
        const ItemTableData* right = static_cast<const ListMenuItem*>(b)->row;
        // The lead row sorts before every quartz. Two null items compare as false, which the sort
        // needs for a consistent order.
        if (left == nullptr || right == nullptr) return left == nullptr && right != nullptr;
        return left->sortKey < right->sortKey;
      },
      static_cast<uint32_t>(GetRowCount()));
  int32_t current = -1;
  // The search starts at 1 because row 0 has no item to read an id from. A `quartzId` of 0 skips
  // it entirely.
  for (int32_t i = 1; quartzId != 0 && i < GetRowCount(); ++i) {
    if (static_cast<const ListMenuItem*>(rows[static_cast<uint64_t>(i)])->row->id == quartzId) {
      current = i;
      break;
    }
  }
  if (current >= 0) {
    SetCursorIndex(current, -1, false);
  } else if (GetRowCount() >= 2) {
    // Without a match the cursor goes to the first quartz and not to the remove row, which is
    // taken only when the tab has no quartz at all.
    SetCursorIndex(1, 0, false);
  } else {
    SetCursorIndex(0, -1, false);
  }
  orbment::SetupScrollBar(*this, parts.scrollBar);
  parts.Place(*this, 0.0f);
  // The row under the cursor is given its focus here, so the quartz first shown under it is marked
  // as seen too.
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  if (onCursorMoved) onCursorMoved();
}

void OrbmentMenu::QuartzSelectMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    parts.OnCursorMoved(*this, onCursorMoved);
  } else if (kind == kNotifyTabChanged && tabControll != nullptr) {
    // Passing 0 puts the cursor on the new tab's first quartz, even if the slot's current quartz
    // is listed there.
    SetupItems(0, tabControll->currentTab);
    sound::PlaySE(orbment::kTabSound);
  }
}

void OrbmentMenu::QuartzSelectMenu::SetInputEnable(bool enable) {
  ListMenuBase::SetInputEnable(enable);
  // The strip's two arrow buttons have their own mouse control, so they are switched along with
  // the list; otherwise a click could still change the tab.
  for (vrx::ui::Item* button : {leftButton, rightButton}) {
    if (button != nullptr) button->SetMouseControlEnabled(enable);
  }
}

OrbmentMenu::QuartzSelectMenu::ListMenuItem* OrbmentMenu::QuartzSelectMenu::GetCursorRow() const {
  // The cast holds because SetupItems adds rows of this type only. The result is null when there
  // is no row under the cursor.
  return static_cast<ListMenuItem*>(GetCursorItem());
}

// ---- Wearer rows ----

OrbmentMenu::CharaListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const ItemTableData* item,
                                                       uint32_t newChrId, uint32_t newSlot, vrx::Texture* face)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  vrx::ui::Item* name = orbment::Child(root, "name");
  // The lead row leads back out of the list and shows neither item nor face.
  if (row == nullptr) {
    orbment::SetLeadRowName(name, "TXT_CAMP_BACK");
    return;
  }
  vrx::ui::Item* icon = orbment::Child(root, "item_icon");
  orbment::Show(icon, true);
  orbment::SetIcon(icon, orbment::GetItemIcon(*row));
  orbment::SetText(name, row->name);
  orbment::Show(orbment::Child(root, "equip_icon"), true);
  faceIcon = orbment::Child(root, "face_icon");
  if (faceIcon == nullptr || faceIcon->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  auto* sprite = static_cast<vrx::ui::Sprite*>(faceIcon);
  // The clone's own texture is dropped first, so a chara whose face is not available does not show
  // the template's picture.
  sprite->ClearTexture();
  if (face == nullptr) return;
  sprite->SetTexture(face, true);
  sprite->SetHidden(false);
}

OrbmentMenu::CharaListMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

// ---- Wearer list ----

OrbmentMenu::CharaListMenu::CharaListMenu(vrx::ui::Item* listRoot, int32_t newPartyIndex,
                                          std::function<void()> callback)
    : onCursorMoved(std::move(callback)), partyIndex(newPartyIndex), party(FindPartyList(newPartyIndex)) {
  // Only the layout parts are bound here; the rows come from a separate SetupItems call, by which
  // time the callback is already set.
  parts.Bind(*this, listRoot, kVisibleRows, kRowPitch);
  SetMouseWheelItem(orbment::Child(listRoot, "window"));
}

OrbmentMenu::CharaListMenu::~CharaListMenu() { ClearItems(); }

void OrbmentMenu::CharaListMenu::SetupItems(ui::CharaResourceHolder* faces, uint32_t quartzId, uint32_t newSlot) {
  vrx::ui::Item* rowTemplate = orbment::Child(root, "item_template");
  ClearItems();
  const ItemTableData* item = orbment::FindItem(quartzId);
  // An unknown quartz leaves the list empty, without even the lead row.
  if (item != nullptr) {
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), nullptr, orbment::kNoChara, newSlot, nullptr));
    // The count is capped at the capacity so that the loop stays within entries. Without a party
    // list only the lead row is added.
    const uint32_t count = party != nullptr ? std::min(party->count, fieldmap::Party::kCapacity) : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const fieldmap::PartyMember& member = party->entries[i];
      if (member.chrId == fieldmap::Party::kNoChara) continue;
      // Reserve members are listed at any position. Others must be neither guest nor companion and
      // stand below the member limit: with a limit of 4, index 5 is skipped unless it has the
      // reserve flag.
      const bool benched = (member.flags & fieldmap::Party::kReserve) != 0;
      const bool regular = (member.flags & (fieldmap::Party::kGuest | fieldmap::Party::kCompanion)) == 0 &&
                           static_cast<int32_t>(i) < party->memberLimit;
      if (!benched && !regular) continue;
      const battle::Status* record = orbment::FindRecord(static_cast<uint32_t>(member.chrId));
      if (record == nullptr) continue;
      vrx::Texture* face = faces != nullptr ? faces->Find(member.chrId) : nullptr;
      // Each slot holding the quartz gets its own row, so a chara wearing it twice appears twice.
      // These rows store the wearer's slot `s`, while the lead row stores the `newSlot` passed in.
      for (uint32_t s = 0; s < battle::Status::kQuartzSlotCount; ++s) {
        if (record->quartz[s] != quartzId) continue;
        AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), item, static_cast<uint32_t>(member.chrId), s, face));
      }
    }
  }
  orbment::SetupScrollBar(*this, parts.scrollBar);
  // The cursor starts on the lead row, so confirming at once goes back and picks no wearer.
  SetCursorIndex(0, 0, false);
  parts.Place(*this, 0.0f);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  // The callback runs after the rows and the cursor are in place, so it can read the current row.
  if (onCursorMoved) onCursorMoved();
}

void OrbmentMenu::CharaListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) parts.OnCursorMoved(*this, onCursorMoved);
}

OrbmentMenu::CharaListMenu::ListMenuItem* OrbmentMenu::CharaListMenu::GetCursorRow() const {
  // Null without a row under the cursor, as when the quartz was unknown; the lead row comes back
  // as a row whose item is null.
  return static_cast<ListMenuItem*>(GetCursorItem());
}

}  // namespace tenvo::campmenu
