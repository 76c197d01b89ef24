// The device map commands: the treasure-box sequence with both outcomes of the item-get dialog,
// opening and closing boxes, the healing device's set-up and its replay, door states and opening
// a door for a character, break objects set up from their table rows, fishing boxes, and the
// touch functions of wall boxes.
#include "script/system/script_command_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/text/vrx_hash.h"
#include "datatable/world/datatable_breakobject.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "item/item_manager.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/manager/ui_manager.h"

namespace script_command_device_test {
namespace {

using map_test::Thread;
using table_test::Row;
using tenvo::fieldmap::BreakObjectBehavior;
using tenvo::fieldmap::DoorBehavior;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::HealMachineBehavior;
using tenvo::fieldmap::LookPoint;
using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::TBoxBehavior;

// Arguments reach the script as source text, so a string needs its own quotes. An empty text gives
// a pair of quotes, which is an empty string argument and not a missing one.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// A treasure-box row of map "m": its contents as (item, count) values and mira, and the
// alternative ones behind scenario flag `alternativeFlag`.
Row TBoxRow(const char* name, const char* letters, const std::vector<uint64_t>& items, int32_t mira,
            uint16_t alternativeFlag = 0, const std::vector<uint64_t>& alternativeItems = {},
            int32_t alternativeMira = 0) {
  Row row;
  // The items are a flat list of pairs: {10, 2, 11, 3} stands for two of item 10 and three of item
  // 11. The first field is the map name, which has to match the field's current map for the row to
  // be found.
  row.Str(0, "m").Str(8, name).Flags(24, letters).U16Array(48, 56, items).I32(60, mira);
  // With the defaults the row has flag 0 and no alternative contents, so the boxes that leave
  // these out hand over their main contents.
  row.U16(64, alternativeFlag).U16Array(72, 80, alternativeItems).I32(84, alternativeMira);
  return row;
}

// The save data, items and screens are members of the fixture and are installed as the global
// instances, so the commands change the same objects that the tests read.
class DeviceCommandTest : public map_test::MapCommandFixture {
 protected:
  void SetUp() override {
    // The base has to come first, since the lines below use the scripts_ and field_ it provides.
    MapCommandFixture::SetUp();
    scripts_->Initialize();
    tenvo::savedata::Manager::SetInstance(save_.get());
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::item::Manager::ConnectSaveData(*save_);
    tenvo::ui::Manager::SetInstance(&screens_);
    // Table rows are looked up by map and object name together. Rows written with another map name
    // would not be found, and the objects would come up without their parameters.
    field_->currentMapName = "m";
  }
  void TearDown() override {
    // The instances are cleared while the members still exist, so no global pointer outlives the
    // object it points to.
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::item::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    // The tests put boxes of their own in this list, and those end with the test body, so the list
    // is emptied before the base takes the field down.
    field_->eventBoxes.RemoveAll();
    // The door tests point this at an actor that is a member of their fixture and is destroyed
    // after TearDown.
    field_->player.chara = nullptr;
    MapCommandFixture::TearDown();
  }

  // A map object of the behaviour kind in the field scene without flags, over a model instance
  // of a bare node tree (its update steps the behaviour), registered with the field map.
  ObjectActor* AddObject(const char* name, uint32_t kind) {
    auto* object = new ObjectActor();
    // The name and the model are given before the kind, because the behaviour is set up during
    // this call and finds its table row by the object's name. Tests that depend on a scenario flag
    // or capture the log must therefore prepare both before they call AddObject.
    object->SetName(name);
    // Starting from 0 means that a disabled flag seen later was set by the behaviour or a command.
    object->objectFlags = 0;
    object->modelInstance = new vrx::ModelInstance(nullptr, 0);
    object->modelInstance->SetRoot(new vrx::DAGNode());
    object->AttachModelColliders(object->modelInstance, 0, 0);
    object->SetObjectType(kind);
    scene_->AddActor(object, vrx::kSceneAddNoNode);
    // Commands look objects up by name through the field map, so being in the scene is not enough.
    field_->RegisterObjectActor(object);
    return object;
  }
  // A look point in the field scene and the field's list.
  LookPoint* AddLookPoint() {
    auto* point = new LookPoint();
    scene_->AddActor(point, vrx::kSceneAddNoNode);
    // The tests count this list to see whether a box can still be examined, so a point must be in
    // it as well as in the scene.
    field_->runtimeLookPoints.PushBack(point);
    return point;
  }
  // Runs a waiting thread once more.
  static void Step(Thread* thread) { thread->Run(0.0f); }

  std::unique_ptr<tenvo::savedata::Manager> save_ = std::make_unique<tenvo::savedata::Manager>();
  tenvo::item::Manager items_;
  tenvo::ui::Manager screens_;
};

// Treasure boxes of the table's rows; row i has the opened, found and taken flags 1500 + i,
// 1833 + i and 2166 + i.
class TBoxTest : public DeviceCommandTest {
 protected:
  void LoadBoxes(const std::vector<Row>& rows) {
    LoadHolder(tenvo::datatable::kHolderTBox, "TBoxParam", sizeof(tenvo::datatable::TBoxParam), rows);
  }
  TBoxBehavior* AddBox(const char* name) {
    ObjectActor* object = AddObject(name, ObjectActor::kKindTBox);
    auto* box = dynamic_cast<TBoxBehavior*>(object->behavior);
    // A point is added only if the set-up has not made one. Each box then has exactly one, which
    // the counts of 0 and 1 in the tests rely on.
    if (box->lookPoint == nullptr) box->lookPoint = AddLookPoint();
    return box;
  }
};

TEST_F(TBoxTest, TakenContentsLeaveTheBoxOpenMarkedAndNoLongerExaminable) {
  LoadBoxes({TBoxRow("chest", "", {}, 500)});
  TBoxBehavior* box = AddBox("chest");
  // The chest is row 0 of the table, so its flags are the base numbers themselves, 1500 and 2166,
  // which the checks below use directly.
  ASSERT_EQ(box->openedFlag, 1500u);
  ASSERT_EQ(box->takenFlag, 2166u);

  Thread* thread = Start(38, {Quoted("chest")});
  EXPECT_TRUE(Waiting(thread));
  // The first execution only requests the open state and waits; the dialog comes with the next
  // run.
  EXPECT_EQ(box->states.GetRequestedState(), TBoxBehavior::kStateOpen);
  Step(thread);  // the dialog opens with the mira
  ASSERT_NE(screens_.GetItemGetDialog(), nullptr);
  // The mira is in the save data as soon as the dialog opens, before the player confirms anything.
  EXPECT_EQ(save_->GetMira(), 500u);
  Step(thread);  // still open: the command waits
  EXPECT_TRUE(Waiting(thread));
  // The opened flag is set only once the dialog is gone, so a sequence cut short here would leave
  // the box unopened in the flags.
  EXPECT_FALSE(scripts_->GetScenarioFlag(1500));

  // The player confirms; the UI closes the dialog and deletes it.
  screens_.actionInput = [](int32_t action) -> uint8_t {
    // Confirm reads as pressed on every frame and every other action as released.
    return action == tenvo::ui::ItemGetDialog::kActionConfirm ? 1 : 0;
  };
  // The dialog needs some frames to close, so the loop runs until the pointer is null, with a
  // limit of eight frames so that a dialog that never closes fails the test instead of hanging it.
  for (int frame = 0; frame < 8 && screens_.GetItemGetDialog() != nullptr; ++frame) screens_.Update(0.1f);
  ASSERT_EQ(screens_.GetItemGetDialog(), nullptr);
  Step(thread);
  EXPECT_TRUE(WentOn(thread));
  EXPECT_TRUE(scripts_->GetScenarioFlag(1500));
  EXPECT_TRUE(scripts_->GetScenarioFlag(2166));
  EXPECT_FALSE(scripts_->GetScenarioFlag(1833));  // the found flag is not the command's
  // The point has to leave both the box and the field's list; the count below checks the second of
  // these.
  EXPECT_EQ(box->lookPoint, nullptr);
  EXPECT_EQ(field_->runtimeLookPoints.GetCount(), 0u);
  // No close was requested after the contents were taken, so the lid stays up.
  EXPECT_EQ(box->states.GetRequestedState(), TBoxBehavior::kStateOpen);
}

TEST_F(TBoxTest, RefusedContentsCloseTheBoxAndLeaveItExaminable) {
  // Item 42 has no row of the item table: the dialog cannot hand it over.
  LoadBoxes({TBoxRow("chest", "", {42, 1}, 0)});
  TBoxBehavior* box = AddBox("chest");
  LookPoint* point = box->lookPoint;

  Thread* thread = Start(38, {Quoted("chest")});
  Step(thread);
  // The dialog is already gone after the run that should have shown it, which is how the refusal
  // looks from outside.
  EXPECT_EQ(screens_.GetItemGetDialog(), nullptr);
  Step(thread);
  EXPECT_TRUE(Waiting(thread));
  // This run finds the contents not taken and asks for the lid to close, but the script is still
  // held.
  EXPECT_EQ(box->states.GetRequestedState(), TBoxBehavior::kStateClose);
  // The lid closes (no lid animation runs here): the command waits until the box is idle again.
  box->GetOwner()->Update(0.0f);
  ASSERT_EQ(box->GetState(), TBoxBehavior::kStateClose);
  Step(thread);
  EXPECT_TRUE(Waiting(thread));
  box->GetOwner()->Update(0.0f);
  box->GetOwner()->Update(0.0f);
  ASSERT_EQ(box->GetState(), TBoxBehavior::kStateWait);
  Step(thread);
  EXPECT_TRUE(WentOn(thread));
  // Neither flag is set, so the box counts as unopened and can be examined again with the same
  // look point.
  EXPECT_FALSE(scripts_->GetScenarioFlag(1500));
  EXPECT_FALSE(scripts_->GetScenarioFlag(2166));
  EXPECT_EQ(box->lookPoint, point);
  EXPECT_EQ(field_->runtimeLookPoints.GetCount(), 1u);
}

TEST_F(TBoxTest, RowFlagMShowsTheContentsWithoutOpeningAndTheEmptyNameIsTheExaminedBox) {
  // The two rows differ only in name and in the letter M, so any difference in behaviour comes
  // from that flag.
  LoadBoxes({TBoxRow("plain", "", {}, 1), TBoxRow("mimic", "M", {}, 1)});
  TBoxBehavior* plain = AddBox("plain");
  TBoxBehavior* mimic = AddBox("mimic");
  // An empty name stands for the box the player last opened, so the test sets that pointer by
  // hand.
  field_->player.openedTreasureBox = mimic->GetOwner();
  Thread* thread = Start(38, {Quoted("")});
  EXPECT_TRUE(Waiting(thread));
  // A box without the flag would have the open state requested at this point, as the chest does in
  // the first test; this one stays waiting and the dialog still appears on the next run.
  EXPECT_EQ(mimic->states.GetRequestedState(), TBoxBehavior::kStateWait);
  // The other box is checked too, to show that the empty name did not simply pick the first box on
  // the map.
  EXPECT_EQ(plain->states.GetRequestedState(), TBoxBehavior::kStateWait);
  Step(thread);
  EXPECT_NE(screens_.GetItemGetDialog(), nullptr);

  // Open and close requests by name and for the examined box.
  Start(94, {Quoted("plain")});
  EXPECT_EQ(plain->states.GetRequestedState(), TBoxBehavior::kStateOpen);
  Start(95, {Quoted("")});
  EXPECT_EQ(mimic->states.GetRequestedState(), TBoxBehavior::kStateClose);
}

TEST_F(TBoxTest, ObjectsThatAreNoBoxEndTheSequenceAtOnce) {
  AddObject("door", ObjectActor::kKindDoor);
  // The three names cover an object of another kind, a name with no object, and the examined box
  // when there is none.
  for (const char* name : {"door", "nothing", ""}) {
    SCOPED_TRACE(name);
    for (uint32_t index : {38u, 94u, 95u}) {
      Thread* thread = Start(index, {Quoted(name)});
      // The thread must not be left waiting: with no box, there is no lid or dialog whose end
      // could release it.
      EXPECT_TRUE(WentOn(thread));
    }
  }
}

TEST_F(TBoxTest, ContentsFollowTheAlternativeFlag) {
  // Flag 700 chooses between the two sets: two of item 10 and three of item 11 without it, one of
  // item 12 and 90 mira with it.
  LoadBoxes({TBoxRow("chest", "", {10, 2, 11, 3}, 0, 700, {12, 1}, 90)});
  TBoxBehavior* box = AddBox("chest");
  struct Case {
    bool alternative;
    std::vector<tenvo::fieldmap::TBoxContent> expected;
  };
  // Mira comes as an entry of its own behind the items, with item and count 0. The main contents
  // have 0 mira and so get no such entry. The case without the flag has to run first, because the
  // flag stays set once the second case has raised it.
  const Case cases[] = {{false, {{10, 2, 0}, {11, 3, 0}}}, {true, {{12, 1, 0}, {0, 0, 90}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alternative);
    if (c.alternative) scripts_->SetScenarioFlag(700);
    // A fresh list for each case, so that the count covers only what this one call collected.
    tenvo::fieldmap::TBoxContents contents;
    box->CollectContents(contents);
    EXPECT_EQ(contents.flags, tenvo::fieldmap::TBoxContents::kFlagFilled);
    const vrx::Array<tenvo::fieldmap::TBoxContent>& list = contents.items;
    ASSERT_EQ(list.GetCount(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(list[i].item, c.expected[i].item);
      EXPECT_EQ(list[i].count, c.expected[i].count);
      EXPECT_EQ(list[i].mira, c.expected[i].mira);
    }
  }
}

TEST_F(TBoxTest, AnOpenedBoxLoadsOpenedAndAMissingRowIsLogged) {
  LoadBoxes({TBoxRow("chest", "", {}, 5)});
  // Set before the object is added, because the box reads the flag while it is being set up.
  scripts_->SetScenarioFlag(1500);
  test::OutputCapture capture;
  ObjectActor* opened = AddObject("chest", ObjectActor::kKindTBox);
  ObjectActor* stray = AddObject("stray", ObjectActor::kKindTBox);
  EXPECT_EQ(dynamic_cast<TBoxBehavior*>(opened->behavior)->states.GetRequestedState(), TBoxBehavior::kStateOpened);
  // A box without a row still gets its behaviour, but its param stays null, so code that uses
  // param has to allow for that.
  EXPECT_EQ(dynamic_cast<TBoxBehavior*>(stray->behavior)->param, nullptr);
  EXPECT_NE(capture.Debugger().find("宝箱パラメーターが見つかりません(map = m, obj = stray)"), std::string::npos);
}

TEST_F(DeviceCommandTest, HealMachineSetupActivatesTheDeviceAndReplaysOnItsReload) {
  LoadHolder(tenvo::datatable::kHolderText, "TextTableData", 16,
             {Row().Str(0, "TXT_HEAL_MACHINE").Str(8, "回復装置を使う")});
  ObjectActor* object = AddObject("heal", ObjectActor::kKindHealMachine);
  auto* device = dynamic_cast<HealMachineBehavior*>(object->behavior);
  ASSERT_NE(device, nullptr);
  // Until the command has run the device does nothing; the set-up below is what moves it to the
  // waiting state.
  EXPECT_EQ(device->states.GetRequestedState(), HealMachineBehavior::kStateInert);

  // The arguments after the name are the first process value, the number of the noticed flag and
  // the second process value: 7, 1234 and 9.
  Start(43, {Quoted("heal"), "7", "1234", "9"});
  EXPECT_EQ(device->processArg1, 7);
  EXPECT_EQ(device->processArg2, 9);
  EXPECT_EQ(device->noticedFlag, 1234u);
  EXPECT_EQ(device->labelKeyHash, vrx::NameHash("TXT_HEAL_MACHINE"));
  // The label is looked up in the text table by its key when the device is set up, so the row has
  // to be loaded before the command runs.
  EXPECT_STREQ(device->labelText, "回復装置を使う");
  EXPECT_EQ(device->states.GetRequestedState(), HealMachineBehavior::kStateWait);

  // Recorded before the lookup: a device that loads later is activated by the replay, and a
  // device name with no device does nothing.
  Start(43, {Quoted("later"), "1", "2", "3"});
  ObjectActor* later = AddObject("later", ObjectActor::kKindHealMachine);
  // The recorded call is applied to the object by name. The 3 seen in processArg2 is the last
  // argument given before this device existed.
  field_->ApplyObjectOperations(later);
  EXPECT_EQ(dynamic_cast<HealMachineBehavior*>(later->behavior)->processArg2, 3);

  // The replay onto an object of another kind logs.
  ObjectActor* door = AddObject("later", ObjectActor::kKindDoor);
  test::OutputCapture capture;
  // This door shares the name of the recorded call, so the replay finds it; the kind is then
  // checked, and the mismatch is logged.
  field_->ApplyObjectOperations(door);
  EXPECT_NE(capture.Debugger().find("オブジェクトの種類が回復装置に設定されていません(obj = later)"), std::string::npos);
}

class DoorTest : public DeviceCommandTest {
 protected:
  void SetUp() override {
    DeviceCommandTest::SetUp();
    // Each door test starts with one door at the origin; the others are added where they are
    // needed.
    door_ = AddDoor("door", 0.0f);
  }
  // A door at x facing +z, with an opening 2 wide, 2 high and 0.5 deep.
  DoorBehavior* AddDoor(const char* name, float x) {
    ObjectActor* object = AddObject(name, ObjectActor::kKindDoor);
    object->SetPosition(x, 0.0f, 0.0f);
    auto* opening = new vrx::BoxCollider();
    opening->group = 0x8;
    // With half sizes of 1, 1 and 0.25 the box reaches from x - 1 to x + 1, from the floor to
    // height 2, and 0.25 to either side of the door's plane.
    opening->worldBox.center = vmath::Vector3(x, 1.0f, 0.0f);
    opening->worldBox.half = vmath::Vector3(1.0f, 1.0f, 0.25f);
    object->modelInstance->AddCollider(opening);
    return dynamic_cast<DoorBehavior*>(object->behavior);
  }
  void PlacePlayer(float x, float z) {
    player_.GetTransform()->position = vmath::Vector3(x, 0.5f, z);
    // The position was written straight into the transform, so it is refreshed before a command
    // looks at where the character stands.
    player_.RefreshTransform();
    // The code 0xFFFD in the door commands leads to this pointer; with it null, the same command
    // opens nothing.
    field_->player.chara = &player_;
  }

  DoorBehavior* door_ = nullptr;
  tenvo::chara::Actor player_;
};

TEST_F(DoorTest, DoorStateRequestsTheIdleStatesAndTellsTheCallbackFirst) {
  // Static, so that the callback can use the list without capturing anything. The list then
  // outlives the test, which is why it is cleared first.
  static std::vector<std::pair<int32_t, int32_t>> told;
  told.clear();
  door_->states.onRequest = [](DoorBehavior*, int32_t from, int32_t to) { told.emplace_back(from, to); };
  // One update lets the door settle in its starting state before the requests are counted.
  door_->GetOwner()->Update(0.0f);
  struct Case {
    const char* state;
    int32_t requested;
  };
  // 1 and 2 choose the two open states, and the other values, 0, 3 and -1, all mean closed.
  for (const Case& c : {Case{"1", DoorBehavior::kStateOpenWait1}, Case{"2", DoorBehavior::kStateOpenWait2},
                        Case{"0", DoorBehavior::kStateClosed}, Case{"3", DoorBehavior::kStateClosed},
                        Case{"-1", DoorBehavior::kStateClosed}}) {
    SCOPED_TRACE(c.state);
    Start(56, {Quoted("door"), c.state});
    EXPECT_EQ(door_->states.GetRequestedState(), c.requested);
  }
  // Five commands make only three calls: once 0 has requested the closed state, 3 and -1 ask for
  // the same state again and the callback is not told.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(0, 3));
  door_->states.onRequest = nullptr;

  // Objects that are no door are left alone.
  ObjectActor* box = AddObject("box", ObjectActor::kKindTBox);
  Start(56, {Quoted("box"), "1"});
  EXPECT_EQ(dynamic_cast<TBoxBehavior*>(box->behavior)->states.GetRequestedState(), TBoxBehavior::kStateWait);
}

TEST_F(DoorTest, OpenForOpensAwayFromACharacterInTheOpening) {
  struct Case {
    const char* what;
    float z;
    uint32_t lock;
    bool opens;
    int32_t state;
  };
  // A character at z = 0.4 gets the first open state and one at -0.4 the second, so the door
  // swings away from whoever stands there. The opening ends at 0.25, so the check reaches beyond
  // the character's centre, though not as far as 3.0. Either lock keeps the door shut for a
  // character in front.
  const Case cases[] = {
      {"in front", 0.4f, 0, true, DoorBehavior::kStateOpenWait1},
      {"behind", -0.4f, 0, true, DoorBehavior::kStateOpenWait2},
      {"too far", 3.0f, 0, false, DoorBehavior::kStateClosed},
      {"front lock", 0.4f, DoorBehavior::kFlagLockedFront, false, DoorBehavior::kStateClosed},
      {"back lock", 0.4f, DoorBehavior::kFlagLockedBack, false, DoorBehavior::kStateClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one door, so it is put back to closed and updated before each; otherwise an
    // open state left by the case before could pass as this one's result.
    door_->states.Reset(DoorBehavior::kStateClosed);
    door_->GetOwner()->Update(0.0f);
    door_->GetOwner()->objectFlags = c.lock;
    PlacePlayer(0.0f, c.z);
    Start(101, {Quoted("door"), "0xFFFD"});
    // This reads the current state and not just the request: the command puts the door in its new
    // state without waiting for an update.
    EXPECT_EQ(door_->GetState(), c.state);
    // A character is listed as touching only when the door opens for it; being refused by a lock
    // leaves no entry.
    EXPECT_EQ(door_->touchingCharas.GetCount(), c.opens ? 1u : 0u);
  }
}

TEST_F(DoorTest, TheEmptyNameOpensEveryDoorTheCharacterStandsIn) {
  // The openings cover x from 9 to 11 here, from -0.5 to 1.5 for the near door and from -1 to 1
  // for the one at the origin. The player at 0.2 stands in the last two only.
  DoorBehavior* far = AddDoor("far", 10.0f);
  DoorBehavior* near = AddDoor("near", 0.5f);
  PlacePlayer(0.2f, -0.4f);
  Start(101, {Quoted(""), "0xFFFD"});
  EXPECT_EQ(door_->GetState(), DoorBehavior::kStateOpenWait2);
  EXPECT_EQ(near->GetState(), DoorBehavior::kStateOpenWait2);
  EXPECT_NE(far->GetState(), DoorBehavior::kStateOpenWait2);
  // Opening again keeps the character once; no character opens nothing.
  Start(101, {Quoted("door"), "0xFFFD"});
  EXPECT_EQ(door_->touchingCharas.GetCount(), 1u);
  field_->player.chara = nullptr;
  Start(101, {Quoted("far"), "0xFFFD"});
  EXPECT_NE(far->GetState(), DoorBehavior::kStateOpenWait2);
}

TEST_F(DeviceCommandTest, BreakObjectsTakeTheirRowAndComeUpBrokenWhenTheirFlagIsSet) {
  // The pot's row names flag 3000. The crate's row names none and is given 2500 instead.
  LoadHolder(tenvo::datatable::kHolderBreakObject, "BreakObjectTableData", sizeof(tenvo::datatable::BreakObjectTableData),
             {Row().Str(0, "m").Str(8, "crate").Flags(48, ""), Row().Str(0, "m").Str(8, "pot").U16(32, 3000).Flags(48, "")});
  // Raised before the objects are added, since each reads its flag during set-up; that is how the
  // pot comes up already broken.
  scripts_->SetScenarioFlag(3000);
  test::OutputCapture capture;
  ObjectActor* crate = AddObject("crate", ObjectActor::kKindBreakObject);
  ObjectActor* pot = AddObject("pot", ObjectActor::kKindBreakObject);
  AddObject("vase", ObjectActor::kKindBreakObject);
  EXPECT_NE(capture.Debugger().find("ブレイクオブジェクトパラメーターが見つかりません(map = m, obj = vase)"), std::string::npos);
  // Without its row the vase is not listed.
  EXPECT_EQ(field_->breakObjects.GetCount(), 2u);
  auto* crateBehavior = dynamic_cast<BreakObjectBehavior*>(crate->behavior);
  auto* potBehavior = dynamic_cast<BreakObjectBehavior*>(pot->behavior);
  EXPECT_EQ(crateBehavior->flagBit, 2500u);
  EXPECT_FALSE(crateBehavior->broken);
  EXPECT_TRUE(potBehavior->broken);
  EXPECT_EQ(potBehavior->states.GetRequestedState(), BreakObjectBehavior::kStateBroken);
  // A broken object is also disabled, not just put in the broken state.
  EXPECT_NE(pot->objectFlags & ObjectActor::kFlagDisabled, 0u);

  // The command sets every break object up again from the flags as they stand now.
  scripts_->SetScenarioFlag(2500);
  // The crate was whole when it was added, so only the renewed set-up can notice that its flag has
  // been raised since.
  Start(75, {});
  EXPECT_TRUE(crateBehavior->broken);
  EXPECT_NE(crate->objectFlags & ObjectActor::kFlagDisabled, 0u);
}

TEST_F(DeviceCommandTest, FishingPointsAreSetUpOnFishingBoxesOnly) {
  std::vector<std::unique_ptr<EventBox>> boxes;
  for (uint32_t type : {EventBox::kTypeFishing, EventBox::kTypeEntry}) {
    boxes.push_back(std::make_unique<EventBox>());
    boxes.back()->event_type = type;
    // Both boxes start with one point already in the list. The command clears the fishing box's
    // list and finds nothing here to fill it with, while the entry box keeps its point.
    boxes.back()->fishingPoints.PushBack(EventBox::FishingPoint{});
    // The field's list holds plain pointers; the vector above owns the boxes and has to live until
    // the command has run.
    field_->eventBoxes.PushBack(boxes.back().get());
  }
  Start(76, {});
  EXPECT_EQ(boxes[0]->fishingPoints.GetCount(), 0u);
  EXPECT_EQ(boxes[1]->fishingPoints.GetCount(), 1u);
}

TEST_F(DeviceCommandTest, WallBoxesRunTheirTouchFunctionOnlyForThePlayerInPlay) {
  // The touch function disables the box "gate".
  WriteText("touch", R"(function Hit
  push 0
  push "gate"
  command 11 3 2
  drop_values 2
  return
)");
  // The file has to be loaded before the first touch, because the box names its function as script
  // and function, "touch.Hit", and looks it up by that name.
  ASSERT_NE(scripts_->LoadScript("touch", 0xFFFF, tenvo::script::ScriptKind::kMap, false), nullptr);
  EventBox gate;
  gate.SetName("gate");
  field_->eventBoxes.PushBack(&gate);
  EventBox wall;
  wall.flag = EventBox::kFlagWall;
  wall.touchFunction = "touch.Hit";
  tenvo::chara::Actor player;
  player.kind = tenvo::chara::kCharaKindPlayer;
  tenvo::chara::Actor other;

  static uint32_t eventKind = 0;
  // The hook gives the event kind the test wants, read through a static because the lambda
  // captures nothing.
  static const tenvo::eventlink::Hooks hooks = {[](const void*) { return eventKind; }, nullptr, nullptr};
  int eventManager = 0;
  tenvo::eventlink::Install(&eventManager, &hooks);
  struct Case {
    const char* what;
    uint32_t flags;
    const char* function;
    tenvo::chara::Actor* toucher;
    int32_t fieldState;
    uint32_t kind;
    bool blocks;
    bool runs;
  };
  // Blocking and running are separate results. A wall without a function blocks and runs nothing,
  // as does a wall during a kind-4 event; in an event of kind 1, in field state 5, or for a
  // character that is not the player, it does neither.
  const Case cases[] = {
      {"wall", EventBox::kFlagWall, "touch.Hit", &player, 2, 0, true, true},
      {"static wall", EventBox::kFlagStaticWall, "touch.Hit", &player, 2, 0, true, true},
      {"no wall", EventBox::kFlagSolid, "touch.Hit", &player, 2, 0, false, false},
      {"no function", EventBox::kFlagWall, "", &player, 2, 0, true, false},
      {"another kind", EventBox::kFlagWall, "touch.Hit", &other, 2, 0, false, false},
      {"message log", EventBox::kFlagWall, "touch.Hit", &player, 5, 0, false, false},
      {"in an event", EventBox::kFlagWall, "touch.Hit", &player, 2, 1, false, false},
      {"in a kind-4 event", EventBox::kFlagWall, "touch.Hit", &player, 2, 4, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The gate is the evidence that the function ran, so its flag is cleared before each touch and
    // compared afterwards.
    gate.flag = 0;
    wall.flag = c.flags;
    wall.touchFunction = c.function;
    field_->stateMachine.stack[0].current = c.fieldState;
    eventKind = c.kind;
    EXPECT_EQ(wall.CheckCharaContact(c.toucher), c.blocks);
    // The function has finished by the time the contact check returns, so its effect can be read
    // without running any script in between.
    EXPECT_EQ(gate.flag == EventBox::kFlagNotLive, c.runs);
  }
  // The last case left an event of kind 4 running, in which no function starts; the checks below
  // need ordinary play.
  eventKind = 0;
  field_->stateMachine.stack[0].current = tenvo::fieldmap::Manager::kStateField;

  // Another thread id starts the function on the named thread of that id: 0 names none.
  wall.flag = EventBox::kFlagWall;
  wall.touchFunction = "touch.Hit";
  // Both ids still block. Id 0 starts nothing, while 0xF0 runs the function and disables the gate.
  for (const auto& [id, runs] : {std::pair{0, false}, std::pair{0xF0, true}}) {
    SCOPED_TRACE(id);
    gate.flag = 0;
    wall.touchThread = id;
    EXPECT_TRUE(wall.CheckCharaContact(&player));
    EXPECT_EQ(gate.flag == EventBox::kFlagNotLive, runs);
  }

  // A function no script defines is named in the log, and the wall still blocks.
  wall.touchThread = -1;
  wall.touchFunction = "touch.Missing";
  EXPECT_TRUE(wall.CheckCharaContact(&player));
  EXPECT_NE(Log().find("スクリプト関数名が不正 (touch.Missing)"), std::string::npos);
  // Taken out again with the same key that installed it, because that key is the address of a
  // local variable.
  tenvo::eventlink::Uninstall(&eventManager);
}

}  // namespace
}  // namespace script_command_device_test
