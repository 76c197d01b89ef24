// JSON text: reading the same 10 MB document (scene-like actors with names, numbers, nested
// objects and arrays) into a value tree and freeing it, with the engine's reader and with
// RapidJSON's DOM parse.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file/json_text_parser.h"
#include "core/file/json_text_value.h"

namespace {

constexpr size_t kDocumentSize = 10u << 20;

// A fixed pseudo-random document, so that every run reads the same bytes.
const std::string& Document() {
  static const std::string text = [] {
    std::string out = "{\"version\": 3, \"actors\": [\n";
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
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
          (next() % 200000) / 100.0 - 1000.0, (next() % 20000) / 100.0, (next() % 200000) / 100.0 - 1000.0,
          (next() % 6283) / 1000.0, (next() % 6283) / 1000.0, (next() % 6283) / 1000.0,
          (next() % 400) / 100.0, next() % 10000, next() % 16, next() % 1000, next() % 1000,
          next() % 1000, next() % 1000);
      out.append(buffer, static_cast<size_t>(length));
    }
    out += "\n]}\n";
    return out;
  }();
  return text;
}

void BM_EngineParse(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    // As a document loads it: the tree in an arena, freed with it.
    vrx::JSONTextArena arena;
    vrx::JSONTextValue* root = vrx::ParseJSONText(text.c_str(), {}, &arena);
    if (root == nullptr) {
      state.SkipWithError("the engine's reader refused the document");
      return;
    }
    benchmark::DoNotOptimize(root);
    vrx::FreeJSONTextValue(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineParse)->Unit(benchmark::kMillisecond);

void BM_RapidJSONParse(benchmark::State& state) {
  const std::string& text = Document();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError()) {
      state.SkipWithError("RapidJSON refused the document");
      return;
    }
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJSONParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
