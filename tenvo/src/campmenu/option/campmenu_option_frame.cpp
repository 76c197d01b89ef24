/*
 * Dresses a list owned by the caller with pieces looked up by name in a layout: a tab strip with
 * its two buttons, a window that takes the wheel, and a scroll bar. Elements that are not found
 * are passed over or logged, so an incomplete layout gives a poorer list instead of a null access.
 * The tabs are added before anything is placed, because their number decides where the strip and
 * its buttons stand.
 */
#include "campmenu/option/campmenu_option_frame.h"

#include <cmath>
#include <new>

#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_list.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr float kFrameTabPitch = 192.0f;
constexpr float kFrameTabSpacing = -4.0f;
constexpr float kFrameButtonGap = 48.0f;
constexpr float kFrameMinThumb = 60.0f;
// The list's window takes the wheel and passes the pointer on to the rows.
constexpr uint32_t kFrameWindowMouseFlag = 0x80;

// Takes over the plugin in every case: the item receives it, or it is deleted here when there is
// no item. Callers can therefore pass the result of a nothrow new directly, since deleting null
// does nothing.
void FramePlugin(vrx::ui::Item* item, vrx::ui::ItemPlugin* plugin) {
  if (item != nullptr && plugin != nullptr) {
    item->AddPlugin(plugin);
  } else {
    delete plugin;
  }
}

}  // namespace

ui::TabControll* SetupOptionTabStrip(ui::ListMenuBase& list, vrx::ui::Item* tab, const int32_t* tabIndices,
                                     int32_t tabCount, const char* operation, vrx::ui::Item** lButton,
                                     vrx::ui::Item** rButton) {
  vrx::ui::Item* left = tab->Find("l_button", 1, false);
  vrx::ui::Item* right = tab->Find("r_button", 1, false);
  *lButton = left;
  *rButton = right;
  FramePlugin(left, new (std::nothrow) ui::plugin::CursorMotion(5));
  FramePlugin(right, new (std::nothrow) ui::plugin::CursorMotion(6));
  for (vrx::ui::Item* button : {left, right}) FramePlugin(button, new (std::nothrow) ui::plugin::BlinkColor(1, false));
  ui::TabControll* strip = list.SetupTabControll(tab, kFrameTabPitch);
  // Both button pointers are already written and their plugins attached here, so a caller that
  // gets null still receives the buttons.
  if (strip == nullptr) return nullptr;
  strip->tabSpacing = kFrameTabSpacing;
  strip->tabFlags = ui::TabControll::kTabShoulder | ui::TabControll::kTabClick;
  strip->Clear();
  vrx::ui::Item* tabTemplate = tab->Find("item_template", vrx::ui::kFindWholeTree, false);
  if (tabTemplate == nullptr) {
    VRX_LOG(3, kMessageOptionNotFound, operation, "item_template");
  } else {
    for (int32_t i = 0; i < tabCount; ++i) {
      if (auto* item = new (std::nothrow) OptionMenu::TabItem(tabTemplate, tabIndices[i])) strip->AddItem(item);
    }
  }
  // Counts the tabs the strip really holds, not tabCount, because a missing template or a failed
  // allocation leaves fewer.
  const float half = OptionMenu::OptionListMenu::TabStripHalfWidth(static_cast<int32_t>(strip->tabs.GetCount()));
  vrx::ui::Item* items = tab->Find("items", 1, false);
  float gap = kFrameButtonGap;
  if (items != nullptr) {
    // Taken before the items element moves, to keep the layout's own distance. Items at -200 and a
    // left button at -260 give a gap of 60; a half width of 100 then puts the items at -100 and
    // the buttons at -160 and 160.
    if (left != nullptr) gap = std::abs(items->translation.current.x - left->translation.current.x);
    vmath::Vector3 place = items->translation.current;
    place.x = -half;
    items->translation.Set(place);
  }
  for (vrx::ui::Item* button : {left, right}) {
    if (button == nullptr) continue;
    vmath::Vector3 place = button->translation.current;
    place.x = button == left ? -half - gap : half + gap;
    button->translation.Set(place);
  }
  strip->currentTab = 0;
  if (!strip->tabs.IsEmpty()) strip->tabs[0]->OnFocus();
  strip->prevButtonItem = left;
  strip->nextButtonItem = right;
  strip->SetInputEnable(list.inputEnabled);
  return strip;
}

void SetupOptionListWindow(ui::ListMenuBase& list, vrx::ui::Item* listRoot, int32_t visibleRows, float rowPitch) {
  if (!list.SetupList(listRoot, visibleRows, rowPitch)) return;
  if (vrx::ui::Item* window = listRoot->Find("window", 1, false)) {
    window->AddMouseControlFlags(kFrameWindowMouseFlag);
    list.SetMouseWheelItem(window);
  }
}

void SetupOptionScrollBar(ui::ListMenuBase& list, vrx::ui::Item* listRoot) {
  vrx::ui::Item* scrollBar = listRoot != nullptr ? listRoot->Find("scroll_bar", vrx::ui::kFindWholeTree, false) : nullptr;
  vrx::ui::Item* bar = scrollBar != nullptr ? scrollBar->Find("bar", vrx::ui::kFindWholeTree, false) : nullptr;
  if (scrollBar == nullptr || bar == nullptr) {
    VRX_LOG(3, kMessageOptionNotFound, "SetupOptionItem", scrollBar == nullptr ? "scroll_bar" : "bar");
    return;
  }
  // Only a sprite has a height to read, so the type hash is checked before the cast; a bar of
  // another type gives a length of 0.
  const float length = bar->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(bar)->height : 0.0f;
  list.SetupScrollBar(scrollBar, scrollBar->translation.current.x, scrollBar->translation.current.y, length,
                      kFrameMinThumb);
}

int32_t FirstOptionRow(const ui::ListMenuBase& list) {
  for (int32_t i = 0; i < list.GetRowCount(); ++i) {
    if ((list.rows[static_cast<uint32_t>(i)]->flags & ui::ListMenuItem::kFlagSkipped) == 0) return i;
  }
  // An empty list ends here too, so a result of 0 does not prove that a row exists.
  return 0;
}

}  // namespace tenvo::campmenu
