/*
 * Keeps the state of the sampler's tracks, with no voice of its own: fades, envelope, 3D and level
 * history, and from them the gain, pitch and pan for a back end to apply. A pause or stop with a
 * fade only starts a tween and sets flags. UpdateFades advances the tweens, IsPauseDue and
 * IsStopDue report when they have run out, and the back end then calls PauseTrack or StopTrack
 * again without a fade. StartTrack reads the track record, so the record has to be filled first.
 */
#include "core/audio/voice/audio_sampler_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vrx::audio {

// Initialising trackStateCount reads the member trackCount, which must stay declared before it.
// Ports past kMaxSamplerTracks have no track, hence the extra index checks in loops over
// portCount.
AudioSamplerVoice::AudioSamplerVoice(VoiceContext* context, uint32_t portCount, int32_t samplerType, const char* name)
    : AudioVoice(context, portCount, name),
      trackCount(std::min(portCount, kMaxSamplerTracks)),
      trackStateCount(trackCount),
      samplerType(samplerType) {
  kind = kVoiceKindSampler;
  tracks = std::make_unique<SamplerTrack[]>(trackCount);
  trackStates = std::make_unique<SamplerTrackState[]>(trackStateCount);
  for (uint32_t i = 0; i < trackCount; ++i) {
    tracks[i].index = static_cast<int32_t>(i);
    trackStates[i].track = i;
  }
}

AudioSamplerVoice::~AudioSamplerVoice() {
  for (uint32_t i = 0; i < trackCount; ++i) Audio3dModule::ClearParamPoints(tracks[i].spatial);
}

// Puts record and state back to their defaults, apart from the index and a stopTime of now.
// Volume, pan and target belong to the port and survive.
void AudioSamplerVoice::ResetTrack(uint32_t track) {
  if (track >= trackCount) return;
  Audio3dModule::ClearParamPoints(tracks[track].spatial);
  tracks[track] = SamplerTrack{};
  tracks[track].index = static_cast<int32_t>(track);
  tracks[track].stopTime = clock;
  if (track < trackStateCount) {
    trackStates[track] = SamplerTrackState{};
    trackStates[track].track = track;
  }
}

// Per-tick update ----------------------------------------------------------------------------------

void AudioSamplerVoice::UpdateFades(uint32_t port, float dt, bool) {
  // Advances once per call, whichever port is named. Going port by port with a non-zero dt would
  // run the voice's own fade several times too fast.
  volume.Update(dt);
  const uint32_t first = port < portCount ? port : 0;
  const uint32_t last = port < portCount ? port + 1 : portCount;
  for (uint32_t i = first; i < last; ++i) {
    // Must come first, as the envelope below is stepped by the position this brings up to date.
    UpdateTrack(i);
    if (i < trackCount && i < trackStateCount) {
      SamplerTrack& t = tracks[i];
      SamplerTrackState& state = trackStates[i];
      t.pauseLevel.Update(dt);
      t.stopLevel.Update(dt);
      t.pitch.Update(dt);
      // Takes the play position instead of dt, so the envelope stays with the sound through pauses
      // and pitch changes.
      state.envelope.Step(t.position);
      state.spatial.Update();
    }
    ports[i].volume.Update(dt);
    ports[i].panAngle.Update(dt);
    if (i < trackStateCount && trackStates[i].meterKind != 0) {
      SamplerTrackState& state = trackStates[i];
      // A ring that overwrites its oldest sample once full; valid tells a recorded level of 0 from
      // an unused slot.
      state.levels[state.levelIndex] = TrackLevelSample{clock, GetTrackLevel(i), 1};
      state.levelIndex = (state.levelIndex + 1) % kTrackLevelHistory;
    }
  }
}

// Back-end operations: the base keeps the state only ------------------------------------------------

void AudioSamplerVoice::FreeTrack(uint32_t track) { ResetTrack(track); }

bool AudioSamplerVoice::HasNativeVoice(uint32_t) const { return false; }

// Evaluates envelope and 3D once after setting them up, so the first gain computed already fits
// the start position. A negative playLength is an endless loop and has to become kEnvelopeNoEnd
// before the cast to an unsigned length.
bool AudioSamplerVoice::StartTrack(uint32_t track, bool paused) {
  if (track >= trackCount || track >= trackStateCount) return false;
  SamplerTrack& t = tracks[track];
  SamplerTrackState& state = trackStates[track];
  state.envelope.Setup(t.envelope, t.sampleRate,
                       t.playLength < 0 ? kEnvelopeNoEnd : static_cast<uint64_t>(t.playLength));
  state.spatial.Setup(t.spatial, listenerPosition, listenerFront);
  state.envelope.Step(t.position);
  state.spatial.Update();
  t.started = 1;
  t.paused = paused ? 1 : 0;
  t.startTime = clock;
  return true;
}

void AudioSamplerVoice::StopTrackImmediate(uint32_t track) { FreeTrack(track); }

bool AudioSamplerVoice::PauseTrackImmediate(uint32_t track) {
  if (track >= trackCount || tracks[track].started == 0 || tracks[track].paused != 0) return false;
  tracks[track].paused = 1;
  return true;
}

bool AudioSamplerVoice::ResumeTrackImmediate(uint32_t track) {
  if (track >= trackCount || tracks[track].started == 0) return false;
  tracks[track].paused = 0;
  return true;
}

float AudioSamplerVoice::GetTrackLevel(uint32_t) { return 0.0f; }

void AudioSamplerVoice::UpdateTrack(uint32_t) {}

// Stop, release, pause and resume ----------------------------------------------------------------

bool AudioSamplerVoice::ReleaseTrack(uint32_t track) {
  if (track >= trackCount || track >= trackStateCount || tracks[track].started == 0) return false;
  SamplerTrack& t = tracks[track];
  EnvelopeState& envelope = trackStates[track].envelope;
  switch (envelope.phase) {
    case kEnvelopeOff:
      StopTrack(track, 0.0f, 0);
      return true;
    case kEnvelopeFinished:
      envelope.level = Tween<float>{};
      t.stopOnFadeEnd = 1;
      return true;
    case kEnvelopeRelease:
      // Already releasing. The flag lets IsStopDue end the track if it is paused, when its
      // position, and with it the envelope, stands still.
      t.stopOnFadeEnd = 1;
      return true;
    default:
      break;
  }
  // Whole frames, as the envelope counts them.
  const double frames = static_cast<double>(envelope.sampleRate) * envelope.params.releaseTime;
  // The length is in frames because the envelope is stepped by play position: 48000 Hz and a
  // releaseTime of 0.25 give 12000. Less than one frame gives 0, and the level drops to 0 at once.
  const float length = frames >= 1.0 ? static_cast<float>(std::floor(frames)) : 0.0f;
  if (length <= 0.0f) envelope.level.current = 0.0f;
  envelope.level.Start(0.0f, length, kEasingQuadraticOut);
  envelope.phase = kEnvelopeRelease;
  t.stopOnFadeEnd = 1;
  return true;
}

// With a fade the track plays on until IsStopDue finds stopLevel finished at 0. The result is true
// even for an index out of range.
bool AudioSamplerVoice::StopTrack(uint32_t track, float fadeTime, int32_t easing) {
  if (fadeTime > 0.0f && track < trackCount) {
    tracks[track].stopLevel.Start(0.0f, fadeTime, easing);
    tracks[track].stopOnFadeEnd = 1;
    return true;
  }
  StopTrackImmediate(track);
  return true;
}

void AudioSamplerVoice::StopTracksByName(const NameRecord& soundName) {
  for (uint32_t i = 0; i < trackCount; ++i) {
    // The hash rules out other names cheaply; the string comparison settles two names that share a
    // hash.
    if (tracks[i].name.hash == soundName.hash &&
        std::strncmp(tracks[i].name.name, soundName.name, kSoundNameSize) == 0) {
      StopTrackImmediate(i);
    }
  }
}

void AudioSamplerVoice::StopAllTracks() {
  for (uint32_t i = 0; i < portCount; ++i) StopTrackImmediate(i);
}

// For a faded pause, keepRunning decides who completes it: when false, IsPauseDue reports it; when
// true, the voice plays on in silence until PauseSilencedTracks is called. Without a fade it has
// no effect.
bool AudioSamplerVoice::PauseTrack(uint32_t track, float fadeTime, int32_t easing, bool keepRunning) {
  if (track >= trackCount) return false;
  SamplerTrack& t = tracks[track];
  if (fadeTime > 0.0f) {
    t.pauseLevel.Start(0.0f, fadeTime, easing);
    t.pauseKeepsRunning = keepRunning ? 1 : 0;
    t.pausing = 1;
    return true;
  }
  t.pauseLevel = Tween<float>{};
  // Cleared before the voice is paused, so a pause that fails is not reported as due again on the
  // next tick.
  t.pausing = 0;
  t.pauseKeepsRunning = 0;
  return PauseTrackImmediate(track);
}

bool AudioSamplerVoice::ResumeTrack(uint32_t track, float fadeTime, int32_t easing) {
  if (track >= trackCount) return false;
  SamplerTrack& t = tracks[track];
  // A pause fade caught under way has not halted the voice yet. The XAudio2 override of
  // ResumeTrackImmediate then returns false although the fade has been turned round.
  t.pauseLevel.Start(1.0f, fadeTime, easing);
  t.pausing = 0;
  t.pauseKeepsRunning = 0;
  return ResumeTrackImmediate(track);
}

void AudioSamplerVoice::PauseSilencedTracks() {
  for (uint32_t i = 0; i < portCount; ++i) {
    if (IsSilencedByPause(i)) PauseTrack(i, 0.0f, 0, true);
  }
}

bool AudioSamplerVoice::IsSilencedByPause(uint32_t track) const {
  if (track >= trackCount) return false;
  const SamplerTrack& t = tracks[track];
  return t.started != 0 && t.pausing != 0 && t.pauseKeepsRunning != 0 && t.paused == 0 && t.pauseLevel.current <= 0.0f &&
         t.pauseLevel.IsFinished();
}

bool AudioSamplerVoice::AnySilencedByPause() const {
  for (uint32_t i = 0; i < portCount; ++i) {
    if (IsSilencedByPause(i)) return true;
  }
  return false;
}

bool AudioSamplerVoice::IsStopDue(uint32_t track) const {
  if (track >= trackCount) return false;
  const SamplerTrack& t = tracks[track];
  if (t.started == 0) return false;
  // A paused track is silent already, so a pending stop need not wait for its fade.
  if (t.stopOnFadeEnd != 0 && (t.paused != 0 || (t.stopLevel.current <= 0.0f && t.stopLevel.IsFinished()))) return true;
  return track < trackStateCount && trackStates[track].envelope.phase == kEnvelopeFinished;
}

bool AudioSamplerVoice::IsPauseDue(uint32_t track) const {
  if (track >= trackCount) return false;
  const SamplerTrack& t = tracks[track];
  return t.started != 0 && t.pausing != 0 && t.pauseKeepsRunning == 0 && t.paused == 0 &&
         t.pauseLevel.current <= 0.0f && t.pauseLevel.IsFinished();
}

// Pitch and envelope ------------------------------------------------------------------------------

bool AudioSamplerVoice::SetTrackPitch(uint32_t track, float ratio, float fadeTime, int32_t easing) {
  if (track >= trackCount || context == nullptr) return false;
  tracks[track].pitch.Start(ratio, fadeTime, easing);
  return true;
}

bool AudioSamplerVoice::SetTrackEnvelope(uint32_t track, const Envelope& envelope) {
  if (track >= trackCount) return false;
  SamplerTrack& t = tracks[track];
  t.envelope = envelope;
  if (t.started != 0 && track < trackStateCount) {
    EnvelopeState& state = trackStates[track].envelope;
    // The envelope is built anew and stepped to the position already reached, so a sound halfway
    // through does not begin it again. For a track not started, StartTrack does this.
    state.Setup(envelope, t.sampleRate, t.playLength < 0 ? kEnvelopeNoEnd : static_cast<uint64_t>(t.playLength));
    state.Step(t.position);
  }
  return true;
}

// Levels -------------------------------------------------------------------------------------------

float AudioSamplerVoice::GetTrackLevelOverWindow(uint32_t track, double window, bool raw) const {
  if (track >= trackStateCount || track >= trackCount) return 0.0f;
  const SamplerTrackState& state = trackStates[track];
  if (state.meterKind == 0) return 0.0f;
  // With the clock at 10.0, a window of 0.5 and the newest sample at 9.2, from becomes min(9.2,
  // 9.5) = 9.2 and that sample still counts.
  double newest = 0.0;
  for (const TrackLevelSample& sample : state.levels) {
    if (sample.valid != 0) newest = std::max(newest, sample.time);
  }
  // The newest sample counts even when the clock has run past the window since it was taken.
  const double from = std::min(newest, clock - window);
  const double to = std::max(clock, newest);
  // The meter sits in the source voice's effects, ahead of the output matrix that carries the
  // gain, so the samples lack it. The gain applied last stands in for the whole window.
  const float factor = raw ? 1.0f : tracks[track].appliedGain;
  float largest = 0.0f;
  double squares = 0.0;
  uint32_t taken = 0;
  for (const TrackLevelSample& sample : state.levels) {
    if (sample.valid == 0 || sample.time < from || sample.time > to) continue;
    const float level = sample.level * factor;
    largest = std::max(largest, sample.level * factor);
    squares += static_cast<double>(level) * level;
    ++taken;
  }
  if (state.meterKind == 1) return largest;
  // Root mean square: levels 0.3 and 0.4 give sqrt((0.09 + 0.16) / 2), about 0.35. Skipped slots
  // are not in taken and do not lower the result.
  if (state.meterKind == 2) return taken == 0 ? 0.0f : static_cast<float>(std::sqrt(squares / taken));
  return 0.0f;
}

// 3D ---------------------------------------------------------------------------------------------------

bool AudioSamplerVoice::SetTrack3DParams(uint32_t track, const Audio3dParam& param) {
  if (track >= trackCount) return false;
  Audio3dParam& copy = tracks[track].spatial;
  Audio3dModule::ClearParamPoints(copy);
  copy.mode = param.mode;
  copy.enabled = param.enabled;
  copy.noPan = param.noPan;
  copy.useNear = param.useNear;
  for (int i = 0; i < 3; ++i) copy.axes[i] = param.axes[i];
  copy.position = param.position;
  copy.nearDistance = param.nearDistance;
  copy.farDistance = param.farDistance;
  Audio3dModule::SetParamPoints(copy, param.points, param.pointCount, false);
  if (tracks[track].started != 0 && track < trackStateCount) {
    Audio3dModule& module = trackStates[track].spatial;
    module.Setup(copy, listenerPosition, listenerFront);
    module.Update();
  }
  return true;
}

// Moves a playing sound without touching its record, so a later StartTrack goes back to the
// recorded values. UpdateFades runs the module's next Update.
bool AudioSamplerVoice::SetTrack3DSource(uint32_t track, const Audio3dParam& param) {
  if (track >= trackCount || track >= trackStateCount || tracks[track].started == 0) return false;
  Audio3dModule& module = trackStates[track].spatial;
  module.points = param.points;
  module.pointCount = param.pointCount;
  // As at set-up: a point list gives the position its centre.
  if (module.enabled != 0 && Audio3dModule::ComputeEmitterBounds(module.points, module.pointCount, &module.centre,
                                                                  &module.radius, &module.outerRadius)) {
    module.position = module.centre;
  } else {
    module.position = param.position;
  }
  module.SetTransform(param.axes);
  return true;
}

bool AudioSamplerVoice::SetTrack3DPosition(uint32_t track, const float position[3]) {
  if (track >= trackCount) return false;
  Audio3dParam& copy = tracks[track].spatial;
  // With points left in place, SetTrack3DSource could take their centre and ignore the position
  // given here.
  Audio3dModule::ClearParamPoints(copy);
  copy.position = vmath::Vector3(position[0], position[1], position[2]);
  SetTrack3DSource(track, copy);
  return true;
}

// What the back end applies ---------------------------------------------------------------------

bool AudioSamplerVoice::Is3dOn(uint32_t track) const {
  return track < trackStateCount && trackStates[track].spatial.enabled != 0;
}

float AudioSamplerVoice::ComputeTrackGain(uint32_t track) const {
  if (track >= trackCount || track >= portCount) return 0.0f;
  const SamplerTrack& t = tracks[track];
  // The factors multiply: a voice at 0.8, a port at 0.5, a pause level of 1.0 and a stop level of
  // 0.5 give 0.2, and an envelope at 0.5 makes that 0.1.
  float gain = volume.current * ports[track].volume.current * t.pauseLevel.current * t.stopLevel.current;
  if (track < trackStateCount) {
    const SamplerTrackState& state = trackStates[track];
    if (state.envelope.phase != kEnvelopeOff) gain *= state.envelope.level.current;
    if (Is3dOn(track)) gain *= state.spatial.gain;
  }
  // A NaN would pass through std::clamp unchanged, so it is turned into silence first.
  return std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, kMaxTrackGain);
}

float AudioSamplerVoice::ComputeTrackFrequencyRatio(uint32_t track) const {
  if (track >= trackCount) return 1.0f;
  return std::clamp(tracks[track].pitch.current, kMinTrackFrequencyRatio, kMaxTrackFrequencyRatio);
}

float AudioSamplerVoice::ComputeTrackPanAngle(uint32_t track) const {
  // The 3D angle is added to the port's own pan, so a manual pan shifts the 3D one instead of
  // being replaced by it.
  const float angle = GetOutputPanAngle(track);
  return Is3dOn(track) ? angle + trackStates[track].spatial.panAngle : angle;
}

float AudioSamplerVoice::ComputeTrackPanBlend(uint32_t track) const {
  return Is3dOn(track) ? trackStates[track].spatial.panBlend : 1.0f;
}

}  // namespace vrx::audio
