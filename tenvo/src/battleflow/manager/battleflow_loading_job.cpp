// The battle's loading jobs on the loading thread.
#include "battleflow/manager/battleflow_loading_job.h"

#include "platform/plat_thread.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::battle {

// Without a running loading thread a queued job would wait for the flush at shut-down, after its
// owner is gone: the job runs on the spot instead.
uint32_t QueueBattleJob(void (*job)(void* user, bool cancelled), void* user, float priority) {
  LoadingThread* loading = LoadingThread::GetRunning();
  const uint32_t id =
      loading != nullptr
          ? loading->AddJob([job, user](bool cancelled) { job(user, cancelled); }, kBattleJobGroup, priority)
          : 0;
  if (loading == nullptr) job(user, false);
  return id;
}

void FinishBattleJob(uint32_t id) {
  LoadingThread* loading = LoadingThread::GetInstance();
  if (loading == nullptr || loading->IsWorkerThread()) return;
  loading->CancelJob(id);
  // A dropped job is called next by the worker; a running one ends soon. A stopped worker
  // leaves queued jobs to the flush and no more waiting helps.
  while (!loading->IsJobDone(id) && LoadingThread::GetRunning() != nullptr) plat::YieldThread();
}

}  // namespace tenvo::battle
