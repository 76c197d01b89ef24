// The quest board's grid: one row per offered quest in four columns, cloned from the layout's
// "item_template" and placed at the layout's list points, the cursor that follows the current row,
// the player's moves and decisions, and the take action. The board (tenvo::quest::Check) owns it;
// without a layout the rows have no items and the grid still moves and takes quests.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::quest {

class Check;
class Manager;

// A deadline flag of 0 counts as reached, as a set one does.
bool IsFlagSetOrNone(uint16_t flag);
// The board's cancel this frame (the cancel action's pad button and keys, or Escape) and its
// confirm (action 20), by the menus' input or the quest link.
bool IsBoardCancelPressed();
bool IsBoardConfirmPressed();

class BoardListMenu {
 public:
  static constexpr int32_t kColumns = 4;
  static constexpr float kCursorTime = 0.1f;

  // A quest's row: its frame, check, name, board mark, deadline, new and report marks.
  class QuestItem : public ui::ListMenuItem {
   public:
    // Takes ownership of `root` (may be null); the row shows the quest's record as it is now.
    QuestItem(Manager* quests, uint32_t quest, vrx::ui::Item* root);
    ~QuestItem() override;
    vrx::ui::Item* GetItem() override { return root_; }
    void OnFocus() override;
    void OnUnfocus() override;
    // Takes the quest: Accepted, its accept flag set, and started once the list goes when its
    // accept flag is the one it starts with.
    void Accept();
    uint32_t GetQuest() const { return quest_; }
    bool StartsOnClose() const { return startOnClose_; }
    vrx::ui::Item* GetCursorPoint() const { return cursorPoint_; }

   private:
    Manager* quests_;
    uint32_t quest_;
    vrx::ui::Item* root_;
    vrx::ui::Item* frame_ = nullptr;
    vrx::ui::Item* questMark_ = nullptr;
    vrx::ui::Item* newMark_ = nullptr;
    vrx::ui::Item* cursorPoint_ = nullptr;
    bool startOnClose_ = false;
  };

  BoardListMenu(Check* owner, Manager* quests);
  // Starts the quests taken whose start comes with the board's end.
  ~BoardListMenu();
  BoardListMenu(const BoardListMenu&) = delete;
  BoardListMenu& operator=(const BoardListMenu&) = delete;

  // Builds the rows of the owner's quests under "quest_list" of the layout root (null: rows without
  // items), focuses row 0 and skips the next frame's input.
  void Build(vrx::ui::Item* layoutRoot);
  // The frame: the input while enabled (after one skipped frame), then the rows at their points.
  void Update(float dt);
  void SetInputEnable(bool enable);
  bool IsInputEnabled() const { return inputEnabled_; }
  // Cursor moved (0) and decided (5) act; the others are ignored.
  void Notify(int32_t event);
  // Grid moves of the cursor (direction -1 or +1); wrap lets a move leave the grid's edge.
  void MoveRow(int32_t direction, bool wrap);
  void MoveColumn(int32_t direction, bool wrap);
  // The cursor item to the current row's list point plus its "cursor_point", over `time` (at once
  // for 0 or less), and its mark's alpha by whether the quest is taken.
  void MoveCursorTo(float time);
  void ShowCursor();
  int32_t GetCursor() const { return cursor_; }
  const vrx::Array<QuestItem*>& GetRows() const { return rows_; }

 private:
  void HandleInput();
  void SelectRow(int32_t index);
  vmath::Vector3 ListPoint(int32_t index) const;
  int32_t RowCount() const;
  QuestItem* CurrentRow() const;

  Check* owner_;
  Manager* quests_;
  vrx::ui::Item* cursorItem_ = nullptr;
  vrx::ui::Item* cursorMark_ = nullptr;
  vrx::ui::Item* listRoot_ = nullptr;
  vrx::ui::Item* listPoints_ = nullptr;
  vrx::ui::Item* rowHolder_ = nullptr;
  vrx::Array<QuestItem*> rows_;
  int32_t cursor_ = 0;
  bool skipNextInput_ = false;
  bool decided_ = false;
  bool inputEnabled_ = false;
};

}  // namespace tenvo::quest
