/*
 * Builds a scrolling list of party members from a cloned layout and keeps its gauges in step with
 * the roster records in the save data. Create must succeed first, since the other calls do nothing
 * without a menu. SetupItems then turns party entries into rows, Open rereads their status and
 * fades the list in, and Update runs the menu and the gauges each frame. Cursor moves travel from
 * the menu's notification to the cursor item and then to the owner's callback.
 */
#include "ui/panels/ui_status_list.h"

#include <algorithm>
#include <cstdint>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::ui {
namespace {

constexpr uint32_t kStatusListLayoutGroup = 4;
// In this mode the blink pulses the specular colour up to 0.25 with half-second fades.
constexpr int32_t kRowFaceBlinkMode = 2;
constexpr float kRowGaugeMarginPx = 2.0f;
constexpr float kStatusCursorGlide = 0.1f;
// The scroll bar's thumb is never shorter than this.
constexpr float kStatusMinThumb = 10.0f;
// The scroll bar's track is shorter than the visible rows by this much.
constexpr float kStatusScrollBarInset = 20.0f;
// Members a status row never shows: guests, companions and the benched.
constexpr uint32_t kHiddenMemberFlags = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kReserve;

vrx::ui::Sprite* FindRowSprite(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Sprite>(within, name, vrx::ui::kSpriteTypeHash);
}

vrx::ui::Number* FindRowNumber(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Number>(within, name, vrx::ui::kNumberTypeHash);
}

// Binds a gauge to "gauge" and "num" under its root, with the row's fill margins.
void BindRowGauge(HPGauge& gauge, vrx::ui::Item* rowRoot, const char* rootName) {
  gauge.root = FindNamedItem(rowRoot, rootName);
  gauge.bar = FindRowSprite(gauge.root, "gauge");
  gauge.number = FindRowNumber(gauge.root, "num");
  gauge.minFillPx = gauge.endGapPx = kRowGaugeMarginPx;
}

// The maximum is set before the value and takes no duration, so only the value eases. Rows without
// a separate maximum number pass null.
void ShowRowGauge(HPGauge& gauge, vrx::ui::Number* maxNumber, int32_t value, int32_t max, float duration) {
  gauge.SetMax(static_cast<float>(max));
  gauge.SetValue(static_cast<float>(value), duration);
  if (maxNumber != nullptr) maxNumber->SetValue(max);
}

}  // namespace

// ---- StatusListItem ----

StatusListItem::StatusListItem(vrx::ui::Item* newRowRoot, vrx::Texture* faceTexture, int32_t newCharaId)
    : charaId(newCharaId), rowRoot(newRowRoot) {
  if (rowRoot != nullptr) rowRoot->SetHidden(false);
  faceImage = FindRowSprite(FindNamedItem(rowRoot, "face"), "image");
  if (faceImage != nullptr) {
    if (faceTexture != nullptr) faceImage->SetTexture(faceTexture, true);
    // Starts stopped, so a new row does not blink until it gets the focus. Without a face image it
    // stays null, which is why the focus handlers test it.
    faceBlink = new plugin::BlinkColor(kRowFaceBlinkMode, true);
    faceImage->AddPlugin(faceBlink);
  }
  cover = FindNamedItem(rowRoot, "cover");
  BindRowGauge(hpGauge, rowRoot, "hp_root");
  hpMaxNumber = FindRowNumber(hpGauge.root, "max");
  BindRowGauge(epGauge, rowRoot, "ep_root");
  epMaxNumber = FindRowNumber(epGauge.root, "max");
  BindRowGauge(cpGauge, rowRoot, "cp_root");
  // The CP gauge has a second bar in place of the separate maximum number of HP and EP.
  cpGauge.upperBar = FindRowSprite(cpGauge.root, "gauge2");
  Refresh(0.0f);
  if (faceBlink != nullptr) faceBlink->stop = true;
}

// The bound sprites, numbers and cover are borrowed from this item's tree and must not be deleted
// separately.
StatusListItem::~StatusListItem() { delete rowRoot; }

void StatusListItem::OnFocus() {
  // Only flips the switch; the plug-in reads it on the image's next update and starts the pulse
  // from there.
  if (faceBlink != nullptr) faceBlink->stop = false;
}

void StatusListItem::OnUnfocus() {
  if (faceBlink != nullptr) faceBlink->stop = true;
}

void StatusListItem::Refresh(float duration) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Roster records are looked up by a 16-bit id, so a charaId outside 0 to 65535 would wrap to
  // another number.
  const battle::Status* status = save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(charaId)) : nullptr;
  if (status == nullptr) return;
  ShowRowGauge(hpGauge, hpMaxNumber, status->hp, status->maxHp, duration);
  ShowRowGauge(epGauge, epMaxNumber, status->ep, status->maxEp, duration);
  ShowRowGauge(cpGauge, nullptr, status->cp, status->maxCp, duration);
  ShowLowHpCover(cover, status->hp, status->maxHp);
}

// Has to run every frame while a Refresh with a duration is under way, because Refresh itself only
// hands the gauges their new values.
void StatusListItem::AdvanceGauges(float dt) {
  hpGauge.Advance(dt);
  epGauge.Advance(dt);
  cpGauge.Advance(dt);
}

// ---- StatusList::ListMenu ----

void StatusList::ListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  MoveCursorItem(kStatusCursorGlide);
  // Called after the cursor item has its new target. An empty std::function would throw when
  // called, so it is tested first.
  if (onCursorMoved) onCursorMoved();
}

void StatusList::ListMenu::MoveCursorItem(float time) {
  if (cursorItem == nullptr) return;
  // Only y follows the cursor row; x and z stay where the layout put them.
  const vmath::Vector3 now = cursorItem->translation.current;
  cursorItem->StartTranslation(vmath::Vector3(now.x, GetCursorOffsetY(), now.z), time, vrx::kEasingQuadraticOut);
}

// ---- StatusList ----

StatusList::~StatusList() {
  // The menu goes first because its rows delete their own row items, which hang under the list
  // root; deleting the root first would leave the rows with dangling pointers.
  delete menu;
  // A root with a parent belongs to that parent, and deleting it here as well would destroy it
  // twice.
  if (listRoot != nullptr && listRoot->parent == nullptr) delete listRoot;
}

// The new copy and menu are completed before the old ones are touched, so a failed call leaves an
// existing list in place. After success the list has no rows until SetupItems runs.
bool StatusList::Create() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* layout = ui != nullptr ? ui->CreateLayout(layoutId, kStatusListLayoutGroup, false) : nullptr;
  vrx::ui::Item* list = layout != nullptr ? FindNamedItem(layout->root, "list") : nullptr;
  vrx::ui::Item* copy = list != nullptr ? ui->CloneItem(list, true) : nullptr;
  // The clone stands on its own, so the layout is released at once, whether or not the clone
  // worked.
  if (layout != nullptr) ui->ReleaseLayout(layout);
  auto* newMenu = copy != nullptr ? new ListMenu() : nullptr;
  if (newMenu == nullptr || !newMenu->SetupList(copy, kVisibleRows, kRowPitch)) {
    VRX_LOG(3, kMessageStatusListNoLayout, static_cast<int>(layoutId));
    // Either pointer may be null here, which delete accepts.
    delete newMenu;
    delete copy;
    return false;
  }
  delete menu;
  if (listRoot != nullptr && listRoot->parent == nullptr) delete listRoot;
  listRoot = copy;
  menu = newMenu;
  listRoot->SetHidden(false);
  // Fully transparent until Open starts the fade to 1.
  listRoot->alpha.Set(0.0f);
  menu->cursorItem = listRoot->Find("cursor", 1, false);
  menu->pivotItem = FindNamedItem(menu->cursorItem, "pivot");
  // Both are on by default. An owner that wants otherwise clears the scroll bar flag before
  // SetupItems, which reads it, and the input flag before Open.
  listFlags = kListInput | kListScrollBar;
  return true;
}

void StatusList::SetupItems(CharaResourceHolder* faces, int32_t newPartyIndex,
                            const std::function<void()>& onCursorMoved) {
  if (menu == nullptr) return;
  menu->ClearItems();
  vrx::ui::Item* rowTemplate = FindNamedItem(listRoot, "item_template");
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  partyIndex = newPartyIndex;
  // Cleared first, so that a bad index or an absent field manager leaves an empty list rather than
  // the previous party.
  party = nullptr;
  if (field != nullptr && newPartyIndex == -1) {
    party = field->GetCurrentParty();
  } else if (field != nullptr && newPartyIndex >= 0 &&
             newPartyIndex < static_cast<int32_t>(fieldmap::Manager::kPartyListCount)) {
    party = &field->parties[newPartyIndex];
  } else {
    VRX_LOG(3, kMessageStatusListNoParty, static_cast<int>(newPartyIndex));
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A negative limit is raised to 0 before the cast, as -1 would become a huge unsigned number and
  // let the whole party through. A count of 6 with a limit of 4 gives 4.
  const uint32_t front = party != nullptr ? std::min<uint32_t>(party->count, static_cast<uint32_t>(std::max(party->memberLimit, 0))) : 0;
  for (uint32_t i = 0; i < front && rowTemplate != nullptr && ui != nullptr; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    // Skipped members still use up a front place: with a limit of 4 and one guest among the first
    // four entries, at most three rows appear and the fifth entry is not pulled in.
    if ((member.flags & kHiddenMemberFlags) != 0 || member.chrId == fieldmap::Party::kNoChara) continue;
    const datatable::NameTableData* name = names != nullptr ? names->FindData(static_cast<uint32_t>(member.chrId)) : nullptr;
    if (name == nullptr || (name->flags & datatable::kNameFlagI) != 0) continue;
    vrx::ui::Item* rowItem = ui->CloneItem(rowTemplate, true);
    if (rowItem == nullptr) continue;
    // The row takes over the cloned item and deletes it in its destructor.
    auto* row = new StatusListItem(rowItem, faces != nullptr ? faces->Find(member.chrId) : nullptr, member.chrId);
    // Shown for reading only: deciding on a row is refused.
    row->flags |= ListMenuItem::kFlagNotSelectable;
    row->Refresh();
    menu->AddItem(row);
  }
  // Placed without a glide once the rows exist, so the cursor does not slide in from its template
  // position.
  menu->MoveCursorItem(0.0f);
  if ((listFlags & kListScrollBar) != 0) {
    vrx::ui::Item* scrollBar = FindNamedItem(listRoot, "scroll_bar");
    // Four rows of 145 less the inset of 20 give a track of 560.
    const float barLength = static_cast<float>(menu->visibleRows) * kRowPitch - kStatusScrollBarInset;
    ResizeItem(FindNamedItem(scrollBar, "bar"), -1.0f, barLength);
    if (scrollBar != nullptr) {
      const vmath::Vector3 at = scrollBar->translation.current;
      menu->SetupScrollBar(scrollBar, at.x, at.y, barLength, kStatusMinThumb);
    }
  }
  // Installed last, so nothing the menu reports while the rows are being rebuilt reaches the new
  // callback.
  menu->onCursorMoved = onCursorMoved;
}

void StatusList::Open(float fadeTime) {
  if (menu == nullptr) return;
  // The records may have changed since SetupItems, so the gauges jump to the present values
  // instead of easing in view.
  for (int32_t i = 0; i < menu->GetRowCount(); ++i) GetRow(i)->Refresh(0.0f);
  menu->Open(0);
  // Comes after the menu's own Open so that this setting has the last word on input.
  if ((listFlags & kListInput) == 0) menu->SetInputEnable(false);
  listRoot->alpha.Start(1.0f, fadeTime, vrx::kEasingLinear);
}

void StatusList::Update(float dt) {
  if (menu == nullptr) return;
  menu->Update(dt);
  // The index stays within the row count, so GetRow cannot return null here.
  for (int32_t i = 0; i < menu->GetRowCount(); ++i) GetRow(i)->AdvanceGauges(dt);
}

StatusListItem* StatusList::GetRow(int32_t index) const {
  // An index such as -1 or one past the last row gives null, which callers outside the loops above
  // must test for.
  if (menu == nullptr || index < 0 || index >= menu->GetRowCount()) return nullptr;
  // Every row of the list is a status row.
  return static_cast<StatusListItem*>(menu->rows[static_cast<uint64_t>(index)]);
}

}  // namespace tenvo::ui
