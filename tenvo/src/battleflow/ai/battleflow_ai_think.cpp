// The AI's think state: the chain of steps over frames, the choice of an algorithm from the
// routines (routine calls, gates, costs, use tests, summon checks), the closing step and the use
// conditions shared with the interrupt choice.
#include <algorithm>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

// Null when any link from owner to battle object is missing, so callers test only the result.
Object* ThinkObject(const chara::Actor* owner) {
  return owner != nullptr && owner->battleChara != nullptr ? owner->battleChara->GetObject() : nullptr;
}

bool ThinkIsMonster(const chara::Actor* actor) { return actor != nullptr && actor->kind == chara::kCharaKindMonster; }

// n compared with p1 by p2: 0 equal, 1 at least, -1 at most; any other p2 fails.
bool ThinkCompareCount(uint32_t n, int32_t p1, int32_t p2) {
  // Widening to a signed 64-bit value keeps a negative p1 negative. Compared as unsigned, -1 would
  // turn into a huge number and pass the "at most" test.
  const auto count = static_cast<int64_t>(n);
  switch (p2) {
    case 0: return count == p1;
    case 1: return count >= p1;
    case -1: return count <= p1;
    default: return false;
  }
}

// p2 < value <= p1, or value <= p1 when both bounds are the same.
bool ThinkInRange(int32_t value, int32_t p1, int32_t p2) {
  // The lower bound is exclusive so that neighbouring bands do not overlap: 50 lies in the band
  // (p1 50, p2 25), while 25 belongs to the band below.
  if (p1 == p2) return value <= p1;
  return value > p2 && value <= p1;
}

// One of the battle chara's three counters; an index past them (negative ones too) reads the first.
int32_t ThinkCounter(const Chara* chara, int32_t index) {
  if (chara == nullptr) return 0;
  const auto i = static_cast<uint32_t>(index);
  return chara->counters[i < Chara::kCounterCount ? i : 0];
}

// The summon id a summoned chara carries (0: not summoned).
uint32_t ThinkSummonId(const Chara* chara) { return chara != nullptr ? static_cast<uint32_t>(chara->summonId) : 0; }

bool ThinkScenarioFlag(uint32_t flag) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

// The scenario-flag condition. A number past the flags is logged; as p1 it counts as clear, as
// p2 it is ignored.
bool ThinkFlagCondition(int32_t p1, int32_t p2) {
  const auto first = static_cast<uint32_t>(p1);
  const auto second = static_cast<uint32_t>(p2);
  const bool secondValid = second == 0 || script::Manager::CheckScenarioFlagRange(second);
  // The flag in p1 must be set and the flag in p2 must be clear, with 0 meaning that side is not
  // used. With p1 5 and p2 7 it passes while flag 5 is set and flag 7 is clear; with both 0 it
  // fails.
  if (first != 0) {
    if (!ThinkScenarioFlag(first)) return false;
    return second == 0 || !secondValid || !ThinkScenarioFlag(second);
  }
  if (second == 0) return false;
  return !secondValid || !ThinkScenarioFlag(second);
}

// Searches the AT bar's bonus icons held by this chara. An icon matches by having the wanted kind
// or by the battle system table's comparison accepting the pair; without that table only an equal
// kind counts.
bool ThinkHasAtBonus(const Chara* chara, int32_t wanted) {
  const Manager* manager = Manager::GetInstance();
  if (chara == nullptr || manager == nullptr || manager->atBar == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* system = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  for (const TurnATBonus::BonusIcon& held : manager->atBar->bonus->icons) {
    if (held.chara != chara || held.kind == 0) continue;
    if (held.kind == wanted) return true;
    if (system != nullptr && system->CompareATBonus(held.kind, wanted) != 0) return true;
  }
  return false;
}

// The newest damage record of kind 1, or null.
const DamageRecord* ThinkLastHit(const Chara* chara) {
  if (chara == nullptr) return nullptr;
  // Runs from the back, where the newest records are. The result points into the chara's own list,
  // so it should be used before that list changes.
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    if (chara->damageRecords[i].kind == 1) return &chara->damageRecords[i];
  }
  return nullptr;
}

// The mask can name several summon ids at once, as each id in use is a single bit: mask 5 accepts
// ids 1 and 4. A chara that was not summoned carries 0 and so matches no mask.
bool ThinkHasSummonOf(const Chara* owner, int32_t mask) {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return false;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> summoned;
  manager->SelectCharas(owner, summoned, 0x8200);
  for (const Chara* chara : summoned) {
    if ((ThinkSummonId(chara) & static_cast<uint32_t>(mask)) != 0) return true;
  }
  return false;
}

// The summon effect of a skill: its first of type 135, else its first of type 137; null when none.
const datatable::SkillEffect* ThinkSummonEffect(const datatable::SkillParam* skill) {
  if (skill == nullptr) return nullptr;
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == BattleAI::kEffectSummon) return &effect;
  }
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == BattleAI::kEffectSummonOther) return &effect;
  }
  return nullptr;
}

// The range takes in kSkillGate as well, so CheckAlgo treats gates like routine calls.
// ThinkSelectAlgo handles the gate before it asks this, and so does not look for a routine behind
// it.
bool ThinkIsCall(uint32_t skillId) { return skillId >= BattleAI::kSkillCallFirst && skillId <= BattleAI::kSkillGate; }

}  // namespace

// Runs the steps one after another for as long as they return true; one that returns false leaves
// the rest to the next frame. The steps pass their results on through step, work, decision,
// candidates and algoIndex, so a step may send the think back to choosing another algorithm.
void BattleAI::StateThink(BattleAI* ai, float) {
  Manager* manager = Manager::GetInstance();
  // The first frame in the state resets what the previous think left behind. Routine 0 is where
  // each think begins, and the switch count has to restart here because it limits the calls of a
  // whole think.
  if (ai->states.GetFramesInState() == 0) {
    ai->currentRoutine = ai->FindRoutine(0);
    ai->algoIndex = 0;
    ai->routineStack.Clear();
    ai->stepEntered = true;
    ai->step = Step::kSelectAlgo;
    ai->gateClosed = false;
    ai->routineSwitches = 0;
    if (manager != nullptr) {
      const Object* object = ThinkObject(ai->owner);
      manager->TraceAI(0, kTraceAiThinkStart, ai->GetScriptName(),
                       object != nullptr ? object->GetParam(Object::kParamHpPercent) : 0);
    }
  }
  if (ai->currentRoutine == nullptr) {
    // Without a routine 0 the think ends at once and skips ThinkFinish, so the decision and the
    // elapsed counts stay as they were.
    ai->states.ChangeState(kStateDone);
    return;
  }
  for (;;) {
    bool more = true;
    switch (ai->step) {
      case Step::kSelectAlgo: more = ai->ThinkSelectAlgo(); break;
      case Step::kCollectTargets: more = ai->ThinkCollectTargets(); break;
      case Step::kCheckReach: more = ai->ThinkCheckReach(); break;
      case Step::kWithdraw: more = ai->ThinkFindWithdrawRoute(); break;
      case Step::kSelectTarget: more = ai->ThinkSelectTarget(); break;
      case Step::kAreaAim: more = ai->ThinkAreaAim(); break;
      case Step::kDecide: more = ai->ThinkDecide(); break;
      default: ai->ThinkFinish(); return;
    }
    if (!more) return;
  }
}

// Walks the current routine from algoIndex and stops at the first algorithm that passes the tests.
// Later steps come back here after moving algoIndex on, which makes the order of a routine its
// order of preference.
bool BattleAI::ThinkSelectAlgo() {
  // An earlier pass of the same think may have left a choice that came to nothing. It must be
  // wiped, since ThinkFinish takes a null skill to mean that the owner waits.
  decision.actionKind = ActionKind::kNothing;
  decision.route = FindRouteResult{};
  decision.skill = nullptr;
  decision.algo = nullptr;
  decision.approachOnly = false;
  decision.targets.Clear();
  decision.targetPos = vmath::Vector3(0.0f, 0.0f, 0.0f);
  stepEntered = true;

  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  const Object* object = ThinkObject(owner);
  Manager* manager = Manager::GetInstance();
  if (chara == nullptr || currentRoutine == nullptr) {
    step = Step::kFinish;
    return true;
  }

  // Once the forced attack found nobody (its index is past every routine), the think ends rather
  // than forcing it again.
  if (object != nullptr && object->conditions.Has(kConditionConfused) && algoIndex < kForcedAlgoIndex) {
    const datatable::SkillParam* attack = chara->GetAttackSkill();
    // With no attack to force, the think finishes with a null skill, which ThinkFinish turns into
    // a wait.
    if (attack == nullptr) {
      step = Step::kFinish;
      return true;
    }
    decision.skill = attack;
    // The forced attack is built here and not taken from a routine, so decision.algo stays null
    // and ThinkFinish has no algorithm flags to act on.
    work = Algo{};
    work.skillId = attack->id;
    work.percent = 100;
    work.maxUses = kUnlimitedUses;
    work.useCondition = Use::kRandom;
    work.targetKind = Target::kRandom;
    algoIndex = kForcedAlgoIndex;
    step = Step::kCollectTargets;
    return true;
  }

  // While this holds, costs are not checked, and CheckAlgo lets through only kWhenSBreak
  // algorithms, apart from routine calls and gates.
  const bool sbreak = chara->sbreakTurn != 0;
  while (algoIndex < currentRoutine->algos.GetCount()) {
    Algo& algo = currentRoutine->algos[algoIndex];
    // algoIndex moves ahead before the tests, so each continue below goes on to the next
    // algorithm. index remembers the present one for the trace, the return entry and the final
    // choice.
    const uint32_t index = algoIndex++;
    // work is a copy that the later steps read, while use counts and elapsed turns are still read
    // from the routine's own entry.
    work = algo;
    if ((algo.flags & AlgoFlag::kOwnCraftsOnly) != 0) {
      const Status* status = object != nullptr ? object->GetStatus() : nullptr;
      bool own = false;
      // The craft list holds 16-bit ids, so a larger skill id cannot be in it.
      if (status != nullptr && algo.skillId <= 0xFFFF) {
        for (const uint16_t craft : status->crafts) own = own || craft == algo.skillId;
      }
      if (!own) continue;
    }
    if ((algo.flags & AlgoFlag::kWhileHolding) != 0 && chara->FindHeldChara() == nullptr) continue;
    if ((algo.flags & AlgoFlag::kWhileNoneHeld) != 0 && chara->FindHeldChara() != nullptr) continue;
    const datatable::SkillParam* skill = chara->FindSkill(algo.skillId);
    if (skill == nullptr) continue;
    // A closed gate swallows the next algorithm and opens again, but a gate straight after it is
    // swallowed too and stays closed, so gates in a row must all pass. In the order gate, gate, A,
    // B, a failing first gate skips the second gate and A, and B is tested. An algorithm already
    // dropped by the tests above does not use the gate up.
    if (gateClosed) {
      gateClosed = algo.skillId == kSkillGate;
      continue;
    }
    if (manager != nullptr) {
      manager->TraceAI(0, kTraceAiAlgo, static_cast<int>(index), static_cast<int>(algo.skillId),
                       static_cast<int>(algo.percent), static_cast<int>(algo.uses), static_cast<int>(algo.maxUses),
                       static_cast<int>(algo.elapsed), skill->name != nullptr ? skill->name : "");
    }
    // The gate counts as closed before it is tested, so that whichever test below fails leaves it
    // closed. Only passing them all opens it again.
    if (algo.skillId == kSkillGate) gateClosed = true;
    if (algo.percent == 0 || algo.skillId == 0 || (skill->letters & Chara::kSkillListed) == 0) continue;
    // The first cost is compared with CP and the second with EP. Having exactly the cost is
    // enough.
    if ((algo.flags & AlgoFlag::kNoCost) == 0 && !sbreak) {
      int32_t cost[2] = {0, 0};
      chara->GetSkillCost(skill, cost);
      if (object == nullptr || object->GetParam(Object::kParamCp) < cost[0] ||
          object->GetParam(Object::kParamEp) < cost[1]) {
        continue;
      }
    }
    // The random draw is made in this call, so it comes after the cheaper tests and an algorithm
    // they reject spends no draw.
    if (!CheckAlgo(owner, skill, &algo, &work, true, Context::kOwnTurn, sbreak)) continue;
    if (algo.skillId == kSkillGate) {
      gateClosed = false;
      continue;
    }
    if (ThinkIsCall(algo.skillId)) {
      // The routine number is the distance from the first call skill, so kSkillCallFirst + 3 calls
      // routine 3.
      const auto id = static_cast<int32_t>(algo.skillId - kSkillCallFirst);
      Routine* called = nullptr;
      for (Routine* routine : routines) {
        if (routine->id == id) called = routine;
      }
      if (called == nullptr) {
        FindRoutine(id);  // logs the missing routine
        continue;
      }
      // Routines that call each other would otherwise keep the loop in StateThink running within
      // one frame. The count covers the whole think and does not go down when a routine returns.
      if (++routineSwitches > kMaxRoutineSwitches) {
        VRX_LOG(3, kMessageAiRoutineCycle, GetScriptName());
        decision.skill = nullptr;
        step = Step::kFinish;
        return true;
      }
      // The entry keeps the index of the call itself, and ResumeSuspendedRoutine adds the one.
      // With a full stack the call still goes ahead, but its caller is not returned to.
      if (!routineStack.IsFull()) routineStack.Add(RoutineReturn{currentRoutine, index});
      currentRoutine = called;
      algoIndex = 0;
      return true;
    }
    if (ThinkSummonEffect(skill) != nullptr) {
      if (Chara::GetBattleArea() == nullptr || manager == nullptr) continue;
      vmath::Vector3 spot;
      // This only asks whether there is room for the widest summon around the area's centre. The
      // spot is not kept, as CreateSummonChara places summons beside their summoner.
      if (!manager->FindMovePosition(nullptr, SummonPlacementRadius(skill), manager->turnAreaCenter, 0.0f, 0.0f, &spot,
                                     0)) {
        VRX_LOG(2, kMessageAiSummonNoPlace, skill->name != nullptr ? skill->name : "");
        continue;
      }
    }
    if (!CanUseSummonSkill(skill)) continue;
    // Going back to the chosen index lets ThinkCollectTargets step past it with a single increment
    // when no target is found.
    algoIndex = index;
    decision.algo = &algo;
    decision.skill = skill;
    step = Step::kCollectTargets;
    return true;
  }
  // A called routine that runs out hands control back to its caller. Only when no caller is left
  // does the think finish, with no skill chosen.
  step = ResumeSuspendedRoutine() ? Step::kSelectAlgo : Step::kFinish;
  return true;
}

// Takes the largest map radius among the summon-table entries that the effect's bits select. With
// a = 5, entries 1 and 4 count, and radii of 0.5 and 1.2 give 1.2. The result is -1 when nothing
// matches, which includes a skill that has only the kEffectSummonOther effect.
float BattleAI::SummonPlacementRadius(const datatable::SkillParam* skill) const {
  const datatable::SkillEffect* placing = nullptr;
  for (const datatable::SkillEffect& effect : skill->effects) {
    // Testing placing for null keeps the first such effect, although the loop runs on to the end.
    if (placing == nullptr && effect.id == kEffectSummon) placing = &effect;
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* status = tables != nullptr ? tables->GetStatusTable() : nullptr;
  float radius = -1.0f;
  if (placing == nullptr || status == nullptr) return radius;
  for (const SummonEntry& entry : summonTable) {
    if ((entry.id & placing->a) == 0) continue;
    if (const datatable::StatusParam* row = status->FindParam(entry.name.CStr())) radius = std::max(radius, row->mapRadius);
  }
  return radius;
}

// Takes the latest caller off the stack and goes on after its call: a call made at index 2 resumes
// at index 3. False means that no caller was waiting.
bool BattleAI::ResumeSuspendedRoutine() {
  if (routineStack.IsEmpty()) return false;
  const RoutineReturn back = routineStack[routineStack.GetCount() - 1];
  routineStack.Erase(routineStack.GetData() + routineStack.GetCount() - 1);
  currentRoutine = back.routine;
  algoIndex = back.algoIndex + 1;
  return true;
}

// Turns whatever the steps decided into an action kind, brings the turn counts up to date and
// leaves the state.
void BattleAI::ThinkFinish() {
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  if (decision.skill == nullptr) {
    decision.actionKind = ActionKind::kWait;
    decision.skill = chara != nullptr ? chara->FindSkill(kSkillWait) : nullptr;
  } else if (decision.approachOnly) {
    // This is tested before the skill's kind because the owner will only move closer and not use
    // the skill yet.
    decision.actionKind = ActionKind::kApproach;
  } else {
    switch (decision.skill->kind) {
      case Chara::kKindArts: decision.actionKind = ActionKind::kArts; break;
      case Chara::kKindCraft: decision.actionKind = ActionKind::kSkill; break;
      case 2:
      case Chara::kKindSCraft: decision.actionKind = ActionKind::kCraft; break;
      default: decision.actionKind = ActionKind::kNothing; break;
    }
  }
  // decision.algo is null for a wait or a forced attack, so conditions are ended only for an
  // algorithm chosen from a routine.
  if (decision.algo != nullptr && (decision.algo->flags & AlgoFlag::kEndConditions) != 0) EndRemovableConditions();
  for (Routine* routine : routines) {
    for (Algo& algo : routine->algos) {
      // Each finished think ages the algorithms of every routine, including those not visited. One
      // at 0 with kTurn and p1 2 can therefore pass on the third think. The kTurnEndCount ones are
      // left out, so thinking does not advance the count that CheckAlgo compares for them.
      if (algo.useCondition != Use::kTurnEndCount) ++algo.elapsed;
    }
  }
  // These are the counts behind kHostileTurn and kWaitTurn. They are cleared only after the
  // algorithms have been tested against them.
  hostileTurns = 0;
  waitTurns = 0;
  routineStack.Clear();
  states.ChangeState(kStateDone);
}

// Ends the conditions that are not marked to be kept. It goes from the back so that removing an
// entry does not shift those still to be visited.
void BattleAI::EndRemovableConditions() {
  Object* object = ThinkObject(owner);
  if (object == nullptr) return;
  ConditionList& list = object->conditions;
  for (uint32_t i = list.entries.GetCount(); i-- > 0;) {
    // Ending a condition may shorten the list by more than one entry, so the index is checked
    // again on each round.
    if (i >= list.entries.GetCount()) continue;
    const ConditionEntry entry = list.entries[i];
    if (entry.type == 0 || entry.keep != 0) continue;
    if (list.EndCondition(entry.type, false)) list.RemoveEntry(i);
  }
}

// The two unnamed parameters are not read; the member owner is used instead. algo supplies the
// running state, namely uses, elapsed turns and last use, while tested supplies the limits and the
// condition. The cheap refusals come first, then the general conditions, then those tied to the
// context, and either group is enough to pass.
bool BattleAI::CheckAlgo(const chara::Actor*, const datatable::SkillParam*, const Algo* algo, const Algo* tested,
                         bool strict, uint32_t context, bool sbreak) {
  if (algo == nullptr || tested == nullptr) return false;
  // This answer comes before the use limit and the percentage, so neither can hold back a
  // kWhenSBreak algorithm.
  if (sbreak && !ThinkIsCall(tested->skillId)) return tested->useCondition == Use::kWhenSBreak;
  if (tested->maxUses != kUnlimitedUses && algo->uses >= static_cast<int32_t>(tested->maxUses)) return false;
  if (tested->percent == 0) return false;
  Manager* manager = Manager::GetInstance();
  const uint32_t draw = manager != nullptr ? manager->Draw() : 0;
  // With percent 30 the remainders 0 to 29 pass. The draw is spent before the condition is looked
  // at, so moving it would change the sequence of random numbers. Without a manager the draw is 0
  // and passes.
  if (draw % 100 >= tested->percent) return false;

  const Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  const Object* object = ThinkObject(owner);
  const int32_t hpPercent = object != nullptr ? object->GetParam(Object::kParamHpPercent) : 0;
  const int32_t hp = object != nullptr ? object->GetParam(Object::kParamHp) : 0;
  const bool dead = object != nullptr && object->IsDead();
  const int32_t p1 = tested->condParam1;
  const int32_t p2 = tested->condParam2;
  // Without a battle object this is false, which makes kSelfNotCondition true.
  const auto carries = [&](int32_t type) {
    return object != nullptr && object->conditions.Has(static_cast<uint32_t>(type));
  };

  bool general = false;
  // In a strict check the general conditions count only on the owner's own turn. A check that is
  // not strict lets them pass in the other contexts too.
  if (!strict || context == Context::kOwnTurn) {
    vrx::FixedArray<Chara*, Manager::kMaxCharas> side;
    switch (tested->useCondition) {
      case Use::kRandom: general = true; break;
      case Use::kTurn: general = algo->elapsed >= p1; break;
      // With p1 50 and p2 25, 50 percent passes and 25 does not. Only the pair 0 and 0 drops the
      // lower bound, so p1 30 with p2 0 does not accept 0 percent.
      case Use::kHp: general = hpPercent <= p1 && (hpPercent > p2 || (p1 == 0 && p2 == 0)); break;
      case Use::kFriendHp: {
        if (manager == nullptr) break;
        // A monster owner selects by the monster mask, any other owner by its own side.
        const uint32_t mask = Manager::kSelectLiving | Manager::kSelectGiven |
                              (ThinkIsMonster(owner) ? Manager::kSelectMonsters : Manager::kSelectSameSide);
        manager->SelectCharas(chara, side, mask);
        int32_t low = 0;
        for (const Chara* member : side) {
          const Object* memberObject = member->GetObject();
          if (memberObject != nullptr && memberObject->GetParam(Object::kParamHpPercent) <= p1) ++low;
        }
        // p1 is the HP percentage and p2 the number of charas that must be at or below it, with a
        // minimum of one: p1 50 and p2 2 need two such charas, while p2 0 needs one.
        general = low >= (p2 > 1 ? p2 : 1);
        break;
      }
      case Use::kAfterReceiveDamage: {
        const DamageRecord* hit = ThinkLastHit(chara);
        // p1 is a percentage of the maximum HP: 25 of 1200 asks for a hit of at least 300. The
        // product is formed in 64 bits so that a large maximum does not overflow.
        const int64_t wanted =
            object != nullptr ? static_cast<int64_t>(object->GetParam(Object::kParamMaxHp)) * p1 / 100 : 0;
        // The hit must be newer than the algorithm's last use, so a hit from before that use does
        // not set it off again.
        general = hit != nullptr && hit->amount >= wanted && hit->stamp > algo->lastUseStamp;
        break;
      }
      case Use::kSelfCondition: general = carries(p1); break;
      case Use::kSelfNotCondition: general = !carries(p1); break;
      case Use::kFriendNum:
        if (manager == nullptr) break;
        general = ThinkCompareCount(manager->SelectCharas(chara, side, Manager::kSelectLiving | Manager::kSelectGiven |
                                                                            Manager::kSelectSameSide),
                                    p1, p2);
        break;
      case Use::kAtBonus: general = ThinkHasAtBonus(chara, p1); break;
      case Use::kSummonCountLessThan:
        if (manager == nullptr) break;
        general = ThinkCompareCount(manager->SelectCharas(chara, side, 0x8200), p1, p2);
        break;
      case Use::kCheckFunction: general = CheckAlgoUse(*tested, context); break;
      case Use::kSummonedThere: general = ThinkHasSummonOf(chara, p1); break;
      case Use::kSummonedNotThere: general = !ThinkHasSummonOf(chara, p1); break;
      case Use::kHostileTurn: general = hostileTurns >= p1; break;
      case Use::kWaitTurn: general = waitTurns >= p1; break;
      case Use::kWhenSBreak: general = chara != nullptr && chara->sbreakTurn != 0; break;
      case Use::kCounterAtMost: general = ThinkCounter(chara, p2) <= p1; break;
      case Use::kCounterAtLeast: general = ThinkCounter(chara, p2) >= p1; break;
      case Use::kScenarioFlag: general = ThinkFlagCondition(p1, p2); break;
      default: break;
    }
  }

  bool passed = false;
  const uint32_t kind = tested->useCondition;
  // The own turn has no case here, so an own-turn check rests on the general conditions alone.
  switch (context) {
    case Context::kBattleStart:
      passed = (kind == Use::kCheckFunction && CheckAlgoUse(*tested, context)) || kind == Use::kBattleStarting;
      break;
    case Context::kAfterTurn:
      switch (kind) {
        case Use::kCheckFunction: passed = CheckAlgoUse(*tested, context); break;
        case Use::kTurnEndHp: passed = ThinkInRange(hpPercent, p1, p2); break;
        case Use::kTurnEndCount: passed = algo->elapsed >= p1; break;
        case Use::kAfterAllTurns: passed = true; break;
        case Use::kTurnEndHpValue: passed = ThinkInRange(hp, p1, p2); break;
        case Use::kTurnEndAttacked:
          if (chara != nullptr) {
            // One record of kind 1 that is not yet marked used is enough, whatever its place in
            // the list.
            for (const DamageRecord& record : chara->damageRecords) passed = passed || (record.kind == 1 && !record.used);
          }
          break;
        case Use::kTurnEndCounterAtLeast: passed = ThinkCounter(chara, p2) >= p1; break;
        case Use::kTurnEndCounterAtMost: passed = ThinkCounter(chara, p2) <= p1; break;
        case Use::kTurnEndSelfCondition: passed = carries(p1); break;
        default: break;
      }
      break;
    case Context::kOwnerDied:
      // Death is tested before the script is asked, so the function does not run for an owner that
      // is still alive.
      passed = (kind == Use::kCheckFunction && dead && CheckAlgoUse(*tested, context)) ||
               (kind == Use::kTurnEndDie && dead);
      break;
    case Context::kSlipDamage:
      passed = (kind == Use::kTurnEndHpSlip && ThinkInRange(hpPercent, p1, p2)) ||
               (kind == Use::kTurnEndHpSlipValue && ThinkInRange(hp, p1, p2));
      break;
    default: break;
  }
  return passed || general;
}

// Lets the owner's AI script decide, handing it the skill id, the first condition parameter and
// the context. A missing script, function or script manager is logged and counts as a refusal.
bool BattleAI::CheckAlgoUse(const Algo& algo, uint32_t context) {
  vrx::script::Script* script = owner != nullptr ? owner->aiScript : nullptr;
  script::Manager* scripts = script::Manager::GetInstance();
  const uint32_t index = script != nullptr ? script->FindFunctionIndex("CheckAlgoUse") : vrx::script::kNoFunction;
  if (scripts == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageAiCheckFunctionMissing, GetScriptName());
    return false;
  }
  const uint32_t arguments[3] = {
      vrx::script::Value::FromInt(static_cast<int32_t>(algo.skillId)).GetWord(),
      vrx::script::Value::FromInt(algo.condParam1).GetWord(),
      vrx::script::Value::FromInt(static_cast<int32_t>(context)).GetWord(),
  };
  // Starting from integer zero means that a call which writes no result counts as false.
  uint32_t result = script::kScriptIntegerZero;
  // The call has to be synchronous, as the result is read on the very next line.
  scripts->CallFunctionSync(owner, &result, script, index, arguments, 3);
  const vrx::script::Value value(result);
  if (value.IsInt()) return value.GetInt() != 0;
  // A float is cut to a whole number first, so 0.5 counts as false and 1.5 as true.
  if (value.IsFloat()) return vrx::script::TruncateToInt(value.GetFloat()) != 0;
  return false;
}

// Skills without a summon effect pass, as does any skill when there is no manager. Otherwise the
// skill is refused when the monster count equals kMaxSummonedCharas. Monsters are counted here
// whichever side the owner is on, while CreateSummonChara applies its own limit for the summoner's
// side to each entry.
bool BattleAI::CanUseSummonSkill(const datatable::SkillParam* skill) {
  if (ThinkSummonEffect(skill) == nullptr) return true;
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return true;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> monsters;
  return manager->SelectCharas(nullptr, monsters, Manager::kSelectMonsters) != kMaxSummonedCharas;
}

}  // namespace tenvo::battle
