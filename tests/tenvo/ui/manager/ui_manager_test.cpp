// The game UI manager's start-up loads and shut-down: the framework UI configured with the game's
// values, the resident layouts registered in table order with the icon sheets, the cinema frame's
// states over layout 77, and Finalize deleting the widgets while the manager stays usable.
#include "ui/manager/ui_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace ui_manager_test {
namespace {

// The search starts again one character after a hit, so overlapping matches count separately: "aa"
// in "aaa" gives 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Adds nothing to GameFixture. It gives these tests their own suite name and is the base of
// CinemaFrameTest, which builds on the same gameUi_, ui_ and log capture.
class GameUiManagerTest : public game_test::GameFixture {};

TEST_F(GameUiManagerTest, TheContentsResidentLayoutsLoadAndAMissingOneIsLoggedOnceWithTheRestLoaded) {
  // The program's content, converted as the build does, without one of its layouts.
  for (const auto& entry : std::filesystem::directory_iterator(tenvo_test::SampleLayoutsFolder())) {
    const std::string name = entry.path().stem().string();
    // Leaving this file out produces the single load failure expected below. It belongs to the row
    // with id 10, which the loop over the table skips for that reason.
    if (name == "talk_hud") continue;
    std::ifstream source(entry.path());
    std::stringstream json;
    json << source.rdbuf();
    WriteLayout("layout/" + name + ".lay", json.str());
  }
  // Drops whatever was logged earlier, so the counts below cover LoadResources alone.
  capture_.Clear();
  gameUi_.LoadResources();
  const std::string log = Logged();
  EXPECT_EQ(Count(log, "UIレイアウトがロードできませんでした(layout/talk_hud.lay)"), 1u) << log;
  // The phrase counted here is also part of the message counted above, so a total of 1 means that
  // no second load failure was logged with the same wording.
  EXPECT_EQ(Count(log, "ロードできませんでした"), 1u) << log;
  for (const tenvo::ui::Manager::ResidentLayout& row : tenvo::ui::Manager::kResidentLayouts) {
    if (row.id == 10) continue;
    // An instance can be made only from a registered layout, so a non-null result shows that the
    // row loaded. It is released at once, before the next row is tried.
    vrx::ui::Layout* instance = ui_->CreateLayout(row.id, 1, false);
    EXPECT_NE(instance, nullptr) << row.path;
    ui_->ReleaseLayout(instance);
  }
  // True although one row failed: the flag tells that the load has run through the table, not that
  // every row succeeded.
  EXPECT_TRUE(gameUi_.AreResidentLayoutsLoaded());
  // The two icon sheets have their places whether or not they loaded.
  EXPECT_EQ(gameUi_.GetIconTextures().GetCount(), 2u);
}

// No layout file is written here, so each row of the table fails and logs its path. The positions
// of those lines in the log then show the order in which the rows were tried.
TEST_F(GameUiManagerTest, PreloadRegistersTheTableInOrderGoesOnAfterFailuresAndAppendsTheIconSheets) {
  WriteTexture("icons", 96, 96);
  WriteTexture("icons_button", 48, 48);
  vrx::Array<vrx::Texture*> textures;
  // A made-up address that is compared by identity. It stands for no texture, so it must stay out
  // of the release loop at the end.
  vrx::Texture* const kept = reinterpret_cast<vrx::Texture*>(uintptr_t{0x40});
  // Three entries already in the array put the appended sheets at indices 3 and 4, and show that
  // the preload adds to the array instead of clearing it.
  for (int i = 0; i < 3; ++i) textures.Add(kept);
  capture_.Clear();
  gameUi_.PreloadLayouts(textures);
  const std::string log = Logged();
  size_t previous = 0;
  for (const tenvo::ui::Manager::ResidentLayout& row : tenvo::ui::Manager::kResidentLayouts) {
    const size_t at = log.find(std::string("UIレイアウトがロードできませんでした(") + row.path + ")");
    // Has to stop the test: npos carried into previous would make the order check fail for the
    // rows that follow as well.
    ASSERT_NE(at, std::string::npos) << row.path;
    // Two rows with the same path would find the same first log line, which "greater or equal"
    // still accepts.
    EXPECT_GE(at, previous) << row.path;
    previous = at;
  }
  EXPECT_STREQ(tenvo::ui::Manager::kResidentLayouts[0].path, "layout/popup.lay");
  EXPECT_EQ(tenvo::ui::Manager::kResidentLayouts[0].id, 6);
  EXPECT_STREQ(tenvo::ui::Manager::kResidentLayouts[31].path, "layout/message_auto.lay");
  EXPECT_EQ(tenvo::ui::Manager::kResidentLayouts[31].id, 95);
  ASSERT_EQ(textures.GetCount(), 5u);
  EXPECT_EQ(textures[2], kept);
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Texture* icons = cache->LoadTexture("icons", 0);
  vrx::Texture* buttons = cache->LoadTexture("icons_button", 0);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(textures[3], icons);
  EXPECT_EQ(textures[4], buttons);
  // Each texture is listed twice under two names: one release for the reference LoadTexture took
  // just above, one for the reference the preload left in the array.
  for (vrx::Texture* texture : {icons, buttons, textures[3], textures[4]}) cache->Release(texture);
}

// The cinema frame over a layout 77 written by the test.
class CinemaFrameTest : public GameUiManagerTest {
 protected:
  void Register(const std::string& json) {
    WriteLayout("layout/cinema_frame.lay", json);
    // A failed ASSERT returns from this helper only; the test that called it runs on.
    ASSERT_TRUE(ui_->RegisterLayout("layout/cinema_frame.lay", 77));
  }
  // The value -2 reports that there is no frame, so a state check on a deleted frame fails with a
  // readable number instead of reading through a null pointer.
  int32_t State() const { return gameUi_.cinemaFrame != nullptr ? gameUi_.cinemaFrame->GetState() : -2; }
  // Frames until the state settles (clips advance with the framework UI's update).
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The framework UI goes first, so the game's update sees the clip times of this same frame.
      // With the two swapped, the frame's state would lag one step behind its clips.
      ui_->Update(0.1f);
      gameUi_.Update(0.1f);
    }
  }
};

// The two bars differ on purpose. Under "topflame" the sprite sits one level deeper, inside
// "inner", and under "downflame" it has a y scale of 2, which opening must keep. Both clips last
// 0.5, five steps of Run.
constexpr const char* kFrameLayout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": -1526526060, "name": "topflame", "flag": 0, "alpha": 1, "children": [
     {"type": -1526526060, "name": "inner", "flag": 0, "alpha": 1, "children": [
       {"type": -850496169, "name": "Sprite", "flag": 0, "alpha": 1}]}]},
   {"type": -1526526060, "name": "downflame", "flag": 0, "alpha": 1, "children": [
     {"type": -850496169, "name": "Sprite", "flag": 0, "alpha": 1,
      "scale": {"x": 1, "y": 2, "z": 1}}]}]},
 "AnimationClips": [{"name": "open", "end_time": 0.5}, {"name": "close", "end_time": 0.5}]})";

TEST_F(CinemaFrameTest, OpensStretchedPlaysItsClipsOnceAndIsDeletedAfterItsClose) {
  Register(kFrameLayout);
  gameUi_.CloseCinemaFrame();  // nothing to close
  EXPECT_EQ(gameUi_.cinemaFrame, nullptr);
  // The number of layout instances without a cinema frame; the count must come back to it once the
  // frame is deleted.
  const uint64_t before = ui_->layouts.GetCount();

  gameUi_.OpenCinemaFrame();
  ASSERT_NE(gameUi_.cinemaFrame, nullptr);
  vrx::ui::Layout* layout = gameUi_.cinemaFrame->GetLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->groupMask, 2u);
  EXPECT_FALSE(layout->root->IsHidden());
  for (const char* bar : {"topflame", "downflame"}) {
    // The sprite is searched through the whole tree because a search of direct children would miss
    // the one below "inner".
    const vrx::ui::Item* sprite = layout->root->Find(bar, 1, false)->Find("Sprite", vrx::ui::kFindWholeTree, false);
    // Opening sets x to the layout's width, 1920, and leaves y and z as the layout file gives
    // them.
    EXPECT_EQ(sprite->scale.current.x, 1920.0f) << bar;
    EXPECT_EQ(sprite->scale.current.y, std::string(bar) == "topflame" ? 1.0f : 2.0f);
    EXPECT_EQ(sprite->scale.current.z, 1.0f);
  }

  // One step is 0.1 of the clip's 0.5, so "open" is still playing.
  Run(1);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kOpening);
  EXPECT_TRUE(layout->IsAnimationClipPlaying("open"));
  // Nine steps in total, 0.9, are well past the clip's end at 0.5.
  Run(8);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kShown);
  // Opening an open frame does not play "open" again.
  const float openTime = layout->GetAnimationClipTime("open");
  gameUi_.OpenCinemaFrame();
  Run(2);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kShown);
  EXPECT_FALSE(layout->IsAnimationClipPlaying("open"));
  // A replay would have set the time back and left it near 0.2 after the two steps.
  EXPECT_EQ(layout->GetAnimationClipTime("open"), openTime);

  // Closing twice plays "close" from its start again.
  gameUi_.CloseCinemaFrame();
  // Stops at 0.3 of 0.5, so the second close arrives while "close" is still under way.
  Run(3);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kClosing);
  gameUi_.CloseCinemaFrame();
  // Only the manager is updated, and with no time, so the restarted clip can be read at exactly 0
  // before the framework UI moves it on.
  gameUi_.Update(0.0f);
  EXPECT_EQ(layout->GetAnimationClipTime("close"), 0.0f);
  // Opening while closing plays "open" again and ends shown.
  gameUi_.OpenCinemaFrame();
  Run(1);
  EXPECT_TRUE(layout->IsAnimationClipPlaying("open"));
  Run(8);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kShown);

  gameUi_.CloseCinemaFrame();
  // Ten steps, 1.0, cover the 0.5 of "close" and the deletion that follows it. From here on the
  // local layout pointer refers to a deleted instance and must not be read.
  Run(10);
  EXPECT_EQ(gameUi_.cinemaFrame, nullptr);
  EXPECT_EQ(ui_->layouts.GetCount(), before);
  // The next open makes a new frame on a new instance.
  gameUi_.OpenCinemaFrame();
  ASSERT_NE(gameUi_.cinemaFrame, nullptr);
  EXPECT_EQ(ui_->layouts.GetCount(), before + 1);
}

TEST_F(CinemaFrameTest, MissingClipsCountAsFinishedAndAMissingBarIsLeftAlone) {
  // This layout has no clips and no "topflame", so opening has to cope with both gaps at once.
  Register(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [
     {"type": -1526526060, "name": "downflame", "flag": 0, "alpha": 1}]}})");
  capture_.Clear();
  gameUi_.OpenCinemaFrame();
  // Two steps are enough to reach the shown state, as there is no clip to wait for; closing below
  // ends just as quickly.
  Run(2);
  EXPECT_EQ(State(), tenvo::ui::CinemaFrame::kShown);
  EXPECT_NE(Logged().find("UIアニメーションクリップが見つかりません(open)"), std::string::npos) << Logged();
  gameUi_.CloseCinemaFrame();
  Run(2);
  EXPECT_EQ(gameUi_.cinemaFrame, nullptr);
}

TEST_F(GameUiManagerTest, FinalizeDeletesTheWidgetsAndTheManagerGoesOn) {
  // GetMessage creates the message on demand, while FindMessage only looks for one. That is why
  // FindMessage is used to check the deletion: GetMessage would make a new message.
  gameUi_.GetMessage();
  gameUi_.GetSystemLog();
  ASSERT_NE(gameUi_.FindMessage(), nullptr);
  gameUi_.Finalize();
  EXPECT_EQ(gameUi_.FindMessage(), nullptr);
  EXPECT_EQ(gameUi_.systemLog, nullptr);
  // Asking again after Finalize creates a fresh message.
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
  // The default layer, the game's twelve and the sixteen off-screen ones.
  ASSERT_EQ(ui_->GetRenderLayers().GetCount(), 29u);
  EXPECT_STREQ(ui_->GetRenderLayers()[0].name.CStr(), "default");
  // A second call changes nothing.
  ui_->SetFontSizePreset(9, 1);
  // The 1 just written over preset 9 is the probe: configuring again would put 67 back, and adding
  // the layers again would raise their count above 29.
  gameUi_.ConfigureFramework();
  EXPECT_EQ(ui_->GetFontSizePreset(9), 1);
  EXPECT_EQ(ui_->GetRenderLayers().GetCount(), 29u);
}

}  // namespace
}  // namespace ui_manager_test
