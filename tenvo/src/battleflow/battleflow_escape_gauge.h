// The escape gauge of a turn battle, bound to the HUD's escape panel. Filling and showing it come
// with the escape gauge.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class EscapeGauge {
 public:
  int32_t state = 0;
};

}  // namespace tenvo::battle
