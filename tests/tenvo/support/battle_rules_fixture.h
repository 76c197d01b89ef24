// A fixture for the combat entity's rules: tables written by the test, the battle's draws taken
// from a script (0 once it runs out, each draw counted), the turn battle active, and two monster
// entities at 1000 HP (room for 500 EP and 200 CP) with damage rates of 100.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace battle_rules_test {

// The combat entity only tells a chara owner from none in these tests; the marker is never
// followed.
inline tenvo::chara::Actor* const kCharaMarker = reinterpret_cast<tenvo::chara::Actor*>(0x10);
inline constexpr uint32_t kMonsterKind = 3;

class RulesFixture : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
    battles_.randomSource = [this] {
      ++drawCount_;
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.erase(draws_.begin());
      return draw;
    };
    battles_.turnBattleActive = 1;
    for (tenvo::battle::Status* status : {&attackerStatus_, &targetStatus_}) {
      status->maxHp = 1000;
      status->hp = 1000;
      status->maxEp = 500;
      status->maxCp = 200;
      for (int32_t& rate : status->damageRate) rate = 100;
    }
    attacker_.charaKind = kMonsterKind;
    target_.charaKind = kMonsterKind;
  }
  void Load(uint32_t holder, const std::vector<table_test::Section>& sections) {
    const std::string path = "table/rules_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
  }

  std::vector<uint32_t> draws_;
  uint32_t drawCount_ = 0;
  tenvo::battle::Status attackerStatus_;
  tenvo::battle::Status targetStatus_;
  tenvo::battle::Object attacker_{&attackerStatus_, kCharaMarker};
  tenvo::battle::Object target_{&targetStatus_, kCharaMarker};
  tenvo::datatable::SkillParam skill_{};
};

}  // namespace battle_rules_test
