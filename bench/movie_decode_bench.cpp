// Movie decoding: the WebM player's VP9 and Opus decoding (the file index, positional reads,
// the decoders and the hand-over through the bounded queues) against libvpx's and libopus's own
// decode loops over the same packets held in memory. A generated 640 x 360 movie of 30 pictures
// with stereo sound for the pictures; for the sound, stereo beside 64 x 48 pictures, because a
// player that plays sound also decodes pictures until its picture queue is full, and at 640 x 360
// that would time ten VP9 pictures the Opus loop does not decode; a second sound reference
// decodes those few small pictures as well, the least a player of such a movie does. The sound cases take one and ten
// seconds (the argument): a movie's fixed costs (the file's index, the decoders' set-up, the
// threads' hand-overs, the closing silence) weigh most on the one-second movie, while the
// ten-second one is nearer the length of the movies a player meets.
// The player is timed as a user meets it: open, play, take everything queued (sleeping until each
// item comes, so the taking does not hold a processor the decoding needs), close. Its counters
// split the decoding thread's time per movie into reading the file, decoding, and handing over
// (making and queueing the pictures or blocks), and give the part of the hand-over spent waiting
// on a full queue. The CPU column is the whole process's, so it counts the player's threads: on
// a loaded machine the real times depend on how the scheduler shares the processors between a
// single-threaded loop and the player's threads, and the CPU times tell the work apart from that.
// The paired cases (BM_PairedVideo, BM_PairedSound/<seconds>) run a player and its reference in
// turns within one benchmark and report the ratio of their sums, which a machine whose speed
// drifts from second to second changes far less than the ratio of two benchmarks run apart; they
// also give the player's split, per movie.
// Run pinned to two and to three processors, for example
//   taskset -c 6,7 movie_decode_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <opus/opus.h>
#include <sys/resource.h>
#include <time.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/video/video_manager.h"
#include "core/video/win32/video_movie_queue.h"
#include "core/video/win32/video_player_impl_webm.h"
#include "platform/plat_clock.h"
#include "tools/movie_writer/movie_writer.h"

namespace {

constexpr const char* kMovie = "movie_decode_bench.webm";
constexpr const char* kSoundMovies[2] = {"movie_decode_bench_sound1.webm", "movie_decode_bench_sound10.webm"};

// Writes a movie of `seconds` x 30 pictures at `width` x `height` with stereo sound as long into
// the temporary folder, which is the current folder meanwhile.
tools::movie::Movie WriteMovie(const char* path, uint32_t width, uint32_t height, uint32_t seconds = 1) {
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  tools::movie::MovieRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.frameCount = 30 * seconds;
  tools::movie::Movie made;
  tools::movie::MakeMovie(recipe, &made);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(made.bytes.data()), static_cast<std::streamsize>(made.bytes.size()));
  return made;
}

const tools::movie::Movie& BenchMovie() {
  static const tools::movie::Movie movie = WriteMovie(kMovie, 640, 360);
  return movie;
}

// The sound case's movie of one second (`seconds` 1) or of ten, and its file name.
const tools::movie::Movie& SoundMovie(int64_t seconds, const char** path) {
  *path = kSoundMovies[seconds == 1 ? 0 : 1];
  if (seconds == 1) {
    static const tools::movie::Movie one = WriteMovie(kSoundMovies[0], 64, 48, 1);
    return one;
  }
  static const tools::movie::Movie ten = WriteMovie(kSoundMovies[1], 64, 48, 10);
  return ten;
}

// The process's context switches and system time so far.
struct ProcessUsage {
  uint64_t switches = 0;
  double systemMs = 0.0;

  static ProcessUsage Now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw),
            static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) * 1e-3};
  }
};

// Sums the decoding thread's times over the iterations and reports them per movie, in ms, with
// the time the bench's thread spent in Open (the file's index, the decoders, the threads' start
// and the wait for the first pictures) and in Close, and the process's context switches and
// system time from Open to the end of Close, which the load of the machine changes little.
class SplitCounter {
 public:
  void Add(const vrx::video::MovieDecodeTimes& times) {
    sum_.reading += times.reading;
    sum_.decoding += times.decoding;
    sum_.queueing += times.queueing;
    sum_.waiting += times.waiting;
  }
  // Open and Close of the movie are timed from the current tick.
  void Open() {
    usage_ = ProcessUsage::Now();
    start_ = plat::GetPerformanceCounter();
  }
  void Opened() { opening_ += plat::GetPerformanceCounter() - start_; }
  void Close() { start_ = plat::GetPerformanceCounter(); }
  void Closed() {
    closing_ += plat::GetPerformanceCounter() - start_;
    const ProcessUsage now = ProcessUsage::Now();
    switches_ += now.switches - usage_.switches;
    systemMs_ += now.systemMs - usage_.systemMs;
  }
  void Report(benchmark::State& state) const {
    const double ms = 1000.0 / static_cast<double>(plat::GetPerformanceFrequency());
    const auto perMovie = benchmark::Counter::kAvgIterations;
    state.counters["read_ms"] = benchmark::Counter(static_cast<double>(sum_.reading) * ms, perMovie);
    state.counters["decode_ms"] = benchmark::Counter(static_cast<double>(sum_.decoding) * ms, perMovie);
    state.counters["queue_ms"] = benchmark::Counter(static_cast<double>(sum_.queueing) * ms, perMovie);
    state.counters["wait_ms"] = benchmark::Counter(static_cast<double>(sum_.waiting) * ms, perMovie);
    state.counters["open_ms"] = benchmark::Counter(static_cast<double>(opening_) * ms, perMovie);
    state.counters["close_ms"] = benchmark::Counter(static_cast<double>(closing_) * ms, perMovie);
    state.counters["switches"] = benchmark::Counter(static_cast<double>(switches_), perMovie);
    state.counters["sys_ms"] = benchmark::Counter(systemMs_, perMovie);
  }

 private:
  vrx::video::MovieDecodeTimes sum_;
  ProcessUsage usage_;
  uint64_t switches_ = 0;
  double systemMs_ = 0.0;
  uint64_t start_ = 0;
  uint64_t opening_ = 0;
  uint64_t closing_ = 0;
};

// The reference loops: libvpx over the first `count` pictures, libopus over every sound packet,
// each with a decoder made and destroyed as a player makes one per movie.
void DecodePictures(const tools::movie::Movie& movie, size_t count, unsigned width, unsigned height) {
  vpx_codec_ctx_t codec;
  vpx_codec_dec_cfg_t config = {1, width, height};
  vpx_codec_dec_init(&codec, vpx_codec_vp9_dx(), &config, 0);
  for (size_t i = 0; i < count && i < movie.videoPackets.size(); ++i) {
    const std::vector<uint8_t>& packet = movie.videoPackets[i];
    vpx_codec_decode(&codec, packet.data(), static_cast<unsigned>(packet.size()), nullptr, 0);
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_image_t* image = vpx_codec_get_frame(&codec, &iter)) benchmark::DoNotOptimize(image->planes[0]);
  }
  vpx_codec_destroy(&codec);
}

void DecodeSound(const tools::movie::Movie& movie) {
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
  std::vector<int16_t> pcm(5760 * 2);
  for (const std::vector<uint8_t>& packet : movie.audioPackets) {
    benchmark::DoNotOptimize(
        opus_decode(decoder, packet.data(), static_cast<int32_t>(packet.size()), pcm.data(), 5760, 0));
  }
  opus_decoder_destroy(decoder);
}

// One movie played for its pictures: open, play, take every picture, close.
void PlayPictures(SplitCounter& split) {
  vrx::video::VideoPlayerImplWebM player;
  split.Open();
  player.Open(kMovie, vrx::video::kPlayNoSound);
  split.Opened();
  player.Play();
  vrx::video::VideoFrame frame;
  // Sleeps until each picture comes, as a thread that shows them as they come would.
  auto more = [&player](size_t queued) { return queued != 0 || player.IsVideoFinished(); };
  while (player.GetPictureQueue().WaitPopFront(&frame, more)) benchmark::DoNotOptimize(frame.y.data());
  split.Close();
  player.Close();
  split.Closed();
  split.Add(player.GetVideoDecodeTimes());
}

void BM_PlayerVideo(benchmark::State& state) {
  BenchMovie();
  SplitCounter split;
  for (auto _ : state) PlayPictures(split);
  split.Report(state);
}
BENCHMARK(BM_PlayerVideo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LibvpxVideo(benchmark::State& state) {
  const tools::movie::Movie& movie = BenchMovie();
  for (auto _ : state) DecodePictures(movie, movie.videoPackets.size(), 640, 360);
}
BENCHMARK(BM_LibvpxVideo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One movie played for its sound: open, play, take every sound block, close.
void PlaySound(const char* path, SplitCounter& split) {
  vrx::video::VideoPlayerImplWebM player;
  split.Open();
  player.Open(path, 0);
  split.Opened();
  // Without an audio engine the player's sound feed ends at once and leaves the blocks here.
  player.Play();
  // Every block up to and including the two seconds of silence that end the sound. The silence
  // is timed with the rest and nothing is subtracted for it: every movie with sound makes it,
  // so leaving it out would time less than a player does, and the ratio keeps it as an upper
  // bound. The decoding threads outlive the player and wait for the next movie, as they do
  // between the game's movies: only the first movie makes them.
  vrx::video::PcmBlock<int16_t> block;
  auto any = [](size_t queued) { return queued != 0; };
  while (player.GetPcm16Queue().WaitPopFront(&block, any) && block.samples.size() != 2 * 2 * 48000) {
    benchmark::DoNotOptimize(block.samples.data());
  }
  split.Close();
  player.Close();
  split.Closed();
  split.Add(player.GetAudioDecodeTimes());
}

void BM_PlayerSound(benchmark::State& state) {
  const char* path = nullptr;
  SoundMovie(state.range(0), &path);
  SplitCounter split;
  for (auto _ : state) PlaySound(path, split);
  split.Report(state);
}
BENCHMARK(BM_PlayerSound)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LibopusSound(benchmark::State& state) {
  const char* path = nullptr;
  const tools::movie::Movie& movie = SoundMovie(state.range(0), &path);
  for (auto _ : state) DecodeSound(movie);
}
BENCHMARK(BM_LibopusSound)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same sound loop plus the pictures the player cannot help decoding in the sound case: Open
// waits for a full picture queue (the picture thread decodes a picture only once the queue has
// room for it, so one more follows only if the movie is still open when Open takes the first).
// This is the least work a player of such a movie does, so the player's ratio against it is the
// player's own overhead; the ratio against the plain sound loop above bounds it.
void BM_LibsSoundBesidePictures(benchmark::State& state) {
  const char* path = nullptr;
  const tools::movie::Movie& movie = SoundMovie(state.range(0), &path);
  const size_t pictures = std::min(movie.videoPackets.size(), vrx::video::MovieQueue<int>::kCapacity);
  for (auto _ : state) {
    DecodePictures(movie, pictures, 64, 48);
    DecodeSound(movie);
  }
}
BENCHMARK(BM_LibsSoundBesidePictures)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The player and its reference in turns within one benchmark, the order swapped every turn: on
// a shared machine the speed of memory drifts by a fifth or more over seconds, so two benchmarks
// run apart can meet different machines, while the two halves of a pair meet the same one. Each
// side's wall and process CPU time is summed over the pairs; "ratio" is the player's wall time
// over the reference's and "cpu_ratio" the same of CPU time (the player's threads included).
class PairedTimes {
 public:
  template <typename Run>
  void Time(bool player, Run&& run) {
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    run();
    (player ? playerWall_ : referenceWall_) += WallSeconds() - wall;
    (player ? playerCpu_ : referenceCpu_) += ProcessCpuSeconds() - cpu;
  }
  void Report(benchmark::State& state) const {
    const auto perPair = benchmark::Counter::kAvgIterations;
    state.counters["player_ms"] = benchmark::Counter(playerWall_ * 1e3, perPair);
    state.counters["reference_ms"] = benchmark::Counter(referenceWall_ * 1e3, perPair);
    state.counters["ratio"] = referenceWall_ > 0.0 ? playerWall_ / referenceWall_ : 0.0;
    state.counters["cpu_ratio"] = referenceCpu_ > 0.0 ? playerCpu_ / referenceCpu_ : 0.0;
  }

 private:
  static double WallSeconds() {
    return static_cast<double>(plat::GetPerformanceCounter()) / static_cast<double>(plat::GetPerformanceFrequency());
  }
  static double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  double playerWall_ = 0.0;
  double referenceWall_ = 0.0;
  double playerCpu_ = 0.0;
  double referenceCpu_ = 0.0;
};

// Each iteration runs both sides, the player first every other time.
template <typename Player, typename Reference>
void RunPairs(benchmark::State& state, Player&& player, Reference&& reference) {
  PairedTimes times;
  bool playerFirst = false;
  for (auto _ : state) {
    playerFirst = !playerFirst;
    for (const bool isPlayer : {playerFirst, !playerFirst}) {
      if (isPlayer) {
        times.Time(true, player);
      } else {
        times.Time(false, reference);
      }
    }
  }
  times.Report(state);
}

void BM_PairedVideo(benchmark::State& state) {
  const tools::movie::Movie& movie = BenchMovie();
  SplitCounter split;
  RunPairs(
      state, [&] { PlayPictures(split); }, [&] { DecodePictures(movie, movie.videoPackets.size(), 640, 360); });
  split.Report(state);
}
BENCHMARK(BM_PairedVideo)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Against the sound loop beside the pictures a player of the movie cannot help decoding.
void BM_PairedSound(benchmark::State& state) {
  const char* path = nullptr;
  const tools::movie::Movie& movie = SoundMovie(state.range(0), &path);
  const size_t pictures = std::min(movie.videoPackets.size(), vrx::video::MovieQueue<int>::kCapacity);
  SplitCounter split;
  RunPairs(
      state, [&] { PlaySound(path, split); },
      [&] {
        DecodePictures(movie, pictures, 64, 48);
        DecodeSound(movie);
      });
  split.Report(state);
}
BENCHMARK(BM_PairedSound)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
