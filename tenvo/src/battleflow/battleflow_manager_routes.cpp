// The battle manager's route set-ups for the battle charas: moves over the turn area's navigation
// path with the battle's own search context, the end of a move-line skill and a free spot for a
// body on rings around a point.
#include <cmath>
#include <cstdint>

#include "battle/battle_manager.h"
#include "battle/battle_turn_area_actor.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_navigation_path.h"

namespace tenvo::battle {
namespace {

using RoutesPath = vrx::SceneNavigationPath;

// Closer than this a chara already stands where it is sent.
constexpr float kRoutesSamePosition = 0.01f;
constexpr float kRoutesDegree = 3.14159265358979f / 180.0f;

float RoutesPlanar(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

vmath::Vector3 RoutesPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// A search from `from` to `to` over the path; `allowance` above 0 cuts the route at that distance.
// Kind 1 ends at `to`, kind 2 at the last node within the allowance.
FindRouteResult RoutesSearch(Manager& manager, const vmath::Vector3& from, const vmath::Vector3& to, float allowance) {
  FindRouteResult result;
  result.end = from;
  if (RoutesPlanar(from, to) < kRoutesSamePosition) {
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  const RoutesPath* path = manager.turnAreaInfo.path;
  if (path == nullptr) return result;
  RoutesPath::Context& context = manager.routeContext;
  Manager::ResetRouteWork(context);
  const float tolerance = manager.turnAreaInfo.heightTolerance;
  context.start = path->FindNearestReachableNode(from, context, tolerance);
  context.goal = path->FindNearestReachableNode(to, context, tolerance);
  const int32_t found = path->FindPath(context, allowance);
  if (found == RoutesPath::kPathSameNode) {
    result.kind = FindRouteResult::kSuccess;
    result.end = to;
    result.length = RoutesPlanar(from, to);
  } else if ((found == RoutesPath::kPathFound || found == RoutesPath::kPathCut) && context.result != nullptr) {
    const RoutesPath::Context::Entry* entry = context.result;
    vmath::Vector3 at = from;
    float length = 0.0f;
    for (;;) {
      const vmath::Vector3 node = path->GetNodePosition(*entry->node);
      length += RoutesPlanar(at, node);
      at = node;
      if (entry->parent < 0) break;
      entry = &context.entries[static_cast<uint64_t>(entry->parent)];
    }
    if (found == RoutesPath::kPathFound) {
      length += RoutesPlanar(at, to);
      at = to;
    }
    result.kind = found == RoutesPath::kPathFound ? FindRouteResult::kSuccess : FindRouteResult::kPartway;
    result.end = at;
    result.length = length;
  }
  Manager::ResetRouteWork(context);
  return result;
}

}  // namespace

FindRouteResult Manager::SetupCloseMoveRoute(Chara* chara, const vmath::Vector3& position) {
  if (chara == nullptr || chara->actor == nullptr) return FindRouteResult{};
  float allowance = chara->GetMoveRange(nullptr);
  if (const TurnAreaActor* area = Chara::GetBattleArea()) {
    if (allowance > area->GetRadius() * 2.0f) allowance = area->GetRadius() * 2.0f;
  }
  const vmath::Vector3 from = RoutesPosition(chara->actor);
  if (RoutesPlanar(from, position) >= kRoutesSamePosition && allowance <= 0.0f) return FindRouteResult{};
  FindRouteResult result = RoutesSearch(*this, from, position, allowance);
  // A goal within the allowance but past the search's last node is still reached.
  if (result.kind == FindRouteResult::kSuccess && result.length > allowance) result.kind = FindRouteResult::kPartway;
  return result;
}

FindRouteResult Manager::SetupMoveRoute(const chara::Actor* actor, const vmath::Vector3& position,
                                        const chara::Actor*) {
  if (actor == nullptr) return FindRouteResult{};
  return RoutesSearch(*this, RoutesPosition(actor), position, 0.0f);
}

bool Manager::FindMoveLineEnd(const chara::Actor* user, const datatable::SkillParam* skill,
                              const chara::Actor* target, vmath::Vector3& aim) const {
  const Chara* chara = user != nullptr ? user->battleChara : nullptr;
  if (chara == nullptr || skill == nullptr) return false;
  const vmath::Vector3 from = RoutesPosition(user);
  const vmath::Vector3 through = target != nullptr ? RoutesPosition(target) : aim;
  float dx = through.x - from.x;
  float dz = through.z - from.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  if (distance <= 0.0f) return false;
  dx /= distance;
  dz /= distance;
  const float reach = skill->value36 > distance ? skill->value36 : distance;
  const uint32_t mask = Chara::kMaskStand |
                        ((skill->targetShape & Chara::kShapeNoNavigationTest) == 0 ? Chara::kMaskCharas : 0u);
  for (float length = reach; length >= distance; length -= 0.05f) {
    for (int32_t turn = 0; turn <= 8; ++turn) {
      // 0, +10, -10, +20, -20 ... degrees.
      const float angle = static_cast<float>((turn + 1) / 2 * 10) * kRoutesDegree * ((turn % 2) != 0 ? 1.0f : -1.0f);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const vmath::Vector3 end(from.x + (dx * c + dz * s) * length, through.y, from.z + (dz * c - dx * s) * length);
      if (chara->CanStandPosition(end, mask, 0.0f, false, false)) {
        aim = end;
        return true;
      }
    }
  }
  return false;
}

bool Manager::FindMovePosition(const Chara* chara, float radius, const vmath::Vector3& centre, float minDistance,
                               float maxDistance, vmath::Vector3& out, uint32_t) const {
  const TurnAreaActor* area = Chara::GetBattleArea();
  if (maxDistance <= minDistance) maxDistance = area != nullptr ? area->GetRadius() : minDistance;
  const float step = radius > 0.25f ? radius : 0.25f;
  for (float ring = minDistance; ring <= maxDistance + 1e-4f; ring += step) {
    const int32_t count = ring <= 0.0f ? 1 : static_cast<int32_t>(std::ceil(6.2831853f * ring / step));
    for (int32_t i = 0; i < count; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
      const vmath::Vector3 point(centre.x + std::sin(angle) * ring, centre.y, centre.z + std::cos(angle) * ring);
      if (area != nullptr && !area->IsInside(point, radius)) continue;
      if (turnAreaInfo.path != nullptr && !Chara::IsNavigationCellFree(point)) continue;
      bool free = true;
      for (const Chara* other : charas) {
        if (other == nullptr || other == chara || other->actor == nullptr) continue;
        free = free && RoutesPlanar(point, RoutesPosition(other->actor)) >= radius + other->GetBodyRadius();
      }
      if (free) {
        out = point;
        return true;
      }
    }
  }
  return false;
}

}  // namespace tenvo::battle
