// The field's notebook through its link: opening makes and opens it, pushes the menu state and
// pauses; each field frame steps it until it has finished, then it is destroyed and the state
// pops; the result flags are read through the link; without a link nothing opens.
#include "fieldmap/manager/fieldmap_note_menu_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fieldmap/manager/fieldmap_manager.h"
#include "menu/menu_menubase.h"
#include "tenvo/support/field/field_bench.h"

namespace fieldmap_note_menu_link_test {
namespace {

using tenvo::fieldmap::Manager;

class FakeNotebook : public tenvo::menu::MenuBase {
 public:
  FakeNotebook() : MenuBase(0) {}
  bool Open() override {
    opened = true;
    return true;
  }
  bool IsFinished() override { return frames >= 2; }
  void Update(float) override { ++frames; }
  bool opened = false;
  int frames = 0;
};

struct Calls {
  int32_t type = -9;
  int32_t value = -9;
  int created = 0;
  int updates = 0;
  int destroyed = 0;
  int questFrames = 0;
  FakeNotebook* last = nullptr;
};
Calls gCalls;

tenvo::fieldmap::NoteMenuLink FakeLink() {
  tenvo::fieldmap::NoteMenuLink link;
  link.create = [](int32_t type, int32_t value) -> tenvo::menu::MenuBase* {
    gCalls.type = type;
    gCalls.value = value;
    ++gCalls.created;
    gCalls.last = new FakeNotebook;
    return gCalls.last;
  };
  link.open = [](tenvo::menu::MenuBase* menu) { menu->Open(); };
  link.update = [](tenvo::menu::MenuBase* menu, float dt) {
    ++gCalls.updates;
    menu->UpdateMenus(dt);
  };
  link.isFinished = [](tenvo::menu::MenuBase* menu) { return menu->IsFinished(); };
  link.destroy = [](tenvo::menu::MenuBase* menu) {
    ++gCalls.destroyed;
    delete menu;
  };
  link.resultFlags = [](const tenvo::menu::MenuBase*) { return 5u; };
  link.questBook = []() -> tenvo::quest::QuestBook* { return nullptr; };
  link.updateQuestScreens = [](float) { ++gCalls.questFrames; };
  return link;
}

class NoteMenuLinkTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gCalls = Calls{};
    EnterField();
  }
  void TearDown() override {
    Field().DestroyMenus();
    tenvo::fieldmap::InstallNoteMenuLink(nullptr);
    FieldBench::TearDown();
  }
};

TEST_F(NoteMenuLinkTest, TheFieldOpensStepsAndClosesTheNotebookThroughTheLink) {
  const tenvo::fieldmap::NoteMenuLink link = FakeLink();
  tenvo::fieldmap::InstallNoteMenuLink(&link);
  // The help note needs no scenario flag.
  ASSERT_TRUE(Field().OpenNoteMenu(4, 7));
  EXPECT_EQ(gCalls.created, 1);
  EXPECT_EQ(gCalls.type, 4);
  EXPECT_EQ(gCalls.value, 7);
  ASSERT_NE(gCalls.last, nullptr);
  EXPECT_TRUE(gCalls.last->opened);
  EXPECT_EQ(Field().GetNoteMenuResultFlags(), 5u);
  // One at a time.
  EXPECT_FALSE(Field().OpenNoteMenu(4, 0));
  EXPECT_EQ(gCalls.created, 1);

  Step();
  EXPECT_EQ(Field().GetCurrentState(), Manager::kStateNoteMenu);
  EXPECT_EQ(gCalls.updates, 1);
  // The second frame finishes it: destroyed, state popped.
  Step();
  EXPECT_EQ(gCalls.updates, 2);
  EXPECT_EQ(gCalls.destroyed, 1);
  EXPECT_EQ(Field().noteMenu, nullptr);
  EXPECT_EQ(Field().GetCurrentState(), Manager::kStateField);
  EXPECT_EQ(Field().GetNoteMenuResultFlags(), 0u);
  // The quest screens are stepped through the same link every field frame.
  EXPECT_EQ(gCalls.questFrames, 2);
}

TEST_F(NoteMenuLinkTest, WithoutTheLinkTheNotebookDoesNotOpenAndTheWantIsLoggedOnce) {
  tenvo::fieldmap::InstallNoteMenuLink(nullptr);
  ClearLog();
  EXPECT_FALSE(Field().OpenNoteMenu(4, 0));
  EXPECT_FALSE(Field().OpenNoteMenu(4, 0));
  EXPECT_EQ(Field().noteMenu, nullptr);
  EXPECT_EQ(Field().GetCurrentState(), Manager::kStateField);
  EXPECT_TRUE(PushedStates().empty());
  int logged = 0;
  for (const std::string& line : LogLines()) logged += line == tenvo::fieldmap::kMessageNoNoteMenu ? 1 : 0;
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(Field().GetNoteMenuResultFlags(), 0u);
}

}  // namespace
}  // namespace fieldmap_note_menu_link_test
