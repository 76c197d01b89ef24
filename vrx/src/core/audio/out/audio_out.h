// The device side of the engine's four external input ports, through which PCM produced outside
// the engine (the movie player's sound) enters the mix, and the conversion of a producer's PCM
// into the device's format. The engine keeps the ports' uids and volume fades; a back end supplies
// the ports themselves.
#pragma once

#include <cstdint>

namespace vrx::audio {

inline constexpr uint32_t kPcmInt16 = 0;
inline constexpr uint32_t kPcmFloat32 = 1;
inline constexpr uint32_t kNoExternalPort = 0xFFFFFFFF;

// Sizes in bytes. Formats: kPcmInt16, kPcmFloat32; any other code stands for 1-byte samples that
// are neither read nor written.
struct PcmConversion {
  const void* source = nullptr;
  uint64_t sourceSize = 0;
  uint32_t sourceFormat = kPcmInt16;
  uint32_t sourceChannels = 0;
  uint32_t sourceRate = 0;
  uint64_t sourceConsumed = 0;  // out
  void* destination = nullptr;
  uint64_t destinationSize = 0;
  uint32_t destinationFormat = kPcmFloat32;
  uint32_t destinationChannels = 0;
  uint32_t destinationRate = 0;
  uint64_t destinationProduced = 0;  // out
};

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
  // The device's channels, rate and frames per 10 ms; true.
  virtual bool Initialize(uint32_t channels, uint32_t sampleRate, uint32_t framesPer10ms);
  virtual void CloseAll() {}
  // The ports of a platform's own audio outputs, which this platform has none of: opening one
  // warns and fails.
  virtual bool OpenPlatformPort();
  virtual bool IsPlatformPortOpen() { return false; }
  virtual int32_t SubmitPlatformPort() { return 0; }
  virtual void ClosePlatformPort() {}
  virtual bool Open(uint32_t port, const ExternalPortFormat& format) = 0;
  virtual bool IsOpen(uint32_t port) = 0;
  // Queues the PCM; null data with a close requested carries the close out.
  virtual int32_t Submit(uint32_t port, const void* data, uint64_t bytes) = 0;
  virtual void RequestClose(uint32_t port) = 0;
  virtual void SetVolume(uint32_t port, float volume) = 0;
  // Whether any port has sound queued that the mixer has not played yet.
  virtual bool HasQueuedBuffers() { return false; }

  // Converts whole frames while both sides have room: sample format, one or two channels, and the
  // rate by linear interpolation within this call's data (the call's last frame is repeated, not
  // paired with the next call's). Identical formats are copied. More than two channels (or none)
  // convert nothing and leave both counts as they were.
  static void ConvertPcm(PcmConversion& conversion);

  uint32_t deviceChannels = 0;
  uint32_t deviceSampleRate = 0;
  uint32_t framesPer10ms = 0;
};

}  // namespace vrx::audio
