// Address-range bookkeeping shared by the allocator tiers: the size classes that round every
// request, an index that finds the best-fitting free range in near-constant time, and range
// records with neighbour links for splitting and merging. The large tier keeps its records in an
// array of its own; the inclusive allocators keep each record at the start of its range.
#pragma once

#include <cstdint>

namespace plat {
class RecursiveMutex;
}

namespace vrx {

// value - amount, or 0 when amount is the larger.
inline uint64_t ClampedSub(uint64_t value, uint64_t amount) {
  return value > amount ? value - amount : 0;
}

// The highest bit of a 64-bit size or alignment: no request with it set can be met, so the tiers
// refuse it before their arithmetic on it can overflow.
inline constexpr uint64_t kTopBit = uint64_t{1} << 63;

// For an allocator given no shared mutex: builds its own at the start of [*start, *start + *size)
// (16-byte aligned) and moves the area past it. Null when the area is too small.
plat::RecursiveMutex* BuildMutexInPlace(uint64_t* start, uint64_t* size);

// Size classes: 55 first levels of 32 lists each. Level 0 cuts (0, 1024] into 32-byte lists;
// level k >= 1 holds (2^(9+k), 2^(10+k)] in lists 2^(k+4) bytes wide.
inline constexpr uint32_t kSizeClassLevels = 55;
inline constexpr uint32_t kSizeClassLists = 32;
inline constexpr uint64_t kSizeClassMinimum = 32;

struct SizeClass {
  uint32_t level;
  uint32_t list;
};

// The class of max(size, minimum); minimum must be at least 1.
SizeClass GetSizeClass(uint64_t size, uint64_t minimum);
// The largest size of the class of max(size, minimum): what a request of `size` is rounded to.
uint64_t SizeClassCeiling(uint64_t size, uint64_t minimum);
// The largest request a free range of `size` bytes is sure to satisfy: `size` itself when it is
// a class ceiling, else the ceiling of the class below (at least `minimum`), 0 below `minimum`.
uint64_t SizeClassFloor(uint64_t size, uint64_t minimum);

// What the free-range index orders: ascending size, equal sizes by ascending address.
struct SizeOrderedNode {
  uint64_t size;
  uint64_t address;
  SizeOrderedNode* smaller;
  SizeOrderedNode* larger;
};

// A size-ordered list of free nodes with a two-level class index over it: each list's head is
// its smallest node (the lower address on ties), and one bit per list and per level lets a
// search skip every empty list in two bit scans.
class FastMemoryAccessList {
 public:
  FastMemoryAccessList() { Reset(kSizeClassMinimum); }
  FastMemoryAccessList(const FastMemoryAccessList&) = delete;
  FastMemoryAccessList& operator=(const FastMemoryAccessList&) = delete;

  // Empties the index; sizes below `minimum` (itself rounded to a class ceiling of at least 32)
  // all fall in the first class.
  void Reset(uint64_t minimum);
  uint64_t GetGranule() const { return granule_; }

  void Insert(SizeOrderedNode* node);
  void Remove(SizeOrderedNode* node);
  // The smallest node of at least `size` bytes, the lowest address among equals; null when none.
  SizeOrderedNode* FindBestFit(uint64_t size) const;
  SizeOrderedNode* GetLargest() const { return largest_; }

 private:
  SizeOrderedNode* FirstHeadAtOrAbove(SizeClass sizeClass) const;

  uint64_t granule_;
  SizeOrderedNode* smallest_;
  SizeOrderedNode* largest_;
  uint64_t levelMask_;
  uint32_t listMask_[kSizeClassLevels];
  SizeOrderedNode* heads_[kSizeClassLevels][kSizeClassLists];
};

enum RangeState : int32_t { kRangeSpare = 0, kRangeFree = 1, kRangeUsed = 2 };

// One range. Inclusive ranges carry it in their first kRangeRecordBytes bytes.
struct AddressRange : SizeOrderedNode {
  uint64_t allocationAddress;  // the address handed out while used, 0 while free
  AddressRange* prevNeighbour;  // the ranges directly below and above in memory
  AddressRange* nextNeighbour;
  AddressRange* prevUsed;  // the used ranges, for checked frees and the leak report
  AddressRange* nextUsed;
  int32_t state;
  int32_t serial;  // allocation serial number shown in leak reports, 0 while free
};

inline constexpr uint64_t kRangeRecordBytes = 80;
static_assert(sizeof(AddressRange) <= kRangeRecordBytes);

// The 40 bytes in front of every block the large tier and the inclusive allocators hand out.
struct AllocationHeader {
  uint32_t magic;
  int32_t recordIndex;     // large tier only: the range record's index
  uint64_t roundedSize;    // large tier: the committed size
  uint64_t rangeAddress;   // large tier: the committed base; inclusive: the range (its record)
  uint64_t requestedSize;
  uint64_t userPointer;
};

inline constexpr uint64_t kAllocationHeaderBytes = 40;
static_assert(sizeof(AllocationHeader) == kAllocationHeaderBytes);

inline AllocationHeader* HeaderOf(uint64_t userPointer) {
  return reinterpret_cast<AllocationHeader*>(userPointer - kAllocationHeaderBytes);
}

// Reports a free that was refused: a pointer the tier never handed out, or one already freed.
void LogRefusedFree(const void* pointer, const char* operation);

// The range bookkeeping common to both kinds of allocator. Not thread-safe: the owner's mutex is
// held around every call.
class AddressAllocatorCommon {
 public:
  struct Space {
    uint64_t address;
    AddressRange* record;
    uint64_t size;
  };

  AddressAllocatorCommon() = default;
  AddressAllocatorCommon(const AddressAllocatorCommon&) = delete;
  AddressAllocatorCommon& operator=(const AddressAllocatorCommon&) = delete;

  // Best fit for `size` bytes; an empty result (and a message) when no free range is that large.
  Space GetAddressSpace(uint64_t size);

  // Marks a used range free and merges it with free neighbours. Returns the merged range, or
  // null (and changes nothing) when the range is not in use.
  AddressRange* MarkFreeAndMerge(AddressRange* range);
  // The used range that handed out `allocationAddress`; null when there is none. Reads only the
  // records, never the memory of the ranges.
  AddressRange* FindUsed(uint64_t allocationAddress) const;
  // The used ranges, most recent first, linked by nextUsed.
  const AddressRange* GetFirstUsed() const { return usedHead_; }

  // Prints the used ranges in address order, if any, through the allocators' printer.
  void PrintLeakReport() const;
  // Empties the index and forgets the range, before its address space goes away.
  void Clear();

  uint64_t GetRangeStart() const { return rangeStart_; }
  uint64_t GetRangeEnd() const { return rangeEnd_; }
  uint64_t GetUsedBytes() const { return usedBytes_; }
  uint64_t GetFreeBytes() const { return freeBytes_; }
  int32_t GetUsedCount() const { return usedCount_; }
  int32_t GetFreeCount() const { return freeCount_; }
  uint64_t GetLargestFreeSize() const;
  uint64_t GetGranule() const { return index_.GetGranule(); }

 protected:
  // Starts over with `first` as one free range covering [start, start + size).
  void ResetRange(uint64_t start, uint64_t size, AddressRange* first, uint64_t minimum);
  // Takes a free range out of the index, before it is split and marked used.
  void Detach(AddressRange* range);
  // Cuts a detached range after `size` bytes; `tail` becomes the free rest.
  void Split(AddressRange* range, AddressRange* tail, uint64_t size);
  // Marks a detached range used (after any split) and hands out `allocationAddress`.
  void MarkUsed(AddressRange* range, uint64_t allocationAddress);
  // What becomes of a record whose range was merged into its lower neighbour.
  virtual void RetireRecord(AddressRange* record) = 0;

  ~AddressAllocatorCommon() = default;

  int32_t recordCapacity_ = 0;  // records available in all; 0 when unbounded

 private:
  void Absorb(AddressRange* lower, AddressRange* upper);

  FastMemoryAccessList index_;
  uint64_t rangeStart_ = 0;
  uint64_t rangeEnd_ = 0;
  uint64_t usedBytes_ = 0;
  uint64_t freeBytes_ = 0;
  AddressRange* first_ = nullptr;
  AddressRange* usedHead_ = nullptr;
  int32_t usedCount_ = 0;
  int32_t freeCount_ = 0;
  int32_t serialCounter_ = 0;
};

// The large tier's ranges: records in an array the owner provides, unused ones kept as spares.
class AddressAllocator final : public AddressAllocatorCommon {
 public:
  AddressAllocator() = default;

  // Zeroes `records`, makes record 0 one free range over [start, start + size) and the others
  // spares. `minimum` is the granule: the smallest range ever cut off.
  void Setup(uint64_t start, uint64_t size, AddressRange* records, int32_t recordCount,
             uint64_t minimum);

  // Takes the free range `range` for `size` bytes: splits off the rest as a new free range when
  // it is at least a granule (a whole range is used when no spare record is left).
  void Allocate(AddressRange* range, uint64_t size, uint64_t allocationAddress);

  int32_t IndexOf(const AddressRange* record) const;
  // The record at `index`, null outside the array.
  AddressRange* GetRecord(int32_t index) const {
    return index >= 0 && index < recordCapacity_ ? &records_[index] : nullptr;
  }
  int32_t GetSpareCount() const { return spareCount_; }
  int32_t GetRecordCount() const { return recordCapacity_; }

 private:
  void RetireRecord(AddressRange* record) override;

  AddressRange* records_ = nullptr;
  AddressRange* spare_ = nullptr;
  int32_t spareCount_ = 0;
};

// An inclusive allocator's ranges: each record lives in the first bytes of its own range.
class InclusiveAddressAllocator final : public AddressAllocatorCommon {
 public:
  InclusiveAddressAllocator() = default;

  // One free range over [area, area + size); `area` must be 16-byte aligned and the size at
  // least kRangeRecordBytes.
  void Setup(uint64_t area, uint64_t size);

  // Takes the free range `range` for `need` bytes, splitting off the rest (its record written
  // at range + need rounded to 16) when it can hold a record and a granule.
  void Allocate(AddressRange* range, uint64_t need, uint64_t allocationAddress);

 private:
  void RetireRecord(AddressRange* record) override;
};

}  // namespace vrx
