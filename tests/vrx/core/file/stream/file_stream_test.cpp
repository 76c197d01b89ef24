/*
 * Runs FileStream over its three sources: loose files, entries of mounted packs and copies held by
 * the cache. The flags given to Open choose which sources are tried, and the same Read, Seek,
 * ReadAt and Close calls must then behave alike whatever was found. Open returns 0 on success and
 * 1 on failure; Close returns 0 for an open stream and 1 for a closed one. The fixture's packs_,
 * cache_ and capture_ let the tests watch what a stream holds on to and which messages appear.
 * Packs have to be mounted before a stream can find their entries.
 */
#include "core/file/stream/file_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/file/path/file_path_manager.h"
#include "core/file/stream/file_open_record.h"
#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"

namespace file_stream_test {

namespace {

using file_test::Bytes;
using file_test::kLengthOver;
using vrx::FileStream;

class FileStreamTest : public file_test::FileFixture {};

TEST_F(FileStreamTest, PackEntryKeepsItsOwnPositionWithinItsSize) {
  // The second entry is there to be noticed: a read that ran past the ten bytes could return
  // "XYZ".
  MakePack("base", {{"a/ten.bin", Bytes("0123456789")}, {"a/next.bin", Bytes("XYZ")}});
  ASSERT_NE(packs_.Mount("base"), vrx::kInvalidPackId);

  FileStream stream;
  ASSERT_EQ(stream.Open("a/ten.bin", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.GetSize(), 10u);
  EXPECT_TRUE(stream.Seek(0, vrx::kSeekEnd));
  EXPECT_EQ(stream.Tell(), 10u);

  char out[8] = {};
  // For a pack entry a seek past the end returns false yet still moves the position to 11, where
  // reads give nothing. A seek before the start returns false and moves nothing.
  EXPECT_FALSE(stream.Seek(11, vrx::kSeekBegin));
  EXPECT_EQ(stream.Tell(), 11u);
  EXPECT_EQ(stream.Read(out, 5), 0u);
  EXPECT_FALSE(stream.Seek(-1, vrx::kSeekBegin));
  EXPECT_EQ(stream.Tell(), 11u);

  ASSERT_TRUE(stream.Seek(8, vrx::kSeekBegin));
  EXPECT_EQ(stream.Read(out, 5), 2u);
  EXPECT_EQ(std::string(out, 2), "89");  // never the next entry's bytes
  // The short read stopped at 10, so three back is position 7.
  ASSERT_TRUE(stream.Seek(-3, vrx::kSeekCurrent));
  EXPECT_EQ(stream.Read(out, 1), 1u);
  EXPECT_EQ(out[0], '7');

  // Pack entries are read-only and have no memory pointer to offer.
  EXPECT_EQ(stream.Write("zz", 2), 0u);
  EXPECT_EQ(stream.GetMemoryPointer(), nullptr);
  EXPECT_EQ(stream.Close(), 0);
  EXPECT_FALSE(stream.IsOpen());
  // A new stream on the same entry starts at its beginning, whatever the closed one did.
  EXPECT_EQ(OpenAndRead("a/ten.bin", vrx::kFileOpenUsePacks), "0123456789");
}

// A positioned read sees only the open file's bytes from any source, stops at its end (never the
// next entry's bytes in a pack) and leaves the stream's position where it was.
TEST_F(FileStreamTest, PositionedReadsStopAtTheEndAndKeepThePosition) {
  WriteFile("loose.bin", "0123456789");
  WriteFile("cached.bin", "0123456789");
  MakePack("p", {{"packed.bin", Bytes("0123456789")}, {"after.bin", Bytes("XYZ")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  // The same ten bytes are served by each source, so one set of expectations covers all three.
  const struct {
    const char* path;
    int32_t flags;
  } sources[] = {{"loose.bin", 0}, {"packed.bin", vrx::kFileOpenUsePacks}, {"cached.bin", vrx::kFileOpenUseCache}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.path);
    FileStream stream;
    ASSERT_EQ(stream.Open(source.path, vrx::kStreamModeReadBinary, source.flags), 0);
    // Position 2 differs from every offset passed to ReadAt, so a positioned read that moved the
    // stream would show up in Tell and in the "23" read later.
    ASSERT_TRUE(stream.Seek(2, vrx::kSeekBegin));
    char out[8] = {};
    EXPECT_EQ(stream.ReadAt(out, 3, 4), 3u);
    EXPECT_EQ(std::string(out, 3), "456");
    // Eight bytes are asked for at offset 7, but only 10 - 7 = 3 remain.
    EXPECT_EQ(stream.ReadAt(out, 8, 7), 3u);
    EXPECT_EQ(std::string(out, 3), "789");
    // An offset equal to the size is already past the last byte; a null destination also reads
    // nothing.
    EXPECT_EQ(stream.ReadAt(out, 1, 10), 0u);
    EXPECT_EQ(stream.ReadAt(nullptr, 1, 0), 0u);
    EXPECT_EQ(stream.Tell(), 2u);
    EXPECT_EQ(stream.Read(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), "23");
    stream.Close();
    EXPECT_EQ(stream.ReadAt(out, 1, 0), 0u);
  }
}

TEST_F(FileStreamTest, PackEntriesReadSmallPiecesThroughABufferOfTheirOwn) {
  // Larger than the 64 KiB buffer, so small pieces straddle its refills.
  std::string content;
  // Running numbers make the text differ from place to place, so bytes taken from a wrong offset
  // after a refill do not compare equal by luck.
  for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ";";
  MakePack("p", {{"big.bin", Bytes(content)}, {"next.bin", Bytes("NEXT")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);

  FileStream stream;
  ASSERT_EQ(stream.Open("big.bin", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  // The sizes cover a single byte, a piece that does not divide the buffer evenly (84 * 777 =
  // 65268, leaving 268 bytes), exactly one buffer, and more than one buffer.
  for (uint64_t piece : {1u, 777u, 65536u, 70000u}) {
    ASSERT_TRUE(stream.Seek(0, vrx::kSeekBegin));
    EXPECT_EQ(ReadAll(stream, piece), content) << piece;
  }
  // Five bytes in pieces of three give a full piece, then a short one of two, then the end.
  ASSERT_TRUE(stream.Seek(-5, vrx::kSeekEnd));
  EXPECT_EQ(ReadAll(stream, 3), content.substr(content.size() - 5));  // never "NEXT"
  ASSERT_TRUE(stream.Seek(1000, vrx::kSeekBegin));
  std::string piece(10, '\0');
  ASSERT_EQ(stream.Read(piece.data(), 10), 10u);
  EXPECT_EQ(piece, content.substr(1000, 10));
  // The position goes from 1010 back to 990, and the 30 bytes read from there cover both sides of
  // the earlier read.
  ASSERT_TRUE(stream.Seek(-20, vrx::kSeekCurrent));  // back into the buffered bytes
  std::string back(30, '\0');
  ASSERT_EQ(stream.Read(back.data(), 30), 30u);
  EXPECT_EQ(back, content.substr(990, 30));

  // Read-ahead: after one small read the next bytes come from the buffer, not the file.
  const vrx::PackDirectory& entries = packs_.GetPack(0)->entries;
  // The entry's place in the pack file is looked up so that its bytes can be changed on disk
  // behind the open stream.
  const int64_t index = entries.Find("big.bin", vrx::ComputeNameHash("big.bin"));
  ASSERT_GE(index, 0);
  const uint64_t dataOffset = entries.GetEntry(static_cast<uint32_t>(index)).dataOffset;
  FileStream ahead;
  ASSERT_EQ(ahead.Open("big.bin", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  std::string first(16, '\0');
  ASSERT_EQ(ahead.Read(first.data(), 16), 16u);
  {
    // Opening for both in and out keeps the existing contents, where out alone would truncate the
    // pack. The inner scope closes the file, so the change is written before the next reads.
    std::fstream pack(tools::PackPath("p"), std::ios::in | std::ios::out | std::ios::binary);
    pack.seekp(static_cast<std::streamoff>(dataOffset + 16));
    pack.write("################", 16);
  }
  std::string second(16, '\0');
  // Bytes 16 to 31 now differ on disk, so getting the old text proves they were buffered by the
  // first read.
  ASSERT_EQ(ahead.Read(second.data(), 16), 16u);
  EXPECT_EQ(first + second, content.substr(0, 32));
  // A newly opened stream has nothing buffered and therefore sees the changed bytes.
  EXPECT_EQ(OpenAndRead("big.bin", vrx::kFileOpenUsePacks).substr(16, 16), "################");
}

TEST_F(FileStreamTest, SourcesAreTriedCacheThenPacksThenLooseFile) {
  WriteFile("t/x.txt", "loose");
  MakePack("p", {{"t/x.txt", Bytes("packed")}});
  const uint32_t id = packs_.Mount("p");
  ASSERT_NE(id, vrx::kInvalidPackId);

  constexpr int32_t kCacheAndPacks = vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks;
  EXPECT_EQ(OpenAndRead("t/x.txt", 0), "loose");
  // This stream stays open to the end of the test, which keeps the cached copy alive for the later
  // opens.
  FileStream held;
  ASSERT_EQ(held.Open("t/x.txt", vrx::kStreamModeReadBinary, kCacheAndPacks), 0);
  EXPECT_EQ(ReadAll(held), "packed");  // the cache loaded it from the pack

  packs_.Unmount(id);
  ASSERT_EQ(packs_.GetPackCount(), 0u);  // the cache read it whole: no reader is left
  EXPECT_EQ(OpenAndRead("t/x.txt", kCacheAndPacks), "packed");  // the cache comes first
  // Without the cache flag the held copy is passed over, and with the pack gone the search ends at
  // the loose file.
  EXPECT_EQ(OpenAndRead("t/x.txt", vrx::kFileOpenUsePacks), "loose");
}

// While a record runs, each read open is noted once by the bytes it reads: a loose file by its
// path, a pack entry by its pack's file and place, a cached copy by the read that filled it;
// writes and opens outside a record are not.
TEST_F(FileStreamTest, TheOpenRecordNotesWhatEachReadOpenReadsOnlyWhileItRuns) {
  WriteFile("loose.txt", "loose");
  WriteFile("cached.txt", "cached!");
  MakePack("p", {{"in/pack.bin", Bytes("packed bytes")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  EXPECT_EQ(OpenAndRead("loose.txt", 0), "loose");  // before the record
  vrx::StartFileOpenRecord();
  EXPECT_EQ(OpenAndRead("loose.txt", 0), "loose");
  EXPECT_EQ(OpenAndRead("in/pack.bin", vrx::kFileOpenUsePacks), "packed bytes");
  // Kept open so that the next open of the same path is served from the held copy and adds no note
  // of its own.
  FileStream cached;
  ASSERT_EQ(cached.Open("cached.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  EXPECT_EQ(OpenAndRead("cached.txt", vrx::kFileOpenUseCache), "cached!");  // the held copy, from memory
  FileStream written;
  ASSERT_EQ(written.Open("out.txt", vrx::kStreamModeWriteBinary, 0), 0);
  const std::vector<vrx::FileOpenRecord> record = vrx::StopFileOpenRecord();
  EXPECT_EQ(OpenAndRead("loose.txt", 0), "loose");  // after it
  // Three notes remain: the loose file, the pack entry and the read that filled the cache. The
  // write and the opens before and after the record are absent.
  ASSERT_EQ(record.size(), 3u);
  EXPECT_NE(record[0].path.find("loose.txt"), std::string::npos);
  EXPECT_EQ(record[0].size, 5u);
  EXPECT_NE(record[1].path.find("p.pac"), std::string::npos);
  // The noted size is that of the entry, the 12 bytes of "packed bytes", not that of the whole
  // pack file.
  EXPECT_EQ(record[1].size, 12u);
  // The entry's data does not begin at the start of the pack, so a zero here would mean its place
  // was not noted.
  EXPECT_GT(record[1].offset, 0u);
  EXPECT_NE(record[2].path.find("cached.txt"), std::string::npos);
  // Stopping hands the notes over, so a second stop has none left to return.
  EXPECT_TRUE(vrx::StopFileOpenRecord().empty());
}

TEST_F(FileStreamTest, BackslashesBecomeSlashesUnlessThePathIsRaw) {
  WriteFile("dir/file.txt", "loose");
  MakePack("p", {{"dir/file.txt", Bytes("packed")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  vrx::FilePathManager paths;
  // The instance is a pointer to a local object, so it is set back to null before paths goes out
  // of scope.
  vrx::FilePathManager::SetInstance(&paths);

  EXPECT_EQ(OpenAndRead("dir\\file.txt", vrx::kFileOpenUsePacks), "packed");
  // Raw: the pack lookup sees the backslash and misses; the loose file is still found.
  EXPECT_EQ(OpenAndRead("dir\\file.txt", vrx::kFileOpenUsePacks | vrx::kFileOpenRawPath),
            "loose");
  vrx::FilePathManager::SetInstance(nullptr);
}

// A stream names the path its source was found at, after the path rules, whichever source
// serves it; nothing once it is closed or an open failed.
TEST_F(FileStreamTest, AStreamNamesThePathItWasFoundAtAfterTheRules) {
  WriteFile("in_en/loose.txt", "loose");
  MakePack("p", {{"in_en/pack.txt", Bytes("packed")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  vrx::FilePathManager paths;
  vrx::FilePathManager::SetInstance(&paths);
  // The rule turns "in/loose.txt" into "in_en/loose.txt". The files exist only under the new
  // folder, so an open that skipped the rule would fail. The row with a backslash shows that such
  // a path still meets a rule written with a slash.
  ASSERT_TRUE(paths.AddReplacePathInfo("in/", "in_en/", 0, 5, 0));
  const struct Case {
    const char* path;
    int32_t flags;
    const char* found;
  } cases[] = {{"in/loose.txt", 0, "in_en/loose.txt"},
               {"in\\loose.txt", vrx::kFileOpenUseCache, "in_en/loose.txt"},
               {"in/pack.txt", vrx::kFileOpenUsePacks, "in_en/pack.txt"}};
  for (const Case& c : cases) {
    FileStream stream;
    ASSERT_EQ(stream.Open(c.path, vrx::kStreamModeReadBinary, c.flags), 0) << c.path;
    EXPECT_STREQ(stream.GetPath(), c.found);
    // The stream is still open here: the failed open must also drop the previous source's path.
    EXPECT_EQ(stream.Open("in/missing.txt", vrx::kStreamModeReadBinary, c.flags), 1) << c.path;
    EXPECT_STREQ(stream.GetPath(), "") << c.path;
    ASSERT_EQ(stream.Open(c.path, vrx::kStreamModeReadBinary, c.flags), 0) << c.path;
    stream.Close();
    EXPECT_STREQ(stream.GetPath(), "") << c.path;
  }
  vrx::FilePathManager::SetInstance(nullptr);
}

TEST_F(FileStreamTest, PathsThatDoNotFitFailInsteadOfOpeningACutPath) {
  // 4 folders of 100 bytes, then a name: every path below is a real file, and each one's cut
  // form is one too, so a cut would open the wrong file.
  std::string folder;
  for (int i = 0; i < 4; ++i) folder += std::string(99, static_cast<char>('a' + i)) + "/";
  // The folders take 4 * (99 + 1) = 400 characters and the name fills the rest, so length 510
  // gives a name of 110.
  const auto pathOf = [&](size_t length) { return folder + std::string(length - 400, 'n'); };
  for (size_t length : {509u, 510u, 511u, 512u}) WriteFile(pathOf(length), "x");

  struct Case {
    size_t length;
    int32_t flags;
    bool opens;
  };
  // 510 characters is the longest path that opens normally and 511 the longest raw one; one more
  // character fails in each case. The cache row shows that going through the cache does not lift
  // the normal limit.
  const Case cases[] = {
      {510, 0, true},
      {511, 0, false},
      {511, vrx::kFileOpenRawPath, true},
      {512, vrx::kFileOpenRawPath, false},
      {511, vrx::kFileOpenUseCache, false},
  };
  for (const Case& c : cases) {
    // Cleared for each row, since the comparison below is with the whole captured output and an
    // earlier message would break it.
    capture_.Clear();
    FileStream stream;
    EXPECT_EQ(stream.Open(pathOf(c.length).c_str(), vrx::kStreamModeReadBinary, c.flags),
              c.opens ? 0 : 1)
        << c.length << " flags " << c.flags;
    EXPECT_EQ(capture_.Debugger(), c.opens ? "" : kLengthOver) << c.length;
  }
}

TEST_F(FileStreamTest, ReopeningReleasesTheOldSource) {
  WriteFile("loose.txt", "L");
  WriteFile("cached.txt", "C");
  MakePack("p", {{"in/pack.txt", Bytes("P")}});
  const uint32_t id = packs_.Mount("p");

  FileStream stream;
  ASSERT_EQ(stream.Open("in/pack.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  // The unmount cannot finish while the stream reads from the pack, so the pack stays counted
  // until that reader goes.
  packs_.Unmount(id);
  ASSERT_EQ(packs_.GetPackCount(), 1u);  // waiting for its reader

  // Opening another file on the same stream lets go of the pack entry, which completes the waiting
  // unmount.
  ASSERT_EQ(stream.Open("cached.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  EXPECT_EQ(packs_.GetPackCount(), 0u);
  ASSERT_NE(cache_.Find("cached.txt"), nullptr);

  ASSERT_EQ(stream.Open("loose.txt", vrx::kStreamModeReadBinary, 0), 0);
  // The stream was the only holder of the cached copy, so moving on to the loose file removes it
  // from the cache.
  EXPECT_EQ(cache_.Find("cached.txt"), nullptr);
  EXPECT_EQ(ReadAll(stream), "L");
}

TEST_F(FileStreamTest, EverySourceLeavesAClosedStreamBehindWhenItCloses) {
  WriteFile("loose.txt", "loose");
  MakePack("p", {{"in/pack.txt", Bytes("packed")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  struct Case {
    const char* path;
    int32_t flags;
    const char* text;
  };
  const Case cases[] = {{"loose.txt", 0, "loose"},
                        {"loose.txt", vrx::kFileOpenUseCache, "loose"},
                        {"in/pack.txt", vrx::kFileOpenUsePacks, "packed"}};
  for (const Case& c : cases) {
    FileStream stream;
    ASSERT_EQ(stream.Open(c.path, vrx::kStreamModeReadBinary, c.flags), 0) << c.path;
    EXPECT_EQ(stream.GetSize(), std::string(c.text).size()) << c.path;
    EXPECT_EQ(ReadAll(stream), c.text);
    EXPECT_EQ(stream.Close(), 0) << c.path;

    // After Close each call must give its closed answer, with no trace of the source that was
    // open.
    char byte = 0;
    EXPECT_FALSE(stream.IsOpen()) << c.path;
    EXPECT_EQ(stream.GetSize(), 0u) << c.path;
    EXPECT_EQ(stream.Read(&byte, 1), 0u) << c.path;
    EXPECT_EQ(stream.Write("x", 1), 0u) << c.path;
    EXPECT_FALSE(stream.Seek(0, vrx::kSeekBegin)) << c.path;
    EXPECT_EQ(stream.Tell(), 0u) << c.path;
    EXPECT_EQ(stream.GetMemoryPointer(), nullptr) << c.path;
    EXPECT_EQ(stream.Close(), 1) << c.path;
  }
  // Neither the cache nor the pack may still count a reader after the loop; a leaked one would
  // keep the copy or the pack alive.
  EXPECT_EQ(cache_.Find("loose.txt"), nullptr);
  EXPECT_EQ(packs_.GetPack(0)->GetOpenCount(), 0);
}

TEST_F(FileStreamTest, LooseFilesWriteAndReadThroughTheBuffer) {
  // Larger than the 64 KiB buffer, written in odd pieces, so pieces straddle its flushes.
  std::string content;
  for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + ",";
  {
    FileStream out;
    // Opening for writing does not create the missing folder, so this fails until
    // CreateDirectories has run.
    ASSERT_EQ(out.Open("out/data.bin", vrx::kStreamModeWriteBinary, vrx::kFileOpenRawPath), 1);
    ASSERT_TRUE(plat::CreateDirectories("out"));
    ASSERT_EQ(out.Open("out/data.bin", vrx::kStreamModeWriteBinary, vrx::kFileOpenRawPath), 0);
    EXPECT_EQ(out.GetMode(), vrx::kStreamModeWriteBinary);
    char byte = 0;
    EXPECT_EQ(out.Read(&byte, 1), 0u);
    for (size_t at = 0; at < content.size(); at += 777) {
      // The last piece is cut to what is left of the content.
      const size_t n = std::min<size_t>(777, content.size() - at);
      ASSERT_EQ(out.Write(content.data() + at, n), n);
    }
    ASSERT_EQ(out.Write(content.data(), 70000), 70000u);  // one piece larger than the buffer
    // The expected text grows by the same 70000 bytes, so it stays equal to what the file should
    // hold.
    content += content.substr(0, 70000);
    // Going back to byte 3 must not lose or misplace bytes still waiting in the buffer; one byte
    // is replaced and the position becomes 4.
    ASSERT_TRUE(out.Seek(3, vrx::kSeekBegin));
    ASSERT_EQ(out.Write("#", 1), 1u);
    content[3] = '#';
    EXPECT_EQ(out.Tell(), 4u);
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(out.Close(), 1);
  }

  FileStream in;
  ASSERT_EQ(in.Open("out\\data.bin", vrx::kStreamModeReadBinary, 0), 0);
  EXPECT_EQ(in.GetSize(), content.size());
  EXPECT_EQ(in.Write("x", 1), 0u);
  EXPECT_EQ(ReadAll(in, 1000), content);
  // The refused seek comes right after reading to the end; the seeks that follow must still work.
  EXPECT_FALSE(in.Seek(-1, vrx::kSeekBegin));
  ASSERT_TRUE(in.Seek(-5, vrx::kSeekEnd));
  EXPECT_EQ(in.Tell(), content.size() - 5);
  EXPECT_EQ(ReadAll(in, 3), content.substr(content.size() - 5));
  // The starting point is not a multiple of the buffer size, and a piece of 100001 bytes is larger
  // than the buffer.
  ASSERT_TRUE(in.Seek(100000, vrx::kSeekBegin));
  EXPECT_EQ(ReadAll(in, 100001), content.substr(100000));
}

TEST_F(FileStreamTest, ReadOpensFailForMissingAndEmptyFiles) {
  // A folder at the path is refused with a message: see hostile_file_test.cpp.
  WriteFile("empty.txt", "");
  // Both files are tried with and without the cache and packs, as an empty file must count as a
  // failed open by either route.
  for (const char* path : {"missing.txt", "empty.txt"}) {
    for (int32_t flags : {0, vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks}) {
      FileStream stream;
      EXPECT_EQ(stream.Open(path, vrx::kStreamModeReadBinary, flags), 1) << path;
      EXPECT_FALSE(stream.IsOpen());
      EXPECT_EQ(stream.Close(), 1);
    }
  }
  EXPECT_EQ(capture_.Debugger(), "");  // the stream itself says nothing
}

TEST_F(FileStreamTest, TextModeKeepsLineEndsAndRecordsTheMode) {
  WriteFile("t.txt", "a\r\nb\n");
  MakePack("p", {{"p.txt", Bytes("c\r\n")}});
  ASSERT_NE(packs_.Mount("p"), vrx::kInvalidPackId);
  struct Case {
    const char* path;
    int32_t flags;
    const char* text;
  };
  // Text mode is only remembered, not acted on: "\r\n" comes back as two bytes from each source,
  // so sizes and positions match the stored file.
  const Case cases[] = {{"t.txt", 0, "a\r\nb\n"},
                        {"t.txt", vrx::kFileOpenUseCache, "a\r\nb\n"},
                        {"p.txt", vrx::kFileOpenUsePacks, "c\r\n"}};
  for (const Case& c : cases) {
    FileStream stream;
    ASSERT_EQ(stream.Open(c.path, vrx::kStreamModeReadText, c.flags), 0) << c.path;
    EXPECT_EQ(stream.GetMode(), vrx::kStreamModeReadText);
    EXPECT_EQ(ReadAll(stream), c.text);
  }
}

TEST_F(FileStreamTest, PositionsAndSizesBeyondFourGiB) {
  // An offset cut to 32 bits would turn 4 GiB + 100 into 100, so values just above the limit
  // expose any narrowing.
  constexpr uint64_t kFourGiB = uint64_t{1} << 32;
  {
    plat::File file;
    ASSERT_TRUE(file.OpenWrite("big.bin"));
    // Seeking past the end before writing sets the size without writing the gap: 4 GiB + 100 plus
    // the four bytes of "mark" gives 4 GiB + 104.
    ASSERT_TRUE(file.Seek(static_cast<int64_t>(kFourGiB + 100), plat::SeekOrigin::Begin));
    ASSERT_EQ(file.Write("mark", 4), 4u);
  }
  FileStream loose;
  ASSERT_EQ(loose.Open("big.bin", vrx::kStreamModeReadBinary, 0), 0);
  EXPECT_EQ(loose.GetSize(), kFourGiB + 104);
  ASSERT_TRUE(loose.Seek(-4, vrx::kSeekEnd));
  EXPECT_EQ(loose.Tell(), kFourGiB + 100);
  EXPECT_EQ(ReadAll(loose), "mark");

  // Wide packs: one whose entry's data lies past 4 GiB, and one whose entry spans more than
  // 4 GiB (from just after its header to bytes the writer put past 4 GiB).
  tools::PackOptions options;
  options.wide = true;
  // The writer puts entry data here, at 4 GiB + 16, for both packs.
  options.dataStart = kFourGiB + 16;
  MakePack("far", {{"far.bin", Bytes("far!")}}, options);
  tools::PackSource huge{"huge.bin", Bytes("tail")};
  // The entry is declared to begin at 16 and to span 4 GiB + 4 bytes. Its position 4 GiB is thus
  // file offset 4 GiB + 16, just where the writer put "tail", so the last four bytes of the entry
  // are that word.
  huge.dataOffset = 16;
  huge.size = kFourGiB + 4;
  MakePack("huge", {huge}, options);
  ASSERT_NE(packs_.Mount("far"), vrx::kInvalidPackId);
  ASSERT_NE(packs_.Mount("huge"), vrx::kInvalidPackId);

  EXPECT_EQ(OpenAndRead("far.bin", vrx::kFileOpenUsePacks), "far!");
  FileStream entry;
  ASSERT_EQ(entry.Open("huge.bin", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  EXPECT_EQ(entry.GetSize(), kFourGiB + 4);
  ASSERT_TRUE(entry.Seek(-4, vrx::kSeekEnd));
  EXPECT_EQ(entry.Tell(), kFourGiB);
  EXPECT_EQ(ReadAll(entry), "tail");
}

}  // namespace

}  // namespace file_stream_test
