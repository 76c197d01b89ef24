// The event manager: beginning and ending each kind of event, the participant-set stack of
// nested scenes, the "too many ends" refusal that changes nothing, the culling of NPCs and
// monsters when a story event begins, the speaker order, unwinding with AbortEvents, entry
// charas, forgetting destroyed charas, the bounds of the participant set and created charas, and
// the camera an event's reset gives back.
#include "event/event_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "camera/camera_manager.h"
#include "chara/motion/chara_option_controller.h"
#include "datatable/world/datatable_npc.h"
#include "tenvo/support/field/event_fixture.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_thread.h"

namespace event_manager_test {
namespace {

using tenvo::chara::Actor;
using tenvo::event::Manager;

constexpr char kTooMany[] = "event_endの呼び出し回数が多すぎです";

class EventManagerTest : public event_test::EventFixture {
 protected:
  // Begins a nested scene of `kind` whose set holds the charas.
  void BeginScene(uint32_t kind, std::initializer_list<Actor*> charas, uint32_t flags = 0) {
    for (Actor* chara : charas) ASSERT_TRUE(events_->GetCurrentSet().Add(chara, flags, 0));
    events_->BeginEvent(kind, nullptr, 0, false);
  }
  // Every quest refresh clears the report screen's flag: set it before the step watched.
  void ArmRefresh() { scripts_->SetScenarioFlag(tenvo::quest::Manager::kFlagReportClosed); }
  bool Refreshed() const { return !scripts_->GetScenarioFlag(tenvo::quest::Manager::kFlagReportClosed); }
};

TEST_F(EventManagerTest, AStoryEventBeginsAndEndsWithTheEventCameraAndTheQueue) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  field_->player.chara = leader;
  field_->parties[0].entries[0] = {1, 0};
  field_->parties[0].count = 1;
  // The field camera looks along +z from 5 behind (1, 2, 3).
  camera_.slots[0].lookAt.Set(vmath::Vector3(1.0f, 2.0f, 3.0f));
  camera_.slots[0].eye.Set(vmath::Vector3(1.0f, 2.0f, -2.0f));
  AddRow(40, 0);
  queue_.SetEventQue(12, false);
  ui_.scriptWaiting = 1;
  ui_.QueueAchievementNotice(5);

  // Kind 100 is a story event with the begin option: the party keeps its flags.
  EXPECT_TRUE(events_->BeginEvent(100, nullptr, 40, false));
  EXPECT_EQ(events_->GetKind(), 1u);
  EXPECT_EQ(events_->beginOption, 1);
  EXPECT_EQ(events_->storyActive, 1);
  EXPECT_EQ(events_->GetEventId(), 40);
  EXPECT_EQ(leader->charaFlags & Actor::kCharaFlagDisable, 0u);
  EXPECT_FALSE(field_->player.controlEnabled);
  EXPECT_TRUE(queue_.GetEntries().IsEmpty());
  EXPECT_EQ(ui_.scriptWaiting, 0);
  EXPECT_EQ(ui_.GetNoticeCount(), 0u);
  EXPECT_EQ(camera_.currentSlot, 1u);
  EXPECT_FLOAT_EQ(camera_.slots[1].eye.current.y, 2.0f);
  EXPECT_NEAR(camera_.slots[1].eye.current.z, -2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(camera_.slots[1].distance.current, 5.0f);
  EXPECT_EQ(events_->GetStateMachine().GetRequestedState(), Manager::kStateEvent);

  // Without the option the party is disabled.
  events_->AbortEvents(Manager::kAbortEndEvents);
  events_->BeginEvent(1, nullptr, 40, false);
  EXPECT_EQ(events_->beginOption, 0);
  EXPECT_NE(leader->charaFlags & Actor::kCharaFlagDisable, 0u);
  // The flag goes through the chara: it is neither drawn nor colliding.
  EXPECT_NE(leader->GetFlags() & vrx::kActorNoDraw, 0u);
  EXPECT_NE(leader->GetFlags() & vrx::kActorNoCollide, 0u);

  // The end serves the queue, returns to the field camera with the event camera's view and
  // remembers the event.
  queue_.SetEventQue(12, false);
  camera_.slots[1].lookAt.Set(vmath::Vector3(0.0f, 0.0f, -4.0f));
  capture_.Clear();
  ArmRefresh();
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 0u);
  EXPECT_EQ(events_->storyActive, 0);
  EXPECT_EQ(events_->GetPreviousEventId(), 40);
  EXPECT_TRUE(field_->player.controlEnabled);
  EXPECT_EQ(queue_.GetEntries()[0].executed, 1);
  EXPECT_EQ(camera_.currentSlot, 0u);
  EXPECT_FLOAT_EQ(camera_.slots[0].lookAt.current.z, -4.0f);
  EXPECT_TRUE(Refreshed());
  EXPECT_EQ(events_->GetStateMachine().GetRequestedState(), Manager::kStateIdle);

  // A story ending in a battle (end kind 3) leaves the queue; one chaining (end kind 1) says so.
  AddRow(41, 0, tenvo::datatable::kEventEndBattle);
  AddRow(42, 0, tenvo::datatable::kEventEndNext);
  events_->BeginEvent(1, nullptr, 41, false);
  queue_.SetEventQue(12, false);
  events_->EndEvent();
  EXPECT_EQ(queue_.GetEntries()[0].executed, 0);
  events_->BeginEvent(1, nullptr, 42, false);
  events_->EndEvent();
  EXPECT_NE(Log().find("EV_NEXTでEVENT_ENDが呼ばれています。t_evtableを確認してください。"), std::string::npos);
}

TEST_F(EventManagerTest, ASeamlessEndLeavesTheFieldCameraWithTheEventsViewAndAPlainOneOnlyItsTurn) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  field_->player.chara = leader;
  AddRow(40, 0);
  for (const bool seamless : {true, false}) {
    events_->BeginEvent(1, nullptr, 40, false);
    EXPECT_EQ(camera_.currentSlot, 1u);
    tenvo::fieldmap::EventCameraController& eventCamera = field_->eventCamera;
    eventCamera.Rotate(vmath::Vector3(0.0f, 1.0f, 0.0f), 0.0f, 0);
    eventCamera.MoveTo(vmath::Vector3(6.0f, 1.0f, -4.0f), 0.0f, 0);
    eventCamera.Update(0.0f);
    events_->seamlessEnd = seamless ? 1 : 0;
    events_->ReturnToField();
    EXPECT_EQ(camera_.currentSlot, 0u);
    EXPECT_NEAR(field_->fieldCamera.GetEulerAngles().y, 1.0f, 1e-4f) << seamless;
    const vmath::Vector3 lookAt = camera_.slots[0].lookAt.current;
    // Seamless: the event's look-at point; else back at the leader.
    EXPECT_EQ(lookAt.x == 6.0f && lookAt.z == -4.0f, seamless);
    // The field was handed back already: the end copies nothing more.
    camera_.slots[1].lookAt.Set(vmath::Vector3(-9.0f, 0.0f, 0.0f));
    EXPECT_TRUE(events_->EndEvent());
    EXPECT_NE(camera_.slots[0].lookAt.current.x, -9.0f);
  }
}

TEST_F(EventManagerTest, EndingMoreThanWasBegunIsRefusedAndChangesNothing) {
  EXPECT_FALSE(events_->EndEvent());
  EXPECT_EQ(Count(Log(), kTooMany), 1u);
  events_->BeginEvent(5, nullptr, 0, false);
  EXPECT_EQ(events_->GetKind(), 5u);
  capture_.Clear();
  ArmRefresh();
  EXPECT_FALSE(events_->EndEvent());
  EXPECT_EQ(Count(Log(), kTooMany), 1u);
  EXPECT_EQ(events_->GetKind(), 5u);
  EXPECT_FALSE(Refreshed());  // refused before anything is refreshed
  EXPECT_FALSE(events_->ReleaseParticipants());
  EXPECT_EQ(Count(Log(), kTooMany), 2u);
}

TEST_F(EventManagerTest, AnEndAndAStartMarkTheNewestLoggedLineAsTheEndOfAConversationAndAStartResetsTheGameUi) {
  constexpr uint32_t kEnd = tenvo::savedata::kMessageLogConversationEnd;
  save_.AddMessageLog("first", nullptr, 0, 0);
  save_.AddMessageLog("second", nullptr, 0, 0);
  EXPECT_FALSE(events_->EndEvent());  // a refused end marks nothing
  EXPECT_EQ(save_.messageLog[1].flags & kEnd, 0u);
  events_->BeginEvent(1, nullptr, 0, false);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(save_.messageLog[0].flags & kEnd, 0u);
  EXPECT_EQ(save_.messageLog[1].flags & kEnd, kEnd);
  save_.AddMessageLog("third", nullptr, 0, 0);
  ui_.popupPosition[0] = 0.5f;
  EXPECT_TRUE(events_->StartEvent());
  EXPECT_EQ(save_.messageLog[2].flags & kEnd, kEnd);
  EXPECT_EQ(ui_.popupPosition[0], -1.0f) << "a start resets the game UI";
}

TEST_F(EventManagerTest, NestedScenesPopOneSetEachAndOnlyTheOuterEndHandsBack) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  Actor* follower = NewChara(2, Actor::kKindFollower);
  Actor* a = NewChara(10);
  Actor* b = NewChara(11);
  field_->player.chara = leader;

  BeginScene(3, {a}, 0x40);
  EXPECT_FALSE(field_->player.controlEnabled);
  EXPECT_EQ(a->charaFlags & 0x40, 0x40u);
  // Adding a chara twice ORs its flags into one entry.
  events_->GetCurrentSet().Add(b, 0x1, 0);
  events_->GetCurrentSet().Add(b, 0x4, 0);
  EXPECT_EQ(events_->GetCurrentSet().count, 1u);
  leader->charaFlags = follower->charaFlags = 0x12;
  events_->BeginEvent(2, nullptr, 0, false);
  EXPECT_EQ(b->charaFlags, 0x5u);
  EXPECT_EQ(leader->charaFlags & 0x12, 0u);  // a kind-2 scene inside a kind-3 scene
  EXPECT_EQ(follower->charaFlags & 0x12, 0u);
  BeginScene(2, {a});
  ASSERT_EQ(events_->GetParticipantStack().GetCount(), 3u);

  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 2u);
  EXPECT_EQ(leader->charaFlags & 0x12, 0u);  // the outer scene is a kind-2 one
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 3u);
  EXPECT_EQ(leader->charaFlags & 0x12, 0x12u);  // back inside the kind-3 scene
  EXPECT_FALSE(field_->player.controlEnabled);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 0u);
  EXPECT_EQ(leader->charaFlags & 0x12, 0u);
  EXPECT_TRUE(field_->player.controlEnabled);
  EXPECT_TRUE(events_->GetParticipantStack().IsEmpty());
  EXPECT_FALSE(events_->EndEvent());

  // A turn battle has no party charas for the scene.
  battle_.turnBattleActive = 1;
  BeginScene(3, {a});
  BeginScene(2, {a});
  EXPECT_NE(Log().find("fieldmap::Manager::GetPartyCharas Cant Use TurnBattle"), std::string::npos);
}

TEST_F(EventManagerTest, TheFramingsTakeTheInnermostFrameOrTheSetBeingGathered) {
  Actor* a = NewChara(10);
  Actor* b = NewChara(11);
  Actor* c = NewChara(12);
  Actor* charas[4] = {};
  uint8_t skips[4] = {};
  ASSERT_TRUE(events_->GetCurrentSet().Add(a, 0, 1));
  EXPECT_EQ(tenvo::eventlink::FrameCharas(charas, skips, 4), 1u);  // no frame open yet
  EXPECT_EQ(charas[0], a);
  EXPECT_EQ(skips[0], 1u);
  events_->BeginEvent(3, nullptr, 0, false);
  BeginScene(2, {b, c});
  ASSERT_EQ(tenvo::eventlink::FrameCharas(charas, skips, 4), 2u);
  EXPECT_EQ(charas[0], b);
  EXPECT_EQ(charas[1], c);
  EXPECT_EQ(skips[1], 0u);
  EXPECT_EQ(tenvo::eventlink::FrameCharas(charas, skips, 1), 1u);  // bounded by the room given
  EXPECT_TRUE(events_->EndEvent());
  ASSERT_EQ(tenvo::eventlink::FrameCharas(charas, skips, 4), 1u);
  EXPECT_EQ(charas[0], a);
}

TEST_F(EventManagerTest, ASceneSavesItsCharasStatesAndReleasingItGivesThemBack) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  field_->player.chara = leader;
  Actor* a = NewChara(10);
  a->charaFlags = 0x20;
  BeginScene(3, {a}, 0x2);
  EXPECT_EQ(a->savedStateStack.GetCount(), 1u);
  EXPECT_EQ(a->charaFlags, 0x22u);
  EXPECT_TRUE(events_->ReleaseParticipants());
  EXPECT_TRUE(a->savedStateStack.IsEmpty());
  EXPECT_EQ(a->charaFlags, 0x20u);
  EXPECT_TRUE(events_->EndEvent());
}

// The last scene's end, and a kind-4 end, give the party charas their kind's defaults; other
// charas keep their flags.
TEST_F(EventManagerTest, TheLastSceneEndGivesThePartyCharasTheirKindsDefaults) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  Actor* follower = NewChara(2, Actor::kKindFollower);
  Actor* npc = NewChara(10);
  field_->player.chara = leader;
  for (uint32_t kind : {2u, 4u}) {
    SCOPED_TRACE(kind);
    leader->charaFlags = follower->charaFlags = npc->charaFlags = 0x42;
    BeginScene(kind, {npc});
    EXPECT_TRUE(events_->EndEvent());
    EXPECT_EQ(leader->charaFlags, 0u);
    EXPECT_EQ(follower->charaFlags, 0x100u);
    EXPECT_EQ(npc->charaFlags, 0x42u);
  }
  // A skipped event's reset gives them to every chara of the field, by the event's kind.
  BeginScene(3, {npc});
  leader->charaFlags = follower->charaFlags = npc->charaFlags = 0x42;
  EXPECT_TRUE(events_->ResetEventScene());
  EXPECT_EQ(leader->charaFlags, 0u);
  EXPECT_EQ(follower->charaFlags, 0x100u);
  EXPECT_EQ(npc->charaFlags, 0x42u);
  EXPECT_TRUE(events_->EndEvent());
}

TEST_F(EventManagerTest, AnEventsResetGivesTheCameraBackToTheSlots) {
  using tenvo::camera::Manager;
  BeginScene(3, {});
  camera_.flags = Manager::kFlagUpdateEnabled | Manager::kFlagExternalCamera | Manager::kFlagExternalCollision;
  EXPECT_TRUE(events_->ResetEventScene());
  EXPECT_EQ(camera_.flags, Manager::kFlagUpdateEnabled);
  EXPECT_TRUE(events_->EndEvent());
}

TEST_F(EventManagerTest, KindFourRemembersTheControlledCharaAndKindSixResetsTheField) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  Actor* a = NewChara(10);
  field_->player.chara = leader;
  a->charaFlags = Manager::kCharaFlagResumeThreads;
  tenvo::script::Thread thread("a");
  thread.AddRunState(vrx::script::ThreadState::kSuspended);
  a->scriptThreads[Actor::THREAD_0] = &thread;

  BeginScene(4, {a});
  EXPECT_EQ(events_->GetKind(), 4u);
  EXPECT_EQ(events_->GetKind4Chara(), leader);
  EXPECT_FALSE(field_->player.controlEnabled);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 0u);
  EXPECT_EQ(events_->GetKind4Chara(), nullptr);
  EXPECT_TRUE(field_->player.controlEnabled);
  EXPECT_EQ(thread.GetRunState() & vrx::script::ThreadState::kSuspended, 0u);
  EXPECT_FALSE(events_->EndEvent());
  a->scriptThreads[Actor::THREAD_0] = nullptr;

  events_->AddEntryChara(10);
  events_->BeginEvent(6, nullptr, 0, false);
  EXPECT_EQ(events_->GetKind(), 6u);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(events_->GetKind(), 0u);
  EXPECT_TRUE(events_->GetEntryCharas().IsEmpty());
}

TEST_F(EventManagerTest, AStoryBeginCullsNpcsAndMonstersByTheRowFlags) {
  LoadMonsterSettings({{20, 50}, {0xFFFF, 50}, {21, 51}});
  struct Case {
    uint32_t flags;
    bool plainNpcKept;
    bool foreignMonstersKept;
  };
  for (const Case& c : {Case{0, false, false}, Case{tenvo::datatable::kEventKeepNpcs, true, false},
                        Case{tenvo::datatable::kEventKeepMonsters, false, true}}) {
    SCOPED_TRACE(c.flags);
    AddRow(50, c.flags);
    Actor* eventNpc = NewChara(20);  // named by a monster-setting row of the event
    Actor* otherNpc = NewChara(21);  // named by a row of another event
    Actor* riding = NewChara(22);    // rides on another model: never kept
    riding->optionController = new tenvo::chara::OptionController(riding);
    Actor* leader = NewChara(1, Actor::kKindLeader);
    Actor* ownMonster = NewChara(30, Actor::kKindMonster);
    ownMonster->monsterSetting =
        reinterpret_cast<const tenvo::datatable::MonsterSettingParam*>(tables_.GetMonsterSettingTable()->GetRow(0, 0));
    ownMonster->charaFlags = Actor::kCharaFlagDisable;
    Actor* foreignMonster = NewChara(31, Actor::kKindMonster);
    foreignMonster->monsterSetting =
        reinterpret_cast<const tenvo::datatable::MonsterSettingParam*>(tables_.GetMonsterSettingTable()->GetRow(0, 2));
    Actor* rowlessMonster = NewChara(32, Actor::kKindMonster);

    events_->BeginEvent(1, nullptr, 50, false);
    EXPECT_TRUE(OnField(eventNpc));
    EXPECT_EQ(OnField(otherNpc), c.plainNpcKept);
    EXPECT_FALSE(OnField(riding));
    EXPECT_TRUE(OnField(leader));
    EXPECT_TRUE(OnField(ownMonster));
    EXPECT_EQ(OnField(foreignMonster), c.foreignMonstersKept);
    EXPECT_EQ(OnField(rowlessMonster), c.foreignMonstersKept);
    // Handing the field back enables the event's own monsters.
    events_->ReturnToField();
    EXPECT_EQ(ownMonster->charaFlags & Actor::kCharaFlagDisable, 0u);
    EXPECT_EQ(camera_.currentSlot, 0u);
    events_->EndEvent();
    for (Actor* chara : std::vector<Actor*>(field_->charas.begin(), field_->charas.end())) field_->DestroyChara(chara);
  }

  // An event without a row culls nothing.
  Actor* npc = NewChara(21);
  events_->BeginEvent(1, nullptr, 77, false);
  EXPECT_TRUE(OnField(npc));
}

TEST_F(EventManagerTest, TheSpeakerOrderRunsLeftToRightOncePerScene) {
  camera_.camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera_.camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
  Actor* left = NewChara(10);
  Actor* middle = NewChara(11);
  Actor* right = NewChara(12);
  left->GetTransform()->position = vmath::Vector3(-2.0f, 0.0f, 0.0f);
  middle->GetTransform()->position = vmath::Vector3(0.5f, 0.0f, 0.0f);
  right->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 0.0f);

  events_->ComputeSpeakerOrder();  // no scene: nothing
  EXPECT_TRUE(events_->GetSpeakerOrder().IsEmpty());
  BeginScene(3, {middle});
  events_->ComputeSpeakerOrder();
  ASSERT_EQ(events_->GetSpeakerOrder().GetCount(), 1u);
  EXPECT_FLOAT_EQ(events_->GetSpeakerOrder()[0].position, 0.5f);

  BeginScene(2, {right, left, middle});
  events_->ComputeSpeakerOrder();
  const auto& order = events_->GetSpeakerOrder();
  ASSERT_EQ(order.GetCount(), 3u);
  const int32_t ids[] = {10, 11, 12};
  const float positions[] = {0.0f, 0.5f, 1.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(order[i].chrId, ids[i]);
    EXPECT_FLOAT_EQ(order[i].position, positions[i]);
  }
  // A second call in the same scene changes nothing.
  left->GetTransform()->position = vmath::Vector3(9.0f, 0.0f, 0.0f);
  events_->ComputeSpeakerOrder();
  EXPECT_EQ(events_->GetSpeakerOrder()[0].chrId, 10);
}

TEST_F(EventManagerTest, AbortEventsEndsEveryOpenEventAndStopsThreadsOnRequest) {
  Actor* a = NewChara(10, Actor::kKindFollower);  // an NPC would not outlive the story's begin
  AddRow(40, 0);
  events_->BeginEvent(1, nullptr, 40, false);
  BeginScene(3, {a});
  BeginScene(2, {a});
  BeginScene(2, {a});
  capture_.Clear();
  ArmRefresh();
  events_->AbortEvents(Manager::kAbortEndEvents);
  EXPECT_TRUE(Refreshed());  // the EndEvent of each scene and of the story event refresh
  EXPECT_EQ(Count(Log(), kTooMany), 0u);
  EXPECT_EQ(events_->GetKind(), 0u);
  EXPECT_EQ(events_->storyActive, 0);
  EXPECT_EQ(events_->GetPreviousEventId(), 40);

  // A story begun inside a scene ends the scene first and, at its own end, stops threads 0 and 1.
  WriteText("t/wait", "function Main\n  push 100.0\n  command 0 6 1\n  drop_values 1\n  return\n");
  ASSERT_NE(scripts_->LoadScript("t/wait", 0xFFFF, tenvo::script::ScriptKind::kChara, false), nullptr);
  BeginScene(2, {a});
  capture_.Clear();
  ArmRefresh();
  events_->BeginEvent(1, nullptr, 40, false);
  EXPECT_TRUE(Refreshed());
  EXPECT_EQ(events_->resumeSubScenes, 1);
  ASSERT_TRUE(scripts_->RunFunctionOnThread(0xF1, "wait.Main", nullptr, nullptr, nullptr, 0));
  RunThreads();
  ASSERT_NE(scripts_->GetNamedThread(1)->GetRunState(), 0u);
  events_->EndEvent();
  EXPECT_EQ(events_->resumeSubScenes, 0);
  EXPECT_EQ(scripts_->GetNamedThread(1)->GetRunState(), 0u);
}

TEST_F(EventManagerTest, EntryCharasRunTheirEntryFunctionAndUnknownOnesAreReported) {
  events_->AddEntryChara(99);
  EXPECT_NE(Log().find("no exist entry chara"), std::string::npos);
  EXPECT_TRUE(events_->GetEntryCharas().IsEmpty());

  Actor* npc = NewChara(10);
  npc->charaFlags = Actor::kCharaFlagDisable;
  static const tenvo::datatable::NPCTableData placement{};
  npc->npcPlacement = &placement;
  events_->BeginEvent(100, nullptr, 0, false);
  events_->AddEntryChara(10);
  events_->AddEntryChara(10);
  ASSERT_EQ(events_->GetEntryCharas().GetCount(), 1u);
  EXPECT_EQ(events_->GetEntryCharas()[0].entered, 1);
  EXPECT_EQ(npc->charaFlags, Manager::kCharaFlagPlacedNpc);
  EXPECT_EQ(Work(2), 11);  // "system.OnChrEventEntry" with 1 for the begin option
}

TEST_F(EventManagerTest, DestroyedCharasAreForgottenAndTheBoundedListsDropExtras) {
  Actor* leader = NewChara(1, Actor::kKindLeader);
  field_->player.chara = leader;
  Actor* a = NewChara(10);
  Actor* b = NewChara(11);
  BeginScene(4, {a, b});
  events_->AddEntryChara(10);
  ASSERT_TRUE(events_->AddCreatedChara(a));
  ASSERT_TRUE(events_->AddCreatedChara(b));
  field_->DestroyChara(a);
  field_->DestroyChara(leader);
  field_->player.chara = nullptr;
  const auto& top = events_->GetParticipantStack()[0];
  ASSERT_EQ(top.count, 1u);
  EXPECT_EQ(top.entries[0].chara, b);
  EXPECT_EQ(events_->GetCreatedCount(), 1u);
  EXPECT_TRUE(events_->GetEntryCharas().IsEmpty());
  EXPECT_EQ(events_->GetKind4Chara(), nullptr);
  events_->EndEvent();

  // Releasing a scene destroys the created charas.
  BeginScene(3, {b});
  EXPECT_TRUE(events_->ReleaseParticipants());
  EXPECT_EQ(events_->GetCreatedCount(), 0u);
  EXPECT_FALSE(OnField(b));
  EXPECT_EQ(events_->GetParticipantStack()[0].count, 0u);
  events_->EndEvent();

  // A 33rd participant and a 65th created chara are dropped with a message.
  std::vector<Actor*> many;
  for (uint32_t i = 0; i < 65; ++i) many.push_back(NewChara(100 + i));
  for (uint32_t i = 0; i < 33; ++i) EXPECT_EQ(events_->GetCurrentSet().Add(many[i], 0, 0), i < 32);
  EXPECT_NE(Log().find("event: the participant set is full (32); chara 132 dropped"), std::string::npos);
  for (uint32_t i = 0; i < 65; ++i) EXPECT_EQ(events_->AddCreatedChara(many[i]), i < 64);
  EXPECT_NE(Log().find("event: 64 created charas already; chara 164 dropped"), std::string::npos);
  events_->DestroyCreatedCharas();
  EXPECT_EQ(field_->charas.GetCount(), 1u);
}

TEST_F(EventManagerTest, CreationIsAllowedOutsideStoryEventsOrByTheRow) {
  AddRow(40, 0, tenvo::datatable::kEventEndBattle);
  AddRow(41, tenvo::datatable::kEventKeepNpcs);
  EXPECT_TRUE(events_->IsCreationAllowed(Manager::kCreateNpcs));
  events_->BeginEvent(1, nullptr, 40, false);
  EXPECT_FALSE(events_->IsCreationAllowed(Manager::kCreateNpcs));
  EXPECT_TRUE(events_->IsCreationAllowed(Manager::kCreateMonsters));  // the event ends in a battle
  events_->fieldRestored = 1;
  EXPECT_TRUE(events_->IsCreationAllowed(Manager::kCreateNpcs));
  events_->EndEvent();
  events_->BeginEvent(1, nullptr, 41, false);
  EXPECT_TRUE(events_->IsCreationAllowed(Manager::kCreateNpcs));
  EXPECT_FALSE(events_->IsCreationAllowed(Manager::kCreateMonsters));
}

// A map change ends every event and scene of the map left; only a story event that waits to start
// on the next map, through a plain change, keeps what starts it there.
TEST_F(EventManagerTest, AMapChangeEndsTheEventsButAStoryWaitingForTheNextMap) {
  AddRow(40, 0);
  // Not an NPC, which the story's begin would take off the map.
  Actor* a = NewChara(10, Actor::kKindLeader);
  struct Case {
    bool plainChange;
    bool pending;
    bool kept;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    events_->BeginEvent(1, nullptr, 40, false);
    BeginScene(2, {a});
    ASSERT_TRUE(events_->AddCreatedChara(a));
    queue_.SetEventQue(12, false);
    events_->pendingStart = c.pending ? 1 : 0;
    events_->ResetForMapChange(c.plainChange);
    EXPECT_EQ(events_->GetKind(), 0u);
    EXPECT_TRUE(events_->GetParticipantStack().IsEmpty());
    EXPECT_EQ(events_->GetCreatedCount(), 0u);
    EXPECT_TRUE(queue_.GetEntries().IsEmpty());
    EXPECT_EQ(events_->GetEventId(), c.kept ? 40 : 0) << c.plainChange << c.pending;
    EXPECT_EQ(events_->storyActive, c.kept ? 1 : 0) << c.plainChange << c.pending;
    EXPECT_EQ(events_->pendingStart, c.kept ? 1 : 0) << c.plainChange << c.pending;
    EXPECT_EQ(events_->GetStateMachine().GetRequestedState(), c.kept ? Manager::kStateEvent : Manager::kStateIdle);
    EXPECT_EQ(tenvo::eventlink::IsEventRunning(), c.kept);
  }
}

// Modules below the event manager reach it through the link it installs while it exists.
TEST_F(EventManagerTest, TheEventLinkAnswersForTheLiveManagerAndRecordsACharaOnce) {
  Actor* a = NewChara(10);
  BeginScene(2, {a});
  EXPECT_EQ(tenvo::eventlink::CurrentKind(), 2u);
  tenvo::eventlink::AddCreatedChara(a);
  tenvo::eventlink::AddCreatedChara(a);
  tenvo::eventlink::AddCreatedChara(nullptr);
  EXPECT_EQ(events_->GetCreatedCount(), 1u);
  // The closed subtitle has the charas made to speak destroyed.
  tenvo::eventlink::DestroyCreatedCharas();
  EXPECT_EQ(events_->GetCreatedCount(), 0u);
  EXPECT_FALSE(OnField(a));
  // The message log reads whether the manager paused the sound for it itself.
  EXPECT_FALSE(tenvo::eventlink::IsLogSoundPaused());
  events_->logSoundPaused = 1;
  EXPECT_TRUE(tenvo::eventlink::IsLogSoundPaused());
  events_->EndEvent();
  events_->DestroyCreatedCharas();
  events_.reset();
  EXPECT_EQ(tenvo::eventlink::CurrentKind(), 0u);
  EXPECT_FALSE(tenvo::eventlink::IsLogSoundPaused());
  tenvo::eventlink::AddCreatedChara(nullptr);  // no manager: nothing to call
  tenvo::eventlink::DestroyCreatedCharas();
}

}  // namespace
}  // namespace event_manager_test
