/*
 * Lets go of what a steered chara holds: its route-search works and its picture of other charas.
 * Work ids go back through one helper that also marks them none, so reset and cancel can follow
 * each other without releasing an id twice. Candidate lists are emptied by their counts.
 */
#include "fieldmap/ai/fieldmap_ai_chara.h"

#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"

namespace tenvo::fieldmap {
namespace {

// Gives a pending route-search work back to the field's route-search manager and marks it none.
void ReleaseRouteWork(int32_t& request) {
  // Also keeps -1 from being cast to 4294967295 and handed over as a work id.
  if (request == AiChara::kNoRequest) return;
  Manager* field = Manager::GetInstance();
  if (field != nullptr && field->naviManager != nullptr) {
    field->naviManager->ReleaseWork(static_cast<uint32_t>(request));
  }
  // Marked none even without a manager to take it, so a stale id is not released later.
  request = AiChara::kNoRequest;
}

}  // namespace

void AiChara::WorkMove::Reset() {
  ReleaseRouteWork(routeRequest);
  ReleaseRouteWork(aheadRequest);
  const bool keptValid = targetPosValid;
  speed = 0.0f;
  approachScale = 0.7f;
  searchRadius = -1.0f;
  searchMinRadius = 0.0f;
  searchExtent = -1.0f;
  samplePos = vmath::Vector3(0.0f, 0.0f, 0.0f);
  sampleTimer = 0.0f;
  stuckCount = 0;
  standRadius = 0.0f;
  standDirMask = 0;
  aheadSegment = 0;
  requestedSegment = 0;
  aheadTimer = 0.0f;
  routePoints.RemoveAll();
  targetPos = vmath::Vector3(0.0f, 0.0f, 0.0f);
  targetPosValid = keptValid;
}

AiChara::~AiChara() {
  ClearCandidates();
}

bool AiChara::CancelRoute() {
  WorkMove* work = GetWorkMove();
  if (work == nullptr) return false;
  work->routePoints.RemoveAll();
  work->requestedSegment = 0;
  work->aheadTimer = 0.0f;
  work->aheadSegment = 0;
  // Comes before the early return, so a look-ahead search is dropped even when the result is
  // false.
  ReleaseRouteWork(work->aheadRequest);
  if (work->routeRequest == kNoRequest) return false;
  ReleaseRouteWork(work->routeRequest);
  return true;
}

void AiChara::ClearCandidates() {
  for (TargetCandidate& entry : partyCandidates) entry.attackerCount = 0;
  for (TargetCandidate& entry : monsterCandidates) entry.attackerCount = 0;
  // Old entries keep their pointers; readers must stop at the counts.
  partyCandidateCount = 0;
  monsterCandidateCount = 0;
  surroundSlotCount = 0;
}

void AiChara::RemoveTargetReferences(const chara::Actor* actor) {
  ClearCandidates();
  if (actor != nullptr && actor != target) return;
  targetId = kNoChrId;
  // Cleared even when it names another chara than the target.
  prevTargetId = kNoChrId;
  requestedTargetId = kNoChrId;
  target = nullptr;
}

}  // namespace tenvo::fieldmap
