// The name hash over short and 64-byte keys, beside zlib's CRC-32 of the same bytes (the same
// polynomial, table-sliced, with a length pass) as a reference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "core/text/vrx_hash.h"

namespace {

std::string MakeKey(std::size_t length) {
  std::string key;
  for (std::size_t i = 0; key.size() < length; ++i) key += "chr_npc_" + std::to_string(i);
  key.resize(length);
  return key;
}

void BM_NameHash(benchmark::State& state) {
  const std::string key = MakeKey(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrx::ComputeNameHash(key.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const std::string key = MakeKey(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const char* text = key.c_str();
    benchmark::DoNotOptimize(
        crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_NameHash)->Arg(8)->Arg(64);
BENCHMARK(BM_ZlibCrc32)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
