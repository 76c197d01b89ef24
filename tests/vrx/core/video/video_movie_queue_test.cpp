#include "core/video/win32/video_movie_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace video_movie_queue_test {

namespace {

using Queue = vrx::video::MovieQueue<std::vector<int>>;
// A queue longer than the default ten places: its count needs more of the word than ten places do.
using LongQueue = vrx::video::MovieQueue<std::vector<int>, 64>;

TEST(MovieQueueTest, ItemsLeaveInOrderAndWhatAConsumerGivesBackIsFilledAgain) {
  Queue queue;
  std::vector<int> out;
  EXPECT_FALSE(queue.PopFront(&out));
  // Five ahead, then round the ten places more than once, so the order holds across the wrap.
  for (int i = 0; i < 30; ++i) {
    queue.Push(std::vector<int>(3, i));
    if (i < 5) continue;
    ASSERT_TRUE(queue.PopFront(&out));
    EXPECT_EQ(out, std::vector<int>(3, i - 5));
  }
  EXPECT_EQ(queue.Size(), 5u);

  // A consumer's finished item goes to the place its new item came from; the producer gets that
  // storage back once it pushes into the place.
  Queue fresh;
  std::vector<int> given;
  for (int i = 0; i < 10; ++i) {
    given.assign(1, i);
    fresh.Push(given);
  }
  std::vector<int> finished(64, -1);
  const int* storage = finished.data();
  ASSERT_TRUE(fresh.PopFront(&finished));
  EXPECT_EQ(finished, std::vector<int>(1, 0));
  given.assign(1, 10);
  fresh.Push(given);
  EXPECT_EQ(given.data(), storage);
  EXPECT_EQ(given.size(), 64u);
}

// A producer held by a full queue goes on once a consumer has made room for a few items, once a
// consumer that took fewer goes to sleep on the queue, or once the queue aborts; whether it waits
// in Push or for room before it makes the item. The default queue and a long one.
template <typename Q>
void ExpectAFullQueueHoldsItsProducer() {
  constexpr int kFull = static_cast<int>(Q::kCapacity);
  // As many items as the room that wakes the producer, so a queue given that room fills again.
  constexpr int kMore = static_cast<int>(Q::kWakeRoom);
  enum class Release { kRoom, kSleepingConsumer, kAbort };
  for (const bool waitsForRoom : {false, true}) {
    for (const Release release : {Release::kRoom, Release::kSleepingConsumer, Release::kAbort}) {
      SCOPED_TRACE(static_cast<int>(release) + (waitsForRoom ? 10 : 0));
      Q queue;
      for (int i = 0; i < kFull; ++i) queue.Push(std::vector<int>(1, i));
      EXPECT_EQ(queue.Size(), Q::kCapacity);
      // When the producer asks for room before each of its items: how many items were queued as
      // the wait ended, or -1 for no room.
      std::vector<int> seen;
      std::thread producer([&queue, &seen, waitsForRoom] {
        for (int item = kFull; item < kFull + kMore; ++item) {
          if (waitsForRoom) {
            const bool room = queue.WaitForRoom();
            seen.push_back(room ? static_cast<int>(queue.Size()) : -1);
            if (!room) continue;
          }
          queue.Push(std::vector<int>(1, item));
        }
      });
      std::vector<int> out;
      int next = 0;
      if (release == Release::kAbort) {
        queue.Abort();
        producer.join();
        EXPECT_EQ(queue.Size(), 0u) << "the later items are dropped";
        if (waitsForRoom) {
          EXPECT_EQ(seen, std::vector<int>(kMore, -1)) << "an aborted queue has no room to wait for";
        }
        queue.Push(std::vector<int>(1, -2));
        EXPECT_EQ(queue.Size(), 0u);
        queue.Reset();
        queue.Push(std::vector<int>(1, -2));
        ASSERT_TRUE(queue.PopFront(&out));
        EXPECT_EQ(out, std::vector<int>(1, -2));
      } else {
        if (release == Release::kRoom) {
          for (; next < kMore; ++next) {
            ASSERT_TRUE(queue.PopFront(&out));
            EXPECT_EQ(out, std::vector<int>(1, next));
          }
          // A producer that only came to wait after the first of those takes saw a single place
          // freed since, which does not wake it: the consumer then waits for the full queue, which
          // hands it the room the queue has.
          queue.WaitUntil([](size_t queued) { return queued == Q::kCapacity; });
        } else {
          // One item taken is less room than wakes the producer; a consumer sleeping until the queue
          // is full again has it filled.
          for (int taken = 0; taken < kMore; ++taken) {
            ASSERT_TRUE(queue.PopFront(&out));
            EXPECT_EQ(out, std::vector<int>(1, next++));
            queue.WaitUntil([](size_t queued) { return queued == Q::kCapacity; });
          }
        }
        producer.join();
        EXPECT_EQ(queue.Size(), Q::kCapacity);
        if (waitsForRoom) {
          // Only the producer adds items, so the room it was told of was there.
          ASSERT_EQ(seen.size(), static_cast<size_t>(kMore));
          for (const int queued : seen) EXPECT_LT(queued, kFull);
        }
        for (; next < kFull + kMore; ++next) {
          ASSERT_TRUE(queue.PopFront(&out));
          EXPECT_EQ(out, std::vector<int>(1, next));
        }
      }
      queue.Clear();
      EXPECT_FALSE(queue.PopFront(&out));
    }
  }
}

TEST(MovieQueueTest, AFullQueueHoldsItsProducerUntilConsumersMakeRoomOrSleepOrTheQueueAborts) {
  ExpectAFullQueueHoldsItsProducer<Queue>();
  ExpectAFullQueueHoldsItsProducer<LongQueue>();
}

// A consumer that drains the queue sleeps until an item comes, and stops sleeping when what it
// waits on ends or the queue aborts.
template <typename Q>
void ExpectASleepingConsumerTakesEveryItemInOrder() {
  Q queue;
  std::atomic<bool> done{false};
  auto more = [&done](size_t queued) { return queued != 0 || done.load(); };
  std::vector<int> taken;
  std::thread consumer([&] {
    std::vector<int> out;
    while (queue.WaitPopFront(&out, more)) taken.push_back(out.at(0));
  });
  // More items than places, so the producer also waits for the consumer, and a last run shorter
  // than a batch.
  const int count = static_cast<int>(2 * Q::kCapacity + Q::kWakeBatch / 2);
  for (int i = 0; i < count; ++i) queue.Push(std::vector<int>(1, i));
  done = true;
  queue.Notify();
  consumer.join();
  std::vector<int> want(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) want[static_cast<size_t>(i)] = i;
  EXPECT_EQ(taken, want);
}

TEST(MovieQueueTest, ASleepingConsumerTakesEachItemAsItComesAndLeavesWhenTheProducerIsDone) {
  ExpectASleepingConsumerTakesEveryItemInOrder<Queue>();
  ExpectASleepingConsumerTakesEveryItemInOrder<LongQueue>();

  // An aborted queue gives nothing, whatever the consumer waits for.
  Queue aborted;
  std::thread waiting([&aborted] {
    std::vector<int> out;
    EXPECT_FALSE(aborted.WaitPopFront(&out, [](size_t queued) { return queued != 0; }));
  });
  aborted.Abort();
  waiting.join();
  std::vector<int> out;
  EXPECT_FALSE(aborted.WaitPopFront(&out, [](size_t) { return true; }));
}

}  // namespace

}  // namespace video_movie_queue_test
