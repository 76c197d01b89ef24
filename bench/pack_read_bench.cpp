// Pack archives: looking a path up among 50,000 entries (against a hash map of the same names),
// and reading a 16 MiB entry through a FileStream in pieces of 16 B to 1 MiB, against the two
// ways a program would read the same bytes itself: one pread per piece, and fread through a
// 64 KiB stdio buffer (setvbuf).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file/stream/file_stream.h"
#include "core/file/pack/pack_file_manager.h"
#include "tools/pack_writer/pack_writer.h"

namespace {

// Writes a pack of many tiny entries and a pack with one large entry into a temporary folder,
// mounts both, and times lookups in the first and sequential reads of the second. The packs live
// in a function-local static, built by the first benchmark that asks and removed at program exit.
// The FileStream benchmark opens the entry by name through the mounted packs, while the pread and
// fread ones open the archive itself and start at the offset recorded during setup. Each reader
// hands its byte total to Consume, which rejects a short read.
constexpr int kEntryCount = 50000;
constexpr uint64_t kLargeSize = uint64_t{16} << 20;
constexpr size_t kStdioBuffer = size_t{64} << 10;
constexpr const char* kLargeName = "movie/large.bin";

std::string EntryName(int i) { return "asset/model/chr" + std::to_string(i) + ".mdl"; }

// Two packs in a folder of their own, which is the current folder while the benchmarks run.
struct Packs {
  Packs() {
    // The process id keeps the folders of simultaneous runs apart.
    folder = std::filesystem::temp_directory_path() /
             ("vrx_pack_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Has to precede the mounting below, which names the packs without a folder.
    std::filesystem::current_path(folder);

    std::vector<tools::PackSource> many;
    for (int i = 0; i < kEntryCount; ++i) {
      many.emplace_back(EntryName(i), std::vector<uint8_t>(16, static_cast<uint8_t>(i)));
      names.push_back(EntryName(i));
      reference.emplace(names.back(), i);
    }
    std::vector<uint8_t> large(kLargeSize);
    for (uint64_t i = 0; i < kLargeSize; ++i) large[i] = static_cast<uint8_t>(i * 7);
    std::string error;
    if (!tools::WritePack(tools::PackPath("many"), many, {}, &error) ||
        !tools::WritePack(tools::PackPath("large"), {{kLargeName, std::move(large)}}, {},
                          &error)) {
      std::fprintf(stderr, "cannot write the packs: %s\n", error.c_str());
      std::abort();
    }
    // FileStream::Open is given no manager, so this one is installed as the shared instance before
    // any stream is opened.
    vrx::PackFileManager::SetInstance(&manager);
    if (manager.Mount("many") == vrx::kInvalidPackId ||
        manager.Mount("large") == vrx::kInvalidPackId) {
      std::fprintf(stderr, "cannot mount the packs\n");
      std::abort();
    }
    uint64_t size = 0;
    // Only the offset is kept, for the readers that bypass the manager; the entry itself is
    // released at once.
    const vrx::PackFileManager::PackFile* pack = manager.FindEntry(kLargeName, &size, &largeOffset);
    manager.ReleaseEntry(pack);
  }

  ~Packs() {
    // The shared pointer is cleared first, because the manager is a member and is destroyed right
    // after this body. The error_code overload below keeps a failed cleanup from throwing out of
    // the destructor.
    vrx::PackFileManager::SetInstance(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  vrx::PackFileManager manager;
  std::vector<std::string> names;
  std::unordered_map<std::string, int> reference;
  uint64_t largeOffset = 0;
};

Packs& GetPacks() {
  static Packs packs;
  return packs;
}

// Visits the names in a scattered order, so lookups do not walk the directory in sequence.
int NextIndex(int index) { return (index + 7919) % kEntryCount; }

void BM_FindEntry(benchmark::State& state) {
  Packs& packs = GetPacks();
  int index = 0;
  for (auto _ : state) {
    uint64_t size = 0;
    uint64_t offset = 0;
    const vrx::PackFileManager::PackFile* pack =
        packs.manager.FindEntry(packs.names[index].c_str(), &size, &offset);
    benchmark::DoNotOptimize(offset);
    // Each successful lookup is paired with a release, so the measured time covers both.
    packs.manager.ReleaseEntry(pack);
    // 7919 and 50,000 share no factor, so the walk (0, 7919, ... 47514, 5433, ...) visits every
    // name once before it returns to 0.
    index = NextIndex(index);
  }
}

void BM_HashMapFind(benchmark::State& state) {
  Packs& packs = GetPacks();
  int index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(packs.reference.find(packs.names[index]));
    index = NextIndex(index);
  }
}

// Each reads the whole large entry in pieces of range(0) bytes into one buffer, which the
// optimiser must assume is read afterwards.
void Consume(benchmark::State& state, const std::vector<uint8_t>& buffer, uint64_t total) {
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
  // The throughput figures assume full reads, so a short one must become an error instead of an
  // inflated speed.
  if (total != kLargeSize) state.SkipWithError("short read");
}

void BM_ReadEntryFileStream(benchmark::State& state) {
  // Called for its effect alone: the packs must exist and be mounted before the first Open.
  GetPacks();
  const auto piece = static_cast<uint64_t>(state.range(0));
  std::vector<uint8_t> buffer(piece);
  for (auto _ : state) {
    // A new stream per iteration starts at the beginning of the entry, and puts opening and
    // closing into the measured time. The fread benchmark does the same, whereas the pread one
    // opens its descriptor once, outside the loop.
    vrx::FileStream stream;
    if (stream.Open(kLargeName, vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    uint64_t total = 0;
    // The total is tested before reading, so a complete pass makes no extra call at the end of the
    // entry.
    for (uint64_t got; total < kLargeSize && (got = stream.Read(buffer.data(), piece)) > 0;) {
      total += got;
    }
    Consume(state, buffer, total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}

void BM_ReadEntryPread(benchmark::State& state) {
  Packs& packs = GetPacks();
  const auto piece = static_cast<uint64_t>(state.range(0));
  std::vector<uint8_t> buffer(piece);
  const int descriptor = open(tools::PackPath("large").c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    uint64_t total = 0;
    while (total < kLargeSize) {
      // The size is capped at what is left of the entry, since the descriptor covers the whole
      // archive and would read on past it. A partial read just advances the total; an error or end
      // of file leaves the loop and shows up as a short read.
      const ssize_t got = pread(descriptor, buffer.data(), std::min(piece, kLargeSize - total),
                                static_cast<off_t>(packs.largeOffset + total));
      if (got <= 0) break;
      total += static_cast<uint64_t>(got);
    }
    Consume(state, buffer, total);
  }
  close(descriptor);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}

void BM_ReadEntryFread(benchmark::State& state) {
  Packs& packs = GetPacks();
  const auto piece = static_cast<uint64_t>(state.range(0));
  std::vector<uint8_t> buffer(piece);
  std::vector<char> stdio(kStdioBuffer);
  for (auto _ : state) {
    std::FILE* file = std::fopen(tools::PackPath("large").c_str(), "rb");
    // setvbuf must come before any other operation on the stream, hence before the seek. The
    // buffer is declared outside the loop and so outlives each file that uses it.
    if (file == nullptr || std::setvbuf(file, stdio.data(), _IOFBF, stdio.size()) != 0 ||
        fseeko(file, static_cast<off_t>(packs.largeOffset), SEEK_SET) != 0) {
      state.SkipWithError("fopen failed");
      if (file != nullptr) std::fclose(file);
      break;
    }
    uint64_t total = 0;
    while (total < kLargeSize) {
      const size_t got = std::fread(buffer.data(), 1, std::min(piece, kLargeSize - total), file);
      if (got == 0) break;
      total += got;
    }
    std::fclose(file);
    Consume(state, buffer, total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeSize));
}

BENCHMARK(BM_FindEntry);
BENCHMARK(BM_HashMapFind);
// The piece sizes of every read benchmark.
void Pieces(benchmark::internal::Benchmark* benchmark) {
  // Every size divides the 16 MiB entry evenly: from 1,048,576 pieces of 16 bytes down to 16
  // pieces of 1 MiB.
  for (int64_t piece : {16, 256, 4 << 10, 64 << 10, 1 << 20}) benchmark->Arg(piece);
}

BENCHMARK(BM_ReadEntryFileStream)->Apply(Pieces);
BENCHMARK(BM_ReadEntryPread)->Apply(Pieces);
BENCHMARK(BM_ReadEntryFread)->Apply(Pieces);

}  // namespace

BENCHMARK_MAIN();
