#include "core/audio/audio_voice.h"

namespace vrx::audio {

AudioVoice::AudioVoice(uint32_t portCount, const char* name)
    : ports(portCount > 0 ? std::make_unique<OutputPort[]>(portCount) : nullptr), portCount(portCount) {
  SetNameRecord(&this->name, name);
}

AudioVoice::~AudioVoice() = default;

void AudioVoice::SetOutputVolume(uint32_t, float, float, int32_t) {}
void AudioVoice::SetOutputPan(uint32_t, float, float, int32_t) {}

bool AudioVoice::Reaches(const AudioVoice* voice) const { return ReachesWithin(voice, 0); }

// A graph being set up may hold a cycle: no route is longer than the graph has voices.
bool AudioVoice::ReachesWithin(const AudioVoice* voice, uint32_t depth) const {
  if (voice == nullptr || depth > kMaxCollectedVoices) return false;
  if (voice == this) return true;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr && ports[i].target->ReachesWithin(voice, depth + 1)) return true;
  }
  return false;
}

uint32_t AudioVoice::CollectVoices(AudioVoice** list, bool includeSystem, uint32_t count) {
  if (list == nullptr || count >= kMaxCollectedVoices) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Walked already: walking it again would add nothing, and never ends on a cycle.
    if (list[i] == this) return 0;
  }
  uint32_t added = 0;
  if (includeSystem || !system) list[count + added++] = this;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr) added += ports[i].target->CollectVoices(list, includeSystem, count + added);
  }
  return added;
}

}  // namespace vrx::audio
