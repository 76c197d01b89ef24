/*
 * Feeds tables of strings to CheckDataPath and CheckBareName and compares both the verdict and the
 * debugger output. An accepted string prints nothing, and a refused one prints a single line that
 * quotes it.
 */
#include "core/file/path/file_path_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/output_capture.h"

namespace file_path_check_test {

namespace {

TEST(CheckDataPath, RefusesAbsolutePathsAndParentParts) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // Two dots are refused only as a whole part between separators of either kind, so "a/..b/c"
  // passes and "a\\..\\b" does not. A drive prefix is refused even without a slash.
  const Case cases[] = {
      {"pack01", true},          {"script/a.dat", true},   {"a/..b/c", true},
      {"a/b../c", true},         {"./a", true},            {"...", true},
      {"", true},                {"/etc/passwd", false},   {"\\share\\x", false},
      {"C:/game/a", false},      {"c:a", false},           {"..", false},
      {"../a", false},           {"a/../b", false},        {"a\\..\\b", false},
      {"a/..", false},
  };
  for (const Case& c : cases) {
    test::OutputCapture capture;
    EXPECT_EQ(vrx::CheckDataPath(c.path), c.accepted) << c.path;
    const std::string expected = c.accepted ? "" : std::string("Refused data path(") + c.path + ")\n";
    EXPECT_EQ(capture.Debugger(), expected) << c.path;
  }
  test::OutputCapture capture;
  // Kept out of the table, whose loop builds a std::string from the path.
  EXPECT_FALSE(vrx::CheckDataPath(nullptr));
}

TEST(CheckBareName, AcceptsOneFileNameOnly) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // Stricter than the data path check: the empty string, "." and even a trailing separator fail.
  const Case cases[] = {
      {"a.b", true}, {"...", true},  {"pack01", true}, {"", false},    {".", false},
      {"..", false}, {"/a", false},  {"a/b", false},   {"a\\b", false}, {"a/", false},
      {"C:a", false},
  };
  for (const Case& c : cases) {
    test::OutputCapture capture;
    EXPECT_EQ(vrx::CheckBareName(c.name), c.accepted) << c.name;
    const std::string expected = c.accepted ? "" : std::string("Refused bare name(") + c.name + ")\n";
    EXPECT_EQ(capture.Debugger(), expected) << c.name;
  }
  test::OutputCapture capture;
  EXPECT_FALSE(vrx::CheckBareName(nullptr));
}

}  // namespace

}  // namespace file_path_check_test
