/*
 * Tracks a span of addresses as a chain of neighbouring ranges, free or used, and serves requests
 * by best fit. GetAddressSpace finds a free range; the caller passes its record to Allocate, which
 * takes it out of the size index, may split off the rest and marks it used. MarkFreeAndMerge goes
 * the other way and puts the joined range back in the index. A range's size is its key there, so
 * it changes only while the range is out of the index. The two allocators differ in where records
 * live: in an array or in the ranges themselves.
 */
#include "core/memory/vrx_address_allocator.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/plat_sanitizer.h"
#include "platform/plat_sync.h"

namespace vrx {
namespace {

constexpr uint32_t kLevel0Limit = 1024;

int BitLength(uint64_t value) { return value == 0 ? 0 : 64 - __builtin_clzll(value); }

// The lower bound of a list: the ceiling of the list below it.
uint64_t ListLowerBound(SizeClass c) {
  if (c.level == 0) return uint64_t{c.list} * 32;
  return (uint64_t{1} << (c.level + 9)) + (uint64_t{c.list} << (c.level + 4));
}

uint64_t ListCeiling(SizeClass c) {
  if (c.level == 0) return (uint64_t{c.list} + 1) * 32;
  // The formula below would give 2^63 + 2^63 here, which wraps to 0.
  if (c.level == kSizeClassLevels - 1 && c.list == kSizeClassLists - 1) return UINT64_MAX;
  return (uint64_t{1} << (c.level + 9)) + ((uint64_t{c.list} + 1) << (c.level + 4));
}

bool SameClass(SizeClass a, SizeClass b) { return a.level == b.level && a.list == b.list; }

bool OrdersBefore(const SizeOrderedNode* a, const SizeOrderedNode* b) {
  return a->size < b->size || (a->size == b->size && a->address < b->address);
}

// "1,234,567": decimal with a comma every three digits from the right.
void FormatWithCommas(uint64_t value, char* out, size_t outSize) {
  char digits[24];
  const int count = std::snprintf(digits, sizeof(digits), "%llu",
                                  static_cast<unsigned long long>(value));
  size_t written = 0;
  // A turn writes at most a comma and a digit; the test keeps room for both and the terminator.
  for (int i = 0; i < count && written + 2 < outSize; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out[written++] = ',';
    out[written++] = digits[i];
  }
  out[written] = '\0';
}

}  // namespace

plat::RecursiveMutex* BuildMutexInPlace(uint64_t* start, uint64_t* size) {
  constexpr uint64_t kMutexBytes = (sizeof(plat::RecursiveMutex) + 15) & ~uint64_t{15};
  if (*size < kMutexBytes) return nullptr;
  auto* mutex = new (reinterpret_cast<void*>(*start)) plat::RecursiveMutex();
  *start += kMutexBytes;
  *size -= kMutexBytes;
  return mutex;
}

void LogRefusedFree(const void* pointer, const char* operation) {
  AllocatorLog("MemoryAllocator: not a live block, not freed: 0x%016llX in [%s]",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)), operation);
}

SizeClass GetSizeClass(uint64_t size, uint64_t minimum) {
  // Subtracting 1 puts a size equal to a ceiling in the list it closes: 1024 gives x = 1023, level
  // 0, list 31, while 1025 gives x = 1024, level 1, list 0.
  const uint64_t x = (size > minimum ? size : minimum) - 1;
  if (x < kLevel0Limit) return {0, static_cast<uint32_t>(x >> 5)};
  const uint32_t level = static_cast<uint32_t>(BitLength(x >> 10));
  return {level, static_cast<uint32_t>((x >> (level + 4)) & (kSizeClassLists - 1))};
}

uint64_t SizeClassCeiling(uint64_t size, uint64_t minimum) {
  return ListCeiling(GetSizeClass(size, minimum));
}

uint64_t SizeClassFloor(uint64_t size, uint64_t minimum) {
  if (size < minimum) return 0;
  const SizeClass c = GetSizeClass(size, minimum);
  if (ListCeiling(c) == size) return size;
  // With a minimum of 32, a range of 1100 bytes lies in the list (1088, 1120]. A request for 1100
  // would round to 1120 and not fit, so the answer is 1088.
  const uint64_t lower = ListLowerBound(c);
  return lower > minimum ? lower : minimum;
}

// ---- FastMemoryAccessList ----

void FastMemoryAccessList::Reset(uint64_t minimum) {
  granule_ = SizeClassCeiling(minimum > kSizeClassMinimum ? minimum : kSizeClassMinimum, 1);
  smallest_ = nullptr;
  largest_ = nullptr;
  levelMask_ = 0;
  std::memset(listMask_, 0, sizeof(listMask_));
  std::memset(heads_, 0, sizeof(heads_));
}

SizeOrderedNode* FastMemoryAccessList::FirstHeadAtOrAbove(SizeClass c) const {
  const uint32_t lists = listMask_[c.level] & (~0u << c.list);
  if (lists != 0) return heads_[c.level][__builtin_ctz(lists)];
  const uint64_t levels =
      c.level + 1 < kSizeClassLevels ? levelMask_ & (~uint64_t{0} << (c.level + 1)) : 0;
  if (levels == 0) return nullptr;
  const uint32_t level = static_cast<uint32_t>(__builtin_ctzll(levels));
  // A level's bit is set only while its list mask is not zero, so the scan here has a bit to find.
  return heads_[level][__builtin_ctz(listMask_[level])];
}

void FastMemoryAccessList::Insert(SizeOrderedNode* node) {
  const SizeClass c = GetSizeClass(node->size, granule_);
  // Every node of a lower list is smaller, so the walk can start at the first head from here on.
  SizeOrderedNode* next = FirstHeadAtOrAbove(c);
  while (next != nullptr && OrdersBefore(next, node)) next = next->larger;
  node->larger = next;
  node->smaller = next != nullptr ? next->smaller : largest_;
  (node->smaller != nullptr ? node->smaller->larger : smallest_) = node;
  (next != nullptr ? next->smaller : largest_) = node;

  SizeOrderedNode*& head = heads_[c.level][c.list];
  if (head == nullptr) {
    listMask_[c.level] |= 1u << c.list;
    levelMask_ |= uint64_t{1} << c.level;
    head = node;
  } else if (OrdersBefore(node, head)) {
    head = node;
  }
}

// The class is worked out again from the node's size, so that must still be the size it was
// inserted with; otherwise the wrong head and bits are changed.
void FastMemoryAccessList::Remove(SizeOrderedNode* node) {
  const SizeClass c = GetSizeClass(node->size, granule_);
  SizeOrderedNode*& head = heads_[c.level][c.list];
  if (head == node) {
    SizeOrderedNode* next = node->larger;
    // The links run through all lists, so the next node may belong to a higher one; then this list
    // is empty and its bit goes.
    if (next != nullptr && SameClass(GetSizeClass(next->size, granule_), c)) {
      head = next;
    } else {
      head = nullptr;
      listMask_[c.level] &= ~(1u << c.list);
      if (listMask_[c.level] == 0) levelMask_ &= ~(uint64_t{1} << c.level);
    }
  }
  (node->smaller != nullptr ? node->smaller->larger : smallest_) = node->larger;
  (node->larger != nullptr ? node->larger->smaller : largest_) = node->smaller;
  node->smaller = nullptr;
  node->larger = nullptr;
}

// The first head can be too small when it is in the request's own class: for 40 bytes, nodes of 36
// and 48 share the list (32, 64], and the walk passes 36 to return 48. If the list runs out, the
// links lead on into the higher ones.
SizeOrderedNode* FastMemoryAccessList::FindBestFit(uint64_t size) const {
  SizeOrderedNode* node = FirstHeadAtOrAbove(GetSizeClass(size, granule_));
  while (node != nullptr && node->size < size) node = node->larger;
  return node;
}

// ---- AddressAllocatorCommon ----

void AddressAllocatorCommon::ResetRange(uint64_t start, uint64_t size, AddressRange* first,
                                        uint64_t minimum) {
  index_.Reset(minimum);
  rangeStart_ = start;
  rangeEnd_ = start + size;
  usedBytes_ = 0;
  freeBytes_ = size;
  usedHead_ = nullptr;
  usedCount_ = 0;
  serialCounter_ = 0;
  first_ = first;
  *first = AddressRange{};
  first->size = size;
  first->address = start;
  first->state = kRangeFree;
  freeCount_ = 1;
  index_.Insert(first);
}

// The range stays free and in the index; nothing is reserved until Allocate gets the record.
AddressAllocatorCommon::Space AddressAllocatorCommon::GetAddressSpace(uint64_t size) {
  SizeOrderedNode* node = index_.FindBestFit(size);
  if (node == nullptr) {
    if (recordCapacity_ != 0 && usedCount_ >= recordCapacity_) {
      AllocatorLog("AddressAllocator: メモリ管理領域が不足しています in [%s]",
                   "vrx::AddressAllocatorCommon::GetAddressSpace");
    } else {
      AllocatorLog("AddressAllocator: メモリアドレスが不足しています in [%s]",
                   "vrx::AddressAllocatorCommon::GetAddressSpace");
    }
    return {0, nullptr, 0};
  }
  return {node->address, static_cast<AddressRange*>(node), node->size};
}

void AddressAllocatorCommon::Detach(AddressRange* range) { index_.Remove(range); }

// The range must be detached, since its size shrinks here. Cutting 4096 bytes at 0x1000 after 1024
// leaves a tail of 3072 at 0x1400. The byte totals stay as they are, because both parts count as
// free until MarkUsed.
void AddressAllocatorCommon::Split(AddressRange* range, AddressRange* tail, uint64_t size) {
  *tail = AddressRange{};
  tail->size = range->size - size;
  tail->address = range->address + size;
  tail->state = kRangeFree;
  tail->prevNeighbour = range;
  tail->nextNeighbour = range->nextNeighbour;
  if (tail->nextNeighbour != nullptr) tail->nextNeighbour->prevNeighbour = tail;
  range->nextNeighbour = tail;
  range->size = size;
  ++freeCount_;
  index_.Insert(tail);
}

void AddressAllocatorCommon::MarkUsed(AddressRange* range, uint64_t allocationAddress) {
  range->state = kRangeUsed;
  range->serial = ++serialCounter_;
  range->allocationAddress = allocationAddress;
  range->prevUsed = nullptr;
  range->nextUsed = usedHead_;
  if (usedHead_ != nullptr) usedHead_->prevUsed = range;
  usedHead_ = range;
  --freeCount_;
  ++usedCount_;
  usedBytes_ += range->size;
  freeBytes_ -= range->size;
}

// Both ranges must be out of the index. The upper record's link is read before RetireRecord, which
// may reset it.
void AddressAllocatorCommon::Absorb(AddressRange* lower, AddressRange* upper) {
  lower->size += upper->size;
  lower->nextNeighbour = upper->nextNeighbour;
  if (lower->nextNeighbour != nullptr) lower->nextNeighbour->prevNeighbour = lower;
  --freeCount_;
  RetireRecord(upper);
}

// A used range is not in the index but its free neighbours are, so they come out before sizes
// change and the survivor goes in once at the end. Freeing 128 bytes between free ranges of 64 and
// 256 grows the lower record to 192, then 448, and retires two records.
AddressRange* AddressAllocatorCommon::MarkFreeAndMerge(AddressRange* range) {
  if (range->state != kRangeUsed) return nullptr;
  (range->prevUsed != nullptr ? range->prevUsed->nextUsed : usedHead_) = range->nextUsed;
  if (range->nextUsed != nullptr) range->nextUsed->prevUsed = range->prevUsed;
  range->prevUsed = nullptr;
  range->nextUsed = nullptr;
  range->state = kRangeFree;
  range->serial = 0;
  range->allocationAddress = 0;
  --usedCount_;
  ++freeCount_;
  usedBytes_ -= range->size;
  freeBytes_ += range->size;

  AddressRange* survivor = range;
  AddressRange* prev = range->prevNeighbour;
  if (prev != nullptr && prev->state == kRangeFree) {
    index_.Remove(prev);
    Absorb(prev, range);
    survivor = prev;
  }
  // One look on either side is enough: freeing merges at once, so two free ranges do not lie side
  // by side.
  AddressRange* next = survivor->nextNeighbour;
  if (next != nullptr && next->state == kRangeFree) {
    index_.Remove(next);
    Absorb(survivor, next);
  }
  index_.Insert(survivor);
  return survivor;
}

AddressRange* AddressAllocatorCommon::FindUsed(uint64_t allocationAddress) const {
  for (AddressRange* range = usedHead_; range != nullptr; range = range->nextUsed) {
    if (range->allocationAddress == allocationAddress) return range;
  }
  return nullptr;
}

uint64_t AddressAllocatorCommon::GetLargestFreeSize() const {
  const SizeOrderedNode* largest = index_.GetLargest();
  return largest != nullptr ? largest->size : 0;
}

void AddressAllocatorCommon::PrintLeakReport() const {
  int remaining = 0;
  // first_ remains the lowest range, since a merge keeps the lower record and a split gives the
  // upper part the new one.
  for (const AddressRange* range = first_; range != nullptr; range = range->nextNeighbour) {
    if (range->state != kRangeUsed) continue;
    if (remaining++ == 0) AllocatorLog("\n\n[WARNING: memory leak!!]\n\n");
    char size[32];
    FormatWithCommas(range->size, size, sizeof(size));
    AllocatorLog("---- 0x%016llX-0x%016llX %15s Bytes #%08d\n",
                 static_cast<unsigned long long>(range->address),
                 static_cast<unsigned long long>(range->address + range->size - 1), size,
                 range->serial);
  }
  if (remaining > 0) AllocatorLog("\n---- %d memory block remains. ----\n\n", remaining);
}

void AddressAllocatorCommon::Clear() {
  index_.Reset(index_.GetGranule());
  rangeStart_ = 0;
  rangeEnd_ = 0;
  usedBytes_ = 0;
  freeBytes_ = 0;
  first_ = nullptr;
  usedHead_ = nullptr;
  usedCount_ = 0;
  freeCount_ = 0;
}

// ---- AddressAllocator ----

void AddressAllocator::Setup(uint64_t start, uint64_t size, AddressRange* records,
                             int32_t recordCount, uint64_t minimum) {
  records_ = records;
  recordCapacity_ = recordCount;
  std::memset(static_cast<void*>(records), 0, sizeof(AddressRange) * recordCount);
  spare_ = nullptr;
  spareCount_ = 0;
  // Runs downwards so the spare list starts at record 1; record 0 becomes the free range.
  for (int32_t i = recordCount - 1; i >= 1; --i) RetireRecord(&records[i]);
  ResetRange(start, size, &records[0], minimum);
}

void AddressAllocator::Allocate(AddressRange* range, uint64_t size, uint64_t allocationAddress) {
  Detach(range);
  // The test uses the rounded request, though the cut is at size itself. With size 1500 and
  // granule 1024 the range must have 1504 + 1024 = 2528 bytes, which leaves a tail of 1028.
  if (range->size >= SizeClassCeiling(size, GetGranule()) + GetGranule()) {
    if (spare_ == nullptr) {
      AllocatorLog("AddressAllocator: メモリ管理領域が不足しています in [%s]",
                   "vrx::AddressAllocator::SeparateWorkArea");
    } else {
      AddressRange* tail = spare_;
      // Spares are chained through nextNeighbour, which Split overwrites in the record it is
      // given, so the link is read first.
      spare_ = tail->nextNeighbour;
      --spareCount_;
      Split(range, tail, size);
    }
  }
  MarkUsed(range, allocationAddress);
}

int32_t AddressAllocator::IndexOf(const AddressRange* record) const {
  return static_cast<int32_t>(record - records_);
}

void AddressAllocator::RetireRecord(AddressRange* record) {
  *record = AddressRange{};
  record->nextNeighbour = spare_;
  spare_ = record;
  ++spareCount_;
}

// ---- InclusiveAddressAllocator ----

void InclusiveAddressAllocator::Setup(uint64_t area, uint64_t size) {
  recordCapacity_ = 0;
  ResetRange(area, size, new (reinterpret_cast<void*>(area)) AddressRange{}, kSizeClassMinimum);
}

void InclusiveAddressAllocator::Allocate(AddressRange* range, uint64_t need,
                                         uint64_t allocationAddress) {
  Detach(range);
  // need has to count the range's own record as well, because the tail's record is written cut
  // bytes above it. A need of 100 gives a cut of 112; a range of 208 then leaves 96, enough for
  // the 80-byte record, while one of 176 leaves 64 and stays whole.
  const uint64_t cut = (need + 15) & ~uint64_t{15};
  if (range->size >= cut + kRangeRecordBytes && range->size >= cut + GetGranule()) {
    // The new record lands in what was the free range's poisoned rest.
    const uint64_t tail = range->address + cut;
    plat::UnpoisonRange(tail, tail + kRangeRecordBytes);
    Split(range, new (reinterpret_cast<void*>(tail)) AddressRange{}, cut);
  }
  MarkUsed(range, allocationAddress);
}

// There is no spare list here. With the state no longer kRangeUsed, MarkFreeAndMerge returns null
// for the old record until its bytes are reused.
void InclusiveAddressAllocator::RetireRecord(AddressRange* record) {
  // Its bytes become part of the merged range; the state keeps a stale copy from passing for a
  // live record.
  record->state = kRangeSpare;
  record->allocationAddress = 0;
}

}  // namespace vrx
