// The game's sound manager: the game's one entry to the audio engine. So far it maps the data
// tables' bus numbers to voices of the voice graph, applies the option volumes and plays sound
// effects by table id, in the world too; voices, environment sounds and music arrive with the
// game-sound subsystem.
#pragma once

#include <cstdint>

#include "core/audio/audio.h"
#include "core/vrx_singleton.h"
#include "platform/vectormath/vectormath.h"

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

  // Plays row `id` of the sound-effect table: volume added to the row's, the fade-in as the
  // envelope's attack, the row's bus unless `bus` is given (not -1), and `tag` among the tags.
  // The play id, or kNoPlayId for id 0, a missing row (logged) or a refused play. Flags bit 1
  // exempts the play from the capture of sound effects, which is not built yet.
  vrx::audio::PlayId PlaySE(int32_t id, float volumeDb = 0.0f, float fadeIn = 0.0f, float pan = 0.0f,
                            float pitch = 1.0f, int32_t bus = -1, int32_t busPort = 0, int32_t tag = -1,
                            uint32_t flags = 0) const;
  // PlaySE from a point of the world: heard within `distance` when it is above 0, else within the
  // row's own audible range (when the row gives one).
  vrx::audio::PlayId PlaySEOnActor(int32_t id, const vmath::Vector3& position, float distance, float volumeDb = 0.0f,
                                   float fadeIn = 0.0f, float pan = 0.0f, float pitch = 1.0f, int32_t bus = -1,
                                   int32_t busPort = 0, int32_t tag = -1) const;

  // ---- Voices (the message windows and the speakers) ----
  // Plays row `id` of the voice table for the speaker `chrId` (0xFFFF for none), first stopping
  // the sounds tagged with that speaker; the play carries the speaker's id as its tag. The
  // handle, or -1 for id 0, a missing row (logged) or a refused play. The 3D placement of the
  // remaining arguments comes with the game-sound subsystem.
  int32_t PlayVoice(int32_t id, uint32_t chrId, float volumeDb = 0.0f, float fadeIn = 0.0f, float pitch = 1.0f,
                    int32_t bus = -1, int32_t busPort = 0, uint32_t flags = 0) const;
  // Whether the play of a handle is still queued or playing; false for -1 or without an engine.
  bool IsPlaying(int32_t handle) const;
  // Stops the play of a voice handle over `fade` seconds; nothing for -1.
  void StopVoice(int32_t handle, float fade) const;
  // Stops the sounds tagged with the speaker's chr id over `fade` seconds.
  void StopVoicesOf(uint32_t chrId, float fade) const;

 private:
  // PlaySE, from `position` when one is given (PlaySEOnActor).
  vrx::audio::PlayId PlayRow(int32_t id, float volumeDb, float fadeIn, float pan, float pitch, int32_t bus,
                             int32_t busPort, int32_t tag, const vmath::Vector3* position, float distance) const;

  vrx::audio::VoiceHandle busVoices_[kBusCount];
};

// Plays row `id` of the sound-effect table with the row's own settings; nothing while there is no
// sound manager, so that the screens' clicks and chimes need no check of their own.
inline void PlaySE(int32_t id) {
  if (Manager* sound = Manager::GetInstance()) sound->PlaySE(id);
}

inline constexpr char kMessageNoVoiceRow[] = "ボイスパラメータが見つかりません(id = %d)";

}  // namespace tenvo::sound
