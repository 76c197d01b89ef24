// The game's side of the wave link: a joining monster's "AniBtlReinit" and the wave's
// arrangement by the battle scripts' arranger.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_wave.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace battleflow_wave_link_test {
namespace {

class WaveLinkTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    WriteScript("ani/reinit", "function AniBtlReinit\n  push 1.5\n  pop_reg 0\n  return\n");
    LoadActionRows({{"Hero", "full"}, {"Mob", "reinit"}});
  }
};

TEST_F(WaveLinkTest, TheReinitAnswersItsResultAndNothingWithoutTheFunction) {
  const tenvo::battle::WaveLink& link = tenvo::battle::GetWaveLink();
  Chara* monster = MakeActing(100, "Mob", kMonster);
  Chara* hero = MakeActing(1, "Hero", kParty);
  // The script pops 1.5 into register 0, and that is the value answered. An actor whose script
  // lacks the function and a null actor both give 0.
  EXPECT_FLOAT_EQ(link.runReinit(monster->actor), 1.5f);
  EXPECT_FLOAT_EQ(link.runReinit(hero->actor), 0.0f);
  EXPECT_FLOAT_EQ(link.runReinit(nullptr), 0.0f);
}

TEST_F(WaveLinkTest, TheWaveStandsOnARingOfTwoAroundTheCentre) {
  Chara* const wave[] = {MakeActing(100, "Mob", kMonster), MakeActing(101, "Mob", kMonster),
                         MakeActing(102, "Mob", kMonster)};
  const vmath::Vector4 centre(10.0f, 0.0f, 20.0f, 0.0f);
  tenvo::battle::GetWaveLink().arrange(wave, 3, centre);
  for (const Chara* chara : wave) {
    const vmath::Vector3 at = chara->actor->GetTransform()->position;
    // The centre lies away from the origin, so a ring laid around the origin would fail here.
    EXPECT_NEAR(std::hypot(at.x - 10.0f, at.z - 20.0f), tenvo::battle::BattleQueManager::kArrangeSpacing, 1e-4f);
    EXPECT_FLOAT_EQ(chara->actor->GetTransform()->previousPosition.x, at.x);
  }
}

// The data read ahead on the loading thread is the cache entry the monster's own load then finds,
// held until it is given back.
TEST_F(WaveLinkTest, ThePreloadedModelIsTheOneTheMonsterLoads) {
  const tenvo::battle::WaveLink& link = tenvo::battle::GetWaveLink();
  WriteCharaModel("mon", {});
  LoadStatus({{"Mon", "", "mon"}, {"Bare"}});
  EXPECT_EQ(link.loadMonsterData("Nobody", 0), nullptr);
  EXPECT_EQ(link.loadMonsterData("Bare", 0), nullptr);
  void* hold = link.loadMonsterData("Mon", 0);
  ASSERT_NE(hold, nullptr);
  auto monster = std::make_unique<tenvo::chara::Actor>();
  monster->Setup(300, tenvo::chara::kCharaKindMonster, false, "", "Mon", 0, tenvo::chara::Actor::kChrIdNone, nullptr);
  // The hold is an untyped pointer, so the resource is first cast to its ResourceBase, whose
  // address can differ from that of the derived object.
  EXPECT_EQ(static_cast<void*>(static_cast<vrx::ResourceBase*>(monster->modelResource)), hold);
  link.releaseMonsterData(hold);
  EXPECT_NE(monster->modelInstance, nullptr);
}

}  // namespace
}  // namespace battleflow_wave_link_test
