/*
 * Runs one playing emitter: its clock, its place in the world, its particles' births and ends, and
 * its alpha, sort depth and drawing. Update is the centre and its order matters: clock, release of
 * the particles that ended last time, parent and transform, live particles, then spawning, and
 * last whether the instance is still alive. Particles come from the manager's pool and pass from
 * the live list to the ended list before they go back. When the emitter runs on the GPU, gpuWork
 * carries a spawn request and a remaining life instead. SetParent ties the instance to a particle
 * of another emitter instance, which it follows until that particle ends.
 */
#include "core/vfx/vfx_emitter_instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_event.h"
#include "core/vfx/module/vfx_module_position.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_gpu_emitter_instance_work.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"

namespace vrx::vfx {
namespace {

// Clock values this close are one value: float steps of 1/30 s never land exactly on a cycle.
constexpr float kClockEpsilon = 1.0f / 8388608.0f;  // 2^-23
// The box a GPU emitter instance's particles may fill, around its origin.
constexpr float kGpuBoundsExtent = 100000.0f;

bool IsWithinClockEpsilon(float a, float b) { return std::fabs(a - b) <= kClockEpsilon; }

// Counts down to 0; a remainder within the clock's epsilon is 0, so a wait of n frames of dt
// ends in the n-th frame.
float CountDown(float value, float dt) {
  const float left = value - dt;
  return left > kClockEpsilon ? left : 0.0f;
}

float AxisLength4(const vmath::Vector4& axis) { return std::sqrt(vmath::Dot(axis, axis)); }

// Calls the modules in file order, passing over those whose type flags lack typeFlag, so a later
// module works on what an earlier one wrote to the particle.
void CallParticleModules(const Emitter& emitter, uint32_t typeFlag, Particle& particle, bool init) {
  for (uint32_t i = 0; i < emitter.moduleCount; ++i) {
    const Module* module = emitter.modules[i];
    if (module == nullptr || module->typeInfo == nullptr || (module->typeInfo->flags & typeFlag) == 0) continue;
    if (init) {
      module->InitParticle(particle);
    } else {
      module->PostInitParticle(particle);
    }
  }
}

}  // namespace

// Builds the part of a parent's matrix that the flags let through; with neither rotation nor scale
// the axes stay identity. For a parent turned and scaled by 2, rotation alone gives unit axes,
// scale alone gives a diagonal of 2, 2, 2, and both copy the columns as they are.
vmath::Matrix4 ComposeEmitterMatrix(const vmath::Matrix4& parent, uint32_t flags) {
  vmath::Matrix4 result = vmath::Matrix4::Identity();
  const bool rotation = (flags & Emitter::kFlagParentRotation) != 0;
  const bool scale = (flags & Emitter::kFlagParentScale) != 0;
  if (rotation && scale) {
    for (int i = 0; i < 3; ++i) result.col[i] = parent.col[i];
  } else if (rotation) {
    vmath::Matrix4 normalised = vmath::Matrix4::Identity();
    bool valid = true;
    for (int i = 0; i < 3 && valid; ++i) {
      const vmath::Vector3 axis = parent.col[i].GetXYZ();
      const float lengthSqr = vmath::LengthSqr(axis);
      // One axis without length leaves no usable rotation, so the whole rotation falls back to
      // identity rather than dividing by zero.
      valid = lengthSqr > 0.0f;
      if (valid) normalised.col[i] = vmath::Vector4(axis / std::sqrt(lengthSqr), 0.0f);
    }
    if (valid) result = normalised;
  } else if (scale) {
    result = vmath::Matrix4::Scale(
        vmath::Vector3(AxisLength4(parent.col[0]), AxisLength4(parent.col[1]), AxisLength4(parent.col[2])));
  }
  if ((flags & Emitter::kFlagNoParentPosition) == 0) result.SetTranslation(parent.GetTranslation());
  return result;
}

// Only forgets the particles and trail arguments; Destroy is what gives them back, so it has to
// run before an instance that still holds any is reset.
void EmitterInstance::Reset() {
  instance = nullptr;
  emitter = nullptr;
  parentParticle = nullptr;
  parentNode = nullptr;
  gpuWork = nullptr;
  // The first update that is past the start delay counts as a spawn moment.
  flags = kFlagSpawnNow;
  pendingSpawnCount = 0;
  cycleLength = 1.0f;
  startDelay = 0.0f;
  spawnTimer = 0.0f;
  elapsed = 0.0f;
  previousElapsed = 0.0f;
  worldMatrix = vmath::Matrix4::Identity();
  rotationInverse = vmath::Matrix3::Identity();
  rotationSourceValid = false;
  detachedMatrix = vmath::Matrix4::Identity();
  localMatrix = vmath::Matrix4::Identity();
  particles.RemoveAll();
  endedParticles.RemoveAll();
  trailDrawArgs.RemoveAll();
  bounds = BoundingBox();
  sortDepth = 0.0f;
  meshInstance = nullptr;
  layerId = 0;
  layer = nullptr;
  alpha = 1.0f;
  name = "";
  dataMode = 0;
  offsetRecord = nullptr;
  parentGeneration = 0;
  parentEmitterFlags = 0;
}

Manager* EmitterInstance::GetManager() const { return instance != nullptr ? instance->manager : nullptr; }

// Records the particle's generation so that a later reuse of the same memory can be told apart,
// and copies the flags of the parent's emitter because FollowParentParticle needs them when the
// parent may already be gone.
void EmitterInstance::SetParent(Particle* particle, DAGNode* node) {
  parentParticle = particle;
  parentNode = particle != nullptr ? node : nullptr;
  parentGeneration = particle != nullptr ? particle->generation : 0;
  const EmitterInstance* owner = particle != nullptr ? particle->emitter : nullptr;
  parentEmitterFlags = owner != nullptr && owner->emitter != nullptr ? owner->emitter->flags : 0;
}

Particle* EmitterInstance::GetLiveParentParticle() const {
  if (parentParticle == nullptr || parentParticle->generation != parentGeneration) return nullptr;
  return parentParticle;
}

bool EmitterInstance::IsLooping() const {
  if (emitter == nullptr) return false;
  if ((emitter->flags & Emitter::kFlagLoop) != 0) return true;
  // The cast needs no check: AppendModule sets this shortcut only for a module whose type hash is
  // that of Spawn.
  const auto* spawn = static_cast<const module::Spawn*>(emitter->spawn);
  return spawn != nullptr && spawn->isLoop;
}

bool EmitterInstance::HasSomethingLeft() const {
  if (gpuWork != nullptr) {
    const auto* spawn = emitter != nullptr ? static_cast<const module::Spawn*>(emitter->spawn) : nullptr;
    // GPU particles are not in the lists, so what is left is judged by the spawn module's loop
    // setting and the remaining life that Update counts down.
    return (spawn != nullptr && spawn->isLoop) || gpuWork->remainingLife > 0.0f;
  }
  // Particles on the ended list still count, which keeps the instance alive until a later update
  // has returned them to the pool.
  return !particles.IsEmpty() || !endedParticles.IsEmpty();
}

bool EmitterInstance::Update(float dt) {
  // 1. The clock: the start delay runs first, then the cycle.
  bool cycleFinished = false;
  // The cycle does not advance in the update that ends the delay. With a delay of 0.05 and dt of
  // 1/30, the second update brings it to 0 and may spawn at elapsed 0; the third starts the clock.
  if (startDelay > 0.0f) {
    startDelay = CountDown(startDelay, dt);
  } else {
    previousElapsed = elapsed;
    elapsed += dt;
    if (IsWithinClockEpsilon(elapsed, cycleLength)) elapsed = cycleLength;
    if (elapsed >= cycleLength) {
      if (emitter != nullptr && (emitter->flags & Emitter::kFlagLoop) != 0) {
        // The overshoot is dropped: a cycle of 1.0 stepped by 0.3 reaches 1.2 in the fourth update
        // and restarts at 0, not at 0.2.
        elapsed = 0.0f;
        // A burst every cycle falls on the restart, where the interval count starts again at 0.
        const auto* spawn = static_cast<const module::Spawn*>(emitter->spawn);
        if (spawn != nullptr && IsWithinClockEpsilon(spawn->interval, cycleLength)) flags |= kFlagSpawnNow;
      } else {
        // The clock stays pinned here, so every later update reports the cycle as finished again
        // while the last particles run out.
        elapsed = cycleLength;
        cycleFinished = true;
      }
    }
  }
  // An emitter instance its owner filled has only a clock.
  if (emitter == nullptr) return true;
  // Taken before the parent is followed. FollowParentParticle may set kFlagStopped, so the
  // transform and spawn steps below read the flag afresh.
  const bool stopped = (flags & kFlagStopped) != 0;

  // 2. The GPU work's clock.
  if (gpuWork != nullptr) {
    if (stopped) {
      gpuWork->spawnRequest = 0;
      if ((emitter->flags & (Emitter::kFlagEndOnCycleEnd | Emitter::kFlagEndParticlesOnStop)) != 0) {
        gpuWork->remainingLife = 0.0f;
      } else {
        gpuWork->remainingLife -= dt;
      }
    } else {
      gpuWork->remainingLife -= dt;
    }
    gpuWork->remainingLife = std::max(gpuWork->remainingLife, 0.0f);
    gpuWork->lastTimeStep = dt;
  }

  // 3. The particles that ended in the previous update; the render thread no longer draws them.
  Manager* manager = GetManager();
  for (Particle* particle : endedParticles) {
    // The mark is cleared first, since a pooled particle is on no list.
    particle->stateFlags &= ~Particle::kStateOnEndedList;
    if (manager != nullptr) manager->ReleaseParticle(particle);
  }
  endedParticles.RemoveAll();

  // 4, 5.
  FollowParentParticle();
  // A stopped instance keeps its last matrix. Following the parent comes first because it can
  // detach this instance and set detachedMatrix, which the transform then uses.
  if ((flags & kFlagStopped) == 0) UpdateTransform();

  // 6. Live particles, in order; those that end wait one update on the ended list.
  uint64_t kept = 0;
  for (uint64_t i = 0; i < particles.GetCount(); ++i) {
    Particle* particle = particles[i];
    if (particle->Update(dt)) {
      // Compacts in place and keeps the order: if B of A, B, C ends, C moves to slot 1 and the
      // list shrinks to 2. kept never passes i, so no unread entry is overwritten.
      particles[kept++] = particle;
    } else {
      particle->stateFlags |= Particle::kStateOnEndedList;
      endedParticles.PushBack(particle);
    }
  }
  particles.Resize(kept);

  // 7.
  if ((flags & kFlagStopped) == 0) Spawn(dt);

  // 8. GPU particles may be anywhere the shaders move them.
  if (gpuWork != nullptr) {
    vmath::Vector3 low(FLT_MAX);
    vmath::Vector3 high(-FLT_MAX);
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of corner picks the sign of one axis: corner 5 (binary 101) is +x, -y, +z. All
      // eight are transformed because a rotated box can have its extremes at any corner.
      const vmath::Vector3 local((corner & 1) != 0 ? kGpuBoundsExtent : -kGpuBoundsExtent,
                                 (corner & 2) != 0 ? kGpuBoundsExtent : -kGpuBoundsExtent,
                                 (corner & 4) != 0 ? kGpuBoundsExtent : -kGpuBoundsExtent);
      const vmath::Vector3 placed = (worldMatrix * vmath::Vector4(local, 1.0f)).GetXYZ();
      low = vmath::Vector3(std::min(low.x, placed.x), std::min(low.y, placed.y), std::min(low.z, placed.z));
      high = vmath::Vector3(std::max(high.x, placed.x), std::max(high.y, placed.y), std::max(high.z, placed.z));
    }
    bounds.minimum = vmath::Vector4(low, 0.0f);
    bounds.maximum = vmath::Vector4(high, 0.0f);
  }

  // 9.
  if (!(startDelay > 0.0f)) flags &= ~kFlagSpawnNow;

  // 10. The answer.
  if (cycleFinished && (emitter->flags & Emitter::kFlagEndOnCycleEnd) != 0) flags |= kFlagStopped;
  // Alive while the cycle runs unstopped, and after that until nothing is left.
  bool alive = ((flags & kFlagStopped) == 0 && !cycleFinished) || HasSomethingLeft();
  const uint32_t endsWhenEmpty = Emitter::kFlagEndOnHit | Emitter::kFlagStopParentOnEnd;
  // The start delay is excepted because an instance that has not begun is empty too.
  if ((emitter->flags & endsWhenEmpty) == endsWhenEmpty && !HasSomethingLeft() && !(startDelay > 0.0f)) {
    alive = false;
  }
  if (!alive && (emitter->flags & Emitter::kFlagStopParentOnEnd) != 0) {
    Particle* parent = GetLiveParentParticle();
    if (parent != nullptr && parent->emitter != nullptr) {
      // Only flags are set on the parent's instance; it acts on them in its own update.
      parent->emitter->flags |= kFlagStopped;
      if ((emitter->flags & Emitter::kFlagEndParentParticles) != 0) parent->emitter->flags |= kFlagEndParticlesAtOnce;
    }
  }
  return alive;
}

// Copies alpha while the parent lives, and detaches once when it is gone. Update has already
// returned if emitter is null, so it is not tested here.
void EmitterInstance::FollowParentParticle() {
  if (parentParticle == nullptr) return;
  Particle* parent = GetLiveParentParticle();
  if (parent != nullptr && (parent->stateFlags & Particle::kStateOnEndedList) == 0) {
    if ((emitter->flags & Emitter::kFlagParentParticleAlpha) != 0 && parent->emitter != nullptr) {
      alpha = parent->emitter->alpha * parent->curveAlpha;
    }
    return;
  }
  // The parent has ended, or went back to the pool without ending (its emitter instance was
  // released): a re-pooled particle belongs to someone else, so the child keeps the pose it
  // last had instead of reading it.
  flags |= kFlagDetached;
  const Transform* frame = instance != nullptr ? instance->parentTransform : nullptr;
  if (emitter->space == 0 && frame != nullptr && (instance->playFlags & kPlayFollowParent) != 0) {
    vmath::Matrix4 world = worldMatrix;
    // A parent found here is on the ended list and not yet back in the pool, so its final pose can
    // still be read. Otherwise the matrix of the previous update stands in.
    if (parent != nullptr) {
      const vmath::Matrix4& source = parentNode != nullptr ? parentNode->transform.worldMatrix : parent->worldMatrix;
      world = ComposeEmitterMatrix(source, emitter->flags);
    }
    const uint32_t inherit = instance->playFlags & (kPlayInheritRotation | kPlayInheritScale);
    const vmath::Matrix4 parentFrame = ComposeEmitterMatrix(frame->worldMatrix, parentEmitterFlags | inherit);
    // Stores the pose relative to the effect's frame, so that multiplying by the frame later makes
    // it follow. With translations only, a frame at x = 10 and a child at 13 store 3; when the
    // frame moves to 15 the child is at 18.
    detachedMatrix = InverseOrTranslation(parentFrame) * world;
  }
  // Clearing the pointer makes the early return above take over, so the detaching is not repeated.
  parentParticle = nullptr;
  // The node belongs to the parent's model, which goes with it.
  parentNode = nullptr;
  if ((emitter->flags & Emitter::kFlagStopWithParentParticle) != 0) flags |= kFlagStopped;
}

void EmitterInstance::UpdateTransform() {
  if (emitter == nullptr) return;
  Particle* parent = GetLiveParentParticle();
  if ((emitter->flags & Emitter::kFlagFollowCamera) != 0) {
    worldMatrix = vmath::Matrix4::Identity();
    const Manager* manager = GetManager();
    // Without a layer the camera of slot 0 is used. Only its eye position is taken, never its
    // rotation.
    const uint32_t slot = layer != nullptr ? static_cast<uint32_t>(layer->cameraSlot) : 0;
    const Camera* camera = manager != nullptr ? manager->GetCamera(slot) : nullptr;
    if (camera != nullptr) worldMatrix.SetTranslation(camera->eye);
  } else if (parent == nullptr) {
    UpdateTransformFromInstance();
  } else {
    const bool screenSpace = (emitter->flags & Emitter::kFlagScreenSpace) != 0;
    const Emitter* parentData = parent->emitter != nullptr ? parent->emitter->emitter : nullptr;
    const bool parentScreenSpace = parentData != nullptr && (parentData->flags & Emitter::kFlagScreenSpace) != 0;
    if (!screenSpace || parentScreenSpace) {
      const vmath::Matrix4& source = parentNode != nullptr ? parentNode->transform.worldMatrix : parent->worldMatrix;
      worldMatrix = ComposeEmitterMatrix(source, emitter->flags) * localMatrix;
    } else {
      // A screen-space child takes no pose from a parent that lives in the world.
      worldMatrix = vmath::Matrix4::Identity();
    }
  }
  // The inverse rotation is rebuilt only when the matrix changed. The comparison is bytewise, so
  // any difference in bits, even 0 against -0, merely costs a recalculation.
  if (rotationSourceValid && std::memcmp(&rotationSource, &worldMatrix, sizeof worldMatrix) == 0) return;
  rotationSource = worldMatrix;
  rotationSourceValid = true;
  // A collapsed axis has no rotation to undo.
  rotationInverse = vmath::Matrix3::Identity();
  bool collapsed = false;
  // Written as a negated test so that a NaN axis counts as collapsed as well.
  for (int i = 0; i < 3; ++i) collapsed = collapsed || !(vmath::LengthSqr(worldMatrix.col[i].GetXYZ()) > 0.0f);
  if (!collapsed) {
    const vmath::Quat rotation = MatrixToQuaternion(worldMatrix);
    const float length = vmath::Length(rotation);
    if (length > 0.0f && std::isfinite(length)) {
      // The transpose equals the inverse only for a pure rotation, hence the scaling of the
      // quaternion to unit length first.
      rotationInverse = vmath::Transpose(vmath::Matrix3(rotation * (1.0f / length)));
    }
  }
}

void EmitterInstance::UpdateTransformFromInstance() {
  const Transform* parent = instance != nullptr ? instance->parentTransform : nullptr;
  if (parent == nullptr) {
    worldMatrix = vmath::Matrix4::Identity();
    return;
  }
  const uint32_t composeFlags = emitter->flags | (instance->playFlags & (kPlayInheritRotation | kPlayInheritScale));
  const bool detached = (flags & kFlagDetached) != 0;
  if (!detached) {
    worldMatrix = ComposeEmitterMatrix(parent->worldMatrix, composeFlags);
  } else if (emitter->space == 0 && (instance->playFlags & kPlayFollowParent) != 0) {
    // A detached instance that meets neither condition keeps worldMatrix untouched and so stays
    // where its parent left it.
    worldMatrix = ComposeEmitterMatrix(parent->worldMatrix, composeFlags) * detachedMatrix;
  }
}

void EmitterInstance::Spawn(float dt) {
  const auto* spawn = static_cast<const module::Spawn*>(emitter->spawn);
  // elapsed reaches cycleLength only when a cycle has finished without looping; a looping one was
  // already set back to 0.
  if (startDelay > 0.0f || elapsed >= cycleLength || (emitter->flags & Emitter::kFlagNeverSpawns) != 0 ||
      spawn == nullptr) {
    return;
  }
  uint32_t count = 0;
  if (spawnTimer > 0.0f) {
    spawnTimer = CountDown(spawnTimer, dt);
    if (spawnTimer > 0.0f) return;
    // The waiting burst keeps the count fixed when it was drawn, with the rates of that moment. No
    // new count is drawn while the timer runs.
    count = pendingSpawnCount;
    pendingSpawnCount = 0;
  } else {
    float delay = 0.0f;
    const uint32_t drawn = spawn->GetSpawnCount(*this, delay);
    const double rate =
        instance != nullptr ? static_cast<double>(instance->spawnRate.current) * instance->countScale.current : 1.0;
    // The fraction is dropped, not carried over: 5 drawn at a rate of 0.5 gives 2, and 1 drawn at
    // 0.5 gives none.
    const double scaled = std::trunc(static_cast<double>(drawn) * rate);
    // A negative or NaN rate spawns nothing; the product never passes the drawn count's range.
    count = scaled > 0.0 ? static_cast<uint32_t>(std::min(scaled, 4294967295.0)) : 0;
    if (count == 0) return;
    if (delay > 0.0f) {
      spawnTimer = delay;
      pendingSpawnCount = count;
      return;
    }
  }
  if (gpuWork != nullptr) {
    const bool catchingUp = instance != nullptr && (instance->stepFlags & Instance::kStepCatchingUp) != 0;
    // While the effect catches up, the request is 0, so this burst is not passed to the GPU.
    gpuWork->spawnRequest = catchingUp ? 0 : count;
    const auto* position = static_cast<const module::Position*>(emitter->position);
    Manager* manager = GetManager();
    if (position != nullptr && position->shape == module::Position::kShapePoint && manager != nullptr) {
      manager->GetGPUParticleManager().RequestPointCloud();
    }
    return;
  }
  SpawnParticles(count);
}

void EmitterInstance::SpawnParticles(uint32_t count) {
  Manager* manager = GetManager();
  if (manager == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    // The pool logs its empty state once; the rest of the burst would find it as empty.
    Particle* particle = manager->AllocateParticle();
    // Particles already made in this burst stay.
    if (particle == nullptr) return;
    particle->Reset();
    particles.PushBack(particle);
    // Set before the modules run, as they are handed only the particle and reach this instance
    // through it.
    particle->emitter = this;
    CallParticleModules(*emitter, kModuleCallsInitParticle, *particle, true);
    if (emitter->space == 1) particle->ApplyEmitterSpace();
    // Built after the init modules and the move to world space, so that the post-init modules find
    // a finished transform.
    particle->BuildTransform(true);
    CallParticleModules(*emitter, kModuleCallsPostInitParticle, *particle, false);
    particle->stateFlags |= Particle::kStateSpawned;
  }
}

float EmitterInstance::GetDrawAlpha() const {
  const float opacity = layer != nullptr ? layer->opacity.current : 1.0f;
  float effectAlpha = 1.0f;
  if (instance != nullptr) {
    const Manager* manager = GetManager();
    effectAlpha = instance->GetDrawAlpha(manager != nullptr ? manager->ambientColor[3] : 1.0f);
  }
  // The factors multiply, and a missing layer or effect counts as 1: opacity 0.5, effect 0.8 and
  // own alpha 0.5 give 0.2.
  return opacity * effectAlpha * alpha;
}

void EmitterInstance::FireStopEvents() {
  // The event count spares emitters without events a dynamic_cast for every module.
  if (emitter == nullptr || emitter->eventCount == 0) return;
  for (uint32_t i = 0; i < emitter->moduleCount; ++i) {
    const auto* event = dynamic_cast<const module::Event*>(emitter->modules[i]);
    if (event == nullptr) continue;
    if (event->condition != module::Event::kConditionEnd && event->condition != module::Event::kConditionHitOrEnd) continue;
    // Only live particles fire; those on the ended list are left out.
    for (Particle* particle : particles) event->Fire(*particle, nullptr);
  }
}

void EmitterInstance::ReleaseTrailDrawArgs(Manager* manager) {
  if (manager != nullptr) {
    GPUParticleManager& gpu = manager->GetGPUParticleManager();
    for (TrailDrawArgs* args : trailDrawArgs) gpu.ReleaseTrailDrawArgs(args);
  }
  trailDrawArgs.RemoveAll();
}

// The manager is passed in, and with a null one the lists are merely forgotten. Clearing instance
// at the end also makes GetManager return null from then on.
void EmitterInstance::Destroy(Manager* manager) {
  for (Array<Particle*>* list : {&endedParticles, &particles}) {
    for (Particle* particle : *list) {
      if (manager != nullptr) manager->ReleaseParticle(particle);
    }
    list->RemoveAll();
  }
  ReleaseTrailDrawArgs(manager);
  if (gpuWork != nullptr && manager != nullptr) {
    GPUParticleManager& gpu = manager->GetGPUParticleManager();
    // The emitter's record is reached through gpuWork, so it is released before gpuWork itself.
    gpu.ReleaseEmitterWork(gpuWork->emitterWork);
    gpu.ReleaseEmitterInstanceWork(gpuWork);
  }
  gpuWork = nullptr;
  instance = nullptr;
}

void EmitterInstance::UpdateSortDepth(const Camera& camera) {
  const Camera* view = &camera;
  if (emitter != nullptr && (emitter->flags & Emitter::kFlagScreenSpace) != 0) {
    const Manager* manager = GetManager();
    const uint32_t slot = layer != nullptr ? static_cast<uint32_t>(layer->cameraSlot) : 0;
    const Camera* screen = manager != nullptr ? manager->GetCameraSlot(slot).screen.camera : nullptr;
    // Without a screen camera in the layer's slot the caller's camera stays in use.
    if (screen != nullptr) view = screen;
  }
  // Items without bounds (trails) sort at depth 0 rather than at NaN.
  sortDepth = IsBoxEmpty(bounds) ? 0.0f : std::fabs(ViewSpaceDepth(*view, bounds));
  // Added after the absolute value, so a negative offset can bring the depth below 0.
  if (emitter != nullptr && emitter->rendererBase != nullptr) sortDepth += emitter->rendererBase->prioOffset;
}

bool EmitterInstance::IsCullEnabled() {
  if (emitter == nullptr) return true;
  // Screen-space emitters are never culled, whatever the renderer's flags say.
  if ((emitter->flags & Emitter::kFlagScreenSpace) != 0) return false;
  return emitter->rendererBase == nullptr || (emitter->rendererBase->flags & module::Renderer::kFlagNoCull) == 0;
}

void EmitterInstance::Draw(MeshDrawContext& context, uint32_t, uint32_t, uint32_t) {
  if (emitter != nullptr && emitter->renderer != nullptr) emitter->renderer->DrawEmitterInstance(*this, context);
}

}  // namespace vrx::vfx
