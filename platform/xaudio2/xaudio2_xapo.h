// The audio processing objects that sit in a voice's effect chain, and the host's base classes
// for them: reference counting, registration, format checks at lock time, and the three
// parameter blocks through which a control thread hands parameters to the mixer thread without
// either side waiting for the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/plat_sync.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {

// Interfaces an effect may be asked for.
enum class XapoInterface {
  Unknown,
  Xapo,
  Parameters,
};

// Registration flags.
inline constexpr uint32_t kXapoChannelsMustMatch = 0x01;
inline constexpr uint32_t kXapoFrameRateMustMatch = 0x02;
inline constexpr uint32_t kXapoBitsPerSampleMustMatch = 0x04;
inline constexpr uint32_t kXapoBufferCountMustMatch = 0x08;
inline constexpr uint32_t kXapoInPlaceSupported = 0x10;
inline constexpr uint32_t kXapoInPlaceRequired = 0x20;

// Formats the host accepts: 32-bit float, 1-64 channels, 1000-200000 Hz.
inline constexpr uint32_t kXapoMinChannels = 1;
inline constexpr uint32_t kXapoMaxChannels = 64;
inline constexpr uint32_t kXapoMinFrameRate = 1000;
inline constexpr uint32_t kXapoMaxFrameRate = 200000;

struct XapoRegistration {
  Guid classId;
  char friendlyName[64] = {};
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t flags = 0;
  uint32_t minInputBufferCount = 1;
  uint32_t maxInputBufferCount = 1;
  uint32_t minOutputBufferCount = 1;
  uint32_t maxOutputBufferCount = 1;
};

struct LockParameters {
  const WaveFormat* format = nullptr;
  uint32_t maxFrameCount = 0;
};

// Valid: the buffer holds signal; Silent: it is all zero, whatever it holds.
enum class BufferFlags : uint32_t {
  Silent = 0,
  Valid = 1,
};

// Interleaved 32-bit float frames.
struct ProcessBuffer {
  void* buffer = nullptr;
  BufferFlags flags = BufferFlags::Silent;
  uint32_t validFrameCount = 0;
};

class Xapo {
 public:
  virtual Result QueryInterface(XapoInterface id, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual Result GetRegistrationProperties(XapoRegistration* out) = 0;
  virtual Result IsInputFormatSupported(const WaveFormat& requested) = 0;
  virtual Result IsOutputFormatSupported(const WaveFormat& requested) = 0;
  virtual Result Initialize(const void* data, uint32_t bytes) = 0;
  virtual void Reset() = 0;
  virtual Result LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                                const LockParameters* outputs) = 0;
  virtual void UnlockForProcess() = 0;
  // `enabled` is the chain's state of the effect; a disabled effect passes its input through.
  virtual void Process(uint32_t inputCount, const ProcessBuffer* inputs, uint32_t outputCount,
                       ProcessBuffer* outputs, bool enabled) = 0;
  virtual uint32_t CalcInputFrames(uint32_t outputFrames) = 0;
  virtual uint32_t CalcOutputFrames(uint32_t inputFrames) = 0;
  // Stand-in only: true when a Process over an input marked silent leaves the buffer as it is, in
  // place, whatever the parameters and the chain's state, so that the host knows silence stays
  // silence without reading it back. An effect that may sound on silence (a tail) keeps false.
  virtual bool KeepsSilence() const { return false; }

 protected:
  virtual ~Xapo() = default;
};

// The parameter interface of an effect, a second view of the same object.
class XapoParameters {
 public:
  virtual Result QueryInterface(XapoInterface id, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual void SetParameters(const void* parameters, uint32_t bytes) = 0;
  virtual void GetParameters(void* parameters, uint32_t bytes) = 0;

 protected:
  virtual ~XapoParameters() = default;
};

// Reference count (one reference for the creator), registration and the format checks of
// LockForProcess. Derived effects implement Process.
class XapoBase : public Xapo {
 public:
  explicit XapoBase(const XapoRegistration& registration);
  XapoBase(const XapoBase&) = delete;
  XapoBase& operator=(const XapoBase&) = delete;

  Result QueryInterface(XapoInterface id, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  Result GetRegistrationProperties(XapoRegistration* out) override;
  Result IsInputFormatSupported(const WaveFormat& requested) override;
  Result IsOutputFormatSupported(const WaveFormat& requested) override;
  Result Initialize(const void* data, uint32_t bytes) override;
  void Reset() override;
  // Refuses buffer counts outside the registration, formats that are not float32 with 1-64
  // channels at 1000-200000 Hz, input and output that differ where the flags ask them to
  // match, and a second lock.
  Result LockForProcess(uint32_t inputCount, const LockParameters* inputs, uint32_t outputCount,
                        const LockParameters* outputs) override;
  void UnlockForProcess() override;
  uint32_t CalcInputFrames(uint32_t outputFrames) override { return outputFrames; }
  uint32_t CalcOutputFrames(uint32_t inputFrames) override { return inputFrames; }

  bool IsLocked() const { return locked_.load(std::memory_order_acquire); }
  // The input format of the lock in force (0 when unlocked).
  uint32_t GetLockedChannels() const { return lockedChannels_.load(std::memory_order_acquire); }
  uint32_t GetLockedFrameRate() const { return lockedFrameRate_.load(std::memory_order_acquire); }

  // kOk for the formats the host processes.
  static Result ValidateFormat(const WaveFormat& format);

 protected:
  ~XapoBase() override;
  const XapoRegistration& Registration() const { return registration_; }

 private:
  std::atomic<uint32_t> references_{1};
  XapoRegistration registration_;
  std::atomic<bool> locked_{false};
  std::atomic<uint32_t> lockedChannels_{0};
  std::atomic<uint32_t> lockedFrameRate_{0};
};

// Adds the parameter interface over three blocks of a fixed size: SetParameters fills the
// writer's block and swaps it into the middle; BeginProcess, on the mixer thread, swaps the middle
// into the reader's block when a newer one is there. Each side owns its block, so the mixer never
// reads a block being written and never waits. Writers are serialised among themselves.
class XapoParametersBase : public XapoBase, public XapoParameters {
 public:
  // `initial` (blockBytes long) fills every block.
  XapoParametersBase(const XapoRegistration& registration, uint32_t blockBytes, const void* initial);

  Result QueryInterface(XapoInterface id, void** out) override;
  uint32_t AddRef() override { return XapoBase::AddRef(); }
  uint32_t Release() override { return XapoBase::Release(); }
  // A block of another size is ignored.
  void SetParameters(const void* parameters, uint32_t bytes) override;
  // The block last set; a buffer of another size is left as it is.
  void GetParameters(void* parameters, uint32_t bytes) override;

  uint32_t GetBlockBytes() const { return blockBytes_; }

 protected:
  // Mixer thread only: the newest block set, held until EndProcess.
  const void* BeginProcess();
  void EndProcess() {}
  // Whether the last BeginProcess took a block newer than the one before.
  bool ParametersChanged() const { return changed_; }
  // Runs on the writer's thread before a block is taken, to check or adjust it.
  virtual void OnSetParameters(const void* parameters, uint32_t bytes);

 private:
  static constexpr uint32_t kFresh = 4;

  uint8_t* Block(uint32_t index) { return storage_.data() + static_cast<size_t>(index) * blockBytes_; }

  const uint32_t blockBytes_;
  // Blocks 0-2 for the hand-over, block 3 the copy of the last one set.
  std::vector<uint8_t> storage_;
  plat::Mutex writerMutex_;
  uint32_t back_ = 0;                 // the writer's
  std::atomic<uint32_t> middle_{1};   // index, plus kFresh while the reader has not taken it
  uint32_t front_ = 2;                // the reader's
  bool changed_ = false;
};

}  // namespace plat::xaudio2
