// The minimap's overlays over the field bench and the sample minimap layout: the trail written from
// the save data's ring (newest first, fading to the oldest, a ring out of range drawing nothing),
// the camera fan aimed by the field camera and capped at 0.7, and the far-player icon that only the
// open map menu shows on overview maps.
#include "minimap/hud/minimap_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "chara/actor/chara_actor.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/hud/minimap_hud_frame.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_position_trail.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/sample_content.h"

namespace minimap_overlays_test {
namespace {

using tenvo::minimap::Manager;
using tenvo::minimap::Menu;
using tenvo::minimap::OverlayView;

constexpr float kFrame = 1.0f / 60.0f;

class MinimapOverlaysTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "minimap", tenvo::minimap::HudFrame::kLayoutId, &error)) << error;
    WriteTexture("icons", 80, 352);
    icons_ = cache_->LoadTexture("icons", 0);
    ui_->SetIconSlot(0, icons_, 8.0f);
    minimap_ = std::make_unique<Manager>();
    minimap_->Initialize(1.0f);
    player_.GetTransform()->position = vmath::Vector3(4.0f, 1.0f, 2.0f);
    Field().player.chara = &player_;
    save_->positionTrail.Clear();
    minimap_->SetupMapItems();
  }
  void TearDown() override {
    Field().player.chara = nullptr;
    minimap_.reset();
    ui_->SetIconSlot(0, nullptr, 0.0f);
    if (icons_ != nullptr) cache_->Release(icons_);
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    FieldBench::TearDown();
  }
  void Update(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      minimap_->Update(kFrame);
      ui_->Update(kFrame);
    }
  }
  void Record(uint32_t points) {
    for (uint32_t i = 0; i < points; ++i) save_->RecordPositionTrail(vmath::Vector3(static_cast<float>(i), 0.0f, 0.0f));
  }
  // A map of the scene's block at index 0, an overview map when its place row has flag 0x20.
  void AddMap(bool overview) {
    WriteNodeModel("mm_a", {"map0"}, {}, "{}");
    scene_.settings.minimap.filename = "mm_a";
    scene_.settings.minimap.minimapId = minimap_->AddFieldMap("mm_a", &scene_);
    ASSERT_EQ(scene_.settings.minimap.minimapId, 0);
    tenvo::minimap::MapData& map = *minimap_->maps[0];
    map.placeFound = true;
    map.place.id = 5;
    map.place.letters = overview ? tenvo::minimap::kPlaceFlagOverview : 0;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<Manager> minimap_;
  vrx::Texture* icons_ = nullptr;
  tenvo::chara::Actor player_;
  tenvo::fieldmap::Scene scene_;
};

TEST_F(MinimapOverlaysTest, TheTrailDrawsTheRingNewestFirstFadingTowardsTheOldest) {
  vrx::ui::VertexSprite* trail = minimap_->trail;
  ASSERT_NE(trail, nullptr);
  // The index list refuses any index of 100 or more, so a made trail never names one.
  EXPECT_EQ(trail->GetVertexCount(), tenvo::minimap::kTrailVertexCount);
  EXPECT_EQ(trail->topology, 1);
  EXPECT_EQ(trail->texture, icons_);
  const struct {
    uint32_t points;
    int32_t indices;
  } cases[] = {{1, 0}, {4, 6}, {5, 8}, {100, 198}, {130, 198}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    save_->positionTrail.Clear();
    Record(c.points);
    Update();
    EXPECT_EQ(trail->indexLimit, c.indices);
    const float* positions = trail->GetPositions();
    const float* colors = trail->GetColors();
    EXPECT_EQ(positions[0], static_cast<float>(c.points - 1));  // vertex 0 is the newest point
    EXPECT_EQ(colors[3], 1.0f);
    if (c.points == 4) {
      EXPECT_EQ(positions[3 * 2], 1.0f);
      EXPECT_FLOAT_EQ(colors[4 * 2 + 3], 0.875f);
      EXPECT_FLOAT_EQ(colors[4 * 2], 0.23137255f);
      EXPECT_FLOAT_EQ(colors[4 * 2 + 1], 0.64705884f);
      EXPECT_FLOAT_EQ(colors[4 * 2 + 2], 0.49411765f);
    }
    if (c.points >= 100) {
      EXPECT_NEAR(colors[4 * 99 + 3], 1.0f - std::pow(0.99f, 3.0f), 1e-6f);
    }
  }

  // A point saved in the frame moves the whole line by one slot.
  save_->positionTrail.Clear();
  Record(3);
  Update();
  save_->RecordPositionTrail(vmath::Vector3(10.0f, 0.0f, 0.0f));
  Update();
  EXPECT_EQ(trail->GetPositions()[0], 10.0f);
  EXPECT_EQ(trail->GetPositions()[3], 2.0f);
  EXPECT_EQ(trail->indexLimit, 6);

  // A ring stored out of range reads as empty: nothing is drawn and nothing outside it is read.
  save_->positionTrail.next = 250;
  save_->positionTrail.count = 300;
  Update();
  EXPECT_EQ(trail->indexLimit, 0);
}

TEST_F(MinimapOverlaysTest, TheFanFollowsThePlayerAndTheCameraYawAndNeverPassesPointSeven) {
  // No minimap map at all: the fan still aims where the camera looks.
  ASSERT_TRUE(minimap_->maps.IsEmpty());
  vrx::ui::Item* fan = minimap_->cameraDir;
  ASSERT_NE(fan, nullptr);
  SetCamera(vmath::Vector3(0.0f, 5.0f, 0.0f), vmath::Vector3(1.0f, 5.0f, 0.0f));  // yaw pi/2
  Update(40);
  EXPECT_FLOAT_EQ(fan->alpha.current, 0.7f);
  EXPECT_EQ(fan->alpha.target, 0.7f);
  EXPECT_EQ(fan->translation.current.x, 4.0f);
  EXPECT_EQ(fan->translation.current.z, 2.0f);
  const vmath::Quat expected = vmath::Quat::RotationX(-vrx::kPi * 0.25f);  // (yaw - pi/2) is 0 about y
  EXPECT_NEAR(fan->rotation.current.x, expected.x, 1e-5f);
  EXPECT_NEAR(fan->rotation.current.y, expected.y, 1e-5f);
  EXPECT_NEAR(fan->rotation.current.w, expected.w, 1e-5f);
  EXPECT_FLOAT_EQ(fan->scale.current.x, 8.0f);

  // The height band while the menu is open, forced off on an overview map, and 0 seen from far.
  OverlayView view;
  view.menuOpen = true;
  view.menuTargetHeight = 0.0f;
  EXPECT_FLOAT_EQ(tenvo::minimap::CameraFanAlphaTarget(view, 5.0f, 3.0f, 8.0f), 0.6f);  // 1 - (5 - 3) / 5
  EXPECT_FLOAT_EQ(tenvo::minimap::CameraFanAlphaTarget(view, 20.0f, 3.0f, 8.0f), 0.0f);
  view.menuOnOverview = true;
  EXPECT_FLOAT_EQ(tenvo::minimap::CameraFanAlphaTarget(view, 20.0f, 3.0f, 8.0f), 0.7f);
  view.menuFar = true;
  EXPECT_FLOAT_EQ(tenvo::minimap::CameraFanAlphaTarget(view, 0.0f, 3.0f, 8.0f), 0.0f);
  EXPECT_FLOAT_EQ(tenvo::minimap::TrailAlphaTarget(view), 0.0f);
  view = OverlayView{};
  view.browsingOther = true;
  EXPECT_FLOAT_EQ(tenvo::minimap::CameraFanAlphaTarget(view, 0.0f, 3.0f, 8.0f), 0.0f);
}

TEST_F(MinimapOverlaysTest, TheFarPlayerIconShowsOnlyOnOverviewMapsOfTheOpenMenuSeenFromFar) {
  AddMap(true);
  vrx::ui::Sprite* icon = minimap_->farPlayerIcon;
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->name.CStr(), "far_player_icon");
  const vmath::Vector4 cell = ui_->GetIconCell(tenvo::minimap::kFarPlayerIconCell, 48.0f, 48.0f);
  EXPECT_EQ(icon->textureRect.x, cell.x);
  EXPECT_EQ(icon->textureRect.y, cell.y);
  EXPECT_GT(cell.y, 0.0f);
  Update(10);
  EXPECT_TRUE(icon->IsHidden());
  EXPECT_EQ(icon->alpha.current, 0.0f);

  minimap_->mapMenu = std::make_unique<Menu>();
  minimap_->mapMenu->ResetState(Menu::kStateMain);
  minimap_->mapMenu->maxDistance = 4000.0f;  // a region map's
  minimap_->mapMenu->distance.Set(1799.0f);
  Update(10);
  EXPECT_FALSE(icon->IsHidden());
  EXPECT_EQ(icon->alpha.current, 0.0f);
  minimap_->mapMenu->distance.Set(1800.0f);
  Update(6);  // 0.1 s
  EXPECT_FLOAT_EQ(icon->alpha.current, 1.0f);
  EXPECT_EQ(icon->translation.current.x, 4.0f);

  // Not an overview map: transparent at once; a closed menu hides it again.
  minimap_->maps[0]->place.letters = 0;
  Update();
  EXPECT_EQ(icon->alpha.current, 0.0f);
  minimap_->mapMenu.reset();
  Update();
  EXPECT_TRUE(icon->IsHidden());
}

}  // namespace
}  // namespace minimap_overlays_test
