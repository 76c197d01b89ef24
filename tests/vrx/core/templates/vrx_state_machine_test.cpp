/*
 * Drives a three-state machine whose state functions and callbacks write to a log held by the
 * machine's owner. Requests are recorded at once but take effect in the next Update, which runs
 * the state function of the top stack level and then counts the frame. The tests compare the log,
 * the frame counts seen from inside the states, and the stack fields after changes, pushes, pops
 * and resets.
 */
#include "core/templates/vrx_state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrx_state_machine_test {

namespace {

// Declared ahead because the machine type names its owner type, while the owner holds the machine
// by value.
struct Owner;
using Machine = vrx::StateMachine<Owner, 3>;

struct Owner {
  Machine machine;
  std::vector<std::string> log;
  std::vector<int32_t> framesSeen;
};

void Record(Owner* owner, const char* name) {
  owner->log.push_back(name);
  // Read while the state is running, before the update counts the frame, so a state's first run
  // records 0.
  owner->framesSeen.push_back(owner->machine.GetFramesInState());
}
void StateA(Owner* owner, float) { Record(owner, "A"); }
void StateB(Owner* owner, float) { Record(owner, "B"); }
void StateC(Owner* owner, float) { Record(owner, "C"); }
void OnEnter(Owner* owner, int32_t from, int32_t to) {
  owner->log.push_back("enter " + std::to_string(from) + ">" + std::to_string(to));
}
void OnRequest(Owner* owner, int32_t from, int32_t to) {
  owner->log.push_back("request " + std::to_string(from) + ">" + std::to_string(to));
}

struct StateMachineTest : testing::Test {
  StateMachineTest() {
    // The machine keeps a pointer to the fixture's own member, so owner must stay where it is
    // while the machine is in use.
    owner.machine.user = &owner;
    owner.machine.states[0] = StateA;
    owner.machine.states[1] = StateB;
    owner.machine.states[2] = StateC;
  }
  Owner owner;
};

TEST_F(StateMachineTest, RequestTakesEffectAtTheNextUpdateAndCountsFrames) {
  Machine& m = owner.machine;
  m.ChangeState(1);
  EXPECT_EQ(m.GetCurrentState(), -1);
  m.Update(0.016f);
  EXPECT_EQ(m.GetFramesInState(), 1);
  m.Update(0.016f);
  EXPECT_EQ(m.GetFramesInState(), 2);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"B", "B"}));
  EXPECT_EQ(owner.framesSeen, (std::vector<int32_t>{0, 1}));
}

TEST_F(StateMachineTest, NoStateRunsNothingAndDoesNotCount) {
  Machine& m = owner.machine;
  m.Update(0.0f);
  m.Update(0.0f);
  EXPECT_TRUE(owner.log.empty());
  EXPECT_EQ(m.GetFramesInState(), 0);
}

TEST_F(StateMachineTest, FramesSaturate) {
  Machine& m = owner.machine;
  m.ChangeState(0);
  m.Update(0.0f);
  // Starts one below the limit: the first update reaches it and the second must leave it there.
  m.stack[0].framesInState = Machine::kMaxFramesInState - 1;
  m.Update(0.0f);
  m.Update(0.0f);
  EXPECT_EQ(m.GetFramesInState(), Machine::kMaxFramesInState);
}

TEST_F(StateMachineTest, OutOfRangeRequestsAreIgnoredSilently) {
  Machine& m = owner.machine;
  // Installed so that an accepted request would leave a log entry. The valid states are 0 to 2,
  // which makes 3 the first index refused.
  m.onRequest = OnRequest;
  m.ChangeState(3);
  m.ChangeState(-1);
  EXPECT_FALSE(m.PushState(3));
  EXPECT_TRUE(owner.log.empty());
  EXPECT_EQ(m.depth, 0);
  EXPECT_EQ(m.stack[0].requested, -1);
}

TEST_F(StateMachineTest, CallbacksSeeOldAndNewStates) {
  Machine& m = owner.machine;
  m.onEnter = OnEnter;
  m.onRequest = OnRequest;
  m.ChangeState(0);
  m.Update(0.0f);
  m.ChangeState(2);
  m.ChangeState(1);  // only the last request before an update counts
  m.Update(0.0f);
  // Both later requests report 0 as the old state, because the pending 2 never became current. The
  // enter callback comes before the state function's own entry.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"request -1>0", "enter -1>0", "A", "request 0>2",
                                                 "request 0>1", "enter 0>1", "B"}));
}

TEST_F(StateMachineTest, PushRunsASubStateAndPopResumesTheOneBelow) {
  Machine& m = owner.machine;
  m.ChangeState(0);
  m.Update(0.0f);
  m.Update(0.0f);
  EXPECT_TRUE(m.PushState(2));
  m.Update(0.0f);
  EXPECT_EQ(m.depth, 1);
  EXPECT_EQ(m.GetCurrentState(), 2);
  m.PopState();
  m.Update(0.0f);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"A", "A", "C", "A"}));
  // The frames seen are 0, 1, 0, 2: the pushed state counts from zero on its own level, while the
  // level below keeps its count of 2.
  EXPECT_EQ(owner.framesSeen.back(), 2);  // no new first frame after the pop

  // Pushing raises the depth at once, so three pushes without an update fill levels 1 to 3 above
  // the bottom one.
  EXPECT_TRUE(m.PushState(1));
  EXPECT_TRUE(m.PushState(1));
  EXPECT_TRUE(m.PushState(1));
  EXPECT_FALSE(m.PushState(2));  // all four levels are in use
  EXPECT_EQ(m.depth, 3);
  EXPECT_EQ(m.stack[3].requested, 1);
  m.PopState();
  m.PopState();
  m.PopState();
  // The fourth pop finds the bottom level, which stays.
  m.PopState();
  EXPECT_EQ(m.depth, 0);
}

TEST_F(StateMachineTest, RequestsDuringAnUpdateGoToTheLevelThatRan) {
  Machine& m = owner.machine;
  m.states[0] = [](Owner* o, float) {
    o->machine.PushState(1);
    o->machine.ChangeState(2);  // still the bottom level: the pushed one has not run yet
  };
  m.ChangeState(0);
  m.Update(0.0f);
  EXPECT_EQ(m.depth, 1);
  EXPECT_EQ(m.stack[0].requested, 2);
  EXPECT_EQ(m.stack[1].requested, 1);
}

TEST_F(StateMachineTest, ResetDropsToTheBottomLevel) {
  Machine& m = owner.machine;
  m.onRequest = OnRequest;
  m.ChangeState(0);
  m.Update(0.0f);
  m.PushState(1);
  m.Update(0.0f);
  owner.log.clear();
  m.Reset(2);
  EXPECT_EQ(m.depth, 0);
  EXPECT_EQ(m.previousDepth, 0);
  EXPECT_EQ(m.stack[0].current, -1);
  // The reset reports the bottom level's state, 0, as the old one. The pushed state 1 is dropped
  // without a request entry.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"request 0>-1", "request -1>2"}));
  m.Update(0.0f);
  EXPECT_EQ(owner.log.back(), "C");
}

}  // namespace

}  // namespace vrx_state_machine_test
