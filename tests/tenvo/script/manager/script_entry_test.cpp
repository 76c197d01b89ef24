#include "script/manager/script_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_loader.h"
#include "core/script/script_file.h"
#include "core/script/script_messages.h"
#include "tenvo/support/script_file_fixture.h"
#include "tools/script_assembler/script_assembler.h"

namespace script_entry_test {
namespace {

namespace sa = tools::script;

// Script files written by the assembler, loaded into one record.
class ScriptEntryTest : public script_test::ScriptFileFixture {
 protected:
  void TearDown() override {
    tenvo::script::ReleaseScriptEntry(&entry_);
    ScriptFileFixture::TearDown();
  }

  static void Write(const std::string& name, const sa::ScriptFaults& faults = {}, const char* extension = ".dat") {
    sa::ScriptAssembler assembler;
    assembler.AddGlobal("g");
    assembler.BeginFunction("InitGame");
    assembler.Return();
    sa::ScriptImage image;
    std::string error;
    ASSERT_TRUE(assembler.Build(&image, &error, faults)) << error;
    WriteImage(name, image, extension);
  }

  tenvo::script::ScriptEntry entry_;
};

TEST_F(ScriptEntryTest, LoadsTheFileIntoTheRecord) {
  Write("scena/system");
  ASSERT_TRUE(tenvo::script::LoadScriptFile(&entry_, "scena/system", 12, 3));
  EXPECT_STREQ(entry_.name.CStr(), "system");
  EXPECT_EQ(entry_.ownerKey, 12u);
  EXPECT_EQ(entry_.kind, 3u);
  EXPECT_EQ(entry_.referenceCount, 1);
  ASSERT_NE(entry_.resource, nullptr);
  ASSERT_NE(entry_.script, nullptr);
  EXPECT_STREQ(entry_.script->GetName(), "scena/system");
  EXPECT_EQ(entry_.script->FindFunctionIndex("InitGame"), 0u);
  EXPECT_EQ(entry_.script->GetImage(), entry_.resource->GetData());
  EXPECT_EQ(Log(), "");

  // Loading another file into the record releases the first image and keeps the object.
  Write("obj/door");
  vrx::script::Script* object = entry_.script;
  ASSERT_TRUE(tenvo::script::LoadScriptFile(&entry_, "obj/door", 0xFFFF, 1));
  EXPECT_EQ(entry_.script, object);
  EXPECT_STREQ(entry_.name.CStr(), "door");
  EXPECT_STREQ(entry_.script->GetName(), "obj/door");
}

TEST_F(ScriptEntryTest, TheRecordKeepsTheBaseName) {
  const char* cases[][2] = {
      {"scena/system", "system"}, {"a\\b", "b"}, {"x/", ""}, {"x\\y/z", "z"}, {"plain", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    Write(c[0]);
    tenvo::script::ScriptEntry entry;
    ASSERT_TRUE(tenvo::script::LoadScriptFile(&entry, c[0], 0xFFFF, 0));
    EXPECT_STREQ(entry.name.CStr(), c[1]);
    tenvo::script::ReleaseScriptEntry(&entry);
  }
}

TEST_F(ScriptEntryTest, AMissingFileLeavesTheRecordUntouched) {
  EXPECT_FALSE(tenvo::script::LoadScriptFile(&entry_, "scena/none", 1, 2));
  EXPECT_NE(Log().find("スクリプトがロードできない(scena/none)\n"), std::string::npos);
  EXPECT_EQ(entry_.script, nullptr);
  EXPECT_EQ(entry_.resource, nullptr);
  EXPECT_EQ(entry_.referenceCount, 0);
}

// A path that does not fit its 64-byte buffer is refused, not loaded cut short: the cut path
// would name another file (here one that exists).
TEST_F(ScriptEntryTest, APathThatDoesNotFitIsRefused) {
  const std::string name(52, 'n');  // "script/" + 52 + ".dat" is 63 characters
  Write(name);
  ASSERT_TRUE(tenvo::script::LoadScriptFile(&entry_, name.c_str(), 0xFFFF, 0));
  tenvo::script::ReleaseScriptEntry(&entry_);
  capture_.Clear();
  const std::string longer = name + "n";
  Write(longer, {}, "");  // what the path without its extension would name
  EXPECT_FALSE(tenvo::script::LoadScriptFile(&entry_, longer.c_str(), 0xFFFF, 0));
  EXPECT_EQ(Log(), "StaticString length over!!\n\n" + std::string("スクリプトがロードできない(") + longer + ")\n");
  EXPECT_EQ(entry_.script, nullptr);
}

// A file that is not a sound script still makes a record, whose script has no functions.
TEST_F(ScriptEntryTest, ABrokenFileLoadsAsAnEmptyScript) {
  sa::ScriptFaults faults;
  faults.functionCount = 1000;
  Write("scena/broken", faults);
  ASSERT_TRUE(tenvo::script::LoadScriptFile(&entry_, "scena/broken", 0xFFFF, 0));
  EXPECT_EQ(entry_.script->GetFunctionCount(), 0u);
  EXPECT_EQ(entry_.script->GetGlobalCount(), 0u);
  char expected[256];
  std::snprintf(expected, sizeof(expected), vrx::script::message::kRefusedImage, "scena/broken",
                "function table outside the image");
  EXPECT_EQ(Log(), std::string(expected) + "\n");
}

}  // namespace
}  // namespace script_entry_test
