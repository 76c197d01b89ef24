// What one view draws in a frame: the framework accumulator (camera, lights, mesh batch, custom
// renderers) with the lists of the game's own elements (static and plant batches, particle fog,
// god rays, light probes, volume fog, turn-battle areas, the charas' interaction spheres), the
// mirror seen and the flags the gathering raises. Its owner clears it, lets the scene's actors add
// themselves, then reads the lists.
#pragma once

#include <cstdint>
#include <memory>

#include "core/graphics/scene_elements_accumulator.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"
#include "chara/model/chara_sphere_feedback.h"

namespace vrx {
class Camera;
class StaticMeshBatch;
class Texture;
}  // namespace vrx

namespace tenvo::graphics {

class EnvironmentCube;
class InstanceCollisionFeedback;
class MeshPartInstance;
class OcclusionQueryRenderer;
class ParticleFogManager;
class ParticleFogRenderer;
struct BattleAreaMaskTask;
struct GodRayParam;
struct VolumeFogRecord;

// A turn-battle area as its actor gathers it: what the scene shaders read of it (its matrix and
// sixteen further values) ordered by its key, and, for the active area, the battle-area mask with
// the XZ rectangle the mask covers.
struct TurnAreaRecord {
  vmath::Matrix4 matrix = vmath::Matrix4::Identity();
  float values[16] = {};
  int32_t key = 0;
  vrx::Texture* mask = nullptr;  // not owned; null until the mask is built
  float minX = 0.0f;
  float minZ = 0.0f;
  float maxX = 0.0f;
  float maxZ = 0.0f;
};

// A chara's interaction sphere as the instance culling reads it: two 16-byte halves, the centre
// and radius, then the weight.
struct ColliderRecord {
  float first[4];
  float second[4];
};
static_assert(sizeof(ColliderRecord) == 32);

// A local light probe as its actor gathers it: the eleven float4 the scene shaders read of it,
// its sphere, the falloff of its weight with the distance d from its centre,
// max(1 - |d * falloffScale|^falloffExponent, 0) * intensity, and its cube map (null: none).
struct LightProbeRecord {
  static constexpr uint32_t kShaderFloats = 44;

  float shaderData[kShaderFloats] = {};
  vmath::Vector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float falloffScale = 1.0f;
  float falloffExponent = 1.0f;
  float intensity = 1.0f;
  vrx::Texture* cube = nullptr;  // not owned
};

struct SceneAccumulator : public vrx::SceneElementsAccumulator {
  struct LightProbeEntry {
    const LightProbeRecord* probe;
    float viewDepth;
  };
  struct VolumeFogEntry {
    const VolumeFogRecord* fog;
    float viewDepth;
  };

  SceneAccumulator() = default;
  // Frees the lists' storage, then the base's.
  ~SceneAccumulator() override = default;

  // The start of a gathering: every list empty (storage kept), the per-frame pointers null, the
  // outline flag 0 and the sky visible. The camera, batch, lights, probe data, the collision
  // feedback with the spheres' ring and the light direction are the owner's to set.
  void Clear();

  // The frustum test of gathering: false when the sphere lies wholly outside one plane of the
  // culling camera (a centre at exactly -radius from a plane is inside); true without a camera.
  bool IsInView(const vmath::Vector3& centre, float radius) const;
  // Distance in front of the culling camera (the negated view-space z); 0 without a camera.
  float ViewDepth(const vmath::Vector3& centre) const;

  vrx::Array<vrx::StaticMeshBatch*> staticBatches;
  vrx::Array<vrx::StaticMeshBatch*> plantBatches;
  vrx::Array<ParticleFogRenderer*> particleFogs;
  // Mesh parts whose triangles the GPU culls against the Hi-Z pyramid this frame.
  vrx::Array<MeshPartInstance*> triangleCulls;
  vrx::Array<const GodRayParam*> godRays;
  vrx::Array<LightProbeEntry> lightProbes;
  // The field scene's own environment cube, cross-faded between environments; null without one.
  // The probe blend brings it up to date and takes its current cube as the global cube.
  EnvironmentCube* environmentCube = nullptr;
  vrx::Array<const void*> further;
  // The key light's direction, set by the owner before gathering; kept across clearings.
  float lightDirection[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The colour added to models whose shaders take one (map objects hand it on); the owner's to
  // set, kept across clearings.
  vmath::Vector3 addColor{0.0f, 0.0f, 0.0f};
  // Null where the owner runs no occlusion queries or collision feedback: gatherers skip them.
  OcclusionQueryRenderer* occlusionQuery = nullptr;
  InstanceCollisionFeedback* collisionFeedback = nullptr;
  // The owner's particle-fog manager, which the fog actors make their renderers with; null
  // without one.
  ParticleFogManager* particleFogManager = nullptr;
  // When set, four floats the scene renderer reads in place of its default.
  const float* overrideVector = nullptr;
  const void* furtherPointer = nullptr;
  const void* sceneExtra = nullptr;
  vrx::Array<VolumeFogEntry> volumeFogs;
  vrx::Array<const TurnAreaRecord*> turnAreas;
  const TurnAreaRecord* activeTurnArea = nullptr;
  // The active area's mask, held until the next gathering: the draw binds its texture after the
  // update has gone on, and the battle's end may have let the area and its record go by then.
  std::shared_ptr<const BattleAreaMaskTask> activeTurnAreaMask;
  // The spheres at the feet of the player and the party members in gathering order (a sphere's
  // position is its collider index), with the collision feedback's ring that answers them (null
  // without a collision feedback).
  InteractionSphereFeedback interactionSpheres;
  // A value the active area's actor passes to the scene shaders as it is (a bit pattern).
  uint32_t turnAreaValue = 0;
  // The mirror seen this frame: its plane (unit normal, offset) and the camera reflected in it;
  // no mirror while the camera is null.
  const vrx::Camera* mirrorCamera = nullptr;
  vmath::Vector4 mirrorPlane{0.0f, 1.0f, 0.0f, 0.0f};
  // The parameter blocks of the wind sources that move the scene this frame, laid out by their
  // owner, and the global wind value.
  vrx::Array<const void*> windBlocks;
  float globalWind = 0.0f;
  // Set when a gathered chara asks for the outline passes.
  uint8_t outline = 0;
  // 0: the sky, god rays, map objects, terrain, particle fog and static batches stay out.
  uint8_t skyVisible = 1;
};

// Installs (or removes) the charas' drawing link over the game's accumulator: the occlusion
// ring, the key light direction, the interaction spheres and the alternate-pass flag.
void InstallCharaDrawLink(bool install);

}  // namespace tenvo::graphics
