/*
 * Checks the growable array and its fixed-size relative through counts, capacities, returned
 * pointers and element values. Integer arrays show the growth sequence, erasing, and which calls
 * give memory back. Arrays of strings show that elements are properly copied, moved and destroyed.
 * The last two tests cover refusal: a reservation that cannot be met, and an add to a full fixed
 * array.
 */
#include "core/templates/vrx_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/vrx_string.h"

namespace vrx_array_test {

namespace {

TEST(Array, GrowsByHalfItsCount) {
  vrx::Array<int> array;
  std::vector<uint64_t> capacities;
  for (int i = 0; i < 42; ++i) {
    const uint64_t before = array.GetCapacity();
    EXPECT_EQ(array.Add(i), static_cast<uint64_t>(i + 1));
    if (array.GetCapacity() != before) capacities.push_back(array.GetCapacity());
  }
  // A full array grows to its count plus half, rounded down, and by at least one: 1 becomes 2, 9
  // becomes 13, 28 becomes 42. The loop adds 42 values so that it ends exactly on a full array.
  EXPECT_EQ(capacities, (std::vector<uint64_t>{1, 2, 3, 4, 6, 9, 13, 19, 28, 42}));
  for (int i = 0; i < 42; ++i) EXPECT_EQ(array[i], i);
}

TEST(Array, EraseKeepsOrderAndRejectsOutsidePositions) {
  vrx::Array<int> array;
  for (int i = 0; i < 5; ++i) array.PushBack(i * 10);
  int* next = array.Erase(&array[1]);
  EXPECT_EQ(*next, 20);
  EXPECT_EQ(array.GetCount(), 4u);
  // After the first erase the array holds 0, 20, 30, 40, so this removes 40. With no successor,
  // the result is the new end.
  int* afterLast = array.Erase(&array[3]);  // the last element
  EXPECT_EQ(afterLast, array.end());
  int outside = 0;
  // A pointer outside the elements removes nothing and yields end(), the same result as erasing
  // the last element. The count of 3 tells the two apart.
  int* rejected = array.Erase(&outside);
  EXPECT_EQ(rejected, array.end());
  EXPECT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(array[0], 0);
  EXPECT_EQ(array[1], 20);
  EXPECT_EQ(array[2], 30);
}

TEST(Array, ClearFreesStorageAndRemoveAllKeepsIt) {
  vrx::Array<int> array;
  array.Reserve(10);
  array.Add(1);
  array.RemoveAll();
  EXPECT_EQ(array.GetCount(), 0u);
  EXPECT_EQ(array.GetCapacity(), 10u);
  EXPECT_NE(array.GetData(), nullptr);
  array.Clear();
  EXPECT_EQ(array.GetCount(), 0u);
  EXPECT_EQ(array.GetCapacity(), 0u);
  EXPECT_EQ(array.GetData(), nullptr);
  array.Add(7);  // usable again after Clear
  EXPECT_EQ(array[0], 7);
}

TEST(Array, ResizeValueInitialisesAndDestroys) {
  vrx::Array<uint32_t> words;
  words.Add(5);
  ASSERT_TRUE(words.Resize(4));
  EXPECT_EQ(words.GetCapacity(), 4u);  // exactly the new count
  EXPECT_EQ(words[0], 5u);
  for (uint64_t i = 1; i < 4; ++i) EXPECT_EQ(words[i], 0u);
  // Leaves a non-zero value in the slot about to be dropped, so that growing back over it shows
  // whether it is cleared.
  words[3] = 9;
  ASSERT_TRUE(words.Resize(1));
  EXPECT_EQ(words.GetCapacity(), 4u);
  // Growing again within the capacity clears what the dropped elements held.
  ASSERT_TRUE(words.Resize(4));
  EXPECT_EQ(words[3], 0u);
  ASSERT_TRUE(words.Resize(1));

  vrx::Array<vrx::String> names;
  names.Resize(3);
  EXPECT_STREQ(names[2].CStr(), "");
  names[2].Append("a heap-backed name");
  names.Resize(1);  // destroys the dropped strings (checked by the leak sanitizer)
  EXPECT_EQ(names.GetCount(), 1u);
  names[0].Append("another heap-backed name");
  names.RemoveLast();
  EXPECT_TRUE(names.IsEmpty());
  names.RemoveLast();  // nothing left: nothing happens
  EXPECT_TRUE(names.IsEmpty());
}

TEST(Array, StringsSurviveGrowthEraseAndCopies) {
  vrx::Array<vrx::String> names;
  for (int i = 0; i < 20; ++i) {
    // Short names live in the string's inline buffer, which a byte copy would leave dangling.
    names.Add(vrx::String(std::to_string(i).c_str()));
  }
  names.Add(names[0]);  // an element of the array itself, added while it grows
  EXPECT_STREQ(names[20].CStr(), "0");
  // The other 20 strings move down one place: slot i holds i + 1 for the first 19, and the
  // appended "0" lands in slot 19.
  names.Erase(&names[0]);
  for (int i = 0; i < 19; ++i) EXPECT_STREQ(names[i].CStr(), std::to_string(i + 1).c_str());

  vrx::Array<vrx::String> copy;
  copy.Add(vrx::String("stale"));
  copy = names;
  EXPECT_EQ(copy.GetCount(), names.GetCount());
  EXPECT_STREQ(copy[5].CStr(), "6");
  // Equal text at different addresses shows that the copy owns its characters.
  EXPECT_NE(copy[5].CStr(), names[5].CStr());

  vrx::Array<vrx::String> moved(std::move(copy));
  EXPECT_EQ(copy.GetCount(), 0u);
  EXPECT_STREQ(moved[5].CStr(), "6");
}

TEST(Array, FailedReserveKeepsTheOldStorage) {
  vrx::Array<uint64_t> array;
  array.Add(1);
  const uint64_t* before = array.GetData();
  // At eight bytes an element, this count needs more bytes than 64 bits can express.
  EXPECT_FALSE(array.Reserve(UINT64_MAX / 4));
  EXPECT_EQ(array.GetData(), before);
  EXPECT_EQ(array.GetCapacity(), 1u);
  EXPECT_EQ(array[0], 1u);
}

TEST(FixedArray, RefusesSilentlyWhenFull) {
  vrx::FixedArray<int, 256> array;
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(array.Add(i));
  EXPECT_TRUE(array.IsFull());
  EXPECT_FALSE(array.Add(256));
  EXPECT_EQ(array.GetCount(), 256u);
  EXPECT_EQ(array[255], 255);
  // Erase returns the position of the removed element, where its successor, 1, now sits. The freed
  // slot lets the next Add succeed.
  EXPECT_EQ(*array.Erase(&array[0]), 1);
  EXPECT_TRUE(array.Add(256));
  array.Clear();
  EXPECT_TRUE(array.IsEmpty());
}

}  // namespace

}  // namespace vrx_array_test
