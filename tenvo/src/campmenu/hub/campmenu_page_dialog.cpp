/*
 * Drives the game UI's message window and yes/no menu for the camp pages, and works out where a
 * cursor should aim while its list moves. OpenTakeOverQuestion puts the question up, PollYesNo is
 * then asked repeatedly while it gives kWaiting or kKeep, and ClosePageDialogs takes both windows
 * down, which polling does not do. Menu and message belong to the game UI and are looked up on
 * each call, so no pointer is held between frames.
 */
#include "campmenu/hub/campmenu_page_dialog.h"

#include <cmath>

#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "item/item_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::campmenu {
namespace {

constexpr uint32_t kPageDialogChoiceFlags = 0x801D;
constexpr uint32_t kPageDialogTextSize = 256;
constexpr int32_t kPageDialogYesRow = 0;
constexpr int32_t kPageDialogNoRow = 1;
constexpr char kPageDialogTakeOverKey[] = "TXT_CAMP_EQUIP_CHANGE_CHOICES";

ui::Menu* PageDialogChoiceMenu() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(kPageChoiceSlot) : nullptr;
}

}  // namespace

bool ShowPageMessage(const char* text, float y, uint32_t flags) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (message == nullptr) return false;
  // Place, anchor, text and flags are all set between Reset and Open, so the window opens with
  // this message's settings.
  message->Reset();
  message->SetPosition(-1.0f, y);
  message->fixedAnchor = -1;
  message->SetText(text != nullptr ? text : "");
  message->SetFlags(flags);
  message->Open(nullptr);
  return true;
}

float GetBelowPageMessageY() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // Rounding down gives the menu a whole coordinate: 412.7 becomes 412.
  return gameUi != nullptr ? std::floor(gameUi->GetBelowMessageY()) : 0.0f;
}

void ClosePageDialogs() {
  if (ui::Menu* menu = PageDialogChoiceMenu()) menu->Close();
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
}

bool IsPageMessageOpen() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // A state other than kIdle and kClosed counts as open, so a page waiting on this goes on waiting
  // after Close until the window reaches one of those two.
  return message != nullptr && message->GetState() != ui::WindowState::kIdle &&
         message->GetState() != ui::WindowState::kClosed;
}

YesNoAnswer PollYesNo() {
  ui::Menu* menu = PageDialogChoiceMenu();
  // Cancel is tested before the decision and wins if both are set. A missing menu also answers no,
  // so a page polling for an answer does not wait forever.
  if (menu == nullptr || menu->cancelled) return YesNoAnswer::kNo;
  if (!menu->decided) return YesNoAnswer::kWaiting;
  const ui::ListMenuItem* row = menu->GetCursorItem();
  const int32_t id = row != nullptr ? row->id : kPageDialogNoRow;
  if (id == kPageDialogYesRow) return YesNoAnswer::kYes;
  if (id == kPageDialogNoRow) return YesNoAnswer::kNo;
  menu->SetInputEnable(true);
  return YesNoAnswer::kKeep;
}

void OpenTakeOverQuestion(int32_t wearerChrId, const datatable::ItemTableData* item) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* wearerName = names != nullptr ? names->FindData(static_cast<uint32_t>(wearerChrId)) : nullptr;
  const item::Manager* items = item::Manager::GetInstance();
  // The template comes from the text table: only typed arguments reach it.
  char text[kPageDialogTextSize];
  vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(vrx::NameHash(kPageDialogTakeOverKey)),
                  {wearerName != nullptr ? wearerName->name : "",
                   items != nullptr && item != nullptr ? items->GetIconId(item) : 0u, item != nullptr ? item->name : ""});
  ShowPageMessage(text, -1.0f, kPageDialogChoiceFlags);
  // The message must be shown first, because the menu's y is read from the window that was just
  // opened.
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenYesNoMenu(kPageChoiceSlot, GetBelowPageMessageY());
}

vmath::Vector3 GetListCursorTarget(vrx::ui::Layout* layout, const vrx::ui::Item* root,
                                   const vmath::Vector3& cursor) {
  if (root == nullptr) return cursor;
  // Using the root's target aims at the place where a running glide ends. A cursor at (40, 80)
  // with its root bound for (300, 100) gives (340, 180).
  vmath::Vector3 target = cursor + root->translation.target;
  if (layout == nullptr) return target;
  for (const vrx::ui::AnimationClip* clip : layout->clips) {
    if (!layout->IsAnimationClipPlaying(clip->name.CStr())) continue;
    const vmath::Vector3 end = vrx::ui::GetAnimationClipKeyValue(*layout, clip->name.CStr(), clip->GetLength(), root);
    // The clip's end replaces the root's own destination rather than adding to it: cursor (40, 80)
    // and end (200, 0) give (240, 80). An end of exactly zero is read as a clip that does not move
    // the root, and the target found so far stands.
    if (end.x != 0.0f || end.y != 0.0f || end.z != 0.0f) target = cursor + end;
  }
  return target;
}

}  // namespace tenvo::campmenu
