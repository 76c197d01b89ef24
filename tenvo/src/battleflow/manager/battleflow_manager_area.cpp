// The battle manager's areas of the acting chara: the skill range and the move area on the
// ground, the chara held inside its move area, and the party's positions for the area triggers.
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_navigation_path.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::battle {
namespace {

constexpr float kAreaOpsShowTime = 0.15f;
constexpr float kAreaOpsHideTime = 0.1f;
// Skills of this kind (the normal attack) show no range.
constexpr uint8_t kAreaOpsAttackKind = 1;
// A move area at or below this opacity is shown again before it is fitted.
constexpr float kAreaOpsHiddenAlpha = 0.5f;
// The manager flag that keeps the area triggers from hearing of the party.
constexpr uint32_t kAreaOpsNoTriggers = 0x8;
constexpr int32_t kAreaOpsTriggerForce = 1;

vmath::Vector3 AreaOpsPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// A circle of `radius` standing at `at`.
TurnAreaInfo AreaOpsCircle(const vmath::Vector3& at, float radius) {
  TurnAreaInfo info;
  info.matrix = vmath::Matrix4::Translation(at);
  info.radius = radius;
  info.kind = TurnAreaInfo::kKindCircle;
  return info;
}

// How far the skill reaches from the chara: an item of the chara's own reach when it has one,
// else the area as the chara's equipment widens it.
float AreaOpsSkillReach(const Chara* chara, const datatable::SkillParam* skill) {
  if (skill == nullptr) return 0.0f;
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  float reach = object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
  if (skill->kind == Chara::kKindItem && object != nullptr && object->GetParam(Object::kParamItemReach) != 0) {
    reach = static_cast<float>(object->GetParam(Object::kParamItemReach));
  }
  return reach;
}

}  // namespace

void Manager::ShowSkillRange(const Chara* chara, const datatable::SkillParam* skill) {
  if (skillRange == nullptr || chara == nullptr || chara->actor == nullptr) return;
  const float radius = AreaOpsSkillReach(chara, skill);
  skillRange->Setup(AreaOpsCircle(AreaOpsPosition(chara->actor), radius), TurnAreaActor::kTypeSkillRange, -FLT_MAX,
                    FLT_MAX);
  if (radius == 0.0f || skill->kind == kAreaOpsAttackKind) {
    skillRange->FadeOut(kAreaOpsHideTime);
  } else {
    skillRange->Show(kAreaOpsShowTime);
  }
}

void Manager::ShowMoveArea(const Chara* chara) {
  if (moveArea == nullptr || chara == nullptr || chara->actor == nullptr) return;
  // The move range already counts the fixed and the attached chara out, and the battle area's
  // bound; the battle AI's movement allowance is this same rule, so an AI that cannot move reads 0.
  const float radius = chara->GetMoveRange(nullptr);
  moveArea->Setup(AreaOpsCircle(AreaOpsPosition(chara->actor), radius), TurnAreaActor::kTypeMoveArea, -FLT_MAX,
                  FLT_MAX);
}

void Manager::FitCharaToMoveArea(Chara* chara, const datatable::SkillParam* skill) {
  if (moveArea == nullptr || chara == nullptr || chara->actor == nullptr) return;
  const float range = chara->GetMoveRange(skill);
  const float own = chara->GetCollisionRadius();
  if (moveArea->fade.target <= kAreaOpsHiddenAlpha) {
    moveArea->ChangeFlags(TurnAreaActor::kMarkerFlag, 0);
    moveArea->Show(kAreaOpsShowTime);
  }
  if (range == moveArea->GetRadius()) return;
  const vmath::Vector3 centre = moveArea->GetInfo().matrix.GetTranslation();
  moveArea->Setup(AreaOpsCircle(centre, range), TurnAreaActor::kTypeMoveArea, -FLT_MAX, FLT_MAX);
  const vmath::Vector3 position = AreaOpsPosition(chara->actor);
  const float dx = position.x - centre.x;
  const float dz = position.z - centre.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  if (distance <= range - own) return;
  vmath::Vector3 place = moveArea->ClampPoint(position, 0.0f);
  if (!Chara::IsNavigationCellFree(place)) {
    place = centre;
    if (own > 0.0f && distance > 0.0f) {
      const int32_t steps = static_cast<int32_t>(range / own);
      for (int32_t i = 1; i <= steps; ++i) {
        const float along = own * static_cast<float>(i);
        const vmath::Vector3 at(centre.x + dx / distance * along, position.y, centre.z + dz / distance * along);
        if (moveArea->GetInfo().IsInside(at, own) && Chara::IsNavigationCellFree(at)) {
          place = at;
          break;
        }
      }
    }
  }
  // The height of the grid's floor nearest the place.
  if (const vrx::SceneNavigationPath* path = turnAreaInfo.path) {
    const vrx::SceneNavigationPath::Node* node = path->FindNearestNode(place, path->GetDefaultTolerance());
    if (node != nullptr) place.y = node->height;
  }
  vrx::Transform* transform = chara->actor->GetTransform();
  transform->position = place;
  transform->previousPosition = place;
  chara->actor->RefreshTransform();
  chara->actor->ResetDynamicBone(1, 1);
  chara->ResetFollowers(true);
}

void Manager::UpdatePartyTriggerPositions() {
  if ((flags & kAreaOpsNoTriggers) != 0) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (Chara* chara : createdCharas) {
    if (chara == nullptr || chara->actor == nullptr) continue;
    const uint32_t kind = chara->actor->kind;
    if (kind != chara::kCharaKindPlayer && kind != chara::kCharaKindPartyMember) continue;
    const vmath::Vector3 now = AreaOpsPosition(chara->actor);
    // The boxes the chara crossed on its way act even in the turn states that refuse a touch.
    if (field != nullptr) field->CheckEventBoxesAlongMove(chara->triggerPosition, now, kAreaOpsTriggerForce);
    chara->triggerPosition = now;
  }
}

}  // namespace tenvo::battle
