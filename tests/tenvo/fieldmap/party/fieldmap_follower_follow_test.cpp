// Followers keeping up with the leader on the field bench: when they start and stop following and
// how long they settle, backing out of the leader, the speed bands and their ramp, the formation's
// sides and spacing, the warp's choice of spot and its fade, and climbing a ladder in single file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chara/motion/chara_move_controller.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace fieldmap_follower_follow_test {
namespace {

using field_bench::kFrame;
using field_bench::MapBox;
using field_bench::MapDecl;
using tenvo::chara::Actor;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Follower;

// These ids declare the charas and also join them to the party, so SetEntryFlags can find a
// member's entry by the same number.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;
constexpr uint32_t kSecondId = 3;
// The party-entry flag of a member that keeps closer.
constexpr uint32_t kEntryCloser = 0x400;
// Both bench charas have radius 0.3: the first follower keeps 1.6 behind.
constexpr float kRadius = 0.3f;
constexpr float kFollowDistance = 1.6f;
// Radians per degree, pi / 180: 30 degrees become about 0.5236.
constexpr float kDegree = 0.017453292f;

// Shared fixture for both groups of tests. Each test calls Build itself because some of them need
// their own walls or platforms in the map before it is loaded.
class FollowerFollowTest : public field_bench::FieldBench {
 protected:
  // The ladder tests point the player at a box that belongs to the fixture and not to the field,
  // so the pointer is dropped before the bench takes the field down.
  void TearDown() override {
    field_->player.onLadder = false;
    field_->player.ladder = nullptr;
    FieldBench::TearDown();
  }

  // The bench with the map, the leader at the origin facing +z and two followers.
  void Build(const MapDecl& map = {}) {
    // Animation function names declared for the two followers' scripts; the leader gets none.
    const std::vector<std::string> functions = {"AniWalkBack",      "AniDash",         "AniLadderUpStart",
                                                "AniLadderUpEnd",   "AniLadderDownStart", "AniLadderDownEnd",
                                                "AniLadderUp",      "AniLadderDown"};
    // The scripts declare is_armed as their one global, which is why SetArmed can write it at
    // index 0. Another global put before it would break that helper.
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, "global is_armed\n"},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {3.0f, 0.0f, 0.0f}, false, false, functions,
                    "global is_armed\n"},
                   {kSecondId, tenvo::chara::kCharaKindPartyMember, {-3.0f, 0.0f, 0.0f}, false, false, functions,
                    "global is_armed\n"}});
    LoadFlatMap(map);
    leader_ = MakeChara(kLeaderId);
    member_ = MakeChara(kMemberId);
    second_ = MakeChara(kSecondId);
    // ASSERT_NE returns from the enclosing function, so Build has to stay void.
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(member_, nullptr);
    ASSERT_NE(second_, nullptr);
    EnterField();
    field_->player.chara = leader_;
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    // The leader joins first and the two followers after it, in the order of their indices: index
    // 0 drives member_ and index 1 drives second_. The index later decides side and spacing, and
    // which follower is ahead on a ladder.
    party->Join(kLeaderId, 0);
    party->Join(kMemberId, 0);
    party->Join(kSecondId, 0);
    follower_ = new Follower(0);
    follower2_ = new Follower(1);
    field_->followers[0] = follower_;
    field_->followers[1] = follower2_;
    field_->followerCount = 2;
    // The charas are bound last, when the player, the party entries and the field's follower list
    // are already filled in.
    follower_->SetChara(member_);
    follower2_->SetChara(second_);
  }

  static void Place(Actor* chara, const vmath::Vector3& at) {
    chara->GetTransform()->position = at;
    chara->RefreshTransform();
  }
  static vmath::Vector3 At(Actor* chara) { return chara->GetTransform()->position; }
  // Replaces the whole flag word, so passing 0 takes kEntryCloser away again. The id must have
  // joined the party, since the result of Find is used as an index without a check.
  void SetEntryFlags(uint32_t chrId, uint32_t flags) {
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    party->entries[party->Find(static_cast<int32_t>(chrId))].flags = flags;
  }
  static void SetArmed(Actor* chara, bool armed) {
    chara->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  // Enters a state through the state machine alone, with a zero time step, so the checks of
  // Follower::Update do not run. The state function does run once and may already request another
  // state; several tests read that request straight after this call.
  static void Enter(Follower* follower, int32_t state) {
    follower->RestartState(state);
    follower->stateMachine.Update(0.0f);
  }
  // The i-th warp candidate around a leader at `centre` facing +z, for the first follower.
  static vmath::Vector3 Candidate(uint32_t i, const vmath::Vector3& centre) {
    // The angles start at the first follower's standing formation angle and go on in steps of 22.5
    // degrees. Candidate 0 at 30 degrees lies at about (-0.8, -1.39) in x and z from the centre,
    // candidate 1 at 52.5 degrees at (-1.27, -0.97), and candidate 3 at 97.5 degrees at (-1.59,
    // +0.21), slightly in front of the leader.
    const float a = 30.0f * kDegree + static_cast<float>(i) * 22.5f * kDegree;
    return centre - vmath::Vector3(std::sin(a), 0.0f, std::cos(a)) * kFollowDistance;
  }

  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  Actor* second_ = nullptr;
  Follower* follower_ = nullptr;   // the field owns it
  Follower* follower2_ = nullptr;  // the field owns it
};

TEST_F(FollowerFollowTest, AFollowerStartsBeyondItsDistanceStopsWithinItAndSettlesForAWhile) {
  Build();
  // The closer member has both a smaller distance, 1.12 instead of 1.6, and a shorter range of
  // settling times in seconds. The times are checked as a range, not as one fixed length.
  const struct {
    uint32_t entryFlags;
    float settleMin;
    float settleMax;
  } cases[] = {{0, 0.2f, 1.0f}, {kEntryCloser, 0.1f, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entryFlags);
    SetEntryFlags(kMemberId, c.entryFlags);
    // Read after the flags are set, because the distance depends on them.
    const float distance = follower_->GetFollowDistance();
    // The gap runs from surface to surface while Place takes a centre, so both radii are added.
    // With the leader at the origin, a gap of 2.0 puts the member at x = 2.6.
    const auto placeAtGap = [&](float gap) { Place(member_, vmath::Vector3(gap + 2.0f * kRadius, 0.0f, 0.0f)); };

    // Standing within the distance + 0.5, it stays idle; beyond it, it follows.
    placeAtGap(distance + 0.4f);
    Enter(follower_, Follower::kStateIdle);
    follower_->Update(kFrame);
    EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
    // The member is moved without entering idle again, so the same idle state has to notice the
    // larger gap. For the distance 1.6 the two gaps are 2.0 and 2.2, either side of the limit 2.1.
    placeAtGap(distance + 0.6f);
    follower_->Update(kFrame);
    ASSERT_EQ(follower_->GetRequestedState(), Follower::kStateFollow);

    // It steps until within the distance, then settles, creeping on while it turns to the leader.
    int frames = 0;
    while (follower_->GetRequestedState() != Follower::kStateSettle && frames++ < 600) follower_->Update(kFrame);
    ASSERT_EQ(follower_->GetRequestedState(), Follower::kStateSettle);
    const float stopped = member_->GetSurfaceDistance(*leader_);
    EXPECT_LE(stopped, distance);
    EXPECT_GT(stopped, distance - 0.1f);
    // The settle state is so far just requested; this update makes it the current state, which the
    // loop below tests.
    follower_->Update(kFrame);
    float settled = 0.0f;
    while (follower_->GetCurrentState() == Follower::kStateSettle && settled < 2.0f) {
      const vmath::Vector3 before = At(member_);
      // The direction is taken before the step and used for both angles, so a smaller angle
      // afterwards comes from the chara's turning and not from its change of place.
      const vmath::Vector3 toLeader = At(leader_) - before;
      const float angle = member_->GetAngleTo(toLeader, true);
      follower_->Update(kFrame);
      // The frame that asks to leave the state is not measured, as it need not creep or turn any
      // more.
      if (follower_->GetRequestedState() != Follower::kStateSettle) break;
      // At least 0.99 of a frame's time in distance, which means a creep of about 1 unit per
      // second or faster.
      EXPECT_GE(vmath::Length(At(member_) - before), kFrame * 0.99f) << "it walks on";
      EXPECT_LT(member_->GetAngleTo(toLeader, true), angle) << "while turning to the leader";
      settled += kFrame;
    }
    // The entry frame and the leaving frame are not counted in settled, so the lower bound is one
    // frame looser.
    EXPECT_GE(settled, c.settleMin - kFrame);
    EXPECT_LE(settled, c.settleMax);
    EXPECT_TRUE(member_->IsAniRunning(Actor::ANI_THREAD_0, "AniWalk"));
  }
}

TEST_F(FollowerFollowTest, AFollowerInsideTheLeaderBacksOffForASecondThenTurnsAway) {
  Build();
  // The centres are 0.05 apart and the radii add up to 0.6, so the surface distance starts at
  // about -0.55.
  Place(member_, vmath::Vector3(0.05f, 0.0f, 0.0f));
  Enter(follower_, Follower::kStateIdle);
  follower_->Update(kFrame);
  ASSERT_EQ(follower_->GetRequestedState(), Follower::kStateStepBack);
  follower_->Update(kFrame);
  float time = 0.0f;
  bool turnedAway = false;
  while (follower_->GetRequestedState() == Follower::kStateStepBack && time < 3.0f) {
    const float before = member_->GetSurfaceDistance(*leader_);
    // Read before the update, so it is the state's time at the start of the frame whose animation
    // is checked below.
    time = follower_->stateMachine.stateCounter;
    follower_->Update(kFrame);
    EXPECT_GT(member_->GetSurfaceDistance(*leader_), before);
    // Frames within half a frame of one second are checked for neither animation, because rounding
    // may put the switch on either side of that moment.
    if (time < 1.0f - 0.5f * kFrame) {
      EXPECT_TRUE(member_->IsAniRunning(Actor::ANI_THREAD_0, "AniWalkBack")) << time;
    } else if (time > 1.0f + 0.5f * kFrame) {
      EXPECT_TRUE(member_->IsAniRunning(Actor::ANI_THREAD_0, "AniWalk")) << time;
      turnedAway = true;
    }
  }
  EXPECT_TRUE(turnedAway);
  EXPECT_GT(member_->GetSurfaceDistance(*leader_), 0.2f);
  EXPECT_NE(follower_->GetRequestedState(), Follower::kStateStepBack);
}

// Calls CalcFollowSpeed directly with chosen times and gaps, then checks through real updates that
// a new follow starts from zero speed.
TEST_F(FollowerFollowTest, TheFollowSpeedRampsUpOverASecondAndKeepsToItsBands) {
  Build();
  tenvo::chara::MoveController* mover = member_->moveController;
  ASSERT_NE(mover, nullptr);
  const vmath::Vector3 destination(0.0f, 0.0f, -1.0f);
  const float c = kFollowDistance;
  // A gap of 17.6, at which the speed reaches its full 24 before the wobble.
  const float farGap = c + 16.0f;
  const struct {
    float followTime;
    float gap;
    bool armed;
    bool routeMove;
    float fullSpeed;  // before the ramp; 0 for the far band's 24 x wobble
  } cases[] = {
      {0.0f, farGap, false, false, 0.0f},
      {0.5f, farGap, false, false, 0.0f},
      {1.0f, farGap, false, false, 0.0f},
      {3.0f, farGap, false, false, 0.0f},
      {3.0f, farGap, false, true, 7.0f},
      {3.0f, farGap, true, true, 0.0f},
      {3.0f, c + 12.5f, false, false, 18.0f},  // halfway up the far band, before the wobble
  };
  for (const auto& c2 : cases) {
    SCOPED_TRACE(testing::Message() << c2.followTime << " " << c2.gap << " " << c2.armed << " " << c2.routeMove);
    SetArmed(member_, c2.armed);
    // Each case starts without a move. Otherwise the route move of the armed case would still be
    // running in the last case, which expects none.
    mover->Cancel();
    // A running move holds an unarmed follower to 7, while the same move leaves an armed one at
    // the far band's speed.
    if (c2.routeMove) {
      mover->target = vmath::Vector3(10.0f, 0.0f, 0.0f);
      mover->Move(2.0f, 10.0f, tenvo::chara::MoveController::kAniModeNone,
                  tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
    }
    follower_->followTime = c2.followTime;
    // The wobble swings between 0.98 and 1.04 with the follow time. At 0.5 seconds the sine is
    // about 0.479, the wobble 1.024 and the full speed 24.59; the ramp halves that to 12.29.
    const float wobble = 0.98f + 0.06f * (0.5f + 0.5f * std::sin(c2.followTime));
    float full = c2.fullSpeed == 0.0f ? 24.0f * wobble : c2.fullSpeed;
    // 18 marks the second case that wobbles; the route speed of 7 is expected exactly as it
    // stands.
    if (c2.fullSpeed == 18.0f) full = 18.0f * wobble;
    const float speed = follower_->CalcFollowSpeed(0.0f, c2.gap, 0.0f, destination);
    EXPECT_NEAR(speed, std::min(c2.followTime, 1.0f) * full, 1e-4f);
    EXPECT_LE(speed, 24.0f * 1.04f);
  }
  mover->Cancel();
  SetArmed(member_, false);

  // A fresh follow does not move in its first frame.
  Place(member_, vmath::Vector3(20.0f, 0.0f, 0.0f));
  Enter(follower_, Follower::kStateIdle);
  ASSERT_EQ(follower_->GetRequestedState(), Follower::kStateFollow);
  follower_->Update(kFrame);
  ASSERT_EQ(follower_->GetCurrentState(), Follower::kStateFollow);
  // The last case left followTime at 3.0, where the ramp is full, so a speed of zero here also
  // shows that no old ramp carries over into a new follow.
  EXPECT_EQ(follower_->smoothedSpeed, 0.0f);
  EXPECT_EQ(At(member_).x, 20.0f);
  follower_->Update(kFrame);
  EXPECT_GT(follower_->smoothedSpeed, 0.0f);
}

// The distance grows by 1.0 with each further pair: indices 0 and 1 keep 1.6, 2 and 3 keep 2.6, 4
// and 5 keep 3.6. The closer flag multiplies the result by 0.7, so index 5 keeps 2.52. A moving
// leader widens the first pair's angle from 30 to 70 degrees, or to 50 for a closer member, while
// the later indices are expected at 54 both at rest and at speed 3.
TEST_F(FollowerFollowTest, TheFormationAlternatesSidesAndWidensFromTheThirdMember) {
  Build();
  const struct {
    uint32_t partyIndex;
    uint32_t entryFlags;
    float leaderSpeed;
    float angleDegrees;
    float distance;
  } cases[] = {
      {0, 0, 0.0f, 30.0f, kFollowDistance},         {1, 0, 0.0f, -30.0f, kFollowDistance},
      {0, 0, 3.0f, 70.0f, kFollowDistance},         {1, 0, 3.0f, -70.0f, kFollowDistance},
      {0, kEntryCloser, 3.0f, 50.0f, 1.12f},        {2, 0, 3.0f, 54.0f, kFollowDistance + 1.0f},
      {3, 0, 0.0f, -54.0f, kFollowDistance + 1.0f}, {4, 0, 0.0f, 54.0f, kFollowDistance + 2.0f},
      {5, kEntryCloser, 0.0f, -54.0f, 0.7f * (kFollowDistance + 2.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.partyIndex << " " << c.entryFlags << " " << c.leaderSpeed);
    // One follower plays every index in turn. The flags still go to kMemberId, because its chara
    // stays the same.
    follower_->partyIndex = c.partyIndex;
    SetEntryFlags(kMemberId, c.entryFlags);
    EXPECT_NEAR(follower_->GetFormationAngle(c.leaderSpeed), c.angleDegrees * kDegree, 1e-5f);
    EXPECT_NEAR(follower_->GetFollowDistance(), c.distance, 1e-5f);
    // Behind a leader facing +z: even members to -x, odd ones to +x.
    vmath::Vector3 at;
    follower_->CalcFormationPos(&at, vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_LT(at.z, 0.0f);
    EXPECT_EQ(at.x < 0.0f, c.partyIndex % 2 == 0);
    // Here the follow distance is measured from the leader's centre, unlike the starting and
    // stopping limits, which compare it with the gap between surfaces.
    EXPECT_NEAR(vmath::Length(at), c.distance, 1e-5f);
  }
}

TEST_F(FollowerFollowTest, AWarpNeverUsesASpotMoreThanThreeAboveOrBelowTheLeader) {
  // The leader stands on a platform that covers its second candidate but not the first, which
  // lies on the ground below.
  const struct {
    // The two sites are 30 apart, so neither platform lies among the other's candidates.
    vmath::Vector3 site;
    float platform;
    uint32_t expected;
  } cases[] = {{vmath::Vector3(-15.0f, 0.0f, 0.0f), 2.5f, 0}, {vmath::Vector3(15.0f, 0.0f, 0.0f), 3.5f, 1}};
  MapDecl map;
  for (const auto& c : cases) {
    // The block reaches from z = -1.15 to 1.65 around the site and 1.6 to either side. Candidate 0
    // at z = -1.39 falls past its edge, and candidate 1 at (-1.27, -0.97) is still on it.
    map.blocks.push_back(
        {c.site + vmath::Vector3(0.0f, c.platform * 0.5f, 0.25f), vmath::Vector3(3.2f, c.platform, 2.8f)});
  }
  Build(map);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    const vmath::Vector3 top = c.site + vmath::Vector3(0.0f, c.platform, 0.0f);
    Place(leader_, top);
    // A start far from both sites, so that a warp that did not happen cannot pass the position
    // checks.
    Place(member_, vmath::Vector3(20.0f, 0.0f, 20.0f));
    follower_->WarpToLeader(Follower::kWarpFadeIn);
    const vmath::Vector3 expected = Candidate(c.expected, top);
    EXPECT_NEAR(At(member_).x, expected.x, 1e-3f);
    EXPECT_NEAR(At(member_).z, expected.z, 1e-3f);
    // With the platform at 2.5 the ground spot is within reach and the member lands at height 0.
    // At 3.5 that spot is too far below, so the second candidate on the platform is taken.
    EXPECT_NEAR(At(member_).y, c.expected == 0 ? 0.0f : c.platform, 1e-3f);
  }
}

TEST_F(FollowerFollowTest, AWarpPrefersASpotInSightAndTakesTheFirstHiddenOneOverTheFallback) {
  // A fence round the leader hides every candidate, a short wall only the second and third; a
  // post on the first candidate leaves it no room.
  const struct {
    vmath::Vector3 site;
    bool fence;
    bool postOnFirst;
    uint32_t expected;
  } cases[] = {{vmath::Vector3(-15.0f, 0.0f, 0.0f), true, false, 0},
               {vmath::Vector3(15.0f, 0.0f, 0.0f), true, true, 1},
               {vmath::Vector3(0.0f, 0.0f, 15.0f), false, true, 3}};
  MapDecl map;
  for (const auto& c : cases) {
    // The walls are 2 high and placed by their centres, so raising them by 1 stands them on the
    // ground.
    const vmath::Vector3 up(0.0f, 1.0f, 0.0f);
    if (c.fence) {
      // Four thin walls 0.7 from the leader, each 1.5 long so that they meet at the corners. The
      // candidates lie outside the ring at 1.6.
      map.walls.push_back({c.site + up + vmath::Vector3(0.0f, 0.0f, 0.7f), vmath::Vector3(1.5f, 2.0f, 0.1f)});
      map.walls.push_back({c.site + up + vmath::Vector3(0.0f, 0.0f, -0.7f), vmath::Vector3(1.5f, 2.0f, 0.1f)});
      map.walls.push_back({c.site + up + vmath::Vector3(0.7f, 0.0f, 0.0f), vmath::Vector3(0.1f, 2.0f, 1.5f)});
      map.walls.push_back({c.site + up + vmath::Vector3(-0.7f, 0.0f, 0.0f), vmath::Vector3(0.1f, 2.0f, 1.5f)});
    } else {
      // This wall spans z = -0.8 to -0.05 at x = -0.7. The lines from the leader to candidates 1
      // and 2 cross that x at about z = -0.54 and -0.19 and are blocked; the line to candidate 3
      // crosses at +0.09 and passes. With the post on candidate 0, the fourth spot is the first
      // one with both room and sight.
      map.walls.push_back({c.site + up + vmath::Vector3(-0.7f, 0.0f, -0.425f), vmath::Vector3(0.1f, 2.0f, 0.75f)});
    }
    if (c.postOnFirst) map.walls.push_back({Candidate(0, c.site) + up, vmath::Vector3(0.2f, 2.0f, 0.2f)});
  }
  Build(map);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Place(leader_, c.site);
    Place(member_, vmath::Vector3(20.0f, 0.0f, 20.0f));
    // The fade and the bone reset are put back first, so the values checked below must come from
    // this case's warp and not from the one before.
    member_->colorLayers.alphaTween.Set(1.0f);
    member_->dynamicBoneReset = {};
    follower_->WarpToLeader(Follower::kWarpFadeIn);
    const vmath::Vector3 expected = Candidate(c.expected, c.site);
    EXPECT_NEAR(At(member_).x, expected.x, 1e-3f);
    EXPECT_NEAR(At(member_).z, expected.z, 1e-3f);
    const auto& fade = member_->colorLayers.alphaTween;
    EXPECT_EQ(fade.current, 0.0f);
    EXPECT_EQ(fade.target, 1.0f);
    EXPECT_EQ(fade.duration, 1.0f);
    EXPECT_EQ(member_->dynamicBoneReset.frames, 30);
    EXPECT_EQ(member_->dynamicBoneReset.mode, 1);
  }
}

TEST_F(FollowerFollowTest, AFollowerCutOffByAWallSearchesRoutesAndWarpsAfterMoreThanFortyFailures) {
  MapDecl map;
  map.navigation = true;
  // The wall is 10 long and stands between the leader at the origin and the member at x = 6, so a
  // direct walk is blocked.
  map.walls.push_back({vmath::Vector3(3.0f, 1.5f, 0.0f), vmath::Vector3(0.2f, 3.0f, 10.0f)});
  Build(map);
  // The map's navigation path, as a map load lists it, searched on demand.
  field_->GetScene()->ForEachActor(
      [this](vrx::Actor* actor) {
        // Returning true goes on to the next actor and false ends the search at the first
        // navigation path. The type hash is compared before the cast, which does no check of its
        // own.
        if (actor->GetTypeHash() != tenvo::fieldmap::NavigationPathActor::kTypeHash) return true;
        field_->navigationPaths.PushBack(static_cast<tenvo::fieldmap::NavigationPathActor*>(actor));
        return false;
      },
      0);
  ASSERT_EQ(field_->navigationPaths.GetCount(), 1u);
  delete field_->naviManager;
  field_->naviManager = new tenvo::fieldmap::NaviManager(false);
  ASSERT_NE(follower_->GetNavigationPath(), nullptr);
  const struct {
    int32_t failures;
    bool warps;
  } cases[] = {{40, false}, {41, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    Place(member_, vmath::Vector3(6.0f, 0.0f, 0.0f));
    member_->colorLayers.alphaTween.Set(1.0f);
    Enter(follower_, Follower::kStateFollow);
    // The route fields are set after entering the state, so that whatever its first run did to
    // them is overwritten and the next update starts from exactly this failure count.
    follower_->CancelRoute();
    follower_->routeMode = 0;
    follower_->workMove.routeFailCount = c.failures;
    // Runs the state function alone, so a warp here comes from the count of failed routes and not
    // from the checks in Follower::Update.
    follower_->stateMachine.Update(kFrame);
    // A warp starts a fade from alpha 0, so an alpha of 0 tells that one took place.
    EXPECT_EQ(member_->colorLayers.alphaTween.current == 0.0f, c.warps);
    if (c.warps) {
      EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
      EXPECT_EQ(follower_->workMove.routeFailCount, 0);
      EXPECT_LT(member_->GetSurfaceDistance(*leader_), 2.0f);
    } else {
      EXPECT_EQ(follower_->routeMode, 1) << "a route search is under way";
      EXPECT_NE(follower_->workMove.routeRequest, Follower::kNoRequest);
    }
  }
  // Leaves no route request open when the test ends.
  follower_->CancelRoute();
}

// ---- Ladders ----

class FollowerLadderTest : public FollowerFollowTest {
 protected:
  // A ladder 8 high at z = 5, facing +z, its foot at height 0.
  void BuildLadder() {
    // The scale's y is the ladder's height, so the attach points are expected at heights 0 and 8;
    // the asserts hold the fixture to the heights used in the cases below.
    Build();
    ladder_.event_type = EventBox::kTypeLinked;
    ladder_.GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 5.0f);
    ladder_.GetTransform()->scale = vmath::Vector3(1.0f, 8.0f, 1.0f);
    ladder_.RefreshTransform();
    vmath::Quat rotation;
    ladder_.GetLadderBottom(bottom_, rotation);
    ladder_.GetLadderTop(top_, rotation);
    ASSERT_NEAR(bottom_.y, 0.0f, 1e-5f);
    ASSERT_NEAR(top_.y, 8.0f, 1e-5f);
    // The leader climbs the same ladder.
    field_->player.onLadder = true;
    field_->player.ladder = &ladder_;
  }
  // Puts a follower on the ladder at a height, in the climbing wait.
  void OnLadder(Follower* follower, Actor* chara, float height) {
    Place(chara, vmath::Vector3(bottom_.x, height, bottom_.z));
    // The ladder has to be set before the wait state runs. That first run may already request a
    // climb up or down, so the wait is requested again afterwards, which keeps the follower at the
    // given height.
    follower->ladder = &ladder_;
    follower->RestartState(Follower::kStateLadderWait);
    follower->stateMachine.Update(0.0f);
    follower->stateMachine.ChangeState(Follower::kStateLadderWait);
  }

  EventBox ladder_;
  vmath::Vector3 bottom_;
  vmath::Vector3 top_;
};

TEST_F(FollowerLadderTest, TwoFollowersOnOneLadderKeepBetweenOneAndAHalfAndThreeApart) {
  BuildLadder();
  // With the first follower at 6.0, the second at 2.5 is 3.5 below and climbs after it, at 4.0 it
  // is 2.0 below and waits, and at 5.0 it is 1.0 below and backs down. With the first one
  // underneath at 2.0 the directions turn round: 1.0 above climbs away, 3.5 above comes down and
  // 2.5 above waits.
  const struct {
    float ahead;
    float own;
    int32_t state;
  } cases[] = {{6.0f, 2.5f, Follower::kStateLadderUp},   {6.0f, 4.0f, Follower::kStateLadderWait},
               {6.0f, 5.0f, Follower::kStateLadderDown}, {2.0f, 3.0f, Follower::kStateLadderUp},
               {2.0f, 5.5f, Follower::kStateLadderDown}, {2.0f, 4.5f, Follower::kStateLadderWait}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ahead << " " << c.own);
    OnLadder(follower_, member_, c.ahead);
    OnLadder(follower2_, second_, c.own);
    ASSERT_TRUE(follower_->IsOnLadder());
    follower2_->stateMachine.Update(kFrame);
    EXPECT_EQ(follower2_->GetRequestedState(), c.state);
  }
}

TEST_F(FollowerLadderTest, AFollowerWaitsAtTheApproachUntilTheMemberAheadHasMountedAndMovedOn) {
  BuildLadder();
  Place(leader_, vmath::Vector3(bottom_.x, 6.0f, bottom_.z));
  // The second follower stands at its approach point below the ladder, the first one beside it.
  vmath::Vector3 approach;
  // The waiting place is the follower's formation position with the ladder's foot in the leader's
  // role, so it depends on the follower's index.
  follower2_->CalcFormationPos(&approach, bottom_, vmath::Vector3(0.0f, 0.0f, 1.0f));
  Place(member_, approach + vmath::Vector3(0.5f, 0.0f, 0.0f));
  follower_->ladder = &ladder_;
  Enter(follower_, Follower::kStateLadderApproach);
  const struct {
    float ahead;  // -1: the member ahead still in line at the approach
    int32_t state;
    bool atAttach;
  } cases[] = {{-1.0f, Follower::kStateLadderApproach, false},
               {2.0f, Follower::kStateLadderApproach, true},
               {2.6f, Follower::kStateLadderUpStart, true}};
  // The cases follow the queue. While the first follower is still in line, the second holds its
  // place; once the first is on the ladder, the second walks to the foot; and it mounts when the
  // first is high enough, which 2.0 is not and 2.6 is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ahead);
    if (c.ahead >= 0.0f) OnLadder(follower_, member_, c.ahead);
    Place(second_, approach);
    Enter(follower2_, Follower::kStateLadderApproach);
    // The test does not give the second follower a ladder, so entering the approach has to find
    // it.
    ASSERT_EQ(follower2_->ladder, &ladder_);
    // In the two waiting cases the loop runs its full 300 frames, which shows that the follower
    // keeps waiting and was not just slow to start.
    for (int i = 0; i < 300 && follower2_->GetRequestedState() == Follower::kStateLadderApproach; ++i) {
      follower2_->Update(kFrame);
    }
    EXPECT_EQ(follower2_->GetRequestedState(), c.state);
    const float fromAttach = vrx::HorizontalDistance(At(second_), bottom_);
    if (c.atAttach) {
      // Standing at the foot allows 0.5 plus the chara's radius, 0.8 in all, from the attach
      // point.
      EXPECT_LE(fromAttach, 0.5f + kRadius);
    } else {
      EXPECT_NEAR(vrx::HorizontalDistance(At(second_), approach), 0.0f, 1e-3f);
    }
  }
}

TEST_F(FollowerLadderTest, TheMountDependsOnTheFollowersOwnEndOfTheLadderAndLinksTheCharaToIt) {
  BuildLadder();
  constexpr int32_t kLadderBoxId = 42;
  ladder_.SetId(kLadderBoxId);
  // In both cases the leader is part of the way along the ladder. A follower at height 0 starts up
  // and one at height 8 starts down.
  const struct {
    float own;
    float leader;
    int32_t state;
  } cases[] = {{0.0f, 3.0f, Follower::kStateLadderUpStart}, {8.0f, 5.0f, Follower::kStateLadderDownStart}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    Place(leader_, vmath::Vector3(bottom_.x, c.leader, bottom_.z));
    // With the leader on the ladder, the follower takes hold at the attach point itself.
    Place(member_, c.own == 0.0f ? bottom_ : top_);
    follower_->ladder = &ladder_;
    Enter(follower_, Follower::kStateLadderApproach);
    EXPECT_EQ(follower_->GetRequestedState(), c.state);
    // Mounting sets the climbing flags and links the chara to the ladder, its byte cleared.
    member_->ladderLink = Actor::LadderLink{-1, 1};
    follower_->stateMachine.Update(kFrame);
    ASSERT_EQ(follower_->GetCurrentState(), c.state);
    EXPECT_EQ(member_->charaFlags & 0xCu, 0xCu);
    EXPECT_EQ(member_->ladderLink.boxId, kLadderBoxId);
    EXPECT_EQ(member_->ladderLink.mark, 0);
  }
}

TEST_F(FollowerLadderTest, AClimbEndsNearTheTopOrTheFootAndTheEndStepsOff) {
  BuildLadder();
  // Each pair of heights closes in on a limit from both sides. The climb up ends with 2.7 left to
  // the top but not with 2.8, and the climb down ends at 0.7 above the foot but not at 0.8.
  const struct {
    int32_t climb;
    float height;
    int32_t state;
  } cases[] = {{Follower::kStateLadderUp, 5.3f, Follower::kStateLadderUpEnd},
               {Follower::kStateLadderUp, 5.2f, Follower::kStateLadderUp},
               {Follower::kStateLadderDown, 0.7f, Follower::kStateLadderDownEnd},
               {Follower::kStateLadderDown, 0.8f, Follower::kStateLadderDown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.climb << " " << c.height);
    Place(member_, vmath::Vector3(bottom_.x, c.height, bottom_.z));
    follower_->ladder = &ladder_;
    Enter(follower_, c.climb);
    EXPECT_EQ(follower_->GetRequestedState(), c.state);
  }

  // Stepping off at the foot ends at the exit point with the climbing flags cleared.
  Place(member_, vmath::Vector3(bottom_.x, 0.7f, bottom_.z));
  // The mount that would set the climbing flags is skipped here, so they are set by hand; without
  // this the check that they are cleared would prove nothing.
  member_->SetCharaFlags(member_->charaFlags | 0xC);
  follower_->ladder = &ladder_;
  Enter(follower_, Follower::kStateLadderDownEnd);
  EXPECT_EQ(follower_->GetLadderState(), Follower::kLadderLeavingBottom);
  EndAniFunctions(true);
  // Whole bench frames are stepped here, with a limit of 60 so that a state that does not end
  // fails the check below instead of hanging the test.
  for (int i = 0; i < 60 && follower_->GetRequestedState() == Follower::kStateLadderDownEnd; ++i) Step();
  EndAniFunctions(false);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
  EXPECT_EQ(follower_->ladder, nullptr);
  EXPECT_EQ(member_->charaFlags & 0xCu, 0u);
  vmath::Vector3 exit;
  vmath::Quat rotation;
  ladder_.GetLadderBottomExit(exit, rotation);
  EXPECT_NEAR(At(member_).z, exit.z, 1e-3f);
}

}  // namespace
}  // namespace fieldmap_follower_follow_test
