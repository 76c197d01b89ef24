// The first AT delays a turn battle's start gives the listed charas, drawn with the battle's
// generator in list order.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_turn_battle_start.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_turn_start_delays_test {
namespace {

using tenvo::battle::Chara;

class TurnStartDelaysTest : public battleflow_test::TurnFixture {
 protected:
  void TearDown() override {
    battles_.randomSource = nullptr;
    TurnFixture::TearDown();
  }
  // Hands out the draws in order; past them 0.
  void ScriptDraws(std::vector<uint32_t> values) {
    draws_ = std::move(values);
    taken_ = 0;
    battles_.randomSource = [this] { return taken_ < draws_.size() ? draws_[taken_++] : (++taken_, 0u); };
  }
  std::vector<uint32_t> draws_;
  size_t taken_ = 0;
};

TEST_F(TurnStartDelaysTest, NoContactStartsTheFieldPlayerAtTheBaseAndTheOthersAtADraw) {
  Chara* player = MakePlain(1, tenvo::chara::kCharaKindPlayer);
  Chara* member = MakePlain(2, kParty);
  Chara* monster = MakePlain(3, kMonster);
  ScriptDraws({0x80000000u, 0x40000000u});
  tenvo::battle::DrawTurnStartDelays(battles_, tenvo::battle::kTurnStartNoContact);
  EXPECT_FLOAT_EQ(player->atDelay, 10.0f);
  EXPECT_FLOAT_EQ(member->atDelay, 25.0f);
  EXPECT_FLOAT_EQ(monster->atDelay, 22.5f);
  EXPECT_EQ(taken_, 2u);
}

TEST_F(TurnStartDelaysTest, ATouchStartPutsThePickedPartyCharaJustBehindAnEnemy) {
  Chara* member = MakePlain(1, kParty);
  Chara* first = MakePlain(2, kMonster);
  Chara* second = MakePlain(3, kMonster);
  // The member draws 20, the enemies 27.5 and 22.5; the pick and the party draw follow.
  ScriptDraws({0u, 0xC0000000u, 0x40000000u, 0u, 0u});
  tenvo::battle::DrawTurnStartDelays(battles_, tenvo::battle::kTurnStartTouch);
  EXPECT_FLOAT_EQ(first->atDelay, 27.5f);
  EXPECT_FLOAT_EQ(second->atDelay, 22.5f);
  EXPECT_FLOAT_EQ(member->atDelay, 22.6f);
  EXPECT_EQ(taken_, 5u);
}

}  // namespace
}  // namespace battleflow_turn_start_delays_test
