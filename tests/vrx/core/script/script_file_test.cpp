/*
 * Builds small script images with an assembler, loads them and checks what the Script class reads
 * back from them. Sound images must return their functions, defaults, call records, globals and
 * texts as written. Damaged ones must be refused during Setup with a logged reason and leave an
 * empty script, so later lookups find nothing instead of reading past the image. The remaining
 * tests cover names, which are cut to a fixed length, and handles, which must stop resolving once
 * their script is destroyed.
 */
#include "core/script/script_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/vrx_hash.h"
#include "script_test_support.h"

namespace script_file_test {

namespace {

using namespace script_test;
using vrx::script::FunctionInfo;

// A script with two functions, one with parameters, a default and a call record, and globals.
asm_::ScriptAssembler TwoFunctions() {
  asm_::ScriptAssembler a;
  a.AddGlobal("count");
  a.AddGlobal("title", true);
  a.BeginFunction("First");
  a.Return();
  a.BeginFunction("Second");
  a.AddParam();
  // Only the second parameter has a default, so the function has two parameters but one default
  // value.
  a.AddParam(asm_::Text("dflt"));
  // The first two arguments are constants and the third is marked as computed at run time. Count
  // and offset are left empty here and the count reads back as 3; the broken image cases set them
  // explicitly.
  a.AddCallRecord({.target = 0xFFFFFFFFu,
                   .kind = 3,
                   .arguments = {{asm_::Int(5)}, {asm_::Int(7)}, {{}, true}},
                   .argumentCount = {},
                   .argumentsOffset = {}});
  a.Return();
  return a;
}

TEST(ScriptFile, GlobalsStartAsIntegerZeroOrTheEmptyString) {
  auto loaded = Load(TwoFunctions());
  ASSERT_TRUE(loaded->setUp);
  const vrx::script::Script& script = loaded->script;
  ASSERT_EQ(script.GetGlobalCount(), 2u);
  // The upper two bits of a value word hold its type and the lower 30 its content. Integer zero is
  // therefore 0x40000000 and not a plain 0, and a string with offset 0 is 0xC0000000.
  EXPECT_EQ(script.GetGlobalValues()[0], 0x40000000u);
  EXPECT_EQ(script.GetGlobalValues()[1], 0xC0000000u);
  EXPECT_STREQ(script.GetName(), "test");

  asm_::ScriptAssembler none;
  none.BeginFunction("Only");
  auto bare = Load(none);
  ASSERT_TRUE(bare->setUp);
  EXPECT_EQ(bare->script.GetGlobalCount(), 0u);
  // Without globals there is no value array at all, so callers must check the count before using
  // the pointer.
  EXPECT_EQ(bare->script.GetGlobalValues(), nullptr);
}

TEST(ScriptFile, TablesReadBackAsWritten) {
  auto loaded = Load(TwoFunctions());
  const vrx::script::Script& script = loaded->script;
  ASSERT_EQ(script.GetFunctionCount(), 2u);
  FunctionInfo second;
  ASSERT_TRUE(script.FindFunction("Second", &second));
  EXPECT_EQ(script.FindFunctionIndex("Second"), 1u);
  EXPECT_EQ(second.codeOffset, loaded->built.functionCode[1]);
  EXPECT_EQ(second.paramCount, 2);
  EXPECT_EQ(second.defaultCount, 1);
  // The index counts default values, not parameters: default 0 belongs to the second parameter,
  // the first one that has a default.
  EXPECT_STREQ(script.GetText(Value(script.GetDefault(second, 0))), "dflt");
  EXPECT_EQ(script.GetDefault(second, 1), 0u);  // past the count
  EXPECT_STREQ(script.GetFunctionName(1), "Second");
  EXPECT_STREQ(script.GetFunctionName(2), "");
  vrx::script::CallRecord record;
  ASSERT_TRUE(script.GetCallRecord(second, 0, &record));
  EXPECT_EQ(record.kind, 3);
  EXPECT_EQ(record.argumentCount, 3);
  vrx::script::CallArgument argument;
  ASSERT_TRUE(script.GetCallArgument(record, 1, &argument));
  EXPECT_EQ(argument.value, IntWord(7));
  EXPECT_EQ(argument.computed, 0u);
  ASSERT_TRUE(script.GetCallArgument(record, 2, &argument));
  EXPECT_NE(argument.computed, 0u);
  // Valid argument indexes are 0 to 2, so index 3 has to be reported as a failure and not read
  // from whatever follows the table.
  EXPECT_FALSE(script.GetCallArgument(record, 3, &argument));
  // Names are case sensitive.
  EXPECT_FALSE(script.FindFunction("second", &second));
  EXPECT_EQ(script.FindFunctionIndex("Third"), vrx::script::kNoFunction);
}

// Lookup filters by hash, then compares the text: the first entry with the hash is not enough.
TEST(ScriptFile, FunctionsWithTheSameHashAreToldApartByName) {
  asm_::ScriptAssembler a;
  // "Alpha" is stored with the hash of "Beta". A search for "Beta" meets entry 0 first, rejects it
  // by its text and goes on to entry 1. A search for "Alpha" uses the true hash of that name,
  // which no entry carries, so it finds nothing.
  const uint32_t shared = vrx::ComputeNameHash("Beta");
  a.BeginFunction("Alpha");
  // The fault applies to the function begun last, so this line must directly follow its
  // BeginFunction.
  a.FaultsOfCurrentFunction().nameHash = shared;
  a.BeginFunction("Beta");
  a.BeginFunction("");
  a.FaultsOfCurrentFunction().nameHash = 0x12345678u;
  a.BeginFunction("");
  auto loaded = Load(a);
  EXPECT_EQ(loaded->script.FindFunctionIndex("Beta"), 1u);
  EXPECT_EQ(loaded->script.FindFunctionIndex("Alpha"), vrx::script::kNoFunction);  // its hash is wrong
  // The empty name hashes to 0xFFFFFFFF and finds only the empty name stored with that hash.
  EXPECT_EQ(vrx::ComputeNameHash(""), 0xFFFFFFFFu);
  EXPECT_EQ(loaded->script.FindFunctionIndex(""), 3u);
}

TEST(ScriptFile, TextsAreReadOnlyInsideTheImage) {
  asm_::ScriptAssembler a;
  a.AddGlobal("name");
  a.BeginFunction("Main");
  a.Byte('a');
  a.Byte('b');  // the image ends here, without a NUL
  auto loaded = Load(a);
  const vrx::script::Script& script = loaded->script;
  vrx::script::GlobalInfo g;
  ASSERT_TRUE(script.GetGlobal(0, &g));
  EXPECT_STREQ(script.GetText(Value(g.name)), "name");
  EXPECT_STREQ(script.GetText(Value::FromString(0)), "");
  // The offset is inside the image and points at 'a', but reading on would leave the image before
  // a NUL appears, so the result is the empty text.
  EXPECT_STREQ(script.GetText(Value::FromString(loaded->size - 2)), "");  // no NUL before the end
  EXPECT_STREQ(script.GetText(Value::FromString(loaded->size)), "");
  // This is the largest offset that fits into the 30 content bits.
  EXPECT_STREQ(script.GetText(Value::FromString(0x3FFFFFFF)), "");
  // The offset is valid, but the word is typed as an integer, so it must not be taken for text.
  EXPECT_STREQ(script.GetText(Value::FromInt(Value(g.name).GetStringOffset())), "");
}

// A case changes either the assembler, for faults in one function, or the file-wide faults, for
// header fields and truncation. The reason must match the logged text exactly.
struct BrokenCase {
  const char* what;
  std::function<void(asm_::ScriptAssembler&, asm_::ScriptFaults&)> breakIt;
  const char* reason;
};

// Every table, count and offset is checked at Setup: a file that fails is a script without
// functions or globals, with a message, and nothing is read past the image.
TEST(ScriptFile, ImagesWithTablesOutsideThemReadAsEmptyScripts) {
  const BrokenCase cases[] = {
      {"bad magic", [](auto&, auto& f) { f.badMagic = true; }, "not a script file"},
      {"short header", [](auto&, auto& f) { f.truncateTo = 19; }, "shorter than its header"},
      {"empty file", [](auto&, auto& f) { f.truncateTo = 0; }, "shorter than its header"},
      {"function count", [](auto&, auto& f) { f.functionCount = 0x08000000u; }, "function table outside the image"},
      {"function table", [](auto&, auto& f) { f.functionTableOffset = 0xFFFFFFF0u; }, "function table outside the image"},
      {"global count", [](auto&, auto& f) { f.globalCount = 0x20000000u; }, "globals table outside the image"},
      {"globals table", [](auto&, auto& f) { f.globalsOffset = 0xFFFFFFFCu; }, "globals table outside the image"},
      {"code offset", [](auto& a, auto&) { a.FaultsOfCurrentFunction().codeOffset = 0x7FFFFFFFu; },
       "function code outside the image"},
      {"defaults", [](auto& a, auto&) { a.FaultsOfCurrentFunction().defaultsOffset = 0xFFFFFFFEu; },
       "default values outside the image"},
      {"default count", [](auto& a, auto&) { a.FaultsOfCurrentFunction().defaultCount = 255; },
       "default values outside the image"},
      {"parameter types", [](auto& a, auto&) { a.FaultsOfCurrentFunction().paramTypesOffset = 0x10000u; },
       "parameter types outside the image"},
      {"call records", [](auto& a, auto&) { a.FaultsOfCurrentFunction().callRecordCount = 0x1000000u; },
       "call records outside the image"},
      {"function name", [](auto& a, auto&) { a.FaultsOfCurrentFunction().name = 0xC0100000u; },
       "function name outside the image"},
      {"call arguments",
       [](auto& a, auto&) { a.AddCallRecord({.kind = 3, .arguments = {}, .argumentCount = 2, .argumentsOffset = 0xFFFFFFF8u}); },
       "call arguments outside the image"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    asm_::ScriptAssembler a = TwoFunctions();
    asm_::ScriptFaults faults;
    c.breakIt(a, faults);
    // The capture must exist before the load to catch its message. A new one for each case keeps
    // the outputs apart, and the comparison for equality also proves that nothing else was
    // printed.
    test::OutputCapture capture;
    auto loaded = Load(a, "scena/broken", faults);
    EXPECT_FALSE(loaded->setUp);
    EXPECT_EQ(capture.StandardOutput(), Logged(vrx::script::message::kRefusedImage, "scena/broken", c.reason));
    EXPECT_EQ(loaded->script.GetFunctionCount(), 0u);
    EXPECT_EQ(loaded->script.GetGlobalCount(), 0u);
    EXPECT_EQ(loaded->script.GetGlobalValues(), nullptr);
    EXPECT_EQ(loaded->script.GetImageSize(), 0u);
    EXPECT_EQ(loaded->script.FindFunctionIndex("First"), vrx::script::kNoFunction);
    // The name survives the refusal, so messages can still say which script is meant.
    EXPECT_STREQ(loaded->script.GetName(), "scena/broken");
  }
}

// A refused image after a sound one empties the script; its globals are freed (the leak checker
// would see them otherwise).
TEST(ScriptFile, ARefusedSetupEmptiesAScriptThatWasBound) {
  auto loaded = Load(TwoFunctions());
  ASSERT_TRUE(loaded->setUp);
  test::OutputCapture capture;
  // Only the first four bytes are given and the rest are zero. The array is long enough that the
  // 19-byte case above is not simply repeated.
  const uint8_t junk[24] = {'n', 'o', 'p', 'e'};
  EXPECT_FALSE(loaded->script.Setup(junk, sizeof(junk), nullptr));
  EXPECT_EQ(loaded->script.GetFunctionCount(), 0u);
  EXPECT_EQ(loaded->script.GetGlobalCount(), 0u);
  // The contents are gone, but the name from the first Setup remains.
  EXPECT_STREQ(loaded->script.GetName(), "test");
}

TEST(ScriptFile, LongNamesKeepTheirFirst31Characters) {
  asm_::ScriptAssembler a;
  auto loaded = Load(a, "scena/a_name_of_more_than_thirty_one_characters");
  EXPECT_STREQ(loaded->script.GetName(), "scena/a_name_of_more_than_thirt");
}

TEST(ScriptFile, HandlesNameOnlyLiveScripts) {
  // A script gets its handle on construction; no Setup is needed.
  auto first = std::make_unique<vrx::script::Script>();
  const vrx::script::ScriptHandle handle = first->GetHandle();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(vrx::script::Script::FromHandle(handle), first.get());
  first.reset();
  EXPECT_EQ(vrx::script::Script::FromHandle(handle), nullptr);
  // However many scripts come after it, the old handle names none of them.
  std::vector<std::unique_ptr<vrx::script::Script>> later;
  for (int i = 0; i < 5000; ++i) {
    later.push_back(std::make_unique<vrx::script::Script>());
    // At most eight scripts stay alive while 5000 are created, so storage is freed and can be
    // reused many times. A handle that held only an address or a slot number could then match a
    // newer script.
    if (later.size() > 8) later.erase(later.begin());
    ASSERT_EQ(vrx::script::Script::FromHandle(handle), nullptr);
  }
  // Zero is reserved for "no script", which is why the handle above must differ from it.
  EXPECT_EQ(vrx::script::Script::FromHandle(0), nullptr);
  EXPECT_EQ(vrx::script::Script::FromHandle(later.back()->GetHandle()), later.back().get());
}

}  // namespace

}  // namespace script_file_test
