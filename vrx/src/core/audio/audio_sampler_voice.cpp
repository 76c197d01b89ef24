#include "core/audio/audio_sampler_voice.h"

#include <algorithm>

namespace vrx::audio {

AudioSamplerVoice::AudioSamplerVoice(uint32_t portCount, int32_t samplerType, const char* name)
    : AudioVoice(portCount, name), trackCount(std::min(portCount, kMaxSamplerTracks)), samplerType(samplerType) {
  kind = kVoiceKindSampler;
  tracks = std::make_unique<SamplerTrack[]>(trackCount);
  for (uint32_t i = 0; i < trackCount; ++i) tracks[i].index = static_cast<int32_t>(i);
}

}  // namespace vrx::audio
