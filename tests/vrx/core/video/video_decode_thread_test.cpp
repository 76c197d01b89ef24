#include "core/video/win32/video_decode_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/plat_thread.h"

namespace video_decode_thread_test {

namespace {

using vrx::video::MovieDecodeJob;

// What a job saw of the thread it ran on.
struct Seen {
  uint32_t threadId = 0;
  std::string name;
};

void RunJob(MovieDecodeJob& job, const char* name, Seen* seen) {
  ASSERT_TRUE(job.Start(name, [seen] {
    seen->threadId = plat::GetCurrentThreadId();
    seen->name = plat::GetCurrentThreadName();
  }));
  ASSERT_TRUE(job.Join());
  EXPECT_FALSE(job.IsHeld());
}

TEST(MovieDecodeJobTest, AJoinedJobsThreadRunsTheNextJobOfItsNameAndOnlyThat) {
  MovieDecodeJob job;
  Seen first;
  Seen second;
  Seen other;
  RunJob(job, "decode_test_a", &first);
  RunJob(job, "decode_test_a", &second);
  RunJob(job, "decode_test_b", &other);
  EXPECT_EQ(first.name, "decode_test_a");
  EXPECT_EQ(other.name, "decode_test_b");
  EXPECT_NE(first.threadId, plat::GetCurrentThreadId());
  EXPECT_EQ(second.threadId, first.threadId);
  EXPECT_NE(other.threadId, first.threadId);
  EXPECT_TRUE(job.Join());  // nothing held

  // Ending the waiting threads leaves a held job running; later jobs get new threads.
  MovieDecodeJob held;
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  ASSERT_TRUE(held.Start("decode_test_a", [&] {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return released; });
  }));
  MovieDecodeJob::EndWaitingThreads();
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  EXPECT_TRUE(held.Join());
  Seen after;
  RunJob(job, "decode_test_b", &after);
  EXPECT_EQ(after.name, "decode_test_b");
}

TEST(MovieDecodeJobTest, JobsHeldAtOnceRunTogetherAndJoinWaitsForTheBody) {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool ended = false;
  bool selfJoin = true;
  MovieDecodeJob waiting;
  MovieDecodeJob second;
  // The first job waits for the main thread, which waits for the second job: on a shared thread
  // the second would never run.
  ASSERT_TRUE(waiting.Start("decode_test_c", [&] {
    selfJoin = waiting.Join();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return released; });
    ended = true;
  }));
  EXPECT_FALSE(waiting.Start("decode_test_c", [] {})) << "a held job is not replaced";
  Seen seen;
  RunJob(second, "decode_test_c", &seen);
  EXPECT_NE(seen.threadId, 0u);
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  ASSERT_TRUE(waiting.Join());
  EXPECT_TRUE(ended);
  EXPECT_FALSE(selfJoin) << "a job cannot wait for itself";
}

}  // namespace

}  // namespace video_decode_thread_test
