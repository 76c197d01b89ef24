// The camp pages' 3D charas: made on request, loaded and reloaded on the loading thread, stepped
// while loaded, dropped once no page or off-screen screen shows them, and deleted on the loading
// thread after any load job of theirs.
#include <new>

#include "campmenu/costume/campmenu_costume_menu.h"
#include "campmenu/equip/campmenu_equip_menu.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::campmenu {
namespace {

constexpr uint32_t kCharaJobGroup = 4;
constexpr float kCharaLoadPriority = 10001.0f;
constexpr float kCharaBackgroundPriority = 9999.0f;
constexpr float kCharaReleasePriority = 10000.0f;
// Menu charas are set up as kind 5 with no asset or name of their own and no owner.
constexpr uint32_t kMenuCharaKind = 5;
constexpr uint32_t kNoNameId = 0xFFFF;

bool IsDrawnOffScreen(const chara::Actor* actor) {
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  return renderer != nullptr && !renderer->IsCharaUnused(actor);
}

bool IsIdDrawnOffScreen(uint32_t chrId) {
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  return renderer != nullptr && renderer->IsCharaIdInUse(static_cast<int32_t>(chrId));
}

// The load job's work. It never touches the page that asked once the entry was released: the end
// moves the state 1 -> 2 only by compare-exchange, and a released entry (3) keeps its state for the
// release job.
void RunCharaLoad(CampChara* entry, bool cancelled) {
  if (cancelled) return;
  if (entry->state.load() == CampChara::kReleased) return;
  chara::Actor* actor = entry->actor;
  if (!entry->setUp.load()) {
    actor->Setup(entry->chrId, kMenuCharaKind, false, nullptr, nullptr, 0, kNoNameId, nullptr);
    entry->setUp.store(true);
  } else {
    // A chara still drawn by a screen cannot be unloaded now: the run gives up and the next frame
    // queues it again, so that no job waits here and holds up the jobs behind it.
    if (IsDrawnOffScreen(actor)) {
      int32_t expected = CampChara::kLoadQueued;
      entry->retry.store(true);
      entry->state.compare_exchange_strong(expected, CampChara::kCreated);
      return;
    }
    VRX_LOG(0, "CampMenu: LoadChara(%d)", static_cast<int32_t>(entry->chrId));
    actor->UnloadChara(false);
    actor->LoadChara(false, nullptr);
  }
  if (entry->state.load() == CampChara::kReleased) return;
  if (entry->onLoaded) entry->onLoaded(actor);
  int32_t expected = CampChara::kLoadQueued;
  entry->state.compare_exchange_strong(expected, CampChara::kLoaded);
}

void DeleteChara(CampChara* entry) {
  delete entry->actor;
  delete entry;
}

}  // namespace

void CampMenu::QueueCharaLoad(CampChara* entry) {
  entry->state.store(CampChara::kLoadQueued);
  entry->retry.store(false);
  VRX_LOG(0, "CampMenu: LoadChara Request(%d)", static_cast<int32_t>(entry->chrId));
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr) {
    // Nothing would run a queued job: the chara loads in place.
    entry->loadJobId.store(0);
    RunCharaLoad(entry, false);
    return;
  }
  const uint32_t id = loading->AddJob([entry](bool cancelled) { RunCharaLoad(entry, cancelled); }, kCharaJobGroup,
                                      kCharaLoadPriority);
  entry->loadJobId.store(id);
}

chara::Actor* CampMenu::CreateChara(uint32_t chrId, const std::function<void(chara::Actor*)>& onLoaded) {
  CampChara* entry = nullptr;
  for (CampChara* chara : charas) {
    if (chara->chrId == chrId) entry = chara;
  }
  if (entry == nullptr) {
    entry = new (std::nothrow) CampChara();
    chara::Actor* actor = entry != nullptr ? new chara::Actor() : nullptr;
    if (actor == nullptr) {
      delete entry;
      return nullptr;
    }
    entry->actor = actor;
    entry->chrId = chrId;
    const uint64_t count = charas.GetCount();
    if (charas.Add(entry) == count) {
      DeleteChara(entry);
      return nullptr;
    }
  }
  const int32_t state = entry->state.load();
  if (state == CampChara::kCreated || state == CampChara::kLoaded) {
    entry->onLoaded = onLoaded;
    QueueCharaLoad(entry);
  }
  return entry->actor;
}

void CampMenu::ReleasAllCharas() {
  LoadingThread* loading = LoadingThread::GetRunning();
  while (!charas.IsEmpty()) {
    CampChara* entry = charas[0];
    charas.Erase(charas.begin());
    const uint32_t job = entry->loadJobId.load();
    if (loading != nullptr && job != 0) loading->CancelJob(job);
    entry->state.store(CampChara::kReleased);
    // Queued after the cancel, the delete runs after any load of the entry: the worker runs one
    // job at a time, cancelled ones first.
    if (loading != nullptr) {
      loading->AddJob([entry](bool) { DeleteChara(entry); }, kCharaJobGroup, kCharaReleasePriority);
    } else {
      DeleteChara(entry);
    }
  }
}

bool CampMenu::IsCharaKept(uint32_t chrId) {
  const menu::MenuBase* equip = nullptr;
  const menu::MenuBase* costume = nullptr;
  const menu::MenuBase* orbment = nullptr;
  for (menu::MenuBase* child : GetChildren()) {
    if (child->GetMenuId() == kPageEquip) equip = child;
    if (child->GetMenuId() == kPageCostume) costume = child;
    if (child->GetMenuId() == kPageOrbment) orbment = child;
  }
  if (equip != nullptr && (chrId == static_cast<const EquipMenu*>(equip)->chrId || IsIdDrawnOffScreen(chrId))) {
    return true;
  }
  if (costume != nullptr && (chrId == static_cast<const CostumeMenu*>(costume)->chrId || IsIdDrawnOffScreen(chrId))) {
    return true;
  }
  // While the orbment page's view is off it drops nothing.
  if (orbment != nullptr) {
    const bool viewShown = static_cast<const OrbmentMenu*>(orbment)->viewShown;
    return !viewShown || chrId == kOrbmentViewChara || IsIdDrawnOffScreen(chrId);
  }
  return false;
}

void CampMenu::UpdateCharas(float dt) {
  for (uint64_t i = 0; i < charas.GetCount();) {
    CampChara* entry = charas[i];
    int32_t state = entry->state.load();
    if (state == CampChara::kLoaded) {
      entry->actor->UpdateStates(dt);
      entry->actor->Update(dt);
      entry->actor->UpdateModel(dt);
    }
    const bool kept = IsCharaKept(entry->chrId);
    if (kept) {
      // A reload that gave up while the chara was drawn tries again.
      if (state == CampChara::kCreated && entry->retry.load()) QueueCharaLoad(entry);
      ++i;
      continue;
    }
    if (state == CampChara::kLoadQueued) {
      if (LoadingThread* loading = LoadingThread::GetRunning()) {
        loading->SetJobPriority(entry->loadJobId.load(), kCharaBackgroundPriority);
      }
      ++i;
      continue;
    }
    state = entry->state.load();
    if (state != CampChara::kCreated && state != CampChara::kLoaded) {
      ++i;
      continue;
    }
    VRX_LOG(0, "CampMenu: CharaDelete(%d)", static_cast<int32_t>(entry->chrId));
    charas.Erase(charas.begin() + i);
    DeleteChara(entry);
  }
}

}  // namespace tenvo::campmenu
