/*
 * Checks the script assembler by building the same script twice, once from text and once through
 * library calls, and comparing the images byte for byte. Other tests load an image with the
 * engine's Script object or read its words directly, to fix the layout and the deliberate faults.
 * Work happens in two stages: AssembleText or the calls collect statements, then Build resolves
 * names and lays out the image. Mistakes are therefore expected from one stage or the other, and
 * AssembleFile runs both.
 */
#include "tools/script_assembler/script_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/script/script_file.h"
#include "core/text/vrx_hash.h"
#include "support/temp_dir.h"

namespace script_assembler_test {

namespace {

namespace sa = tools::script;
using vrx::script::Opcode;
using vrx::script::Value;

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t w;
  std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

// The text form and the library calls make the same image.
TEST(ScriptAssembler, TextFormMatchesTheLibrary) {
  // A raw string, so the backslash escapes reach the assembler unchanged and are decoded there.
  // The library calls below must follow the same order as these lines, since the images are
  // compared whole.
  const char* text = R"(; every kind of statement
global counter
global title string
function Main keep
  param a
  param b out = "d"
  record 3 - 10 2 ? "x"
  record 0 1 5
start:
  push_bytes 2 raw:0x1234
  push 1.5
  push -3
  push none
  push @start
  push fn:Helper
  push global:title
  drop_bytes 2
  push_local -4
  push_deref -8
  push_ref 4
  pop_local -4
  pop_deref -8
  push_global counter
  pop_global 1
  push_reg 3
  pop_reg 4
  jump start
  enter Helper
  return
  jump_if_true start
  jump_if_false 12
  add
  sub
  mul
  div
  mod
  eq
  ne
  gt
  ge
  lt
  le
  bit_and
  bit_or
  logical_and
  logical_or
  neg
  not
  bit_not
  call_script "file" "func" 2
  replace_call "a\x41\n\"" "" 0
  command 0 16 3
  push_frame start
  line 77
  drop_values 2
  debug_print -5
  byte 41 255
  word "title"
function Helper
  return
)";
  sa::ScriptAssembler fromText;
  std::string error;
  ASSERT_TRUE(sa::AssembleText(text, &fromText, &error)) << error;

  sa::ScriptAssembler direct;
  direct.AddGlobal("counter");
  direct.AddGlobal("title", true);
  direct.BeginFunction("Main", true);
  direct.AddParam();
  // The 4 is what "out" in the text form stands for.
  direct.AddParam(sa::Text("d"), 4);
  // The "-" of the text form means no target, so none is set here, and "?" becomes the argument
  // with an empty value and the flag true.
  direct.AddCallRecord({.kind = 3,
                        .arguments = {{sa::Int(10)}, {sa::Int(2)}, {{}, true}, {sa::Text("x")}},
                        .argumentCount = {},
                        .argumentsOffset = {}});
  // In "record 0 1 5" the numbers are kind, target and a single argument.
  direct.AddCallRecord(
      {.target = 1, .kind = 0, .arguments = {{sa::Int(5)}}, .argumentCount = {}, .argumentsOffset = {}});
  direct.Label("start");
  direct.PushBytes(2, sa::Raw(0x1234));
  direct.Push(sa::Float(1.5f));
  direct.Push(sa::Int(-3));
  direct.Push(sa::None());
  direct.Push(sa::LabelAddress("start"));
  direct.Push(sa::FunctionIndex("Helper"));
  direct.Push(sa::GlobalIndex("title"));
  direct.DropBytes(2);
  direct.PushLocal(-4);
  direct.PushDeref(-8);
  direct.PushRef(4);
  direct.PopLocal(-4);
  direct.PopDeref(-8);
  direct.PushGlobal(sa::GlobalIndex("counter"));
  direct.PopGlobal(sa::Raw(1));
  direct.PushReg(3);
  direct.PopReg(4);
  direct.Jump("start");
  // Helper begins further down. Function names may be used before their definition because they
  // are looked up in Build.
  direct.Enter(sa::FunctionIndex("Helper"));
  direct.Return();
  direct.JumpIfTrue("start");
  // A number in place of a label is written as it stands, which Emit32 with a raw value does
  // without a label lookup.
  direct.Emit32(Opcode::JUMP_IF_FALSE, sa::Raw(12));
  // Covers the text lines from add to bit_not. This holds as long as those opcodes are consecutive
  // and the text lists them in enum order.
  for (int op = static_cast<int>(Opcode::ADD); op <= static_cast<int>(Opcode::BIT_NOT); ++op) {
    direct.Op(static_cast<Opcode>(op));
  }
  direct.CallScript(sa::Text("file"), sa::Text("func"), 2);
  direct.ReplaceCall(sa::Text("aA\n\""), sa::Text(""), 0);
  direct.Command(0, 16, 3);
  direct.PushFrame("start");
  direct.Line(77);
  direct.DropValues(2);
  direct.DebugPrint(-5);
  direct.Byte(41);
  direct.Byte(255);
  direct.Word32(sa::Text("title"));
  direct.BeginFunction("Helper");
  direct.Return();

  sa::ScriptImage a;
  sa::ScriptImage b;
  ASSERT_TRUE(fromText.Build(&a, &error)) << error;
  ASSERT_TRUE(direct.Build(&b, &error)) << error;
  EXPECT_EQ(a.bytes, b.bytes);
  // Parameters and records emit no code, so a label set before the first instruction has the
  // address of the function itself.
  EXPECT_EQ(a.labels.at("start"), a.functionCode[0]);
}

// "invoke" is the sequence written out by hand, with the call's record a compiler keeps for the
// function: group, command and the literal arguments in argument order.
TEST(ScriptAssembler, InvokePushesItsArgumentsLastFirstAndRecordsTheCall) {
  sa::ScriptAssembler fromText;
  std::string error;
  ASSERT_TRUE(sa::AssembleText("function F\n  invoke 5 0 101 \"Hi\" 10 2.5\n  invoke 3 21\n  return", &fromText,
                               &error))
      << error;
  sa::ScriptAssembler direct;
  direct.BeginFunction("F");
  // The text gives 101 "Hi" 10 2.5 after group and command; pushing starts with 2.5 and ends with
  // 101.
  direct.Push(sa::Float(2.5f));
  direct.Push(sa::Int(10));
  direct.Push(sa::Text("Hi"));
  direct.Push(sa::Int(101));
  direct.Command(5, 0, 4);
  // Drops as many values as were pushed, leaving the stack as it was before the call.
  direct.DropValues(4);
  // Without arguments there is nothing to push, and no drop follows the command.
  direct.Command(3, 21, 0);
  direct.AddCallRecord({.kind = 3,
                        .arguments = {{sa::Int(5)}, {sa::Int(0)}, {sa::Int(101)}, {sa::Text("Hi")}, {sa::Int(10)},
                                      {sa::Float(2.5f)}},
                        .argumentCount = {},
                        .argumentsOffset = {}});
  direct.AddCallRecord({.kind = 3, .arguments = {{sa::Int(3)}, {sa::Int(21)}}, .argumentCount = {}, .argumentsOffset = {}});
  direct.Return();
  sa::ScriptImage a;
  sa::ScriptImage b;
  ASSERT_TRUE(fromText.Build(&a, &error)) << error;
  ASSERT_TRUE(direct.Build(&b, &error)) << error;
  EXPECT_EQ(a.bytes, b.bytes);

  vrx::script::Script script;
  ASSERT_TRUE(script.Setup(a.bytes.data(), static_cast<uint32_t>(a.bytes.size()), "invoke"));
  vrx::script::FunctionInfo f;
  ASSERT_TRUE(script.FindFunction("F", &f));
  vrx::script::CallRecord record{};
  ASSERT_TRUE(script.GetCallRecord(f, 0, &record));
  EXPECT_EQ(record.kind, 3);
  ASSERT_EQ(record.argumentCount, 6u);
  vrx::script::CallArgument text{};
  // Index 3 because group and command take the first two places: 5, 0, 101, "Hi".
  ASSERT_TRUE(script.GetCallArgument(record, 3, &text));
  EXPECT_STREQ(script.GetText(Value(text.value)), "Hi");
}

// The image as the engine reads it: header, tables, names and hashes, texts, code last.
TEST(ScriptAssembler, ImageLayoutIsWhatTheScriptObjectReads) {
  sa::ScriptAssembler assembler;
  assembler.AddGlobal("g", true);
  assembler.BeginFunction("F");
  assembler.AddParam(sa::Int(3));
  assembler.Push(sa::Text("hello"));
  assembler.Label("end");
  assembler.Return();
  sa::ScriptImage image;
  std::string error;
  ASSERT_TRUE(assembler.Build(&image, &error)) << error;
  const std::vector<uint8_t>& bytes = image.bytes;
  EXPECT_EQ(Word(bytes, 0), 0x70637323u);
  EXPECT_EQ(Word(bytes, 8), 1u);
  EXPECT_EQ(Word(bytes, 16), 1u);
  const uint32_t entry = Word(bytes, 4);
  // A function entry keeps the name's hash 24 bytes in; its first word is the code offset.
  EXPECT_EQ(Word(bytes, entry + 24), vrx::ComputeNameHash("F"));
  // The label stands before the final return, which is a single byte, so one past it is the end of
  // the image.
  EXPECT_EQ(image.labels.at("end") + 1, bytes.size());  // the code comes last

  vrx::script::Script script;
  ASSERT_TRUE(script.Setup(bytes.data(), static_cast<uint32_t>(bytes.size()), "layout"));
  vrx::script::FunctionInfo f;
  ASSERT_TRUE(script.FindFunction("F", &f));
  EXPECT_EQ(f.codeOffset, image.functionCode[0]);
  // Defaults are stored as tagged value words, so the 3 is compared in its encoded form and not as
  // a plain integer.
  EXPECT_EQ(script.GetDefault(f, 0), Value::FromInt(3).GetWord());
  EXPECT_EQ(bytes[f.codeOffset], static_cast<uint8_t>(Opcode::PUSH_BYTES));
  // The pushed word starts two bytes into the instruction. It is a text value, which the script
  // object resolves to the string.
  EXPECT_STREQ(script.GetText(Value(Word(bytes, f.codeOffset + 2))), "hello");
  EXPECT_EQ(script.GetGlobalValues()[0], 0xC0000000u);
}

TEST(ScriptAssembler, FaultOptionsWriteTheFieldsGiven) {
  sa::ScriptAssembler assembler;
  assembler.BeginFunction("F");
  // Applies to the function begun last, so it has to come after BeginFunction.
  assembler.FaultsOfCurrentFunction().codeOffset = 0xABCDu;
  assembler.FaultsOfCurrentFunction().paramCount = 9;
  assembler.Return();
  sa::ScriptFaults faults;
  faults.badMagic = true;
  // Written as given although the script has one function; Build succeeds and does not correct it.
  faults.functionCount = 77;
  faults.globalsOffset = 5;
  // The cut is made on the finished image, so the other faults are still found in the 40 bytes
  // that remain.
  faults.truncateTo = 40;
  sa::ScriptImage image;
  std::string error;
  ASSERT_TRUE(assembler.Build(&image, &error, faults)) << error;
  ASSERT_EQ(image.bytes.size(), 40u);
  EXPECT_NE(Word(image.bytes, 0), 0x70637323u);
  EXPECT_EQ(Word(image.bytes, 8), 77u);
  EXPECT_EQ(Word(image.bytes, 12), 5u);
  // The table offset itself is not faulted, so it still leads to the real entry, whose first five
  // bytes lie within the cut.
  const uint32_t entry = Word(image.bytes, 4);
  EXPECT_EQ(Word(image.bytes, entry), 0xABCDu);
  EXPECT_EQ(image.bytes[entry + 4], 9);
}

// An empty error marks a text that parses but must fail in Build.
struct TextError {
  const char* text;
  const char* error;
};

TEST(ScriptAssembler, MistakesAreReportedWithTheirLine) {
  // Blank lines count towards the line number, as the third-line case shows. The number cases sit
  // just past a limit or beyond it: 0x1FFFFFFFF needs 33 bits, while 256 and 300 do not fit in a
  // byte.
  const TextError cases[] = {
      {"function F\n  frobnicate", "line 2: unknown statement frobnicate"},
      {"function F\n\n  push 1 2", "line 3: push takes one value"},
      {"function F\n  push \"open", "line 2: unterminated string"},
      {"function F\n  push \"\\q\"", "line 2: unknown escape \\q"},
      {"function F\n  push 0x1FFFFFFFF", "line 2: bad value 0x1FFFFFFFF"},
      {"function F\n  push_reg 256", "line 2: bad number 256"},
      {"param a", "line 1: param outside a function"},
      {"function F\n  add 1", "line 2: wrong operand count for add"},
      {"global", "line 1: usage: global NAME [string]"},
      {"invoke 5 0", "line 1: invoke outside a function"},
      {"function F\n  invoke 5", "line 2: usage: invoke GROUP COMMAND [ARG ...]"},
      {"function F\n  invoke 5 300", "line 2: bad number 300"},
      {"function F\n  invoke 5 0 oops", "line 2: bad value oops"},
      {"function F\n  param a = 1\n  param b", ""},
  };
  for (const TextError& c : cases) {
    SCOPED_TRACE(c.text);
    sa::ScriptAssembler assembler;
    std::string error;
    const bool parsed = sa::AssembleText(c.text, &assembler, &error);
    if (*c.error != '\0') {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(error, c.error);
    } else {
      // Parsed, but the layout refuses a default before a parameter without one.
      ASSERT_TRUE(parsed) << error;
      sa::ScriptImage image;
      EXPECT_FALSE(assembler.Build(&image, &error));
      EXPECT_EQ(error, "function F: a parameter without a default follows one with a default");
    }
  }
}

// Parsing accepts these texts because a name may be defined later. Build is the first point at
// which it is known to be absent, and its message carries no line number.
TEST(ScriptAssembler, UndefinedNamesFailTheBuild) {
  const char* cases[][2] = {
      {"function F\n  jump nowhere", "undefined label nowhere"},
      {"function F\n  enter G", "undefined function G"},
      {"function F\n  push_global g", "undefined global g"},
  };
  for (const auto& c : cases) {
    sa::ScriptAssembler assembler;
    std::string error;
    ASSERT_TRUE(sa::AssembleText(c[0], &assembler, &error)) << error;
    sa::ScriptImage image;
    EXPECT_FALSE(assembler.Build(&image, &error));
    EXPECT_EQ(error, c[1]);
  }
}

TEST(ScriptAssembler, AssembleFileWritesTheImageWithItsFaults) {
  test::TempDir dir;
  const std::string source = dir.Join("s.sasm");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // AssembleFile reads it.
  std::ofstream(source) << "function Main\n  return\n";
  std::string error;
  // The test does not create out/script; AssembleFile has to.
  ASSERT_TRUE(sa::AssembleFile(source, dir.Join("out/script/s.dat"), {}, &error)) << error;
  EXPECT_GT(std::filesystem::file_size(dir.Join("out/script/s.dat")), 20u);
  sa::ScriptFaults faults;
  faults.truncateTo = 3;
  ASSERT_TRUE(sa::AssembleFile(source, dir.Join("cut.dat"), faults, &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(dir.Join("cut.dat")), 3u);
  EXPECT_FALSE(sa::AssembleFile(dir.Join("missing.sasm"), dir.Join("x.dat"), {}, &error));
  // Opening the stream again replaces the earlier source. This one parses and fails in Build, so
  // the message has the path in front but no line.
  std::ofstream(source) << "function Main\n  jump x\n";
  EXPECT_FALSE(sa::AssembleFile(source, dir.Join("x.dat"), {}, &error));
  EXPECT_EQ(error, source + ": undefined label x");
}

}  // namespace

}  // namespace script_assembler_test
