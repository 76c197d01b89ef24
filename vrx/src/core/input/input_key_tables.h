// The keyboard's constant lookup tables: key code <-> scan code for the keys the engine names by
// their position, and printed layout characters to key codes for button glyphs. Each answers -1
// for what it does not hold.
#pragma once

#include <cstdint>

namespace vrx {

// Scan code of a key code. Where a key code has two scan codes the first one listed wins, so key
// code 220 answers 0x56.
int32_t VirtualKeyToScanCode(int32_t keyCode);

// Key code of a scan code (0x56 and 0x73 both answer 220).
int32_t ScanCodeToVirtualKey(int32_t scanCode);

// Key code that stands for a printed character (a 16-bit character value) in glyph lookups.
int32_t LayoutCharToKeyCode(uint32_t character);

}  // namespace vrx
