// Changes of the loaded map that need no map load: the environment (state 17) and the scene-tree
// groups shown or hidden (state 18), each requested, marked busy and carried out as one job on the
// loading thread by a state of the stack; and the eased intensity changes of named placed lights.
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_tree.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::fieldmap {
namespace {

// The job states' work runs in group 1 at priority 0.
constexpr uint32_t kJobGroupMask = 1;
constexpr float kJobPriority = 0.0f;

// The light of a point or spot light actor; null for any other actor.
vrx::FadingLight* LightOf(vrx::Actor* actor) {
  // The casts rest on an exact type hash match. An actor whose light pointer is null counts as no
  // light to the callers.
  if (actor->GetTypeHash() == vrx::PointLightActor::kTypeHash) return static_cast<vrx::PointLightActor*>(actor)->light;
  if (actor->GetTypeHash() == vrx::SpotLightActor::kTypeHash) return static_cast<vrx::SpotLightActor*>(actor)->light;
  return nullptr;
}

// Both values are scaled from the stored base, so their ratio holds whatever the multiplier.
void ApplyTween(const LightTween& tween) {
  vrx::FadingLight* light = tween.light != nullptr ? LightOf(tween.light) : nullptr;
  if (light == nullptr) return;
  light->intensity = tween.baseIntensity * tween.multiplier.current;
  light->scatterIntensity = tween.baseScatter * tween.multiplier.current;
}

}  // namespace

// A request made while any busy bit is set is dropped, not queued. The job reads
// requestedEnvironment later, so it must not change until the busy bit clears.
void Manager::ChangeEnvironment(uint32_t id) {
  if (busy != 0) return;
  // The event is resolved now, not when the job runs. Event id 0, no table or no row leaves the
  // environment as it is.
  if (id == kEnvironmentOfEvent) {
    const int32_t eventId = eventlink::CurrentEventId();
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::EventTable* table = tables != nullptr ? tables->GetEventTable() : nullptr;
    const datatable::EventTableData* row = eventId != 0 && table != nullptr ? table->FindEvent(eventId) : nullptr;
    if (row == nullptr) {
      VRX_LOG(3, kMessageEnvironmentOutsideEvent);
      return;
    }
    id = row->environment;
  }
  // Tested after the lookup, so an event row holding kEnvironmentNone changes nothing either.
  if (id == kEnvironmentNone) return;
  requestedEnvironment = id;
  busy = kBusyEnvironment;
  // The grid wait runs first, on top; the change after it.
  if (!PushStates(kStateChangeEnvironment, kStateWaitGrids)) busy = 0;
}

// Only records the wish; RequestApplyGroups starts the work. A group has one entry, so hiding it
// and then showing it leaves just the show.
void Manager::RequestGroupChange(vrx::SceneTreeGroupNode* group, bool set) {
  if (group == nullptr) return;
  for (GroupChange& change : noLoadGroupChanges) {
    if (change.group == group) {
      change.set = set;
      return;
    }
  }
  noLoadGroupChanges.PushBack(GroupChange{group, set});
}

// True means the states were pushed. If the push fails, the list is kept and a later call can try
// again.
bool Manager::RequestApplyGroups() {
  if (busy != 0 || noLoadGroupChanges.IsEmpty()) return false;
  busy = kBusyGroups;
  if (PushStates(kStateApplyNoLoadChangedGroups, kStateWaitGrids)) return true;
  busy = 0;
  return false;
}

// Runs each frame until the state pops: the first frame starts the job, later ones poll it. The
// job holds its own copy of work, because the caller's function object is gone when this call
// returns.
void Manager::StepJobState(uint32_t busyBit, const std::function<void()>& work, void (Manager::*close)()) {
  LoadingThread* loading = LoadingThread::GetInstance();
  if (IsFirstFrame()) {
    auto job = [this, work](bool cancelled) {
      if (cancelled) return;
      // Drawing and this change of the field scene never overlap.
      vrx::SpinLockGuard guard(sceneRenderBusy);
      work();
    };
    loadJobId = 0;
    if (loading != nullptr) {
      // While this job is unfinished, ProcessPendingDestroys waits too, so no queued chara is
      // deleted during it.
      loadJobId = loading->AddJob(job, kJobGroupMask, kJobPriority);
    } else {
      job(false);
    }
  }
  if (loading != nullptr && !loading->IsJobDone(loadJobId)) return;
  loadJobId = 0;
  // Cleared before close runs, because CloseGroupChanges tests busy.
  busy &= ~busyBit;
  (this->*close)();
  stateMachine.PopState();
}

void Manager::StateChangeEnvironment(Manager* self, const UpdateContext&) {
  self->StepJobState(
      kBusyEnvironment,
      [self] {
        if (self->scene_ == nullptr) return;
        self->scene_->SetEnvironment(self->requestedEnvironment);
        self->scene_->SetupStaticMeshBatch();
      },
      &Manager::CloseEnvironmentChange);
}

void Manager::CloseEnvironmentChange() {
  if (vrx::ShadowMapRenderer* shadow = sceneRenderer.GetShadowMapRenderer()) shadow->InvalidateCachedShadows();
}

void Manager::StateApplyNoLoadChangedGroups(Manager* self, const UpdateContext&) {
  self->StepJobState(
      kBusyGroups,
      [self] {
        for (const GroupChange& change : self->noLoadGroupChanges) {
          // A set change hides the group. Flags are applied only where the state differs, so
          // hiding a hidden group does nothing.
          const bool hidden = (change.group->GetGroupFlagsOfNode() & vrx::kSceneGroupHidden) != 0;
          if (change.set && !hidden) change.group->ApplyGroupFlags(vrx::kSceneGroupHidden, 0);
          if (!change.set && hidden) change.group->ApplyGroupFlags(0, vrx::kSceneGroupHidden);
        }
        if (self->scene_ == nullptr) return;
        self->scene_->SetupStaticMeshBatch();
        self->scene_->BuildBVH();
      },
      &Manager::CloseGroupChanges);
}

// The job walks this list, so it is emptied only once the job is done.
void Manager::CloseGroupChanges() {
  noLoadGroupChanges.RemoveAll();
  if (busy == 0) CloseEnvironmentChange();
}

// The intensity is a factor on the light's base, not an absolute value.
bool Manager::SetDynamicLightIntensity(const char* name, float intensity, float time, int32_t easing) {
  if (scene_ == nullptr || name == nullptr) return false;
  vrx::Actor* found = nullptr;
  scene_->ForEachActor(
      [&](vrx::Actor* actor) {
        // Returning false ends the walk, so the first light with this name wins.
        if (LightOf(actor) == nullptr || std::strcmp(actor->GetName(), name) != 0) return true;
        found = actor;
        return false;
      },
      0);
  if (found == nullptr) return false;
  LightTween* tween = nullptr;
  for (LightTween& record : lightTweens) {
    if (record.light == found) tween = &record;
  }
  if (tween == nullptr) {
    // The base is taken only when the record is made, so factors do not compound: a light at 8 set
    // to 0.5 gives 4, then set to 2 gives 16, not 8.
    const vrx::FadingLight* light = LightOf(found);
    const uint64_t before = lightTweens.GetCount();
    if (lightTweens.PushBack(LightTween{found, {1.0f, 1.0f, 1.0f}, light->intensity, light->scatterIntensity}) == before) {
      return false;
    }
    tween = &lightTweens[before];
  }
  tween->multiplier.Start(intensity, time, easing);
  // Without a duration the light changes now instead of at the next UpdateLightTweens.
  if (time <= 0.0f) ApplyTween(*tween);
  return true;
}

// Finished records stay in the list and are written every update, so an intensity set directly on
// such a light is overwritten.
void Manager::UpdateLightTweens(float dt) {
  for (LightTween& tween : lightTweens) {
    tween.multiplier.Update(dt);
    ApplyTween(tween);
  }
}

}  // namespace tenvo::fieldmap
