// The rows of the option screen and of its key-binding list, the description each row is built
// from, and the page tabs. A row clones its look from a template of the screen's layout, shows the
// one value element its kind needs and offers the operations with which the description's handlers
// show the stored value: two or three choices, a carousel, a gauge, a value text and a key glyph.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/option/campmenu_option_menu.h"
#include "core/ui/ui_mouse_action.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
class Text;
}  // namespace vrx::ui

namespace tenvo {
class KeyConfig;
}

namespace tenvo::savedata {
class Manager;
struct ConfigData;
struct SystemSaveData;
}  // namespace tenvo::savedata

namespace tenvo::campmenu {

// Where the pointer is on a gauge row: the gauge frame's width and the pointer's x from the
// frame's left, both in layout units.
struct OptionMenu::GaugeInfo {
  float width = 0.0f;
  float position = 0.0f;
};

// One row of an option page: its kind, its label and help keys and the handlers that know the
// setting behind it. Copied by value into each row; any handler may be empty.
struct OptionMenu::OptionItemParam {
  enum Kind : int32_t {
    kChoice2 = 0,
    kChoice3 = 1,
    kChoice4 = 2,
    kCarousel = 3,
    kGauge = 4,
    kSeparator = 5,
    kKeySeparator = 6,
    kWindow = 7,
    kKeyBinding = 8,
  };

  int32_t kind = kChoice2;
  // The label's text key hash; a separator's number (0-13) for kind 5.
  uint32_t textKey = 0;
  // The help line's text key hash; 0 for separators.
  uint32_t infoKey = 0;
  // Writes the setting's default from the given record.
  std::function<void(savedata::Manager*, const savedata::ConfigData&)> onReset;
  // Decide on the row: opens a window or starts an action.
  std::function<void()> onDecide;
  // Left (262), right (260) or decide on the row.
  std::function<void(OptionItem*, int32_t button, const savedata::SystemSaveData&, savedata::Manager*)> onButton;
  // Shows the stored value through the row's operations.
  std::function<void(OptionItem*, const savedata::SystemSaveData&)> onDisplay;
  // Which ends of a carousel are reached: left, right.
  std::function<void(const savedata::SystemSaveData&, bool& atFirst, bool& atLast)> onArrowState;
  // The pointer on the row's value cells (cell index) or gauge (gauge info).
  std::function<void(OptionItem*, savedata::Manager*, vrx::ui::MouseAction, int32_t cell, GaugeInfo)> onMouse;
};

class OptionMenu::OptionItem : public ui::ListMenuItem {
 public:
  // The sub key column of a key-binding row is drawn greyed.
  static constexpr uint32_t kFlagSubKeyFixed = 0x10;
  static constexpr float kSeparatorHeight = 49.0f;
  static constexpr float kRowHeight = 44.0f;
  // Key-binding labels stand this far right of their template place.
  static constexpr float kKeyLabelShift = 100.0f;
  // Icon text flag: the glyph of exactly that id, not mapped to the current device.
  static constexpr int32_t kIconExact = 0x200000;

  // Clones the template (the separator templates for kinds 5 and 6, the row template otherwise)
  // and fills it by kind. `keyConfig` null: the application's bindings.
  OptionItem(const OptionItemParam& description, vrx::ui::Item* rowTemplate, bool mouseKeyboard, KeyConfig* bindings);
  ~OptionItem() override;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override {}
  void OnUnfocus() override {}
  // Applies the flags to the label's colour and the row's pointer input.
  void Refresh() override;
  // Measures a gauge row's bar, then shows the stored value through the display handler.
  void RefreshValue();

  // Value operations; each does nothing without the element it fills.
  void SetSelect2(const uint32_t textKeys[2], const bool selected[2]);
  void SetSelect3(const uint32_t textKeys[3], const bool selected[3]);
  void SetSelectMultiple(uint32_t textKey);
  // The carousel's slide after a change: 260 from the right, 262 from the left, others fade.
  void AnimateSelectMultiple(int32_t button);
  // Bar and knob to value/steps (10 steps for 0), at once for a time of 0 or less.
  void SetGauge(uint32_t value, uint32_t steps, float time);
  void SetGaugeBaseIndex(uint32_t value, uint32_t steps);
  void SetGaugeSideText(const char* text);
  void SetExtraText(uint32_t textKey);
  void SetExtraString(const char* text, bool selected);
  void SetKeyConfigIcon(int32_t actionIconId);
  void SetKeyConfigHighlight(const vmath::Vector3& colour, bool iconOnly, float time, bool mainColumn);

  // The key's text into a choice text, in the selected or not-selected colour.
  static void SetChoiceText(vrx::ui::Text* text, uint32_t textKey, bool selected);
  // The title key of a separator number; numbers outside the table give the first title.
  static uint32_t GetSeparatorTitleKey(uint32_t number);

  float GetHeight() const { return height; }

  OptionItemParam param;
  float gaugeWidth = 0.0f;
  bool isMouseKeyboard = false;
  KeyConfig* keyConfig = nullptr;

 private:
  // A direct child of the root, or null.
  vrx::ui::Item* Element(const char* name) const;
  // The label, anywhere below the root.
  vrx::ui::Text* Label() const;
  void MeasureGauge();
  // Replaces an icon text's string only when it changes.
  static void SetIconText(vrx::ui::Item* icon, int32_t glyph);

  vrx::ui::Item* root = nullptr;  // owned
  float height = kRowHeight;
};

class OptionMenu::TabItem : public ui::TabControllItem {
 public:
  static constexpr float kFocusLift = 12.0f;
  static constexpr float kMoveTime = 0.1f;

  // Clones the template and shows cell (0, index) of its picture.
  TabItem(vrx::ui::Item* tabTemplate, int32_t tabIndex);
  ~TabItem() override;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;

  int32_t GetIndex() const { return index; }
  vrx::ui::Item* GetPicture() const { return picture; }

 private:
  void ShowCell(float column);

  vrx::ui::Item* root = nullptr;  // owned
  vrx::ui::Item* picture = nullptr;
  int32_t index = 0;
};

}  // namespace tenvo::campmenu
