// One particle simulated on the CPU: taken from the effect manager's pool when its emitter
// instance spawns it, aged and placed every frame by that emitter instance, and handed back when
// it ends or its emitter instance goes. A generation counter tells followers that it was re-pooled.
// Each particle is one instance of its renderer's mesh in a render layer's mesh batch, and writes
// its own per-instance shader constants there.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/math/vrx_transform.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class Collider;
class Light;
class MaterialInstance;
class MeshInstance;
class ModelInstance;
namespace collision {
struct HitResult;
}  // namespace collision
}  // namespace vrx

namespace vrx::vfx {

class EmitterInstance;
class Manager;
struct TrailWork;

// A matrix kept with the inputs it was made from. It is a pure function of them, so while they
// hold still, bit for bit, the matrix does too and is not made again.
// The flags sit next to the inputs: a frame that finds the inputs unchanged reads both, and the
// matrix, in three whole cache lines when the memo starts on a line.
struct MatrixMemo {
  static constexpr uint32_t kMaxInputs = 4;
  vmath::Matrix4 matrix;
  bool valid = false;
  // IsPlainMatrix(matrix), set by whoever makes the matrix: a translation on its left then only
  // adds to it (TranslateOnLeft).
  bool plain = false;
  vmath::Vector3 inputs[kMaxInputs];

  // True when `matrix` was made from these `count` values; otherwise they become the inputs and
  // the caller makes the matrix again.
  bool Holds(const vmath::Vector3* values, uint32_t count);
};

// No element is -0, subnormal, an infinity or a NaN. Then the ones and zeros of a translation
// matrix on its left change nothing but the translation: every product with a zero is a zero that
// cannot flip the sign of what it is added to.
bool IsPlainMatrix(const vmath::Matrix4& m);
// Matrix4::Translation(t) * m bit for bit, for a plain m, by the one product and sum per element
// that are not a multiple of 0 or 1.
vmath::Matrix4 TranslateOnLeft(const vmath::Vector3& t, const vmath::Matrix4& m);

// The fields are ordered by who reads them each frame, in 64-byte lines from the start of the
// particle (the pool's array of them starts on a line): every update reads and writes lines 0-1,
// the Animation module's particles lines 2-5, every particle writes its matrices in 6-7, an
// orbiting one (emitter space with an Animation module) reads its orbit memo in 8-9, a drawn one
// writes its render block in 10-12, and only a particle with a collider touches what follows.
// A field that only some kinds of particle need shares a line that those kinds read anyway.
class alignas(64) Particle : public MeshBatch::MeshRendererInterface {
 public:
  // Bits of stateFlags.
  static constexpr uint32_t kStateSpawned = 0x1;  // the spawn sequence is complete
  static constexpr uint32_t kStateNew = 0x2;      // cleared by the first Update
  static constexpr uint32_t kStateEndedByHit = 0x4;
  static constexpr uint32_t kStateOnEndedList = 0x8;  // set and cleared by its emitter instance

  // The per-instance constants it writes: 71 32-bit values, the layer batches' 288-byte record.
  static constexpr uint32_t kInstanceValueCount = 71;
  // Bit of the texture-bits value telling the shaders to apply the instance's HSV values.
  static constexpr uint32_t kTextureBitHsv = 0x8000;

  Particle() = default;
  Particle(const Particle&) = default;
  Particle& operator=(const Particle&) = default;
  // Hands back what it still holds (no pool is left to take its trail work or light).
  ~Particle() override { Release(nullptr); }

  // The scene's report of a hit, once: later calls do nothing. The particle records that it came
  // and the hit (when given), which it takes through OnHit.
  static void FireEndEvents(Particle* particle, const collision::HitResult* hit);

  // The values of a particle just taken from the pool; the generation and the Animation module's
  // draws are kept.
  void Reset();
  // Moves the spawn position and direction from the emitter's space into the world, for emitters
  // whose particles stay where they were born (space 1).
  void ApplyEmitterSpace();
  // The world and render matrices from the position and the owner's world matrix; `first` for the
  // spawn's call.
  void BuildTransform(bool first);
  // Ages the particle by dt and rebuilds its transform, then runs the modules' per-particle
  // updates; false once it has ended (its life reached without a looping Spawn, a hit that ends
  // it, or its stopped emitter instance ending its particles at once).
  bool Update(float dt);
  // A hit of its collider: nothing once it has ended by a hit; else the hit events of its
  // emitter's Event modules (within their invalid_time only the first), and with its emitter's
  // flag 0x80 it ends on its next Update.
  void OnHit(const collision::HitResult& hit);
  // Before it goes back to the pool: its trail work (with its GPU half) and light back to the pools
  // of `pools`, its collider and model instance deleted, every pointer cleared.
  void Release(Manager* pools);

  // The mesh-batch entry: the owner's mesh, its renderer's material (the override one first), the
  // constants below, the sort depth, the bounds; never culled in screen space or with the
  // renderer's no_cull; drawn in pass 1 only.
  MeshInstance* GetMeshInstance() override;
  MaterialInstance* GetMaterialInstance() override;
  // Writes nothing when its emitter has no renderer. Slots: 0-15 render matrix; 16-31 a decal's
  // inverse view-and-render matrix, transposed; 32 colour; 36 specular; 40, 44, 48 uv vectors;
  // 52 renderer vector; 56 dissolve; 57 distortion; 59 0; 60 screen space 1 or 0; 61 texture bits
  // (bit pattern, with kTextureBitHsv); 62 rim alpha; 63 1 / depth_fade_width or 0; 64-67 camera
  // fade; 68-70 the instance's HSV values when it applies them.
  void WriteInstance(ShaderConst::Instance* out) override;
  uint32_t GetInstanceDataSize() const override { return kInstanceValueCount * 4; }
  float GetSortDepth() override { return sortDepth; }
  // |view depth of the bounds' centre| + the renderer's prio_offset, through the screen view of
  // the owner's camera slot for a screen-space emitter.
  void UpdateSortDepth(const Camera& camera) override;
  const BoundingBox* GetBounds() override { return &bounds; }
  bool IsCullEnabled() override;
  bool IsPassEnabled(uint32_t subPass) override { return subPass == 1; }
  // The 71 values WriteInstance writes.
  void WriteInstanceValues(float* values) const;

  // Line 0, with the vtable pointer: what every update reads first, and the collider pointer the
  // scene gathers each frame.
  // The emitter instance that spawned the particle.
  EmitterInstance* emitter = nullptr;
  // Optional; its owner kind is 2 and its owner this particle. Deleted by Release.
  Collider* collider = nullptr;
  uint32_t stateFlags = kStateNew;
  float life = 0.0f;  // seconds, drawn by the Spawn module at birth
  float frameTime = 0.0f;  // dt of the last Update
  float age = 0.0f;
  float previousAge = 0.0f;
  float hitCooldown = 0.0f;  // seconds in which hit events are ignored
  float speed = 0.0f;  // never negative
  float gravityFactor = 0.0f;  // 1: 9.8 units per second squared downwards
  float fallSpeed = 0.0f;  // vertical speed built up by gravity
  // The Noise module's rate of turning to noiseTarget (0: no turning).
  float noiseRate = 0.0f;
  // Line 1: the motion.
  // Emitter-local (space 0) or world (space 1) position of its origin.
  vmath::Vector3 position;
  // Derived each frame: speed x direction plus the fall speed on Y.
  vmath::Vector3 velocity;
  vmath::Vector3 direction;  // unit length once the Velocity module ran
  vmath::Vector3 noiseTarget;  // the Noise module's direction to turn to
  // Lines 2-5: the Animation module's draws at birth (kept by Reset: every spawn writes them):
  // ranges added to its curves (rotations in degrees) and factors multiplied into them; and its
  // local matrix of the last transform (most particles' curves hold still over their life).
  vmath::Vector3 positionRandom;
  vmath::Vector3 rotationRandom;
  vmath::Vector3 scaleFactor = vmath::Vector3(1.0f);
  vmath::Vector3 orbitRotationRandom;
  MatrixMemo localMemo;
  vmath::Vector3 positionScaleFactor = vmath::Vector3(1.0f);
  // The works of some renderers and lights, in the rest of line 5.
  Light* light = nullptr;  // from the manager's point or spot light pool
  TrailWork* trailWork = nullptr;  // from the manager's trail pool
  ModelInstance* modelInstance = nullptr;  // deleted by Release
  uint32_t clipIndex = 0;
  // Raised each time the particle goes back to the pool; never reset.
  uint32_t generation = 0;
  // Lines 6-7.
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  vmath::Matrix4 renderMatrix = vmath::Matrix4::Identity();
  // Lines 8-9: the Animation module's orbit matrix of its last transform, read in the emitter's
  // space only; of its four inputs it uses two, so the last one, in line 10, is never touched.
  MatrixMemo orbitMemo;
  // Lines 10-12: what the mesh batch reads; the render block its renderer writes each frame.
  BoundingBox bounds;  // world box of what it draws; kept while it has no mesh
  float sortDepth = 0.0f;
  // The colour curve's alpha before the instance's factors; a child emitter's alpha factor takes
  // it over.
  float curveAlpha = 1.0f;
  float dissolve = 0.0f;
  float rimAlpha = 0.0f;
  vmath::Vector4 color = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  vmath::Vector4 specular;
  vmath::Vector4 rendererVector;
  float distortion[2] = {1.0f, 1.0f};
  uint32_t textureBits = 0;
  bool endEventsFired = false;
  bool endedByHit = false;
  vmath::Vector4 uv[3] = {vmath::Vector4(0.0f, 0.0f, 1.0f, 1.0f), vmath::Vector4(0.0f, 0.0f, 1.0f, 1.0f),
                          vmath::Vector4(0.0f, 0.0f, 1.0f, 1.0f)};
  // The turn of its last alignment to its motion, kept while it has neither speed nor direction.
  vmath::Quat motionTurn = vmath::Quat::Identity();
  // Lines 13-18, a particle with a collider's: what its collider follows, its world matrix times
  // the Collider module's local matrix.
  Transform colliderTransform;

 private:
  // The axes the collider's turn and scale were last derived from, and that turn and scale; the
  // extra turn its local matrix was last built with, and whether that build had no pivot.
  struct ColliderFrame {
    vmath::Vector3 axes[3];
    vmath::Quat rotation;
    vmath::Vector3 scale;
    vmath::Quat extraRotation;
    bool valid = false;
    bool localValid = false;
  };

  // Places the collider transform at the world matrix times the Collider module's local matrix
  // (its previous position too on the first call) and updates the collider.
  void PlaceCollider(bool first);

  ColliderFrame colliderFrame_;
};

}  // namespace vrx::vfx
