// What the user may leave in the user folder where a settings or state document should be: the
// documents' loads fail at once with the path named, and their saves either replace the file the
// way the user set it up (a link, its permissions) or leave the good file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "file_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "support/irregular_files.h"

namespace hostile_file_test {

namespace {

using vrx::JSONImpl;

constexpr const char* kPath = "user/settings.json";
constexpr const char* kGood = "{\"volume\": 7}";
constexpr const char* kNotRegular = "Not a regular file(user/settings.json)\n";
constexpr const char* kReadOnly = "Read-only file left as it is(user/settings.json)\n";

mode_t ModeOf(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class HostileFileTest : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("source.bin", "{\"volume\": 3}", {}, &error)) << error;
    ASSERT_EQ(binary_.Load("source.bin", 0), 0);
    text_.BeginObject(nullptr);
    text_.WriteInt("volume", 3);
    text_.EndObject();
  }

  // Each kind of document, with what its save writes.
  struct Document {
    JSONImpl* document;
    std::string saved;
  };

  std::vector<Document> Documents() {
    std::vector<Document> documents;
    for (JSONImpl* document : {static_cast<JSONImpl*>(&text_), static_cast<JSONImpl*>(&binary_)}) {
      EXPECT_EQ(document->Save("reference.json", 0), 0);
      documents.push_back({document, ReadText("reference.json")});
    }
    return documents;
  }

  static std::string ReadText(const std::string& path) {
    return OpenAndRead(path.c_str(), vrx::kFileOpenRawPath);
  }

  static void FreshUserFolder() {
    std::filesystem::remove_all("user");
    std::filesystem::remove_all("elsewhere");
    ASSERT_TRUE(plat::CreateDirectories("user"));
    ASSERT_TRUE(plat::CreateDirectories("elsewhere"));
  }

  vrx::JSONImplText text_;
  vrx::JSONImplBinary binary_;
};

TEST_F(HostileFileTest, LoadingWhatIsNotARegularFileFailsAtOnceNamingThePath) {
  const int32_t flagSets[] = {0, vrx::kFileOpenUseCache | vrx::kFileOpenUsePacks};
  for (test::IrregularFile kind : test::kIrregularFiles) {
    SCOPED_TRACE(test::IrregularFileName(kind));
    FreshUserFolder();
    ASSERT_TRUE(test::MakeIrregularFile(kind, kPath));
    for (int32_t flags : flagSets) {
      for (JSONImpl* document : {static_cast<JSONImpl*>(&text_), static_cast<JSONImpl*>(&binary_)}) {
        capture_.Clear();
        test::FifoWatch watch(kPath);
        bool opened = true;
        EXPECT_EQ(document->Load(kPath, flags, &opened), 1) << flags;
        EXPECT_FALSE(opened);
        EXPECT_TRUE(watch.Finish()) << "the load waited on the FIFO";
        EXPECT_EQ(capture_.Debugger(), kNotRegular) << flags;  // once, with the path
      }
    }
  }
}

TEST_F(HostileFileTest, SavingOverAHostileUserFileReplacesItAsSetUpOrKeepsTheGoodOne) {
  const std::string dead = std::to_string(test::EndedProcess());
  const std::string stale = "user/.settings.json.tmp-" + dead + "-3";
  const std::string live = "user/.settings.json.tmp-" + std::to_string(getppid()) + "-4";
  struct Case {
    const char* label;
    std::function<void()> prepare;  // run with kPath holding kGood
    int32_t result;
    const char* message;
    // The file the save should have written, or, on failure, that must still hold kGood.
    const char* file;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"read-only", [] { ASSERT_EQ(chmod(kPath, 0444), 0); }, 1, kReadOnly, kPath,
       [] { EXPECT_EQ(ModeOf(kPath), 0444u); }},
      {"private", [] { ASSERT_EQ(chmod(kPath, 0600), 0); }, 0, "", kPath,
       [] { EXPECT_EQ(ModeOf(kPath), 0600u); }},
      {"link",
       [] {
         std::filesystem::rename(kPath, "elsewhere/real.json");
         ASSERT_EQ(symlink("../elsewhere/real.json", kPath), 0);
       },
       0, "", "elsewhere/real.json",
       [] { EXPECT_TRUE(std::filesystem::is_symlink(kPath)); }},
      {"crashed save",
       [&] {
         WriteFile(stale, "half a docu");
         WriteFile(live, "being written");
       },
       0, "", kPath,
       [&] {
         EXPECT_FALSE(plat::PathExists(stale));
         EXPECT_EQ(ReadText(live), "being written");
       }},
  };
  for (const Document& document : Documents()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      FreshUserFolder();
      WriteFile(kPath, kGood);
      c.prepare();
      capture_.Clear();
      EXPECT_EQ(document.document->Save(kPath, 0), c.result);
      EXPECT_EQ(capture_.Debugger(), c.message);
      EXPECT_EQ(ReadText(c.file), c.result == 0 ? document.saved : kGood);
      c.check();
    }
    // What sits at the path is not a file: nothing is written there, and it stays what it was.
    for (test::IrregularFile kind : test::kIrregularFiles) {
      SCOPED_TRACE(test::IrregularFileName(kind));
      FreshUserFolder();
      ASSERT_TRUE(test::MakeIrregularFile(kind, kPath));
      capture_.Clear();
      EXPECT_EQ(document.document->Save(kPath, 0), 1);
      EXPECT_EQ(capture_.Debugger(), kNotRegular);
      EXPECT_FALSE(std::filesystem::is_regular_file(kPath));
    }
  }
}

}  // namespace

}  // namespace hostile_file_test
