// The chara's answer to a contact the field scene reports: its hit filters, the option and its
// parent that never push each other, and the push that stops a fall or push under way.
#include <gtest/gtest.h>

#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_option_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/support/field/field_bench.h"

namespace chara_hit_test {
namespace {

using tenvo::chara::Actor;
using vmath::Vector3;

// What the filters were asked, in order: the filter's number and its arguments.
struct FilterCall {
  int filter;
  Actor* chara;
  vrx::Actor* other;
  // Points at the caller's contact, which in PushAlongX is a local, so it must not be read once
  // the reporting call has returned. The tests compare only the other three fields.
  const vrx::collision::HitResult* hit;
};
// Global because the filters are plain functions; SetUp empties it so that no test sees the calls
// of the one before.
std::vector<FilterCall> gCalls;

// `context` must point to a live int: the number that tells one registered filter from another,
// since several entries can share this function.
bool Accept(Actor* chara, vrx::Actor* other, const vrx::collision::HitResult& hit, void* context) {
  gCalls.push_back({*static_cast<int*>(context), chara, other, &hit});
  return true;
}

bool Refuse(Actor* chara, vrx::Actor* other, const vrx::collision::HitResult& hit, void* context) {
  gCalls.push_back({*static_cast<int*>(context), chara, other, &hit});
  return false;
}

class CharaHitTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gCalls.clear();
    LoadFlatMap();
    charas_ = MakeCharas({{.chrId = 1, .position = {0.0f, 0.0f, 0.0f}},
                          {.chrId = 2, .position = {1.0f, 0.0f, 0.0f}},
                          {.chrId = 3, .position = {0.0f, 0.0f, 1.0f}}});
    // A fatal failure here makes gtest skip the test body, so the tests index the three charas
    // without checking them again.
    for (Actor* chara : charas_) ASSERT_NE(chara, nullptr);
  }
  // A contact in which `pusher`'s body pushes `pushed`'s body half a unit along +x, as the field
  // scene reports it; where `pushed` ends up along x.
  float PushAlongX(Actor* pusher, Actor* pushed) {
    vrx::collision::HitResult hit{};
    hit.collider = pusher->GetMainCollider();
    hit.otherCollider = pushed->GetMainCollider();
    hit.normal = Vector3(1.0f, 0.0f, 0.0f);
    hit.depth = 0.5f;
    const float before = pushed->GetTransform()->position.x;
    field_->GetScene()->OnActorHit(pusher, pushed, hit, true);
    // Returns the shift and not the place, so contacts can follow one another in a test without
    // the earlier pushes counting.
    return pushed->GetTransform()->position.x - before;
  }

  std::vector<Actor*> charas_;
};

TEST_F(CharaHitTest, TheFirstFilterThatRefusesMakesTheCharaIgnoreTheContact) {
  Actor* pushed = charas_[1];
  int numbers[3] = {0, 1, 2};
  pushed->hitFilters.PushBack({&Accept, &numbers[0]});
  EXPECT_NEAR(PushAlongX(charas_[0], pushed), 0.5f, 1e-5f) << "accepted: pushed";
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].chara, pushed);
  EXPECT_EQ(gCalls[0].other, charas_[0]);

  gCalls.clear();
  pushed->hitFilters.PushBack({&Refuse, &numbers[1]});
  // This filter would accept. If the walk went on past the refusal, gCalls would hold 0, 1, 2
  // instead of 0, 1.
  pushed->hitFilters.PushBack({&Accept, &numbers[2]});
  EXPECT_EQ(PushAlongX(charas_[0], pushed), 0.0f) << "refused: not pushed";
  ASSERT_EQ(gCalls.size(), 2u) << "the filters after the refusing one are not asked";
  EXPECT_EQ(gCalls[0].filter, 0);
  EXPECT_EQ(gCalls[1].filter, 1);
  // The entries hold pointers into `numbers`, a local of this body, while the chara outlives it in
  // the fixture; they have to go before the array does.
  pushed->hitFilters.Clear();
}

TEST_F(CharaHitTest, AnOptionAndItsParentNeverPushEachOtherWhileOthersPushBoth) {
  Actor* parent = charas_[0];
  Actor* option = charas_[1];
  option->SetOption(parent, Vector3(2.0f, 0.0f, 0.0f), tenvo::chara::OptionSettings{});
  ASSERT_NE(option->optionController, nullptr);
  EXPECT_EQ(PushAlongX(parent, option), 0.0f);
  EXPECT_EQ(PushAlongX(option, parent), 0.0f);
  // The third chara is a stranger to both, so its pushes show that the pair is still pushable and
  // that the zeros above come from the bond.
  EXPECT_NEAR(PushAlongX(charas_[2], option), 0.5f, 1e-5f);
  EXPECT_NEAR(PushAlongX(charas_[2], parent), 0.5f, 1e-5f);
}

TEST_F(CharaHitTest, APushOfMoreThanHalfAUnitAgainstTheFallVelocityStopsIt) {
  Actor* chara = charas_[0];
  Actor* wall = charas_[2];
  // The push has to oppose the velocity and exceed 0.5. Against (0, 0, 5), a normal of (0, 0, -1)
  // with depth 0.6 clears it and 0.4 does not; sideways or along the velocity even a depth of 1.0
  // leaves it whole.
  const struct {
    const char* what;
    Vector3 velocity;
    Vector3 normal;
    float depth;
    bool charaPushes;  // the chara owns the first collider, so it is pushed against the normal
    bool stopped;
  } cases[] = {
      {"pushed straight back", Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -1.0f), 0.6f, false, true},
      {"pushed back too little", Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -1.0f), 0.4f, false, false},
      {"pushed aside", Vector3(0.0f, 0.0f, 5.0f), Vector3(1.0f, 0.0f, 0.0f), 1.0f, false, false},
      {"pushed along", Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 1.0f), 1.0f, false, false},
      {"as the pusher", Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 1.0f), 0.6f, true, true},
      {"falling onto a floor", Vector3(0.0f, -8.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 0.6f, false, true},
  };
  for (const auto& c : cases) {
    chara->fallVelocity = c.velocity;
    vrx::collision::HitResult hit{};
    // The normal points from the first collider's owner to the second's. With the chara first, a
    // normal of (0, 0, 1) therefore pushes it towards -z, against its velocity.
    hit.collider = c.charaPushes ? chara->GetMainCollider() : wall->GetMainCollider();
    hit.otherCollider = c.charaPushes ? wall->GetMainCollider() : chara->GetMainCollider();
    hit.normal = c.normal;
    hit.depth = c.depth;
    // The answer is true in every case, so stopping the fall is a side effect and not what the
    // result reports.
    EXPECT_TRUE(chara->OnActorHit(wall, hit)) << c.what;
    const Vector3 expected = c.stopped ? Vector3(0.0f, 0.0f, 0.0f) : c.velocity;
    EXPECT_EQ(chara->fallVelocity.x, expected.x) << c.what;
    EXPECT_EQ(chara->fallVelocity.y, expected.y) << c.what;
    EXPECT_EQ(chara->fallVelocity.z, expected.z) << c.what;
  }
  chara->fallVelocity = Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace
}  // namespace chara_hit_test
