/*
 * Runs one playing effect, from creating its emitter instances to stepping, drawing and releasing
 * them. Play takes the settings and has StartEmitters call CreateEmitterInstance, which fills an
 * instance borrowed from the manager's pool and queues it as pending. Update steps the active list
 * and then takes over the pending one, so a new instance is not drawn before that or a Stop has
 * moved it. Both lists hold borrowed pointers, and each release goes through ReleaseActiveAt,
 * which sees only the active list; pending entries must be moved there first.
 * CreateEmitterInstance and Stop take the manager's lock, while the stepping and drawing code here
 * takes none.
 */
#include "core/vfx/vfx_instance.h"

#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_manager.h"
#include "platform/plat_sync.h"

namespace vrx::vfx {

namespace {

// Start delays closer than this are one value and draw no random number.
constexpr float kDelayEpsilon = 1.0f / 8388608.0f;  // 2^-23
// Scales a random draw to a fraction of the delay range: with delays 0.5 to 1.5, a draw of 2^31
// gives 0.5 + 0.5 = 1.0.
constexpr float kTwoPow32 = 4294967296.0f;

}  // namespace

Instance::Instance() { Reset(); }

// Leaves both emitter lists, the particles, the owner and the user data alone, so emitter
// instances have to be released before this. It also clears the own-materials bit without
// releasing anything; Stop relies on that bit, so it has to run first.
void Instance::Reset() {
  stateFlags = 0;
  stepFlags = 0;
  data = nullptr;
  parentTransform = nullptr;
  positionOffset = vmath::Vector3();
  color.Set(vmath::Vector3(1.0f));
  alpha.Set(1.0f);
  specular.Set(vmath::Vector3());
  hsv.Set(vmath::Vector3(0.0f, 1.0f, 1.0f));
  spawnRate.Set(1.0f);
  countScale.Set(1.0f);
  distanceFade = 1.0f;
}

void Instance::Play(const PlayParam& param) {
  // Must come before the settings are copied: Stop zeroes farDistance and would wipe the new
  // value.
  if (IsPlaying()) Stop(0);
  // A play after a Stop that let emitter instances finish creates them again.
  stateFlags &= ~kInstanceNoNewEmitters;
  playFlags = param.flags;
  attachedActor = param.attachedActor;
  groupId = param.groupId;
  ownerOption = param.ownerOption;
  playSpeed = param.playSpeed;
  startTime = param.startTime;
  layerOffset = param.layerOffset;
  layerOverride = param.layerOverride;
  farDistance = param.farDistance;
  // Runs after playFlags is assigned, since the HSV bit is added to it here. A shift of 0 with
  // both factors at 1 changes no colour, so only other values set the bit.
  if (data != nullptr && (data->flags & Data::kFlagStartFromFileColors) != 0) {
    color.Set(data->color);
    alpha.Set(data->alpha);
    specular.Set(data->specular);
    hsv.Set(data->hsv);
    const vmath::Vector3& h = data->hsv;
    if (h.x != 0.0f || h.y != 1.0f || h.z != 1.0f) playFlags |= kPlayHsvActive;
  }
  // This pointer also marks whether a copy exists: GetUserData and GetUserDataSize test it.
  // Clearing it first keeps a play without user data from showing the previous play's bytes, which
  // stay in the slice.
  userData_ = nullptr;
  if (param.userData != nullptr && userDataSlice_ != nullptr) {
    std::memcpy(userDataSlice_, param.userData, userDataSize_);
    userData_ = userDataSlice_;
  }
  // Last, because creating an emitter instance reads the layer settings taken above.
  StartEmitters();
}

void Instance::StartEmitters() {
  if (data == nullptr) return;
  for (const Emitter* emitter : data->emitters) {
    if (emitter != nullptr && (emitter->flags & Emitter::kFlagChild) == 0) {
      CreateEmitterInstance(emitter, nullptr, nullptr);
    }
  }
}

EmitterInstance* Instance::CreateEmitterInstance(const Emitter* emitter, Particle* parentParticle,
                                                 DAGNode* parentNode) {
  if (manager == nullptr || emitter == nullptr || (stateFlags & kInstanceNoNewEmitters) != 0) return nullptr;
  if (!emitter->IsOnPlatform(manager->platformIndex)) return nullptr;
  plat::ScopedLock<plat::RecursiveMutex> lock(manager->GetMutex());
  EmitterInstance* created = manager->AllocateEmitterInstance();
  if (created == nullptr) return nullptr;
  created->instance = this;
  created->emitter = emitter;
  created->name = emitter->name.CStr();
  created->SetParent(parentParticle, parentNode);
  created->dataMode = emitter->space;
  created->cycleLength = emitter->duration;
  const float low = emitter->spawnDelayMin;
  const float high = emitter->spawnDelayMax;
  created->startDelay = low;
  if (std::fabs(high - low) > kDelayEpsilon) {
    const auto r = static_cast<float>(manager->GetRandom().Next());
    created->startDelay = low + r * (high - low) / kTwoPow32;
  }
  // Modules set up only after the instance, emitter, parent and delay are filled in, as they
  // receive the half-built object. On a refusal it is in neither list yet, so handing it back to
  // the pool is all the undoing needed.
  for (uint32_t i = 0; i < emitter->moduleCount; ++i) {
    const Module* module = emitter->modules[i];
    if (module == nullptr || module->typeInfo == nullptr) continue;
    if ((module->typeInfo->flags & kModuleCallsSetupEmitterInstance) == 0) continue;
    if (!module->SetupEmitterInstance(*created)) {
      manager->ReleaseEmitterInstance(created);
      return nullptr;
    }
  }
  if (emitter->renderer != nullptr) {
    // The offset applies to an override too: renderer layer 3 with offset 2 gives 5, and override
    // 7 with the same offset gives 9.
    const int32_t base = layerOverride != -1 ? layerOverride : emitter->renderer->GetRenderLayer();
    created->layerId = base + layerOffset;
    created->layer = manager->FindRenderLayer(created->layerId);
  }
  // Taken once at creation: a parent emitter alpha of 0.5 and a curve alpha of 0.8 give 0.4.
  if ((emitter->flags & Emitter::kFlagParentParticleAlpha) != 0 && parentParticle != nullptr &&
      parentParticle->emitter != nullptr) {
    created->alpha = parentParticle->emitter->alpha * parentParticle->curveAlpha;
  }
  created->UpdateTransform();
  pendingEmitters.PushBack(created);
  return created;
}

void Instance::UpdateDistanceFade(float dt) {
  // Zero, negative and NaN distances all mean no fading.
  if (!(farDistance > 0.0f)) {
    distanceFade = 1.0f;
    return;
  }
  // The origin stands in for a missing camera or parent transform.
  const Camera* camera = manager != nullptr ? manager->GetCamera(0) : nullptr;
  const vmath::Vector3 eye = camera != nullptr ? camera->eye : vmath::Vector3();
  const vmath::Vector3 place =
      parentTransform != nullptr ? parentTransform->worldMatrix.GetTranslation() : vmath::Vector3();
  if (vmath::LengthSqr(place - eye) <= farDistance * farDistance) {
    distanceFade = std::fmin(distanceFade + kDistanceFadeRate * dt, 1.0f);
    // Restarts the effect whenever nothing is playing, whether the fade released its emitters or
    // they ended by themselves. The new ones are pending and become active later in the same
    // Update.
    if (!IsPlaying()) StartEmitters();
    return;
  }
  const bool wasVisible = distanceFade > 0.0f;
  distanceFade = std::fmax(distanceFade - kDistanceFadeRate * dt, 0.0f);
  // Releases once, on the step that reaches 0. From full visibility with steps of 0.1 s the fade
  // goes 0.6, 0.2, 0, so the third step releases.
  if (wasVisible && !(distanceFade > 0.0f)) {
    MovePendingToActive();
    ReleaseAll();
  }
}

bool Instance::Update(float dt, bool applySpeed) {
  if ((playFlags & kPlayPaused) != 0) dt = 0.0f;
  if (applySpeed) dt *= playSpeed;
  color.Update(dt);
  alpha.Update(dt);
  specular.Update(dt);
  hsv.Update(dt);
  spawnRate.Update(dt);
  countScale.Update(dt);
  UpdateDistanceFade(dt);
  // The index stays put after a release because the erase brings another entry into that place;
  // advancing would skip it.
  for (uint64_t i = 0; i < activeEmitters.GetCount();) {
    if (activeEmitters[i]->Update(dt)) {
      ++i;
    } else {
      ReleaseActiveAt(i);
    }
  }
  // By index: an update may create further pending emitter instances (Event modules).
  for (uint64_t i = 0; i < pendingEmitters.GetCount(); ++i) {
    // The result is ignored, so even an instance that reports its end here becomes active and is
    // released by a later step at the earliest.
    pendingEmitters[i]->Update(0.0f);
    activeEmitters.PushBack(pendingEmitters[i]);
  }
  pendingEmitters.RemoveAll();
  return !activeEmitters.IsEmpty();
}

void Instance::UpdatePaused() {}

void Instance::Step(float dt) {
  if ((stepFlags & kStepPaused) != 0) {
    UpdatePaused();
    return;
  }
  if (!(startTime > 0.0f)) {
    Update(dt, true);
    return;
  }
  // A count past the int range (a corrupt time) is held at its end rather than overflowing.
  const float count = std::ceil(startTime * 30.0f);
  // The limit is 2^31 - 128, the largest float below 2^31, so the cast always fits. A start time
  // of 0.5 gives 15 steps, and 1.01 gives 31 because the count is rounded up.
  const int32_t steps = count < 2147483520.0f ? static_cast<int32_t>(count) : INT32_MAX;
  startTime = 0.0f;
  stepFlags |= kStepCatchingUp;
  bool ended = false;
  // Passes false so the play speed does not scale the catch-up: the start time is counted in
  // unscaled effect seconds.
  for (int32_t i = 0; i < steps && !ended; ++i) ended = !Update(kCatchUpStep, false);
  stepFlags &= ~kStepCatchingUp;
  if (!ended) Update(dt, true);
}

// The pointer is read before the erase, which invalidates the slot. Without a manager the entry is
// only unlinked.
void Instance::ReleaseActiveAt(uint64_t index) {
  EmitterInstance* released = activeEmitters[index];
  activeEmitters.Erase(&activeEmitters[index]);
  if (manager != nullptr) manager->ReleaseEmitterInstance(released);
}

void Instance::ReleaseAll() {
  while (!activeEmitters.IsEmpty()) ReleaseActiveAt(activeEmitters.GetCount() - 1);
}

void Instance::MovePendingToActive() {
  for (EmitterInstance* pending : pendingEmitters) activeEmitters.PushBack(pending);
  pendingEmitters.RemoveAll();
}

// The override sits on the emitter's renderer, which several active entries may share. Clearing it
// after the release makes the next entry of that emitter skip it, so it is released once.
void Instance::ReleaseOwnMaterials() {
  for (EmitterInstance* entry : activeEmitters) {
    module::Renderer* renderer = entry != nullptr && entry->emitter != nullptr ? entry->emitter->rendererBase : nullptr;
    if (renderer == nullptr || renderer->overrideMaterialInstance == nullptr) continue;
    if (manager != nullptr) manager->ReleaseMaterial(renderer->overrideMaterialInstance);
    renderer->overrideMaterialInstance = nullptr;
  }
  stateFlags &= ~kInstanceOwnMaterials;
}

void Instance::Stop(int32_t mode) {
  plat::RecursiveMutex* mutex = manager != nullptr ? &manager->GetMutex() : nullptr;
  if (mutex != nullptr) mutex->Lock();
  MovePendingToActive();
  // Before the releases: a released emitter instance's renderer is not reached again.
  if ((stateFlags & kInstanceOwnMaterials) != 0) ReleaseOwnMaterials();
  // Mode 4, for example, becomes kind 1 with events. A mode outside 0 to 5 matches no kind, yet
  // the pending move, the material release and the far distance reset still happen.
  const bool fireEvents = mode >= 3 && mode <= 5;
  const int32_t kind = fireEvents ? mode - 3 : mode;
  if (kind == 0 || kind == 1 || kind == 2) {
    bool leftRunning = false;
    for (uint64_t i = 0; i < activeEmitters.GetCount();) {
      EmitterInstance* entry = activeEmitters[i];
      const bool child = entry->emitter != nullptr && (entry->emitter->flags & Emitter::kFlagChild) != 0;
      const bool release = kind == 0 || (kind == 1 && entry->IsLooping()) || (kind == 2 && !child);
      if (!release) {
        leftRunning = true;
        ++i;
        continue;
      }
      // Fired while the entry is still linked and owned here; after the release it belongs to the
      // pool again.
      if (fireEvents) entry->FireStopEvents();
      ReleaseActiveAt(i);
    }
    // Only kind 1 blocks new emitter instances, and only if some are still finishing. Children
    // left by kind 2 do not set the bit.
    if (kind == 1 && leftRunning) stateFlags |= kInstanceNoNewEmitters;
  }
  farDistance = 0.0f;
  if (mutex != nullptr) mutex->Unlock();
}

// The emitter instances point at emitters of the data, so they are released before the pointer is
// dropped.
void Instance::DetachData() {
  if (data == nullptr) return;
  MovePendingToActive();
  ReleaseAll();
  data = nullptr;
}

// With fade 1, alpha 0.8, ambient alpha 0.5 and ratio 0.5, the result is 0.8 + (0.4 - 0.8) x 0.5 =
// 0.6. A ratio of 0 ignores the ambient alpha.
float Instance::GetDrawAlpha(float ambientAlpha) const {
  float a = distanceFade * alpha.current;
  const float ratio = data != nullptr ? data->ambientColorRatio : 0.0f;
  if (ratio > 0.0f) a += (a * ambientAlpha - a) * ratio;
  return a;
}

uint32_t Instance::AddToRenderLayer(MeshBatch* batch, int32_t layerId) {
  if ((stateFlags & kInstanceDataReleased) != 0 || (playFlags & kPlayHidden) != 0) return 0;
  const float ambientAlpha = manager != nullptr ? manager->ambientColor[3] : 1.0f;
  if (!(GetDrawAlpha(ambientAlpha) > 0.0f)) return 0;
  uint32_t added = 0;
  for (EmitterInstance* entry : activeEmitters) {
    const Module* renderer = entry->emitter != nullptr ? entry->emitter->renderer : nullptr;
    if (renderer == nullptr || entry->layer == nullptr || entry->layerId != layerId) continue;
    const uint32_t typeFlags = renderer->typeInfo != nullptr ? renderer->typeInfo->flags : 0;
    if ((typeFlags & kModuleOwnMaterials) != 0) continue;
    // Counted ahead of the batch, mesh and particle checks, so the answer is the same with or
    // without a batch and includes entries that add nothing.
    ++added;
    if (batch == nullptr) continue;
    if ((typeFlags & kModuleCallsDrawEmitterInstance) != 0) {
      MeshBatch::MeshInstanceHolder holder;
      holder.drawable = entry;
      batch->AddInstance(holder);
      continue;
    }
    // One instance of the renderer's mesh per live particle; nothing without a mesh or material.
    if (entry->meshInstance == nullptr || entry->particles.IsEmpty() ||
        entry->particles[0]->GetMaterialInstance() == nullptr) {
      continue;
    }
    for (Particle* particle : entry->particles) {
      MeshBatch::MeshInstanceHolder holder;
      holder.renderer = particle;
      batch->AddInstance(holder);
    }
  }
  return added;
}

}  // namespace vrx::vfx
