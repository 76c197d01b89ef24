/*
 * Builds archives with MakePack, mounts them through packs_ and reads entries back with
 * FileStream. A pack carries two counts, mounts and open streams: it takes new opens only while a
 * mount is left, and it is removed once both counts are zero. A path is looked up by hash and
 * confirmed by name, older mounts first, and a loose file serves it when no pack does. A refused
 * mount returns kInvalidPackId, and its reason is read from the captured debugger output.
 */
#include "core/file/pack/pack_file_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/file/path/file_path_manager.h"
#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"
#include "platform/plat_thread.h"

namespace pack_file_manager_test {

namespace {

using file_test::Bytes;
using vrx::FileStream;
using vrx::kInvalidPackId;

class PackFileTest : public file_test::FileFixture {};

TEST_F(PackFileTest, MountingANameAgainCountsUntilTheLastUnmount) {
  MakePack("one", {{"a.txt", Bytes("1")}});
  MakePack("two", {{"b.txt", Bytes("2")}});
  const uint32_t one = packs_.Mount("one");
  const uint32_t two = packs_.Mount("two");
  EXPECT_EQ(one, 0u);
  EXPECT_EQ(two, 1u);
  // A second mount of the same name returns the same id and raises the count to 2, so two unmounts
  // are needed before the pack goes.
  EXPECT_EQ(packs_.Mount("one"), one);
  ASSERT_EQ(packs_.GetPackCount(), 2u);
  EXPECT_EQ(packs_.GetPack(0)->GetMountCount(), 2);

  packs_.Unmount(one);
  EXPECT_EQ(OpenAndRead("a.txt", vrx::kFileOpenUsePacks), "1");
  packs_.Unmount(one);
  EXPECT_EQ(packs_.GetPackCount(), 1u);
  EXPECT_EQ(OpenAndRead("a.txt", vrx::kFileOpenUsePacks), "<closed>");
  packs_.Unmount(one);  // gone: nothing happens
  packs_.Unmount(12345);
  EXPECT_EQ(packs_.GetPackCount(), 1u);
  // Id 0 was freed by the removal but is not handed out again, so a stale id cannot reach a newer
  // pack.
  EXPECT_EQ(packs_.Mount("one"), 2u);  // a new mount, a new id
}

TEST_F(PackFileTest, UnmountWaitsForTheLastReader) {
  MakePack("p", {{"a.txt", Bytes("alpha")}, {"b.txt", Bytes("beta")}});
  const uint32_t id = packs_.Mount("p");
  FileStream reader;
  ASSERT_EQ(reader.Open("a.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);

  // The mount count drops to 0 while the reader still counts as one open, so the pack stays in the
  // list, pending.
  packs_.Unmount(id);
  ASSERT_EQ(packs_.GetPackCount(), 1u);
  EXPECT_EQ(packs_.GetPack(0)->GetMountCount(), 0);
  EXPECT_EQ(packs_.GetPack(0)->GetOpenCount(), 1);
  EXPECT_EQ(OpenAndRead("b.txt", vrx::kFileOpenUsePacks), "<closed>");  // no new opens
  // Must neither push the count below zero nor remove the pack under the reader, whose next read
  // still needs it.
  packs_.Unmount(id);  // no mount left to give back
  EXPECT_EQ(ReadAll(reader), "alpha");

  // With no mount left, closing the last stream is what removes the pack.
  EXPECT_EQ(reader.Close(), 0);
  EXPECT_EQ(packs_.GetPackCount(), 0u);
}

TEST_F(PackFileTest, MountingAPendingPackMountsItAgain) {
  MakePack("p", {{"a.txt", Bytes("alpha")}});
  const uint32_t id = packs_.Mount("p");
  FileStream reader;
  ASSERT_EQ(reader.Open("a.txt", vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0);
  packs_.Unmount(id);
  // The pending pack is found by name and keeps its id. Its mount count is above zero again, so
  // the reader's close below no longer removes it.
  EXPECT_EQ(packs_.Mount("p"), id);
  reader.Close();
  ASSERT_EQ(packs_.GetPackCount(), 1u);
  EXPECT_EQ(OpenAndRead("a.txt", vrx::kFileOpenUsePacks), "alpha");
}

TEST_F(PackFileTest, NarrowAndWideArchivesServeEveryEntry) {
  std::vector<tools::PackSource> sources;
  for (int i = 0; i < 40; ++i) {
    // Entry i holds i copies of one letter, so the sizes run from 0 to 39 and the first entry is
    // empty.
    sources.push_back({"dir/file" + std::to_string(i) + ".dat", Bytes(std::string(i, 'a' + i % 26))});
  }
  for (bool wide : {false, true}) {
    tools::PackOptions options;
    options.wide = wide;
    const std::string name = wide ? "wide" : "narrow";
    MakePack(name, sources, options);
    const uint32_t id = packs_.Mount(name.c_str());
    ASSERT_NE(id, kInvalidPackId) << name;
    // Index 0 is the archive of this pass only because the previous one was unmounted with its
    // streams already closed.
    EXPECT_EQ(packs_.GetPack(0)->entries.IsWide(), wide);
    for (const tools::PackSource& source : sources) {
      FileStream stream;
      const int32_t opened =
          stream.Open(source.name.c_str(), vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks);
      if (source.data.empty()) {
        EXPECT_EQ(opened, 0);  // an empty entry opens and reads nothing
        EXPECT_EQ(stream.GetSize(), 0u);
        continue;
      }
      ASSERT_EQ(opened, 0) << source.name;
      EXPECT_EQ(ReadAll(stream), std::string(source.data.begin(), source.data.end()));
    }
    packs_.Unmount(id);
  }
}

TEST_F(PackFileTest, EntriesWithEqualHashesAreToldApartByName) {
  constexpr const char* kTwinA = "data/kadtati.bin";
  constexpr const char* kTwinB = "data/hosdwbv.bin";
  ASSERT_EQ(vrx::ComputeNameHash(kTwinA), vrx::ComputeNameHash(kTwinB));
  // Three entries forced onto the hash of the middle one, which sorts between the other two.
  std::vector<tools::PackSource> sources = {
      {"x/first.bin", Bytes("1st")}, {"x/second.bin", Bytes("2nd")},
      {"x/third.bin", Bytes("3rd")}, {kTwinB, Bytes("twin B")},
      {kTwinA, Bytes("twin A")},     {"x/other.bin", Bytes("other")}};
  // A lookup that took whichever equal hash it met first could return "1st" or "3rd" for the
  // middle entry; only the name comparison gives "2nd".
  for (int i = 0; i < 3; ++i) sources[i].hash = vrx::ComputeNameHash("x/second.bin");
  MakePack("same", sources);
  ASSERT_NE(packs_.Mount("same"), kInvalidPackId);
  EXPECT_EQ(OpenAndRead(kTwinA, vrx::kFileOpenUsePacks), "twin A");
  EXPECT_EQ(OpenAndRead(kTwinB, vrx::kFileOpenUsePacks), "twin B");
  EXPECT_EQ(OpenAndRead("x/second.bin", vrx::kFileOpenUsePacks), "2nd");
  EXPECT_EQ(OpenAndRead("x/other.bin", vrx::kFileOpenUsePacks), "other");
  // Stored under another hash than its own, so a lookup by its name cannot reach it.
  EXPECT_EQ(OpenAndRead("x/third.bin", vrx::kFileOpenUsePacks), "<closed>");
}

TEST_F(PackFileTest, AHashMatchWithoutANameMatchFallsThroughToTheLooseFile) {
  constexpr const char* kPacked = "data/kadtati.bin";
  constexpr const char* kLoose = "data/hosdwbv.bin";
  ASSERT_EQ(vrx::ComputeNameHash(kPacked), vrx::ComputeNameHash(kLoose));
  MakePack("p", {{kPacked, Bytes("packed")}});
  ASSERT_NE(packs_.Mount("p"), kInvalidPackId);
  // The hash leads to the packed twin, but the names differ and no loose file exists yet, so the
  // open fails instead of serving the wrong bytes.
  EXPECT_EQ(OpenAndRead(kLoose, vrx::kFileOpenUsePacks), "<closed>");
  WriteFile(kLoose, "loose");
  EXPECT_EQ(OpenAndRead(kLoose, vrx::kFileOpenUsePacks), "loose");
  // A hash match turned down by name must not leave an open counted, or the pack could not be
  // removed after its unmount.
  EXPECT_EQ(packs_.GetPack(0)->GetOpenCount(), 0);
}

TEST_F(PackFileTest, PacksAreOpenedThroughThePublishedPathRules) {
  MakePack("moved", {{"a.txt", Bytes("moved")}});
  vrx::FilePathManager paths;
  // Only moved.pac exists on disk, so a mount of "p" can succeed only through this rule.
  ASSERT_TRUE(paths.AddReplacePathInfo("pac/steam/p.pac", "pac/steam/moved.pac", 0, 1, 0));
  EXPECT_EQ(packs_.Mount("p"), kInvalidPackId);  // rules not published yet
  EXPECT_EQ(capture_.Debugger(), "PackFile Mount failed(p)\n");
  vrx::FilePathManager::SetInstance(&paths);
  ASSERT_NE(packs_.Mount("p"), kInvalidPackId);
  // The manager is a local object, so it is withdrawn before it goes out of scope. The read below
  // shows that the rules were needed for the mount only.
  vrx::FilePathManager::SetInstance(nullptr);
  EXPECT_EQ(OpenAndRead("a.txt", vrx::kFileOpenUsePacks), "moved");
}

TEST_F(PackFileTest, TheOldestPackHoldingThePathServesIt) {
  MakePack("base", {{"a.txt", Bytes("base a")}});
  MakePack("patch", {{"a.txt", Bytes("patch a")}, {"b.txt", Bytes("patch b")}});
  ASSERT_NE(packs_.Mount("base"), kInvalidPackId);
  ASSERT_NE(packs_.Mount("patch"), kInvalidPackId);
  // Mounting a pack later does not override earlier ones: "patch" serves b.txt only because "base"
  // lacks it.
  EXPECT_EQ(OpenAndRead("a.txt", vrx::kFileOpenUsePacks), "base a");
  EXPECT_EQ(OpenAndRead("b.txt", vrx::kFileOpenUsePacks), "patch b");
}

TEST_F(PackFileTest, ReadersOnManyThreadsShareThePackFile) {
  constexpr int kThreads = 4;
  std::vector<tools::PackSource> sources;
  for (int i = 0; i < kThreads; ++i) {
    std::string text;
    // Each text starts 7 letters after the one before, "a" for the first and "h" for the second,
    // so bytes read at another thread's place in the file show up as a mismatch.
    for (int j = 0; j < 5000; ++j) text += static_cast<char>('a' + (i * 7 + j) % 26);
    sources.emplace_back("t/" + std::to_string(i) + ".txt", Bytes(text));
  }
  MakePack("shared", sources);
  ASSERT_NE(packs_.Mount("shared"), kInvalidPackId);

  std::atomic<int> mismatches{0};
  {
    // The block ends the threads before the results are read; the checks after it rely on all of
    // them having finished.
    plat::Thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
      const tools::PackSource& source = sources[i];
      // The captured source is an element of sources, which outlives the threads and must not be
      // resized while they run.
      ASSERT_TRUE(threads[i].Start([&source, &mismatches] {
        const std::string expected(source.data.begin(), source.data.end());
        for (int round = 0; round < 20; ++round) {
          FileStream stream;
          if (stream.Open(source.name.c_str(), vrx::kStreamModeReadBinary,
                          vrx::kFileOpenUsePacks) != 0 ||
              ReadAll(stream, 97) != expected) {
            // The threads only count failures, and the main thread makes the assertion afterwards.
            ++mismatches;
          }
        }
      }));
    }
  }
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(packs_.GetPack(0)->GetOpenCount(), 0);
}

TEST_F(PackFileTest, BrokenArchivesAreRefused) {
  const std::vector<tools::PackSource> sources = {{"a.txt", Bytes("alpha")},
                                                  {"b.txt", Bytes("beta")}};
  // Directory of two narrow entries: 16 + 2 x 16 + 6 + 6 = 60 bytes; the file is 69 bytes.
  struct Case {
    const char* label;
    bool wide;
    tools::PackFaults faults;
    // An empty optional leaves the value that the builder works out itself.
    std::optional<uint64_t> nameOffset, size, dataOffset;  // of the entry for a.txt
  };
  // Applies one change to default faults, so a case names only the field it breaks.
  const auto faults = [](auto set) {
    tools::PackFaults f;
    set(f);
    return f;
  };
  // Most values sit just past a limit: 47 is one short of the 48 bytes of header and entries, 59
  // cuts the last name, 70 is one past the file, and a third entry would need 16 + 3 x 16 = 64
  // bytes of a 60-byte directory. In "data wraps" the size UINT64_MAX - 4 plus offset 64 overflows
  // to 59, which a plain check of the sum against the file size would accept.
  const Case cases[] = {
      {"magic", false, faults([](auto& f) { f.badMagic = true; }), {}, {}, {}},
      {"dir below header", false, faults([](auto& f) { f.directorySize = 8; }), {}, {}, {}},
      {"dir cuts entries", false, faults([](auto& f) { f.directorySize = 47; }), {}, {}, {}},
      {"dir cuts a name", false, faults([](auto& f) { f.directorySize = 59; }), {}, {}, {}},
      {"dir beyond file", false, faults([](auto& f) { f.directorySize = 70; }), {}, {}, {}},
      {"count", false, faults([](auto& f) { f.entryCount = 3; }), {}, {}, {}},
      {"huge count", true, faults([](auto& f) { f.entryCount = 0x10000000; }), {}, {}, {}},
      {"name outside", false, {}, 60, {}, {}},
      {"name far outside", true, {}, uint64_t{1} << 40, {}, {}},
      {"data offset", false, {}, {}, {}, 70},
      {"data size", false, {}, {}, 100, {}},
      {"data wraps", true, {}, {}, UINT64_MAX - 4, 64},
      {"cut data", false, faults([](auto& f) { f.truncateTo = 68; }), {}, {}, {}},
      {"cut header", false, faults([](auto& f) { f.truncateTo = 10; }), {}, {}, {}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one case's overrides do not carry into the next.
    std::vector<tools::PackSource> broken = sources;
    broken[0].nameOffset = c.nameOffset;
    broken[0].size = c.size;
    broken[0].dataOffset = c.dataOffset;
    tools::PackOptions options;
    options.wide = c.wide;
    options.faults = c.faults;
    MakePack("broken", broken, options);
    capture_.Clear();
    EXPECT_EQ(packs_.Mount("broken"), kInvalidPackId) << c.label;
    EXPECT_EQ(capture_.Debugger(), "PackFile Broken(broken)\n") << c.label;
    // A refused pack must not stay listed, or the next case, which uses the same name, could meet
    // it again.
    EXPECT_EQ(packs_.GetPackCount(), 0u);
  }
  // The sound archive of the same sources mounts, so each refusal above is its fault's doing.
  MakePack("broken", sources);
  EXPECT_NE(packs_.Mount("broken"), kInvalidPackId);
}

TEST_F(PackFileTest, MissingAndUnsafeNamesAreRefused) {
  EXPECT_EQ(packs_.Mount("nothing"), kInvalidPackId);
  EXPECT_EQ(capture_.Debugger(), "PackFile Mount failed(nothing)\n");
  // An empty file counts as a failed mount, while the 10-byte file of the test above was reported
  // as broken.
  WriteFile(tools::PackPath("empty"), "");
  capture_.Clear();
  EXPECT_EQ(packs_.Mount("empty"), kInvalidPackId);
  EXPECT_EQ(capture_.Debugger(), "PackFile Mount failed(empty)\n");

  // The archive is really written, so a missing file cannot be the reason for the refusal; the
  // path check alone answers, with no mount message after it.
  MakePack("../escape", {{"a.txt", Bytes("a")}});
  capture_.Clear();
  EXPECT_EQ(packs_.Mount("../escape"), kInvalidPackId);
  EXPECT_EQ(capture_.Debugger(), "Refused data path(../escape)\n");

  capture_.Clear();
  // Too long for the fixed-size string it is put into. The length message comes first, then the
  // mount fails, rather than going on with a shortened name.
  const std::string longName(250, 'n');
  EXPECT_EQ(packs_.Mount(longName.c_str()), kInvalidPackId);
  EXPECT_EQ(capture_.Debugger(),
            "StaticString length over!!\n\nPackFile Mount failed(" + longName + ")\n");
}

}  // namespace

}  // namespace pack_file_manager_test
