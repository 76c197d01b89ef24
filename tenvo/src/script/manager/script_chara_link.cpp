/*
 * Gives the chara code its way into the script runtime through tables of function pointers. Hooks
 * that need the script manager fetch it on each call and return null, false or 0, or do nothing,
 * when there is none; the thread hooks work directly on the thread they are given. Installing sets
 * the whole chara table but only two entries of the shared combat record, and uninstalling takes
 * the same pieces out again.
 */
#include "script/manager/script_chara_link.h"

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "core/script/script_file.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Searches under any owner key. Without a manager the index is left unwritten, so callers must
// test the returned script before using it.
vrx::script::Script* FindCharaFunction(const char* name, const Thread* context, uint32_t* index) {
  Manager* scripts = Manager::GetInstance();
  return scripts != nullptr ? scripts->FindFunction(name, context, index, kOwnerKeyAny) : nullptr;
}

vrx::script::Script* AniCommonScript() {
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr ? scripts->GetResidentScript(static_cast<uint32_t>(ResidentScript::kAniCommon)) : nullptr;
}

// The caller owns the new thread and has to hand it back to DestroyCharaThread.
Thread* CreateCharaThread(const char* name, chara::Actor* owner) { return new Thread(name, owner); }

void DestroyCharaThread(Thread* thread) { delete thread; }

bool CallOnCharaThread(Thread* thread, vrx::script::Script* script, uint32_t index, const uint32_t* arguments,
                       uint32_t count) {
  return thread->Call(script, index, arguments, count);
}

// Any state bit counts, so a suspended or waiting thread is still running.
bool IsCharaThreadRunning(const Thread* thread) { return thread->GetRunState() != 0; }

const char* CharaThreadFunctionName(const Thread* thread) { return thread->GetCurrentFunctionName(); }

// A thread that runs its asynchronous section on the loading thread is asked to stop there; it
// counts as running until it has. One that another OS thread runs otherwise (a call made on the
// loading thread) is stopped once that run is over.
void StopCharaThread(Thread* thread) {
  const auto stop = [thread] { thread->Stop(); };
  // This first attempt covers the case where no run is in the way. Only when it fails does it
  // matter who is running the thread.
  if (thread->TryWithRunExcluded(stop)) return;
  if (thread->IsAsyncRunning()) {
    // Only a request: the function returns while the thread may still be running, so callers
    // cannot take it as stopped yet.
    thread->RequestAsyncStop();
    return;
  }
  thread->WithRunExcluded(stop);
}

bool CallCharaFunctionSync(chara::Actor* owner, vrx::script::Script* script, uint32_t index, const uint32_t* arguments,
                           uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  // Only there to receive the script function's result, which is dropped; the caller learns just
  // whether the call succeeded.
  uint32_t result = 0;
  return scripts != nullptr && scripts->CallFunctionSync(owner, &result, script, index, arguments, count);
}

vrx::script::Script* LoadCharaScript(const char* name, uint32_t ownerKey, uint32_t kind, bool reuse) {
  Manager* scripts = Manager::GetInstance();
  return scripts != nullptr ? scripts->LoadScript(name, ownerKey, kind, reuse) : nullptr;
}

void UnloadCharaScript(vrx::script::Script* script) {
  if (Manager* scripts = Manager::GetInstance()) scripts->UnloadScripts(script);
}

void UpdateCharaThread(Thread* thread, float dt) { thread->Update(dt); }

bool IsCharaThreadAsync(const Thread* thread) { return thread->IsAsyncRunning(); }

bool RunOnNamedThread(uint32_t threadId, const char* name, chara::Actor* owner, const uint32_t* arguments,
                      uint32_t count) {
  Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && scripts->RunFunctionOnThread(threadId, name, owner, nullptr, arguments, count);
}

void SetCharaThreadSuspended(Thread* thread, bool suspended) {
  const uint32_t state = thread->GetRunState();
  // Changes the suspend bit alone. A thread that was in a command wait keeps that bit through
  // suspend and resume, and so goes on waiting afterwards.
  thread->SetRunState(suspended ? state | vrx::script::ThreadState::kSuspended
                                : state & ~vrx::script::ThreadState::kSuspended);
}

// The combat hooks read the scenario flags a byte at a time: byte n holds flags 8n to 8n + 7.
uint8_t ScenarioFlagByte(uint32_t index) {
  const Manager* scripts = Manager::GetInstance();
  // An index past the flag bytes reads as 0, the same as eight cleared flags.
  if (scripts == nullptr || index >= kScenarioFlagBytes) return 0;
  uint8_t byte = 0;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    // The lowest flag goes to the lowest bit. For index 2 the flags are 16 to 23; with only 16 and
    // 19 set, the byte is 1 + 8 = 9.
    if (scripts->GetScenarioFlag(index * 8 + bit)) byte = static_cast<uint8_t>(byte | (1u << bit));
  }
  return byte;
}

// Named thread 2, "SCP_THREAD_BTL_0". A thread busy on the loading thread is left alone: the
// function is there, it only does not start now.
constexpr uint32_t kBattleThreadId = 0xF2;

bool StartBattleFunction(const char* name, chara::Actor* owner) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return false;
  // GetNamedThread takes the bare thread number, 0xF2 & 0x0F = 2, while RunFunctionOnThread below
  // takes the full id.
  const Thread* thread = scripts->GetNamedThread(kBattleThreadId & 0x0Fu);
  if (thread != nullptr && thread->IsAsyncRunning()) {
    // Preset so that a lookup which returns a script but no function index still counts as not
    // found. True from this branch means that the function exists, not that it was started.
    uint32_t index = kNoFunction;
    return scripts->FindFunction(name, nullptr, &index, owner != nullptr ? owner->chrId : kOwnerKeyAny) != nullptr &&
           index != kNoFunction;
  }
  return scripts->RunFunctionOnThread(kBattleThreadId, name, owner, nullptr, nullptr, 0);
}

// The chara side has its own constants for the script kinds, and LoadCharaScript passes them on
// unconverted, so the values must agree.
static_assert(chara::kScriptKindChara == ScriptKind::kChara && chara::kScriptKindCharaExtra == ScriptKind::kCharaExtra);

// Filled by position, so the order must follow the members of ScriptLink. IsCharaThreadRunning and
// IsCharaThreadAsync have the same signature, and swapping them would still compile.
const chara::ScriptLink kCharaScriptLink = {&FindCharaFunction,  &AniCommonScript,        &CreateCharaThread,
                                            &DestroyCharaThread, &CallOnCharaThread,      &IsCharaThreadRunning,
                                            &CharaThreadFunctionName, &StopCharaThread, &CallCharaFunctionSync,
                                            &LoadCharaScript,    &UnloadCharaScript,      &UpdateCharaThread,
                                            &IsCharaThreadAsync,
                                            &RunOnNamedThread,   &SetCharaThreadSuspended};

}  // namespace

void InstallCharaScriptLink() {
  chara::InstallScriptLink(&kCharaScriptLink);
  // The combat record's other entries belong to other modules and stay.
  chara::CombatLink combat = chara::GetCombatLink();
  combat.scriptFlags = &ScenarioFlagByte;
  combat.startBattleFunction = &StartBattleFunction;
  chara::InstallCombatLink(&combat);
}

void UninstallCharaScriptLink() {
  chara::InstallScriptLink(nullptr);
  chara::CombatLink combat = chara::GetCombatLink();
  // Each combat entry is cleared only if it still points at this module's function, so a hook that
  // someone else installed in the meantime survives. The chara link above is reset without such a
  // test.
  if (combat.scriptFlags == &ScenarioFlagByte) combat.scriptFlags = nullptr;
  if (combat.startBattleFunction == &StartBattleFunction) combat.startBattleFunction = nullptr;
  chara::InstallCombatLink(&combat);
}

}  // namespace tenvo::script
