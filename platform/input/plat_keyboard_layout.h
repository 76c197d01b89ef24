// Stand-in for the system's keyboard layouts: the current layout, its name, and key translation
// between virtual keys, scan codes and printed characters. Four small layout models answer: US
// English, French (the key at scan code 0x10 prints "A"), German and Japanese; only the keys the
// engine asks about are modelled. Main thread only.
#pragma once

#include <cstdint>

namespace plat::input {

// A layout handle; 0 stands for the current layout of the calling thread.
using KeyboardLayout = uint64_t;

inline constexpr KeyboardLayout kLayoutUnitedStates = 0x04090409;
inline constexpr KeyboardLayout kLayoutFrench = 0x040C040C;
inline constexpr KeyboardLayout kLayoutGerman = 0x04070407;
inline constexpr KeyboardLayout kLayoutJapanese = 0x04110411;

// Translation kinds. Scan codes of extended keys carry 0xE0 in their high byte (0xE048: the
// arrow key Up).
inline constexpr uint32_t kMapVirtualKeyToChar = 2;
inline constexpr uint32_t kMapScanCodeToVirtualKeyEx = 3;
inline constexpr uint32_t kMapVirtualKeyToScanCodeEx = 4;

// Set in a translated character when the key is a dead key (an accent that waits for a letter).
inline constexpr uint32_t kDeadKeyFlag = 0x80000000u;

// Translates `code` by `mapType` on `layout`: a virtual key to its scan code, a scan code to its
// virtual key, or a virtual key to the UTF-16 character it prints unshifted (letters in upper
// case). 0 when the layout has no such key or the layout or kind is unknown.
uint32_t MapVirtualKey(uint32_t code, uint32_t mapType, KeyboardLayout layout);

// The current layout of the thread and its name: eight hexadecimal digits, "00000409" for US
// English, "00000411" for Japanese.
KeyboardLayout GetKeyboardLayout();
const char* GetKeyboardLayoutName();

// Test hook: switches the current layout (US English at start).
void SetKeyboardLayoutForTests(KeyboardLayout layout);

}  // namespace plat::input
