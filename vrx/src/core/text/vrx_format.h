// Bounded printf-style formatting and the compiler's format check. It sits below both logging
// and the string types, which both format text, so neither has to include the other.
#pragma once

#include <cstdarg>
#include <cstdint>

#define VRX_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))

namespace vrx {

// Formats with truncation into `size` bytes; the output is always terminated when size > 0.
// Returns the byte count, or -1 when the text was cut or the format failed.
int FormatTextV(char* out, uint32_t size, const char* format, va_list args);
int FormatText(char* out, uint32_t size, const char* format, ...) VRX_PRINTF_FORMAT(3, 4);

}  // namespace vrx
