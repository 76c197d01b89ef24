// The battle manager's route set-ups for the battle charas: moves over the turn area's navigation
// path with the battle's own search context, the end of a move-line skill and a free spot for a
// body on rings around a point, with the marks of the nodes others stand on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_hermite.h"
#include "chara/motion/chara_move_controller.h"
#include "core/scene/scene_navigation_path.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"

namespace tenvo::battle {
namespace {

using RoutesPath = vrx::SceneNavigationPath;

// Closer than this a chara already stands where it is sent.
constexpr float kRoutesSamePosition = 0.01f;
// The step of a walk along a route.
constexpr float kRoutesStep = 0.1f;
constexpr float kRoutesDegree = 3.14159265358979f / 180.0f;

// Height plays no part, so two points one above the other on different floors are 0 apart; reach,
// allowance and walked length are all measured this way.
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
  // Once the path exists, `out` holds at least `from` and `to`, even when false is returned.
  // Without a path it is left empty, so the result has to be checked before the list is handed to
  // RoutesWalk, which reads its first point.
  out.clear();
  const RoutesPath* path = manager.turnAreaInfo.path;
  if (path == nullptr) return false;
  RoutesPath::Context& context = manager.routeContext;
  // The context is a member shared by the route set-ups, so it is reset before this search and
  // again after it. The node positions are copied out before the second reset.
  Manager::ResetRouteWork(context);
  const float tolerance = manager.turnAreaInfo.heightTolerance;
  context.start = path->FindNearestReachableNode(from, context, tolerance);
  context.goal = path->FindNearestReachableNode(to, context, tolerance);
  const int32_t found = path->FindPath(context, 0.0f);
  // With start and goal on the same node there are no nodes in between, and the walk is the
  // straight line from `from` to `to`.
  bool joined = found == RoutesPath::kPathSameNode;
  out.push_back(from);
  if (found == RoutesPath::kPathFound && context.result != nullptr) {
    joined = true;
    // The chain begins at the start of the route and follows `parent` towards the goal; a negative
    // parent marks its last entry.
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
  FindRouteResult result;
  result.kind = FindRouteResult::kSuccess;
  // The list must not be empty. The first point is not put to `arrived`; the first test comes
  // after one step, so a caller has to deal with a walker that is already in place.
  result.end = points.front();
  if (curve != nullptr) curve->AddPoint(points.front());
  float walked = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    const vmath::Vector3 a = points[i - 1];
    const vmath::Vector3 b = points[i];
    const float length = RoutesPlanar(a, b);
    float previous = 0.0f;
    for (float along = kRoutesStep;; along += kRoutesStep) {
      // The last step of a segment is cut to its end, so a waypoint is hit exactly: a segment of
      // 0.25 is tested at 0.1, 0.2 and 0.25.
      const float d = along < length ? along : length;
      const float moved = d - previous;
      // The step that would pass the allowance is not taken, so the end stays at the last point
      // within it. With 0.25 to spend on a segment of 1.0, the walk stops at 0.2 and is partway.
      if (allowance > 0.0f && walked + moved > allowance) {
        result.kind = FindRouteResult::kPartway;
        if (curve != nullptr) curve->AddPoint(result.end);
        return result;
      }
      walked += moved;
      previous = d;
      // Two waypoints at the same ground position give a length of 0; taking `b` avoids the
      // division and still lets `arrived` test that point. Otherwise the height is blended along
      // with the ground position, though only the ground distance is counted as walked.
      const vmath::Vector3 at = length > 0.0f ? a + (b - a) * (d / length) : b;
      result.end = at;
      result.length = walked;
      if (arrived(at)) {
        if (curve != nullptr) curve->AddPoint(at);
        return result;
      }
      if (d >= length) break;
    }
    // The curve takes just the corners passed on the way. The last waypoint is left out here
    // because the end of the walk is added after the loop and would double it.
    if (curve != nullptr && i + 1 < points.size()) curve->AddPoint(b);
  }
  if (curve != nullptr) curve->AddPoint(result.end);
  return result;
}

// How far the chara may walk: its movement range, at most twice the turn area's radius.
float RoutesAllowance(const Chara* chara) {
  // Without a battle area the movement range is used uncapped. With one, a range of 50 in an area
  // of radius 20 becomes 40.
  float allowance = chara->GetMoveRange(nullptr);
  if (const TurnAreaActor* area = Chara::GetBattleArea()) {
    if (allowance > area->GetRadius() * 2.0f) allowance = area->GetRadius() * 2.0f;
  }
  return allowance;
}

// The skill whose shape tells whether a chara walks at all.
constexpr uint32_t kRoutesMoveSkill = 61;
// The collision mask of the route checkers' movement and standing tests.
constexpr uint32_t kRoutesCheckMask = Chara::kMaskWorld | Chara::kMaskCharas;
// A walker this close (squared, horizontally) to its destination or goal node needs no walk.
constexpr float kRoutesArrivedSqr = 0.010000001f;
// This one is squared too, and comes to about 0.32 across the ground.
constexpr float kRoutesGoalNodeSqr = 0.1f;
// SetupMoveRoute's routes end within this of their start node.
constexpr float kRoutesMoveRadius = 30.0f;
// Without a battle area the cell range covers this half-size around the turn area's centre.
constexpr float kRoutesHalfRange = 21.713203f;
constexpr float kRoutesTwoPi = 6.28318530717958647692f;
// Room reserved at the start for FindMovePosition's candidates; it is no limit, as the list grows
// past it when needed.
constexpr uint32_t kRoutesFirstCandidates = 512;
// Chara flags of charas that take no place on the grid.
constexpr uint32_t kRoutesNoPlaceFlags = 0x1 | 0x4;

// The result is squared, so the limits it is compared with have to be squared as well.
float RoutesPlanarSqr(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// The nodes of the context's route from its start, appended.
void RoutesCollectNodes(const RoutesPath& path, const RoutesPath::Context& context, std::vector<vmath::Vector3>& out) {
  // Without a result nothing is appended. What `out` already holds is kept.
  for (const RoutesPath::Context::Entry* entry = context.result; entry != nullptr;) {
    out.push_back(path.GetNodePosition(*entry->node));
    if (entry->parent < 0) break;
    entry = &context.entries[static_cast<uint64_t>(entry->parent)];
  }
}

// Four times the unit vector from `from` to `to` across the ground; zero when they coincide.
vmath::Vector3 RoutesEndDirection(const vmath::Vector3& from, const vmath::Vector3& to) {
  const vmath::Vector3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  // Dividing by a quarter of the length gives the factor of four: an offset of (3, 0, 4) has
  // length 5, is divided by 1.25 and becomes (2.4, 0, 3.2), which is 4 long.
  return length > 0.0f ? d / (length * 0.25f) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

// The walker's move controller path starts anew at its position (not snapped); null without one.
chara::MoveController* RoutesRestartPath(const chara::Actor* actor) {
  // The old path is dropped at once, before the caller knows whether a new route exists, so a
  // search that fails afterwards leaves the walker without its former path.
  chara::MoveController* mover = actor != nullptr ? actor->moveController : nullptr;
  if (mover != nullptr) mover->ResetPath(false);
  return mover;
}

// The route's result, cost and goal node, and its end: the last point given, else `from`.
FindRouteResult RoutesAnswer(int32_t kind, const RoutesPath::Context& context, const RoutesPath& path,
                             const std::vector<vmath::Vector3>& points, const vmath::Vector3& from) {
  FindRouteResult result;
  // The callers pass FindPath's return value straight through, so the kPath values of the
  // navigation path and the kinds of FindRouteResult have to keep matching numbers.
  result.kind = kind;
  // The result and goal are read from the context, so this has to run before the next reset of the
  // route work.
  result.cost = context.result != nullptr ? context.result->cost : 0.0f;
  if (context.goal != nullptr) result.goal = path.GetNodePosition(*context.goal);
  result.end = points.empty() ? from : points.back();
  return result;
}

// The battle chara's move range, 0 without a chara.
float RoutesMoveRange(const Chara* chara) { return chara != nullptr ? RoutesAllowance(chara) : 0.0f; }

bool RoutesIsMoveLine(const datatable::SkillParam* skill) {
  // The whole kShapeMoveLine pattern has to be present; a skill that shares only part of its bits
  // does not count. No skill counts as no move line.
  return skill != nullptr && (skill->targetShape & Chara::kShapeMoveLine) == Chara::kShapeMoveLine;
}

}  // namespace

// The reach is a distance between the two positions, not between the bodies' edges, which is why
// collision radii are added to it. SetupAttackRoute compares it directly with the ground distance
// from user to target.
float GetAttackReach(const datatable::SkillParam* skill, const Chara* attacker, const Chara* target) {
  if (skill == nullptr) return 0.0f;
  const float targetRadius = target != nullptr ? target->GetCollisionRadius() : 0.0f;
  const Object* object = attacker != nullptr ? attacker->GetObject() : nullptr;
  float reach = object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
  // For an item a non-zero kParamItemReach replaces the skill's own value, including what the
  // passives made of it; zero keeps that value.
  if (object != nullptr && skill->kind == Chara::kKindItem && object->GetParam(Object::kParamItemReach) != 0) {
    reach = static_cast<float>(object->GetParam(Object::kParamItemReach));
  }
  // This shape has to match exactly, while the line test below looks at bits. The reach worked out
  // so far, an item's included, is discarded for the skill's range: a range of 5 against a target
  // of radius 1 gives 5.5.
  if (skill->targetShape == Chara::kShapeAroundUser) {
    const float range = object != nullptr ? object->passive.ModifySkillRange(skill, skill->rangeRadius) : skill->rangeRadius;
    reach = range - 0.5f + targetRadius;
  } else if ((skill->targetShape & Chara::kShapeLine) != 0) {
    reach = reach - 0.5f + targetRadius;
  } else {
    // Other shapes count both bodies: a reach of 2 with radii 0.5 and 1 gives 3.5. The line shapes
    // leave out the attacker's radius and take off 0.5 instead.
    reach = reach + (attacker != nullptr ? attacker->GetCollisionRadius() : 0.0f) + targetRadius;
  }
  // The 0.5 taken off can push a short reach below zero, for example 0.2 against no target, and
  // that is returned as 0.
  return reach > 0.0f ? reach : 0.0f;
}

FindRouteResult Manager::SetupAttackRoute(const datatable::SkillParam* skill, Chara* user, Chara* target,
                                          const vmath::Vector3*, const vmath::Vector3* targetPos, bool,
                                          Hermite* curve) {
  // The curve is emptied before the first check, so the early returns cannot hand back points from
  // a former route.
  if (curve != nullptr) *curve = Hermite();
  FindRouteResult result;
  if (skill == nullptr || user == nullptr || user->actor == nullptr || (target == nullptr && targetPos == nullptr)) {
    return result;
  }
  const vmath::Vector3 from = RoutesPosition(user->actor);
  const bool hasTarget = target != nullptr && target->actor != nullptr;
  // A target with an actor wins over `targetPos`, which then goes unused.
  const vmath::Vector3 aim = hasTarget ? RoutesPosition(target->actor) : *targetPos;
  const float reach = GetAttackReach(skill, user, hasTarget ? target : nullptr);
  const float allowance = RoutesMoveRange(user);
  result.end = from;
  const bool near = RoutesPlanar(from, aim) <= reach;
  // An allowance of 0 has to be caught here, because RoutesWalk takes 0 as no limit at all. A
  // move-line skill gets no walk either: the user is in reach from where it stands, or the route
  // fails.
  if (near || RoutesIsMoveLine(skill) || allowance <= 0.0f) {
    result.kind = near ? FindRouteResult::kSamePosition : FindRouteResult::kFailed;
    return result;
  }
  const auto inReach = [&](const vmath::Vector3& at) { return RoutesPlanar(at, aim) <= reach; };
  // Outside a turn battle there is no grid to walk (RoutesWaypoints fails).
  std::vector<vmath::Vector3> points;
  if (!RoutesWaypoints(*this, from, aim, points)) return result;
  result = RoutesWalk(points, allowance, inReach, curve);
  // The end of the walk that never came within reach, within the allowance, still is short.
  if (result.kind == FindRouteResult::kSuccess && !inReach(result.end)) result.kind = FindRouteResult::kPartway;
  if (result.Reaches()) {
    // This is the gap left between the bodies once the walk is done: an end 3.0 from the target
    // with body radii 0.5 and 0.8 leaves 1.7. It goes below zero when the bodies overlap.
    result.distance = RoutesPlanar(result.end, aim) - user->GetBodyRadius() - (hasTarget ? target->GetBodyRadius() : 0.0f);
  }
  // RoutesWalk has filled the curve whatever the outcome. It is built only for a route that
  // reaches; otherwise the points are thrown away, so the caller gets no half-made curve.
  if (curve != nullptr) {
    if (result.Reaches()) {
      curve->Build();
    } else {
      *curve = Hermite();
    }
  }
  return result;
}

FindRouteResult Manager::SetupCloseMoveRoute(Chara* chara, const vmath::Vector3& position) {
  RoutesPath::Context& context = routeContext;
  // The goal and start nodes below are looked up with no checker set; the one for the walker goes
  // in just before FindPath.
  context.checker = nullptr;
  FindRouteResult result;
  const RoutesPath* path = turnAreaInfo.path;
  const TurnAreaActor* area = Chara::GetBattleArea();
  if (path == nullptr || area == nullptr || chara == nullptr || chara->actor == nullptr) return result;
  // The walker's path is restarted before the skill and range checks, so the returns that follow
  // also leave it without its old path.
  chara::MoveController* mover = RoutesRestartPath(chara->actor);
  const vmath::Vector3 from = RoutesPosition(chara->actor);
  result.end = from;
  const datatable::SkillParam* move = chara->FindSkill(kRoutesMoveSkill);
  if (move == nullptr) return result;
  const float range = RoutesMoveRange(chara);
  const float t = RoutesPlanar(from, position);
  if (RoutesIsMoveLine(move) || range <= 0.0f || t <= 0.0f) {
    // Standing exactly on the destination counts as the same position even for a chara that has no
    // range to walk.
    if (t <= 0.0f) result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  Manager::ResetRouteWork(context);
  context.goal = path->FindNearestNodeInCircle(from, area->GetRadius(), position, context);
  if (context.goal == nullptr) return result;
  if (RoutesPlanarSqr(path->GetNodePosition(*context.goal), from) <= kRoutesGoalNodeSqr) {
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  context.start = path->FindNearestReachableNode(from, context, turnAreaInfo.heightTolerance);
  if (context.start == nullptr) return result;
  // Only requests of kind 1 can pass, and then only where the chara can stand on the node; other
  // kinds are refused. SetupMoveRoute answers those with a direct-move test instead.
  context.checker = [chara](const RoutesPath::Context::CheckArg& arg) {
    return arg.kind == 1 && chara->CanStandPosition(arg.path->GetNodePosition(*arg.node), kRoutesCheckMask, 0.0f,
                                                    false, false);
  };
  const int32_t found = path->FindPath(context, range);
  context.checker = nullptr;
  std::vector<vmath::Vector3> points;
  // A same-node answer comes through here too. It may bring no nodes; then the mover's path stays
  // empty, the direction is taken from the walker's own position and the route ends where it
  // began.
  if (found != RoutesPath::kPathNone) {
    RoutesCollectNodes(*path, context, points);
    if (mover != nullptr) {
      for (const vmath::Vector3& point : points) mover->path.AddPoint(point);
      mover->direction = RoutesEndDirection(points.empty() ? from : points.back(), position);
    }
  }
  return RoutesAnswer(found, context, *path, points, from);
}

// Unlike SetupCloseMoveRoute this asks for neither the move skill nor the chara's movement range;
// the search is held to kRoutesMoveRadius. It also accepts an actor that has no battle chara, for
// which it installs no checker.
FindRouteResult Manager::SetupMoveRoute(const chara::Actor* actor, const vmath::Vector3& position,
                                        const chara::Actor* avoid) {
  RoutesPath::Context& context = routeContext;
  FindRouteResult result;
  if (actor == nullptr) return result;
  const vmath::Vector3 from = RoutesPosition(actor);
  result.end = from;
  // A walker at its destination needs no grid; outside a turn battle any other walk fails.
  if (RoutesPlanarSqr(from, position) <= kRoutesArrivedSqr) {
    RoutesRestartPath(actor);
    result.kind = FindRouteResult::kSamePosition;
    return result;
  }
  const RoutesPath* path = turnAreaInfo.path;
  // Without a path the walker's present movement is left as it was, since its path is restarted
  // only after this check.
  if (path == nullptr) return result;
  chara::MoveController* mover = RoutesRestartPath(actor);
  Manager::ResetRouteWork(context);
  bool reachedDirect = false;
  if (const Chara* chara = actor->battleChara) {
    context.checker = [chara, avoid, position, &reachedDirect](const RoutesPath::Context::CheckArg& arg) {
      const vmath::Vector3 at = arg.path->GetNodePosition(*arg.node);
      if (arg.kind == 1) return chara->CanStandPosition(at, kRoutesCheckMask, 0.0f, false, false);
      // For kinds other than 1 the node passes when the chara can go straight from it to the
      // destination. One such success is remembered in `reachedDirect`, and the destination is
      // then added as the route's last point.
      if (!chara->CanMoveDirect(at, position, avoid, kRoutesCheckMask)) return false;
      reachedDirect = true;
      return true;
    };
  }
  context.goal = path->FindNearestNodeInCircle(position, 0.0f, from, context);
  context.start = path->FindNearestReachableNode(from, context, turnAreaInfo.heightTolerance);
  const int32_t found = path->FindPath(context, kRoutesMoveRadius);
  // The checker holds a reference to the local `reachedDirect`, while the context outlives this
  // call. It has to be removed before returning, or a later search would write through a dead
  // reference.
  context.checker = nullptr;
  std::vector<vmath::Vector3> points;
  if (found != RoutesPath::kPathNone) {
    RoutesCollectNodes(*path, context, points);
    // Without a direct move the route stops at its last node, which may lie short of the
    // destination.
    if (reachedDirect) points.push_back(position);
    if (mover != nullptr) {
      for (const vmath::Vector3& point : points) mover->path.AddPoint(point);
      // The walker ends up turned towards `avoid`, not towards its destination; without `avoid`
      // the direction is not set here.
      if (avoid != nullptr) mover->direction = RoutesEndDirection(points.empty() ? from : points.back(), RoutesPosition(avoid));
    }
  }
  return RoutesAnswer(found, context, *path, points, from);
}

void Manager::SetRouteCellRange(vrx::SceneNavigationPath::Context& context) const {
  if (const TurnAreaActor* area = Chara::GetBattleArea()) {
    const TurnAreaInfo& info = area->GetInfo();
    context.minCellX = info.minX;
    context.minCellZ = info.minZ;
    context.maxCellX = info.maxX;
    context.maxCellZ = info.maxZ;
    return;
  }
  const RoutesPath* path = turnAreaInfo.path;
  // With neither an area nor a path the context keeps the cell range it had.
  if (path == nullptr) return;
  // The inner max keeps the upper bound at 0 or more: a grid of width 0 would otherwise give
  // std::clamp the bounds 0 and -1, which is undefined.
  const auto clampX = [path](float x) { return std::clamp(path->GetCellX(x), 0, std::max(path->GetWidth() - 1, 0)); };
  const auto clampZ = [path](float z) { return std::clamp(path->GetCellZ(z), 0, std::max(path->GetDepth() - 1, 0)); };
  const int32_t x0 = clampX(turnAreaCenter.x - kRoutesHalfRange);
  const int32_t x1 = clampX(turnAreaCenter.x + kRoutesHalfRange);
  const int32_t z0 = clampZ(turnAreaCenter.z - kRoutesHalfRange);
  const int32_t z1 = clampZ(turnAreaCenter.z + kRoutesHalfRange);
  // The corners are sorted after the conversion, so the range holds whichever way the cell numbers
  // run along the axis: cells 40 and 12 give 12 to 40.
  context.minCellX = std::min(x0, x1);
  context.maxCellX = std::max(x0, x1);
  context.minCellZ = std::min(z0, z1);
  context.maxCellZ = std::max(z0, z1);
}

void Manager::MarkBattleObstacles() {
  const RoutesPath* path = turnAreaInfo.path;
  if (path == nullptr || Chara::GetBattleArea() == nullptr) return;
  // The old marks are wiped first, so this has to come before the marks of the charas' bodies,
  // which would be lost otherwise.
  path->ClearMarks(routeContext);
  const TurnAreaActor* area = Chara::GetBattleArea();
  fieldmap::NaviManager::MarkObstacleNodes(*path, routeContext, area->GetInfo().matrix.GetTranslation(),
                                           area->GetRadius());
}

// The sign of `clearance` picks the mode. With radii 0.5 for the chara and 0.8 for another, a
// negative clearance marks 1.3 around the other; a clearance of 1 marks 0.8 there and leaves the
// rest to the range marking at the end.
void Manager::PrepareMoveSearch(const Chara* chara, float clearance) {
  const RoutesPath* path = turnAreaInfo.path;
  if (path == nullptr || Chara::GetBattleArea() == nullptr) return;
  SetRouteCellRange(routeContext);
  MarkBattleObstacles();
  const float own = chara != nullptr ? chara->GetCollisionRadius() : 0.0f;
  if (clearance < 0.0f) path->MarkNodesInRange(routeContext, own);
  for (const Chara* other : charas) {
    // The searching chara is skipped, or its own body would block the nodes around it.
    if (other == nullptr || other == chara || other->actor == nullptr ||
        (other->actor->charaFlags & kRoutesNoPlaceFlags) != 0) {
      continue;
    }
    // Before a turn a node is taken where the chara's body would meet another's; before a search
    // for a free spot, where another body stands (the clearance follows).
    const float reach = other->GetCollisionRadius() + (clearance < 0.0f ? own : 0.0f);
    path->MarkNodesInRadius(routeContext, RoutesPosition(other->actor), reach);
  }
  // In this mode the range marking comes after the bodies, so that it works on their marks as well
  // as on those of the obstacles.
  if (clearance >= 0.0f) path->MarkNodesInRange(routeContext, clearance);
}

bool Manager::FindMoveLineEnd(const chara::Actor* user, const datatable::SkillParam* skill,
                              const chara::Actor* target, vmath::Vector3& aim) const {
  const Chara* chara = user != nullptr ? user->battleChara : nullptr;
  if (chara == nullptr || skill == nullptr) return false;
  const vmath::Vector3 from = RoutesPosition(user);
  // `aim` is both input and output: without a target it gives the point to pass through, and it is
  // changed only when a spot is found.
  const vmath::Vector3 through = target != nullptr ? RoutesPosition(target) : aim;
  float dx = through.x - from.x;
  float dz = through.z - from.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  // With both at the same ground position there is no direction to extend, and the division below
  // needs a distance above zero.
  if (distance <= 0.0f) return false;
  dx /= distance;
  dz /= distance;
  // The line is never shorter than the way to the target. A skill value of 6 at distance 4 tries
  // lengths from 6 downwards in steps of 0.05 while they are at least 4; a value of 3 tries only
  // 4.
  const float reach = skill->value36 > distance ? skill->value36 : distance;
  const uint32_t mask = Chara::kMaskStand |
                        ((skill->targetShape & Chara::kShapeNoNavigationTest) == 0 ? Chara::kMaskCharas : 0u);
  for (float length = reach; length >= distance; length -= 0.05f) {
    // The nine directions are tried before the line is shortened, so a long line turned by up to
    // 40 degrees is preferred to a shorter straight one.
    for (int32_t turn = 0; turn <= 8; ++turn) {
      // 0, +10, -10, +20, -20 ... degrees.
      const float angle = static_cast<float>((turn + 1) / 2 * 10) * kRoutesDegree * ((turn % 2) != 0 ? 1.0f : -1.0f);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      // The direction is turned about the vertical axis, and the end is tested at the height of
      // the point passed through, not at the user's.
      const vmath::Vector3 end(from.x + (dx * c + dz * s) * length, through.y, from.z + (dz * c - dx * s) * length);
      if (chara->CanStandPosition(end, mask, 0.0f, false, false)) {
        aim = end;
        return true;
      }
    }
  }
  return false;
}

bool Manager::FindMovePosition(const Chara* chara, float clearance, const vmath::Vector3& centre, float minDistance,
                               float maxDistance, vmath::Vector3* out, uint32_t flags) {
  const RoutesPath* path = turnAreaInfo.path;
  // The grid must have cells in both directions, because the clamps below use width - 1 and depth
  // - 1 as upper bounds.
  if (path == nullptr || Chara::GetBattleArea() == nullptr || path->GetWidth() <= 0 || path->GetDepth() <= 0) {
    return false;
  }
  PrepareMoveSearch(chara, clearance);
  std::vector<vmath::Vector3> candidates;
  candidates.reserve(kRoutesFirstCandidates);
  // This scales the points per ring to the size of the search. At r = 5 a maxDistance of 8 gives
  // 60 points, about 0.5 apart; at r = 20 a maxDistance of 60 gives 30 points, about 4.2 apart. A
  // ring has at least 8.
  const float k = maxDistance > 50.0f ? 0.25f : (maxDistance < 10.0f ? 2.0f : 1.0f);
  // Rings lie 1 apart. The extra 15 is used only while no candidate has turned up: from 0 to 3 the
  // rings are 1, 2 and 3, and 4 to 17 follow if those are full. A radius of 0 is skipped, so the
  // centre itself is not offered.
  for (float r = minDistance; r < maxDistance + 15.0f; r += 1.0f) {
    if (r > 0.0f) {
      const float count = std::max(8.0f, std::ceil(6.0f * r) * k);
      const float step = kRoutesTwoPi / count;
      for (float s = 0.0f; s < kRoutesTwoPi; s += step) {
        const vmath::Vector3 point(centre.x - std::sin(s) * r, centre.y, centre.z + std::cos(s) * r);
        const int32_t x = std::clamp(path->GetCellX(point.x), 0, path->GetWidth() - 1);
        const int32_t z = std::clamp(path->GetCellZ(point.z), 0, path->GetDepth() - 1);
        const RoutesPath::Node* node = path->FindNode(x, centre.y, z, path->GetDefaultTolerance());
        // The marks come from PrepareMoveSearch above and stand for obstacles, bodies and
        // clearance; a marked node is passed over like a blocked one.
        if (node == nullptr || node->IsBlocked() || RoutesPath::GetMark(routeContext, *node) != 0) continue;
        // The candidate keeps the ring point's own ground position and takes just the height from
        // the node, so it is not snapped to the grid.
        candidates.emplace_back(point.x, node->height, point.z);
        // With no maxDistance one free point is enough; the ring loop then ends as well, and that
        // point is the only candidate.
        if (maxDistance <= 0.0f) break;
      }
    }
    // The test follows the ring, so maxDistance is no strict limit: from 0.5 to 3 the rings are
    // 0.5, 1.5, 2.5 and 3.5, and the last one still adds its points.
    if (r >= maxDistance && !candidates.empty()) break;
  }
  // This return also protects the remainder by the list's size and the access to the first
  // candidate below.
  if (candidates.empty()) return false;
  size_t chosen = 0;
  if ((flags & 0x3u) != 0) {
    // Bit 0 the nearest, else bit 1 the farthest; the first of equals.
    const bool nearest = (flags & 0x1u) != 0;
    for (size_t i = 1; i < candidates.size(); ++i) {
      const float d = RoutesPlanarSqr(candidates[i], centre);
      const float best = RoutesPlanarSqr(candidates[chosen], centre);
      if (nearest ? d < best : d > best) chosen = i;
    }
  } else {
    // A number is drawn only when neither bit is set, so the nearest and farthest choices do not
    // advance the draw. A draw of 17 among 5 candidates picks index 2.
    chosen = Draw() % candidates.size();
  }
  // A caller that only needs to know whether there is a spot can pass null.
  if (out != nullptr) *out = candidates[chosen];
  return true;
}

}  // namespace tenvo::battle
