/*
 * Formats once into a stack buffer and passes the result on as an argument of "%s", so percent
 * signs already in the text are not interpreted again.
 */
#include "core/debug/debug_dump.h"

#include "core/debug/debug_print.h"

namespace vrx {

int DebugDump::Print(const char* format, ...) {
  char text[kDebugPrintBufferSize];
  va_list args;
  va_start(args, format);
  int result = FormatTextV(text, sizeof(text), format, args);
  va_end(args);
  if (echo_) {
    VRX_LOG(0, "%s", text);
    result = 0;
  }
  if (file_ != nullptr) return std::fprintf(file_, "%s\n", text);
  return result;
}

}  // namespace vrx
