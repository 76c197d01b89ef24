// The AI's decision: the first candidate becomes the action the battle chara carries out (the
// move it walks, the charas it acts on with the main target first, the aim), or the scan goes on
// with the next algorithm when nothing usable is left.
#include <cstdint>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

// The kind of sub-skill that goes with a skill.
constexpr uint8_t kDecideSubSkillKind = 9;

const char* DecideShapeName(uint16_t shape) {
  if ((shape & Chara::kShapeMoveLine) == Chara::kShapeMoveLine) return "move-line";
  if (shape == Chara::kShapeAroundUser) return "around-user";
  if ((shape & Chara::kShapeAll) != 0) return "all";
  if ((shape & Chara::kShapeLine) != 0) return "line";
  if ((shape & Chara::kShapeArea) != 0) return "area";
  if ((shape & Chara::kShapeSingle) != 0) return "single";
  return "none";
}

// The AI file's "SpecifyMovePos" for the skill answers 1 (an integer, or a float whose integer
// part is 1).
bool DecideSpecifyMovePos(chara::Actor* owner, uint32_t skillId) {
  vrx::script::Script* script = owner != nullptr ? owner->aiScript : nullptr;
  script::Manager* scripts = script::Manager::GetInstance();
  if (script == nullptr || scripts == nullptr) return false;
  const uint32_t index = script->FindFunctionIndex("SpecifyMovePos");
  if (index == vrx::script::kNoFunction) return false;
  const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(skillId)).GetWord();
  uint32_t result = script::kScriptIntegerZero;
  scripts->CallFunctionSync(owner, &result, script, index, &argument, 1);
  const vrx::script::Value value(result);
  if (value.IsInt()) return value.GetInt() == 1;
  if (value.IsFloat()) return vrx::script::TruncateToInt(value.GetFloat()) == 1;
  return false;
}

}  // namespace

bool BattleAI::ThinkDecide() {
  Manager* manager = Manager::GetInstance();
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  if (candidates.IsEmpty() || manager == nullptr || chara == nullptr) decision.skill = nullptr;

  if (decision.skill != nullptr) {
    const datatable::SkillParam* skill = decision.skill;
    const uint16_t shape = skill->targetShape;
    manager->TraceAI(0, kTraceAiDecided, static_cast<int>(skill->id), skill->name != nullptr ? skill->name : "",
                     DecideShapeName(shape), static_cast<double>(skill->value36),
                     static_cast<double>(skill->rangeRadius));
    Candidate& c = candidates[0];
    chara::Actor* target = c.target;
    decision.targets.Clear();
    if (c.partway) {
      decision.skill = chara->FindSkill(kSkillMove);
      decision.route = manager->SetupCloseMoveRoute(chara, c.aimPos);
      if (decision.route.kind == FindRouteResult::kFailed) {
        decision.skill = nullptr;
      } else {
        decision.approachOnly = true;
        if (target != nullptr && target->battleChara != nullptr) {
          decision.targets.Add(TargetEntry{target->battleChara, 0, 0});
        }
      }
    } else {
      vmath::Vector3 aim = c.aimPos;
      bool routed = false;
      if ((shape & Chara::kShapeMoveLine) == Chara::kShapeMoveLine) {
        if (!manager->FindMoveLineEnd(owner, skill, target, aim)) {
          decision.skill = nullptr;
        } else {
          CollectSkillAreaTargets(owner, skill, target, &aim, &c.standPos, decision.targets);
        }
      } else {
        if (!c.routeCurve.CtrlPoints.IsEmpty() && owner->moveController != nullptr) {
          chara::MoveController* mover = owner->moveController;
          mover->ResetPath(false);
          for (const Hermite::CtrlPoint& point : c.routeCurve.CtrlPoints) mover->path.AddPoint(point.Position());
          decision.route = FindRouteResult{};
          decision.route.kind = FindRouteResult::kSuccess;
          decision.route.end = c.routeCurve.CtrlPoints[c.routeCurve.CtrlPoints.GetCount() - 1].Position();
        } else {
          decision.route = manager->SetupMoveRoute(owner, c.standPos, target);
        }
        if (decision.route.Reaches()) {
          routed = true;
          if (shape == Chara::kShapeAroundUser || (shape & Chara::kShapeLine) != 0) {
            CollectSkillAreaTargets(owner, skill, target, &c.aimPos, &decision.route.end, decision.targets);
          } else {
            CollectSkillAreaTargets(owner, skill, target, &c.aimPos, &c.aimPos, decision.targets);
          }
        }
      }
      if (decision.skill != nullptr && !decision.targets.IsEmpty()) {
        if (const datatable::SkillParam* sub = chara->FindSkillOfKind(skill->id, kDecideSubSkillKind)) {
          const vmath::Vector3 point = routed ? decision.route.end : c.standPos;
          chara->SetSubSkillTargets(sub, &point);
        }
        for (uint32_t i = 1; i < decision.targets.GetCount(); ++i) {
          const Chara* entry = decision.targets[i].chara;
          if (entry != nullptr && target != nullptr && entry->actor == target) {
            std::swap(decision.targets[0], decision.targets[i]);
            break;
          }
        }
        decision.targetPos = aim;
        decision.approachOnly = false;
      } else if (work.targetKind != Target::kNone) {
        decision.skill = nullptr;
      }
    }
    if (decision.skill != nullptr) {
      if (decision.algo != nullptr && (decision.algo->flags & AlgoFlag::kSpecifyMovePos) != 0 &&
          DecideSpecifyMovePos(owner, decision.skill->id)) {
        decision.route = manager->SetupMoveRoute(owner, specifiedMovePos, target);
      }
      if (decision.algo != nullptr) {
        ++decision.algo->uses;
        decision.algo->elapsed = 0;
        decision.algo->lastUseStamp = manager->actionCount;
      }
      step = Step::kFinish;
      stepEntered = true;
      return true;
    }
  }

  decision.skill = nullptr;
  decision.algo = nullptr;
  decision.approachOnly = false;
  decision.targets.Clear();
  if (currentRoutine != nullptr && algoIndex < currentRoutine->algos.GetCount()) {
    ++algoIndex;
    step = Step::kSelectAlgo;
  } else {
    step = ResumeSuspendedRoutine() ? Step::kSelectAlgo : Step::kFinish;
  }
  stepEntered = true;
  return true;
}

}  // namespace tenvo::battle
