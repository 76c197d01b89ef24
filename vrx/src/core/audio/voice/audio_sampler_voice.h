// The voice that plays sounds: a fixed number of tracks, track i playing through output port i, so
// that every sound has its own send volume, pan and destination voice. The sampler keeps each
// track's control state (pitch, pause and stop fades, release envelope, 3D positioning, level
// history); a back end derives from it for the native source voices. The engine matches commands
// against the tracks' play ids, names, tags and routes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_3d_module.h"
#include "core/audio/effect/audio_envelope.h"
#include "core/audio/voice/audio_voice.h"
#include "core/math/vrx_tween.h"

namespace plat::xaudio2 {
class Xapo;
}

namespace vrx::audio {

inline constexpr uint32_t kMaxSamplerTracks = 256;
inline constexpr uint32_t kMaxTrackTags = 4;
inline constexpr uint32_t kTrackLevelHistory = 64;
inline constexpr float kMinTrackFrequencyRatio = 0.0625f;
inline constexpr float kMaxTrackFrequencyRatio = 4.0f;
inline constexpr float kMaxTrackGain = 4.0f;

struct SamplerTrack {
  uint8_t inUse = 0;          // allocated to a sound (its native voice exists)
  uint8_t started = 0;        // the native voice has been started
  uint8_t paused = 0;         // the native voice is stopped by a pause
  uint8_t freeWhenIdle = 0;   // freed once no longer started
  uint8_t stopOnFadeEnd = 0;  // a stop fade or a release runs; the track stops when it ends
  uint8_t pausing = 0;        // a pause fade runs
  uint8_t pauseKeepsRunning = 0;  // the pause only silences; the native voice keeps running
  int32_t index = 0;          // the track's number, equal to its port's
  NameRecord name = {};       // the sound's name, without directory and extension
  uint32_t playId = kNoPlayId;
  int32_t soundParamId = -1;
  int32_t priority = 0;
  uint32_t tags[kMaxTrackTags] = {};
  uint32_t tagCount = 0;
  uint32_t routeFlags = 0;  // the flags of the voice the sound is routed to, taken at start
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t playBegin = 0;
  int64_t playLength = -1;  // frames in all, -1 for an endless loop
  uint64_t position = 0;    // frames played
  double startTime = 0.0;   // the voice clock when the track started
  double stopTime = 0.0;    // the voice clock when the track was last reset
  float appliedGain = 0.0f;
  Tween<float> pitch = {1.0f, 1.0f, 1.0f};
  float appliedPitch = 1.0f;
  Tween<float> pauseLevel = {1.0f, 1.0f, 1.0f};  // 1.0: not paused
  float appliedPauseLevel = 1.0f;
  Tween<float> stopLevel = {1.0f, 1.0f, 1.0f};  // 1.0: not stopping
  float appliedStopLevel = 1.0f;
  Envelope envelope;
  Audio3dParam spatial;  // the track's own copy; its points are the track's
};

struct TrackLevelSample {
  double time = 0.0;  // the voice clock
  float level = 0.0f;
  uint8_t valid = 0;
};

struct SamplerTrackState {
  uint32_t track = 0;
  EnvelopeState envelope;
  Audio3dModule spatial;
  plat::xaudio2::Xapo* meter = nullptr;  // the back end's
  uint32_t meterKind = 0;                // 0 none, 1 peak, 2 RMS
  TrackLevelSample levels[kTrackLevelHistory];
  uint32_t levelIndex = 0;
};

class AudioSamplerVoice : public AudioVoice {
 public:
  static constexpr int32_t kTypeSe = 0;
  static constexpr int32_t kTypeBgm = 1;

  // min(portCount, kMaxSamplerTracks) tracks, each numbered with its port.
  AudioSamplerVoice(VoiceContext* context, uint32_t portCount, int32_t samplerType, const char* name);
  AudioSamplerVoice(uint32_t portCount, int32_t samplerType, const char* name)
      : AudioSamplerVoice(nullptr, portCount, samplerType, name) {}
  ~AudioSamplerVoice() override;

  // Per port: the track's native update, its pause, stop and pitch fades, envelope, 3D module,
  // the port's fades and a level sample.
  void UpdateFades(uint32_t port, float dt, bool force) override;

  // Back end. The base keeps only the track state: FreeTrack resets the track and its state;
  // StartTrack sets the envelope and 3D module up from the track's parameters and marks it
  // started (and paused, when asked).
  virtual void FreeTrack(uint32_t track);
  virtual bool HasNativeVoice(uint32_t track) const;
  virtual bool StartTrack(uint32_t track, bool paused);
  // Stops at once without envelope, else starts the envelope's release; false for a track not
  // started.
  virtual bool ReleaseTrack(uint32_t track);
  // Fades the track out and then stops it; at once without a fade.
  virtual bool StopTrack(uint32_t track, float fadeTime, int32_t easing);
  virtual void StopTracksByName(const NameRecord& soundName);
  // Back end: frees the track at once (the base: FreeTrack).
  virtual void StopTrackImmediate(uint32_t track);
  // Every port number, tracks or not.
  virtual void StopAllTracks();
  // Fades the track to silence and then pauses it; with keepRunning the silenced track runs on
  // until PauseSilencedTracks.
  virtual bool PauseTrack(uint32_t track, float fadeTime, int32_t easing, bool keepRunning);
  // Back end: stops the native voice, keeping its buffers; false when not started or paused.
  virtual bool PauseTrackImmediate(uint32_t track);
  // Restarts the track at once and raises its level from where the pause left it.
  virtual bool ResumeTrack(uint32_t track, float fadeTime, int32_t easing);
  // Back end: restarts a paused native voice; false when not started.
  virtual bool ResumeTrackImmediate(uint32_t track);
  virtual void PauseSilencedTracks();
  virtual bool IsSilencedByPause(uint32_t track) const;
  virtual bool AnySilencedByPause() const;
  // False for a bad track or without a context.
  virtual bool SetTrackPitch(uint32_t track, float ratio, float fadeTime, int32_t easing);
  // Takes the parameters; a started track restarts its envelope at its position.
  virtual bool SetTrackEnvelope(uint32_t track, const Envelope& envelope);
  // Back end: the track meter's reading, and the per-tick native update (its position).
  virtual float GetTrackLevel(uint32_t track);
  virtual void UpdateTrack(uint32_t track);

  // The track's levels over the last `window` seconds (the newest sample always taken): kind 1
  // the largest, kind 2 the RMS, scaled by the applied gain unless raw; 0 without a meter.
  float GetTrackLevelOverWindow(uint32_t track, double window, bool raw) const;

  // 3D: the track keeps its own copy of the parameters (and points); a started track sets its
  // module up from it and updates it at once.
  bool SetTrack3DParams(uint32_t track, const Audio3dParam& param);
  // A started track's module takes the source (points, position and, for boxes and cylinders,
  // the axes); true when applied. The points stay the caller's.
  bool SetTrack3DSource(uint32_t track, const Audio3dParam& param);
  // Frees the track's points and moves its source to `position`.
  bool SetTrack3DPosition(uint32_t track, const float position[3]);

  // What the back end applies to a track: voice volume x port volume x pause level x stop level
  // x envelope (when on) x 3D gain (when on), in [0, 4]; the pitch in [1/16, 4]; the port's pan
  // angle plus the 3D angle, and the 3D blend (1 without 3D).
  float ComputeTrackGain(uint32_t track) const;
  float ComputeTrackFrequencyRatio(uint32_t track) const;
  float ComputeTrackPanAngle(uint32_t track) const;
  float ComputeTrackPanBlend(uint32_t track) const;
  // The back end's rules for ending a track: a finished stop fade or envelope, or a pause while a
  // stop fade runs; and a completed pause fade (not keep-running) that should pause it.
  bool IsStopDue(uint32_t track) const;
  bool IsPauseDue(uint32_t track) const;

  std::unique_ptr<SamplerTrack[]> tracks;
  uint32_t trackCount = 0;
  std::unique_ptr<SamplerTrackState[]> trackStates;
  uint32_t trackStateCount = 0;
  float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
  float listenerFront[3] = {0.0f, 0.0f, -1.0f};
  int32_t samplerType = kTypeSe;

 protected:
  // Clears the track to its reset values (keeping its number, stopTime := clock) and its state.
  void ResetTrack(uint32_t track);
  bool Is3dOn(uint32_t track) const;
};

}  // namespace vrx::audio
