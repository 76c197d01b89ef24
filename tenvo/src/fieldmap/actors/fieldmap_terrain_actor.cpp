// The terrain actor: its model, the delayed-load states and the loading-thread jobs they queue.
#include "fieldmap/actors/fieldmap_terrain_actor.h"

#include <algorithm>
#include <new>

#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_json.h"
#include "core/ui/ui_json.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "shell/shell_loading_thread.h"
#include "platform/plat_thread.h"

namespace tenvo::fieldmap {
namespace {

// The field's quality scale for LOD distances, 1 without a field or a quality.
// IsWithinHighDistance multiplies the switch distance by it and Update divides the measured
// distance by it, so both shift alike: with scale 2 and a first LOD at 100, the switch lies at
// 200, and a distance of 200 is passed to the blend as 100.
float TerrainLodScale() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && field->renderQuality != nullptr ? field->renderQuality->lodScale : 1.0f;
}

// Whether the main thread may be drawing a frame gathered before now beside this update; the
// field's render preparation count at this point goes to `preparation`.
bool FrameMayBeDrawn(uint32_t* preparation) {
  const Manager* field = Manager::GetInstance();
  const vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  *preparation = field != nullptr ? field->GetRenderPreparations() : 0;
  // Without a field or a cache the answer is no, and the callers then free a replaced level at
  // once instead of keeping it for a frame.
  return field != nullptr && cache != nullptr && cache->IsRenderWindowOpen();
}

}  // namespace

vrx::Actor* TerrainActor::Create() { return new TerrainActor(); }

// Only fills the state table. No state runs until LoadAndStart resets the machine to a first
// state, so a freshly made actor is idle.
TerrainActor::TerrainActor() {
  delayLoad_.user = this;
  delayLoad_.states[kStateLoadLowModel] = &StateLoadLowModel;
  delayLoad_.states[kStateLowModel] = &StateLowModel;
  delayLoad_.states[kStateLoadHighModel] = &StateLoadHighModel;
  delayLoad_.states[kStateHighModel] = &StateHighModel;
}

// ReleaseModel waits for a running job, which holds a pointer to this actor, so the memory cannot
// go while the job still writes to it.
TerrainActor::~TerrainActor() { ReleaseModel(); }

// ---- The model ----

bool TerrainActor::LoadModel() {
  // Everything of an earlier model goes first, so a second call neither leaks nor mixes levels. An
  // empty path therefore succeeds with no model, which is why LoadAndStart tests `model_` as well
  // as the result.
  ReleaseModel();
  if (modelPath_.IsEmpty()) return true;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // The cache takes only names below its asset folders; any other is refused there, with a log.
  model_ = cache != nullptr ? cache->LoadModel(modelPath_.CStr(), kModelLoadFlags) : nullptr;
  if (model_ == nullptr) return false;
  uint32_t instanceFlags = vrx::ModelInstance::kFlagNoRenderData;
  // Without LOD models the full detail is all there is. Should its data fail to come, the
  // instance starts without it and the high-detail load state tries again.
  if (model_->GetModelInfo().lods.IsEmpty() && model_->AcquireGPUData()) {
    // The bits are set before the instance is made, so that the ReleaseModel of the failure path
    // below also gives this data back.
    acquiredData.fetch_or(kAcquiredHigh);
    builtLevels_ |= kBuiltHigh;
    instanceFlags = 0;
  }
  instance_ = new (std::nothrow) vrx::ModelInstance(model_, instanceFlags);
  if (instance_ == nullptr) {
    ReleaseModel();
    return false;
  }
  SetModelInstance(instance_);
  for (vrx::Collider* collider : instance_->GetColliders()) {
    collider->ownerKind = vrx::Collider::kOwnerActor;
    collider->owner = this;
  }
  // The instance gets its world matrix here once, before the first Update, and only then are its
  // mesh colliders put in the static category. Colliders of other kinds keep the category they
  // have.
  RefreshTransform();
  instance_->Update(0.0f, transform_.worldMatrix, nullptr, nullptr);
  for (vrx::Collider* collider : instance_->GetColliders()) {
    if (collider->kind == vrx::Collider::kKindMesh) collider->category = vrx::Collider::kCategoryStatic;
  }
  RefreshMeshShadowMarks();
  return true;
}

void TerrainActor::RefreshMeshShadowMarks() { MarkShadowCastingMeshes(instance_, true); }

void TerrainActor::ReleaseModel() {
  // A job writes into this actor until it has cleared `loading_`.
  AwaitLoadingJob();
  ReleaseRetiredLevels(true);
  ReleaseColliders();
  // UnregisterLevel finds the instance through `instance_`, so this has to run before the delete.
  // The mask is tested on each pass and ends the loop early: with 0b101, levels 0 and 2 are
  // unregistered and the loop stops at level 3.
  for (uint32_t level = 0; shadowMask_ != 0 && level < 32; ++level) UnregisterLevel(level);
  shadowMask_ = 0;
  delete instance_;
  instance_ = nullptr;
  if (model_ != nullptr) {
    // The instances point into this data, so it is given back only after they are deleted, and
    // before the model itself returns to the cache.
    ReleaseData(kAcquiredLod);
    ReleaseData(kAcquiredHigh);
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(model_);
    model_ = nullptr;
  }
  acquiredData.store(0);
  builtLevels_ = 0;
  delayLoad_.Reset(decltype(delayLoad_)::kNoState);
}

// Picks the first state. A model with LODs starts with the low one; a model without them starts in
// the high state when LoadModel already got the data, else in the state that keeps trying for it.
// Without a model the machine stays in no state.
void TerrainActor::LoadAndStart() {
  if (!LoadModel() || model_ == nullptr) return;
  int32_t first = kStateLoadLowModel;
  if (model_->GetModelInfo().lods.IsEmpty()) first = (builtLevels_ & kBuiltHigh) != 0 ? kStateHighModel : kStateLoadHighModel;
  delayLoad_.Reset(first);
}

bool TerrainActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  const char* path = vrx::FindSceneString(object, "model_path");
  modelPath_ = path != nullptr ? path : "";
  // A hidden actor keeps only the path; SetHidden(0) loads the model later. A model that fails to
  // load does not change the result, which is that of the base.
  if (GetHidden() == 0) LoadAndStart();
  return loaded;
}

bool TerrainActor::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // The write stands before `saved` in the condition, so the path is written even when the base
  // part failed.
  return writer.WriteString("model_path", modelPath_.CStr()) == 0 && saved;
}

// These bounds take precedence in the LOD distance test. If they are empty on any axis,
// IsWithinHighDistance uses the instance's own box instead.
bool TerrainActor::LoadChildSceneInfo(const vrx::JSON& object) {
  const vrx::JSON box = vrx::ui::FindMember(object, "Bounds");
  bounds_.min = vrx::ui::ReadTriple(vrx::ui::FindMember(box, "min"), "x", "y", "z");
  bounds_.max = vrx::ui::ReadTriple(vrx::ui::FindMember(box, "max"), "x", "y", "z");
  return true;
}

bool TerrainActor::SaveChildSceneInfo(vrx::JSONImpl& writer) {
  int32_t failed = writer.BeginObject("Bounds");
  vrx::ui::WriteTriple(writer, "min", bounds_.min, "x", "y", "z");
  vrx::ui::WriteTriple(writer, "max", bounds_.max, "x", "y", "z");
  failed |= writer.EndObject();
  return failed == 0;
}

void TerrainActor::SetHidden(uint32_t hidden) {
  vrx::Actor::SetHidden(hidden);
  if (hidden != 0) {
    // This can block for a moment, since ReleaseModel waits until a running job has cleared
    // `loading_`.
    if (model_ != nullptr) ReleaseModel();
    return;
  }
  if (model_ != nullptr) return;
  // Shown again: everything is rebuilt from the start, as after Load.
  LoadAndStart();
  // The fresh instance has lost the hidden nodes of the old one, so they are applied again. LOD
  // levels get theirs when StateLoadLowModel creates them.
  if (Scene* scene = dynamic_cast<Scene*>(GetScene())) scene->ApplyHideNodesToActor(this);
}

// ---- Loading-thread jobs ----

void TerrainActor::QueueAcquire(uint32_t bit) {
  // One job at a time: a second request is dropped, and the loading states ask again at a later
  // update while their bit is missing.
  if (loading_.load(std::memory_order_acquire) != 0 || model_ == nullptr) return;
  // Raised before the job is handed over. Set afterwards, it could overwrite the 0 of a job that
  // had already finished and stay 1 for good.
  loading_.store(1, std::memory_order_release);
  vrx::Model* model = model_;
  // Touches the actor only through the atomics, and `loading_` last: the actor may go as soon as
  // it reads 0 there.
  auto job = [this, model, bit](bool cancelled) {
    if (!cancelled) {
      const bool acquired = bit == kAcquiredLod ? model->AcquireLOD(kLodLoadFlags) : model->AcquireGPUData();
      // The bit is set before `loading_` is cleared with release order, so whoever reads 0 with
      // acquire order also sees the bit. After a failure the bit stays clear.
      if (acquired) acquiredData.fetch_or(bit, std::memory_order_acq_rel);
    }
    loading_.store(0, std::memory_order_release);
  };
  LoadingThread* loading = LoadingThread::GetRunning();
  loadingJob_ = loading != nullptr ? loading->AddJob(job, kLoadingJobGroup, kLoadingJobPriority) : 0;
  // With no loading thread running, the work is done here and `loading_` is 0 again on return.
  if (loading == nullptr) job(false);
}

void TerrainActor::PollLoadingJob() {
  // The job is asked after through the loading thread, whose polls a recorded run settles, so
  // that the swap ends at the same frame in every run of a recording.
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading != nullptr && loadingJob_ != 0 && loading_.load(std::memory_order_acquire) != 0) {
    // The answer is not used here; the states decide by `loading_` and the acquired bits.
    loading->IsJobDone(loadingJob_);
  }
}

void TerrainActor::AwaitLoadingJob() {
  if (loading_.load(std::memory_order_acquire) != 0) {
    LoadingThread* loading = LoadingThread::GetInstance();
    if (loading != nullptr && loadingJob_ != 0) loading->CancelJob(loadingJob_);
    // A cancelled job still runs, to clear the flag; the worker takes it next.
    while (loading_.load(std::memory_order_acquire) != 0) plat::YieldThread();
  }
  loadingJob_ = 0;
}

// The bit records one held acquisition, so a release without one does nothing and repeated calls
// cannot release twice. `model_` must not be null while a bit is set.
void TerrainActor::ReleaseData(uint32_t bit) {
  if ((acquiredData.load(std::memory_order_acquire) & bit) == 0) return;
  if (bit == kAcquiredLod) {
    model_->ReleaseLOD();
  } else {
    model_->ReleaseGPUData();
  }
  acquiredData.fetch_and(~bit, std::memory_order_acq_rel);
}

// Does not wait for the cache: if its lock is taken, nothing is released and false comes back. The
// low and high states call this at each update they stay in, so the release is simply tried again.
// True also covers data that was not held.
bool TerrainActor::TryReleaseData(uint32_t bit) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache != nullptr && !cache->TryLock()) return false;
  ReleaseData(bit);
  if (cache != nullptr) cache->Unlock();
  return true;
}

// ---- The delayed-load states ----

bool TerrainActor::UpdateDelayLoad() {
  // True means settled: there is no model, or the machine rests in the low or high state with no
  // change requested.
  if (model_ == nullptr) return true;
  // Runs before the states, so that a level freed here lets them release its data in the same
  // update.
  ReleaseRetiredLevels(false);
  delayLoad_.Update(0.0f);
  const int32_t current = delayLoad_.GetCurrentState();
  return current == delayLoad_.GetRequestedState() && (current == kStateLowModel || current == kStateHighModel);
}

void TerrainActor::StateLoadLowModel(TerrainActor* self, float) {
  // Queued on entry, and again after a failed acquisition.
  if ((self->acquiredData.load(std::memory_order_acquire) & kAcquiredLod) == 0) self->QueueAcquire(kAcquiredLod);
  self->PollLoadingJob();
  // The state stays here, with the old level still drawn, until the data has arrived.
  if (self->IsLoading() || (self->acquiredData.load(std::memory_order_acquire) & kAcquiredLod) == 0) return;
  if ((self->builtLevels_ & kBuiltLod) == 0) {
    self->builtLevels_ |= kBuiltLod;
    self->instance_->CreateLODInstances();
    // Only the new levels: level 0 may be drawing beside this update.
    auto* scene = dynamic_cast<Scene*>(self->GetScene());
    for (vrx::ModelInstance* lod : self->instance_->GetLODInstances()) {
      if (scene != nullptr) scene->ApplyHideNodesToLevel(self, lod);
      MarkShadowCastingMeshes(lod, true);
    }
  }
  // The high level is retired only once the LOD instances exist, so there is a level to draw
  // throughout the swap.
  if ((self->builtLevels_ & kBuiltHigh) != 0) self->RetireHighLevel();
  self->delayLoad_.ChangeState(kStateLowModel);
}

void TerrainActor::StateLowModel(TerrainActor* self, float) {
  // Near enough for full detail, the high data is kept even when the stay-low flag blocks the
  // change.
  if (self->IsWithinHighDistance()) {
    const Manager* field = Manager::GetInstance();
    if (field == nullptr || (field->flags & Manager::kFlagTerrainStayLow) == 0) {
      self->delayLoad_.ChangeState(kStateLoadHighModel);
    }
    return;
  }
  // Level 0's meshes point into the high-detail data until they are freed.
  if (!self->highRetired_) self->TryReleaseData(kAcquiredHigh);
}

void TerrainActor::StateLoadHighModel(TerrainActor* self, float) {
  if ((self->acquiredData.load(std::memory_order_acquire) & kAcquiredHigh) == 0) self->QueueAcquire(kAcquiredHigh);
  self->PollLoadingJob();
  if (self->IsLoading() || (self->acquiredData.load(std::memory_order_acquire) & kAcquiredHigh) == 0) return;
  if ((self->builtLevels_ & kBuiltHigh) == 0) {
    self->builtLevels_ |= kBuiltHigh;
    // Level 0 is not drawn while it is not built (its blend stays 0), so it is made and marked
    // whole here; render data still waiting to be freed is taken back instead.
    self->highRetired_ = false;
    // When the level was retired but not yet freed, its render data is still there and nothing is
    // rebuilt.
    if (!self->instance_->HasRenderData()) self->instance_->CreateRenderData(vrx::MeshInstanceFactory::GetInstalled());
    if (Scene* scene = dynamic_cast<Scene*>(self->GetScene())) scene->ApplyHideNodesToLevel(self, self->instance_);
  }
  // As in the other direction, the old levels go only after the new one is complete.
  if ((self->builtLevels_ & kBuiltLod) != 0) self->RetireLods();
  self->RefreshMeshShadowMarks();
  self->delayLoad_.ChangeState(kStateHighModel);
}

void TerrainActor::StateHighModel(TerrainActor* self, float) {
  if (self->IsWithinHighDistance()) {
    // The retired LOD instances point into the LOD models until they are freed.
    if (self->retiredLods_.IsEmpty()) self->TryReleaseData(kAcquiredLod);
    return;
  }
  const Manager* field = Manager::GetInstance();
  // Beyond the distance the LOD data is needed again, so it is not released on this path, whether
  // or not the stay-high flag holds the state.
  if (field == nullptr || (field->flags & Manager::kFlagTerrainStayHigh) == 0) {
    self->delayLoad_.ChangeState(kStateLoadLowModel);
  }
}

// Decides between the low and the high states. A model without LODs always counts as near, so it
// never leaves full detail; the scene's low-terrain flag makes any other count as far.
bool TerrainActor::IsWithinHighDistance() const {
  if (model_ == nullptr || model_->GetModelInfo().lods.IsEmpty()) return true;
  const auto* scene = dynamic_cast<const Scene*>(GetScene());
  if (scene != nullptr && (scene->drawFlags & Scene::kDrawFlagLowTerrain) != 0) return false;
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  vrx::collision::AABB box = bounds_;
  const bool valid = box.max.x > box.min.x && box.max.y > box.min.y && box.max.z > box.min.z;
  if (!valid) {
    if (instance_ == nullptr) return false;
    box.min = instance_->boundsMin;
    box.max = instance_->boundsMax;
  }
  const vmath::Vector3 centre(field->gridFocus.x, field->gridFocus.y, field->gridFocus.z);
  // Measured from the field's grid focus to the nearest point of the box, not from the camera as
  // the blend in Update is. With a scale of 1.5 and a first LOD at 200, full detail is wanted up
  // to 300.
  return box.Distance(centre) <= TerrainLodScale() * model_->GetModelInfo().lods[0].dist;
}

// ---- The frame ----

void TerrainActor::Update(float dt) {
  vrx::Actor::Update(dt);
  // Before the instance's own update, so that levels created or retired here are already accounted
  // for in this frame's matrices and blends.
  UpdateDelayLoad();
  if (instance_ == nullptr) return;
  instance_->Update(dt, transform_.worldMatrix, nullptr, nullptr);
  vrx::Scene* scene = GetScene();
  const vrx::Camera* camera = scene != nullptr ? scene->GetCamera() : nullptr;
  // A scene without a camera of its own borrows the root scene's. If there is none either, the
  // actor's position serves as the eye.
  if (camera == nullptr && scene != nullptr && scene->GetRootScene() != nullptr) camera = scene->GetRootScene()->GetCamera();
  const vmath::Vector3 eye = camera != nullptr ? camera->eye : transform_.worldMatrix.GetTranslation();
  const bool active = scene != nullptr && scene->IsActive();
  const vrx::Array<vrx::ModelLight*>& lights = instance_->GetLights();
  // Limited to the shorter of the model's light list and the instance's, since the two need not be
  // equally long.
  const uint64_t lightCount = std::min<uint64_t>(model_->GetModelInfo().lights.GetCount(), lights.GetCount());
  for (uint64_t i = 0; i < lightCount; ++i) {
    if (lights[i] != nullptr) lights[i]->Update(dt, eye, active, -1.0f);
  }
  vrx::collision::AABB box;
  box.min = instance_->boundsMin;
  box.max = instance_->boundsMax;
  const bool highBuilt = (builtLevels_ & kBuiltHigh) != 0;
  // Without level 0 the LOD levels show at any distance.
  instance_->UpdateLOD(box.Distance(eye) / TerrainLodScale(), 1.0f, !highBuilt);
  // Has to follow UpdateLOD, which may give level 0 a blend again; shadow registration below goes
  // by that value.
  if (!highBuilt) instance_->SetLODBlend(0.0f);
  RegisterLevelShadowCasters();
}

void TerrainActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  if (instance_ == nullptr || accumulator == nullptr) return;
  const auto* game = dynamic_cast<const graphics::SceneAccumulator*>(accumulator);
  if (game != nullptr && game->skyVisible == 0) return;
  const auto* scene = dynamic_cast<const Scene*>(GetScene());
  if (scene != nullptr && (scene->drawFlags & Scene::kDrawFlagHideStatic) != 0) return;
  if (accumulator->meshBatch != nullptr) accumulator->meshBatch->AddModelInstance(instance_);
  accumulator->lights.AddModelLights(*instance_);
}

// Level 0 is the instance itself and LODs count from 1: level 1 is `lods[0]`, and with two LODs
// level 3 gives null.
vrx::ModelInstance* TerrainActor::GetLevel(uint32_t level) const {
  if (instance_ == nullptr) return nullptr;
  if (level == 0) return instance_;
  const vrx::Array<vrx::ModelInstance*>& lods = instance_->GetLODInstances();
  return level <= lods.GetCount() ? lods[level - 1] : nullptr;
}

void TerrainActor::RetireLods() {
  const uint32_t lodCount = static_cast<uint32_t>(instance_->GetLODInstances().GetCount());
  // Done while GetLevel can still find the instances; once detached, they could no longer be
  // unregistered.
  for (uint32_t level = 1; level <= lodCount; ++level) UnregisterLevel(level);
  builtLevels_ &= ~kBuiltLod;
  uint32_t preparation = 0;
  if (!FrameMayBeDrawn(&preparation)) {
    instance_->ReleaseLODInstances();
    return;
  }
  // Detached levels belong to `retiredLods_` and are deleted by ReleaseRetiredLevels. An unchanged
  // count after PushBack means the level was not stored.
  for (vrx::ModelInstance* lod : instance_->DetachLODInstances()) {
    const uint64_t held = retiredLods_.GetCount();
    // Without room to keep it the level goes now, as before the hand-over.
    if (lod != nullptr && retiredLods_.PushBack(lod) == held) delete lod;
  }
  retiredAt_ = preparation;
}

void TerrainActor::RetireHighLevel() {
  UnregisterLevel(0);
  builtLevels_ &= ~kBuiltHigh;
  // Not built, level 0 takes no blend from the next update on, so no later frame gathers it.
  instance_->SetLODBlend(0.0f);
  uint32_t preparation = 0;
  if (!FrameMayBeDrawn(&preparation)) {
    instance_->ReleaseRenderData();
    return;
  }
  // The render data stays in `instance_` for now. While this is set, StateLowModel does not
  // release the high data that the meshes point into.
  highRetired_ = true;
  retiredAt_ = preparation;
}

void TerrainActor::ReleaseRetiredLevels(bool all) {
  if (!HasRetiredLevels()) return;
  uint32_t preparation = 0;
  // Kept only while a frame from the time of retirement may still be drawn: retired at count 41,
  // the levels stay while the window is open and the count is 41, and go once it reads 42 or the
  // window is closed. One stamp serves both kinds, so a later retirement can only prolong the wait
  // of the earlier.
  if (!all && FrameMayBeDrawn(&preparation) && preparation == retiredAt_) return;
  for (vrx::ModelInstance* lod : retiredLods_) delete lod;
  retiredLods_.RemoveAll();
  if (highRetired_ && instance_ != nullptr) instance_->ReleaseRenderData();
  highRetired_ = false;
}

// Bit n of the mask stands for level n, so level 2 is 0x4. The bit is cleared even when the scene
// or the level can no longer be found, and a level that is not registered is left alone.
void TerrainActor::UnregisterLevel(uint32_t level) {
  const uint32_t bit = 1u << level;
  if ((shadowMask_ & bit) == 0) return;
  shadowMask_ &= ~bit;
  Scene* scene = dynamic_cast<Scene*>(GetScene());
  vrx::ModelInstance* instance = GetLevel(level);
  if (scene != nullptr && instance != nullptr) scene->UnregisterShadowCaster(instance);
}

void TerrainActor::RegisterLevelShadowCasters() {
  if (instance_ == nullptr) return;
  Scene* scene = dynamic_cast<Scene*>(GetScene());
  // The mask has 32 bits, so at most 31 LODs are handled besides level 0: 40 LODs give 31 + 1 = 32
  // levels.
  const uint32_t levels = std::min<uint32_t>(static_cast<uint32_t>(instance_->GetLODInstances().GetCount()), 31) + 1;
  for (uint32_t level = 0; level < levels; ++level) {
    vrx::ModelInstance* instance = GetLevel(level);
    if (instance == nullptr) continue;
    const uint32_t bit = 1u << level;
    // Only levels with some blend cast shadows, so two may be registered during a cross-fade.
    // Without a scene the bit stays clear and the next update tries again.
    if (instance->GetLODBlend() > 0.0f) {
      if ((shadowMask_ & bit) != 0 || scene == nullptr) continue;
      scene->RegisterShadowCaster(instance, -1.0f, 0, nullptr, nullptr, false, 1.0f, 1.0f);
      shadowMask_ |= bit;
    } else {
      UnregisterLevel(level);
    }
  }
}

// Clears the registrations first, because RegisterLevelShadowCasters skips a level whose bit is
// set. What is registered again follows the blends of the latest update.
void TerrainActor::RefreshShadowCasters() {
  if (instance_ == nullptr) return;
  for (uint32_t level = 0; level < 32; ++level) UnregisterLevel(level);
  RegisterLevelShadowCasters();
}

}  // namespace tenvo::fieldmap
