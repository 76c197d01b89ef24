#include "campmenu/equip/campmenu_equip_lists.h"

#include <algorithm>
#include <string>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "campmenu/hub/campmenu_camp_menu.h"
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
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

using datatable::ItemTableData;

constexpr int32_t kListsDirectChild = 1;
constexpr float kListsCursorSeconds = 0.1f;
constexpr int32_t kListsArrowMotion = 2;
constexpr uint32_t kListsNeverListed = 0x10000;
constexpr int32_t kListsCurrentParty = -1;
constexpr int32_t kListsEquipPartyLists = 4;
constexpr uint32_t kListsFirstAccessorySlot = 3;
constexpr uint32_t kListsSecondAccessorySlot = 4;

struct ListsRgb {
  float r, g, b;
};
constexpr ListsRgb ListsColor255(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
constexpr ListsRgb kListsOwnedText = ListsColor255(26, 1, 1);
constexpr ListsRgb kListsNotOwnedText = ListsColor255(236, 86, 52);
constexpr ListsRgb kListsCurrentText = ListsColor255(168, 162, 145);
constexpr ListsRgb kListsOutsideParty = ListsColor255(255, 236, 150);
constexpr ListsRgb kListsWhite = {1.0f, 1.0f, 1.0f};
constexpr float kListsCoverAlpha = 0.8f;

vrx::ui::Item* ListsChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, kListsDirectChild, false) : nullptr;
}
vrx::ui::Item* ListsBelow(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}
vrx::ui::Text* ListsAsText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}
vrx::ui::Sprite* ListsAsSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                             : nullptr;
}
void ListsShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}
void ListsSetIcon(vrx::ui::Item* item, uint32_t icon) {
  if (vrx::ui::Sprite* sprite = ListsAsSprite(item)) sprite->SetIcon(icon, sprite->width, sprite->height);
}
void ListsSetText(vrx::ui::Item* item, const char* text) {
  if (vrx::ui::Text* shown = ListsAsText(item)) shown->SetText(text != nullptr ? text : "");
}
// A number shows the value as a number, a text as its digits.
void ListsSetCount(vrx::ui::Item* item, uint32_t value) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) {
    static_cast<vrx::ui::Number*>(item)->SetValue(static_cast<int32_t>(value));
  } else {
    ListsSetText(item, std::to_string(value).c_str());
  }
}
// A text takes the colour as its text colour; other kinds as their own colour, at once.
void ListsSetColor(vrx::ui::Item* item, const ListsRgb& rgb) {
  if (vrx::ui::Text* text = ListsAsText(item)) {
    text->SetTextColor(rgb.r, rgb.g, rgb.b);
  } else if (item != nullptr) {
    item->color.Set(vmath::Vector3(rgb.r, rgb.g, rgb.b));
  }
}
// The text of a "TXT_" key, with the key's hash kept on the item for a language change.
void ListsSetKeyText(vrx::ui::Item* item, const char* key) {
  vrx::ui::Text* text = ListsAsText(item);
  if (text == nullptr) return;
  text->strKeyHash = vrx::NameHash(key);
  text->SetText(datatable::Manager::FindText(text->strKeyHash));
}
void ListsShiftLeft(vrx::ui::Item* item, float by) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(at.x + by, at.y, at.z));
}
// Slides the item's x, its y and z kept.
void ListsSlideX(vrx::ui::Item* item, float x, float seconds) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.target;
  item->StartTranslation(vmath::Vector3(x, at.y, at.z), seconds, vrx::kEasingQuadraticOut);
}
void ListsSetSpecular(vrx::ui::Item* item, float value, float seconds) {
  if (item != nullptr) item->specular.Start(vmath::Vector3(value, value, value), seconds, vrx::kEasingLinear);
}


const ItemTableData* ListsFindItem(uint32_t id) {
  const datatable::ItemTable* items = GetEquipItemTable();
  return items != nullptr && id != 0 ? items->FindItem(id) : nullptr;
}
bool ListsWearsIn(int32_t chrId, uint32_t slot, uint32_t itemId) {
  const battle::Status* record = FindEquipRecord(chrId);
  return record != nullptr && slot < battle::Status::kEquipSlotCount && record->equip[slot] == itemId;
}
// The header's "name" shows the ItemKindParam2 name of the kind; empty without a row.
void ListsSetHeader(vrx::ui::Item* listRoot, int32_t kind) {
  const datatable::ItemTable* items = GetEquipItemTable();
  const datatable::ItemKindParam2* row = items != nullptr ? items->FindKindParam(kind) : nullptr;
  ListsSetText(ListsChild(ListsChild(listRoot, "header"), "name"), row != nullptr ? row->text : "");
}
void ListsSetupBar(ui::ListMenuBase& list, vrx::ui::Item* scrollBar, float minThumb) {
  if (scrollBar == nullptr) return;
  const vmath::Vector3 at = scrollBar->translation.current;
  list.SetupScrollBar(scrollBar, at.x, at.y, ui::GetItemHeight(ListsBelow(scrollBar, "bar")), minThumb);
}
void ListsSetupArrow(vrx::ui::Item* arrowRoot) {
  if (vrx::ui::Item* arrow = ListsBelow(arrowRoot, "arrow")) arrow->AddPlugin(new ui::plugin::CursorMotion(kListsArrowMotion));
  ListsShow(arrowRoot, false);
}
void ListsNotify(const std::function<void()>& callback) {
  if (callback) callback();
}

}  // namespace

// ---- Slot rows ----

EquipMenu::EquipListItem::EquipListItem(vrx::ui::Item* rowRoot, int32_t chrId, uint32_t newSlot, uint32_t newItemId)
    : slot(newSlot), itemId(newItemId), root(rowRoot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  frame = ListsChild(root, "frame");
  itemIcon = ListsChild(root, "item_icon");
  itemName = ListsAsText(ListsChild(root, "item_name"));
  row = ListsFindItem(itemId);
  ListsSetIcon(itemIcon, GetEquipSlotIcon(slot, chrId));
  ListsSetText(itemName, row != nullptr ? row->name : "");
  ListsSlideX(root, 0.0f, kSlideSeconds);
  ListsSetSpecular(frame, 0.0f, kSlideSeconds);
}

EquipMenu::EquipListItem::~EquipListItem() { ui::DeleteItem(root); }

void EquipMenu::EquipListItem::OnFocus() {
  ListsSlideX(root, kFocusX, kSlideSeconds);
  ListsSetSpecular(frame, kFocusSpecular, kSlideSeconds);
}

void EquipMenu::EquipListItem::OnUnfocus() {
  ListsSlideX(root, 0.0f, kSlideSeconds);
  ListsSetSpecular(frame, 0.0f, kSlideSeconds);
}

void EquipMenu::EquipListItem::ShowFocused() {
  if (root != nullptr) {
    const vmath::Vector3 at = root->translation.current;
    root->translation.Set(vmath::Vector3(kFocusX, at.y, at.z));
  }
  if (frame != nullptr) frame->specular.Set(vmath::Vector3(kFocusSpecular, kFocusSpecular, kFocusSpecular));
}

// ---- Slot list ----

EquipMenu::EquipListMenu::EquipListMenu(vrx::ui::Item* listRoot, int32_t newPartyListIndex,
                                        std::function<void()> callback, int32_t newChrId)
    : partyListIndex(newPartyListIndex), onCursorChanged(std::move(callback)) {
  cursor = ListsChild(listRoot, "cursor");
  SetupList(listRoot, kVisibleRows, kRowPitch);
  rowSpacing = kRowSpacing;
  topMargin = 1;
  bottomMargin = 1;
  Setup(newChrId);
}

EquipMenu::EquipListMenu::~EquipListMenu() { ClearItems(); }

void EquipMenu::EquipListMenu::Setup(int32_t newChrId) {
  chrId = newChrId;
  vrx::ui::Item* rowTemplate = ListsChild(root, "equip_template");
  ClearItems();
  const battle::Status* record = FindEquipRecord(chrId);
  for (uint32_t slot = 0; slot < kShownEquipSlots; ++slot) {
    AddItem(new EquipListItem(ui::CloneShownItem(rowTemplate), chrId, slot, record != nullptr ? record->equip[slot] : 0));
  }
  const fieldmap::Party* party = partyListIndex < kListsEquipPartyLists ? FindPartyList(partyListIndex) : nullptr;
  const bool member = chrId != static_cast<int32_t>(kEquipNoChara) && party != nullptr && party->Contains(chrId);
  for (ui::ListMenuItem* row : rows) {
    vrx::ui::Item* rowRoot = row->GetItem();
    ListsSetColor(rowRoot != nullptr ? ListsBelow(rowRoot, "item_name") : nullptr, member ? kListsWhite : kListsOutsideParty);
  }
  if (cursorIndex >= GetRowCount()) cursorIndex = 0;
  if (EquipListItem* focused = GetCursorRow()) focused->ShowFocused();
  MoveCursorItem(0.0f);
  ListsNotify(onCursorChanged);
}

void EquipMenu::EquipListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  MoveCursorItem(kListsCursorSeconds);
  ListsNotify(onCursorChanged);
  sound::PlaySE(kEquipCursorSound);
}

EquipMenu::EquipListItem* EquipMenu::EquipListMenu::GetCursorRow() const {
  return static_cast<EquipListItem*>(GetCursorItem());
}

uint32_t EquipMenu::EquipListMenu::GetCursorSlot() const {
  const EquipListItem* row = GetCursorRow();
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
  name = ListsAsText(ListsChild(root, "name"));
  if (row == nullptr) {
    ListsSetKeyText(name, "TXT_CAMP_REMOVE_EQUIP");
    ListsShiftLeft(name, kNameShift);
    return;
  }
  itemIcon = ListsChild(root, "item_icon");
  newIcon = ListsChild(root, "new_icon");
  equipedIcon = ListsChild(root, "equiped_icon");
  ownedNum = ListsChild(root, "no_equip_num");
  slash = ListsChild(root, "/");
  totalNum = ListsChild(root, "total_num");
  const item::Manager* items = item::Manager::GetInstance();
  const uint32_t icon = items != nullptr ? items->GetIconId(row) : 0;
  ListsSetIcon(itemIcon, icon);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  cover = ui != nullptr && itemIcon != nullptr ? ui->CloneItem(itemIcon, true) : nullptr;
  if (cover != nullptr) {
    cover->name = "cover";
    itemIcon->AddChild(cover, nullptr);
    cover->SetHidden(true);
    ListsSetIcon(cover, icon);
    cover->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    cover->specular.Set(vmath::Vector3(kListsCurrentText.r, kListsCurrentText.g, kListsCurrentText.b));
    cover->alpha.Set(kListsCoverAlpha);
    cover->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    cover->rotation.Set(vmath::Quat::Identity());
    cover->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    ListsShow(cover, IsCurrentEquip());
  }
  ListsSetText(name, row->name);
  ListsShow(ownedNum, true);
  ListsShow(slash, true);
  ListsShow(totalNum, true);
  UpdateCounts();
  ShowNewMark();
}

EquipMenu::ItemListItem::~ItemListItem() { ui::DeleteItem(root); }

bool EquipMenu::ItemListItem::IsOwned() const { return row != nullptr && !IsItemOutOfStock(row); }

void EquipMenu::ItemListItem::ShowNewMark() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  ListsShow(newIcon, save == nullptr || !save->IsItemSeen(row->id));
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
    return record == nullptr || slot >= battle::Status::kEquipSlotCount || record->equip[slot] == 0;
  }
  const item::Manager* items = item::Manager::GetInstance();
  if (items == nullptr || !items->CanEquip(chrId, slot, static_cast<int32_t>(row->id))) return true;
  return ListsWearsIn(chrId, slot, row->id);
}

void EquipMenu::ItemListItem::UpdateCounts() {
  if (row == nullptr) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t owned = save != nullptr ? save->GetItemCount(row->id) : 0;
  const item::Manager* items = item::Manager::GetInstance();
  const uint64_t worn = items != nullptr ? items->CountEquippedInParty(kListsCurrentParty, row) : 0;
  ListsSetCount(ownedNum, owned);
  ListsSetCount(totalNum, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{owned} + worn, row->stackLimit)));
  ListsShow(equipedIcon, ListsWearsIn(chrId, slot, row->id));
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
  ListsShow(cover, current);
  const ListsRgb& color = current ? kListsCurrentText : IsOwned() ? kListsOwnedText : kListsNotOwnedText;
  ListsSetColor(name, color);
  ListsSetColor(ownedNum, color);
  ListsSetColor(slash, color);
  ListsSetColor(totalNum, color);
}

// ---- Candidate list ----

EquipMenu::ItemListMenu::ItemListMenu(vrx::ui::Item* listRoot, std::function<void()> callback)
    : onCursorChanged(std::move(callback)) {
  cursor = ListsChild(listRoot, "cursor");
  pivot = ListsChild(cursor, "pivot");
  scrollArrow = ListsChild(listRoot, "scroll_arrow");
  ListsSetupArrow(scrollArrow);
  SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  SetMouseWheelItem(ListsChild(listRoot, "window"));
  BindScrollArrow(scrollArrow);
}

EquipMenu::ItemListMenu::~ItemListMenu() { ClearItems(); }

void EquipMenu::ItemListMenu::Setup(int32_t chrId, uint32_t slot, uint32_t itemId) {
  ListsSetHeader(root, GetEquipSlotHeaderKind(slot));
  ClearItems();
  vrx::ui::Item* rowTemplate = ListsChild(root, "item_template");
  if (slot != 0) AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), nullptr, chrId, slot));
  const datatable::ItemTable* table = GetEquipItemTable();
  const item::Manager* items = item::Manager::GetInstance();
  vrx::Array<const ItemTableData*> candidates;
  const uint8_t category = GetEquipSlotCategory(slot);
  for (uint32_t i = 0; table != nullptr && items != nullptr && i < table->GetItemCount(); ++i) {
    const ItemTableData& row = table->GetItem(i);
    if (row.category != category || (row.letters & kListsNeverListed) != 0) continue;
    if (!items->CanEquip(chrId, slot, static_cast<int32_t>(row.id))) continue;
    if (IsItemOutOfStock(&row) && items->CountEquippedInParty(kListsCurrentParty, &row) == 0) continue;
    candidates.PushBack(&row);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ItemTableData* a, const ItemTableData* b) { return a->sortKey < b->sortKey; });
  int32_t current = -1;
  for (const ItemTableData* row : candidates) {
    if (row->id == itemId && current < 0) current = GetRowCount();
    AddItem(new ItemListItem(ui::CloneShownItem(rowTemplate), row, chrId, slot));
  }
  if (current < 0 && GetRowCount() > 1 && slot != 0) {
    SetCursorIndex(1, 0, false);
  } else {
    SetCursorIndex(current < 0 ? 0 : current, -1, false);
  }
  ListsSetupBar(*this, ListsChild(root, "scroll_bar"), kMinThumb);
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, 0.0f);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  ListsNotify(onCursorChanged);
}

void EquipMenu::ItemListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  campmenu::MoveCursorItem(*this, ListShape::kCandidate, cursor, scrollArrow, kListsCursorSeconds);
  ListsNotify(onCursorChanged);
  sound::PlaySE(kEquipCursorSound);
}

EquipMenu::ItemListItem* EquipMenu::ItemListMenu::GetCursorRow() const {
  return static_cast<ItemListItem*>(GetCursorItem());
}

vmath::Vector3 EquipMenu::ItemListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

// ---- Wearer rows ----

EquipMenu::CharaListItem::CharaListItem(vrx::ui::Item* rowRoot, const ItemTableData* item, int32_t newChrId,
                                        uint32_t newSlot)
    : root(rowRoot), row(item), chrId(newChrId), slot(newSlot) {
  if (root == nullptr) return;
  root->SetHidden(false);
  vrx::ui::Item* name = ListsChild(root, "name");
  if (row == nullptr) {
    ListsSetKeyText(name, "TXT_CAMP_BACK");
    ListsShiftLeft(name, ItemListItem::kNameShift);
    return;
  }
  vrx::ui::Item* icon = ListsChild(root, "item_icon");
  const item::Manager* items = item::Manager::GetInstance();
  ListsSetIcon(icon, items != nullptr ? items->GetIconId(row) : 0);
  ListsShow(icon, true);
  ListsSetText(name, row->name);
  ListsShow(ListsChild(root, "equiped_icon"), true);
  faceIcon = ListsChild(root, "face_icon");
  face = ui::LoadCharaFaceTexture(chrId);
  vrx::ui::Sprite* sprite = ListsAsSprite(faceIcon);
  if (face != nullptr && sprite != nullptr) {
    sprite->SetTexture(face, true);
    ListsShow(faceIcon, true);
  }
}

EquipMenu::CharaListItem::~CharaListItem() {
  ui::DeleteItem(root);
  if (face != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(face);
    face = nullptr;
  }
}

// ---- Wearer list ----

EquipMenu::CharaListMenu::CharaListMenu(vrx::ui::Item* listRoot, int32_t newPartyListIndex,
                                        std::function<void()> callback)
    : partyListIndex(newPartyListIndex), onCursorChanged(std::move(callback)) {
  cursor = ListsChild(listRoot, "cursor");
  pivot = ListsChild(cursor, "pivot");
  scrollBar = ListsChild(listRoot, "scroll_bar");
  bar = ListsBelow(scrollBar, "bar");
  scrollArrow = ListsChild(listRoot, "scroll_arrow");
  ListsSetupArrow(scrollArrow);
  SetupList(listRoot, kVisibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
  party = FindPartyList(partyListIndex);
}

EquipMenu::CharaListMenu::~CharaListMenu() { ClearItems(); }

void EquipMenu::CharaListMenu::Setup(uint32_t itemId) {
  vrx::ui::Item* rowTemplate = ListsChild(root, "item_template");
  ClearItems();
  const item::Manager* items = item::Manager::GetInstance();
  const ItemTableData* item = ListsFindItem(itemId);
  if (item == nullptr || items == nullptr || party == nullptr) return;
  const uint32_t itemSlot = items->GetEquipSlot(static_cast<int32_t>(itemId), item);
  if (itemSlot == item::Manager::kNoEquipSlot) return;
  ListsSetHeader(root, GetEquipCategoryHeaderKind(item->category));
  AddItem(new CharaListItem(ui::CloneShownItem(rowTemplate), nullptr, static_cast<int32_t>(kEquipNoChara), 0));
  const uint32_t count = std::min(party->count, fieldmap::Party::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    if (member.chrId == fieldmap::Party::kNoChara) continue;
    const bool reserve = (member.flags & fieldmap::Party::kReserve) != 0;
    const bool regular = fieldmap::Party::IsRegularFlags(member.flags) && static_cast<int32_t>(i) < party->memberLimit;
    if (!reserve && !regular) continue;
    const uint32_t slots[] = {itemSlot == kListsFirstAccessorySlot ? kListsFirstAccessorySlot : itemSlot, kListsSecondAccessorySlot};
    const uint32_t slotCount = itemSlot == kListsFirstAccessorySlot ? 2 : 1;
    for (uint32_t s = 0; s < slotCount; ++s) {
      if (ListsWearsIn(member.chrId, slots[s], itemId)) {
        AddItem(new CharaListItem(ui::CloneShownItem(rowTemplate), item, member.chrId, slots[s]));
      }
    }
  }
  ListsSetupBar(*this, scrollBar, kMinThumb);
  SetCursorIndex(0, 0, false);
  campmenu::MoveCursorItem(*this, ListShape::kWearer, cursor, scrollArrow, 0.0f);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  ListsNotify(onCursorChanged);
}

void EquipMenu::CharaListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  campmenu::MoveCursorItem(*this, ListShape::kWearer, cursor, scrollArrow, kListsCursorSeconds);
  ListsNotify(onCursorChanged);
  sound::PlaySE(kEquipCursorSound);
}

EquipMenu::CharaListItem* EquipMenu::CharaListMenu::GetCursorRow() const {
  return static_cast<CharaListItem*>(GetCursorItem());
}

vmath::Vector3 EquipMenu::CharaListMenu::GetCursorPosition() const { return GetListCursorPoint(cursor); }

}  // namespace tenvo::campmenu
