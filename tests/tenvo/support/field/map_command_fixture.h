// Set-up of the map command tests: a field map with a field scene, a script manager and the data
// tables, and a runner that starts `command 11 index` on a fresh thread with the given arguments.
// Register 1 becomes 99 when the script goes on past the command, so a test can tell a thread the
// command ended from one that carried on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script_thread.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_file_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace map_test {

using tenvo::script::Thread;
using vrx::script::ThreadState;
using vrx::script::Value;

class MapCommandFixture : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    tables_ = std::make_unique<tenvo::datatable::Manager>();
    tenvo::datatable::Manager::SetInstance(tables_.get());
    tables_->CreateHolders();
    scene_ = new tenvo::fieldmap::Scene();
    scene_->Setup();
    field_->SetScene(scene_);
    groups_[11] = &map_;
  }
  void TearDown() override {
    threads_.clear();
    tenvo::datatable::Manager::SetInstance(nullptr);
    tables_.reset();
    tenvo::script::Manager::SetInstance(nullptr);
    scripts_.reset();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  // Starts `command 11 index` with the arguments (the first argument is pushed last) and runs the
  // thread to its first stop. `globals` names globals the arguments may refer to.
  Thread* Start(uint32_t index, const std::vector<std::string>& arguments, const std::string& globals = "") {
    static int counter = 0;
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command 11 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n";
    body += "  push 99\n  pop_reg 1\n";
    const std::string name = "t/map" + std::to_string(counter++);
    WriteText(name, globals + "function Main\n" + body + "  return\n");
    vrx::script::Script* script = scripts_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, Value::FromInt(kUnset));
    thread->object = threadObject_;
    thread->owner = threadOwner_;
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  Value Call(uint32_t index, const std::vector<std::string>& arguments) {
    return Value(Start(index, arguments)->GetRegister(0));
  }
  static bool Waiting(const Thread* thread) { return (thread->GetRunState() & ThreadState::kCommandWait) != 0; }
  // The script went on past the command.
  static bool WentOn(const Thread* thread) { return Value(thread->GetRegister(1)).GetInt() == 99; }
  static bool Ended(const Thread* thread) { return thread->GetRunState() == 0 && !WentOn(thread); }

  // Loads a holder with a one-section table file of the rows; each load is a new file.
  void LoadHolder(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<table_test::Row>& rows) {
    static int files = 0;
    const std::vector<uint8_t> bytes = table_test::TableBytes({{section, rowSize, rows, {}}});
    const std::string path = "table/t_map_" + std::to_string(++files) + ".tbl";
    std::filesystem::create_directories("table");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tables_->GetHolder(holder)->Load(path.c_str());
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<tenvo::script::Manager> scripts_;
  std::unique_ptr<tenvo::datatable::Manager> tables_;
  static constexpr int32_t kUnset = 77;  // register 0 before the command
  tenvo::fieldmap::Scene* scene_ = nullptr;  // owned by field_
  tenvo::fieldmap::ObjectActor* threadObject_ = nullptr;
  tenvo::chara::Actor* threadOwner_ = nullptr;  // the character of ChrId::kSelf
  tenvo::script::CommandMap map_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;
};

}  // namespace map_test
