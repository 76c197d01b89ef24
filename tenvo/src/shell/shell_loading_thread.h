// The game's one background worker for loading: jobs with an id, a group mask and a priority run
// one at a time on the "Loading" thread, a cancelled job first, otherwise the highest priority
// (the earlier job on a tie). Every job is called exactly once, told whether it was cancelled, so
// that it can release what it holds.
//
// The shell module holds what the game modules read of the application's shell, below all of
// them: this thread, the async loader, key config, button icons, the update context and the view
// record. The application (application/) makes and fills them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/templates/vrx_singleton.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"

namespace tenvo {

// The id after `lastId`: never 0, back to 1 after the 32-bit counter wraps.
uint32_t NextLoadingJobId(uint32_t lastId);

class LoadingThread : public vrx::Singleton<LoadingThread> {
 public:
  using Job = std::function<void(bool cancelled)>;

  // Stack-size field and priority code of the worker.
  static constexpr uint32_t kStackSize = 0x40000;

  LoadingThread() = default;
  // Stops the worker, joins it and calls every job still queued with cancelled = true.
  ~LoadingThread() override;
  LoadingThread(const LoadingThread&) = delete;
  LoadingThread& operator=(const LoadingThread&) = delete;

  // The published loading thread while its worker runs and takes jobs; null otherwise, when a
  // queued job would wait for the flush at shut-down and whoever awaits it would wait for ever.
  static LoadingThread* GetRunning();

  // Starts the worker "Loading" on every processor at normal priority. False, with a message,
  // when it cannot be started (the jobs then wait for the flush at shut-down).
  bool Start();

  // Queues `job` and wakes the worker; returns the job's id. On the worker itself (a job adding a
  // job) or once stopping, nothing is queued: the job runs at once on the calling thread, with
  // cancelled = false on the worker and true after the stop request, and 0 is returned. An empty
  // job is refused with a message (0).
  uint32_t AddJob(Job job, uint32_t groupMask, float priority);
  // A replayed run (the application sets it on simulated time) has AddJob wait until the job has
  // run, so that whoever polls for it finds it done in the frame that queued it, however fast the
  // worker is: otherwise the same input meets a screen, an effect or a chara a frame earlier or
  // later. A job still running after `limitSeconds` is left to run on, with a message.
  static constexpr double kJobWaitSeconds = 60.0;
  void SetWaitForJobs(bool wait, double limitSeconds = kJobWaitSeconds);
  // Changes the priority of the first queued job with the id for the next choice of the worker.
  void SetJobPriority(uint32_t id, float priority);
  // Gives every queued job that shares a bit with `mask` the priority, under the lock.
  void RaiseGroupPriority(uint32_t mask, float priority);
  // Marks the first job with the id cancelled. From another thread: true when it had not started
  // (the worker runs it next, cancelled); false when it is running (the flag is a hint the job
  // may read) or not queued. On the worker: a job that has not started is called at once with
  // cancelled = true and removed (true); the running job, the caller itself, is left (false).
  bool CancelJob(uint32_t id);
  // Marks every queued job that shares a bit with `mask` cancelled, under the lock: the worker
  // runs those that have not started next, cancelled; a running one may read the flag.
  void CancelGroup(uint32_t mask);
  // True for id 0 and when no job with the id is queued; a running job is still queued.
  bool IsJobDone(uint32_t id);
  // True when no queued job shares a bit with `mask` (always for mask 0).
  bool IsGroupDone(uint32_t mask);
  // While a recorded input plays, its frames run on simulated time and wait for this thread before
  // they start; a job queued and polled within one frame must not answer by how fast the worker
  // ran in between. Turned on, the two polls above, asked on the thread that turned it on, wait
  // for what they ask about to end first (at most kSettleSeconds, as the frame's own wait), so
  // that every run answers alike. Other threads poll as before.
  void SettlePollsOfThisThread();
  static constexpr double kSettleSeconds = 60.0;

  // From now on jobs run at once with cancelled = true; the worker leaves after the job it runs.
  void RequestStop();
  // Joins the worker, then calls every job still queued with cancelled = true, in queue order.
  // False, with nothing flushed, when called from the worker itself.
  bool JoinAndFlush();

  bool IsStopRequested() const { return stop_.load(); }
  // The system id of the worker thread, 0 before it started.
  uint32_t GetThreadId() const { return threadId_.load(); }
  bool IsWorkerThread() const;
  // Whether the caller runs on the worker of the loading thread in force (GetInstance).
  static bool OnWorker();

 private:
  struct JobRecord {
    Job job;
    uint32_t id = 0;
    uint32_t groupMask = 0;
    float priority = 0.0f;
    bool running = false;
    std::atomic<bool> cancelled{false};
    JobRecord* previous = nullptr;
    JobRecord* next = nullptr;
  };

  void WorkerLoop();
  // The job the worker runs next, under the lock: the first cancelled one, else the first of the
  // highest priority; null when the queue is empty.
  JobRecord* ChooseJob() const;
  JobRecord* FindJob(uint32_t id) const;
  bool GroupQueued(uint32_t mask) const;
  // With the lock held: on the settling thread, releases the lock until `queued` is false or the
  // bound has passed, and returns with it held again.
  template <typename Queued>
  void Settle(const Queued& queued);
  void Append(JobRecord* record);
  void Unlink(JobRecord* record);
  // Called with the lock held: marks the record running, calls it outside the lock, then unlinks
  // and frees it. Returns with the lock released.
  void RunAndRemove(JobRecord* record, bool cancelled);

  std::atomic<bool> stop_{false};
  vrx::Thread thread_;
  plat::Event wake_{false, false};
  plat::Mutex mutex_;
  JobRecord* head_ = nullptr;
  JobRecord* tail_ = nullptr;
  std::atomic<uint32_t> threadId_{0};
  // The thread whose polls wait for their jobs (0: none).
  std::atomic<uint32_t> settlingThread_{0};
  uint32_t lastId_ = 0;
  std::atomic<bool> waitForJobs_{false};
  double waitLimit_ = kJobWaitSeconds;
};

}  // namespace tenvo
