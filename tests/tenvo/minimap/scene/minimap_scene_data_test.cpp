// The minimap's reading of scene files: the placed nodes of a document sorted into a map's records
// (system sub-scenes brought in by their node, refused paths logged), the map menu's read of
// another map's file on the loading thread and its hand-over, and the field's map objects
// collected at map load.
#include "minimap/scene/minimap_scene_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/file/stream/file_stream.h"
#include "core/text/vrx_hash.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "minimap/scene/minimap_map_change.h"
#include "platform/plat_thread.h"
#include "tenvo/support/field/field_bench.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace minimap_scene_data_test {
namespace {

using tenvo::minimap::MapData;
using tenvo::minimap::Menu;

// The bench supplies the scene directory, the captured log and the loading thread the tests use.
// The minimap manager is made after the bench is up and destroyed before it comes down.
class MinimapSceneDataTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // This is the one map model the tests have. A scene naming mm_a in its MiniMap block gets a
    // map, while no_such_model stands for a model that cannot be loaded.
    WriteNodeModel("mm_a", {"map0"}, {}, "{}");
    minimap_ = std::make_unique<tenvo::minimap::Manager>();
  }
  void TearDown() override {
    // The manager undoes its links to the field as it goes, so it is destroyed while the bench is
    // still standing.
    minimap_.reset();
    FieldBench::TearDown();
  }
  static void WriteScene(const std::string& name, const std::string& text) {
    std::string error;
    // A failed ASSERT returns from this helper only, so the calling test goes on and fails again
    // where it reads the scene.
    ASSERT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json", text, {}, &error)) << error;
  }

  std::unique_ptr<tenvo::minimap::Manager> minimap_;
};

// Each entry is one sorting case: a chest with a place, one object type that is kept, one that is
// not and one missing, then actors without a name or a type. The nodes end with a bare 7, which is
// no object and must be passed over.
constexpr char kRoom[] = R"({"Actor": [
  {"type": "MapObject", "name": "chest", "obj_type": 5, "place": 6, "translation": {"x": 2, "z": 3}},
  {"type": "MapObject", "name": "spring", "obj_type": 3},
  {"type": "MapObject", "name": "door", "obj_type": 1},
  {"type": "MapObject", "name": "rock"},
  {"type": "EventBox", "name": "exit", "place": 7},
  {"type": "LookPoint", "name": "view"},
  {"type": "EventBox"},
  {"name": "typeless"}],
 "SceneTree": {"Nodes": [
  {"type": 3, "filename": "room_sys", "translation": {"x": 10}},
  {"type": 3, "filename": "room_sys_b"},
  {"type": 3, "filename": "../x_sys"},
  7]}})";

TEST_F(MinimapSceneDataTest, ActorsGoToTheirListsAndSystemSubScenesComeInPlacedByTheirNode) {
  WriteScene("room_sys", R"({"Actor": [{"type": "EventBox", "name": "inner", "translation": {"x": 1}}]})");
  // The name room_sys_b has _sys in the middle and not at the end, so its node is no system
  // sub-scene and the box called never must not turn up in the map.
  WriteScene("room_sys_b", R"({"Actor": [{"type": "EventBox", "name": "never"}]})");
  WriteScene("room", kRoom);
  vrx::JSONImplBinary document;
  ASSERT_EQ(document.Load("scene/room.json", vrx::kFileOpenUseCache), 0);
  MapData map;
  ClearLog();
  tenvo::minimap::ReadActors(document, nullptr, map);
  ASSERT_EQ(map.treasureBoxes.GetCount(), 1u);
  EXPECT_STREQ(map.treasureBoxes[0].name.CStr(), "chest");
  EXPECT_EQ(map.treasureBoxes[0].nameHash, vrx::ComputeNameHash("chest"));
  EXPECT_EQ(map.treasureBoxes[0].place, 6u);
  EXPECT_NEAR(map.treasureBoxes[0].GetPosition().z, 3.0f, 1e-6f);
  // Only spring, with obj_type 3, becomes an object. The door of type 1 and the rock without a
  // type make no record at all.
  ASSERT_EQ(map.objects.GetCount(), 1u);
  EXPECT_STREQ(map.objects[0].name.CStr(), "spring");
  ASSERT_EQ(map.lookPoints.GetCount(), 1u);
  // The room's exit, then the sub-scene's box at its node's x of 10 plus its own 1.
  ASSERT_EQ(map.eventBoxes.GetCount(), 2u);
  // The order is part of the check: the room's own actors come first, and the boxes of its
  // sub-scenes are appended after them.
  EXPECT_EQ(map.eventBoxes[0].place, 7u);
  EXPECT_STREQ(map.eventBoxes[1].name.CStr(), "inner");
  EXPECT_NEAR(map.eventBoxes[1].GetPosition().x, 11.0f, 1e-5f);
  EXPECT_TRUE(Logged("Refused data path(../x_sys)")) << LogText();
  for (const char* name : {"room_sys", "a_sys"}) EXPECT_TRUE(tenvo::minimap::IsSystemSubScene(name)) << name;
  // Ending in _sys is not enough: room_sys_sys is refused even though room_sys is accepted.
  for (const char* name : {"room_sys_b", "room_sys_sys", "room", ""}) EXPECT_FALSE(tenvo::minimap::IsSystemSubScene(name)) << name;
}

TEST_F(MinimapSceneDataTest, AnotherMapsFileBecomesAMapThatJoinsTheListOnTheUpdateThread) {
  WriteScene("town", R"({"Scene": {"MiniMap": {"filename": "mm_a"}}, "Actor": [{"type": "EventBox", "name": "gate"}]})");
  // The request has no menu here. Reading the file and joining the list need only the manager.
  Menu::MapChangeHelper request(nullptr, minimap_.get());
  request.Reset("town");
  EXPECT_FALSE(request.ApplyLoadedMap());  // nothing before ready
  // Called directly, the read runs to its end on the test's own thread, so the request is ready on
  // the next line without any waiting.
  request.ReadSceneFile(false);
  ASSERT_TRUE(request.IsReady());
  ASSERT_NE(request.loadedMap, nullptr);
  // The scene's block gives only a file name, so these are the values a map has when the scene
  // sets nothing. The id stays -1 until the map is in the manager's list.
  const tenvo::minimap::MapSettings& settings = *request.loadedMap->settings;
  EXPECT_EQ(settings.northDir, 0.0f);
  EXPECT_EQ(settings.scale, 1.0f);
  EXPECT_EQ(settings.fadeStartH, 3.0f);
  EXPECT_EQ(settings.fadeEndH, 8.0f);
  EXPECT_EQ(settings.minimapId, -1);
  EXPECT_EQ(request.loadedMap->eventBoxes.GetCount(), 1u);
  // Applying moves the map from the request to the manager: it lands at index 0, takes that index
  // as its minimapId, becomes the current map, and the request's pointer is cleared.
  EXPECT_TRUE(request.ApplyLoadedMap());
  ASSERT_EQ(minimap_->maps.GetCount(), 1u);
  EXPECT_EQ(request.mapIndex, 0);
  EXPECT_EQ(minimap_->maps[0]->settings->minimapId, 0);
  EXPECT_STREQ(minimap_->maps[0]->sceneName.CStr(), "town");
  EXPECT_EQ(minimap_->currentMap, 0);
  EXPECT_EQ(request.loadedMap, nullptr);
}

TEST_F(MinimapSceneDataTest, ARequestThatFindsNoMapEndsReadyAndChangesNothing) {
  WriteScene("plain", R"({"Scene": {}})");
  WriteScene("nomodel", R"({"Scene": {"MiniMap": {"filename": "no_such_model"}}})");
  // The scene behind this name is valid and names a good model, so the length of the name alone is
  // what ends the request without a map.
  const std::string thirty(30, 't');
  WriteScene(thirty, R"({"Scene": {"MiniMap": {"filename": "mm_a"}}})");
  // In order: a name too long for its fixed string, a scene without a MiniMap block, a model that
  // does not exist, a scene that does not exist, and two names holding a path.
  for (const std::string& name : {thirty, std::string("plain"), std::string("nomodel"), std::string("missing"),
                                  std::string("../town"), std::string("a/b")}) {
    SCOPED_TRACE(name);
    Menu::MapChangeHelper request(nullptr, minimap_.get());
    request.Reset(name.c_str());
    ClearLog();
    request.ReadSceneFile(false);
    EXPECT_TRUE(request.IsReady());
    EXPECT_EQ(request.loadedMap, nullptr);
    if (name == thirty) {
      EXPECT_TRUE(Logged("StaticString length over!!")) << LogText();
    }
    // Applying a ready request succeeds even with nothing to add, so a caller polling it stops
    // waiting. Only a request that is not ready answers false.
    EXPECT_TRUE(request.ApplyLoadedMap());
    EXPECT_TRUE(minimap_->maps.IsEmpty());
    EXPECT_EQ(minimap_->currentMap, -1);
  }
  // A skipped read is ready at once.
  Menu::MapChangeHelper skipped(nullptr, minimap_.get());
  skipped.Reset("town");
  skipped.ReadSceneFile(true);
  EXPECT_TRUE(skipped.IsReady());
}

// The map menu's change to another map and back: the first change reads the other scene and shows
// its map with a fresh camera; the way back and a second change find their maps held and read
// nothing; a scene without a MiniMap block leaves the shown map.
TEST_F(MinimapSceneDataTest, TheMenuChangesToAnotherMapAndBackReadingItOnlyOnce) {
  WriteScene("region", R"({"Scene": {"MiniMap": {"filename": "mm_a", "north_dir": 1}}})");
  WriteScene("plain", R"({"Scene": {}})");
  // The home map is put together by hand, as if the field had loaded it. Its minimapId must equal
  // its index in the manager's list, which is 0 for the first map pushed.
  MapData* home = tenvo::minimap::LoadMapData("mm_a");
  ASSERT_NE(home, nullptr);
  home->sceneName = "home";
  home->settings = new tenvo::minimap::MapSettings();
  home->settings->minimapId = 0;
  minimap_->maps.PushBack(home);
  Menu menu(nullptr, home);
  // The menu is built without its usual owner, so the manager and the change helper it works
  // through are set here before the first update.
  menu.manager = minimap_.get();
  menu.mapChange = std::make_shared<Menu::MapChangeHelper>(&menu, minimap_.get());
  const auto change = [&](const char* name) {
    ASSERT_TRUE(menu.SetMapName(name));
    menu.ResetState(Menu::kStateMapChange);
    // The loop is bounded so that a change that never finishes fails the assertion below. After
    // each update it waits for the menu's job, so the next update finds the read complete.
    for (int i = 0; i < 3 && menu.GetState() != Menu::kStateMain; ++i) {
      menu.Update(1.0f / 60.0f);
      while (!loading_.IsJobDone(menu.mapChangeJob)) plat::YieldThread();
    }
    ASSERT_EQ(menu.GetState(), Menu::kStateMain) << name;
  };
  change("region");
  ASSERT_EQ(minimap_->maps.GetCount(), 2u);
  EXPECT_EQ(menu.shownMap, minimap_->maps[1]);
  EXPECT_EQ(minimap_->currentMap, 1);
  EXPECT_FALSE(menu.IsLocalMap());
  // The scene's north_dir of 1 plus half a turn, about 4.14159.
  EXPECT_NEAR(menu.northOffset, 1.0f + 3.14159265f, 1e-6f);
  change("home");
  EXPECT_EQ(menu.shownMap, home);
  EXPECT_TRUE(menu.IsLocalMap());
  // The count stays at 2: the map is found by its scene name and shown again, not added a second
  // time.
  change("region");
  EXPECT_EQ(minimap_->maps.GetCount(), 2u);
  EXPECT_EQ(menu.shownMap, minimap_->maps[1]);
  change("plain");
  EXPECT_EQ(minimap_->maps.GetCount(), 2u);
  EXPECT_EQ(menu.shownMap, minimap_->maps[1]);
  EXPECT_EQ(minimap_->currentMap, 1);
}

}  // namespace
}  // namespace minimap_scene_data_test
