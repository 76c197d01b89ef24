// A headless frame: the whole program (entry sequence, window, framework, Direct3D 11 stand-in)
// runs a number of frames at the default resolution, and the process's CPU time per frame is
// set against the frame period the pacer keeps. The reference in the same run is the same frame
// unpaced (every pass of the loop runs a frame), which is what the frame itself costs; the
// difference is what waiting costs. A third run times the stand-in's clear of the back buffer,
// the one clear each frame asks of it, to show the stand-in's share (the stand-in records a clear
// and fills the target only when something reads it); the same frame at a tiny size, paced and
// unpaced, shows the engine's and the pacer's own cost without it.
//
// The game's frame is measured on the program itself (GameProgram): it runs once for a short and
// once for a long time, and the difference of the process's CPU time divided by the difference
// of the frames it reports is the CPU of one frame of the game, start-up and shut-down taken out.
//
// Counters, per run of kMeasuredFrames frames after kWarmUpFrames:
//   cpu_ms_per_frame   process CPU time (every thread) per frame
//   wall_ms_per_frame  elapsed time per frame: the pacer's period when paced
//   cpu_per_period     cpu_ms_per_frame / wall_ms_per_frame
//   start_up_cpu_ms    process CPU time from the entry to the first frame
//   stand_in_clear_ms  process CPU time of one clear of the back buffer by the stand-in
//   frames_short, frames_long  frames the program reported in its short and its long run
//
// What the machine keeps in its caches from one frame to the next (BM_LinesAfterAFramePeriod,
// arguments: KiB walked, and whether the thread sleeps through the period or spins through it):
// a walk over that many cache lines in a shuffled order, each load waiting for the one before,
// once straight after the same walk and once after a frame period. Its counters are the
// nanoseconds a line costs each time:
//   back_to_back_ns    the lines still cached
//   after_period_ns    the lines as the next frame finds them
// The program's frame touches its code and data once a period, so where the second figure is
// memory's latency the frame pays for every line it touches whatever the program does between
// frames; set beside the paced and the unpaced frame, it tells the machine's share of their
// difference from the program's.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/app/application.h"
#include "core/app/framework.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/app/main_win32.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "platform/window/plat_message_queue.h"

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 240;
constexpr int kClears = 60;
// The pacer's period at the default 60 frames a second.
constexpr double kFramePeriodSeconds = 1.0 / 60.0;
constexpr size_t kWordsPerLine = 64 / sizeof(uint32_t);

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

#ifdef VRX_PROGRAM_PATH
constexpr int kShortRunSeconds = 3;
constexpr int kLongRunSeconds = 10;

// The program for `seconds` from its own folder, where its content is.
bench_program::ProgramRun RunProgram(int seconds) {
  bench_program::ProgramOptions options;
  options.program = VRX_PROGRAM_PATH;
  options.closeSeconds = seconds;
  return bench_program::RunProgram(options);
}

void BM_GameProgram(benchmark::State& state) {
  for (auto _ : state) {
    const bench_program::ProgramRun shortRun = RunProgram(kShortRunSeconds);
    const bench_program::ProgramRun longRun = RunProgram(kLongRunSeconds);
    const double cpu = bench_program::CpuPerFrame(shortRun, longRun);
    if (cpu < 0.0) {
      state.SkipWithError("the program did not run its frames");
      return;
    }
    state.SetIterationTime(cpu);
    state.counters["cpu_ms_per_frame"] = cpu * 1e3;
    state.counters["frames_short"] = static_cast<double>(shortRun.frames);
    state.counters["frames_long"] = static_cast<double>(longRun.frames);
  }
}
#endif

void BM_HeadlessFramePaced(benchmark::State& state) { RunFrames(state, true, false, Size::kDefault); }
void BM_HeadlessFrameUnpaced(benchmark::State& state) { RunFrames(state, false, false, Size::kDefault); }
void BM_StandInBackBufferClear(benchmark::State& state) { RunFrames(state, false, true, Size::kDefault); }
void BM_TinyFramePaced(benchmark::State& state) { RunFrames(state, true, false, Size::kTiny); }
void BM_TinyFrameUnpaced(benchmark::State& state) { RunFrames(state, false, false, Size::kTiny); }

// The nanoseconds per line of one walk of the chain that starts at `start`.
double WalkNanosecondsPerLine(const std::vector<uint32_t>& next, uint32_t* start) {
  const size_t lines = next.size() / kWordsPerLine;
  const double before = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
  uint32_t at = *start;
  for (size_t i = 0; i < lines; ++i) at = next[at];
  benchmark::DoNotOptimize(at);
  *start = at;
  return (ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - before) * 1e9 / static_cast<double>(lines);
}

void BM_LinesAfterAFramePeriod(benchmark::State& state) {
  const size_t lines = static_cast<size_t>(state.range(0)) * 1024 / 64;
  const bool spin = state.range(1) != 0;
  // One word per line is a link: the chain visits every line once, in a shuffled order, so
  // neither the prefetchers nor overlapping loads hide where a line comes from.
  std::vector<uint32_t> order(lines);
  for (size_t i = 0; i < lines; ++i) order[i] = static_cast<uint32_t>(i * kWordsPerLine);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<uint32_t> next(lines * kWordsPerLine);
  for (size_t i = 0; i < lines; ++i) next[order[i]] = order[(i + 1) % lines];
  uint32_t at = order[0];
  WalkNanosecondsPerLine(next, &at);
  double backToBack = 0.0;
  double afterPeriod = 0.0;
  for (auto _ : state) {
    if (spin) {
      const double until = WallSeconds() + kFramePeriodSeconds;
      while (WallSeconds() < until) {
      }
    } else {
      const timespec period{0, static_cast<long>(kFramePeriodSeconds * 1e9)};
      nanosleep(&period, nullptr);
    }
    const double rested = WalkNanosecondsPerLine(next, &at);
    const double again = WalkNanosecondsPerLine(next, &at);
    afterPeriod += rested;
    backToBack += again;
    state.SetIterationTime((rested + again) * 1e-9 * static_cast<double>(lines));
  }
  const double walks = static_cast<double>(state.iterations());
  state.counters["back_to_back_ns"] = backToBack / walks;
  state.counters["after_period_ns"] = afterPeriod / walks;
}

void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_HeadlessFramePaced)->Apply(Configure);
BENCHMARK(BM_HeadlessFrameUnpaced)->Apply(Configure);
BENCHMARK(BM_StandInBackBufferClear)->Apply(Configure);
BENCHMARK(BM_TinyFramePaced)->Apply(Configure);
BENCHMARK(BM_TinyFrameUnpaced)->Apply(Configure);
BENCHMARK(BM_LinesAfterAFramePeriod)
    ->ArgsProduct({{64, 512}, {0, 1}})
    ->ArgNames({"kib", "spin"})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
#ifdef VRX_PROGRAM_PATH
BENCHMARK(BM_GameProgram)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
