// The device side of the engine's four external input ports, through which PCM produced outside
// the engine (the movie player's sound) enters the mix. The engine keeps the ports' uids and
// volume fades; a back end supplies the ports themselves.
#pragma once

#include <cstdint>

namespace vrx::audio {

inline constexpr uint32_t kNoExternalPort = 0xFFFFFFFF;

// What a producer gives when it opens a port.
struct ExternalPortFormat {
  uint32_t masterMixPort;  // the master-mix port the sound enters, 0 .. 4
  uint32_t channels;       // 1 or 2
  uint32_t sampleFormat;   // 1 32-bit float, 0 16-bit signed
  uint32_t bufferLengthHint;
  uint32_t sampleRate;
};

class AudioOut {
 public:
  static constexpr uint32_t kPortCount = 4;

  virtual ~AudioOut() = default;
  virtual bool Open(uint32_t port, const ExternalPortFormat& format) = 0;
  virtual bool IsOpen(uint32_t port) = 0;
  // Queues the PCM; null data with a close requested carries the close out.
  virtual int32_t Submit(uint32_t port, const void* data, uint64_t bytes) = 0;
  virtual void RequestClose(uint32_t port) = 0;
  virtual void SetVolume(uint32_t port, float volume) = 0;
};

}  // namespace vrx::audio
