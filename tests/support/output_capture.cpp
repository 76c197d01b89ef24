#include "support/output_capture.h"

namespace test {

OutputCapture::OutputCapture() { plat::SetOutputHook(&OutputCapture::Hook, this); }

OutputCapture::~OutputCapture() { plat::SetOutputHook(nullptr, nullptr); }

std::string OutputCapture::Debugger() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return debugger_;
}

std::string OutputCapture::StandardOutput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stdout_;
}

void OutputCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  debugger_.clear();
  stdout_.clear();
}

void OutputCapture::Hook(plat::OutputChannel channel, const char* text, void* user) {
  auto* self = static_cast<OutputCapture*>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  (channel == plat::OutputChannel::Debugger ? self->debugger_ : self->stdout_) += text;
}

}  // namespace test
