// Delayed loading of placed charas: the placement binding, the five-state machine that loads a
// chara on the loading thread when the field's focus comes near and releases it when it is far and
// faded out, the requests that force a load, and the placement's init and run script calls.
#include <cmath>
#include <limits>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/store/store_device.h"
#include "core/math/vrx_transform.h"
#include "datatable/world/datatable_npc.h"
#include "shell/shell_loading_thread.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "scenario/scenario_flags.h"

namespace tenvo::chara {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kProbeLift = 1.5f;
// Scenario flag 98 (bit 2 of flag byte 12): placed charas stay loaded whatever the distance.
constexpr uint32_t kScenarioFlagKeepCharasLoaded = 12 * 8 + 2;
constexpr uint32_t kCharaFlagReleasable = 0x8000;
constexpr uint32_t kPlacementKeepHeight = datatable::kNpcA_G;    // 0x8
constexpr uint32_t kPlacementModelUpdate = datatable::kNpcA_L;   // 0x200
constexpr uint32_t kPlacementWaitPlayer = datatable::kNpcA_F;    // 0x2000
constexpr uint32_t kModelUpdateSuppressed = 0x4;
constexpr float kPlayerNearDistance = 10.0f;
// Keeps loading and releasing apart. With a limit of 10 the chara loads below a squared distance
// of 100 and is released above 106.25, about 10.31 away; between the two its state stays as it is.
// The gap narrows as the limit grows: at 100 it is about 0.03.
constexpr float kReleaseMargin = 6.25f;  // added to L squared, not (L + 2.5) squared
constexpr float kStartPriority = 99999.0f;
constexpr float kReleasePriority = -10000.0f;
constexpr float kDefaultDrawDistance = 100.0f;
constexpr float kDefaultTalkRange = 0.75f;
constexpr uint32_t kLoadJobGroup = 0x2;
constexpr uint32_t kReleaseJobGroup = 0x22;

// Rotation about the y axis by a yaw in radians, built from the half angle: a quarter turn gives
// (0, 0.707, 0, 0.707).
vmath::Quat YawRotation(float yaw) { return vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)); }

vmath::Vector3 RowPosition(const datatable::NPCTableData& row) {
  return vmath::Vector3(row.position[0], row.position[1], row.position[2]);
}

// The states do their one-off work while this holds and use later frames to wait, so one state
// function covers both entry and polling.
bool IsEntryFrame(const Actor* chara) { return chara->delayLoadStates.GetFramesInState() == 0; }

// A load job ended without loading the chara: reported once, and distance does not ask for it
// again until its placement is set anew.
void MarkDelayLoadFailed(Actor* chara) {
  VRX_LOG(3, kMessageDelayLoadFailed, static_cast<int32_t>(chara->chrId));
  chara->delayLoadFailed = true;
  chara->delayLoadStates.ChangeState(Actor::kDelayLoadStateIdle);
}

}  // namespace

// ---- Placement ----------------------------------------------------------------------------------

void Actor::SetNpcPlacement(const datatable::NPCTableData* row, bool warp) {
  // 1.
  if (row != nullptr && row != npcPlacement) {
    // Runs for a new row only. Setting the same row again keeps homePosition, including the ground
    // height the idle state may have written into it.
    homePosition = RowPosition(*row);
    homeYaw = row->yaw * kDegreesToRadians;
    lastModelPosition = homePosition;
    // Without `warp` the chara stays where it is for now; entering the idle or the setup state
    // moves it to the home position later.
    if (warp) {
      transform_.position = homePosition;
      transform_.previousPosition = homePosition;
      transform_.rotation = YawRotation(homeYaw);
    }
  }
  // 2.
  if (row != nullptr && (row->lettersA & kPlacementModelUpdate) != 0) {
    modelUpdateRequests |= kModelUpdateSuppressed;
  } else {
    modelUpdateRequests &= ~kModelUpdateSuppressed;
  }
  // 3. A placement set anew may try a load that failed before.
  npcPlacement = row;
  // Also done when the same row is set again, so that is enough to let distance ask for the load
  // once more.
  delayLoadFailed = false;
  if (row == nullptr) return;
  // A row without a talk function leaves the earlier one in place, whereas the event talk
  // function, the second one and the notice are reset regardless.
  if (row->talkFunction != nullptr && row->talkFunction[0] != '\0') talkFunction = row->talkFunction;
  eventTalkFunction = "";
  talkFunction2 = "";
  notice = Notice{};
  // 6.
  charaFlags = row->charaFlags | CharaFlags::kFromPlacement;
  // The flags were just replaced by the row's, so a chara that is loaded and not hidden gets
  // kDelayLoadSetup added again, and ApplyCharaFlags sees that change. One not loaded yet gets it
  // in the setup state.
  if (loaded.load() && !hidden) {
    const uint32_t before = charaFlags;
    charaFlags |= CharaFlags::kDelayLoadSetup;
    ApplyCharaFlags(before, charaFlags);
  }
}

bool Actor::RunNpcInitScript() {
  // 1.
  if (npcInitScriptStarted) return false;
  // Set before the checks below, so a missing name, link or function is not tried again until the
  // release state clears the mark. True is returned only if the call was made and succeeded; the
  // setup state relies on that to know whether there is a script to wait for.
  npcInitScriptStarted = true;
  // 2.
  const char* name = npcPlacement != nullptr ? npcPlacement->initFunction : nullptr;
  if (name == nullptr || name[0] == '\0') return false;
  // 3.
  const ScriptLink& link = GetScriptLink();
  if (link.findFunction == nullptr || link.call == nullptr) {
    ReportMissingLink("script function");
    return false;
  }
  uint32_t index = 0;
  vrx::script::Script* script = link.findFunction(name, nullptr, &index);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageNpcInitScriptMissing, name);
    return false;
  }
  return scriptThreads[THREAD_0] != nullptr && link.call(scriptThreads[THREAD_0], script, index, nullptr, 0);
}

// ---- Requests -----------------------------------------------------------------------------------

void Actor::UpdateDelayLoad(const vmath::Vector3& focus) {
  // 1.
  if (!delayLoadMode) return;
  const int32_t state = delayLoadStates.GetCurrentState();
  // Distance acts on the two resting states. Loading, setup and release run to their end first.
  if (state != kDelayLoadStateIdle && state != kDelayLoadStateActive) return;
  // While a job is pending or a script thread runs asynchronously, no new load or release is
  // begun.
  if (loadJobPending.load() || IsAnyThreadAsync()) return;
  // 2.
  const vmath::Vector3 reference = npcPlacement != nullptr ? homePosition : transform_.position;
  // Measured from the home position when there is a placement, so a chara that wanders off is
  // still judged by where it belongs. The distance stays squared and is compared with the squared
  // limit.
  const float d2 = vmath::LengthSqr(reference - focus);
  // 3. A placement without a load distance and without the releasable flag has no limit: it is
  // never released by distance, and it loads only when asked for (events, battles, StartDelayLoad).
  bool unlimited = false;
  float limit = 0.0f;
  // The row's own load distance wins and is not scaled. Otherwise a placement without the
  // releasable flag has no limit, and a releasable one, or a chara without placement, takes the
  // scaled distance from GetDelayLoadDistance.
  if (npcPlacement != nullptr && npcPlacement->loadDistance > 0.0f) {
    limit = npcPlacement->loadDistance;
  } else if (npcPlacement != nullptr && (charaFlags & kCharaFlagReleasable) == 0) {
    unlimited = true;
  } else {
    limit = GetDelayLoadDistance();
  }
  const float limit2 = limit * limit;
  // 4.
  if (state == kDelayLoadStateIdle) {
    if (unlimited || delayLoadFailed) return;
    if (npcPlacement != nullptr && (npcPlacement->lettersA & kPlacementWaitPlayer) != 0) {
      const FieldLink& field = GetFieldLink();
      Actor* player = field.leaderChara != nullptr ? field.leaderChara() : nullptr;
      // Holds the load back while the leader chara stands within 10 units of the reference point,
      // the limit included. With no leader the distance test below decides alone.
      if (player != nullptr && vmath::Length(player->GetTransform()->position - reference) <= kPlayerNearDistance) {
        return;
      }
    }
    if (d2 < limit2) {
      // The release state cleared kActorUpdate on its way to idle, so it is set again before
      // loading starts.
      ChangeActorFlags(vrx::kActorUpdate, 0);
      delayLoadStates.ChangeState(kDelayLoadStateLoading);
    }
    return;
  }
  // 5.
  const EventLink& events = GetEventLink();
  if (events.isRunning != nullptr && events.isRunning()) return;
  if (scenario::GetFlag(kScenarioFlagKeepCharasLoaded)) return;
  // Being far is not enough: the chara must also have faded out completely and carry the
  // releasable flag. A placement with a load distance but without that flag is therefore loaded by
  // distance yet not released by it.
  if (!unlimited && d2 > limit2 + kReleaseMargin && distanceFade <= 0.0f && (charaFlags & kCharaFlagReleasable) != 0) {
    delayLoadStates.ChangeState(kDelayLoadStateRelease);
  }
}

// Asks for a load whatever the distance and returns without waiting. True means the machine was
// put into the loading state; false means a job or an asynchronous thread was already under way,
// and at most the job's priority was changed.
bool Actor::StartDelayLoad() {
  // 2.
  if (loadJobPending.load() || IsAnyThreadAsync()) {
    LoadingThread* loading = LoadingThread::GetInstance();
    const uint32_t id = loadJobId.load();
    if (id != 0 && loading != nullptr) loading->SetJobPriority(id, kStartPriority);
    return false;
  }
  // 1.
  loadPriorityOverride = kStartPriority;
  ChangeActorFlags(vrx::kActorUpdate, 0);
  ChangeActorFlags(0, vrx::kActorNoUpdate);
  // Enters loading from whichever state the machine is in. If the chara is loaded already, the
  // loading state queues no job and moves on at its next update.
  delayLoadStates.Reset(kDelayLoadStateLoading);
  return true;
}

// Blocks until the chara is loaded or the load has failed. The loading thread must not wait here,
// because the job it would wait for runs on that same thread; it loads the chara directly instead.
bool Actor::FinishDelayLoad() {
  LoadingThread* loading = LoadingThread::GetInstance();
  const bool onLoadingThread = loading != nullptr && loading->IsWorkerThread();
  // 1. Waits only while the job is pending; a job that ended without a load does not hold the
  // caller.
  if ((loadJobPending.load() || IsAnyThreadAsync()) && !onLoadingThread) {
    while ((loadJobPending.load() || IsAnyThreadAsync()) && !loaded.load()) {
      // The machine is driven from here while the caller is held, and frames are still presented
      // under the device's context mutex.
      delayLoadStates.Update(0.0f);
      if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
        plat::ScopedLock<plat::RecursiveMutex> render(device->GetContextMutex());
        device->Present(0);
      }
      plat::YieldThread();
    }
    // The wait ended with no job pending and no model. MarkDelayLoadFailed is skipped if the
    // loading state has already called it during the loop, so the failure is logged once.
    if (!loaded.load()) {
      // The machine may have seen the failure first, and reported it.
      if (!delayLoadFailed) MarkDelayLoadFailed(this);
      return false;
    }
    return true;
  }
  // 2.
  if (!loaded.load() && !LoadChara(false, nullptr)) {
    // The direct load failed, so the machine goes back to idle and distance will not retry it.
    MarkDelayLoadFailed(this);
    return false;
  }
  // The chara is loaded by now, so the job recorded for it is withdrawn and its id and pending
  // flag are cleared; a pending flag left set would keep UpdateDelayLoad from acting.
  if (const uint32_t id = loadJobId.load(); onLoadingThread && id != 0) {
    loading->CancelJob(id);
    loadJobId.store(0);
    loadJobPending.store(false);
  }
  delayLoadStates.Reset(kDelayLoadStateActive);
  // Gives the active state its turn before returning, so the caller need not wait for the next
  // frame's update.
  delayLoadStates.Update(0.0f);
  return true;
}

// Takes the first positive distance: the placement's approach distance, then the field's draw
// distance, then 100. Whichever is used is multiplied by the scale: with 0.5, a field distance of
// 60 gives 30 and the default gives 50.
float Actor::GetDelayLoadDistance() const {
  const GameLink& game = GetGameLink();
  const float scale = game.lodDistanceScale != nullptr ? game.lodDistanceScale() : 1.0f;
  // 1.
  if (npcPlacement != nullptr && npcPlacement->approachDistance > 0.0f) return npcPlacement->approachDistance * scale;
  // 3.
  const FieldLink& field = GetFieldLink();
  float distance = 0.0f;
  float alternative = 0.0f;
  if (field.npcDrawDistance == nullptr || !field.npcDrawDistance(&distance, &alternative)) {
    return kDefaultDrawDistance * scale;
  }
  // The alternative replaces the field's distance only when it is positive and the device query
  // holds; a zero leaves the normal one.
  if (alternative > 0.0f && vrx::store::IsDeviceQueryTrue()) distance = alternative;
  if (distance > 0.0f) return distance * scale;
  // 4.
  return kDefaultDrawDistance * scale;
}

// ---- The states ---------------------------------------------------------------------------------

void Actor::DelayLoadStateIdle(Actor* chara, float) {
  // 1.
  if (chara->IsUsedByEventOrBattle()) {
    // Tested before the entry check, so a chara taken up by an event or battle leaves idle on
    // whatever frame that happens.
    chara->delayLoadStates.ChangeState(kDelayLoadStateActive);
    return;
  }
  if (!IsEntryFrame(chara)) return;
  // 2. Without a placement the chara keeps where it stands.
  if (chara->npcPlacement != nullptr) {
    float height = 0.0f;
    // The home height is replaced only if ground was found and the row does not ask to keep its
    // own. The new height stays in homePosition, so the setup state and the distance test use it
    // too.
    if (chara->ProbeGround(chara->homePosition, &height, kProbeLift, nullptr) &&
        (chara->npcPlacement->lettersA & kPlacementKeepHeight) == 0) {
      chara->homePosition.y = height;
    }
    chara->transform_.position = chara->homePosition;
    // The previous position is set to the same point, so the jump home does not remain as a
    // difference between the two.
    chara->transform_.previousPosition = chara->homePosition;
    chara->lastModelPosition = chara->homePosition;
    chara->transform_.rotation = YawRotation(chara->homeYaw);
  }
  // 3.
  if (chara->delayLoadMode) chara->ChangeActorFlags(0, vrx::kActorVisible);
}

void Actor::DelayLoadStateLoading(Actor* chara, float) {
  // The field writes loadPriority each frame; a start request's override wins until the load.
  const float priority = chara->loadPriorityOverride >= 0.0f ? chara->loadPriorityOverride : chara->loadPriority;
  // 1.
  if (IsEntryFrame(chara)) {
    // A chara that is already loaded needs no job; the next update then falls through to step 3.
    if (!chara->loaded.load()) chara->QueueDelayLoadJob(false, priority);
    return;
  }
  if (!chara->loaded.load()) {
    // 2.
    if (chara->loadJobPending.load()) {
      LoadingThread* loading = LoadingThread::GetInstance();
      const uint32_t id = chara->loadJobId.load();
      // Sent again on each update while the job waits, so a queued load follows the changing
      // priority. An id of 0 means there is no recorded job to adjust.
      if (id != 0 && loading != nullptr) loading->SetJobPriority(id, priority);
      return;
    }
    // The job ended without loading the chara (its model did not load, or it was cancelled).
    if (!chara->delayLoadFailed) MarkDelayLoadFailed(chara);
    return;
  }
  // 3.
  chara->loadPriorityOverride = -1.0f;
  // A chara in use by an event or battle skips setup, so it is not moved to its home position and
  // its init script is not run from here.
  chara->delayLoadStates.ChangeState(chara->IsUsedByEventOrBattle() ? kDelayLoadStateActive : kDelayLoadStateSetup);
}

void Actor::DelayLoadStateSetup(Actor* chara, float) {
  // 1.
  if (chara->IsUsedByEventOrBattle()) {
    chara->delayLoadStates.ChangeState(kDelayLoadStateActive);
    return;
  }
  if (IsEntryFrame(chara)) {
    // 2.
    chara->ChangeActorFlags(vrx::kActorUpdate, 0);
    if (const datatable::NPCTableData* row = chara->npcPlacement) {
      chara->transform_.position = chara->homePosition;
      chara->transform_.previousPosition = chara->homePosition;
      chara->transform_.rotation = YawRotation(chara->homeYaw);
      // Passing 0 as the earlier flags makes each set flag count as newly set, so the whole set is
      // applied to the freshly loaded chara. kDelayLoadSetup follows as a change of its own.
      chara->ApplyCharaFlags(0, chara->charaFlags);
      const uint32_t before = chara->charaFlags;
      chara->charaFlags |= CharaFlags::kDelayLoadSetup;
      chara->ApplyCharaFlags(before, chara->charaFlags);
      chara->talkRange = row->talkRange > 0.0f ? row->talkRange : kDefaultTalkRange;
    } else if (chara->monsterSetting != nullptr) {
      chara->PlayAni(ANI_THREAD_0, "AniWait", 0.0f, 1.0f, 0);
    }
    // With no init script started there is nothing to wait for. Otherwise the state stays in
    // setup, and the lines after this block poll for the script's end.
    if (!chara->RunNpcInitScript()) chara->delayLoadStates.ChangeState(kDelayLoadStateActive);
    return;
  }
  // 3.
  const ScriptLink& link = GetScriptLink();
  const script::Thread* main = chara->scriptThreads[THREAD_0];
  // A missing isRunning link counts as not running, so setup cannot hang on it. An asynchronous
  // run on another of the chara's threads also holds the state back.
  const bool mainRunning = main != nullptr && link.isRunning != nullptr && link.isRunning(main);
  if (chara->IsAnyThreadAsync() || mainRunning) return;
  chara->delayLoadStates.ChangeState(kDelayLoadStateActive);
}

void Actor::DelayLoadStateActive(Actor* chara, float dt) {
  // The work is done once on entry. Visibility comes before the event and battle test, so a chara
  // in use is shown too, but its run function is left alone.
  if (!IsEntryFrame(chara)) return;
  // 1.
  chara->ChangeActorFlags(vrx::kActorVisible, 0);
  // 2.
  if (chara->IsUsedByEventOrBattle()) return;
  // 3.
  const char* name = "";
  int32_t argument = 0;
  if (chara->npcPlacement != nullptr && chara->npcPlacement->runFunction != nullptr) {
    name = chara->npcPlacement->runFunction;
    argument = chara->npcPlacement->runArgument;
  }
  // 4.
  chara->vrx::Actor::Update(dt);
  // 5.
  if (name[0] != '\0' && chara->kind != kCharaKindMonster) {
    const ScriptLink& link = GetScriptLink();
    uint32_t index = 0;
    vrx::script::Script* script =
        link.findFunction != nullptr ? link.findFunction(name, nullptr, &index) : nullptr;
    if (script == nullptr || index == vrx::script::kNoFunction) {
      VRX_LOG(3, kMessageNpcRunScriptMissing, name);
    } else {
      chara->UpdateModelTransform(0.0f);
      vrx::script::FunctionInfo info{};
      // The argument is passed only to a function that declares a parameter. With runArgument 3, a
      // function of one parameter receives the one word 3, while one without parameters is called
      // with null and a count of 0. A failed lookup counts as no parameters.
      const bool takesArgument = script->GetFunction(index, &info) && info.paramCount >= 1;
      const uint32_t word = vrx::script::Value::FromInt(argument).GetWord();
      if (chara->scriptThreads[THREAD_0] != nullptr && link.call != nullptr) {
        link.call(chara->scriptThreads[THREAD_0], script, index, takesArgument ? &word : nullptr, takesArgument ? 1u : 0u);
      }
    }
  }
  // 6. The overhead event marker is refreshed by the talk side when it comes.
  chara->ResetDynamicBone(1, 1);
  chara->UpdateModelTransform(dt);
}

void Actor::DelayLoadStateRelease(Actor* chara, float) {
  if (IsEntryFrame(chara)) {
    // 1.
    chara->ChangeActorFlags(0, vrx::kActorDraw | vrx::kActorCollide);
    chara->HideEventMarker();
    chara->HideMarkers();
    // Movement and turning are ended while the chara still has its model, before the unload job is
    // queued further down.
    if (chara->moveController != nullptr && chara->moveController->IsMoving()) {
      chara->PlayAni(ANI_THREAD_0, chara->IsArmed() ? "AniBtlWait" : "AniWait", 0.0f, 1.0f, 0);
      chara->moveController->Cancel();
    }
    if (chara->turnController != nullptr && chara->turnController->IsTurning()) {
      chara->turnController->StopTurnAni();
      chara->turnController->flags &= ~TurnController::TurnFlag::kTurning;
    }
    // The order matters: threads are stopped and `loaded` is cleared before the job is queued, so
    // code that tests `loaded` already sees the chara as gone while the unload is waiting or
    // running.
    chara->StopScriptThreads();
    chara->loaded.store(false);
    // Lets the init script run again after the next load.
    chara->npcInitScriptStarted = false;
    const float priority = chara->loadPriorityOverride >= 0.0f ? chara->loadPriorityOverride : kReleasePriority;
    // An override is used up by this release, so it does not carry over into the next load's
    // priority.
    chara->loadPriorityOverride = -1.0f;
    chara->QueueDelayLoadJob(true, priority);
    return;
  }
  // 2.
  if (chara->loadJobPending.load()) return;
  // Reached once the unload job has ended. Since updates are switched off here, the machine is
  // updated by hand below, so that idle's entry work, the return home and the hiding, is done now.
  chara->ChangeActorFlags(0, vrx::kActorUpdate);
  chara->delayLoadStates.ChangeState(kDelayLoadStateIdle);
  chara->delayLoadStates.Update(0.0f);
}

// ---- Parts --------------------------------------------------------------------------------------

bool Actor::IsUsedByEventOrBattle() const {
  const EventLink& events = GetEventLink();
  if (events.usesChara != nullptr && events.usesChara(chrId)) return true;
  const battle::Manager* battles = battle::Manager::GetInstance();
  // A battle counts only while the manager is running and this chara has a battle counterpart; a
  // leftover battleChara after the battle does not.
  return battles != nullptr && battles->running != 0 && battleChara != nullptr;
}

bool Actor::IsAnyThreadAsync() const {
  const ScriptLink& link = GetScriptLink();
  // Without the link the answer is false, so nothing waits on threads that cannot be queried.
  if (link.isAsyncRunning == nullptr) return false;
  for (const script::Thread* thread : scriptThreads) {
    if (thread != nullptr && link.isAsyncRunning(thread)) return true;
  }
  return false;
}

// Hands OnVisibilityChanged the flags from before and after the change, which a plain ChangeFlags
// call would leave out.
void Actor::ChangeActorFlags(uint32_t set, uint32_t clear) {
  const uint32_t before = ChangeFlags(set, clear);
  OnVisibilityChanged(before, GetFlags());
}

void Actor::QueueDelayLoadJob(bool release, float priority) {
  // Must come before the job can run: a job that ends at once clears the flag, and setting it
  // afterwards would leave it pending for good.
  loadJobPending.store(true);
  // The job touches only the chara's load state; a release frees the model only while no frame
  // that may still draw it is being drawn.
  LoadingThread::Job job = [this, release](bool cancelled) {
    // The job holds a bare pointer to the chara, which must live until the job has been called. A
    // cancelled job skips the work but still clears the id and the flag.
    if (!cancelled) {
      if (release) {
        const FieldLink& field = GetFieldLink();
        // The scene lock is used only when both halves are installed, so it cannot be taken
        // without a way to give it back.
        const bool handshake = field.lockSceneRender != nullptr && field.unlockSceneRender != nullptr;
        if (handshake) field.lockSceneRender();
        UnloadChara(false);
        if (handshake) field.unlockSceneRender();
      } else {
        LoadChara(false, nullptr);
      }
    }
    // The id goes first and the pending flag last, because waiting code takes a cleared flag as
    // the sign that the job is over.
    loadJobId.store(0);
    loadJobPending.exchange(false);
  };
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr) {
    // No worker takes jobs: the work is done here, at once.
    job(false);
    return;
  }
  const uint32_t id = loading->AddJob(std::move(job), release ? kReleaseJobGroup : kLoadJobGroup, priority);
  // A job that already ended (or ran at once) leaves no id behind.
  if (loadJobPending.load()) loadJobId.store(id);
}

// Returns once the job has been called and is no longer pending, so the chara is not left with a
// job that points at it. On the loading thread it does not wait, since that would block the thread
// that has to call the job.
void Actor::CancelDelayLoadJob() {
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr || !loadJobPending.load()) return;
  if (const uint32_t id = loadJobId.load(); id != 0) loading->CancelJob(id);
  // A cancelled job is still called, first of all, and clears the pending flag.
  while (loadJobPending.load() && !loading->IsWorkerThread()) plat::YieldThread();
}

}  // namespace tenvo::chara
