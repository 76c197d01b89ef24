// A tight arithmetic loop of a million iterations in the script virtual machine, beside the same
// loop in Lua 5.4 as a reference. Both compute sum = (sum + i * 7) % 1000003 for i below the
// count with a while loop over locals; the results stay below 2^29, so both agree, and each
// benchmark checks its answer.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "tools/script_assembler/script_assembler.h"

namespace {

constexpr int64_t kIterations = 1000000;

int64_t Expected() {
  int64_t sum = 0;
  for (int64_t i = 0; i < kIterations; ++i) sum = (sum + i * 7) % 1000003;
  return sum;
}

// The parameter n sits above the end marker at offset 4; the locals i and sum follow it.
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

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "script_vm_bench: %s\n", why.c_str());
  std::abort();
}

class BenchThread : public vrx::script::Thread {
 public:
  bool CallScript(const char*, const char*, uint32_t) override { return false; }
};

void BM_ScriptVmLoop(benchmark::State& state) {
  tools::script::ScriptAssembler assembler;
  tools::script::ScriptImage image;
  std::string error;
  if (!tools::script::AssembleText(kScriptLoop, &assembler, &error) || !assembler.Build(&image, &error)) Fail(error);
  vrx::script::Script script;
  if (!script.Setup(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()), "bench")) Fail("setup");
  BenchThread thread;
  const uint32_t n = vrx::script::Value::FromInt(static_cast<int32_t>(kIterations)).GetWord();
  for (auto _ : state) {
    thread.Call(&script, 0, &n, 1);
    benchmark::DoNotOptimize(thread.GetRegister(1));
  }
  if (vrx::script::Value(thread.GetRegister(1)).AsInt() != Expected()) Fail("wrong script result");
  state.SetItemsProcessed(state.iterations() * kIterations);
}

void BM_LuaLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, kLuaLoop) != LUA_OK) Fail(lua_tostring(lua, -1));
  int64_t result = 0;
  for (auto _ : state) {
    lua_getglobal(lua, "loop");
    lua_pushinteger(lua, kIterations);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) Fail(lua_tostring(lua, -1));
    result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    benchmark::DoNotOptimize(result);
  }
  lua_close(lua);
  if (result != Expected()) Fail("wrong Lua result");
  state.SetItemsProcessed(state.iterations() * kIterations);
}

BENCHMARK(BM_ScriptVmLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
