// Loaded effect data: one ".vfx" file registered with the effect manager under an id, with a
// reference count. The file's emitters and modules are read when the effect subsystem arrives;
// until then a record says that the file exists and who holds it.
#pragma once

#include <cstdint>

namespace vrx::vfx {

class Data {
 public:
  // Bits of flags.
  static constexpr uint32_t kFlagNotReady = 0x2;

  uint32_t id = 0;
  uint32_t pathHash = 0;  // name hash of the path it was loaded from
  uint32_t references = 1;
  bool persistent = false;  // released only when forced
  uint32_t flags = 0;
};

}  // namespace vrx::vfx
