// The state-bit combinations the input tests expect, spelled with the engine's named bits.
#pragma once

#include <cstdint>

#include "core/input/input_records.h"

namespace test {

// The frame an input goes down: pressed, a repeat pulse, held.
inline constexpr uint8_t kKeyPress = vrx::kKeyStatePressed | vrx::kKeyStateRepeat |
                                     vrx::kKeyStateHeld;
// An auto-repeat pulse while held.
inline constexpr uint8_t kKeyRepeat = vrx::kKeyStateRepeat | vrx::kKeyStateHeld;
inline constexpr uint8_t kKeyHeld = vrx::kKeyStateHeld;
// The frame an input goes up.
inline constexpr uint8_t kKeyReleased = vrx::kKeyStateReleased;
// No bit: up, or an input that does not answer.
inline constexpr uint8_t kKeyUp = 0;

}  // namespace test
