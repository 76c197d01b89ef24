// The player's actions read off the input: the key bindings, the pad-button options of the system
// settings and the confirm button turned into input state bits. The application answers its
// modules with these over its own bindings; a program without an application (a test world, a
// benchmark) reads its stand-in keyboard and pad through them the same way.
#pragma once

#include <cstdint>

namespace tenvo {

class KeyConfig;

// The pad code of a basic action (0-19), 20 and 21 the confirm and cancel buttons; -1 without one.
int32_t BoundPadButton(int32_t action);
// State bits of a basic action (0-21); mode 1: keys and mouse only. With `cursorShown` a held left
// click counts as confirm only where a click decides.
uint8_t ReadBoundAction(const KeyConfig& keys, int32_t action, int32_t mode, bool cursorShown);
// State bits of an extended action (20-89); mode 1: keys only, 2: pad only.
uint8_t ReadBoundExtAction(const KeyConfig& keys, int32_t action, int32_t mode, bool cursorShown);

}  // namespace tenvo
