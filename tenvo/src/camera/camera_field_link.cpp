#include "camera/camera_field_link.h"

#include "core/scene/scene.h"

namespace tenvo::camera {
namespace {

FieldLink gFieldLink;

// The collider groups cameras keep out of, and the sweep's resolution.
constexpr uint32_t kCameraColliderGroups = 0x68;
constexpr uint32_t kSweepStepsPerRadius = 10;
constexpr int32_t kSweepMaxSteps = 4096;

}  // namespace

void InstallFieldLink(const FieldLink* link) { gFieldLink = link != nullptr ? *link : FieldLink{}; }

vrx::Scene* FieldScene() { return gFieldLink.scene != nullptr ? gFieldLink.scene() : nullptr; }

bool FieldSceneFov(float* out) { return gFieldLink.sceneFov != nullptr && gFieldLink.sceneFov(out); }

vmath::Vector3 SweepFieldSphere(const vmath::Vector3& from, const vmath::Vector3& to, float radius, bool* hit) {
  *hit = false;
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr) return to;
  return scene->SweepSphere(from, to, radius, kCameraColliderGroups, hit, kSweepStepsPerRadius,
                            vrx::Scene::SweepFilter(), nullptr, kSweepMaxSteps);
}

}  // namespace tenvo::camera
