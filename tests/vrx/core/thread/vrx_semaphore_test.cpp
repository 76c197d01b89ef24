/*
 * Checks that a semaphore keeps at most one pending signal, refusing and logging a second, and
 * that two semaphores can pass work to another thread and back without further locking of the
 * shared value.
 */
#include "core/thread/vrx_semaphore.h"

#include <gtest/gtest.h>

#include "core/thread/vrx_thread.h"
#include "support/output_capture.h"

namespace vrx_semaphore_test {

namespace {

TEST(VrxSemaphore, HoldsOneSignalAndLogsASecond) {
  test::OutputCapture capture;
  vrx::Semaphore semaphore;
  EXPECT_TRUE(semaphore.Signal());
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_FALSE(semaphore.Signal());
  EXPECT_EQ(capture.Debugger(), "Semaphore::Signal()に失敗しました\n");
  semaphore.Wait();  // takes the one pending signal
  EXPECT_TRUE(semaphore.Signal());
  semaphore.Wait();
}

TEST(VrxSemaphore, HandsEachRoundOfWorkToAnotherThreadAndBack) {
  constexpr int kRounds = 1000;
  // One semaphore per direction: with a single one, the main thread could take back its own signal
  // before the worker woke.
  vrx::Semaphore start;
  vrx::Semaphore done;
  int value = 0;  // written by the worker only between the two hand-overs
  vrx::ThreadStartParam param;
  param.name = "ParallelUpdate";
  param.body = [&] {
    for (int round = 0; round < kRounds; ++round) {
      start.Wait();
      ++value;
      EXPECT_TRUE(done.Signal());
    }
  };
  vrx::Thread worker;
  ASSERT_TRUE(worker.Start(param));
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(start.Signal());
    done.Wait();
    ASSERT_EQ(value, round + 1);
  }
  EXPECT_TRUE(worker.Join());
}

}  // namespace

}  // namespace vrx_semaphore_test
