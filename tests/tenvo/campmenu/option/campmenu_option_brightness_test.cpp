// The option list's preset window, brightness screen and way out on the option screen's sample
// layout, with the menu input read through a list-input link the test drives.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/ui/ui_layout.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "support/output_capture.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"

namespace campmenu_option_brightness_test {
namespace {

using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;
using List = OptionMenu::OptionListMenu;

constexpr float kDt = 1.0f / 30.0f;
constexpr uint32_t kPreset = vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET");
constexpr uint32_t kScreen = vrx::NameHash("TXT_OPT_TEXT_SCREEN_SETTING");
// A fresh press carries the pressed and the repeat bit together, while a held key carries the
// repeat bit alone. Code that moves on repeat therefore reacts to both, and code that wants a new
// press has to test the pressed bit.
constexpr uint8_t kPressed = tenvo::ui::kKeyPressed | tenvo::ui::kKeyRepeat;
constexpr uint8_t kRepeat = tenvo::ui::kKeyRepeat;

// These are at file level because the input link takes plain function pointers, which can't reach
// the fixture. SetUp clears them so that one test's keys and counts don't leak into the next.
std::map<int32_t, uint8_t> gActions;
std::map<int32_t, uint8_t> gExtActions;
int gSaves = 0;
bool gSaveWorks = true;

// The count check comes first because operator[] would insert an entry for each action asked
// about. An action missing from the map reads as 0, which means not touched.
uint8_t ReadAction(int32_t action) { return gActions.count(action) != 0 ? gActions[action] : 0; }
uint8_t ReadExt(int32_t action, int32_t) { return gExtActions.count(action) != 0 ? gExtActions[action] : 0; }

// Opens an option list on the sample layout and steps it by hand. Tests put key bits into the
// action maps, run frames, and then check the settings, the state machine and the sounds played.
class OptionBrightnessTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  // The base SetUp has to run first, since the menu and message layouts are registered on the ui_
  // it leaves behind. The preset window and the reset question need those layouts.
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    message_test::RegisterMessageLayout(*ui_);
    gActions.clear();
    gExtActions.clear();
    gSaves = 0;
    gSaveWorks = true;
    inputLink_.actionInput = &ReadAction;
    inputLink_.extActionInput = &ReadExt;
    tenvo::ui::InstallListInputLink(&inputLink_);
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    // Counts attempts, not successes: a write that fails through gSaveWorks still raises gSaves.
    link.saveSettings = [] {
      ++gSaves;
      return gSaveWorks;
    };
    tenvo::campmenu::InstallOptionLink(&link);
  }
  // The list goes first, while the layout and both links it works with still exist. The links are
  // cleared before the base takes the layout down.
  void DestroyGameObjects() override {
    list_.reset();
    gameUi_.DestroyStaging();
    tenvo::ui::InstallListInputLink(nullptr);
    tenvo::campmenu::InstallOptionLink(nullptr);
    OptionLayoutFixture::DestroyGameObjects();
  }

  // Replaces any list from an earlier call, so references to the old one are dead afterwards. The
  // Played() call throws away the sounds of opening, and a test then sees just the sounds of its
  // own steps.
  List& Open() {
    list_ = std::make_unique<List>();
    list_->layoutInstance = layout_;
    list_->Initialize(layout_->root, false, 0.0f);
    Played();
    return *list_;
  }
  // Swaps a page's default rows for the given ones and shows them as a tab change would. The
  // cursor is set after the notification so that it counts within the page now shown.
  void Show(int32_t page, const std::vector<OptionParam>& rows, int32_t cursor) {
    list_->PageList(page).Clear();
    for (const OptionParam& row : rows) list_->PageList(page).PushBack(row);
    // kStripPages gives the page for each tab position, so the position is found by searching it.
    // A page that isn't in the strip would leave the current tab as it was.
    for (int32_t tab = 0; tab < 4; ++tab) {
      if (List::kStripPages[tab] == page) list_->tabControll->currentTab = tab;
    }
    list_->OnNotify(tenvo::ui::ListMenuBase::kNotifyTabChanged);
    list_->SetCursorIndex(cursor, -1, false);
    list_->SetInputEnable(true);
    Played();
  }
  void Frame() {
    list_->Update(kDt);
    gameUi_.Update(kDt);
    ui_->Update(kDt);
  }
  // One frame with these extended actions, then none.
  void FrameWith(std::map<int32_t, uint8_t> ext, std::map<int32_t, uint8_t> actions = {}) {
    // The maps are emptied after the frame, so a key given here lasts exactly one frame. Holding a
    // key means calling this again with kRepeat.
    gExtActions = std::move(ext);
    gActions = std::move(actions);
    Frame();
    gExtActions.clear();
    gActions.clear();
  }
  // Returns at once if the state is already current. Otherwise it steps up to 60 frames, two
  // seconds at kDt, and checks once more after the last one.
  bool RunTo(int32_t state, int frames = 60) {
    for (int i = 0; i < frames && list_->stateMachine.GetCurrentState() != state; ++i) Frame();
    return list_->stateMachine.GetCurrentState() == state;
  }
  // Depth 0 means that no window or screen state is left on the stack and the list is back to
  // plain row input.
  bool Settle() {
    for (int i = 0; i < 80 && list_->stateMachine.depth != 0; ++i) Frame();
    return list_->stateMachine.depth == 0;
  }
  // A reference into the live save data: a write here is seen by the list at once, and changes
  // made by the list show up here.
  ConfigData& Config() { return save_.GetSystemData().Config(); }
  // Row 0 is the section heading, so the cursor goes to row 1, the window row that leads to the
  // screen. A failed ASSERT here leaves this helper but not the test that called it.
  void OpenScreen() {
    Show(List::kPageDisplay,
         {tenvo::campmenu::MakeOptionSection(6),
          tenvo::campmenu::MakeOptionWindow(kScreen, 0, list_.get(), List::kStateScreenSetOpen, nullptr)},
         1);
    ASSERT_TRUE(list_->Decide());
    ASSERT_TRUE(RunTo(List::kStateScreenSet));
    Played();
  }
  // Writes the table rows by byte offset: the id at 0, the name at 8, the flags at 16 and the
  // values one byte each from 24, so nine values fill 24 to 32. Call it before Open, because the
  // list looks for a matching preset while it opens.
  void LoadPresets(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& presets) {
    std::vector<table_test::Row> rows;
    for (const auto& [id, values] : presets) {
      table_test::Row row;
      row.I32(0, id).Str(8, "preset" + std::to_string(id)).Flags(16, "P");
      for (size_t i = 0; i < values.size(); ++i) row.U8(24 + static_cast<uint32_t>(i), values[i]);
      rows.push_back(row);
    }
    LoadTable(tenvo::datatable::kHolderGraphicsPreset,
              {{"GraphicsPresetTableData", sizeof(tenvo::datatable::GraphicsPresetTableData), rows, {}}});
  }

  // A member, not a local of SetUp, because its address is installed and has to stay valid until
  // DestroyGameObjects uninstalls it.
  tenvo::ui::ListInputLink inputLink_;
  tenvo::graphics::RenderQuality quality_[2];
  std::unique_ptr<List> list_;
};

// Extended action 28 lowers the value and 29 raises it. A step that can't change the value makes
// no sound, so the number of sounds equals the number of real steps.
TEST_F(OptionBrightnessTest, TheGaugeStopsAtItsEndsAndAHeldDirectionStepsOnceAFrame) {
  Open();
  Config().brightness = 1;
  OpenScreen();
  // The press takes 1 to 0. The held frame after it finds the gauge at its end, which leaves one
  // sound for two frames.
  FrameWith({{28, kPressed}});
  FrameWith({{28, kRepeat}});
  EXPECT_EQ(Config().brightness, 0);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  Config().brightness = 98;
  // Four held frames give 99, 100, 100, 100: two steps and two sounds.
  for (int i = 0; i < 4; ++i) FrameWith({{29, kRepeat}});
  EXPECT_EQ(Config().brightness, 100);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10002, 10002}));
}

// Item 0 is the gauge and item 1 the reset. Moving between them needs the pressed bit, so a held
// direction can't run from one to the other.
TEST_F(OptionBrightnessTest, HeldUpAndDownStayWhileFreshPressesMoveBetweenGaugeAndReset) {
  Open();
  OpenScreen();
  FrameWith({{26, kRepeat}});
  EXPECT_EQ(list_->brightnessCursorItem, 0);
  FrameWith({{26, kPressed}});
  EXPECT_EQ(list_->brightnessCursorItem, 1);
  FrameWith({{27, kRepeat}});
  EXPECT_EQ(list_->brightnessCursorItem, 1);
  FrameWith({{27, kPressed}});
  EXPECT_EQ(list_->brightnessCursorItem, 0);
  // All four frames make the sound, including the two held ones that leave the cursor where it
  // was.
  EXPECT_EQ(Played(), (std::vector<int32_t>{10002, 10002, 10002, 10002}));
  // On the reset item left and right change nothing.
  list_->brightnessCursorItem = 1;
  Config().brightness = 30;
  FrameWith({{28, kPressed}});
  EXPECT_EQ(Config().brightness, 30);
}

// The answers 1 and 0 are rows of the question's menu, and 2 stands for cancelling it. Starting
// from 30 each time, row 0 alone gives the standard 50.
TEST_F(OptionBrightnessTest, TheResetQuestionSetsTheStandardOnYesOnlyAndCancelKeepsTheValue) {
  Open();
  OpenScreen();
  for (int answer : {1, 2, 0}) {
    Config().brightness = 30;
    list_->brightnessCursorItem = 1;
    // The decision goes through the plain action map, unlike the directions, which are extended
    // actions. The screen's own input is off from this same frame, so the key can't also act
    // beneath the question.
    FrameWith({}, {{20, kPressed}});
    EXPECT_FALSE(list_->brightnessInputEnabled);
    ASSERT_TRUE(RunTo(List::kStateScreenResetConfirm));
    tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
    ASSERT_NE(menu, nullptr);
    if (answer == 2) {
      // The result flags are set on the menu directly, so the test doesn't depend on how the menu
      // reads its keys.
      menu->cancelled = true;
    } else {
      menu->SetCursorIndex(answer, -1, false);
      menu->decided = true;
    }
    ASSERT_TRUE(RunTo(List::kStateScreenSet));
    EXPECT_TRUE(list_->brightnessInputEnabled);
    EXPECT_EQ(Config().brightness, answer == 0 ? 50 : 30) << answer;
  }
  // 42 is neither the 30 nor the 50 used above, so restoring an earlier value on cancel would be
  // noticed.
  Config().brightness = 42;
  FrameWith({{25, kPressed}});
  gExtActions.clear();
  // Cancel is read through the menu-cancel keys: the extended cancel action.
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Config().brightness, 42);
  EXPECT_TRUE(list_->inputEnabled);
}

// Commit may be called repeatedly: after a successful write it does nothing, and after a failed
// one the settings are still pending.
TEST_F(OptionBrightnessTest, LeavingWritesTheSettingsOnceAndAFailedWriteIsTriedAgain) {
  Open();
  // Cleared so that the true found below must come from leaving the list.
  save_.systemDataDirty = false;
  list_->OnNotify(tenvo::ui::ListMenuBase::kNotifyCancelled);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(list_->IsFinished());
  EXPECT_EQ(gSaves, 1);
  EXPECT_TRUE(save_.systemDataDirty);
  list_->Commit();
  EXPECT_EQ(gSaves, 1);

  gSaveWorks = false;
  gSaves = 0;
  Open();
  // Set up before the list is left, since the message is written during the frames that follow.
  test::OutputCapture capture;
  list_->OnNotify(tenvo::ui::ListMenuBase::kNotifyCancelled);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(gSaves, 1);
  EXPECT_NE(capture.Debugger().find("the settings file was not written"), std::string::npos);
  gSaveWorks = true;
  // The failed attempt was the first count, and this retry makes it 2.
  list_->Commit();
  EXPECT_EQ(gSaves, 2);
}

// The window lists the presets followed by a custom entry. Choosing custom must leave every byte
// of the settings alone, and choosing a preset must touch its nine values and nothing else.
TEST_F(OptionBrightnessTest, APresetWritesItsNineValuesAndCustomChangesNothing) {
  LoadPresets({{0, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, {1, {1, 2, 1, 2, 1, 3, 1, 1, 2}}});
  Open();
  ConfigData& config = Config();
  config.draw_distance = 2;  // matches no preset
  config.rendering_scale = 7;
  config.dof = 1;
  int carouselShown = 0;
  int gaugeShown = 0;
  OptionParam carousel = tenvo::campmenu::MakeOptionWindow(1, 0, nullptr, 0, nullptr);
  carousel.onDisplay = [&](OptionMenu::OptionItem*, const tenvo::savedata::SystemSaveData&) { ++carouselShown; };
  OptionParam gauge = tenvo::campmenu::MakeOptionGauge(2, 0, offsetof(ConfigData, rendering_scale), 20, 5, nullptr);
  // The original handler is copied before it is replaced. Calling gauge.onDisplay from inside the
  // new handler would call itself without end.
  auto gaugeDisplay = gauge.onDisplay;
  gauge.onDisplay = [&, gaugeDisplay](OptionMenu::OptionItem* row, const tenvo::savedata::SystemSaveData& data) {
    ++gaugeShown;
    gaugeDisplay(row, data);
  };
  // The settings were edited after Open, so the match is looked up again. A draw distance of 2
  // fits neither preset, whose values there are 0 and 1.
  list_->graphicsPreset = list_->FindMatchingPreset();
  ASSERT_EQ(list_->graphicsPreset, list_->customPreset);
  Show(List::kPageGraphics,
       {tenvo::campmenu::MakeOptionSection(11),
        tenvo::campmenu::MakeOptionWindow(kPreset, 0, list_.get(), List::kStateGraphicsPresetWindowOpen, nullptr),
        carousel, gauge},
       1);
  const ConfigData before = config;
  ASSERT_TRUE(list_->Decide());
  ASSERT_TRUE(RunTo(List::kStateGraphicsPresetWindow));
  tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
  // Two presets and the custom entry make three rows, and the cursor starts on row 2 because
  // custom is the current choice.
  ASSERT_EQ(menu->GetRowCount(), 3);
  EXPECT_EQ(menu->cursorIndex, 2);
  menu->decided = true;
  ASSERT_TRUE(Settle());
  EXPECT_EQ(std::memcmp(&before, &config, sizeof(config)), 0);
  EXPECT_EQ(list_->graphicsPreset, list_->customPreset);

  // Reset here so that the counts cover the preset being applied and not the page being shown.
  carouselShown = gaugeShown = 0;
  ASSERT_TRUE(list_->Decide());
  ASSERT_TRUE(RunTo(List::kStateGraphicsPresetWindow));
  menu = gameUi_.GetMenu(0);
  menu->SetCursorIndex(1, -1, false);
  menu->decided = true;
  ASSERT_TRUE(Settle());
  const uint8_t expected[9] = {1, 2, 1, 2, 1, 3, 1, 1, 2};
  // Listed in the order of the table's value bytes, so expected can be compared in one go.
  const uint8_t written[9] = {config.draw_distance, config.lod_distance,         config.light_distance,
                              config.shadow_map,    config.volumetric_light,     config.anisotropic_filtering,
                              config.ssao,          config.ssr,                  config.anti_aliasing};
  EXPECT_EQ(std::memcmp(expected, written, sizeof(expected)), 0);
  EXPECT_EQ(config.rendering_scale, 7);
  EXPECT_EQ(config.dof, 1);
  EXPECT_EQ(list_->graphicsPreset, 1);
  // Applying a preset redraws the carousel row once and leaves the gauge row alone, as
  // rendering_scale isn't one of the nine values.
  EXPECT_EQ(carouselShown, 1);
  EXPECT_EQ(gaugeShown, 0);
}

// The single preset has id 2, so a lookup that falls back to id 0 finds nothing.
TEST_F(OptionBrightnessTest, APresetTableWithoutIdZeroAndNoSelectedRowAppliesNothing) {
  LoadPresets({{2, {1, 1, 1, 1, 1, 1, 1, 1, 1}}});
  Open();
  Show(List::kPageGraphics,
       {tenvo::campmenu::MakeOptionSection(11),
        tenvo::campmenu::MakeOptionWindow(kPreset, 0, list_.get(), List::kStateGraphicsPresetWindowOpen, nullptr)},
       1);
  const ConfigData before = Config();
  ASSERT_TRUE(list_->Decide());
  ASSERT_TRUE(RunTo(List::kStateGraphicsPresetWindow));
  tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
  // With its rows removed the menu is decided without a selected row. The list must still close
  // the window and leave the settings as they were.
  menu->ClearItems();
  menu->decided = true;
  ASSERT_TRUE(Settle());
  EXPECT_EQ(std::memcmp(&before, &Config(), sizeof(ConfigData)), 0);
}

}  // namespace
}  // namespace campmenu_option_brightness_test
