// Set-up of the game application's tests: the application over a folder of its own (the current
// directory while the test runs), with the window the entry sequence makes, the framework started
// and stopped by the test, and the record of every step the lifecycle observer reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/application.h"
#include "core/app/framework.h"
#include "core/app/main_win32.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/display/plat_display.h"
#include "platform/plat_folder.h"
#include "platform/store/plat_store.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_message_queue.h"
#include "platform/window/plat_window.h"
#include "support/temp_dir.h"
#include "tests/platform/environment_override.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace application_test {

using tenvo::Application;

struct Step {
  std::string name;
  bool created;
};

// The context must be the step vector registered with the observer; steps are appended in the
// order they are reported.
inline void RecordStep(void* context, const char* step, bool created) {
  static_cast<std::vector<Step>*>(context)->push_back({step, created});
}

// Picks the steps of one kind, in order, and folds a run of "field actor type" into a single
// entry. The run is judged after filtering, so steps of the other kind in between do not split it.
// Other repeated names are all kept.
inline std::vector<std::string> Names(const std::vector<Step>& steps, bool created) {
  std::vector<std::string> names;
  for (const Step& step : steps) {
    if (step.created == created && (names.empty() || names.back() != step.name || step.name != "field actor type")) {
      names.push_back(step.name);
    }
  }
  return names;
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    // Must come before the asset paths below, which are relative to the current directory.
    std::filesystem::current_path(folder_.Path());
    std::string error;
    ASSERT_TRUE(plat::CreateDirectories("asset"));
    ASSERT_TRUE(tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": []})", {}, &error)) << error;
    ResetStandIns();
    // Registered before any application exists, so the steps of its construction are recorded too.
    Application::SetLifecycleObserver(RecordStep, &steps_);
  }

  void TearDown() override {
    // Finalizes only what is still running; after Stop the flag is false and the framework is not
    // finalized twice.
    if (vrx::Framework* framework = vrx::Framework::GetInstance(); framework != nullptr && started_) {
      framework->Finalize();
    }
    application_.reset();
    Application::SetLifecycleObserver(nullptr, nullptr);
    ResetStandIns();
    std::filesystem::current_path(previousFolder_);
  }

  static void ResetStandIns() {
    plat::window::ResetWindowSystemForTests();
    plat::window::ResetMessageQueueForTests();
    plat::window::ResetCursorForTests();
    plat::display::ResetDisplayForTests();
    plat::d3d11::Environment::Get().Reset();
    plat::store::ResetStoreForTests();
  }

  // Separate from Start because ASSERT_TRUE needs a function returning void.
  void Construct() {
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->IsReady());
  }

  // The window, then the framework's start-up, which runs the application's.
  int Start() {
    // A test may call Construct itself first, to look at the application before start-up.
    if (application_ == nullptr) Construct();
    plat::window::WindowClass windowClass;
    windowClass.proc = vrx::WindowProc;
    windowClass.className = vrx::kWindowClassName;
    plat::window::RegisterClass(windowClass);
    const plat::window::WindowHandle handle = plat::window::CreateWindow(
        vrx::kWindowClassName, "Test", plat::window::kStyleCaption, 0, 0, 1920, 1080, 0, false, 0);
    application_->SetWindow(handle);
    // Set before Initialize, so TearDown also finalizes after a start-up that returned an error.
    started_ = true;
    return vrx::Framework::GetInstance()->Initialize();
  }

  void Stop() {
    vrx::Framework::GetInstance()->Finalize();
    started_ = false;
  }

  test::TempDir folder_;
  // Reads folder_ while being initialized, so it has to stay declared after it.
  test::EnvironmentOverride savedGames_{"VRX_SAVED_GAMES_DIR", folder_.Path().c_str()};
  std::filesystem::path previousFolder_;
  std::unique_ptr<Application> application_;
  std::vector<Step> steps_;
  bool started_ = false;
};

}  // namespace application_test
