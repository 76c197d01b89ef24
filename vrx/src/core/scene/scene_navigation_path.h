// SceneNavigationPath: the walkable space of a scene as nodes on a grid of square cells, stacked
// in layers, with the lookups, route searches and per-search obstacle and clearance marks that
// game code runs over it. A path is read-only once loaded (only the nodes' blocked bits change),
// so several threads may search it at once, each with a Context of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/collision/collision_primitives.h"
#include "core/file/stream/file_io_stream.h"
#include "core/scene/scene_paged_array.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class SceneDataStream;

class SceneNavigationPath {
 public:
  static constexpr uint32_t kVersion = 5;
  static constexpr uint64_t kHeaderSize = 68;
  static constexpr uint64_t kNodeRecordSize = 16;
  static constexpr uint64_t kLayerHeaderSize = 52;
  static constexpr uint64_t kRegionRecordSize = 32;
  static constexpr uint64_t kLinkRecordSize = 36;
  static constexpr uint64_t kNodesPerPage = 16384;
  static constexpr uint64_t kBytesPerPage = 262144;
  static constexpr uint64_t kOpenItemsPerPage = 32768;
  static constexpr uint64_t kEntriesPerPage = 1024;
  // Cell coordinates are 13 bits, so a grid is at most this many cells along each axis.
  static constexpr int32_t kMaxCells = 8192;
  static constexpr uint16_t kCellBits = 0x1FFF;
  static constexpr uint16_t kBlockedBits = 0x6000;
  static constexpr int kDirectionCount = 8;
  static constexpr uint8_t kMarkObstacle = 1;
  static constexpr uint8_t kMarkNarrow = 2;

  // One walkable point; the same 16 bytes in memory and in the block.
  struct Node {
    float height;
    uint32_t id;
    uint16_t x;  // bits 0-12: cell x
    uint16_t z;  // bits 0-12: cell z; bits 13-14: blocked
    uint8_t linkMask;       // direction i leads to the neighbouring cell's node in this layer
    uint8_t layerLinkMask;  // direction i is given by the layer-link table
    uint16_t layer;

    int32_t GetCellX() const { return x & kCellBits; }
    int32_t GetCellZ() const { return LoadZ() & kCellBits; }
    bool IsBlocked() const { return (LoadZ() & kBlockedBits) != 0; }
    // The z word is read atomically: the path's owner may change its blocked bits while
    // searches run.
    uint16_t LoadZ() const {
      return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(z)).load(std::memory_order_relaxed);
    }
  };
  static_assert(sizeof(Node) == 16);

  // An inclusive rectangle of cells with up to four sub-regions (-1 = none).
  struct QuadNode {
    int32_t minX;
    int32_t minZ;
    int32_t maxX;
    int32_t maxZ;
    int32_t child[4];
  };
  static_assert(sizeof(QuadNode) == 32);

  struct LayerLink {
    uint32_t nodeId;
    int32_t neighbour[8];  // node id per direction, -1 = none
  };
  static_assert(sizeof(LayerLink) == 36);

  struct Layer {
    uint32_t wordA = 0;  // kept from the block, not interpreted
    uint32_t wordB = 0;
    Array<int32_t> cells;     // w x d node ids, x-major; -1 = no node
    Array<QuadNode> regions;  // element 0 is the root
    vmath::Vector3 boundsMin;
    vmath::Vector3 boundsMax;
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t w = 0;
    int32_t d = 0;

    // The node id at grid cell (x, z), or -1 outside the layer's rectangle or at an empty cell.
    int32_t GetNodeId(int32_t x, int32_t z) const;
  };

  // An x-z rectangle in world units.
  struct Rect {
    float minX;
    float minZ;
    float maxX;
    float maxZ;
  };

  // The caller's state of one search: its end nodes and restrictions, and the working storage
  // that every walk reuses. One thread at a time; only `cancel` may be written by another.
  struct Context {
    struct Entry {
      int32_t parent = -1;
      const Node* node = nullptr;
      float cost = 0.0f;
    };
    struct OpenItem {
      int32_t entry;
      float priority;
    };
    // Kind 1: may a node marked narrow be used (true = usable)? Kind 0: asked for each node of a
    // found route from the start (true = the route ends here).
    struct CheckArg {
      int32_t kind;
      const SceneNavigationPath* path;
      const Node* node;
    };
    using Checker = std::function<bool(const CheckArg&)>;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Back to the empty state: no ends, no marks, no window, no checker; pages are kept.
    void Reset();

    const Node* start = nullptr;  // the node the search has to reach (the route begins here)
    const Node* goal = nullptr;   // the node the search starts from (the route ends here)
    PagedArray<uint8_t, kBytesPerPage> marks;  // by node id; count 0 = no marks
    PagedArray<OpenItem, kOpenItemsPerPage> openList;
    PagedArray<uint8_t, kBytesPerPage> visited;
    PagedArray<Entry, kEntriesPerPage> entries;
    Entry* result = nullptr;  // after a found route: follow parents from here to the goal
    Checker checker;
    std::atomic<uint8_t> cancel{0};
    // Inclusive window of cells that FindPath and FindNearestReachableNode may step into.
    int32_t minCellX = -1;
    int32_t minCellZ = -1;
    int32_t maxCellX = INT32_MAX;
    int32_t maxCellZ = INT32_MAX;
  };

  // FindPath results.
  static constexpr int32_t kPathNoEnds = -1;
  static constexpr int32_t kPathNone = 0;
  static constexpr int32_t kPathFound = 1;
  static constexpr int32_t kPathCut = 2;
  static constexpr int32_t kPathSameNode = 3;

  SceneNavigationPath();
  ~SceneNavigationPath() = default;
  SceneNavigationPath(const SceneNavigationPath&) = delete;
  SceneNavigationPath& operator=(const SceneNavigationPath&) = delete;

  // Finds the block of the owning actor (its type hash and id) in the scene's data stream and
  // loads it with LoadBlock; `outSize` (when given) gets the size of a block that was found.
  // False, with the path left as it was, when there is no such block or LoadBlock refuses it.
  bool Load(SceneDataStream& data, uint32_t typeHash, uint32_t id, uint32_t* outSize);
  // Reads a navigation block of `blockSize` bytes from the stream's position. Every count, index
  // and size is checked; a bad block is refused (false, with a log) and leaves the path empty.
  // A path that holds a block refuses another.
  bool LoadBlock(IOStream& stream, uint64_t blockSize);

  // Lookups; none allocates. A negative tolerance means the default one.
  const Node* FindNode(int32_t x, float y, int32_t z, float tolerance) const;
  bool HasNode(int32_t x, float y, int32_t z, float tolerance) const;
  const Node* FindNearestNode(const vmath::Vector3& position, float tolerance) const;
  // The neighbour in direction 0-7, or null. A cross-layer bit without a usable link record logs.
  const Node* FindLayerNodeConnection(const Node& node, int direction) const;

  const Node* GetNode(uint32_t id) const { return id < nodes_.GetCount() ? &nodes_[id] : nullptr; }
  uint64_t GetNodeCount() const { return nodes_.GetCount(); }
  uint64_t GetLayerCount() const { return layers_.GetCount(); }
  const Layer& GetLayer(uint64_t index) const { return layers_[index]; }
  uint64_t GetLayerLinkCount() const { return layerLinks_.GetCount(); }
  int32_t GetWidth() const { return width_; }
  int32_t GetDepth() const { return depth_; }
  const vmath::Vector3& GetBoundsMin() const { return boundsMin_; }
  const vmath::Vector3& GetBoundsMax() const { return boundsMax_; }
  const float* GetHeaderExtra() const { return headerExtra_; }
  float GetCellSize() const { return cellSize_; }
  float GetDefaultTolerance() const { return defaultTolerance_; }
  float GetStepCost(int direction) const { return stepCosts_[direction & 7]; }
  vmath::Vector3 GetNodePosition(const Node& node) const;
  // The nearest grid point (halfway goes to the lower one); far-off or non-numeric positions give
  // cells outside every grid.
  int32_t GetCellX(float worldX) const;
  int32_t GetCellZ(float worldZ) const;
  // The square of a cell, half a cell around its grid point.
  Rect GetCellRect(int32_t x, int32_t z) const;

  // Sets or clears the blocked bits of a node; searches running meanwhile see either state.
  void SetNodeBlocked(uint32_t id, bool blocked);
  // The same for every node.
  void SetAllNodesBlocked(bool blocked);

  // Route search. The path is only read; the context is written.
  int32_t FindPath(Context& context, float maxDistance) const;
  const Node* FindNearestReachableNode(const vmath::Vector3& position, Context& context, float tolerance) const;
  const Node* FindNearestNodeInCircle(const vmath::Vector3& centre, float radius, const vmath::Vector3& target,
                                      Context& context) const;
  // Visits, depth first, every node reachable from `start` without passing a node the visitor
  // answered true for. An empty visitor visits nothing. Returns 0.
  int32_t VisitFromNode(const Node* start, Context& context,
                        const std::function<bool(const Node*)>& visitor) const;
  bool IsLineWalkable(const Node* from, const Node* to, const Context* context) const;
  void SmoothPath(Context& context) const;
  static bool CircleOverlapsRect(const Rect& rect, float x, float z, float radius);
  // Appends {parent, node, parent's cost + step cost}; returns its index, or -1 without memory.
  static int32_t AddEntry(int32_t parent, Context& context, const Node* node, float stepCost);

  // Obstacle and clearance marks, kept in the context. ClearMarks returns the pages it rewrote.
  uint64_t ClearMarks(Context& context) const;
  void MarkNodesInRadius(Context& context, const vmath::Vector3& centre, float radius) const;
  // Obstacle marks for the nodes whose half-cell sphere touches the shape, scanning the cells
  // around the bounding sphere of `bounds` (computed from the shape when null).
  void MarkNodesInOBB(Context& context, const collision::OBB& box, const collision::AABB* bounds) const;
  void MarkNodesInCapsule(Context& context, const collision::Capsule& capsule, const collision::AABB* bounds) const;
  void MarkNodesInCylinder(Context& context, const collision::Cylinder& cylinder,
                           const collision::AABB* bounds) const;
  void MarkNodesInRange(Context& context, float radius) const;
  bool IsNearBlocked(const Context& context, const Node& node, float radius) const;
  // The node's mark byte in the context; 0 when the context has no marks.
  static uint8_t GetMark(const Context& context, const Node& node);

 private:
  struct CellRange {
    int32_t minX;
    int32_t minZ;
    int32_t maxX;
    int32_t maxZ;
  };

  bool ReadBlock(IOStream& stream, uint64_t blockSize, const char** reason);
  bool ReadLayer(IOStream& stream, uint64_t* remaining, Layer& layer, const char** reason);
  void Clear();
  const Node* NodeOfLayer(const Layer& layer, int32_t x, int32_t z) const;
  int32_t FindRegion(const Layer& layer, int32_t x, int32_t z) const;
  // Cells within ceil(radius / cell size) of (x, z) on the grid; empty when minX > maxX.
  CellRange RangeAround(int32_t x, int32_t z, float radius) const;
  // Whether an obstacle covers the node found at cell (x, z); `shape` is the obstacle.
  using ObstacleTest = bool (*)(const SceneNavigationPath& path, const Node& node, int32_t x, int32_t z,
                                const void* shape);
  // Sets the obstacle mark of every node, in every layer, of the cells around `centre` (its cell
  // clamped to the grid) within `radius` that `covers` accepts.
  void MarkObstacles(Context& context, const vmath::Vector3& centre, float radius, ObstacleTest covers,
                     const void* shape) const;
  // The same around the bounding sphere of the shape's box.
  void MarkObstaclesInBounds(Context& context, const collision::AABB& bounds, ObstacleTest covers,
                             const void* shape) const;
  bool OwnsNode(const Node* node) const { return node != nullptr && GetNode(node->id) == node; }
  bool IsUsable(const Context& context, const Node& node) const;
  // Entry 0 = {-1, node, 0}, every visited byte 0 and the open list holding entry 0. False
  // without memory.
  bool StartWalk(Context& context, const Node* node) const;
  // Appends the entry of `node` reached from `parent` in `direction` and queues it: in priority
  // order with `distance` plus its cost when `ordered`, else last in, first out. False without
  // memory.
  bool Enqueue(Context& context, int32_t parent, const Node* node, int direction, float distance, bool ordered) const;
  // Sizes the marks to the node count, zeroing them when the count changes. False without memory.
  bool SizeMarks(Context& context) const;
  // Whether one of the node's eight connections is the target.
  bool LinksTo(const Node& node, const Node& target) const;

  PagedArray<Node, kNodesPerPage> nodes_;
  Array<Layer> layers_;
  Array<LayerLink> layerLinks_;
  int32_t width_ = 0;
  int32_t depth_ = 0;
  vmath::Vector3 boundsMin_;
  vmath::Vector3 boundsMax_;
  float stepCosts_[8] = {};
  float headerExtra_[3] = {};
  float cellSize_ = 0.0f;
  float defaultTolerance_ = 0.0f;
  bool loaded_ = false;
};

}  // namespace vrx
