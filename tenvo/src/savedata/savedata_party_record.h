// The party list as the save image keeps it: one record per party list of the field, which the
// field writes into the image and reads back when a map is restored.
#pragma once

#include <cstdint>

namespace tenvo::savedata {

// Little-endian, 392 bytes: the list word, the active-member count, then 64 member ids (0xFFFF
// an empty slot) and their 64 flag words.
struct PartySaveRecord {
  int32_t leaderIndex;
  int32_t memberLimit;
  uint16_t chrIds[64];
  int32_t flags[64];
};
static_assert(sizeof(PartySaveRecord) == 392);

}  // namespace tenvo::savedata
