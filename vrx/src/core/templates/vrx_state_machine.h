// The table-driven state machine embedded by value in long-running objects (the application, maps,
// characters, menus). Each state is a plain function of the owner and the frame argument; a state
// change is requested at any time and takes effect at the start of the next Update, so a state
// function always runs to completion in the state it began. A four-entry stack lets an owner run a
// sub-state and return to the one below.
#pragma once

#include <cstdint>

namespace vrx {

template <typename Owner, int N, typename Arg = float>
struct StateMachine {
  static_assert(N > 0, "a state machine needs at least one state");

  using StateFunction = void (*)(Owner* owner, Arg argument);
  // Receives (owner, old state, new state).
  using Callback = void (*)(Owner* owner, int32_t oldState, int32_t newState);

  static constexpr int kStackSize = 4;
  static constexpr int32_t kNoState = -1;
  static constexpr int32_t kMaxFramesInState = 0x7FFFFFF8;

  struct Entry {
    int32_t current = kNoState;
    int32_t requested = kNoState;
    int32_t framesInState = 0;
  };

  Owner* user = nullptr;
  StateFunction states[N] = {};
  Entry stack[kStackSize];
  int32_t depth = 0;
  // The depth the last Update ran at: requests made during an update go to the entry it ran.
  int32_t previousDepth = 0;
  // Told by Update when the state that runs differs from the one run last.
  Callback onEnter = nullptr;
  // Told by ChangeState, with the current and the requested state.
  Callback onRequest = nullptr;
  // Time in the current state: cleared on entering a state, advanced by the owner.
  float stateCounter = 0.0f;
  int32_t lastRun = kNoState;

  void Update(Arg argument) {
    previousDepth = depth;
    Entry& entry = stack[depth];
    if (entry.requested != entry.current) {
      stateCounter = 0.0f;
      entry.current = entry.requested;
      entry.framesInState = 0;
    }
    if (entry.current != lastRun && onEnter != nullptr) onEnter(user, lastRun, entry.current);
    lastRun = entry.current;
    if (!IsState(entry.current)) return;
    if (states[entry.current] != nullptr) states[entry.current](user, argument);
    // Counted on the entry this update ran, even if the state moved the depth.
    if (entry.framesInState < kMaxFramesInState) ++entry.framesInState;
  }

  // Requests `state` for the entry the last update ran; out-of-range states are ignored.
  void ChangeState(int32_t state) {
    if (!IsState(state)) return;
    Entry& entry = stack[previousDepth];
    if (onRequest != nullptr) onRequest(user, entry.current, state);
    entry.requested = state;
  }

  // Starts `state` one level up at the next Update. False, with nothing changed, when all levels
  // are in use or the state is out of range, so that a caller can undo what it set up for it.
  bool PushState(int32_t state) {
    if (depth + 1 >= kStackSize || !IsState(state)) return false;
    ++depth;
    stack[depth] = Entry{kNoState, state, 0};
    return true;
  }

  // Returns to the level below, which goes on with whatever state it holds or has requested.
  void PopState() {
    if (depth > 0) --depth;
  }

  // Drops to the bottom level with no current state and `state` requested.
  void Reset(int32_t state) {
    depth = 0;
    previousDepth = 0;
    Entry& entry = stack[0];
    if (onRequest != nullptr) onRequest(user, entry.current, kNoState);
    entry.current = kNoState;
    entry.framesInState = 0;
    const int32_t requested = IsState(state) ? state : kNoState;
    if (onRequest != nullptr) onRequest(user, kNoState, requested);
    entry.requested = requested;
  }

  int32_t GetCurrentState() const { return stack[depth].current; }
  int32_t GetRequestedState() const { return stack[depth].requested; }
  int32_t GetFramesInState() const { return stack[depth].framesInState; }

  static constexpr bool IsState(int32_t state) {
    return static_cast<uint32_t>(state) < static_cast<uint32_t>(N);
  }
};

}  // namespace vrx
