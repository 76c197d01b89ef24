#include "script/manager/script_entry.h"

#include <cstdint>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_loader.h"
#include "core/script/script_file.h"

namespace tenvo::script {

bool LoadScriptFile(ScriptEntry* entry, const char* name, uint32_t ownerKey, uint32_t kind) {
  if (name == nullptr) name = "";
  // A path cut short would name another file: a piece that does not fit refuses the load (the
  // string logs the overflow).
  vrx::StaticString<64> path("script/");
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::BinaryResource* resource = nullptr;
  if (path.Append(name) && path.Append(".dat") && cache != nullptr) resource = cache->LoadBinaryResource(path.CStr());
  if (resource == nullptr) {
    VRX_LOG(3, kMessageCannotLoadScript, name);
    return false;
  }
  if (entry->script == nullptr) entry->script = new vrx::script::Script;
  if (entry->resource != nullptr) cache->Release(entry->resource);

  entry->name = name;
  const char* base = std::strrchr(entry->name.CStr(), '/');
  if (base == nullptr) base = std::strrchr(entry->name.CStr(), '\\');
  if (base != nullptr) entry->name = vrx::StaticString<32>(base + 1);

  // An image beyond the 32-bit size is refused as a script (Setup sees a size of 0).
  const uint64_t size = resource->GetSize();
  entry->script->Setup(resource->GetData(), size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0, name);
  entry->kind = kind;
  entry->ownerKey = ownerKey;
  entry->referenceCount = 1;
  entry->resource = resource;
  return true;
}

void ReleaseScriptEntry(ScriptEntry* entry) {
  delete entry->script;
  entry->script = nullptr;
  if (entry->resource != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(entry->resource);
    entry->resource = nullptr;
  }
}

}  // namespace tenvo::script
