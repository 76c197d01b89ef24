// Dispatch-and-wait of empty jobs in groups of 1, 8 and 64 on the job system, against a plain
// reference pool written here (one mutex, one condition variable, eight sleeping threads) that
// runs the same groups, and beside calling the function inline (the lower bound). Both are
// measured under four conditions in the same run, each with a job system and a reference pool
// started afresh under it (their threads inherit the dispatching thread's CPUs):
//   quiet    every CPU the program was started on;
//   pinned2  the last two of those CPUs, as a two-core machine runs it;
//   pinned3  the last three;
//   busy     every CPU, each with a thread of this program spinning on it.
// At the end it prints, per condition and group size, the time of each and the ratio job system /
// reference pool. On a machine that other programs also use, start it on CPUs of its own, e.g.
//   taskset -c 4-7 job_dispatch_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (the pinned conditions then take CPUs 6-7 and 5-7); --benchmark_filter=pinned2 runs one
// condition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/thread/vrx_job_manager.h"
#include "platform/plat_thread.h"

namespace {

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

struct Condition {
  const char* name;
  uint32_t cpuCount;  // the last this many CPUs the program started on; 0 for all of them
  bool busy;
};

const Condition kConditions[] = {
    {"quiet", 0, false}, {"pinned2", 2, false}, {"pinned3", 3, false}, {"busy", 0, true}};

// The CPUs the program was started on, read before any thread of the measurements starts.
uint64_t g_startCpus = 0;

// The last `count` CPUs of `cpus`; all of them for 0 or when there are no more.
uint64_t LastCpus(uint64_t cpus, uint32_t count) {
  if (count == 0) return cpus;
  uint64_t chosen = 0;
  for (int cpu = 63; cpu >= 0 && count > 0; --cpu) {
    const uint64_t bit = uint64_t{1} << cpu;
    if ((cpus & bit) == 0) continue;
    chosen |= bit;
    --count;
  }
  return chosen;
}

uint32_t CountCpus(uint64_t cpus) {
  uint32_t count = 0;
  for (; cpus != 0; cpus &= cpus - 1) ++count;
  return count;
}

// A job system and a reference pool started on the condition's CPUs by this thread, which stays
// on them to dispatch, and under the busy condition a spinning thread on each of those CPUs.
class Environment {
 public:
  explicit Environment(const Condition& condition) {
    const uint64_t cpus = LastCpus(g_startCpus, condition.cpuCount);
    plat::SetCurrentThreadAffinity(cpus);
    if (condition.busy) {
      spinners_ = std::make_unique<plat::Thread[]>(CountCpus(cpus));
      uint32_t next = 0;
      for (int cpu = 0; cpu < 64; ++cpu) {
        const uint64_t bit = uint64_t{1} << cpu;
        if ((cpus & bit) == 0) continue;
        spinners_[next++].Start([this] { Spin(); }, "busy", bit);
      }
      spinnerCount_ = next;
    }
    jobs_.Initialize();
    reference_ = std::make_unique<ReferencePool>();
  }
  ~Environment() {
    reference_.reset();
    jobs_.Finalize();
    stop_.store(true, std::memory_order_relaxed);
    for (uint32_t i = 0; i < spinnerCount_; ++i) spinners_[i].Join();
    plat::SetCurrentThreadAffinity(g_startCpus);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  vrx::JobManager& Jobs() { return jobs_; }
  ReferencePool& Reference() { return *reference_; }

 private:
  void Spin() {
    uint64_t turns = 0;
    while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++turns);
  }

  std::atomic<bool> stop_{false};
  std::unique_ptr<plat::Thread[]> spinners_;
  uint32_t spinnerCount_ = 0;
  vrx::JobManager jobs_;
  std::unique_ptr<ReferencePool> reference_;
};

// The environment of the condition measured now; set up again when the condition changes, which
// random interleaving makes it do between repetitions, outside the timed loop.
Environment& EnvironmentFor(const Condition& condition) {
  static std::unique_ptr<Environment> environment;
  static const Condition* current = nullptr;
  if (current != &condition) {
    environment.reset();
    environment = std::make_unique<Environment>(condition);
    current = &condition;
  }
  return *environment;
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

void BM_JobSystem(benchmark::State& state, const Condition* condition) {
  const auto count = static_cast<uint32_t>(state.range(0));
  vrx::JobManager& jobs = EnvironmentFor(*condition).Jobs();
  const vrx::JobManager::JobFunction job = EmptyJob;
  TimeGroups(state, count, [&] { jobs.Wait(jobs.Dispatch(job, count)); });
}

void BM_ReferencePool(benchmark::State& state, const Condition* condition) {
  const auto count = static_cast<uint32_t>(state.range(0));
  ReferencePool& pool = EnvironmentFor(*condition).Reference();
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

// Real time: the dispatching thread sleeps while the workers run. Conditions that need more CPUs
// than the program was started on are left out.
void RegisterBenchmarks() {
  for (const Condition& condition : kConditions) {
    if (condition.cpuCount > CountCpus(g_startCpus)) continue;
    const std::string name = condition.name;
    benchmark::RegisterBenchmark(("BM_JobSystem/" + name).c_str(), BM_JobSystem, &condition)
        ->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_ReferencePool/" + name).c_str(), BM_ReferencePool, &condition)
        ->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
  }
  benchmark::RegisterBenchmark("BM_InlineCalls", BM_InlineCalls)->Arg(1)->Arg(8)->Arg(64)->UseRealTime();
}

// The console report, then per condition and group size the job system against the reference
// pool: the median over the repetitions of the mean time per group and of the median group.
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
    std::printf("%-8s %6s | %10s %10s %6s | %10s %10s %6s | %8s\n", "cpus", "group", "mean: jobs", "reference",
                "ratio", "p50: jobs", "reference", "ratio", "inline");
    for (const Condition& condition : kConditions) {
      const std::string name = condition.name;
      for (const char* group : {"1", "8", "64"}) {
        const double ours = Median(means_, "BM_JobSystem/" + name, group);
        const double reference = Median(means_, "BM_ReferencePool/" + name, group);
        const double oursP50 = Median(groupMedians_, "BM_JobSystem/" + name, group);
        const double referenceP50 = Median(groupMedians_, "BM_ReferencePool/" + name, group);
        if (ours <= 0 || reference <= 0 || oursP50 <= 0 || referenceP50 <= 0) continue;
        std::printf("%-8s %6s | %10.0f %10.0f %5.2fx | %10.0f %10.0f %5.2fx | %8.1f\n", condition.name, group, ours,
                    reference, ours / reference, oursP50, referenceP50, oursP50 / referenceP50,
                    Median(means_, "BM_InlineCalls", group));
      }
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
  g_startCpus = plat::GetCurrentThreadAffinity();
  if (g_startCpus == 0) {
    std::fprintf(stderr, "job_dispatch_bench: the CPUs this program may run on are unknown\n");
    return 1;
  }
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
