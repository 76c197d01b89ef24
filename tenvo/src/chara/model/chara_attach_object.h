// Something fastened to a node of a chara's model: a weapon, a prop, a costume accessory, or a
// whole other chara riding on it. The record carries its own model instance and two-slot animation
// player, an optional collider, clip links that let it follow or borrow its owner's clips, and the
// tweens that shape how it is drawn. The owner's attach list owns it (chara_actor_attach.cpp).
#pragma once

#include <cstdint>

#include "chara/motion/chara_animation_controller.h"
#include "core/graphics/model/model_instance.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class MaterialInstance;
class Model;
class SceneElementsAccumulator;
class ModelInstance;
}  // namespace vrx

namespace tenvo {
class ModelPartSet;
}

namespace tenvo::chara {

class Actor;

class AttachObject {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kFlagHidden = 0x1;        // set by the costume update
  static constexpr uint32_t kFlagNotDrawn = 0x2;
  static constexpr uint32_t kFlagFollowOwner = 0x4;   // link the owner's playing clips
  static constexpr uint32_t kFlagCollider = 0x8;      // a collider while attached
  // Resource-cache flags of attach models loaded by name.
  static constexpr uint32_t kLoadFlags = 1024;
  // Name hash of the shader "map": such a model only takes the layer colour.
  static constexpr uint32_t kShaderMap = 0x6C525544u;
  // Name hash of the shader "monster", whose meshes take material tween B.
  static constexpr uint32_t kShaderMonster = 0xDBA1390Bu;

  struct ClipLink {
    uint32_t nameHash = 0;
    int32_t clipIndex = -1;
    // True: the owner's clip drives this model through the owner's animation set; false:
    // `clipIndex` is a copy of the owner's clip in this model's own clip set.
    bool linked = false;
  };

  // Two slots over the attach model; a clip the model lacks is looked for among the clip links
  // and the owner's clip registry.
  class AttachAnimationController : public AnimationController {
   public:
    AttachAnimationController(AttachObject* object, vrx::ModelInstance* instance);
    bool Play(const char* name, float blend, uint32_t flags, uint32_t slot, bool logMissing) override;

    AttachObject* object = nullptr;  // not owned
  };

  AttachObject(int32_t id, Actor* owner);
  // Releases the collider, the model reference (only one taken by asset name), the instance and
  // the animation controller. The owner unlinks the clip links and detaches first.
  ~AttachObject();
  AttachObject(const AttachObject&) = delete;
  AttachObject& operator=(const AttachObject&) = delete;

  // Takes over the caller's model reference and builds the instance side.
  void SetModel(vrx::Model* resource);
  // The same model under a new id (-1: this one's) for `newOwner`, attached where this one is;
  // null for an object that stands for a chara or has no model.
  AttachObject* Clone(Actor* newOwner, vrx::ModelInstance* parent, int32_t newId) const;
  // Fastens the object to `node` of the parent model (empty: its root) through `locator` of the
  // attach model (empty: its root). A failed attach still links the owner's clips (flag 0x4) and
  // lends the collider (flag 0x8). False when already attached or when no binding came of it.
  bool Attach(const char* node, const char* locator);
  // Takes the collider back from the owner, then drops the binding; false when not attached.
  bool Detach();
  bool LinkClip(int32_t clipIndex, uint32_t nameHash);
  bool UnlinkClipByName(const char* name);
  bool UnlinkClip(ClipLink& link);
  // An empty part set bound to the model instance, unless there is one or no instance.
  void EnsurePartSet();
  // A part of the model at `path` under `key`; false without a part set, for a key in use, a model
  // that does not load or a part the set refuses.
  bool AddPart(int32_t key, const char* path);
  // The per-frame drawing step: colours, shader values and render states, then the model into the
  // frame's mesh batch. `shadingDirection` is the frame's; true when the frame's materials must
  // use the alternate passes 0x100/0x200 (`paramATween` above 0).
  bool Accumulate(vrx::SceneElementsAccumulator& accumulator, const vmath::Vector3& shadingDirection);
  // The render states of one material instance for the current alpha and `paramATween`.
  void UpdateMaterialFlags(vrx::MaterialInstance* material) const;
  // The owner's fades times `alphaTween`.
  float GetAlpha() const;
  // The model's asset name, or "" for a model handed in.
  const char* GetModelName() const;

  vmath::Matrix4 offsetMatrix = vmath::Matrix4::Identity();
  int32_t id = 0;
  Actor* owner = nullptr;  // not owned
  vrx::Model* model = nullptr;
  vrx::ModelInstance* modelInstance = nullptr;  // owned
  ModelPartSet* partSet = nullptr;               // owned; made on first use
  Actor* attachedChara = nullptr;               // not owned
  vrx::ModelInstance* parentModel = nullptr;    // not owned
  vrx::ModelInstance::Attachment* binding = nullptr;  // the parent's record while attached
  vrx::StaticString<32> assetName;
  vrx::Collider* collider = nullptr;  // owned; lent to the owner's extra colliders
  AttachAnimationController* animationController = nullptr;  // owned
  vrx::Array<ClipLink> clipLinks;
  vrx::Tween<vmath::Vector3> colorTween;
  vrx::Tween<vmath::Vector3> layerColorTween;
  vrx::Tween<float> paramWTween;
  vrx::Tween<float> alphaTween;
  vrx::Tween<float> paramATween;
  uint32_t flags = 0;
  bool materialFlagsDirty = false;
  bool layerColorOnly = false;

 private:
  // The instance and its two-slot controller over `model`.
  void CreateInstance();
  // The first usable collider definition of the attach model, owned by this object.
  void CreateCollider();
  ClipLink* FindClipLink(uint32_t nameHash);
};

inline constexpr char kMessageAttachNodeMissing[] = "アタッチノードが見つかりません(attach node = %s, locator = %s)";
inline constexpr char kMessageAttachCharaNotLoaded[] = "アタッチキャラのロードが完了していません(%s)";

}  // namespace tenvo::chara
