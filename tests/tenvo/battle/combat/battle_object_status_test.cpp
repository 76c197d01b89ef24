// The combat entity over its status record: every parameter read from the record, EP and CP spent
// and gained through the record's change kinds (the maxima hold), the S-craft ratio of the
// record's CP and the overdrive points kept in the record from one entity to the next.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_status_test {
namespace {

using table_test::Row;
using tenvo::battle::Object;
using tenvo::battle::Status;

class StatusLinkTest : public battle_rules_test::RulesFixture {};

TEST_F(StatusLinkTest, EveryParameterComesFromTheRecord) {
  Status& s = targetStatus_;
  s.level = 12;
  s.ep = 40;
  s.maxEp = 80;
  s.cp = 120;
  s.maxCp = 200;
  s.spd = 25;
  s.mov = 5;
  s.attackReach = 3;
  s.extraParam = 30;
  s.accuracy = 7;
  const struct {
    uint32_t id;
    int32_t value;
  } cases[] = {{0, 12}, {4, 40}, {5, 80}, {6, 50}, {7, 120}, {8, 200}, {17, 25}, {18, 5}, {19, 3}, {20, 7}, {24, 30}};
  for (const auto& c : cases) EXPECT_EQ(target_.GetParam(c.id), c.value) << c.id;
  // The record is read as it changes, and the entity's own names for its values are the record's.
  s.spd = 10;
  EXPECT_EQ(target_.GetParam(Object::kParamSpd), 10);
  target_.mov = 2;
  EXPECT_EQ(s.mov, 2);
  // Conditions raise and lower what the record holds: SPD up 50 %, MOV down by 5 (one step left).
  target_.conditions.Add(31, 100, 3, 50);
  target_.conditions.Add(42, 100, 3, -5);
  EXPECT_EQ(target_.GetParam(Object::kParamSpd), 15);
  EXPECT_EQ(target_.GetParam(Object::kParamMov), 1);
  // A record without MOV stands; a negative fifth parameter reads 0.
  s.mov = 0;
  s.extraParam = -4;
  target_.conditions.entries.Clear();
  EXPECT_EQ(target_.GetParam(Object::kParamMov), 0);
  EXPECT_EQ(target_.GetParam(Object::kParamCounterRate), 0);
}

TEST_F(StatusLinkTest, AnArtIsPaidFromTheRecordsEpOnlyWhenItHoldsEnough) {
  tenvo::datatable::SkillParam art{};
  art.kind = 4;
  art.cost = 20;
  int32_t cost[2] = {0, 0};
  EXPECT_EQ(target_.GetSkillCost(&art, cost), 20);
  EXPECT_EQ(cost[1], 20);
  // The check the skill list and the AI make, then the payment of the action.
  const auto affordable = [&] { return cost[1] <= target_.GetParam(Object::kParamEp); };
  targetStatus_.ep = 10;
  EXPECT_FALSE(affordable());
  targetStatus_.ep = 30;
  ASSERT_TRUE(affordable());
  target_.AddEP(-cost[1]);
  EXPECT_EQ(targetStatus_.ep, 10);
  EXPECT_EQ(target_.GetParam(Object::kParamEp), 10);
}

TEST_F(StatusLinkTest, EpAndCpStayWithinTheRecordsMaxima) {
  targetStatus_.maxEp = 50;
  targetStatus_.maxCp = 100;
  targetStatus_.ep = 40;
  targetStatus_.cp = 90;
  target_.AddEP(30);
  target_.AddCP(30);
  EXPECT_EQ(targetStatus_.ep, 50);
  EXPECT_EQ(targetStatus_.cp, 100);
  target_.AddEP(-80);
  target_.AddCP(-130);
  EXPECT_EQ(targetStatus_.ep, 0);
  EXPECT_EQ(targetStatus_.cp, 0);
}

TEST_F(StatusLinkTest, CpEarnedByHitsReachesTheRecordAndDecidesTheSCraftRatio) {
  // Constants 2 (dealing a hit) and 3 (taking one); S-craft ratios 120 % from 50 CP, 150 % from 100.
  Load(tenvo::datatable::kHolderConstantValue,
       {{"ConstantValue", 8, {Row().I32(0, 2).I32(4, 30), Row().I32(0, 3).I32(4, 25)}, {}}});
  Load(tenvo::datatable::kHolderBattleSys,
       {{"BattleSCraftDamageRatio", 4, {Row().U16(0, 50).U16(2, 120), Row().U16(0, 100).U16(2, 150)}, {}}});
  tenvo::datatable::SkillParam craft{};
  craft.kind = 2;
  attacker_.AddCPOnHit(&craft, true, false, false);
  target_.AddCPOnHit(&craft, false, false, false);
  EXPECT_EQ(attackerStatus_.cp, 30);
  EXPECT_EQ(targetStatus_.cp, 25);
  EXPECT_EQ(attacker_.UpdateSCraftRatio(), 100);
  attacker_.AddCPOnHit(&craft, true, false, false);
  EXPECT_EQ(attackerStatus_.cp, 60);
  EXPECT_EQ(attacker_.UpdateSCraftRatio(), 120);
  attackerStatus_.cp = 100;
  EXPECT_EQ(attacker_.UpdateSCraftRatio(), 150);
}

TEST_F(StatusLinkTest, OverdrivePointsStayInTheRecordForTheNextEntity) {
  target_.AddODPoints(70);
  target_.AddODPoints(50);
  EXPECT_EQ(targetStatus_.overdrivePoints, Object::kMaxODPoints);
  target_.AddODPoints(-130);
  EXPECT_EQ(targetStatus_.overdrivePoints, 0);
  target_.AddODPoints(45);
  // Another entity over the same record (the chara of the next battle) starts with them.
  Object next{&targetStatus_, battle_rules_test::kCharaMarker};
  EXPECT_EQ(next.odPoints, 45);
  next.AddODPoints(5);
  EXPECT_EQ(targetStatus_.overdrivePoints, 50);
  // An overdrive under way holds them back.
  next.conditions.Add(Object::kConditionOverdrive, 100, 3, 0);
  next.AddODPoints(20);
  EXPECT_EQ(targetStatus_.overdrivePoints, 50);
}

TEST(StatusLinkBareTest, AnEntityWithoutARecordReadsAndKeepsNothing) {
  Object bare(nullptr, nullptr);
  bare.cp = 40;
  bare.AddEP(10);
  bare.AddODPoints(10);
  for (const uint32_t id : {4u, 7u, 17u, 18u, 19u, 24u}) EXPECT_EQ(bare.GetParam(id), 0) << id;
  EXPECT_EQ(bare.cp, 0);
  EXPECT_EQ(bare.odPoints, 0);
}

}  // namespace
}  // namespace battle_object_status_test
