/*
 * Checks battle objects and their condition lists directly, with no manager set up. Objects are
 * built over a local status record, or over none at all, and then asked for numbered parameters,
 * for their side, and to leave a battle. The last two tests share the condition list: ending a
 * battle filters it, and ending one condition must leave the other entries in order.
 */
#include "battle/battle_object.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "battle/battle_condition.h"
#include "battlestatus/battlestatus_record.h"

namespace {

using tenvo::battle::ConditionList;
using tenvo::battle::Object;

TEST(BattleObjectTest, ParametersReadTheStatusAndTheEntity) {
  tenvo::battle::Status status;
  status.hp = 1;
  status.maxHp = 1000;
  Object object(&status, nullptr);
  object.ep = 40;
  object.cp = 120;
  object.spd = 12;
  object.mov = 5;
  object.itemReachOverride = 3;
  object.counterRate = 25;
  // The status holds 1 of 1000 HP because a percentage rounded down would be 0, while id 3 expects
  // 1. Ids 5 and 99 have no value and answer 0.
  const struct {
    uint32_t id;
    int32_t value;
  } cases[] = {{1, 1}, {2, 1000}, {3, 1}, {4, 40}, {7, 120}, {17, 12}, {18, 5}, {19, 3}, {24, 25}, {5, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(object.GetParam(c.id), c.value) << c.id;
  status.hp = 500;
  EXPECT_EQ(object.GetParam(Object::kParamHpPercent), 50);
  status.hp = 0;
  EXPECT_EQ(object.GetParam(Object::kParamHpPercent), 0);
  // Without a status record the HP parameters must answer 0 instead of reading through the null
  // pointer.
  Object bare(nullptr, nullptr);
  EXPECT_EQ(bare.GetParam(Object::kParamHp), 0);
  EXPECT_EQ(bare.GetParam(Object::kParamHpPercent), 0);
}

TEST(BattleObjectTest, ThePlayerSideCountsGuestsOnlyWhenAsked) {
  const struct {
    uint32_t kind;
    bool guest;
    bool side;
    bool sideWithGuests;
  } cases[] = {{0, false, false, false}, {1, false, true, true}, {2, false, true, true},
               {2, true, false, true},   {3, false, false, false}, {6, false, true, true}};
  for (const auto& c : cases) {
    Object object(nullptr, nullptr);
    object.charaKind = c.kind;
    object.guest = c.guest;
    EXPECT_EQ(object.IsPlayerSide(false), c.side) << c.kind << c.guest;
    EXPECT_EQ(object.IsPlayerSide(true), c.sideWithGuests) << c.kind << c.guest;
  }
}

TEST(BattleObjectTest, TheBattleEndsWithStunAndPassingConditionsGone) {
  tenvo::battle::Status status;
  status.stunGauge = 30;
  status.stunTurns = 2;
  Object object(&status, nullptr);
  object.flags = Object::kFlagDefending | Object::kFlagBattleOnly | Object::kFlagWarded;
  object.conditions.Add(5, 100, 3, 0);
  // The kept entry sits between two passing ones, so removal has to close the gap on both sides of
  // it.
  object.conditions.Add(17, 100, 255, 9)->keep = 1;
  object.conditions.Add(6, 100, 1, 0);
  object.EndBattle();
  EXPECT_EQ(object.flags, Object::kFlagWarded);
  EXPECT_EQ(status.stunGauge, 0);
  EXPECT_EQ(status.stunTurns, 0);
  ASSERT_EQ(object.conditions.entries.GetCount(), 1u);
  EXPECT_EQ(object.conditions.entries[0].type, 17u);
}

TEST(BattleConditionTest, EndingAConditionKeepsTheOrderOfTheRest) {
  ConditionList list;
  list.Add(1, 100, 2, 0);
  list.Add(2, 100, 2, 0);
  // Suspended entries count too: ending type 1 with removal below must take out this one and the
  // first.
  list.Add(1, 50, 2, 0)->suspended = 1;
  list.Add(3, 100, 2, 0);
  EXPECT_TRUE(list.Has(2));
  EXPECT_FALSE(list.EndCondition(9, true));
  EXPECT_TRUE(list.EndCondition(2, false));
  EXPECT_EQ(list.entries.GetCount(), 4u);  // ended, not removed
  EXPECT_TRUE(list.EndCondition(1, true));
  ASSERT_EQ(list.entries.GetCount(), 2u);
  EXPECT_EQ(list.entries[0].type, 2u);
  EXPECT_EQ(list.entries[1].type, 3u);
  // The ended but unremoved type 2 entry still occupies a slot, so filling starts from 2.
  for (uint32_t i = 2; i < ConditionList::kMaxEntries; ++i) EXPECT_NE(list.Add(4, 100, 1, 0), nullptr);
  EXPECT_EQ(list.Add(4, 100, 1, 0), nullptr);  // full
  list.battleCounters[1] = 3;
  list.battleFlags = 1;
  list.ClearBattleCounters();
  EXPECT_EQ(list.battleCounters[1], 0);
  EXPECT_EQ(list.battleFlags, 0);
}

}  // namespace
