/*
 * Drives a scene effect actor against a real effect manager and checks when the actor loads effect
 * data, starts an instance, copies settings into it and lets both go. Control runs the same way in
 * the effect tests: load an actor from JSON, place the camera, call Update, then inspect the actor
 * and the instance it points to. Data and instance have separate lifetimes, so a test can see the
 * instance end while the data id stays non-zero. The manager is shared through
 * Manager::SetInstance and has room for a single instance, so one actor must give up its instance
 * before another can play.
 */
#include "core/scene/scene_vfx_actor.h"

#include <gtest/gtest.h>

#include <string>

#include "core/scene/scene.h"
#include "core/graphics/camera.h"
#include "core/vfx/vfx_manager.h"
#include "scene_fixture.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace scene_vfx_actor_test {

namespace {

using vrx::VFXActor;
using vrx::vfx::Manager;

const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

class VFXActorTest : public scene_test::SceneFixture {
 protected:
  // The effect file has to be written before an actor loads the path "fire", and the manager has
  // to be initialized before it is published. The ASSERT lines stop the setup at the first
  // failure, so a manager that did not initialize is never made the shared one.
  void SetUp() override {
    SceneFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tools::WriteVfx("vfx/fire.vfx", tools::kEmptyVfx, &error)) << error;
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    // With one slot, a second playing actor exhausts the pool, which the retry test relies on.
    // Tests that play several actors in turn must hide or end the earlier one first.
    param.capacities[Manager::kCapacityInstances] = 1;
    param.capacities[Manager::kCapacityAutoIdFirst] = 1;
    param.capacities[Manager::kCapacityAutoIdLast] = 100;
    ASSERT_TRUE(manager_.Initialize(param));
    Manager::SetInstance(&manager_);
    scene_.SetCamera(&camera_);
  }
  void TearDown() override {
    // The shared pointer refers to a member of this fixture, so it is cleared before the fixture
    // is destroyed and cannot dangle into the next test.
    Manager::SetInstance(nullptr);
    SceneFixture::TearDown();
  }

  // An actor of the scene at the origin, loaded from the document text.
  VFXActor* Load(const std::string& text) {
    // The document lives only until this function returns, so everything the actor needs from it
    // has to be read during actor->Load.
    vrx::JSONImplText document;
    LoadDocument(document, text);
    auto* actor = static_cast<VFXActor*>(VFXActor::Create());
    actor->SetScene(&scene_);
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    actor->Load(Root(document), nullptr);
    return actor;
  }
  // With the actor at the origin, a positive x is also the camera distance. The target lies one
  // unit nearer to the origin, so the camera looks towards the actor.
  void PlaceCamera(float x) {
    camera_.eye = vmath::Vector3(x, 0.0f, 0.0f);
    camera_.target = vmath::Vector3(x - 1.0f, 0.0f, 0.0f);
    camera_.Update();
  }

  Manager manager_;
  vrx::Camera camera_;
  vrx::Scene scene_;
};

// The fade is (far_clip + far_fade_range - distance) / far_fade_range, held at 1 inside the far
// clip. At 52.5 that is (55 - 52.5) / 5 = 0.5, at 51 it is 0.8, and at 56 the band is passed and
// the instance ends.
TEST_F(VFXActorTest, TheCameraDistanceFadesStartsAndDestroysTheInstance) {
  VFXActor* actor = Load(R"({"path": "fire", "far_clip": 50, "far_fade_range": 5, "alpha": 0.8,
                             "play_speed": 2, "start_time": 0.5, "Color": {"a": 0.5}})");
  ASSERT_NE(actor->dataId, 0u);
  PlaceCamera(52.5f);
  actor->Update(0.0f);
  ASSERT_NE(actor->instance, nullptr);
  EXPECT_FLOAT_EQ(actor->distanceFade, 0.5f);
  vrx::vfx::Instance* instance = actor->instance;
  // Three factors multiply: distance fade, the actor's alpha and the alpha of "Color", here 0.5 *
  // 0.8 * 0.5 = 0.2. Target equals current, so no transition towards another value is pending.
  EXPECT_FLOAT_EQ(instance->alpha.current, 0.5f * 0.8f * 0.5f);
  EXPECT_EQ(instance->alpha.target, instance->alpha.current);
  EXPECT_EQ(instance->playFlags, 0x40030u);
  EXPECT_EQ(instance->playSpeed, 2.0f);
  EXPECT_EQ(instance->startTime, 0.5f);
  EXPECT_EQ(instance->parentTransform, actor->GetTransform());
  EXPECT_EQ(instance->GetDataId(), actor->dataId);

  PlaceCamera(51.0f);
  actor->Update(0.0f);
  // The same instance is kept and only its alpha changes; moving within the band must not restart
  // the effect.
  EXPECT_EQ(actor->instance, instance);
  EXPECT_FLOAT_EQ(instance->alpha.current, 0.8f * 0.8f * 0.5f);
  PlaceCamera(56.0f);
  actor->Update(0.0f);
  EXPECT_EQ(actor->instance, nullptr);
  EXPECT_EQ(manager_.GetInstances().GetCount(), 0u);
  EXPECT_NE(actor->dataId, 0u);  // the data stays while shown
}

TEST_F(VFXActorTest, WithoutAFadeBandTheEffectEndsAtTheFarClip) {
  VFXActor* actor = Load(R"({"path": "fire", "far_clip": 50, "far_fade_range": 0})");
  // The far clip itself still counts as inside: 50 plays at full strength and 50.1 does not. A
  // zero range must also not end up as a divisor.
  PlaceCamera(50.0f);
  actor->Update(0.0f);
  ASSERT_NE(actor->instance, nullptr);
  EXPECT_EQ(actor->distanceFade, 1.0f);
  PlaceCamera(50.1f);
  actor->Update(0.0f);
  EXPECT_EQ(actor->instance, nullptr);

  // A file without "far_clip" plays only within its fade band.
  VFXActor* near = Load(R"({"path": "fire", "far_fade_range": 5})");
  EXPECT_EQ(near->farClip, 0.0f);
  PlaceCamera(3.0f);
  near->Update(0.0f);
  ASSERT_NE(near->instance, nullptr);
  // With a far clip of 0 the band spans 0 to 5, so distance 3 gives (5 - 3) / 5 = 0.4.
  EXPECT_FLOAT_EQ(near->distanceFade, 0.4f);
}

TEST_F(VFXActorTest, TheHsvFlagFollowsTheThreshold) {
  // Each hsv text is pasted into the actor's JSON. Keys left out take the neutral values h 0, s 1
  // and v 1, so an empty object leaves the flag off, while a deviation of 0.01 in h or s already
  // sets it.
  struct Case {
    const char* hsv;
    bool active;
  };
  const Case cases[] = {{R"({"h": 0, "s": 1, "v": 1})", false},
                        {R"({"h": 0.01, "s": 1, "v": 1})", true},
                        {R"({"s": 0.99})", true},
                        {R"({})", false}};
  PlaceCamera(1.0f);
  for (const Case& c : cases) {
    VFXActor* actor = Load(std::string(R"({"path": "fire", "far_clip": 10, "HSV": )") + c.hsv + "}");
    actor->Update(0.0f);
    ASSERT_NE(actor->instance, nullptr) << c.hsv;
    EXPECT_EQ((actor->instance->playFlags & vrx::vfx::kPlayHsvActive) != 0, c.active) << c.hsv;
    EXPECT_EQ(actor->instance->hsv.current.x, actor->hsv.x);
    // Hiding returns the only instance slot; without it the next case could not start its effect.
    actor->SetHidden(1);
  }
}

TEST_F(VFXActorTest, HidingReleasesTheDataAndShowingReloadsIt) {
  VFXActor* actor = Load(R"({"path": "fire", "far_clip": 10, "Color": {"r": 0.5}, "AddColor": {"g": 0.25}})");
  EXPECT_EQ(actor->color.x, 0.5f);
  EXPECT_EQ(actor->color.y, 1.0f);
  EXPECT_EQ(actor->addColor.y, 0.25f);
  PlaceCamera(1.0f);
  actor->Update(0.0f);
  ASSERT_NE(actor->instance, nullptr);
  EXPECT_EQ(actor->instance->color.current.x, 0.5f);
  EXPECT_EQ(actor->instance->specular.current.y, 0.25f);

  actor->SetHidden(1);
  EXPECT_EQ(actor->instance, nullptr);
  EXPECT_EQ(actor->dataId, 0u);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
  // Update on a hidden actor must neither reload the data nor start an instance.
  actor->Update(0.0f);
  EXPECT_EQ(actor->instance, nullptr);

  actor->SetHidden(0);
  // Showing reloads the data at once, but the instance comes only with the next Update.
  EXPECT_NE(actor->dataId, 0u);
  actor->Update(0.0f);
  EXPECT_NE(actor->instance, nullptr);

  // Not drawn any more: the instance goes, the data stays.
  const uint32_t before = actor->ChangeFlags(vrx::kActorNoDraw, 0);
  actor->OnVisibilityChanged(before, actor->GetFlags());
  EXPECT_EQ(actor->instance, nullptr);
  EXPECT_NE(actor->dataId, 0u);
}

TEST_F(VFXActorTest, AnExhaustedPoolIsLoggedAndRetriedAtTheNextUpdate) {
  PlaceCamera(1.0f);
  VFXActor* first = Load(R"({"path": "fire", "far_clip": 10})");
  VFXActor* second = Load(R"({"path": "fire", "far_clip": 10})");
  // Both actors use the same path and share one data entry, so it may go only when the last holder
  // releases it.
  EXPECT_EQ(first->dataId, second->dataId);
  first->Update(0.0f);
  ASSERT_NE(first->instance, nullptr);
  // Clearing the captured output ensures that the message found below comes from the second
  // actor's failed start.
  capture_.Clear();
  second->Update(0.0f);
  EXPECT_EQ(second->instance, nullptr);
  EXPECT_NE(capture_.Debugger().find("VFXActor::Play failed"), std::string::npos);
  first->SetHidden(1);
  EXPECT_NE(manager_.GetDataCount(), 0u);  // the second still holds it
  second->Update(0.0f);
  EXPECT_NE(second->instance, nullptr);
}

TEST_F(VFXActorTest, RefreshAppliesChangedSettingsAndPathsAreChecked) {
  PlaceCamera(1.0f);
  VFXActor* actor = Load(R"({"path": "fire", "far_clip": 10})");
  actor->Update(0.0f);
  ASSERT_NE(actor->instance, nullptr);
  // Writing the fields does not touch the running instance. Its speed stays at the default 1 until
  // refresh is set; the next Update then copies the settings and resets refresh to 0, so each
  // change needs a new request.
  actor->playSpeed = 3.0f;
  actor->color.x = 0.25f;
  actor->Update(0.0f);
  EXPECT_EQ(actor->instance->playSpeed, 1.0f);
  actor->refresh = 1;
  actor->Update(0.0f);
  EXPECT_EQ(actor->refresh, 0);
  EXPECT_EQ(actor->instance->playSpeed, 3.0f);
  EXPECT_EQ(actor->instance->color.current.x, 0.25f);

  capture_.Clear();
  // A path that climbs out with ".." is refused with a message, and the actor is left without
  // data.
  VFXActor* outside = Load(R"({"path": "../fire", "far_clip": 10})");
  EXPECT_EQ(outside->dataId, 0u);
  EXPECT_NE(capture_.Debugger().find("Refused data path"), std::string::npos);
}

TEST_F(VFXActorTest, TheRegistryCreatesBothSceneSoundAndEffectActors) {
  vrx::Actor::RegisterBuiltinTypes();
  for (const char* name : {"VFX", "EnvironmentSound"}) {
    vrx::ActorTypeInfo* info = vrx::Actor::FindType(vrx::NameHash(name));
    ASSERT_NE(info, nullptr) << name;
    ASSERT_NE(info->creator, nullptr) << name;
    // This actor is never added to a scene, so the test owns it and deletes it. Name, hash and id
    // must agree with the registry entry that created it.
    vrx::Actor* actor = info->creator();
    EXPECT_STREQ(actor->GetTypeName(), name);
    EXPECT_EQ(actor->GetTypeHash(), info->typeHash);
    EXPECT_EQ(actor->GetTypeId(), info->typeId);
    delete actor;
  }
  vrx::Actor::ReleaseTypes();
}

}  // namespace

}  // namespace scene_vfx_actor_test
