// The row of tabs above a list: shoulder buttons or left/right step through the tabs, a hover or
// a click on a tab selects it, and the list owning the strip tells its owner about the change.
// Tabs are laid out side by side under the subtree's "items" item; disabled ones are greyed.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx::ui {
class Item;
class NullItem;
}  // namespace vrx::ui

namespace tenvo::ui {

// One tab; owned by the strip once added.
class TabControllItem {
 public:
  static constexpr uint32_t kFlagGreyed = 0x1;

  TabControllItem() = default;
  TabControllItem(const TabControllItem&) = delete;
  TabControllItem& operator=(const TabControllItem&) = delete;
  virtual ~TabControllItem() = default;
  virtual vrx::ui::Item* GetItem() = 0;
  virtual void OnFocus() {}
  virtual void OnUnfocus() {}
  // The tab's own width, used when the strip has no fixed pitch.
  virtual float GetWidth() { return 0.0f; }

  uint32_t flags = 0;
  // The owner's mark on a tab: a camp page marks the selected member's tab while a choice made
  // for that member (a quartz, a dialog, an art's target) is open over the strip.
  bool marker = false;
};

class TabControll {
 public:
  // Input sources of tabFlags.
  static constexpr uint32_t kTabShoulder = 0x1;
  static constexpr uint32_t kTabLeftRight = 0x2;
  static constexpr uint32_t kTabHover = 0x4;
  static constexpr uint32_t kTabClick = 0x8;

  TabControll() = default;
  TabControll(const TabControll&) = delete;
  TabControll& operator=(const TabControll&) = delete;
  virtual ~TabControll();

  // Binds the first "items" item below a direct child of `root`; false when there is none.
  bool Setup(vrx::ui::Item* root, float newTabPitch);
  // Takes ownership.
  void AddItem(TabControllItem* tab);
  void Clear();
  // Steps by delta; with wrap a step past an end comes in at the other.
  void Select(int32_t delta, bool wrap);
  // Once per frame while the owning list takes input.
  void Update();
  float GetTotalWidth();
  void SetInputEnable(bool enable);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* itemsItem = nullptr;
  vrx::ui::NullItem* tabHolder = nullptr;
  vrx::Array<TabControllItem*> tabs;
  int32_t currentTab = 0;
  uint32_t tabFlags = kTabShoulder;
  // A negative pitch lays the tabs out by their own widths.
  float tabPitch = 0.0f;
  float tabSpacing = 0.0f;
  bool inputEnabled = true;
  vrx::ui::Item* prevButtonItem = nullptr;
  vrx::ui::Item* nextButtonItem = nullptr;

 private:
  void MakeCurrent(int32_t tab);
};

}  // namespace tenvo::ui
