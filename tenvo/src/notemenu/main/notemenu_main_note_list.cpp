/*
 * Builds the category tabs, the quest rows of the current tab and the progress log of the selected
 * quest, all from clones of layout templates. ListMenu makes its tabs first and then the rows for
 * the tab that became current; a later tab change rebuilds the rows. Cursor and tab changes end in
 * the page's callback, which reads the category and quest back from the list, so the rows must be
 * finished before it runs. RecordListMenu has no link to the quest list and is refilled by the
 * page through SetQuest. The main_note helpers answer flag and quest state questions for both
 * lists and for the page.
 */
#include "notemenu/main/notemenu_main_note_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/math/vrx_math.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_utf8.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_tab_control.h"

namespace tenvo::notemenu {
namespace {

// Row looks of main and sub quests: the sprite rectangle's y and width, focused and not.
constexpr float kMainRowFocusedY = 1065.0f;
constexpr float kMainRowUnfocusedY = 1005.0f;
constexpr float kSubRowFocusedY = 1185.0f;
constexpr float kSubRowUnfocusedY = 1125.0f;
// A focused row is 45 units wider than an unfocused one, for main and sub quests alike.
constexpr float kMainRowFocusedWidth = 360.0f;
constexpr float kMainRowUnfocusedWidth = 315.0f;
// The first row is compared with this group, that of an unlisted quest: it always gets a heading.
constexpr int32_t kMainFirstGroup = 1;
constexpr uint32_t kMainNoteMainHeading = vrx::NameHash("TXT_NOTE_MAIN_MAIN_QUEST");
constexpr uint32_t kMainNoteSubHeading = vrx::NameHash("TXT_NOTE_MAIN_SUB_QUEST");

// Chooses the mark's picture by scrolling its texture in x, one cell per whole number.
void SetMainMarkCell(vrx::ui::Item* item, float cell) {
  if (vrx::ui::Sprite* sprite = NoteSprite(item)) sprite->textureScroll.Set(vrx::Vector2(cell, 0.0f));
}

const datatable::QuestTable* MainListQuests() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetQuestTable() : nullptr;
}

}  // namespace

namespace main_note {

// A caller for which flag 0 means "no condition" has to test for 0 itself, as GetDeadlineKind
// does.
bool IsFlagSet(uint16_t flag) { return flag != 0 && scenario::GetFlag(flag); }

// A quest without a record also gives 0, so callers can test bits without asking whether a record
// exists.
uint8_t QuestState(int32_t quest) {
  const quest::Manager* quests = quest::Manager::GetInstance();
  if (quests == nullptr || quest < 0 || static_cast<uint32_t>(quest) >= quest::kQuestCount) return 0;
  const quest::QuestRecord* record = quests->quests.Find(static_cast<uint32_t>(quest));
  return record != nullptr ? record->state : 0;
}

bool IsListedQuest(const datatable::QuestTitle& title) {
  return (title.kindFlags & kKindUnlisted) == 0 && title.id < quest::kQuestCount &&
         (QuestState(title.id) & quest::kQuestKnown) != 0;
}

void AppendLine(char* text, const char* line) {
  const size_t used = std::strlen(text);
  if (used + 1 >= kTextCapacity) return;
  // Leaves a byte for the terminator. With 2040 bytes used there is room for 7, so a 20-letter
  // line is cut to 7.
  const size_t room = kTextCapacity - 1 - used;
  const size_t length = vrx::GetUTF8PrefixLength(line != nullptr ? line : "", room);
  std::memcpy(text + used, line, length);
  text[used + length] = '\0';
  // The newline needs a byte of its own. Text ending at 2046 gets it there, with the terminator in
  // the last byte, 2047; a text of 2047 bytes goes without.
  if (used + length < kTextCapacity - 1) {
    text[used + length] = '\n';
    text[used + length + 1] = '\0';
  }
}

}  // namespace main_note

using main_note::QuestState;

// ---- Rows and tabs ----

MainNote::ListItemBase::ListItemBase(vrx::ui::Item* rowItem, int32_t questId, int32_t kindGroup, int32_t rowOrdinal)
    : NoteListRow(rowItem), quest(questId), group(kindGroup), ordinal(rowOrdinal) {
  SetNoteShown(item, true);
  id = questId;
}

MainNote::ListItem::ListItem(vrx::ui::Item* rowItem, const datatable::QuestTitle& title, int32_t rowOrdinal)
    : ListItemBase(rowItem, title.id, title.kindFlags, rowOrdinal) {
  flags |= kFlagNotSelectable;
  SetNoteText(NoteChild(item, "text"), title.string8);
  const uint8_t state = QuestState(title.id);
  vrx::ui::Item* mark = NoteChild(item, "mark");
  // The first matching bit decides, so a failed quest shows cell 0 whatever else is set. A quest
  // that is only known or started gives -1.
  const float cell = (state & quest::kQuestFailed) != 0     ? 0.0f
                     : (state & quest::kQuestReported) != 0 ? 1.0f
                     : (state & quest::kQuestCleared) != 0  ? 2.0f
                                                            : -1.0f;
  // Otherwise the mark keeps its layout state.
  if (cell >= 0.0f) {
    SetNoteShown(mark, true);
    SetMainMarkCell(mark, cell);
  }
}

void MainNote::ListItem::OnFocus() {
  // The group holds the title's whole kind flags, so the main quest bit is tested and not the
  // value compared.
  const bool main = (group & main_note::kKindMainQuest) != 0;
  SetRowSpriteLook(item, main ? kMainRowFocusedY : kSubRowFocusedY, kMainRowFocusedWidth);
}

void MainNote::ListItem::OnUnfocus() {
  const bool main = (group & main_note::kKindMainQuest) != 0;
  SetRowSpriteLook(item, main ? kMainRowUnfocusedY : kSubRowUnfocusedY, kMainRowUnfocusedWidth);
}

MainNote::ListSeparateItem::ListSeparateItem(vrx::ui::Item* rowItem, int32_t kindGroup)
    : ListItemBase(rowItem, 0, kindGroup, 0) {
  // Unlike quest rows, headings also carry kFlagSkipped, which keeps the cursor off them; their
  // quest is 0.
  flags |= kFlagNotSelectable | kFlagSkipped;
  Refresh();
  SetNoteKeyText(NoteChild(item, "text"),
                 (kindGroup & main_note::kKindMainQuest) != 0 ? kMainNoteMainHeading : kMainNoteSubHeading);
}

// Keeps the category's id and not its position, because categories without listed quests get no
// tab and the two then differ.
MainNote::TabItem::TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* text, const char* ruby)
    : NoteTabItem(tabItem), categoryId(id) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), text);
  SetNoteText(NoteChild(item, "ruby"), ruby);
}

MainNote::RecordListItem::RecordListItem(vrx::ui::Item* rowItem, const char* line) : NoteListRow(rowItem) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), line);
}

// ---- The quest list ----

MainNote::ListMenu::ListMenu(vrx::ui::Item* listRoot, int32_t initialQuest, const MainNoteMemory& memory,
                             Callback onChanged)
    : callback_(std::move(onChanged)) {
  const NoteListControls controls = BindNoteListControls(listRoot);
  cursor_ = controls.cursor;
  // Stays hidden until BuildRows has a row to put it on, which is not the case on the top page's
  // tab.
  SetNoteShown(cursor_, false);
  scrollArrow_ = controls.scrollArrow;
  tabRoot_ = controls.tabRoot;
  buttonLeft_ = controls.buttonLeft;
  buttonRight_ = controls.buttonRight;
  scrollBar_ = NoteChild(listRoot, "scroll_bar");
  SetupList(listRoot, main_note::kVisibleRows, main_note::kRowPitch);
  rowTemplate_ = NoteChild(listRoot, "item_template");
  headingTemplate_ = NoteChild(listRoot, "separate_template");
  topMargin = 1;
  bottomMargin = 1;
  inputMode = main_note::kInputMode;
  int32_t category = memory.category;
  int32_t quest = memory.quest;
  // A given quest replaces both saved values, so that the tab opened is the one that lists it. An
  // unknown id leaves the saved ones.
  if (initialQuest != NoteMenu::kNoPage) {
    if (const datatable::QuestTitle* title = quest::Manager::FindTitle(static_cast<uint32_t>(initialQuest))) {
      // FindTitle compares the low 16 bits: only the very id is this quest.
      if (title->id == static_cast<uint32_t>(initialQuest)) {
        category = title->noteCategory;
        quest = initialQuest;
      }
    }
  }
  BuildTabs(category);
  // Uses the tab that really became current, which can differ from the category asked for. Without
  // tabs there are no rows either.
  if (const TabItem* tab = GetCurrentTab()) BuildRows(tab->categoryId, quest);
  SetMouseWheelItem(NoteChild(listRoot, "scroll_area"));
  if (scrollArrow_ != nullptr) BindScrollArrow(scrollArrow_);
}

void MainNote::ListMenu::BuildTabs(int32_t category) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  // The first function decides whether a category gets a tab, the second makes it.
  const int32_t found = BuildNoteTabs<TabItem>(
      *this, tabRoot_, table->GetMainCategoryCount(), category,
      [table](uint32_t c) {
        const uint8_t id = table->GetMainCategory(c).id;
        // Category 0 is the top page, which has no quests and must not be dropped for that.
        if (id == 0) return true;
        for (uint32_t i = 0; i < quest::Manager::GetTitleCount(); ++i) {
          const datatable::QuestTitle* title = quest::Manager::GetTitle(i);
          if (title->noteCategory == id && main_note::IsListedQuest(*title)) return true;
        }
        return false;
      },
      [table](uint32_t c, vrx::ui::Item* copy) {
        const datatable::NoteMainCategory& row = table->GetMainCategory(c);
        return new TabItem(copy, row.id, row.name, row.ruby);
      });
  if (found < 0) return;
  // The saved category's own tab; a category without one (outside input) takes the tab at its
  // index, clamped to the strip.
  int32_t current = std::max(category, 0);
  // Turns a category id into a tab index: with tabs for ids 0, 2 and 5, a saved category 5 gives
  // index 2. The cast holds because the tabs are made as TabItem above.
  for (uint64_t i = 0; i < tabControll->tabs.GetCount(); ++i) {
    if (static_cast<const TabItem*>(tabControll->tabs[i])->categoryId == category) current = static_cast<int32_t>(i);
  }
  PlaceNoteTabs(*tabControll, current, tabRoot_, buttonLeft_, buttonRight_, inputEnabled);
}

void MainNote::ListMenu::BuildRows(int32_t category, int32_t quest) {
  // Comes before the test for category 0, so the top page has no cursor row and GetQuest gives 0
  // there.
  ClearItems();
  if (category == 0) return;
  int32_t previousGroup = kMainFirstGroup;
  int32_t ordinal = 0;
  int32_t cursorRow = -1;
  for (uint32_t i = 0; i < quest::Manager::GetTitleCount(); ++i) {
    const datatable::QuestTitle* title = quest::Manager::GetTitle(i);
    if (title->noteCategory != category || !main_note::IsListedQuest(*title)) continue;
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy == nullptr) continue;
    auto* row = new ListItem(copy, *title, ordinal++);
    // Each row starts in the unfocused look; the cursor's row is given the focused one at the end.
    row->OnUnfocus();
    // A heading goes in wherever the kind differs from the row before: kinds 2, 2, 0 give heading,
    // row, row, heading, row. The rows keep the title table's order, so a kind that returns later
    // gets another heading.
    if (GetRowCount() == 0 || row->group != previousGroup) {
      vrx::ui::Item* heading = CloneNoteItem(headingTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
      if (heading != nullptr) AddItem(new ListSeparateItem(heading, row->group));
    }
    previousGroup = row->group;
    // Taken after the heading and before AddItem, so the count is the index this row will get: 4
    // for the last quest of kinds 2, 2, 0. A quest of 0 or -1 asks for no particular row.
    if (cursorRow < 0 && quest > 0 && row->quest == quest) cursorRow = GetRowCount();
    AddItem(row);
  }
  if (GetRowCount() == 0) return;
  if (scrollBar_ != nullptr) {
    const vmath::Vector3 at = scrollBar_->translation.current;
    SetupScrollBar(scrollBar_, at.x, at.y, main_note::kScrollBarLength, main_note::kScrollThumbMin);
  }
  topMargin = 1;
  bottomMargin = 1;
  // Row 1 is the first quest, right after the first heading.
  SetCursorIndex(cursorRow >= 0 ? cursorRow : std::min(1, GetRowCount() - 1), -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  MoveCursorItem(*this, cursor_);
  SetNoteShown(cursor_, true);
  ShowScrollArrow();
}

int32_t MainNote::ListMenu::GetCategory() const {
  const TabItem* tab = GetCurrentTab();
  return tab != nullptr ? tab->categoryId : 0;
}

int32_t MainNote::ListMenu::GetQuest() const {
  // The cast holds because BuildRows adds only ListItem and ListSeparateItem, both of which derive
  // from ListItemBase.
  const auto* row = static_cast<const ListItemBase*>(GetCursorItem());
  return row != nullptr ? row->quest : 0;
}

// Shown while rows remain below the view. With 12 rows and 8 visible it shows for top rows 0 to 3
// and goes at 4; with fewer rows than fit, the difference is negative and it stays hidden.
void MainNote::ListMenu::ShowScrollArrow() { SetNoteShown(scrollArrow_, topIndex < GetRowCount() - visibleRows); }

void MainNote::ListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  RestoreNoteTabShoulder(*this);
}

void MainNote::ListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    sound::PlaySE(kSeNoteCursor);
    MoveCursorItem(*this, cursor_);
    ShowScrollArrow();
    if (callback_) callback_();
    return;
  }
  if (kind != kNotifyTabChanged) return;
  sound::PlaySE(kSeNoteTab);
  sound::PlaySE(kSeNoteTabTurn);
  // With -1 no quest is looked for, so the cursor goes to the new tab's first quest.
  BuildRows(GetCategory(), -1);
  ShowScrollArrow();
  const bool rows = GetRowCount() > 0;
  if (rows) MoveCursorItem(*this, cursor_);
  // BuildRows returns early when there are no rows and leaves the cursor and scroll bar as they
  // were, so they are hidden here.
  SetNoteShown(cursor_, rows);
  if (!rows) SetNoteShown(scrollBar_, false);
  // Last, because the page reads the new cursor row's quest in this call.
  if (callback_) callback_();
}

// ---- The progress log ----

MainNote::RecordListMenu::RecordListMenu(vrx::ui::Item* recordRoot) {
  SetupList(recordRoot, main_note::kRecordRows, main_note::kRecordPitch);
  topMargin = 1;
  bottomMargin = 1;
  inputMode = main_note::kRecordInputMode;
  scrollTime = 0.0f;
  rowTemplate_ = NoteChild(recordRoot, "item_template");
  scrollBar_ = NoteChild(recordRoot, "scroll_bar");
  keyHelp_ = NoteFind(scrollBar_, "scroll_keyhelp");
  SetMouseWheelItem(NoteChild(recordRoot, "scroll_area"));
}

void MainNote::RecordListMenu::SetQuest(int32_t quest) {
  // Cleared before the checks, so an unknown quest leaves an empty log and not the lines of the
  // quest before.
  ClearItems();
  const datatable::QuestTable* table = MainListQuests();
  const datatable::QuestTitle* title = quest >= 0 ? quest::Manager::FindTitle(static_cast<uint32_t>(quest)) : nullptr;
  if (table == nullptr || title == nullptr || title->id != static_cast<uint32_t>(quest)) {
    SetNoteShown(scrollBar_, false);
    return;
  }
  quest_ = quest;
  const quest::Manager* quests = quest::Manager::GetInstance();
  const quest::QuestRecord* record = quests != nullptr ? quests->quests.Find(static_cast<uint32_t>(quest)) : nullptr;
  // The step texts are joined first and split afterwards, so a text with a newline inside becomes
  // two rows. The buffer also limits the whole log to 2047 bytes.
  char text[main_note::kTextCapacity] = {};
  for (uint32_t slot = 0; record != nullptr && slot < quest::kStepSlotCount; ++slot) {
    const uint16_t step = record->GetStep(slot);
    if (step == quest::kEmptyStepSlot) break;
    const datatable::QuestText* row = table->FindQuestText(static_cast<uint32_t>(quest), step);
    if (row != nullptr && main_note::IsFlagSet(row->reachFlag)) main_note::AppendLine(text, row->text);
  }
  // One row per line; a line longer than a row holds is cut at a whole character.
  const char* start = text;
  // "a\\nb\\n" gives two rows: after the second newline, start stands on the terminator and the
  // loop ends.
  while (*start != '\0') {
    const char* end = std::strchr(start, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    char line[main_note::kLineCapacity] = {};
    // Keeps up to 511 bytes. The next row starts after the newline, so the rest of a longer line
    // is dropped and not carried over.
    const size_t kept = vrx::GetUTF8PrefixLength(start, std::min(length, sizeof line - 1));
    std::memcpy(line, start, kept);
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy != nullptr) AddItem(new RecordListItem(copy, line));
    // The last line has no newline when AppendLine filled the buffer to its end.
    if (end == nullptr) break;
    start = end + 1;
  }
  if (GetRowCount() > 0) {
    if (scrollBar_ != nullptr) {
      const vmath::Vector3 at = scrollBar_->translation.current;
      SetupScrollBar(scrollBar_, at.x, at.y, main_note::kScrollBarLength, main_note::kScrollThumbMin);
    }
    topMargin = 1;
    bottomMargin = 1;
    // The log shows its end.
    SetCursorIndex(GetRowCount() - 1, -1, false);
    // Has to follow SetupScrollBar, as the position depends on the thumb's height: a thumb 60 high
    // puts the key help at y 25.
    if (keyHelp_ != nullptr && scrollThumb != nullptr) {
      vmath::Vector3 at = keyHelp_->translation.current;
      at.y = ui::GetItemHeight(scrollThumb) * 0.5f - 5.0f;
      keyHelp_->translation.Set(at);
    }
  }
  // A log of exactly kRecordRows lines fits and needs no bar; an empty one hides it too.
  SetNoteShown(scrollBar_, GetRowCount() > main_note::kRecordRows);
}

}  // namespace tenvo::notemenu
