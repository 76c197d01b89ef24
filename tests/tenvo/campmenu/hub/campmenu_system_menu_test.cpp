// The camp's system page under the hub, on the program's own layouts: reached from the top page's
// strip, it waits for the top page to close, opens the option screen and takes the list back as
// soon as the options play their outro; the greying of saving, loading and deleting; the play
// time; the title and quit confirmations; the notebook; the save flow's dialogs and leaving
// through the close hook.
#include "campmenu/hub/campmenu_system_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "application/links/application_title_link.h"
#include "battle/manager/battle_manager.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "core/app/framework.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "platform/window/plat_window.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"

namespace campmenu_system_menu_test {
namespace {

using campmenu_test::CampMenu;
using campmenu_test::kConfirm;
using campmenu_test::kEscapeKey;
using campmenu_test::TopMenu;
using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::SystemMenu;
using tenvo::savedata::SaveLoadState;

constexpr int32_t kMenuDownAction = 27;  // the list's "down"

int gQuitting = 0;
plat::window::WindowHandle gWindow = 0;
void RecordQuitting(bool quitting) { gQuitting += quitting ? 1 : 0; }
void PostClose() { plat::window::PostMessage(gWindow, plat::window::kMessageClose, 0, 0); }

class SystemMenuTest : public campmenu_test::CampFixture {
 protected:
  void SetUp() override {
    CampFixture::SetUp();
    std::string error;
    for (const char* name : {"camp_system", "option_menu"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020, 10030});
    SetParty({{1, 0}});
    // The game UI, whose message window and choice menus ask the questions.
    ASSERT_EQ(tenvo::ui::Manager::GetInstance(), nullptr);
    gameUi_ = std::make_unique<tenvo::ui::Manager>();
    tenvo::ui::Manager::SetInstance(gameUi_.get());
    ClearSoundEffects();
  }
  void TearDown() override {
    tenvo::campmenu::InstallOptionLink(nullptr);
    if (gWindow != 0) plat::window::DestroyWindowRecord(gWindow);
    gWindow = 0;
    delete camp_;
    camp_ = nullptr;
    tenvo::ui::Manager::SetInstance(nullptr);
    gameUi_.reset();
    CampFixture::TearDown();
  }

  // The camp opened on its top page, then the system tab decided: the page takes input.
  void OpenSystemPage() {
    OpenOnTopPage();
    Top()->strip->currentTab = 6;
    Action(kConfirm, kFresh);
    Frame();
    Frame();
    ASSERT_EQ(State(), CampMenu::kStateSystemMenu);
    ASSERT_TRUE(RunUntilSystem(SystemMenu::kStateMain));
    Frame();  // the list state's entry
    ClearSoundEffects();
  }
  // A frame of the camp and of the game UI, whose windows and choice menus open and close.
  void Frame() {
    gameUi_->Update(campmenu_test::kFrameTime);
    CampFixture::Frame();
  }
  SystemMenu* System() const { return static_cast<SystemMenu*>(Page(CampMenu::kPageSystem)); }
  bool RunUntilSystem(int32_t state) {
    for (int i = 0; i < 90; ++i) {
      if (System() != nullptr && System()->GetState() == state) return true;
      Frame();
    }
    return System() != nullptr && System()->GetState() == state;
  }
  // Decides a command from the list: the list takes the decision, the page acts on it and the
  // state it asked for starts.
  void Decide(int32_t command) {
    System()->list->SetCursorIndex(command, -1, false);
    Action(kConfirm, kFresh);
    Frame();
    Frame();
    Frame();
  }
  tenvo::menu::MenuBase* Child(int32_t id) const {
    for (tenvo::menu::MenuBase* child : System()->GetChildren()) {
      if (child->GetMenuId() == id) return child;
    }
    return nullptr;
  }
  bool Greyed(int32_t command) const {
    return (System()->list->rows[static_cast<uint64_t>(command)]->flags & tenvo::ui::ListMenuItem::kFlagGreyed) != 0;
  }
  static tenvo::ui::Menu* Choice() { return tenvo::ui::Manager::GetInstance()->GetMenu(0); }
  // Answers the open confirmation: a row id, or a cancel for -1.
  static void Answer(int32_t row) {
    tenvo::ui::Menu* menu = Choice();
    ASSERT_NE(menu, nullptr);
    if (row < 0) {
      menu->cancelled = true;
      return;
    }
    menu->SetCursorIndex(row, -1, false);
    menu->decided = true;
  }
  std::string NumberText(const char* name) const {
    const vrx::ui::Item* item = System()->timeItem->Find(name, vrx::ui::kFindWholeTree, false);
    return item != nullptr ? static_cast<const vrx::ui::Number*>(item)->text.CStr() : "";
  }

  std::unique_ptr<tenvo::ui::Manager> gameUi_;
};

TEST_F(SystemMenuTest, FromTheHubThePageOpensTheOptionsAndTakesTheListBackAsTheyPlayTheirOutro) {
  OpenOnTopPage();
  Top()->strip->currentTab = 6;
  Action(kConfirm, kFresh);
  Frame();
  Frame();
  ASSERT_EQ(State(), CampMenu::kStateSystemMenu);
  // The page waits while the top page is still closing.
  bool waitedForTop = false;
  for (int i = 0; i < 90 && System()->GetState() != SystemMenu::kStateMain; ++i) {
    waitedForTop |= System()->GetState() == SystemMenu::kStateOpen && !Top()->IsFinished();
    if (System()->GetState() == SystemMenu::kStateMain) break;
    Frame();
  }
  ASSERT_EQ(System()->GetState(), SystemMenu::kStateMain);
  EXPECT_TRUE(waitedForTop);
  EXPECT_TRUE(Top()->IsFinished());
  EXPECT_EQ(Work(3), SystemMenu::kOpenHookTab);
  Frame();
  // Seven rows with their texts' keys; the help line shows the cursor row's help.
  ASSERT_EQ(System()->list->GetRowCount(), SystemMenu::kCommandCount);
  const auto* row5 = static_cast<const SystemMenu::ListItem*>(System()->list->rows[5]);
  EXPECT_EQ(row5->text->strKeyHash, vrx::NameHash("TXT_CAMP_SYSTEM_ITEM_5"));
  EXPECT_EQ(camp_->helpText->strKeyHash, vrx::NameHash("TXT_CAMP_SYSTEM_MENU_HELP_0"));
  EXPECT_FALSE(camp_->helpText->IsHidden());
  ClearSoundEffects();
  Ext(kMenuDownAction, kFresh);
  Frame();
  EXPECT_EQ(System()->list->cursorIndex, 1);
  EXPECT_EQ(camp_->helpText->strKeyHash, vrx::NameHash("TXT_CAMP_SYSTEM_MENU_HELP_1"));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10002});

  // Options: the camp's option screen, with its cover clips.
  ClearSoundEffects();
  Decide(SystemMenu::kCommandOptions);
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateOptions);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  auto* options = static_cast<OptionMenu*>(Child(OptionMenu::kMenuId));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetOpenedFromTitle(), 0);
  for (int i = 0; i < 90 && options->stateMachine.GetCurrentState() != OptionMenu::kStateRunning; ++i) Frame();
  ASSERT_EQ(options->stateMachine.GetCurrentState(), OptionMenu::kStateRunning);
  EXPECT_STREQ(options->GetIntroClip(), "cover_in");
  EXPECT_TRUE(camp_->helpText->IsHidden());
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateOptions);

  // Leaving the options: the list is back while the option screen still plays its outro.
  Key(kEscapeKey, kFresh);
  for (int i = 0; i < 30 && System()->GetState() != SystemMenu::kStateMain; ++i) Frame();
  ASSERT_EQ(System()->GetState(), SystemMenu::kStateMain);
  ASSERT_EQ(Child(OptionMenu::kMenuId), options);
  EXPECT_EQ(options->stateMachine.GetCurrentState(), OptionMenu::kStateClosing);
  for (int i = 0; i < 60 && Child(OptionMenu::kMenuId) != nullptr; ++i) Frame();
  EXPECT_EQ(Child(OptionMenu::kMenuId), nullptr);
  EXPECT_TRUE(System()->list->inputEnabled);
  EXPECT_EQ(System()->list->cursorIndex, SystemMenu::kCommandOptions);

  // Cancelling the page with the close hook agreeing: out, and the hub goes back to its top page.
  Key(kEscapeKey, kFresh);
  for (int i = 0; i < 90 && State() != CampMenu::kStateTopMenu; ++i) Frame();
  EXPECT_EQ(State(), CampMenu::kStateTopMenu);
  EXPECT_EQ(Work(1), 8);
  for (int i = 0; i < 60 && System() != nullptr; ++i) Frame();
  EXPECT_EQ(System(), nullptr);
}

TEST_F(SystemMenuTest, SavingIsGreyedByTheScenarioABattleOrABusyFlowLoadingAndDeletingOnlyByTheFlow) {
  OpenSystemPage();
  struct Case {
    const char* what;
    bool flag;
    bool battle;
    bool busy;
  };
  // The scenario flag last: the store has no way to clear it.
  const Case cases[] = {{"nothing", false, false, false},
                        {"turn battle", false, true, false},
                        {"busy flow", false, false, true},
                        {"scenario flag 14", true, false, false}};
  tenvo::battle::Manager* battles = tenvo::battle::Manager::GetInstance();
  ASSERT_NE(battles, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.flag) tenvo::scenario::SetFlag(14);
    battles->turnBattleActive = c.battle ? 1 : 0;
    if (c.busy) {
      save_->saveLoad.Request(SaveLoadState::kSearchLatest);
    } else {
      save_->saveLoad.Request(SaveLoadState::kIdle);
    }
    // Re-evaluated on a cursor move.
    Ext(kMenuDownAction, kFresh);
    Frame();
    EXPECT_EQ(Greyed(SystemMenu::kCommandSave), c.flag || c.battle || c.busy);
    EXPECT_EQ(Greyed(SystemMenu::kCommandLoad), c.busy);
    EXPECT_EQ(Greyed(SystemMenu::kCommandDelete), c.busy);
    EXPECT_FALSE(Greyed(SystemMenu::kCommandNotebook));
  }
  // A grey row is refused and the list stays.
  ClearSoundEffects();
  Decide(SystemMenu::kCommandSave);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateMain);
  EXPECT_TRUE(System()->list->inputEnabled);
  EXPECT_FALSE(System()->list->decided);
  battles->turnBattleActive = 0;
}

TEST_F(SystemMenuTest, ThePlayTimeShowsHoursMinutesAndSecondsUpTo999) {
  struct Case {
    double seconds;
    uint32_t h, m, s;
  };
  const Case cases[] = {{366185.0, 101, 43, 5},
                        {59.9, 0, 0, 59},
                        {3599999.0, 999, 59, 59},
                        {3600000.0, 999, 59, 59},
                        {1e300, 999, 59, 59},
                        {-5.0, 0, 0, 0},
                        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
                        {std::numeric_limits<double>::infinity(), 0, 0, 0}};
  for (const Case& c : cases) {
    const SystemMenu::PlayTime time = SystemMenu::SplitPlayTime(c.seconds);
    EXPECT_EQ(time.hours, c.h) << c.seconds;
    EXPECT_EQ(time.minutes, c.m) << c.seconds;
    EXPECT_EQ(time.seconds, c.s) << c.seconds;
  }
  save_->GetLiveImage().playTime = 366185.0;
  OpenSystemPage();
  EXPECT_EQ(NumberText("num_0"), "101");
  EXPECT_EQ(NumberText("num_1"), "43");
  EXPECT_EQ(NumberText("num_2"), "05");
  save_->GetLiveImage().playTime = 3600000.0;
  Frame();
  EXPECT_EQ(NumberText("num_0"), "999");
  EXPECT_EQ(NumberText("num_1"), "59");
  EXPECT_EQ(NumberText("num_2"), "59");
}

TEST_F(SystemMenuTest, ReturningToTheTitleAsksFirstAndOnYesTheFieldMakesTheTitle) {
  // The field makes the title screen through the link the application installs.
  tenvo::InstallTitleLink();
  OpenSystemPage();
  // No, cancel, and a choice without rows all lead back to the list.
  for (int32_t answer : {1, -1, 7}) {
    SCOPED_TRACE(answer);
    Decide(SystemMenu::kCommandTitle);
    ASSERT_EQ(System()->GetState(), SystemMenu::kStateReturnTitle);
    EXPECT_FLOAT_EQ(System()->fadeItem->alpha.target, 0.25f);
    if (answer == 7) {
      Choice()->ClearItems();
      Choice()->decided = true;
    } else {
      Answer(answer);
    }
    ASSERT_TRUE(RunUntilSystem(SystemMenu::kStateMain));
    EXPECT_EQ(Field().titleMenu, nullptr);
    Frame();
  }
  Decide(SystemMenu::kCommandTitle);
  Answer(0);
  Frame();
  ASSERT_NE(Field().titleMenu, nullptr);
  EXPECT_EQ(Field().loadMode, tenvo::fieldmap::MapLoadMode::Title);
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateReturnTitle);
  EXPECT_FLOAT_EQ(System()->fadeItem->alpha.target, 0.0f);
  Field().DestroyTitleMenu();
  tenvo::RemoveTitleLink();
}

TEST_F(SystemMenuTest, QuittingAsksThenSetsTheQuittingFlagAndClosesTheWindowOnceTheDecideSoundEnded) {
  gQuitting = 0;
  gWindow = plat::window::CreateWindowRecord(0, false, plat::window::Rect{0, 0, 1920, 1080});
  tenvo::campmenu::OptionLink link;
  link.setQuitting = &RecordQuitting;
  link.closeMainWindow = &PostClose;
  tenvo::campmenu::InstallOptionLink(&link);
  OpenSystemPage();

  // No: back to the list with the decide sound.
  Decide(SystemMenu::kCommandQuit);
  ASSERT_EQ(System()->GetState(), SystemMenu::kStateExitGame);
  ASSERT_NE(Choice(), nullptr);
  EXPECT_TRUE(Choice()->IsButtonType());
  ClearSoundEffects();
  Answer(1);
  ASSERT_TRUE(RunUntilSystem(SystemMenu::kStateMain));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  Frame();

  Decide(SystemMenu::kCommandQuit);
  Answer(0);
  Frame();
  Frame();
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateExit);
  EXPECT_EQ(gQuitting, 1);
  EXPECT_EQ(vrx::Input::GetInstance()->keyboardMouseEnabled, 0);
  ASSERT_NE(System()->exitSound, -1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(plat::window::FindWindowRecord(gWindow)->posted.empty());
  engine_->endedPlays.insert(static_cast<vrx::audio::PlayId>(System()->exitSound));
  Frame();
  Frame();
  Frame();
  const std::vector<plat::window::PostedMessage>& posted = plat::window::FindWindowRecord(gWindow)->posted;
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, plat::window::kMessageClose);
}

TEST_F(SystemMenuTest, TheNotebookOpensOnItsHelpNotesAndThePageWaitsForIt) {
  OpenSystemPage();
  ClearSoundEffects();
  System()->list->SetCursorIndex(SystemMenu::kCommandNotebook, -1, false);
  Action(kConfirm, kFresh);
  Frame();
  Frame();
  // The help note's page has no layout here: it finishes at once, the notebook closes through its
  // states and is deleted; the page goes back to its list.
  for (int i = 0; i < 8 && Child(tenvo::notemenu::NoteMenu::kMenuId) != nullptr; ++i) Frame();
  EXPECT_FALSE(Logged("notemenu: the notebook page 5 is not built yet"));
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 10030}));
  EXPECT_EQ(Child(tenvo::notemenu::NoteMenu::kMenuId), nullptr);
  ASSERT_TRUE(RunUntilSystem(SystemMenu::kStateMain));
  std::unique_ptr<tenvo::menu::MenuBase> note(System()->NewMenu(SystemMenu::kNotebookId));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(static_cast<tenvo::notemenu::NoteMenu*>(note.get())->GetType(), tenvo::notemenu::NoteMenu::kTypeHelp);
  EXPECT_EQ(System()->NewMenu(5), nullptr);
}

TEST_F(SystemMenuTest, TheSlotDialogsRunWhileThePageWaitsAndALoadedSaveEndsThePage) {
  OpenSystemPage();
  // Saving and deleting: the page waits until the flow's dialog has closed (here at once, with
  // no accessor), then takes the list back.
  const int32_t dialogs[][3] = {{SystemMenu::kCommandSave, SystemMenu::kStateSave, SaveLoadState::kSaveDialog},
                                {SystemMenu::kCommandDelete, SystemMenu::kStateDelete, SaveLoadState::kDeleteDialog}};
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog[0]);
    Decide(dialog[0]);
    EXPECT_EQ(System()->GetState(), dialog[1]);
    EXPECT_EQ(save_->saveLoad.GetState(), dialog[2]);
    EXPECT_EQ(save_->saveLoad.dialogFinished, 0);
    for (int i = 0; i < 60 && System()->GetState() != SystemMenu::kStateMain; ++i) {
      save_->Update(campmenu_test::kFrameTime);
      Frame();
    }
    EXPECT_EQ(System()->GetState(), SystemMenu::kStateMain);
    Frame();
  }

  // A load the dialog reports as done: the field loads the save's map and the page ends.
  Decide(SystemMenu::kCommandLoad);
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateLoadGame);
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kLoadDialog);
  std::memcpy(save_->field.mapName, "sample01", 9);
  save_->saveLoad.lastResult = SaveLoadState::kResultSuccess;
  save_->saveLoad.dialogFinished = 1;
  Frame();
  Frame();
  EXPECT_TRUE(System() == nullptr || System()->IsFinished());
  EXPECT_EQ(Field().loadMode, tenvo::fieldmap::MapLoadMode::FromSaveData);
}

TEST_F(SystemMenuTest, ADialogRefusedWhileAnotherOperationRunsIsAskedAgainUntilItOpens) {
  OpenSystemPage();
  const int32_t dialogs[][3] = {{SystemMenu::kCommandSave, SystemMenu::kStateSave, SaveLoadState::kSaveDialog},
                                {SystemMenu::kCommandLoad, SystemMenu::kStateLoadGame, SaveLoadState::kLoadDialog},
                                {SystemMenu::kCommandDelete, SystemMenu::kStateDelete, SaveLoadState::kDeleteDialog}};
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog[0]);
    // The rows were shown while the flow was free; an operation (as an autosave) starts after.
    System()->list->SetCursorIndex(dialog[0], -1, false);
    save_->saveLoad.lastResult = SaveLoadState::kResultSuccess;
    save_->saveLoad.Request(SaveLoadState::kWaitInstaller);
    Action(kConfirm, kFresh);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(System()->GetState(), dialog[1]);
    EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kWaitInstaller);
    bool opened = false;
    for (int i = 0; i < 60 && System()->GetState() != SystemMenu::kStateMain; ++i) {
      save_->Update(campmenu_test::kFrameTime);
      Frame();
      opened = opened || save_->saveLoad.GetState() == dialog[2];
    }
    EXPECT_TRUE(opened);
    // Without an accessor the dialog ends at once and nothing was loaded.
    EXPECT_EQ(System()->GetState(), SystemMenu::kStateMain);
    EXPECT_NE(Field().loadMode, tenvo::fieldmap::MapLoadMode::FromSaveData);
    Frame();
  }
}

TEST_F(SystemMenuTest, ACloseHookAnsweringZeroKeepsTheListAndItsCursor) {
  Scripts()->SetGlobalWork(5, Int(0));
  OpenSystemPage();
  System()->list->SetCursorIndex(3, -1, false);
  Key(kEscapeKey, kFresh);
  Frame();
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Work(1), 8);
  EXPECT_EQ(System()->GetState(), SystemMenu::kStateMain);
  EXPECT_EQ(System()->list->cursorIndex, 3);
  EXPECT_TRUE(System()->list->inputEnabled);
  EXPECT_FALSE(System()->list->cancelled);
  EXPECT_EQ(State(), CampMenu::kStateSystemMenu);
}

}  // namespace
}  // namespace campmenu_system_menu_test
