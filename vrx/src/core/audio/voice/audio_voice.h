// A node of the engine's voice graph: its kind, flags and numbered output ports, each feeding an
// input port of another voice with a faded send volume and pan angle, and the voice's own faded
// volume. The node keeps the graph, the fades and the connection rules; a back end derives from it
// for the native voices and turns the port state into native send lists and level matrices.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/engine/audio_utility_internal.h"
#include "core/math/vrx_tween.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {
class Voice;
}

namespace vrx::audio {

struct VoiceContext;
struct CompressorMeter;
struct CompressorParam;
class AudioCompressorModule;
class AudioSideChainModule;

inline constexpr int32_t kVoiceKindBase = 0;
inline constexpr int32_t kVoiceKindSampler = 1;
inline constexpr int32_t kVoiceKindMasterMix = 2;
inline constexpr int32_t kVoiceKindSubmix = 3;
inline constexpr int32_t kVoiceKindEfxReverb = 4;
inline constexpr int32_t kVoiceKindEfxDelay = 5;

// The label of a kind in the graph's dump, nine characters; "" for an unknown kind.
const char* VoiceKindLabel(int32_t kind);

// Flag bit: sounds routed into the voice (or below it) get no 3D positioning.
inline constexpr uint32_t kVoiceFlagNo3d = 0x00000001;

// The longest list CollectVoices fills: the voice-handle table's size.
inline constexpr uint32_t kMaxCollectedVoices = 128;
// The longest route the cycle check walks; the path array it is given holds this many voices.
inline constexpr uint32_t kMaxVoicePathDepth = 32;
// Ports from this number up are not sent to native voices.
inline constexpr uint32_t kMaxVoiceSends = 8;
// What the send operations answer for a missing native voice.
inline constexpr plat::xaudio2::Result kErrorNullVoice = static_cast<int32_t>(0x80004003u);

class AudioVoice {
 public:
  struct OutputPort {
    AudioVoice* target = nullptr;  // null: the port is free
    int32_t targetInputPort = 0;   // 0 the target's main input, 1 its side-chain input
    Tween<float> volume = {1.0f, 1.0f, 1.0f};  // send level, linear
    float appliedVolume = 1.0f;   // voice volume x port volume when the back end last applied it
    Tween<float> panAngle = {};   // radians, 0 centre, negative to the right
    float appliedPanAngle = 0.0f;
  };

  AudioVoice(VoiceContext* context, uint32_t portCount, const char* name);
  // A voice without a context.
  AudioVoice(uint32_t portCount, const char* name) : AudioVoice(nullptr, portCount, name) {}
  // Does not disconnect voices that feed this one: the engine does that first.
  virtual ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  // Moves the clock and the fades on by dt seconds.
  virtual void Update(float dt, bool force);
  // Steps the voice volume and the fades of `port`, or of every port for a number not below
  // portCount.
  virtual void UpdateFades(uint32_t port, float dt, bool force);
  // Hands every port to the back end while forced or dirty.
  virtual void ApplyOutputs(bool force);
  // Back end: writes the port's (every port's for a number not below portCount) volumes and
  // angles to the native voice; true when done.
  virtual bool ApplyOutputMatrix(uint32_t port, bool force);
  // Back end: the native voice taking input on `inputPort`, and the one whose sends carry `port`.
  virtual plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort);
  virtual plat::xaudio2::Voice* GetOutputVoice(uint32_t port);
  virtual bool CreateNativeVoice();
  virtual void DestroyNativeVoice();

  // Fades: a time of 0 or less applies at once; easing -1 keeps the previous curve. Bad ports
  // are ignored and read as 0 (the target input port as -1).
  virtual void SetVolume(float volume, float fadeTime, int32_t easing);
  virtual float GetVolume() const;
  virtual void SetOutputVolume(uint32_t port, float volume, float fadeTime, int32_t easing);
  virtual float GetOutputVolume(uint32_t port) const;
  virtual int32_t GetOutputTargetPort(uint32_t port) const;
  // Pan -1 (left) .. +1 (right), kept as the angle -pan pi / 2.
  virtual void SetOutputPan(uint32_t port, float pan, float fadeTime, int32_t easing);
  // -sin of the angle: the ends and the centre read back as set, other pans as sin(pan pi / 2).
  virtual float GetOutputPan(uint32_t port) const;
  virtual bool SetOutputPanAngle(uint32_t port, float angle, float fadeTime, int32_t easing);
  virtual float GetOutputPanAngle(uint32_t port) const;
  virtual void AddFlags(uint32_t bits) { flags |= bits; }
  virtual void RemoveFlags(uint32_t bits) { flags &= ~bits; }

  // Side chain: a voice created with one (sideChainCapable) gets a module whose voice takes what
  // is sent to input port 1; without the capability enabling does nothing and succeeds.
  virtual bool EnableSideChain(uint32_t processingStage, uint32_t arg);
  virtual void DisableSideChain();
  virtual plat::xaudio2::Voice* GetSideChainVoice();
  // Compressor: the submix and EFX voices have one; the base has none, and the operations below
  // then do nothing (false, or not bypassed).
  virtual AudioCompressorModule* GetCompressor();
  virtual void SetCompressorParam(const CompressorParam& param, float fadeTime, int32_t easing);
  // The five current values, the detection mode and the side-chain flag.
  virtual bool GetCompressorParam(CompressorParam* out);
  virtual bool GetCompressorLevel(CompressorMeter* out);
  virtual void BypassCompressor();
  virtual bool IsCompressorBypassed();
  // Steps the unfinished fades of an enabled compressor, marking it changed.
  virtual void UpdateCompressor(float dt);

  // Back end meter readings; 0 in the base.
  virtual float GetInputLevel(uint32_t inputPort);
  virtual float GetOutputLevel(int32_t port, bool raw);

  // Sets the native voice's outputs to the input voices of the targets of ports 0-7; a target
  // without the input logs and is left out. Returns the native call's result.
  virtual plat::xaudio2::Result ApplySends(plat::xaudio2::Voice* nativeVoice, const char* label);
  // Leaves the native voice without outputs.
  virtual plat::xaudio2::Result ClearSends(plat::xaudio2::Voice* nativeVoice, const char* label);

  // Port -1 takes the first free port. Logs and changes nothing for a bad port and, between two
  // user voices, for a target another port already feeds. The port's volume is set at once.
  bool Connect(int32_t port, float volume, AudioVoice* target, int32_t targetInputPort);

  // Graph walks. FindCycle logs a voice met twice on the path (true) and a path of
  // kMaxVoicePathDepth voices or more; `path` holds kMaxVoicePathDepth entries.
  bool FindCycle(AudioVoice** path, uint32_t depth);
  // Both depth walks stop at a voice on a cycle (onCycle), which keeps its depth.
  void ResetDepth();
  // Raises the depth to `minimum` and every target's to 10 more, so that a voice lies deeper
  // than every voice feeding it.
  void AssignDepth(uint32_t minimum);
  // Appends this voice (system voices only when asked; a voice already among list[0 .. count-1]
  // is not appended or walked again) and then, depth first, every voice its ports feed. `list`
  // holds kMaxCollectedVoices entries; returns the number appended.
  uint32_t CollectVoices(AudioVoice** list, bool includeSystem, uint32_t count);
  // Whether a user voice upstream of `voice` feeds it on its main input, searched from `from`.
  static bool HasUpstreamUserVoice(const AudioVoice* voice, const AudioVoice* from);
  // True when this is `voice` or a voice this one feeds reaches it; false for null.
  bool Reaches(const AudioVoice* voice) const;
  // The flags of this voice (none for a system voice) and of every voice it feeds on main inputs.
  uint32_t CollectFlags() const;
  // Orders the first min(count, kMaxCollectedVoices) voices by depth, shallowest first.
  static void SortByDepth(AudioVoice** list, uint32_t count);

  // For the native mix voices: sets the level matrix of `port` (every port for a number not below
  // portCount) from `from` into each target's input voice, skipping ports whose volume and pan are
  // applied already unless forced; g = port volume x voice volume within 0..4, left (1 + sin a)g
  // and right (1 - sin a)g for pan angle a. True when at least one matrix was set.
  bool ApplyPortMatrices(plat::xaudio2::Voice* from, uint32_t port, bool force);
  // An output meter's reading scaled by the volume of `port` (unless -1; 0 for a bad port) and,
  // unless raw, by the voice's volume.
  float ScaleOutputLevel(float level, int32_t port, bool raw) const;

  // Level matrices, destination-major (source s into destination d at d * S + s): a mono source is
  // split into left and right, a stereo one folded for a mono destination; channels beyond the
  // first two get 0. The result is the matrix's size D x S, 0 without channels.
  static uint32_t BuildOutputMatrix(float* out, uint32_t destinationChannels, float left, float right,
                                    uint32_t sourceChannels);
  // A negative angle moves the sound to the right; `blend` (0..1) moves the pan towards centre.
  static uint32_t BuildPanMatrix(float* out, uint32_t destinationChannels, uint32_t sourceChannels, float volume,
                                 float gain, float angle, float blend);
  // A volume meter in the native voice's chain: kinds 0 and 1 the largest peak, 2 the RMS of
  // the channels' RMS levels; 0 for a null voice or a failed read.
  static float ReadMeterLevel(plat::xaudio2::Voice* nativeVoice, uint32_t channels, uint32_t effectIndex,
                              uint32_t kind);

  VoiceContext* context = nullptr;
  int32_t kind = kVoiceKindBase;
  uint32_t flags = 0;
  bool system = false;
  bool volumeDirty = true;
  bool outputsDirty = true;
  std::unique_ptr<OutputPort[]> ports;
  uint32_t portCount = 0;
  uint32_t depth = 0;
  // Set by the engine's update order: the voice reaches itself through its ports. Such a voice
  // gets no native voice (it stays silent) and the depth walks do not pass it.
  bool onCycle = false;
  NameRecord name = {};
  double clock = 0.0;  // seconds of Update since construction
  Tween<float> volume = {1.0f, 1.0f, 1.0f};
  std::unique_ptr<AudioSideChainModule> sideChain;
  bool sideChainCapable = false;

 private:
  bool ReachesWithin(const AudioVoice* voice, uint32_t steps) const;
  void ResetDepthWithin(uint32_t steps);
  void AssignDepthWithin(uint32_t minimum, uint32_t steps);
  uint32_t CollectFlagsWithin(uint32_t steps) const;
  static bool HasUpstreamUserVoiceWithin(const AudioVoice* voice, const AudioVoice* from, uint32_t steps);
};

}  // namespace vrx::audio
