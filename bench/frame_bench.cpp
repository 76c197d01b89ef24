// A headless frame: the whole program (entry sequence, window, framework, Direct3D 11 stand-in)
// runs a number of frames at the default resolution, and the process's CPU time per frame is
// set against the frame period the pacer keeps. The reference in the same run is the same frame
// unpaced (every pass of the loop runs a frame), which is what the frame itself costs; the
// difference is what waiting costs. A third run times the stand-in's clear of the back buffer,
// the one clear each frame asks of it, to show the stand-in's share; the same frame at a tiny
// size, paced and unpaced, shows the engine's and the pacer's own cost without it.
//
// Counters, per run of kMeasuredFrames frames after kWarmUpFrames:
//   cpu_ms_per_frame   process CPU time (every thread) per frame
//   wall_ms_per_frame  elapsed time per frame: the pacer's period when paced
//   cpu_per_period     cpu_ms_per_frame / wall_ms_per_frame
//   start_up_cpu_ms    process CPU time from the entry to the first frame
//   stand_in_clear_ms  process CPU time of one clear of the back buffer by the stand-in
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/application.h"
#include "core/framework.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/main_win32.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "platform/window/plat_message_queue.h"

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 240;
constexpr int kClears = 60;

double ClockSeconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of the whole process: the main loop, the update thread and the device's release
// thread all count.
double ProcessCpuSeconds() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double WallSeconds() { return ClockSeconds(CLOCK_MONOTONIC); }

// The program's current folder with the asset configuration the start-up reads, and the user
// folder under it.
struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() / ("vrx_frame_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(path / "asset");
    std::filesystem::create_directories(path / "saved_games");
    std::filesystem::current_path(path);
    std::string error;
    if (!tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": []})", {}, &error)) {
      std::fprintf(stderr, "cannot write the asset configuration: %s\n", error.c_str());
      std::abort();
    }
    setenv("VRX_SAVED_GAMES_DIR", (path / "saved_games").c_str(), 1);
    unsetenv("VRX_WINDOW_CLOSE_AFTER_SECONDS");
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// Marks the measured frames and ends the run after them; in clearing mode it times the
// stand-in's back-buffer clear at the last frame instead.
class BenchApplication : public vrx::Application {
 public:
  void BeginFrame() override {
    const double cpu = ProcessCpuSeconds();
    const double wall = WallSeconds();
    ++frames;
    if (frames == 1) firstFrameCpu = cpu;
    if (frames == kWarmUpFrames) {
      startCpu = cpu;
      startWall = wall;
    }
    if (frames == kWarmUpFrames + kMeasuredFrames) {
      endCpu = cpu;
      endWall = wall;
      if (timeClears) TimeClears();
      plat::window::PostQuitMessage(0);
    }
  }

  void TimeClears() {
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    vrx::RenderTarget* backBuffer = device->GetBackBufferTarget();
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const double before = ProcessCpuSeconds();
    for (int i = 0; i < kClears; ++i) device->GetImmediateRenderer()->ClearRenderTarget(backBuffer, black, 0);
    clearCpu = (ProcessCpuSeconds() - before) / kClears;
  }

  bool timeClears = false;
  int frames = 0;
  double firstFrameCpu = 0.0;
  double startCpu = 0.0;
  double startWall = 0.0;
  double endCpu = 0.0;
  double endWall = 0.0;
  double clearCpu = 0.0;
};

// The size of the window, the back buffer and the scene.
enum class Size { kDefault, kTiny };

void RunFrames(benchmark::State& state, bool paced, bool timeClears, Size size) {
  static Folder folder;
  for (auto _ : state) {
    auto* application = new BenchApplication();
    if (!application->IsReady()) {
      state.SkipWithError("the application cannot start");
      delete application;
      return;
    }
    application->timeClears = timeClears;
    if (size == Size::kTiny) {
      // A small window: what the stand-in does per pixel all but vanishes.
      application->width = 64;
      application->height = 36;
      vrx::GraphicsSetting& settings = vrx::RenderDevice::GetInstance()->GetSettings();
      settings.window_mode = vrx::GraphicsSetting::kWindowed;
      settings.width = 64;
      settings.height = 36;
    }
    vrx::Framework::GetInstance()->unpaced.store(!paced);
    const double entryCpu = ProcessCpuSeconds();
    const int exitCode = vrx::WinMain("", plat::window::kShowDefault);
    // Destroying the window at the end asked for a quit once more; the next run starts without.
    plat::window::Message leftOver;
    while (plat::window::PeekMessage(&leftOver, plat::window::kPeekRemove)) {
    }
    const int frames = application->frames;
    if (exitCode != 0 || frames != kWarmUpFrames + kMeasuredFrames) {
      state.SkipWithError("the program did not run its frames");
      delete application;
      return;
    }
    const double cpu = (application->endCpu - application->startCpu) / kMeasuredFrames;
    const double wall = (application->endWall - application->startWall) / kMeasuredFrames;
    state.SetIterationTime(cpu);
    state.counters["cpu_ms_per_frame"] = cpu * 1e3;
    state.counters["wall_ms_per_frame"] = wall * 1e3;
    state.counters["cpu_per_period"] = cpu / wall;
    state.counters["start_up_cpu_ms"] = (application->firstFrameCpu - entryCpu) * 1e3;
    if (timeClears) state.counters["stand_in_clear_ms"] = application->clearCpu * 1e3;
    delete application;
  }
}

void BM_HeadlessFramePaced(benchmark::State& state) { RunFrames(state, true, false, Size::kDefault); }
void BM_HeadlessFrameUnpaced(benchmark::State& state) { RunFrames(state, false, false, Size::kDefault); }
void BM_StandInBackBufferClear(benchmark::State& state) { RunFrames(state, false, true, Size::kDefault); }
void BM_TinyFramePaced(benchmark::State& state) { RunFrames(state, true, false, Size::kTiny); }
void BM_TinyFrameUnpaced(benchmark::State& state) { RunFrames(state, false, false, Size::kTiny); }

void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_HeadlessFramePaced)->Apply(Configure);
BENCHMARK(BM_HeadlessFrameUnpaced)->Apply(Configure);
BENCHMARK(BM_StandInBackBufferClear)->Apply(Configure);
BENCHMARK(BM_TinyFramePaced)->Apply(Configure);
BENCHMARK(BM_TinyFrameUnpaced)->Apply(Configure);

BENCHMARK_MAIN();
