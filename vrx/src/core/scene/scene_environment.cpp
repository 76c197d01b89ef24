/*
 * Loads and saves a scene's environments and works out the one lighting and fog state shown on
 * screen. Each scene lists its environments and points at a current one; the root scene also owns
 * an output and two working environments for blending. A change gathers the current environments
 * from the outermost scene down to the shown one into the blend target, then either copies that to
 * the output or snapshots the output and interpolates over time. UpdateEnvironmentBlend advances
 * this and passes the output's ambient colour to the effects manager. Cubemaps belong to the
 * environment that loaded them, while copies merely borrow the pointer.
 */
#include "core/scene/scene_environment.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/render_device.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_json.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// Takes the pointer by reference so that it ends up null even when the cache no longer exists.
void ReleaseToCache(Texture*& texture) {
  if (texture == nullptr) return;
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(texture);
  texture = nullptr;
}

// t is not clamped here; callers keep it within 0 to 1. From 2 to 10 at t = 0.25 the result is 4.
template <typename T>
T Lerp(const T& a, const T& b, float t) {
  return a + (b - a) * t;
}

// The w component is not written; a colour that needs its alpha saved writes it separately, as the
// effect ambient colour does.
int32_t WriteColor3(JSONImpl& writer, const char* r, const char* g, const char* b, const vmath::Vector4& color) {
  return writer.WriteFloat(r, color.x) | writer.WriteFloat(g, color.y) | writer.WriteFloat(b, color.z);
}

}  // namespace

SceneEnvironment::~SceneEnvironment() {
  // An environment that got its cubemap through CopyLighting or LerpLighting does not hold it and
  // must not release it.
  if (holdsCubemap) ReleaseToCache(globalCubemap);
}

// A set flag means the destination keeps what it has. That is how a child scene's environment lets
// the enclosing scene's values, already in the destination, show through.
void SceneEnvironment::CopyLighting(SceneEnvironment* dest, const SceneEnvironment* src, uint32_t flags) {
  if ((flags & kEnvironmentInheritLighting) == 0) {
    dest->shadowColor = src->shadowColor;
    dest->shadowEdgeColor = src->shadowEdgeColor;
    dest->vfxAmbientColor = src->vfxAmbientColor;
    // Just the pointer is copied and holdsCubemap stays unchanged, so the source has to keep the
    // texture alive while the copy is in use.
    dest->globalCubemap = src->globalCubemap;
    for (uint32_t i = 0; i < kEnvironmentShCount; ++i) dest->sh[i] = src->sh[i];
    dest->sun.light->color = src->sun.light->color;
    dest->sun.light->intensity = src->sun.light->intensity;
    dest->sun.light->specularIntensity = src->sun.light->specularIntensity;
    dest->sun.light->glossiness = src->sun.light->glossiness;
    dest->shadowBias = src->shadowBias;
    dest->shadowBias2 = src->shadowBias2;
  }
  // The sun's direction has its own flag, so a scene can inherit the colours and still turn the
  // sun, or the reverse.
  if ((flags & kEnvironmentInheritSunDirection) == 0) {
    *dest->sun.GetTransform() = *const_cast<DirectionalLightActor&>(src->sun).GetTransform();
    dest->sun.Update(0.0f);
  }
}

void SceneEnvironment::LerpLighting(SceneEnvironment* out, const SceneEnvironment* from, const SceneEnvironment* to,
                                    float t, uint32_t flags) {
  if ((flags & kEnvironmentInheritLighting) == 0) {
    out->shadowColor = Lerp(from->shadowColor, to->shadowColor, t);
    out->shadowEdgeColor = Lerp(from->shadowEdgeColor, to->shadowEdgeColor, t);
    out->vfxAmbientColor = Lerp(from->vfxAmbientColor, to->vfxAmbientColor, t);
    LerpVector4x9(out->sh, from->sh, to->sh, t);
    DirectionalLight& sun = *out->sun.light;
    sun.color = Lerp(from->sun.light->color, to->sun.light->color, t);
    sun.intensity = Lerp(from->sun.light->intensity, to->sun.light->intensity, t);
    sun.specularIntensity = Lerp(from->sun.light->specularIntensity, to->sun.light->specularIntensity, t);
    sun.glossiness = Lerp(from->sun.light->glossiness, to->sun.light->glossiness, t);
    // The cubemap and the two biases are not interpolated: they switch to the target's values on
    // the first blend step.
    out->globalCubemap = to->globalCubemap;
    out->shadowBias = to->shadowBias;
    out->shadowBias2 = to->shadowBias2;
  }
  if ((flags & kEnvironmentInheritSunDirection) == 0) {
    Transform* transform = out->sun.GetTransform();
    const vmath::Quat a = const_cast<DirectionalLightActor&>(from->sun).GetTransform()->rotation;
    const vmath::Quat b = const_cast<DirectionalLightActor&>(to->sun).GetTransform()->rotation;
    // Slerp turns the sun along the arc between the two rotations, and normalizing removes
    // rounding drift from the unit quaternion.
    transform->rotation = vmath::Normalize(vmath::Slerp(t, a, b));
    // Only the quaternion was written, so the Euler angles no longer match it. SaveEnvironment
    // checks this flag and derives the angles from the rotation when it is clear.
    transform->eulerValid = false;
    out->sun.Update(0.0f);
  }
}

void SceneEnvironment::CopyFog(SceneEnvironment* dest, const SceneEnvironment* src) {
  dest->fogColor = src->fogColor;
  dest->fogNear = src->fogNear;
  dest->fogFar = src->fogFar;
  dest->fogIntensity = src->fogIntensity;
  dest->inheritParentFog = src->inheritParentFog;
}

// Makes the held texture match globalCubemapName. The old one is given back first, and
// holdsCubemap is set only after a successful load, so an empty name or a failed load leaves
// nothing to release later.
void SceneEnvironment::ReloadCubemap() {
  if (holdsCubemap) ReleaseToCache(globalCubemap);
  globalCubemap = nullptr;
  holdsCubemap = false;
  if (globalCubemapName.IsEmpty()) return;
  ResourceCache* cache = ResourceCache::GetInstance();
  globalCubemap = cache != nullptr ? cache->LoadTexture(globalCubemapName.CStr(), 0) : nullptr;
  holdsCubemap = globalCubemap != nullptr;
}

void Scene::SetupEnvironments() {
  if (SceneEnvironment* environment = CreateEnvironment()) {
    const uint64_t count = environments_.GetCount();
    // A PushBack result equal to the old count means the list did not take the environment, which
    // would otherwise have no owner.
    if (environments_.PushBack(environment) == count) delete environment;
  }
  currentEnvironment_ = environments_.IsEmpty() ? nullptr : environments_[0];
  // Only the root scene shows anything, so only it gets the output and the blend pair. The null
  // check keeps an existing set from being replaced on a repeated call.
  if (IsRoot() && outputEnvironment_ == nullptr) {
    outputEnvironment_ = CreateEnvironment();
    blendSource_ = CreateEnvironment();
    blendTarget_ = CreateEnvironment();
  }
}

void Scene::ReleaseEnvironments() {
  // The frame being drawn may still read the output and the cubemaps it points at, which the
  // listed environments hold: all of them go through the deferred release.
  for (SceneEnvironment* environment : environments_) ReleaseGraphicsResource(environment);
  environments_.RemoveAll();
  // It pointed at one of the environments just released.
  currentEnvironment_ = nullptr;
  if (outputEnvironment_ != nullptr) ReleaseGraphicsResource(outputEnvironment_);
  // Cleared so that a later SetupEnvironments creates the output and the blend pair anew.
  outputEnvironment_ = nullptr;
  delete blendSource_;
  delete blendTarget_;
  blendSource_ = nullptr;
  blendTarget_ = nullptr;
  lightFadeTime_ = -1.0f;
  blendElapsed_ = 0.0f;
}

SceneEnvironment* Scene::CreateEnvironment() {
  auto* environment = new (std::nothrow) SceneEnvironment();
  // The copying, blending, loading and saving code uses sun.light without a null check, so an
  // environment without its light is discarded here and callers see a plain null.
  if (environment != nullptr && environment->sun.light == nullptr) {
    delete environment;
    return nullptr;
  }
  return environment;
}

// Both sections are optional, and a missing one leaves its fields untouched. Inside a section that
// is present, most missing keys overwrite the field with the default given here. The result is
// true even when neither section exists.
bool Scene::LoadEnvironment(const JSON& element, SceneEnvironment* environment) {
  JSON lighting;
  if (FindSceneMember(element, "Lighting", kJSONTypeObject, &lighting)) {
    environment->inheritFlags = static_cast<uint32_t>(JSON::GetInt(lighting, "inherit_flags", 0));
    VRX_LOG(0, "Create Global Cubemap");
    // A missing name keeps the earlier one, and the reload below then runs with that.
    if (const char* name = FindSceneString(lighting, "global_cubemap")) environment->globalCubemapName = name;
    environment->ReloadCubemap();
    JSON sh;
    // The coefficients are taken only as a full set; an array of another length leaves the present
    // ones in place.
    if (FindSceneMember(lighting, "sh", kJSONTypeArray, &sh) && sh.impl->GetCount(sh) == kEnvironmentShCount) {
      for (uint32_t i = 0; i < kEnvironmentShCount; ++i) {
        const JSON c = sh.impl->GetElement(sh, i);
        environment->sh[i] = vmath::Vector4(JSON::GetFloat(c, "r", 0.0f), JSON::GetFloat(c, "g", 0.0f),
                                            JSON::GetFloat(c, "b", 0.0f), JSON::GetFloat(c, "a", 0.0f));
      }
    }
    Transform* sunTransform = environment->sun.GetTransform();
    JSON rotation;
    vmath::Vector3 degrees;
    if (FindSceneMember(lighting, "rotation", kJSONTypeObject, &rotation)) {
      degrees = vmath::Vector3(JSON::GetFloat(rotation, "x", 0.0f), JSON::GetFloat(rotation, "y", 0.0f),
                               JSON::GetFloat(rotation, "z", 0.0f));
    }
    // The file holds degrees, the transform radians: 90 becomes about 1.5708. The angles and the
    // quaternion are set together, which is what allows eulerValid to be true.
    sunTransform->eulerAngles = degrees * kDegreesToRadians;
    sunTransform->rotation = MakeQuaternionFromEuler(sunTransform->eulerAngles, sunTransform->rotationOrder);
    sunTransform->eulerValid = true;
    DirectionalLight& sun = *environment->sun.light;
    sun.intensity = JSON::GetFloat(lighting, "intensity", 0.0f);
    sun.color = vmath::Vector4(JSON::GetFloat(lighting, "r", 0.0f), JSON::GetFloat(lighting, "g", 0.0f),
                               JSON::GetFloat(lighting, "b", 0.0f), 1.0f);
    sun.specularIntensity = JSON::GetFloat(lighting, "specular_intensity", 0.0f);
    sun.glossiness = JSON::GetFloat(lighting, "glossiness", 0.0f);
    // Runs after the rotation and the light's values are in place, so the sun actor works from the
    // new ones.
    environment->sun.Update(0.0f);
    environment->shadowColor =
        vmath::Vector4(JSON::GetFloat(lighting, "shadow_color_r", 0.0f), JSON::GetFloat(lighting, "shadow_color_g", 0.0f),
                       JSON::GetFloat(lighting, "shadow_color_b", 0.0f), 1.0f);
    environment->shadowEdgeColor = vmath::Vector3(JSON::GetFloat(lighting, "shadow_edge_color_r", 0.0f),
                                                  JSON::GetFloat(lighting, "shadow_edge_color_g", 0.0f),
                                                  JSON::GetFloat(lighting, "shadow_edge_color_b", 0.0f));
    // These default to 1, unlike the other colours, so a file without them leaves effects at full
    // ambient instead of black.
    environment->vfxAmbientColor = vmath::Vector4(
        JSON::GetFloat(lighting, "vfx_amb_color_r", 1.0f), JSON::GetFloat(lighting, "vfx_amb_color_g", 1.0f),
        JSON::GetFloat(lighting, "vfx_amb_color_b", 1.0f), JSON::GetFloat(lighting, "vfx_amb_color_a", 1.0f));
    environment->shadowBias = JSON::GetInt(lighting, "shadowbias", 0);
    environment->shadowBias2 = JSON::GetInt(lighting, "shadowbias2", 0);
  }
  JSON fog;
  if (FindSceneMember(element, "Fog", kJSONTypeObject, &fog)) {
    environment->inheritParentFog = JSON::GetBool(fog, "inherit_parent_map", false);
    environment->fogColor = vmath::Vector4(JSON::GetFloat(fog, "color_r", 0.0f), JSON::GetFloat(fog, "color_g", 0.0f),
                                           JSON::GetFloat(fog, "color_b", 0.0f), 1.0f);
    environment->fogNear = JSON::GetFloat(fog, "near", 0.0f);
    environment->fogFar = JSON::GetFloat(fog, "far", 0.0f);
    environment->fogIntensity = JSON::GetFloat(fog, "intensity", 0.0f);
  }
  return true;
}

// Writes the keys LoadEnvironment reads. Error codes are OR-ed, so a failure does not cut the
// output short but makes the result false.
bool Scene::SaveEnvironment(JSONImpl& writer, SceneEnvironment* environment) {
  int32_t failed = writer.BeginObject("Lighting");
  failed |= writer.WriteInt("inherit_flags", static_cast<int32_t>(environment->inheritFlags));
  failed |= writer.WriteString("global_cubemap", environment->globalCubemapName.CStr());
  failed |= writer.BeginArray("sh");
  for (const vmath::Vector4& c : environment->sh) {
    failed |= writer.BeginObject(nullptr);
    failed |= writer.WriteFloat("r", c.x) | writer.WriteFloat("g", c.y) | writer.WriteFloat("b", c.z) |
              writer.WriteFloat("a", c.w);
    failed |= writer.EndObject();
  }
  failed |= writer.EndArray();
  const Transform* sunTransform = environment->sun.GetTransform();
  // Valid Euler angles are saved as they are. Going through the quaternion could give other angles
  // for the same rotation, so that is done only when they are out of date.
  const vmath::Vector3 radians = sunTransform->eulerValid
                                     ? sunTransform->eulerAngles
                                     : math::EulerFromQuaternion(sunTransform->rotation, sunTransform->rotationOrder);
  failed |= writer.BeginObject("rotation");
  failed |= writer.WriteFloat("x", radians.x * kRadiansToDegrees) | writer.WriteFloat("y", radians.y * kRadiansToDegrees) |
            writer.WriteFloat("z", radians.z * kRadiansToDegrees);
  failed |= writer.EndObject();
  const DirectionalLight& sun = *environment->sun.light;
  failed |= writer.WriteFloat("intensity", sun.intensity);
  failed |= WriteColor3(writer, "r", "g", "b", sun.color);
  failed |= writer.WriteFloat("specular_intensity", sun.specularIntensity);
  failed |= writer.WriteFloat("glossiness", sun.glossiness);
  failed |= WriteColor3(writer, "shadow_color_r", "shadow_color_g", "shadow_color_b", environment->shadowColor);
  // The edge colour has three components; the added w of 0 merely fits the parameter type and is
  // not written.
  failed |= WriteColor3(writer, "shadow_edge_color_r", "shadow_edge_color_g", "shadow_edge_color_b",
                        vmath::Vector4(environment->shadowEdgeColor, 0.0f));
  failed |= WriteColor3(writer, "vfx_amb_color_r", "vfx_amb_color_g", "vfx_amb_color_b", environment->vfxAmbientColor);
  failed |= writer.WriteFloat("vfx_amb_color_a", environment->vfxAmbientColor.w);
  failed |= writer.WriteInt("shadowbias", environment->shadowBias);
  failed |= writer.WriteInt("shadowbias2", environment->shadowBias2);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Fog");
  failed |= writer.WriteBool("inherit_parent_map", environment->inheritParentFog);
  failed |= WriteColor3(writer, "color_r", "color_g", "color_b", environment->fogColor);
  failed |= writer.WriteFloat("near", environment->fogNear) | writer.WriteFloat("far", environment->fogFar) |
            writer.WriteFloat("intensity", environment->fogIntensity);
  failed |= writer.EndObject();
  return failed == 0;
}

// Lays this scene's current environment over what `out` already holds. The root has nothing above
// it, so its inherit settings are ignored and everything is copied. A child that inherits lighting
// but not the sun direction leaves the colours from above in place and writes only its own
// direction.
void Scene::InheritEnvironment(SceneEnvironment* out) {
  const SceneEnvironment* current = currentEnvironment_;
  if (current == nullptr || out == nullptr) return;
  const bool root = IsRoot();
  if (root || !current->inheritParentFog) SceneEnvironment::CopyFog(out, current);
  SceneEnvironment::CopyLighting(out, current, root ? 0 : current->inheritFlags);
}

void Scene::OnEnvironmentChanged(uint32_t id) {
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) actors_[i]->ApplyEnvironmentVisibility(id);
  // The zero time makes the change immediate. For a child scene the call returns at once, because
  // only the root has an output.
  BlendToShownScene(0.0f);
}

void Scene::BlendToShownScene(float time) {
  if (!IsRoot() || blendTarget_ == nullptr) return;
  // Without an active scene the root itself is shown.
  Scene* shown = activeScene_ != nullptr ? activeScene_ : this;
  // The target is rebuilt from the whole chain before blending starts, so it reflects the
  // environments that are current now.
  shown->ApplyEnvironmentChain(blendTarget_);
  StartEnvironmentBlending(outputEnvironment_, blendSource_, blendTarget_, shown, time);
}

void Scene::StartEnvironmentBlending(SceneEnvironment* out, SceneEnvironment* from, const SceneEnvironment* to,
                                     const Scene*, float time) {
  if (!IsRoot() || out == nullptr || from == nullptr || to == nullptr) return;
  blendElapsed_ = 0.0f;
  blendDuration_ = time;
  // With a time of zero the elapsed time is not below the duration, so UpdateEnvironmentBlend does
  // no interpolation and the output has to be filled here.
  if (time <= 0.0f) {
    SceneEnvironment::CopyLighting(out, to, 0);
    SceneEnvironment::CopyFog(out, to);
  } else {
    // The start point is a snapshot of the present output, not the previous target. A blend begun
    // halfway through another one therefore continues from the mixed state without a jump.
    SceneEnvironment::CopyLighting(from, out, 0);
    SceneEnvironment::CopyFog(from, out);
  }
}

void Scene::LerpEnvironment(SceneEnvironment* out, const SceneEnvironment* from, const SceneEnvironment* to,
                            float t) {
  if (!IsRoot() || out == nullptr || from == nullptr || to == nullptr) return;
  // The target's flags decide what is interpolated; fields they mark as inherited stay as they are
  // in `out`, and the same goes for the fog below.
  SceneEnvironment::LerpLighting(out, from, to, t, to->inheritFlags);
  if (to->inheritParentFog) return;
  out->fogColor = Lerp(from->fogColor, to->fogColor, t);
  out->fogNear = Lerp(from->fogNear, to->fogNear, t);
  out->fogFar = Lerp(from->fogFar, to->fogFar, t);
  out->fogIntensity = Lerp(from->fogIntensity, to->fogIntensity, t);
}

bool Scene::SetEnvironment(uint32_t id) {
  SceneEnvironment* found = FindEnvironment(id);
  if (found == nullptr) {
    // A child scene keeps the environment it has.
    if (IsRoot()) VRX_LOG(3, "シーンに存在しない環境を設定しようとしています(%d)", static_cast<int32_t>(id));
    return false;
  }
  currentEnvironment_ = found;
  // The children switch first, so that the chain rebuilt by OnEnvironmentChanged already sees
  // their new current environments. A child without its own entry for the id finds the one of an
  // enclosing scene.
  for (uint64_t i = 0; i < childScenes_.GetCount(); ++i) childScenes_[i]->SetEnvironment(id);
  OnEnvironmentChanged(id);
  return true;
}

// Searches this scene and then outwards, so the nearest match wins: with id 3 in both a child and
// the root, the child gets its own. The result remains the property of the scene that lists it.
SceneEnvironment* Scene::FindEnvironment(uint32_t id) {
  for (Scene* scene = this; scene != nullptr; scene = scene->GetEnclosingScene()) {
    for (SceneEnvironment* environment : scene->environments_) {
      if (environment->id == id) return environment;
    }
  }
  return nullptr;
}

bool Scene::SetActiveScene(Scene* scene, float time) {
  // Choosing the scene that is already active returns false and leaves a running blend
  // undisturbed.
  if (!IsRoot() || scene == nullptr || scene == activeScene_) return false;
  activeScene_ = scene;
  const uint32_t id = currentEnvironment_ != nullptr ? currentEnvironment_->id : 0;
  // A missing environment is merely logged; the scene still becomes active and is blended in with
  // whatever environment is current in it.
  if (scene->FindEnvironment(id) == nullptr) {
    VRX_LOG(2, "シーンに存在しない環境を設定しようとしています(%d)", static_cast<int32_t>(id));
  }
  BlendToShownScene(time);
  return true;
}

Scene* Scene::GetEnclosingScene() const {
  return childSceneNode_ != nullptr ? childSceneNode_->GetOwnerScene() : nullptr;
}

// Fills the array from the nearest enclosing scene outwards and stops at kMaxEnclosingScenes, so
// deeper nesting leaves out the outermost scenes. This scene is not included.
int32_t Scene::CollectEnclosingScenes(Scene* (&out)[kMaxEnclosingScenes]) const {
  int32_t count = 0;
  for (Scene* up = GetEnclosingScene(); up != nullptr && count < kMaxEnclosingScenes; up = up->GetEnclosingScene()) {
    out[count++] = up;
  }
  return count;
}

void Scene::ApplyEnvironmentChain(SceneEnvironment* out) {
  Scene* chain[kMaxEnclosingScenes];
  // The array is walked backwards because inner scenes must overwrite outer ones. For root, A and
  // this scene, the chain is {A, root}: the root is applied first, then A, then this scene.
  int32_t count = CollectEnclosingScenes(chain);
  while (count > 0) chain[--count]->InheritEnvironment(out);
  InheritEnvironment(out);
}

bool Scene::IsActive() {
  const Scene* active = GetRootScene()->activeScene_;
  // While no scene has been chosen, every scene counts as active.
  return active == nullptr || active == this;
}

float Scene::GetLightFadeTime() { return GetRootScene()->lightFadeTime_; }

void Scene::UpdateEnvironmentBlend(float dt) {
  if (blendTarget_ != nullptr && blendElapsed_ < blendDuration_) {
    // Capping the time makes the last step land on t = 1 exactly: 0.9 of 1.0 s plus a dt of 0.2
    // gives 1.0, and the next call skips the blend. The division is safe from zero, since the
    // duration is above an elapsed time that starts at 0.
    blendElapsed_ = blendElapsed_ + dt < blendDuration_ ? blendElapsed_ + dt : blendDuration_;
    LerpEnvironment(outputEnvironment_, blendSource_, blendTarget_, blendElapsed_ / blendDuration_);
  }
  vfx::Manager* effects = vfx::Manager::GetInstance();
  if (outputEnvironment_ == nullptr || effects == nullptr) return;
  // Passed on whether or not a blend is running, so immediate changes reach the effects too.
  // Scenes without an output have returned above and do not overwrite the root's colour.
  const vmath::Vector4& color = outputEnvironment_->vfxAmbientColor;
  effects->ambientColor[0] = color.x;
  effects->ambientColor[1] = color.y;
  effects->ambientColor[2] = color.z;
  effects->ambientColor[3] = color.w;
}

}  // namespace vrx
