/*
 * Start-up copies a preset answer into a running flag, both process-wide atomics that keep their
 * values until reset.
 */
#include "platform/content/plat_archive.h"

#include <atomic>

namespace plat::archive {
namespace {

std::atomic<bool> g_initializeResult{true};
std::atomic<bool> g_running{false};

}  // namespace

bool Initialize() {
  // Read once, so the flag and the returned answer agree even if the preset changes in between.
  const bool result = g_initializeResult.load();
  g_running = result;
  return result;
}

void Finalize() { g_running = false; }

bool IsReady() { return true; }

void Refresh() {}

void SetInitializeResult(bool result) { g_initializeResult = result; }

bool IsRunning() { return g_running; }

void ResetForTest() {
  g_initializeResult = true;
  g_running = false;
}

}  // namespace plat::archive
