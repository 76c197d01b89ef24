// The field's hooks around events and battles: what a story event removes and withdraws, the
// camera after it and the cameras' reset, the map objects a battle fades and the blockers it
// lifts, the HUD element's close, the scene-animation release of an index beyond the players, and
// the map object lookup.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"
#include "core/scene/scene_animation_player.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace fieldmap_event_hooks_test {
namespace {

using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::ObjectActor;

// Calls the field's event and battle hooks directly and reads the state they leave behind, with no
// frame run in between, so what is checked is flags, queues and fade targets rather than finished
// motion. The helpers build map objects and look points; a test that needs an object in one of the
// field's battle lists pushes it there itself. Managers the hooks reach through a global instance
// are locals of the test, so they are installed before the hook runs and withdrawn before the test
// returns.
class EventHooksTest : public map_test::MapCommandFixture {
 protected:
  // The object joins the scene only, not flaggedObjects or blockerObjects. Its flags are set
  // before it is added, and the tests never delete it.
  ObjectActor* AddObject(const char* name, uint32_t flags) {
    auto* object = new ObjectActor();
    object->SetName(name);
    object->objectFlags = flags;
    scene_->AddActor(object, vrx::kSceneAddNoNode);
    return object;
  }
  // The marker is checked here because a point that never had one would make the later withdrawal
  // checks pass for nothing.
  LookPoint* AddLookPoint(const char* name, uint32_t type) {
    LookPoint* point = field_->CreateLookPoint(name, vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    point->lp_type = type;
    point->fade_dist = 5.0f;
    point->ShowMarker(3);
    EXPECT_NE(point->marker, nullptr);
    return point;
  }
  // Compares pointers only and never reads the point asked about, so it can also be called after
  // an event has removed that point.
  bool Listed(const LookPoint* point) const {
    for (const LookPoint* entry : field_->runtimeLookPoints) {
      if (entry == point) return true;
    }
    return false;
  }
};

TEST_F(EventHooksTest, AStoryEventRemovesFieldItemPointsAndOtherEventsOnlyWithdrawMarkers) {
  struct Case {
    uint32_t kind;
    bool itemRemoved;
  };
  tenvo::ui::Manager ui;
  tenvo::ui::Manager::SetInstance(&ui);
  // Kind 2 withdraws both markers and keeps both points; kind 1 also takes the item point off the
  // list.
  for (const Case& c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.kind);
    LookPoint* item = AddLookPoint("item", LookPoint::kTypeFieldItem);
    LookPoint* plain = AddLookPoint("plain", LookPoint::kTypeNormal);
    // The event clears the point's own pointer, so the icon is remembered here to see that it is
    // closing rather than already gone.
    const tenvo::ui::CharaIcon* marker = plain->marker;
    field_->OnEventBegin(c.kind, false);
    EXPECT_EQ(plain->marker, nullptr);
    EXPECT_EQ(item->marker, nullptr);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->state, tenvo::ui::CharaIcon::kStateClosing);
    EXPECT_TRUE(Listed(plain));
    EXPECT_EQ(Listed(item), !c.itemRemoved);
    bool queued = false;
    // The item leaves the field's list at once, but its removal from the scene is only queued.
    for (const vrx::Actor* actor : field_->pendingSceneRemovals) queued |= actor == item;
    EXPECT_EQ(queued, c.itemRemoved);
    // After kind 1 the event has already removed the item, so destroying it here would be a second
    // removal. Both points must be gone before the next round adds its own.
    if (!c.itemRemoved) field_->DestroyLookPoint(item);
    field_->DestroyLookPoint(plain);
  }
  tenvo::ui::Manager::SetInstance(nullptr);
}

TEST_F(EventHooksTest, AStoryEventEndPutsTheCameraBackAtTheMapsValues) {
  field_->fieldCamera.SetAtOnce(17.0f, vmath::Vector3(3.0f, 4.0f, 0.0f), 0.9f);
  // Starts at 0 so that the 1 expected after the story event can only come from the hook.
  field_->cutBlendFactor = 0.0f;
  // Another kind leaves the camera alone.
  field_->OnEventEnd(2, false);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, 17.0f);
  field_->OnEventEnd(1, false);
  EXPECT_FLOAT_EQ(field_->fieldCamera.charaDistance.current, tenvo::fieldmap::GetCameraCharaDistance());
  EXPECT_FLOAT_EQ(field_->fieldCamera.lookOffset.current.x, scene_->currentSettings.lookOffsetX);
  EXPECT_FLOAT_EQ(field_->cutBlendFactor, 1.0f);
  EXPECT_TRUE(field_->playerLight.disable);
}

// After events of kinds 4 and 6 the battle's place display hears the place again and the place's
// scenario flag follows its letter again.
TEST_F(EventHooksTest, TheEndOfSomeEventsShowsThePlaceNameAndSetsThePlacesFlagAgain) {
  tenvo::battle::Manager* kept = tenvo::battle::Manager::GetInstance();
  tenvo::battle::Manager battles;
  // Declared after the battle manager, so it is destroyed first; that is why the manager's pointer
  // to it is cleared at the end.
  tenvo::battle::Hud hud;
  battles.hud = &hud;
  tenvo::battle::Manager::SetInstance(&battles);
  tenvo::datatable::PlaceTableData place{};
  place.id = 3;
  place.displayName = "Harbour";
  place.letters = tenvo::datatable::kPlaceLetterA;
  field_->currentPlace = &place;
  for (const auto& [kind, shown] : {std::pair{2u, false}, std::pair{4u, true}, std::pair{6u, true}}) {
    // Both results are wiped each round, otherwise what kind 4 leaves would let kind 6 pass
    // without doing anything.
    hud.placeName = tenvo::battle::Hud::PlaceName{};
    scripts_->ClearScenarioFlag(tenvo::fieldmap::kPlaceScenarioFlag);
    field_->OnEventEnd(kind, false);
    EXPECT_EQ(hud.placeName.lastArea == &place, shown) << kind;
    EXPECT_EQ(scripts_->GetScenarioFlag(tenvo::fieldmap::kPlaceScenarioFlag), shown) << kind;
  }
  // A place without the letter clears the flag.
  place.letters = 0;
  // Set beforehand so that a false result shows the event cleared the flag, not that it was never
  // set.
  scripts_->SetScenarioFlag(tenvo::fieldmap::kPlaceScenarioFlag);
  field_->OnEventEnd(4, false);
  EXPECT_FALSE(scripts_->GetScenarioFlag(tenvo::fieldmap::kPlaceScenarioFlag));
  // The place is a local of this test, so the field must not keep pointing at it.
  field_->currentPlace = nullptr;
  battles.hud = nullptr;
  tenvo::battle::Manager::SetInstance(kept);
}

TEST_F(EventHooksTest, AStoryEventEndResetsTheCamerasUnlessItsViewIsHandedOn) {
  using tenvo::camera::Manager;
  Manager cameras;
  Manager::SetInstance(&cameras);
  field_->InstallCameras();
  // Handed on, the three flags, the shake and the pushed state all stay. Not handed on, only the
  // update flag is left, the shake stops and the state stack is empty.
  for (const bool handedOn : {true, false}) {
    SCOPED_TRACE(handedOn);
    // A cutscene held the camera and shook it; the field camera was pushed a state.
    cameras.flags = Manager::kFlagUpdateEnabled | Manager::kFlagExternalCamera | Manager::kFlagExternalCollision;
    cameras.shakes[1].duration = 3.0f;
    field_->fieldCamera.PushState();
    field_->OnEventEnd(1, handedOn);
    EXPECT_EQ(cameras.flags == Manager::kFlagUpdateEnabled, !handedOn);
    EXPECT_EQ(cameras.shakes[1].IsActive(), handedOn);
    EXPECT_EQ(field_->fieldCamera.states.IsEmpty(), !handedOn);
    // The handed-on round leaves its pushed state behind; without this the second round would
    // start with two.
    field_->fieldCamera.ClearStates();
  }
  cameras.controllers[0] = cameras.controllers[1] = nullptr;
  Manager::SetInstance(nullptr);
}

TEST_F(EventHooksTest, ABattleFadesOutExactlyTheObjectsThatHideAndBringsThemBack) {
  struct Entry {
    const char* name;
    uint32_t flags;
    bool fades;
  };
  // Only the first entry fades: being already hidden or disabled rules an object out, and the
  // battle-type flag alone does not count here.
  const Entry entries[] = {
      {"hides", ObjectActor::kFlagHideInBattle, true},
      {"hidden", ObjectActor::kFlagHideInBattle | ObjectActor::kFlagHidden, false},
      {"disabled", ObjectActor::kFlagHideInBattle | ObjectActor::kFlagDisabled, false},
      {"other", ObjectActor::kFlagHideInBattleType, false},
  };
  std::vector<std::pair<ObjectActor*, bool>> objects;
  for (const Entry& entry : entries) {
    ObjectActor* object = AddObject(entry.name, entry.flags);
    field_->flaggedObjects.PushBack(object);
    objects.emplace_back(object, entry.fades);
  }
  // Without flag 0x8 nothing fades. The leader is in the turn battle's mode while it lasts and
  // armed after it.
  field_->PrepareFieldForBattle(0);
  EXPECT_EQ(field_->player.mode, tenvo::fieldmap::Player::kModeTurnBattle);
  for (const auto& [object, fades] : objects) EXPECT_EQ(object->objectFlags & ObjectActor::kFlagHiddenForBattle, 0u);
  field_->RestoreFieldAfterBattle(0);
  EXPECT_EQ(field_->player.mode, tenvo::fieldmap::Player::kModeArmed);
  field_->PrepareFieldForBattle(Manager::kBattleHideObjects);
  for (const auto& [object, fades] : objects) {
    SCOPED_TRACE(object->GetName());
    EXPECT_EQ((object->objectFlags & ObjectActor::kFlagHiddenForBattle) != 0, fades);
    // The target is read, not the current alpha, since no frame runs to move the fade along.
    EXPECT_FLOAT_EQ(object->alpha.target, fades ? 0.0f : 1.0f);
  }
  // Restored with 0 although the battle was prepared with the hide flag: the objects come back
  // whatever the argument says.
  field_->RestoreFieldAfterBattle(0);
  for (const auto& [object, fades] : objects) {
    SCOPED_TRACE(object->GetName());
    EXPECT_EQ(object->objectFlags & ObjectActor::kFlagHiddenForBattle, 0u);
    EXPECT_FLOAT_EQ(object->alpha.target, 1.0f);
  }
  field_->flaggedObjects.RemoveAll();
}

TEST_F(EventHooksTest, BlockersSwapTheirCollisionFlagForTheBattle) {
  ObjectActor* blocker = AddObject("blocker", ObjectActor::kFlagNoCollision);
  ObjectActor* open = AddObject("open", 0);
  field_->blockerObjects.PushBack(blocker);
  field_->blockerObjects.PushBack(open);
  field_->PrepareFieldForBattle(0);
  // The whole flag word is compared, so the no-collision flag must be gone and the lifted flag
  // must stand in its place. That mark tells the restore which objects get their flag back; the
  // open one carries neither and must not gain one.
  EXPECT_EQ(blocker->objectFlags, ObjectActor::kFlagBattleCollisionLifted);
  EXPECT_EQ(open->objectFlags, 0u);
  field_->RestoreFieldAfterBattle(1);
  EXPECT_EQ(blocker->objectFlags, ObjectActor::kFlagNoCollision);
  EXPECT_EQ(open->objectFlags, 0u);
  field_->blockerObjects.RemoveAll();
}

// Global because RecordChange ignores its context pointer; cleared before each case.
std::vector<std::pair<int32_t, int32_t>> g_changes;
void RecordChange(void*, int32_t oldState, int32_t newState) { g_changes.emplace_back(oldState, newState); }

TEST_F(EventHooksTest, ClosingTheHudElementTellsItOnceAndAClosedOneNothing) {
  struct Case {
    int32_t state;
    bool answer;
    bool told;
  };
  // State 0 answers false and stays 0; state 3 is already closed and answers true silently; state
  // 1 moves to 3 and reports the single change 1 to 3.
  for (const Case& c : {Case{0, false, false}, Case{3, true, false}, Case{1, true, true}}) {
    SCOPED_TRACE(c.state);
    g_changes.clear();
    field_->fieldHudElement.state = c.state;
    field_->fieldHudElement.onStateChange = &RecordChange;
    EXPECT_EQ(field_->CloseFieldHudElement(), c.answer);
    EXPECT_EQ(field_->fieldHudElement.state, c.state == 0 ? 0 : 3);
    using Changes = std::vector<std::pair<int32_t, int32_t>>;
    const Changes expected = c.told ? Changes{{c.state, 3}} : Changes{};
    EXPECT_EQ(g_changes, expected);
  }
}

TEST_F(EventHooksTest, SceneAnimationIndicesBeyondThePlayersAndEmptyObjectNamesFindNothing) {
  // The count itself is the first index past the end. Nothing is expected of these two calls
  // except that they return without touching a player.
  field_->ReleaseMayaScene(Manager::kMayaScenePlayerCount, true);
  field_->ReturnMayaSceneCamera(Manager::kMayaScenePlayerCount + 3);
  // An object with an empty name is really in the scene, so a lookup that simply compared names
  // would find it for "".
  AddObject("", 0);
  ObjectActor* named = AddObject("gate", 0);
  EXPECT_EQ(field_->FindObject(""), nullptr);
  EXPECT_EQ(field_->FindObject(nullptr), nullptr);
  EXPECT_EQ(field_->FindObject("gate"), named);
}

TEST_F(EventHooksTest, ASceneGivingItsCameraBackReturnsTheScriptScreenItDroveToItsOwnCameraData) {
  // A screen's target and constants need a device.
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  using tenvo::graphics::OffScreenRenderer;
  OffScreenRenderer offScreen;
  OffScreenRenderer::SetInstance(&offScreen);
  vrx::MayaScenePlayer scene;
  constexpr uint32_t kDirect = OffScreenRenderer::kOptionDirectCamera;
  for (uint32_t screen : {5u, 6u}) {
    ASSERT_EQ(offScreen.CreateScreen(32, 32, screen), static_cast<int32_t>(screen));
    // Both screens start with the option on, so screen 6 keeping it shows that only the screen
    // whose camera the scene held is changed.
    offScreen.SetOptions(screen, kDirect, true);
  }
  // The scene drove screen 5's camera; screen 6 is another user's.
  scene.SetCamera(offScreen.GetImpl().GetCamera(5));
  field_->mayaScenePlayers[0] = &scene;
  field_->ReturnMayaSceneCamera(0);
  // The player is a local lent to slot 0, so the slot is emptied before it goes out of scope.
  field_->mayaScenePlayers[0] = nullptr;
  EXPECT_EQ(offScreen.GetScreen(5)->options & kDirect, 0u);
  EXPECT_EQ(offScreen.GetScreen(6)->options & kDirect, kDirect);
  OffScreenRenderer::SetInstance(nullptr);
}

}  // namespace
}  // namespace fieldmap_event_hooks_test
