// The graphics and controls pages of the option list on the option screen's sample layout, over
// the sample content's text and graphics-preset tables: the preset's default and a page reset,
// depth of field at its ends, the rendering scale's side text and help, the vibration preview, the
// mouse-and-keyboard row without a pad, mouse menu control's confirmation, and a text for every
// label the option pages and the key-binding list show.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "campmenu/option/campmenu_keyconfig_list.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/input/input_records.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "shell/shell_key_config.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer.h"
#include "ui/list/ui_menu.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_option_rows_graphics_test {
namespace {

using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;
using List = OptionMenu::OptionListMenu;

constexpr float kDt = 1.0f / 30.0f;
// Sound ids as Played() returns them: the tests below expect the first after a press or click that
// changes a value and the second after one that a row turns down aloud. An empty list means the
// row stayed silent.
constexpr int32_t kChange = 10002;
constexpr int32_t kRefuse = 10019;
// Rows address a setting by its byte offset in ConfigData, so the tests use the same offsets with
// Byte() to preset a value and read back what a row wrote.
constexpr uint32_t kScale = offsetof(ConfigData, rendering_scale);
constexpr uint32_t kDof = offsetof(ConfigData, dof);
constexpr uint32_t kIntensity = offsetof(ConfigData, vibration_intensity);
constexpr uint32_t kControl = offsetof(ConfigData, control_flags);
// Where a preset's nine values go, in the preset's order.
constexpr uint32_t kPresetBytes[9] = {55, 56, 57, 59, 60, 63, 61, 62, 64};

struct Vibration {
  float left;
  float right;
  float seconds;
};
// Lives at namespace scope because the vibrate callback in SetUp is a lambda without captures. It
// outlasts a single test, so SetUp clears it before the counts are checked.
std::vector<Vibration> gVibrations;

// Input device whose pad can be plugged in during a test. It starts without one, so a page opened
// in a test sees no pad until the test sets the flag and refreshes the row.
class PadInput : public test::FakeInput {
 public:
  bool HasPad() const override { return pad; }
  bool pad = false;
};

// Opens real option pages over the sample layout and stands in for what the rows reach outside
// themselves: render quality, vibration, key bindings and input. SetUp installs these through
// OptionLink and Input, and DestroyGameObjects takes them out again, since they point at members
// of this fixture.
class OptionRowsGraphicsTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    message_test::RegisterMessageLayout(*ui_);
    vrx::Input::SetInstance(&input_);
    bindings_.ResetKeyConfig();
    gVibrations.clear();
    tenvo::campmenu::OptionLink link;
    // The rows apply graphics settings to this array, so a test can tell a value that was merely
    // stored in the save from one that was also put in force.
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    link.keyBindings = &bindings_;
    link.vibrate = [](float left, float right, float seconds) { gVibrations.push_back({left, right, seconds}); };
    tenvo::campmenu::InstallOptionLink(&link);
    LoadSampleTable(tenvo::datatable::kHolderText, "t_text");
    LoadSampleTable(tenvo::datatable::kHolderGraphicsPreset, "t_graphics_preset");
  }
  // The list goes first, while the layout, link, input and tables it was built over still exist.
  // The global link and input are then reset to null because they refer to members that die with
  // the fixture, and the base class tears down last.
  void DestroyGameObjects() override {
    list_.reset();
    gameUi_.DestroyStaging();
    tenvo::campmenu::InstallOptionLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    for (uint32_t holder : {tenvo::datatable::kHolderText, tenvo::datatable::kHolderGraphicsPreset}) {
      tables_.GetHolder(holder)->Release();
    }
    OptionLayoutFixture::DestroyGameObjects();
  }

  // Writes a table of the sample content as the build does and loads it.
  void LoadSampleTable(uint32_t holder, const std::string& name) {
    std::string error;
    const std::string output = "table/sample_" + name + ".tbl";
    // A failed ASSERT leaves this helper alone, not the caller, so SetUp still goes on to the next
    // table and the test body may run after a failure here. The macro also requires the helper to
    // return void.
    ASSERT_TRUE(tools::table::WriteTableFile(std::string(tenvo_test::SampleTablesFolder()) + "/" + name + ".txt",
                                             output, {}, &error))
        << error;
    tables_.GetHolder(holder)->Load(output.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << output;
  }
  // Loads a graphics-preset table of these rows from a file of its own.
  void LoadPresets(const std::vector<table_test::Row>& rows) {
    // The counter gives each load within a test a new path: the first call writes presets_1.tbl,
    // the second presets_2.tbl. The loaded rows take the place of the sample presets in the
    // holder.
    const std::string path = "table/presets_" + std::to_string(++presetFiles_) + ".tbl";
    WriteFile(path, table_test::TableBytes(
                        {{"GraphicsPresetTableData", sizeof(tenvo::datatable::GraphicsPresetTableData), rows, {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderGraphicsPreset)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(tenvo::datatable::kHolderGraphicsPreset), nullptr) << path;
  }
  // Opens the list in a game and shows a page of its own rows.
  List& OpenPage(int32_t page) {
    list_ = std::make_unique<List>();
    list_->Initialize(layout_->root, false, 0.0f);
    // Tabs and pages are numbered separately, so the page is turned into its tab by searching
    // kStripPages. If no tab shows the page, the current tab stays as Initialize left it.
    for (int32_t tab = 0; tab < List::kTabCount; ++tab) {
      if (List::kStripPages[tab] == page) list_->tabControll->currentTab = tab;
    }
    // The tab index was written directly rather than by input, so the notice that a tab change
    // would bring is sent by hand.
    list_->OnNotify(tenvo::ui::ListMenuBase::kNotifyTabChanged);
    // Played() hands over the sounds so far and empties the record. Dropping them here keeps the
    // sounds of opening the page out of a test's first check.
    Played();
    return *list_;
  }
  OptionMenu::OptionItem& Row(const char* label) {
    OptionMenu::OptionItem* row = list_->FindRowByKey(vrx::ComputeNameHash(label));
    EXPECT_NE(row, nullptr) << label;
    return *row;
  }
  // Calls the row's own handler, past the list's cursor and its input lock. Tests that depend on
  // those go through PushLRButtonProcess instead.
  void Press(OptionMenu::OptionItem& row, int32_t button) {
    row.param.onButton(&row, button, save_.GetSystemData(), &save_);
  }
  // Width and position matter to gauges, where their ratio picks the step. Toggles are told the
  // cell instead, and leave both at 0.
  void Click(OptionMenu::OptionItem& row, uint32_t action, int32_t cell, float width = 0.0f, float position = 0.0f) {
    OptionMenu::GaugeInfo gauge;
    gauge.width = width;
    gauge.position = position;
    row.param.onMouse(&row, &save_, static_cast<vrx::ui::MouseAction>(action), cell, gauge);
  }
  void Frame() {
    list_->Update(kDt);
    gameUi_.Update(kDt);
    ui_->Update(kDt);
  }
  // A reference into the live settings, so assigning through it changes the stored value without
  // running a handler. A row's display does not follow until RefreshValue or a handler runs.
  uint8_t& Byte(uint32_t offset) { return reinterpret_cast<uint8_t*>(&save_.GetSystemData().Config())[offset]; }
  std::string Text(OptionMenu::OptionItem& row, const char* element, const char* name) {
    vrx::ui::Item* parent = row.GetItem()->Find(element, 1, false);
    const auto* text = static_cast<const vrx::ui::Text*>(parent != nullptr ? parent->Find(name, 1, false) : nullptr);
    return text != nullptr ? text->GetText() : "";
  }
  // Returns the hash of the label rather than its string, and 0 if the element or its text is
  // absent. ValueText then looks the hash up in the text table, which ties the check to the sample
  // content.
  uint32_t KeyOf(OptionMenu::OptionItem& row, const char* element) {
    vrx::ui::Item* parent = row.GetItem()->Find(element, 1, false);
    const auto* text =
        static_cast<const vrx::ui::Text*>(parent != nullptr ? parent->Find("text_0", 1, false) : nullptr);
    return text != nullptr ? text->strKeyHash : 0;
  }
  // The text the sample content holds under a row's value key.
  std::string ValueText(OptionMenu::OptionItem& row, const char* element) {
    return tenvo::datatable::Manager::FindText(KeyOf(row, element));
  }
  std::string HelpText() const {
    const auto* text = static_cast<const vrx::ui::Text*>(At("help>text"));
    return text != nullptr ? text->GetText() : "";
  }
  bool DispatcherOn() const { return ui_->GetMouseDispatcher()->enabled; }

  PadInput input_;
  tenvo::KeyConfig bindings_;
  tenvo::graphics::RenderQuality quality_[2];
  std::unique_ptr<List> list_;
  int presetFiles_ = 0;
};

TEST_F(OptionRowsGraphicsTest, ResettingTheGraphicsPageTakesTheDefaultPresetAndShowsItsName) {
  List& list = OpenPage(List::kPageGraphics);
  // Every byte, the scale and the preset marker start away from the results expected below, so
  // each of them has to come from the reset.
  for (uint32_t offset = 55; offset <= 65; ++offset) Byte(offset) = 0;
  Byte(kScale) = 12;
  list.graphicsPreset = list.customPreset;
  list.InitOptionItemPage(list.PageList(List::kPageGraphics));
  // The desktop's preset: high.
  const uint8_t high[9] = {2, 2, 2, 2, 2, 3, 2, 2, 2};
  // The sixth value, 3, belongs at byte 63, not 60 or 61, because the preset's order differs from
  // the byte order for three of the nine values.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Byte(kPresetBytes[i]), high[i]) << kPresetBytes[i];
  // Scale and depth of field are not among the nine preset bytes, yet the page reset restores them
  // too. Step 5 stands for 100%, which is why the applied scale is checked as 1.0 at the end.
  EXPECT_EQ(Byte(kScale), 5);
  EXPECT_EQ(Byte(kDof), 1);
  EXPECT_EQ(list.graphicsPreset, 2);
  EXPECT_EQ(ValueText(Row("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET"), "extra"), "High");
  EXPECT_FLOAT_EQ(quality_[0].renderingScale, 1.0f);
}

TEST_F(OptionRowsGraphicsTest, ThePresetDefaultWritesEachValueToItsByteAndWithoutPresetsTheSettingsDefaults) {
  table_test::Row preset;
  preset.I32(0, 3).Str(8, "TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET_ULTRA").Flags(16, "P");
  // Neighbouring values differ so that a mix-up of bytes shows. The sixth to eighth values 1, 3, 0
  // go to bytes 63, 61, 62; written in plain byte order, byte 61 would hold 1 instead of 3.
  const uint8_t values[9] = {2, 3, 1, 0, 2, 1, 3, 0, 2};
  for (uint32_t i = 0; i < 9; ++i) preset.U8(24 + i, values[i]);
  LoadPresets({preset});
  List& list = OpenPage(List::kPageGraphics);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET");
  // No value in the preset row is 9, so a byte that the reset misses is still recognisable
  // afterwards.
  for (uint32_t offset = 55; offset <= 64; ++offset) Byte(offset) = 9;
  row.param.onReset(&save_, List::MakeDefaultConfig());
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Byte(kPresetBytes[i]), values[i]) << kPresetBytes[i];
  // The scale's byte lies inside the range just filled with 9 but is not one of the preset's nine,
  // so resetting the preset row alone must leave it untouched.
  EXPECT_EQ(Byte(kScale), 9);
  EXPECT_EQ(list.graphicsPreset, 3);
  EXPECT_EQ(ValueText(Row("TXT_STEAM_OPT_TEXT_DRAW_DISTANCE"), "select_multiple"), "High");

  // The table is loaded but has no rows, so there is no default preset to find. The nine bytes
  // then fall back to the default settings, and the row names the result Custom because no preset
  // matches it.
  LoadPresets({});
  row.param.onReset(&save_, List::MakeDefaultConfig());
  const ConfigData defaults = List::MakeDefaultConfig();
  for (uint32_t offset : kPresetBytes) {
    EXPECT_EQ(Byte(offset), reinterpret_cast<const uint8_t*>(&defaults)[offset]) << offset;
  }
  EXPECT_EQ(list.graphicsPreset, list.customPreset);
  EXPECT_EQ(ValueText(row, "extra"), "Custom");
}

TEST_F(OptionRowsGraphicsTest, DepthOfFieldMovesOnlyFromOffRightAndFromOnLeft) {
  OpenPage(List::kPageGraphics);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_DOF");
  struct Case {
    uint8_t stored;
    int32_t button;
    uint8_t written;
    int32_t sound;
  };
  // The last case covers a stored value outside 0 and 1: left does not step 5 down, it refuses and
  // leaves 1 in the byte.
  const Case cases[] = {{0, vrx::kPadRight, 1, kChange},
                        {1, vrx::kPadLeft, 0, kChange},
                        {1, vrx::kPadRight, 1, kRefuse},
                        {0, vrx::kPadLeft, 0, kRefuse},
                        {5, vrx::kPadLeft, 1, kRefuse}};
  for (const Case& c : cases) {
    Byte(kDof) = c.stored;
    Press(row, c.button);
    EXPECT_EQ(Byte(kDof), c.written) << int{c.stored} << " " << c.button;
    // Reading the sounds also empties them, so each case is compared with its own sound and not
    // with those of earlier cases.
    EXPECT_EQ(Played(), std::vector<int32_t>{c.sound}) << int{c.stored} << " " << c.button;
  }
  bool atFirst = false;
  bool atLast = false;
  // The last case left 1 stored, which is the right-hand end: the arrow state must report the last
  // value and not the first.
  row.param.onArrowState(save_.GetSystemData(), atFirst, atLast);
  EXPECT_FALSE(atFirst);
  EXPECT_TRUE(atLast);
}

TEST_F(OptionRowsGraphicsTest, TheRenderingScaleShowsItsPercentAndHelpAndAClickOnItsStepWritesNothing) {
  List& list = OpenPage(List::kPageGraphics);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_RENDERING_SCALE");
  Byte(kScale) = 5;
  quality_[0].renderingScale = 1.0f;
  row.RefreshValue();
  EXPECT_EQ(Text(row, "gauge", "gauge_side_text"), "100%");
  Press(row, vrx::kPadRight);
  EXPECT_EQ(Byte(kScale), 6);
  EXPECT_EQ(Text(row, "gauge", "gauge_side_text"), "120%");
  // Step 6 is 120%, and the help line gives the resulting size: 1.2 times 1920 x 1080 is 2304 x
  // 1296.
  EXPECT_NE(HelpText().find("2304 x 1296"), std::string::npos) << HelpText();
  EXPECT_EQ(Played(), std::vector<int32_t>{kChange});

  // The step in force: nothing is written or played.
  Byte(kScale) = 6;
  // Step 6 would apply 1.2, so 3.0 serves as a marker: if it survives the click, the row did not
  // apply the scale again.
  quality_[0].renderingScale = 3.0f;
  // The click lies at 60 of 200, or 0.3 of the width, which is step 6, the one already stored. The
  // next click at 80 is 0.4 of the width and lands on step 8, shown as 160%.
  Click(row, vrx::ui::kMouseHeld, 0, 200.0f, 60.0f);
  EXPECT_FLOAT_EQ(quality_[0].renderingScale, 3.0f);
  EXPECT_TRUE(Played().empty());
  Click(row, vrx::ui::kMouseHeld, 0, 200.0f, 80.0f);
  EXPECT_EQ(Byte(kScale), 8);
  EXPECT_EQ(Text(row, "gauge", "gauge_side_text"), "160%");
  EXPECT_EQ(Played(), std::vector<int32_t>{kChange});

  // Left at the bottom: no write, no sound and the help line stays as it was.
  Byte(kScale) = 0;
  // Empties the help line first, so that any text found after the press would have been written by
  // it.
  list.UpdateInfoText(0);
  Press(row, vrx::kPadLeft);
  EXPECT_EQ(Byte(kScale), 0);
  EXPECT_EQ(HelpText(), "");
  EXPECT_TRUE(Played().empty());
}

TEST_F(OptionRowsGraphicsTest, VibrationAtZeroPressedLeftStaysSilentAndStillAsksForAPreview) {
  OpenPage(List::kPageInput);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_VIBRATION_INTENSITY");
  Byte(kIntensity) = 0;
  Press(row, vrx::kPadLeft);
  EXPECT_EQ(Byte(kIntensity), 0);
  EXPECT_TRUE(Played().empty());
  // The preview is requested even though the value could not go lower. It asks for full strength
  // on both sides although the intensity is 0, so the stored intensity is not worked into the
  // request at this point.
  ASSERT_EQ(gVibrations.size(), 1u);
  EXPECT_FLOAT_EQ(gVibrations[0].left, 1.0f);
  EXPECT_FLOAT_EQ(gVibrations[0].right, 1.0f);
  EXPECT_FLOAT_EQ(gVibrations[0].seconds, 0.25f);
  Press(row, vrx::kPadRight);
  EXPECT_EQ(Byte(kIntensity), 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{kChange});
  EXPECT_EQ(gVibrations.size(), 2u);
}

TEST_F(OptionRowsGraphicsTest, WithoutAPadTheMouseAndKeyboardRowIsGreyAndRefusesEverything) {
  List& list = OpenPage(List::kPageInput);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_MKB_INPUT_ACTIVATION");
  EXPECT_NE(row.flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);
  // PushLRButtonProcess acts on the row under the cursor, which is set by index, so the row's
  // index is searched for first. The sounds of moving the cursor are dropped before the checks.
  for (int32_t at = 0; at < list.GetRowCount(); ++at) {
    if (list.rows[at] == &row) list.SetCursorIndex(at, -1, false);
  }
  Played();
  // In 0x8B the row's bit, 0x20, is clear while several others are set. That shows both a change
  // of the row's own bit and damage to its neighbours.
  Byte(kControl) = 0x8B;
  list.PushLRButtonProcess(vrx::kPadLeft);
  list.PushLRButtonProcess(vrx::kPadRight);
  Click(row, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(Byte(kControl), 0x8B);
  EXPECT_TRUE(Played().empty());
  list.SetInputEnable(false);
  // Left, right and a click are ignored without a sound on the greyed row; deciding on it is what
  // plays the refusal.
  list.OnNotify(tenvo::ui::ListMenuBase::kNotifyDecided);
  EXPECT_EQ(Played(), std::vector<int32_t>{kRefuse});

  // With a pad the row takes its colour back and its bit switches the keyboard and mouse.
  input_.pad = true;
  // The grey flag is worked out when the row refreshes, so plugging in the pad has no visible
  // effect until then.
  row.RefreshValue();
  EXPECT_EQ(row.flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);
  list.PushLRButtonProcess(vrx::kPadRight);
  // The bit works in reverse: right sets it, giving 0xAB, and that switches keyboard and mouse
  // off. The click on cell 0 clears it and switches them on again.
  EXPECT_EQ(Byte(kControl), 0x8B | 0x20);
  EXPECT_EQ(input_.keyboardMouseEnabled, 0);
  Click(row, vrx::ui::kMouseButtonDown, 0);
  EXPECT_EQ(Byte(kControl), 0x8B);
  EXPECT_EQ(input_.keyboardMouseEnabled, 1);
}

TEST_F(OptionRowsGraphicsTest, MouseMenuControlGoesOffAtOnceAndOnOnlyAfterYes) {
  List& list = OpenPage(List::kPageInput);
  OptionMenu::OptionItem& row = Row("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL");
  Byte(kControl) = 0x8B;
  ui_->GetMouseDispatcher()->enabled = true;
  Press(row, vrx::kPadLeft);
  // Switching off needs no question, so the bit and the dispatcher change within the press and no
  // state is pushed.
  EXPECT_EQ(Byte(kControl) & 0x1, 0);
  EXPECT_FALSE(DispatcherOn());
  EXPECT_EQ(list.stateMachine.depth, 0);
  EXPECT_EQ(Played(), std::vector<int32_t>{kChange});

  Press(row, vrx::kPadRight);
  // Switching on pushes a state and locks the list's input instead of writing the bit. The bit
  // must stay clear on each frame until the question has been answered.
  EXPECT_EQ(list.stateMachine.depth, 1);
  EXPECT_FALSE(list.inputEnabled);
  // The confirmation takes some frames to come up. The limit of 40 frames, about 1.3 seconds at
  // this step, keeps the test from hanging if the state is never reached.
  for (int i = 0; i < 40 && list.stateMachine.GetCurrentState() != List::kStateMouseControlConfirm; ++i) {
    Frame();
    EXPECT_EQ(Byte(kControl) & 0x1, 0);
  }
  tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
  ASSERT_NE(menu, nullptr);
  // The answer is picked by row id, not by position: id 0 is Yes. Setting decided by hand replaces
  // the button press, and the following frame lets the waiting state act on it.
  for (int32_t at = 0; at < menu->GetRowCount(); ++at) {
    if (menu->rows[at]->id == 0) menu->SetCursorIndex(at, -1, false);
  }
  menu->decided = true;
  Frame();
  EXPECT_EQ(Byte(kControl) & 0x1, 1);
  EXPECT_TRUE(DispatcherOn());

  // A click sets or clears it at once.
  Click(row, vrx::ui::kMouseButtonDown, 1);
  EXPECT_EQ(Byte(kControl) & 0x1, 0);
  EXPECT_FALSE(DispatcherOn());
  Click(row, vrx::ui::kMouseButtonDown, 0);
  EXPECT_EQ(Byte(kControl) & 0x1, 1);
}

TEST_F(OptionRowsGraphicsTest, ThePagesShowTheirRowsInOrderAndEveryLabelHasAText) {
  List& list = OpenPage(List::kPageGraphics);
  // A section heading holds a small section number as its textKey, while the other rows hold the
  // hash of their label. That is why 11, 12, 13 and 10 stand among the hashes in the expected
  // lists.
  const auto labels = [](const vrx::Array<OptionParam>& page) {
    std::vector<uint32_t> keys;
    for (const OptionParam& row : page) keys.push_back(row.textKey);
    return keys;
  };
  const std::vector<uint32_t> graphics = {11,
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET"),
                                          12,
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_DRAW_DISTANCE"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_LOD_DISTANCE"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_LIGHT_DISTANCE"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_SHADOW_MAP_QUALITY"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_VOLUMETRIC_LIGHT_QUALITY"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_ANISOTROPIC_FILTERING"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_RENDERING_SCALE"),
                                          13,
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_SSAO_QUALITY"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_SSR_QUALITY"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_DOF"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_ANTI_ALIASING_QUALITY")};
  EXPECT_EQ(labels(list.paramLists[List::kListGraphics]), graphics);
  const std::vector<uint32_t> controls = {10,
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_INPUT"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_BUTTON_PROMPT"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_TARGET_LOCK_REVERSE"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_CONTROLLER"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_CONTROLLER_CONFIG"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_VIBRATION_INTENSITY"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_AND_KEYBOARD"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_AND_KEYBOARD_CONFIG"),
                                          vrx::NameHash("TXT_OPT_TEXT_CAMERA_LR_SPEED"),
                                          vrx::NameHash("TXT_OPT_TEXT_CAMERA_UD_SPEED"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_HORIZONTAL_CAMERA_TRACKING_KEYBOARD"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_MKB_INPUT_ACTIVATION"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_ONE_KEY_SHORTCUT"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL"),
                                          vrx::NameHash("TXT_STEAM_OPT_TEXT_CLIP_MOUSE_CURSOR")};
  EXPECT_EQ(labels(list.paramLists[List::kListControls]), controls);

  // Every heading, label and help line of the pages and of the key-binding list's pages, every
  // value label of the graphics and prompt rows and every preset's name.
  OptionMenu::KeyConfigListMenu keys(layout_, &list.paramLists[List::kListGeneralKey], true, false);
  keys.Initialize(0.0f);
  std::vector<uint32_t> shown;
  for (const vrx::Array<OptionParam>* page :
       {&list.paramLists[List::kListGraphics], &list.paramLists[List::kListControls],
        &list.paramLists[List::kListGeneralKey], &keys.generalRows, &keys.fieldRows, &keys.battleRows}) {
    for (const OptionParam& row : *page) {
      // A section number such as 11 is no text key, so it is turned into the key of its heading
      // before the lookup. Key-binding separators already carry a text key and are taken as they
      // are.
      shown.push_back(row.kind == OptionParam::kSeparator ? OptionMenu::OptionItem::GetSeparatorTitleKey(row.textKey)
                                                          : row.textKey);
      // An infoKey of 0 means that the row has no help line, so there is no text to look for. Both
      // kinds of separator must have 0.
      if (row.infoKey != 0) shown.push_back(row.infoKey);
      if (row.kind == OptionParam::kSeparator || row.kind == OptionParam::kKeySeparator) {
        EXPECT_EQ(row.infoKey, 0u);
      }
    }
  }
  for (const tenvo::campmenu::OptionLabelTable* table :
       {&tenvo::campmenu::kOptionLabelsQuality4, &tenvo::campmenu::kOptionLabelsOffQuality3,
        &tenvo::campmenu::kOptionLabelsDepthOfField, &tenvo::campmenu::kOptionLabelsAntiAliasing,
        &tenvo::campmenu::kOptionLabelsButtonPrompt}) {
    for (uint32_t i = 0; i < table->count; ++i) shown.push_back(table->entries[i].key);
  }
  const tenvo::datatable::GraphicsPresetTable* presets = tables_.GetGraphicsPresetTable();
  ASSERT_NE(presets, nullptr);
  for (int32_t id = 0; id < 4; ++id) {
    ASSERT_NE(presets->FindPreset(id), nullptr) << id;
    shown.push_back(static_cast<uint32_t>(presets->FindPreset(id)->name));
  }
  // These keys are not collected from the rows, label tables or presets above, so they are listed
  // by name.
  for (const char* key :
       {"TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET_CUSTOM", "TXT_STEAM_OPT_TEXT_RENDERING_SCALE_VALUE", "TXT_OPT_TEXT_ON",
        "TXT_OPT_TEXT_OFF", "TXT_OPT_TEXT_NORMAL", "TXT_OPT_TEXT_REVERSE",
        "TXT_STEAM_OPT_TEXT_MOUSE_CONTROL_ACTIVATION_CONFIRM", "TXT_STEAM_OPT_INFO_MKB_INPUT_FORCE_ON"}) {
    shown.push_back(vrx::ComputeNameHash(key));
  }
  // FindText gives an empty string for a key without text. EXPECT lets the loop go on, so one run
  // reports every missing key, printed in hex as the hash.
  for (uint32_t key : shown) EXPECT_STRNE(tenvo::datatable::Manager::FindText(key), "") << std::hex << key;
}

}  // namespace
}  // namespace campmenu_option_rows_graphics_test
