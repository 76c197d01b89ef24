// The live play-data image of one save-data manager kept for a whole fuzz run: the save-data
// targets lay their input onto a region of it, as a loaded save fills it, and read it back through
// the record that region is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "savedata/savedata_manager.h"

namespace fuzz {

inline tenvo::savedata::Manager& LiveSaveData() {
  static tenvo::savedata::Manager* save = new tenvo::savedata::Manager();
  return *save;
}

// `size` bytes of input (cut to the region) over the region of `regionSize` bytes at `offset` of
// the live image, the rest of the region filled with `fill`; the region's first byte.
inline uint8_t* LayOnLiveImage(size_t offset, size_t regionSize, const uint8_t* data, size_t size, uint8_t fill) {
  uint8_t* region = LiveSaveData().GetPlayData() + offset;
  std::memset(region, fill, regionSize);
  if (size != 0) std::memcpy(region, data, std::min(size, regionSize));
  return region;
}

}  // namespace fuzz
