// The event box, look point and minimap map commands: flag switches and the colliders that follow
// them, touch functions, placing the leader at an entry box, look point switches, box indices by
// name, and the minimap log with the minimap's node display.
#include "script/field/script_command_eventbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/math/vrx_math.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"

namespace script_command_eventbox_test {
namespace {

using tenvo::fieldmap::EventBox;
using tenvo::savedata::MiniMapLog;
using vrx::kPi;

class EventBoxCommandTest : public map_test::MapCommandFixture {
 protected:
  void SetUp() override {
    MapCommandFixture::SetUp();
    save_ = std::make_unique<tenvo::savedata::Manager>();
    tenvo::savedata::Manager::SetInstance(save_.get());
    minimap_ = std::make_unique<tenvo::minimap::Manager>();
    tenvo::minimap::Manager::SetInstance(minimap_.get());
  }
  void TearDown() override {
    tenvo::minimap::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    field_->eventBoxes.RemoveAll();
    field_->runtimeLookPoints.RemoveAll();
    MapCommandFixture::TearDown();
  }
  EventBox* AddBox(const char* name, uint32_t type, uint32_t flags = 0) {
    boxes_.push_back(std::make_unique<EventBox>());
    EventBox* box = boxes_.back().get();
    box->SetName(name);
    box->event_type = type;
    box->flag = flags;
    box->collider = new vrx::SphereCollider();
    field_->eventBoxes.PushBack(box);
    return box;
  }
  static std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

  std::unique_ptr<tenvo::savedata::Manager> save_;
  std::unique_ptr<tenvo::minimap::Manager> minimap_;
  std::vector<std::unique_ptr<EventBox>> boxes_;
};

TEST_F(EventBoxCommandTest, FlagCommandsSwitchTheirBitAndTheColliderFollows) {
  EventBox* box = AddBox("exit", EventBox::kTypeEntry, EventBox::kFlagSolid | EventBox::kFlagExitIcon);
  box->ApplyFlags();
  ASSERT_TRUE(box->IsColliderMain());

  // One argument: a missing enable means off, the box is disabled and stands no more.
  Start(3, {Quoted("exit")});
  EXPECT_NE(box->flag & EventBox::kFlagNotLive, 0u);
  EXPECT_FALSE(box->IsColliderMain());
  EXPECT_EQ(box->collider->mask, 0u);
  Start(3, {Quoted("exit"), "1"});
  EXPECT_EQ(box->flag & EventBox::kFlagNotLive, 0u);
  EXPECT_TRUE(box->IsColliderMain());

  struct Case {
    uint32_t index;
    uint32_t bit;
  };
  for (const Case& c : {Case{34, EventBox::kFlagStaticWall}, Case{35, EventBox::kFlagWall},
                        Case{72, EventBox::kFlagNoExitLabel}}) {
    SCOPED_TRACE(c.index);
    Start(c.index, {Quoted("exit"), "1"});
    EXPECT_NE(box->flag & c.bit, 0u);
    Start(c.index, {Quoted("exit"), "0"});
    EXPECT_EQ(box->flag & c.bit, 0u);
  }

  // A static wall collides as a static wall even while the box is disabled.
  Start(3, {Quoted("exit"), "0"});
  Start(34, {Quoted("exit"), "1"});
  EXPECT_TRUE(box->IsColliderMain());
  EXPECT_EQ(box->collider->group, EventBox::kWallGroup);
  EXPECT_EQ(box->collider->mask, EventBox::kWallMask);
  EXPECT_EQ(box->collider->category, vrx::Collider::kCategoryStatic);

  const uint32_t before = box->flag;
  Start(34, {Quoted("nothing"), "0"});
  EXPECT_EQ(box->flag, before);
}

TEST_F(EventBoxCommandTest, MapExitIconOnTheMinimapFollowsTheBoxFlags) {
  EventBox* exit = AddBox("exit", EventBox::kTypeEntry, EventBox::kFlagExitIcon);
  AddBox("closed", EventBox::kTypeEntry, EventBox::kFlagExitIcon | EventBox::kFlagNotLive);
  AddBox("plain", EventBox::kTypeEntry);
  AddBox("fishing", EventBox::kTypeFishing, EventBox::kFlagExitIcon);
  const auto frame = [this] {
    tenvo::UpdateContext context;
    field_->Update(context);
  };
  const auto& markers = minimap_->markers;
  // The minimap follows its markers once the map's items are set up, while there is a player.
  minimap_->SetupMapItems();
  tenvo::chara::Actor player;
  field_->player.chara = &player;

  // The map load gives the live, flagged map exit its icon, once however often it runs.
  field_->SetupLoadedMap();
  field_->SetupLoadedMap();
  ASSERT_EQ(markers.GetCount(), 1u);
  EXPECT_EQ(markers[0].adapter, &exit->iconAdapter);
  EXPECT_EQ(markers[0].iconId, 415);

  // Disabled with one argument, the box hides its icon from the next frame on.
  Start(3, {Quoted("exit")});
  frame();
  EXPECT_EQ(markers[0].iconId, 0);
  Start(3, {Quoted("exit"), "1"});
  frame();
  EXPECT_EQ(markers[0].iconId, 415);
  exit->flag &= ~EventBox::kFlagExitIcon;
  frame();
  EXPECT_EQ(markers[0].iconId, 0);

  // A box that goes takes its marker with it; leaving the map drops the markers.
  exit->flag |= EventBox::kFlagExitIcon;
  field_->eventBoxes.RemoveAll();
  boxes_.clear();
  frame();
  EXPECT_TRUE(markers.IsEmpty());
  AddBox("next", EventBox::kTypeEntry, EventBox::kFlagExitIcon);
  field_->SetupLoadedMap();
  EXPECT_EQ(markers.GetCount(), 1u);
  field_->ReleaseMapRegistries();
  EXPECT_TRUE(markers.IsEmpty());
  field_->player.chara = nullptr;
}

TEST_F(EventBoxCommandTest, TouchScriptStoresTheFunctionCutTo63AndTheThreadId) {
  EventBox* box = AddBox("wall", EventBox::kTypeOther);
  EXPECT_EQ(box->touchThread, -1);
  Start(36, {Quoted("wall"), Quoted("map.OnWall"), "-1"});
  EXPECT_STREQ(box->touchFunction.CStr(), "map.OnWall");
  EXPECT_EQ(box->touchThread, -1);
  const std::string longName(70, 'f');
  Start(36, {Quoted("wall"), Quoted(longName.c_str())});
  EXPECT_EQ(std::string(box->touchFunction.CStr()), longName.substr(0, 63));
  EXPECT_EQ(box->touchThread, 0);
  Start(36, {Quoted("wall"), Quoted(""), "3"});
  EXPECT_STREQ(box->touchFunction.CStr(), "");
  EXPECT_EQ(box->touchThread, 3);
}

TEST_F(EventBoxCommandTest, PlaceLeaderAtEntryTakesAnIndexAndOnlyEntryBoxes) {
  tenvo::chara::Actor leader;
  leader.GetTransform()->position = vmath::Vector3(1.0f, 1.0f, 1.0f);
  field_->player.chara = &leader;
  AddBox("wall", EventBox::kTypeOther);
  EventBox* entry = AddBox("entry", EventBox::kTypeEntry);
  // The box at (10, 0, 20) turned 90 degrees: its x axis points to -z, its z axis to +x.
  entry->GetTransform()->worldMatrix =
      vmath::Matrix4(vmath::Quat(0.0f, std::sin(kPi / 4.0f), 0.0f, std::cos(kPi / 4.0f)),
                     vmath::Vector3(10.0f, 0.0f, 20.0f));
  entry->exit.entry_z = 2.0f;
  entry->exit.entry_r = kPi / 2.0f;

  for (const char* index : {"2", "-1", "0"}) {
    Start(37, {index});  // beyond the list, negative, not an entry box
    EXPECT_FLOAT_EQ(leader.GetTransform()->position.x, 1.0f);
  }
  Start(37, {"1"});
  EXPECT_NEAR(leader.GetTransform()->position.x, 12.0f, 1e-5f);
  EXPECT_NEAR(leader.GetTransform()->position.z, 20.0f, 1e-5f);
  EXPECT_NEAR(leader.GetTransform()->previousPosition.x, 12.0f, 1e-5f);
  // Facing +x (yaw 90 degrees) plus the entry rotation: yaw 180 degrees.
  EXPECT_NEAR(std::fabs(leader.GetTransform()->rotation.y), 1.0f, 1e-5f);
  EXPECT_NEAR(leader.GetTransform()->rotation.w, 0.0f, 1e-5f);

  // An entry point on the centre faces along the box's forward axis.
  entry->exit.entry_z = 0.0f;
  entry->exit.entry_r = 0.0f;
  EXPECT_NEAR(entry->GetEntryYaw(), kPi / 2.0f, 1e-5f);
  field_->player.chara = nullptr;
}

TEST_F(EventBoxCommandTest, LookPointEnableSwitchesBothFlagsAndAShopWithoutTablesIsNone) {
  tenvo::fieldmap::LookPoint point;
  point.SetName("sign");
  field_->runtimeLookPoints.PushBack(&point);
  Start(61, {Quoted("sign")});
  EXPECT_FALSE(point.IsLive());
  EXPECT_NE(point.GetFlags() & vrx::kActorNoUpdate, 0u);
  Start(61, {Quoted("sign"), "1"});
  EXPECT_TRUE(point.IsLive());
  EXPECT_EQ(point.GetFlags() & vrx::kActorNoUpdate, 0u);
  Start(42, {Quoted("sign"), "3"});
  EXPECT_EQ(point.shopRow, nullptr);
}

TEST_F(EventBoxCommandTest, EventBoxIndexByNameOrByTheRunningFunction) {
  AddBox("a", EventBox::kTypeOther);
  AddBox("Main", EventBox::kTypeOther);
  AddBox("a", EventBox::kTypeOther);
  EXPECT_EQ(Call(83, {Quoted("a")}).GetInt(), 0);
  EXPECT_EQ(Call(83, {Quoted("")}).GetInt(), 1);  // the test's function is "Main"
  EXPECT_EQ(Call(83, {Quoted("b")}).GetInt(), -1);
  field_->eventBoxes.RemoveAll();
  EXPECT_EQ(Call(83, {Quoted("a")}).GetInt(), -1);
}

TEST_F(EventBoxCommandTest, MiniMapLogRefusesBadNodesAndKeyZeroAndZeroesAClaimedEntry) {
  MiniMapLog& log = save_->miniMapLog;
  // A stale free entry keeps bytes from before; a new key claiming it starts clean.
  log.entries[0].visited[7] = 1;
  Start(59, {"100", "3"});
  EXPECT_EQ(log.entries[0].key, 100);
  EXPECT_EQ(log.entries[0].visited[7], 0);
  EXPECT_EQ(Call(60, {"100", "3"}).GetInt(), 1);

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"100", "204"}, {"100", "-1"}, {"0", "5"}}) {
    Start(59, args);
  }
  EXPECT_EQ(log.entries[1].key, 0);
  EXPECT_EQ(Call(60, {"100", "204"}).GetInt(), 0);
  EXPECT_EQ(Call(60, {"555", "203"}).GetInt(), 0);  // a key never logged
  EXPECT_EQ(Call(60, {"0", "0"}).GetInt(), 0);

  // A full log refuses new keys and keeps the old ones.
  for (uint32_t i = 1; i < MiniMapLog::kEntryCount; ++i) log.entries[i].key = static_cast<int32_t>(1000 + i);
  EXPECT_FALSE(log.SetVisited(42, 1));
  EXPECT_TRUE(log.SetVisited(100, 4));
}

TEST_F(EventBoxCommandTest, VisitClearAndShowDriveTheLoadedMinimapNodes) {
  // Maps of places 100 and 101 share one model; place 102's has another. Each has regions 9 and
  // 10. The models are only compared: none is loaded, and they are let go before the maps.
  vrx::Model* const town = reinterpret_cast<vrx::Model*>(0x10);
  vrx::Model* const field = reinterpret_cast<vrx::Model*>(0x20);
  for (const auto& [place, model] : std::vector<std::pair<uint32_t, vrx::Model*>>{{100, town}, {101, town}, {102, field}}) {
    auto* map = new tenvo::minimap::MapData();
    map->placeFound = true;
    map->place.id = place;
    map->model = model;
    for (int32_t number : {9, 10}) {
      tenvo::minimap::NodeRegion region;
      region.number = number;
      map->nodes.PushBack(region);
    }
    minimap_->maps.PushBack(map);
  }
  const auto fade = [this](uint32_t map, uint32_t region) { return minimap_->maps[map]->nodes[region].fade.current; };

  Start(59, {"100", "9"});
  EXPECT_EQ(fade(0, 0), 1.0f);
  EXPECT_EQ(fade(1, 0), 1.0f);  // shares the model
  EXPECT_EQ(fade(2, 0), 0.0f);

  Start(58, {"100", "9", "0"});
  EXPECT_EQ(fade(0, 0), 0.0f);
  EXPECT_EQ(minimap_->maps[0]->nodes[0].shown, 0);
  Start(58, {"100", "9", "1"});
  EXPECT_EQ(fade(0, 0), 1.0f);

  Start(80, {"100", "9"});
  EXPECT_EQ(Call(60, {"100", "9"}).GetInt(), 0);
  EXPECT_EQ(fade(0, 0), 0.0f);
  EXPECT_EQ(minimap_->maps[0]->nodes[0].shown, 1);
  // A node that was never visited stays hidden when shown.
  Start(58, {"100", "10", "1"});
  EXPECT_EQ(fade(0, 1), 0.0f);
  for (tenvo::minimap::MapData* map : minimap_->maps) map->model = nullptr;
}

}  // namespace
}  // namespace script_command_eventbox_test
