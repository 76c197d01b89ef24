// Set-up of the battle chara's skill, delay and turn tests: skill, constant and battle-system
// rows, a HUD record and an AT bar owned by the fixture, and a recording battle-log hook.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_test {

// A skill-table row.
struct SkillRow {
  uint16_t id = 0;
  uint16_t chrId = 0xFFFF;
  uint8_t kind = 1;
  std::string letters = {};
  int16_t drive = 0;
  int16_t stiffness = 0;
  int16_t cost = 0;
};

class TurnFixture : public BattleFixture {
 protected:
  static constexpr uint32_t kParty = tenvo::chara::kCharaKindPartyMember;
  static constexpr uint32_t kMonster = tenvo::chara::kCharaKindMonster;

  void SetUp() override {
    BattleFixture::SetUp();
    battleLog().clear();
    tenvo::battle::Manager::battleLogHook = [](int32_t level, const char* text) {
      battleLog() += std::to_string(level) + ":" + text + "\n";
    };
    battles_.hud = &hud_;
    battles_.atBar = &bar_;
    battles_.turnBattleActive = 1;
    // "Brains" has AI skills 1090 (a craft) and 400 (an art) and no kind-1 skill; "Fighter" has
    // the kind-1 skill 500.
    WriteScript("ai/ai_brainsfile", Function("SkillTable", SkillLine(1090, 2) + SkillLine(400, 4)));
    WriteScript("ai/ai_fighterfile", Function("SkillTable", SkillLine(500, 1)));
    LoadStatus({{"Plain"}, {"Brains", "", "", "", "brainsfile"}, {"Fighter", "", "", "", "fighterfile"}});
  }
  void TearDown() override {
    tenvo::battle::Manager::battleLogHook = nullptr;
    battles_.hud = nullptr;
    battles_.atBar = nullptr;
    BattleFixture::TearDown();
  }
  static std::string& battleLog() {
    static std::string log;
    return log;
  }

  void LoadSkills(const std::vector<SkillRow>& rows) {
    std::vector<table_test::Row> built;
    for (const SkillRow& r : rows) {
      table_test::Row row;
      row.U16(0, r.id).U16(2, r.chrId).Flags(8, r.letters).U8(16, r.kind).Str(152, "skill" + std::to_string(r.id));
      row.Bytes(132, &r.drive, 2).Bytes(134, &r.stiffness, 2).Bytes(136, &r.cost, 2);
      built.push_back(row);
    }
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, built);
  }
  void LoadConstants(const std::vector<std::pair<int32_t, int32_t>>& rows) {
    std::vector<table_test::Row> built;
    for (const auto& [id, value] : rows) {
      built.push_back(table_test::Row().U32(0, static_cast<uint32_t>(id)).U32(4, static_cast<uint32_t>(value)));
    }
    LoadTable(tenvo::datatable::kHolderConstantValue, "ConstantValue", 12, built);
  }
  // AT bonus `id` with `effect` and the player-side value.
  void LoadATBonus(uint8_t id, uint8_t effect, int32_t value) {
    LoadTable(tenvo::datatable::kHolderBattleSys, "ATBonusParam", 40,
              {table_test::Row().U8(0, id).U8(16, effect).I32(20, value).I32(24, value).Str(32, "bonus")});
  }
  // A chara of the status row (by default the plain one, without AI file) with its SPD.
  tenvo::battle::Chara* MakePlain(uint32_t chrId, uint32_t kind, int32_t spd = 100, const std::string& row = "Plain") {
    tenvo::battle::Chara* chara = MakeChara(chrId, row, kind);
    chara->GetObject()->spd = spd;
    return chara;
  }
  // A standing chara whose status row gives it turns on the AT bar (base SPD set), at the delay.
  tenvo::battle::Chara* MakeTurnTaker(uint32_t chrId, uint32_t kind, float delay) {
    tenvo::battle::Chara* chara = MakePlain(chrId, kind);
    turnRows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->actor->statusParam));
    turnRows_.back()->growth[4].base = 100;
    chara->actor->statusParam = turnRows_.back().get();
    chara->atDelay = delay;
    StatusOf(chara).maxHp = 10;
    StatusOf(chara).hp = 10;
    return chara;
  }
  static tenvo::battle::Status& StatusOf(tenvo::battle::Chara* chara) { return *chara->GetObject()->GetStatus(); }
  const tenvo::datatable::SkillParam* Row(uint16_t id) const {
    return tables_.GetSkillTable()->FindSkill(id, 0xFFFF, tenvo::datatable::kAnySkillKind);
  }

  tenvo::battle::Hud hud_;
  tenvo::battle::TurnATBar bar_;
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> turnRows_;
};

}  // namespace battleflow_test
