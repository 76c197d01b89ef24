// The audio engine behind the facade: the two command groups with their queues and the loops of
// their command threads, the voice-handle table, the base directories sounds are found in, and the
// dispatch of every command to its handler. A platform back end derives from it, creates the
// device, the system voices and the threads, and supplies the commands only it can carry out.
#pragma once

#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>

#include "core/audio/engine/audio.h"
#include "core/audio/data/audio_async_loader.h"
#include "core/audio/data/audio_data_cache.h"
#include "core/audio/out/audio_out.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/voice/audio_voice.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::audio {

// What ExecuteCommand and every handler answer.
inline constexpr int32_t kCommandNotReady = 0;
inline constexpr int32_t kCommandDone = 1;
inline constexpr int32_t kCommandRetry = 2;
inline constexpr int32_t kCommandWaitData = 3;  // the sound's data is still loading

inline constexpr uint32_t kVoiceHandleCount = 128;
inline constexpr uint32_t kExternalPortCount = 4;
inline constexpr uint32_t kMaxPathLength = 260;
inline constexpr uint32_t kSeLoadRequestCount = 8;

// The linear gain of a volume in dB: silence below -100 dB and for NaN.
float DecibelsToGain(float decibels);

// The seconds command times are stamped in: the framework clock plus 1.0, so that a stamp is never
// 0 (not stamped yet).
double CommandTime();

// The engine state word: starting until the system thread has tried to create the device, then
// running or failed; shut down after the device is gone; lost when the device failed while
// running (the threads go on, the device no longer plays).
inline constexpr uint32_t kEngineStateStarting = 0;
inline constexpr uint32_t kEngineStateRunning = 1;
inline constexpr uint32_t kEngineStateShutDown = 2;
inline constexpr uint32_t kEngineStateFailed = 3;
inline constexpr uint32_t kEngineStateLost = 4;

class AudioImpl;
class AudioStreaming;
class NativeThreadInfo;

// Thread types, which are also the slots of the back end's thread table.
inline constexpr int32_t kAudioThreadSystem = 0;
inline constexpr int32_t kAudioThreadSeCommand = 3;
inline constexpr int32_t kAudioThreadSeLoading = 4;
inline constexpr int32_t kAudioThreadSeLoading2 = 5;
inline constexpr int32_t kAudioThreadBgmCommand = 6;
inline constexpr int32_t kAudioThreadStreaming = 7;
inline constexpr int32_t kAudioThreadFree = 13;
inline constexpr uint32_t kAudioThreadSlotCount = 12;

// The record a thread body runs under; the body returns once `stop` is not 0.
struct AudioThreadSlot {
  AudioImpl* owner = nullptr;
  char name[32] = {};
  int32_t type = kAudioThreadFree;
  NativeThreadInfo* native = nullptr;  // the running thread, null when none
  std::atomic<int32_t> stop{0};
};

// What the back end reports of its load, its command rates and its cache.
struct AudioStatistics {
  float engineLoad = 0.0f;
  float peakEngineLoad = 0.0f;
  float systemPassLoad = 0.0f;  // pass duration / time step, at most 2
  uint32_t reserved = 0;
  uint32_t seCommandsPerSecond = 0;
  uint32_t bgmCommandsPerSecond = 0;
  uint64_t cacheCapacity = 0;
  uint64_t cacheUsed = 0;
  uint32_t cacheEntryCount = 0;
  uint32_t cacheEntriesInUse = 0;
  uint32_t sampleRate = 0;
  uint32_t channelCount = 0;
  uint32_t maxSimultaneousSe = 0;
  uint32_t streamLineCount = 0;
};

// A sound file named by a base directory's id and a name relative to it, without extension.
struct FileReference {
  int32_t baseDirId = -1;
  const char* name = nullptr;
};

// What a command or a selector applies to, made comparable with tracks and with other targets.
struct SeMatch {
  uint32_t playId = kNoPlayId;
  NameRecord name = {};
  uint32_t tags[kMaxTrackTags] = {};
  uint32_t tagCount = 0;
  const AudioVoice* voice = nullptr;  // null with hasVoice: a handle that did not resolve
  bool hasPlayId = false;
  bool hasName = false;
  bool hasTags = false;
  bool hasVoice = false;
  bool matchesEverything = false;
};

// Blocks of the sound-effect commands that only the engine's own callers queue.
struct SePanBlock {
  SeSelector selector;
  float pan;  // -1 left .. 1 right
  float fade;
  int32_t curve;
};
struct SePositionBlock {
  SeSelector selector;
  vmath::Vector3 position;
};
struct SePositionsBlock {
  const SePositionBlock* entries;
  uint32_t count;
};
struct SeHandlePosition {
  PlayId playId;  // kNoPlayId: the entry is skipped
  vmath::Vector3 position;
};
struct SeHandlePositionsBlock {
  const SeHandlePosition* entries;
  uint32_t count;
};
struct SeEmitterPointsBlock {
  SeSelector selector;
  const vmath::Vector3* points;
  uint32_t count;
};
struct SeEmitterAxesBlock {
  SeSelector selector;
  vmath::Vector3 axes[3];
};

// Blocks of the voice-graph commands.
struct CreateVoiceBlock {
  const char* name;  // the command's own copy
  int32_t kind;      // 3 submix, 4 EFX reverb, 5 EFX delay
  VoiceHandle handle;
  uint8_t sideChain;
};
struct ConnectVoiceBlock {
  VoiceHandle source;
  int32_t sourcePort;  // -1: the first free port
  float volume;        // dB
  VoiceHandle destination;
  int32_t destinationPort;
};
struct ConnectToMasterBlock {
  VoiceHandle voice;
  int32_t port;
  float volume;  // dB
  int32_t masterPort;
};
struct VoicePortVolumeBlock {
  VoiceHandle voice;
  int32_t port;
  float volume;  // dB
  float fade;
  int32_t curve;
};
struct MasterVolumeBlock {
  float volume;  // dB
  float fade;
  int32_t curve;
};
struct VoiceBlock {
  VoiceHandle voice;
};
struct DelayParamBlock {
  VoiceHandle voice;
  float feedback;
  float delay;  // ms
};
struct FilterParamBlock {
  VoiceHandle voice;
  int32_t module;
  uint32_t kind;
  float cutoff;  // Hz
  float q;
  float fade;
  int32_t curve;
};
struct FilterFadeBlock {
  VoiceHandle voice;
  int32_t module;
  float fade;
  int32_t curve;
};
struct VoiceFlagsBlock {
  VoiceHandle voice;
  uint32_t bits;
};

// One registered sound: its name (or an empty one), its id (-1: found by name) and defaults.
struct SoundParamEntry {
  NameRecord name = {};
  int32_t id = -1;
  SoundDefaults defaults;
};

// The per-sound defaults the game registers once, indexed by name hash and by id, both sorted
// as unsigned numbers (so that id -1 sorts last).
class SoundParamTable {
 public:
  SoundParamTable() = default;
  SoundParamTable(const SoundParamTable&) = delete;
  SoundParamTable& operator=(const SoundParamTable&) = delete;
  ~SoundParamTable();

  // Replaces the content; without ids only the hash index is built. Empty when the defaults are
  // null, the count is 0 or memory runs out.
  void Set(const NameRecord* names, const int32_t* ids, const SoundDefaults* defaults, uint32_t count);
  // Frees the entries and empties the indexes, keeping their storage.
  void Clear();
  // The defaults of the id (not -1), else those of the entry with id -1 and the sound's name;
  // null when none is registered.
  const SoundDefaults* Find(int32_t id, const NameRecord& name) const;

  const Array<SoundParamEntry*>& GetHashIndex() const { return hashIndex_; }
  const Array<SoundParamEntry*>& GetIdIndex() const { return idIndex_; }
  uint32_t GetCount() const { return count_; }
  // Half the smallest power of two at least the count; 0 for fewer than two entries.
  uint32_t GetSearchStep() const { return searchStep_; }

 private:
  std::unique_ptr<SoundParamEntry[]> entries_;
  Array<SoundParamEntry*> hashIndex_;
  Array<SoundParamEntry*> idIndex_;
  uint32_t count_ = 0;
  uint32_t searchStep_ = 0;
};

// Where a sound plays, in sample frames, as the source voice's buffer takes it. A loop count of
// kSeLoopEndless loops for ever; 0 has no loop region.
inline constexpr uint32_t kSeLoopEndless = 255;
inline constexpr uint32_t kSeMaxFiniteLoops = 254;
struct SePlayRegion {
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;
  uint32_t loopCount = 0;
};
// The region of a cached sound for a start position and loop mode (0 the file's loop, 2 the
// file's loop or else the whole sound for ever, others never loop). Warns, naming the sound,
// when the file asks for more finite loops than a buffer holds.
SePlayRegion ComputeSePlayRegion(const AudioFormatInfo& info, int32_t startPosition, int32_t loopMode,
                                 const char* soundName);

// A volume fade of an external input port.
struct PortFade {
  float startVolume = 1.0f;
  float targetVolume = 1.0f;
  float currentVolume = 1.0f;
  float fadeTime = 0.0f;
  float elapsed = 0.0f;
  int32_t curve = 0;
};

struct ExternalPortRecord {
  uint32_t uid = 0xFFFFFFFF;  // free
  int32_t portIndex = -1;
  PortFade fade;
};

struct FilterParam;
struct DelayParam;
struct ReverbParam;
struct CompressorParam;
struct CompressorMeter;

// A level in dB: 20 log10(level), -120 below 0.00001 (and for NaN).
float LevelToDecibels(float level);

inline constexpr uint32_t kMaxVoiceInfoOutputs = 16;
struct VoiceOutputInfo {
  VoiceHandle voice = kNoVoice;  // the connected voice's handle, kNoVoice when it has none
  int32_t inputPort = 0;
  float volumeDb = -120.0f;
};
struct VoiceInfo {
  int32_t kind = 0;
  uint32_t flags = 0;
  char name[64] = {};
  float volumeDb = -120.0f;
  uint32_t outputCount = 0;  // at most kMaxVoiceInfoOutputs
  VoiceOutputInfo outputs[kMaxVoiceInfoOutputs];
};

// A sound that is queued (pending) or playing.
struct SePlayInfo {
  uint8_t playing = 0;
  uint8_t pending = 0;
  char name[64] = {};
  PlayId playId = kNoPlayId;
  int32_t soundParamId = -1;
  int32_t priority = 0;
  uint32_t tags[kMaxTrackTags] = {};
  uint32_t tagCount = 0;
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t playBegin = 0;
  int64_t playLength = 0;  // -1 endless
  uint64_t position = 0;
  Envelope envelope;
  float volumeDb = -120.0f;
  float pan = 0.0f;
};
// Where a playing sound goes; a queued one reads the defaults. The 3D values carry no points.
struct SePlayDetails {
  VoiceHandle outputVoice = kNoVoice;
  int32_t port = 0;
  uint32_t meterMode = 0;
  Audio3dParam spatial;
};

struct StreamLineInfo {
  uint8_t playing = 0;
  uint8_t pending = 0;
  char name[64] = {};
  StreamLineId line = 0;
  float volumeDb = -120.0f;
  // A playing line's stream: the sample heard now (loops taken off), the loops done and the
  // share of its buffers holding data not yet heard.
  uint32_t position = 0;
  uint32_t loopsDone = 0;
  float fill = 0.0f;
};
// One music line's control record, shared by the music command thread, the streaming thread and
// the system thread under the stream mutex.
struct StreamLineState {
  static constexpr uint32_t kNoKey = 0xFFFFFFFF;
  static constexpr uint32_t kPathSize = 260;
  // state
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kStartRequested = 1;
  static constexpr int32_t kStopRequested = 2;
  // openResult and startResult
  static constexpr int32_t kOpenNone = 0;
  static constexpr int32_t kOpening = 1;
  static constexpr int32_t kOpened = 2;
  static constexpr int32_t kOpenFailed = 3;

  int32_t state = kIdle;
  uint32_t requestKey = kNoKey;
  int32_t loopMode = 0;
  uint32_t startSample = 0;
  char path[kPathSize] = {};
  uint32_t openedKey = kNoKey;
  int32_t openResult = kOpenNone;
  bool multitrack = false;  // in a group (and, once started, started successfully)
  bool groupReady = false;  // every line of the group has finished its start
  uint32_t groupKey = kNoKey;
  int32_t startResult = kOpenNone;
  bool starved = false;  // held paused while the data is not ready
  bool pauseRequested = false;
  bool pauseChanged = false;
  float pauseFade = 0.0f;
  int32_t pauseCurve = 0;
};

struct StreamLineDetails {
  static constexpr uint32_t kMaxGroupLines = 16;
  VoiceHandle outputVoice = kNoVoice;
  int32_t port = 0;
  uint32_t meterMode = 0;
  // The lines of the playing line's group, ascending (none for a single line).
  uint32_t groupLines[kMaxGroupLines] = {};
  uint32_t groupCount = 0;
};

// What every voice shares with the engine; the back end fills it.
struct VoiceContext {
  void* device = nullptr;
  void* masteringVoice = nullptr;
  uint32_t sampleRate = 0;
  uint32_t channelCount = 0;
  bool deferred = false;
};

// A test-and-set lock for the short statistics records, backing off with pause instructions.
class AudioSpinLock {
 public:
  void Lock();
  void Unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

struct PassTimingRecord {
  double timeStep = 0.0;
  double duration = 0.0;
};

struct CommandRateRecord {
  uint32_t executedAtSample = 0;
  uint32_t lastSecond = 0;
  double sampleTime = 0.0;
};

struct CacheStatisticsRecord {
  uint64_t capacity = 0;
  uint64_t used = 0;
  uint32_t entryCount = 0;
  uint32_t entriesInUse = 0;
};

struct ListenerRecord {
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  vmath::Vector3 front{0.0f, 0.0f, -1.0f};
};

class AudioImpl {
 public:
  AudioImpl();
  AudioImpl(const AudioImpl&) = delete;
  AudioImpl& operator=(const AudioImpl&) = delete;
  // Frees every command still queued.
  virtual ~AudioImpl();

  // Takes the facade's configuration, which stays in place while the engine lives (its
  // base-directory paths are pointed at the engine's normalised copies until Finalize), sizes the
  // sampler and creates the events. False when an event cannot be had.
  virtual bool Initialize(Audio::InitParam* configuration);
  // Closes the events, frees every queued command and gives the configuration its paths back.
  // The back end stops its threads first.
  virtual void Finalize();

  // The path of a sound: the base directory of the reference's id, "wav\\", the name and ".wav".
  // An id that is not configured logs an error and gives the bare name with ".wav" and false.
  virtual bool ResolvePath(char* buffer, const FileReference& reference, uint32_t size);
  // As ResolvePath with the directory given (or none: the bare name and false). The buffer is
  // always terminated; false for no buffer. A name that could leave the data folders (a "..", a
  // drive, a leading separator) gives an empty path and false.
  virtual bool BuildPath(char* buffer, const Audio::BaseDirectory* entry, const FileReference& reference,
                         uint32_t size);
  // Copies the configured base directories into `out`; returns their number.
  virtual uint32_t GetBaseDirectories(Array<Audio::BaseDirectory>* out) const;

  // A zeroed node, keyed when asked; null when memory runs out.
  virtual AudioCommand* AllocateCommand(bool withKey);
  virtual void FreeCommand(AudioCommand* command);
  // Appends the node (and the chain it is part of) to the group's queue and wakes the group's
  // command thread; false for a group other than 0 and 1, the node then stays the caller's.
  virtual bool EnqueueCommand(uint32_t group, AudioCommand* command);
  // Returns once no command with the key is left in the queues of `group`.
  virtual void WaitForCommand(uint32_t group, uint32_t key);

  // The first free slot of the handle table, or kNoVoice with an error when all are taken.
  virtual VoiceHandle AllocateVoiceHandle();
  virtual void FreeVoiceHandle(VoiceHandle handle);
  // The handles of the voices below the root, in connection order, at most `capacity`.
  virtual uint32_t ListVoiceHandles(VoiceHandle* out, uint32_t capacity, bool includeSystem);

  // The listener's position as GetListener has it.
  virtual bool GetListenerPosition(vmath::Vector3* out) const;
  // True while a sound with the play id plays or waits in a queue (QueryPlay).
  virtual bool QuerySe(PlayId playId, SeStatus* out) const;
  // The linear level (1 full scale) of the sounds a chara speaks, the sounds tagged with its chr
  // id (GetSeLevel over the newest meter sample).
  virtual float GetVoiceLevel(uint32_t chrId) const;

  // Queries from any thread; the queue mutexes are released before the voice lock is taken.
  // False (0, -120 dB) for a handle that does not resolve, a voice of another kind or without
  // the module.
  virtual bool GetVoiceInfo(VoiceHandle handle, VoiceInfo* out) const;
  virtual bool GetFilterParam(VoiceHandle handle, uint32_t module, FilterParam* out, bool* enabled) const;
  virtual bool GetCompressorParam(VoiceHandle handle, CompressorParam* out, bool* enabled) const;
  virtual bool GetCompressorStatus(VoiceHandle handle, CompressorMeter* out) const;
  virtual bool GetReverbParam(VoiceHandle handle, ReverbParam* out, bool* enabled) const;
  virtual bool GetDelayParam(VoiceHandle handle, DelayParam* out, bool* enabled) const;
  virtual float GetMasterPortVolumeDb(uint32_t port) const;
  virtual float GetMasterVolumeDb() const;
  // The in-use tracks the selector matches (every one for null) and, when asked, the queued plays
  // it agrees with; a selector without a criterion matches no track but every queued play.
  virtual uint32_t CountSe(const SeSelector* selector, bool includeQueued) const;
  // True while the play is queued (pending) or its track plays.
  virtual bool QueryPlay(PlayId playId, SePlayInfo* info, SePlayDetails* details) const;
  // True while the line's play is queued or its track plays; a playing line reports its stream
  // figures and, in the details, the lines of its group.
  virtual bool QueryStreamLine(StreamLineId line, StreamLineInfo* info, StreamLineDetails* details) const;
  // Over the listed tracks' meter samples of the last `window` seconds: the larger of the peak
  // tracks' maximum and the root mean square of the RMS tracks; unmetered tracks add nothing.
  virtual float MeasureTrackLevel(const AudioSamplerVoice* sampler, const uint32_t* tracks, uint32_t count,
                                  double window, bool raw) const;
  virtual float GetSeLevel(const SeSelector& selector, double window, bool raw) const;
  virtual float GetSeLevelDb(const SeSelector& selector, double window, bool raw) const;
  virtual float GetStreamLineLevel(StreamLineId line, double window, bool raw) const;
  virtual float GetStreamLineLevelDb(StreamLineId line, double window, bool raw) const;
  virtual float GetVoicePortLevel(VoiceHandle handle, uint32_t port) const;
  virtual float GetVoicePortLevelDb(VoiceHandle handle, uint32_t port) const;
  virtual float GetVoiceOutputLevel(VoiceHandle handle, int32_t port, bool raw) const;
  virtual float GetVoiceOutputLevelDb(VoiceHandle handle, int32_t port, bool raw) const;

  // The device callback's wake-up of the system thread after every processing pass.
  virtual void SignalSystemEvent();

  // Engine hooks: the base has no device, so creating one fails.
  virtual bool CreateEngine();
  // Polls until the engine has started or failed; true when it runs.
  virtual bool WaitForEngine();
  virtual bool IsEngineRunning() const;
  virtual void ShutdownEngine();
  virtual bool CreateSystemVoices();
  virtual void DestroySystemVoices();
  virtual bool CreateAudioOut();
  virtual void DestroyAudioOut();

  // Thread bodies a back end starts; each returns once its slot's stop value is set (and its
  // event set, or the wait runs out).
  virtual void RunSystemThread(AudioThreadSlot* slot);
  virtual int32_t RunSeCommandThread(AudioThreadSlot* slot);
  virtual void RunSeLoadingThread(AudioThreadSlot* slot);
  virtual void RunBgmCommandThread(AudioThreadSlot* slot);
  virtual void RunStreamingThread(AudioThreadSlot* slot);

  // The external input ports. Open answers the port's uid, or kNoExternalPort without an
  // AudioOut, a free record or a free device port; the others warn about a uid not open.
  virtual uint32_t OpenExternalPort(const ExternalPortFormat& format);
  virtual void CloseExternalPort(uint32_t uid);
  virtual void SubmitExternalPort(uint32_t uid, const void* data, uint64_t bytes);
  virtual void SetExternalPortVolume(uint32_t uid, float volumeDb, float fade, int32_t curve);
  // On the system thread: advances the ports' fades and gives the device their volumes.
  virtual void UpdateExternalPorts(float timeStep);

  // Statistics. The command rates take a new sample once a second has passed since the last.
  virtual void SetSystemPassTiming(double timeStep, double duration);
  virtual void UpdateSeCommandRate(uint32_t executed);
  virtual void UpdateCacheStatistics();
  virtual void UpdateBgmCommandRate(uint32_t executed);
  // The listener the engine was last given.
  virtual bool GetListener(ListenerRecord* out);
  // The play ids of the started sound-effect tracks in track order, at most `capacity`.
  virtual uint32_t ListPlayIds(PlayId* out, uint32_t capacity);

  // Fills the record; false without a device.
  virtual bool GetStatistics(AudioStatistics* out);
  // Voice calls between the two go to the mixer together, at the commit. Nothing without a back
  // end.
  virtual void BeginDeferred();
  virtual void CommitDeferred();

  // The voice graph, under the voice lock. DestroyChildVoices acts on the voices on `voice`'s ports
  // (system voices only when asked), shallowest first: their native voices only, or the voices
  // themselves with their ports freed. BuildVoiceUpdateOrder numbers the depths and creates the
  // native voices deepest first; the voices on a cycle (logged) get neither and stay silent. True
  // when every other native voice was made. ApplyVoiceSetup binds a handle to the master mix and
  // builds the order.
  virtual void DestroyChildVoices(AudioVoice* voice, bool includeSystem, bool nativeOnly);
  virtual bool BuildVoiceUpdateOrder(AudioVoice* root, bool includeSystem);
  virtual void ApplyVoiceSetup();
  // One pass over the graph: a committed setup (the pass then uses dt 0), both samplers, then
  // every voice below the root from the shallowest.
  virtual void UpdateVoices(AudioVoice* root, float dt, bool pass, bool includeSystem, bool force);
  // The graph's listing: every voice with its kind, the system and user counts, and every route
  // from a voice nothing user-made feeds down to where it ends. Run under the voice lock.
  virtual void DumpVoices(DebugDump* dump, AudioVoice* root, bool includeSystem);
  // Writes the routes leaving `voice` through `port`, the path so far in the arrays up to `index`.
  virtual void DumpVoiceRoute(DebugDump* dump, AudioVoice* voice, uint32_t port, AudioVoice** voices,
                              uint32_t* ports, uint32_t index, uint32_t capacity);
  // The music lines' part of the pass: the back end queues the lines' filled blocks on their
  // tracks (the base has no voices); the pause pass holds a line silent while its data is short.
  virtual void SubmitStreamBuffers(AudioSamplerVoice* bgmSampler);
  virtual void UpdateStreamPause();
  // The line table: one reader and one record per configured line, sharing the stream mutex.
  virtual bool CreateStreamLines();
  virtual void DestroyStreamLines();
  // The record of a start (the path cut to 259 characters) or stop; wakes the streaming thread.
  // Lines at or above the line count are ignored.
  virtual void RequestStreamStart(uint32_t line, const char* path, uint32_t requestKey, bool multitrack,
                                  int32_t loopMode, uint32_t startSample);
  virtual void RequestStreamStop(uint32_t line);
  // Pauses or resumes an open line, or its whole group when it is in one.
  virtual void SetStreamPause(uint32_t line, float fade, int32_t curve, bool pause);
  // The open lines of the group, ascending, at most `capacity`.
  virtual uint32_t FindStreamGroup(uint32_t* out, uint32_t capacity, uint32_t groupKey) const;
  // The back end's start of a line's track for a play command: kOpenNone or kOpening while the
  // line opens (the command retries), kOpened once the track started paused, kOpenFailed when it
  // cannot play. The base has no voices and fails.
  virtual int32_t StartStreamTrack(uint32_t requestKey, bool multitrack, const StreamPlayParam& param,
                                   AudioSamplerVoice* bgmSampler);
  // Fades out the line's track, or the tracks of its whole group when it is an open group line.
  virtual void StopStreamTracks(AudioSamplerVoice* sampler, plat::RecursiveMutex* voiceLock, uint32_t line,
                                float fade, int32_t curve);

  // Runs the command's handler by group and code and returns its result; a group or code without
  // a handler is Done without effect.
  virtual int32_t ExecuteCommand(AudioCommand& command);

  // The handlers, group 0. Every one is Done without a parameter block. A voice setup opens with
  // BeginVoiceSetup (every user voice and handle goes), creates and connects voices, and closes
  // with EndVoiceSetup once the system thread has applied it.
  virtual int32_t BeginVoiceSetup(AudioCommand& command);
  virtual int32_t EndVoiceSetup(AudioCommand& command);
  virtual int32_t CreateVoice(AudioCommand& command);
  virtual int32_t ConnectVoice(AudioCommand& command);
  virtual int32_t ConnectVoiceToMaster(AudioCommand& command);
  virtual int32_t SetVoiceVolume(AudioCommand& command);
  virtual int32_t SetVoicePortVolume(AudioCommand& command);
  virtual int32_t SetGroupVolume(AudioCommand& command);
  virtual int32_t SetMasterVolume(AudioCommand& command);
  virtual int32_t SetReverbParam(AudioCommand& command);
  virtual int32_t DisableReverb(AudioCommand& command);
  virtual int32_t SetDelayParam(AudioCommand& command);
  virtual int32_t DisableDelay(AudioCommand& command);
  virtual int32_t SetFilterParam(AudioCommand& command);
  virtual int32_t DisableFilter(AudioCommand& command);
  virtual int32_t SetCompressorParam(AudioCommand& command);
  virtual int32_t DisableCompressor(AudioCommand& command);
  // The pad speaker and the play of a sound need a device: the base logs that it cannot.
  virtual int32_t SetPadSpeaker(AudioCommand& command);
  virtual int32_t MutePadSpeaker(AudioCommand& command);
  virtual int32_t SetVoiceFlags(AudioCommand& command);
  virtual int32_t ClearVoiceFlags(AudioCommand& command);
  virtual int32_t PlaySe(AudioCommand& command);
  virtual int32_t PrepareSe(AudioCommand& command);
  virtual int32_t StopSe(AudioCommand& command);
  virtual int32_t ReleaseSe(AudioCommand& command);
  virtual int32_t StopAllSe(AudioCommand& command);
  virtual int32_t UnloadSeData(AudioCommand& command);
  virtual int32_t SetSeVolume(AudioCommand& command);
  virtual int32_t SetSePan(AudioCommand& command);
  virtual int32_t SetSePitch(AudioCommand& command);
  virtual int32_t PauseSe(AudioCommand& command);
  virtual int32_t PauseAllSe(AudioCommand& command);
  virtual int32_t ResumeSe(AudioCommand& command);
  virtual int32_t ResumeAllSe(AudioCommand& command);
  virtual int32_t SetSePosition(AudioCommand& command);
  virtual int32_t SetSePositions(AudioCommand& command);
  virtual int32_t SetSePositionsByHandle(AudioCommand& command);
  virtual int32_t SetSeEmitterPoints(AudioCommand& command);
  virtual int32_t SetSeEmitterAxes(AudioCommand& command);
  virtual int32_t SetListener(AudioCommand& command);
  virtual int32_t SetSoundParams(AudioCommand& command);
  // Group 1: a play is Retry until its lines are open or failed.
  virtual int32_t PlayBgm(AudioCommand& command);
  virtual int32_t PlayBgmMultiTrack(AudioCommand& command);
  virtual int32_t PauseBgm(AudioCommand& command);
  virtual int32_t ResumeBgm(AudioCommand& command);
  virtual int32_t StopBgm(AudioCommand& command);
  virtual int32_t StopAllBgm(AudioCommand& command);
  virtual int32_t SetBgmVolume(AudioCommand& command);

  // Sound-effect data and tracks, on the sound-effect command thread. AcquireSeData answers
  // kSeDataPending (a load is queued), kSeDataReady (both outs set) or kSeDataFailed; the outs
  // are kNoCacheEntry and null unless ready.
  static constexpr int32_t kSeDataPending = 0;
  static constexpr int32_t kSeDataReady = 1;
  static constexpr int32_t kSeDataFailed = 2;
  virtual int32_t AcquireSeData(uint32_t* outIndex, SeCacheEntry** outEntry, const char* path);
  // The track a new sound of the name starts on, after the same-sound limit (which may stop a
  // victim) and stealing the lowest-priority, oldest finite track when all are busy; reset and
  // ready. kNoTrack when the sound must not start or no track can be had. Takes the voice lock.
  static constexpr uint32_t kNoTrack = 0xFFFFFFFF;
  virtual uint32_t AllocateSeTrack(AudioSamplerVoice* sampler, const NameRecord& name, int32_t soundParamId,
                                   const Audio3dParam& spatial, const SoundDefaults* defaults);
  // True when the same-sound limit refuses the new start; `victim` is the track to steal, or
  // kNoTrack. The caller holds the voice lock.
  virtual bool CheckSeLimit(AudioSamplerVoice* sampler, const NameRecord& name, int32_t soundParamId,
                            const Audio3dParam& spatial, const SoundDefaults* defaults, uint32_t* victim);
  const SoundParamTable& GetSoundParams() const { return soundParams_; }

  // One pass of the music lines: opens the lines asked to start, refills those running low and
  // closes those whose track has gone; true when it read something.
  virtual bool UpdateStreaming(AudioSamplerVoice* sampler, plat::RecursiveMutex* voiceLock);
  // Whether a music line may need the streaming pass without anything setting its event: one
  // still to open, one running low or at its data's end, one asked to stop. Otherwise only a
  // request or a block taken from a ring gives the pass work.
  bool StreamLinesNeedWatching() const;

  uint32_t GetMaxSimultaneousSe() const { return maxSimultaneousSe_; }
  uint32_t GetSamplerTrackCount() const { return samplerTrackCount_; }

 protected:
  enum QueueIndex : uint32_t { kIncomingSe = 0, kIncomingBgm = 1, kWorkingSe = 2, kWorkingBgm = 3 };

  // The seconds the command rates are sampled in (CommandTime); tests step their own.
  virtual double StatisticsTime() const;
  // Takes a command-rate sample once a second has passed since the record's last.
  void SampleCommandRate(AudioSpinLock* lock, CommandRateRecord* record, uint32_t executed);
  // How long a command thread with nothing queued waits (at least `shortest`): a new command
  // sets its event, and the batch work after a wait without commands changes nothing but the
  // rate, so the wait only ends early for the rate's next sample while that would change it.
  uint32_t IdleCommandWaitMilliseconds(bool soundEffects, uint32_t executed, uint32_t shortest);

  // Clears what Initialize sets up; the constructor and Initialize start from it.
  void Reset();

  // The voice a handle names, or null; the caller holds the voice lock.
  AudioVoice* ResolveVoiceHandle(VoiceHandle handle) const;
  // The handle bound to the voice, kNoVoice when none; the caller holds the voice lock.
  VoiceHandle FindVoiceHandle(const AudioVoice* voice) const;
  // As ResolveVoiceHandle, logging the invalid-handle error for null.
  AudioVoice* ResolveVoiceHandleOrLog(VoiceHandle handle) const;
  // Forgets every handle at once: the slots are cleared and the generation advances, so handles
  // made before no longer resolve, even where their slot is taken again.
  void ForgetVoiceHandles();

  // The shared frame of the handlers that take a parameter block: Done without effect for a
  // missing or short block; otherwise `work` runs on a copy of the block under the voice lock.
  template <typename Block, typename Work>
  int32_t RunWithBlock(const AudioCommand& command, Work work) {
    if (command.block == nullptr || command.blockSize < sizeof(Block)) return kCommandDone;
    Block block;
    std::memcpy(&block, command.block, sizeof(Block));
    plat::ScopedLock<plat::RecursiveMutex> lock(voiceLock_);
    work(block);
    return kCommandDone;
  }

  // Matching. The caller holds the voice lock.
  void MakeSelectorMatch(const SeSelector& selector, SeMatch* out) const;
  // The target of a command decoded from its code and block.
  void MakeCommandTarget(const AudioCommand& command, SeMatch* out) const;
  static bool AreTargetsDisjoint(const SeMatch& a, const SeMatch& b);
  // Whether track `index` of the sound-effect sampler matches.
  bool TrackMatches(uint32_t index, const SeMatch& match) const;
  // Sorts track numbers by their tracks' start times, earliest first; numbers without a track last.
  void SortTracksByAge(uint32_t* tracks, uint32_t count) const;
  // The tracks a command applies to in pass `pass`, computed once per pass.
  void ComputeTrackMask(AudioCommand& command, uint32_t pass) const;
  // Whether two commands may run in either order.
  bool AreIndependent(AudioCommand& a, AudioCommand& b, uint32_t pass) const;
  // With the working sound-effect queue's head waiting for data: moves the first later command
  // that may pass it to the front and returns its mark, else -1. The caller holds the voice lock
  // and the working queue's mutex.
  int32_t PromoteIndependentCommand(uint32_t pass);

  // The in-use tracks of the sound-effect sampler that the selector matches (all of them for
  // null), in ascending order; at most kMaxSamplerTracks. The caller holds the voice lock.
  uint32_t CollectSeMatches(const SeSelector* selector, uint32_t* out) const;
  // Calls op(track, block) for every track the block's selector matches, or every track in use
  // for a block without a selector; Done, as RunWithBlock.
  template <typename Block, typename Op>
  int32_t ForEachSeMatch(const AudioCommand& command, Op op) {
    return RunWithBlock<Block>(command, [&](const Block& block) {
      uint32_t list[kMaxSamplerTracks];
      uint32_t count = 0;
      if constexpr (requires { block.selector; }) {
        count = CollectSeMatches(&block.selector, list);
      } else {
        count = CollectSeMatches(nullptr, list);
      }
      for (uint32_t i = 0; i < count; ++i) op(list[i], block);
    });
  }
  // StopSe and ReleaseSe: the oldest matching tracks that are started and not stopping.
  int32_t StopOldestSe(AudioCommand& command, bool release);

  // Sets the event a command thread waits on, so that it looks at its queue at once.
  void WakeSeCommandThread();
  void WakeBgmCommandThread();

  // Fields, in the order the back end and the queries rely on.
  std::atomic<uint32_t> engineState_{kEngineStateStarting};
  Audio::InitParam* configuration_ = nullptr;
  char* pathPool_ = nullptr;
  // The paths the configuration had before they were pointed into the pool.
  Array<const char*> configuredPaths_;
  std::unique_ptr<plat::Event> systemEvent_;
  std::unique_ptr<plat::Event> seCommandEvent_;
  std::unique_ptr<plat::Event> bgmCommandEvent_;
  std::unique_ptr<plat::Event> seLoadingEvent_;
  std::unique_ptr<plat::Event> streamingEvent_;
  mutable CommandQueue queues_[4];
  ExternalPortRecord externalPorts_[kExternalPortCount];
  AudioOut* audioOut_ = nullptr;
  plat::RecursiveMutex portMutex_;
  std::unique_ptr<AudioDataCache> seCache_;
  std::unique_ptr<AudioAsyncLoader> seLoader_;
  uint32_t maxSimultaneousSe_ = 0;
  uint32_t samplerTrackCount_ = 0;
  VoiceContext voiceContext_;
  SoundParamTable soundParams_;
  AudioVoice* rootVoice_ = nullptr;
  AudioSamplerVoice* seSampler_ = nullptr;
  AudioSamplerVoice* bgmSampler_ = nullptr;
  AudioVoice* masterMix_ = nullptr;
  struct VoiceHandleEntry {
    AudioVoice* voice = nullptr;
    uint8_t inUse = 0;
  };
  VoiceHandleEntry voiceHandles_[kVoiceHandleCount];
  std::atomic<uint32_t> voiceSetupGeneration_{0};
  std::atomic<uint8_t> voiceSetupFlag_{0};
  uint8_t setupCommitRequest_ = 0;
  mutable plat::RecursiveMutex voiceLock_;
  // The stream lines.
  mutable plat::RecursiveMutex streamMutex_;
  AudioStreaming* streamLines_ = nullptr;
  StreamLineState* streamStates_ = nullptr;
  uint32_t streamLineCount_ = 0;
  std::atomic<uint64_t> deviceLoad_{0};  // two f32 figures, stored in one exchange
  AudioSpinLock passTimingLock_;
  PassTimingRecord passTiming_;
  AudioSpinLock seCommandRateLock_;
  CommandRateRecord seCommandRate_;
  AudioSpinLock bgmCommandRateLock_;
  CommandRateRecord bgmCommandRate_;
  AudioSpinLock cacheStatisticsLock_;
  CacheStatisticsRecord cacheStatistics_;
  mutable AudioSpinLock listenerLock_;
  ListenerRecord listener_;

 private:
  struct CommandLoop;
  // The loop both command threads run on their group's queues.
  int32_t RunCommandLoop(AudioThreadSlot* slot, const CommandLoop& loop);
  void DoAfterPassWork(bool soundEffects, uint32_t executed);
  // One step of the sound-effect loader; true when it read a file.
  bool LoadNextSeData();
  void BuildPathPool();
  void ReleasePathPool();
};

}  // namespace vrx::audio
