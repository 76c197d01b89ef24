// The value tree of text JSON documents: values with their member names, objects indexed by a
// hash of the names, and the operations the parser, the writer and the documents share. Every
// value is one block, its name and string bytes included, from the text JSON allocation hooks:
// on its own, or within an arena when a whole tree is read at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/file/json/json_impl.h"

namespace vrx {

// Where a value's memory lives: blocks in an arena are freed with the arena, not one by one.
inline constexpr uint8_t kJSONTextInArena = 1;       // the value's own block
inline constexpr uint8_t kJSONTextItemsInArena = 2;  // a container's entry storage
// The value belongs to a container and is never attached again.
inline constexpr uint8_t kJSONTextAttached = 4;
// The value is a member of an object: its name follows it in its block.
inline constexpr uint8_t kJSONTextNamed = 8;

// The block of a value: the value, then its name and a NUL when it is a member of an object,
// then a string value's bytes and a NUL.
struct JSONTextValue {
  uint32_t nameLength;
  uint32_t nameHash;  // HashJSONName of the name
  uint8_t type;       // kJSONType*
  uint8_t flags;      // kJSONText*
  uint32_t count;     // string bytes, or container entries
  union {
    struct {
      // In order, null while empty. The storage also holds its capacity and, for large
      // objects, hash cells (a power of two of them) after the items; small objects are
      // searched member by member.
      JSONTextValue** items;
    } container;
    int32_t boolean;
    float floatValue;
    int32_t intValue;
    double doubleValue;
  };

  // The member name, or null outside objects.
  const char* Name() const {
    return (flags & kJSONTextNamed) != 0 ? reinterpret_cast<const char*>(this + 1) : nullptr;
  }
  // A string value's `count` bytes, followed by a NUL.
  const char* String() const {
    return reinterpret_cast<const char*>(this + 1) +
           ((flags & kJSONTextNamed) != 0 ? nameLength + 1 : 0);
  }
};

static_assert(sizeof(JSONTextValue) == 24 && alignof(JSONTextValue) == 8);

using JSONAllocateFunction = void* (*)(std::size_t size);
using JSONFreeFunction = void (*)(void* block);

// The allocation hooks of every text value; the C heap until set. Set once at start-up, before
// any document exists.
void SetJSONTextAllocator(JSONAllocateFunction allocate, JSONFreeFunction release);
void* AllocateJSONText(std::size_t size);
void FreeJSONText(void* block);

// Blocks from the allocation hooks handed out in order and freed all at once: a tree read from
// text costs a few large allocations instead of several per value. Reset keeps the chunks, so
// the next tree read into the arena takes no new memory where the last one fitted.
class JSONTextArena {
 public:
  JSONTextArena() = default;
  JSONTextArena(const JSONTextArena&) = delete;
  JSONTextArena& operator=(const JSONTextArena&) = delete;
  ~JSONTextArena() { Release(); }

  // Aligned for any value; null when no memory is left.
  void* Allocate(std::size_t size) {
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size > static_cast<std::size_t>(end_ - cursor_)) return AllocateInNextChunk(size);
    void* block = cursor_;
    cursor_ += size;
    return block;
  }
  // Makes an arena without chunks take its first one of at least `bytes`, so that a tree whose
  // size is known roughly fits one allocation. False when no memory is left.
  bool Reserve(std::size_t bytes);
  // Forgets every block but keeps the chunks for the blocks that follow.
  void Reset();
  // Gives the chunks back to the allocation hooks.
  void Release();
  void Swap(JSONTextArena& other);
  bool HasChunks() const { return first_ != nullptr; }

 private:
  struct Chunk {
    Chunk* next;
    std::size_t capacity;  // bytes after the header
  };
  static constexpr std::size_t kAlignment = 8;

  void* AllocateInNextChunk(std::size_t size);
  void Enter(Chunk* chunk);

  Chunk* first_ = nullptr;
  Chunk* current_ = nullptr;  // the chunk blocks come from; those after it are unused
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t reserved_ = 0;  // the size of the chunks taken so far
};

// Objects up to this size are searched member by member, which is as quick as hashing and
// saves their cells.
inline constexpr uint32_t kJSONTextLinearMembers = 16;

// The hash objects index their member names by.
inline uint32_t HashJSONName(const char* name, uint32_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  uint32_t hash = 5381;
  uint32_t i = 0;
  // Four steps of hash x 33 + byte at once, which shortens the chain of dependent operations.
  for (; i + 4 <= length; i += 4) {
    const uint32_t four = bytes[i] * (33u * 33 * 33) + bytes[i + 1] * (33u * 33) +
                          bytes[i + 2] * 33u + bytes[i + 3];
    hash = hash * (33u * 33 * 33 * 33) + four;
  }
  for (; i < length; ++i) hash = hash * 33 + bytes[i];
  return hash;
}

// The size of a value's block: with its name and NUL when `named`, with `stringLength` bytes
// and a NUL when it is a string.
inline uint64_t JSONTextBlockSize(bool named, uint32_t nameLength, bool string,
                                  uint32_t stringLength) {
  return sizeof(JSONTextValue) + (named ? nameLength + 1ull : 0) +
         (string ? stringLength + 1ull : 0);
}

// memcpy for names and strings, most of them short: up to 16 bytes without a call.
inline void CopyJSONTextBytes(char* to, const char* from, uint32_t count) {
  if (count >= 8) {
    if (count > 16) {
      std::memcpy(to, from, count);
      return;
    }
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// Lays a new value out in `block` (JSONTextBlockSize bytes): not attached, payload 0, containers
// empty, the name (null for none) and a string value's bytes copied behind it.
inline JSONTextValue* PlaceJSONTextValue(void* block, uint8_t type, uint8_t flags,
                                         const char* name, uint32_t nameLength,
                                         const char* string, uint32_t stringLength) {
  auto* value = static_cast<JSONTextValue*>(block);
  char* tail = reinterpret_cast<char*>(value + 1);
  value->nameLength = 0;
  value->nameHash = 0;
  value->type = type;
  value->flags = flags;
  value->count = 0;
  value->doubleValue = 0;
  if (type == kJSONTypeObject || type == kJSONTypeArray) value->container.items = nullptr;
  if (name != nullptr) {
    value->flags |= kJSONTextNamed;
    value->nameLength = nameLength;
    value->nameHash = HashJSONName(name, nameLength);
    CopyJSONTextBytes(tail, name, nameLength);
    tail[nameLength] = '\0';
    tail += nameLength + 1;
  }
  if (type == kJSONTypeString) {
    CopyJSONTextBytes(tail, string, stringLength);
    tail[stringLength] = '\0';
    value->count = stringLength;
  }
  return value;
}

// A new value, not attached, from `arena` when given; containers start empty and strings copy
// `stringLength` bytes. Null when no memory is left. `name` may be null.
JSONTextValue* CreateJSONTextValue(int32_t type, const char* name, uint32_t nameLength,
                                   const char* string = nullptr, uint32_t stringLength = 0,
                                   JSONTextArena* arena = nullptr);
// Frees the value and everything below it that is not in an arena; null is ignored.
void FreeJSONTextValue(JSONTextValue* value);
// A deep copy of `value` named `name`, or null when no memory is left.
JSONTextValue* CopyJSONTextValue(const JSONTextValue* value, const char* name, uint32_t nameLength);
// True when `target` is `tree` or lies below it.
bool JSONTextTreeHolds(const JSONTextValue* tree, const JSONTextValue* target);
bool JSONTextValuesEqual(const JSONTextValue* a, const JSONTextValue* b);

// The member of an object with that name, or null (also for anything but an object).
JSONTextValue* FindJSONTextMember(const JSONTextValue* object, const char* name, uint32_t length);

// Appends `value` to an array, or sets it as the member of its name in an object, freeing a
// member it replaces. False (nothing changed) when `value` is attached already, an object
// member has no name, or no memory is left.
bool AttachJSONTextValue(JSONTextValue* container, JSONTextValue* value);

// Gives an empty container its entries at once, in exact storage (from `arena` when given).
// False, with nothing taken, when two members of an object share a name or no memory is left.
// `distinctNames` spares an object of up to kJSONTextLinearMembers members the check of its
// names when the caller knows that they differ.
bool AdoptJSONTextEntries(JSONTextValue* container, JSONTextValue* const* entries, uint32_t count,
                          JSONTextArena* arena = nullptr, bool distinctNames = false);

}  // namespace vrx
