#include "core/audio/audio_sampler_voice.h"

#include <algorithm>
#include <cstring>

namespace vrx::audio {

AudioSamplerVoice::AudioSamplerVoice(uint32_t portCount, int32_t samplerType, const char* name)
    : AudioVoice(portCount, name), trackCount(std::min(portCount, kMaxSamplerTracks)), samplerType(samplerType) {
  kind = kVoiceKindSampler;
  tracks = std::make_unique<SamplerTrack[]>(trackCount);
  for (uint32_t i = 0; i < trackCount; ++i) tracks[i].index = static_cast<int32_t>(i);
}

void AudioSamplerVoice::StopTracksByName(const NameRecord& name) {
  for (uint32_t i = 0; i < trackCount; ++i) {
    SamplerTrack& track = tracks[i];
    if (track.name.hash != name.hash || std::strncmp(track.name.name, name.name, kSoundNameSize) != 0) continue;
    const int32_t index = track.index;
    track = SamplerTrack{};
    track.index = index;
  }
}

}  // namespace vrx::audio
