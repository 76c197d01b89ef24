// Set-up of the tests of the HUD's list widgets over the turn fixture: the HUD layout (id 14)
// written from JSON assembled with Node, the sound-effect rows of the menus' sounds and an audio
// engine that records what played, and scripted list input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/world/datatable_sound.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace battleflow_hud_widget_test {

inline constexpr const char* kNumberType = "1858332061";

// A layout item of the type, with its children (comma-separated nodes).
inline std::string Node(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

// A layout of 1920 x 1080 whose root holds these nodes.
inline std::string Layout(const std::string& rootChildren) {
  return std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
         rootChildren + R"(]}, "AnimationClips": []})";
}

class HudWidgetFixture : public test::ListInputFixtureOver<battleflow_test::TurnFixture> {
 protected:
  // Made for each test from the layout the test gives and the sound effects its menus play.
  void SetUpWidgets(const std::string& layoutJson, const std::vector<uint32_t>& soundIds) {
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/btl_hud_test.lay", layoutJson, {}, &error)) << error;
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud_test.lay", 14));
    layout_ = ui_->CreateLayout(14, 0x801, true);
    ASSERT_NE(layout_, nullptr);
    std::vector<table_test::Row> sounds;
    for (uint32_t id : soundIds) sounds.push_back(table_test::Row().U32(0, id).Str(8, "se" + std::to_string(id)));
    LoadTable(tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData), sounds);
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
  }
  // Call after the widgets that hold layout items are gone.
  void TearDownWidgets() {
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
  }

  vrx::ui::Item* Find(const char* name) const { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // The sound effects played since the last look.
  std::vector<std::string> Played() { return engine_->TakePlayedNames(&played_); }
  void ForgetPlayed() { played_ = engine_->commands.size(); }

  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  size_t played_ = 0;
};

}  // namespace battleflow_hud_widget_test
