// Shared pieces of the script tests: scripts built with the assembler over an image block of
// exactly their size (so that the address sanitizer catches any read past it), a thread whose
// calls into other files resolve against the scripts a test names, a command group whose handlers
// the test gives, and the texts of logged messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script_command.h"
#include "core/script/script_file.h"
#include "core/script/script_messages.h"
#include "core/script/script_thread.h"
#include "core/text/vrx_format.h"
#include "support/output_capture.h"
#include "tools/script_assembler/script_assembler.h"

namespace script_test {

namespace asm_ = tools::script;
using vrx::script::Opcode;
using vrx::script::Value;

// A script object over its own copy of an assembled image.
struct LoadedScript {
  std::unique_ptr<uint8_t[]> image;
  uint32_t size = 0;
  asm_::ScriptImage built;
  vrx::script::Script script;
  bool setUp = false;

  uint32_t Label(const std::string& name) const { return built.labels.at(name); }
};

inline std::unique_ptr<LoadedScript> Load(const asm_::ScriptAssembler& assembler, const char* name = "test",
                                          const asm_::ScriptFaults& faults = {}) {
  auto loaded = std::make_unique<LoadedScript>();
  std::string error;
  EXPECT_TRUE(assembler.Build(&loaded->built, &error, faults)) << error;
  loaded->size = static_cast<uint32_t>(loaded->built.bytes.size());
  loaded->image.reset(new uint8_t[loaded->size]);
  if (loaded->size != 0) std::memcpy(loaded->image.get(), loaded->built.bytes.data(), loaded->size);
  loaded->setUp = loaded->script.Setup(loaded->image.get(), loaded->size, name);
  return loaded;
}

// A thread whose CallScript enters the named function of a script the test registered, and that
// counts the ends of its runs.
class TestThread : public vrx::script::Thread {
 public:
  using Thread::Thread;

  bool CallScript(const char* file, const char* function, uint32_t argc) override {
    scriptCalls.push_back(std::string(file) + "." + function);
    const auto found = files.find(file);
    if (found == files.end()) return false;
    return CallFromScript(found->second, function, argc);
  }
  void OnEnd() override { ++ends; }

  // Values pushed below the current stack pointer, top first.
  uint32_t Top(int32_t depth = 0) const { return GetStackWord(GetStackPointer() - 4 * (depth + 1)); }

  std::map<std::string, vrx::script::Script*> files;
  std::vector<std::string> scriptCalls;
  int ends = 0;
};

// A command group of `count` entries with the handlers and flag words a test sets.
class TestGroup : public vrx::script::command::CommandBase {
 public:
  using Handler = std::function<void(vrx::script::Thread*)>;

  explicit TestGroup(uint32_t count) : handlers_(count), flags_(count, 1u) {}

  void Set(uint32_t index, Handler handler, uint32_t flags = 1u) {
    handlers_[index] = std::move(handler);
    flags_[index] = flags;
  }

  bool Execute(vrx::script::Thread* thread, uint32_t index) override {
    if (index >= handlers_.size() || !handlers_[index]) return false;
    ++executed;
    handlers_[index](thread);
    return true;
  }
  uint32_t FindUnusedIndex() override {
    for (uint32_t i = 0; i < handlers_.size(); ++i) {
      if (!handlers_[i]) return i;
    }
    return 0xFFFFFFFFu;
  }
  uint32_t GetFlags(uint32_t index) override { return index < flags_.size() ? flags_[index] : 0u; }
  uint32_t AddFlags(uint32_t index, uint32_t bits) override {
    if (index < flags_.size()) flags_[index] |= bits;
    return index;
  }

  int executed = 0;

 private:
  std::vector<Handler> handlers_;
  std::vector<uint32_t> flags_;
};

// A message as the log prints it: the formatted text and a newline.
inline std::string Logged(const char* format, ...) VRX_PRINTF_FORMAT(1, 2);
inline std::string Logged(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vrx::FormatTextV(text, sizeof(text), format, args);
  va_end(args);
  return std::string(text) + "\n";
}

inline uint32_t IntWord(int32_t v) { return Value::FromInt(v).GetWord(); }
inline uint32_t FloatWord(float v) { return Value::FromFloat(v).GetWord(); }

}  // namespace script_test
