#include "battleflow/script/battleflow_command_btl.h"

#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::script {
namespace {

using vrx::script::command::CommandFlag;

uint16_t ArgU16(const Thread* thread, uint32_t k) { return static_cast<uint16_t>(thread->GetArgInt(k)); }
uint8_t ArgByte(const Thread* thread, uint32_t k) { return static_cast<uint8_t>(thread->GetArgInt(k)); }

}  // namespace

CommandBtl::CommandBtl() {
  SetHandler(kSummon, &CommandBtl::ScpBtlSummon, CommandFlag::kNormal);
  SetHandler(kAiSkill, &CommandBtl::ScpBtlAiSkill, CommandFlag::kNormal);
  SetHandler(kAiAlgo, &CommandBtl::ScpBtlAiAlgo, CommandFlag::kNormal);
  SetHandler(kAiSummonEntry, &CommandBtl::ScpBtlAiSummon, CommandFlag::kNormal);
  SetHandler(kSetAiPoint, &CommandBtl::ScpBtlSetAiPoint, CommandFlag::kNormal);
}

battle::BattleAI* CommandBtl::OwnAi(const Thread* thread) {
  const chara::Actor* owner = thread->owner;
  battle::Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  return chara != nullptr ? chara->ai : nullptr;
}

void CommandBtl::ScpBtlSummon(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  battle::BattleAI* ai = OwnAi(thread);
  const bool own = static_cast<uint32_t>(thread->GetArgInt(1)) == kSummonSelf;
  if (!own || manager == nullptr || manager->running == 0 || ai == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  ai->CreateSummonChara(thread->owner->battleChara->currentSkill);
  thread->SetResultInt(1);
}

void CommandBtl::ScpBtlAiSkill(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  datatable::SkillParam row{};
  battle::BattleAI::SkillTexts texts;
  uint32_t k = 1;
  row.id = ArgU16(thread, k++);
  texts.flagLetters = thread->GetArgString(k++);
  row.kind = ArgByte(thread, k++);
  row.element = ArgByte(thread, k++);
  texts.sightLetters = thread->GetArgString(k++);
  row.targetShape = ArgU16(thread, k++);
  row.value36 = thread->GetArgFloat(k++);
  row.rangeRadius = thread->GetArgFloat(k++);
  row.rangeAngle = thread->GetArgFloat(k++);
  for (datatable::SkillEffect& effect : row.effects) {
    effect.id = ArgU16(thread, k++);
    effect.a = thread->GetArgInt(k++);
    effect.b = thread->GetArgInt(k++);
    effect.c = thread->GetArgInt(k++);
  }
  row.value128 = static_cast<float>(thread->GetArgInt(k++));
  row.driveTime = static_cast<int16_t>(ArgU16(thread, k++));
  row.stiffnessTime = static_cast<int16_t>(ArgU16(thread, k++));
  row.cost = ArgByte(thread, k++);
  for (const char*& text : texts.texts) text = thread->GetArgString(k++);
  row.chrId = static_cast<uint16_t>(thread->owner->chrId);
  ai->AddSkill(row, texts);
}

void CommandBtl::ScpBtlAiAlgo(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  battle::BattleAI::Algo algo;
  algo.skillId = static_cast<uint32_t>(thread->GetArgInt(1));
  const char* letters = thread->GetArgString(2);
  algo.percent = static_cast<uint32_t>(thread->GetArgInt(3));
  algo.maxUses = static_cast<uint32_t>(thread->GetArgInt(4));
  algo.useCondition = static_cast<uint32_t>(thread->GetArgInt(5));
  algo.condParam1 = thread->GetArgInt(6);
  algo.condParam2 = thread->GetArgInt(7);
  algo.targetKind = static_cast<uint32_t>(thread->GetArgInt(8));
  algo.targetParam1 = thread->GetArgInt(9);
  algo.targetParam2 = thread->GetArgInt(10);
  ai->AddAlgo(battle::BattleAI::RoutineIdFromName(thread->GetCurrentFunctionName()), algo, letters);
}

void CommandBtl::ScpBtlAiSummon(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  ai->AddSummonEntry(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgInt(3), thread->GetArgInt(4));
}

void CommandBtl::ScpBtlSetAiPoint(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  battle::Chara* chara = actor != nullptr ? actor->battleChara : nullptr;
  if (chara == nullptr || chara->ai == nullptr) return;
  chara->ai->specifiedMovePos =
      vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
}

}  // namespace tenvo::script
