// The battle manager's members that pick battle charas for the charas' target rules and set up
// the routes they walk, which sit with the charas; and the area hits of a laid skill.
#include <cmath>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene.h"

namespace tenvo::battle {
namespace {

// Shape bit: the skill reaches as far as its area size.
constexpr uint16_t kShapeAreaSizeReach = 0x1000;

// Height is left out: (3, 10, 4) and (0, 0, 0) are 5 apart.
float ManagerTargetsPlanar(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Own side and other side swapped, as a chara under condition 9 sees them.
uint32_t ManagerTargetsExchangeSides(uint32_t flags) {
  // The other-side bit is tested first, so flags holding both bits come back with the own side
  // alone. With neither bit the flags return unchanged, and a confused chara's first pass then
  // picks by the same rule as its second.
  if ((flags & Chara::kTargetOtherSide) != 0) return (flags & ~Chara::kTargetOtherSide) | Chara::kTargetOwnSide;
  if ((flags & Chara::kTargetOwnSide) != 0) return (flags & ~Chara::kTargetOwnSide) | Chara::kTargetOtherSide;
  return flags;
}

bool ManagerTargetsConfused(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->conditions.Has(Chara::kConditionConfused);
}

}  // namespace

// Adds to `out` without clearing it, so entries the caller left there stay. Outside a turn battle
// the field search takes over, and the skill, target flags, shape and `from` play no part.
void Manager::CollectActorsInRange(const chara::Actor* actor, const datatable::SkillParam* skill, uint32_t targetFlags,
                                   uint32_t shape, float range, vrx::FixedArray<chara::Actor*, kMaxCharas>& out,
                                   const vmath::Vector3* from) const {
  if (actor == nullptr) return;
  if (turnBattleActive == 0) {
    CollectFieldActorsInRange(actor, range, out);
    return;
  }
  const Chara* user = nullptr;
  // The user is looked up by chr id among the battle charas, and an actor with no match there
  // collects nothing.
  for (const Chara* chara : charas) {
    if (chara != nullptr && chara->actor != nullptr && chara->actor->chrId == actor->chrId) {
      user = chara;
      break;
    }
  }
  if (user == nullptr) return;
  const float ownRadius = actor->GetCollisionRadius();
  const auto pass = [&](uint32_t flags) {
    bool any = false;
    for (Chara* chara : charas) {
      if (chara == nullptr || chara->actor == nullptr || !user->CanTarget(chara, flags, skill)) continue;
      const vmath::Vector3 position = chara->actor->GetTransform()->position;
      const float radii = ownRadius + chara->actor->GetCollisionRadius();
      bool within = true;
      // The first measure that applies decides: surface distance, then distance from `from`, then
      // the move area. When none applies, `within` stays true and the range is not tested at all.
      if ((shape & Chara::kShapeSurfaceDistance) != 0) {
        within = actor->GetSurfaceDistance(*chara->actor) <= range;
      } else if (from != nullptr) {
        // Both radii come off the centre distance: centres 6 apart with radii 1 and 0.5 leave 4.5,
        // which a range of 4.5 still takes.
        within = vmath::Length(position - *from) - radii <= range;
      } else if (moveArea != nullptr) {
        // Measured from the move area's centre, so the user's own position has no effect here,
        // though its radius is still subtracted.
        within = vmath::Length(position - moveArea->GetInfo().matrix.GetTranslation()) - radii <=
                 moveArea->GetRadius() + range;
      }
      if (within && out.Add(chara->actor)) any = true;
    }
    return any;
  };
  // A confused user tries the swapped sides first. The normal sides are searched only if that pass
  // added nobody, so the two results never mix.
  if (ManagerTargetsConfused(user) && pass(ManagerTargetsExchangeSides(targetFlags))) return;
  pass(targetFlags);
}

// Measures on the ground plane and subtracts only the target's body radius, not the user's.
// Confusion is not considered, and `out` is not cleared first.
void Manager::CollectSkillTargets(const datatable::SkillParam* skill, const chara::Actor* actor,
                                  const vmath::Vector3* point, vrx::FixedArray<Chara*, kMaxCharas>& out) const {
  const Chara* user = actor != nullptr ? actor->battleChara : nullptr;
  if (skill == nullptr || point == nullptr || user == nullptr) return;
  const float range = (skill->targetShape & kShapeAreaSizeReach) != 0 ? skill->rangeRadius : skill->value36;
  for (Chara* chara : charas) {
    if (chara == nullptr || chara->actor == nullptr || !user->CanTarget(chara, skill->letters, skill)) continue;
    if (ManagerTargetsPlanar(*point, chara->actor->GetTransform()->position) - chara->GetBodyRadius() <= range) {
      out.Add(chara);
    }
  }
}

// The list is cleared before the checks, so a missing user or skill leaves it empty instead of
// holding an earlier result. A null `origin` falls back to the user's position, and a null `point`
// to whatever `origin` resolved to.
void CollectSkillAreaTargets(const chara::Actor* user, const datatable::SkillParam* skill, const chara::Actor* target,
                             const vmath::Vector3* origin, const vmath::Vector3* point, Chara::TargetList& out) {
  out.Clear();
  const Manager* manager = Manager::GetInstance();
  const Chara* chara = user != nullptr ? user->battleChara : nullptr;
  if (skill == nullptr || chara == nullptr || manager == nullptr) return;
  const vmath::Vector3 userPos = const_cast<chara::Actor*>(user)->GetTransform()->position;
  const vmath::Vector3 from = origin != nullptr ? *origin : userPos;
  const vmath::Vector3 to = point != nullptr ? *point : from;
  // `origin` is where the area is aimed and `point` where its user stands, whose sight it takes.
  TurnAreaInfo area;
  chara->ComputeSkillArea(area, skill, target, from, to);
  const uint16_t shape = skill->targetShape;
  // Moves two use flags to the bits the sight test takes: 0x1 stays 0x1 and 0x2 becomes 0x4, so
  // 0x3 gives 0x5.
  const uint32_t sight = ((skill->useFlags & 0x1) != 0 ? 0x1u : 0u) | ((skill->useFlags & 0x2) != 0 ? 0x4u : 0u);
  const auto pass = [&](uint32_t flags) {
    // The all shape wins over the other bits and tests neither position nor sight.
    if ((shape & Chara::kShapeAll) != 0) {
      for (Chara* other : manager->charas) {
        if (chara->CanTarget(other, flags, skill)) out.Add(TargetEntry{other, 0, 0});
      }
    } else if ((shape & Chara::kShapeArea) == 0) {
      if ((shape & Chara::kShapeSingle) == 0 || target == nullptr || !chara->CanTarget(target->battleChara, flags, skill)) {
        return;
      }
      // The target is matched by chr id so that the entry holds the manager's own chara; at most
      // one is added.
      for (Chara* other : manager->charas) {
        if (other != nullptr && other->actor != nullptr && other->actor->chrId == target->chrId) {
          out.Add(TargetEntry{other, 0, 0});
          return;
        }
      }
    } else {
      for (Chara* other : manager->charas) {
        if (other == nullptr || other->actor == nullptr || !chara->CanTarget(other, flags, skill)) continue;
        // The area test comes before the sight test, and a chara has to pass both.
        if (!area.IsInside(other->actor->GetTransform()->position, other->GetCollisionRadius())) continue;
        if (chara->CanSeeTarget(skill, to, other, nullptr, sight)) out.Add(TargetEntry{other, 0, 0});
      }
    }
  };
  if (ManagerTargetsConfused(chara)) {
    pass(ManagerTargetsExchangeSides(skill->letters));
    if (!out.IsEmpty()) return;
  }
  pass(skill->letters);
}

// Returns null when there is no scene or the actor type is not registered. Otherwise the new actor
// is handed to the scene and also returned for the caller to set up.
TurnAreaActor* CreateTurnAreaActor(vrx::Scene* scene, const char* name) {
  if (scene == nullptr) return nullptr;
  const vrx::ActorTypeInfo* type = vrx::Actor::FindType(TurnAreaActor::kTypeHash);
  if (type == nullptr) return nullptr;
  auto* area = new TurnAreaActor;
  if (area == nullptr) return nullptr;
  // Type, name and id are set before AddActor, so the scene receives an actor that can already be
  // identified.
  area->SetTypeInfo(type);
  area->SetName(name);
  area->SetId(static_cast<int32_t>(scene->IssueActorId(static_cast<int32_t>(type->typeId))));
  scene->AddActor(area, vrx::kSceneAddNodeLast);
  return area;
}

}  // namespace tenvo::battle
