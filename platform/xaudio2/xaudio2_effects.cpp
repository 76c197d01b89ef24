#include "platform/xaudio2/xaudio2_effects.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/xaudio2/xaudio2_environment.h"

namespace plat::xaudio2 {

namespace {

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
  if (inputs[0].buffer != outputs[0].buffer && inputs[0].buffer != nullptr && outputs[0].buffer != nullptr) {
    std::memcpy(outputs[0].buffer, inputs[0].buffer,
                static_cast<size_t>(inputs[0].validFrameCount) * channels * sizeof(float));
  }
  outputs[0].flags = inputs[0].flags;
  outputs[0].validFrameCount = inputs[0].validFrameCount;
}

}  // namespace

VolumeMeter::VolumeMeter()
    : XapoParametersBase(MakeRegistration(kVolumeMeterClassId, "VolumeMeter"), sizeof(VolumeMeterLevels), nullptr) {}

Result VolumeMeter::LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                                   const LockParameters* outputs) {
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
  float peak[kXapoMaxChannels] = {};
  float rms[kXapoMaxChannels] = {};
  const uint32_t channels = channels_;
  const uint32_t frames = inputs[0].validFrameCount;
  if (inputs[0].flags == BufferFlags::Valid && frames != 0 && inputs[0].buffer != nullptr) {
    const float* samples = static_cast<const float*>(inputs[0].buffer);
    double sums[kXapoMaxChannels] = {};
    for (uint32_t frame = 0; frame < frames; ++frame) {
      for (uint32_t channel = 0; channel < channels; ++channel) {
        const float value = samples[static_cast<size_t>(frame) * channels + channel];
        peak[channel] = std::fmax(peak[channel], std::fabs(value));
        sums[channel] += static_cast<double>(value) * value;
      }
    }
    for (uint32_t channel = 0; channel < channels; ++channel) {
      rms[channel] = static_cast<float>(std::sqrt(sums[channel] / frames));
    }
  }
  PassThrough(inputs, outputs, channels);
  plat::ScopedLock<plat::Mutex> lock(levelsMutex_);
  std::memcpy(peak_, peak, sizeof(peak_));
  std::memcpy(rms_, rms, sizeof(rms_));
}

void VolumeMeter::GetParameters(void* parameters, uint32_t bytes) {
  if (parameters == nullptr || bytes != sizeof(VolumeMeterLevels)) return;
  VolumeMeterLevels levels;
  std::memcpy(&levels, parameters, sizeof(levels));
  plat::ScopedLock<plat::Mutex> lock(levelsMutex_);
  for (uint32_t channel = 0; channel < levels.channelCount; ++channel) {
    const bool measured = channel < channels_ && channel < kXapoMaxChannels;
    if (levels.peakLevels != nullptr) levels.peakLevels[channel] = measured ? peak_[channel] : 0.0f;
    if (levels.rmsLevels != nullptr) levels.rmsLevels[channel] = measured ? rms_[channel] : 0.0f;
  }
}

void RecordingEffect::Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount,
                              ProcessBuffer* outputs, bool enabled) {
  if (inputCount != 1 || outputCount != 1 || !IsLocked()) return;
  BeginProcess();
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
  const Result injected = Environment::Get().InjectedFailure(Fault::CreateVolumeMeter);
  if (Failed(injected)) return injected;
  *out = new (std::nothrow) VolumeMeter();
  return *out != nullptr ? kOk : kErrorOutOfMemory;
}

Result CreateEffect(const Guid& classId, Xapo** out, const void* initData, uint32_t initDataBytes) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = nullptr;
  if (!(classId == kEchoClassId)) return kErrorXapoCreationFailed;
  EchoInitData init;
  if (initData != nullptr) {
    if (initDataBytes != sizeof(EchoInitData)) return kErrorInvalidArg;
    std::memcpy(&init, initData, sizeof(init));
  }
  if (!(init.maxDelay >= 1.0f && init.maxDelay <= kEchoMaxDelay)) return kErrorInvalidArg;
  *out = new (std::nothrow) Echo(init.maxDelay);
  return *out != nullptr ? kOk : kErrorOutOfMemory;
}

}  // namespace plat::xaudio2
