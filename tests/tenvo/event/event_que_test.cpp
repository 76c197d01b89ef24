// The event queue: de-duplication and skipping of id entries, names cut to 31 characters,
// entries bound to the map they were queued on, serving one entry at a time on script thread 0,
// entries held back while thread 0 runs asynchronously, and the turn-battle end with its
// autosave.
#include "event/event_que.h"

#include <gtest/gtest.h>

#include <string>

#include "tenvo/support/field/event_fixture.h"
#include "shell/shell_loading_thread.h"
#include "script/manager/script_thread.h"

namespace event_que_test {
namespace {

using tenvo::event::TurnBattleEnd;

class EventQueTest : public event_test::EventFixture {
 protected:
  // A map script "scena/<name>" with function MapFn (work 3 = 7), loaded as the field's first.
  void LoadMapScript(const std::string& name) {
    WriteText("scena/" + name, "function MapFn\n  push 7\n  push 3\n  command 0 13 2\n  drop_values 2\n  return\n");
    vrx::script::Script* script =
        scripts_->LoadScript(("scena/" + name).c_str(), 0xFFFF, tenvo::script::ScriptKind::kMap, false);
    ASSERT_NE(script, nullptr);
    field_->mapScripts[0] = script;
    field_->mapScriptCount = 1;
  }
};

TEST_F(EventQueTest, IdEntriesAreQueuedOnceAndOnlyATrueSkipReachesTheQueuedOne) {
  queue_.SetEventQue(12, false);
  queue_.SetEventQue(12, false);
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].skip, 0);
  queue_.SetEventQue(12, true);
  queue_.SetEventQue(12, false);
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].skip, 1);
  EXPECT_STREQ(queue_.GetEntries()[0].mapName.CStr(), "mapa");

  // Named entries are queued as often as asked; one that resolves on its own has no map.
  EXPECT_EQ(queue_.SetEventQue("system.Named"), 2u);
  EXPECT_EQ(queue_.SetEventQue("system.Named"), 3u);
  EXPECT_TRUE(queue_.GetEntries()[1].mapName.IsEmpty());

  const std::string name32(32, 'f');
  queue_.SetEventQue(name32.c_str());
  EXPECT_EQ(std::string(queue_.GetEntries()[3].functionName.CStr()), name32.substr(0, 31));
  EXPECT_STREQ(queue_.GetEntries()[3].mapName.CStr(), "mapa");

  // A long queue grows; nothing is refused.
  for (int32_t id = 100; id < 1100; ++id) queue_.SetEventQue(id, false);
  EXPECT_EQ(queue_.GetEntries().GetCount(), 1004u);
}

TEST_F(EventQueTest, ServingRunsOneEntryAndDropsNamedEntriesOfOtherMaps) {
  LoadMapScript("mapa");
  queue_.SetEventQue("MapFn");  // bound to mapa
  queue_.SetEventQue(12, true);  // bound to mapa too, but runs anywhere
  queue_.SetEventQue("system.Named");
  field_->currentMapName = "mapb";

  // The named entry of map A is dropped (with a warning); the id entry runs on map B.
  queue_.OrganaizeEventQue();
  EXPECT_NE(Log().find("EventQue: MapFn was queued on map mapa and is dropped on map mapb"), std::string::npos);
  ASSERT_EQ(queue_.GetEntries().GetCount(), 2u);
  EXPECT_EQ(queue_.GetEntries()[0].executed, 1);
  RunThreads();
  EXPECT_EQ(Work(0), 12);
  EXPECT_EQ(Work(1), 1);
  EXPECT_EQ(Work(3), -1);

  // The next serve removes the executed entry and runs the next one on the named thread.
  queue_.OrganaizeEventQue();
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].executed, 1);
  RunThreads();
  EXPECT_EQ(Work(4), 5);
  queue_.OrganaizeEventQue();
  EXPECT_TRUE(queue_.GetEntries().IsEmpty());

  // A map function runs from the map's scripts, on the map it was queued on.
  field_->currentMapName = "mapa";
  queue_.SetEventQue("MapFn");
  queue_.OrganaizeEventQue();
  RunThreads();
  EXPECT_EQ(Work(3), 7);
  // One that no map script has does nothing, with a warning.
  queue_.Clear();
  queue_.SetEventQue("Missing");
  queue_.OrganaizeEventQue();
  EXPECT_NE(Log().find("EventQue: no map script has Missing; nothing runs"), std::string::npos);
}

TEST_F(EventQueTest, AnEntryHeldBackByAnAsynchronousThreadZeroRunsAtTheNextServe) {
  tenvo::LoadingThread loading;  // not started: the section waits in its queue
  tenvo::LoadingThread::SetInstance(&loading);
  WriteText("t/async", "function Main\n  push 0\n  command 0 16 1\n  drop_values 1\n  return\n");
  ASSERT_NE(scripts_->LoadScript("t/async", 0xFFFF, tenvo::script::ScriptKind::kChara, false), nullptr);
  ASSERT_TRUE(scripts_->RunFunctionOnThread(0xF0, "async.Main", nullptr, nullptr, nullptr, 0));
  RunThreads();
  ASSERT_TRUE(scripts_->GetNamedThread(0)->IsAsyncRunning());

  queue_.SetEventQue(12, false);
  queue_.OrganaizeEventQue();
  EXPECT_NE(Log().find("EventQue: script thread 0 runs asynchronously; the entry waits (|12)"), std::string::npos);
  ASSERT_EQ(queue_.GetEntries().GetCount(), 1u);
  EXPECT_EQ(queue_.GetEntries()[0].executed, 0);
  EXPECT_FALSE(queue_.OnTurnBattleEnd(TurnBattleEnd{}));
  EXPECT_FALSE(save_.IsAutoSaveRequested());  // held back is not "nothing to run"
  EXPECT_EQ(queue_.GetEntries()[0].executed, 0);

  loading.RequestStop();
  loading.JoinAndFlush();  // the section is cancelled
  ASSERT_FALSE(scripts_->GetNamedThread(0)->IsAsyncRunning());
  RunThreads();
  queue_.OrganaizeEventQue();
  EXPECT_EQ(queue_.GetEntries()[0].executed, 1);
  RunThreads();
  EXPECT_EQ(Work(0), 12);
  tenvo::LoadingThread::SetInstance(nullptr);
}

TEST_F(EventQueTest, TheTurnBattleEndRunsTheFirstRunnableEntryOrAsksForAnAutosave) {
  queue_.SetEventQue(12, false);
  queue_.SetEventQue(13, false);
  // A lost or abandoned battle runs nothing, asks for nothing and leaves the queue.
  for (const TurnBattleEnd end : {TurnBattleEnd{1, 0, 0}, TurnBattleEnd{2, 0, 0}, TurnBattleEnd{0, 4, 0}}) {
    EXPECT_FALSE(queue_.OnTurnBattleEnd(end));
    EXPECT_EQ(queue_.GetEntries()[0].executed, 0);
  }
  EXPECT_FALSE(save_.IsAutoSaveRequested());
  EXPECT_EQ(queue_.GetEntries().GetCount(), 2u);

  // An id entry runs on any map; executed entries are passed over, nothing is removed.
  field_->currentMapName = "mapb";
  EXPECT_TRUE(queue_.OnTurnBattleEnd(TurnBattleEnd{}));
  EXPECT_EQ(queue_.GetEntries()[0].executed, 1);
  EXPECT_EQ(queue_.GetEntries()[1].executed, 0);
  EXPECT_TRUE(queue_.OnTurnBattleEnd(TurnBattleEnd{}));
  EXPECT_EQ(queue_.GetEntries()[1].executed, 1);
  EXPECT_EQ(queue_.GetEntries().GetCount(), 2u);
  EXPECT_FALSE(save_.IsAutoSaveRequested());
  RunThreads();
  EXPECT_EQ(Work(0), 13);

  // Nothing left to run: a battle started by an event, or with another end code, asks nothing.
  EXPECT_FALSE(queue_.OnTurnBattleEnd(TurnBattleEnd{0, 0, TurnBattleEnd::kStartedByEvent}));
  EXPECT_FALSE(queue_.OnTurnBattleEnd(TurnBattleEnd{3, 0, 0}));
  EXPECT_FALSE(save_.IsAutoSaveRequested());
  EXPECT_FALSE(queue_.OnTurnBattleEnd(TurnBattleEnd{}));
  EXPECT_TRUE(save_.IsAutoSaveRequested());

  // A named entry of another map is passed over at the battle end.
  queue_.Clear();
  queue_.SetEventQue("MapFn");
  field_->currentMapName = "mapc";
  EXPECT_FALSE(queue_.OnTurnBattleEnd(TurnBattleEnd{}));
  EXPECT_EQ(queue_.GetEntries()[0].executed, 0);
}

}  // namespace
}  // namespace event_que_test
