/*
 * Answers come from process-wide atomics: a preset start result and busy state, plus a running
 * flag and frame-update records that calls leave behind for tests to read.
 */
#include "platform/content/plat_package.h"

#include <atomic>

namespace plat::package {
namespace {

std::atomic<bool> g_initializeResult{true};
std::atomic<bool> g_running{false};
std::atomic<bool> g_busy{false};
std::atomic<uint64_t> g_updates{0};
std::atomic<float> g_lastSeconds{0.0f};

}  // namespace

bool Initialize() {
  const bool result = g_initializeResult.load();
  g_running = result;
  return result;
}

void Finalize() { g_running = false; }

void Update(float seconds) {
  // Counted whether or not the service runs; count and seconds are stored separately, so another
  // thread may see a new count with old seconds.
  ++g_updates;
  g_lastSeconds = seconds;
}

bool IsReady() { return true; }

bool IsInstalling() { return false; }

void Refresh() {}

bool IsBusy(uint32_t, uint32_t, uint32_t) { return g_busy; }

void SetInitializeResult(bool result) { g_initializeResult = result; }

void SetBusy(bool busy) { g_busy = busy; }

bool IsRunning() { return g_running; }

uint64_t GetUpdateCount() { return g_updates; }

float GetLastUpdateSeconds() { return g_lastSeconds; }

void ResetForTest() {
  g_initializeResult = true;
  g_running = false;
  g_busy = false;
  g_updates = 0;
  g_lastSeconds = 0.0f;
}

}  // namespace plat::package
