// The brave-attack cut-in: the selection screen on which the player picks chase, rush, burst or
// full burst. Its screens, plates, faces, input and timing come with the brave-attack cut-in;
// the brave attack reads its state and its choice.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class BraveAttack;

class Cutin {
 public:
  static constexpr int32_t kStateNone = 0;
  static constexpr int32_t kStateLoad = 1;
  static constexpr int32_t kStateFinished = 6;

  explicit Cutin(BraveAttack* owner) : owner(owner) {}
  Cutin(const Cutin&) = delete;
  Cutin& operator=(const Cutin&) = delete;

  // Takes effect at the next Update.
  void RequestState(int32_t state) { requestedState = state; }
  int32_t GetState() const { return state; }
  bool IsFinished() const { return state == kStateFinished; }
  void Update(float) { state = requestedState; }
  // Lets go of what the cut-in loaded; once.
  void Release() { released = true; }

  BraveAttack* owner = nullptr;  // not owned
  // 0 until the player picked, 1 when the time ran out, else the mode picked.
  int32_t chosenMode = 0;
  int32_t state = kStateNone;
  int32_t requestedState = kStateNone;
  bool released = false;
};

}  // namespace tenvo::battle
