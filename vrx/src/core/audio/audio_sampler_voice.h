// The voice that plays sounds: a fixed number of tracks, track i playing through output port i, so
// that every sound has its own destination voice. The engine matches commands against the tracks'
// play ids, names, tags and routes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/audio.h"
#include "core/audio/audio_voice.h"

namespace vrx::audio {

inline constexpr uint32_t kMaxSamplerTracks = 256;
inline constexpr uint32_t kMaxTrackTags = 4;

// Playback state, fades, envelope and 3D wait on the sampler voice.
struct SamplerTrack {
  uint8_t inUse = 0;
  uint8_t started = 0;  // the native voice has been started
  uint8_t stopOnFadeEnd = 0;  // a stop fade or a release runs; the track stops when it ends
  int32_t index = 0;
  NameRecord name = {};  // the sound's name, without directory and extension
  uint32_t playId = kNoPlayId;
  int32_t soundParamId = -1;
  int32_t priority = 0;
  uint32_t tags[kMaxTrackTags] = {};
  uint32_t tagCount = 0;
  int64_t playLength = 0;   // samples played in total, -1 for an endless loop
  double startTime = 0.0;  // the voice clock when the track started
  double stopTime = 0.0;   // the voice clock when the track was last reset
  Audio3dParam spatial;    // the track's own copy; its points are the track's
};

class AudioSamplerVoice : public AudioVoice {
 public:
  static constexpr int32_t kTypeSe = 0;
  static constexpr int32_t kTypeBgm = 1;

  // min(portCount, kMaxSamplerTracks) tracks, each numbered with its port.
  AudioSamplerVoice(uint32_t portCount, int32_t samplerType, const char* name);

  // Stops every track playing the sound at once. The base resets their records; the native
  // voices wait on the sampler voice.
  virtual void StopTracksByName(const NameRecord& name);

  // Track control. The fades, pause, envelope and native voices wait on the sampler voice: the
  // base stops at once (a fade only marks the track as stopping) and answers whether the track
  // is started.
  virtual bool ReleaseTrack(uint32_t track);
  virtual bool StopTrack(uint32_t track, float fadeTime, int32_t easing);
  virtual void StopTrackImmediate(uint32_t track);
  virtual void StopAllTracks();
  virtual bool PauseTrack(uint32_t track, float fadeTime, int32_t easing, bool keepRunning);
  virtual bool ResumeTrack(uint32_t track, float fadeTime, int32_t easing);
  virtual bool SetTrackPitch(uint32_t track, float ratio, float fadeTime, int32_t easing);
  // The track's spatial copy takes the source (its points stay the caller's), or moves to the
  // position with its points dropped; false for a bad track.
  bool SetTrack3DSource(uint32_t track, const Audio3dParam& param);
  bool SetTrack3DPosition(uint32_t track, const float position[3]);

  std::unique_ptr<SamplerTrack[]> tracks;
  uint32_t trackCount = 0;
  float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
  int32_t samplerType = kTypeSe;

 protected:
  // Clears the track to its reset values, keeping its number; stopTime := clock.
  void ResetTrack(uint32_t track);
};

}  // namespace vrx::audio
