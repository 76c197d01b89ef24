// The play data's record of cut plants: two slots, each a map place key with one bit per plant
// flag index, for the two places where plants were cut last. A place that gets a cut while neither
// slot holds it takes over the slot not written last, cleared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tenvo::savedata {

struct WeedingSlot {
  static constexpr uint32_t kFlagBytes = 8192;
  static constexpr uint32_t kFlagCount = kFlagBytes * 8;
  uint32_t key = 0;
  uint8_t flags[kFlagBytes] = {};
};

class WeedingRecord {
 public:
  static constexpr uint32_t kSlotCount = 2;
  // Stored form: each slot as {u32 key, flag bytes}, then the u32 current-slot index.
  static constexpr size_t kStoredSize = kSlotCount * (4 + WeedingSlot::kFlagBytes) + 4;

  // Whether flag `index` is set for `key`: the current slot when it holds the key, else the first
  // that does. False without such a slot and for an index beyond a slot.
  bool IsSet(uint32_t key, uint32_t index) const;
  // Sets or clears flag `index` for `key`, making the key's slot current (taking over and clearing
  // the other slot when neither holds it). False, with nothing changed, for an index beyond a slot.
  bool Set(uint32_t key, uint32_t index, bool set);
  // Both slots empty: no key and no plant cut (a map whose place lets its plants grow back).
  void Clear();
  // The slot written last; a stored index other than 0 or 1 reads as 0.
  uint32_t GetCurrentSlot() const { return currentSlot < kSlotCount ? currentSlot : 0; }

  // Takes the stored form, kStoredSize bytes (little-endian), with any current-slot index as it
  // stands (GetCurrentSlot sanitises it); false, with nothing changed, for a short buffer.
  bool Read(const uint8_t* bytes, size_t size);

  WeedingSlot slots[kSlotCount];
  uint32_t currentSlot = 0;
};

}  // namespace tenvo::savedata
