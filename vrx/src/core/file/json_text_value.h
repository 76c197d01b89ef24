// The value tree of text JSON documents: values with their member names, objects indexed by a
// hash of the names, and the operations the parser, the writer and the documents share. Every
// value is one block, its name and string bytes included, from the text JSON allocation hooks:
// on its own, or within an arena when a whole tree is read at once.
#pragma once

#include <cstddef>
#include <cstdint>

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

using JSONAllocateFunction = void* (*)(std::size_t size);
using JSONFreeFunction = void (*)(void* block);

// The allocation hooks of every text value; the C heap until set. Set once at start-up, before
// any document exists.
void SetJSONTextAllocator(JSONAllocateFunction allocate, JSONFreeFunction release);
void* AllocateJSONText(std::size_t size);
void FreeJSONText(void* block);

// Blocks from the allocation hooks handed out in order and freed all at once: a tree read from
// text costs a few large allocations instead of several per value.
class JSONTextArena {
 public:
  JSONTextArena() = default;
  JSONTextArena(const JSONTextArena&) = delete;
  JSONTextArena& operator=(const JSONTextArena&) = delete;
  ~JSONTextArena() { Release(); }

  // Aligned for any value; null when no memory is left.
  void* Allocate(std::size_t size);
  void Release();
  void Swap(JSONTextArena& other);

 private:
  struct Chunk {
    Chunk* next;
  };

  Chunk* chunks_ = nullptr;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
};

// The hash objects index their member names by.
uint32_t HashJSONName(const char* name, uint32_t length);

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
bool AdoptJSONTextEntries(JSONTextValue* container, JSONTextValue* const* entries, uint32_t count,
                          JSONTextArena* arena = nullptr);

}  // namespace vrx
