// The AI's search for positions over frames: where an area skill is aimed to hit the most charas,
// and where an algorithm that keeps its distance stands to act. Each frame tests at most
// kPointsPerFrame points, so route, sight and area tests spread over frames.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/scene/scene_navigation_path.h"

namespace tenvo::battle {
namespace {

using AimPoint = BattleAI::AreaPoint;

vmath::Vector3 AimPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

float AimPlanarSqr(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

bool AimIsMoveLine(uint16_t shape) { return (shape & Chara::kShapeMoveLine) == Chara::kShapeMoveLine; }

// The skill's reach as the owner uses it: an item takes the owner's item reach when it has one,
// others the area the owner's equipment widens.
float AimReach(const Chara* chara, const datatable::SkillParam* skill) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (skill->kind == Chara::kKindItem && object != nullptr && object->GetParam(Object::kParamItemReach) != 0) {
    return static_cast<float>(object->GetParam(Object::kParamItemReach));
  }
  return object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
}

// Most hits first, then the smaller rank among equal hits (the order the stable pass leaves).
void AimRank(vrx::Array<AimPoint>& points) {
  std::stable_sort(points.begin(), points.end(), [](const AimPoint& a, const AimPoint& b) {
    if (a.hits != b.hits) return a.hits > b.hits;
    return a.rankTie >= b.rankTie && a.rank < b.rank;
  });
}

// Whether the owner may stand at `pos` for a move-line skill, and sees it from where it stands.
bool AimMoveLineStand(const Chara* chara, const datatable::SkillParam* skill, const vmath::Vector3& seen,
                      const vmath::Vector3& stand) {
  const vmath::Vector3 from = AimPosition(chara->actor);
  if (!chara->CanSeeTarget(skill, from, nullptr, &seen, 3)) return false;
  const uint32_t mask = Chara::kMaskStand |
                        ((skill->targetShape & Chara::kShapeNoNavigationTest) == 0 ? Chara::kMaskCharas : 0u);
  return chara->CanStandPosition(stand, mask, 1.0f, false, true);
}

void AimRelease(vrx::Array<AimPoint>& points) { points.Clear(); }

// The charas the skill hits from the point (laid around its stand for the shape around the user,
// else at its aim); false when it hits nobody.
bool AimCountHits(const chara::Actor* owner, const datatable::SkillParam* skill, AimPoint& point) {
  Chara::TargetList hits;
  const vmath::Vector3& origin = skill->targetShape == Chara::kShapeAroundUser ? point.stand : point.aim;
  CollectSkillAreaTargets(owner, skill, nullptr, &origin, &point.stand, hits);
  point.hits = hits.GetCount();
  return point.hits > 0;
}

// Up to kPointsPerFrame points from `cursor` through `keep`: a kept point advances the cursor, a
// dropped one leaves the list. At the end of the points the phase becomes 2 and the cursor 0.
template <typename Keep>
void AimTestPoints(vrx::Array<AimPoint>& points, uint32_t& cursor, uint32_t& phase, Keep keep) {
  for (uint32_t tested = 0; tested < BattleAI::kPointsPerFrame && cursor < points.GetCount(); ++tested) {
    if (keep(points[cursor])) {
      ++cursor;
    } else {
      points.Erase(points.GetData() + cursor);
    }
  }
  if (cursor >= points.GetCount()) {
    phase = 2;
    cursor = 0;
  }
}

}  // namespace

bool BattleAI::ThinkAreaAim() {
  Manager* manager = Manager::GetInstance();
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  const datatable::SkillParam* skill = decision.skill;
  if (manager == nullptr || chara == nullptr || skill == nullptr) {
    candidates.Clear();
    AimRelease(areaPoints);
    step = Step::kDecide;
    stepEntered = true;
    return false;
  }
  const uint16_t shape = skill->targetShape;
  const vmath::Vector3 ownerPos = AimPosition(owner);
  const float reach = AimReach(chara, skill);

  if (stepEntered) {
    stepEntered = false;
    scanCursor = 0;
    areaPoints.RemoveAll();
    areaPoints.Reserve(kMaxAimPoints);
    float range = skill->rangeRadius + GetMoveAllowance();
    if (AimIsMoveLine(shape)) {
      range = reach;
    } else if ((shape & Chara::kShapeLine) != 0 || (shape & Chara::kShapeAroundUser) == 0) {
      range = reach + GetMoveAllowance();
    }
    vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> actors;
    manager->CollectActorsInRange(owner, skill, skill->letters, shape | Chara::kShapeSurfaceDistance, range, actors,
                                  nullptr);
    if (actors.IsEmpty()) {
      step = Step::kDecide;
      stepEntered = true;
      return false;
    }
    for (chara::Actor* actor : actors) {
      const vmath::Vector3 from = AimPosition(actor);
      const float d = std::sqrt(AimPlanarSqr(from, ownerPos));
      if (!(d > 0.0f)) continue;
      const float ux = (ownerPos.x - from.x) / d;
      const float uz = (ownerPos.z - from.z) / d;
      for (float k = 0.0f; k < d && areaPoints.GetCount() < kMaxAimPoints; k += 1.0f) {
        AreaPoint point;
        point.aim = vmath::Vector3(from.x + ux * k, from.y, from.z + uz * k);
        point.rank = d;
        areaPoints.PushBack(point);
      }
    }
    candidates.Clear();
    scanPhase = 1;
    return false;
  }

  if (scanPhase == 1) {
    AimTestPoints(areaPoints, scanCursor, scanPhase, [&](AreaPoint& point) {
      if (AimIsMoveLine(shape)) {
        point.stand = point.aim;
        if (!AimMoveLineStand(chara, skill, point.aim, point.aim)) return false;
      } else if ((shape & kShapeMoveToAct) == 0) {
        point.stand = ownerPos;
      } else {
        const FindRouteResult route = manager->SetupAttackRoute(skill, chara, nullptr, nullptr, &point.aim, false);
        point.stand = route.end;
        if (!route.Reaches()) return false;
      }
      return AimCountHits(owner, skill, point);
    });
    return false;
  }

  if (!areaPoints.IsEmpty()) {
    AimRank(areaPoints);
    const AreaPoint best = areaPoints[0];
    vmath::Vector3 aim = shape == Chara::kShapeAroundUser && skill->rangeAngle < 0.1f ? best.stand : best.aim;
    vmath::Vector3 stand = best.stand;
    if ((shape & Chara::kShapeLine) != 0 || (shape == Chara::kShapeAroundUser && skill->rangeAngle > 0.0f)) {
      areaPoints.RemoveAll();
      datatable::SkillParam around = *skill;
      around.targetShape = Chara::kShapeAroundUser;
      around.rangeAngle = 0.0f;
      if ((shape & Chara::kShapeLine) != 0) around.rangeRadius = reach;
      Chara::TargetList nearby;
      CollectSkillAreaTargets(owner, &around, nullptr, &best.stand, &best.stand, nearby);
      Chara::TargetList hits;
      uint32_t most = 0;
      for (const TargetEntry& entry : nearby) {
        if (entry.chara == nullptr || entry.chara->actor == nullptr) continue;
        const vmath::Vector3 at = AimPosition(entry.chara->actor);
        CollectSkillAreaTargets(owner, skill, nullptr, &at, &best.stand, hits);
        const uint32_t count = hits.GetCount();
        if (count == 0 || count < most) continue;
        most = count;
        AreaPoint point;
        point.aim = at;
        point.stand = best.stand;
        point.hits = count;
        point.rank = AimPlanarSqr(at, ownerPos);
        areaPoints.PushBack(point);
      }
      if (!areaPoints.IsEmpty()) {
        AimRank(areaPoints);
        aim = areaPoints[0].aim;
        stand = areaPoints[0].stand;
        if (AimIsMoveLine(shape)) aim = stand;
      }
    }
    Candidate only;
    only.aimPos = aim;
    only.standPos = stand;
    candidates.Clear();
    candidates.Add(only);
  }
  AimRelease(areaPoints);
  step = Step::kDecide;
  stepEntered = true;
  return false;
}

bool BattleAI::ThinkFindWithdrawRoute() {
  Manager* manager = Manager::GetInstance();
  Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  const datatable::SkillParam* skill = decision.skill;
  const auto leave = [&] {
    AimRelease(areaPoints);
    step = Step::kDecide;
    stepEntered = true;
    return false;
  };
  if (candidates.IsEmpty() || manager == nullptr || chara == nullptr || skill == nullptr) return leave();
  const uint16_t shape = skill->targetShape;
  const vmath::Vector3 ownerPos = AimPosition(owner);
  chara::Actor* target = candidates[0].target;
  const vmath::Vector3 targetPos = target != nullptr ? AimPosition(target) : candidates[0].aimPos;
  const float reach = shape == Chara::kShapeAroundUser ? skill->rangeRadius : AimReach(chara, skill);

  if (stepEntered) {
    stepEntered = false;
    scanCursor = 0;
    areaPoints.RemoveAll();
    areaPoints.Reserve(kMaxWithdrawPoints);
    const vrx::SceneNavigationPath* path = manager->turnAreaInfo.path;
    if (path == nullptr) return leave();
    vrx::SceneNavigationPath::Context& context = manager->routeContext;
    Manager::ResetRouteWork(context);
    const vrx::SceneNavigationPath::Node* start =
        path->FindNearestReachableNode(ownerPos, context, manager->turnAreaInfo.heightTolerance);
    if (start == nullptr) return leave();
    const float allowance = GetMoveAllowance();
    const float radii = chara->GetBodyRadius() +
                        (target != nullptr && target->battleChara != nullptr ? target->battleChara->GetBodyRadius() : 0.0f);
    const bool singleShape = (shape & (Chara::kShapeSingle | Chara::kShapeCentred)) != 0;
    path->VisitFromNode(start, context, [&](const vrx::SceneNavigationPath::Node* node) {
      // Full: nothing more is expanded, so the visit ends with the nodes it holds.
      if (areaPoints.GetCount() >= kMaxWithdrawPoints) return true;
      const int32_t x = node->GetCellX();
      const int32_t z = node->GetCellZ();
      if (x < context.minCellX || x > context.maxCellX || z < context.minCellZ || z > context.maxCellZ) return true;
      if (vrx::SceneNavigationPath::GetMark(context, *node) != 0) return true;
      const vmath::Vector3 at = path->GetNodePosition(*node);
      if (AimPlanarSqr(at, ownerPos) > allowance * allowance) return true;
      if (singleShape && std::sqrt(AimPlanarSqr(at, targetPos)) - radii >= reach) return false;
      AreaPoint point;
      point.aim = targetPos;
      point.stand = at;
      point.rank = AimPlanarSqr(targetPos, at);
      areaPoints.PushBack(point);
      return false;
    });
    Manager::ResetRouteWork(context);
    scanPhase = 1;
    return false;
  }

  if (scanPhase == 1) {
    vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> listed;
    AimTestPoints(areaPoints, scanCursor, scanPhase, [&](AreaPoint& point) {
      if ((shape & Chara::kShapeArea) == 0) {
        listed.Clear();
        manager->CollectActorsInRange(owner, skill, skill->letters, shape, reach, listed, &point.stand);
        point.hits = listed.GetCount();
        for (const chara::Actor* actor : listed) {
          if (actor == target) return true;
        }
        return false;
      }
      if (AimIsMoveLine(shape)) {
        if (!AimMoveLineStand(chara, skill, point.stand, point.aim)) return false;
      } else if ((shape & kShapeMoveToAct) == 0) {
        point.stand = ownerPos;
      }
      return AimCountHits(owner, skill, point);
    });
    if (scanPhase == 2 && areaPoints.IsEmpty()) {
      candidates.Clear();
      return leave();
    }
    return false;
  }

  std::stable_sort(areaPoints.begin(), areaPoints.end(),
                   [](const AreaPoint& a, const AreaPoint& b) { return a.rank > b.rank; });
  const AreaPoint farthest = areaPoints[0];
  const FindRouteResult route = manager->SetupMoveRoute(owner, farthest.stand, target);
  if (route.kind == FindRouteResult::kSuccess || route.kind == FindRouteResult::kSamePosition) {
    if (route.kind == FindRouteResult::kSamePosition && owner->moveController != nullptr) {
      owner->moveController->ResetPath(false);
    }
    Candidate only;
    only.target = (shape & Chara::kShapeArea) != 0 ? nullptr : target;
    only.aimPos = farthest.aim;
    only.standPos = route.end;
    candidates.Clear();
    candidates.Add(only);
  }
  return leave();
}

}  // namespace tenvo::battle
