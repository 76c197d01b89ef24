#include "core/thread/vrx_job_manager.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"
#include "platform/plat_thread.h"

namespace vrx {

struct JobManager::JobRecord : Link {
  JobFunction function;
  void* context = nullptr;
  uint32_t index = 0;
  GroupRecord* group = nullptr;
};

struct JobManager::GroupRecord : Link {
  uint32_t remaining = 0;  // jobs not finished yet
  uint32_t id = 0;
  bool waitedFor = false;  // a thread sleeps until the group finishes
};

namespace {

template <typename LinkType>
bool IsListEmpty(const LinkType& list) {
  return list.next == &list;
}

template <typename LinkType>
void Unlink(LinkType* link) {
  link->previous->next = link->next;
  link->next->previous = link->previous;
  link->previous = link;
  link->next = link;
}

template <typename LinkType>
void AppendToList(LinkType& list, LinkType* link) {
  link->previous = list.previous;
  link->next = &list;
  list.previous->next = link;
  list.previous = link;
}

// Unlinks and returns the first record of a list that is not empty.
template <typename Record, typename LinkType>
Record* PopFront(LinkType& list) {
  LinkType* first = list.next;
  Unlink(first);
  return static_cast<Record*>(first);
}

template <typename Record>
Record* NewRecord() {
  void* memory = AllocateMemory(sizeof(Record));
  return memory != nullptr ? new (memory) Record() : nullptr;
}

template <typename Record>
void DeleteRecord(Record* record) {
  record->~Record();
  FreeMemory(record);
}

// Frees every record of the list, leaving it empty; returns how many there were.
template <typename Record, typename LinkType>
uint32_t DeleteList(LinkType& list) {
  uint32_t count = 0;
  while (!IsListEmpty(list)) {
    DeleteRecord(PopFront<Record>(list));
    ++count;
  }
  return count;
}

}  // namespace

JobManager::~JobManager() { Finalize(); }

uint32_t JobManager::NextGroupId(uint32_t lastGroupId) {
  const uint32_t id = lastGroupId + 1;
  return id != 0 ? id : 1;
}

int JobManager::Initialize() {
  {
    plat::ScopedLock<plat::Mutex> lock(mutex_);
    if (workerCount_ != 0 || stopRequested_) {
      VRX_LOG(3, "JobManager::Initialize: called more than once");
      return 1;
    }
    // More workers awake than CPUs only take turns on them, and each turn is a switch between
    // threads that the jobs pay for.
    workerLimit_ = std::clamp(plat::GetHardwareThreadCount(), 1u, kWorkerCount);
  }
  for (uint32_t i = 0; i < kWorkerCount; ++i) {
    ThreadStartParam param;
    param.body = [this, i] { WorkerLoop(i); };
    param.name.Format("VRX JobThread%u", i);
    if (!workers_[i].Start(param)) {
      VRX_LOG(3, "JobManager::Initialize: worker %u could not be started", i);
      StopWorkers();
      return 1;
    }
    plat::ScopedLock<plat::Mutex> lock(mutex_);
    workerCount_ = i + 1;
  }
  return 0;
}

uint32_t JobManager::Dispatch(JobFunction function, uint32_t count) {
  if (count == 0) return 0;
  if (!function) {
    VRX_LOG(3, "JobManager::Dispatch: empty job function for %u jobs", count);
    return 0;
  }

  mutex_.Lock();
  lastGroupId_ = NextGroupId(lastGroupId_);
  const uint32_t groupId = lastGroupId_;
  if (runInline_) {
    mutex_.Unlock();
    RunInline(function, count);
    return groupId;
  }
  GroupRecord* group = nullptr;
  if (workerCount_ != 0 && !stopRequested_) {
    group = TakeGroupRecord();
    if (group != nullptr && !ReserveJobRecords(count)) {
      AppendToList<Link>(freeGroups_, group);
      group = nullptr;
    }
  }
  if (group == nullptr) {
    mutex_.Unlock();
    // Queued jobs with nobody to run them would leave the caller waiting for ever.
    VRX_LOG(3, "JobManager::Dispatch: no worker can take the jobs; running %u on this thread",
            count);
    RunInline(function, count);
    return groupId;
  }

  group->remaining = count;
  group->id = groupId;
  group->waitedFor = false;
  AppendToList<Link>(activeGroups_, group);
  for (uint32_t j = 0; j < count; ++j) {
    JobRecord* job = PopFront<JobRecord>(freeJobs_);
    job->function = function;
    job->context = nullptr;
    job->index = j;
    job->group = group;
    AppendToList<Link>(pendingJobs_, job);
  }
  freeJobCount_ -= count;

  pendingCount_ += count;
  const uint32_t woken = ChooseWorkerToWake();
  mutex_.Unlock();
  // Woken after the unlock, so that a woken worker does not wake only to wait for the lock; a
  // chosen worker is marked busy under it, so no other dispatch chooses it again meanwhile, and
  // its posted bit waits for it if it is not asleep yet.
  wakes_.Wake(woken);
  return groupId;
}

void JobManager::Wait(uint32_t groupId) {
  if (groupId == 0) return;
  mutex_.Lock();
  GroupRecord* group = FindActiveGroup(groupId);
  if (group == nullptr) {
    mutex_.Unlock();
    return;
  }
  // Jobs of the group at the head of the queue would otherwise wait for a worker that may share
  // this thread's CPU; taking them from the head only keeps the queue's order, and another
  // group's job, which may hold locks this thread does not expect, never runs here. The record
  // cannot be freed meanwhile (Finalize waits for helping waiters), but it is given to a new
  // group once this one finishes, hence the id check.
  bool notify = false;
  ++helpingWaiters_;
  while (!stopRequested_ && group->id == groupId && group->remaining != 0 &&
         !IsListEmpty(pendingJobs_) &&
         static_cast<JobRecord*>(pendingJobs_.next)->group == group) {
    notify = RunNextJob(false, notify);
  }
  // Finalize waits for the last helping waiter; it is told at once, since this thread may now
  // sleep until Finalize releases it.
  if (--helpingWaiters_ == 0 && stopRequested_) groupDone_.NotifyAll();
  // The rest of the group runs on workers: sleep until it is done, looking the record up again
  // after every wake-up, since a finished group's record may already serve another group. Only
  // this group's jobs ran above, so `notify` is set only when it has finished, and this thread
  // does not sleep before passing the notification on.
  while ((group = FindActiveGroup(groupId)) != nullptr) {
    group->waitedFor = true;
    groupDone_.Wait(mutex_);
  }
  mutex_.Unlock();
  if (notify) groupDone_.NotifyAll();
}

void JobManager::SetWorkerLimit(uint32_t limit) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  workerLimit_ = std::clamp(limit, 1u, kWorkerCount);
}

int JobManager::Finalize() {
  StopWorkers();
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  // A waiter still running a job of its group finishes it before the records go.
  while (helpingWaiters_ != 0) groupDone_.Wait(mutex_);
  FreeRecords();
  return 0;
}

void JobManager::WorkerLoop(uint32_t worker) {
  const uint32_t bit = 1u << worker;
  for (;;) {
    wakes_.Wait(worker);
    bool notify = false;
    mutex_.Lock();
    while (!stopRequested_ && !IsListEmpty(pendingJobs_)) {
      notify = RunNextJob(true, notify);
    }
    // Cleared under the same lock that saw the queue empty: a Dispatch either queued before that
    // and its jobs were taken above, or it comes after and finds this worker idle to wake.
    busyMask_ &= ~bit;
    const bool stop = stopRequested_;
    mutex_.Unlock();
    if (notify) groupDone_.NotifyAll();
    if (stop) break;
  }
}

void JobManager::SetRunInline(bool on) {
  plat::ScopedLock lock(mutex_);
  runInline_ = on;
}

void JobManager::RunInline(const JobFunction& function, uint32_t count) {
  for (uint32_t j = 0; j < count; ++j) function(nullptr, j);
}

JobManager::GroupRecord* JobManager::FindActiveGroup(uint32_t groupId) const {
  for (Link* link = activeGroups_.next; link != &activeGroups_; link = link->next) {
    if (static_cast<GroupRecord*>(link)->id == groupId) return static_cast<GroupRecord*>(link);
  }
  return nullptr;
}

JobManager::GroupRecord* JobManager::TakeGroupRecord() {
  if (!IsListEmpty(freeGroups_)) {
    // The most recently freed record is the likeliest to be in cache.
    Link* last = freeGroups_.previous;
    Unlink(last);
    return static_cast<GroupRecord*>(last);
  }
  return NewRecord<GroupRecord>();
}

bool JobManager::ReserveJobRecords(uint32_t count) {
  while (freeJobCount_ < count) {
    JobRecord* job = NewRecord<JobRecord>();
    if (job == nullptr) return false;
    AppendToList<Link>(freeJobs_, job);
    ++freeJobCount_;
  }
  return true;
}

uint32_t JobManager::ChooseWorkerToWake() {
  const auto awake = static_cast<uint32_t>(std::popcount(busyMask_));
  // Every awake worker that is not running a job takes a queued one before it sleeps again.
  if (pendingCount_ <= awake - runningWorkers_ || awake >= workerLimit_) return 0;
  for (uint32_t k = 0; k < workerCount_; ++k) {
    const uint32_t bit = 1u << k;
    if ((busyMask_ & bit) != 0) continue;
    busyMask_ |= bit;
    return bit;
  }
  return 0;
}

bool JobManager::RunNextJob(bool byWorker, bool notify) {
  JobRecord* job = PopFront<JobRecord>(pendingJobs_);
  AppendToList<Link>(runningJobs_, job);
  --pendingCount_;
  uint32_t woken = 0;
  if (byWorker) {
    ++runningWorkers_;
    woken = ChooseWorkerToWake();
  }
  mutex_.Unlock();
  wakes_.Wake(woken);
  if (notify) groupDone_.NotifyAll();
  job->function(job->context, job->index);
  mutex_.Lock();
  if (byWorker) --runningWorkers_;
  return FinishJob(job);
}

bool JobManager::FinishJob(JobRecord* job) {
  GroupRecord* group = job->group;
  Unlink<Link>(job);
  // Let go of what the function captured now rather than at the record's next use.
  job->function = nullptr;
  job->group = nullptr;
  AppendToList<Link>(freeJobs_, job);
  ++freeJobCount_;
  if (--group->remaining != 0) return false;
  Unlink<Link>(group);
  AppendToList<Link>(freeGroups_, group);
  return group->waitedFor;
}

void JobManager::StopWorkers() {
  {
    plat::ScopedLock<plat::Mutex> lock(mutex_);
    stopRequested_ = true;
    busyMask_ = (1u << kWorkerCount) - 1;
  }
  wakes_.Wake((1u << kWorkerCount) - 1);
  // Joined outside the lock: a worker finishing its last job still needs it.
  for (Thread& worker : workers_) worker.Join();
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  workerCount_ = 0;
}

void JobManager::FreeRecords() {
  const uint32_t dropped = DeleteList<JobRecord>(pendingJobs_);
  pendingCount_ = 0;
  if (dropped != 0) VRX_LOG(3, "JobManager::Finalize: %u queued jobs were dropped", dropped);
  DeleteList<JobRecord>(runningJobs_);
  DeleteList<JobRecord>(freeJobs_);
  freeJobCount_ = 0;
  DeleteList<GroupRecord>(activeGroups_);
  DeleteList<GroupRecord>(freeGroups_);
  // Waiters of dropped groups find them gone.
  groupDone_.NotifyAll();
}

}  // namespace vrx
