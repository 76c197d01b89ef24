// Route searches of the AI charas: asking the field's route-search manager for a route over the
// navigation mesh, and turning a found route into the move controller's curve.
#include <algorithm>
#include <cmath>

#include "chara/chara_actor.h"
#include "chara/chara_move_controller.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"
#include "fieldmap/fieldmap_ai_chara.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_navi_manager.h"
#include "fieldmap/fieldmap_navigation_path_actor.h"

namespace tenvo::fieldmap {
namespace {

// Half the distance between the ends at which a route is no longer searched.
constexpr float kMaxRouteHalfDistance = 200.0f;
constexpr float kDefaultSearchExtent = 10.0f;
constexpr float kMinSearchExtent = 1.0f;
constexpr float kMaxSearchExtent = 50.0f;
constexpr uint32_t kRouteMoveFlags = 10;

NaviManager* FieldNaviManager() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->naviManager : nullptr;
}

// The route-search bits from the movement flags: bit 0 stays, bit 4 becomes bit 1, bits 1 and 2
// move up by one.
int32_t SearchFlags(uint32_t flags) {
  int32_t out = 0;
  if ((flags & 0x1u) != 0) out |= 0x1;
  if ((flags & 0x10u) != 0) out |= 0x2;
  if ((flags & 0x2u) != 0) out |= 0x4;
  if ((flags & 0x4u) != 0) out |= 0x8;
  return out;
}

// The cell of a world coordinate as the search window counts it, kept inside the mesh's cells.
int32_t WindowCentreCell(float world, float origin, float cell, int32_t cellCount) {
  const float at = std::ceil((world - origin - cell * 0.5f) / cell);
  if (!(at > 0.0f)) return 0;  // NaN too
  const float last = static_cast<float>(std::max(cellCount - 1, 0));
  return static_cast<int32_t>(std::min(at, last));
}

// Stops a running move of the chara: its wait Ani with the given blend, then the move ends.
void StopMoving(chara::Actor& actor, float blend) {
  chara::MoveController* mover = actor.moveController;
  if (mover == nullptr) return;
  constexpr uint32_t kPointOrCurve = chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT |
                                     chara::MoveController::MoveFlags::CHR_MOVE_FLAG_CURVE;
  if ((mover->flags & kPointOrCurve) != 0 && mover->aniMode != chara::MoveController::kAniModeNone) {
    actor.PlayAni(chara::Actor::ANI_THREAD_0, actor.IsArmed() ? "AniBtlWait" : "AniWait", blend, 1.0f, 0);
  }
  mover->Cancel();
}

}  // namespace

void AiChara::StartMove(uint32_t moveFlags) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || chara->moveController == nullptr || work == nullptr) return;
  // The status row's turn value is not read from the table yet, so the turn rate is left to the
  // move controller's own (0).
  const float turnSpeed = 0.0f;
  work->stuckCount = 0;
  chara->moveController->Move(std::max(1.0f, work->speed), CanTurn() ? turnSpeed : 0.0f, GetMoveAniMode(),
                              moveFlags);
}

int32_t AiChara::RequestRoute(const vmath::Vector3& from, const vmath::Vector3& to, uint32_t flags) {
  const NavigationPathActor* actor = GetNavigationPath();
  const vrx::SceneNavigationPath* mesh = actor != nullptr ? actor->navigationPath : nullptr;
  WorkMove* work = GetWorkMove();
  NaviManager* navi = FieldNaviManager();
  if (mesh == nullptr || work == nullptr || navi == nullptr) return kNoRequest;
  const float half = vmath::Length(to - from) * 0.5f;
  if (!(half < kMaxRouteHalfDistance)) return kNoRequest;
  const vmath::Vector3 middle = (from + to) * 0.5f;
  const float extent = work->searchExtent < 0.0f
                           ? kDefaultSearchExtent
                           : std::clamp(work->searchExtent, kMinSearchExtent, kMaxSearchExtent);
  const float cell = mesh->GetCellSize();
  if (!(cell > 0.0f)) return kNoRequest;
  const int32_t n = static_cast<int32_t>(std::ceil((half + extent) / cell));
  const vmath::Vector3& origin = mesh->GetBoundsMin();
  const int32_t cx = WindowCentreCell(middle.x, origin.x, cell, mesh->GetWidth());
  const int32_t cz = WindowCentreCell(middle.z, origin.z, cell, mesh->GetDepth());
  const float radius = work->searchRadius < 0.0f && chara != nullptr ? chara->GetCollisionRadius()
                                                                     : work->searchRadius;
  const float minRadius = std::max(0.0f, std::min(work->searchMinRadius, radius));
  const uint32_t id = navi->RequestRoute(mesh, chara, radius, minRadius, from, to, SearchFlags(flags), cx - n, cx + n,
                                         cz - n, cz + n);
  return id == NaviManager::kNoWork ? kNoRequest : static_cast<int32_t>(id);
}

bool AiChara::StartRouteSearch(const vmath::Vector3& goal, uint32_t flags) {
  WorkMove* work = GetWorkMove();
  if (chara == nullptr || work == nullptr) return false;
  CancelRoute();
  StopMoving(*chara, 0.0f);
  work->routeRequest = RequestRoute(chara->GetTransform()->position, goal, flags);
  return work->routeRequest != kNoRequest;
}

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
  if (result.result != vrx::SceneNavigationPath::kPathFound && result.result != vrx::SceneNavigationPath::kPathCut) {
    CancelRoute();
    return kMoveDone;
  }
  if (chara != nullptr && chara->moveController != nullptr && result.context != nullptr && result.path != nullptr) {
    chara::MoveController& mover = *chara->moveController;
    mover.ResetPath(false);
    const vrx::SceneNavigationPath::Context& context = *result.context;
    // The found entry stands on the start node; its parents lead to the goal. Each entry is
    // visited at most once however the links were made.
    uint64_t left = context.entries.GetCount() + 1;
    for (const vrx::SceneNavigationPath::Context::Entry* entry = context.result; entry != nullptr && left > 0;
         --left) {
      if (entry->node != nullptr) mover.path.AddPoint(result.path->GetNodePosition(*entry->node));
      entry = entry->parent >= 0 && static_cast<uint64_t>(entry->parent) < context.entries.GetCount()
                  ? &context.entries[static_cast<uint64_t>(entry->parent)]
                  : nullptr;
    }
    mover.currentPath = &mover.path;
  }
  CancelRoute();
  StartMove(kRouteMoveFlags);
  return kMoveDone;
}

}  // namespace tenvo::fieldmap
