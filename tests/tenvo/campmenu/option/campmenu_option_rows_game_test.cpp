// The rows of the option screen's game and display pages on the option screen's sample layout: the
// pages from the camp and from the title, the difficulty label, dash mode's cell order, the stick
// factors on a pad, the soundtrack switch, the previews and the background pause, the HDR row and
// its brightness gauges, the display defaults with and without a listed monitor, a whole page's
// reset, and the content's texts for every label the two pages show.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/datatable/datatable_text_table.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/input/input_joypad_device.h"
#include "core/script/script_value.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "platform/display/plat_display.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_option_rows_game_test {
namespace {

using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;
using List = OptionMenu::OptionListMenu;
using Row = OptionMenu::OptionItem;

// Builds single option rows from the descriptions a list prepares and calls their button, mouse,
// reset and decide handlers directly, without running the menu. The results are read back from the
// stored config bytes, the render device's settings, the list's own copy of the display settings,
// the row's items and the recorded sounds, vibrations and soundtrack switches. Much of that state
// is global, so SetUp puts it into a known condition and DestroyGameObjects detaches it again.
// Tests that need the reset of a whole page open a second list on the layout.
constexpr uint32_t kDash = offsetof(ConfigData, dash_mode);
constexpr uint32_t kStickLeft = offsetof(ConfigData, stick_left_sensitivity);
constexpr uint32_t kStickRight = offsetof(ConfigData, stick_right_sensitivity);

struct Vibration {
  float left;
  float right;
  float seconds;
};
std::vector<int32_t> gMusicSets;
std::vector<Vibration> gVibrations;

// The empty overrides keep the pad free of hardware, so its sensitivities change just when a row
// writes them.
class StillPad : public vrx::JoypadDevice {
 public:
  StillPad() : vrx::JoypadDevice(0, nullptr) {}
  void Update(float) override {}
  void ApplyVibration() override {}
};

class OptionRowsGameTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    plat::display::ResetDisplayForTests();
    gMusicSets.clear();
    gVibrations.clear();
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    link.vibrate = [](float left, float right, float seconds) { gVibrations.push_back({left, right, seconds}); };
    tenvo::campmenu::InstallOptionLink(&link);
    // A static hook that would outlive the test, so DestroyGameObjects sets it back to null.
    tenvo::savedata::Manager::settingsLink.switchMusicSet = [](int32_t set) { gMusicSets.push_back(set); };
    vrx::Framework::SetInstance(&framework_);
    vrx::Input::SetInstance(&input_);
    Device() = vrx::GraphicsSetting{};
    Device().display_name = "\\\\.\\DISPLAY1";
    list_.SetupOptionItemParam();
  }
  // Rows and the open list go first, while the layout and the services they were built on still
  // exist. The pad is a raw pointer owned by the test; deleting null does nothing, so a test that
  // frees the pad itself must also null the pointer.
  void DestroyGameObjects() override {
    rows_.clear();
    openList_.reset();
    delete input_.pad;
    input_.pad = nullptr;
    vrx::Input::SetInstance(nullptr);
    vrx::Framework::SetInstance(nullptr);
    tenvo::savedata::Manager::settingsLink.switchMusicSet = nullptr;
    tenvo::campmenu::InstallOptionLink(nullptr);
    plat::display::ResetDisplayForTests();
    OptionLayoutFixture::DestroyGameObjects();
  }

  vrx::GraphicsSetting& Device() { return vrx::RenderDevice::GetInstance()->GetSettings(); }
  // Raw access by offset lets a test store values that no row would produce, such as 15 for a
  // gauge ending at 10, and skips the handlers' side effects.
  uint8_t& Byte(uint32_t offset) { return reinterpret_cast<uint8_t*>(&save_.GetSystemData().Config())[offset]; }
  // The description of a page's row by its label key.
  const OptionParam& Find(int32_t listIndex, const char* key) {
    for (const OptionParam& param : list_.paramLists[listIndex]) {
      // Key separators are passed over even when their key matches, so the result is a row with a
      // value.
      if (param.kind != OptionParam::kKeySeparator && param.textKey == vrx::ComputeNameHash(key)) return param;
    }
    ADD_FAILURE() << key;
    // A reference has to be returned even on a miss; the failure is already recorded, and the
    // page's first row stands in so that the test can go on.
    return list_.paramLists[listIndex][0];
  }
  Row& Build(const OptionParam& param) {
    vrx::ui::Item* source = param.kind == OptionParam::kSeparator      ? SeparatorTemplate()
                            : param.kind == OptionParam::kKeySeparator ? KeySeparatorTemplate()
                                                                       : RowTemplate();
    // The rows are held by pointer, so references returned earlier stay valid when the vector
    // grows.
    rows_.push_back(std::make_unique<Row>(param, source, false, nullptr));
    // Played hands over the recorded sounds and empties the record, so whatever building the row
    // played is not counted by the next check.
    Played();
    return *rows_.back();
  }
  Row& Build(int32_t listIndex, const char* key) { return Build(Find(listIndex, key)); }
  // In these tests 260 moves to the next cell or raises a gauge, and 262 does the opposite. Cell
  // rows wrap at the ends, while gauges stop there.
  void Press(Row& row, int32_t button) { row.param.onButton(&row, button, save_.GetSystemData(), &save_); }
  // Cell rows go by the cell, gauge rows by position over width: 90 of 300 on a ten-step gauge
  // gives 3.
  void Click(Row& row, uint32_t action, int32_t cell, float width = 0.0f, float position = 0.0f) {
    OptionMenu::GaugeInfo gauge;
    gauge.width = width;
    gauge.position = position;
    row.param.onMouse(&row, &save_, static_cast<vrx::ui::MouseAction>(action), cell, gauge);
  }
  void Reset(Row& row) { row.param.onReset(&save_, List::MakeDefaultConfig()); }
  // The name is looked up inside the named element, because several elements of a row can use the
  // same child name. Returns null when either is missing.
  static vrx::ui::Item* Child(Row& row, const char* element, const char* name) {
    vrx::ui::Item* parent = row.GetItem()->Find(element, 1, false);
    return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
  }
  static vrx::ui::Text* ValueText(Row& row) { return static_cast<vrx::ui::Text*>(Child(row, "extra", "text_0")); }
  // The gauge's fill, value / steps.
  static float Fill(Row& row) {
    // Reads the scale's target, so no UI frame has to run before the check.
    return static_cast<vrx::ui::Sprite*>(Child(row, "gauge", "gauge"))->textureScale.target.x;
  }
  static void SetDifficulty(int32_t level) {
    tenvo::scenario::SetGlobalWork(tenvo::battle::Manager::kDifficultyGlobal, vrx::script::Value::FromInt(level).GetWord());
  }

  tenvo::graphics::RenderQuality quality_[2];
  vrx::Framework framework_{nullptr};
  test::FakeInput input_;
  List list_;
  std::unique_ptr<List> openList_;
  std::vector<std::unique_ptr<Row>> rows_;
};

TEST_F(OptionRowsGameTest, TheGamePageLeavesOutTheDifficultyFromTheTitleAndItsLabelIsEmptyOutOfRange) {
  struct PageCase {
    bool title;
    uint32_t gameRows;
    uint32_t firstSection;
  };
  // From the title the page is two rows shorter: the heading of section 1 and the difficulty row
  // beneath it are gone, so it begins with section 2.
  for (const PageCase& c : {PageCase{false, 26, 1}, PageCase{true, 24, 2}}) {
    List list;
    list.isTitle = c.title;
    list.SetupOptionItemParam();
    ASSERT_EQ(list.paramLists[List::kListGame].GetCount(), c.gameRows) << c.title;
    EXPECT_EQ(list.paramLists[List::kListGame][0].kind, OptionParam::kSeparator);
    // For a separator textKey holds a small section number, not a name hash.
    EXPECT_EQ(list.paramLists[List::kListGame][0].textKey, c.firstSection);
    EXPECT_EQ(list.paramLists[List::kListGame][1].textKey,
              vrx::NameHash(c.title ? "TXT_OPT_TEXT_TEXT_LANGUAGE" : "TXT_OPT_TEXT_DIFFICULTY"));
    ASSERT_EQ(list.paramLists[List::kListDisplay].GetCount(), 31u);
    EXPECT_EQ(list.paramLists[List::kListDisplay][0].textKey, 6u);
  }

  Row& difficulty = Build(List::kListGame, "TXT_OPT_TEXT_DIFFICULTY");
  struct LevelCase {
    int32_t level;
    uint32_t key;
  };
  // 0 and 4 are the ends of the valid range; 5 and -1 lie just outside it and must give key 0, an
  // empty label, not a read past the table.
  for (const LevelCase& c : {LevelCase{0, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_VERYEASY")},
                             LevelCase{4, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_NIGHTMARE")}, LevelCase{5, 0},
                             LevelCase{-1, 0}}) {
    SetDifficulty(c.level);
    difficulty.RefreshValue();
    EXPECT_EQ(ValueText(difficulty)->strKeyHash, c.key) << c.level;
  }
}

TEST_F(OptionRowsGameTest, DashModeCellsAreNotInValueOrder) {
  Row& dash = Build(List::kListGame, "TXT_OPT_TEXT_DASH_MODE_SONY");
  // The cells from left to right stand for the values 1, 2 and 0, so value 0 lights the third
  // cell.
  Byte(kDash) = 0;
  dash.RefreshValue();
  // Hold, the third cell, is the one shown selected.
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Text*>(Child(dash, "select_3", "text_2"))->textColor[0], 16.0f / 255.0f);
  // Stepping follows the cells: 0 sits in the last cell, so the next step wraps to the first,
  // value 1. Two more steps pass 2 and return to 0, and one step back from there gives 2.
  Press(dash, 260);
  EXPECT_EQ(Byte(kDash), 1);
  Press(dash, 260);
  Press(dash, 260);
  EXPECT_EQ(Byte(kDash), 0);
  Press(dash, 262);
  EXPECT_EQ(Byte(kDash), 2);
  for (int32_t cell : {0, 1, 2}) {
    Click(dash, vrx::ui::kMouseButtonDown, cell);
    EXPECT_EQ(Byte(kDash), (cell + 1) % 3) << cell;
  }
  // The last click left 0, so the default of 1 can come only from the reset.
  Reset(dash);
  EXPECT_EQ(Byte(kDash), 1);
}

TEST_F(OptionRowsGameTest, TheStickFactorFollowsTheGaugeOnThePadAndAStoredValueAboveTenCountsAsTen) {
  input_.pad = new StillPad();
  Row& left = Build(List::kListDisplay, "TXT_OPT_TEXT_STICK_LEFT_SENSITYVITY_SONY");
  Row& right = Build(List::kListDisplay, "TXT_OPT_TEXT_STICK_RIGHT_SENSITIVITY_SONY");
  // The factor is 0.5 + 0.04 * value: 3 gives 0.62 and 10 gives 0.9.
  constexpr float kFactors[11] = {0.5f, 0.54f, 0.58f, 0.62f, 0.66f, 0.7f, 0.74f, 0.78f, 0.82f, 0.86f, 0.9f};
  for (int32_t v = 0; v <= 10; ++v) {
    // Starting from 5 makes a click without effect show up. At v = 5 the stored value does not
    // change, yet the pad still holds 0.66 from the turn before, so the handler has to write the
    // factor even for an unchanged value.
    Byte(kStickLeft) = 5;
    Byte(kStickRight) = 5;
    Click(left, vrx::ui::kMouseHeld, 0, 300.0f, 30.0f * static_cast<float>(v));
    Click(right, vrx::ui::kMouseHeld, 0, 300.0f, 30.0f * static_cast<float>(v));
    EXPECT_EQ(Byte(kStickLeft), v);
    EXPECT_NEAR(input_.pad->leftSensitivity, kFactors[v], 1e-6f) << v;
    EXPECT_NEAR(input_.pad->rightSensitivity, kFactors[v], 1e-6f) << v;
  }
  // 15 is taken as 10 before the step and the gauge stops at 10, so the result is neither 16 nor
  // 15.
  Byte(kStickLeft) = 15;
  Press(left, 260);
  EXPECT_EQ(Byte(kStickLeft), 10);
  EXPECT_NEAR(input_.pad->leftSensitivity, 0.9f, 1e-6f);

  // Without a pad the setting is only stored.
  delete input_.pad;
  // Nulling the pointer makes the next press run without a pad and keeps DestroyGameObjects from
  // deleting it twice.
  input_.pad = nullptr;
  Press(left, 262);
  EXPECT_EQ(Byte(kStickLeft), 9);
}

TEST_F(OptionRowsGameTest, EveryChangeOfTheSoundtrackGoesThroughTheSaveDataAndTheDefaultRestartsSetZero) {
  Row& music = Build(List::kListGame, "TXT_OPT_TEXT_BGM_TYPE");
  Byte(offsetof(ConfigData, bgm_set)) = 2;
  // Going from 2 to the default has to restart the music through the hook, not just store 0.
  Reset(music);
  EXPECT_EQ(gMusicSets, std::vector<int32_t>{0});
  EXPECT_EQ(Byte(offsetof(ConfigData, bgm_set)), 0);
  // Stepping back from 0 wraps to set 2, and the click then picks set 1, which gives the recorded
  // order 0, 2, 1.
  Press(music, 262);
  Click(music, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(gMusicSets, (std::vector<int32_t>{0, 2, 1}));
  // Two sounds for three switches: the reset is silent.
  EXPECT_EQ(Played(), (std::vector<int32_t>{10002, 10002}));
  // A set the file holds beyond the three stays; nothing is switched.
  Byte(offsetof(ConfigData, bgm_set)) = 7;
  Press(music, 260);
  // The count stays at three, although the press still plays its sound.
  EXPECT_EQ(gMusicSets.size(), 3u);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
}

TEST_F(OptionRowsGameTest, ThePreviewsAndTheBackgroundPauseReachTheirServices) {
  Row& vibration = Build(List::kListGame, "TXT_OPT_TEXT_VIBRATION_NINTENDO");
  Byte(offsetof(ConfigData, vibration)) = 0;
  Press(vibration, 260);
  EXPECT_EQ(Byte(offsetof(ConfigData, vibration)), 1);
  // Switching vibration on gives one sample pulse; the assert protects the indexing below.
  ASSERT_EQ(gVibrations.size(), 1u);
  EXPECT_FLOAT_EQ(gVibrations[0].left, 0.25f);
  EXPECT_FLOAT_EQ(gVibrations[0].right, 1.0f);
  EXPECT_FLOAT_EQ(gVibrations[0].seconds, 0.25f);

  Row& se = Build(List::kListGame, "TXT_OPT_TEXT_SE");
  se.param.onDecide();
  EXPECT_EQ(Played(), std::vector<int32_t>{10000});

  Row& pause = Build(List::kListGame, "TXT_STEAM_OPT_TEXT_PAUSE_BACKGROUND");
  // A set 0x80 bit means pause in the background, the opposite sense of runInBackground.
  Byte(offsetof(ConfigData, control_flags)) = 0x80;
  // Starts inactive to show that switching the pause off also wakes the framework at once, without
  // waiting for it to regain focus.
  framework_.active = false;
  Press(pause, 260);
  EXPECT_EQ(Byte(offsetof(ConfigData, control_flags)), 0);
  EXPECT_TRUE(framework_.runInBackground);
  EXPECT_TRUE(framework_.active);
  // The first cell is the pause switched on: it sets the bit again and stops background running.
  Click(pause, vrx::ui::kMouseButtonDown, 0);
  EXPECT_EQ(Byte(offsetof(ConfigData, control_flags)), 0x80);
  EXPECT_FALSE(framework_.runInBackground);
}

TEST_F(OptionRowsGameTest, WithoutHdrTheRowTurnsItOffAndTheBrightnessGaugesKeepToTheirRanges) {
  Row& hdr = Build(List::kListDisplay, "TXT_STEAM_OPT_TEXT_HDR");
  list_.hdrAvailable = false;
  Device().hdr = true;
  // The first press finds HDR on, the second finds it off. Neither direction may leave it on, and
  // both answer with 10019 instead of the usual 10002.
  for (int32_t button : {262, 260}) {
    Press(hdr, button);
    EXPECT_FALSE(Device().hdr);
    EXPECT_EQ(Played(), std::vector<int32_t>{10019});
  }
  // The second cell is off, a valid choice without HDR, so it plays the normal sound; the first
  // cell asks for on and is refused.
  Click(hdr, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  Click(hdr, vrx::ui::kMouseButtonDown, 0);
  EXPECT_FALSE(Device().hdr);
  EXPECT_EQ(Played(), std::vector<int32_t>{10019});
  Row& peak = Build(List::kListDisplay, "TXT_STEAM_OPT_TEXT_HDR_PEAK_BRIGHTNESS");
  Row& ui = Build(List::kListDisplay, "TXT_STEAM_OPT_TEXT_HDR_UI_BRIGHTNESS");
  // Both gauges were built while HDR was off, so they start greyed.
  EXPECT_NE(peak.flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);
  EXPECT_NE(ui.flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);

  list_.hdrAvailable = true;
  Press(hdr, 260);
  EXPECT_TRUE(Device().hdr);
  // A change goes both to the device and to the list's own copy of the display settings; the two
  // must stay equal.
  EXPECT_TRUE(list_.displaySetting.hdr);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  // The greyed flag is brought up to date when the row refreshes its value.
  peak.RefreshValue();
  EXPECT_EQ(peak.flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);

  // The gauge runs from 200 to 1500 in ten steps of 130. A press at the top changes nothing but
  // still sounds; one step down gives 1370, which is step 9 and a fill of 0.9.
  Device().hdr_peak_brightness = 1500.0f;
  Press(peak, 260);
  EXPECT_FLOAT_EQ(Device().hdr_peak_brightness, 1500.0f);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  Press(peak, 262);
  EXPECT_FLOAT_EQ(Device().hdr_peak_brightness, 1370.0f);
  EXPECT_FLOAT_EQ(list_.displaySetting.hdr_peak_brightness, 1370.0f);
  EXPECT_FLOAT_EQ(Fill(peak), 0.9f);
  // Drops the sound of the last press so that the check below counts the mouse alone.
  Played();
  Click(peak, vrx::ui::kMouseHeld, 0, 300.0f, 0.0f);
  EXPECT_FLOAT_EQ(Device().hdr_peak_brightness, 200.0f);
  // A held mouse reports again and again; the second report leaves 200 unchanged and must stay
  // silent, so one sound is expected for both.
  Click(peak, vrx::ui::kMouseHeld, 0, 300.0f, 0.0f);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});

  // Ten steps of 0.075 from 0.25 fall just short of 1.0 in floats, yet show the top step.
  Device().hdr_ui_brightness = 0.25f;
  for (int i = 0; i < 10; ++i) Press(ui, 260);
  EXPECT_FLOAT_EQ(Fill(ui), 1.0f);
  EXPECT_NEAR(Device().hdr_ui_brightness, 1.0f, 1e-6f);
  // (0.75 - 0.25) / 0.075 is about 6.67 steps and shows as 6, a fill of 0.6: values between steps
  // are rounded down, apart from the small tolerance needed above.
  Device().hdr_ui_brightness = 0.75f;
  ui.RefreshValue();
  EXPECT_FLOAT_EQ(Fill(ui), 0.6f);
}

TEST_F(OptionRowsGameTest, TheResolutionDefaultIsTheNamedMonitorsSizeElseFullHd) {
  plat::display::GetModelForTests().monitors[0].rect = {0, 0, 2560, 1440};
  Row& resolution = Build(List::kListDisplay, "TXT_STEAM_OPT_TEXT_RESOLUTION");
  struct SizeCase {
    const char* name;
    uint32_t width;
    uint32_t height;
  };
  // DISPLAY9 is not among the monitors and falls back to 1920 x 1080; DISPLAY1 is listed and gives
  // the size of its rectangle.
  for (const SizeCase& c : {SizeCase{"\\\\.\\DISPLAY9", 1920, 1080}, SizeCase{"\\\\.\\DISPLAY1", 2560, 1440}}) {
    Device().display_name = c.name;
    // 640 x 480 matches neither expected size, so a reset that wrote nothing would fail.
    Device().width = 640;
    Device().height = 480;
    Reset(resolution);
    EXPECT_EQ(Device().width, c.width) << c.name;
    EXPECT_EQ(Device().height, c.height) << c.name;
  }

  // Without monitors the monitor, resolution and refresh-rate rows are disabled.
  List bare;
  bare.SetupOptionItemParam();
  for (const char* key : {"TXT_STEAM_OPT_TEXT_MONITOR", "TXT_STEAM_OPT_TEXT_RESOLUTION", "TXT_STEAM_OPT_TEXT_REFRESH_RATE"}) {
    // Searched by hand because Find looks only through list_.
    for (const OptionParam& param : bare.paramLists[List::kListDisplay]) {
      if (param.textKey != vrx::ComputeNameHash(key)) continue;
      EXPECT_NE(Build(param).flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u) << key;
    }
  }
}

TEST_F(OptionRowsGameTest, ResettingTheDisplayPageRestoresTheDisplaySettingsAndLeavesTheGamePage) {
  plat::display::MonitorConfig& monitor = plat::display::GetModelForTests().monitors[0];
  monitor.rect = {0, 0, 2560, 1440};
  monitor.modes = {{32, 2560, 1440, 60}, {32, 2560, 1440, 75}};
  // 75 Hz is the second mode in the list, so a default that simply took the first mode would give
  // 60 and fail below.
  monitor.currentMode = {32, 2560, 1440, 75};
  monitor.desktopMode = monitor.currentMode;
  // Resetting a page works on a list opened on the layout; list_ has just the row descriptions.
  openList_ = std::make_unique<List>();
  openList_->layoutInstance = layout_;
  openList_->Initialize(layout_->root, false, 0.0f);
  // From here on the display values are set away from their defaults, so that a row left out of
  // the reset shows up.
  Device().display_name = "\\\\.\\ELSEWHERE";
  Device().window_mode = vrx::GraphicsSetting::kWindowed;
  Device().width = 800;
  Device().height = 600;
  Device().refresh_rate = 30;
  Device().vsync = false;
  Device().frame_rate_limit = 144;
  Device().hdr = true;
  Device().hdr_peak_brightness = 1000.0f;
  Device().hdr_ui_brightness = 0.4f;
  framework_.frameRateLimit = 144;
  // Volume and dash mode belong to the game page and have to survive; the camera speed is on the
  // display page and has to return to 5.
  Byte(offsetof(ConfigData, bgm_volume)) = 2;
  Byte(offsetof(ConfigData, dash_mode)) = 0;
  Byte(offsetof(ConfigData, camera_lr_speed)) = 9;

  openList_->InitOptionItemPage(openList_->PageList(List::kPageDisplay));
  EXPECT_STREQ(Device().display_name.CStr(), "\\\\.\\DISPLAY1");
  EXPECT_EQ(Device().window_mode, vrx::GraphicsSetting::kBorderless);
  // An unlisted monitor name would give 1920 x 1080, so the name has to be restored before the
  // resolution default is worked out from it.
  EXPECT_EQ(Device().width, 2560u);
  EXPECT_EQ(Device().height, 1440u);
  EXPECT_EQ(Device().refresh_rate, 75);
  EXPECT_TRUE(Device().vsync);
  EXPECT_EQ(Device().frame_rate_limit, 60);
  // The frame limit lives in the device settings and in the framework, and the reset has to reach
  // both.
  EXPECT_EQ(framework_.frameRateLimit, 60u);
  EXPECT_FALSE(Device().hdr);
  EXPECT_FLOAT_EQ(Device().hdr_peak_brightness, 500.0f);
  EXPECT_FLOAT_EQ(Device().hdr_ui_brightness, 0.75f);
  EXPECT_EQ(Byte(offsetof(ConfigData, camera_lr_speed)), 5);
  EXPECT_EQ(Byte(offsetof(ConfigData, bgm_volume)), 2);
  EXPECT_EQ(Byte(offsetof(ConfigData, dash_mode)), 0);
  // The soundtrack row's reset would have called the hook with 0, so an empty record shows that
  // the game page's resets did not run.
  EXPECT_TRUE(gMusicSets.empty());
}

// Every label, help line and value label of the two pages has a text in the content's text table,
// and the display rows' value templates take their numbers.
TEST_F(OptionRowsGameTest, TheContentHoldsEveryTextTheTwoPagesShow) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleTexts(&error)) << error;
  tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
  const vrx::datatable::TextTable* texts = tables_.GetTextTable();
  ASSERT_NE(texts, nullptr);
  ui_->textDefaults.textTable = texts;

  // A text that is present but empty counts as missing too.
  const auto hasText = [texts](uint32_t key) { return std::string(texts->GetText(key)) != ""; };
  // The label tables are checked in full because a built row shows just the label of its current
  // value.
  for (const tenvo::campmenu::OptionLabelTable* table :
       {&tenvo::campmenu::kOptionLabelsDifficulty, &tenvo::campmenu::kOptionLabelsTextLanguage,
        &tenvo::campmenu::kOptionLabelsVoiceLanguage, &tenvo::campmenu::kOptionLabelsNavigation,
        &tenvo::campmenu::kOptionLabelsWindowMode, &tenvo::campmenu::kOptionLabelsFrameRate}) {
    for (uint32_t i = 0; i < table->count; ++i) EXPECT_TRUE(hasText(table->entries[i].key)) << std::hex << table->entries[i].key;
  }
  // A valid level gives the difficulty row a real key; out of range its key would be 0 and the
  // walk below would skip it.
  SetDifficulty(2);
  // Set before the rows are built, because they fill their number templates from these values.
  list_.displaySetting.width = 2560;
  list_.displaySetting.height = 1440;
  list_.displaySetting.refresh_rate = 144;
  for (int32_t page : {List::kListGame, List::kListDisplay}) {
    for (const OptionParam& param : list_.paramLists[page]) {
      Row& row = Build(param);
      if (param.kind == OptionParam::kSeparator) {
        // The section number first has to be turned into a text key. Separators have no help line
        // or value, so the rest is skipped.
        EXPECT_TRUE(hasText(Row::GetSeparatorTitleKey(param.textKey))) << "section " << param.textKey;
        continue;
      }
      EXPECT_TRUE(hasText(param.textKey)) << std::hex << param.textKey;
      // Key separators have a label but no help line to look up.
      if (param.kind == OptionParam::kKeySeparator) continue;
      EXPECT_TRUE(hasText(param.infoKey)) << std::hex << param.textKey;
      // Every value text the row fills from a key.
      std::vector<vrx::ui::Item*> pending{row.GetItem()};
      while (!pending.empty()) {
        vrx::ui::Item* item = pending.back();
        pending.pop_back();
        for (vrx::ui::Item* child : item->children) pending.push_back(child);
        if (item->GetTypeHash() != vrx::ui::kTextTypeHash) continue;
        const auto* text = static_cast<const vrx::ui::Text*>(item);
        // Key 0 marks a text not filled from the table, such as a formatted number.
        if (text->strKeyHash != 0) {
          EXPECT_TRUE(hasText(text->strKeyHash)) << std::hex << param.textKey << " " << text->strKeyHash;
        }
      }
    }
  }
  // 22 and 23 are the fixed places of the resolution and refresh-rate rows; a row added before
  // them on the display page shifts both.
  EXPECT_STREQ(ValueText(Build(list_.paramLists[List::kListDisplay][22]))->GetText(), "2560 x 1440");
  EXPECT_STREQ(ValueText(Build(list_.paramLists[List::kListDisplay][23]))->GetText(), "144Hz");
}

}  // namespace
}  // namespace campmenu_option_rows_game_test
