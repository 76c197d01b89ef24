// The battle chara's inserted actions: the counter after an attack, the interrupt skill its AI
// keeps for its fall, what it asks the insert queue for after another chara's action (an AI
// interrupt, the kept interrupt, the death camera), its part in a brave attack and the battle
// script's defeat at once.
#include <cmath>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/scene/scene_navigation_path.h"
#include "core/templates/vrx_array.h"

namespace tenvo::battle {
namespace {

// Status-row letter: the chara's fall is shown by the death camera.
constexpr uint32_t kInsertRowDeathCamera = 0x40000;
// Area shape bit: the reach of the skill is its area size.
constexpr uint16_t kInsertShapeAreaReach = 0x1000;
// The battle's flag word: every chara is left to its AI.
constexpr uint32_t kInsertAllByAi = 0x80000;
// Brave attack modes that burst: the chara's conditions of groups 0 and 2 end first.
constexpr int32_t kBraveBurst = 4;
constexpr int32_t kBraveFullBurst = 5;
constexpr uint32_t kBraveEndedGroups[] = {0, 2};
// Object flag of a chara the battle script defeated after the battle ended.
constexpr uint32_t kInsertDefeatedAfterEnd = 0x2000;
// The status change that sets the HP.
constexpr uint32_t kInsertStatusSetHp = 7;

const char* InsertText(const char* text) { return text != nullptr ? text : ""; }

uint32_t InsertRowLetters(const chara::Actor* actor) {
  return actor != nullptr && actor->statusParam != nullptr ? actor->statusParam->letters : 0;
}

// The reach of a counter with `skill`: the skill's reach (an item's own reach when the chara has
// one), its area size for shapes that reach by area, and half a navigation cell's diagonal.
float InsertCounterReach(const Chara& chara, const datatable::SkillParam& skill, const Manager& manager) {
  const Object* object = chara.GetObject();
  float reach = object != nullptr ? object->passive.ModifySkillArea(&skill, skill.value36) : skill.value36;
  const int32_t itemReach = object != nullptr ? object->GetParam(Object::kParamItemReach) : 0;
  if (skill.kind == Chara::kKindItem && itemReach != 0) reach = static_cast<float>(itemReach);
  if ((skill.targetShape & kInsertShapeAreaReach) != 0) {
    reach = object != nullptr ? object->passive.ModifySkillRange(&skill, skill.rangeRadius) : skill.rangeRadius;
  }
  const float cell = manager.turnAreaInfo.path != nullptr ? manager.turnAreaInfo.path->GetCellSize() : 0.0f;
  return reach + cell * 0.5f * std::sqrt(2.0f);
}

}  // namespace

bool Chara::TryCounterAttack() {
  Manager* manager = Manager::GetInstance();
  const Object* object = GetObject();
  if (counterTarget == nullptr || manager == nullptr || object == nullptr || actor == nullptr) return false;
  if (IsPlayerSide(false) == false && IsPlayerSide(true)) return false;  // a guest
  if (!CanTakeTurn() || chargedSkill != nullptr || object->IsDead() || IsStunned()) return false;
  const int32_t state = GetState();
  if (state == kStateCovering || state == kStateCoverEnd) return false;

  const datatable::SkillParam* counter = FindCounterSkill();
  uint32_t function = 0;
  if (counter == nullptr || actor->FindAniFunction(InsertText(counter->string144), &function) == nullptr) {
    return false;
  }
  const datatable::SkillParam* attack = GetAttackSkill();
  if (attack == nullptr) return false;
  const datatable::SkillParam* skill = counter->chrId != datatable::kNoSkillOwner ? counter : attack;
  const Object* targetObject = counterTarget->GetObject();
  if ((targetObject != nullptr && targetObject->IsDead()) || counterTarget->actor == nullptr) return false;

  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> reachable;
  manager->CollectActorsInRange(actor, skill, skill->letters, skill->targetShape | kShapeSurfaceDistance,
                                InsertCounterReach(*this, *skill, *manager), reachable, nullptr);
  bool inReach = false;
  for (const chara::Actor* found : reachable) inReach = inReach || found == counterTarget->actor;
  if (!inReach) return false;

  // The counter rate is a percentage: draws 0 to rate - 1 counter.
  const uint32_t draw = manager->Draw() % 100;
  if (static_cast<int64_t>(draw) >= object->GetParam(Object::kParamCounterRate)) return false;
  return manager->AppendInsert(Manager::InsertEntry{this, nullptr, Manager::kInsertCounter, nullptr});
}

bool Chara::PrepareInterruptSkill() {
  if ((actionFlags & ActionFlags::kBusy) != 0) return true;
  if ((actionFlags & ActionFlags::kInterruptInserted) == 0 && !IsPlayerSide(true) && ai != nullptr &&
      aiInterruptSkill == nullptr) {
    Chara* ignored = nullptr;
    aiInterruptSkill = ai->ChooseInterrupt(actor, BattleAI::Context::kOwnerDied, &ignored);
  }
  if ((InsertRowLetters(actor) & kInsertRowDeathCamera) != 0) actionFlags |= ActionFlags::kDeathCameraWanted;
  return false;
}

bool Chara::TryInsertAction(chara::Actor* actingActor, int32_t reason) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return false;
  const bool playerControlled = IsPlayerControlled() && (manager->flags & kInsertAllByAi) == 0;
  if (ai != nullptr && !playerControlled) {
    Chara* target = nullptr;
    const datatable::SkillParam* skill = ai->ChooseInterrupt(actingActor, static_cast<uint32_t>(reason), &target);
    if (skill != nullptr) {
      manager->InsertSkill(this, skill, target);
      return true;
    }
  }
  if ((actionFlags & ActionFlags::kInterruptInserted) == 0 && aiInterruptSkill != nullptr) {
    actionFlags |= ActionFlags::kInterruptInserted;
    manager->InsertSkill(this, aiInterruptSkill, nullptr);
    return true;
  }
  if ((actionFlags & ActionFlags::kDeathCameraInserted) == 0 && (actionFlags & ActionFlags::kDeathCameraWanted) != 0) {
    actionFlags |= ActionFlags::kDeathCameraInserted;
    if (!manager->AppendInsert(Manager::InsertEntry{this, nullptr, Manager::kInsertDeathCamera, nullptr})) return false;
    Manager::BattleLog(0, kLogDeathCameraInserted, InsertText(actor != nullptr ? actor->GetDisplayName() : nullptr));
    return true;
  }
  return false;
}

void Chara::PrepareBraveAttackAction(int32_t mode) {
  Object* object = GetObject();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* infos = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  if ((mode == kBraveBurst || mode == kBraveFullBurst) && object != nullptr && infos != nullptr) {
    for (const uint32_t group : kBraveEndedGroups) {
      for (const uint8_t type : infos->GetConditions(group)) {
        if (object->conditions.Has(type)) object->conditions.Remove(type, true);
      }
    }
  }
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr) {
    for (const Chara* chara : manager->charas) {
      if (chara != nullptr && chara->actor != nullptr) chara->actor->battleLook.visibility = 0;
    }
  }
  SaveActionContext(0);
  subTargetIndex = 0;
  if (object != nullptr) object->actionHitCount = 0;
  if (actor != nullptr) actionStartPos = actor->GetTransform()->position;
  const BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  if (brave != nullptr) {
    brave->BuildSkill(this, insertSkillCopy);
    brave->BuildTargets(this);
  }
  currentSkill = &insertSkillCopy;
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->fieldCamera.controlFlags |= fieldmap::CameraController::kLookAtFrozen;
  }
  if (manager == nullptr || manager->actingChara != this) stateMachine.PushState(kStateBraveAttackWait);
}

void Chara::ForceDefeat() {
  Object* object = GetObject();
  if (battleEnded != 0) {
    if (object != nullptr) object->flags |= kInsertDefeatedAfterEnd;
    return;
  }
  if (object != nullptr) {
    object->holdHp.Clear();
    if (Status* status = object->GetStatus()) status->Apply(kInsertStatusSetHp, 0);
    object->DropSepith(0, 1, 100, true);
  }
  actionFlags |= ActionFlags::kNoDyingAnimation;
  if (object != nullptr) object->RefreshPlates();
  const bool party = actor != nullptr && (actor->kind == chara::kCharaKindPlayer ||
                                          actor->kind == chara::kCharaKindPartyMember);
  if (party && !actor->IsGuestMember() && GetState() == kStateNone) stateMachine.ChangeState(kStateDying);
}

}  // namespace tenvo::battle
