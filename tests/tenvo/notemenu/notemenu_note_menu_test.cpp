// The least notebook: its page host (the type's page made through NewMenu as its child, the
// notebook finished a frame after the page has gone), the pages not built yet, the hooks on the
// "notemenu" thread with their result register, and the list of books shown.
#include "notemenu/notemenu_note_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/manager/script_thread.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_note_menu_test {
namespace {

using tenvo::notemenu::NoteMenu;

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

TEST_F(NoteMenuTest, TypesOneToThreeOpenTheirPageAndFinishAFrameAfterItHasGone) {
  struct Case {
    int32_t type;
    int32_t page;
  };
  for (const Case c : {Case{1, 2}, Case{2, 3}, Case{3, 4}}) {
    FakePageNotebook notebook(c.type, 41);
    ASSERT_TRUE(notebook.Open());
    ASSERT_EQ(notebook.asked, std::vector<int32_t>{c.page}) << c.type;
    ASSERT_NE(notebook.last, nullptr);
    EXPECT_TRUE(notebook.last->opened);
    EXPECT_EQ(notebook.last->selection, 41);
    EXPECT_EQ(notebook.last->GetParent(), &notebook);
    ASSERT_EQ(notebook.GetChildren().GetCount(), 1u);
    // The page finishes on its third update and is reaped in that frame; the notebook sees it
    // gone on the next.
    for (int frame = 1; frame <= 3; ++frame) {
      notebook.UpdateMenus(notemenu_test::kFrame);
      EXPECT_FALSE(notebook.IsFinished()) << c.type << " frame " << frame;
    }
    EXPECT_TRUE(notebook.GetChildren().IsEmpty());
    notebook.UpdateMenus(notemenu_test::kFrame);
    EXPECT_TRUE(notebook.IsFinished()) << c.type;
  }
}

// A notebook whose page cannot be made.
class NoPageNotebook : public NoteMenu {
 public:
  using NoteMenu::NoteMenu;
  MenuBase* NewMenu(int32_t) override { return nullptr; }
};

TEST_F(NoteMenuTest, APageThatCannotBeMadeFinishesTheNotebookAtOnce) {
  NoPageNotebook notebook(NoteMenu::kTypeCook, -1);
  ASSERT_TRUE(notebook.Open());
  EXPECT_TRUE(notebook.IsFinished());
  EXPECT_TRUE(notebook.GetChildren().IsEmpty());
  notebook.UpdateMenus(notemenu_test::kFrame);
  EXPECT_TRUE(notebook.IsFinished());
  // An id that names no page is null, with one line.
  NoteMenu real(NoteMenu::kTypeCook, -1);
  ClearLog();
  EXPECT_EQ(real.NewMenu(7), nullptr);
  EXPECT_EQ(CountLogged("notemenu: the notebook page 7 is not built yet"), 1);

  // The main note and the help notes are not built: they finish at once too.
  for (int32_t type : {NoteMenu::kTypeMain, NoteMenu::kTypeHelp, NoteMenu::kTypeBattleHelp}) {
    NoteMenu other(type, -1);
    ASSERT_TRUE(other.Open());
    EXPECT_TRUE(other.IsFinished()) << type;
    EXPECT_TRUE(Logged("notemenu: the notebook pages are not built yet (type " + std::to_string(type) + ")"));
  }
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
