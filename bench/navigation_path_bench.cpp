// Route search on a 256 x 256 navigation grid scattered with square obstacles (holes), corner to
// corner: SceneNavigationPath::FindPath (best-first search towards the start, then straightening)
// beside a plain A* over the same graph (the path's own links, Euclidean step costs and
// heuristic, a binary heap), written here as the reference. Both reuse their working storage
// between runs, as the route-search threads reuse their contexts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/scene/scene_navigation_path.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using vrx::SceneNavigationPath;
using Node = SceneNavigationPath::Node;

// Builds one seeded obstacle grid, writes it out as a block, loads that into a SceneNavigationPath
// and times two searches between the same pair of corner nodes. The fixture is a function-local
// static: the first benchmark to ask for it builds it, before its timed loop, and the other reuses
// it. PlainAStar copies links and positions out of the path when constructed, so its timed
// searches run on its own arrays. Each benchmark reports route_nodes, which puts the two routes
// side by side.
constexpr int32_t kSize = 256;

// Obstacles of 3 to 10 cells square at pseudo-random places, kept clear of the two corners.
tools::nav::Grid ObstacleGrid() {
  tools::nav::Grid grid = tools::nav::FlatGrid(kSize, kSize);
  // The seed is fixed, so each run searches the same grid. The three draws per obstacle must keep
  // their order (side, x, z), or the layout changes.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (int i = 0; i < 700; ++i) {
    const int32_t side = 3 + static_cast<int32_t>(next(8));
    // The draw stops one short of the last position that fits: a side of 10 gives x0 up to 245 and
    // cells up to 254. Row and column 255 therefore stay free of holes.
    const int32_t x0 = static_cast<int32_t>(next(kSize - side));
    const int32_t z0 = static_cast<int32_t>(next(kSize - side));
    for (int32_t x = x0; x < x0 + side; ++x) {
      for (int32_t z = z0; z < z0 + side; ++z) {
        if ((x < 4 && z < 4) || (x >= kSize - 4 && z >= kSize - 4)) continue;
        grid.At(0, x, z) = tools::nav::Grid::kHole;
      }
    }
  }
  return grid;
}

struct Fixture {
  Fixture() {
    bytes = tools::nav::WriteBlock(tools::nav::BuildBlock(ObstacleGrid()));
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
    // The result is only recorded here; the benchmarks check it and both node pointers, and skip
    // themselves if the setup failed.
    loaded = path.LoadBlock(stream, bytes.size());
    start = path.FindNode(0, 0.0f, 0, 0.1f);
    goal = path.FindNode(kSize - 1, 0.0f, kSize - 1, 0.1f);
  }
  // Declared before the path, so the buffer outlives it on destruction.
  std::vector<uint8_t> bytes;
  SceneNavigationPath path;
  bool loaded = false;
  const Node* start = nullptr;
  const Node* goal = nullptr;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The reference: textbook A* over the path's links, read once into plain arrays.
class PlainAStar {
 public:
  explicit PlainAStar(const SceneNavigationPath& path) {
    // Node ids serve directly as indices into all the arrays, so they have to run from 0 to count
    // - 1.
    const uint64_t count = path.GetNodeCount();
    links_.resize(count);
    positions_.resize(count);
    for (uint32_t id = 0; id < count; ++id) {
      const Node& node = *path.GetNode(id);
      positions_[id] = path.GetNodePosition(node);
      for (int direction = 0; direction < 8; ++direction) {
        const Node* next = path.FindLayerNodeConnection(node, direction);
        // -1 marks a direction without a neighbour; Find skips negative links.
        links_[id][static_cast<size_t>(direction)] = next == nullptr ? -1 : static_cast<int32_t>(next->id);
      }
    }
    cost_.resize(count);
    parent_.resize(count);
    closed_.resize(count);
  }

  // The number of nodes on the route from `from` to `to`, 0 when there is none.
  size_t Find(uint32_t from, uint32_t to) {
    // parent_ needs no reset: it is read only along nodes reached in this search, and those had it
    // written together with their cost.
    std::fill(cost_.begin(), cost_.end(), INFINITY);
    std::fill(closed_.begin(), closed_.end(), 0);
    using Item = std::pair<float, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    cost_[from] = 0.0f;
    parent_[from] = -1;
    open.push({Distance(from, to), from});
    while (!open.empty()) {
      const uint32_t node = open.top().second;
      open.pop();
      // The heap cannot lower a key, so a node is pushed again whenever a cheaper way to it turns
      // up. If it was queued at 10 and then at 8, the 8 is popped first and closes it, and the
      // stale 10 is dropped here.
      if (closed_[node] != 0) continue;
      // Tested on popping, not on pushing. The straight-line estimate never exceeds the remaining
      // sum of step lengths, so, rounding aside, the cost is final only at this point.
      if (node == to) {
        size_t length = 0;
        // Both ends are counted, the start being the node whose parent is -1. A search from a node
        // to itself gives 1, which leaves 0 free to mean no route.
        for (int32_t at = static_cast<int32_t>(node); at >= 0; at = parent_[static_cast<size_t>(at)]) ++length;
        return length;
      }
      closed_[node] = 1;
      for (int32_t next : links_[node]) {
        if (next < 0 || closed_[static_cast<size_t>(next)] != 0) continue;
        const float cost = cost_[node] + Distance(node, static_cast<uint32_t>(next));
        if (cost >= cost_[static_cast<size_t>(next)]) continue;
        cost_[static_cast<size_t>(next)] = cost;
        parent_[static_cast<size_t>(next)] = static_cast<int32_t>(node);
        open.push({cost + Distance(static_cast<uint32_t>(next), to), static_cast<uint32_t>(next)});
      }
    }
    return 0;
  }

 private:
  float Distance(uint32_t a, uint32_t b) const { return vmath::Length(positions_[a] - positions_[b]); }

  std::vector<std::array<int32_t, 8>> links_;
  std::vector<vmath::Vector3> positions_;
  std::vector<float> cost_;
  std::vector<int32_t> parent_;
  std::vector<uint8_t> closed_;
};

void BM_FindPath(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.loaded || fixture.start == nullptr || fixture.goal == nullptr) {
    state.SkipWithError("the grid did not load");
    return;
  }
  SceneNavigationPath::Context context;
  size_t routeLength = 0;
  for (auto _ : state) {
    context.start = fixture.start;
    context.goal = fixture.goal;
    const int32_t result = fixture.path.FindPath(context, 0.0f);
    if (result != SceneNavigationPath::kPathFound) state.SkipWithError("no route");
    routeLength = 0;
    // Parents are indices into the context's entries, and a negative one ends the chain. The walk
    // is part of the timed work, as the counting in PlainAStar::Find is.
    for (const auto* entry = context.result; entry != nullptr;
         entry = entry->parent < 0 ? nullptr : &context.entries[static_cast<uint64_t>(entry->parent)]) {
      ++routeLength;
    }
    benchmark::DoNotOptimize(context.result);
  }
  state.counters["route_nodes"] = static_cast<double>(routeLength);
  state.counters["entries"] = static_cast<double>(context.entries.GetCount());
}

void BM_PlainAStar(benchmark::State& state) {
  Fixture& fixture = Shared();
  if (!fixture.loaded || fixture.start == nullptr || fixture.goal == nullptr) {
    state.SkipWithError("the grid did not load");
    return;
  }
  // Constructed ahead of the loop, which keeps copying the graph out of the measurement.
  PlainAStar search(fixture.path);
  size_t routeLength = 0;
  for (auto _ : state) {
    routeLength = search.Find(fixture.start->id, fixture.goal->id);
    if (routeLength == 0) state.SkipWithError("no route");
    benchmark::DoNotOptimize(routeLength);
  }
  state.counters["route_nodes"] = static_cast<double>(routeLength);
}

BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAStar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
