// The character group's skin change: a chara takes another model asset while the game runs, at
// once or in a job of the loading thread while it is hidden and the script waits. What holds on to
// the old model (the battle HUD's faces, the field's effects and node followers) lets go first and
// binds again to the new one.
#include <atomic>
#include <cstdint>
#include <utility>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_actor.h"
#include "core/thread/vrx_spin_lock.h"
#include "core/text/vrx_string.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::script {
namespace {

// The battle HUD while a battle runs; null otherwise.
battle::Hud* RunningBattleHud() {
  battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->running != 0 ? battles->hud : nullptr;
}

void ReleaseModelHolders(chara::Actor* chara) {
  if (battle::Hud* hud = RunningBattleHud()) hud->RefreshCharaFaces(chara, true);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnCharaModelReplaced(chara, true);
}

void RebindModelHolders(chara::Actor* chara) {
  if (battle::Hud* hud = RunningBattleHud()) hud->RefreshCharaFaces(chara, false);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OnCharaModelReplaced(chara, false);
}

// The skin becomes the chara's asset (cut to its 31 bytes) and the model and costume follow.
void ApplySkin(chara::Actor* chara, const char* skin) {
  chara->assetName = skin;
  chara->UpdateCostume();
}

// Never 0, which no chara's ticket is while no job is in flight for it.
uint32_t NextSkinTicket() {
  static std::atomic<uint32_t> last{0};
  uint32_t ticket = last.fetch_add(1) + 1;
  if (ticket == 0) ticket = last.fetch_add(1) + 1;
  return ticket;
}

// The loading thread's part of a deferred change. The chara is named by its id and the ticket the
// command gave it, and looked up under the chara-list lock, so that a chara destroyed before or
// while the job runs (and one made anew with its id) is left alone. The change runs with the scene
// kept from drawing and with the list locked, so that neither a frame nor a destruction meets a
// half-built model.
void RunSkinJob(const char* skin, uint32_t chrId, uint32_t ticket, bool cancelled) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  vrx::SpinLockGuard drawing(field->sceneRenderBusy);
  plat::ScopedLock<plat::RecursiveMutex> list(field->charaListLock);
  chara::Actor* chara = nullptr;
  for (chara::Actor* listed : field->charas) {
    if (listed != nullptr && listed->chrId == chrId && listed->skinJobTicket.load() == ticket) chara = listed;
  }
  if (chara == nullptr) return;
  // A cancelled change leaves the model as it was, and the chara shown.
  if (!cancelled) ApplySkin(chara, skin);
  const uint32_t before = chara->ChangeFlags(vrx::kActorVisible, 0);
  chara->OnVisibilityChanged(before, chara->GetFlags());
  chara->hidden = false;
  chara->skinJobTicket.store(0);
}

// A later run of a deferred change: the wait ends once the job has left the loading thread's
// queue, or at once when the chara has gone.
void FinishDeferredSkin(Thread* thread, chara::Actor* chara) {
  if (chara == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  LoadingThread* loading = LoadingThread::GetInstance();
  if (thread->waitWord != 0 && loading != nullptr && !loading->IsJobDone(thread->waitWord)) return;
  SetWaiting(thread, false);
  RebindModelHolders(chara);
}

}  // namespace

void CommandChr::ScpChrChangeSkin(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (IsWaiting(thread)) {
    FinishDeferredSkin(thread, chara);
    return;
  }
  const char* skin = thread->GetArgString(2);
  if (chara == nullptr || !IsDataPathArgument(thread, skin)) return;
  ReleaseModelHolders(chara);
  if (thread->GetArgInt(3) != 0) {
    ApplySkin(chara, skin);
    RebindModelHolders(chara);
    return;
  }
  chara->SetCharaHidden(true);
  const uint32_t ticket = NextSkinTicket();
  chara->skinJobTicket.store(ticket);
  // The job keeps its own copy of the name: the script's string may go before the job runs.
  vrx::StaticString<32> name(skin);
  const uint32_t chrId = chara->chrId;
  LoadingThread::Job job = [name, chrId, ticket](bool cancelled) { RunSkinJob(name.CStr(), chrId, ticket, cancelled); };
  LoadingThread* loading = LoadingThread::GetRunning();
  thread->waitWord = 0;
  if (loading != nullptr) {
    thread->waitWord = loading->AddJob(std::move(job), kSkinJobGroup, kSkinJobPriority);
  } else {
    // No worker takes jobs: the change is made here, and the wait ends on the next run.
    job(false);
  }
  SetWaiting(thread, true);
}

void CommandChr::SetSkinHandlers() { Bind(kChangeSkin, &CommandChr::ScpChrChangeSkin); }

}  // namespace tenvo::script
