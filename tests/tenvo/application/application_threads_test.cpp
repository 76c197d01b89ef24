// The game application over the framework's two threads, with the framework clock in the test's
// hands: what the update thread reads of the settings file, and a rendering scale it asks for,
// reach the main thread only at its hand-over; and the pacer's first frames after start-up keep
// to the frame-rate limit when the settings file leaves the refresh rate to the display.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tenvo/support/application_fixture.h"
#include "core/app/framework.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/d3d11/d3d11_dxgi.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/plat_clock.h"
#include "platform/plat_folder.h"

namespace application_threads_test {
namespace {

using application_test::ApplicationTest;
using tenvo::Application;

// The framework clock, in nanoseconds of a 1 GHz counter.
uint64_t g_nanoseconds = 0;
uint64_t TestCounter() { return g_nanoseconds; }

void NoWait(double, double) {}

class ApplicationThreadsTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    g_nanoseconds = 0;
    plat::SetPerformanceCounterSourceForTests(TestCounter);
  }

  void TearDown() override {
    ApplicationTest::TearDown();
    plat::SetPerformanceCounterSourceForTests(nullptr);
  }

  static void WriteSettings(const std::string& text) {
    ASSERT_TRUE(plat::CreateDirectories(SettingsFolder()));
    std::ofstream(SettingsFolder() + "/setting.json", std::ios::binary) << text;
  }

  static std::string SettingsFolder() { return "Vesmar/Quellmarch"; }

  // The application with the settings file in its user folder, started over its window, frames
  // running without the window being active and without waiting between calls.
  void StartWith(const std::string& settings) {
    ASSERT_NO_FATAL_FAILURE(WriteSettings(settings));
    ASSERT_NO_FATAL_FAILURE(Construct());
    ASSERT_EQ(Start(), 0);
    vrx::Framework* framework = vrx::Framework::GetInstance();
    framework->runInBackground.store(true);
    framework->SetIdleWait(NoWait);
  }

  // One call of the frame tick at `seconds` on the framework clock; true when a frame ran.
  static bool TickAt(double seconds) {
    g_nanoseconds = static_cast<uint64_t>(seconds * 1e9 + 0.5);
    vrx::Framework* framework = vrx::Framework::GetInstance();
    // The stored settings read at start-up set the background pause; these frames run regardless.
    framework->runInBackground.store(true);
    const uint64_t before = framework->framesRun;
    framework->Update();
    return framework->framesRun != before;
  }

  static vrx::RenderDeviceDX11* Device() {
    return static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance());
  }
};

TEST_F(ApplicationThreadsTest, SettingsReadOnTheUpdateThreadReachTheDeviceAtTheNextHandOver) {
  ASSERT_NO_FATAL_FAILURE(StartWith(R"({"Graphics": {"vsync": false}})"));
  // Start-up read the file on the main thread; the first update reads it again (the initial state).
  EXPECT_FALSE(Device()->GetSettings().vsync);
  Device()->GetSettings().vsync = true;
  plat::d3d11::Environment::Get().SetRecordCapacity(plat::d3d11::kRecordEverything);

  // The frame presents with what was in force when it began, whatever its update reads meanwhile.
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(Device()->GetSwapChain()->GetPresents().back().syncInterval, 1u);
  EXPECT_TRUE(Device()->GetSettings().vsync);
  // The next frame's hand-over takes what the update read.
  ASSERT_TRUE(TickAt(101.0));
  EXPECT_FALSE(Device()->GetSettings().vsync);
  EXPECT_EQ(Device()->GetSwapChain()->GetPresents().back().syncInterval, 0u);
}

TEST_F(ApplicationThreadsTest, ARenderingScaleAskedOnTheUpdateThreadIsAppliedAtTheNextHandOver) {
  ASSERT_NO_FATAL_FAILURE(StartWith(R"({"Graphics": {}})"));
  // The first state asks for half the window size, as the load state asks for the option's scale.
  application_->stateMachine.states[Application::kStateInit] = [](Application* self, float) {
    self->ApplyRenderingScale(0.5f);
  };
  const uint32_t before = application_->baseRenderWidth;
  const uint32_t half = application_->windowWidth / 2;
  ASSERT_NE(before, half);
  // Asked while the main thread drew the frame: nothing changed under the drawing.
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(application_->baseRenderWidth, before);
  ASSERT_TRUE(TickAt(101.0));
  EXPECT_EQ(application_->baseRenderWidth, half);
  EXPECT_EQ(application_->renderWidth, half);
}

std::vector<bool> gFieldAnswers;

TEST_F(ApplicationThreadsTest, TheFieldAskedOnTheUpdateThreadIsInitialisedAtTheNextHandOver) {
  ASSERT_NO_FATAL_FAILURE(StartWith(R"({"Graphics": {}})"));
  gFieldAnswers.clear();
  // The first state asks for the field's initialisation, as the load state does, until it is done.
  application_->stateMachine.states[Application::kStateInit] = [](Application* self, float) {
    if (gFieldAnswers.empty() || !gFieldAnswers.back()) gFieldAnswers.push_back(self->InitializeField());
  };
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(field->IsInitialized());
  // Asked while the main thread drew the frame, which reads the field's renderer: not yet.
  ASSERT_TRUE(TickAt(100.0));
  EXPECT_EQ(gFieldAnswers, std::vector<bool>{false});
  EXPECT_FALSE(field->sceneRenderer.IsInitialized());
  // The next frame's hand-over sets it up before the drawing; the update then goes on.
  ASSERT_TRUE(TickAt(101.0));
  EXPECT_EQ(gFieldAnswers, (std::vector<bool>{false, true}));
  ASSERT_TRUE(field->sceneRenderer.IsInitialized());
  EXPECT_EQ(field->sceneRenderer.GetRenderWidth(), application_->renderWidth);
}

TEST_F(ApplicationThreadsTest, WithTheRefreshRateLeftToTheDisplayTheFirstFramesKeepToTheLimit) {
  // The display named is the one the window is on, so start-up keeps the file's rate as it reads.
  ASSERT_NO_FATAL_FAILURE(
      StartWith(R"({"Graphics": {"display_name": "\\\\.\\DISPLAY1", "refresh_rate": 0, "vsync": true}})"));
  vrx::Framework* framework = vrx::Framework::GetInstance();
  double now = 100.0;
  ASSERT_TRUE(TickAt(now));
  // From the first frame on the start-up states pace by their own limit.
  for (int frame = 0; frame < 6; ++frame) {
    const double period = 1.0 / framework->frameRateLimit;
    EXPECT_FALSE(TickAt(now + period - 1e-3)) << frame;
    ASSERT_TRUE(TickAt(now + period + 1e-6)) << frame;
    now += period + 1e-6;
  }
}

}  // namespace
}  // namespace application_threads_test
