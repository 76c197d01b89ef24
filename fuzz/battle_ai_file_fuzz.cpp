// Random bytes as a monster's AI file ("#scp" script): the AI's Load runs "SkillTable" and the
// routine functions, then "SummonTable", through the battle commands that register skills,
// algorithms and summon entries. The limits must hold whatever the file does (32 skills, 32
// algorithms in each of at most four routines with ids 0-3, 70 summon entries), every text the AI
// keeps must be its own copy, and everything it made must be freed by Clear.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_file.h"
#include "fuzz_support.h"
#include "script/manager/script_manager.h"

namespace {

using fuzz::Require;
using tenvo::battle::BattleAI;

// A copy of the text lies outside the script's image.
void RequireOwnCopy(const std::vector<uint8_t>& image, const char* text) {
  const auto* begin = reinterpret_cast<const char*>(image.data());
  Require(text < begin || text >= begin + image.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // The script keeps pointing into its image, which goes before the AI's copies are checked.
  std::vector<uint8_t> image(data, data + size);
  vrx::script::Script script;
  if (!script.Setup(image.data(), static_cast<uint32_t>(image.size()), "ai/ai_fuzz")) return 0;

  tenvo::script::Manager scripts;
  tenvo::script::Manager::SetInstance(&scripts);
  scripts.SetCommandGroup(tenvo::script::CommandBtl::kGroupId, new tenvo::script::CommandBtl);
  {
    tenvo::chara::Actor actor;
    actor.chrId = 300;
    actor.kind = tenvo::chara::kCharaKindMonster;
    actor.aiScript = &script;
    tenvo::battle::Chara chara;
    chara.actor = &actor;
    actor.battleChara = &chara;
    auto ai = std::make_unique<BattleAI>(&actor);
    chara.ai = ai.get();
    ai->Load();
    ai->LoadSummonTable();

    Require(ai->skills.GetCount() <= BattleAI::kMaxSkills);
    Require(ai->routines.GetCount() <= BattleAI::kRoutineCount);
    for (const BattleAI::Routine* routine : ai->routines) {
      Require(routine->id >= 0 && routine->id < static_cast<int32_t>(BattleAI::kRoutineCount));
      Require(routine->algos.GetCount() <= BattleAI::kMaxAlgos);
    }
    Require(ai->currentRoutine == nullptr || ai->currentRoutine == ai->routines[0]);
    for (const BattleAI::Skill* skill : ai->skills) {
      RequireOwnCopy(image, skill->row.name);
      RequireOwnCopy(image, skill->row.string144);
      RequireOwnCopy(image, skill->row.string160);
    }
    Require(ai->summonTable.GetCount() <= BattleAI::kMaxSummons);
    for (uint64_t i = 0; i < ai->summonTable.GetCount(); ++i) {
      for (uint64_t j = i + 1; j < ai->summonTable.GetCount(); ++j) Require(ai->summonTable[i].id != ai->summonTable[j].id);
    }
    ai->Clear();
    Require(ai->skills.IsEmpty() && ai->routines.IsEmpty() && ai->summonTable.IsEmpty());
    chara.ai = nullptr;
    actor.battleChara = nullptr;
    actor.aiScript = nullptr;
  }
  tenvo::script::Manager::SetInstance(nullptr);
  return 0;
}
