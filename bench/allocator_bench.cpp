// The framework allocator (through the memory manager's entry points) against the C library's
// malloc and free, on the same threads with the same requests. Each thread allocates its own set
// of blocks and then frees them in random order, round after round.
//
// Patterns: "small" (16 to 512 bytes, 4,096 blocks), "mixed" (log-uniform from 16 bytes to
// 4 MiB, 256 blocks) and "large" (log-uniform from 64 KiB to 8 MiB, 32 blocks). With warm:0 each
// round starts from an empty allocator; with warm:1 a few blocks of every small class and of the
// middle tier stay allocated throughout, as in a running program. Every pattern runs on 1, 2, 4
// and 8 threads. Each thread measures itself: "wall_ns" is the wall time of one allocation or one
// free, "cpu_ns" the thread's CPU time for it (steadier on a loaded machine, but blind to time
// spent asleep on a lock), both averaged over the threads. Compare the two allocators pattern by
// pattern, by medians of repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/memory/vrx_memory.h"
#include "core/memory/vrx_memory_manager.h"

namespace {

enum Pattern : int64_t { kSmall, kMixed, kLarge };

struct RequestMix {
  std::vector<size_t> sizes;
  std::vector<uint32_t> freeOrder;
};

size_t LogUniform(std::mt19937& random, double lowExponent, double highExponent) {
  return static_cast<size_t>(
      std::exp2(std::uniform_real_distribution<double>(lowExponent, highExponent)(random)));
}

// A fixed sequence per thread, so that both allocators see the same requests.
RequestMix MakeMix(Pattern pattern, uint32_t seed) {
  std::mt19937 random(seed);
  const size_t count = pattern == kSmall ? 4096 : pattern == kMixed ? 256 : 32;
  RequestMix mix;
  for (size_t i = 0; i < count; ++i) {
    switch (pattern) {
      case kSmall: mix.sizes.push_back(16 + random() % (512 - 16 + 1)); break;
      case kMixed: mix.sizes.push_back(LogUniform(random, 4.0, 22.0)); break;
      case kLarge: mix.sizes.push_back(LogUniform(random, 16.0, 23.0)); break;
    }
    mix.freeOrder.push_back(static_cast<uint32_t>(i));
  }
  std::shuffle(mix.freeOrder.begin(), mix.freeOrder.end(), random);
  return mix;
}

struct Framework {
  static void* Allocate(size_t size) { return vrx::AllocateMemory(size); }
  static void Free(void* pointer) { vrx::FreeMemory(pointer); }
};

struct CHeap {
  static void* Allocate(size_t size) { return std::malloc(size); }
  static void Free(void* pointer) { std::free(pointer); }
};

// One block of each small size class and one middle-sized block.
constexpr size_t kResidentSizes[] = {16, 32, 64, 128, 192, 256, 384, 512, 1000};

double ThreadCPUSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Allocator>
void AllocateThenFree(benchmark::State& state) {
  const auto pattern = static_cast<Pattern>(state.range(0));
  const RequestMix mix = MakeMix(pattern, 1234 + static_cast<uint32_t>(state.thread_index()));
  const size_t count = mix.sizes.size();
  std::vector<void*> blocks(count);
  std::vector<void*> resident;
  if (state.range(1) != 0) {
    for (size_t size : kResidentSizes) resident.push_back(Allocator::Allocate(size));
  }
  const double cpuStart = ThreadCPUSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) {
      blocks[i] = Allocator::Allocate(mix.sizes[i]);
      if (blocks[i] == nullptr) {
        state.SkipWithError("allocation failed");
        return;
      }
      *static_cast<volatile char*>(blocks[i]) = 1;
    }
    for (uint32_t index : mix.freeOrder) Allocator::Free(blocks[index]);
  }
  const double cpu = ThreadCPUSeconds() - cpuStart;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  for (void* block : resident) Allocator::Free(block);
  const auto operations = static_cast<double>(state.iterations() * count * 2);
  state.counters["wall_ns"] =
      benchmark::Counter(wall.count() * 1e9 / operations, benchmark::Counter::kAvgThreads);
  state.counters["cpu_ns"] =
      benchmark::Counter(cpu * 1e9 / operations, benchmark::Counter::kAvgThreads);
}

// Each case of ours is registered right before the same case of the C heap, so that both see
// the same load of the machine.
void RegisterPairs() {
  const char* const patternNames[] = {"small", "mixed", "large"};
  for (int64_t pattern : {kSmall, kMixed, kLarge}) {
    for (int64_t warm : {0, 1}) {
      for (int threads : {1, 2, 4, 8}) {
        const std::string suffix = std::string("/") + patternNames[pattern] +
                                   (warm != 0 ? "/warm" : "/empty");
        benchmark::RegisterBenchmark(("framework" + suffix).c_str(),
                                     AllocateThenFree<Framework>)
            ->Args({pattern, warm})->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark(("glibc" + suffix).c_str(), AllocateThenFree<CHeap>)
            ->Args({pattern, warm})->Threads(threads)->UseRealTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (vrx::MemoryManager::Create() == nullptr) return 1;
  RegisterPairs();
  benchmark::RunSpecifiedBenchmarks();
  vrx::MemoryManager::Destroy();
  benchmark::Shutdown();
  return 0;
}
