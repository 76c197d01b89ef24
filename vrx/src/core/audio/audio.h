// The framework's audio facade: a singleton the application creates unconfigured and the game
// configures later, which then owns the audio engine. Requests reach the engine as command nodes
// queued by group; the engine's command threads run them later, in order. Framework shut-down
// finalises and destroys the engine; the facade itself goes with the application.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/vrx_singleton.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::audio {

// A node of the engine's voice graph (a bus, submix or effect voice); kNoVoice names none.
using VoiceHandle = uint32_t;
inline constexpr VoiceHandle kNoVoice = 0xFFFFFFFF;

// Command groups: sound effects, voices and the voice graph; the music stream lines.
inline constexpr uint32_t kCommandGroupSe = 0;
inline constexpr uint32_t kCommandGroupBgm = 1;

// Command flags: after this command completes the sound-effect thread does its after-pass work
// at once.
inline constexpr uint32_t kCommandFlagEndsBatch = 8;

// Codes of group 0.
inline constexpr uint32_t kCommandSetVoiceVolume = 6;
inline constexpr uint32_t kCommandSetGroupVolume = 8;
inline constexpr uint32_t kCommandPauseSe = 26;
inline constexpr uint32_t kCommandPauseAllSe = 27;
inline constexpr uint32_t kCommandResumeSe = 28;
inline constexpr uint32_t kCommandResumeAllSe = 29;
inline constexpr uint32_t kCommandStopAllSe = 30;
inline constexpr uint32_t kCommandUnloadSeData = 31;
inline constexpr uint32_t kCommandStopSe = 24;
inline constexpr uint32_t kCommandSetSeVolume = 32;
inline constexpr uint32_t kCommandPlaySe = 23;
// Codes of group 1.
inline constexpr uint32_t kCommandPauseBgm = 3;
inline constexpr uint32_t kCommandResumeBgm = 4;

// One queued request. Nodes are allocated zeroed and own their parameter block; whoever holds a
// node that no queue took frees it with Audio::FreeCommand.
struct AudioCommand {
  uint32_t key = 0;
  uint32_t group = 0;
  uint32_t code = 0;
  uint32_t flags = 0;
  void* block = nullptr;  // the parameter block, from the framework allocator
  uint32_t blockSize = 0;
  AudioCommand* previous = nullptr;
  AudioCommand* next = nullptr;
};

// Parameter blocks of the commands queued here.
struct VoiceVolumeBlock {
  VoiceHandle voice;
  float volume;  // dB
  float fade;    // seconds
  int32_t curve;
};
struct GroupVolumeBlock {
  int32_t port;  // input port of the master mix, one per group of sounds
  float volume;
  float fade;
  int32_t curve;
};
// The block of the commands that act on every sound effect (pause, resume and stop all).
struct FadeBlock {
  float fade;  // seconds
  int32_t curve;
};
// The block of the commands that act on one music stream line.
struct StreamLineFadeBlock {
  int32_t line;
  float fade;  // seconds
  int32_t curve;
};
struct UnloadSeDataBlock {
  char prefix;  // drops cached sound data whose name begins with it; 0 drops all
};

// Sound effects, as the framework's scene sounds ask for them ---------------------------------

// The id of one played sound effect; kNoPlayId names none (or a failed play).
using PlayId = uint32_t;
inline constexpr PlayId kNoPlayId = 0xFFFFFFFF;

// Where a 3D sound comes from: a point, a polyline, or a box or cylinder volume.
struct Audio3dParam {
  static constexpr int32_t kShapePoint = 0;
  static constexpr int32_t kShapeLine = 1;
  static constexpr int32_t kShapeBox = 2;
  static constexpr int32_t kShapeCylinder = 3;

  int32_t shape = kShapePoint;
  uint8_t enabled = 0;        // off: the sound plays without position
  uint8_t noDirection = 0;    // no panning
  uint8_t noAttenuation = 0;  // no fall-off with distance
  // The box's or cylinder's axis columns, with their scale.
  vmath::Vector3 axes[3] = {vmath::Vector3::XAxis(), vmath::Vector3::YAxis(), vmath::Vector3::ZAxis()};
  vmath::Vector3 position;
  float radius = 0.0f;  // full volume within
  float range = 50.0f;  // silent beyond
  const vmath::Vector3* points = nullptr;  // the line's points, not owned
  uint32_t pointCount = 0;
};

// A volume envelope over a play; the game uses the attack time as a fade-in.
struct Envelope {
  uint8_t enabled = 0;
  float attackTime = 0.0f;
  float attackLevel = 1.0f;
  float decayTime = 0.0f;
  float sustainLevel = 1.0f;
  float releaseTime = 0.0f;
};

// The parameters of one sound-effect play; the defaults play a sound once at 0 dB.
struct PlayParam {
  static constexpr int32_t kLoopWhole = 2;  // loops without end

  int32_t baseDirId = -1;
  const char* name = nullptr;  // relative to the base directory, without extension
  float volume = 0.0f;         // dB
  float pitch = 1.0f;          // frequency ratio
  int32_t startSample = 0;
  int32_t loopMode = 0;
  Audio3dParam spatial;
  // Routing, grouping and shaping: the bus or submix fed and its port, the tags selectors match,
  // the pan (-1 left .. 1 right) and the envelope.
  VoiceHandle outputVoice = kNoVoice;
  int32_t outputPort = 0;
  uint32_t tags[4] = {};
  uint32_t tagCount = 0;
  float pan = 0.0f;
  Envelope envelope;
};

// What a framework-side sound source hands to the game's play callback: the game maps the output
// voice id to a bus and plays the sound.
struct PlaySeCallbackParam {
  int32_t requester = 0;  // 2: an environment sound
  int32_t outputVoiceId = -1;
  PlayParam play;
};
using PlaySeCallback = std::function<PlayId(PlaySeCallbackParam&)>;

// Which playing sound effects a command applies to: every given criterion must match and one at
// least must be given; a track matches the tags when it carries any of them. Names are not
// carried yet: a selector with a name is refused.
struct SeSelector {
  static constexpr uint32_t kMaxTags = 4;
  const char* name = nullptr;
  PlayId playId = kNoPlayId;     // kNoPlayId: not given
  uint32_t tags[kMaxTags] = {};
  uint32_t tagCount = 0;         // 0: not given
  VoiceHandle voice = kNoVoice;  // not given
};
struct SeSelectorFadeBlock {
  SeSelector selector;
  float fade;  // seconds
  int32_t curve;
};
struct StopSeBlock {
  SeSelector selector;
  uint32_t maxCount;  // 0 stops every match, else at most this many, oldest first
  float fade;         // seconds
  int32_t curve;
};
struct SeVolumeBlock {
  SeSelector selector;
  float volume;  // dB
  float fade;
  int32_t curve;
};

// The parameter block of a play: the parameters with the name copied in (their `name` is null).
struct PlaySeBlock {
  static constexpr uint32_t kMaxName = 260;
  PlayParam param;
  char name[kMaxName + 1];
};

// The state of a play id: `loading` stays set while the sound waits for its data.
struct SeStatus {
  uint8_t queued = 0;
  uint8_t loading = 0;
};

// The audio engine behind the facade.
class AudioImpl {
 public:
  AudioImpl() = default;
  AudioImpl(const AudioImpl&) = delete;
  AudioImpl& operator=(const AudioImpl&) = delete;
  virtual ~AudioImpl() = default;

  // Stops the engine's threads and releases the device.
  virtual void Finalize() = 0;
  // Takes the node into the queue of `group`; false leaves it with the caller.
  virtual bool EnqueueCommand(uint32_t group, AudioCommand* command) = 0;

  // The listener's position; false while the engine does not know it (the base never does).
  virtual bool GetListenerPosition(vmath::Vector3* out) const;
  // True while a sound with the play id plays or waits in a queue; the base knows of none.
  virtual bool QuerySe(PlayId playId, SeStatus* out) const;
  // The linear level (1 full scale) of the voice a chara speaks, keyed by its chr id; the base
  // hears none (0).
  virtual float GetVoiceLevel(uint32_t chrId) const;
};

class Audio : public Singleton<Audio> {
 public:
  // The configuration the game hands over; these are its defaults.
  struct InitParam {
    uint32_t threadAffinityMask = 0;  // 0 keeps the process's affinity
    int32_t threadPriority = 1;
    uint64_t cacheCapacity = 0;  // bytes of sound-effect data
    uint32_t cacheEntryLimit = 0;
    uint32_t maxSimultaneousSe = 64;
    uint32_t streamLineCount = 16;
    uint32_t streamBufferSeconds = 8;
    // Framework-side sound sources play through it; the game installs it.
    PlaySeCallback playSeCallback;
  };

  Audio() = default;
  // Finalises and destroys an engine still held.
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  AudioImpl* GetImpl() const { return impl_; }
  // Takes ownership of an engine allocated with new.
  void SetImpl(AudioImpl* impl) { impl_ = impl; }
  // Finalises and destroys the engine, if any; the facade stays.
  void DestroyImpl();

  const InitParam& GetConfiguration() const { return configuration_; }
  void SetPlaySeCallback(PlaySeCallback callback) { configuration_.playSeCallback = std::move(callback); }

  // The command interface: allocate a node, fill it, enqueue it, and free it when the queue
  // refuses it. A node comes zeroed, or null when memory runs out.
  static AudioCommand* AllocateCommand();
  // Frees the node and its parameter block; null does nothing.
  static void FreeCommand(AudioCommand* command);
  // Gives the node a copy of `size` bytes as its parameter block, in place of any it had; false
  // (the node unchanged) when memory runs out.
  static bool AttachCommandBlock(AudioCommand* command, const void* data, uint32_t size);
  // Hands the node to the engine's queue of `group`. False without an engine or when the engine
  // refuses it: the node then stays the caller's to free.
  bool EnqueueCommand(uint32_t group, AudioCommand* command);

  // Volume changes in dB over `fade` seconds; nothing without an engine or for a value that is
  // not finite.
  void SetVoiceVolume(VoiceHandle voice, float volumeDb, float fade);
  void SetGroupVolume(int32_t port, float volumeDb, float fade);
  // Sound-effect commands for the matching sounds; nothing without an engine, for a value that is
  // not finite, or (with a message) for a selector with a name.
  void StopSe(const SeSelector& selector, uint32_t maxCount, float fade);
  // Stops every sound of an audio group (the sounds tagged with the group id) over `fade` seconds.
  void StopGroup(uint32_t group, float fade);
  void SetSeVolume(const SeSelector& selector, float volumeDb, float fade);
  // Pause and resume the matching sound effects over `fade` seconds; nothing without an engine,
  // for a fade that is not finite or a selector with more than four tags.
  void PauseSe(const SeSelector& selector, float fade);
  void ResumeSe(const SeSelector& selector, float fade);
  // Pause and resume every sound effect over `fade` seconds; a fade of 0 or less makes the
  // sound-effect thread finish its pass right after the command. Nothing without an engine or for
  // a fade that is not finite.
  void PauseAllSe(float fade);
  void ResumeAllSe(float fade);
  // Pause and resume one music stream line over `fade` seconds; nothing without an engine or for
  // a fade that is not finite.
  void PauseBgm(int32_t line, float fade);
  void ResumeBgm(int32_t line, float fade);

  // The level of a chara's voice in dB (20 log10 of the linear level); -120 below 1e-5 or
  // without an engine.
  float GetVoiceLevelDb(uint32_t chrId) const;

  // Queues a keyed play command (group 0, code 23) and returns its key, the play id; kNoPlayId
  // without an engine, for a value that is not finite, a name longer than 260 characters, more
  // than four tags, 3D points (not carried yet, logged) or a refused command.
  PlayId PlaySe(const PlayParam& param);
  // The next key of a keyed command: process-wide, never kNoPlayId.
  static uint32_t NextCommandKey();

 private:
  // Queues one command of group 0 with a copy of its block; a node the engine refuses is freed.
  void QueueSeCommand(uint32_t code, const void* block, uint32_t size, uint32_t flags = 0);
  void QueueCommand(uint32_t group, uint32_t code, const void* block, uint32_t size, uint32_t flags);
  void QueueAllSeCommand(uint32_t code, float fade);
  void QueueBgmLineCommand(uint32_t code, int32_t line, float fade);
  void QueueSelectorCommand(uint32_t code, const SeSelector& selector, float fade, const char* command);

  InitParam configuration_;
  AudioImpl* impl_ = nullptr;
};

}  // namespace vrx::audio
