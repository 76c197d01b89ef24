/*
 * Runs script functions behind a gate, runner_, that one OS thread holds at a time. Update takes
 * the gate, runs the script, opens the gate and only then hands a requested asynchronous section
 * to the loading thread, whose job keeps calling Update until asyncStop_ is set. While
 * asyncRunning_ is set, Call refuses and an Update from elsewhere returns at once. Deferred calls
 * and the loading screen's close that the section leaves behind travel in two atomic flags to the
 * next Update or Call. Character ids become actors by testing fixed ids and ranges before the
 * field's own lookup.
 */
#include "script/manager/script_thread.h"

#include <cstring>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_command.h"
#include "core/script/script_opcode.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "shell/shell_loading_thread.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;

// Every live game thread, so that unloading a script can stop the threads that use it.
struct LiveThreads {
  plat::Mutex mutex;
  vrx::Array<Thread*> threads;
};

// The calls running at once on this system thread, each inside a command of the one before.
thread_local uint32_t t_callDepth = 0;

// What a thread's gate records of the OS thread holding it: the address of a variable of which
// every OS thread has its own copy. Unlike the system's thread id it costs no system call.
const void* CurrentOsThreadToken() {
  // Only the address matters, the value is never read: it stays the same within one OS thread and
  // differs between OS threads alive together.
  thread_local const char token = 0;
  return &token;
}

LiveThreads& GetLiveThreads() {
  static LiveThreads live;
  return live;
}

// Battle characters and groups (0xFFA0 upward): they name characters of a running battle.
bool IsBattleChrId(uint32_t id) {
  return id == 0xFFED || id == 0xFFEC || id == 0xFFE3 || id == 0xFFE4 || id == 0xFFEE || id == 0xFFE0 ||
         (id >= 0xFFB4 && id <= 0xFFBD) || (id >= 0xFFA0 && id <= 0xFFA7);
}

}  // namespace

void StartLoadingScreen() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->application.startLoadingScreen == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the loading screen");
    return;
  }
  manager->application.startLoadingScreen();
}

void EndLoadingScreen() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->application.endLoadingScreen == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the loading screen");
    return;
  }
  manager->application.endLoadingScreen();
}

// A visitor must not create or destroy a Thread: the constructor and destructor take this same
// lock and change the array being walked.
void ForEachLiveThread(const std::function<void(Thread*)>& visit) {
  LiveThreads& live = GetLiveThreads();
  plat::ScopedLock lock(live.mutex);
  for (Thread* thread : live.threads) visit(thread);
}

// The base receives only the address of stack_ here. Members are initialised after the base
// constructor returns, so the zeroing of stack_ comes later and would wipe anything written to it
// before.
Thread::Thread(const char* name, chara::Actor* owner) : vrx::script::Thread(stack_, kStackBytes), owner(owner) {
  SetName(name != nullptr ? name : "");
  SetInstructionBudget(kInstructionBudget);
  if (const Manager* manager = Manager::GetInstance()) {
    SetCommandGroups(manager->GetCommandGroups(), kCommandGroupCount);
  }
  // Joining comes last, so a walk on another OS thread meets this thread only once its name,
  // budget and command groups are set.
  LiveThreads& live = GetLiveThreads();
  plat::ScopedLock lock(live.mutex);
  live.threads.PushBack(this);
}

Thread::~Thread() {
  // The loading thread's job holds this thread until the section ends.
  asyncStop_.store(true);
  while (asyncRunning_.load()) plat::YieldThread();
  LiveThreads& live = GetLiveThreads();
  plat::ScopedLock lock(live.mutex);
  for (Thread*& thread : live.threads) {
    if (thread == this) {
      // Erase changes the array being iterated, so the loop must leave at once. One removal is
      // enough, since only the constructor adds a thread.
      live.threads.Erase(&thread);
      break;
    }
  }
  // The list's storage comes from the memory manager: the last thread gives it back, so that it
  // never outlives the manager (a later application in the same process starts a new list).
  if (live.threads.GetCount() == 0) live.threads.Clear();
}

// The flag asyncRunning_ is tested before and again behind the gate, because a section can begin
// during the wait. It refuses calls made on the loading thread within the section too. At a depth
// of 31 the 32nd nested call still goes ahead; at 32 it is refused.
bool Thread::Call(vrx::script::Script* script, uint32_t index, const uint32_t* args, uint32_t count) {
  if (asyncRunning_.load()) return false;
  if (t_callDepth >= kMaxCallDepth) {
    const char* scriptName = script != nullptr ? script->GetName() : "";
    const char* function = script != nullptr && index < script->GetFunctionCount() ? script->GetFunctionName(index) : "";
    ScriptError(kMessageCallTooDeep, kMaxCallDepth, scriptName, function);
    VRX_LOG(3, kMessageCallTooDeep, kMaxCallDepth, scriptName, function);
    return false;
  }
  // The call holds the thread as a run, as Update does: calls are made on the loading thread too
  // (a synchronous call's temporary thread, a chara's threads during its load), while another OS
  // thread may walk the live threads and change them.
  const RunEntry entry = WaitToEnterRun();
  if (asyncRunning_.load()) {
    // The section began while this call waited.
    LeaveRun(entry);
    return false;
  }
  // Leftovers of a finished section go first, so its end calls run before the new function starts.
  FinishAsyncOnUpdateThread();
  ++t_callDepth;
  const bool started = vrx::script::Thread::Call(script, index, args, count);
  --t_callDepth;
  // For a nested entry this does nothing: the outer run on this OS thread took the gate and has to
  // be the one to open it.
  LeaveRun(entry);
  return started;
}

bool Thread::CallByName(vrx::script::Script* script, const char* name, const uint32_t* args, uint32_t count) {
  if (asyncRunning_.load()) return false;
  return vrx::script::Thread::CallByName(script, name, args, count);
}

bool Thread::MayRunHere() const { return !asyncRunning_.load() || LoadingThread::OnWorker(); }

Thread::RunEntry Thread::EnterRun() {
  const void* self = CurrentOsThreadToken();
  const void* holder = nullptr;
  // A failed exchange writes the current holder into holder, which is how the next line tells this
  // OS thread's own run from a foreign one.
  if (runner_.compare_exchange_strong(holder, self)) return RunEntry::kEntered;
  return holder == self ? RunEntry::kNested : RunEntry::kBusy;
}

// Returns kEntered or kNested, never kBusy. An OS thread that already holds the gate gets kNested
// at once and so does not wait for itself.
Thread::RunEntry Thread::WaitToEnterRun() {
  RunEntry entry = EnterRun();
  while (entry == RunEntry::kBusy) {
    plat::YieldThread();
    entry = EnterRun();
  }
  return entry;
}

void Thread::Update(float timeStep) {
  // A nested entry is turned away as well, so a thread cannot update itself from inside its own
  // run. A skipped update is not made up for: its time step is not added to the timer.
  if (!MayRunHere() || EnterRun() != RunEntry::kEntered) return;
  if (!asyncRunning_.load()) FinishAsyncOnUpdateThread();
  // The timer moves before the run, so at 1.0 with a step of 0.25 the script already reads 1.25.
  if (timerEnabled != 0) timer += timeStep;
  Run(timeStep);
  // The gate opens before the section is queued; otherwise the job's Update could find it held and
  // return without running anything.
  LeaveRun(RunEntry::kEntered);
  if (asyncRequest_ != AsyncRequest::kNone && !asyncRunning_.load()) {
    StartAsync(asyncRequest_ == AsyncRequest::kRunBehindLoadingScreen);
  }
}

void Thread::StartAsync(bool loadingScreen) {
  // A stop left over from an earlier section would end the new loop before its first run.
  asyncStop_.store(false);
  asyncRequest_ = AsyncRequest::kNone;
  LoadingThread* loading = LoadingThread::GetInstance();
  if (loading == nullptr) {
    // Without a loading thread the script goes on here, with every command.
    VRX_LOG(3, kMessageNoLoadingThread, GetCurrentFunctionName());
    ClearRunState(ThreadState::kCommandWait);
    return;
  }
  if (loadingScreen) StartLoadingScreen();
  // Must be set before the job is queued. Set afterwards, it could follow the job's own clearing
  // of the flag and stay true for good, refusing every later call and hanging the destructor.
  asyncRunning_.store(true);
  loading->AddJob([this, loadingScreen](bool cancelled) { RunAsyncSection(cancelled, loadingScreen); },
                  kAsyncJobGroup, kAsyncJobPriority);
}

void Thread::RunAsyncSection(bool cancelled, bool loadingScreen) {
  ClearRunState(ThreadState::kCommandWait);
  // A cancelled job runs no script but still passes through the two stores at the end, so the
  // loading screen gets closed and the thread becomes usable again.
  if (!cancelled) {
    SetCommandMask(vrx::script::command::CommandFlag::kAsync);
    while (!asyncStop_.load()) {
      Update(GetTimeStep());
      // A script that ended or was stopped has no command left to request the stop, so without
      // this test the loop would never finish.
      if ((GetRunState() & ThreadState::kRunning) == 0) {
        VRX_LOG(2, kMessageStoppedWhileAsync, GetCurrentFunctionName());
        asyncStop_.store(true);
      }
      plat::YieldThread();
    }
    SetCommandMask(0xFFFFFFFFu);
  }
  if (loadingScreen) closeLoadingScreen_.store(true);
  // This has to be the last access to the object: a destructor waiting on the flag may free the
  // thread right after. Being last, it also ensures that whoever sees the section over sees
  // closeLoadingScreen_ and endCallsPending_ already set.
  asyncRunning_.store(false);
}

void Thread::FinishAsyncOnUpdateThread() {
  // The exchange reads and resets the flag in one step, so each request is carried out once.
  if (closeLoadingScreen_.exchange(false)) {
    EndLoadingScreen();
  }
  if (endCallsPending_.exchange(false)) RunDeferredCalls();
}

bool Thread::TryWithRunExcluded(const std::function<void()>& change) {
  const RunEntry entry = EnterRun();
  if (entry == RunEntry::kBusy) return false;
  change();
  LeaveRun(entry);
  return true;
}

void Thread::WithRunExcluded(const std::function<void()>& change) {
  while (!TryWithRunExcluded(change)) plat::YieldThread();
}

// Takes no gate itself, so a caller on another OS thread needs WithRunExcluded to keep clear of a
// run in progress. Deferred calls stay queued.
void Thread::Detach() {
  SetRunState(0);
  ClearScript();
}

// During an asynchronous section the zeroed run state also ends the job's loop, and OnEnd only
// marks the deferred calls as pending.
void Thread::Stop() {
  SetRunState(0);
  ClearScript();
  OnEnd();
}

bool Thread::CallScript(const char* file, const char* function, uint32_t argc) {
  vrx::script::Script* script = GetScript();
  if (file != nullptr && file[0] != '\0') {
    Manager* manager = Manager::GetInstance();
    uint32_t index = kNoFunction;
    // The owner's id picks the copy of a file loaded for that character; without an owner the key
    // matches any copy.
    const uint32_t key = owner != nullptr ? owner->chrId : kOwnerKeyAny;
    script = manager != nullptr ? manager->FindScriptFunction(file, function, this, &index, key) : nullptr;
  }
  if (script == nullptr) {
    ScriptError(kMessageBadCallFile, file != nullptr ? file : "");
    return false;
  }
  return CallFromScript(script, function, argc);
}

void Thread::OnEnd() {
  // Deferred calls run full game code: never on the loading thread.
  if (asyncRunning_.load()) {
    if (deferredCount_ != 0) endCallsPending_.store(true);
    return;
  }
  RunDeferredCalls();
}

void Thread::RunDeferredCalls() {
  DeferredCall calls[kMaxDeferredCalls];
  const uint32_t count = deferredCount_;
  for (uint32_t i = 0; i < count; ++i) calls[i] = deferred_[i];
  // The queue is emptied before the first call, so an end reached again meanwhile does not repeat
  // these calls, and the called functions find all four places free. Without a manager the calls
  // are simply lost.
  deferredCount_ = 0;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t result = 0;
    manager->CallFunctionSync(owner, &result, calls[i].script, calls[i].function, calls[i].arguments,
                              calls[i].argumentCount);
  }
}

bool Thread::AddDeferredCall(vrx::script::Script* script, uint32_t function, const uint32_t* args, uint32_t count) {
  if (deferredCount_ >= kMaxDeferredCalls) return false;
  DeferredCall& call = deferred_[deferredCount_++];
  // The slot may still hold an older call's arguments; the reset keeps them from showing behind a
  // shorter list.
  call = DeferredCall{};
  call.script = script;
  call.function = function;
  // Ten arguments are stored as eight, and a null list as none whatever the count says.
  call.argumentCount = args != nullptr ? std::min(count, kMaxDeferredArguments) : 0;
  for (uint32_t i = 0; i < call.argumentCount; ++i) call.arguments[i] = args[i];
  return true;
}

bool Thread::RemoveLastDeferredCall() {
  if (deferredCount_ == 0) return false;
  --deferredCount_;
  return true;
}

void Thread::DropDeferredCalls(const vrx::script::Script* script) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < deferredCount_; ++i) {
    // Keeps the order of the rest: dropping A from A, B, A, C leaves B, C and a count of 2.
    if (deferred_[i].script != script) deferred_[kept++] = deferred_[i];
  }
  deferredCount_ = kept;
}

bool Thread::UsesScript(const vrx::script::Script* script) const {
  if (script == nullptr) return false;
  if (GetScript() == script) return true;
  // A cross-script frame is topped by its marker with the caller's handle in the 8 bytes below.
  const vrx::script::ScriptHandle handle = script->GetHandle();
  // Offsets are in bytes. The first possible marker is at 12, with its handle in bytes 4 to 11;
  // with a stack pointer of 16 that is the only place tested.
  for (int32_t at = 12; at + 4 <= GetStackPointer(); at += 4) {
    if (GetStackWord(at) != vrx::script::kCrossScriptFrame) continue;
    const uint64_t low = GetStackWord(at - 8);
    const uint64_t high = GetStackWord(at - 4);
    // The lower word holds the low half: 2 at at - 8 and 1 at at - 4 give 0x100000002. Every
    // aligned word is scanned, so plain data may equal the marker, and the handle has to match
    // too.
    if ((low | (high << 32)) == handle) return true;
  }
  return false;
}

void Thread::RunCompletionCallbacks() {
  // A callback may queue another: walk by index and take them all.
  for (uint64_t i = 0; i < callbacks_.GetCount(); ++i) {
    // Works on a copy, because a callback that queues another may make the array move its storage
    // while the callback is still running.
    CompletionCallback callback = callbacks_[i];
    if (callback) callback(this);
  }
  callbacks_.RemoveAll();
}

chara::Actor* Thread::GetActor(uint32_t chrId) const {
  if (chrId == ChrId::kNull) return nullptr;
  if (chrId == ChrId::kSelf) return owner;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chrId == ChrId::kPlayer) return field != nullptr ? field->player.chara : nullptr;
  if (IsBattleChrId(chrId)) {
    chara::Actor* found = nullptr;
    // Room for one actor only, so an id that names a group yields a single member here.
    return battle::FlowScriptActors(chrId, owner, &found, 1) != 0 ? found : nullptr;
  }
  // Covers 65000 to 65049, ending just below the controller ids; 65003 is entry 3 of the party and
  // null when the party has three members or fewer.
  if (chrId >= ChrId::kPartyFirst && chrId < ChrId::kPartyFirst + 50) {
    const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
    const uint32_t i = chrId - ChrId::kPartyFirst;
    if (party == nullptr || i >= party->count || i >= fieldmap::Party::kCapacity) return nullptr;
    return field->FindChara(party->entries[i].chrId);
  }
  if (chrId >= 65050 && chrId <= 65052) {
    // The field's character controllers: the leader's, then the followers' in list order.
    if (field == nullptr) return nullptr;
    const uint32_t i = chrId - 65050;
    if (i == 0) return field->player.chara;
    const uint32_t follower = i - 1;
    if (follower >= field->followerCount || follower >= fieldmap::Manager::kMaxFollowers) return nullptr;
    return field->followers[follower] != nullptr ? field->followers[follower]->GetChara() : nullptr;
  }
  if (chrId == 65053 || chrId == 65054) {
    const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
    if (party == nullptr) return nullptr;
    uint32_t wanted = chrId - 65053;
    for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
      if ((party->entries[i].flags & 1u) == 0) continue;
      // Counts down over flagged entries only. For 65054 wanted starts at 1, so with flags 0, 1,
      // 0, 1 entry 1 lowers it to 0 and entry 3 is the answer.
      if (wanted-- == 0) return field->FindChara(party->entries[i].chrId);
    }
    return nullptr;
  }
  if (chrId >= ChrId::kOwnedFirst && chrId <= ChrId::kOwnedFirst + 11) {
    if (owner == nullptr) return nullptr;
    if (chrId == ChrId::kOwnedFirst + 10) return owner->subChara;
    for (chara::Actor* owned : owner->localCharas) {
      if (owned != nullptr && owned->chrId == chrId) return owned;
    }
    return nullptr;
  }
  return field != nullptr ? field->FindChara(static_cast<int32_t>(chrId)) : nullptr;
}

battle::Chara* Thread::GetBattleChara(uint32_t chrId) const {
  // The list holds the charas a battle made; only a turn battle hands them to scripts.
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->turnBattleActive == 0) return nullptr;
  const chara::Actor* actor = GetActor(chrId);
  if (actor == nullptr) return nullptr;
  plat::ScopedLock lock(battles->battleLock);
  for (battle::Chara* candidate : battles->charas) {
    const chara::Actor* listed = battle::FlowCharaInfo(candidate).actor;
    // Compares ids, not pointers, so a battle chara is found even when its actor is a different
    // object from the field's.
    if (listed != nullptr && listed->chrId == actor->chrId) return candidate;
  }
  return nullptr;
}

bool Thread::GetActorList(uint32_t groupId, vrx::Array<chara::Actor*>& out) const {
  // Cleared before any test, so a false result leaves the caller an empty list and not the
  // previous one.
  out.RemoveAll();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (groupId == ChrId::kAllCharas || groupId == ChrId::kScriptGroup) {
    if (field == nullptr) return false;
    plat::ScopedLock lock(field->charaListLock);
    for (chara::Actor* actor : field->charas) {
      if (actor == nullptr) continue;
      if (groupId == ChrId::kAllCharas || (actor->charaFlags & chara::Actor::kCharaFlagScriptGroup) != 0) {
        out.PushBack(actor);
      }
    }
  } else if (groupId == 0xFFE1 || groupId == 0xFFE2 || groupId == 0xFFEA || groupId == 0xFFEB) {
    chara::Actor* found[battle::Manager::kMaxCharas] = {};
    const uint32_t count = battle::FlowScriptActors(groupId, owner, found, battle::Manager::kMaxCharas);
    for (uint32_t i = 0; i < count; ++i) out.PushBack(found[i]);
  } else if (groupId != ChrId::kNull) {
    if (chara::Actor* actor = GetActor(groupId)) out.PushBack(actor);
  }
  return !out.IsEmpty();
}

}  // namespace tenvo::script
