// Set-up of the battle command tests that run one command of group 13 on a script thread: the
// action fixture's battle with a field map where chr ids find the listed charas, and the threads
// the commands ran on, each with register 0 preset so that a command storing nothing shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace battleflow_test {

class CommandBtlFixture : public ActionFixture {
 protected:
  // Register 0 before a command runs: a command that stores no result leaves it.
  static constexpr int32_t kNoResult = 77;

  void SetUp() override {
    ActionFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
  }
  void TearDown() override {
    threads_.clear();
    field_->charas.RemoveAll();
    tenvo::battle::InstallFlowLink(nullptr);
    ActionFixture::TearDown();
  }

  // A listed chara of the row on the field, where chr ids find it, its status of the same chr id.
  Chara* Listed(uint32_t chrId, uint32_t kind, const std::string& row = "Mob") {
    Chara* chara = MakeActing(chrId, row, kind);
    StatusOf(chara).chrId = chrId;
    field_->charas.PushBack(chara->actor);
    return chara;
  }
  // Runs command 13 `index` with the arguments on a new thread of `owner` (a script whose command
  // stands on line 42); the thread lives until the test ends.
  tenvo::script::Thread* Run(tenvo::chara::Actor* owner, uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script = AssembleScript(Function("Main", "  line 42\n" + Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetRegister(0, vrx::script::Value::FromInt(kNoResult));
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // The integer the command stored (kNoResult when it stored none).
  int32_t Result(uint32_t index, const std::vector<std::string>& arguments, tenvo::chara::Actor* owner = nullptr) {
    return vrx::script::Value(Run(owner, index, arguments)->GetRegister(0)).GetInt();
  }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

}  // namespace battleflow_test
