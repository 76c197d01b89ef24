// The result tally over a battle record the test fills: the experience formula with its floor,
// cap, reserve rate, skill experience, level cap and overflow; the tactical rate shown; the party
// entries' bits; the support points; the sepith credited within the counters' bounds; the plates
// used and where they sit; the result log and the record reset.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "tenvo/battleflow/result/battleflow_result_fixture.h"

namespace battleflow_result_test {
namespace {

using tenvo::battle::ResultDialog;
using tenvo::battle::Status;
using tenvo::savedata::Manager;

class ResultTallyTest : public ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDialog());
    // Floor 10 %, cap 200 %, -10 % per level above the enemy, +10 % per level below, reserve
    // 50 %, support points 10 % of the experience.
    LoadConstants({{9, 10}, {10, 200}, {11, -10}, {12, 10}, {13, 50}, {14, 10}});
    save_->tableLookups.itemLimit = [](uint32_t, uint32_t* limit) {
      *limit = 99;
      return true;
    };
  }
  void Defeated(uint32_t index, int32_t level, int32_t experience) {
    tenvo::savedata::DefeatedEnemyEntry& enemy = save_->battleRecord.defeatedEnemies[index];
    enemy.chrId = 1000 + index;
    enemy.level = level;
    enemy.experience = experience;
  }
  void PartyEntry(uint32_t index, uint32_t chrId, uint32_t bits) {
    save_->battleRecord.party[index].chrId = static_cast<int32_t>(chrId);
    save_->battleRecord.party[index].reserved16 = static_cast<int32_t>(bits);
  }
  // Support level rows {level, points} of each of the charas.
  void SupportLevels(const std::vector<uint32_t>& chrIds, const std::vector<std::pair<uint8_t, int32_t>>& levels) {
    std::vector<table_test::Row> rows;
    for (uint32_t chrId : chrIds) {
      for (const auto& [level, points] : levels) {
        rows.push_back(
            table_test::Row().U16(0, static_cast<uint16_t>(chrId)).U8(2, level).U32(4, static_cast<uint32_t>(points)));
      }
    }
    LoadSections(tenvo::datatable::kHolderSupportAbility,
                 {{"SupportAbilityParam", 64, {}, {}}, {"SupportLevelData", 8, rows, {}}});
  }
};

TEST_F(ResultTallyTest, ComputeExpAgainstTheDefeatedEnemies) {
  struct Case {
    const char* what;
    int32_t level;
    int32_t enemyLevel;
    int32_t experience;
    int32_t rate;
    bool reserve;
    int32_t skillExperience;
    int32_t expected;
  };
  const Case cases[] = {
      {"same level", 5, 5, 100, 10, false, 0, 100},
      {"an enemy of 1 against a much stronger chara still gives 1", 50, 1, 1, 10, false, 0, 1},
      {"the floor", 30, 1, 100, 10, false, 0, 10},
      {"below the chara", 3, 1, 100, 10, false, 0, 80},
      {"above the chara", 1, 6, 100, 10, false, 0, 150},
      {"the cap", 1, 50, 100, 10, false, 0, 200},
      {"a tactical rate of 1.5", 5, 5, 100, 15, false, 0, 150},
      {"the reserve rate", 5, 5, 100, 10, true, 0, 50},
      {"a skill's experience", 5, 5, 100, 10, false, 25, 125},
      {"the level cap", 120, 120, 100, 10, false, 25, 0},
      {"a product above 2^31 clamps", 1, 11, 1 << 30, 10, false, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_->battleRecord.Reset();
    Defeated(0, c.enemyLevel, c.experience);
    if (c.skillExperience != 0) save_->battleRecord.AddExperience(7, c.skillExperience);
    Status status;
    status.chrId = 7;
    status.level = c.level;
    EXPECT_EQ(ResultDialog::ComputeExp(status, c.rate, c.reserve), c.expected);
  }
}

TEST_F(ResultTallyTest, ThePartyIsCreditedByItsBitsAndTheFirstFourPlatesTakeItsMembers) {
  MakeRoster({1, 2, 3, 4, 5, 6, 7});
  Defeated(0, 1, 100);
  PartyEntry(0, 1, 0x1);
  PartyEntry(1, 2, 0x1 | 0x10);  // HP and EP back only
  PartyEntry(2, 3, 0x2);         // experience and a log line, no plate
  PartyEntry(3, 4, 0x1);
  PartyEntry(4, 5, 0x20 | 0x1);  // ignored
  PartyEntry(5, 6, 0x1);
  PartyEntry(6, 7, 0x1);
  const int32_t start = save_->FindCharaRecord(1)->exp;
  dialog_.ApplyResult();
  // No tactical bonus: the rate is 1.0 and each gains the enemy's experience as it is.
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(ResultItem("title/bonus_num"))->GetText(), "1.0");
  for (uint32_t chrId : {1u, 3u, 4u, 6u, 7u}) EXPECT_EQ(save_->FindCharaRecord(chrId)->exp, start + 100) << chrId;
  for (uint32_t chrId : {2u, 5u}) EXPECT_EQ(save_->FindCharaRecord(chrId)->exp, start) << chrId;
  // Plates in party order for bits 0 and 3; a fifth member has none.
  std::vector<uint32_t> plated;
  for (const tenvo::battle::StatusPlate* plate : dialog_.plates) plated.push_back(plate->chrId);
  EXPECT_EQ(plated, (std::vector<uint32_t>{1, 4, 6, 7}));
  // A result-log line each for bits 0 and 1.
  std::vector<int32_t> logged;
  for (const tenvo::savedata::BattleResultChara& line : save_->battleResultCharas) {
    if (line.chrId != tenvo::savedata::kBattleResultNoChara) logged.push_back(line.chrId);
  }
  EXPECT_EQ(logged, (std::vector<int32_t>{1, 3, 4, 6, 7}));
  const tenvo::savedata::BattleResultChara& first = save_->battleResultCharas[0];
  EXPECT_EQ(first.level, 1);
  EXPECT_EQ(first.expGained, 100);
  EXPECT_EQ(first.expToNext, 1000 - (400 + 100));
  EXPECT_EQ(first.levelSpan, 600);
  // The record went into the result copy and was emptied.
  EXPECT_EQ(save_->battleResultLog.defeatedEnemies[0].experience, 100);
  EXPECT_FALSE(save_->battleRecord.HoldsResult());
  EXPECT_EQ(save_->battleRecord.party[0].chrId, tenvo::savedata::kBattleResultNoChara);
}

TEST_F(ResultTallyTest, FewerPlatesSitLower) {
  MakeRoster({1, 2});
  Defeated(0, 1, 10);
  PartyEntry(0, 1, 0x1);
  PartyEntry(1, 2, 0x8);
  dialog_.ApplyResult();
  EXPECT_FLOAT_EQ(ResultItem("status_plates")->translation.current.y, 242.0f);
  EXPECT_FLOAT_EQ(ResultItem("title")->translation.current.y, 242.0f);
}

TEST_F(ResultTallyTest, SupportPointsGrowByAtLeastOneUpToTheLastLevelAndQueueTheAbilitiesReached) {
  MakeRoster({1, 2});
  SupportLevels({1, 2}, {{1, 0}, {2, 10}, {3, 30}});
  Status* capped = save_->FindCharaRecord(2);
  capped->level = 120;
  Defeated(0, 1, 100);
  PartyEntry(0, 1, 0x1);
  PartyEntry(1, 2, 0x1);
  dialog_.ApplyResult();
  // 10 % of 100 experience; the level-120 chara gains none and still 1 point.
  EXPECT_EQ(save_->FindCharaRecord(1)->supportPoints, 10);
  EXPECT_EQ(capped->supportPoints, 1);
  EXPECT_EQ(dialog_.plates[0]->supportQueue.GetCount(), 1u);
  EXPECT_NE(dialog_.resultFlags & ResultDialog::kResultSupport, 0u);
  // The points stop at the last level's.
  save_->FindCharaRecord(1)->supportPoints = 29;
  Defeated(0, 1, 100);
  PartyEntry(0, 1, 0x1);
  dialog_.ApplyResult();
  EXPECT_EQ(save_->FindCharaRecord(1)->supportPoints, 30);
}

TEST_F(ResultTallyTest, SepithIsCreditedWithinTheCountersBoundsAndTheBonusOnlyWithABase) {
  struct Case {
    const char* what;
    int32_t before;
    int32_t base;
    int32_t bonus;
    uint32_t after;
  };
  const Case cases[] = {
      {"capped", 99990, 15, 5, 99999},
      {"floored", 3, -5, 0, 0},
      {"with its bonus", 0, 2, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    save_->SetItemCount(312, c.before);
    save_->battleRecord.sepithGains[2] = c.base;
    save_->battleRecord.bonusSepithGains[2] = c.bonus;
    dialog_.ApplyResult();
    EXPECT_EQ(save_->GetItemCount(312), c.after);
  }
  // Base counts that sum to 0 credit nothing, their bonus neither.
  save_->SetItemCount(310, 0);
  save_->SetItemCount(311, 10);
  save_->battleRecord.items[0] = {50, 1};
  save_->battleRecord.sepithGains[0] = 4;
  save_->battleRecord.sepithGains[1] = -4;
  save_->battleRecord.bonusSepithGains[0] = 9;
  dialog_.ApplyResult();
  EXPECT_EQ(save_->GetItemCount(310), 0u);
  EXPECT_EQ(save_->GetItemCount(311), 10u);
  // The item was credited and listed for the system log.
  ASSERT_EQ(dialog_.gainedItems.GetCount(), 1u);
  EXPECT_EQ(dialog_.gainedItems[0].itemId, 50u);
}

TEST_F(ResultTallyTest, TheResultLogReportsAFullRegistryOncePerResult) {
  std::vector<tenvo::savedata::BattleResultChara> lines(65);
  for (size_t i = 0; i < lines.size(); ++i) lines[i].chrId = static_cast<int32_t>(i);
  const auto reports = [this] {
    const std::string log = capture_.Debugger();
    size_t count = 0;
    for (size_t at = log.find("update result log is not enough chr info"); at != std::string::npos;
         at = log.find("update result log is not enough chr info", at + 1)) {
      ++count;
    }
    return count;
  };
  // Below the registry's 64 entries nothing is said; from 64 on, one line per result.
  for (const auto& [count, expected] : {std::pair<uint32_t, size_t>{63, 0}, {64, 1}, {65, 1}}) {
    capture_.Clear();
    save_->UpdateResultLog(lines.data(), count);
    EXPECT_EQ(reports(), expected) << count;
    EXPECT_EQ(save_->battleResultCharas[62].chrId, 62) << count;
  }
  EXPECT_EQ(save_->battleResultCharas[63].chrId, 63);
}

}  // namespace
}  // namespace battleflow_result_test
