/*
 * Checks the folder functions of plat against the real file system and the process environment.
 * The file-system tests build a small tree inside a test::TempDir, then compare what plat reports
 * with what was put there. Setup steps use ASSERT, since later checks mean nothing without them.
 * The tables run through one loop, with SCOPED_TRACE naming the failing row.
 */
#include "platform/plat_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "support/temp_dir.h"
#include "tests/platform/environment_override.h"

namespace plat_folder_test {

namespace {

// Succeeds only if both the open and the close do; a failed open skips the close.
bool Touch(const std::string& path) {
  plat::File file;
  return file.OpenWrite(path) && file.Close();
}

TEST(PlatFolder, CreateDirectoriesMakesParentsAndAcceptsExistingFolders) {
  test::TempDir dir;
  ASSERT_TRUE(Touch(dir.Join("file")));
  struct Case {
    std::string path;
    bool created;
  };
  // The rows share one tree and run in order: the second "a/b/c" and the "a" row find folders that
  // the first row made, so reordering them changes what is checked.
  const Case cases[] = {
      {dir.Join("a/b/c"), true}, {dir.Join("a/b/c"), true},  // exists already
      {dir.Join("a"), true},     {dir.Join("x//y/"), true},  // doubled and trailing separators
      {dir.Join("file"), false}, {dir.Join("file/below"), false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::CreateDirectories(c.path), c.created);
  }
  EXPECT_TRUE(plat::IsDirectory(dir.Join("a/b/c")));
  EXPECT_TRUE(plat::IsDirectory(dir.Join("x/y")));
  // The refused rows "file" and "file/below" must not have turned the file into a folder.
  EXPECT_TRUE(plat::IsFile(dir.Join("file")));
}

TEST(PlatFolder, KindOfWhatIsAtAPath) {
  test::TempDir dir;
  ASSERT_TRUE(Touch(dir.Join("file")));
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("folder")));
  struct Case {
    std::string path;
    bool exists;
    bool directory;
    bool file;
  };
  // The /dev/null row shows that a path can exist and be neither kind, so a false IsDirectory does
  // not imply a file.
  const Case cases[] = {
      {dir.Join("file"), true, false, true},
      {dir.Join("folder"), true, true, false},
      {dir.Join("missing"), false, false, false},
      {"/dev/null", true, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::PathExists(c.path), c.exists);
    EXPECT_EQ(plat::IsDirectory(c.path), c.directory);
    EXPECT_EQ(plat::IsFile(c.path), c.file);
  }
}

TEST(PlatFolder, ListDirectoryGivesSortedNamesAndKinds) {
  test::TempDir dir;
  ASSERT_TRUE(Touch(dir.Join("b.sav")));
  ASSERT_TRUE(Touch(dir.Join("a.sav")));
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("slot/inner")));
  // A link to a folder is expected to be listed as a directory, under the link's own name.
  ASSERT_EQ(symlink(dir.Join("slot").c_str(), dir.Join("link").c_str()), 0);

  // The stale entry must be replaced, not appended to: four names are expected, not five. "inner"
  // is absent because the listing does not descend.
  std::vector<plat::DirectoryEntry> entries{{"stale", true}};
  ASSERT_TRUE(plat::ListDirectory(dir.Path(), &entries));
  ASSERT_EQ(entries.size(), 4u);
  const std::pair<const char*, bool> expected[] = {
      {"a.sav", false}, {"b.sav", false}, {"link", true}, {"slot", true}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].isDirectory, expected[i].second) << entries[i].name;
  }

  // The vector still holds four names here, so success on an empty folder must also clear it.
  EXPECT_TRUE(plat::ListDirectory(dir.Join("slot/inner"), &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(plat::ListDirectory(dir.Join("missing"), &entries));
  EXPECT_FALSE(plat::ListDirectory(dir.Join("a.sav"), &entries));
  EXPECT_FALSE(plat::ListDirectory(dir.Path(), nullptr));
}

TEST(PlatFolder, RemoveEmptyDirectoryRefusesFoldersWithContent) {
  test::TempDir dir;
  ASSERT_TRUE(plat::CreateDirectories(dir.Join("outer/inner")));
  EXPECT_FALSE(plat::RemoveEmptyDirectory(dir.Join("outer")));
  EXPECT_TRUE(plat::RemoveEmptyDirectory(dir.Join("outer/inner")));
  EXPECT_TRUE(plat::RemoveEmptyDirectory(dir.Join("outer")));
  EXPECT_FALSE(plat::PathExists(dir.Join("outer")));
}

TEST(PlatFolder, ExecutableDirectoryHoldsThisProgram) {
  const std::string folder = plat::GetExecutableDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  // Ties the test to its binary's name: a file called platform_tests must be in that folder.
  EXPECT_TRUE(plat::IsFile(folder + "/platform_tests"));
}

TEST(PlatFolder, SavedGamesFolderFollowsTheEnvironment) {
  struct Case {
    const char* label;
    const char* savedGames;
    const char* dataHome;
    const char* home;
    std::string expected;
  };
  // The first non-empty value wins, in the order VRX_SAVED_GAMES_DIR, XDG_DATA_HOME, HOME; only
  // HOME gets "/.local/share" added. A trailing slash is dropped first, so "/home/u/" gives
  // "/home/u/.local/share" without a doubled separator.
  const Case cases[] = {
      {"override wins", "/tmp/saves", "/data", "/home/u", "/tmp/saves"},
      {"override without trailing slash", "/tmp/saves/", nullptr, "/home/u", "/tmp/saves"},
      {"empty override ignored", "", "/data", "/home/u", "/data"},
      {"data home", nullptr, "/data", "/home/u", "/data"},
      {"home", nullptr, nullptr, "/home/u", "/home/u/.local/share"},
      {"empty data home ignored", nullptr, "", "/home/u/", "/home/u/.local/share"},
      {"nothing", nullptr, nullptr, nullptr, ""},
      {"only empty values", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Named objects keep all three overrides alive during the call below; unnamed temporaries
    // would end at their own semicolons.
    test::EnvironmentOverride savedGames("VRX_SAVED_GAMES_DIR", c.savedGames);
    test::EnvironmentOverride dataHome("XDG_DATA_HOME", c.dataHome);
    test::EnvironmentOverride home("HOME", c.home);
    EXPECT_EQ(plat::GetSavedGamesFolder(), c.expected);
  }
}

TEST(PlatFolder, SavedGamesOverrideCanPointAtATemporaryFolder) {
  test::TempDir dir;
  // Declared after dir, so the override ends before the folder it points at.
  test::EnvironmentOverride savedGames("VRX_SAVED_GAMES_DIR", dir.Path().c_str());
  const std::string folder = plat::GetSavedGamesFolder();
  EXPECT_EQ(folder, dir.Path());
  EXPECT_TRUE(plat::WriteFileAtomically(folder + "/profile.sav", "p", 1));
  EXPECT_TRUE(plat::IsFile(dir.Join("profile.sav")));
}

}  // namespace

}  // namespace plat_folder_test
