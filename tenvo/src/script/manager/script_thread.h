// The game's script thread: the framework's virtual machine bound to the game. It knows the
// character that owns it and an optional map object, turns the character ids of commands into
// actors, resolves calls into other script files through the script manager, queues calls to make
// when its function ends, and can move its execution for a while onto the loading thread so that a
// script can load resources without stalling the frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/script/script_thread.h"
#include "core/templates/vrx_array.h"

namespace tenvo::battle {
class Chara;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {
class ObjectActor;
}

namespace tenvo::script {

// Character ids of commands with a meaning of their own.
struct ChrId {
  static constexpr uint32_t kNull = 0xFFFF;    // none
  static constexpr uint32_t kSelf = 0xFFFE;    // the owner of the running thread
  static constexpr uint32_t kPlayer = 0xFFFD;  // the character of the field's player controller
  static constexpr uint32_t kAllCharas = 0xFFFC;
  static constexpr uint32_t kPartyAll = 0xFFFB;     // placement: the leader, the followers beside it
  static constexpr uint32_t kScriptGroup = 0xFFF9;  // field characters with chara flag 0x20
  static constexpr uint32_t kPartyFirst = 65000;    // member i of the current party list
  static constexpr uint32_t kOwnedFirst = 22000;    // characters owned by the owner; 22010 its sub character
};

// Values of the thread's async request.
struct AsyncRequest {
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kRun = 1;
  static constexpr uint32_t kRunBehindLoadingScreen = 2;
};

class Thread : public vrx::script::Thread {
 public:
  static constexpr int32_t kStackBytes = 512;
  static constexpr uint32_t kMaxDeferredCalls = 4;
  static constexpr uint32_t kMaxDeferredArguments = 8;
  // The loading-thread job of the asynchronous section.
  static constexpr uint32_t kAsyncJobGroup = 8;
  static constexpr float kAsyncJobPriority = 10010.0f;
  // Instructions one run may take without yielding: far above any loop a script means to run in
  // a frame, so only a runaway reaches it, and then the thread stops and the frame goes on.
  static constexpr uint32_t kInstructionBudget = 10'000'000;
  // Calls that run a function at once nest at most this deep on one system thread (a script
  // queueing itself as its own end call would otherwise recurse in native code without end).
  static constexpr uint32_t kMaxCallDepth = 32;

  using CompletionCallback = std::function<void(Thread*)>;

  struct DeferredCall {
    vrx::script::Script* script = nullptr;
    uint32_t function = 0;
    uint32_t arguments[kMaxDeferredArguments] = {};
    uint32_t argumentCount = 0;
  };

  // The name is cut to 31 characters. The thread reaches the script manager's command groups
  // (none without a manager) and joins the list of live threads that unloading scripts walks.
  explicit Thread(const char* name = "", chara::Actor* owner = nullptr);
  // Waits for an asynchronous section in flight to end; drops queued callbacks and deferred calls.
  ~Thread() override;

  // Both refuse (false, no message) while the thread runs asynchronously, and (false, with
  // kMessageCallTooDeep) when kMaxCallDepth calls already run on this system thread. A run or a
  // change of the thread in progress on another OS thread is waited for; the call then holds the
  // thread as its run, as Update does.
  bool Call(vrx::script::Script* script, uint32_t index, const uint32_t* args, uint32_t count) override;
  bool CallByName(vrx::script::Script* script, const char* name, const uint32_t* args, uint32_t count) override;
  // One step of the game: the timer, a run, and the start of a requested asynchronous section.
  // While the section runs only the loading thread's job runs the thread; an update from anywhere
  // else returns at once, as does one while another OS thread runs or changes the thread. Calls
  // deferred to an end during the section run here, on the update thread, once it is over.
  virtual void Update(float timeStep);
  bool CallScript(const char* file, const char* function, uint32_t argc) override;
  // Runs the deferred calls, or keeps them for the update thread during the asynchronous section.
  void OnEnd() override;

  // The actor a character id names, or null.
  chara::Actor* GetActor(uint32_t chrId) const;
  // The battle manager's listed chara whose actor has the chr id of the actor GetActor gives;
  // null outside a turn battle and for a chara it does not list.
  battle::Chara* GetBattleChara(uint32_t chrId) const;
  // Clears `out` and fills it with the actors a group id names; true when any.
  bool GetActorList(uint32_t groupId, vrx::Array<chara::Actor*>& out) const;
  // Copies and empties the deferred queue, then calls each function synchronously with the owner.
  void RunDeferredCalls();

  // Queues a call for the end of the function; false when four are queued. Arguments beyond eight
  // are dropped.
  bool AddDeferredCall(vrx::script::Script* script, uint32_t function, const uint32_t* args, uint32_t count);
  // Removes the most recently queued call; false when none.
  bool RemoveLastDeferredCall();
  uint32_t GetDeferredCount() const { return deferredCount_; }
  const DeferredCall& GetDeferredCall(uint32_t i) const { return deferred_[i]; }
  // Drops every queued call to `script`.
  void DropDeferredCalls(const vrx::script::Script* script);
  // Whether the current script or a cross-script frame on the stack is `script`.
  bool UsesScript(const vrx::script::Script* script) const;
  // Changes (or reads) the thread while no run of it is in progress on another OS thread: waits
  // for such a run (an Update or a Call, the loading thread's asynchronous section or a
  // synchronous call made there) to end; inside the thread's own run on this OS thread the change
  // is made at once.
  void WithRunExcluded(const std::function<void()>& change);
  // The same without waiting: false, with nothing changed, when it would have to wait.
  bool TryWithRunExcluded(const std::function<void()>& change);
  // Stops the thread and forgets its script without calling OnEnd (its script is being unloaded).
  void Detach();
  // Stops the thread, forgets its script and runs OnEnd (system command 4).
  void Stop();

  // Asynchronous execution (system commands 16 and 17).
  void RequestAsync(uint32_t request) { asyncRequest_ = request; }
  uint32_t GetAsyncRequest() const { return asyncRequest_; }
  bool IsAsyncRunning() const { return asyncRunning_.load(); }
  void RequestAsyncStop() { asyncStop_.store(true); }
  // Appended during the section (by asynchronous load commands), run by system command 17.
  void AddCompletionCallback(CompletionCallback callback) { callbacks_.PushBack(std::move(callback)); }
  // Calls each queued callback in order and empties the queue.
  void RunCompletionCallbacks();
  uint64_t GetCompletionCallbackCount() const { return callbacks_.GetCount(); }

  chara::Actor* owner = nullptr;
  fieldmap::ObjectActor* object = nullptr;
  // The wait word of a waiting command: accumulated seconds (as a float) for the timed waits.
  uint32_t waitWord = 0;
  uint32_t secondWaitWord = 0;
  float timer = 0.0f;
  uint8_t timerEnabled = 0;

 private:
  // Runs the asynchronous section; the loading thread's job.
  void RunAsyncSection(bool cancelled, bool loadingScreen);
  // Queues the section on the loading thread.
  void StartAsync(bool loadingScreen);
  // True when this OS thread may run the thread now: not during the section, or on the loading
  // thread during it.
  bool MayRunHere() const;
  // How a run or a change from outside came through the gate: it took the gate, it is inside a
  // run this OS thread already holds, or another OS thread holds the gate.
  enum class RunEntry : uint8_t { kEntered, kNested, kBusy };
  // The gate of runs and changes, taken with one atomic compare-and-exchange that records the
  // OS thread taking it.
  RunEntry EnterRun();
  // Waits while another OS thread holds the gate.
  RunEntry WaitToEnterRun();
  void LeaveRun(RunEntry entry) {
    if (entry == RunEntry::kEntered) runner_.store(nullptr);
  }
  // What the section left for the update thread: deferred calls and the loading screen's end.
  void FinishAsyncOnUpdateThread();

  uint8_t stack_[kStackBytes] = {};
  DeferredCall deferred_[kMaxDeferredCalls];
  uint32_t deferredCount_ = 0;
  vrx::Array<CompletionCallback> callbacks_;
  std::atomic<bool> asyncRunning_{false};
  // The OS thread that holds the thread for a run or a change (a token of that OS thread), null
  // when none does. Recording who holds it is what tells a change made from inside the thread's
  // own run, which goes ahead, from one racing a run on another OS thread, which has to wait.
  std::atomic<const void*> runner_{nullptr};
  std::atomic<bool> asyncStop_{false};
  uint32_t asyncRequest_ = AsyncRequest::kNone;
  // Set on the loading thread, taken on the update thread after the section.
  std::atomic<bool> endCallsPending_{false};
  std::atomic<bool> closeLoadingScreen_{false};

  friend class Manager;
};

// The loading screen through the application's link (a message when it is not linked).
void StartLoadingScreen();
void EndLoadingScreen();

// Calls `visit` for every live game thread, under the lock of the list of live threads.
void ForEachLiveThread(const std::function<void(Thread*)>& visit);

// Whether the command running on the thread set its wait on an earlier run: a waiting command
// starts its work on the first run and only checks for the end on the later ones.
inline bool IsWaiting(const Thread* thread) {
  return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
}

// Sets or clears the thread's CommandWait bit: the one way the waiting commands of every group
// keep or end their wait.
inline void SetWaiting(Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  }
}

// Messages of the script thread, byte for byte.
inline constexpr char kMessageStoppedWhileAsync[] = "スクリプトスレッドが非同期実行中に停止されたようです(%s)";
inline constexpr char kMessageBadCallFile[] = "callファイル名が不正 (%s)";
inline constexpr char kMessageNoApplicationPart[] = "script: the application has not linked %s";
inline constexpr char kMessageNoLoadingThread[] = "script: no loading thread for the asynchronous section (%s)";
// A call refused because calls already nest kMaxCallDepth deep (depth, script, function).
inline constexpr char kMessageCallTooDeep[] = "script: calls already nest %u deep; %s:%s is not called";

}  // namespace tenvo::script
