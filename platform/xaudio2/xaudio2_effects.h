// The three effects the mixer library makes: the reverb and the echo, which keep their parameter
// blocks and chain state for tests and pass the signal through, and the volume meter, which
// measures the peak and RMS of each channel over the last pass. Their factories are reached
// through the library's entry points by ordinal (xaudio2_module.h).
#pragma once

#include <cstdint>

#include "platform/plat_sync.h"
#include "platform/xaudio2/xaudio2_types.h"
#include "platform/xaudio2/xaudio2_xapo.h"

namespace plat::xaudio2 {

#pragma pack(push, 1)
// What GetEffectParameters of a volume meter fills: arrays of channelCount levels each (either
// pointer may be null).
struct VolumeMeterLevels {
  float* peakLevels = nullptr;
  float* rmsLevels = nullptr;
  uint32_t channelCount = 0;
};

struct ReverbParameters {
  float wetDryMix = 100.0f;
  uint32_t reflectionsDelay = 5;
  uint8_t reverbDelay = 5;
  uint8_t rearDelay = 5;
  uint8_t sideDelay = 5;
  uint8_t positionLeft = 6;
  uint8_t positionRight = 6;
  uint8_t positionMatrixLeft = 27;
  uint8_t positionMatrixRight = 27;
  uint8_t earlyDiffusion = 8;
  uint8_t lateDiffusion = 8;
  uint8_t lowEqGain = 8;
  uint8_t lowEqCutoff = 4;
  uint8_t highEqGain = 8;
  uint8_t highEqCutoff = 4;
  float roomFilterFreq = 5000.0f;
  float roomFilterMain = 0.0f;
  float roomFilterHf = 0.0f;
  float reflectionsGain = 0.0f;
  float reverbGain = 0.0f;
  float decayTime = 1.0f;
  float density = 100.0f;
  float roomSize = 100.0f;
  int32_t disableLateField = 0;
};
#pragma pack(pop)
static_assert(sizeof(VolumeMeterLevels) == 20);
static_assert(sizeof(ReverbParameters) == 57);

struct EchoParameters {
  float wetDryMix = 0.5f;
  float feedback = 0.5f;
  float delay = 500.0f;  // ms
};

// Initial data of the echo: the longest delay it will be asked for, 1-2000 ms.
struct EchoInitData {
  float maxDelay = 2000.0f;
};
inline constexpr float kEchoMaxDelay = 2000.0f;

// Class id of the echo, for CreateEffect.
inline constexpr Guid kEchoClassId = {0x5039D740, 0xF736, 0x449A, {0x84, 0xD3, 0xA5, 0x62, 0x02, 0x55, 0x7B, 0x87}};

// Peak and RMS per channel over the last buffer processed; SetParameters has nothing to set.
class VolumeMeter final : public XapoParametersBase {
 public:
  VolumeMeter();

  Result LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                        const LockParameters* outputs) override;
  void Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount, ProcessBuffer* outputs,
               bool enabled) override;
  // Fills a VolumeMeterLevels; channels past the locked count read 0.
  void GetParameters(void* parameters, uint32_t bytes) override;
  void SetParameters(const void*, uint32_t) override {}
  bool KeepsSilence() const override { return true; }

 private:
  // Peak and RMS of each of the first channels; Channels 0: `channels` of them, at run time.
  template <uint32_t Channels>
  static void Measure(const float* samples, uint32_t frames, uint32_t channels, float* peak, float* rms);

  plat::Mutex levelsMutex_;
  uint32_t channels_ = 0;
  // Mixer thread only: whether the levels handed over are all zero, so that silence need not
  // hand them over again.
  bool levelsClear_ = true;
  float peak_[kXapoMaxChannels] = {};
  float rms_[kXapoMaxChannels] = {};
};

// Passes the signal through; keeps what it was told and counts its passes for tests.
class RecordingEffect : public XapoParametersBase {
 public:
  RecordingEffect(const XapoRegistration& registration, uint32_t blockBytes, const void* initial)
      : XapoParametersBase(registration, blockBytes, initial) {}

  void Reset() override { resets_.fetch_add(1, std::memory_order_relaxed); }
  void Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount, ProcessBuffer* outputs,
               bool enabled) override;
  bool KeepsSilence() const override { return true; }

  // The chain state at the last pass, the passes processed and the resets asked for.
  bool WasEnabledForTests() const { return enabled_.load(std::memory_order_acquire); }
  uint64_t GetProcessCountForTests() const { return passes_.load(std::memory_order_acquire); }
  uint32_t GetResetCountForTests() const { return resets_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> enabled_{false};
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint32_t> resets_{0};
};

class Reverb final : public RecordingEffect {
 public:
  Reverb();
};

class Echo final : public RecordingEffect {
 public:
  explicit Echo(float maxDelay);
  float GetMaxDelay() const { return maxDelay_; }

 private:
  float maxDelay_;
};

// The library's factories (ordinals 2, 3 and 4). Each writes an effect with one reference.
Result CreateReverb(Xapo** out);
Result CreateVolumeMeter(Xapo** out);
// Knows the echo only; its initial data is an EchoInitData (or none, for the longest delay).
Result CreateEffect(const Guid& classId, Xapo** out, const void* initData, uint32_t initDataBytes);

}  // namespace plat::xaudio2
