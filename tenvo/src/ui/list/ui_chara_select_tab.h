// The horizontal strip of character tabs over one of the field's party lists, built from
// "layout/chara_select.lay": each tab shows a member's face image, the selected tab is raised and
// pulses, four tabs are visible at a time and the strip scrolls with the shoulder buttons, a click
// on a tab, the mouse wheel or a draggable scroll bar. Camp menus and the shop build it, attach its
// tree under their own layout and step it every frame.
#pragma once

#include <cstdint>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"
#include "ui/list/ui_tab_control.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Item;
class Layout;
class Window;
}  // namespace vrx::ui

namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::ui {

namespace plugin {
class BlinkColor;
class CursorMotion;
}  // namespace plugin

class CharaSelectTab {
 public:
  static constexpr const char* kLayoutPath = "layout/chara_select.lay";
  static constexpr float kTabPitch = 104.0f;
  static constexpr int32_t kVisibleTabs = 4;
  static constexpr float kBarAllowance = 70.0f;
  static constexpr float kMinCursorHeight = 32.0f;
  static constexpr float kFocusLift = 15.0f;
  static constexpr float kSlideSeconds = 0.1f;
  static constexpr int32_t kNoChara = 0xFFFF;

  // One tab: the character, its copy of the layout's "item_template" and the face image.
  class TabItem : public TabControllItem {
   public:
    // Takes the texture's reference.
    TabItem(int32_t newChrId, vrx::Texture* newTexture) : chrId(newChrId), texture(newTexture) {}
    // Deletes the tab root and gives the texture back to the cache.
    ~TabItem() override;
    vrx::ui::Item* GetItem() override { return root; }
    // The face rises by 15 and pulses; unfocused it settles back and rests.
    void OnFocus() override;
    void OnUnfocus() override;

    int32_t chrId = kNoChara;
    vrx::ui::Item* root = nullptr;              // owned
    plugin::BlinkColor* blink = nullptr;        // owned by the face
    vrx::ui::Item* face = nullptr;              // "face" in the root
    vrx::Texture* texture = nullptr;            // one resource-cache reference, may be null
  };

  // -1 the field map manager's current party list, 0 to 3 one of its lists; any other index gives
  // a strip without tabs.
  explicit CharaSelectTab(int32_t partyListIndex);
  // Deletes the tab control with the tabs, releases the layout instance and unregisters the
  // layout id. The tree stays with the owner's layout, so the owner deletes the strip first.
  ~CharaSelectTab();
  CharaSelectTab(const CharaSelectTab&) = delete;
  CharaSelectTab& operator=(const CharaSelectTab&) = delete;

  // On the owner's loading step: registers the layout under the id and makes a tab for every
  // member the party's flags list, with its face image when it has one.
  void Load(int32_t newLayoutId);
  // Once loading is done: the layout instance, the tree (a clone of its root that the owner
  // attaches to its own layout), the tab control with the tabs, the arrows and the scroll bar.
  // Once only: later calls do nothing.
  void Create();
  // Every frame while the owner takes input; true when the selected character changed.
  bool Update(float dt);
  // With `on` every tab but the selected one is greyed to half.
  void SetHighlight(bool on);
  // Sets or clears the marker of the selected tab.
  void SetSelectedMarker(bool on);
  // The selected tab's marker; false without tabs.
  bool IsSelectedMarked() const;
  // Turns the mouse of the strip, its arrows, the scroll cursor and the wheel area on or off.
  void SetInputEnable(bool on);
  // The character of the selected tab; kNoChara when there is none.
  int32_t GetCurrentChrId() const;
  int32_t GetTabCount() const { return static_cast<int32_t>(tabs.GetCount()); }
  int32_t GetCurrentIndex() const { return tabControl != nullptr ? tabControl->currentTab : 0; }

  vrx::ui::Layout* layout = nullptr;  // owned instance, released by the destructor
  vrx::ui::Item* tree = nullptr;      // the owner's once attached
  vrx::ui::Item* itemTemplate = nullptr;
  vrx::ui::Item* items = nullptr;
  vrx::ui::Item* tabHolder = nullptr;
  vrx::ui::Item* keyIcon = nullptr;
  vrx::ui::Item* scrollBar = nullptr;
  int32_t layoutId = 0;
  TabControll* tabControl = nullptr;  // owned; owns the tabs once Create added them
  // Owners centre the strip by moving the tree to -stripWidth / 2.
  float stripWidth = 0.0f;
  vrx::Array<TabItem*> tabs;  // in party order
  int32_t visibleCount = kVisibleTabs;
  int32_t firstVisible = 0;
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;
  int32_t partyListIndex = -1;
  fieldmap::Party* party = nullptr;
  vrx::ui::Item* leftArrow = nullptr;
  vrx::ui::Item* rightArrow = nullptr;
  plugin::CursorMotion* leftMotion = nullptr;  // owned by the arrows
  plugin::CursorMotion* rightMotion = nullptr;
  plugin::BlinkColor* leftBlink = nullptr;
  plugin::BlinkColor* rightBlink = nullptr;
  bool dragging = false;
  float barLength = 0.0f;
  float cursorHeight = 0.0f;
  float pressPosition = 0.0f;
  float dragDistance = 0.0f;
  float lastPointerX = 0.0f;
  int32_t dragStep = 0;
  vrx::ui::Window* bar = nullptr;
  vrx::ui::Window* cursor = nullptr;
  int32_t wheelStep = 0;

  // The scroll cursor's and the wheel area's mouse handlers.
  void OnCursorMouse(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user);
  void OnWheelMouse(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user);

 private:
  void SetupKeyIcons();
  void SetupScrollBar();
  // Slides the tabs and the scroll cursor so that tab `first` is the leftmost visible one.
  void ScrollTo(int32_t first);
  // Fades the tabs that leave the visible slots, as they will stand after this frame.
  void UpdateTabVisibility(float dt);
  // Moves the selection by `delta` tabs, within the strip.
  void MoveSelection(int32_t delta);
  float GetPointerX() const;
};

}  // namespace tenvo::ui
