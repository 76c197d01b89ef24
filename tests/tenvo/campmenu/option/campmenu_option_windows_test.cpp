// The option list's choice windows on the option screen's sample layout: the difficulty and its
// alerts, the languages and navigation, the display windows with the question that keeps or reverts
// a change, the refresh-rate and frame-rate windows, and turning mouse menu control on through the
// key-binding list when decide's new key clashes.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "campmenu/option/campmenu_keyconfig_list.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/graphics/render_device.h"
#include "core/script/script_value.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "platform/display/plat_display.h"
#include "savedata/savedata_game_data.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace campmenu_option_windows_test {
namespace {

using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using List = OptionMenu::OptionListMenu;
using KeyList = OptionMenu::KeyConfigListMenu;

// One frame at 30 per second. The frame limits below convert with it: 60 frames are two seconds,
// and the 600 of the display question are twenty.
constexpr float kDt = 1.0f / 30.0f;
constexpr uint32_t kDifficulty = vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY");
constexpr uint32_t kVoice = vrx::NameHash("TXT_OPT_TEXT_VOICE_LANGUAGE");
constexpr uint32_t kNavigation = vrx::NameHash("TXT_OPT_TEXT_NAVIGATION");
constexpr uint32_t kMonitor = vrx::NameHash("TXT_STEAM_OPT_TEXT_MONITOR");
constexpr uint32_t kResolution = vrx::NameHash("TXT_STEAM_OPT_TEXT_RESOLUTION");
constexpr uint32_t kRefreshRate = vrx::NameHash("TXT_STEAM_OPT_TEXT_REFRESH_RATE");
constexpr uint32_t kFrameRate = vrx::NameHash("TXT_STEAM_OPT_TEXT_FRAME_RATE_LIMIT");
// Scenario flag that, once set, lets the difficulty drop from 4 to 2 without the nightmare alert.
constexpr uint32_t kCrossedNightmare = 303;

// Languages handed to the link's setVoiceLanguage, in call order. It sits at namespace scope so
// that the captureless lambda in SetUp can reach it, and SetUp empties it so that no call carries
// over from an earlier test.
std::vector<int32_t> gVoiceCalls;

// Compares field by field, the display name by its characters. A setting that was only partly
// restored, say the width but not the window mode, therefore counts as different.
bool SameDisplay(const vrx::GraphicsSetting& a, const vrx::GraphicsSetting& b) {
  return std::string(a.display_name.CStr()) == b.display_name.CStr() && a.window_mode == b.window_mode &&
         a.width == b.width && a.height == b.height && a.refresh_rate == b.refresh_rate &&
         a.frame_rate_limit == b.frame_rate_limit && a.vsync == b.vsync && a.hdr == b.hdr &&
         a.hdr_peak_brightness == b.hdr_peak_brightness && a.hdr_ui_brightness == b.hdr_ui_brightness;
}

// Drives a real option list without its input devices: tests put one row on a page, decide it,
// then set the decided or cancelled flag of the menu that opens and run frames until the list's
// state machine gets where they expect.
class OptionWindowsTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  void SetUp() override {
    // The base creates ui_ and layout_, so it has to run before the layouts are registered here
    // and before Open hands the layout to the list.
    MenuSoundFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    message_test::RegisterMessageLayout(*ui_);
    plat::display::ResetDisplayForTests();
    gVoiceCalls.clear();
    bindings_.ResetKeyConfig();
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    link.keyBindings = &bindings_;
    link.setVoiceLanguage = [](int32_t language) { gVoiceCalls.push_back(language); };
    tenvo::campmenu::InstallOptionLink(&link);
  }
  // The order matters: the list goes while the layout it was initialised on still exists, the link
  // is taken out while bindings_ and quality_, which it points to, are still alive, and the base
  // releases the layout last.
  void DestroyGameObjects() override {
    list_.reset();
    gameUi_.DestroyStaging();
    tenvo::campmenu::InstallOptionLink(nullptr);
    plat::display::ResetDisplayForTests();
    OptionLayoutFixture::DestroyGameObjects();
  }

  void LoadTexts(const std::map<std::string, std::string>& texts) {
    std::vector<table_test::Row> rows;
    for (const auto& [key, text] : texts) rows.push_back(table_test::Row().Str(0, key).Str(8, text));
    LoadTable(tenvo::datatable::kHolderText, {{"TextTableData", 16, rows, {}}});
  }
  vrx::GraphicsSetting& Device() { return vrx::RenderDevice::GetInstance()->GetSettings(); }
  // Builds a fresh list, replacing an earlier one. The closing Played() drains the sounds made so
  // far, so a later check sees just those that came after opening.
  List& Open() {
    list_ = std::make_unique<List>();
    list_->layoutInstance = layout_;
    list_->Initialize(layout_->root, false, 0.0f);
    Played();
    return *list_;
  }
  // Shows one window row on its page and decides it.
  void Decide(int32_t page, uint32_t key, int32_t state) {
    // The page is cut down to a section at row 0 and the wanted window row at row 1, which is why
    // the cursor is set to 1 below.
    list_->PageList(page).Clear();
    list_->PageList(page).PushBack(tenvo::campmenu::MakeOptionSection(2));
    list_->PageList(page).PushBack(tenvo::campmenu::MakeOptionWindow(key, 0, list_.get(), state, nullptr));
    // The strip's tabs are not numbered like the pages, so the tab is looked up through
    // kStripPages. The notification afterwards makes the list act on the new tab, as setting the
    // field alone tells it nothing.
    for (int32_t tab = 0; tab < 4; ++tab) {
      if (List::kStripPages[tab] == page) list_->tabControll->currentTab = tab;
    }
    list_->OnNotify(tenvo::ui::ListMenuBase::kNotifyTabChanged);
    list_->SetCursorIndex(1, -1, false);
    list_->SetInputEnable(true);
    // A failed assertion here leaves just this helper; the calling test goes on and fails at its
    // next wait for a state.
    ASSERT_TRUE(list_->Decide());
  }
  void Frame() {
    if (list_ != nullptr) list_->Update(kDt);
    gameUi_.Update(kDt);
    ui_->Update(kDt);
  }
  // The state is tested before each frame, so a list already there runs no frame. False means the
  // state was not reached within the limit.
  bool RunTo(int32_t state, int frames = 60) {
    for (int i = 0; i < frames && list_->stateMachine.GetCurrentState() != state; ++i) Frame();
    return list_->stateMachine.GetCurrentState() == state;
  }
  // Waits for the state, then decides the row of `id` in the slot's menu.
  bool Choose(int32_t state, int32_t id, uint32_t slot = 0) {
    // Picks the row by its id, not its position, and sets the decided flag by hand; the list
    // reacts in a later Frame. If no row has the id, the cursor stays and the row under it is
    // decided. Slot 1 is the alert's menu while the difficulty window keeps slot 0.
    if (!RunTo(state)) return false;
    tenvo::ui::Menu* menu = gameUi_.GetMenu(slot);
    if (menu == nullptr) return false;
    for (int32_t row = 0; row < menu->GetRowCount(); ++row) {
      if (menu->rows[row]->id == id) menu->SetCursorIndex(row, -1, false);
    }
    menu->decided = true;
    return true;
  }
  // A depth of 0 means no window state is left on the list's stack, so the choice has been carried
  // through and the windows are done.
  bool Settle(int frames = 80) {
    for (int i = 0; i < frames && list_->stateMachine.depth != 0; ++i) Frame();
    return list_->stateMachine.depth == 0;
  }
  // Returns an empty string when no message is up, so a loop that records changes of text also
  // records the message going away.
  std::string MessageText() const {
    const tenvo::ui::Message* message = gameUi_.FindMessage();
    return message != nullptr ? message->GetText() : "";
  }
  std::string MenuRowText(int32_t row) {
    tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
    auto* item = menu != nullptr ? static_cast<tenvo::ui::Menu::ListItem*>(menu->rows[row]) : nullptr;
    return item != nullptr && item->textItem != nullptr ? item->textItem->GetText() : "";
  }
  static void SetDifficulty(int32_t level) {
    // Global work holds script words, so the level is wrapped as a script integer before it is
    // stored; GetDifficulty then reads it back as the same number.
    tenvo::scenario::SetGlobalWork(tenvo::battle::Manager::kDifficultyGlobal, vrx::script::Value::FromInt(level).GetWord());
  }
  // Adds a monitor to the right of a 1920-wide one, copying the first monitor's other values. The
  // last two arguments are its size, not edges: 3840 and 2160 give the rectangle 1920, 0, 5760,
  // 2160. Call it before Open, which fills the list's monitors.
  void AddMonitor(const char* name, int32_t right, int32_t bottom) {
    plat::display::MonitorConfig monitor = plat::display::GetModelForTests().monitors[0];
    monitor.handle = static_cast<plat::display::MonitorHandle>(plat::display::GetModelForTests().monitors.size() + 1);
    monitor.deviceName = name;
    monitor.primary = false;
    monitor.rect = {1920, 0, 1920 + right, bottom};
    plat::display::GetModelForTests().monitors.push_back(monitor);
  }

  // The installed link points at these bindings and at quality_, so neither may be replaced while
  // a list is in use.
  tenvo::KeyConfig bindings_;
  tenvo::graphics::RenderQuality quality_[2];
  std::unique_ptr<List> list_;
};

TEST_F(OptionWindowsTest, TheCurrentDifficultyClosesWithoutAnAlert) {
  SetDifficulty(2);
  Open();
  Decide(List::kPageGame, kDifficulty, List::kStateLevelWindowOpen);
  ASSERT_TRUE(RunTo(List::kStateLevelWindow));
  EXPECT_EQ(gameUi_.GetMenu(0)->cursorIndex, 2);
  // Drops the sounds of opening the window, so the check below covers the choice alone.
  Played();
  ASSERT_TRUE(Choose(List::kStateLevelWindow, 2));
  EXPECT_TRUE(Settle());
  EXPECT_EQ(Played(), std::vector<int32_t>{10000});
  EXPECT_EQ(gameUi_.FindMessage(), nullptr);
  EXPECT_TRUE(list_->inputEnabled);
}

TEST_F(OptionWindowsTest, TheDifficultyAlertsFollowTheCrossedNightmareFlag) {
  LoadTexts({{"TXT_OPT_INFO_ALERT", "A|"},
             {"TXT_OPT_INFO_NORMAL_ALERT", "N"},
             {"TXT_OPT_INFO_HARD_ALERT", "H"},
             {"TXT_OPT_INFO_NIGHTMARE_ALERT", "M"}});
  Open();
  // Nightmare from normal: the normal and hard alerts, the second set under the first.
  SetDifficulty(2);
  // The window reads the difficulty when it opens, so changing the global between two openings is
  // enough; the list needs no rebuilding.
  Decide(List::kPageGame, kDifficulty, List::kStateLevelWindowOpen);
  ASSERT_TRUE(Choose(List::kStateLevelWindow, 4));
  ASSERT_TRUE(RunTo(List::kStateLevelAlert));
  // The three-byte group repeated after the line break is the full-width space U+3000. Three of
  // them indent the second alert, and the "A|" heading appears once, not per alert.
  EXPECT_EQ(MessageText(), "A|N\n\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80H");
  // No: the window opens again on the current difficulty.
  ASSERT_TRUE(Choose(List::kStateLevelAlert, 1, 1));
  ASSERT_TRUE(RunTo(List::kStateLevelWindow));
  EXPECT_EQ(gameUi_.GetMenu(0)->cursorIndex, 2);
  EXPECT_EQ(tenvo::battle::Manager::GetDifficulty(), 2);
  gameUi_.GetMenu(0)->cancelled = true;
  ASSERT_TRUE(Settle());

  // Normal from nightmare: only the nightmare alert while the flag is clear.
  SetDifficulty(4);
  Decide(List::kPageGame, kDifficulty, List::kStateLevelWindowOpen);
  ASSERT_TRUE(Choose(List::kStateLevelWindow, 2));
  ASSERT_TRUE(RunTo(List::kStateLevelAlert));
  EXPECT_EQ(MessageText(), "A|M");
  gameUi_.GetMenu(1)->cancelled = true;
  ASSERT_TRUE(RunTo(List::kStateLevelWindow));
  gameUi_.GetMenu(0)->cancelled = true;
  ASSERT_TRUE(Settle());

  // Once it has been crossed, no alert: normal is set at once.
  tenvo::scenario::SetFlag(kCrossedNightmare);
  Decide(List::kPageGame, kDifficulty, List::kStateLevelWindowOpen);
  ASSERT_TRUE(Choose(List::kStateLevelWindow, 2));
  // The alert state could come and go between two checks of the depth, so lastRun is sampled after
  // every frame and the result is kept.
  bool alerted = false;
  for (int i = 0; i < 60 && list_->stateMachine.depth != 0; ++i) {
    Frame();
    alerted |= list_->stateMachine.lastRun == List::kStateLevelAlertOpen;
  }
  EXPECT_FALSE(alerted);
  EXPECT_EQ(tenvo::battle::Manager::GetDifficulty(), 2);
}

TEST_F(OptionWindowsTest, TheVoiceSwitchRunsOnlyForANewLanguageAndABadNavigationOpensOnRowZero) {
  Open();
  save_.GetSystemData().Config().voice_language = 1;
  Decide(List::kPageGame, kVoice, List::kStateLanguageWindowOpen);
  // Choosing the language already in the settings must close the window without calling the link;
  // the next choice, 1 to 0, must call it exactly once.
  ASSERT_TRUE(Choose(List::kStateLanguageWindow, 1));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(gVoiceCalls.empty());
  Decide(List::kPageGame, kVoice, List::kStateLanguageWindowOpen);
  ASSERT_TRUE(Choose(List::kStateLanguageWindow, 0));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(gVoiceCalls, std::vector<int32_t>{0});
  EXPECT_EQ(save_.GetSystemData().Config().voice_language, 0);

  // 7 matches no row of the navigation window, so the cursor falls back to row 0 instead of
  // pointing past the rows.
  save_.GetSystemData().Config().navigation_mode = 7;
  Decide(List::kPageDisplay, kNavigation, List::kStateNaviModeWindowOpen);
  ASSERT_TRUE(RunTo(List::kStateNaviModeWindow));
  EXPECT_EQ(gameUi_.GetMenu(0)->cursorIndex, 0);
  ASSERT_TRUE(Choose(List::kStateNaviModeWindow, 3));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(save_.GetSystemData().Config().navigation_mode, 3);
}

// Runs the same resolution change once per answer, with the fixture's set-up repeated for each.
class DisplayConfirmTest : public OptionWindowsTest, public ::testing::WithParamInterface<int> {};

// 0 answers yes, 1 no, 2 cancels, 3 lets the time run out.
TEST_P(DisplayConfirmTest, ANewResolutionIsKeptOnYesAndRestoredWholeOtherwise) {
  LoadTexts({{"TXT_STEAM_OPT_TEXT_GRAPHICS_SETTING_CHANGE_CONFIRM", "%d%n"}});
  plat::display::DisplayModel& model = plat::display::GetModelForTests();
  model.monitors[0].rect = {0, 0, 2560, 1440};
  // Rows follow this order, so row id 0 is 1280 by 720 and differs from the 1920 by 1080 the
  // device starts with. Picking the current size would give nothing to confirm.
  model.monitors[0].modes = {{32, 1280, 720, 60}, {32, 1920, 1080, 60}, {32, 2560, 1440, 60}};
  Device().window_mode = vrx::GraphicsSetting::kExclusiveFullScreen;
  Device().width = 1920;
  Device().height = 1080;
  Open();
  Decide(List::kPageDisplay, kResolution, List::kStateResolutionWindowOpen);
  // Taken before the choice, while the list's own copy still holds the old display. The device is
  // compared with it after a refusal.
  const vrx::GraphicsSetting before = list_->displaySetting;
  ASSERT_TRUE(Choose(List::kStateResolutionWindow, 0));
  ASSERT_TRUE(RunTo(List::kStateDisplayChangeConfirmOpen));
  // The new size is applied before the question appears, so that the player judges the real
  // picture; answering "no" therefore has to put the old one back.
  EXPECT_EQ(Device().width, 1280u);
  // Collecting starts while the question is still opening, so the first countdown text is not
  // missed. A text is added only when it differs from the last one.
  std::vector<std::string> shown{MessageText()};
  for (int i = 0; i < 60 && list_->stateMachine.GetCurrentState() != List::kStateDisplayChangeConfirm; ++i) {
    Frame();
    if (MessageText() != shown.back()) shown.push_back(MessageText());
  }
  ASSERT_EQ(list_->stateMachine.GetCurrentState(), List::kStateDisplayChangeConfirm);
  tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
  ASSERT_NE(menu, nullptr);
  const int answer = GetParam();
  if (answer == 0 || answer == 1) {
    menu->SetCursorIndex(answer, -1, false);
    menu->decided = true;
  } else if (answer == 2) {
    menu->cancelled = true;
  }
  // A countdown of 15 seconds takes about 450 frames, so 600 leave room for it to run out when no
  // answer was set.
  for (int i = 0; i < 600 && list_->stateMachine.GetCurrentState() == List::kStateDisplayChangeConfirm; ++i) {
    Frame();
    if (MessageText() != shown.back()) shown.push_back(MessageText());
  }
  ASSERT_TRUE(Settle());
  if (answer == 0) {
    EXPECT_EQ(Device().width, 1280u);
    EXPECT_EQ(list_->displaySetting.width, 1280u);
    EXPECT_EQ(list_->displaySetting.height, 720u);
  } else {
    EXPECT_TRUE(SameDisplay(Device(), before));
  }
  // Fifteen texts are expected, "15%n" down to "1%n": the number replaces %d and %n stays as
  // written. More entries may follow, such as the empty text once the message is gone, so the size
  // is only a lower bound.
  if (answer == 3) {
    ASSERT_GE(shown.size(), 15u);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(shown[i], std::to_string(15 - i) + "%n");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DisplayConfirmTest, ::testing::Values(0, 1, 2, 3));

TEST_F(OptionWindowsTest, ABorderlessMonitorChangeTakesItsFullSizeAndTheSameMonitorAsksNothing) {
  AddMonitor("\\\\.\\DISPLAY2", 3840, 2160);
  Device().window_mode = vrx::GraphicsSetting::kBorderless;
  Open();
  ASSERT_EQ(list_->monitorList.GetCount(), 2u);
  const std::string current = list_->displaySetting.display_name.CStr();
  Decide(List::kPageDisplay, kMonitor, List::kStateDisplayWindowOpen);
  // Row 0 is the monitor in use. The loop watches lastRun because the question must not open even
  // for a single frame.
  ASSERT_TRUE(Choose(List::kStateDisplayWindow, 0));
  bool asked = false;
  for (int i = 0; i < 60 && list_->stateMachine.depth != 0; ++i) {
    Frame();
    asked |= list_->stateMachine.lastRun == List::kStateDisplayChangeConfirmOpen;
  }
  EXPECT_FALSE(asked);
  EXPECT_EQ(current, Device().display_name.CStr());

  Decide(List::kPageDisplay, kMonitor, List::kStateDisplayWindowOpen);
  ASSERT_TRUE(Choose(List::kStateDisplayWindow, 1));
  ASSERT_TRUE(RunTo(List::kStateDisplayChangeConfirm));
  EXPECT_STREQ(Device().display_name.CStr(), "\\\\.\\DISPLAY2");
  // The size is the second monitor's rectangle, 5760 minus 1920 wide and 2160 high, not the size
  // the window had before.
  EXPECT_EQ(Device().width, 3840u);
  EXPECT_EQ(Device().height, 2160u);
  // The cursor is left where the question put it, so this also shows that "yes" is the row it
  // starts on.
  gameUi_.GetMenu(0)->decided = true;
  ASSERT_TRUE(Settle());
  EXPECT_STREQ(list_->displaySetting.display_name.CStr(), "\\\\.\\DISPLAY2");
}

TEST_F(OptionWindowsTest, RefreshTextsKeepSevenBytesOnWholeCharactersAndAnOddLimitOpensOnRowZero) {
  Device().window_mode = vrx::GraphicsSetting::kExclusiveFullScreen;
  // "143.856Hz" is cut after seven bytes. "123456" plus a two-byte character is eight bytes, and
  // cutting at seven would split that character, so it is dropped whole. "60Hz" fits and is
  // unchanged.
  for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
           {"143.856Hz", "143.856"}, {"123456\xC3\xA9", "123456"}, {"%uHz", "60Hz"}}) {
    LoadTexts({{"TXT_STEAM_OPT_TEXT_REFRESH_RATE_VALUE", format}});
    Open();
    Decide(List::kPageDisplay, kRefreshRate, List::kStateRefreshRateWindowOpen);
    ASSERT_TRUE(RunTo(List::kStateRefreshRateWindow));
    EXPECT_EQ(MenuRowText(0), expected);
    gameUi_.GetMenu(0)->cancelled = true;
    ASSERT_TRUE(Settle());
  }
  // No row offers 50, so the window opens on row 0. Row ids here are the limits themselves, hence
  // the 144 chosen below.
  Device().frame_rate_limit = 50;
  Decide(List::kPageDisplay, kFrameRate, List::kStateFrameRateWindowOpen);
  ASSERT_TRUE(RunTo(List::kStateFrameRateWindow));
  EXPECT_EQ(gameUi_.GetMenu(0)->cursorIndex, 0);
  ASSERT_TRUE(Choose(List::kStateFrameRateWindow, 144));
  // Settle runs under three seconds, too short for the 15-second question to expire, so passing
  // here means that a new frame-rate limit is kept without asking.
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Device().frame_rate_limit, 144);
  EXPECT_EQ(list_->displaySetting.frame_rate_limit, 144);
}

TEST_F(OptionWindowsTest, MouseMenuControlWithAClashGoesThroughTheKeyListAndTurnsOnOnlyWhenItEndsClean) {
  // The first pass leaves the clash in place and gives up the changes; the second removes the
  // clash and keeps them. Bindings and control flags are reset at the start of both.
  for (bool fix : {false, true}) {
    bindings_.ResetKeyConfig();
    bindings_.GetRecord(26)->key = 15;  // menu up on the left mouse button
    const int32_t decideKey = bindings_.GetRecord(24)->key;
    save_.GetSystemData().Config().control_flags = 0;
    Open();
    // The window state is pushed directly instead of deciding a row, so the list's input is
    // switched off by hand first.
    list_->SetInputEnable(false);
    ASSERT_TRUE(list_->PushWindowState(List::kStateMouseControlConfirmOpen));
    ASSERT_TRUE(Choose(List::kStateMouseControlConfirm, 0));
    ASSERT_TRUE(RunTo(List::kStateMouseControlConflictClose));
    gameUi_.FindMessage()->Close();
    ASSERT_TRUE(RunTo(List::kStateKeyBindingList));
    KeyList* keys = list_->keyBindingList;
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->isMouseKeyboard);
    EXPECT_TRUE(keys->decideLocked);
    // Decide, record 24, already has key 15 in the key list's working copy, where it clashes with
    // record 26. The real bindings change only if the list ends without a clash.
    EXPECT_EQ(keys->workingConfig.GetRecord(24)->key, 15);
    ASSERT_FALSE(keys->conflicts.IsEmpty());
    if (fix) {
      keys->workingConfig.GetRecord(26)->key = 84;
      // Changing the record alone leaves the old clashes listed; setting up the rows again works
      // them out anew.
      keys->SetupOptionItem(keys->generalRows);
      ASSERT_TRUE(keys->conflicts.IsEmpty());
    }
    keys->SetInputEnable(true);
    ASSERT_TRUE(keys->Cancel());
    if (!fix) {
      // Leaving with a clash opens a question first, and its row 1 drops the changes. Without a
      // clash, Cancel closes the key list and no answer is needed.
      for (int i = 0; i < 40 && keys->stateMachine.GetCurrentState() != KeyList::kStateConflict; ++i) Frame();
      tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
      ASSERT_NE(menu, nullptr);
      menu->SetCursorIndex(1, -1, false);
      menu->decided = true;
    }
    ASSERT_TRUE(Settle(120));
    EXPECT_EQ((save_.GetSystemData().Config().control_flags & 0x1) != 0, fix) << fix;
    // After the failed pass both records are as they were before the window opened: decide on its
    // first key and menu up still on 15. After the clean pass both new keys are in place.
    EXPECT_EQ(bindings_.GetRecord(24)->key, fix ? 15 : decideKey) << fix;
    EXPECT_EQ(bindings_.GetRecord(26)->key, fix ? 84 : 15) << fix;
    list_.reset();
  }
}

}  // namespace
}  // namespace campmenu_option_windows_test
