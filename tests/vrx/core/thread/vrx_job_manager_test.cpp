#include "core/vrx_job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/vrx_thread.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "support/output_capture.h"

namespace {

using vrx::JobManager;

std::set<std::string> WorkerNames(uint32_t count) {
  std::set<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.insert("VRX JobThread" + std::to_string(i));
  return names;
}

TEST(JobManager, WakesAtMostCountIdleWorkersInIndexOrderAndRunsEveryIndexOnce) {
  struct Case {
    uint32_t count;
    uint32_t woken;
  };
  const Case cases[] = {{3, 3}, {20, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    JobManager jobs;  // fresh, so that every worker sleeps
    ASSERT_EQ(jobs.Initialize(), 0);
    // The first `woken` jobs hold their workers until all of them have started, so each one
    // shows a different woken worker.
    std::latch started(c.woken);
    plat::Event gate(true, false);
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex namesMutex;
    std::set<std::string> names;
    const uint32_t group = jobs.Dispatch(
        [&](void* context, uint32_t index) {
          EXPECT_EQ(context, nullptr);
          ++runs[index];
          if (index >= c.woken) return;
          {
            std::lock_guard<std::mutex> lock(namesMutex);
            names.insert(plat::GetCurrentThreadName());
          }
          started.count_down();
          gate.Wait();
        },
        c.count);
    EXPECT_EQ(group, 1u);
    started.wait();
    gate.Set();
    jobs.Wait(group);
    EXPECT_EQ(names, WorkerNames(c.woken));
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i;
  }
}

TEST(JobManager, QueuedGroupsRunFirstInFirstOutUnderIdsFromOne) {
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
  EXPECT_EQ(jobs.Dispatch([](void*, uint32_t) { ADD_FAILURE() << "count 0 runs nothing"; }, 0), 0u);
  jobs.Wait(0);

  // Every worker takes one holding job; only the one holding index 0 is let go early, so the
  // groups queued behind run one after another on that worker, in queue order.
  std::latch held(JobManager::kWorkerCount);
  plat::Event releaseOne(true, false);
  plat::Event releaseRest(true, false);
  const uint32_t holding = jobs.Dispatch(
      [&](void*, uint32_t index) {
        held.count_down();
        (index == 0 ? releaseOne : releaseRest).Wait();
      },
      JobManager::kWorkerCount);
  held.wait();

  std::vector<std::pair<uint32_t, uint32_t>> order;
  const uint32_t second = jobs.Dispatch([&](void*, uint32_t i) { order.emplace_back(2, i); }, 3);
  const uint32_t third = jobs.Dispatch([&](void*, uint32_t i) { order.emplace_back(3, i); }, 2);
  EXPECT_EQ(holding, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(third, 3u);
  releaseOne.Set();
  jobs.Wait(third);
  jobs.Wait(second);  // already finished: returns at once
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}};
  EXPECT_EQ(order, expected);
  releaseRest.Set();
  jobs.Wait(holding);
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

// Run by ./scripts/test; on a machine with two cores it can be left out with `ctest -E Stress`.
TEST(JobManagerStress, TwoThreadsDispatchingAndWaitingOnTheirOwnGroupsNeverHang) {
  constexpr uint32_t kRounds = 100000;
  JobManager jobs;
  ASSERT_EQ(jobs.Initialize(), 0);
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

}  // namespace
