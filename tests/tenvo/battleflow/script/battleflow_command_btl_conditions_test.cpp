// The battle commands on conditions and support abilities: conditions forced on a group with the
// table's default turns, removed by type or read, the resistance prediction and record, the
// supporter search over the battle list, script-added abilities and the status rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/battleflow/script/battleflow_command_btl_fixture.h"

namespace battleflow_command_btl_conditions_test {
namespace {

using table_test::Row;
using tenvo::battle::Chara;
using tenvo::battle::ConditionEntry;
using tenvo::battle::ConditionList;
using tenvo::script::CommandBtl;

// Condition 20 lies outside every resistance index: only its chance roll decides. Condition 1
// (poison) has a resistance index, which an overdriving chara (condition 53) always resists.
constexpr uint32_t kPlain = 20;
constexpr uint32_t kPoison = 1;
constexpr uint32_t kOverdrive = 53;
// Differs from the 2 turns one test passes explicitly, so the turn count of an entry shows whether
// it came from the table or from the arguments.
constexpr int32_t kDefaultTurns = 4;
// Fits in the table's one-byte id field. The id 259 used further down is 256 + 3, so it shares
// this low byte without being this ability.
constexpr uint8_t kAbility = 3;

// Builds one row of the 88-byte condition table. The default turns go at offset 24, where the add
// command finds them when its turns argument is 0.
Row CondRow(uint32_t id) {
  Row row;
  row.I32(0, static_cast<int32_t>(id)).Str(8, "cond" + std::to_string(id)).I32(16, 1).U32(20, 2);
  return row.I32(24, kDefaultTurns).Flags(80, "");
}

// An entry to put straight into a chara's list, bypassing the command and its rolls. The value
// tells entries of one type apart, as with the two of kPlain that carry 1 and 3.
ConditionEntry Entry(uint32_t type, int32_t value) {
  ConditionEntry entry;
  entry.type = type;
  entry.value = value;
  entry.level = 1;
  return entry;
}

class CommandBtlConditionsTest : public battleflow_test::CommandBtlFixture {
 protected:
  void SetUp() override {
    CommandBtlFixture::SetUp();
    // Overdrive gets no row here, so a test that needs it places the entry in the list directly.
    LoadSections(tenvo::datatable::kHolderConditionInfo,
                 {{"ConditionInfoTableData", 88, {CondRow(kPlain), CondRow(kPoison)}, {}},
                  {"ConditionTypeParam", 8, {}, {}}});
    // Ability 3 is the only row, which makes ids such as 4 and 9 unknown to the table.
    LoadSections(tenvo::datatable::kHolderSupportAbility,
                 {{"SupportAbilityParam", 64, {table_test::Row().U8(0, kAbility).U8(3, 2).Str(56, "Guard")}, {}},
                  {"SupportLevelData", 8, {}, {}}});
  }
  static ConditionList& Conditions(Chara* chara) { return chara->GetObject()->conditions; }
  const tenvo::datatable::SupportAbilityParam* Ability() const {
    return tables_.GetSupportAbilityTable()->FindAbility(kAbility);
  }
};

TEST_F(CommandBtlConditionsTest, AddedConditionsTakeTheTablesTurnsWhenGivenNoneAndSkipTheResistance) {
  Chara* first = Listed(100, kMonster);
  Chara* second = Listed(101, kMonster);
  // The group id 0xFFEB stands for the targets of the chara that owns the thread. The first chara
  // is put among its own targets, so one command has to reach both.
  first->targets.Add(tenvo::battle::TargetEntry{first});
  first->targets.Add(tenvo::battle::TargetEntry{second});
  Run(first->actor, CommandBtl::kAddCondition, {"0xFFEB", std::to_string(kPlain), "5", "0", "0", "0", "0", "0"});
  for (Chara* chara : {first, second}) {
    const ConditionEntry* entry = Conditions(chara).FindFirst(kPlain);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->turns, kDefaultTurns);
  }
  // Two turns are given here and must be kept instead of the table's 4. Poison has a resistance
  // index, so an empty resisted list shows that the forced add left that step out.
  Run(nullptr, CommandBtl::kAddCondition, {"101", std::to_string(kPoison), "1", "2", "0", "0", "0", "0"});
  ASSERT_NE(Conditions(second).FindFirst(kPoison), nullptr);
  EXPECT_EQ(Conditions(second).FindFirst(kPoison)->turns, 2);
  EXPECT_TRUE(Conditions(second).resisted.IsEmpty());
}

TEST_F(CommandBtlConditionsTest, RemovingATypeTakesItsFirstEntryAndLeavesMembersWithoutItAlone) {
  Chara* holder = Listed(100, kMonster);
  Chara* without = Listed(101, kMonster);
  holder->targets.Add(tenvo::battle::TargetEntry{holder});
  holder->targets.Add(tenvo::battle::TargetEntry{without});
  // The list starts as plain 1, poison 2, plain 3. Removing one plain entry must leave poison 2,
  // plain 3: the earlier duplicate goes, the later one stays and the order holds.
  Conditions(holder).entries.Add(Entry(kPlain, 1));
  Conditions(holder).entries.Add(Entry(kPoison, 2));
  Conditions(holder).entries.Add(Entry(kPlain, 3));
  Conditions(without).entries.Add(Entry(kPoison, 4));
  tenvo::battle::ConditionIconList icons;
  holder->conditionIcons = &icons;
  // Cleared first, so that a 1 read afterwards can only come from the command.
  icons.refresh = 0;
  Run(holder->actor, CommandBtl::kRemoveCondition, {"0xFFEB", std::to_string(kPlain)});
  ASSERT_EQ(Conditions(holder).entries.GetCount(), 2u);
  EXPECT_EQ(Conditions(holder).entries[0].type, kPoison);
  EXPECT_EQ(Conditions(holder).entries[1].value, 3);
  EXPECT_EQ(Conditions(holder).changed, 1);
  EXPECT_EQ(Conditions(holder).hudRefresh, 1);
  EXPECT_EQ(icons.refresh, 1);
  // A group member without the type keeps its poison entry, and its change marks stay 0 because
  // nothing was removed from it.
  ASSERT_EQ(Conditions(without).entries.GetCount(), 1u);
  EXPECT_EQ(Conditions(without).changed, 0);
  EXPECT_EQ(Conditions(without).hudRefresh, 0);
  // The icon list is a local of this test, so the chara must let go of its address before the
  // scope ends.
  holder->conditionIcons = nullptr;
}

TEST_F(CommandBtlConditionsTest, ConditionQueriesAnswerPerChara) {
  Chara* chara = Listed(100, kMonster);
  Conditions(chara).entries.Add(Entry(kPlain, 35));
  Conditions(chara).resisted.Add(9);
  Chara* clean = Listed(101, kMonster);
  Chara* overdriven = Listed(103, kMonster);
  Conditions(overdriven).entries.Add(Entry(kOverdrive, 0));
  // A field chara without a combat entity.
  MakeActor(102, "Mob");
  // Only the field list gets this actor, so its id resolves while its combat entity is absent.
  // That is a different case from id 55, which resolves to nobody.
  field_->charas.PushBack(actors_.back().get());
  struct Case {
    const char* what;
    uint32_t index;
    std::vector<std::string> arguments;
    int32_t expected;
  };
  // For the unknown id 55 the value query stores 0, but the two resistance queries store nothing
  // and the preset 77 stays in the register. An actor without a combat entity gives 0 instead. Id
  // 0 asks the record about any condition.
  const Case cases[] = {
      {"the first entry's value", CommandBtl::kGetCondition, {"100", "20"}, 35},
      {"a type it lacks", CommandBtl::kGetCondition, {"100", "1"}, 0},
      {"no battle chara", CommandBtl::kGetCondition, {"55", "20"}, 0},
      {"resisting while overdriven", CommandBtl::kWouldResist, {"103", "1"}, 1},
      {"a sure chance", CommandBtl::kWouldResist, {"101", "1"}, 0},
      {"a condition no resistance covers", CommandBtl::kWouldResist, {"103", "20"}, 0},
      {"prediction without a combat entity", CommandBtl::kWouldResist, {"102", "1"}, 0},
      {"prediction for nobody", CommandBtl::kWouldResist, {"55", "1"}, kNoResult},
      {"a resisted id", CommandBtl::kHasResisted, {"100", "9"}, 1},
      {"another id", CommandBtl::kHasResisted, {"100", "8"}, 0},
      {"any id after a resistance", CommandBtl::kHasResisted, {"100", "0"}, 1},
      {"any id without one", CommandBtl::kHasResisted, {"101", "0"}, 0},
      {"the record without a combat entity", CommandBtl::kHasResisted, {"102", "0"}, 0},
      {"the record of nobody", CommandBtl::kHasResisted, {"55", "0"}, kNoResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Result(c.index, c.arguments), c.expected);
  }
  // The prediction adds nothing; outside a turn battle the value reads 0.
  EXPECT_TRUE(Conditions(clean).entries.IsEmpty());
  battles_.turnBattleActive = 0;
  // The same query gave 35 above and the entry is still in the list, so the 0 comes from the
  // battle state alone.
  EXPECT_EQ(Result(CommandBtl::kGetCondition, {"100", "20"}), 0);
}

TEST_F(CommandBtlConditionsTest, TheSupporterIsTheLastCharaInTheListWhoseAbilityWasForTheChara) {
  Chara* supported = Listed(100, kParty, "Hero");
  Chara* first = Listed(101, kParty, "Hero");
  Chara* bystander = Listed(102, kParty, "Hero");
  Chara* second = Listed(103, kParty, "Hero");
  // Gives the chara the ability and records one use of it for a target, named by chr id. The
  // search compares that target with the chara it is asked about.
  const auto support = [this](Chara* chara, int32_t target) {
    tenvo::battle::SupportAbility& abilities = chara->GetObject()->support;
    abilities.entries.Add(tenvo::battle::SupportAbilityEntry{Ability(), 0, -1, -1});
    tenvo::battle::SupportActivation activation;
    activation.row = Ability();
    activation.targets.Add(target);
    abilities.activations.PushBack(activation);
  };
  // With no activation recorded yet, the answer is 0xFFFF, the command's value for nobody.
  EXPECT_EQ(Result(CommandBtl::kFindSupporter, {"100", "3"}), 0xFFFF);
  support(first, 100);
  support(bystander, 101);
  support(second, 100);
  // Charas 101 and 103 both supported 100, and 103 was listed later, so it wins. Chara 102 used
  // the ability for 101 and does not count.
  EXPECT_EQ(Result(CommandBtl::kFindSupporter, {"100", "3"}), 103);
  EXPECT_EQ(Result(CommandBtl::kFindSupporter, {"100", "4"}), 0xFFFF);
  EXPECT_EQ(Result(CommandBtl::kFindSupporter, {"55", "3"}), 0xFFFF);
  // A fallen chara is not supported by an ability of a kind other than revival.
  StatusOf(supported).hp = 0;
  // The activations are unchanged since the call that gave 103; only the HP of 0 turns the answer
  // to nobody.
  EXPECT_EQ(Result(CommandBtl::kFindSupporter, {"100", "3"}), 0xFFFF);
}

TEST_F(CommandBtlConditionsTest, ScriptsAddAbilitiesOnceAndReadTheirValues) {
  Chara* chara = Listed(100, kParty, "Hero");
  const tenvo::battle::SupportAbility& abilities = chara->GetObject()->support;
  Run(nullptr, CommandBtl::kAddSupport, {"100", "3", "-1", "40"});
  // A second add of an ability already held is dropped whole: the value stays 40 and is not raised
  // to 90.
  Run(nullptr, CommandBtl::kAddSupport, {"100", "3", "-1", "90"});
  // An id the table lacks, and one whose low byte would name the known ability.
  Run(nullptr, CommandBtl::kAddSupport, {"100", "9", "-1", "50"});
  Run(nullptr, CommandBtl::kAddSupport, {"100", "259", "-1", "60"});
  ASSERT_EQ(abilities.entries.GetCount(), 1u);
  EXPECT_EQ(Result(CommandBtl::kGetSupportValue, {"100", "3"}), 40);
  // An ability not held and an unknown chara both store a real 0, not the preset 77.
  EXPECT_EQ(Result(CommandBtl::kGetSupportValue, {"100", "9"}), 0);
  EXPECT_EQ(Result(CommandBtl::kGetSupportValue, {"55", "3"}), 0);
}

TEST_F(CommandBtlConditionsTest, TheStatusRateIsHeldToPercentAndOnlyModeZeroSetsIt) {
  Chara* chara = Listed(100, kMonster);
  // A reference into the status, so each check below reads what the latest command left there.
  int32_t& rate = StatusOf(chara).damageRate[tenvo::battle::Status::kScriptDamageRate];
  struct Case {
    const char* mode;
    const char* rate;
    int32_t expected;
  };
  // The order matters: the last row runs in mode 1 with 30 and expects the 60 set by the row
  // before it.
  const Case cases[] = {{"0", "150", 100}, {"0", "-5", 0}, {"0", "60", 60}, {"1", "30", 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.rate);
    // The command stores 0 as its result even in mode 1, where the rate is left alone.
    EXPECT_EQ(Result(CommandBtl::kSetStatusRate, {c.mode, "100", c.rate}), 0);
    EXPECT_EQ(rate, c.expected);
  }
}

}  // namespace
}  // namespace battleflow_command_btl_conditions_test
