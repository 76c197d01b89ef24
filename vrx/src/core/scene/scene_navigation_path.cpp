// The navigation path's data: reading and checking its block, and the node lookups.
#include "core/scene/scene_navigation_path.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/scene/scene_data_stream.h"
#include "core/templates/vrx_sorted.h"

namespace vrx {

namespace {

// Cell steps of the eight directions (the bit numbers of the link masks).
constexpr int32_t kStepX[8] = {0, 0, -1, 1, -1, -1, 1, 1};
// Read together with kStepX: directions 0 to 3 are the straight steps, 4 to 7 the diagonals, so
// direction 5 is the step (-1, +1). Reordering either table would change what the stored masks
// mean.
constexpr int32_t kStepZ[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

// Deeper region trees than this are refused: a quad-tree over 8192 cells needs 14 levels, and the
// region search recurses once per level.
constexpr uint8_t kMaxRegionDepth = 64;

// Truncation to an integer, saturated, with NaN far below every grid.
int32_t TruncateToInt(float value) {
  // NaN is the one value unequal to itself. It has to be caught first, since both range tests
  // below are false for it and the cast of NaN or of an out-of-range value is undefined.
  if (!(value == value)) return INT32_MIN;
  if (value >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

// Reads exactly `size` bytes of the block, counting them off what remains of it.
bool ReadExact(IOStream& stream, void* buffer, uint64_t size, uint64_t* remaining) {
  // Tested before reading, so that the subtraction cannot wrap and no read runs past the block's
  // end.
  if (size > *remaining) return false;
  // A size of zero succeeds without touching the stream, as for a block without links.
  if (size != 0 && stream.Read(buffer, size) != size) return false;
  *remaining -= size;
  return true;
}

template <typename T>
T LoadValue(const uint8_t* bytes) {
  T value;
  // Copying the bytes avoids reading a T through a pointer that may not be aligned for it.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void LoadVector(const uint8_t* bytes, vmath::Vector3& out) {
  out = vmath::Vector3(LoadValue<float>(bytes), LoadValue<float>(bytes + 4), LoadValue<float>(bytes + 8));
}

}  // namespace

// Cells are stored column by column, all z of one x together. With x0 = 10, z0 = 4, w = 3 and d =
// 5, cell (11, 6) gives dx = 1, dz = 2 and index 1 * 5 + 2 = 7. The result is -1 outside the
// rectangle, the same value an empty cell holds.
int32_t SceneNavigationPath::Layer::GetNodeId(int32_t x, int32_t z) const {
  // Taken in 64 bits, because the difference of two int32_t values can overflow 32.
  const int64_t dx = int64_t{x} - x0;
  const int64_t dz = int64_t{z} - z0;
  if (dx < 0 || dz < 0 || dx >= w || dz >= d) return -1;
  return cells[static_cast<uint64_t>(dx * d + dz)];
}

SceneNavigationPath::SceneNavigationPath()
    : boundsMin_(FLT_MAX, FLT_MAX, FLT_MAX), boundsMax_(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

// Run after a failed read, so that lookups find no nodes instead of half-read data. The bounds go
// back to minimum above maximum, which marks an empty box.
void SceneNavigationPath::Clear() {
  nodes_.Resize(0);
  layers_.Clear();
  layerLinks_.Clear();
  width_ = 0;
  depth_ = 0;
  boundsMin_ = vmath::Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
  boundsMax_ = vmath::Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  std::memset(headerExtra_, 0, sizeof headerExtra_);
  cellSize_ = 0.0f;
  defaultTolerance_ = 0.0f;
}

bool SceneNavigationPath::Load(SceneDataStream& data, uint32_t typeHash, uint32_t id, uint32_t* outSize) {
  uint32_t size = 0;
  if (!data.FindBlock(typeHash, id, &size) || data.GetStream() == nullptr) return false;
  // Reported before the block is parsed, so the size can be set even when the load then fails.
  if (outSize != nullptr) *outSize = size;
  return LoadBlock(*data.GetStream(), size);
}

bool SceneNavigationPath::LoadBlock(IOStream& stream, uint64_t blockSize) {
  // An object loads once. A second call leaves the loaded data as it is, while a failed first load
  // is cleared and may be tried again.
  if (loaded_) {
    VRX_LOG(3, "SceneNavigationPath::Load failed (%s)", "already loaded");
    return false;
  }
  const char* reason = "";
  if (!ReadBlock(stream, blockSize, &reason)) {
    Clear();
    VRX_LOG(3, "SceneNavigationPath::Load failed (%s)", reason);
    return false;
  }
  loaded_ = true;
  return true;
}

// `reason` is set ahead of each step, so that a plain false return already carries its cause. The
// sections come in a fixed order: header, nodes, layers, links. The nodes must be sized before the
// layers are read, because ReadLayer checks cell ids against their count.
bool SceneNavigationPath::ReadBlock(IOStream& stream, uint64_t blockSize, const char** reason) {
  uint64_t remaining = blockSize;
  uint8_t header[kHeaderSize];
  *reason = "block too short";
  if (!ReadExact(stream, header, kHeaderSize, &remaining)) return false;
  *reason = "version";
  if (LoadValue<uint32_t>(header) != kVersion) return false;
  const uint64_t nodeCount = LoadValue<uint32_t>(header + 4);
  const int32_t width = LoadValue<int32_t>(header + 8);
  const int32_t depth = LoadValue<int32_t>(header + 12);
  const uint64_t layerCount = LoadValue<uint32_t>(header + 16);
  const uint64_t linkCount = LoadValue<uint32_t>(header + 20);
  const float tolerance = LoadValue<float>(header + 24);
  const float cellSize = LoadValue<float>(header + 28);
  *reason = "grid size";
  if (width < 0 || depth < 0 || width > kMaxCells || depth > kMaxCells) return false;
  *reason = "cell size";
  // The negated test refuses NaN as well, which compares false with everything. Zero must not pass
  // either, since GetCellX and RangeAround divide by the cell size.
  if (!(cellSize > 0.0f) || std::isinf(cellSize)) return false;
  // Every section has at least its fixed records; checked first so that no count asks for more
  // memory than the block could fill.
  *reason = "counts exceed the block";
  // The counts were widened to 64 bits when read, so these products are not cut to 32.
  const uint64_t fixedBytes = nodeCount * kNodeRecordSize + layerCount * kLayerHeaderSize + linkCount * kLinkRecordSize;
  if (fixedBytes > remaining) return false;

  // Members change from here on; any later failure relies on LoadBlock calling Clear.
  width_ = width;
  depth_ = depth;
  cellSize_ = cellSize;
  defaultTolerance_ = tolerance;
  LoadVector(header + 32, boundsMin_);
  LoadVector(header + 44, boundsMax_);
  std::memcpy(headerExtra_, header + 56, sizeof headerExtra_);

  *reason = "out of memory";
  if (!nodes_.Resize(nodeCount)) return false;
  // Nodes are stored in pages, each filled by one read, the last one possibly in part: 1000 nodes
  // at, say, 256 a page would take reads of 256, 256, 256 and 232.
  for (uint64_t page = 0; page * kNodesPerPage < nodeCount; ++page) {
    const uint64_t first = page * kNodesPerPage;
    const uint64_t count = Min64(static_cast<int64_t>(kNodesPerPage), static_cast<int64_t>(nodeCount - first));
    // The records are read straight into Node objects, so the layout of Node has to equal the
    // record in the block. The same holds for QuadNode and LayerLink.
    Node* records = nodes_.GetPageData(page);
    *reason = "nodes cut short";
    if (!ReadExact(stream, records, count * kNodeRecordSize, &remaining)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      *reason = "node id";
      // Cells and links name nodes by id, and lookups use that id as the index into the pages, so
      // the two have to be equal.
      if (records[i].id != first + i) return false;
      *reason = "node layer";
      if (records[i].layer >= layerCount) return false;
    }
  }

  *reason = "out of memory";
  if (!layers_.Resize(layerCount)) return false;
  for (Layer& layer : layers_) {
    if (!ReadLayer(stream, &remaining, layer, reason)) return false;
  }

  *reason = "out of memory";
  if (!layerLinks_.Resize(linkCount)) return false;
  *reason = "links cut short";
  if (!ReadExact(stream, layerLinks_.GetData(), linkCount * kLinkRecordSize, &remaining)) return false;
  *reason = "link index";
  for (const LayerLink& link : layerLinks_) {
    if (link.nodeId >= nodeCount) return false;
    // A neighbour of -1 means none. Checking the rest here lets FindLayerNodeConnection index the
    // nodes without a range test of its own.
    for (int32_t neighbour : link.neighbour) {
      if (neighbour < -1 || (neighbour >= 0 && static_cast<uint64_t>(neighbour) >= nodeCount)) return false;
    }
  }
  return true;
}

bool SceneNavigationPath::ReadLayer(IOStream& stream, uint64_t* remaining, Layer& layer, const char** reason) {
  uint8_t header[kLayerHeaderSize];
  *reason = "layer cut short";
  if (!ReadExact(stream, header, kLayerHeaderSize, remaining)) return false;
  layer.wordA = LoadValue<uint32_t>(header);
  layer.wordB = LoadValue<uint32_t>(header + 4);
  const uint64_t regionCount = LoadValue<uint32_t>(header + 8);
  layer.x0 = LoadValue<int32_t>(header + 12);
  layer.z0 = LoadValue<int32_t>(header + 16);
  layer.w = LoadValue<int32_t>(header + 20);
  layer.d = LoadValue<int32_t>(header + 24);
  LoadVector(header + 28, layer.boundsMin);
  LoadVector(header + 40, layer.boundsMax);
  *reason = "layer size";
  if (layer.w < 0 || layer.d < 0) return false;
  // Neither factor is negative after the test above, so the casts keep their values. A cell takes
  // 4 bytes: 10 x 20 cells need 800. The next test compares the cells' bytes first, so that
  // subtracting them from what remains cannot wrap.
  const uint64_t cellCount = static_cast<uint64_t>(layer.w) * static_cast<uint64_t>(layer.d);
  // w x d below 2^62, so the byte counts cannot wrap.
  if (cellCount * 4 > *remaining || regionCount * kRegionRecordSize > *remaining - cellCount * 4) return false;

  *reason = "out of memory";
  if (!layer.cells.Resize(cellCount) || !layer.regions.Resize(regionCount)) return false;
  *reason = "layer cut short";
  if (!ReadExact(stream, layer.cells.GetData(), cellCount * 4, remaining)) return false;
  if (!ReadExact(stream, layer.regions.GetData(), regionCount * kRegionRecordSize, remaining)) return false;
  *reason = "cell index";
  const uint64_t nodeCount = nodes_.GetCount();
  for (int32_t id : layer.cells) {
    // -1 marks a cell without a node. Any other id must be a valid index, because NodeOfLayer uses
    // it unchecked.
    if (id < -1 || (id >= 0 && static_cast<uint64_t>(id) >= nodeCount)) return false;
  }
  // The regions must form a tree stored parents first: every child after its parent, no region
  // with two parents, and a bounded depth. The region search then ends on any data.
  *reason = "region index";
  // The depth of each region below its root, where 0 also means that no parent has named the
  // region yet.
  Array<uint8_t> levels;
  if (!levels.Resize(regionCount)) {
    *reason = "out of memory";
    return false;
  }
  for (uint64_t i = 0; i < regionCount; ++i) {
    for (int32_t child : layer.regions[i].child) {
      if (child == -1) continue;
      // A child after its parent rules out cycles, and it means that the level of region i is
      // final when the loop reaches it, as its parent came earlier.
      if (child < 0 || static_cast<uint64_t>(child) <= i || static_cast<uint64_t>(child) >= regionCount) return false;
      // A level other than 0 shows a second parent. If region 0 has children 1 and 2, and 1 has
      // child 3, the levels are 0, 1, 1, 2; should 2 name 3 as well, the layer is refused.
      if (levels[child] != 0 || levels[i] >= kMaxRegionDepth) return false;
      levels[child] = static_cast<uint8_t>(levels[i] + 1);
    }
  }
  return true;
}

// Null when the cell is outside the layer or holds no node.
const SceneNavigationPath::Node* SceneNavigationPath::NodeOfLayer(const Layer& layer, int32_t x, int32_t z) const {
  const int32_t id = layer.GetNodeId(x, z);
  return id < 0 ? nullptr : &nodes_[static_cast<uint64_t>(id)];
}

// The minimum of the bounds is the centre of cell (0, 0), not its corner; GetCellX, GetCellZ and
// GetCellRect build on the same origin.
vmath::Vector3 SceneNavigationPath::GetNodePosition(const Node& node) const {
  return vmath::Vector3(boundsMin_.x + static_cast<float>(node.GetCellX()) * cellSize_, node.height,
                        boundsMin_.z + static_cast<float>(node.GetCellZ()) * cellSize_);
}

int32_t SceneNavigationPath::GetCellX(float worldX) const {
  return TruncateToInt(std::ceil((worldX - boundsMin_.x - cellSize_ * 0.5f) / cellSize_));
}

int32_t SceneNavigationPath::GetCellZ(float worldZ) const {
  return TruncateToInt(std::ceil((worldZ - boundsMin_.z - cellSize_ * 0.5f) / cellSize_));
}

// With minimum 0 and cell size 2, cell 1 spans 1 to 3. GetCellX counts the upper edge as part of
// the cell and the lower edge as part of the one before.
SceneNavigationPath::Rect SceneNavigationPath::GetCellRect(int32_t x, int32_t z) const {
  const float half = cellSize_ * 0.5f;
  const float centreX = boundsMin_.x + static_cast<float>(x) * cellSize_;
  const float centreZ = boundsMin_.z + static_cast<float>(z) * cellSize_;
  return Rect{centreX - half, centreZ - half, centreX + half, centreZ + half};
}

// The radius rounds up to whole cells: radius 5 at cell size 2 reaches ceil(2.5) = 3 cells, so
// around x = 1 in a grid 10 wide the range is 0 to 4. The sums are 64-bit, so that a saturated
// reach does not overflow.
SceneNavigationPath::CellRange SceneNavigationPath::RangeAround(int32_t x, int32_t z, float radius) const {
  const int64_t reach = TruncateToInt(std::ceil(radius / cellSize_));
  const int64_t fromX = Max64(x - reach, 0);
  const int64_t toX = Min64(x + reach, int64_t{width_} - 1);
  const int64_t fromZ = Max64(z - reach, 0);
  const int64_t toZ = Min64(z + reach, int64_t{depth_} - 1);
  // The empty range has its maximum below its minimum, so an inclusive loop over it runs zero
  // times.
  if (fromX > toX || fromZ > toZ) return CellRange{0, 0, -1, -1};
  return CellRange{static_cast<int32_t>(fromX), static_cast<int32_t>(fromZ), static_cast<int32_t>(toX),
                   static_cast<int32_t>(toZ)};
}

void SceneNavigationPath::SetNodeBlocked(uint32_t id, bool blocked) {
  if (id >= nodes_.GetCount()) return;
  // The blocked bits share this word with other data. An atomic or / and changes just those bits
  // and loses no concurrent change to the word; the relaxed order publishes no other writes.
  std::atomic_ref<uint16_t> word(nodes_[id].z);
  if (blocked) {
    word.fetch_or(kBlockedBits, std::memory_order_relaxed);
  } else {
    word.fetch_and(static_cast<uint16_t>(~kBlockedBits), std::memory_order_relaxed);
  }
}

void SceneNavigationPath::SetAllNodesBlocked(bool blocked) {
  // Atomic per node, not as a whole: another thread may see some nodes changed and others not yet.
  for (uint64_t id = 0; id < nodes_.GetCount(); ++id) SetNodeBlocked(static_cast<uint32_t>(id), blocked);
}

// Picks, among the nodes that the layers hold at this cell, the one nearest in height within the
// tolerance. With heights 0 and 3, y = 2 and tolerance 1.5, the errors are 2 and 1, so the second
// is returned. On a tie the earlier layer wins. A negative tolerance selects the default read from
// the block.
const SceneNavigationPath::Node* SceneNavigationPath::FindNode(int32_t x, float y, int32_t z, float tolerance) const {
  if (nodes_.GetCount() == 0 || x < 0 || z < 0 || x >= width_ || z >= depth_) return nullptr;
  if (tolerance < 0.0f) tolerance = defaultTolerance_;
  const Node* best = nullptr;
  float bestError = 0.0f;
  for (const Layer& layer : layers_) {
    const Node* node = NodeOfLayer(layer, x, z);
    if (node == nullptr) continue;
    const float error = std::fabs(y - node->height);
    if (error <= tolerance && (best == nullptr || error < bestError)) {
      best = node;
      bestError = error;
    }
  }
  return best;
}

// True in the same cases where FindNode returns a node, but it stops at the first match.
bool SceneNavigationPath::HasNode(int32_t x, float y, int32_t z, float tolerance) const {
  if (nodes_.GetCount() == 0 || x < 0 || z < 0 || x >= width_ || z >= depth_) return false;
  if (tolerance < 0.0f) tolerance = defaultTolerance_;
  for (const Layer& layer : layers_) {
    const Node* node = NodeOfLayer(layer, x, z);
    if (node != nullptr && std::fabs(y - node->height) <= tolerance) return true;
  }
  return false;
}

namespace {

bool RegionHolds(const SceneNavigationPath::QuadNode& region, int32_t x, int32_t z) {
  // Both ends are inclusive: a region with minX equal to maxX is one cell wide.
  return x >= region.minX && x <= region.maxX && z >= region.minZ && z <= region.maxZ;
}

// Whether the region or one below it holds the cell. The tree was checked at load, so the
// recursion is at most kMaxRegionDepth deep and visits each region once.
bool SubtreeHolds(const Array<SceneNavigationPath::QuadNode>& regions, int32_t index, int32_t x, int32_t z) {
  const SceneNavigationPath::QuadNode& region = regions[static_cast<uint64_t>(index)];
  if (RegionHolds(region, x, z)) return true;
  for (int32_t child : region.child) {
    // The search goes on below a region that does not hold the cell, because loading checks the
    // tree's shape but not that children lie within their parent.
    if (child >= 0 && SubtreeHolds(regions, child, x, z)) return true;
  }
  return false;
}

}  // namespace

// Walks down from region 0, each time into the first child whose subtree holds the cell, and stops
// where none does. The layer must have at least one region, and region 0 itself is not tested;
// FindNearestNode checks both before calling.
int32_t SceneNavigationPath::FindRegion(const Layer& layer, int32_t x, int32_t z) const {
  int32_t index = 0;
  for (;;) {
    int32_t next = -1;
    for (int32_t child : layer.regions[static_cast<uint64_t>(index)].child) {
      if (child >= 0 && SubtreeHolds(layer.regions, child, x, z)) {
        next = child;
        break;
      }
    }
    if (next < 0) return index;
    index = next;
  }
}

// Looks in each layer through a window around the position's cell, sized by the region found for
// that cell, so the result is the nearest node within those windows and not necessarily of the
// whole grid. The tolerance limits the height difference alone.
const SceneNavigationPath::Node* SceneNavigationPath::FindNearestNode(const vmath::Vector3& position,
                                                                      float tolerance) const {
  const int32_t cx = GetCellX(position.x);
  const int32_t cz = GetCellZ(position.z);
  if (cx < 0 || cz < 0 || cx >= width_ || cz >= depth_) return nullptr;
  if (tolerance < 0.0f) tolerance = defaultTolerance_;
  const Node* best = nullptr;
  float bestDistance = 0.0f;
  for (const Layer& layer : layers_) {
    if (layer.regions.IsEmpty() || !RegionHolds(layer.regions[0], cx, cz)) continue;
    const QuadNode& region = layer.regions[static_cast<uint64_t>(FindRegion(layer, cx, cz))];
    // Reaching a full extent to either side covers the region wherever the cell lies in it: for a
    // region from 4 to 7 the extent is 3, and cell 5 scans 2 to 8.
    const int64_t extentX = int64_t{region.maxX} - region.minX;
    const int64_t extentZ = int64_t{region.maxZ} - region.minZ;
    // The region's extent around the cell, clamped to the grid; cells outside the layer's own
    // rectangle hold none of its nodes, so the scan skips them.
    const int64_t fromX = Max64(Max64(cx - extentX, 0), layer.x0);
    // A layer with w = 0 ends at x0 - 1, below its start, so nothing is scanned.
    const int64_t toX = Min64(Min64(cx + extentX, width_ - 1), int64_t{layer.x0} + layer.w - 1);
    const int64_t fromZ = Max64(Max64(cz - extentZ, 0), layer.z0);
    const int64_t toZ = Min64(Min64(cz + extentZ, depth_ - 1), int64_t{layer.z0} + layer.d - 1);
    for (int64_t x = fromX; x <= toX; ++x) {
      // z is the inner loop because the cells of one x lie next to each other in storage.
      for (int64_t z = fromZ; z <= toZ; ++z) {
        const Node* node = NodeOfLayer(layer, static_cast<int32_t>(x), static_cast<int32_t>(z));
        if (node == nullptr || std::fabs(position.y - node->height) > tolerance) continue;
        // Squared distances order the same way as distances and save the root; on a tie the node
        // found first stays.
        const float distance = vmath::LengthSqr(GetNodePosition(*node) - position);
        if (best == nullptr || distance < bestDistance) {
          best = node;
          bestDistance = distance;
        }
      }
    }
  }
  return best;
}

// A bit in linkMask leads to the adjacent cell of the same layer, and is tried first; a bit in
// layerLinkMask leads to a node named in the link table. With neither bit set there is no link and
// the result is a silent null, while a layer link bit without a usable table entry is logged.
const SceneNavigationPath::Node* SceneNavigationPath::FindLayerNodeConnection(const Node& node, int direction) const {
  if (direction < 0 || direction >= kDirectionCount) return nullptr;
  const uint8_t bit = static_cast<uint8_t>(1u << direction);
  if ((node.linkMask & bit) != 0) {
    if (nodes_.GetCount() == 0 || node.layer >= layers_.GetCount()) return nullptr;
    return NodeOfLayer(layers_[node.layer], node.GetCellX() + kStepX[direction], node.GetCellZ() + kStepZ[direction]);
  }
  if ((node.layerLinkMask & bit) == 0) return nullptr;
  const uint64_t count = layerLinks_.GetCount();
  // The search relies on the links being ordered by ascending nodeId. It gives the first entry not
  // below the id, which may belong to another node: among ids 2, 5, 9, node 5 gives index 1, but
  // node 6 gives index 2, hence the equality test.
  const uint64_t at = LowerBound(count, [&](uint64_t i) { return layerLinks_[i].nodeId < node.id; });
  if (at < count && layerLinks_[at].nodeId == node.id) {
    const int32_t neighbour = layerLinks_[at].neighbour[direction];
    if (neighbour >= 0) return &nodes_[static_cast<uint64_t>(neighbour)];
  }
  VRX_LOG(3, "SceneNavigationPath::FindLayerNodeConnection failed");
  return nullptr;
}

}  // namespace vrx
