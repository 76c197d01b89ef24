#include "tools/json_binary_writer/json_binary_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_text_parser.h"
#include "core/text/vrx_hash.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"

namespace tools {
namespace {

using vrx::JSONTextValue;

enum class Naming { kNamed, kUnnamedBit, kNoNameOffset };

struct PlacedNode {
  uint32_t offset = 0;
  uint32_t payload = 0;
  bool named = false;
};

class Builder {
 public:
  Builder(const JSONBinaryOptions& options, std::vector<uint8_t>* out, std::string* error)
      : options_(options), out_(*out), error_(*error) {}

  bool Build(const JSONTextValue* root) {
    out_.assign(vrx::kJSONBinaryHeaderSize, 0);
    std::memcpy(out_.data(), "JSON", 4);
    AddNames(root);
    uint32_t rootOffset = 0;
    if (!WriteNode(root, Naming::kUnnamedBit, 0, "", &rootOffset)) return false;
    Put32(vrx::kJSONBinaryRootOffsetField, rootOffset);
    return ApplyFaults();
  }

 private:
  static bool Contains(const std::vector<std::string>& keys, const char* key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  Naming NamingOf(const char* key) const {
    if (Contains(options_.unnamedKeys, key)) return Naming::kUnnamedBit;
    if (Contains(options_.noNameOffsetKeys, key)) return Naming::kNoNameOffset;
    return Naming::kNamed;
  }

  uint32_t KeyHashOf(const JSONTextValue* member) const {
    return NamingOf(member->Name()) == Naming::kNamed ? vrx::ComputeNameHash(member->Name()) : 0;
  }

  void Put32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  void Append32(uint32_t value) {
    out_.resize(out_.size() + 4);
    Put32(out_.size() - 4, value);
  }

  bool Fits() {
    if (out_.size() <= UINT32_MAX) return true;
    error_ = "the binary form would pass 4 GiB";
    return false;
  }

  // Every key once, right after the header: its hash, then its bytes and a NUL.
  void AddNames(const JSONTextValue* value) {
    if (value->type != vrx::kJSONTypeObject && value->type != vrx::kJSONTypeArray) return;
    for (uint32_t i = 0; i < value->count; ++i) {
      const JSONTextValue* item = value->container.items[i];
      if (value->type == vrx::kJSONTypeObject && names_.count(item->Name()) == 0) {
        names_[item->Name()] = static_cast<uint32_t>(out_.size());
        Append32(vrx::ComputeNameHash(item->Name()));
        out_.insert(out_.end(), item->Name(), item->Name() + item->nameLength + 1);
      }
      AddNames(item);
    }
  }

  bool WriteNode(const JSONTextValue* value, Naming naming, uint32_t nameOffset,
                 const std::string& path, uint32_t* offset) {
    if (!Fits()) return false;
    *offset = static_cast<uint32_t>(out_.size());
    uint8_t type = static_cast<uint8_t>(value->type);
    if (type == vrx::kJSONTypeInt || type == vrx::kJSONTypeFloat) type = vrx::kJSONTypeNumber;
    out_.push_back(static_cast<uint8_t>(type | (naming == Naming::kUnnamedBit ? vrx::kJSONBinaryUnnamed : 0)));
    if (naming != Naming::kUnnamedBit) {
      Append32(naming == Naming::kNamed ? nameOffset : vrx::kJSONBinaryNone);
    }
    PlacedNode& placed = nodes_[path];
    placed.offset = *offset;
    placed.payload = static_cast<uint32_t>(out_.size());
    placed.named = naming != Naming::kUnnamedBit;
    switch (value->type) {
      case vrx::kJSONTypeNull: return true;
      case vrx::kJSONTypeString:
        out_.insert(out_.end(), value->String(), value->String() + value->count + 1);
        return true;
      case vrx::kJSONTypeBool: out_.push_back(value->boolean != 0 ? 1 : 0); return true;
      case vrx::kJSONTypeInt: return AppendNumber(value->intValue);
      case vrx::kJSONTypeFloat: return AppendNumber(value->floatValue);
      case vrx::kJSONTypeNumber: return AppendNumber(value->doubleValue);
      case vrx::kJSONTypeArray:
      case vrx::kJSONTypeObject: return WriteEntries(value, path);
      default: error_ = "unknown value type"; return false;
    }
  }

  bool AppendNumber(double number) {
    const size_t at = out_.size();
    out_.resize(at + sizeof(number));
    std::memcpy(out_.data() + at, &number, sizeof(number));
    return true;
  }

  bool WriteEntries(const JSONTextValue* container, const std::string& path) {
    std::vector<const JSONTextValue*> entries(container->container.items,
                                              container->container.items + container->count);
    const bool object = container->type == vrx::kJSONTypeObject;
    if (object) {
      std::stable_sort(entries.begin(), entries.end(),
                       [this](const JSONTextValue* a, const JSONTextValue* b) {
                         return KeyHashOf(a) < KeyHashOf(b);
                       });
      for (size_t i = 1; i < entries.size(); ++i) {
        if (KeyHashOf(entries[i - 1]) == KeyHashOf(entries[i])) {
          error_ = std::string("keys \"") + entries[i - 1]->Name() + "\" and \"" + entries[i]->Name() +
                   "\" of one object share a hash";
          return false;
        }
      }
    }
    Append32(container->count);
    const size_t table = out_.size();
    out_.resize(table + 4ull * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const JSONTextValue* entry = entries[i];
      const std::string key = object ? std::string(entry->Name()) : std::to_string(i);
      const std::string child = path.empty() ? key : path + "/" + key;
      uint32_t offset = 0;
      const Naming naming = object ? NamingOf(entry->Name()) : Naming::kUnnamedBit;
      if (!WriteNode(entry, naming, object ? names_[entry->Name()] : 0, child, &offset)) return false;
      Put32(table + 4 * i, offset);
    }
    return Fits();
  }

  bool ApplyFaults() {
    const JSONBinaryFaults& faults = options_.faults;
    if (faults.badMagic) std::memcpy(out_.data(), "NOSJ", 4);
    if (faults.rootOffset) Put32(vrx::kJSONBinaryRootOffsetField, *faults.rootOffset);
    for (const JSONBinaryPatch& patch : faults.patches) {
      const auto found = nodes_.find(patch.node);
      if (found == nodes_.end()) {
        error_ = "no node \"" + patch.node + "\" to patch";
        return false;
      }
      const PlacedNode& node = found->second;
      switch (patch.field) {
        case JSONBinaryPatch::Field::kCount: Put32(node.payload, patch.value); break;
        case JSONBinaryPatch::Field::kEntry:
          if (node.payload + 4ull + 4ull * patch.index + 4 > out_.size()) {
            error_ = "entry out of the file";
            return false;
          }
          Put32(node.payload + 4 + 4 * patch.index, patch.value);
          break;
        case JSONBinaryPatch::Field::kNameOffset:
          if (!node.named) {
            error_ = "node \"" + patch.node + "\" has no name offset";
            return false;
          }
          Put32(node.offset + 1, patch.value);
          break;
      }
    }
    for (const JSONBinaryShare& share : faults.shares) {
      const auto found = nodes_.find(share.node);
      const auto target = nodes_.find(share.target);
      if (found == nodes_.end() || target == nodes_.end()) {
        error_ = "no node \"" + (found == nodes_.end() ? share.node : share.target) + "\" to share";
        return false;
      }
      const uint64_t entry = found->second.payload + 4ull + 4ull * share.index;
      if (entry + 4 > out_.size()) {
        error_ = "entry out of the file";
        return false;
      }
      Put32(entry, target->second.offset);
    }
    if (faults.truncateTo && *faults.truncateTo < out_.size()) out_.resize(*faults.truncateTo);
    return true;
  }

  const JSONBinaryOptions& options_;
  std::vector<uint8_t>& out_;
  std::string& error_;
  std::map<std::string, uint32_t> names_;
  std::map<std::string, PlacedNode> nodes_;
};

}  // namespace

bool BuildJSONBinary(const std::string& text, const JSONBinaryOptions& options,
                     std::vector<uint8_t>* out, std::string* error) {
  vrx::JSONTextParseOptions parse;
  parse.keepDoubles = true;
  JSONTextValue* root = vrx::ParseJSONText(text.c_str(), parse);
  if (root == nullptr) {
    *error = "not a JSON document";
    return false;
  }
  Builder builder(options, out, error);
  const bool built = builder.Build(root);
  vrx::FreeJSONTextValue(root);
  return built;
}

bool WriteJSONBinary(const std::string& path, const std::string& text,
                     const JSONBinaryOptions& options, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!BuildJSONBinary(text, options, &bytes, error)) return false;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !plat::CreateDirectories(path.substr(0, slash))) {
    *error = "cannot create the folder of " + path;
    return false;
  }
  plat::File file;
  const bool written =
      file.OpenWrite(path) && file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
  if (!written) *error = "cannot write " + path;
  return written;
}

bool ConvertJSONFile(const std::string& input, const std::string& output,
                     const JSONBinaryOptions& options, std::string* error) {
  plat::File file;
  if (!file.OpenRead(input)) {
    *error = "cannot open " + input;
    return false;
  }
  std::string text(file.GetSize(), '\0');
  if (file.Read(text.data(), text.size()) != text.size()) {
    *error = "cannot read " + input;
    return false;
  }
  return WriteJSONBinary(output, text, options, error);
}

}  // namespace tools
