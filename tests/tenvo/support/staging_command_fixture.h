// Set-up of the staging command tests (camera, screen, fade and movie groups): the field bench on
// its flat map, and a runner that starts one command of a group from a script on a fresh thread,
// kept so that a waiting command can be run again. Register 1 becomes 99 once the script goes on
// past the command, register 0 starts at kUnset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script_thread.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/field/field_bench.h"

namespace staging_test {

class StagingCommandFixture : public field_bench::FieldBench {
 protected:
  static constexpr int32_t kUnset = 77;

  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
  }
  void TearDown() override {
    threads_.clear();
    FieldBench::TearDown();
  }

  // Starts `command group index` with the arguments (script literals, pushed last to first) on a
  // thread owned by `owner` and runs it to its first stop; `prelude` (global declarations) goes
  // before the function.
  tenvo::script::Thread* Start(uint32_t group, uint32_t index, const std::vector<std::string>& arguments,
                               tenvo::chara::Actor* owner = nullptr, const std::string& prelude = "") {
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " +
            std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n  push 99\n  pop_reg 1\n  return\n";
    vrx::script::Script* script = AssembleScript(prelude + "function Main\n" + body);
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->owner = owner;
    thread->SetRegister(0, vrx::script::Value::FromInt(kUnset));
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // Register 0 after the command.
  vrx::script::Value Result(uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    return vrx::script::Value(Start(group, index, arguments)->GetRegister(0));
  }
  static bool Waiting(const tenvo::script::Thread* thread) {
    return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
  }
  static bool WentOn(const tenvo::script::Thread* thread) {
    return vrx::script::Value(thread->GetRegister(1)).GetInt() == 99;
  }

 private:
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

}  // namespace staging_test
