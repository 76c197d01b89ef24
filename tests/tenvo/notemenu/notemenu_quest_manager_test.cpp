// The quest objective: the first navigation row whose flags hold, its alternate wording, no
// objective without one, and the text kept by identity while the objective is unchanged.
#include "notemenu/notemenu_quest_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatable/text/datatable_quest.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_command_fixture.h"

namespace notemenu_quest_manager_test {
namespace {

using table_test::Row;

struct Navi {
  std::vector<uint64_t> set;
  std::vector<uint64_t> clear;
  const char* text;
  const char* alternate;  // null: no alternate text
};

class QuestObjectiveTest : public script_test::CommandFixture {
 protected:
  void LoadNavi(const std::vector<Navi>& rows) {
    std::vector<Row> built;
    for (const Navi& n : rows) {
      Row row;
      row.Str(8, n.text);
      if (n.alternate != nullptr) row.Str(16, n.alternate);
      if (!n.set.empty()) row.U16Array(24, 32, n.set);
      if (!n.clear.empty()) row.U16Array(40, 48, n.clear);
      built.push_back(row);
    }
    Load(tenvo::datatable::kHolderQuest, {{"NaviText", 56, built, {}}});
  }
  static std::string Objective(bool alternate) {
    const char* text = tenvo::quest::Manager::GetCurrentNaviText(alternate);
    return text != nullptr ? text : "(none)";
  }
};

TEST_F(QuestObjectiveTest, TheFirstRowWhoseFlagsHoldWinsAndItsAlternateFallsBackToTheText) {
  LoadNavi({
      {{10, 12}, {}, "Find the cat", "Cat: the harbour"},
      {{}, {11}, "Report to the guild", ""},
      {{}, {}, "Rest at the inn", nullptr},
  });
  struct Case {
    std::vector<uint32_t> flags;
    const char* text;
    const char* alternate;
  } cases[] = {
      // Row 0 needs both of its flags; row 1 holds while 11 is clear.
      {{}, "Report to the guild", "Report to the guild"},
      {{10}, "Report to the guild", "Report to the guild"},
      {{10, 12}, "Find the cat", "Cat: the harbour"},
      // Row 1 fails on its clear list; row 2 has no alternate text.
      {{11}, "Rest at the inn", "Rest at the inn"},
      {{10, 11, 12}, "Find the cat", "Cat: the harbour"},
  };
  for (const Case& c : cases) {
    scripts_->ClearScenarioFlags(0, 0x7FFF);
    for (uint32_t flag : c.flags) scripts_->SetScenarioFlag(flag);
    const std::string label = ::testing::PrintToString(c.flags);
    EXPECT_EQ(Objective(false), c.text) << label;
    EXPECT_EQ(Objective(true), c.alternate) << label;
  }
}

TEST_F(QuestObjectiveTest, NoRowHoldingIsNoObjectiveAndAnUnchangedObjectiveKeepsItsPointer) {
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), nullptr);  // no quest table

  // A flag beyond the scenario flags never holds.
  LoadNavi({{{20}, {}, "Open the gate", nullptr}, {{0x8000}, {}, "Out of range", nullptr}});
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), nullptr);
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(true), nullptr);
  const std::string log = capture_.StandardOutput() + capture_.Debugger();
  EXPECT_NE(log.find(tenvo::script::kMessageScenarioFlagRange), std::string::npos) << log;

  scripts_->SetScenarioFlag(20);
  const char* first = tenvo::quest::Manager::GetCurrentNaviText(false);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "Open the gate");
  scripts_->SetScenarioFlag(21);
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), first);
}

}  // namespace
}  // namespace notemenu_quest_manager_test
