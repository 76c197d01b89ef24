// The input of the message log's pages: the menu directions and zoom actions read from a pad code,
// the two keys and the pad button the player bound to the matching menu action, and for the four
// directions the left stick when nothing else is down.
#pragma once

#include <cstdint>

namespace tenvo::messagelog {

// Input state bits of vrx::Input::GetKeyState.
inline constexpr uint8_t kInputPressed = 0x1;
inline constexpr uint8_t kInputRepeat = 0x2;
inline constexpr uint8_t kInputHeld = 0x4;

// The pad codes the pages ask for, each standing for its menu action.
inline constexpr int32_t kPadMenuUp = 259;
inline constexpr int32_t kPadMenuRight = 260;
inline constexpr int32_t kPadMenuDown = 261;
inline constexpr int32_t kPadMenuLeft = 262;
inline constexpr int32_t kPadMenuZoomOut = 269;
inline constexpr int32_t kPadMenuZoomIn = 270;

// The state of `padCode` (pad read) ORed with the state of both keys of the bound key-configuration
// action (keys read, an unbound key skipped, an alias taking its first key from its action) and of
// its pad button, when it has one. Zero for a direction falls back to its left-stick code. A code
// outside the table gives the state of the code alone.
uint8_t GetMenuDirectionInput(int32_t padCode);

}  // namespace tenvo::messagelog
