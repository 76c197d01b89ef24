// Random bytes as a "#scp" script file: Setup checks its tables, every function and call record
// is read back, and the first function runs on a 512-byte stack for a bounded number of
// instructions, with commands that read their arguments, write results and out-arguments and
// wait, and calls into other files that land in the same script. Nothing may be read or written
// outside the image or the stack (the sanitizers watch both: the image is libFuzzer's block of
// exactly the input's size, the stack a block of its own).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/script/script_command.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using vrx::script::Value;

constexpr uint32_t kInstructionLimit = 4096;
constexpr int kRuns = 8;
constexpr int32_t kStackSize = 512;

// Texts the script hands out lie inside its image, or are the empty string.
void RequireInside(const vrx::script::Script& script, const char* text) {
  if (*text == '\0') return;
  const auto* image = reinterpret_cast<const char*>(script.GetImage());
  Require(text >= image && text + std::strlen(text) < image + script.GetImageSize());
}

// Every command group: reads each argument in every form, writes register 0 and an
// out-argument, and waits for one run every few calls.
class FuzzGroup : public vrx::script::command::CommandBase {
 public:
  bool Execute(vrx::script::Thread* thread, uint32_t index) override {
    const uint32_t count = thread->GetArgCount();
    for (uint32_t k = 1; k <= count + 1; ++k) {
      thread->GetArgInt(k);
      thread->GetArgFloat(k);
      if (thread->GetScript() != nullptr) RequireInside(*thread->GetScript(), thread->GetArgString(k));
    }
    if (count != 0) thread->SetOutArg(index % count, Value::FromInt(static_cast<int32_t>(index)));
    thread->SetResultInt(static_cast<int32_t>(count));
    if (++calls_ % 3 == 0) {
      thread->AddRunState(vrx::script::ThreadState::kCommandWait);
    } else {
      thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
    }
    return true;
  }
  uint32_t FindUnusedIndex() override { return 0xFFFFFFFFu; }
  uint32_t GetFlags(uint32_t index) override { return index & 3u; }
  uint32_t AddFlags(uint32_t index, uint32_t) override { return index; }

 private:
  uint32_t calls_ = 0;
};

// Calls into another file land in the script under test, whatever file they name.
class FuzzThread : public vrx::script::Thread {
 public:
  FuzzThread(void* stack, int32_t capacity, vrx::script::Script* script) : Thread(stack, capacity), script_(script) {}
  bool CallScript(const char* file, const char* function, uint32_t argc) override {
    RequireInside(*script_, file);
    RequireInside(*script_, function);
    return CallFromScript(script_, function, argc);
  }

 private:
  vrx::script::Script* script_;
};

void ReadTables(const vrx::script::Script& script) {
  for (uint32_t i = 0; i < script.GetFunctionCount(); ++i) {
    vrx::script::FunctionInfo function;
    Require(script.GetFunction(i, &function));
    const char* name = script.GetFunctionName(i);
    RequireInside(script, name);
    script.FindFunctionIndex(name);
    for (uint32_t j = 0; j <= function.defaultCount; ++j) script.GetDefault(function, j);
    script.HasOutParameter(function);
    vrx::script::CallRecord record;
    for (uint32_t r = 0; r < function.callRecordCount && r < 64; ++r) {
      Require(script.GetCallRecord(function, r, &record));
      vrx::script::CallArgument argument;
      for (uint32_t a = 0; a < record.argumentCount && a < 64; ++a) {
        Require(script.GetCallArgument(record, a, &argument));
        RequireInside(script, script.GetText(Value(argument.value)));
      }
    }
  }
  vrx::script::GlobalInfo global;
  for (uint32_t i = 0; i < script.GetGlobalCount(); ++i) {
    Require(script.GetGlobal(i, &global));
    RequireInside(script, script.GetText(Value(global.name)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  vrx::script::Script script;
  const bool bound = script.Setup(data, static_cast<uint32_t>(size), "fuzz");
  Require(bound || (script.GetFunctionCount() == 0 && script.GetGlobalCount() == 0));
  ReadTables(script);
  if (script.GetFunctionCount() == 0) return 0;

  void* stack = std::malloc(kStackSize);
  FuzzGroup group;
  vrx::script::command::CommandBase* groups[4] = {&group, nullptr, &group, &group};
  {
    FuzzThread thread(stack, kStackSize, &script);
    thread.SetCommandGroups(groups, 4);
    thread.SetInstructionLimit(kInstructionLimit);
    const uint32_t arguments[3] = {Value::FromInt(3).GetWord(), Value::FromFloat(0.5f).GetWord(), 0xC0000014u};
    thread.Call(&script, 0, arguments, static_cast<uint32_t>(size % 4));
    for (int run = 0; run < kRuns && thread.GetRunState() != 0; ++run) {
      Require(thread.GetStackPointer() >= 0 && thread.GetStackPointer() <= kStackSize);
      thread.Run(1.0f / 30.0f);
    }
    Require(thread.GetStackPointer() >= 0 && thread.GetStackPointer() <= kStackSize);
    if (thread.GetScript() != nullptr) RequireInside(*thread.GetScript(), thread.GetCurrentFunctionName());
  }
  std::free(stack);
  return 0;
}
