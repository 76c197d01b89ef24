// The achievement page's play-record list: a header row, then one row per play record in table
// order with its grade icon once earned (scenario flag 8000 + its index, for the first 100), its
// name and description; a secret record not yet earned shows a placeholder in both lines. Read
// only. Bound to a clone of the layout's "list_template", as the achievement list, whose tab
// strip it hides (the page counter stays).
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::campmenu {

class AchievementMenu::RecordItem : public ui::ListMenuItem {
 public:
  // Takes the row root.
  RecordItem(const datatable::PlayRecordData* row, vrx::ui::Item* rowRoot, bool earned);
  ~RecordItem() override;
  RecordItem(const RecordItem&) = delete;
  RecordItem& operator=(const RecordItem&) = delete;

  vrx::ui::Item* GetItem() override { return root; }
  void OnFocus() override;
  void OnUnfocus() override;

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* select = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  const datatable::PlayRecordData* data = nullptr;
  int32_t ordinal = 0;
  bool focused = false;
  bool earned = false;
};

class AchievementMenu::RecordListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 7;
  static constexpr float kRowPitch = 110.0f;
  static constexpr uint32_t kFirstEarnedFlag = 8000;
  static constexpr uint32_t kLastEarnedIndex = 99;
  // While set, secret records show their own texts.
  static constexpr uint32_t kFlagShowSecrets = 304;

  RecordListMenu(vrx::ui::Item* listRoot, std::function<void()> onCursorMoved);
  ~RecordListMenu() override;

  void BuildList();
  void UpdateCursor(float time);
  void UpdatePageCounter();
  vmath::Vector3 GetCursorPivotPosition() const;
  void Update(float dt) override;
  void OnNotify(int32_t kind) override;
  // The focused record; null on the header.
  RecordItem* GetCursorRow() const;
  int32_t CountRecords() const;
  // Whether the record's texts are hidden behind the placeholder.
  static bool IsHidden(const datatable::PlayRecordData& row, bool earned);

  std::function<void()> onCursorMoved;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Item* upArrow = nullptr;
  vrx::ui::Item* downArrow = nullptr;
  vrx::ui::Item* leftButton = nullptr;
  vrx::ui::Item* rightButton = nullptr;

 private:
  void HideTabStrip();
};

}  // namespace tenvo::campmenu
