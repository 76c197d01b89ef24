/*
 * Changes how an owner model looks in two ways: parts, which are extra model instances whose
 * materials stand in for those of the owner's mesh parts, and texture overrides on its material
 * slots. Adding either one only records indices into the owner's mesh, part and material arrays.
 * Apply later resolves those indices against a target and writes the material pointers and
 * textures, so a change shows only after the next Apply. RemovePart leaves pointers set by an
 * earlier Apply in place until Apply runs again, whereas RemoveOverrides restores the owner's
 * textures itself.
 */
#include "chara/model/chara_model_part_set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/text/vrx_string.h"

namespace tenvo {
namespace {

// Shared by all part sets, so the missing screen link is logged once however many sets or threads
// run into it.
std::atomic<bool> gScreenLinkReported{false};

// Does nothing for a null model or once the cache is gone, so callers pass their pointer without
// testing it.
void ReleaseModel(vrx::Model* model) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (model != nullptr && cache != nullptr) cache->Release(model);
}

const char* MaterialName(const vrx::MaterialInstance* instance) {
  const vrx::Material* material = instance != nullptr ? instance->GetMaterial() : nullptr;
  return material != nullptr ? material->GetName() : nullptr;
}

// The first material instance of `model` whose material is named exactly `name`.
vrx::MaterialInstance* FindByName(const vrx::ModelInstance* model, const char* name) {
  // A null name, which MaterialName gives for a missing material, matches nothing rather than
  // another nameless material.
  if (model == nullptr || name == nullptr) return nullptr;
  for (vrx::MaterialInstance* instance : model->GetMaterialInstances()) {
    const char* own = MaterialName(instance);
    if (own != nullptr && std::strcmp(own, name) == 0) return instance;
  }
  return nullptr;
}

// Unlike MaterialName, this needs a non-null instance. Null means the material has no slot of that
// kind.
const vrx::MaterialInstance::TextureEntry* FindSlot(const vrx::MaterialInstance* instance, uint32_t kind) {
  for (const vrx::MaterialInstance::TextureEntry& entry : instance->GetTextures()) {
    if (entry.slot == kind) return &entry;
  }
  return nullptr;
}

// The material's own texture record behind an instance's slot; null when the index is off.
const vrx::MaterialTexture* MaterialTextureOf(const vrx::MaterialInstance* instance,
                                              const vrx::MaterialInstance::TextureEntry& entry) {
  const vrx::Material* material = instance->GetMaterial();
  if (material == nullptr || entry.materialTexture >= material->GetTextures().GetCount()) return nullptr;
  return &material->GetTextures()[entry.materialTexture];
}

// Bindings are made from the owner but may be applied to another target. Indices the target does
// not have give null, and Apply skips that binding.
vrx::MeshPartInstance* PartAt(const vrx::ModelInstance* model, int32_t mesh, int32_t part) {
  const vrx::Array<vrx::MeshInstance*>& meshes = model->GetMeshInstances();
  if (mesh < 0 || static_cast<uint64_t>(mesh) >= meshes.GetCount()) return nullptr;
  const vrx::Array<vrx::MeshPartInstance*>& parts = meshes[static_cast<uint64_t>(mesh)]->GetPartInstances();
  if (part < 0 || static_cast<uint64_t>(part) >= parts.GetCount()) return nullptr;
  return parts[static_cast<uint64_t>(part)];
}

}  // namespace

// Frees the instance only. The model reference is given back by RemovePart or InsertPart, and just
// when ownsModel is set.
ModelPartSet::Part::~Part() { delete instance; }

ModelPartSet::~ModelPartSet() {
  RemovePart(-1);
  // Reads the owner's materials to restore their textures, so a non-null owner must still be alive
  // here.
  RemoveOverrides();
  // Overrides on materials the owner no longer has are freed without touching it.
  for (TextureOverride* entry : overrides) delete entry;
  overrides.Clear();
}

ModelPartSet::Part* ModelPartSet::FindPart(int32_t key) const {
  for (Part* part : parts) {
    if (part->key == key) return part;
  }
  return nullptr;
}

// Takes over the caller's model reference: a duplicate key or a failed allocation of the part
// releases it at once, otherwise it is released when the part is removed. The caller must not
// release it after either result.
bool ModelPartSet::AddPart(int32_t key, vrx::Model* model) {
  if (FindPart(key) != nullptr) {
    ReleaseModel(model);
    return false;
  }
  auto* part = new (std::nothrow) Part;
  if (part == nullptr) {
    ReleaseModel(model);
    return false;
  }
  part->key = key;
  part->model = model;
  // If this allocation fails, the part is still listed but gets no bindings, so Apply changes
  // nothing for it.
  part->instance = new (std::nothrow) vrx::ModelInstance(model, 0);
  part->ownsModel = true;
  if (owner != nullptr && part->instance != nullptr) {
    const vrx::Array<vrx::MeshInstance*>& meshes = owner->GetMeshInstances();
    for (uint64_t i = 0; i < meshes.GetCount(); ++i) {
      const vrx::Array<vrx::MeshPartInstance*>& partInstances = meshes[i]->GetPartInstances();
      for (uint64_t j = 0; j < partInstances.GetCount(); ++j) {
        // Matching is by exact material name. If owner mesh 0, part 2 uses a material that the
        // added model also has, the binding is {0, 2, that material}; owner parts without a
        // namesake get no binding and keep their own look.
        vrx::MaterialInstance* match = FindByName(part->instance, MaterialName(partInstances[j]->GetMaterialInstance()));
        if (match != nullptr) part->bindings.PushBack({static_cast<int32_t>(i), static_cast<int32_t>(j), match});
      }
    }
  }
  // The bindings are built before the part is in the list, so the lock is needed only for the
  // insertion. InsertPart does not take it itself.
  vrx::SpinLockGuard guard(lock);
  InsertPart(part);
  return true;
}

void ModelPartSet::InsertPart(Part* part) {
  if (part == nullptr) return;
  const uint64_t count = parts.GetCount();
  // An unchanged count is taken as a failed insertion. The part was handed over by the caller, so
  // it is freed here, along with its model reference if it owns one.
  if (parts.PushBack(part) == count) {
    ReleaseModel(part->ownsModel ? part->model : nullptr);
    delete part;
    return;
  }
  // Apply walks the parts in this order and a later binding overwrites an earlier one, so the
  // higher key wins: if keys 2 and 5 both bind a mesh part, 5 is drawn.
  std::stable_sort(parts.begin(), parts.end(), [](const Part* a, const Part* b) { return a->key < b->key; });
}

void ModelPartSet::SetMaterialPart(vrx::Model* model, const char* name) {
  // Dropping the previous look first keeps a single part under this key, so a new look can be set
  // without removing the old one.
  RemovePart(kMaterialPartKey);
  auto* part = new (std::nothrow) Part;
  if (part == nullptr) return;
  part->key = kMaterialPartKey;
  part->model = model;
  part->instance = new (std::nothrow) vrx::ModelInstance(model, 0);
  // The caller keeps its reference to the model; removing this part will not release it.
  part->ownsModel = false;
  part->enabled = true;
  InsertPart(part);
  if (owner == nullptr || part->instance == nullptr) return;
  vrx::MaterialInstance* look = FindByName(part->instance, name);
  bool reported = false;
  const vrx::Array<vrx::MeshInstance*>& meshes = owner->GetMeshInstances();
  for (uint64_t i = 0; i < meshes.GetCount(); ++i) {
    const vrx::Array<vrx::MeshPartInstance*>& partInstances = meshes[i]->GetPartInstances();
    for (uint64_t j = 0; j < partInstances.GetCount(); ++j) {
      const vrx::MaterialInstance* own = partInstances[j]->GetMaterialInstance();
      if (own == nullptr) continue;
      const vrx::MaterialInstance::TextureEntry* slot = FindSlot(own, kSlotBase);
      // The look goes only on parts that have a base texture slot and at least one of the look
      // flags; the others keep their own material.
      if (slot == nullptr || (own->GetFlags2() & kLookMaterialFlags) == 0) continue;
      // A library without the look's material leaves the part as it is.
      if (look == nullptr) {
        if (!reported) VRX_LOG(3, kMessageNoLookMaterial, model != nullptr ? model->GetName() : "", name);
        reported = true;
        continue;
      }
      part->bindings.PushBack({static_cast<int32_t>(i), static_cast<int32_t>(j), look});
      // The look takes over the sampler settings of the base slot it replaces. One look material
      // serves all bindings, so the last matching part decides them.
      look->SetSampler(kSlotBase, slot->addressU, slot->addressV, slot->filter, slot->anisotropy);
    }
  }
}

// Key -1 removes every part. The index stays put after an erase because the next part moves into
// its place: removing key 2 from 1, 2, 3 leaves i at 1, where key 3 is tested next.
void ModelPartSet::RemovePart(int32_t key) {
  for (uint64_t i = 0; i < parts.GetCount();) {
    Part* part = parts[i];
    if (key != -1 && part->key != key) {
      ++i;
      continue;
    }
    parts.Erase(&parts[i]);
    if (part->ownsModel) ReleaseModel(part->model);
    delete part;
  }
}

void ModelPartSet::CopyPart(int32_t key, ModelPartSet& destination) {
  vrx::StaticString<64> name;
  bool enabled = false;
  {
    // Name and state are copied out under the lock, so it is not held while the model loads.
    vrx::SpinLockGuard guard(lock);
    const Part* part = FindPart(key);
    if (part == nullptr || part->model == nullptr) return;
    name = part->model->GetName();
    enabled = part->enabled;
  }
  if (destination.FindPart(key) == nullptr) {
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    vrx::Model* model = cache != nullptr ? cache->LoadModel(name.CStr(), 0) : nullptr;
    // AddPart releases the model when it refuses it, so no release is needed on this path.
    if (model == nullptr || !destination.AddPart(key, model)) return;
  }
  if (Part* copied = destination.FindPart(key)) copied->enabled = enabled;
}

bool ModelPartSet::SetFaceTexture(vrx::Texture* texture) {
  for (TextureOverride* entry : overrides) {
    if (entry->key != kFaceOverrideKey) continue;
    // Once the record exists, a new face only swaps the texture in it; the material is looked up
    // just the first time.
    entry->texture = texture;
    return true;
  }
  if (owner == nullptr) return false;
  const vrx::Array<vrx::MaterialInstance*>& materials = owner->GetMaterialInstances();
  for (uint64_t i = 0; i < materials.GetCount(); ++i) {
    const char* own = MaterialName(materials[i]);
    if (own == nullptr || std::strcmp(own, "face") != 0) continue;
    // The first material named "face" decides: if it lacks the face slot, the search ends without
    // trying later ones.
    if (FindSlot(materials[i], kSlotFace) == nullptr) return false;
    auto* entry = new (std::nothrow) TextureOverride;
    if (entry == nullptr) return false;
    entry->key = kFaceOverrideKey;
    entry->texture = texture;
    entry->material = static_cast<int32_t>(i);
    entry->slotKind = kSlotFace;
    entry->active = true;
    const uint64_t count = overrides.GetCount();
    if (overrides.PushBack(entry) == count) {
      delete entry;
      return false;
    }
    return true;
  }
  return false;
}

void ModelPartSet::Apply(vrx::ModelInstance* target) {
  if (target == nullptr) target = owner;
  if (target == nullptr) return;
  // Clearing every override first makes parts that were disabled or removed since the last call
  // stop showing.
  for (vrx::MeshInstance* mesh : target->GetMeshInstances()) {
    for (vrx::MeshPartInstance* part : mesh->GetPartInstances()) part->SetOverrideMaterialInstance(nullptr);
  }
  for (const Part* part : parts) {
    if (!part->enabled) continue;
    for (const Binding& binding : part->bindings) {
      if (vrx::MeshPartInstance* drawn = PartAt(target, binding.meshInstance, binding.partInstance)) {
        drawn->SetOverrideMaterialInstance(binding.material);
      }
    }
  }
  const vrx::Array<vrx::MaterialInstance*>& materials = target->GetMaterialInstances();
  for (const TextureOverride* entry : overrides) {
    if (entry->material < 0 || static_cast<uint64_t>(entry->material) >= materials.GetCount()) continue;
    vrx::MaterialInstance* material = materials[static_cast<uint64_t>(entry->material)];
    const vrx::MaterialInstance::TextureEntry* slot = FindSlot(material, entry->slotKind);
    if (slot == nullptr) continue;
    const vrx::MaterialTexture* own = MaterialTextureOf(material, *slot);
    // An inactive entry stays in the list but puts the material's own texture back.
    if (!entry->active) {
      if (own != nullptr) material->SetTexture(entry->slotKind, own->texture);
      continue;
    }
    // An active entry without a texture leaves the slot as it is, including a texture set by an
    // earlier Apply.
    if (entry->texture == nullptr) continue;
    // Wrapping and anisotropy stay those of the material; only the filter comes from the override.
    if (own != nullptr) material->SetSampler(entry->slotKind, own->addressU, own->addressV, entry->sampler, own->anisotropy);
    material->SetTexture(entry->slotKind, entry->texture);
  }
}

bool ModelPartSet::RemoveOverrides() {
  if (owner == nullptr) return false;
  const vrx::Array<vrx::MaterialInstance*>& materials = owner->GetMaterialInstances();
  bool removed = false;
  for (uint64_t i = 0; i < overrides.GetCount();) {
    TextureOverride* entry = overrides[i];
    // Entries whose material index the owner does not have are kept and stepped over; the
    // destructor frees them.
    if (entry->material < 0 || static_cast<uint64_t>(entry->material) >= materials.GetCount()) {
      ++i;
      continue;
    }
    vrx::MaterialInstance* material = materials[static_cast<uint64_t>(entry->material)];
    if (const vrx::MaterialInstance::TextureEntry* slot = FindSlot(material, entry->slotKind)) {
      if (const vrx::MaterialTexture* own = MaterialTextureOf(material, *slot)) {
        material->SetTexture(entry->slotKind, own->texture);
        material->SetSampler(entry->slotKind, own->addressU, own->addressV, own->filter, own->anisotropy);
      }
    }
    // A negative screen means the entry holds none. Without the release link the entry is still
    // removed, and the message is logged instead.
    if (entry->screen >= 0) {
      if (releaseScreen != nullptr) {
        releaseScreen(entry->screen);
      } else if (!gScreenLinkReported.exchange(true)) {
        VRX_LOG(3, kMessageNoScreenLink);
      }
    }
    overrides.Erase(&overrides[i]);
    delete entry;
    removed = true;
  }
  return removed;
}

}  // namespace tenvo
