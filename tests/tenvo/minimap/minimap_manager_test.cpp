// The minimap manager as the field's HUD: its map-jump lists handed to the field, its frame run
// by the field's, the map's data released with the map, the links undone when it goes, and
// markers of icon adapters (their icon each frame, removed ones erased, the refused icon ids).
#include "minimap/minimap_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"

namespace minimap_manager_test {
namespace {

using tenvo::minimap::IconAdapter;
using tenvo::minimap::Manager;
using tenvo::minimap::Marker;

class FixedIcon : public IconAdapter {
 public:
  explicit FixedIcon(int32_t id) : IconAdapter(nullptr), id(id) {}
  int32_t GetIconId() const override { return id; }
  int32_t id;
};

class MinimapManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    // The markers follow their actors while the field has a player.
    field_->player.chara = &player_;
  }
  void TearDown() override {
    minimap_.reset();
    field_->player.chara = nullptr;
    tenvo::fieldmap::Manager::SetInstance(nullptr);
  }
  void Frame() { field_->Update(tenvo::UpdateContext{}); }

  tenvo::chara::Actor player_;
  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<Manager> minimap_;
};

TEST_F(MinimapManagerTest, OwnsTheMapJumpListsTheFieldReachesAndUnlinksWhenItGoes) {
  EXPECT_EQ(field_->mapJumpSpots, nullptr);
  minimap_ = std::make_unique<Manager>();
  EXPECT_EQ(field_->mapJumpSpots, &minimap_->mapJumpSpots);

  // The field's frame runs the minimap's, and leaving the map releases the minimap's map data.
  minimap_->SetupMapItems();
  FixedIcon icon(402);
  minimap_->AddAdapterMarker(&icon);
  icon.id = 405;
  Frame();
  ASSERT_EQ(minimap_->markers.GetCount(), 1u);
  EXPECT_EQ(minimap_->markers[0].iconId, 405);
  field_->ReleaseMapRegistries();
  EXPECT_FALSE(minimap_->ready);
  EXPECT_TRUE(minimap_->markers.IsEmpty());

  minimap_.reset();
  EXPECT_EQ(field_->mapJumpSpots, nullptr);
  EXPECT_EQ(field_->minimapLink.update, nullptr);
  Frame();  // nothing left to call
}

TEST_F(MinimapManagerTest, AdapterMarkersTakeTheirIconAndLeaveWithTheirAdapter) {
  minimap_ = std::make_unique<Manager>();
  minimap_->SetupMapItems();
  // -1, 408 and 409 make no marker; an adapter is listed once while its marker lives.
  for (int32_t refused : {-1, 408, 409}) {
    FixedIcon icon(refused);
    minimap_->AddAdapterMarker(&icon);
  }
  EXPECT_TRUE(minimap_->markers.IsEmpty());
  FixedIcon kept(0);
  minimap_->AddAdapterMarker(&kept);
  minimap_->AddAdapterMarker(&kept);
  ASSERT_EQ(minimap_->markers.GetCount(), 1u);
  {
    FixedIcon gone(411);
    minimap_->AddAdapterMarker(&gone);
    ASSERT_EQ(minimap_->markers.GetCount(), 2u);
  }
  // The destroyed adapter's marker is marked removed and erased by the next frame, untouched.
  EXPECT_EQ(minimap_->markers[1].state, Marker::kStateRemoved);
  kept.id = 415;
  minimap_->Update(0.0f);
  ASSERT_EQ(minimap_->markers.GetCount(), 1u);
  EXPECT_EQ(minimap_->markers[0].adapter, &kept);
  EXPECT_EQ(minimap_->markers[0].iconId, 415);
}

}  // namespace
}  // namespace minimap_manager_test
