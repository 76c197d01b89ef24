// The battle manager's route set-ups for the battle charas: moves over the turn area's navigation
// path with the battle's own search context, the end of a move-line skill and a free spot for a
// body on rings around a point.
#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/battle_manager.h"
#include "battle/battle_turn_area_actor.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_hermite.h"
#include "core/scene/scene_navigation_path.h"

namespace tenvo::battle {
namespace {

using RoutesPath = vrx::SceneNavigationPath;

// Closer than this a chara already stands where it is sent.
constexpr float kRoutesSamePosition = 0.01f;
// The step of a walk along a route.
constexpr float kRoutesStep = 0.1f;
constexpr float kRoutesDegree = 3.14159265358979f / 180.0f;

// Distance on the ground plane. Height is left out, so reach, allowance and body spacing in these
// routes ignore slopes and steps.
float RoutesPlanar(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

vmath::Vector3 RoutesPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// The walk from `from` to `to` over the path: `from`, the route's nodes, then `to`. False when no
// route joins them.
bool RoutesWaypoints(Manager& manager, const vmath::Vector3& from, const vmath::Vector3& to,
                     std::vector<vmath::Vector3>& out) {
  out.clear();
  const RoutesPath* path = manager.turnAreaInfo.path;
  if (path == nullptr) return false;
  RoutesPath::Context& context = manager.routeContext;
  // The search context belongs to the manager and is shared by all route set-ups. It is cleared
  // before the search and again after it, so no entries carry over from one route to the next.
  Manager::ResetRouteWork(context);
  const float tolerance = manager.turnAreaInfo.heightTolerance;
  context.start = path->FindNearestReachableNode(from, context, tolerance);
  context.goal = path->FindNearestReachableNode(to, context, tolerance);
  const int32_t found = path->FindPath(context, 0.0f);
  // Both ends at the same node need no nodes between them: the walk is the straight line from
  // start to goal.
  bool joined = found == RoutesPath::kPathSameNode;
  // The start and the goal go into the list even when no route joins them, so callers must go by
  // the return value and not by the list being filled.
  out.push_back(from);
  if (found == RoutesPath::kPathFound && context.result != nullptr) {
    joined = true;
    // The nodes hang together by parent index into the context's entries. The chain is followed
    // from the result until an entry with a negative parent.
    for (const RoutesPath::Context::Entry* entry = context.result;;) {
      out.push_back(path->GetNodePosition(*entry->node));
      if (entry->parent < 0) break;
      entry = &context.entries[static_cast<uint64_t>(entry->parent)];
    }
  }
  out.push_back(to);
  Manager::ResetRouteWork(context);
  return joined;
}

// Walks the waypoints in steps of kRoutesStep: success where `arrived` first holds, partway where
// `allowance` (when above 0) runs out first, success at the last waypoint otherwise. The points
// walked go into `curve` when given.
template <typename Arrived>
FindRouteResult RoutesWalk(const std::vector<vmath::Vector3>& points, float allowance, Arrived arrived,
                           Hermite* curve) {
  // The points must not be empty. The start itself is never put to the arrival test, so a caller
  // that may already be there checks that first.
  FindRouteResult result;
  result.kind = FindRouteResult::kSuccess;
  result.end = points.front();
  if (curve != nullptr) curve->AddPoint(points.front());
  float walked = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    const vmath::Vector3 a = points[i - 1];
    const vmath::Vector3 b = points[i];
    const float length = RoutesPlanar(a, b);
    float previous = 0.0f;
    for (float along = kRoutesStep;; along += kRoutesStep) {
      // The last step of a leg is cut to its end: a leg of 0.25 is walked as 0.1, 0.1 and 0.05.
      const float d = along < length ? along : length;
      const float moved = d - previous;
      // Tested before the step is taken, so the end stays at the last point within the allowance.
      // With 0.25 allowed on a leg of 1, the walk stops at 0.2.
      if (allowance > 0.0f && walked + moved > allowance) {
        result.kind = FindRouteResult::kPartway;
        if (curve != nullptr) curve->AddPoint(result.end);
        return result;
      }
      walked += moved;
      previous = d;
      // Two waypoints at the same spot give a leg of length 0, which would otherwise divide by
      // zero.
      const vmath::Vector3 at = length > 0.0f ? a + (b - a) * (d / length) : b;
      result.end = at;
      result.length = walked;
      if (arrived(at)) {
        if (curve != nullptr) curve->AddPoint(at);
        return result;
      }
      if (d >= length) break;
    }
    // Only the waypoints between the ends are added here. The last one is added after the loop and
    // would otherwise be in the curve twice.
    if (curve != nullptr && i + 1 < points.size()) curve->AddPoint(b);
  }
  if (curve != nullptr) curve->AddPoint(result.end);
  return result;
}

// How far the chara may walk: its movement range, at most twice the turn area's radius.
float RoutesAllowance(const Chara* chara) {
  float allowance = chara->GetMoveRange(nullptr);
  if (const TurnAreaActor* area = Chara::GetBattleArea()) {
    if (allowance > area->GetRadius() * 2.0f) allowance = area->GetRadius() * 2.0f;
  }
  return allowance;
}

}  // namespace

// Walks the user towards the target, or towards the given position, until the skill reaches it.
// The curve is emptied at the start and is filled and built only when the result reaches; in the
// other cases the caller gets it back empty.
FindRouteResult Manager::SetupAttackRoute(const datatable::SkillParam* skill, Chara* user, Chara* target,
                                          const vmath::Vector3* start, const vmath::Vector3* targetPos, bool,
                                          Hermite* curve) {
  if (curve != nullptr) *curve = Hermite();
  FindRouteResult result;
  if (user == nullptr || user->actor == nullptr || (target == nullptr && targetPos == nullptr)) return result;
  const vmath::Vector3 from = start != nullptr ? *start : RoutesPosition(user->actor);
  const bool hasTarget = target != nullptr && target->actor != nullptr;
  const vmath::Vector3 aim = hasTarget ? RoutesPosition(target->actor) : *targetPos;
  const float reach = skill != nullptr ? skill->value36 : 0.0f;
  const float radii = user->GetBodyRadius() + (hasTarget ? target->GetBodyRadius() : 0.0f);
  // Reach counts from body edge to body edge: with radii of 0.5 each and a reach of 2, centres
  // less than 3 apart will do. Without a skill the reach is 0, so the bodies have to overlap.
  const auto inReach = [&](const vmath::Vector3& at) { return RoutesPlanar(at, aim) - radii < reach; };
  result.end = from;
  if (inReach(from)) {
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  const float allowance = RoutesAllowance(user);
  std::vector<vmath::Vector3> points;
  if (allowance <= 0.0f || !RoutesWaypoints(*this, from, aim, points)) return result;
  // The route leads to the aim itself. The arrival test is what ends it at the first step within
  // reach.
  result = RoutesWalk(points, allowance, inReach, curve);
  // The end of the walk that never came within reach, within the allowance, still is short.
  if (result.kind == FindRouteResult::kSuccess && !inReach(result.end)) result.kind = FindRouteResult::kPartway;
  if (curve != nullptr) {
    if (result.Reaches()) {
      curve->Build();
    } else {
      *curve = Hermite();
    }
  }
  return result;
}

// A move to a position within the chara's movement range. When the range runs out on the way, the
// result is partway and its end is the farthest point walked.
FindRouteResult Manager::SetupCloseMoveRoute(Chara* chara, const vmath::Vector3& position) {
  FindRouteResult result;
  if (chara == nullptr || chara->actor == nullptr) return result;
  const vmath::Vector3 from = RoutesPosition(chara->actor);
  result.end = from;
  if (RoutesPlanar(from, position) < kRoutesSamePosition) {
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  const float allowance = RoutesAllowance(chara);
  std::vector<vmath::Vector3> points;
  if (allowance <= 0.0f || !RoutesWaypoints(*this, from, position, points)) return result;
  // The arrival test never holds, so only the position itself or the allowance ends the walk.
  return RoutesWalk(points, allowance, [](const vmath::Vector3&) { return false; }, nullptr);
}

// The same walk without a movement range. It needs just the actor, so it also serves one that has
// no battle chara.
FindRouteResult Manager::SetupMoveRoute(const chara::Actor* actor, const vmath::Vector3& position,
                                        const chara::Actor*) {
  FindRouteResult result;
  if (actor == nullptr) return result;
  const vmath::Vector3 from = RoutesPosition(actor);
  result.end = from;
  if (RoutesPlanar(from, position) < kRoutesSamePosition) {
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  std::vector<vmath::Vector3> points;
  if (!RoutesWaypoints(*this, from, position, points)) return result;
  // An allowance of 0 switches the limit off, so this walk is never partway.
  return RoutesWalk(points, 0.0f, [](const vmath::Vector3&) { return false; }, nullptr);
}

// Looks for the farthest spot to stand on along the line through the target. The aim gives the
// direction when there is no target, and it is overwritten only on success.
bool Manager::FindMoveLineEnd(const chara::Actor* user, const datatable::SkillParam* skill,
                              const chara::Actor* target, vmath::Vector3& aim) const {
  const Chara* chara = user != nullptr ? user->battleChara : nullptr;
  if (chara == nullptr || skill == nullptr) return false;
  const vmath::Vector3 from = RoutesPosition(user);
  const vmath::Vector3 through = target != nullptr ? RoutesPosition(target) : aim;
  float dx = through.x - from.x;
  float dz = through.z - from.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  // A user standing on the aim gives no direction to move in.
  if (distance <= 0.0f) return false;
  dx /= distance;
  dz /= distance;
  // The line never ends short of the target. A reach of 5 with the target at 3 is tried from 5
  // downwards; a reach of 2 is tried at 3 only.
  const float reach = skill->value36 > distance ? skill->value36 : distance;
  // The shape flag takes the kMaskCharas bit out of the standing test, while kMaskStand is always
  // tested.
  const uint32_t mask = Chara::kMaskStand |
                        ((skill->targetShape & Chara::kShapeNoNavigationTest) == 0 ? Chara::kMaskCharas : 0u);
  // Length goes before straightness: all nine angles, up to 40 degrees to either side, are tried
  // before the line gets shorter.
  for (float length = reach; length >= distance; length -= 0.05f) {
    for (int32_t turn = 0; turn <= 8; ++turn) {
      // 0, +10, -10, +20, -20 ... degrees.
      const float angle = static_cast<float>((turn + 1) / 2 * 10) * kRoutesDegree * ((turn % 2) != 0 ? 1.0f : -1.0f);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      // Turns the unit direction around the vertical axis and keeps the height of the point aimed
      // through.
      const vmath::Vector3 end(from.x + (dx * c + dz * s) * length, through.y, from.z + (dz * c - dx * s) * length);
      if (chara->CanStandPosition(end, mask, 0.0f, false, false)) {
        aim = end;
        return true;
      }
    }
  }
  return false;
}

// Tries points on growing rings and takes the first free one, so the spot found lies on the
// innermost ring that has room. The output is left alone when nothing is free.
bool Manager::FindMovePosition(const Chara* chara, float radius, const vmath::Vector3& centre, float minDistance,
                               float maxDistance, vmath::Vector3& out, uint32_t) const {
  const TurnAreaActor* area = Chara::GetBattleArea();
  // A maximum not above the minimum stands for the area's radius. Without an area only the ring at
  // the minimum is tried.
  if (maxDistance <= minDistance) maxDistance = area != nullptr ? area->GetRadius() : minDistance;
  // The lower bound keeps a tiny or zero radius from making the rings endlessly fine.
  const float step = radius > 0.25f ? radius : 0.25f;
  // The small margin keeps rounding in the added steps from losing the outermost ring.
  for (float ring = minDistance; ring <= maxDistance + 1e-4f; ring += step) {
    // Neighbouring points lie at most one step apart along the ring: a ring of 1 with a step of
    // 0.25 gets 26 points. A ring of 0 is just the centre.
    const int32_t count = ring <= 0.0f ? 1 : static_cast<int32_t>(std::ceil(6.2831853f * ring / step));
    for (int32_t i = 0; i < count; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
      const vmath::Vector3 point(centre.x + std::sin(angle) * ring, centre.y, centre.z + std::cos(angle) * ring);
      if (area != nullptr && !area->IsInside(point, radius)) continue;
      if (turnAreaInfo.path != nullptr && !Chara::IsNavigationCellFree(point)) continue;
      bool free = true;
      for (const Chara* other : charas) {
        if (other == nullptr || other == chara || other->actor == nullptr) continue;
        // Bodies may touch but not overlap. The chara being placed is left out, so its present
        // spot counts as free.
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
