// The option list on the option screen's sample layout: the tab strip, the greyed text-language
// row, the reset dialog's choices and its follow-up into mouse menu control, the display rows by
// window mode and display modes, the preset row while custom, a layout without row templates and
// a pad that goes away.
#include "campmenu/option/campmenu_option_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/ui/ui_layout.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "platform/display/plat_display.h"
#include "savedata/savedata_game_data.h"
#include "support/output_capture.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "tenvo/support/pressed_ext_action.h"
#include "ui/list/ui_menu.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_option_list_test {
namespace {

using tenvo::campmenu::OptionMenu;
using List = OptionMenu::OptionListMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;

constexpr float kDt = 1.0f / 30.0f;
constexpr uint32_t kLanguage = vrx::NameHash("TXT_OPT_TEXT_TEXT_LANGUAGE");
constexpr uint32_t kResolution = vrx::NameHash("TXT_STEAM_OPT_TEXT_RESOLUTION");
constexpr uint32_t kRefreshRate = vrx::NameHash("TXT_STEAM_OPT_TEXT_REFRESH_RATE");
constexpr uint32_t kPreset = vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET");
constexpr uint32_t kActivation = vrx::NameHash("TXT_STEAM_OPT_TEXT_MKB_INPUT_ACTIVATION");
constexpr uint32_t kMouseMenu = vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL");
// Byte offsets into ConfigData. The row makers take a setting by its offset, and Byte() reads the
// same place, so a test and its row agree on the address.
constexpr uint32_t kBgm = offsetof(ConfigData, bgm_volume);
constexpr uint32_t kStick = offsetof(ConfigData, stick_left_sensitivity);
constexpr uint32_t kControl = offsetof(ConfigData, control_flags);

// Drives an option list with rows chosen by the test in place of the default ones. There is no
// input link here: decisions are made by calling the list or by setting flags on the open menu.
class OptionListTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    message_test::RegisterMessageLayout(*ui_);
    // The display model is shared by the whole process. It is reset here and again on the way out,
    // so that monitors and modes set by one test don't reach another.
    plat::display::ResetDisplayForTests();
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    tenvo::campmenu::InstallOptionLink(&link);
  }
  void DestroyGameObjects() override {
    // The list and its windows go before the link is cleared and the layout is taken down, since
    // they work with both.
    list_.reset();
    gameUi_.DestroyStaging();
    tenvo::campmenu::InstallOptionLink(nullptr);
    plat::display::ResetDisplayForTests();
    OptionLayoutFixture::DestroyGameObjects();
  }

  // Each call destroys the list of the call before, so a reference kept from an earlier Open must
  // not be used again. The sounds of opening are dropped.
  List& Open(bool title) {
    list_ = std::make_unique<List>();
    list_->Initialize(layout_->root, title, 0.0f);
    Played();
    return *list_;
  }
  // Shows a page of these rows, as a tab change does.
  void ShowRows(List& list, int32_t page, const std::vector<OptionParam>& rows) {
    // The cursor isn't placed here. With a section heading on top, the list puts it on row 1
    // itself, the first row that can be chosen.
    list.PageList(page).Clear();
    for (const OptionParam& row : rows) list.PageList(page).PushBack(row);
    for (int32_t tab = 0; tab < 4; ++tab) {
      if (List::kStripPages[tab] == page) list.tabControll->currentTab = tab;
    }
    list.OnNotify(tenvo::ui::ListMenuBase::kNotifyTabChanged);
    Played();
  }
  void Frame() {
    list_->Update(kDt);
    gameUi_.Update(kDt);
    ui_->Update(kDt);
  }
  // The offset must lie inside ConfigData. The result is a reference, so it serves for both
  // setting and checking a value.
  uint8_t& Byte(uint32_t offset) { return reinterpret_cast<uint8_t*>(&save_.GetSystemData().Config())[offset]; }
  // Needs an open list, because its address goes into the row.
  OptionParam Window(uint32_t key, int32_t state = List::kStateLanguageWindowOpen) {
    return tenvo::campmenu::MakeOptionWindow(key, 0, list_.get(), state, nullptr);
  }
  // Opens the reset dialog on the cursor row and decides the entry of `choice`.
  bool Reset(int32_t choice) {
    // Input is switched off by hand because the dialog's state is pushed directly, without the key
    // press that leads to it in play. The list has to switch input on again when the dialog
    // closes.
    list_->SetInputEnable(false);
    list_->PushWindowState(List::kStateResetConfirmOpen);
    for (int i = 0; i < 30 && list_->stateMachine.GetCurrentState() != List::kStateResetConfirm; ++i) Frame();
    tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
    if (menu == nullptr) return false;
    // The entry is found by its id and not by its position, as the dialog has two or three rows
    // depending on the cursor row. If no id matches, the menu keeps its own cursor.
    for (int32_t row = 0; row < menu->GetRowCount(); ++row) {
      if (menu->rows[row]->id == choice) menu->SetCursorIndex(row, -1, false);
    }
    // This just marks the decision. The list acts on it in its next update, so the caller has to
    // run at least one Frame before checking a setting.
    menu->decided = true;
    return true;
  }

  tenvo::graphics::RenderQuality quality_[2];
  std::unique_ptr<List> list_;
};

// The half width places the whole strip: the items start at minus that value and the shoulder
// buttons stand 48 further out.
TEST_F(OptionListTest, TheStripShowsGameDisplayGraphicsControlsCentredOnItsHalfWidth) {
  EXPECT_FLOAT_EQ(List::TabStripHalfWidth(3), 286.0f);
  EXPECT_FLOAT_EQ(List::TabStripHalfWidth(4), 380.0f);
  List& list = Open(false);
  ASSERT_NE(list.tabControll, nullptr);
  ASSERT_EQ(list.tabControll->tabs.GetCount(), 4u);
  // The strip's order differs from the tabs' own indices: the third position holds tab 3 and the
  // fourth tab 2. A position must be translated before it is used as an index.
  const int32_t expected[4] = {0, 1, 3, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<OptionMenu::TabItem*>(list.tabControll->tabs[i])->GetIndex(), expected[i]);
  }
  // With four tabs the half width is 380, so the items begin at -380 and the buttons stand at -428
  // and 428.
  EXPECT_FLOAT_EQ(At("item_list>tab>items")->translation.current.x, -380.0f);
  EXPECT_FLOAT_EQ(list.tabLButton->translation.current.x, -428.0f);
  EXPECT_FLOAT_EQ(list.tabRButton->translation.current.x, 428.0f);
  // The game page starts with its first section heading, the difficulty's only in game.
  EXPECT_EQ(static_cast<OptionMenu::OptionItem*>(list.rows[0])->param.textKey, 1u);
  // Comes last because this Open destroys the list that `list` refers to. From the title the first
  // heading is number 2, as the difficulty heading, number 1, is left out.
  EXPECT_EQ(Open(true).paramLists[0][0].textKey, 2u);
}

// Runs the same steps twice. In game the row carries flag 0x2 and is refused, and from the title
// it is free and opens its window.
TEST_F(OptionListTest, InGameTheTextLanguageRowIsRefusedAndFromTheTitleItOpensItsWindow) {
  for (bool title : {false, true}) {
    List& list = Open(title);
    ShowRows(list, List::kPageGame, {tenvo::campmenu::MakeOptionSection(2), Window(kLanguage)});
    ASSERT_EQ(list.GetCursorRow()->param.textKey, kLanguage);
    EXPECT_EQ((list.GetCursorRow()->flags & 0x2) != 0, !title);
    // Decide returns true in both cases, so its result doesn't show whether a window opens. The
    // sound, the input flag and the state stack do.
    EXPECT_TRUE(list.Decide());
    if (!title) {
      // A refused row plays 10019 and leaves the stack empty with input still on. An accepted row
      // plays 10000 and turns input off.
      EXPECT_EQ(Played(), std::vector<int32_t>{10019});
      EXPECT_TRUE(list.inputEnabled);
      EXPECT_EQ(list.stateMachine.depth, 0);
    } else {
      EXPECT_EQ(Played(), std::vector<int32_t>{10000});
      EXPECT_FALSE(list.inputEnabled);
      // Pushing a state only requests it at first. The state machine needs frames to enter the
      // opening state and go on to the window itself.
      EXPECT_EQ(list.stateMachine.GetRequestedState(), List::kStateLanguageWindowOpen);
      Frame();
      Frame();
      Frame();
      EXPECT_EQ(list.stateMachine.GetCurrentState(), List::kStateLanguageWindow);
      // Cancelling must pop the state and give the input back, or the list would stay deaf to
      // keys.
      gameUi_.GetMenu(0)->cancelled = true;
      for (int i = 0; i < 5 && list.stateMachine.depth != 0; ++i) Frame();
      EXPECT_EQ(list.stateMachine.depth, 0);
      EXPECT_TRUE(list.inputEnabled);
    }
  }
}

// On a language row the dialog has two entries, and on the gauge row three, the third being the
// reset of that single row.
TEST_F(OptionListTest, TheResetDialogOffersOnlyTheWholePageOnLanguageRows) {
  List& list = Open(false);
  ShowRows(list, List::kPageGame, {tenvo::campmenu::MakeOptionSection(2), Window(kLanguage),
                                   tenvo::campmenu::MakeOptionGauge(1, 2, kBgm, 10, 7, nullptr)});
  // The cursor is on row 1, the language row, since row 0 is the heading.
  ASSERT_TRUE(Reset(List::kResetCancel));
  EXPECT_EQ(gameUi_.GetMenu(0)->GetRowCount(), 2);
  for (int i = 0; i < 30 && list.stateMachine.depth != 0; ++i) Frame();
  EXPECT_TRUE(list.inputEnabled);

  list.SetCursorIndex(2, -1, false);
  // 2 differs from the gauge's default of 7, so the 7 found after the reset must have been written
  // by it.
  Byte(kBgm) = 2;
  ASSERT_TRUE(Reset(List::kResetIndividual));
  EXPECT_EQ(gameUi_.GetMenu(0)->GetRowCount(), 3);
  Frame();
  EXPECT_EQ(Byte(kBgm), 7);
}

// A full reset restores the ordinary rows at once but doesn't switch mouse menu control on by
// itself. That waits for the answer to a question of its own.
TEST_F(OptionListTest, ResettingTheInputPageWithMouseMenuControlOffAsksToSwitchItOn) {
  List& list = Open(false);
  const uint32_t labels[2] = {1, 2};
  const uint8_t cells[2] = {1, 0};
  ShowRows(list, List::kPageInput,
           {tenvo::campmenu::MakeOptionSection(10),
            tenvo::campmenu::MakeOptionToggle(kMouseMenu, 0, {kControl, 0x1}, labels, cells, nullptr),
            tenvo::campmenu::MakeOptionGauge(1, 2, kStick, 10, 10, nullptr)});
  // Bit 0x1, which the toggle row works on, is clear, and bit 0x2 belongs to something else. The
  // byte must still be 0x02 when the question comes up.
  Byte(kControl) = 0x02;
  Byte(kStick) = 3;
  ASSERT_TRUE(Reset(List::kResetAll));
  bool asked = false;
  for (int i = 0; i < 40 && !asked; ++i) {
    Frame();
    // Checked after every frame, because an opening state is soon replaced by the one that waits,
    // and a look at the end of the loop could miss it.
    asked = list.stateMachine.lastRun == List::kStateMouseControlConfirmOpen;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(Byte(kStick), 10);
  EXPECT_EQ(Byte(kControl), 0x02);
}

// Follows one resolution row through borderless, exclusive full screen and a monitor without
// modes, and checks both the values kept and the row's flags.
TEST_F(OptionListTest, DisplayRowsFollowTheWindowModeAndTheModesTheMonitorOffers) {
  plat::display::DisplayModel& model = plat::display::GetModelForTests();
  model.monitors[0].rect = {0, 0, 2560, 1440};
  // Each mode is colour depth, width, height and refresh rate. The desktop is 2560 by 1440, and no
  // mode offers 1600 by 900 or 75 Hz.
  model.monitors[0].modes = {{32, 1280, 720, 60}, {32, 1920, 1080, 60}, {32, 1920, 1080, 144}, {32, 2560, 1440, 60}};
  List& list = Open(false);
  ShowRows(list, List::kPageDisplay,
           {tenvo::campmenu::MakeOptionSection(6), Window(kResolution, List::kStateResolutionWindowOpen),
            Window(kRefreshRate, List::kStateRefreshRateWindowOpen)});
  list.displaySetting.window_mode = vrx::GraphicsSetting::kBorderless;
  list.RefreshDisplayLists();
  // Borderless takes its size from the monitor's rectangle, so the resolution row has nothing to
  // choose and gets both bits of 0x6.
  EXPECT_EQ(list.displaySetting.width, 2560u);
  EXPECT_EQ(list.displaySetting.height, 1440u);
  OptionMenu::OptionItem* resolution = list.FindRowByKey(kResolution);
  EXPECT_EQ(resolution->flags & 0x6, 0x6u);

  list.displaySetting.window_mode = vrx::GraphicsSetting::kExclusiveFullScreen;
  list.displaySetting.width = 1600;
  list.displaySetting.height = 900;
  list.displaySetting.refresh_rate = 75;
  list.RefreshDisplayLists();
  // 1600 by 900 isn't offered, so the size falls back to 1280, the first mode's width. That size
  // comes with 60 Hz alone, so 75 becomes 60, and the rows can be chosen again.
  EXPECT_EQ(list.displaySetting.width, 1280u);
  EXPECT_EQ(list.displaySetting.refresh_rate, 60);
  EXPECT_EQ(resolution->flags & 0x6, 0u);
  EXPECT_EQ(list.FindRowByKey(kRefreshRate)->flags & 0x6, 0u);

  model.monitors[0].modes.clear();
  list.displaySetting.width = 1600;
  list.displaySetting.height = 900;
  list.RefreshDisplayLists();
  // With no modes there is nothing to fall back to, and the requested size is kept instead of
  // becoming zero.
  EXPECT_EQ(list.displaySetting.width, 1600u);
  EXPECT_EQ(list.displaySetting.height, 900u);
}

// Once the preset counts as custom, refreshing the row doesn't look for a match again, even if the
// settings happen to fit a preset. That lookup belongs to opening the list.
TEST_F(OptionListTest, APresetShownAsCustomStaysUntilTheListOpensAgain) {
  table_test::Row preset;
  preset.I32(0, 4).Str(8, "preset").Flags(16, "P");
  LoadTable(tenvo::datatable::kHolderGraphicsPreset,
            {{"GraphicsPresetTableData", sizeof(tenvo::datatable::GraphicsPresetTableData), {preset}, {}}});
  uint8_t* graphics = save_.GetSystemData().GetSettings() + tenvo::savedata::SystemSaveData::kSettingGraphicsFirst;
  // Done before Open, which does the lookup. The preset's value bytes were left unwritten, and
  // zeroed settings match them, so the list starts with id 4.
  for (uint32_t i = 0; i < 11; ++i) graphics[i] = 0;
  List& list = Open(false);
  EXPECT_EQ(list.graphicsPreset, 4);
  int shown = 0;
  OptionParam presetRow = Window(kPreset, List::kStateGraphicsPresetWindowOpen);
  presetRow.onDisplay = [&](OptionMenu::OptionItem*, const tenvo::savedata::SystemSaveData&) { ++shown; };
  // One changed byte breaks the match. The value custom is set by hand here, as the rows that
  // would do so aren't on the page.
  graphics[4] = 2;
  list.graphicsPreset = list.customPreset;
  ShowRows(list, List::kPageGraphics, {tenvo::campmenu::MakeOptionSection(11), presetRow});
  // Showing the page already ran the display handler, so the count starts again before the refresh
  // under test.
  shown = 0;
  // The settings fit preset 4 again from here on, yet the refresh must neither redraw the row nor
  // leave custom.
  graphics[4] = 0;
  list.RefreshGraphicsPresetRow();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(list.graphicsPreset, list.customPreset);
  list.OnNotify(tenvo::ui::ListMenuBase::kNotifyOpened);
  EXPECT_EQ(list.graphicsPreset, 4);
}

TEST_F(OptionListTest, ALayoutWithoutRowTemplatesOpensWithoutRowsAndAMissingPadRefreshesActivation) {
  // The layout has an item list with an empty items node but no row templates, so the list has
  // nothing to build rows from.
  WriteLayout("layout/option_bare.lay", R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1,
      "children": [{"type": -1526526060, "name": "item_list", "flag": 670, "alpha": 1,
      "children": [{"type": -1526526060, "name": "items", "flag": 670, "alpha": 1}]}]}})");
  ASSERT_TRUE(ui_->RegisterLayout("layout/option_bare.lay", 43));
  vrx::ui::Layout* bare = ui_->CreateLayout(43, 4, true);
  ASSERT_NE(bare, nullptr);
  {
    // The inner block matters: it destroys the list before the layout it was initialized on is
    // released. The capture starts ahead of Initialize, which writes the message.
    test::OutputCapture capture;
    List list;
    list.Initialize(bare->root, false, 0.0f);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_NE(capture.Debugger().find("Initialize() not found \"option_item\"."), std::string::npos);
  }
  ui_->ReleaseLayout(bare);

  List& list = Open(false);
  int shown = 0;
  OptionParam activation = Window(kActivation, List::kStateWindowModeWindowOpen);
  activation.onDisplay = [&](OptionMenu::OptionItem*, const tenvo::savedata::SystemSaveData&) { ++shown; };
  ShowRows(list, List::kPageInput, {tenvo::campmenu::MakeOptionSection(10), activation});
  shown = 0;
  // Claims that a pad was there in the last frame. As none is connected in the test, the next
  // update sees it go and redraws the activation row once.
  list.hadPad = true;
  Frame();
  EXPECT_FALSE(list.hadPad);
  EXPECT_EQ(shown, 1);
}

// Covers rows near the top and one further down, in both directions, and checks all twenty bytes
// each time, so a change landing on a neighbouring row is caught.
TEST_F(OptionListTest, LeftAndRightChangeOnlyTheFocusedRowAndTheCursorStays) {
  // The menu directions: ext actions 28 left, 29 right.
  test::PressedExtAction pressed;
  List& list = Open(true);
  // A page longer than the 14 rows shown, each row a gauge over a byte of its own at 5 of 10.
  std::vector<OptionParam> rows{tenvo::campmenu::MakeOptionSection(3)};
  // Row 0 is the heading, so row n edits byte n - 1. The bytes' real meaning doesn't matter here;
  // they are just twenty separate places to write to.
  for (uint32_t offset = 0; offset < 20; ++offset) {
    Byte(offset) = 5;
    rows.push_back(tenvo::campmenu::MakeOptionGauge(1, 2, offset, 10, 5, nullptr));
  }
  ShowRows(list, List::kPageGame, rows);
  // Every gauge starts at 5, so right on row 3 must give 6 in byte 2, and left on row 1 must give
  // 4 in byte 0.
  const struct {
    int32_t action;
    int32_t row;
    uint8_t value;
  } cases[] = {{29, 3, 6}, {28, 3, 4}, {29, 12, 6}, {28, 1, 4}};
  for (const auto& c : cases) {
    // Set back for each case, since the case before left one byte at 4 or 6.
    for (uint32_t offset = 0; offset < 20; ++offset) Byte(offset) = 5;
    list.SetCursorIndex(c.row, -1, false);
    Frame();
    // The key is down for exactly one frame and then released for another, so that one step is
    // made and the next case starts with no key held.
    pressed.Press(c.action);
    Frame();
    pressed.Release();
    Frame();
    EXPECT_EQ(list.cursorIndex, c.row) << c.action << " on row " << c.row;
    for (uint32_t offset = 0; offset < 20; ++offset) {
      EXPECT_EQ(Byte(offset), offset + 1 == static_cast<uint32_t>(c.row) ? c.value : 5)
          << c.action << " on row " << c.row << ", byte " << offset;
    }
  }
}

}  // namespace
}  // namespace campmenu_option_list_test
