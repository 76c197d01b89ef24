// An audio engine for tests: keeps every command queued to it, in order, and frees them when it
// goes; told to, it refuses commands as a full or stopped engine would, or fails to start.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"

namespace test {

class AudioTestEngine : public vrx::audio::AudioImpl {
 public:
  ~AudioTestEngine() override {
    for (vrx::audio::AudioCommand* command : commands) vrx::audio::Audio::FreeCommand(command);
  }
  bool Initialize(vrx::audio::Audio::InitParam* configuration) override {
    initializedWith = configuration;
    return startSucceeds;
  }
  void Finalize() override {
    if (finalized != nullptr) ++*finalized;
  }
  // Safe from several threads at once.
  bool EnqueueCommand(uint32_t group, vrx::audio::AudioCommand* command) override {
    if (refuse || group > vrx::audio::kCommandGroupBgm) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    commands.push_back(command);
    return true;
  }
  // The test engine never takes a command: a wait is recorded and returns.
  void WaitForCommand(uint32_t group, uint32_t key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    waits.emplace_back(group, key);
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

  // The queued plays of the selector's name that the test has not ended (the name is the only
  // criterion looked at).
  uint32_t CountSe(const vrx::audio::SeSelector* selector, bool includeQueued) const override {
    if (selector == nullptr || selector->name == nullptr || !includeQueued) return 0;
    uint32_t count = 0;
    for (const vrx::audio::AudioCommand* command : commands) {
      const vrx::audio::PlayParam* play = PlayOf(command);
      if (play != nullptr && endedPlays.count(command->key) == 0 && std::strcmp(play->name, selector->name) == 0) ++count;
    }
    return count;
  }

  // The parameter block of a queued command read as its record.
  template <typename Block>
  static Block BlockOf(const vrx::audio::AudioCommand* command) {
    Block block{};
    if (command->block != nullptr && command->blockSize == sizeof(Block)) std::memcpy(&block, command->block, sizeof(Block));
    return block;
  }
  // The parameters of a queued play, whose name and points are the command's own; null for
  // another command or a play queued without its block.
  static const vrx::audio::PlayParam* PlayOf(const vrx::audio::AudioCommand* command) {
    if (command->code != vrx::audio::kCommandPlaySe || command->blockSize != sizeof(vrx::audio::PlayParam)) {
      return nullptr;
    }
    return static_cast<const vrx::audio::PlayParam*>(command->block);
  }

  // The names of the plays queued from command `*since` on; `*since` moves past them.
  std::vector<std::string> TakePlayedNames(size_t* since) const {
    std::vector<std::string> names;
    for (size_t i = *since; i < commands.size(); ++i) {
      if (const vrx::audio::PlayParam* play = PlayOf(commands[i])) names.emplace_back(play->name);
    }
    *since = commands.size();
    return names;
  }

  bool refuse = false;
  bool startSucceeds = true;
  int* finalized = nullptr;  // counts Finalize calls when set; outlives the engine
  vrx::audio::Audio::InitParam* initializedWith = nullptr;
  std::map<uint32_t, float> voiceLevels;  // linear, by chr id
  std::set<vrx::audio::PlayId> endedPlays;  // plays that no longer sound
  std::vector<vrx::audio::AudioCommand*> commands;
  std::vector<std::pair<uint32_t, uint32_t>> waits;  // group and key

 private:
  std::mutex mutex_;
};

// A facade that starts a test engine of its own, as the game's would start the real one.
class AudioWithTestEngine : public vrx::audio::Audio {
 public:
  // The engine goes while the count it reports to still exists.
  ~AudioWithTestEngine() override { DestroyImpl(); }
  AudioTestEngine* Engine() const { return static_cast<AudioTestEngine*>(GetImpl()); }

  bool engineStarts = true;
  bool engineCreated = true;
  int finalized = 0;

 protected:
  vrx::audio::AudioImpl* CreateImpl() override {
    if (!engineCreated) return nullptr;
    auto* engine = new AudioTestEngine();
    engine->startSucceeds = engineStarts;
    engine->finalized = &finalized;
    return engine;
  }
};

}  // namespace test
