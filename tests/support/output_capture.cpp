/*
 * Gathers hooked output into two strings under one mutex, so writing threads and a reading test
 * can overlap.
 */
#include "support/output_capture.h"

namespace test {

OutputCapture::OutputCapture() { plat::SetOutputHook(&OutputCapture::Hook, this); }

OutputCapture::~OutputCapture() { plat::SetOutputHook(nullptr, nullptr); }

std::string OutputCapture::Debugger() const {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  // Copied while the lock is held, so later output cannot change what the caller reads.
  return debugger_;
}

std::string OutputCapture::StandardOutput() const {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return stdout_;
}

void OutputCapture::Clear() {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  debugger_.clear();
  stdout_.clear();
}

void OutputCapture::Hook(plat::OutputChannel channel, const char* text, void* user) {
  auto* self = static_cast<OutputCapture*>(user);
  // Every channel but Debugger lands in stdout_.
  plat::ScopedLock<plat::Mutex> lock(self->mutex_);
  (channel == plat::OutputChannel::Debugger ? self->debugger_ : self->stdout_) += text;
}

}  // namespace test
