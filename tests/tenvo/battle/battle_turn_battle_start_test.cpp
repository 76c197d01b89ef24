// The turn battle's start as the field asks for it: refused while one runs or starts, or when
// vetoed; an accepted start is recorded and the battle runs until its end.
#include <gtest/gtest.h>

#include "battle/battle_manager.h"

namespace battle_turn_battle_start_test {
namespace {

using tenvo::battle::Manager;

TEST(BattleTurnBattleStart, StartsOnceAndRefusesWhileRunningStartingOrVetoed) {
  Manager battles;
  auto* contact = reinterpret_cast<tenvo::chara::Actor*>(0x10);
  ASSERT_TRUE(battles.TurnBattleStart(contact, 0, Manager::TurnBattleStartFlag::kContactByHit));
  EXPECT_EQ(battles.turnBattleActive, 1);
  EXPECT_EQ(battles.lastTurnBattleStart.contact, contact);
  EXPECT_EQ(battles.lastTurnBattleStart.flags, 0x34u);
  // A second start while the first runs is refused and leaves the record alone.
  EXPECT_FALSE(battles.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_EQ(battles.lastTurnBattleStart.contact, contact);
  battles.TurnBattleEnd();
  // Over, it stands in the way no more; with no monster around none can start though.
  EXPECT_EQ(battles.CanStartTurnBattle(), Manager::kTurnBattleNoMonster);

  battles.turnBattleStarting = 1;
  EXPECT_FALSE(battles.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  battles.turnBattleStarting = 0;
  battles.refuseTurnBattleStart = true;
  EXPECT_FALSE(battles.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_EQ(battles.turnBattleActive, 0);
  battles.refuseTurnBattleStart = false;
  EXPECT_TRUE(battles.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_EQ(battles.lastTurnBattleStart.flags, 0x11u);
  EXPECT_EQ(battles.turnBattleStartCalls, 5u);
}

}  // namespace
}  // namespace battle_turn_battle_start_test
