// The engine's own dynamic-range compressor, an audio processing object in the effect chain of a
// submix or EFX voice: it lowers the gain of the voice's signal above a threshold with attack and
// release ramps, applies a make-up gain, detects the level by peak, RMS or from a side-chain
// voice's meter, and publishes a small meter for the game. Parameters arrive through the host's
// three blocks, so the mixer thread never waits for the thread that sets them.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio_impl.h"
#include "core/math/vrx_tween.h"
#include "platform/xaudio2/xaudio2_xapo.h"

namespace plat::xaudio2 {
class Voice;
}

namespace vrx::audio {

// The parameter block the compressor module sends.
struct XapoCompressorParams {
  uint8_t enabled = 0;    // 0 passes the signal through untouched
  uint8_t sideChain = 0;  // 1 takes the level from the side-chain voice's meter
  uint8_t rms = 0;        // 1 RMS detection, 0 peak
  float threshold = 1.0f;  // linear amplitude
  float ratio = 1.0f;
  float attackTime = 0.0f;   // s
  float releaseTime = 0.0f;  // s
  float makeUpGain = 1.0f;   // linear
  plat::xaudio2::Voice* sideChainVoice = nullptr;
  uint32_t sideChainChannels = 1;
  int32_t sideChainMeterIndex = 0;
};
static_assert(sizeof(XapoCompressorParams) == 40);

struct CompressorMeter {
  float gain = 1.0f;   // the linear gain applied
  float level = 0.0f;  // the detected input level
  float peak = 0.0f;   // the largest output sample of the last buffer
};

// Registration: this class id, the name "AudioCompVRX", version 1.0.
inline constexpr plat::xaudio2::Guid kXapoCompressorClassId = {
    0xDEADBEEF, 0xDEAD, 0x4DBF, {0x8E, 0xEF, 0xDE, 0xAD, 0xDE, 0xAD, 0xBE, 0xEF}};

class XapoCompressor final : public plat::xaudio2::XapoParametersBase {
 public:
  // One reference, for the creator.
  XapoCompressor();

  // Resets the state and the meter and sets every parameter block to the defaults.
  plat::xaudio2::Result Initialize(const void* data, uint32_t bytes) override;
  void Reset() override {}
  plat::xaudio2::Result LockForProcess(uint32_t inputCount, const plat::xaudio2::LockParameters* inputs,
                                       uint32_t outputCount, const plat::xaudio2::LockParameters* outputs) override;
  // In place only; any other call leaves the data alone. The chain's `enabled` is not consulted:
  // the block's enabled byte decides.
  void Process(uint32_t inputCount, const plat::xaudio2::ProcessBuffer* inputs, uint32_t outputCount,
               plat::xaudio2::ProcessBuffer* outputs, bool enabled) override;
  // Silence only moves the gain back towards unity; the samples are left alone.
  bool KeepsSilence() const override { return true; }

  // Copies the meter under its lock.
  CompressorMeter GetMeter();

 private:
  ~XapoCompressor() override = default;

  void ResetState();
  float ReadSideChainLevel(const XapoCompressorParams& params) const;
  void Compress(float* samples, uint32_t frames, const XapoCompressorParams& params, CompressorMeter* meter);
  void Publish(const CompressorMeter& meter);

  uint32_t channels_ = 0;
  uint32_t sampleRate_ = 0;
  float sideChainLevel_ = 0.0f;
  Tween<float> gain_ = {1.0f, 1.0f, 1.0f};
  float previousLevel_ = 0.0f;
  float previousAttack_ = 0.0f;
  float previousRelease_ = 0.0f;
  uint8_t fresh_ = 1;
  AudioSpinLock meterLock_;
  CompressorMeter meter_;
};

}  // namespace vrx::audio
