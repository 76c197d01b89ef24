// The party commands run from scripts: which list each names, what the queries answer with and
// without a list, the weighted pick, the walk that skips excluded members, and copying.
#include "script/chara/script_command_party.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "application/links/application_party_table_link.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_file_fixture.h"

namespace script_command_party_test {
namespace {

using tenvo::fieldmap::Party;
using tenvo::script::Thread;
using vrx::script::Value;

class PartyCommandTest : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    manager_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(manager_.get());
    groups_[12] = &party_;
  }
  void TearDown() override {
    threads_.clear();
    // The field's charas give their script threads back to the script manager: the field goes
    // first.
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    tenvo::script::Manager::SetInstance(nullptr);
    manager_.reset();
    ScriptFileFixture::TearDown();
  }

  // Starts `command 12 index` with the arguments (the first argument is pushed last) on a thread
  // whose register 0 starts at 77; answers the thread.
  Thread* Start(uint32_t index, const std::vector<std::string>& arguments) {
    const std::string name = WriteCommandCall(12, index, arguments);
    vrx::script::Script* script = manager_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, Value::FromInt(77));
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  // Runs the command and answers register 0.
  Value Call(uint32_t index, const std::vector<std::string>& arguments) {
    return Value(Start(index, arguments)->GetRegister(0));
  }
  int32_t Int(uint32_t index, const std::vector<std::string>& arguments) { return Call(index, arguments).GetInt(); }

  void Fill(uint32_t list, std::initializer_list<tenvo::fieldmap::PartyMember> members, int32_t limit = 8) {
    Party& party = field_->parties[list];
    party.count = 0;
    for (const auto& member : members) party.entries[party.count++] = member;
    party.memberLimit = limit;
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<tenvo::script::Manager> manager_;
  tenvo::script::CommandParty party_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
};

TEST_F(PartyCommandTest, ThePartyArgumentPicksTheListAndQueriesKeepTheirDefaults) {
  Fill(0, {{10, 0}, {11, 0}});
  Fill(2, {{20, 0}});
  EXPECT_EQ(Int(8, {"-1"}), 2);  // the selected list, 0 at start
  EXPECT_EQ(Int(8, {"2"}), 1);
  EXPECT_EQ(Int(8, {"4"}), 0);   // no list
  EXPECT_EQ(Int(9, {"11", "-1"}), 1);
  EXPECT_EQ(Int(9, {"12", "-1"}), -1);
  EXPECT_EQ(Int(9, {"11", "7"}), 0);
  EXPECT_EQ(Int(5, {"11", "9"}), 77);  // not written
  EXPECT_EQ(Int(5, {"11", "0"}), 1);
  EXPECT_EQ(Int(7, {"-1", "0"}), 0xFFFF);
  EXPECT_EQ(Int(7, {"1", "0"}), 11);

  // Selecting: 0 to 3 only; a string reads as 0.
  Call(4, {"2"});
  EXPECT_EQ(Int(24, {}), 2);
  Call(4, {"4"});
  Call(4, {"-1"});
  EXPECT_EQ(Int(24, {}), 2);
  Call(4, {"\"x\""});
  EXPECT_EQ(Int(24, {}), 0);

  // An empty list's leader reads as the null character.
  EXPECT_EQ(Int(11, {"0xFFFF", "3"}), 1);
  EXPECT_EQ(Int(11, {"10", "0"}), 1);
}

TEST_F(PartyCommandTest, ChangesGoThroughThePartyRules) {
  Call(1, {"5", "1", "0"});              // join 5 to list 1
  Call(13, {"6", "0", "1", "0"});        // 6 at the front of list 1
  Call(1, {"7", "1", "0x40"});           // 7 benched
  EXPECT_EQ(Int(9, {"6", "1"}), 0);
  EXPECT_EQ(Int(19, {"7", "1"}), 1);
  EXPECT_EQ(Int(10, {"5", "1"}), 1);
  Call(3, {"5", "1"});
  EXPECT_EQ(Int(11, {"5", "1"}), 1);
  // The forced-attacker bit goes on in place; the flags query masks.
  Fill(3, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
  Call(16, {"6", "1", "3"});
  EXPECT_EQ(Int(9, {"6", "3"}), 5);
  EXPECT_EQ(Int(21, {"6", "0xFF", "3"}), 0x20);
  Call(18, {"6", "1", "3"});
  EXPECT_EQ(Int(21, {"6", "0x80", "3"}), 0x80);
  Call(18, {"6", "0", "3"});
  EXPECT_EQ(Int(21, {"6", "0xFF", "3"}), 0x20);
  EXPECT_EQ(Int(21, {"9", "0xFF", "3"}), 0);
  // Clearing keeps the leader index and resets the limit.
  field_->parties[3].leaderIndex = 2;
  Call(14, {"2", "3"});
  EXPECT_EQ(field_->parties[3].memberLimit, 2);
  Call(0, {"3"});
  EXPECT_EQ(field_->parties[3].count, 0u);
  EXPECT_EQ(field_->parties[3].memberLimit, 8);
  EXPECT_EQ(field_->parties[3].leaderIndex, 2);
}

TEST_F(PartyCommandTest, PickRandomWeighsRepeatsAndSkipsTheUnqualified) {
  Fill(0, {{1, 0}, {2, 0}, {3, 0x40}});
  // Only non-members: the null character.
  EXPECT_EQ(Int(12, {"-1", "0", "8", "9"}), 0xFFFF);
  // Too few arguments or no list: nothing written.
  EXPECT_EQ(Int(12, {"-1", "0"}), 77);
  EXPECT_EQ(Int(12, {"5", "0", "1"}), 77);
  // 1 passed twice, 2 once, the benched 3 never qualifies in mode 0: with the engine's draws
  // known, each answer is the draw modulo 3 into (1, 1, 2).
  std::mt19937 copy = field_->random;
  for (int i = 0; i < 30; ++i) {
    const uint32_t draw = static_cast<uint32_t>(copy()) % 3;
    EXPECT_EQ(Int(12, {"-1", "0", "1", "1", "2", "3"}), draw == 2 ? 2 : 1);
  }
  // Mode 2: reserve members without the bench bit; mode 5: none.
  Fill(1, {{1, 0}, {2, 0}}, 1);
  EXPECT_EQ(Int(12, {"1", "2", "1", "2"}), 2);
  EXPECT_EQ(Int(12, {"1", "5", "1", "2"}), 0xFFFF);
}

TEST_F(PartyCommandTest, GetMemberExceptWalksTheLineupAndCopyingTakesEverything) {
  Fill(0, {{1, 0}, {2, 0}, {3, 0x40}, {4, 0}}, 3);
  EXPECT_EQ(Int(20, {"-1", "0"}), 1);
  // L = min(limit 3, 3 unbenched) positions are walked, whoever stands there: without 1, the
  // second candidate is the benched 3 at position 2.
  EXPECT_EQ(Int(20, {"-1", "1", "1"}), 3);
  EXPECT_EQ(Int(20, {"-1", "0", "1", "2", "3"}), -1);
  EXPECT_EQ(Int(20, {"7", "0"}), 77);

  field_->parties[0].leaderIndex = 1;
  Call(25, {"1", "0"});
  const Party& copy = field_->parties[1];
  ASSERT_EQ(copy.count, 4u);
  EXPECT_EQ(copy.entries[3].chrId, 4);
  EXPECT_EQ(copy.leaderIndex, 1);
  EXPECT_EQ(copy.memberLimit, 3);
  Call(25, {"0", "0"});  // onto itself: unchanged
  EXPECT_EQ(field_->parties[0].count, 4u);
  Call(25, {"2", "9"});  // no source: nothing
  EXPECT_EQ(field_->parties[2].count, 0u);
}

// ApplyCharas with the battle manager's HUD and the field's party application linked as at
// start-up, and a running loading thread for the field state's job.
class ApplyCharasTest : public PartyCommandTest {
 protected:
  void SetUp() override {
    PartyCommandTest::SetUp();
    ASSERT_TRUE(battles_.Initialize());
    tenvo::battle::Manager::SetInstance(&battles_);
    tenvo::InstallPartyTableLink();
    tenvo::LoadingThread::SetInstance(&loading_);
    ASSERT_TRUE(loading_.Start());
    Fill(0, {{10, 0}, {11, 0}});
    field_->CreateChara(10);
    field_->CreateChara(11);
  }
  void TearDown() override {
    loading_.RequestStop();
    loading_.JoinAndFlush();
    tenvo::LoadingThread::SetInstance(nullptr);
    tenvo::fieldmap::Party::InstallTableLink(nullptr);
    tenvo::fieldmap::Manager::setupPartyPlates = nullptr;
    tenvo::battle::Hud::readParty = nullptr;
    tenvo::battle::Manager::SetInstance(nullptr);
    PartyCommandTest::TearDown();
  }
  const int32_t* Plates() const { return battles_.hud->statusPlates; }
  static bool IsWaiting(const Thread* thread) {
    return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
  }
  // Runs field frames until state 20 is done and the field is no longer busy, letting the loading
  // thread run its queue in between; answers the frames it took.
  int StepPartyState() {
    int frames = 0;
    do {
      field_->Update(tenvo::UpdateContext{});
      test::LoadingThreadHarness::Drain(loading_);
      ++frames;
    } while (field_->busy != 0 && frames < 100);
    return frames;
  }
  // The field's application has run: the first member leads.
  int Applied() const { return field_->player.chara != nullptr && field_->player.chara->chrId == 10 ? 1 : 0; }

  tenvo::battle::Manager battles_;
  tenvo::LoadingThread loading_;
};

TEST_F(ApplyCharasTest, FlagTwentyAppliesAtOnceAndSetsUpThePlates) {
  Thread* thread = Start(6, {"32"});
  EXPECT_FALSE(IsWaiting(thread));
  EXPECT_EQ(Applied(), 1);  // the field's application ran on this thread
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 0);
  // The first member sits on the highest used plate.
  EXPECT_EQ(Plates()[0], 11);
  EXPECT_EQ(Plates()[1], 10);
  EXPECT_EQ(Plates()[2], tenvo::battle::Hud::kEmptyPlate);
}

TEST_F(ApplyCharasTest, WithoutFlagTwentyTheCommandWaitsForTheFieldState) {
  Thread* thread = Start(6, {"24"});
  EXPECT_TRUE(IsWaiting(thread));
  EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyPartyApply);
  EXPECT_EQ(field_->partyApplyArgument, 0x18u);
  ASSERT_EQ(field_->stateMachine.depth, 1);
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), tenvo::fieldmap::Manager::kStateApplyPartyCharas);
  EXPECT_EQ(Plates()[0], tenvo::battle::Hud::kEmptyPlate);
  thread->Update(0.1f);
  EXPECT_TRUE(IsWaiting(thread));

  // The job runs on the loading thread: with the worker held, the first frame only queues it and
  // cannot finish the state; a later frame does.
  test::LoadingThreadHarness harness;
  harness.Hold(loading_);
  field_->Update(tenvo::UpdateContext{});
  EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyPartyApply);
  EXPECT_EQ(Applied(), 0);
  harness.Release();
  EXPECT_GE(StepPartyState(), 1);
  EXPECT_EQ(Applied(), 1);
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->stateMachine.depth, 0);
  EXPECT_EQ(Plates()[0], 11);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));
}

TEST_F(ApplyCharasTest, ABusyFieldOrAFullStateStackRequestsNothing) {
  // A map load keeps the word non-zero: nothing is requested, the command waits for the load.
  field_->busy = tenvo::fieldmap::Manager::kBusyMapJump;
  Thread* thread = Start(6, {"0"});
  EXPECT_TRUE(IsWaiting(thread));
  EXPECT_EQ(field_->stateMachine.depth, 0);
  thread->Update(0.1f);
  EXPECT_TRUE(IsWaiting(thread));
  field_->busy = 0;
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));
  EXPECT_EQ(Applied(), 0);

  // No room for the state: the refusal is logged and no busy bit is left behind, so the wait ends
  // on the next run.
  while (field_->stateMachine.PushState(tenvo::fieldmap::Manager::kStateWaitGrids)) {
  }
  thread = Start(6, {"0"});
  EXPECT_TRUE(IsWaiting(thread));
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_NE(Log().find("fieldmap: state 20 not pushed, the state stack is full"), std::string::npos);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));
}

}  // namespace
}  // namespace script_command_party_test
