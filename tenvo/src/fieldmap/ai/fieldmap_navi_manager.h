// The route-search manager of the field: route and escape-position searches over a navigation
// mesh, run on three "RouteSearch" threads from a pool of eight works, so that the field's AI
// charas never search on the game update thread. A requester fills a work, polls its result on
// later frames and releases it. The field map manager owns it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/scene/scene_navigation_path.h"
#include "core/templates/vrx_array.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class Manager;

inline constexpr char kMessageNoRouteWork[] =
    "ルート検索ワークが足りません。周りに敵が少ない場合は解放漏れの可能性があります。";

class NaviManager {
 public:
  static constexpr uint32_t kWorkCount = 8;
  static constexpr uint32_t kThreadCount = 3;
  static constexpr uint32_t kNoWork = 0xFFFFFFFFu;
  // Work kinds and states.
  static constexpr int32_t kKindRoute = 0;
  static constexpr int32_t kKindEscape = 1;
  static constexpr int32_t kKindStandPoint = 2;
  static constexpr int32_t kStateFree = 0;
  static constexpr int32_t kStateTaken = 1;
  static constexpr int32_t kStateDone = 2;
  // Bits of a route's avoidFlags: the chara kinds that stand in its way.
  static constexpr int32_t kAvoidNpc = 0x1;
  static constexpr int32_t kAvoidMonster = 0x2;
  static constexpr int32_t kAvoidPlayer = 0x4;
  static constexpr int32_t kAvoidPartyMember = 0x8;

  struct Threat {
    vmath::Vector3 position;
    float weight = 0.0f;
    // Unit vector from the requester's start towards the threat.
    vmath::Vector3 direction;
  };

  // A shape marked in a work's context before each attempt.
  struct Obstacle {
    static constexpr int32_t kSphere = 0;
    static constexpr int32_t kBox = 1;
    static constexpr int32_t kCapsule = 2;
    static constexpr int32_t kCylinder = 3;
    // Sphere: `start` and `radius`; capsule and cylinder: `start`, `end` and `radius`.
    vmath::Vector3 start;
    vmath::Vector3 end;
    float radius = 0.0f;
    vrx::collision::OBB box;
    int32_t kind = kSphere;
  };

  struct Worker {
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    vmath::Vector3 escapeCentre;
    vmath::Vector3 threatCentre;
    float bodyRadius = 0.0f;
    float searchRadiusSq = 0.0f;
    float clearance = 0.0f;
    vrx::Array<Threat> threats;
    vmath::Vector3 start;
    // An escape work's goal is its start, so that its obstacle bounds lie around it.
    vmath::Vector3 goal;
    int32_t avoidFlags = 0;
    vrx::SceneNavigationPath::Context context;
    vrx::Array<Obstacle> obstacles;
    const vrx::SceneNavigationPath* path = nullptr;
    float keepAway = 0.0f;
    float minKeepAway = 0.0f;
    // Inclusive cell window, clamped to the mesh when the work is queued; -1 in all four: free.
    int32_t minX = -1;
    int32_t maxX = -1;
    int32_t minZ = -1;
    int32_t maxZ = -1;
    int32_t kind = kKindRoute;
    // A stand-point work keeps its found spot at least this far (squared) from its point.
    float minDistanceSq = 0.0f;
    bool releaseRequested = false;
    int32_t state = kStateFree;
    int32_t result = 0;
  };

  struct Result {
    const vrx::SceneNavigationPath::Context* context = nullptr;
    const vrx::SceneNavigationPath* path = nullptr;
    int32_t result = 0;
  };

  // With `startThreads` the three "RouteSearch" threads (below-normal priority, every processor)
  // serve the queue; without, the queue waits for RunQueuedWorks on the calling thread.
  explicit NaviManager(bool startThreads = true);
  // Stops and joins the threads and frees the works.
  ~NaviManager();
  NaviManager(const NaviManager&) = delete;
  NaviManager& operator=(const NaviManager&) = delete;

  // Queues a route search from `start` to `goal`, retried with the keep-away distance lowered by a
  // cell size down to `minKeepAway`. Map obstacles and, by `avoidFlags`, charas of the field
  // (other than the requester) are avoided. The work's index, or kNoWork when all eight are taken
  // (logged) or there is no mesh.
  uint32_t RequestRoute(const vrx::SceneNavigationPath* path, const chara::Actor* requester, float keepAway,
                        float minKeepAway, const vmath::Vector3& start, const vmath::Vector3& goal, int32_t avoidFlags,
                        int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ);
  // Queues the search of the reachable node within `searchRadius` of `escapeCentre` farthest from
  // the threats: for a monster the centre itself, for others the field's engaged monsters (none:
  // kNoWork).
  uint32_t RequestEscape(const vrx::SceneNavigationPath* path, const chara::Actor* requester,
                         const vmath::Vector3& escapeCentre, float keepAway, float searchRadius, float clearance,
                         int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ);
  // Queues the search of a free node around `point` for the requester to stand on: reachable, not
  // taken by a chara or a map obstacle, within `searchDistance` of the point but not nearer than
  // `minDistance`; of those the nearest to the point. Its result is 1 with the node as the
  // context's goal, else 0. The work's index, or kNoWork when all eight are taken (logged) or
  // there is no mesh.
  uint32_t RequestStandPoint(const vrx::SceneNavigationPath* path, const chara::Actor* requester,
                             const vmath::Vector3& point, float keepAway, float searchDistance, float minDistance,
                             int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ);
  // False while the work is queued or searched. Otherwise true with its context, path and result
  // (0 unless it is done); an index beyond the pool gives nulls and 0.
  bool GetResult(uint32_t index, Result* out);
  // While a recorded input plays, its frames must not see a search done or not by how fast the
  // threads ran: turned on, GetResult asked on the thread that turned it on waits for a queued or
  // running work to end (at most kSettleSeconds, not while searches are held); other threads ask
  // as before.
  void SettleResultsOfThisThread();
  static constexpr double kSettleSeconds = 60.0;
  // Gives the work back: at once, or, while it is queued or searched, when its search has stopped.
  void ReleaseWork(uint32_t index);

  // Map change: queued works end at once with result 0, running ones are told to stop; done
  // and free works are reset.
  void CancelAll();
  // Waits (1 ms between looks) until no search runs.
  void WaitIdle();
  // Keeps the threads from taking works and waits until no search runs; ReleaseSearches lets
  // them go on. Holds nest.
  void HoldSearches();
  void ReleaseSearches();
  // Runs the queued works to their end on the calling thread (a manager without threads).
  void RunQueuedWorks();

  const Worker& GetWork(uint32_t index) const { return works_[index]; }

  // Marks in `context` the nodes of `path` under the field's map obstacles within `radius` of
  // `centre`, then under its NPCs there that do not fight in the turn battle (the battle's own
  // route search).
  static void MarkObstacleNodes(const vrx::SceneNavigationPath& path, vrx::SceneNavigationPath::Context& context,
                                const vmath::Vector3& centre, float radius);

 private:
  // A free work taken, or kNoWork with the shortage logged.
  uint32_t AllocWork();
  void FreeWork(Worker& work);
  void QueueAndWake(Worker& work);
  // Under mutex_: wakes the first idle thread.
  void WakeIdleThread();
  // Takes the oldest queued work (null when none or held) and runs it; false when none was taken.
  bool RunNextWork();
  void ThreadMain(uint32_t index);
  void RunRoute(Worker& work) const;
  void FindEscapePos(Worker& work) const;
  void FindStandPoint(Worker& work) const;
  // The context back to its start, the window and the obstacle and keep-away marks.
  void PrepareContext(Worker& work) const;
  void GetSearchBounds(const Worker& work, vmath::Vector3* centre, float* radius) const;
  static void CollectMapObstacles(const vmath::Vector3& centre, float radius, vrx::Array<Obstacle>& out);
  // The field's charas of the avoided kinds (and, with `skipBattleCharas`, that do not fight in the
  // battle) within `radius` of `centre` (anywhere for 0), the requester passed over.
  static void CollectCharaObstacles(vrx::Array<Obstacle>& out, int32_t avoidFlags, const chara::Actor* requester,
                                    const vmath::Vector3& centre, float radius, bool skipBattleCharas);
  static void ApplyObstacles(const vrx::SceneNavigationPath& path, vrx::SceneNavigationPath::Context& context,
                             const vrx::Array<Obstacle>& obstacles);
  // The cell window, clamped to the mesh's cells (all four -1 stays free).
  static void SetWindow(Worker& work, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ);

  Worker works_[kWorkCount];
  // Queued works, oldest first; under mutex_.
  Worker* requests_[kWorkCount] = {};
  uint32_t requestCount_ = 0;
  vrx::Thread threads_[kThreadCount];
  // Auto-reset wake-up events, one per thread, not set at first.
  plat::Event events_[kThreadCount] = {{false, false}, {false, false}, {false, false}};
  std::atomic<uint32_t> busyMask_{0};
  plat::RecursiveMutex mutex_;
  std::atomic<bool> stopRequested_{false};
  // Under mutex_: searches running, and holds in force.
  uint32_t running_ = 0;
  uint32_t holds_ = 0;
  // The thread whose GetResult waits for its work (0: none).
  std::atomic<uint32_t> settlingThread_{0};
  bool threaded_ = false;
};

}  // namespace tenvo::fieldmap
