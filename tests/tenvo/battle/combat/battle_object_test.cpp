/*
 * Checks how a battle object answers parameter queries, decides its side, loses and regains HP,
 * collects results and returns to a neutral state. The first tests build objects by hand over a
 * local status with a null second argument, while the later ones use the fixture's target_ and
 * attacker_. The status record sits outside the object, so a test writes the record and reads the
 * outcome through the object, or the reverse. Field rules apply once battles_.turnBattleActive is
 * 0, and item or name tables are loaded before the calls that look up their rows.
 */
#include "battle/combat/battle_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "scenario/scenario_flags.h"
#include "support/output_capture.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace {

using tenvo::battle::ConditionList;
using tenvo::battle::Object;

TEST(BattleObjectTest, ParametersReadTheStatusThroughTheEntitysNames) {
  tenvo::battle::Status status;
  status.hp = 1;
  status.maxHp = 1000;
  Object object(&status, nullptr);
  // EP, CP, speed, movement, reach and counter rate are fields of the object itself, whereas HP
  // and max HP are read from the status through the pointer. That is why changing status.hp
  // further down shows up without building a new object.
  object.ep = 40;
  object.cp = 120;
  object.spd = 12;
  object.mov = 5;
  object.itemReachOverride = 3;
  object.counterRate = 25;
  // Id 3 is the HP percentage: 1 of 1000 HP is 0.1 %, yet it reads 1, so an owner with HP left
  // does not show 0. Id 5 is the max EP, left at its default here, and the unknown id 99 also
  // answers 0.
  const struct {
    uint32_t id;
    int32_t value;
  } cases[] = {{1, 1}, {2, 1000}, {3, 1}, {4, 40}, {7, 120}, {17, 12}, {18, 5}, {19, 3}, {24, 25}, {5, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(object.GetParam(c.id), c.value) << c.id;
  status.hp = 500;
  EXPECT_EQ(object.GetParam(Object::kParamHpPercent), 50);
  status.hp = 0;
  EXPECT_EQ(object.GetParam(Object::kParamHpPercent), 0);
  // A null status must be caught before HP is read or divided by the maximum; both queries then
  // answer 0.
  Object bare(nullptr, nullptr);
  EXPECT_EQ(bare.GetParam(Object::kParamHp), 0);
  EXPECT_EQ(bare.GetParam(Object::kParamHpPercent), 0);
}

// For kind 0 the side byte decides, and a guest passes only the call that includes guests. Kind 2
// is on the player's side by itself, but a guest of that kind again needs the argument true. Kind
// 3 stays out even with the side byte set.
TEST(BattleObjectTest, ThePlayerSideCountsGuestsOnlyWhenAsked) {
  // An NPC (kind 0) joins the player's side by its status row's side byte; a monster never does.
  const struct {
    uint32_t kind;
    bool guest;
    bool rowSide;
    bool side;
    bool sideWithGuests;
  } cases[] = {{0, false, false, false, false}, {0, false, true, true, true}, {0, true, true, false, true},
               {1, false, false, true, true},   {2, false, false, true, true}, {2, true, false, false, true},
               {3, false, false, false, false}, {3, false, true, false, false}, {6, false, false, true, true}};
  for (const auto& c : cases) {
    // With neither status nor chara attached, the answer can rest only on the three fields set
    // below.
    Object object(nullptr, nullptr);
    object.charaKind = c.kind;
    object.guest = c.guest;
    object.statusPlayerSide = c.rowSide;
    EXPECT_EQ(object.IsPlayerSide(false), c.side) << c.kind << c.guest << c.rowSide;
    EXPECT_EQ(object.IsPlayerSide(true), c.sideWithGuests) << c.kind << c.guest << c.rowSide;
  }
}

TEST(BattleObjectTest, TheBattleEndsWithStunAndPassingConditionsGone) {
  tenvo::battle::Status status;
  status.stunGauge = 30;
  status.stunTurns = 2;
  Object object(&status, nullptr);
  object.flags = Object::kFlagDefending | Object::kFlagBattleOnly | Object::kFlagWarded;
  object.conditions.Add(5, 100, 3, 0);
  // The entry to be kept stands between two that go, so removal has to close the gap without
  // skipping or losing a neighbour. It is the one entry with keep set.
  object.conditions.Add(17, 100, 255, 9)->keep = 1;
  object.conditions.Add(6, 100, 1, 0);
  object.EndBattle();
  // A stun of two turns leaves no pending mark here, unlike ResetBattleState, which turns it into
  // kFlagStunPending.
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
  // The list accepts a second entry of a type it already holds; this one is suspended and still
  // has to go when type 1 is ended.
  list.Add(1, 50, 2, 0)->suspended = 1;
  list.Add(3, 100, 2, 0);
  EXPECT_TRUE(list.Has(2));
  // Ending a type that is not in the list returns false. With the second argument false a match
  // returns true but its entry stays in place; with true the matching entries are taken out and
  // the later ones move up, leaving types 2 and 3 in that order.
  EXPECT_FALSE(list.EndCondition(9, true));
  EXPECT_TRUE(list.EndCondition(2, false));
  EXPECT_EQ(list.entries.GetCount(), 4u);  // ended, not removed
  EXPECT_TRUE(list.EndCondition(1, true));
  ASSERT_EQ(list.entries.GetCount(), 2u);
  EXPECT_EQ(list.entries[0].type, 2u);
  EXPECT_EQ(list.entries[1].type, 3u);
  // Two entries are left, so counting from 2 fills the list exactly to its limit. One more Add
  // returns null, so code that writes through the returned pointer, as with suspended above, needs
  // room in the list.
  for (uint32_t i = 2; i < ConditionList::kMaxEntries; ++i) EXPECT_NE(list.Add(4, 100, 1, 0), nullptr);
  EXPECT_EQ(list.Add(4, 100, 1, 0), nullptr);  // full
  list.battleCounters[1] = 3;
  list.battleFlags = 1;
  list.ClearBattleCounters();
  EXPECT_EQ(list.battleCounters[1], 0);
  EXPECT_EQ(list.battleFlags, 0);
}

}  // namespace

namespace battle_object_entity_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::Object;

using battle_rules_test::kMonsterKind;

class EntityTest : public battle_rules_test::RulesFixture {
 protected:
  // Collects what is logged, so that a test can search the text for a message. Clear it right
  // before the call of interest to keep earlier output out.
  test::OutputCapture capture_;
};

TEST_F(EntityTest, ParametersApplyTheirConditionsAndFloors) {
  tenvo::battle::Status& s = targetStatus_;
  s.level = 7;
  s.hp = 5;
  s.maxHp = 100;
  s.maxEp = 200;
  s.maxCp = 300;
  s.str = 200;
  s.def = 100;
  s.ats = 80;
  s.adf = 60;
  s.dex = 15;
  s.agl = 16;
  s.accuracy = 20;
  s.evasion = 21;
  s.magicEvasion = 22;
  s.critical = -5;
  target_.ep = 50;
  target_.cp = 30;
  target_.spd = 10;
  target_.mov = 4;
  target_.itemReachOverride = 3;
  target_.counterRate = 24;
  // The last argument is a percentage, and entries for the same value are summed before they are
  // applied: 200 STR with +10 and -30 gives 200 * 80 / 100 = 160, whereas applying them one after
  // the other would give 154.
  target_.conditions.Add(27, 100, 3, 10);    // STR up
  target_.conditions.Add(37, 100, 3, -30);   // STR down
  target_.conditions.Add(38, 100, 3, -150);  // DEF down past nothing
  target_.conditions.Add(29, 100, 3, 50);    // ATS up
  target_.conditions.Add(41, 100, 3, -150);  // SPD down past nothing
  // Indexed by parameter id. Id 6 is the EP percentage, 50 of 200 = 25. DEF at -150 % stops at 0,
  // SPD at -150 % stops at 1, and the stored critical of -5 shows as 0.
  const int32_t expected[25] = {7, 5, 100, 5, 50, 200, 25, 30, 300, 0,  0,  160, 0,
                                120, 60, 15, 16, 1, 4, 3, 20, 21, 22, 0, 24};
  for (uint32_t id = 0; id < 25; ++id) EXPECT_EQ(target_.GetParam(id), expected[id]) << id;
  // The effective status shows the same values and keeps the stored stun gauge.
  s.stunGauge = 12.5f;
  tenvo::battle::Status shown;
  // Fills a separate record, taking EP and SPD from the object and applying the conditions. The
  // stored STR must still be 200 afterwards, or the percentages would be applied again at the next
  // query.
  target_.GetEffectiveStatus(&shown);
  EXPECT_EQ(shown.str, 160);
  EXPECT_EQ(shown.def, 0);
  EXPECT_EQ(shown.spd, 1);
  EXPECT_EQ(shown.ep, 50);
  EXPECT_EQ(shown.critical, 0);
  EXPECT_EQ(shown.stunGauge, 12.5f);
  EXPECT_EQ(s.str, 200);

  // Entry 1 is the STR reduction, so the sum is now 10 - 150 = -140 %, and STR stops at 0 instead
  // of turning negative.
  target_.conditions.entries[1].value = -150;
  EXPECT_EQ(target_.GetParam(Object::kParamStr), 0);
  // An owner that is no chara counts no condition.
  Object mapObject(&targetStatus_, nullptr);
  mapObject.conditions.Add(27, 100, 3, 10);
  EXPECT_EQ(mapObject.GetParam(Object::kParamStr), 200);

  // Dead means 0 HP with a max HP above 0, so an empty record of 0/0 is not dead. HP left over a
  // maximum of 0 reads as 1 % without a division by zero.
  const struct {
    int32_t hp;
    int32_t maxHp;
    int32_t percent;
    bool dead;
  } cases[] = {{5, 100, 5, false}, {1, 1000, 1, false}, {0, 1000, 0, true}, {0, 0, 0, false}, {3, 0, 1, false}};
  for (const auto& c : cases) {
    s.hp = c.hp;
    s.maxHp = c.maxHp;
    EXPECT_EQ(target_.GetParam(Object::kParamHpPercent), c.percent) << c.hp << "/" << c.maxHp;
    EXPECT_EQ(target_.IsDead(), c.dead) << c.hp << "/" << c.maxHp;
  }
}

TEST_F(EntityTest, HoldEntriesAndTheFieldFloorKeepHp) {
  // The first argument is the HP the entry preserves, the second a scenario flag. With 1 the
  // damage stops at 1 HP; with 0 the HP does reach 0, but IsDead stays false until the entry is
  // cleared.
  target_.AddHoldHp(1, 0);
  target_.AddHP(-5000, false);
  EXPECT_EQ(targetStatus_.hp, 1);
  target_.holdHp.Clear();
  target_.AddHoldHp(0, 0);
  target_.AddHP(-5000, false);
  EXPECT_EQ(targetStatus_.hp, 0);
  EXPECT_FALSE(target_.IsDead());
  target_.holdHp.Clear();
  EXPECT_TRUE(target_.IsDead());
  // An entry holds while its scenario flag is clear; a flag out of range is refused by the flag
  // store, logged, and holds.
  tenvo::scenario::SetFlag(7);
  // Flag 7 is set, so this entry no longer holds and 10 - 50 ends at 0.
  target_.AddHoldHp(1, 7);
  targetStatus_.hp = 10;
  target_.AddHP(-50, false);
  EXPECT_EQ(targetStatus_.hp, 0);
  target_.AddHoldHp(1, 0x8000);
  targetStatus_.hp = 10;
  capture_.Clear();
  target_.AddHP(-50, false);
  EXPECT_EQ(targetStatus_.hp, 1);
  const std::string log = capture_.StandardOutput() + capture_.Debugger();
  EXPECT_NE(log.find("シナリオフラグ範囲外アクセス"), std::string::npos) << log;
  // A holding entry left in the list would keep HP at 1 and spoil the cases below that expect 0.
  target_.holdHp.Clear();

  // On the field a party chara does not fall through damage, unless its party entry says so.
  battles_.turnBattleActive = 0;
  const struct {
    uint32_t kind;
    bool partyFlag8;
    bool keepAlive;
    int32_t hpAfter;
  } cases[] = {{Object::kKindPartyMember, false, false, 1},
               {Object::kKindPlayer, false, false, 1},
               {Object::kKindPartyMember, true, false, 0},
               {kMonsterKind, false, false, 0},
               {kMonsterKind, false, true, 1}};
  for (const auto& c : cases) {
    targetStatus_.hp = 10;
    target_.charaKind = c.kind;
    target_.partyFlag8 = c.partyFlag8;
    target_.AddHP(-50, c.keepAlive);
    EXPECT_EQ(targetStatus_.hp, c.hpAfter) << c.kind << c.partyFlag8 << c.keepAlive;
  }
}

TEST_F(EntityTest, ResultCodesStandOnceAndValueChangesShowWithFlagOne) {
  // The second Add of code 38 is dropped and does not replace the source, so attacker_ from the
  // first call remains.
  target_.AddResultCode(38, &attacker_);
  target_.AddResultCode(38, nullptr);
  target_.AddResultCode(39, nullptr);
  ASSERT_EQ(target_.results.GetCount(), 2u);
  EXPECT_EQ(target_.results[0].source, &attacker_);

  targetStatus_.hp = 500;
  // Kinds 1 and 3 take HP and CP; 4, 5 and 6 give HP, EP and CP. Kinds 2 and 7 change nothing and
  // must not leave a result either.
  const struct {
    int32_t kind;
    int32_t hp;
    int32_t ep;
    int32_t cp;
  } cases[] = {{1, 480, 50, 60}, {3, 500, 50, 40}, {4, 520, 50, 60}, {5, 500, 70, 60},
               {6, 500, 50, 80}, {2, 500, 50, 60}, {7, 500, 50, 60}};
  for (const auto& c : cases) {
    targetStatus_.hp = 500;
    target_.ep = 50;
    target_.cp = 60;
    target_.results.Clear();
    target_.ApplyValueChange(c.kind, 20, true);
    EXPECT_EQ(targetStatus_.hp, c.hp) << c.kind;
    EXPECT_EQ(target_.ep, c.ep) << c.kind;
    EXPECT_EQ(target_.cp, c.cp) << c.kind;
    const bool changes = c.kind != 2 && c.kind != 7;
    ASSERT_EQ(target_.results.GetCount(), changes ? 1u : 0u) << c.kind;
    if (!changes) continue;
    const DamageResult& shown = target_.results[0].result;
    EXPECT_EQ(shown.kind, c.kind);
    EXPECT_EQ(shown.value, 20);
    EXPECT_EQ(shown.flags, 1u);
    EXPECT_EQ(target_.results[0].source, nullptr);
  }
  // The frame's step empties the results.
  target_.Update(0.1f);
  EXPECT_TRUE(target_.results.IsEmpty());
}

class EntityRecoveryTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Item 50 regenerates 1 % of the max HP every 10 s; item 51 half of it every 2 s; item 52 10 %
    // of the max EP every 2 s; item 53 has no interval.
    auto regen = [](uint32_t id, uint16_t effect, int32_t amount, int32_t seconds) {
      return Row().U32(0, id).U32(4, 0xFFFF).U16(44, effect).I32(48, amount).I32(52, seconds);
    };
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData",
                                          sizeof(tenvo::datatable::ItemTableData),
                                          {regen(50, 1081, 100, 10), regen(51, 1081, 5000, 2), regen(52, 1082, 1000, 2),
                                           regen(53, 1081, 100, 0)},
                                          {}}});
    battles_.turnBattleActive = 0;
    targetStatus_.hp = 500;
  }
};

TEST_F(EntityRecoveryTest, FieldRegenerationKeepsTheFractionBetweenTicks) {
  targetStatus_.equip[1] = 50;
  // Two steps of 5 s make the first tick. The 15 s step ticks once and carries 5 s over, 4 s more
  // make 9 s without a tick, and the last second completes 10 s.
  const struct {
    float dt;
    int32_t hp;
  } steps[] = {{5.0f, 500}, {5.0f, 510}, {15.0f, 520}, {4.0f, 520}, {1.0f, 530}};
  for (const auto& step : steps) {
    target_.UpdateFieldRecovery(step.dt);
    EXPECT_EQ(targetStatus_.hp, step.hp) << step.dt;
  }

  // Half the maximum of a 9,999,999 HP owner, exact.
  targetStatus_.equip[1] = 51;
  // 9999999 * 5000 does not fit in 32 bits, so the product needs a wider type. Divided by 10000 it
  // truncates to 4999999, and the 1 HP already there makes 5000000.
  targetStatus_.maxHp = 9999999;
  targetStatus_.hp = 1;
  target_.hpRegenTimer = 0.0f;
  target_.UpdateFieldRecovery(2.0f);
  EXPECT_EQ(targetStatus_.hp, 5000000);

  // An entry without an interval never ticks, and its timer stays usable.
  targetStatus_.equip[1] = 53;
  target_.hpRegenTimer = 0.0f;
  target_.UpdateFieldRecovery(3.0f);
  EXPECT_EQ(targetStatus_.hp, 5000000);
  EXPECT_EQ(target_.hpRegenTimer, 0.0f);

  // EP the same way, from quartz.
  targetStatus_.equip[1] = 0;
  // Slot 1 was emptied, so only the quartz counts: 10 % of 200 EP is 20, added to the 10 present.
  targetStatus_.quartz[0] = 52;
  targetStatus_.maxEp = 200;
  target_.ep = 10;
  target_.UpdateFieldRecovery(2.0f);
  EXPECT_EQ(target_.ep, 30);
}

TEST_F(EntityRecoveryTest, OnlyThePlayersSideRevivesOnTheField) {
  // The step of 0 seconds rules out regeneration, so the 1 HP comes from the revival alone.
  // Reviving also clears dropFlags, while an owner that stays down keeps them.
  const struct {
    uint32_t kind;
    bool partyFlag8;
    int32_t hpAfter;
  } cases[] = {{Object::kKindPartyMember, false, 1}, {Object::kKindPartyMember, true, 0}, {kMonsterKind, false, 0}};
  for (const auto& c : cases) {
    targetStatus_.hp = 0;
    target_.charaKind = c.kind;
    target_.partyFlag8 = c.partyFlag8;
    target_.dropFlags = 3;
    target_.UpdateFieldRecovery(0.0f);
    EXPECT_EQ(targetStatus_.hp, c.hpAfter) << c.kind << c.partyFlag8;
    EXPECT_EQ(target_.dropFlags, c.hpAfter == 1 ? 0u : 3u) << c.kind << c.partyFlag8;
  }
}

TEST_F(EntityTest, ResettingTheBattleStateSettlesOverdriveByTheTurnsLeft) {
  // A status row that may overdrive (letter D), for the party member and the monster alike.
  constexpr uint16_t kOverdriveId = 7;
  targetStatus_.chrId = kOverdriveId;
  // The right to overdrive is looked up in two steps: the character id finds the name row, and its
  // text "od" is the key of the status row carrying the letter.
  Load(tenvo::datatable::kHolderName,
       {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kOverdriveId).Str(64, "od")}, {}}});
  Load(tenvo::datatable::kHolderStatus,
       {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "od").Flags(8, "D")}, {}}});
  // With overdrive running, two turns left set the points to 90 and one turn to 50, whatever stood
  // there before; three turns leave 70 alone. Without overdrive the points are only capped at 90,
  // so 100 drops and 40 stays.
  const struct {
    uint32_t kind;
    int32_t overdriveTurns;  // -1: no overdrive
    int32_t before;
    int32_t after;
  } cases[] = {{Object::kKindPartyMember, 2, 30, 90},  {Object::kKindPartyMember, 1, 100, 50},
               {Object::kKindPartyMember, 3, 70, 70},  {Object::kKindPartyMember, -1, 100, 90},
               {Object::kKindPartyMember, -1, 40, 40}, {kMonsterKind, -1, 100, 90}};
  for (const auto& c : cases) {
    target_.charaKind = c.kind;
    target_.odPoints = c.before;
    if (c.overdriveTurns >= 0) target_.conditions.Add(Object::kConditionOverdrive, 100, c.overdriveTurns, 0);
    target_.ResetBattleState();
    EXPECT_EQ(target_.odPoints, c.after) << c.kind << " " << c.overdriveTurns << " " << c.before;
    // The reset must also remove the overdrive condition, or it would carry over into the next
    // case.
    EXPECT_TRUE(target_.conditions.entries.IsEmpty());
  }
  // Guard and the battle's flags go, a pending stun is marked and ended, the lists are emptied.
  target_.flags = Object::kFlagDefending | Object::kFlagBattleOnly | Object::kFlagWarded;
  targetStatus_.stunTurns = 2;
  target_.forcedValues.Add(5);
  target_.passive.pinchTriggers.Add(50, 0);
  target_.reflectQueue.Add({});
  target_.ResetBattleState();
  EXPECT_EQ(target_.flags, Object::kFlagWarded | Object::kFlagStunPending);
  EXPECT_EQ(targetStatus_.stunTurns, 0);
  EXPECT_TRUE(target_.forcedValues.IsEmpty());
  EXPECT_EQ(target_.passive.pinchTriggers.count, 0u);
  EXPECT_TRUE(target_.reflectQueue.IsEmpty());
}

TEST_F(EntityTest, SettingTheStatusStartsTheEntityOver) {
  tenvo::battle::Status source;
  source.chrId = 9;
  source.maxHp = 40;
  source.hp = 30;
  source.stunTurns = 2;
  target_.flags = Object::kFlagDefending;
  target_.dropFlags = 1;
  target_.conditions.Add(5, 100, 3, 0);
  target_.passive.pinchTriggers.Add(50, 0);
  // Copies the record into the one the target already uses. The stun of the source is dropped
  // without a pending mark, and flags, conditions and triggers of the former state go too.
  target_.SetStatus(&source);
  EXPECT_EQ(targetStatus_.chrId, 9u);
  EXPECT_EQ(targetStatus_.hp, 30);
  EXPECT_EQ(targetStatus_.stunTurns, 0);
  EXPECT_EQ(target_.flags, 0u);
  EXPECT_EQ(target_.dropFlags, 0u);
  EXPECT_TRUE(target_.conditions.entries.IsEmpty());
  EXPECT_EQ(target_.passive.pinchTriggers.count, 0u);
}

}  // namespace
}  // namespace battle_object_entity_test
