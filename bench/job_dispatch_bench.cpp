// Dispatch-and-wait of empty jobs in groups of 1, 8 and 64 on the job system, against a plain
// reference pool written here (one mutex, one condition variable, eight sleeping threads) that
// runs the same groups, and beside calling the function inline (the lower bound). At the end it
// prints, per group size, the time of each and the ratio job system / reference pool.
// Run with --benchmark_repetitions=5 (or more) for medians of several runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The pool a programmer would write with the standard library: a queue of (function, index,
// group) under one mutex, one condition variable on which idle workers and waiters sleep.
class ReferencePool {
 public:
  static constexpr int kThreadCount = 8;

  struct Group {
    uint32_t remaining = 0;
  };

  ReferencePool() {
    for (std::thread& thread : threads_) thread = std::thread([this] { Work(); });
  }
  ~ReferencePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  ReferencePool(const ReferencePool&) = delete;
  ReferencePool& operator=(const ReferencePool&) = delete;

  void Dispatch(const vrx::JobManager::JobFunction& function, uint32_t count, Group* group) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      group->remaining = count;
      for (uint32_t index = 0; index < count; ++index) queue_.push_back({&function, index, group});
    }
    if (count == 1) {
      changed_.notify_one();
    } else {
      changed_.notify_all();
    }
  }

  void Wait(Group* group) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [group] { return group->remaining == 0; });
  }

 private:
  struct Task {
    const vrx::JobManager::JobFunction* function;
    uint32_t index;
    Group* group;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      const Task task = queue_.front();
      queue_.pop_front();
      lock.unlock();
      (*task.function)(nullptr, task.index);
      lock.lock();
      // The waiter sleeps on the same condition variable as the idle workers.
      if (--task.group->remaining == 0) changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_;
  bool stop_ = false;
  std::thread threads_[kThreadCount];
};

ReferencePool& Reference() {
  static ReferencePool pool;
  return pool;
}

double MedianOf(std::vector<double>& values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times every dispatch-and-wait on its own as well and reports their median as the counter
// "p50_ns": other programs on a loaded machine stall a few groups for milliseconds, which moves
// the mean far more than the median.
template <typename DispatchAndWait>
void TimeGroups(benchmark::State& state, uint32_t count, DispatchAndWait dispatchAndWait) {
  std::vector<double> samples;
  samples.reserve(1u << 18);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    dispatchAndWait();
    samples.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["p50_ns"] = MedianOf(samples);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_JobSystem(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  vrx::JobManager& jobs = Jobs();
  const vrx::JobManager::JobFunction job = EmptyJob;
  TimeGroups(state, count, [&] { jobs.Wait(jobs.Dispatch(job, count)); });
}

void BM_ReferencePool(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  ReferencePool& pool = Reference();
  const vrx::JobManager::JobFunction job = EmptyJob;
  ReferencePool::Group group;
  TimeGroups(state, count, [&] {
    pool.Dispatch(job, count, &group);
    pool.Wait(&group);
  });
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
BENCHMARK(BM_JobSystem)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
BENCHMARK(BM_ReferencePool)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
BENCHMARK(BM_InlineCalls)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();

// The console report, then per group size the job system against the reference pool: the median
// over the repetitions of the mean time per group and of the median group.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_report_aggregates_only only the aggregates arrive: take their median.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const Key key{run.run_name.function_name, run.run_name.args};
      const auto p50 = run.counters.find("p50_ns");
      const double groupMedian = p50 != run.counters.end() ? p50->second.value : 0;
      if (run.run_type == Run::RT_Iteration) {
        means_[key].push_back(run.GetAdjustedRealTime());
        groupMedians_[key].push_back(groupMedian);
      } else if (run.aggregate_name == "median") {
        means_[key] = {run.GetAdjustedRealTime()};
        groupMedians_[key] = {groupMedian};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime per group in ns (median of the repetitions); ratio = job system / reference pool\n");
    std::printf("%6s | %10s %10s %6s | %10s %10s %6s | %8s\n", "group", "mean: jobs", "reference", "ratio",
                "p50: jobs", "reference", "ratio", "inline");
    for (const char* group : {"1", "8", "64"}) {
      const double ours = Median(means_, "BM_JobSystem", group);
      const double reference = Median(means_, "BM_ReferencePool", group);
      const double oursP50 = Median(groupMedians_, "BM_JobSystem", group);
      const double referenceP50 = Median(groupMedians_, "BM_ReferencePool", group);
      if (ours <= 0 || reference <= 0 || oursP50 <= 0 || referenceP50 <= 0) continue;
      std::printf("%6s | %10.0f %10.0f %5.2fx | %10.0f %10.0f %5.2fx | %8.1f\n", group, ours, reference,
                  ours / reference, oursP50, referenceP50, oursP50 / referenceP50,
                  Median(means_, "BM_InlineCalls", group));
    }
  }

 private:
  using Key = std::pair<std::string, std::string>;
  using Values = std::map<Key, std::vector<double>>;

  static double Median(Values& values, const std::string& function, const std::string& args) {
    const auto found = values.find({function, args});
    return found != values.end() ? MedianOf(found->second) : 0;
  }

  Values means_;
  Values groupMedians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
