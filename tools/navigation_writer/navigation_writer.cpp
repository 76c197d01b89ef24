/*
 * Turns layered height grids into navigation blocks and writes these as bytes, whole or with one
 * chosen defect. The grid makers supply simple terrain; BuildBlock numbers the cells that are not
 * holes, links neighbours by height difference and adds a cell table and region tree per layer.
 * WriteBlock then stores header, nodes, layers and links in that fixed order. A node's id is its
 * place in the node list, and links and cell tables refer to nodes by it, so nodes must not be
 * reordered after numbering.
 */
#include "tools/navigation_writer/navigation_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tools::nav {

namespace {

// The eight neighbours, the straight ones first and then the diagonals. The two tables are read as
// pairs, and the position in them is also the bit in a node's link masks and the slot in
// Link::neighbour, so reordering them changes the data written.
constexpr int32_t kStepX[8] = {0, 0, -1, 1, -1, -1, 1, 1};
constexpr int32_t kStepZ[8] = {-1, 1, 0, 0, -1, 1, -1, 1};

bool IsHole(float height) { return height <= Grid::kHole; }

// Quad-tree over the inclusive rectangle, parents before children.
int32_t AddRegions(std::vector<Region>& regions, int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ,
                   int32_t leaf) {
  // The region is remembered by index because the recursive calls grow the vector and may move its
  // elements. The leaf size must be at least 1: with 0, a single cell would be split into itself
  // without end.
  const int32_t index = static_cast<int32_t>(regions.size());
  Region region;
  region.minX = minX;
  region.minZ = minZ;
  region.maxX = maxX;
  region.maxZ = maxZ;
  regions.push_back(region);
  if (maxX - minX + 1 <= leaf && maxZ - minZ + 1 <= leaf) return index;
  // The lower half gets the odd cell: 0 to 4 splits into 0 to 2 and 3 to 4.
  const int32_t midX = minX + (maxX - minX) / 2;
  const int32_t midZ = minZ + (maxZ - minZ) / 2;
  const int32_t quarters[4][4] = {{minX, minZ, midX, midZ},
                                  {minX, midZ + 1, midX, maxZ},
                                  {midX + 1, minZ, maxX, midZ},
                                  {midX + 1, midZ + 1, maxX, maxZ}};
  int slot = 0;
  for (const auto& q : quarters) {
    // A rectangle one cell wide or deep has no upper half on that side. Empty quarters are skipped
    // and the children fill the slots from the front, so unused slots come last and keep their
    // default.
    if (q[0] > q[2] || q[1] > q[3]) continue;
    const int32_t child = AddRegions(regions, q[0], q[1], q[2], q[3], leaf);
    regions[static_cast<size_t>(index)].child[slot++] = child;
  }
  return index;
}

// Appends the value's bytes as they lie in memory, so the type of the argument sets the width of
// the field in the file and the byte order is the machine's.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutFloats(std::vector<uint8_t>& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) Put(out, values[i]);
}

}  // namespace

Grid FlatGrid(int32_t width, int32_t depth, float height) {
  Grid grid;
  grid.width = width;
  grid.depth = depth;
  grid.layers.assign(1, std::vector<float>(static_cast<size_t>(width) * depth, height));
  return grid;
}

// A flat floor with a second layer that is all holes but for one row of cells along x, rising from
// both ends to `height`. A grid narrower than three cells gets no deck.
Grid BridgeGrid(int32_t width, int32_t depth, float height) {
  Grid grid = FlatGrid(width, depth, 0.0f);
  grid.layers.emplace_back(static_cast<size_t>(width) * depth, Grid::kHole);
  const int32_t z = depth / 2;
  // Staying at 0.8 of the allowed step lets neighbouring ramp cells link, and the first one link
  // to the floor beside it. With a maxStep of 0.5, the ramp climbs 0.4, 0.8, 1.2 and so on.
  const float rise = grid.maxStep * 0.8f;
  for (int32_t x = 1; x <= width - 2; ++x) {
    const int32_t fromEnd = std::min(x, width - 1 - x);
    const float h = std::min(height, rise * static_cast<float>(fromEnd));
    grid.At(1, x, z) = h;
    // Nothing walks under the low part of the ramps.
    if (h < 2.0f) grid.At(0, x, z) = Grid::kHole;
  }
  return grid;
}

// The wall is the column at width / 2, one cell thick, which is enough because links reach one
// cell only. A gapZ outside the grid leaves the wall closed.
Grid WalledGrid(int32_t width, int32_t depth, int32_t gapZ) {
  Grid grid = FlatGrid(width, depth, 0.0f);
  for (int32_t z = 0; z < depth; ++z) {
    if (z != gapZ) grid.At(0, width / 2, z) = Grid::kHole;
  }
  return grid;
}

// Works in three passes: number the nodes, link them, then describe each layer. Linking needs all
// ids in place, since a neighbour may come later in the order.
Block BuildBlock(const Grid& grid) {
  Block block;
  block.width = grid.width;
  block.depth = grid.depth;
  block.cellSize = grid.cellSize;
  block.tolerance = grid.tolerance;
  const size_t cellCount = static_cast<size_t>(grid.width) * grid.depth;
  // Node ids per layer and cell.
  std::vector<std::vector<int32_t>> ids(grid.layers.size(), std::vector<int32_t>(cellCount, -1));
  float lowest = 0.0f;
  float highest = 0.0f;
  for (size_t l = 0; l < grid.layers.size(); ++l) {
    for (int32_t x = 0; x < grid.width; ++x) {
      for (int32_t z = 0; z < grid.depth; ++z) {
        const float h = grid.layers[l][static_cast<size_t>(x) * grid.depth + z];
        if (IsHole(h)) continue;
        Node node;
        node.height = h;
        // Ids follow layer, then x, then z, and equal the index in block.nodes, which the passes
        // below rely on when they look a node up by id.
        node.id = static_cast<uint32_t>(block.nodes.size());
        node.x = static_cast<uint16_t>(x);
        node.z = static_cast<uint16_t>(z);
        node.layer = static_cast<uint16_t>(l);
        ids[l][static_cast<size_t>(x) * grid.depth + z] = static_cast<int32_t>(node.id);
        // These tests must come before the push: the empty list is what marks the first node,
        // whose height replaces the starting zeros.
        if (block.nodes.empty() || h < lowest) lowest = h;
        if (block.nodes.empty() || h > highest) highest = h;
        block.nodes.push_back(node);
      }
    }
  }
  // Gives -1 both for a hole and for a place outside the grid, so callers need no border checks of
  // their own.
  auto idAt = [&](size_t layer, int32_t x, int32_t z) {
    if (x < 0 || z < 0 || x >= grid.width || z >= grid.depth) return -1;
    return ids[layer][static_cast<size_t>(x) * grid.depth + z];
  };
  for (Node& node : block.nodes) {
    Link link;
    link.nodeId = node.id;
    for (int i = 0; i < 8; ++i) {
      const int32_t x = node.x + kStepX[i];
      const int32_t z = node.z + kStepZ[i];
      const int32_t same = idAt(node.layer, x, z);
      // The node's own layer is tried first, and a link there rules out one to another layer in
      // that direction. This is why BridgeGrid clears the floor under its low ramp cells:
      // otherwise the floor beside the ramp would link to the floor beneath it.
      if (same >= 0 && std::fabs(block.nodes[static_cast<size_t>(same)].height - node.height) <= grid.maxStep) {
        node.linkMask |= static_cast<uint8_t>(1u << i);
        continue;
      }
      for (size_t l = 0; l < grid.layers.size(); ++l) {
        const int32_t other = l == node.layer ? -1 : idAt(l, x, z);
        // The first layer within reach wins, in layer order, not the nearest in height. Such a
        // link may be one-way, as the other node can have a neighbour in its own layer in the
        // opposite direction.
        if (other >= 0 && std::fabs(block.nodes[static_cast<size_t>(other)].height - node.height) <= grid.maxStep) {
          node.layerLinkMask |= static_cast<uint8_t>(1u << i);
          link.neighbour[i] = other;
          break;
        }
      }
    }
    // Only nodes with a link to another layer get a record; links within a layer are told by
    // linkMask alone.
    if (node.layerLinkMask != 0) block.links.push_back(link);
  }
  for (size_t l = 0; l < grid.layers.size(); ++l) {
    Layer layer;
    int32_t minX = grid.width, minZ = grid.depth, maxX = -1, maxZ = -1;
    float low = 0.0f, high = 0.0f;
    bool any = false;
    for (const Node& node : block.nodes) {
      if (node.layer != l) continue;
      minX = std::min<int32_t>(minX, node.x);
      maxX = std::max<int32_t>(maxX, node.x);
      minZ = std::min<int32_t>(minZ, node.z);
      maxZ = std::max<int32_t>(maxZ, node.z);
      low = any ? std::min(low, node.height) : node.height;
      high = any ? std::max(high, node.height) : node.height;
      any = true;
    }
    // A layer without nodes keeps its default values but is still added below, so that a node's
    // layer number stays a valid index.
    if (any) {
      layer.x0 = minX;
      layer.z0 = minZ;
      layer.w = maxX - minX + 1;
      layer.d = maxZ - minZ + 1;
      for (int32_t x = minX; x <= maxX; ++x) {
        // The table covers only the rectangle around the layer's nodes, x by x, with -1 for holes:
        // cell (x, z) is at (x - x0) * d + (z - z0).
        for (int32_t z = minZ; z <= maxZ; ++z) layer.cells.push_back(idAt(l, x, z));
      }
      // Regions are given in grid coordinates, not relative to the layer's rectangle.
      AddRegions(layer.regions, minX, minZ, maxX, maxZ, std::max(grid.regionLeaf, 1));
      const float boundsMin[3] = {grid.originX + static_cast<float>(minX) * grid.cellSize, low,
                                  grid.originZ + static_cast<float>(minZ) * grid.cellSize};
      const float boundsMax[3] = {grid.originX + static_cast<float>(maxX) * grid.cellSize, high,
                                  grid.originZ + static_cast<float>(maxZ) * grid.cellSize};
      std::memcpy(layer.boundsMin, boundsMin, sizeof boundsMin);
      std::memcpy(layer.boundsMax, boundsMax, sizeof boundsMax);
    }
    block.layers.push_back(std::move(layer));
  }
  // The block's bounds span the whole grid sideways, holes included, while the height covers real
  // nodes only and is 0 to 0 when there are none. They run from the first cell's position to the
  // last one's, so 5 cells span 4 cell sizes.
  const float boundsMin[3] = {grid.originX, lowest, grid.originZ};
  const float boundsMax[3] = {grid.originX + static_cast<float>(std::max(grid.width - 1, 0)) * grid.cellSize, highest,
                              grid.originZ + static_cast<float>(std::max(grid.depth - 1, 0)) * grid.cellSize};
  std::memcpy(block.boundsMin, boundsMin, sizeof boundsMin);
  std::memcpy(block.boundsMax, boundsMax, sizeof boundsMax);
  return block;
}

// Damage::None is left out, so a caller can loop over the list and get a defect each time. A new
// kind has to be added here, in DamageName and in WriteBlock.
const std::vector<Damage>& AllDamages() {
  static const std::vector<Damage> kAll = {
      Damage::Version4,     Damage::Version6,       Damage::Truncated,     Damage::NodeCountHuge,
      Damage::LayerCountHuge, Damage::LinkCountHuge, Damage::ZeroCellSize,  Damage::GridTooWide,
      Damage::NodeIdWrong,  Damage::NodeLayerOut,   Damage::CellOut,       Damage::LayerAreaOverflow,
      Damage::RegionChildOut, Damage::RegionCycle,  Damage::LinkNodeOut,   Damage::LinkNeighbourOut};
  return kAll;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::Version4: return "version4";
    case Damage::Version6: return "version6";
    case Damage::Truncated: return "truncated";
    case Damage::NodeCountHuge: return "node-count-huge";
    case Damage::LayerCountHuge: return "layer-count-huge";
    case Damage::LinkCountHuge: return "link-count-huge";
    case Damage::ZeroCellSize: return "zero-cell-size";
    case Damage::GridTooWide: return "grid-too-wide";
    case Damage::NodeIdWrong: return "node-id-wrong";
    case Damage::NodeLayerOut: return "node-layer-out";
    case Damage::CellOut: return "cell-out";
    case Damage::LayerAreaOverflow: return "layer-area-overflow";
    case Damage::RegionChildOut: return "region-child-out";
    case Damage::RegionCycle: return "region-cycle";
    case Damage::LinkNodeOut: return "link-node-out";
    case Damage::LinkNeighbourOut: return "link-neighbour-out";
  }
  return "?";
}

// Works on a copy, so the caller's block stays as it is. The counts in the header are kept apart
// from the vectors so that a damage can state a false count over unchanged contents.
std::vector<uint8_t> WriteBlock(const Block& source, Damage damage) {
  Block block = source;
  const int32_t nodeCount = static_cast<int32_t>(block.nodes.size());
  uint32_t storedNodeCount = static_cast<uint32_t>(block.nodes.size());
  uint32_t storedLayerCount = static_cast<uint32_t>(block.layers.size());
  uint32_t storedLinkCount = static_cast<uint32_t>(block.links.size());
  // Damages that need parts the block lacks get them added first.
  if (damage == Damage::NodeIdWrong && block.nodes.size() < 2) block.nodes.resize(2);
  // The switch below indexes the first layer directly, so one has to exist by then. The stored
  // count follows, which keeps the header in step with what is written.
  if ((damage == Damage::NodeLayerOut || damage == Damage::CellOut || damage == Damage::RegionChildOut ||
       damage == Damage::RegionCycle || damage == Damage::LayerAreaOverflow) &&
      block.layers.empty()) {
    block.layers.emplace_back();
    storedLayerCount = 1;
  }
  if ((damage == Damage::LinkNodeOut || damage == Damage::LinkNeighbourOut) && block.links.empty()) {
    block.links.emplace_back();
    storedLinkCount = 1;
  }
  switch (damage) {
    case Damage::Version4: block.version = 4; break;
    case Damage::Version6: block.version = 6; break;
    case Damage::NodeCountHuge: storedNodeCount = 0x7FFFFFFF; break;
    case Damage::LayerCountHuge: storedLayerCount = 0xFFFFFFFF; break;
    case Damage::LinkCountHuge: storedLinkCount = 0x10000000; break;
    case Damage::ZeroCellSize: block.cellSize = 0.0f; break;
    case Damage::GridTooWide: block.width = 8193; break;
    case Damage::NodeIdWrong:
      storedNodeCount = static_cast<uint32_t>(block.nodes.size());
      // The second node repeats id 0, which breaks the rule that an id equals the node's position.
      block.nodes[1].id = 0;
      break;
    case Damage::NodeLayerOut:
      if (block.nodes.empty()) block.nodes.emplace_back();
      storedNodeCount = static_cast<uint32_t>(block.nodes.size());
      // Layers count from 0, so their number is the first index that is out of range.
      block.nodes.back().layer = static_cast<uint16_t>(block.layers.size());
      break;
    case Damage::CellOut:
      // An empty rectangle is widened to one cell and the table sized to match, so there is a last
      // cell to overwrite. The node count is one past the highest id.
      block.layers[0].w = std::max(block.layers[0].w, 1);
      block.layers[0].d = std::max(block.layers[0].d, 1);
      block.layers[0].cells.resize(static_cast<size_t>(block.layers[0].w) * block.layers[0].d, -1);
      block.layers[0].cells.back() = nodeCount;
      break;
    case Damage::LayerAreaOverflow:
      // 65536 * 65537 is 2^32 + 65536, which shrinks to 65536 when multiplied in 32 bits.
      block.layers[0].w = 0x10000;
      block.layers[0].d = 0x10001;
      break;
    case Damage::RegionChildOut:
      if (block.layers[0].regions.empty()) block.layers[0].regions.emplace_back();
      block.layers[0].regions[0].child[3] = static_cast<int32_t>(block.layers[0].regions.size());
      break;
    case Damage::RegionCycle:
      // In a tree with more than one region, region 1 is already the root's first child, so
      // pointing it back at 0 closes the loop. Otherwise that link is made here first.
      if (block.layers[0].regions.size() < 2) {
        block.layers[0].regions.resize(2);
        block.layers[0].regions[0].child[0] = 1;
      }
      block.layers[0].regions[1].child[0] = 0;
      break;
    case Damage::LinkNodeOut: block.links.back().nodeId = static_cast<uint32_t>(nodeCount); break;
    case Damage::LinkNeighbourOut: block.links.back().neighbour[7] = nodeCount; break;
    default: break;
  }

  std::vector<uint8_t> out;
  Put(out, block.version);
  Put(out, storedNodeCount);
  Put(out, block.width);
  Put(out, block.depth);
  Put(out, storedLayerCount);
  Put(out, storedLinkCount);
  Put(out, block.tolerance);
  Put(out, block.cellSize);
  PutFloats(out, block.boundsMin, 3);
  PutFloats(out, block.boundsMax, 3);
  PutFloats(out, block.extra, 3);
  // Fields are written one by one, so no struct padding reaches the file; their order is part of
  // the format.
  for (const Node& node : block.nodes) {
    Put(out, node.height);
    Put(out, node.id);
    Put(out, node.x);
    Put(out, node.z);
    Put(out, node.linkMask);
    Put(out, node.layerLinkMask);
    Put(out, node.layer);
  }
  for (const Layer& layer : block.layers) {
    Put(out, layer.wordA);
    Put(out, layer.wordB);
    Put(out, static_cast<uint32_t>(layer.regions.size()));
    Put(out, layer.x0);
    Put(out, layer.z0);
    Put(out, layer.w);
    Put(out, layer.d);
    PutFloats(out, layer.boundsMin, 3);
    PutFloats(out, layer.boundsMax, 3);
    // The cells carry no count of their own in the file: w * d has to give it, unlike the regions,
    // whose count is stored.
    for (int32_t cell : layer.cells) Put(out, cell);
    for (const Region& region : layer.regions) {
      Put(out, region.minX);
      Put(out, region.minZ);
      Put(out, region.maxX);
      Put(out, region.maxZ);
      for (int32_t child : region.child) Put(out, child);
    }
  }
  for (const Link& link : block.links) {
    Put(out, link.nodeId);
    for (int32_t neighbour : link.neighbour) Put(out, neighbour);
  }
  // Dropping a single byte is the smallest cut there is: every count stays true and only the last
  // value is incomplete.
  if (damage == Damage::Truncated && !out.empty()) out.pop_back();
  return out;
}

}  // namespace tools::nav
