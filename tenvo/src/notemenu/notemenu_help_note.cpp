/*
 * Runs the help page of the notebook: a list of unlocked help topics or tips under category tabs,
 * beside a help window showing the row under the cursor. The page's state machine waits for the
 * layout, builds the list, plays the opening clip, updates the list until the close rule ends it,
 * then plays the closing clip. Control passes both ways through callbacks: a cursor or tab change
 * in the list reopens the window on a page, and paging beyond a topic's ends in the window moves
 * the list's cursor. The data tables and scenario flags decide what is listed, and the save data
 * supplies the starting topic and page when none is requested.
 */
#include "notemenu/notemenu_help_note.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/math/vrx_math.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_help_window.h"
#include "ui/list/ui_tab_control.h"

namespace tenvo::notemenu {
namespace {

constexpr int32_t kHelpVisibleRows = 15;
constexpr float kHelpRowPitch = 55.0f;
constexpr float kHelpTabPitch = 152.0f;
constexpr float kHelpTabStep = 150.0f;
constexpr float kHelpScrollBarLength = 825.0f;
constexpr float kHelpScrollThumbMin = 10.0f;
constexpr float kHelpRowFocusedY = 1065.0f;
constexpr float kHelpRowFocusedWidth = 360.0f;
constexpr float kHelpRowUnfocusedY = 1005.0f;
constexpr float kHelpRowUnfocusedWidth = 320.0f;
// The list's input mode beside a tip's single page, and beside a topic's pages (left and right
// page the window).
constexpr int32_t kHelpInputTip = 1;
constexpr int32_t kHelpInputTopic = 4;
constexpr float kHelpBarsTime = 0.2f;
constexpr float kHelpBarsDepth = 300.0f;
constexpr int32_t kHelpAllBars = 2;
// The battle's help note lists only these categories.
constexpr int32_t kBattleCategories[] = {2, 5};

// Null when the table manager does not exist, so callers test the result before reading rows.
const datatable::HelpTable* HelpRows() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetHelpTable() : nullptr;
}

const datatable::TipsTable* TipsRows() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetTipsTable() : nullptr;
}

// Flag 0 means "no flag" and counts as not set here. A tip with both flags 0 is therefore never
// listed, whereas a help topic with flag 0 is always listed.
bool HelpFlagSet(uint16_t flag) { return flag != 0 && scenario::GetFlag(flag); }

// A topic is listed while its flag is 0 or set; a tip while either of its flags is set.
bool IsTopicShown(const datatable::HelpTitle& title) { return title.readFlag == 0 || scenario::GetFlag(title.readFlag); }
bool IsTipShown(const datatable::TipsTableData& tip) { return HelpFlagSet(tip.unlockFlag) || HelpFlagSet(tip.gameFlag); }

// Returns a pointer into the table, or null when the table is absent or no row has this id.
// BuildList then shows an empty heading.
const datatable::NoteHelpCategory* FindHelpCategory(int32_t id) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  for (uint32_t i = 0; table != nullptr && i < table->GetHelpCategoryCount(); ++i) {
    if (table->GetHelpCategory(i).id == id) return &table->GetHelpCategory(i);
  }
  return nullptr;
}

}  // namespace

// ---- Rows and tabs ----

HelpNote::ListItemBase::ListItemBase(vrx::ui::Item* rowItem, int32_t topicId, bool tip)
    : NoteListRow(rowItem), topic(topicId), isTip(tip) {
  SetNoteShown(item, true);
  id = topicId;
}

// The heading gets topic -1, which ShowCurrentTopic rejects, so it can never open a page in the
// help window.
HelpNote::ListSeparateItem::ListSeparateItem(vrx::ui::Item* rowItem, const char* heading)
    : ListItemBase(rowItem, -1, false) {
  flags |= kFlagNotSelectable | kFlagSkipped;
  Refresh();
  SetNoteText(NoteChild(item, "text"), heading);
}

HelpNote::ListItem::ListItem(vrx::ui::Item* rowItem, int32_t topicId, bool tip, int32_t key, const char* title)
    : ListItemBase(rowItem, topicId, tip), sortKey(key) {
  // A topic row carries only one of the heading's two flags. It lacks kFlagSkipped, so the cursor
  // can rest on it.
  flags |= kFlagNotSelectable;
  Refresh();
  SetNoteText(NoteChild(item, "text"), title);
}

void HelpNote::ListItem::OnFocus() { SetRowSpriteLook(item, kHelpRowFocusedY, kHelpRowFocusedWidth); }

void HelpNote::ListItem::OnUnfocus() { SetRowSpriteLook(item, kHelpRowUnfocusedY, kHelpRowUnfocusedWidth); }

HelpNote::TabItem::TabItem(vrx::ui::Item* tabItem, uint8_t id, const char* text, const char* ruby)
    : NoteTabItem(tabItem), categoryId(id) {
  SetNoteShown(item, true);
  SetNoteText(NoteChild(item, "text"), text);
  SetNoteText(NoteChild(item, "ruby"), ruby);
}

// Uses the same flag tests as BuildList, so a tab's presence follows from what is unlocked at that
// moment. Help titles are searched first; the tips table is read only for categories of
// kFirstTipsCategory or more.
bool HelpNote::IsCategoryAvailable(int32_t category) {
  if (const datatable::HelpTable* help = HelpRows()) {
    for (uint32_t i = 0; i < help->GetSlotRowCount(datatable::HelpTable::kHelpTitle); ++i) {
      const auto& title = help->SlotRow<datatable::HelpTitle>(datatable::HelpTable::kHelpTitle, i);
      if (title.category == category && IsTopicShown(title)) return true;
    }
  }
  if (category < kFirstTipsCategory) return false;
  const datatable::TipsTable* tips = TipsRows();
  for (uint32_t i = 0; tips != nullptr && i < tips->GetCount(); ++i) {
    if (tips->Row(i).category == category && IsTipShown(tips->Row(i))) return true;
  }
  return false;
}

// ---- The list ----

HelpNote::ListMenu::ListMenu(vrx::ui::Item* listRoot, vrx::ui::Layout* layout, int32_t variant, int32_t startTopic,
                             Callback onTopic)
    : callback(std::move(onTopic)), variant_(variant) {
  const NoteListControls controls = BindNoteListControls(listRoot);
  cursor_ = controls.cursor;
  scrollArrow_ = controls.scrollArrow;
  tabRoot_ = controls.tabRoot;
  buttonLeft_ = controls.buttonLeft;
  buttonRight_ = controls.buttonRight;
  scrollBar_ = NoteChild(listRoot, "scroll_bar");
  SetupList(listRoot, kHelpVisibleRows, kHelpRowPitch);
  rowTemplate_ = NoteChild(listRoot, "item_template");
  headingTemplate_ = NoteChild(listRoot, "separate_template");
  topMargin = 1;
  bottomMargin = 1;
  int32_t category = -1;
  int32_t topic = startTopic;
  // Without a requested topic, the category and topic come from the save record kept for this
  // variant. A category of -1, from a missing save or an unknown topic id, names no tab, and the
  // strip falls back to its first one.
  if (startTopic == NoteMenu::kNoPage) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    const savedata::LastHelpRecord* record =
        save != nullptr ? &save->lastHelp[variant == 1 ? savedata::kLastHelpBattle : savedata::kLastHelpField] : nullptr;
    category = record != nullptr ? record->category : -1;
    topic = record != nullptr ? record->id : -1;
  } else if (const datatable::HelpTable* help = HelpRows()) {
    const datatable::HelpTitle* title = help->FindTitle(static_cast<uint32_t>(startTopic));
    category = title != nullptr ? title->category : -1;
  }
  BuildTabs(category);
  if (const TabItem* tab = GetCurrentTab()) BuildList(tab->categoryId, topic);
  if (layout != nullptr) SetMouseWheelItem(NoteFind(layout, "scroll_area"));
  if (scrollArrow_ != nullptr) BindScrollArrow(scrollArrow_);
}

// Creates the tabs, selects the current one and spreads the strip and its buttons to fit the tab
// count. It moves items relative to where they stand, so it is meant to run once per layout: a
// second run on the same items would add the shift again.
void HelpNote::ListMenu::BuildTabs(int32_t category) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  if (table == nullptr) return;
  // The help strip's pitch; the notes' set-up keeps the strip made here.
  SetupTabControll(tabRoot_, kHelpTabPitch);
  const int32_t current = BuildNoteTabs<TabItem>(
      *this, tabRoot_, table->GetHelpCategoryCount(), category,
      [this, table](uint32_t c) {
        const int32_t id = table->GetHelpCategory(c).id;
        const bool battle = std::find(std::begin(kBattleCategories), std::end(kBattleCategories), id) !=
                            std::end(kBattleCategories);
        return (variant_ != 1 || battle) && IsCategoryAvailable(id);
      },
      [table](uint32_t c, vrx::ui::Item* copy) {
        const datatable::NoteHelpCategory& row = table->GetHelpCategory(c);
        return new TabItem(copy, row.id, row.tabText, row.tabRuby);
      });
  ui::TabControll* strip = tabControll;
  if (current < 0 || strip == nullptr) return;
  const auto n = static_cast<int32_t>(strip->tabs.GetCount());
  if (n == 0) return;
  // The clamp keeps the index inside the strip if fewer tabs exist than the returned index
  // implies.
  strip->currentTab = std::min(current, n - 1);
  strip->tabs[static_cast<uint64_t>(strip->currentTab)]->OnFocus();
  SetNoteShown(buttonLeft_, true);
  SetNoteShown(buttonRight_, true);
  // The shift grows by one step for each tab after the first. With 4 tabs it is 150 * 3 = 450, so
  // the tab root moves 450 to the left and the right button 450 to the right; with one tab nothing
  // moves.
  const float shift = kHelpTabStep * static_cast<float>(n - 1);
  if (tabRoot_ != nullptr) {
    vmath::Vector3 at = tabRoot_->translation.current;
    at.x -= shift;
    tabRoot_->translation.Set(at);
  }
  if (buttonRight_ != nullptr) {
    vmath::Vector3 at = buttonRight_->translation.current;
    at.x += shift;
    buttonRight_->translation.Set(at);
  }
  strip->prevButtonItem = buttonLeft_;
  strip->nextButtonItem = buttonRight_;
  strip->SetInputEnable(inputEnabled);
}

// Replaces all rows. The heading goes in first, so the topics follow from row 1. Topics are
// collected in a local array and sorted before they are added, because the cursor row can only be
// known in the final order.
void HelpNote::ListMenu::BuildList(int32_t category, int32_t topic) {
  ClearItems();
  const datatable::NoteHelpCategory* row = FindHelpCategory(category);
  vrx::ui::Item* heading = CloneNoteItem(headingTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
  if (heading != nullptr) AddItem(new ListSeparateItem(heading, row != nullptr ? row->heading : ""));
  vrx::Array<ListItem*> topics;
  auto add = [&](int32_t id, bool tip, int32_t key, const char* title) {
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate_, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f));
    if (copy == nullptr) return;
    auto* item = new ListItem(copy, id, tip, key, title);
    // Gives the row its unfocused look at once; only the cursor row is changed to the focused look
    // at the end.
    item->OnUnfocus();
    topics.Add(item);
  };
  if (category >= kFirstTipsCategory) {
    const datatable::TipsTable* tips = TipsRows();
    for (uint32_t i = 0; tips != nullptr && i < tips->GetCount(); ++i) {
      const datatable::TipsTableData& tip = tips->Row(i);
      // A tip is identified by its row index in the tips table, a help topic by the id in its
      // title row. The two number ranges can overlap, so the isTip argument must stay correct for
      // the window to open the right text.
      if (tip.category == category && IsTipShown(tip)) add(static_cast<int32_t>(i), true, tip.sortKey, tip.title);
    }
  } else if (const datatable::HelpTable* help = HelpRows()) {
    for (uint32_t i = 0; i < help->GetSlotRowCount(datatable::HelpTable::kHelpTitle); ++i) {
      const auto& title = help->SlotRow<datatable::HelpTitle>(datatable::HelpTable::kHelpTitle, i);
      if (title.category == category && IsTopicShown(title)) add(title.id, false, title.sortKey, title.title);
    }
  }
  // Equal keys keep table order, so the list reads the same at every opening.
  std::stable_sort(topics.begin(), topics.end(), [](const ListItem* a, const ListItem* b) { return a->sortKey < b->sortKey; });
  int32_t cursorRow = -1;
  for (ListItem* item : topics) {
    // GetRowCount() is the index the next added row will receive, so it is read before AddItem.
    // Only the first match counts, and a negative topic matches nothing.
    if (cursorRow < 0 && topic >= 0 && item->topic == topic) cursorRow = GetRowCount();
    AddItem(item);
  }
  if (GetRowCount() == 0) return;
  if (scrollBar_ != nullptr) {
    const vmath::Vector3 at = scrollBar_->translation.current;
    SetupScrollBar(scrollBar_, at.x, at.y, kHelpScrollBarLength, kHelpScrollThumbMin);
  }
  topMargin = 1;
  bottomMargin = 1;
  // Falls back to row 1, the first topic below the heading. With a single row, min(1, 0) gives row
  // 0, which keeps the index valid.
  SetCursorIndex(cursorRow >= 0 ? cursorRow : std::min(1, GetRowCount() - 1), -1, false);
  if (ui::ListMenuItem* focused = GetCursorItem()) focused->OnFocus();
  PlaceCursor();
}

void HelpNote::ListMenu::PlaceCursor() {
  MoveCursorItem(*this, cursor_);
  // The arrow shows while rows remain below the window. With 20 rows and 15 visible, it shows for
  // topIndex 0 to 4 and hides at 5; with 15 rows or fewer it stays hidden.
  SetNoteShown(scrollArrow_, topIndex < GetRowCount() - visibleRows);
}

void HelpNote::ListMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  RestoreNoteTabShoulder(*this);
}

void HelpNote::ListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    sound::PlaySE(kSeNoteCursor);
  } else if (kind == kNotifyTabChanged) {
    sound::PlaySE(kSeNoteTab);
    // A new tab starts without a wanted topic, so the cursor goes to the first one. The rows are
    // rebuilt before the callback below reads the cursor row.
    if (const TabItem* tab = GetCurrentTab()) BuildList(tab->categoryId, -1);
  } else {
    return;
  }
  PlaceCursor();
  // Moving to another topic by cursor or tab starts at page 1. Only StepTopic going backwards, or
  // the saved page at opening, asks for a later one.
  if (callback) callback(1);
}

// ---- The page ----

HelpNote::HelpNote(NoteMenu* notebook, int32_t variant, int32_t startTopic)
    : NotePage(variant == 1 ? kMenuIdBattle : kMenuIdField, notebook), variant_(variant == 1 ? 1 : 0),
      startTopic_(startTopic) {
  machine.states[kNoteSetup] = &StateSetup;
  machine.states[kNoteIn] = &StateIn;
  machine.states[kNoteMain] = &StateMain;
  machine.states[kNoteOut] = &StateOut;
  window_ = new (std::nothrow) ui::HelpWindow([this](int direction, bool wrap) { StepTopic(direction, wrap); });
}

HelpNote::~HelpNote() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  delete window_;
  window_ = nullptr;
  delete list_;
  list_ = nullptr;
}

void HelpNote::LoadResources() { RegisterPageLayout(kLayoutPath, kLayoutId); }

// The window is updated after the state machine, so a topic opened or a close requested by the
// current state reaches the window's update in the same frame.
void HelpNote::Update(float dt) {
  machine.Update(dt);
  if (window_ != nullptr) window_->Update(dt);
}

bool HelpNote::CampMenuOpen() const {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->campMenu != nullptr;
}

// Does nothing without a window, a cursor row or a real topic. The start page is set before Open
// is called for the topic.
void HelpNote::ShowCurrentTopic(uint32_t page) {
  const ListItemBase* row = list_ != nullptr ? list_->GetCursorRow() : nullptr;
  if (window_ == nullptr || row == nullptr || row->topic < 0) return;
  window_->startPage = page;
  const vmath::Vector3 at = NoteTranslation(NoteFind(layout, "contents_root"));
  window_->Open(static_cast<uint32_t>(row->topic), variant_ == 1, at.x, at.y, row->isTip, true);
  list_->inputMode = row->isTip ? kHelpInputTip : kHelpInputTopic;
}

// Called by the help window when paging leaves the current topic. With wrap the cursor goes round
// the ends; without it, a step beyond the first or last topic is ignored.
void HelpNote::StepTopic(int32_t direction, bool wrap) {
  if (list_ == nullptr) return;
  const int32_t c = list_->GetRowCount();
  const int32_t d = list_->cursorIndex;
  // Two rows are the heading and a single topic, so there is no other topic to step to.
  if (c <= 2) return;
  if (!wrap && ((d <= 1 && direction < 0) || (d >= c - 1 && direction >= 1))) return;
  int32_t next = d + direction;
  uint32_t page = 1;
  if (direction >= 1) {
    // Row 0 is the heading, so wrapping uses rows 1 to c - 1. With c = 5, a step forward from row
    // 4 gives 5 and wraps to 1; a step back from row 1 gives 0 and wraps to 4.
    if (next > c - 1) next = 1;
  } else {
    if (next < 1) next = c - 1;
    const auto* row = static_cast<const ListItemBase*>(list_->rows[static_cast<uint64_t>(next)]);
    const datatable::HelpTable* help = HelpRows();
    // Stepping back opens the previous topic on its last page, so that paging reads continuously.
    // Tips have a single page, and a page count of 0 is raised to 1.
    page = !row->isTip && help != nullptr ? std::max<uint32_t>(help->GetPageCount(static_cast<uint32_t>(row->topic)), 1)
                                          : 1;
  }
  list_->SetCursorIndex(next, -1, true);
  // Sets the look of every row explicitly, leaving just the new cursor row focused.
  for (int32_t i = 0; i < c; ++i) {
    ui::ListMenuItem* row = list_->rows[static_cast<uint64_t>(i)];
    if (i == next) {
      row->OnFocus();
    } else {
      row->OnUnfocus();
    }
  }
  sound::PlaySE(kSeNoteCursor);
  list_->PlaceCursor();
  ShowCurrentTopic(page);
}

void HelpNote::StateSetup(NotePage* page, float) {
  auto* self = static_cast<HelpNote*>(page);
  // Called again each frame until loading is done; nothing below may run before the layout is
  // available.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr) {
    // Without a layout the page ends at once and list_ stays null, so IsBuilt keeps returning
    // false.
    self->machine.ChangeState(kNoteFinished);
    return;
  }
  self->list_ = new ListMenu(NoteFind(self->layout, "list_root"), self->layout, self->variant_, self->startTopic_,
                             [self](uint32_t shown) { self->ShowCurrentTopic(shown); });
  self->list_->Open(0);
  if (self->window_ != nullptr && self->list_->GetCursorRow() != nullptr) {
    // The saved page is outside input: one the topic does not have opens page 1.
    const savedata::Manager* save = savedata::Manager::GetInstance();
    uint32_t first = save != nullptr && self->startTopic_ == NoteMenu::kNoPage
                         ? save->lastHelp[self->variant_ == 1 ? savedata::kLastHelpBattle : savedata::kLastHelpField].page
                         : 1;
    const ListItemBase* row = self->list_->GetCursorRow();
    const datatable::HelpTable* help = HelpRows();
    // The upper limit for the saved page. For a topic with 2 pages, a saved 3 becomes 1 and a
    // saved 2 is kept. A tip has one page, so it always opens on page 1.
    const uint32_t pages = !row->isTip && help != nullptr ? help->GetPageCount(static_cast<uint32_t>(row->topic)) : 1;
    if (first == 0 || first > pages) first = 1;
    self->ShowCurrentTopic(first);
  }
  self->machine.ChangeState(kNoteIn);
}

void HelpNote::StateIn(NotePage* page, float) {
  auto* self = static_cast<HelpNote*>(page);
  if (self->machine.GetFramesInState() == 0) {
    self->layout->PlayAnimationClip("in");
    // The screen bars are touched only when no camp menu is present. StateOut makes the same test
    // before removing them.
    if (!self->CampMenuOpen()) {
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, kHelpBarsTime, kHelpAllBars, kHelpBarsDepth);
    }
    return;
  }
  if (self->layout->IsAnimationClipPlaying("in")) return;
  self->machine.ChangeState(kNoteMain);
  // RunOpenHook is true only if the script is still running after the call, so a hook that is
  // missing or ends immediately adds no wait.
  if (self->GetNotebook() != nullptr && self->GetNotebook()->RunOpenHook(kOpenHookPage)) self->PushWait();
}

void HelpNote::StateMain(NotePage* page, float dt) {
  auto* self = static_cast<HelpNote*>(page);
  // While a close is pending the list is not updated, so the cursor and the shown topic stay put
  // until the rule is settled.
  if (self->closeRule.IsPending()) {
    self->RunCloseRule(kCloseHookPage, false);
    return;
  }
  self->list_->Update(dt);
  self->RunCloseRule(kCloseHookPage);
}

void HelpNote::StateOut(NotePage* page, float) {
  auto* self = static_cast<HelpNote*>(page);
  // The first frame starts the sound, the window's closing and the clip; later frames only wait
  // for the clip to end before the page finishes.
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSePageClosed);
    if (self->window_ != nullptr) self->window_->RequestClose();
    self->layout->PlayAnimationClip("out");
    if (!self->CampMenuOpen()) {
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(false, kHelpBarsTime, kHelpAllBars, kHelpBarsDepth);
    }
    return;
  }
  if (self->layout->IsAnimationClipPlaying("out")) return;
  self->machine.ChangeState(kNoteFinished);
}

}  // namespace tenvo::notemenu
