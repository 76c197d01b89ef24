// A printer for dumps that a subsystem writes to a file of its own, optionally echoed to the log
// at the information level.
#pragma once

#include <cstdio>

#include "core/text/vrx_format.h"

namespace vrx {

class DebugDump {
 public:
  DebugDump() = default;
  DebugDump(std::FILE* file, bool echo) : file_(file), echo_(echo) {}

  // Formats the text (cut to 2,047 bytes) and writes it as a line to the file when there is one.
  // Returns what the file write returned; without a file, 0 when echoed, else the formatter's
  // count (negative when cut).
  int Print(const char* format, ...) VRX_PRINTF_FORMAT(2, 3);

  void SetFile(std::FILE* file) { file_ = file; }
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  std::FILE* file_ = nullptr;
  bool echo_ = false;
};

}  // namespace vrx
