// The active-voice, pad and debug command groups run from scripts: the active-voice requests and
// their refusals, the trigger's running-field gate and its draw from the field map's generator,
// waits and queries over the sixteen slots, the pad vibration handed to the application's link,
// and the debug group that runs nothing.
#include "script/chara/script_command_voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "activevoice/activevoice_manager.h"
#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "event/event_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_command_groups.h"
#include "script/system/script_command_pad.h"
#include "script/system/script_command_sys.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_file_fixture.h"
#include "ui/manager/ui_manager.h"
#include "vrx/core/datatable/table_fixture.h"

namespace script_command_voice_test {
namespace {

using tenvo::activevoice::Manager;
using tenvo::script::Thread;
using tools::table::Row;
using vrx::script::ThreadState;
using vrx::script::Value;

constexpr uint32_t kRequiredFlag = 100;
constexpr uint32_t kForbiddenFlag = 101;

// A line of an active voice: its key, kind and speakers, and its required and forbidden flags.
Row Line(int32_t key, uint16_t kind, std::vector<uint64_t> charas, std::vector<uint64_t> required = {},
         std::vector<uint64_t> forbidden = {}) {
  Row row;
  row.I32(0, key).U16(32, kind).Flags(40, "");
  if (!charas.empty()) row.U16Array(8, 16, charas);
  if (!required.empty()) row.U16Array(48, 56, required);
  if (!forbidden.empty()) row.U16Array(64, 72, forbidden);
  return row;
}

struct Vibration {
  float values[5];
};
std::vector<Vibration> gVibrations;

class VoiceCommandTest : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::Manager::SetInstance(&battle_);
    tenvo::ui::Manager::SetInstance(&ui_);
    tenvo::camera::Manager::SetInstance(&camera_);
    manager_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(manager_.get());
    tables_ = std::make_unique<tenvo::datatable::Manager>();
    tenvo::datatable::Manager::SetInstance(tables_.get());
    Manager::SetInstance(&voices_);
    groups_[0] = &sys_;
    groups_[7] = &pad_;
    groups_[10] = &debug_;
    groups_[20] = &voice_;

    // Voice 5 is a story voice of two lines spoken by 1 and then 0; voice 7, of kind 2, plays
    // only into an empty queue and needs flag 100; voice 8 is forbidden by flag 101; voice 9
    // names its speakers outside the file. Key 5 stands again after 7, outside its first run.
    // Voices 11 and 12 answer trigger 3 for party members 1 and 4, 12 only with flag 100.
    Row outside = Line(9, 0, {});
    outside.Str(8, "ab").U32(16, 0x7FFFFFFF);
    const std::vector<Row> rows = {Line(5, 0, {1, 4}), Line(5, 0, {0}),  Line(7, 2, {2}, {kRequiredFlag}),
                                   Line(5, 0, {3}),    Line(8, 0, {1}, {}, {kForbiddenFlag}), outside,
                                   Line(11, 3, {1}),   Line(12, 3, {4}, {kRequiredFlag})};
    std::filesystem::create_directories("table");
    const std::vector<uint8_t> bytes =
        table_test::TableBytes({{"ActiveVoiceTableData", sizeof(tenvo::datatable::ActiveVoiceTableData), rows, {}}});
    FILE* file = std::fopen("table/t_active_voice.tbl", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderActiveVoice)->Load("table/t_active_voice.tbl");
    ASSERT_NE(tables_->GetActiveVoiceTable(), nullptr);
    gVibrations.clear();
    SetAway(kFieldState, false);
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    ASSERT_NE(party, nullptr);
    party->entries[0] = {1, 0};
    party->entries[1] = {4, 0};
    party->count = 2;
  }
  void TearDown() override {
    threads_.clear();
    events_.reset();
    Manager::SetInstance(nullptr);
    tenvo::datatable::Manager::SetInstance(nullptr);
    tables_.reset();
    tenvo::script::Manager::SetInstance(nullptr);
    manager_.reset();
    tenvo::camera::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  // Runs `command group index` with the arguments (the first pushed last), then stores 1 in
  // global work 0, on a thread whose register 0 starts at 77; answers the thread.
  Thread* Run(uint32_t group, uint32_t index, const std::vector<std::string>& arguments = {}) {
    const std::string name =
        WriteCommandCall(group, index, arguments, "  push 1\n  push 0\n  command 0 13 2\n  drop_values 2\n");
    vrx::script::Script* script = manager_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, Value::FromInt(77));
    manager_->SetGlobalWork(0, Value::FromInt(0).GetWord());
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  int32_t Int(uint32_t index, const std::vector<std::string>& arguments = {}) {
    return Value(Run(20, index, arguments)->GetRegister(0)).GetInt();
  }
  bool Waits(const std::string& id) { return (Run(20, 1, {id})->GetRunState() & ThreadState::kCommandWait) != 0; }
  bool WentOn() const { return Value(manager_->GetGlobalWork(0)).GetInt() == 1; }
  // Takes the game away from the quiet field in one of four ways (on) or back (off).
  enum Away { kFieldState, kEvent, kBattle, kFlag1, kAwayCount };
  void SetAway(Away away, bool on) {
    switch (away) {
      case kFieldState:
        field_->stateMachine.stack[0].current =
            on ? tenvo::fieldmap::Manager::kStateMessageLog : tenvo::fieldmap::Manager::kStateField;
        break;
      case kEvent:
        events_.reset();
        if (!on) break;
        events_ = std::make_unique<tenvo::event::Manager>();
        events_->BeginEvent(2, nullptr, 0, false);
        ASSERT_EQ(events_->GetKind(), 2u);
        break;
      case kBattle:
        battle_.running = on ? 1 : 0;
        break;
      default:
        if (on) {
          manager_->SetScenarioFlag(1);
        } else {
          manager_->ClearScenarioFlag(1);
        }
        break;
    }
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<tenvo::script::Manager> manager_;
  std::unique_ptr<tenvo::datatable::Manager> tables_;
  std::unique_ptr<tenvo::event::Manager> events_;
  tenvo::battle::Manager battle_;
  tenvo::ui::Manager ui_;
  tenvo::camera::Manager camera_;
  Manager voices_;
  tenvo::script::CommandSys sys_;
  tenvo::script::CommandAVoice voice_;
  tenvo::script::CommandPad pad_;
  tenvo::script::CommandDebug debug_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
};

TEST_F(VoiceCommandTest, WaitsAndQueriesLookThroughTheSixteenSlots) {
  EXPECT_FALSE(Waits("0"));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(Int(4, {"0"}), 0);

  EXPECT_EQ(Int(0, {"5"}), 1);
  EXPECT_TRUE(Waits("5"));
  EXPECT_FALSE(WentOn());
  EXPECT_TRUE(Waits("0"));
  EXPECT_FALSE(Waits("8"));
  EXPECT_EQ(Int(4, {"5"}), 1);
  EXPECT_EQ(Int(4, {"0"}), 1);
  EXPECT_EQ(Int(4, {"8"}), 0);
  // The speaker is the first chara of the shown line.
  EXPECT_EQ(Int(5, {"1"}), 1);
  EXPECT_EQ(Int(5, {"4"}), 0);
  EXPECT_EQ(Int(5, {"0"}), 0);

  // A wait ends once the slot is free; the advance command ends every voice.
  Thread* waiting = Run(20, 1, {"5"});
  Run(20, 3);
  EXPECT_EQ(voices_.FindSlot(0), nullptr);
  waiting->Update(0.0f);
  EXPECT_EQ(waiting->GetRunState() & ThreadState::kCommandWait, 0u);
  EXPECT_TRUE(WentOn());

  // Sixteen slots, then requests are refused; the last slot is found as well.
  for (uint32_t i = 0; i < Manager::kSlotCount; ++i) EXPECT_EQ(Int(0, {"5"}), 1) << i;
  EXPECT_EQ(Int(0, {"5"}), 0);
  voices_.Reset();
  for (uint32_t i = 0; i < Manager::kSlotCount; ++i) voices_.Request(i + 1 == Manager::kSlotCount ? 8 : 5, false);
  EXPECT_EQ(voices_.GetSlot(15).id, 8);
  EXPECT_TRUE(Waits("8"));
  EXPECT_EQ(Int(4, {"8"}), 1);
}

TEST_F(VoiceCommandTest, RequestsAreRefusedByMissingRowsBusyQueuesAndFlags) {
  EXPECT_EQ(Int(0, {"42"}), 0);
  EXPECT_NE(Log().find("アクティブボイスデータが見つかりません(id = 42)"), std::string::npos);
  EXPECT_EQ(Int(0, {"7"}), 0);  // flag 100 clear
  manager_->SetScenarioFlag(kRequiredFlag);
  EXPECT_EQ(Int(0, {"5"}), 1);
  EXPECT_EQ(Int(0, {"7"}), 0);  // kind 2 waits for the others to end
  voices_.Reset();
  EXPECT_EQ(Int(0, {"7"}), 1);
  EXPECT_EQ(Int(5, {"2"}), 1);
  manager_->SetScenarioFlag(kForbiddenFlag);
  EXPECT_EQ(Int(0, {"8"}), 0);
  EXPECT_TRUE(voices_.Request(8, false));  // the restore of a saved voice skips the flags
  // Speakers named outside the file are none: the voice is not exclusive and speaks for nobody.
  EXPECT_EQ(Int(0, {"9"}), 1);
  EXPECT_EQ(Int(5, {"0xFFFF"}), 0);
}

TEST_F(VoiceCommandTest, TriggersRequestOnlyOnTheRunningFieldAndDrawFromTheFieldMapsGenerator) {
  EXPECT_EQ(Int(2, {"3", "0"}), 1);  // only voice 11 holds
  EXPECT_EQ(voices_.GetSlot(0).id, 11);
  EXPECT_EQ(Int(2, {"3", "0"}), 0);  // the queue is busy
  voices_.Reset();
  EXPECT_EQ(Int(2, {"12", "4"}), 0);  // a trigger without voices

  // Both voices hold: the choice follows the field map's generator alone.
  manager_->SetScenarioFlag(kRequiredFlag);
  auto draw = [&](uint32_t seed) {
    field_->random.seed(seed);
    std::vector<int32_t> picks;
    for (int i = 0; i < 12; ++i) {
      voices_.Reset();
      EXPECT_EQ(Int(2, {"3", "0"}), 1);
      picks.push_back(voices_.GetSlot(0).id);
    }
    return picks;
  };
  const std::vector<int32_t> first = draw(7);
  EXPECT_EQ(draw(7), first);
  EXPECT_NE(std::count(first.begin(), first.end(), 11), 0);
  EXPECT_NE(std::count(first.begin(), first.end(), 12), 0);

  // Away from the running field only flag 4 requests.
  for (int away = 0; away < kAwayCount; ++away) {
    voices_.Reset();
    SetAway(static_cast<Away>(away), true);
    EXPECT_EQ(Int(2, {"3", "0"}), 0) << away;
    EXPECT_EQ(Int(2, {"3", "3"}), 0) << away;
    EXPECT_EQ(Int(2, {"3", "4"}), 1) << away;
    SetAway(static_cast<Away>(away), false);
  }
  voices_.Reset();
  EXPECT_EQ(Int(2, {"3", "0"}), 1);
  voices_.Reset();
  tenvo::fieldmap::Manager::SetInstance(nullptr);
  EXPECT_EQ(Int(2, {"3", "0"}), 0);
  tenvo::fieldmap::Manager::SetInstance(field_.get());
}

TEST_F(VoiceCommandTest, WithoutTheManagerRequestsAndQueriesAnswerZeroAndNothingWaits) {
  Manager::SetInstance(nullptr);
  for (uint32_t index : {0u, 2u, 4u, 5u}) EXPECT_EQ(Int(index, {"5", "4"}), 0) << index;
  EXPECT_FALSE(Waits("0"));
  Run(20, 3);
  EXPECT_TRUE(WentOn());
}

TEST_F(VoiceCommandTest, ThePadCommandHandsItsFiveFloatsToTheApplication) {
  EXPECT_EQ(pad_.GetFlags(0), 1u);
  // Without the application's link the command logs and the script goes on.
  Run(7, 0, {"1.0", "0.5", "0.3", "0.1", "0.2"});
  EXPECT_TRUE(WentOn());
  EXPECT_NE(Log().find("script: the application has not linked the pad vibration"), std::string::npos);
  manager_->application.vibrate = [](float a, float b, float c, float d, float e) {
    gVibrations.push_back({{a, b, c, d, e}});
  };
  Run(7, 0, {"1.0", "0.5", "0.3", "0.1", "0.2"});
  Run(7, 0, {"2"});  // an integer reads as its value, a missing one as 0
  ASSERT_EQ(gVibrations.size(), 2u);
  const float expected[2][5] = {{1.0f, 0.5f, 0.3f, 0.1f, 0.2f}, {2.0f, 0, 0, 0, 0}};
  for (size_t i = 0; i < 2; ++i) {
    for (size_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(gVibrations[i].values[k], expected[i][k]) << i << k;
  }
  EXPECT_TRUE(WentOn());
}

TEST_F(VoiceCommandTest, EveryDebugCommandRunsNothingAndTheScriptGoesOn) {
  for (uint32_t index = 0; index < 18; ++index) {
    EXPECT_EQ(debug_.GetFlags(index), 0u) << index;
    Thread* thread = Run(10, index, {"5"});
    EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 77) << index;
    EXPECT_TRUE(WentOn()) << index;
    EXPECT_EQ(thread->GetRunState() & ThreadState::kCommandWait, 0u);
  }
  EXPECT_EQ(debug_.FindUnusedIndex(), 0u);
}

}  // namespace
}  // namespace script_command_voice_test
