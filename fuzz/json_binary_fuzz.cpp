// Random bytes as a binary JSON file: loading and walking it (members by hash, elements by
// index, every getter) never reads outside the file's bytes, a file the load accepts holds every
// string it reaches whole, and the same bytes as the asset configuration and the language
// replacement list are read by the path manager without harm. Any read outside a buffer is caught
// by the sanitizers.
#include <cstdint>
#include <cstring>

#include "core/file/path/file_path_manager.h"
#include "core/file/json/json_impl_binary.h"
#include "core/text/vrx_hash.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr uint32_t kMaxDepth = 12;
constexpr uint32_t kMaxEntries = 32;
constexpr uint32_t kNodeBudget = 2000;

void Walk(const vrx::JSONImplBinary& document, const vrx::JSON& node, uint32_t depth, bool loaded,
          uint32_t* budget) {
  if (*budget == 0 || depth > kMaxDepth) return;
  --*budget;
  if (!document.IsValid(node)) {
    Require(document.GetString(node) == nullptr && document.GetCount(node) == 0);
    return;
  }
  // The load checks what containers lead to; the walk also reads other nodes' payloads as entries.
  const uint8_t type = document.GetType(node);
  if (loaded && type == vrx::kJSONTypeString) Require(document.GetString(node) != nullptr);
  const bool checked = loaded && (type == vrx::kJSONTypeObject || type == vrx::kJSONTypeArray);
  if (const char* text = document.GetString(node)) {
    Require(text >= reinterpret_cast<const char*>(document.GetBytes()));
    Require(text + std::strlen(text) < reinterpret_cast<const char*>(document.GetBytes()) + document.GetSize());
  }
  document.GetBool(node);
  document.GetInt(node);
  document.GetFloat(node);
  const uint32_t count = document.GetCount(node);
  Require(static_cast<uint64_t>(count) * 4 <= document.GetSize());
  for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
    const vrx::JSON entry = document.GetElement(node, i);
    Walk(document, entry, depth + 1, checked, budget);
  }
  document.GetElement(node, count);
  for (const uint32_t hash : {0u, 0xFFFFFFFFu, vrx::NameHash("a"), vrx::NameHash("Language")}) {
    const vrx::JSON member = document.FindByHash(node, hash);
    Require(member.impl == nullptr || document.IsValid(member));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::WriteFile("fuzz.json", data, size);
  vrx::JSONImplBinary document;
  bool opened = false;
  const int32_t result = document.Load("fuzz.json", 0, &opened);
  Require(opened && document.GetSize() == size);
  // A file is accepted only with the magic; one with it may still be refused for its structure.
  Require(result != 0 || (size >= 4 && std::memcmp(data, "JSON", 4) == 0));
  uint32_t budget = kNodeBudget;
  uint32_t root = 0;
  if (size >= 12) std::memcpy(&root, data + 8, sizeof(root));
  Walk(document, vrx::JSON{&document, root}, 0, result == 0, &budget);
  document.Find("Language");

  // The same bytes as the two files the path manager reads.
  fuzz::WriteFile("asset/asset_config.json", data, size);
  fuzz::WriteFile("multilang_resource_list.json", data, size);
  vrx::FilePathManager& paths = *vrx::FilePathManager::GetInstance();
  paths.Initialize();
  for (int32_t language = -1; language <= 1; ++language) {
    paths.AddReplacePathInfoByMultilangResourceList(language, 0);
  }
  vrx::StaticString<vrx::FilePathManager::kPathCapacity> out;
  uint16_t attribute = 0;
  paths.Resolve(out, attribute, "script/a.dat", false);
  paths.RemoveReplacePathInfoByKey(vrx::FilePathManager::kKeyAll);
  return 0;
}
