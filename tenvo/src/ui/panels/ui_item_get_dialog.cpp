/*
 * Books a list of items and mira into the save data and then leads the player through seeing them.
 * Open does all the giving and builds the rows up front; the states stepped by Update only display
 * the result. The usual path is opening, shown, closing, an optional mira notice and finished,
 * while an exceeded limit branches to a refusal notice before anything is given. Both notices use
 * the game's one message window, and their states end by polling it.
 */
#include "ui/panels/ui_item_get_dialog.h"

#include <algorithm>
#include <cstdio>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/items/datatable_item.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::ui {
namespace {

constexpr uint32_t kItemGetTextSize = 2048;

void ItemGetPlaySound(int32_t id) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(id);
}

// Does nothing when the named item is missing or is not a text; a null text clears it.
void ItemGetSetText(vrx::ui::Item* within, const char* name, const char* text) {
  if (auto* item = FindNamedItemOfKind<vrx::ui::Text>(within, name, vrx::ui::kTextTypeHash)) {
    item->SetText(text != nullptr ? text : "");
  }
}

// Counts by repeated division: 125 goes to 12 and then 1, giving 3 digits, and 0 gives 1. The
// 64-bit parameter lets any 32-bit count be negated without overflow.
int32_t DecimalDigits(int64_t value) {
  int32_t digits = 1;
  for (value = value < 0 ? -value : value; value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace

void ShowNoticeMessage(const char* text) {
  Manager* gameUi = Manager::GetInstance();
  Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (message == nullptr) return;
  // The window is shared, so flags, position and minimum size from an earlier user are replaced
  // before it opens.
  message->ResetFlags();
  message->SetPosition(-1.0f, -1.0f);
  message->minimumWidth = -1.0f;
  message->minimumHeight = -1.0f;
  message->SetText(text);
  message->SetFlags(ItemGetDialog::kMessageFlags);
  message->Open(nullptr);
}

// A missing window counts as done, so a state waiting for a notice that could not be shown still
// moves on.
bool IsNoticeMessageDone() {
  Manager* gameUi = Manager::GetInstance();
  const Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  return message == nullptr || message->GetState() == WindowState::kIdle || message->GetState() == WindowState::kClosed;
}

ItemGetDialog::ItemGetDialog(vrx::ui::Layout* dialogLayout) : layout(dialogLayout) {
  stateMachine.user = this;
  stateMachine.states[kStateOpening] = StateOpening;
  stateMachine.states[kStateShown] = StateShown;
  stateMachine.states[kStateClosing] = StateClosing;
  stateMachine.states[kStateRefused] = StateRefused;
  stateMachine.states[kStateMira] = StateMira;
  // Idle and finished have no handler here; only Open starts the dialog again from them.
  stateMachine.stack[0].current = kStateIdle;
  stateMachine.stack[0].requested = kStateIdle;
}

ItemGetDialog::~ItemGetDialog() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
}

// Runs before Open gives anything, so a refusal never leaves a list half given. An entry with mira
// is treated as mira alone and its item is ignored.
bool ItemGetDialog::CheckLimits(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  const item::Manager* items = item::Manager::GetInstance();
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].mira != 0) continue;
    const datatable::ItemTableData* row = item::Tables::FindItem(static_cast<uint32_t>(entries[i].item));
    // An unknown id is logged even when limits are not checked, and it does not refuse the list;
    // Open later skips it.
    if (row == nullptr) {
      VRX_LOG(3, kMessageItemNotFound, entries[i].item);
      continue;
    }
    if ((options & kOptionCheckLimit) == 0) continue;
    // Each id is tested once, at its first entry, with the counts of all its entries: two entries
    // that fit alone may not overflow together.
    bool seen = false;
    for (uint32_t j = 0; j < i && !seen; ++j) seen = entries[j].mira == 0 && entries[j].item == entries[i].item;
    if (seen) continue;
    // With 60 of item 5, one of item 7 and 50 more of item 5, the first entry tests 110 and the
    // third is skipped as seen. Negative counts add nothing.
    int64_t sum = 0;
    for (uint32_t j = i; j < count; ++j) {
      if (entries[j].mira == 0 && entries[j].item == entries[i].item) sum += std::max(entries[j].count, 0);
    }
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(sum, UINT32_MAX));
    // Without an item manager no item can be confirmed to fit, so a checked list is refused.
    if (items != nullptr && items->CanAddItem(row, n)) continue;
    char name[kItemGetTextSize];
    vrx::SafeFormat(name, sizeof(name), "<C0><I%d></C><C2>%s</C>",
                    {items != nullptr ? items->GetIconId(row) : 0u, row->name});
    char text[kItemGetTextSize];
    vrx::SafeFormat(text, sizeof(text), item::Tables::Text("TXT_ITEM_GET_NUM_OVER"), {name});
    ShowNoticeMessage(text);
    ItemGetPlaySound(kSoundRefused);
    // Open answers false here, yet the dialog is not finished: it has to be stepped until the
    // notice is closed.
    stateMachine.ChangeState(kStateRefused);
    return false;
  }
  return true;
}

bool ItemGetDialog::Open(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || entries == nullptr || count == 0) {
    stateMachine.ChangeState(kStateFinished);
    return false;
  }
  if (!CheckLimits(entries, count, options)) return false;
  // Comes after the limit check, so a refused request leaves the earlier rows and entries in
  // place, and before the loop below, which counts rows up from 0.
  ClearRows();
  entries_.assign(entries, entries + count);
  int32_t largest = 0;
  // The digit count is taken over the whole list, so every row shifts its sign by the same amount
  // and the signs stay in line.
  for (const ItemGetEntry& entry : entries_) largest = std::max(largest, entry.count);
  const int32_t digits = DecimalDigits(largest);
  // Summed in 64 bits and clamped afterwards, so many large amounts cannot wrap. The clamp affects
  // only the announced total, since each amount is booked separately.
  int64_t miraTotal = 0;
  float offset = 0.0f;
  for (const ItemGetEntry& entry : entries_) {
    if (entry.mira != 0) {
      save->AddMira(entry.mira);
      miraTotal += entry.mira;
      continue;
    }
    const datatable::ItemTableData* row = item::Tables::FindItem(static_cast<uint32_t>(entry.item));
    if (row == nullptr) continue;
    save->AddItem(static_cast<uint32_t>(entry.item), entry.count);
    AddRow(row, entry.count, offset, digits);
    offset += kRowHeight;
    ++rowCount_;
  }
  mira = static_cast<int32_t>(std::clamp<int64_t>(miraTotal, INT32_MIN, INT32_MAX));
  if (rowCount_ == 0) {
    // With no row to show, the list states are skipped. Amounts that cancel out, such as 100 and
    // -100, leave no mira notice either.
    stateMachine.ChangeState(mira != 0 ? kStateMira : kStateFinished);
    return mira != 0;
  }
  PlaceList();
  stateMachine.ChangeState(kStateOpening);
  // The list takes clicks only while there is a cursor to click with.
  const Manager* gameUi = Manager::GetInstance();
  if (layout != nullptr && layout->root != nullptr) {
    layout->root->SetMouseControlEnabled(gameUi == nullptr || gameUi->IsCursorShown());
  }
  return true;
}

void ItemGetDialog::ClearRows() {
  vrx::ui::Item* list = FindNamedItem(layout != nullptr ? layout->root : nullptr, "items");
  // An item's destructor takes it out of its parent.
  while (list != nullptr && list->children.GetCount() > 0) delete list->children[list->children.GetCount() - 1];
  rowCount_ = 0;
  mira = 0;
}

void ItemGetDialog::AddRow(const datatable::ItemTableData* itemRow, int32_t count, float offset, int32_t digits) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* rowTemplate = FindNamedItem(root, "item_template");
  vrx::ui::Item* list = FindNamedItem(root, "items");
  if (ui == nullptr || rowTemplate == nullptr || list == nullptr) return;
  vrx::ui::Item* row = ui->CloneItem(rowTemplate, true);
  if (row == nullptr) return;
  row->SetHidden(false);
  row->flags |= kRowFlag;
  row->StartTranslation(vmath::Vector3(0.0f, offset, 0.0f), 0.0f, 0);
  char name[kItemGetTextSize];
  vrx::SafeFormat(name, sizeof(name), "%s", {itemRow->name});
  ItemGetSetText(row, "name", name);
  const item::Manager* items = item::Manager::GetInstance();
  if (auto* icon = FindNamedItemOfKind<vrx::ui::Sprite>(row, "icon", vrx::ui::kSpriteTypeHash); icon != nullptr && items != nullptr) {
    icon->SetIcon(items->GetIconId(itemRow), 0.0f, 0.0f);
  }
  if (auto* number = FindNamedItemOfKind<vrx::ui::Number>(row, "num", vrx::ui::kNumberTypeHash)) number->SetValue(count);
  if (vrx::ui::Item* kakeru = FindNamedItem(row, "kakeru"); kakeru != nullptr && digits >= 3) {
    // The sign makes room for the digits beyond two of the largest count.
    vmath::Vector3 place = kakeru->translation.current;
    // A largest count of four digits moves the sign 40 to the left. The row is a fresh clone, so
    // the shift does not add up over several openings.
    place.x -= static_cast<float>(digits - 2) * kDigitWidth;
    kakeru->StartTranslation(place, 0.0f, 0);
  }
  // From here the list holds the row, and ClearRows deletes it through the list.
  list->AddChild(row, nullptr);
}

void ItemGetDialog::PlaceList() {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* info = FindNamedItem(root, "info");
  if (rowCount_ == 1) {
    if (info != nullptr) info->SetHidden(false);
    const item::Manager* items = item::Manager::GetInstance();
    const ItemGetEntry* single = nullptr;
    // The one row need not belong to the first entry, because mira and unknown ids are kept in
    // entries_ too. The test matches the one Open uses to make rows.
    for (const ItemGetEntry& entry : entries_) {
      if (entry.mira == 0 && item::Tables::FindItem(static_cast<uint32_t>(entry.item)) != nullptr) {
        single = &entry;
        break;
      }
    }
    if (items != nullptr && single != nullptr) {
      item::HelpText help;
      items->BuildItemHelpText(item::Tables::FindItem(static_cast<uint32_t>(single->item)), help, 0);
      ItemGetSetText(info, "text", help.CStr());
    }
    return;
  }
  if (info != nullptr) info->SetHidden(true);
  // Three rows give 3 * 40 + 90 = 210.
  const float height = static_cast<float>(rowCount_) * kRowHeight + kWindowFrameHeight;
  SetItemHeight(FindNamedItem(root, "window"), height);
  if (vrx::ui::Item* dialog = FindNamedItem(root, "dialog")) {
    vmath::Vector3 place = dialog->translation.current;
    // Centres the window vertically: in a layout 720 high, a height of 210 gives 360 - 105 = 255,
    // less the root's anchor offset. A dialog found under the root implies that layout is not
    // null.
    place.y = static_cast<float>(layout->height) * 0.5f - height * 0.5f -
              static_cast<float>(layout->GetWidescreenAnchorOffset(root->widescreenAnchor).y);
    dialog->StartTranslation(place, 0.0f, 0);
  }
}

void ItemGetDialog::Update(float dt, uint8_t confirm) {
  // Stored before the step because the state handlers receive only the dialog and the time.
  confirm_ = confirm;
  stateMachine.Update(dt);
}

// Without a layout it answers false at once, so the opening and closing states pass without an
// animation instead of waiting forever.
bool ItemGetDialog::ClipRunning(const char* clip) {
  if (layout == nullptr) return false;
  if (stateMachine.GetFramesInState() == 0) {
    layout->visible = 1;
    layout->PlayAnimationClip(clip);
  }
  return layout->IsAnimationClipPlaying(clip);
}

void ItemGetDialog::StateOpening(ItemGetDialog* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) ItemGetPlaySound(kSoundOpen);
  // ClipRunning must stay on the left: its call on frame 0 is what starts the clip, and testing
  // the frame count first would skip it. The frame test keeps the state for at least one more
  // frame.
  if (!self->ClipRunning("in") && self->stateMachine.GetFramesInState() > 0) {
    self->stateMachine.ChangeState(kStateShown);
  }
}

void ItemGetDialog::StateShown(ItemGetDialog* self, float) {
  // Only the press bit of the current frame counts. A press made during the opening clip is
  // overwritten by the next Update and does not close the list.
  if ((self->confirm_ & kInputPressed) == 0) return;
  ItemGetPlaySound(kSoundConfirm);
  self->stateMachine.ChangeState(kStateClosing);
}

void ItemGetDialog::StateClosing(ItemGetDialog* self, float) {
  if (!self->ClipRunning("out") && self->stateMachine.GetFramesInState() > 0) {
    // The mira notice waits until the list has played its closing clip, so the two are not shown
    // together.
    self->stateMachine.ChangeState(self->mira != 0 ? kStateMira : kStateFinished);
  }
}

void ItemGetDialog::StateRefused(ItemGetDialog* self, float) {
  // The notice and its sound were already started by CheckLimits; this state only waits.
  if (IsNoticeMessageDone()) self->stateMachine.ChangeState(kStateFinished);
}

void ItemGetDialog::StateMira(ItemGetDialog* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    char text[kItemGetTextSize];
    vrx::SafeFormat(text, sizeof(text), item::Tables::Text("TXT_ITEM_GET_MIRA"), {self->mira});
    ShowNoticeMessage(text);
    ItemGetPlaySound(kSoundOpen);
    // Leaves the first test for the window's end to the frame after it was asked to open.
    return;
  }
  if (IsNoticeMessageDone()) self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::ui
