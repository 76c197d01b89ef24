/*
 * Keeps one bit per flag index for two keys at a time. Lookups start from the sanitised current
 * slot, and a write moves that mark to the slot it used, so the next unknown key replaces the
 * older of the two.
 */
#include "savedata/savedata_weeding.h"

#include <cstring>

namespace tenvo::savedata {
namespace {

uint32_t ReadWord(const uint8_t* bytes) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would shift
  // into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}


}  // namespace

void WeedingRecord::Clear() {
  for (WeedingSlot& slot : slots) {
    slot.key = 0;
    std::memset(slot.flags, 0, sizeof slot.flags);
  }
  currentSlot = 0;
}

bool WeedingRecord::IsSet(uint32_t key, uint32_t index) const {
  if (index >= WeedingSlot::kFlagCount) return false;
  const uint32_t current = GetCurrentSlot();
  const WeedingSlot* slot = nullptr;
  if (slots[current].key == key) {
    slot = &slots[current];
  } else {
    for (const WeedingSlot& candidate : slots) {
      if (candidate.key == key) {
        slot = &candidate;
        break;
      }
    }
  }
  // Index 13 is byte 1, bit 5; the last index, 65535, is byte 8191, bit 7.
  return slot != nullptr && (slot->flags[index >> 3] & (1u << (index & 7))) != 0;
}

bool WeedingRecord::Set(uint32_t key, uint32_t index, bool set) {
  if (index >= WeedingSlot::kFlagCount) return false;
  uint32_t current = GetCurrentSlot();
  if (slots[current].key != key) {
    const uint32_t other = 1 - current;
    if (slots[other].key != key) {
      // With A in current slot 0 and B in slot 1, a write for C wipes B and keeps A. Clearing a
      // flag of an unheld key takes the slot too.
      std::memset(slots[other].flags, 0, sizeof slots[other].flags);
      slots[other].key = key;
    }
    current = other;
  }
  currentSlot = current;
  uint8_t& byte = slots[current].flags[index >> 3];
  const uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
  byte = set ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
  return true;
}

bool WeedingRecord::Read(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kStoredSize) return false;
  for (WeedingSlot& slot : slots) {
    slot.key = ReadWord(bytes);
    std::memcpy(slot.flags, bytes + 4, sizeof slot.flags);
    bytes += 4 + sizeof slot.flags;
  }
  currentSlot = ReadWord(bytes);
  return true;
}

}  // namespace tenvo::savedata
