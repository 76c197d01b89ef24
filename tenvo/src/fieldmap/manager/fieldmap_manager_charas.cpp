// The field's chara registry: creating charas, monsters and local charas, finding them, and
// destroying them so that no holder keeps a pointer to a deleted chara, at once or later when
// their threads, their load or an update still runs. On the loading thread a destruction only
// queues.
#include <new>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene_animation_player.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kShownBits = vrx::kActorVisible;
constexpr char kCharaActorName[] = "chara";

bool IsLocalId(uint32_t chrId) {
  return chrId >= chara::Actor::kLocalChrIdFirst && chrId <= chara::Actor::kLocalChrIdLast;
}

// Sets and clears shown bits and tells the actor, as every change of its shown bits does.
void ChangeShownBits(chara::Actor* chara, uint32_t set, uint32_t clear) {
  const uint32_t before = chara->ChangeFlags(set, clear);
  chara->OnVisibilityChanged(before, chara->GetFlags());
}

void Disable(chara::Actor* chara) {
  const uint32_t before = chara->charaFlags;
  chara->charaFlags |= chara::CharaFlags::kDisabled;
  chara->ApplyCharaFlags(before, chara->charaFlags);
}

bool AnyThreadRunning(const chara::Actor* chara) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  for (const script::Thread* thread : chara->scriptThreads) {
    if (thread != nullptr && link.isRunning != nullptr && link.isRunning(thread)) return true;
  }
  return false;
}

template <typename T>
bool EraseFirst(vrx::Array<T>& list, const T& value) {
  for (T& entry : list) {
    if (entry == value) {
      list.Erase(&entry);
      return true;
    }
  }
  return false;
}

template <typename T>
void EraseAll(vrx::Array<T>& list, const T& value) {
  for (uint64_t i = list.GetCount(); i-- > 0;) {
    if (list[i] == value) list.Erase(&list[i]);
  }
}

const datatable::StatusParam* FindStatusRow(const char* name) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* table = tables != nullptr ? tables->GetStatusTable() : nullptr;
  return table != nullptr && name != nullptr ? table->FindParam(name) : nullptr;
}

}  // namespace

chara::Actor* Manager::CreateChara(uint32_t chrId, uint32_t kind, CharaCreateMode mode, const char* assetName,
                                   const char* statusName, uint32_t extraFlags, uint32_t nameId, chara::Actor* owner,
                                   std::function<void(chara::Actor*)> onCreated, chara::Actor* sourceChara) {
  const int32_t id = static_cast<int32_t>(chrId);
  // 1. Local ids belong to an owner; two owners may each have the same one.
  if (IsLocalId(chrId)) {
    if (owner == nullptr) {
      VRX_LOG(3, kMessageLocalCharaNoOwner, id);
      return nullptr;
    }
    bool taken = chrId == chara::Actor::kLocalChrIdSubChara && owner->subChara != nullptr;
    for (const chara::Actor* local : owner->localCharas) taken |= local->chrId == chrId;
    if (taken) {
      VRX_LOG(3, kMessageLocalCharaExists, id);
      return nullptr;
    }
  } else if (chara::Actor* existing = FindChara(id)) {
    // 2.
    VRX_LOG(0, kMessageCharaExists, id, existing->GetDisplayName());
    return existing;
  }
  // 3.
  auto* chara = new chara::Actor();
  if (chara == nullptr) return nullptr;
  const vrx::ActorTypeInfo* type = vrx::Actor::FindType(chara::Actor::kTypeHash);
  chara->SetTypeInfo(type);
  chara->SetName(kCharaActorName);
  if (type != nullptr && scene_ != nullptr) chara->SetId(static_cast<int32_t>(scene_->IssueActorId(static_cast<int32_t>(type->typeId))));
  chara->SetScene(scene_);
  // 4. The scene's actor list belongs to the update thread: a chara made on the loading thread
  // joins it with the next update, as one of mode 2 does.
  const bool joinsLater = mode == CharaCreateMode::NextUpdate || LoadingThread::OnWorker();
  if (!joinsLater && scene_ != nullptr) scene_->AddActor(chara, vrx::kSceneAddNodeLast);
  // Registered before its set-up, a chara the loading thread makes is seen by the update thread's
  // walks of the registry: they leave it alone until the set-up is over.
  const bool onLoader = LoadingThread::OnWorker();
  if (onLoader) chara->setupOnLoader.store(true);
  // 5.
  ChangeShownBits(chara, 0, kShownBits);
  // 6.
  {
    plat::ScopedLock lock(charaListLock);
    charas.PushBack(chara);
    // 7.
    if (owner != nullptr) {
      chara->owner = owner;
      owner->localCharas.PushBack(chara);
    }
  }
  // 8. The marker event is chosen with the talk markers.
  chara->Setup(chrId, kind, mode == CharaCreateMode::DelayLoad, assetName, statusName, extraFlags, nameId, sourceChara);
  // 9.
  if (onCreated) onCreated(chara);
  // 10.
  if (joinsLater) {
    plat::ScopedLock lock(charaListLock);
    pendingSceneCharas.PushBack(chara);
  } else if (minimapLink.addChara != nullptr) {
    minimapLink.addChara(minimapLink.context, chara);
  }
  ChangeShownBits(chara, mode == CharaCreateMode::DelayLoad ? vrx::kActorUpdate : kShownBits, 0);
  if (onLoader) chara->setupOnLoader.store(false);
  return chara;
}

chara::Actor* Manager::CreateMonster(const char* statusName, CharaCreateMode mode, uint32_t chrId) {
  if (chrId == chara::Actor::kChrIdNone) {
    for (uint32_t id = kAutoMonsterIdFirst; id <= kAutoMonsterIdLast && chrId == chara::Actor::kChrIdNone; ++id) {
      if (FindChara(static_cast<int32_t>(id)) == nullptr) chrId = id;
    }
    if (chrId == chara::Actor::kChrIdNone) return nullptr;
  } else if (FindChara(static_cast<int32_t>(chrId)) != nullptr) {
    return nullptr;
  }
  if (FindStatusRow(statusName) == nullptr) {
    VRX_LOG(3, kMessageMonsterStatusMissing, statusName != nullptr ? statusName : "");
    return nullptr;
  }
  // The row is looked up again once the chara exists; SetStatusParam reports a missing one.
  vrx::StaticString<64> name;
  name = statusName;
  return CreateChara(chrId, chara::kCharaKindMonster, mode, nullptr, statusName, 0, chara::Actor::kChrIdNone, nullptr,
                     [name](chara::Actor* chara) { chara->SetStatusParam(FindStatusRow(name.CStr())); });
}

chara::Actor* Manager::FindChara(int32_t chrId) {
  // A chara the loading thread is still setting up is found only there.
  const bool onLoader = LoadingThread::OnWorker();
  plat::ScopedLock lock(charaListLock);
  for (chara::Actor* actor : charas) {
    if (actor == nullptr || (!onLoader && actor->setupOnLoader.load())) continue;
    if (static_cast<int32_t>(actor->chrId) == chrId) return actor;
  }
  return nullptr;
}

void Manager::DestroyChara(chara::Actor* chara, bool calledFromOwnScript) {
  if (chara == nullptr) return;
  if (!LoadingThread::OnWorker()) {
    DestroyCharaNow(chara, calledFromOwnScript);
    return;
  }
  // The loading thread never deletes and never touches other holders: the update thread does
  // that in ProcessPendingDestroys.
  Disable(chara);
  plat::ScopedLock lock(charaListLock);
  bool queued = false;
  for (const PendingDestroy& entry : pendingDestroys) queued |= entry.chara == chara;
  if (!queued) pendingDestroys.PushBack(PendingDestroy{chara, PendingDestroy::kStageForget});
  EraseAll(charas, chara);
  EraseAll(pendingSceneCharas, chara);
}

void Manager::DestroyCharaNow(chara::Actor* chara, bool calledFromOwnScript) {
  // 1.
  VRX_LOG(0, kMessageCharaDestroyed, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(chara)),
          static_cast<int>(chara->chrId), chara->GetDisplayName());
  // 2. The holders outside the registry forget it: no field effect is left on its nodes.
  if (charaDestroyedListener != nullptr) charaDestroyedListener(charaDestroyedContext, chara);
  if (effects != nullptr) effects->DetachActor(chara);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->OnActorReleased(chara);
  ForgetAiCharaTarget(chara);
  wind.ForgetChara(chara);
  fieldCamera.OnActorRemoved(chara);
  eventCamera.OnActorRemoved(chara);
  sceneRenderer.ForgetModel(chara->modelInstance, chara);
  if (scriptLink != nullptr && scriptLink->forgetChara != nullptr) scriptLink->forgetChara(chara);
  if (chara::GetUiLink().forgetChara != nullptr) chara::GetUiLink().forgetChara(chara);
  for (vrx::MayaScenePlayer* player : mayaScenePlayers) {
    if (player != nullptr && player->GetInstance() != nullptr) player->DetachActor(chara);
  }
  for (ObjectActor* door : doorObjects) {
    auto* behavior = door != nullptr && door->kind == ObjectActor::kKindDoor ? static_cast<DoorBehavior*>(door->behavior)
                                                                             : nullptr;
    if (behavior != nullptr) EraseAll(behavior->touchingCharas, chara);
  }
  // 3. Every chara forgets it, loaded or not, hidden or not; one whose load runs on the loading
  // thread forgets it once that load is over.
  {
    plat::ScopedLock lock(charaListLock);
    const auto forget = [this, chara](chara::Actor* other) {
      if (other == chara) return;
      if (other->BusyOnLoadingThread()) {
        pendingForgets_.PushBack(PendingForget{other, chara});
      } else {
        other->OnActorRemoved(chara);
      }
    };
    for (chara::Actor* other : charas) {
      if (other == chara->owner && !other->BusyOnLoadingThread()) EraseAll(other->localCharas, chara);
      forget(other);
    }
    for (const PendingDestroy& entry : pendingDestroys) forget(entry.chara);
    for (uint64_t i = pendingForgets_.GetCount(); i-- > 0;) {
      if (pendingForgets_[i].chara == chara) pendingForgets_.Erase(&pendingForgets_[i]);
    }
    EraseFirst(pendingSceneCharas, chara);
    EraseAll(loadWaitCharas, chara);
    for (uint64_t i = pendingDestroys.GetCount(); i-- > 0;) {
      if (pendingDestroys[i].chara == chara) pendingDestroys.Erase(&pendingDestroys[i]);
    }
  }
  // 4.
  if (LookPoint* point = chara->npcLookPoint; point != nullptr && EraseFirst(runtimeLookPoints, point)) {
    chara->npcLookPoint = nullptr;
    if (scene_ != nullptr && scene_->IsUpdating()) {
      const uint32_t before = point->ChangeFlags(vrx::kActorNoUpdate, 0);
      point->OnVisibilityChanged(before, point->GetFlags());
      QueueSceneRemoval(point);
    } else {
      if (vrx::Scene* owner = point->GetScene()) owner->RemoveActor(point, true);
      delete point;
    }
  }
  // 5.
  if (minimapLink.removeChara != nullptr) minimapLink.removeChara(minimapLink.context, chara);
  // 6. The scene renderer's node followers were told in step 2.
  // 7.
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) offScreen->RemoveChara(chara);
  // 8. The camera controllers were told in step 2.
  // 9.
  player.RemoveActorReferences(chara);
  // 10. The remaining followers' target lists were cleared in step 2.
  RemoveFollowerOfChara(chara);
  // 11.
  if (placeReferenceChara == chara) placeReferenceChara = nullptr;
  // 12. and 13.
  {
    plat::ScopedLock lock(charaListLock);
    EraseFirst(charas, chara);
    if (!parallelUpdateRunning.load()) EraseFirst(updateSnapshot, chara);
  }
  // 14. The owner's local charas go with it.
  {
    plat::ScopedLock lock(charaListLock);
    const vrx::Array<chara::Actor*> locals = chara->localCharas;
    for (chara::Actor* local : locals) DestroyChara(local, false);
    chara->localCharas.RemoveAll();
  }
  // 15. A chara that still has to forget this one (its load runs) keeps it alive until it has.
  const bool busyScene = scene_ != nullptr && scene_->IsUpdating();
  const bool running = AnyThreadRunning(chara);
  if (!chara->BusyOnLoadingThread() && !running && !calledFromOwnScript && !busyScene &&
      !parallelUpdateRunning.load() && !AwaitsForget(chara)) {
    DeleteChara(chara);
    return;
  }
  // 16.
  Disable(chara);
  if (chara->loadJobPending.load()) {
    if (LoadingThread* loading = LoadingThread::GetInstance()) loading->CancelJob(static_cast<uint32_t>(chara->loadJobId));
  }
  const chara::ScriptLink& link = chara::GetScriptLink();
  for (script::Thread* thread : chara->scriptThreads) {
    if (thread != nullptr && link.isRunning != nullptr && link.isRunning(thread) && link.stop != nullptr) {
      link.stop(thread);
    }
  }
  plat::ScopedLock lock(charaListLock);
  bool queued = false;
  for (const PendingDestroy& entry : pendingDestroys) queued |= entry.chara == chara;
  if (!queued) pendingDestroys.PushBack(PendingDestroy{chara, PendingDestroy::kStageDelete});
}

void Manager::ProcessPendingDestroys() {
  if (loadJobId != 0) {
    LoadingThread* loading = LoadingThread::GetInstance();
    if (loading != nullptr && !loading->IsJobDone(loadJobId)) return;
  }
  plat::ScopedLock lock(charaListLock);
  for (uint64_t i = pendingForgets_.GetCount(); i-- > 0;) {
    const PendingForget forget = pendingForgets_[i];
    if (forget.chara->BusyOnLoadingThread()) continue;
    pendingForgets_.Erase(&pendingForgets_[i]);
    forget.chara->OnActorRemoved(forget.removed);
  }
  for (uint64_t i = 0; i < pendingDestroys.GetCount();) {
    const PendingDestroy entry = pendingDestroys[i];
    const bool forgotten = entry.stage == PendingDestroy::kStageForget || !AwaitsForget(entry.chara);
    if (entry.chara->BusyOnLoadingThread() || AnyThreadRunning(entry.chara) || !forgotten) {
      ++i;
      continue;
    }
    pendingDestroys.Erase(&pendingDestroys[i]);
    if (entry.stage == PendingDestroy::kStageForget) {
      DestroyChara(entry.chara, false);
    } else {
      DeleteChara(entry.chara);
    }
  }
}

bool Manager::AwaitsForget(const chara::Actor* chara) const {
  for (const PendingForget& forget : pendingForgets_) {
    if (forget.removed == chara) return true;
  }
  return false;
}

void Manager::DeleteChara(chara::Actor* chara) {
  if (vrx::Scene* owner = chara->GetScene()) owner->RemoveActor(chara, true);
  // The frame the main thread draws beside this update was gathered with the chara.
  const vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache != nullptr && cache->IsRenderWindowOpen()) {
    plat::ScopedLock lock(charaListLock);
    deletesAfterDraw_.PushBack(DeleteAfterDraw{chara, renderPreparations_.load()});
    return;
  }
  delete chara;
}

void Manager::DeleteCharasAfterDraw(bool all) {
  vrx::Array<chara::Actor*> due;
  {
    plat::ScopedLock lock(charaListLock);
    if (deletesAfterDraw_.IsEmpty()) return;
    const uint32_t now = renderPreparations_.load();
    for (uint64_t i = deletesAfterDraw_.GetCount(); i-- > 0;) {
      if (!all && deletesAfterDraw_[i].preparation == now) continue;
      due.PushBack(deletesAfterDraw_[i].chara);
      deletesAfterDraw_.Erase(&deletesAfterDraw_[i]);
    }
  }
  // A chara's destructor may take out its local charas, which queue again: deleted outside the walk.
  for (uint64_t i = due.GetCount(); i-- > 0;) delete due[i];
}

CharaInterface* Manager::FindCharaInterface(const chara::Actor* chara) const {
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    if (followers[i] != nullptr && followers[i]->GetChara() == chara) return followers[i];
  }
  return nullptr;
}

uint32_t Manager::GetPartyCharas(CharaInterface** out) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) {
    VRX_LOG(3, kMessagePartyInTurnBattle);
    return 0;
  }
  uint32_t count = 0;
  out[count++] = &player;
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    if (followers[i] != nullptr) out[count++] = followers[i];
  }
  return count;
}

void Manager::UpdateFollowers(float dt) {
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    if (followers[i] != nullptr) followers[i]->Update(dt);
  }
}

void Manager::RemoveFollowerOfChara(const chara::Actor* chara) {
  plat::ScopedLock lock(followerListLock);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < followerCount && i < kMaxFollowers; ++i) {
    Follower* follower = followers[i];
    if (follower != nullptr && follower->GetChara() == chara) {
      delete follower;
      continue;
    }
    followers[kept++] = follower;
  }
  for (uint32_t i = kept; i < kMaxFollowers; ++i) followers[i] = nullptr;
  followerCount = kept;
}

void Manager::QueueSceneRemoval(vrx::Actor* actor) {
  if (actor == nullptr) return;
  for (const vrx::Actor* queued : pendingSceneRemovals) {
    if (queued == actor) return;
  }
  pendingSceneRemovals.PushBack(actor);
}

void Manager::ReleaseCarriedResources() { ReleaseResourceList(carriedResources); }

void Manager::ReleaseResourceList(vrx::Array<vrx::ResourceBase*>& list) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (vrx::ResourceBase* resource : list) {
    if (cache != nullptr) cache->Release(resource);
  }
  list.RemoveAll();
}

void Manager::OnCharaModelReplaced(chara::Actor* chara, bool released) {
  // The field's effects and the scene renderer's node followers on the old model keep their node
  // names and find them again on the new one.
  if (chara == nullptr) return;
  if (released) {
    if (effects != nullptr) effects->DetachModel(chara->modelInstance, chara);
    sceneRenderer.ReleaseModelNodes(chara->modelInstance, chara);
  } else {
    if (effects != nullptr) effects->ReattachModel(chara->modelInstance, chara);
    sceneRenderer.RebindModelNodes(chara, chara->modelInstance);
  }
}

}  // namespace tenvo::fieldmap
