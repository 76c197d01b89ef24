// How a chara is seen and drawn: the distance and near-camera fades with view culling, the
// occlusion queries read a few frames late, and the hand-over of the model, its lights, sphere and
// attach objects to the frame with the per-mesh shader values.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "core/app/framework.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/script/script_value.h"
#include "scenario/scenario_flags.h"
#include "chara/model/chara_sphere_feedback.h"

namespace tenvo::chara {
namespace {

// While set, the fades jump instead of easing and the shader fade range is off.
constexpr uint32_t kScenarioFlagNoFades = 20;
// The global work holding the system's near-fade scale (a script value).
constexpr uint32_t kGlobalWorkNearFadeScale = 181;
constexpr float kFadeRate = 4.0f;
constexpr float kNearRadiusEvent = 0.1f;
constexpr float kNearRadiusDefault = 0.3f;
// Near-fade mode 2 with the model's centre in the camera's collision.
constexpr float kNearRadiusInCollision = 2.0f;
constexpr float kNearDistanceInCollision = 1.0f;
// The field camera's flag of its first-person view, and the modes of its record in which the NPC
// it follows stays drawn.
constexpr uint32_t kFieldCameraFirstPerson = 0x400;
constexpr int32_t kCameraModesShowingFollowed[] = {0, 20, 21};
constexpr float kFadeRangeEpsilon = 1.1920929e-7f;

float Approach(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// The distance from a point to a box; 0 inside.
float DistanceToBox(const vmath::Vector3& point, const vmath::Vector3& min, const vmath::Vector3& max) {
  const float dx = std::max({min.x - point.x, 0.0f, point.x - max.x});
  const float dy = std::max({min.y - point.y, 0.0f, point.y - max.y});
  const float dz = std::max({min.z - point.z, 0.0f, point.z - max.z});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

uint32_t MeshShaderHash(const vrx::MeshInstance& mesh, uint32_t wanted) {
  for (const vrx::MeshPartInstance* part : mesh.GetPartInstances()) {
    const vrx::MaterialInstance* material = part != nullptr ? part->GetMaterialInstance() : nullptr;
    const vrx::Material* source = material != nullptr ? material->GetMaterial() : nullptr;
    if (source != nullptr && source->GetTechniqueHash() == wanted) return wanted;
  }
  return 0;
}

uint32_t FirstMaterialFlags(const vrx::MeshInstance& mesh) {
  if (mesh.GetPartInstances().IsEmpty() || mesh.GetPartInstances()[0] == nullptr) return 0;
  const vrx::MaterialInstance* material = mesh.GetPartInstances()[0]->GetMaterialInstance();
  return material != nullptr ? material->GetInstanceFlags() : 0;
}

// The half-angle quaternion about one axis.
vmath::Quat TurnAbout(const vmath::Vector3& axis, float angle) {
  const float s = std::sin(angle * 0.5f);
  return vmath::Quat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// What every mesh instance of a chara model takes for a frame.
struct MeshParams {
  vmath::Vector4 color;     // alpha before the model's own
  vmath::Vector4 shadingA;  // fade near, fade scale, tween A, mixed weight
  vmath::Vector3 direction;
  vmath::Vector3 shadingDirection;
  float tweenB;
};

// The model and each of its level-of-detail models, the alpha times that model's blend.
void WriteMeshParams(vrx::ModelInstance& instance, const MeshParams& params) {
  const vmath::Vector4& color = params.color;
  for (vrx::MeshInstance* mesh : instance.GetMeshInstances()) {
    if (mesh == nullptr) continue;
    mesh->color = vmath::Vector4(color.x, color.y, color.z, color.w * instance.GetLODBlend());
    if (MeshShaderHash(*mesh, AttachObject::kShaderMap) != 0) {
      mesh->shadingA = vmath::Vector4(-1.0f, 1.0f, 0.0f, 0.0f);
      continue;
    }
    const float flag = static_cast<float>(FirstMaterialFlags(*mesh) & 0x1u);
    const vmath::Vector3& light = params.shadingDirection;
    mesh->addColor = vmath::Vector4(flag, light.x, light.y, light.z);
    mesh->shadingA = params.shadingA;
    mesh->shadingB = MeshShaderHash(*mesh, AttachObject::kShaderMonster) != 0
                         ? vmath::Vector3(params.tweenB, params.tweenB, params.tweenB)
                         : params.direction;
  }
  for (vrx::ModelInstance* lod : instance.GetLODInstances()) {
    if (lod != nullptr) WriteMeshParams(*lod, params);
  }
}

// The model's world box; a model whose meshes give none stands for the point `where`.
void ModelBox(const vrx::ModelInstance& model, const vmath::Vector3& where, vmath::Vector3* min, vmath::Vector3* max) {
  const vmath::Vector3& low = model.boundsMin;
  const vmath::Vector3& high = model.boundsMax;
  const bool empty = !(low.x <= high.x && low.y <= high.y && low.z <= high.z);
  *min = empty ? where : low;
  *max = empty ? where : high;
}

// Whether a sphere (centre, radius) reaches the inside of all six planes (a, b, c, d; inside where
// a x + b y + c z + d >= 0).
bool IsInsidePlanes(const vmath::Vector4* planes, const vmath::Vector4& sphere) {
  for (int i = 0; i < 6; ++i) {
    const vmath::Vector4& p = planes[i];
    if (p.x * sphere.x + p.y * sphere.y + p.z * sphere.z + p.w < -sphere.w) return false;
  }
  return true;
}

// The system's near-fade scale; 1 while no script manager keeps the global work.
float NearFadeScale() {
  if (!scenario::IsAvailable()) return 1.0f;
  return vrx::script::Value(scenario::GetGlobalWork(kGlobalWorkNearFadeScale)).AsFloat();
}

float FrameTime() {
  const vrx::Framework* framework = vrx::Framework::GetInstance();
  return framework != nullptr ? framework->deltaTime : 0.0f;
}

}  // namespace

void Actor::UpdateVisibility(float dt) {
  const float c = kFadeRate * dt;
  // 1.
  if (kind == kCharaKindSubChara || (charaFlags & (CharaFlags::kNoDraw | CharaFlags::kNoFade)) != 0) {
    nearFade = 1.0f;
    distanceFade = 1.0f;
    culled = false;
    return;
  }
  const camera::Manager* cameras = camera::Manager::GetInstance();
  const vrx::Camera* camera = cameras != nullptr ? &cameras->camera : nullptr;
  const FieldLink& field = GetFieldLink();
  FieldCameraView view;
  const bool fieldCamera = field.fieldCamera != nullptr && field.fieldCamera(&view);
  // 2. Seen within the distance the chara is loaded within.
  vmath::Vector3 where = transform_.position;
  const vrx::DAGNode* root = modelInstance != nullptr ? modelInstance->GetRoot() : nullptr;
  if ((attachedToChara || parentTransform != nullptr) && root != nullptr) where = root->transform.worldMatrix.GetTranslation();
  const float distance = camera != nullptr ? vmath::Length(where - camera->eye) : 0.0f;
  distanceFade = Approach(distanceFade, distance > GetDelayLoadDistance() ? 0.0f : 1.0f, c);
  // 3. The near fade keeps the camera from looking through the model.
  const bool jump = scenario::GetFlag(kScenarioFlagNoFades);
  if (distanceFade > 0.0f && camera != nullptr && modelInstance != nullptr) {
    const int32_t mode = field.eventMode != nullptr ? field.eventMode() : 0;
    float radius = nearFadeRadius > 0.0f ? nearFadeRadius : kNearRadiusDefault;
    if (mode == 1 || mode == 3) radius = kNearRadiusEvent;
    // In the first-person view only the player, the doubles and the menu figures fade.
    if (fieldCamera && (view.controlFlags & kFieldCameraFirstPerson) != 0 && kind != kCharaKindPlayer &&
        kind != kCharaKindSubChara && kind != kCharaKindMenu) {
      radius = 0.0f;
    }
    if (kind != kCharaKindPlayer || mode == 1) radius *= NearFadeScale();
    if (nearFadeMode == 1) radius = vmath::Length(camera->target - camera->eye);
    vmath::Vector3 low;
    vmath::Vector3 high;
    ModelBox(*modelInstance, transform_.position, &low, &high);
    float inside = DistanceToBox(camera->eye, low, high);
    // A chara standing in the camera's collision fades out whatever the distance.
    if (nearFadeMode == 2 && camera::TouchesFieldCollision((low + high) * 0.5f, camera->nearClip)) {
      radius = kNearRadiusInCollision;
      inside = kNearDistanceInCollision;
    }
    if (radius >= inside) {
      nearFade = jump || camera->nearClip >= inside ? 0.0f : std::max(nearFade - c, 0.0f);
    } else {
      nearFade = jump ? 1.0f : std::min(nearFade + c, 1.0f);
    }
  }
  // 4. Faded out, or outside the view: the field's extra view box while it is active, else the
  // camera's frustum.
  if (nearFade * distanceFade * colorLayers.alphaTween.current <= 0.0f) {
    culled = true;
  } else if (camera != nullptr && modelInstance != nullptr) {
    vmath::Vector3 low;
    vmath::Vector3 high;
    ModelBox(*modelInstance, transform_.position, &low, &high);
    const vmath::Vector4 sphere((low + high) * 0.5f, vmath::Length(high - low) * 0.5f);
    vmath::Vector4 box[6];
    if (field.extraViewBox != nullptr && field.extraViewBox(box)) {
      culled = !IsInsidePlanes(box, sphere);
    } else {
      culled = !camera->IsSphereVisible(sphere);
    }
  } else {
    culled = false;
  }
  // An NPC the field camera looks from would fill the view.
  if (kind == kCharaKindNpc && fieldCamera && view.target == this &&
      std::find(std::begin(kCameraModesShowingFollowed), std::end(kCameraModesShowingFollowed), view.mode) ==
          std::end(kCameraModesShowingFollowed)) {
    culled = true;
  }
  // 5. A chara riding on this one is never seen more than its holder.
  for (AttachObject* object : attachObjects) {
    Actor* rider = object != nullptr ? object->attachedChara : nullptr;
    if (rider == nullptr || !rider->loaded.load()) continue;
    rider->UpdateVisibility(dt);
    rider->nearFade = std::min(rider->nearFade, nearFade);
    rider->distanceFade = std::min(rider->distanceFade, distanceFade);
    rider->culled = rider->culled || culled;
  }
}

void Actor::UpdatePointLight(float s) {
  vrx::PointLight& light = pointLight.light;
  // A fade writes the light while it runs; a finished one leaves what it (or a jump) wrote.
  auto fade = [s](vrx::Tween<float>& tween, float* field) {
    if (tween.IsFinished()) return;
    tween.Update(s);
    *field = tween.current;
  };
  fade(pointLight.intensityTween, &light.intensity);
  fade(pointLight.scatterTween, &light.scatterIntensity);
  if (!pointLight.radiusTween.IsFinished()) {
    // The radius in use goes with its base.
    fade(pointLight.radiusTween, &light.radius);
    light.animatedRadius = light.radius;
  }
  light.position = (transform_.worldMatrix * vmath::Vector4(pointLight.offset, 1.0f)).GetXYZ();
  light.color = pointLight.color;
  light.SetActive(true);
  const camera::Manager* cameras = camera::Manager::GetInstance();
  light.Update(s, cameras != nullptr ? cameras->camera.eye : light.position, -1.0f);
}

void Actor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  if (accumulator == nullptr || !loaded.load() || modelInstance == nullptr) return;
  // 1.
  if (!attachedToChara) UpdateVisibility(FrameTime());
  const float alpha = nearFade * distanceFade * colorLayers.alphaTween.current;
  if (alpha <= 0.0f || culled) return;
  // 2. Results come back frames late: a pending query leaves the last decision standing.
  const DrawLink& draw = GetDrawLink();
  if ((charaFlags & (CharaFlags::kNoFade | CharaFlags::kAlwaysUpdateModel)) != 0) {
    occlusionQuery = 0xFFFFFFFFu;
    occluded = false;
  } else if (draw.trackOcclusion != nullptr) {
    vmath::Vector3 low;
    vmath::Vector3 high;
    ModelBox(*modelInstance, transform_.position, &low, &high);
    draw.trackOcclusion(accumulator, &occlusionQuery, &occluded, low, high);
  }
  if (occluded) return;
  // 3.
  vmath::Vector3 shadingDirection(0.0f, -1.0f, 0.0f);
  InteractionSphereFeedback* spheres = nullptr;
  uint8_t* alternatePass = nullptr;
  if (draw.frameInputs == nullptr || !draw.frameInputs(accumulator, &shadingDirection, &spheres, &alternatePass)) {
    spheres = nullptr;
    alternatePass = nullptr;
  }
  const vmath::Vector3& tint = colorLayers.tint;
  ApplyMaterialParams(vmath::Vector4(tint.x, tint.y, tint.z, alpha), colorLayers.mixedColor, colorLayers.mixedWeight,
                      shadingDirection);
  // 4.
  ApplyPartSet();
  // 5.
  if (pointLightEnabled) accumulator->lights.pointLights.PushBack({&pointLight.light, 0.0f, 0});
  accumulator->lights.AddModelLights(*modelInstance);
  // 6.
  if (accumulator->meshBatch != nullptr) accumulator->meshBatch->AddModelInstance(modelInstance);
  // 7.
  if (spheres != nullptr && (kind == kCharaKindPlayer || kind == kCharaKindPartyMember)) {
    interactionSphere.Submit(*spheres);
  }
  bool alternate = materialTweenA.current > 0.0f;
  for (AttachObject* object : attachObjects) {
    if (object != nullptr) alternate = object->Accumulate(*accumulator, shadingDirection) || alternate;
  }
  if (alternate && alternatePass != nullptr) *alternatePass = 1;
}

vmath::Quat Actor::GetMaterialDirectionTurn() const {
  const vrx::Vector2 angles = materialDirectionAngles.current;
  return TurnAbout(vmath::Vector3(0.0f, 1.0f, 0.0f), angles.y) * TurnAbout(vmath::Vector3(1.0f, 0.0f, 0.0f), angles.x);
}

void Actor::ApplyMaterialParams(const vmath::Vector4& color, const vmath::Vector3& mixedColor, float mixedWeight,
                                const vmath::Vector3& shadingDirection) {
  if (modelInstance == nullptr) return;
  float fadeNear = -1.0f;
  float fadeScale = 1.0f;
  if (!scenario::GetFlag(kScenarioFlagNoFades) && fadeRange[0] >= 0.0f && fadeRange[1] >= 0.0f &&
      std::fabs(fadeRange[1] - fadeRange[0]) > kFadeRangeEpsilon) {
    fadeNear = fadeRange[0];
    fadeScale = 1.0f / (fadeRange[1] - fadeRange[0]);
  }
  const vmath::Vector3 direction = vmath::Rotate(GetMaterialDirectionTurn(), mixedColor);
  const MeshParams params{color, vmath::Vector4(fadeNear, fadeScale, materialTweenA.current, mixedWeight), direction,
                          shadingDirection, materialTweenB.current};
  WriteMeshParams(*modelInstance, params);
}

}  // namespace tenvo::chara
