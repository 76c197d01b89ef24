// The navigation block reader over random blocks (the whole input is the block), then the lookups,
// a route search, the reachability walk and the marks over what loaded. A refused block leaves an
// empty path; a loaded one answers every query inside its own tables. fuzz/make_seeds.cpp writes
// the seeds with tools/navigation_writer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/scene/scene_navigation_path.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using vrx::SceneNavigationPath;
using Node = SceneNavigationPath::Node;

// Searches and marks walk every node; larger paths get the lookups only, so that each input stays
// quick.
constexpr uint64_t kMaxSearchedNodes = 4096;

bool Owned(const SceneNavigationPath& path, const Node* node) {
  return node != nullptr && path.GetNode(node->id) == node;
}

void CheckLookups(const SceneNavigationPath& path) {
  const int32_t width = path.GetWidth();
  const int32_t depth = path.GetDepth();
  const uint64_t count = path.GetNodeCount();
  const uint64_t step = count / 64 + 1;
  for (uint64_t id = 0; id < count; id += step) {
    const Node& node = *path.GetNode(static_cast<uint32_t>(id));
    Require(node.id == id && node.layer < path.GetLayerCount());
    for (int direction = 0; direction < 8; ++direction) {
      const Node* next = path.FindLayerNodeConnection(node, direction);
      Require(next == nullptr || Owned(path, next));
    }
    const Node* found = path.FindNode(node.GetCellX(), node.height, node.GetCellZ(), 0.25f);
    // The cell tables need not agree with the cells the nodes name; the answer is one of the
    // path's nodes within the tolerance either way.
    Require(found == nullptr || (Owned(path, found) && std::fabs(found->height - node.height) <= 0.25f));
    const Node* nearest = path.FindNearestNode(path.GetNodePosition(node), -1.0f);
    Require(nearest == nullptr || Owned(path, nearest));
  }
  // Corners and just outside the grid.
  const int32_t xs[] = {-1, 0, width / 2, width - 1, width};
  const int32_t zs[] = {-1, 0, depth / 2, depth - 1, depth};
  for (int32_t x : xs) {
    for (int32_t z : zs) {
      const Node* found = path.FindNode(x, 0.0f, z, 1e30f);
      Require(found == nullptr || (x >= 0 && z >= 0 && x < width && z < depth && Owned(path, found)));
      Require(path.HasNode(x, 0.0f, z, 1e30f) == (found != nullptr));
    }
  }
}

void CheckSearches(const SceneNavigationPath& path) {
  const uint64_t count = path.GetNodeCount();
  if (count == 0 || count > kMaxSearchedNodes) return;
  SceneNavigationPath::Context context;
  context.start = path.GetNode(0);
  context.goal = path.GetNode(static_cast<uint32_t>(count - 1));
  const int32_t result = path.FindPath(context, count % 2 == 0 ? 0.0f : 4.0f);
  Require(result >= SceneNavigationPath::kPathNone && result <= SceneNavigationPath::kPathSameNode);
  if (result == SceneNavigationPath::kPathFound || result == SceneNavigationPath::kPathCut) {
    Require(context.result != nullptr && context.result->node == context.start);
    uint64_t length = 0;
    for (const auto* entry = context.result; entry != nullptr;
         entry = entry->parent < 0 ? nullptr : &context.entries[static_cast<uint64_t>(entry->parent)]) {
      Require(Owned(path, entry->node) && ++length <= count);
    }
  }
  uint64_t visits = 0;
  path.VisitFromNode(context.start, context, [&](const Node* node) {
    Require(Owned(path, node));
    return ++visits > count;
  });
  Require(visits <= count);

  path.ClearMarks(context);
  path.MarkNodesInRadius(context, path.GetNodePosition(*context.goal), path.GetCellSize() * 1.5f);
  path.MarkNodesInRange(context, path.GetCellSize());
  const Node* reachable = path.FindNearestReachableNode(path.GetNodePosition(*context.goal), context, -1.0f);
  Require(reachable == nullptr || (Owned(path, reachable) && SceneNavigationPath::GetMark(context, *reachable) == 0));
  const Node* inCircle = path.FindNearestNodeInCircle(path.GetNodePosition(*context.start), path.GetCellSize() * 3.0f,
                                                      path.GetNodePosition(*context.goal), context);
  Require(inCircle == nullptr || Owned(path, inCircle));
  context.checker = [](const SceneNavigationPath::Context::CheckArg& arg) { return arg.kind == 1; };
  Require(path.FindPath(context, 0.0f) <= SceneNavigationPath::kPathSameNode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);  // exactly the block's bytes
  vrx::MemoryStream stream(block.data(), block.size());
  Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
  SceneNavigationPath path;
  if (!path.LoadBlock(stream, block.size())) {
    Require(path.GetNodeCount() == 0 && path.GetLayerCount() == 0 && path.GetLayerLinkCount() == 0);
    return 0;
  }
  Require(stream.Tell() <= block.size());
  CheckLookups(path);
  CheckSearches(path);
  return 0;
}
