/*
 * Loads light actors and basic actors from JSON and checks the light, model and collider data they
 * produce. The light tests create an actor through the type registry, put it in a scene, load it,
 * then run Scene::Update and Scene::Accumulate in that order, because directions and fades are
 * worked out in the update and the accumulator takes what is there. The basic actor tests go
 * through scene files instead, since they need the resource cache, and follow the model's
 * reference count. A small test of LerpVector4x9 stands between them.
 */
#include "core/scene/scene_light_actor.h"

#include <gtest/gtest.h>

#include <string>

#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl_text.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/scene/scene.h"
#include "core/scene/scene_model_actor.h"
#include "tools/model_writer/model_writer_file.h"
#include "scene_file_fixture.h"
#include "scene_fixture.h"

namespace scene_light_actor_test {

namespace {

using vrx::Actor;
using vrx::DirectionalLightActor;

// The scene is a member, so it and its actors are destroyed after TearDown has released the types.
// Destroying an actor must therefore not need its type entry.
class LightActorTest : public scene_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Actor::RegisterBuiltinTypes();
  }
  void TearDown() override {
    Actor::ReleaseTypes();
    SceneFixture::TearDown();
  }

  // An actor of the registered type, placed in the scene and loaded from the object text.
  template <typename T>
  T* Load(const char* type, const std::string& text) {
    // The name must be a registered one, as the result of FindType is used unchecked.
    Actor* actor = Actor::FindType(vrx::ComputeNameHash(type))->creator();
    actor->SetScene(&scene_);
    // The scene owns the actor from here on, so tests must not delete the returned pointer.
    scene_.AddActor(actor, vrx::kSceneAddNoNode);
    // The document ends with this function, so a loaded actor may be read later only for values it
    // does not keep inside the document.
    vrx::JSONImplText document;
    LoadDocument(document, text);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a pointer.
    EXPECT_TRUE(actor->Load(Root(document), nullptr));
    return static_cast<T*>(actor);
  }

  vrx::Scene scene_;
};

TEST_F(LightActorTest, BuiltinTypesAreCreatedByTheirHashes) {
  struct Case {
    const char* name;
    uint32_t hash;
    uint32_t typeId;
  };
  // The hashes are written out instead of computed, so a change to the hash function or to a
  // type's name shows up here.
  const Case cases[] = {{"Basic", 0xAE47A5A8u, 0},
                        {"PointLight", 0xCEDC18A5u, 1},
                        {"SpotLightActor", 0x1EF37C34u, 2},
                        {"DirectionalLight", 0x81EA02AFu, 3}};
  for (const Case& c : cases) {
    const vrx::ActorTypeInfo* info = Actor::FindType(c.hash);
    ASSERT_NE(info, nullptr) << c.name;
    ASSERT_NE(info->creator, nullptr) << c.name;
    Actor* actor = info->creator();
    ASSERT_NE(actor, nullptr) << c.name;
    EXPECT_STREQ(actor->GetTypeName(), c.name);
    EXPECT_EQ(actor->GetTypeHash(), c.hash);
    EXPECT_EQ(actor->GetTypeId(), c.typeId);
    // The creator hands over a new actor that no scene has taken, so it is deleted here.
    delete actor;
  }
}

TEST_F(LightActorTest, DirectionalLightTakesTheWorldZAxisAndBlackWithoutColour) {
  auto* plain = Load<DirectionalLightActor>("DirectionalLight", R"({"intensity": 3})");
  EXPECT_EQ(plain->light->color.x, 0.0f);
  EXPECT_EQ(plain->light->color.w, 1.0f);
  EXPECT_EQ(plain->light->specularIntensity, 1.0f);  // kept when missing
  EXPECT_EQ(plain->light->direction.y, -1.0f);        // until the first update
  auto* turned = Load<DirectionalLightActor>(
      "DirectionalLight", R"({"rotation": {"x": 90, "y": 0, "z": 0}, "r": 0.5, "g": 0.25, "b": 1, "glossiness": 0.5})");
  EXPECT_EQ(turned->light->color.y, 0.25f);
  EXPECT_EQ(turned->light->glossiness, 0.5f);
  scene_.Update(0.0f);
  // Without a rotation the direction becomes the plain z axis, which shows that the update
  // replaced the starting value.
  EXPECT_NEAR(plain->light->direction.z, 1.0f, 1e-6f);
  // Turning 90 degrees about x takes (0, 0, 1) to (0, -1, 0). The y value alone equals the one
  // before the first update, so the untouched light above is checked as well.
  EXPECT_NEAR(turned->light->direction.y, -1.0f, 1e-6f);
  EXPECT_NEAR(turned->light->direction.z, 0.0f, 1e-6f);

  vrx::SceneElementsAccumulator accumulator;
  scene_.Accumulate(&accumulator);
  ASSERT_EQ(accumulator.lights.directionalLights.GetCount(), 2u);
  // The accumulator holds the actor's own light object, in the order the actors were added to the
  // scene.
  EXPECT_EQ(accumulator.lights.directionalLights[1], turned->light);
}

TEST_F(LightActorTest, PointAndSpotLightsFollowTheWorldMatrixAndFadeWhileTheirSceneIsShown) {
  auto* point = Load<vrx::PointLightActor>(
      "PointLight", R"({"translation": {"x": 1, "y": 2, "z": 3}, "radius": 4, "intensity": -1, "far_clip": 100,
                       "fade_time": 0})");
  EXPECT_EQ(point->light->position.z, 3.0f);  // placed at load
  EXPECT_EQ(point->light->radius, 4.0f);
  // A negative intensity is raised to 0.
  EXPECT_EQ(point->light->intensity, 0.0f);
  auto* spot = Load<vrx::SpotLightActor>(
      "SpotLightActor", R"({"translation": {"x": 5, "y": 0, "z": 0}, "scale": {"x": 2, "y": 2, "z": 2}})");
  // The scale of 2 is taken out of the light's matrix: its axes have length 1, while the
  // translation stays.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(vmath::Length(spot->light->matrix.col[axis].GetXYZ()), 1.0f, 1e-6f);
  EXPECT_EQ(spot->light->matrix.col[3].x, 5.0f);

  scene_.Update(0.1f);
  EXPECT_TRUE(point->light->active);
  // The light at (1, 2, 3) is about 3.7 from the origin, well within 100. With a fade time of 0 a
  // single step of 0.1 already reaches the full fade.
  EXPECT_EQ(point->light->GetFade(), 1.0f);  // no camera: the eye at the origin, within the far clip

  vrx::SceneElementsAccumulator accumulator;
  scene_.Accumulate(&accumulator);
  ASSERT_EQ(accumulator.lights.pointLights.GetCount(), 1u);
  EXPECT_EQ(accumulator.lights.pointLights[0].light, point->light);
  ASSERT_EQ(accumulator.lights.spotLights.GetCount(), 1u);

  vrx::JSONImplText saved;
  // Save writes its members into an object that is already open, so the caller has to begin and
  // end it.
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(point->Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  EXPECT_STREQ(saved.GetString(saved.Find("type")), "PointLight");
  EXPECT_EQ(saved.GetFloat(saved.Find("radius")), 4.0f);
}

TEST(LerpVector4x9, EndsGiveTheInputsAndOutMayBeTheFirst) {
  vmath::Vector4 a[9];
  vmath::Vector4 b[9];
  vmath::Vector4 out[9];
  for (int i = 0; i < 9; ++i) {
    const auto f = static_cast<float>(i);
    a[i] = vmath::Vector4(f, f, f, f);
    // With b ten times a, the results are easy to tell: element 8 runs from 8 to 80. It is also
    // the last of the nine, so a loop that stops short would be noticed.
    b[i] = vmath::Vector4(10 * f, 10 * f, 10 * f, 10 * f);
  }
  vrx::LerpVector4x9(out, a, b, 0.0f);
  EXPECT_EQ(out[8].x, 8.0f);
  vrx::LerpVector4x9(out, a, b, 1.0f);
  EXPECT_EQ(out[8].w, 80.0f);
  // Writing over the first input works only if an element is read before it is overwritten.
  // Element 2 goes from 2 towards 20, and halfway is 11.
  vrx::LerpVector4x9(a, a, b, 0.5f);
  EXPECT_EQ(a[2].y, 11.0f);
}

class BasicActorTest : public scene_test::SceneFileFixture {};

TEST_F(BasicActorTest, ReloadingReleasesTheFirstModelAndAMissingModelStillLoads) {
  WriteModel("box");
  WriteScene("basic", R"({"Actor": [{"id": 1, "type": "Basic", "model_path": "box"},
                                    {"id": 2, "type": "Basic", "model_path": "absent"},
                                    {"id": 3, "type": "Basic"}]})");
  vrx::Scene scene;
  ASSERT_TRUE(scene.Load("scene/basic.json"));
  ASSERT_EQ(scene.GetActors().GetCount(), 3u);
  auto* box = static_cast<vrx::BasicActor*>(scene.GetActors()[0]);
  ASSERT_NE(box->GetModel(), nullptr);
  EXPECT_NE(box->GetModelInstance(), nullptr);
  EXPECT_EQ(Find("box", vrx::kResourceTypeModel)->refCount.load(), 1);
  auto* absent = static_cast<vrx::BasicActor*>(scene.GetActors()[1]);
  EXPECT_EQ(absent->GetModel(), nullptr);
  EXPECT_EQ(absent->GetModelInstance(), nullptr);
  // The path is kept although no model was found, so the actor still knows what it asked for.
  EXPECT_STREQ(absent->GetModelPath(), "absent");

  vrx::JSONImplText again;
  const std::string text = R"({"model_path": "box"})";
  WriteFile("again.json", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(again.Load("again.json", 0), 0);
  // The second load takes a new reference to the same model and must give back the first;
  // otherwise the count below would be 2.
  ASSERT_TRUE(box->Load(vrx::JSON{&again, reinterpret_cast<uint64_t>(again.GetRoot())}, nullptr));
  EXPECT_EQ(Find("box", vrx::kResourceTypeModel)->refCount.load(), 1);
  scene.Cleanup();
  EXPECT_EQ(Find("box", vrx::kResourceTypeModel)->refCount.load(), 0);
}

// A basic actor owns the colliders its model's information defines for actors, and steps its
// model instance at its own world matrix.
TEST_F(BasicActorTest, TheModelsActorCollidersAndInstanceFollowTheActor) {
  WriteModel("crate");
  std::string error;
  // The first definition becomes the main collider and the third, with base_flags 1, an extra one.
  // The fourth has usage 1 and a target node, and counts as neither.
  const std::vector<uint8_t> info = tools::model::WriteModelInfo(R"({"Collider": [
      {"usage": 0, "base_flags": 0, "type": 0, "param0": 0.5},
      {"usage": 0, "base_flags": 0, "type": 0, "param0": 2.0},
      {"usage": 0, "base_flags": 1, "type": 0, "param0": 1.0},
      {"usage": 1, "target_node": "crate", "type": 0, "param0": 1.0}]})",
                                                                   &error);
  ASSERT_FALSE(info.empty()) << error;
  // The information is found by the model's name, so it has to be in place before the scene loads
  // the model.
  WriteFile("asset/common/model_info/crate.mi", info);
  WriteScene("crate", R"({"Actor": [{"id": 1, "type": "Basic", "model_path": "crate",
                                      "translation": {"x": 3, "y": 0, "z": 0}}]})");
  vrx::Scene scene;
  ASSERT_TRUE(scene.Load("scene/crate.json"));
  auto* crate = static_cast<vrx::BasicActor*>(scene.GetActors()[0]);
  ASSERT_NE(crate->GetModel(), nullptr);
  vrx::Collider* main = crate->GetMainCollider();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->category, vrx::Collider::kCategoryActor);
  // The definition names no group or mask, and both then have all bits set.
  EXPECT_EQ(main->group, 0xFFFFFFFFu);
  EXPECT_EQ(main->mask, 0xFFFFFFFFu);
  EXPECT_EQ(main->owner, crate);
  EXPECT_EQ(main->ownerKind, vrx::Collider::kOwnerActor);
  EXPECT_EQ(crate->GetExtraColliders().GetCount(), 1u);  // the second main definition is ignored
  ASSERT_NE(crate->GetModelInstance(), nullptr);

  // The collider already stands at the actor's translation after loading, before any update.
  EXPECT_EQ(main->transform, crate->GetTransform());
  // The test model has no nodes: its instance's update still runs at the actor's matrix.
  crate->Update(0.0f);
  // Without a mesh batch the frame takes nothing and nothing fails.
  vrx::SceneElementsAccumulator frame;
  crate->Accumulate(&frame);

  // The actor itself stays in the scene, which destroys it later, so destruction has to work after
  // Release. The pointer in main must not be used from here on.
  crate->Release();
  EXPECT_EQ(crate->GetModelInstance(), nullptr);
  EXPECT_EQ(crate->GetMainCollider(), nullptr);
}

}  // namespace

}  // namespace scene_light_actor_test
