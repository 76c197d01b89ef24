// The hit check and the skill hit over scripted draws: the accuracy, evasion and DEX/AGL rolls with
// their trace, stored hit entries for every target of an action, field hit cooldowns, damage
// entries merged into one result, overkill and the refusals, and the tactical bonuses and the
// damage-taken mark a damaging hit leaves in the play data.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/battle_rules_fixture.h"
#include "tenvo/support/tactical_bonus_rows.h"

namespace battle_object_hits_test {
namespace {

using table_test::Row;
using tenvo::battle::DamageResult;
using tenvo::battle::HitEntry;
using tenvo::battle::Object;
using tenvo::battle::Status;

using battle_rules_test::kCharaMarker;
using battle_rules_test::kMonsterKind;

// The log hook installed in SetUp captures nothing, so it reaches the running fixture's trace_
// through this pointer. It is only valid between SetUp and TearDown, and the hook dereferences it
// without a null check.
std::vector<std::string>* gTrace = nullptr;

// Base of the hit tests: each one scripts draws_, calls CheckHit on the attacker or ApplySkillHit
// on the target, and then reads flags, HP, results or the collected log. The skill set up here is
// a starting point which many tests overwrite in part.
class HitTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    // Constant 16: overkill at twice the HP left; 17: at more than half the max HP from 0.
    Load(tenvo::datatable::kHolderConstantValue,
         {{"ConstantValue", 8, {Row().I32(0, 16).I32(4, 2), Row().I32(0, 17).I32(4, 50)}, {}}});
    // The pointer is set before the hook goes in, because a battle log line arriving in between
    // would write through null.
    gTrace = &trace_;
    tenvo::battle::Manager::battleLogHook = [](int32_t, const char* text) { gTrace->push_back(text); };
    skill_.kind = 1;
    // The fields of an effect row are the effect id, a second field left at 0 in these tests, and
    // then the values a, b and c that the effect reads.
    skill_.effects[0] = {12, 0, 100, 0, 0};  // turn physical damage: a physical damage type
  }
  void TearDown() override {
    // The hook goes first and the pointer after it, the reverse of SetUp, so that no log line can
    // meet a null gTrace.
    tenvo::battle::Manager::battleLogHook = nullptr;
    gTrace = nullptr;
    RulesFixture::TearDown();
  }
  // A substring match over the collected lines: the text may stand anywhere in a line, so a caller
  // can leave out what surrounds the roll it looks for.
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
  // The draws are listed in the order they are taken. Accuracy and evasion only cost a draw when
  // they differ; the DEX roll follows if that draw did not settle the check, and it takes its draw
  // even with DEX 0. A hit then takes the critical roll, here a harmless 99, while a miss ends
  // without one.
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
    // hitCount is the number of hit entries the attacker has stored. Setting it to 0 makes every
    // case start without an entry for target_ left by the one before.
    attacker_.hitCount = 0;
    attackerStatus_.accuracy = c.accuracy;
    targetStatus_.evasion = c.evasion;
    attackerStatus_.dex = c.dex;
    targetStatus_.agl = c.agl;
    draws_ = c.draws;
    const uint32_t flags = attacker_.CheckHit(&target_, &skill_, 0, false);
    EXPECT_EQ((flags & HitEntry::kHit) != 0, c.hit) << c.accuracy << "/" << c.evasion << " DEX " << c.dex;
    // An empty queue proves that every scripted draw was used, so a roll skipped by CheckHit fails
    // here even when the hit result happens to be right.
    EXPECT_TRUE(draws_.empty()) << c.accuracy << "/" << c.evasion << " DEX " << c.dex;
  }
  EXPECT_TRUE(Traced("| rand(DEX0 * 5)=(0) >= AGL(1) = miss (ミス確率0％)"));
  EXPECT_TRUE(Traced("| rand(29) < 回避率(30) = miss"));
  EXPECT_TRUE(Traced("| rand(39) < 命中率(40) = hit"));

  // A target that always dodges is missed; a sure-hit flag, the attacker itself or a stunned
  // target is hit without a roll.
  attacker_.hitCount = 0;
  target_.flags = Object::kFlagAlwaysMissed;
  // The dodge flag outranks kHitSure, and the answer is a plain 0 with no other bit set.
  EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, Object::kHitSure, false), 0u);
  target_.flags = 0;
  attacker_.hitCount = 0;
  // The numbers of the last case still stand: accuracy 90 against evasion 50, DEX 0 against AGL
  // 99. With a draw of 99 a rolled check would miss, since 99 is not below 40 and DEX 0 cannot
  // reach AGL 99, so the hit can only come from the stun.
  targetStatus_.stunTurns = 1;
  drawCount_ = 0;
  draws_ = {99};
  EXPECT_NE(attacker_.CheckHit(&target_, &skill_, 0, false) & HitEntry::kHit, 0u);
  EXPECT_EQ(drawCount_, 1u);  // the critical roll only
}

TEST_F(HitTest, EveryTargetOfAnActionKeepsItsStoredFlags) {
  // The objects are built on raw Status pointers, so each status lives in its own allocation that
  // stays put while the vector grows. The statuses are declared before the targets and therefore
  // outlive them.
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
    // Against a critical rate of 50 a draw of 10 is critical and 90 is not, so even targets are
    // critical and every third one is guarding. Target 0 gets both marks and target 1 neither,
    // which lets a mixed-up entry show in the comparison below.
    draws_ = {0, i % 2 == 0 ? 10u : 90u};  // the DEX roll, then the critical roll
    first.push_back(attacker_.CheckHit(targets.back().get(), &skill_, 0, false));
  }
  EXPECT_EQ(first[0], HitEntry::kHit | HitEntry::kCritical | HitEntry::kTargetGuarding);
  EXPECT_EQ(first[1], HitEntry::kHit);
  drawCount_ = 0;
  // With the last argument true, CheckHit looks the target up among the stored entries and returns
  // its flags. It rolls nothing and adds no entry, so the draw count stays 0 and hitCount stays
  // 40.
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(attacker_.CheckHit(targets[i].get(), &skill_, 0, true), first[i]) << i;
  EXPECT_EQ(drawCount_, 0u);
  EXPECT_EQ(attacker_.hitCount, 40u);

  // Null target or skill, or no check, answer 0.
  Object fresh(&attackerStatus_, kCharaMarker);
  EXPECT_EQ(fresh.CheckHit(nullptr, &skill_, 0, false), 0u);
  EXPECT_EQ(fresh.CheckHit(&target_, nullptr, 0, false), 0u);
  // This object has made no check yet, so asking for a stored result finds no entry and gives 0
  // instead of rolling a new one.
  EXPECT_EQ(fresh.CheckHit(&target_, &skill_, 0, true), 0u);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, nullptr, 0, -1, 0.0f, 0, 0), Object::kHitMissed);
}

TEST_F(HitTest, AFieldHitIdWaitsForItsInterval) {
  battles_.turnBattleActive = 0;
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 10, 0, 0};
  // The hit id 5 and the interval 1.0 come after the flags argument. The hit that lands takes the
  // id for that long, so the same id is refused directly afterwards while id 6, which has its own
  // wait, lands at once.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 990);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 6, 1.0f, 0, 0), Object::kHitApplied);
  // Two steps of 0.5 add up to the interval of 1.0. After the first, id 5 is still held; after the
  // second it is free again. Three hits of 10 have landed by then, which takes the HP from 1000 to
  // 970.
  target_.Update(0.5f);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitMissed);
  target_.Update(0.5f);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 970);

  // An evading target wards the hit off: the first block is reported once, a player-side
  // attacker's every block shows a miss; the hit id is still held.
  target_.results.Clear();
  target_.flags = Object::kFlagWarded;
  attacker_.charaKind = Object::kKindPlayer;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 7, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 8, 1.0f, 0, 0), Object::kHitMissed);
  // Two blocked hits give three results: the first block adds the evade report and a miss, the
  // second only a miss.
  ASSERT_EQ(target_.results.GetCount(), 3u);
  EXPECT_EQ(target_.results[0].result.kind, Object::kResultFieldEvade);
  EXPECT_EQ(target_.results[1].result.kind, Object::kResultMiss);
  EXPECT_EQ(target_.results[2].result.kind, Object::kResultMiss);
  EXPECT_NE(target_.flags & Object::kFlagGuard, 0u);
  target_.flags = 0;
  // The ward is gone, but id 7 was taken by the blocked hit and no Update has run since, so the
  // wait alone refuses this one.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 7, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(targetStatus_.hp, 970);

  // The leader's avoid window wards off alike: its first blocked hit is reported and received as
  // an avoided hit, later ones only as misses, until the window's bits are cleared.
  target_.results.Clear();
  target_.receivedHitCount = 0;
  target_.avoidFlags = Object::kAvoiding;
  // Ids 9 and 10 have not been used before, so the avoid window and not a running wait turns these
  // hits away.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 9, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 10, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(targetStatus_.hp, 970);
  ASSERT_EQ(target_.receivedHitCount, 1u);
  EXPECT_EQ(target_.receivedHits[0].kind, Object::kHitAvoided);
  EXPECT_EQ(target_.receivedHits[0].attacker, &attacker_);
  // The first avoided hit adds kAvoidEnded and leaves kAvoiding set. That is why the second hit is
  // still blocked but no longer recorded in receivedHits.
  EXPECT_EQ(target_.avoidFlags, Object::kAvoiding | Object::kAvoidEnded);
  EXPECT_EQ(target_.flags & Object::kFlagGuard, 0u);
  target_.avoidFlags = 0;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 11, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 960);
}

// Unlike a warded hit, a hit refused by kFlagCannotBeHit leaves no result to show and does not
// take its hit id.
TEST_F(HitTest, AFieldTargetThatCannotBeHitTakesOnlyReplayedHits) {
  battles_.turnBattleActive = 0;
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 10, 0, 0};
  target_.flags = Object::kFlagCannotBeHit;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(targetStatus_.hp, 1000);
  EXPECT_TRUE(target_.results.IsEmpty());
  // A replayed hit passes the flag, and its id was not taken by the refused one.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitReflected, 5, 1.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(targetStatus_.hp, 990);
}

TEST_F(HitTest, TwoDamageEntriesShowAsOneResultWithTheirSum) {
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 30, 0, 0};
  skill_.effects[1] = {24, 0, 12, 0, 0};
  // The last argument reaches the shown result as its flags, checked below with 0x8. The hit id of
  // -1 is what these tests pass in a turn battle, where no wait between hits is involved.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0x8), Object::kHitApplied);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  const DamageResult& shown = target_.results[0].result;
  // The first entry keeps its own number as the main value and the second is attached as an extra
  // with id 0. Only HP and damageDealt carry the sum: 30 + 12 = 42, so 1000 falls to 958.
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

TEST_F(HitTest, EveryDamageEntryCountsItsExtrasIntoTheHit) {
  // Two equal physical entries, each with half again as element-3 extra damage (no draws: both
  // entries come out the same).
  skill_.effects[1] = {12, 0, 100, 0, 0};
  skill_.effects[2] = {21, 0, 3, 50, 0};
  attackerStatus_.str = 80;
  targetStatus_.def = 40;
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0), Object::kHitApplied);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  const DamageResult& shown = target_.results[0].result;
  int32_t element = 0;
  // The extras can also hold the damage of a merged entry, so the element part is picked by its id
  // and not by its position.
  for (uint32_t i = 0; i < shown.extraCount; ++i) {
    if (shown.extras[i].id == 3) element = shown.extras[i].amount;
  }
  // Both parts must be above 0 before the sum is compared, or a hit that dealt nothing would
  // satisfy the equation as 0 = 2 * 0.
  ASSERT_GT(shown.value, 0);
  ASSERT_GT(element, 0);
  EXPECT_EQ(1000 - targetStatus_.hp, 2 * (shown.value + element));
}

TEST_F(HitTest, AHarmfulHitThatChangesNothingShowsAMissOnTheFieldToo) {
  // A skill whose only entry is a harmful condition the target takes nothing from.
  skill_.kind = 0;
  // The first value of the condition entry is its chance. At 0 it is never added, and since the
  // skill has no other entry the hit changes nothing. It therefore counts as missed in spite of
  // kHitSure.
  skill_.effects[0] = {31, 0, 0, 0, 0};
  for (const uint8_t turn : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(turn));
    battles_.turnBattleActive = turn;
    target_.results.Clear();
    // A field hit needs an id of its own.
    EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, 9 + turn, 0.0f, 0, 0), Object::kHitMissed);
    ASSERT_EQ(target_.results.GetCount(), 1u);
    EXPECT_EQ(target_.results[0].result.kind, Object::kResultMiss);
  }
}

TEST_F(HitTest, OverkillNeedsTheConstantsShareOfTheHp) {
  // The two limits differ at the boundary. With HP left, reaching the limit is enough: 2 * 120 =
  // 240 is an overkill and 239 is not. From 0 HP the damage must pass 50 % of 1000, so 501 counts
  // and 500 does not.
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
  // The HP stop at 0 and do not go to -120, so the overkill has to be judged from the HP before
  // the hit.
  EXPECT_EQ(targetStatus_.hp, 0);
  EXPECT_TRUE(target_.lastHitOverkill);
  attacker_.hitCount = 0;
  skill_.effects[0].a = 239;
  targetStatus_.hp = 120;
  target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0);
  // The mark describes the latest hit only. This second hit also kills, but it clears the mark
  // that the first one set.
  EXPECT_FALSE(target_.lastHitOverkill);
}

// What the battle chara hears through the flow link: (kind, flags) per call.
std::vector<std::pair<int32_t, uint32_t>>* gHeard = nullptr;
// Keeps the kind and the flags of each call in the order they arrive and drops the other
// arguments. It writes through gHeard unchecked, so it may only be installed while a fixture has
// set that pointer.
void HitsHeard(tenvo::battle::Chara*, Object*, int32_t kind, uint32_t flags, int32_t) { gHeard->emplace_back(kind, flags); }
// Gives a non-null address to stand for a battle chara. The storage is a plain int, so the pointer
// may be passed around and compared but never read as a Chara.
tenvo::battle::Chara* HitsFakeChara() {
  static int storage = 0;
  return reinterpret_cast<tenvo::battle::Chara*>(&storage);
}

// Adds a recording flow link to HitTest and gives the target a battle chara, so tests can check
// which onHit calls a hit makes, in which order and with which flags.
class HitLinkTest : public HitTest {
 protected:
  void SetUp() override {
    HitTest::SetUp();
    gHeard = &heard_;
    link_.onHit = &HitsHeard;
    // The link is a member of the fixture, and gHeard is already set when it is installed.
    // TearDown takes the link out again before either of them goes away.
    tenvo::battle::InstallFlowLink(&link_);
    target_.battleChara = HitsFakeChara();
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    gHeard = nullptr;
    HitTest::TearDown();
  }
  // Counts the calls of one kind whatever their flags were. Tests that care about flags or order
  // read heard_ directly.
  uint32_t Heard(int32_t kind) const {
    uint32_t n = 0;
    for (const auto& [k, flags] : heard_) n += k == kind ? 1 : 0;
    return n;
  }

  tenvo::battle::FlowLink link_;
  std::vector<std::pair<int32_t, uint32_t>> heard_;
};

TEST_F(HitLinkTest, TheHitHookAndTheEvadedRecordFollowEveryCheckedHit) {
  // A craft that lands: the evade record is cleared and the hook runs once with the entry's flags.
  skill_.effects[1] = {24, 0, 10, 0, 0};
  draws_ = {0, 99};  // DEX 0 against AGL 0 lands; no critical
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, -1, 0.0f, 0, 0), Object::kHitApplied);
  EXPECT_EQ(Heard(Object::kOnHitNotEvaded), 1u);
  ASSERT_EQ(Heard(Object::kOnHitAttackHook), 1u);
  for (const auto& [kind, flags] : heard_) {
    if (kind == Object::kOnHitAttackHook) {
      EXPECT_EQ(flags, HitEntry::kHit);
    }
  }
  // A miss records the evasion and runs no hook.
  heard_.clear();
  attacker_.hitCount = 0;
  targetStatus_.agl = 1;
  // One draw is enough: DEX 0 rolls 0, which is below AGL 1, and a miss takes no critical roll.
  draws_ = {0};
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, -1, 0.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(Heard(Object::kOnHitEvaded), 1u);
  EXPECT_EQ(Heard(Object::kOnHitAttackHook), 0u);
}

TEST_F(HitLinkTest, AReflectingConditionNullifiesTheHitAndQueuesIt) {
  // The last argument of Add is the value of the condition. It comes back below as the power of
  // the queued entry, 80.
  tenvo::battle::ConditionEntry* reflect = target_.conditions.Add(17, 100, 2, 80);
  reflect->level = 1;
  draws_ = {0, 99};
  // The roll itself lands, so the entry carries kHit. The condition then takes the effects away,
  // which is why the call answers kHitMissed while the HP stay at 1000.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, -1, 0.0f, 0, 0), Object::kHitMissed);
  EXPECT_EQ(targetStatus_.hp, 1000);
  ASSERT_EQ(target_.reflectQueue.GetCount(), 1u);
  EXPECT_EQ(target_.reflectQueue[0].skill, &skill_);
  EXPECT_EQ(target_.reflectQueue[0].power, 80);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, DamageResult::kKindGuard);
  EXPECT_EQ(target_.results[0].source, nullptr);
  const uint32_t entry = HitEntry::kHit | HitEntry::kDefended | HitEntry::kReflected;
  // Comparing the whole list fixes the order as well as the count: the not-evaded call comes first
  // with flags 0, then the attack hook with the complete entry flags.
  EXPECT_EQ(heard_, (std::vector<std::pair<int32_t, uint32_t>>{{Object::kOnHitNotEvaded, 0}, {Object::kOnHitAttackHook, entry}}));
}

TEST_F(HitLinkTest, AKillingHitIsRecordedAsDefeatAndOverkill) {
  skill_.kind = 0;
  const struct {
    int32_t damage;
    uint32_t overkills;
  } cases[] = {{240, 1}, {239, 0}};
  for (const auto& c : cases) {
    heard_.clear();
    attacker_.hitCount = 0;
    targetStatus_.hp = 120;
    skill_.effects[0] = {24, 0, c.damage, 0, 0};
    EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0x8), Object::kHitApplied);
    // Both hits kill from 120 HP and count as one defeat. Only 240, twice the HP left, also
    // records an overkill; 239 falls one short.
    EXPECT_EQ(Heard(Object::kRecordOverkill), c.overkills) << c.damage;
    EXPECT_EQ(Heard(Object::kRecordDefeated), 1u) << c.damage;
  }
}

TEST_F(HitTest, AccuracyAndCriticalConditionsJoinTheRolls) {
  attackerStatus_.accuracy = 30;
  targetStatus_.evasion = 30;
  // The attacker's condition 10 aims 10 better: the accuracy roll of 10 comes first.
  attacker_.conditions.Add(10, 100, 2, 10);
  // Accuracy 30 + 10 against evasion 30 leaves 10 in the attacker's favour, and 9 is below it. The
  // hit is settled there without a DEX roll, so 99 goes to the critical roll.
  draws_ = {9, 99};
  EXPECT_NE(attacker_.CheckHit(&target_, &skill_, 0, false) & HitEntry::kHit, 0u);
  EXPECT_TRUE(Traced("| rand(9) < 命中率(10) = hit"));
  // The target's condition 8 dodges by its second value.
  attacker_.hitCount = 0;
  // The condition's second value lifts evasion to 60, while the attacker's condition 10 still
  // holds accuracy at 40. The gap of 20 is the limit in the trace, so a draw of 19 dodges.
  target_.conditions.Add(8, 100, 2, 0)->value2 = 30;
  draws_ = {19};
  EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, 0, false), 0u);
  EXPECT_TRUE(Traced("| rand(19) < 回避率(20) = miss"));
  // Condition 47 raises the critical rate by its value.
  attacker_.hitCount = 0;
  target_.conditions.entries.Clear();
  attacker_.conditions.Add(47, 100, 2, 60);
  // The target's conditions are cleared but the attacker still aims 10 better, so the 0 passes the
  // accuracy roll and no DEX roll follows. The second draw then meets a critical rate of 60: 59 is
  // critical, 60 is not.
  draws_ = {0, 59};
  EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, 0, false), HitEntry::kHit | HitEntry::kCritical);
  attacker_.hitCount = 0;
  draws_ = {0, 60};
  EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, 0, false), HitEntry::kHit);
}

TEST_F(HitTest, AFieldHitOnAReflectingStatusGoesBackAtItsShare) {
  // Constant 110: physical damage goes back at 50 %.
  Load(tenvo::datatable::kHolderConstantValue, {{"ConstantValue", 8, {Row().I32(0, 110).I32(4, 50)}, {}}});
  battles_.turnBattleActive = 0;
  skill_.kind = 0;
  skill_.effects[0] = {3, 0, 100, 100, 0};  // field physical damage, power and rate 100
  attackerStatus_.str = 80;
  targetStatus_.def = 40;
  target_.statusLetters = Object::kReflectPhysical;
  // Without draws the hit would deal 135: the attacker takes 67, the target nothing.
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, 0, 5, 1.0f, 0, 0), Object::kHitReflectedBack);
  // Half of 135 is 67.5, and the fraction is dropped: 1000 - 67 = 933.
  EXPECT_EQ(attackerStatus_.hp, 933);
  EXPECT_EQ(targetStatus_.hp, 1000);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, DamageResult::kKindGuard);
  // A returned hit is never returned again; magical damage needs the other letter.
  attacker_.statusLetters = Object::kReflectPhysical;
  // The attacker now has the reflecting letter too, so kHitReflected alone stops the hit from
  // going back and forth without end.
  EXPECT_FALSE(attacker_.ReflectDamage(&target_, &skill_, Object::kHitReflected, 6, 1.0f));
  skill_.effects[0].id = 2;
  EXPECT_FALSE(target_.ReflectDamage(&attacker_, &skill_, 0, 7, 1.0f));
}

TEST_F(HitTest, EffectNinetyFourCancelsTheTargetsUnprotectedBuffs) {
  // Types 27 and 28 are buffs of group 1, 29 of group 3; type 5 is neither.
  auto group = [](uint32_t type, uint8_t listed) { return Row().U8(0, static_cast<uint8_t>(type)).U8(4, listed); };
  Load(tenvo::datatable::kHolderConditionInfo, {{"ConditionInfoTableData", 88, {}, {}},
                                                 {"ConditionTypeParam", 8, {group(27, 1), group(28, 1), group(29, 3)}, {}}});
  const struct {
    int32_t chance;
    bool guardedByCondition43;
    std::vector<uint32_t> draws;
    uint32_t flags;
    std::vector<uint32_t> left;
  } cases[] = {
      {0, false, {0, 99}, HitEntry::kHit | HitEntry::kBuffsCancelled | HitEntry::kTargetGuarding, {28, 5}},
      {60, false, {0, 99, 59}, HitEntry::kHit | HitEntry::kBuffsCancelled | HitEntry::kTargetGuarding, {28, 5}},
      {60, false, {0, 99, 60}, HitEntry::kHit | HitEntry::kTargetGuarding, {27, 28, 29, 5}},
      {0, true, {0, 99}, HitEntry::kHit | HitEntry::kTargetGuarding, {27, 28, 29, 5, 43}},
  };
  for (const auto& c : cases) {
    attacker_.hitCount = 0;
    target_.conditions.entries.Clear();
    // The defending flag puts kTargetGuarding into the expected flags of every case, so a
    // cancelled buff must add its bit without disturbing this one.
    target_.flags = Object::kFlagDefending;
    for (const uint32_t type : {27u, 28u, 29u, 5u}) target_.conditions.Add(type, 100, 3, 10);
    // Entry 1 is type 28. Being innate it survives the cancelling although it belongs to the same
    // group as 27, which leaves 28 and 5.
    target_.conditions.entries[1].flags = tenvo::battle::ConditionEntry::kInnate;
    if (c.guardedByCondition43) target_.conditions.Add(43, 100, 3, 0);
    // The first value is the chance. A chance of 0 cancels without any roll, while 60 takes one
    // more draw after the critical roll: 59 succeeds and 60 fails. Condition 43 on the target
    // prevents the cancelling and stays in the list itself.
    skill_.effects[1] = {94, 0, c.chance, 0, 0};
    draws_ = c.draws;
    EXPECT_EQ(attacker_.CheckHit(&target_, &skill_, 0, false), c.flags) << c.chance << c.guardedByCondition43;
    std::vector<uint32_t> left;
    for (const tenvo::battle::ConditionEntry& entry : target_.conditions.entries) left.push_back(entry.type);
    EXPECT_EQ(left, c.left) << c.chance << c.guardedByCondition43;
  }
}

// Answers yes for bonus kind 7 alone, whichever chara is asked about, so no other AT bonus can
// influence the hit.
bool HitsForceBonus(const tenvo::battle::Chara*, int32_t kind, int32_t* value) {
  *value = 0;
  return kind == 7;
}

TEST_F(HitLinkTest, AnAtBonusOfSevenForcesOneConditionOfAShuffledList) {
  Load(tenvo::datatable::kHolderConditionInfo,
       {{"ConditionInfoTableData",
         88,
         {Row().I32(0, 2).Str(8, "cond2").I32(16, 1).I32(24, 3).Flags(80, "").I32(28, 10),
          Row().I32(0, 5).Str(8, "cond5").I32(16, 1).I32(24, 3).Flags(80, "").I32(28, 10)},
         {}},
        {"ConditionTypeParam", 8, {}, {}}});
  link_.atBonus = &HitsForceBonus;
  // SetUp installed the link before atBonus was filled in, so it is installed again with the new
  // function.
  tenvo::battle::InstallFlowLink(&link_);
  // HitsFakeChara returns the same address each time, so attacker and target share one handle
  // here. That does no harm, because HitsForceBonus does not look at the chara.
  attacker_.battleChara = HitsFakeChara();
  skill_.kind = 0;
  skill_.effects[0] = {24, 0, 10, 0, 0};
  // Draws of 0 shuffle {1, 2, 5, 6, 7, 8, 3, 9} into {2, 5, ...}: type 2 comes first and lands.
  draws_ = {};
  EXPECT_EQ(target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0), Object::kHitApplied);
  // Types 2 and 5 both have a row in the condition table. Type 5 still stays away, since the list
  // is left as soon as one condition has landed.
  EXPECT_TRUE(target_.conditions.Has(2));
  EXPECT_FALSE(target_.conditions.Has(5));
  EXPECT_EQ(targetStatus_.hp, 990);
}

// The play data a damaging hit marks: tactical bonuses 8 (an art on a weakness) and 6 (overkill),
// and the damage-taken mark.
class HitTacticsTest : public HitTest {
 protected:
  // This id ties the target to its tables: the name row with id 40 carries the text "weak", which
  // is also the key of the status row holding the element rates.
  static constexpr uint16_t kTargetId = 40;
  void SetUp() override {
    HitTest::SetUp();
    // The target's row is weak to element 1 (150 %) and plain against element 2.
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kTargetId).Str(64, "weak")}, {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "weak").U16(350, 150).U16(352, 100)}, {}}});
    Load(tenvo::datatable::kHolderBattleSys, {tactical_bonus_test::Section()});
    targetStatus_.chrId = kTargetId;
    attacker_.charaKind = Object::kKindPartyMember;
    // A magical damage entry without power makes the skill a damaging art; the fixed 50 is the
    // damage.
    skill_.kind = 4;
    // Element 1 is the one the target's row sets to 150 %, so by default the skill strikes the
    // weakness.
    skill_.element = 1;
    skill_.effects[0] = {15, 0, 0, 0, 0};
    skill_.effects[1] = {24, 0, 50, 0, 0};
  }
  // One sure hit of the skill; the bonus counters 8 and 6 afterwards.
  std::pair<uint32_t, uint32_t> Hit() {
    attacker_.hitCount = 0;
    // The counters keep growing over the cases of a test, so the values before the hit are kept
    // and only the difference is returned, weakness first and overkill second.
    const uint32_t weakness = save_.tacticalBonuses[8].times;
    const uint32_t overkill = save_.tacticalBonuses[6].times;
    target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, -1, 0.0f, 0, 0);
    return {save_.tacticalBonuses[8].times - weakness, save_.tacticalBonuses[6].times - overkill};
  }
};

TEST_F(HitTacticsTest, AnArtOnAWeaknessCountsItsBonusForTheUnguestedPartyOnly) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t element;
    uint32_t attackerKind;
    bool guest;
    uint32_t startFlags;
    uint32_t counted;
  };
  const Case cases[] = {
      {"party art on the weakness", 4, 1, Object::kKindPartyMember, false, 0, 1},
      {"plain element", 4, 2, Object::kKindPartyMember, false, 0, 0},
      {"a craft", 2, 1, Object::kKindPartyMember, false, 0, 0},
      {"a guest's art", 4, 1, Object::kKindPartyMember, true, 0, 0},
      {"a monster's art", 4, 1, kMonsterKind, false, 0, 0},
      {"a battle without tactics", 4, 1, Object::kKindPlayer, false, 1u << 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skill_.kind = c.kind;
    skill_.element = c.element;
    attacker_.charaKind = c.attackerKind;
    attacker_.guest = c.guest;
    battles_.startFlags = c.startFlags;
    targetStatus_.hp = 1000;
    // In each case the same 50 damage lands, as the next check shows, so a count of 0 comes from
    // the bonus rules and not from a hit that failed.
    EXPECT_EQ(Hit().first, c.counted);
    EXPECT_EQ(targetStatus_.hp, 950);
  }
  battles_.startFlags = 0;
}

TEST_F(HitTacticsTest, AnOverkillCountsItsBonusUnlessTheBattleHasNoTactics) {
  skill_.kind = 0;
  skill_.effects[1].a = 240;  // twice the 120 HP left: an overkill
  targetStatus_.hp = 120;
  EXPECT_EQ(Hit().second, 1u);
  EXPECT_TRUE(target_.lastHitOverkill);
  // The HP must be refilled before each hit. From 0 HP the other limit would apply, and 240 is not
  // above 500, so it would be no overkill.
  targetStatus_.hp = 120;
  skill_.effects[1].a = 239;
  EXPECT_EQ(Hit().second, 0u);
  battles_.startFlags = 1u << 19;
  targetStatus_.hp = 120;
  skill_.effects[1].a = 240;
  EXPECT_EQ(Hit().second, 0u);
  // Without tactics only the counter stays still; the overkill mark on the target is set as
  // before.
  EXPECT_TRUE(target_.lastHitOverkill);
  battles_.startFlags = 0;
}

TEST_F(HitTacticsTest, DamageToThePlayersSideMarksThePlayData) {
  struct Case {
    const char* name;
    bool turn;
    uint32_t targetKind;
    bool marked;
  };
  // The two battle kinds differ in whom they watch: a turn battle marks damage to a party member,
  // while on the field damage to a party member leaves no mark and damage to the player does.
  const Case cases[] = {
      {"turn battle, party member hit", true, Object::kKindPartyMember, true},
      {"turn battle, monster hit", true, kMonsterKind, false},
      {"field, the player hit", false, Object::kKindPlayer, true},
      {"field, a party member hit", false, Object::kKindPartyMember, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save_.damageTaken = false;
    battles_.turnBattleActive = c.turn ? 1 : 0;
    attacker_.charaKind = kMonsterKind;
    target_.charaKind = c.targetKind;
    targetStatus_.hp = 1000;
    // Every case uses hit id 7 again, so the first wait slot is emptied to keep an earlier case
    // from blocking the hit.
    target_.hitCooldowns[0] = Object::HitCooldown{};
    target_.ApplySkillHit(&attacker_, &skill_, Object::kHitSure, 7, 0.0f, 0, 0);
    EXPECT_EQ(targetStatus_.hp, 950);
    EXPECT_EQ(save_.damageTaken, c.marked);
  }
  battles_.turnBattleActive = 1;
}

class BravePointsTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    std::vector<Row> rows;
    // Each constant holds its own id as its value, so the points gained tell directly which
    // constant was read: 59 points mean constant 59.
    for (const int32_t id : {52, 54, 55, 56, 58, 59, 60, 61}) rows.push_back(Row().I32(0, id).I32(4, id));
    rows.push_back(Row().I32(0, 99).I32(4, 0));
    Load(tenvo::datatable::kHolderConstantValue, {{"ConstantValue", 8, rows, {}}});
    // The battles only borrow the gauge, which belongs to this fixture, so TearDown clears the
    // pointer before hud_ is destroyed.
    battles_.hud = &hud_;
  }
  void TearDown() override {
    battles_.hud = nullptr;
    RulesFixture::TearDown();
  }
  tenvo::battle::Hud hud_;
};

TEST_F(BravePointsTest, HitsFillTheGaugeBySidesAndKills) {
  // A null second argument is what makes this a map object in these tests. It shares targetStatus_
  // with target_, and its chara kind is 0 in the cases that use it.
  Object mapObject(&targetStatus_, nullptr);
  const struct {
    bool turn;
    uint32_t attackerKind;
    uint32_t targetKind;
    bool mapTarget;
    bool killed;
    int32_t points;
  } cases[] = {
      {false, Object::kKindPlayer, kMonsterKind, false, false, 54},
      {false, Object::kKindPlayer, kMonsterKind, false, true, 55},
      {false, Object::kKindPlayer, 0, true, true, 52},
      {false, kMonsterKind, Object::kKindPlayer, false, false, 56},
      {false, Object::kKindPartyMember, kMonsterKind, false, false, 0},
      {true, Object::kKindPartyMember, kMonsterKind, false, false, 59},
      {true, Object::kKindPartyMember, kMonsterKind, false, true, 60},
      {true, Object::kKindPartyMember, 0, true, true, 61},
      {true, kMonsterKind, Object::kKindPartyMember, false, false, 56},
      {true, kMonsterKind, kMonsterKind, false, false, 0},
  };
  // The side of the attacker and the battle kind choose the constant. A kill by the player on the
  // field reads 55 and one in a turn battle 60, a broken map object 52 or 61. Being hit by a
  // monster gives 56 in both, and a party member's field hit or a monster striking a monster gives
  // nothing.
  for (const auto& c : cases) {
    battles_.turnBattleActive = c.turn ? 1 : 0;
    hud_.bravePoints = 0;
    attacker_.charaKind = c.attackerKind;
    Object& target = c.mapTarget ? mapObject : target_;
    target.charaKind = c.targetKind;
    target.AddBravePoints(&attacker_, c.killed);
    EXPECT_EQ(hud_.bravePoints, c.points) << c.turn << " " << c.attackerKind << " " << c.targetKind << c.killed;
  }
  // The gauge holds 500 at most; the battle's no-tactics start flag gives nothing; no attacker,
  // nothing.
  battles_.turnBattleActive = 1;
  attacker_.charaKind = Object::kKindPartyMember;
  target_.charaKind = kMonsterKind;
  hud_.bravePoints = 480;
  target_.AddBravePoints(&attacker_, true);
  // A kill in a turn battle is worth 60, so 480 would become 540 and is cut to 500.
  EXPECT_EQ(hud_.bravePoints, 500);
  hud_.bravePoints = 0;
  battles_.startFlags = 1u << 19;
  target_.AddBravePoints(&attacker_, true);
  target_.AddBravePoints(nullptr, true);
  EXPECT_EQ(hud_.bravePoints, 0);
  battles_.startFlags = 0;
}

// The attack mode that BraveModeHeard reports to the flow link. It is set anew for each case and
// put back to 0 at the end of the test.
int32_t gBraveMode = 0;
int32_t BraveModeHeard(const tenvo::battle::Manager&) { return gBraveMode; }

TEST_F(BravePointsTest, ABurstHalvesWhatThePlayerSideEarns) {
  tenvo::battle::FlowLink link;
  link.braveAttackMode = &BraveModeHeard;
  tenvo::battle::InstallFlowLink(&link);
  battles_.turnBattleActive = 1;
  attacker_.charaKind = Object::kKindPartyMember;
  target_.charaKind = kMonsterKind;
  // The kill is worth 60 each time. Only mode 4 halves it to 30; mode 5 pays in full again, so the
  // rule is tied to that one mode and not to every mode above 0.
  for (const auto& [mode, points] : {std::pair{0, 60}, std::pair{4, 30}, std::pair{5, 60}}) {
    gBraveMode = mode;
    hud_.bravePoints = 0;
    target_.AddBravePoints(&attacker_, true);
    EXPECT_EQ(hud_.bravePoints, points) << mode;
  }
  // The link is a local variable of this test, so it has to be taken out before the function
  // returns.
  tenvo::battle::InstallFlowLink(nullptr);
  gBraveMode = 0;
}

}  // namespace
}  // namespace battle_object_hits_test
