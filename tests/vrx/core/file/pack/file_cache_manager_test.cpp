/*
 * Opens files through FileStream with the cache flag and checks what the fixture's cache_ holds at
 * each step. The first cached open loads the bytes, later opens of the same path share that copy,
 * and closing the last stream drops it, so the order of opens, writes and closes decides which
 * bytes a test sees. Find serves as the probe: null means that no copy of the path is held.
 */
#include "core/file/pack/file_cache_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"

namespace file_cache_manager_test {

namespace {

using file_test::Bytes;
using vrx::FileStream;

// Two paths with one name hash.
constexpr const char* kTwinA = "data/kadtati.bin";
constexpr const char* kTwinB = "data/hosdwbv.bin";

class FileCacheTest : public file_test::FileFixture {};

TEST_F(FileCacheTest, OpenersShareOneCopyUntilTheLastCloses) {
  WriteFile("shared.txt", "first");
  FileStream a;
  FileStream b;
  ASSERT_EQ(a.Open("shared.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  WriteFile("shared.txt", "second");  // not read again while the copy lives
  ASSERT_EQ(b.Open("shared.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  // Compared before anything is read, because the pointer moves with the stream's position.
  EXPECT_EQ(a.GetMemoryPointer(), b.GetMemoryPointer());
  EXPECT_EQ(ReadAll(b), "first");
  EXPECT_EQ(ReadAll(a), "first");  // each keeps its own position

  EXPECT_EQ(a.Close(), 0);
  ASSERT_NE(cache_.Find("shared.txt"), nullptr);
  // The second close ends the last use, so the copy goes and the next open reads the rewritten
  // file.
  EXPECT_EQ(b.Close(), 0);
  EXPECT_EQ(cache_.Find("shared.txt"), nullptr);
  EXPECT_EQ(OpenAndRead("shared.txt", vrx::kFileOpenUseCache), "second");
}

TEST_F(FileCacheTest, PathsWithEqualHashesKeepTheirOwnBytes) {
  // Guards the premise: without the collision the test would pass and prove nothing about
  // comparing paths.
  ASSERT_EQ(vrx::ComputeNameHash(kTwinA), vrx::ComputeNameHash(kTwinB));
  WriteFile(kTwinA, "bytes of A");
  WriteFile(kTwinB, "bytes of B");
  FileStream a;
  FileStream b;
  ASSERT_EQ(a.Open(kTwinA, vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  ASSERT_EQ(b.Open(kTwinB, vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  EXPECT_EQ(ReadAll(a), "bytes of A");
  EXPECT_EQ(ReadAll(b), "bytes of B");
  // Must drop A's copy and not its twin under the same hash, so the survivor is checked by its
  // stored path too.
  a.Close();
  EXPECT_EQ(cache_.Find(kTwinA), nullptr);
  ASSERT_NE(cache_.Find(kTwinB), nullptr);
  EXPECT_STREQ(cache_.Find(kTwinB)->path.CStr(), kTwinB);
}

TEST_F(FileCacheTest, EveryCopyEndsWithANulWhateverModeLoadedIt) {
  WriteFile("doc.json", "{\"a\":1}");
  for (int32_t firstMode : {vrx::kStreamModeReadBinary, vrx::kStreamModeReadText}) {
    FileStream first;
    FileStream text;
    ASSERT_EQ(first.Open("doc.json", firstMode, vrx::kFileOpenUseCache), 0);
    // Reuses the copy loaded by the first open, so in the binary pass the NUL must already be
    // there.
    ASSERT_EQ(text.Open("doc.json", vrx::kStreamModeReadText, vrx::kFileOpenUseCache), 0);
    EXPECT_EQ(text.GetSize(), 7u) << firstMode;  // the file's bytes; the NUL lies past them
    const auto* bytes = reinterpret_cast<const char*>(text.GetMemoryPointer());
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(bytes, "{\"a\":1}");
  }
}

TEST_F(FileCacheTest, CachedStreamsAreReadOnlyViewsWithinTheirSize) {
  WriteFile("c.bin", "0123456789");
  FileStream stream;
  ASSERT_EQ(stream.Open("c.bin", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Write("xx", 2), 0u);
  // One past the end of 10 bytes is refused and the position stays at 0; -2 from the end then
  // lands on 8.
  EXPECT_FALSE(stream.Seek(11, vrx::kSeekBegin));
  EXPECT_EQ(stream.Tell(), 0u);
  ASSERT_TRUE(stream.Seek(-2, vrx::kSeekEnd));
  EXPECT_EQ(*stream.GetMemoryPointer(), '8');
  EXPECT_EQ(ReadAll(stream), "89");
  EXPECT_EQ(OpenAndRead("c.bin", 0), "0123456789");
}

TEST_F(FileCacheTest, LoadsPackEntriesWithThePackFlag) {
  MakePack("p", {{"in/pack.bin", Bytes("from the pack")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  // The cache alone does not look into mounted packs; the open needs both flags.
  EXPECT_EQ(OpenAndRead("in/pack.bin", vrx::kFileOpenUseCache), "<closed>");
  FileStream stream;
  ASSERT_EQ(stream.Open("in/pack.bin", vrx::kStreamModeReadBinary,
                        vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks),
            0);
  EXPECT_NE(stream.GetMemoryPointer(), nullptr);
  EXPECT_EQ(ReadAll(stream), "from the pack");
  EXPECT_EQ(packs_.GetPack(0)->GetOpenCount(), 0);  // the cache's own read is done
}

TEST_F(FileCacheTest, ClearFreesEveryCopyAndLaterClosesAreHarmless) {
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  FileStream a;
  FileStream b;
  ASSERT_EQ(a.Open("a.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  ASSERT_EQ(b.Open("b.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  // Both streams are still open here, so from now on they are only closed, not read.
  cache_.Clear();
  EXPECT_EQ(cache_.Find("a.txt"), nullptr);
  EXPECT_EQ(cache_.Find("b.txt"), nullptr);
  a.Close();
  b.Close();
}

}  // namespace

}  // namespace file_cache_manager_test
