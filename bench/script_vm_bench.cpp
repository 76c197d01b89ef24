// The script virtual machine beside Lua 5.4 and beside LuaJIT 2.1's interpreter (its compiler
// off) as references, on the work scripts do: a tight arithmetic loop, calls (a recursive
// function and many calls of a small one), string building and comparison, and a loop that calls
// one native command per iteration (a registered command group in ours, a C function in Lua).
// Each computes the same result, which every benchmark checks; every integer stays below 2^29,
// where the machine's 30-bit integers and both Luas' numbers agree. LuaJIT's C functions carry
// the same names as Lua 5.4's, so it is not linked: its library is opened at run time and its
// functions are taken from it alone (its cases fail with a message where it is not installed).
// Read the medians of a run whose repetitions interleave, so that both machines see the same load:
//   script_vm_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/script/script_command.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "core/text/vrx_string.h"
#include "tools/script_assembler/script_assembler.h"

namespace {

constexpr int64_t kIterations = 1000000;
constexpr int64_t kModulus = 1000003;
constexpr int64_t kFibonacciOf = 25;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "script_vm_bench: %s\n", why.c_str());
  std::abort();
}

int64_t ExpectedLoop() {
  int64_t sum = 0;
  for (int64_t i = 0; i < kIterations; ++i) sum = (sum + i * 7) % kModulus;
  return sum;
}

int64_t Fibonacci(int64_t n) { return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2); }

int64_t ExpectedCalls() {
  int64_t sum = 0;
  for (int64_t i = 0; i < kIterations; ++i) sum = (sum + i) % kModulus;
  return sum;
}

// The lengths of the texts "chr" .. i, plus one for every even i, whose name matches.
int64_t ExpectedStrings() {
  int64_t total = 0;
  for (int64_t i = 0; i < kIterations; ++i) {
    total += 3 + static_cast<int64_t>(std::to_string(i).size());
    if (i % 2 == 0) ++total;
  }
  return total % kModulus;
}

int64_t ExpectedNative() {
  int64_t total = 0;
  for (int64_t i = 0; i < kIterations; ++i) total = (total + i * 3) % kModulus;
  return total;
}

// In every script below, a function's parameters sit above the end marker (offset 0), parameter
// 0 on top, and its locals follow; offsets are from the stack pointer at each instruction.
const char kScriptLoop[] = R"(function Loop
  param n
  push 0            ; i at 8
  push 0            ; sum at 12
loop:
  push_local -8     ; i
  push_local -16    ; n
  lt
  jump_if_false done
  push_local -4     ; sum
  push_local -12    ; i
  push 7
  mul
  add
  push 1000003
  mod
  pop_local -4      ; sum
  push_local -8     ; i
  push 1
  add
  pop_local -8      ; i
  jump loop
done:
  push_local -4
  pop_reg 1
  drop_values 3
  return
)";

const char kLuaLoop[] = R"(function loop(n)
  local i = 0
  local sum = 0
  while i < n do
    sum = (sum + i * 7) % 1000003
    i = i + 1
  end
  return sum
end
)";

// Same-script calls as compiled byte code makes them: the caller's function index and the
// return address, the arguments, ENTER; the callee drops its parameters and returns its result
// in register 1.
const char kScriptFibonacci[] = R"(function Fib
  param n
  push_local -4     ; n
  push 2
  lt
  jump_if_false recurse
  push_local -4
  pop_reg 1
  drop_values 1
  return
recurse:
  push fn:Fib
  push @first
  push_local -12    ; n
  push 1
  sub
  enter Fib
first:
  push_reg 1        ; fib(n - 1)
  push fn:Fib
  push @second
  push_local -16    ; n
  push 2
  sub
  enter Fib
second:
  push_reg 1        ; fib(n - 2)
  add
  pop_reg 1
  drop_values 1
  return
)";

const char kLuaFibonacci[] = R"(function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
)";

const char kScriptCalls[] = R"(function Calls
  param n
  push 0            ; i at 8
  push 0            ; sum at 12
loop:
  push_local -8     ; i
  push_local -16    ; n
  lt
  jump_if_false done
  push fn:Calls
  push @back
  push_local -16    ; i, parameter b
  push_local -16    ; sum, parameter a
  enter Step
back:
  push_reg 1
  pop_local -4      ; sum
  push_local -8
  push 1
  add
  pop_local -8
  jump loop
done:
  push_local -4
  pop_reg 1
  drop_values 3
  return
function Step
  param a
  param b
  push_local -4     ; a
  push_local -12    ; b
  add
  push 1000003
  mod
  pop_reg 1
  drop_values 2
  return
)";

const char kLuaCalls[] = R"(local function step(a, b)
  return (a + b) % 1000003
end
function calls(n)
  local sum = 0
  for i = 0, n - 1 do
    sum = step(sum, i)
  end
  return sum
end
)";

// Text building goes through a native command (group 0, command 0: the text of its arguments,
// answering its length), as the game's message and name commands do; names are compared with EQ.
const char kScriptStrings[] = R"(function Strings
  param n
  push 0            ; i at 8
  push 0            ; total at 12
  push "chr_alpha"  ; name at 16
loop:
  push_local -12    ; i
  push_local -20    ; n
  lt
  jump_if_false done
  push "chr"
  push_local -16    ; i
  command 0 0 2
  drop_values 2
  push_local -8     ; total
  push_reg 0
  add
  pop_local -8
  push_local -4     ; name
  push "chr_alpha"
  eq
  push_local -16    ; i
  push 2
  mod
  push 0
  eq
  logical_and
  push_local -12    ; total
  add
  push 1000003
  mod
  pop_local -8
  push_local -4     ; the name alternates
  push "chr_alpha"
  eq
  jump_if_false other
  push "chr_alphb"
  pop_local -4
  jump next
other:
  push "chr_alpha"
  pop_local -4
next:
  push_local -12
  push 1
  add
  pop_local -12
  jump loop
done:
  push_local -8
  pop_reg 1
  drop_values 4
  return
)";

const char kLuaStrings[] = R"(function strings(n)
  local total = 0
  local name = "chr_alpha"
  for i = 0, n - 1 do
    local text = "chr" .. i
    total = total + #text
    if name == "chr_alpha" and i % 2 == 0 then total = total + 1 end
    total = total % 1000003
    if name == "chr_alpha" then name = "chr_alphb" else name = "chr_alpha" end
  end
  return total
end
)";

const char kScriptNative[] = R"(function Native
  param n
  push 0            ; i at 8
loop:
  push_local -4     ; i
  push_local -12    ; n
  lt
  jump_if_false done
  push_local -4
  command 0 1 1
  drop_values 1
  push_local -4
  push 1
  add
  pop_local -4
  jump loop
done:
  push_reg 0
  pop_reg 1
  drop_values 2
  return
)";

const char kLuaNative[] = R"(function native(n)
  local total = 0
  for i = 0, n - 1 do
    total = accumulate(i)
  end
  return total
end
)";

class BenchThread : public vrx::script::Thread {
 public:
  bool CallScript(const char*, const char*, uint32_t) override { return false; }
};

// Group 0: command 0 builds the text of its arguments, the first pushed (the deepest) first, and
// answers its length; command 1 adds three times its argument to a running total and answers it.
class BenchGroup : public vrx::script::command::Command<BenchGroup, BenchThread, 2> {
 public:
  BenchGroup() {
    SetHandler(0, &BenchGroup::BuildText, vrx::script::command::CommandFlag::kNormal);
    SetHandler(1, &BenchGroup::Accumulate, vrx::script::command::CommandFlag::kNormal);
  }

 void Reset() { total_ = 0; }

 private:
  void BuildText(BenchThread* thread) {
    text_ = "";
    for (uint32_t k = thread->GetArgCount(); k > 0; --k) thread->AppendValueText(thread->GetArg(k), text_);
    thread->SetResultInt(static_cast<int32_t>(text_.GetLength()));
  }
  void Accumulate(BenchThread* thread) {
    total_ = (total_ + int64_t{thread->GetArgInt(1)} * 3) % kModulus;
    thread->SetResultInt(static_cast<int32_t>(total_));
  }

  vrx::StaticString<4096> text_;
  int64_t total_ = 0;
};

int gLuaTotal = 0;

int LuaAccumulate(lua_State* lua) {
  gLuaTotal = static_cast<int>((gLuaTotal + lua_tointeger(lua, 1) * 3) % kModulus);
  lua_pushinteger(lua, gLuaTotal);
  return 1;
}

// The part of LuaJIT's C API the runs use (Lua 5.1's), taken from its own library.
struct LuaJit {
  using State = struct LuaJitState;
  using CFunction = int (*)(State*);
  static constexpr int kGlobalsIndex = -10002;  // LUA_GLOBALSINDEX of Lua 5.1
  static constexpr int kEngineOff = 0;          // LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF

  bool loaded = false;
  State* (*newState)() = nullptr;
  void (*openLibs)(State*) = nullptr;
  void (*pushCClosure)(State*, CFunction, int) = nullptr;
  void (*setField)(State*, int, const char*) = nullptr;
  void (*getField)(State*, int, const char*) = nullptr;
  int (*loadString)(State*, const char*) = nullptr;
  int (*pcall)(State*, int, int, int) = nullptr;
  void (*pushInteger)(State*, std::ptrdiff_t) = nullptr;
  std::ptrdiff_t (*toInteger)(State*, int) = nullptr;
  const char* (*toLString)(State*, int, std::size_t*) = nullptr;
  void (*setTop)(State*, int) = nullptr;
  void (*close)(State*) = nullptr;
  int (*setMode)(State*, int, int) = nullptr;

  template <typename Function>
  static bool Take(void* library, const char* name, Function* out) {
    *out = reinterpret_cast<Function>(dlsym(library, name));
    return *out != nullptr;
  }

  static LuaJit& Get() {
    static LuaJit jit = [] {
      LuaJit opened;
      void* library = dlopen("libluajit-5.1.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
      opened.loaded = library != nullptr && Take(library, "luaL_newstate", &opened.newState) &&
                      Take(library, "luaL_openlibs", &opened.openLibs) &&
                      Take(library, "lua_pushcclosure", &opened.pushCClosure) &&
                      Take(library, "lua_setfield", &opened.setField) &&
                      Take(library, "lua_getfield", &opened.getField) &&
                      Take(library, "luaL_loadstring", &opened.loadString) &&
                      Take(library, "lua_pcall", &opened.pcall) &&
                      Take(library, "lua_pushinteger", &opened.pushInteger) &&
                      Take(library, "lua_tointeger", &opened.toInteger) &&
                      Take(library, "lua_tolstring", &opened.toLString) &&
                      Take(library, "lua_settop", &opened.setTop) && Take(library, "lua_close", &opened.close) &&
                      Take(library, "luaJIT_setmode", &opened.setMode);
      return opened;
    }();
    return jit;
  }
};

int gLuaJitTotal = 0;

int LuaJitAccumulate(LuaJit::State* lua) {
  const LuaJit& jit = LuaJit::Get();
  gLuaJitTotal = static_cast<int>((gLuaJitTotal + jit.toInteger(lua, 1) * 3) % kModulus);
  jit.pushInteger(lua, gLuaJitTotal);
  return 1;
}

// Runs `text`'s first function with argument `argument` once per iteration and checks register 1.
void RunScript(benchmark::State& state, const char* text, int64_t argument, int64_t expected, int64_t items) {
  tools::script::ScriptAssembler assembler;
  tools::script::ScriptImage image;
  std::string error;
  if (!tools::script::AssembleText(text, &assembler, &error) || !assembler.Build(&image, &error)) Fail(error);
  vrx::script::Script script;
  if (!script.Setup(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), "bench")) Fail("setup");
  BenchThread thread;
  BenchGroup group;
  vrx::script::command::CommandBase* const groups[] = {&group};
  thread.SetCommandGroups(groups, 1);
  const uint32_t n = vrx::script::Value::FromInt(static_cast<int32_t>(argument)).GetWord();
  for (auto _ : state) {
    group.Reset();
    thread.Call(&script, 0, &n, 1);
    if (thread.GetRunState() != 0) Fail("the script did not end");
    if (vrx::script::Value(thread.GetRegister(1)).AsInt() != expected) Fail("wrong script result");
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// Runs the Lua global function `function` of `text` the same way.
void RunLua(benchmark::State& state, const char* text, const char* function, int64_t argument, int64_t expected,
            int64_t items) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  lua_register(lua, "accumulate", LuaAccumulate);
  if (luaL_dostring(lua, text) != LUA_OK) Fail(lua_tostring(lua, -1));
  for (auto _ : state) {
    gLuaTotal = 0;
    lua_getglobal(lua, function);
    lua_pushinteger(lua, argument);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) Fail(lua_tostring(lua, -1));
    const int64_t result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    if (result != expected) Fail(std::string("wrong Lua result of ") + function);
  }
  lua_close(lua);
  state.SetItemsProcessed(state.iterations() * items);
}

// Runs the same Lua function on LuaJIT's interpreter.
void RunLuaJit(benchmark::State& state, const char* text, const char* function, int64_t argument, int64_t expected,
               int64_t items) {
  const LuaJit& jit = LuaJit::Get();
  if (!jit.loaded) {
    state.SkipWithError("LuaJIT 2.1 (libluajit-5.1.so.2) is not installed");
    return;
  }
  LuaJit::State* lua = jit.newState();
  jit.openLibs(lua);
  if (jit.setMode(lua, 0, LuaJit::kEngineOff) == 0) Fail("LuaJIT's compiler cannot be turned off");
  jit.pushCClosure(lua, LuaJitAccumulate, 0);
  jit.setField(lua, LuaJit::kGlobalsIndex, "accumulate");
  if (jit.loadString(lua, text) != 0 || jit.pcall(lua, 0, 0, 0) != 0) Fail(jit.toLString(lua, -1, nullptr));
  for (auto _ : state) {
    gLuaJitTotal = 0;
    jit.getField(lua, LuaJit::kGlobalsIndex, function);
    jit.pushInteger(lua, argument);
    if (jit.pcall(lua, 1, 1, 0) != 0) Fail(jit.toLString(lua, -1, nullptr));
    const int64_t result = jit.toInteger(lua, -1);
    jit.setTop(lua, -2);
    if (result != expected) Fail(std::string("wrong LuaJIT result of ") + function);
  }
  jit.close(lua);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_ScriptVmLoop(benchmark::State& state) {
  RunScript(state, kScriptLoop, kIterations, ExpectedLoop(), kIterations);
}
void BM_LuaLoop(benchmark::State& state) { RunLua(state, kLuaLoop, "loop", kIterations, ExpectedLoop(), kIterations); }

void BM_ScriptVmRecursiveCalls(benchmark::State& state) {
  RunScript(state, kScriptFibonacci, kFibonacciOf, Fibonacci(kFibonacciOf), 1);
}
void BM_LuaRecursiveCalls(benchmark::State& state) {
  RunLua(state, kLuaFibonacci, "fib", kFibonacciOf, Fibonacci(kFibonacciOf), 1);
}

void BM_ScriptVmSmallCalls(benchmark::State& state) {
  RunScript(state, kScriptCalls, kIterations, ExpectedCalls(), kIterations);
}
void BM_LuaSmallCalls(benchmark::State& state) {
  RunLua(state, kLuaCalls, "calls", kIterations, ExpectedCalls(), kIterations);
}

void BM_ScriptVmStrings(benchmark::State& state) {
  RunScript(state, kScriptStrings, kIterations, ExpectedStrings(), kIterations);
}
void BM_LuaStrings(benchmark::State& state) {
  RunLua(state, kLuaStrings, "strings", kIterations, ExpectedStrings(), kIterations);
}

void BM_ScriptVmNativeCommands(benchmark::State& state) {
  RunScript(state, kScriptNative, kIterations, ExpectedNative(), kIterations);
}
void BM_LuaNativeCommands(benchmark::State& state) {
  RunLua(state, kLuaNative, "native", kIterations, ExpectedNative(), kIterations);
}
void BM_LuaJitLoop(benchmark::State& state) {
  RunLuaJit(state, kLuaLoop, "loop", kIterations, ExpectedLoop(), kIterations);
}
void BM_LuaJitRecursiveCalls(benchmark::State& state) {
  RunLuaJit(state, kLuaFibonacci, "fib", kFibonacciOf, Fibonacci(kFibonacciOf), 1);
}
void BM_LuaJitSmallCalls(benchmark::State& state) {
  RunLuaJit(state, kLuaCalls, "calls", kIterations, ExpectedCalls(), kIterations);
}
void BM_LuaJitStrings(benchmark::State& state) {
  RunLuaJit(state, kLuaStrings, "strings", kIterations, ExpectedStrings(), kIterations);
}
void BM_LuaJitNativeCommands(benchmark::State& state) {
  RunLuaJit(state, kLuaNative, "native", kIterations, ExpectedNative(), kIterations);
}

BENCHMARK(BM_ScriptVmLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptVmRecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaRecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitRecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptVmSmallCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaSmallCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitSmallCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptVmStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptVmNativeCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaNativeCommands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaJitNativeCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
