// A map for camera tests: a scene of static camera-collision boxes, handed to the cameras through
// the field link together with a field of view, as the field map manager does.
#pragma once

#include "camera/camera_field_link.h"
#include "core/collision/collision_collider.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"

namespace camera_test {

class WallActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "CameraWall"; }
  uint32_t GetTypeHash() const override { return 1; }
  uint32_t GetTypeId() const override { return 0; }
};

// Installs the field link on construction and removes it on destruction. The scene is handed out
// once it has a wall and while `blocking` is set.
class WallMap {
 public:
  WallMap() {
    instance_ = this;
    const tenvo::camera::FieldLink link{&LinkedScene, &LinkedFov};
    tenvo::camera::InstallFieldLink(&link);
  }
  ~WallMap() {
    tenvo::camera::InstallFieldLink(nullptr);
    instance_ = nullptr;
  }
  WallMap(const WallMap&) = delete;
  WallMap& operator=(const WallMap&) = delete;

  // A static box in a collider group the cameras keep out of, centred at `center`.
  void AddWall(const vmath::Vector3& center, const vmath::Vector3& size) {
    auto* actor = new WallActor();
    auto* box = new vrx::BoxCollider();
    box->category = vrx::Collider::kCategoryStatic;
    box->group = 0x8;
    box->mask = 0x8;
    box->ownerKind = vrx::Collider::kOwnerActor;
    box->owner = actor;
    box->transform = actor->GetTransform();
    box->size = size;
    actor->SetMainCollider(box);
    actor->GetTransform()->position = center;
    actor->GetTransform()->previousPosition = center;
    actor->Update(0.0f);
    scene.AddActor(actor, vrx::kSceneAddNoNode);
    scene.BuildBVH();
    scene.Update(0.0f);
    blocking = true;
  }

  vrx::Scene scene;
  bool blocking = false;
  // The map's field of view, when `hasFov`.
  float fov = 0.0f;
  bool hasFov = false;

 private:
  static vrx::Scene* LinkedScene() {
    return instance_ != nullptr && instance_->blocking ? &instance_->scene : nullptr;
  }
  static bool LinkedFov(float* out) {
    if (instance_ == nullptr || !instance_->hasFov) return false;
    *out = instance_->fov;
    return true;
  }

  inline static WallMap* instance_ = nullptr;
};

}  // namespace camera_test
