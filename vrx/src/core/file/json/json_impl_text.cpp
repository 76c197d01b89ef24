/*
 * Keeps a JSON document as a tree of text values and hands out handles that are pointers into it.
 * The tree comes from a file through the parser, from a copy of another document, or from the
 * writer calls, where Begin pushes a container on stack_ and later writes land in the innermost
 * one. New members and elements pass through Attach, and the tree is freed or swapped in
 * ReplaceRoot. Values live either in arena_ or one by one on the allocator, and treeInArenaOnly_
 * tells whether freeing the tree needs a walk. Mutators answer 0 for success and 1 for refusal.
 */
#include "core/file/json/json_impl_text.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_replace.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_text_parser.h"
#include "core/file/json/json_text_writer.h"
#include "core/memory/vrx_memory.h"
#include "core/text/vrx_utf8.h"

namespace vrx {
namespace {

uint32_t Length(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

bool IsContainer(const JSONTextValue* value) {
  return value->type == kJSONTypeObject || value->type == kJSONTypeArray;
}

// A new value of a writer operation; null when the payload is refused or no memory is left.
JSONTextValue* MakeValue(const char* name, int32_t type, const char* string, double number) {
  // Refusing here, before anything is allocated, leaves the tree untouched. The number travels as
  // a double, which holds every int32_t and every float exactly, so the casts below lose nothing.
  if (type == kJSONTypeString && (string == nullptr || !IsValidUTF8(string))) return nullptr;
  if (type == kJSONTypeFloat && !std::isfinite(number)) return nullptr;
  JSONTextValue* value =
      CreateJSONTextValue(type, name, name != nullptr ? Length(name) : 0, string,
                          string != nullptr ? Length(string) : 0);
  if (value == nullptr) return nullptr;
  if (type == kJSONTypeBool) value->boolean = number != 0 ? 1 : 0;
  if (type == kJSONTypeInt) value->intValue = static_cast<int32_t>(number);
  if (type == kJSONTypeFloat) value->floatValue = static_cast<float>(number);
  return value;
}

}  // namespace

JSONImplText::~JSONImplText() { ReplaceRoot(nullptr); }

JSON JSONImplText::MakeHandle(const Value* value) const {
  return JSON{const_cast<JSONImplText*>(this), reinterpret_cast<uint64_t>(value)};
}

// Only the owning document is compared; the node is a raw pointer taken as it is. A handle must
// therefore be dropped once its value is replaced or the tree is freed.
const JSONImplText::Value* JSONImplText::ValueOf(const JSON& handle) const {
  return handle.impl == this ? reinterpret_cast<const Value*>(handle.node) : nullptr;
}

void JSONImplText::ReplaceRoot(Value* root, JSONTextArena* arena) {
  // The stack points into the old tree, so it is emptied first. The walk below must also come
  // before the arena is released: a tree changed after Load mixes arena values with separately
  // allocated ones, and the walk reads both.
  stack_.Clear();
  // A tree that lies wholly in the arena goes with it, without a walk over its values.
  if (!treeInArenaOnly_) FreeJSONTextValue(root_);
  if (arena != nullptr) {
    arena_.Release();
    arena_.Swap(*arena);
  } else if (root == nullptr) {
    arena_.Reset();  // the next Load reads into these chunks
  } else {
    // The new tree was allocated value by value, so nothing in it uses the old chunks.
    arena_.Release();
  }
  root_ = root;
  treeInArenaOnly_ = root != nullptr && arena != nullptr;
}

// Example: with the root, its member "a" and an array "b" inside "a" all open, setting "a" on the
// root is refused because "a" is itself on the stack. Once "a" has been ended, the same call
// passes.
bool JSONImplText::ReplacesOpenContainer(const Value* object, const char* key) const {
  if (key == nullptr || stack_.IsEmpty()) return false;
  const Value* old = FindJSONTextMember(object, key, Length(key));
  if (old == nullptr || !IsContainer(old)) return false;
  for (const Value* open : stack_) {
    if (JSONTextTreeHolds(old, open)) return true;
  }
  return false;
}

// Takes ownership of `value` in every case. A null value answers 1, so callers pass the result of
// a creation or copy straight in without checking it. Arrays skip the open-container check, since
// appending replaces nothing.
int32_t JSONImplText::Attach(Value* container, Value* value) {
  if (value == nullptr) return 1;
  if ((container->type == kJSONTypeObject && ReplacesOpenContainer(container, value->Name())) ||
      !AttachJSONTextValue(container, value)) {
    FreeJSONTextValue(value);
    return 1;
  }
  treeInArenaOnly_ = false;  // the value, and maybe the container's new entry storage, are not
  return 0;
}

int32_t JSONImplText::AssignRoot(const JSON& handle) {
  const auto* source = dynamic_cast<const JSONImplText*>(handle.impl);
  const auto* value = reinterpret_cast<const Value*>(handle.node);
  if (source == nullptr || value == nullptr) return 1;
  // Copied before the old tree goes, so the handle may point into this very document, making one
  // of its own subtrees the root. The root carries no name.
  Value* copy = CopyJSONTextValue(value, nullptr, 0);
  if (copy == nullptr) return 1;
  ReplaceRoot(copy);
  return 0;
}

// There is no result to report: a document of another kind, or a copy that runs out of memory,
// leaves the present tree in place. An empty source empties this one.
void JSONImplText::CopyFrom(const JSONImpl& other) {
  const auto* source = dynamic_cast<const JSONImplText*>(&other);
  if (source == nullptr || source == this) return;
  if (source->root_ == nullptr) {
    ReplaceRoot(nullptr);
    return;
  }
  Value* copy = CopyJSONTextValue(source->root_, nullptr, 0);
  if (copy != nullptr) ReplaceRoot(copy);
}

// Two documents without a tree do not count as equal.
bool JSONImplText::IsEqual(const JSONImpl& other) const {
  const auto* source = dynamic_cast<const JSONImplText*>(&other);
  return source != nullptr && root_ != nullptr && source->root_ != nullptr &&
         JSONTextValuesEqual(root_, source->root_);
}

void JSONImplText::Clear() { ReplaceRoot(nullptr); }

int32_t JSONImplText::Load(const char* path, int32_t flags, bool* opened) {
  if (opened != nullptr) *opened = false;
  FileStream stream;
  if (path == nullptr || stream.Open(path, kStreamModeReadText, flags) != 0) return 1;
  if (opened != nullptr) *opened = true;

  // A cached file is parsed in place: its bytes end with a NUL.
  const char* text = reinterpret_cast<const char*>(stream.GetMemoryPointer());
  char* buffer = nullptr;
  if (text == nullptr) {
    const uint64_t size = stream.GetSize();
    // One byte more than the file is needed for the NUL; the size check keeps that addition from
    // wrapping to 0.
    if (size < SIZE_MAX) buffer = static_cast<char*>(AllocateMemory(static_cast<std::size_t>(size) + 1));
    if (buffer == nullptr) return 1;
    // The NUL goes after the bytes actually read, so a read shorter than the file size leaves no
    // unset bytes for the parser.
    buffer[stream.Read(buffer, size)] = '\0';
    text = buffer;
  }
  // Without a tree the document reads into the chunks its last tree left; with one, the tree
  // stays until the new one is read.
  JSONTextArena fresh;
  JSONTextArena* arena = root_ == nullptr ? &arena_ : &fresh;
  Value* root = ParseJSONText(text, {}, arena);
  // The text is gone from here on, so the tree must not point into it.
  FreeMemory(buffer);
  stream.Close();
  if (root == nullptr) {
    // Drops whatever the parser had built before it failed. A tree already in root_ lives outside
    // this arena and stays usable.
    arena->Reset();
    VRX_LOG(3, "JSONの書式に異常が見られます(%s)", path);
    return 1;
  }
  if (arena == &fresh) {
    ReplaceRoot(root, &fresh);
  } else {
    // ReplaceRoot would release arena_, which here holds the new tree. It is not needed either: a
    // null root_ means no old values and no open containers.
    root_ = root;
    treeInArenaOnly_ = true;
  }
  return 0;
}

int32_t JSONImplText::Save(const char* path, int32_t flags) {
  if (root_ == nullptr || path == nullptr) return 1;
  JSONTextBuffer text;
  // The whole text is built in memory first, so a failure here happens before the disk is touched.
  if (!SerializeJSONText(root_, (flags & kJSONSaveCompactArrays) != 0, &text)) return 1;
  return ReplaceFile(path, text.GetData(), text.GetSize());
}

JSON JSONImplText::FindByHash(uint32_t) const { return JSON{}; }

JSON JSONImplText::Find(const char* key) const { return Find(MakeHandle(root_), key); }

int32_t JSONImplText::Begin(const char* key, int32_t type) {
  if (stack_.IsEmpty()) {
    // A second top-level container would belong to nothing.
    if (root_ != nullptr) return 1;
    Value* container = CreateJSONTextValue(type, nullptr, 0);
    if (container == nullptr) return 1;
    // PushBack answers the new count, so 0 on an empty stack means it failed. root_ is set only
    // afterwards and never points at the freed container.
    if (stack_.PushBack(container) == 0) {
      FreeJSONTextValue(container);
      return 1;
    }
    root_ = container;
    return 0;
  }
  Value* top = stack_[stack_.GetCount() - 1];
  const bool named = top->type == kJSONTypeObject;
  if (named && key == nullptr) return 1;
  // A null container is turned into a refusal by Attach.
  Value* container = CreateJSONTextValue(type, named ? key : nullptr, named ? Length(key) : 0);
  if (Attach(top, container) != 0) return 1;
  const uint64_t count = stack_.GetCount();
  // A failed push leaves the count as it was: with two containers open, success answers 3 and
  // failure 2. The tree already owns the container by then, so it is not freed here.
  return stack_.PushBack(container) == count ? 1 : 0;
}

int32_t JSONImplText::BeginObject(const char* key) { return Begin(key, kJSONTypeObject); }

int32_t JSONImplText::BeginArray(const char* key) { return Begin(key, kJSONTypeArray); }

// Closes the innermost container of either kind; the container itself stays in the tree. Closing
// the root empties the stack, after which the Write calls for single values are refused while the
// Set calls still work.
int32_t JSONImplText::EndObject() {
  stack_.RemoveLast();
  return 0;
}

int32_t JSONImplText::EndArray() { return EndObject(); }

int32_t JSONImplText::WriteValue(const char* key, int32_t type, const char* string,
                                 double number) {
  if (stack_.IsEmpty()) return 1;
  Value* top = stack_[stack_.GetCount() - 1];
  if (top->type == kJSONTypeArray) return Attach(top, MakeValue(nullptr, type, string, number));
  return SetValue(top, key, type, string, number);
}

// A handle of another document arrives here as null and is refused. The key is the member's name
// as it stands: a '.' is not split, unlike in Find.
int32_t JSONImplText::SetValue(Value* object, const char* key, int32_t type, const char* string,
                               double number) {
  if (object == nullptr || object->type != kJSONTypeObject || key == nullptr) return 1;
  return Attach(object, MakeValue(key, type, string, number));
}

int32_t JSONImplText::WriteString(const char* key, const char* text) {
  return WriteValue(key, kJSONTypeString, text, 0);
}

int32_t JSONImplText::WriteBool(const char* key, bool value) {
  return WriteValue(key, kJSONTypeBool, nullptr, value ? 1 : 0);
}

int32_t JSONImplText::WriteInt(const char* key, int32_t value) {
  return WriteValue(key, kJSONTypeInt, nullptr, value);
}

int32_t JSONImplText::WriteFloat(const char* key, float value) {
  return WriteValue(key, kJSONTypeFloat, nullptr, value);
}

int32_t JSONImplText::WriteJSON(const char* key, const JSONImpl& document) {
  const auto* source = dynamic_cast<const JSONImplText*>(&document);
  if (root_ == nullptr || root_->type != kJSONTypeObject || key == nullptr || source == nullptr ||
      source->root_ == nullptr) {
    return 1;
  }
  // Goes into the root object, whichever container is open. The copy is complete before it is
  // attached, so `document` may be this document.
  return Attach(root_, CopyJSONTextValue(source->root_, key, Length(key)));
}

bool JSONImplText::IsValid(const JSON& handle) const { return ValueOf(handle) != nullptr; }

uint8_t JSONImplText::GetType(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  return value != nullptr ? static_cast<uint8_t>(value->type) : kJSONTypeNone;
}

const char* JSONImplText::GetString(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  return value != nullptr && value->type == kJSONTypeString ? value->String() : nullptr;
}

bool JSONImplText::GetBool(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  return value != nullptr && value->type == kJSONTypeBool && value->boolean != 0;
}

int32_t JSONImplText::GetInt(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  return value != nullptr && value->type == kJSONTypeInt ? value->intValue : 0;
}

float JSONImplText::GetFloat(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  if (value == nullptr) return 0;
  if (value->type == kJSONTypeFloat) return value->floatValue;
  // Ints beyond 24 bits may round: 16777217 reads as 16777216.
  if (value->type == kJSONTypeInt) return static_cast<float>(value->intValue);
  return 0;
}

int32_t JSONImplText::SetString(const JSON& handle, const char* key, const char* text) {
  return SetValue(MutableValueOf(handle), key, kJSONTypeString, text, 0);
}

int32_t JSONImplText::SetBool(const JSON& handle, const char* key, bool value) {
  return SetValue(MutableValueOf(handle), key, kJSONTypeBool, nullptr, value ? 1 : 0);
}

int32_t JSONImplText::SetInt(const JSON& handle, const char* key, int32_t value) {
  return SetValue(MutableValueOf(handle), key, kJSONTypeInt, nullptr, value);
}

int32_t JSONImplText::SetFloat(const JSON& handle, const char* key, float value) {
  return SetValue(MutableValueOf(handle), key, kJSONTypeFloat, nullptr, value);
}

uint32_t JSONImplText::GetCount(const JSON& handle) const {
  const Value* value = ValueOf(handle);
  return value != nullptr && IsContainer(value) ? value->count : 0;
}

JSON JSONImplText::GetElement(const JSON& handle, uint32_t index) const {
  const Value* value = ValueOf(handle);
  // Objects are indexed like arrays, so a caller can walk members by position.
  if (value == nullptr || !IsContainer(value) || index >= value->count) return MakeHandle(nullptr);
  return MakeHandle(value->container.items[index]);
}

JSON JSONImplText::FindByHash(const JSON&, uint32_t) const { return JSON{}; }

JSON JSONImplText::Find(const JSON& handle, const char* key) const {
  const Value* object = ValueOf(handle);
  if (object == nullptr || object->type != kJSONTypeObject || key == nullptr) {
    return MakeHandle(nullptr);
  }
  // Each pass steps into the object named before the dot. For "a.b.c" it enters a, then b, and the
  // last lookup finds c there. A missing step, or one that is not an object (an array too), ends
  // the search with an invalid handle.
  for (const char* dot = std::strchr(key, '.'); dot != nullptr; dot = std::strchr(key, '.')) {
    object = FindJSONTextMember(object, key, static_cast<uint32_t>(dot - key));
    if (object == nullptr || object->type != kJSONTypeObject) return MakeHandle(nullptr);
    key = dot + 1;
  }
  return MakeHandle(FindJSONTextMember(object, key, Length(key)));
}

}  // namespace vrx
