// The brave attack on listed charas: which hits start one, the partner search and its order, the
// cost rule for a partner that cannot act, one start per turn, the steps from the opening to the
// end with and without a choice, the participants, the chase's targets, the points after a pick,
// and the brave gauge's angles and block effects.
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/turn/battleflow_skip_action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/brave/battleflow_brave_cutin.h"
#include "battleflow/chara/battleflow_chara.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_test {
namespace {

using tenvo::battle::BraveAttack;
using tenvo::battle::BraveGauge;
using tenvo::battle::Chara;

// Condition id that Overdrive() adds; the cases below expect it to make a plain hit count and to
// move a partner forward.
constexpr uint32_t kOverdrive = 53;
// Both costs are loaded as constant rows in SetUp, so the point cases can sit exactly on or one
// below a limit.
constexpr int32_t kBurstCost = 200;
constexpr int32_t kRushCost = 100;

class BraveAttackTest : public TurnFixture {
 protected:
  // brave_ and skip_ are members of this fixture and reach the battle through raw pointers. Rows
  // 50 and 51 of the constants carry the rush and burst costs that the code under test reads.
  void SetUp() override {
    TurnFixture::SetUp();
    battles_.braveAttack = &brave_;
    battles_.skipAction = &skip_;
    LoadConstants({{50, kRushCost}, {51, kBurstCost}});
  }
  void TearDown() override {
    // The cut-in goes first, while the base fixture is still set up. The two pointers are then
    // cleared so that the battle does not keep the addresses of members about to die.
    brave_.DestroyCutin();
    battles_.braveAttack = nullptr;
    battles_.skipAction = nullptr;
    TurnFixture::TearDown();
  }
  // A party chara acting this turn, a foe and an able partner.
  void MakeTrio() {
    // The last argument is the delay that the partner search and the chase compare, so mate_ is
    // the lone party candidate beside hero_.
    hero_ = MakeTurnTaker(1, kParty, 10.0f);
    foe_ = MakeTurnTaker(2, kMonster, 20.0f);
    mate_ = MakeTurnTaker(3, kParty, 30.0f);
    battles_.actingChara = hero_;
  }
  // `attacker` hits `target` in this turn (or `turnsAgo` turns before), critically when asked.
  void Hit(Chara* attacker, Chara* target, bool critical, int32_t turnsAgo = 0) {
    // A hit has two halves: the damage record lies with the target and tells the turn, while the
    // hit entry lies with the attacker's object and tells whether it was critical.
    target->AddDamageRecord(attacker->GetObject(), 1, Chara::kHitFlagLanded);
    // The stamp is set by hand on the newest record: with an action count of 8, turnsAgo 1 gives
    // 7, which is a hit of the turn before.
    target->damageRecords[target->damageRecords.GetCount() - 1].stamp = battles_.actionCount - turnsAgo;
    tenvo::battle::Object* object = attacker->GetObject();
    // The entry at index 0 is overwritten and the count set to 1, so a second call replaces the
    // first hit entry, whereas the damage records on the targets pile up.
    object->hits[0] = tenvo::battle::HitEntry{critical ? tenvo::battle::HitEntry::kCritical : 1u, 0, target->GetObject()};
    object->hitCount = 1;
    // Just the first target is listed here. A test that needs a second one has to add it itself,
    // as the chase test does.
    if (attacker->targets.IsEmpty()) attacker->targets.Add(tenvo::battle::TargetEntry{target, 0, 0});
  }
  static void Overdrive(Chara* chara) { chara->GetObject()->conditions.Add(kOverdrive, 100, 3, 0); }
  // Condition 2 is what the tests use for a chara that cannot act; the chara stays alive and
  // remains a candidate for partner.
  static void Disable(Chara* chara) { chara->GetObject()->conditions.Add(2, 100, 3, 0); }

  BraveAttack brave_;
  tenvo::battle::SkipAction skip_;
  Chara* hero_ = nullptr;
  Chara* foe_ = nullptr;
  Chara* mate_ = nullptr;
};

TEST_F(BraveAttackTest, OnlyQualifyingHitsOfThisTurnOnLivingTargetsStartOne) {
  struct Case {
    const char* name;
    bool critical;
    bool stunned;
    bool overdrive;
    bool killed;
    int32_t turnsAgo;
    bool acting;
    bool expected;
  };
  // The third row is the reference, a critical of this turn by the acting chara. The rows after
  // the stunned one each change one thing about it and lose the start; the rows around it show
  // that overdrive or a stunned target makes up for a missing critical.
  const Case cases[] = {
      {"plain hit", false, false, false, false, 0, true, false},
      {"plain hit in overdrive", false, false, true, false, 0, true, true},
      {"critical", true, false, false, false, 0, true, true},
      {"stunned target", false, true, false, false, 0, true, true},
      {"critical that kills", true, false, false, true, 0, true, false},
      {"critical of an earlier turn", true, false, false, false, 1, true, false},
      {"critical of a chara not acting", true, false, false, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Status, records and conditions sit on the charas, and the one-start-per-turn mark on brave_,
    // so both are reset before each row. Otherwise a row would see what the one before it left.
    battles_.RemoveAllCharas();
    brave_.ClearTurn();
    MakeTrio();
    Hit(hero_, foe_, c.critical, c.turnsAgo);
    if (c.stunned) StatusOf(foe_).stunTurns = 1;
    if (c.overdrive) Overdrive(hero_);
    if (c.killed) StatusOf(foe_).hp = 0;
    // The hit still belongs to hero_ and hero_ is still the one asked about; just the turn is
    // somebody else's.
    if (!c.acting) battles_.actingChara = mate_;
    EXPECT_EQ(brave_.CanStart(hero_, false), c.expected);
  }
}

TEST_F(BraveAttackTest, AFirstStrikeNeedsALivingOpponentAndAPartner) {
  MakeTrio();
  // With true as the second argument neither an acting chara nor a hit is needed: nobody has
  // struck in this test and the start is allowed all the same.
  battles_.actingChara = nullptr;
  EXPECT_TRUE(brave_.CanStart(hero_, true));
  StatusOf(foe_).hp = 0;
  EXPECT_FALSE(brave_.CanStart(hero_, true));
  // The hp is put back before the next check, so each refusal has a single cause: first the dead
  // foe, then the dead partner, then the start flag.
  StatusOf(foe_).hp = 10;
  StatusOf(mate_).hp = 0;
  EXPECT_FALSE(brave_.CanStart(hero_, true));
  StatusOf(mate_).hp = 10;
  battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kNoPlayerCommands;
  EXPECT_FALSE(brave_.CanStart(hero_, true));
}

TEST_F(BraveAttackTest, ASecondQualifyingHitInOneTurnStartsNothing) {
  MakeTrio();
  Hit(hero_, foe_, true);
  ASSERT_TRUE(brave_.CanStart(hero_, false));
  // Start alone fills in the initiator and the partner and raises active; no cut-in has to exist
  // for that.
  brave_.Start(hero_, false, false);
  EXPECT_TRUE(brave_.active);
  EXPECT_EQ(brave_.initiator, hero_);
  EXPECT_EQ(brave_.partner, mate_);
  // Clearing active leaves started set, and it is started that refuses the next start in the same
  // turn.
  brave_.active = false;  // the first one has run its course
  EXPECT_FALSE(brave_.CanStart(hero_, false));
  // The next turn begins: the old hit is a turn old, a new one counts.
  battles_.BeginCharaTurn(hero_);
  EXPECT_FALSE(brave_.started);
  // The started mark is already clear here, so this refusal can come from the age of the hit
  // alone.
  EXPECT_FALSE(brave_.CanStart(hero_, false));
  Hit(hero_, foe_, true);
  EXPECT_TRUE(brave_.CanStart(hero_, false));
}

TEST_F(BraveAttackTest, APartnerThatCannotActLeavesOnlyAPaidBurst) {
  struct Case {
    const char* name;
    std::vector<uint32_t> flags;
    int32_t points;
    bool expected;
  };
  // With the partner disabled, a start needs flag 15 or 35 and the points for a burst: 200 are
  // enough, 199 are not. Flag 56 takes the burst away again even when 15 is set and 500 points are
  // there.
  const Case cases[] = {
      {"nothing unlocked", {}, 500, false},
      {"burst unlocked", {15}, kBurstCost, true},
      {"full burst unlocked", {35}, 500, true},
      {"burst short of points", {15}, kBurstCost - 1, false},
      {"chase only", {15, 56}, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battles_.RemoveAllCharas();
    brave_.ClearTurn();
    // The flags live in the scripts and not on the charas, so RemoveAllCharas does not touch them
    // and each row has to clear the last row's flags.
    for (const uint32_t flag : {15u, 35u, 56u}) scripts_->ClearScenarioFlag(flag);
    for (const uint32_t flag : c.flags) scripts_->SetScenarioFlag(flag);
    hud_.bravePoints = c.points;
    MakeTrio();
    Disable(mate_);
    Hit(hero_, foe_, true);
    EXPECT_EQ(brave_.CanStart(hero_, false), c.expected);
  }
}

TEST_F(BraveAttackTest, ThePartnerIsTheFirstOfEightByCanActOverdriveAndDelay) {
  hero_ = MakeTurnTaker(1, kParty, 10.0f);
  std::vector<Chara*> mates;
  // All nine start with the same delay, so that each later change to one of them is the sole
  // reason for a new winner.
  for (uint32_t i = 0; i < 9; ++i) mates.push_back(MakeTurnTaker(10 + i, kParty, 50.0f));
  // The ninth would be soonest but is never looked at.
  mates[8]->atDelay = 1.0f;
  EXPECT_EQ(brave_.FindPartner(hero_), mates[0]);
  // The lower delay wins; equal delays keep the list order.
  mates[3]->atDelay = 40.0f;
  mates[5]->atDelay = 40.0f;
  // mates[3] and mates[5] now tie at 40, and the earlier place in the list decides.
  EXPECT_EQ(brave_.FindPartner(hero_), mates[3]);
  // Overdrive comes before the delay, being able to act before both.
  Overdrive(mates[6]);
  // mates[6] still has delay 50 and beats mates[3] with 40, because overdrive is compared first.
  EXPECT_EQ(brave_.FindPartner(hero_), mates[6]);
  Disable(mates[6]);
  EXPECT_EQ(brave_.FindPartner(hero_), mates[3]);
  // Monsters never join; a fallen chara is no candidate and frees its place for the ninth.
  Chara* foe = MakeTurnTaker(30, kMonster, 0.0f);
  EXPECT_EQ(brave_.FindPartner(foe), nullptr);
  StatusOf(mates[3]).hp = 0;
  // With mates[3] gone the eight places go to 0, 1, 2 and 4 to 8. The ninth chara is looked at for
  // the first time, and its delay of 1 beats the 40 of mates[5].
  EXPECT_EQ(brave_.FindPartner(hero_), mates[8]);
}

TEST_F(BraveAttackTest, OpeningWithoutAChoiceRunsAnEmptyExecuteUntilTheCutinFinishes) {
  MakeTrio();
  Hit(hero_, foe_, true);
  brave_.Start(hero_, false, false);
  // No mode is picked on this cut-in, which is why mode is still 0 when the execute state is
  // requested.
  brave_.OpenCutin();
  brave_.RequestOpening();
  brave_.Update(0.1f);  // the opening script starts (it is missing here, so it has ended)
  brave_.Update(0.1f);
  EXPECT_EQ(brave_.stateMachine.GetRequestedState(), BraveAttack::kStateExecute);
  EXPECT_EQ(brave_.mode, 0);
  // The execute state has nothing to run but stays for as long as the cut-in has not finished;
  // these frames show that it does not end by itself.
  for (int frame = 0; frame < 3; ++frame) brave_.Update(0.1f);
  EXPECT_TRUE(brave_.active);
  EXPECT_EQ(brave_.stateMachine.GetCurrentState(), BraveAttack::kStateExecute);
  EXPECT_EQ(hero_->currentSkill, nullptr);  // nothing was prepared
  // RequestState just notes the wish. The cut-in's own update enters the finish state, and the
  // brave attack's next update then sees it, frees the cut-in and goes inactive, so the three
  // calls must keep this order.
  brave_.cutin->RequestState(tenvo::battle::Cutin::kStateFinish);
  brave_.cutin->Update(0.0f);
  brave_.Update(0.1f);
  EXPECT_FALSE(brave_.active);
  EXPECT_EQ(brave_.cutin, nullptr);
  EXPECT_EQ(brave_.stateMachine.GetRequestedState(), BraveAttack::kStateNone);
}

TEST_F(BraveAttackTest, ADeclinedChoiceEndsOnceTheCutinHasFinished) {
  MakeTrio();
  Hit(hero_, foe_, true);
  brave_.Start(hero_, false, false);
  brave_.OpenCutin();
  // Writing the mode straight into the cut-in stands for the player's or the time limit's
  // decision; it has to be there before the opening ends and the mode is taken over.
  brave_.cutin->chosenMode = tenvo::battle::kBraveModeDeclined;
  brave_.RequestOpening();
  for (int frame = 0; frame < 4; ++frame) brave_.Update(0.1f);
  EXPECT_EQ(brave_.stateMachine.GetCurrentState(), BraveAttack::kStateEnd);
  EXPECT_EQ(brave_.mode, tenvo::battle::kBraveModeDeclined);
  // The end state alone does not finish the attack: active stays up until the cut-in is done.
  EXPECT_TRUE(brave_.active);
  brave_.cutin->RequestState(tenvo::battle::Cutin::kStateFinish);
  brave_.cutin->Update(0.0f);
  brave_.Update(0.1f);
  EXPECT_FALSE(brave_.active);
  EXPECT_EQ(brave_.cutin, nullptr);
}

TEST_F(BraveAttackTest, ParticipantsAreTheInitiatorAndPartnerOrTheWholePartyInABurst) {
  MakeTrio();
  Chara* other = MakeTurnTaker(4, kParty, 40.0f);
  // The fields are filled by hand instead of through Start, so the check on active can be seen
  // apart from the checks on the chara.
  brave_.initiator = hero_;
  brave_.partner = mate_;
  brave_.mode = tenvo::battle::kBraveModeRush;
  EXPECT_FALSE(brave_.IsParticipant(hero_->actor));  // not active
  brave_.active = true;
  EXPECT_TRUE(brave_.IsParticipant(hero_->actor));
  EXPECT_TRUE(brave_.IsParticipant(mate_->actor));
  EXPECT_FALSE(brave_.IsParticipant(other->actor));
  EXPECT_FALSE(brave_.IsParticipant(foe_->actor));
  // Switching the mode is enough to let the fourth chara in. The foe stays out by its side, and a
  // dead chara drops out even if it is the initiator.
  brave_.mode = tenvo::battle::kBraveModeBurst;
  EXPECT_TRUE(brave_.IsParticipant(other->actor));
  EXPECT_FALSE(brave_.IsParticipant(foe_->actor));
  StatusOf(hero_).hp = 0;
  EXPECT_FALSE(brave_.IsParticipant(hero_->actor));
}

TEST_F(BraveAttackTest, TheChaseFollowsUpOnTheSoonestCountingTargetOrOnNothing) {
  MakeTrio();
  Chara* later = MakeTurnTaker(5, kMonster, 90.0f);
  Chara* sooner = MakeTurnTaker(6, kMonster, 5.0f);
  brave_.initiator = hero_;
  brave_.mode = tenvo::battle::kBraveModeChase;
  // Without targets the chase has none, not an empty entry.
  brave_.BuildTargets(mate_);
  EXPECT_TRUE(mate_->targets.IsEmpty());
  Hit(hero_, later, true);
  // Hit skips the target list once it has an entry, so the second target is added here. The list
  // is then later (delay 90) before sooner (delay 5), which tells a choice by delay from a choice
  // by position.
  hero_->targets.Add(tenvo::battle::TargetEntry{sooner, 0, 0});
  Hit(hero_, sooner, true);
  brave_.BuildTargets(mate_);
  // The chase ends up with one target although two count, and a rebuild replaces the old list
  // instead of adding to it.
  ASSERT_EQ(mate_->targets.GetCount(), 1u);
  EXPECT_EQ(mate_->targets[0].chara, sooner);
  // A target hit in an earlier turn no longer counts: the first entry stands in.
  sooner->damageRecords[sooner->damageRecords.GetCount() - 1].stamp -= 1;
  // Both records are now a turn old. Neither target counts, so the delay no longer matters and the
  // first entry wins in spite of its 90.
  later->damageRecords[later->damageRecords.GetCount() - 1].stamp -= 1;
  brave_.BuildTargets(mate_);
  ASSERT_EQ(mate_->targets.GetCount(), 1u);
  EXPECT_EQ(mate_->targets[0].chara, later);
}

TEST_F(BraveAttackTest, PickingAModeKeepsThePointsWithinTheGauge) {
  // A chase earns 100 points, so 430 would become 530 and is held at 500. The full burst is
  // charged the burst cost, 500 - 200 = 300, and a declined choice changes nothing.
  EXPECT_EQ(BraveAttack::PointsAfter(430, tenvo::battle::kBraveModeChase), 500);
  EXPECT_EQ(BraveAttack::PointsAfter(200, tenvo::battle::kBraveModeChase), 300);
  EXPECT_EQ(BraveAttack::PointsAfter(kRushCost, tenvo::battle::kBraveModeRush), 0);
  EXPECT_EQ(BraveAttack::PointsAfter(500, tenvo::battle::kBraveModeFullBurst), 500 - kBurstCost);
  EXPECT_EQ(BraveAttack::PointsAfter(300, tenvo::battle::kBraveModeDeclined), 300);
}

// Records the block effects the gauge plays; a slot stays playing once played.
class RecordingGaugeEffects final : public tenvo::battle::BraveGaugeEffects {
 public:
  struct Played {
    int32_t slot;
    vmath::Quat rotation;
    float scale;
  };
  // Since a played slot is reported as playing for good, a gauge that plays without asking first
  // would show up as an extra entry in played.
  bool IsPlaying(int32_t slot) override {
    for (const Played& p : played) {
      if (p.slot == slot) return true;
    }
    return false;
  }
  void Play(int32_t slot, const vmath::Vector3&, const vmath::Quat& rotation, float scale) override {
    played.push_back({slot, rotation, scale});
  }
  void SetAlpha(int32_t, float) override {}
  bool IsFadeOpaque() override { return opaque; }
  float GetAspect() override { return 16.0f / 9.0f; }

  std::vector<Played> played;
  bool opaque = false;
};

TEST(BraveGaugeTest, RingAndBlocksFollowThePoints) {
  // A full circle in radians.
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  struct Case {
    int32_t points;
    float ring;
    float blocks;
  };
  // The ring is continuous and the blocks move in whole hundreds: 250 points give half a turn on
  // the ring, but two of five blocks, so two fifths of a turn.
  for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{250, kTurn / 2.0f, kTurn * 2.0f / 5.0f}, Case{500, kTurn, kTurn}}) {
    SCOPED_TRACE(c.points);
    EXPECT_FLOAT_EQ(BraveGauge::RingAngle(c.points), c.ring);
    EXPECT_FLOAT_EQ(BraveGauge::BlockAngle(c.points), c.blocks);
  }
}

TEST(BraveGaugeTest, EachNewBlockPlaysItsTurnedEffectOnceAndNoneUnderAnOpaqueFade) {
  auto root = std::make_unique<vrx::ui::NullItem>();
  auto* ring = new vrx::ui::Circle();
  // The gauge finds its circles by these names below the root, so they must be set before it is
  // built.
  ring->name = "gauge";
  auto* blocks = new vrx::ui::Circle();
  blocks->name = "gauge_block";
  root->AddChild(ring, nullptr);
  root->AddChild(blocks, nullptr);
  RecordingGaugeEffects effects;
  int32_t points = 0;
  // The gauge works on the caller's points through the pointer. 100 is the effect slot of the
  // first block, and block n plays in slot 100 + n.
  BraveGauge gauge(nullptr, root.get(), 100, &points, &effects);
  ASSERT_EQ(gauge.ring, ring);
  ASSERT_EQ(gauge.blocks, blocks);
  gauge.SetPoints(250);
  gauge.Update();
  ASSERT_EQ(effects.played.size(), 2u);
  EXPECT_EQ(effects.played[0].slot, 100);
  EXPECT_FLOAT_EQ(effects.played[0].rotation.w, 1.0f);
  EXPECT_EQ(effects.played[1].slot, 101);
  // Each block is turned 72 degrees, a fifth of a circle, further than the last, in the negative
  // sense about z. A quaternion holds half the angle, so block 1 has z = sin(-36°), about -0.588,
  // and w = cos(-36°), about 0.809.
  const float half = -(72.0f * std::numbers::pi_v<float> / 180.0f) / 2.0f;
  EXPECT_NEAR(effects.played[1].rotation.z, std::sin(half), 1e-6f);
  EXPECT_NEAR(effects.played[1].rotation.w, std::cos(half), 1e-6f);
  EXPECT_FLOAT_EQ(effects.played[1].scale, 0.25f);
  EXPECT_FLOAT_EQ(ring->endAngle.target, BraveGauge::RingAngle(250));
  // The blocks must already stand at their angle after one update, whereas for the ring just the
  // target is checked.
  EXPECT_FLOAT_EQ(blocks->endAngle.current, BraveGauge::BlockAngle(250));
  gauge.Update();
  EXPECT_EQ(effects.played.size(), 2u);
  // A writer of the HUD record's points is seen as well; the gauge stays within 0..500.
  points = 350;
  gauge.Update();
  ASSERT_EQ(effects.played.size(), 3u);
  EXPECT_EQ(effects.played[2].slot, 102);
  effects.opaque = true;
  // 350 + 1000 is held at 500. The blocks still go from three to five under the fade, but their
  // two effects are left out and not recorded.
  gauge.AddPoints(1000);
  EXPECT_EQ(points, 500);
  gauge.Update();
  EXPECT_EQ(effects.played.size(), 3u);
  EXPECT_EQ(gauge.shownBlocks, 5);
  EXPECT_FLOAT_EQ(blocks->endAngle.current, BraveGauge::BlockAngle(500));
}

}  // namespace
}  // namespace battleflow_test
