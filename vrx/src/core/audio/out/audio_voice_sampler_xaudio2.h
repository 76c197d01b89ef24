// The sampler voice on the mixer: each track plays through a source voice made for its sound's
// format, optionally through a fold ("append") submix voice that folds a stereo sound for the
// route, and sends into the track port's target. Tracks are polled for their end; the mixer's
// voice callbacks are not used.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/voice/audio_sampler_voice.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {
class SourceVoice;
class SubmixVoice;
class Voice;
}  // namespace plat::xaudio2

namespace vrx::audio {

// The fold mode is the top byte of a track's route flags: 1 to the left, 2 to the right, 3 a mono
// mix on both sides; any other non-zero mode silences a stereo sound.
inline uint32_t TrackFoldMode(uint32_t routeFlags) { return routeFlags >> 24; }

class AudioSamplerVoiceXAudio2 final : public AudioSamplerVoice {
 public:
  AudioSamplerVoiceXAudio2(VoiceContext* context, uint32_t portCount, int32_t samplerType, const char* name);
  ~AudioSamplerVoiceXAudio2() override;

  // Tracks make their voices when they are set up.
  bool CreateNativeVoice() override { return true; }
  void DestroyNativeVoice() override;
  // Gains, matrices and pitch of the tracks whose values changed (all when forced; the music
  // sampler refreshes one track per call in turn), then the due pauses, stops and frees.
  bool ApplyOutputMatrix(uint32_t port, bool force) override;
  plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort) override;
  plat::xaudio2::Voice* GetOutputVoice(uint32_t port) override;

  void FreeTrack(uint32_t track) override;
  bool HasNativeVoice(uint32_t track) const override;
  bool StartTrack(uint32_t track, bool paused) override;
  void StopTrackImmediate(uint32_t track) override { FreeTrack(track); }
  bool PauseTrackImmediate(uint32_t track) override;
  bool ResumeTrackImmediate(uint32_t track) override;
  float GetTrackLevel(uint32_t track) override;
  // Reads the voice's state: a track whose end-of-stream buffer has played is no longer started.
  void UpdateTrack(uint32_t track) override;

  // Makes the track's voices for a sound of `format` (and its fold voice when the route asks for
  // one), queues `buffer` when given and fills the track record. False, with what failed logged,
  // leaves the track without a voice.
  bool SetupTrack(uint32_t track, const char* soundName, uint32_t playId, int32_t soundParamId, int32_t priority,
                  const uint32_t* tags, uint32_t tagCount, uint32_t routeFlags, const plat::xaudio2::WaveFormat* format,
                  const plat::xaudio2::Buffer* buffer);
  // Sends the track's output voice into its port's target, or nowhere.
  bool ApplyTrackSends(uint32_t track);
  // A meter as the source voice's one effect when the track asks for one.
  bool CreateTrackMeter(uint32_t track);

  plat::xaudio2::SourceVoice* GetSourceVoice(uint32_t track) const;

 private:
  bool IsUnchanged(uint32_t track) const;
  void ApplyTrack(uint32_t track);
  void SetFoldMatrix(uint32_t track, uint32_t foldMode);

  std::unique_ptr<plat::xaudio2::SourceVoice*[]> sources_;
  uint32_t sourceCount_ = 0;
  std::unique_ptr<plat::xaudio2::SubmixVoice*[]> appends_;
  uint32_t appendCount_ = 0;
  uint32_t refreshCounter_ = 0;
};

}  // namespace vrx::audio
