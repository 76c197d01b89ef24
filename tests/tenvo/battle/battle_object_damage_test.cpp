// The damage and recovery formulas over scripted draws: the base damage and its variance, a zero
// base's coin, guard stance, shields, extra element damage, forced values, the field random rate,
// recovery modes and large amounts, and the S-craft ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_condition.h"
#include "battle/battle_flow_link.h"
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_damage_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::HitEntry;
using tenvo::battle::Object;
using tenvo::battle::Status;

using battle_rules_test::kMonsterKind;

// Queues the random draws, sets the two stats and lets the target compute the hit. Statuses,
// conditions, results, flags and kinds persist between hits within a test, so a test that hits
// several times resets what the next expectation depends on.
class DamageTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // Constant 20: critical 150 %; 76: the party's field random rate, 50 to 50 %.
    Load(tenvo::datatable::kHolderConstantValue,
         {{"ConstantValue", 12, {Row().I32(0, 20).I32(4, 150).I32(8, 150), Row().I32(0, 76).I32(4, 50).I32(8, 50)}, {}}});
    // Thresholds on the left, ratios on the right: 120 from a CP of 50, 150 from 100. The S-craft
    // test checks values on both sides of the first threshold.
    Load(tenvo::datatable::kHolderBattleSys,
         {{"BattleSCraftDamageRatio", 4, {Row().U16(0, 50).U16(2, 120), Row().U16(0, 100).U16(2, 150)}, {}}});
  }
  // A hit of STR `str` against DEF `def` with power 100.
  int32_t Hit(int32_t str, int32_t def, bool fixed, DamageResult* result = nullptr, int32_t type = 12) {
    // The stats are written into the shared status records, so they stay in force after the call.
    // Type 12, the default, reads STR and DEF; a test of the magical side has to set ATS and ADF
    // itself and call CalcDamage directly.
    attackerStatus_.str = str;
    targetStatus_.def = def;
    return target_.CalcDamage(&attacker_, &skill_, type, 100, 0, result, 0, fixed);
  }
};

TEST_F(DamageTest, TheBaseDamageVariesByATenthEitherWay) {
  // STR 80, DEF 40: E = (400 - 100) x 0.5 = 150, a variance of -15..15 by the draw.
  const struct {
    // The draw is taken as unsigned, modulo the 31 possible variances, then shifted by -15. Draw
    // 31 wraps to 0 and gives 135; 0xFFFFFFFF leaves a remainder of 3, so 150 - 15 + 3 = 138. Read
    // as a signed -1 it would give another result.
    uint32_t draw;
    int32_t damage;
  } cases[] = {{0, 135}, {15, 150}, {30, 165}, {31, 135}, {0xFFFFFFFF, 138}};
  for (const auto& c : cases) {
    draws_ = {c.draw};
    DamageResult result;
    EXPECT_EQ(Hit(80, 40, false, &result), c.damage) << c.draw;
    EXPECT_EQ(result.kind, DamageResult::kKindHpDamage);
  }
  draws_ = {30};
  EXPECT_EQ(Hit(80, 40, true), 135);  // fixed: the lowest variance, no draw
  // The queued draw is still there, which proves that a fixed hit does not advance the random
  // sequence.
  EXPECT_EQ(draws_.size(), 1u);

  // A defence that makes E negative leaves D at 0: the hit is 0 or 1 by the draw's low bit.
  draws_ = {0, 1};
  EXPECT_EQ(Hit(80, 1000, false), 1);
  draws_ = {0, 2};
  EXPECT_EQ(Hit(80, 1000, false), 0);

  // Either side without a chara: nothing, the result untouched.
  Object mapObject(&targetStatus_, nullptr);
  // A sentinel value shows that the early return leaves the caller's result alone and does not
  // write a zero into it.
  DamageResult untouched;
  untouched.value = 77;
  EXPECT_EQ(mapObject.CalcDamage(&attacker_, &skill_, 12, 100, 0, &untouched, 0, false), 0);
  EXPECT_EQ(untouched.value, 77);
}

TEST_F(DamageTest, GuardStanceRatesAndCriticalsScaleTheTurnDamage) {
  // STR 4, DEF 0: E = 10, the draw 0 gives the variance -1, so D = 9.
  draws_ = {0};
  // Half of D is cut off to a whole number before it is subtracted, so odd damage rounds in the
  // attacker's favour: 9 becomes 5, not 4.
  target_.flags |= Object::kFlagDefending;
  EXPECT_EQ(Hit(4, 0, false), 5);  // 9 - trunc(4.5)
  target_.flags = 0;

  // The rate is a percentage with 100 as neutral: draw 15 gives a variance of 0, and 150 at 50 %
  // is 75. It goes back to 100 afterwards because the critical hits below read the same status.
  targetStatus_.damageRate[3] = 50;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 75);
  targetStatus_.damageRate[3] = 100;

  // A critical hit entry adds constant 20 - 100 = 50 % of D; fixed leaves the critical out.
  attacker_.hits[0] = HitEntry{HitEntry::kHit | HitEntry::kCritical, 0, &target_};
  attacker_.hitCount = 1;
  draws_ = {15};
  DamageResult result;
  // 150 plus 50 % of 150 is 225. The fixed hit after it returns 150 - 15 = 135 although the
  // critical entry is still in place.
  EXPECT_EQ(Hit(80, 40, false, &result), 225);
  EXPECT_NE(result.flags & DamageResult::kCritical, 0u);
  EXPECT_EQ(Hit(80, 40, true), 135);
}

TEST_F(DamageTest, AShieldTakesWhatItCanAndBreaksOnTheRest) {
  // STR 2, DEF 0: D = 5 (no variance below E = 10), scaled by the target's rate to the hit.
  const struct {
    // With D = 5 the rates give hits of 25, 60 and 40 against a shield of 40. The first leaves 15,
    // the second passes on 20, and the third uses the shield up exactly: it is removed, yet the
    // hit still counts as guarded.
    int32_t rate;
    int32_t damage;
    int32_t shieldLeft;  // -1: the condition is gone
    int32_t kind;
  } cases[] = {{500, 0, 15, DamageResult::kKindGuard}, {1200, 20, -1, DamageResult::kKindHpDamage},
               {800, 0, -1, DamageResult::kKindGuard}};
  for (const auto& c : cases) {
    // Both lists outlive a hit. The first row leaves a shield of 15 and one guard result, either
    // of which would upset the later rows, where a full shield and a single result are expected.
    target_.conditions.entries.Clear();
    target_.results.Clear();
    target_.conditions.Add(Object::kConditionShield, 0, 3, 40);
    targetStatus_.damageRate[3] = c.rate;
    DamageResult result;
    result.extraCount = 2;
    EXPECT_EQ(Hit(2, 0, false, &result), c.damage) << c.rate;
    EXPECT_EQ(result.kind, c.kind) << c.rate;
    const tenvo::battle::ConditionEntry* shield = target_.conditions.Find(Object::kConditionShield);
    EXPECT_EQ(shield != nullptr ? shield->value : -1, c.shieldLeft) << c.rate;
    if (c.kind == DamageResult::kKindGuard) {
      // A fully guarded hit also drops the extra element damage gathered so far, here the two
      // extras set beforehand.
      EXPECT_EQ(result.extraCount, 0u);
      ASSERT_EQ(target_.results.GetCount(), 1u);
      // The guard result carries the amount absorbed, not the zero damage returned: 5 x 500 / 100
      // = 25, which is 500 / 20.
      EXPECT_EQ(target_.results[0].result.value, c.rate / 20);
    }
  }
  // A skill with effect 23 goes through the shield.
  target_.conditions.entries.Clear();
  target_.conditions.Add(Object::kConditionShield, 0, 3, 40);
  targetStatus_.damageRate[3] = 500;
  // The hit of 25 lands in full and the shield keeps its 40, so the effect bypasses the shield
  // without wearing it down.
  skill_.effects[0].id = 23;
  EXPECT_EQ(Hit(2, 0, false), 25);
  EXPECT_EQ(target_.conditions.Find(Object::kConditionShield)->value, 40);
}

TEST_F(DamageTest, ExtraElementDamageStopsAtSevenExtras) {
  skill_.kind = 1;
  // Effect 21 adds element 3 at 50 % of the damage: 150 gives an extra of 75. The extra is
  // recorded beside the hit, whose own return value stays at 150.
  skill_.effects[0] = {21, 0, 3, 50, 0};
  for (const uint32_t held : {0u, 6u, 7u}) {
    DamageResult result;
    result.extraCount = held;
    // The ids start at 10 so that none equals element 3; a match would be merged and the count
    // would not grow. With 6 held the seventh slot is filled, with 7 held the new extra is
    // dropped.
    for (uint32_t i = 0; i < held; ++i) result.extras[i] = {static_cast<int32_t>(10 + i), 1};
    draws_ = {15};
    EXPECT_EQ(Hit(80, 40, false, &result), 150);
    if (held < DamageResult::kMaxExtras) {
      ASSERT_EQ(result.extraCount, held + 1);
      EXPECT_EQ(result.extras[held].id, 3);
      EXPECT_EQ(result.extras[held].amount, 75);
    } else {
      EXPECT_EQ(result.extraCount, held);
    }
  }
  // The same element again adds to its extra.
  DamageResult twice;
  twice.extraCount = 1;
  twice.extras[0] = {3, 5};
  draws_ = {15};
  Hit(80, 40, false, &twice);
  EXPECT_EQ(twice.extraCount, 1u);
  // 5 already held plus 75 from this hit.
  EXPECT_EQ(twice.extras[0].amount, 80);
}

TEST_F(DamageTest, ForcedValuesReplaceTheDamageFirstInFirstOutInATurnBattle) {
  target_.forcedValues.Add(7);
  target_.forcedValues.Add(8);
  // The fixed hit neither uses nor removes a forced value, so 7 is still first in line for the
  // next call.
  EXPECT_EQ(Hit(80, 40, true), 135);  // fixed leaves them
  EXPECT_EQ(Hit(80, 40, false), 7);
  EXPECT_EQ(Hit(80, 40, false), 8);
  EXPECT_TRUE(target_.forcedValues.IsEmpty());
  // Outside a turn battle the forced value is ignored and stays queued; the ordinary 150 comes
  // back and the count remains 1.
  battles_.turnBattleActive = 0;
  target_.forcedValues.Add(9);
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 150);
  EXPECT_EQ(target_.forcedValues.GetCount(), 1u);
}

TEST_F(DamageTest, TheFieldRandomRateScalesAPartyMembersHits) {
  battles_.turnBattleActive = 0;
  attacker_.charaKind = Object::kKindPartyMember;
  // Two draws are needed: 15 for a variance of 0, then one for the rate. The range of 50 to 50
  // makes the second draw's value irrelevant, and 150 becomes 75.
  draws_ = {15, 0};
  DamageResult result;
  EXPECT_EQ(Hit(80, 40, false, &result, Object::kDamageFieldPhysical), 75);  // constant 76: 50 %
  EXPECT_NE(result.flags & DamageResult::kFieldRandomRate, 0u);
  // The target's range (constant 74) has no row: the rate of 10 %.
  attacker_.charaKind = kMonsterKind;
  target_.charaKind = Object::kKindPartyMember;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false, nullptr, Object::kDamageFieldPhysical), 15);
  // Magical types read ATS against ADF and say so.
  attackerStatus_.ats = 80;
  targetStatus_.adf = 40;
  draws_ = {15};
  DamageResult magic;
  target_.charaKind = kMonsterKind;
  EXPECT_EQ(target_.CalcDamage(&attacker_, &skill_, 15, 100, 0, &magic, 0, false), 150);
  EXPECT_NE(magic.flags & DamageResult::kMagical, 0u);
}

TEST_F(DamageTest, RecoveryIsExactForLargeAmountsAndNothingInOtherModes) {
  // The high maximum keeps the recoveries below it, so the sums can be checked to the last digit.
  targetStatus_.maxHp = 9999999;
  targetStatus_.hp = 1;
  DamageResult result;
  // Mode 2 restores no HP, and the CP call at the end shows the same zero for mode 1; the HP
  // recoveries that take effect use mode 0.
  EXPECT_EQ(target_.RecoverHP(nullptr, nullptr, 1000000, &result, 2), 0);
  EXPECT_EQ(targetStatus_.hp, 1);
  EXPECT_EQ(target_.RecoverHP(nullptr, nullptr, 1000000, &result, 0), 1000000);
  EXPECT_EQ(targetStatus_.hp, 1000001);
  EXPECT_EQ(result.kind, DamageResult::kKindHpRecovery);
  // A critical caster adds constant 20 - 100 = 50 %; a forced value takes the place of HP only.
  attacker_.hits[0] = HitEntry{HitEntry::kHit | HitEntry::kCritical, 0, &target_};
  attacker_.hitCount = 1;
  EXPECT_EQ(target_.RecoverHP(&attacker_, nullptr, 1000000, &result, 0), 1500000);
  EXPECT_EQ(targetStatus_.hp, 2500001);
  // EP recovery runs first and returns 10 + 50 % = 15, leaving the forced 3 queued. HP recovery
  // then returns exactly 3, without the critical's share on top.
  target_.forcedValues.Add(3);
  EXPECT_EQ(target_.RecoverEP(&attacker_, nullptr, 10, &result, 0), 15);
  EXPECT_EQ(result.kind, DamageResult::kKindEpRecovery);
  EXPECT_EQ(target_.RecoverHP(&attacker_, nullptr, 10, &result, 0), 3);
  EXPECT_EQ(target_.RecoverCP(nullptr, nullptr, 10, &result, 1), 0);
}

TEST_F(DamageTest, TheSCraftRatioFollowsTheCurrentCp) {
  // The row with the highest threshold not above the current CP applies: 99 still gets 120, 200
  // gets 150, and 30, below the first threshold, gets the neutral 100. The call both returns the
  // ratio and stores it in the object.
  const struct {
    int32_t cp;
    int32_t ratio;
  } cases[] = {{30, 100}, {50, 120}, {99, 120}, {200, 150}};
  for (const auto& c : cases) {
    attacker_.cp = c.cp;
    EXPECT_EQ(attacker_.UpdateSCraftRatio(), c.ratio) << c.cp;
    EXPECT_EQ(attacker_.sCraftRatio, c.ratio);
  }
  // A player-side S-craft adds the ratio above 100 as a percentage of D.
  attacker_.charaKind = Object::kKindPartyMember;
  // The hit relies on the ratio of 150 left by the last row of the loop, so a new last row would
  // change this expectation: 150 + 50 % of 150 = 225.
  target_.statusLetters = Object::kLetterNoLevelAdjust;
  skill_.kind = 3;
  draws_ = {15};
  EXPECT_EQ(Hit(80, 40, false), 150 + 75);
}

}  // namespace
}  // namespace battle_object_damage_test

// The condition list of a combat entity: infliction against resistance and chance conditions,
// stacking and opposite levels, the countdown and its delay, the one-turn status letter and
// regeneration.
namespace battle_condition_test {
namespace {

using tenvo::battle::ConditionEntry;
using tenvo::battle::ConditionList;
using tools::table::Row;

constexpr uint32_t kPoison = 1;       // group 0, resistance index 0
constexpr uint32_t kHpRegen = 20;
constexpr uint32_t kChanceScale = 43;
constexpr uint32_t kOverdrive = 53;
constexpr uint32_t kStack = 60;       // maximum level 3
constexpr uint32_t kDown = 61;        // opposite of kUp
constexpr uint32_t kUp = 62;
constexpr uint32_t kPlain = 63;       // no group: rolled at rate 100
constexpr uint32_t kOwnerChrId = 1;

// Builds one 88-byte condition row. Four levels of values lie in two runs, 10 x level from offset
// 28 and -level from offset 44, so level 3 reads 30 and -3. A zero `opposite` means that no
// condition opposes this one.
Row CondRow(uint32_t id, int32_t maxLevel, uint32_t flags, int32_t turns, int32_t opposite = 0) {
  Row row;
  row.I32(0, static_cast<int32_t>(id)).Str(8, "cond" + std::to_string(id)).I32(16, maxLevel).U32(20, flags);
  row.I32(24, turns).I32(72, opposite).Flags(80, "");
  for (int32_t level = 1; level <= 4; ++level) {
    row.I32(28 + 4 * (level - 1), 10 * level).I32(44 + 4 * (level - 1), -level);
  }
  return row;
}

Row GroupRow(uint32_t type, uint8_t group) { return Row().U8(0, static_cast<uint8_t>(type)).U8(4, group); }

// Held in a static so that the hook lambda, which captures nothing, can append to it. It lives
// across tests, so SetUp empties it.
std::vector<std::string>& AniCalls() {
  static std::vector<std::string> calls;
  return calls;
}

// Runs the condition list of the target against small tables and a stubbed battle link.
// AddCondition goes through chance and resistance, while AddEntry puts an entry in directly and
// serves to prepare a starting state.
class ConditionTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    LoadStatus("");
    Load(tenvo::datatable::kHolderConditionInfo,
         {{"ConditionInfoTableData",
           88,
           {CondRow(kPoison, 1, 2, 3), CondRow(kHpRegen, 1, 2, 3), CondRow(kChanceScale, 1, 2, 3),
            CondRow(kOverdrive, 1, 2, 3), CondRow(kStack, 3, 2, 2), CondRow(kDown, 4, 2, 3, kUp),
            CondRow(kUp, 4, 2, 3, kDown), CondRow(kPlain, 1, 2, 3)},
           {}},
          {"ConditionTypeParam", 8, {GroupRow(kPoison, 0)}, {}}});
    // The id leads to the name row, whose text "owner" in turn leads to the status row with the
    // resistances; all three have to agree.
    targetStatus_.chrId = kOwnerChrId;
    // A non-null marker, not a real object. The two hooks below ignore the pointer they are given,
    // and a hook that followed it would crash.
    target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
    AniCalls().clear();
    link_.charaFunction = [](tenvo::battle::Chara*, const char* name) {
      AniCalls().push_back(name);
      return true;
    };
    link_.charaInfo = [](const tenvo::battle::Chara*) { return tenvo::battle::CharaInfo{}; };
    tenvo::battle::InstallFlowLink(&link_);
  }
  void TearDown() override {
    // The link is held by pointer to a member of this fixture, so it is withdrawn before the
    // fixture goes away.
    tenvo::battle::InstallFlowLink(nullptr);
    RulesFixture::TearDown();
  }
  // The owner's status row with `letters` and a poison resistance byte of `poisonRate`.
  void LoadStatus(const std::string& letters, uint8_t poisonRate = 100) {
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kOwnerChrId).Str(64, "owner")}, {}}});
    Row status = Row().Str(0, "owner").Flags(8, letters);
    // Thirteen resistance bytes start at offset 336, with 100 as neutral. The next line overwrites
    // index 0, the one poison's group selects, so it must come after the loop.
    for (uint32_t index = 0; index < 13; ++index) status.U8(336 + index, 100);
    status.U8(336, poisonRate);
    Load(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {status}, {}}});
  }
  ConditionList& List() { return target_.conditions; }
  bool HasResult(int32_t kind) const {
    for (const auto& entry : target_.results) {
      if (entry.result.kind == kind) return true;
    }
    return false;
  }

  tenvo::battle::FlowLink link_;
};

TEST_F(ConditionTest, ChanceResistanceAndNullifiersDecideInfliction) {
  struct Case {
    const char* name;
    int32_t chance;
    uint8_t poisonRate;
    uint32_t draw;
    int32_t scale;  // value of an active condition 43; 0 none
    bool overdrive;
    int32_t expected;  // kInflicted, kNullified or kResistedByChance
  };
  // A roll is lost when it is above the chance, so 50 against 50 still inflicts. Resistance scales
  // the chance first: 100 at 50 % is 50, and 51 loses. At 1000 with a rate of 1, scaling alone
  // would give 10, yet a draw of 99 inflicts. A forced chance ignores condition 43 but not an
  // immune byte or overdrive.
  const Case cases[] = {
      {"chance 0 is 100", 0, 100, 99, 0, false, ConditionList::kInflicted},
      {"roll above the chance", 50, 100, 51, 0, false, ConditionList::kResistedByChance},
      {"roll at the chance", 50, 100, 50, 0, false, ConditionList::kInflicted},
      {"resistance halves", 100, 50, 51, 0, false, ConditionList::kResistedByChance},
      {"1000 never lost", 1000, 1, 99, 0, false, ConditionList::kInflicted},
      {"immune byte", 100, 0, 0, 0, false, ConditionList::kNullified},
      {"immune byte forced", ConditionList::kForcedChance, 0, 0, 0, false, ConditionList::kNullified},
      {"overdrive forced", ConditionList::kForcedChance, 100, 0, 0, true, ConditionList::kNullified},
      {"43 scales", 100, 100, 60, 50, false, ConditionList::kResistedByChance},
      {"forced skips 43", ConditionList::kForcedChance, 100, 60, 50, false, ConditionList::kInflicted},
      {"43 at 0 nullifies", 100, 100, 0, -1, false, ConditionList::kNullified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadStatus("", c.poisonRate);
    List().entries.Clear();
    List().resisted.Clear();
    target_.results.Clear();
    // As 0 in this column means that condition 43 is absent, the exhausted scale is given as -1;
    // it nullifies and is not a lost roll.
    if (c.scale != 0) List().AddEntry(nullptr, nullptr, kChanceScale, 1, 3, c.scale, 0, 0, 2);
    if (c.overdrive) List().AddEntry(nullptr, nullptr, kOverdrive, 1, 3, 0, 0, 0, 2);
    // AddEntry can post results of its own, as the regeneration test shows, so they are dropped
    // before the call under test.
    target_.results.Clear();
    draws_ = {c.draw};
    ConditionEntry* entry = List().AddCondition(&attacker_, nullptr, kPoison, 1, c.chance, 3, 0, 0, 0, 2, nullptr);
    EXPECT_EQ(entry != nullptr, c.expected == ConditionList::kInflicted);
    // Result 13 marks nullification alone, while the resisted list takes an entry for a lost roll
    // as well.
    EXPECT_EQ(HasResult(13), c.expected == ConditionList::kNullified);
    EXPECT_EQ(List().resisted.GetCount(), c.expected == ConditionList::kInflicted ? 0u : 1u);
  }
}

TEST_F(ConditionTest, PredictionAnswersWithoutDrawingOrAdding) {
  LoadStatus("", 0);
  bool resisted = false;
  // Passing `resisted` turns the call into a query: the answer comes through the pointer, and the
  // null return says nothing by itself.
  EXPECT_EQ(List().AddCondition(nullptr, nullptr, kPoison, 1, 100, 3, 0, 0, 0, 2, &resisted), nullptr);
  EXPECT_TRUE(resisted);
  EXPECT_EQ(drawCount_, 0u);
  EXPECT_TRUE(List().entries.IsEmpty());
  EXPECT_EQ(target_.results.GetCount(), 0u);
}

TEST_F(ConditionTest, StackingReachesTheMaximumLevelAndKeepsTheLargestTurns) {
  // Three inflictions raise one entry from level 1 to 3. The turns go 2, 5, 5, since the later 3
  // is shorter, and both values follow the level reached.
  for (const int32_t turns : {2, 5, 3}) List().AddCondition(nullptr, nullptr, kStack, 1, 100, turns, 0, 0, 0, 2, nullptr);
  ASSERT_EQ(List().entries.GetCount(), 1u);
  const ConditionEntry& entry = List().entries[0];
  EXPECT_EQ(entry.level, 3);
  EXPECT_EQ(entry.turns, 5);
  EXPECT_EQ(entry.value, 30);
  EXPECT_EQ(entry.value2, -3);
  // A fourth infliction meets the maximum level and leaves it at 3.
  List().AddCondition(nullptr, nullptr, kStack, 1, 100, 1, 0, 0, 0, 2, nullptr);
  EXPECT_EQ(List().entries[0].level, 3);
}

TEST_F(ConditionTest, AnOppositeConditionAbsorbsLevels) {
  struct Case {
    int32_t oppositeLevel;
    int32_t level;
    int32_t oppositeAfter;  // 0 removed
    int32_t addedLevel;     // 0 nothing added
  };
  // Level 2 against 1 removes the opposite and adds 1; level 1 against 2 leaves the opposite at 1
  // and adds nothing. Level 4 against 3 leaves neither, so the outcome cannot be computed as a
  // plain difference for each pair.
  const Case cases[] = {{1, 1, 0, 0}, {1, 2, 0, 1}, {2, 3, 0, 1}, {3, 4, 0, 0}, {2, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " against " << c.oppositeLevel);
    List().entries.Clear();
    List().AddEntry(nullptr, nullptr, kDown, c.oppositeLevel, 3, 0, 0, 0, 2);
    ConditionEntry* added = List().AddCondition(nullptr, nullptr, kUp, c.level, 100, 3, 0, 0, 0, 2, nullptr);
    const ConditionEntry* opposite = List().FindFirst(kDown);
    EXPECT_EQ(opposite != nullptr ? opposite->level : 0, c.oppositeAfter);
    EXPECT_EQ(added != nullptr ? added->level : 0, c.addedLevel);
  }
}

TEST_F(ConditionTest, CountdownDelayExpiryAndPermanence) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t turns;
    std::vector<int32_t> turnsAfterEachCountdown;  // an entry at 0 goes with the following RemoveExpired
  };
  // Without the no-delay flag the first countdown uses up the delay, so one turn reads 1, then 0.
  // A count of 255 never falls, and the permanent flag holds a count of 4 in the same way.
  const Case cases[] = {
      {"no delay", 2 | ConditionList::kPhaseNoDelay, 1, {0}},
      {"delay first", 2, 1, {1, 0}},
      {"two turns", 2 | ConditionList::kPhaseNoDelay, 2, {1, 0}},
      {"255 permanent", 2 | ConditionList::kPhaseNoDelay, 255, {255, 255}},
      {"flag permanent", 2 | ConditionList::kPhaseNoDelay | ConditionList::kPhasePermanent, 4, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List().entries.Clear();
    ASSERT_NE(List().AddEntry(nullptr, nullptr, kPlain, 1, c.turns, 0, 0, 0, c.flags), nullptr);
    for (const int32_t expected : c.turnsAfterEachCountdown) {
      // The battle chara clears the counted bit at the start of its owner's turn.
      for (ConditionEntry& entry : List().entries) entry.flags &= ~ConditionEntry::kCounted;
      List().CountDown(2, 0);
      // An entry that has reached 0 is still listed here; it is RemoveExpired that takes it out,
      // so code running between the two calls can still find it.
      ASSERT_NE(List().FindFirst(kPlain), nullptr);
      EXPECT_EQ(List().FindFirst(kPlain)->turns, expected);
      List().RemoveExpired(0);
      EXPECT_EQ(List().FindFirst(kPlain) != nullptr, expected != 0);
    }
  }
  // A mask the entry does not carry, or a second countdown in the same turn, leaves it alone.
  List().entries.Clear();
  List().AddEntry(nullptr, nullptr, kPlain, 1, 3, 0, 0, 0, 2 | ConditionList::kPhaseNoDelay);
  List().CountDown(4, 0);
  EXPECT_EQ(List().entries[0].turns, 3);
  // The first call marks the entry as counted and the second skips it, so 3 becomes 2 and not 1.
  List().CountDown(2, 0);
  List().CountDown(2, 0);
  EXPECT_EQ(List().entries[0].turns, 2);
}

TEST_F(ConditionTest, TheOneTurnLetterShortensGroupedConditions) {
  LoadStatus("O");
  // One draw for each infliction, both 0 so that neither roll is lost. Poison has a group and is
  // cut from 5 turns to 1; the ungrouped condition keeps its 5.
  draws_ = {0, 0};
  ASSERT_NE(List().AddCondition(nullptr, nullptr, kPoison, 1, 100, 5, 0, 0, 0, 2, nullptr), nullptr);
  ASSERT_NE(List().AddCondition(nullptr, nullptr, kPlain, 1, 100, 5, 0, 0, 0, 2, nullptr), nullptr);
  EXPECT_EQ(List().FindFirst(kPoison)->turns, 1);
  EXPECT_EQ(List().FindFirst(kPlain)->turns, 5);
}

TEST_F(ConditionTest, RegenerationHealsOnceTheConditionIsNoLongerNew) {
  targetStatus_.hp = 500;
  List().AddEntry(nullptr, nullptr, kHpRegen, 1, 3, 10, 0, 0, 2);
  EXPECT_TRUE(HasResult(43));
  target_.results.Clear();
  // The entry is still new, so nothing is healed. The countdown that follows ends that state, and
  // the same call then restores 100 HP and asks for the regeneration animation through the link.
  List().ApplyRegeneration(2, 0);
  EXPECT_EQ(targetStatus_.hp, 500);
  List().CountDown(2, 0);
  List().ApplyRegeneration(2, 0);
  EXPECT_EQ(targetStatus_.hp, 600);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, tenvo::battle::DamageResult::kKindHpRecovery);
  EXPECT_EQ(target_.results[0].result.value, 100);
  EXPECT_NE(std::find(AniCalls().begin(), AniCalls().end(), "btlcom.AniBtlRegene"), AniCalls().end());
}

TEST_F(ConditionTest, TurnAndJoinPredicatesAndMoveModifier) {
  EXPECT_TRUE(List().CanTakeTurn());
  // Condition 6 leaves the owner its turn but bars it from joining an action, so the two
  // predicates have to be asked separately.
  List().Add(6, 100, 3, 0);
  EXPECT_TRUE(List().CanTakeTurn());
  EXPECT_FALSE(List().CanJoinAction());
  List().Add(32, 100, 3, 2);
  // The modifier sums different fields: the value 2 of condition 32 and the value2 of -3 set here
  // on condition 12, giving -1.
  List().Add(12, 100, 3, 0)->value2 = -3;
  EXPECT_EQ(List().GetMoveModifier(), -1);
  List().Add(23, 100, 3, 0);
  EXPECT_FALSE(List().CanTakeTurn());
  EXPECT_FALSE(List().LacksType23());
}

}  // namespace
}  // namespace battle_condition_test
