#include "core/vfx/vfx_instance.h"

#include <cmath>
#include <cstdint>

namespace vrx::vfx {

void Instance::Step(float dt) {
  if ((flags & kFlagPaused) != 0) {
    UpdatePaused();
    return;
  }
  if (!(catchUpTime > 0.0f)) {
    Update(dt, true);
    return;
  }
  // A count past the int range (a corrupt time) is held at its end rather than overflowing.
  const float count = std::ceil(catchUpTime / kCatchUpStep);
  const int32_t steps = count < 2147483520.0f ? static_cast<int32_t>(count) : INT32_MAX;
  catchUpTime = 0.0f;
  flags |= kFlagCatchingUp;
  for (int32_t i = 0; i < steps; ++i) {
    if (!Update(kCatchUpStep, false)) return;
  }
  flags &= ~kFlagCatchingUp;
  Update(dt, true);
}

}  // namespace vrx::vfx
