/*
 * Gives each particle a model instance of its own and steps it through the listed clips. Load
 * takes a reference to the model, InitParticle builds the instance from it, PostInitParticle runs
 * the first update and Accumulate passes the instances to the mesh batch. The renderer is shared
 * and const while particles run, so the place in the clip sequence lives in the particle's
 * clipIndex and the clip state in its model instance. Load has to come first, since without a
 * model SetupEmitterInstance refuses the emitter.
 */
#include "core/vfx/module/vfx_module_model_renderer.h"

#include <cstring>
#include <new>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {
namespace {

// The clip of the model's clip list of that name, or null.
const ModelInfo::AnimationInfo* FindListedClip(const Model& model, const char* name) {
  // The comparison is exact and case-sensitive, and the first entry wins if two clips share a
  // name.
  for (const ModelInfo::AnimationInfo& clip : model.GetModelInfo().animations) {
    if (std::strcmp(clip.name.CStr(), name) == 0) return &clip;
  }
  return nullptr;
}

}  // namespace

Module* ModelRenderer::Create() { return new (std::nothrow) ModelRenderer; }

ModelRenderer::~ModelRenderer() { ReleaseModel(); }

uint32_t ModelRenderer::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

// Both Load and the destructor come through here; clearing the pointer keeps one reference from
// being given back twice. Without a manager the pointer is just dropped.
void ModelRenderer::ReleaseModel() {
  Manager* manager = Manager::GetInstance();
  if (model != nullptr && manager != nullptr) manager->ReleaseModel(model);
  model = nullptr;
}

bool ModelRenderer::Load(const JSON& object) {
  // The old reference goes back first because the acquisition at the end overwrites the pointer.
  ReleaseModel();
  const bool loaded = Renderer::Load(object);
  if (const char* name = ReadJSONString(object, "model_name")) modelName = name;
  // Without a "Clip" array the names, hashes and count already held stay as they are. An array of
  // ten names gives a clipCount of 8, and the last two are ignored.
  const JSON list = FindJSONMember(object, "Clip", kJSONTypeArray);
  if (list.IsValid()) {
    const uint32_t count = list.impl->GetCount(list);
    clipCount = count < kMaxClips ? count : kMaxClips;
    for (uint32_t i = 0; i < clipCount; ++i) {
      // An element that is no string names no clip.
      const char* name = list.impl->GetString(list.impl->GetElement(list, i));
      clipNames[i] = name != nullptr ? name : "";
      clipHashes[i] = ComputeNameHash(clipNames[i].CStr());
    }
  }
  // Read here because the base class reads "no_cull" only among the material keys, which it skips
  // for a type that brings its own materials.
  flags = ReadJSONBool(object, "no_cull", false) ? flags | kFlagNoCull : flags & ~kFlagNoCull;
  playSpeed = ReadJSONFloat(object, "play_speed", 1.0f);
  Manager* manager = Manager::GetInstance();
  if (!modelName.IsEmpty() && manager != nullptr) model = manager->AcquireModel(modelName.CStr());
  return loaded;
}

bool ModelRenderer::Save(JSONImpl& writer) const {
  const bool written = Renderer::Save(writer);
  int32_t failed = writer.WriteString("model_name", modelName.CStr());
  failed |= writer.BeginArray("Clip");
  // The elements of an array have no key, hence the null name.
  for (uint32_t i = 0; i < clipCount; ++i) failed |= writer.WriteString(nullptr, clipNames[i].CStr());
  failed |= writer.EndArray();
  failed |= writer.WriteBool("no_cull", (flags & kFlagNoCull) != 0);
  failed |= writer.WriteFloat("play_speed", playSpeed);
  return written && failed == 0;
}

bool ModelRenderer::SetupEmitterInstance(EmitterInstance&) const {
  if (model == nullptr) {
    VRX_LOG(2, "描画モジュールにモデルがロードされていません");
    return false;
  }
  return true;
}

void ModelRenderer::PlayClip(Particle& particle, const char* name) const {
  ModelAnimation* animation = particle.modelInstance != nullptr ? particle.modelInstance->GetAnimation() : nullptr;
  const int index = animation != nullptr ? animation->FindClip(name) : -1;
  // Two lookups are needed: the animation's index is what gets played, while the model's list
  // holds the loop flag. Both come before StopAll, so an unknown name leaves the current clip
  // running.
  const ModelInfo::AnimationInfo* listed = index >= 0 ? FindListedClip(*model, name) : nullptr;
  if (listed == nullptr) return;
  animation->StopAll();
  animation->Play(index, 0.0f, (listed->flag & kClipLoop) != 0, -1.0f, -1.0f, 0);
  // Play is given no speed, so it is set on the clip once that has started.
  animation->GetClip(index)->speed = playSpeed;
}

void ModelRenderer::InitParticle(Particle& particle) const {
  if (model == nullptr) return;
  // A particle that still holds an instance from an earlier life would lose it here otherwise;
  // deleting null does nothing.
  delete particle.modelInstance;
  particle.modelInstance = new (std::nothrow) ModelInstance(model, 0);
  if (particle.modelInstance == nullptr) return;
  if ((flags & kFlagNoCull) != 0) particle.modelInstance->ClearMeshInstanceMarks();
  ModelAnimation* animation = particle.modelInstance->GetAnimation();
  if (animation == nullptr) return;
  animation->StopAll();
  // The first listed clip exists, so its start is left to the first UpdateParticle and no default
  // clip gets in its way.
  if (clipCount > 0 && animation->FindClip(clipNames[0].CStr()) >= 0) return;
  for (const ModelInfo::AnimationInfo& clip : model->GetModelInfo().animations) {
    if ((clip.flag & kClipDefault) == 0) continue;
    PlayClip(particle, clip.name.CStr());
    return;
  }
}

void ModelRenderer::PostInitParticle(Particle& particle) const {
  // The transform comes first because UpdateParticle hands renderMatrix to the model instance.
  particle.BuildTransform(false);
  UpdateParticle(particle);
}

void ModelRenderer::UpdateParticle(Particle& particle) const {
  UpdateParticleMaterial(particle);
  ModelInstance* instance = particle.modelInstance;
  if (instance == nullptr) return;
  const ModelAnimation* animation = instance->GetAnimation();
  // With three clips, clipIndex goes 0, 1, 2 and then rests at 3, equal to clipCount, where this
  // test ends the sequence.
  if (animation != nullptr && particle.clipIndex < clipCount) {
    // A null clip counts as not playing, so a listed name that yields none is passed over at the
    // next update of a spawned particle.
    const ModelAnimation::Clip* current = animation->GetClip(animation->FindClipByHash(clipHashes[particle.clipIndex]));
    const bool playing = current != nullptr && current->isPlaying;
    if (!playing) {
      // The first clip starts while the particle spawns; each later one once the one before it
      // has stopped. A looping clip never stops, so the sequence ends with it.
      if ((particle.stateFlags & Particle::kStateSpawned) != 0) ++particle.clipIndex;
      if (particle.clipIndex < clipCount) PlayClip(particle, clipNames[particle.clipIndex].CStr());
    }
  }
  // Runs after the clip choice, so a clip started above already advances by this frame's step.
  instance->Update(particle.frameTime, particle.renderMatrix, nullptr, nullptr);
  instance->SetColor(particle.color);
}

void ModelRenderer::Accumulate(EmitterInstance& emitterInstance, SceneElementsAccumulator& accumulator) const {
  if (accumulator.meshBatch == nullptr) return;
  for (Particle* particle : emitterInstance.particles) {
    // A particle has no instance when there was no model or no memory at its birth; it is left out
    // of the batch.
    if (particle->modelInstance != nullptr) accumulator.meshBatch->AddModelInstance(particle->modelInstance);
  }
}

// Without a model the diagonal is 0 and the cube shrinks to the origin.
void ModelRenderer::GetLocalBounds(collision::AABB& out) const { SetCubeBounds(out, GetModelDiagonal(model)); }

}  // namespace vrx::vfx::module
