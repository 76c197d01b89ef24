// The whole program loop run headless for thousands of frames: after the first frames, neither
// the engine allocator nor the stand-ins hold more memory as frames go on.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <vector>

#include "application_fixture.h"
#include "core/memory/vrx_memory_manager.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/display/plat_display.h"
#include "platform/pad/plat_pad.h"
#include "platform/store/plat_store.h"
#include "platform/window/plat_window_record.h"

namespace long_run_test {

namespace {

namespace d3d = plat::d3d11;
namespace window = plat::window;
using test::ApplicationTest;

// One thing that must not grow with frames, and its amount now (bytes, or a count of objects).
struct HeldProbe {
  const char* name;
  std::function<int64_t()> amount;
};

// The records every window keeps: posted messages not yet taken and the placement history.
int64_t WindowRecords() {
  int64_t count = 0;
  for (window::WindowHandle handle : window::ListWindows()) {
    const window::WindowRecord* record = window::FindWindowRecord(handle);
    count += static_cast<int64_t>(record->posted.size() + record->positions.size() + record->showCommands.size());
  }
  return count;
}

// What the run watches.
std::vector<HeldProbe> HeldProbes() {
  const auto allocator = [] { return &vrx::MemoryManager::GetInstance()->GetAllocator(); };
  return {
      {"engine allocator: bytes in use", [allocator] { return static_cast<int64_t>(allocator()->GetUsedSize()); }},
      {"engine allocator: large-tier commits",
       [allocator] { return static_cast<int64_t>(allocator()->GetLargeCommittedSize()); }},
      {"d3d11 stand-in: recorded bytes", [] { return d3d::Environment::Get().GetRecordedBytes(); }},
      {"d3d11 stand-in: resource storage bytes", [] { return d3d::Environment::Get().GetStorageBytes(); }},
      {"d3d11 stand-in: live objects", [] { return d3d::Environment::Get().GetLiveObjectCount(); }},
      {"display stand-in: mode changes",
       [] { return static_cast<int64_t>(plat::display::GetModelForTests().changes.size()); }},
      {"window stand-in: windows", [] { return static_cast<int64_t>(window::ListWindows().size()); }},
      {"window stand-in: records", WindowRecords},
      {"pad stand-in: vibration log", [] { return static_cast<int64_t>(plat::pad::GetVibrationLogForTests().size()); }},
      {"store stand-in: call log", [] { return static_cast<int64_t>(plat::store::GetCallLogForTests().size()); }},
  };
}

class LongRunTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // Every pass of the loop runs a frame; the clock moves one 60 Hz period per frame.
    framework()->unpaced.store(true);
  }

  // Runs the entry sequence for `frames` frames, sampling every probe at the start of the frames
  // from `firstSample` on, every `interval` frames: samples[probe][n].
  std::vector<std::vector<int64_t>> Run(int frames, int firstSample, int interval) {
    const std::vector<HeldProbe> probes = HeldProbes();
    std::vector<std::vector<int64_t>> samples(probes.size());
    int frame = 0;
    application()->onBeginFrame = [&] {
      ++frame;
      test::SetClockSeconds(100.0 + frame / 60.0);
      if (frame >= firstSample && (frame - firstSample) % interval == 0) {
        for (size_t i = 0; i < probes.size(); ++i) samples[i].push_back(probes[i].amount());
      }
      if (frame == frames) window::PostQuitMessage(0);
    };
    EXPECT_EQ(vrx::WinMain("", window::kShowDefault), 0);
    EXPECT_EQ(frame, frames);
    return samples;
  }
};

TEST_F(LongRunTest, HeldMemoryStaysFlatFromTheFirstHundredFramesOn) {
  const std::vector<HeldProbe> probes = HeldProbes();
  const std::vector<std::vector<int64_t>> samples = Run(3000, 100, 100);
  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(probes[i].name);
    ASSERT_EQ(samples[i].size(), 30u);
    for (size_t n = 1; n < samples[i].size(); ++n) {
      EXPECT_LE(samples[i][n], samples[i][0]) << "at frame " << 100 + n * 100;
    }
  }
  // Nothing recorded: the stand-in keeps no log unless a test asks for one.
  EXPECT_EQ(d3d::Environment::Get().GetRecordedBytes(), 0);
}

}  // namespace

}  // namespace long_run_test
