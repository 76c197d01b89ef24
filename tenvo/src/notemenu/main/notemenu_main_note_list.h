// The main note's two lists: the quest list under its category tabs (category 0 the top page,
// the others the quests the player knows of, grouped under main and sub headings), and the
// selected quest's progress log, one row per line of its reached steps, shown from its end.
#pragma once

#include <cstdint>
#include <functional>

#include "notemenu/main/notemenu_main_note.h"
#include "notemenu/notemenu_note_page.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::datatable {
struct QuestTitle;
}

namespace tenvo::notemenu {

namespace main_note {

inline constexpr int32_t kVisibleRows = 15;
inline constexpr float kRowPitch = 55.0f;
inline constexpr int32_t kInputMode = 1;
inline constexpr int32_t kRecordRows = 20;
inline constexpr float kRecordPitch = 40.0f;
inline constexpr int32_t kRecordInputMode = 7;
inline constexpr float kScrollBarLength = 825.0f;
inline constexpr float kScrollThumbMin = 10.0f;

}  // namespace main_note

// A quest row or a heading: the quest id (0 in headings), the title's kind flags (of the group a
// heading introduces) and how many quest rows came before it.
class MainNote::ListItemBase : public NoteListRow {
 public:
  ListItemBase(vrx::ui::Item* rowItem, int32_t questId, int32_t kindGroup, int32_t rowOrdinal);
  void OnFocus() override {}
  void OnUnfocus() override {}
  int32_t quest;
  int32_t group;
  int32_t ordinal;
};

// A quest: its title and its mark (failed, reported or cleared); deciding on it is refused.
class MainNote::ListItem : public ListItemBase {
 public:
  ListItem(vrx::ui::Item* rowItem, const datatable::QuestTitle& title, int32_t rowOrdinal);
  void OnFocus() override;
  void OnUnfocus() override;
};

// A heading the cursor skips.
class MainNote::ListSeparateItem : public ListItemBase {
 public:
  ListSeparateItem(vrx::ui::Item* rowItem, int32_t kindGroup);
};

class MainNote::TabItem : public NoteTabItem {
 public:
  TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* text, const char* ruby);
  uint8_t categoryId;
};

class MainNote::RecordListItem : public NoteListRow {
 public:
  RecordListItem(vrx::ui::Item* rowItem, const char* line);
  void OnFocus() override {}
  void OnUnfocus() override {}
};

class MainNote::ListMenu : public ui::ListMenuBase {
 public:
  using Callback = std::function<void()>;

  // Builds the strip and the rows on "list_root": the opener's quest (when it has a title row)
  // chooses its own category, else the page record's category and quest do.
  ListMenu(vrx::ui::Item* listRoot, int32_t initialQuest, const MainNoteMemory& memory, Callback onChanged);

  void Update(float dt) override;
  void OnNotify(int32_t kind) override;
  // The tabs of category 0 and of every category with a listed quest; the tab of `category` is
  // current, else the tab at that index clamped to the strip.
  void BuildTabs(int32_t category);
  // The listed quests of category c (none for 0) in table order, a heading before each change of
  // group; the cursor on quest q, else on row 1.
  void BuildRows(int32_t category, int32_t quest);

  TabItem* GetCurrentTab() const { return CurrentNoteTab<TabItem>(*this); }
  // The current tab's category (0 without tabs) and the cursor row's quest (0 without rows).
  int32_t GetCategory() const;
  int32_t GetQuest() const;
  vrx::ui::Item* GetCursor() const { return cursor_; }
  vrx::ui::Item* GetScrollArrow() const { return scrollArrow_; }

 private:
  void ShowScrollArrow();

  vrx::ui::Item* cursor_ = nullptr;
  vrx::ui::Item* scrollArrow_ = nullptr;
  vrx::ui::Item* buttonLeft_ = nullptr;
  vrx::ui::Item* buttonRight_ = nullptr;
  vrx::ui::Item* tabRoot_ = nullptr;
  vrx::ui::Item* scrollBar_ = nullptr;
  vrx::ui::Item* rowTemplate_ = nullptr;
  vrx::ui::Item* headingTemplate_ = nullptr;
  Callback callback_;
};

// The progress log on "record_list".
class MainNote::RecordListMenu : public ui::ListMenuBase {
 public:
  explicit RecordListMenu(vrx::ui::Item* recordRoot);
  // Refills the log with the lines of the quest's reached steps whose flags are set; empty for a
  // quest without a title row.
  void SetQuest(int32_t quest);
  int32_t GetQuest() const { return quest_; }
  vrx::ui::Item* GetScrollBar() const { return scrollBar_; }

 private:
  vrx::ui::Item* rowTemplate_ = nullptr;
  vrx::ui::Item* scrollBar_ = nullptr;
  vrx::ui::Item* keyHelp_ = nullptr;
  int32_t quest_ = -1;
};

}  // namespace tenvo::notemenu
