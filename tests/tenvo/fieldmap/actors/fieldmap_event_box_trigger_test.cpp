// The event box in play on the field bench: which boxes the player touches, what a touch sets off
// in and outside a turn battle (story events, map-script functions, map jumps), the walls' and push
// volumes' answers to a chara's contact, and the walls' collider during events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_turn_state.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace fieldmap_event_box_trigger_test {
namespace {

using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Manager;

// What the boxes asked of the map scripts and the story events.
struct MapCall {
  // Arguments are kept as raw script words, so expectations must be encoded through script::Value
  // before comparing.
  std::string name;
  std::vector<uint32_t> arguments;
};
// The recorders live at namespace scope because the links take plain function pointers, which
// cannot carry a fixture. SetUp must clear them, or one test's calls would show up in the next.
std::vector<MapCall> gMapCalls;
std::vector<std::string> gQueued;
std::string gTriggeredEvent;
Manager::ScriptLink gLink;
const Manager::ScriptLink* gRealLink = nullptr;

// Returning true reports the call as accepted; nothing is executed, so the names need not exist in
// a script.
bool RecordMapCall(const char* name, const uint32_t* arguments, uint32_t count) {
  gMapCalls.push_back({name, std::vector<uint32_t>(arguments, arguments + count)});
  return true;
}

// The first hook ignores the name it is asked about and answers with gTriggeredEvent, where empty
// means that no table event is due. The returned pointer refers to that string's buffer and goes
// stale when the string changes.
const tenvo::fieldmap::EventBoxEventLink kEventLink = {
    [](const char*) -> const char* { return gTriggeredEvent.empty() ? nullptr : gTriggeredEvent.c_str(); },
    [](const char* function) { gQueued.emplace_back(function); }};

uint32_t gEventKind = 0;
const tenvo::eventlink::Hooks kEventHooks = {[](const void*) { return gEventKind; }, nullptr, nullptr};

class EventBoxTriggerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gMapCalls.clear();
    gQueued.clear();
    gTriggeredEvent.clear();
    gEventKind = 0;
    gRealLink = Manager::scriptLink;
    // The real link is copied and one entry replaced, so the other script functions keep working.
    // The copy is global because Manager holds its address, and TearDown puts the real pointer
    // back.
    gLink = *gRealLink;
    gLink.callMapScriptFunction = &RecordMapCall;
    Manager::scriptLink = &gLink;
    tenvo::fieldmap::InstallEventBoxEventLink(&kEventLink);
    tenvo::eventlink::Install(&eventManager_, &kEventHooks);
    LoadFlatMap();
    EnterField();
    // Makes "m01" the map the player is already on, which the jump test needs to tell re-entering
    // a map from leaving it.
    field_->currentMapName = "m01";
  }
  void TearDown() override {
    tenvo::eventlink::Uninstall(&eventManager_);
    tenvo::fieldmap::InstallEventBoxEventLink(nullptr);
    Manager::scriptLink = gRealLink;
    // The turn state is a local of the test that set it, so its pointer must be dropped before the
    // base class tears the field down.
    battles_.turnState = nullptr;
    battles_.turnBattleActive = 0;
    FieldBench::TearDown();
  }

  // A unit box of the type at (0, 0.5, 0), listed with the field's boxes; the scene does not own it.
  EventBox* AddBox(const char* name, uint32_t type, uint32_t flags = 0) {
    // The field's list stores raw pointers. Holding the boxes by unique_ptr keeps their addresses
    // steady when this vector grows.
    auto& box = boxes_.emplace_back(std::make_unique<EventBox>());
    box->SetName(name);
    // Fields are set by hand instead of through Load, which would add kFlagNotLive to a kTypeOther
    // box. Flags must be in place before ApplyFlags.
    box->event_type = type;
    box->flag = flags;
    box->GetTransform()->position = vmath::Vector3(0.0f, 0.5f, 0.0f);
    box->CreateCollider();
    box->ApplyFlags();
    field_->eventBoxes.PushBack(box.get());
    return box.get();
  }

  std::vector<std::string> MapCallNames() const {
    std::vector<std::string> names;
    for (const MapCall& call : gMapCalls) names.push_back(call.name);
    return names;
  }

  // The unit box spans -0.5 to 0.5 in X, so the first point is its centre and the second is well
  // clear at x = 3.
  const vmath::Vector3 inside_{0.0f, 0.5f, 0.0f};
  const vmath::Vector3 outside_{3.0f, 0.5f, 0.0f};
  int eventManager_ = 0;
  std::vector<std::unique_ptr<EventBox>> boxes_;
};

TEST_F(EventBoxTriggerTest, OnlyShownLiveEventExitAndTouchBoxesAreTouched) {
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t flags;
    const char* entryMap;
    uint32_t actorSet;
    bool hidden;
    bool touched;
  };
  // The two exit rows mark the shortest usable destination: "abc" counts as a map name, "ab" does
  // not, and such an exit cannot be touched.
  const Case cases[] = {
      {"event", EventBox::kTypeOther, 0, "", 0, false, true},
      {"disabled event", EventBox::kTypeOther, EventBox::kFlagNotLive, "", 0, false, false},
      {"touch", EventBox::kTypeTouch, 0, "", 0, false, true},
      {"exit", EventBox::kTypeEntry, 0, "abc", 0, false, true},
      {"exit to a two-letter map", EventBox::kTypeEntry, 0, "ab", 0, false, false},
      {"ladder", EventBox::kTypeLinked, 0, "", 0, false, false},
      {"push volume", EventBox::kTypeBlocker, 0, "", 0, false, false},
      {"hidden", EventBox::kTypeTouch, 0, "", 0, true, false},
      {"not updated", EventBox::kTypeTouch, 0, "", vrx::kActorNoUpdate, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventBox* box = AddBox("box", c.type, c.flags);
    box->exit.entry_map = c.entryMap;
    box->ChangeFlags(c.actorSet, 0);
    box->SetHidden(c.hidden ? 1 : 0);
    EXPECT_EQ(box->CheckTouch(&inside_, 0), c.touched);
    EXPECT_FALSE(box->CheckTouch(&outside_, 0));
    // Empties the field's list without destroying the boxes, which boxes_ still owns.
    field_->eventBoxes.RemoveAll();
  }

  // Without a point the player's chara is tested; without one nothing is.
  EventBox* box = AddBox("touch", EventBox::kTypeTouch);
  // No player chara is set yet, so a null point must give false and not crash.
  EXPECT_FALSE(box->CheckTouch(nullptr, 0));
  tenvo::chara::Actor* player = MakeCharas({{.chrId = 1, .kind = tenvo::chara::kCharaKindPlayer}})[0];
  field_->player.chara = player;
  player->GetTransform()->position = inside_;
  EXPECT_TRUE(box->CheckTouch(nullptr, 0));
  player->GetTransform()->position = outside_;
  EXPECT_FALSE(box->CheckTouch(nullptr, 0));
}

TEST_F(EventBoxTriggerTest, ADisabledEventBoxTriggersOnceEnabled) {
  EventBox* box = AddBox("Ev", EventBox::kTypeOther, EventBox::kFlagNotLive);
  EXPECT_FALSE(box->CheckTouch(&inside_, 0));
  EXPECT_TRUE(gMapCalls.empty());
  box->SetLive(true);
  // CheckTouch does more than answer: on a hit it also triggers the box, which calls the map
  // function bearing the box's own name.
  EXPECT_TRUE(box->CheckTouch(&inside_, 0));
  EXPECT_EQ(MapCallNames(), (std::vector<std::string>{"Ev"}));
}

TEST_F(EventBoxTriggerTest, ATurnBattleQueuesStoryEventsUnlessItsStateRefuses) {
  tenvo::battle::TurnState turn;
  battles_.turnState = &turn;
  battles_.turnBattleActive = 1;
  EventBox* event = AddBox("Ev", EventBox::kTypeOther);
  EventBox* exit = AddBox("Gate", EventBox::kTypeEntry);
  exit->exit.entry_map = "m02";
  // States 0 and 4 accept events, the other four refuse them.
  for (int32_t state : {0, 1, 4, 6, 7, 10}) {
    SCOPED_TRACE(state);
    const bool refused = state == 1 || state == 6 || state == 7 || state == 10;
    turn.state = state;
    gQueued.clear();
    event->Trigger(0);
    EXPECT_EQ(gQueued.size(), refused ? 0u : 1u);
    // The queue is not cleared between the two calls. In state 1 the sizes run 0 then 1, in state
    // 4 they run 1 then 2, so an argument of 1 gets past the state's refusal.
    event->Trigger(1);
    EXPECT_EQ(gQueued.size(), refused ? 1u : 2u);
  }
  turn.state = 0;
  // The scripted pause refuses on its own, even in state 0, which accepted the event above.
  battles_.scriptedPause = 1;
  gQueued.clear();
  event->Trigger(0);
  EXPECT_TRUE(gQueued.empty());
  battles_.scriptedPause = 0;

  // An exit queues the table event its name starts, and nothing without one; nothing jumps.
  gQueued.clear();
  exit->Trigger(0);
  gTriggeredEvent = "EV_Gate";
  exit->Trigger(0);
  EXPECT_EQ(gQueued, (std::vector<std::string>{"EV_Gate"}));
  EXPECT_TRUE(gMapCalls.empty());
  // A zero busy value shows that no map jump was begun, although the exit has a valid destination.
  EXPECT_EQ(field_->busy, 0u);
}

TEST_F(EventBoxTriggerTest, AnExitRunsItsEventOrFunctionOrJumpsWithTheFlagsOfItsKind) {
  // A filler box that takes index 0, so the exit's index is 1 and cannot be mistaken for a default
  // of zero.
  AddBox("first", EventBox::kTypeOther);
  EventBox* exit = AddBox("Gate", EventBox::kTypeEntry);
  exit->exit.entry_map = "m02";
  exit->exit.entry_name = "from_north";

  // A table event started by the name runs its function first.
  gTriggeredEvent = "EV_Gate";
  exit->Trigger(0);
  // The exit has a valid map too, so this also shows that a due table event takes precedence over
  // the jump.
  EXPECT_EQ(MapCallNames(), (std::vector<std::string>{"EV_Gate"}));
  gTriggeredEvent.clear();
  gMapCalls.clear();

  // "exec_scp" runs on thread 0 with the box's index in the field's list.
  exit->exit.exec_scp = "OnGate";
  exit->Trigger(0);
  ASSERT_EQ(gMapCalls.size(), 1u);
  EXPECT_EQ(gMapCalls[0].name, "OnGate");
  EXPECT_EQ(gMapCalls[0].arguments, (std::vector<uint32_t>{vrx::script::Value::FromInt(1).GetWord()}));
  EXPECT_EQ(field_->busy, 0u);
  // Must be emptied, or the exit would keep calling its function and never reach the jump cases
  // below.
  exit->exit.exec_scp = "";

  struct Case {
    uint32_t flags;
    const char* map;
    uint32_t jump;
  };
  // The icon flag gives a warp. Without it the destination decides: "m01" is the current map and
  // reinitializes, while "m02" is another map and jumps with no flags.
  for (const Case& c : {Case{EventBox::kFlagExitIcon, "m02", Manager::kJumpWarp},
                        Case{0, "m01", Manager::kJumpReinitialize}, Case{0, "m02", 0}}) {
    SCOPED_TRACE(c.map);
    // The previous case leaves a jump under way, so busy and the state machine are put back before
    // the exit is triggered again.
    field_->busy = 0;
    field_->stateMachine.Reset(Manager::kStateField);
    exit->flag = c.flags;
    exit->exit.entry_map = c.map;
    exit->Trigger(0);
    EXPECT_EQ(field_->jumpFlags, c.jump);
    EXPECT_STREQ(field_->nextMapName.CStr(), c.map);
    EXPECT_STREQ(field_->entryName.CStr(), "from_north");
  }
}

TEST_F(EventBoxTriggerTest, ABusyMainThreadHoldsEventBoxesBackUnlessATableEventIsDue) {
  // The function jumps back to its label while register 0 is false, so once started it keeps
  // thread 0 occupied during the triggers below.
  WriteScript("scena/busy", "function Wait\nloop_Wait:\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " +
                                std::to_string(field_bench::kAniEndFlag) +
                                "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false loop_Wait\n  return\n");
  vrx::script::Script* script = scripts_->LoadScript("scena/busy", tenvo::script::kOwnerKeyAny, 3, false);
  ASSERT_NE(script, nullptr);
  ASSERT_TRUE(scripts_->GetNamedThread(0)->Call(script, script->FindFunctionIndex("Wait"), nullptr, 0));
  EventBox* event = AddBox("Ev", EventBox::kTypeOther);
  event->Trigger(0);
  EXPECT_TRUE(gMapCalls.empty());
  gTriggeredEvent = "EV_Due";
  event->Trigger(0);
  // The due event merely opens the way: the function called is the box's own "Ev", not "EV_Due".
  // An exit differs, as it calls the table event's name.
  EXPECT_EQ(MapCallNames(), (std::vector<std::string>{"Ev"}));

  // An exit neither runs its function nor jumps meanwhile.
  gTriggeredEvent.clear();
  EventBox* exit = AddBox("Gate", EventBox::kTypeEntry);
  exit->exit.entry_map = "m02";
  exit->Trigger(0);
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_TRUE(field_->nextMapName.IsEmpty());
}

TEST_F(EventBoxTriggerTest, ContactsBlockByKindAndPushVolumesPush) {
  std::vector<tenvo::chara::Actor*> charas =
      MakeCharas({{.chrId = 1, .kind = tenvo::chara::kCharaKindNpc},
                  {.chrId = 2, .kind = tenvo::chara::kCharaKindPartyMember},
                  {.chrId = 3, .kind = tenvo::chara::kCharaKindMonster, .position = {5.0f, 0.0f, 0.0f}}});
  EventBox* solid = AddBox("solid", EventBox::kTypeEntry, EventBox::kFlagSolid);
  // False means the contact gets no blocking response, true lets the base response push the two
  // apart. An NPC passes a solid box in the field but is blocked once a turn battle is active.
  EXPECT_FALSE(solid->CheckCharaContact(charas[0]));
  EXPECT_TRUE(solid->CheckCharaContact(charas[1]));
  EXPECT_TRUE(solid->CheckCharaContact(charas[2]));
  battles_.turnBattleActive = 1;
  EXPECT_TRUE(solid->CheckCharaContact(charas[0]));
  battles_.turnBattleActive = 0;
  EventBox* plain = AddBox("plain", EventBox::kTypeTouch);
  EXPECT_FALSE(plain->CheckCharaContact(charas[1]));

  // The field scene asks the chara, which asks the box: a push volume sets the fall velocity
  // along its forward axis whatever its scale, and lets the chara through.
  EventBox* push = AddBox("push", EventBox::kTypeBlocker);
  push->speed = 2.0f;
  vrx::Transform* transform = push->GetTransform();
  // Scale 3 would triple the push if the forward axis were taken from the matrix without
  // normalizing.
  transform->scale = vmath::Vector3(3.0f, 3.0f, 3.0f);
  transform->rotation = vmath::Quat::RotationX(-0.6435011f);  // forward (0, 0.6, 0.8)
  push->RefreshTransform();
  // Forward times speed 2 is (0, 1.2, 1.6). X and Z are replaced by it, while Y is added to the
  // existing fall: 3 + 1.2 = 4.2. The starting values 1 and 5 must leave no trace.
  charas[0]->fallVelocity = vmath::Vector3(1.0f, 3.0f, 5.0f);
  vrx::collision::HitResult hit{};
  field_->GetScene()->OnActorHit(charas[0], push, hit, true);
  EXPECT_NEAR(charas[0]->fallVelocity.x, 0.0f, 1e-5f);
  EXPECT_NEAR(charas[0]->fallVelocity.y, 4.2f, 1e-5f);
  EXPECT_NEAR(charas[0]->fallVelocity.z, 1.6f, 1e-5f);

  // A solid box vetoes the push-apart of an NPC; the base response would have moved its collider.
  vrx::Collider* body = charas[0]->GetMainCollider();
  ASSERT_NE(body, nullptr);
  const vmath::Vector3 before = charas[0]->GetTransform()->position;
  // The hit is filled in as a real overlap of 0.5 along X, so an unvetoed response would have
  // something to resolve, and X is the axis to compare.
  hit.collider = solid->collider;
  hit.otherCollider = body;
  hit.normal = vmath::Vector3(1.0f, 0.0f, 0.0f);
  hit.depth = 0.5f;
  field_->GetScene()->OnActorHit(charas[0], solid, hit, true);
  EXPECT_EQ(charas[0]->GetTransform()->position.x, before.x);
}

TEST_F(EventBoxTriggerTest, AWallsColliderIsOffDuringEventsAndTurnBattles) {
  EventBox* wall = AddBox("wall", EventBox::kTypeOther, EventBox::kFlagWall);
  // The disabled flag is worked out anew on every Update. An event and a turn battle are tried
  // separately because either suffices to switch the wall off, and the last Update shows that it
  // comes back on.
  wall->Update(field_bench::kFrame);
  EXPECT_EQ(wall->collider->flags & vrx::Collider::kFlagDisabled, 0u);
  gEventKind = 1;
  wall->Update(field_bench::kFrame);
  EXPECT_NE(wall->collider->flags & vrx::Collider::kFlagDisabled, 0u);
  gEventKind = 0;
  battles_.turnBattleActive = 1;
  wall->Update(field_bench::kFrame);
  EXPECT_NE(wall->collider->flags & vrx::Collider::kFlagDisabled, 0u);
  battles_.turnBattleActive = 0;
  wall->Update(field_bench::kFrame);
  EXPECT_EQ(wall->collider->flags & vrx::Collider::kFlagDisabled, 0u);
}

TEST_F(EventBoxTriggerTest, AMapsBoxesComeFromItsSceneThroughTheRegistry) {
  JumpTo("m03", 0,
         {.actors = {R"({"id": 50, "name": "Gate", "type": "EventBox", "translation": {"x": 4, "y": 0.5, "z": 0},
                        "event_type": 1, "entry_map": "m04", "entry_name": "south"})",
                     R"({"id": 51, "name": "Ev", "type": "EventBox", "event_type": 0})"}});
  // A fatal check, because the entries are indexed next. They are expected in the order in which
  // the scene lists them.
  ASSERT_EQ(field_->eventBoxes.GetCount(), 2u);
  EventBox* gate = field_->eventBoxes[0];
  EXPECT_STREQ(gate->GetName(), "Gate");
  EXPECT_STREQ(gate->exit.entry_map.CStr(), "m04");
  // The scene gave this box no flags, so kFlagNotLive comes from loading a box of event type 0.
  EXPECT_NE(field_->eventBoxes[1]->flag & EventBox::kFlagNotLive, 0u);

  // Touching the exit jumps to its map.
  EXPECT_FALSE(gate->CheckTouch(&inside_, 0));
  const vmath::Vector3 atGate(4.0f, 0.5f, 0.0f);
  EXPECT_TRUE(gate->CheckTouch(&atGate, 0));
  EXPECT_STREQ(field_->nextMapName.CStr(), "m04");
  EXPECT_STREQ(field_->entryName.CStr(), "south");
}

}  // namespace
}  // namespace fieldmap_event_box_trigger_test
