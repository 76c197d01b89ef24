/*
 * Jobs sit in a doubly linked list guarded by mutex_. AddJob appends a record and sets wake_, and
 * WorkerLoop then takes records by ChooseJob until it finds none to run. RunAndRemove calls the
 * job outside the lock but leaves its record linked until the call returns, and IsJobDone and
 * IsGroupDone rely on that: a linked record means an unfinished job. Shutting down takes two steps
 * in order, RequestStop and then JoinAndFlush, which calls what the worker left behind.
 */
#include "shell/shell_loading_thread.h"

#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/thread/vrx_clock.h"
#include "platform/plat_thread.h"

namespace tenvo {

uint32_t NextLoadingJobId(uint32_t lastId) {
  // An id of 0xFFFFFFFF wraps to 0 and becomes 1. AddJob returns 0 when nothing was queued, and
  // IsJobDone answers true for it, so no record may carry it.
  const uint32_t id = lastId + 1;
  return id == 0 ? 1 : id;
}

LoadingThread::~LoadingThread() {
  // The stop request comes first because the worker may be asleep on wake_; a join without it
  // would wait for a thread that has no reason to leave.
  RequestStop();
  JoinAndFlush();
}

LoadingThread* LoadingThread::GetRunning() {
  LoadingThread* loading = GetInstance();
  if (loading == nullptr || loading->GetThreadId() == 0 || loading->IsStopRequested()) return nullptr;
  return loading;
}

bool LoadingThread::Start() {
  vrx::ThreadStartParam param;
  param.body = [this] { WorkerLoop(); };
  param.name = "Loading";
  param.affinityMask = vrx::MakeThreadAffinityMask(plat::GetHardwareThreadCount());
  param.stackSize = kStackSize;
  param.priorityCode = plat::kThreadPriorityNormal;
  if (!thread_.Start(param)) {
    VRX_LOG(3, "LoadingThread: the loading thread could not be started");
    return false;
  }
  // The worker records its id too, first thing; both write the same value.
  threadId_.store(thread_.GetId());
  return true;
}

bool LoadingThread::IsWorkerThread() const {
  const uint32_t id = threadId_.load();
  // The test for 0 keeps any thread from passing as the worker before its id has been recorded.
  return id != 0 && id == plat::GetCurrentThreadId();
}

bool LoadingThread::OnWorker() {
  const LoadingThread* loading = GetInstance();
  return loading != nullptr && loading->IsWorkerThread();
}

uint32_t LoadingThread::AddJob(Job job, uint32_t groupMask, float priority) {
  if (!job) {
    VRX_LOG(3, "LoadingThread::AddJob: empty job");
    return 0;
  }
  if (IsWorkerThread()) {
    // The worker is busy with the job that made this call, so a nested job that was queued and
    // then awaited here could never start.
    job(stop_.load());
    return 0;
  }
  auto* record = new (std::nothrow) JobRecord;
  if (record == nullptr) {
    VRX_LOG(3, "LoadingThread::AddJob: no memory for a job; it runs cancelled");
    // Even without a record the callable is invoked, so its captures get their chance to release
    // what they hold.
    job(true);
    return 0;
  }
  record->job = std::move(job);
  record->groupMask = groupMask;
  record->priority = priority;

  mutex_.Lock();
  // Checked under the lock, so that no job is queued after the stop request and its flush.
  if (stop_.load()) {
    mutex_.Unlock();
    // Called after the unlock, as in RunAndRemove, so that the job runs without the queue's lock
    // held.
    record->job(true);
    delete record;
    return 0;
  }
  const uint32_t id = NextLoadingJobId(lastId_);
  lastId_ = id;
  record->id = id;
  Append(record);
  wake_.Set();
  mutex_.Unlock();
  // The worker may have run and freed the record by now.
  if (waitForJobs_.load()) {
    // The wait goes by id, not by record, and starts after the unlock because IsJobDone takes the
    // lock itself on each turn.
    const double deadline = vrx::GetTimeSeconds() + waitLimit_;
    while (!IsJobDone(id)) {
      if (vrx::GetTimeSeconds() > deadline) {
        VRX_LOG(2, "LoadingThread::AddJob: job %u still runs after %.2f seconds; the caller goes on", id, waitLimit_);
        break;
      }
      plat::YieldThread();
    }
  }
  return id;
}

void LoadingThread::SetWaitForJobs(bool wait, double limitSeconds) {
  // The limit is a plain double, so it is written before the atomic flag: a thread that sees the
  // flag set by this call also sees its limit.
  waitLimit_ = limitSeconds;
  waitForJobs_.store(wait);
}

void LoadingThread::SetJobPriority(uint32_t id, float priority) {
  plat::ScopedLock lock(mutex_);
  if (JobRecord* record = FindJob(id)) record->priority = priority;
}

void LoadingThread::RaiseGroupPriority(uint32_t mask, float priority) {
  plat::ScopedLock lock(mutex_);
  for (JobRecord* record = head_; record != nullptr; record = record->next) {
    if ((record->groupMask & mask) != 0) record->priority = priority;
  }
}

bool LoadingThread::CancelJob(uint32_t id) {
  mutex_.Lock();
  JobRecord* record = FindJob(id);
  if (record == nullptr) {
    mutex_.Unlock();
    return false;
  }
  // The flag is set before the running test, so a job already under way can still be told of the
  // cancellation.
  record->cancelled.exchange(true);
  if (record->running) {
    mutex_.Unlock();
    return false;
  }
  if (IsWorkerThread()) {
    // RunAndRemove releases the lock, which is why this branch has no unlock of its own.
    RunAndRemove(record, true);
    return true;
  }
  mutex_.Unlock();
  return true;
}

void LoadingThread::CancelGroup(uint32_t mask) {
  if (mask == 0) return;
  plat::ScopedLock lock(mutex_);
  for (JobRecord* record = head_; record != nullptr; record = record->next) {
    if ((record->groupMask & mask) != 0) record->cancelled.exchange(true);
  }
  wake_.Set();
}

bool LoadingThread::IsJobDone(uint32_t id) {
  if (id == 0) return true;
  plat::ScopedLock lock(mutex_);
  // Settle may give up at its time limit or on a stop, so the queue is searched again afterwards
  // instead of taking its return as the answer.
  Settle([this, id] { return FindJob(id) != nullptr; });
  return FindJob(id) == nullptr;
}

// Walks the list without locking; the caller must hold mutex_.
bool LoadingThread::GroupQueued(uint32_t mask) const {
  for (const JobRecord* record = head_; record != nullptr; record = record->next) {
    if ((record->groupMask & mask) != 0) return true;
  }
  return false;
}

bool LoadingThread::IsGroupDone(uint32_t mask) {
  if (mask == 0) return true;
  plat::ScopedLock lock(mutex_);
  Settle([this, mask] { return GroupQueued(mask); });
  return !GroupQueued(mask);
}

void LoadingThread::SettlePollsOfThisThread() { settlingThread_.store(plat::GetCurrentThreadId()); }

template <typename Queued>
void LoadingThread::Settle(const Queued& queued) {
  const uint32_t settling = settlingThread_.load();
  // The worker never waits for itself, nor does anyone once the stop is asked.
  if (settling == 0 || settling != plat::GetCurrentThreadId() || IsWorkerThread()) return;
  const double deadline = vrx::GetTimeSeconds() + kSettleSeconds;
  while (queued() && !stop_.load() && threadId_.load() != 0) {
    if (vrx::GetTimeSeconds() > deadline) {
      VRX_LOG(2, "LoadingThread: a polled job is still running after %.0f seconds", kSettleSeconds);
      return;
    }
    // The worker needs the lock to unlink a finished record, so it is let go during the sleep. It
    // is taken back before `queued` is tested again and before returning, as the caller's
    // ScopedLock still counts on holding it.
    mutex_.Unlock();
    plat::SleepMilliseconds(1);
    mutex_.Lock();
  }
}

void LoadingThread::RequestStop() {
  plat::ScopedLock lock(mutex_);
  if (stop_.load()) return;
  stop_.store(true);
  wake_.Set();
}

bool LoadingThread::JoinAndFlush() {
  if (!thread_.Join()) return false;
  // Each turn searches from the head again, because RunAndRemove drops the lock and the called job
  // may have changed the list meanwhile.
  for (;;) {
    mutex_.Lock();
    // A job that is running (a flushed job flushing again) is left to the call running it.
    JobRecord* record = head_;
    while (record != nullptr && record->running) record = record->next;
    if (record == nullptr) {
      mutex_.Unlock();
      return true;
    }
    record->cancelled.exchange(true);
    RunAndRemove(record, true);
  }
}

void LoadingThread::WorkerLoop() {
  threadId_.store(plat::GetCurrentThreadId());
  // Covers a stop requested before the thread got this far.
  if (stop_.load()) return;
  for (;;) {
    wake_.Wait();
    if (stop_.load()) return;
    // Drain the queue before sleeping again.
    for (;;) {
      mutex_.Lock();
      JobRecord* record = ChooseJob();
      if (record == nullptr) {
        mutex_.Unlock();
        break;
      }
      RunAndRemove(record, record->cancelled.load());
      // Looked at after each job, so a stop leaves the rest of the queue to JoinAndFlush instead
      // of running it here.
      if (stop_.load()) return;
    }
  }
}

LoadingThread::JobRecord* LoadingThread::ChooseJob() const {
  JobRecord* chosen = nullptr;
  for (JobRecord* record = head_; record != nullptr; record = record->next) {
    if (record->running) continue;
    if (record->cancelled.load()) return record;
    // The strict comparison keeps the earlier job on a tie: with priorities 1, 3, 3 and none
    // cancelled, the second record is chosen.
    if (chosen == nullptr || record->priority > chosen->priority) chosen = record;
  }
  return chosen;
}

LoadingThread::JobRecord* LoadingThread::FindJob(uint32_t id) const {
  for (JobRecord* record = head_; record != nullptr; record = record->next) {
    if (record->id == id) return record;
  }
  return nullptr;
}

void LoadingThread::Append(JobRecord* record) {
  record->previous = tail_;
  record->next = nullptr;
  if (tail_ != nullptr) {
    tail_->next = record;
  } else {
    head_ = record;
  }
  tail_ = record;
}

// Works at any position, since priorities and cancellation take records from the middle as well as
// the ends. The caller holds the lock.
void LoadingThread::Unlink(JobRecord* record) {
  if (record->previous != nullptr) {
    record->previous->next = record->next;
  } else {
    head_ = record->next;
  }
  if (record->next != nullptr) {
    record->next->previous = record->previous;
  } else {
    tail_ = record->previous;
  }
  record->previous = nullptr;
  record->next = nullptr;
}

void LoadingThread::RunAndRemove(JobRecord* record, bool cancelled) {
  // Set while the lock is still held, so that once it is released CancelJob, ChooseJob and
  // JoinAndFlush leave this record to the present call.
  record->running = true;
  mutex_.Unlock();
  record->job(cancelled);
  mutex_.Lock();
  Unlink(record);
  mutex_.Unlock();
  // The callable goes with the record, outside the lock: what it captured may queue or query.
  delete record;
}

}  // namespace tenvo
