// The orbment screen's two arts lists: every art the scenario made available with the element
// values it needs and how a previewed quartz change affects it (ArtsElemListMenu), and the arts in
// a chara's status with their EP cost, greyed where they cannot be cast from the menu now
// (HaveArtsListMenu). Each is active (a cursor the player moves) or inactive (no cursor; the rows
// scroll one at a time under a key-help hint).
#pragma once

#include <cstdint>
#include <functional>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ArtsParam;
struct OrbmentSlotParam;
struct SkillParam;
}  // namespace tenvo::datatable
namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::campmenu {

// How a previewed quartz change affects an art.
enum ArtsChange : int32_t {
  kArtsKept = 0,    // usable now and with the preview (or usable, no preview)
  kArtsGained = 1,  // usable only with the preview
  kArtsLost = 2,    // usable now, not with the preview
  kArtsNone = 3,    // usable neither now nor with the preview
};

class OrbmentMenu::ArtsListMenuBase : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 9;
  static constexpr float kRowPitch = 51.0f;
  static constexpr int32_t kCursorMode = 1;
  static constexpr int32_t kRowMode = kInputModeView;

  // What differs between the two lists' frames.
  struct Look {
    float windowSource[4];
    float windowWidth;
    float headerWidth;
    const char* titleKey;
    const char* subKey;
    int32_t subPivot;
    float subWidth;
    vmath::Vector3 subPosition;
    float scrollBarX;
    float scrollArrowX;
    float cursorWindowWidth;
  };

  // Binds the subtree and applies the look; `sharedCursor` is the screen's common cursor, faded
  // with the list's own one; `onCursorMoved` is called on every cursor move.
  ArtsListMenuBase(vrx::ui::Item* listRoot, const Look& look, vrx::ui::Item* sharedCursor,
                   std::function<void()> onCursorMoved);
  ~ArtsListMenuBase() override;

  void Open(uint32_t flags) override;
  void Close() override;
  // Restarts every row's mark motion when the window scrolled, so that all marks move in step.
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  bool IsFinished() const override;
  // An inactive list keeps its hidden cursor in the middle of the window as the window scrolls.
  void MoveCursor(int32_t delta, bool freshPress) override;

  virtual void PlaceCursor(float seconds);
  // The "pivot" at the end of the cursor's tweens, in the cursor's parent space.
  virtual vmath::Vector3 GetCursorPivotPosition() const;

  // Active: cursor mode, the cursors fade in over `seconds` (out at once without rows), the key
  // help hides. Inactive: row mode, the cursors fade out, the key help shows.
  void SetActive(bool newActive, float seconds);
  bool IsActive() const { return active; }
  int32_t GetChrId() const { return chrId; }

  vrx::ui::Item* window = nullptr;
  vrx::ui::Item* headerWindow = nullptr;
  vrx::ui::Item* title = nullptr;
  vrx::ui::Item* subTitle = nullptr;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* cursorWindow = nullptr;
  vrx::ui::Item* scrollBar = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  vrx::ui::Item* scrollArrow = nullptr;
  vrx::ui::Item* sharedCursor = nullptr;

 protected:
  // Scroll bar, key help and arrow after the rows changed.
  void SetupScrollParts();
  // The cursors' alpha at once (1 when active with rows) and the key help for the mode.
  void ShowCursorsForMode();
  // The row's mark images ("status_add" and "status_sub"), for the motion restart.
  virtual void RestartRowMarks(ui::ListMenuItem* row) = 0;

  int32_t chrId = static_cast<int32_t>(orbment::kNoChara);
  bool active = false;
  std::function<void()> onCursorMoved;
  orbment::SlideFrame slide;
};

class OrbmentMenu::ArtsElemListMenu : public ArtsListMenuBase {
 public:
  class ListMenuItem;

  ArtsElemListMenu(vrx::ui::Item* listRoot, vrx::ui::Item* sharedCursor, std::function<void()> onCursorMoved);
  ~ArtsElemListMenu() override;

  // Every available art of the table as a row, by skill id, then UpdateItems(chara, none, none).
  void CreateItems(uint32_t newChrId);
  // Each row's change state and shown line against `preview` (null: none), with `slot` (null:
  // none) the slot selected on the orbment.
  void UpdateItems(uint32_t newChrId, const datatable::OrbmentSlotParam* slot, const battle::Status* preview);
  // The base's SetActive; made active, the cursor is kept inside the window.
  void SetActive(bool newActive, float seconds);

  // Whether the line exists and each of its element values reaches the art's need.
  static bool IsLineSufficient(const datatable::ArtsParam& art, const battle::Status::LineValues& lines, int32_t line);
  // The line meeting most of the art's non-zero needs, a larger element sum winning ties, 0 when
  // none meets any; 0 without lines.
  static int32_t FindBestLine(const datatable::ArtsParam& art, const battle::Status::LineValues* lines);

 protected:
  void RestartRowMarks(ui::ListMenuItem* row) override;
};

// A row of the element list: the art's icon, name and element needs; never decided.
class OrbmentMenu::ArtsElemListMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  static constexpr orbment::Rgb kStateColors[4] = {{226, 255, 125}, {64, 239, 255}, {220, 65, 65}, {217, 217, 217}};
  static constexpr orbment::Rgb kShadow = {25, 25, 25};

  // Takes the row root; `values` are the line's element values its needs are compared with.
  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::SkillParam& newSkill, const datatable::ArtsParam& newArts,
               uint32_t newChrId, const int32_t values[orbment::kElementCount]);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void SetStatus(ArtsChange newState, const int32_t values[orbment::kElementCount]);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* name = nullptr;
  vrx::ui::Item* gained = nullptr;
  vrx::ui::Item* lost = nullptr;
  const datatable::SkillParam* skill = nullptr;
  const datatable::ArtsParam* arts = nullptr;
  ArtsChange state = kArtsKept;
  uint32_t chrId = orbment::kNoChara;
};

class OrbmentMenu::HaveArtsListMenu : public ArtsListMenuBase {
 public:
  class ListMenuItem;

  // `partyIndex`: -1 the current party list, 0-3 one of the four; its reserve members see every
  // art greyed.
  HaveArtsListMenu(vrx::ui::Item* listRoot, int32_t partyIndex, vrx::ui::Item* sharedCursor,
                   std::function<void()> onCursorMoved);
  ~HaveArtsListMenu() override;

  // The chara's arts (with `preview`, also those it would gain), gained first, then lost, then the
  // rest, arts usable from the menu first within each, then by skill id. Nothing without a roster
  // record. `resetTop` puts the window at the top, else it keeps its place as far as it can.
  void SetupItems(uint32_t newChrId, const battle::Status* preview, bool resetTop);
  // Greys, while the list is active, every art that cannot be cast from the menu now; clears the
  // grey first, so an art that became castable is shown normally again.
  void UpdateUsable();
  // The skill of the cursor row; null without rows.
  const datatable::SkillParam* GetCursorSkill() const;

  int32_t partyIndex = -1;
  const fieldmap::Party* party = nullptr;

 protected:
  void RestartRowMarks(ui::ListMenuItem* row) override;
};

// A row of the usable-arts list: the art's icon, name, EP cost and gained or lost mark.
class OrbmentMenu::HaveArtsListMenu::ListMenuItem : public ui::ListMenuItem {
 public:
  static constexpr orbment::Rgb kStateColors[3] = {{26, 1, 1}, {25, 161, 232}, {211, 76, 74}};

  ListMenuItem(vrx::ui::Item* rowRoot, const datatable::SkillParam& newSkill, ArtsChange newState, uint32_t newChrId);
  ~ListMenuItem() override;
  ListMenuItem(const ListMenuItem&) = delete;
  ListMenuItem& operator=(const ListMenuItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  // Greyed: grey name and cost, no marks, the cover shown; else the state's colours and mark.
  void Refresh() override;

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* cover = nullptr;
  vrx::ui::Item* name = nullptr;
  vrx::ui::Item* ep = nullptr;
  vrx::ui::Item* gained = nullptr;
  vrx::ui::Item* lost = nullptr;
  const datatable::SkillParam* skill = nullptr;
  ArtsChange state = kArtsKept;
  uint32_t chrId = orbment::kNoChara;
  // The cost the battle would ask: {CP, EP}.
  int32_t cost[2] = {0, 0};
};

}  // namespace tenvo::campmenu
