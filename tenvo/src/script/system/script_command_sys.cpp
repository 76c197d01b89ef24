/*
 * Carries out the general script commands: flags, global work, control of other threads, waits,
 * arithmetic, timers and input queries, plus the trophy unlock at the end. A command reads its
 * numbered arguments from the calling thread and either finishes at once or sets the command wait
 * and is run again until its own condition clears it. Commands aimed at another thread share
 * SelectThread, those that take a function name share ResolveFunction, and the timed waits share
 * TimedWait, which keeps its sum in the thread's wait word. Flags, global work and the
 * application's parts are reached through the script manager.
 */
#include "script/system/script_command_sys.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/trophy/trophy_manager.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_key_config.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::Value;
using vrx::script::command::CommandFlag;

// Used as an absolute tolerance: for two nearly equal random bounds, and for the squared length of
// the stick vector.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// The thread of a (character, selector) pair: a named thread for a selector with any of bits 4-7
// and an index up to 10, else the character's script thread 0-4. `actor` gets the character
// (for a named thread the character of a chr id other than 0xFFFF, which may be none).
Thread* SelectThread(const Thread* self, uint32_t chrId, uint32_t selector, chara::Actor** actor) {
  *actor = nullptr;
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr) {
    // Named threads are tried first, so the selector is checked against the character's thread
    // count only when it names none of them.
    if (Thread* named = manager->FindNamedThread(selector)) {
      // With kNull the character stays null, and ScpSysExecute then stores that null as the named
      // thread's owner.
      if (chrId != ChrId::kNull) *actor = self->GetActor(chrId);
      return named;
    }
  }
  *actor = self->GetActor(chrId);
  if (*actor == nullptr) return nullptr;
  // Guards the array access below; without it a selector that is neither a named thread nor a
  // valid index would read past scriptThreads.
  if (selector >= chara::Actor::kScriptThreadCount) {
    VRX_LOG(3, kMessageBadThreadId);
    return nullptr;
  }
  return (*actor)->scriptThreads[selector];
}

// A wait that adds `step` on every later execution and ends once the sum reaches `limit`; it
// lasts at least one run after the one that started it.
void TimedWait(Thread* thread, float limit, float step) {
  // The first run only zeroes the sum and ignores `step`. With limit 1.0 and step 0.25 the four
  // runs after it reach 0.25, 0.5, 0.75 and 1.0, and the fourth ends the wait. A limit of 0 ends
  // on the first later run, provided the step is not negative.
  if (!IsWaiting(thread)) {
    // The wait word is an integer, so the float sum is stored by its bits; a plain conversion
    // would drop the fraction on every run.
    thread->waitWord = std::bit_cast<uint32_t>(0.0f);
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  const float waited = std::bit_cast<float>(thread->waitWord) + step;
  thread->waitWord = std::bit_cast<uint32_t>(waited);
  if (waited >= limit) thread->ClearRunState(ThreadState::kCommandWait);
}

// The game's time step, or (with a message) none: the wait then ends.
bool GetGameTimeStep(float* step) {
  const Manager* manager = Manager::GetInstance();
  // The step is held as a pointer into the application and read afresh on each call, so a change
  // of game speed takes effect in the middle of a wait.
  if (manager == nullptr || manager->application.gameTimeStep == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the game time step");
    return false;
  }
  *step = *manager->application.gameTimeStep;
  return true;
}

// The flag number of commands 0-2: none for a string or a missing argument.
bool GetFlagArgument(const Thread* thread, uint32_t* flag) {
  const Value value = thread->GetArg(1);
  // The type is tested before the conversion so that a missing argument is not taken for flag 0;
  // on false, `flag` keeps the caller's value.
  if (!value.IsInt() && !value.IsFloat()) return false;
  *flag = static_cast<uint32_t>(value.AsInt());
  return true;
}

// The script and function of a name as command 3 resolves it; reports what it lacks.
vrx::script::Script* ResolveFunction(Thread* thread, const char* name, uint32_t* index) {
  // The lookup can fail in two ways, no script or a script without that function. Both are
  // reported here and both return null, so callers need to test only the pointer.
  Manager* manager = Manager::GetInstance();
  vrx::script::Script* script = manager != nullptr ? manager->FindFunction(name, thread, index, kOwnerKeyAny) : nullptr;
  if (script == nullptr) {
    thread->ScriptError(kMessageBadScriptFile, name);
    return nullptr;
  }
  if (*index == kNoFunction) {
    thread->ScriptError(kMessageBadFunctionName, name);
    return nullptr;
  }
  return script;
}

// The number of a value for Min and Max: a string or none counts 0.
bool IsFloatValue(Value v) { return v.IsFloat(); }
// The type test comes first because GetInt is used only on a value known to be an integer; floats
// go through the converting AsInt.
int32_t IntOf(Value v) { return v.IsInt() ? v.GetInt() : (v.IsFloat() ? v.AsInt() : 0); }

// True when a is smaller than b, compared as floats when either is a float.
bool IsLess(Value a, Value b) {
  // One float is enough to switch both sides to float, so 1 against 1.5 compares as 1.0 < 1.5
  // instead of cutting 1.5 down to an integer.
  if (IsFloatValue(a) || IsFloatValue(b)) return a.AsFloat() < b.AsFloat();
  return IntOf(a) < IntOf(b);
}

}  // namespace

CommandSys::CommandSys() {
  // Entries 0-11 call the virtual commands; the rest are handlers of this group.
  SetHandler(12, &CommandSys::ScpSysGetWork, 0);
  SetHandler(13, &CommandSys::ScpSysSetWork, 0);
  SetHandler(14, &CommandSys::ScpSysAddEndCall, 0);
  SetHandler(15, &CommandSys::ScpSysRemoveEndCall, 0);
  SetHandler(16, &CommandSys::ScpSysAsyncBegin, 0);
  SetHandler(17, &CommandSys::ScpSysAsyncEnd, 0);
  SetHandler(18, &CommandSys::ScpSysSetTimeScale, 0);
  SetHandler(19, &CommandSys::ScpSysRandom, 0);
  SetHandler(20, &CommandSys::ScpSysSin, 0);
  SetHandler(21, &CommandSys::ScpSysCos, 0);
  SetHandler(22, &CommandSys::ScpSysTan, 0);
  SetHandler(23, &CommandSys::ScpSysSqrt, 0);
  SetHandler(24, &CommandSys::ScpSysPow, 0);
  SetHandler(25, &CommandSys::ScpSysMin, 0);
  SetHandler(26, &CommandSys::ScpSysMax, 0);
  SetHandler(27, &CommandSys::ScpSysWaitFrameGame, 0);
  SetHandler(28, &CommandSys::ScpSysTimerStart, 0);
  SetHandler(29, &CommandSys::ScpSysTimerStop, 0);
  SetHandler(30, &CommandSys::ScpSysWaitTimer, 0);
  SetHandler(31, &CommandSys::ScpSysGetTimer, 0);
  SetHandler(32, &CommandSys::ScpSysGetDeltaTime, 0);
  SetHandler(33, &CommandSys::ScpSysNowLoadingStart, 0);
  SetHandler(34, &CommandSys::ScpSysNowLoadingEnd, 0);
  SetHandler(35, &CommandSys::ScpSysGetInput, 0);
  SetHandler(36, &CommandSys::ScpSysAtan2, 0);
  SetHandler(37, &CommandSys::ScpSysIsThreadRunning, 0);
  SetHandler(38, &CommandSys::ScpSysWaitGame, 0);
  SetHandler(39, &CommandSys::ScpSysAbs, 0);
  // Entry 17, the end of an asynchronous section, gets kAsync because it has to run while the
  // thread is still on the loading thread; the others are marked kNormal.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, i == 17 ? CommandFlag::kAsync : CommandFlag::kNormal);
}

// Slots run five ahead of the entries: the flag commands 0-2 arrive as slots 5-7 and command 3,
// the execute command, as slot 8.
void CommandSys::VirtualCommand(uint32_t slot, Thread* thread) {
  switch (slot) {
    case 5: ScpSysGetFlag(thread); break;
    case 6: ScpSysSetFlag(thread); break;
    case 7: ScpSysResetFlag(thread); break;
    case 8: ScpSysExecute(thread); break;
    case 9: ScpSysStop(thread); break;
    case 10: ScpSysWaitThread(thread); break;
    case 11: ScpSysWait(thread); break;
    case 12: ScpSysWaitFrame(thread); break;
    case 13: ScpSysSetFlags(thread); break;
    case 14: ScpSysResetFlags(thread); break;
    default: break;  // slots 15 and 16 are empty
  }
}

void CommandSys::ScpSysGetFlag(Thread* thread) {
  uint32_t flag = 0;
  const Manager* manager = Manager::GetInstance();
  // An unusable argument or a missing manager reads as a flag that is not set, so the script gets
  // a result in every case.
  const bool set = GetFlagArgument(thread, &flag) && manager != nullptr && manager->GetScenarioFlag(flag);
  thread->SetResultInt(set ? 1 : 0);
}

void CommandSys::ScpSysSetFlag(Thread* thread) {
  uint32_t flag = 0;
  Manager* manager = Manager::GetInstance();
  if (GetFlagArgument(thread, &flag) && manager != nullptr) manager->SetScenarioFlag(flag);
}

void CommandSys::ScpSysResetFlag(Thread* thread) {
  uint32_t flag = 0;
  Manager* manager = Manager::GetInstance();
  if (GetFlagArgument(thread, &flag) && manager != nullptr) manager->ClearScenarioFlag(flag);
}

void CommandSys::ScpSysExecute(Thread* thread) {
  const uint32_t chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  const uint32_t selector = static_cast<uint32_t>(thread->GetArgInt(2));
  const char* name = thread->GetArgString(3);
  uint32_t arguments[kExecuteMaxArguments];
  uint32_t count = 0;
  // Arguments 1 to 3 are the character, the selector and the name, so the called function's own
  // arguments start at 4. Those beyond kExecuteMaxArguments are dropped without a message.
  for (uint32_t k = 4; k <= thread->GetArgCount() && count < kExecuteMaxArguments; ++k) {
    // The raw word is passed on instead of a converted number, so the called function sees the
    // argument with its type.
    arguments[count++] = thread->GetArg(k).GetWord();
  }
  uint32_t index = kNoFunction;
  vrx::script::Script* script = ResolveFunction(thread, name, &index);
  // The name is resolved before a thread is chosen, so a bad name leaves the target untouched.
  if (script == nullptr) return;
  chara::Actor* actor = nullptr;
  Thread* target = SelectThread(thread, chrId, selector, &actor);
  if (target == nullptr) {
    thread->ScriptError(kMessageExecuteFailed, name);
    return;
  }
  // A target that is inside a command is refused before its owner is changed, so whatever it is
  // doing keeps its character.
  if (target->IsInCommand()) {
    const char* function = script->GetFunctionName(index);
    thread->ScriptError(kMessageExecuteInCommand, script->GetName(), function, target->GetName());
    VRX_LOG(3, kMessageExecuteInCommand, script->GetName(), function, target->GetName());
    return;
  }
  // Set before the call so that the function has its character from the start.
  target->owner = actor;
  if (!target->Call(script, index, arguments, count)) thread->ScriptError(kMessageExecuteFailed, name);
}

void CommandSys::ScpSysStop(Thread* thread) {
  chara::Actor* actor = nullptr;
  Thread* target = SelectThread(thread, static_cast<uint32_t>(thread->GetArgInt(1)),
                                static_cast<uint32_t>(thread->GetArgInt(2)), &actor);
  if (target != nullptr) target->WithRunExcluded([target] { target->Stop(); });
}

void CommandSys::ScpSysWaitThread(Thread* thread) {
  chara::Actor* actor = nullptr;
  const Thread* target = SelectThread(thread, static_cast<uint32_t>(thread->GetArgInt(1)),
                                      static_cast<uint32_t>(thread->GetArgInt(2)), &actor);
  if (target == nullptr) return;
  // This test serves the first run and the later ones alike: a target that is not running at the
  // outset never makes the caller wait, and one that stops lets it go on at its next run.
  if ((target->GetRunState() & ThreadState::kRunning) != 0) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandSys::ScpSysIsThreadRunning(Thread* thread) {
  chara::Actor* actor = nullptr;
  const Thread* target = SelectThread(thread, static_cast<uint32_t>(thread->GetArgInt(1)),
                                      static_cast<uint32_t>(thread->GetArgInt(2)), &actor);
  const char* function = thread->GetArgString(3);
  // Any run state bit counts here, whereas ScpSysWaitThread looks only at kRunning, so the two can
  // disagree about the same thread. An empty name skips the comparison and accepts whatever
  // function the thread is in.
  const bool running = target != nullptr && target->GetRunState() != 0 &&
                       (function[0] == '\0' || std::strcmp(target->GetCurrentFunctionName(), function) == 0);
  thread->SetResultInt(running ? 1 : 0);
}

void CommandSys::ScpSysWait(Thread* thread) {
  TimedWait(thread, thread->GetArgFloat(1), thread->GetTimeStep());
}

void CommandSys::ScpSysWaitFrame(Thread* thread) {
  // The argument is a number of frames, turned into time by the division; the wait then adds up
  // time steps and does not count runs, so its length does not depend on the actual frame rate.
  TimedWait(thread, thread->GetArgFloat(1) / kFramesPerSecond, thread->GetTimeStep());
}

void CommandSys::ScpSysWaitFrameGame(Thread* thread) {
  float step = 0.0f;
  // On the starting run the step is not fetched, since TimedWait does not use it then. On later
  // runs a missing game step leads to the else branch, which ends the wait; otherwise the script
  // would stay stuck.
  if (!IsWaiting(thread) || GetGameTimeStep(&step)) {
    TimedWait(thread, thread->GetArgFloat(1) / kFramesPerSecond, step);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandSys::ScpSysWaitGame(Thread* thread) {
  float step = 0.0f;
  // Same scheme as ScpSysWaitFrameGame, but the limit is given directly as time.
  if (!IsWaiting(thread) || GetGameTimeStep(&step)) {
    TimedWait(thread, thread->GetArgFloat(1), step);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandSys::ScpSysSetFlags(Thread* thread) {
  const uint32_t first = static_cast<uint32_t>(thread->GetArgInt(1));
  const uint32_t last = static_cast<uint32_t>(thread->GetArgInt(2));
  Manager* manager = Manager::GetInstance();
  // The range is given as first and last flag; a reversed one is ignored, while equal ends are
  // passed on.
  if (manager != nullptr && first <= last) manager->SetScenarioFlags(first, last);
}

void CommandSys::ScpSysResetFlags(Thread* thread) {
  const uint32_t first = static_cast<uint32_t>(thread->GetArgInt(1));
  const uint32_t last = static_cast<uint32_t>(thread->GetArgInt(2));
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr && first <= last) manager->ClearScenarioFlags(first, last);
}

void CommandSys::ScpSysGetWork(Thread* thread) {
  const Value index = thread->GetArg(1);
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || (!index.IsInt() && !index.IsFloat())) {
    thread->SetResultInt(0);
    return;
  }
  // The stored word is wrapped as a Value again, so a float written by ScpSysSetWork comes back as
  // a float.
  thread->SetResult(Value(manager->GetGlobalWork(static_cast<uint32_t>(index.AsInt()))));
}

void CommandSys::ScpSysSetWork(Thread* thread) {
  const uint32_t index = static_cast<uint32_t>(thread->GetArgInt(1));
  // A missing second argument stores an integer 0 in its encoded form; a bare 0 word need not mean
  // the same to ScpSysGetWork.
  const uint32_t value = thread->GetArgCount() >= 2 ? thread->GetArg(2).GetWord() : Value::FromInt(0).GetWord();
  if (Manager* manager = Manager::GetInstance()) manager->SetGlobalWork(index, value);
}

void CommandSys::ScpSysAddEndCall(Thread* thread) {
  const char* name = thread->GetArgString(1);
  uint32_t index = kNoFunction;
  vrx::script::Script* script = ResolveFunction(thread, name, &index);
  // The deferred function is registered without arguments.
  if (script != nullptr) thread->AddDeferredCall(script, index, nullptr, 0);
}

// Takes no name: it drops the call added last, so adds and removes have to be nested like a stack.
void CommandSys::ScpSysRemoveEndCall(Thread* thread) { thread->RemoveLastDeferredCall(); }

void CommandSys::ScpSysAsyncBegin(Thread* thread) {
  // Waits until the loading thread's job takes the thread, which clears the wait.
  if (IsWaiting(thread)) return;
  // The argument only chooses whether the job runs behind the loading screen; the wait set next is
  // the same for both.
  thread->RequestAsync(thread->GetArgInt(1) != 0 ? AsyncRequest::kRunBehindLoadingScreen : AsyncRequest::kRun);
  thread->AddRunState(ThreadState::kCommandWait);
}

void CommandSys::ScpSysAsyncEnd(Thread* thread) {
  thread->RequestAsyncStop();
  // While the asynchronous run lasts, the command sets the wait and is run again, repeating the
  // stop request. The completion callbacks must come after this test, so that they run only once
  // the asynchronous part is over.
  if (thread->IsAsyncRunning()) {
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  thread->RunCompletionCallbacks();
  thread->ClearRunState(ThreadState::kCommandWait);
}

void CommandSys::ScpSysSetTimeScale(Thread* thread) {
  const uint32_t slot = static_cast<uint32_t>(thread->GetArgInt(4));
  // Only slots 0 and 1 exist; a negative argument becomes a large unsigned number and is turned
  // away by the same test.
  if (slot > 1) return;
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->application.timeScales == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the time scales");
    return;
  }
  manager->application.timeScales[slot].Start(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandSys::ScpSysRandom(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the field map's random generator");
    return;
  }
  const Value a = thread->GetArg(1);
  const Value b = thread->GetArg(2);
  const uint32_t r = static_cast<uint32_t>(field->random());
  // Two integers give an integer result with both ends included; any float among the bounds leads
  // to the float range below, which excludes the second bound.
  if (thread->GetArgCount() == 0 || (a.IsInt() && b.IsInt())) {
    const int32_t x = a.IsInt() ? a.GetInt() : 0;
    const int32_t y = b.IsInt() ? b.GetInt() : 0;
    // The bounds are sorted first, so 7 and 3 give the same range as 3 and 7.
    const int32_t lo = x < y ? x : y;
    const int32_t hi = x < y ? y : x;
    // For 3 and 7 the span is 5, and r = 13 gives 3 + 13 % 5 = 6. The unsigned arithmetic avoids
    // signed overflow for distant bounds; over the full 32-bit range the span wraps to 0, which
    // has to be caught before the modulo divides by it.
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    const uint32_t result = span == 0 ? static_cast<uint32_t>(lo) : static_cast<uint32_t>(lo) + r % span;
    thread->SetResultInt(static_cast<int32_t>(result));
    return;
  }
  const float fa = a.AsFloat();
  const float fb = b.AsFloat();
  if (std::fabs(fa - fb) <= kFloatEpsilon) {
    thread->SetResultFloat(fa);
    return;
  }
  // Dividing by 2 to the 32nd keeps the fraction below 1: bounds 1 and 3 with r = 2147483648 give
  // 2.0. The sum is done in double because a float cannot hold all 32 bits of r. Bounds in falling
  // order work too, since the difference is then negative.
  float result = static_cast<float>(double{fa} + static_cast<double>(r) * (double{fb} - double{fa}) / 4294967296.0);
  // Rounding to a float may reach b, which the range excludes.
  if ((fa < fb && result >= fb) || (fa > fb && result <= fb)) result = std::nextafter(fb, fa);
  thread->SetResultFloat(result);
}

// The angle is in radians for this and the next two commands, unlike the result of ScpSysAtan2.
void CommandSys::ScpSysSin(Thread* thread) { thread->SetResultFloat(std::sin(thread->GetArgFloat(1))); }
void CommandSys::ScpSysCos(Thread* thread) { thread->SetResultFloat(std::cos(thread->GetArgFloat(1))); }
void CommandSys::ScpSysTan(Thread* thread) { thread->SetResultFloat(std::tan(thread->GetArgFloat(1))); }
// A negative argument gives NaN, which is passed to the script as the result.
void CommandSys::ScpSysSqrt(Thread* thread) { thread->SetResultFloat(std::sqrt(thread->GetArgFloat(1))); }
void CommandSys::ScpSysPow(Thread* thread) {
  thread->SetResultFloat(std::pow(thread->GetArgFloat(1), thread->GetArgFloat(2)));
}

void CommandSys::ScpSysMin(Thread* thread) {
  const Value a = thread->GetArg(1);
  const Value b = thread->GetArg(2);
  // The chosen argument is returned as it came, with its type: 1 and 1.5 give the integer 1. On a
  // tie the second one is returned, so 2 and 2.0 give the float.
  thread->SetResult(IsLess(a, b) ? a : b);
}

void CommandSys::ScpSysMax(Thread* thread) {
  const Value a = thread->GetArg(1);
  const Value b = thread->GetArg(2);
  // The operands are swapped in place of a separate greater-than test; a tie again returns the
  // second argument.
  thread->SetResult(IsLess(b, a) ? a : b);
}

void CommandSys::ScpSysAtan2(Thread* thread) {
  // The first argument is y and the second x, and the result is in degrees: 1 and 1 give about 45.
  thread->SetResultFloat(std::atan2(thread->GetArgFloat(1), thread->GetArgFloat(2)) * vrx::kRadiansToDegrees);
}

void CommandSys::ScpSysAbs(Thread* thread) {
  const Value v = thread->GetArg(1);
  if (v.IsInt()) {
    // Negating as unsigned avoids the signed overflow of the smallest integer, which has no
    // positive counterpart and comes back unchanged; -5 gives 5.
    const uint32_t magnitude = v.GetInt() < 0 ? 0u - static_cast<uint32_t>(v.GetInt()) : static_cast<uint32_t>(v.GetInt());
    thread->SetResultInt(static_cast<int32_t>(magnitude));
  } else if (v.IsFloat()) {
    thread->SetResultFloat(std::fabs(v.GetFloat()));
  } else {
    thread->SetResultInt(0);
  }
}

void CommandSys::ScpSysTimerStart(Thread* thread) {
  thread->timerEnabled = 1;
  thread->timer = 0.0f;
}

// Only the switch is cleared, so ScpSysGetTimer can still read the time reached.
void CommandSys::ScpSysTimerStop(Thread* thread) { thread->timerEnabled = 0; }

void CommandSys::ScpSysWaitTimer(Thread* thread) {
  // Compares the thread's own timer and leaves the wait word alone. If the timer has already
  // reached the limit, the script passes without waiting.
  if (thread->timer >= thread->GetArgFloat(1)) {
    thread->ClearRunState(ThreadState::kCommandWait);
  } else {
    thread->AddRunState(ThreadState::kCommandWait);
  }
}

void CommandSys::ScpSysGetTimer(Thread* thread) { thread->SetResultFloat(thread->timer); }
// This is the same step that ScpSysWait adds up, not the game's step used by the game waits.
void CommandSys::ScpSysGetDeltaTime(Thread* thread) { thread->SetResultFloat(thread->GetTimeStep()); }

void CommandSys::ScpSysNowLoadingStart(Thread* /*thread*/) { StartLoadingScreen(); }
void CommandSys::ScpSysNowLoadingEnd(Thread* /*thread*/) { EndLoadingScreen(); }

// The query number picks the answer: 1 tells whether there is movement input, 2 and 3 give its
// horizontal and vertical amount as floats, and 4 to 6 read bytes of the saved system data.
void CommandSys::ScpSysGetInput(Thread* thread) {
  const Value query = thread->GetArg(1);
  if (!query.IsInt() && !query.IsFloat()) {
    thread->SetResultInt(0);
    return;
  }
  const uint32_t q = static_cast<uint32_t>(query.AsInt());
  if (q > 6) return;  // negative ones too
  if (q == 0) {
    thread->SetResultInt(0);
    return;
  }
  if (q >= 4) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    if (save == nullptr) {
      thread->SetResultInt(0);
      return;
    }
    // Query 5, for example, uses index 1 and returns byte 571. The offsets are tied to the layout
    // of the system data, so moving fields there means changing them here.
    static constexpr uint32_t kOptionOffsets[3] = {572, 571, 574};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&save->GetSystemData());
    thread->SetResultInt(bytes[kOptionOffsets[q - 4]]);
    return;
  }
  const Manager* manager = Manager::GetInstance();
  const KeyConfig* keys = manager != nullptr ? manager->application.keyConfig : nullptr;
  // Without a key configuration no action counts as held, and the stick alone decides.
  const auto held = [keys](int32_t action) { return keys != nullptr && keys->IsHeld(action); };
  const vrx::Input* input = vrx::Input::GetInstance();
  const vrx::InputVector stick = input != nullptr ? input->GetLeftStick() : vrx::InputVector{};
  if (q == 1) {
    // The squared length is compared, which saves a square root; a stick deflection up to about
    // 0.00035 counts as rest.
    const bool moving = stick.x * stick.x + stick.y * stick.y > kFloatEpsilon || held(14) || held(15) || held(16) ||
                        held(17);
    thread->SetResultInt(moving ? 1 : 0);
  } else if (q == 2) {
    // Held keys are added to the stick: 0.5 with action 17 held gives 1.5, and actions 16 and 17
    // together cancel out.
    thread->SetResultFloat(stick.x - (held(16) ? 1.0f : 0.0f) + (held(17) ? 1.0f : 0.0f));
  } else {
    thread->SetResultFloat(stick.y - (held(14) ? 1.0f : 0.0f) + (held(15) ? 1.0f : 0.0f));
  }
}

CommandTrophy::CommandTrophy() { AddFlags(0, CommandFlag::kNormal); }

void CommandTrophy::VirtualCommand(uint32_t slot, Thread* thread) {
  if (slot == kFirstVirtualSlot) ScpTrophyUnlock(thread);
}

void CommandTrophy::ScpTrophyUnlock(Thread* thread) {
  const int32_t id = thread->GetArgInt(1);
  // The cast also sends negative ids past the limit, so one comparison covers both ends of the
  // range.
  if (static_cast<uint32_t>(id) >= kTrophyIdLimit) {
    VRX_LOG(3, kMessageBadTrophyId, id);
    return;
  }
  // The application is told independently of the trophy manager, so its own handling takes place
  // even when there is no trophy implementation.
  if (vrx::Application* application = vrx::Application::GetInstance()) {
    application->OnTrophyUnlocked(static_cast<uint32_t>(id));
  }
  vrx::trophy::Manager* trophies = vrx::trophy::Manager::GetInstance();
  // The manager can exist without an implementation, hence the second test before Unlock.
  if (trophies != nullptr && trophies->GetImpl() != nullptr) trophies->GetImpl()->Unlock(static_cast<uint32_t>(id));
}

}  // namespace tenvo::script
