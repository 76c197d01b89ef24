// The chara's side of its attach list: loading attach objects by id, attaching, cloning onto
// nodes, detaching and releasing them, saved bindings and charas riding on the chara. Every change
// of the list is repeated on the sub chara under the same id.
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/math/vrx_math.h"
#include "core/thread/vrx_spin_lock.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "chara/model/chara_effect_controller.h"

namespace tenvo::chara {
namespace {

// Raised in modelUpdateRequests whenever an object is attached, detached or cloned onto nodes.
constexpr uint32_t kUpdateRequestAttachChanged = 0x2;
// Combined with a rider's chrId to form its object id, so chrId 5 gives 0x10000005 and stays apart
// from a plain id of 5.
constexpr int32_t kAttachedCharaIdBit = 0x10000000;
// Counts the terminating zero: a name of 31 characters passes, one of 32 is refused.
constexpr uint32_t kAttachModelNameCapacity = 32;

// Takes no lock itself; where the loading thread may be adding to a list, the caller holds
// attachLock around the call.
AttachObject* FindIn(const vrx::Array<AttachObject*>& list, int32_t id) {
  for (AttachObject* object : list) {
    if (object->id == id) return object;
  }
  return nullptr;
}

// Takes the first object with the id out of the list, keeping the order; null when none.
AttachObject* TakeFrom(vrx::Array<AttachObject*>& list, int32_t id) {
  for (AttachObject*& object : list) {
    if (object->id != id) continue;
    AttachObject* taken = object;
    // Erase wants the address of the slot inside the list, hence the loop by reference. The
    // pointer is copied out beforehand, and the loop ends here because its iterators no longer
    // hold after the erase.
    list.Erase(&object);
    return taken;
  }
  return nullptr;
}

// An id is never loaded twice with different models: the object found stands only for the same
// model (or for none).
AttachObject* SameModelOrNull(AttachObject* found, const char* modelName) {
  // An object without a model instance, such as one that carries a chara, matches whatever name is
  // asked for.
  if (found->modelInstance == nullptr || std::strcmp(found->assetName.CStr(), modelName) == 0) return found;
  return nullptr;
}

// The object's clip links undone, then the object itself; a chara riding on it walks on its own
// again.
void DestroyAttachObject(AttachObject* object) {
  for (AttachObject::ClipLink& link : object->clipLinks) object->UnlinkClip(link);
  // AttachChara refuses a chara while this flag is set, so it has to be cleared before the object
  // that links the two is gone.
  if (object->attachedChara != nullptr) object->attachedChara->attachedToChara = false;
  delete object;
}

// Depth first, root first, children in their order: every node whose name contains `pattern`.
void CollectNodes(vrx::DAGNode* node, const char* pattern, vrx::Array<vrx::DAGNode*>& out) {
  // Siblings are walked by the loop and children by recursion. A root with children A and B, where
  // A has a child A1, is visited as root, A, A1, B. An empty pattern is contained in every name
  // and so collects all nodes.
  for (; node != nullptr; node = node->GetNextSibling()) {
    if (std::strstr(node->GetName(), pattern) != nullptr) out.PushBack(node);
    CollectNodes(node->GetFirstChild(), pattern, out);
  }
}

// True when `rider` rides on `carrier`, directly or on a chara riding on it. Refusing cycles when
// attaching keeps the walk finite.
bool Carries(const Actor& carrier, const Actor& rider) {
  for (const AttachObject* object : carrier.attachObjects) {
    const Actor* riding = object->attachedChara;
    // If A carries B and B carries C, asking whether A carries C fails on B itself and succeeds
    // one level down.
    if (riding != nullptr && (riding == &rider || Carries(*riding, rider))) return true;
  }
  return false;
}

const char* NameOrRoot(const char* text) { return text != nullptr ? text : ""; }

// The costume table's offset for the object's model on this chara: rotation from the Euler angles
// (degrees, x first) times the scale, then the translation.
void ApplyCostumeOffset(const Actor& chara, AttachObject& object) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::CostumeTable* costumes = tables != nullptr ? tables->GetCostumeTable() : nullptr;
  datatable::CostumeAttachOffset row;
  // Without a table or a matching row the object keeps the offset matrix it already has.
  if (costumes == nullptr ||
      !costumes->FindAttachOffset(static_cast<uint16_t>(chara.chrId), object.GetModelName(), &row)) {
    return;
  }
  const vmath::Vector3 radians = vmath::Vector3(row.rotation[0], row.rotation[1], row.rotation[2]) * (vrx::kPi / 180.0f);
  const vmath::Matrix3 rotation(vrx::MakeQuaternionFromEuler(radians, 0));
  const vmath::Matrix3 scale = vmath::Matrix3::Scale(vmath::Vector3(row.scale[0], row.scale[1], row.scale[2]));
  object.offsetMatrix =
      vmath::Matrix4(rotation * scale, vmath::Vector3(row.translation[0], row.translation[1], row.translation[2]));
}

}  // namespace

// Searches the live list only, so a deferred object can't be attached, detached or cloned by id
// until MovePendingAttachObjects has run.
AttachObject* Actor::FindAttachObject(int32_t id) const { return FindIn(attachObjects, id); }

// Looks the id up under the lock, loads the model with the lock released, then looks again before
// adding. Holding a spin lock through the load would leave other threads spinning for its whole
// length. An id that is already present returns early and is not passed on to the sub chara.
AttachObject* Actor::LoadAttachObject(int32_t id, const char* modelName, bool deferred) {
  if (modelInstance == nullptr) return nullptr;
  modelName = NameOrRoot(modelName);
  {
    vrx::SpinLockGuard guard(attachLock);
    AttachObject* found = FindIn(attachObjects, id);
    if (found == nullptr) found = FindIn(pendingAttachObjects, id);
    if (found != nullptr) return SameModelOrNull(found, modelName);
  }
  // A name the asset name cannot hold whole would stand for another model later.
  if (std::strlen(modelName) >= kAttachModelNameCapacity) {
    VRX_LOG(3, kMessageAttachModelNameTooLong, modelName);
    return nullptr;
  }
  if (!vrx::CheckDataPath(modelName)) return nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Model* model = cache != nullptr ? cache->LoadModel(modelName, AttachObject::kLoadFlags) : nullptr;
  if (model == nullptr) return nullptr;
  auto* object = new AttachObject(id, this);
  object->parentModel = modelInstance;
  object->assetName = modelName;
  object->SetModel(model);
  {
    vrx::SpinLockGuard guard(attachLock);
    AttachObject* other = FindIn(attachObjects, id);
    if (other == nullptr) other = FindIn(pendingAttachObjects, id);
    // Another thread may have added the same id while the model was loading. The object built here
    // is in no list yet, so it can simply be deleted, and the caller gets the same answer as if
    // the first lookup had found the other one.
    if (other != nullptr) {
      delete object;
      return SameModelOrNull(other, modelName);
    }
    (deferred ? pendingAttachObjects : attachObjects).PushBack(object);
  }
  // A loading-thread caller must not reach the sub chara's live list either.
  if (subChara != nullptr) subChara->LoadAttachObject(id, modelName, deferred);
  // The sub chara's result is not looked at: a load that fails there still returns this chara's
  // object.
  return object;
}

AttachObject* Actor::AddAttachObject(int32_t id, vrx::Model* model) {
  if (modelInstance == nullptr || model == nullptr) return nullptr;
  {
    vrx::SpinLockGuard guard(attachLock);
    AttachObject* found = FindIn(attachObjects, id);
    if (found == nullptr) found = FindIn(pendingAttachObjects, id);
    // Compares model pointers, where LoadAttachObject compares names. The id's object is returned
    // when it has the same model or no model instance; otherwise the call yields null and the
    // existing object stays.
    if (found != nullptr) return found->model == model || found->modelInstance == nullptr ? found : nullptr;
  }
  auto* object = new AttachObject(id, this);
  object->parentModel = modelInstance;
  object->SetModel(model);
  attachObjects.PushBack(object);
  if (subChara != nullptr) subChara->AddAttachObject(id, model);
  return object;
}

// Moves only this chara's pending objects, in their order, behind the live ones. The sub chara
// keeps a pending list of its own and needs its own call.
void Actor::MovePendingAttachObjects() {
  vrx::SpinLockGuard guard(attachLock);
  for (AttachObject* object : pendingAttachObjects) attachObjects.PushBack(object);
  pendingAttachObjects.RemoveAll();
}

void Actor::UpdateAttachObjects(float s) {
  for (AttachObject* object : attachObjects) {
    object->colorTween.Update(s);
    object->layerColorTween.Update(s);
    object->paramWTween.Update(s);
    object->alphaTween.Update(s);
    const vrx::ModelInstance* swaying =
        object->attachedChara != nullptr ? object->attachedChara->modelInstance : object->modelInstance;
    // The flag is only ever raised here, so one object with dynamic bones is enough and later
    // objects can't take it back.
    if (swaying != nullptr && !swaying->GetDynamicBones().IsEmpty()) needsSubSteps = true;
    // The tweens above advance for unattached objects too; what follows needs a binding.
    if (object->binding == nullptr) continue;
    if (object->attachedChara != nullptr) {
      // The binding holds a pointer, not a copy, so the node follows the rider's own transform, or
      // the object's offset matrix, as these change.
      object->binding->offset = &object->attachedChara->GetTransform()->worldMatrix;
    } else if (object->modelInstance != nullptr) {
      object->binding->offset = &object->offsetMatrix;
    }
    // Tested before the update so that the step which ends the tween still marks the flags dirty.
    // With 0.1 left and a step of 0.2, the tween is unfinished here, the flag is set and the end
    // value is reached; testing afterwards would miss that last change.
    if (!object->paramATween.IsFinished()) object->materialFlagsDirty = true;
    object->paramATween.Update(s);
  }
}

bool Actor::AttachToNode(int32_t id, const char* node, const char* locator, bool costumeOffset) {
  AttachObject* object = FindAttachObject(id);
  if (object == nullptr) return false;
  modelUpdateRequests |= kUpdateRequestAttachChanged;
  object->Attach(node, locator);
  // The object takes over the owner's tween in its present state. The dirty flag is set by hand
  // because UpdateAttachObjects won't set it for a tween that has already finished.
  object->paramATween = materialTweenA;
  object->materialFlagsDirty = true;
  // Done after Attach, so that a row found in the table has the last word on the offset.
  if (costumeOffset) ApplyCostumeOffset(*this, *object);
  if (subChara != nullptr) subChara->AttachToNode(id, node, locator, costumeOffset);
  return true;
}

bool Actor::DetachAttachObject(int32_t id) {
  AttachObject* object = FindAttachObject(id);
  if (object == nullptr) return false;
  modelUpdateRequests |= kUpdateRequestAttachChanged;
  // Only the attachment ends: the object stays in the list and can be attached again under the
  // same id.
  object->Detach();
  if (subChara != nullptr) subChara->DetachAttachObject(id);
  return true;
}

// Detaching comes first because it finds the object through the live list. The lock then covers
// only taking the id out of both lists; effects and deletion are handled outside it.
bool Actor::ReleaseAttachObject(int32_t id) {
  DetachAttachObject(id);
  AttachObject* live = nullptr;
  AttachObject* pending = nullptr;
  {
    vrx::SpinLockGuard guard(attachLock);
    live = TakeFrom(attachObjects, id);
    pending = TakeFrom(pendingAttachObjects, id);
  }
  const bool released = live != nullptr || pending != nullptr;
  for (AttachObject* taken : {live, pending}) {
    if (taken == nullptr) continue;
    // Effects are released by the model instance's pointer, so this must happen while the object
    // still exists.
    DetachEffectsFrom(taken->modelInstance, true);
    DestroyAttachObject(taken);
  }
  // Asked even when this chara had nothing under the id, unlike attaching and detaching, which
  // stop at an unknown id.
  if (subChara != nullptr) subChara->ReleaseAttachObject(id);
  return released;
}

void Actor::ReleaseAllAttachObjects() {
  for (Actor* chara = this; chara != nullptr; chara = chara->subChara) {
    for (AttachObject* object : chara->attachObjects) {
      object->Detach();
      // The field's effects let go too, so that none keeps a node of a freed model.
      chara->DetachEffectsFrom(object->modelInstance, true);
      DestroyAttachObject(object);
    }
    chara->attachObjects.RemoveAll();
    vrx::SpinLockGuard guard(chara->attachLock);
    // Attaching and clip linking go through the live list only, so pending objects have neither to
    // undo.
    for (AttachObject* object : chara->pendingAttachObjects) delete object;
    chara->pendingAttachObjects.RemoveAll();
  }
}

uint32_t Actor::CloneAttachObjectAndAttach(int32_t id, int32_t firstNewId, const char* nodePattern,
                                           const char* locator) {
  const AttachObject* source = FindAttachObject(id);
  if (source == nullptr || modelInstance == nullptr) return 0;
  vrx::Array<vrx::DAGNode*> nodes;
  CollectNodes(modelInstance->GetRoot(), NameOrRoot(nodePattern), nodes);
  uint32_t count = 0;
  int32_t newId = firstNewId;
  for (vrx::DAGNode* node : nodes) {
    // The id advances even when a clone fails. With firstNewId 100 and three matching nodes, a
    // failure on the second leaves ids 100 and 102 and a return value of 2, so the count alone
    // doesn't tell which ids exist.
    AttachObject* clone = source->Clone(this, modelInstance, newId++);
    if (clone == nullptr) continue;
    // A clone of an attached source starts on the source's node; it belongs on the matched one.
    clone->Detach();
    clone->Attach(node->GetName(), locator);
    attachObjects.PushBack(clone);
    ++count;
  }
  modelUpdateRequests |= kUpdateRequestAttachChanged;
  return count;
}

bool Actor::SaveAttachBinding(int32_t id) {
  const AttachObject* object = FindAttachObject(id);
  if (object == nullptr) return false;
  AttachBinding* record = nullptr;
  for (AttachBinding& entry : attachBindings) {
    if (entry.id == id) record = &entry;
  }
  if (record == nullptr) {
    const uint64_t count = attachBindings.GetCount();
    // The count before the push is also the new record's index: with three records the new one
    // sits at 3. A return value equal to the old count means nothing was added.
    if (attachBindings.PushBack(AttachBinding{}) == count) return false;
    record = &attachBindings[count];
  }
  // A record saved again starts empty, so that no node name of an earlier binding survives.
  *record = AttachBinding{};
  record->offsetMatrix = object->offsetMatrix;
  record->id = id;
  record->flags = object->flags;
  record->bound = object->binding != nullptr;
  if (record->bound) {
    const vrx::ModelInstance::Attachment& binding = *object->binding;
    // A binding to the root is saved with an empty node name, which RestoreAttachBinding hands to
    // Attach as it is. The child's root is treated likewise for the locator below.
    if (binding.node != nullptr && binding.node != modelInstance->GetRoot()) record->nodeName = binding.node->GetName();
    const vrx::ModelInstance* child = binding.child;
    if (binding.childNode != nullptr && (child == nullptr || binding.childNode != child->GetRoot())) {
      record->locatorName = binding.childNode->GetName();
    }
  }
  return true;
}

bool Actor::RestoreAttachBinding(int32_t id) {
  AttachObject* object = FindAttachObject(id);
  if (object == nullptr) return false;
  for (AttachBinding& record : attachBindings) {
    if (record.id != id) continue;
    // A record saved while unbound attaches nothing; only the offset and flags are put back.
    if (record.bound) object->Attach(record.nodeName.CStr(), record.locatorName.CStr());
    object->offsetMatrix = record.offsetMatrix;
    object->flags = record.flags;
    // A record serves one restore: a second call returns false until the binding is saved again.
    // The erase ends the use of the reference, so the function returns at once.
    attachBindings.Erase(&record);
    return true;
  }
  return false;
}

bool Actor::AttachChara(Actor* other, const char* node, const vmath::Vector3& offset) {
  if (other == nullptr) return false;
  // A chara riding on itself, or on one it carries, would place itself by its own transform.
  if (other->attachedToChara || other == this || Carries(*other, *this)) {
    VRX_LOG(3, kMessageCharaAttachedTwice, other->GetDisplayName(), GetDisplayName());
    return false;
  }
  auto* object = new AttachObject(static_cast<int32_t>(other->chrId) | kAttachedCharaIdBit, this);
  object->parentModel = modelInstance;
  object->attachedChara = other;
  other->attachedToChara = true;
  // From here on the rider's transform is relative to the node, since UpdateAttachObjects uses its
  // world matrix as the binding's offset. Both positions get the same value so that no movement is
  // left between them.
  other->GetTransform()->position = offset;
  other->GetTransform()->previousPosition = offset;
  other->GetTransform()->rotation = vmath::Quat::Identity();
  object->Attach(node, "");
  attachObjects.PushBack(object);
  return true;
}

bool Actor::DetachChara(Actor* other) {
  for (AttachObject*& entry : attachObjects) {
    // Objects without a rider hold null here, so a null argument would match them if it were not
    // ruled out.
    if (entry->attachedChara != other || other == nullptr) continue;
    // The entry is a reference into the list and stops naming this object once it is erased, so
    // the pointer is kept for the delete.
    AttachObject* object = entry;
    other->attachedToChara = false;
    object->Detach();
    attachObjects.Erase(&entry);
    delete object;
    // Left where it rode.
    other->PlaceAtModelRoot();
    return true;
  }
  return false;
}

void Actor::PlaceAtModelRoot() {
  const vrx::DAGNode* root = modelInstance != nullptr ? modelInstance->GetRoot() : nullptr;
  if (root == nullptr) return;
  const vmath::Matrix4& world = root->transform.worldMatrix;
  const vmath::Quat rotation(world.GetUpper3x3());
  // Scale in the matrix can leave the quaternion at a length other than one, hence the
  // normalizing. One of length zero has no direction to normalize, and the old rotation stays.
  if (vmath::Length(rotation) > 0.0f) GetTransform()->rotation = vmath::Normalize(rotation);
  const vmath::Vector3 position = world.GetTranslation();
  GetTransform()->position = position;
  GetTransform()->previousPosition = position;
}

void Actor::LinkClipToAttachObjects(int32_t clipIndex, uint32_t nameHash) {
  for (AttachObject* object : attachObjects) {
    if ((object->flags & AttachObject::kFlagFollowOwner) != 0) object->LinkClip(clipIndex, nameHash);
  }
}

void Actor::UnlinkClipFromAttachObjects(const char* name) {
  // Asks every object, whatever its flags: RestoreAttachBinding may have changed them since the
  // clip was linked.
  for (AttachObject* object : attachObjects) object->UnlinkClipByName(name);
}

void Actor::DetachEffectsFrom(vrx::ModelInstance* model, bool fieldToo) {
  if (model == nullptr) return;
  if (effectController != nullptr) effectController->DetachModelInstance(model);
  const FieldLink& field = GetFieldLink();
  // The field's controller comes from a callback that may be unset or may return null; either way
  // only the chara's own effects let go.
  EffectController* fieldEffects = fieldToo && field.fieldEffects != nullptr ? field.fieldEffects() : nullptr;
  if (fieldEffects != nullptr) fieldEffects->DetachModelInstance(model);
}

void Actor::ForgetAttachedChara(const Actor* removed) {
  // Runs backwards so that erasing doesn't disturb the indices still to come. After erasing index
  // 2 of four entries, the old index 3 moves to 2, which has been visited, and the walk goes on at
  // 1. The removed chara's pointer is only compared here, and its transform and flag are left
  // alone.
  for (uint64_t i = attachObjects.GetCount(); i-- > 0;) {
    AttachObject* object = attachObjects[i];
    if (object->attachedChara != removed) continue;
    object->Detach();
    attachObjects.Erase(&attachObjects[i]);
    delete object;
  }
}

}  // namespace tenvo::chara
