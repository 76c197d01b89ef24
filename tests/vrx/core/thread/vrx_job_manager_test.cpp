#include "core/thread/vrx_job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "support/output_capture.h"

namespace vrx_job_manager_test {

using vrx::JobManager;

std::set<std::string> WorkerNames(uint32_t count) {
  std::set<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.insert("VRX JobThread" + std::to_string(i));
  return names;
}

// Keeps `count` workers inside one job each from construction until Release.
class HeldWorkers {
 public:
  HeldWorkers(JobManager& jobs, uint32_t count) : jobs_(jobs), inside_(count) {
    group_ = jobs_.Dispatch(
        [this](void*, uint32_t) {
          inside_.count_down();
          release_.Wait();
        },
        count);
    inside_.wait();
  }
  ~HeldWorkers() { Release(); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  void Release() {
    release_.Set();
    jobs_.Wait(group_);
  }

 private:
  JobManager& jobs_;
  std::latch inside_;
  plat::Event release_{true, false};
  uint32_t group_ = 0;
};

TEST(JobManager, WakesAtMostCountIdleWorkersWithinTheLimitInIndexOrderAndRunsEveryIndexOnce) {
  struct Case {
    uint32_t limit;
    uint32_t count;
    uint32_t woken;
  };
  const Case cases[] = {{8, 3, 3}, {8, 20, 8}, {3, 20, 3}, {1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", count " << c.count);
    JobManager jobs;  // fresh, so that every worker sleeps
    ASSERT_EQ(jobs.Initialize(), 0);
    jobs.SetWorkerLimit(c.limit);
    // The first `woken` jobs hold their workers until all of them have started, so each one
    // shows a different woken worker; the rest run on those workers or on the waiting thread.
    std::latch started(c.woken);
    plat::Event gate(true, false);
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex namesMutex;
    std::set<std::string> holders;
    std::set<std::string> runners;
    const uint32_t group = jobs.Dispatch(
        [&](void* context, uint32_t index) {
          EXPECT_EQ(context, nullptr);
          ++runs[index];
          {
            std::lock_guard<std::mutex> lock(namesMutex);
            runners.insert(plat::GetCurrentThreadName());
            if (index < c.woken) holders.insert(plat::GetCurrentThreadName());
          }
          if (index >= c.woken) return;
          started.count_down();
          gate.Wait();
        },
        c.count);
    EXPECT_EQ(group, 1u);
    started.wait();
    gate.Set();
    jobs.Wait(group);
    EXPECT_EQ(holders, WorkerNames(c.woken));
    std::set<std::string> allowed = WorkerNames(c.woken);
    allowed.insert(plat::GetCurrentThreadName());
    for (const std::string& runner : runners) EXPECT_EQ(allowed.count(runner), 1u) << runner;
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i;
  }
}

// With every worker the limit allows held, a dispatch wakes nobody, and the waiter runs the whole
// group itself, in index order, while the worker is still held.
TEST(JobManager, AWaiterRunsItsGroupItselfWhenItsJobsAreNextInTheQueue) {
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  jobs.SetWorkerLimit(1);
  HeldWorkers held(jobs, 1);
  const uint32_t caller = plat::GetCurrentThreadId();
  std::vector<uint32_t> indices;
  const uint32_t group = jobs.Dispatch(
      [&](void*, uint32_t index) {
        EXPECT_EQ(plat::GetCurrentThreadId(), caller);
        indices.push_back(index);
      },
      3);
  jobs.Wait(group);
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
  held.Release();
}

TEST(JobManager, QueuedGroupsRunFirstInFirstOutUnderIdsFromOne) {
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  EXPECT_EQ(jobs.Dispatch([](void*, uint32_t) { ADD_FAILURE() << "count 0 runs nothing"; }, 0), 0u);
  jobs.Wait(0);

  // One worker, held, while two groups queue behind it. This thread then waits for a third group
  // queued after them: it takes no job of the first two, so the worker runs them alone, in queue
  // order, and this thread runs at most the last group's job once they have all been taken.
  jobs.SetWorkerLimit(1);
  HeldWorkers held(jobs, 1);
  std::vector<std::pair<uint32_t, uint32_t>> order;
  std::set<std::string> runners;
  auto record = [&](uint32_t group, uint32_t index) {
    order.emplace_back(group, index);
    runners.insert(plat::GetCurrentThreadName());
  };
  const uint32_t second = jobs.Dispatch([&](void*, uint32_t i) { record(2, i); }, 3);
  const uint32_t third = jobs.Dispatch([&](void*, uint32_t i) { record(3, i); }, 2);
  const uint32_t last = jobs.Dispatch([](void*, uint32_t) {}, 1);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(third, 3u);
  EXPECT_EQ(last, 4u);
  held.Release();
  jobs.Wait(last);
  jobs.Wait(third);
  jobs.Wait(second);  // already finished: returns at once
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(runners, WorkerNames(1));
}

TEST(JobManager, GroupIdsSkipZeroWhenTheyWrap) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1}, {1, 2}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}};
  for (const auto& [last, next] : cases) EXPECT_EQ(JobManager::NextGroupId(last), next) << last;
}

TEST(JobManager, EveryWaiterOfAFinishedGroupReturns) {
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  plat::Event gate(true, false);
  const uint32_t group = jobs.Dispatch([&](void*, uint32_t) { gate.Wait(); }, 2);
  std::atomic<int> returned{0};
  vrx::Thread waiters[3];
  for (vrx::Thread& waiter : waiters) {
    vrx::ThreadStartParam param;
    param.body = [&] {
      jobs.Wait(group);
      ++returned;
    };
    ASSERT_TRUE(waiter.Start(param));
  }
  gate.Set();
  for (vrx::Thread& waiter : waiters) EXPECT_TRUE(waiter.Join());
  EXPECT_EQ(returned.load(), 3);
}

// Finalize while one waiter runs a job of its group, the group's other job being next in the
// queue, and another waiter sleeps on a group queued behind that: Finalize lets the running job
// finish before it frees the records, and both waiters return whether the queued jobs ran before
// the workers stopped or were dropped.
TEST(JobManager, FinalizeLetsAWaitersJobFinishAndReleasesEveryWaiter) {
  test::OutputCapture capture;  // the message about dropped jobs, when there are any
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  jobs.SetWorkerLimit(1);
  HeldWorkers held(jobs, 1);
  std::latch running(1);
  plat::Event finishRunning(true, false);
  std::atomic<int> helpedRuns{0};
  std::atomic<int> queuedRuns{0};
  const uint32_t helped = jobs.Dispatch(
      [&](void*, uint32_t index) {
        ++helpedRuns;
        if (index != 0) return;
        running.count_down();
        finishRunning.Wait();
      },
      2);
  const uint32_t queued = jobs.Dispatch([&](void*, uint32_t) { ++queuedRuns; }, 1);

  vrx::Thread helper;
  vrx::Thread sleeper;
  vrx::Thread finalizer;
  vrx::ThreadStartParam param;
  param.body = [&] { jobs.Wait(helped); };
  ASSERT_TRUE(helper.Start(param));
  running.wait();  // the helper runs job 0; its group's job 1 is now next
  param.body = [&] { jobs.Wait(queued); };
  ASSERT_TRUE(sleeper.Start(param));
  int finalized = -1;
  param.body = [&] { finalized = jobs.Finalize(); };
  ASSERT_TRUE(finalizer.Start(param));
  held.Release();
  finishRunning.Set();
  EXPECT_TRUE(helper.Join());
  EXPECT_TRUE(sleeper.Join());
  EXPECT_TRUE(finalizer.Join());
  EXPECT_EQ(finalized, 0);
  EXPECT_GE(helpedRuns.load(), 1);
  EXPECT_LE(helpedRuns.load(), 2);
  EXPECT_LE(queuedRuns.load(), 1);
}

TEST(JobManager, WithoutWorkersJobsRunOnTheCallingThreadWithAMessage) {
  test::OutputCapture capture;
  JobManager jobs;
  const uint32_t caller = plat::GetCurrentThreadId();
  std::vector<uint32_t> indices;
  auto job = [&](void* context, uint32_t index) {
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(plat::GetCurrentThreadId(), caller);
    indices.push_back(index);
  };
  const char* kInline =
      "JobManager::Dispatch: no worker can take the jobs; running 3 on this thread\n";

  // Before Initialize.
  const uint32_t first = jobs.Dispatch(job, 3);
  EXPECT_EQ(first, 1u);
  jobs.Wait(first);
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(capture.Debugger(), kInline);

  EXPECT_EQ(jobs.Dispatch(JobManager::JobFunction(), 4), 0u);
  EXPECT_NE(capture.Debugger().find("JobManager::Dispatch: empty job function for 4 jobs"),
            std::string::npos);

  ASSERT_EQ(jobs.Initialize(), 0);
  capture.Clear();
  EXPECT_EQ(jobs.Initialize(), 1);
  EXPECT_EQ(capture.Debugger(), "JobManager::Initialize: called more than once\n");

  // After Finalize; a second Finalize changes nothing.
  EXPECT_EQ(jobs.Finalize(), 0);
  EXPECT_EQ(jobs.Finalize(), 0);
  capture.Clear();
  indices.clear();
  const uint32_t later = jobs.Dispatch(job, 3);
  EXPECT_EQ(later, 2u);  // the refused empty function took no id
  jobs.Wait(later);
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(capture.Debugger(), kInline);
}

TEST(JobManager, InlineModeRunsEachGroupOnTheCallingThreadWithoutAMessageUnderNewIds) {
  test::OutputCapture capture;
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  jobs.SetRunInline(true);
  const uint32_t caller = plat::GetCurrentThreadId();
  std::vector<uint32_t> indices;
  const auto job = [&](void*, uint32_t index) {
    EXPECT_EQ(plat::GetCurrentThreadId(), caller);
    indices.push_back(index);
  };
  const uint32_t first = jobs.Dispatch(job, 3);
  // The jobs have run before Dispatch returns; the next group takes the next id.
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
  jobs.Wait(first);
  EXPECT_EQ(jobs.Dispatch(job, 1), JobManager::NextGroupId(first));
  EXPECT_EQ(capture.Debugger(), "");
  // Back to the workers.
  jobs.SetRunInline(false);
  std::atomic<int> runs{0};
  jobs.Wait(jobs.Dispatch([&](void*, uint32_t) { ++runs; }, 4));
  EXPECT_EQ(runs.load(), 4);
  EXPECT_EQ(jobs.Finalize(), 0);
}

// Two threads each dispatch and wait for 100000 small groups; none may return short.
void DispatchAndWaitFromTwoThreads(uint32_t limit) {
  constexpr uint32_t kRounds = 100000;
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  jobs.SetWorkerLimit(limit);
  std::atomic<uint32_t> shortRounds{0};
  auto loop = [&] {
    for (uint32_t round = 0; round < kRounds; ++round) {
      // Small groups keep workers going idle while the other thread dispatches.
      const uint32_t count = 1 + round % 4;
      std::atomic<uint32_t> done{0};
      const uint32_t group = jobs.Dispatch(
          [&](void*, uint32_t) { done.fetch_add(1, std::memory_order_relaxed); }, count);
      jobs.Wait(group);
      if (done.load(std::memory_order_relaxed) != count) ++shortRounds;
    }
  };
  vrx::Thread threads[2];
  for (vrx::Thread& thread : threads) {
    vrx::ThreadStartParam param;
    param.body = loop;
    ASSERT_TRUE(thread.Start(param));
  }
  for (vrx::Thread& thread : threads) EXPECT_TRUE(thread.Join());
  EXPECT_EQ(shortRounds.load(), 0u);
}

// Run by ./scripts/test; on a machine with two cores it can be left out with `ctest -E Stress`.
// With one worker awake at most, the two threads also run their own jobs and dispatch while the
// worker is busy, waking nobody.
TEST(JobManagerStress, TwoThreadsDispatchingAndWaitingOnTheirOwnGroupsNeverHang) {
  for (const uint32_t limit : {8u, 1u}) {
    SCOPED_TRACE(limit);
    DispatchAndWaitFromTwoThreads(limit);
  }
}

}  // namespace vrx_job_manager_test
