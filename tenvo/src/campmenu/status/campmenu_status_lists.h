// The status page's four lists of a character's skills: its S-crafts (the S-break craft marked),
// its crafts with their cost, its overdrive and its support-ability levels. Each list is bound to a
// subtree of the page's layout and rebuilt for a character from the roster record and the tables;
// it glides a cursor item to its cursor row, follows the pointer and the wheel, and tells the page
// when the cursor settles on a row and when a key move runs past an end (the page then moves into
// the sibling list).
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/status/campmenu_status_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::battle {
struct Status;
}
namespace tenvo::datatable {
struct OverDriveEffect;
struct SkillParam;
struct SupportLevelData;
}  // namespace tenvo::datatable

namespace tenvo::campmenu {

// What every row holds: its copy of the list's "skill_template", owned.
class StatusMenu::ListRow : public ui::ListMenuItem {
 public:
  explicit ListRow(vrx::ui::Item* newRowItem) : rowItem(newRowItem) {}
  ~ListRow() override;
  vrx::ui::Item* GetItem() override { return rowItem; }

  vrx::ui::Item* rowItem = nullptr;
};

class StatusMenu::SCraftListItem final : public ListRow {
 public:
  // Type, name, power and range; the equip mark on the S-break craft of the skill's character.
  SCraftListItem(vrx::ui::Item* newRowItem, const datatable::SkillParam* newSkill);
  const datatable::SkillParam* skill = nullptr;
};

class StatusMenu::CraftListItem final : public ListRow {
 public:
  // Type, name, power and range, and the cost: EP for a craft paid with EP, else CP.
  CraftListItem(vrx::ui::Item* newRowItem, const datatable::SkillParam* newSkill);
  const datatable::SkillParam* skill = nullptr;
};

class StatusMenu::OverdriveListItem final : public ListRow {
 public:
  // The overdrive's icon and name; neither when the character has no overdrive row.
  OverdriveListItem(vrx::ui::Item* newRowItem, int32_t newChrId);
  int32_t chrId = 0;
  const datatable::OverDriveEffect* overdrive = nullptr;
};

class StatusMenu::AbilityListItem final : public ListRow {
 public:
  // An unlocked level shows its level and its ability's name; a locked one the locked text.
  AbilityListItem(vrx::ui::Item* newRowItem, const datatable::SupportLevelData* levelRow, bool unlocked);
  // Null for a locked row.
  const datatable::SupportLevelData* level = nullptr;
};

// The lists' common part; each list adds its rows.
class StatusMenu::SkillListMenu : public ui::ListMenuBase {
 public:
  static constexpr float kRowPitch = 50.0f;
  static constexpr int32_t kNoChara = 0xFFFF;

  struct Shape {
    int32_t visibleRows;
    const char* headerKey;
    bool scrollBar;
    bool scrollArrow;
  };

  ~SkillListMenu() override;

  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  // A cursor move glides the cursor item, tells the page and plays 10002.
  void OnNotify(int32_t kind) override;
  // The base's move; a step that runs past an end goes to the overflow callback.
  void MoveCursor(int32_t delta, bool freshPress) override;

  // The rows of the character (0xFFFF: none, the stored character kept); the cursor on row 0.
  void SetupItems(int32_t newChrId);
  // The cursor item to the cursor row over `time` (at once for 0 or less), and the scroll arrow.
  void PlaceCursor(float time);
  // Where the cursor's pivot stands once the cursor item has arrived.
  vmath::Vector3 GetCursorPivotPosition() const;
  // Shown while rows lie below the window: top / (rows - visible) below 1.
  bool IsScrollArrowShown() const;

  // Empty for the page's twins.
  std::function<void()> onFocus;
  std::function<void(int)> onOverflow;
  int32_t chrId = kNoChara;
  vrx::ui::Item* cursorItem = nullptr;
  vrx::ui::Item* pivotItem = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;

 protected:
  SkillListMenu(vrx::ui::Item* listRoot, const Shape& shape);
  // The rows for `chrId`, then the callbacks: a list tells nobody while it is being made.
  void Build(int32_t newChrId, std::function<void()> newOnFocus, std::function<void(int)> newOnOverflow);
  // Appends this character's rows; its roster record and playable name row exist.
  virtual void AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) = 0;
  // A copy of the row template, shown; null when none could be made.
  static vrx::ui::Item* CloneRowItem(const vrx::ui::Item* rowTemplate);

 private:
  Shape shape_;
};

class StatusMenu::SCraftListMenu final : public SkillListMenu {
 public:
  static constexpr Shape kShape{2, "TXT_CAMP_STATUS_SCRAFTS", true, false};
  SCraftListMenu(vrx::ui::Item* listRoot, int32_t chrId, std::function<void()> focus, std::function<void(int)> overflow);

 protected:
  void AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) override;
};

class StatusMenu::CraftListMenu final : public SkillListMenu {
 public:
  static constexpr Shape kShape{5, "TXT_CAMP_STATUS_CRAFTS", true, true};
  CraftListMenu(vrx::ui::Item* listRoot, int32_t chrId, std::function<void()> focus, std::function<void(int)> overflow);

 protected:
  void AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) override;
};

class StatusMenu::OverdriveListMenu final : public SkillListMenu {
 public:
  static constexpr Shape kShape{1, "TXT_CAMP_STATUS_OVERDRIVE", false, false};
  // While it is set the character shows no overdrive.
  static constexpr uint32_t kFlagNoOverdrive = 60;
  OverdriveListMenu(vrx::ui::Item* listRoot, int32_t chrId, std::function<void()> focus,
                    std::function<void(int)> overflow);

 protected:
  void AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) override;
};

class StatusMenu::AbilityListMenu final : public SkillListMenu {
 public:
  static constexpr Shape kShape{7, "TXT_CAMP_STATUS_SUPPORT_ABILITY", true, true};
  AbilityListMenu(vrx::ui::Item* listRoot, int32_t chrId, std::function<void()> focus,
                  std::function<void(int)> overflow);

 protected:
  void AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) override;
};

inline constexpr char kMessageStatusNoSkill[] = "campmenu: the craft slot's skill %d has no skill row";

}  // namespace tenvo::campmenu
