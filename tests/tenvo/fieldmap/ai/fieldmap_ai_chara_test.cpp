// The AI chara on the field bench, driven through a small controller of the test's own standing
// in for field monsters: the lead attacker and the surround slots of the candidate pass, target
// choice on equal scores, the recent-hit terms, forgetting a removed chara, the reach, notice and
// sight tests bit by bit, and the line tests with their hit filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/field/stand_in_monster.h"

namespace fieldmap_ai_chara_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::AiChara;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;
constexpr uint32_t kFirstMonsterId = 100;
// Ten monsters are more than the eight surround slots an AI can fill, which the slot limit test
// depends on. Their ids run from 100 to 109.
constexpr uint32_t kMonsterCount = 10;
constexpr int32_t kNone = AiChara::kNoChrId;

// A field monster as the AI sees it, with its engagement and decision set by the test.
class TestAi : public stand_in_monster::StandInMonster {
 public:
  explicit TestAi(Actor* actor) : StandInMonster(actor, 1.0f) {}
  bool IsEngaged() const override { return engaged; }
  Actor* DecideTarget() override { return decided; }

  bool engaged = true;
  Actor* decided = nullptr;
};

class AiCharaTest : public field_bench::FieldBench {
 protected:
  // The base bench comes up first, then the declarations, the map and the charas made from them.
  // The party, the follower and the monster AIs are attached after EnterField, once the field is
  // there to hold them.
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_TRUE(battles_.Initialize());
    // The member's script declares a single global, is_armed.
    // DestroyedCharaIsForgottenByEveryAiChara writes it by index 0, so a global declared ahead of
    // it would break that test.
    std::vector<field_bench::CharaDecl> decls = {
        {kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, ""},
        {kMemberId, tenvo::chara::kCharaKindPartyMember, {-6.0f, 0.0f, 0.0f}, false, false, {}, "global is_armed\n"},
    };
    for (uint32_t i = 0; i < kMonsterCount; ++i) {
      // Monster i starts at x = 2 + i on the line through the leader at the origin, so a lower
      // index means nearer: monster 0 at 2, monster 9 at 11. Tests that don't call Place rely on
      // this order.
      decls.push_back({kFirstMonsterId + i, tenvo::chara::kCharaKindMonster,
                       vmath::Vector3(2.0f + static_cast<float>(i), 0.0f, 0.0f), false, false, {}, ""});
    }
    DeclareCharas(decls);
    field_bench::MapDecl map;
    // The wall at z = 10 and the block at z = -10 have the same size and differ in collision
    // group. The line tests tell the groups apart by the sign of z alone.
    map.walls.push_back({vmath::Vector3(0.0f, 1.0f, 10.0f), vmath::Vector3(4.0f, 2.0f, 0.5f), field_bench::kWallGroup});
    map.blocks.push_back({vmath::Vector3(0.0f, 1.0f, -10.0f), vmath::Vector3(4.0f, 2.0f, 0.5f), 0x80});
    LoadFlatMap(map);
    leader_ = MakeChara(kLeaderId);
    member_ = MakeChara(kMemberId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(member_, nullptr);
    for (Actor* chara : {leader_, member_}) chara->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
    EnterField();
    field_->player.chara = leader_;
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    party->Join(kLeaderId, 0);
    party->Join(kMemberId, 0);
    follower_ = new tenvo::fieldmap::Follower(0);
    // The slot and the count are set together, and the candidate pass later finds this follower as
    // the AI behind the member's party entry.
    field_->followers[0] = follower_;
    field_->followerCount = 1;
    follower_->SetChara(member_);

    // The link is installed outside the fixture's own members, so TearDown has to take it out
    // again or it would carry over into the next test.
    tenvo::battle::InstallFieldMonsterLink(&stand_in_monster::kLink);
    // This one empty record is the area at index 0, which Enlist fills. Until a test calls Enlist,
    // no monster is listed in it.
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    for (uint32_t i = 0; i < kMonsterCount; ++i) {
      Actor* chara = MakeChara(kFirstMonsterId + i);
      ASSERT_NE(chara, nullptr);
      // Each monster gets its own copy of the status row, so a test can change rows_[i] without
      // touching the others. The copies sit behind unique_ptr because the charas keep raw pointers
      // to them, which must stay valid while the vector grows.
      rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->statusParam));
      tenvo::datatable::StatusParam& row = *rows_.back();
      row.noticeRange = 20.0f;
      row.noticeAngle = 90.0f;
      // The reach tests work with max(1, 2.25 - 0.25) = 2 units between surfaces, so changing this
      // value shifts the expected results of both the reach and the sight cases.
      row.attackReach = 2.25f;
      row.attackAngle = 30.0f;
      chara->statusParam = &row;
      chara->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
      chara->CreateBattleObject(nullptr);
      // The AIs are held by pointer for the same reason as the rows: Enlist lists their addresses
      // in the monster area.
      ais_.push_back(std::make_unique<TestAi>(chara));
      monsters_.push_back(chara);
    }
    // A field battle runs: its monsters are engaged.
    battles_.engagedMonsterCount = 1;
    battles_.engagedMonsters[0] = monsters_[0];
  }
  // The area record refers to the AIs, so it is emptied and the link removed before the bench goes
  // down. The rows and AIs themselves are destroyed with the fixture object, after TearDown has
  // returned.
  void TearDown() override {
    battles_.monsterAreas.Clear();
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    FieldBench::TearDown();
  }

  // Puts the first `count` monsters on the field, each aiming at `targetId`.
  void Enlist(uint32_t count, int32_t targetId) {
    for (uint32_t i = 0; i < count; ++i) {
      ais_[i]->targetId = targetId;
      battles_.monsterAreas[0].monsters.PushBack(stand_in_monster::Listed(ais_[i].get()));
    }
  }
  static void Place(Actor* chara, const vmath::Vector3& position) {
    chara->GetTransform()->position = position;
    // Both positions are set, so the jump leaves no displacement between the previous position and
    // the current one.
    chara->GetTransform()->previousPosition = position;
  }
  // Turns the chara to face along +z rotated by `yaw`.
  static void Face(Actor* chara, float yaw) {
    // A rotation about the y axis, built from the half angle. Yaw 0 gives the identity, facing +z,
    // and a yaw of pi gives y = 1, w = 0, facing -z.
    chara->GetTransform()->rotation = vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
  }

  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  tenvo::fieldmap::Follower* follower_ = nullptr;
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
  std::vector<std::unique_ptr<TestAi>> ais_;
  std::vector<Actor*> monsters_;
};

TEST_F(AiCharaTest, LeadAttackerIsTheNearestSharingTheCheckCode) {
  // Monster i stands 2 + i from the leader; all of them attack it.
  Place(leader_, vmath::Vector3(0.0f, 0.0f, 0.0f));
  for (uint32_t i = 0; i < 3; ++i) Place(monsters_[i], vmath::Vector3(2.0f + static_cast<float>(i), 0.0f, 0.0f));
  Enlist(1, kLeaderId);
  ais_[0]->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_TRUE(ais_[0]->isLeadAttacker) << "a single attacker leads";
  EXPECT_EQ(ais_[0]->surroundSlotCount, 0u);

  // The area still holds monster 0 from the single attacker case, so it is emptied before all
  // three are listed.
  battles_.monsterAreas[0].monsters.RemoveAll();
  Enlist(3, kLeaderId);
  for (auto& ai : ais_) ai->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_TRUE(ais_[0]->isLeadAttacker) << "the nearest leads";
  EXPECT_FALSE(ais_[1]->isLeadAttacker);
  EXPECT_FALSE(ais_[2]->isLeadAttacker);
  // Three monsters attack the leader, but monster 1 gets two slots: a monster does not take a slot
  // in its own list. This agrees with the count of 0 for the lone attacker above.
  ASSERT_EQ(ais_[1]->surroundSlotCount, 2u);
  EXPECT_EQ(ais_[1]->surroundSlots[0].entry->actor, monsters_[0]);
  // Monsters 0 and 1 stand on the same ray from the leader, at x = 2 and x = 3, so the angle
  // between them is 0.
  EXPECT_NEAR(ais_[1]->surroundSlots[0].angle, 0.0f, 1e-3f);
  EXPECT_NEAR(ais_[1]->surroundSlots[0].distance, monsters_[0]->GetSurfaceDistance(*leader_), 1e-5f);

  // A monster that is not engaged has code 12 and leads whatever its distance; another code than
  // the nearest's leaves the nearer ones out of its choice.
  ais_[2]->engaged = false;
  // Monster 2 is the farthest, at 4 units, yet it leads because neither of the two nearer ones
  // shares its code while they are engaged.
  ais_[2]->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_TRUE(ais_[2]->isLeadAttacker);
  ais_[2]->engaged = true;
  ais_[0]->engaged = false;
  // With monster 0 out of the choice, monster 1 at 3 units is compared with monster 2 at 4 units
  // and wins.
  ais_[1]->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_TRUE(ais_[1]->isLeadAttacker) << "the nearest of those sharing its code";
}

TEST_F(AiCharaTest, EngagementSlotsFollowThePartyPlaceTheTargetAndTheStatusRow) {
  Enlist(3, kNone);
  ais_[0]->targetId = kMemberId;
  // The second monster is strong; the third takes slot 4 by its engagement byte.
  rows_[1]->letters |= 0x4;
  rows_[2]->engagement = 1;
  // The code is worked out anew at each call, so the expectations below follow every change to a
  // target, row, engagement or position made between them.
  auto code = [](const Actor* chara) { return chara->battleObject->CheckFieldAction(false); };
  leader_->CreateBattleObject(nullptr);
  member_->CreateBattleObject(nullptr);
  EXPECT_EQ(code(leader_), 11);
  EXPECT_EQ(code(member_), 7);
  EXPECT_EQ(code(monsters_[0]), 1);  // its target stands at place 1
  EXPECT_EQ(code(monsters_[1]), 5);
  EXPECT_EQ(code(monsters_[2]), 4);
  // The engagement byte in the row is still 1, so this shows that not being engaged outweighs it:
  // the code goes from 4 to 12.
  ais_[2]->engaged = false;
  EXPECT_EQ(code(monsters_[2]), 12);
  // Far from the player a monster takes no slot.
  ais_[1]->engaged = true;
  // The leader stands at the origin, so the monster is now 70 units away. Its strong flag is still
  // set, but the distance takes it from code 5 to 12.
  Place(monsters_[1], vmath::Vector3(70.0f, 0.0f, 0.0f));
  EXPECT_EQ(code(monsters_[1]), 12);
}

TEST_F(AiCharaTest, SurroundSlotsStopAtEight) {
  Enlist(kMonsterCount, kLeaderId);
  ais_[0]->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_EQ(ais_[0]->monsterCandidateCount, kMonsterCount);
  // The attacker count includes the monster running the pass and has no limit of eight. Without
  // itself nine attackers remain for the slots, one more than fit.
  EXPECT_EQ(ais_[0]->partyCandidates[0].attackerCount, kMonsterCount);
  EXPECT_EQ(ais_[0]->surroundSlotCount, AiChara::kMaxSurroundSlots);
  EXPECT_TRUE(ais_[0]->partyCandidates[0].targetEntry == nullptr);
  // Links between entries point into the AI's own candidate arrays, so they describe the last pass
  // and change when the pass runs again.
  EXPECT_EQ(ais_[0]->monsterCandidates[0].targetEntry, &ais_[0]->partyCandidates[0]);
}

TEST_F(AiCharaTest, TheCandidatePassLinksThePartyAndAssignsTheLeader) {
  // Nobody attacks the leader: the monster that scores best for it is asked to.
  Enlist(2, kNone);
  ais_[1]->targetId = kNone;
  // DecideTarget returns this value, and the pass stores it as the target, which the last
  // expectation of this block reads back.
  ais_[0]->decided = leader_;
  ais_[0]->UpdateTargetCandidates(field_bench::kFrame);
  ASSERT_EQ(ais_[0]->partyCandidateCount, 2u);
  EXPECT_EQ(ais_[0]->partyCandidates[0].ai, nullptr);
  EXPECT_EQ(ais_[0]->partyCandidates[1].ai, follower_);
  // Monster 0 stands at 2 units and monster 1 at 3, and the request goes to one of them only. It
  // is written to requestedTargetId, not to targetId.
  EXPECT_EQ(ais_[0]->requestedTargetId, static_cast<int32_t>(kLeaderId));
  EXPECT_EQ(ais_[1]->requestedTargetId, kNone);
  EXPECT_EQ(ais_[0]->target, leader_);

  // The leader's own target is marked on its entry.
  field_->player.attackTarget = monsters_[1];
  // The pass has to run again, because the marks and links are made while the candidates are
  // gathered. Monster 1 can be marked because it was enlisted and so has an entry.
  ais_[0]->UpdateTargetCandidates(field_bench::kFrame);
  EXPECT_TRUE(ais_[0]->monsterCandidates[1].targetedByLeader);
  EXPECT_EQ(ais_[0]->partyCandidates[0].targetEntry, &ais_[0]->monsterCandidates[1]);
  field_->player.attackTarget = nullptr;
}

TEST_F(AiCharaTest, AFollowerScoresAwayFromWhatTheLeaderFightsByAttackOrLockOn) {
  Actor* monster = monsters_[0];
  Actor* other = monsters_[1];
  const struct {
    const char* what;
    Actor* attackTarget;
    Actor* lockedTarget;
    float score;
  } cases[] = {
      {"the leader fights nothing", nullptr, nullptr, 10.0f},
      {"the leader attacks it", monster, nullptr, -10.0f},
      {"the cursor is locked on it", nullptr, monster, -10.0f},
      {"the cursor is locked on another", nullptr, other, 10.0f},
  };
  for (const auto& c : cases) {
    field_->player.attackTarget = c.attackTarget;
    battles_.targetCursor.target = c.lockedTarget;
    // All four weights are 0, so distance, angle and hit history drop out and the score is just
    // the bonus or penalty for what the leader fights: 10 when it is free, -10 when it is taken.
    EXPECT_FLOAT_EQ(AiChara::CalcTargetScore(member_, monster, 0.0f, 0.0f, 0.0f, 0.0f), c.score) << c.what;
  }
  field_->player.attackTarget = nullptr;
  battles_.targetCursor.target = nullptr;
}

TEST_F(AiCharaTest, EqualScoresKeepTheEarlierEntry) {
  // Two monsters to either side of the leader, which faces +z: same distance, same angle.
  Place(monsters_[0], vmath::Vector3(3.0f, 0.0f, 0.0f));
  Place(monsters_[1], vmath::Vector3(-3.0f, 0.0f, 0.0f));
  Face(leader_, 0.0f);
  TestAi& ai = *ais_[2];
  // The candidate arrays are filled by hand instead of by the pass, which fixes the order of the
  // entries and leaves two monsters to choose between.
  ai.partyCandidateCount = 1;
  ai.partyCandidates[0] = AiChara::TargetCandidate{};
  ai.partyCandidates[0].actor = leader_;
  ai.partyCandidates[0].chrId = kLeaderId;
  for (const bool swapped : {false, true}) {
    ai.monsterCandidateCount = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      // The second round puts monster 1 in entry 0. The answer must follow the entry and not the
      // chara, so entry 0 has to win in both rounds.
      Actor* actor = monsters_[swapped ? 1 - i : i];
      ai.monsterCandidates[i] = AiChara::TargetCandidate{};
      ai.monsterCandidates[i].actor = actor;
      ai.monsterCandidates[i].chrId = static_cast<int32_t>(actor->chrId);
      ai.monsterCandidates[i].isMonster = true;
    }
    EXPECT_EQ(ai.CalcTargetCandidate(&ai.partyCandidates[0], 0), &ai.monsterCandidates[0]) << swapped;
  }
}

TEST_F(AiCharaTest, MonsterEntryAskedForTheLeaderIsRefused) {
  TestAi& ai = *ais_[0];
  ai.monsterCandidateCount = 1;
  ai.monsterCandidates[0].actor = monsters_[0];
  ai.monsterCandidates[0].isMonster = true;
  ClearLog();
  // Assigning an attacker to the leader starts from a party entry. A monster entry gives null and
  // a logged message, and ClearLog above makes sure the message comes from this call.
  EXPECT_EQ(ai.CalcTargetCandidate(&ai.monsterCandidates[0], AiChara::kCandidateLeaderAssign), nullptr);
  EXPECT_TRUE(Logged(tenvo::fieldmap::kMessageInvalidCandidateUsage));
}

TEST_F(AiCharaTest, RecentHitTermsCountFromTickZeroWithoutHits) {
  Enlist(1, kNone);
  struct Case {
    int32_t now;
    int32_t monsterHitAt;  // the member's last hit on the monster; -1 none
    float expected;
  };
  // Without a hit each term is (240 - now) / 240 (its tick taken as 0); the member's own history
  // counts once, the monster's twice.
  const Case cases[] = {{120, -1, 1.5f}, {300, -1, 0.0f}, {120, 60, 0.5f + 2.0f * 0.75f}, {0, -1, 3.0f}};
  for (const Case& c : cases) {
    // The history is emptied for each case, so a hit from an earlier row cannot leak into the next
    // one. The member's own history stays empty throughout.
    ais_[0]->attackHistory.RemoveAll();
    if (c.monsterHitAt >= 0) ais_[0]->attackHistory.PushBack({static_cast<int32_t>(kMemberId), c.monsterHitAt});
    battles_.fieldTick = c.now;
    EXPECT_NEAR(AiChara::CalcTargetScore(monsters_[0], member_, 0.0f, 0.0f, 1.0f, 0.0f), c.expected, 1e-5f) << c.now;
  }
}

TEST_F(AiCharaTest, HitsTakenAreRememberedByTheAttacker) {
  Enlist(1, kNone);
  ASSERT_NE(monsters_[0]->battleObject, nullptr);
  ASSERT_NE(member_->battleObject, nullptr);
  tenvo::battle::Object& object = *monsters_[0]->battleObject;
  object.receivedHits[0] = {tenvo::battle::Object::kHitAttack, member_->battleObject};
  // The hit from monster 1 must leave no trace, which is why one entry is expected below although
  // two hits were received.
  object.receivedHits[1] = {tenvo::battle::Object::kHitAttack, monsters_[1]->battleObject};  // same side
  object.receivedHitCount = 2;
  battles_.fieldTick = 77;
  ais_[0]->UpdateAi(field_bench::kFrame);
  ASSERT_EQ(ais_[0]->attackHistory.GetCount(), 1u);
  EXPECT_EQ(ais_[0]->GetLastHitTick(kMemberId), 77);
  battles_.fieldTick = 90;
  // The received hits are still in place, so this update sees the same attacker again. It moves
  // the tick of the existing entry from 77 to 90 instead of adding a second one.
  ais_[0]->UpdateAi(field_bench::kFrame);
  EXPECT_EQ(ais_[0]->attackHistory.GetCount(), 1u);
  EXPECT_EQ(ais_[0]->GetLastHitTick(kMemberId), 90);
}

TEST_F(AiCharaTest, RemovingACharaForgetsItOnlyWhenItIsTheTarget) {
  Enlist(2, kLeaderId);
  TestAi& ai = *ais_[0];
  // The bystander is removed first and the target second. Both clear the candidate lists, since
  // entries and slots may point at the removed chara, but the ids and the target pointer are reset
  // only for the target.
  for (Actor* removed : {monsters_[1], leader_}) {
    ai.decided = leader_;
    ai.UpdateTargetCandidates(field_bench::kFrame);
    // The ids are set after the pass, which writes target fields of its own, so all three are
    // known to name the leader before the removal.
    ai.targetId = kLeaderId;
    ai.prevTargetId = kLeaderId;
    ai.requestedTargetId = kLeaderId;
    // The lists must hold something at this point, or the zero counts below would prove nothing.
    ASSERT_GT(ai.monsterCandidateCount, 0u);
    ai.RemoveTargetReferences(removed);
    EXPECT_EQ(ai.partyCandidateCount, 0u);
    EXPECT_EQ(ai.monsterCandidateCount, 0u);
    EXPECT_EQ(ai.surroundSlotCount, 0u);
    const bool wasTarget = removed == leader_;
    const int32_t expectedId = wasTarget ? kNone : static_cast<int32_t>(kLeaderId);
    EXPECT_EQ(ai.targetId, expectedId);
    EXPECT_EQ(ai.prevTargetId, expectedId);
    EXPECT_EQ(ai.requestedTargetId, expectedId);
    EXPECT_EQ(ai.target, wasTarget ? nullptr : leader_);
  }
}

TEST_F(AiCharaTest, DestroyedCharaIsForgottenByEveryAiChara) {
  Enlist(3, kLeaderId);
  Actor* gone = monsters_[1];
  ais_[0]->decided = gone;
  ais_[0]->UpdateTargetCandidates(field_bench::kFrame);
  ais_[0]->targetId = static_cast<int32_t>(gone->chrId);
  // Only an armed follower looks for targets.
  member_->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(1).GetWord();
  follower_->UpdateTargetCandidates(field_bench::kFrame);
  ASSERT_EQ(follower_->monsterCandidateCount, 3u);
  // Destroying the chara through the field has to reach the monsters' AIs and the follower alike,
  // without the test calling RemoveTargetReferences itself.
  field_->DestroyChara(gone);
  EXPECT_EQ(ais_[0]->target, nullptr);
  EXPECT_EQ(ais_[0]->targetId, kNone);
  EXPECT_EQ(ais_[0]->monsterCandidateCount, 0u);
  EXPECT_EQ(follower_->monsterCandidateCount, 0u);
  EXPECT_EQ(ais_[2]->target, nullptr);
}

TEST_F(AiCharaTest, TargetOutOfReachNeedsAnAcceptableHeight) {
  TestAi& ai = *ais_[0];
  ai.target = leader_;
  Place(monsters_[0], vmath::Vector3(0.0f, 0.0f, 0.0f));
  // Range max(1, 2.25 - 0.25) = 2; the radii are 0.3 each.
  struct Case {
    vmath::Vector3 at;
    bool out;
  };
  // Between surfaces, 2.5 - 0.6 = 1.9 is within the range of 2, while 2.7 - 0.6 = 2.1 is beyond
  // it. The third case is just as far but 20 units up, and a target at an unacceptable height is
  // not reported as out of reach.
  const Case cases[] = {{{2.5f, 0.0f, 0.0f}, false}, {{2.7f, 0.0f, 0.0f}, true}, {{2.7f, 20.0f, 0.0f}, false}};
  for (const Case& c : cases) {
    Place(leader_, c.at);
    EXPECT_EQ(ai.IsTargetOutOfReach(1.0f), c.out) << c.at.x << " " << c.at.y;
  }
  ai.target = nullptr;
  EXPECT_FALSE(ai.IsTargetOutOfReach(1.0f));
}

TEST_F(AiCharaTest, NoticeChecksHonourEachBit) {
  TestAi& ai = *ais_[0];
  Place(monsters_[0], vmath::Vector3(0.0f, 0.0f, 0.0f));
  Face(monsters_[0], 0.0f);
  rows_[0]->noticeRange = 5.0f;
  struct Case {
    const char* what;
    vmath::Vector3 at;
    bool range, angle, line;  // the verdict of each check alone
  };
  // The notice range is 5, so 4 - 0.6 = 3.4 passes and 8 - 0.6 = 7.4 fails. The case above fails
  // on range while its line still clears the wall, and the one at z = 12 has the wall at z = 10 in
  // between.
  const Case cases[] = {
      {"in front", {0.0f, 0.0f, 4.0f}, true, true, true},
      {"far", {0.0f, 0.0f, 8.0f}, false, true, true},
      {"behind", {0.0f, 0.0f, -4.0f}, true, false, true},
      {"above", {0.0f, 12.0f, 20.0f}, false, true, true},
      {"past the wall", {0.0f, 0.0f, 12.0f}, false, true, false},
  };
  for (const Case& c : cases) {
    Place(member_, c.at);
    const bool expected[] = {c.range, c.angle, c.line};
    const uint32_t bits[] = {AiChara::kCheckRange, AiChara::kCheckAngle, AiChara::kCheckLine};
    for (int i = 0; i < 3; ++i) {
      uint32_t checked = 0;
      // Each bit is tried alone, so a far chara still passes the angle and line checks. The
      // distance and height outputs may be null, and the mask written back names just the check
      // that was asked for.
      EXPECT_EQ(ai.CheckTargetInRange(member_, bits[i], 0.0f, 0.0f, nullptr, nullptr, &checked), expected[i])
          << c.what << " check " << bits[i];
      EXPECT_EQ(checked, bits[i]);
    }
  }
  // The outputs, and the extra range that reaches the far chara.
  Place(member_, vmath::Vector3(0.0f, 0.0f, 8.0f));
  float distance = 0.0f;
  bool heightOk = false;
  // The extra 3 units raise the range from 5 to 8, which covers the 7.4 between surfaces that
  // failed in the table above.
  EXPECT_TRUE(ai.CheckTargetInRange(member_, AiChara::kCheckRange, 3.0f, 0.0f, &distance, &heightOk, nullptr));
  EXPECT_NEAR(distance, 7.4f, 1e-5f);
  EXPECT_TRUE(heightOk);
}

TEST_F(AiCharaTest, SightChecksHonourEachBit) {
  TestAi& ai = *ais_[0];
  ai.target = member_;
  Place(monsters_[0], vmath::Vector3(0.0f, 0.0f, 0.0f));
  Face(monsters_[0], 0.0f);
  tenvo::savedata::GameState& state = save_->gameState;
  struct Case {
    const char* what;
    vmath::Vector3 at;
    float interval;  // the attack work's wait
    uint32_t failing;  // the checks that fail alone
  };
  // The attack range is 2 (rangeScale 1) between surfaces; the view half-angle 30 degrees.
  const Case cases[] = {
      {"close in front", {0.0f, 0.0f, 2.0f}, 0.0f, 0},
      {"beyond reach", {0.0f, 0.0f, 3.0f}, 0.0f, AiChara::kCheckRange},
      {"to the side", {2.0f, 0.0f, 0.5f}, 0.0f, AiChara::kCheckAngle},
      {"past the wall", {0.0f, 0.0f, 11.0f}, 0.0f, AiChara::kCheckRange | AiChara::kCheckLine},
      {"attack too soon", {0.0f, 0.0f, 2.0f}, 5.0f, AiChara::kCheckInterval},
  };
  for (const Case& c : cases) {
    Place(member_, c.at);
    ai.attack.attackInterval = c.interval;
    // With every shared interval at 1, a wait of 0 is over and a wait of 5 is not. They are set
    // again for each case so that all rows start alike.
    for (float& entry : state.attackIntervals) entry = 1.0f;
    for (const uint32_t bit : {AiChara::kCheckRange, AiChara::kCheckAngle, AiChara::kCheckLine, AiChara::kCheckInterval}) {
      EXPECT_EQ(ai.CanSeeTarget(bit), (c.failing & bit) == 0) << c.what << " check " << bit;
    }
  }
  // The sweep toward the target stops at the wall within 3 units.
  Place(monsters_[0], vmath::Vector3(0.0f, 0.0f, 8.0f));
  Place(member_, vmath::Vector3(0.0f, 0.0f, 12.0f));
  EXPECT_FALSE(ai.CanSeeTarget(AiChara::kCheckSweep));
  // The target moves to the far side of the monster from the wall, and the monster turns to face
  // -z with it, so the sweep runs from z = 8 away from the wall at z = 10.
  Place(member_, vmath::Vector3(0.0f, 0.0f, 4.0f));
  Face(monsters_[0], 3.14159265f);
  EXPECT_TRUE(ai.CanSeeTarget(AiChara::kCheckSweep));
  // A chara that notices nothing sees nothing.
  rows_[0]->letters |= 0x8000;
  EXPECT_FALSE(ai.CanSeeTarget(0));
}

TEST_F(AiCharaTest, LineTestsSeeTheirGroupsAndFilterCharas) {
  TestAi& follower = *ais_[0];
  // A monster's AI plays the follower here. The line test goes by the isMonster flag, so flipping
  // it later changes the verdict on the same line without moving anything.
  follower.isMonster = false;
  // The member (at x = -6, apart from the monsters) stands across the last lines, drawn through
  // its body (the bench body lies at the chara's foot).
  const auto line = [&](float z, uint32_t flags) {
    return follower.IsHitLine(vmath::Vector3(-2.0f, 0.0f, z), vmath::Vector3(2.0f, 0.0f, z), monsters_[0], 0.0f,
                              flags, nullptr);
  };
  const auto lineZ = [&](float z, uint32_t flags) {
    // The line runs 2 units to either side of the given z, so for z = 10 it goes from 8 to 12 and
    // crosses the wall.
    return follower.IsHitLine(vmath::Vector3(0.0f, 0.0f, z - 2.0f), vmath::Vector3(0.0f, 0.0f, z + 2.0f), monsters_[0],
                              0.0f, flags, nullptr);
  };
  EXPECT_TRUE(lineZ(10.0f, 0)) << "the wall blocks";
  EXPECT_FALSE(lineZ(10.0f, AiChara::kLineGroup80Only)) << "only group 0x80 is seen";
  EXPECT_TRUE(lineZ(-10.0f, AiChara::kLineGroup80Only));
  EXPECT_FALSE(lineZ(-10.0f, 0)) << "a follower's line does not see group 0x80";
  follower.isMonster = true;
  EXPECT_TRUE(lineZ(-10.0f, 0)) << "a monster's does";
  follower.isMonster = false;
  EXPECT_FALSE(line(0.0f, 0)) << "open ground";

  vrx::Collider* body = member_->GetMainCollider();
  ASSERT_NE(body, nullptr);
  // The member's body is put in group 0x80 so that lines limited to that group can meet it. What
  // then decides is the side filter.
  body->group = 0x80;
  const auto across = [&](uint32_t flags) {
    return follower.IsHitLine(vmath::Vector3(-6.0f, -1.0f, -2.0f), vmath::Vector3(-6.0f, -1.0f, 2.0f), monsters_[0],
                              0.0f, flags, nullptr);
  };
  EXPECT_TRUE(across(AiChara::kLineGroup80Only | AiChara::kLineOtherSide)) << "a party member blocks a monster";
  EXPECT_FALSE(across(AiChara::kLineGroup80Only | AiChara::kLineSameSide)) << "the filters still apply";
  // The line test of a chara never stops at the chara itself.
  EXPECT_FALSE(follower.IsHitLine(vmath::Vector3(-6.0f, -1.0f, -2.0f), vmath::Vector3(-6.0f, -1.0f, 2.0f), member_, 0.0f,
                                  AiChara::kLineGroup80Only | AiChara::kLineOtherSide | AiChara::kLineSameSide,
                                  nullptr));
}

TEST_F(AiCharaTest, BlockingActorFilter) {
  vrx::CapsuleCollider collider;
  Actor* monster = monsters_[0];
  struct Case {
    const char* what;
    // The hit is the engine's base actor, so a null pointer can stand for map geometry that has no
    // chara.
    const vrx::Actor* hit;
    uint32_t colliderFlags, group, flags;
    const Actor* self;
    bool blocks;
  };
  const vrx::Actor* wall = nullptr;  // a hit without a chara: the map
  // The flags 0xF include kLineLeader (0x8), which lets the leader block a monster's line. In the
  // case without a self the same leader does not block, so the missing self decides. Group bit 31
  // works the other way and blocks with no filter set at all.
  const Case cases[] = {
      {"map", wall, 0, 0, 0, monster, true},
      {"map, collider out of line tests", wall, 0x8, 0, 0, monster, false},
      {"self", monster, 0, 0, 0xF, monster, false},
      {"no self", leader_, 0, 0, 0xF, nullptr, false},
      {"group bit 31", leader_, 0, 0x80000000u, 0, monster, true},
      {"leader with 0x8", leader_, 0, 0, AiChara::kLineLeader, monster, true},
      {"leader without filters", leader_, 0, 0, 0, monster, false},
      {"member, other side", member_, 0, 0, AiChara::kLineOtherSide, monster, true},
      {"member, same side", member_, 0, 0, AiChara::kLineSameSide, monster, false},
      {"monster, same side", monsters_[1], 0, 0, AiChara::kLineSameSide, monster, true},
  };
  for (const Case& c : cases) {
    // One collider serves all cases, so both its flags and its group are written each time, or a
    // value such as bit 31 would carry over.
    collider.flags = c.colliderFlags;
    collider.group = c.group;
    EXPECT_EQ(AiChara::IsBlockingActor(c.hit, &collider, c.flags, c.self), c.blocks) << c.what;
  }
}

TEST_F(AiCharaTest, FieldTickAdvancesTheAttackIntervals) {
  for (float& entry : save_->gameState.attackIntervals) entry = 0.5f;
  // The starting tick is read and not assumed to be zero; the expectations count the three steps
  // from it.
  const int32_t tick = battles_.fieldTick;
  // Each step adds one to the field tick and one frame of time to every shared attack interval.
  Step(3);
  EXPECT_EQ(battles_.fieldTick, tick + 3);
  for (const float entry : save_->gameState.attackIntervals) EXPECT_NEAR(entry, 0.5f + 3.0f * field_bench::kFrame, 1e-5f);
  // The stagger tick adds the chara id.
  EXPECT_EQ(ais_[1]->GetStaggerTick(), tick + 3 + static_cast<int32_t>(kFirstMonsterId) + 1);
}

}  // namespace
}  // namespace fieldmap_ai_chara_test
