// The field scene's settings: the two columns of defaults, the shadow-map box, names and minimap
// models, draw-control rules, the round trip through SaveSettings, the composition of a scene
// chain, the blend that drives the field camera, the minimap's walk up the chain and the AO
// override's return value.
#include "fieldmap/scene/fieldmap_scene.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "minimap/minimap_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace fieldmap_scene_settings_test {
namespace {

using tenvo::fieldmap::Scene;
using tenvo::fieldmap::SceneMiniMapSettings;
using tenvo::fieldmap::SceneSettings;

// "chain": child "mid" (node 5) holding "deep" (node 7), and "side" (node 6). Each document's
// "Scene" block is given by the test.
struct ChainScenes {
  // A block must be a JSON object. LoadChain puts an Environment list behind its first brace and
  // takes exactly "{}" for an empty one.
  std::string root = "{}";
  std::string mid = "{}";
  std::string deep = "{}";
  std::string side = "{}";
};

// Tests either fill a loose Scene through LoadBlock or load the four linked documents through
// LoadChain and work on Root().
class SceneSettingsTest : public field_bench::FieldBench {
 protected:
  Scene& Root() { return *Field().GetScene(); }
  // The cast and the index are unchecked, so LoadChain asserts the child count before it calls
  // this.
  static Scene* Child(const vrx::Scene& scene, uint32_t i) { return static_cast<Scene*>(scene.GetChildScenes()[i]); }

  // LoadSettings of `scene` with the "Scene" block given as JSON text, read as binary JSON as
  // scene files are.
  void LoadBlock(Scene& scene, const std::string& text) {
    // The counter gives every call a file of its own, block0.json, then block1.json, so no load
    // reads or overwrites the document of an earlier one.
    const std::string path = "block" + std::to_string(blocks_++) + ".json";
    std::string error;
    // A failed ASSERT in this helper returns from the helper, not from the test that called it;
    // the test runs on with the scene as it was.
    ASSERT_TRUE(tools::WriteJSONBinary(path, R"({"Scene": )" + text + "}", {}, &error)) << error << text;
    vrx::JSONImplBinary document;
    ASSERT_EQ(document.Load(path.c_str(), 0), 0) << text;
    EXPECT_TRUE(scene.LoadSettings(document.Find("Scene")));
  }

  // Writes the four documents, loads the root and picks the children by position. The order of the
  // nodes in the root's tree therefore decides which scene becomes mid_ and which side_.
  void LoadChain(const ChainScenes& blocks) {
    const auto document = [](const std::string& scene, const std::string& nodes) {
      std::string block = scene;
      // The comma is needed just when other keys follow: "{}" becomes {"Environment": [{"id":
      // 0}]}, while {"AO": {}} becomes {"Environment": [{"id": 0}],"AO": {}}.
      block.insert(block.find('{') + 1, R"("Environment": [{"id": 0}])" + std::string(block == "{}" ? "" : ","));
      // A scene without children, here deep and side, gets no SceneTree key at all.
      const std::string tree = nodes.empty() ? "" : R"(, "SceneTree": {"type": 0, "Nodes": [)" + nodes + "]}";
      return R"({"Scene": )" + block + tree + "}";
    };
    // A node's filename is the file name below "scene/" without its extension, and its hash is the
    // id by which draw-control rules name the scene.
    const std::pair<const char*, std::string> files[] = {
        {"chain", document(blocks.root, R"({"type": 3, "hash": 5, "name": "mid", "filename": "chain_mid"},
                                           {"type": 3, "hash": 6, "name": "side", "filename": "chain_side"})")},
        {"chain_mid", document(blocks.mid, R"({"type": 3, "hash": 7, "name": "deep", "filename": "chain_deep"})")},
        {"chain_deep", document(blocks.deep, "")},
        {"chain_side", document(blocks.side, "")}};
    std::string error;
    for (const auto& [name, text] : files) {
      // All four files have to exist before the root is loaded, since that one load brings in the
      // nested scenes too.
      ASSERT_TRUE(tools::WriteJSONBinary(std::string("scene/") + name + ".json", text, {}, &error)) << error << text;
    }
    ASSERT_TRUE(Root().Load("scene/chain.json"));
    ASSERT_EQ(Root().GetChildScenes().GetCount(), 2u);
    mid_ = Child(Root(), 0);
    side_ = Child(Root(), 1);
    ASSERT_EQ(mid_->GetChildScenes().GetCount(), 1u);
    deep_ = Child(*mid_, 0);
  }

  tenvo::fieldmap::CameraController& Camera() { return Field().fieldCamera; }

  // Set by LoadChain and null in a test that does not call it. The fixture does not delete these
  // scenes.
  Scene* mid_ = nullptr;
  Scene* deep_ = nullptr;
  Scene* side_ = nullptr;
  int blocks_ = 0;
};

// ---- Reading ----

TEST_F(SceneSettingsTest, AMissingBlockKeepsTheResetValuesAndAMissingKeyTakesItsOwnDefault) {
  // One scene is loaded three times on purpose, so that each step also shows what happens to the
  // values of the step before.
  Scene scene;
  // Values of an earlier load do not survive a block without them.
  LoadBlock(scene, R"({"AO": {"map_ao_bias": 0.5}, "NPC": {"far_clip": 7.0}, "Camera": {"fov": 1.2}})");
  // Proves that the block was read at all; otherwise the defaults below could pass without any
  // reset having happened.
  ASSERT_FLOAT_EQ(scene.settings.aoBias, 0.5f);
  LoadBlock(scene, "{}");
  const SceneSettings& absent = scene.settings;
  // This is the column for an absent block. The bias is 0.01 here but 0.001 when an AO block is
  // present without the key, and the NPC far clip is 100 here but 0 there.
  EXPECT_FLOAT_EQ(absent.aoBias, 0.01f);
  EXPECT_FLOAT_EQ(absent.aoFadeStart, 50.0f);
  EXPECT_FLOAT_EQ(absent.aoFadeEnd, 100.0f);
  EXPECT_FLOAT_EQ(absent.aoIntensity, 1.0f);
  EXPECT_FLOAT_EQ(absent.npcFarClip, 100.0f);
  EXPECT_FLOAT_EQ(absent.fov, 0.6981317f);
  EXPECT_EQ(absent.minimap.minimapId, -1);

  // A number no f32 carries reads as a missing key.
  LoadBlock(scene, R"({"AO": {}, "NPC": {}, "Camera": {"fov": 1e300}, "MiniMap": {}})");
  const SceneSettings& empty = scene.settings;
  EXPECT_FLOAT_EQ(empty.aoBias, 0.001f);
  EXPECT_FLOAT_EQ(empty.aoFadeStart, 0.0f);
  EXPECT_FLOAT_EQ(empty.aoFadeEnd, 0.0f);
  EXPECT_FLOAT_EQ(empty.aoIntensity, 0.0f);
  EXPECT_FLOAT_EQ(empty.aoRadius, 0.4f);
  EXPECT_FLOAT_EQ(empty.npcFarClip, 0.0f);
  // 1e300 is far above the largest f32, about 3.4e38, so the fov falls back to its default and
  // does not become infinite.
  EXPECT_FLOAT_EQ(empty.fov, 0.6981317f);
  EXPECT_FLOAT_EQ(empty.pitchMin, -0.6981317f);
  EXPECT_FLOAT_EQ(empty.lookOffsetY, 1.6f);
  EXPECT_FLOAT_EQ(empty.charaDistance, 5.0f);
  EXPECT_FLOAT_EQ(empty.minimap.fadeEndH, 8.0f);
  EXPECT_FLOAT_EQ(empty.minimap.scale, 1.0f);
}

TEST_F(SceneSettingsTest, TheShadowMapBoxIsResetOnlyByABlockWithoutBounds) {
  Scene scene;
  EXPECT_FLOAT_EQ(scene.GetShadowMapBounds().min.x, -200.0f);
  EXPECT_FLOAT_EQ(scene.GetShadowMapBounds().max.z, 200.0f);
  LoadBlock(scene, R"({"ShadowMap": {"Bounds": {"x": 10.0, "y": 1.0, "sx": 20.0, "sy": 4.0, "sz": 8.0}}})");
  // The bounds are fetched anew in each call, so the same check serves after every load.
  const auto expectBounds = [&scene](vmath::Vector3 min, vmath::Vector3 max) {
    const vrx::collision::AABB& bounds = scene.GetShadowMapBounds();
    EXPECT_FLOAT_EQ(bounds.min.x, min.x);
    EXPECT_FLOAT_EQ(bounds.min.y, min.y);
    EXPECT_FLOAT_EQ(bounds.min.z, min.z);
    EXPECT_FLOAT_EQ(bounds.max.x, max.x);
    EXPECT_FLOAT_EQ(bounds.max.y, max.y);
    EXPECT_FLOAT_EQ(bounds.max.z, max.z);
  };
  // The block gives a centre and full sizes: x 10 with size 20 spans 0 to 20, y 1 with size 4
  // spans -1 to 3. The missing z counts as 0, so size 8 spans -4 to 4.
  expectBounds({0.0f, -1.0f, -4.0f}, {20.0f, 3.0f, 4.0f});
  // Unlike the AO, NPC and camera values, the box outlives a block that has no ShadowMap key. An
  // empty ShadowMap object, loaded next, is what resets it.
  LoadBlock(scene, "{}");
  expectBounds({0.0f, -1.0f, -4.0f}, {20.0f, 3.0f, 4.0f});
  LoadBlock(scene, R"({"ShadowMap": {}})");
  // The scale is the full edge length, 200 - (-200) = 400.
  EXPECT_FLOAT_EQ(scene.GetShadowMapBox().scale.y, 400.0f);
  expectBounds({-200.0f, -200.0f, -200.0f}, {200.0f, 200.0f, 200.0f});
}

TEST_F(SceneSettingsTest, NamesKeep31CharactersAndOnlyAMiniMapOfItsOwnLoadsAModel) {
  // The name is copied into a string, so the checks do not depend on how long the callback's
  // pointer stays valid.
  struct Call {
    std::string name;
    const Scene* scene;
  };
  // Being static, the list can be used by the lambda below without a capture, which keeps the
  // lambda convertible to a plain function pointer. It also outlives the test, hence the clear
  // before use when the test is repeated in one process.
  static std::vector<Call> calls;
  calls.clear();
  Field().minimapLink.loadMapModel = [](void*, const char* filename, const Scene* scene) {
    calls.push_back({filename, scene});
    return 7;
  };
  Scene scene;
  const std::string forty(40, 'm');
  LoadBlock(scene, R"({"MiniMap": {"inherit_parent_map": true, "filename": ")" + forty + R"(", "base_actor": "b"}})");
  // Of the 40 characters the first 31 stay. The block inherits its minimap, so the name is stored
  // without a model being asked for.
  EXPECT_EQ(scene.settings.minimap.filename.CStr(), forty.substr(0, 31));
  EXPECT_STREQ(scene.settings.minimap.baseActor.CStr(), "b");
  // A character that does not fit whole is left out whole.
  const std::string thirty(30, 'n');
  // The limit counts bytes. The 30 letters leave room for one more, but the last character takes
  // three in UTF-8, so cutting at 31 would leave a broken lead byte.
  LoadBlock(scene, R"({"MiniMap": {"inherit_parent_map": true, "filename": ")" + thirty + "\xE3\x81\x82\"}}");
  EXPECT_EQ(scene.settings.minimap.filename.CStr(), thirty);
  LoadBlock(scene, R"({"MiniMap": {"filename": ""}})");
  // Covers all three loads so far: two that inherit and one that does not inherit but has an empty
  // name.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(scene.registeredMinimapId, -1);

  LoadBlock(scene, R"({"MiniMap": {"filename": "town"}})");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "town");
  EXPECT_EQ(calls[0].scene, &scene);
  // The 7 returned by the callback is kept both in the settings and in the scene's own registered
  // id.
  EXPECT_EQ(scene.settings.minimap.minimapId, 7);
  EXPECT_EQ(scene.registeredMinimapId, 7);
  // Without the minimap nothing loads.
  Field().minimapLink.loadMapModel = nullptr;
  LoadBlock(scene, R"({"MiniMap": {"filename": "town"}})");
  // The id goes from 7 back to -1, so a load that gets no model does not keep the id of the
  // previous one.
  EXPECT_EQ(scene.settings.minimap.minimapId, -1);
}

TEST_F(SceneSettingsTest, TheMinimapLoadsModelsFromTheAssetFoldersOnlyAndLetsThemGoWithTheMap) {
  WriteNodeModel("minimap_town", {"floor"}, {}, "{}");
  // The manager is not handed to the scene, yet the load below reaches it, so it has to be
  // constructed before LoadBlock runs.
  tenvo::minimap::Manager minimap;
  Scene scene;
  LoadBlock(scene, R"({"MiniMap": {"filename": "minimap_town"}})");
  EXPECT_EQ(scene.registeredMinimapId, 0);
  ASSERT_EQ(minimap.maps.GetCount(), 1u);
  EXPECT_NE(minimap.maps[0]->modelInstance, nullptr);
  // The first two names carry a path in front of a model that does exist, so it is the path that
  // gets them refused; the third has no file.
  for (const char* refused : {"../minimap_town", "/minimap_town", "missing"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(minimap.AddFieldMap(refused, &scene), -1);
  }
  // A refused name leaves no empty entry behind.
  EXPECT_EQ(minimap.maps.GetCount(), 1u);
  minimap.ClearMapData();
  EXPECT_TRUE(minimap.maps.IsEmpty());
  // Numbering starts at 0 again after the clear, so an id from before it says nothing about the
  // models loaded since.
  EXPECT_EQ(minimap.AddFieldMap("minimap_town", &scene), 0);
}

TEST_F(SceneSettingsTest, DrawControlRulesReadTheirElementsAndSceneZeroIsTheRoot) {
  LoadChain({.root = R"({"DrawCtrl": [{"scene": 0, "ctrl_scene": 6, "flag": 2}, 7, {"flag": 1}],
                        "Other": {"manage_static_instances": true}})"});
  // The bare 7 is no object but still yields a rule, with all fields zero. Rules thus keep the
  // positions of their elements in the list.
  ASSERT_EQ(Root().drawControls.GetCount(), 3u);
  EXPECT_TRUE(Root().manageStaticInstances);
  const tenvo::fieldmap::SceneDrawControl& odd = Root().drawControls[1];
  EXPECT_EQ(odd.sceneId, 0);
  EXPECT_EQ(odd.ctrlSceneId, 0);
  EXPECT_EQ(odd.flag, 0u);
  EXPECT_EQ(Root().drawControls[2].flag, 1u);
  Root().Update(field_bench::kFrame);
  EXPECT_EQ(Root().drawControls[0].scene, &Root());
  // The rule's ctrl_scene 6 is the hash of the "side" node.
  EXPECT_EQ(Root().drawControls[0].ctrlScene, side_);
  // The flag lands on the controlled scene. The mask leaves its other draw flags out of the check.
  EXPECT_EQ(side_->drawFlags & Scene::kDrawFlagHideStatic, Scene::kDrawFlagHideStatic);
}

TEST_F(SceneSettingsTest, SavedSettingsLoadBackToTheSameValues) {
  Scene saved;
  // The values differ from the defaults checked above, for example a radius of 0.5 against 0.4 and
  // a fade end of 9 against 100 and 0, so a key lost in saving or loading shows up.
  LoadBlock(saved, R"({"ShadowMap": {"Bounds": {"x": 1.5, "y": -2.0, "z": 3.0, "sx": 10.0, "sy": 11.0, "sz": 12.0}},
    "AO": {"inherit_parent_map": true, "map_ao_color_r": 0.1, "map_ao_color_g": 0.2, "map_ao_color_b": 0.3,
           "map_ao_intensity": 0.4, "map_ao_radius": 0.5, "map_ao_limit": 0.6, "map_ao_bias": 0.7,
           "map_ao_fade_start": 8.0, "map_ao_fade_end": 9.0},
    "Camera": {"inherit_parent_map": true, "chara_distance": 6.5, "look_offset_x": 0.25, "look_offset_y": 1.25,
               "pitch": 0.125, "pitch_min": -0.5, "pitch_max": 0.75, "fov": 0.875},
    "NPC": {"inherit_parent_map": true, "far_clip": 55.0},
    "MiniMap": {"inherit_parent_map": true, "filename": "f", "base_actor": "g", "north_dir": 1.5, "scale": 2.5,
                "fade_start_h": 4.5, "fade_end_h": 5.5},
    "Other": {"manage_static_instances": true},
    "DrawCtrl": [{"scene": 3, "ctrl_scene": 4, "flag": 5}, {"scene": -1, "ctrl_scene": 9, "flag": 1}]})");
  vrx::JSONImplText written;
  // SaveSettings writes its keys into an object that is already open, so the caller begins and
  // ends the root object around it.
  ASSERT_EQ(written.BeginObject(nullptr), 0);
  ASSERT_TRUE(saved.SaveSettings(written));
  ASSERT_EQ(written.EndObject(), 0);
  Scene loaded;
  // The handle points into the written document, which must therefore stay alive and unchanged
  // during the load.
  ASSERT_TRUE(loaded.LoadSettings(vrx::JSON{&written, reinterpret_cast<uint64_t>(written.GetRoot())}));

  const SceneSettings& a = saved.settings;
  const SceneSettings& b = loaded.settings;
  const std::pair<float, float> floats[] = {
      {a.aoColor[0], b.aoColor[0]},   {a.aoColor[1], b.aoColor[1]},   {a.aoColor[2], b.aoColor[2]},
      {a.aoIntensity, b.aoIntensity}, {a.aoRadius, b.aoRadius},       {a.aoLimit, b.aoLimit},
      {a.aoBias, b.aoBias},           {a.aoFadeStart, b.aoFadeStart}, {a.aoFadeEnd, b.aoFadeEnd},
      {a.charaDistance, b.charaDistance}, {a.lookOffsetX, b.lookOffsetX}, {a.lookOffsetY, b.lookOffsetY},
      {a.pitch, b.pitch},             {a.pitchMin, b.pitchMin},       {a.pitchMax, b.pitchMax},
      {a.fov, b.fov},                 {a.npcFarClip, b.npcFarClip},   {a.minimap.northDir, b.minimap.northDir},
      {a.minimap.scale, b.minimap.scale}, {a.minimap.fadeStartH, b.minimap.fadeStartH},
      {a.minimap.fadeEndH, b.minimap.fadeEndH}};
  for (size_t i = 0; i < std::size(floats); ++i) {
    // Compared exactly, not within a tolerance: values such as 0.1 have no exact binary form, so
    // the text must carry enough digits to give back the same f32.
    EXPECT_EQ(floats[i].first, floats[i].second) << "float " << i;
  }
  // Checked against the input as well, because the pairs would also match if both scenes held
  // nothing but defaults.
  EXPECT_FLOAT_EQ(a.aoFadeEnd, 9.0f);
  EXPECT_TRUE(b.aoInherit && b.cameraInherit && b.npcInherit && b.minimap.minimapInherit);
  EXPECT_STREQ(b.minimap.filename.CStr(), "f");
  EXPECT_STREQ(b.minimap.baseActor.CStr(), "g");
  EXPECT_TRUE(loaded.manageStaticInstances);
  const vrx::Transform& boxA = saved.GetShadowMapBox();
  const vrx::Transform& boxB = loaded.GetShadowMapBox();
  EXPECT_TRUE(boxA.position.x == boxB.position.x && boxA.position.y == boxB.position.y &&
              boxA.position.z == boxB.position.z);
  EXPECT_TRUE(boxA.scale.x == boxB.scale.x && boxA.scale.y == boxB.scale.y && boxA.scale.z == boxB.scale.z);
  EXPECT_FLOAT_EQ(boxB.position.y, -2.0f);
  EXPECT_FLOAT_EQ(boxB.scale.z, 12.0f);
  ASSERT_EQ(loaded.drawControls.GetCount(), 2u);
  // The negative id comes back as -1, and the rules keep their order.
  EXPECT_EQ(loaded.drawControls[1].sceneId, -1);
  EXPECT_EQ(loaded.drawControls[1].ctrlSceneId, 9);
  EXPECT_EQ(loaded.drawControls[0].flag, 5u);
}

// ---- Composition, blending and the field camera ----

TEST_F(SceneSettingsTest, AChainComposesOutermostFirstAndInheritingGroupsKeepTheEnclosingValues) {
  LoadChain({.root = R"({"Camera": {"inherit_parent_map": true, "chara_distance": 8.0, "fov": 0.9},
                         "AO": {"map_ao_intensity": 0.7}})",
             .mid = R"({"Camera": {"inherit_parent_map": true, "chara_distance": 2.0}, "AO": {"map_ao_intensity": 0.3},
                        "NPC": {"inherit_parent_map": true}})",
             .deep = R"({"Camera": {"chara_distance": 3.0}, "AO": {"inherit_parent_map": true}})"});
  // The root's own blocks count although they say inherit.
  ASSERT_TRUE(Root().SetActiveScene(mid_, 0.0f));
  // The 8.0 is the root's. The 2.0 in mid's block is ignored because that block says inherit.
  EXPECT_FLOAT_EQ(Root().currentSettings.charaDistance, 8.0f);
  EXPECT_FLOAT_EQ(Root().currentSettings.fov, 0.9f);
  EXPECT_FLOAT_EQ(Root().currentSettings.aoIntensity, 0.3f);
  // Without its inherit flag, mid's NPC block would give 0 for the missing far_clip. The enclosing
  // value is 100, as the root has no NPC block.
  EXPECT_FLOAT_EQ(Root().currentSettings.npcFarClip, 100.0f);
  ASSERT_TRUE(Root().SetActiveScene(deep_, 0.0f));
  EXPECT_FLOAT_EQ(Root().currentSettings.charaDistance, 3.0f);
  // Groups are taken whole, not key by key: deep has a camera group of its own without a fov, so
  // the default applies and not the root's 0.9.
  EXPECT_FLOAT_EQ(Root().currentSettings.fov, 0.6981317f);
  // Deep inherits from the scene directly around it, which gives mid's 0.3 and not the root's 0.7.
  EXPECT_FLOAT_EQ(Root().currentSettings.aoIntensity, 0.3f);
  EXPECT_FLOAT_EQ(Root().referenceSettings.aoIntensity, 0.3f);
  ASSERT_TRUE(Root().SetActiveScene(side_, 0.0f));
  // An absent block does not inherit. Side has no AO block, so its reset value of 1.0 replaces the
  // root's 0.7.
  EXPECT_FLOAT_EQ(Root().currentSettings.aoIntensity, 1.0f);
}

TEST_F(SceneSettingsTest, ABlendJumpsTheDistanceAndBringsTheRestExactlyAtItsEnd) {
  LoadChain({.mid = R"({"Camera": {"chara_distance": 9.0, "look_offset_x": 1.0, "pitch": 0.5, "pitch_max": 0.2,
                                   "fov": 1.0}, "AO": {"map_ao_intensity": 0.2}})"});
  // Settles the root's values first, so that the blend has a known start.
  Root().BlendToShownScene(0.0f);
  // Has to be read before the switch, as the distance leg is checked against the value from before
  // it.
  const float distanceBefore = tenvo::fieldmap::GetCameraCharaDistance();
  ASSERT_TRUE(Root().SetActiveScene(mid_, 1.0f));
  // The legs start from where the camera stands, towards the new framing (the distance towards
  // the one still in force).
  EXPECT_FLOAT_EQ(Camera().restPitch.target, 0.5f);
  EXPECT_FLOAT_EQ(Camera().restPitch.duration, 1.0f);
  EXPECT_EQ(Camera().restPitch.start, Camera().restPitch.current);
  EXPECT_FLOAT_EQ(Camera().lookOffset.target.x, 1.0f);
  EXPECT_FLOAT_EQ(Camera().lookOffset.target.y, 1.6f);
  EXPECT_FLOAT_EQ(Camera().charaDistance.target, distanceBefore);
  EXPECT_FLOAT_EQ(Root().currentSettings.fov, 0.6981317f);

  Root().Update(field_bench::kFrame);
  // The settings take the new distance whole on the first frame, while the fov has moved just part
  // of the way.
  EXPECT_FLOAT_EQ(Root().currentSettings.charaDistance, 9.0f);
  const float firstFov = Root().currentSettings.fov;
  EXPECT_GT(firstFov, 0.6981317f);
  EXPECT_LT(firstFov, 1.0f);
  EXPECT_FLOAT_EQ(cameras_.slots[0].fov.current, firstFov);
  // Runs 58 more frames, 59 with the one above, which stops just short of the end. The three after
  // that go past it, so rounding in the summed frame times does not matter.
  for (int frame = 1; frame < 59; ++frame) Root().Update(field_bench::kFrame);
  EXPECT_NE(Root().currentSettings.fov, 1.0f);
  EXPECT_NE(Root().currentSettings.pitchMax, 0.2f);
  for (int frame = 0; frame < 3; ++frame) Root().Update(field_bench::kFrame);
  const SceneSettings& done = Root().currentSettings;
  // Exact comparison: the last step must store the target itself, not an interpolated value that
  // lands close to it.
  EXPECT_EQ(done.fov, 1.0f);
  EXPECT_EQ(done.lookOffsetX, 1.0f);
  EXPECT_EQ(done.pitch, 0.5f);
  EXPECT_EQ(done.pitchMax, 0.2f);
  EXPECT_EQ(done.aoIntensity, 0.2f);
  EXPECT_EQ(cameras_.slots[0].fov.current, 1.0f);
}

TEST_F(SceneSettingsTest, ABlendOfNoTimeAppliesEverythingAtOnceAndATurnBattleLeavesTheCameraAlone) {
  LoadChain({.mid = R"({"Camera": {"chara_distance": 9.0, "look_offset_x": 1.0, "pitch": 0.5, "fov": 1.0}})"});
  // Leaves an eased three-second leg under way, so the blend of no time has to replace its easing
  // as well as its values.
  Camera().restPitch.Start(0.25f, 3.0f, vrx::kEasingCosineInOut);
  ASSERT_TRUE(Root().SetActiveScene(mid_, 0.0f));
  EXPECT_EQ(Root().currentSettings.fov, 1.0f);
  EXPECT_EQ(Root().currentSettings.charaDistance, 9.0f);
  EXPECT_EQ(cameras_.slots[0].fov.current, 1.0f);
  // With start, current and target all equal, a later update of the leg has nowhere to move the
  // pitch.
  for (const float value : {Camera().restPitch.start, Camera().restPitch.current, Camera().restPitch.target}) {
    EXPECT_EQ(value, 0.5f);
  }
  EXPECT_EQ(Camera().restPitch.easing, vrx::kEasingLinear);
  EXPECT_EQ(Camera().lookOffset.current.x, 1.0f);
  EXPECT_FLOAT_EQ(Camera().charaDistance.current, tenvo::fieldmap::GetCameraCharaDistance());

  battles_.turnBattleActive = 1;
  ASSERT_TRUE(Root().SetActiveScene(side_, 0.0f));
  // Side has no camera block, so the composed pitch drops to 0. The camera's own leg still aims at
  // 0.5, since the battle holds it back.
  EXPECT_EQ(Root().currentSettings.pitch, 0.0f);
  EXPECT_EQ(Camera().restPitch.target, 0.5f);
  battles_.turnBattleActive = 0;
}

// What the loading thread hands over (a scene's legs, a loaded place's distance) takes effect on
// the update thread in the order it was handed over.
TEST_F(SceneSettingsTest, HandedOverLegsAndAPlaceDistanceTakeEffectInTheOrderTheyCame) {
  using Values = tenvo::fieldmap::SceneCameraValues;
  Values legs;
  legs.parts = Values::kLegs;
  legs.charaDistance = 9.0f;
  legs.restPitch = 0.5f;
  Values place;
  place.parts = Values::kPlaceDistance;
  place.placeDistance = 4.0f;
  const struct {
    bool placeLast;
    float distance;
  } cases[] = {{true, 4.0f}, {false, 9.0f}};
  for (const auto& entry : cases) {
    // Both hand-overs set a distance, 9 from the legs and 4 from the place, and the one merged
    // last wins.
    Values pending;
    pending.Merge(entry.placeLast ? legs : place);
    pending.Merge(entry.placeLast ? place : legs);
    pending.Apply(field_.get());
    EXPECT_FLOAT_EQ(Camera().charaDistance.current, entry.distance) << entry.placeLast;
    // The place carries no pitch of its own, so merging it last must not wipe out the 0.5 from the
    // legs.
    EXPECT_FLOAT_EQ(Camera().restPitch.current, 0.5f) << entry.placeLast;
  }
}

TEST_F(SceneSettingsTest, TheClipsComeFromTheSceneTableAndAStoryEventKeepsItsFov) {
  // The f32 at offset 0 of the common row is the far clip, checked below as 750.
  LoadSections(tenvo::datatable::kHolderSceneSetting,
               {{"SceneCommonSetting", 16, {table_test::Row().F32(0, 750.0f)}, {}}, {"SceneSkySetting", 16, {}, {}}});
  LoadChain({.mid = R"({"Camera": {"fov": 1.0}})"});
  cameras_.nearClip = 3.0f;
  static const tenvo::eventlink::Hooks story{.kind = [](const void*) { return 1u; }};
  tenvo::eventlink::Install(this, &story);
  ASSERT_TRUE(Root().SetActiveScene(mid_, 0.0f));
  tenvo::eventlink::Uninstall(this);
  // The clips are pushed even during the event; it is the fov that stays out of the camera slot,
  // although the composed settings take it.
  EXPECT_FLOAT_EQ(cameras_.nearClip, 0.1f);
  EXPECT_FLOAT_EQ(cameras_.farClip, 750.0f);
  EXPECT_EQ(Root().currentSettings.fov, 1.0f);
  EXPECT_NE(cameras_.slots[0].fov.current, 1.0f);
  // A child scene pushes nothing.
  cameras_.nearClip = 3.0f;
  mid_->ApplyCameraClipAndFov();
  EXPECT_FLOAT_EQ(cameras_.nearClip, 3.0f);
}

TEST_F(SceneSettingsTest, AFarClipThatIsNotAboveTheNearClipKeepsTheOneInForce) {
  LoadChain({});
  // NaN makes every ordered comparison false, so a test for "far not above near" has to be written
  // to reject it too. 0.05 is positive but below the near clip of 0.1.
  for (const float bad : {0.05f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    LoadSections(tenvo::datatable::kHolderSceneSetting,
                 {{"SceneCommonSetting", 16, {table_test::Row().F32(0, bad)}, {}}, {"SceneSkySetting", 16, {}, {}}});
    // Set again in each round, so one round's result cannot hide the next one's.
    cameras_.farClip = 500.0f;
    Root().ApplyCameraClipAndFov();
    EXPECT_FLOAT_EQ(cameras_.farClip, 500.0f) << bad;
  }
}

TEST_F(SceneSettingsTest, TheMiniMapGroupIsTheFirstUpTheChainThatDoesNotInherit) {
  LoadChain({.root = R"({"MiniMap": {"filename": "root_map"}})",
             .mid = R"({"MiniMap": {"inherit_parent_map": true, "filename": "mid_map"}})",
             .deep = R"({"MiniMap": {"inherit_parent_map": true}})",
             .side = R"({"MiniMap": {"filename": "side_map"}})"});
  const SceneMiniMapSettings* rootMap = &Root().settings.minimap;
  const SceneMiniMapSettings* sideMap = &side_->settings.minimap;
  // The walk goes from deep past mid to the root. Mid's file name does not count, because mid
  // inherits.
  EXPECT_EQ(Scene::GetMiniMapSettings(deep_, nullptr, 0), rootMap);
  EXPECT_EQ(Scene::GetMiniMapSettings(side_, nullptr, 0), sideMap);
  // A second scene, when given, replaces the first as the start of the walk.
  EXPECT_EQ(Scene::GetMiniMapSettings(&Root(), side_, 0), sideMap);
  // With this flag the walk starts at the scene enclosing the second one, here the root around
  // side.
  EXPECT_EQ(Scene::GetMiniMapSettings(side_, side_, Scene::kMiniMapOwnerOfOther), rootMap);
  // The root has no enclosing scene: the start stays the first argument.
  EXPECT_EQ(Scene::GetMiniMapSettings(side_, &Root(), Scene::kMiniMapOwnerOfOther), sideMap);
  Root().settings.minimap.minimapInherit = true;
  // When the root inherits too, no owner is left and the result is null, which callers have to
  // expect. Composing the settings differs: there the root's own group counts in spite of the
  // flag.
  EXPECT_EQ(Scene::GetMiniMapSettings(deep_, nullptr, 0), nullptr);
}

TEST_F(SceneSettingsTest, ReleasingTheAOOverrideEasesToTheValueOfTheLastEnvironmentChange) {
  LoadChain({.mid = R"({"AO": {"map_ao_intensity": 0.2}})"});
  // Id 0 is the environment LoadChain writes into each document.
  ASSERT_TRUE(Root().SetEnvironment(0));
  ASSERT_TRUE(Root().SetActiveScene(mid_, 0.0f));
  Root().environmentOverride.SetAOIntensity(0.9f, 0.0f, 0);
  EXPECT_FLOAT_EQ(Root().currentSettings.aoIntensity, 0.9f);
  // A negative intensity releases the override, here over one second.
  Root().environmentOverride.SetAOIntensity(-1.0f, 1.0f, -1);
  for (int frame = 0; frame < 30; ++frame) Root().Update(field_bench::kFrame);
  // Halfway from 0.9 to mid's 0.2: (0.9 + 0.2) / 2 = 0.55.
  EXPECT_NEAR(Root().currentSettings.aoIntensity, 0.55f, 0.01f);
  for (int frame = 0; frame < 40; ++frame) Root().Update(field_bench::kFrame);
  // After 70 frames the ease is over and rests on mid's value, not on the 1.0 of the root, which
  // has no AO block.
  EXPECT_FLOAT_EQ(Root().currentSettings.aoIntensity, 0.2f);
}

}  // namespace
}  // namespace fieldmap_scene_settings_test
