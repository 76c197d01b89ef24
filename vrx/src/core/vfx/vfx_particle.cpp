/*
 * Ages, moves, places and ends single particles, and packs their values for drawing. Update drives
 * a frame: it advances the age, integrates the motion, has BuildTransform rebuild the matrices,
 * then runs the modules that asked for particle updates. BuildTransform leaves worldMatrix for the
 * collider, and renderMatrix and bounds for WriteInstanceValues and UpdateSortDepth, so those two
 * need a build before them. OnHit can set a state flag that makes the next Update return false.
 * Release has to come before Reset, because Reset overwrites the pointers that Release gives back.
 */
#include "core/vfx/vfx_particle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/collision/collision_collider.h"
#include "core/collision/collision_primitives.h"
#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_collider.h"
#include "core/vfx/module/vfx_module_event.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_render_types.h"
#include "core/vfx/vfx_trail_work.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"

namespace vrx::vfx {
namespace {

// Units per second squared of a gravity factor of 1.
constexpr float kGravity = 9.8f;
// Directions this close to each other turn linearly: the slerp divides by the sine between them.
constexpr float kLinearTurnCosine = 0.999f;

// `from` turned towards `to` by the fraction t (not held to [0, 1]) and normalised; `from` itself
// when the turn has no length.
vmath::Vector3 TurnTowards(const vmath::Vector3& from, const vmath::Vector3& to, float t) {
  // Both vectors are expected to have unit length, so that the dot product is the cosine. At 90
  // degrees and t = 0.5 both weights below are sin(45) / sin(90) = 0.707.
  const float cosine = vmath::Dot(from, to);
  vmath::Vector3 turned;
  if (std::fabs(cosine) >= kLinearTurnCosine) {
    // Nearly opposite vectors come here too, as their sine is also close to 0. Exactly opposite
    // ones at t = 0.5 cancel out to length 0, and the return below then gives `from`.
    turned = from * (1.0f - t) + to * t;
  } else {
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    const float sine = std::sin(angle);
    turned = from * (std::sin((1.0f - t) * angle) / sine) + to * (std::sin(t * angle) / sine);
  }
  const float length = vmath::Length(turned);
  return length > 0.0f && std::isfinite(length) ? turned / length : from;
}

// The shortest turn of +Z onto the unit vector d; a half turn about Y for d at or next to -Z,
// where the shortest turn has no axis.
vmath::Quat TurnFromZ(const vmath::Vector3& d) {
  const float cosine = d.z;
  if (cosine <= -1.0f + 1e-6f) return vmath::Quat::RotationY(3.14159265358979f);
  // The vector part is the cross product of +Z and d, and w is 1 + their cosine, which normalises
  // to the half-angle quaternion. For d = +X that is (0, 1, 0, 1), a quarter turn about Y. Next to
  // -Z all four parts approach 0, hence the early return above.
  return vmath::Normalize(vmath::Quat(vmath::Vector3(-d.y, d.x, 0.0f), 1.0f + cosine));
}

// Whether the two 16-byte values hold the same bits (a Vector3's padding counts: it is always 0,
// and a difference there only costs a rebuild).
bool SameBits16(const void* a, const void* b) {
  uint64_t x[2];
  uint64_t y[2];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// A matrix's columns as 16 floats.
void StoreColumns(float* out, const vmath::Matrix4& matrix) { std::memcpy(out, &matrix, 16 * sizeof(float)); }

void StoreVector(float* out, const vmath::Vector4& value) {
  out[0] = value.x;
  out[1] = value.y;
  out[2] = value.z;
  out[3] = value.w;
}

// Slots of the per-instance constants.
constexpr uint32_t kSlotRenderMatrix = 0;
// Slots count floats, not bytes. The render matrix fills 0 to 15, so this one starts at 16. Moving
// a slot means keeping ShaderConst::Instance in step, since WriteInstance copies the values over
// it as one block.
constexpr uint32_t kSlotDecalInverse = 16;
constexpr uint32_t kSlotColor = 32;
constexpr uint32_t kSlotSpecular = 36;
// Three vectors of four floats, at 40, 44 and 48.
constexpr uint32_t kSlotUv = 40;
constexpr uint32_t kSlotRendererVector = 52;
constexpr uint32_t kSlotDissolve = 56;
// Two floats, 57 and 58. Nothing is written to 59, which keeps the 0 of the initial fill.
constexpr uint32_t kSlotDistortion = 57;
constexpr uint32_t kSlotScreenSpace = 60;
// Holds the raw bits of an integer, not a number converted to float.
constexpr uint32_t kSlotTextureBits = 61;
constexpr uint32_t kSlotRimAlpha = 62;
constexpr uint32_t kSlotDepthFade = 63;
constexpr uint32_t kSlotCameraFade = 64;
// Three floats, written only while the instance's HSV flag is set and 0 otherwise.
constexpr uint32_t kSlotHsv = 68;

constexpr const char* kModelRendererName = "ModelRenderer";

}  // namespace

// Tells whether the inputs are the ones of the previous call, and stores the new ones in the same
// pass. A caller that gets false must rebuild its matrix right then, because the next call with
// the same values returns true. `count` must not exceed the size of `inputs`.
bool MatrixMemo::Holds(const vmath::Vector3* values, uint32_t count) {
  // Before the first call nothing was built, so the answer is false even if the stored inputs
  // happen to match. The loop runs on after a difference, since each changed input has to be
  // stored.
  bool same = valid;
  for (uint32_t i = 0; i < count; ++i) {
    // Bit for bit: -0 against 0, or a NaN, is a change.
    if (!SameBits16(&inputs[i], &values[i])) {
      same = false;
      inputs[i] = values[i];
    }
  }
  valid = true;
  return same;
}

// Tells whether TranslateOnLeft may stand in for a full matrix product. The full product also adds
// terms such as 0 * x, which turn a -0 into +0 and an infinity into NaN; the short form leaves
// those terms out. With none of these values present, both ways agree.
bool IsPlainMatrix(const vmath::Matrix4& m) {
  uint32_t bits[16];
  std::memcpy(bits, &m, sizeof bits);
  bool plain = true;
  for (const uint32_t value : bits) {
    constexpr uint32_t kNegativeZero = 0x80000000u;
    // An exponent with all bits set marks an infinity or a NaN.
    constexpr uint32_t kExponent = 0x7f800000u;
    const uint32_t exponent = value & kExponent;
    // A subnormal is left out too: it would read as a zero wherever subnormals are flushed.
    const bool subnormal = exponent == 0 && (value & ~kNegativeZero) != 0;
    plain = plain && value != kNegativeZero && exponent != kExponent && !subnormal;
  }
  return plain;
}

// Translation(t) * m without the full product: each column gains t times its own w. In an affine
// matrix only the last column has w = 1, so with t = (10, 0, 0) the column (1, 2, 3, 1) becomes
// (11, 2, 3, 1), while (1, 0, 0, 0) stays as it is.
vmath::Matrix4 TranslateOnLeft(const vmath::Vector3& t, const vmath::Matrix4& m) {
  vmath::Matrix4 result;
#if defined(__SSE2__)
  // Four lanes at once: the last one adds 0 * w, which leaves a plain w as it is.
  const __m128 move = _mm_set_ps(0.0f, t.z, t.y, t.x);
  for (int i = 0; i < 4; ++i) {
    // The aligned load and store need matrix columns on 16-byte boundaries.
    const __m128 col = _mm_load_ps(&m.col[i].x);
    // Copies the column's w into all four lanes.
    const __m128 w = _mm_shuffle_ps(col, col, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_store_ps(&result.col[i].x, _mm_add_ps(col, _mm_mul_ps(move, w)));
  }
#else
  result = m;
  for (vmath::Vector4& col : result.col) {
    col.x = col.x + t.x * col.w;
    col.y = col.y + t.y * col.w;
    col.z = col.z + t.z * col.w;
  }
#endif
  return result;
}

// Takes effect once: the first call latches endEventsFired, and later calls do nothing, even if
// they bring a hit. A null `hit` means the particle ended without a collision; then only the two
// flags are set and OnHit is not called.
void Particle::FireEndEvents(Particle* particle, const collision::HitResult* hit) {
  if (particle == nullptr || particle->endEventsFired) return;
  particle->endEventsFired = true;
  particle->endedByHit = hit != nullptr;
  if (hit != nullptr) particle->OnHit(*hit);
}

void Particle::OnHit(const collision::HitResult& hit) {
  // Once a hit has ended the particle, further hits are ignored, so several contacts in one frame
  // can't fire the events again.
  if ((stateFlags & kStateEndedByHit) != 0) return;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  if (data == nullptr) return;
  // Events fire only if the last Update moved the age forward or the particle is still new. With
  // dt = 0 the age stands still and a lasting contact fires nothing, but the end-on-hit check
  // below still applies.
  if (age > previousAge || (stateFlags & kStateNew) != 0) {
    for (uint32_t i = 0; i < data->moduleCount; ++i) {
      // The cast gives null for modules of other types and for null entries, so both are skipped.
      const auto* event = dynamic_cast<const module::Event*>(data->modules[i]);
      if (event == nullptr) continue;
      if (event->condition != module::Event::kConditionHit && event->condition != module::Event::kConditionHitOrEnd) {
        continue;
      }
      // The cooldown belongs to the particle and is shared by its event modules. Events with an
      // invalidTime of 0 neither wait for it nor start it. With 0.5, the event stays silent until
      // Update has counted the 0.5 seconds down.
      if (event->invalidTime > 0.0f && hitCooldown > 0.0f) continue;
      event->Fire(*this, &hit);
      if (event->invalidTime > 0.0f) hitCooldown = event->invalidTime;
    }
  }
  // Set after the events, so they still see the particle as running. Update reads the flag on its
  // next call and returns false.
  if ((data->flags & Emitter::kFlagEndOnHit) != 0) stateFlags |= kStateEndedByHit;
}

// Gives back what the particle holds: the trail work and the light go to their pools, while the
// collider and the model instance are owned here and deleted. All four pointers end up null, so a
// second call does nothing. With null `pools` the pooled pointers are only cleared.
void Particle::Release(Manager* pools) {
  if (trailWork != nullptr && pools != nullptr) {
    // The GPU part goes back first, while the trail work that points to it is still held, and the
    // pointer is cleared so that the pooled object doesn't keep it.
    pools->GetGPUParticleManager().ReleaseTrailWork(trailWork->gpuWork);
    trailWork->gpuWork = nullptr;
    pools->ReleaseTrailWork(trailWork);
  }
  trailWork = nullptr;
  if (light != nullptr && pools != nullptr) pools->ReleaseLight(light);
  light = nullptr;
  delete collider;
  collider = nullptr;
  delete modelInstance;
  modelInstance = nullptr;
}

// Returns the particle to its default state except for the generation and the random values and
// factors copied below. A new field that must survive a reset has to be added to this list.
void Particle::Reset() {
  Particle fresh;
  fresh.generation = generation;
  fresh.positionRandom = positionRandom;
  fresh.rotationRandom = rotationRandom;
  fresh.scaleFactor = scaleFactor;
  fresh.orbitRotationRandom = orbitRotationRandom;
  fresh.positionScaleFactor = positionScaleFactor;
  *this = fresh;
}

// Takes position and direction from the emitter's space to world space in place, so a second call
// would apply the emitter's transform twice. BuildTransform expects such a world position when the
// emitter's space is not 0.
void Particle::ApplyEmitterSpace() {
  if (emitter == nullptr) return;
  const vmath::Matrix4& world = emitter->worldMatrix;
  position = (world * vmath::Vector4(position, 1.0f)).GetXYZ();
  // A direction is only turned, never moved, and brought back to unit length. A zero direction
  // stays zero instead of being divided by 0.
  const vmath::Vector3 turned = vmath::Rotate(MatrixToQuaternion(world), direction);
  const float length = vmath::Length(turned);
  direction = length > 0.0f ? turned / length : turned;
}

// Builds the matrices from the inside out: local shape, turn towards the motion, position, orbit,
// emitter, billboard. The result is worldMatrix; what follows it (offset, camera bias, facing,
// screen fitting) goes into renderMatrix alone and so doesn't move the collider. `first` is passed
// on to PlaceCollider.
void Particle::BuildTransform(bool first) {
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  // Read in place: the emitter instance is not changed while its particles are built.
  static const vmath::Matrix4 kNoEmitterWorld = vmath::Matrix4::Identity();
  static const vmath::Matrix3 kNoRotationInverse = vmath::Matrix3::Identity();
  const vmath::Matrix4& emitterWorld = emitter != nullptr ? emitter->worldMatrix : kNoEmitterWorld;
  const vmath::Matrix3& rotationInverse = emitter != nullptr ? emitter->rotationInverse : kNoRotationInverse;
  // A particle without emitter data is treated as living in emitter space, with an identity
  // emitter matrix.
  const bool emitterSpace = data == nullptr || data->space == 0;
  const bool screenSpace = data != nullptr && (data->flags & Emitter::kFlagScreenSpace) != 0;
  const Manager* manager = emitter != nullptr && emitter->instance != nullptr ? emitter->instance->manager : nullptr;
  const CameraSlot* slot = nullptr;
  if (manager != nullptr) {
    slot = &manager->GetCameraSlot(emitter->layer != nullptr ? static_cast<uint32_t>(emitter->layer->cameraSlot) : 0);
  }
  const CameraView* view = slot != nullptr ? (screenSpace ? &slot->screen : &slot->world) : nullptr;
  // Without an Animation module the particle has no local shape of its own: L and O are identity.
  const auto* animation = data != nullptr ? static_cast<const module::Animation*>(data->animation) : nullptr;
  vmath::Matrix4 local = animation != nullptr ? animation->LocalMatrixFor(*this) : vmath::Matrix4::Identity();
  // The identity is plain; a memo says whether its matrix is.
  bool plainLocal = animation == nullptr || localMemo.plain;
  if (data != nullptr && (data->flags & Emitter::kFlagAlignToMotion) != 0) {
    const vmath::Vector3 heading = vmath::LengthSqr(velocity) > 0.0f ? velocity : direction;
    const float length = vmath::Length(heading);
    // Neither speed nor direction: it keeps the way it faced.
    if (length > 0.0f && std::isfinite(length)) motionTurn = TurnFromZ(heading / length);
    vmath::Matrix4 align = vmath::Matrix4(vmath::Matrix3(motionTurn), vmath::Vector3());
    // The emitter's turn is multiplied in further down. Its inverse cancels it here, so that the
    // particle faces its heading in world space.
    if (!emitterSpace) align = vmath::Matrix4(rotationInverse, vmath::Vector3()) * align;
    local = align * local;
    // The product may hold values that the short translation can't handle, so the full product is
    // used.
    plainLocal = false;
  }
  // Its position (or none) as a translation on the left of the local matrix.
  vmath::Matrix4 world;
  // Outside emitter space the position is already a world position and is set on the emitter
  // matrix further down; adding it here as well would count it twice.
  const vmath::Vector3 origin = emitterSpace ? position : vmath::Vector3();
  if (plainLocal) {
    world = TranslateOnLeft(origin, local);
  } else {
    world = vmath::Matrix4::Translation(origin) * local;
  }
  if (emitterSpace && animation != nullptr) {
    // Only the translation goes through the orbit matrix: the particle circles, but its own turn
    // and scale stay as they are.
    const vmath::Vector4 orbited = animation->OrbitMatrixFor(*this) * vmath::Vector4(world.GetTranslation(), 1.0f);
    world.SetTranslation(orbited.GetXYZ());
  }
  if (emitterSpace) {
    world = emitterWorld * world;
  } else {
    // Takes the emitter's turn and scale but not its place, so particles already released don't
    // follow when the emitter moves.
    vmath::Matrix4 placed = emitterWorld;
    placed.SetTranslation(position);
    world = placed * world;
  }
  // Billboard: its axes turn with the camera that sees it, whatever the emitter's turn.
  const bool billboard = data != nullptr && (data->flags & Emitter::kFlagBillboard) != 0;
  if (billboard && view != nullptr) {
    // Only the upper 3x3 changes, so the particle keeps its place. The inverse removes the
    // emitter's turn before the camera's turn is applied.
    world.SetUpper3x3(view->cameraToWorld.GetUpper3x3() * rotationInverse * world.GetUpper3x3());
  }
  worldMatrix = world;
  vmath::Matrix4 render = world;
  const module::Renderer* renderer = data != nullptr ? data->rendererBase : nullptr;
  if (renderer != nullptr) {
    if (emitter->instance != nullptr) render = vmath::Matrix4::Translation(emitter->instance->positionOffset) * render;
    if (std::fabs(renderer->cameraDirBias) > 0.0f && view != nullptr && view->camera != nullptr) {
      // Shifts the drawn particle along the line to the eye; a negative bias pushes it away. With
      // the eye at (0, 0, 10), the particle at the origin and a bias of 2, it is drawn at (0, 0,
      // 2). A particle exactly at the eye has no such line and uses +Z.
      vmath::Vector3 towardsEye = view->camera->eye - render.GetTranslation();
      const float length = vmath::Length(towardsEye);
      towardsEye = length > 0.0f ? towardsEye / length : vmath::Vector3(0.0f, 0.0f, 1.0f);
      render.SetTranslation(render.GetTranslation() + towardsEye * renderer->cameraDirBias);
    }
    const bool billboardY = (renderer->flags & module::Renderer::kFlagBillboardY) != 0;
    if (billboard || billboardY || (renderer->flags & module::Renderer::kFlagBillboard) != 0) {
      vmath::Matrix3 facing = view != nullptr ? view->cameraToWorld.GetUpper3x3() : vmath::Matrix3::Identity();
      // World up replaces the camera's up axis, so the particle stays upright when the camera
      // pitches.
      if (billboardY) facing.col[1] = vmath::Vector3(0.0f, 1.0f, 0.0f);
      render.SetUpper3x3(facing * rotationInverse * render.GetUpper3x3());
    }
    if (screenSpace && data->isScalingForWidescreen && manager != nullptr && manager->screenHeight != 0) {
      // The factor is relative to 16:9, where it is 1. At 1440 x 1080 it is 1.333 / 1.778 = 0.75.
      // Being applied on the left, it scales the x position along with the shape.
      const float aspect = static_cast<float>(manager->screenWidth) / static_cast<float>(manager->screenHeight);
      render = vmath::Matrix4::Scale(vmath::Vector3(aspect / (16.0f / 9.0f), 1.0f, 1.0f)) * render;
    }
    // `slot` is set whenever `manager` is, so it can be dereferenced in this block without a check
    // of its own.
    if (screenSpace && manager != nullptr && renderer->GetTypeHash() == NameHash(kModelRendererName)) {
      if (manager->fieldCameraCurrent) {
        const float s = manager->screenModelScale;
        render = vmath::Matrix4::Scale(vmath::Vector3(s, s, 1.0f)) * render;
      }
      // The model sits just beyond the near plane of the world camera, scaled with its distance.
      const CameraView& worldView = slot->world;
      const float nearClip = worldView.camera != nullptr ? worldView.camera->nearClip : 0.0f;
      const float k = nearClip / 0.01f;
      // Scale and distance both grow with the near plane, so the model's size on screen doesn't
      // depend on it. A nearClip of 0.1 gives k = 10 and a distance of 0.1001; 0.01 gives k = 1
      // and 0.01001.
      render = worldView.cameraToWorld * vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, -(k * 1e-5f + nearClip))) *
               vmath::Matrix4::Scale(vmath::Vector3(k)) * render;
    }
  }
  renderMatrix = render;
  // The bounds come from the render matrix, so they enclose the particle where it is drawn.
  // Without a mesh, or with an empty mesh box, the bounds keep their former values.
  if (MeshInstance* mesh = GetMeshInstance(); mesh != nullptr && mesh->GetMesh() != nullptr) {
    const BoundingBox& meshBounds = mesh->GetMesh()->GetBounds();
    collision::AABB box;
    box.min = meshBounds.minimum.GetXYZ();
    box.max = meshBounds.maximum.GetXYZ();
    if (!box.IsEmpty()) {
      collision::OBB placed;
      collision::OBB::FromAABB(placed, box, render);
      // The axis-aligned box around the turned box: it can be larger than the mesh, but not
      // smaller than the turned box.
      const collision::AABB around = placed.GetAABB();
      bounds.minimum = vmath::Vector4(around.min, 0.0f);
      bounds.maximum = vmath::Vector4(around.max, 0.0f);
    }
  }
  if (collider != nullptr) PlaceCollider(first);
}

// Carries the world matrix, combined with the collider module's local matrix if there is one, over
// to the collider's transform. `collider` must not be null; BuildTransform checks that before the
// call.
void Particle::PlaceCollider(bool first) {
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  const module::Collider* shape = data != nullptr ? data->colliderShape : nullptr;
  const vmath::Matrix4 placed = shape != nullptr ? worldMatrix * shape->localMatrix : worldMatrix;
  const vmath::Vector3 axes[3] = {placed.col[0].GetXYZ(), placed.col[1].GetXYZ(), placed.col[2].GetXYZ()};
  // The turn and scale come from the axes alone: while the axes, and the turn and scale they
  // gave, hold still bit for bit, they are not derived again.
  ColliderFrame& frame = colliderFrame_;
  // The transform's own rotation and scale are compared too, so a value changed from elsewhere
  // since the last call is noticed and derived again.
  bool same = frame.valid && SameBits16(&frame.rotation, &colliderTransform.rotation) &&
              SameBits16(&frame.scale, &colliderTransform.scale);
  for (int i = 0; i < 3 && same; ++i) same = SameBits16(&frame.axes[i], &axes[i]);
  if (!same) {
    const vmath::Vector3 scale(vmath::Length(axes[0]), vmath::Length(axes[1]), vmath::Length(axes[2]));
    colliderTransform.scale = scale;
    // An axis of length 0 has no direction to divide out, so a collapsed shape gets the identity
    // turn.
    if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) {
      colliderTransform.rotation =
          vmath::Normalize(vmath::Quat(vmath::Matrix3(axes[0] / scale.x, axes[1] / scale.y, axes[2] / scale.z)));
    } else {
      colliderTransform.rotation = vmath::Quat::Identity();
    }
    for (int i = 0; i < 3; ++i) frame.axes[i] = axes[i];
    frame.rotation = colliderTransform.rotation;
    frame.scale = colliderTransform.scale;
    frame.valid = true;
  }
  const vmath::Vector3 position = placed.GetTranslation();
  // Has to read the old position before the next line replaces it. On the first build there is no
  // earlier place, so both positions are equal and the collider shows no movement from a stale
  // one.
  colliderTransform.previousPosition = first ? position : colliderTransform.position;
  colliderTransform.position = position;
  // The turn and scale as the local matrix was last built from (and no pivot): only its
  // translation moves, to the position as that build puts it.
  if (same && frame.localValid && colliderTransform.pivot == nullptr &&
      SameBits16(&frame.extraRotation, &colliderTransform.extraRotation)) {
    colliderTransform.localMatrix.SetTranslation(position);
  } else {
    colliderTransform.UpdateLocalMatrix();
    frame.extraRotation = colliderTransform.extraRotation;
    // With a pivot the matrix depends on more than the values remembered here, so the short way
    // stays closed until a build without one.
    frame.localValid = colliderTransform.pivot == nullptr;
  }
  colliderTransform.worldMatrix = colliderTransform.localMatrix;
  // Comes last, when position, rotation, scale and matrices of the transform all belong to this
  // frame.
  collider->Update();
}

MeshInstance* Particle::GetMeshInstance() { return emitter != nullptr ? emitter->meshInstance : nullptr; }

// The renderer's override material wins over its own material when one is set; null if there is no
// renderer.
MaterialInstance* Particle::GetMaterialInstance() {
  const module::Renderer* renderer = emitter != nullptr && emitter->emitter != nullptr ? emitter->emitter->rendererBase : nullptr;
  if (renderer == nullptr) return nullptr;
  return renderer->overrideMaterialInstance != nullptr ? renderer->overrideMaterialInstance : renderer->materialInstance;
}

// Leaves `out` untouched when there is no renderer, whereas WriteInstanceValues fills its array
// with zeros in that case.
void Particle::WriteInstance(ShaderConst::Instance* out) {
  if (out == nullptr || emitter == nullptr || emitter->emitter == nullptr || emitter->emitter->rendererBase == nullptr) {
    return;
  }
  float values[kInstanceValueCount];
  WriteInstanceValues(values);
  std::memcpy(out, values, sizeof values);
}

void Particle::WriteInstanceValues(float* values) const {
  // Clears everything first, so slots that are skipped below, such as the decal inverse of other
  // renderers, hold 0 and not leftovers.
  std::fill(values, values + kInstanceValueCount, 0.0f);
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  const module::Renderer* renderer = data != nullptr ? data->rendererBase : nullptr;
  if (renderer == nullptr) return;
  StoreColumns(values + kSlotRenderMatrix, renderMatrix);
  const Instance* instance = emitter->instance;
  const Manager* manager = instance != nullptr ? instance->manager : nullptr;
  if (renderer->kind == module::Renderer::kKindDecal && manager != nullptr) {
    const uint32_t slot = emitter->layer != nullptr ? static_cast<uint32_t>(emitter->layer->cameraSlot) : 0;
    // Decals use the layer's world camera, even for a screen-space emitter. The inverse of view
    // times render leads from view space back into the decal's own space.
    const Camera* camera = manager->GetCameraSlot(slot).world.camera;
    const vmath::Matrix4 viewMatrix = camera != nullptr ? camera->view : vmath::Matrix4::Identity();
    // Rows of the inverse: the batch transposes only the first matrix.
    StoreColumns(values + kSlotDecalInverse, vmath::Transpose(vmath::Inverse(viewMatrix * renderMatrix)));
  }
  StoreVector(values + kSlotColor, color);
  StoreVector(values + kSlotSpecular, specular);
  for (uint32_t k = 0; k < 3; ++k) StoreVector(values + kSlotUv + 4 * k, uv[k]);
  StoreVector(values + kSlotRendererVector, rendererVector);
  values[kSlotDissolve] = dissolve;
  values[kSlotDistortion] = distortion[0];
  values[kSlotDistortion + 1] = distortion[1];
  values[kSlotScreenSpace] = (data->flags & Emitter::kFlagScreenSpace) != 0 ? 1.0f : 0.0f;
  const bool hsv = instance != nullptr && (instance->playFlags & kPlayHsvActive) != 0;
  const uint32_t bits = textureBits | (hsv ? kTextureBitHsv : 0u);
  // Copied bit for bit, as a conversion would change the pattern: 3 would become 3.0f, whose bits
  // are 0x40400000.
  std::memcpy(values + kSlotTextureBits, &bits, sizeof bits);
  values[kSlotRimAlpha] = rimAlpha;
  // Stores the reciprocal: a width of 0.5 gives 2. A width of practically 0 gives 0 and avoids the
  // division.
  values[kSlotDepthFade] = renderer->depthFadeWidth > FLT_EPSILON ? 1.0f / renderer->depthFadeWidth : 0.0f;
  const float* fade = renderer->cameraFadeParam;
  // The two distances may be given in either order: 10 and 2 become near 2 and far 10.
  const float nearFade = std::min(fade[0], fade[2]);
  float farFade = std::max(fade[0], fade[2]);
  // The shaders divide by the distance between the two.
  if (farFade - nearFade < FLT_EPSILON) farFade = nearFade + FLT_EPSILON;
  values[kSlotCameraFade] = nearFade;
  values[kSlotCameraFade + 1] = fade[1];
  values[kSlotCameraFade + 2] = farFade;
  values[kSlotCameraFade + 3] = fade[3];
  // `hsv` is true only with an instance present, so no further null check is needed.
  if (hsv) {
    values[kSlotHsv] = instance->hsv.current.x;
    values[kSlotHsv + 1] = instance->hsv.current.y;
    values[kSlotHsv + 2] = instance->hsv.current.z;
  }
}

// Measures the depth from the bounds of the last BuildTransform. Screen-space particles are
// measured with their layer's screen camera, or with the given camera if there is none.
void Particle::UpdateSortDepth(const Camera& camera) {
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  const Camera* seen = &camera;
  if (data != nullptr && (data->flags & Emitter::kFlagScreenSpace) != 0 && emitter->instance != nullptr &&
      emitter->instance->manager != nullptr) {
    const uint32_t slot = emitter->layer != nullptr ? static_cast<uint32_t>(emitter->layer->cameraSlot) : 0;
    const Camera* screen = emitter->instance->manager->GetCameraSlot(slot).screen.camera;
    if (screen != nullptr) seen = screen;
  }
  // A particle without a mesh has no bounds yet: it sorts at its renderer's offset.
  sortDepth = IsBoxEmpty(bounds) ? 0.0f : std::fabs(ViewSpaceDepth(*seen, bounds));
  // Added after the absolute value, so the offset shifts the order the same way on both sides of
  // the camera: a depth of -12 and an offset of 0.5 sort at 12.5.
  if (data != nullptr && data->rendererBase != nullptr) sortDepth += data->rendererBase->prioOffset;
}

// Screen-space particles are never culled, whatever their renderer says; others are, unless the
// renderer opts out. Without emitter data culling stays on.
bool Particle::IsCullEnabled() {
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  if (data == nullptr) return true;
  if ((data->flags & Emitter::kFlagScreenSpace) != 0) return false;
  return data->rendererBase == nullptr || (data->rendererBase->flags & module::Renderer::kFlagNoCull) == 0;
}

// Advances the particle by `dt` seconds and returns whether it lives on. The two early exits
// change nothing. A particle that reaches its life in this call still moves, is built and runs its
// modules once more before false is returned.
bool Particle::Update(float dt) {
  if ((stateFlags & kStateEndedByHit) != 0) return false;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  if (emitter != nullptr && (emitter->flags & EmitterInstance::kFlagStopped) != 0) {
    const bool endsAtOnce = (emitter->flags & EmitterInstance::kFlagEndParticlesAtOnce) != 0 ||
                            (data != nullptr && (data->flags & (Emitter::kFlagEndParticlesOnStop |
                                                                Emitter::kFlagEndOnCycleEnd)) != 0);
    if (endsAtOnce) return false;
  }
  // OnHit compares this with the new age to tell whether time has passed.
  previousAge = age;
  frameTime = dt;
  age += dt;
  bool alive = true;
  if (age >= life) {
    const auto* spawn = data != nullptr ? static_cast<const module::Spawn*>(data->spawn) : nullptr;
    // A life of 0 has no cycle to wrap around.
    if (spawn != nullptr && spawn->isLoop && life > 0.0f) {
      // Keeps the time beyond the end, so loops don't drift: with a life of 2, an age of 2.3
      // continues at 0.3, even if the step spans several cycles.
      age = std::fmod(age, life);
    } else {
      age = std::min(age, life);
      alive = false;
    }
  }
  if (alive) hitCooldown = std::max(hitCooldown - dt, 0.0f);
  // Gravity builds up a fall speed of its own; the speed moves along the direction.
  fallSpeed -= gravityFactor * kGravity * dt;
  // Uses the fall speed already updated for this step. With a gravity factor of 1, dt = 0.1 and no
  // speed, the fall speed goes from 0 to -0.98 and y drops by 0.098.
  velocity = vmath::Vector3(speed * direction.x, fallSpeed + speed * direction.y, speed * direction.z);
  position += velocity * dt;
  // Runs after the move, so the new direction shapes the velocity from the next frame on. At dt =
  // 1/30 the fraction equals noiseRate; longer steps turn further in proportion.
  if (noiseRate > 0.0f) direction = TurnTowards(direction, noiseTarget, noiseRate * dt * 30.0f);
  // Comes before the modules, so they find the matrices of this frame.
  BuildTransform(false);
  if (data != nullptr) {
    for (uint32_t i = 0; i < data->moduleCount; ++i) {
      const Module* module = data->modules[i];
      // Only module types that declare this flag are called, in their order in the emitter.
      if (module != nullptr && module->typeInfo != nullptr && (module->typeInfo->flags & kModuleCallsUpdateParticle) != 0) {
        module->UpdateParticle(*this);
      }
    }
  }
  // Cleared at the very end, so a hit reported by a module during the first update still counts
  // the particle as new.
  stateFlags &= ~kStateNew;
  return alive;
}

}  // namespace vrx::vfx
