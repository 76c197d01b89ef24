// The hit check and the skill hit over scripted draws: the accuracy, evasion and DEX/AGL rolls with
// their trace, stored hit entries for every target of an action, field hit cooldowns, damage
// entries merged into one result, overkill and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_hits_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::HitEntry;
using tenvo::battle::Object;
using tenvo::battle::Status;

using battle_rules_test::kCharaMarker;

std::vector<std::string>* gTrace = nullptr;

class HitTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // Constant 16: overkill at twice the HP left; 17: at more than half the max HP from 0.
    Load(tenvo::datatable::kHolderConstantValue,
         {{"ConstantValue", 8, {Row().I32(0, 16).I32(4, 2), Row().I32(0, 17).I32(4, 50)}, {}}});
    gTrace = &trace_;
    tenvo::battle::Manager::battleLogHook = [](int32_t, const char* text) { gTrace->push_back(text); };
    skill_.kind = 1;
    skill_.effects[0] = {12, 0, 100, 0, 0};  // turn physical damage: a physical damage type
  }
  void TearDown() override {
    tenvo::battle::Manager::battleLogHook = nullptr;
    gTrace = nullptr;
    RulesFixture::TearDown();
  }
  bool Traced(const std::string& text) const {
    for (const std::string& line : trace_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> trace_;
};

TEST_F(HitTest, EqualAccuracyAndEvasionGoToTheDexterityRoll) {
  struct Case {
    int32_t accuracy;
    int32_t evasion;
    int32_t dex;
    int32_t agl;
    std::vector<uint32_t> draws;
    bool hit;
  };
  const Case cases[] = {
      {30, 30, 0, 1, {0}, false},       // DEX 0: the roll is 0, any AGL above 0 misses
      {30, 30, 0, 0, {0, 99}, true},    // AGL 0 is reached; the critical roll misses
      {30, 30, 10, 50, {50, 99}, true}, // 0..50: 50 reaches AGL 50
      {30, 30, 10, 50, {49}, false},
      {20, 50, 10, 1, {29}, false},     // evasion 30 over accuracy: 29 < 30 misses
      {20, 50, 10, 1, {30, 5, 99}, true},  // past the evasion roll: DEX against AGL
      {90, 50, 0, 99, {39, 99}, true},  // accuracy 40 over evasion: 39 < 40 hits
      {90, 50, 0, 99, {40, 0}, false},  // else DEX 0 against AGL 99
  };
  for (const Case& c : cases) {
    attacker_.hitCount = 0;
    attackerStatus_.accuracy = c.accuracy;
    targetStatus_.evasion = c.evasion;
    attackerStatus_.dex = c.dex;
    targetStatus_.agl = c.agl;
    draws_ = c.draws;
    const uint32_t flags = attacker_.CheckHit(&target_, &skill_, 0, false);
    EXPECT_EQ((flags & HitEntry::kHit) != 0, c.hit) << c.accuracy << "/" << c.evasion << " DEX " << c.dex;
    EXPECT_TRUE(draws_.empty()) << c.accuracy << "/" << c.evasion << " DEX " << c.dex;
  }
  EXPECT_TRUE(Traced("| rand(DEX0 * 5)=(0) >= AGL(1) = miss (ミス確率0％)"));
  EXPECT_TRUE(Traced("| rand(29) < 回避率(30) = miss"));
  EXPECT_TRUE(Traced("| rand(39) < 命中率(40) = hit"));

  // A target that always dodges is missed; a sure-hit flag, the attacker itself or a stunned
  // target is hit without a roll.
  attacker_.hitCount = 0;
  target_.flags = Object::kFlagAlwaysMissed;
  EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, Object::kHitSure, false), 0u);
  target_.flags = 0;
  attacker_.hitCount = 0;
  targetStatus_.stunTurns = 1;
  drawCount_ = 0;
  draws_ = {99};
  EXPECT_NE(attacker_.CheckHit(&target_, &skill_, 0, false) & HitEntry::kHit, 0u);
  EXPECT_EQ(drawCount_, 1u);  // the critical roll only
}

TEST_F(HitTest, EveryTargetOfAnActionKeepsItsStoredFlags) {
  std::vector<std::unique_ptr<Status>> statuses;
  std::vector<std::unique_ptr<Object>> targets;
  attackerStatus_.critical = 50;
  std::vector<uint32_t> first;
  for (uint32_t i = 0; i < 40; ++i) {
    statuses.push_back(std::make_unique<Status>());
    statuses.back()->maxHp = 10;
    statuses.back()->hp = 10;
    targets.push_back(std::make_unique<Object>(statuses.back().get(), kCharaMarker));
    targets.back()->flags = i % 3 == 0 ? Object::kFlagDefending : 0;
    draws_ = {0, i % 2 == 0 ? 10u : 90u};  // the DEX roll, then the critical roll
    first.push_back(attacker_.CheckHit(targets.back().get(), &skill_, 0, false));
  }
  EXPECT_EQ(first[0], HitEntry::kHit | HitEntry::kCritical | HitEntry::kTargetGuarding);
  EXPECT_EQ(first[1], HitEntry::kHit);
  drawCount_ = 0;
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(attacker_.CheckHit(targets[i].get(), &skill_, 0, true), first[i]) << i;
  EXPECT_EQ(drawCount_, 0u);
  EXPECT_EQ(attacker_.hitCount, 40u);

  // Null target or skill, or no check, answer 0.
  Object fresh(&attackerStatus_, kCharaMarker);
  EXPECT_EQ(fresh.CheckHit(nullptr, &skill_, 0, false), 0u);
  EXPECT_EQ(fresh.CheckHit(&target_, nullptr, 0, false), 0u);
  EXPECT_EQ(fresh.CheckHit(&target_, &skill_, 0, true), 0u);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, nullptr, 0, -1, 0.0f, 0, 0), Object::kHitMissed);
}

TEST_F(HitTest, AFieldHitIdWaitsForItsInterval) {
  battles_.turnBattleActive = 0;
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 10, 0, 0};
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 990);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 6, 1.0f, 0, 0), Object::kHitApplied);
  target_.UpdateFieldRecovery(0.5f);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitMissed);
  target_.UpdateFieldRecovery(0.5f);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 970);

  // An evading target wards the hit off: the first block is reported once, a player-side
  // attacker's every block shows a miss; the hit id is still held.
  target_.results.Clear();
  target_.flags = Object::kFlagWarded;
  attacker_.charaKind = Object::kKindPlayer;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 7, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 8, 1.0f, 0, 0), Object::kHitMissed);
  ASSERT_EQ(target_.results.GetCount(), 3u);
  EXPECT_EQ(target_.results[0].result.kind, Object::kResultFieldEvade);
  EXPECT_EQ(target_.results[1].result.kind, Object::kResultMiss);
  EXPECT_EQ(target_.results[2].result.kind, Object::kResultMiss);
  EXPECT_NE(target_.flags & Object::kFlagGuard, 0u);
  target_.flags = 0;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 7, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(targetStatus_.hp, 970);
}

TEST_F(HitTest, TwoDamageEntriesShowAsOneResultWithTheirSum) {
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 30, 0, 0};
  skill_.effects[1] = {24, 0, 12, 0, 0};
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0x8), Object::kHitApplied);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  const DamageResult& shown = target_.results[0].result;
  EXPECT_EQ(shown.value, 30);
  ASSERT_EQ(shown.extraCount, 1u);
  EXPECT_EQ(shown.extras[0].id, 0);
  EXPECT_EQ(shown.extras[0].amount, 12);
  EXPECT_EQ(shown.flags & 0x8, 0x8u);
  EXPECT_EQ(target_.results[0].source, &attacker_);
  EXPECT_EQ(targetStatus_.hp, 958);
  EXPECT_EQ(attacker_.damageDealt, 42);

  // A turn-battle miss leaves a miss result and changes nothing.
  target_.results.Clear();
  attacker_.hitCount = 0;
  target_.flags = Object::kFlagAlwaysMissed;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, -1, 0.0f, 0, 0), Object::kHitMissed);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, Object::kResultMiss);
  EXPECT_EQ(targetStatus_.hp, 958);
}

TEST_F(HitTest, OverkillNeedsTheConstantsShareOfTheHp) {
  const struct {
    int32_t hpBefore;
    int32_t damage;
    bool overkill;
  } cases[] = {{120, 240, true}, {120, 239, false}, {0, 501, true}, {0, 500, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Object::IsOverkill(c.hpBefore, 1000, c.damage), c.overkill) << c.hpBefore << " " << c.damage;
  }
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 240, 0, 0};
  targetStatus_.hp = 120;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 0);
  EXPECT_TRUE(target_.lastHitOverkill);
  attacker_.hitCount = 0;
  skill_.effects[0].a = 239;
  targetStatus_.hp = 120;
  target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0);
  EXPECT_FALSE(target_.lastHitOverkill);
}

}  // namespace
}  // namespace battle_object_hits_test
