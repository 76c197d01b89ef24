/*
 * Implements three effects that hand the signal on unchanged, and the factories that make them.
 * Process carries samples, flags and frame count from input to output and does its own bookkeeping
 * besides: the meter takes peak and RMS, the other two note the enabled state and count the pass.
 * LockForProcess has to succeed first, as Process returns without touching its output on an
 * unlocked effect. The meter's levels cross from Process to GetParameters under levelsMutex_. The
 * factories return a result code and write the new effect through their out pointer.
 */
#include "platform/xaudio2/xaudio2_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/xaudio2/xaudio2_environment.h"

namespace plat::xaudio2 {

namespace {

// PassThrough copies with one channel count and one frame count for both sides, so input and
// output have to match in these respects.
constexpr uint32_t kPassThroughFlags = kXapoChannelsMustMatch | kXapoFrameRateMustMatch |
                                       kXapoBitsPerSampleMustMatch | kXapoBufferCountMustMatch |
                                       kXapoInPlaceSupported;

XapoRegistration MakeRegistration(const Guid& classId, const char* name) {
  XapoRegistration registration;
  registration.classId = classId;
  std::strncpy(registration.friendlyName, name, sizeof(registration.friendlyName) - 1);
  registration.majorVersion = 1;
  registration.flags = kPassThroughFlags;
  return registration;
}

// Ids of our own for the effects that are made by ordinal rather than by class id.
constexpr Guid kVolumeMeterClassId = {0x7658A001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr Guid kReverbClassId = {0x7658A001, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

const ReverbParameters kDefaultReverb{};
const EchoParameters kDefaultEcho{};

// In place: the output is the input buffer. A separate output gets a copy.
void PassThrough(const ProcessBuffer* inputs, ProcessBuffer* outputs, uint32_t channels) {
  // 480 valid stereo frames copy 480 * 2 * 4 = 3840 bytes.
  if (inputs[0].buffer != outputs[0].buffer && inputs[0].buffer != nullptr && outputs[0].buffer != nullptr) {
    std::memcpy(outputs[0].buffer, inputs[0].buffer,
                static_cast<size_t>(inputs[0].validFrameCount) * channels * sizeof(float));
  }
  // Carried over even when no samples were copied, so a silent buffer stays marked as silent.
  outputs[0].flags = inputs[0].flags;
  outputs[0].validFrameCount = inputs[0].validFrameCount;
}

}  // namespace

VolumeMeter::VolumeMeter()
    : XapoParametersBase(MakeRegistration(kVolumeMeterClassId, "VolumeMeter"), sizeof(VolumeMeterLevels), nullptr) {}

Result VolumeMeter::LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                                   const LockParameters* outputs) {
  // The format is read once the base class has accepted it, so a refused lock leaves channels_ as
  // it was.
  const Result result = XapoParametersBase::LockForProcess(inputCount, inputs, outputCount, outputs);
  if (Succeeded(result)) {
    plat::ScopedLock<plat::Mutex> lock(levelsMutex_);
    channels_ = inputs[0].format->channels;
  }
  return result;
}

void VolumeMeter::Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount,
                          ProcessBuffer* outputs, bool) {
  if (inputCount != 1 || outputCount != 1 || !IsLocked()) return;
  const uint32_t channels = channels_;
  const uint32_t frames = inputs[0].validFrameCount;
  // A buffer not flagged valid is not read and counts as silence.
  const bool measured = inputs[0].flags == BufferFlags::Valid && frames != 0 && inputs[0].buffer != nullptr;
  PassThrough(inputs, outputs, channels);
  // Silence after silence leaves the levels at zero: nothing to measure or hand over.
  if (!measured && levelsClear_) return;
  float peak[kXapoMaxChannels] = {};
  float rms[kXapoMaxChannels] = {};
  if (measured) {
    const float* samples = static_cast<const float*>(inputs[0].buffer);
    if (channels == 2) {
      Measure<2>(samples, frames, 2, peak, rms);
    } else if (channels == 1) {
      Measure<1>(samples, frames, 1, peak, rms);
    } else {
      Measure<0>(samples, frames, channels, peak, rms);
    }
  }
  // The first silent pass after sound still hands over its zeros below; the ones after it return
  // early above.
  levelsClear_ = !measured;
  // The levels were worked out in local arrays, so the mixer holds the mutex for two copies and
  // not for the measuring.
  plat::ScopedLock<plat::Mutex> lock(levelsMutex_);
  std::memcpy(peak_, peak, sizeof(peak_));
  std::memcpy(rms_, rms, sizeof(rms_));
}

// Needs at least one frame, which Process checks, since the sum is divided by the count. For mono
// samples 0.6 and -0.8 the peak is 0.8 and the RMS is sqrt((0.36 + 0.64) / 2), about 0.707.
template <uint32_t Channels>
void VolumeMeter::Measure(const float* samples, uint32_t frames, uint32_t channels, float* peak, float* rms) {
  const uint32_t count = Channels != 0 ? Channels : channels;
  // Kept apart from the caller's arrays, so that nothing the loop stores may change the samples.
  float high[kXapoMaxChannels] = {};
  double sums[kXapoMaxChannels] = {};
  uint32_t frame = 0;
#if defined(__SSE2__)
  if constexpr (Channels == 2) {
    // Two frames at a time, both channels side by side: the peaks in four lanes folded at the
    // end, the squares added to each channel's sum in frame order as the plain loop does.
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 highs = _mm_setzero_ps();
    __m128d pair = _mm_setzero_pd();
    // An odd last frame is left to the plain loop: of 5 frames, two rounds here take 4 and the
    // loop below takes the fifth.
    for (; frame + 2 <= frames; frame += 2) {
      const __m128 values = _mm_loadu_ps(samples + static_cast<size_t>(frame) * 2);
      // The second operand is kept where either is a NaN, so a NaN leaves the peak as it was.
      highs = _mm_max_ps(_mm_and_ps(values, magnitudeMask), highs);
      const __m128d first = _mm_cvtps_pd(values);
      // The conversion to double takes the two low lanes, so the second frame is moved down first.
      const __m128d second = _mm_cvtps_pd(_mm_movehl_ps(values, values));
      pair = _mm_add_pd(pair, _mm_mul_pd(first, first));
      pair = _mm_add_pd(pair, _mm_mul_pd(second, second));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, highs);
    // Lanes 0 and 2 hold the first channel of the two frames, lanes 1 and 3 the second.
    high[0] = std::max(lanes[0], lanes[2]);
    high[1] = std::max(lanes[1], lanes[3]);
    _mm_storeu_pd(sums, pair);
  }
#endif
  for (; frame < frames; ++frame) {
    const float* at = samples + static_cast<size_t>(frame) * count;
    for (uint32_t channel = 0; channel < count; ++channel) {
      const float value = at[channel];
      // A NaN leaves the peak as it was, as fmax would; the peak is never a NaN.
      const float magnitude = std::fabs(value);
      high[channel] = magnitude > high[channel] ? magnitude : high[channel];
      sums[channel] += static_cast<double>(value) * value;
    }
  }
  for (uint32_t channel = 0; channel < count; ++channel) {
    peak[channel] = high[channel];
    rms[channel] = static_cast<float>(std::sqrt(sums[channel] / frames));
  }
}

// The block works both ways: the caller sets the array pointers and channelCount, and the levels
// are written through those pointers. A block of the wrong size is ignored.
void VolumeMeter::GetParameters(void* parameters, uint32_t bytes) {
  if (parameters == nullptr || bytes != sizeof(VolumeMeterLevels)) return;
  VolumeMeterLevels levels;
  std::memcpy(&levels, parameters, sizeof(levels));
  plat::ScopedLock<plat::Mutex> lock(levelsMutex_);
  for (uint32_t channel = 0; channel < levels.channelCount; ++channel) {
    // With a stereo lock and a channelCount of 4, entries 2 and 3 are written as 0.
    const bool measured = channel < channels_ && channel < kXapoMaxChannels;
    if (levels.peakLevels != nullptr) levels.peakLevels[channel] = measured ? peak_[channel] : 0.0f;
    if (levels.rmsLevels != nullptr) levels.rmsLevels[channel] = measured ? rms_[channel] : 0.0f;
  }
}

void RecordingEffect::Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount,
                              ProcessBuffer* outputs, bool enabled) {
  if (inputCount != 1 || outputCount != 1 || !IsLocked()) return;
  BeginProcess();
  // Stored before the count goes up, so a test that reads the new count also sees an enabled state
  // at least as recent.
  enabled_.store(enabled, std::memory_order_release);
  passes_.fetch_add(1, std::memory_order_acq_rel);
  PassThrough(inputs, outputs, GetLockedChannels());
  EndProcess();
}

Reverb::Reverb()
    : RecordingEffect(MakeRegistration(kReverbClassId, "Reverb"), sizeof(ReverbParameters), &kDefaultReverb) {}

Echo::Echo(float maxDelay)
    : RecordingEffect(MakeRegistration(kEchoClassId, "Echo"), sizeof(EchoParameters), &kDefaultEcho),
      maxDelay_(maxDelay) {}

Result CreateReverb(Xapo** out) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = new (std::nothrow) Reverb();
  return *out != nullptr ? kOk : kErrorOutOfMemory;
}

Result CreateVolumeMeter(Xapo** out) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = nullptr;
  // An injected failure returns here with *out null, before anything is allocated.
  const Result injected = Environment::Get().InjectedFailure(Fault::CreateVolumeMeter);
  if (Failed(injected)) return injected;
  *out = new (std::nothrow) VolumeMeter();
  return *out != nullptr ? kOk : kErrorOutOfMemory;
}

Result CreateEffect(const Guid& classId, Xapo** out, const void* initData, uint32_t initDataBytes) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = nullptr;
  if (!(classId == kEchoClassId)) return kErrorXapoCreationFailed;
  // Without initial data the default of 2000 ms stands.
  EchoInitData init;
  if (initData != nullptr) {
    if (initDataBytes != sizeof(EchoInitData)) return kErrorInvalidArg;
    std::memcpy(&init, initData, sizeof(init));
  }
  // Written as a negated range so that a NaN is refused too.
  if (!(init.maxDelay >= 1.0f && init.maxDelay <= kEchoMaxDelay)) return kErrorInvalidArg;
  *out = new (std::nothrow) Echo(init.maxDelay);
  return *out != nullptr ? kOk : kErrorOutOfMemory;
}

}  // namespace plat::xaudio2
