// What the orbment screen's lists share: item lookups that log a missing part once, row colours,
// the element strip, the cover overlay over a greyed icon, the new-item mark, quartz counts, the
// slide-in frame, the cursor placement, the scroll arrow and the scroll bar.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::ui {
class ListMenuBase;
}
namespace tenvo::battle {
struct Status;
}
namespace tenvo::datatable {
struct ItemTableData;
class OrbmentTable;
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::campmenu::orbment {

struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kDarkText = {26, 1, 1};
inline constexpr Rgb kGreyText = {168, 162, 145};
inline constexpr Rgb kWarningText = {236, 86, 52};
inline constexpr Rgb kNameShadow = {156, 146, 136};
inline constexpr Rgb kWhite = {255, 255, 255};
inline constexpr Rgb kShortOfNeed = {220, 65, 65};

inline constexpr int32_t kCursorSound = 10002;
inline constexpr int32_t kTabSound = 10004;
inline constexpr float kCursorSeconds = 0.1f;
inline constexpr int32_t kCursorEasing = 2;
inline constexpr uint32_t kNoChara = 0xFFFF;
// Skills and items with this letter never show in the camp lists; arts with kMenuUsable may be
// cast from the menu.
inline constexpr uint32_t kLetterHidden = 0x10000;
inline constexpr uint32_t kLetterMenuUsable = 0x8000;
inline constexpr uint32_t kElementCount = 7;

inline constexpr char kMessageTooManyElements[] = "アーツの必要属性数が多すぎます（%s）";

// The chara's roster record; null for none or kNoChara.
battle::Status* FindRecord(uint32_t chrId);
const datatable::OrbmentTable* GetOrbmentTable();
// The item's row; null for 0 or an id without one.
const datatable::ItemTableData* FindItem(uint32_t id);
uint32_t GetItemIcon(const datatable::ItemTableData& row);
// An art's skill row by its 16-bit id; an id without one is logged.
const datatable::SkillParam* FindArtSkill(uint32_t id);
// The icon of the art's element.
uint32_t GetArtIcon(const datatable::SkillParam& skill);
// An arts row's scenario flag lets it show: 0, or a flag in range that is set.
bool IsArtAvailable(uint32_t scenarioFlag);

// The direct child / the first item anywhere below of the name; null when absent or `parent` is.
vrx::ui::Item* Child(vrx::ui::Item* parent, const char* name);
vrx::ui::Item* Below(vrx::ui::Item* parent, const char* name);
// As Child or Below, with one error log naming the item when the layout lacks it.
vrx::ui::Item* RequireChild(vrx::ui::Item* parent, const char* name);
vrx::ui::Item* RequireBelow(vrx::ui::Item* parent, const char* name);

void Show(vrx::ui::Item* item, bool shown);
// A text takes the colour as its text colour, other kinds as their colour; at once.
void SetColor(vrx::ui::Item* item, const Rgb& rgb);
void SetShadowColor(vrx::ui::Item* item, const Rgb& rgb);
// The text as it stands (never a format); empty for null.
void SetText(vrx::ui::Item* item, const char* text);
// The text of a "TXT_" key, the key's hash kept on the item for a language change.
void SetKeyText(vrx::ui::Item* item, const char* key);
// The text of a leading remove or back row: the key's text, moved 30 to the left.
void SetLeadRowName(vrx::ui::Item* name, const char* key);
// A number item shows the value; a text shows its digits.
void SetNumber(vrx::ui::Item* item, int32_t value);
void SetIcon(vrx::ui::Item* item, uint32_t icon);
vmath::Vector3 GetPosition(const vrx::ui::Item* item);
void SetPosition(vrx::ui::Item* item, const vmath::Vector3& at);

// The element strip "element" with its cells "elem0".."elem3" (an "icon" and a "num" each): cell 0
// the subject's own element, then elements 1-7 with a value, skipping the own one; an element that
// finds no cell logs kMessageTooManyElements with `name` and the rest are not shown. With
// `compare`, a cell's number is red when compare[e - 1] is below the value, else white. Returns
// the cells shown.
uint32_t FillElementStrip(vrx::ui::Item* strip, uint8_t own, const uint8_t values[kElementCount],
                          const int32_t* compare, const char* name);

// A copy of the icon named "cover" under it, black with a grey specular at alpha 0.8, hidden.
vrx::ui::Item* AddCoverOverlay(vrx::ui::Item* icon);

// The new-item mark is shown while the item's seen bit is clear; MarkSeen sets the bit.
void ShowNewMark(vrx::ui::Item* mark, uint32_t itemId);
void MarkSeen(uint32_t itemId);

// The free count and the total with the copies the current party wears, capped at the stack limit.
struct Counts {
  uint32_t free;
  uint32_t total;
};
Counts CountItem(const datatable::ItemTableData& row);

// The arrow shows while rows lie below the window: more rows than shown and top / (rows - shown)
// below 1.
bool IsScrollArrowShown(int32_t rows, int32_t shown, int32_t top);
void UpdateScrollArrow(const ui::ListMenuBase& list, vrx::ui::Item* scrollArrow);
// Gives the arrow ("arrow" below the scroll arrow) its motion and hides the scroll arrow.
void SetupScrollArrow(vrx::ui::Item* scrollArrow);
// The base list's scroll bar at the bar's place, its track the height of its "base", a thumb of 60
// at least.
void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* scrollBar);
// The cursor item to x and z of the list's "items" and y = the cursor row's offset, over `seconds`
// (at once for 0 or less) with easing 2.
void PlaceCursorItem(const ui::ListMenuBase& list, vrx::ui::Item* cursor, float seconds);

// A tab of a list's element tabs: its "image" shows cell (1, value) unfocused and (0, value)
// focused, rising by `lift` over 0.1 s when focused.
class TabItem : public ui::TabControllItem {
 public:
  TabItem(vrx::ui::Item* tabRoot, int32_t newValue, float newLift);
  ~TabItem() override;
  TabItem(const TabItem&) = delete;
  TabItem& operator=(const TabItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;
  float GetWidth() override { return 0.0f; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* image = nullptr;
  int32_t value = 0;
  float lift = 0.0f;
  vmath::Vector3 base{0.0f, 0.0f, 0.0f};
};

// How a list lays out its element tabs.
struct TabStripLook {
  float pitch;
  float lift;
  float buttonGap;
  // The information lists centre the tabs and give every image this texel rectangle.
  bool centred;
  float uvRect[4];
};

// The list's tab strip on "tab" (anywhere below `listRoot`) with a tab per value, `current` the
// current tab (limited to the tabs), clicks selecting, and the "l_button" and "r_button" placed
// beside the tabs with their motions; null when the layout lacks the strip.
ui::TabControll* SetupTabStrip(ui::ListMenuBase& list, vrx::ui::Item* listRoot, const int32_t* values, uint32_t count,
                               int32_t current, const TabStripLook& look);

// The cursor's "pivot" at the end of the cursor's tweens, in the cursor's parent space.
vmath::Vector3 GetPivotPosition(const vrx::ui::Item* cursor, const vrx::ui::Item* pivot);
// The cursor row's index kept, clamped to the rows (0 without rows), and the window limited to
// the rows, when `reset` is clear; the top at once when it is set.
void RestoreCursor(ui::ListMenuBase& list, int32_t cursor, int32_t top, bool reset);

// The cursor, its pivot, the scroll bar and the scroll arrow of a list with a cursor.
struct CursorParts {
  // Finds the parts (the cursor a direct child of `listRoot`), readies the arrow and binds the
  // list to `listRoot` with `rows` shown at `pitch` and margins of one row.
  void Bind(ui::ListMenuBase& list, vrx::ui::Item* listRoot, int32_t rows, float pitch);
  // The cursor to its row over `seconds` (at once for 0 or less), the arrow updated.
  void Place(const ui::ListMenuBase& list, float seconds) const;
  // A cursor move: placed over 0.1 s, `callback` called, the cursor sound played.
  void OnCursorMoved(const ui::ListMenuBase& list, const std::function<void()>& callback) const;
  vmath::Vector3 GetPivotPosition() const { return orbment::GetPivotPosition(cursor, pivot); }

  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* scrollBar = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
};

// A list root that fades and slides in from +50 in x over 0.2 s and back out.
class SlideFrame {
 public:
  static constexpr float kSlideX = 50.0f;
  static constexpr float kSeconds = 0.2f;

  // The root transparent at once; its position kept as the base.
  void Bind(vrx::ui::Item* newRoot);
  void SlideIn();
  void SlideOut();
  // The slide-out ran its full time and the root is transparent.
  bool IsOut() const;

  vrx::ui::Item* root = nullptr;
  vmath::Vector3 base{0.0f, 0.0f, 0.0f};
};

}  // namespace tenvo::campmenu::orbment
