// Set-up of the battle chara and AI tests: the chara fixture with the battle commands registered
// as group 13, a battle manager, the charas' script link, makers of AI files and of charas whose
// status row names them, and on demand a field scene for the charas' turn areas.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_chara_link.h"
#include "tenvo/support/field/chara_fixture.h"

namespace battleflow_test {

// Registers the turn-area actor type the battle charas make their areas of, unless something
// registered it already; whether this call did (the caller then releases the types at its end).
inline bool RegisterTurnAreaType() {
  if (vrx::Actor::FindType(tenvo::battle::TurnAreaActor::kTypeHash) != nullptr) return false;
  auto* type = new vrx::ActorTypeInfo;
  type->typeName = "TurnArea";
  type->typeHash = tenvo::battle::TurnAreaActor::kTypeHash;
  type->typeId = tenvo::battle::TurnAreaActor::kTypeId;
  vrx::Actor::RegisterType(type);
  return true;
}

// Script lines that run command 13 `index` with the arguments (script literals, first first).
inline std::string Command(uint32_t index, const std::vector<std::string>& arguments) {
  std::string body;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
  body += "  command 13 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
  body += "  drop_values " + std::to_string(arguments.size()) + "\n";
  return body;
}

// Command 33 for a skill of `id` and `kind` with the flag and sight letters and the name; every
// other argument 0.
inline std::string SkillLine(int id, int kind, const std::string& letters = "", const std::string& sight = "",
                             const std::string& name = "skill") {
  std::vector<std::string> arguments = {std::to_string(id), "\"" + letters + "\"", std::to_string(kind), "0",
                                        "\"" + sight + "\""};
  while (arguments.size() < 33) arguments.push_back("0");
  arguments.insert(arguments.end(), {"\"first\"", "\"" + name + "\"", "\"third\""});
  return Command(tenvo::script::CommandBtl::kAddAiSkill, arguments);
}

// Command 34 for an algorithm of the skill with the letters and use condition.
inline std::string AlgoLine(int skill, const std::string& letters = "", int condition = 0) {
  return Command(tenvo::script::CommandBtl::kAddAiRoutine, {std::to_string(skill), "\"" + letters + "\"", "100", "255",
                                                      std::to_string(condition), "0", "0", "0", "0", "0"});
}

inline std::string Function(const std::string& name, const std::string& body) {
  return "function " + name + "\n" + body + "  return\n";
}

// A skill row of kind 2 (a craft other than the attack) with the target letters, area shape,
// reach, area size, fan angle and sight letters given; every other field 0.
inline tenvo::datatable::SkillParam MakeSkill(uint32_t letters, uint16_t shape, float reach = 0.0f, float size = 0.0f,
                                              float angle = 0.0f, uint32_t sight = 0) {
  tenvo::datatable::SkillParam skill{};
  skill.id = 900;
  skill.kind = 2;
  skill.letters = letters;
  skill.targetShape = shape;
  skill.value36 = reach;
  skill.rangeRadius = size;
  skill.rangeAngle = angle;
  skill.useFlags = sight;
  return skill;
}

class BattleFixture : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    tenvo::script::InstallCharaScriptLink();
    scripts_->SetCommandGroup(tenvo::script::CommandBtl::kGroupId, new tenvo::script::CommandBtl);
    tenvo::battle::Manager::SetInstance(&battles_);
    battles_.CreateCharaUiPool();
  }
  void TearDown() override {
    battles_.RemoveAllCharas();
    if (field_ != nullptr) {
      if (tenvo::fieldmap::Manager::GetInstance() == field_.get()) tenvo::fieldmap::Manager::SetInstance(nullptr);
      field_.reset();
    }
    if (areaTypeRegistered_) vrx::Actor::ReleaseTypes();
    areaTypeRegistered_ = false;
    delete battles_.charaUi;
    battles_.charaUi = nullptr;
    actors_.clear();
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::script::UninstallCharaScriptLink();
    CharaFixture::TearDown();
  }

  // Status rows "Ai<i>" naming the AI files "ai/ai_<name>" given, radius 1.
  void LoadAiRows(const std::vector<std::string>& aiNames, float radius = 1.0f) {
    std::vector<chara_test::StatusRow> rows;
    for (size_t i = 0; i < aiNames.size(); ++i) {
      rows.emplace_back("Ai" + std::to_string(i), "", "", "", aiNames[i], radius);
    }
    LoadStatus(rows);
  }
  // A chara actor with the status row, owned by the fixture.
  tenvo::chara::Actor* MakeActor(uint32_t chrId, const std::string& statusName,
                                 uint32_t kind = tenvo::chara::kCharaKindMonster) {
    actors_.push_back(std::make_unique<tenvo::chara::Actor>());
    tenvo::chara::Actor* actor = actors_.back().get();
    actor->chrId = chrId;
    actor->kind = kind;
    actor->SetStatusParam(tables_.GetStatusTable()->FindParam(statusName.c_str()));
    return actor;
  }
  // The listed battle chara of a new actor.
  tenvo::battle::Chara* MakeChara(uint32_t chrId, const std::string& statusName,
                                  uint32_t kind = tenvo::chara::kCharaKindMonster) {
    return battles_.AddChara(MakeActor(chrId, statusName, kind), 0);
  }

  // Takes the chara out of the battle list and releases it, as the battle's own callers do.
  void RemoveListed(tenvo::battle::Chara* chara) { battles_.RemoveListedChara(chara); }

  // A field whose scene the charas made from now on place their turn areas in, with the turn-area
  // actor type registered (when nothing registered it yet) until the test ends.
  tenvo::fieldmap::Scene* UseFieldScene() {
    if (RegisterTurnAreaType()) areaTypeRegistered_ = true;
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    field_->SetScene(new tenvo::fieldmap::Scene(false, 16));
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    return field_->GetScene();
  }

  tenvo::battle::Manager battles_;
  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  bool areaTypeRegistered_ = false;
  std::vector<std::unique_ptr<tenvo::chara::Actor>> actors_;
};

}  // namespace battleflow_test
