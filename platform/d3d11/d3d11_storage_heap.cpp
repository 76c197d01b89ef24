#include "platform/d3d11/d3d11_storage_heap.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/plat_sanitizer.h"
#include "platform/plat_vm.h"

namespace plat::d3d11 {
namespace {

constexpr uint64_t kLargePage = uint64_t{2} << 20;
// Address range only: the heap holds what one run's buffers take, far below this.
constexpr uint64_t kProcessReserve = uint64_t{1} << 30;

}  // namespace

StorageHeap& StorageHeap::Get() {
  // Never ended: resources may be released by other objects' destructors at exit, after a heap
  // of static duration would have gone. Not from operator new either, which the program's
  // allocator serves and would report as a leak.
  alignas(StorageHeap) static unsigned char storage[sizeof(StorageHeap)];
  static StorageHeap* heap = new (storage) StorageHeap(kProcessReserve);
  return *heap;
}

StorageHeap::StorageHeap(uint64_t reserve) {
  const uint64_t size = (reserve + kLargePage - 1) & ~(kLargePage - 1);
  base_ = static_cast<uint8_t*>(MapLargePageRange(size));
  size_ = base_ != nullptr ? size : 0;
}

StorageHeap::~StorageHeap() {
  if (base_ == nullptr) return;
  // The sanitizer's marks of free blocks would outlive the range and fault its next user.
  const auto at = reinterpret_cast<uint64_t>(base_);
  UnpoisonRange(at, at + size_);
  ReleaseVirtualMemory(base_, size_);
}

uint32_t StorageHeap::ClassOf(uint64_t bytes) {
  const uint64_t rounded = std::bit_ceil(bytes < kSmallestBlock ? kSmallestBlock : bytes);
  return static_cast<uint32_t>(std::countr_zero(rounded) - std::countr_zero(kSmallestBlock));
}

uint8_t* StorageHeap::Allocate(uint64_t bytes, bool zeroed) {
  if (bytes == 0 || bytes > kLargestBlock || base_ == nullptr) return nullptr;
  const uint32_t sizeClass = ClassOf(bytes);
  const uint64_t classBytes = kSmallestBlock << sizeClass;
  uint8_t* block = nullptr;
  bool fresh = false;
  {
    ScopedLock<Mutex> lock(mutex_);
    if (free_[sizeClass] != nullptr) {
      block = free_[sizeClass];
      const auto at = reinterpret_cast<uint64_t>(block);
      UnpoisonRange(at, at + sizeof(uint8_t*));
      std::memcpy(&free_[sizeClass], block, sizeof(uint8_t*));
    } else if (size_ - used_ >= classBytes) {
      block = base_ + used_;
      used_ += classBytes;
      fresh = true;
    } else {
      return nullptr;
    }
  }
  const auto at = reinterpret_cast<uint64_t>(block);
  UnpoisonRange(at, at + bytes);
  PoisonRange(at + bytes, at + classBytes);
  // Pages never touched read as zero; a reused block holds what its last owner left.
  if (zeroed && !fresh) std::memset(block, 0, bytes);
  return block;
}

void StorageHeap::Free(uint8_t* block, uint64_t bytes) {
  if (block == nullptr || !Owns(block)) return;
  const uint32_t sizeClass = ClassOf(bytes);
  const auto at = reinterpret_cast<uint64_t>(block);
  ScopedLock<Mutex> lock(mutex_);
  UnpoisonRange(at, at + sizeof(uint8_t*));
  std::memcpy(block, &free_[sizeClass], sizeof(uint8_t*));
  free_[sizeClass] = block;
  PoisonRange(at, at + (kSmallestBlock << sizeClass));
}

uint64_t StorageHeap::GetUsedBytes() {
  ScopedLock<Mutex> lock(mutex_);
  return used_;
}

}  // namespace plat::d3d11
