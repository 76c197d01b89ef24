// The framework allocator against the C library's malloc and free on the same request mixes:
// small requests (16 to 512 bytes) and mixed sizes up to 4 MiB, each set allocated and then freed
// in random order, on one thread and on four. "per_op" is the wall time of one allocation or free.
//
// With resident:0 every round starts from an empty allocator, so the framework reopens its pool
// pages and recommits its blocks each round (it returns them the moment they empty). With
// resident:1 a few blocks stay allocated throughout, as in a running program, and the rounds run
// on pages that stay open.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/vrx_memory.h"
#include "core/vrx_memory_manager.h"

namespace {

struct RequestMix {
  std::vector<size_t> sizes;
  std::vector<uint32_t> freeOrder;
};

// A fixed sequence per thread, so that both allocators see the same requests.
RequestMix MakeMix(bool small, size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  RequestMix mix;
  for (size_t i = 0; i < count; ++i) {
    if (small) {
      mix.sizes.push_back(16 + random() % (512 - 16 + 1));
    } else {
      // Log-uniform from 16 bytes to 4 MiB: most requests small, a few very large.
      const double exponent = 4.0 + std::uniform_real_distribution<double>(0.0, 18.0)(random);
      mix.sizes.push_back(static_cast<size_t>(std::exp2(exponent)));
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

template <typename Allocator>
void AllocateThenFree(benchmark::State& state, bool small) {
  const size_t count = small ? 4096 : 256;
  const RequestMix mix = MakeMix(small, count, 1234 + state.thread_index());
  std::vector<void*> blocks(count);
  std::vector<void*> resident;
  if (state.range(0) != 0) {
    for (size_t size : kResidentSizes) resident.push_back(Allocator::Allocate(size));
  }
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
  for (void* block : resident) Allocator::Free(block);
  const auto operations = static_cast<double>(state.iterations() * count * 2);
  state.counters["per_op"] = benchmark::Counter(operations, benchmark::Counter::kIsRate |
                                                                benchmark::Counter::kInvert);
}

void FrameworkSmall(benchmark::State& state) { AllocateThenFree<Framework>(state, true); }
void MallocSmall(benchmark::State& state) { AllocateThenFree<CHeap>(state, true); }
void FrameworkMixed(benchmark::State& state) { AllocateThenFree<Framework>(state, false); }
void MallocMixed(benchmark::State& state) { AllocateThenFree<CHeap>(state, false); }

void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("resident")->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();
}

BENCHMARK(FrameworkSmall)->Apply(Configure);
BENCHMARK(MallocSmall)->Apply(Configure);
BENCHMARK(FrameworkMixed)->Apply(Configure);
BENCHMARK(MallocMixed)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (vrx::MemoryManager::Create() == nullptr) return 1;
  benchmark::RunSpecifiedBenchmarks();
  vrx::MemoryManager::Destroy();
  benchmark::Shutdown();
  return 0;
}
