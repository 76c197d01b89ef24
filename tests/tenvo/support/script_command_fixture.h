// Set-up of the command tests. CommandFixture, for the item, game-state, quest and save-data
// commands: the item fixture's tables, save data and item manager, with the script, UI, quest and
// achievement managers, and a way to run one command from a script and to run its thread again
// while it waits. CharaCommandFixture, for the character commands: charas of the field bench by
// chr id, commands run from assembled scripts (asynchronously when asked), register 0 decoded, the
// script errors kept, and frames that step the bench and the waiting threads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_command.h"
#include "core/script/script_value.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/item_fixture.h"
#include "notemenu/notemenu_command_quest.h"
#include "notemenu/notemenu_quest_manager.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/manager/ui_manager.h"

namespace script_test {

// Function Main: pushes the arguments (texts of the assembler; the first is pushed last), runs
// `command group index` with them, drops them and runs `after`.
inline std::string CommandScriptText(uint32_t group, uint32_t index, const std::vector<std::string>& arguments,
                                     const std::string& after = "") {
  std::string body;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
  body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " + std::to_string(arguments.size()) +
          "\n";
  body += "  drop_values " + std::to_string(arguments.size()) + "\n" + after;
  return "function Main\n" + body + "  return\n";
}

class CommandFixture : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    tenvo::ui::Manager::SetInstance(&ui_);
    tenvo::quest::Manager::SetInstance(quests_.get());
    tenvo::achievement::Manager::SetInstance(&achievements_);
    achievements_.links.questBook = []() -> const tenvo::quest::QuestBook* {
      return &tenvo::quest::Manager::GetInstance()->quests;
    };
    achievements_.Initialize();
    tenvo::achievement::Manager::ConnectSaveData(*save_);
    for (uint32_t id = 0; id < tenvo::script::kCommandGroupCount; ++id) {
      // The quest group sits with the notebook, as the application registers it.
      groupObjects_.emplace_back(id == tenvo::script::CommandQuest::kGroupId ? new tenvo::script::CommandQuest
                                                                             : tenvo::script::CreateCommandGroup(id));
      groups_[id] = groupObjects_.back().get();
    }
  }
  void TearDown() override {
    threads_.clear();
    // The field's charas give their script threads back to the script manager: the field goes
    // first.
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    tenvo::achievement::Manager::SetInstance(nullptr);
    tenvo::quest::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    scripts_.reset();
    ItemFixture::TearDown();
  }

  // Starts a thread on `command group index` with the arguments (the first is pushed last), with
  // register 0 at 77 and `after` run once the command has finished; answers the thread.
  tenvo::script::Thread* Start(uint32_t group, uint32_t index, const std::vector<std::string>& arguments,
                               const std::string& after = "") {
    static int counter = 0;
    const std::string name = "t/command" + std::to_string(counter++);
    WriteText(name, CommandScriptText(group, index, arguments, after));
    vrx::script::Script* script = scripts_->LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test"));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, vrx::script::Value::FromInt(77));
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  // Runs the command and answers register 0.
  vrx::script::Value Call(uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    return vrx::script::Value(Start(group, index, arguments)->GetRegister(0));
  }
  int32_t Int(uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    return Call(group, index, arguments).GetInt();
  }
  static bool IsWaiting(const tenvo::script::Thread* thread) {
    return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
  }

  std::unique_ptr<tenvo::script::Manager> scripts_;
  tenvo::ui::Manager ui_;
  std::unique_ptr<tenvo::quest::Manager> quests_ = std::make_unique<tenvo::quest::Manager>();
  tenvo::achievement::Manager achievements_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};

 private:
  std::vector<std::unique_ptr<vrx::script::command::CommandBase>> groupObjects_;
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

// How CharaCommandFixture runs a command.
struct CharaRunOptions {
  tenvo::chara::Actor* owner = nullptr;  // the thread's owner (CHR_SELF)
  bool async = false;                    // the loading thread's command mask: flag-2 commands only
  uint32_t group = 1;                    // the character group
};

class CharaCommandFixture : public field_bench::FieldBench {
 protected:
  // Register 0 before every command the fixture starts.
  static constexpr int32_t kUntouched = 77;

  using RunOptions = CharaRunOptions;

  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    // The field in play, so that a frame steps the charas and runs their script threads.
    EnterField();
  }
  void TearDown() override {
    threads_.clear();
    FieldBench::TearDown();
  }

  // Declares and makes the charas, each found by its chr id from then on.
  void Make(const std::vector<field_bench::CharaDecl>& decls) {
    for (tenvo::chara::Actor* chara : MakeCharas(decls)) {
      if (chara != nullptr) charas_[chara->chrId] = chara;
    }
  }
  tenvo::chara::Actor& Chara(uint32_t chrId) { return *charas_.at(chrId); }

  // Runs `command group index` with the arguments on a new thread of the fixture and answers it;
  // a waiting command leaves it waiting for Frames.
  tenvo::script::Thread* Start(uint32_t index, const std::vector<std::string>& arguments,
                               const RunOptions& options = {}) {
    vrx::script::Script* script = AssembleScript(CommandScriptText(options.group, index, arguments));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", options.owner));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetRegister(0, vrx::script::Value::FromInt(kUntouched));
    if (options.async) thread->SetCommandMask(vrx::script::command::CommandFlag::kAsync);
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }

  // Register 0 decoded.
  static vrx::script::Value Result(const tenvo::script::Thread* thread) {
    return vrx::script::Value(thread->GetRegister(0));
  }
  static bool Untouched(const tenvo::script::Thread* thread) {
    const vrx::script::Value value = Result(thread);
    return value.IsInt() && value.GetInt() == kUntouched;
  }
  static bool Waiting(const tenvo::script::Thread* thread) { return tenvo::script::IsWaiting(thread); }
  static bool Finished(const tenvo::script::Thread* thread) { return thread->GetRunState() == 0; }

  // Frames of the bench, each followed by a run of every thread the fixture started.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      Step();
      for (const auto& thread : threads_) thread->Update(field_bench::kFrame);
    }
  }

  std::map<uint32_t, tenvo::chara::Actor*> charas_;

 private:
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

}  // namespace script_test
