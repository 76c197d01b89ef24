// Dispatch-and-wait of empty jobs in groups of 1, 8 and 64 on the job system, beside calling the
// same function inline: the difference is what the job system costs per group and per job.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/vrx_job_manager.h"

namespace {

vrx::JobManager& Jobs() {
  static vrx::JobManager* jobs = [] {
    static vrx::JobManager manager;
    manager.Initialize();
    return &manager;
  }();
  return *jobs;
}

void EmptyJob(void* /*context*/, uint32_t index) { benchmark::DoNotOptimize(index); }

void BM_JobDispatchAndWait(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  vrx::JobManager& jobs = Jobs();
  const vrx::JobManager::JobFunction job = EmptyJob;
  for (auto _ : state) jobs.Wait(jobs.Dispatch(job, count));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_InlineCalls(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  const vrx::JobManager::JobFunction job = EmptyJob;
  for (auto _ : state) {
    for (uint32_t index = 0; index < count; ++index) job(nullptr, index);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// Real time: the dispatching thread sleeps while the workers run.
BENCHMARK(BM_JobDispatchAndWait)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
BENCHMARK(BM_InlineCalls)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
