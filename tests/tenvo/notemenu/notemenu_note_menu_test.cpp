// The notebook: its states (the type's page made and opened as its child with its sound, the
// HUD faded out and back, the waiting state of each type, closing through 9, 10 and 11), the
// pages not built yet and a type without a page, the hooks on the "notemenu" thread with their
// result register, and the list of books shown.
#include "notemenu/notemenu_note_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_note_menu_test {
namespace {

using table_test::Row;
using tenvo::notemenu::NoteMenu;
using notemenu_test::kUntouched;

// A page that finishes after a set number of its updates.
class FakePage : public tenvo::menu::MenuBase {
 public:
  FakePage(int32_t id, int32_t selection) : MenuBase(id), selection(selection) {}
  bool Open() override {
    opened = true;
    return true;
  }
  bool IsFinished() override { return updates >= finishAfter; }
  void Update(float) override { ++updates; }
  int32_t selection;
  bool opened = false;
  int updates = 0;
  int finishAfter = 3;
};

// The notebook with fake pages in its factory.
class FakePageNotebook : public NoteMenu {
 public:
  using NoteMenu::NoteMenu;
  MenuBase* NewMenu(int32_t id) override {
    asked.push_back(id);
    last = new FakePage(id, GetValue());
    return last;
  }
  std::vector<int32_t> asked;
  FakePage* last = nullptr;
};

class NoteMenuTest : public notemenu_test::NoteFixture {};

TEST_F(NoteMenuTest, EachTypeOpensItsPageWaitsInItsStateAndClosesThroughItsStatesInOrder) {
  struct Case {
    int32_t type;
    int32_t page;
    int32_t se;
  };
  const Case cases[] = {{0, 1, 10029}, {1, 2, 10029}, {2, 3, 10029}, {3, 4, 10029}, {4, 5, 10030}, {5, 6, 10030}};
  for (const Case& c : cases) {
    LoadSoundEffects({10029, 10030});
    FakePageNotebook notebook(c.type, 41);
    ClearSoundEffects();
    ASSERT_TRUE(notebook.Open());
    EXPECT_TRUE(notebook.asked.empty());  // the page is made by the opening state
    notebook.UpdateMenus(notemenu_test::kFrame);
    EXPECT_EQ(notebook.GetState(), NoteMenu::kStateOpening);
    ASSERT_EQ(notebook.asked, std::vector<int32_t>{c.page}) << c.type;
    ASSERT_NE(notebook.last, nullptr);
    EXPECT_FALSE(notebook.last->opened);
    EXPECT_FLOAT_EQ(ui_.groupFades[0].target, 0.0f) << c.type;
    notebook.UpdateMenus(notemenu_test::kFrame);
    EXPECT_TRUE(notebook.last->opened);
    EXPECT_EQ(notebook.last->selection, 41);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{c.se}) << c.type;
    // The page finishes on its third update and is reaped in that frame; the waiting state sees
    // it gone on the next, and the notebook passes 9, 10 and 11 in order.
    std::vector<int32_t> states;
    for (int frame = 0; frame < 8 && !notebook.IsFinished(); ++frame) {
      notebook.UpdateMenus(notemenu_test::kFrame);
      if (states.empty() || states.back() != notebook.GetState()) states.push_back(notebook.GetState());
    }
    EXPECT_EQ(states, (std::vector<int32_t>{NoteMenu::kStateWaitFirst + c.type, NoteMenu::kStateClosing,
                                            NoteMenu::kStateExitHooks, NoteMenu::kStateFinished}))
        << c.type;
    EXPECT_TRUE(notebook.GetChildren().IsEmpty());
  }
}

// A notebook whose page cannot be made.
class NoPageNotebook : public NoteMenu {
 public:
  using NoteMenu::NoteMenu;
  MenuBase* NewMenu(int32_t) override { return nullptr; }
};

TEST_F(NoteMenuTest, APageThatCannotBeMadeOrATypeWithoutOneClosesTheNotebookAtOnce) {
  NoPageNotebook notebook(NoteMenu::kTypeCook, -1);
  ASSERT_TRUE(notebook.Open());
  int frames = 0;
  while (!notebook.IsFinished() && frames < 10) {
    notebook.UpdateMenus(notemenu_test::kFrame);
    ++frames;
  }
  EXPECT_TRUE(notebook.IsFinished());
  EXPECT_LE(frames, 6);
  EXPECT_FLOAT_EQ(ui_.groupFades[0].target, 1.0f);
  // An id that names no page is null, with one line.
  NoteMenu real(NoteMenu::kTypeCook, -1);
  ClearLog();
  EXPECT_EQ(real.NewMenu(7), nullptr);
  EXPECT_EQ(CountLogged("notemenu: the notebook page 7 is not built yet"), 1);

  // A type outside 0-5 is refused with a line and goes straight to its closing states.
  NoteMenu stray(9, -1);
  ClearLog();
  ASSERT_TRUE(stray.Open());
  EXPECT_TRUE(Logged("notemenu: the notebook type 9 has no page"));
  for (int frame = 0; frame < 4; ++frame) stray.UpdateMenus(notemenu_test::kFrame);
  EXPECT_TRUE(stray.IsFinished());
}

// The exit hooks: the main note's flag into work 2; each book's value into work 1, then a wait
// of two frames.
constexpr char kExitHooks[] = R"(function OnMainNoteClose
  param flag
  push_local -4
  push 2
  command 0 13 2
  drop_values 2
  drop_values 1
  return
function OnBooksNoteClose
  param value
  param shown
  param item
  param unread
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  push 2
  command 0 7 1
  drop_values 1
  drop_values 4
  return
)";

TEST_F(NoteMenuTest, TheExitHooksGetTheMainNoteFlagAndEachBookShownOneAfterAnother) {
  LoadHooks(kExitHooks);
  for (uint32_t flag : {1u, 0u}) {
    NoPageNotebook main(NoteMenu::kTypeMain, -1);
    main.resultFlags = flag;
    ASSERT_TRUE(main.Open());
    for (int frame = 0; frame < 8 && !main.IsFinished(); ++frame) main.UpdateMenus(notemenu_test::kFrame);
    EXPECT_TRUE(main.IsFinished());
    EXPECT_EQ(Work(2), static_cast<int32_t>(flag));
  }

  // Book 3 unread (value 7), book 1 read with a value (5), book 2 read without one (skipped), and
  // book 9 without a row; book 3 shown twice is passed once.
  std::vector<Row> titles = {Row().U16(0, 1).U16(16, 10).U16(18, 5), Row().U16(0, 2).U16(16, 11),
                             Row().U16(0, 3).U16(16, 12).U16(18, 7)};
  LoadSections(tenvo::datatable::kHolderBooks, {{"BooksTitle", 24, titles, {}}});
  for (uint32_t item : {10u, 11u}) save_->GetItemRecord(item)->flags |= tenvo::savedata::kItemFlagObtained;
  NoPageNotebook books(NoteMenu::kTypeBooks, -1);
  for (int32_t book : {3, 1, 3, 2, 9}) books.AddShownBook(book);
  ASSERT_TRUE(books.Open());
  std::vector<int32_t> seen;
  for (int frame = 0; frame < 20 && !books.IsFinished(); ++frame) {
    books.UpdateMenus(notemenu_test::kFrame);
    if (books.GetState() == NoteMenu::kStateExitHooks || books.IsFinished()) {
      if (seen.empty() || seen.back() != Work(1)) seen.push_back(Work(1));
    }
  }
  EXPECT_TRUE(books.IsFinished());
  EXPECT_EQ(seen, (std::vector<int32_t>{7, 5}));

  // A books notebook without books calls nothing and finishes at once.
  Scripts()->SetGlobalWork(1, Int(kUntouched));
  NoPageNotebook none(NoteMenu::kTypeBooks, -1);
  ASSERT_TRUE(none.Open());
  for (int frame = 0; frame < 8 && !none.IsFinished(); ++frame) none.UpdateMenus(notemenu_test::kFrame);
  EXPECT_TRUE(none.IsFinished());
  EXPECT_EQ(Work(1), kUntouched);
}

TEST_F(NoteMenuTest, AHookThatWaitsRunsOnTheThreadStepsAndLeavesItsAnswerInRegisterZero) {
  LoadHooks();
  NoteMenu notebook(NoteMenu::kTypeBattle, -1);
  // Waits three frames: running after the call and two updates, idle after the third.
  SetCloseHook(3, 1);
  EXPECT_TRUE(notebook.RunCloseHook(NoteMenu::kHookBattle));
  EXPECT_TRUE(notebook.LastHookStarted());
  EXPECT_EQ(Work(2), 1);
  for (int frame = 1; frame <= 2; ++frame) {
    notebook.Update(notemenu_test::kFrame);
    EXPECT_TRUE(notebook.IsScriptRunning()) << frame;
  }
  notebook.Update(notemenu_test::kFrame);
  EXPECT_FALSE(notebook.IsScriptRunning());
  EXPECT_EQ(notebook.GetScriptResult(), 1);

  // A hook that returns at once started but does not wait; its answer is there at once.
  SetOpenHook(0, 9);
  EXPECT_FALSE(notebook.RunOpenHook(NoteMenu::kHookCook));
  EXPECT_TRUE(notebook.LastHookStarted());
  EXPECT_EQ(Work(1), 2);
  EXPECT_EQ(notebook.GetScriptResult(), 9);

  // A float answer is read truncated.
  SetCloseHook(0, 0);
  Scripts()->SetGlobalWork(5, vrx::script::Value::FromFloat(-2.75f).GetWord());
  EXPECT_FALSE(notebook.RunCloseHook(NoteMenu::kHookBooks));
  EXPECT_EQ(notebook.GetScriptResult(), -2);
}

TEST_F(NoteMenuTest, AMissingHookIsSkippedAndLeavesRegisterZeroAsItWas) {
  LoadHooks(notemenu_test::kOpenHookOnly);
  NoteMenu notebook(NoteMenu::kTypeBooks, -1);
  notebook.GetThread()->SetRegister(0, vrx::script::Value::FromInt(33));
  EXPECT_FALSE(notebook.RunCloseHook(NoteMenu::kHookBooks));
  EXPECT_FALSE(notebook.LastHookStarted());
  EXPECT_FALSE(notebook.IsScriptRunning());
  EXPECT_EQ(notebook.GetScriptResult(), 33);
  EXPECT_EQ(Work(2), notemenu_test::kUntouched);
  // The open hook of the same file is there.
  EXPECT_FALSE(notebook.RunOpenHook(NoteMenu::kHookBooks));
  EXPECT_TRUE(notebook.LastHookStarted());
  EXPECT_EQ(Work(1), 3);
}

TEST_F(NoteMenuTest, TheBooksShownAreKeptOnceEachInTheOrderFirstShown) {
  NoteMenu notebook(NoteMenu::kTypeBooks, -1);
  for (int32_t book : {11, 4, 11, 7, 4}) notebook.AddShownBook(book);
  const std::vector<int32_t> shown(notebook.GetShownBooks().begin(), notebook.GetShownBooks().end());
  EXPECT_EQ(shown, (std::vector<int32_t>{11, 4, 7}));
}

}  // namespace
}  // namespace notemenu_note_menu_test
