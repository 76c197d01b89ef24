// The field monster's perception and chase: the notice test by the leader's speed, the state and
// the target's kind (with the outputs of the deciding test), sight off the camera's view, target
// choice and hold, the repel objects, the approach test, and the states from Neutral to the chase
// and the way home with its warp.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/support/field/monster_area_fixture.h"

namespace fieldmap_monster_perception_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::AiChara;
using tenvo::fieldmap::monster::Monster;

// The ids are unsigned for the spawn declarations, while the target and candidate fields of the
// monster hold signed ids, hence the casts to int32_t throughout the tests.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;
constexpr uint32_t kMonsterId = 9;
// Used by PlaceAround alone, to turn the degrees of the case tables into radians.
constexpr float kPi = 3.14159265358979f;
// Notice range 10 and cone 90 (half-angle 45); walking keeps 50 % of both, running 80 %; a
// sprinting leader is heard within 3; the camera sees 45 degrees to either side.
constexpr float kNoticeRange = 10.0f;
constexpr float kNoticeAngle = 90.0f;

// What the frame time callback of kFrameLink returns. It lives at namespace scope because that
// callback is a plain function without captures, so a test that changes it has to put it back to
// 1.
float gFrameTime = 1.0f;

// Fixture with a leader, one follower and a monster in Neutral on a flat map. Tests place the
// charas by hand, step the monster frame by frame and read the state it asks for. Distances are
// plain centre distances, because Prepare clears the radii.
class MonsterPerceptionTest : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    // The size names' rows (stroll margin "M" 5), then the monster's.
    LoadConstantValues({{62, 8}, {63, 6}, {64, 4}, {65, 2}, {66, 12}, {67, 9}, {68, 7}, {69, 5}, {70, 3}, {71, 1},
                        {72, 20}, {101, 45}, {102, 50}, {103, 50}, {104, 80}, {105, 80}, {106, 300}});
    // The leader starts 30 behind the monster and the member 30 beside it, both beyond the widest
    // notice range of the tests (10 + 15 = 25 for a follower). The updates at the end of SetUp
    // therefore leave the monster in Neutral.
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, -30.0f}},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {-30.0f, 0.0f, 0.0f}},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 0.0f}}});
    field_bench::MapDecl map;
    // A wall across the way from (0, 0, 20) to the monster's spawn point at (0, 0, 26).
    map.walls.push_back({vmath::Vector3(0.0f, 1.0f, 23.0f), vmath::Vector3(8.0f, 2.0f, 0.5f), field_bench::kWallGroup});
    // A post of the colliders that stop a monster's straight move, west of its spawn point.
    map.blocks.push_back({vmath::Vector3(-4.0f, 1.0f, 0.0f), vmath::Vector3(0.5f, 2.0f, 4.0f), 0x80});
    LoadFlatMap(map);
    // Each Prepare call appends one status row, so the order of these calls decides whose row
    // rows_.back() is.
    leader_ = Prepare(MakeChara(kLeaderId));
    member_ = Prepare(MakeChara(kMemberId));
    EnterField();
    field_->player.chara = leader_;
    field_->player.supportValue = 1.0f;
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    party->Join(kLeaderId, 0);
    party->Join(kMemberId, 0);
    // The follower is put into the field's slot 0 and the count raised with it; the member then
    // becomes its chara. The target tests pass the same object as the ai of the member's
    // candidate.
    follower_ = new tenvo::fieldmap::Follower(0);
    field_->followers[0] = follower_;
    field_->followerCount = 1;
    follower_->SetChara(member_);

    Actor* chara = Prepare(MakeChara(kMonsterId));
    // The monster was prepared last, so rows_.back() is its row from here on. Preparing another
    // chara later would make these edits, and those of the repel test, hit the wrong row.
    rows_.back()->noticeRange = kNoticeRange;
    rows_.back()->noticeAngle = kNoticeAngle;
    rows_.back()->attackAngle = 60.0f;
    rows_.back()->attackReach = 2.0f;
    rows_.back()->strollSpeed = 2.0f;
    // Twice the stroll speed, so that a test can tell from the speed ramp which of the two a move
    // started with.
    rows_.back()->moveSpeed = 4.0f;
    rows_.back()->turnSpeed = 5.0f;
    // The chara keeps a pointer to this fixture member, which is zero-initialised and outlives the
    // monster.
    chara->monsterSetting = &setting_;
    monster_.reset(Monster::NewMonster(chara, nullptr));
    ASSERT_NE(monster_, nullptr);
    // The monster needs these frames to arrive in Neutral; the assertion below makes a different
    // start fail here and not in the middle of a test.
    monster_->Update(field_bench::kFrame);
    monster_->Update(field_bench::kFrame);
    ASSERT_EQ(monster_->GetState(), Monster::kStateNeutral);
    // A fixed seed makes the tests that count random outcomes give the same counts on each run.
    battles_.random.seed(7);
    // Copied before a test body can install its own link, so that TearDown can restore the state
    // the test found.
    savedGameLink_ = tenvo::chara::GetGameLink();
  }
  void TearDown() override {
    tenvo::chara::InstallGameLink(&savedGameLink_);
    // The repel test puts the address of a local object into this list, so the entry must not stay
    // in the field once that test is over.
    field_->type6Objects.RemoveAll();
    // The monster works on a chara and a field set up by the base fixture, so it is destroyed
    // before that fixture is torn down.
    monster_.reset();
    MonsterAreaFixture::TearDown();
  }

  // Gives the chara a status row of its own without radii, facing +z.
  Actor* Prepare(Actor* chara) {
    // The row is copied so that a test can edit it without changing the one the chara came with.
    // Holding it by unique_ptr keeps its address stable when the vector grows, which matters
    // because statusParam is a raw pointer to it.
    rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->statusParam));
    rows_.back()->radius = 0.0f;
    rows_.back()->mapRadius = 0.0f;
    chara->statusParam = rows_.back().get();
    // Unit scale and identity rotation give the facing along +z that PlaceAround takes for
    // granted.
    chara->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
    chara->GetTransform()->rotation = vmath::Quat::Identity();
    return chara;
  }
  // Puts the chara at `distance` from the monster, `degrees` off its facing (+z).
  void PlaceAround(Actor* chara, float distance, float degrees) {
    // 0 degrees is straight ahead (+z), 90 is +x and 180 is behind (-z). The monster's rotation is
    // not read, so the angle is only right while it still faces +z.
    const float a = degrees * kPi / 180.0f;
    const vmath::Vector3 at = Where(monster_->chara) + vmath::Vector3(std::sin(a), 0.0f, std::cos(a)) * distance;
    chara->GetTransform()->position = at;
    // Both positions are set, so the placement itself does not look like a movement from the old
    // place to the new one.
    chara->GetTransform()->previousPosition = at;
  }
  static vmath::Vector3 Where(Actor* chara) { return chara->GetTransform()->position; }
  // Runs one frame in `state`.
  void Enter(int32_t state) {
    // ChangeState only files the request; the Update after it enters the state and runs its first
    // frame. When Enter returns, the state may thus already have asked for the next one, which
    // many tests read through Requested().
    monster_->ChangeState(state);
    monster_->Update(field_bench::kFrame);
  }
  // Equals the current state while no change is pending, so comparing it with the current state
  // tells whether the monster wants to stay.
  int32_t Requested() const { return monster_->stateObject->GetRequestedState(); }
  // Frames until the monster asks for another state; their count.
  int RunUntilChange(int limit) {
    // The state is taken once at the start. The loop ends in the frame that files a request,
    // before that state is entered, and a result of limit + 1 means that no change came.
    const int32_t state = monster_->GetState();
    for (int frames = 1; frames <= limit; ++frames) {
      monster_->Update(field_bench::kFrame);
      if (Requested() != state) return frames;
    }
    return limit + 1;
  }
  // A monster area of radius 15 around the monster's position, the monster's own.
  tenvo::fieldmap::MonsterAreaActor* GiveArea() {
    // The area is centred on where the monster stands at the time of the call, so tests call this
    // before they move it.
    tenvo::fieldmap::MonsterAreaActor* area =
        AddArea(Where(monster_->chara), vmath::Vector3(15.0f, 4.0f, 15.0f), [](vrx::JSONImpl& w) {
          w.WriteString("stroll_margin", "M");
          w.WriteString("btl_radius", "L");
          w.WriteString("btl_width", "L");
          w.WriteString("btl_height", "L");
        });
    monster_->chara->monsterArea = area;
    return area;
  }

  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  tenvo::fieldmap::Follower* follower_ = nullptr;
  // Owns the status rows in the order of the Prepare calls: leader, member, monster.
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
  tenvo::datatable::MonsterSettingParam setting_{};
  std::unique_ptr<Monster> monster_;
  // The link found by SetUp, put back by TearDown even if a test installed another.
  tenvo::chara::GameLink savedGameLink_;
};

// The distances and angles lie just to either side of each limit. Walking leaves 10 * 0.5 = 5 of
// range and 45 * 0.5 = 22.5 degrees of half-angle, so 4.9 and 20 pass while 5.2 and 25 fail.
// Running leaves 8 and 36 degrees.
TEST_F(MonsterPerceptionTest, TheLeadersSpeedShapesTheNoticeRangeAndCone) {
  const struct {
    const char* what;
    float speed;
    float degrees;
    float distance;
    bool alerted;
    bool noticed;
  } cases[] = {
      {"walking: half the range", 3.0f, 0.0f, 4.9f, false, true},
      {"walking: beyond half the range", 3.0f, 0.0f, 5.2f, false, false},
      {"walking: inside half the half-angle", 3.0f, 20.0f, 4.0f, false, true},
      {"walking: outside half the half-angle", 3.0f, 25.0f, 4.0f, false, false},
      {"running: 80 % of the range", 8.0f, 0.0f, 7.8f, false, true},
      {"running: beyond 80 % of the range", 8.0f, 0.0f, 8.3f, false, false},
      {"running: inside 80 % of the half-angle", 8.0f, 34.0f, 5.0f, false, true},
      {"running: outside 80 % of the half-angle", 8.0f, 38.0f, 5.0f, false, false},
      {"sprinting in front: the whole range", 14.0f, 0.0f, 9.8f, false, true},
      {"sprinting in front: the whole cone", 14.0f, 44.0f, 5.0f, false, true},
      {"sprinting in front: beyond the range", 14.0f, 0.0f, 10.3f, false, false},
      {"sprinting behind: heard within 3", 14.0f, 180.0f, 2.8f, false, true},
      {"sprinting beside: heard within 3", 14.0f, 90.0f, 2.5f, false, true},
      {"sprinting behind: not heard beyond 3", 14.0f, 180.0f, 3.2f, false, false},
      {"alerted: the whole range whatever the speed", 3.0f, 0.0f, 9.8f, true, true},
      {"alerted: the whole cone", 3.0f, 44.0f, 9.0f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, because an alerted monster ignores the reductions by speed: at speed
    // 3 it notices a leader at 9.8, where an unalerted one stops at 5.
    monster_->alerted = c.alerted;
    leader_->frameMoveLength = c.speed;  // over a frame time of 1 (no link installed)
    PlaceAround(leader_, c.distance, c.degrees);
    float distance = -1.0f;
    bool heightOk = false;
    uint32_t checked = 0;
    // The results start from values the call has to overwrite (-1, false, 0), so the checks below
    // also prove that they are written when the leader is not noticed.
    EXPECT_EQ(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange | AiChara::kCheckAngle, 0.0f, 0.0f,
                                           &distance, &heightOk, &checked),
              c.noticed);
    // The caller reads what the deciding test measured.
    EXPECT_NEAR(distance, c.distance, 1e-4f);
    EXPECT_TRUE(heightOk);
    EXPECT_NE(checked & AiChara::kCheckRange, 0u);
  }
  // Half the support value shrinks the range by half.
  monster_->alerted = false;
  // At sprinting speed the range is not reduced, so only the support value acts: 10 * 0.5 = 5,
  // with 4.8 inside and 5.3 outside.
  leader_->frameMoveLength = 14.0f;
  field_->player.supportValue = 0.5f;
  PlaceAround(leader_, 4.8f, 0.0f);
  EXPECT_TRUE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr));
  PlaceAround(leader_, 5.3f, 0.0f);
  EXPECT_FALSE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr));
}

// Only the last callback, the frame time, is filled in. It reads gFrameTime at each call, so a
// test can change the time without installing the link again.
const tenvo::chara::GameLink kFrameLink = {nullptr, nullptr, nullptr, nullptr, [] { return gFrameTime; }};

TEST_F(MonsterPerceptionTest, ThePlayersSpeedIsItsFrameMoveOverTheFrameTime) {
  leader_->frameMoveLength = 0.1f;
  EXPECT_FLOAT_EQ(Monster::GetPlayerSpeed(), 0.1f) << "without a link the frame time is 1";
  tenvo::chara::InstallGameLink(&kFrameLink);
  // A move of 0.1 in a frame of 1/60 s is a speed of 6. A frame time of zero or below has to give
  // 0 and not an infinite or negative speed.
  for (const auto& [frameTime, speed] : {std::pair{field_bench::kFrame, 6.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}}) {
    gFrameTime = frameTime;
    EXPECT_FLOAT_EQ(Monster::GetPlayerSpeed(), speed);
  }
  // TearDown restores the link but not this variable, which outlives the test.
  gFrameTime = 1.0f;
}

TEST_F(MonsterPerceptionTest, LookPlayerFollowersAndTouchingCharasWidenTheNotice) {
  // A follower: 15 further and a cone 120 degrees wider.
  const struct {
    float distance;
    float degrees;
    bool noticed;
  } followerCases[] = {{24.0f, 160.0f, true}, {25.5f, 0.0f, false}, {10.0f, 170.0f, false}};
  // The range becomes 10 + 15 = 25 and the half-angle 45 + 120 = 165 degrees: 24 at 160 degrees
  // passes, 25.5 fails by distance and 10 at 170 degrees fails by angle.
  for (const auto& c : followerCases) {
    SCOPED_TRACE(c.degrees);
    PlaceAround(member_, c.distance, c.degrees);
    EXPECT_EQ(monster_->CheckTargetInRange(member_, AiChara::kCheckRange | AiChara::kCheckAngle, 0.0f, 0.0f, nullptr,
                                           nullptr, nullptr),
              c.noticed);
  }
  // A leader standing just behind the monster is noticed although the cone misses it.
  leader_->frameMoveLength = 0.0f;
  // The leader stands still, so it is not heard within 3 as a sprinting one would be. At 0.3 the
  // touch alone decides, which the kCheckLine bit reports; at 0.6 behind the monster nothing is
  // left to notice it.
  PlaceAround(leader_, 0.3f, 180.0f);
  float distance = -1.0f;
  uint32_t checked = 0;
  EXPECT_TRUE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange | AiChara::kCheckAngle, 0.0f, 0.0f,
                                           &distance, nullptr, &checked));
  EXPECT_NEAR(distance, 0.3f, 1e-4f);
  EXPECT_NE(checked & AiChara::kCheckLine, 0u);
  PlaceAround(leader_, 0.6f, 180.0f);
  EXPECT_FALSE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange | AiChara::kCheckAngle, 0.0f, 0.0f,
                                            nullptr, nullptr, nullptr));

  // In LookPlayer the range is 10 longer, whatever the leader's speed.
  monster_->stateObject->RegisterState(Monster::kStateLookPlayer, &Monster::StateIdle, nullptr);
  Enter(Monster::kStateLookPlayer);
  leader_->frameMoveLength = 3.0f;
  // 10 + 10 = 20 is the limit here. At speed 3 the usual reduction would leave 5, so a notice at
  // 19.5 shows that the speed plays no part in this state.
  PlaceAround(leader_, 19.5f, 0.0f);
  EXPECT_TRUE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr));
  PlaceAround(leader_, 20.5f, 0.0f);
  EXPECT_FALSE(monster_->CheckTargetInRange(leader_, AiChara::kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr));
}

TEST_F(MonsterPerceptionTest, OffTheCamerasViewANearTargetIsSeenHalfTheTimeAndAFarOneNever) {
  // The camera looks along +z from (0, 5, -10); the monster faces its target.
  SetCamera(vmath::Vector3(0.0f, 5.0f, -10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  monster_->target = leader_;
  const auto seenOf = [&](const vmath::Vector3& at, float distance) {
    // The monster has to move first, since PlaceAround measures from its current position.
    monster_->chara->GetTransform()->position = at;
    PlaceAround(leader_, distance, 0.0f);
    int seen = 0;
    for (int i = 0; i < 200; ++i) seen += monster_->CanSeeTarget(AiChara::kCheckAngle) ? 1 : 0;
    return seen;
  };
  const vmath::Vector3 aside(-20.0f, 0.0f, -10.0f);  // 90 degrees off the view
  // Two hundred draws at one half give about 100 with a spread of about 7, so the bounds of 70 and
  // 130 leave roughly four spreads on either side.
  const int nearSeen = seenOf(aside, 6.0f);
  EXPECT_GT(nearSeen, 70);
  EXPECT_LT(nearSeen, 130);
  EXPECT_EQ(seenOf(aside, 12.0f), 0);
  // All 200 have to succeed: in view no chance is involved, even at the distance that is refused
  // outright from the side.
  EXPECT_EQ(seenOf(vmath::Vector3(0.0f, 0.0f, 5.0f), 12.0f), 200) << "in front of the camera";
  // Without the angle check the camera does not matter.
  monster_->chara->GetTransform()->position = aside;
  PlaceAround(leader_, 12.0f, 0.0f);
  EXPECT_TRUE(monster_->CanSeeTarget(0));
}

TEST_F(MonsterPerceptionTest, TheLeadersRecentHitWinsAtOnceAndOtherTargetsAreHeldTwelveSeconds) {
  PlaceAround(leader_, 3.0f, 0.0f);
  PlaceAround(member_, 11.0f, 170.0f);
  // Rebuilds both candidate lists from blank entries, so that no case inherits what an earlier
  // selection left in them. The monster is its own monster candidate, and only the member carries
  // an ai.
  const auto candidates = [&] {
    monster_->monsterCandidateCount = 1;
    monster_->monsterCandidates[0] = AiChara::TargetCandidate{};
    monster_->monsterCandidates[0].actor = monster_->chara;
    monster_->monsterCandidates[0].chrId = static_cast<int32_t>(kMonsterId);
    monster_->monsterCandidates[0].ai = monster_.get();
    monster_->monsterCandidates[0].isMonster = true;
    monster_->partyCandidateCount = 2;
    monster_->partyCandidates[0] = AiChara::TargetCandidate{};
    monster_->partyCandidates[0].actor = leader_;
    monster_->partyCandidates[0].chrId = static_cast<int32_t>(kLeaderId);
    monster_->partyCandidates[1] = AiChara::TargetCandidate{};
    monster_->partyCandidates[1].actor = member_;
    monster_->partyCandidates[1].chrId = static_cast<int32_t>(kMemberId);
    monster_->partyCandidates[1].ai = follower_;
  };
  const auto aimAtMember = [&](float heldFor) {
    candidates();
    monster_->target = member_;
    monster_->targetId = static_cast<int32_t>(kMemberId);
    monster_->targetTime = heldFor;
  };
  // The leader's hit is recorded at tick 100. At tick 219 it is 119 old and still wins at once; at
  // 220 it is 120 old and no longer counts.
  monster_->attackHistory.PushBack(AiChara::AttackRecord{static_cast<int32_t>(kLeaderId), 100});
  const struct {
    int32_t tick;
    float heldFor;
    // Once the hit is too old, the hold time decides: the member is kept at 11.9 s and given up at
    // 12.0 s for the leader, who stands nearer and in front.
    bool toLeader;
  } cases[] = {{219, 0.0f, true}, {220, 0.0f, false}, {220, 11.9f, false}, {220, 12.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    SCOPED_TRACE(c.heldFor);
    battles_.fieldTick = c.tick;
    aimAtMember(c.heldFor);
    EXPECT_EQ(monster_->SelectTarget(2), c.toLeader);
    EXPECT_EQ(monster_->target, c.toLeader ? leader_ : member_);
    EXPECT_EQ(monster_->targetId, static_cast<int32_t>(c.toLeader ? kLeaderId : kMemberId));
  }
  // Mode 0 keeps a target; a requested target is taken whatever the mode.
  aimAtMember(20.0f);
  EXPECT_FALSE(monster_->SelectTarget(0));
  // The request is used up by the selection: the id is back at kNoChrId afterwards, so it cannot
  // force the same target again.
  monster_->requestedTargetId = static_cast<int32_t>(kLeaderId);
  EXPECT_TRUE(monster_->SelectTarget(0));
  EXPECT_EQ(monster_->target, leader_);
  EXPECT_EQ(monster_->requestedTargetId, AiChara::kNoChrId);
}

TEST_F(MonsterPerceptionTest, RepelObjectsNearTheMonsterOrTheLeaderUnlessItsLettersSayOtherwise) {
  tenvo::fieldmap::ObjectActor object;
  field_->type6Objects.PushBack(&object);
  // The leader is 30 away, so an object near the monster cannot count as near the leader in the
  // first table.
  PlaceAround(leader_, 30.0f, 90.0f);
  tenvo::datatable::StatusParam* row = rows_.back().get();
  const struct {
    vmath::Vector3 offset;
    uint32_t letters;
    bool nearMonster;
    bool nearLeader;
  } cases[] = {
      {{7.9f, 1.5f, 0.0f}, 0, true, false},
      {{8.0f, 0.0f, 0.0f}, 0, false, false},
      {{0.0f, 2.5f, 0.0f}, 0, false, false},
      {{0.0f, 0.0f, 0.0f}, Monster::kStatusIgnoreRepel, false, false},
  };
  // The horizontal limit of 8 is exclusive: 7.9 counts and 8.0 does not. Height is limited too, as
  // 1.5 above passes and 2.5 directly above fails. The last case puts the object right on the
  // monster, so only the letter can refuse it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset.x + c.offset.y);
    row->letters = c.letters;
    object.GetTransform()->position = Where(monster_->chara) + c.offset;
    EXPECT_EQ(monster_->IsNearRepelObject(), c.nearMonster);
    EXPECT_EQ(monster_->IsPlayerNearRepelObject(), c.nearLeader);
  }
  // Now the object is 3 from the leader and far from the monster. Either letter switches the
  // leader's test off, so kStatusIgnoreRepel covers both tests.
  object.GetTransform()->position = Where(leader_) + vmath::Vector3(0.0f, 0.0f, 3.0f);
  for (const auto& [letters, nearLeader] : {std::pair{0u, true}, {Monster::kStatusIgnorePlayerRepel, false},
                                            {Monster::kStatusIgnoreRepel, false}}) {
    row->letters = letters;
    EXPECT_EQ(monster_->IsPlayerNearRepelObject(), nearLeader) << letters;
  }
  row->letters = 0;
}

TEST_F(MonsterPerceptionTest, OnlyALeaderMovingTowardTheMonsterApproaches) {
  PlaceAround(leader_, 5.0f, 0.0f);
  // The leader stands at +z of the monster, so a move along -z closes the distance.
  const vmath::Vector3 toward = vmath::Vector3(0.0f, 0.0f, -0.1f);
  const struct {
    const char* what;
    vmath::Vector3 move;
    float support;
    bool approaches;
  } cases[] = {
      {"toward", toward, 1.0f, true},
      {"away", -toward, 1.0f, false},
      {"aside", vmath::Vector3(0.1f, 0.0f, 0.0f), 1.0f, false},
      {"standing still", vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, false},
      {"standing still, whatever the support", vmath::Vector3(0.0f, 0.0f, 0.0f), 2.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    leader_->frameMove = c.move;
    // The case with support 2.5 and no move shows that a high support value cannot turn a standing
    // leader into an approaching one.
    field_->player.supportValue = c.support;
    EXPECT_EQ(monster_->IsPlayerApproaching(), c.approaches);
  }
}

TEST_F(MonsterPerceptionTest, AWalkingLeaderInFrontIsNoticedAndChasedAfterTheNotice) {
  // A standing leader falls under the walking limits, so the range is 5: 6 is too far and 4 is
  // noticed.
  leader_->frameMoveLength = 0.0f;
  PlaceAround(leader_, 6.0f, 0.0f);
  monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateNeutral) << "beyond half the range";
  PlaceAround(leader_, 4.0f, 0.0f);
  monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateNotice);
  EXPECT_EQ(monster_->target, leader_);
  // The notice was only requested in the frame before; this one enters it and sets alerted.
  monster_->Update(field_bench::kFrame);
  EXPECT_TRUE(monster_->alerted);
  EXPECT_EQ(monster_->GetState(), Monster::kStateNotice);
  // Twenty frames of 1/60 s are 0.33 s, short of the 0.35 s the notice lasts. The two further
  // frames below bring it to 0.37 s and so past the limit without depending on rounding.
  for (int i = 0; i < 20; ++i) monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateNotice) << "0.35 s have not passed";
  for (int i = 0; i < 2; ++i) monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateMoveChase);
}

TEST_F(MonsterPerceptionTest, ScenarioFlagsFourAndSixEndEveryChase) {
  monster_->alerted = true;
  // Within the attack reach of 2, so that without a flag the chase turns into an attack at once.
  // Flag 0 stands for that control case.
  PlaceAround(leader_, 1.0f, 0.0f);
  for (const uint32_t flag : {0u, Monster::kScenarioEventRunning, Monster::kScenarioEventRunning2}) {
    SCOPED_TRACE(flag);
    if (flag != 0) scripts_->SetScenarioFlag(flag);
    monster_->target = leader_;
    monster_->targetId = static_cast<int32_t>(kLeaderId);
    Enter(Monster::kStateMoveChase);
    // In reach the chase would attack; with the flag it gives up.
    EXPECT_EQ(Requested(), flag != 0 ? Monster::kStateReturnAwayStart : Monster::kStateAttack);
    // Cleared after each pass, so that the second flag is shown to end the chase on its own.
    if (flag != 0) scripts_->ClearScenarioFlag(flag);
    Enter(Monster::kStateNeutral);
  }
}

TEST_F(MonsterPerceptionTest, ReturnAwayStartGoesStraightHomeFortyPercentOfTheTime) {
  // With a target near by the rest step aside first.
  PlaceAround(leader_, 4.0f, 0.0f);
  monster_->target = leader_;
  monster_->targetId = static_cast<int32_t>(kLeaderId);
  int straight = 0;
  for (int i = 0; i < 200; ++i) {
    // Restarts the state although it is already the current one, which gives one draw per pass.
    // Only the state object is stepped, not the whole monster.
    monster_->stateObject->ResetState(Monster::kStateReturnAwayStart);
    monster_->stateObject->Update(field_bench::kFrame);
    straight += Requested() == Monster::kStateReturnAway ? 1 : 0;
    EXPECT_TRUE(monster_->alerted);
  }
  // Forty percent of 200 is 80, with a spread of about 7, so the count may lie from 61 to 99.
  EXPECT_GT(straight, 60);
  EXPECT_LT(straight, 100);
}

TEST_F(MonsterPerceptionTest, ABlockedWayHomeWidensItsSearchFiveTimesThenWarps) {
  // Home lies behind the wall; without a navigation mesh every search is refused. ReturnAwayStart
  // stands still here, so that each failure leads straight back.
  monster_->spawnPos = vmath::Vector3(0.0f, 0.0f, 26.0f);
  monster_->chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 20.0f);
  monster_->stateObject->RegisterState(Monster::kStateReturnAwayStart, &Monster::StateIdle, nullptr);
  Enter(Monster::kStateReturnAwayStart);
  // Each failed search widens the extent by 10 and counts one failure, so the attempts run from 10
  // and 1 up to 50 and 5. Each time the monster falls back to ReturnAwayStart.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    Enter(Monster::kStateReturnAway);
    EXPECT_FLOAT_EQ(monster_->workMove->searchExtent, 10.0f * static_cast<float>(attempt));
    EXPECT_EQ(monster_->workMove->returnFailures, attempt);
    EXPECT_EQ(Requested(), Monster::kStateReturnAwayStart);
    // Lets the pending ReturnAwayStart take over, so that the next Enter starts ReturnAway afresh.
    monster_->Update(field_bench::kFrame);
  }
  // The sixth attempt, with five failures counted, asks for the warp in place of another search.
  Enter(Monster::kStateReturnAway);
  EXPECT_EQ(Requested(), Monster::kStateReturnAwayWarp);
  monster_->Update(field_bench::kFrame);
  EXPECT_FALSE(monster_->alerted);
  EXPECT_NE(monster_->chara->charaFlags & 0x4u, 0u);
  // The test advances the alpha tween by hand; the Update after it then moves the monster home and
  // asks for Neutral.
  monster_->chara->colorLayers.alphaTween.Update(0.5f);
  monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Where(monster_->chara).z, 26.0f);
  // The previous position jumps along, so the warp does not show up as a move of 6 in one frame.
  EXPECT_EQ(monster_->chara->GetTransform()->previousPosition.z, 26.0f);
  EXPECT_EQ(Requested(), Monster::kStateNeutral);

  // A free straight line home is walked and never counts as a failure.
  monster_->chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 30.0f);
  Enter(Monster::kStateReturnAwayStart);
  // A count other than zero shows both that the free way adds no failure and that starting the
  // walk does not clear the count.
  monster_->workMove->returnFailures = 3;
  Enter(Monster::kStateReturnAway);
  EXPECT_EQ(monster_->workMove->returnFailures, 3);
  EXPECT_EQ(monster_->moveStarted, 1);
  ASSERT_NE(monster_->chara->moveController, nullptr);
  EXPECT_TRUE(monster_->chara->moveController->IsMoving());
  EXPECT_EQ(monster_->chara->moveController->target.z, 26.0f);
}

TEST_F(MonsterPerceptionTest, TargetingWaitsForTheAlertAndTheTargetIsAPartyCharaById) {
  const struct {
    bool alerted;
    int32_t state;
    int32_t requested;
    bool enabled;
  } cases[] = {
      {false, Monster::kStateMoveChase, Monster::kStateMoveChase, false},
      {true, Monster::kStateNeutral, Monster::kStateNeutral, false},
      {true, Monster::kStateMoveChase, Monster::kStateMoveChase, true},
      {true, Monster::kStateNeutral, Monster::kStateMoveChase, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state * 100 + c.requested);
    // The idle handler keeps the entered state from filing a request of its own, so the pair of
    // current and requested state is exactly the one in the table.
    monster_->stateObject->RegisterState(static_cast<uint32_t>(c.state), &Monster::StateIdle, nullptr);
    Enter(c.state);
    monster_->ChangeState(c.requested);
    monster_->alerted = c.alerted;
    EXPECT_EQ(monster_->IsTargetingEnabled(), c.enabled);
  }
  monster_->targetId = static_cast<int32_t>(kMemberId);
  EXPECT_EQ(monster_->DecideTarget(), member_);
  monster_->targetId = 999;
  EXPECT_EQ(monster_->DecideTarget(), nullptr);
  monster_->targetId = static_cast<int32_t>(kLeaderId);
  EXPECT_EQ(monster_->DecideTarget(), leader_);
  // The id and the alert are still valid here, so the running turn battle alone makes both calls
  // refuse.
  battles_.turnBattleActive = 1;
  EXPECT_EQ(monster_->DecideTarget(), nullptr);
  EXPECT_FALSE(monster_->IsTargetingEnabled());
  battles_.turnBattleActive = 0;
}

TEST_F(MonsterPerceptionTest, LookPlayerChasesAVisibleLeaderAndGivesUpOnAnAbsentOne) {
  // Within the longer range the monster watches the leader, then chases after its wait.
  PlaceAround(leader_, 15.0f, 0.0f);
  Enter(Monster::kStateLookPlayer);
  const float wait = monster_->lookGiveUpTime;
  EXPECT_GE(wait, 2.0f);
  EXPECT_LT(wait, 4.0f);
  // Enter has already run the first frame, hence the 1. The wait stays below 4 s, or 240 frames,
  // so the limit of 300 leaves room.
  const int frames = 1 + RunUntilChange(300);
  EXPECT_NEAR(static_cast<float>(frames) * field_bench::kFrame, wait, 2.0f * field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateMoveChase);
  // The time counter stays at 0 while the leader is in range; in the second half of the test it is
  // what grows up to the wait.
  EXPECT_EQ(monster_->approachTime, 0.0f);

  // Out of range and outside the area it waits as long, then turns home.
  PlaceAround(leader_, 25.0f, 0.0f);
  Enter(Monster::kStateLookPlayer);
  RunUntilChange(300);
  EXPECT_EQ(Requested(), Monster::kStateReturnAwayStart);
  EXPECT_GE(monster_->approachTime, monster_->lookGiveUpTime);
}

TEST_F(MonsterPerceptionTest, TheRouteChaseGoesStraightOnceTheLineIsFreeElseHomeForATargetOutside) {
  monster_->alerted = true;
  monster_->target = leader_;
  monster_->targetId = static_cast<int32_t>(kLeaderId);
  // Placed while the monster is still at the origin, so the leader ends up at z = 30, beyond the
  // wall, once the monster is moved to 20.
  PlaceAround(leader_, 30.0f, 0.0f);
  const struct {
    vmath::Vector3 goal;
    int32_t next;
  } cases[] = {{{5.0f, 0.0f, 5.0f}, Monster::kStateMoveChase}, {{0.0f, 0.0f, 26.0f}, Monster::kStateReturnAwayStart}};
  monster_->chara->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 20.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goal.z);
    // The route state reads its goal from here, so both the point and its valid flag are set
    // before the state is entered. From z = 20 the line to (5, 0, 5) is free, while the one to z =
    // 26 meets the wall at 23.
    monster_->workMove->targetPos = c.goal;
    monster_->workMove->targetPosValid = true;
    Enter(Monster::kStateMoveChaseRoute);
    EXPECT_EQ(Requested(), c.next);
  }
}

TEST_F(MonsterPerceptionTest, ReturningTheMonsterChasesALeaderNearInItsAreaAndSettlesAtHome) {
  GiveArea();
  monster_->alerted = true;
  monster_->target = leader_;
  monster_->targetId = static_cast<int32_t>(kLeaderId);
  monster_->spawnPos = Where(monster_->chara) + vmath::Vector3(0.0f, 0.0f, -6.0f);
  tenvo::chara::MoveController* mover = monster_->chara->moveController;
  ASSERT_NE(mover, nullptr);

  // Far from the leader (and past the first hold) the walk home eases toward the move speed, 2 % a
  // frame; once stopped it settles in Neutral with its targets forgotten.
  PlaceAround(leader_, 40.0f, 90.0f);
  Enter(Monster::kStateReturnAway);
  ASSERT_TRUE(mover->IsMoving());
  monster_->approachTime = 0.0f;
  // One frame closes 2 % of the gap to the move speed of 4: 2 + 0.02 * (4 - 2) = 2.04.
  mover->speedRamp.Set(2.0f);
  monster_->Update(field_bench::kFrame);
  EXPECT_NEAR(mover->speedRamp.current, 2.04f, 1e-4f);
  // Stopping the mover stands for the arrival; the next Update finds it at rest and settles the
  // monster.
  mover->Cancel();
  monster_->Update(field_bench::kFrame);
  EXPECT_EQ(Requested(), Monster::kStateNeutral);
  EXPECT_FALSE(monster_->alerted);
  EXPECT_EQ(monster_->target, nullptr);

  // A leader near and inside the area is chased again at its stroll speed.
  monster_->alerted = true;
  monster_->target = leader_;
  monster_->targetId = static_cast<int32_t>(kLeaderId);
  PlaceAround(leader_, 4.0f, 90.0f);
  leader_->frameMove = vmath::Vector3(0.0f, 0.0f, 0.0f);
  Enter(Monster::kStateReturnAway);
  EXPECT_EQ(Requested(), Monster::kStateMoveChase);
  // The stroll speed of the row is 2 and the move speed 4, so this tells the two apart.
  EXPECT_EQ(mover->speedRamp.current, 2.0f);
}

TEST_F(MonsterPerceptionTest, AStraightMoveGoesOnInsideTheAreaWithNothingJustAhead) {
  GiveArea();
  // Without a move under way there is nothing to stop, so the answer is yes.
  EXPECT_TRUE(monster_->CanKeepMoving(field_bench::kFrame)) << "standing still";
  tenvo::chara::MoveController* mover = monster_->chara->moveController;
  ASSERT_NE(mover, nullptr);
  monster_->workMove->speed = 1.0f;
  const struct {
    const char* what;
    vmath::Vector3 from;
    vmath::Vector3 goal;
    bool goesOn;
  } cases[] = {
      {"open ground", {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, true},
      {"the post just ahead", {-3.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, false},
      {"the goal outside the area", {0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    monster_->chara->GetTransform()->position = c.from;
    // The goal is given to the monster's own move data and to the mover alike, so both describe
    // the same move.
    monster_->workMove->targetPos = c.goal;
    mover->target = c.goal;
    // The target has to be set before Move starts the mover toward it.
    mover->Move(1.0f, 1.0f, tenvo::chara::MoveController::kAniModeNone, 0x1);
    ASSERT_TRUE(mover->IsMoving());
    EXPECT_EQ(monster_->CanKeepMoving(field_bench::kFrame), c.goesOn);
    // Ends the move, so the next case starts from rest at its own position.
    mover->Cancel();
  }
}

TEST_F(MonsterPerceptionTest, HomeRangeAndTheAnchorFollowTheAreaAndItsMargin) {
  tenvo::fieldmap::MonsterAreaActor* area = GiveArea();
  const float margin = area->GetCurrentStrollMargin();
  // With a margin of 0 the first probe would lie at -0.1 and the pair would no longer straddle the
  // limit.
  ASSERT_GT(margin, 0.0f);
  monster_->anchorPos = Where(monster_->chara);
  const vmath::Vector3 home = monster_->anchorPos;
  for (const auto& [offset, inRange] : {std::pair{margin - 0.1f, true}, {margin + 0.1f, false}}) {
    // With the margin of 5 the probes stand 4.9 and 5.1 from the anchor, one inside the home range
    // and one outside.
    monster_->chara->GetTransform()->position = home + vmath::Vector3(offset, 0.0f, 0.0f);
    EXPECT_EQ(monster_->IsInHomeRange(), inRange) << offset;
  }
  // Neutral moves the anchor along while the monster stands inside the area shrunk by the margin.
  monster_->chara->GetTransform()->position = home + vmath::Vector3(2.0f, 0.0f, 0.0f);
  monster_->Update(field_bench::kFrame);
  EXPECT_EQ(monster_->anchorPos.x, home.x + 2.0f);
}

}  // namespace
}  // namespace fieldmap_monster_perception_test
