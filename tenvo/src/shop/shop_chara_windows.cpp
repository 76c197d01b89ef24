/*
 * Fills and drives two short pick lists, one over the copies of a piece that can be reworked, the
 * other over a member's two accessory slots. Both build their rows from the save's chara records
 * by cloning a hidden-away template, and each row owns its clone. On every update the list runs
 * first, then a shared helper turns its decision or the cancel button into a result, which stays
 * until the caller resets it. The customise list lives as long as its window and is refilled by
 * its setup, while the slot list exists only between opening and closing, so the chosen slot must
 * be read before the window closes.
 */
#include "shop/shop_chara_windows.h"

#include <algorithm>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_data.h"
#include "shop/shop_menu.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_chara_resource_holder.h"

namespace tenvo::shop {
namespace {

constexpr float kChooserGlide = 0.1f;
constexpr float kChooserFocusShift = 30.0f;
constexpr uint32_t kChooserAccessoryIcon = 4;
constexpr uint32_t kChooserFirstSlot = 3;
constexpr uint32_t kChooserSecondSlot = 4;
// Guests, companions and never-reserve entries keep no copy the shop may rework.
constexpr uint32_t kChooserNotCustomizing = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kNeverReserve;

// The range test comes before the cast because narrowing would alias ids: 0x10001 would look up
// chara 1. It also turns away 0xFFFF, the id that stands for the bag row or no chara. Null means
// no save manager or no record, so callers must check.
battle::Status* FindChooserRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && chrId < 0xFFFF ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

// A null texture hides the item and leaves the sprite's old texture in place, which is how the bag
// row and a member without a loaded face end up with no portrait.
void SetChooserTexture(vrx::ui::Item* item, vrx::Texture* texture) {
  vrx::ui::Sprite* sprite = ui::AsSprite(item);
  if (sprite != nullptr && texture != nullptr) sprite->SetTexture(texture, true);
  ui::ShowItem(item, texture != nullptr);
}

// Turns a decided or cancelled list into the chooser's result; the list takes input again.
uint32_t ReadChooserResult(ui::ListMenuBase& list) {
  // The decision is tested before the cancel, so it wins when both fall in one update. Clearing
  // the flag makes one decision count once.
  if (list.decided) {
    list.SetInputEnable(false);
    list.decided = false;
    return kChooserDecided;
  }
  if (list.inputEnabled && IsPressed(ui::ReadMenuCancel())) return kChooserCancelled;
  return kChooserNone;
}

}  // namespace

// ---- Customise window ----

CustomizeCharaWindow::ListItem::ListItem(vrx::ui::Item* rowRoot, const datatable::ItemTableData& item, uint32_t chara,
                                         vrx::Texture* faceTexture)
    : root(rowRoot), face(faceTexture), chrId(chara) {
  // The row keeps only the chara id and the face, not the item, so the icon and name are fixed
  // here. The bag row passes kBagRow and no face, which hides both the worn mark and the portrait.
  ui::ShowItem(root, true);
  const item::Manager* items = item::Manager::GetInstance();
  ui::SetItemIcon(ui::FindChildItem(root, "icon"), items != nullptr ? items->GetIconId(&item) : 0);
  ui::SetItemText(ui::FindChildItem(root, "name"), item.name);
  ui::ShowItem(ui::FindChildItem(root, "equiped_icon"), chrId != kBagRow);
  SetChooserTexture(ui::FindChildItem(root, "face_icon"), face);
}

CustomizeCharaWindow::ListItem::~ListItem() { ui::DeleteItem(root); }

// Rebuilds all rows: wearing members in party order, then the bag. With a null item the list ends
// up empty and the category text blank, but the cursor callback still runs so the listener can
// refresh.
void CustomizeCharaWindow::ListMenu::Setup(const datatable::ItemTableData* item, uint32_t needed,
                                           ui::CharaResourceHolder* faces) {
  ClearItems();
  const datatable::ItemTable* table = GetItemTable();
  const datatable::ItemKindParam2* kind =
      item != nullptr && table != nullptr ? table->FindKindParam(item->subCategory) : nullptr;
  ui::SetItemText(ui::FindChildItem(ui::FindChildItem(root, "separate"), "category_text"), kind != nullptr ? kind->text : "");
  vrx::ui::Item* rowTemplate = ui::FindChildItem(root, "item_template");
  const fieldmap::Party* party = FindCurrentParty();
  // The loop is bounded by the capacity as well as the count, so a count beyond the array cannot
  // read past the entries. An empty entry is skipped and does not end the search.
  for (uint32_t k = 0; item != nullptr && party != nullptr && k < party->count && k < fieldmap::Party::kCapacity; ++k) {
    const int32_t chr = party->entries[k].chrId;
    if (chr == fieldmap::Party::kNoChara) continue;
    const int32_t first = party->Find(chr);
    if (first < 0 || (party->entries[first].flags & kChooserNotCustomizing) != 0) continue;
    const battle::Status* record = FindChooserRecord(static_cast<uint32_t>(chr));
    if (record == nullptr) continue;
    // Worn kinds are looked up in the equipment and quartz in the quartz slots; any other category
    // gets no member rows. A member holding the piece in two slots still gets one row.
    const bool wears =
        (IsWornKind(*item) && std::find(std::begin(record->equip), std::end(record->equip), item->id) != std::end(record->equip)) ||
        (item->category == kQuartzCategory &&
         std::find(std::begin(record->quartz), std::end(record->quartz), item->id) != std::end(record->quartz));
    if (!wears) continue;
    if (vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate)) {
      AddItem(new ListItem(copy, *item, static_cast<uint32_t>(chr),
                           faces != nullptr ? faces->Find(chr) : nullptr));
    }
  }
  // The needed count applies to the bag alone. With 2 needed and 1 held there is no bag row, yet a
  // member wearing a single copy is still listed.
  if (item != nullptr && GetHeldCount(item->id) >= needed) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate)) AddItem(new ListItem(copy, *item, kBagRow, nullptr));
  }
  // The cursor is set before the bar moves, because the bar's target height comes from the cursor
  // row.
  SetCursorIndex(0, -1, false);
  MoveCursorBar();
  if (onCursorMoved) onCursorMoved();
}

// Only y changes; x and z are kept from the bar's present position. The bar stays null when the
// list could not be set up, hence the check.
void CustomizeCharaWindow::ListMenu::MoveCursorBar() {
  if (cursorBar == nullptr) return;
  const vmath::Vector3 at = ui::ItemPosition(cursorBar);
  cursorBar->StartTranslation(vmath::Vector3(at.x, GetCursorOffsetY(), at.z), kChooserGlide, vrx::kEasingQuadraticOut);
}

void CustomizeCharaWindow::ListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  sound::PlaySE(kSeCursor);
  MoveCursorBar();
  if (onCursorMoved) onCursorMoved();
}

// The cast relies on Setup adding nothing but ListItem rows.
uint32_t CustomizeCharaWindow::ListMenu::GetCursorChara() const {
  const auto* row = static_cast<const ListItem*>(GetCursorItem());
  return row != nullptr ? row->chrId : kBagRow;
}

CustomizeCharaWindow::CustomizeCharaWindow(vrx::ui::Item* windowRoot, std::function<void()> cursorCallback)
    : root(windowRoot), onCursorMoved(std::move(cursorCallback)) {
  if (root != nullptr && list.SetupList(root, kVisibleRows, kRowPitch)) {
    list.topMargin = 1;
    list.cursorBar = ui::FindChildItem(root, "cursor");
    // The list gets its own copy of the callback, so replacing the window's later does not change
    // what the list calls.
    list.onCursorMoved = onCursorMoved;
  }
}

void CustomizeCharaWindow::Update(float dt) {
  if (list.root == nullptr) return;
  list.Update(dt);
  // An unread result blocks the next one, so the owner must set it back to kChooserNone before
  // another choice can register.
  if (result == kChooserNone && !list.IsFinished()) {
    result = ReadChooserResult(list);
  }
}

// ---- Equip slot window ----

EquipSlotWindow::SlotItem::SlotItem(vrx::ui::Item* rowRoot, uint32_t equipSlot, uint32_t equipped)
    : root(rowRoot), slot(equipSlot), itemId(equipped) {
  ui::ShowItem(root, true);
  frame = ui::FindChildItem(root, "frame");
  ui::SetItemIcon(ui::FindChildItem(root, "item_icon"), kChooserAccessoryIcon);
  // Id 0 is an empty slot and is not looked up. An empty slot, an unknown id and a row without a
  // name all show a blank name.
  const datatable::ItemTableData* row = itemId != 0 ? FindItemRow(itemId) : nullptr;
  ui::SetItemText(ui::FindChildItem(root, "item_name"), row != nullptr && row->name != nullptr ? row->name : "");
}

EquipSlotWindow::SlotItem::~SlotItem() { ui::DeleteItem(root); }

// The target x is absolute, so focusing a row twice leaves it at 30 and does not push it further.
// OnUnfocus glides it back to 0 and fades the frame's glow out.
void EquipSlotWindow::SlotItem::OnFocus() {
  if (root != nullptr) {
    const vmath::Vector3 at = ui::ItemPosition(root);
    root->StartTranslation(vmath::Vector3(kChooserFocusShift, at.y, at.z), kChooserGlide, vrx::kEasingQuadraticOut);
  }
  if (frame != nullptr) frame->specular.Start(vmath::Vector3(0.1f, 0.1f, 0.1f), kChooserGlide, vrx::kEasingLinear);
}

void EquipSlotWindow::SlotItem::OnUnfocus() {
  if (root != nullptr) {
    const vmath::Vector3 at = ui::ItemPosition(root);
    root->StartTranslation(vmath::Vector3(0.0f, at.y, at.z), kChooserGlide, vrx::kEasingQuadraticOut);
  }
  if (frame != nullptr) frame->specular.Start(vmath::Vector3(0.0f, 0.0f, 0.0f), kChooserGlide, vrx::kEasingLinear);
}

void EquipSlotWindow::SlotList::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  sound::PlaySE(kSeCursor);
  if (onCursorMoved) onCursorMoved();
}

// Only the fixed parts of the layout are found here; the list itself is made by each Open.
EquipSlotWindow::EquipSlotWindow(vrx::ui::Item* windowRoot, std::function<void()> cursorCallback)
    : root(windowRoot), onCursorMoved(std::move(cursorCallback)) {
  face = ui::FindChildItem(root, "chara_face");
  slotList = ui::FindChildItem(root, "slot_list");
}

EquipSlotWindow::~EquipSlotWindow() { Close(); }

void EquipSlotWindow::Open(uint32_t chrId, vrx::Texture* faceTexture, uint32_t itemId) {
  // Closing first drops the rows of an earlier opening. It must precede the fades below, since it
  // starts fades to 0 that would otherwise hide the window again.
  Close();
  open = true;
  result = kChooserNone;
  if (vrx::ui::Sprite* sprite = ui::AsSprite(ui::FindChildItem(face, "texture"))) {
    if (faceTexture != nullptr) sprite->SetTexture(faceTexture, true);
  }
  ui::FadeItem(face, 1.0f, kChooserGlide, vrx::kEasingLinear);
  ui::FadeItem(slotList, 1.0f, kChooserGlide, vrx::kEasingLinear);
  list = std::make_unique<SlotList>();
  list->chrId = chrId;
  list->onCursorMoved = onCursorMoved;
  if (slotList == nullptr || !list->SetupList(slotList, kVisibleRows, kRowPitch)) return;
  list->rowSpacing = kRowSpacing;
  list->topMargin = 1;
  const battle::Status* record = FindChooserRecord(chrId);
  // The slot numbers index the record's equipment directly. Without a record both slots are shown
  // as empty.
  const uint32_t e3 = record != nullptr ? record->equip[kChooserFirstSlot] : 0;
  const uint32_t e4 = record != nullptr ? record->equip[kChooserSecondSlot] : 0;
  vrx::ui::Item* rowTemplate = ui::FindChildItem(slotList, "equip_template");
  for (const auto& [slot, held] : {std::pair{kChooserFirstSlot, e3}, std::pair{kChooserSecondSlot, e4}}) {
    if (vrx::ui::Item* copy = ui::CloneShownItem(rowTemplate)) list->AddItem(new SlotItem(copy, slot, held));
  }
  // Row 0 is slot 3 and row 1 is slot 4. For item 7 with slot 3 holding 5 and slot 4 empty, slot 4
  // is chosen and the cursor starts on row 1; with both empty it starts on row 0.
  const int32_t row = ChooseAccessorySlot(e3, e4, itemId) == kChooserSecondSlot ? 1 : 0;
  list->SetCursorIndex(row, -1, false);
  if (ui::ListMenuItem* focused = list->GetCursorItem()) focused->OnFocus();
  list->Open(0);
  list->SetInputEnable(true);
  if (onCursorMoved) onCursorMoved();
}

// Repeated calls are harmless: without a list no fade starts. The result is kept, but the chosen
// slot goes with the list. The destructor also comes through here, so the face and list items must
// outlive the window object if it is still open.
void EquipSlotWindow::Close() {
  open = false;
  if (list == nullptr) return;
  ui::FadeItem(slotList, 0.0f, kChooserGlide, vrx::kEasingLinear);
  ui::FadeItem(face, 0.0f, kChooserGlide, vrx::kEasingLinear);
  list->Close();
  list.reset();
}

void EquipSlotWindow::Update(float dt) {
  if (!open || list == nullptr || list->root == nullptr) return;
  list->Update(dt);
  if (result == kChooserNone) result = ReadChooserResult(*list);
}

// An empty list also falls back to slot 3, so the return value alone does not prove that a row was
// picked; the result does.
uint32_t EquipSlotWindow::GetChosenSlot() const {
  const auto* row = list != nullptr ? static_cast<const SlotItem*>(list->GetCursorItem()) : nullptr;
  return row != nullptr ? row->slot : kChooserFirstSlot;
}

// Has no lasting effect while closed, as Open makes a new list and turns its input on itself.
void EquipSlotWindow::SetInput(bool on) {
  if (list != nullptr) list->SetInputEnable(on);
}

}  // namespace tenvo::shop
