// The environment sound actor: an ambient sound placed in a scene, played through the audio
// engine from a point, along a polyline, or from a box or cylinder volume. It starts when the
// listener comes within range + 4 and stops beyond range + 8, starts again after its sound ends,
// fades in, and goes quiet when muted or when it stops being updated. A two-state machine
// (waiting, playing) polls the listener and the voice every 0.125 to 0.25 s.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

// The polyline an environment sound can come from.
class EnvSoundLine {
 public:
  virtual ~EnvSoundLine() = default;

  // Inserts before `index`, or appends when the index is at or beyond the end.
  void InsertPoint(uint32_t index, const vmath::Vector3& point);
  // With a matrix, `worldPoints` become the points it places; without, they are emptied. Then the
  // bounds are taken over the world points when there are any, else over the points.
  void UpdateWorldPoints(const vmath::Matrix4* parent);
  // Whether the points are exactly position - (5, 0, 0) and position + (5, 0, 0), in that order.
  bool IsDefaultLine(const vmath::Vector3& position) const;

  Array<vmath::Vector3> points;       // in the actor's parent space
  Array<vmath::Vector3> worldPoints;  // only in a child scene
  vmath::Vector3 centre;
  float radius = 0.0f;
};

class EnvSoundActor : public Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x36E6081Du;
  static constexpr uint32_t kTypeId = 4;
  static constexpr int32_t kStateWait = 0;
  static constexpr int32_t kStatePlay = 1;
  static constexpr int32_t kModePoint = audio::Audio3dParam::kModePoint;
  static constexpr int32_t kModeLine = audio::Audio3dParam::kModeLine;
  static constexpr int32_t kModeBox = audio::Audio3dParam::kModeBox;
  static constexpr int32_t kModeCylinder = audio::Audio3dParam::kModeCylinder;
  // Listener margins beyond the range: starting within the first, stopping beyond the second.
  static constexpr float kStartMargin = 4.0f;
  static constexpr float kStopMargin = 8.0f;
  static constexpr float kMuteFade = 0.25f;
  static constexpr float kStartVolume = -120.0f;  // dB, where a fade-in begins
  static constexpr float kRetryAfterFailure = 3.0f;
  static constexpr float kRetryAfterEnd = 1.0f;

  // The poll interval draws from this; the C library's rand unless replaced (null restores it).
  using RandomSource = uint32_t (*)();
  static void SetRandomSource(RandomSource source);
  // (r & 0xFFF) x 0.00024420026 x 0.125 + 0.125 seconds for a draw r.
  static float NextCheckInterval();

  static Actor* Create();

  EnvSoundActor();
  // Stops a held voice with a 0.25 s fade.
  ~EnvSoundActor() override;

  const char* GetTypeName() const override { return "EnvironmentSound"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Steps the state machine, then counts the retry and check timers down.
  void Update(float dt) override;
  bool Load(const JSON& object, SceneDataStream* stream) override;
  bool Save(JSONImpl& writer) override;
  // Not updated (bit 0 clear or bit 3 set) means suppressed: a playing sound fades out.
  void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) override;

  // Plays the sound through the game's play callback; the play id or audio::kNoPlayId.
  audio::PlayId StartSound();
  // Whether the listener is within range + margin of the source (always, for a 2D sound that is
  // not a line); false while the listener is unknown.
  bool IsListenerInRange(float margin) const;
  // Muted or suppressed while playing: the voice fades out over 0.25 s and the actor waits.
  void StopIfSuppressed();
  int32_t GetState() const { return states.GetCurrentState(); }

  StateMachine<EnvSoundActor, 3> states;
  int32_t soundMode = kModePoint;
  audio::PlayParam playParam;
  float fadeTime = 1.0f;
  StaticString<64> fileName;
  int32_t outputVoiceId = -1;
  bool autoStop = true;
  bool is2D = false;
  bool mute = false;
  EnvSoundLine line;
  audio::PlayId voice = audio::kNoPlayId;
  float retryTimer = 0.0f;
  float checkTimer = 0.0f;
  bool seenPlaying = false;
  bool suppressed = false;

 private:
  static void StateWait(EnvSoundActor* actor, float dt);
  static void StatePlay(EnvSoundActor* actor, float dt);
  static void ResetPlayParam(audio::PlayParam& param);

  void StopVoice(float fade);
  // 2D sounds other than lines play without position.
  bool PlaysFlat() const { return is2D && soundMode != kModeLine; }
};

}  // namespace vrx
