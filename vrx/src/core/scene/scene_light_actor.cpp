/*
 * Keeps renderer lights in step with the actors that own them. On update the base class brings the
 * transform up to date first, then the light takes its place or direction from the world matrix;
 * accumulation adds the light to the frame's light lists. For point and spot lights the shared
 * base holds the owning pointer and the derived class a typed copy of it, while the directional
 * actor owns its light directly.
 */
#include "core/scene/scene_light_actor.h"

#include "core/file/json/json_impl.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/scene/scene.h"
#include "core/graphics/camera.h"
#include "core/scene/scene_json.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// The actor and its light come together: without the light there is no actor.
template <typename ActorType>
Actor* CreateWithLight() {
  auto* actor = new ActorType();
  // A null actor leaves here as the null result; an actor without its light goes on to be deleted.
  if (actor == nullptr || actor->light != nullptr) return actor;
  delete actor;
  return nullptr;
}

}  // namespace

void LerpVector4x9(vmath::Vector4* out, const vmath::Vector4* a, const vmath::Vector4* b, float t) {
  // Each output is written after its own inputs are read, which lets `out` be `a`. With t = 0.25,
  // a component going from 2 to 6 gives 2 + 4 * 0.25 = 3.
  for (int i = 0; i < 9; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

void FadingLightActor::Update(float dt) {
  Actor::Update(dt);
  // After the base update, so that the light follows this step's world matrix and not the previous
  // one.
  PlaceLight();
  Scene* scene = GetScene();
  // Without a scene the light counts as active, and the update below gets -1 as its fade time.
  fadingLight_->SetActive(scene == nullptr || scene->IsActive());
  const Camera* camera = scene != nullptr ? scene->GetCamera() : nullptr;
  const vmath::Vector3 eye = camera != nullptr ? camera->eye : vmath::Vector3();
  fadingLight_->Update(dt, eye, scene != nullptr ? scene->GetLightFadeTime() : -1.0f);
}

bool FadingLightActor::Load(const JSON& object, SceneDataStream* stream) {
  Actor::Load(object, stream);
  fadingLight_->Load(object);
  // The transform and the colliders brought up to date now, as an update would.
  Actor::Update(0.0f);
  // The call above names the base update, so the light is placed here separately and its fade is
  // not stepped by a load.
  PlaceLight();
  return true;
}

bool FadingLightActor::Save(JSONImpl& writer) {
  const bool base = Actor::Save(writer);
  // The light's save stands first in the expression, so that a failed base save does not skip the
  // light's keys.
  return fadingLight_->Save(writer) && base;
}

// The cast copies the base's pointer, null included. The base destructor deletes the light, so
// this class must not.
PointLightActor::PointLightActor()
    : FadingLightActor(new PointLight()), light(static_cast<PointLight*>(GetFadingLight())) {}

Actor* PointLightActor::Create() { return CreateWithLight<PointLightActor>(); }

void PointLightActor::PlaceLight() { light->position = transform_.worldMatrix.GetTranslation(); }

void PointLightActor::Accumulate(SceneElementsAccumulator* accumulator) {
  if (accumulator != nullptr) accumulator->lights.pointLights.PushBack({light, 0});
}

SpotLightActor::SpotLightActor()
    : FadingLightActor(new SpotLight()), light(static_cast<SpotLight*>(GetFadingLight())) {}

Actor* SpotLightActor::Create() { return CreateWithLight<SpotLightActor>(); }

void SpotLightActor::PlaceLight() { light->matrix = RemoveScale(transform_.worldMatrix); }

void SpotLightActor::Accumulate(SceneElementsAccumulator* accumulator) {
  if (accumulator != nullptr) accumulator->lights.AddSpotLight(light);
}

DirectionalLightActor::DirectionalLightActor() : light(new DirectionalLight()) {}

Actor* DirectionalLightActor::Create() { return CreateWithLight<DirectionalLightActor>(); }

void DirectionalLightActor::Update(float dt) {
  Actor::Update(dt);
  light->direction = transform_.worldMatrix.col[2].GetXYZ();
}

void DirectionalLightActor::Accumulate(SceneElementsAccumulator* accumulator) {
  if (accumulator != nullptr) accumulator->lights.directionalLights.PushBack(light);
}

bool DirectionalLightActor::Load(const JSON& object, SceneDataStream* stream) {
  Actor::Load(object, stream);
  light->intensity = JSON::GetFloat(object, "intensity", 0.0f);
  light->color = vmath::Vector4(JSON::GetFloat(object, "r", 0.0f), JSON::GetFloat(object, "g", 0.0f),
                                JSON::GetFloat(object, "b", 0.0f), 1.0f);
  light->specularIntensity = JSON::GetFloat(object, "specular_intensity", light->specularIntensity);
  light->glossiness = JSON::GetFloat(object, "glossiness", light->glossiness);
  return true;
}

bool DirectionalLightActor::Save(JSONImpl& writer) {
  const bool base = Actor::Save(writer);
  int32_t failed = writer.WriteFloat("intensity", light->intensity);
  // Alpha is not written; loading sets it to 1.
  failed |= writer.WriteFloat("r", light->color.x);
  failed |= writer.WriteFloat("g", light->color.y);
  failed |= writer.WriteFloat("b", light->color.z);
  failed |= writer.WriteFloat("specular_intensity", light->specularIntensity);
  failed |= writer.WriteFloat("glossiness", light->glossiness);
  return base && failed == 0;
}

}  // namespace vrx
