// UTF-8 helpers: validation, character counts and display widths, decoding and encoding, the
// conversions to the system's narrow and wide encodings, and full-width forms of ASCII for display.
// Every function stops at the terminator, even inside a character that the terminator cuts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrx {

// Size of the buffer ToFullWidth writes, terminator included.
inline constexpr std::size_t kFullWidthBufferSize = 128;

// Length of the character a byte starts: 1 to 6 by its lead byte, 0 for a byte that cannot start a
// character (0x80-0xC1, 0xFE, 0xFF).
int GetUTF8CharLength(uint8_t leadByte);

// True for well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(const char* text);

// The length of the longest prefix of `text` of at most `maxBytes` bytes that does not end inside
// a character: where a text must be cut to fit, it is cut before the character that would not fit.
std::size_t GetUTF8PrefixLength(const char* text, std::size_t maxBytes);

// Number of characters; a byte that cannot start a character ends the count, and a character cut
// by the terminator is not counted.
uint32_t CountUTF8Chars(const char* text);

// Width in half-width columns: 1 for a one-byte character, 2 for any longer one.
uint32_t GetUTF8DisplayWidth(const char* text);

// The code of the character at `text`, in 16 bits (code points above U+FFFF keep their low 16
// bits). A byte that cannot start a character gives itself; five- and six-byte forms and
// characters cut by the terminator give U+FFFD.
uint16_t DecodeUTF8Char(const char* text);

// Writes the NUL-terminated encoding of `codePoint` (one to five bytes) into `out`, which holds at
// least 7 bytes. Returns 0 for code point 0 (empty output), else 1; values above 0x3FFFFFF give an
// empty output.
int EncodeUTF8Char(char* out, uint32_t codePoint);

// Converts UTF-8 to the system's narrow code page, which is UTF-8 here: a copy that fails, writing
// nothing, when the text with its terminator does not fit `outSize` bytes or an argument is null.
bool ConvertUTF8ToACP(char* out, std::size_t outSize, const char* text);

// Converts narrow text to UTF-16 (invalid sequences become U+FFFD), cut to fit `outUnits` units.
// The output is always terminated when outUnits > 0. Returns false when an argument is missing or
// the text was cut.
bool ConvertACPToWide(char16_t* out, std::size_t outUnits, const char* text);

// Writes the text with every printable ASCII character replaced by its full-width form into `out`
// (kFullWidthBufferSize bytes). Other characters are copied; only whole characters are written, so
// a long text is cut at a character boundary within 127 bytes.
void ToFullWidth(char* out, const char* text);

}  // namespace vrx
