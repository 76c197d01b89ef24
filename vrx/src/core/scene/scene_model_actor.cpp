/*
 * Ties together a model from the resource cache, the instance made from it and the colliders
 * attached for that instance. Loading a new path releases the previous set first; updates then
 * move the instance with the actor, and accumulation offers it for drawing. Without an instance,
 * both do just their base part.
 */
#include "core/scene/scene_model_actor.h"

#include <new>

#include "core/file/json/json_impl.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene_json.h"

namespace vrx {

Actor* BasicActor::Create() { return new BasicActor(); }

void BasicActor::Release() {
  modelPath_ = "";
  // The order runs backwards from loading: the colliders came from the instance and the instance
  // from the model, so each goes before what it was made from.
  ReleaseColliders();
  delete ownModelInstance_;
  ownModelInstance_ = nullptr;
  if (model_ != nullptr) {
    if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(model_);
    model_ = nullptr;
  }
}

bool BasicActor::Load(const JSON& object, SceneDataStream* stream) {
  Actor::Load(object, stream);
  const char* path = FindSceneString(object, "model_path");
  if (path == nullptr || path[0] == '\0') return true;
  Release();
  // The path stays even when the model cannot be loaded, so that a later save still writes it.
  modelPath_ = path;
  ResourceCache* cache = ResourceCache::GetInstance();
  model_ = cache != nullptr ? cache->LoadModel(modelPath_.CStr(), 0) : nullptr;
  if (model_ == nullptr) return true;
  ownModelInstance_ = new (std::nothrow) ModelInstance(model_, 0);
  if (ownModelInstance_ != nullptr) SetMainCollider(AttachModelColliders(ownModelInstance_, 0xFFFFFFFFu, 0xFFFFFFFFu));
  return true;
}

void BasicActor::Update(float dt) {
  Actor::Update(dt);
  if (ownModelInstance_ != nullptr) ownModelInstance_->Update(dt, transform_.worldMatrix, nullptr, nullptr);
}

void BasicActor::Accumulate(SceneElementsAccumulator* accumulator) {
  Actor::Accumulate(accumulator);
  if (accumulator != nullptr && accumulator->meshBatch != nullptr && ownModelInstance_ != nullptr) {
    accumulator->meshBatch->AddModelInstance(ownModelInstance_);
  }
}

bool BasicActor::Save(JSONImpl& writer) {
  const bool base = Actor::Save(writer);
  return writer.WriteString("model_path", modelPath_.CStr()) == 0 && base;
}

}  // namespace vrx
