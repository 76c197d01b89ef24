// The named-state machine of a field monster: a virtual front over the engine's state machine, so
// that each monster kind owns one of its own kind while the monster reaches it through one
// interface. The stack, the frame count and the rule that a requested state is entered at the
// next Update are the engine's.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo::fieldmap::monster {

class Monster;

using StateFunction = void (*)(Monster* monster, float dt);
// (monster, old state, new state) when a state is entered; (monster, current, requested) when a
// change is requested.
using StateCallback = void (*)(Monster* monster, int32_t oldState, int32_t newState);

class StateObjectBase {
 public:
  static constexpr int32_t kStateCount = 34;
  static constexpr int32_t kNoState = -1;

  virtual ~StateObjectBase() = default;
  // The name is a label for the reader of the registration; it is not kept.
  virtual void RegisterState(uint32_t index, StateFunction function, const char* name) = 0;
  virtual void SetChangeCallback(StateCallback callback) = 0;
  virtual void SetRequestCallback(StateCallback callback) = 0;
  virtual void Update(float dt) = 0;
  virtual void AddTime(float dt) = 0;
  virtual float GetTime() const = 0;
  virtual void SetTime(float t) = 0;
  // Back to the bottom level with `state` requested; the next Update reports a change even when
  // `state` is the state that ran last.
  virtual void ResetState(int32_t state) = 0;
  virtual void ChangeState(uint32_t state) = 0;
  virtual void PushState(int32_t state) = 0;
  // The level on top after the pop.
  virtual int32_t PopState() = 0;
  virtual bool IsFirstFrame() const = 0;
  virtual int32_t GetFrames() const = 0;
  virtual int32_t GetState() const = 0;
  virtual int32_t GetRequestedState() const = 0;
};

// The machine of one monster kind T (a Monster); its owner is handed to every state function and
// callback. It is made while its owner is being built, so it keeps the owner as a Monster and
// gives it as a T only once asked.
template <typename T>
class StateObject final : public StateObjectBase {
 public:
  using Machine = vrx::StateMachine<Monster, kStateCount, float>;

  explicit StateObject(Monster* owner) { machine.user = owner; }

  T* GetOwner() const { return static_cast<T*>(machine.user); }

  void RegisterState(uint32_t index, StateFunction function, const char*) override {
    if (index < static_cast<uint32_t>(kStateCount)) machine.states[index] = function;
  }
  void SetChangeCallback(StateCallback callback) override { machine.onEnter = callback; }
  void SetRequestCallback(StateCallback callback) override { machine.onRequest = callback; }
  void Update(float dt) override { machine.Update(dt); }
  void AddTime(float dt) override { machine.stateCounter += dt; }
  float GetTime() const override { return machine.stateCounter; }
  void SetTime(float t) override { machine.stateCounter = t; }
  void ResetState(int32_t state) override {
    machine.Reset(state);
    machine.lastRun = kNoState;
  }
  void ChangeState(uint32_t state) override {
    if (state < static_cast<uint32_t>(kStateCount)) machine.ChangeState(static_cast<int32_t>(state));
  }
  void PushState(int32_t state) override { machine.PushState(state); }
  int32_t PopState() override {
    machine.PopState();
    return machine.depth;
  }
  // The level the last Update ran answers these; GetRequestedState answers for the top level.
  bool IsFirstFrame() const override { return machine.stack[machine.previousDepth].framesInState == 0; }
  int32_t GetFrames() const override { return machine.stack[machine.previousDepth].framesInState; }
  int32_t GetState() const override { return machine.stack[machine.previousDepth].current; }
  int32_t GetRequestedState() const override { return machine.GetRequestedState(); }

  Machine machine;
};

}  // namespace tenvo::fieldmap::monster
