/*
 * Keeps the records of a sampler's tracks: it numbers them, stops them and places them in 3D.
 * Immediate stops, whether by name, by track or for all tracks, go through the virtual
 * StopTrackImmediate, so an override of it changes them all. The base version only resets the
 * record.
 */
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

// The default record has index 0 and stopTime 0, so both are written again after the reset;
// without that, track 5 would claim to be track 0.
void AudioSamplerVoice::ResetTrack(uint32_t track) {
  if (track >= trackCount) return;
  tracks[track] = SamplerTrack{};
  tracks[track].index = static_cast<int32_t>(track);
  tracks[track].stopTime = clock;
}

void AudioSamplerVoice::StopTracksByName(const NameRecord& name) {
  for (uint32_t i = 0; i < trackCount; ++i) {
    const SamplerTrack& track = tracks[i];
    // The hash rejects most tracks cheaply; the text comparison then separates different names
    // that share a hash.
    if (track.name.hash != name.hash || std::strncmp(track.name.name, name.name, kSoundNameSize) != 0) continue;
    StopTrackImmediate(i);
  }
}

// Needs a started track, whereas StopTrack accepts one that is in use but not yet started.
bool AudioSamplerVoice::ReleaseTrack(uint32_t track) {
  if (track >= trackCount || tracks[track].started == 0) return false;
  StopTrackImmediate(track);
  return true;
}

bool AudioSamplerVoice::StopTrack(uint32_t track, float fadeTime, int32_t) {
  if (track >= trackCount || tracks[track].inUse == 0) return false;
  if (fadeTime > 0.0f) {
    tracks[track].stopOnFadeEnd = 1;
  } else {
    StopTrackImmediate(track);
  }
  return true;
}

void AudioSamplerVoice::StopTrackImmediate(uint32_t track) { ResetTrack(track); }

// Unused tracks are reset too, so their stopTime also moves to the current clock.
void AudioSamplerVoice::StopAllTracks() {
  for (uint32_t i = 0; i < trackCount; ++i) StopTrackImmediate(i);
}

bool AudioSamplerVoice::PauseTrack(uint32_t track, float, int32_t, bool) {
  return track < trackCount && tracks[track].started != 0;
}

bool AudioSamplerVoice::ResumeTrack(uint32_t track, float, int32_t) {
  return track < trackCount && tracks[track].started != 0;
}

bool AudioSamplerVoice::SetTrackPitch(uint32_t track, float, float, int32_t) { return track < trackCount; }

bool AudioSamplerVoice::SetTrack3DSource(uint32_t track, const Audio3dParam& param) {
  if (track >= trackCount) return false;
  // Takes over the position and the three axes; the track's points and pointCount stay as they
  // were.
  Audio3dParam& spatial = tracks[track].spatial;
  spatial.position = param.position;
  for (int i = 0; i < 3; ++i) spatial.axes[i] = param.axes[i];
  return true;
}

bool AudioSamplerVoice::SetTrack3DPosition(uint32_t track, const float position[3]) {
  if (track >= trackCount || position == nullptr) return false;
  Audio3dParam& spatial = tracks[track].spatial;
  spatial.points = nullptr;
  spatial.pointCount = 0;
  spatial.position = vmath::Vector3(position[0], position[1], position[2]);
  return true;
}

}  // namespace vrx::audio
