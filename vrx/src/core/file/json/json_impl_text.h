// JSON text documents: settings, window state, save details and editor-style files. They are read
// from and written to text, built through the writer operations, changed member by member, and
// saved so that a failed save never loses the previous file.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_text_value.h"
#include "core/templates/vrx_array.h"

namespace vrx {

class JSONImplText : public JSONImpl {
 public:
  using Value = JSONTextValue;

  JSONImplText() = default;
  // Frees the whole tree too, so a document that is only deleted leaks nothing.
  ~JSONImplText() override;

  // The allocation hooks of every text value (the C heap until set).
  static void SetAllocator(JSONAllocateFunction allocate, JSONFreeFunction release) {
    SetJSONTextAllocator(allocate, release);
  }

  // Both free the tree they replace; the writer's open containers are closed.
  int32_t AssignRoot(const JSON& value) override;
  void CopyFrom(const JSONImpl& other) override;
  bool IsEqual(const JSONImpl& other) const override;
  // Frees the tree; the memory of a tree read by Load stays with the document for the next
  // Load, until the document is destroyed.
  void Clear() override;
  // A file that cannot be opened fails silently (opened = false); a file that is not a document
  // fails with "JSONの書式に異常が見られます(%s)". The tree is replaced only on success.
  int32_t Load(const char* path, int32_t flags, bool* opened = nullptr) override;
  // Writes the tree (kJSONSaveCompactArrays in `flags`) to a temporary file beside `path` and
  // renames it over the old file, which stays as it was whenever the save fails (ReplaceFile:
  // a link is followed, permissions are kept, a read-only file is left alone). The path is
  // used as given: no path rules.
  int32_t Save(const char* path, int32_t flags) override;
  JSON FindByHash(uint32_t hash) const override;
  // A key "a.b" looks up b inside the object a.
  JSON Find(const char* key) const override;

  // A container begun with no container open becomes the root (the key is ignored); with the
  // root already built it is refused. Inside an array keys are ignored; inside an object a
  // member of the same name is replaced.
  int32_t BeginObject(const char* key) override;
  int32_t EndObject() override;
  int32_t BeginArray(const char* key) override;
  int32_t EndArray() override;
  // Refused with no container open, for text that is not valid UTF-8 and for floats that are
  // not finite.
  int32_t WriteString(const char* key, const char* text) override;
  int32_t WriteBool(const char* key, bool value) override;
  int32_t WriteInt(const char* key, int32_t value) override;
  int32_t WriteFloat(const char* key, float value) override;
  int32_t WriteJSON(const char* key, const JSONImpl& document) override;

  bool IsValid(const JSON& handle) const override;
  uint8_t GetType(const JSON& handle) const override;
  const char* GetString(const JSON& handle) const override;
  int32_t SetString(const JSON& handle, const char* key, const char* text) override;
  bool GetBool(const JSON& handle) const override;
  int32_t SetBool(const JSON& handle, const char* key, bool value) override;
  // 0 for anything but an int.
  int32_t GetInt(const JSON& handle) const override;
  int32_t SetInt(const JSON& handle, const char* key, int32_t value) override;
  // A float, or an int converted; 0 otherwise.
  float GetFloat(const JSON& handle) const override;
  int32_t SetFloat(const JSON& handle, const char* key, float value) override;
  uint32_t GetCount(const JSON& handle) const override;
  JSON GetElement(const JSON& handle, uint32_t index) const override;
  JSON FindByHash(const JSON& handle, uint32_t hash) const override;
  JSON Find(const JSON& handle, const char* key) const override;

  const Value* GetRoot() const { return root_; }

 private:
  JSON MakeHandle(const Value* value) const;
  // The handle's value when the handle belongs to this document, else null.
  const Value* ValueOf(const JSON& handle) const;
  Value* MutableValueOf(const JSON& handle) { return const_cast<Value*>(ValueOf(handle)); }
  // Replaces the tree with `root` (may be null), freeing the old one and the writer's stack;
  // the new tree's arena, if any, is taken over. Without a new tree the arena's chunks stay.
  void ReplaceRoot(Value* root, JSONTextArena* arena = nullptr);
  // True when member `key` of `object` is, or holds, a container the writer has open: replacing
  // it would leave the writer pointing at freed values.
  bool ReplacesOpenContainer(const Value* object, const char* key) const;
  // Attaches `value` (freed on failure) to `container`.
  int32_t Attach(Value* container, Value* value);
  // Attaches a new value to the innermost open container, named `key` inside objects.
  int32_t WriteValue(const char* key, int32_t type, const char* string, double number);
  // Sets member `key` of `object` to a new value.
  int32_t SetValue(Value* object, const char* key, int32_t type, const char* string,
                   double number);
  int32_t Begin(const char* key, int32_t type);

  Value* root_ = nullptr;
  JSONTextArena arena_;  // the tree read by Load; values set later are allocated one by one
  bool treeInArenaOnly_ = false;  // read by Load and not changed since: no value to free
  Array<Value*> stack_;  // the writer's open containers, innermost last
};

}  // namespace vrx
