#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "platform/vectormath/vectormath.h"
#include "scene_collision_fixture.h"

namespace scene_collision_test {

namespace {

using scene_test::TestActor;
using vmath::Vector3;
using vrx::Collider;
using vrx::collision::HitResult;

class SceneCollisionTest : public scene_test::CollisionSceneFixture {
 protected:
  // The number of sub-steps the pass planned for the collider this frame.
  static int StepsOf(const Collider* collider, const Vector3& motion) {
    const float delta = vmath::Length(collider->stepDelta);
    return delta > 0.0f ? static_cast<int>(std::lround(vmath::Length(motion) / delta)) : 0;
  }

  bool Paired(const Collider* a, const Collider* b) const {
    for (const vrx::Scene::HitTestPair& pair : scene_.GetFramePairs()) {
      if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return true;
    }
    return false;
  }
};

// 0.03 in one step, 0.49 in steps of 0.05, 5 with a clear path in ten steps, and 5 towards a wall
// (the probe sweep stops) in steps of 0.05.
TEST_F(SceneCollisionTest, SubStepCountsFollowTheMotionAndTheProbeSweep) {
  struct Case {
    float distance;
    bool wall;
    int steps;
  };
  for (const Case& c : {Case{0.03f, false, 1}, Case{0.49f, false, 10}, Case{5.0f, false, 10}, Case{5.0f, true, 100}}) {
    scene_.Cleanup();
    if (c.wall) AddWall(Vector3(3.0f, 0.0f, 0.0f), Vector3(0.2f, 4.0f, 4.0f));
    scene_.BuildBVH();
    TestActor* mover = AddSphereActor(Vector3(0.0f));
    mover->GetTransform()->position = Vector3(c.distance, 0.0f, 0.0f);
    scene_.Update(0.0f);
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << " wall " << c.wall);
    EXPECT_EQ(StepsOf(mover->GetMainCollider(), Vector3(c.distance, 0.0f, 0.0f)), c.steps);
    EXPECT_EQ(mover->GetMainCollider()->stepCount, 0u);
  }
}

// The probe sweep of a moving collider ignores the colliders of its own actor, so an extra
// collider standing in the path leaves the clear-path step length (capped by a third of the
// main collider's size for an actor with extra colliders).
TEST_F(SceneCollisionTest, TheProbeSweepIgnoresTheMoversOwnColliders) {
  TestActor* mover = AddSphereActor(Vector3(0.0f));
  auto* extra = scene_test::OwnedCollider<vrx::SphereCollider>(mover, Collider::kCategoryActor);
  extra->localMatrix = vmath::Matrix4::Translation(Vector3(-2.0f, 0.0f, 0.0f));
  mover->AddExtraCollider(extra);
  mover->GetTransform()->position = Vector3(5.0f, 0.0f, 0.0f);
  scene_.Update(0.0f);
  EXPECT_EQ(StepsOf(mover->GetMainCollider(), Vector3(5.0f, 0.0f, 0.0f)), 15);
  EXPECT_EQ(StepsOf(extra, Vector3(5.0f, 0.0f, 0.0f)), 10);
  EXPECT_EQ(extra->parentCollider, mover->GetMainCollider());
  EXPECT_FALSE(Paired(mover->GetMainCollider(), extra));
}

TEST_F(SceneCollisionTest, PairsLeaveOutStaticPairsFarMoversAndOneOwner) {
  TestActor* a = AddSphereActor(Vector3(0.0f), Collider::kCategoryStatic);
  a->AddExtraCollider(scene_test::OwnedCollider<vrx::SphereCollider>(a, Collider::kCategoryActor));
  TestActor* b = AddSphereActor(Vector3(0.2f, 0.0f, 0.0f), Collider::kCategoryStatic);
  b->AddExtraCollider(scene_test::OwnedCollider<vrx::SphereCollider>(b, Collider::kCategoryActor));
  TestActor* far = AddSphereActor(Vector3(50.0f, 0.0f, 0.0f));
  TestActor* farNeverPushed = AddSphereActor(Vector3(-50.0f, 0.0f, 0.0f));
  farNeverPushed->GetMainCollider()->flags |= Collider::kFlagNeverPushed;
  scene_.Update(0.0f);

  EXPECT_FALSE(Paired(a->GetMainCollider(), b->GetMainCollider()));       // both static
  EXPECT_FALSE(Paired(a->GetMainCollider(), a->GetExtraColliders()[0]));  // one owner
  EXPECT_TRUE(Paired(a->GetMainCollider(), b->GetExtraColliders()[0]));
  EXPECT_TRUE(Paired(a->GetExtraColliders()[0], b->GetExtraColliders()[0]));
  EXPECT_FALSE(Paired(a->GetExtraColliders()[0], far->GetMainCollider()));  // swept bounds apart
  // A never-pushed collider is not culled by swept bounds.
  EXPECT_TRUE(Paired(a->GetExtraColliders()[0], farNeverPushed->GetMainCollider()));
}

// Records the actor hits and whether the effect manager's mutex was held meanwhile.
class RecordingScene : public vrx::Scene {
 public:
  void OnActorHit(vrx::Actor* a, vrx::Actor* b, const HitResult& hit, bool first) override {
    firsts.push_back(first);
    if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
      // Asked from another thread: trying a mutex this thread holds is not defined.
      bool free = false;
      std::thread probe([&] {
        free = effects->GetMutex().TryLock();
        if (free) effects->GetMutex().Unlock();
      });
      probe.join();
      mutexFree = mutexFree || free;
    }
    Scene::OnActorHit(a, b, hit, first);
  }

  std::vector<bool> firsts;
  bool mutexFree = false;
};

// A hit handler that starts an effect while the pass holds the effect manager's lock.
class EffectStartingScene : public vrx::Scene {
 public:
  void OnActorHit(vrx::Actor* a, vrx::Actor* b, const HitResult& hit, bool first) override {
    if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance(); effects != nullptr && first) {
      effects->CreateInstance(1);
      started = effects->AddInstance(&effect);
    }
    Scene::OnActorHit(a, b, hit, first);
  }

  vrx::vfx::Instance effect;
  bool started = false;
};

TEST(SceneCollisionPassTest, AHitHandlerStartsAnEffectWhileThePassHoldsTheEffectLock) {
  vrx::vfx::Manager effects;
  vrx::vfx::Manager::SetInstance(&effects);
  EffectStartingScene scene;
  auto* a = new TestActor();
  auto* b = new TestActor();
  for (TestActor* actor : {a, b}) {
    actor->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor));
    scene.AddActor(actor, vrx::kSceneAddNoNode);
  }
  scene_test::Place(a, Vector3(0.0f));
  scene_test::Place(b, Vector3(0.6f, 0.0f, 0.0f));
  scene.Update(0.0f);
  EXPECT_TRUE(scene.started);
  EXPECT_EQ(effects.GetInstanceCount(), 1u);
  effects.RemoveInstance(&scene.effect);
  vrx::vfx::Manager::SetInstance(nullptr);
}

TEST(SceneCollisionPassTest, StillCollidersRunThreeSubStepsAndOnlyTheFirstHitIsFirst) {
  RecordingScene scene;
  auto* a = new TestActor();
  auto* b = new TestActor();
  for (TestActor* actor : {a, b}) {
    actor->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor));
    scene.AddActor(actor, vrx::kSceneAddNoNode);
  }
  scene_test::Place(a, Vector3(0.0f));
  scene_test::Place(b, Vector3(0.6f, 0.0f, 0.0f));
  // Neither pushes the other: they stay overlapping through the pass.
  a->GetMainCollider()->flags |= Collider::kFlagNoPush;
  b->GetMainCollider()->flags |= Collider::kFlagNoPush;
  scene.Update(0.0f);
  EXPECT_EQ(scene.firsts, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(vmath::Length(a->GetTransform()->position) == 0.0f);
  EXPECT_FLOAT_EQ(b->GetTransform()->position.x, 0.6f);
}

// Colliders that stand still through the pass meet only while their bounds touch, so a frame
// apart pairs them not at all; moved together they hit on every sub-step as before. A mover
// brought from afar in one frame into a post that is never pushed is pushed back out.
TEST(SceneCollisionPassTest, MovedCollidersStillCollide) {
  RecordingScene scene;
  auto* post = new TestActor();
  auto* other = new TestActor();
  auto* mover = new TestActor();
  post->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(post, Collider::kCategoryActor));
  other->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(other, Collider::kCategoryNoPush));
  mover->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(mover, Collider::kCategoryActor));
  post->GetMainCollider()->flags |= Collider::kFlagNeverPushed;
  for (TestActor* actor : {post, other, mover}) scene.AddActor(actor, vrx::kSceneAddNoNode);
  scene_test::Place(post, Vector3(0.0f));
  scene_test::Place(other, Vector3(10.0f, 0.0f, 0.0f));
  scene_test::Place(mover, Vector3(0.0f, 0.0f, -20.0f));
  scene.Update(0.0f);
  EXPECT_TRUE(scene.firsts.empty());
  const auto paired = [&scene](const TestActor* a, const TestActor* b) {
    for (const vrx::Scene::HitTestPair& pair : scene.GetFramePairs()) {
      if ((pair.first->owner == a && pair.second->owner == b) || (pair.first->owner == b && pair.second->owner == a)) {
        return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(paired(post, other));
  EXPECT_TRUE(paired(post, mover));  // a mover meets a post whatever the distance

  scene_test::Place(other, Vector3(0.6f, 0.0f, 0.0f));
  scene.Update(0.0f);
  EXPECT_TRUE(paired(post, other));
  EXPECT_EQ(scene.firsts, (std::vector<bool>{true, false, false}));
  EXPECT_FLOAT_EQ(other->GetTransform()->position.x, 0.6f);  // neither is ever pushed

  scene_test::Place(other, Vector3(10.0f, 0.0f, 0.0f));
  scene.firsts.clear();
  mover->GetTransform()->position = Vector3(0.0f, 0.0f, -0.6f);
  scene.Update(0.0f);
  EXPECT_FALSE(scene.firsts.empty());
  EXPECT_LT(mover->GetTransform()->position.z, -0.6f);
  EXPECT_TRUE(vmath::Length(post->GetTransform()->position) == 0.0f);
}

TEST_F(SceneCollisionTest, TheBaseHandlerPushesTheMoverOutOfAStaticWall) {
  AddWall(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));  // x from 0.5 to 1.5
  scene_.BuildBVH();
  TestActor* mover = AddSphereActor(Vector3(-1.0f, 0.0f, 0.0f));
  mover->GetTransform()->position = Vector3(0.2f, 0.0f, 0.0f);  // 0.5 deep into the wall
  scene_.Update(0.0f);
  EXPECT_NEAR(mover->GetTransform()->position.x, 0.0f, 1e-3f);

  // Through a wall that does not push, the mover ends where it went.
  scene_.Cleanup();
  TestActor* soft = AddWall(Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 4.0f, 4.0f));
  soft->GetMainCollider()->flags |= Collider::kFlagNoPush;
  scene_.BuildBVH();
  mover = AddSphereActor(Vector3(-1.0f, 0.0f, 0.0f));
  mover->GetTransform()->position = Vector3(0.2f, 0.0f, 0.0f);
  scene_.Update(0.0f);
  EXPECT_NEAR(mover->GetTransform()->position.x, 0.2f, 1e-5f);
}

// A mover that already touched one wall and meets a second one facing it across the corner is
// pushed along a normal bent towards where it stood before the step, and further than the depth.
TEST_F(SceneCollisionTest, AnInsideCornerBendsTheSecondNormalBackwards) {
  TestActor* mover = AddSphereActor(Vector3(0.0f));
  Collider* pushed = mover->GetMainCollider();
  pushed->stepDelta = Vector3(0.1f, 0.0f, 0.0f);
  pushed->savedPosition = Vector3(-0.5f, 0.5f, 0.0f);

  HitResult floor;
  floor.otherCollider = pushed;
  floor.position = Vector3(0.0f, -0.5f, 0.0f);
  floor.normal = floor.contactNormal = Vector3(0.0f, 1.0f, 0.0f);
  floor.depth = 0.05f;
  HitResult first = floor;
  scene_.AdjustContact(first);  // the first contact is kept and left as it is
  EXPECT_TRUE(vmath::Length(first.normal - floor.normal) == 0.0f);
  EXPECT_TRUE(vmath::Length(pushed->contactNormal - floor.normal) == 0.0f);

  HitResult wall = floor;
  wall.position = Vector3(0.5f, 0.0f, 0.0f);
  wall.normal = wall.contactNormal = Vector3(-1.0f, 0.0f, 0.0f);
  scene_.AdjustContact(wall);
  EXPECT_NEAR(vmath::Length(wall.normal), 1.0f, 1e-5f);
  EXPECT_GT(wall.normal.y, 0.1f);  // bent towards the pre-step position, up and back
  EXPECT_LT(wall.normal.x, 0.0f);
  EXPECT_GT(wall.depth, 0.05f);

  // A second hit on the same surface is left alone.
  HitResult again = floor;
  scene_.AdjustContact(again);
  EXPECT_TRUE(vmath::Length(again.normal - floor.normal) == 0.0f);
  EXPECT_FLOAT_EQ(again.depth, 0.05f);
}

// Particles: their colliders are used only under the effect manager's mutex, two particles of one
// effect never meet, and a particle hitting an actor fires its end events once.
TEST(SceneCollisionParticleTest, ParticleCollidersMeetActorsAndOtherEffectsUnderTheMutex) {
  vrx::vfx::Manager effects;
  vrx::vfx::Manager::SetInstance(&effects);
  RecordingScene scene;
  auto* actor = new TestActor();
  actor->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(actor, Collider::kCategoryActor));
  auto* other = new TestActor();  // a second actor touching the first, so that an actor hit runs
  other->SetMainCollider(scene_test::OwnedCollider<vrx::SphereCollider>(other, Collider::kCategoryActor));
  scene.AddActor(actor, vrx::kSceneAddNoNode);
  scene.AddActor(other, vrx::kSceneAddNoNode);
  scene_test::Place(actor, Vector3(0.0f));
  scene_test::Place(other, Vector3(0.0f, 0.9f, 0.0f));

  vrx::vfx::Instance effectA;
  vrx::vfx::Instance effectB;
  int placedBy[2] = {};  // the two effects have different owners
  effectA.owner = &placedBy[0];
  effectB.owner = &placedBy[1];
  vrx::vfx::EmitterInstance emitterA;
  vrx::vfx::EmitterInstance emitterB;
  emitterA.instance = &effectA;
  emitterB.instance = &effectB;
  effectA.activeEmitters.PushBack(&emitterA);
  effectB.activeEmitters.PushBack(&emitterB);
  vrx::vfx::Particle particles[3];
  vrx::Transform transforms[3];
  vrx::SphereCollider colliders[3];
  // Particles of radius 0.2: particle 0 touches the actor, 1 and 2 touch each other.
  const Vector3 places[3] = {Vector3(0.6f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f), Vector3(20.3f, 0.0f, 0.0f)};
  vrx::vfx::EmitterInstance* emitters[3] = {&emitterA, &emitterA, &emitterB};
  for (int i = 0; i < 3; ++i) {
    colliders[i].radius = 0.2f;
    colliders[i].category = Collider::kCategoryNoPush;
    colliders[i].group = colliders[i].mask = scene_test::kGroup;
    colliders[i].ownerKind = Collider::kOwnerParticle;
    colliders[i].owner = &particles[i];
    colliders[i].transform = &transforms[i];
    colliders[i].SetPosition(places[i]);
    particles[i].collider = &colliders[i];
    particles[i].emitter = emitters[i];
    emitters[i]->particles.PushBack(&particles[i]);
  }
  // Particle 1 also touches a particle of its own effect, which it must never meet.
  vrx::vfx::Particle sibling;
  vrx::Transform siblingTransform;
  vrx::SphereCollider siblingCollider;
  siblingCollider.radius = 0.2f;
  siblingCollider.category = Collider::kCategoryNoPush;
  siblingCollider.group = siblingCollider.mask = scene_test::kGroup;
  siblingCollider.ownerKind = Collider::kOwnerParticle;
  siblingCollider.owner = &sibling;
  siblingCollider.transform = &siblingTransform;
  siblingCollider.SetPosition(Vector3(19.75f, 0.0f, 0.0f));
  sibling.collider = &siblingCollider;
  sibling.emitter = &emitterA;
  emitterA.particles.PushBack(&sibling);
  ASSERT_TRUE(effects.AddInstance(&effectA));
  ASSERT_TRUE(effects.AddInstance(&effectB));

  scene.Update(0.0f);
  EXPECT_TRUE(particles[0].endEventsFired);  // hit the actor
  EXPECT_TRUE(particles[0].endedByHit);
  EXPECT_TRUE(particles[1].endEventsFired);  // hit particle 2 of the other effect
  EXPECT_TRUE(particles[2].endEventsFired);
  EXPECT_FALSE(sibling.endEventsFired);  // touches particle 1 of its own effect only
  EXPECT_FALSE(scene.firsts.empty());
  EXPECT_FALSE(scene.mutexFree);
  ASSERT_TRUE(effects.GetMutex().TryLock());  // released after the pass
  effects.GetMutex().Unlock();

  effects.RemoveInstance(&effectA);
  effects.RemoveInstance(&effectB);
  EXPECT_TRUE(effects.GetInstances().IsEmpty());
  vrx::vfx::Manager::SetInstance(nullptr);
  // The colliders are the test's: a particle deletes the collider it holds when it goes.
  for (vrx::vfx::Particle& particle : particles) particle.collider = nullptr;
  sibling.collider = nullptr;
}

}  // namespace

}  // namespace scene_collision_test
