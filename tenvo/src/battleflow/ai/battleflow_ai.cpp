/*
 * Keeps the data an AI script registers for one battle chara and the counters its choice of action
 * reads. Loading runs the script's functions by name; while they run, the script's commands come
 * back through the Add methods, which fill the skills, the routines of algorithms and the summon
 * table. The AI owns the skills and routines as heap records, and the current routine, the
 * decision and the return stack only point into them, so they are reset before the routines go.
 * Turn ends and battle starts adjust the counters, and a small state machine carries the think
 * from idle to done.
 */
#include "battleflow/ai/battleflow_ai.h"

#include <cstdio>
#include <cstring>

#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "datatable/manager/datatable_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

constexpr char kRoutinePrefix[] = "Routine";
// Without the terminator this is 7, the offset of the first digit in "Routine02".
constexpr uint32_t kRoutinePrefixLength = sizeof kRoutinePrefix - 1;

// Splits charas into monsters and everything else, so two different non-monster kinds count as one
// side.
bool SameSide(const chara::Actor* a, const chara::Actor* b) {
  return (a->kind == chara::kCharaKindMonster) == (b->kind == chara::kCharaKindMonster);
}

const char* OwnerName(const chara::Actor* owner) {
  const char* name = owner != nullptr ? owner->GetDisplayName() : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace

BattleAI::BattleAI(chara::Actor* ownerActor) : owner(ownerActor) {
  states.user = this;
  states.states[kStateIdle] = &StateIdle;
  states.states[kStateThink] = &StateThink;
  states.states[kStateDone] = &StateDone;
  states.Reset(kStateIdle);
}

BattleAI::~BattleAI() { Clear(); }

const char* BattleAI::GetScriptName() const {
  return owner != nullptr && owner->aiScript != nullptr ? owner->aiScript->GetName() : "";
}

// The call is synchronous: whatever the function registers is in place on return, which lets Load
// read the routines right afterwards. False also covers a missing owner, AI script or script
// manager.
bool BattleAI::RunFunction(const char* name) {
  vrx::script::Script* script = owner != nullptr ? owner->aiScript : nullptr;
  script::Manager* scripts = script::Manager::GetInstance();
  if (script == nullptr || scripts == nullptr) return false;
  const uint32_t index = script->FindFunctionIndex(name);
  if (index == vrx::script::kNoFunction) return false;
  scripts->CallFunctionSync(owner, nullptr, script, index, nullptr, 0);
  return true;
}

void BattleAI::Load() {
  if (owner == nullptr || owner->aiScript == nullptr) return;
  RunFunction("SkillTable");
  for (uint32_t n = 0; n < kRoutineCount; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02u", kRoutinePrefix, n);
    RunFunction(name);
  }
  // A routine exists only once an algorithm was added to it, so this is the lowest-numbered
  // function that registered one. With only "Routine02" filled, routine 2 becomes current.
  currentRoutine = routines.IsEmpty() ? nullptr : routines[0];
}

void BattleAI::LoadSummonTable() {
  vrx::script::Script* script = owner != nullptr ? owner->aiScript : nullptr;
  // Tested before the clear, so a script without this function leaves the present table as it is.
  if (script == nullptr || script->FindFunctionIndex("SummonTable") == vrx::script::kNoFunction) return;
  // A second run would otherwise be refused entry by entry as duplicate ids.
  summonTable.Clear();
  RunFunction("SummonTable");
}

// Each letter sets its bit in any order and unknown letters are skipped: "CE" gives 0x1 | 0x10 =
// 0x11.
uint32_t BattleAI::ParseAlgoLetters(const char* letters) {
  uint32_t flags = 0;
  for (const char* c = letters != nullptr ? letters : ""; *c != '\0'; ++c) {
    switch (*c) {
      case 'C': flags |= AlgoFlag::kNoCost; break;
      case 'S': flags |= AlgoFlag::kOwnCraftsOnly; break;
      case 'A': flags |= AlgoFlag::kEndConditions; break;
      case 'E': flags |= AlgoFlag::kWithdraw; break;
      case 'M': flags |= AlgoFlag::kSpecifyMovePos; break;
      case 'Q': flags |= AlgoFlag::kWhileHolding; break;
      case 'P': flags |= AlgoFlag::kWhileNoneHeld; break;
      default: break;
    }
  }
  return flags;
}

uint32_t BattleAI::ParseSightLetters(const char* letters) {
  uint32_t flags = 0;
  for (const char* c = letters != nullptr ? letters : ""; *c != '\0'; ++c) {
    if (*c == 'C') flags |= kSightC;
    if (*c == 'M') flags |= kSightM;
  }
  return flags;
}

// Only the length of the prefix is checked, not its text.
uint32_t BattleAI::RoutineIdFromName(const char* name) {
  if (name == nullptr || std::strlen(name) <= kRoutinePrefixLength) return 0;
  // 64 bits wide, because a value still within 32 bits can pass them with the next digit.
  uint64_t id = 0;
  for (const char* c = name + kRoutinePrefixLength; *c >= '0' && *c <= '9'; ++c) {
    id = id * 10 + static_cast<uint64_t>(*c - '0');
    // Past any valid id: the caller refuses it whatever the rest of the digits are.
    if (id > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(id);
}

bool BattleAI::AddSkill(const datatable::SkillParam& row, const SkillTexts& texts) {
  if (skills.GetCount() >= kMaxSkills) {
    VRX_LOG(3, kMessageAiSkillLimit, GetScriptName(), static_cast<int>(kMaxSkills));
    return false;
  }
  Skill* skill = new Skill;
  skill->row = row;
  skill->row.letters = datatable::ParseSkillLetters(texts.flagLetters);
  skill->row.lettersHigh = 0;
  skill->row.useFlags = ParseSightLetters(texts.sightLetters);
  skill->row.useFlagsHigh = 0;
  // The script's strings go with its file; the record keeps its own copies.
  for (uint32_t i = 0; i < 3; ++i) skill->texts[i] = texts.texts[i] != nullptr ? texts.texts[i] : "";
  // The row's pointers lead into the same heap record, so they stay valid when the skill array
  // grows and end with the record in Clear.
  skill->row.string144 = skill->texts[0].CStr();
  skill->row.name = skill->texts[1].CStr();
  skill->row.string160 = skill->texts[2].CStr();
  skill->row.help = nullptr;
  skills.PushBack(skill);
  return true;
}

// The routine is created by its first algorithm, so the order of the list is the order of
// registration, not of ids.
bool BattleAI::AddAlgo(uint32_t routineId, const Algo& algo, const char* letters) {
  if (routineId >= kRoutineCount) {
    VRX_LOG(3, kMessageAiRoutineInvalid, static_cast<int>(routineId));
    return false;
  }
  Routine* routine = nullptr;
  for (Routine* r : routines) {
    if (r->id == static_cast<int32_t>(routineId)) routine = r;
  }
  if (routine == nullptr) {
    routine = new Routine;
    routine->id = static_cast<int32_t>(routineId);
    routines.PushBack(routine);
  }
  if (routine->algos.IsFull()) {
    VRX_LOG(3, kMessageAiAlgoLimit, GetScriptName(), static_cast<int>(kMaxAlgos));
    return false;
  }
  Algo added = algo;
  added.flags = ParseAlgoLetters(letters);
  Chara* battleChara = owner != nullptr ? owner->battleChara : nullptr;
  if (added.skillId == kSkillAttack && battleChara != nullptr) {
    if (const datatable::SkillParam* attack = battleChara->GetAttackSkill()) added.skillId = attack->id;
  }
  // Runs after the substitution above, so an entry written as 62 passes on the attack skill's id
  // when one was found.
  if (added.useCondition == kUseWhenSBreak && battleChara != nullptr && owner->kind == chara::kCharaKindMonster) {
    battleChara->SelectSBreakSkill(added.skillId);
  }
  added.uses = 0;
  added.elapsed = 0;
  added.lastUseStamp = 0;
  routine->algos.Add(added);
  return true;
}

bool BattleAI::AddSummonEntry(int32_t id, const char* name, int32_t value2, int32_t value3) {
  for (const SummonEntry& entry : summonTable) {
    if (entry.id == id) {
      VRX_LOG(3, kMessageAiSummonDuplicate, OwnerName(owner));
      return false;
    }
  }
  if (summonTable.GetCount() >= kMaxSummons) return false;
  SummonEntry entry;
  entry.id = id;
  entry.name = name != nullptr ? name : "";
  entry.value2 = value2;
  entry.value3 = value3;
  summonTable.PushBack(entry);
  return true;
}

// Searches by id because ids may have gaps: with routines 0 and 2 alone, id 2 sits at index 1.
BattleAI::Routine* BattleAI::FindRoutine(int32_t id) {
  for (Routine* routine : routines) {
    if (routine->id == id) return routine;
  }
  VRX_LOG(3, kMessageAiRoutineMissing, owner != nullptr ? static_cast<int>(owner->chrId) : static_cast<int>(kNoChara),
          OwnerName(owner), static_cast<int>(id));
  return nullptr;
}

void BattleAI::Clear() {
  for (Skill* skill : skills) delete skill;
  skills.Clear();
  // The decision and the return stack point into the routines.
  routineStack.Clear();
  decision.algo = nullptr;
  decision.skill = nullptr;
  currentRoutine = nullptr;
  for (Routine* routine : routines) delete routine;
  routines.Clear();
  summonTable.Clear();
}

// The pointers handed out are borrowed from this AI's records and the skill table; those to AI
// skills dangle after Clear.
void BattleAI::CollectCrafts(vrx::Array<const datatable::SkillParam*>& crafts) const {
  for (const Skill* skill : skills) {
    if (skill->row.kind >= 1 && skill->row.kind <= 3) crafts.PushBack(&skill->row);
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* table = tables != nullptr ? tables->GetSkillTable() : nullptr;
  if (table == nullptr) return;
  const uint32_t ownerId = owner != nullptr ? owner->chrId : kNoChara;
  for (const Routine* routine : routines) {
    for (const Algo& algo : routine->algos) {
      const datatable::SkillParam* row = table->FindSkill(static_cast<uint16_t>(algo.skillId), ownerId, -1);
      if (row == nullptr || (row->kind != 2 && row->kind != 3)) continue;
      bool listed = false;
      // Compares row addresses, so two algorithms naming the same skill add it once.
      for (const datatable::SkillParam* craft : crafts) listed = listed || craft == row;
      if (!listed) crafts.PushBack(row);
    }
  }
}

// Example for a monster owner: turns ended by the owner, a player, another player and a fellow
// monster give waitTurns 0, 1, 2, 3 and hostileTurns 0, 1, 2, 0.
void BattleAI::OnTurnEnd(const chara::Actor* actor) {
  if (actor == nullptr) return;
  waitTurns = actor == owner ? 0 : waitTurns + 1;
  hostileTurns = owner != nullptr && SameSide(actor, owner) ? 0 : hostileTurns + 1;
  for (Routine* routine : routines) {
    for (Algo& algo : routine->algos) {
      if (algo.useCondition == kUseTurnEndCount) ++algo.elapsed;
    }
  }
}

// Only counters go back to 0; the registered skills and routines stay, so the script need not run
// again.
void BattleAI::ResetForBattle() {
  for (Routine* routine : routines) {
    for (Algo& algo : routine->algos) {
      algo.uses = 0;
      algo.lastUseStamp = 0;
    }
  }
  hostileTurns = 0;
}

void BattleAI::Update(float dt) {
  states.Update(dt);
  // Added after the handler has run, so this frame's dt counts from the next frame on.
  states.stateCounter += dt;
}

void BattleAI::StateIdle(BattleAI*, float) {}

void BattleAI::StateDone(BattleAI* ai, float) { ai->states.ChangeState(kStateIdle); }

}  // namespace tenvo::battle
