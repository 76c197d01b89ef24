// The external input ports on the mixer: each open port is a source voice sending into a master-mix
// port, fed by the producer's PCM converted to the device rate into a ring of three buffers that
// the voice's buffer-end callback frees again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/audio/out/audio_out.h"
#include "platform/plat_sync.h"
#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {
class SourceVoice;
}

namespace vrx::audio {

class AudioVoice;
struct VoiceContext;

inline constexpr uint32_t kExternalRingBuffers = 3;

// The three buffers of a port and which of them the voice has played out.
struct ExternalPortRing {
  uint8_t* buffers[kExternalRingBuffers] = {};
  uint8_t free[kExternalRingBuffers] = {1, 1, 1};
  plat::Mutex mutex;
  plat::Event freed{false, false};
};

// Frees the buffer whose address the voice gives back.
class XAudio2VoiceCallback final : public plat::xaudio2::VoiceCallback {
 public:
  explicit XAudio2VoiceCallback(ExternalPortRing* ring) : ring_(ring) {}
  void OnVoiceProcessingPassStart(uint32_t) override {}
  void OnVoiceProcessingPassEnd() override {}
  void OnStreamEnd() override {}
  void OnBufferStart(void*) override {}
  void OnBufferEnd(void* context) override;
  void OnLoopEnd(void*) override {}
  void OnVoiceError(void*, plat::xaudio2::Result) override {}

 private:
  ExternalPortRing* ring_;
};

// The port's own format on the mixer.
struct ExternalVoiceFormat {
  uint32_t channels = 0;
  uint64_t bytesPerSample = 0;
  uint32_t sampleFormat = kPcmInt16;
  uint32_t framesPerBuffer = 0;
  uint32_t sampleRate = 0;
  uint32_t bitsPerSample = 0;
};

struct ExternalPort {
  plat::xaudio2::SourceVoice* voice = nullptr;  // set exactly while the port is open
  uint8_t closeRequested = 0;
  char name[16] = {};
  ExternalVoiceFormat format;
  ExternalPortFormat given = {4, 2, kPcmInt16, 256, 48000};
  ExternalPortRing ring;
  uint64_t blockSize = 0;
  uint64_t bufferSize = 0;
  uint8_t* block = nullptr;
  uint64_t fill = 0;  // bytes in the buffer being filled
  int32_t filling = -1;  // that buffer while it holds bytes, else -1
  XAudio2VoiceCallback callback{&ring};
};

class AudioOutXAudio2 final : public AudioOut {
 public:
  static constexpr uint32_t kMinFramesPerBuffer = 256;
  static constexpr uint32_t kMaxFramesPerBuffer = 2048;
  static constexpr uint32_t kMaxMasterMixPort = 4;
  // How long Submit waits for a buffer before it looks at the port and the mixer again.
  static constexpr uint32_t kBufferWaitMilliseconds = 20;

  // `mixerPlays` is false while the mixer cannot play (stopped or lost): a producer waiting for a
  // buffer then gives up instead of waiting for ever.
  AudioOutXAudio2(const VoiceContext* context, const std::atomic<bool>* mixerPlays);
  ~AudioOutXAudio2() override;

  void SetMasterMix(AudioVoice* masterMix);
  void CloseAll() override;
  bool Open(uint32_t port, const ExternalPortFormat& format) override;
  bool IsOpen(uint32_t port) override;
  // Converts and queues the PCM, waiting (without the port lock) while all three buffers are
  // queued. A close requested before closes the port at once and drops the data.
  int32_t Submit(uint32_t port, const void* data, uint64_t bytes) override;
  void RequestClose(uint32_t port) override;
  // The voice gets half the volume.
  void SetVolume(uint32_t port, float volume) override;
  bool HasQueuedBuffers() override;
  void Close(uint32_t port);

  // Frames per buffer for a producer's hint and rate: scaled to the device rate, rounded down to
  // 256 and held to 256..2048.
  static uint32_t FramesPerBuffer(uint32_t hint, uint32_t deviceRate, uint32_t producerRate);
  const ExternalPort& GetPort(uint32_t port) const { return ports_[port]; }

 private:
  // The first free buffer, or -1.
  static int32_t FirstFreeBuffer(ExternalPortRing& ring);
  bool Refuse(uint32_t port);

  plat::Mutex openMutex_;
  plat::RecursiveMutex portMutex_;
  ExternalPort ports_[kPortCount];
  const VoiceContext* context_;
  const std::atomic<bool>* mixerPlays_;
  AudioVoice* masterMix_ = nullptr;
};

}  // namespace vrx::audio
