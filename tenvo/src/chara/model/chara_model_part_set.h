// Extra model instances and texture overrides bound to one model instance: costume and hair parts
// whose materials replace those of the base model's parts by material name, the shared material
// library that turns every part to ice, stone or silhouette (key 1000), and the face texture swap
// (override key 90). Charas, attach objects and map objects own one for their model.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/thread/vrx_spin_lock.h"

namespace vrx {
class MaterialInstance;
class Model;
class ModelInstance;
class Texture;
}  // namespace vrx

namespace tenvo {

class ModelPartSet {
 public:
  static constexpr int32_t kMaterialPartKey = 1000;
  static constexpr int32_t kFaceOverrideKey = 90;
  // The texture slot kinds: the base colour, and the one the face texture replaces.
  static constexpr uint32_t kSlotBase = 0;
  static constexpr uint32_t kSlotFace = 1;
  // Material flags of the parts a material-library look applies to.
  static constexpr uint32_t kLookMaterialFlags = 0x1 | 0x2 | 0x100 | 0x200;

  struct Binding {
    int32_t meshInstance = 0;  // index in the owner
    int32_t partInstance = 0;  // index in that mesh instance
    vrx::MaterialInstance* material = nullptr;  // of the part's own instance
  };

  struct Part {
    ~Part();
    int32_t key = 0;
    vrx::Model* model = nullptr;
    vrx::ModelInstance* instance = nullptr;  // owned
    vrx::Array<Binding> bindings;
    // The part holds a reference to its model and gives it back when it goes.
    bool ownsModel = false;
    bool enabled = false;
  };

  struct TextureOverride {
    int32_t key = 0;
    int32_t screen = -1;  // off-screen screen whose image is the texture; -1 none
    vrx::Texture* texture = nullptr;
    int32_t material = 0;  // index into the owner's material instances
    uint32_t sampler = 1;  // replaces the slot's third sampler setting (the filter)
    uint32_t slotKind = kSlotBase;
    bool active = false;
  };

  explicit ModelPartSet(vrx::ModelInstance* owner) : owner(owner) {}
  // Removes every part and every override.
  ~ModelPartSet();
  ModelPartSet(const ModelPartSet&) = delete;
  ModelPartSet& operator=(const ModelPartSet&) = delete;

  // Adds `model` (whose reference the set takes) under `key`, disabled, bound to the owner's parts
  // by material name. False when the key is taken: the set then gives the reference back.
  bool AddPart(int32_t key, vrx::Model* model);
  // Replaces the key-1000 part with one of the library `model` (not released by the set), enabled,
  // binding every part whose material has a look flag to the library's material `name`. Parts are
  // skipped, logged, when the library lacks that material.
  void SetMaterialPart(vrx::Model* model, const char* name);
  // -1 removes every part; an absent key does nothing.
  void RemovePart(int32_t key);
  // Takes ownership of `part` and keeps the parts sorted by key.
  void InsertPart(Part* part);
  // Gives `destination` this set's part of `key` (loaded anew by name) with its enabled state.
  void CopyPart(int32_t key, ModelPartSet& destination);
  // The face texture: the override of key 90 on the material named exactly "face". False when the
  // owner has no such material or it has no face slot.
  bool SetFaceTexture(vrx::Texture* texture);
  // Draws `target` (null: the owner) with the enabled parts' materials and the overrides.
  void Apply(vrx::ModelInstance* target);
  // Restores and frees every override whose material exists; true when any was removed.
  bool RemoveOverrides();
  Part* FindPart(int32_t key) const;

  // Gives back an off-screen screen; installed by the application. Null logs once.
  static inline void (*releaseScreen)(int32_t screen) = nullptr;

  vrx::ModelInstance* owner = nullptr;
  vrx::Array<Part*> parts;  // owned, by key ascending
  vrx::Array<TextureOverride*> overrides;  // owned, in insertion order
  vrx::SpinLock lock;
};

inline constexpr char kMessageNoLookMaterial[] = "ModelPartSet: the library %s has no material %s";
inline constexpr char kMessageNoScreenLink[] = "ModelPartSet: the off-screen link is not installed";

}  // namespace tenvo
