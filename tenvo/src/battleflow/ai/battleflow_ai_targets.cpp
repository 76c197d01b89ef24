// The AI's target candidates: the charas the chosen skill may act on, then, one a frame, whether
// the owner can reach and see each of them and from where.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"

namespace tenvo::battle {
namespace {

// The const is cast away only to call GetTransform. The actor is not tested for null here, so the
// caller must hold a real one.
vmath::Vector3 TargetsPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// Only x and z count and y is left out: from (0, 5, 0) to (3, 0, 4) the result is 5.
float TargetsPlanar(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// A missing actor or name becomes an empty string, so the trace calls below are not handed a null
// one.
const char* TargetsName(const chara::Actor* actor) {
  const char* name = actor != nullptr ? actor->GetDisplayName() : nullptr;
  return name != nullptr ? name : "";
}

const char* TargetsRouteWord(int32_t kind) {
  switch (kind) {
    case FindRouteResult::kFailed: return "Failed";
    case FindRouteResult::kSuccess: return "Success";
    case FindRouteResult::kPartway: return "Partway";
    case FindRouteResult::kSamePosition: return "SamePos";
    default: return "Error";
  }
}

}  // namespace

// Starts from the battle object's movement value and narrows it step by step; 0 means the owner
// has to act from where it stands. ThinkCheckReach uses it to decide whether a target that is only
// partly reachable is worth keeping.
float BattleAI::GetMoveAllowance() const {
  const Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (object == nullptr) return 0.0f;
  int32_t mov = object->GetParam(Object::kParamMov);
  const Status* status = object->GetStatus();
  // A positive base movement that has been lowered to 0 or less still allows 1. The zero for a
  // fixed owner comes after this, so that it wins over the minimum.
  if (mov <= 0 && status != nullptr && status->mov > 0) mov = 1;
  float allowance = static_cast<float>(mov);
  if ((owner->charaFlags & Chara::kCharaFlagFixedInPlace) != 0 || owner->optionController != nullptr) {
    allowance = 0.0f;
  }
  if (const TurnAreaActor* area = Chara::GetBattleArea()) {
    // No move needs to be longer than the area's diameter: with a radius of 10, an allowance of 25
    // becomes 20.
    if (allowance > area->GetRadius() * 2.0f) allowance = area->GetRadius() * 2.0f;
  }
  return allowance;
}

// Fills the candidate list for the algorithm in work. It returns true on each path, so StateThink
// runs the following step in the same frame. The owner must be non-null, which ThinkSelectAlgo has
// checked before coming here.
bool BattleAI::ThinkCollectTargets() {
  candidates.Clear();
  stepEntered = true;
  const vmath::Vector3 ownerPos = TargetsPosition(owner);
  // These two kinds need neither reach test nor choice, so one candidate goes straight to the
  // deciding step. Its target is null for kNone.
  if (work.targetKind == Target::kSelf || work.targetKind == Target::kNone) {
    Candidate only;
    only.target = work.targetKind == Target::kSelf ? owner : nullptr;
    only.aimPos = ownerPos;
    only.standPos = ownerPos;
    candidates.Add(only);
    step = Step::kDecide;
    return true;
  }
  const Manager* manager = Manager::GetInstance();
  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> actors;
  if (manager != nullptr && decision.skill != nullptr) {
    manager->CollectActorsInRange(owner, decision.skill, decision.skill->letters, decision.skill->targetShape,
                                  FLT_MAX, actors, nullptr);
  }
  if (actors.IsEmpty()) {
    // ThinkSelectAlgo left algoIndex on the chosen algorithm, so it must move on by one or the
    // same algorithm would be tried again.
    ++algoIndex;
    step = Step::kSelectAlgo;
    return true;
  }
  for (chara::Actor* actor : actors) {
    Candidate candidate;
    candidate.target = actor;
    candidate.distance = TargetsPlanar(ownerPos, TargetsPosition(actor));
    // Aimed at the chara from where the owner stands until the reach test says otherwise: a
    // candidate that is never tested (letter E) is then used from here, not from the origin.
    candidate.aimPos = TargetsPosition(actor);
    candidate.standPos = ownerPos;
    // Once the list takes no more, the remaining actors are dropped.
    if (!candidates.Add(candidate)) break;
  }
  scanCursor = 0;
  step = Step::kCheckReach;
  return true;
}

// Tests one candidate a call and returns false, which ends the frame's work: three candidates take
// three frames, and the selection starts on the fourth.
bool BattleAI::ThinkCheckReach() {
  if (stepEntered) {
    stepEntered = false;
    scanCursor = 0;
  }
  const datatable::SkillParam* skill = decision.skill;
  const uint16_t shape = skill != nullptr ? skill->targetShape : 0;
  const bool unchecked = work.targetKind == Target::kNone || (work.flags & AlgoFlag::kWithdraw) != 0 ||
                         ((shape & Chara::kShapeCentred) != 0 && work.targetKind == Target::kMany);
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  Manager* manager = Manager::GetInstance();
  if (unchecked || chara == nullptr || manager == nullptr) {
    // Moving the cursor to the end keeps the candidates just as they were collected.
    scanCursor = candidates.GetCount();
  } else if (scanCursor < candidates.GetCount()) {
    Candidate& c = candidates[scanCursor];
    const vmath::Vector3 ownerPos = TargetsPosition(owner);
    const vmath::Vector3 targetPos = c.target != nullptr ? TargetsPosition(c.target) : c.aimPos;
    Chara* targetChara = c.target != nullptr ? c.target->battleChara : nullptr;
    const bool canMove = (shape & kShapeMoveToAct) != 0 && GetMoveAllowance() > 0.0f;
    bool keep = true;
    bool sight = true;
    bool routeAsked = false;
    FindRouteResult route;
    vmath::Vector3 stand = ownerPos;
    int32_t kind = FindRouteResult::kSamePosition;
    bool testSight = true;
    // A skill that moves its user is judged from the end of its route. Any other is judged from
    // the owner's place, and since canMove is then false, blocked sight drops the candidate.
    if ((shape & kShapeMoveToAct) != 0) {
      route = manager->SetupAttackRoute(skill, chara, targetChara, nullptr, &targetPos, false, &c.routeCurve);
      routeAsked = true;
      kind = route.kind;
      if (route.Reaches()) {
        stand = route.end;
      } else {
        // Sight from a place the owner cannot get to means nothing, so that test is skipped. The
        // candidate stays only as something to approach.
        testSight = false;
        c.aimPos = kind == FindRouteResult::kPartway ? route.end : targetPos;
        c.standPos = kind == FindRouteResult::kPartway ? route.end : c.standPos;
        c.partway = true;
        keep = canMove;
      }
    }
    if (testSight) {
      sight = chara->CanSeeTarget(skill, stand, nullptr, &targetPos, 5);
      if (sight) {
        c.aimPos = targetPos;
        c.standPos = stand;
      } else {
        manager->TraceAI(0, kTraceAiBlocked, TargetsName(c.target));
        // With the view blocked, a plain move route is asked for instead. Even one that arrives is
        // recorded as partway, because the skill itself cannot be used from the stand tested
        // above.
        route = manager->SetupAttackRoute(chara->FindSkill(kSkillMove), chara, targetChara, nullptr, &targetPos, false);
        routeAsked = true;
        if (route.kind == FindRouteResult::kFailed) {
          kind = FindRouteResult::kFailed;
          keep = false;
        } else {
          kind = FindRouteResult::kPartway;
          c.aimPos = route.end;
          c.standPos = route.end;
          c.partway = true;
          keep = canMove;
        }
      }
    }
    c.reachKind = kind;
    c.routeValue = routeAsked ? route.value : 0;
    c.routeEnd = routeAsked ? route.end : stand;
    c.routeLength = routeAsked ? route.length : 0.0f;
    manager->TraceAI(0, kTraceAiReach, TargetsName(c.target), TargetsRouteWord(kind), sight ? 1 : 0);
    if (keep) {
      ++scanCursor;
    } else {
      // The cursor stays put after an erase, because its slot then holds a candidate that has not
      // been tested.
      candidates.Erase(candidates.GetData() + scanCursor);
    }
  }
  // An emptied list also passes on to the selection step, and stepEntered tells that step it is
  // starting afresh.
  if (scanCursor >= candidates.GetCount()) {
    step = Step::kSelectTarget;
    stepEntered = true;
  }
  return false;
}

}  // namespace tenvo::battle
