/*
 * Writes small scene documents as binary JSON into the test folder, loads them through a real
 * Scene and compares the result with what the text asked for. The documents are built so that
 * almost each entry takes a different path: placed at once, held back for a grid cell, hidden,
 * skipped or reported in the log. The captured log is cleared just before the step under test, so
 * a message found afterwards belongs to that step. The later tests cover child-scene overrides,
 * refused files, path helpers and the asset list, where reference counts in the resource cache
 * show who still holds a resource.
 */
#include "core/scene/scene_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/scene.h"
#include "core/scene/scene_asset_list.h"
#include "core/scene/scene_environment.h"
#include "core/scene/scene_grid.h"
#include "core/scene/scene_json.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_model_actor.h"
#include "scene_file_fixture.h"

namespace scene_file_test {

namespace {

using scene_test::BlockActor;
using vrx::Actor;
using vrx::Scene;

// Root scene "m0100": two environments, counters, one cell holding actor 5 of the root scene and
// actor 2 of the child scene, groups shown / hidden (flag 2) / not created (flag 4), a child scene
// under node 20 and an actor whose node is missing.
constexpr const char* kRootScene = R"({
  "Scene": {"Environment": [{"id": 3, "Fog": {"near": 5}}, {"id": 7}]},
  "ActorIDs": [{"name": "Basic", "id": 7}, {"name": "NoSuchType", "id": 9}, {"name": "PointLight", "id": 2}],
  "GridInfo": {"grids": [{"min": {"x": 10, "y": 0, "z": 10}, "max": {"x": 0, "y": 5, "z": 0}, "clip_min": 1.5,
                          "actors": [{"scene": 0, "ids": [5, 8]}, {"scene": 20, "ids": [2]}]}]},
  "ChildSceneActorInfo": [{"Hash": 20, "Actor": [{"ID": 1, "name": "over"}]}],
  "SceneTree": {"type": 0, "hash": 0, "Nodes": [
    {"type": 2, "hash": 11, "name": "shown"},
    {"type": 2, "hash": 12, "name": "hidden", "group_flags": 2},
    {"type": 2, "hash": 13, "name": "skipped", "group_flags": 4, "Nodes": [{"type": 2, "hash": 14, "name": "inner"}]},
    {"type": 3, "hash": 20, "name": "sub", "filename": "child"}]},
  "Actor": [
    {"id": 1, "name": "a", "type": "BlockActor", "node_hash": 11},
    {"id": 2, "name": "b", "type": "TestActor", "node_hash": 12},
    {"id": 3, "name": "c", "type": "TestActor", "node_hash": 14},
    {"id": 4, "name": "d", "type": "Unknown"},
    {"id": 5, "name": "e", "type": "TestActor", "node_hash": 11},
    {"id": 8, "name": "g", "type": "TestActor", "node_hash": 77},
    {"id": 6, "name": "f", "type": "TestActor", "node_hash": 99}]})";

// Actor 2 is the one the root's cell names through scene 20, so it must not appear when the child
// loads. The cell given here is expected to be ignored, because the child is not the root.
constexpr const char* kChildScene = R"({
  "GridInfo": {"grids": [{"min": {"x": 0, "y": 0, "z": 0}, "max": {"x": 1, "y": 1, "z": 1}}]},
  "Actor": [{"id": 1, "name": "kid", "type": "DirectionalLight", "r": 1},
            {"id": 2, "name": "late", "type": "TestActor"}]})";

// Keeps the order of the array, so comparing the result checks order and count as well as the
// names.
std::vector<std::string> Names(const vrx::Array<Actor*>& actors) {
  std::vector<std::string> names;
  for (const Actor* actor : actors) names.push_back(actor->GetName());
  return names;
}

class SceneFileTest : public scene_test::SceneFileFixture {};

TEST_F(SceneFileTest, LoadsEnvironmentsCountersCellsChildScenesAndGroupedActors) {
  WriteScene("m0100", kRootScene);
  WriteScene("child", kChildScene);
  // BlockActor::Load looks its block up by type hash and actor id, so this key has to match actor
  // 1 of the root scene.
  WriteSceneData("scene/m0100.bin", {{vrx::NameHash("BlockActor"), 1, {'o', 'k'}}});
  Scene scene;
  capture_.Clear();
  ASSERT_TRUE(scene.Load("scene/m0100.json"));

  EXPECT_STREQ(scene.GetName(), "m0100");
  EXPECT_STREQ(scene.GetPath(), "scene/m0100.json");
  ASSERT_EQ(scene.GetEnvironments().GetCount(), 2u);
  EXPECT_EQ(scene.GetEnvironments()[0]->id, 3u);
  EXPECT_EQ(scene.GetEnvironments()[0]->fogNear, 5.0f);
  EXPECT_EQ(scene.GetEnvironments()[1]->id, 7u);
  EXPECT_EQ(scene.GetCurrentEnvironment(), scene.GetEnvironments()[0]);
  // The type id sits in the top byte and the number from ActorIDs below it. Basic is type 0 with
  // 7, PointLight is type 1 with 2, and type 2 has no entry and starts at 0. The entry for
  // NoSuchType is passed over without failing the load.
  EXPECT_EQ(scene.IssueActorId(0), 0x00000007u);
  EXPECT_EQ(scene.IssueActorId(1), 0x01000002u);
  EXPECT_EQ(scene.IssueActorId(2), 0x02000000u);

  ASSERT_EQ(scene.GetGridCellRecords().GetCount(), 1u);
  const vrx::SceneGridCellRecord& cell = scene.GetGridCellRecords()[0];
  // The document gives x as min 10 and max 0, so the corners are put in order on loading.
  EXPECT_EQ(cell.workingBox.min.x, 0.0f);
  EXPECT_EQ(cell.workingBox.max.x, 10.0f);
  EXPECT_EQ(cell.bounds.max.y, 5.0f);
  EXPECT_EQ(cell.clipMin, 1.5f);
  ASSERT_EQ(cell.actorLists.GetCount(), 2u);
  EXPECT_EQ(cell.actorLists[1].sceneNodeHash, 20u);

  // Not created: d (unknown type), c (under a group of flag 4), e and g (in the cell).
  EXPECT_EQ(Names(scene.GetActors()), (std::vector<std::string>{"a", "b", "f"}));
  const Actor* a = scene.GetActors()[0];
  const Actor* b = scene.GetActors()[1];
  const Actor* f = scene.GetActors()[2];
  // Group flag 2 still creates the actor but marks it hidden, unlike flag 4, which keeps actors
  // even of a nested group from being created.
  EXPECT_EQ(a->GetHidden(), 0u);
  EXPECT_EQ(b->GetHidden(), 1u);
  EXPECT_EQ(a->GetParentNode(), scene.GetTree().FindNode("shown", 4));
  // The actor gets a tree node of its own, and that node hangs under the group node.
  EXPECT_EQ(a->GetTreeNode()->GetParent(), a->GetParentNode());
  // Node hash 99 matches nothing, and an actor created with the scene then falls back to the root.
  // An actor of a cell does not: g, with hash 77, ends up without a parent.
  EXPECT_EQ(f->GetParentNode(), scene.GetTree().GetRoot());
  EXPECT_EQ(static_cast<const BlockActor*>(a)->block, "ok");
  // Group nodes needed by actors of cells are kept by hash when the scene loads. Actor e needs 11,
  // which is found, while the 77 of actor g is reported already here, before its cell is loaded.
  EXPECT_EQ(scene.FindDelayedActorNode(11), scene.GetTree().FindNode("shown", 4));
  const std::string logged = capture_.Debugger();
  EXPECT_NE(logged.find("遅延ロードアクターのツリーノードが見つかりません(77)"), std::string::npos) << logged;

  // The child scene ignores its own grid cells and defers its actor listed in the root's cell.
  ASSERT_EQ(scene.GetChildScenes().GetCount(), 1u);
  Scene* child = scene.GetChildScenes()[0];
  EXPECT_EQ(Names(child->GetActors()), (std::vector<std::string>{"kid"}));
  EXPECT_TRUE(child->GetGridCellRecords().IsEmpty());
  // The child document has no Scene block, so this is the default environment.
  EXPECT_EQ(child->GetEnvironments().GetCount(), 1u);
  // The data stream stays open for the cells.
  EXPECT_NE(scene.GetDataStream(), nullptr);

  // The cell's grid creates e in the root scene and late in the child scene, into its own list.
  capture_.Clear();
  // Declared after the scene and so destroyed before it. The grid still owns the actors it has
  // read and deletes them itself, since nothing here hands them over.
  vrx::SceneGrid grid(&scene, 0);
  grid.LoadActors();
  // The order follows the cell's lists: ids 5 and 8 of the root scene first, then id 2 of the
  // child.
  ASSERT_EQ(Names(grid.GetActors()), (std::vector<std::string>{"e", "g", "late"}));
  EXPECT_EQ(grid.GetActors()[0]->GetParentNode(), scene.GetTree().FindNode("shown", 4));
  EXPECT_EQ(grid.GetActors()[0]->GetGridIndex(), 0);
  EXPECT_EQ(grid.GetActors()[1]->GetParentNode(), nullptr);
  // An actor read for the root's cell still belongs to the scene whose document defines it.
  EXPECT_EQ(grid.GetActors()[2]->GetScene(), child);
  EXPECT_NE(capture_.Debugger().find("遅延ロードアクターのツリーノードが見つかりません(77)"), std::string::npos);
  // Reading the cell leaves the scene's own list at a, b and f; the new actors join it only
  // through SceneGrid::Apply.
  EXPECT_EQ(Names(scene.GetActors()).size(), 3u);
}

// Takes a child-scene block, recording what it was given.
class OverrideActor : public scene_test::TestActor {
 public:
  static Actor* Create() { return new OverrideActor(); }
  bool HasChildSceneInfo() const override { return true; }
  bool LoadChildSceneInfo(const vrx::JSON& object) override {
    const char* name = vrx::FindSceneString(object, "name");
    // A block without a name gives "(none)", which keeps it apart from the empty string left when
    // this method was never called. It also avoids building a std::string from a null pointer.
    overrideName = name != nullptr ? name : "(none)";
    return true;
  }
  std::string overrideName;
};

TEST_F(SceneFileTest, ChildSceneActorsTakeTheirOverridesOrReportTheMissingOne) {
  // The type has to be registered before the load, because an actor whose type is unknown is not
  // created.
  Register("OverrideActor", &OverrideActor::Create);
  WriteScene("root", R"({"ChildSceneActorInfo": [{"Hash": 20, "Actor": [{"ID": 1, "name": "over"}]}],
    "SceneTree": {"type": 0, "Nodes": [{"type": 3, "hash": 20, "name": "sub", "filename": "child"}]}})");
  WriteScene("child", R"({"Actor": [{"id": 1, "name": "one", "type": "OverrideActor"},
                                     {"id": 2, "name": "two", "type": "OverrideActor"}]})");
  Scene scene;
  capture_.Clear();
  ASSERT_TRUE(scene.Load("scene/root.json"));
  ASSERT_EQ(scene.GetChildScenes().GetCount(), 1u);
  const auto& actors = scene.GetChildScenes()[0]->GetActors();
  ASSERT_EQ(actors.GetCount(), 2u);
  EXPECT_EQ(static_cast<OverrideActor*>(actors[0])->overrideName, "over");
  // Only ID 1 has an override, so actor 2 is created all the same and its LoadChildSceneInfo is
  // not called.
  EXPECT_EQ(static_cast<OverrideActor*>(actors[1])->overrideName, "");
  EXPECT_NE(capture_.Debugger().find("子シーンのアクター情報が見つかりません(id=2, name=two)"), std::string::npos);
  // Without cells the data stream is closed at once.
  EXPECT_EQ(scene.GetDataStream(), nullptr);
}

TEST_F(SceneFileTest, DocumentWithoutSceneBlockKeepsTheDefaultEnvironmentAndRunsLoadSettings) {
  // Counts the calls, to show that the hook runs exactly once even for a document with nothing in
  // it.
  struct SettingsScene : Scene {
    bool LoadSettings(const vrx::JSON&) override {
      ++settings;
      return true;
    }
    int settings = 0;
  };
  WriteScene("empty", "{}");
  SettingsScene scene;
  ASSERT_TRUE(scene.Load("scene/empty.json"));
  ASSERT_EQ(scene.GetEnvironments().GetCount(), 1u);
  EXPECT_EQ(scene.GetEnvironments()[0]->id, 0u);
  EXPECT_EQ(scene.settings, 1);
  // Loading a missing file into a scene already loaded fails, yet the scene still has one
  // environment and no actors.
  EXPECT_FALSE(scene.Load("scene/missing.json"));
  EXPECT_EQ(scene.GetEnvironments().GetCount(), 1u);
  EXPECT_TRUE(scene.GetActors().IsEmpty());
}

// A scene file cut short is refused whole, not loaded up to where it still reads.
TEST_F(SceneFileTest, ACutSceneFileIsRefusedWithOneMessage) {
  const std::string text = R"({"Actor": [{"id": 1, "type": "TestActor", "name": "first"},
                                         {"id": 2, "type": "TestActor", "name": "second"}]})";
  std::vector<uint8_t> whole;
  std::string error;
  // Built in memory first to learn the full length; the same text is then written with its last 8
  // bytes missing.
  ASSERT_TRUE(tools::BuildJSONBinary(text, {}, &whole, &error)) << error;
  tools::JSONBinaryOptions cut;
  cut.faults.truncateTo = static_cast<uint32_t>(whole.size() - 8);
  ASSERT_TRUE(tools::WriteJSONBinary("scene/cut.json", text, cut, &error)) << error;
  Scene scene;
  capture_.Clear();
  EXPECT_FALSE(scene.Load("scene/cut.json"));
  EXPECT_TRUE(scene.GetActors().IsEmpty());
  // Compares the whole log, so a second message from a later stage of loading would fail the test.
  EXPECT_EQ(capture_.Debugger(), "JSONの書式に異常が見られます(scene/cut.json)\n");
}

TEST_F(SceneFileTest, FileTitleAndDataPath) {
  struct Case {
    const char* path;
    const char* title;
    const char* data;
  };
  // Only the last extension goes, so "c.d.e" gives "c.d". A dot counts only after the last
  // separator, of either kind: the one in "dir.v2" must not cut the path there.
  const Case cases[] = {
      {"scene/m0100.json", "m0100", "scene/m0100.bin"},
      {"a\\b\\c.d.e", "c.d", "a\\b\\c.d.bin"},
      {"scene/noext", "noext", "scene/noext.bin"},
      {"dir.v2/noext", "noext", "dir.v2/noext.bin"},
  };
  for (const Case& c : cases) {
    vrx::StaticString<32> title;
    vrx::GetFileTitle(title, c.path);
    EXPECT_STREQ(title.CStr(), c.title) << c.path;
    vrx::StaticString<512> data;
    ASSERT_TRUE(vrx::MakeSceneDataPath(data, c.path)) << c.path;
    EXPECT_STREQ(data.CStr(), c.data) << c.path;
  }
  vrx::StaticString<32> title;
  vrx::GetFileTitle(title, "scene/an_extremely_long_scene_file_name_beyond_31.json");
  // A title is cut to the 31 characters that fit beside the terminator.
  EXPECT_STREQ(title.CStr(), "an_extremely_long_scene_file_na");

  // A data path that does not fit opens nothing.
  const std::string longPath = std::string(509, 'x') + ".json";
  vrx::StaticString<512> data;
  capture_.Clear();
  // 509 letters and ".bin" make 513 characters, too many for a buffer of 512. Unlike a title, a
  // path is not cut, since a shortened one would name another file; the result is left empty.
  EXPECT_FALSE(vrx::MakeSceneDataPath(data, longPath.c_str()));
  EXPECT_STREQ(data.CStr(), "");
  EXPECT_NE(capture_.Debugger().find("Scene data path too long"), std::string::npos);
}

// Fails its environments when asked, after the asset list was read.
struct FailingScene : Scene {
  bool LoadEnvironment(const vrx::JSON& element, vrx::SceneEnvironment* environment) override {
    return !fail && Scene::LoadEnvironment(element, environment);
  }
  bool fail = false;
};

TEST_F(SceneFileTest, AssetListMountsPacksPreloadsMarkedResourcesAndReleasesEachOnce) {
  MakePack("stage", {{"dummy.txt", {'x'}}});
  // The model "skipped" is written as well, so that its absence from the cache later comes from
  // the list and not from a missing file.
  for (const char* name : {"m8", "m48", "m18", "held", "skipped"}) WriteModel(name);
  WriteTexture("t10", 4, 4);
  WriteTexture("t2", 4, 4);
  // Bit 8 of info asks for the preload and the low bits tell the kind: 8 is a model, 10 (8 + 2) a
  // texture, and 2 a texture that is not preloaded. Details of an entry whose pack is not mounted
  // are ignored, even with bit 8 set.
  const std::string scene = R"({"Assets": [
      {"PackName": "stage", "Details": [{"info": 8, "name": "m8"}, {"info": 72, "name": "m48"},
                                         {"info": 24, "name": "m18"}, {"info": 8, "name": "held"},
                                         {"info": 10, "name": "t10"}, {"info": 2, "name": "t2"},
                                         {"name": "skipped"}]},
      {"PackName": "absent", "Details": [{"info": 8, "name": "skipped"}]},
      {"PackName": "../stage", "Details": [{"info": 8, "name": "skipped"}]},
      {"PackName": ""}],
    "Scene": {"Environment": [{"id": 1}]},
    "Actor": [{"id": 1, "name": "m", "type": "Basic", "model_path": "held"}]})";
  WriteScene("assets", scene);

  FailingScene loaded;
  ASSERT_TRUE(loaded.Load("scene/assets.json"));
  // Of the four entries only "stage" is mounted; the absent, "../" and empty names are passed over
  // and the load still succeeds.
  EXPECT_EQ(loaded.GetPackIds().GetCount(), 1u);
  EXPECT_EQ(packs_.GetPackCount(), 1u);
  const uint32_t model = vrx::kResourceTypeModel;
  // Preloaded and released once: no reference is left but the basic actor's.
  for (const char* name : {"m8", "m48"}) {
    vrx::ResourceInfo* info = Find(name, model, 0);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->refCount.load(), 0) << name;
  }
  // Info 24 is 0x18, which gives load flag 0x2, and the model is found under that flag. Info 72 is
  // 0x48 and gives 0x400, yet m48 is found above with 0.
  ASSERT_NE(Find("m18", model, 0x2), nullptr);
  EXPECT_EQ(Find("m18", model, 0x2)->refCount.load(), 0);
  ASSERT_NE(Find("held", model, 0), nullptr);
  // The preload's reference is gone, and the one left is held by the Basic actor through its
  // model_path.
  EXPECT_EQ(Find("held", model, 0)->refCount.load(), 1);
  ASSERT_NE(Find("t10", vrx::kResourceTypeTexture, 0), nullptr);
  EXPECT_EQ(Find("t10", vrx::kResourceTypeTexture, 0)->refCount.load(), 0);
  EXPECT_EQ(Find("t2", vrx::kResourceTypeTexture, 0), nullptr);
  EXPECT_EQ(Find("skipped", model, 0), nullptr);

  loaded.Cleanup();
  EXPECT_EQ(packs_.GetPackCount(), 0u);
  // The entry stays in the cache at zero references after Cleanup, so Find still returns it.
  EXPECT_EQ(Find("held", model, 0)->refCount.load(), 0);

  // A load that fails after the preloads still releases them.
  loaded.fail = true;
  EXPECT_FALSE(loaded.Load("scene/assets.json"));
  EXPECT_EQ(Find("m8", model, 0)->refCount.load(), 0);
  EXPECT_TRUE(loaded.GetActors().IsEmpty());
}

TEST(SceneAssetList, ModelLoadFlagsFollowTheInfoBits) {
  struct Case {
    uint32_t info;
    uint32_t flags;
  };
  // Bit 0x40 becomes 0x400, bit 0x10 becomes 0x2, and the bits from 0x80000 up move down by three,
  // so 0x80008 gives 0x10000. The last case sets all bits but the low three: 0x1FFF0000 + 0x400 +
  // 0x2, which shows that the remaining bits add nothing.
  const Case cases[] = {{0x8, 0x0}, {0x48, 0x400}, {0x18, 0x2}, {0x80008, 0x10000}, {0xFFFFFFF8u, 0x1FFF0402u}};
  for (const Case& c : cases) EXPECT_EQ(vrx::SceneAssetList::ModelLoadFlags(c.info), c.flags) << std::hex << c.info;
}

}  // namespace

}  // namespace scene_file_test
