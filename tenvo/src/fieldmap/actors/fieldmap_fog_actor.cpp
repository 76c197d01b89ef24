/*
 * Puts two kinds of fog into a scene: particle fog, drawn through a renderer object the actor
 * owns, and volume fog, described by a float record the actor fills itself. For both, Load reads
 * the scene keys, refreshes the transform and then derives the fog's box or record from the world
 * matrix, so that order matters. Update steps the timed fades, and Accumulate multiplies them into
 * the density, culls the fog against the view and adds it to the scene accumulator's lists. The
 * faded density goes only to the renderer or the record, so Save still writes the density that was
 * loaded.
 */
#include "fieldmap/actors/fieldmap_fog_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "core/file/json/json_impl.h"
#include "core/graphics/camera.h"
#include "core/scene/scene.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/lighting/graphics_particlefogrenderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"

namespace tenvo::fieldmap {
namespace {

// The smallest distance between a volume fog's fade and its target that starts a new fade.
constexpr float kFogEpsilon = 1.1920929e-7f;

// An actor outside any scene counts as in the active one.
bool FogSceneActive(vrx::Actor* actor) {
  vrx::Scene* scene = actor->GetScene();
  return scene == nullptr || scene->IsActive();
}

float FogFloat(const vrx::JSON& object, const char* key, float fallback = 0.0f) {
  return vrx::JSON::GetFloat(object, key, fallback);
}

uint8_t FogFlag(const vrx::JSON& object, const char* key) { return vrx::JSON::GetBool(object, key, false) ? 1 : 0; }

// Writes the keys in order; false when the writer refused one.
bool WriteFogFloats(vrx::JSONImpl& writer, const char* const* keys, const float* values, uint32_t count) {
  int32_t failed = 0;
  // A refused key does not stop the loop; the keys after it are still written and the refusal is
  // kept in the result.
  for (uint32_t i = 0; i < count; ++i) failed |= writer.WriteFloat(keys[i], values[i]);
  return failed == 0;
}

// The renderer's settings until a description replaces them.
void SetFogRendererDefaults(graphics::ParticleFogRenderer& renderer) {
  renderer.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  renderer.SetShadowColor(0.0f, 0.0f, 0.0f, 1.0f);
  // A placeholder volume until Load derives the real one from the actor's transform.
  renderer.box = vmath::Matrix4::Identity();
  for (uint32_t axis = 0; axis < 3; ++axis) renderer.velocityMin[axis] = renderer.velocityMax[axis] = 0.0f;
  renderer.scaleMin = 1.0f;
  renderer.scaleMax = 1.5f;
  renderer.scaleVelocityMin = 0.1f;
  renderer.scaleVelocityMax = 0.2f;
  renderer.lifeMin = 3.0f;
  renderer.lifeMax = 5.0f;
  renderer.roughness = 0.5f;
  renderer.SetDensity(1.0f);
  renderer.nearFadeBegin = 5.0f;
  renderer.nearFadeEnd = 10.0f;
  renderer.farFadeBegin = 10.0f;
  renderer.farFadeEnd = 30.0f;
  renderer.SetDepthFadeWidth(1.0f);
  renderer.resolution = 0;
  renderer.renderPriority = 0.0f;
  renderer.useVolumeFog = false;
}

// The scene renderer's particle-fog manager of the running field; null without one.
graphics::ParticleFogManager* FieldParticleFogs() {
  // Without a running field there is no manager to ask, so callers must accept null.
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->sceneRenderer.GetParticleFogManager() : nullptr;
}

}  // namespace

vrx::Actor* ParticleFogActor::Create() { return new ParticleFogActor(); }

ParticleFogActor::ParticleFogActor() {
  // A failed allocation leaves the renderer null instead of throwing, which is why the other
  // methods test it before use.
  renderer_ = new (std::nothrow) graphics::ParticleFogRenderer(nullptr);
  if (renderer_ != nullptr) SetFogRendererDefaults(*renderer_);
}

// The renderer's destructor gives its slot back to the manager, which outlives the field's scenes.
ParticleFogActor::~ParticleFogActor() { delete renderer_; }

void ParticleFogActor::CreateResources(graphics::ParticleFogManager* manager) {
  // Resources that are ready are kept, so repeated calls are harmless.
  if (renderer_ == nullptr || renderer_->IsReady()) return;
  // The manager is chosen in order: the one passed in, the one the renderer already has, then the
  // running field's. With none of them nothing is created, and a later call can try again.
  if (manager == nullptr) manager = renderer_->GetManager();
  if (manager == nullptr) manager = FieldParticleFogs();
  if (manager == nullptr) return;
  // The renderer needs its manager before it creates its resources.
  renderer_->SetManager(manager);
  renderer_->CreateResources();
}

void ParticleFogActor::ApplyEnvironmentVisibility(uint32_t environmentId) {
  vrx::Actor::ApplyEnvironmentVisibility(environmentId);
  if (renderer_ == nullptr) return;
  const uint32_t flags = GetFlags();
  // The actor counts as drawn only when it is not hidden, its draw flag is set and its no-draw
  // flag is clear; failing any one of these releases the resources.
  if (GetHidden() == 0 && (flags & vrx::kActorDraw) != 0 && (flags & vrx::kActorNoDraw) == 0) {
    // A disabled actor that is otherwise drawn gets no new resources here, but keeps those it has.
    if (disabled == 0) CreateResources(nullptr);
  } else {
    renderer_->ReleaseResources();
  }
}

void ParticleFogActor::Update(float dt) {
  fade.Update(dt);
  alpha.Update(dt);
  // The target is looked at only between fades, so a scene that becomes active in the middle of a
  // fade-out is noticed once that fade has ended.
  if (!fade.IsFinished()) return;
  // With the clip switch set the fog aims at full strength even while its scene is inactive.
  const float target = out_scene_clip_disable != 0 || FogSceneActive(this) ? 1.0f : 0.0f;
  fade.Start(target, kFogFadeTime, vrx::kEasingLinear);
}

void ParticleFogActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  // Other kinds of accumulator take no fog, and a pending renderer request then waits for a later
  // call.
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game == nullptr || renderer_ == nullptr) return;
  // Requests are served before the visibility tests, so resources are created or released even in
  // a frame that draws no fog.
  if (rendererRequest == kRequestCreate) {
    CreateResources(game->particleFogManager);
  } else if (rendererRequest == kRequestDestroy) {
    renderer_->ReleaseResources();
  }
  // The request is cleared whether or not the creation succeeded; it is not repeated by itself.
  rendererRequest = kRequestNone;
  if (game->skyVisible == 0 || !renderer_->IsReady()) return;
  // The two factors multiply: an alpha of 0.5 halfway through a fade gives 0.25, and a density of
  // 2 then reaches the renderer as 0.5.
  const float visibility = alpha.current * fade.current;
  if (visibility <= 0.0f) return;
  renderer_->SetDensity(visibility * density);
  const vrx::BoundingBox* bounds = renderer_->GetBounds();
  // The bounds become a sphere for the view test: corners (0, 0, 0) and (2, 4, 4) give the centre
  // (1, 2, 2) and, from a diagonal of 6, a reach of 3.
  const vmath::Vector3 centre = ((bounds->minimum + bounds->maximum) * 0.5f).GetXYZ();
  const float reach = vmath::Length((bounds->maximum - bounds->minimum).GetXYZ()) * 0.5f;
  if (!game->IsInView(centre, reach)) return;
  // The fog list feeds the compute work; the custom renderers put the fog into the mesh batch.
  game->particleFogs.PushBack(renderer_);
  game->customRenderers.PushBack(renderer_);
}

bool ParticleFogActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  if (renderer_ != nullptr) {
    graphics::ParticleFogRenderer& r = *renderer_;
    // A missing or too small resolution is raised to the renderer's minimum, and Save later writes
    // the raised value.
    r.resolution = std::max(vrx::JSON::GetInt(object, "resolution", 0), graphics::ParticleFogRenderer::kMinResolution);
    r.SetParticleCount(vrx::JSON::GetInt(object, "count", 0));
    // A missing key does not keep the constructor's setting: it reads as 0, except for the four
    // fade distances below, which name their own fallbacks.
    r.roughness = FogFloat(object, "roughness");
    // Kept in the actor rather than the renderer, because Accumulate overwrites the renderer's
    // density with the faded one.
    density = FogFloat(object, "density");
    r.SetColor(FogFloat(object, "color_r"), FogFloat(object, "color_g"), FogFloat(object, "color_b"), 1.0f);
    r.SetShadowColor(FogFloat(object, "shadow_color_r"), FogFloat(object, "shadow_color_g"),
                     FogFloat(object, "shadow_color_b"), 1.0f);
    r.nearFadeBegin = FogFloat(object, "near_fade_begin_distance", 5.0f);
    r.nearFadeEnd = FogFloat(object, "near_fade_end_distance", 10.0f);
    r.farFadeBegin = FogFloat(object, "far_fade_begin_distance", 10.0f);
    r.farFadeEnd = FogFloat(object, "far_fade_end_distance", 30.0f);
    r.SetDepthFadeWidth(FogFloat(object, "depth_fade_width"));
    r.velocityMin[0] = FogFloat(object, "velocity_min_x");
    r.velocityMin[1] = FogFloat(object, "velocity_min_y");
    r.velocityMin[2] = FogFloat(object, "velocity_min_z");
    r.velocityMax[0] = FogFloat(object, "velocity_max_x");
    r.velocityMax[1] = FogFloat(object, "velocity_max_y");
    r.velocityMax[2] = FogFloat(object, "velocity_max_z");
    r.lifeMin = FogFloat(object, "life_min");
    r.lifeMax = FogFloat(object, "life_max");
    r.scaleMin = FogFloat(object, "scale_min");
    r.scaleMax = FogFloat(object, "scale_max");
    r.scaleVelocityMin = FogFloat(object, "scale_vel_min");
    r.scaleVelocityMax = FogFloat(object, "scale_vel_max");
    r.useVolumeFog = vrx::JSON::GetBool(object, "use_volume_fog", false);
    r.renderPriority = FogFloat(object, "render_priority");
  }
  out_scene_clip_disable = FogFlag(object, "out_scene_clip_disable");
  // The box below is built from the world matrix, which must be current first.
  RefreshTransform();
  if (renderer_ != nullptr) {
    // The actor's unit cube: half axes and centre from the world matrix.
    renderer_->box = GetTransform()->worldMatrix * vmath::Matrix4::Scale(vmath::Vector3(0.5f));
    // Accumulate culls against these bounds, so they are renewed after the box changes. An
    // unparented actor scaled (4, 2, 6) has half axes of 2, 1 and 3.
    renderer_->UpdateBounds();
  }
  return loaded;
}

bool ParticleFogActor::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // Without a renderer there are no settings to write, so the save counts as failed although the
  // base actor's keys were already handed to the writer.
  if (renderer_ == nullptr) return false;
  const graphics::ParticleFogRenderer& r = *renderer_;
  int32_t failed = writer.WriteInt("resolution", r.resolution);
  failed |= writer.WriteInt("count", r.GetParticleCount());
  // Keys and values are paired by position, so a new setting must go into the same place in both
  // lists.
  static constexpr const char* kKeys[] = {
      "roughness",         "density",          "color_r",          "color_g",
      "color_b",           "shadow_color_r",   "shadow_color_g",   "shadow_color_b",
      "near_fade_begin_distance", "near_fade_end_distance", "far_fade_begin_distance", "far_fade_end_distance",
      "depth_fade_width",  "velocity_min_x",   "velocity_min_y",   "velocity_min_z",
      "velocity_max_x",    "velocity_max_y",   "velocity_max_z",   "life_min",
      "life_max",          "scale_min",        "scale_max",        "scale_vel_min",
      "scale_vel_max"};
  const float values[] = {r.roughness,         density,           r.color[0],        r.color[1],
                          r.color[2],          r.shadowColor[0],  r.shadowColor[1],  r.shadowColor[2],
                          r.nearFadeBegin,     r.nearFadeEnd,     r.farFadeBegin,    r.farFadeEnd,
                          r.depthFadeWidth,    r.velocityMin[0],  r.velocityMin[1],  r.velocityMin[2],
                          r.velocityMax[0],    r.velocityMax[1],  r.velocityMax[2],  r.lifeMin,
                          r.lifeMax,           r.scaleMin,        r.scaleMax,        r.scaleVelocityMin,
                          r.scaleVelocityMax};
  // This checks only that the counts agree; two entries swapped in one list would still compile.
  static_assert(std::size(kKeys) == std::size(values));
  if (!WriteFogFloats(writer, kKeys, values, std::size(kKeys))) failed = 1;
  failed |= writer.WriteBool("use_volume_fog", r.useVolumeFog);
  failed |= writer.WriteFloat("render_priority", r.renderPriority);
  failed |= writer.WriteBool("out_scene_clip_disable", out_scene_clip_disable != 0);
  return saved && failed == 0;
}

vrx::Actor* VolumeFogActor::Create() { return new VolumeFogActor(); }

VolumeFogActor::VolumeFogActor() {
  // The slots from the colour up to, but not including, the shape start at 1; the shape slot holds
  // raw integer bits and is left out.
  for (uint32_t i = kColorFloat; i < kShapeFloat; ++i) record_.shaderData[i] = 1.0f;
}

// Fills the record from the fields and the world matrix, except for the density, which Accumulate
// writes. After a change of transform, shape, radius, attenuation or shadow ratio the record is
// stale until this runs again.
void VolumeFogActor::UpdateFogRecord() {
  float* data = record_.shaderData;
  const vmath::Matrix4& world = GetTransform()->worldMatrix;
  if (shape == kShapeSphere) {
    // A sphere takes only its position from the transform; its size comes from the radius, so the
    // actor's scale and rotation have no effect on it.
    graphics::StoreTransposed(vmath::Matrix4::Translation(world.GetTranslation()), data);
  } else if (shape == kShapeBox) {
    // The inverse takes a world point into the box's local space, where the actor's rotation and
    // scale are already undone.
    graphics::StoreTransposed(vmath::Inverse(world), data);
  }
  for (uint32_t channel = 0; channel < 3; ++channel) data[kColorFloat + channel] = color[channel] * intensity;
  data[kShadowRatioFloat] = shadow_ratio;
  // A radius of 0 or less is never gathered; its record holds no infinity.
  data[kInverseRadiusFloat] = radius > 0.0f ? 1.0f / radius : 0.0f;
  data[kAttenuationFloat] = attenuation;
  // The integer's bits are copied unchanged, not converted to a float, so a reader of the record
  // must take this slot as an integer.
  std::memcpy(&data[kShapeFloat], &shape, sizeof shape);
}

void VolumeFogActor::Update(float dt) {
  fade.Update(dt);
  densityFactor.Update(dt);
  if (!fade.IsFinished()) return;
  float target = out_scene_clip_disable != 0 || FogSceneActive(this) ? 1.0f : 0.0f;
  // A distance of 0 or less switches the limit off. The limit is applied last, so it fades the fog
  // out even when the scene clip is disabled.
  if (far_clip_dist > 0.0f) {
    vrx::Scene* scene = GetScene();
    // The camera is taken from the root scene; without a scene or a camera the distance is not
    // tested.
    const vrx::Camera* camera = scene != nullptr ? scene->GetRootScene()->GetCamera() : nullptr;
    if (camera != nullptr &&
        vmath::Length(GetTransform()->worldMatrix.GetTranslation() - camera->eye) > far_clip_dist) {
      target = 0.0f;
    }
  }
  // A fade starts only when there is somewhere to go: with a limit of 40 and the eye 50 away the
  // fog fades to 0 once, then rests until the target returns to 1.
  if (std::fabs(target - fade.current) > kFogEpsilon) fade.Start(target, kFogFadeTime, vrx::kEasingLinear);
}

void VolumeFogActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  // The radius test holds for boxes too, although their size comes from the scale: a box with
  // radius 0 is not gathered.
  if (game == nullptr || intensity <= 0.0f || fade.current <= 0.0f || radius <= 0.0f) return;
  float reach = 0.0f;
  if (shape == kShapeSphere) {
    reach = radius;
  } else if (shape == kShapeBox) {
    // Half the diagonal of the box, which encloses it at any rotation: a scale of (2, 4, 4) has
    // length 6 and gives a reach of 3.
    reach = vmath::Length(GetTransform()->scale) * 0.5f;
  } else {
    return;
  }
  float* data = record_.shaderData;
  // Colour and intensity are written again on each gathering, so changing them needs no
  // UpdateFogRecord.
  for (uint32_t channel = 0; channel < 3; ++channel) data[kColorFloat + channel] = color[channel] * intensity;
  // A density of 0.8 with both factors at 0.5 is stored as 0.2.
  data[kDensityFloat] = density * densityFactor.current * fade.current;
  const vmath::Vector3 position = GetTransform()->worldMatrix.GetTranslation();
  if (!game->IsInView(position, reach)) return;
  // The entry points at this actor's own record, so the actor must outlive the use of the list.
  game->volumeFogs.PushBack({&record_, game->ViewDepth(position)});
}

bool VolumeFogActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  radius = FogFloat(object, "radius");
  intensity = FogFloat(object, "intensity");
  attenuation = FogFloat(object, "attenuation");
  // Density and shadow ratio fall back to 1. Radius and intensity fall back to 0, and a fog
  // lacking either key is not gathered.
  density = FogFloat(object, "density", 1.0f);
  shadow_ratio = FogFloat(object, "shadow_ratio", 1.0f);
  color[0] = FogFloat(object, "r");
  color[1] = FogFloat(object, "g");
  color[2] = FogFloat(object, "b");
  shape = static_cast<uint32_t>(vrx::JSON::GetInt(object, "shape", 0));
  far_clip_dist = FogFloat(object, "far_clip_dist");
  out_scene_clip_disable = FogFlag(object, "out_scene_clip_disable");
  // The record takes its matrix from the transform, so the transform is refreshed first.
  RefreshTransform();
  UpdateFogRecord();
  return loaded;
}

bool VolumeFogActor::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // The names and the values below must keep the same order and count, since the loop pairs them
  // by position and takes its length from the names.
  static constexpr const char* kKeys[] = {"radius", "intensity", "density", "attenuation",
                                          "shadow_ratio", "r", "g", "b"};
  const float values[] = {radius, intensity, density, attenuation, shadow_ratio, color[0], color[1], color[2]};
  bool written = WriteFogFloats(writer, kKeys, values, std::size(kKeys));
  int32_t failed = writer.WriteInt("shape", static_cast<int32_t>(shape));
  failed |= writer.WriteFloat("far_clip_dist", far_clip_dist);
  failed |= writer.WriteBool("out_scene_clip_disable", out_scene_clip_disable != 0);
  // The writes above run even after an earlier failure; one refused key, or a failure in the base
  // actor, makes the whole result false.
  return saved && written && failed == 0;
}

}  // namespace tenvo::fieldmap
