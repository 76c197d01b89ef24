// Memory for the stand-in's buffer contents, kept together on 2 MiB pages. The CPU writes
// constant, dynamic and structured buffers every frame, and a thread that slept through a frame
// finds the address translations of 4 KiB pages gone: buffers spread over the C heap and mappings
// of their own cost a page walk for each page written, where in this heap a frame's buffers span a
// few large pages.
#pragma once

#include <cstdint>

#include "platform/plat_sync.h"

namespace plat::d3d11 {

class StorageHeap {
 public:
  // Blocks up to this size come from the heap; larger ones are better off with a mapping of their
  // own, whose whole large pages can be large pages too.
  static constexpr uint64_t kLargestBlock = uint64_t{2} << 20;
  static constexpr uint64_t kSmallestBlock = 64;

  // The process's heap; its address range is reserved on first use.
  static StorageHeap& Get();

  // `reserve` bytes of address range, rounded up to large pages; none is backed until touched.
  explicit StorageHeap(uint64_t reserve);
  ~StorageHeap();
  StorageHeap(const StorageHeap&) = delete;
  StorageHeap& operator=(const StorageHeap&) = delete;

  // A block of `bytes` (1 to kLargestBlock), aligned to 64 bytes, reading as zero when `zeroed`.
  // Null when the range is used up (or could not be reserved): the caller takes memory elsewhere.
  uint8_t* Allocate(uint64_t bytes, bool zeroed);
  // Gives back a block Allocate returned for the same `bytes`; it is reused for a block of its size
  // class, never returned to the system.
  void Free(uint8_t* block, uint64_t bytes);
  bool Owns(const uint8_t* block) const { return block >= base_ && block < base_ + size_; }

  // Bytes taken from the range so far, free blocks included (tests).
  uint64_t GetUsedBytes();

 private:
  static constexpr uint32_t kClassCount = 16;  // 64 B to 2 MiB, powers of two
  static uint32_t ClassOf(uint64_t bytes);

  uint8_t* base_ = nullptr;
  uint64_t size_ = 0;
  Mutex mutex_;
  uint64_t used_ = 0;
  // Each free block holds the address of the next free block of its class.
  uint8_t* free_[kClassCount] = {};
};

}  // namespace plat::d3d11
