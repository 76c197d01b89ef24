#include "core/vfx/vfx_data.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_emitter.h"
#include "core/templates/vrx_array.h"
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

  // Every emitter, module and curve is read once for each entry that names it: a file whose
  // entries share a node would make a record for each. Refused before any record is made, so
  // that the records stay within the file's size; no writer shares nodes.
  if (effect.IsValid() && !document.IsTree(effect)) return Fail(path);
  const JSON list = FindJSONMember(effect, "Emitter", kJSONTypeArray);
  // The binary reader counts only the entries that lie inside the file.
  const uint32_t count = list.IsValid() ? document.GetCount(list) : 0;
  // Values other than objects may still be shared: an emitter entry naming one twice is refused.
  Array<uint64_t> emitterNodes;
  if (!emitterNodes.Resize((static_cast<uint64_t>(document.GetSize()) + 63) / 64)) return Fail(path);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = document.GetElement(list, i);
    if (!element.IsValid()) continue;
    uint64_t& word = emitterNodes[element.node / 64];
    const uint64_t bit = uint64_t{1} << (element.node % 64);
    if ((word & bit) != 0) return Fail(path);
    word |= bit;
  }
  if (!data.emitters.Reserve(data.emitters.GetCount() + count)) return Fail(path);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = document.GetElement(list, i);
    Emitter* emitter = new (std::nothrow) Emitter;
    if (emitter == nullptr) return Fail(path);
    emitter->Read(element);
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
