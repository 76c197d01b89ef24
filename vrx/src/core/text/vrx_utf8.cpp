/*
 * Walks NUL-terminated UTF-8 under two policies. Validation and the UTF-16 conversion decode
 * strictly, checking each continuation byte and the final value, while counting, width,
 * single-character decoding and full-width conversion trust the lead byte for the length and only
 * watch for the terminator. The same malformed text can therefore be rejected by one group and
 * stepped over by the other. No state is kept between calls; output goes to buffers the caller
 * owns.
 */
#include "core/text/vrx_utf8.h"

#include <cstring>

namespace vrx {
namespace {

constexpr uint16_t kReplacementChar = 0xFFFD;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

// Length of the character at `text`, or 0 when the byte cannot start one or the terminator cuts it.
int WholeCharLength(const uint8_t* text) {
  // A lead byte of length 0 skips the loop and returns 0, so callers test one value for both
  // failures.
  const int length = GetUTF8CharLength(*text);
  for (int i = 1; i < length; ++i) {
    if (text[i] == 0) return 0;
  }
  return length;
}

// Decodes one well-formed character (shortest form, no surrogate, at most U+10FFFF) into
// `value` and returns its length; for a malformed one returns minus the number of bytes to skip,
// which never passes the terminator.
int DecodeStrict(const uint8_t* text, uint32_t& value) {
  const uint8_t lead = *text;
  int length = 0;
  if (lead < 0x80u) {
    value = lead;
    return 1;
  }
  if ((lead & 0xE0u) == 0xC0u) {
    length = 2;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0u) == 0xE0u) {
    length = 3;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8u) == 0xF0u) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // Skips only the bytes accepted so far, so the offending byte is decoded afresh: E3 41 returns
    // -1 and the 'A' survives.
    if (!IsContinuation(text[i])) return -i;  // the terminator fails this test too
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    value = (value << 6) | (text[i] & 0x3Fu);
  }
  // Smallest value that needs each length, indexed by length; C0 80 decodes to 0, below 0x80, and
  // is refused as an overlong form.
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)) {
    return -length;
  }
  return length;
}

// Characters and display columns up to the terminator, a byte that cannot start a character, or
// a character the terminator cuts.
void Measure(const char* text, uint32_t& count, uint32_t& width) {
  count = 0;
  width = 0;
  if (text == nullptr) return;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    const int length = WholeCharLength(p);
    if (length == 0) break;
    ++count;
    // Width follows byte length, not the glyph: "aあ" counts 2 characters and 3 columns.
    width += length == 1 ? 1 : 2;
    p += length;
  }
}

// The special cases must precede the range test, which would otherwise catch the quotes and the
// backslash. The rest shift by a constant, 'A' 0x41 becoming U+FF21; control characters and bytes
// from 0x7F up come back unchanged.
uint32_t FullWidthOf(uint8_t c) {
  if (c == ' ') return 0x3000;
  if (c == '"') return 0x201D;
  if (c == '\'') return 0x2019;
  if (c == '\\') return 0xFFE5;
  if (c >= 0x21 && c <= 0x7E) return c + 0xFEE0u;
  return c;
}

}  // namespace

int GetUTF8CharLength(uint8_t leadByte) {
  if (leadByte < 0x80u) return 1;
  // C0 and C1 could only begin overlong two-byte forms, so they count as unable to start a
  // character, like continuation bytes.
  if (leadByte < 0xC2u) return 0;
  if (leadByte < 0xE0u) return 2;
  if (leadByte < 0xF0u) return 3;
  if (leadByte < 0xF8u) return 4;
  if (leadByte < 0xFCu) return 5;
  if (leadByte < 0xFEu) return 6;
  return 0;
}

bool IsValidUTF8(const char* text) {
  if (text == nullptr) return false;
  uint32_t value = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0;) {
    const int length = DecodeStrict(p, value);
    if (length < 0) return false;
    p += length;
  }
  return true;
}

std::size_t GetUTF8PrefixLength(const char* text, std::size_t maxBytes) {
  if (text == nullptr) return 0;
  std::size_t length = strnlen(text, maxBytes);
  // A terminator here means the whole text fits. Otherwise this byte is the first one left out, so
  // a longer text is read one byte past `maxBytes`.
  if (text[length] == 0) return length;
  // The first byte left out continues a character: that character is left out whole.
  while (length > 0 && IsContinuation(static_cast<uint8_t>(text[length]))) --length;
  return length;
}

uint32_t CountUTF8Chars(const char* text) {
  uint32_t count, width;
  Measure(text, count, width);
  return count;
}

uint32_t GetUTF8DisplayWidth(const char* text) {
  uint32_t count, width;
  Measure(text, count, width);
  return width;
}

uint16_t DecodeUTF8Char(const char* text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t lead = *p;
  const int length = GetUTF8CharLength(lead);
  if (length == 1 || length == 0) return lead;
  if (length > 4) return kReplacementChar;
  static constexpr uint8_t kLeadMarker[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Subtracting the marker leaves the lead's payload bits. The 16-bit casts here and below drop
  // higher bits, so F0 9F 98 80 (U+1F600) yields 0xF600.
  auto value = static_cast<uint16_t>(lead - kLeadMarker[length]);
  for (int i = 1; i < length; ++i) {
    if (p[i] == 0) return kReplacementChar;
    value = static_cast<uint16_t>((value << 6) + (p[i] - 0x80));
  }
  return value;
}

int EncodeUTF8Char(char* out, uint32_t codePoint) {
  auto* o = reinterpret_cast<uint8_t*>(out);
  if (codePoint == 0) {
    o[0] = 0;
    return 0;
  }
  int length;
  uint8_t leadMark;
  if (codePoint < 0x80u) {
    o[0] = static_cast<uint8_t>(codePoint);
    o[1] = 0;
    return 1;
  } else if (codePoint < 0x800u) {
    length = 2;
    leadMark = 0xC0;
  } else if (codePoint <= 0xFFFFu) {
    length = 3;
    leadMark = 0xE0;
  } else if (codePoint <= 0x1FFFFFu) {
    length = 4;
    leadMark = 0xF0;
  } else if (codePoint <= 0x3FFFFFFu) {
    length = 5;
    leadMark = 0xF8;
  } else {
    o[0] = 0;
    return 1;
  }
  // Fills from the last byte backwards, six bits at a time, leaving the lead's bits in
  // `codePoint`: 0x3042 writes 82, then 81, and 3 remains to make E3.
  for (int i = length - 1; i > 0; --i) {
    o[i] = static_cast<uint8_t>(0x80u | (codePoint & 0x3Fu));
    codePoint >>= 6;
  }
  o[0] = static_cast<uint8_t>(leadMark | codePoint);
  o[length] = 0;
  return 1;
}

bool ConvertUTF8ToACP(char* out, std::size_t outSize, const char* text) {
  if (out == nullptr || outSize == 0 || text == nullptr) return false;
  // Counts the terminator, so the size check and the copy both include it.
  const std::size_t length = std::strlen(text) + 1;
  if (length > outSize) return false;
  std::memcpy(out, text, length);
  return true;
}

bool ConvertACPToWide(char16_t* out, std::size_t outUnits, const char* text) {
  if (out == nullptr || outUnits == 0) return false;
  if (text == nullptr) {
    out[0] = 0;
    return false;
  }
  std::size_t written = 0;
  bool cut = false;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p != 0) {
    uint32_t code = 0;
    const int length = DecodeStrict(p, code);
    // DecodeStrict never returns 0, so every pass advances, over malformed bytes too.
    p += length < 0 ? -length : length;
    if (length < 0) code = kReplacementChar;
    if (code >= 0x10000u) {
      // Keeps one unit for the terminator and never splits a pair: with `outUnits` 3, a pair fits
      // only at the start.
      cut = written + 2 >= outUnits;
      if (cut) break;
      // U+1F600 gives offset 0xF600, hence the pair D83D DE00.
      const uint32_t offset = code - 0x10000u;
      out[written++] = static_cast<char16_t>(0xD800u + (offset >> 10));
      out[written++] = static_cast<char16_t>(0xDC00u + (offset & 0x3FFu));
    } else {
      cut = written + 1 >= outUnits;
      if (cut) break;
      out[written++] = static_cast<char16_t>(code);
    }
  }
  out[written] = 0;
  return !cut;
}

void ToFullWidth(char* out, const char* text) {
  std::size_t written = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text != nullptr ? text : "");
  while (*p != 0) {
    int length = GetUTF8CharLength(*p);
    if (length == 0) {  // stray byte: skipped
      ++p;
      continue;
    }
    for (int i = 1; i < length; ++i) {
      // Zeroing `length` also ends this loop, so nothing beyond the terminator is read.
      if (p[i] == 0) length = 0;
    }
    if (length == 0) break;  // character cut by the terminator
    char encoded[8];
    const char* source = reinterpret_cast<const char*>(p);
    std::size_t bytes = static_cast<std::size_t>(length);
    if (length == 1) {
      EncodeUTF8Char(encoded, FullWidthOf(*p));
      source = encoded;
      bytes = std::strlen(encoded);
    }
    // Full-width forms take three bytes, so at most 42 printable ASCII characters (126 bytes) fit
    // before the terminator.
    if (written + bytes > kFullWidthBufferSize - 1) break;
    std::memcpy(out + written, source, bytes);
    written += bytes;
    p += length;
  }
  out[written] = 0;
}

}  // namespace vrx
