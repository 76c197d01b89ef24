// The game's sound manager: the game's one entry to the audio engine. So far it maps the data
// tables' bus numbers to voices of the voice graph and applies the option volumes; playing
// sounds and music arrives with the game-sound subsystem.
#pragma once

#include <cstdint>

#include "core/audio/audio.h"
#include "core/vrx_singleton.h"

namespace tenvo::sound {

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr int32_t kBusCount = 256;
  // The bus whose voice the fourth volume level sets.
  static constexpr int32_t kEnvironmentVoiceBus = 59;

  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // An option volume level (0-10, 7 unity) in dB: 0 is -100 dB, 10 doubles the amplitude, a
  // negative level is -120 dB.
  static float LevelToDecibel(int32_t level);

  // The voice bound to a bus number; an id outside 0-255 is logged and has none.
  vrx::audio::VoiceHandle GetBusVoice(int32_t busId) const;

  // Applies the four volume levels at the start of the system settings block: music, sound
  // effects and voices to their master-mix groups, the fourth to the voice of the environment bus.
  void ApplyVolumeSettings(const uint8_t* levels) const;

 private:
  vrx::audio::VoiceHandle busVoices_[kBusCount];
};

}  // namespace tenvo::sound
