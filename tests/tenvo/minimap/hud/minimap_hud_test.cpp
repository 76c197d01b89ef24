// The minimap HUD manager over the field bench: its maps from scene blocks, the switch between
// them (at once when the player walks into another scene, cross-faded between models from the
// menu), the camera that looks down on the player and the ring turned with the view, and the HUD
// frame shown and hidden by scenario flags 11 and 90, over the sample content's minimap layout;
// and its renderer's frame as the stand-in device records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/manager/graphics_manager.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/hud/minimap_node_region.h"
#include "minimap/hud/minimap_renderer.h"
#include "minimap/minimap_manager.h"
#include "core/graphics/render_resource.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_environment.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "core/graphics/mesh/material.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_place.h"
#include "vrx/core/datatable/table_fixture.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/sample_content.h"
#include "tools/model_writer/model_writer_file.h"

namespace minimap_hud_test {
namespace {

using tenvo::fieldmap::Scene;
using tenvo::minimap::HudFrame;
using tenvo::minimap::Manager;

constexpr float kFrame = 1.0f / 60.0f;
const float kSin45 = std::sin(vrx::kPi / 4.0f);

// The calls of "system.MapJumpState" the minimap makes, through a script link of the test's own.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class FixedIcon : public tenvo::minimap::IconAdapter {
 public:
  explicit FixedIcon(int32_t id) : IconAdapter(nullptr), id(id) {}
  int32_t GetIconId() const override { return id; }
  int32_t id;
};

class MinimapHudTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "minimap", HudFrame::kLayoutId, &error)) << error;
    for (const char* name : {"mm_a", "mm_b"}) WriteNodeModel(name, {"map0", "map12", "floor", "map"}, {}, "{}");
    previousLink_ = tenvo::fieldmap::Manager::scriptLink;
    link_.callFunction = [](vrx::script::Script*, const char* name, const int32_t*, uint32_t, int32_t*) {
      Calls().push_back(name);
      return true;
    };
    tenvo::fieldmap::Manager::scriptLink = &link_;
    Calls().clear();
    minimap_ = std::make_unique<Manager>();
    minimap_->Initialize(1.0f);
    player_.GetTransform()->position = vmath::Vector3(100.0f, 0.0f, 0.0f);
    Field().player.chara = &player_;
  }
  void TearDown() override {
    Field().player.chara = nullptr;
    minimap_.reset();
    tenvo::fieldmap::Manager::scriptLink = previousLink_;
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    FieldBench::TearDown();
  }
  // A model of three regions: map3 and map4 overlap around (7, 0, 7); map250 lies apart.
  static void WriteRegionModel(const std::string& name) {
    tools::model::ModelFile file;
    std::string error;
    ASSERT_TRUE(tools::model::ParseModelFile(R"(version 2
material ground map_standard map
mesh a
  part 0
    box 0 0 0  10 1 10
mesh b
  part 0
    box 5 0 5  15 1 15
mesh c
  part 0
    box 100 0 100  110 1 110
dagnode root 0 -1 1 2 3
dagnode map3 2 0
dagnode map4 2 1
dagnode map250 2 2
)",
                                            &file, &error))
        << error;
    for (tools::model::MaterialRecord& material : file.materials) material.flags2 |= vrx::Material::kFlagNoShaders;
    WriteModelFiles(name, file, "{}");
  }
  static table_test::Row Place(uint32_t id, const char* map, const char* letters, const vmath::Vector3& at, const char* name) {
    table_test::Row row;
    row.U32(0, id).Str(8, map).Str(16, "").F32(32, at.x).F32(36, at.y).F32(40, at.z).Flags(88, letters).Str(96, name);
    return row;
  }
  // The map of the index, as the field's own map of the place.
  tenvo::minimap::MapData& Map(int32_t index, uint32_t place) {
    tenvo::minimap::MapData& map = *minimap_->maps[static_cast<uint64_t>(index)];
    map.placeFound = place != 0;
    map.place.id = place;
    map.sceneName = "town";
    return map;
  }
  bool Visited(int32_t place, uint32_t node) const { return save_->IsMiniMapNodeVisited(place, node); }
  int CountLogged(const std::string& line) const {
    int count = 0;
    for (const std::string& logged : LogLines()) count += logged == line ? 1 : 0;
    return count;
  }

  // A scene whose MiniMap block names the model, at `scale`; its index is written in as the field
  // scene's reader does.
  int32_t AddMap(Scene& scene, const char* model, float scale = 1.0f, float north = 0.0f) {
    scene.settings.minimap.filename = model;
    scene.settings.minimap.scale = scale;
    scene.settings.minimap.northDir = north;
    scene.settings.minimap.minimapId = minimap_->AddFieldMap(model, &scene);
    return scene.settings.minimap.minimapId;
  }
  void SetNorthUp(bool set) {
    save_->GetSystemData().GetSettings()[offsetof(tenvo::savedata::ConfigData, minimap)] = set ? 1 : 0;
  }
  // The minimap's frame, then the UI's, which steps the HUD's fades.
  void Update(float dt = kFrame) {
    minimap_->Update(dt);
    ui_->Update(dt);
  }
  float FrameAngle() const { return minimap_->hud->frame->eulerAngles.z; }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<Manager> minimap_;
  tenvo::chara::Actor player_;
  tenvo::fieldmap::Manager::ScriptLink link_;
  const tenvo::fieldmap::Manager::ScriptLink* previousLink_ = nullptr;
};

TEST_F(MinimapHudTest, RegionsAreTheNodesNamedMapNumberedByTheirDigits) {
  const std::vector<std::pair<const char*, int32_t>> names = {
      {"map12", 12}, {"map", 0}, {"map7b", 7}, {"mapx", 0}, {"floor", -1}, {"xmap1", -1}, {"map99999999999", INT32_MAX}};
  for (const auto& [name, number] : names) EXPECT_EQ(tenvo::minimap::ParseRegionNumber(name), number) << name;
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  const auto& nodes = minimap_->maps[0]->nodes;
  ASSERT_EQ(nodes.GetCount(), 3u);
  EXPECT_EQ(nodes[0].number, 0);
  EXPECT_EQ(nodes[1].number, 12);
  EXPECT_EQ(nodes[2].number, 0);
  EXPECT_EQ(nodes[1].fade.current, 0.0f);
  EXPECT_EQ(nodes[1].shown, 1);
}

TEST_F(MinimapHudTest, FieldMapsTakeTheNextIndexAndAMissingModelAddsNothing) {
  Scene missing;
  EXPECT_EQ(AddMap(missing, "no_such_model"), -1);
  EXPECT_TRUE(minimap_->maps.IsEmpty());
  EXPECT_EQ(minimap_->currentMap, -1);
  Scene first;
  Scene second;
  EXPECT_EQ(AddMap(first, "mm_a", 0.5f), 0);
  EXPECT_EQ(AddMap(second, "mm_b", 2.0f), 1);
  ASSERT_EQ(minimap_->maps.GetCount(), 2u);
  EXPECT_EQ(minimap_->maps[0]->settings->minimapId, 0);
  EXPECT_EQ(minimap_->maps[1]->settings->minimapId, 1);
  EXPECT_EQ(minimap_->lastFieldMap, 1);
  // Each field map switches to map 0.
  EXPECT_EQ(minimap_->currentMap, 0);
  EXPECT_EQ(minimap_->scale.current, 0.5f);
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(minimap_->FindMapByIndex(1), minimap_->maps[1]);
  EXPECT_EQ(minimap_->FindMapByIndex(2), nullptr);
}

TEST_F(MinimapHudTest, SwitchingCrossFadesBetweenModelsOnlyAndRunsTheMapJumpHookEachTime) {
  Scene a;
  Scene b;
  Scene c;
  AddMap(a, "mm_a");
  AddMap(b, "mm_b");
  AddMap(c, "mm_a");
  Calls().clear();
  minimap_->SwitchMap(1);  // another model: 0 -> 1 over 0.3 s
  const auto& fadeB = minimap_->maps[1]->alpha;
  EXPECT_EQ(fadeB.current, 0.0f);
  EXPECT_EQ(fadeB.target, 1.0f);
  EXPECT_FLOAT_EQ(fadeB.duration, 0.3f);
  EXPECT_EQ(minimap_->maps[0]->alpha.current, 0.0f);
  minimap_->SwitchMap(2);
  minimap_->SwitchMap(0);  // the same model as map 2: at once
  EXPECT_EQ(minimap_->maps[0]->alpha.current, 1.0f);
  EXPECT_EQ(minimap_->maps[0]->alpha.duration, 0.0f);
  EXPECT_EQ(Calls(), std::vector<std::string>(3, "system.MapJumpState"));

  // Without the script link the switch logs the missing function and goes on.
  tenvo::fieldmap::Manager::scriptLink = nullptr;
  ClearLog();
  minimap_->SwitchMap(1);
  EXPECT_TRUE(Logged("スクリプト関数名が不正 (system.MapJumpState)")) << LogText();
  EXPECT_EQ(minimap_->currentMap, 1);
}

TEST_F(MinimapHudTest, WalkingOntoAnotherScenesGroundSwitchesAtOnce) {
  Scene meadow;
  Scene yard;
  AddMap(meadow, "mm_a", 1.0f);
  AddMap(yard, "mm_b", 0.5f);
  minimap_->SetupMapItems();
  // The player stands on an actor of the yard's scene.
  tenvo::chara::Actor ground;
  ground.SetScene(&yard);
  player_.groundHit.groundActor = &ground;
  Calls().clear();
  Update();
  EXPECT_EQ(minimap_->currentMap, 1);
  EXPECT_EQ(minimap_->playerMap, 1);
  EXPECT_EQ(minimap_->maps[1]->alpha.current, 1.0f);
  EXPECT_EQ(minimap_->maps[0]->alpha.current, 0.0f);
  EXPECT_EQ(minimap_->scale.current, 0.5f);
  EXPECT_TRUE(Calls().empty());
  player_.groundHit.groundActor = nullptr;
  ground.SetScene(nullptr);
}

TEST_F(MinimapHudTest, TheCameraLooksDownOnThePlayerAt45DegreesAndTheRingTurnsWithTheView) {
  Scene scene;
  AddMap(scene, "mm_a", 0.5f);
  minimap_->SetupMapItems();
  SetCamera(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 1.0f));  // yaw 0
  Update();
  const vrx::Camera& camera = minimap_->camera;
  EXPECT_NEAR(camera.target.x, 50.0f, 1e-4f);
  const vmath::Vector3 eye = vmath::Vector3(50.0f, 0.0f, 0.0f) - vmath::Vector3(0.0f, -kSin45, kSin45) * 550.0f;
  EXPECT_NEAR(camera.eye.x, eye.x, 1e-3f);
  EXPECT_NEAR(camera.eye.y, eye.y, 1e-3f);
  EXPECT_NEAR(camera.eye.z, eye.z, 1e-3f);
  EXPECT_EQ(camera.fov, 0.1f);
  EXPECT_EQ(camera.aspect, 1.0f);
  EXPECT_NEAR(FrameAngle(), vrx::kPi, 1e-5f);  // north + pi + yaw
  SetCamera(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(1.0f, 0.0f, 0.0f));  // yaw pi/2
  Update();
  EXPECT_NEAR(FrameAngle(), 1.5f * vrx::kPi, 1e-5f);

  // North-up: the yaw is -(north + pi) whatever the view, and the ring stays at 0.
  SetNorthUp(true);
  Update();
  EXPECT_NEAR(FrameAngle(), 0.0f, 1e-6f);
  EXPECT_NEAR(camera.eye.z, 50.0f * 0.0f + 550.0f * kSin45, 1e-3f);
  EXPECT_NEAR(minimap_->GetNorthAngle(), vrx::kPi, 1e-6f);

  // Without maps the north-up yaw is -pi and the north angle pi.
  minimap_->ClearMapData();
  minimap_->SetupMapItems();
  Update();
  EXPECT_NEAR(camera.target.x, 100.0f, 1e-4f);  // scale 1 again
  EXPECT_NEAR(camera.eye.z, 550.0f * kSin45, 1e-3f);
  EXPECT_NEAR(minimap_->GetNorthAngle(), vrx::kPi, 1e-6f);
}

TEST_F(MinimapHudTest, FlagElevenHidesTheHudAndStopsTheMarkersAndFlagNinetyTheKeyHelp) {
  HudFrame& hud = *minimap_->hud;
  ASSERT_NE(hud.layout, nullptr);
  // Every item is bound and the disc shows the target at the uv scale of a 256 target.
  for (const vrx::ui::Item* item : std::vector<const vrx::ui::Item*>{hud.minimapImage, hud.outsideMarkerRoot, hud.frame,
                                    hud.keyHelp, hud.cameraDirTemplate, hud.lookFovTemplate}) {
    EXPECT_NE(item, nullptr);
  }
  EXPECT_EQ(hud.minimapImage->texture, minimap_->renderer->GetTexture());
  EXPECT_EQ(hud.minimapImage->effectiveTexelScale.x, 1.0f);
  EXPECT_EQ(hud.layout->visible, 0);
  minimap_->SetupMapItems();
  FixedIcon icon(402);
  minimap_->AddAdapterMarker(&icon);
  Update();
  EXPECT_EQ(hud.layout->visible, 1);
  EXPECT_EQ(hud.layout->root->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(hud.layout->root->alpha.duration, 0.1f);

  scripts_->SetScenarioFlag(HudFrame::kFlagHidden);
  icon.id = 405;
  Update();  // requests the hidden state
  Update();
  EXPECT_EQ(hud.layout->root->alpha.target, 0.0f);
  EXPECT_EQ(minimap_->markers[0].iconId, 402);  // the markers stand still
  for (int i = 0; i < 8; ++i) Update();
  EXPECT_EQ(hud.layout->visible, 0);

  scripts_->ClearScenarioFlag(HudFrame::kFlagHidden);
  Update();
  Update();
  EXPECT_EQ(hud.layout->visible, 1);
  EXPECT_EQ(hud.layout->root->alpha.target, 1.0f);
  EXPECT_EQ(minimap_->markers[0].iconId, 405);
  EXPECT_FALSE(hud.keyHelp->IsHidden());
  scripts_->SetScenarioFlag(HudFrame::kFlagNoKeyHelp);
  Update();
  EXPECT_TRUE(hud.keyHelp->IsHidden());
  scripts_->ClearScenarioFlag(HudFrame::kFlagNoKeyHelp);
}

TEST_F(MinimapHudTest, StandingInRegionsMarksThemVisitedAndMapsOfTheSameModelShowThemAtOnce) {
  WriteRegionModel("mm_regions");
  Scene town;
  Scene twin;
  Scene bare;
  AddMap(town, "mm_regions");
  AddMap(twin, "mm_regions");
  AddMap(bare, "mm_regions");
  Map(0, 100);
  Map(1, 101);
  Map(2, 0);  // no place row: never written
  minimap_->SetupMapItems();
  player_.GetTransform()->position = vmath::Vector3(7.0f, 0.0f, 7.0f);
  Update();
  // Both overlapping regions, in one frame, on the place of the map and of its twin.
  EXPECT_TRUE(Visited(100, 3));
  EXPECT_TRUE(Visited(100, 4));
  EXPECT_TRUE(Visited(101, 3));
  const tenvo::minimap::NodeRegion& region = minimap_->maps[0]->nodes[0];
  EXPECT_EQ(region.number, 3);
  EXPECT_EQ(region.fade.target, 1.0f);
  EXPECT_FLOAT_EQ(region.fade.duration, 0.2f);
  EXPECT_NEAR(region.boundsMin.y, -0.5f, 1e-5f);  // widened by half the scale
  EXPECT_EQ(minimap_->maps[1]->nodes[0].fade.current, 1.0f);  // the twin at once
  EXPECT_EQ(minimap_->maps[2]->nodes[0].fade.current, 0.0f);
  EXPECT_EQ(minimap_->maps[0]->nodes[2].fade.target, 0.0f);  // map250 is elsewhere

  // A region the log cannot hold is logged once and never written.
  ClearLog();
  player_.GetTransform()->position = vmath::Vector3(105.0f, 0.0f, 105.0f);
  Update();
  Update();
  EXPECT_EQ(CountLogged("不正なミニマップノード番号でセーブデータにアクセスしようとしています(250)"), 1) << LogText();
  EXPECT_EQ(minimap_->maps[0]->nodes[2].fade.target, 0.0f);

  // A full log refuses a new place with its message and keeps the old entries.
  tenvo::savedata::MiniMapLog& log = save_->miniMapLog;
  for (uint32_t i = 0; i < tenvo::savedata::MiniMapLog::kEntryCount; ++i) {
    if (log.entries[i].key == 0) log.entries[i].key = static_cast<int32_t>(5000 + i);
  }
  Map(0, 777);
  minimap_->maps[0]->nodes[1].fade.Set(0.0f);
  player_.GetTransform()->position = vmath::Vector3(12.0f, 0.0f, 12.0f);
  ClearLog();
  Update();
  EXPECT_TRUE(Logged("ミニマップログがセーブできません。ミニマップが多すぎです。")) << LogText();
  EXPECT_FALSE(Visited(777, 4));
  EXPECT_TRUE(Visited(100, 3));
}

TEST_F(MinimapHudTest, PlaceNamesShowOutsideEveryRegionAndInVisitedOnesOnly) {
  WriteRegionModel("mm_regions");
  LoadPlaces({Place(100, "town", "M", vmath::Vector3(2.0f, 0.0f, 2.0f), "Inside"),
              Place(102, "town", "MZ", vmath::Vector3(50.0f, 0.0f, 50.0f), "Outside"),
              Place(103, "town", "", vmath::Vector3(60.0f, 0.0f, 60.0f), "Unflagged")});
  Scene town;
  AddMap(town, "mm_regions", 2.0f);
  Map(0, 100);
  minimap_->SetupMapItems();
  minimap_->AddPlaceTableNames();
  ASSERT_EQ(minimap_->placeNames.GetCount(), 2u);
  vrx::ui::Text* inside = minimap_->placeNames[0].text;
  vrx::ui::Text* outside = minimap_->placeNames[1].text;
  EXPECT_STREQ(inside->text.CStr(), "Inside");
  EXPECT_EQ(inside->flags & 0x30400u, 0x30400u);
  EXPECT_EQ(inside->outlineThickness, 100.0f);
  EXPECT_EQ(inside->alpha.current, 0.0f);
  minimap_->UpdateMapModels(0.0f);
  // At scale 2 "Inside" (2, 0, 2) lies in map3 (0..20), not yet visited.
  minimap_->UpdatePlaceNameVisibility();
  EXPECT_TRUE(inside->IsHidden());
  EXPECT_FALSE(outside->IsHidden());
  EXPECT_NEAR(inside->scale.current.x, 2.5f, 1e-6f);   // 5 / scale
  EXPECT_NEAR(outside->scale.current.x, 2.0f, 1e-6f);  // a detail name: 4 / scale
  save_->SetMiniMapNodeVisited(100, 3);
  minimap_->UpdatePlaceNameVisibility();
  EXPECT_FALSE(inside->IsHidden());

  // The map menu shows them: the outline follows its camera's distance, and the detail name
  // fades out from 1800 on.
  EXPECT_TRUE(minimap_->placeNamesRoot->IsHidden());
  minimap_->mapMenu = std::make_unique<tenvo::minimap::Menu>();
  minimap_->mapMenu->ResetState(tenvo::minimap::Menu::kStateMain);
  minimap_->mapMenu->maxDistance = 4000.0f;  // a region map's
  minimap_->mapMenu->distance.Set(800.0f);
  for (int i = 0; i < 7; ++i) Update();
  EXPECT_FALSE(minimap_->placeNamesRoot->IsHidden());
  EXPECT_FLOAT_EQ(inside->outlineThickness, 200.0f);
  EXPECT_FLOAT_EQ(inside->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(outside->alpha.current, 1.0f);
  const struct {
    float distance;
    float detail;
  } distances[] = {{1800.0f, 0.0f}, {1799.0f, 1.0f}, {4000.0f, 0.0f}};
  for (const auto& c : distances) {
    SCOPED_TRACE(c.distance);
    minimap_->mapMenu->distance.Set(c.distance);
    for (int i = 0; i < 7; ++i) Update();  // 0.1 s and a frame
    EXPECT_FLOAT_EQ(outside->alpha.current, c.detail);
    EXPECT_FLOAT_EQ(inside->alpha.current, 1.0f);
  }
  // A name made for another map is transparent at once.
  minimap_->placeNames[0].mapIndex = 5;
  Update();
  EXPECT_EQ(inside->alpha.current, 0.0f);
  minimap_->mapMenu.reset();
  Update();
  EXPECT_TRUE(minimap_->placeNamesRoot->IsHidden());
  minimap_->ClearMapData();
  EXPECT_TRUE(minimap_->placeNames.IsEmpty());
}

TEST_F(MinimapHudTest, WithoutItsLayoutTheHudBindsNothingAndTheFrameRunsOn) {
  minimap_.reset();
  ui_->UnregisterLayout(HudFrame::kLayoutId);
  ClearLog();
  minimap_ = std::make_unique<Manager>();
  minimap_->Initialize(1.0f);
  EXPECT_EQ(minimap_->hud->layout, nullptr);
  minimap_->SetupMapItems();
  Update();  // nothing to show, nothing dereferenced
  EXPECT_EQ(minimap_->cameraDir, nullptr);
}

TEST_F(MinimapHudTest, AResizeRemakesTheTargetAndRebindsTheDiscKeepingTheOldOneWhenCreationFails) {
  tenvo::minimap::Renderer& renderer = *minimap_->renderer;
  vrx::ui::VertexSprite& disc = *minimap_->hud->minimapImage;
  const struct {
    float width;
    float height;
    uint32_t side;
  } cases[] = {{3840.0f, 2160.0f, 512}, {2560.0f, 1080.0f, 341}, {1920.0f, 1080.0f, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    minimap_->OnResize(std::max(c.width / 1920.0f, c.height / 1080.0f));
    EXPECT_EQ(renderer.GetWidth(), c.side);
    EXPECT_EQ(renderer.GetHeight(), c.side);
    ASSERT_NE(renderer.GetTexture(), nullptr);
    EXPECT_EQ(renderer.GetTexture()->GetDesc().width, c.side);
    EXPECT_EQ(disc.texture, renderer.GetTexture());
    EXPECT_FLOAT_EQ(disc.effectiveTexelScale.x, 256.0f / static_cast<float>(c.side));
  }

  // A target the device refuses: logged once, the old target stays shown, and the frame runs on.
  vrx::Texture* shown = renderer.GetTexture();
  ClearLog();
  plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::CreateTexture2D);
  minimap_->OnResize(2.0f);
  minimap_->SetupMapItems();
  Update();
  EXPECT_EQ(renderer.GetTexture(), shown);
  EXPECT_EQ(disc.texture, shown);
  EXPECT_EQ(renderer.GetWidth(), 256u);
  EXPECT_EQ(CountLogged("minimap: the render target (512x512) could not be created"), 1);
}

}  // namespace
}  // namespace minimap_hud_test

namespace minimap_hud_test {
namespace {

namespace d3d = plat::d3d11;
using tenvo::minimap::Renderer;

TEST(MinimapRendererConstantsTest, TheFadeWordsFollowTheBandAndTheScale) {
  const struct {
    float start;
    float end;
    float scale;
    bool noFade;
    float words[4];
  } cases[] = {
      {3.0f, 8.0f, 1.0f, false, {2.0f, 3.0f, 0.2f, 1.0f / 30.0f}},
      {3.0f, 8.0f, 1.0f, true, {2.0f, 0.0f, 0.0f, 0.0f}},
      {5.0f, 5.0f, 1.0f, false, {2.0f, 5.0f, 1.0f, 1.0f / 30.0f}},
      {3.0f, 8.0f, 2.0f, false, {2.0f, 6.0f, 0.1f, 1.0f / 30.0f}},
  };
  const vmath::Matrix4 viewProjection = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
  for (const auto& c : cases) {
    float out[Renderer::kConstantFloats] = {};
    Renderer::BuildConstants(viewProjection, 2.0f, c.start, c.end, c.scale, c.noFade, out);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[16 + i], c.words[i]) << c.start << " " << c.scale << " " << i;
    // Transposed: the translation is the matrix's last row, so it lands at floats 3, 7 and 11.
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[7], 2.0f);
    EXPECT_EQ(out[11], 3.0f);
  }
}

// The HUD's renderer over a device that records: the graphics manager's pool for its FXAA source.
class MinimapRendererTest : public MinimapHudTest {
 protected:
  MinimapRendererTest() { rendering_ = true; }
  void SetUp() override {
    MinimapHudTest::SetUp();
    graphics_ = std::make_unique<tenvo::graphics::Manager>();
    tenvo::graphics::Manager::SetInstance(graphics_.get());
    graphics_->Initialize();
    graphics_->SetRenderSize(1920, 1080);
    context_ = static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance())->GetImmediateContext();
    renderer_ = vrx::RenderDevice::GetInstance()->GetImmediateRenderer();
    ASSERT_NE(renderer_, nullptr);
    // The renderer was made before the pool existed; it is made again with it.
    ASSERT_TRUE(minimap_->renderer->Initialize(256, 256));
    minimap_->hud->BindTexture(minimap_->renderer->GetTexture());
  }
  void TearDown() override {
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
    minimap_.reset();
    tenvo::graphics::Manager::SetInstance(nullptr);
    graphics_.reset();
    MinimapHudTest::TearDown();
  }
  // The field's render preparation and the application's render step for the minimap, recorded.
  void Frame() {
    context_->ClearLog();
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);
    minimap_->RenderViews(renderer_);
    minimap_->RenderView(renderer_);
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
  }
  static const d3d::Resource* ResourceOf(vrx::RenderTarget* target) {
    return static_cast<vrx::TextureDX11*>(target->GetTexture())->GetResource();
  }
  // The colour clears in order: the resource cleared and its colour.
  std::vector<std::pair<const d3d::Resource*, std::vector<float>>> Clears() const {
    std::vector<std::pair<const d3d::Resource*, std::vector<float>>> clears;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::ClearRenderTargetView) continue;
      clears.emplace_back(static_cast<const d3d::View*>(entry.objects[0])->PeekResource(),
                          std::vector<float>{entry.values[0], entry.values[1], entry.values[2], entry.values[3]});
    }
    return clears;
  }
  std::vector<float> DepthClears() const {
    std::vector<float> clears;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::ClearDepthStencilView) clears.push_back(entry.values[0]);
    }
    return clears;
  }

  std::unique_ptr<tenvo::graphics::Manager> graphics_;
  d3d::DeviceContext* context_ = nullptr;
  vrx::Renderer* renderer_ = nullptr;
};

TEST_F(MinimapRendererTest, AFrameDrawsThroughAPooledTargetIntoTheColourTargetAndGivesThePoolBack) {
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  minimap_->SetupMapItems();
  Update();
  Renderer& renderer = *minimap_->renderer;
  ASSERT_TRUE(renderer.IsReady());
  Frame();
  EXPECT_TRUE(renderer.IsDrawn());
  const std::vector<float> clear(std::begin(Renderer::kClearColor), std::end(Renderer::kClearColor));
  const auto clears = Clears();
  ASSERT_EQ(clears.size(), 2u);
  // The pooled source first, then the colour target FXAA writes into.
  EXPECT_NE(clears[0].first, ResourceOf(renderer.GetColorTarget()));
  EXPECT_EQ(clears[1].first, ResourceOf(renderer.GetColorTarget()));
  EXPECT_EQ(clears[0].second, clear);
  EXPECT_EQ(clears[1].second, clear);
  EXPECT_EQ(DepthClears(), std::vector<float>{0.0f});
  // The pooled target is free again: the pool hands the same entry out without growing.
  const uint32_t pooled = graphics_->GetPooledCount();
  tenvo::graphics::PooledRenderTarget* entry = graphics_->AcquireRenderTarget(Renderer::kColorFormat, 256, 256, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(graphics_->GetPooledCount(), pooled);
  EXPECT_EQ(ResourceOf(entry->target), clears[0].first);
  entry->inUse = false;
  // The constants: the camera target's height and the manager's fades (0 and 0 at the start).
  EXPECT_FLOAT_EQ(renderer.GetConstantFloats()[16], minimap_->camera.target.y);
  EXPECT_FLOAT_EQ(renderer.GetConstantFloats()[19], 1.0f / 30.0f);

  // Flag 11 keeps the last picture: nothing is cleared or drawn.
  tenvo::scenario::SetFlag(Manager::kFlagHidden);
  Frame();
  EXPECT_FALSE(renderer.IsDrawn());
  EXPECT_TRUE(Clears().empty());
  EXPECT_TRUE(DepthClears().empty());
  tenvo::scenario::ClearFlag(Manager::kFlagHidden);
  Frame();
  EXPECT_EQ(Clears().size(), 2u);
}

TEST_F(MinimapRendererTest, MeshesTakeTheirMapsAndRegionsFadesInModelOrder) {
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  minimap_->SetupMapItems();
  tenvo::minimap::MapData& map = *minimap_->maps[0];
  const vrx::Array<vrx::MeshInstance*>& meshes = map.modelInstance->GetMeshInstances();
  ASSERT_EQ(meshes.GetCount(), 4u);  // map0, map12, floor, map
  ASSERT_EQ(map.nodes.GetCount(), 3u);
  map.nodes[0].fade.Set(1.0f);  // map0
  map.nodes[1].fade.Set(0.0f);  // map12
  map.nodes[2].fade.Set(0.5f);  // map
  meshes[2]->color = vmath::Vector4(0.25f, 0.5f, 0.75f, 1.0f);
  const vrx::MeshBatch& batch = *minimap_->renderer->GetMeshBatch();

  map.alpha.Set(0.0f);
  Frame();
  EXPECT_TRUE(batch.GetHolders().IsEmpty());

  map.alpha.Set(1.0f);
  Frame();
  ASSERT_EQ(batch.GetHolders().GetCount(), 4u);
  EXPECT_EQ(meshes[0]->color.w, 1.0f);
  // A region at 0 is still drawn, transparent.
  EXPECT_EQ(batch.GetHolders()[1].meshInstance, meshes[1]);
  EXPECT_EQ(meshes[1]->color.w, 0.0f);
  EXPECT_EQ(meshes[3]->color.w, 0.5f);
  // A mesh outside every region keeps its colour.
  EXPECT_EQ(meshes[2]->color.x, 0.25f);
  EXPECT_EQ(meshes[2]->color.w, 1.0f);
  for (uint64_t i = 0; i < meshes.GetCount(); ++i) {
    EXPECT_EQ(meshes[i]->sortDepth, static_cast<float>(i));
    EXPECT_FALSE(meshes[i]->depthSort);
  }
}

TEST_F(MinimapRendererTest, ATargetTheDeviceRefusesLogsOnceAndLaterFramesDrawNothing) {
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  minimap_->SetupMapItems();
  Renderer& renderer = *minimap_->renderer;
  ClearLog();
  d3d::Environment::Get().FailCall(d3d::Call::CreateRenderTargetView);
  EXPECT_FALSE(renderer.Initialize(256, 256));
  EXPECT_FALSE(renderer.IsReady());
  for (int frame = 0; frame < 3; ++frame) {
    Update();
    Frame();
    EXPECT_FALSE(renderer.IsDrawn());
    EXPECT_TRUE(Clears().empty());
  }
  EXPECT_EQ(CountLogged("minimap: the render target (256x256) could not be created"), 1);
}

}  // namespace
}  // namespace minimap_hud_test

namespace minimap_hud_test {
namespace {

using tenvo::minimap::IconParam;
using tenvo::minimap::Marker;

class PlacedIcon : public FixedIcon {
 public:
  PlacedIcon(int32_t id, const vmath::Vector3& at) : FixedIcon(id), at(at) {}
  vmath::Vector3 GetPosition() const override { return at; }
  vmath::Vector3 at;
};

TEST(MinimapMarkerIconTest, TheTableGivesEachIdsFirstRowAndTheDistanceFadeIsLinearInTheSquaredDistance) {
  ASSERT_NE(tenvo::minimap::FindIconParam(426), nullptr);
  EXPECT_EQ(tenvo::minimap::FindIconParam(426)->depth, 20.0f);
  EXPECT_EQ(tenvo::minimap::FindIconParam(400)->width, 2);
  EXPECT_TRUE(tenvo::minimap::FindIconParam(400)->turn);
  EXPECT_EQ(tenvo::minimap::FindIconParam(433), nullptr);
  const IconParam& treasure = *tenvo::minimap::FindIconParam(408);
  const struct {
    float distance;
    float alpha;
  } fades[] = {{0.0f, 1.0f}, {70.0f, 1.0f}, {85.0f, 1.0f - (85.0f * 85.0f - 4900.0f) / (10000.0f - 4900.0f)},
               {100.0f, 0.0f}, {130.0f, 0.0f}};
  for (const auto& f : fades) {
    EXPECT_NEAR(tenvo::minimap::DistanceFadeAlpha(treasure, f.distance * f.distance), f.alpha, 1e-5f) << f.distance;
  }
  EXPECT_NEAR(tenvo::minimap::DistanceFadeAlpha(treasure, 85.0f * 85.0f), 0.5441f, 1e-4f);
  EXPECT_EQ(tenvo::minimap::DistanceFadeAlpha(*tenvo::minimap::FindIconParam(426), 1e12f), 1.0f);
  // The height band: 3 above the start fades out over a band of 5.
  EXPECT_FLOAT_EQ(tenvo::minimap::HeightBandAlpha(10.0f, 0.0f, 3.0f, 5.0f), 0.0f);
  EXPECT_FLOAT_EQ(tenvo::minimap::HeightBandAlpha(5.5f, 0.0f, 3.0f, 5.0f), 0.5f);
  EXPECT_FLOAT_EQ(tenvo::minimap::HeightBandAlpha(10.0f, 0.0f, 3.0f, 0.0f), 1.0f);

  // An id the table lacks keeps the previous row; without one nothing is stored; 0 hides.
  Marker marker;
  tenvo::minimap::SetMarkerIcon(marker, 433);
  EXPECT_EQ(marker.iconId, 0);
  EXPECT_EQ(marker.param, nullptr);
  tenvo::minimap::SetMarkerIcon(marker, 415);
  EXPECT_EQ(marker.iconId, 415);
  tenvo::minimap::SetMarkerIcon(marker, 433);
  EXPECT_EQ(marker.iconId, 433);
  EXPECT_EQ(marker.param, tenvo::minimap::FindIconParam(415));
  tenvo::minimap::SetMarkerIcon(marker, 0);
  EXPECT_EQ(marker.iconId, 0);
}

TEST_F(MinimapHudTest, MarkersHangTheirIconsUnderTheIconsRootFollowTheirOwnersAndGoWithThem) {
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a", 0.5f), 0);
  minimap_->SetupMapItems();
  PlacedIcon exit(415, vmath::Vector3(10.0f, 0.0f, 4.0f));
  minimap_->AddAdapterMarker(&exit);
  const uint64_t before = minimap_->iconsRoot->children.GetCount();
  Update();
  ASSERT_EQ(minimap_->markers.GetCount(), 1u);
  Marker& marker = minimap_->markers[0];
  ASSERT_NE(marker.icon, nullptr);
  EXPECT_EQ(marker.state, Marker::kStateAttached);
  EXPECT_EQ(marker.mapIndex, 0);
  EXPECT_EQ(minimap_->iconsRoot->children.GetCount(), before + 1);
  EXPECT_FALSE(marker.icon->IsHidden());
  // Upright, at its owner, scaled by the row over the map scale, fading in.
  EXPECT_NE(marker.icon->flags & vrx::ui::kItemFlagBillboard, 0u);
  EXPECT_EQ(marker.icon->translation.target.x, 10.0f);
  EXPECT_EQ(marker.icon->translation.target.z, 4.0f);
  EXPECT_FLOAT_EQ(marker.icon->scale.target.x, 9.0f / 0.5f);
  EXPECT_EQ(marker.icon->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(marker.icon->alpha.duration, 0.3f);
  // The owner moves and changes its icon; an id of 0 hides the icon.
  exit.at = vmath::Vector3(-3.0f, 0.0f, 1.0f);
  Update();
  EXPECT_EQ(marker.icon->translation.target.x, -3.0f);
  exit.id = 0;
  Update();
  EXPECT_TRUE(marker.icon->IsHidden());
  // A new icons root makes the icon again; the marker's removal takes its icon away.
  minimap_->SetupMapItems();
  exit.id = 415;
  Update();
  ASSERT_NE(minimap_->markers[0].icon, nullptr);
  const uint64_t shown = minimap_->iconsRoot->children.GetCount();
  minimap_->RemoveAdapterMarkers(&exit);
  Update();
  EXPECT_TRUE(minimap_->markers.IsEmpty());
  EXPECT_EQ(minimap_->iconsRoot->children.GetCount(), shown - 1);
}

// Event markers from marker-table rows of the map's place: rows standing within 0.5 on every axis
// share one marker showing the lowest icon, a main event with a quest event carries the small
// quest icon while both rows hold, rows 0.6 apart make two markers, a missing event box is logged
// and a row of another place never shows.
TEST_F(MinimapHudTest, EventRowsStandingTogetherShareAMarkerWithTheLowestIconAndTheDualIcon) {
  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  Map(0, 5);
  minimap_->SetupMapItems();
  const auto event = [](uint16_t icon, uint8_t kind, const vmath::Vector3& at, std::vector<uint64_t> places,
                        std::vector<uint64_t> setFlags = {}) {
    table_test::Row row;
    row.U16(0, icon).U8(2, kind).Array(8, 16, 4, places).F32(72, at.x).F32(76, at.y).F32(80, at.z).Str(64, "nobox");
    if (!setFlags.empty()) row.U16Array(24, 32, setFlags);
    return row;
  };
  auto table = table_test::BuildSections<tenvo::datatable::MarkerTable>(
      {{"MarkerTableData",
        sizeof(tenvo::datatable::MarkerTableData),
        {event(427, 2, vmath::Vector3(1.0f, 0.0f, 1.0f), {5}, {900}), event(426, 2, vmath::Vector3(1.4f, 0.4f, 0.6f), {5}),
         event(428, 2, vmath::Vector3(1.6f, 0.0f, 1.0f), {5}), event(426, 3, vmath::Vector3(0.0f), {5}),
         event(426, 1, vmath::Vector3(0.0f), {5}), event(428, 2, vmath::Vector3(50.0f, 0.0f, 0.0f), {6})},
        {}}});
  ASSERT_NE(table, nullptr);
  vrx::Array<const tenvo::datatable::MarkerTableData*> rows;
  for (uint32_t i = 0; i < table->GetCount(); ++i) rows.PushBack(&table->GetData(i));
  tenvo::scenario::SetFlag(900);
  const vrx::Array<tenvo::fieldmap::EventBox*> boxes;
  minimap_->PlaceEventMarkers(rows, boxes);
  EXPECT_EQ(CountLogged("イベントマーカーを配置するイベントボックスが見つかりません（nobox）"), 1);
  // Placing again adds nothing: every row is shown already.
  minimap_->PlaceEventMarkers(rows, boxes);
  ASSERT_EQ(minimap_->markers.GetCount(), 3u);
  Update();
  Marker& together = minimap_->markers[0];
  EXPECT_EQ(together.rows.GetCount(), 2u);
  EXPECT_EQ(together.iconId, 426);
  ASSERT_NE(together.icon, nullptr);
  EXPECT_EQ(together.icon->translation.target.x, 1.0f);
  ASSERT_EQ(together.icon->children.GetCount(), 1u);
  EXPECT_FLOAT_EQ(together.icon->children[0]->scale.target.x, 0.6f);
  // With the map menu closed the event shows as its rim arrow; the other place's row stays
  // transparent, arrow and all.
  EXPECT_EQ(minimap_->markers[1].iconId, 428);
  ASSERT_NE(minimap_->markers[1].outsideArrow, nullptr);
  EXPECT_EQ(minimap_->markers[1].outsideArrow->alpha.target, 1.0f);
  EXPECT_EQ(minimap_->markers[2].icon->alpha.current, 0.0f);
  EXPECT_EQ(minimap_->markers[2].icon->alpha.target, 0.0f);
  EXPECT_EQ(minimap_->markers[2].outsideArrow->alpha.target, 0.0f);
  // The map menu's queries: each event kind of this map, and the shown main event listed.
  EXPECT_TRUE(minimap_->HasMainEventMarker());
  EXPECT_TRUE(minimap_->HasQuestEventMarker());
  EXPECT_TRUE(minimap_->HasSubEventMarker());
  vrx::Array<Manager::MenuMarker> listed;
  minimap_->ListMenuMarkers(listed);
  ASSERT_EQ(listed.GetCount(), 1u);
  EXPECT_EQ(listed[0].marker, &together);
  EXPECT_EQ(listed[0].spot, nullptr);
  // The quest row's flag goes: the small icon goes with it, the main icon stays.
  tenvo::scenario::ClearFlag(900);
  Update();
  EXPECT_EQ(together.iconId, 426);
  EXPECT_TRUE(together.icon->children.IsEmpty());
  EXPECT_FALSE(together.dualIcon);
  EXPECT_FALSE(minimap_->HasQuestEventMarker());
}

// An event icon shows on the HUD as its rim arrow while the map menu is closed: on the icon's
// projection inside the disc, on the rim at radius w in its direction outside it; its 3D icon is
// transparent meanwhile.
TEST_F(MinimapHudTest, AnEventOutsideTheDiscShowsItsArrowOnTheRimAndInsideOnItsProjection) {
  EXPECT_EQ(tenvo::minimap::OutsideArrowPosition(130.0f, 120.0f, 128.0f, 128.0f).x, 130.0f);
  const vrx::Vector2 rim = tenvo::minimap::OutsideArrowPosition(128.0f + 300.0f, 128.0f + 400.0f, 128.0f, 128.0f);
  EXPECT_FLOAT_EQ(rim.x, 128.0f + 128.0f * 0.6f);
  EXPECT_FLOAT_EQ(rim.y, 128.0f + 128.0f * 0.8f);

  Scene scene;
  ASSERT_EQ(AddMap(scene, "mm_a"), 0);
  Map(0, 5);
  minimap_->SetupMapItems();
  const auto event = [](float x) {
    table_test::Row row;
    row.U16(0, 426).U8(2, 2).Array(8, 16, 4, {5}).F32(72, x);
    return row;
  };
  auto table = table_test::BuildSections<tenvo::datatable::MarkerTable>(
      {{"MarkerTableData", sizeof(tenvo::datatable::MarkerTableData), {event(102.0f), event(4000.0f)}, {}}});
  ASSERT_NE(table, nullptr);
  vrx::Array<const tenvo::datatable::MarkerTableData*> rows;
  for (uint32_t i = 0; i < table->GetCount(); ++i) rows.PushBack(&table->GetData(i));
  minimap_->PlaceEventMarkers(rows, vrx::Array<tenvo::fieldmap::EventBox*>());
  Update();
  Update();
  ASSERT_EQ(minimap_->markers.GetCount(), 2u);
  const vrx::ui::Sprite& disc = *minimap_->hud->minimapImage;
  const float w = disc.width * 0.5f * disc.textureScale.current.x;
  const float h = disc.height * 0.5f * disc.textureScale.current.y;
  for (const Marker& marker : minimap_->markers) {
    ASSERT_NE(marker.outsideArrow, nullptr);
    EXPECT_EQ(marker.outsideArrow->parent, minimap_->hud->outsideMarkerRoot);
    EXPECT_FALSE(marker.outsideArrow->IsHidden());
    EXPECT_EQ(marker.outsideArrow->alpha.target, 1.0f);
    EXPECT_FLOAT_EQ(marker.outsideArrow->scale.target.x, 0.5f);
    EXPECT_EQ(marker.icon->alpha.current, 0.0f);
  }
  const vmath::Vector3 near = minimap_->markers[0].outsideArrow->translation.target;
  const vmath::Vector4 projected = minimap_->camera.WorldToScreen(vmath::Vector3(102.0f, 0.0f, 0.0f) * minimap_->scale.current);
  EXPECT_FLOAT_EQ(near.x, projected.x * 256.0f);
  EXPECT_FLOAT_EQ(near.y, projected.y * 256.0f);
  EXPECT_LT(std::hypot(near.x - w, near.y - h), w);
  const vmath::Vector3 far = minimap_->markers[1].outsideArrow->translation.target;
  EXPECT_NEAR(std::hypot(far.x - w, far.y - h), w, 1e-3f);
  // The markers' removal takes the arrows off the HUD.
  const uint64_t arrows = minimap_->hud->outsideMarkerRoot->children.GetCount();
  minimap_->ClearMapData();
  EXPECT_EQ(minimap_->hud->outsideMarkerRoot->children.GetCount(), arrows - 2);
}

}  // namespace
}  // namespace minimap_hud_test
