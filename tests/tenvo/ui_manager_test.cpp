// The game UI manager's start-up loads and shut-down: the framework UI configured with the game's
// values, the resident layouts the content holds registered under their ids, the ones it lacks
// named in one warning, and Finalize deleting the widgets while the manager stays usable.
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"

namespace ui_manager_test {
namespace {

// The search resumes one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class GameUiManagerTest : public game_test::GameFixture {};

TEST_F(GameUiManagerTest, ResidentLayoutsRegisterWhenPresentAndTheAbsentOnesAreNamedOnce) {
  const std::string layout = std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1}})");
  WriteLayout("layout/auto_save.lay", layout);
  WriteLayout("layout/highspeed.lay", layout);
  // Cleared after the two files are written, so that the counts below concern what LoadResources
  // logs.
  capture_.Clear();
  gameUi_.LoadResources();
  const std::string log = Logged();
  // These two ids must create an instance because their layouts were written above; id 6 has none
  // behind it here and gives null.
  for (int32_t id : {78, 91}) {
    vrx::ui::Layout* instance = ui_->CreateLayout(id, 1, false);
    EXPECT_NE(instance, nullptr) << id;
    ui_->ReleaseLayout(instance);
  }
  EXPECT_EQ(ui_->CreateLayout(6, 1, false), nullptr);
  // 32 resident layouts less the two written leave 30. Asking for exactly one match proves a
  // single warning for the whole list, not one per layout.
  EXPECT_EQ(Count(log, "ui: 30 of the 32 resident layouts are not in the content and stay unregistered: "
                       "layout/popup.lay, layout/subtitle.lay,"),
            1u)
      << log;
  EXPECT_EQ(Count(log, "layout/message_auto.lay"), 1u);
  // A layout that is present must not be named as absent, and an absent one must not also log a
  // load failure.
  EXPECT_EQ(log.find("layout/auto_save.lay"), std::string::npos);
  EXPECT_EQ(log.find("ロードできませんでした"), std::string::npos) << log;
}

TEST_F(GameUiManagerTest, FinalizeDeletesTheWidgetsAndTheManagerGoesOn) {
  gameUi_.GetMessage();
  gameUi_.GetSystemLog();
  ASSERT_NE(gameUi_.FindMessage(), nullptr);
  gameUi_.Finalize();
  // FindMessage only looks the widget up, so null here shows that Finalize dropped it. GetMessage
  // below creates it again on demand, which is why the order of these checks matters.
  EXPECT_EQ(gameUi_.FindMessage(), nullptr);
  EXPECT_EQ(gameUi_.systemLog, nullptr);
  EXPECT_NE(gameUi_.GetMessage(), nullptr);
}

TEST_F(GameUiManagerTest, TheFrameworkUiIsConfiguredOnceWithTheGamesValues) {
  gameUi_.ConfigureFramework();
  ASSERT_TRUE(ui_->IsInitialized());
  const vrx::ui::TextDefaults& text = ui_->textDefaults;
  EXPECT_EQ(text.referenceSize, 27);
  EXPECT_FLOAT_EQ(text.defaultShadowOffset[0], 2.0f);
  EXPECT_FLOAT_EQ(text.defaultShadowOffset[2], 0.0f);
  EXPECT_FLOAT_EQ(text.defaultRubyOffset, -12.0f);
  EXPECT_EQ(text.rubyLetterSize, 18);
  EXPECT_FLOAT_EQ(text.iconScale, 1.3333334f);
  EXPECT_EQ(text.monoSpaceCellWidth, 48);
  EXPECT_EQ(text.outlineShaderIndex, 4);
  EXPECT_EQ(text.depthFadeOutlineShaderIndex, 5);
  EXPECT_EQ(ui_->GetFontSizePreset(9), 67);
  ASSERT_EQ(ui_->GetRenderLayers().GetCount(), 1u);
  EXPECT_STREQ(ui_->GetRenderLayers()[0].name.CStr(), "default");
  // A second call changes nothing.
  ui_->SetFontSizePreset(9, 1);
  // Preset 9 was 67 and is now 1. A call that configured again would put 67 back, so the 1 read
  // below shows that it returned early.
  gameUi_.ConfigureFramework();
  EXPECT_EQ(ui_->GetFontSizePreset(9), 1);
  EXPECT_EQ(ui_->GetRenderLayers().GetCount(), 1u);
}

}  // namespace
}  // namespace ui_manager_test
