// A playing effect as the effect manager steps it each frame: its play-speed group, its paused
// and catching-up flags and the time it still has to catch up. The effect subsystem's instances
// derive from it and supply the steps.
#pragma once

#include <cstdint>

namespace vrx::vfx {

class Instance {
 public:
  static constexpr uint32_t kFlagCatchingUp = 0x1;
  static constexpr uint32_t kFlagPaused = 0x4;
  // The fixed step of the catch-up.
  static constexpr float kCatchUpStep = 1.0f / 30.0f;

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance() = default;

  // One step of dt seconds, a normal one or a catch-up one; false once the effect has ended.
  virtual bool Update(float dt, bool normal) = 0;
  // The frame's step of a paused instance.
  virtual void UpdatePaused() = 0;

  // A paused instance gets only its paused step; one with catch-up time first takes
  // ceil(time / (1/30 s)) catch-up steps, stopping when one reports the end, and then, when all
  // ran, one normal step of dt; otherwise one normal step of dt.
  void Step(float dt);

  uint32_t flags = 0;
  uint32_t groupId = 0;
  float playSpeed = 1.0f;
  float catchUpTime = 0.0f;  // seconds
};

}  // namespace vrx::vfx
