/*
 * Fills a FilePathManager with replacement rules, by hand or from JSON files, and checks what
 * Resolve makes of a path. A file rule matches the whole path; a directory rule swaps the leading
 * folder and keeps the rest, and it can rewrite a file rule's target again. Resolve returns 0 or 2
 * for a rewritten path, 1 for one left as it was and -1 for one that does not fit. The fixture
 * publishes paths_ as the instance, so streams opened in a test follow the same rules.
 */
#include "core/file/path/file_path_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace file_path_manager_test {

namespace {

using file_test::kLengthOver;
using vrx::FilePathManager;

class FilePathManagerTest : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    FilePathManager::SetInstance(&paths_);
  }

  void TearDown() override {
    // Withdrawn before paths_ is destroyed, so the published pointer does not outlive the member.
    FilePathManager::SetInstance(nullptr);
    FileFixture::TearDown();
  }

  // (result, path out, attribute out) of one Resolve.
  std::pair<int32_t, std::string> Resolve(const char* path, bool convert = false,
                                          uint16_t* attribute = nullptr) {
    vrx::StaticString<FilePathManager::kPathCapacity> out;
    // Starts at 0, so a caller does not see the attribute of an earlier call when no rule matches.
    uint16_t word = 0;
    const int32_t result = paths_.Resolve(out, word, path, convert);
    if (attribute != nullptr) *attribute = word;
    return {result, out.CStr()};
  }

  // Returns void because ASSERT_TRUE needs that; a failure here leaves only this helper, and the
  // calling test goes on.
  static void WriteBinary(const std::string& path, const std::string& text) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, text, {}, &error)) << error;
  }

  FilePathManager paths_;
};

using Result = std::pair<int32_t, std::string>;

TEST_F(FilePathManagerTest, ResolvesFileAndDirectoryRules) {
  // The trailing slash makes this a directory rule. The numbers after the two paths are the
  // attribute handed out by Resolve, the group key used for removal, and the flags.
  ASSERT_TRUE(paths_.AddReplacePathInfo("script/", "script_en/", 7, 1, 0));
  ASSERT_TRUE(paths_.AddReplacePathInfo("movie/webm/a.webm", "movie_en/webm/a.webm", 9, 1,
                                        FilePathManager::kReplaceFlagResult2));
  ASSERT_TRUE(paths_.AddReplacePathInfo("table/item.tbl", "script/item_en.tbl", 3, 1, 0));
  ASSERT_TRUE(paths_.AddReplacePathInfo("sound/", "sound_a/", 0, 2, 0));
  ASSERT_TRUE(paths_.AddReplacePathInfo("sound/voice/", "sound_b/", 0, 2, 0));

  uint16_t attribute = 0;
  EXPECT_EQ(Resolve("script/a.dat", false, &attribute), Result(0, "script_en/a.dat"));
  EXPECT_EQ(attribute, 7);
  EXPECT_EQ(Resolve("script/"), Result(1, "script/"));  // the source must be shorter
  // The slash belongs to the rule's source, so a folder that merely starts with the same letters
  // is not matched.
  EXPECT_EQ(Resolve("scripts/a.dat"), Result(1, "scripts/a.dat"));
  EXPECT_EQ(Resolve("movie/webm/a.webm", false, &attribute), Result(2, "movie_en/webm/a.webm"));
  EXPECT_EQ(attribute, 9);
  // A file rule's target below a directory rule is rewritten again by it.
  EXPECT_EQ(Resolve("table/item.tbl"), Result(0, "script_en/item_en.tbl"));
  EXPECT_EQ(Resolve("sound/voice/v.ogg"), Result(0, "sound_a/voice/v.ogg"));  // first added wins
  // With conversion on, backslashes become slashes before the rules are tried; without it the same
  // path matches nothing and comes back unchanged.
  EXPECT_EQ(Resolve("script\\b.dat", true), Result(0, "script_en/b.dat"));
  EXPECT_EQ(Resolve("script\\b.dat", false), Result(1, "script\\b.dat"));
  EXPECT_EQ(Resolve(nullptr), Result(1, ""));
}

TEST_F(FilePathManagerTest, OverlongPathsAreRefusedNotCut) {
  const std::string longName(200, 'x');
  // A source that does not fit is refused whole, since a cut one would become a rule for a
  // different path.
  EXPECT_FALSE(paths_.AddReplacePathInfo(longName.c_str(), "a", 0, 1, 0));
  EXPECT_EQ(capture_.Debugger(), kLengthOver);
  capture_.Clear();
  ASSERT_TRUE(paths_.AddReplacePathInfo("d/", (std::string(120, 'y') + "/").c_str(), 0, 1, 0));
  // The rule makes this path longer: 2 characters become 121, so 402 grow to 521 and the result no
  // longer fits. The 600 characters below are too long before any rule is applied.
  const std::string path = "d/" + std::string(400, 'z');
  EXPECT_EQ(Resolve(path.c_str()).first, -1);
  EXPECT_EQ(capture_.Debugger(), kLengthOver);
  capture_.Clear();
  EXPECT_EQ(Resolve(std::string(600, 'p').c_str()).first, -1);
  EXPECT_EQ(capture_.Debugger(), kLengthOver);
}

TEST_F(FilePathManagerTest, RulesAreRemovedBySourceAndByGroup) {
  // The key is also the digit in the names: group 1 holds the file rule f1 to g1 and the directory
  // rule d1/ to e1/.
  for (int32_t key = 1; key <= 3; ++key) {
    const std::string n = std::to_string(key);
    ASSERT_TRUE(paths_.AddReplacePathInfo(("f" + n).c_str(), ("g" + n).c_str(), 0, key, 0));
    ASSERT_TRUE(paths_.AddReplacePathInfo(("d" + n + "/").c_str(), ("e" + n + "/").c_str(), 0, key, 0));
  }
  // Removes the group from both lists, files and directories, and leaves the other groups working.
  paths_.RemoveReplacePathInfoByKey(1);
  EXPECT_EQ(Resolve("f1"), Result(1, "f1"));
  EXPECT_EQ(Resolve("d1/x"), Result(1, "d1/x"));
  EXPECT_EQ(Resolve("f2"), Result(0, "g2"));
  EXPECT_EQ(Resolve("d3/x"), Result(0, "e3/x"));

  paths_.RemoveReplacePathInfo("f2");
  paths_.RemoveReplacePathInfo("d3/");
  // An unknown source changes nothing, as the rule for f3 shows below.
  paths_.RemoveReplacePathInfo("unknown");
  EXPECT_EQ(Resolve("f2"), Result(1, "f2"));
  EXPECT_EQ(Resolve("d3/x"), Result(1, "d3/x"));
  EXPECT_EQ(Resolve("f3"), Result(0, "g3"));
  EXPECT_EQ(paths_.FindReplacePathInfo("f3")->dst.CStr(), std::string("g3"));
  EXPECT_EQ(paths_.FindReplacePathInfo("d2/"), nullptr);  // directory rules are not file rules

  // Clears what is left, f3 and d2/, although the two have different keys.
  paths_.RemoveReplacePathInfoByKey(FilePathManager::kKeyAll);
  EXPECT_TRUE(paths_.GetFileRules().IsEmpty());
  EXPECT_TRUE(paths_.GetDirectoryRules().IsEmpty());
}

TEST_F(FilePathManagerTest, ARuleChangedInPlaceRetargetsItsPath) {
  // Starts as a rule from the path to itself, which gives later code an entry to retarget.
  ASSERT_TRUE(paths_.AddReplacePathInfo("bgm1/a.ogg", "bgm1/a.ogg", 3, 0, 0));
  {
    // The pointer found below leads into the manager's own rules, so the lock is held for as long
    // as it is used.
    plat::ScopedLock<plat::RecursiveMutex> lock(paths_.GetLock());
    FilePathManager::ReplacePathInfo* rule = paths_.FindReplacePathInfo("bgm1/a.ogg");
    ASSERT_NE(rule, nullptr);
    // Only the target changes. The source and its hash stay, so the rule keeps its place in the
    // sorted list.
    rule->dst = "bgm2/a.ogg";
  }
  EXPECT_EQ(Resolve("bgm1/a.ogg"), Result(0, "bgm2/a.ogg"));
  // Streams opened for reading go through the rules.
  WriteFile("bgm2/a.ogg", "second");
  // No file exists at the path asked for, so the bytes can only come from the rule's target.
  EXPECT_EQ(OpenAndRead("bgm1/a.ogg", 0), "second");
}

TEST_F(FilePathManagerTest, LanguageFallbacksComeFromTheAssetConfiguration) {
  EXPECT_TRUE(paths_.Initialize());  // no file: every fallback stays 0, silently
  EXPECT_EQ(capture_.Debugger(), "");
  for (int32_t i = 0; i < vrx::kLanguageCount; ++i) EXPECT_EQ(paths_.GetFallbackLanguage(i), 0);

  WriteBinary("asset/asset_config.json", R"({
    "Font": [],
    "Language": [
      {"code": "en", "fallback_code": "jp"},
      {"code": "de", "fallback_code": "en"},
      {"code": "tw", "fallback_code": "cn"},
      {"code": "xx", "fallback_code": "en"},
      {"code": "fr", "fallback_code": "zz"},
      {"code": "es"}
    ]})");
  EXPECT_TRUE(paths_.Initialize());
  // Indices into kLanguageCodes: de at 2 falls back to en at 1, and tw at 5 to cn at 6. The
  // unknown code xx is ignored; the unknown fallback zz and the missing one of es leave 0.
  const int32_t expected[vrx::kLanguageCount] = {0, 0, 1, 0, 0, 6, 0, 0};
  for (int32_t i = 0; i < vrx::kLanguageCount; ++i) {
    EXPECT_EQ(paths_.GetFallbackLanguage(i), expected[i]) << vrx::kLanguageCodes[i];
  }
  // The valid indices are 0 to 7; outside them the answer is -1, which cannot be mistaken for a
  // language.
  EXPECT_EQ(paths_.GetFallbackLanguage(8), -1);
  EXPECT_EQ(paths_.GetFallbackLanguage(-1), -1);
}

TEST_F(FilePathManagerTest, MultilangListAddsSortedRulesOfOneLanguageAndPlatform) {
  // Unlike the asset configuration, a missing list is a failure and is reported.
  EXPECT_FALSE(paths_.AddReplacePathInfoByMultilangResourceList(1, 0));
  EXPECT_EQ(capture_.Debugger(),
            "AddReplacePathInfoByMultilangResourceList(multilang_resource_list.json) failed\n");

  // Unsorted on purpose; one stored hash is wrong and one target leaves the asset folders.
  const std::string good = std::to_string(static_cast<int32_t>(vrx::NameHash("table/b.tbl")));
  WriteBinary("multilang_resource_list.json", R"({"ReplaceList": [
    {"language": 1, "platform": 0, "PathInfo": [
      {"src_path": "table/z.tbl", "dst_path": "table_en/z.tbl"},
      {"src_path": "table/b.tbl", "dst_path": "table_en/b.tbl", "src_hash": )" + good + R"(},
      {"src_path": "table/m.tbl", "dst_path": "table_en/m.tbl", "src_hash": 12345},
      {"src_path": "table/x.tbl", "dst_path": "../outside.tbl"},
      {"src_path": "table/y.tbl"},
      {"src_path": "script/", "dst_path": "script_en/"}]},
    {"language": 1, "platform": 1, "PathInfo": [
      {"src_path": "table/other.tbl", "dst_path": "table_pf/other.tbl"}]},
    {"language": 2, "platform": 0, "PathInfo": [
      {"src_path": "table/de.tbl", "dst_path": "table_de/de.tbl"}]},
    {"platform": 0, "PathInfo": [
      {"src_path": "table/none.tbl", "dst_path": "table_none/none.tbl"}]}
  ]})");
  capture_.Clear();
  // Takes the entries of language 1 and platform 0; the 5 becomes the attribute of the rules
  // added.
  ASSERT_TRUE(paths_.AddReplacePathInfoByMultilangResourceList(1, 5));
  EXPECT_EQ(capture_.Debugger(),
            "src_hash mismatch(table/m.tbl)\nRefused data path(../outside.tbl)\n");

  uint16_t attribute = 0;
  EXPECT_EQ(Resolve("table/z.tbl", false, &attribute), Result(0, "table_en/z.tbl"));
  EXPECT_EQ(attribute, 5);
  EXPECT_EQ(Resolve("table/b.tbl"), Result(0, "table_en/b.tbl"));
  // The wrong stored hash is reported but not used: the rule still works, so it was filed under
  // the hash of its name.
  EXPECT_EQ(Resolve("table/m.tbl"), Result(0, "table_en/m.tbl"));
  EXPECT_EQ(Resolve("table/x.tbl"), Result(1, "table/x.tbl"));
  EXPECT_EQ(Resolve("table/other.tbl"), Result(1, "table/other.tbl"));
  EXPECT_EQ(Resolve("table/de.tbl"), Result(1, "table/de.tbl"));
  EXPECT_EQ(Resolve("table/none.tbl"), Result(1, "table/none.tbl"));
  // A listed folder is kept as a file rule: it matches only itself.
  EXPECT_EQ(Resolve("script/a.dat"), Result(1, "script/a.dat"));
  ASSERT_NE(paths_.FindReplacePathInfo("script/"), nullptr);
  EXPECT_EQ(paths_.FindReplacePathInfo("script/")->key, FilePathManager::kKeyMultilang);

  const vrx::Array<FilePathManager::ReplacePathInfo*>& rules = paths_.GetFileRules();
  // z, b, m and script/ remain. The refused target of x and the missing one of y add no rule.
  ASSERT_EQ(rules.GetCount(), 4u);
  for (uint64_t i = 1; i < rules.GetCount(); ++i) {
    // Equal neighbours are allowed, since different paths can share a hash.
    EXPECT_LE(rules[i - 1]->srcHash, rules[i]->srcHash);
  }

  // Rules added to a non-empty list are merged into its order as well.
  ASSERT_TRUE(paths_.AddReplacePathInfo("table/a.tbl", "table_x/a.tbl", 0, 3, 0));
  // Loading a second language adds to the rules and replaces none: the manual rule and those of
  // language 1 still resolve.
  ASSERT_TRUE(paths_.AddReplacePathInfoByMultilangResourceList(2, 0));
  EXPECT_EQ(Resolve("table/de.tbl"), Result(0, "table_de/de.tbl"));
  EXPECT_EQ(Resolve("table/a.tbl"), Result(0, "table_x/a.tbl"));
  EXPECT_EQ(Resolve("table/z.tbl"), Result(0, "table_en/z.tbl"));
}

}  // namespace

}  // namespace file_path_manager_test
