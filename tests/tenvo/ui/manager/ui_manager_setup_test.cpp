// The game UI manager's life: the framework configured on the language's text table, the HUD
// widgets and screen bars Initialize makes, what Reset clears and keeps, Finalize and Reset in any
// order and more than once, and the rebuild after a language switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/message/ui_entry_name_marker.h"
#include "ui/panels/ui_icon_data_finder.h"
#include "ui/list/ui_list_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_portrait_manager.h"
#include "ui/message/ui_text_tag_parser.h"
#include "ui/staging/ui_time_limit.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_manager_setup_test {
namespace {

using table_test::Row;
using tenvo::ui::Manager;

// Index of the text language's byte in the system settings, as SetLanguage writes it.
constexpr uint32_t kTextLanguage = 47;

class GameUiSetupTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Makes the holders, among them the text holder that LoadTexts and the teardown fetch.
    tables_.CreateHolders();
    // Left open inside the children array, so each template closes it in its own way: message_auto
    // adds no child, while entry_name adds one text called "name", which the entry name widget
    // looks up.
    const std::string root = std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)");
    WriteLayout("layout/message_auto.lay", root + "]}}");
    WriteLayout("layout/entry_name.lay",
                root + R"({"type": )" + game_test::kTextType + R"(, "name": "name", "flag": 0, "alpha": 1}]}})");
  }
  // The game UI lets go of its widgets before the text table is released. The flag skips the
  // release in tests that loaded no texts.
  void DestroyGameObjects() override {
    gameUi_.Finalize();
    if (textsLoaded_) tables_.GetHolder(tenvo::datatable::kHolderText)->Release();
  }

  // The text table of a language: its separator and emphasis texts.
  void LoadTexts(const std::string& separator, const std::string& emphasis) {
    // A second call replaces the first language's table, so the old one is released before the
    // holder loads again.
    if (textsLoaded_) tables_.GetHolder(tenvo::datatable::kHolderText)->Release();
    // A row is 16 bytes: the key string at offset 0 and its text at offset 8.
    const std::vector<uint8_t> bytes = table_test::TableBytes(
        {{"TextTableData", 16, {Row().Str(0, "TXT_SEPARATOR").Str(8, separator), Row().Str(0, "TXT_EMPHASIS").Str(8, emphasis)}, {}}});
    std::filesystem::create_directories("table");
    const std::string path = "table/t_text_" + std::to_string(++files_) + ".tbl";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before Load reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    tables_.GetHolder(tenvo::datatable::kHolderText)->Load(path.c_str());
    textsLoaded_ = true;
  }
  // Changes the saved byte and nothing else. The framework takes it up in ConfigureFramework or in
  // ReloadForLanguage(false).
  void SetLanguage(uint8_t language) { save_.GetSystemData().GetSettings()[kTextLanguage] = language; }
  // Call it before Initialize: the widgets make their layouts there, and a template that is
  // missing at that moment leaves its widget without one.
  void RegisterResidentTemplates() {
    ASSERT_TRUE(ui_->RegisterLayout("layout/message_auto.lay", 95));
    ASSERT_TRUE(ui_->RegisterLayout("layout/entry_name.lay", 13));
  }

  bool textsLoaded_ = false;
  int files_ = 0;
};

TEST_F(GameUiSetupTest, TheFrameworkTakesTheLanguagesTextsLayersPresetsAndTheGamesParsers) {
  LoadTexts("/", "*");
  SetLanguage(1);
  gameUi_.ConfigureFramework();
  EXPECT_EQ(ui_->textDefaults.textTable, tables_.GetTextTable());
  EXPECT_EQ(ui_->textDefaults.monoSpaceSwitch, 0);
  EXPECT_STREQ(ui_->cutMarkText, "/");
  EXPECT_STREQ(ui_->emphasisMarkText, "*");
  // The key's hash is kept beside the text, and it is set even when no table is loaded, as the
  // next test shows.
  EXPECT_EQ(ui_->cutMarkKeyHash, vrx::NameHash("TXT_SEPARATOR"));
  EXPECT_EQ(ui_->emphasisMarkKeyHash, vrx::NameHash("TXT_EMPHASIS"));

  // Listed in the order of registration, which is not the order of the ids: 80, 96 and 5 follow
  // 100. The loop below compares by index, so a layer added in the middle shifts the rest.
  const struct {
    int32_t id;
    const char* name;
    uint8_t flag;
  } layers[] = {{0, "default", 1},
                {10, "3D（HPゲージやカーソル）", 1},
                {15, "ショップ", 1},
                {19, "メニュー（背景）", 1},
                {20, "メニュー（標準）", 1},
                {21, "メニュー（手前）", 1},
                {85, "シネマフレーム", 1},
                {90, "通常フェード", 0},
                {95, "メッセージ", 1},
                {100, "NowLoading", 1},
                {80, "ミニマップ（レンダーターゲット）", 0},
                {96, "手前フェード", 0},
                {5, "奥フェード", 0}};
  const auto& registered = ui_->GetRenderLayers();
  // 13 named layers and 16 offscreen ones make 29. Fatal, because the loops index the list.
  ASSERT_EQ(registered.GetCount(), std::size(layers) + 16);
  for (uint32_t i = 0; i < std::size(layers); ++i) {
    EXPECT_EQ(registered[i].id, layers[i].id) << i;
    EXPECT_STREQ(registered[i].name.CStr(), layers[i].name) << i;
    EXPECT_EQ(registered[i].flag, layers[i].flag) << i;
  }
  // The offscreen layers follow the named ones with the ids 500 to 515 and share one name, so the
  // id is what tells them apart.
  for (uint32_t i = 0; i < 16; ++i) {
    const vrx::ui::RenderLayer& layer = registered[std::size(layers) + i];
    EXPECT_EQ(layer.id, 500 + static_cast<int32_t>(i));
    EXPECT_STREQ(layer.name.CStr(), "オフスクリーン");
    EXPECT_EQ(layer.flag, 0);
  }

  const vrx::ui::TextColorPreset& preset = ui_->GetTextColorPreset(2);
  // Colours are written as bytes over 255: 214 becomes about 0.839. The letter colour has an alpha
  // as its fourth value, while three values of the outline are compared.
  const float text[4] = {214.0f / 255.0f, 53.0f / 255.0f, 102.0f / 255.0f, 1.0f};
  const float shadow[3] = {220.0f / 255.0f, 177.0f / 255.0f, 160.0f / 255.0f};
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(preset.letter[c], text[c]);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(preset.outline[c], shadow[c]);
  EXPECT_FLOAT_EQ(ui_->GetTextColorPreset(4).outline[2], 210.0f / 255.0f);
  EXPECT_EQ(ui_->GetTextColorPreset(9).outlineThickness, 0.0f);
  // 15 and 67 are the ends of the middle text size's list in the message options test.
  EXPECT_EQ(ui_->GetFontSizePreset(0), 15);
  EXPECT_EQ(ui_->GetFontSizePreset(9), 67);
  EXPECT_EQ(ui_->lettersPerSecond, 28.0f);
  // Without this check the comparison below would also pass if both pointers were null.
  ASSERT_NE(gameUi_.GetTextTagParser(), nullptr);
  EXPECT_EQ(ui_->defaultTagParser, gameUi_.GetTextTagParser());
  ASSERT_NE(gameUi_.GetIconDataFinder(), nullptr);
  EXPECT_EQ(ui_->iconDataFinder, gameUi_.GetIconDataFinder());
  EXPECT_FLOAT_EQ(gameUi_.monoTone.color[1], 0.91f);
  EXPECT_FLOAT_EQ(gameUi_.monoTone.alpha, 0.65f);
}

TEST_F(GameUiSetupTest, FixedPitchFollowsTheTextLanguageAndIsOnWithoutSaveData) {
  SetLanguage(0);
  gameUi_.ConfigureFramework();
  EXPECT_EQ(ui_->textDefaults.monoSpaceSwitch, 1);
  // Without a text table only the hashes are there.
  EXPECT_STREQ(ui_->cutMarkText, "");
  EXPECT_EQ(ui_->cutMarkKeyHash, vrx::NameHash("TXT_SEPARATOR"));
  // The cases alternate between 0 and 1, so a switch that is set but never set back would show.
  // Language 4 has to undo what language 0 turned on, and the last case has to turn it on with no
  // save data to read.
  const struct {
    bool saveData;
    uint8_t language;
    int32_t fixedPitch;
  } cases[] = {{true, 1, 0}, {true, 0, 1}, {true, 4, 0}, {false, 3, 1}};
  for (const auto& c : cases) {
    SetLanguage(c.language);
    tenvo::savedata::Manager::SetInstance(c.saveData ? &save_ : nullptr);
    // Release first, then rebuild: the pair that a language switch goes through.
    gameUi_.ReloadForLanguage(true);
    gameUi_.ReloadForLanguage(false);
    EXPECT_EQ(ui_->textDefaults.monoSpaceSwitch, c.fixedPitch) << static_cast<int>(c.language);
  }
  // Put back so that the teardown finds the save data the fixture had set up.
  tenvo::savedata::Manager::SetInstance(&save_);
}

TEST_F(GameUiSetupTest, ConstructionValuesAndTheWidgetsAndScreenBarsOfInitialize) {
  EXPECT_EQ(gameUi_.popupPosition[0], -1.0f);
  EXPECT_EQ(gameUi_.popupPosition[1], -1.0f);
  // Construction leaves 0 here while Reset writes 1, so a manager that was reset is not the same
  // as a new one.
  EXPECT_EQ(gameUi_.popupPosition[2], 0.0f);
  EXPECT_EQ(gameUi_.autoAdvanceUnit, 1.0f);
  // The flags are joined with OR, so a bit set in any of them fails the check.
  EXPECT_EQ(gameUi_.scriptWaiting | gameUi_.scriptAutoMode | gameUi_.menuHide | gameUi_.messageLogState |
                gameUi_.uiHidden,
            0);
  EXPECT_EQ(gameUi_.screenBars, nullptr);

  // The order matters: the layers have to be there before Initialize places the bars on layer 95,
  // and the templates before it makes the widgets.
  gameUi_.ConfigureFramework();
  RegisterResidentTemplates();
  gameUi_.Initialize();
  EXPECT_NE(gameUi_.FindMessage(), nullptr);
  EXPECT_NE(gameUi_.FindSubtitle(), nullptr);
  EXPECT_NE(gameUi_.FindEffectMessage(), nullptr);
  EXPECT_NE(gameUi_.systemLog, nullptr);
  EXPECT_NE(gameUi_.portraits, nullptr);
  ASSERT_NE(gameUi_.messageAuto, nullptr);
  ASSERT_NE(gameUi_.messageAuto->layout, nullptr);
  EXPECT_EQ(gameUi_.messageAuto->layout->groupMask, 0x900u);
  // Both widgets exist from the start but do not show: this one through an alpha of 0, the entry
  // name through its hidden flag.
  EXPECT_EQ(gameUi_.messageAuto->layout->root->alpha.current, 0.0f);
  ASSERT_NE(gameUi_.entryName, nullptr);
  ASSERT_NE(gameUi_.entryName->layout, nullptr);
  EXPECT_EQ(gameUi_.entryName->layout->groupMask, 0x801u);
  EXPECT_TRUE(gameUi_.entryName->layout->root->IsHidden());
  ASSERT_NE(gameUi_.entryName->nameText, nullptr);
  EXPECT_STREQ(gameUi_.entryName->nameText->name.CStr(), "name");

  ASSERT_NE(gameUi_.screenBars, nullptr);
  EXPECT_EQ(gameUi_.screenBars->groupMask, 0x2u);
  const vrx::ui::Item* root = gameUi_.screenBars->root;
  EXPECT_EQ(root->renderLayerId, 95);
  EXPECT_EQ(root->depthOffset, 300.0f);
  EXPECT_EQ(root->widescreenAnchor, 8);
  // Position and size of the four bars around the 1920 x 1080 screen: top, bottom, left, right.
  // The top one spans x from -4000 to 5920 and ends at y = 0; the bottom one starts at 1080. The
  // side bars run from y = -1 to 1081, so they overlap the other two by one unit and leave no gap
  // at the corners.
  const float bars[4][4] = {{-4000, -2000, 9920, 2000}, {-4000, 1080, 9920, 2000}, {-4000, -1, 4000, 1082}, {1920, -1, 4000, 1082}};
  ASSERT_EQ(root->children.GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    // The cast checks the child's type, and the index ties the order of the children to the table
    // above.
    const auto* bar = dynamic_cast<const vrx::ui::Sprite*>(root->children[i]);
    ASSERT_NE(bar, nullptr) << i;
    EXPECT_EQ(bar->translation.current.x, bars[i][0]) << i;
    EXPECT_EQ(bar->translation.current.y, bars[i][1]) << i;
    EXPECT_EQ(bar->width, bars[i][2]) << i;
    EXPECT_EQ(bar->height, bars[i][3]) << i;
    // With no negative components a sum of 0 means black.
    EXPECT_EQ(bar->color.current.x + bar->color.current.y + bar->color.current.z, 0.0f) << i;
    // Invisible through alpha and not through hiding, so a fade of the alpha is enough to bring
    // the bars in.
    EXPECT_EQ(bar->alpha.current, 0.0f) << i;
    EXPECT_NE(bar->flags & 0x1000u, 0u) << i;
    EXPECT_FALSE(bar->IsHidden()) << i;
    EXPECT_EQ(bar->spriteFlags & 1u, 0u) << i;
  }
  // A second Initialize keeps what is there.
  tenvo::ui::Message* message = gameUi_.FindMessage();
  // The same message pointer shows that no widget was made anew, and four children show that the
  // bars were not added a second time.
  gameUi_.Initialize();
  EXPECT_EQ(gameUi_.FindMessage(), message);
  EXPECT_EQ(gameUi_.screenBars->root->children.GetCount(), 4u);
}

TEST_F(GameUiSetupTest, ScreenBarsStayOnTheDefaultLayerWithoutTheMessageLayer) {
  gameUi_.Initialize();
  ASSERT_NE(gameUi_.screenBars, nullptr);
  // ConfigureFramework was not called, so layer 95 does not exist and the root keeps layer 0.
  EXPECT_EQ(gameUi_.screenBars->root->renderLayerId, 0);
  // The missing templates leave their widgets without a layout.
  ASSERT_NE(gameUi_.messageAuto, nullptr);
  EXPECT_EQ(gameUi_.messageAuto->layout, nullptr);
}

TEST_F(GameUiSetupTest, ResetClearsTheFieldsWidgetsAndKeepsTheLogIndicatorAndScreenBars) {
  gameUi_.ConfigureFramework();
  RegisterResidentTemplates();
  gameUi_.Initialize();
  gameUi_.GetPopup(nullptr);
  gameUi_.CreateMenu(2, 3, 400, 0);
  tenvo::fieldmap::LookPoint point;
  tenvo::ui::CharaIcon* icon = gameUi_.CreateCharaIcon();
  // Icon and look point refer to each other. The point is a local of this test, so Reset has to
  // cut the link from both ends: the icon goes, and the point's marker becomes null.
  icon->lookPoint = &point;
  point.marker = icon;
  gameUi_.CreateNameVisual(3);
  // These three are handed over as raw pointers. The manager owns them from here on, and the test
  // must not delete them.
  gameUi_.calender = new tenvo::ui::Calender();
  gameUi_.helpWindow = new tenvo::ui::HelpWindow();
  gameUi_.timeLimit = new tenvo::ui::TimeLimitController();
  gameUi_.ShowMapNameEffect("Town", 0.0f, 0.0f, 3.0f);
  gameUi_.ShowCloseIcon(10.0f, 10.0f, "x");
  ASSERT_TRUE(gameUi_.GetEffectMessage()->Show("line"));
  gameUi_.FindMessage()->SetPosition(100.0f, 200.0f);
  gameUi_.entryName->layout->root->SetHidden(false);
  gameUi_.entryName->machine.ChangeState(tenvo::ui::EntryNameMarker::kHiding);
  // ChangeState just files a request; this update enters the hiding state, so Reset meets a widget
  // in the middle of its fade.
  gameUi_.entryName->machine.Update(0.0f);
  gameUi_.scriptWaiting = 1;
  gameUi_.scriptAutoMode = 1;
  // Set to 0 so that the 1 expected after Reset can come from nothing but Reset.
  gameUi_.popupPosition[2] = 0.0f;
  vrx::ui::Layout* bars = gameUi_.screenBars;
  tenvo::ui::SystemLog* log = gameUi_.systemLog;

  gameUi_.Reset();
  EXPECT_EQ(gameUi_.popupPosition[0], -1.0f);
  EXPECT_EQ(gameUi_.popupPosition[1], -1.0f);
  EXPECT_EQ(gameUi_.popupPosition[2], 1.0f);
  EXPECT_EQ(gameUi_.GetPopups().GetCount(), 0u);
  // Goes through every slot, not just slot 2 that was filled above.
  for (const tenvo::ui::ListMenuBase* menu : gameUi_.choiceMenus) EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(gameUi_.GetCharaIcons().GetCount(), 0u);
  EXPECT_EQ(point.marker, nullptr);
  EXPECT_EQ(gameUi_.nameVisuals.GetCount(), 0u);
  // The calendar releases itself in its own state and goes with the next update.
  ASSERT_NE(gameUi_.calender, nullptr);
  // Reset asks the calendar to release itself and leaves the pointer set, so code running between
  // Reset and the next staging update still finds it. The help window and the time limit are gone
  // at once.
  EXPECT_EQ(gameUi_.calender->GetRequestedState(), tenvo::ui::Calender::kStateRelease);
  EXPECT_EQ(gameUi_.helpWindow, nullptr);
  EXPECT_EQ(gameUi_.timeLimit, nullptr);
  EXPECT_EQ(gameUi_.mapNameEffect, nullptr);
  EXPECT_EQ(gameUi_.closeIcon, nullptr);
  // The effect message is kept as an object too, but it has dropped its line and stands in its
  // release state.
  EXPECT_EQ(gameUi_.FindEffectMessage()->GetState(), tenvo::ui::EffectMessage::kStateRelease);
  EXPECT_EQ(gameUi_.FindMessage()->positionX, -1.0f);
  EXPECT_EQ(gameUi_.FindMessage()->positionY, -1.0f);
  EXPECT_TRUE(gameUi_.entryName->layout->root->IsHidden());
  // The layout is hidden straight away, but the machine reaches the hidden state with its next
  // update.
  gameUi_.entryName->machine.Update(0.0f);
  EXPECT_EQ(gameUi_.entryName->GetState(), tenvo::ui::EntryNameMarker::kHidden);
  EXPECT_EQ(gameUi_.scriptWaiting, 0);
  EXPECT_EQ(gameUi_.scriptAutoMode, 0);
  EXPECT_EQ(gameUi_.systemLog, log);
  EXPECT_EQ(gameUi_.screenBars, bars);
  EXPECT_NE(gameUi_.messageAuto, nullptr);
  // One frame of 1/60 s is enough to run the calendar's release and clear the pointer.
  gameUi_.UpdateStaging(1.0f / 60.0f);
  EXPECT_EQ(gameUi_.calender, nullptr);
}

TEST_F(GameUiSetupTest, FinalizeAndResetRunTwiceAndInAnyOrder) {
  gameUi_.ConfigureFramework();
  RegisterResidentTemplates();
  gameUi_.Initialize();
  gameUi_.GetPopup(nullptr);
  gameUi_.CreateCharaIcon();
  gameUi_.CreateMenu(0, 3, 400, 0);
  const uint64_t frameworkLayouts = 0;
  gameUi_.Finalize();
  EXPECT_EQ(gameUi_.FindMessage(), nullptr);
  EXPECT_EQ(gameUi_.messageAuto, nullptr);
  EXPECT_EQ(gameUi_.entryName, nullptr);
  EXPECT_EQ(gameUi_.screenBars, nullptr);
  EXPECT_EQ(gameUi_.portraits, nullptr);
  EXPECT_EQ(gameUi_.systemLog, nullptr);
  // Finalize marks the layouts as released and they stay in the framework's list until this call,
  // so the count would be too high without it.
  ui_->DestroyReleasedLayouts();
  EXPECT_EQ(ui_->layouts.GetCount(), frameworkLayouts);
  // From here on the widgets are gone, so each of these calls has to cope with null pointers and
  // must not make a layout, which the count below checks.
  gameUi_.Finalize();
  gameUi_.Reset();
  gameUi_.Reset();
  gameUi_.Finalize();
  EXPECT_EQ(ui_->layouts.GetCount(), frameworkLayouts);
  // The parsers stay with the framework.
  EXPECT_EQ(ui_->defaultTagParser, gameUi_.GetTextTagParser());
  EXPECT_EQ(ui_->iconDataFinder, gameUi_.GetIconDataFinder());
}

TEST_F(GameUiSetupTest, ALanguageReloadTakesTheNewTextsRegistersAgainAndFadesTheBarsIn) {
  LoadTexts("|", "+");
  SetLanguage(0);
  gameUi_.ConfigureFramework();
  // Loads the resident layouts and icon textures through the manager itself, since
  // AreResidentLayoutsLoaded and the texture count are what this test follows.
  gameUi_.LoadResources();
  gameUi_.Initialize();
  ASSERT_TRUE(gameUi_.AreResidentLayoutsLoaded());

  // The first half of the switch takes down widgets, bars, layouts and textures, so that nothing
  // refers to the old text table when LoadTexts releases it.
  gameUi_.ReloadForLanguage(true);
  EXPECT_FALSE(gameUi_.AreResidentLayoutsLoaded());
  EXPECT_EQ(gameUi_.GetIconTextures().GetCount(), 0u);
  EXPECT_EQ(gameUi_.FindMessage(), nullptr);
  EXPECT_EQ(gameUi_.screenBars, nullptr);
  // The release is safe to repeat.
  gameUi_.ReloadForLanguage(true);

  LoadTexts("・", "●");
  SetLanguage(2);
  // The second half configures the framework on the new table, loads the resources and makes the
  // widgets again without a separate Initialize.
  gameUi_.ReloadForLanguage(false);
  EXPECT_EQ(ui_->textDefaults.textTable, tables_.GetTextTable());
  EXPECT_STREQ(ui_->cutMarkText, "・");
  EXPECT_STREQ(ui_->emphasisMarkText, "●");
  // The language went from 0 to 2, so fixed pitch is switched off again.
  EXPECT_EQ(ui_->textDefaults.monoSpaceSwitch, 0);
  EXPECT_TRUE(gameUi_.AreResidentLayoutsLoaded());
  EXPECT_EQ(gameUi_.GetIconTextures().GetCount(), 2u);
  EXPECT_NE(gameUi_.FindMessage(), nullptr);
  ASSERT_NE(gameUi_.screenBars, nullptr);
  EXPECT_EQ(gameUi_.screenBars->root->depthOffset, 300.0f);
  for (const vrx::ui::Item* bar : gameUi_.screenBars->root->children) {
    // The rebuild starts the fade itself: the bars go from alpha 0 to 1 in 0.2 s.
    EXPECT_EQ(bar->alpha.start, 0.0f);
    EXPECT_EQ(bar->alpha.target, 1.0f);
    EXPECT_FLOAT_EQ(bar->alpha.duration, 0.2f);
  }
}

}  // namespace
}  // namespace ui_manager_setup_test
