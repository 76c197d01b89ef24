#include "core/debug/debug_print.h"

#include <cstring>

#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_utf8.h"
#include "platform/plat_output.h"

namespace vrx {
namespace {

constexpr uint32_t kAllocatorLogBufferSize = 1024;

// True when the conversion that starts after a percent sign is one the guard lets through: flags
// "-+", digits and '.', at most two 'l', then one of the plain conversions. Everything else, "%n"
// included, is printed literally.
bool IsSafeConversion(const char* conversion) {
  if (*conversion == '%') return true;
  const FormatConversion scanned = ScanFormatConversion(conversion);
  return scanned.letter != '\0' && std::strchr("diuoxXeEfFgGaAcsp", scanned.letter) != nullptr;
}

// Copies the format into `work` (kDebugPrintBufferSize bytes) one whole character at a time,
// doubling every percent sign that does not start a safe conversion. The copy ends at a byte that
// cannot start a character, at a character cut by the terminator, or when the buffer is full.
void GuardFormat(char* work, const char* format) {
  constexpr uint32_t kLimit = kDebugPrintBufferSize - 1;
  uint32_t written = 0;
  bool closesEscape = false;  // the next percent sign completes a "%%" pair
  const char* p = format;
  while (*p != '\0') {
    const int length = GetUTF8CharLength(static_cast<uint8_t>(*p));
    if (length == 0) break;
    bool whole = true;
    for (int i = 1; i < length; ++i) whole = whole && p[i] != '\0';
    if (!whole || written + length > kLimit) break;
    std::memcpy(work + written, p, length);
    written += length;
    p += length;
    if (length != 1 || p[-1] != '%') continue;
    if (closesEscape) {
      closesEscape = false;
    } else if (*p == '%') {
      closesEscape = true;
    } else if (!IsSafeConversion(p)) {
      if (written + 1 > kLimit) {
        --written;  // no room to make this sign literal: leave it out
        break;
      }
      work[written++] = '%';
    }
  }
  work[written] = '\0';
}

}  // namespace

void DebugPrint(int level, const char* /*sourceFile*/, int /*line*/, const char* format, ...) {
  if (level < 2) return;
  char message[kDebugPrintBufferSize] = {};
  va_list args;
  va_start(args, format);
  FormatDebugString(message, format, args);
  va_end(args);
  OutputDebugText(message, level);
}

int FormatDebugString(char* out, const char* format, va_list args) {
  char work[kDebugPrintBufferSize];
  GuardFormat(work, format != nullptr ? format : "");
  return FormatTextV(out, kDebugPrintBufferSize, work, args);
}

void OutputDebugText(const char* text, int level) {
  char converted[kDebugOutputBufferSize];
  if (!ConvertUTF8ToACP(converted, sizeof(converted), text)) return;
  plat::WriteDebugOutput(converted);
  plat::WriteDebugOutput("\n");
  if (level > 1) plat::WriteStandardOutputLine(converted);
}

void AllocatorLog(const char* format, ...) {
  char message[kAllocatorLogBufferSize];
  va_list args;
  va_start(args, format);
  FormatTextV(message, sizeof(message), format, args);
  va_end(args);
  char converted[kAllocatorLogBufferSize];
  if (!ConvertUTF8ToACP(converted, sizeof(converted) - 1, message)) return;
  std::strcat(converted, "\n");
  plat::WriteDebugOutput(converted);
}

}  // namespace vrx
