// Values and records of the headless mixer stand-in: result codes, wave formats, buffers, voice
// state, send lists, effect chains, filters, performance figures and the callback interfaces.
// Numbers are those the audio engine and stored sound files rely on.
#pragma once

#include <cstdint>

namespace plat::xaudio2 {

using Result = int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kErrorNoInterface = static_cast<int32_t>(0x80004002u);
inline constexpr Result kErrorFail = static_cast<int32_t>(0x80004005u);
inline constexpr Result kErrorOutOfMemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr Result kErrorInvalidArg = static_cast<int32_t>(0x80070057u);
// No audio endpoint: the machine has no output device.
inline constexpr Result kErrorNotFound = static_cast<int32_t>(0x80070490u);
inline constexpr Result kErrorInvalidCall = static_cast<int32_t>(0x88960001u);
inline constexpr Result kErrorXapoCreationFailed = static_cast<int32_t>(0x88960003u);
inline constexpr Result kErrorDeviceInvalidated = static_cast<int32_t>(0x88960004u);
inline constexpr Result kErrorFormatUnsupported = static_cast<int32_t>(0x88970001u);

constexpr bool Succeeded(Result result) { return result >= 0; }
constexpr bool Failed(Result result) { return result < 0; }

// Operation sets: 0 applies a call at once; CommitChanges(kCommitAll) applies every set.
inline constexpr uint32_t kCommitNow = 0;
inline constexpr uint32_t kCommitAll = 0;

// Voice creation and send flags.
inline constexpr uint32_t kVoiceUseFilter = 0x0008;
inline constexpr uint32_t kSendUseFilter = 0x0080;
// GetState flag: leave SamplesPlayed out.
inline constexpr uint32_t kVoiceNoSamplesPlayed = 0x0100;
// Stop flag: let effect tails ring out (nothing rings here).
inline constexpr uint32_t kPlayTails = 0x0020;

// Buffers.
inline constexpr uint32_t kEndOfStream = 0x0040;
inline constexpr uint32_t kMaxQueuedBuffers = 64;
inline constexpr uint32_t kMaxLoopCount = 254;
inline constexpr uint32_t kLoopInfinite = 255;
inline constexpr uint32_t kMaxBufferBytes = 0x80000000u;

// Limits of voices.
inline constexpr uint32_t kMaxChannels = 64;
inline constexpr uint32_t kMinSampleRate = 1000;
inline constexpr uint32_t kMaxSampleRate = 200000;
inline constexpr float kMinFrequencyRatio = 1.0f / 1024.0f;
inline constexpr float kMaxFrequencyRatio = 1024.0f;
inline constexpr float kMaxVolumeLevel = 16777216.0f;
inline constexpr float kMaxFilterFrequency = 1.0f;
inline constexpr float kMaxFilterOneOverQ = 1.5f;

// Audio category of the mastering voice; the stand-in keeps it for the record only.
inline constexpr uint32_t kCategoryGameEffects = 6;

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};
constexpr bool operator==(const Guid& a, const Guid& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.data4[i] != b.data4[i]) return false;
  }
  return true;
}

// Wave formats: tag 1 integer PCM, 3 32-bit float, 0xFFFE the extensible header whose
// sub-format says which of the two it is.
inline constexpr uint16_t kFormatPcm = 1;
inline constexpr uint16_t kFormatFloat = 3;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;
inline constexpr Guid kSubFormatPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr Guid kSubFormatFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraBytes = 0;  // bytes after this header: 22 or more for the extensible form
};

struct WaveFormatExtensible {
  WaveFormat format;
  uint16_t validBitsPerSample = 0;
  uint32_t channelMask = 0;
  Guid subFormat;
};

// A buffer of source data. Regions count frames; PlayLength 0 plays the whole buffer.
struct Buffer {
  uint32_t flags = 0;  // kEndOfStream or 0
  uint32_t audioBytes = 0;
  const uint8_t* audioData = nullptr;
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;  // 0 with a loop count: up to the end of the play region
  uint32_t loopCount = 0;   // 0 none, 1-254, kLoopInfinite
  void* context = nullptr;
};

struct VoiceState {
  void* currentBufferContext = nullptr;
  uint32_t buffersQueued = 0;  // the playing buffer included
  uint64_t samplesPlayed = 0;
};

struct VoiceDetails {
  uint32_t creationFlags = 0;
  uint32_t activeFlags = 0;
  uint32_t inputChannels = 0;
  uint32_t inputSampleRate = 0;
};

class Voice;

struct SendDescriptor {
  uint32_t flags = 0;  // kSendUseFilter or 0
  Voice* outputVoice = nullptr;
};

// A null send list sends to the mastering voice; a list of no sends makes the voice feed nothing.
struct VoiceSends {
  uint32_t sendCount = 0;
  const SendDescriptor* sends = nullptr;
};

class Xapo;

struct EffectDescriptor {
  Xapo* effect = nullptr;
  bool initialState = true;  // enabled
  uint32_t outputChannels = 0;
};

struct EffectChain {
  uint32_t effectCount = 0;
  const EffectDescriptor* effects = nullptr;
};

// Filter types; Frequency is 2 sin(pi f / rate), 0..1, and 1 leaves a low-pass open.
enum class FilterType : uint32_t {
  LowPass = 0,
  BandPass = 1,
  HighPass = 2,
  Notch = 3,
  LowPassOnePole = 4,
  HighPassOnePole = 5,
};

struct FilterParameters {
  FilterType type = FilterType::LowPass;
  float frequency = kMaxFilterFrequency;
  float oneOverQ = 1.0f;
};

struct PerformanceData {
  uint64_t audioCyclesSinceLastQuery = 0;
  uint64_t totalCyclesSinceLastQuery = 0;
  uint32_t minimumCyclesPerQuantum = 0;
  uint32_t maximumCyclesPerQuantum = 0;
  uint32_t memoryUsageInBytes = 0;
  uint32_t currentLatencyInSamples = 0;
  uint32_t glitchesSinceEngineStarted = 0;
  uint32_t activeSourceVoiceCount = 0;
  uint32_t totalSourceVoiceCount = 0;
  uint32_t activeSubmixVoiceCount = 0;
};

// Called on the mixer thread, with no lock of the stand-in held.
class EngineCallback {
 public:
  virtual void OnProcessingPassStart() = 0;
  virtual void OnProcessingPassEnd() = 0;
  virtual void OnCriticalError(Result error) = 0;

 protected:
  ~EngineCallback() = default;
};

class VoiceCallback {
 public:
  virtual void OnVoiceProcessingPassStart(uint32_t bytesRequired) = 0;
  virtual void OnVoiceProcessingPassEnd() = 0;
  virtual void OnStreamEnd() = 0;
  virtual void OnBufferStart(void* context) = 0;
  virtual void OnBufferEnd(void* context) = 0;
  virtual void OnLoopEnd(void* context) = 0;
  virtual void OnVoiceError(void* context, Result error) = 0;

 protected:
  ~VoiceCallback() = default;
};

}  // namespace plat::xaudio2
