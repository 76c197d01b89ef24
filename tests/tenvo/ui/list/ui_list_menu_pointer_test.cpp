// The list base under the pointer: the scroll bar's thumb, hover and click over rows reported by
// the list root or by the rows themselves, the wheel that carries the cursor, the thumb drag, and
// the answers without a mouse dispatcher.
#include <gtest/gtest.h>

#include <memory>
#include <map>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_list_menu.h"

namespace ui_list_menu_pointer_test {
namespace {

using tenvo::ui::ListMenuBase;
using tenvo::ui::ListMenuItem;
using Notes = std::vector<int32_t>;

constexpr float kPitch = 10.0f;
constexpr uint32_t kMoved = vrx::ui::kMouseMoved;
constexpr uint32_t kClick = vrx::ui::kMouseButtonDown;
constexpr uint32_t kWheelUp = vrx::ui::kMouseWheelUp;
constexpr uint32_t kWheelDown = vrx::ui::kMouseWheelDown;
constexpr int32_t kMoveNote = ListMenuBase::kNotifyCursorMoved;
constexpr int32_t kDecideNote = ListMenuBase::kNotifyDecided;
constexpr int32_t kRefuseNote = ListMenuBase::kNotifyRefused;

class Row : public ListMenuItem {
 public:
  Row(int32_t rowId, uint32_t rowFlags) {
    id = rowId;
    flags = rowFlags;
  }
  vrx::ui::Item* GetItem() override { return &item; }
  void OnFocus() override { ++focuses; }
  void OnUnfocus() override { ++unfocuses; }
  vrx::ui::NullItem item;
  int32_t focuses = 0;
  int32_t unfocuses = 0;
};

class RecordingList : public ListMenuBase {
 public:
  void OnNotify(int32_t kind) override { notes.push_back(kind); }
  Row* RowAt(int32_t index) const { return static_cast<Row*>(rows[static_cast<uint64_t>(index)]); }
  Notes notes;
};

// root > items, and a scroll bar: bar > track > cursor (the thumb).
class ListPointerTest : public test::ListInputFixture {
 protected:
  void SetUp() override {
    test::ListInputFixture::SetUp();
    test::AddItemsChild(root_);
    auto* track = new vrx::ui::NullItem();
    bar_.AddChild(track, nullptr);
    thumb_ = new vrx::ui::Sprite();
    thumb_->name = "cursor";
    thumb_->height = 1.0f;
    vrx::ui::Item::MouseControl control;
    thumb_->SetMouseControl(control);
    track->AddChild(thumb_, nullptr);
  }
  void TearDown() override {
    list_.reset();
    test::ListInputFixture::TearDown();
  }

  // A list of `count` rows, `visible` in the window, with the flags per row, the cursor and the
  // window's top, opened and past its first frame.
  RecordingList& Open(int32_t count, int32_t visible, int32_t cursor, int32_t top,
                      const std::map<int32_t, uint32_t>& rowFlags = {}, uint32_t openFlags = 0) {
    list_ = std::make_unique<RecordingList>();
    EXPECT_TRUE(list_->SetupList(&root_, visible, kPitch));
    for (int32_t i = 0; i < count; ++i) {
      const auto found = rowFlags.find(i);
      list_->AddItem(new Row(i, found != rowFlags.end() ? found->second : 0));
    }
    list_->SetCursorIndex(cursor, top, false);
    list_->Open(openFlags);
    list_->Update(0.0f);
    list_->notes.clear();
    return *list_;
  }
  // The root reports which of the holder's children the pointer is over.
  void GiveRootAListControl() {
    vrx::ui::Item::MouseControl control;
    control.controlType = vrx::ui::kMouseControlList;
    root_.SetMouseControl(control);
  }
  // One frame in which the pointer does `state` over row `row` of the root's list control.
  void PointAt(RecordingList& list, int32_t row, uint32_t state) {
    Point(&root_, row, state);
    list.Update(0.0f);
    ReleaseAll();
  }
  // Row r's own area: a strip of the pitch's height in layout units.
  void GiveRowsAreas(RecordingList& list) {
    for (int32_t r = 0; r < list.GetRowCount(); ++r) {
      vrx::ui::Item::MouseControl control;
      list.RowAt(r)->item.SetMouseControl(control);
      const float top = static_cast<float>(r - list.topIndex) * kPitch;
      pointer_.areas[&list.RowAt(r)->item] = {0.0f, top, 100.0f, top + kPitch - 1.0f};
    }
  }

  vrx::ui::NullItem root_;
  vrx::ui::NullItem bar_;
  vrx::ui::Sprite* thumb_ = nullptr;
  std::unique_ptr<RecordingList> list_;
};

// ---- Scroll bar ----

TEST_F(ListPointerTest, TheThumbShowsTheVisibleFractionAndGlidesToTheWindowsTop) {
  struct Case {
    int32_t rows;
    int32_t top;
    float height;
    float y;
    bool hidden;
  };
  const Case cases[] = {
      {10, 3, 208.0f, 156.0f, false},  // 312 x 3 / 6
      {100, 0, 50.0f, 0.0f, false},    // 20.8 raised to the minimum
      {2, 0, 1040.0f, 0.0f, true},     // all rows fit: the bar hides
      {0, 0, 1.0f, 0.0f, true},        // nothing to divide by: the thumb keeps its size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    thumb_->height = 1.0f;
    thumb_->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    RecordingList& list = Open(c.rows, 4, 0, 0);
    ASSERT_TRUE(list.SetupScrollBar(&bar_, 700.0f, 40.0f, 520.0f, 50.0f));
    EXPECT_EQ(list.scrollThumb, thumb_);
    EXPECT_FLOAT_EQ(bar_.translation.current.x, 700.0f);
    EXPECT_FLOAT_EQ(thumb_->height, c.height);
    EXPECT_EQ(bar_.IsHidden(), c.hidden);
    list.SetCursorIndex(c.top, c.top, true);
    EXPECT_FLOAT_EQ(thumb_->translation.current.y, 0.0f);  // glides
    thumb_->translation.Update(0.1f);
    EXPECT_FLOAT_EQ(thumb_->translation.current.y, c.y);
  }
}

TEST_F(ListPointerTest, ABarWithoutACursorItemLeavesTheListWithoutAThumb) {
  RecordingList& list = Open(10, 4, 0, 0);
  vrx::ui::NullItem bare;
  EXPECT_FALSE(list.SetupScrollBar(&bare, 0.0f, 0.0f, 520.0f, 50.0f));
  EXPECT_EQ(list.scrollThumb, nullptr);
  list.SetCursorIndex(6, 6, true);  // nothing to move
  EXPECT_FALSE(list.SetupScrollBar(nullptr, 0.0f, 0.0f, 520.0f, 50.0f));
}

// ---- Rows under the pointer ----

TEST_F(ListPointerTest, HoverMovesTheCursorAndAClickDecidesOrRefusesTheRowTheRootReports) {
  constexpr uint32_t kSkipped = ListMenuItem::kFlagSkipped;
  constexpr uint32_t kNotSelectable = ListMenuItem::kFlagNotSelectable;
  struct Case {
    const char* what;
    uint32_t openFlags;
    int32_t mode;
    bool leftHeld;
    int32_t hit;
    uint32_t state;
    int32_t cursor;
    Notes notes;
  };
  // Rows 0-3 in the window, cursor on 2; row 1 is skipped and row 3 cannot be chosen.
  const Case cases[] = {
      {"hover on the cursor row", 0, 1, false, 2, kMoved, 2, {}},
      {"hover on a skipped row", 0, 1, false, 1, kMoved, 2, {}},
      {"hover on another row", 0, 1, false, 0, kMoved, 0, {kMoveNote}},
      {"hover while the button is held on the row", 0, 1, false, 0, kMoved | vrx::ui::kMouseHeld, 2, {}},
      {"click on a skipped row", 0, 1, false, 1, kClick, 2, {kRefuseNote}},
      {"click on the cursor row", 0, 1, false, 2, kClick, 2, {kDecideNote}},
      {"click on another row", 0, 1, false, 0, kClick, 0, {kMoveNote, kDecideNote}},
      {"click on a row that cannot be chosen", 0, 1, false, 3, kClick, 3, {kMoveNote, kRefuseNote}},
      {"a row outside the window", 0, 1, false, 5, kClick, 2, {}},
      {"no row", 0, 1, false, -1, kClick, 2, {}},
      {"hover without hover moves", ListMenuBase::kOpenNoHoverMove, 1, false, 0, kMoved, 2, {}},
      {"drag across rows with the button held", ListMenuBase::kOpenNoHoverWhileHeld, 1, true, 0, kMoved, 2, {}},
      {"hover with the flag, button up", ListMenuBase::kOpenNoHoverWhileHeld, 1, false, 0, kMoved, 0, {kMoveNote}},
      {"click with the flag, button held", ListMenuBase::kOpenNoHoverWhileHeld, 1, true, 0, kClick | kMoved, 0,
       {kMoveNote, kDecideNote}},
      {"click in the view mode", 0, ListMenuBase::kInputModeView, false, 0, kClick, 2, {}},
  };
  GiveRootAListControl();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& list = Open(10, 4, 2, 0, {{1, kSkipped}, {3, kNotSelectable}}, c.openFlags);
    list.inputMode = c.mode;
    if (c.leftHeld) Pad(vrx::kInputMouseLeft, tenvo::ui::kKeyHeld);
    PointAt(list, c.hit, c.state);
    EXPECT_EQ(list.cursorIndex, c.cursor);
    EXPECT_EQ(list.notes, c.notes);
    EXPECT_EQ(list.decided, !c.notes.empty() && c.notes.back() == kDecideNote);
    EXPECT_EQ(list.topIndex, 0);  // pointer moves never scroll
  }
}

TEST_F(ListPointerTest, TheHitIndexNamesTheHoldersChildSoSortedRowsAreFound) {
  GiveRootAListControl();
  RecordingList& list = Open(4, 4, 0, 0);
  // The rows' order reversed; the holder's children keep theirs.
  list.SortItems([](const ListMenuItem* a, const ListMenuItem* b) { return a->id > b->id; }, 4);
  PointAt(list, 1, kMoved);  // the holder's child 1 is row id 1, now in place 2
  EXPECT_EQ(list.cursorIndex, 2);
}

TEST_F(ListPointerTest, RowsWithTheirOwnControlsAnswerHoverAndClick) {
  struct Case {
    const char* what;
    int32_t mode;
    int32_t row;
    uint32_t state;
    int32_t cursor;
    Notes notes;
  };
  const Case cases[] = {
      {"hover", 1, 3, kMoved, 3, {kMoveNote}},
      {"hover on the cursor row", 1, 2, kMoved, 2, {}},
      {"hover on a skipped row", 1, 1, kMoved, 2, {}},
      {"click on a skipped row", 1, 1, kClick | kMoved, 2, {kRefuseNote}},
      {"click", 1, 0, kClick, 0, {kMoveNote, kDecideNote}},
      {"click in the view mode", ListMenuBase::kInputModeView, 0, kClick, 2, {}},
      {"a row below the window", 1, 4, kClick, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& list = Open(6, 4, 2, 0, {{1, ListMenuItem::kFlagSkipped}});
    list.inputMode = c.mode;
    GiveRowsAreas(list);
    ItemState(&list.RowAt(c.row)->item, c.state);
    list.Update(0.0f);
    ReleaseAll();
    EXPECT_EQ(list.cursorIndex, c.cursor);
    EXPECT_EQ(list.notes, c.notes);
  }
}

// ---- The wheel ----

TEST_F(ListPointerTest, TheWheelScrollsAtOnceAndCarriesTheCursorWhileKeysGlide) {
  GiveRootAListControl();
  RecordingList& list = Open(10, 4, 3, 2);
  pointer_.pointer[0] = -100.0f;  // over no row's origin
  PointAt(list, 3, kWheelDown);  // over the middle of the window
  EXPECT_EQ(list.topIndex, 3);
  EXPECT_EQ(list.cursorIndex, 4);
  EXPECT_EQ(list.notes, Notes{kMoveNote});
  EXPECT_EQ(list.RowAt(3)->unfocuses, 1);
  EXPECT_EQ(list.RowAt(4)->focuses, 1);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.current.y, -3.0f * kPitch);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.duration, 0.0f);
  PointAt(list, 4, kWheelUp);
  EXPECT_EQ(list.topIndex, 2);
  EXPECT_EQ(list.cursorIndex, 3);

  // A held key at the window's edge scrolls with a glide.
  list.bottomMargin = 0;
  list.SetCursorIndex(5, 2, false);
  Ext(27, kRepeatHeld);  // "menu_down"
  list.Update(0.0f);
  ReleaseAll();
  EXPECT_EQ(list.topIndex, 3);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.target.y, -3.0f * kPitch);
  EXPECT_FLOAT_EQ(list.rowHolder->translation.duration, 0.1f);
}

TEST_F(ListPointerTest, AtTheEndTheWheelOnlyTakesTheCursorToTheRowUnderThePointer) {
  RecordingList& list = Open(10, 4, 7, 6);
  vrx::ui::NullItem wheel;
  vrx::ui::Item::MouseControl control;
  wheel.SetMouseControl(control);
  list.SetMouseWheelItem(&wheel);
  EXPECT_EQ(wheel.mouseControl->flags, 0x280u);
  GiveRowsAreas(list);
  pointer_.pointer[0] = 50.0f;
  pointer_.pointer[1] = 5.0f;  // over row 6, the window's first
  ItemState(&wheel, kWheelDown);
  list.Update(0.0f);
  EXPECT_EQ(list.topIndex, 6);
  EXPECT_EQ(list.cursorIndex, 6);
  EXPECT_EQ(list.notes, Notes{kMoveNote});
  EXPECT_EQ(list.RowAt(7)->unfocuses, 1);
  EXPECT_EQ(list.RowAt(6)->focuses, 1);

  // Over no row nothing moves.
  list.notes.clear();
  pointer_.pointer[0] = 500.0f;
  list.Update(0.0f);
  ReleaseAll();
  EXPECT_EQ(list.cursorIndex, 6);
  EXPECT_TRUE(list.notes.empty());
}

TEST_F(ListPointerTest, StepsTheCursorCannotTakeYetAreCarriedToTheNextWheelStep) {
  RecordingList& list = Open(10, 4, 2, 0, {{3, ListMenuItem::kFlagSkipped}});
  list.ScrollByWheel(+1, false);  // row 3 is skipped: the cursor waits
  EXPECT_EQ(list.topIndex, 1);
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_EQ(list.pendingCursorSteps, 1);
  list.ScrollByWheel(+1, false);  // 2 + 1 + 1
  EXPECT_EQ(list.topIndex, 2);
  EXPECT_EQ(list.cursorIndex, 4);
  EXPECT_EQ(list.pendingCursorSteps, 0);

  // A cursor left above the new window goes to its first row that is not skipped.
  list.SetCursorIndex(0, 0, false);
  list.RowAt(1)->flags = ListMenuItem::kFlagSkipped;
  list.ScrollByWheel(+1, false);
  EXPECT_EQ(list.cursorIndex, 2);

  // Any cursor move drops what was carried.
  list.SetCursorIndex(2, 0, false);
  list.ScrollByWheel(+1, false);
  EXPECT_EQ(list.pendingCursorSteps, 1);
  list.MoveCursor(1, false);
  EXPECT_EQ(list.pendingCursorSteps, 0);
}

TEST_F(ListPointerTest, TheViewModeScrollsByTheWheelAndTheListWithoutADispatcherReadsTheMouse) {
  GiveRootAListControl();
  RecordingList& view = Open(10, 4, 2, 0);
  view.inputMode = ListMenuBase::kInputModeView;
  PointAt(view, 1, kWheelDown);
  EXPECT_EQ(view.topIndex, 1);
  EXPECT_EQ(view.cursorIndex, 2);

  // No dispatcher: the wheel of the mouse device steps the window, unless the list ignores it.
  pointer_.active = false;
  for (const uint32_t flags : {0u, ListMenuBase::kOpenNoWheel}) {
    RecordingList& list = Open(10, 4, 2, 0, {}, flags);
    Key(vrx::kInputWheelBackward, tenvo::ui::kKeyHeld | tenvo::ui::kKeyPressed);
    list.Update(0.0f);
    ReleaseAll();
    EXPECT_EQ(list.topIndex, flags == 0 ? 1 : 0);
  }
}

// ---- The thumb ----

TEST_F(ListPointerTest, DraggingTheThumbMovesTheWindowAndKeepsTheThumbUnderThePointer) {
  RecordingList& list = Open(10, 4, 1, 0);
  ASSERT_TRUE(list.SetupScrollBar(&bar_, 0.0f, 0.0f, 520.0f, 50.0f));  // thumb 208, travel 312
  const vrx::ui::MouseCallback callback = thumb_->mouseControl->callback;
  ASSERT_TRUE(callback);
  pointer_.pointer[1] = 100.0f;
  callback(thumb_, vrx::ui::kMouseButtonDown, nullptr);
  EXPECT_TRUE(list.thumbDragged);
  pointer_.pointer[1] = 256.0f;  // half the travel
  MouseMotion(0.0f, 156.0f);
  callback(thumb_, vrx::ui::kMouseHeld, nullptr);
  EXPECT_EQ(list.dragTopDelta, 3);
  EXPECT_EQ(list.dragCursorDelta, 3);
  list.Update(0.0f);
  EXPECT_EQ(list.topIndex, 3);
  EXPECT_EQ(list.cursorIndex, 4);  // kept its place in the window
  EXPECT_FLOAT_EQ(thumb_->translation.current.y, 156.0f);
  EXPECT_EQ(list.dragTopDelta, 0);

  // A frame without movement ends the drag; so does the pointer leaving.
  MouseMotion(0.0f, 0.0f);
  callback(thumb_, vrx::ui::kMouseHeld, nullptr);
  EXPECT_FALSE(list.thumbDragged);
  callback(thumb_, vrx::ui::kMouseButtonDown, nullptr);
  callback(thumb_, vrx::ui::kMouseReleased, nullptr);
  EXPECT_FALSE(list.thumbDragged);
}

TEST_F(ListPointerTest, AThumbAsLongAsItsTrackCannotBeDragged) {
  RecordingList& list = Open(10, 4, 1, 0);
  ASSERT_TRUE(list.SetupScrollBar(&bar_, 0.0f, 0.0f, 520.0f, 600.0f));
  thumb_->mouseControl->callback(thumb_, vrx::ui::kMouseButtonDown, nullptr);
  pointer_.pointer[1] = 300.0f;
  MouseMotion(0.0f, 300.0f);
  thumb_->mouseControl->callback(thumb_, vrx::ui::kMouseHeld, nullptr);
  EXPECT_EQ(list.dragTopDelta, 0);
  list.Update(0.0f);
  EXPECT_EQ(list.topIndex, 0);
  EXPECT_FLOAT_EQ(thumb_->translation.current.y, 0.0f);
}

// ---- Without a dispatcher ----

TEST(ListPointerWithoutDispatcherTest, EveryStateReadsZeroAndThePointerTheOrigin) {
  tenvo::ui::InstallListPointer(nullptr);
  const tenvo::ui::ListPointer& pointer = tenvo::ui::GetListPointer();
  vrx::ui::NullItem item;
  int32_t index = 7;
  float at[2] = {5.0f, 5.0f};
  EXPECT_FALSE(pointer.IsActive());
  EXPECT_EQ(pointer.GetItemState(&item), 0u);
  EXPECT_EQ(pointer.GetItemStateAt(&item, &index), 0u);
  EXPECT_EQ(index, -1);
  pointer.GetPointerInLayout(&item, at);
  EXPECT_FLOAT_EQ(at[0], 0.0f);
  EXPECT_FLOAT_EQ(at[1], 0.0f);
  EXPECT_FALSE(pointer.IsPointInItem(&item, at));
}

}  // namespace
}  // namespace ui_list_menu_pointer_test
