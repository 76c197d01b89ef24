// Log output. Every subsystem reports through DebugPrint: levels below 2 are dropped before any
// formatting, the rest go to the debugger channel and standard output. The allocators have their
// own printer, AllocatorLog, that writes to the debugger channel only.
//
// Text that comes from outside (file names, data, user input) is always passed as an argument of
// "%s", never as the format itself.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/text/vrx_format.h"

namespace vrx {

// Size of the formatted message buffer; messages are cut to one byte less.
inline constexpr uint32_t kDebugPrintBufferSize = 2048;
// Size of the code-page buffer; a message whose converted form does not fit is not written.
inline constexpr uint32_t kDebugOutputBufferSize = 4096;

// Levels: 0 information, 1 load notices (both dropped), 2 warnings, 3 errors, 4 grave reports.
// The source file and line name the call site; they are not printed. Cold: logging lies off the
// paths a frame takes, so the compiler moves each call, with the branch that leads to it, out of
// the code around it, which keeps the code a frame runs denser.
[[gnu::cold]] void DebugPrint(int level, const char* sourceFile, int line, const char* format, ...)
    VRX_PRINTF_FORMAT(4, 5);

// Formats into `out` (kDebugPrintBufferSize bytes) after making the format safe: a percent sign
// that does not start a well-formed conversion is printed literally, and "%n" is never honoured.
// Returns the byte count, or a negative value when the message was cut.
int FormatDebugString(char* out, const char* format, va_list args);

// Writes one finished message: to the debugger channel followed by a newline, and for levels
// above 1 to standard output as a line.
void OutputDebugText(const char* text, int level);

// The allocators' printer: cut to 1,023 bytes, debugger channel only, no level.
[[gnu::cold]] void AllocatorLog(const char* format, ...) VRX_PRINTF_FORMAT(1, 2);

}  // namespace vrx

#define VRX_LOG(level, ...) ::vrx::DebugPrint((level), __FILE__, __LINE__, __VA_ARGS__)
