// The job system: eight worker threads run one function once per index of a group, and the
// thread that dispatched the group waits for all of it. It serves data-parallel work inside a
// frame, from the update and the render thread at the same time. No more workers run at once
// than the process has CPUs, and a waiter runs its group's jobs itself while they are next in
// line, so that a machine with two or three cores spends its time on jobs rather than on
// switching between threads that cannot all run.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_singleton.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"

namespace vrx {

class JobManager : public Singleton<JobManager> {
 public:
  // Called with (context, index); the context is always null.
  using JobFunction = std::function<void(void* context, uint32_t index)>;

  static constexpr uint32_t kWorkerCount = 8;

  JobManager() = default;
  ~JobManager() override;
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Starts the workers "VRX JobThread0" to "VRX JobThread7" and sets the worker limit to the
  // number of CPUs this process may run on (at most eight). 0 on success; 1, with a level-3
  // message, when called twice or when a worker cannot be started (then none runs).
  int Initialize();

  // Queues `function` for the indices 0 .. count - 1 and wakes the lowest-numbered idle worker
  // when the queued jobs outnumber the awake workers not running one; each worker that takes a
  // job while more are queued wakes the next in the same way. So a group brings up at most
  // `count` workers, lowest-numbered first and within the worker limit, and only as many as find
  // a job waiting: each wake-up costs the waker a system call, which short jobs do not repay.
  // Returns the group id (1, 2, 3 ... skipping 0 when it wraps), or 0 for count 0 or an empty
  // function. Jobs start first in, first out, for the indices in any interleaving. Without
  // running workers (before Initialize, after Finalize) the jobs run here, on the calling thread,
  // with a level-3 message.
  uint32_t Dispatch(JobFunction function, uint32_t count);

  // Returns once every job of the group has run; at once for 0, a finished group or an unknown id.
  // While the group's jobs are next in the queue the calling thread takes them and runs them
  // itself, in queue order; once none is next, it sleeps until the group has finished. It never
  // runs another group's jobs.
  void Wait(uint32_t groupId);

  // At most `limit` workers (clamped to 1 .. 8) are awake at once; Dispatch wakes none beyond it,
  // and the jobs wait for a worker already awake. Initialize sets it from the CPUs.
  void SetWorkerLimit(uint32_t limit);

  // While on, Dispatch runs each group at once on the calling thread, in index order and without
  // a message, and still answers a new group id: deterministic tests of the code that dispatches.
  void SetRunInline(bool on);

  // Stops and joins the workers, lets a waiter finish the job it is running, and frees the
  // records. Jobs still queued are dropped with a level-3 message and their waiters released.
  // Returns 0; later calls do nothing.
  int Finalize();

  // The group id that follows `lastGroupId`.
  static uint32_t NextGroupId(uint32_t lastGroupId);

 private:
  // Records are chained through this link, in lists that start and end at a sentinel link.
  struct Link {
    Link* previous = this;
    Link* next = this;
  };
  struct JobRecord;
  struct GroupRecord;

  void WorkerLoop(uint32_t worker);
  void RunInline(const JobFunction& function, uint32_t count);
  GroupRecord* FindActiveGroup(uint32_t groupId) const;
  GroupRecord* TakeGroupRecord();
  bool ReserveJobRecords(uint32_t count);
  // Marks busy and returns the bit of the lowest-numbered idle worker when the queued jobs
  // outnumber the awake workers not running one and the limit allows another; 0 otherwise.
  uint32_t ChooseWorkerToWake();
  // Runs the job at the head of the queue, which must not be empty, outside the lock (held on
  // entry and on return), first notifying groupDone_ when `notify` asks for it. A worker also
  // wakes another when jobs are left for it. Returns whether the caller must notify groupDone_
  // once it lets go of the lock (see FinishJob).
  bool RunNextJob(bool byWorker, bool notify);
  // True when a group somebody sleeps on has finished: the caller notifies groupDone_ once it has
  // let go of the lock, so that the waiter does not wake only to wait for the lock.
  bool FinishJob(JobRecord* job);
  void StopWorkers();
  void FreeRecords();

  // Everything below is guarded by mutex_; job functions run outside it.
  plat::Mutex mutex_;
  bool stopRequested_ = false;
  bool runInline_ = false;
  Thread workers_[kWorkerCount];
  uint32_t workerCount_ = 0;
  uint32_t workerLimit_ = kWorkerCount;
  // Bit i is set from the moment worker i is woken until it finds the queue empty.
  uint32_t busyMask_ = 0;
  // Workers running a job, and jobs queued and not taken yet.
  uint32_t runningWorkers_ = 0;
  uint32_t pendingCount_ = 0;
  // Waiters taking and running their group's jobs; Finalize frees no record while there is one.
  uint32_t helpingWaiters_ = 0;
  // Worker i sleeps on bit i.
  plat::WakeSet wakes_;
  // Broadcast when a group that somebody sleeps on finishes, and when Finalize may go on; every
  // waiter checks for its own group.
  plat::ConditionVariable groupDone_;

  Link pendingJobs_;
  Link runningJobs_;
  Link freeJobs_;
  uint32_t freeJobCount_ = 0;
  Link activeGroups_;
  Link freeGroups_;
  uint32_t lastGroupId_ = 0;
};

}  // namespace vrx
