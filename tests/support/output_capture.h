// Captures what the process writes to the debugger channel and standard output while alive.
#pragma once

#include <string>

#include "platform/plat_output.h"
#include "platform/plat_sync.h"

namespace test {

class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  std::string Debugger() const;
  std::string StandardOutput() const;
  void Clear();

 private:
  static void Hook(plat::OutputChannel channel, const char* text, void* user);

  mutable plat::Mutex mutex_;
  std::string debugger_;
  std::string stdout_;
};

}  // namespace test
