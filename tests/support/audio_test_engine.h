// An audio engine for tests: keeps every command queued to it, in order, and frees them when it
// goes; told to, it refuses commands as a full or stopped engine would.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "core/audio/audio.h"

namespace test {

class AudioTestEngine : public vrx::audio::AudioImpl {
 public:
  ~AudioTestEngine() override {
    for (vrx::audio::AudioCommand* command : commands) vrx::audio::Audio::FreeCommand(command);
  }
  void Finalize() override {}
  bool EnqueueCommand(uint32_t group, vrx::audio::AudioCommand* command) override {
    if (refuse || group > vrx::audio::kCommandGroupBgm) return false;
    commands.push_back(command);
    return true;
  }

  // The level a test gave the chara's voice; silence for others.
  float GetVoiceLevel(uint32_t chrId) const override {
    const auto found = voiceLevels.find(chrId);
    return found != voiceLevels.end() ? found->second : 0.0f;
  }

  // A play is known from its queued play command until the test ends it.
  bool QuerySe(vrx::audio::PlayId playId, vrx::audio::SeStatus* out) const override {
    if (endedPlays.count(playId) != 0) return false;
    for (const vrx::audio::AudioCommand* command : commands) {
      if (command->group != vrx::audio::kCommandGroupSe || command->code != vrx::audio::kCommandPlaySe ||
          command->key != playId) {
        continue;
      }
      if (out != nullptr) *out = vrx::audio::SeStatus{1, 0};
      return true;
    }
    return false;
  }

  // The parameter block of a queued command read as its record.
  template <typename Block>
  static Block BlockOf(const vrx::audio::AudioCommand* command) {
    Block block{};
    if (command->block != nullptr && command->blockSize == sizeof(Block)) std::memcpy(&block, command->block, sizeof(Block));
    return block;
  }

  bool refuse = false;
  std::map<uint32_t, float> voiceLevels;  // linear, by chr id
  std::set<vrx::audio::PlayId> endedPlays;  // plays that no longer sound
  std::vector<vrx::audio::AudioCommand*> commands;
};

}  // namespace test
