/*
 * Covers the life of a thread object: a started body sees its name and id, Join empties the object
 * so it can be started again, and misuse is answered with false or a debugger message. The last
 * test pins the default affinity mask, which is computed from the processor count. Bodies write
 * into locals of the test, so each result is read only after a join.
 */
#include "core/thread/vrx_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/plat_sync.h"
#include "support/output_capture.h"

namespace vrx_thread_test {

namespace {

TEST(VrxThread, RunsTheBodyUnderItsNameAndJoinEmptiesTheObject) {
  struct Case {
    const char* label;
    std::string given;
    std::string seenByThread;
  };
  const std::string thirtyOne = "ParallelUpdate-with-31-bytes-!!";
  const Case cases[] = {
      {"31 bytes kept whole", thirtyOne, thirtyOne},
      {"longer name cut when the descriptor is filled", thirtyOne + "+tail", thirtyOne},
      {"empty name, no description", "", ""},
  };
  ASSERT_EQ(thirtyOne.size(), 31u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Starts as a value no case expects, so a body that never ran cannot pass, not even for the
    // empty name.
    std::string name = "unset";
    uint32_t bodyId = 0;
    vrx::ThreadStartParam param;
    param.name = c.given.c_str();
    param.body = [&] {
      name = plat::GetCurrentThreadName();
      bodyId = plat::GetCurrentThreadId();
    };
    vrx::Thread thread;
    ASSERT_TRUE(thread.Start(param));
    EXPECT_TRUE(thread.IsJoinable());
    // Read before Join, which resets the id to 0.
    const uint32_t id = thread.GetId();
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(name, c.seenByThread);
    EXPECT_EQ(bodyId, id);
    EXPECT_FALSE(thread.IsJoinable());
    EXPECT_EQ(thread.GetId(), 0u);
  }
}

TEST(VrxThread, ProgrammingErrorsAreRefusedWithAMessageInsteadOfAborting) {
  test::OutputCapture capture;
  // Keeps the holder's body running until Set, so the second Start surely meets an occupied
  // object.
  plat::Event release(true, false);
  vrx::Thread thread;

  vrx::ThreadStartParam nobody;
  nobody.name = "nobody";
  EXPECT_FALSE(thread.Start(nobody));
  EXPECT_NE(capture.Debugger().find("Thread::Start(nobody): no thread body"), std::string::npos);

  vrx::ThreadStartParam holder;
  holder.name = "holder";
  holder.body = [&] { release.Wait(); };
  ASSERT_TRUE(thread.Start(holder));
  const uint32_t id = thread.GetId();
  EXPECT_FALSE(thread.Start(holder));
  EXPECT_NE(capture.Debugger().find("Thread::Start(holder): the object already holds a thread"),
            std::string::npos);
  EXPECT_EQ(thread.GetId(), id);  // the running thread is still held
  release.Set();
  EXPECT_TRUE(thread.Join());

  // -1 means the body never ran, 0 that Join refused, 1 that it succeeded.
  std::atomic<int> selfJoin{-1};
  vrx::ThreadStartParam joiner;
  joiner.body = [&] { selfJoin = thread.Join() ? 1 : 0; };
  ASSERT_TRUE(thread.Start(joiner));
  const uint32_t joinerId = thread.GetId();
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(selfJoin.load(), 0);
  EXPECT_NE(capture.Debugger().find("Thread::Join: thread " + std::to_string(joinerId) +
                                    " cannot join itself"),
            std::string::npos);

  capture.Clear();
  // Declared outside the block because the body may still write it while the destructor is
  // joining.
  std::atomic<bool> ran{false};
  {
    vrx::Thread forgotten;
    vrx::ThreadStartParam param;
    param.body = [&] { ran = true; };
    ASSERT_TRUE(forgotten.Start(param));
  }
  EXPECT_TRUE(ran.load());  // joined by the destructor
  EXPECT_NE(capture.Debugger().find("Thread: destroyed without Join"), std::string::npos);
}

TEST(VrxThread, DefaultAffinityCoversEveryLogicalProcessor) {
  struct Case {
    uint32_t processors;
    uint32_t mask;
  };
  // One bit per processor, so 8 gives 0xFF. From 32 upwards the mask stays full; shifting a 32-bit
  // one by 32 or more would be undefined.
  const Case cases[] = {
      {1, 0x1u},         {8, 0xFFu},        {31, 0x7FFFFFFFu},
      {32, 0xFFFFFFFFu}, {40, 0xFFFFFFFFu}, {64, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    EXPECT_EQ(vrx::MakeThreadAffinityMask(c.processors), c.mask);
  }
  EXPECT_EQ(vrx::ThreadStartParam().affinityMask,
            vrx::MakeThreadAffinityMask(plat::GetHardwareThreadCount()));
}

}  // namespace

}  // namespace vrx_thread_test
