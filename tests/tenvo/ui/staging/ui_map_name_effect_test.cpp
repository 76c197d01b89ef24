// The map-name effect through the game UI manager: the name's length and width, the plate's
// sizes, its anchor, the opening with the widening window, the display time, the release and the
// deletion a frame later, a restart, and a layout that cannot be had.
#include "ui/staging/ui_map_name_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "shell/shell_async_loader.h"
#include "tenvo/support/ui/staging_widget_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_map_name_effect_test {
namespace {

using staging_test::Clip;
using staging_test::Node;
using tenvo::ui::MapNameEffect;

constexpr float kDt = 0.1f;
constexpr const char* kWindowType = "1941373716";
// Ten three-byte characters.
constexpr const char* kJapaneseName = "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88\xe3\x81\x8a"
                                      "\xe3\x81\x8b\xe3\x81\x8d\xe3\x81\x8f\xe3\x81\x91\xe3\x81\x93";

class MapNameEffectTest : public staging_test::StagingWidgetFixture {
 protected:
  void SetUp() override {
    StagingWidgetFixture::SetUp();
    UseFont();
  }
  // "open" 1.2 s, the gears and "close" 0.3 s; the text box wide enough for every test name.
  static void WriteEffectLayout() {
    const std::string plate = Node(game_test::kTextType, "text", R"("width": 4000, "height": 60, "pos": {"x": 0, "y": 7, "z": 0})") +
                              "," + Node(kWindowType, "window", R"("width": 315, "height": 90, "window_type": 2)");
    WriteLayout(MapNameEffect::kLayoutPath,
                staging_test::Layout(Node(game_test::kNullType, "parent_pos", "", plate),
                                     Clip("open", 1.2f) + "," + Clip("gear1", 1.0f) + "," + Clip("gear2", 1.0f) + "," +
                                         Clip("gear3", 1.0f) + "," + Clip("close", 0.3f)));
  }
  MapNameEffect& Effect() { return *gameUi_.mapNameEffect; }
  vrx::ui::Item* Item(const char* name) {
    return Effect().GetLayout()->root->Find(name, vrx::ui::kFindWholeTree, false);
  }
  vrx::ui::Text& Text() { return *static_cast<vrx::ui::Text*>(Item("text")); }
  float WindowWidth() { return static_cast<vrx::ui::Window*>(Item("window"))->width; }
  // Frames until the effect is in the state; false when it went first.
  bool RunTo(int32_t state) {
    for (int i = 0; i < 100 && gameUi_.mapNameEffect != nullptr; ++i) {
      if (Effect().GetState() == state) return true;
      Frame(kDt);
    }
    return false;
  }
};

TEST(MapNameEffectLength, DoubleWidthNamesCountTwiceInTextLanguage0Only) {
  const struct {
    const char* name;
    uint32_t letters;
    uint32_t language;
    uint32_t length;
  } cases[] = {
      {"Harbour", 7, 0, 7},
      {kJapaneseName, 10, 0, 20},
      {kJapaneseName, 10, 1, 10},
      {"Caf\xc3\xa9", 4, 0, 8},                 // the first byte above 0x7F decides
      {"\x82\xa0\x82\xa2", 2, 0, 4},             // not UTF-8: a byte in 0x80-0x9F
      {"\xe0\x41", 2, 0, 4},                     // not UTF-8: a byte from 0xE0
      {"\xb1\xb2\xb3", 3, 0, 3},                 // not UTF-8: half-width bytes only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapNameEffect::GetWidthLength(c.name, c.letters, c.language), c.length) << c.name << " " << c.language;
  }
}

TEST_F(MapNameEffectTest, LongNamesWidenThePlateAndShortOnesKeepIt) {
  WriteEffectLayout();
  const struct {
    const char* name;
    uint8_t language;
    float window;  // 0: not resized
    float box;
    float textX;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 772.5f, 570.0f, 402.0f},
      {"ABCDEFGHIJKLMNOPQR", 0, 0.0f, 4000.0f, 0.0f},
      {kJapaneseName, 0, 579.375f, 427.5f, 289.6875f + 11.8125f},
      {kJapaneseName, 1, 0.0f, 4000.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings()[MapNameEffect::kSettingTextLanguage] = c.language;
    gameUi_.ShowMapNameEffect(c.name, 100.0f, 50.0f, 1.0f);
    ASSERT_TRUE(RunTo(MapNameEffect::kOpening));
    EXPECT_FLOAT_EQ(Effect().GetWindowWidth(), c.window);
    EXPECT_FLOAT_EQ(Text().width, c.box);
    EXPECT_FLOAT_EQ(Text().translation.current.x, c.textX);
    EXPECT_FLOAT_EQ(Text().translation.current.y, 7.0f);
    // The window widens from 315 to its width, or to 515 when it keeps its size.
    ASSERT_TRUE(RunTo(MapNameEffect::kShowing));
    EXPECT_FLOAT_EQ(Effect().GetWidthTween().target, c.window > 0.0f ? c.window : 515.0f);
    EXPECT_FLOAT_EQ(WindowWidth(), Effect().GetWidthTween().target);
    gameUi_.DestroyStaging();
  }
}

TEST_F(MapNameEffectTest, ThePlateOpensAtItsPlaceWithItsAnchorAndWidensAfterADelay) {
  WriteEffectLayout();
  const struct {
    float x;
    int32_t anchor;
  } cases[] = {{959.0f, MapNameEffect::kAnchorLeft}, {960.0f, MapNameEffect::kAnchorRight}};
  for (const auto& c : cases) {
    gameUi_.ShowMapNameEffect("Harbour", c.x, 40.0f, 1.0f);
    ASSERT_TRUE(RunTo(MapNameEffect::kOpening));
    const vrx::ui::Item& parent = *Item("parent_pos");
    EXPECT_FLOAT_EQ(parent.translation.current.x, c.x);
    EXPECT_FLOAT_EQ(parent.translation.current.y, 40.0f);
    EXPECT_EQ(parent.widescreenAnchor, c.anchor) << c.x;
    gameUi_.DestroyStaging();
  }

  gameUi_.ShowMapNameEffect("Harbour", 100.0f, 40.0f, 1.0f);
  ASSERT_TRUE(RunTo(MapNameEffect::kOpening));
  for (const char* clip : {"open", "gear1", "gear2", "gear3"}) EXPECT_TRUE(Effect().GetLayout()->IsAnimationClipPlaying(clip));
  // Until 0.4 s into the opening the window keeps its width; then it follows the tween.
  for (int i = 0; i < 4; ++i) Frame(kDt);
  EXPECT_FLOAT_EQ(WindowWidth(), 315.0f);
  Frame(kDt);
  EXPECT_EQ(Effect().GetWidthTween().easing, vrx::kEasingQuadraticOut);
  EXPECT_FLOAT_EQ(Effect().GetWidthTween().duration, 0.6f);
  Frame(kDt);
  EXPECT_GT(WindowWidth(), 315.0f);
  EXPECT_LT(WindowWidth(), 515.0f);
}

TEST_F(MapNameEffectTest, DisplayTime0ClosesOnTheSecondFrameAndTheEffectGoesAFrameAfterItsRelease) {
  WriteEffectLayout();
  gameUi_.ShowMapNameEffect("Harbour", 100.0f, 40.0f, 0.0f);
  ASSERT_TRUE(RunTo(MapNameEffect::kShowing));
  Frame(kDt);
  EXPECT_EQ(Effect().GetState(), MapNameEffect::kShowing);
  Frame(kDt);
  EXPECT_EQ(Effect().GetState(), MapNameEffect::kClosing);
  EXPECT_TRUE(Effect().GetLayout()->IsAnimationClipPlaying("close"));
  // The release lets the instance and the request go; the effect is deleted on the next frame.
  for (int i = 0; i < 20 && Effect().GetLayout() != nullptr; ++i) Frame(kDt);
  ASSERT_NE(gameUi_.mapNameEffect, nullptr);
  EXPECT_EQ(Effect().GetLayout(), nullptr);
  for (const tenvo::ASyncLoadRequest* request : loader_->GetRequests()) {
    EXPECT_EQ(request->state.load(), tenvo::ASyncLoadRequest::kReleased);
  }
  Frame(kDt);
  EXPECT_EQ(gameUi_.mapNameEffect, nullptr);
}

TEST_F(MapNameEffectTest, ARestartLetsTheEarlierPlateGoAndStartsAfresh) {
  WriteEffectLayout();
  gameUi_.ShowMapNameEffect("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100.0f, 40.0f, 5.0f);
  ASSERT_TRUE(RunTo(MapNameEffect::kShowing));
  const uint64_t layouts = ui_->layouts.GetCount();
  gameUi_.ShowMapNameEffect("Harbour", 100.0f, 40.0f, 5.0f);
  EXPECT_EQ(ui_->layouts.GetCount(), layouts - 1);
  ASSERT_EQ(loader_->GetRequests().GetCount(), 1u);
  EXPECT_EQ(loader_->GetRequests()[0]->state.load(), tenvo::ASyncLoadRequest::kReleased);
  EXPECT_STREQ(Effect().GetText(), "Harbour");
  ASSERT_TRUE(RunTo(MapNameEffect::kShowing));
  // The short name widens to the plate's own width, not to the long name's.
  EXPECT_FLOAT_EQ(Effect().GetWindowWidth(), 0.0f);
  EXPECT_FLOAT_EQ(WindowWidth(), 515.0f);
}

TEST_F(MapNameEffectTest, ALayoutThatCannotBeHadEndsTheEffect) {
  gameUi_.ShowMapNameEffect("Harbour", 100.0f, 40.0f, 1.0f);
  EXPECT_FALSE(RunTo(MapNameEffect::kOpening));
  EXPECT_EQ(gameUi_.mapNameEffect, nullptr);
  EXPECT_NE(Logged().find("UIレイアウトが生成できませんでした(id = 94)"), std::string::npos) << Logged();
}

}  // namespace
}  // namespace ui_map_name_effect_test
