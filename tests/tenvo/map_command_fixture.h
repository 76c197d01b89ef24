// Set-up of the map command tests: a field map manager with a field scene set up (its default
// environment and the working ones), the script manager and the map group, and a call helper that
// runs one map command from an assembled script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_scene.h"
#include "script/script_command_groups.h"
#include "script/script_manager.h"
#include "script_file_fixture.h"

namespace map_test {

class MapCommandFixture : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    scene_ = new tenvo::fieldmap::Scene();
    scene_->Setup();
    field_->SetScene(scene_);
    manager_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(manager_.get());
    groups_[11] = &map_;
  }
  void TearDown() override {
    threads_.clear();
    tenvo::script::Manager::SetInstance(nullptr);
    manager_.reset();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  // Runs `command 11 index` once with the arguments (script literals, the first pushed last) on
  // a new thread whose register 0 starts at the string "unset", and answers the thread.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments) {
    static int counter = 0;
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command 11 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n";
    const std::string name = "t/map" + std::to_string(counter++);
    WriteText(name, "function Main\n" + body + "  return\n");
    vrx::script::Script* script = manager_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test"));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, vrx::script::Value::FromInt(kUnset));
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  vrx::script::Value Result(uint32_t index, const std::vector<std::string>& arguments) {
    return vrx::script::Value(Run(index, arguments)->GetRegister(0));
  }

  static constexpr int32_t kUnset = 777;
  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  tenvo::fieldmap::Scene* scene_ = nullptr;  // owned by field_
  std::unique_ptr<tenvo::script::Manager> manager_;
  tenvo::script::CommandMap map_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

}  // namespace map_test
