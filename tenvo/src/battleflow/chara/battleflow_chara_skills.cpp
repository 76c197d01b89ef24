// The battle chara's skill lookup, menus, costs and S-break.
#include <algorithm>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// The status row group of conditions that make an S-break unavailable.
constexpr uint32_t kConditionGroupNoSBreak = 5;
// A chara fixed in place moves nowhere.
constexpr uint32_t kCharaFlagFixed = 0x10000;

const datatable::SkillTable* Skills() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetSkillTable() : nullptr;
}

// Every id in the routine range, both ends included, is looked up as the first one. FindSkill and
// FindSkillOfKind apply this; FindTableRow takes the id as it is.
uint32_t LookupId(uint32_t id) {
  return id >= Chara::kSkillRoutineFirst && id <= Chara::kSkillRoutineLast ? Chara::kSkillRoutineFirst : id;
}

const Status* StatusOf(const Chara& chara) {
  const Object* object = chara.GetObject();
  return object != nullptr ? object->GetStatus() : nullptr;
}

bool IdListed(const vrx::Array<int32_t>& ids, uint32_t id) {
  for (const int32_t listed : ids) {
    if (static_cast<uint32_t>(listed) == id) return true;
  }
  return false;
}

}  // namespace

// Ids above 0xFFFF are refused before the narrowing, since 0x10005 would otherwise find skill 5.
// With an owner the table does the search; with kNoSkillOwner the rows are scanned and the first
// with a fitting id and kind is returned.
const datatable::SkillParam* Chara::FindTableRow(uint32_t id, uint32_t chrId, int32_t kind) {
  const datatable::SkillTable* table = Skills();
  if (table == nullptr || id > 0xFFFF) return nullptr;
  const auto row = static_cast<uint16_t>(id);
  if (chrId != datatable::kNoSkillOwner) return table->FindSkill(row, chrId, kind);
  for (uint32_t i = 0; i < table->GetSkillCount(); ++i) {
    const datatable::SkillParam& skill = table->GetSkill(i);
    if (skill.id == row && (kind == datatable::kAnySkillKind || skill.kind == kind)) return &skill;
  }
  return nullptr;
}

// The AI's own row goes before the table's. The pointer then points into the AI's skill, so it is
// good only as long as that skill exists, and GetSkillCost compares such pointers rather than ids.
const datatable::SkillParam* Chara::FindSkill(uint32_t id) const {
  id = LookupId(id);
  if (ai != nullptr) {
    for (const BattleAI::Skill* skill : ai->skills) {
      if (skill->row.id == id) return &skill->row;
    }
  }
  return FindTableRow(id, chrId, datatable::kAnySkillKind);
}

// One id can stand for rows of several kinds. SetupSkillTargets uses this to get from the current
// skill to the sub-skill with the same id.
const datatable::SkillParam* Chara::FindSkillOfKind(uint32_t id, uint8_t kind) const {
  id = LookupId(id);
  if (ai != nullptr) {
    for (const BattleAI::Skill* skill : ai->skills) {
      if (skill->row.id == id && skill->row.kind == kind) return &skill->row;
    }
  }
  return FindTableRow(id, chrId, kind);
}

// An AI-driven chara or a monster attacks with the first craft in its AI list, and gets null if
// the list has none. Without an AI object even these use the table's attack row.
const datatable::SkillParam* Chara::GetAttackSkill() const {
  const datatable::SkillParam* row = FindTableRow(kSkillAttack, chrId, datatable::kAnySkillKind);
  const bool aiDriven = aiControlled != 0 || (actor != nullptr && actor->kind == chara::kCharaKindMonster);
  if (!aiDriven || ai == nullptr) return row;
  for (const BattleAI::Skill* skill : ai->skills) {
    if (skill->row.kind == kKindCraft) return &skill->row;
  }
  return nullptr;
}

const datatable::SkillParam* Chara::FindCounterSkill() const {
  return FindTableRow(kSkillCounter, chrId, datatable::kAnySkillKind);
}

// Skills come in the order status crafts, then extra skills, then the AI's crafts. A zero id is an
// empty slot. Hidden status crafts are left out only for the player side and only when
// includeHidden is false; the extra skills are not tested for being hidden.
void Chara::CollectSkills(vrx::Array<const datatable::SkillParam*>& out, bool includeHidden) const {
  out.Clear();
  const Status* status = StatusOf(*this);
  const bool playerSide = IsPlayerSide(true);
  if (status != nullptr) {
    for (const uint16_t id : status->crafts) {
      if (id == 0) continue;
      const datatable::SkillParam* skill = FindSkill(id);
      if (skill == nullptr || (skill->letters & kSkillListed) == 0) continue;
      if (playerSide && (skill->letters & kSkillHidden) != 0 && !includeHidden) continue;
      out.PushBack(skill);
    }
  }
  if (playerSide) {
    for (const int32_t id : extraSkillIds) {
      if (id == 0) continue;
      const datatable::SkillParam* skill = FindSkill(static_cast<uint32_t>(id));
      if (skill != nullptr && (skill->letters & kSkillListed) != 0) out.PushBack(skill);
    }
  }
  if (ai != nullptr) ai->CollectCrafts(out);
}

void Chara::CollectArts(vrx::Array<const datatable::SkillParam*>& out) const {
  out.Clear();
  if (const Status* status = StatusOf(*this)) {
    for (const uint16_t id : status->arts) {
      if (id == 0) continue;
      const datatable::SkillParam* skill = FindSkill(id);
      if (skill != nullptr && (skill->letters & kSkillListed) != 0) out.PushBack(skill);
    }
  }
  if (ai == nullptr) return;
  // The AI's arts are added without the kSkillListed test that the status arts have to pass.
  for (const BattleAI::Skill* skill : ai->skills) {
    if (skill->row.kind == kKindArts) out.PushBack(&skill->row);
  }
}

// Id 0 stands for the craft saved in the status. Hidden skills are included in the search, so one
// of them can be chosen. The call refills usableSkills as a side effect, and if no skill matches,
// the former sbreakSkill stays.
void Chara::SelectSBreakSkill(uint32_t id) {
  if (id == 0) {
    const Status* status = StatusOf(*this);
    id = status != nullptr ? status->sbreakCraftId : 0;
  }
  CollectSkills(usableSkills, true);
  for (const datatable::SkillParam* skill : usableSkills) {
    if (skill != nullptr && skill->id == id) {
      sbreakSkill = skill;
      return;
    }
  }
}

void Chara::RefreshSBreakSkill() {
  SelectSBreakSkill(0);
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->hud != nullptr && manager->actingChara == this) manager->hud->FillSkillLists(this);
}

// cost[0] is CP and cost[1] is EP. When the AI's decision is free of cost the function returns
// before it writes the array, so callers zero it first, as GetSBreakAvailability does.
int32_t Chara::GetSkillCost(const datatable::SkillParam* skill, int32_t cost[2]) const {
  if (ai != nullptr && skill != nullptr && ai->decision.skill == skill && ai->decision.algo != nullptr &&
      (ai->decision.algo->flags & BattleAI::AlgoFlag::kNoCost) != 0) {
    return 0;
  }
  const Object* object = GetObject();
  if (object == nullptr) {
    cost[0] = cost[1] = 0;
    return 0;
  }
  int32_t result = object->GetSkillCost(skill, cost);
  const bool epSkill = skill != nullptr && (skill->kind == kKindArts ||
                                            (skill->kind >= kKindCraft && skill->kind <= kKindSCraft &&
                                             (skill->letters & kSkillEpCraft) != 0));
  const Manager* manager = Manager::GetInstance();
  // The bonus takes away the EP part only; a CP cost stays in cost[0] although the result becomes
  // 0.
  if (epSkill && manager != nullptr && manager->atBar != nullptr &&
      manager->atBar->bonus->GetBonusValue(this, kBonusFreeArts) != nullptr) {
    cost[1] = 0;
    result = 0;
  }
  return result;
}

// The order of the tests decides the answer. With a CP cost of 100 and 80 CP left the result is
// kSBreakShort, even if the chara has no icon on the AT bar or the skill is sealed, because those
// are tested later.
int32_t Chara::GetSBreakAvailability() const {
  const Object* object = GetObject();
  if (object == nullptr) return kSBreakUnavailable;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* info = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  if (info != nullptr) {
    for (const uint8_t condition : info->GetConditions(kConditionGroupNoSBreak)) {
      if (object->conditions.Has(condition)) return kSBreakUnavailable;
    }
  }
  if (object->IsDead() || IsStunned() || sbreakSkill == nullptr) return kSBreakUnavailable;
  int32_t cost[2] = {0, 0};
  GetSkillCost(sbreakSkill, cost);
  if (object->GetParam(Object::kParamEp) < cost[1] || object->GetParam(Object::kParamCp) < cost[0]) {
    return kSBreakShort;
  }
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->atBar == nullptr || !manager->atBar->HasIcon(this)) return kSBreakUnavailable;
  if (IdListed(sealedSkillIds, sbreakSkill->id)) return kSBreakUnavailable;
  return kSBreakAvailable;
}

// A skill with kSkillMoveByReach moves by its reach, and an item's own reach replaces that. Other
// calls, including those with a null skill, use the movement value, which alone is set to zero for
// a fixed chara.
float Chara::GetMoveRange(const datatable::SkillParam* skill) const {
  const Object* object = GetObject();
  if (object == nullptr || actor == nullptr) return 0.0f;
  float range = 0.0f;
  if (skill != nullptr && (skill->letters & kSkillMoveByReach) != 0) {
    range = object->passive.ModifySkillArea(skill, skill->value36);
    const int32_t itemReach = object->GetParam(Object::kParamItemReach);
    if (skill->kind == kKindItem && itemReach != 0) range = static_cast<float>(itemReach);
  } else {
    int32_t mov = object->GetParam(Object::kParamMov);
    const Status* status = object->GetStatus();
    // A chara whose status has movement keeps at least one step: status 5 with a current value of
    // -1 gives 1.
    if (mov <= 0 && status != nullptr && status->mov > 0) mov = 1;
    range = static_cast<float>(mov);
    if ((actor->charaFlags & kCharaFlagFixed) != 0 || actor->optionController != nullptr) range = 0.0f;
  }
  // No move can be longer than the battle area is wide: a radius of 10 caps the range at 20.
  if (const TurnAreaActor* area = GetBattleArea()) range = std::min(range, area->GetRadius() * 2.0f);
  return range;
}

// Only the first collider is looked at, and only the x scale is applied: a sphere of 0.5 on a
// chara scaled by 2 gives 1.0. In all other cases the actor's own radius is used.
float Chara::GetCollisionRadius() const {
  if (actor == nullptr) return 0.0f;
  // The model's own first shape, when it is a sphere, goes before the status row.
  const vrx::ModelInstance* model = actor->modelInstance;
  if (model != nullptr && !model->GetColliders().IsEmpty()) {
    const vrx::Collider* first = model->GetColliders()[0];
    if (first != nullptr && first->kind == vrx::Collider::kKindSphere) {
      return static_cast<const vrx::SphereCollider*>(first)->radius * actor->GetTransform()->scale.x;
    }
  }
  return actor->GetCollisionRadius();
}

}  // namespace tenvo::battle
