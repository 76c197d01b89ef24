// Route searches of the AI charas: asking the field's route-search manager for a route over the
// navigation mesh, turning a found route into the move controller's curve and keeping it fresh,
// and the straight walk to the target that falls back on a route when the way is blocked.
#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"
#include "core/math/vrx_math.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"

namespace tenvo::fieldmap {
namespace {

// Half the distance between the ends at which a route is no longer searched.
constexpr float kMaxRouteHalfDistance = 200.0f;
constexpr float kDefaultSearchExtent = 10.0f;
constexpr float kMinSearchExtent = 1.0f;
constexpr float kMaxSearchExtent = 50.0f;
constexpr uint32_t kRouteMoveFlags = 10;
// The route flags plus bit 0x80 (10 + 128), for a curve that replaces one the chara is already
// following.
constexpr uint32_t kSpliceMoveFlags = 138;
constexpr float kStartTurnScale = 8.0f;
// Seconds between two look-ahead requests.
constexpr float kAheadInterval = 0.2f;
// Distance along the curve before the look-ahead asks at all.
constexpr float kAheadMinTravel = 2.0f;
constexpr float kWalkTurnRate = 0.25f;
constexpr float kNonLeadMonsterSpeedScale = 0.7f;
constexpr int32_t kApproachStagger = 8;

NaviManager* FieldNaviManager() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->naviManager : nullptr;
}

// The route-search bits from the movement flags: bit 0 stays, bit 4 becomes bit 1, bits 1 and 2
// move up by one.
int32_t SearchFlags(uint32_t flags) {
  // Bits outside these four are dropped. For example 0x13 has bits 0, 1 and 4 set and becomes 0x1
  // + 0x4 + 0x2 = 0x7.
  int32_t out = 0;
  if ((flags & 0x1u) != 0) out |= 0x1;
  if ((flags & 0x10u) != 0) out |= 0x2;
  if ((flags & 0x2u) != 0) out |= 0x4;
  if ((flags & 0x4u) != 0) out |= 0x8;
  return out;
}

// The cell of a world coordinate as the search window counts it, kept inside the mesh's cells.
int32_t WindowCentreCell(float world, float origin, float cell, int32_t cellCount) {
  // Rounds to the nearest cell step, halves going down: with origin 0 and cell 1, 2.5 gives 2 and
  // 2.7 gives 3. The limits are applied while the value is still a float, because converting one
  // that does not fit an int32_t is undefined.
  const float at = std::ceil((world - origin - cell * 0.5f) / cell);
  if (!(at > 0.0f)) return 0;  // NaN too
  const float last = static_cast<float>(std::max(cellCount - 1, 0));
  return static_cast<int32_t>(std::min(at, last));
}

// Calls `visit` with the world position of every node of a found route, start node first. Each
// entry is visited at most once however the links were made.
template <typename Visit>
void ForEachRouteNode(const NaviManager::Result& result, Visit visit) {
  if (result.context == nullptr || result.path == nullptr) return;
  const vrx::SceneNavigationPath::Context& context = *result.context;
  // One more than the entry count is enough for any chain without a loop, so a parent link that
  // leads back cannot hang the walk. An entry with no node is skipped, but its parent is still
  // followed.
  uint64_t left = context.entries.GetCount() + 1;
  for (const vrx::SceneNavigationPath::Context::Entry* entry = context.result; entry != nullptr && left > 0; --left) {
    if (entry->node != nullptr) visit(result.path->GetNodePosition(*entry->node));
    entry = entry->parent >= 0 && static_cast<uint64_t>(entry->parent) < context.entries.GetCount()
                ? &context.entries[static_cast<uint64_t>(entry->parent)]
                : nullptr;
  }
}

bool IsRoute(const NaviManager::Result& result) {
  return result.result == vrx::SceneNavigationPath::kPathFound || result.result == vrx::SceneNavigationPath::kPathCut;
}

}  // namespace

void AiChara::StopMove(float blend) {
  if (chara == nullptr) return;
  chara::MoveController* mover = chara->moveController;
  if (mover == nullptr) return;
  constexpr uint32_t kPointOrCurve = chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT |
                                     chara::MoveController::MoveFlags::CHR_MOVE_FLAG_CURVE;
  // The flags and animation mode are read before Cancel ends the move. Only a point or curve move
  // that plays its own animation needs the wait animation to replace it.
  if ((mover->flags & kPointOrCurve) != 0 && mover->aniMode != chara::MoveController::kAniModeNone) {
    chara->PlayAni(chara::Actor::ANI_THREAD_0, chara->IsArmed() ? kAniBtlWait : kAniWait, blend, 1.0f, 0);
  }
  mover->Cancel();
}

void AiChara::StartMove(uint32_t moveFlags) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || chara->moveController == nullptr || work == nullptr) return;
  // A chara that may not turn still starts moving, with a turn speed of 0. The speed comes from
  // work->speed, so callers set that beforehand; values under 1 are raised to 1.
  const float turnSpeed = CanTurn() ? kStartTurnScale * GetTurnSpeed() : 0.0f;
  work->stuckCount = 0;
  chara->moveController->Move(std::max(1.0f, work->speed), turnSpeed, GetMoveAniMode(), moveFlags);
}

// Asks for a route inside a square window of cells centred midway between the ends. Returns the
// request id, or kNoRequest when the mesh, work data or manager is absent, the ends are too far
// apart, or the manager takes no work.
int32_t AiChara::RequestRoute(const vmath::Vector3& from, const vmath::Vector3& to, uint32_t flags) {
  const NavigationPathActor* actor = GetNavigationPath();
  const vrx::SceneNavigationPath* mesh = actor != nullptr ? actor->navigationPath : nullptr;
  WorkMove* work = GetWorkMove();
  NaviManager* navi = FieldNaviManager();
  if (mesh == nullptr || work == nullptr || navi == nullptr) return kNoRequest;
  const float half = vmath::Length(to - from) * 0.5f;
  // Written as a negated comparison so that a NaN distance is refused too; ends 400 or more apart
  // are not searched.
  if (!(half < kMaxRouteHalfDistance)) return kNoRequest;
  const vmath::Vector3 middle = (from + to) * 0.5f;
  // A negative extent selects the default of 10; any other value is held between 1 and 50.
  const float extent = work->searchExtent < 0.0f
                           ? kDefaultSearchExtent
                           : std::clamp(work->searchExtent, kMinSearchExtent, kMaxSearchExtent);
  const float cell = mesh->GetCellSize();
  if (!(cell > 0.0f)) return kNoRequest;
  // The window reaches past both ends by the extent. With ends 20 apart, extent 10 and cell 0.5, n
  // is (10 + 10) / 0.5 = 40, so it runs 40 cells to each side of the middle.
  const int32_t n = static_cast<int32_t>(std::ceil((half + extent) / cell));
  const vmath::Vector3& origin = mesh->GetBoundsMin();
  const int32_t cx = WindowCentreCell(middle.x, origin.x, cell, mesh->GetWidth());
  const int32_t cz = WindowCentreCell(middle.z, origin.z, cell, mesh->GetDepth());
  const float radius = work->searchRadius < 0.0f && chara != nullptr ? chara->GetCollisionRadius()
                                                                     : work->searchRadius;
  // The minimum may not exceed the radius: 0.8 asked for with a radius of 0.5 becomes 0.5. It is
  // never negative.
  const float minRadius = std::max(0.0f, std::min(work->searchMinRadius, radius));
  const uint32_t id = navi->RequestRoute(mesh, chara, radius, minRadius, from, to, SearchFlags(flags), cx - n, cx + n,
                                         cz - n, cz + n);
  return id == NaviManager::kNoWork ? kNoRequest : static_cast<int32_t>(id);
}

bool AiChara::StartRouteSearch(const vmath::Vector3& goal, uint32_t flags) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || work == nullptr) return false;
  // The old route is dropped before the new id is stored, so the cancel cannot hit the request
  // made below.
  CancelRoute();
  StopMove(0.0f);
  work->routeRequest = RequestRoute(chara->GetTransform()->position, goal, flags);
  return work->routeRequest != kNoRequest;
}

// Unlike RequestRoute, the window is centred on the point itself and its size comes from
// windowReach alone: a reach of 3 with cell 0.5 gives 6 cells to each side.
int32_t AiChara::RequestStandPoint(const vmath::Vector3& point, float searchDistance, float minDistance,
                                   float windowReach) {
  const NavigationPathActor* actor = GetNavigationPath();
  const vrx::SceneNavigationPath* mesh = actor != nullptr ? actor->navigationPath : nullptr;
  NaviManager* navi = FieldNaviManager();
  if (mesh == nullptr || navi == nullptr || chara == nullptr) return kNoRequest;
  const float cell = mesh->GetCellSize();
  const float cells = std::ceil(windowReach / cell);
  // A zero cell size has only made the division above infinite or NaN by now; both are turned away
  // here, before the conversion to an integer.
  if (!(cell > 0.0f) || !(cells >= 0.0f)) return kNoRequest;
  // The manager clamps the window to the mesh; the bound only keeps the cell numbers finite.
  const int32_t n = static_cast<int32_t>(std::min(cells, 65536.0f));
  const vmath::Vector3& origin = mesh->GetBoundsMin();
  const int32_t cx = WindowCentreCell(point.x, origin.x, cell, mesh->GetWidth());
  const int32_t cz = WindowCentreCell(point.z, origin.z, cell, mesh->GetDepth());
  const uint32_t id =
      navi->RequestStandPoint(mesh, chara, point, 0.0f, searchDistance, minDistance, cx - n, cx + n, cz - n, cz + n);
  return id == NaviManager::kNoWork ? kNoRequest : static_cast<int32_t>(id);
}

// Polls the request left by StartRouteSearch and, once a route is there, starts the chara along
// it. kMoveWaiting means the result is not ready. kMoveDone says that the search is over, which
// covers both a started curve and a result that is neither a failure nor a route.
int32_t AiChara::UpdateRouteSearch() {
  WorkMove* work = GetWorkMove();
  NaviManager* navi = FieldNaviManager();
  if (work == nullptr || work->routeRequest == kNoRequest || navi == nullptr) return kMoveNothing;
  NaviManager::Result result;
  if (!navi->GetResult(static_cast<uint32_t>(work->routeRequest), &result)) return kMoveWaiting;
  if (result.result <= vrx::SceneNavigationPath::kPathNone) {
    VRX_LOG(0, "failed search route");
    CancelRoute();
    return kMoveStarted;
  }
  if (!IsRoute(result)) {
    CancelRoute();
    return kMoveDone;
  }
  if (chara != nullptr && chara->moveController != nullptr && result.context != nullptr && result.path != nullptr) {
    chara::MoveController& mover = *chara->moveController;
    // The node positions are copied into the mover's own path while the request is still held,
    // because the result refers to its context by pointer; CancelRoute follows after that.
    mover.ResetPath(false);
    ForEachRouteNode(result, [&mover](const vmath::Vector3& p) { mover.path.AddPoint(p); });
    mover.currentPath = &mover.path;
  }
  CancelRoute();
  StartMove(kRouteMoveFlags);
  return kMoveDone;
}

// Keeps a running curve aimed at a moving target. While the chara is in one segment, a newer route
// is requested from the next control point; when the chara reaches that point and the route is
// ready, it replaces the rest of the curve. Nothing happens while a full route search is pending.
void AiChara::UpdateRouteAhead(float dt, uint32_t flags) {
  WorkMove* work = GetWorkMove();
  NaviManager* navi = FieldNaviManager();
  if (chara == nullptr || chara->moveController == nullptr || work == nullptr || navi == nullptr) return;
  chara::MoveController& mover = *chara->moveController;
  if (!mover.IsMoving() || (mover.flags & chara::MoveController::MoveFlags::CHR_MOVE_FLAG_CURVE) == 0) return;
  if (work->routeRequest != kNoRequest) return;
  const auto& points = mover.path.CtrlPoints;
  if (points.GetCount() < 3) {
    CancelRoute();
    return;
  }
  NaviManager::Result result;
  if (work->aheadRequest != kNoRequest && navi->GetResult(static_cast<uint32_t>(work->aheadRequest), &result)) {
    // The request is released whatever its outcome, but the stored points are replaced only by a
    // usable route, and they are copied before the release.
    if (IsRoute(result) && result.context != nullptr && result.context->result != nullptr) {
      work->routePoints.RemoveAll();
      ForEachRouteNode(result, [work](const vmath::Vector3& p) { work->routePoints.PushBack(vmath::Vector4(p, 0.0f)); });
    }
    navi->ReleaseWork(static_cast<uint32_t>(work->aheadRequest));
    work->aheadRequest = kNoRequest;
  }

  // The segment the chara is in: points passed along the travelled distance, less one.
  int32_t segment = -1;
  float sum = 0.0f;
  for (uint64_t i = 0; i < points.GetCount(); ++i) {
    ++segment;
    sum += points[i].curve_dist;
    // With curve distances 3, 4 and 5 and a travelled distance of 5, the sums are 3 and then 7, so
    // the segment is 1. Beyond the end of the curve it stays at the last point.
    if (sum > mover.pathPosition) break;
  }
  if (segment < 0) return;
  const int32_t pointCount = static_cast<int32_t>(points.GetCount());
  if (segment > 0 && work->aheadSegment < segment) {
    // The swap is made on entering a new segment, and only if the stored route was requested for
    // that segment: it begins at the control point just reached, so elsewhere the curve would
    // jump.
    if (!work->routePoints.IsEmpty() && segment < pointCount - 1 && work->requestedSegment == segment) {
      // The rest of the curve becomes the newer route, taken before CancelRoute empties it.
      mover.ResetPath(false);
      for (uint64_t i = 0; i < work->routePoints.GetCount(); ++i) {
        const vmath::Vector4& p = work->routePoints[i];
        mover.path.AddPoint(vmath::Vector3(p.x, p.y, p.z));
      }
      mover.currentPath = &mover.path;
      const vmath::Vector4 last = work->routePoints[work->routePoints.GetCount() - 1];
      CancelRoute();
      work->targetPos = vmath::Vector3(last.x, last.y, last.z);
      work->targetPosValid = true;
      // A full timer lets the next request go out as soon as the other conditions hold, without
      // another wait.
      work->aheadTimer = kAheadInterval;
      StartMove(kSpliceMoveFlags);
    }
  } else if (work->aheadRequest == kNoRequest && segment + 1 < pointCount && mover.pathPosition >= kAheadMinTravel &&
             work->aheadTimer >= kAheadInterval) {
    vmath::Vector3 approach;
    if (GetApproachPos(&approach, 0.0f)) {
      vmath::Vector3 known;
      // The approach point is compared with the end of the newest route: the stored one if it is
      // meant for the next segment, otherwise the goal being walked to now. A shift of up to 1
      // unit is not worth a new search.
      if (work->requestedSegment == segment + 1 && !work->routePoints.IsEmpty()) {
        const vmath::Vector4& last = work->routePoints[work->routePoints.GetCount() - 1];
        known = vmath::Vector3(last.x, last.y, last.z);
      } else {
        known = ReadTargetPos();
      }
      if (vmath::LengthSqr(approach - known) > 1.0f) {
        work->aheadTimer = 0.0f;
        work->requestedSegment = segment + 1;
        // Starts at the next control point, not at the chara, which will have moved on by the time
        // the answer arrives.
        work->aheadRequest = RequestRoute(points[static_cast<uint64_t>(segment + 1)].Position(), approach, flags);
      }
    }
  }
  if (work->aheadTimer < kAheadInterval) work->aheadTimer += dt;
  work->aheadSegment = segment;
}

// Walks straight at the approach point by moving the transform itself, and starts a route search
// when a line test finds the way blocked. After kMoveSearchStarted the request is in routeRequest,
// where UpdateRouteSearch picks it up.
int32_t AiChara::MoveToTarget(float dt, bool restart, uint32_t flags) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || work == nullptr) return kMoveNothing;
  if (restart) {
    StopMove(kStopBlend);
    work->targetPosValid = false;
    approachTime = 0.0f;
  }
  if (CanSeeTarget(kCheckRange)) {
    StopMove(kStopBlend);
    return kMoveDone;
  }
  approachTime += dt;
  bool blocked = false;
  // The approach point and line test are renewed on a restart and on every eighth stagger tick;
  // calls in between reuse targetPos and leave `blocked` false.
  if (restart || GetStaggerTick() % kApproachStagger == 0) {
    vmath::Vector3 approach;
    if (!GetApproachPos(&approach, 0.0f)) return kMoveNothing;
    work->speed = GetMoveSpeed(&approach);
    // A speed of 4 becomes 2.8 for a monster that is not the lead attacker; the floor of 1 is
    // applied further down.
    if (isMonster && !isLeadAttacker) work->speed *= kNonLeadMonsterSpeedScale;
    blocked = IsHitLine(chara->GetTransform()->position, approach, chara, chara->GetCollisionRadius(), 0, nullptr);
    work->targetPos = approach;
    work->targetPosValid = true;
    // Clearing this lets the call get past the kMoving return below and reach the route search,
    // even if the walk had already begun.
    if (blocked) moveStarted = 0;
  }
  if (!work->targetPosValid) return kMoveNothing;

  const float speed = std::max(1.0f, work->speed);
  const vmath::Vector3 from = chara->GetTransform()->position;
  if (chara->moveController != nullptr) chara->moveController->SelectLocomotionAni(GetMoveAniMode(), speed, false);
  chara->TurnTowards(work->targetPos - from, kWalkTurnRate, dt, vrx::kPi);
  // The step follows the facing, not the line to the goal, so the chara walks an arc while it is
  // still turning. At speed 3 and dt 0.02 it advances 0.06.
  chara->GetTransform()->position = from + chara->GetFacing() * (speed * dt);

  if (moveStarted != 0) return kMoving;
  if (!blocked) {
    moveStarted = 1;
    return kMoveStarted;
  }
  // Both kMoveNoRoute returns leave moveStarted at 0, so the next call does not count the walk as
  // begun.
  if (GetNavigationPath() == nullptr) return kMoveNoRoute;
  if (!StartRouteSearch(work->targetPos, flags)) return kMoveNoRoute;
  moveStarted = 1;
  return kMoveSearchStarted;
}

}  // namespace tenvo::fieldmap
