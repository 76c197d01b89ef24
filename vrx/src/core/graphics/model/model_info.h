// Model information: what an authoring tool writes beside a model file ("model_info/<name>.mi",
// binary JSON) about its bounds, colliders, clips, occluder, IK chains, swaying bones, LOD
// models, locators, driven keys and the game's own block. Read once by the model resource.
#pragma once

#include <cstdint>
#include <functional>

#include "core/animation/animation_curve.h"
#include "core/file/json/json_impl.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Light;

class ModelInfo {
 public:
  using Name = StaticString<64>;

  struct BoundingInfo {
    Name node_name;
    vmath::Vector3 size;
    vmath::Vector3 offset;
    int32_t type = 0;  // 0 union of the meshes, 1 size and offset, 2 the mesh named node_name
  };
  struct ColliderInfo {
    Name name;
    int32_t usage = 0;
    Name target_node;
    uint32_t base_flags = 0;
    int32_t type = 0;
    vmath::Vector3 offset;
    float param[4] = {};
    uint32_t attr = 0;
    uint32_t flags = 0;
  };
  struct AnimationInfo {
    Name name;
    Array<Name> targetMaterials;
    float start_frame = 0.0f;
    float end_frame = 0.0f;
    int32_t flag = 0;
  };
  struct OccluderInfo {
    int32_t type = 0;
    vmath::Vector3 translation;
    vmath::Vector3 rotation;  // radians
    vmath::Vector3 scale = vmath::Vector3(1.0f);
    bool is_valid = false;
  };
  struct TwoBoneIKInfo {
    Name root;
    Name middle;
    Name top;
    float root_rot_min = -3.14159265f;
    float root_rot_max = 3.14159265f;
    float mid_rot_min = -3.14159265f;
    float mid_rot_max = 3.14159265f;
    bool length_limit = true;
    bool omit_middle = false;
    int32_t type = 0;
    vmath::Vector3 axis = vmath::Vector3(1.0f, 0.0f, 0.0f);
    vmath::Vector3 off;
  };
  struct LookIKJointInfo {
    Name node;
    vmath::Vector3 axis = vmath::Vector3(0.0f, -1.0f, 0.0f);
    float rx_limit_min = -1.57079633f;
    float rx_limit_max = 1.57079633f;
    float ry_limit_min = -1.57079633f;
    float ry_limit_max = 1.57079633f;
  };
  struct LookIKInfo {
    vmath::Vector3 up_vec = vmath::Vector3(0.0f, 0.0f, 1.0f);
    vmath::Vector3 look_offset;
    Array<LookIKJointInfo> joints;
    bool limited = true;
  };
  struct DynamicBoneJointInfo {
    Name node;
    float damping = 0.1f;
    float damping_min = 0.1f;
    float damping_max = 0.1f;
    float damping_velocity_ratio = 1.0f;
    float resilience = 1.0f;
    float gravity = -0.98f;
    float wind_influence = 1.0f;
    float rotation_limit = 3.14159265f;
    float stretch_limit = 1.0f;
    float stretch_resilience = 1.0f;
    float collision_radius = 0.0f;
    float driven_infl = 1.0f;
    int32_t freeze_axis = 0;
    bool is_enable_stretch = false;
    bool is_dynamic_damping = false;
    bool is_disable = false;
  };
  struct DynamicBoneInfo {
    Array<DynamicBoneJointInfo> joints;
    Array<Name> specificColliders;
    Array<Name> neighborBones;
    bool ignore_collision = false;
  };
  struct DynamicBoneColliderInfo {
    Name name;
    Name node;
    int32_t type = 0;
    vmath::Vector3 offset;
    vmath::Vector3 offset_rot;  // degrees
    float param[4] = {};
    bool need_specific = false;
  };
  struct LODInfo {
    Name filename;
    float dist = 0.0f;
  };
  // A light hung on a node: a spot light for "light_type" 1, else a point light, with the light's
  // own parameters read from the same element. The information owns the light.
  struct LightInfo {
    Name name;
    Name node;
    Light* light = nullptr;
    vmath::Vector3 offset;
    vmath::Vector3 rot;  // degrees
  };
  struct LocatorInfo {
    Name name;
    Name node;
    vmath::Vector3 offset;
    vmath::Vector3 rot;  // degrees
  };
  struct DriverInfo {
    DriverInfo() { Curve.attr = -1; }
    Name joint;
    int32_t attr = 0;
    int32_t rot_order = 0;
    AnimationCurve Curve;
  };
  struct DrivenKeyInfo {
    Name driven;
    int32_t driven_attr = 3;
    int32_t blend = 1;
    Array<DriverInfo> drivers;
  };

  // The game's block under "Extra".
  class ExtraInfo {
   public:
    virtual ~ExtraInfo() = default;
    virtual bool Equals(const ExtraInfo& other) const = 0;
    bool NotEquals(const ExtraInfo& other) const { return !Equals(other); }
    virtual int32_t Write(JSONImpl& document) const = 0;
    virtual int32_t Read(const JSON& object) = 0;
  };
  // Makes the extra information of a new record; the argument is a source to copy, or null.
  using ExtraInfoFactory = std::function<ExtraInfo*(const ExtraInfo* source)>;

  ModelInfo();
  ~ModelInfo();
  ModelInfo(const ModelInfo&) = delete;
  ModelInfo& operator=(const ModelInfo&) = delete;

  // Reads "asset/common/model_info/<name>.mi" once: 0 when read now or before, 1 when it could not
  // be read (the record stays empty). A null name keeps the one the record has.
  int32_t Load(const char* modelName);
  void MakePath(StaticString<128>* out) const;
  static void SetExtraInfoFactory(ExtraInfoFactory factory);

  Name name;
  Array<ColliderInfo> colliders;
  Array<AnimationInfo> animations;
  Array<TwoBoneIKInfo> twoBoneIKs;
  Array<LookIKInfo> lookIKs;
  Array<DynamicBoneInfo> dynamicBones;
  Array<DynamicBoneColliderInfo> dynamicBoneColliders;
  Array<DrivenKeyInfo> drivenKeys;
  Array<LocatorInfo> locators;
  OccluderInfo occluder;
  BoundingInfo bounding;
  Array<LODInfo> lods;
  Array<LightInfo> lights;
  ExtraInfo* extra = nullptr;
  bool loaded = false;

 private:
  void ReadBlocks(const JSONImpl& document);
  void DeleteLights();
};

}  // namespace vrx
