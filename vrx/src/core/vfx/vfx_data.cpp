#include "core/vfx/vfx_data.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_emitter.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx {
namespace {

// An object of three numbers: each member missing from a present object reads 0; the whole
// default only when the object is missing (or not an object).
vmath::Vector3 ReadTriple(const JSON& parent, const char* key, const char* a, const char* b, const char* c,
                          const vmath::Vector3& fallback) {
  const JSON object = FindJSONMember(parent, key, kJSONTypeObject);
  if (!object.IsValid()) return fallback;
  return vmath::Vector3(ReadJSONFloat(object, a, 0.0f), ReadJSONFloat(object, b, 0.0f), ReadJSONFloat(object, c, 0.0f));
}

bool Fail(const char* path) {
  VRX_LOG(3, "VFXのロードに失敗しました(%s)", path);
  return false;
}

}  // namespace

Data::~Data() {
  for (Emitter* emitter : emitters) emitter->DestroyModules();
  for (Emitter* emitter : emitters) delete emitter;
  emitters.Clear();
}

bool ReadDataFile(Data& data, const char* path) {
  if (path == nullptr) return false;
  JSONImplBinary document;
  if (document.Load(path, kFileOpenUsePacks) != 0) return Fail(path);
  const JSON root = document.Find("VFX");
  const JSON effect = root.IsValid() && document.GetType(root) == kJSONTypeObject ? root : JSON{};
  data.flags = static_cast<uint32_t>(ReadJSONInt(effect, "flags", 0));
  data.color = ReadTriple(effect, "color", "r", "g", "b", vmath::Vector3(1.0f));
  data.alpha = ReadJSONFloat(effect, "alpha", data.alpha);
  data.ambientColorRatio = ReadJSONFloat(effect, "ambient_color_ratio", 0.0f);
  data.specular = ReadTriple(effect, "specular", "r", "g", "b", vmath::Vector3(0.0f));
  data.hsv = ReadTriple(effect, "hsv", "h", "s", "v", vmath::Vector3(0.0f, 1.0f, 1.0f));
  data.boundsMin = ReadTriple(effect, "aabb", "min_x", "min_y", "min_z", vmath::Vector3(-0.5f));
  data.boundsMax = ReadTriple(effect, "aabb", "max_x", "max_y", "max_z", vmath::Vector3(0.5f));

  const JSON list = FindJSONMember(effect, "Emitter", kJSONTypeArray);
  // The binary reader counts only the entries that lie inside the file.
  const uint32_t count = list.IsValid() ? document.GetCount(list) : 0;
  if (!data.emitters.Reserve(data.emitters.GetCount() + count)) return Fail(path);
  for (uint32_t i = 0; i < count; ++i) {
    Emitter* emitter = new (std::nothrow) Emitter;
    if (emitter == nullptr) return Fail(path);
    emitter->Read(document.GetElement(list, i));
    emitter->data = &data;
    data.emitters.PushBack(emitter);
  }
  for (Emitter* emitter : data.emitters) {
    for (uint32_t i = 0; i < emitter->moduleCount; ++i) emitter->modules[i]->ResolveReferences();
  }
  VRX_LOG(1, "Load VFX: \"%s\"", path);
  data.nameHash = ComputeNameHash(path);
  return true;
}

}  // namespace vrx::vfx
