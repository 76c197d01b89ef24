// The JSON document interface. Callers navigate any document, text or prepared binary, through
// `JSON` handles and read values through the document's virtual operations, without knowing which
// kind they hold; only text documents can be built, changed and saved.
#pragma once

#include <cstdint>

#include "core/file/stream/file_allocated.h"

namespace vrx {

class JSONImpl;

// Value types as GetType reports them. Text documents use all of them; binary documents report
// the stored type number, which our converter writes with this numbering (numbers as kNumber).
inline constexpr uint8_t kJSONTypeNull = 1;
inline constexpr uint8_t kJSONTypeString = 2;
inline constexpr uint8_t kJSONTypeNumber = 3;  // a double in both kinds of document
inline constexpr uint8_t kJSONTypeObject = 4;
inline constexpr uint8_t kJSONTypeArray = 5;
inline constexpr uint8_t kJSONTypeBool = 6;
inline constexpr uint8_t kJSONTypeFloat = 7;
inline constexpr uint8_t kJSONTypeInt = 8;
inline constexpr uint8_t kJSONTypeNone = 0xFF;  // the handle refers to no value

// Save flag: containers inside arrays are written on one line.
inline constexpr int32_t kJSONSaveCompactArrays = 1;

// A handle on one value of a document, copied by value. `node` is a value pointer in a text
// document and a node offset in a binary one. A lookup that finds nothing gives a handle that is
// not valid: binary documents leave both fields 0, text documents keep `impl`.
struct JSON {
  JSONImpl* impl = nullptr;
  uint64_t node = 0;

  bool IsValid() const;

  // The member `key` of `object` read as the type, or `fallback` when the handle has no document
  // or the member is missing. A member of another type reads as that getter's 0 or false.
  static bool GetBool(const JSON& object, const char* key, bool fallback);
  static int32_t GetInt(const JSON& object, const char* key, int32_t fallback);
  static float GetFloat(const JSON& object, const char* key, float fallback);
};

// Int-returning operations give 0 for success and 1 for failure. Lookups never fail: they give a
// handle that is not valid, and getters on such a handle give 0, false or null.
class JSONImpl : public FileAllocated {
 public:
  JSONImpl() = default;
  JSONImpl(const JSONImpl&) = delete;
  JSONImpl& operator=(const JSONImpl&) = delete;
  virtual ~JSONImpl() = default;

  // Replaces the document's content with a copy of the handle's value.
  virtual int32_t AssignRoot(const JSON& value) = 0;
  // Replaces the document's content with a copy of another document of the same kind.
  virtual void CopyFrom(const JSONImpl& other) = 0;
  virtual bool IsEqual(const JSONImpl& other) const = 0;
  virtual void Clear() = 0;
  // `flags` are the file stream's open flags; `opened` (may be null) tells whether the file
  // could be opened at all, so callers can tell a missing file from a broken one.
  virtual int32_t Load(const char* path, int32_t flags, bool* opened = nullptr) = 0;
  virtual int32_t Save(const char* path, int32_t flags) = 0;
  // Members of the root object.
  virtual JSON FindByHash(uint32_t hash) const = 0;
  virtual JSON Find(const char* key) const = 0;

  // The writer: containers are opened and closed like brackets, and each write adds a member
  // (named `key`) to the innermost open object or an element to the innermost open array.
  virtual int32_t BeginObject(const char* key) = 0;
  virtual int32_t EndObject() = 0;
  virtual int32_t BeginArray(const char* key) = 0;
  virtual int32_t EndArray() = 0;
  virtual int32_t WriteString(const char* key, const char* text) = 0;
  virtual int32_t WriteBool(const char* key, bool value) = 0;
  virtual int32_t WriteInt(const char* key, int32_t value) = 0;
  virtual int32_t WriteFloat(const char* key, float value) = 0;
  // Sets `key` of the root object to a copy of another document's root.
  virtual int32_t WriteJSON(const char* key, const JSONImpl& document) = 0;

  virtual bool IsValid(const JSON& handle) const = 0;
  virtual uint8_t GetType(const JSON& handle) const = 0;
  virtual const char* GetString(const JSON& handle) const = 0;
  virtual int32_t SetString(const JSON& handle, const char* key, const char* text) = 0;
  virtual bool GetBool(const JSON& handle) const = 0;
  virtual int32_t SetBool(const JSON& handle, const char* key, bool value) = 0;
  virtual int32_t GetInt(const JSON& handle) const = 0;
  virtual int32_t SetInt(const JSON& handle, const char* key, int32_t value) = 0;
  virtual float GetFloat(const JSON& handle) const = 0;
  virtual int32_t SetFloat(const JSON& handle, const char* key, float value) = 0;
  // Elements of an array, or members of an object in their stored order.
  virtual uint32_t GetCount(const JSON& handle) const = 0;
  virtual JSON GetElement(const JSON& handle, uint32_t index) const = 0;
  // Members of the handle's object.
  virtual JSON FindByHash(const JSON& handle, uint32_t hash) const = 0;
  virtual JSON Find(const JSON& handle, const char* key) const = 0;
};

// Clears and deletes a document and nulls the owner's pointer; a null pointer is ignored.
void DestroyJSON(JSONImpl*& document);

}  // namespace vrx
