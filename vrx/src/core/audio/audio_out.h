// The external audio output ports' side of the engine. This holds the conversion of a producer's
// PCM into the device's format; the ports themselves wait on the external output ports.
#pragma once

#include <cstdint>

namespace vrx::audio {

inline constexpr uint32_t kPcmInt16 = 0;
inline constexpr uint32_t kPcmFloat32 = 1;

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

class AudioOut {
 public:
  // Converts whole frames while both sides have room: sample format, one or two channels, and the
  // rate by linear interpolation within this call's data (the call's last frame is repeated, not
  // paired with the next call's). Identical formats are copied. More than two channels (or none)
  // convert nothing and leave both counts as they were.
  static void ConvertPcm(PcmConversion& conversion);
};

}  // namespace vrx::audio
