// JSON text: reading a 10 MB document into a value tree and dropping it, with the engine's reader
// and with RapidJSON's DOM parse, side by side. Three documents: the shipped scene-like one
// (actors with names, short numbers, nested objects and arrays), one of reals with ten
// significant digits (some with exponents), and one of deep chains of small objects full of
// short strings. Each runs twice:
// - Fresh: glibc's default thresholds, and the C heap gives its free memory back to the system
//   after every document (untimed malloc_trim), so each parse pays for faulting in the pages of
//   its tree, as a first load does. The engine reads into a new arena; EngineReusedArena shows
//   a document that reads into the chunks its last tree left.
// - Warm: the C heap keeps its memory, and the engine reuses its arena, so only the parsers' own
//   work is measured.
// "faults" counts the page faults of one parse. Run with repetitions and read the medians: the
// ratio is Engine/<doc>/<heap> over RapidJSON/<doc>/<heap>, e.g.
//   json_parse_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file/json/json_text_parser.h"
#include "core/file/json/json_text_value.h"

namespace {

constexpr size_t kDocumentSize = 10u << 20;

// A fixed pseudo-random sequence, so that every run reads the same bytes.
class Sequence {
 public:
  uint32_t Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }

 private:
  uint32_t seed_ = 12345;
};

std::string ShippedDocument() {
  std::string out = "{\"version\": 3, \"actors\": [\n";
  Sequence random;
  auto next = [&random] { return random.Next(); };
  char buffer[512];
  for (uint32_t i = 0; out.size() < kDocumentSize; ++i) {
    const int length = std::snprintf(
        buffer, sizeof(buffer),
        "%s{\"name\": \"actor_%u\", \"type\": \"Model\", \"id\": %u, \"visible\": %s, "
        "\"position\": {\"x\": %.3f, \"y\": %.3f, \"z\": %.3f}, "
        "\"rotation\": [%.4f, %.4f, %.4f], \"scale\": %.2f, "
        "\"model\": \"model/chr%04u.mdl\", \"tags\": [\"field\", \"npc\\tgroup%u\"], "
        "\"params\": [%u, %u, %u, -%u], \"note\": null}",
        i == 0 ? "  " : ",\n  ", i, next() % 100000, (next() & 1) ? "true" : "false",
        (next() % 200000) / 100.0 - 1000.0, (next() % 20000) / 100.0,
        (next() % 200000) / 100.0 - 1000.0, (next() % 6283) / 1000.0, (next() % 6283) / 1000.0,
        (next() % 6283) / 1000.0, (next() % 400) / 100.0, next() % 10000, next() % 16,
        next() % 1000, next() % 1000, next() % 1000, next() % 1000);
    out.append(buffer, static_cast<size_t>(length));
  }
  out += "\n]}\n";
  return out;
}

// Meshes of reals printed with ten significant digits: mostly plain decimals, with exponents
// for the small and the large ones.
std::string LongDecimalDocument() {
  Sequence random;
  auto real = [&random] {
    const double unit = static_cast<double>(random.Next()) / (1u << 24);  // [0, 1)
    static constexpr double kScales[] = {1e-7, 1e-3, 1, 1, 1, 10, 1000, 1e12};
    const double value = unit * kScales[random.Next() % 8];
    return (random.Next() & 1) != 0 ? -value : value;
  };
  std::string out = "{\"version\": 3, \"meshes\": [\n";
  char buffer[64];
  for (uint32_t i = 0; out.size() < kDocumentSize; ++i) {
    out += i == 0 ? "  " : ",\n  ";
    std::snprintf(buffer, sizeof(buffer), "{\"name\": \"mesh_%u\", \"vertices\": [", i);
    out += buffer;
    for (int v = 0; v < 48; ++v) {
      std::snprintf(buffer, sizeof(buffer), "%s%.10g", v == 0 ? "" : ", ", real());
      out += buffer;
    }
    std::snprintf(buffer, sizeof(buffer), "], \"radius\": %.10g}", real());
    out += buffer;
  }
  out += "\n]}\n";
  return out;
}

// Chains of 200 objects, each holding a few short strings and the next object.
std::string DeepShortStringDocument() {
  constexpr int kDepth = 200;
  static const char* const kWords[] = {"a", "bc", "def", "g", "hi", "jkl", "m", "no"};
  Sequence random;
  std::string out = "[\n";
  for (uint32_t i = 0; out.size() < kDocumentSize; ++i) {
    out += i == 0 ? "" : ",\n";
    for (int level = 0; level < kDepth; ++level) {
      out += "{\"k\": \"";
      out += kWords[random.Next() % 8];
      out += "\", \"t\": [\"";
      out += kWords[random.Next() % 8];
      out += "\", \"";
      out += kWords[random.Next() % 8];
      out += "\"], \"c\": ";
    }
    out += "\"end\"";
    out.append(kDepth, '}');
  }
  out += "\n]\n";
  return out;
}

enum Document { kShipped, kLongDecimals, kDeepShortStrings, kDocumentCount };
const char* const kDocumentNames[] = {"Shipped", "LongDecimals", "DeepShortStrings"};

const std::string& Text(int document) {
  static const std::string texts[] = {ShippedDocument(), LongDecimalDocument(),
                                      DeepShortStringDocument()};
  return texts[document];
}

enum Heap { kFresh, kWarm };

// The C heap's policy for the benchmark that follows; glibc's default thresholds when fresh.
void SetHeap(Heap heap) {
  const bool warm = heap == kWarm;
  mallopt(M_TRIM_THRESHOLD, warm ? 1 << 30 : 128 << 10);
  mallopt(M_MMAP_THRESHOLD, warm ? 32 << 20 : 128 << 10);
  malloc_trim(0);
}

// Page faults of the process so far: what a fresh parse pays the system for.
int64_t PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Ends an iteration: a fresh heap hands its free pages back, outside the timed part.
void EndIteration(benchmark::State& state, Heap heap) {
  if (heap != kFresh) return;
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

// Reports the text's bytes and the page faults per document.
void Report(benchmark::State& state, size_t textSize, int64_t faults) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textSize));
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults),
                                                benchmark::Counter::kAvgIterations);
}

// Reads a document into a new arena, as a document's first load does, and drops the tree with
// the arena.
struct EngineParser {
  static constexpr const char* kName = "the engine's reader";

  bool Parse(const std::string& text) {
    vrx::JSONTextArena arena;
    const vrx::JSONTextValue* root = vrx::ParseJSONText(text.c_str(), {}, &arena);
    benchmark::DoNotOptimize(root);
    return root != nullptr;
  }
};

// Reads every document into the same arena, as a document that is cleared and loaded again
// does: the chunks of the last tree take the next one.
struct EngineReusingParser {
  static constexpr const char* kName = "the engine's reader";

  bool Parse(const std::string& text) {
    arena.Reset();
    const vrx::JSONTextValue* root = vrx::ParseJSONText(text.c_str(), {}, &arena);
    benchmark::DoNotOptimize(root);
    return root != nullptr;
  }

  vrx::JSONTextArena arena;
};

struct RapidJSONParser {
  static constexpr const char* kName = "RapidJSON";

  bool Parse(const std::string& text) {
    rapidjson::Document tree;
    tree.Parse(text.c_str());
    benchmark::DoNotOptimize(tree);
    return !tree.HasParseError();
  }
};

template <typename Parser>
void Run(benchmark::State& state, int document, Heap heap) {
  const std::string& text = Text(document);
  Parser parser;
  SetHeap(heap);
  // The heap, and a parser that keeps its memory, have held one such tree before the timing
  // starts; a fresh heap gives its part back.
  bool ok = parser.Parse(text);
  if (heap == kFresh) malloc_trim(0);
  int64_t faults = 0;
  for (auto _ : state) {
    const int64_t before = PageFaults();
    if (!ok || !parser.Parse(text)) {
      state.SkipWithError((std::string(Parser::kName) + " refused the document").c_str());
      return;
    }
    faults += PageFaults() - before;
    EndIteration(state, heap);
  }
  Report(state, text.size(), faults);
}

}  // namespace

int main(int argc, char** argv) {
  // Engine/<document>/<heap> over RapidJSON/<document>/<heap> is the ratio. With a warm heap the
  // engine reads into a reused arena; with a fresh one into a new arena, and
  // EngineReusedArena/<document>/Fresh shows what keeping the arena saves there.
  for (int document = 0; document < kDocumentCount; ++document) {
    const std::string name = std::string("/") + kDocumentNames[document];
    auto add = [document](const std::string& title, auto run, Heap heap) {
      benchmark::RegisterBenchmark(title.c_str(), run, document, heap)
          ->Unit(benchmark::kMillisecond);
    };
    add("Engine" + name + "/Fresh", Run<EngineParser>, kFresh);
    add("EngineReusedArena" + name + "/Fresh", Run<EngineReusingParser>, kFresh);
    add("RapidJSON" + name + "/Fresh", Run<RapidJSONParser>, kFresh);
    add("Engine" + name + "/Warm", Run<EngineReusingParser>, kWarm);
    add("RapidJSON" + name + "/Warm", Run<RapidJSONParser>, kWarm);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
