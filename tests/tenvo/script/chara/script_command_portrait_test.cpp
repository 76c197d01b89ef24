// The portrait commands run from scripts: the sizes and places of new portraits, ids in use and
// out of range, the drawing order, the top layer, tweens, and portrait layouts with their clips.
#include "script/chara/script_command_portrait.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "ui/staging/ui_portrait_manager.h"
#include "tenvo/support/ui/ui_command_fixture.h"

namespace script_command_portrait_test {
namespace {

using tenvo::ui::PortraitManager;
using ui_test::Thread;

constexpr uint32_t kGroup = 18;

class PortraitCommandTest : public ui_test::UiCommandFixture {
 protected:
  PortraitManager* Portraits() { return gameUi_.GetPortraitManager(); }
  const vrx::ui::Sprite* Sprite(uint32_t id) {
    const PortraitManager::Portrait* portrait = Portraits()->Get(id);
    return portrait != nullptr ? portrait->sprite : nullptr;
  }
  // The ids of the shown portraits in drawing order.
  std::vector<uint32_t> Order() {
    std::vector<uint32_t> ids;
    for (const vrx::ui::Item* child : Portraits()->GetLayer()->root->children) {
      for (uint32_t id = 0; id < PortraitManager::kCount; ++id) {
        if (Sprite(id) == child) ids.push_back(id);
      }
    }
    return ids;
  }
};

TEST_F(PortraitCommandTest, NewPortraitsTakeTheirSizeFromTheTextureOrTheSvisRule) {
  WriteTexture("face", 64, 32);
  WriteTexture("svis_sky", 8, 8);
  // The rectangle is the part of the texture shown; option 1 pivots the sprite on its centre.
  struct Case {
    const char* texture;
    std::string x, y, width, height, options;
    float left, top, w, h;
    int32_t pivot;
  } cases[] = {
      {"face", "10.0", "20.0", "-1.0", "-1.0", "0", 10.0f, 20.0f, 64.0f, 32.0f, 0},
      {"face", "10.0", "20.0", "100.0", "-5.0", "0", 10.0f, 20.0f, 100.0f, 32.0f, 0},
      {"svis_sky", "0.0", "0.0", "-1.0", "-1.0", "0", 0.0f, 0.0f, 2048.0f, 1024.0f, 0},
      {"face", "-3.0", "-4.0", "-1.0", "-1.0", "0", 0.0f, 0.0f, 64.0f, 32.0f, 0},  // negative corners become 0
      {"face", "0.0", "0.0", "-1.0", "-1.0", "1", 0.0f, 0.0f, 64.0f, 32.0f, 8},     // centred
  };
  uint32_t id = 0;
  for (const Case& c : cases) {
    Start(kGroup, 0, {std::to_string(id), Str(c.texture), c.x, c.y, c.width, c.height, c.options});
    const vrx::ui::Sprite* sprite = Sprite(id);
    ASSERT_NE(sprite, nullptr) << id;
    EXPECT_FLOAT_EQ(sprite->width, c.w) << id;
    EXPECT_FLOAT_EQ(sprite->height, c.h) << id;
    EXPECT_FLOAT_EQ(sprite->textureRect.x, c.left) << id;
    EXPECT_FLOAT_EQ(sprite->textureRect.y, c.top) << id;
    EXPECT_FLOAT_EQ(sprite->textureRect.z, c.w) << id;
    EXPECT_FLOAT_EQ(sprite->textureRect.w, c.h) << id;
    EXPECT_EQ(sprite->pivot, c.pivot) << id;
    ++id;
  }
  // Added portraits wait for their Show.
  EXPECT_TRUE(Order().empty());
  for (const char* shown : {"0", "1", "2", "3", "4"}) Start(kGroup, 2, {shown});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

  // An id in use is refused with the message; a texture that does not load adds nothing; an id
  // above 31 is ignored without a message.
  Start(kGroup, 0, {"1", Str("svis_sky"), "0.0", "0.0", "-1.0", "-1.0", "0"});
  EXPECT_EQ(Count(Logged(), "指定したIDのポートレートは既に使用されています(id = 1)"), 1u);
  EXPECT_FLOAT_EQ(Sprite(1)->width, 100.0f);
  Start(kGroup, 0, {"9", Str("absent"), "0.0", "0.0", "-1.0", "-1.0", "0"});
  EXPECT_EQ(Sprite(9), nullptr);
  Start(kGroup, 0, {"32", Str("face"), "0.0", "0.0", "-1.0", "-1.0", "0"});
  Start(kGroup, 2, {"-1"});
  EXPECT_EQ(Count(Logged(), "ポートレートが見つかりません"), 0u);
  Start(kGroup, 2, {"7"});
  EXPECT_EQ(Count(Logged(), "ポートレートが見つかりません(id = 7)"), 1u);
}

TEST_F(PortraitCommandTest, ShowHideAndBringToFrontSetTheDrawingOrder) {
  WriteTexture("face", 4, 4);
  for (const char* id : {"0", "1", "2"}) {
    Start(kGroup, 0, {id, Str("face"), "0.0", "0.0", "-1.0", "-1.0", "0"});
    Start(kGroup, 2, {id});
  }
  Start(kGroup, 6, {"0"});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 2, 0}));
  Start(kGroup, 3, {"1"});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 0}));
  Start(kGroup, 6, {"1"});  // hidden: not brought back
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 0}));
  Start(kGroup, 2, {"1"});
  Start(kGroup, 2, {"1"});  // already shown: not moved
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 0, 1}));
  Start(kGroup, 1, {"2"});
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Sprite(2), nullptr);
}

TEST_F(PortraitCommandTest, TheTopLayerIsOnlyForOn1AndTweensFollowTheirArguments) {
  WriteTexture("face", 100, 50);
  Start(kGroup, 0, {"4", Str("face"), "0.0", "0.0", "-1.0", "-1.0", "0"});
  // Without the top layer the portrait stays where it is.
  Start(kGroup, 13, {"4", "1"});
  EXPECT_EQ(Sprite(4)->renderLayerId, 0);
  ASSERT_TRUE(ui_->AddRenderLayer(0, "default", 16, 0));
  ASSERT_TRUE(ui_->AddRenderLayer(95, "top", 16, 0));
  struct Case {
    const char* on;
    int32_t layer;
  } cases[] = {{"1", 95}, {"2", 0}, {"1", 95}, {"0", 0}};
  for (const Case& c : cases) {
    Start(kGroup, 13, {"4", c.on});
    EXPECT_EQ(Sprite(4)->renderLayerId, c.layer) << c.on;
  }

  Start(kGroup, 4, {"4", "0.5", "0.25", "0.125", "0.0", "-1"});
  EXPECT_FLOAT_EQ(Sprite(4)->color.current.y, 0.25f);
  Start(kGroup, 5, {"4", "0.5", "2.0", "3"});
  EXPECT_FLOAT_EQ(Sprite(4)->alpha.target, 0.5f);
  EXPECT_EQ(Sprite(4)->alpha.easing, vrx::kEasingCosineInOut);
  // -1 centres on that axis: the left edge at half the screen minus half the width.
  Start(kGroup, 7, {"4", "-1.0", "300.0", "0.0", "-1"});
  EXPECT_FLOAT_EQ(Sprite(4)->translation.current.x, 910.0f);
  EXPECT_FLOAT_EQ(Sprite(4)->translation.current.y, 300.0f);
  Start(kGroup, 8, {"4", "2.0", "0.5", "1.0", "-1"});
  gameUi_.Update(0.5f);
  EXPECT_FLOAT_EQ(Sprite(4)->width, 150.0f);
  gameUi_.Update(0.5f);
  EXPECT_FLOAT_EQ(Sprite(4)->width, 200.0f);
  EXPECT_FLOAT_EQ(Sprite(4)->height, 25.0f);
}

TEST_F(PortraitCommandTest, LayoutsLoadUnderTheirIdPlayClipsAndRefuseOutsidePaths) {
  WriteLayout("layout/scene.lay", R"({"Layout": {"width": 1920, "height": 1080}, "Root": {},
      "AnimationClips": [{"name": "in", "end_time": 0.5}]})");
  Start(kGroup, 9, {"2", Str("layout/scene.lay")});
  vrx::ui::Layout* layout = Portraits()->GetLayout(2);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->id, 98);
  EXPECT_EQ(layout->visible, 1);
  EXPECT_TRUE(layout->root->IsHidden());

  Start(kGroup, 11, {"2", Str("in"), "0.0"});
  EXPECT_FALSE(layout->root->IsHidden());
  Thread* wait = Start(kGroup, 12, {"2", Str("in")});
  EXPECT_TRUE(Waiting(wait));
  ui_->Update(0.25f);
  wait->Run(0.0f);
  EXPECT_TRUE(Waiting(wait));
  ui_->Update(0.5f);
  wait->Run(0.0f);
  EXPECT_FALSE(Waiting(wait));
  Start(kGroup, 11, {"2", Str("in"), "0.4"});  // from its start time
  ui_->Update(0.2f);
  EXPECT_FALSE(Portraits()->IsLayoutClipPlaying(2, "in"));

  Start(kGroup, 10, {"2"});
  EXPECT_EQ(Portraits()->GetLayout(2), nullptr);
  Start(kGroup, 10, {"2"});
  EXPECT_EQ(Count(Logged(), "レイアウトが見つかりません(id = 2)"), 1u);

  for (const char* path : {"../scene.lay", "/layout/scene.lay", "layout/none.lay"}) {
    Start(kGroup, 9, {"3", Str(path)});
    EXPECT_EQ(Portraits()->GetLayout(3), nullptr) << path;
    EXPECT_EQ(Count(Logged(), std::string("指定したレイアウト名が見つかりません(") + path + ")"), 1u) << path;
  }
  Start(kGroup, 9, {"2", Str("layout/scene.lay")});  // free again after its removal
  EXPECT_NE(Portraits()->GetLayout(2), nullptr);
}

TEST(PortraitCommandGroup, AddingPortraitsAndLayoutsAlsoRunsOnTheLoadingThread) {
  tenvo::script::CommandPortrait group;
  for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(group.GetFlags(i), i == 0 || i == 9 ? 2u : 1u) << i;
}

}  // namespace
}  // namespace script_command_portrait_test
