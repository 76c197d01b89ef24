// Set-up of the tests that play sound effects: the resource tests' folder and cache, a
// sound-effect table loaded into the data-table manager from rows the test gives, the audio
// facade over the test engine, and the game's sound manager; the plays queued are read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "vrx/core/datatable/table_fixture.h"
#include "vrx/core/resource/resource_fixture.h"

namespace sound_test {

// A sound-effect row: id, file name, bus, volume in dB, the loop flag, the audible range, the
// least interval between starts (frames of 1/30 s) and the most that may sound at once.
inline table_test::Row SERow(uint32_t id, const std::string& name, uint8_t bus = 0, float volume = 0.0f,
                             uint8_t loop = 0, float range = 0.0f, uint16_t interval = 0, uint8_t count = 0) {
  table_test::Row row;
  row.U32(0, id).Str(8, name).U8(16, bus).F32(20, volume).U16(24, interval).U8(26, count).U8(27, loop).F32(28, range);
  return row;
}

// A voice row: id, file name, bus, volume in dB, the least interval and the audible range.
inline table_test::Row VoiceRow(uint32_t id, const std::string& name, uint8_t bus = 0, float volume = 0.0f,
                                uint16_t interval = 0, float range = 0.0f) {
  table_test::Row row;
  row.U32(0, id).Str(8, name).U8(16, bus).F32(20, volume).U16(24, interval).F32(28, range);
  return row;
}

// A queued play read back: its parameters with the copied name.
struct Play {
  uint32_t key;
  vrx::audio::PlayParam param;
  std::string name;
};

class SoundFixture : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    tables_ = std::make_unique<tenvo::datatable::Manager>();
    tenvo::datatable::Manager::SetInstance(tables_.get());
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
  }
  void TearDown() override {
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    tenvo::datatable::Manager::SetInstance(nullptr);
    tables_.reset();
    ResourceFixture::TearDown();
  }

  // Writes "table/t_se.tbl" with the rows and loads it into its holder.
  void LoadSETable(const std::vector<table_test::Row>& rows) {
    WriteFile("table/t_se.tbl", table_test::TableBytes({{"SETableData", sizeof(tenvo::datatable::SETableData), rows, {}}}));
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderSE)->Load("table/t_se.tbl");
    ASSERT_NE(tables_->GetSETable(), nullptr);
  }

  // Writes "table/t_voice.tbl" with the rows and loads it into its holder.
  void LoadVoiceTable(const std::vector<table_test::Row>& rows) {
    WriteFile("table/t_voice.tbl",
              table_test::TableBytes({{"VoiceTableData", sizeof(tenvo::datatable::VoiceTableData), rows, {}}}));
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderVoice)->Load("table/t_voice.tbl");
    ASSERT_NE(tables_->GetVoiceTable(), nullptr);
  }

  // Frees the commands queued so far.
  void ClearCommands() {
    for (vrx::audio::AudioCommand* command : engine_->commands) vrx::audio::Audio::FreeCommand(command);
    engine_->commands.clear();
  }

  // The queued commands of one code.
  std::vector<const vrx::audio::AudioCommand*> Commands(uint32_t code) const {
    std::vector<const vrx::audio::AudioCommand*> found;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code == code) found.push_back(command);
    }
    return found;
  }

  std::vector<Play> Plays() const {
    std::vector<Play> plays;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandPlaySe) continue;
      const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command);
      plays.push_back({command->key, *play, play->name});
    }
    return plays;
  }

  std::unique_ptr<tenvo::datatable::Manager> tables_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
};

}  // namespace sound_test
