#include "platform/d3d11/d3d11_environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_frame_trace.h"
#include "platform/d3d11/d3d11_resource.h"
#include "platform/plat_output.h"
#include "platform/window/plat_message_queue.h"

namespace plat::d3d11 {

// The path and frame variables are read once, on the first Get(), and kept for later resets. Reset
// runs last because it applies them, and because failAfter_ has no initialiser of its own.
Environment::Environment() {
  if (const char* path = std::getenv(kFrameTraceVariable); path != nullptr && path[0] != '\0') {
    envTracePath_ = path;
    envTraceFrame_ = kDefaultFrameTraceFrame;
    if (const char* at = std::getenv(kFrameTraceAtVariable); at != nullptr && at[0] != '\0') {
      char* end = nullptr;
      const unsigned long long frame = std::strtoull(at, &end, 10);
      // The whole text must be a number above 0: "12x" stops at the x and "0" names no frame, so
      // both keep the default.
      if (end != at && *end == '\0' && frame > 0) envTraceFrame_ = frame;
    }
  }
  Reset();
}

// Live object counts, registered fences and byte totals are left as they are, since objects made
// before the reset may still be alive and report their end later.
void Environment::Reset() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  display_ = DisplayModel{};
  AdapterConfig adapter;
  SetWideName(adapter.desc.description, 128, "Stand-in Adapter");
  adapter.desc.vendorId = 0x10DE;
  // An adapter the program's default options fit: their shadow maps and fog volumes alone hold
  // about 2.9 GB, which a 4 GiB adapter's budget (3 GiB) counts as memory pressure at every load.
  adapter.desc.dedicatedVideoMemory = 8ull << 30;
  OutputConfig output;
  SetWideName(output.desc.deviceName, 32, "\\\\.\\DISPLAY1");
  output.desc.desktopCoordinates = Rect{0, 0, 1920, 1080};
  output.desc.monitor = 1;
  ModeDesc mode;
  mode.width = 1920;
  mode.height = 1080;
  mode.refreshRate = Rational{60, 1};
  mode.format = FORMAT_R8G8B8A8_UNORM;
  mode.scanlineOrdering = MODE_SCANLINE_ORDER_PROGRESSIVE;
  output.modes.push_back(mode);
  adapter.outputs.push_back(output);
  display_.adapters.push_back(adapter);
  // -1 means nothing is armed; 0 would make the next call of that kind fail.
  std::fill(std::begin(failAfter_), std::end(failAfter_), -1);
  failuresArmed_.store(false, std::memory_order_relaxed);
  queryPolls_ = 0;
  gpuTimestamp_ = 0;
  disjoint_ = QueryDataTimestampDisjoint{1000000000ull, 0};
  mapsStillDrawing_ = 0;
  stillDrawingArmed_.store(false, std::memory_order_relaxed);
  poisonDiscardedMaps_.store(false, std::memory_order_relaxed);
  SetRecordCapacity(kRecordNothing);
  // Cleared first, or SetFrameTrace would take a trace as running and put savedCapacity_ back over
  // the capacity just set.
  traceActive_ = false;
  SetFrameTrace(envTracePath_, envTraceFrame_);
}

void Environment::SetFrameTrace(const std::string& path, uint64_t frame) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A running trace gives its borrowed capacity back before a new one saves it; otherwise
  // kRecordEverything would be saved as the value to return to.
  if (traceActive_) SetRecordCapacity(savedCapacity_);
  tracePath_ = path;
  traceFrame_ = frame;
  traceActive_ = false;
  traceWritten_ = false;
  // The first frame starts now.
  if (!path.empty() && frame == 1) {
    savedCapacity_ = GetRecordCapacity();
    SetRecordCapacity(kRecordEverything);
    traceActive_ = true;
  }
}

void Environment::OnPresent(DeviceContext* immediate, uint64_t presentCount) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (tracePath_.empty() || traceWritten_ || immediate == nullptr) return;
  // For frame 5, the present with count 4 starts recording and the one with count 5 writes it out.
  // Frame 1 would need a count of 0, so SetFrameTrace starts that one itself.
  if (!traceActive_ && presentCount + 1 == traceFrame_) {
    savedCapacity_ = GetRecordCapacity();
    SetRecordCapacity(kRecordEverything);
    // Calls logged before this frame must not end up in its text.
    immediate->ClearLog();
    traceActive_ = true;
    return;
  }
  if (!traceActive_ || presentCount != traceFrame_) return;
  const std::string text = "frame " + std::to_string(traceFrame_) + "\n" + FormatFrameTrace(immediate->GetLog());
  if (std::FILE* file = std::fopen(tracePath_.c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  } else {
    plat::WriteDebugOutput(("frame trace: " + tracePath_ + " could not be written\n").c_str());
  }
  immediate->ClearLog();
  SetRecordCapacity(savedCapacity_);
  traceActive_ = false;
  // Later presents return at the top until SetFrameTrace clears this, so one request gives one
  // trace.
  traceWritten_ = true;
  if (const char* close = std::getenv(kFrameTraceCloseVariable); close != nullptr && close[0] != '\0') {
    plat::window::CloseTimedWindowNow();
  }
}

// With skip 2 the counter goes 2, 1, 0 over two passing calls, and the third fails and sets it to
// -1. Arming the same kind again replaces the count.
void Environment::FailCall(Call call, uint32_t skip) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  failAfter_[static_cast<int>(call)] = skip;
  failuresArmed_.store(true, std::memory_order_release);
}

bool Environment::ConsumeFailure(Call call) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int64_t& counter = failAfter_[static_cast<int>(call)];
  // The flag tested in ShouldFail covers every kind and stays set until Reset, so kinds that were
  // never armed get here too.
  if (counter < 0) return false;
  if (counter == 0) {
    counter = -1;
    return true;
  }
  --counter;
  return false;
}

void Environment::SetQueryPollsUntilDone(uint32_t polls) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  queryPolls_ = polls;
}

uint32_t Environment::GetQueryPollsUntilDone() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return queryPolls_;
}

void Environment::SetGpuTimestamp(uint64_t ticks) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  gpuTimestamp_ = ticks;
}

uint64_t Environment::GetGpuTimestamp() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return gpuTimestamp_;
}

void Environment::SetTimestampFrequency(uint64_t ticksPerSecond, bool disjoint) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  disjoint_.frequency = ticksPerSecond;
  disjoint_.disjoint = disjoint ? 1 : 0;
}

// The copy is made under the lock, so the frequency and the flag come from the same setter call.
QueryDataTimestampDisjoint Environment::GetTimestampDisjoint() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return disjoint_;
}

void Environment::SetMapsStillDrawing(uint32_t count) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  mapsStillDrawing_ = count;
  stillDrawingArmed_.store(true, std::memory_order_release);
}

bool Environment::ConsumeMapStillDrawing() {
  if (!stillDrawingArmed_.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The flag stays set after the count runs out, so the count decides: after
  // SetMapsStillDrawing(2) the answers are true, true, then false.
  if (mapsStillDrawing_ == 0) return false;
  --mapsStillDrawing_;
  return true;
}

void Environment::AdvanceGpu() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The list holds plain pointers, so a fence must unregister before it dies. Advance must not
  // register or unregister fences, as that would invalidate this loop.
  for (Fence* fence : fences_) fence->Advance();
}

int64_t Environment::GetLiveObjectCount(ObjectKind kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return live_[static_cast<int>(kind)];
}

int64_t Environment::GetLiveObjectCount() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  int64_t total = 0;
  for (int64_t count : live_) total += count;
  return total;
}

void Environment::OnObjectCreated(ObjectKind kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++live_[static_cast<int>(kind)];
}

void Environment::OnObjectDestroyed(ObjectKind kind) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  --live_[static_cast<int>(kind)];
}

void Environment::RegisterFence(Fence* fence) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  fences_.push_back(fence);
}

void Environment::UnregisterFence(Fence* fence) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  fences_.erase(std::remove(fences_.begin(), fences_.end(), fence), fences_.end());
}

// A negative delta gives bytes back. The total is atomic, so no lock is taken.
void CountRecordedBytes(int64_t delta) { Environment::Get().OnRecordedBytes(delta); }

void SetWideName(wchar_t* out, uint32_t capacity, const char* text) {
  uint32_t i = 0;
  // Stops one short of the capacity to leave room for the terminator: "ABCDE" into 4 gives A, B,
  // C, 0. The unsigned char step keeps bytes from 0x80 up from being sign-extended.
  for (; text[i] != '\0' && i + 1 < capacity; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  for (; i < capacity; ++i) out[i] = L'\0';
}

}  // namespace plat::d3d11
