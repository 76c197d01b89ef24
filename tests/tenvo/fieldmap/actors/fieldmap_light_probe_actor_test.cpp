// The field's light probes: their sphere and coefficients read from a placement, the cube-map
// name built from the scene's names, the fade that follows the scene shown, and their gathering
// as the global light or as a local probe in view, and the first drawn probe of a scene as the
// source of the scene's global light probe.
#include "fieldmap/actors/fieldmap_light_probe_actor.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/camera.h"
#include "core/scene/scene.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/lighting/graphics_environment_cube.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace fieldmap_light_probe_actor_test {
namespace {

using tenvo::fieldmap::LightProbeActor;

// An "sh" array of `count` coefficients whose red values run from `red` up by 1.
std::string Sh(int count, float red) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    text += std::string(i == 0 ? "" : ", ") + "{\"r\": " + std::to_string(red + static_cast<float>(i)) +
            ", \"g\": 0.5, \"b\": 0.25, \"a\": 1}";
  }
  return text + "]";
}

class LightProbeTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    vrx::Actor::RegisterType(new (std::nothrow) vrx::ActorTypeInfo{
        "LightProbe", "", LightProbeActor::kTypeHash, &LightProbeActor::Create, 2, LightProbeActor::kTypeId});
  }
  // Loads the bench map with one light probe of these members.
  LightProbeActor* LoadProbe(const std::string& members) {
    field_bench::MapDecl decl;
    decl.actors = {"{\"id\": 90, \"name\": \"probe\", \"type\": \"LightProbe\", " + members + "}"};
    LoadFlatMap(decl);
    for (vrx::Actor* actor : field_->GetScene()->GetActors()) {
      if (actor->GetTypeHash() == LightProbeActor::kTypeHash) return static_cast<LightProbeActor*>(actor);
    }
    return nullptr;
  }
};

TEST_F(LightProbeTest, ItsSphereAndTheFirstEntryOfTheEnvironmentComeFromThePlacement) {
  LightProbeActor* probe = LoadProbe(
      "\"translation\": {\"x\": 1, \"y\": 2, \"z\": 3}, \"scale\": {\"x\": 2, \"y\": 4, \"z\": 6}, \"Cubemap\": \"P\", "
      "\"LightProbes\": [{\"sh\": " + Sh(8, 50.0f) + ", \"env_id\": 1}, {\"sh\": " + Sh(9, 1.0f) +
      ", \"env_id\": 0}, {\"sh\": " + Sh(9, 20.0f) + ", \"env_id\": 0}]");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->radius, 3.0f);  // half the longest axis
  EXPECT_FLOAT_EQ(probe->invRadius, 1.0f / 3.0f);
  EXPECT_EQ(probe->position.x, 1.0f);
  EXPECT_EQ(probe->position.z, 3.0f);
  EXPECT_EQ(probe->position.w, 1.0f);
  EXPECT_EQ(probe->Attenuation, 0.0f);  // absent: 0
  EXPECT_FALSE(probe->IsGlobal);
  // Environment 0: the first of its two entries.
  EXPECT_EQ(probe->localSH[0].x, 1.0f);
  EXPECT_EQ(probe->localSH[8].x, 9.0f);
  EXPECT_EQ(probe->localSH[8].y, 0.5f);
  // Eight coefficients are none: that entry keeps zeros but its environment.
  ASSERT_EQ(probe->probes.GetCount(), 3u);
  EXPECT_EQ(probe->probes[0].env_id, 1);
  EXPECT_EQ(probe->probes[0].sh[0].x, 0.0f);
  ASSERT_TRUE(field_->GetScene()->SetEnvironment(1));
  EXPECT_EQ(probe->localSH[0].x, 0.0f);
  // An environment without an entry keeps what is in use.
  probe->localSH[0].x = 7.0f;
  ASSERT_TRUE(field_->GetScene()->SetEnvironment(2));
  EXPECT_EQ(probe->localSH[0].x, 7.0f);

  // Written back, the child-scene override block replaces the list.
  vrx::JSONImplText saved;
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(probe->SaveChildSceneInfo(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  probe->probes.RemoveAll();
  ASSERT_TRUE(probe->LoadChildSceneInfo(vrx::JSON{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())}));
  ASSERT_EQ(probe->probes.GetCount(), 3u);
  EXPECT_EQ(probe->probes[2].sh[0].x, 20.0f);
  EXPECT_EQ(probe->probes[0].env_id, 1);
}

TEST_F(LightProbeTest, TheCubeMapNameJoinsTheScenesNameTheBaseNameAndTheEnvironment) {
  LightProbeActor* probe = LoadProbe("\"Cubemap\": \"P\", \"scale\": {\"x\": 0, \"y\": 0, \"z\": 0}");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->invRadius, 0.0f);  // no size: no infinite inverse
  vrx::StaticString<64> name;
  ASSERT_TRUE(probe->BuildCubemapName(name, 2));
  EXPECT_EQ(std::string(name.CStr()), std::string("cb_") + field_->GetScene()->GetName() + "_P_2");

  // An unnamed top-level scene and an empty base name give none.
  tenvo::fieldmap::Scene unnamed(false);
  probe->SetScene(&unnamed);
  EXPECT_FALSE(probe->BuildCubemapName(name, 2));
  probe->SetScene(field_->GetScene());
  probe->Cubemap = "";
  EXPECT_FALSE(probe->BuildCubemapName(name, 2));

  // In a child scene (loaded from "C") the name takes the map's and the child's names.
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("scene/town.json", R"({"Scene": {"Environment": [{"id": 0}]},
    "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 5, "name": "C", "filename": "C"}]}})", {}, &error))
      << error;
  ASSERT_TRUE(tools::WriteJSONBinary("scene/C.json", R"({"Scene": {"Environment": [{"id": 0}]}})", {}, &error))
      << error;
  tenvo::fieldmap::Scene town(false);
  ASSERT_TRUE(town.Load("scene/town.json"));
  ASSERT_EQ(town.GetChildScenes().GetCount(), 1u);
  probe->Cubemap = "P";
  probe->SetScene(town.GetChildScenes()[0]);
  ASSERT_TRUE(probe->BuildCubemapName(name, 2));
  EXPECT_EQ(std::string(name.CStr()), std::string("cb_") + town.GetName() + "_C_P_2");
  probe->SetScene(field_->GetScene());

  // A base name that does not fit is not cut into another one: the probe has none.
  LightProbeActor* longName = LoadProbe("\"Cubemap\": \"" + std::string(40, 'c') + "\"");
  ASSERT_NE(longName, nullptr);
  EXPECT_TRUE(longName->Cubemap.IsEmpty());
  EXPECT_FALSE(longName->BuildCubemapName(name, 0));
  EXPECT_EQ(longName->GetCubemap(), nullptr);
}

TEST_F(LightProbeTest, AProbeFadesInAndOutOverHalfASecondWithItsScene) {
  LightProbeActor* probe = LoadProbe("\"Cubemap\": \"P\"");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->fade.current, 0.0f);
  probe->Update(0.25f);
  EXPECT_FLOAT_EQ(probe->fade.current, 0.5f);
  probe->Update(0.5f);
  EXPECT_EQ(probe->fade.current, 1.0f);
  // Another scene shown: the probe fades out from where it is.
  tenvo::fieldmap::Scene other(false);
  ASSERT_TRUE(field_->GetScene()->SetActiveScene(&other, 0.0f));
  probe->Update(0.125f);
  EXPECT_FLOAT_EQ(probe->fade.current, 0.75f);
  probe->Update(1.0f);
  EXPECT_EQ(probe->fade.current, 0.0f);
  ASSERT_TRUE(field_->GetScene()->SetActiveScene(field_->GetScene(), 0.0f));
}

TEST_F(LightProbeTest, TheScenesFirstDrawnProbeWithEntriesLightsTheViewAndFadesInOverABlend) {
  LightProbeActor* probe =
      LoadProbe("\"IsGlobal\": true, \"LightProbes\": [{\"sh\": " + Sh(9, 3.0f) + ", \"env_id\": 0}]");
  ASSERT_NE(probe, nullptr);
  tenvo::fieldmap::Scene* scene = field_->GetScene();
  tenvo::graphics::EnvironmentCube* cube = scene->GetGlobalLightProbe();
  ASSERT_NE(cube, nullptr);
  scene->ApplyGlobalLightProbe();
  scene->Update(0.0f);
  EXPECT_EQ(cube->GetFactor(), 1.0f);
  EXPECT_EQ(cube->GetLighting().coefficients[0].x, 3.0f);
  EXPECT_EQ(cube->GetLighting().coefficients[8].x, 11.0f);

  // A blend to the shown scene fades the probe's new coefficients in over its time.
  probe->globalSH[0].x = 13.0f;
  scene->BlendToShownScene(2.0f);
  scene->Update(1.0f);
  EXPECT_FLOAT_EQ(cube->GetFactor(), 0.5f);
  EXPECT_FLOAT_EQ(cube->GetLighting().coefficients[0].x, 8.0f);

  // A hidden probe is passed over: the environment's lighting applies.
  scene->GetCurrentEnvironment()->sh[0].x = 5.0f;
  probe->ChangeFlags(vrx::kActorNoDraw, 0);
  scene->ApplyGlobalLightProbe();
  scene->Update(0.0f);
  EXPECT_EQ(cube->GetLighting().coefficients[0].x, 5.0f);
  // A drawn probe without entries ends the search with the environment's lighting too.
  probe->ChangeFlags(0, vrx::kActorNoDraw);
  probe->probes.RemoveAll();
  scene->ApplyGlobalLightProbe();
  scene->Update(0.0f);
  EXPECT_EQ(cube->GetLighting().coefficients[0].x, 5.0f);
}

TEST_F(LightProbeTest, ALocalProbeInViewIsListedWithItsDepthAndAGlobalOneLightsTheView) {
  LightProbeActor local;
  local.radius = 1.0f;
  local.localSH[2].x = 6.0f;
  vrx::Camera camera;
  camera.view = vmath::Matrix4::Identity();
  // One plane that keeps z <= 0 in view, five that keep everything.
  camera.frustumPlanes[0] = vmath::Vector4(0.0f, 0.0f, -1.0f, 0.0f);
  for (int i = 1; i < 6; ++i) camera.frustumPlanes[i] = vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  tenvo::graphics::SceneAccumulator frame;
  frame.camera = &camera;
  struct Case {
    float z;
    bool listed;
  };
  // Out of view by less than the radius is still listed; by more it is not.
  for (const Case& c : {Case{-4.0f, true}, Case{0.5f, true}, Case{1.5f, false}}) {
    SCOPED_TRACE(c.z);
    frame.Clear();
    local.position = vmath::Vector4(0.0f, 0.0f, c.z, 1.0f);
    local.Accumulate(&frame);
    ASSERT_EQ(frame.lightProbes.GetCount(), c.listed ? 1u : 0u);
    if (!c.listed) continue;
    const tenvo::graphics::LightProbeRecord& record = *frame.lightProbes[0].probe;
    EXPECT_EQ(frame.lightProbes[0].viewDepth, -c.z);
    EXPECT_EQ(record.centre.z, c.z);
    EXPECT_EQ(record.radius, 1.0f);
    EXPECT_EQ(record.shaderData[8 + 2 * 4], 6.0f);
  }

  LightProbeActor global;
  global.IsGlobal = true;
  frame.Clear();
  global.Accumulate(&frame);
  EXPECT_TRUE(frame.lightProbes.IsEmpty());
  EXPECT_EQ(frame.shCoefficients, static_cast<const vmath::Vector4*>(global.globalSH));
  EXPECT_EQ(frame.globalCubemap, nullptr);
}

}  // namespace
}  // namespace fieldmap_light_probe_actor_test
