/*
 * Checks a job queue served by one worker thread: the order jobs are chosen in, their ids,
 * polling, cancelling, waiting for a job, and the calls made at shutdown. Most tests hold the
 * worker inside a job, queue or cancel others while nothing can run, then release it and drain the
 * queue before reading what the jobs recorded. That order makes the results independent of thread
 * timing, and lets jobs write plain locals that the test thread reads afterwards. Each job
 * callback receives a flag telling whether it was cancelled.
 */
#include "shell/shell_loading_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "support/output_capture.h"
#include "tenvo/support/loading_thread_harness.h"

namespace shell_loading_thread_test {
namespace {

// A started loading thread whose worker a test can hold inside a job.
class LoadingThreadTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test waits on a worker that never
  // started. TearDown still runs.
  void SetUp() override { ASSERT_TRUE(loading_.Start()); }
  // A held worker must be let go before the loading thread joins it.
  void TearDown() override { harness_.Release(); }

  // Gives the id of the holding job, which tests can poll and try to cancel like another job's.
  uint32_t HoldWorker() { return harness_.Hold(loading_); }
  void ReleaseWorker() { harness_.Release(); }
  void Drain() { test::LoadingThreadHarness::Drain(loading_); }

  // Outlives the loading thread, whose held job waits on it.
  test::LoadingThreadHarness harness_;
  // Members are destroyed in reverse order of declaration, so this one must stay below the
  // harness.
  tenvo::LoadingThread loading_;
};

TEST_F(LoadingThreadTest, ChoosesCancelledJobsFirstThenTheHighestPriorityTheEarlierOnTies) {
  struct Case {
    const char* label;
    std::vector<float> priorities;
    std::vector<int> cancelled;                  // indices cancelled before the worker chooses
    int raised = -1;                             // index given priority 100 before the worker chooses
    std::vector<std::pair<int, bool>> expected;  // index, cancelled flag seen
  };
  // In the third case job 1 is cancelled before job 0, yet 0 runs first: cancelled jobs go by
  // queue position, not by when they were cancelled. In the last, job 0 rises from 1 to 100 and
  // overtakes 3 and 2.
  const Case cases[] = {
      {"1, 5, 5 run second, third, first", {1.0f, 5.0f, 5.0f}, {}, -1, {{1, false}, {2, false}, {0, false}}},
      {"a cancelled low job runs before a higher one", {0.5f, 9.0f}, {0}, -1, {{0, true}, {1, false}}},
      {"cancelled jobs in queue order", {1.0f, 2.0f, 3.0f}, {1, 0}, -1, {{0, true}, {1, true}, {2, false}}},
      {"a raised priority counts at the next choice",
       {1.0f, 2.0f, 3.0f},
       {},
       0,
       {{0, false}, {2, false}, {1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without the hold the worker could take the first job before the others are queued, and
    // priorities would not decide the order.
    HoldWorker();
    std::vector<std::pair<int, bool>> ran;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < c.priorities.size(); ++i) {
      // The index is captured by value because the loop has moved on by the time the job runs.
      ids.push_back(loading_.AddJob([&ran, i](bool cancelled) { ran.emplace_back(int(i), cancelled); }, 1,
                                    c.priorities[i]));
    }
    // Success does not mean the callback is dropped: it is still called once, with the flag true.
    for (int index : c.cancelled) EXPECT_TRUE(loading_.CancelJob(ids[index]));
    if (c.raised >= 0) loading_.SetJobPriority(ids[c.raised], 100.0f);
    ReleaseWorker();
    Drain();
    EXPECT_EQ(ran, c.expected);
  }
}

TEST(LoadingThreadIds, FollowOneAnotherSkippingZeroAfterTheWrap) {
  // Adding 1 to 0xFFFFFFFF wraps to 0, the value AddJob returns when it queues nothing, so the
  // next id is 1.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1}, {41, 42}, {0x7FFFFFFFu, 0x80000000u}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1},
  };
  for (const auto& [last, next] : cases) EXPECT_EQ(tenvo::NextLoadingJobId(last), next) << last;
}

TEST_F(LoadingThreadTest, TwoThreadsAddingAtOnceNeverGetTheSameIdAndEveryJobRunsOnce) {
  HoldWorker();
  constexpr int kPerThread = 2000;
  std::atomic<int> runs{0};
  std::vector<uint32_t> idsA, idsB;
  auto add = [&](std::vector<uint32_t>& ids) {
    for (int i = 0; i < kPerThread; ++i) ids.push_back(loading_.AddJob([&](bool) { ++runs; }, 1, 1.0f));
  };
  std::thread a(add, std::ref(idsA));
  std::thread b(add, std::ref(idsB));
  a.join();
  b.join();
  // The set merges equal ids, so a single duplicate among the 4000 would leave it smaller than
  // 4000.
  std::set<uint32_t> unique(idsA.begin(), idsA.end());
  unique.insert(idsB.begin(), idsB.end());
  EXPECT_EQ(unique.size(), size_t{2 * kPerThread});
  EXPECT_EQ(unique.count(0), 0u);
  ReleaseWorker();
  Drain();
  EXPECT_EQ(runs.load(), 2 * kPerThread);
}

TEST_F(LoadingThreadTest, PollsSeeAJobPendingUntilItHasRun) {
  EXPECT_TRUE(loading_.IsJobDone(0));
  EXPECT_TRUE(loading_.IsJobDone(12345));  // never issued
  EXPECT_TRUE(loading_.IsGroupDone(0));
  const uint32_t holder = HoldWorker();
  const uint32_t id = loading_.AddJob([](bool) {}, 0x4, 1.0f);
  EXPECT_NE(id, 0u);
  EXPECT_FALSE(loading_.IsJobDone(holder));  // running is still queued
  EXPECT_FALSE(loading_.IsJobDone(id));
  // The argument is a bit mask. 0xC shares bit 0x4 with the pending job and so is not done; 0x8
  // shares no bit with it, and 0 matches no job.
  EXPECT_FALSE(loading_.IsGroupDone(0x4));
  EXPECT_FALSE(loading_.IsGroupDone(0xC));
  EXPECT_TRUE(loading_.IsGroupDone(0x8));
  EXPECT_TRUE(loading_.IsGroupDone(0));
  ReleaseWorker();
  Drain();
  EXPECT_TRUE(loading_.IsJobDone(holder));
  EXPECT_TRUE(loading_.IsJobDone(id));
  EXPECT_TRUE(loading_.IsGroupDone(0x4));
}

// A recorded run's frames must not see a job done or not by how fast the worker ran: on the
// thread that asked for it, a poll waits for what it asks about; other threads answer at once.
TEST_F(LoadingThreadTest, PollsOfTheSettlingThreadWaitForTheirJobsAndOtherThreadsAnswerAtOnce) {
  HoldWorker();
  const uint32_t id = loading_.AddJob([](bool) {}, 0x4, 1.0f);
  loading_.SettlePollsOfThisThread();
  bool otherSawDone = true;
  // The worker is still held here, so a poll that waited on this thread would never return and the
  // join would hang.
  std::thread([&] { otherSawDone = loading_.IsJobDone(id) || loading_.IsGroupDone(0x4); }).join();
  EXPECT_FALSE(otherSawDone);
  // The release has to come from another thread, since the polls below may block this one until
  // the job has run.
  std::thread releaser([this] { ReleaseWorker(); });
  EXPECT_TRUE(loading_.IsJobDone(id));
  EXPECT_TRUE(loading_.IsGroupDone(0x4));
  releaser.join();
}

// A replayed run's jobs have run when AddJob returns; one that outlasts the limit is left queued
// with a message, and the caller goes on.
TEST_F(LoadingThreadTest, WaitingForJobsReturnsOnceTheJobHasRunOrItsLimitHasPassed) {
  loading_.SetWaitForJobs(true);
  std::atomic<bool> ran{false};
  const uint32_t id = loading_.AddJob([&](bool cancelled) { ran.store(!cancelled); }, 0x1, 1.0f);
  // There is no Drain before this check: AddJob itself must have waited for the job.
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(loading_.IsJobDone(id));

  test::OutputCapture capture;
  // Waiting is switched off first because the holding job cannot finish until it is released.
  loading_.SetWaitForJobs(false);
  HoldWorker();
  loading_.SetWaitForJobs(true, 0.01);
  const uint32_t late = loading_.AddJob([](bool) {}, 0x1, 1.0f);
  EXPECT_FALSE(loading_.IsJobDone(late));
  EXPECT_NE(capture.Debugger().find("still runs after"), std::string::npos);
  loading_.SetWaitForJobs(false);
  ReleaseWorker();
  Drain();
  EXPECT_TRUE(loading_.IsJobDone(late));
}

TEST_F(LoadingThreadTest, ARunningJobCannotBeCancelledFromAnotherThreadNorRunTwice) {
  const uint32_t holder = HoldWorker();
  EXPECT_FALSE(loading_.CancelJob(holder));
  EXPECT_FALSE(loading_.CancelJob(999999));
  ReleaseWorker();
  Drain();
  // One call shows that the refused cancel did not make the running job's callback run again.
  EXPECT_EQ(harness_.HoldCalls(), 1);
}

TEST_F(LoadingThreadTest, JobsUseTheLoadingThreadFromInside) {
  HoldWorker();
  std::vector<std::string> log;
  // The ids are atomic because the worker reads them inside the jobs while this thread assigns
  // them. The hold ensures both are set before either job starts.
  std::atomic<uint32_t> selfId{0};
  std::atomic<uint32_t> otherId{0};
  // The three results start at the opposite of what is expected, so a call that never happened
  // fails the test.
  bool selfCancel = true;
  bool otherCancel = false;
  uint32_t nestedId = 1;
  // The other job, cancelled by the first one, queries the queue while it is called: the lock is
  // not held around it.
  otherId = loading_.AddJob(
      [&](bool cancelled) {
        log.push_back(std::string("other cancelled=") + (cancelled ? "1" : "0"));
        log.push_back(std::string("first pending=") + (loading_.IsJobDone(selfId) ? "0" : "1"));
      },
      1, 1.0f);
  // Queued second, but priority 9 beats 1, so it runs while the other job is still waiting to be
  // cancelled.
  selfId = loading_.AddJob(
      [&](bool) {
        log.push_back("first begins");
        selfCancel = loading_.CancelJob(selfId);
        otherCancel = loading_.CancelJob(otherId);
        // Added from the loading thread, the job runs inside this call, uncancelled, and the id is
        // 0. Its log line therefore comes before "first ends".
        nestedId = loading_.AddJob(
            [&](bool cancelled) {
              log.push_back(std::string("nested cancelled=") + (cancelled ? "1" : "0"));
            },
            1, 1.0f);
        log.push_back("first ends");
      },
      1, 9.0f);
  ReleaseWorker();
  Drain();
  EXPECT_FALSE(selfCancel);  // its own id: running, so neither run again nor freed
  EXPECT_TRUE(otherCancel);
  EXPECT_EQ(nestedId, 0u);
  const std::vector<std::string> expected = {"first begins", "other cancelled=1", "first pending=1",
                                             "nested cancelled=0", "first ends"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(loading_.IsJobDone(selfId));
  EXPECT_TRUE(loading_.IsJobDone(otherId));
}

TEST_F(LoadingThreadTest, RunsJobsOnTheThreadNamedLoadingWhoseIdItGives) {
  std::string name;
  uint32_t id = 0;
  loading_.AddJob(
      [&](bool) {
        name = plat::GetCurrentThreadName();
        id = plat::GetCurrentThreadId();
      },
      0, 1.0f);
  Drain();
  EXPECT_EQ(name, "Loading");
  EXPECT_EQ(id, loading_.GetThreadId());
  EXPECT_NE(id, plat::GetCurrentThreadId());
}

TEST_F(LoadingThreadTest, AfterTheStopRequestJobsRunAtOnceCancelled) {
  loading_.RequestStop();
  std::vector<bool> seen;
  // The callback runs on the calling thread before AddJob returns, so the vector can be read
  // without draining.
  EXPECT_EQ(loading_.AddJob([&](bool cancelled) { seen.push_back(cancelled); }, 1, 1.0f), 0u);
  EXPECT_EQ(seen, std::vector<bool>{true});
}

TEST(LoadingThread, AnEmptyJobIsRefusedWithAMessage) {
  test::OutputCapture capture;
  tenvo::LoadingThread loading;
  EXPECT_EQ(loading.AddJob(tenvo::LoadingThread::Job(), 1, 1.0f), 0u);
  EXPECT_NE(capture.Debugger().find("LoadingThread::AddJob: empty job"), std::string::npos);
}

TEST(LoadingThread, TheFlushAtShutDownCallsEveryQueuedJobOnceCancelledInQueueOrder) {
  enum class ShutDown { kStopThenJoin, kDestroyUnstarted };
  for (ShutDown way : {ShutDown::kStopThenJoin, ShutDown::kDestroyUnstarted}) {
    SCOPED_TRACE(way == ShutDown::kStopThenJoin ? "stop request, then join and flush"
                                                : "destroyed, never started");
    test::LoadingThreadHarness harness;
    std::vector<std::pair<char, bool>> calls;
    std::vector<uint32_t> addedDuringFlush;
    // Allocated by hand so that the test picks the moment of destruction and can check the calls
    // afterwards.
    auto* loading = new tenvo::LoadingThread;
    if (way == ShutDown::kStopThenJoin) {
      ASSERT_TRUE(loading->Start());
      harness.Hold(*loading);
    }
    loading->AddJob([&](bool cancelled) { calls.emplace_back('a', cancelled); }, 1, 1.0f);
    loading->AddJob(
        [&](bool cancelled) {
          calls.emplace_back('b', cancelled);
          // During the flush a new job is called at once, cancelled, instead of joining the queue.
          // That places 'n' between 'b' and 'c'.
          addedDuringFlush.push_back(loading->AddJob([&](bool c) { calls.emplace_back('n', c); }, 1, 1.0f));
        },
        1, 7.0f);
    loading->AddJob([&](bool cancelled) { calls.emplace_back('c', cancelled); }, 1, 3.0f);
    if (way == ShutDown::kStopThenJoin) {
      // The stop must precede the release; otherwise the worker could pick 'b', with priority 7,
      // and run it uncancelled.
      loading->RequestStop();
      harness.Release();  // the worker leaves after the job it runs
      EXPECT_TRUE(loading->JoinAndFlush());
      EXPECT_TRUE(loading->IsGroupDone(~0u));
    }
    // For the unstarted thread this is where the flush happens. After JoinAndFlush the queue is
    // already empty, so no job is called a second time.
    delete loading;
    // Priorities 1, 7 and 3 play no part here: the flush follows the order of adding.
    const std::vector<std::pair<char, bool>> expected = {{'a', true}, {'b', true}, {'n', true}, {'c', true}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(addedDuringFlush, std::vector<uint32_t>{0});
  }
}

}  // namespace
}  // namespace shell_loading_thread_test
