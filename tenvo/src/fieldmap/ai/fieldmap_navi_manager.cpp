/*
 * Searches a navigation mesh for routes, escape spots and standing spots, on background threads
 * or, without them, on the thread that calls RunQueuedWorks. A request takes a slot from a fixed
 * pool, copies the shapes of nearby obstacles into it and queues it. A search thread takes the
 * oldest entry, marks those shapes in the work's own context and searches outside the lock. The
 * requester polls GetResult with its index and hands the slot back with ReleaseWork. One mutex
 * guards the queue, the work states and the running and hold counts.
 */
#include "fieldmap/ai/fieldmap_navi_manager.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_bvh.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/thread/vrx_clock.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "platform/plat_thread.h"

namespace tenvo::fieldmap {

namespace {

using Node = vrx::SceneNavigationPath::Node;

// Object flags of map objects that the searches ignore.
constexpr uint32_t kFlagIgnoredObject = 0xA00;
// Chara flags of charas the searches ignore.
constexpr uint32_t kCharaFlagsIgnored = 0x87;

// Whether the node's cell lies in the search's window (the whole path without one).
bool InSearchWindow(const vrx::SceneNavigationPath::Context& context, const Node& node) {
  // Both ends are inclusive. PrepareContext gives a work without a window the range -1 to
  // INT32_MAX, so the same comparison serves both cases.
  const int32_t x = node.GetCellX();
  const int32_t z = node.GetCellZ();
  return x >= context.minCellX && x <= context.maxCellX && z >= context.minCellZ && z <= context.maxCellZ;
}

// Whether the chara's kind is one of `avoidFlags`.
bool IsAvoided(uint32_t kind, int32_t avoidFlags) {
  // The flags are tested bit by bit: 0x3 names NPCs and monsters. A kind without a case here is
  // not avoided, whatever the flags hold.
  switch (kind) {
    case chara::kCharaKindNpc:
      return (avoidFlags & NaviManager::kAvoidNpc) != 0;
    case chara::kCharaKindMonster:
      return (avoidFlags & NaviManager::kAvoidMonster) != 0;
    case chara::kCharaKindPlayer:
      return (avoidFlags & NaviManager::kAvoidPlayer) != 0;
    case chara::kCharaKindPartyMember:
      return (avoidFlags & NaviManager::kAvoidPartyMember) != 0;
    default:
      return false;
  }
}

vmath::Vector3 PositionOf(const chara::Actor* chara) {
  return const_cast<chara::Actor*>(chara)->GetTransform()->position;
}

// The unit vector from `from` to `to`; the plain difference when they coincide.
vmath::Vector3 Direction(const vmath::Vector3& from, const vmath::Vector3& to) {
  // Returning the zero difference avoids a division by zero. In FindEscapePos it makes the dot
  // product 0, which the "< 0" test lets through.
  const vmath::Vector3 d = to - from;
  const float length = vmath::Length(d);
  return length > 0.0f ? d / length : d;
}

// Compares with the cube around the sphere, so it can accept a box the sphere itself misses. For a
// box from 0 to 1 on each axis, a centre of (1.8, 1.8, 0.5) and radius 1 it returns true, though
// the nearest edge is about 1.13 away. For the obstacle search that only means one shape more to
// mark.
bool Overlaps(const vrx::collision::AABB& box, const vmath::Vector3& centre, float radius) {
  return box.min.x <= centre.x + radius && box.max.x >= centre.x - radius && box.min.y <= centre.y + radius &&
         box.max.y >= centre.y - radius && box.min.z <= centre.z + radius && box.max.z >= centre.z - radius;
}

}  // namespace

NaviManager::NaviManager(bool startThreads) : threaded_(startThreads) {
  if (!startThreads) return;
  for (uint32_t i = 0; i < kThreadCount; ++i) {
    vrx::ThreadStartParam param;
    // The index is captured by value because the thread outlives this loop's variable. ThreadMain
    // uses it to pick its own event and its own bit in busyMask_.
    param.body = [this, i] { ThreadMain(i); };
    param.name = "RouteSearch";
    param.affinityMask = vrx::MakeThreadAffinityMask(32);
    param.priorityCode = plat::kThreadPriorityBelowNormal;
    threads_[i].Start(param);
  }
}

NaviManager::~NaviManager() {
  {
    plat::ScopedLock lock(mutex_);
    // The flag is raised before the events, so a woken thread finds it set. A thread whose busy
    // bit is already set gets no event: it looks at the flag again after its current work. Running
    // searches are not cancelled here, so Join lasts until they end.
    stopRequested_.store(true);
    for (uint32_t i = 0; i < kThreadCount; ++i) {
      const uint32_t bit = 1u << i;
      if ((busyMask_.fetch_or(bit) & bit) == 0) events_[i].Set();
    }
  }
  for (vrx::Thread& thread : threads_) thread.Join();
  // The threads have been joined, so the queue and the works can be cleared without the lock.
  requestCount_ = 0;
  for (Worker& work : works_) FreeWork(work);
}

// Finding a free slot and marking it taken happen under one lock, so two requesters can't get the
// same one. Until it is queued no search thread knows the slot, and the requester fills it without
// the lock. Fields not reset here, such as start, goal, kind and the radii, keep their former
// values: each request must set those its search reads.
uint32_t NaviManager::AllocWork() {
  {
    plat::ScopedLock lock(mutex_);
    for (uint32_t i = 0; i < kWorkCount; ++i) {
      Worker& work = works_[i];
      if (work.state != kStateFree) continue;
      work.path = nullptr;
      work.keepAway = 0.0f;
      work.avoidFlags = 0;
      work.minX = work.maxX = work.minZ = work.maxZ = -1;
      work.releaseRequested = false;
      work.obstacles.RemoveAll();
      work.threats.RemoveAll();
      work.result = 0;
      work.state = kStateTaken;
      return i;
    }
  }
  // Logged outside the lock.
  VRX_LOG(2, kMessageNoRouteWork);
  return kNoWork;
}

// Except in the destructor, the caller holds mutex_. The work must be neither queued nor running,
// since its context and obstacle list are emptied here. Pointers that GetResult gave out for this
// slot no longer lead to a usable result afterwards.
void NaviManager::FreeWork(Worker& work) {
  work.minX = work.maxX = work.minZ = work.maxZ = -1;
  work.path = nullptr;
  work.keepAway = 0.0f;
  work.avoidFlags = 0;
  work.releaseRequested = false;
  // The context's storage goes back too: at most eight works ever hold any.
  vrx::SceneNavigationPath::Context& context = work.context;
  context.Reset();
  context.marks.Resize(0);
  work.obstacles.RemoveAll();
  work.threats.RemoveAll();
  work.result = 0;
  // Neither AllocWork nor PrepareContext clears this flag. A cancel raised while a request is
  // still being filled or queued therefore stays in force until the slot is freed.
  context.cancel.exchange(0);
  work.state = kStateFree;
}

// Needs work.path to be set, as the limits come from the mesh. Afterwards either all four values
// are -1 or none is, which GetSearchBounds relies on when it tests for a single -1.
void NaviManager::SetWindow(Worker& work, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ) {
  work.minX = minX;
  work.maxX = maxX;
  work.minZ = minZ;
  work.maxZ = maxZ;
  if (minX == -1 && maxX == -1 && minZ == -1 && maxZ == -1) return;
  const int32_t width = work.path->GetWidth();
  const int32_t depth = work.path->GetDepth();
  // On a mesh 64 cells wide, -3 to 80 becomes 0 to 63. A lone -1 counts as a cell number and
  // becomes 0. The inner max keeps the upper limit from falling below 0 on an empty mesh, which
  // std::clamp does not allow.
  work.minX = std::clamp(work.minX, 0, std::max(width - 1, 0));
  work.maxX = std::clamp(work.maxX, 0, std::max(width - 1, 0));
  work.minZ = std::clamp(work.minZ, 0, std::max(depth - 1, 0));
  work.maxZ = std::clamp(work.maxZ, 0, std::max(depth - 1, 0));
}

uint32_t NaviManager::RequestRoute(const vrx::SceneNavigationPath* path, const chara::Actor* requester, float keepAway,
                                   float minKeepAway, const vmath::Vector3& start, const vmath::Vector3& goal,
                                   int32_t avoidFlags, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ) {
  if (path == nullptr) return kNoWork;
  const uint32_t index = AllocWork();
  if (index == kNoWork) return kNoWork;
  Worker& work = works_[index];
  work.start = start;
  work.path = path;
  work.keepAway = keepAway;
  work.goal = goal;
  SetWindow(work, minX, maxX, minZ, maxZ);
  work.minKeepAway = minKeepAway;
  work.kind = kKindRoute;
  work.avoidFlags = avoidFlags;
  vmath::Vector3 centre;
  float radius = 0.0f;
  GetSearchBounds(work, &centre, &radius);
  // Obstacles are copied now, on the requester's thread, so the search needs neither the field nor
  // its chara list. It works with the positions of this moment: a chara that moves later is still
  // avoided where it stood.
  CollectMapObstacles(centre, radius, work.obstacles);
  if (avoidFlags != 0) CollectCharaObstacles(work.obstacles, work.avoidFlags, requester, centre, radius, false);
  QueueAndWake(work);
  return index;
}

uint32_t NaviManager::RequestEscape(const vrx::SceneNavigationPath* path, const chara::Actor* requester,
                                    const vmath::Vector3& escapeCentre, float keepAway, float searchRadius,
                                    float clearance, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ) {
  if (path == nullptr || requester == nullptr) return kNoWork;
  const uint32_t index = AllocWork();
  if (index == kNoWork) return kNoWork;
  Worker& work = works_[index];
  work.start = PositionOf(requester);
  work.goal = work.start;
  work.searchRadiusSq = searchRadius * searchRadius;
  work.clearance = clearance;
  work.bodyRadius = requester->GetCollisionRadius();
  work.threatCentre = vmath::Vector3(0.0f, 0.0f, 0.0f);
  work.escapeCentre = escapeCentre;
  uint32_t expected = 1;
  if (requester->kind == chara::kCharaKindMonster) {
    // A monster has one threat, the given centre. The negative weight makes the clearance test in
    // FindEscapePos milder, as for a monster already too close in the other branch.
    work.threats.PushBack(Threat{escapeCentre, -2.0f * work.bodyRadius, Direction(work.start, escapeCentre)});
    work.threatCentre = escapeCentre;
  } else {
    const battle::Manager* battles = battle::Manager::GetInstance();
    // Without a battle manager the count is 0, so the loop does not touch the null pointer and the
    // request ends below with kNoWork.
    expected = battles != nullptr ? battles->engagedMonsterCount : 0;
    for (uint32_t i = 0; i < expected; ++i) {
      const chara::Actor* monster = battles->engagedMonsters[i];
      const vmath::Vector3 position = PositionOf(monster);
      const float radius = monster->GetCollisionRadius();
      const float distance = vmath::Length(position - work.start);
      // A monster already within the clearance gets a milder limit, or few nodes near the
      // requester could pass. With body radius 0.5, monster radius 1 and clearance 3, a monster 4
      // away leaves a gap of 2.5: its weight is -1 and nodes from 2.5 units off pass. One 6 away
      // leaves 4.5: its weight is 1 and nodes must be 4.5 off.
      const float weight = work.clearance >= distance - (work.bodyRadius + radius) ? -2.0f * work.bodyRadius : radius;
      work.threats.PushBack(Threat{position, weight, Direction(work.start, position)});
      work.threatCentre = work.threatCentre + position;
    }
    if (expected != 0) work.threatCentre = work.threatCentre / static_cast<float>(expected);
  }
  // No one to flee from (or no memory for the threats): nothing to search.
  const bool threatened = expected != 0 && work.threats.GetCount() == expected;
  if (!threatened) {
    // The slot was taken but not queued, so it can be freed directly. The lock is needed because
    // AllocWork on another thread reads the state.
    plat::ScopedLock lock(mutex_);
    FreeWork(work);
    return kNoWork;
  }
  work.keepAway = keepAway;
  work.path = path;
  SetWindow(work, minX, maxX, minZ, maxZ);
  work.kind = kKindEscape;
  vmath::Vector3 centre;
  float radius = 0.0f;
  GetSearchBounds(work, &centre, &radius);
  // Only map objects are marked for an escape. The monsters act through the threat list, which
  // FindEscapePos tests node by node.
  CollectMapObstacles(centre, radius, work.obstacles);
  QueueAndWake(work);
  return index;
}

uint32_t NaviManager::RequestStandPoint(const vrx::SceneNavigationPath* path, const chara::Actor* requester,
                                        const vmath::Vector3& point, float keepAway, float searchDistance,
                                        float minDistance, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ) {
  if (path == nullptr) return kNoWork;
  const uint32_t index = AllocWork();
  if (index == kNoWork) return kNoWork;
  Worker& work = works_[index];
  work.start = point;
  work.goal = point;
  // FindStandPoint measures from escapeCentre. Start and goal hold the same point so that the
  // midpoint taken by GetSearchBounds falls on it.
  work.escapeCentre = point;
  work.searchRadiusSq = searchDistance * searchDistance;
  work.minDistanceSq = minDistance * minDistance;
  work.keepAway = keepAway;
  work.path = path;
  SetWindow(work, minX, maxX, minZ, maxZ);
  work.kind = kKindStandPoint;
  work.avoidFlags = kAvoidNpc | kAvoidMonster | kAvoidPlayer | kAvoidPartyMember;
  vmath::Vector3 centre;
  float radius = 0.0f;
  GetSearchBounds(work, &centre, &radius);
  CollectMapObstacles(centre, radius, work.obstacles);
  CollectCharaObstacles(work.obstacles, work.avoidFlags, requester, centre, radius, false);
  QueueAndWake(work);
  return index;
}

// From here on the work belongs to the search, and the requester must not write to it. A taken
// work is queued once, so eight slots are enough for the whole pool.
void NaviManager::QueueAndWake(Worker& work) {
  plat::ScopedLock lock(mutex_);
  if (requestCount_ < kWorkCount) requests_[requestCount_++] = &work;
  WakeIdleThread();
}

void NaviManager::WakeIdleThread() {
  // While searches are held no thread is woken; ReleaseSearches makes up for it.
  if (!threaded_ || holds_ != 0) return;
  for (uint32_t i = 0; i < kThreadCount; ++i) {
    const uint32_t bit = 1u << i;
    // fetch_or claims the thread and tells in one step whether it was idle. With mask 1, thread 0
    // is passed over, the mask becomes 3 and thread 1 is woken. If all are busy nothing is
    // signalled, since a busy thread looks at the queue again before it sleeps.
    if ((busyMask_.fetch_or(bit) & bit) == 0) {
      events_[i].Set();
      return;
    }
  }
}

bool NaviManager::GetResult(uint32_t index, Result* out) {
  if (index >= kWorkCount) {
    *out = Result{};
    return true;
  }
  plat::ScopedLock lock(mutex_);
  const Worker& work = works_[index];
  const uint32_t settling = settlingThread_.load();
  // Only the chosen thread waits, and only if search threads exist: without them nobody would
  // finish the work during the wait.
  if (work.state == kStateTaken && threaded_ && settling != 0 && settling == plat::GetCurrentThreadId()) {
    const double deadline = vrx::GetTimeSeconds() + kSettleSeconds;
    // A hold ends the wait, because a queued work cannot start under it. The state is read anew
    // after each sleep, with the lock held again.
    while (work.state == kStateTaken && holds_ == 0 && !stopRequested_.load()) {
      if (vrx::GetTimeSeconds() > deadline) {
        VRX_LOG(2, "NaviManager: a route search is still running after %.0f seconds", kSettleSeconds);
        break;
      }
      // The search thread needs this mutex to set kStateDone, so sleeping with it held would keep
      // the work from ever finishing.
      mutex_.Unlock();
      plat::SleepMilliseconds(1);
      mutex_.Lock();
    }
  }
  if (work.state == kStateTaken) return false;
  // The context is handed out by pointer into the pool, not copied. The caller must finish reading
  // it before ReleaseWork.
  out->context = &work.context;
  out->path = work.path;
  out->result = work.state == kStateDone ? work.result : 0;
  return true;
}

// One thread at a time has this role: a call from another thread takes it over.
void NaviManager::SettleResultsOfThisThread() { settlingThread_.store(plat::GetCurrentThreadId()); }

void NaviManager::ReleaseWork(uint32_t index) {
  if (index >= kWorkCount) return;
  plat::ScopedLock lock(mutex_);
  Worker& work = works_[index];
  // A queued or running work can't be freed here, as the queue or a search thread still points to
  // it. It is flagged instead, and RunNextWork frees it afterwards. A queued route released this
  // way still passes through the queue, but RunRoute sees the flag and makes no attempt.
  if (work.state == kStateTaken) {
    work.releaseRequested = true;
    work.context.cancel.store(1);
  } else {
    FreeWork(work);
  }
}

void NaviManager::CancelAll() {
  plat::ScopedLock lock(mutex_);
  // Queued works are never started: the meshes they name are about to go.
  for (uint32_t i = 0; i < requestCount_; ++i) {
    Worker& work = *requests_[i];
    if (work.releaseRequested) {
      FreeWork(work);
    } else {
      work.result = 0;
      work.state = kStateDone;
    }
  }
  requestCount_ = 0;
  // Works ended by the loop above are no longer taken, so they are freed here too, and GetResult
  // then gives a null path and 0 for them. Running searches are only asked to stop. WaitIdle tells
  // when they have left their meshes.
  for (Worker& work : works_) {
    if (work.state == kStateTaken) {
      work.context.cancel.store(1);
    } else {
      FreeWork(work);
    }
  }
}

void NaviManager::WaitIdle() {
  for (;;) {
    {
      plat::ScopedLock lock(mutex_);
      if (running_ == 0) return;
    }
    plat::SleepMilliseconds(1);
  }
}

void NaviManager::HoldSearches() {
  {
    plat::ScopedLock lock(mutex_);
    // The count goes up before the wait. RunNextWork checks it under the same lock, so no new
    // search can start once WaitIdle has seen zero.
    ++holds_;
  }
  WaitIdle();
}

void NaviManager::ReleaseSearches() {
  plat::ScopedLock lock(mutex_);
  // A release without a hold is ignored, which keeps the unsigned count from wrapping round.
  if (holds_ == 0) return;
  if (--holds_ != 0) return;
  // Threads that found the queue held went back to sleep: wake as many as there is work.
  for (uint32_t i = 0; i < requestCount_ && i < kThreadCount; ++i) WakeIdleThread();
}

void NaviManager::RunQueuedWorks() {
  while (RunNextWork()) {
  }
}

bool NaviManager::RunNextWork() {
  Worker* work = nullptr;
  {
    plat::ScopedLock lock(mutex_);
    if (holds_ != 0 || requestCount_ == 0) return false;
    work = requests_[0];
    // The queue moves up one place to stay oldest first: A, B, C becomes B, C with the third entry
    // null.
    std::copy(requests_ + 1, requests_ + requestCount_, requests_);
    requests_[--requestCount_] = nullptr;
    // Counted under the same lock that takes the work, so WaitIdle can't see zero between the
    // taking and the search.
    ++running_;
  }
  if (work->kind == kKindRoute) {
    RunRoute(*work);
  } else if (work->kind == kKindStandPoint) {
    FindStandPoint(*work);
  } else {
    FindEscapePos(*work);
  }
  plat::ScopedLock lock(mutex_);
  --running_;
  // The release flag is read under the lock that ReleaseWork sets it under. Either the release
  // came first and the slot is freed here, or the state becomes done and ReleaseWork frees it
  // itself.
  if (work->releaseRequested) {
    FreeWork(*work);
  } else {
    work->state = kStateDone;
  }
  return true;
}

void NaviManager::ThreadMain(uint32_t index) {
  const uint32_t bit = 1u << index;
  while (!stopRequested_.load()) {
    events_[index].Wait();
    while (!stopRequested_.load()) {
      if (RunNextWork()) {
        plat::SleepMilliseconds(1);
        continue;
      }
      // The bit is cleared under the lock of the empty look, so that a request queued after it
      // finds the bit clear and wakes this thread.
      plat::ScopedLock lock(mutex_);
      // A request may have come in between the failed RunNextWork and this lock. It found the busy
      // bit set and signalled no event, so going to sleep now would leave it waiting.
      if (requestCount_ != 0 && holds_ == 0) continue;
      busyMask_.fetch_and(~bit);
      break;
    }
  }
}

void NaviManager::PrepareContext(Worker& work) const {
  vrx::SceneNavigationPath::Context& context = work.context;
  // The abort flag stays: it is the requester's (or the map change's) word to stop.
  context.start = nullptr;
  context.goal = nullptr;
  context.result = nullptr;
  // RunRoute comes here before each attempt. Marks left from a wider keep-away distance would go
  // on blocking nodes, and lowering the distance would gain nothing.
  work.path->ClearMarks(context);
  const bool free = work.minX == -1 && work.maxX == -1 && work.minZ == -1 && work.maxZ == -1;
  context.minCellX = free ? -1 : work.minX;
  context.minCellZ = free ? -1 : work.minZ;
  context.maxCellX = free ? INT32_MAX : work.maxX;
  context.maxCellZ = free ? INT32_MAX : work.maxZ;
  ApplyObstacles(*work.path, context, work.obstacles);
  if (work.keepAway > 0.0f) work.path->MarkNodesInRange(context, work.keepAway);
}

void NaviManager::RunRoute(Worker& work) const {
  vrx::SceneNavigationPath::Context& context = work.context;
  const vrx::SceneNavigationPath& path = *work.path;
  // With keepAway 1.0, minKeepAway 0.5 and cells of 0.25, the attempts use 1.0, 0.75 and 0.5. The
  // limit is checked after the attempt, so one is made whatever the minimum is. A cancel is
  // noticed between attempts; if it came before the first, the result stays at the 0 from
  // AllocWork.
  while (context.cancel.load() == 0) {
    PrepareContext(work);
    context.start = path.FindNearestReachableNode(work.start, context, -1.0f);
    context.goal = path.FindNearestReachableNode(work.goal, context, -1.0f);
    work.result = path.FindPath(context, 0.0f);
    if (work.result == vrx::SceneNavigationPath::kPathFound || work.minKeepAway >= work.keepAway) return;
    work.keepAway -= path.GetCellSize();
  }
}

void NaviManager::FindEscapePos(Worker& work) const {
  vrx::SceneNavigationPath::Context& context = work.context;
  const vrx::SceneNavigationPath& path = *work.path;
  work.result = 0;
  PrepareContext(work);
  const Node* start = path.FindNearestReachableNode(work.start, context, -1.0f);
  if (start == nullptr) return;
  bool found = false;
  float bestScore = 0.0f;
  path.VisitFromNode(start, context, [&](const Node* node) {
    if (!InSearchWindow(context, *node)) return true;
    const vmath::Vector3 position = path.GetNodePosition(*node);
    if (vmath::LengthSqr(position - work.escapeCentre) > work.searchRadiusSq) return false;
    for (const Threat& threat : work.threats) {
      const float u = vmath::Length(threat.position - position);
      // Two tests rule a node out: being too near a threat, by the limit its weight sets, and
      // lying beyond it. Seen from a node past the threat, the threat lies back towards the start,
      // so the dot product is negative. This keeps the requester from fleeing through the monster.
      if (work.clearance > u - (work.bodyRadius + threat.weight) ||
          vmath::Dot(Direction(position, threat.position), threat.direction) < 0.0f) {
        return true;
      }
    }
    // Squared distances are enough for a comparison. On a tie the node visited first stays.
    const float score = vmath::LengthSqr(position - work.threatCentre);
    if (!found || score > bestScore) {
      found = true;
      bestScore = score;
      context.goal = node;
    }
    return false;
  });
  work.result = found ? 1 : 0;
}

void NaviManager::FindStandPoint(Worker& work) const {
  vrx::SceneNavigationPath::Context& context = work.context;
  const vrx::SceneNavigationPath& path = *work.path;
  work.result = 0;
  PrepareContext(work);
  const Node* start = path.FindNearestReachableNode(work.escapeCentre, context, -1.0f);
  if (start == nullptr) return;
  bool found = false;
  float best = 0.0f;
  path.VisitFromNode(start, context, [&](const Node* node) {
    if (!InSearchWindow(context, *node)) return true;
    const float distanceSq = vmath::LengthSqr(path.GetNodePosition(*node) - work.escapeCentre);
    if (distanceSq > work.searchRadiusSq) return true;
    // With minDistance 1 and searchDistance 5 the squared limits are 1 and 25. Of nodes at 0.25,
    // 4, 9 and 30, the first is too near, the last too far, and 4 wins.
    if (distanceSq >= work.minDistanceSq && (!found || distanceSq < best)) {
      found = true;
      best = distanceSq;
      context.goal = node;
    }
    return false;
  });
  work.result = found ? 1 : 0;
}

// Reads start, goal, path and the window, so a request must set these first. A free window gives
// radius 0, which the collectors take as no limit, not as an empty area.
void NaviManager::GetSearchBounds(const Worker& work, vmath::Vector3* centre, float* radius) const {
  if (work.minX == -1 || work.minZ == -1 || work.maxX == -1 || work.maxZ == -1) {
    *centre = vmath::Vector3(0.0f, 0.0f, 0.0f);
    *radius = 0.0f;
    return;
  }
  const vrx::SceneNavigationPath& path = *work.path;
  const vmath::Vector3 origin = path.GetBoundsMin();
  const float cell = path.GetCellSize();
  *centre = (work.start + work.goal) * 0.5f;
  // Cell numbers become world positions relative to the centre: with cells of 0.5 and an origin at
  // -10, cell 4 lies at -8.
  const float dx0 = static_cast<float>(work.minX) * cell + origin.x - centre->x;
  const float dz0 = static_cast<float>(work.minZ) * cell + origin.z - centre->z;
  const float dx1 = static_cast<float>(work.maxX) * cell + origin.x - centre->x;
  const float dz1 = static_cast<float>(work.maxZ) * cell + origin.z - centre->z;
  *radius = std::sqrt(std::max(dx0 * dx0 + centre->y * centre->y + dz0 * dz0, dx1 * dx1 + dz1 * dz1));
}

// Works on the calling thread with the caller's context and uses no work and no queue. Marks are
// added to those already there, as nothing is cleared first.
void NaviManager::MarkObstacleNodes(const vrx::SceneNavigationPath& path, vrx::SceneNavigationPath::Context& context,
                                    const vmath::Vector3& centre, float radius) {
  vrx::Array<Obstacle> obstacles;
  CollectMapObstacles(centre, radius, obstacles);
  CollectCharaObstacles(obstacles, kAvoidNpc, nullptr, centre, radius, true);
  ApplyObstacles(path, context, obstacles);
}

void NaviManager::CollectMapObstacles(const vmath::Vector3& centre, float radius, vrx::Array<Obstacle>& out) {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  for (const ObjectActor* object : field->breakObjects) {
    const uint32_t flags = object->GetFlags();
    // One of the ignored bits is enough to pass an object over. Otherwise it must have collision
    // on and must not have it switched off.
    if ((object->objectFlags & kFlagIgnoredObject) != 0 || (flags & vrx::kActorCollide) == 0 ||
        (flags & vrx::kActorNoCollide) != 0) {
      continue;
    }
    vrx::collision::AABB bounds;
    if (!object->ExpandBounds(bounds)) continue;
    if (radius > 0.0f && !Overlaps(bounds, centre, radius)) continue;
    Obstacle obstacle;
    obstacle.kind = Obstacle::kSphere;
    obstacle.start = (bounds.min + bounds.max) * 0.5f;
    const vmath::Vector3 half = (bounds.max - bounds.min) * 0.5f;
    // The sphere takes the largest half side: a box of 1 by 2 by 0.5 gets radius 1. It covers the
    // longest side but not the corners.
    obstacle.radius = std::max({half.x, half.y, half.z});
    out.PushBack(obstacle);
  }
}

void NaviManager::CollectCharaObstacles(vrx::Array<Obstacle>& out, int32_t avoidFlags, const chara::Actor* requester,
                                        const vmath::Vector3& centre, float radius, bool skipBattleCharas) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  // The chara-list lock alone: the manager's own lock is never held with it.
  plat::ScopedLock lock(field->charaListLock);
  for (const chara::Actor* chara : field->charas) {
    if (chara == requester || !chara->loaded.load() || chara->hidden || chara->optionController != nullptr ||
        (chara->charaFlags & kCharaFlagsIgnored) != 0 || !IsAvoided(chara->kind, avoidFlags) ||
        (skipBattleCharas && chara->battleChara != nullptr)) {
      continue;
    }
    const vmath::Vector3 position = PositionOf(chara);
    const float charaRadius = chara->GetCollisionRadius();
    // Passes over a chara whose circle of collision does not reach the search sphere; touching
    // still counts as inside.
    if (radius > 0.0f && vmath::Length(position - centre) - (charaRadius + radius) > 0.0f) continue;
    Obstacle obstacle;
    const vrx::Collider* main = chara->GetMainCollider();
    if (main != nullptr && main->kind == vrx::Collider::kKindBox) {
      obstacle.kind = Obstacle::kBox;
      obstacle.box = static_cast<const vrx::BoxCollider*>(main)->worldBox;
      obstacle.box.center.y -= 0.5f;
    } else {
      obstacle.kind = Obstacle::kSphere;
      obstacle.start = position;
      obstacle.radius = charaRadius;
    }
    out.PushBack(obstacle);
    // The model's colliders come on top of the body shape, so one chara can add several obstacles.
    // Kinds other than box and mesh add none.
    for (const vrx::Collider* collider : chara->GetModelColliders()) {
      Obstacle box;
      box.kind = Obstacle::kBox;
      if (collider->kind == vrx::Collider::kKindBox) {
        box.box = static_cast<const vrx::BoxCollider*>(collider)->worldBox;
      } else if (collider->kind == vrx::Collider::kKindMesh) {
        // The mesh's box, a unit taller at both ends, where the chara stands.
        const vrx::collision::BVH* tree = static_cast<const vrx::MeshCollider*>(collider)->bvh;
        if (tree == nullptr) continue;
        vrx::collision::AABB bounds = tree->GetRootBounds();
        bounds.min.y -= 1.0f;
        bounds.max.y += 1.0f;
        vrx::collision::OBB::FromAABB(box.box, bounds, const_cast<chara::Actor*>(chara)->GetTransform()->worldMatrix);
      } else {
        continue;
      }
      out.PushBack(box);
    }
  }
}

// Only adds marks to the context; clearing old ones is up to the caller, as PrepareContext does.
void NaviManager::ApplyObstacles(const vrx::SceneNavigationPath& path, vrx::SceneNavigationPath::Context& context,
                                 const vrx::Array<Obstacle>& obstacles) {
  for (const Obstacle& obstacle : obstacles) {
    switch (obstacle.kind) {
      case Obstacle::kSphere:
        path.MarkNodesInRadius(context, obstacle.start, obstacle.radius);
        break;
      case Obstacle::kBox:
        path.MarkNodesInOBB(context, obstacle.box, nullptr);
        break;
      case Obstacle::kCapsule:
        path.MarkNodesInCapsule(context, vrx::collision::Capsule{obstacle.start, obstacle.end, obstacle.radius},
                                nullptr);
        break;
      case Obstacle::kCylinder:
        path.MarkNodesInCylinder(context, vrx::collision::Cylinder{obstacle.start, obstacle.end, obstacle.radius},
                                 nullptr);
        break;
      default:
        break;
    }
  }
}

}  // namespace tenvo::fieldmap
