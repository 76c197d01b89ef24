// The turn-area actor as the frame sees it: without the graphics link it gathers nothing; with
// it, an area set up joins the frame's list with its record, and the battle area brings its
// battle-area mask, built over the band between bottom and top.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_turn_area_actor.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "tenvo/support/graphics/graphics_screen_pass_fixture.h"
#include "tenvo/support/field/navigation_grid.h"
#include "support/output_capture.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "application/links/application_turn_area_link.h"

namespace battle_turn_area_actor_test {
namespace {

namespace nav = tools::nav;
using navigation_test::LoadGrid;
using tenvo::battle::TurnAreaActor;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TurnAreaActorTest : public graphics_test::ScreenPassFixture {
 protected:
  void SetUp() override {
    ScreenPassFixture::SetUp();
    // Another test's application may have left the link installed.
    tenvo::battle::InstallTurnAreaGraphicsLink(nullptr);
    // A flat grid at height 0; the areas stand 2.5 above it.
    path_ = LoadGrid(nav::FlatGrid(100, 100));
    info_.path = path_.get();
    info_.height = 2.5f;
    info_.minX = info_.minZ = 40;
    info_.maxX = info_.maxZ = 50;
  }
  void TearDown() override {
    // The frame holds the last mask gathered until it is cleared.
    accumulator_.Clear();
    tenvo::battle::InstallTurnAreaGraphicsLink(nullptr);
    ScreenPassFixture::TearDown();
  }

  // The frame's gathering: cleared, then the actor adds itself.
  tenvo::graphics::SceneAccumulator& Gather(TurnAreaActor& area) {
    accumulator_.turnAreas.RemoveAll();
    accumulator_.activeTurnArea = nullptr;
    accumulator_.activeTurnAreaMask.reset();
    area.Accumulate(&accumulator_);
    return accumulator_;
  }

  std::unique_ptr<vrx::SceneNavigationPath> path_;
  tenvo::battle::TurnAreaInfo info_;
  tenvo::graphics::SceneAccumulator accumulator_;
};

TEST_F(TurnAreaActorTest, WithoutTheGraphicsLinkAnAreaGathersNothingAndSaysSoOnce) {
  test::OutputCapture output;
  TurnAreaActor area;
  area.Setup(info_, TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
  area.Setup(info_, TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
  EXPECT_TRUE(Gather(area).turnAreas.IsEmpty());
  EXPECT_EQ(area.GetInfo().minX, 40);
  EXPECT_LE(Count(output.Debugger(), "the turn-area graphics link is not installed"), 1u);
}

TEST_F(TurnAreaActorTest, AnAreaSetUpJoinsTheFrameAndTheBattleAreaBringsItsMask) {
  tenvo::InstallTurnAreaLink();
  TurnAreaActor area;
  // Not set up: not in the frame.
  EXPECT_TRUE(Gather(area).turnAreas.IsEmpty());

  // Set up but not shown: not in the frame either.
  info_.matrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
  area.Setup(info_, TurnAreaActor::kTypeCharaSize, -1.0f, 1.0f);
  EXPECT_TRUE(Gather(area).turnAreas.IsEmpty());
  // Shown, any other type: its record, ordered by its type, no mask.
  area.Show(0.0f);
  ASSERT_EQ(Gather(area).turnAreas.GetCount(), 1u);
  const tenvo::graphics::TurnAreaRecord* record = accumulator_.turnAreas[0];
  EXPECT_EQ(record->key, TurnAreaActor::kTypeCharaSize);
  EXPECT_FLOAT_EQ(record->values[TurnAreaActor::kValueColour + 3], 0.8f);
  EXPECT_EQ(record->matrix.GetTranslation().z, 3.0f);
  EXPECT_EQ(accumulator_.activeTurnArea, nullptr);

  // The battle area, without a loading thread: the mask is built at once and comes with the
  // area, with the rectangle its margins give.
  area.Setup(info_, TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
  area.Show(0.0f);
  Gather(area);
  ASSERT_EQ(accumulator_.activeTurnArea, record);
  ASSERT_NE(record->mask, nullptr);
  EXPECT_EQ(record->minX, 20.0f);
  EXPECT_EQ(record->maxX - record->minX, 63.0f);
  // It is built once: a new set-up keeps it.
  vrx::Texture* built = record->mask;
  area.Setup(info_, TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
  Gather(area);
  EXPECT_EQ(record->mask, built);
  // Faded out, the area leaves the frame's list; its mask stays the frame's.
  area.FadeOut();
  area.Update(0.1f);
  EXPECT_TRUE(Gather(area).turnAreas.IsEmpty());
  EXPECT_EQ(accumulator_.activeTurnArea, record);
}

TEST_F(TurnAreaActorTest, TheGatheredMaskOutlivesItsAreaUntilTheNextGathering) {
  tenvo::InstallTurnAreaLink();
  vrx::Texture* mask = nullptr;
  {
    // The battle ends between the gathering and the draw: the area goes, its record with it.
    auto area = std::make_unique<TurnAreaActor>();
    area->Setup(info_, TurnAreaActor::kTypeBattleArea, -1.0f, 1.0f);
    area->Show(0.0f);
    Gather(*area);
    ASSERT_NE(accumulator_.activeTurnArea, nullptr);
    mask = accumulator_.activeTurnArea->mask;
    ASSERT_NE(mask, nullptr);
  }
  // The draw still finds the mask it was handed, whole (the sanitizers watch the reads).
  ASSERT_NE(accumulator_.activeTurnAreaMask, nullptr);
  ASSERT_EQ(accumulator_.activeTurnAreaMask->mask.GetTexture(), mask);
  auto* resource = static_cast<vrx::TextureDX11*>(mask)->GetResource();
  uint32_t texel = 0;
  std::memcpy(&texel, resource->GetSubresourceData(0) + (25 * 64 + 25) * 4, 4);
  EXPECT_EQ(texel, 0xFFFFFFFFu);
  // The next gathering lets it go.
  accumulator_.Clear();
  EXPECT_EQ(accumulator_.activeTurnAreaMask, nullptr);
}

TEST_F(TurnAreaActorTest, TheBandsHalfHeightAndMarginAreTheMasksHeightTolerance) {
  tenvo::InstallTurnAreaLink();
  // The ground lies 2.5 below the area: inside the band of (1 - (-1)) / 2 + 2 = 3, outside that of
  // 0 / 2 + 2 = 2.
  struct Case {
    float bottom;
    float top;
    uint32_t inside;
  };
  for (const Case& c : {Case{-1.0f, 1.0f, 0xFFFFFFFFu}, Case{0.0f, 0.0f, 0u}}) {
    SCOPED_TRACE(c.top);
    TurnAreaActor area;
    area.Setup(info_, TurnAreaActor::kTypeBattleArea, c.bottom, c.top);
    Gather(area);
    ASSERT_NE(accumulator_.activeTurnArea, nullptr);
    auto* resource = static_cast<vrx::TextureDX11*>(accumulator_.activeTurnArea->mask)->GetResource();
    uint32_t texel = 0;
    // Cell (45, 45): texel (25, 25) of a mask that starts at cell 20.
    std::memcpy(&texel, resource->GetSubresourceData(0) + (25 * 64 + 25) * 4, 4);
    EXPECT_EQ(texel, c.inside);
  }
}

}  // namespace
}  // namespace battle_turn_area_actor_test
