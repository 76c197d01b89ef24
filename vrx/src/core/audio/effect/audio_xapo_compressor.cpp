#include "core/audio/effect/audio_xapo_compressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/templates/vrx_bounded_copy.h"
#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {
namespace {

plat::xaudio2::XapoRegistration CompressorRegistration() {
  plat::xaudio2::XapoRegistration registration;
  registration.classId = kXapoCompressorClassId;
  CopyTerminated(registration.friendlyName, "AudioCompVRX");
  registration.majorVersion = 1;
  registration.minorVersion = 0;
  registration.flags = plat::xaudio2::kXapoChannelsMustMatch | plat::xaudio2::kXapoFrameRateMustMatch |
                       plat::xaudio2::kXapoBitsPerSampleMustMatch | plat::xaudio2::kXapoBufferCountMustMatch |
                       plat::xaudio2::kXapoInPlaceSupported;
  registration.minInputBufferCount = 1;
  registration.maxInputBufferCount = 1;
  registration.minOutputBufferCount = 1;
  registration.maxOutputBufferCount = 1;
  return registration;
}

const XapoCompressorParams kCompressorDefaults{};

// The gain that brings level h down to the threshold's curve; 1.0 below the threshold and for
// near silence, NaN for a NaN level (which then changes nothing).
float CompressorTargetGain(float h, float threshold, float exponent) {
  if (h < 0.00001f || h <= threshold) return 1.0f;
  return std::pow(threshold / h, exponent);
}

// Four samples at a time in one vector register: the scan and the gain run once per sample on
// the mixer thread, so they must cost little more than a plain multiply.
typedef float CompressorLanes __attribute__((vector_size(16)));

CompressorLanes LoadCompressorLanes(const float* x) {
  CompressorLanes v;
  std::memcpy(&v, x, sizeof(v));
  return v;
}

float HighestCompressorLane(CompressorLanes v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); }

struct CompressorScan {
  float peak = 0.0f;        // the largest absolute sample
  float highest = 0.0f;     // the largest sample, at least 0
  double sumSquares = 0.0;  // only when asked
  bool notANumber = false;
};

// Lane-wise larger value, `candidate` when it is larger, so that a NaN candidate is passed over.
CompressorLanes LargerCompressorLanes(CompressorLanes candidate, CompressorLanes current) {
#if defined(__SSE2__)
  return _mm_max_ps(candidate, current);
#else
  return current < candidate ? candidate : current;
#endif
}

// NaN samples raise neither peak; a sample that is not finite makes the sum of magnitudes not
// finite (as does a sum beyond the float range, which the exact check below then clears).
template <bool kSquares>
CompressorScan ScanCompressorInput(const float* x, uint64_t count) {
  typedef uint32_t CompressorBits __attribute__((vector_size(16)));
  const CompressorBits magnitude = {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu};
  // Two sets of lanes for the maxima and the magnitudes, so that each step does not wait for the
  // one before: the order of a maximum does not change it, and the magnitudes only tell whether
  // everything was finite. The squares are added in sample order, as one set would.
  CompressorLanes peak = {}, highest = {}, sum = {}, magnitudes = {};
  CompressorLanes peak2 = {}, highest2 = {}, magnitudes2 = {};
  uint64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const CompressorLanes v = LoadCompressorLanes(x + i);
    const CompressorLanes w = LoadCompressorLanes(x + i + 4);
    const CompressorLanes a = reinterpret_cast<CompressorLanes>(reinterpret_cast<CompressorBits>(v) & magnitude);
    const CompressorLanes b = reinterpret_cast<CompressorLanes>(reinterpret_cast<CompressorBits>(w) & magnitude);
    peak = LargerCompressorLanes(a, peak);
    peak2 = LargerCompressorLanes(b, peak2);
    highest = LargerCompressorLanes(v, highest);
    highest2 = LargerCompressorLanes(w, highest2);
    magnitudes += a;
    magnitudes2 += b;
    if constexpr (kSquares) {
      sum += v * v;
      sum += w * w;
    }
  }
  for (; i + 4 <= count; i += 4) {
    const CompressorLanes v = LoadCompressorLanes(x + i);
    const CompressorLanes a = reinterpret_cast<CompressorLanes>(reinterpret_cast<CompressorBits>(v) & magnitude);
    peak = LargerCompressorLanes(a, peak);
    highest = LargerCompressorLanes(v, highest);
    magnitudes += a;
    if constexpr (kSquares) sum += v * v;
  }
  // Neither set holds a NaN, so the larger of the two is each lane's maximum.
  peak = LargerCompressorLanes(peak2, peak);
  highest = LargerCompressorLanes(highest2, highest);
  magnitudes += magnitudes2;
  CompressorScan scan;
  scan.peak = HighestCompressorLane(peak);
  scan.highest = HighestCompressorLane(highest);
  double total = static_cast<double>(sum[0]) + sum[1] + sum[2] + sum[3];
  bool allFinite = std::isfinite(magnitudes[0]) && std::isfinite(magnitudes[1]) && std::isfinite(magnitudes[2]) &&
                   std::isfinite(magnitudes[3]);
  for (; i < count; ++i) {
    const float v = x[i];
    scan.peak = std::max(scan.peak, std::fabs(v));
    scan.highest = std::max(scan.highest, v);
    allFinite = allFinite && std::isfinite(v);
    if constexpr (kSquares) total += static_cast<double>(v) * v;
  }
  scan.sumSquares = total;
  if (!allFinite) {
    for (uint64_t j = 0; j < count && !scan.notANumber; ++j) scan.notANumber = std::isnan(x[j]);
  }
  return scan;
}

// x *= gain over whole frames.
void ScaleCompressorSamples(float* x, uint64_t count, float gain) {
  for (uint64_t i = 0; i < count; ++i) x[i] *= gain;
}

// x *= gain over the samples; returns the largest result (signed), at least `peak`.
float ApplyCompressorGain(float* x, uint64_t count, float gain, float peak) {
  float highest = peak;
  for (uint64_t i = 0; i < count; ++i) {
    x[i] *= gain;
    highest = highest < x[i] ? x[i] : highest;
  }
  return highest;
}

}  // namespace

XapoCompressor::XapoCompressor()
    : plat::xaudio2::XapoParametersBase(CompressorRegistration(), sizeof(XapoCompressorParams), &kCompressorDefaults) {}

void XapoCompressor::ResetState() {
  gain_ = Tween<float>{1.0f, 1.0f, 1.0f};
  previousLevel_ = 0.0f;
  previousAttack_ = 0.0f;
  previousRelease_ = 0.0f;
  fresh_ = 1;
}

plat::xaudio2::Result XapoCompressor::Initialize(const void*, uint32_t) {
  ResetState();
  sideChainLevel_ = 0.0f;
  channels_ = 0;
  sampleRate_ = 0;
  Publish(CompressorMeter{});
  SetParameters(&kCompressorDefaults, sizeof(kCompressorDefaults));
  return plat::xaudio2::kOk;
}

plat::xaudio2::Result XapoCompressor::LockForProcess(uint32_t inputCount, const plat::xaudio2::LockParameters* inputs,
                                                     uint32_t outputCount,
                                                     const plat::xaudio2::LockParameters* outputs) {
  const plat::xaudio2::Result result = XapoParametersBase::LockForProcess(inputCount, inputs, outputCount, outputs);
  if (plat::xaudio2::Succeeded(result) && inputCount == 1 && inputs != nullptr && inputs[0].format != nullptr) {
    channels_ = inputs[0].format->channels;
    sampleRate_ = inputs[0].format->samplesPerSecond;
  }
  return result;
}

CompressorMeter XapoCompressor::GetMeter() {
  meterLock_.Lock();
  const CompressorMeter meter = meter_;
  meterLock_.Unlock();
  return meter;
}

void XapoCompressor::Publish(const CompressorMeter& meter) {
  meterLock_.Lock();
  meter_ = meter;
  meterLock_.Unlock();
}

float XapoCompressor::ReadSideChainLevel(const XapoCompressorParams& params) const {
  if (params.sideChain == 0 || params.sideChainVoice == nullptr || params.sideChainChannels == 0 ||
      params.sideChainMeterIndex < 0) {
    return 0.0f;
  }
  float values[plat::xaudio2::kXapoMaxChannels] = {};
  plat::xaudio2::VolumeMeterLevels levels;
  levels.peakLevels = params.rms != 0 ? nullptr : values;
  levels.rmsLevels = params.rms != 0 ? values : nullptr;
  levels.channelCount = plat::xaudio2::kXapoMaxChannels;
  if (plat::xaudio2::Failed(params.sideChainVoice->GetEffectParameters(
          static_cast<uint32_t>(params.sideChainMeterIndex), &levels, sizeof(levels)))) {
    return 0.0f;
  }
  float sum = 0.0f;
  for (uint32_t i = 0; i < std::min(channels_, plat::xaudio2::kXapoMaxChannels); ++i) sum += values[i];
  return sum / static_cast<float>(params.sideChainChannels);
}

void XapoCompressor::Process(uint32_t inputCount, const plat::xaudio2::ProcessBuffer* inputs, uint32_t outputCount,
                             plat::xaudio2::ProcessBuffer* outputs, bool) {
  if (!IsLocked() || inputCount != 1 || outputCount != 1 || inputs == nullptr || outputs == nullptr ||
      inputs[0].buffer != outputs[0].buffer || sampleRate_ == 0) {
    return;
  }
  XapoCompressorParams params;
  std::memcpy(&params, BeginProcess(), sizeof(params));
  CompressorMeter meter;
  if (params.enabled != 0) {
    sideChainLevel_ = ReadSideChainLevel(params);
    const uint32_t frames = inputs[0].validFrameCount;
    if (inputs[0].flags == plat::xaudio2::BufferFlags::Silent) {
      // Silence releases the gain towards unity; the next signal starts from its own level.
      if (gain_.target < 1.0f) gain_.Start(1.0f, params.releaseTime, kEasingLinear);
      gain_.Update(static_cast<float>(frames) / static_cast<float>(sampleRate_));
      meter.gain = gain_.current;
      previousLevel_ = 0.0f;
      previousAttack_ = 0.0f;
      previousRelease_ = 0.0f;
      fresh_ = 1;
    } else {
      Compress(static_cast<float*>(inputs[0].buffer), frames, params, &meter);
    }
  } else if (fresh_ == 0) {
    ResetState();
  }
  EndProcess();
  Publish(meter);
}

void XapoCompressor::Compress(float* samples, uint32_t frames, const XapoCompressorParams& params,
                              CompressorMeter* meter) {
  const uint32_t channels = channels_ > 0 ? channels_ : 1;
  const uint64_t count = static_cast<uint64_t>(frames) * channels;
  const uint32_t ramp = std::min(sampleRate_ / 1000, frames);
  const float ratio = std::max(params.ratio, 1.0f);
  const float exponent = (ratio - 1.0f) / ratio;
  const float attack = params.attackTime, release = params.releaseTime;
  const float step = 1.0f / static_cast<float>(sampleRate_);

  const bool squares = params.rms != 0 && params.sideChain == 0;
  const CompressorScan scan =
      squares ? ScanCompressorInput<true>(samples, count) : ScanCompressorInput<false>(samples, count);
  float level = 0.0f;
  if (params.sideChain != 0) {
    level = sideChainLevel_;
  } else if (count > 0) {
    level = params.rms != 0 ? static_cast<float>(std::sqrt(scan.sumSquares / static_cast<double>(count))) : scan.peak;
  }
  // A buffer holding a NaN leaves the gain where it was.
  if (scan.notANumber) level = std::numeric_limits<float>::quiet_NaN();
  level = std::fabs(level);

  const float levelGain = CompressorTargetGain(level, params.threshold, exponent);
  const bool sameTimes = attack == previousAttack_ && release == previousRelease_;
  float peak = 0.0f;
  for (uint32_t i = 0; i < frames; ++i) {
    // (Where the last buffer's level is this one's, the ramp changes nothing.)
    const bool ramping = fresh_ == 0 && i < ramp && previousLevel_ != level;
    // The level moves from the last buffer's to this one's over the first millisecond.
    const float h = ramping ? previousLevel_ + (static_cast<float>(i) / static_cast<float>(ramp)) * (level - previousLevel_)
                            : level;
    const float g = ramping ? CompressorTargetGain(h, params.threshold, exponent) : levelGain;
    if (!ramping && gain_.IsFinished() && gain_.current == g) {
      // Steady from here on: no ramp can start, the gain stays. A positive gain keeps the order of
      // the samples, so the whole buffer's output peak is the gain times its highest sample.
      const float steady = gain_.current * params.makeUpGain;
      if (i == 0 && steady > 0.0f) {
        ScaleCompressorSamples(samples, count, steady);
        peak = scan.highest * steady;
      } else {
        peak = ApplyCompressorGain(samples + static_cast<uint64_t>(i) * channels,
                                   static_cast<uint64_t>(frames - i) * channels, steady, peak);
      }
      break;
    }
    const float cur = gain_.current, tgt = gain_.target;
    const bool startAttack = sameTimes ? (cur > g && tgt > g) : cur > g;
    const bool startRelease = sameTimes ? (g > cur && g > tgt) : g > cur;
    if (startAttack) {
      gain_.Start(g, attack, kEasingLinear);
    } else if (startRelease) {
      gain_.Start(g, release, kEasingLinear);
    }
    gain_.Update(step);
    peak = ApplyCompressorGain(samples + static_cast<uint64_t>(i) * channels, channels,
                               gain_.current * params.makeUpGain, peak);
  }

  if (!std::isnan(level)) previousLevel_ = level;
  if (scan.peak != 0.0f || scan.notANumber) fresh_ = 0;
  if (fresh_ == 0) {
    previousAttack_ = attack;
    previousRelease_ = release;
  }
  meter->gain = gain_.current;
  meter->level = level;
  meter->peak = peak;
}

}  // namespace vrx::audio
