// Event triggers and the map refresh: look points and event boxes switched by their rows (several
// rows for one object, "NONE" functions, condition functions that set flags), the four trigger
// kinds of event rows, the triggered-event lookup that leaves "sys_event" rows out, and the start
// and chaining of table events across maps and through a chain skip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tenvo/support/field/event_fixture.h"
#include "core/collision/collision_collider.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "ui/manager/ui_chara_icon.h"

namespace event_trigger_test {
namespace {

using tenvo::chara::Actor;
using tenvo::event::Manager;
using tenvo::datatable::EventTableData;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::LookPoint;
using event_test::EventRow;
using table_test::Row;

// Script lines that write a global work.
std::string SetWork(int32_t index, int32_t value) {
  return "  push " + std::to_string(value) + "\n  push " + std::to_string(index) + "\n  command 0 13 2\n  drop_values 2\n";
}

// Map script of "mapa" and "mapb": events write work 5, condition functions work 6 or flag 60.
std::string MapScript(int32_t base) {
  return "function Ev1\n" + SetWork(5, base + 1) + "  return\nfunction Ev1_END\n" + SetWork(5, base + 2) +
         "  return\nfunction Ev2\n" + SetWork(5, base + 3) + "  return\nfunction CondWork\n" + SetWork(6, base) +
         "  return\nfunction CondSet60\n  push 60\n  command 0 1 1\n  drop_values 1\n  return\n";
}

class EventTriggerTest : public event_test::EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    for (const char* name : {"mapa", "mapb"}) {
      WriteText(std::string("scena/") + name, MapScript(name[3] == 'a' ? 10 : 20));
    }
    LoadMap("mapa");
  }
  void TearDown() override {
    field_->runtimeLookPoints.RemoveAll();
    field_->eventBoxes.RemoveAll();
    points_.clear();
    boxes_.clear();
    EventFixture::TearDown();
  }

  // The field shows map `name` with its script as the only map script.
  void LoadMap(const char* name) {
    field_->currentMapName = name;
    vrx::script::Script* script =
        scripts_->LoadScript((std::string("scena/") + name).c_str(), 0xFFFF, tenvo::script::ScriptKind::kMap, true);
    ASSERT_NE(script, nullptr);
    field_->mapScripts[0] = script;
    field_->mapScriptCount = 1;
  }
  LookPoint* AddLookPoint(const char* name, uint32_t type = LookPoint::kTypeNormal) {
    points_.push_back(std::unique_ptr<LookPoint>(new LookPoint));
    LookPoint* point = points_.back().get();
    point->SetName(name);
    point->lp_type = type;
    field_->runtimeLookPoints.PushBack(point);
    return point;
  }
  EventBox* AddEventBox(const char* name) {
    boxes_.push_back(std::unique_ptr<EventBox>(new EventBox));
    EventBox* box = boxes_.back().get();
    box->SetName(name);
    field_->eventBoxes.PushBack(box);
    return box;
  }
  // Look-point rows: map, name, marker, function, list A, list B.
  struct ObjectRow {
    const char* map;
    const char* name;
    const char* function;
    std::vector<uint64_t> listA = {};
    std::vector<uint64_t> listB = {};
    const char* marker = "";
  };
  void LoadLookPoints(const std::vector<ObjectRow>& rows) {
    std::vector<Row> list;
    for (const ObjectRow& r : rows) {
      Row row;
      row.Str(0, r.map).Str(8, r.name).Str(16, r.marker).Str(24, r.function).U16Array(32, 40, r.listA).U16Array(48, 56, r.listB);
      list.push_back(row);
    }
    LoadHolder(tenvo::datatable::kHolderLookPoint, "LookPointTableData", sizeof(tenvo::datatable::LookPointTableData),
               list);
    ASSERT_NE(tables_.GetLookPointTable(), nullptr);
  }
  void LoadEventBoxes(const std::vector<ObjectRow>& rows) {
    std::vector<Row> list;
    for (const ObjectRow& r : rows) {
      Row row;
      row.Str(0, r.map).Str(8, r.name).Str(16, r.function).U16Array(24, 32, r.listA).U16Array(40, 48, r.listB);
      list.push_back(row);
    }
    LoadHolder(tenvo::datatable::kHolderEventBox, "EventBoxTableData", sizeof(tenvo::datatable::EventBoxTableData),
               list);
    ASSERT_NE(tables_.GetEventBoxTable(), nullptr);
  }
  static bool Live(const LookPoint* point) {
    return point->IsLive() && (point->GetFlags() & vrx::kActorNoUpdate) == 0;
  }
  static bool NotLive(const LookPoint* point) {
    return !point->IsLive() && (point->GetFlags() & vrx::kActorNoUpdate) != 0;
  }

  std::vector<std::unique_ptr<LookPoint>> points_;
  std::vector<std::unique_ptr<EventBox>> boxes_;
};

TEST_F(EventTriggerTest, LookPointsAndEventBoxesAreLiveWhileAnyOfTheirRowsHolds) {
  scripts_->SetScenarioFlag(11);
  // Whatever the order of lp1's rows, the holding one keeps it live and gives its marker.
  for (bool holdingFirst : {false, true}) {
    SCOPED_TRACE(holdingFirst);
    field_->runtimeLookPoints.RemoveAll();
    field_->eventBoxes.RemoveAll();
    points_.clear();
    boxes_.clear();
    LookPoint* lp1 = AddLookPoint("lp1");
    LookPoint* lp2 = AddLookPoint("lp2");
    LookPoint* lp3 = AddLookPoint("lp3");
    LookPoint* other = AddLookPoint("lp4");
    other->SetLive(false);
    EventBox* box1 = AddEventBox("box1");
    EventBox* box2 = AddEventBox("box2");
    const ObjectRow failing{"mapa", "lp1", "NONE", {10}, {}, "mk_fail"};
    const ObjectRow holding{"mapa", "lp1", "", {11}, {}, "mk_hold"};
    std::vector<ObjectRow> rows = {failing, holding};
    if (holdingFirst) std::swap(rows[0], rows[1]);
    // The condition function sets the flag its own list asks for.
    rows.push_back({"mapa", "lp2", "CondSet60", {60}});
    rows.push_back({"mapa", "lp3", "NONE", {}, {11}});
    rows.push_back({"mapb", "lp4", "", {11}});
    rows.push_back({"sys_event", "ghost", ""});
    LoadLookPoints(rows);
    LoadEventBoxes({{"mapa", "box1", "NONE", {11}}, {"mapa", "box2", "", {10}}, {"mapa", "nobox", ""}});
    scripts_->ClearScenarioFlag(60);
    capture_.Clear();

    events_->RefreshMapEvents();
    EXPECT_TRUE(Live(lp1));
    EXPECT_STREQ(lp1->markerName.CStr(), "mk_hold");
    EXPECT_TRUE(Live(lp2));
    EXPECT_TRUE(scripts_->GetScenarioFlag(60));
    EXPECT_TRUE(NotLive(lp3));
    EXPECT_TRUE(NotLive(other)) << "a row of another map is left alone";
    EXPECT_TRUE(box1->IsLive());
    EXPECT_FALSE(box2->IsLive());
    EXPECT_NE(box2->flag & EventBox::kFlagNotLive, 0u);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "ルックポイントが見つかりません(ghost)"), 1u);
    EXPECT_EQ(Count(log, "イベントボックスが見つかりません(nobox)"), 1u);
    // "NONE" and empty functions never reach the script manager.
    EXPECT_EQ(log.find("不正"), std::string::npos) << log;
  }
}

// An end with nothing to end is refused before anything moves: the map's look points and event
// boxes keep their state, the pending start stays and the kind with it; an end that happens
// refreshes them.
TEST_F(EventTriggerTest, ARefusedEndLeavesTheMapsEventsAsTheyWere) {
  LoadEvents({{2, "mapa", "Ev2", "", 0}});
  LookPoint* point = AddLookPoint("lpOff");
  EventBox* box = AddEventBox("boxOff");
  scripts_->SetScenarioFlag(11);
  // Both rows turn their object off: the look point's flag 11 must be clear, the box's flag 10 set.
  LoadLookPoints({{"mapa", "lpOff", "", {}, {11}}});
  LoadEventBoxes({{"mapa", "boxOff", "", {10}}});
  ASSERT_TRUE(events_->SetNextEvent(2));
  ASSERT_EQ(events_->pendingStart, 1);

  // Kind 0 (nothing begun) and kind 5, which no end takes.
  for (uint32_t kind : {0u, 5u}) {
    SCOPED_TRACE(kind);
    if (kind != 0) events_->BeginEvent(kind, nullptr, 0, false);
    const uint32_t before = events_->GetKind();
    const int32_t work = Work(5);
    capture_.Clear();
    EXPECT_FALSE(events_->EndEvent());
    EXPECT_EQ(Count(Log(), "event_endの呼び出し回数が多すぎです"), 1u);
    EXPECT_TRUE(Live(point));
    EXPECT_TRUE(box->IsLive());
    EXPECT_EQ(events_->pendingStart, 1);
    EXPECT_EQ(events_->GetKind(), before);
    RunThreads();
    EXPECT_EQ(Work(5), work) << "the pending event did not start";
  }
  // A story event's end refreshes the map: its rows turn both off.
  events_->BeginEvent(1, nullptr, 0, false);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_TRUE(NotLive(point));
  EXPECT_FALSE(box->IsLive());
}

TEST_F(EventTriggerTest, EventRowsSwitchTheirTriggersByKind) {
  scripts_->SetScenarioFlag(11);
  Actor* npc = NewChara(5);
  Actor* member = NewChara(6, Actor::kKindFollower);
  field_->parties[0].entries[0] = {6, 0};
  field_->parties[0].count = 1;
  // Both are loaded; the UI opens a marker for whoever asks and records who did.
  static std::vector<uint32_t> marked;
  marked.clear();
  static tenvo::chara::UiLink previous;
  previous = tenvo::chara::GetUiLink();
  tenvo::chara::UiLink ui = previous;
  ui.openEventMarker = [](Actor* chara, int32_t, const vmath::Vector3*, float) {
    marked.push_back(chara->chrId);
    return static_cast<tenvo::ui::CharaIcon*>(nullptr);
  };
  tenvo::chara::InstallUiLink(&ui);
  npc->loaded = true;
  member->loaded = true;
  EventBox* box3 = AddEventBox("box3");
  EventBox* boxOff = AddEventBox("boxOff");
  EventBox* boxNamed = AddEventBox("boxNamed");
  boxNamed->SetLive(false);
  LookPoint* lp5 = AddLookPoint("lp5");
  lp5->SetLive(false);
  LookPoint* shop = AddLookPoint("shop", LookPoint::kTypeShop);
  lp5->fade_dist = shop->fade_dist = 10.0f;
  LookPoint* lpOff = AddLookPoint("lpOff");
  LoadEvents({
      {1, "mapa", "Ev1", "", Manager::kTriggerAutomatic, 0, 0, 0, "CondWork"},
      {2, "mapa", "box3", "", Manager::kTriggerEventBox},
      {3, "mapa", "boxOff", "", Manager::kTriggerEventBox, 0, 0, 0, "", {10}},
      {4, "mapa", "boxNamed", "X", Manager::kTriggerEventBox},
      {5, "mapa", "Talk", "", Manager::kTriggerTalk, 0, 0, 5},
      {6, "mapa", "TalkMember", "", Manager::kTriggerTalk, 0, 0, 6},
      {7, "mapa", "lp5", "", Manager::kTriggerLookPoint, 0, 0, 0, "", {11}, {}, "mk_ev"},
      {8, "mapa", "shop", "", Manager::kTriggerLookPoint, 0, 0, 0, "", {}, {}, "Ev_null"},
      {9, "mapa", "lpOff", "", Manager::kTriggerLookPoint, 0, 0, 0, "", {}, {11}},
      {10, "mapb", "box3", "", Manager::kTriggerEventBox, 0, 0, 0, "", {10}},
  });

  events_->RefreshMapEvents();
  RunThreads();
  EXPECT_EQ(Work(6), 10) << "the condition function ran";
  EXPECT_EQ(Work(5), 11) << "the automatic event started on thread 0";
  EXPECT_EQ(events_->storyActive, 1);
  EXPECT_TRUE(box3->IsLive()) << "a row of another map does not switch it off";
  EXPECT_FALSE(boxOff->IsLive());
  EXPECT_FALSE(boxNamed->IsLive()) << "rows with a trigger name act only when triggered";
  EXPECT_STREQ(npc->talkFunction.CStr(), "map.Talk");
  EXPECT_STREQ(member->talkFunction.CStr(), "map.TalkMember");
  EXPECT_EQ(marked, std::vector<uint32_t>{5}) << "a party member shows no event marker";
  tenvo::chara::InstallUiLink(&previous);
  EXPECT_TRUE(Live(lp5));
  ASSERT_NE(lp5->marker, nullptr);
  EXPECT_EQ(lp5->marker->iconId, 7);
  EXPECT_STREQ(lp5->markerName.CStr(), "mk_ev");
  ASSERT_NE(shop->marker, nullptr);
  EXPECT_EQ(shop->marker->iconId, 3);
  EXPECT_TRUE(shop->markerName.IsEmpty()) << "Ev_null names no marker";
  EXPECT_TRUE(NotLive(lpOff));

  // An automatic row does not start once the field was handed back.
  scripts_->SetGlobalWork(5, event_test::IntWord(-1));
  events_->storyActive = 0;
  events_->fieldRestored = 1;
  events_->RefreshMapEvents();
  RunThreads();
  EXPECT_EQ(Work(5), -1);
  EXPECT_EQ(events_->storyActive, 0);
}

TEST_F(EventTriggerTest, APendingEventStartsOnItsMapAndKeepsAutomaticRowsBack) {
  LoadEvents({
      {1, "mapa", "Ev1", "", Manager::kTriggerAutomatic},
      {2, "mapb", "Ev2", "", 0, 0, 0, 0, "CondWork"},
  });
  EXPECT_TRUE(events_->SetNextEvent(2));
  EXPECT_EQ(events_->pendingStart, 1);
  EXPECT_EQ(events_->GetEventId(), 2);

  // On another map StartEvent asks for the change and leaves the start pending.
  EXPECT_TRUE(events_->StartEvent());
  EXPECT_EQ(events_->pendingStart, 1);
  EXPECT_EQ(events_->storyActive, 1);
  EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyMapJump);
  EXPECT_STREQ(field_->nextMapName.CStr(), "mapb");
  events_->RefreshMapEvents();
  RunThreads();
  EXPECT_EQ(Work(5), 11) << "mapa's automatic row starts; the pending event waits for its map";
  EXPECT_EQ(events_->pendingStart, 1);

  // On the new map the condition function runs before the re-initialisation, then the first
  // refresh starts the event, and its automatic rows stay back.
  LoadMap("mapb");
  events_->PreparePendingEvent();
  EXPECT_EQ(Work(6), 20);
  LoadEvents({
      {1, "mapb", "Ev1", "", Manager::kTriggerAutomatic},
      {2, "mapb", "Ev2", "", 0},
  });
  events_->RefreshMapEvents();
  RunThreads();
  EXPECT_EQ(Work(5), 23);
  EXPECT_EQ(events_->pendingStart, 0);
}

TEST_F(EventTriggerTest, AnEventStartedDuringATurnBattleWaitsInTheQueueForTheBattlesEnd) {
  LoadEvents({{1, "mapa", "Ev1", "", 0}});
  scripts_->SetGlobalWork(5, event_test::IntWord(-1));
  EXPECT_TRUE(events_->SetNextEvent(1));
  battle_.turnBattleActive = 1;
  EXPECT_TRUE(events_->StartEvent());
  RunThreads();
  EXPECT_EQ(Work(5), -1) << "the event does not begin under the battle";
  EXPECT_EQ(events_->pendingStart, 0) << "nor does a refresh start it";
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].id, 1);

  // The battle's end serves the queue: the system script's ExecuteEventNext gets the id.
  battle_.turnBattleActive = 0;
  EXPECT_TRUE(queue_.OnTurnBattleEnd(tenvo::event::TurnBattleEnd{}));
  RunThreads();
  EXPECT_EQ(Work(0), 1);
}

TEST_F(EventTriggerTest, AChainSkipStartsEachEventAtItsEndWithItsFlagSet) {
  LoadEvents({
      {1, "mapa", "Ev1", "", 0, tenvo::datatable::kEventEndNext, 2, 0, "", {}, {}, "", 70},
      {2, "sys_event", "SysEv", "", 0, 0, 0, 0, "SysCond", {}, {}, "", 71},
      {3, "mapa", "Ev2", "", 0, tenvo::datatable::kEventEndNext, 0},
  });
  events_->SetNextEvent(1);
  events_->chainSkip = 1;
  EXPECT_TRUE(events_->IsChainSkipping());
  events_->StartEvent();
  RunThreads();
  EXPECT_EQ(Work(5), 12) << "Ev1_END ran";
  EXPECT_TRUE(scripts_->GetScenarioFlag(70));
  EXPECT_EQ(events_->ending, 1);
  EXPECT_EQ(events_->pendingStart, 0);

  // The chain goes on through a "sys_event" row started by name in the resident script; its
  // condition function is named after "sys_event".
  events_->SetNextEvent(0);
  EXPECT_EQ(events_->GetEventId(), 2);
  EXPECT_FALSE(events_->IsChainSkipping()) << "end kind 0 ends the chain";
  events_->RefreshMapEvents();
  RunThreads();
  EXPECT_EQ(Work(5), 22);
  EXPECT_TRUE(scripts_->GetScenarioFlag(71));
  EXPECT_EQ(events_->GetKind(), 1u);

  // A chaining row without a next id is reported and does not chain.
  events_->SetNextEvent(3);
  capture_.Clear();
  EXPECT_FALSE(events_->IsChainSkipping());
  EXPECT_EQ(Count(Log(), "イベントまとめてスキップの次のイベントが設定されていません。"), 1u);
  events_->SetNextEvent(0);
  EXPECT_EQ(events_->GetEventId(), 0);
  EXPECT_EQ(Count(Log(), "次のイベントが設定されていません。"), 2u);
}

TEST_F(EventTriggerTest, TriggeredEventsComeFromRowsOfThisMapOnly) {
  scripts_->SetScenarioFlag(11);
  LoadEvents({
      {1, "sys_event", "SysEv", "X", Manager::kTriggerEventBox},
      {2, "mapa", "Ev1", "X", Manager::kTriggerEventBox, 0, 0, 0, "CondWork", {10}},
      {3, "mapa", "Ev2", "Y", Manager::kTriggerLookPoint},
      {4, "mapa", "Ev2", "X", Manager::kTriggerEventBox, 0, 0, 0, "", {11}},
  });
  EXPECT_STREQ(events_->FindTriggeredEvent("X"), "Ev2");
  EXPECT_EQ(Work(6), 10) << "conditions are evaluated on the way";
  EXPECT_STREQ(events_->FindTriggeredEvent("Y"), "Ev2");
  EXPECT_EQ(events_->FindTriggeredEvent("Z"), nullptr);
  LoadEvents({{1, "sys_event", "SysEv", "X", Manager::kTriggerEventBox}});
  EXPECT_EQ(events_->FindTriggeredEvent("X"), nullptr);
}

TEST_F(EventTriggerTest, AStoryEventThatEndsInABattleQueuesItsNextEvent) {
  LoadEvents({
      {1, "mapa", "Ev1", "", 0, tenvo::datatable::kEventEndBattle, 2},
      {2, "mapa", "Ev2", ""},
      {3, "mapa", "Ev1", "", 0, tenvo::datatable::kEventEndBattle, 9},
  });
  events_->BeginEvent(1, nullptr, 1, false);
  EXPECT_EQ(events_->GetEndKind(), tenvo::datatable::kEventEndBattle);
  events_->OnTurnBattleStart();
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].id, 2);
  // A next id without a row queues nothing.
  events_->AbortEvents(Manager::kAbortEndEvents);
  events_->BeginEvent(1, nullptr, 3, false);
  events_->OnTurnBattleStart();
  EXPECT_TRUE(queue_.GetEntries().IsEmpty());
}

}  // namespace

namespace {

TEST(FieldEventBox, TheColliderAndLinkedActorsFollowTheFlags) {
  LookPoint a;
  LookPoint b;
  EventBox box;
  box.event_type = EventBox::kTypeLinked;
  box.lowerPoint = &a;
  box.upperPoint = &b;
  box.collider = new vrx::SphereCollider();
  box.SetLive(false);
  for (const LookPoint* actor : {&a, &b}) {
    EXPECT_EQ(actor->GetFlags() & (vrx::kActorNoUpdate | vrx::kActorNoCollide), vrx::kActorNoUpdate | vrx::kActorNoCollide);
  }
  EXPECT_FALSE(box.IsColliderMain());
  EXPECT_EQ(box.collider->mask, 0u);
  box.flag |= EventBox::kFlagStaticWall;
  box.SetLive(true);
  EXPECT_EQ(a.GetFlags() & vrx::kActorNoUpdate, 0u);
  EXPECT_TRUE(box.IsColliderMain());
  EXPECT_EQ(box.collider->group, EventBox::kWallGroup);
  EXPECT_EQ(box.collider->mask, EventBox::kWallMask);
  EXPECT_EQ(box.collider->category, vrx::Collider::kCategoryStatic);
  // A solid entry box stands in the way only while it is live.
  box.event_type = EventBox::kTypeEntry;
  box.flag = EventBox::kFlagSolid;
  box.ApplyFlags();
  EXPECT_TRUE(box.IsColliderMain());
  box.SetLive(false);
  EXPECT_FALSE(box.IsColliderMain());
}

}  // namespace
}  // namespace event_trigger_test
