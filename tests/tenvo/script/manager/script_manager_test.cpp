#include "script/manager/script_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "core/script/script_command.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_loading_thread.h"
#include "application/application_now_loading.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "savedata/savedata_game_data.h"
#include "script/manager/script_command_groups.h"
#include "script/system/script_command_sys.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/script_file_fixture.h"
#include "tools/script_assembler/script_assembler.h"

namespace script_manager_test {
namespace {

namespace sa = tools::script;
using tenvo::script::Manager;
using tenvo::script::Thread;
using vrx::script::ThreadState;
using vrx::script::Value;

uint32_t IntWord(int32_t v) { return Value::FromInt(v).GetWord(); }
uint32_t FloatWord(float v) { return Value::FromFloat(v).GetWord(); }

// A group whose commands record what they are given: entry i records (i, argument 1, owner id);
// entry 3 is a flag-2 command that queues a completion callback recording 100 + argument 1.
class RecordingGroup : public vrx::script::command::CommandBase {
 public:
  struct Call {
    uint32_t index;
    int32_t argument;
    uint32_t ownerId;
  };
  bool Execute(vrx::script::Thread* base, uint32_t index) override {
    if (index >= 4) return false;
    auto* thread = static_cast<Thread*>(base);
    const int32_t argument = thread->GetArgInt(1);
    calls.push_back({index, argument, thread->owner != nullptr ? thread->owner->chrId : 0xFFFFu});
    if (index == 3) {
      thread->AddCompletionCallback([this, argument](Thread*) { calls.push_back({100, argument, 0}); });
    }
    return true;
  }
  uint32_t FindUnusedIndex() override { return 4; }
  uint32_t GetFlags(uint32_t index) override { return index < 3 ? 1u : (index == 3 ? 2u : 0u); }
  uint32_t AddFlags(uint32_t index, uint32_t) override { return index; }

  std::vector<Call> calls;
};

// Script files written by the assembler, the script manager, and the field map and battle
// managers it reads.
class ScriptManagerTest : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::Manager::SetInstance(&battle_);
    manager_ = std::make_unique<Manager>();
    Manager::SetInstance(manager_.get());
  }
  void TearDown() override {
    threads_.clear();
    // The tests' charas are their own, not the field's.
    field_->charas.RemoveAll();
    manager_.reset();
    Manager::SetInstance(nullptr);
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  static void Write(const std::string& name, const std::string& text) { WriteText(name, text); }
  // Writes and loads a script for character key `key`.
  vrx::script::Script* Load(const std::string& name, const std::string& text, uint32_t key = 0xFFFF,
                            uint32_t kind = tenvo::script::ScriptKind::kChara) {
    Write(name, text);
    return manager_->LoadScript(name.c_str(), key, kind, true);
  }
  void WriteResidentScripts() {
    for (const char* name : Manager::kResidentScriptNames) Write(name, "function Init\n  return\n");
  }
  // A thread over the manager's groups, with group 10 replaced by the recording group.
  Thread* NewThread(const char* name = "test", tenvo::chara::Actor* owner = nullptr) {
    threads_.push_back(std::make_unique<Thread>(name, owner));
    for (uint32_t i = 0; i < tenvo::script::kCommandGroupCount; ++i) groups_[i] = manager_->GetCommandGroup(i);
    groups_[10] = &recorder_;
    threads_.back()->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    return threads_.back().get();
  }
  // Runs function Main of a script made of `body` on a new thread and returns the thread.
  Thread* Run(const std::string& body, tenvo::chara::Actor* owner = nullptr) {
    static int counter = 0;
    const std::string name = "t/main" + std::to_string(counter++);
    vrx::script::Script* script = Load(name, "function Main\n" + body + "  return\n");
    Thread* thread = NewThread("test", owner);
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  tenvo::battle::Manager battle_;
  std::unique_ptr<Manager> manager_;
  RecordingGroup recorder_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
};

// ---- Command groups ----

TEST_F(ScriptManagerTest, TheGroupsHaveTheirSizesAndTheDebugAndSystemGroupsTheirFillings) {
  manager_->Initialize();
  const uint32_t sizes[28] = {40, 223, 48, 52, 3, 19, 45, 1, 3, 1, 18, 102, 26, 132,
                              37, 12, 18, 6, 14, 29, 6, 18, 42, 18, 25, 10, 2, 16};
  Thread* thread = NewThread();
  for (uint32_t id = 0; id < 28; ++id) {
    vrx::script::command::CommandBase* group = manager_->GetCommandGroup(id);
    ASSERT_NE(group, nullptr) << id;
    EXPECT_FALSE(group->Execute(thread, sizes[id])) << id;
    EXPECT_EQ(group->GetFlags(sizes[id]), 0u) << id;
  }
  EXPECT_EQ(manager_->GetCommandGroup(28), nullptr);
  EXPECT_EQ(manager_->GetCommandGroup(10)->FindUnusedIndex(), 0u);
  EXPECT_EQ(manager_->GetCommandGroup(0)->FindUnusedIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(manager_->GetCommandGroup(0)->GetFlags(17), 2u);
  EXPECT_EQ(manager_->GetCommandGroup(0)->GetFlags(16), 1u);
  // The empty commands are registered: they run (doing nothing) and are not free.
  const std::pair<uint32_t, uint32_t> empty[] = {{17, 0}, {17, 1}, {27, 5}, {27, 6}, {5, 12}};
  for (const auto& [group, index] : empty) {
    EXPECT_TRUE(manager_->GetCommandGroup(group)->Execute(thread, index)) << group << ":" << index;
    EXPECT_EQ(manager_->GetCommandGroup(group)->GetFlags(index), 1u) << group << ":" << index;
  }
  EXPECT_EQ(manager_->GetCommandGroup(17)->FindUnusedIndex(), 0xFFFFFFFFu);
  // The creation order of the Part.
  const uint32_t order[28] = {0, 10, 11, 1, 12, 2, 3, 4, 5, 13, 14, 6, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 7, 25, 26, 8, 9, 27};
  EXPECT_TRUE(std::equal(order, order + 28, Manager::kGroupCreationOrder));
}

// The event template's virtual slots: entries 0-8 call slots 5-13, 9-18 slots 15-24, 19 slot 14.
TEST_F(ScriptManagerTest, TheEventTemplateMapsItsEntriesToItsSlots) {
  struct Probe : vrx::script::command::Event<Probe, Thread, 52> {
    void VirtualCommand(uint32_t slot, Thread*) override { slots.push_back(slot); }
    std::vector<uint32_t> slots;
  } probe;
  Thread* thread = NewThread();
  for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(probe.Execute(thread, i));
  EXPECT_FALSE(probe.Execute(thread, 20));
  const std::vector<uint32_t> expected = {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 14};
  EXPECT_EQ(probe.slots, expected);
  EXPECT_EQ(probe.FindUnusedIndex(), 20u);
}

TEST_F(ScriptManagerTest, AGroupAt28OrAboveDoesNothingAndMaskTwoSkipsFlagOneCommands) {
  manager_->Initialize();
  manager_->SetScenarioFlag(7);
  Thread* thread = Run("  command 28 0 0\n  command 200 0 0\n  push 9\n  pop_reg 1\n");
  EXPECT_EQ(thread->GetRegister(1), IntWord(9));
  EXPECT_EQ(thread->GetRunState(), 0u);

  // Under mask 2 the flag-1 ScpSysGetFlag is skipped: register 0 keeps its value.
  Write("t/masked", "function Main\n  push 7\n  command 0 0 1\n  drop_values 1\n  return\n");
  vrx::script::Script* script = manager_->LoadScript("t/masked", 0xFFFF, 2, false);
  Thread* masked = NewThread();
  masked->SetRegister(0, Value::FromInt(55));
  masked->SetCommandMask(2);
  ASSERT_TRUE(masked->CallByName(script, "Main", nullptr, 0));
  EXPECT_EQ(masked->GetRegister(0), IntWord(55));
  Thread* normal = NewThread();
  ASSERT_TRUE(normal->CallByName(script, "Main", nullptr, 0));
  EXPECT_EQ(normal->GetRegister(0), IntWord(1));
}

// ---- Initialize and names ----

TEST_F(ScriptManagerTest, InitializeSetsFlag302LoadsTheResidentScriptsInOrderAndNamesTheThreads) {
  WriteResidentScripts();
  std::filesystem::remove("script/obj/recover.dat");
  manager_->Initialize();
  EXPECT_TRUE(manager_->GetScenarioFlag(302));
  const std::vector<std::string> expected = {"system", "system2", "sound", "npc_setting", "sys_event",
                                             "talk_common", "btlcom", "btlmagic", "btlitem", "btlsupport",
                                             "common", "sound_ani", "door", "brk_obj", "tbox", "btlsys"};
  ASSERT_EQ(manager_->GetLoadedCount(), expected.size());
  for (uint64_t i = 0; i < expected.size(); ++i) {
    tenvo::script::ScriptEntry entry;
    ASSERT_TRUE(manager_->GetLoadedEntry(i, &entry));
    EXPECT_EQ(entry.name.CStr(), expected[i]);
    EXPECT_EQ(entry.kind, tenvo::script::ScriptKind::kResident);
    EXPECT_EQ(entry.ownerKey, 0xFFFFu);
  }
  EXPECT_NE(Log().find("スクリプトがロードできない(obj/recover)"), std::string::npos);
  EXPECT_EQ(manager_->GetResidentScript(13), nullptr);
  ASSERT_NE(manager_->GetResidentScript(15), nullptr);
  EXPECT_STREQ(manager_->GetResidentScript(15)->GetName(), "ani/sound_ani");
  const char* names[11] = {"SCP_THREAD_0",       "SCP_THREAD_1",       "SCP_THREAD_BTL_0", "SCP_THREAD_BTL_1",
                           "SCP_THREAD_SOUND_0", "SCP_THREAD_SOUND_1", "SCP_THREAD_SOUND_2", "SCP_THREAD_SOUND_3",
                           "SCP_THREAD_BTL_SYS", "SCP_THREAD_BTL_2",   "SCP_THREAD_DEBUG"};
  for (uint32_t i = 0; i < 11; ++i) EXPECT_STREQ(manager_->GetNamedThread(i)->GetName(), names[i]);
}

TEST_F(ScriptManagerTest, QualifiedNamesResolveAsThePartSays) {
  WriteResidentScripts();
  Write("scena/system", "function Init\n  return\nfunction InitGame\n  return\n");
  manager_->Initialize();
  uint32_t index = 0;
  for (uint32_t key : {0u, 12u, 0xFFFFu}) {
    EXPECT_EQ(manager_->FindFunction("system.InitGame", nullptr, &index, key), manager_->GetResidentScript(0));
    EXPECT_EQ(index, 1u);
  }
  vrx::script::Script* chara = Load("chr/c012", "function Talk\n  return\n", 12);
  EXPECT_EQ(manager_->FindFunction("c012.Talk", nullptr, &index, 12), chara);
  EXPECT_EQ(manager_->FindFunction("c012.Talk", nullptr, &index, 0xFFFF), chara);
  EXPECT_EQ(manager_->FindFunction("c012.Talk", nullptr, &index, 13), nullptr);
  EXPECT_EQ(index, tenvo::script::kNoFunction);

  // "this": the owner's character script, then its extra scripts; a miss gives the character
  // script with no index.
  vrx::script::Script* extra = Load("chr/x012", "function Extra\n  return\n", 12);
  tenvo::chara::Actor owner;
  owner.chrId = 12;
  owner.aniScript = chara;
  owner.extraScripts.PushBack(extra);
  Thread* thread = NewThread("t", &owner);
  EXPECT_EQ(manager_->FindFunction("this.Extra", thread, &index, 0xFFFF), extra);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(manager_->FindFunction("this.Missing", thread, &index, 0xFFFF), chara);
  EXPECT_EQ(index, tenvo::script::kNoFunction);

  // "map" and "btl".
  vrx::script::Script* map = Load("scena/m01", "function A\n  return\nfunction OnMap\n  return\n", 0xFFFF, 3);
  field_->mapScripts[0] = map;
  field_->mapScriptCount = 1;
  EXPECT_EQ(manager_->FindFunction("map.OnMap", nullptr, &index, 0xFFFF), map);
  EXPECT_EQ(index, 1u);
  vrx::script::Script* btl = Load("battle/b01", "function Start\n  return\n", 0xFFFF, 5);
  battle_.battleScript = btl;
  EXPECT_EQ(manager_->FindFunction("btl.Nothing", nullptr, &index, 0xFFFF), btl);
  EXPECT_EQ(index, tenvo::script::kNoFunction);

  // No file and no thread: nothing. A file part over 31 characters is refused.
  EXPECT_EQ(manager_->FindFunction("InitGame", nullptr, &index, 0xFFFF), nullptr);
  const std::string longName = std::string(32, 'a') + ".F";
  EXPECT_EQ(manager_->FindFunction(longName.c_str(), nullptr, &index, 0xFFFF), nullptr);
  EXPECT_NE(Log().find("スクリプト関数名が不正 (" + longName + ")"), std::string::npos);
}

// ---- Stores ----

TEST_F(ScriptManagerTest, StoresKeepTheirRangesAndSaveBlocksTheirSizes) {
  EXPECT_EQ(sizeof(manager_->scenarioFlags), 4096u);
  EXPECT_EQ(sizeof(manager_->talkFlags), 65536u);
  EXPECT_EQ(sizeof(manager_->globalWork), 1024u);

  manager_->SetScenarioFlag(0x8000);
  EXPECT_EQ(Count(Log(), "シナリオフラグ範囲外アクセス"), 1u);
  EXPECT_FALSE(manager_->GetScenarioFlag(0));
  manager_->SetScenarioFlag(0);
  EXPECT_EQ(manager_->scenarioFlags[0], 0u);
  EXPECT_EQ(Count(Log(), "シナリオフラグ範囲外アクセス"), 1u);

  manager_->SetGlobalWork(0, IntWord(77));
  EXPECT_EQ(manager_->GetGlobalWork(256), IntWord(0));
  EXPECT_EQ(Count(Log(), "グローバルワーク範囲外アクセス"), 1u);
  EXPECT_FALSE(manager_->GetTalkFlag(0x10000));
  EXPECT_EQ(Count(Log(), "一般会話フラグの範囲外アクセス"), 1u);
  manager_->SetTalkFlags(0xFFFF, 3);
  EXPECT_TRUE(manager_->GetTalkFlag(0xFFFF));

  // A walk to the top of 32 bits ends, with its messages capped.
  capture_.Clear();
  manager_->SetScenarioFlag(0x7FFE);
  manager_->ClearScenarioFlags(0x7FFE, 0xFFFFFFFFu);
  EXPECT_FALSE(manager_->GetScenarioFlag(0x7FFE));
  EXPECT_LT(Count(Log(), "シナリオフラグ範囲外アクセス"), 40u);

  const uint16_t a[] = {5, 6};
  const uint16_t b[] = {0, 7};
  manager_->SetScenarioFlags(5, 6);
  EXPECT_TRUE(manager_->CheckScenarioFlags(a, 2, b, 2));
  manager_->SetScenarioFlag(7);
  EXPECT_FALSE(manager_->CheckScenarioFlags(a, 2, b, 2));

  // The stores land on their regions of the image: talk flags at 4,108, global work at 266,252.
  const auto image = std::make_unique<tenvo::savedata::GameSaveData>();
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
  manager_->WriteSaveBlocks(*image);
  EXPECT_EQ(bytes[4108 + 0xFFFF], 3u);
  EXPECT_EQ(std::memcmp(&bytes[266252], &manager_->globalWork[0], 4), 0);
  EXPECT_EQ(std::memcmp(&bytes[12], manager_->scenarioFlags, 4096), 0);
  manager_->ResetStores();
  manager_->ReadSaveBlocks(*image);
  EXPECT_TRUE(manager_->GetScenarioFlag(302));
  EXPECT_TRUE(manager_->GetScenarioFlag(7));
  EXPECT_EQ(manager_->GetGlobalWork(0), IntWord(77));
}

// ---- Loading and running ----

TEST_F(ScriptManagerTest, ReusedScriptsAreCountedAndUnloadingOfAKindStopsTheirThreads) {
  manager_->Initialize();
  vrx::script::Script* first = Load("chr/a", "function Main\n  return\n", 5);
  EXPECT_EQ(manager_->LoadScript("chr/a", 5, 2, true), first);
  EXPECT_NE(manager_->LoadScript("chr/a", 6, 2, true), first);
  EXPECT_EQ(manager_->GetLoadedCount(), 2u);
  manager_->UnloadScripts(first);
  EXPECT_EQ(manager_->GetLoadedCount(), 2u);
  manager_->UnloadScripts(first);
  EXPECT_EQ(manager_->GetLoadedCount(), 1u);

  // A thread waiting in a map script, another with a deferred call into it.
  vrx::script::Script* map = Load("scena/m", "function Main\n  push 1.0\n  command 0 6 1\n  drop_values 1\n  return\n"
                                            "function End\n  return\n", 0xFFFF, 3);
  vrx::script::Script* keep = Load("chr/k", "function Main\n  push 1.0\n  command 0 6 1\n  drop_values 1\n  return\n");
  Thread* inMap = NewThread();
  ASSERT_TRUE(inMap->CallByName(map, "Main", nullptr, 0));
  Thread* other = NewThread();
  ASSERT_TRUE(other->CallByName(keep, "Main", nullptr, 0));
  other->AddDeferredCall(map, 1, nullptr, 0);
  other->AddDeferredCall(keep, 0, nullptr, 0);
  ASSERT_NE(inMap->GetRunState(), 0u);
  manager_->UnloadScriptsOfKind(3);
  EXPECT_EQ(inMap->GetRunState(), 0u);
  EXPECT_EQ(inMap->GetScript(), nullptr);
  EXPECT_NE(other->GetRunState(), 0u);
  ASSERT_EQ(other->GetDeferredCount(), 1u);
  EXPECT_EQ(other->GetDeferredCall(0).script, keep);
  inMap->Update(0.1f);  // runs nothing
  EXPECT_EQ(manager_->GetLoadedCount(), 2u);
}

TEST_F(ScriptManagerTest, NamedThreadIdsAndSynchronousCalls) {
  manager_->Initialize();
  vrx::script::Script* script =
      Load("chr/s", "function Main\n  push 4\n  pop_reg 0\n  push 0.0\n  command 0 6 1\n  drop_values 1\n"
                    "  push 8\n  pop_reg 0\n  return\n");
  for (uint32_t id : {0xF0u, 0x10u}) {
    EXPECT_TRUE(manager_->RunOnThread(id, script, "Main", nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(manager_->GetNamedThread(0)->GetScript(), script);
  }
  for (uint32_t id : {0x0Au, 0xFBu}) EXPECT_FALSE(manager_->RunOnThread(id, script, "Main", nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Count(Log(), "スレッドIDが不正です"), 2u);
  EXPECT_FALSE(manager_->RunFunctionOnThread(0xF0, "s.Missing", nullptr, nullptr, nullptr, 0));
  EXPECT_NE(Log().find("スクリプト関数名が不正 (s.Missing)"), std::string::npos);

  // A function that waits gives register 0 as it stood at the wait; a call that cannot start
  // answers integer 0 and false.
  uint32_t result = 0;
  EXPECT_TRUE(manager_->CallFunctionSync(nullptr, &result, script, 0, nullptr, 0));
  EXPECT_EQ(result, IntWord(4));
  EXPECT_FALSE(manager_->CallFunctionSync(nullptr, &result, script, 9, nullptr, 0));
  EXPECT_EQ(result, IntWord(0));
}

// The chara's combat hooks read the scenario flags by the byte and start the critical-hit function
// on the first battle thread; other modules' entries of the record stay, and leave with ours.
TEST_F(ScriptManagerTest, TheCombatHooksReadFlagBytesAndStartFunctionsOnTheBattleThread) {
  tenvo::chara::CombatLink voices = tenvo::chara::GetCombatLink();
  voices.requestVoice = [](uint32_t) {};
  tenvo::chara::InstallCombatLink(&voices);
  manager_->Initialize();
  const tenvo::chara::CombatLink& link = tenvo::chara::GetCombatLink();
  ASSERT_NE(link.scriptFlags, nullptr);
  ASSERT_NE(link.startBattleFunction, nullptr);
  EXPECT_EQ(link.requestVoice, voices.requestVoice);
  manager_->SetScenarioFlag(40);
  manager_->SetScenarioFlag(31);
  manager_->SetScenarioFlag(29);
  EXPECT_EQ(link.scriptFlags(5), 0x01);
  EXPECT_EQ(link.scriptFlags(3), 0xA0);
  EXPECT_EQ(link.scriptFlags(2), 0x00);
  EXPECT_EQ(link.scriptFlags(tenvo::script::kScenarioFlagBytes), 0x00) << "past the flags";

  Load("btlfn", "function FAttackCritical\n  push 4\n  pop_reg 0\n  push 0.0\n  command 0 6 1\n  drop_values 1\n"
                "  return\n");
  tenvo::chara::Actor attacker;
  attacker.chrId = 7;
  EXPECT_TRUE(link.startBattleFunction("btlfn.FAttackCritical", &attacker));
  const Thread* battle = manager_->GetNamedThread(2);
  ASSERT_NE(battle, nullptr);
  EXPECT_STREQ(battle->GetCurrentFunctionName(), "FAttackCritical");
  EXPECT_EQ(battle->owner, &attacker);
  EXPECT_FALSE(link.startBattleFunction("btlfn.Missing", &attacker));

  manager_.reset();
  Manager::SetInstance(nullptr);
  EXPECT_EQ(tenvo::chara::GetCombatLink().scriptFlags, nullptr);
  EXPECT_EQ(tenvo::chara::GetCombatLink().startBattleFunction, nullptr);
  EXPECT_EQ(tenvo::chara::GetCombatLink().requestVoice, voices.requestVoice);
  tenvo::chara::InstallCombatLink(nullptr);
}

// A synchronous call made on the loading thread, as a chara's load makes them: the call's
// function stands in its first command (the loading screen's start, linked here) until the
// helper thread has lost its deferred call, and its second command (the loading screen's end)
// marks that the function went on to its end.
struct SyncCallProbe {
  plat::Event inside{true, false};
  Thread* helper = nullptr;
  std::atomic<bool> ended{false};
};
SyncCallProbe* g_syncCallProbe = nullptr;

void HoldSyncCallUntilHelperChanged() {
  g_syncCallProbe->inside.Set();
  Thread* helper = g_syncCallProbe->helper;
  for (bool dropped = false; !dropped; plat::YieldThread()) {
    helper->TryWithRunExcluded([&dropped, helper] { dropped = helper->GetDeferredCount() == 0; });
  }
}

void MarkSyncCallEnded() { g_syncCallProbe->ended.store(true); }

// Unloading a script walks every live thread, the temporary thread of a synchronous call on the
// loading thread too: that one is changed only once its call is over, never while it runs, and
// the call runs to its end with what it started with.
TEST_F(ScriptManagerTest, UnloadingWaitsForASynchronousCallRunningOnTheLoadingThread) {
  manager_->Initialize();
  vrx::script::Script* released = Load("chr/r", "function End\n  return\n");
  vrx::script::Script* called =
      Load("chr/c", "function Main\n  command 0 33 0\n  push 5\n  pop_reg 0\n  command 0 34 0\n  return\n");
  // Listed before the call's thread, so that one walk of the list reaches it first.
  Thread* helper = NewThread();
  ASSERT_TRUE(helper->AddDeferredCall(released, 0, nullptr, 0));
  SyncCallProbe probe;
  probe.helper = helper;
  g_syncCallProbe = &probe;
  manager_->application.startLoadingScreen = &HoldSyncCallUntilHelperChanged;
  manager_->application.endLoadingScreen = &MarkSyncCallEnded;
  const uint64_t loaded = manager_->GetLoadedCount();
  tenvo::LoadingThread loading;
  ASSERT_TRUE(loading.Start());
  bool started = false;
  uint32_t result = 0;
  loading.AddJob([&](bool) { started = manager_->CallFunctionSync(nullptr, &result, called, 0, nullptr, 0); }, 0,
                 0.0f);
  probe.inside.Wait();
  manager_->UnloadScripts(released);
  EXPECT_TRUE(probe.ended.load());
  EXPECT_EQ(helper->GetDeferredCount(), 0u);
  EXPECT_EQ(manager_->GetLoadedCount(), loaded - 1);
  loading.RequestStop();
  ASSERT_TRUE(loading.JoinAndFlush());
  EXPECT_TRUE(started);
  EXPECT_EQ(result, IntWord(5));
  g_syncCallProbe = nullptr;
}

// ---- The game thread ----

TEST_F(ScriptManagerTest, ActorsOfReservedIds) {
  tenvo::chara::Actor owner;
  owner.chrId = 3;
  auto* sub = new tenvo::chara::Actor;  // the owner's, deleted with it
  sub->chrId = 50;
  owner.subChara = sub;
  tenvo::chara::Actor owned;
  owned.chrId = 22003;
  owner.localCharas.PushBack(&owned);
  tenvo::chara::Actor member;
  member.chrId = 8;
  field_->charas.PushBack(&member);
  field_->charas.PushBack(&owner);

  Thread* lonely = NewThread();
  EXPECT_EQ(lonely->GetActor(0xFFFE), nullptr);
  EXPECT_EQ(lonely->GetActor(65000), nullptr);
  Thread* thread = NewThread("t", &owner);
  EXPECT_EQ(thread->GetActor(0xFFFE), &owner);
  EXPECT_EQ(thread->GetActor(22010), sub);
  EXPECT_EQ(thread->GetActor(22003), &owned);
  EXPECT_EQ(thread->GetActor(22004), nullptr);
  EXPECT_EQ(thread->GetActor(8), &member);
  field_->parties[0].entries[0] = {8, 0};
  field_->parties[0].entries[1] = {3, 1};
  field_->parties[0].count = 2;
  EXPECT_EQ(thread->GetActor(65000), &member);
  EXPECT_EQ(thread->GetActor(65002), nullptr);
  EXPECT_EQ(thread->GetActor(65053), &owner);
  field_->player.chara = &member;
  EXPECT_EQ(thread->GetActor(0xFFFD), &member);
  // The field's controllers: the leader's first, then the followers' (none here).
  EXPECT_EQ(thread->GetActor(65050), &member);
  EXPECT_EQ(thread->GetActor(65051), nullptr);

  vrx::Array<tenvo::chara::Actor*> list;
  EXPECT_FALSE(thread->GetActorList(0xFFFF, list));
  EXPECT_FALSE(thread->GetActorList(0xFFE1, list));
  EXPECT_TRUE(thread->GetActorList(0xFFFC, list));
  EXPECT_EQ(list.GetCount(), 2u);
  member.charaFlags = 0x20;
  EXPECT_TRUE(thread->GetActorList(0xFFF9, list));
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list[0], &member);
}

// Global work 0 = work 0 * 10 + digit: the order of calls shows in the number.
std::string AppendDigit(int digit) {
  return "  push 0\n  command 0 12 1\n  drop_values 1\n  push_reg 0\n  push 10\n  mul\n  push " +
         std::to_string(digit) + "\n  add\n  push 0\n  command 0 13 2\n  drop_values 2\n";
}

TEST_F(ScriptManagerTest, EndingAThreadMakesItsDeferredCallsInOrderWithTheOwner) {
  manager_->Initialize();
  manager_->SetGlobalWork(0, IntWord(0));
  // C hands its owner (0xFFFE) to named thread 1 through ScpSysExecute.
  Load("chr/calls", "function A\n" + AppendDigit(1) + "  return\nfunction B\n" + AppendDigit(2) +
                        "  return\nfunction C\n" + AppendDigit(3) +
                        "  push \"calls.Noop\"\n  push 0xF1\n  push 0xFFFE\n  command 0 3 3\n  drop_values 3\n"
                        "  return\nfunction Noop\n  return\n");
  tenvo::chara::Actor owner;
  owner.chrId = 40;
  Thread* thread = Run("  push \"calls.A\"\n  command 0 14 1\n  drop_values 1\n"
                       "  push \"calls.B\"\n  command 0 14 1\n  drop_values 1\n"
                       "  push \"calls.A\"\n  command 0 14 1\n  drop_values 1\n"
                       "  command 0 15 0\n"
                       "  push \"calls.C\"\n  command 0 14 1\n  drop_values 1\n"
                       "  push \"calls.A\"\n  command 0 14 1\n  drop_values 1\n"
                       "  push \"calls.A\"\n  command 0 14 1\n  drop_values 1\n"
                       "  push 1.0\n  command 0 6 1\n  drop_values 1\n",
                       &owner);
  // A fifth call was refused; the removal took the third.
  ASSERT_EQ(thread->GetDeferredCount(), 4u);
  EXPECT_EQ(manager_->GetGlobalWork(0), IntWord(0));
  // Stopping the thread (ScpSysStop on a character thread) ends it: the calls run in order.
  owner.scriptThreads[0] = thread;
  field_->charas.PushBack(&owner);
  Run("  push 0\n  push 40\n  command 0 4 2\n  drop_values 2\n");
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(thread->GetDeferredCount(), 0u);
  EXPECT_EQ(manager_->GetGlobalWork(0), IntWord(1231));
  EXPECT_EQ(manager_->GetNamedThread(1)->owner, &owner);
  owner.scriptThreads[0] = nullptr;  // the fixture owns the thread
}

// Hostile scripts that recursed in native code without end: each runs in a child process, which
// reports with its exit code whether it survived with the refusal logged and the game going on.
TEST_F(ScriptManagerTest, ScriptsThatStartThemselvesAreRefusedAndTheGameGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  manager_->Initialize();
  // Queues itself as its own end call: every end starts it again at once.
  vrx::script::Script* again = Load("chr/again", "function Loop\n  push \"again.Loop\"\n  command 0 14 1\n"
                                                  "  drop_values 1\n  return\n");
  // Starts itself on its own named thread (0) while it runs the command, then counts in register 1.
  vrx::script::Script* self = Load("chr/self", "function Main\n  push \"self.Main\"\n  push 0xF0\n  push 0xFFFF\n"
                                                "  command 0 3 3\n  drop_values 3\n  push 9\n  pop_reg 1\n  return\n");
  EXPECT_EXIT(
      {
        uint32_t result = 0;
        manager_->CallFunctionSync(nullptr, &result, again, 0, nullptr, 0);
        const bool refused = Log().find("script: calls already nest 32 deep; chr/again:Loop is not called") !=
                             std::string::npos;
        std::_Exit(refused ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const bool started = manager_->RunOnThread(0xF0, self, "Main", nullptr, nullptr, nullptr, 0);
        const Thread* named = manager_->GetNamedThread(0);
        const bool refused =
            Log().find("script: chr/self:Main is not started on thread ") != std::string::npos;
        // The thread went on past the refused command and ended.
        const bool wentOn = named->GetRegister(1) == IntWord(9) && named->GetRunState() == 0;
        std::_Exit(started && refused && wentOn ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// A runaway loop is stopped with its script, function and offset named; the other threads and
// the next frame run.
TEST_F(ScriptManagerTest, ARunawayThreadIsStoppedAndTheOthersGoOn) {
  manager_->Initialize();
  vrx::script::Script* script = Load("chr/spin", "function Spin\nloop:\n  jump loop\n"
                                                 "function Count\n  push 0.0\n  command 0 6 1\n  drop_values 1\n"
                                                 "  push 5\n  pop_reg 1\n  return\n");
  ASSERT_TRUE(manager_->RunOnThread(0xF1, script, "Count", nullptr, nullptr, nullptr, 0));
  ASSERT_TRUE(manager_->RunOnThread(0xF0, script, "Spin", nullptr, nullptr, nullptr, 0));
  const Thread* spinning = manager_->GetNamedThread(0);
  EXPECT_EQ(spinning->GetRunState(), 0u);
  EXPECT_NE(Log().find("script: chr/spin:Spin ran 10000000 instructions without yielding and is stopped at offset 0x"),
            std::string::npos)
      << Log();
  Thread* counting = manager_->GetNamedThread(1);
  counting->Update(0.1f);
  EXPECT_EQ(counting->GetRegister(1), IntWord(5));
  EXPECT_EQ(counting->GetRunState(), 0u);
}

TEST_F(ScriptManagerTest, TimedWaitsEndOnTheFifthRunAfterTheCommand) {
  manager_->Initialize();
  Thread* thread = Run("  push 0.5\n  command 0 6 1\n  drop_values 1\n  push 1\n  pop_reg 1\n");
  int runs = 0;
  while (thread->GetRegister(1) != IntWord(1) && runs < 10) {
    thread->Update(0.1f);
    ++runs;
  }
  EXPECT_EQ(runs, 5);
  // Frames are thirtieths of a second; a wait of 0 still lasts one run.
  Thread* frames = Run("  push 3.0\n  command 0 7 1\n  drop_values 1\n  push 1\n  pop_reg 1\n");
  frames->Update(0.05f);
  EXPECT_NE(frames->GetRegister(1), IntWord(1));
  frames->Update(0.05f);
  EXPECT_EQ(frames->GetRegister(1), IntWord(1));
  Thread* zero = Run("  push 0.0\n  command 0 6 1\n  drop_values 1\n  push 1\n  pop_reg 1\n");
  EXPECT_NE(zero->GetRegister(1), IntWord(1));
  zero->Update(0.0f);
  EXPECT_EQ(zero->GetRegister(1), IntWord(1));
}

TEST_F(ScriptManagerTest, FlagCommandsKeepTheirRanges) {
  manager_->Initialize();
  Run("  push 3\n  push 5\n  command 0 8 2\n  drop_values 2\n");
  EXPECT_FALSE(manager_->GetScenarioFlag(4));
  EXPECT_FALSE(manager_->GetScenarioFlag(5));
  capture_.Clear();
  Run("  push 0x8001\n  push 0x7FFE\n  command 0 8 2\n  drop_values 2\n");
  EXPECT_TRUE(manager_->GetScenarioFlag(0x7FFE));
  EXPECT_TRUE(manager_->GetScenarioFlag(0x7FFF));
  EXPECT_EQ(Count(Log(), "シナリオフラグ範囲外アクセス"), 2u);

  capture_.Clear();
  const struct {
    const char* argument;
    int32_t expected;
    size_t messages;
  } gets[] = {{"0", 0, 0}, {"0x8000", 0, 1}, {"\"s\"", 0, 0}, {"0x7FFE", 1, 0}};
  for (const auto& get : gets) {
    capture_.Clear();
    Thread* thread = Run(std::string("  push ") + get.argument + "\n  command 0 0 1\n  drop_values 1\n");
    EXPECT_EQ(thread->GetRegister(0), IntWord(get.expected)) << get.argument;
    EXPECT_EQ(Count(Log(), "シナリオフラグ範囲外アクセス"), get.messages) << get.argument;
  }
  manager_->SetGlobalWork(0, IntWord(99));
  capture_.Clear();
  Thread* work = Run("  push 300\n  command 0 12 1\n  drop_values 1\n");
  EXPECT_EQ(work->GetRegister(0), IntWord(0));
  EXPECT_EQ(Count(Log(), "グローバルワーク範囲外アクセス"), 1u);
  Run("  push 2.5\n  push 4\n  command 0 13 2\n  drop_values 2\n");
  EXPECT_EQ(manager_->GetGlobalWork(4), FloatWord(2.5f));
}

TEST_F(ScriptManagerTest, RandomMinMaxAbsAndAtan2GiveThePartsValues) {
  manager_->Initialize();
  // Arguments are pushed last first: the first argument is the top of the stack.
  const struct {
    const char* code;
    uint32_t expected;
  } cases[] = {
      {"push 1.0\n  push 1.0\n  command 0 19 2\n  drop_values 2", FloatWord(1.0f)},
      {"push 2.0\n  push 2\n  command 0 25 2\n  drop_values 2", FloatWord(2.0f)},
      {"push 3\n  push 2.5\n  command 0 25 2\n  drop_values 2", FloatWord(2.5f)},
      {"push -1\n  push \"s\"\n  command 0 26 2\n  drop_values 2", 0},  // the string word, checked below
      {"push -5\n  command 0 39 1\n  drop_values 1", IntWord(5)},
      {"push -2.5\n  command 0 39 1\n  drop_values 1", FloatWord(2.5f)},
      {"push \"s\"\n  command 0 39 1\n  drop_values 1", IntWord(0)},
      {"push -0x20000000\n  command 0 39 1\n  drop_values 1", IntWord(-0x20000000)},
      {"push 1.0\n  push 1.0\n  command 0 36 2\n  drop_values 2", FloatWord(45.0f)},
  };
  for (const auto& c : cases) {
    Thread* thread = Run(std::string("  ") + c.code + "\n");
    if (c.expected == 0) {
      EXPECT_TRUE(Value(thread->GetRegister(0)).IsString()) << c.code;
    } else {
      EXPECT_EQ(thread->GetRegister(0), c.expected) << c.code;
    }
  }
  for (int i = 0; i < 50; ++i) {
    const Value r(Run("  push 1\n  push 3\n  command 0 19 2\n  drop_values 2\n")->GetRegister(0));
    ASSERT_TRUE(r.IsInt());
    EXPECT_GE(r.GetInt(), 1);
    EXPECT_LE(r.GetInt(), 3);
    const Value f(Run("  push 1.0\n  push 0\n  command 0 19 2\n  drop_values 2\n")->GetRegister(0));
    ASSERT_TRUE(f.IsFloat());
    EXPECT_GE(f.GetFloat(), 0.0f);
    EXPECT_LT(f.GetFloat(), 1.0f);
  }
}

TEST_F(ScriptManagerTest, InputTimeScaleAndTrophyArgumentsOutOfRangeDoNothing) {
  manager_->Initialize();
  vrx::Tween<float> scales[2];
  scales[0].current = scales[1].current = 1.0f;
  manager_->application.timeScales = scales;
  for (const char* query : {"7", "-1"}) {
    Thread* thread = NewThread();
    const std::string name = std::string("t/input") + query;
    Write(name, std::string("function Main\n  push ") + query + "\n  command 0 35 1\n  drop_values 1\n  return\n");
    vrx::script::Script* script = manager_->LoadScript(name.c_str(), 0xFFFF, 2, false);
    thread->SetRegister(0, Value::FromInt(42));
    ASSERT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    EXPECT_EQ(thread->GetRegister(0), IntWord(42)) << query;
  }
  // SetTimeScale (target, time, easing, slot).
  Run("  push -1\n  push 0\n  push 0.0\n  push 0.5\n  command 0 18 4\n  drop_values 4\n");
  Run("  push 2\n  push 0\n  push 0.0\n  push 0.5\n  command 0 18 4\n  drop_values 4\n");
  EXPECT_EQ(scales[0].current, 1.0f);
  EXPECT_EQ(scales[1].current, 1.0f);
  Run("  push 1\n  push 0\n  push 0.0\n  push 0.5\n  command 0 18 4\n  drop_values 4\n");
  EXPECT_EQ(scales[1].current, 0.5f);
  capture_.Clear();
  Run("  push 7000\n  command 9 0 1\n  drop_values 1\n");
  Run("  push -1\n  command 9 0 1\n  drop_values 1\n");
  EXPECT_FALSE(manager_->GetScenarioFlag(7900));
  EXPECT_EQ(Count(Log(), "script: trophy id out of range"), 2u);
}

TEST_F(ScriptManagerTest, ExecuteRunsOnANamedThreadOrACharactersThread) {
  manager_->Initialize();
  Load("chr/w", "function Work\n  push 5\n  command 10 0 1\n  drop_values 1\n  return\n");
  tenvo::chara::Actor chara;
  chara.chrId = 9;
  field_->charas.PushBack(&chara);
  Load("chr/v", "function Mark\n  push 600\n  command 0 1 1\n  drop_values 1\n  return\n");
  // The named thread has no owner.
  manager_->GetNamedThread(0)->owner = &chara;
  Run("  push \"v.Mark\"\n  push 0xF0\n  push 0xFFFF\n  command 0 3 3\n  drop_values 3\n");
  EXPECT_EQ(manager_->GetNamedThread(0)->owner, nullptr);
  EXPECT_TRUE(manager_->GetScenarioFlag(600));
  // Selector 5 on a character logs the thread-id message.
  capture_.Clear();
  Run("  push \"w.Work\"\n  push 5\n  push 9\n  command 0 3 3\n  drop_values 3\n");
  EXPECT_EQ(Count(Log(), "スレッドIDが不正です"), 1u);
  // Thread 1 of the character runs the function with the character as owner.
  Thread* charaThread = NewThread("c", nullptr);
  chara.scriptThreads[1] = charaThread;
  Run("  push \"w.Work\"\n  push 1\n  push 9\n  command 0 3 3\n  drop_values 3\n");
  EXPECT_EQ(charaThread->owner, &chara);
  ASSERT_FALSE(recorder_.calls.empty());
  EXPECT_EQ(recorder_.calls.back().ownerId, 9u);
  chara.scriptThreads[1] = nullptr;  // the fixture owns the thread
}

// The asynchronous section: the loading screen starts, flag-1 commands are skipped on the
// loading thread, and after command 17 the thread resumes on the update thread and runs the
// completion callbacks in order.
TEST_F(ScriptManagerTest, AsyncSectionsRunOnTheLoadingThreadAndResumeWithTheirCallbacks) {
  manager_->Initialize();
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  tenvo::NowLoading screen;
  tenvo::NowLoading::SetInstance(&screen);
  manager_->application.startLoadingScreen = [] { tenvo::NowLoading::GetInstance()->Start(false); };
  manager_->application.endLoadingScreen = [] { tenvo::NowLoading::GetInstance()->RequestClose(); };
  Thread* thread = Run("  push 1\n  command 0 16 1\n  drop_values 1\n"
                       "  push 1\n  command 10 0 1\n  drop_values 1\n"   // flag 1: skipped
                       "  push 7\n  command 10 3 1\n  drop_values 1\n"   // flag 2: queues callback 107
                       "  push 8\n  command 10 3 1\n  drop_values 1\n"   // and 108
                       "  command 0 17 0\n"
                       "  push 2\n  command 10 0 1\n  drop_values 1\n");
  EXPECT_EQ(thread->GetAsyncRequest(), tenvo::script::AsyncRequest::kRunBehindLoadingScreen);
  thread->Update(0.1f);  // the run waits in command 16, then the section is queued
  EXPECT_NE(screen.GetState(), tenvo::NowLoading::kStateHidden);
  while (thread->IsAsyncRunning()) plat::YieldThread();
  ASSERT_EQ(recorder_.calls.size(), 2u);
  EXPECT_EQ(recorder_.calls[0].index, 3u);
  EXPECT_EQ(recorder_.calls[1].argument, 8);
  EXPECT_EQ(thread->GetCommandMask(), 0xFFFFFFFFu);
  thread->Update(0.1f);
  ASSERT_EQ(recorder_.calls.size(), 5u);
  EXPECT_EQ(recorder_.calls[2].index, 100u);
  EXPECT_EQ(recorder_.calls[2].argument, 7);
  EXPECT_EQ(recorder_.calls[3].argument, 8);
  EXPECT_EQ(recorder_.calls[4].index, 0u);
  EXPECT_EQ(recorder_.calls[4].argument, 2);
  EXPECT_EQ(screen.finished, 1u);
  EXPECT_EQ(thread->GetRunState(), 0u);

  // A script that stops during the section is reported, and its deferred call waits for the
  // update thread.
  Load("chr/end", "function End\n  push 601\n  command 0 1 1\n  drop_values 1\n  return\n");
  capture_.Clear();
  recorder_.calls.clear();
  Thread* stopping = Run("  push \"end.End\"\n  command 0 14 1\n  drop_values 1\n"
                         "  push 0\n  command 0 16 1\n  drop_values 1\n");
  stopping->Update(0.1f);
  while (stopping->IsAsyncRunning()) plat::YieldThread();
  EXPECT_NE(Log().find("スクリプトスレッドが非同期実行中に停止されたようです(Main)"), std::string::npos);
  EXPECT_FALSE(manager_->GetScenarioFlag(601));
  stopping->Update(0.1f);
  EXPECT_TRUE(manager_->GetScenarioFlag(601));
  tenvo::NowLoading::SetInstance(nullptr);
  loading.RequestStop();
  loading.JoinAndFlush();
  tenvo::LoadingThread::SetInstance(nullptr);
  threads_.clear();
}

}  // namespace

namespace {

// The sample content's scripts as the build assembles them beside the program (app/script/ of
// the build tree, next to tests/): Initialize loads all 17 and "system.InitGame" runs.
TEST_F(ScriptManagerTest, TheSampleScriptsLoadAndInitGameRuns) {
  const std::filesystem::path built =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "script";
  if (!std::filesystem::exists(built / "scena" / "system.dat")) GTEST_SKIP() << "the sample content is not built";
  std::filesystem::copy(built, "script", std::filesystem::copy_options::recursive);
  manager_->Initialize();
  EXPECT_EQ(manager_->GetLoadedCount(), 17u);
  uint32_t index = 0;
  vrx::script::Script* system = manager_->FindFunction("system.InitGame", nullptr, &index, 0xFFFF);
  ASSERT_NE(system, nullptr);
  uint32_t result = 0;
  EXPECT_TRUE(manager_->CallFunctionSync(nullptr, &result, system, index, nullptr, 0));
  EXPECT_TRUE(manager_->GetScenarioFlag(1));
  system = manager_->FindFunction("system.GetNowLoadingType", nullptr, &index, 0xFFFF);
  EXPECT_TRUE(manager_->CallFunctionSync(nullptr, &result, system, index, nullptr, 0));
  EXPECT_EQ(result, IntWord(1));
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace script_manager_test
