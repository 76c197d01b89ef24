// Prepared binary JSON documents: files that are only read (asset configuration, language
// replacement lists, scene files) load with one read and are navigated in place. Members are
// found by the name hash of their key through a binary search; nothing is parsed or copied per
// value. Load walks the whole tree once and refuses a file any of whose offsets, counts or payloads
// lie outside it (a cut file); the getters check again, so a handle can never read outside.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"

namespace vrx {

// The file layout (little-endian, offsets from the start of the file, no alignment):
//   header: "JSON", 4 bytes not read, u32 offset of the root node;
//   node: type byte (bits 0-3 the type, kJSONBinaryUnnamed set when no name offset follows),
//         u32 offset of the name record (a u32 key hash first) unless unnamed, then the payload:
//         string bytes and a NUL; bool byte; f64 number; object or array: u32 count and that many
//         u32 node offsets, an object's sorted by the members' key hashes, ascending.
inline constexpr uint32_t kJSONBinaryHeaderSize = 12;
inline constexpr uint32_t kJSONBinaryRootOffsetField = 8;
inline constexpr uint8_t kJSONBinaryTypeMask = 0x0F;
inline constexpr uint8_t kJSONBinaryUnnamed = 0x10;
// As a node offset: no node. As a name offset: no name, which searches as key hash 0.
inline constexpr uint32_t kJSONBinaryNone = 0xFFFFFFFFu;

class JSONImplBinary : public JSONImpl {
 public:
  JSONImplBinary() = default;
  // Frees the bytes too, so a document that is only deleted leaks nothing.
  ~JSONImplBinary() override;

  int32_t AssignRoot(const JSON& value) override;
  void CopyFrom(const JSONImpl& other) override;
  bool IsEqual(const JSONImpl& other) const override;
  void Clear() override;
  // Reads the whole file. One that cannot be opened fails silently (opened = false); one that
  // does not start with "JSON", or whose root or any node below it (a node offset, name offset,
  // entry count or payload) lies outside the file, fails with "JSONの書式に異常が見られます(%s)"
  // and its bytes stay held until Clear. Entries of kJSONBinaryNone are no nodes and pass.
  int32_t Load(const char* path, int32_t flags, bool* opened = nullptr) override;
  // Writes the bytes back as the text save does: to a temporary file renamed over the old one
  // (see ReplaceFile), which stays whole whenever this fails (answer 1).
  int32_t Save(const char* path, int32_t flags) override;
  JSON FindByHash(uint32_t hash) const override;
  // The name hash of the whole key: a '.' has no special meaning.
  JSON Find(const char* key) const override;

  // Binary documents cannot be built or changed: all of these answer 1.
  int32_t BeginObject(const char* key) override;
  int32_t EndObject() override;
  int32_t BeginArray(const char* key) override;
  int32_t EndArray() override;
  int32_t WriteString(const char* key, const char* text) override;
  int32_t WriteBool(const char* key, bool value) override;
  int32_t WriteInt(const char* key, int32_t value) override;
  int32_t WriteFloat(const char* key, float value) override;
  int32_t WriteJSON(const char* key, const JSONImpl& document) override;
  int32_t SetString(const JSON& handle, const char* key, const char* text) override;
  int32_t SetBool(const JSON& handle, const char* key, bool value) override;
  int32_t SetInt(const JSON& handle, const char* key, int32_t value) override;
  int32_t SetFloat(const JSON& handle, const char* key, float value) override;

  // Getters read the payload as asked, whatever the stored type; a payload that would run past
  // the end of the file reads as 0, false or null.
  bool IsValid(const JSON& handle) const override;
  uint8_t GetType(const JSON& handle) const override;
  const char* GetString(const JSON& handle) const override;
  bool GetBool(const JSON& handle) const override;
  // The number truncated toward zero, clamped to the 32-bit range (NaN reads as 0).
  int32_t GetInt(const JSON& handle) const override;
  float GetFloat(const JSON& handle) const override;
  uint32_t GetCount(const JSON& handle) const override;
  JSON GetElement(const JSON& handle, uint32_t index) const override;
  JSON FindByHash(const JSON& handle, uint32_t hash) const override;
  JSON Find(const JSON& handle, const char* key) const override;

  // Whether no object or array at or below the handle's node is named by two entries or by an
  // entry below itself (other values may be shared). A reader that reads every entry it meets
  // does work linear in the file's size only over such a tree.
  bool IsTree(const JSON& handle) const;

  const uint8_t* GetBytes() const { return bytes_; }
  uint32_t GetSize() const { return size_; }

 private:
  bool ReadU32(uint64_t offset, uint32_t* value) const;
  // The payload offset and type byte of a node that lies within the file.
  bool ResolveNode(uint64_t node, uint64_t* payload, uint8_t* type) const;
  // The payload of the handle's node when the handle belongs to this document.
  bool PayloadOf(const JSON& handle, uint64_t* payload, uint8_t* type = nullptr) const;
  bool ReadNumber(const JSON& handle, double* value) const;
  // The entry count of a container payload, 0 when its offsets would not fit the file.
  uint32_t CountAt(uint64_t payload) const;
  JSON SearchMember(uint64_t node, uint32_t hash) const;
  // Whether the root and every node reached from it lie wholly inside the file.
  bool CheckStructure() const;
  // Whether the node at `from` and every node reached from it lie inside the file, each container
  // walked once; with `refuseShared`, false as well when a container is reached a second time.
  bool WalkContainers(uint32_t from, bool refuseShared) const;
  // Whether the node at `node` lies inside the file with its name record and payload; for a
  // container, also its entry count and entries, and `*container` is then set.
  bool CheckNode(uint32_t node, bool* container) const;
  JSON MakeHandle(uint32_t node) const;

  uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace vrx
