// The camp-menu and notebook commands run from scripts: the page-to-menu mapping, the parameter,
// the wait until the field map has deleted the screen, the refusals by scenario flag, the pause
// and the notebook's result flags.
#include "script/menu/script_command_game_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "application/links/application_message_log_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "application/links/application_camp_menu_link.h"
#include "application/links/application_note_menu_link.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_formation_menu.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "campmenu/hub/campmenu_top_menu.h"
#include "fieldmap/manager/fieldmap_message_log_link.h"
#include "messagelog/messagelog_menu.h"
#include "notemenu/notemenu_note_menu.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_game_menu_test {
namespace {

constexpr uint32_t kGame = 27;

uint32_t gPauseFlags = 0xFFFFFFFFu;
uint32_t gPauseMask = 0xFFFFFFFFu;
int32_t gMessageLogPage = -1;
int gMenuUpdates = 0;
bool gMenuFinished = false;

class GameMenuCommandTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    gPauseFlags = gPauseMask = 0xFFFFFFFFu;
    field_->setPause = [](uint32_t flags, uint32_t mask) {
      gPauseFlags = flags;
      gPauseMask = mask;
    };
    field_->stateMachine.ChangeState(tenvo::fieldmap::Manager::kStateField);
    StepField();
    tenvo::InstallMessageLogLink(nullptr);
    tenvo::InstallCampMenuLink();
    tenvo::InstallNoteMenuLink();
  }
  void TearDown() override {
    // An open camp menu is deleted through the link, before the link goes.
    field_->DestroyMenus();
    tenvo::RemoveNoteMenuLink();
    tenvo::RemoveCampMenuLink();
    tenvo::RemoveMessageLogLink();
    CommandFixture::TearDown();
  }
  // A link to real menus whose end the test decides, counting their frames.
  static void InstallCountingMenuLink() {
    gMessageLogPage = -1;
    gMenuUpdates = 0;
    gMenuFinished = false;
    tenvo::fieldmap::MessageLogMenuLink link;
    link.create = [](int32_t page) {
      gMessageLogPage = page;
      return new tenvo::messagelog::MessageLogMenu(page);
    };
    link.update = [](tenvo::messagelog::MessageLogMenu*, float) { ++gMenuUpdates; };
    link.isFinished = [](const tenvo::messagelog::MessageLogMenu*) { return gMenuFinished; };
    link.destroy = [](tenvo::messagelog::MessageLogMenu* menu) { delete menu; };
    tenvo::fieldmap::InstallMessageLogMenuLink(&link);
  }
  // The field's notebook, which the application's link makes.
  tenvo::notemenu::NoteMenu* Notebook() const { return static_cast<tenvo::notemenu::NoteMenu*>(field_->noteMenu); }
  // One field frame: the menu states run.
  void StepField() { field_->Update(tenvo::UpdateContext{}); }
  // Closes the camp's top page, or the party formation on it, once it takes input, as the
  // player's cancel ends in.
  void LeaveTopPage() {
    if (field_->campMenu == nullptr) return;
    using Formation = tenvo::campmenu::TopMenu::FormationMenu;
    for (tenvo::menu::MenuBase* child : field_->campMenu->GetChildren()) {
      if (child->GetMenuId() != tenvo::campmenu::TopMenu::kPageId) continue;
      auto* top = static_cast<tenvo::campmenu::TopMenu*>(child);
      if (top->GetState() == tenvo::campmenu::TopMenu::kStateMain) top->Close();
      for (tenvo::menu::MenuBase* grandchild : top->GetChildren()) {
        if (grandchild->GetMenuId() != Formation::kMenuId) continue;
        auto* formation = static_cast<Formation*>(grandchild);
        if (formation->stateMachine.GetCurrentState() == Formation::kStateMain) formation->CloseNow();
      }
    }
  }
};

TEST_F(GameMenuCommandTest, CampMenuOpensThePagesMenuAndTheWaitEndsOnceTheFieldDeletedIt) {
  struct Case {
    const char* page;
    int32_t tab;
  };
  const Case cases[] = {{"0", 1}, {"1", 2}, {"7", 8}, {"8", 11}, {"9", 3}, {"10", 1}, {"12", 1}, {"-1", 1}};
  for (const Case& c : cases) {
    tenvo::script::Thread* thread = Start(kGame, 3, {c.page, "\"equip\""});
    EXPECT_TRUE(IsWaiting(thread));
    ASSERT_NE(field_->campMenu, nullptr) << c.page;
    EXPECT_EQ(field_->campMenu->openTab, c.tab) << c.page;
    EXPECT_STREQ(field_->campMenu->closeScript.CStr(), "equip");
    EXPECT_EQ(field_->stateMachine.GetRequestedState(), tenvo::fieldmap::Manager::kStateCampMenu);
    EXPECT_EQ(gPauseFlags, 119u);
    thread->Update(0.1f);
    EXPECT_TRUE(IsWaiting(thread));
    // The pages find no layout here and close, the menu closes with
    // it, and its state deletes it, resumes and pops back to the field. The top page and the
    // formation wait for the player, who leaves them here.
    for (int frame = 0; frame < 30 && field_->campMenu != nullptr; ++frame) {
      StepField();
      LeaveTopPage();
    }
    EXPECT_EQ(field_->campMenu, nullptr) << c.page;
    EXPECT_EQ(field_->GetCurrentState(), tenvo::fieldmap::Manager::kStateField);
    EXPECT_EQ(gPauseFlags, 0u);
    thread->Update(0.1f);
    EXPECT_FALSE(IsWaiting(thread)) << c.page;
  }
  // Without its layout here the system page closes as soon as it is loaded.
  EXPECT_NE(Log().find("campmenu: the system page's layout 41 cannot be made"), std::string::npos);

  // A parameter that is not a string is empty.
  Start(kGame, 3, {"0", "5"});
  EXPECT_STREQ(field_->campMenu->closeScript.CStr(), "");
  // While a menu is open another waits for that one to close.
  tenvo::script::Thread* second = Start(kGame, 3, {"2"});
  EXPECT_EQ(field_->campMenu->openTab, 1);
  second->Update(0.1f);
  EXPECT_TRUE(IsWaiting(second));
  for (int frame = 0; frame < 30 && field_->campMenu != nullptr; ++frame) {
    StepField();
    LeaveTopPage();
  }
  second->Update(0.1f);
  EXPECT_FALSE(IsWaiting(second));
}

TEST_F(GameMenuCommandTest, ScenarioFlagsRefuseTheCampMenuAndTheCommandEndsNextRun) {
  scripts_->SetScenarioFlag(8);
  tenvo::script::Thread* thread = Start(kGame, 3, {"0"});
  EXPECT_EQ(field_->campMenu, nullptr);
  EXPECT_EQ(gPauseFlags, 0xFFFFFFFFu);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));
  scripts_->ClearScenarioFlag(8);
  // Flag 33 guards menu 9 only.
  scripts_->SetScenarioFlag(33);
  EXPECT_FALSE(field_->OpenCampMenu(9, ""));
  EXPECT_TRUE(field_->OpenCampMenu(3, ""));
  EXPECT_FALSE(field_->OpenCampMenu(3, ""));  // one at a time
}

TEST_F(GameMenuCommandTest, WithNoStackLevelLeftNeitherMenuIsMadeNorTheGamePaused) {
  scripts_->SetScenarioFlags(63, 66);
  // Three states over the field fill the stack.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(field_->PushState(tenvo::fieldmap::Manager::kStateNone));
  EXPECT_FALSE(field_->OpenCampMenu(0, ""));
  EXPECT_FALSE(field_->OpenNoteMenu(0, 0));
  EXPECT_FALSE(field_->OpenMessageLogMenu());
  EXPECT_EQ(field_->campMenu, nullptr);
  EXPECT_EQ(field_->noteMenu, nullptr);
  EXPECT_EQ(gPauseFlags, 0xFFFFFFFFu);
  EXPECT_NE(Log().find("fieldmap: state 3 not pushed, the state stack is full"), std::string::npos);
  EXPECT_NE(Log().find("fieldmap: state 6 not pushed, the state stack is full"), std::string::npos);
  // Once a level is free the menu opens over the others.
  field_->stateMachine.PopState();
  EXPECT_TRUE(field_->OpenCampMenu(0, ""));
  EXPECT_EQ(gPauseFlags, 119u);
}

TEST_F(GameMenuCommandTest, TheMessageLogPausesTheGameRunsItsMenuAndLiftsThePauseWhenItEnds) {
  InstallCountingMenuLink();
  field_->messageLogMode = 1;
  ASSERT_TRUE(field_->OpenMessageLogMenu());
  EXPECT_EQ(gPauseFlags, 119u);
  EXPECT_EQ(gPauseMask, 0x100u);
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), tenvo::fieldmap::Manager::kStateMessageLog);
  StepField();
  StepField();
  ASSERT_NE(field_->messageLogMenu, nullptr);
  EXPECT_EQ(field_->messageLogMenu->GetMode(), 1);
  EXPECT_EQ(gMenuUpdates, 2);
  EXPECT_EQ(gPauseFlags, 119u);
  // Once the menu has finished the state deletes it, lifts the pause and pops.
  gMenuFinished = true;
  StepField();
  EXPECT_EQ(field_->messageLogMenu, nullptr);
  EXPECT_EQ(field_->GetCurrentState(), tenvo::fieldmap::Manager::kStateField);
  EXPECT_EQ(gPauseFlags, 0u);
  EXPECT_EQ(gPauseMask, 0x100u);
}

TEST_F(GameMenuCommandTest, WithoutTheMenuLinkedTheMessageLogStateGoesBackAndLiftsThePause) {
  tenvo::RemoveMessageLogLink();
  ASSERT_TRUE(field_->OpenMessageLogMenu());
  EXPECT_EQ(gPauseFlags, 119u);
  StepField();
  EXPECT_EQ(field_->messageLogMenu, nullptr);
  EXPECT_EQ(field_->GetCurrentState(), tenvo::fieldmap::Manager::kStateField);
  EXPECT_EQ(gPauseFlags, 0u);
  EXPECT_NE(Log().find(tenvo::fieldmap::kMessageNoMessageLogMenu), std::string::npos);
}

TEST_F(GameMenuCommandTest, TheMessageLogOpensOnTheBattleResultWhileTheResultDialogShowsIt) {
  struct BattleInstance {
    BattleInstance() { tenvo::battle::Manager::SetInstance(&battles); }
    ~BattleInstance() { tenvo::battle::Manager::SetInstance(nullptr); }
    tenvo::battle::Manager battles;
  } instance;
  tenvo::battle::ResultDialog dialog;
  InstallCountingMenuLink();
  gMenuFinished = true;
  struct Case {
    uint32_t mode;
    bool dialog;
    int32_t state;
    int32_t page;
  };
  const Case cases[] = {{1, false, 0, 1}, {0, true, 2, 0}, {1, true, 3, 2}, {0, true, 4, 2},
                        {1, true, 6, 2},  {0, true, 7, 0}};
  for (const Case& c : cases) {
    field_->messageLogMode = c.mode;
    dialog.state = c.state;
    instance.battles.resultDialog = c.dialog ? &dialog : nullptr;
    ASSERT_TRUE(field_->OpenMessageLogMenu());
    StepField();
    EXPECT_EQ(gMessageLogPage, c.page) << c.state;
    EXPECT_EQ(field_->messageLogMenu, nullptr);
  }
  instance.battles.resultDialog = nullptr;
}

TEST_F(GameMenuCommandTest, NotebookTypesNeedTheirFlagsAndTheResultIsReadWhileOpen) {
  struct Case {
    const char* type;
    uint32_t flag;  // that unlocks the type opened (0: none needed)
    int32_t opened;
  };
  const Case cases[] = {{"0", 63, 0}, {"1", 64, 1}, {"3", 66, 3}, {"4", 0, 4}, {"5", 63, 0}, {"-2", 63, 0}};
  for (const Case& c : cases) {
    scripts_->ClearScenarioFlags(63, 66);
    if (c.flag != 0) {
      // Locked first: refused, and the command ends on its next run.
      tenvo::script::Thread* refused = Start(kGame, 11, {c.type, "7"});
      EXPECT_EQ(field_->noteMenu, nullptr) << c.type;
      refused->Update(0.1f);
      EXPECT_FALSE(IsWaiting(refused));
      scripts_->SetScenarioFlag(c.flag);
    }
    tenvo::script::Thread* thread = Start(kGame, 11, {c.type, "7"});
    ASSERT_NE(field_->noteMenu, nullptr) << c.type;
    EXPECT_EQ(Notebook()->GetType(), c.opened);
    EXPECT_EQ(Notebook()->GetValue(), 7);
    EXPECT_EQ(field_->stateMachine.GetRequestedState(), tenvo::fieldmap::Manager::kStateNoteMenu);
    Notebook()->resultFlags = 1;
    EXPECT_EQ(Int(kGame, 12, {}), 1);
    thread->Update(0.1f);
    EXPECT_TRUE(IsWaiting(thread));
    // Closed, the notebook fades back and runs its exit hooks (states 9 to 11), then goes.
    Notebook()->Close();
    for (int frame = 0; frame < 4; ++frame) StepField();
    thread->Update(0.1f);
    EXPECT_FALSE(IsWaiting(thread));
    EXPECT_EQ(Int(kGame, 12, {}), 0);
  }
}

}  // namespace
}  // namespace script_command_game_menu_test
