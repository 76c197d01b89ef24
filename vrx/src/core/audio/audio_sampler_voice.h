// The voice that plays sounds: a fixed number of tracks, track i playing through output port i, so
// that every sound has its own destination voice. The engine matches commands against the tracks'
// play ids, names, tags and routes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/audio_voice.h"

namespace vrx::audio {

inline constexpr uint32_t kMaxSamplerTracks = 256;
inline constexpr uint32_t kMaxTrackTags = 4;

// Playback state, fades, envelope and 3D wait on the sampler voice.
struct SamplerTrack {
  uint8_t inUse = 0;
  uint8_t started = 0;  // the native voice has been started
  int32_t index = 0;
  NameRecord name = {};  // the sound's name, without directory and extension
  uint32_t playId = kNoPlayId;
  uint32_t tags[kMaxTrackTags] = {};
  uint32_t tagCount = 0;
  int64_t playLength = 0;   // samples played in total, -1 for an endless loop
  double startTime = 0.0;  // the voice clock when the track started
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

  std::unique_ptr<SamplerTrack[]> tracks;
  uint32_t trackCount = 0;
  int32_t samplerType = kTypeSe;
};

}  // namespace vrx::audio
