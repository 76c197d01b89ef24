// The effects' share of the program's frame: the program itself (as built beside this benchmark)
// runs the same frames twice, once over its content and once over the same content with every
// effect file emptied, and the difference of the CPU time per frame is what the effects cost.
//
// The reference folder lies in a temporary folder: each entry of the program's folder linked,
// except "vfx/", whose every effect file is the empty effect ({"VFX": {}}) under its own name. The
// program then loads, makes and plays every effect instance as before, and the instances play
// nothing: their emitters, particles, render preparation and draws are what the difference holds.
//
// Each scene is played from a recorded input on the replay's simulated clock (frames one after
// another, unpaced), once quitting after a short and once after a long stay, so that start-up
// and shut-down cancel out (the CPU time of the whole process, every thread, per frame of the
// stay):
//   BM_TitleEffects     the title screen, idle: its logo, its backdrop map's sparks and ribbon
//   BM_Sample01Effects  the sample play's input into a new game and along sample01 (the path, the
//                       villager, the treasure box) to the beetle's area, then standing there:
//                       the beetle's engagement line and whatever the field plays
//
// A hostile effect file in-process (BM_EffectFileRead/<case>): the reader refusing the 250 KB file
// whose 50,000 emitter entries share one emitter node (and its 32 module entries one module
// node), against reading a sound file of distinct nodes about as large (4,000 emitters of one
// MeshRenderer each; the time column is one read). Counters: file_kib, and peak_rss_growth_mb, the
// peak resident memory of a child process that reads the file once over that of one that reads
// the empty effect (the file's bytes and the reader's work).
//
// Counters of the program's scenes, per repetition:
//   cpu_ms_per_frame            with the effects
//   reference_cpu_ms_per_frame  with the emptied effects
//   effects_ms_per_frame        the difference
//   effects_share               the difference over cpu_ms_per_frame
//   frames                      frames of the stay (long run less short run)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_manager.h"
#include "platform/plat_output.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace {

namespace fs = std::filesystem;

// The temporary folder with the play files and the reference content, removed at exit.
struct Scratch {
  Scratch() {
    path = fs::temp_directory_path() / ("vrx_effects_bench_" + std::to_string(getpid()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

Scratch& GetScratch() {
  static Scratch scratch;
  return scratch;
}

#ifdef VRX_PROGRAM_PATH
// The title menu stands from before frame 600 (the sample play's first press). A frame of the
// replay costs a fraction of a millisecond: the stays are long enough for the effects' share to
// stand out of the start-up's spread.
constexpr int kTitleShortQuit = 2000;
constexpr int kTitleLongQuit = 20000;
// The sample play's input before this frame reaches the beetle's area of sample01; the beetle
// keeps to its area and no battle starts during the stay.
constexpr int kSampleCut = 1690;
constexpr int kSampleShortStay = 300;
constexpr int kSampleLongStay = 18300;
// No run takes this long; a run that does is cut off by the window's close timer and fails.
constexpr int kCloseSeconds = 300;

fs::path ProgramFolder() { return fs::path(VRX_PROGRAM_PATH).parent_path(); }

// The program's folder with every effect emptied; made once. Empty when a step failed.
fs::path ReferenceFolder() {
  static fs::path made;
  if (!made.empty()) return made;
  const fs::path folder = GetScratch().path / "content";
  std::error_code error;
  fs::create_directories(folder, error);
  for (const auto& entry : fs::directory_iterator(ProgramFolder(), error)) {
    if (entry.path().filename() == "vfx") continue;
    fs::create_symlink(entry.path(), folder / entry.path().filename(), error);
    if (error) return {};
  }
  const fs::path effects = ProgramFolder() / "vfx";
  for (const auto& entry : fs::recursive_directory_iterator(effects, error)) {
    if (entry.path().extension() != ".vfx") continue;
    const fs::path emptied = folder / "vfx" / fs::relative(entry.path(), effects);
    std::string reason;
    if (!tools::WriteVfx(emptied.string(), tools::kEmptyVfx, &reason)) return {};
  }
  if (error) return {};
  made = folder;
  return made;
}

// A play file of `text` in the scratch folder.
std::string WritePlay(const std::string& name, const std::string& text) {
  const fs::path path = GetScratch().path / name;
  std::ofstream(path) << text;
  return path.string();
}

// The sample play's events before frame `cut`, then a quit at frame `quit`.
std::string SamplePlayUntil(int cut, int quit) {
  std::ifstream in(ProgramFolder() / "play" / "sample_play.txt");
  std::ostringstream kept;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (std::atoi(line.c_str()) >= cut) break;
    kept << line << '\n';
  }
  kept << quit << " quit\n";
  return kept.str();
}

double CpuPerFrame(const fs::path& folder, const std::string& shortPlay, const std::string& longPlay, long* frames) {
  bench_program::ProgramOptions options;
  options.program = VRX_PROGRAM_PATH;
  options.folder = folder;
  options.closeSeconds = kCloseSeconds;
  options.replayFile = shortPlay;
  const bench_program::ProgramRun shortRun = bench_program::RunProgram(options);
  options.replayFile = longPlay;
  const bench_program::ProgramRun longRun = bench_program::RunProgram(options);
  *frames = longRun.frames - shortRun.frames;
  return bench_program::CpuPerFrame(shortRun, longRun);
}

void RunScene(benchmark::State& state, const std::string& shortPlay, const std::string& longPlay) {
  const fs::path reference = ReferenceFolder();
  if (reference.empty()) {
    state.SkipWithError("the reference content could not be made");
    return;
  }
  for (auto _ : state) {
    long frames = 0;
    long referenceFrames = 0;
    const double with = CpuPerFrame(ProgramFolder(), shortPlay, longPlay, &frames);
    const double without = CpuPerFrame(reference, shortPlay, longPlay, &referenceFrames);
    if (with < 0.0 || without < 0.0 || frames != referenceFrames) {
      state.SkipWithError("the program did not play the same frames");
      return;
    }
    state.SetIterationTime(with);
    state.counters["cpu_ms_per_frame"] = with * 1e3;
    state.counters["reference_cpu_ms_per_frame"] = without * 1e3;
    state.counters["effects_ms_per_frame"] = (with - without) * 1e3;
    state.counters["effects_share"] = (with - without) / with;
    state.counters["frames"] = static_cast<double>(frames);
  }
}

void BM_TitleEffects(benchmark::State& state) {
  RunScene(state, WritePlay("title_short.txt", std::to_string(kTitleShortQuit) + " quit\n"),
           WritePlay("title_long.txt", std::to_string(kTitleLongQuit) + " quit\n"));
}

void BM_Sample01Effects(benchmark::State& state) {
  RunScene(state, WritePlay("sample_short.txt", SamplePlayUntil(kSampleCut, kSampleCut + kSampleShortStay)),
           WritePlay("sample_long.txt", SamplePlayUntil(kSampleCut, kSampleCut + kSampleLongStay)));
}
#endif


// The file managers and the effect manager with its module types, for reads in this process.
struct Reader {
  Reader() {
    // Each refusal is logged; the timing wants none of it on the terminal.
    plat::SetOutputHook([](plat::OutputChannel, const char*, void*) {}, nullptr);
    vrx::FileCacheManager::SetInstance(&fileCache);
    vrx::PackFileManager::SetInstance(&packs);
    vrx::FilePathManager::SetInstance(&paths);
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    ready = effects.Initialize(param);
  }
  vrx::FileCacheManager fileCache;
  vrx::PackFileManager packs;
  vrx::FilePathManager paths;
  vrx::vfx::Manager effects;
  bool ready = false;
};

// The peak resident memory of a child process that reads `path` once, in KiB; -1 when it failed.
// A child starts from this process's memory, so two children differ by what their reads took.
long ChildPeakRssKiB(const fs::path& path) {
  const pid_t child = fork();
  if (child == 0) {
    vrx::vfx::Data data;
    vrx::vfx::ReadDataFile(data, path.c_str());
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
  return usage.ru_maxrss;
}

void BM_EffectFileRead(benchmark::State& state) {
  static Reader reader;
  const bool distinct = state.range(0) != 0;
  std::vector<uint8_t> bytes;
  std::string error;
  bool built = false;
  if (distinct) {
    std::string emitters;
    for (int i = 0; i < 4000; ++i) emitters += std::string(i > 0 ? ", " : "") + R"({"Module": [{"type": "MeshRenderer"}]})";
    built = tools::BuildVfx(R"({"VFX": {"Emitter": [)" + emitters + "]}}", std::nullopt, &bytes, &error);
  } else {
    built = tools::BuildSharedNodeVfx(50000, R"({"type": "MeshRenderer"})", 32, &bytes, &error);
  }
  const fs::path path = GetScratch().path / "read.vfx";
  const fs::path empty = GetScratch().path / "empty.vfx";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  if (!built || !reader.ready || !tools::WriteVfx(empty.string(), tools::kEmptyVfx, &error)) {
    state.SkipWithError("the file or the effect manager could not be made");
    return;
  }
  const long baseline = ChildPeakRssKiB(empty);
  const long peak = ChildPeakRssKiB(path);
  for (auto _ : state) {
    vrx::vfx::Data data;
    const bool read = vrx::vfx::ReadDataFile(data, path.c_str());
    if (read != distinct) {
      state.SkipWithError(distinct ? "the sound file was refused" : "the shared-node file was read");
      return;
    }
    benchmark::DoNotOptimize(data.emitters.GetCount());
  }
  state.counters["file_kib"] = static_cast<double>(bytes.size()) / 1024.0;
  state.counters["peak_rss_growth_mb"] = baseline < 0 || peak < 0 ? -1.0 : static_cast<double>(peak - baseline) / 1024.0;
}

}  // namespace

BENCHMARK(BM_EffectFileRead)->Arg(0)->Arg(1)->ArgName("distinct")->Unit(benchmark::kMillisecond);
#ifdef VRX_PROGRAM_PATH
BENCHMARK(BM_TitleEffects)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sample01Effects)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
