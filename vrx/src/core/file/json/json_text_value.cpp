/*
 * Builds, grows, searches, compares, copies and frees JSON value trees, and runs the chunked arena
 * they may live in. A container's entries sit in one block, its sizes first, then the entry
 * pointers, then hash cells when an object is large. AdoptJSONTextEntries fills a container in one
 * go, AttachJSONTextValue adds one value, and the container owns what it took. Memory comes from
 * an arena or from a replaceable pair of functions, which also supplies the arena's chunks. Flags
 * record the source separately for a value and its entry storage, since an arena value that grows
 * gets its new storage outside the arena.
 */
#include "core/file/json/json_text_value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/file/json/json_impl.h"
#include "platform/plat_vm.h"

namespace vrx {
namespace {

JSONAllocateFunction g_allocate = &std::malloc;
JSONFreeFunction g_free = &std::free;

constexpr uint32_t kMinimumCells = 16;
constexpr uint32_t kMinimumCapacity = 16;
constexpr double kEqualityTolerance = 1e-6;

bool IsContainer(int32_t type) { return type == kJSONTypeObject || type == kJSONTypeArray; }

// Entry storage starts with its sizes, so that values stay small: most of them hold none.
struct ItemsHeader {
  // Two 32-bit sizes make eight bytes, so the pointers that follow the header stay aligned.
  uint32_t capacity;
  uint32_t cellCount;
};

ItemsHeader* HeaderOf(const JSONTextValue* container) {
  return container->container.items == nullptr
             ? nullptr
             : reinterpret_cast<ItemsHeader*>(container->container.items) - 1;
}

uint32_t CapacityOf(const JSONTextValue* container) {
  const ItemsHeader* header = HeaderOf(container);
  return header != nullptr ? header->capacity : 0;
}

uint32_t CellCountOf(const JSONTextValue* container) {
  const ItemsHeader* header = HeaderOf(container);
  return header != nullptr ? header->cellCount : 0;
}

// The cells begin after the full capacity, not after the entries in use, so a change of capacity
// moves them. Call it only for an object that has entry storage.
uint32_t* Cells(const JSONTextValue* object) {
  return reinterpret_cast<uint32_t*>(object->container.items + CapacityOf(object));
}

// Hash and length are tested first, so the bytes are compared only for likely matches and never
// beyond either name.
bool HasName(const JSONTextValue* item, const char* name, uint32_t length, uint32_t hash) {
  return item->nameHash == hash && item->nameLength == length &&
         std::memcmp(item->Name(), name, length) == 0;
}

// The cells an object of `count` members needs: none when small, else a power of two, at least
// 16, with the members below 70 % of it. False when no such count fits 32 bits.
bool CellsFor(uint32_t count, uint32_t* cells) {
  if (count <= kJSONTextLinearMembers) {
    *cells = 0;
    return true;
  }
  // 11 members give 110 against 112 and fit 16 cells; 12 give 120 and double them to 32. The free
  // cells that remain are what ends a probe for an absent name.
  uint64_t needed = kMinimumCells;
  while (static_cast<uint64_t>(count) * 10 >= needed * 7) needed *= 2;
  if (needed > UINT32_MAX) return false;
  *cells = static_cast<uint32_t>(needed);
  return true;
}

// Enters item `index` into the cells; false when an item of the same name is already there.
bool EnterCell(JSONTextValue* object, uint32_t index) {
  const JSONTextValue* item = object->container.items[index];
  uint32_t* cells = Cells(object);
  const uint32_t mask = CellCountOf(object) - 1;
  // Linear probing: the mask works because the cell count is a power of two, and the walk wraps
  // from the last cell to the first. The object must have cells.
  for (uint32_t cell = item->nameHash & mask;; cell = (cell + 1) & mask) {
    if (cells[cell] == 0) {
      // Stored as index plus one, so that 0 can mean an empty cell.
      cells[cell] = index + 1;
      return true;
    }
    if (HasName(object->container.items[cells[cell] - 1], item->Name(), item->nameLength,
                item->nameHash)) {
      return false;
    }
  }
}

// Builds the object's index over its members; false when two members share a name.
bool IndexMembers(JSONTextValue* object) {
  JSONTextValue* const* items = object->container.items;
  const uint32_t cellCount = CellCountOf(object);
  if (cellCount == 0) {
    // A member is compared with the earlier ones only when a bit of its hash was seen before.
    uint64_t seen = 0;
    for (uint32_t i = 0; i < object->count; ++i) {
      // Hashes 5 and 69 share bit 5, so the second is checked against the earlier names, where
      // HasName still tells them apart by the full hash.
      const uint64_t bit = uint64_t{1} << (items[i]->nameHash & 63);
      if ((seen & bit) != 0) {
        for (uint32_t j = 0; j < i; ++j) {
          if (HasName(items[j], items[i]->Name(), items[i]->nameLength, items[i]->nameHash)) {
            return false;
          }
        }
      }
      seen |= bit;
    }
    return true;
  }
  // New storage is not cleared by its allocation, and a stray nonzero cell would be taken for an
  // entry.
  std::memset(Cells(object), 0, cellCount * sizeof(uint32_t));
  for (uint32_t i = 0; i < object->count; ++i) {
    if (!EnterCell(object, i)) return false;
  }
  return true;
}

// Arena storage is just dropped, as it goes with its chunk. The flag is cleared as well because
// the next storage may come from Restore, which takes it outside the arena and needs it freed.
void FreeItems(JSONTextValue* container) {
  if ((container->flags & kJSONTextItemsInArena) == 0) FreeJSONText(HeaderOf(container));
  container->flags &= static_cast<uint8_t>(~kJSONTextItemsInArena);
  container->container.items = nullptr;
}

// Entry storage for `capacity` entries and `cellCount` cells, its sizes set; null when no
// memory is left.
JSONTextValue** AllocateItems(uint32_t capacity, uint32_t cellCount, JSONTextArena* arena) {
  const uint64_t bytes = sizeof(ItemsHeader) +
                         static_cast<uint64_t>(capacity) * sizeof(JSONTextValue*) +
                         static_cast<uint64_t>(cellCount) * sizeof(uint32_t);
  if (bytes > SIZE_MAX) return nullptr;
  const auto size = static_cast<std::size_t>(bytes);
  auto* header = static_cast<ItemsHeader*>(arena != nullptr ? arena->Allocate(size)
                                                             : AllocateJSONText(size));
  if (header == nullptr) return nullptr;
  header->capacity = capacity;
  header->cellCount = cellCount;
  return reinterpret_cast<JSONTextValue**>(header + 1);
}

// Moves the entries into storage for `capacity` of them (and `cellCount` cells for an object),
// rebuilding the index. On failure nothing changes.
bool Restore(JSONTextValue* container, uint32_t capacity, uint32_t cellCount) {
  // The capacity must cover the current count. The old storage is released only once the new one
  // is filled, which is what lets a failed allocation leave the container usable.
  const bool object = container->type == kJSONTypeObject;
  JSONTextValue** items = AllocateItems(capacity, object ? cellCount : 0, nullptr);
  if (items == nullptr) return false;
  if (container->count > 0) {
    std::memcpy(items, container->container.items, container->count * sizeof(JSONTextValue*));
  }
  FreeItems(container);
  container->container.items = items;
  // The result can be ignored: the names were already distinct before the move.
  if (object) IndexMembers(container);
  return true;
}

// Adds at the end without looking for a duplicate name, which the caller has to rule out. A false
// result leaves the value unattached and still the caller's.
bool Append(JSONTextValue* container, JSONTextValue* value) {
  const uint32_t count = container->count;
  if (count == UINT32_MAX) return false;
  const uint32_t oldCapacity = CapacityOf(container);
  uint32_t capacity = oldCapacity;
  // Capacity goes from 0 to 16 and then doubles. Adopted storage has no spare room, so a container
  // adopted with 5 entries grows to 16 at its first append, one with 20 to 40.
  if (count == capacity) {
    capacity = capacity < kMinimumCapacity ? kMinimumCapacity
               : capacity > UINT32_MAX / 2 ? UINT32_MAX
                                           : capacity * 2;
  }
  uint32_t cells = 0;
  if (container->type == kJSONTypeObject && !CellsFor(count + 1, &cells)) return false;
  // Crossing the 70 % limit calls for more cells even while entry slots are free, so either change
  // rebuilds the storage.
  if ((capacity != oldCapacity || cells != CellCountOf(container)) &&
      !Restore(container, capacity, cells)) {
    return false;
  }
  container->container.items[count] = value;
  container->count = count + 1;
  // Restore indexed only the entries counted before, so the new one is entered here, after its
  // slot is set, because EnterCell reads the name from there.
  if (cells != 0) EnterCell(container, count);
  value->flags |= kJSONTextAttached;
  return true;
}

// The index of the member of that name, or -1.
int64_t FindIndex(const JSONTextValue* object, const char* name, uint32_t length, uint32_t hash) {
  JSONTextValue* const* items = object->container.items;
  const uint32_t cellCount = CellCountOf(object);
  if (cellCount == 0) {
    for (uint32_t i = 0; i < object->count; ++i) {
      if (HasName(items[i], name, length, hash)) return i;
    }
    return -1;
  }
  const uint32_t* cells = Cells(object);
  const uint32_t mask = cellCount - 1;
  // An empty cell proves the name absent, so a cell must not be cleared on its own: entries
  // further along the same probe would no longer be found.
  for (uint32_t cell = hash & mask; cells[cell] != 0; cell = (cell + 1) & mask) {
    if (HasName(items[cells[cell] - 1], name, length, hash)) return cells[cell] - 1;
  }
  return -1;
}

// The tolerance is absolute: 1e-7 and 5e-7 count as equal, and NaN is close to nothing, itself
// included.
bool NumbersClose(double a, double b) { return std::fabs(a - b) < kEqualityTolerance; }

// Chunks after the first: at least this, and at least half of what the arena holds already, so
// that a tree far larger than its first chunk still takes few of them.
constexpr std::size_t kArenaChunkSize = 64 * 1024;

}  // namespace

// Moves on to the following chunk, or makes one when that is missing or too small; chunks further
// along are not searched. The cursor advances by exactly `size`, so the size has to be rounded to
// the alignment already.
void* JSONTextArena::AllocateInNextChunk(std::size_t size) {
  Chunk* next = current_ != nullptr ? current_->next : first_;
  if (next == nullptr || next->capacity < size) {
    std::size_t capacity = kArenaChunkSize - sizeof(Chunk);
    // With 1 MiB reserved the new chunk holds at least 512 KiB; a block larger than that gets a
    // chunk of its own size.
    if (capacity < reserved_ / 2) capacity = reserved_ / 2;
    if (capacity < size) capacity = size;
    if (capacity > SIZE_MAX - sizeof(Chunk)) return nullptr;
    auto* chunk = static_cast<Chunk*>(AllocateJSONText(sizeof(Chunk) + capacity));
    if (chunk == nullptr) return nullptr;
    // Touched only as blocks arrive, but a chunk of a large tree still fills in large pages.
    plat::AdviseLargePages(chunk + 1, capacity);
    // In front of the unused chunks, which stay for later blocks.
    chunk->next = next;
    chunk->capacity = capacity;
    (current_ != nullptr ? current_->next : first_) = chunk;
    reserved_ += capacity;
    next = chunk;
  }
  Enter(next);
  void* block = cursor_;
  cursor_ += size;
  return block;
}

// Starts the chunk from its beginning, so whatever blocks it held before are overwritten by the
// next ones.
void JSONTextArena::Enter(Chunk* chunk) {
  current_ = chunk;
  cursor_ = reinterpret_cast<char*>(chunk + 1);
  end_ = cursor_ + chunk->capacity;
}

bool JSONTextArena::Reserve(std::size_t bytes) {
  // Only an arena without chunks takes one here; otherwise the request is not compared with what
  // is there.
  if (first_ != nullptr) return true;
  bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  if (bytes < kArenaChunkSize - sizeof(Chunk)) bytes = kArenaChunkSize - sizeof(Chunk);
  if (bytes > SIZE_MAX - sizeof(Chunk)) return false;
  auto* chunk = static_cast<Chunk*>(AllocateJSONText(sizeof(Chunk) + bytes));
  if (chunk == nullptr) return false;
  // A tree fills its first chunk: its pages are faulted in with one call rather than one fault
  // each as the reader reaches them, in large pages where the chunk spans some.
  plat::AdviseLargePages(chunk + 1, bytes);
  plat::PrefaultMemory(chunk + 1, bytes);
  chunk->next = nullptr;
  chunk->capacity = bytes;
  first_ = chunk;
  reserved_ = bytes;
  Enter(chunk);
  return true;
}

// Keeps the chunks for reuse, but all values in them become invalid. Entry storage that Restore
// allocated for an arena container is not part of a chunk: FreeJSONTextValue releases it and must
// run before this or Release.
void JSONTextArena::Reset() {
  if (first_ != nullptr) Enter(first_);
}

void JSONTextArena::Release() {
  while (first_ != nullptr) {
    Chunk* next = first_->next;
    FreeJSONText(first_);
    first_ = next;
  }
  // Cleared along with the list so that a later allocation starts again from a new first chunk.
  current_ = nullptr;
  cursor_ = nullptr;
  end_ = nullptr;
  reserved_ = 0;
}

// Blocks stay where they are, so pointers into either arena remain valid and merely change owner.
void JSONTextArena::Swap(JSONTextArena& other) {
  std::swap(first_, other.first_);
  std::swap(current_, other.current_);
  std::swap(cursor_, other.cursor_);
  std::swap(end_, other.end_);
  std::swap(reserved_, other.reserved_);
}

// Blocks do not remember which function made them, and later frees use the pair set at that time.
// Change it only while no blocks from the old pair are alive, and pass functions that belong
// together.
void SetJSONTextAllocator(JSONAllocateFunction allocate, JSONFreeFunction release) {
  g_allocate = allocate != nullptr ? allocate : &std::malloc;
  g_free = release != nullptr ? release : &std::free;
}

void* AllocateJSONText(std::size_t size) { return g_allocate(size); }

void FreeJSONText(void* block) {
  if (block != nullptr) g_free(block);
}

JSONTextValue* CreateJSONTextValue(int32_t type, const char* name, uint32_t nameLength,
                                   const char* string, uint32_t stringLength,
                                   JSONTextArena* arena) {
  // The size is summed in 64 bits and checked, so it cannot be cut short where size_t is narrower.
  // It must be computed from the same name and string lengths that PlaceJSONTextValue then writes.
  const uint64_t bytes =
      JSONTextBlockSize(name != nullptr, nameLength, type == kJSONTypeString, stringLength);
  if (bytes > SIZE_MAX) return nullptr;
  const auto size = static_cast<std::size_t>(bytes);
  void* block = arena != nullptr ? arena->Allocate(size) : AllocateJSONText(size);
  if (block == nullptr) return nullptr;
  return PlaceJSONTextValue(block, static_cast<uint8_t>(type),
                            arena != nullptr ? kJSONTextInArena : 0, name, nameLength, string,
                            stringLength);
}

// Arena values are walked too, since a container below them may have grown into storage outside
// the arena. The parent is not told, so the caller must drop or replace its pointer.
void FreeJSONTextValue(JSONTextValue* value) {
  if (value == nullptr) return;
  if (IsContainer(value->type)) {
    for (uint32_t i = 0; i < value->count; ++i) FreeJSONTextValue(value->container.items[i]);
    FreeItems(value);
  }
  if ((value->flags & kJSONTextInArena) == 0) FreeJSONText(value);
}

// The copy lies outside any arena and takes the given name instead of the value's own; a null name
// leaves it unnamed. It is returned unattached, ready for a container.
JSONTextValue* CopyJSONTextValue(const JSONTextValue* value, const char* name, uint32_t nameLength) {
  const bool text = value->type == kJSONTypeString;
  JSONTextValue* copy = CreateJSONTextValue(value->type, name, nameLength,
                                            text ? value->String() : nullptr, text ? value->count : 0);
  if (copy == nullptr) return nullptr;
  if (!IsContainer(value->type)) {
    // This single assignment carries the payload of each scalar type, so bool, int and float must
    // lie within the bytes of the double.
    if (!text) copy->doubleValue = value->doubleValue;
    return copy;
  }
  if (value->count == 0) return copy;
  uint32_t cells = 0;
  // Room for all entries is made while the copy's count is 0, so its index starts empty and is
  // filled in the loop.
  if ((value->type == kJSONTypeObject && !CellsFor(value->count, &cells)) ||
      !Restore(copy, value->count, cells)) {
    FreeJSONTextValue(copy);
    return nullptr;
  }
  for (uint32_t i = 0; i < value->count; ++i) {
    const JSONTextValue* item = value->container.items[i];
    JSONTextValue* itemCopy = CopyJSONTextValue(item, item->Name(), item->nameLength);
    if (itemCopy == nullptr) {
      FreeJSONTextValue(copy);
      return nullptr;
    }
    copy->container.items[i] = itemCopy;
    itemCopy->flags |= kJSONTextAttached;
    // The count rises only after the entry is in place, so a failure on a later one frees exactly
    // the copies already made.
    copy->count = i + 1;
    if (cells != 0) EnterCell(copy, i);
  }
  return copy;
}

bool JSONTextValuesEqual(const JSONTextValue* a, const JSONTextValue* b) {
  // Types must match exactly: an int 1 and a float 1.0 are unequal. The names of the two values
  // themselves are not compared.
  if (a->type != b->type) return false;
  switch (a->type) {
    case kJSONTypeNull: return true;
    case kJSONTypeString:
      return a->count == b->count && std::memcmp(a->String(), b->String(), a->count) == 0;
    case kJSONTypeNumber: return NumbersClose(a->doubleValue, b->doubleValue);
    case kJSONTypeFloat: return NumbersClose(a->floatValue, b->floatValue);
    case kJSONTypeBool: return a->boolean == b->boolean;
    case kJSONTypeInt: return a->intValue == b->intValue;
    case kJSONTypeArray:
      if (a->count != b->count) return false;
      for (uint32_t i = 0; i < a->count; ++i) {
        if (!JSONTextValuesEqual(a->container.items[i], b->container.items[i])) return false;
      }
      return true;
    case kJSONTypeObject:
      if (a->count != b->count) return false;
      // Order does not matter: {"a":1,"b":2} equals {"b":2,"a":1}. With equal counts and distinct
      // names, finding each member of a in b is enough.
      for (uint32_t i = 0; i < a->count; ++i) {
        const JSONTextValue* item = a->container.items[i];
        const JSONTextValue* other = FindJSONTextMember(b, item->Name(), item->nameLength);
        if (other == nullptr || !JSONTextValuesEqual(item, other)) return false;
      }
      return true;
    default: return false;
  }
}

bool JSONTextTreeHolds(const JSONTextValue* tree, const JSONTextValue* target) {
  // Compares addresses, so an equal value elsewhere in the tree does not count.
  if (tree == target) return true;
  if (!IsContainer(tree->type)) return false;
  for (uint32_t i = 0; i < tree->count; ++i) {
    if (JSONTextTreeHolds(tree->container.items[i], target)) return true;
  }
  return false;
}

JSONTextValue* FindJSONTextMember(const JSONTextValue* object, const char* name, uint32_t length) {
  if (object == nullptr || object->type != kJSONTypeObject || name == nullptr) return nullptr;
  // The hash has to be made the same way as the stored nameHash, or HasName would reject equal
  // names.
  const int64_t index = FindIndex(object, name, length, HashJSONName(name, length));
  return index < 0 ? nullptr : object->container.items[index];
}

// On true the container owns the value; on false the caller keeps it. The attached flag stops one
// value from getting two owners, which would free it twice.
bool AttachJSONTextValue(JSONTextValue* container, JSONTextValue* value) {
  if (container == nullptr || value == nullptr || (value->flags & kJSONTextAttached) != 0 ||
      value == container) {
    return false;
  }
  if (container->type == kJSONTypeArray) return Append(container, value);
  if (container->type != kJSONTypeObject || value->Name() == nullptr) return false;
  const int64_t index = FindIndex(container, value->Name(), value->nameLength, value->nameHash);
  if (index < 0) return Append(container, value);
  // Same name: the new value takes the old one's place, so the index stays as it is.
  JSONTextValue*& slot = container->container.items[index];
  FreeJSONTextValue(slot);
  slot = value;
  value->flags |= kJSONTextAttached;
  return true;
}

// Expects a container without entries, as its storage pointer is simply overwritten. The new
// storage holds exactly `count` entries.
bool AdoptJSONTextEntries(JSONTextValue* container, JSONTextValue* const* entries, uint32_t count,
                          JSONTextArena* arena, bool distinctNames) {
  if (count == 0) return true;
  const bool object = container->type == kJSONTypeObject;
  uint32_t cells = 0;
  if (object && !CellsFor(count, &cells)) return false;
  JSONTextValue** items = AllocateItems(count, cells, arena);
  if (items == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) items[i] = entries[i];
  container->container.items = items;
  container->count = count;
  if (arena != nullptr) container->flags |= kJSONTextItemsInArena;
  // Cells must be filled whatever the names are. Without cells the pass only looks for duplicates,
  // so it is skipped when the caller has already shown the names to differ.
  if (object && (cells != 0 || !distinctNames) && !IndexMembers(container)) {
    // Hand the entries back to the caller, who still owns them.
    container->count = 0;
    FreeItems(container);
    return false;
  }
  // Marked only after the index has succeeded, so entries handed back on failure can still be
  // attached elsewhere.
  for (uint32_t i = 0; i < count; ++i) entries[i]->flags |= kJSONTextAttached;
  return true;
}

}  // namespace vrx
