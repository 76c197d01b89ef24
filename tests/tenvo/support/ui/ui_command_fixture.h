// Set-up of the UI command tests over the game tests' set-up (resource cache with textures, the
// framework's and the game's UI managers, scripts, field map, data tables): the data tables load
// tables the tests write, an off-screen renderer and a mini-game manager are published, and
// commands of the five UI groups run from small assembled scripts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tenvo/support/game_fixture.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "minigame/minigame_command.h"
#include "minigame/minigame_manager.h"
#include "script/manager/script_command_groups.h"
#include "shop/shop_command_shop.h"
#include "tools/script_assembler/script_assembler.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_test {

using table_test::Row;
using table_test::Section;
using tenvo::script::Thread;
using vrx::script::Value;

class UiCommandFixture : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
    tenvo::graphics::OffScreenRenderer::SetInstance(&renderer_);
    tenvo::minigame::Manager::SetInstance(&games_);
    groups_[15] = &menu_;
    groups_[18] = &portrait_;
    groups_[22] = &ui_commands_;
    groups_[25] = &shop_;
    groups_[26] = &minigame_;
  }
  void DestroyGameObjects() override {
    threads_.clear();
    gameUi_.DestroyStaging();
    tenvo::minigame::Manager::SetInstance(nullptr);
    tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
    for (uint32_t holder : loaded_) tables_.GetHolder(holder)->Release();
  }

  // Writes a table of these sections and loads it into the holder.
  void LoadTable(uint32_t holder, const std::vector<Section>& sections) {
    const std::string path = "table/ui_test_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
    loaded_.push_back(holder);
  }

  // Writes a script of the text form as script/<name>.dat.
  static void WriteScript(const std::string& name, const std::string& text) {
    tools::script::ScriptAssembler assembler;
    std::string error;
    ASSERT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    WriteFile("script/" + name + ".dat", image.bytes);
  }

  // Starts `command group index` with the arguments (in order, each as script text) on a new
  // thread whose register 0 starts at 77; the thread is kept for the test.
  Thread* Start(uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " +
            std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n";
    const std::string name = "t/ui" + std::to_string(scriptCount_++);
    WriteScript(name, "function Main\n" + body + "  return\n");
    vrx::script::Script* script = scripts_.LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    threads_.push_back(std::make_unique<Thread>("test"));
    Thread* thread = threads_.back().get();
    thread->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    thread->SetRegister(0, Value::FromInt(77));
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    return thread;
  }
  int32_t Int(uint32_t group, uint32_t index, const std::vector<std::string>& arguments) {
    return Value(Start(group, index, arguments)->GetRegister(0)).GetInt();
  }
  static bool Waiting(const Thread* thread) {
    return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
  }
  // One frame: the game UI's step, then the thread's run.
  void Frame(Thread* thread, float dt = 0.0f) {
    gameUi_.Update(dt);
    thread->Run(dt);
  }
  static std::string Str(const std::string& text) { return "\"" + text + "\""; }
  // How often `part` stands in `text`.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  tenvo::graphics::OffScreenRenderer renderer_;
  tenvo::minigame::Manager games_;
  tenvo::script::CommandMenu menu_;
  tenvo::script::CommandPortrait portrait_;
  tenvo::script::CommandUI ui_commands_;
  tenvo::script::CommandShop shop_;
  tenvo::script::CommandMinigame minigame_;
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<Thread>> threads_;

 private:
  std::vector<uint32_t> loaded_;
  uint32_t scriptCount_ = 0;
};

}  // namespace ui_test
