// Random bytes as the save image's record of cut plants (cut or padded with zeros to its size),
// laid on its region of the live image, then the reads and writes a plant makes of the record that
// region is: for each slot's key and for a key neither holds,
// flags across the whole index range and beyond it. Whatever the record holds, no read or write
// leaves the slot it names, a bad current-slot index reads as 0, and a flag written reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_weeding.h"
#include "savedata_live_image.h"

namespace {

using fuzz::Require;
using tenvo::savedata::WeedingRecord;
using tenvo::savedata::WeedingSlot;

constexpr uint32_t kIndices[] = {0, 7, 8, 4095, WeedingSlot::kFlagCount - 1, WeedingSlot::kFlagCount,
                                 0x7FFFFFFF, 0xFFFFFFFF};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* region = fuzz::LayOnLiveImage(offsetof(tenvo::savedata::GameSaveData, weeding),
                                               WeedingRecord::kStoredSize, data, size, 0);
  WeedingRecord& record = fuzz::LiveSaveData().weeding;
  // The stored form read into a record of its own is the region's record.
  const std::vector<uint8_t> bytes(region, region + WeedingRecord::kStoredSize);
  static WeedingRecord copy;
  Require(!copy.Read(bytes.data(), bytes.size() - 1));
  Require(copy.Read(bytes.data(), bytes.size()));
  Require(copy.GetCurrentSlot() == record.GetCurrentSlot() && copy.slots[1].key == record.slots[1].key);
  Require(record.GetCurrentSlot() < WeedingRecord::kSlotCount);
  const uint32_t keys[] = {record.slots[0].key, record.slots[1].key, record.slots[0].key ^ record.slots[1].key ^ 1u};
  for (const uint32_t key : keys) {
    for (const uint32_t index : kIndices) {
      const bool inside = index < WeedingSlot::kFlagCount;
      if (!inside) Require(!record.IsSet(key, index));
      const bool before = record.IsSet(key, index);
      Require(record.Set(key, index, !before) == inside);
      if (!inside) continue;
      Require(record.slots[record.GetCurrentSlot()].key == key);
      Require(record.IsSet(key, index) == !before);
      Require(record.Set(key, index, before));
      Require(record.IsSet(key, index) == before);
    }
  }
  return 0;
}
