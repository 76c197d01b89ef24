// The option row families on the option screen's sample layout: the gauge's ends, clicks and width
// 0, the toggle's click on its selected cell, the quality carousel at its ends, the three-choice
// middle cell, values out of range from a settings file, and the page arrays with their section
// headings and a page's reset to the defaults and the preset's default row.
#include "campmenu/option/campmenu_option_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"

namespace campmenu_option_rows_test {
namespace {

using tenvo::campmenu::OptionField;
using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;

// Offsets of the settings under test. Each row is built for one of them and Byte() reads the same
// place, so the rows can be tested without opening an option page.
constexpr uint32_t kBgm = offsetof(ConfigData, bgm_volume);
constexpr uint32_t kCameraSpeed = offsetof(ConfigData, mouse_camera_lr_speed);
constexpr uint32_t kVibration = offsetof(ConfigData, vibration);
constexpr uint32_t kDash = offsetof(ConfigData, dash_mode);
constexpr uint32_t kNavigation = offsetof(ConfigData, navigation_mode);
constexpr uint32_t kShadow = offsetof(ConfigData, shadow_map);
constexpr uint32_t kSsao = offsetof(ConfigData, ssao);
constexpr uint32_t kControl = offsetof(ConfigData, control_flags);

// Tests row families one at a time: Build() makes a single row from its parameters on the layout's
// row template, and the tests call its handlers directly. Without a list around it, a row's write,
// sound and display can be checked apart from cursor and paging.
class OptionRowsTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    tenvo::campmenu::InstallOptionLink(&link);
  }
  void DestroyGameObjects() override {
    // The rows are destroyed before the link is removed and before the base class takes down the
    // layout whose template they were built from.
    rows_.clear();
    tenvo::campmenu::InstallOptionLink(nullptr);
    OptionLayoutFixture::DestroyGameObjects();
  }

  OptionMenu::OptionItem& Build(const OptionParam& param) {
    // Rows are held by pointer so that the returned reference stays valid when a second Build() in
    // the same test makes the vector grow. Sounds of the construction are dropped.
    rows_.push_back(std::make_unique<OptionMenu::OptionItem>(param, RowTemplate(), false, nullptr));
    Played();
    return *rows_.back();
  }
  uint8_t& Byte(uint32_t offset) { return reinterpret_cast<uint8_t*>(&save_.GetSystemData().Config())[offset]; }
  void Press(OptionMenu::OptionItem& row, int32_t button) {
    row.param.onButton(&row, button, save_.GetSystemData(), &save_);
  }
  void Click(OptionMenu::OptionItem& row, uint32_t action, int32_t cell, float width = 0.0f, float position = 0.0f) {
    OptionMenu::GaugeInfo gauge;
    gauge.width = width;
    gauge.position = position;
    row.param.onMouse(&row, &save_, static_cast<vrx::ui::MouseAction>(action), cell, gauge);
  }
  vrx::ui::Text* Cell(OptionMenu::OptionItem& row, const char* element, const char* name) {
    return static_cast<vrx::ui::Text*>(row.GetItem()->Find(element, 1, false)->Find(name, 1, false));
  }

  tenvo::graphics::RenderQuality quality_[2];
  std::vector<std::unique_ptr<OptionMenu::OptionItem>> rows_;
};

TEST_F(OptionRowsTest, AGaugeStopsSilentlyAtItsEndsAndAClickTakesTheNearestStep) {
  int applied = 0;
  OptionMenu::OptionItem& row =
      Build(tenvo::campmenu::MakeOptionGauge(1, 2, kBgm, 10, 7, [&](tenvo::savedata::Manager*) { ++applied; }));
  Byte(kBgm) = 0;
  // Button 262 is left and 260 is right. At the lower end the gauge neither writes, applies nor
  // sounds, unlike the quality carousel further down, which refuses aloud and still applies.
  Press(row, 262);
  EXPECT_EQ(Byte(kBgm), 0);
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(Played().empty());
  Press(row, 260);
  EXPECT_EQ(Byte(kBgm), 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  Byte(kBgm) = 10;
  Press(row, 260);
  EXPECT_EQ(Byte(kBgm), 10);
  EXPECT_TRUE(Played().empty());

  struct ClickCase {
    float position;
    uint8_t value;
  };
  // With ten steps over a width of 300, a step is 30 wide and the change from 3 to 4 lies at 105:
  // 104 / 30 is 3.47 and gives 3, 106 / 30 is 3.53 and gives 4. Positions outside the gauge are
  // held to 0 and 10.
  for (const ClickCase& c : {ClickCase{0.0f, 0}, ClickCase{-40.0f, 0}, ClickCase{300.0f, 10}, ClickCase{999.0f, 10},
                             ClickCase{104.0f, 3}, ClickCase{106.0f, 4}}) {
    Byte(kBgm) = 5;
    Click(row, vrx::ui::kMouseHeld, 0, 300.0f, c.position);
    EXPECT_EQ(Byte(kBgm), c.value) << c.position;
  }
  Byte(kBgm) = 5;
  Played();
  // A gauge without width has no ratio to compute, so the click is dropped. The next line shows
  // that a gauge follows the held action and ignores button-down, which would otherwise have
  // written 0.
  Click(row, vrx::ui::kMouseHeld, 0, 0.0f, 100.0f);
  Click(row, vrx::ui::kMouseButtonDown, 0, 300.0f, 0.0f);
  EXPECT_EQ(Byte(kBgm), 5);
  EXPECT_TRUE(Played().empty());

  // Twenty steps reach 20, and a reset writes the defaults' byte.
  OptionMenu::OptionItem& mouse = Build(tenvo::campmenu::MakeOptionGauge(1, 2, kCameraSpeed, 20, 14, nullptr));
  Click(mouse, vrx::ui::kMouseHeld, 0, 300.0f, 300.0f);
  EXPECT_EQ(Byte(kCameraSpeed), 20);
  mouse.param.onReset(&save_, OptionMenu::OptionListMenu::MakeDefaultConfig());
  EXPECT_EQ(Byte(kCameraSpeed), 14);
}

TEST_F(OptionRowsTest, AToggleClickOnItsSelectedCellStillSoundsAndKeepsTheValue) {
  const uint32_t labels[2] = {11, 12};
  // The value that each cell stands for: the first cell writes 1 and the second 0. The mask 0 in
  // the field below means the whole byte, while the later row with mask 0x1 touches a single bit.
  const uint8_t cells[2] = {1, 0};
  OptionMenu::OptionItem& row = Build(tenvo::campmenu::MakeOptionToggle(1, 2, {kVibration, 0}, labels, cells, nullptr));
  Byte(kVibration) = 1;
  row.RefreshValue();
  EXPECT_FLOAT_EQ(Cell(row, "select_2", "text_0")->textColor[0], 16.0f / 255.0f);
  Click(row, vrx::ui::kMouseButtonDown, 0);
  EXPECT_EQ(Byte(kVibration), 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  Click(row, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(Byte(kVibration), 0);
  // A toggle has two values, so left from 0 brings it to 1 just as right would.
  Press(row, 262);
  EXPECT_EQ(Byte(kVibration), 1);

  // A bit row flips its bit only; a reset leaves mouse menu control off.
  OptionMenu::OptionItem& mouseMenu =
      Build(tenvo::campmenu::MakeOptionToggle(1, 2, {kControl, 0x1}, labels, cells, nullptr));
  // Bit 0 starts clear and its neighbour set, so 0x03 proves that the press added its own bit and
  // kept the other.
  Byte(kControl) = 0x02;
  Press(mouseMenu, 260);
  EXPECT_EQ(Byte(kControl), 0x03);
  Byte(kControl) = 0x00;
  mouseMenu.param.onReset(&save_, OptionMenu::OptionListMenu::MakeDefaultConfig());
  EXPECT_EQ(Byte(kControl), 0x00);
}

TEST_F(OptionRowsTest, ACarouselAtItsFirstValueRefusesLeftYetWritesAndAppliesAndRightSlides) {
  OptionMenu::OptionItem& row = Build(tenvo::campmenu::MakeOptionQuality(
      1, 2, kShadow, 3, tenvo::campmenu::kOptionLabelsQuality4, tenvo::datatable::GraphicsPresetTableData::kShadowMap));
  Byte(kShadow) = 0;
  quality_[0] = tenvo::graphics::RenderQuality{};
  // A marker that the row's own setting would not produce. Its disappearance shows that the
  // quality was applied again although the stored value stayed 0.
  quality_[0].shadowQuality = 7;
  Press(row, 262);
  EXPECT_EQ(Played(), std::vector<int32_t>{10019});
  EXPECT_EQ(Byte(kShadow), 0);
  EXPECT_NE(quality_[0].shadowQuality, 7);
  // Both flags start opposite to the expected answer, so the handler has to write each of them.
  bool atFirst = false;
  bool atLast = true;
  row.param.onArrowState(save_.GetSystemData(), atFirst, atLast);
  EXPECT_TRUE(atFirst);
  EXPECT_FALSE(atLast);

  Press(row, 260);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  EXPECT_EQ(Byte(kShadow), 1);
  // The target is checked rather than the current position, because no frame has run and the slide
  // has yet to move the text.
  EXPECT_FLOAT_EQ(Cell(row, "select_multiple", "text_1")->translation.target.x, 200.0f);
}

TEST_F(OptionRowsTest, TheMiddleOfThreeCellsSitsHalfwayBetweenItsNeighbours) {
  const uint32_t labels[3] = {1, 2, 3};
  const uint8_t cells[3] = {0, 1, 2};
  OptionMenu::OptionItem& row = Build(tenvo::campmenu::MakeOptionThreeChoice(1, 2, kDash, labels, cells, nullptr));
  vrx::ui::Text* left = Cell(row, "select_3", "text_0");
  vrx::ui::Text* right = Cell(row, "select_3", "text_2");
  // The left text runs from 0 to 100 and the right one ends at 300 with a width of 80, so it
  // begins at 220. The middle of the gap is (100 + 220) / 2 = 160.
  left->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  left->width = 100.0f;
  right->translation.Set(vmath::Vector3(300.0f, 0.0f, 0.0f));
  right->width = 80.0f;
  row.RefreshValue();
  EXPECT_FLOAT_EQ(Cell(row, "select_3", "text_1")->translation.current.x, 160.0f);

  Byte(kDash) = 2;
  // Three-choice rows wrap round: right from 2 gives 0, and left from 0 gives 2.
  Press(row, 260);
  EXPECT_EQ(Byte(kDash), 0);
  Press(row, 262);
  EXPECT_EQ(Byte(kDash), 2);
  Click(row, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(Byte(kDash), 1);
}

TEST_F(OptionRowsTest, ValuesOutOfRangeShowAnEmptyLabelAndStayPut) {
  const uint32_t labels[3] = {vrx::NameHash("L0"), vrx::NameHash("L1"), vrx::NameHash("L2")};
  const uint8_t cells[3] = {0, 1, 2};
  OptionMenu::OptionItem& three = Build(tenvo::campmenu::MakeOptionThreeChoice(1, 2, kDash, labels, cells, nullptr));
  Byte(kDash) = 200;
  three.RefreshValue();
  // No cell stands for 200, so all three keep the colour of an unselected cell.
  for (const char* name : {"text_0", "text_1", "text_2"}) {
    EXPECT_FLOAT_EQ(Cell(three, "select_3", name)->textColor[0], 133.0f / 255.0f) << name;
  }
  Played();
  // With no current cell to step from, both presses leave the byte alone, though the change sound
  // is still played.
  Press(three, 260);
  Press(three, 262);
  EXPECT_EQ(Byte(kDash), 200);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10002, 10002}));

  OptionMenu::OptionItem& carousel = Build(tenvo::campmenu::MakeOptionQuality(
      1, 2, kNavigation, 3, tenvo::campmenu::kOptionLabelsNavigation, -1));
  // The lookup finds no label for 99 and yields key 0. The same holds for a frame rate such as 61
  // that is not in its table, and a prompt value of 7 has no glyph family.
  Byte(kNavigation) = 99;
  carousel.RefreshValue();
  EXPECT_EQ(Cell(carousel, "select_multiple", "text_0")->strKeyHash, 0u);
  EXPECT_EQ(tenvo::campmenu::OptionLabelKey(tenvo::campmenu::kOptionLabelsFrameRate, 61), 0u);
  EXPECT_EQ(tenvo::campmenu::OptionLabelKey(tenvo::campmenu::kOptionLabelsFrameRate, 144), 0xC099F2DEu);
  EXPECT_EQ(tenvo::campmenu::OptionPromptGlyphFamily(4), 0x40000u);
  EXPECT_EQ(tenvo::campmenu::OptionPromptGlyphFamily(7), 0u);
}

TEST_F(OptionRowsTest, ThePagesStartWithTheirSectionsAndAPageResetTakesThePresetsDefaultRow) {
  // Only the first page depends on where the list is opened: its first section is 2 on the title
  // screen and 1 in a game. The last page checked stays empty in both.
  for (bool title : {false, true}) {
    OptionMenu::OptionListMenu list;
    list.isTitle = title;
    list.SetupOptionItemParam();
    const uint32_t firstGame = title ? 2 : 1;
    EXPECT_EQ(list.paramLists[0][0].kind, OptionParam::kSeparator);
    EXPECT_EQ(list.paramLists[0][0].textKey, firstGame);
    EXPECT_EQ(list.paramLists[1][0].textKey, 6u);
    EXPECT_EQ(list.paramLists[2][0].textKey, 9u);
    EXPECT_EQ(list.paramLists[3][0].textKey, 11u);
    EXPECT_EQ(list.paramLists[4][0].textKey, 10u);
    EXPECT_TRUE(list.paramLists[5].IsEmpty());
  }

  table_test::Row preset;
  preset.I32(0, 4).Str(8, "preset").Flags(16, "P");
  // All nine values are 3, so the result for one row does not depend on which of the nine it
  // reads.
  for (uint32_t i = 0; i < 9; ++i) preset.U8(24 + i, 3);
  LoadTable(tenvo::datatable::kHolderGraphicsPreset,
            {{"GraphicsPresetTableData", sizeof(tenvo::datatable::GraphicsPresetTableData), {preset}, {}}});
  OptionMenu::OptionListMenu list;
  list.paramLists[3].PushBack(tenvo::campmenu::MakeOptionSection(11));
  list.paramLists[3].PushBack(tenvo::campmenu::MakeOptionQuality(
      1, 2, kSsao, 3, tenvo::campmenu::kOptionLabelsOffQuality3, tenvo::datatable::GraphicsPresetTableData::kSsao));
  // This gauge goes on another page. Its byte must still be 1 after the reset, not the default,
  // which shows that a reset is limited to the page it is given.
  list.paramLists[0].PushBack(tenvo::campmenu::MakeOptionGauge(1, 2, kBgm, 10, 7, nullptr));
  const uint8_t cells[2] = {1, 0};
  const uint32_t labels[2] = {1, 2};
  list.paramLists[3].PushBack(tenvo::campmenu::MakeOptionToggle(
      vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL"), 2, {kControl, 0x1}, labels, cells, nullptr));
  Byte(kSsao) = 0;
  Byte(kBgm) = 1;
  Byte(kControl) = 0;
  // The page has no preset row, so the quality row itself fetches its value, 3, from the default
  // preset.
  list.InitOptionItemPage(list.paramLists[3]);
  EXPECT_EQ(Byte(kSsao), 3);
  EXPECT_EQ(Byte(kBgm), 1);
  EXPECT_EQ(Byte(kControl) & 0x1, 0);
}

}  // namespace
}  // namespace campmenu_option_rows_test
