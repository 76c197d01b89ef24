// The field scene: the push-apart of colliding charas by their weights, a map object's veto of a
// contact, the place rows of a map's scenes and the armed-area test on them, the numbering of the
// scenes, the draw-control rules rebuilt every frame, and what clean-up forgets.
#include "fieldmap/scene/fieldmap_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "tools/script_assembler/script_assembler.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer.h"

namespace fieldmap_scene_test {
namespace {

using tenvo::fieldmap::Scene;

constexpr uint32_t kMonster = tenvo::chara::kCharaKindMonster;
constexpr uint32_t kMember = tenvo::chara::kCharaKindPartyMember;
constexpr uint32_t kPlayer = tenvo::chara::kCharaKindPlayer;

// The map "land": child scenes "a" (node 5, holding "deep" under node 7) and "b" (node 6).
constexpr const char* kLand = R"({"Scene": {"Environment": [{"id": 0}]},
  "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 5, "name": "a", "filename": "land_a"},
                                    {"type": 3, "hash": 6, "name": "b", "filename": "land_b"}]}})";
constexpr const char* kLandA = R"({"Scene": {"Environment": [{"id": 0}]},
  "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 7, "name": "deep", "filename": "land_deep"}]}})";
constexpr const char* kLeaf = R"({"Scene": {"Environment": [{"id": 0}]}})";

class FieldSceneTest : public field_bench::FieldBench {
 protected:
  Scene& Root() { return *Field().GetScene(); }
  Scene* Child(const Scene& scene, uint32_t i) { return static_cast<Scene*>(scene.GetChildScenes()[i]); }

  void LoadLand() {
    std::string error;
    for (const auto& [name, text] : {std::pair{"land", kLand}, {"land_a", kLandA}, {"land_b", kLeaf}, {"land_deep", kLeaf}}) {
      ASSERT_TRUE(tools::WriteJSONBinary(std::string("scene/") + name + ".json", text, {}, &error)) << error;
    }
    ASSERT_TRUE(Root().Load("scene/land.json"));
    ASSERT_EQ(Root().GetChildScenes().GetCount(), 2u);
    ASSERT_EQ(Child(Root(), 0)->GetChildScenes().GetCount(), 1u);
  }

  void WriteHideModel();

  static table_test::Row Place(uint32_t id, const char* map, const char* subArea, const char* letters) {
    table_test::Row row;
    row.U32(0, id).Str(8, map).Str(16, subArea).Str(96, "name").Flags(88, letters);
    return row;
  }
};

// ---- Push-apart ----

struct PushCase {
  const char* what;
  uint32_t kindX, kindY;  // X owns the obstacle collider, Y the pushed one
  float weightX, weightY;
  bool turnBattle;
  float moveH, moveO;      // along the hit normal, in units of the depth
  float liftO;             // vertical part of O's move (the framework's response keeps it)
};

class PushApartTest : public FieldSceneTest {
 protected:
  void SetUp() override {
    FieldSceneTest::SetUp();
    LoadFlatMap();
    charas_ = MakeCharas({{1, kMonster, vmath::Vector3(0.0f, 0.0f, 0.0f)}, {2, kMonster, vmath::Vector3(1.0f, 0.0f, 0.0f)}});
    ASSERT_NE(charas_[0], nullptr);
    ASSERT_NE(charas_[1], nullptr);
  }

  static void Attach(vrx::SphereCollider& collider, tenvo::chara::Actor* owner) {
    collider.ownerKind = vrx::Collider::kOwnerActor;
    collider.owner = static_cast<vrx::Actor*>(owner);
    collider.transform = owner->GetTransform();
  }

  std::vector<tenvo::chara::Actor*> charas_;
};

TEST_F(PushApartTest, CharasShareTheDepthByWeightOrFallBackToTheFrameworkResponse) {
  // Both monsters: the share 0.75 of weights 1 and 3 is pushed to 0.5 + 0.5 * 0.5^0.1.
  const float steep = 0.5f + 0.5f * std::pow(0.5f, 0.1f);
  const PushCase cases[] = {
      {"equal monsters", kMonster, kMonster, 1.0f, 1.0f, false, 0.5f, 0.5f, 0.0f},
      {"monsters 1:3", kMonster, kMonster, 1.0f, 3.0f, false, steep, 1.0f - steep, 0.0f},
      {"monster and member 1:3", kMonster, kMember, 1.0f, 3.0f, false, 0.75f, 0.25f, 0.0f},
      {"members", kMember, kMember, 2.0f, 2.0f, false, 0.5f, 0.5f, 0.0f},
      {"player and member", kPlayer, kMember, 1.0f, 1.0f, false, 0.0f, 1.0f, 1.0f},
      {"weightless monsters", kMonster, kMonster, 0.0f, 0.0f, false, 0.0f, 1.0f, 1.0f},
      {"turn battle", kMonster, kMonster, 1.0f, 1.0f, true, 0.0f, 0.0f, 0.0f},
  };
  const vmath::Vector3 normal = vmath::Normalize(vmath::Vector3(1.0f, 0.5f, 0.0f));
  const vmath::Vector3 flat = vmath::Vector3(normal.x, 0.0f, normal.z);
  const float depth = 0.4f;
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.what);
    tenvo::chara::Actor* x = charas_[0];
    tenvo::chara::Actor* y = charas_[1];
    x->kind = c.kindX;
    y->kind = c.kindY;
    x->pushWeight = c.weightX;
    y->pushWeight = c.weightY;
    battles_.turnBattleActive = c.turnBattle ? 1 : 0;
    vrx::SphereCollider h;
    vrx::SphereCollider o;
    Attach(h, x);
    Attach(o, y);
    const vmath::Vector3 startX(0.0f, 0.0f, 0.0f);
    const vmath::Vector3 startY(1.0f, 0.0f, 0.0f);
    h.SetPosition(startX);
    o.SetPosition(startY);
    vrx::collision::HitResult hit;
    hit.collider = &h;
    hit.otherCollider = &o;
    hit.normal = normal;
    hit.depth = depth;
    // The pair may come in either order: the obstacle's owner decides who is X.
    Root().OnActorHit(y, x, hit, true);
    const vmath::Vector3 expectedO = startY + flat * (depth * c.moveO) + vmath::Vector3(0.0f, normal.y * depth * c.liftO, 0.0f);
    const vmath::Vector3 expectedH = startX - flat * (depth * c.moveH);
    EXPECT_NEAR(y->GetTransform()->position.x, expectedO.x, 1e-5f);
    EXPECT_NEAR(y->GetTransform()->position.y, expectedO.y, 1e-5f);
    EXPECT_NEAR(x->GetTransform()->position.x, expectedH.x, 1e-5f);
    EXPECT_NEAR(x->GetTransform()->position.y, 0.0f, 1e-6f);
  }
  battles_.turnBattleActive = 0;
}

TEST_F(PushApartTest, AnObstacleThatPushesNothingMovesNeither) {
  vrx::SphereCollider h;
  vrx::SphereCollider o;
  Attach(h, charas_[0]);
  Attach(o, charas_[1]);
  h.flags |= vrx::Collider::kFlagNoPush;
  h.SetPosition(vmath::Vector3(0.0f, 0.0f, 0.0f));
  o.SetPosition(vmath::Vector3(1.0f, 0.0f, 0.0f));
  vrx::collision::HitResult hit;
  hit.collider = &h;
  hit.otherCollider = &o;
  hit.normal = vmath::Vector3(1.0f, 0.0f, 0.0f);
  hit.depth = 0.5f;
  Root().OnActorHit(charas_[0], charas_[1], hit, true);
  EXPECT_EQ(charas_[0]->GetTransform()->position.x, 0.0f);
  EXPECT_EQ(charas_[1]->GetTransform()->position.x, 1.0f);
}

// A map object behaviour that answers contacts as told.
class ContactBehavior : public tenvo::fieldmap::ObjectBehavior {
 public:
  using ObjectBehavior::ObjectBehavior;
  void Update(float) override {}
  bool OnActorHit(vrx::Actor* other, const vrx::collision::HitResult&) override {
    touchedBy = other;
    return accepts;
  }
  bool accepts = true;
  vrx::Actor* touchedBy = nullptr;
};

TEST_F(PushApartTest, AMapObjectsBehaviourMayRefuseTheContactInEitherOrder) {
  tenvo::fieldmap::ObjectActor door;
  auto* behavior = new ContactBehavior(&door);
  door.behavior = behavior;
  tenvo::chara::Actor* chara = charas_[1];
  vrx::SphereCollider h;
  h.ownerKind = vrx::Collider::kOwnerActor;
  h.owner = &door;
  h.transform = door.GetTransform();
  vrx::SphereCollider o;
  Attach(o, chara);
  vrx::collision::HitResult hit;
  hit.collider = &h;
  hit.otherCollider = &o;
  hit.normal = vmath::Vector3(1.0f, 0.0f, 0.0f);
  hit.depth = 0.5f;
  for (const bool accepts : {false, true}) {
    for (const bool objectFirst : {true, false}) {
      SCOPED_TRACE(std::string(accepts ? "accepts" : "refuses") + (objectFirst ? ", object first" : ", chara first"));
      behavior->accepts = accepts;
      behavior->touchedBy = nullptr;
      o.SetPosition(vmath::Vector3(1.0f, 0.0f, 0.0f));
      if (objectFirst) {
        Root().OnActorHit(&door, chara, hit, true);
      } else {
        Root().OnActorHit(chara, &door, hit, true);
      }
      EXPECT_EQ(behavior->touchedBy, chara);
      EXPECT_EQ(chara->GetTransform()->position.x, accepts ? 1.5f : 1.0f);
    }
  }
}

// ---- Wall hits ----

// "AniWall" keeps its four arguments in globals 0 to 3 and counts its calls in global 4.
constexpr char kWallScript[] = R"(global mark
global x
global y
global z
global calls
function AniWall
  param pm
  param px
  param py
  param pz
  push_local -4
  pop_global 0
  push_local -8
  pop_global 1
  push_local -12
  pop_global 2
  push_local -16
  pop_global 3
  push_global 4
  push 1
  add
  pop_global 4
  return
)";

TEST_F(FieldSceneTest, OnlySurfacesSteeperThan45DegreesAreWalls) {
  const float d45 = 0.7853982f;
  EXPECT_FALSE(Scene::IsWallNormal(vmath::Vector3(std::sin(d45), std::cos(d45), 0.0f)));
  EXPECT_FALSE(Scene::IsWallNormal(vmath::Vector3(0.0f, 1.0f, 0.0f)));
  EXPECT_FALSE(Scene::IsWallNormal(vmath::Vector3(0.0f, -1.0f, 0.0f)));
  EXPECT_FALSE(Scene::IsWallNormal(vmath::Vector3(0.0f, 2.0f, 0.0f)));  // clamped, not NaN
  EXPECT_TRUE(Scene::IsWallNormal(vmath::Vector3(1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(Scene::IsWallNormal(vmath::Vector3(0.8f, 0.6f, 0.0f)));
  EXPECT_TRUE(Scene::IsWallNormal(vmath::Vector3(0.8f, -0.6f, 0.0f)));
}

TEST_F(FieldSceneTest, EachAttackCallsItsAniFunctionOnceAndTheOldestIdMakesRoom) {
  LoadFlatMap();
  tenvo::chara::Actor* owner = MakeCharas({{1, kMonster}})[0];
  ASSERT_NE(owner, nullptr);
  tools::script::ScriptAssembler assembler;
  std::string error;
  ASSERT_TRUE(tools::script::AssembleText(kWallScript, &assembler, &error)) << error;
  tools::script::ScriptImage image;
  ASSERT_TRUE(assembler.Build(&image, &error)) << error;
  auto script = std::make_unique<vrx::script::Script>();
  ASSERT_TRUE(script->Setup(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), "wall"));
  vrx::script::Script* own = owner->aniScript;
  owner->aniScript = script.get();
  auto global = [&](uint32_t i) { return vrx::script::Value(script->GetGlobalValues()[i]); };

  const vmath::Vector3 at(1.5f, 2.0f, -3.0f);
  EXPECT_TRUE(Root().CallWallHit(owner, 100, "AniWall", at));
  EXPECT_EQ(global(0).GetInt(), 0xFFFF);
  EXPECT_EQ(global(1).GetFloat(), 1.5f);
  EXPECT_EQ(global(2).GetFloat(), 2.0f);
  EXPECT_EQ(global(3).GetFloat(), -3.0f);
  EXPECT_FALSE(Root().CallWallHit(owner, 100, "AniWall", at));
  EXPECT_EQ(global(4).GetInt(), 1);
  // No name: no call and nothing recorded.
  EXPECT_FALSE(Root().CallWallHit(owner, 101, "", at));

  // A missing function is logged and its id still recorded.
  ClearLog();
  EXPECT_TRUE(Root().CallWallHit(owner, 101, "AniNone", at));
  EXPECT_TRUE(Logged("Ani関数が見つかりません (chrid=1)(AniNone)"));
  EXPECT_FALSE(Root().CallWallHit(owner, 101, "AniWall", at));

  // Ids 100 and 101 and 62 more fill the 64 entries; the 65th id overwrites 100, the oldest.
  for (int32_t id = 0; id < 62; ++id) EXPECT_TRUE(Root().CallWallHit(owner, id, "AniWall", at));
  EXPECT_TRUE(Root().CallWallHit(owner, 500, "AniWall", at));
  EXPECT_TRUE(Root().CallWallHit(owner, 100, "AniWall", at));
  EXPECT_FALSE(Root().CallWallHit(owner, 500, "AniWall", at));
  EXPECT_EQ(global(4).GetInt(), 1 + 62 + 2);
  owner->aniScript = own;
}

// ---- Hide nodes ----

// A model whose root holds "wall_a" (mesh 0) with "trim" (mesh 1) under it, "wallpaper" (mesh 2)
// and "door" (mesh 3); its lights are "lamp" and "porch".
void FieldSceneTest::WriteHideModel() {
  WriteNodeModel("hide", {"wall_a", "trim", "wallpaper", "door"}, {-1, 0, -1, -1},
                 R"({"Lights": [{"name": "lamp", "node": "wall_a"}, {"name": "porch", "node": "door"}]})");
}

TEST_F(FieldSceneTest, HideNamesHideMatchingNodesWithTheirSubtreesAndTheLightsSoNamed) {
  LoadFlatMap();
  WriteHideModel();
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  ASSERT_NE(cache, nullptr);
  vrx::Model* model = cache->LoadModel("hide", 0x400);
  ASSERT_NE(model, nullptr);
  auto instance = std::make_unique<vrx::ModelInstance>(model, 0);
  ASSERT_EQ(instance->GetMeshInstances().GetCount(), 4u);
  ASSERT_EQ(instance->GetLights().GetCount(), 2u);

  auto* object = new tenvo::fieldmap::ObjectActor();
  object->modelInstance = instance.get();
  object->AttachModelColliders(instance.get(), 0, 0);
  Root().AddActor(object, vrx::kSceneAddNoNode);
  auto* environment = static_cast<tenvo::fieldmap::Environment*>(Root().GetCurrentEnvironment());
  ASSERT_NE(environment, nullptr);
  auto visible = [&instance] {
    std::string out;
    for (vrx::MeshInstance* mesh : instance->GetMeshInstances()) out += mesh->visible ? '1' : '0';
    return out;
  };
  auto lights = [&instance] {
    std::string out;
    for (vrx::ModelLight* light : instance->GetLights()) out += light->enabled ? '1' : '0';
    return out;
  };

  // "wall_" hides "wall_a" and the "trim" under it, not "wallpaper"; "porch" only the light. An
  // environment change applies the names to every actor and has the cached shadows drawn again.
  environment->hideNodes.PushBack(vrx::StaticString<32>("wall_"));
  environment->hideNodes.PushBack(vrx::StaticString<32>("porch"));
  vrx::ShadowMapRenderer* shadow = Field().sceneRenderer.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  shadow->invalidateLocal = 0;
  ASSERT_TRUE(Root().SetEnvironment(environment->id));
  EXPECT_EQ(visible(), "0011");
  EXPECT_EQ(lights(), "10");
  EXPECT_EQ(shadow->invalidateLocal, 1);

  // The names of another environment show them again.
  environment->hideNodes.Clear();
  environment->hideNodes.PushBack(vrx::StaticString<32>("wall"));
  Root().ApplyHideNodesToActor(object);
  EXPECT_EQ(visible(), "0001");
  EXPECT_EQ(lights(), "11");
  environment->hideNodes.Clear();
  Root().ApplyHideNodesToActor(object);
  EXPECT_EQ(visible(), "1111");
  EXPECT_EQ(lights(), "11");

  // Other actor types are left alone.
  environment->hideNodes.PushBack(vrx::StaticString<32>("door"));
  tenvo::chara::Actor* chara = MakeCharas({{1, kMonster}})[0];
  ASSERT_NE(chara, nullptr);
  Root().ApplyHideNodesToActor(chara);
  for (vrx::MeshInstance* mesh : chara->GetModelInstance()->GetMeshInstances()) EXPECT_TRUE(mesh->visible);

  Root().RemoveActor(object, false);
  object->ReleaseColliders();
  object->modelInstance = nullptr;  // the test's
  delete object;
  instance.reset();
  cache->Release(model);
}

// ---- Place rows, armed areas, numbering ----

TEST_F(FieldSceneTest, ChildScenesTakeTheirOwnRowOrTheMapsAndOneArmedSceneArmsTheArea) {
  LoadLand();
  Scene* a = Child(Root(), 0);
  Scene* b = Child(Root(), 1);
  Scene* deep = Child(*a, 0);

  // No row at all: the zeroed rows count as armed.
  Root().LookUpPlaceParam();
  EXPECT_FALSE(Root().placeFound);
  EXPECT_TRUE(Root().IsArmedArea());

  // The map and "a" are unarmed; "b" and "deep" have no row of their own and take the map's.
  LoadPlaces({Place(10, "land", "", "A"), Place(11, "land", "a", "AD"), Place(12, "other", "b", "")});
  Root().LookUpPlaceParam();
  EXPECT_EQ(Root().GetPlaceId(), 10u);
  EXPECT_EQ(a->GetPlaceId(), 11u);
  EXPECT_EQ(b->GetPlaceId(), 10u);
  EXPECT_EQ(deep->GetPlaceId(), 10u);
  EXPECT_FALSE(Root().IsArmedArea());

  // One child scene whose row lacks the letter arms the whole map.
  LoadPlaces({Place(10, "land", "", "A"), Place(11, "land", "a", "AD"), Place(13, "land", "deep", "D")});
  Root().LookUpPlaceParam();
  EXPECT_EQ(deep->GetPlaceId(), 13u);
  EXPECT_TRUE(Root().IsArmedArea());
  EXPECT_FALSE(b->IsArmedArea());
}

TEST_F(FieldSceneTest, ScenesAreNumberedDepthFirstFromTheRoot) {
  LoadLand();
  uint32_t counter = 1;
  Scene::AssignSceneIndices(counter, &Root());
  EXPECT_EQ(counter, 5u);
  EXPECT_EQ(Root().sceneIndex, 1u);
  EXPECT_EQ(Child(Root(), 0)->sceneIndex, 2u);
  EXPECT_EQ(Child(*Child(Root(), 0), 0)->sceneIndex, 3u);
  EXPECT_EQ(Child(Root(), 1)->sceneIndex, 4u);
}

// ---- Draw control ----

TEST_F(FieldSceneTest, DrawFlagsComeOnlyFromRulesOfTheActiveSceneAndAreRebuiltEachFrame) {
  LoadLand();
  Scene* a = Child(Root(), 0);
  Scene* b = Child(Root(), 1);
  // While "a" is shown "b" hides its static instances; while "b" is shown "a" keeps low detail.
  // The third rule names a scene that never loads and stays unresolved.
  Root().drawControls.PushBack({5, nullptr, 6, nullptr, Scene::kDrawFlagHideStatic});
  Root().drawControls.PushBack({6, nullptr, 5, nullptr, 0x1});
  Root().drawControls.PushBack({99, nullptr, 6, nullptr, 0x4});

  ASSERT_TRUE(Root().SetActiveScene(a, 0.0f));
  Root().Update(field_bench::kFrame);
  EXPECT_EQ(b->drawFlags, Scene::kDrawFlagHideStatic);
  EXPECT_EQ(a->drawFlags, 0u);
  EXPECT_EQ(Root().drawControls[2].scene, nullptr);

  ASSERT_TRUE(Root().SetActiveScene(b, 0.0f));
  Root().Update(field_bench::kFrame);
  EXPECT_EQ(b->drawFlags, 0u);
  EXPECT_EQ(a->drawFlags, 0x1u);

  // A rule written into the flags from outside does not outlive the frame.
  a->drawFlags |= 0x8;
  Root().Update(field_bench::kFrame);
  EXPECT_EQ(a->drawFlags, 0x1u);

  // Cleanup drops the rules and the flags.
  Root().Cleanup();
  EXPECT_EQ(Root().drawControls.GetCount(), 0u);
  EXPECT_EQ(Root().drawFlags, 0u);
}

TEST_F(FieldSceneTest, CleanupForgetsTheMinimapModelsIdButNotTheRegisteredOne) {
  LoadLand();
  Root().settings.minimap.minimapId = 4;
  Root().registeredMinimapId = 4;
  Root().Cleanup();
  EXPECT_EQ(Root().settings.minimap.minimapId, -1);
  EXPECT_EQ(Root().registeredMinimapId, 4);
}

// ---- Global light probe ----

TEST_F(FieldSceneTest, OnlyARootSceneWithAProbeMakesOneAndItTakesTheEnvironmentsLighting) {
  LoadLand();
  tenvo::graphics::EnvironmentCube* probe = Root().GetGlobalLightProbe();
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->GetCurrent(), nullptr);
  EXPECT_EQ(probe->GetCurrent()->GetDesc().width, 512u);
  EXPECT_EQ(probe->GetPrevious()->GetDesc().height, 512u);
  EXPECT_EQ(Child(Root(), 0)->GetGlobalLightProbe(), nullptr);
  EXPECT_EQ(Child(*Child(Root(), 0), 0)->GetGlobalLightProbe(), nullptr);

  // The environment's lighting is taken at once, on the next frame's fade step.
  vrx::SceneEnvironment* environment = Root().GetCurrentEnvironment();
  ASSERT_NE(environment, nullptr);
  for (uint32_t i = 0; i < vrx::kEnvironmentShCount; ++i) environment->sh[i] = vmath::Vector4(float(i), 1, 2, 3);
  Root().ApplyGlobalLightProbe();
  Root().Update(field_bench::kFrame);
  EXPECT_FLOAT_EQ(probe->GetFactor(), 1.0f);
  EXPECT_FLOAT_EQ(probe->GetLighting().coefficients[8].x, 8.0f);
  EXPECT_FLOAT_EQ(probe->GetLighting().coefficients[8].w, 3.0f);

  // The root hands the probe to the gathering; its cube is the frame's global cube.
  tenvo::graphics::SceneAccumulator accumulator;
  Root().Accumulate(&accumulator);
  EXPECT_EQ(accumulator.environmentCube, probe);
  EXPECT_EQ(accumulator.globalCubemap, probe->GetCurrent());

  // A second set-up replaces the probe; clean-up releases it.
  Root().Setup();
  EXPECT_NE(Root().GetGlobalLightProbe(), nullptr);
  Root().Cleanup();
  EXPECT_EQ(Root().GetGlobalLightProbe(), nullptr);
}

TEST_F(FieldSceneTest, ASceneBuiltWithoutAProbeNeverMakesOne) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("scene/bare.json", kLeaf, {}, &error)) << error;
  Scene scene(false, 5000);
  ASSERT_TRUE(scene.Load("scene/bare.json"));
  EXPECT_EQ(scene.GetGlobalLightProbe(), nullptr);
  scene.ApplyGlobalLightProbe();
  scene.Update(field_bench::kFrame);
  EXPECT_EQ(scene.GetGlobalLightProbe(), nullptr);
}

// ---- Static shadow casters ----

constexpr uint32_t kPlain = 0;
constexpr uint32_t kAlways = 1;
constexpr uint32_t kFar = 2;

class FieldShadowCasterTest : public FieldSceneTest {
 protected:
  // A model with one mesh node under the root for each list of part materials (kPlain, kAlways,
  // kFar) and the model information from `info`.
  static void WriteCasterModel(const std::string& name, const std::vector<std::vector<uint32_t>>& meshParts,
                               const std::string& info);
};

void FieldShadowCasterTest::WriteCasterModel(const std::string& name, const std::vector<std::vector<uint32_t>>& meshParts,
                                        const std::string& info) {
  namespace mdl = tools::model;
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  file.nodes.push_back(root);
  for (const uint32_t flags : {0u, Scene::kShadowCasterAlways, Scene::kShadowCasterFar}) {
    mdl::MaterialRecord material;
    material.name = "material" + std::to_string(flags);
    material.flags2 = vrx::Material::kFlagNoShaders | flags;
    file.materials.push_back(material);
  }
  for (size_t i = 0; i < meshParts.size(); ++i) {
    mdl::NodeRecord node;
    node.name = "node" + std::to_string(i);
    node.kind = vrx::DAGNode::kKindMesh;
    node.meshIndex = static_cast<int32_t>(i);
    file.nodes.push_back(node);
    file.nodes[0].children.push_back(static_cast<int32_t>(file.nodes.size() - 1));
    mdl::MeshRecord mesh;
    mesh.name = "mesh" + std::to_string(i);
    for (const uint32_t material : meshParts[i]) {
      mdl::PartRecord part;
      part.material = material;
      mesh.parts.push_back(part);
    }
    file.meshes.push_back(mesh);
  }
  WriteModelFiles(name, file, info);
}

TEST_F(FieldShadowCasterTest, OnlyPartsThatCastStaticShadowsRegisterTheirMeshesInTheRootsCache) {
  LoadLand();
  // Meshes: one part always casting, one casting out to the far cascade, one of each after a
  // plain part, and one plain.
  WriteCasterModel("caster", {{kAlways}, {kFar}, {kPlain, kAlways}, {kPlain}}, "{}");
  vrx::Model* model = vrx::ResourceCache::GetInstance()->LoadModel("caster", 0x400);
  ASSERT_NE(model, nullptr);
  auto instance = std::make_unique<vrx::ModelInstance>(model, 0);
  ASSERT_EQ(instance->GetMeshInstances().GetCount(), 4u);

  // A child scene's casters go to the root's cache. A part that casts out to the far cascade
  // counts only when its level is drawn beyond the second-to-last split.
  vrx::ShadowMapRenderer* shadow = Field().sceneRenderer.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  const float farCascade = shadow->GetFarCascadeDistance();
  ASSERT_GT(farCascade, 0.0f);
  vrx::ShadowCasterRegistry registry(nullptr);
  Root().shadowCasterCache = &registry;
  const vmath::Matrix4 placements[2] = {vmath::Matrix4::Identity(), vmath::Matrix4::Identity()};
  const uint8_t shown[2] = {1, 0};
  const vrx::Array<vrx::MeshInstance*>& meshes = instance->GetMeshInstances();
  struct Case {
    float farClip;
    float distanceScale;
    std::vector<vrx::MeshInstance*> expected;
  };
  const Case cases[] = {
      {-1.0f, 2.0f, {meshes[0], meshes[1], meshes[2]}},
      {farCascade * 0.5f, 2.0f, {meshes[0], meshes[1], meshes[2]}},
      {farCascade * 0.5f, 1.0f, {meshes[0], meshes[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.farClip * c.distanceScale);
    Child(Root(), 0)->RegisterShadowCaster(instance.get(), c.farClip, 2, placements, shown, true, c.distanceScale, 1.0f);
    std::vector<vrx::MeshInstance*> registered;
    for (const vrx::ShadowCaster* caster : registry.GetCasters()) {
      registered.push_back(caster->meshInstance);
      EXPECT_EQ(caster->owner, instance.get());
      const float far = c.farClip < 0.0f ? -1.0f : c.farClip * c.distanceScale;
      EXPECT_FLOAT_EQ(caster->far2, far < 0.0f ? -1.0f : far * far);
      EXPECT_EQ(caster->instanceCount, 2u);
      EXPECT_EQ(caster->instanceVisibility, shown);
    }
    EXPECT_EQ(registered, c.expected);
    Root().UnregisterShadowCaster(instance.get());
    EXPECT_EQ(registry.GetCasters().GetCount(), 0u);
  }
  Root().shadowCasterCache = nullptr;
}

TEST_F(FieldShadowCasterTest, ChangedDistanceOptionsRegisterTheMapObjectsCastersAgain) {
  WriteCasterModel("caster", {{kAlways}}, "{}");
  field_bench::MapDecl decl;
  decl.actors = {R"({"type": "MapObject", "id": 100, "name": "post", "model_path": "caster", "flags": 2,
                     "far_clip": 20})"};
  LoadFlatMap(decl);
  tenvo::fieldmap::ObjectActor* post = Field().FindObject("post");
  ASSERT_NE(post, nullptr);
  ASSERT_NE(post->GetModelInstance(), nullptr);
  vrx::ShadowCasterRegistry registry(nullptr);
  Root().shadowCasterCache = &registry;
  tenvo::graphics::RenderQuality before;
  tenvo::graphics::RenderQuality after = before;
  after.distanceScale = before.distanceScale * 2.0f;
  Field().renderQuality = &after;
  const float far = 20.0f * after.distanceScale;
  // Only what the casters depend on re-registers them: another quality leaves the cache alone.
  tenvo::graphics::RenderQuality other = before;
  other.anisotropy = before.anisotropy + 1;
  Field().ApplyGraphicsOptionSettingIfChanged(before, other);
  Field().ApplyPendingGraphicsOptions();
  EXPECT_EQ(registry.GetCasters().GetCount(), 0u);
  Field().ApplyGraphicsOptionSettingIfChanged(before, after);
  Field().ApplyPendingGraphicsOptions();
  ASSERT_EQ(registry.GetCasters().GetCount(), 1u);
  EXPECT_EQ(registry.GetCasters()[0]->owner, post->GetModelInstance());
  EXPECT_FLOAT_EQ(registry.GetCasters()[0]->far2, far * far);
  // Once more: the registration is replaced, never doubled.
  Field().ApplyGraphicsOptionSettingIfChanged(after, before);
  Field().ApplyPendingGraphicsOptions();
  EXPECT_EQ(registry.GetCasters().GetCount(), 1u);
  Field().renderQuality = nullptr;
  Root().UnregisterShadowCaster(post->GetModelInstance());
  Root().shadowCasterCache = nullptr;
}

TEST_F(FieldShadowCasterTest, LODLevelsAreExaminedUntilOneReachesTheFarCascade) {
  LoadLand();
  const float farCascade = Field().sceneRenderer.GetShadowMapRenderer()->GetFarCascadeDistance();
  ASSERT_GT(farCascade, 0.0f);
  // Full detail gives way before the far cascade; LOD 1 is drawn past it, and so is LOD 2.
  const std::string info = "{\"LOD\": [{\"filename\": \"cast_lod1\", \"dist\": " + std::to_string(farCascade * 0.5f) +
                           "}, {\"filename\": \"cast_lod2\", \"dist\": " + std::to_string(farCascade * 2.0f) + "}]}";
  WriteCasterModel("cast_lod0", {{kFar}}, info);
  WriteCasterModel("cast_lod1", {{kFar}}, "{}");
  WriteCasterModel("cast_lod2", {{kFar}}, "{}");
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* model = cache->LoadModel("cast_lod0", 0x400);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->AcquireLOD(0x400));
  {
    auto instance = std::make_unique<vrx::ModelInstance>(model, 0);
    ASSERT_EQ(instance->GetLODInstances().GetCount(), 2u);
    vrx::ShadowCasterRegistry registry(nullptr);
    Root().shadowCasterCache = &registry;

    Root().RegisterShadowCaster(instance.get(), -1.0f, 1, nullptr, nullptr, true, 1.0f, 1.0f);
    ASSERT_EQ(registry.GetCasters().GetCount(), 1u);
    EXPECT_EQ(registry.GetCasters()[0]->meshInstance, instance->GetLODInstances()[0]->GetMeshInstances()[0]);
    Root().UnregisterShadowCaster(instance.get());

    // Without the LOD levels nothing of the full-detail level reaches the far cascade.
    Root().RegisterShadowCaster(instance.get(), -1.0f, 1, nullptr, nullptr, false, 1.0f, 1.0f);
    EXPECT_EQ(registry.GetCasters().GetCount(), 0u);
    Root().shadowCasterCache = nullptr;
  }
  model->ReleaseLOD();
}

}  // namespace
}  // namespace fieldmap_scene_test
