// The battle command group's frame: its 132 entries and their flag words, the commands that do
// nothing, the conventions its handlers share (chara lookups, groups, position operands, results
// and waits), and the application's mutex around the battle's lists during an asynchronous run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_command.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_command_btl_test {
namespace {

using tenvo::battle::Chara;
using tenvo::script::CommandBtl;
using vrx::script::Value;
using vrx::script::command::CommandFlag;

constexpr uint32_t kUntouched = 77;

// The group with the shared functions of its handlers in reach.
class SharedProbe : public CommandBtl {
 public:
  using CommandBtl::CharaGroup;
  using CommandBtl::FindBattleChara;
  using CommandBtl::GetGroupCharas;
  using CommandBtl::GetOperandPosition;
  using CommandBtl::WaitArmAndTest;
  using CommandBtl::WaitArmThenTest;
  using CommandBtl::WaitMirror;
};

// The group with one entry that answers its first argument as a float, as the commands with a
// float result will.
class FloatProbe : public CommandBtl {
 public:
  static constexpr uint32_t kIndex = kGetCollisionDistance;
  FloatProbe() { SetHandler(kIndex, static_cast<Handler>(&FloatProbe::AnswerFloat), FlagsOf(kIndex)); }

 private:
  void AnswerFloat(tenvo::script::Thread* thread) { thread->SetResultFloat(thread->GetArgFloat(1)); }
};

// The group with one entry that keeps its first argument as a byte and its second as 16 bits.
class ArgumentReader : public CommandBtl {
 public:
  static constexpr uint32_t kIndex = kNopIndices[0];
  ArgumentReader() { SetHandler(kIndex, static_cast<Handler>(&ArgumentReader::Read), FlagsOf(kIndex)); }
  uint8_t byte = 0;
  uint16_t shortValue = 0;

 private:
  void Read(tenvo::script::Thread* thread) {
    byte = ArgByte(thread, 1);
    shortValue = ArgU16(thread, 2);
  }
};

bool IsNop(uint32_t index) {
  return std::find(std::begin(CommandBtl::kNopIndices), std::end(CommandBtl::kNopIndices), index) !=
         std::end(CommandBtl::kNopIndices);
}

class CommandBtlTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  }
  void TearDown() override {
    threads_.clear();
    tenvo::battle::InstallFlowLink(nullptr);
    field_->charas.RemoveAll();
    TurnFixture::TearDown();
  }

  // Runs command 13 `index` with the arguments on a new thread of `owner` under the command mask,
  // with register 0 at kUntouched before; the thread lives until the test ends.
  tenvo::script::Thread* Run(tenvo::chara::Actor* owner, uint32_t index, const std::vector<std::string>& arguments,
                             uint32_t mask = 0xFFFFFFFFu) {
    vrx::script::Script* script =
        AssembleScript(battleflow_test::Function("Main", battleflow_test::Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetRegister(0, Value::FromInt(kUntouched));
    thread->SetCommandMask(mask);
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // A listed chara on the field at `x` turned by `yaw`.
  Chara* At(uint32_t chrId, uint32_t kind, float x, float yaw = 0.0f) {
    Chara* chara = MakePlain(chrId, kind);
    field_->charas.PushBack(chara->actor);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    chara->actor->GetTransform()->rotation = vmath::Quat::RotationY(yaw);
    return chara;
  }
  // A field chara without a battle chara at `x`.
  tenvo::chara::Actor* OnField(uint32_t chrId, float x) {
    tenvo::chara::Actor* actor = MakeActor(chrId, "Plain");
    actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    field_->charas.PushBack(actor);
    return actor;
  }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

// ---- The table ----

TEST_F(CommandBtlTest, EveryIndexIsFilledAndOnlyTheCreatingCommandsRunAsynchronously) {
  CommandBtl group;
  EXPECT_EQ(group.FindUnusedIndex(), 0xFFFFFFFFu);
  for (uint32_t index = 0; index < CommandBtl::kCount; ++index) {
    SCOPED_TRACE(index);
    const bool async = index == 16 || index == 24 || index == 38;
    EXPECT_EQ(group.GetFlags(index), async ? CommandFlag::kAsync : CommandFlag::kNormal);
    // The thread's command mask of an asynchronous run.
    EXPECT_EQ((group.GetFlags(index) & CommandFlag::kAsync) != 0, async);
    // Every entry runs with no arguments and no chara and leaves the thread free to go on, but
    // the waits for the end of the turn battle the fixture runs and for the brave attack's choice.
    tenvo::script::Thread* thread = Run(nullptr, index, {});
    const bool waits = index == CommandBtl::kWaitBattleEnd || index == CommandBtl::kOpenBraveAttack;
    EXPECT_EQ(tenvo::script::IsWaiting(thread), waits);
    if (!waits) {
      EXPECT_EQ(thread->GetRunState(), 0u);
    }
    if (IsNop(index)) {
      EXPECT_EQ(thread->GetRegister(0), Value::FromInt(kUntouched).GetWord());
    }
  }
  EXPECT_EQ(CommandBtl::kBraveGauge, 121u);
  EXPECT_EQ(CommandBtl::kSetAiPoint, 127u);
}

TEST_F(CommandBtlTest, IndicesPastTheTableRunNothingAndKeepNoFlags) {
  CommandBtl group;
  for (const uint32_t index : {132u, 200u}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(group.GetFlags(index), 0u);
    EXPECT_EQ(group.AddFlags(index, CommandFlag::kNormal), index);
    EXPECT_EQ(group.GetFlags(index), 0u);
    tenvo::script::Thread thread("direct");
    EXPECT_FALSE(group.Execute(&thread, index));
    tenvo::script::Thread* run = Run(nullptr, index, {"1"});
    EXPECT_EQ(run->GetRunState(), 0u);
    EXPECT_EQ(run->GetRegister(0), Value::FromInt(kUntouched).GetWord());
  }
}

TEST_F(CommandBtlTest, AnAsynchronousRunSkipsTheOrdinaryCommandsAndRunsTheCreatingOnes) {
  struct Case {
    uint32_t index;
    uint32_t mask;
    uint32_t expected;
  };
  // Both store 0 when they run: the hit check for unknown charas, the monster creation outside a
  // battle.
  const Case cases[] = {
      {CommandBtl::kCheckHit, 0xFFFFFFFFu, 0},
      {CommandBtl::kCheckHit, CommandFlag::kAsync, kUntouched},
      {CommandBtl::kCreateMonster, 0xFFFFFFFFu, 0},
      {CommandBtl::kCreateMonster, CommandFlag::kAsync, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " mask " << c.mask);
    tenvo::script::Thread* thread = Run(nullptr, c.index, {"9", "8"}, c.mask);
    EXPECT_EQ(thread->GetRegister(0), Value::FromInt(static_cast<int32_t>(c.expected)).GetWord());
  }
}

TEST_F(CommandBtlTest, AFloatResultKeepsTheEnginesTagging) {
  scripts_->SetCommandGroup(CommandBtl::kGroupId, new FloatProbe);
  struct Case {
    const char* argument;
    uint32_t word;
  };
  const Case cases[] = {
      {"0.0", 0x80000000u},
      {"1.0", (0x3F800000u >> 2) | 0x80000000u},
      // The two lowest mantissa bits are dropped.
      {"1.0000004", (0x3F800003u >> 2) | 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Run(nullptr, FloatProbe::kIndex, {c.argument})->GetRegister(0), c.word);
  }
}

// ---- What the handlers share ----

TEST_F(CommandBtlTest, ByteAndShortArgumentsKeepTheirLowBits) {
  auto* reader = new ArgumentReader;
  scripts_->SetCommandGroup(CommandBtl::kGroupId, reader);
  struct Case {
    const char* first;
    const char* second;
    uint8_t byte;
    uint16_t shortValue;
  };
  const Case cases[] = {
      {"0x1FF", "0x12345", 0xFF, 0x2345},
      {"-1", "-2", 0xFF, 0xFFFE},
      {"258.9", "65537.5", 2, 1},  // floats truncated first
      {"\"text\"", "\"text\"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Run(nullptr, ArgumentReader::kIndex, {c.first, c.second});
    EXPECT_EQ(reader->byte, c.byte);
    EXPECT_EQ(reader->shortValue, c.shortValue);
  }
}

TEST_F(CommandBtlTest, CharasAreFoundThroughTheBattleListAndGroupsSkipThoseWithout) {
  Chara* owner = At(1, kParty, 0.0f);
  Chara* near = At(100, kMonster, 5.0f);
  Chara* far = At(101, kMonster, 9.0f);
  owner->targets.Add(tenvo::battle::TargetEntry{far});
  owner->targets.Add(tenvo::battle::TargetEntry{near});
  OnField(7, 3.0f);
  tenvo::script::Thread thread("t", owner->actor);
  EXPECT_EQ(SharedProbe::FindBattleChara(&thread, 0xFFFE), owner);
  EXPECT_EQ(SharedProbe::FindBattleChara(&thread, 1), owner);
  EXPECT_EQ(SharedProbe::FindBattleChara(&thread, 7), nullptr);
  EXPECT_EQ(SharedProbe::FindBattleChara(&thread, 0xFFFF), nullptr);
  // A field actor of the same chr id as a listed chara is that chara (the lookup goes by id).
  tenvo::chara::Actor* twin = MakeActor(100, "Plain");
  tenvo::script::Thread twinThread("twin", twin);
  EXPECT_EQ(SharedProbe::FindBattleChara(&twinThread, 0xFFFE), near);

  struct Case {
    const char* what;
    uint32_t group;
    std::vector<Chara*> expected;
  };
  const std::vector<Case> cases = {
      {"the owner's targets in order", 0xFFEB, {far, near}},
      {"every field chara, the bystander skipped", 0xFFFC, {owner, near, far}},
      {"one chara", 101, {far}},
      {"a chara without a battle chara", 7, {}},
      {"none", 0xFFFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedProbe::CharaGroup group;
    EXPECT_EQ(SharedProbe::GetGroupCharas(&thread, c.group, group), !c.expected.empty());
    EXPECT_EQ(std::vector<Chara*>(group.begin(), group.end()), c.expected);
  }
}

TEST_F(CommandBtlTest, APositionOperandComesFromTheOwnerTheTargetCodesOrAChara) {
  Chara* owner = At(1, kParty, 1.0f, 0.5f);
  Chara* base = At(2, kParty, 2.0f, 1.0f);
  Chara* target = At(100, kMonster, 6.0f);
  base->targets.Add(tenvo::battle::TargetEntry{target});
  OnField(7, 5.0f);
  tenvo::battle::TurnAreaActor area;
  battles_.battleArea = &area;
  battles_.turnAreaCenter = vmath::Vector3(10.0f, 0.0f, 20.0f);
  tenvo::script::Thread thread("t", owner->actor);
  tenvo::script::Thread ownerless("lonely");
  struct Case {
    const char* what;
    const tenvo::script::Thread* thread;
    uint32_t code;
    bool found;
    vmath::Vector3 position;
    float yaw;  // of the rotation given back (0 when none is)
  };
  const Case cases[] = {
      {"the owner", &thread, 0xFFFE, true, {1.0f, 0.0f, 0.0f}, 0.5f},
      {"no owner", &ownerless, 0xFFFE, false, {0.0f, 0.0f, 0.0f}, 0.0f},
      {"the area's centre turned by the owner, not the base", &thread, 0xFFCF, true, {10.0f, 0.0f, 20.0f}, 0.5f},
      {"the base's targets", &thread, 0xFFEF, true, {6.0f, 0.0f, 0.0f}, 0.0f},
      {"a code the resolver refuses names the chara of that id", &thread, 7, true, {5.0f, 0.0f, 0.0f}, 0.0f},
      {"a listed chara by id", &thread, 100, true, {6.0f, 0.0f, 0.0f}, 0.0f},
      {"an unknown id", &thread, 9999, false, {0.0f, 0.0f, 0.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vmath::Vector3 position(7.0f, 7.0f, 7.0f);
    vmath::Quat rotation = vmath::Quat::Identity();
    EXPECT_EQ(SharedProbe::GetOperandPosition(c.thread, c.code, base->actor, &position, &rotation), c.found);
    chara_test::ExpectNear(position, c.position);
    chara_test::ExpectNear(vmath::Rotate(rotation, vmath::Vector3::ZAxis()),
                           vmath::Rotate(vmath::Quat::RotationY(c.yaw), vmath::Vector3::ZAxis()));
  }
  battles_.battleArea = nullptr;
}

TEST_F(CommandBtlTest, TheThreeWaitPatternsStartAndEndTheWait) {
  tenvo::script::Thread thread("t");
  const auto waiting = [&thread] { return tenvo::script::IsWaiting(&thread); };
  int arms = 0;
  bool done = true;
  const auto arm = [&arms] { ++arms; };
  const auto isDone = [&done] { return done; };

  // Arm, then test on the later executions only: the first waits even when already done.
  SharedProbe::WaitArmThenTest(&thread, arm, isDone, false);
  EXPECT_TRUE(waiting());
  done = false;
  SharedProbe::WaitArmThenTest(&thread, arm, isDone, false);
  EXPECT_TRUE(waiting());
  done = true;
  SharedProbe::WaitArmThenTest(&thread, arm, isDone, false);
  EXPECT_FALSE(waiting());
  EXPECT_EQ(arms, 1);
  // Tested right after arming too: done at once, no wait.
  SharedProbe::WaitArmThenTest(&thread, arm, isDone, true);
  EXPECT_FALSE(waiting());
  EXPECT_EQ(arms, 2);

  // Mirror: waits exactly while the condition holds.
  SharedProbe::WaitMirror(&thread, true);
  EXPECT_TRUE(waiting());
  SharedProbe::WaitMirror(&thread, false);
  EXPECT_FALSE(waiting());

  // Arm and test in one.
  done = false;
  SharedProbe::WaitArmAndTest(&thread, isDone);
  EXPECT_TRUE(waiting());
  done = true;
  SharedProbe::WaitArmAndTest(&thread, isDone);
  EXPECT_FALSE(waiting());
}

// ---- Commands of the AI files ----

TEST_F(CommandBtlTest, AnAiFilesMovePositionIsIndex127AndIndex121IsTheBraveGauge) {
  const std::vector<std::string> point = {"0xFFFE", "4.0", "0.5", "-2.0"};
  WriteScript("ai/ai_movefile", battleflow_test::Function("SkillTable", "") +
                                    battleflow_test::Function("Move", battleflow_test::Command(127, point)) +
                                    battleflow_test::Function("Gauge", battleflow_test::Command(121, point)));
  LoadStatus({{"Mover", "", "", "", "movefile"}});
  Chara* chara = MakeChara(1, "Mover", kMonster);
  ASSERT_NE(chara->ai, nullptr);
  tenvo::script::Thread thread("ai", chara->actor);
  ASSERT_TRUE(thread.CallByName(chara->actor->aiScript, "Gauge", nullptr, 0));
  EXPECT_FLOAT_EQ(chara->ai->specifiedMovePos.x, 0.0f);
  ASSERT_TRUE(thread.CallByName(chara->actor->aiScript, "Move", nullptr, 0));
  chara_test::ExpectNear(chara->ai->specifiedMovePos, vmath::Vector3(4.0f, 0.5f, -2.0f));
}

// ---- The application's mutex ----

// A group whose one command (flag 2) tells the test that the loading thread runs the section.
class SectionSignal : public vrx::script::command::Command<SectionSignal, tenvo::script::Thread, 1> {
 public:
  static constexpr uint32_t kGroupId = 27;
  explicit SectionSignal(plat::Event* entered) : entered_(entered) {
    SetHandler(0, &SectionSignal::Signal, CommandFlag::kAsync);
  }

 private:
  void Signal(tenvo::script::Thread*) { entered_->Set(); }
  plat::Event* entered_;
};

class CommandBtlLockTest : public CommandBtlTest {
 protected:
  void SetUp() override {
    CommandBtlTest::SetUp();
    self() = this;
    scripts_->application.mutex = &applicationMutex_;
    tenvo::battle::BattleAI::summonCreateHook = [](uint32_t, const char*, tenvo::chara::Actor*) {
      CommandBtlLockTest* test = self();
      if (test->handshake_) {
        test->inSummon_.Set();
        test->proceed_.Wait();
      }
      return test->MakeActor(test->nextMonsterId_++, "Plain", tenvo::chara::kCharaKindMonster);
    };
    // A monster whose AI summons one "Plain" by its current skill while a battle runs.
    summoner_ = MakePlain(1, kMonster);
    ASSERT_NE(summoner_->ai, nullptr);
    summoner_->ai->AddSummonEntry(1, "Plain", 0, 0);
    skill_ = battleflow_test::MakeSkill(0x200, 0x1);
    skill_.effects[0].id = static_cast<uint16_t>(tenvo::battle::BattleAI::kEffectSummonOther);
    skill_.effects[0].a = 1;
    skill_.effects[0].b = 1;
    summoner_->currentSkill = &skill_;
    battles_.running = 1;
  }
  void TearDown() override {
    battles_.running = 0;
    tenvo::battle::BattleAI::summonCreateHook = nullptr;
    scripts_->application.mutex = nullptr;
    CommandBtlTest::TearDown();
  }
  static CommandBtlLockTest*& self() {
    static CommandBtlLockTest* test = nullptr;
    return test;
  }
  uint32_t Summoned() const {
    return static_cast<uint32_t>(std::count_if(battles_.charas.begin(), battles_.charas.end(),
                                               [](const Chara* chara) { return chara->summoner != nullptr; }));
  }

  // Starts an asynchronous section on `thread` that summons (after telling `entered`) and ends.
  void StartSummonSection(tenvo::script::Thread& thread, plat::Event& entered) {
    StartSection(thread, entered, battleflow_test::Command(CommandBtl::kCreateMonster, {"0xFFE7", "\"\"", "\"\""}));
  }
  // Starts an asynchronous section on `thread` that runs `command` (after telling `entered`) and
  // ends.
  void StartSection(tenvo::script::Thread& thread, plat::Event& entered, const std::string& command) {
    scripts_->SetCommandGroup(SectionSignal::kGroupId, new SectionSignal(&entered));
    vrx::script::Script* script =
        AssembleScript("function Main\n  push 0\n  command 0 16 1\n  drop_values 1\n  command 27 0 0\n" + command +
                       "  command 0 17 0\n  return\n");
    thread.SetRegister(0, Value::FromInt(kUntouched));
    ASSERT_TRUE(thread.Call(script, 0, nullptr, 0));
    thread.Update(0.1f);  // the section is queued on the loading thread
  }

  std::mutex applicationMutex_;
  // Set: the summon's chara creation tells `inSummon_` and waits for `proceed_`.
  bool handshake_ = false;
  plat::Event inSummon_{true, false};
  plat::Event proceed_{true, false};
  Chara* summoner_ = nullptr;
  tenvo::datatable::SkillParam skill_{};
  uint32_t nextMonsterId_ = 60000;
};

// The update thread holds the application's mutex for its whole update. A summon made on the
// loading thread during an asynchronous run waits for it before it touches the battle's lists and
// goes on once it is released; the same summon on the update thread takes nothing and so does not
// block on the mutex its own thread holds.
TEST_F(CommandBtlLockTest, ASummonOnTheLoadingThreadWaitsForTheUpdateThreadsMutex) {
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  plat::Event entered(true, false);
  tenvo::script::Thread thread("async", summoner_->actor);
  {
    std::unique_lock<std::mutex> update(applicationMutex_);
    StartSummonSection(thread, entered);
    entered.Wait();
    EXPECT_TRUE(thread.IsAsyncRunning());
    EXPECT_EQ(Summoned(), 0u);
    EXPECT_EQ(thread.GetRegister(0), Value::FromInt(kUntouched).GetWord());
  }
  while (thread.IsAsyncRunning()) plat::YieldThread();
  EXPECT_EQ(Summoned(), 1u);
  EXPECT_EQ(thread.GetRegister(0), Value::FromInt(1).GetWord());
  thread.Update(0.1f);  // the section's end, back on this thread
  EXPECT_EQ(thread.GetRunState(), 0u);

  // On the update thread, under the mutex it holds.
  {
    std::unique_lock<std::mutex> update(applicationMutex_);
    tenvo::script::Thread* direct = Run(summoner_->actor, CommandBtl::kCreateMonster, {"0xFFE7", "\"\"", "\"\""});
    EXPECT_EQ(direct->GetRegister(0), Value::FromInt(1).GetWord());
  }
  EXPECT_EQ(Summoned(), 2u);
  loading.RequestStop();
  ASSERT_TRUE(loading.JoinAndFlush());
  tenvo::LoadingThread::SetInstance(nullptr);
}

// While the summon on the loading thread makes its chara, the mutex is the command's.
TEST_F(CommandBtlLockTest, ASummonOnTheLoadingThreadHoldsTheMutexWhileItMakesItsChara) {
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  plat::Event entered(true, false);
  handshake_ = true;
  tenvo::script::Thread thread("async", summoner_->actor);
  StartSummonSection(thread, entered);
  inSummon_.Wait();
  if (applicationMutex_.try_lock()) {
    ADD_FAILURE() << "the summon does not hold the application's mutex";
    applicationMutex_.unlock();
  }
  proceed_.Set();
  while (thread.IsAsyncRunning()) plat::YieldThread();
  EXPECT_EQ(Summoned(), 1u);
  thread.Update(0.1f);
  EXPECT_EQ(thread.GetRunState(), 0u);
  loading.RequestStop();
  ASSERT_TRUE(loading.JoinAndFlush());
  tenvo::LoadingThread::SetInstance(nullptr);
}

// A battle chara made on the loading thread during an asynchronous run joins the battle only once
// the update thread has let go of the application's mutex.
TEST_F(CommandBtlLockTest, ABattleCharaMadeOnTheLoadingThreadWaitsForTheUpdateThreadsMutex) {
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  tenvo::chara::Actor* dummy = OnField(59900, 2.0f);
  plat::Event entered(true, false);
  tenvo::script::Thread thread("async", summoner_->actor);
  {
    std::unique_lock<std::mutex> update(applicationMutex_);
    StartSection(thread, entered,
                 battleflow_test::Command(CommandBtl::kChrCreate,
                                          {"59900", "0xFFFF", "\"\"", "\"Plain\"", "0", "0"}));
    entered.Wait();
    EXPECT_TRUE(thread.IsAsyncRunning());
    EXPECT_EQ(dummy->battleChara, nullptr);
  }
  while (thread.IsAsyncRunning()) plat::YieldThread();
  EXPECT_NE(dummy->battleChara, nullptr);
  thread.Update(0.1f);
  EXPECT_EQ(thread.GetRunState(), 0u);
  loading.RequestStop();
  ASSERT_TRUE(loading.JoinAndFlush());
  tenvo::LoadingThread::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_command_btl_test
