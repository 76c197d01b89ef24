/*
 * Runs the file layer against real files, in a temporary directory of its own for each test that
 * touches the disk. It goes from paths and plain reads and writes to renames, atomic writes and
 * staged files. Small helpers read or write a whole file and list the names in a folder, so a test
 * can check both the content and that no temporary stays behind. Failures are forced by setting a
 * fault that the next matching step uses up, so a fault must be set right before the call it is
 * meant for.
 */
#include "platform/plat_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/plat_folder.h"
#include "support/irregular_files.h"
#include "support/temp_dir.h"

namespace plat_file_test {

namespace {

// A file that cannot be opened gives a marker text instead of an empty string, so it cannot pass
// for an empty file. The buffer is sized by GetSize and then cut to what Read returned.
std::string ReadWholeFile(const std::string& path) {
  plat::File file;
  if (!file.OpenRead(path)) return "<cannot open>";
  std::string content(file.GetSize(), '\0');
  content.resize(file.Read(content.data(), content.size()));
  return content;
}

// True only when the open, the full write and the close all succeed; the first failure skips the
// rest.
bool WriteWholeFile(const std::string& path, const std::string& content) {
  plat::File file;
  return file.OpenWrite(path) && file.Write(content.data(), content.size()) == content.size() &&
         file.Close();
}

TEST(PlatFile, ToNativePathTurnsEveryBackslash) {
  EXPECT_EQ(plat::ToNativePath("save\\slot1\\data.bin"), "save/slot1/data.bin");
  // Separators are converted one for one: the doubled one in front and the trailing one are
  // neither merged nor dropped.
  EXPECT_EQ(plat::ToNativePath("\\\\a/b\\"), "//a/b/");
  EXPECT_EQ(plat::ToNativePath(""), "");
}

TEST(PlatFile, WriteThenReadSeekTellAndReadAt) {
  test::TempDir dir;
  const std::string path = dir.Join("data.bin");
  {
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Tell(), 10);
    // A read of zero bytes may pass a null buffer.
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);  // opened for writing only
    EXPECT_TRUE(file.Flush());
  }

  plat::File file;
  ASSERT_TRUE(file.OpenRead(path));
  EXPECT_EQ(file.GetSize(), 10u);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(file.Tell(), 4);

  // The arguments are buffer, count and offset: 3 bytes from offset 7 of "0123456789" are "789".
  EXPECT_EQ(file.ReadAt(buffer, 3, 7), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.ReadAt(buffer, 8, 6), 4u);  // cut short by the end of the file
  EXPECT_EQ(file.Tell(), 4);                 // ReadAt leaves the position alone

  // Two back from the end of ten bytes is 8, so the 16-byte read below gets 2 bytes and the next
  // one 0. That leaves the position at 10, and five back from there is 5.
  EXPECT_TRUE(file.Seek(-2, plat::SeekOrigin::End));
  EXPECT_EQ(file.Tell(), 8);
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2u);
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_TRUE(file.Seek(-5, plat::SeekOrigin::Current));
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_TRUE(file.Seek(1, plat::SeekOrigin::Begin));
  EXPECT_EQ(file.Tell(), 1);
  EXPECT_FALSE(file.Seek(-1, plat::SeekOrigin::Begin));
  EXPECT_EQ(file.Tell(), 1);  // a refused seek does not move

  EXPECT_EQ(file.Write("x", 1), 0u);  // opened for reading only
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  // A closed file answers calls with failure values: -1 for the position and 0 bytes for a read.
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Read(buffer, 1), 0u);
}

TEST(PlatFile, OpenWriteTruncatesAnExistingFile) {
  test::TempDir dir;
  const std::string path = dir.Join("f");
  ASSERT_TRUE(WriteWholeFile(path, "long old content"));
  // The second text is shorter on purpose: without truncation the tail of the old content would
  // follow "new".
  ASSERT_TRUE(WriteWholeFile(path, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(PlatFile, PositionsAndSizesBeyondFourGiB) {
  test::TempDir dir;
  const std::string path = dir.Join("sparse.bin");
  const uint64_t size = (uint64_t{5} << 30) + 3;
  // Both values need more than 32 bits. Cut to 32 bits, this offset would become 7 and the size 1
  // GiB + 3, so the checks below would notice.
  const int64_t offset = (int64_t{4} << 30) + 7;
  {
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    ASSERT_TRUE(file.SetSize(size));  // sparse: takes no disk space
    ASSERT_TRUE(file.Seek(offset, plat::SeekOrigin::Begin));
    EXPECT_EQ(file.Tell(), offset);
    ASSERT_EQ(file.Write("far", 3), 3u);
    EXPECT_TRUE(file.FlushToDisk());
  }
  plat::File file;
  ASSERT_TRUE(file.OpenRead(path));
  EXPECT_EQ(file.GetSize(), size);
  char buffer[4] = {};
  ASSERT_EQ(file.ReadAt(buffer, 3, static_cast<uint64_t>(offset)), 3u);
  EXPECT_EQ(std::string(buffer, 3), "far");

  // The distance from the end is 1 GiB - 4. It is made signed before the minus, since negating the
  // unsigned value would wrap round.
  ASSERT_TRUE(file.Seek(-static_cast<int64_t>(size - static_cast<uint64_t>(offset)),
                        plat::SeekOrigin::End));
  EXPECT_EQ(file.Tell(), offset);
  ASSERT_EQ(file.Read(buffer, 4), 4u);
  // The fourth byte was never written and reads as zero from the hole. The explicit length keeps
  // that zero in the expected string, which would otherwise end at it.
  EXPECT_EQ(std::string(buffer, 4), std::string("far\0", 4));
}

TEST(PlatFile, OpenReadFailsForWhatIsNotAReadableFile) {
  test::TempDir dir;
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("folder")));
  // In turn: no such file, a folder, a missing parent folder and an empty path.
  const std::string cases[] = {dir.Join("missing.bin"), dir.Join("folder"),
                               dir.Join("no/such/place.bin"), ""};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    plat::File file;
    EXPECT_FALSE(file.OpenRead(path));
    EXPECT_FALSE(file.IsOpen());
  }
  plat::File file;
  EXPECT_FALSE(file.OpenWrite(dir.Join("folder")));
  // Opening for writing creates a file but not the folders that lead to it.
  EXPECT_FALSE(file.OpenWrite(dir.Join("no/such/place.bin")));
}

TEST(PlatFile, BackslashPathsReachTheSameFiles) {
  test::TempDir dir;
  // To the system a backslash is an ordinary character in a name, so without conversion this would
  // make one oddly named folder. Reading the file back through a path with slashes shows that real
  // subfolders were made.
  ASSERT_TRUE(plat::CreateDirectories(dir.Path() + "\\save\\slot1"));
  ASSERT_TRUE(WriteWholeFile(dir.Path() + "\\save\\slot1\\game.sav", "progress"));
  EXPECT_EQ(ReadWholeFile(dir.Join("save/slot1/game.sav")), "progress");
  EXPECT_TRUE(plat::IsFile(dir.Path() + "\\save\\slot1\\game.sav"));
  EXPECT_TRUE(
      plat::RenameFile(dir.Path() + "\\save\\slot1\\game.sav", dir.Path() + "\\save\\game.sav"));
  EXPECT_TRUE(plat::RemoveFile(dir.Path() + "\\save\\game.sav"));
  // Works because the rename above moved the only file out of slot1; the folder must be empty.
  EXPECT_TRUE(plat::RemoveEmptyDirectory(dir.Path() + "\\save\\slot1"));
  EXPECT_TRUE(plat::PathExists(dir.Path() + "\\save"));
}

TEST(PlatFile, MovedFileStaysOpenOnce) {
  test::TempDir dir;
  const std::string path = dir.Join("moved");
  plat::File original;
  ASSERT_TRUE(original.OpenWrite(path));
  plat::File moved(std::move(original));
  // The move hands over the open file, so the source counts as closed and will not close it a
  // second time.
  EXPECT_FALSE(original.IsOpen());
  plat::File target;
  ASSERT_TRUE(target.OpenWrite(dir.Join("other")));
  target = std::move(moved);  // closes "other", takes over "moved"
  EXPECT_EQ(target.Write("ok", 2), 2u);
  EXPECT_TRUE(target.Close());
  // The text reached the first path, so the file stayed open through both moves.
  EXPECT_EQ(ReadWholeFile(path), "ok");
}

TEST(PlatFile, RenameReplacesTheTargetAndRemoveDeletesOnlyFiles) {
  test::TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.Join("a"), "new"));
  ASSERT_TRUE(WriteWholeFile(dir.Join("b"), "old"));
  EXPECT_TRUE(plat::RenameFile(dir.Join("a"), dir.Join("b")));
  EXPECT_FALSE(plat::PathExists(dir.Join("a")));
  EXPECT_EQ(ReadWholeFile(dir.Join("b")), "new");
  // "a" is gone after the first rename, so there is nothing to move to "c".
  EXPECT_FALSE(plat::RenameFile(dir.Join("a"), dir.Join("c")));

  ASSERT_TRUE(plat::CreateDirectories(dir.Join("folder")));
  EXPECT_FALSE(plat::RemoveFile(dir.Join("folder")));
  EXPECT_TRUE(plat::RemoveFile(dir.Join("b")));
  // Removing a file that no longer exists is reported as a failure, not passed over.
  EXPECT_FALSE(plat::RemoveFile(dir.Join("b")));
}

// Keeps the order ListDirectory gives. The tests compare with lists in alphabetical order, so they
// rely on that order too. A folder that cannot be listed gives a marker, not an empty list.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<plat::DirectoryEntry> entries;
  std::vector<std::string> names;
  if (!plat::ListDirectory(folder, &entries)) return {"<cannot list>"};
  for (const plat::DirectoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(PlatFile, AtomicWriteReplacesContentAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.Join("save.dat");
  ASSERT_TRUE(plat::WriteFileAtomically(path, "first version", 13));
  EXPECT_EQ(ReadWholeFile(path), "first version");
  ASSERT_TRUE(plat::WriteFileAtomically(path, "second", 6));
  EXPECT_EQ(ReadWholeFile(path), "second");
  // Null data is accepted with size 0 and leaves an empty file; with a size above 0 it is refused,
  // as the next test checks.
  ASSERT_TRUE(plat::WriteFileAtomically(path, nullptr, 0));
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"save.dat"});
}

TEST(PlatFile, FailedAtomicWriteKeepsWhatWasThereAndCleansUp) {
  test::TempDir dir;
  // The rename cannot put a file over a folder, so the write fails at its very last step.
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("occupied")));
  // With a file inside, the test can also see that the folder's content outlives the failed write.
  ASSERT_TRUE(WriteWholeFile(dir.Join("occupied/keep"), "kept"));
  EXPECT_FALSE(plat::WriteFileAtomically(dir.Join("occupied"), "data", 4));
  EXPECT_TRUE(plat::IsDirectory(dir.Join("occupied")));
  EXPECT_EQ(ReadWholeFile(dir.Join("occupied/keep")), "kept");
  // The temporary would lie beside the target, so the parent folder is the one to look through for
  // leftovers.
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"occupied"});

  EXPECT_FALSE(plat::WriteFileAtomically(dir.Join("missing/save.dat"), "data", 4));
  EXPECT_FALSE(plat::WriteFileAtomically(dir.Join("null.dat"), nullptr, 4));
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"occupied"});
}

TEST(PlatFile, StagedFilesReachTheirTargetsOnlyWhenCommitted) {
  test::TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.Join("a.dat"), "old a"));
  ASSERT_TRUE(WriteWholeFile(dir.Join("b.dat"), "old b"));
  {
    plat::StagedFile a;
    plat::StagedFile b;
    ASSERT_TRUE(a.Stage(dir.Join("a.dat"), "new a", 5));
    ASSERT_TRUE(b.Stage(dir.Join("b.dat"), "new b", 5));
    EXPECT_EQ(ReadWholeFile(dir.Join("a.dat")), "old a");
    // Two targets and a temporary for each: staging writes beside the target and leaves the target
    // as it was.
    EXPECT_EQ(NamesIn(dir.Path()).size(), 4u);
    ASSERT_TRUE(a.Commit());
    EXPECT_FALSE(a.IsStaged());
    // A commit can be made once; after it nothing is staged, so a second one fails.
    EXPECT_FALSE(a.Commit());
    // b goes out of scope uncommitted.
  }
  EXPECT_EQ(ReadWholeFile(dir.Join("a.dat")), "new a");
  EXPECT_EQ(ReadWholeFile(dir.Join("b.dat")), "old b");
  // The destructor of b removed its temporary, as an uncommitted file must leave its target and
  // folder unchanged.
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"a.dat", "b.dat"}));

  // Opened first and written later: the empty temporary stands beside the target meanwhile, and
  // one never written is not put in place.
  plat::StagedFile c;
  ASSERT_TRUE(c.Open(dir.Join("a.dat")));
  EXPECT_FALSE(c.IsStaged());
  EXPECT_EQ(NamesIn(dir.Path()).size(), 3u);
  // A refused commit also removes the empty temporary, which brings the count of names from three
  // back to two. The object can then be opened again.
  EXPECT_FALSE(c.Commit());
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"a.dat", "b.dat"}));
  ASSERT_TRUE(c.Open(dir.Join("a.dat")));
  ASSERT_TRUE(c.Write("later", 5));
  EXPECT_TRUE(c.IsStaged());
  ASSERT_TRUE(c.Commit());
  EXPECT_EQ(ReadWholeFile(dir.Join("a.dat")), "later");
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST(PlatFile, InjectedFaultFailsTheNextStepOnceAndAtomicWritesKeepTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.Join("save.dat");
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  // The four faults hit an atomic write at successive steps: making the temporary, filling it,
  // flushing it and moving it into place. Whichever fails, the old file stays and the temporary
  // goes.
  for (plat::FileFault fault : {plat::FileFault::OpenWrite, plat::FileFault::Write, plat::FileFault::FlushToDisk,
                                plat::FileFault::Rename}) {
    plat::SetFileFaultForTests(fault);
    // Starts as None, so the System value checked below can only come from the call.
    plat::FileError error = plat::FileError::None;
    EXPECT_FALSE(plat::WriteFileAtomically(path, "new", 3, &error)) << static_cast<int>(fault);
    EXPECT_EQ(error, plat::FileError::System);
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"save.dat"});
  }
  // Each fault was used up by the write it failed.
  ASSERT_TRUE(plat::WriteFileAtomically(path, "new", 3));

  plat::File file;
  plat::SetFileFaultForTests(plat::FileFault::OpenWrite);
  EXPECT_FALSE(file.OpenWrite(dir.Join("loose.dat")));
  ASSERT_TRUE(file.OpenWrite(dir.Join("loose.dat")));
  plat::SetFileFaultForTests(plat::FileFault::Write);
  // The failed write stores nothing and reports 0 bytes, but the file stays open for the flushes
  // that follow.
  EXPECT_EQ(file.Write("abc", 3), 0u);
  plat::SetFileFaultForTests(plat::FileFault::FlushToDisk);
  EXPECT_FALSE(file.FlushToDisk());
  EXPECT_TRUE(file.FlushToDisk());
  file.Close();
  plat::SetFileFaultForTests(plat::FileFault::Rename);
  EXPECT_FALSE(plat::RenameFile(dir.Join("loose.dat"), dir.Join("moved.dat")));
  // The failed rename left the source where it was, so the same call can now succeed.
  EXPECT_TRUE(plat::RenameFile(dir.Join("loose.dat"), dir.Join("moved.dat")));
}

// Keeps the permission bits and drops the file type. stat follows links, so a link gives the mode
// of its file; a failed call gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(PlatFile, OpensRefuseWhatIsNotARegularFileWithoutWaiting) {
  test::TempDir dir;
  for (test::IrregularFile kind : test::kIrregularFiles) {
    const std::string name = test::IrregularFileName(kind);
    SCOPED_TRACE(name);
    const std::string path = dir.Join(name);
    ASSERT_TRUE(test::MakeIrregularFile(kind, path));
    // Opening a fifo normally waits for its other end, which would hang the test. The watch has to
    // be in place before the opens, and Finish tells afterwards whether one of them waited.
    test::FifoWatch watch(path);
    plat::File file;
    EXPECT_FALSE(file.OpenRead(path));
    EXPECT_EQ(file.GetOpenError(), plat::FileError::NotRegular);
    EXPECT_FALSE(file.OpenWrite(path));
    EXPECT_EQ(file.GetOpenError(), plat::FileError::NotRegular);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(watch.Finish()) << "an open waited on the " << name;
  }
  plat::File file;
  EXPECT_FALSE(file.OpenRead(dir.Join("missing")));
  // A missing file is a System error; NotRegular is kept for something that exists but is of the
  // wrong kind.
  EXPECT_EQ(file.GetOpenError(), plat::FileError::System);
  ASSERT_TRUE(file.OpenWrite(dir.Join("plain")));
  // A successful open clears the error left by the failed one before it.
  EXPECT_EQ(file.GetOpenError(), plat::FileError::None);
  // The descriptor blocks again: the flag that kept the open from waiting is gone.
  EXPECT_EQ(file.Write("ok", 2), 2u);
}

TEST(PlatFile, AtomicWriteLeavesIrregularAndReadOnlyTargetsAlone) {
  test::TempDir dir;
  for (test::IrregularFile kind : test::kIrregularFiles) {
    const std::string path = dir.Join(test::IrregularFileName(kind));
    SCOPED_TRACE(path);
    ASSERT_TRUE(test::MakeIrregularFile(kind, path));
    test::FifoWatch watch(path);
    plat::FileError error = plat::FileError::None;
    EXPECT_FALSE(plat::WriteFileAtomically(path, "data", 4, &error));
    EXPECT_EQ(error, plat::FileError::NotRegular);
  }
  const std::string locked = dir.Join("locked.json");
  ASSERT_TRUE(WriteWholeFile(locked, "good"));
  // A rename needs write permission on the folder, not on the file it replaces. The refusal
  // therefore has to come from a check of the target's own mode.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  plat::FileError error = plat::FileError::None;
  EXPECT_FALSE(plat::WriteFileAtomically(locked, "new", 3, &error));
  EXPECT_EQ(error, plat::FileError::ReadOnly);
  EXPECT_EQ(ReadWholeFile(locked), "good");
  EXPECT_EQ(ModeOf(locked), 0444u);
  // Everything listed was made by the test itself, so none of the refused writes left a temporary.
  EXPECT_EQ(NamesIn(dir.Path()),
            (std::vector<std::string>{"device", "fifo", "folder", "locked.json", "socket"}));
}

TEST(PlatFile, AtomicWriteKeepsPermissionsAndReplacesWhatALinkNames) {
  test::TempDir dir;
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("user")));
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("elsewhere")));
  const std::string real = dir.Join("elsewhere/settings.json");
  ASSERT_TRUE(WriteWholeFile(real, "old"));
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  // A relative link is resolved from the folder that holds it, so "../elsewhere" starts in "user",
  // not in the working directory.
  ASSERT_EQ(symlink("../elsewhere/settings.json", dir.Join("user/settings.json").c_str()), 0);
  ASSERT_EQ(symlink("../elsewhere/fresh.json", dir.Join("user/fresh.json").c_str()), 0);

  // Starts as System to show that a successful write sets it to None.
  plat::FileError error = plat::FileError::System;
  ASSERT_TRUE(plat::WriteFileAtomically(dir.Join("user/settings.json"), "new", 3, &error));
  EXPECT_EQ(error, plat::FileError::None);
  // A link whose file does not exist yet makes it where the link points.
  ASSERT_TRUE(plat::WriteFileAtomically(dir.Join("user/fresh.json"), "made", 4));

  struct stat status = {};
  // lstat looks at the link itself, where stat would report the file behind it. A plain rename
  // over this path would have replaced the link with a regular file.
  ASSERT_EQ(lstat(dir.Join("user/settings.json").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadWholeFile(real), "new");
  // The new content arrives in a new file, so the old mode has to be carried over to it.
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(ReadWholeFile(dir.Join("elsewhere/fresh.json")), "made");
  EXPECT_EQ(NamesIn(dir.Join("user")), (std::vector<std::string>{"fresh.json", "settings.json"}));
  EXPECT_EQ(NamesIn(dir.Join("elsewhere")),
            (std::vector<std::string>{"fresh.json", "settings.json"}));
}

TEST(PlatFile, AtomicWriteRemovesOnlyTheTemporariesOfItsTargetsGoneWriters) {
  test::TempDir dir;
  const std::string dead = std::to_string(test::EndedProcess());
  // The parent is a process sure to be another one and still running, so its temporary may be in
  // use.
  const std::string live = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  // The names below need a real process id; a helper that failed must stop the test here.
  ASSERT_GT(std::stoi(dead), 0);
  struct Temporary {
    std::string name;
    bool kept;
  };
  // A name to be removed has a dot, the target's name, ".tmp-", the id of an ended process, a dash
  // and digits. With an ended process 4321, ".state.json.tmp-4321-17" goes. The last two entries
  // stay because one lacks the number and the other the leading dot.
  const Temporary temporaries[] = {
      {".state.json.tmp-" + dead + "-0", false},
      {".state.json.tmp-" + dead + "-17", false},
      {".state.json.tmp-" + live + "-3", true},       // its writer still runs
      {".state.json.tmp-" + own + "-99", true},       // this process's own
      {".other.json.tmp-" + dead + "-0", true},       // another target's
      {".state.json.tmp-" + dead + "-0x", true},      // not a name this writer makes
      {".state.json.tmp-" + dead, true},
      {"state.json.tmp-" + dead + "-0", true},
  };
  // All of them exist before the single write below, so that one call has to tell them apart.
  for (const Temporary& temporary : temporaries) {
    ASSERT_TRUE(WriteWholeFile(dir.Join(temporary.name), "partial"));
  }
  ASSERT_TRUE(plat::WriteFileAtomically(dir.Join("state.json"), "state", 5));
  for (const Temporary& temporary : temporaries) {
    EXPECT_EQ(plat::PathExists(dir.Join(temporary.name)), temporary.kept) << temporary.name;
  }
  EXPECT_EQ(ReadWholeFile(dir.Join("state.json")), "state");
}

}  // namespace

}  // namespace plat_file_test
