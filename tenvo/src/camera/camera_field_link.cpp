#include "camera/camera_field_link.h"

#include "core/scene/scene.h"

namespace tenvo::camera {
namespace {

FieldLink gFieldLink;

constexpr int32_t kSweepMaxSteps = 4096;

}  // namespace

void InstallFieldLink(const FieldLink* link) { gFieldLink = link != nullptr ? *link : FieldLink{}; }

vrx::Scene* FieldScene() { return gFieldLink.scene != nullptr ? gFieldLink.scene() : nullptr; }

bool FieldSceneFov(float* out) { return gFieldLink.sceneFov != nullptr && gFieldLink.sceneFov(out); }

vmath::Vector3 SweepFieldSphere(const vmath::Vector3& from, const vmath::Vector3& to, float radius, bool* hit,
                                uint32_t groups, uint32_t stepsPerRadius) {
  *hit = false;
  vrx::Scene* scene = FieldScene();
  if (scene == nullptr) return to;
  return scene->SweepSphere(from, to, radius, groups, hit, stepsPerRadius,
                            vrx::Scene::SweepFilter(), nullptr, kSweepMaxSteps);
}

}  // namespace tenvo::camera
