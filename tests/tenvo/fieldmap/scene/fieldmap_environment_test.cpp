// The field's environments: the two columns of defaults, the sky rows and the sun, the hide
// names, the round trip through SaveEnvironment, the block-by-block composition of a scene chain
// and the blend with its weighted player light, switched values and unit wind direction.
#include "fieldmap/scene/fieldmap_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "core/file/json/json_impl_text.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace fieldmap_environment_test {
namespace {

using tenvo::fieldmap::Environment;
using tenvo::fieldmap::Scene;
using table_test::Row;

// Pi / 180. The "Lighting" rotation is written in degrees and stored in radians, while "sun_rot"
// and the wind angle are in radians already.
constexpr float kDegrees = 0.017453292f;

// Fixture for a map of two scenes. LoadMap writes and loads it; Listed then shows what one scene
// read from its own text, and InForce what came out of composing and blending the scenes.
class FieldEnvironmentTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // Sky row 3 (red 255, green 51, p1 11, p6 16, p7 17) and a row whose id is -1.
    LoadSections(tenvo::datatable::kHolderSceneSetting,
                 {{"SceneCommonSetting", 16, {Row().F32(0, 1000.0f)}, {}},
                  {"SceneSkySetting", 72,
                   {Row().I32(0, 3).Str(8, "dusk").U32(16, 255).U32(20, 51).F32(28, 11.0f).F32(32, 16.0f).F32(68, 17.0f),
                    Row().I32(0, -1).Str(8, "none").U32(16, 0).U32(20, 0).U32(24, 0)},
                   {}}});
  }

  Scene& Root() { return *Field().GetScene(); }
  // The map "env" with the child scene "mid" (node 5); each "Environment" array is JSON text.
  void LoadMap(const std::string& rootEnvironments, const std::string& midEnvironments) {
    // The arguments are pasted in unescaped, so they must be whole JSON arrays with their
    // brackets. The node with a "filename" is what brings in "mid" as a child scene, so both files
    // have to exist before the root is loaded.
    const std::pair<const char*, std::string> files[] = {
        {"env", R"({"Scene": {"Environment": )" + rootEnvironments +
                    R"(}, "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 5, "name": "mid", "filename": "env_mid"}]}})"},
        {"env_mid", R"({"Scene": {"Environment": )" + midEnvironments + "}}"}};
    std::string error;
    for (const auto& [name, text] : files) {
      // A failed ASSERT returns from LoadMap only; the calling test runs on, possibly with mid_
      // still null.
      ASSERT_TRUE(tools::WriteJSONBinary(std::string("scene/") + name + ".json", text, {}, &error)) << error << text;
    }
    ASSERT_TRUE(Root().Load("scene/env.json"));
    ASSERT_EQ(Root().GetChildScenes().GetCount(), 1u);
    // The count checked above makes index 0 valid. The pointer is borrowed from the root scene.
    mid_ = static_cast<Scene*>(Root().GetChildScenes()[0]);
    // A blend of length zero puts the shown scene's environment in force at once. The blend test
    // relies on it when it reads the root's radius of 10 straight after LoadMap.
    Root().BlendToShownScene(0.0f);
  }
  // The index is the place in the scene's list, not the "id"; the maps here number their entries
  // from 0 so that both agree.
  Environment& Listed(const Scene& scene, uint32_t i) { return *static_cast<Environment*>(scene.GetEnvironments()[i]); }
  Environment& InForce() { return *Root().GetEnvironmentInForce(); }

  // Null until LoadMap has run, and not owned by the fixture.
  Scene* mid_ = nullptr;
};

// Entry 0 has no blocks, entry 1 has them empty and entry 2 fills in a few keys. An absent block
// leaves the reset value, while a present block replaces it with the default for a missing key,
// and the two often differ.
TEST_F(FieldEnvironmentTest, AbsentBlocksKeepTheResetValuesAndPresentOnesTakeTheirOwnDefaults) {
  LoadMap(R"([{"id": 0},
              {"id": 1, "Wind": {}, "FogExt": {}, "VolumeFog": {}, "Glow": {}, "PlayerLight": {}, "Rain": {},
               "Star": {}, "Atomosphere": {}},
              {"id": 2, "Wind": {"angle": 1.5707963, "force": 1e300}, "VolumeFog": {"enable": true}}])",
          R"([{"id": 0}])");
  const Environment& reset = Listed(Root(), 0);
  const Environment& empty = Listed(Root(), 1);
  // One row per value: what it is without its block, then with the block empty. The pointer to
  // member lets the loop read the same value from both entries. Three rows have equal columns on
  // purpose: the fog's far distance, the glow intensity and the character intensity.
  const struct {
    const char* name;
    float reset;
    float empty;
    float Environment::*member;
  } cases[] = {
      {"fogHeightMax", 100.0f, 0.0f, &Environment::fogHeightMax},
      {"windWaveFrequency", 0.1f, 0.0f, &Environment::windWaveFrequency},
      {"windWaveSpeed", 2.0f, 0.0f, &Environment::windWaveSpeed},
      {"atmosphereFadeEnd", 150.0f, 0.0f, &Environment::atmosphereFadeEnd},
      {"volumeFogNearFadeDist", 2.0f, 0.5f, &Environment::volumeFogNearFadeDist},
      {"volumeFogFar", 30.0f, 30.0f, &Environment::volumeFogFar},
      {"glowLumThreshold", 1.0f, 0.0f, &Environment::glowLumThreshold},
      {"glowIntensity", 1.0f, 1.0f, &Environment::glowIntensity},
      {"playerLightRadius", 10.0f, 0.0f, &Environment::playerLightRadius},
      {"playerLightCharaIntensity", -1.0f, -1.0f, &Environment::playerLightCharaIntensity},
      {"playerLightScatterAnisotropy", 0.25f, 0.0f, &Environment::playerLightScatterAnisotropy},
      {"rainCountScale", 1.0f, 0.0f, &Environment::rainCountScale},
      {"starDistance", 1000.0f, 0.0f, &Environment::starDistance},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(reset.*c.member, c.reset) << c.name;
    EXPECT_FLOAT_EQ(empty.*c.member, c.empty) << c.name;
  }
  // A pointer to member cannot reach a component such as volumeFogColor.x, so the colour is
  // checked outside the table. Its columns run the other way: 0 without the block, 1 with an empty
  // one.
  EXPECT_FLOAT_EQ(reset.volumeFogColor.x, 0.0f);
  EXPECT_FLOAT_EQ(empty.volumeFogColor.x, 1.0f);
  EXPECT_EQ(reset.starRandomSeed, 123);
  EXPECT_EQ(empty.starRandomSeed, 0);
  // The direction is set only where a "Wind" block is read; an unreadable force reads as missing.
  EXPECT_FLOAT_EQ(reset.windDirection.z, 0.0f);
  // An empty block reads angle 0, and the direction is (sin, cos) of the angle in x and z, so it
  // points along z.
  EXPECT_FLOAT_EQ(empty.windDirection.z, 1.0f);
  const Environment& windy = Listed(Root(), 2);
  // A quarter turn, 1.5707963 radians, gives sin = 1 in x.
  EXPECT_NEAR(windy.windDirection.x, 1.0f, 1e-6f);
  // 1e300 is far beyond the largest float, about 3.4e38, so the force falls back to the 0 of a
  // missing key instead of becoming infinite.
  EXPECT_FLOAT_EQ(windy.windForce, 0.0f);
  // The switch is true or false in the text but is held as a float, which lets a blend pass
  // through values such as 0.5.
  EXPECT_FLOAT_EQ(windy.volumeFogEnable, 1.0f);
}

TEST_F(FieldEnvironmentTest, TheSkyRowFillsTheSkyAndAMissingIdConsultsNothing) {
  LoadMap(R"([{"id": 0, "Lighting": {"rotation": {"x": 30.0, "y": -45.0}}, "Sky": {"enable": true}},
              {"id": 1, "Sky": {"setting_id": 3, "sun_rot": {"x": 0.5}}},
              {"id": 2, "Sky": {"setting_id": 9}}])",
          R"([{"id": 0}])");
  // A new environment starts at 0, so the -1 below can only come from reading a "Sky" block
  // without an id.
  EXPECT_EQ(Environment().skySettingId, 0);
  // No "setting_id": -1, and the row whose id reads -1 is not consulted; no "sun_rot": the sun's.
  const Environment& plain = Listed(Root(), 0);
  EXPECT_EQ(plain.skySettingId, -1);
  EXPECT_TRUE(plain.skyEnable);
  // The row with id -1 is black, so looking it up would have given 0 here.
  EXPECT_FLOAT_EQ(plain.skyLightColor.x, 1.0f);
  EXPECT_NEAR(plain.sunRotation.x, 30.0f * kDegrees, 1e-6f);
  EXPECT_NEAR(plain.sunRotation.y, -45.0f * kDegrees, 1e-6f);

  const Environment& dusk = Listed(Root(), 1);
  EXPECT_FLOAT_EQ(dusk.skyLightColor.x, 1.0f);
  // The table's channels run from 0 to 255 and are divided by 255: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(dusk.skyLightColor.y, 0.2f);
  EXPECT_FLOAT_EQ(dusk.skyLightColor.w, 0.0f);
  // The array is indexed by the parameter's number less one, not by the order in the row, where p6
  // at offset 32 comes right after p1 at offset 28.
  EXPECT_FLOAT_EQ(dusk.skyParams[0], 11.0f);  // p1
  EXPECT_FLOAT_EQ(dusk.skyParams[5], 16.0f);  // p6
  EXPECT_FLOAT_EQ(dusk.skyParams[6], 17.0f);  // p7
  EXPECT_FLOAT_EQ(dusk.skyParams[1], 0.0f);   // p2: field 11 is empty
  // Taken as it stands, in radians; the missing y reads as 0.
  EXPECT_FLOAT_EQ(dusk.sunRotation.x, 0.5f);
  EXPECT_FLOAT_EQ(dusk.sunRotation.y, 0.0f);

  // An id no row carries is kept, and the sky stays as it was.
  const Environment& unknown = Listed(Root(), 2);
  EXPECT_EQ(unknown.skySettingId, 9);
  EXPECT_FLOAT_EQ(unknown.skyLightColor.y, 1.0f);
  EXPECT_FLOAT_EQ(unknown.skyParams[0], 4.0f);
}

TEST_F(FieldEnvironmentTest, HideNamesSkipWhatIsNotAStringAndKeep31Characters) {
  const std::string forty(40, 'h');
  // The number and the object leave no gap in the list, so "door" becomes entry 1, not 3.
  LoadMap(R"([{"id": 0, "HideNodes": [")" + forty + R"(", 7, {}, "door"]}])", R"([{"id": 0}])");
  const Environment& environment = Listed(Root(), 0);
  ASSERT_EQ(environment.hideNodes.GetCount(), 2u);
  // A name is held in 32 characters including the terminating null, which leaves 31 of the 40.
  EXPECT_EQ(environment.hideNodes[0].CStr(), forty.substr(0, 31));
  EXPECT_STREQ(environment.hideNodes[1].CStr(), "door");
}

TEST_F(FieldEnvironmentTest, SavedEnvironmentsLoadBackWithEveryValue) {
  // Where the defaults test above also covers a value, the one here differs from both of its
  // columns, so a key lost in saving would come back as a visible difference.
  LoadMap(R"([{"id": 0, "Lighting": {"rotation": {"y": 20.0}, "intensity": 2.0}, "Fog": {"near": 3.0},
               "Wind": {"inherit_parent_map": true, "angle": 0.3, "force": 1.5, "wave_speed": 2.5, "wave_frequency": 0.2},
               "FogExt": {"height_max": 50.0, "height_min": -2.0},
               "Atomosphere": {"inherit_parent_map": true, "fade_start": 10.0, "fade_end": 20.0, "intensity": 0.4},
               "VolumeFog": {"inherit_parent_map": true, "enable": true, "enable_except_nx": true,
                             "shadowmap_intensity": 0.3, "density": 0.6, "light_bright": 1.4, "far": 44.0,
                             "color_r": 0.1, "color_g": 0.2, "color_b": 0.3, "near_fade_dist": 1.5,
                             "near_fade_value": 0.25},
               "Sky": {"enable": true, "inherit_flags": 9, "setting_id": 3, "sun_rot": {"x": 0.1, "y": 0.2, "z": 0.3}},
               "Star": {"random_seed": 77, "count": 300, "distance": 900.0},
               "Glow": {"inherit_parent_map": true, "lum_threshold": 0.8, "intensity": 1.2},
               "PlayerLight": {"inherit_parent_map": true, "radius": 6.0, "r": 0.9, "g": 0.8, "b": 0.7,
                               "attenuation": 2.0, "intensity": 0.5, "scatter_anisotropy": 0.3,
                               "scatter_intensity": 0.2, "specular_intensity": 0.15, "disable": 1.0,
                               "chara_intensity": 0.6},
               "Rain": {"inherit_parent_map": true, "enable": true, "count_scale": 0.4},
               "HideNodes": ["wall_", "porch"]}])",
          R"([{"id": 0}])");
  Environment& saved = Listed(Root(), 0);
  vrx::JSONImplText written;
  // SaveEnvironment writes into the object that is open, so the begin and end calls must enclose
  // it.
  ASSERT_EQ(written.BeginObject(nullptr), 0);
  ASSERT_TRUE(Root().SaveEnvironment(written, &saved));
  ASSERT_EQ(written.EndObject(), 0);
  // The caller owns the environment it gets. It is held and deleted through the base type, and the
  // cast below relies on the field's scene making its own Environment.
  std::unique_ptr<vrx::SceneEnvironment> made(Root().CreateEnvironment());
  auto& loaded = static_cast<Environment&>(*made);
  // Reads straight from the writer's tree, with no file between, so `written` must stay alive
  // while it is read.
  ASSERT_TRUE(Root().LoadEnvironment(vrx::JSON{&written, reinterpret_cast<uint64_t>(written.GetRoot())}, &loaded));

  const Environment& a = saved;
  const Environment& b = loaded;
  // The wind direction, sky colour and sky parameters have no keys in the text above: they follow
  // from the angle and the setting id, so comparing them shows that loading derives them again. A
  // failure gives only the pair's position, counted from 0.
  const std::pair<float, float> floats[] = {
      {a.fogHeightMax, b.fogHeightMax}, {a.fogHeightMin, b.fogHeightMin}, {a.windAngle, b.windAngle},
      {a.windForce, b.windForce}, {a.windWaveFrequency, b.windWaveFrequency}, {a.windWaveSpeed, b.windWaveSpeed},
      {a.windDirection.x, b.windDirection.x}, {a.windDirection.z, b.windDirection.z},
      {a.skyLightColor.y, b.skyLightColor.y}, {a.skyParams[5], b.skyParams[5]}, {a.sunRotation.x, b.sunRotation.x},
      {a.sunRotation.z, b.sunRotation.z}, {a.starDistance, b.starDistance},
      {a.atmosphereFadeStart, b.atmosphereFadeStart}, {a.atmosphereFadeEnd, b.atmosphereFadeEnd},
      {a.atmosphereIntensity, b.atmosphereIntensity}, {a.volumeFogEnable, b.volumeFogEnable},
      {a.volumeFogEnableExceptNx, b.volumeFogEnableExceptNx}, {a.volumeFogDensity, b.volumeFogDensity},
      {a.volumeFogLightBright, b.volumeFogLightBright}, {a.volumeFogFar, b.volumeFogFar},
      {a.volumeFogShadowmapIntensity, b.volumeFogShadowmapIntensity}, {a.volumeFogColor.y, b.volumeFogColor.y},
      {a.volumeFogNearFadeDist, b.volumeFogNearFadeDist}, {a.volumeFogNearFadeValue, b.volumeFogNearFadeValue},
      {a.glowLumThreshold, b.glowLumThreshold}, {a.glowIntensity, b.glowIntensity},
      {a.playerLightColor.z, b.playerLightColor.z}, {a.playerLightRadius, b.playerLightRadius},
      {a.playerLightIntensity, b.playerLightIntensity}, {a.playerLightCharaIntensity, b.playerLightCharaIntensity},
      {a.playerLightAttenuation, b.playerLightAttenuation},
      {a.playerLightSpecularIntensity, b.playerLightSpecularIntensity},
      {a.playerLightScatterIntensity, b.playerLightScatterIntensity},
      {a.playerLightScatterAnisotropy, b.playerLightScatterAnisotropy},
      {a.playerLightDisable, b.playerLightDisable}, {a.rainCountScale, b.rainCountScale}, {a.fogNear, b.fogNear},
      {a.sun.light->intensity, b.sun.light->intensity}};
  for (size_t i = 0; i < std::size(floats); ++i) EXPECT_FLOAT_EQ(floats[i].first, floats[i].second) << "float " << i;
  // Equal pairs alone would also pass if both sides had kept their defaults, so a few values are
  // checked against the text and the sky row.
  EXPECT_FLOAT_EQ(b.windForce, 1.5f);
  EXPECT_FLOAT_EQ(b.skyLightColor.y, 0.2f);
  EXPECT_FLOAT_EQ(b.playerLightCharaIntensity, 0.6f);
  EXPECT_TRUE(b.windInherit && b.atmosphereInherit && b.volumeFogInherit && b.glowInherit && b.playerLightInherit &&
              b.rainInherit && b.rainEnable && b.skyEnable);
  EXPECT_EQ(b.skySettingId, 3);
  EXPECT_EQ(b.skyInheritFlags, 9);
  EXPECT_EQ(b.starCount, 300);
  EXPECT_EQ(b.starRandomSeed, 77);
  ASSERT_EQ(b.hideNodes.GetCount(), 2u);
  EXPECT_STREQ(b.hideNodes[1].CStr(), "porch");
}

TEST_F(FieldEnvironmentTest, AChildSceneGivesItsOwnBlocksAndLeavesTheInheritingOnesToTheRoot) {
  // The opening brace is cut off with substr(1) so that an id can be put in front. Both root
  // entries thus have the same blocks, and what changes after the switch to entry 1 comes from the
  // child.
  const std::string root = R"({"Fog": {"near": 5.0}, "FogExt": {"height_max": 40.0}, "Wind": {"force": 2.0},
                              "Sky": {"setting_id": 3}, "Star": {"count": 100}, "Glow": {"intensity": 3.0}})";
  LoadMap("[{\"id\": 0, " + root.substr(1) + ", {\"id\": 1, " + root.substr(1) + "]",
          R"([{"id": 0, "Fog": {"inherit_parent_map": true, "near": 9.0}, "FogExt": {"height_max": 80.0},
               "Wind": {"inherit_parent_map": true, "force": 7.0}, "Sky": {"inherit_flags": 8},
               "Star": {"count": 5}, "Glow": {"intensity": 0.5}},
              {"id": 1, "Fog": {"near": 9.0}, "FogExt": {"height_max": 80.0}}])");
  // With a blend time of 0 the composed result can be read without an Update.
  ASSERT_TRUE(Root().SetActiveScene(mid_, 0.0f));
  EXPECT_FLOAT_EQ(InForce().windForce, 2.0f);
  // The fog height goes with the fog.
  EXPECT_FLOAT_EQ(InForce().fogNear, 5.0f);
  // The child's 80 is dropped although its "FogExt" block has no inherit switch of its own; the
  // one in "Fog" decides for both.
  EXPECT_FLOAT_EQ(InForce().fogHeightMax, 40.0f);
  // Flags 8: the child's sky (no row: white) but the root's stars.
  EXPECT_EQ(InForce().skySettingId, -1);
  // The root's row 3 would have given 0.2.
  EXPECT_FLOAT_EQ(InForce().skyLightColor.y, 1.0f);
  EXPECT_EQ(InForce().starCount, 100);
  EXPECT_FLOAT_EQ(InForce().glowIntensity, 0.5f);

  ASSERT_TRUE(Root().SetEnvironment(1));
  // The child's entry 1 has a "Fog" block without the inherit switch, so its own near distance and
  // height count now.
  EXPECT_FLOAT_EQ(InForce().fogNear, 9.0f);
  EXPECT_FLOAT_EQ(InForce().fogHeightMax, 80.0f);
  // A child without Sky block copies its reset sky and stars.
  EXPECT_EQ(InForce().starCount, 0);
  // A missing block does not inherit: the child's reset force of 0 replaces the root's 2.
  EXPECT_FLOAT_EQ(InForce().windForce, 0.0f);
}

TEST_F(FieldEnvironmentTest, ABlendWeighsThePlayerLightSwitchesSomeValuesAndKeepsTheWindAUnitVector) {
  LoadMap(R"([{"id": 0, "PlayerLight": {"disable": 1.0, "radius": 10.0, "attenuation": 3.0},
               "VolumeFog": {"enable": true}, "Star": {"count": 10},
               "Wind": {"angle": 0.0, "wave_frequency": 0.5, "wave_speed": 1.0},
               "Sky": {"sun_rot": {"y": 0.2}}}])",
          R"([{"id": 0, "PlayerLight": {"disable": 0.0, "radius": 4.0, "attenuation": 5.0},
               "VolumeFog": {"enable": false}, "Star": {"count": 50},
               "Wind": {"angle": 1.5707963, "wave_frequency": 0.25, "wave_speed": 3.0},
               "Sky": {"sun_rot": {"y": 0.6}}}])");
  ASSERT_FLOAT_EQ(InForce().playerLightRadius, 10.0f);
  // The blend lasts 2, so the Update(1.0f) below brings it to the half-way point.
  ASSERT_TRUE(Root().SetActiveScene(mid_, 2.0f));
  Root().Update(1.0f);
  const Environment& half = InForce();
  // Each side's radius is weighted by its "disable" value, and here 1 is the side that counts: 10
  // * 1 * 0.5 + 4 * 0 * 0.5 = 5. A plain blend would give 7.
  EXPECT_FLOAT_EQ(half.playerLightRadius, 5.0f);
  EXPECT_FLOAT_EQ(half.playerLightDisable, 0.5f);
  // The side with "disable" 0 enters as 1 instead of its own 5: (3 + 1) / 2 = 2, where a plain
  // blend would give 4.
  EXPECT_FLOAT_EQ(half.playerLightAttenuation, 2.0f);  // towards 1 on the unlit side
  EXPECT_FLOAT_EQ(half.volumeFogEnable, 0.5f);
  // Switched, not blended: the target's value already stands at half way, where the mean would be
  // 0.375. The star count does the same, 50 and not 30.
  EXPECT_FLOAT_EQ(half.windWaveFrequency, 0.25f);
  EXPECT_EQ(half.starCount, 50);
  EXPECT_FLOAT_EQ(half.windWaveSpeed, 2.0f);
  // The mean of (0, 1) and (1, 0) is (0.5, 0.5), only 0.707 long; scaling it back to length 1
  // gives 0.7071 in both components.
  EXPECT_NEAR(half.windDirection.x, 0.70710678f, 1e-6f);
  EXPECT_NEAR(half.windDirection.z, 0.70710678f, 1e-6f);
  EXPECT_NEAR(half.sunRotation.y, 0.4f, 1e-5f);

  // An overridden star count is written over the blend every frame.
  Root().environmentOverride.SetStarCount(7);
  Root().Update(0.5f);
  EXPECT_EQ(InForce().starCount, 7);
  // After 1.5 of 2 the root still weighs a quarter: 10 * 0.25 = 2.5, with nothing from the child.
  EXPECT_FLOAT_EQ(InForce().playerLightRadius, 2.5f);
  Root().Update(0.5f);
  // With the blend finished the child's "disable" of 0 still weighs its radius, so the 4 in its
  // text never shows.
  EXPECT_FLOAT_EQ(InForce().playerLightRadius, 0.0f);
  EXPECT_FLOAT_EQ(InForce().playerLightDisable, 0.0f);
  EXPECT_FLOAT_EQ(InForce().windDirection.x, 1.0f);
  // The override outlasts the blend; without it the child's 50 would stand here.
  EXPECT_EQ(InForce().starCount, 7);
}

}  // namespace
}  // namespace fieldmap_environment_test
