// The list menu base: single steps that stop while held and wrap on a fresh press, modulo jumps,
// skipped rows, the window with its margins, decide, refuse and cancel, the view mode, the loop
// mode's wrap, the tab strip's frame, sorting and the fade bands.
#include "ui/list/ui_list_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "ui/list/ui_tab_control.h"

namespace ui_list_menu_test {
namespace {

using tenvo::ui::ListMenuBase;
using tenvo::ui::ListMenuItem;

// With rows 10 apart, a holder position reads directly as a row: a window whose top row is 6 has
// its holder at -60.
constexpr float kPitch = 10.0f;

// The item is a member, so GetItem hands out a pointer that is valid only as long as the row
// lives. Rows are made with new and handed to AddItem, and the tests do not delete them.
class Row : public ListMenuItem {
 public:
  explicit Row(int32_t rowId, uint32_t rowFlags = 0) {
    id = rowId;
    flags = rowFlags;
  }
  vrx::ui::Item* GetItem() override { return &item; }
  vrx::ui::NullItem item;
};

// Notes are kept in the order raised, so a test that compares the whole vector also proves that
// nothing else was notified.
class RecordingList : public ListMenuBase {
 public:
  void OnNotify(int32_t kind) override { notes.push_back(kind); }
  // One entry is added per call, so the number of entries tells how many rows a layout pass
  // animated.
  void UpdateItemAnimation(vrx::ui::Item*, float focus, float y, int32_t index) override {
    animated.push_back({index, focus, y});
  }
  struct Animated {
    int32_t index;
    float focus;
    float y;
  };
  std::vector<int32_t> notes;
  std::vector<Animated> animated;
};

class TabItem : public tenvo::ui::TabControllItem {
 public:
  vrx::ui::Item* GetItem() override { return &item; }
  vrx::ui::NullItem item;
};

// root > items
class ListMenuTest : public test::ListInputFixture {
 protected:
  void SetUp() override {
    test::ListInputFixture::SetUp();
    test::AddItemsChild(root_);
  }
  // The list goes while the base fixture is still set up and before root_, whose tree it was set
  // up on.
  void TearDown() override {
    list_.reset();
    test::ListInputFixture::TearDown();
  }

  // Row ids equal their starting index. A skipped row gets the skipped flag alone, without
  // rowFlags. Each call replaces list_, so a reference from an earlier call is dead afterwards;
  // the old list is destroyed before SetupList runs on the shared root again.
  RecordingList& List(int32_t count, int32_t visible, const std::set<int32_t>& skipped = {}, uint32_t rowFlags = 0) {
    list_ = std::make_unique<RecordingList>();
    EXPECT_TRUE(list_->SetupList(&root_, visible, kPitch));
    for (int32_t i = 0; i < count; ++i) list_->AddItem(new Row(i, skipped.count(i) != 0 ? ListMenuItem::kFlagSkipped : rowFlags));
    return *list_;
  }
  // Opens and runs the first frame, which reads no input.
  void OpenAndSettle(RecordingList& list, uint32_t flags) {
    list.Open(flags);
    list.Update(0.0f);
    // Dropping the opening note lets a test compare notes with just what its own frames raise.
    list.notes.clear();
  }
  // One frame with the key held (repeat pulse) or freshly pressed.
  void Frame(RecordingList& list, int32_t ext, uint8_t bits) {
    // Releasing after the update leaves nothing pressed for the next frame, so each call counts as
    // one separate step.
    Ext(ext, bits);
    list.Update(0.0f);
    ReleaseAll();
  }

  vrx::ui::NullItem root_;
  std::unique_ptr<RecordingList> list_;
};

constexpr int32_t kDown = 27;  // "menu_down"
constexpr int32_t kUp = 26;    // "menu_up"

// A wrap needs a fresh press and no clamp flag: from row 9 of 10 a fresh down goes to 0, while a
// repeat pulse or a clamped press stays on 9.
TEST_F(ListMenuTest, HeldStepsStopAtTheEndsAndFreshPressesWrapUnlessClamped) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t start;
    int32_t key;
    uint8_t bits;
    int32_t want;
  };
  const Case cases[] = {
      {"held down on the last row", 0, 9, kDown, kRepeatHeld, 9},
      {"fresh down on the last row", 0, 9, kDown, kFresh, 0},
      {"fresh up on the first row", 0, 0, kUp, kFresh, 9},
      {"held up on the first row", 0, 0, kUp, kRepeatHeld, 0},
      {"fresh down clamped", ListMenuBase::kOpenClamp, 9, kDown, kFresh, 9},
      {"fresh up clamped", ListMenuBase::kOpenClamp, 0, kUp, kFresh, 0},
      {"held down inside", 0, 4, kDown, kRepeatHeld, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& list = List(10, 4);
    // The cursor is set before opening, so these cases also rely on Open keeping it: the first one
    // starts on row 9 and expects 9 after a held press.
    list.SetCursorIndex(c.start, -1, false);
    OpenAndSettle(list, c.flags);
    Frame(list, c.key, c.bits);
    EXPECT_EQ(list.cursorIndex, c.want);
    // A step that ends where it began raises no note, and a wrap raises the same single note as an
    // ordinary step.
    EXPECT_EQ(list.notes, c.want != c.start ? std::vector<int32_t>{ListMenuBase::kNotifyCursorMoved} : std::vector<int32_t>{});
  }
}

TEST_F(ListMenuTest, EachInputModeReadsItsOwnSourcesForEachDirection) {
  // The source decides which fixture call injects the input: a raw pad code, an action through its
  // pad button, or an action through its keys. The last two must stay apart, as mode 6 reads
  // action 30 from the keys and not from the pad.
  enum Source { kPadCode, kExtAction, kExtKeys };
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t flags;
    Source source;
    int32_t code;
    // Going by the cases, 259 asks for up, 260 for right, 261 for down and 262 for left. Other
    // codes read as 0, even when that very pad code is pressed, as the last case shows with 269.
    int32_t direction;  // the pad code asked
    bool reads;
  };
  const Case cases[] = {
      {"mode 0 menu key", 0, 0, kExtAction, 26, 259, true},
      {"mode 0 alternative up", 0, ListMenuBase::kOpenAltVerticalKeys, kExtAction, 42, 259, true},
      {"mode 0 alternative replaces menu_up", 0, ListMenuBase::kOpenAltVerticalKeys, kExtAction, 26, 259, false},
      {"mode 1 ignores the alternative", 1, ListMenuBase::kOpenAltVerticalKeys, kExtAction, 41, 261, false},
      {"mode 0 has no stick fallback", 0, 0, kPadCode, 281, 259, false},
      {"mode 1 stick fallback", 1, 0, kPadCode, 284, 262, true},
      {"mode 1 direction pad", 1, 0, kPadCode, 260, 260, true},
      {"mode 2 right stick", 2, 0, kPadCode, 287, 261, true},
      {"mode 2 camera action", 2, 0, kExtAction, 23, 260, true},
      {"mode 2 ignores the menu keys", 2, 0, kExtAction, 27, 261, false},
      {"mode 3 has no left", 3, 0, kExtAction, 28, 262, false},
      {"mode 3 down", 3, 0, kExtAction, 27, 261, true},
      {"mode 4 stick fallback up", 4, 0, kPadCode, 281, 259, true},
      {"mode 4 has no right", 4, 0, kPadCode, 282, 260, false},
      {"mode 5 right stick", 5, 0, kPadCode, 288, 262, true},
      {"mode 5 left stick last", 5, 0, kPadCode, 283, 261, true},
      {"mode 6 left is the zoom-out pad", 6, 0, kPadCode, 269, 262, true},
      {"mode 6 right is the tab-next keys", 6, 0, kExtKeys, 30, 260, true},
      {"mode 6 ignores the tab-next pad button", 6, 0, kExtAction, 30, 260, false},
      {"mode 6 up is the right stick", 6, 0, kPadCode, 285, 259, true},
      {"mode 7 reads like mode 2", 7, 0, kPadCode, 286, 260, true},
      {"a code beyond the directions", 1, 0, kPadCode, 269, 269, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& list = List(3, 3);
    list.inputMode = c.mode;
    // The flags are written directly because GetDirectionInput is called on a list that was not
    // opened.
    list.openFlags = c.flags;
    if (c.source == kPadCode) Pad(c.code, kFresh);
    if (c.source == kExtAction) ExtPad(c.code, kFresh);
    if (c.source == kExtKeys) Ext(c.code, kFresh);
    EXPECT_EQ(list.GetDirectionInput(c.direction), c.reads ? kFresh : 0);
    ReleaseAll();
  }
  // Mode 5 takes the right stick alone when it reports anything.
  RecordingList& list = List(3, 3);
  // The right stick is only held while the menu key is freshly pressed. Getting exactly the held
  // bit back shows that the two sources are not merged, or the fresh bits would appear as well.
  list.inputMode = 5;
  Pad(285, tenvo::ui::kKeyHeld);
  Ext(26, kFresh);
  EXPECT_EQ(list.GetDirectionInput(259), tenvo::ui::kKeyHeld);
}

// Steps larger than one wrap whether or not the press is fresh, and the clamp flag does not stop
// them: 8 + 3 = 11 gives row 1, and 1 - 3 = -2 gives row 8 again.
TEST_F(ListMenuTest, JumpsAreTakenModuloTheRowCountAndAOneRowListNeverMoves) {
  for (const uint32_t flags : {0u, ListMenuBase::kOpenClamp}) {
    RecordingList& list = List(10, 4);
    list.openFlags = flags;
    list.SetCursorIndex(8, -1, false);
    list.MoveCursor(+3, true);
    EXPECT_EQ(list.cursorIndex, 1) << flags;
    list.MoveCursor(-3, false);
    EXPECT_EQ(list.cursorIndex, 8) << flags;
  }
  RecordingList& single = List(1, 4);
  // In a list of one row every target is row 0 again, so neither steps, jumps nor pages may raise
  // a moved note.
  for (const int32_t delta : {+1, -1, +3, -2}) {
    for (const bool fresh : {true, false}) {
      single.MoveCursor(delta, fresh);
      EXPECT_EQ(single.cursorIndex, 0);
    }
  }
  single.MovePage(+1);
  single.MovePage(-1);
  EXPECT_EQ(single.cursorIndex, 0);
  EXPECT_TRUE(single.notes.empty());
}

// The search first goes on in the direction of travel. At the end of the list a fresh press
// continues from the other end, while a held one turns back: from row 3 with 4 and 5 skipped,
// fresh gives 0 and held gives 3. If no row qualifies, the plain target stays, here 0 + 1 = 1.
TEST_F(ListMenuTest, SkippedRowsAreCrossedInTheDirectionOfTravel) {
  struct Case {
    const char* what;
    int32_t rows;
    std::set<int32_t> skipped;
    int32_t start;
    int32_t delta;
    bool fresh;
    int32_t want;
  };
  const Case cases[] = {
      {"down over a run", 6, {2, 3}, 1, +1, true, 4},
      {"up over a run", 6, {2, 3}, 4, -1, true, 1},
      {"held into the skipped end takes the nearest row back", 6, {4, 5}, 3, +1, false, 3},
      {"a fresh press into the skipped end wraps on", 6, {4, 5}, 3, +1, true, 0},
      {"a fresh press up into the skipped top wraps on", 6, {0, 1}, 2, -1, true, 5},
      {"every row skipped stays on the clamped row", 4, {0, 1, 2, 3}, 0, +1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& list = List(c.rows, 4, c.skipped);
    list.SetCursorIndex(c.start, -1, false);
    list.MoveCursor(c.delta, c.fresh);
    EXPECT_EQ(list.cursorIndex, c.want);
  }
  // A page landing on a skipped row looks on in its direction, then back.
  RecordingList& paged = List(10, 4, {4, 5, 9});
  // A page is the four visible rows: 0 + 4 lands on row 4, and as 4 and 5 are skipped the cursor
  // goes on to 6.
  paged.MovePage(+1);
  EXPECT_EQ(paged.cursorIndex, 6);
  paged.SetCursorIndex(7, -1, false);
  // Pages clamp where jumps wrap: 7 + 4 = 11 becomes row 9, not row 1. Row 9 is skipped and
  // nothing follows it, so the search turns back to 8.
  paged.MovePage(+1);
  EXPECT_EQ(paged.cursorIndex, 8);
}

TEST_F(ListMenuTest, KeysKeepAMarginRowVisibleButThePointerDoesNotScroll) {
  RecordingList& list = List(10, 4);
  // With a margin of one, the row next to the cursor has to be visible too, as far as the list has
  // one.
  list.topMargin = 1;
  list.bottomMargin = 1;
  OpenAndSettle(list, 0);
  std::vector<int32_t> tops;
  for (int step = 0; step < 10; ++step) {
    Frame(list, kDown, kRepeatHeld);
    tops.push_back(list.topIndex);
  }
  EXPECT_EQ(list.cursorIndex, 9);
  // The window first moves at the third step: cursor 3 needs row 4 in view, so the top becomes 1.
  // It stops at 6, which is 10 rows less the 4 visible, and the tenth step leaves the cursor on 9
  // because a held key does not wrap.
  EXPECT_EQ(tops, (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 5, 6, 6, 6}));
  // The target is checked rather than the current position, since a scroll by key glides.
  EXPECT_FLOAT_EQ(list.rowHolder->translation.target.y, -6.0f * kPitch);
  // Going back up keeps a row above the cursor.
  for (int step = 0; step < 4; ++step) Frame(list, kUp, kRepeatHeld);
  EXPECT_EQ(list.cursorIndex, 5);
  // Moving up, the window waits until the margin above is touched: from top 6, cursors 8 and 7
  // change nothing, 6 gives top 5 and 5 gives top 4.
  EXPECT_EQ(list.topIndex, 4);
  // The pointer's moves: nothing is held.
  list.SetCursorIndex(3, 0, false);
  list.MoveCursor(+1, false);
  list.MoveCursor(+1, false);
  EXPECT_EQ(list.cursorIndex, 5);
  // Row 5 lies below the window of rows 0 to 3, yet the top stays 0. Scrolling to follow the
  // cursor depends on a held key, not merely on where the cursor ends up.
  EXPECT_EQ(list.topIndex, 0);
}

TEST_F(ListMenuTest, DecideRefuseAndCancelAndTheOpeningFrame) {
  RecordingList& list = List(3, 4);
  list.rows[1]->flags = ListMenuItem::kFlagNotSelectable;
  list.Open(0);
  EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyOpened});
  list.notes.clear();
  // The key that opened the list does not act in it.
  Action(20, kFresh);
  Ext(kDown, kFresh);
  // The first update after Open swallows both presses, so neither a decision nor a step comes from
  // the press that brought the list up.
  list.Update(0.0f);
  EXPECT_TRUE(list.notes.empty());
  EXPECT_EQ(list.cursorIndex, 0);
  ReleaseAll();

  list.SetCursorIndex(1, -1, false);
  Action(20, kFresh);
  list.Update(0.0f);
  // A refusal leaves the input enabled, so the player can move on and choose another row. The
  // single note also shows that SetCursorIndex raised none.
  EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyRefused});
  EXPECT_TRUE(list.inputEnabled);
  EXPECT_FALSE(list.decided);

  list.notes.clear();
  list.SetCursorIndex(2, -1, false);
  // The decide action is still set from the refused attempt, so this one frame is enough to decide
  // row 2.
  list.Update(0.0f);
  EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyDecided});
  EXPECT_FALSE(list.inputEnabled);
  EXPECT_TRUE(list.decided);
  ReleaseAll();

  // Cancel without the cancellable flag is swallowed; each of its sources counts.
  list.SetInputEnable(true);
  EXPECT_FALSE(list.decided);
  list.notes.clear();
  Pad(kCancelPad, kFresh);
  Ext(kDown, kFresh);
  // True means that the frame's input was consumed. The down press beside the cancel is therefore
  // ignored: on the last of three rows it would have wrapped to 0.
  EXPECT_TRUE(list.HandleInput());
  EXPECT_TRUE(list.notes.empty());
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_TRUE(list.inputEnabled);
  ReleaseAll();
  list.openFlags = ListMenuBase::kOpenCancellable;
  for (const int source : {0, 1, 2}) {
    list.SetInputEnable(true);
    list.notes.clear();
    if (source == 0) Pad(kCancelPad, kFresh);
    if (source == 1) Ext(25, kFresh);
    if (source == 2) Key(27, kFresh);
    EXPECT_TRUE(list.HandleInput()) << source;
    EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyCancelled}) << source;
    EXPECT_TRUE(list.cancelled) << source;
    ReleaseAll();
  }

  // A decide without a cursor row is consumed and raises nothing.
  list.SetInputEnable(true);
  list.notes.clear();
  // The index is written directly to put it outside the three rows, a state in which there is no
  // row to decide or refuse.
  list.cursorIndex = 7;
  Action(20, kFresh);
  EXPECT_TRUE(list.HandleInput());
  EXPECT_TRUE(list.notes.empty());
  EXPECT_TRUE(list.inputEnabled);
}

// With no rows, whatever index is asked for becomes 0. Directions and decide return false here,
// unlike a decide without a cursor row in a filled list, which is consumed; cancel is still
// handled.
TEST_F(ListMenuTest, AnEmptyListOnlyCancels) {
  RecordingList& list = List(0, 4);
  list.SetCursorIndex(5, 3, false);
  EXPECT_EQ(list.cursorIndex, 0);
  EXPECT_EQ(list.topIndex, 0);
  list.Open(ListMenuBase::kOpenCancellable);
  for (const int32_t key : {kDown, kUp, 28, 29}) {
    Ext(key, kFresh);
    Action(20, kFresh);
    EXPECT_FALSE(list.HandleInput()) << key;
    ReleaseAll();
  }
  EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyOpened});
  Pad(kCancelPad, kFresh);
  EXPECT_TRUE(list.HandleInput());
  EXPECT_TRUE(list.cancelled);
}

TEST_F(ListMenuTest, TheViewModeScrollsTheWindowAndNeverMovesOrDecides) {
  RecordingList& list = List(10, 4);
  list.inputMode = ListMenuBase::kInputModeView;
  OpenAndSettle(list, 0);
  struct Step {
    int32_t pad;
    int32_t wantTop;
  };
  // Codes 287 and 285 move the window by one row, 286 and 288 by a page of four. The top is held
  // between 0 and 10 - 4 = 6 and does not wrap on a fresh press: 2 + 4 = 6 and stays there, 5 - 4
  // = 1, then 1 - 4 stops at 0.
  const Step steps[] = {{287, 1}, {287, 2}, {286, 6}, {286, 6}, {285, 5}, {288, 1}, {288, 0}, {285, 0}};
  for (const Step& step : steps) {
    Pad(step.pad, kFresh);
    list.Update(0.0f);
    ReleaseAll();
    EXPECT_EQ(list.topIndex, step.wantTop) << step.pad;
    EXPECT_EQ(list.cursorIndex, 0) << step.pad;
  }
  Action(20, kFresh);
  list.Update(0.0f);
  EXPECT_FALSE(list.decided);
  EXPECT_TRUE(list.inputEnabled);
}

TEST_F(ListMenuTest, ALoopWrapWaitsForTheScrollThenGoesOnThroughTheEnd) {
  RecordingList& list = List(3, 3);
  list.loopMode = true;
  list.SetCursorIndex(2, -1, false);
  // In loop mode the window's top follows the cursor even though all rows fit, so cursor 2 puts
  // the holder at -20.
  EXPECT_FLOAT_EQ(list.rowHolder->translation.current.y, -20.0f);
  // These two steps stay inside the list and are taken although the first one's glide has not
  // ended; only a wrap has to wait.
  list.MoveCursor(-1, true);
  list.MoveCursor(+1, true);
  ASSERT_FALSE(list.rowHolder->translation.IsFinished());
  list.MoveCursor(+1, true);  // a wrap while the holder glides
  EXPECT_EQ(list.cursorIndex, 2);
  // The update carries the glide to its end, after which the very same call wraps.
  list.rowHolder->Update(0.2f, nullptr);
  list.MoveCursor(+1, true);
  EXPECT_EQ(list.cursorIndex, 0);
  // The holder starts one row beyond the new target so the rows keep going down.
  EXPECT_FLOAT_EQ(list.rowHolder->translation.start.y, 10.0f);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.target.y, 0.0f);
  list.rowHolder->Update(0.2f, nullptr);
  list.MoveCursor(-1, true);
  EXPECT_EQ(list.cursorIndex, 2);
  // Upwards it is the mirror image: from row 0 at 0 the holder jumps to -30 and glides to -20. The
  // jump does not show when the wrap copies are present, because the copy placed at 30 then has
  // its row 0 exactly where the real row 0 stood.
  EXPECT_FLOAT_EQ(list.rowHolder->translation.start.y, -30.0f);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.target.y, -20.0f);
}

TEST_F(ListMenuTest, EachWrapCopyOfALoopListHoldsTheRowsAloneAtEveryOpening) {
  vrx::ui::Manager ui;  // the copies are cloned through its item factory
  vrx::ui::Manager::SetInstance(&ui);
  // The list and its copies go before the manager, also when an assertion ends the test early.
  const auto release = [this](vrx::ui::Manager*) {
    list_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
  };
  // This serves as a scope guard. The manager lives on the stack, so the deleter must not delete
  // it; being declared after the manager, the guard runs before the manager is destroyed.
  const std::unique_ptr<vrx::ui::Manager, decltype(release)> releaseFirst(&ui, release);
  RecordingList& list = List(3, 3);
  list.loopMode = true;
  // Opening repeatedly catches copies that pile up: the holder has to stay at five children, and a
  // copy must not take in an earlier copy along with the rows.
  for (int opening = 0; opening < 3; ++opening) {
    SCOPED_TRACE(opening);
    list.Open(0);
    // The three rows and the two copies, nothing nested.
    ASSERT_EQ(list.rowHolder->children.GetCount(), 5u);
    for (int32_t i = 0; i < 2; ++i) {
      const vrx::ui::Item* copy = list.wrapCopies[i];
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->parent, list.rowHolder);
      // The copies sit one whole list away on either side, 3 rows of 10 each, so the rows continue
      // without a gap past both ends.
      EXPECT_FLOAT_EQ(copy->translation.current.y, i == 0 ? 30.0f : -30.0f);
      ASSERT_EQ(copy->children.GetCount(), 3u);
      for (const vrx::ui::Item* row : copy->children) EXPECT_TRUE(row->children.IsEmpty());
    }
    list.Close();
  }
}

TEST_F(ListMenuTest, TheFrameOfATabChangeMovesNoCursor) {
  RecordingList& list = List(4, 4);
  vrx::ui::NullItem tabRoot;
  auto* frame = new vrx::ui::NullItem();
  tabRoot.AddChild(frame, nullptr);
  auto* tabItems = new vrx::ui::NullItem();
  tabItems->name = "items";
  frame->AddChild(tabItems, nullptr);
  tenvo::ui::TabControll* strip = list.SetupTabControll(&tabRoot, 50.0f);
  ASSERT_NE(strip, nullptr);
  // A second setup returns the existing strip instead of building another.
  EXPECT_EQ(list.SetupTabControll(&tabRoot, 50.0f), strip);
  strip->AddItem(new TabItem());
  strip->AddItem(new TabItem());
  OpenAndSettle(list, 0);
  // Next tab and down arrive in the same frame. The tab change takes the frame, so the down press
  // counts only when it is given again in the following one.
  Pad(268, kFresh);
  Ext(kDown, kFresh);
  list.Update(0.0f);
  EXPECT_EQ(strip->currentTab, 1);
  EXPECT_EQ(list.notes, std::vector<int32_t>{ListMenuBase::kNotifyTabChanged});
  EXPECT_EQ(list.cursorIndex, 0);
  ReleaseAll();
  Ext(kDown, kFresh);
  list.Update(0.0f);
  EXPECT_EQ(list.cursorIndex, 1);
  // The strip's tree is local to this test and ends before list_ does. The strip is therefore
  // deleted while its tree still stands, and the pointer is cleared so that the list does not keep
  // a dead one.
  list.ClearItems();
  delete list.tabControll;
  list.tabControll = nullptr;
}

TEST_F(ListMenuTest, SortingKeepsTheCursorIndexAndPlacesTheRowsAnew) {
  RecordingList& list = List(5, 3);
  const int32_t ids[] = {30, 10, 50, 20, 40};
  for (int32_t i = 0; i < 5; ++i) list.rows[static_cast<uint64_t>(i)]->id = ids[i];
  list.SetCursorIndex(0, -1, false);
  const auto byId = [](const ListMenuItem* a, const ListMenuItem* b) { return a->id < b->id; };
  // A count above the number of rows, 6 for 5, leaves the order untouched.
  list.SortItems(byId, 6);
  EXPECT_EQ(list.rows[0]->id, 30);
  list.SortItems(byId, 5);
  // The cursor keeps its place and not its row: it stays on index 0, which held id 30 before the
  // sort and holds id 10 after it.
  EXPECT_EQ(list.cursorIndex, 0);
  EXPECT_EQ(list.GetCursorItem()->id, 10);
  for (int32_t i = 0; i < 5; ++i) {
    vrx::ui::Item* item = list.rows[static_cast<uint64_t>(i)]->GetItem();
    EXPECT_EQ(list.rows[static_cast<uint64_t>(i)]->id, (i + 1) * 10);
    EXPECT_FLOAT_EQ(item->translation.current.y, static_cast<float>(i) * kPitch) << i;
    // Visibility follows the new order as well: with three rows in the window, places 3 and 4 are
    // hidden whichever rows land there.
    EXPECT_EQ(item->IsHidden(), i >= 3) << i;
  }
}

TEST_F(ListMenuTest, RowsFadeInAndOutOneRowBeyondTheWindow) {
  RecordingList& list = List(6, 3);
  list.SetCursorIndex(1, 0, false);
  // Half a pitch of scroll puts the rows at -5, 5, 15, 25, 35 and 45, while full places in the
  // window run from 0 to 20. Rows 0 and 3 are 5 outside, half a pitch, and get alpha 0.5; row 4 is
  // 15 outside, more than a pitch, and is hidden.
  list.rowHolder->translation.Set(vmath::Vector3(0.0f, -5.0f, 0.0f));
  list.UpdateLayout(0.0f);
  const float wantAlpha[] = {0.5f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 6; ++i) {
    vrx::ui::Item* item = list.rows[static_cast<uint64_t>(i)]->GetItem();
    EXPECT_FLOAT_EQ(item->alpha.current, wantAlpha[i]) << i;
    EXPECT_EQ(item->IsHidden(), i >= 4) << i;
  }
  // Only the four rows still showing are animated. The assertion also guards the indexing below.
  ASSERT_EQ(list.animated.size(), 4u);
  EXPECT_EQ(list.animated[1].index, 1);
  // The cursor row sits at 10 in the window while the row itself stands at 5 mid-scroll.
  EXPECT_FLOAT_EQ(list.animated[1].y, 5.0f);
  EXPECT_FLOAT_EQ(list.animated[1].focus, 0.5f);
  // Focus falls with the distance from the cursor's place at 10: row 1 at 5 and row 2 at 15 are
  // both half a pitch away, so they share it evenly.
  EXPECT_FLOAT_EQ(list.animated[2].focus, 0.5f);
}

TEST_F(ListMenuTest, RowsRefreshTheirShadeAndPointerInputOnOpening) {
  RecordingList& list = List(3, 2);
  vrx::ui::Item::MouseControl control;
  // The controls have to be on the items before Open, which is where their disabled flag is set
  // from the window and the input state.
  for (ListMenuItem* row : list.rows) row->GetItem()->SetMouseControl(control);
  list.rows[0]->flags = ListMenuItem::kFlagGreyed;
  list.rows[1]->flags = ListMenuItem::kFlagSkipped;
  list.Open(0);
  EXPECT_FLOAT_EQ(list.rows[0]->GetItem()->color.current.x, 0.5f);
  // Skipped alone does not shade a row; only the greyed flag halves its colour.
  EXPECT_FLOAT_EQ(list.rows[1]->GetItem()->color.current.x, 1.0f);
  // Inside the window with input: enabled; outside the window: disabled.
  EXPECT_EQ(list.rows[0]->GetItem()->mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  EXPECT_NE(list.rows[2]->GetItem()->mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  list.SetInputEnable(false);
  // Switching the input off disables the rows inside the window too, but does not hide the list.
  EXPECT_NE(list.rows[0]->GetItem()->mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  EXPECT_FALSE(root_.IsHidden());
  list.Close();
  // Closing takes effect at once here, with no update in between, and the closed note is the last
  // one raised.
  EXPECT_TRUE(list.IsFinished());
  EXPECT_EQ(list.notes.back(), ListMenuBase::kNotifyClosed);
}

}  // namespace
}  // namespace ui_list_menu_test
