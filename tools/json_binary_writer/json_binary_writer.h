// Converts JSON text to binary JSON: every object's members sorted by the name hash of their
// keys, each key stored once as a name record (its hash, then its bytes and a NUL), numbers as
// doubles. Node types follow the text numbering (1 null, 2 string, 3 number, 4 object, 5 array,
// 6 bool). Tests and the sample content use it; the fault options make files that are
// deliberately broken, so that the reader's refusals can be tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// Test-only: one u32 of a node stored in place of the real value.
struct JSONBinaryPatch {
  enum class Field {
    kCount,       // the entry count of an object or array
    kEntry,       // the node offset of entry `index`
    kNameOffset,  // the name record offset of a named node
  };
  // The node: member keys and element indices joined by '/', "" for the root.
  std::string node;
  Field field = Field::kCount;
  uint32_t index = 0;
  uint32_t value = 0;
};

// Test-only: entry `index` of the object or array `node` names the node `target` (paths as in
// JSONBinaryPatch) instead of its own, so that two entries name one node, or one names a node
// above itself.
struct JSONBinaryShare {
  std::string node;
  uint32_t index = 0;
  std::string target;
};

// Test-only: header fields stored in place of the real ones, patches, shared entries (after the
// patches), and cuts of the file.
struct JSONBinaryFaults {
  bool badMagic = false;
  std::optional<uint32_t> rootOffset;
  std::vector<JSONBinaryPatch> patches;
  std::vector<JSONBinaryShare> shares;
  std::optional<uint32_t> truncateTo;  // the file ends after this many bytes
};

struct JSONBinaryOptions {
  // Members with these keys are stored without a name: with the type's "no name" bit, or with
  // the name offset 0xFFFFFFFF. Either way the reader finds them by the key hash 0.
  std::vector<std::string> unnamedKeys;
  std::vector<std::string> noNameOffsetKeys;
  JSONBinaryFaults faults;
};

// The binary form of `text` in memory. False with a reason when the text is not a document,
// two keys of one object share a hash, a patch names no such node, or the file would pass 4 GiB.
bool BuildJSONBinary(const std::string& text, const JSONBinaryOptions& options,
                     std::vector<uint8_t>* out, std::string* error);

// Writes the binary form of `text` to `path`, creating missing folders.
bool WriteJSONBinary(const std::string& path, const std::string& text,
                     const JSONBinaryOptions& options, std::string* error);

// Converts the text file `input` into the binary file `output`.
bool ConvertJSONFile(const std::string& input, const std::string& output,
                     const JSONBinaryOptions& options, std::string* error);

}  // namespace tools
