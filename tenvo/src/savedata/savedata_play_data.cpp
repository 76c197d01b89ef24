// The play data as one stored block and the turn battle's copy of it, which a retried battle is
// put back from.
#include <cstdint>
#include <cstring>

#include "savedata/savedata_manager.h"

namespace tenvo::savedata {

bool Manager::BuildSaveImage(uint8_t* destination, int32_t mode) {
  const uint8_t* live = GetPlayData();
  if (destination == nullptr || live == nullptr || mode != 0) return false;
  if (storeActiveVoices != nullptr) storeActiveVoices();
  if (destination != live) std::memcpy(destination, live, kPlayDataSize);
  return true;
}

}  // namespace tenvo::savedata
