// The effects a chara or a map object runs: the controller's flags and its effect instances. This
// holds what the chara's flags switch (suspending and hiding the effects); starting, stepping and
// binding effects come with the effect controller's own work.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace tenvo {

class EffectController {
 public:
  // The controller's flag that stops its effects from advancing.
  static constexpr uint32_t kFlagSuspended = 0x4;
  // An instance's flags that freeze it and hide it.
  static constexpr uint32_t kInstanceFrozenHidden = 0x30000;

  struct Instance {
    uint32_t flags = 0;
    // An instance that keeps running (and showing) while its owner is hidden.
    bool keepRunning = false;
  };

  // Suspending sets kFlagSuspended and freezes and hides every instance that does not keep
  // running; resuming clears the flag and thaws every instance.
  void Suspend(bool suspend);

  uint32_t flags = 0;
  vrx::Array<Instance> instances;
};

}  // namespace tenvo
