// The item and game-state commands run from scripts: counts, caps and the sepith rules over the
// save data, mira and medals, the item flags, the item-get dialog's wait, the achievement works
// in global work, the return to the title screen and the smaller game switches.
#include "script/menu/script_command_item.h"

#include <gtest/gtest.h>

#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "script/menu/script_command_item_game.h"
#include "tenvo/support/script_command_fixture.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace script_command_item_test {
namespace {

using table_test::Row;
using tenvo::savedata::kItemFlagBought;
using tenvo::savedata::kItemFlagCooked;
using tenvo::savedata::kItemFlagSeen;
using vrx::script::Value;

constexpr uint32_t kItem = 16;
constexpr uint32_t kGame = 27;
constexpr char kBadId[] = "不正なアイテムIDでセーブデータにアクセスしようとしています(";

// Items 100 (stack 5), 101 (stack 99), 310-318 (the sepith), 5000 (a row beyond the records) and
// the cooking recipe 101.
class ItemCommandTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    std::vector<Row> items = {Row().U32(0, 100).U32(184, 5), Row().U32(0, 101).U32(184, 99),
                              Row().U32(0, 5000).U32(184, 99)};
    for (uint32_t id = 310; id <= 318; ++id) items.push_back(Row().U32(0, id).U32(184, 99999));
    Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
    Load(tenvo::datatable::kHolderNoteMenu, {{"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), {Row().I32(0, 101)}, {}}});
  }
  uint32_t Sepith(uint32_t i) const { return save_->counters[i]; }
  uint32_t BadIdLogs() const { return static_cast<uint32_t>(Count(Log(), kBadId)); }
};

TEST_F(ItemCommandTest, CountsFollowTheSepithAndStackRules) {
  struct Case {
    uint32_t index;
    std::vector<std::string> arguments;
    uint32_t sepith[8];
    uint32_t count100;
  };
  // Each case starts from empty counts.
  const Case cases[] = {
      {0, {"318", "7", "0"}, {7, 7, 7, 7, 7, 7, 7, 7}, 0},           // adding 318 adds to all eight
      {3, {"318", "7"}, {7, 0, 0, 0, 0, 0, 0, 0}, 0},                // setting 318 sets the first only
      {0, {"310", "200000", "0"}, {99999, 0, 0, 0, 0, 0, 0, 0}, 0},  // adding caps at 99,999
      {3, {"310", "200000"}, {200000, 0, 0, 0, 0, 0, 0, 0}, 0},      // setting does not cap
      {3, {"311", "-4"}, {0, 0, 0, 0, 0, 0, 0, 0}, 0},               // a negative count stores 0
      {0, {"100", "9", "0"}, {}, 5},                                 // the stack limit
      {3, {"100", "9"}, {}, 5},
      {3, {"100", "-1"}, {}, 0},
  };
  for (const Case& c : cases) {
    save_ = std::make_unique<tenvo::savedata::Manager>();
    tenvo::savedata::Manager::SetInstance(save_.get());
    tenvo::item::Manager::ConnectSaveData(*save_);
    Call(kItem, c.index, c.arguments);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Sepith(i), c.sepith[i]) << c.index << " " << c.arguments[0] << " " << i;
    EXPECT_EQ(save_->GetItemRecord(100)->count, c.count100) << c.index << " " << c.arguments[1];
  }
  // Setting neither marks the item obtained; adding does.
  EXPECT_EQ(save_->GetItemRecord(100)->flags, 0);
  Call(kItem, 0, {"101", "2", "0"});
  EXPECT_EQ(save_->GetItemRecord(101)->flags, tenvo::savedata::kItemFlagObtained);
  Call(kItem, 1, {"101", "5"});
  EXPECT_EQ(save_->GetItemRecord(101)->count, 0);

  // Queries: 310 answers the first sepith counter, other ids their record.
  save_->counters[0] = 42;
  EXPECT_EQ(Int(kItem, 2, {"310"}), 42);
  Call(kItem, 3, {"101", "3"});
  EXPECT_EQ(Int(kItem, 2, {"101"}), 3);
}

TEST_F(ItemCommandTest, BadIdsAreLoggedAndChangeNothing) {
  // Ids of 5000 or more, negative ones among them, answer 0 with the message.
  capture_.Clear();
  EXPECT_EQ(Int(kItem, 2, {"5000"}), 0);
  EXPECT_EQ(Int(kItem, 2, {"-1"}), 0);
  EXPECT_NE(Log().find(std::string(kBadId) + "5000)"), std::string::npos);
  EXPECT_NE(Log().find(std::string(kBadId) + "-1)"), std::string::npos);
  // A row of its own does not let an id of 5000 or more be set; an id without a row is refused.
  capture_.Clear();
  Call(kItem, 3, {"5000", "1"});
  Call(kItem, 3, {"102", "1"});
  Call(kItem, 0, {"102", "1", "1"});
  EXPECT_EQ(BadIdLogs(), 3u);
  EXPECT_EQ(save_->GetItemRecord(102)->count, 0);
  // The gain shows in the system log only when it happened and was asked for.
  EXPECT_EQ(ui_.GetNoticeCount(), 0u);
  Call(kItem, 0, {"101", "2", "0"});
  EXPECT_EQ(ui_.GetNoticeCount(), 0u);
  Call(kItem, 0, {"101", "2", "1"});
  tenvo::ui::Manager::Notice notice;
  ASSERT_TRUE(ui_.TakeNotice(&notice));
  EXPECT_EQ(notice.kind, tenvo::ui::Manager::kNoticeItem);
  EXPECT_EQ(notice.id, 101u);
  EXPECT_EQ(notice.count, 2);

  // The flag commands and their queries: bad ids log and answer 0.
  capture_.Clear();
  for (uint32_t index : {9u, 10u, 11u, 13u, 15u}) Call(kItem, index, {"5000"});
  EXPECT_EQ(Int(kItem, 12, {"5000"}), 0);
  EXPECT_EQ(BadIdLogs(), 6u);
}

TEST_F(ItemCommandTest, FlagCommandsSetAndClearTheirBits) {
  struct Case {
    uint32_t index;
    uint8_t before;
    uint8_t after;
  };
  const Case cases[] = {
      {9, 0, kItemFlagSeen},    {10, 0xFF, static_cast<uint8_t>(~kItemFlagSeen)},   {11, 0, kItemFlagCooked},
      {15, 0, kItemFlagBought}, {13, 0xFF, static_cast<uint8_t>(~kItemFlagBought)},
  };
  for (const Case& c : cases) {
    save_->GetItemRecord(100)->flags = c.before;
    Call(kItem, c.index, {"100"});
    EXPECT_EQ(save_->GetItemRecord(100)->flags, c.after) << c.index;
  }
  save_->GetItemRecord(100)->flags = kItemFlagBought | kItemFlagCooked;
  EXPECT_EQ(Int(kItem, 12, {"100"}), 1);
  // Only a cooking recipe answers its cooked bit.
  EXPECT_EQ(Int(kItem, 16, {"100"}), 0);
  EXPECT_EQ(Int(kItem, 17, {"100"}), 0);
  EXPECT_EQ(Int(kItem, 16, {"101"}), 0);
  save_->GetItemRecord(101)->flags = kItemFlagCooked;
  EXPECT_EQ(Int(kItem, 16, {"101"}), 1);
  EXPECT_EQ(Int(kItem, 17, {"101"}), 1);
}

TEST_F(ItemCommandTest, MiraAndMedalsStayWithinZeroAndTheirCap) {
  save_->counters[tenvo::savedata::kCounterMira] = 9999990;
  Call(kItem, 6, {"20"});
  EXPECT_EQ(Int(kItem, 8, {}), 9999999);
  // The most-mira work is raised to the amount added on top of it, at most the cap.
  EXPECT_EQ(tenvo::achievement::ReadWork(tenvo::achievement::kWorkMostMira), 20);
  Call(kItem, 6, {"9999999"});
  EXPECT_EQ(tenvo::achievement::ReadWork(tenvo::achievement::kWorkMostMira), 9999999);
  Call(kItem, 6, {"5"});
  EXPECT_EQ(tenvo::achievement::ReadWork(tenvo::achievement::kWorkMostMira), 9999999);

  Call(kItem, 7, {"10000000"});
  EXPECT_EQ(Int(kItem, 8, {}), 0);
  Call(kItem, 6, {"-5"});
  EXPECT_EQ(Int(kItem, 8, {}), 0);
  Call(kItem, 7, {"-5"});
  EXPECT_EQ(Int(kItem, 8, {}), 5);

  uint32_t& medals = save_->counters[tenvo::savedata::kCounterMedals];
  Call(kItem, 4, {"9999998"});
  Call(kItem, 4, {"3"});
  EXPECT_EQ(medals, 9999999u);
  Call(kItem, 5, {"9999990"});
  EXPECT_EQ(medals, 9u);
  Call(kItem, 5, {"10"});
  EXPECT_EQ(medals, 0u);
}

TEST_F(ItemCommandTest, AChangedItemRecordRunsTheScriptHookWithItsId) {
  const std::string missing = "スクリプト関数名が不正 (system.OnItemCountChanged)";
  Call(kItem, 0, {"100", "1", "0"});
  EXPECT_EQ(Count(Log(), missing), 1u);  // no script defines it yet: logged, the item still added
  EXPECT_EQ(save_->GetItemRecord(100)->count, 1);

  // The hook stores its argument in global work 0.
  WriteText("scena/system", R"(function OnItemCountChanged
  param id
  push_local -4
  pop_reg 1
  push_reg 1
  push 0
  command 0 13 2
  drop_values 2
  drop_values 1
  return
)");
  // Initialize loads it as a resident script and gives the hook's thread the command groups.
  scripts_->Initialize();
  ASSERT_NE(scripts_->GetResidentScript(0), nullptr);
  struct Case {
    uint32_t index;
    std::vector<std::string> arguments;
    int32_t told;  // -1: the hook did not run
  };
  const Case cases[] = {
      {0, {"101", "2", "0"}, 101},  // an add
      {1, {"100", "1"}, 100},       // a removal
      {1, {"101", "0"}, 101},       // a removal of nothing still tells
      {0, {"310", "5", "0"}, -1},   // sepith counters are no item records
      {0, {"318", "5", "0"}, -1},
      {0, {"999", "1", "0"}, -1},   // no row: refused
      {0, {"5000", "1", "0"}, -1},  // a row beyond the records: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    scripts_->SetGlobalWork(0, Value::FromInt(-1).GetWord());
    Call(kItem, c.index, c.arguments);
    EXPECT_EQ(Value(scripts_->GetGlobalWork(0)).GetInt(), c.told);
  }
  EXPECT_EQ(Count(Log(), missing), 1u);
}

TEST_F(ItemCommandTest, TheItemGetDialogWaitsUntilItHasClosed) {
  // An even argument count does nothing and does not wait.
  tenvo::script::Thread* thread = Start(kItem, 14, {"0", "101"});
  EXPECT_FALSE(IsWaiting(thread));
  EXPECT_EQ(ui_.GetItemGetDialog(), nullptr);

  // Mira alone, then items after their pairs; the command waits for the dialog.
  thread = Start(kItem, 14, {"500", "101", "2", "100", "1"});
  EXPECT_TRUE(IsWaiting(thread));
  EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 1);
  ASSERT_NE(ui_.GetItemGetDialog(), nullptr);
  const auto& entries = ui_.GetItemGetDialog()->GetEntries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].item, 101);
  EXPECT_EQ(entries[1].item, 100);
  EXPECT_EQ(entries[2].mira, 500);
  EXPECT_EQ(save_->GetMira(), 500u);
  EXPECT_EQ(save_->GetItemRecord(101)->count, 2);
  thread->Update(0.1f);
  EXPECT_TRUE(IsWaiting(thread));
  // The player confirms once the list shows; the UI then closes and deletes the dialog.
  ui_.actionInput = [](int32_t action) -> uint8_t { return action == tenvo::ui::ItemGetDialog::kActionConfirm ? 1 : 0; };
  for (int frame = 0; frame < 8 && ui_.GetItemGetDialog() != nullptr; ++frame) {
    thread->Update(0.1f);
    EXPECT_TRUE(IsWaiting(thread));  // the UI has not deleted it yet
    ui_.Update(0.1f);
  }
  EXPECT_EQ(ui_.GetItemGetDialog(), nullptr);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));

  // Going over the stack limit refuses the list: nothing given, no list; the refusal waits for
  // the message window (here without its layout, so done at once) and the wait ends after it.
  thread = Start(kItem, 14, {"0", "100", "9"});
  EXPECT_EQ(Value(thread->GetRegister(0)).GetInt(), 0);
  ASSERT_NE(ui_.GetItemGetDialog(), nullptr);
  EXPECT_EQ(ui_.GetItemGetDialog()->GetRowCount(), 0u);
  EXPECT_EQ(save_->GetItemRecord(100)->count, 1);
  ui_.Update(0.1f);
  EXPECT_EQ(ui_.GetItemGetDialog(), nullptr);
  thread->Update(0.1f);
  EXPECT_FALSE(IsWaiting(thread));
}

TEST_F(ItemCommandTest, WorkCommandsKeepTheirRangeAndTags) {
  scripts_->SetGlobalWork(50, Value::FromInt(2).GetWord());
  Call(kGame, 0, {"50", "1.5"});
  EXPECT_EQ(Value(scripts_->GetGlobalWork(50)).GetFloat(), 3.5f);
  scripts_->SetGlobalWork(51, Value::FromInt(0x1FFFFFFF).GetWord());
  Call(kGame, 0, {"51", "1"});
  EXPECT_EQ(Value(scripts_->GetGlobalWork(51)).GetInt(), -0x20000000);  // 30-bit wrap
  Call(kGame, 0, {"180", "4"});
  EXPECT_EQ(Value(scripts_->GetGlobalWork(180)).GetInt(), 4);
  for (const char* outside : {"49", "181"}) {
    Call(kGame, 0, {outside, "1"});
    Call(kGame, 1, {outside, "1"});
  }
  EXPECT_EQ(scripts_->GetGlobalWork(49), 0u);
  EXPECT_EQ(scripts_->GetGlobalWork(181), 0u);
  // Setting stores the raw word, a float as a float.
  Call(kGame, 1, {"60", "2.5"});
  EXPECT_EQ(Value(scripts_->GetGlobalWork(60)).GetFloat(), 2.5f);
  EXPECT_EQ(Int(kGame, 4, {}), 0);
}

TEST_F(ItemCommandTest, ReturnToTitleStoresTheTitleKeyJumpsAndEndsTheThread) {
  scripts_->SetGlobalWork(tenvo::script::CommandGame::kWorkTitleKey, Value::FromFloat(258.7f).GetWord());
  tenvo::script::Thread* thread = Start(kGame, 2, {}, "  push 1\n  pop_reg 1\n");
  EXPECT_EQ(save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kTitleKeyOffset], 2);
  EXPECT_EQ(field_->jumpFlags, tenvo::fieldmap::Manager::kJumpToTitle);
  EXPECT_EQ(field_->busy, tenvo::fieldmap::Manager::kBusyMapJump);
  EXPECT_EQ(thread->GetRunState() & vrx::script::ThreadState::kRunning, 0u);
  EXPECT_NE(Value(thread->GetRegister(1)).GetInt(), 1);  // nothing after the command ran

  // With a map change pending no jump is stored, and the thread ends all the same.
  field_->jumpFlags = 0;
  thread = Start(kGame, 2, {}, "  push 1\n  pop_reg 1\n");
  EXPECT_EQ(field_->jumpFlags, 0u);
  EXPECT_EQ(thread->GetRunState() & vrx::script::ThreadState::kRunning, 0u);
}

TEST_F(ItemCommandTest, GameSwitchesReachTheirOwners) {
  // Tips whose unlocking flag is set get their game flag; flag 0 never unlocks.
  Load(tenvo::datatable::kHolderTips, {{"TipsTableData",
                                        sizeof(tenvo::datatable::TipsTableData),
                                        {Row().U16(0, 1).U16(2, 0).U16(20, 40), Row().U16(0, 2).U16(2, 1).U16(20, 41),
                                         Row().U16(0, 3).U16(2, 2).U16(20, 0)},
                                        {}}});
  scripts_->SetScenarioFlag(40);
  Call(kGame, 13, {});
  EXPECT_TRUE(scripts_->GetScenarioFlag(tenvo::datatable::kFirstTipGameFlag));
  EXPECT_FALSE(scripts_->GetScenarioFlag(tenvo::datatable::kFirstTipGameFlag + 1));
  EXPECT_FALSE(scripts_->GetScenarioFlag(tenvo::datatable::kFirstTipGameFlag + 2));

  // The trail character is stored as given; a missing argument stores 0.
  Call(kGame, 14, {"22005"});
  EXPECT_EQ(field_->trailCharaId, 22005u);
  Call(kGame, 14, {});
  EXPECT_EQ(field_->trailCharaId, 0u);

  // The pause flags pass unchanged with the UI group mask 1.
  static uint32_t paused[2];
  scripts_->application.setPause = [](uint32_t flags, uint32_t mask) {
    paused[0] = flags;
    paused[1] = mask;
  };
  Call(kGame, 10, {"0x77"});
  EXPECT_EQ(paused[0], 0x77u);
  EXPECT_EQ(paused[1], 1u);

  // Fast-forward: stopping asks a running mode to turn off; locking stops it too and keeps it
  // locked.
  tenvo::SpeedUpIndicator* indicator = new tenvo::SpeedUpIndicator();
  std::unique_ptr<tenvo::SpeedUpIndicator> owner(indicator);
  scripts_->application.speedUpIndicator = &indicator;
  auto run = [&] {
    indicator->stateMachine.stack[0].current = indicator->stateMachine.stack[0].requested =
        tenvo::SpeedUpIndicator::kStateOn;
  };
  run();
  Call(kGame, 7, {});
  EXPECT_EQ(indicator->stateMachine.GetRequestedState(), tenvo::SpeedUpIndicator::kStateTurningOff);
  run();
  Call(kGame, 15, {"1"});
  EXPECT_EQ(indicator->locked, 1);
  EXPECT_EQ(indicator->stateMachine.GetRequestedState(), tenvo::SpeedUpIndicator::kStateTurningOff);
  Call(kGame, 15, {"0"});
  EXPECT_EQ(indicator->locked, 0);
  scripts_->application.speedUpIndicator = nullptr;
}

}  // namespace
}  // namespace script_command_item_test
