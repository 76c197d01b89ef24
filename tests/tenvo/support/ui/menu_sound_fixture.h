// The menu tests' sound effects over a fixture that loads tables (LoadTable, as the UI command
// fixture has it): a sound-effect table of the menu sounds, each named "se_<id>", the audio facade
// over the test engine and the game's sound manager; Played() reads back the ids queued since the
// last look.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "vrx/core/datatable/table_fixture.h"

namespace menu_sound_test {

inline constexpr int32_t kMenuSounds[] = {10000, 10001, 10002, 10004, 10019, 10021};

template <typename Base>
class MenuSoundFixtureOver : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    std::vector<table_test::Row> rows;
    for (int32_t id : kMenuSounds) rows.push_back(table_test::Row().U32(0, id).Str(8, "se_" + std::to_string(id)));
    this->LoadTable(tenvo::datatable::kHolderSE,
                    {{"SETableData", sizeof(tenvo::datatable::SETableData), rows, {}}});
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
  }
  void TearDown() override {
    Base::TearDown();
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
  }

  // The ids of the sound effects queued since the last look.
  std::vector<int32_t> Played() {
    std::vector<int32_t> ids;
    for (size_t i = played_; i < engine_->commands.size(); ++i) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(engine_->commands[i])) {
        const std::string name = play->name;
        if (name.rfind("se_", 0) == 0) ids.push_back(std::stoi(name.substr(3)));
      }
    }
    played_ = engine_->commands.size();
    return ids;
  }
  // The key of the last play command queued; vrx::audio::kNoPlayId when none.
  uint32_t LastPlayKey() const {
    for (size_t i = engine_->commands.size(); i > 0; --i) {
      if (test::AudioTestEngine::PlayOf(engine_->commands[i - 1]) != nullptr) return engine_->commands[i - 1]->key;
    }
    return vrx::audio::kNoPlayId;
  }

  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;

 private:
  size_t played_ = 0;
};

}  // namespace menu_sound_test
