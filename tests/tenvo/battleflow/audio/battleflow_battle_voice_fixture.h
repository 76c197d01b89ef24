// Set-up of the battle voice tests over the turn fixture: the battle voices as the manager's part,
// a voice table whose rows play files named "v<id>", battle voice rows the test gives, an audio
// engine that records the plays and stops, a field whose charas the voices find, and scripted
// draws of the voices' own generator.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "battleflow/audio/battleflow_battle_voice.h"
#include "chara/actor/chara_actor.h"
#include "core/audio/engine/audio.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_voice_test {

// A battle voice row: speaker, situation, voices, partner (any), optional weights.
inline table_test::Row VoiceLine(uint32_t chrId, uint32_t situation, const std::vector<uint64_t>& voices,
                                 uint32_t partner = 0xFFFF, const std::vector<uint64_t>& weights = {}) {
  table_test::Row row;
  row.U32(0, chrId).U32(4, partner).U32(12, situation).U32Array(48, 56, voices);
  if (!weights.empty()) row.U8Array(72, 8, weights).U32(80, 1);
  return row;
}

class VoiceFixture : public battleflow_test::TurnFixture {
 protected:
  static constexpr uint32_t kRowSize = sizeof(tenvo::datatable::BtlVoiceTableData);

  void SetUp() override {
    TurnFixture::SetUp();
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    UseFieldScene();
    std::vector<table_test::Row> voices;
    for (uint32_t id = 20001; id <= 20009; ++id) voices.push_back(table_test::Row().U32(0, id).Str(8, std::string("v").append(std::to_string(id))));
    LoadTable(tenvo::datatable::kHolderVoice, "VoiceTableData", sizeof(tenvo::datatable::VoiceTableData), voices);
    battles_.battleVoice = &voices_;
    voices_.randomSource = [this] {
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.pop_front();
      return draw;
    };
  }
  void TearDown() override {
    field_->charas.RemoveAll();
    battles_.battleVoice = nullptr;
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    TurnFixture::TearDown();
  }

  void LoadLines(const std::vector<table_test::Row>& rows) {
    LoadTable(tenvo::datatable::kHolderBtlVoice, "BtlVoiceTableData", kRowSize, rows);
  }
  // The actor stands on the field, where the voices look for speakers.
  tenvo::chara::Actor* OnField(tenvo::chara::Actor* actor) {
    field_->charas.PushBack(actor);
    return actor;
  }
  // The voice files played since the last look.
  std::vector<std::string> Played() { return engine_->TakePlayedNames(&seen_); }
  // The plays' ids of the queued voices, in order.
  std::vector<vrx::audio::PlayId> PlayIds() const {
    std::vector<vrx::audio::PlayId> ids;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code == vrx::audio::kCommandPlaySe) ids.push_back(command->key);
    }
    return ids;
  }
  size_t Stops() const {
    size_t count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) count += command->code == vrx::audio::kCommandStopSe;
    return count;
  }
  // Every play so far has ended.
  void EndPlays() {
    for (vrx::audio::PlayId id : PlayIds()) engine_->endedPlays.insert(id);
  }

  tenvo::battle::BattleVoice voices_;
  std::deque<uint32_t> draws_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  size_t seen_ = 0;
};

}  // namespace battleflow_voice_test
