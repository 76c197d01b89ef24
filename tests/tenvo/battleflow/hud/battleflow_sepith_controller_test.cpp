// The sepith pick-ups: large and small crystals, the bound of the pool, the drops' requests taken
// from the HUD record and the crystals freed after their flight and fade.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "chara/actor/chara_actor.h"

namespace battleflow_sepith_controller_test {
namespace {

using tenvo::battle::SepithController;

std::vector<float> Scales(const SepithController& controller) {
  std::vector<float> scales;
  for (uint32_t i = 0; i < controller.GetActiveCount(); ++i) scales.push_back(controller.GetActive(i).scale);
  return scales;
}

TEST(SepithControllerTest, TheFirstHalfOfASpawnIsLarge) {
  tenvo::chara::Actor dropper;
  dropper.chrId = 41;
  const float kLarge = SepithController::kLargeScale;
  const float kSmall = SepithController::kSmallScale;
  const struct {
    int32_t count;
    std::vector<float> scales;
  } cases[] = {{1, {kLarge}}, {2, {kLarge, kSmall}}, {3, {kLarge, kLarge, kSmall}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    SepithController controller;
    controller.SpawnSepith(&dropper, 2, c.count, true);
    EXPECT_EQ(Scales(controller), c.scales);
    if (c.count > 0) {
      EXPECT_EQ(controller.GetActive(0).kind, 2);
      EXPECT_EQ(controller.GetActive(0).ownerId, 41u);
      EXPECT_TRUE(controller.GetActive(0).playSound);
    }
  }
}

TEST(SepithControllerTest, RequestsAreTakenAndCrystalsEndAfterTheirFade) {
  tenvo::chara::Actor dropper;
  SepithController controller;
  tenvo::battle::Hud hud;
  hud.sepithSpawns.Add(tenvo::battle::Hud::SepithSpawn{&dropper, 1, 3, false});
  hud.sepithSpawns.Add(tenvo::battle::Hud::SepithSpawn{&dropper, 4, 2, true});
  controller.Update(0.0f, &hud);
  EXPECT_TRUE(hud.sepithSpawns.IsEmpty());
  ASSERT_EQ(controller.GetActiveCount(), 5u);
  EXPECT_EQ(controller.GetActive(3).kind, 4);
  // Crystals spawned later outlive the first ones.
  controller.Update(2.0f, &hud);
  controller.SpawnSepith(&dropper, 7, 1, false);
  controller.Update(0.25f, &hud);
  ASSERT_EQ(controller.GetActiveCount(), 1u);
  EXPECT_EQ(controller.GetActive(0).kind, 7);
  controller.ReleaseAll();
  EXPECT_EQ(controller.GetActiveCount(), 0u);
}

TEST(SepithControllerTest, ThePoolBoundsTheCrystalsInFlight) {
  tenvo::chara::Actor dropper;
  SepithController controller;
  for (int i = 0; i < 60; ++i) controller.SpawnSepith(&dropper, 0, 3, false);
  EXPECT_EQ(controller.GetActiveCount(), SepithController::kMaxCrystals);
  // Freed crystals are used again.
  controller.Update(3.0f, nullptr);
  controller.SpawnSepith(&dropper, 5, 3, false);
  EXPECT_EQ(controller.GetActiveCount(), 3u);
}

}  // namespace
}  // namespace battleflow_sepith_controller_test
