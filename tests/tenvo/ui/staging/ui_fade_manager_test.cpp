// The fade manager: three full-screen sprites on their render layers, faded at once or over a
// time by the UI update, and the field renderer's fade parameter tweened by the manager itself.
#include <gtest/gtest.h>

#include <memory>

#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "ui/staging/ui_fade_manager.h"
#include "tenvo/support/game_fixture.h"

namespace ui_fade_manager_test {
namespace {

using tenvo::FadeManager;

// Owns the manager under test and registers it as the singleton. Fades on a layer move when Frame
// updates the UI, while the field fade moves through the manager's own Update, so a test has to
// drive the right one of the two.
class FadeManagerTest : public game_test::GameFixture {
 protected:
  // The base goes first because Initialize builds the manager's layout inside ui_.
  void SetUp() override {
    GameFixture::SetUp();
    fades_ = std::make_unique<FadeManager>();
    FadeManager::SetInstance(fades_.get());
    fades_->Initialize();
  }
  // The singleton pointer is cleared before the object dies, so it never dangles. A test may
  // already have done both steps itself; repeating them on an empty pointer does nothing.
  void DestroyGameObjects() override {
    FadeManager::SetInstance(nullptr);
    fades_.reset();
  }

  // No range check: the layer must be from 0 to kLayerCount - 1.
  vrx::ui::Sprite* Sprite(int layer) { return fades_->layers[layer].sprite; }
  // One frame of the UI, which advances the sprites' tweens.
  void Frame(float dt) { ui_->Update(dt); }

  std::unique_ptr<FadeManager> fades_;
};

TEST_F(FadeManagerTest, ThreeTransparentBlackSpritesCoverTheLayoutOnTheirRenderLayers) {
  ASSERT_NE(fades_->layout, nullptr);
  EXPECT_EQ(fades_->layout->groupMask, 2u);
  EXPECT_EQ(fades_->layout->visible, 1);
  // The array index is the layer number, so the order of these ids is part of what is tested.
  const int32_t renderLayers[] = {90, 96, 5};
  for (int layer = 0; layer < FadeManager::kLayerCount; ++layer) {
    SCOPED_TRACE(layer);
    vrx::ui::Sprite* sprite = Sprite(layer);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->parent, fades_->layout->root);
    EXPECT_EQ(sprite->renderLayerId, renderLayers[layer]);
    // The three sprites share one parent yet need different render layers, so the inherit bit must
    // be off.
    EXPECT_EQ(sprite->flags & vrx::ui::kItemFlagInheritRenderLayer, 0u);
    EXPECT_FLOAT_EQ(sprite->alpha.current, 0.0f);
    EXPECT_FLOAT_EQ(sprite->color.current.x, 0.0f);
    EXPECT_FLOAT_EQ(sprite->width, 1920.0f);
    EXPECT_FLOAT_EQ(sprite->height, 1080.0f);
  }
  // The test device has no white texture: each sprite said so and shows none.
  EXPECT_NE(Logged().find("UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください"), std::string::npos);
  EXPECT_TRUE(fades_->AreLayersClear());
}

TEST_F(FadeManagerTest, WithoutDurationALayerIsOpaqueInTheSameFrame) {
  fades_->SetFade(0, tenvo::kFadeBlack, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(Sprite(0)->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(Sprite(0)->color.current.x, 0.0f);
  EXPECT_EQ(fades_->layers[0].type, tenvo::kFadeBlack);
  EXPECT_FALSE(fades_->AreLayersClear());
  // With no tween pending, a later frame must leave the alpha alone.
  Frame(0.25f);
  EXPECT_FLOAT_EQ(Sprite(0)->alpha.current, 1.0f);
}

TEST_F(FadeManagerTest, ADurationTweensTheAlphaFromWhereItIs) {
  // Puts the alpha at 1 without a tween, so the timed fade below has a start that differs from its
  // target of 0.
  fades_->SetFade(1, tenvo::kFadeWhite, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(Sprite(1)->color.current.y, 1.0f);
  fades_->SetFade(1, tenvo::kFadeWhite, 0.5f, 0.0f);
  // Starting the tween does not move the alpha; the next Frame does. After 0.25 s of 0.5 s it
  // stands halfway from 1 to 0, at 0.5.
  EXPECT_FLOAT_EQ(Sprite(1)->alpha.current, 1.0f);
  Frame(0.25f);
  EXPECT_FLOAT_EQ(Sprite(1)->alpha.current, 0.5f);
  EXPECT_FALSE(fades_->AreLayersClear());  // still running
  Frame(0.25f);
  EXPECT_FLOAT_EQ(Sprite(1)->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(Sprite(1)->color.current.z, 1.0f);
  EXPECT_TRUE(fades_->AreLayersClear());
}

TEST_F(FadeManagerTest, OtherTypesKeepTheColourAndOtherLayersAreIgnored) {
  // Turns the sprite white first. From the initial black, a type that wrongly wrote black could
  // not be told from one that keeps the colour.
  fades_->SetFade(2, tenvo::kFadeWhite, 0.0f, 0.0f);
  fades_->SetFade(2, 3, 0.0f, 0.75f);
  EXPECT_FLOAT_EQ(Sprite(2)->color.current.x, 1.0f);
  EXPECT_FLOAT_EQ(Sprite(2)->alpha.current, 0.75f);
  EXPECT_EQ(fades_->layers[2].type, 3);

  // 3 and -1 lie just outside the valid layers 0 to 2 on either side.
  fades_->SetFade(3, tenvo::kFadeBlack, 0.0f, 1.0f);
  fades_->SetFade(-1, tenvo::kFadeBlack, 0.0f, 1.0f);
  // Layer 2 is left out here, as it still holds 0.75 from the call above.
  EXPECT_FLOAT_EQ(Sprite(0)->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(Sprite(1)->alpha.current, 0.0f);
}

TEST_F(FadeManagerTest, TheFieldFadeNeedsATargetAndRunsFromOneToZero) {
  // fadeTarget is still null, so both SetFade and the following Update have to cope without a
  // target.
  fades_->SetFade(0, tenvo::kFadeField, 1.0f, 1.0f);  // no target: nothing at all
  EXPECT_FLOAT_EQ(Sprite(0)->alpha.current, 0.0f);
  fades_->Update(0.5f);

  tenvo::fieldmap::FadeParameter& parameter = field_.fadeParameter;
  // The manager holds a plain pointer, so the parameter must outlive its use; field_ belongs to
  // the base fixture.
  fades_->fadeTarget = &parameter;
  fades_->SetFade(0, tenvo::kFadeField, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(parameter.value, 1.0f);
  EXPECT_TRUE(parameter.changed);
  EXPECT_TRUE(parameter.restart);  // the field's cross-fade captures the frame it fades from
  EXPECT_FLOAT_EQ(Sprite(0)->alpha.current, 0.0f);  // layer and value are not used

  // Cleared by hand so that a true value afterwards can come from this Update alone. After 0.25 s
  // of 1 s the value is 1 - 0.25 = 0.75.
  parameter.changed = false;
  fades_->Update(0.25f);
  EXPECT_FLOAT_EQ(parameter.value, 0.75f);
  EXPECT_TRUE(parameter.changed);
  // A step of 1 s overshoots the 0.75 s left; the value must stop at 0 and not turn negative.
  fades_->Update(1.0f);
  EXPECT_FLOAT_EQ(parameter.value, 0.0f);
  parameter.changed = false;
  fades_->Update(0.25f);  // finished: the value is no longer written
  EXPECT_FALSE(parameter.changed);

  // Without duration it lands at 0 at once.
  fades_->SetFade(0, tenvo::kFadeField, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(parameter.value, 0.0f);
}

TEST_F(FadeManagerTest, TheChangedFlagIgnoresMovesWithinTheFloatEpsilon) {
  tenvo::fieldmap::FadeParameter parameter;
  // The float epsilon is about 1.19e-7: a move of 1e-7 from the initial 0 falls below it, one of
  // 1e-6 above it.
  parameter.SetValue(1e-7f);
  EXPECT_FALSE(parameter.changed);
  parameter.SetValue(1e-6f);
  EXPECT_TRUE(parameter.changed);
}

TEST_F(FadeManagerTest, SizesFollowTheLayoutAndAZeroDimensionCoversEverything) {
  // Width and height are judged separately: the zero width becomes 10000 while the height keeps
  // its 1200.
  fades_->layout->width = 0;
  fades_->layout->height = 1200;
  fades_->UpdateSizes();
  for (int layer = 0; layer < FadeManager::kLayerCount; ++layer) {
    EXPECT_FLOAT_EQ(Sprite(layer)->width, 10000.0f);
    EXPECT_FLOAT_EQ(Sprite(layer)->height, 1200.0f);
  }
  // The scale is 4/3, so a layout width of 1920 fits to 2560; the vertical scale is untouched and
  // the height stays 1080. FitToScreen has to come before UpdateSizes, which takes the sprite
  // sizes from the layout.
  ui_->screenScaleX = 2560.0 / 1920.0;
  fades_->layout->width = 1920;
  fades_->layout->height = 1080;
  fades_->layout->FitToScreen();
  fades_->UpdateSizes();
  EXPECT_FLOAT_EQ(Sprite(2)->width, 2560.0f);
  EXPECT_FLOAT_EQ(Sprite(2)->height, 1080.0f);
}

TEST_F(FadeManagerTest, DestructionReleasesTheLayout) {
  ASSERT_EQ(ui_->layouts.GetCount(), 1u);
  FadeManager::SetInstance(nullptr);
  fades_.reset();
  EXPECT_TRUE(ui_->layouts.IsEmpty());
  // Leaving the list and being destroyed are separate steps; this runs the second one inside the
  // test.
  ui_->DestroyReleasedLayouts();
}

}  // namespace
}  // namespace ui_fade_manager_test
