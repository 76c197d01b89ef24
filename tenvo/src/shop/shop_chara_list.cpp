/*
 * Shows party members as rows in the shop and previews how an item would change each one's
 * parameters. CharaList drives a ListMenu whose rows each own an ExpectStatus. ComparePreview
 * hands the item to each row, which decides whether the member can use it, picks a slot and has
 * ExpectStatus fit it into a copy of the member's status. The differences between that copy and
 * the current values become the shown lines, and their number sets the row's frame width. Create
 * must succeed before the list is used; Update then leaves the player's decision or cancellation
 * in `result` until SetInput clears it.
 */
#include "shop/shop_chara_list.h"

#include <algorithm>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_data.h"
#include "shop/shop_menu.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::shop {
namespace {

// Stands for no chara: FindListRecord rejects it, SetupSingle replaces it with the first party
// entry, and GetCursorChara returns it for an empty list.
constexpr uint32_t kListNoChara = 0xFFFF;
constexpr int32_t kListFaceBlink = 2;
constexpr int32_t kListArrowMotion = 2;
constexpr float kListPercentShift = 17.0f;
constexpr uint32_t kListNoBonus = 0xFFFFFFFF;
constexpr uint8_t kListAccessoryCategory = 14;
constexpr ui::Rgb kListColorGain{0, 254, 136};
constexpr ui::Rgb kListColorLoss{226, 67, 67};
constexpr ui::Rgb kListColorSame{255, 255, 255};

// The item row's bonus field of each parameter (the order the status adds them in).
constexpr uint32_t kListBonusOfParam[ExpectStatus::kParamCount] = {0, 1, 2, 3, 4, 5, 12, 13, 7, 6, kListNoBonus, 8, 9, 10, 11};
// Indexed by parameter, in the same order as kListBonusOfParam and the values in ReadParams. A
// parameter that is moved or added must change in all three, or a line would pair one parameter's
// name with another's number.
constexpr const char* kListLabelKeys[ExpectStatus::kParamCount] = {
    "TXT_SHOP_PARAM_MAX_HP", "TXT_SHOP_PARAM_MAX_EP", "TXT_SHOP_PARAM_STR",      "TXT_SHOP_PARAM_DEF",
    "TXT_SHOP_PARAM_ATS",    "TXT_SHOP_PARAM_ADF",    "TXT_SHOP_PARAM_SPD",      "TXT_SHOP_PARAM_MOV",
    "TXT_SHOP_PARAM_DEX",    "TXT_SHOP_PARAM_AGL",    "TXT_SHOP_PARAM_RANGE",    "TXT_SHOP_PARAM_ACCURACY",
    "TXT_SHOP_PARAM_EVASION", "TXT_SHOP_PARAM_MAGIC_EVASION", "TXT_SHOP_PARAM_CRITICAL"};

// The range is tested before the id is narrowed to 16 bits; otherwise 0x10005 would find the
// record of chara 5. Null when there is no save manager or the id is out of range.
const battle::Status* FindListRecord(int32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && chrId >= 0 && chrId < static_cast<int32_t>(kListNoChara)
             ? save->FindCharaRecord(static_cast<uint16_t>(chrId))
             : nullptr;
}

bool ListHolds(const uint32_t* first, const uint32_t* last, uint32_t item) {
  // Id 0 marks an empty slot, so it never matches; otherwise a member with a free slot would seem
  // to hold it.
  return item != 0 && std::find(first, last, item) != last;
}

vrx::Texture* FindListFace(ui::CharaResourceHolder* faces, uint32_t chrId) {
  return faces != nullptr ? faces->Find(static_cast<int32_t>(chrId)) : nullptr;
}

}  // namespace

bool CanCharaEquip(uint32_t chrId, const datatable::ItemTableData* item) {
  const item::Manager* items = item::Manager::GetInstance();
  return item != nullptr && items != nullptr && chrId != kListNoChara &&
         items->CanEquip(static_cast<int32_t>(chrId), 0, static_cast<int32_t>(item->id));
}

// `e3` and `e4` are the items in equipment slots 3 and 4. An item already worn in one slot is
// compared against the other: with 50 and 70 worn, item 50 gives slot 4 and item 70 gives slot 3.
// Otherwise the first free slot is taken, so 50 and 0 with item 90 gives 4, and slot 3 when both
// are full.
uint32_t ChooseAccessorySlot(uint32_t e3, uint32_t e4, uint32_t item) {
  if (item != 0 && e3 == item) return 4;
  if (item != 0 && e4 == item) return 3;
  if (e3 == 0) return 3;
  return e4 == 0 ? 4 : 3;
}

// The width grows by pairs of lines: 3 lines give 600 like 4 do, and 5 or more give 810.
float ExpectFrameWidth(int32_t lines) {
  if (lines <= 0) return 144.0f;
  if (lines <= 2) return 390.0f;
  if (lines <= 4) return 600.0f;
  return 810.0f;
}

// ---- ExpectStatus ----

ExpectStatus::ExpectStatus(vrx::ui::Item* blockRoot, int32_t chara) : root(blockRoot), chrId(chara) {
  ReadCurrent();
  ResetWork();
  for (uint32_t j = 0; j < kLineCount; ++j) {
    // Items are looked up as status_0, status_1 and so on; Compare skips the drawing of a line
    // whose item is null.
    const std::string name = "status_" + std::to_string(j);
    lines[j] = ui::FindChildItem(root, name.c_str());
  }
}

void ExpectStatus::ReadParams(const battle::Status& status, int32_t out[kParamCount]) {
  // The last four values are held at 0 or above. Current and expected values both pass through
  // here, so a change from -5 to -2 reads as 0 to 0 and counts as no difference.
  const int32_t values[kParamCount] = {status.maxHp, status.maxEp, status.str, status.def, status.ats,
                                       status.adf,   status.spd,   status.mov, status.dex, status.agl,
                                       status.range, std::max(status.accuracy, 0), std::max(status.evasion, 0),
                                       std::max(status.magicEvasion, 0), std::max(status.critical, 0)};
  std::copy(std::begin(values), std::end(values), out);
}

int32_t ExpectStatus::GetItemBonus(const datatable::ItemTableData& item, uint32_t param) {
  // Gives 0 both for an index out of range and for the one parameter without a bonus field, index
  // 10. Elsewhere the table translates: parameter 8 reads bonus field 7, and parameter 9 reads
  // field 6.
  if (param >= kParamCount || kListBonusOfParam[param] == kListNoBonus) return 0;
  return item.bonuses[kListBonusOfParam[param]];
}

const char* ExpectStatus::GetLabelKey(uint32_t param) { return param < kParamCount ? kListLabelKeys[param] : ""; }

void ExpectStatus::ReadCurrent() {
  // Without a record the values read earlier stay in place.
  if (const battle::Status* record = FindListRecord(chrId)) ReadParams(*record, current);
}

void ExpectStatus::ResetWork() {
  // The preview is worked out on this copy, so trying an item does not write to the member's own
  // record.
  if (const battle::Status* record = FindListRecord(chrId)) work = *record;
}

void ExpectStatus::HideLines() {
  shownCount = 0;
  for (vrx::ui::Item* line : lines) ui::ShowItem(line, false);
}

// Fits the item into the working copy, recalculates it and fills one line for each parameter worth
// showing; returns how many were used. It measures against `current`, so ReadCurrent must have run
// since the member's status last changed.
int32_t ExpectStatus::Compare(const datatable::ItemTableData& item, int32_t slot) {
  const bool quartz = item.category == kQuartzCategory;
  // For quartz the slot indexes work.quartz directly below, so a bad one is turned away here with
  // the lines hidden and 0 returned.
  if (quartz && (slot < 0 || slot >= static_cast<int32_t>(battle::Status::kQuartzSlotCount))) {
    VRX_LOG(2, kMessageBadQuartzSlot, static_cast<int>(slot));
    HideLines();
    return 0;
  }
  // Starts again from the member's record, so that items tried in earlier previews don't add up.
  ResetWork();
  if (quartz) {
    work.quartz[slot] = item.id;
    work.UpdateArts();
  } else if (IsWornKind(item) && slot >= 0 && slot < static_cast<int32_t>(battle::Status::kEquipSlotCount)) {
    work.equip[slot] = item.id;
  }
  work.UpdateParams(nullptr, true);
  ReadParams(work, expected);
  HideLines();
  int32_t used = 0;
  for (uint32_t i = 0; i < kParamCount && used < static_cast<int32_t>(kLineCount); ++i) {
    // An unchanged value still gets a line when the item raises that parameter: 50 before and
    // after with a bonus of 10 is shown, in the neutral colour, while a bonus of 0 or -3 is left
    // out. This keeps the item's strong points visible when it replaces an equal one.
    if (expected[i] == current[i] && GetItemBonus(item, i) <= 0) continue;
    shownParams[used] = i;
    // The line is counted even when the layout lacks its item, so `used` stays in step with
    // shownParams.
    vrx::ui::Item* line = lines[used++];
    if (line == nullptr) continue;
    const bool percent = i >= kFirstPercentParam;
    vrx::ui::Item* currentPercent = ui::FindChildItem(line, "current_%");
    vrx::ui::Item* expectPercent = ui::FindChildItem(line, "expect_%");
    ui::ShowItem(currentPercent, percent);
    ui::ShowItem(expectPercent, percent);
    const float shift = percent ? kListPercentShift : 0.0f;
    vrx::ui::Item* currentNum = ui::FindChildItem(line, "current_num");
    vrx::ui::Item* expectNum = ui::FindChildItem(line, "expect_num");
    // Both numbers are placed from their percent sign: 17 to the left of it when it shows, exactly
    // on its place when it is hidden. Starting from the sign, not from the number's own position,
    // keeps repeated previews from pushing the number further left.
    ui::PlaceItem(currentNum, ui::ItemPosition(currentPercent) - vmath::Vector3(shift, 0.0f, 0.0f));
    ui::PlaceItem(expectNum, ui::ItemPosition(expectPercent) - vmath::Vector3(shift, 0.0f, 0.0f));
    ui::SetItemNumber(currentNum, current[i]);
    ui::SetItemNumber(expectNum, expected[i]);
    const ui::Rgb color = current[i] < expected[i] ? kListColorGain : current[i] > expected[i] ? kListColorLoss : kListColorSame;
    ui::SetItemColor(expectNum, color);
    ui::SetItemColor(expectPercent, color);
    ui::SetKeyText(ui::FindChildItem(line, "name_text"), kListLabelKeys[i]);
    ui::ShowItem(line, true);
  }
  shownCount = used;
  return used;
}

// ---- Rows ----

CharaList::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, int32_t chara, vrx::Texture* faceTexture)
    : root(rowRoot), chrId(chara), face(faceTexture) {
  // The row takes over this cloned item and deletes it in its destructor.
  ui::ShowItem(root, true);
  expect = std::make_unique<ExpectStatus>(ui::FindChildItem(root, "expect_status"), chrId);
  frameWindow = ui::FindChildItem(root, "frame_window");
  charaFace = ui::FindChildItem(root, "chara_face");
  equiped = ui::FindChildItem(root, "equiped");
  // A member without a face image shows the row without one.
  vrx::ui::Sprite* sprite = ui::AsSprite(charaFace);
  if (sprite != nullptr && face != nullptr) sprite->SetTexture(face, true);
  ui::ShowItem(charaFace, face != nullptr);
  ui::ShowItem(equiped, false);
  if (charaFace != nullptr) {
    blink = new ui::plugin::BlinkColor(kListFaceBlink, true);
    // The row keeps the pointer only to switch the blinking through `stop`; its destructor does
    // not delete the plugin.
    charaFace->AddPlugin(blink);
  }
  ClearPreview();
}

CharaList::ListMenuItem::~ListMenuItem() {
  // Released first because it holds pointers to items beneath `root`, which the next call deletes.
  expect.reset();
  ui::DeleteItem(root);
}

void CharaList::ListMenuItem::OnFocus() {
  if (blink != nullptr) blink->stop = false;
}

void CharaList::ListMenuItem::OnUnfocus() {
  if (blink != nullptr) blink->stop = true;
}

void CharaList::ListMenuItem::SetFrameWidth(float width) { ui::ResizeItem(frameWindow, width, -1.0f); }

void CharaList::ListMenuItem::ClearPreview() {
  ui::ShowItem(root, true);
  flags &= ~(kFlagGreyed | kFlagSkipped);
  Refresh();
  ui::ShowItem(expect != nullptr ? expect->root : nullptr, false);
  SetFrameWidth(ExpectFrameWidth(0));
  ui::ShowItem(equiped, false);
  worn = false;
  shownLines = 0;
}

// Works out two separate things: whether the member already has the item on, which shows the mark,
// and whether they could use it, which decides between a greyed row and a comparison. An item that
// is neither worn gear nor quartz leaves both false.
void CharaList::ListMenuItem::SetPreviewItem(const datatable::ItemTableData* item, int32_t slot) {
  const battle::Status* record = FindListRecord(chrId);
  const uint32_t c = static_cast<uint32_t>(chrId);
  bool usable = false;
  worn = false;
  if (item != nullptr && IsWornKind(*item)) {
    worn = record != nullptr && ListHolds(std::begin(record->equip), std::end(record->equip), item->id);
    usable = CanCharaEquip(c, item);
  } else if (item != nullptr && item->category == kQuartzCategory) {
    worn = record != nullptr && ListHolds(std::begin(record->quartz), std::end(record->quartz), item->id);
    const item::Manager* items = item::Manager::GetInstance();
    // Of the results of CheckQuartz, 3 alone makes the row unusable here. A negative slot is
    // checked as slot 0, which is also the slot compared below when the caller passes -1.
    usable = items != nullptr && items->CheckQuartz(chrId, slot < 0 ? 0u : static_cast<uint32_t>(slot),
                                                    static_cast<int32_t>(item->id)) != 3;
  }
  ui::ShowItem(equiped, worn);
  shownLines = 0;
  if (!usable) {
    // Greyed makes Update refuse a decision on this row. The worn mark set above stays visible.
    flags |= kFlagGreyed | kFlagSkipped;
    Refresh();
    ui::ShowItem(expect != nullptr ? expect->root : nullptr, false);
    SetFrameWidth(ExpectFrameWidth(0));
    if (root != nullptr) root->SetMouseControlEnabled(false);
    return;
  }
  flags &= ~(kFlagGreyed | kFlagSkipped);
  Refresh();
  ui::ShowItem(expect->root, true);
  // Read again at each preview, since the member's equipment may have changed since the row was
  // built.
  expect->ReadCurrent();
  expect->HideLines();
  int32_t chosen = 0;
  // The category picks the slot the item would go into: 11, 12 and 13 map to slots 0, 1 and 2,
  // while an accessory goes to 3 or 4 depending on what is worn. Quartz falls to the default, slot
  // 0.
  switch (item->category) {
    case 11: chosen = 0; break;
    case 12: chosen = 1; break;
    case 13: chosen = 2; break;
    case kListAccessoryCategory:
      chosen = static_cast<int32_t>(record != nullptr ? ChooseAccessorySlot(record->equip[3], record->equip[4], item->id) : 3);
      break;
    default: chosen = 0; break;
  }
  // A slot named by the caller overrides the choice above; -1 leaves it standing.
  if (slot != -1) chosen = slot;
  shownLines = expect->Compare(*item, chosen);
  SetFrameWidth(ExpectFrameWidth(shownLines));
  if (root != nullptr) root->SetMouseControlEnabled(true);
}

// ---- The list ----

CharaList::ListMenuItem* CharaList::ListMenu::GetRow(int32_t index) const {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  // The cast holds because AddRow fills this list with this row type; a row of another type added
  // here would break it.
  return static_cast<ListMenuItem*>(rows[static_cast<uint64_t>(index)]);
}

void CharaList::ListMenu::AddRow(ui::CharaResourceHolder* faces, uint32_t chrId) {
  vrx::ui::Item* copy = ui::CloneShownItem(ui::FindChildItem(root, "item_template"));
  // Without the template in the layout no row is added, so there may be fewer rows than members.
  if (copy == nullptr) return;
  AddItem(new ListMenuItem(copy, static_cast<int32_t>(chrId), FindListFace(faces, chrId)));
}

void CharaList::ListMenu::SetupParty(ui::CharaResourceHolder* faces) {
  ClearItems();
  if (const fieldmap::Party* party = FindCurrentParty()) {
    // Bounded by the capacity as well as the count, so a count that is too large cannot read past
    // the entries.
    for (uint32_t k = 0; k < party->count && k < fieldmap::Party::kCapacity; ++k) {
      if (IsListedPartyEntry(*party, k)) AddRow(faces, static_cast<uint32_t>(party->entries[k].chrId));
    }
  }
  SetCursorIndex(0, -1, false);
}

void CharaList::ListMenu::SetupSingle(ui::CharaResourceHolder* faces, uint32_t chrId) {
  ClearItems();
  if (chrId == kListNoChara) {
    const fieldmap::Party* party = FindCurrentParty();
    if (party != nullptr && party->count > 0) chrId = static_cast<uint32_t>(party->entries[0].chrId);
  }
  // Reached with no chara given and an empty party; the list then stays empty, and GetCursorChara
  // reports no chara.
  if (chrId == kListNoChara) return;
  AddRow(faces, chrId);
  SetCursorIndex(0, -1, false);
}

void CharaList::ListMenu::ClearPreview() {
  for (ui::ListMenuItem* row : rows) static_cast<ListMenuItem*>(row)->ClearPreview();
}

void CharaList::ListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  if (onCursorMoved) onCursorMoved();
  sound::PlaySE(kSeCursor);
}

// ---- CharaList ----

CharaList::CharaList(vrx::ui::Item* listRoot, std::function<void()> cursorCallback)
    : root(listRoot), onCursorMoved(std::move(cursorCallback)) {
  scrollArrow = ui::FindChildItem(root, "scroll_arrow");
}

bool CharaList::Create(ui::CharaResourceHolder* images) {
  faces = images;
  if (root == nullptr || !list.SetupList(root, kVisibleRows, kRowPitch)) return false;
  list.topMargin = 1;
  list.onCursorMoved = onCursorMoved;
  list.SetupParty(faces);
  list.Open(ui::ListMenuBase::kOpenNoWheel);
  // The list opens without input; SetInput(true) hands it control.
  list.SetInputEnable(false);
  if (vrx::ui::Item* sprite = ui::FindChildItem(scrollArrow, "sprite")) {
    sprite->AddPlugin(new ui::plugin::CursorMotion(kListArrowMotion));
  }
  return true;
}

void CharaList::Update(float dt) {
  if (list.root == nullptr) return;
  list.Update(dt);
  const int32_t count = list.GetRowCount();
  // The highest index the top row may take. When all rows fit it is 0, so the arrow stays hidden
  // and there is nothing to scroll.
  const int32_t lastTop = std::max(count - kVisibleRows, 0);
  ui::ShowItem(scrollArrow, list.topIndex < lastTop);
  if (count > kVisibleRows && compareMode) {
    int32_t top = list.topIndex;
    // Up and down are applied one after the other to a local copy. Away from the ends, both
    // together cancel out (2 to 1 and back to 2), so neither a scroll nor a sound follows.
    if ((ui::ReadPadCode(kScrollUpCode) & ui::kKeyRepeat) != 0 && top > 0) --top;
    if ((ui::ReadPadCode(kScrollDownCode) & ui::kKeyRepeat) != 0 && top < lastTop) ++top;
    if (top != list.topIndex) {
      // Scrolls the view while passing the cursor's present row along unchanged.
      list.SetCursorIndex(list.cursorIndex, top, true);
      sound::PlaySE(kSeCursor);
    }
  }
  if (inputOn && list.decided) {
    const ListMenuItem* row = list.GetCursorRow();
    if (row == nullptr || row->IsGreyed()) {
      sound::PlaySE(kSeRefused);
    } else {
      result = kResultDecided;
    }
    list.SetInputEnable(true);
  }
  // Tested after the decision, so when both arrive in the same frame the cancellation overwrites
  // the result.
  if (inputOn && IsPressed(ui::ReadMenuCancel())) {
    sound::PlaySE(kSeCancel);
    result = kResultCancelled;
  }
}

void CharaList::FocusFirstEquippable(const datatable::ItemTableData* item) {
  for (int32_t i = 0; i < list.GetRowCount(); ++i) {
    if (!CanCharaEquip(static_cast<uint32_t>(list.GetRow(i)->chrId), item)) continue;
    // The first call asks to keep the current scroll position. Only when the row lies outside the
    // visible window does the second one pass -1 for the top instead; with topIndex 2, row 1 needs
    // it. When nobody can equip the item, the cursor stays where it was.
    list.SetCursorIndex(i, list.topIndex, false);
    if (i < list.topIndex || i >= list.topIndex + kVisibleRows) list.SetCursorIndex(i, -1, true);
    return;
  }
}

void CharaList::ShowParty() {
  singleMode = 0;
  // Clearing the remembered chara and mode makes the next ShowSingle rebuild the list, even for
  // the chara it showed last.
  singleChara = kListNoChara;
  list.SetupParty(faces);
}

void CharaList::ShowSingle(uint32_t chrId) {
  // Asking again for the chara already shown keeps the row, and with it any preview on it.
  if (singleMode == 1 && singleChara == chrId) return;
  singleMode = 1;
  singleChara = chrId;
  list.SetupSingle(faces, chrId);
}

void CharaList::ComparePreview(const datatable::ItemTableData* item, int32_t slot) {
  if (item == nullptr || !IsEquipLike(*item)) {
    list.ClearPreview();
    return;
  }
  for (int32_t i = 0; i < list.GetRowCount(); ++i) list.GetRow(i)->SetPreviewItem(item, slot);
}

void CharaList::SetInput(bool on) {
  inputOn = on;
  // Cleared whether input goes on or off, so a caller must read the result before calling this.
  result = kResultNone;
  list.SetInputEnable(on);
  // Only the cursor's row is touched: its face blinks while the list has input and stops when it
  // loses it.
  if (ListMenuItem* row = list.GetCursorRow()) {
    if (on) {
      row->OnFocus();
    } else {
      row->OnUnfocus();
    }
  }
}

uint32_t CharaList::GetCursorChara() const {
  const ListMenuItem* row = list.GetCursorRow();
  return row != nullptr ? static_cast<uint32_t>(row->chrId) : kListNoChara;
}

}  // namespace tenvo::shop
