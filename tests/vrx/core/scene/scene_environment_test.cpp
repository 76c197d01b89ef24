/*
 * Loads a root scene with four child scenes and checks what the root's output environment shows as
 * the active scene changes. SetActiveScene chooses whose environment is shown, with the parts a
 * child inherits taken from the root, and Update moves the output there over the given time. Other
 * tests cover unknown ids, the release of the cubemap, and saving and loading an environment.
 * SetUp writes the texture and the scene files first, because loading the root brings in the
 * children too.
 */
#include "core/scene/scene_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "scene_file_fixture.h"

namespace scene_environment_test {

namespace {

using vrx::Scene;
using vrx::SceneEnvironment;

// The root's environment 1, and child scenes under nodes 5 to 8 with their own environment 1:
// c1 keeps the root's sun direction, c3 all of its lighting, cf its fog, cb nothing.
constexpr const char* kRoot = R"({
  "Scene": {"Environment": [{"id": 1,
    "Lighting": {"r": 1, "g": 1, "b": 1, "intensity": 2, "vfx_amb_color_r": 0, "shadowbias": 1, "global_cubemap": "cube"},
    "Fog": {"near": 10, "far": 20, "color_r": 1}}]},
  "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 5, "name": "a", "filename": "c1"},
                                    {"type": 3, "hash": 6, "name": "b", "filename": "c3"},
                                    {"type": 3, "hash": 7, "name": "c", "filename": "cf"},
                                    {"type": 3, "hash": 8, "name": "d", "filename": "cb"}]}})";

std::string ChildScene(const std::string& lighting, const std::string& fog) {
  return R"({"Scene": {"Environment": [{"id": 1, "Lighting": )" + lighting + R"(, "Fog": )" + fog + "}]}}";
}

class SceneEnvironmentTest : public scene_test::SceneFileFixture {
 protected:
  void SetUp() override {
    SceneFileFixture::SetUp();
    WriteTexture("cube", 4, 4);
    WriteScene("root", kRoot);
    WriteScene("c1", ChildScene(R"({"inherit_flags": 1, "r": 0.2, "g": 0.2, "b": 0.2, "rotation": {"x": 90}})",
                                R"({"near": 50})"));
    WriteScene("c3", ChildScene(R"({"inherit_flags": 3, "r": 0.5, "rotation": {"x": 90}})", "{}"));
    WriteScene("cf", ChildScene("{}", R"({"inherit_parent_map": true, "near": 99})"));
    WriteScene("cb", ChildScene(R"({"vfx_amb_color_r": 1, "shadowbias": 5, "rotation": {"y": 90}})",
                                R"({"near": 30})"));
    ASSERT_TRUE(scene_.Load("scene/root.json"));
    // Child indexes this list up to 3, so a wrong count stops the test before its body runs.
    ASSERT_EQ(scene_.GetChildScenes().GetCount(), 4u);
  }

  Scene* Child(int i) { return scene_.GetChildScenes()[i]; }
  // The output pointer is null after Cleanup, so this helper must not be used from then on.
  SceneEnvironment& Output() { return *scene_.GetOutputEnvironment(); }

  Scene scene_;
};

TEST_F(SceneEnvironmentTest, ChildScenesInheritBySunDirectionLightingAndFogFlags) {
  // The root's own environment is shown at first.
  EXPECT_EQ(Output().sun.light->intensity, 2.0f);
  EXPECT_EQ(Output().fogNear, 10.0f);

  ASSERT_TRUE(scene_.SetActiveScene(Child(0), 0.0f));
  EXPECT_FLOAT_EQ(Output().sun.light->color.x, 0.2f);                  // its own colour
  // A w of 1 means no rotation, as the root sets none. The child's own 90 degrees would give about
  // 0.707.
  EXPECT_FLOAT_EQ(Output().sun.GetTransform()->rotation.w, 1.0f);      // the root's sun direction
  EXPECT_EQ(Output().fogNear, 50.0f);

  ASSERT_TRUE(scene_.SetActiveScene(Child(1), 0.0f));
  // Flag value 3 overrides the child's own red of 0.5 as well as its rotation.
  EXPECT_FLOAT_EQ(Output().sun.light->color.x, 1.0f);  // all of the root's lighting
  EXPECT_EQ(Output().shadowBias, 1);
  EXPECT_NE(Output().globalCubemap, nullptr);
  EXPECT_NEAR(Output().sun.GetTransform()->rotation.w, 1.0f, 1e-6f);

  ASSERT_TRUE(scene_.SetActiveScene(Child(2), 0.0f));
  EXPECT_EQ(Output().fogNear, 10.0f);  // the root's fog
  // Selecting the scene that is already active returns false, and so does asking one child to
  // activate its sibling.
  EXPECT_FALSE(scene_.SetActiveScene(Child(2), 0.0f));
  EXPECT_FALSE(Child(2)->SetActiveScene(Child(1), 0.0f));
}

TEST_F(SceneEnvironmentTest, ActiveSceneBlendsOverItsTimeAndTheCubemapSwitchesAtTheFirstStep) {
  ASSERT_TRUE(scene_.SetActiveScene(Child(3), 2.0f));
  EXPECT_EQ(Output().vfxAmbientColor.x, 0.0f);
  EXPECT_EQ(Output().shadowBias, 1);
  scene_.Update(0.5f);
  // A quarter of the 2 s has passed: the colour is 0 + 0.25 * 1 = 0.25 and the fog 10 + 0.25 * 20
  // = 15. The shadow bias and the cubemap are not blended and already have their new values.
  EXPECT_FLOAT_EQ(Output().vfxAmbientColor.x, 0.25f);
  EXPECT_FLOAT_EQ(Output().fogNear, 15.0f);
  EXPECT_EQ(Output().shadowBias, 5);
  EXPECT_EQ(Output().globalCubemap, nullptr);
  const vmath::Quat quarter = Output().sun.GetTransform()->rotation;
  // 0.7853982 is 45 degrees in radians, since a quaternion stores the sine of half the angle. The
  // turn so far is 22.5 degrees, so y is about 0.195.
  EXPECT_NEAR(quarter.y, std::sin(0.25f * 0.7853982f), 1e-5f);  // a quarter of the way to 90 degrees
  scene_.Update(1.5f);
  EXPECT_FLOAT_EQ(Output().vfxAmbientColor.x, 1.0f);
  scene_.Update(1.0f);
  // Updating beyond the blend time must not overshoot the target.
  EXPECT_FLOAT_EQ(Output().vfxAmbientColor.x, 1.0f);
  EXPECT_FLOAT_EQ(Output().fogNear, 30.0f);

  // Back to the root at once.
  ASSERT_TRUE(scene_.SetActiveScene(&scene_, 0.0f));
  // A time of 0 takes effect in the call itself, without an update.
  EXPECT_EQ(Output().vfxAmbientColor.x, 0.0f);
}

TEST_F(SceneEnvironmentTest, UnknownIdsChangeNothingAndTheListedCubemapIsHeldUntilCleanup) {
  SceneEnvironment* current = scene_.GetCurrentEnvironment();
  capture_.Clear();
  EXPECT_FALSE(scene_.SetEnvironment(42));
  // The message says that an environment which does not exist in the scene is being set, with the
  // id in brackets.
  EXPECT_NE(capture_.Debugger().find("シーンに存在しない環境を設定しようとしています(42)"), std::string::npos);
  EXPECT_EQ(scene_.GetCurrentEnvironment(), current);
  SceneEnvironment* childCurrent = Child(0)->GetCurrentEnvironment();
  EXPECT_FALSE(Child(0)->SetEnvironment(42));
  EXPECT_EQ(Child(0)->GetCurrentEnvironment(), childCurrent);
  Child(0)->InheritEnvironment(&Output());
  EXPECT_TRUE(scene_.SetEnvironment(1));

  // The listed environment holds the cubemap the output points at; both go only once the frame
  // that may still read them is presented.
  vrx::ResourceInfo* cube = Find("cube", vrx::kResourceTypeTexture, 0);
  // The count is 1 although the output points at the texture too, so the output adds no reference
  // of its own.
  EXPECT_EQ(cube->refCount.load(), 1);
  EXPECT_EQ(Output().globalCubemap, cube->resource);
  scene_.Cleanup();
  EXPECT_EQ(scene_.GetOutputEnvironment(), nullptr);
  EXPECT_EQ(cube->refCount.load(), 1);
  device_.Present(0);
  device_.Present(0);
  EXPECT_EQ(cube->refCount.load(), 0);
}

TEST_F(SceneEnvironmentTest, SaveWritesWhatLoadReadsWithoutTheAlphasAndMissingValuesReadAsMissing) {
  vrx::JSONImplText written;
  SceneEnvironment* original = scene_.GetEnvironments()[0];
  original->sh[4] = vmath::Vector4(1.0f, 2.0f, 3.0f, 4.0f);
  ASSERT_EQ(written.BeginObject(nullptr), 0);
  ASSERT_TRUE(scene_.SaveEnvironment(written, original));
  ASSERT_EQ(written.EndObject(), 0);
  const vrx::JSON root{&written, reinterpret_cast<uint64_t>(written.GetRoot())};
  const vrx::JSON lighting = written.Find("Lighting");
  EXPECT_EQ(written.GetCount(lighting), 22u);
  EXPECT_EQ(written.GetCount(written.Find("Fog")), 7u);

  SceneEnvironment* copy = scene_.CreateEnvironment();
  ASSERT_TRUE(scene_.LoadEnvironment(root, copy));
  EXPECT_STREQ(copy->globalCubemapName.CStr(), "cube");
  EXPECT_EQ(copy->sun.light->intensity, 2.0f);
  EXPECT_EQ(copy->sh[4].z, 3.0f);
  // A missing key would read as 1, so the 0 shows that the value was really written and read back.
  EXPECT_EQ(copy->vfxAmbientColor.x, 0.0f);
  // Alpha is not saved and comes back as 1.
  EXPECT_EQ(copy->shadowColor.w, 1.0f);
  EXPECT_EQ(copy->fogFar, 20.0f);
  EXPECT_EQ(copy->shadowBias, 1);

  // Missing keys read as missing; an "sh" without nine elements and a missing block change nothing.
  vrx::JSONImplText partial;
  // The Lighting block exists, so its missing numbers overwrite the copy: ambient red becomes 1
  // and intensity 0. The cubemap name and the eight-element "sh" leave the old values, and without
  // a Fog block the far distance stays 20.
  const std::string text = R"({"Lighting": {"sh": [{}, {}, {}, {}, {}, {}, {}, {}]}})";
  WriteFile("partial.json", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(partial.Load("partial.json", 0), 0);
  ASSERT_TRUE(scene_.LoadEnvironment(vrx::JSON{&partial, reinterpret_cast<uint64_t>(partial.GetRoot())}, copy));
  EXPECT_EQ(copy->sh[4].z, 3.0f);
  EXPECT_EQ(copy->vfxAmbientColor.x, 1.0f);
  EXPECT_EQ(copy->sun.light->intensity, 0.0f);
  EXPECT_STREQ(copy->globalCubemapName.CStr(), "cube");
  EXPECT_EQ(copy->fogFar, 20.0f);
  // The test deletes the copy itself, as it was created for the test and not loaded with the
  // scene.
  delete copy;
}

}  // namespace

}  // namespace scene_environment_test
