// The framework's audio facade: a singleton the application creates unconfigured and the game
// configures once, which then owns the audio engine. Every request is checked on the caller's
// thread, copied (strings and arrays included) into a command node and queued by group; the
// engine's command threads run the commands later, in order. Framework shut-down finalises and
// destroys the engine; the facade itself goes with the application.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/audio/effect/audio_reverb_param.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::audio {

// A node of the engine's voice graph (a bus, submix or effect voice); kNoVoice names none.
using VoiceHandle = uint32_t;
inline constexpr VoiceHandle kNoVoice = 0xFFFFFFFF;

// The id of one played sound effect, the key of its play command; kNoPlayId names none (or a
// failed play).
using PlayId = uint32_t;
inline constexpr PlayId kNoPlayId = 0xFFFFFFFF;

// A music stream line, 0 .. stream line count - 1.
using StreamLineId = int32_t;

// Names copied into a command keep at most this many characters.
inline constexpr uint32_t kMaxCommandName = 260;

// Command groups: sound effects, voices and the voice graph; the music stream lines.
inline constexpr uint32_t kCommandGroupSe = 0;
inline constexpr uint32_t kCommandGroupBgm = 1;

// Command flags. The target is described (as a selector is), not given by existing tracks.
inline constexpr uint32_t kCommandFlagSelectorTarget = 1;
// May pass another command of the same code that also carries this flag.
inline constexpr uint32_t kCommandFlagPassesEquals = 2;
// Never passes another command of the same code that also carries this flag.
inline constexpr uint32_t kCommandFlagExclusive = 4;
// After this command completes the sound-effect thread does its after-pass work at once.
inline constexpr uint32_t kCommandFlagEndsBatch = 8;

// Codes of group 0.
inline constexpr uint32_t kCommandBeginVoiceSetup = 1;
inline constexpr uint32_t kCommandEndVoiceSetup = 2;
inline constexpr uint32_t kCommandCreateVoice = 3;
inline constexpr uint32_t kCommandConnectVoice = 4;
inline constexpr uint32_t kCommandConnectVoiceToMaster = 5;
inline constexpr uint32_t kCommandSetVoiceVolume = 6;
inline constexpr uint32_t kCommandSetVoicePortVolume = 7;
inline constexpr uint32_t kCommandSetGroupVolume = 8;
inline constexpr uint32_t kCommandSetMasterVolume = 9;
inline constexpr uint32_t kCommandSetReverbParam = 10;
inline constexpr uint32_t kCommandDisableReverb = 11;
inline constexpr uint32_t kCommandSetDelayParam = 12;
inline constexpr uint32_t kCommandDisableDelay = 13;
inline constexpr uint32_t kCommandSetFilterParam = 14;
inline constexpr uint32_t kCommandDisableFilter = 15;
inline constexpr uint32_t kCommandSetCompressorParam = 16;
inline constexpr uint32_t kCommandDisableCompressor = 17;
inline constexpr uint32_t kCommandSetPadSpeaker = 18;
inline constexpr uint32_t kCommandMutePadSpeaker = 19;
inline constexpr uint32_t kCommandSetVoiceFlags = 20;
inline constexpr uint32_t kCommandClearVoiceFlags = 21;
inline constexpr uint32_t kCommandPrepareSe = 22;
inline constexpr uint32_t kCommandPlaySe = 23;
inline constexpr uint32_t kCommandStopSe = 24;
inline constexpr uint32_t kCommandReleaseSe = 25;
inline constexpr uint32_t kCommandPauseSe = 26;
inline constexpr uint32_t kCommandPauseAllSe = 27;
inline constexpr uint32_t kCommandResumeSe = 28;
inline constexpr uint32_t kCommandResumeAllSe = 29;
inline constexpr uint32_t kCommandStopAllSe = 30;
inline constexpr uint32_t kCommandUnloadSeData = 31;
inline constexpr uint32_t kCommandSetSeVolume = 32;
inline constexpr uint32_t kCommandSetSePan = 33;
inline constexpr uint32_t kCommandSetSePitch = 34;
inline constexpr uint32_t kCommandSetSePosition = 35;
inline constexpr uint32_t kCommandSetSePositions = 36;
inline constexpr uint32_t kCommandSetSePositionsByHandle = 37;
inline constexpr uint32_t kCommandSetSeEmitterPoints = 38;
inline constexpr uint32_t kCommandSetSeEmitterAxes = 39;
inline constexpr uint32_t kCommandSetListener = 40;
inline constexpr uint32_t kCommandSetSoundParams = 41;
// Codes of group 1.
inline constexpr uint32_t kCommandPlayBgm = 1;
inline constexpr uint32_t kCommandPlayBgmMultiTrack = 2;
inline constexpr uint32_t kCommandPauseBgm = 3;
inline constexpr uint32_t kCommandResumeBgm = 4;
inline constexpr uint32_t kCommandStopBgm = 5;
inline constexpr uint32_t kCommandStopAllBgm = 6;
inline constexpr uint32_t kCommandSetBgmVolume = 7;

// The strings and arrays a command owns: at most four blocks from the framework allocator,
// freed with the command.
struct CommandStorage {
  static constexpr uint32_t kMaxBlocks = 4;
  struct Block {
    void* data;
    uint64_t size;
  };
  Block blocks[kMaxBlocks] = {};
  uint32_t count = 0;
};

// One queued request. Nodes are allocated zeroed and own their parameter block and their
// storage; whoever holds a node that no queue took frees it with Audio::FreeCommand.
struct AudioCommand {
  uint32_t key = 0;  // 0, or the process-wide key of a keyed command (never kNoPlayId)
  uint32_t group = 0;
  uint32_t code = 0;
  uint32_t flags = 0;
  void* block = nullptr;  // the parameter block, from the framework allocator
  uint32_t blockSize = 0;
  CommandStorage storage;  // copies of the names and arrays the block points to
  uint32_t attempts = 0;   // times the command thread has tried to run it
  uint32_t promotionMark = 0;
  // Seconds of the framework clock plus 1.0, so that 0 means not stamped yet.
  double firstAttemptTime = 0.0;
  double lastAttemptTime = 0.0;
  // The sampler tracks the command matched, and one more than the pass in which they were found
  // (0: not yet).
  uint64_t matchedTracks[4] = {};
  uint32_t matchPass = 0;
  AudioCommand* previous = nullptr;
  AudioCommand* next = nullptr;
};

// Where a 3D sound comes from: a point (or a polyline when points are given), a box or a
// cylinder whose axes are scaled to its size.
struct Audio3dParam {
  static constexpr int32_t kModePoint = 0;
  static constexpr int32_t kModeLine = 1;
  static constexpr int32_t kModeBox = 2;
  static constexpr int32_t kModeCylinder = 3;

  int32_t mode = kModePoint;
  uint8_t enabled = 0;  // off: the sound plays without position
  uint8_t noPan = 0;    // distance gain only
  uint8_t useNear = 0;  // the near distance applies to the distance gain too
  vmath::Vector3 axes[3] = {vmath::Vector3::XAxis(), vmath::Vector3::YAxis(), vmath::Vector3::ZAxis()};
  vmath::Vector3 position;
  float nearDistance = 0.0f;
  float farDistance = 50.0f;  // silent beyond
  const vmath::Vector3* points = nullptr;  // the polyline; a play copies them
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
  static constexpr uint32_t kMaxTags = 4;
  static constexpr int32_t kLoopWhole = 2;  // the file's loop region, else the whole file, for ever

  int32_t baseDirId = -1;
  const char* name = nullptr;  // relative to the base directory, without extension
  uint8_t waitUntilTaken = 0;  // PlaySe returns once the engine is done with the command
  // Seconds: data that becomes ready this long or longer after the request is not played; 0
  // plays it however long it took.
  float loadTimeout = 0.0f;
  int32_t priority = 0;  // the lowest gives way when the track limit is reached
  VoiceHandle outputVoice = kNoVoice;
  int32_t outputPort = 0;
  uint32_t tags[kMaxTags] = {};
  uint32_t tagCount = 0;
  int32_t soundParamId = -1;  // -1: the per-sound defaults are found by the name's hash
  float volume = 0.0f;        // dB
  float pitch = 1.0f;         // frequency ratio
  float pan = 0.0f;           // -1 left .. 1 right
  Envelope envelope;
  int32_t startPosition = 0;  // the first sample frame
  int32_t loopMode = 0;
  Audio3dParam spatial;
  uint32_t meterMode = 0;  // 1 peak, 2 RMS
};

// What a framework-side sound source hands to the game's play callback: the game puts the voice
// of the bus in the play parameters and plays the sound.
struct PlaySeCallbackParam {
  int32_t requester = 0;  // 2: an environment sound
  uint32_t bus = 0;       // index into the game's bus map
  PlayParam play;
};
using PlaySeCallback = std::function<PlayId(PlaySeCallbackParam&)>;

// Which playing sound effects a command applies to: every given criterion must match and one at
// least must be given; a track matches the tags when it carries any of them, and the voice when
// its output reaches that voice.
struct SeSelector {
  static constexpr uint32_t kMaxTags = 4;
  const char* name = nullptr;    // null: not given; compared as a sound name
  PlayId playId = kNoPlayId;     // kNoPlayId: not given
  uint32_t tags[kMaxTags] = {};
  uint32_t tagCount = 0;         // 0: not given
  VoiceHandle voice = kNoVoice;  // not given
};

// The stream play of one music line.
struct StreamPlayParam {
  int32_t baseDirId = -1;
  const char* name = nullptr;
  StreamLineId line = 0;
  VoiceHandle outputVoice = kNoVoice;
  int32_t outputPort = 0;
  float startVolume = 0.0f;  // dB
  int32_t startPosition = 0;
  uint32_t loop = 0;  // 1 loops
  uint32_t meterMode = 0;
};

// The values a sound starts with when it is registered with per-sound defaults.
struct SoundDefaults {
  float minInterval = 0.0f;  // seconds between starts of the same sound
  float limitDistance = 0.0f;
  uint32_t maxCount = 0;  // 0: unlimited
  int32_t stealPolicy = 0;
  float distanceWeight = 0.0f;
  float ageWeight = 0.0f;
  float stealFade = 0.0f;
  int32_t stealCurve = 0;
};

// One per-sound default, found by the hash of the sound's name or by its id.
struct SoundParam {
  const char* name = nullptr;
  int32_t id = -1;
  SoundDefaults defaults;
};

struct CompressorParam {
  float threshold = 0.0f;  // dB
  float ratio = 1.0f;
  float attackTime = 0.0f;   // s
  float releaseTime = 0.0f;  // s
  float makeUpGain = 0.0f;   // dB
  uint32_t detectionMode = 0;  // 1 RMS, else peak
  uint8_t sideChain = 0;       // the level is taken from the side-chain voice
};

// Parameter blocks of the commands queued here. Fades are in seconds; the curve selects the
// fade's shape and is always 0 from the facade.
struct VoiceVolumeBlock {
  VoiceHandle voice;
  float volume;  // dB
  float fade;
  int32_t curve;
};
struct GroupVolumeBlock {
  int32_t port;  // input port of the master mix, one per group of sounds
  float volume;
  float fade;
  int32_t curve;
};
struct ReverbBlock {
  VoiceHandle voice;
  ReverbParam reverb;
};
struct CompressorBlock {
  VoiceHandle voice;
  CompressorParam compressor;
  float fade;
  int32_t curve;
};
// The block of the commands that act on every sound effect (pause, resume and stop all).
struct FadeBlock {
  float fade;
  int32_t curve;
};
struct UnloadSeDataBlock {
  char prefix;  // drops cached sound data whose name begins with it; 0 drops all
};
// The selectors in these blocks point at the command's own copy of their name.
struct SeSelectorFadeBlock {
  SeSelector selector;
  float fade;
  int32_t curve;
};
struct StopSeBlock {
  SeSelector selector;
  uint32_t maxCount;  // 0 stops every match, else at most this many, oldest first
  float fade;
  int32_t curve;
};
struct SeVolumeBlock {
  SeSelector selector;
  float volume;  // dB
  float fade;
  int32_t curve;
};
struct SePitchBlock {
  SeSelector selector;
  float pitch;  // frequency ratio
  float fade;
  int32_t curve;
};
struct ListenerBlock {
  float position[3];
  float front[3];  // the engine normalises it
};
// An empty block (no records) clears the per-sound defaults.
struct SoundParamsBlock {
  const SoundParam* records;  // the command's own copies, names included
  uint32_t count;
};
struct MultiTrackBlock {
  const StreamPlayParam* entries;  // the command's own copies, names included
  uint32_t count;
};
// The block of the commands that act on one music stream line.
struct StreamLineFadeBlock {
  StreamLineId line;
  float fade;
  int32_t curve;
};
struct BgmVolumeBlock {
  StreamLineId line;
  float volume;  // dB
  float fade;
  int32_t curve;
};
// A play's block is a copy of its PlayParam whose name and points are the command's own.

// The state of a play id: `loading` stays set while the sound waits for its data.
struct SeStatus {
  uint8_t queued = 0;
  uint8_t loading = 0;
};

class AudioImpl;

// Whether a sound file's path names the sound the engine reports by `soundName` (the file's
// name without folder and extension, lower case, as the queries give it).
bool IsSameSoundName(const char* path, const char* soundName);

class Audio : public Singleton<Audio> {
 public:
  // A sound is named by a base directory's id and a file name relative to it.
  struct BaseDirectory {
    int32_t id;
    const char* path;
  };
  struct SeBus {
    int32_t id;
    String name;
  };
  // The configuration the game hands over; these are its defaults.
  struct InitParam {
    uint32_t threadAffinityMask = 0;  // 0 keeps the process's affinity
    int32_t threadPriority = 1;
    Array<BaseDirectory> baseDirectories;
    uint64_t cacheCapacity = 0;  // bytes of sound-effect data
    uint32_t cacheEntryLimit = 0;
    uint32_t maxSimultaneousSe = 64;  // 1 .. kMaxSimultaneousSe
    uint32_t streamLineCount = 16;    // 1 .. kMaxStreamLines
    uint32_t streamBufferSeconds = 8;
    // Framework-side sound sources play through it; the game installs it.
    PlaySeCallback playSeCallback;
    Array<SeBus> buses;
  };
  static constexpr uint32_t kMaxSimultaneousSe = 256;
  static constexpr uint32_t kMaxStreamLines = 256;

  Audio() = default;
  // Finalises and destroys an engine still held.
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Keeps a copy of the configuration (paths and bus names included), clamps its counts and
  // starts the engine. False, with the first configuration left in force, when an engine runs
  // already; false, without an engine, when it cannot be created or started.
  bool Initialize(const InitParam& configuration);

  AudioImpl* GetImpl() const { return impl_; }
  // Takes ownership of an engine allocated with new.
  void SetImpl(AudioImpl* impl) { impl_ = impl; }
  // Finalises and destroys the engine, if any; the facade stays.
  void DestroyImpl();

  const InitParam& GetConfiguration() const { return configuration_; }
  void SetPlaySeCallback(PlaySeCallback callback) { configuration_.playSeCallback = std::move(callback); }

  // The command interface: allocate a node, fill it, enqueue it, and free it when the queue
  // refuses it. A node comes zeroed (with a fresh key when asked), or null when memory runs out.
  static AudioCommand* AllocateCommand(bool withKey = false);
  // Frees the node, its parameter block and its storage; null does nothing.
  static void FreeCommand(AudioCommand* command);
  // Gives the node a copy of `size` bytes as its parameter block, in place of any it had; false
  // (the node unchanged) when memory runs out.
  static bool AttachCommandBlock(AudioCommand* command, const void* data, uint32_t size);
  // Hands the node to the engine's queue of `group`. False without an engine or when the engine
  // refuses it: the node then stays the caller's to free.
  bool EnqueueCommand(uint32_t group, AudioCommand* command);

  // Every operation below does nothing without an engine or for a float that is not finite, and
  // keeps nothing of the caller's memory: names (cut to kMaxCommandName characters) and arrays
  // are copied into the command. Volumes are in dB and fades in seconds.
  void SetVoiceVolume(VoiceHandle voice, float volumeDb, float fade);
  // `port` is one of the master mix's ports, one per group of sounds.
  void SetGroupVolume(int32_t port, float volumeDb, float fade);
  void SetReverbParam(VoiceHandle voice, const ReverbParam& reverb);
  void SetCompressorParam(VoiceHandle voice, const CompressorParam& compressor, float fade);

  // Queues a keyed play command and returns its key, the play id; kNoPlayId without an engine,
  // for a value that is not finite (envelope values only with the envelope on, 3D values only
  // with 3D on), more than four tags, or a request that could not be copied or queued. With
  // `waitUntilTaken` it returns once the engine is done with the command.
  PlayId PlaySe(const PlayParam& param);
  // Sound-effect commands for the matching sounds; a selector with more than four tags is
  // dropped as well.
  void StopSe(const SeSelector& selector, uint32_t maxCount, float fade);
  // Stops every sound of an audio group (the sounds tagged with the group id).
  void StopGroup(uint32_t group, float fade);
  void PauseSe(const SeSelector& selector, float fade);
  void ResumeSe(const SeSelector& selector, float fade);
  // A fade of 0 or less makes the sound-effect thread finish its pass right after the command.
  void PauseAllSe(float fade);
  void ResumeAllSe(float fade);
  void SetSeVolume(const SeSelector& selector, float volumeDb, float fade);
  void SetSePitch(const SeSelector& selector, float pitch, float fade, int32_t curve);
  void SetListener(const vmath::Vector3& position, const vmath::Vector3& front);
  // Replaces the per-sound defaults; a null array or a count of 0 clears them.
  void SetSoundParams(const SoundParam* records, uint32_t count);

  // Starts one music line; the engine keeps its own copy of the name.
  void PlayBgm(const StreamPlayParam& param);
  // Starts several music lines together. Two entries on one line are refused with a message
  // for each repeat, and nothing is queued.
  void PlayBgmMultiTrack(const StreamPlayParam* entries, uint32_t count);
  void PauseBgm(StreamLineId line, float fade);
  void ResumeBgm(StreamLineId line, float fade);
  void StopBgm(StreamLineId line, float fade);
  void SetBgmVolume(StreamLineId line, float volumeDb, float fade);

  // The level of a chara's voice in dB (20 log10 of the linear level); -120 below 1e-5 or
  // without an engine.
  float GetVoiceLevelDb(uint32_t chrId) const;

 protected:
  // Creates the engine the facade owns; null when it cannot be had.
  virtual AudioImpl* CreateImpl();

 private:
  // A node of `group` and `code` from the engine, or null without an engine or memory.
  AudioCommand* NewCommand(uint32_t group, uint32_t code, uint32_t flags, bool withKey) const;
  // Enqueues the node, freeing it when the engine refuses it.
  bool Submit(uint32_t group, AudioCommand* command) const;
  template <typename Block>
  void QueueBlock(uint32_t group, uint32_t code, const Block& block, uint32_t flags = 0);
  template <typename Block>
  void QueueSelectorBlock(uint32_t code, Block block);
  void QueueAllSeCommand(uint32_t code, float fade);
  void QueueBgmLineCommand(uint32_t code, StreamLineId line, float fade);
  // Points the configuration's paths at copies in one block of the facade's own.
  bool CopyBaseDirectories();

  InitParam configuration_;
  char* pathPool_ = nullptr;
  AudioImpl* impl_ = nullptr;
};

}  // namespace vrx::audio
