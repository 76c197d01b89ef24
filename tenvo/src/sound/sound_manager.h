// The game's sound manager: the game's one entry to the audio engine. It configures and starts the
// engine, maps the data tables' bus numbers to voices of the voice graph, plays sound effects and
// voices by table id, records and blocks them while the battle skips an action, applies the option
// volumes, feeds the 3D listener from the camera and keeps the ambient-sound actors of the field.
#pragma once

#include <cstdint>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/templates/vrx_singleton.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_music.h"

namespace vrx {
class EnvSoundActor;
class Scene;
}  // namespace vrx

namespace vrx::vfx {
struct PlaySeCallbackArgs;
}  // namespace vrx::vfx

namespace tenvo::sound {

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr int32_t kBusCount = 256;
  // The bus whose voice the fourth volume level sets.
  static constexpr int32_t kEnvironmentVoiceBus = 59;
  // Manager flags.
  static constexpr uint32_t kFlagRecord = 0x1;
  static constexpr uint32_t kFlagBlocked = 0x2;
  // Play flags of PlaySE and PlayVoice: plays while blocked and is not recorded.
  static constexpr uint32_t kPlayUnblocked = 0x2;
  // PlayVoice flags: the speaker's earlier voice plays on; the pop-up voices' tag.
  static constexpr uint32_t kVoiceKeepPrevious = 0x1;
  static constexpr uint32_t kVoiceActiveVoiceTag = 0x4;
  // The tags every voice carries, by which the application pauses them.
  static constexpr uint32_t kVoiceTag = 70010;
  static constexpr uint32_t kActiveVoiceTag = 70015;
  static constexpr uint16_t kNoSpeaker = 0xFFFF;
  // SetSECaptureMode modes.
  static constexpr int32_t kCaptureStart = 0;
  static constexpr int32_t kCaptureStop = 1;
  static constexpr int32_t kCaptureBlock = 2;
  static constexpr int32_t kCaptureUnblock = 3;
  static constexpr uint32_t kRecordCapacity = 1024;
  // The engine's base directories.
  static constexpr int32_t kBgmBaseDirectory = 0;
  static constexpr int32_t kSeBaseDirectory = 1;
  static constexpr int32_t kVoiceBaseDirectory = 2;

  // An ambient-sound actor of the loaded field scene.
  struct AmbientEntry {
    vrx::EnvSoundActor* actor = nullptr;
    uint8_t enabled = 1;
    uint8_t placeMuted = 0;
  };

  // The script runtime sits above the sound: the application installs the call of a script
  // function by its qualified name with integer arguments, which logs a name no script defines
  // and answers false. Unset, the scripts' hooks are skipped.
  using ScriptCall = bool (*)(const char* name, const int32_t* arguments, uint32_t count);
  ScriptCall callScript = nullptr;
  // The game's music on the bus map's voices, published while the manager lives; stepped with
  // the manager's frame.
  Music music;

  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Configures and starts the audio engine (the play callback bound to OnPlaySe), hands it the
  // per-sound defaults of the sound-effect and voice tables, runs "sound.Init" and applies the
  // option volumes of the system data. When the engine does not start, every later call finds no
  // engine and does nothing.
  void Initialize();
  // Per frame: the 3D listener at the render camera's eye, facing its target. It goes to the
  // engine only when it moved or the engine is new: each command wakes the engine's thread.
  void Update(float dt);

  // An option volume level (0-10, 7 unity) in dB: 0 is -100 dB, 10 doubles the amplitude, a
  // negative level is -120 dB.
  static float LevelToDecibel(int32_t level);

  // The voice bound to a bus number; an id outside 0-255 is logged and has none.
  vrx::audio::VoiceHandle GetBusVoice(int32_t busId) const;
  // Binds a bus number to a voice of the graph; false, logged, for an id outside 0-255.
  bool SetBusVoice(int32_t busId, vrx::audio::VoiceHandle voice);

  // Applies the four volume levels at the start of the system settings block: music, sound
  // effects and voices to their master-mix groups, the fourth to the voice of the environment bus.
  void ApplyVolumeSettings(const uint8_t* levels) const;

  // ---- Sound effects: each gives the play id, kNoPlayId when nothing was started ----
  // Plays row `id` of the sound-effect table: volume added to the row's, the fade-in as the
  // envelope's attack, the row's bus unless `bus` is given (not -1), and `tag` among the tags.
  // kNoPlayId for id 0, a missing row (logged), a refused play, or while blocked unless `flags`
  // has kPlayUnblocked, which also keeps the play out of the recorded list.
  vrx::audio::PlayId PlaySE(int32_t id, float volumeDb = 0.0f, float fadeIn = 0.0f, float pan = 0.0f,
                            float pitch = 1.0f, int32_t bus = -1, int32_t busPort = 0, int32_t tag = -1,
                            uint32_t flags = 0);
  // PlaySE from a point of the world: heard within `farDistance` when it is above 0, else within
  // the row's own range.
  vrx::audio::PlayId PlaySE3D(int32_t id, const vmath::Vector3& position, float farDistance, float volumeDb = 0.0f,
                              float fadeIn = 0.0f, float pan = 0.0f, float pitch = 1.0f, int32_t bus = -1,
                              int32_t busPort = 0, int32_t tag = -1);
  // PlaySE with a whole volume envelope in place of the fade-in (flags 0).
  vrx::audio::PlayId PlaySEEnvelope(int32_t id, float volumeDb, const vrx::audio::Envelope& envelope, float pan,
                                    float pitch, int32_t bus, int32_t busPort, int32_t tag);
  // PlaySE3D with a whole volume envelope.
  vrx::audio::PlayId PlaySEAt(int32_t id, const vmath::Vector3& position, float farDistance, float volumeDb,
                              float attackTime, float attackLevel, float decayTime, float sustainLevel,
                              float releaseTime, float pan, float pitch, int32_t bus, int32_t busPort, int32_t tag);
  // Stops every sound of the row's file name; false for id 0 or a missing row (logged).
  bool StopSE(int32_t id, float fade) const;

  // ---- Voices: handles are play ids as the callers keep them, -1 for none ----
  // Plays row `id` of the voice table for a speaker (a chr id, kNoSpeaker for none). Unless
  // kVoiceKeepPrevious is given, a speaker's earlier voice fades out over 0.1 s first. The play
  // carries the speaker and kVoiceTag (kActiveVoiceTag with kVoiceActiveVoiceTag) as its tags.
  int32_t PlayVoice(int32_t id, uint16_t speaker, float volumeDb = 0.0f, float pan = 0.0f, float pitch = 1.0f,
                    int32_t bus = -1, int32_t busPort = 0, uint32_t flags = 0);
  // A voice from a point of the world; the speaker's earlier voice always stops.
  int32_t PlayVoiceAt(int32_t id, uint16_t speaker, const vmath::Vector3& position, float farDistance,
                      float volumeDb = 0.0f, float pan = 0.0f, float pitch = 1.0f, int32_t bus = -1,
                      int32_t busPort = 0);
  // Stops every sound that carries the tag over `fade` seconds.
  void StopByTag(uint32_t tag, float fade) const;
  // Whether the play is still queued or playing; false for -1 or without an engine.
  bool IsPlaying(int32_t handle) const;
  // Whether any sound of the voice row's file name is queued or playing; false for id 0 or a
  // missing row (logged).
  bool IsVoicePlaying(int32_t id) const;
  // Stops the play of a voice handle over `fade` seconds; nothing for -1.
  void StopVoice(int32_t handle, float fade) const;
  // Stops the sounds tagged with the speaker's chr id over `fade` seconds.
  void StopVoicesOf(uint32_t chrId, float fade) const { StopByTag(chrId, fade); }

  // ---- Recording and blocking, on the update thread only ----
  // kCaptureStart records new plays, kCaptureStop stops recording, kCaptureBlock stops the
  // recorded plays over 0.1 s and blocks new ones, kCaptureUnblock unblocks; each empties the
  // recorded list. Other modes do nothing.
  void SetSECaptureMode(int32_t mode);
  uint32_t GetFlags() const { return flags_; }
  const std::vector<vrx::audio::PlayId>& GetRecordedPlays() const { return recorded_; }

  // The play callbacks of the framework's sound sources: the request's bus mapped to its voice,
  // played and recorded as a sound effect; kNoPlayId while blocked. The effects' requests always
  // come from the sound-effect directory.
  vrx::audio::PlayId OnPlaySe(vrx::audio::PlaySeCallbackParam& request);
  vrx::audio::PlayId OnPlaySe(vrx::vfx::PlaySeCallbackArgs& request);

  // ---- Field ambience ----
  // Rebuilds the ambient list from the "EnvironmentSound" actors of a freshly loaded scene and its
  // child scenes; null empties it (the scene is going).
  void GatherEnvSEActors(vrx::Scene* scene);
  // Runs "sound.ChangeEnvSE" with the place ids left and entered (0 for none).
  void ChangeEnvSE(int32_t fromPlace, int32_t toPlace);
  // Calls `fn` for each ambient entry under the ambient list's lock, so that no caller reaches an
  // actor of a scene being released meanwhile.
  template <typename Fn>
  void ForEachAmbient(Fn&& fn) {
    plat::ScopedLock<plat::Mutex> hold(ambientLock_);
    for (AmbientEntry& entry : ambient_) fn(entry);
  }

 private:
  vrx::audio::PlayId PlaySeRow(int32_t id, float volumeDb, float pan, float pitch, int32_t bus, int32_t busPort,
                               int32_t tag, const vrx::audio::Envelope& envelope, const vmath::Vector3* position,
                               float farDistance);
  int32_t PlayVoiceRow(int32_t id, uint16_t speaker, float volumeDb, float pan, float pitch, int32_t bus,
                       int32_t busPort, uint32_t flags, const vmath::Vector3* position, float farDistance);
  // A framework-side source's play on the voice of its bus, refused while blocked, recorded.
  vrx::audio::PlayId PlayForSource(vrx::audio::PlayParam& play, uint32_t bus);
  void Record(vrx::audio::PlayId play);
  void SendSoundParams() const;
  void RunScript(const char* name, const int32_t* arguments, uint32_t count) const;

  plat::RecursiveMutex lock_;
  vrx::audio::VoiceHandle busVoices_[kBusCount];
  plat::Mutex ambientLock_;
  std::vector<AmbientEntry> ambient_;
  uint32_t flags_ = 0;
  std::vector<vrx::audio::PlayId> recorded_;
  // The listener last sent, and the engine it went to.
  const vrx::audio::AudioImpl* listenerEngine_ = nullptr;
  vmath::Vector3 listenerEye_;
  vmath::Vector3 listenerFront_;
};

// Plays row `id` of the sound-effect table with the row's own settings; nothing while there is no
// sound manager, so that the screens' clicks and chimes need no check of their own.
inline void PlaySE(int32_t id) {
  if (Manager* sound = Manager::GetInstance()) sound->PlaySE(id);
}

inline constexpr char kMessageNoSeRow[] = "SEパラメータが見つかりません(id = %d)";
inline constexpr char kMessageNoVoiceRow[] = "ボイスパラメータが見つかりません(id = %d)";

}  // namespace tenvo::sound
