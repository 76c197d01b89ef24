// The field's registry of map objects, plants and placed effects: which lists an actor joins by its
// type and flags, what comes with it (the heal machine's look point, the minimap icon) and what
// its unregistering clears.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/text/vrx_hash.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "minimap/minimap_manager.h"

namespace fieldmap_object_registry_test {
namespace {

// Turns a vector into something gtest can compare and print. The comparison is exact, so it suits
// values that are stored unchanged, not computed ones.
std::vector<float> Xyz(const vmath::Vector3& v) { return {v.x, v.y, v.z}; }

using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::ObjectActor;
using ObjectList = vrx::Array<ObjectActor*>;

// A behaviour that asks the minimap for an icon.
class IconBehavior : public tenvo::fieldmap::ObjectBehavior {
 public:
  // The icon id is fixed for the life of the behaviour, so each icon case needs an object of its
  // own.
  IconBehavior(ObjectActor* owner, int32_t icon) : ObjectBehavior(owner), icon_(icon) {}
  void Update(float) override {}
  bool HasMiniMapIcon() const override { return true; }
  int32_t GetMiniMapIconId() const override { return icon_; }

 private:
  int32_t icon_;
};

class ObjectRegistryTest : public map_test::MapCommandFixture {
 protected:
  void SetUp() override {
    MapCommandFixture::SetUp();
    field_->currentMapName = "m";
  }

  // Type and flags are set before the object is registered, since registering sorts it by them.
  // Adding it to the scene does not register it, and the tests never delete it themselves.
  ObjectActor* AddObject(uint32_t type, uint32_t flags) {
    auto* object = new ObjectActor();
    object->SetName("obj");
    object->SetObjectType(type);
    object->objectFlags = flags;
    scene_->AddActor(object, vrx::kSceneAddNoNode);
    return object;
  }

  // The names of the object lists that hold the object, each as often as it holds it.
  std::vector<std::string> ListsOf(const ObjectActor* object) {
    // Names come out in the order of this table, so expected lists must follow it: a door that
    // mirrors is {"door", "mirror"}. An object held twice by one list gives its name twice.
    const std::pair<const char*, const ObjectList*> lists[] = {
        {"door", &field_->doorObjects},       {"break", &field_->breakObjects},
        {"heal", &field_->healMachines},      {"type6", &field_->type6Objects},
        {"flagged", &field_->flaggedObjects}, {"mirror", &field_->mirrorObjects},
        {"blocker", &field_->blockerObjects},
    };
    std::vector<std::string> names;
    for (const auto& [name, list] : lists) {
      for (const ObjectActor* entry : *list) {
        if (entry == object) names.push_back(name);
      }
    }
    return names;
  }
};

TEST_F(ObjectRegistryTest, AnObjectJoinsTheListsOfItsTypeAndFlagsAndLeavesThemAllWhateverItsFlagsBecame) {
  struct Case {
    uint32_t type;
    uint32_t flags;
    std::vector<std::string> lists;
  };
  // The same hide flag acts differently by type: a door stays out of the flagged list, while type
  // 4 and the heal machine join it.
  const Case cases[] = {
      {ObjectActor::kKindDoor, ObjectActor::kFlagHideInBattleType, {"door"}},
      {ObjectActor::kKindDoor, ObjectActor::kFlagHideInBattle | ObjectActor::kFlagMirror, {"door", "mirror"}},
      {4, ObjectActor::kFlagHideInBattleType, {"flagged"}},
      {4, ObjectActor::kFlagHideInBattle | ObjectActor::kFlagSolidInBattle, {"flagged", "blocker"}},
      {ObjectActor::kKindType6, 0, {"type6"}},
      {ObjectActor::kKindHealMachine, ObjectActor::kFlagHideInBattleType, {"heal", "flagged"}},
      {ObjectActor::kKindTBox, ObjectActor::kFlagMirror | ObjectActor::kFlagSolidInBattle, {"mirror", "blocker"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " flags 0x" << std::hex << c.flags);
    ObjectActor* object = AddObject(c.type, c.flags);
    field_->RegisterObjectActor(object);
    EXPECT_EQ(ListsOf(object), c.lists);
    // Flags that change after registering do not keep it in any list.
    object->objectFlags = c.flags ^ (ObjectActor::kFlagHideInBattleType | ObjectActor::kFlagMirror | ObjectActor::kFlagSolidInBattle);
    // Set for each case, also for objects without the mirror flag, as the field must forget the
    // active mirror whichever object it is.
    field_->activeMirror = object;
    EXPECT_EQ(field_->UnregisterObjectActor(object), 0);
    EXPECT_TRUE(ListsOf(object).empty());
    EXPECT_EQ(field_->activeMirror, nullptr);
  }
}

TEST_F(ObjectRegistryTest, AHealMachineGetsItsBoundLookPointWhichGoesWithIt) {
  // Each row holds two strings, the key at byte 0 and the text at byte 8. The point's label is
  // looked up here through the hash of its key.
  LoadHolder(tenvo::datatable::kHolderText, "TextTableData", 16,
             {table_test::Row().Str(0, "TXT_HEAL_MACHINE").Str(8, "回復装置を使う")});
  ObjectActor* object = AddObject(ObjectActor::kKindHealMachine, 0);
  object->GetTransform()->position = vmath::Vector3(3.0f, 1.0f, -2.0f);
  field_->RegisterObjectActor(object);

  // The test sets no behaviour itself; it is there once registering is done, and the cast checks
  // that it is the heal machine's.
  auto* device = dynamic_cast<tenvo::fieldmap::HealMachineBehavior*>(object->behavior);
  ASSERT_NE(device, nullptr);
  LookPoint* point = device->lookPoint;
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(field_->runtimeLookPoints.GetCount(), 1u);
  EXPECT_EQ(field_->runtimeLookPoints[0], point);
  EXPECT_EQ(point->GetScene(), scene_);
  EXPECT_STREQ(point->GetName(), "");
  EXPECT_EQ(Xyz(point->GetTransform()->position), Xyz(vmath::Vector3(3.0f, 1.0f, -2.0f)));
  EXPECT_EQ(point->radius, 0.5f);
  EXPECT_EQ(point->height, 2.0f);
  EXPECT_EQ(point->lp_type, LookPoint::kTypeHealMachine);
  EXPECT_EQ(point->boundActor, object);
  // The marker position is an offset from the point, not a place in the world: the point stands at
  // (3, 1, -2) and the marker 1.2 above it.
  EXPECT_EQ(Xyz(point->markerPosition), Xyz(vmath::Vector3(0.0f, 1.2f, 0.0f)));
  EXPECT_EQ(point->labelKeyHash, vrx::NameHash("TXT_HEAL_MACHINE"));
  EXPECT_STREQ(point->GetText(), "回復装置を使う");

  // The player examining it forgets it when the device's cell unloads.
  field_->player.lookPoint = point;
  field_->UnregisterObjectActor(object);
  // Unregistering leaves the object and its behaviour alive, so device can still be read. Its link
  // has to be cleared because the point is gone.
  EXPECT_EQ(device->lookPoint, nullptr);
  EXPECT_TRUE(field_->runtimeLookPoints.IsEmpty());
  EXPECT_EQ(field_->player.lookPoint, nullptr);
  EXPECT_TRUE(ListsOf(object).empty());
}

TEST_F(ObjectRegistryTest, TheMapLoadRegistersTheScenesActorsOutsideTheGridCellsOnce) {
  std::vector<ObjectActor*> machines;
  // Registering a machine puts a new look point into the scene that is being registered. Several
  // machines are used so that the counts show one skipped or taken twice.
  for (int i = 0; i < 3; ++i) machines.push_back(AddObject(ObjectActor::kKindHealMachine, 0));
  ObjectActor* door = AddObject(ObjectActor::kKindDoor, 0);
  auto* effect = new vrx::VFXActor();
  scene_->AddActor(effect, vrx::kSceneAddNoNode);
  field_->SetupLoadedMap();
  EXPECT_EQ(field_->healMachines.GetCount(), machines.size());
  EXPECT_EQ(field_->runtimeLookPoints.GetCount(), machines.size());
  EXPECT_EQ(ListsOf(door), std::vector<std::string>{"door"});
  EXPECT_EQ(field_->playerLightEffects.GetCount(), 1u);
}

TEST_F(ObjectRegistryTest, LookPointsOfTypesTwoThreeAndFourBindOnlyTheirKindOfActor) {
  ObjectActor* object = AddObject(0, 0);
  tenvo::fieldmap::EventBox box;
  LookPoint point;
  for (uint32_t type : {LookPoint::kTypeHealMachine, LookPoint::kTypeTBox}) {
    point.lp_type = type;
    EXPECT_FALSE(point.Bind(&box));
    // In the second round the point is still bound to the object from the first, so this also
    // shows that a refused bind drops the earlier binding.
    EXPECT_EQ(point.boundActor, nullptr);
    EXPECT_TRUE(point.Bind(object));
  }
  // The climb type is the reverse of the two above: it takes the event box and refuses the object.
  point.lp_type = LookPoint::kTypeClimb;
  EXPECT_FALSE(point.Bind(object));
  EXPECT_TRUE(point.Bind(&box));
  point.lp_type = LookPoint::kTypeNormal;
  EXPECT_TRUE(point.Bind(object));
}

TEST_F(ObjectRegistryTest, PlacedEffectsAreListedAsOftenAsRegisteredAndOnlyWeedingPlantsJoin) {
  auto* effect = new vrx::VFXActor();
  scene_->AddActor(effect, vrx::kSceneAddNoNode);
  field_->RegisterObjectActor(effect);
  // Registering twice adds a second entry for the same effect, and the single unregister below
  // must remove both.
  field_->RegisterObjectActor(effect);
  ASSERT_EQ(field_->playerLightEffects.GetCount(), 2u);
  EXPECT_EQ(field_->playerLightEffects[0].actor, effect);
  EXPECT_EQ(field_->playerLightEffects[1].driveFlags, 0u);
  field_->UnregisterObjectActor(effect);
  EXPECT_TRUE(field_->playerLightEffects.IsEmpty());

  auto* weeding = new tenvo::fieldmap::PlantActor();
  weeding->flags |= tenvo::fieldmap::PlantActor::kFlagWeeding;
  auto* plain = new tenvo::fieldmap::PlantActor();
  for (tenvo::fieldmap::PlantActor* plant : {weeding, plain}) {
    scene_->AddActor(plant, vrx::kSceneAddNoNode);
    field_->RegisterObjectActor(plant);
  }
  ASSERT_EQ(field_->runtimeGrowPlants.GetCount(), 1u);
  EXPECT_EQ(field_->runtimeGrowPlants[0], weeding);
  // The flag that let the plant in is cleared first, so its removal cannot depend on it.
  weeding->flags = 0;
  field_->UnregisterObjectActor(weeding);
  EXPECT_TRUE(field_->runtimeGrowPlants.IsEmpty());
}

TEST_F(ObjectRegistryTest, UnregisteringClearsThePlayersTargetsAndTheCharasLinksToTheActor) {
  ObjectActor* object = AddObject(0, 0);
  ObjectActor* other = AddObject(0, 0);
  field_->RegisterObjectActor(object);
  LookPoint point;
  point.Bind(object);
  field_->player.lookPoint = &point;
  // These charas belong to the test and the field's list holds bare pointers, so the list is
  // emptied at the end before the unique_ptrs free them.
  auto linked = std::make_unique<tenvo::chara::Actor>();
  auto elsewhere = std::make_unique<tenvo::chara::Actor>();
  linked->mapObjectLink.target = object;
  // Each value differs from what a cleared link holds, so the reset shows: the weights return to 0
  // and 1, the position to the origin and the index to -1.
  linked->mapObjectLink.weights[0] = 0.5f;
  linked->mapObjectLink.weights[1] = 0.25f;
  linked->mapObjectLink.positions[1] = vmath::Vector3(1.0f, 2.0f, 3.0f);
  linked->mapObjectLink.index = 4;
  elsewhere->mapObjectLink.target = other;
  field_->charas.PushBack(linked.get());
  field_->charas.PushBack(elsewhere.get());

  field_->UnregisterObjectActor(object);
  EXPECT_EQ(point.boundActor, nullptr);
  // The look point only loses its binding and stays the player's target, since the actor that went
  // was not the point itself.
  EXPECT_EQ(field_->player.lookPoint, &point);
  const tenvo::chara::Actor::MapObjectLink& link = linked->mapObjectLink;
  EXPECT_EQ(link.target, nullptr);
  EXPECT_EQ(link.weights[0], 0.0f);
  EXPECT_EQ(link.weights[1], 1.0f);
  EXPECT_EQ(Xyz(link.positions[1]), Xyz(vmath::Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_EQ(link.index, -1);
  EXPECT_EQ(elsewhere->mapObjectLink.target, other);

  // The player's talk target is forgotten whatever the actor is.
  field_->player.talkTarget = linked.get();
  field_->UnregisterObjectActor(linked.get());
  EXPECT_EQ(field_->player.talkTarget, nullptr);
  // The point lives on this test's stack, so the player must not keep it after the test returns.
  field_->player.lookPoint = nullptr;
  field_->charas.RemoveAll();
}

TEST_F(ObjectRegistryTest, ADestroyedLookPointIsNoLongerThePlayersExamineTargetButAnotherStays) {
  // As a treasure box's point goes once its contents are taken, while the player examines it.
  LookPoint* examined = field_->CreateLookPoint("examined", vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  LookPoint* other = field_->CreateLookPoint("other", vmath::Vector3(5.0f, 0.0f, 0.0f), 1.0f, 1.0f);
  ASSERT_NE(examined, nullptr);
  ASSERT_NE(other, nullptr);
  field_->player.lookPoint = examined;
  // Destroying the other point first shows that the player's target is compared and not simply
  // cleared.
  field_->DestroyLookPoint(other);
  EXPECT_EQ(field_->player.lookPoint, examined);
  field_->DestroyLookPoint(examined);
  EXPECT_EQ(field_->player.lookPoint, nullptr);
  EXPECT_TRUE(field_->runtimeLookPoints.IsEmpty());
}

TEST_F(ObjectRegistryTest, AnObjectWhoseBehaviourWantsAnIconGetsOneMarkerUnlessItsIconIsHidden) {
  // It is handed to no one, yet the markers arrive in it, so it has to exist before the first
  // object is registered.
  tenvo::minimap::Manager minimap;
  struct Case {
    int32_t icon;
    bool marked;
  };
  for (const Case& c : {Case{402, true}, Case{-1, false}, Case{408, false}, Case{409, false}}) {
    SCOPED_TRACE(c.icon);
    ObjectActor* object = AddObject(0, 0);
    // The behaviour must be in place before registering, which is when it is asked for its icon.
    object->behavior = new IconBehavior(object, c.icon);
    field_->RegisterObjectActor(object);
    field_->RegisterObjectActor(object);
    uint32_t markers = 0;
    for (const tenvo::minimap::Marker& marker : minimap.markers) {
      // Markers of earlier rounds stay in the array as removed entries, so only live ones that
      // belong to this object are counted. Registering twice must still give one.
      if (marker.adapter == &object->miniMapIcon && marker.state != tenvo::minimap::Marker::kStateRemoved) ++markers;
    }
    EXPECT_EQ(markers, c.marked ? 1u : 0u);
    field_->UnregisterObjectActor(object);
    for (const tenvo::minimap::Marker& marker : minimap.markers) {
      if (marker.adapter == &object->miniMapIcon) {
        EXPECT_EQ(marker.state, tenvo::minimap::Marker::kStateRemoved);
      }
    }
    // Unregistering again finds nothing left to take away and must do no harm.
    field_->UnregisterObjectActor(object);
  }
  // Unregistering only marks a marker as removed. The entries leave the array in this update.
  minimap.Update(0.0f);
  EXPECT_TRUE(minimap.markers.IsEmpty());
}

}  // namespace
}  // namespace fieldmap_object_registry_test
