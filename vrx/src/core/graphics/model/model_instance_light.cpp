// The lights hung on a model instance's nodes.
#include "core/graphics/model/dag_node.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"

namespace vrx {

// Keeps lights in step with their nodes: Update places a light in the world and then runs the
// light's own update, the destructor frees the light, and AddLight tells whether the instance took
// the record.
ModelLight::~ModelLight() { delete light; }

void ModelLight::Update(float dt, const vmath::Vector3& eye, bool active, float fadeTime) {
  if (!enabled || light == nullptr || light->IsDisabled()) return;
  light->SetActive(active);
  // Without a node the offset is taken straight as a world position.
  const vmath::Matrix4& world = node != nullptr ? node->transform.worldMatrix : vmath::Matrix4::Identity();
  if (light->GetType() == kLightPoint) {
    static_cast<PointLight*>(light)->position = (world * vmath::Vector4(offset, 1.0f)).GetXYZ();
  } else if (light->GetType() == kLightSpot) {
    static_cast<SpotLight*>(light)->matrix =
        world * vmath::Matrix4::Translation(offset) * vmath::Matrix4::RotationZYX(rotation);
  }
  light->Update(dt, eye, fadeTime);
}

bool ModelInstance::AddLight(ModelLight* light) {
  const uint64_t before = lights_.GetCount();
  return light != nullptr && lights_.Add(light) != before;
}

}  // namespace vrx
