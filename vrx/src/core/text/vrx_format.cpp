/*
 * Wraps vsnprintf so that cut text and failed formatting both return -1; FormatText forwards its
 * variable arguments to FormatTextV.
 */
#include "core/text/vrx_format.h"

#include <cstdio>

namespace vrx {

int FormatTextV(char* out, uint32_t size, const char* format, va_list args) {
  if (out == nullptr || size == 0) return -1;
  out[0] = '\0';
  if (format == nullptr) return -1;
  const int written = std::vsnprintf(out, size, format, args);
  // vsnprintf returns the length it wanted: "hello" into 5 bytes gives 5, already a cut.
  if (written < 0 || static_cast<uint32_t>(written) >= size) return -1;
  return written;
}

int FormatText(char* out, uint32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = FormatTextV(out, size, format, args);
  va_end(args);
  return result;
}

}  // namespace vrx
