// The key-help strip over a layout 68 built in the test (plates that grow with their texts, the
// fast-forward icons following the input device, the dimmed entry while fast-forward is locked,
// clicks that ask the field for the log or the toggle, the closing clip, the shortcut entries of
// the one-key shortcut option, which also trims the help text) and the automatic-advance
// indicator's visibility rules, driven through the game UI's frame.
#include "ui/message/ui_message_help.h"

#include <gtest/gtest.h>

#include <string>

#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/message_help_layout.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_help_window.h"
#include "ui/staging/ui_speed_up_indicator.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_message_help_test {
namespace {

using tenvo::ui::MessageLogHelp;

class MessageHelpTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    input_.lastInputDevice = vrx::kLastInputPad;
    vrx::Input::SetInstance(&input_);
    // The menu form finds its shortcut entries by the language's texts.
    tables_.CreateHolders();
    WriteFile("table/t_text.tbl",
              table_test::TableBytes({{"TextTableData", 16,
                                       {table_test::Row().Str(0, "TXT_KEY_HELP_BACKLOG_PLUS").Str(8, "log+"),
                                        table_test::Row().Str(0, "TXT_STEAM_BUTTON_HIDE_MESSAGE").Str(8, "hide")},
                                       {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
    ui_->textDefaults.textTable = tables_.GetTextTable();
    message_help_test::RegisterMessageHelpLayouts(*ui_);
  }
  void DestroyGameObjects() override {
    gameUi_.Finalize();
    ui_->textDefaults.textTable = nullptr;
    tables_.GetHolder(tenvo::datatable::kHolderText)->Release();
    vrx::Input::SetInstance(nullptr);
  }
  static void SetTextWidth(vrx::ui::Item* entry, int32_t width) {
    auto* text = static_cast<vrx::ui::Text*>(entry->Find("text", vrx::ui::kFindWholeTree, false));
    text->textBounds[0] = 10;
    text->textBounds[2] = 10 + width;
  }
  static float PlateWidthOf(vrx::ui::Item* entry) {
    return tenvo::ui::GetItemWidth(entry->Find("base", vrx::ui::kFindWholeTree, false));
  }
  void Step(MessageLogHelp& help, float dt = 0.25f) {
    ui_->Update(dt);
    help.Update(dt);
  }

  test::FakeInput input_;
};

TEST_F(MessageHelpTest, PlatesGrowWithTheWiderHelpTextFrom500To600) {
  struct Case {
    int32_t dialogueText;
    int32_t highSpeedText;
    float plate;
  };
  const Case cases[] = {{0, 0, 500.0f},     {250, 120, 500.0f}, {120, 275, 550.0f},
                        {300, 10, 600.0f},  {900, 900, 600.0f}};
  MessageLogHelp help;
  ASSERT_NE(help.layout, nullptr);
  for (const Case& c : cases) {
    SetTextWidth(help.dialogueEntry, c.dialogueText);
    SetTextWidth(help.highSpeedEntry, c.highSpeedText);
    help.SetMode(MessageLogHelp::kModeDialogue);
    EXPECT_EQ(PlateWidthOf(help.dialogueEntry), c.plate) << c.dialogueText << " " << c.highSpeedText;
    EXPECT_EQ(PlateWidthOf(help.highSpeedEntry), c.plate) << c.dialogueText << " " << c.highSpeedText;
    // The fast-forward plate takes the dialogue plate's height.
    EXPECT_EQ(tenvo::ui::GetItemHeight(help.highSpeedEntry->Find("base", vrx::ui::kFindWholeTree, false)), 64.0f);
    EXPECT_FALSE(help.dialogueEntry->IsHidden());
    EXPECT_FALSE(help.highSpeedEntry->IsHidden());
    EXPECT_TRUE(help.menuEntry->IsHidden());
  }
  SetTextWidth(help.menuEntry, 290);
  help.SetMode(MessageLogHelp::kModeMenu);
  EXPECT_EQ(PlateWidthOf(help.menuEntry), 580.0f);
  EXPECT_TRUE(help.dialogueEntry->IsHidden());
  EXPECT_TRUE(help.highSpeedEntry->IsHidden());
  EXPECT_FALSE(help.menuEntry->IsHidden());
}

TEST_F(MessageHelpTest, TheStripShowsFollowsTheDeviceAndDimsWhileFastForwardIsLocked) {
  MessageLogHelp help;
  ASSERT_NE(help.buttonText, nullptr);
  EXPECT_EQ(help.layout->visible, 0);
  EXPECT_STREQ(help.buttonText->GetText(), "<I1545>+<I1543>");
  input_.lastInputDevice = 0;
  help.SetMode(MessageLogHelp::kModeDialogue);
  Step(help);
  EXPECT_EQ(help.GetState(), MessageLogHelp::kStateShown);
  EXPECT_EQ(help.layout->visible, 1);
  EXPECT_STREQ(help.buttonText->GetText(), "<I1543>");
  EXPECT_EQ(help.buttonText->translation.current.x, 177.0f);
  input_.lastInputDevice = vrx::kLastInputPad;
  Step(help);
  EXPECT_STREQ(help.buttonText->GetText(), "<I1545>+<I1543>");
  EXPECT_EQ(help.buttonText->translation.current.x, 193.0f);

  for (const bool locked : {true, false, true}) {
    help.fastForwardLocked = locked;
    Step(help);
    const float level = locked ? 0.5f : 1.0f;
    EXPECT_EQ(help.highSpeedEntry->color.current.x, level) << locked;
    EXPECT_EQ(help.highSpeedEntry->color.target.z, level) << locked;
  }

  // Closing plays "in" backward and hides the layout once it stopped.
  help.RequestState(MessageLogHelp::kStateHiding);
  Step(help);
  EXPECT_EQ(help.GetState(), MessageLogHelp::kStateHiding);
  EXPECT_EQ(help.layout->visible, 1);
  for (int i = 0; i < 8 && help.GetState() != MessageLogHelp::kStateHidden; ++i) Step(help);
  EXPECT_EQ(help.GetState(), MessageLogHelp::kStateHidden);
  EXPECT_EQ(help.layout->visible, 0);
}

TEST_F(MessageHelpTest, TheOneKeyShortcutOptionShowsTheMenuFormsShortcutEntriesAndTrimsTheHelpText) {
  // The option row toggles bit 0x4 of the keyboard flags (set: shortcuts off); bit 0x4 of the
  // control flags beside it (the target-lock switch) must not count.
  constexpr uint32_t kKeyboardFlags = tenvo::savedata::SystemSaveData::kMenuOptionsOffset;
  constexpr uint32_t kControlFlags = tenvo::savedata::SystemSaveData::kTargetingOptionsOffset;
  constexpr uint8_t kOff = MessageLogHelp::kOneKeyShortcutsOff;
  struct Case {
    int32_t device;
    uint8_t keyboardFlags;
    uint8_t controlFlags;
    bool shown;
    const char* help;  // help page 0 of "A<I1537>B<I1541>C" in keyboard pictures
  };
  const Case cases[] = {{0, 0, 0, true, "A<I1541>C"},
                        {0, kOff, 0, false, "A<I1537>B<I1541>C"},
                        {0, 0, kOff, true, "A<I1541>C"},
                        {0, kOff, kOff, false, "A<I1537>B<I1541>C"},
                        {vrx::kLastInputPad, kOff, 0, true, "A<I1537>B<I1541>C"},
                        {0, static_cast<uint8_t>(~kOff), 0xFF, true, "A<I1541>C"}};
  MessageLogHelp help;
  ASSERT_NE(help.backlogPlusEntry, nullptr);
  ASSERT_NE(help.hideMessageEntry, nullptr);
  EXPECT_STREQ(help.backlogPlusEntry->name.CStr(), "backlog");
  EXPECT_STREQ(help.hideMessageEntry->name.CStr(), "hide");
  help.SetMode(MessageLogHelp::kModeMenu);
  tenvo::ui::HelpWindow helpWindow;
  helpWindow.device = tenvo::ui::HelpWindow::kDeviceKeyboard;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device << " " << int(c.keyboardFlags) << " " << int(c.controlFlags));
    input_.lastInputDevice = c.device;
    save_.GetSystemData().body[kKeyboardFlags] = c.keyboardFlags;
    save_.GetSystemData().body[kControlFlags] = c.controlFlags;
    Step(help);
    EXPECT_EQ(help.backlogPlusEntry->IsHidden(), !c.shown);
    EXPECT_EQ(help.hideMessageEntry->IsHidden(), !c.shown);
    EXPECT_STREQ(helpWindow.FormatHelpText("A<I1537>B<I1541>C", 0).CStr(), c.help);
  }
  // The menu form leaves the fast-forward icons as they were and only notes the device.
  EXPECT_STREQ(help.buttonText->GetText(), "<I1545>+<I1543>");
  EXPECT_EQ(help.padForm, 0);
}

TEST_F(MessageHelpTest, ClicksAskTheFieldForTheLogOrTheFastForwardToggle) {
  MessageLogHelp help;
  struct Case {
    vrx::ui::Item* entry;
    vrx::ui::MouseAction action;
    uint8_t log;
    uint8_t highSpeed;
  };
  const Case cases[] = {{help.dialogueEntry, vrx::ui::kMouseButtonDown, 1, 0},
                        {help.menuEntry, vrx::ui::kMouseButtonDown, 1, 0},
                        {help.highSpeedEntry, vrx::ui::kMouseButtonDown, 0, 1},
                        {help.dialogueEntry, vrx::ui::kMouseMoved, 0, 0},
                        {help.highSpeedEntry, vrx::ui::kMouseReleased, 0, 0}};
  for (const Case& c : cases) {
    field_.logButton = 0;
    field_.highSpeedRequest = 0;
    ASSERT_NE(c.entry->mouseControl, nullptr);
    c.entry->mouseControl->callback(c.entry, c.action, c.entry->mouseControl->userData);
    EXPECT_EQ(field_.logButton, c.log) << c.entry->name.CStr();
    EXPECT_EQ(field_.highSpeedRequest, c.highSpeed) << c.entry->name.CStr();
  }
  // The click stands for the key: an unlocked toggle takes it.
  field_.highSpeedRequest = 1;
  tenvo::SpeedUpIndicator speedUp;
  EXPECT_TRUE(speedUp.IsToggleRequested());
}

TEST_F(MessageHelpTest, TheGameUiDrivesTheStripAndDimsItFromTheFastForwardLock) {
  tenvo::SpeedUpIndicator speedUp;
  tenvo::SpeedUpIndicator* speedUpSlot = &speedUp;
  gameUi_.speedUpIndicator = &speedUpSlot;
  gameUi_.Initialize();
  MessageLogHelp* help = gameUi_.messageLogHelp;
  ASSERT_NE(help, nullptr);
  ASSERT_NE(help->layout, nullptr);
  EXPECT_EQ(help->layout->groupMask, MessageLogHelp::kGroups);
  const auto frame = [this] {
    ui_->Update(0.05f);
    gameUi_.Update(0.05f);
  };
  // A choice menu that asks for its key help shows the strip in the menu form; the lock is read
  // on the way.
  speedUp.locked = 1;
  tenvo::ui::Menu* menu = gameUi_.OpenChoiceMenu(0, 100.0f, "a", "b", tenvo::ui::Menu::kOpenKeyHelp);
  ASSERT_NE(menu, nullptr);
  frame();
  frame();
  EXPECT_EQ(help->GetState(), MessageLogHelp::kStateShown);
  EXPECT_EQ(help->mode, MessageLogHelp::kModeMenu);
  EXPECT_TRUE(help->fastForwardLocked);
  // Once nothing wants it, the strip closes; a field change keeps it.
  gameUi_.Reset();
  frame();
  EXPECT_EQ(help->GetState(), MessageLogHelp::kStateHiding);
  gameUi_.Finalize();
  EXPECT_EQ(gameUi_.messageLogHelp, nullptr);
}

TEST_F(MessageHelpTest, TheAutoIndicatorPlaysInWithTheOptionBesideABalloonOnly) {
  gameUi_.Initialize();
  ASSERT_NE(gameUi_.messageAuto, nullptr);
  vrx::ui::Layout* layout = gameUi_.messageAuto->layout;
  ASSERT_NE(layout, nullptr);
  uint8_t& option = save_.GetSystemData().GetSettings()[tenvo::ui::Manager::kSettingMessageAuto];
  const auto frame = [this] {
    ui_->Update(0.25f);
    gameUi_.Update(0.25f);
  };
  // With only the dialogue window, without a waiting script, or in script auto mode it stays out.
  message_test::RegisterMessageLayout(*ui_);
  tenvo::ui::Message* message = gameUi_.GetMessage();
  message->SetText("");
  message->Open(nullptr);
  option = 1;
  struct Hidden {
    uint8_t waiting;
    uint8_t scriptAuto;
    bool balloon;
  };
  tenvo::chara::Actor speaker;
  for (const Hidden c : {Hidden{1, 0, false}, Hidden{0, 0, true}, Hidden{1, 1, true}}) {
    if (c.balloon) gameUi_.GetPopup(&speaker);
    gameUi_.scriptWaiting = c.waiting;
    gameUi_.scriptAutoMode = c.scriptAuto;
    frame();
    EXPECT_EQ(layout->root->alpha.target, 0.0f) << int(c.waiting) << int(c.scriptAuto) << c.balloon;
  }
  // A balloon a script waits on: the option turning on plays "in" forward, off backward from
  // its end.
  gameUi_.scriptAutoMode = 0;
  gameUi_.scriptWaiting = 1;
  option = 0;
  frame();
  EXPECT_EQ(layout->root->alpha.target, 1.0f);
  EXPECT_FALSE(gameUi_.messageAuto->autoShown);
  option = 1;
  frame();
  EXPECT_TRUE(gameUi_.messageAuto->autoShown);
  frame();
  EXPECT_EQ(layout->GetAnimationClipTime("in"), 0.25f);
  option = 0;
  frame();
  EXPECT_FALSE(gameUi_.messageAuto->autoShown);
  frame();
  EXPECT_EQ(layout->GetAnimationClipTime("in"), 0.75f);
}

}  // namespace
}  // namespace ui_message_help_test
