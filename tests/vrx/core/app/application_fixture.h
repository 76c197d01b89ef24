// The program's start-up pieces under test: an application that records the hooks the framework
// calls (and on which thread), platform implementations and devices that record their start-up
// and shut-down, a framework clock the test sets, and every stand-in reset. Each test runs in a
// fresh folder that holds the asset configuration (with no fonts) and the saved-games folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/activity/activity_manager.h"
#include "core/app/application.h"
#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/file/pack/archive_manager.h"
#include "core/file/pack/package_installer.h"
#include "core/app/framework.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/input/steam/input_steam.h"
#include "core/app/main_win32.h"
#include "core/resource/resource_cache.h"
#include "core/trophy/trophy_manager.h"
#include "core/user/user_manager.h"
#include "tests/vrx/core/graphics/graphics_test_device.h"
#include "platform/content/plat_archive.h"
#include "platform/content/plat_package.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/display/plat_display.h"
#include "platform/input/plat_raw_input.h"
#include "platform/pad/plat_pad.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "platform/plat_clock.h"
#include "platform/plat_folder.h"
#include "platform/plat_thread.h"
#include "platform/store/plat_store.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_ime.h"
#include "platform/window/plat_message_queue.h"
#include "platform/window/plat_window.h"
#include "support/temp_dir.h"
#include "tests/platform/environment_override.h"

namespace test {

// What the recording objects saw, in order; shared by the threads of a frame.
class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  // Hands over the events since the last call and leaves the log empty. The swap happens under the
  // lock, so an event added by another thread lands either in this batch or in the next one.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(events_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// One log for the whole process, made on first use. It outlives the single test, which is why
// SetUp empties it.
inline EventLog& Events() {
  static EventLog log;
  return log;
}

// The framework clock, in nanoseconds of a 1 GHz counter.
inline uint64_t g_clock = 0;
inline uint64_t FakeCounter() { return g_clock; }
// The added 0.5 rounds to the nearest nanosecond, so a product that lands just below a whole count
// is not cut one short. 100.0 becomes 100,000,000,000.
inline void SetClockSeconds(double seconds) { g_clock = static_cast<uint64_t>(seconds * 1e9 + 0.5); }

// Hooks log their name first and then run the test's callback, so whatever the callback logs comes
// after the hook's own entry. Two result fields let a test choose what the start-up hooks return.
class RecordingApplication : public vrx::Application {
 public:
  int PreInitialize() override { return Hook("PreInitialize", preInitializeResult); }
  int Initialize() override { return Hook("Initialize", initializeResult); }
  int Finalize() override {
    const vrx::Framework* framework = vrx::Framework::GetInstance();
    // The entry's text tells whether the update thread could still be joined at this point, so a
    // test can check the shut-down order by comparing strings.
    Events().Add(framework->parallelUpdateThread.IsJoinable() ? "Finalize (update thread running)" : "Finalize");
    return 0;
  }
  void BeginFrame() override {
    Hook("BeginFrame", 0);
    if (onBeginFrame) onBeginFrame();
  }
  int PreUpdate(float) override { return Hook("PreUpdate", 0); }
  int PreRender(float) override { return Hook("PreRender", 0); }
  int Render() override {
    Hook("Render", 0);
    if (onRender) onRender();
    return 0;
  }
  int Update(float dt) override {
    // Stored before the callback runs, so onUpdate can already read the step of the current frame.
    updateDt = dt;
    Hook("Update", 0);
    if (onUpdate) onUpdate();
    // With this closing entry the log shows which events of other threads fell between the start
    // and the end of an update.
    Events().Add("Update end");
    return 0;
  }
  void OnResizeFinished() override { ++resizesFinished; }
  void UpdateCursor() override {
    // The entry is written on request only, but the real cursor update runs in both cases.
    if (recordCursor) Hook("UpdateCursor", 0);
    Application::UpdateCursor();
  }

  int preInitializeResult = 0;
  int initializeResult = 0;
  int resizesFinished = 0;
  bool recordCursor = false;
  float updateDt = 0.0f;
  // The callbacks may stay empty, in which case they are skipped. They run on the thread that
  // called the hook, so what they touch must suit that thread.
  std::function<void()> onBeginFrame;
  std::function<void()> onRender;
  std::function<void()> onUpdate;

 private:
  // The hook's name, marked when it runs on a thread other than the frame loop's.
  int Hook(const char* name, int result) {
    const bool mainThread = plat::GetCurrentThreadId() == vrx::Framework::GetMainThreadId();
    // On the main thread the entry is just the name, such as "Render". On another thread " @" and
    // that thread's name follow.
    Events().Add(mainThread ? name : std::string(name) + " @" + plat::GetCurrentThreadName());
    return result;
  }
};

// A platform implementation that records its shut-down and may refuse to start.
template <typename Impl>
class RecordingImpl : public Impl {
 public:
  // The name is kept as a bare pointer, so it has to outlive the object; a string literal does.
  RecordingImpl(const char* name, bool fails) : name_(name), fails_(fails) {}
  // A refusal returns before any start-up work, as the base class is not called in either case.
  bool Initialize() override { return !fails_; }
  void Finalize() override { Events().Add(name_); }
  void Update(float) override { Events().Add(std::string(name_) + " update"); }

 private:
  const char* name_;
  bool fails_;
};

class RecordingTrophyImpl : public RecordingImpl<vrx::trophy::ManagerImpl> {
 public:
  using RecordingImpl::RecordingImpl;
  bool Unlock(uint32_t) override { return false; }
};

// Reports itself ready from the start and has nothing to refresh. Its shut-down is logged as
// "archive" even if Initialize refused.
class RecordingArchiveImpl : public vrx::ArchiveManagerImpl {
 public:
  explicit RecordingArchiveImpl(bool fails) : fails_(fails) {}
  bool Initialize() override { return !fails_; }
  void Finalize() override { Events().Add("archive"); }
  bool IsReady() override { return true; }
  void Refresh() override {}

 private:
  bool fails_;
};

class RecordingPackageImpl : public vrx::PackageInstallerImpl {
 public:
  explicit RecordingPackageImpl(bool fails) : fails_(fails) {}
  bool Initialize() override { return !fails_; }
  void Finalize() override { Events().Add("package"); }
  void Update(float) override { Events().Add("package update"); }
  bool IsReady() override { return true; }
  // Neither an installation nor a busy package is ever reported, so code that waits for one to
  // finish goes straight on.
  bool IsInstalling() override { return false; }
  void Refresh() override {}
  bool IsBusy(uint32_t, uint32_t, uint32_t) override { return false; }

 private:
  bool fails_;
};

class RecordingInput : public vrx::InputSteam {
 public:
  explicit RecordingInput(bool fails) : fails_(fails) {}
  // The destructor logs "~input" and Finalize logs "input", so a test can tell shutting down from
  // deleting and check their order.
  ~RecordingInput() override { Events().Add("~input"); }
  // A failing start returns 1 without touching the real input system; otherwise the real one
  // starts as usual.
  int32_t Initialize() override { return fails_ ? 1 : InputSteam::Initialize(); }
  int32_t Update(float dt) override {
    Events().Add("input update");
    return InputSteam::Update(dt);
  }
  int32_t Finalize() override {
    Events().Add("input");
    return InputSteam::Finalize();
  }

 private:
  bool fails_;
};

// The device the program makes, which records its shut-down and its per-frame calls; with
// recordDraws its immediate renderer records the calls made on it instead of drawing.
class RecordingDevice : public vrx::RenderDeviceDX11 {
 public:
  explicit RecordingDevice(bool recordDraws = false) : recordDraws_(recordDraws) {}
  ~RecordingDevice() override { Events().Add("~device"); }
  int Initialize() override {
    const int result = RenderDeviceDX11::Initialize();
    // The exchange has to follow the base start-up, since the recorder needs the immediate context
    // and takes the place of the renderer made there. After a failed start nothing is exchanged.
    if (result == 0 && recordDraws_) {
      recorder = new RecordingRenderer();
      recorder->SetContext(immediateContext_);
      delete immediateRenderer_;
      // The device's own slot now holds the recorder, and the public pointer is a second,
      // non-owning view of it for the tests.
      immediateRenderer_ = recorder;
    }
    return result;
  }
  int Finalize() override {
    Events().Add("device");
    // Cleared before the base shuts down, so that no test can follow the pointer to a renderer the
    // device has given up.
    recorder = nullptr;
    return RenderDeviceDX11::Finalize();
  }
  uint8_t ApplyDisplaySettings() override {
    Events().Add("ApplyDisplaySettings");
    return RenderDeviceDX11::ApplyDisplaySettings();
  }
  void Present(uint8_t syncInterval) override {
    Events().Add("Present");
    RenderDeviceDX11::Present(syncInterval);
  }
  vrx::RenderTarget* CreateRenderTarget(const vrx::RenderTargetDesc& desc) override {
    // Counts the requests, including one that the base then fails to fulfil.
    ++renderTargetsCreated;
    return RenderDeviceDX11::CreateRenderTarget(desc);
  }

  RecordingRenderer* recorder = nullptr;
  int renderTargetsCreated = 0;

 private:
  bool recordDraws_;
};

// Starts successfully without an audio engine behind it. Commands are refused, and waiting for one
// returns at once, so nothing can hang on a command that will not be played.
class RecordingAudioImpl : public vrx::audio::AudioImpl {
 public:
  bool Initialize(vrx::audio::Audio::InitParam*) override { return true; }
  void Finalize() override { Events().Add("audio"); }
  bool EnqueueCommand(uint32_t, vrx::audio::AudioCommand*) override { return false; }
  void WaitForCommand(uint32_t, uint32_t) override {}
};

// Replaces a singleton (a facade with its implementation, a device) with another object.
template <typename Base>
void ReplaceSingleton(Base* replacement) {
  // The old object goes first, so if its destructor touches the instance pointer, the replacement
  // still ends up in it. The replacement must come from new, since a later call deletes it in the
  // same way. Deleting a null instance does nothing.
  delete Base::GetInstance();
  Base::SetInstance(replacement);
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asset and data paths are relative, so the test folder becomes the working folder and the old
    // one is remembered for TearDown.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(savedGames_.Path());
    WriteAssetConfig(R"({"Font": []})");
    ResetStandIns();
    Events().Take();
    // The clock is in place before the application is built, so code that reads it during
    // construction already sees the fixed 100 seconds.
    plat::SetPerformanceCounterSourceForTests(FakeCounter);
    SetClockSeconds(100.0);
    application_ = std::make_unique<RecordingApplication>();
    // A fatal failure in SetUp makes googletest skip the test body, so tests may rely on a ready
    // application.
    ASSERT_TRUE(application_->IsReady());
    framework()->SetIdleWait(RecordIdleWait);
    idleWaits().clear();
  }

  void TearDown() override {
    // A test may have destroyed the application itself, and the framework with it, so the instance
    // can be null here. Otherwise the framework shuts down while the application and its
    // singletons still exist.
    if (vrx::Framework* framework = vrx::Framework::GetInstance()) framework->Finalize();
    application_.reset();
    plat::SetPerformanceCounterSourceForTests(nullptr);
    ResetStandIns();
    // The working folder moves back before the temporary folder's object is destroyed, which
    // happens after TearDown together with the other members.
    std::filesystem::current_path(previousFolder_);
  }

  static void WriteAssetConfig(const std::string& text) {
    ASSERT_TRUE(plat::CreateDirectories("asset"));
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("asset/asset_config.json", text, {}, &error)) << error;
  }

  static void ResetStandIns() {
    plat::window::ResetWindowSystemForTests();
    plat::window::ResetMessageQueueForTests();
    plat::window::ResetCursorForTests();
    plat::window::ResetImeForTests();
    plat::display::ResetDisplayForTests();
    plat::d3d11::Environment::Get().Reset();
    plat::store::ResetStoreForTests();
    plat::input::ResetRawInputForTests();
    plat::pad::ResetPadsForTests();
    plat::archive::ResetForTest();
    plat::package::ResetForTest();
  }

  // A function-local static, because the idle-wait hook is a plain function without access to a
  // test object. The list lasts across tests, so SetUp clears it.
  static std::vector<double>& idleWaits() {
    static std::vector<double> waits;
    return waits;
  }
  // What was left of the period.
  static void RecordIdleWait(double now, double due) { idleWaits().push_back(due - now); }

  RecordingApplication* application() const { return application_.get(); }
  static vrx::Framework* framework() { return vrx::Framework::GetInstance(); }
  // The static cast checks nothing: a device put in by ReplaceSingleton has to derive from
  // RenderDeviceDX11 too. A null instance stays null.
  static vrx::RenderDeviceDX11* device() {
    return static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance());
  }
  static vrx::InputSteam* input() { return static_cast<vrx::InputSteam*>(vrx::Input::GetInstance()); }

  // The main window as the entry sequence makes it, handed to the application.
  plat::window::WindowHandle CreateMainWindow() {
    plat::window::WindowClass windowClass;
    windowClass.proc = vrx::WindowProc;
    windowClass.className = vrx::kWindowClassName;
    plat::window::RegisterClass(windowClass);
    // This is the wanted client area. AdjustWindowRect grows it by the frame and caption and may
    // move left and top below zero, so the outer size below is taken as differences.
    plat::window::Rect outer{0, 0, 1920, 1080};
    const uint32_t style = plat::window::kStyleCaption | plat::window::kStyleSysMenu |
                           plat::window::kStyleThickFrame | plat::window::kStyleMinimizeBox;
    plat::window::AdjustWindowRect(&outer, style, false);
    const plat::window::WindowHandle handle =
        plat::window::CreateWindow(vrx::kWindowClassName, "Test", style, 0, 0, outer.right - outer.left,
                                   outer.bottom - outer.top, 0, false, 0);
    application_->SetWindow(handle);
    // The creation message posts a cursor message; tests start from an empty queue.
    plat::window::FindWindowRecord(handle)->posted.clear();
    return handle;
  }

  // A window, the framework started and the application active.
  plat::window::WindowHandle StartFramework() {
    const plat::window::WindowHandle handle = CreateMainWindow();
    EXPECT_EQ(framework()->Initialize(), 0);
    // No activation message is sent through the window, so the flag is set by hand.
    framework()->active.store(true);
    // Drops the entries of the start-up, so a test sees just what its own frames add.
    Events().Take();
    return handle;
  }

  std::filesystem::path previousFolder_;
  TempDir savedGames_;
  // Initialized from savedGames_, so it has to be declared after it. Members are destroyed in
  // reverse order, so the variable is restored while the folder's object still exists.
  EnvironmentOverride savedGamesVariable_{"VRX_SAVED_GAMES_DIR", savedGames_.Path().c_str()};
  std::unique_ptr<RecordingApplication> application_;
};

}  // namespace test
