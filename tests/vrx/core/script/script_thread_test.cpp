#include "core/script/script_thread.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace script_thread_test {

namespace {

using namespace script_test;
using vrx::script::ThreadState;
namespace message = vrx::script::message;

class ScriptThreadTest : public ::testing::Test {
 protected:
  // Assembles `text`, registers it with the thread as file `name` and returns its script.
  vrx::script::Script* Add(const std::string& text, const char* name = "test", const asm_::ScriptFaults& faults = {}) {
    asm_::ScriptAssembler assembler;
    std::string error;
    EXPECT_TRUE(asm_::AssembleText(text, &assembler, &error)) << error;
    scripts_.push_back(Load(assembler, name, faults));
    thread_.files[name] = &scripts_.back()->script;
    return &scripts_.back()->script;
  }
  LoadedScript& Last() { return *scripts_.back(); }

  bool CallMain(vrx::script::Script* script, const std::vector<uint32_t>& args = {}) {
    return thread_.CallByName(script, "Main", args.data(), static_cast<uint32_t>(args.size()));
  }
  // Runs `body` as function Main of a fresh script and returns register `r`.
  uint32_t Result(const std::string& body, uint32_t r = 1) {
    CallMain(Add("function Main\n" + body));
    return thread_.GetRegister(r);
  }
  std::string Log() const { return capture_.StandardOutput(); }
  // The message of a stop in function `function` of script "test".
  static std::string Stop(const char* format, const char* function = "Main") { return Logged(format, "test", function); }

  test::OutputCapture capture_;
  std::vector<std::unique_ptr<LoadedScript>> scripts_;
  TestThread thread_;
  TestGroup group_{8};
  vrx::script::command::CommandBase* groups_[1] = {&group_};
};

struct OpcodeCase {
  const char* code;  // pushes, the opcode
  uint32_t expected;
};

// Each value opcode on the stack: the result replaces the operands, and the function returns
// cleanly onto the end marker.
TEST_F(ScriptThreadTest, ValueOpcodesComputeOnTheStack) {
  const OpcodeCase cases[] = {
      {"push 0x1FFFFFFF\npush 1\nadd", IntWord(-0x20000000)},
      {"push 2\npush 5\nsub", IntWord(-3)},
      {"push 6\npush 7\nmul", IntWord(42)},
      {"push 7\npush 2\ndiv", IntWord(3)},
      {"push -7\npush 2\ndiv", IntWord(-3)},
      {"push 7\npush 0\ndiv", IntWord(0)},
      {"push -7\npush 2\nmod", IntWord(-1)},
      {"push 7.5\npush 2\nmod", IntWord(1)},
      {"push 7\npush 0\nmod", IntWord(0)},
      {"push 1\npush 2.5\nadd", FloatWord(3.5f)},
      {"push \"s\"\npush 1\nadd", IntWord(1)},
      {"push \"same\"\npush \"same\"\neq", IntWord(1)},
      {"push \"s\"\npush 0\neq", IntWord(1)},
      {"push 1\npush 1.0\neq", IntWord(1)},
      {"push 1\npush 2\nne", IntWord(1)},
      {"push 3\npush 2\ngt", IntWord(1)},
      {"push 2\npush 2\nge", IntWord(1)},
      {"push 2.5\npush 2\nlt", IntWord(0)},
      {"push 2\npush 2\nle", IntWord(1)},
      {"push 12\npush 10\nbit_and", IntWord(8)},
      {"push 12\npush 3\nbit_or", IntWord(15)},
      {"push 0.5\npush 1\nlogical_and", IntWord(1)},
      {"push 0\npush \"x\"\nlogical_or", IntWord(0)},
      {"push 5\nneg", IntWord(-5)},
      {"push 2.5\nneg", FloatWord(-2.5f)},
      {"push 0\nnot", IntWord(1)},
      {"push 5\nbit_not", IntWord(-6)},
  };
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    thread_.ends = 0;
    EXPECT_EQ(Result(std::string(c.code) + "\npop_reg 1\nreturn"), c.expected);
    EXPECT_EQ(thread_.GetRunState(), 0u);
    EXPECT_EQ(thread_.GetStackPointer(), 0);
    EXPECT_EQ(thread_.ends, 1);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptThreadTest, PushBytesAndDropsMoveTheStackByBytes) {
  thread_.SetCommandGroups(groups_, 1);
  std::vector<int32_t> pointers;
  group_.Set(0, [&](vrx::script::Thread* t) { pointers.push_back(t->GetStackPointer()); });
  Add(R"(function Main
    push_bytes 2 raw:0x44332211
    command 0 0 0
    push_bytes 2 raw:0xAABBCCDD
    pop_reg 1
    push_bytes 0 raw:5
    push 1
    push 2
    push 3
    drop_values 2
    command 0 0 0
    drop_bytes 4
    command 0 0 0
    return)");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), 0xCCDD2211u);
  EXPECT_EQ(pointers, (std::vector<int32_t>{6, 8, 4}));
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(Log(), "");
}

// Locals by offset from the stack pointer; references to stack slots and to globals.
TEST_F(ScriptThreadTest, LocalsReferencesAndGlobals) {
  Add(R"(global g0
    global g1
    function Main
    push 10          ; slot 4
    push 20          ; slot 8
    push_local -8    ; a copy of slot 4
    pop_reg 1
    push 30
    pop_local -8     ; into slot 4
    push_ref -8      ; integer 4: a reference to slot 4
    push_deref -4
    pop_reg 2
    push 99
    pop_deref -4     ; through the reference into slot 4
    push_local -12
    pop_reg 3
    drop_values 3
    push 0x01000001  ; a reference to global 1
    push 77
    pop_deref -4
    push_deref -4
    pop_reg 4
    push 0x01000005  ; global 5 does not exist
    push 55
    pop_deref -4     ; stores nothing
    push_deref -4    ; reads integer 0
    pop_reg 5
    drop_values 2
    push 3
    pop_global 0
    push 4
    pop_global 9     ; consumed, stored nowhere
    push_global 9
    pop_reg 6
    return)");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(10));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(30));
  EXPECT_EQ(thread_.GetRegister(3), IntWord(99));
  EXPECT_EQ(thread_.GetRegister(4), IntWord(77));
  EXPECT_EQ(thread_.GetRegister(5), IntWord(0));
  EXPECT_EQ(thread_.GetRegister(6), IntWord(0));
  const uint32_t* globals = Last().script.GetGlobalValues();
  EXPECT_EQ(globals[0], IntWord(3));
  EXPECT_EQ(globals[1], IntWord(77));
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(thread_.GetStackPointer(), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptThreadTest, ConditionalJumpsTruncateFloats) {
  const std::string jumps = R"(
    push 0.5
    jump_if_true no
    push 1
    pop_reg 1
    push 0.5
    jump_if_false yes
    push 1
    pop_reg 2
    yes:
    push "text"
    jump_if_true no
    push -2.5
    jump_if_true out
    no:
    push 1
    pop_reg 3
    out:
    jump end
    push 1
    pop_reg 4
    end:
    return)";
  Result(jumps);
  EXPECT_EQ(thread_.GetRegister(1), IntWord(1));  // 0.5 does not jump if true
  EXPECT_EQ(thread_.GetRegister(2), 0u);          // 0.5 jumps if false
  EXPECT_EQ(thread_.GetRegister(3), 0u);          // a string is false, -2.5 true
  EXPECT_EQ(thread_.GetRegister(4), 0u);
  EXPECT_EQ(thread_.ends, 1);
}

// A same-script call builds its frame in byte code and enters the function; the return goes back
// to the caller and makes it current again, except across a keep-current function.
TEST_F(ScriptThreadTest, EnterAndReturnWithinAScript) {
  thread_.SetCommandGroups(groups_, 1);
  std::vector<std::string> names;
  group_.Set(0, [&](vrx::script::Thread* t) { names.push_back(t->GetCurrentFunctionName()); });
  Add(R"(function Main
    push fn:Main
    push @back
    push 8           ; parameter 1
    push 5           ; parameter 0
    enter Sub
    back:
    command 0 0 0
    push fn:Main
    push @back2
    enter Quiet
    back2:
    command 0 0 0
    return
    function Sub
    param a
    param b
    command 0 0 0
    push_local -4
    push_local -12
    sub
    pop_reg 1
    drop_values 2
    return
    function Quiet keep
    command 0 0 0
    return)");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(-3));
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "Main", "Main", "Main"}));
  EXPECT_EQ(thread_.GetCurrentFunction(), 0u);
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(Log(), "");
}

struct StopCase {
  const char* what;
  const char* code;
  bool onEnd;
};

// The stops of the instruction set: the thread goes idle silently, with OnEnd except for an opcode
// past the last.
TEST_F(ScriptThreadTest, StopRulesOfTheInstructionSet) {
  const StopCase cases[] = {
      {"bad register pushed", "push_reg 16\npush 1\npop_reg 1\nreturn", true},
      {"bad register popped", "push 2\npop_reg 16\npush 1\npop_reg 1\nreturn", true},
      {"bad function entered", "enter 7\npush 1\npop_reg 1\nreturn", true},
      {"return frame with a bad function",
       "push 9\npush @next\nreturn\nnext:\npush 1\npop_reg 1\nreturn", true},
      {"return address past the image", "push 0\npush 0x7FFFFFF\nreturn\npush 1\npop_reg 1", true},
      {"jump past the image", "jump 0x7FFFFFF\npush 1\npop_reg 1\nreturn", true},
      {"falling off the end", "push 1\npop_reg 2", true},
      {"opcode 41", "byte 41\npush 1\npop_reg 1\nreturn", false},
      {"opcode 255", "byte 255\npush 1\npop_reg 1\nreturn", false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    thread_.ends = 0;
    thread_.SetRegister(1, Value());
    CallMain(Add(std::string("function Main\n") + c.code));
    EXPECT_EQ(thread_.GetRunState(), 0u);
    EXPECT_EQ(thread_.GetRegister(1), 0u);
    EXPECT_EQ(thread_.ends, c.onEnd ? 1 : 0);
    thread_.Run(0.0f);  // an idle thread does nothing
    EXPECT_EQ(thread_.ends, c.onEnd ? 1 : 0);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(ScriptThreadTest, APushOntoAFullStackStopsAt128Values) {
  uint8_t stack[512];
  TestThread small(stack, sizeof(stack));
  asm_::ScriptAssembler assembler;
  std::string error;
  ASSERT_TRUE(asm_::AssembleText("function Main\nloop:\npush 1\njump loop", &assembler, &error)) << error;
  auto loaded = Load(assembler);
  ASSERT_TRUE(small.CallByName(&loaded->script, "Main", nullptr, 0));
  EXPECT_EQ(small.GetStackPointer(), 512);  // the end marker and 127 values
  EXPECT_EQ(small.GetRunState(), 0u);
  EXPECT_EQ(small.ends, 1);
  EXPECT_EQ(Log(), "");
}

// What byte code cannot be trusted to keep: each stops the thread with a message, and nothing is
// read or written outside the image or the stack (the sanitizers watch the image block and the
// stack).
TEST_F(ScriptThreadTest, UntrustedByteCodeStopsWithAMessage) {
  vrx::script::ScriptHandle gone = 0;
  {
    vrx::script::Script dead;
    gone = dead.GetHandle();
  }
  const std::string goneLow = std::to_string(static_cast<uint32_t>(gone));
  const std::string goneHigh = std::to_string(static_cast<uint32_t>(gone >> 32));
  struct Case {
    const char* what;
    std::string code;  // byte code cut by the image's end ends with "byte"
    const char* message;
  };
  const Case cases[] = {
      {"operand cut by the end", "push 1\npop_reg 1\nbyte 9", message::kOperandPastEnd},
      {"push cut by the end", "byte 0 4 1 2 3", message::kOperandPastEnd},
      {"call cut by the end", "byte 34 0 0 0 0 0 0 0 0", message::kOperandPastEnd},
      {"local far above", "push_local 1020", message::kStackAccessOutside},
      {"local below the bottom", "push_local -8", message::kStackAccessOutside},
      {"local at the last byte", "push_local 1017", message::kStackAccessOutside},
      {"store below the bottom", "push 1\npop_local -12", message::kStackAccessOutside},
      {"reference past the used stack", "push 40\npush_deref -4", message::kStackAccessOutside},
      {"negative reference", "push -0x20000000\npush 1\npop_deref -4", message::kStackAccessOutside},
      {"reference to a huge offset", "push_ref 2000", message::kStackAccessOutside},
      {"drop below the bottom", "drop_values 2", message::kStackUnderflow},
      {"byte drop below the bottom", "drop_bytes 5", message::kStackUnderflow},
      {"pop below the bottom", "pop_reg 1\npop_reg 1", message::kStackUnderflow},
      {"operation without operands", "add", message::kStackUnderflow},
      {"unary operation on nothing", "pop_reg 1\nneg", message::kStackUnderflow},
      {"jump test on nothing", "pop_reg 1\njump_if_true 0", message::kStackUnderflow},
      {"global store from nothing", "pop_reg 1\npop_global 0", message::kStackUnderflow},
      {"push wider than a value", "push_bytes 5 1", message::kPushBytesWidth},
      {"forged frame", "push 0\npush 0\npush raw:0x1234\npush raw:0x5678\npush raw:0xF0000000\nreturn",
       message::kBadReturnFrame},
      {"frame of a destroyed script",
       "push 0\npush 0\npush raw:" + goneLow + "\npush raw:" + goneHigh + "\npush raw:0xF0000000\nreturn",
       message::kBadReturnFrame},
      {"frame cut short", "pop_reg 1\npush raw:0xF0000000\nreturn", message::kStackUnderflow},
      {"same-script frame cut short", "pop_reg 1\npush raw:0\nreturn", message::kStackUnderflow},
      {"failed call dropping too much", "push_frame back\ncall_script \"nofile\" \"F\" 9\nback:",
       message::kStackUnderflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    capture_.Clear();
    thread_.ends = 0;
    const bool cut = c.code.find("byte") != std::string::npos;
    CallMain(Add("function Main\n" + c.code + (cut ? "" : "\npush 1\npop_reg 7\nreturn")));
    EXPECT_EQ(thread_.GetRunState(), 0u);
    EXPECT_EQ(thread_.ends, 1);
    EXPECT_EQ(Log(), Stop(c.message));
  }
  EXPECT_EQ(thread_.GetRegister(7), 0u);
}

// Native code starts functions with Call: arguments first, defaults for the trailing parameters,
// zero words with a message for the rest; extra arguments are ignored.
TEST_F(ScriptThreadTest, CallFillsParametersFromArgumentsAndDefaults) {
  Add(R"(function Two
    param a
    param b = 9
    push_local -4
    pop_reg 1
    push_local -8
    pop_reg 2
    drop_values 2
    return)");
  vrx::script::Script* script = &Last().script;
  thread_.SetRegister(1, Value::FromInt(123));
  ASSERT_TRUE(thread_.CallByName(script, "Two", nullptr, 0));
  EXPECT_EQ(Log(), Logged(message::kTooFewArguments, "test", "Two"));
  EXPECT_EQ(thread_.GetRegister(1), 0u);  // a zero word for parameter 0
  EXPECT_EQ(thread_.GetRegister(2), IntWord(9));

  capture_.Clear();
  const uint32_t one[] = {IntWord(4)};
  ASSERT_TRUE(thread_.CallByName(script, "Two", one, 1));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(4));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(9));
  const uint32_t four[] = {IntWord(1), IntWord(2), IntWord(3), IntWord(4)};
  ASSERT_TRUE(thread_.CallByName(script, "Two", four, 4));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(1));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(2));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(thread_.ends, 3);
}

// A failing Call leaves the running function alone: the index and the out parameters are checked
// before anything is torn down.
TEST_F(ScriptThreadTest, ARefusedCallLeavesTheRunningFunction) {
  thread_.SetCommandGroups(groups_, 1);
  group_.Set(0, [](vrx::script::Thread* t) { t->AddRunState(ThreadState::kCommandWait); });
  Add(R"(function Main
    command 0 0 0
    return
    function Out
    param a out
    return)");
  vrx::script::Script* script = &Last().script;
  ASSERT_TRUE(CallMain(script));
  const uint32_t waiting = ThreadState::kRunning | ThreadState::kCommandWait;
  ASSERT_EQ(thread_.GetRunState(), waiting);

  EXPECT_FALSE(thread_.CallByName(script, "Out", nullptr, 0));
  EXPECT_FALSE(thread_.Call(script, 2, nullptr, 0));
  EXPECT_FALSE(thread_.Call(nullptr, 0, nullptr, 0));
  EXPECT_FALSE(thread_.CallByName(script, "Missing", nullptr, 0));
  EXPECT_EQ(Log(), Logged(message::kOutParameter, "Out") + Logged(message::kBadFunctionIndex, 2) +
                       Logged(message::kBadFunctionIndex, 0) + Logged(message::kFunctionNotFound, "test", "Missing"));
  EXPECT_EQ(thread_.GetRunState(), waiting);
  EXPECT_EQ(thread_.ends, 0);
  EXPECT_EQ(thread_.GetStackPointer(), 4);
  EXPECT_STREQ(thread_.GetCurrentFunctionName(), "Main");

  // A sound call ends the waiting run first.
  ASSERT_TRUE(thread_.Call(script, 0, nullptr, 0));
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(thread_.GetRunState(), waiting);
}

TEST_F(ScriptThreadTest, ACallWhoseParametersDoNotFitTheStackIsRefused) {
  uint8_t stack[64];
  TestThread small(stack, sizeof(stack));
  asm_::ScriptAssembler assembler;
  assembler.BeginFunction("Wide");
  for (int i = 0; i < 16; ++i) assembler.AddParam();
  assembler.Return();
  auto loaded = Load(assembler);
  EXPECT_FALSE(small.Call(&loaded->script, 0, nullptr, 0));
  EXPECT_EQ(Log(), Logged(message::kNoStackForCall, "test", "Wide"));
  EXPECT_EQ(small.GetRunState(), 0u);
}

// Opcode CALL_SCRIPT enters a function of another file above a cross-script frame; its return
// comes back to the caller's script, function and address.
TEST_F(ScriptThreadTest, CallsIntoAnotherFileReturnThroughTheFrame) {
  thread_.SetCommandGroups(groups_, 1);
  std::vector<std::string> seen;
  group_.Set(0, [&](vrx::script::Thread* t) {
    seen.push_back(std::string(t->GetScript()->GetName()) + ":" + t->GetCurrentFunctionName() + ":" +
                   t->GetArgString(1));
  });
  Add(R"(function Twice
    param x
    param y = 5
    push "in lib"
    command 0 0 1
    drop_values 1
    push_local -4
    push_local -12
    mul
    pop_reg 1
    drop_values 2
    return)", "lib");
  Add(R"(function Main
    push_frame back
    push 4
    call_script "lib" "Twice" 1
    back:
    push "in main"
    command 0 0 1
    drop_values 1
    push_frame back2
    push 1
    call_script "nofile" "Twice" 1
    back2:
    push 1
    pop_reg 2
    return)", "main");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(20));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(1));  // a failed call goes on after the call site
  EXPECT_EQ(seen, (std::vector<std::string>{"lib:Twice:in lib", "main:Main:in main"}));
  EXPECT_EQ(thread_.scriptCalls, (std::vector<std::string>{"lib.Twice", "nofile.Twice"}));
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(thread_.GetStackPointer(), 0);
  EXPECT_EQ(Log(), "");
}

// A call from byte code with the wrong number of arguments: the missing ones are filled, the
// extra ones cut, each with its message.
TEST_F(ScriptThreadTest, CallsFromScriptsFitTheArgumentsToTheParameters) {
  Add(R"(function Three
    param a
    param b
    param c = 30
    push_local -4
    pop_reg 1
    push_local -8
    pop_reg 2
    push_local -12
    pop_reg 3
    drop_values 3
    return
    function One
    param a
    push_local -4
    pop_reg 4
    drop_values 1
    return)", "lib");
  Add(R"(function Main
    push_frame back
    push 1
    call_script "lib" "Three" 1
    back:
    push_frame back2
    push 7
    push 8
    push 9
    call_script "lib" "One" 3
    back2:
    return)", "main");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(1));
  EXPECT_EQ(thread_.GetRegister(2), 0u);
  EXPECT_EQ(thread_.GetRegister(3), IntWord(30));
  EXPECT_EQ(thread_.GetRegister(4), IntWord(9));  // the first argument is on top
  EXPECT_EQ(Log(), Logged(message::kTooFewArguments, "lib", "Three") + Logged(message::kTooManyArguments, "lib", "One"));
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(thread_.GetStackPointer(), 0);
}

// REPLACE_CALL makes the new function the outermost one: the old run ends, and returning from
// the new function ends the thread.
TEST_F(ScriptThreadTest, ReplaceCallMakesTheNewFunctionOutermost) {
  Add(R"(function Sum
    param a
    param b
    push_local -4
    push_local -12
    sub
    pop_reg 1
    drop_values 2
    return)", "lib");
  Add(R"(function Main
    push 100
    push 100
    push 2
    push 10
    replace_call "lib" "Sum" 2
    push 1
    pop_reg 5
    return
    function Fails
    push 3
    replace_call "lib" "Missing" 1
    push 1
    pop_reg 5
    return)", "main");
  vrx::script::Script* main = &Last().script;
  ASSERT_TRUE(CallMain(main));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(8));
  EXPECT_EQ(thread_.GetRegister(5), 0u);
  EXPECT_EQ(thread_.ends, 2);  // the replaced run, then the new one
  EXPECT_EQ(thread_.GetStackPointer(), 0);
  EXPECT_STREQ(thread_.GetScript()->GetName(), "lib");

  thread_.ends = 0;
  ASSERT_TRUE(thread_.CallByName(main, "Fails", nullptr, 0));
  EXPECT_EQ(thread_.GetRegister(5), 0u);
  EXPECT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.ends, 1);
  EXPECT_EQ(Log(), Logged(message::kFunctionNotFound, "lib", "Missing"));
}

TEST_F(ScriptThreadTest, CommandsReadArgumentsAndWriteRegisterZero) {
  thread_.SetCommandGroups(groups_, 1);
  std::string read;
  group_.Set(1, [&](vrx::script::Thread* t) {
    read = std::to_string(t->GetArgInt(1)) + "|" + std::to_string(t->GetArgFloat(2)) + "|" + t->GetArgString(3) + "|" +
           std::to_string(t->GetArgInt(4, -1)) + "|" + t->GetArgString(9, "none");
    t->SetResultFloat(0.5f);
  });
  group_.Set(2, [](vrx::script::Thread* t) { t->SetResultInt(0x7FFFFFFF); }, 2);
  Add(R"(function Main
    push "text"
    push 2.5
    push 7
    command 0 1 3
    drop_values 3
    push_reg 0
    pop_reg 1
    command 0 2 0
    push_reg 0
    pop_reg 2
    command 1 0 0
    command 0 7 0
    push 1
    pop_reg 3
    return)");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(read, "7|2.500000|text|-1|none");
  EXPECT_EQ(thread_.GetRegister(1), FloatWord(0.5f));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(-1));  // (v & 0x3FFFFFFF) | 0x40000000
  EXPECT_EQ(thread_.GetRegister(3), IntWord(1));   // a missing group and an empty entry run nothing
  EXPECT_EQ(group_.executed, 2);
  thread_.SetResultInt(5);  // outside a command: no effect
  EXPECT_EQ(thread_.GetRegister(0), IntWord(0x7FFFFFFF));
}

// During asynchronous execution (mask 2) only flag-2 commands run; the skipped one leaves
// register 0 and its arguments for the byte code.
TEST_F(ScriptThreadTest, TheCommandMaskSkipsCommandsWithoutItsBits) {
  thread_.SetCommandGroups(groups_, 1);
  group_.Set(0, [](vrx::script::Thread* t) { t->SetResultInt(1); }, 1);
  group_.Set(1, [](vrx::script::Thread* t) { t->SetResultInt(2); }, 2);
  group_.Set(2, [](vrx::script::Thread* t) { t->SetResultInt(3); }, 0);
  Add(R"(function Main
    push 5
    command 0 0 1
    push_reg 0
    pop_reg 1
    command 0 2 0
    push_reg 0
    pop_reg 2
    command 0 1 1
    push_reg 0
    pop_reg 3
    drop_values 1
    return)");
  thread_.SetRegister(0, Value::FromInt(9));
  thread_.SetCommandMask(2);
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(9));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(9));
  EXPECT_EQ(thread_.GetRegister(3), IntWord(2));
  EXPECT_EQ(thread_.GetStackPointer(), 0);
}

// A waiting command runs again on every later run with the same arguments, before any other
// instruction; the run that sees it finish goes on in the same run.
TEST_F(ScriptThreadTest, AWaitingCommandRunsAgainWithTheStackUnchanged) {
  thread_.SetCommandGroups(groups_, 1);
  std::vector<std::string> calls;
  group_.Set(3, [&](vrx::script::Thread* t) {
    calls.push_back(std::to_string(t->GetArgInt(1)) + "@" + std::to_string(t->GetStackPointer()) + "/" +
                    std::to_string(t->GetTimeStep()).substr(0, 3));
    if (calls.size() < 3) {
      t->AddRunState(ThreadState::kCommandWait);
    } else {
      t->ClearRunState(ThreadState::kCommandWait);
    }
  });
  Add(R"(function Main
    push 11
    command 0 3 1
    drop_values 1
    push 1
    pop_reg 1
    return)");
  ASSERT_TRUE(CallMain(&Last().script));
  EXPECT_EQ(thread_.GetRunState(), ThreadState::kRunning | ThreadState::kCommandWait);
  thread_.AddRunState(ThreadState::kSuspended);
  thread_.Run(0.25f);  // suspended: nothing runs
  EXPECT_EQ(calls.size(), 1u);
  thread_.ClearRunState(ThreadState::kSuspended);
  thread_.Run(0.5f);
  EXPECT_EQ(thread_.GetRegister(1), 0u);
  thread_.Run(0.75f);
  EXPECT_EQ(calls, (std::vector<std::string>{"11@8/0.0", "11@8/0.5", "11@8/0.7"}));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(1));
  EXPECT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.ends, 1);
}

// A script error is kept as formatted, never logged; a later one replaces it and the count grows;
// a long text is cut before the character that would not fit.
TEST_F(ScriptThreadTest, ScriptErrorsKeepTheLastTextAndACount) {
  EXPECT_STREQ(thread_.GetLastScriptError(), "");
  thread_.ScriptError("キャラ(%s, chrid=%d)", "あ", 5);
  EXPECT_STREQ(thread_.GetLastScriptError(), "キャラ(あ, chrid=5)");
  EXPECT_EQ(thread_.GetScriptErrorCount(), 1u);
  // 170 three-byte characters: 510 bytes fit, the 171st would end at byte 513.
  std::string long_;
  for (int i = 0; i < 171; ++i) long_ += "あ";
  thread_.ScriptError("%s", long_.c_str());
  EXPECT_EQ(std::string(thread_.GetLastScriptError()), long_.substr(0, 510));
  EXPECT_EQ(thread_.GetScriptErrorCount(), 2u);
  EXPECT_EQ(Log(), "");
  thread_.ClearScriptError();
  EXPECT_STREQ(thread_.GetLastScriptError(), "");
  EXPECT_EQ(thread_.GetScriptErrorCount(), 0u);
}

// Out-arguments write through references: a global, a stack slot in use; a reference outside the
// used stack is ignored, one at a negative or misaligned offset stops the thread.
TEST_F(ScriptThreadTest, OutArgumentsWriteThroughReferences) {
  thread_.SetCommandGroups(groups_, 1);
  group_.Set(0, [](vrx::script::Thread* t) {
    t->SetOutArg(0, Value::FromInt(41));
    t->SetOutArg(1, Value::FromInt(42));
    t->SetOutArg(2, Value::FromInt(43));  // integer 0x7F0: past the used stack
    t->SetOutArg(3, Value::FromInt(44));  // not a reference
    t->SetOutArg(4, Value::FromInt(45));  // beyond the count
  });
  group_.Set(1, [](vrx::script::Thread* t) { t->SetOutArg(0, Value::FromInt(1)); });
  Add(R"(global g
    function Main
    push 0           ; slot 4
    push "x"
    push 0x7F0
    push_ref -12
    push 0x01000000
    command 0 0 4
    drop_values 4
    pop_reg 1
    push_global 0
    pop_reg 2
    push -0x10000000  ; a negative stack offset
    command 0 1 1
    push 1
    pop_reg 3
    return
    function Misaligned
    push 6
    command 0 1 1
    return)");
  vrx::script::Script* script = &Last().script;
  ASSERT_TRUE(CallMain(script));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(42));
  EXPECT_EQ(thread_.GetRegister(2), IntWord(41));
  EXPECT_EQ(thread_.GetRegister(3), 0u);
  EXPECT_EQ(Log(), Stop(message::kBadOutArgument));
  capture_.Clear();
  ASSERT_TRUE(thread_.CallByName(script, "Misaligned", nullptr, 0));
  EXPECT_EQ(Log(), Stop(message::kBadOutArgument, "Misaligned"));
  EXPECT_EQ(thread_.ends, 2);
}

TEST_F(ScriptThreadTest, RegistersLinesAndDebugPrintsCarryOver) {
  thread_.SetCommandGroups(groups_, 1);
  uint32_t line = 0;
  group_.Set(0, [&](vrx::script::Thread* t) { line = t->GetCurrentLine(); });
  Add(R"(function Main
    push 5
    pop_reg 15
    line 4321
    debug_print -3
    command 0 0 0
    return
    function Read
    push_reg 15
    pop_reg 1
    return)");
  vrx::script::Script* script = &Last().script;
  ASSERT_TRUE(CallMain(script));
  EXPECT_EQ(line, 4321u);
  ASSERT_TRUE(thread_.CallByName(script, "Read", nullptr, 0));
  EXPECT_EQ(thread_.GetRegister(1), IntWord(5));
  EXPECT_EQ(Log(), "");  // information level is not printed
}

// An instruction limit cuts each run short; the thread goes on where it stopped at the next run.
TEST_F(ScriptThreadTest, AnInstructionLimitBoundsEachRun) {
  thread_.SetInstructionLimit(5);
  ASSERT_TRUE(CallMain(Add("function Main\npush 1\npop_reg 1\npush 2\npop_reg 1\npush 3\npop_reg 1\nreturn")));
  EXPECT_EQ(thread_.GetRunState(), ThreadState::kRunning);
  EXPECT_EQ(thread_.GetRegister(1), IntWord(2));
  EXPECT_EQ(thread_.GetStackPointer(), 8);
  thread_.Run(0.0f);
  EXPECT_EQ(thread_.GetRegister(1), IntWord(3));
  EXPECT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.ends, 1);
}

// The machine runs some pairs of instructions with one dispatch (two local pushes, a constant and
// an operator, an operator and a local store, a comparison and a conditional jump, ...), and some
// runs of three and four (an operator, a constant and an operator; two local pushes, a comparison
// and a conditional jump). Each case runs as written and with a LINE after every instruction,
// which leaves no pair: both give the same result, stack, state and messages, including the
// failures in any instruction of a pair or run.
// Each runs counted (under a budget) and uncounted, which the machine runs on separate paths.
TEST_F(ScriptThreadTest, PairedInstructionsRunAsTheInstructionsAlone) {
  const char* const cases[] = {
      // The arithmetic loop of the benchmarks: sum of i * 7 modulo 1000003 for i below 50.
      "push 50\npush 0\npush 0\nloop:\npush_local -8\npush_local -16\nlt\njump_if_false done\n"
      "push_local -4\npush_local -12\npush 7\nmul\nadd\npush 1000003\nmod\npop_local -4\n"
      "push_local -8\npush 1\nadd\npop_local -8\njump loop\ndone:\npush_local -4\npop_reg 1\n"
      "drop_values 3\nreturn",
      // Floats and strings through the operators of every pair.
      "push 2.5\npush 0\npush_local -8\npush 2\nlt\njump_if_true t\npush 9\npop_reg 1\nreturn\n"
      "t:\npush_local -8\npush 1.5\nsub\npop_local -4\npush_local -4\npop_reg 1\ndrop_values 2\nreturn",
      "push \"a\"\npush \"a\"\neq\njump_if_false f\npush_local -4\npush 2\nmul\npop_reg 1\nreturn\n"
      "f:\npush 5\npop_reg 1\nreturn",
      "push 3\npush 4\nge\njump_if_true t\npush 1\npush 2\nne\njump_if_false t\npush 6\npop_reg 1\nreturn\n"
      "t:\npush 7\npop_reg 1\nreturn",
      "push 12\npush 10\nbit_and\npush 5\nbit_or\npush 0\nlogical_or\npush 1\nlogical_and\npush 7\ndiv\n"
      "push 2\ngt\npush 1\nle\npop_reg 1\nreturn",
      // Failures in the first and in the second half of a pair.
      "push 1\npush_local -400\npush_local -4\npop_reg 1\nreturn",
      "push 1\npush_local -4\npush_local 4000\npop_reg 1\nreturn",
      "push 1\npop_local -400\npush_local -4\npop_reg 1\nreturn",
      "push 1\npush 2\npop_local -4\npush_local 4000\npop_reg 1\nreturn",
      "push 1\npush 2\npop_local -400\njump 0",
      "drop_values 1\npush 1\nadd\npop_reg 1\nreturn",
      "push 1\npush 2\nadd\npop_local -400\nreturn",
      "drop_values 1\npush 1\nlt\njump_if_false 0",
      // Runs of four, with floats and strings, and failures in each of their instructions.
      "push 2.5\npush 3\npush_local -8\npush_local -8\ngt\njump_if_true t\npush 9\npop_reg 1\nreturn\n"
      "t:\npush 8\npop_reg 1\nreturn",
      "push \"a\"\npush \"b\"\npush_local -8\npush_local -8\nne\njump_if_false f\npush 9\npop_reg 1\nreturn\n"
      "f:\npush 8\npop_reg 1\nreturn",
      "push 1\npush_local -400\npush_local -4\nle\njump_if_false 0",
      "push 1\npush_local -4\npush_local 4000\neq\njump_if_true 0",
      // Runs of three (each after a LINE, so that its operator starts a dispatch), with floats and
      // strings, and failures in each of their instructions.
      "push 1.5\npush 2\nline 0\nmul\npush 3\nsub\npush 4\npush 6\nline 0\nsub\npush 2\nlt\npush 5\npush 6\n"
      "line 0\nadd\npush 7\nmod\npush 9\npush 4\nline 0\nmul\npush 5\nge\npop_reg 1\ndrop_values 3\nreturn",
      "push 1\nline 0\nadd\npush 3\nmod\npop_reg 1\nreturn",
      "push 5\npush 2\nline 0\nadd\npush 0\nmod\npop_reg 1\nreturn",
      "push 5\npush \"x\"\nline 0\nsub\npush 1\nbit_or\npop_reg 1\nreturn",
      // Runs of four ending in a local store, with a failure in the store.
      "push 0\npush 5\npush 2\nline 0\nmul\npush 3\nsub\npop_local -4\npush_local -4\npop_reg 1\ndrop_values 1\nreturn",
      "push 0\npush 5\npush 2.5\nline 0\nsub\npush 3\nmul\npop_local -4\npush_local -4\npop_reg 1\ndrop_values 1\nreturn",
      "push 0\npush 5\npush 2\nline 0\nadd\npush 3\nmod\npop_local -400\nreturn",
      // Runs of a local push, a constant, an operator and a local store.
      "push 1.5\nline 0\npush_local -4\npush 2\nmul\npop_local -4\npush_local -4\npop_reg 1\ndrop_values 1\nreturn",
      "push \"s\"\nline 0\npush_local -4\npush 2\nadd\npop_local -4\npush_local -4\npop_reg 1\ndrop_values 1\nreturn",
      "push 1\nline 0\npush_local -400\npush 1\nadd\npop_local -4\nreturn",
      "push 1\nline 0\npush_local -4\npush 2\nsub\npop_local -400\nreturn",
      "push 1\npush 9\nline 0\npush_local -4\npush 2\nmod\npop_local -8\npush_local -8\npop_reg 1\ndrop_values 2\nreturn",
      // The same followed by a jump, with a failure in the store and a jump past the image.
      "push 3\npush 0\nloop:\npush_local -8\njump_if_false done\npush_local -4\npush_local -12\nadd\npop_local -4\n"
      "push_local -8\npush 1\nsub\npop_local -8\njump loop\ndone:\npush_local -4\npop_reg 1\ndrop_values 2\nreturn",
      "push 1\nline 0\npush_local -4\npush 1\nadd\npop_local -400\njump 0",
      "push 1\nline 0\npush_local -4\npush 1\nadd\npop_local -4\njump 0x7FFFFFF",
      // Runs of two local pushes, a constant and an operator.
      "push 3\npush 4\nline 0\npush_local -8\npush_local -8\npush 5\nmul\nadd\npop_reg 1\ndrop_values 2\nreturn",
      "push 1.5\nline 0\npush_local -4\npush_local -8\npush 2\nsub\npop_reg 1\ndrop_values 2\nreturn",
      "push 1\nline 0\npush_local -400\npush_local -4\npush 1\nadd\nreturn",
      "push 1\nline 0\npush_local -4\npush_local 4000\npush 1\nadd\nreturn",
      "loop:\npush 1\npush_local -4\npush_local -4\npush 1\nadd\njump loop",
      // Two constants, a call's result kept in a local, and a function's end, with their failures.
      "push 2\npush 3\nmul\npop_reg 1\nreturn",
      "push fn:Main\npush @next\npush 9\npush 7\npop_reg 1\ndrop_values 1\nreturn\nnext:\npush 0\npush_reg 1\n"
      "pop_local -4\npush_local -4\npush 1\nadd\npop_reg 1\ndrop_values 1\nreturn",
      "push 0\npush_reg 16\npop_local -4\nreturn",
      "push 0\npush_reg 1\npop_local -400\nreturn",
      "push 1\npop_reg 16\ndrop_values 1\nreturn",
      "push 1\npush 2\npop_reg 1\ndrop_values 5\nreturn",
      "push 1\npush 2\npop_reg 1\ndrop_values 1\nreturn",
      "push 1\npush 2\npush 3\npop_reg 1\ndrop_values 1\nreturn",
      // A full stack, reached in either half of a pair of local pushes or of constants.
      "loop:\npush 1\npush 2\njump loop",
      "push 1\nloop:\npush 1\npush 2\njump loop",
      "push 1\nloop:\npush_local -4\npush_local -4\njump loop",
      "push 1\npush 1\nloop:\npush_local -4\npush_local -4\njump loop",
      // A jump into the second instruction of a pair.
      "push 4\npush 0\npush 0\njump second\nloop:\npush_local -4\nsecond:\npush_local -12\nadd\npop_local -4\n"
      "push_local -8\npush 1\nsub\npop_local -8\npush_local -8\npush 0\ngt\njump_if_true loop\n"
      "push_local -4\npop_reg 1\ndrop_values 2\nreturn",
  };
  for (const uint32_t budget : {100000u, 0u}) {  // counted, a fault that loops fails fast
    thread_.SetInstructionBudget(budget);
    for (const char* code : cases) {
      SCOPED_TRACE(std::string(code) + (budget != 0 ? " (counted)" : " (uncounted)"));
      const std::string text(code);
      std::string unpaired;
      for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end - from);
        unpaired += line + (line.back() == ':' ? "\n" : "\nline 0\n");
        from = end == std::string::npos ? text.size() : end + 1;
      }
      uint32_t results[2][4] = {};
      std::string logs[2];
      for (int variant = 0; variant < 2; ++variant) {
        capture_.Clear();
        thread_.ends = 0;
        thread_.SetRegister(1, Value());
        CallMain(Add("function Main\n" + (variant == 0 ? text : unpaired)));
        results[variant][0] = thread_.GetRegister(1);
        results[variant][1] = static_cast<uint32_t>(thread_.GetStackPointer());
        results[variant][2] = thread_.GetRunState();
        results[variant][3] = static_cast<uint32_t>(thread_.ends);
        logs[variant] = Log();
      }
      EXPECT_EQ(std::vector<uint32_t>(results[0], results[0] + 4), std::vector<uint32_t>(results[1], results[1] + 4));
      EXPECT_EQ(logs[0], logs[1]);
    }
  }
  EXPECT_EQ(Result("push 50\npush 0\npush 0\nloop:\npush_local -8\npush_local -16\nlt\njump_if_false done\n"
                   "push_local -4\npush_local -12\npush 7\nmul\nadd\npush 1000003\nmod\npop_local -4\n"
                   "push_local -8\npush 1\nadd\npop_local -8\njump loop\ndone:\npush_local -4\npop_reg 1\n"
                   "drop_values 3\nreturn"),
            IntWord(49 * 50 / 2 * 7));
  EXPECT_EQ(Result(cases[std::size(cases) - 1]), IntWord(4 + 3 + 2 + 1));
  EXPECT_EQ(Result("push 3\npush 0\nloop:\npush_local -8\njump_if_false done\npush_local -4\npush_local -12\nadd\n"
                   "pop_local -4\npush_local -8\npush 1\nsub\npop_local -8\njump loop\ndone:\npush_local -4\n"
                   "pop_reg 1\ndrop_values 2\nreturn"),
            IntWord(3 + 2 + 1));
}

// Limits and budgets count every instruction of a pair: a run may end between the two, and the
// next run goes on with the second.
TEST_F(ScriptThreadTest, LimitsCountBothInstructionsOfAPair) {
  // Five instructions per iteration, run as three dispatches: a local push and a constant, an
  // addition and a local store, the jump.
  vrx::script::Script* script =
      Add("function Main\npush 0\nloop:\npush_local -4\nl1:\npush 1\nl2:\nadd\nl3:\npop_local -4\nl4:\njump loop");
  const uint32_t starts[5] = {Last().Label("loop"), Last().Label("l1"), Last().Label("l2"), Last().Label("l3"),
                              Last().Label("l4")};
  for (uint32_t limit = 1; limit <= 4; ++limit) {
    SCOPED_TRACE(limit);
    thread_.SetInstructionLimit(limit);
    ASSERT_TRUE(CallMain(script));
    for (uint32_t run = 1; run <= 12; ++run) {
      if (run > 1) thread_.Run(0.0f);
      const uint32_t looped = run * limit - 1;  // instructions after the first push
      ASSERT_EQ(thread_.GetPC(), starts[looped % 5]) << run;
      EXPECT_EQ(thread_.GetStackWord(4), IntWord(static_cast<int32_t>(looped / 5 + (looped % 5 == 4 ? 1 : 0))));
    }
  }
  thread_.SetInstructionLimit(0);
  thread_.SetInstructionBudget(23);
  capture_.Clear();
  ASSERT_TRUE(CallMain(script));
  EXPECT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.GetPC(), starts[22 % 5]);
  EXPECT_EQ(thread_.GetStackWord(4), IntWord(4));
  EXPECT_NE(Log().find("ran 23 instructions without yielding"), std::string::npos) << Log();
}

// The same for runs of three and four: with every limit, each run of the thread ends where the
// instructions run one at a time would have ended after as many.
TEST_F(ScriptThreadTest, LimitsCountEveryInstructionOfALongerRun) {
  vrx::script::Script* script = Add(
      "function Main\npush 6\npush 0\npush 0\nloop:\npush_local -8\npush_local -16\nlt\njump_if_false done\n"
      "push_local -4\npush_local -12\npush 7\nmul\nadd\npush 11\nmod\npop_local -4\n"
      "push_local -8\npush 1\nadd\npop_local -8\njump loop\ndone:\npush_local -4\npop_reg 1\n"
      "drop_values 3\nreturn");
  // One instruction per run: the offset after each.
  thread_.SetInstructionLimit(1);
  ASSERT_TRUE(CallMain(script));
  std::vector<uint32_t> after = {thread_.GetPC()};
  while (thread_.GetRunState() != 0 && after.size() < 1000) {
    thread_.Run(0.0f);
    after.push_back(thread_.GetPC());
  }
  ASSERT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.GetRegister(1), IntWord((0 + 7 + 14 + 21 + 28 + 35) % 11));
  for (uint32_t limit = 2; limit <= 7; ++limit) {
    SCOPED_TRACE(limit);
    thread_.SetInstructionLimit(limit);
    ASSERT_TRUE(CallMain(script));
    size_t runs = 1;
    for (size_t done = limit; thread_.GetRunState() != 0; done += limit, ++runs) {
      ASSERT_LT(done - 1, after.size());
      ASSERT_EQ(thread_.GetPC(), after[done - 1]) << done;
      thread_.Run(0.0f);
    }
    // A run that overran its limit would end the thread in fewer runs.
    EXPECT_EQ(runs, (after.size() + limit - 1) / limit);
    EXPECT_EQ(thread_.GetRegister(1), IntWord((0 + 7 + 14 + 21 + 28 + 35) % 11));
  }
}

// A run that reaches the budget without yielding has run away: the thread stops, without OnEnd,
// with the script, function and offset named; a run that yields starts its count anew.
TEST_F(ScriptThreadTest, ARunawayRunStopsAtTheInstructionBudget) {
  thread_.SetInstructionBudget(1000);
  vrx::script::Script* script = Add("function Main\nloop:\njump loop", "runaway");
  capture_.Clear();
  ASSERT_TRUE(CallMain(script));
  EXPECT_EQ(thread_.GetRunState(), 0u);
  EXPECT_EQ(thread_.ends, 0);
  EXPECT_NE(Log().find("script: runaway:Main ran 1000 instructions without yielding and is stopped at offset 0x"),
            std::string::npos)
      << Log();

  // A limit below the budget yields first: the loop goes on at every run and is never stopped.
  thread_.SetInstructionLimit(500);
  capture_.Clear();
  ASSERT_TRUE(CallMain(script));
  for (int run = 0; run < 4; ++run) thread_.Run(0.0f);
  EXPECT_EQ(thread_.GetRunState(), ThreadState::kRunning);
  EXPECT_EQ(Log(), "");
}

// A refused image is an empty script: nothing can be called and nothing is read.
TEST_F(ScriptThreadTest, AnEmptyScriptHasNothingToCall) {
  asm_::ScriptFaults faults;
  faults.badMagic = true;
  vrx::script::Script* script = Add("function Main\nreturn", "bad", faults);
  capture_.Clear();
  EXPECT_FALSE(CallMain(script));
  EXPECT_EQ(Log(), Logged(message::kFunctionNotFound, "bad", "Main"));
}

}  // namespace

}  // namespace script_thread_test
