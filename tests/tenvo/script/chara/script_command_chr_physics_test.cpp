// The character group's physical commands through the dispatch on bench charas: pushes away from
// the pusher on the ground plane, damped by the push resistance and gated by the pusher's skill in
// a battle; shakes; the delayed time scale; the collision radius standing on its base.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <cstring>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_physics_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kPushed = 1;
constexpr uint32_t kPusher = 2;
constexpr int kSecond = 60;  // bench frames
// A skill kind that always hits.
constexpr uint8_t kSureHitKind = 6;

// The battle's two charas as the flow link tells of them: stand-in handles, each with its field
// chara, its combat entity and the skill of its current action.
struct BattleSide {
  int handle = 0;
  tenvo::battle::CharaInfo info;
};
BattleSide g_sides[2];
tenvo::battle::CharaInfo SideInfo(const tenvo::battle::Chara* chara) {
  for (const BattleSide& side : g_sides) {
    if (reinterpret_cast<const tenvo::battle::Chara*>(&side.handle) == chara) return side.info;
  }
  return {};
}

class ChrPhysicsCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kPushed, .position = vmath::Vector3(0.0f, 0.0f, 0.0f)},
          {.chrId = kPusher, .position = vmath::Vector3(0.0f, 0.0f, -2.0f)}});
    Frames(1);
  }
  Actor& Pushed() { return Chara(kPushed); }
  // The pushed chara's status row replaced by a copy the test may change (kept by the fixture, as
  // the chara points at it until the bench goes).
  tenvo::datatable::StatusParam& OwnRow() {
    row_ = *Pushed().statusParam;
    Pushed().statusParam = &row_;
    return row_;
  }
  vrx::CapsuleCollider& Capsule() {
    const vrx::Array<vrx::Collider*>& extra = Pushed().GetExtraColliders();
    vrx::Collider* collider = extra.IsEmpty() ? Pushed().GetMainCollider() : extra[0];
    EXPECT_EQ(collider->kind, vrx::Collider::kKindCapsule);
    return *static_cast<vrx::CapsuleCollider*>(collider);
  }
  // How high the capsule's centre stands above the chara's collider base.
  float CentreHeight() { return Capsule().localMatrix.col[3].y - Pushed().colliderOffset.current.y; }
  void Push(const char* strength, const char* time, const char* share) {
    Start(CommandChr::kPush, {std::to_string(kPushed), std::to_string(kPusher), strength, time, "0", share});
  }

  tenvo::datatable::StatusParam row_{};
};

// Pushed 2 m/s away from a pusher behind it, at full strength easing to a stop over a second: it
// travels about a metre along +z; a start share of 1 with no time leaves it standing.
TEST_F(ChrPhysicsCommandTest, PushDrivesTheCharaAwayFromThePusherOverTheFade) {
  const vmath::Vector3 before = Pushed().GetTransform()->position;
  Push("2.0", "1.0", "1.0");
  EXPECT_FLOAT_EQ(Pushed().velocity.tween.current.z, 2.0f);
  EXPECT_FLOAT_EQ(Pushed().velocity.tween.current.x, 0.0f);
  EXPECT_FLOAT_EQ(Pushed().velocity.tween.target.z, 0.0f);
  Frames(kSecond + 2);
  const vmath::Vector3 after = Pushed().GetTransform()->position;
  EXPECT_NEAR(after.z - before.z, 1.0f, 0.05f);
  EXPECT_NEAR(after.x, before.x, 1e-4f);

  Push("2.0", "0", "1.0");
  EXPECT_FLOAT_EQ(vmath::Length(Pushed().velocity.tween.current), 0.0f);
  Frames(10);
  EXPECT_NEAR(Pushed().GetTransform()->position.z, after.z, 1e-4f);
}

// A pusher right above the pushed chara gives no direction; a pushed chara and a pusher that name
// nobody do nothing either.
TEST_F(ChrPhysicsCommandTest, NoPushWithoutAHorizontalDirection) {
  Chara(kPusher).GetTransform()->position = Pushed().GetTransform()->position + vmath::Vector3(0.0f, 1.0f, 0.0f);
  Push("2.0", "1.0", "1.0");
  EXPECT_FLOAT_EQ(vmath::Length(Pushed().velocity.tween.current), 0.0f);
  Start(CommandChr::kPush, {"99", std::to_string(kPusher), "2.0", "1.0", "0", "1.0"});
  Start(CommandChr::kPush, {std::to_string(kPushed), "99", "2.0", "1.0", "0", "1.0"});
  EXPECT_FLOAT_EQ(vmath::Length(Pushed().velocity.tween.current), 0.0f);
}

// While a battle runs, a push needs both charas in the battle with the pusher's skill hitting; the
// bench charas are in no battle, so nothing moves.
TEST_F(ChrPhysicsCommandTest, InABattleCharasOutsideItAreNotPushed) {
  battles_.running = 1;
  Push("2.0", "1.0", "1.0");
  EXPECT_FLOAT_EQ(vmath::Length(Pushed().velocity.tween.current), 0.0f);
  battles_.running = 0;
  Push("2.0", "1.0", "1.0");
  EXPECT_FLOAT_EQ(Pushed().velocity.tween.current.z, 2.0f);
}

// In a battle the pusher's current skill must hit the pushed chara: a sure hit pushes, no skill
// (nothing that could hit) does not.
TEST_F(ChrPhysicsCommandTest, InABattleThePushersSkillMustHit) {
  Pushed().CreateBattleObject(nullptr);
  Chara(kPusher).CreateBattleObject(nullptr);
  tenvo::datatable::SkillParam skill;
  std::memset(&skill, 0, sizeof skill);
  skill.kind = kSureHitKind;
  g_sides[0].info.actor = &Pushed();
  g_sides[0].info.object = Pushed().battleObject;
  g_sides[1].info.actor = &Chara(kPusher);
  g_sides[1].info.object = Chara(kPusher).battleObject;
  tenvo::battle::FlowLink flow;
  flow.charaInfo = &SideInfo;
  tenvo::battle::InstallFlowLink(&flow);
  for (BattleSide& side : g_sides) battles_.charas.Add(reinterpret_cast<tenvo::battle::Chara*>(&side.handle));
  battles_.running = 1;

  for (const bool hits : {false, true}) {
    SCOPED_TRACE(hits);
    g_sides[1].info.currentSkill = hits ? &skill : nullptr;
    Push("2.0", "1.0", "1.0");
    EXPECT_FLOAT_EQ(Pushed().velocity.tween.current.z, hits ? 2.0f : 0.0f);
  }

  battles_.running = 0;
  battles_.charas.Clear();
  tenvo::battle::InstallFlowLink(nullptr);
  g_sides[0] = g_sides[1] = BattleSide{};
}

// The push resistance scales pushes and shakes alike: half lets half through, full lets nothing.
TEST_F(ChrPhysicsCommandTest, PushResistanceScalesPushesAndShakes) {
  struct Case {
    float resistance;
    float share;
  };
  for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 0.5f}, Case{1.0f, 0.0f}}) {
    SCOPED_TRACE(c.resistance);
    OwnRow().pushDamping = c.resistance;
    Pushed().velocity.tween.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    Push("2.0", "1.0", "1.0");
    EXPECT_FLOAT_EQ(Pushed().velocity.tween.current.z, 2.0f * c.share);
    Start(CommandChr::kShake, {std::to_string(kPushed), "0.2", "0.1", "0.4", "0.5"});
    const vrx::ShakeGenerator& shake = Pushed().modelShake;
    EXPECT_FLOAT_EQ(shake.amplitude[0], 0.2f * c.share);
    EXPECT_FLOAT_EQ(shake.amplitude[1], 0.1f * c.share);
    EXPECT_FLOAT_EQ(shake.amplitude[2], 0.4f * c.share);
    EXPECT_FLOAT_EQ(shake.amplitude[3], 0.0f);
    EXPECT_FLOAT_EQ(shake.duration, 0.5f);
    EXPECT_FLOAT_EQ(shake.period, 1.0f / 30.0f);
    EXPECT_TRUE(shake.IsActive());
  }
  // The shake is over once its time has passed.
  Frames(kSecond);
  EXPECT_FALSE(Pushed().modelShake.IsActive());
}

// A time scale of 0.5 after a second, with no fade, switches at once when the second is up; a
// request without a delay fades from the current value at once.
TEST_F(ChrPhysicsCommandTest, TheTimeScaleChangesAfterItsDelay) {
  Start(CommandChr::kSetTimeScale, {std::to_string(kPushed), "0.5", "1.0", "0", "0"});
  Frames(kSecond - 3);
  EXPECT_FLOAT_EQ(Pushed().GetTimeScale(), 1.0f);
  Frames(5);
  EXPECT_FLOAT_EQ(Pushed().GetTimeScale(), 0.5f);
  EXPECT_FLOAT_EQ(Chara(kPusher).GetTimeScale(), 1.0f);

  Start(CommandChr::kSetTimeScale, {std::to_string(kPushed), "1.5", "0", "1.0", "0"});
  Frames(kSecond / 2);
  EXPECT_NEAR(Pushed().GetTimeScale(), 1.0f, 0.05f);
  Frames(kSecond / 2 + 1);
  EXPECT_FLOAT_EQ(Pushed().GetTimeScale(), 1.5f);
}

// The capsule takes the radius and stands on its base: its centre is half its length up, or the
// radius up once the radius is larger; a fade shapes it the same way each frame; the reset goes
// back to the row's radius before its map radius.
TEST_F(ChrPhysicsCommandTest, TheCollisionRadiusResizesTheCapsuleStandingOnItsBase) {
  const float half = 0.5f * Capsule().height;
  Start(CommandChr::kSetCollisionRadius, {std::to_string(kPushed), "0.2", "0", "0"});
  EXPECT_FLOAT_EQ(Capsule().radius, 0.2f);
  EXPECT_FLOAT_EQ(CentreHeight(), half);
  Start(CommandChr::kSetCollisionRadius, {std::to_string(kPushed), "1.2", "0", "0"});
  EXPECT_FLOAT_EQ(Capsule().radius, 1.2f);
  EXPECT_FLOAT_EQ(CentreHeight(), 1.2f);

  Start(CommandChr::kSetCollisionRadius, {std::to_string(kPushed), "2.0", "1.0", "0"});
  Frames(kSecond / 2);
  const float midway = Capsule().radius;
  EXPECT_NEAR(midway, 1.6f, 0.05f);
  EXPECT_FLOAT_EQ(CentreHeight(), midway);

  tenvo::datatable::StatusParam& row = OwnRow();
  row.radius = 0.4f;
  row.mapRadius = 0.6f;
  Start(CommandChr::kResetCollisionRadius, {std::to_string(kPushed), "0", "-1"});
  EXPECT_FLOAT_EQ(Capsule().radius, 0.4f);
  EXPECT_FLOAT_EQ(CentreHeight(), half);
}

}  // namespace
}  // namespace script_command_chr_physics_test
