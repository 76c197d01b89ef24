// The fixed tables behind the game's action input and button icons: the pad button an option
// index stands for, the pad icon of a pad code, the key glyph of an input code, and the action an
// icon placeholder of a text or layout names. Every lookup is bounds-checked and answers its
// failure value outside its table.
#pragma once

#include <cstdint>

namespace tenvo::input {

inline constexpr int32_t kNoPadCode = -1;
inline constexpr int32_t kNoIcon = 0;
// The glyph of an input code that has none of its own.
inline constexpr int32_t kUnknownKeyGlyph = 1300;
inline constexpr int32_t kUnboundKeyIcon = 1195;
inline constexpr int32_t kPadButtonIndexCount = 15;

// The pad code of a pad-button option index (0-14), else -1.
int32_t PadCodeOfButtonIndex(int32_t index);
// The pad icon of a pad code (259-276), else 0.
int32_t PadIconOfCode(int32_t code);
// The glyph of an input code, else 1300.
int32_t KeyGlyphOfCode(int32_t code);
// The glyph of what the keyboard's current layout prints on the key of `code`: codes other than
// the mouse buttons (1-6, 256-258) and the wheel (289-292) go through the keyboard device first.
int32_t LayoutKeyGlyph(int32_t code);

// The key code of the keyboard key that drives a pad input (259-276, 281-288) in the profile of
// the pad device; -1 without a pad device or for an input its profile has no entry for.
int32_t KeyOfPadInput(int32_t padCode);

// Placeholders 900-919: the basic action (0-19), 20 confirm, 21 cancel; -1 for 909-912 and any
// other id.
int32_t BasicActionOfPlaceholder(int32_t placeholder);
// Placeholders 1500-1569: the extended action (20-89); -1 for any other id.
int32_t ExtendedActionOfPlaceholder(int32_t placeholder);

}  // namespace tenvo::input
