/*
 * Implements the reference counting, format checks and lock state that effects share, and the
 * exchange of parameter blocks between threads. LockForProcess validates every count and format
 * before it stores anything, so a refused lock leaves the state as it was. Parameters go from
 * SetParameters through the atomic middle_ to BeginProcess by rotating block indices, not by
 * copying between the sides. Between calls back_, middle_ and front_ name three different blocks,
 * and every exchange has to keep that so.
 */
#include "platform/xaudio2/xaudio2_xapo.h"

#include <cstring>

namespace plat::xaudio2 {

namespace {

bool SameFormat(const WaveFormat& a, const WaveFormat& b, uint32_t flags) {
  if ((flags & kXapoChannelsMustMatch) != 0 && a.channels != b.channels) return false;
  if ((flags & kXapoFrameRateMustMatch) != 0 && a.samplesPerSecond != b.samplesPerSecond) return false;
  if ((flags & kXapoBitsPerSampleMustMatch) != 0 && a.bitsPerSample != b.bitsPerSample) return false;
  return true;
}

bool IsFloatFormat(const WaveFormat& format) {
  if (format.formatTag == kFormatFloat) return true;
  // The extensible part takes 22 bytes behind the common header, so a shorter one is refused
  // before the cast below can read past it.
  if (format.formatTag != kFormatExtensible || format.extraBytes < 22) return false;
  // The extensible header carries the sub-format right behind the common part.
  const auto& extensible = reinterpret_cast<const WaveFormatExtensible&>(format);
  return extensible.subFormat == kSubFormatFloat;
}

}  // namespace

XapoBase::XapoBase(const XapoRegistration& registration) : registration_(registration) {}

XapoBase::~XapoBase() = default;

Result XapoBase::QueryInterface(XapoInterface id, void** out) {
  if (out == nullptr) return kErrorInvalidArg;
  if (id != XapoInterface::Xapo && id != XapoInterface::Unknown) {
    *out = nullptr;
    return kErrorNoInterface;
  }
  *out = static_cast<Xapo*>(this);
  AddRef();
  return kOk;
}

uint32_t XapoBase::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t XapoBase::Release() {
  // Acquire and release together make the writes other owners did before dropping their references
  // visible to the thread that runs the delete.
  const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

Result XapoBase::GetRegistrationProperties(XapoRegistration* out) {
  if (out == nullptr) return kErrorInvalidArg;
  *out = registration_;
  return kOk;
}

Result XapoBase::ValidateFormat(const WaveFormat& format) {
  if (!IsFloatFormat(format) || format.bitsPerSample != 32) return kErrorFormatUnsupported;
  if (format.channels < kXapoMinChannels || format.channels > kXapoMaxChannels) return kErrorFormatUnsupported;
  if (format.samplesPerSecond < kXapoMinFrameRate || format.samplesPerSecond > kXapoMaxFrameRate) {
    return kErrorFormatUnsupported;
  }
  return kOk;
}

Result XapoBase::IsInputFormatSupported(const WaveFormat& requested) { return ValidateFormat(requested); }

Result XapoBase::IsOutputFormatSupported(const WaveFormat& requested) { return ValidateFormat(requested); }

Result XapoBase::Initialize(const void*, uint32_t) { return kOk; }

void XapoBase::Reset() {}

Result XapoBase::LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                                const LockParameters* outputs) {
  if (IsLocked()) return kErrorInvalidCall;
  const XapoRegistration& reg = registration_;
  if (inputCount < reg.minInputBufferCount || inputCount > reg.maxInputBufferCount ||
      outputCount < reg.minOutputBufferCount || outputCount > reg.maxOutputBufferCount) {
    return kErrorInvalidArg;
  }
  if ((reg.flags & kXapoBufferCountMustMatch) != 0 && inputCount != outputCount) return kErrorInvalidArg;
  if ((inputCount != 0 && inputs == nullptr) || (outputCount != 0 && outputs == nullptr)) return kErrorInvalidArg;
  for (uint32_t i = 0; i < inputCount; ++i) {
    if (inputs[i].format == nullptr || Failed(ValidateFormat(*inputs[i].format))) return kErrorFormatUnsupported;
  }
  for (uint32_t i = 0; i < outputCount; ++i) {
    if (outputs[i].format == nullptr || Failed(ValidateFormat(*outputs[i].format))) return kErrorFormatUnsupported;
    // Inputs and outputs are compared pairwise by index; with 2 inputs and 3 outputs the third
    // output is only validated on its own.
    if (i < inputCount && !SameFormat(*inputs[i].format, *outputs[i].format, reg.flags)) {
      return kErrorFormatUnsupported;
    }
  }
  if (inputCount != 0) {
    // Channels and rate come from input 0 alone. They are stored before locked_, so a thread that
    // sees the lock set by this call also sees its values.
    lockedChannels_.store(inputs[0].format->channels, std::memory_order_release);
    lockedFrameRate_.store(inputs[0].format->samplesPerSecond, std::memory_order_release);
  }
  locked_.store(true, std::memory_order_release);
  return kOk;
}

void XapoBase::UnlockForProcess() {
  locked_.store(false, std::memory_order_release);
  lockedChannels_.store(0, std::memory_order_release);
  lockedFrameRate_.store(0, std::memory_order_release);
}

XapoParametersBase::XapoParametersBase(const XapoRegistration& registration, uint32_t blockBytes,
                                       const void* initial)
    : XapoBase(registration), blockBytes_(blockBytes), storage_(static_cast<size_t>(blockBytes) * 4) {
  if (initial != nullptr && blockBytes != 0) {
    // The reader starts on block 2 and GetParameters reads block 3, both possibly before the first
    // SetParameters, so every block needs the start values.
    for (uint32_t i = 0; i < 4; ++i) std::memcpy(Block(i), initial, blockBytes);
  }
}

Result XapoParametersBase::QueryInterface(XapoInterface id, void** out) {
  if (out == nullptr) return kErrorInvalidArg;
  if (id != XapoInterface::Parameters) return XapoBase::QueryInterface(id, out);
  *out = static_cast<XapoParameters*>(this);
  AddRef();
  return kOk;
}

void XapoParametersBase::OnSetParameters(const void*, uint32_t) {}

void XapoParametersBase::SetParameters(const void* parameters, uint32_t bytes) {
  if (parameters == nullptr || bytes != blockBytes_ || blockBytes_ == 0) return;
  plat::ScopedLock<plat::Mutex> lock(writerMutex_);
  OnSetParameters(parameters, bytes);
  std::memcpy(Block(back_), parameters, bytes);
  // Block 3 stays out of the rotation, so GetParameters can read it under the mutex. From the
  // start state (back 0, middle 1, front 2) the exchange below stores 0|4 = 4 and gives back 1; a
  // second call before the reader comes stores 1|4 = 5 and gets 0 back, so the unread older block
  // is reused.
  std::memcpy(Block(3), parameters, bytes);
  // The release half publishes the block's bytes to the reader's acquiring exchange.
  back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

void XapoParametersBase::GetParameters(void* parameters, uint32_t bytes) {
  if (parameters == nullptr || bytes != blockBytes_ || blockBytes_ == 0) return;
  plat::ScopedLock<plat::Mutex> lock(writerMutex_);
  std::memcpy(parameters, Block(3), bytes);
}

const void* XapoParametersBase::BeginProcess() {
  // A relaxed look is enough, because only this thread clears kFresh and the exchange does the
  // acquiring. With middle_ at 4 and front_ at 2, the exchange stores 2 without the bit and front_
  // becomes 0.
  changed_ = (middle_.load(std::memory_order_relaxed) & kFresh) != 0;
  if (changed_) front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~kFresh;
  return Block(front_);
}

}  // namespace plat::xaudio2
