// One effect brought to life: an instance of loaded effect data with the settings its owner may
// change while it plays (colour, alpha, specular, HSV, spawn rate, speed, visibility) and the
// transform it follows. Instances come from the effect manager's pool. The emitters an instance
// runs arrive with the effect subsystem; until then an instance keeps its settings and spawns
// nothing.
#pragma once

#include <cstdint>

#include "core/vrx_transform.h"
#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

class Manager;

// Play flags of an instance.
inline constexpr uint32_t kPlayInheritRotation = 0x10;
inline constexpr uint32_t kPlayInheritScale = 0x20;
inline constexpr uint32_t kPlayPaused = 0x10000;
inline constexpr uint32_t kPlayHidden = 0x20000;
inline constexpr uint32_t kPlayFollowParent = 0x40000;
inline constexpr uint32_t kPlayHsvActive = 0x80000;
// Inherit rotation and scale and follow the parent every frame.
inline constexpr uint32_t kPlayDefaultFlags = kPlayFollowParent | kPlayInheritScale | kPlayInheritRotation;

// State flags of an instance.
inline constexpr uint32_t kInstanceDataReleased = 0x4;

// The settings a play starts with.
struct PlayParam {
  uint32_t flags = kPlayDefaultFlags;
  void* attachedActor = nullptr;  // kept for the owner
  const void* userData = nullptr;  // at least the manager's user-data size in bytes, copied
  uint32_t groupId = 0;
  float playSpeed = 1.0f;
  float startTime = 0.0f;
  int32_t layerOffset = 0;
  int32_t layerOverride = -1;
  float farDistance = 0.0f;
};

class Instance {
 public:
  Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Takes the play settings and copies the user data into this instance's slice.
  void Play(const PlayParam& param);
  // Stops the instance; the far distance drops to 0 so the distance fade cannot restart it.
  void Stop(int32_t mode);
  // Back to the initial values; the play settings keep their last values.
  void Reset();

  uint32_t GetDataId() const { return dataId_; }
  // The instance's copy of the play's user data, or null.
  const void* GetUserData() const { return userData_; }

  uint32_t stateFlags = 0;
  Transform* parentTransform = nullptr;
  vmath::Vector3 positionOffset;
  uint32_t playFlags = kPlayDefaultFlags;
  void* attachedActor = nullptr;
  uint32_t groupId = 0;
  float playSpeed = 1.0f;
  float startTime = 0.0f;
  int32_t layerOffset = 0;
  int32_t layerOverride = -1;
  float farDistance = 0.0f;
  Tween<vmath::Vector3> color;
  Tween<float> alpha;
  Tween<vmath::Vector3> specular;
  Tween<vmath::Vector3> hsv;  // hue shift, saturation and value factors
  Tween<float> spawnRate;
  float distanceFade = 1.0f;

 private:
  friend class Manager;

  uint32_t dataId_ = 0;
  uint8_t* userDataSlice_ = nullptr;  // from the manager's block; null without user data
  uint32_t userDataSize_ = 0;
  const void* userData_ = nullptr;
};

}  // namespace vrx::vfx
