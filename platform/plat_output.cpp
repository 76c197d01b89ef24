/*
 * Sends text to stderr or stdout, or to a hook instead when one is set. One mutex guards the hook
 * and its user pointer and stays held while the hook runs, so a hook that writes output or
 * replaces itself would lock it twice.
 */
#include "platform/plat_output.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {

std::mutex g_hookMutex;
OutputHook g_hook = nullptr;
void* g_hookUser = nullptr;

}  // namespace

void WriteDebugOutput(const char* text) {
  if (text == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_hook != nullptr) {
      g_hook(OutputChannel::Debugger, text, g_hookUser);
      return;
    }
  }
  std::fputs(text, stderr);
}

void WriteStandardOutputLine(const char* text) {
  if (text == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    if (g_hook != nullptr) {
      g_hook(OutputChannel::StandardOutput, text, g_hookUser);
      // The newline is a second call; the lock keeps both calls together.
      g_hook(OutputChannel::StandardOutput, "\n", g_hookUser);
      return;
    }
  }
  // One locked write so that lines from different threads do not split.
  flockfile(stdout);
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  funlockfile(stdout);
}

void SetOutputHook(OutputHook hook, void* user) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = hook;
  g_hookUser = user;
}

}  // namespace plat
