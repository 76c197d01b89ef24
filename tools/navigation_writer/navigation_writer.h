// Writes version-5 navigation blocks (the 68-byte header, nodes, layers with their cells and
// region quad-trees, cross-layer links), builds them from a readable grid of heights (a flat
// layer, a two-layer bridge, holes), and makes broken variants so that every refusal of the
// reader is tested.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::nav {

struct Node {
  float height = 0.0f;
  uint32_t id = 0;
  uint16_t x = 0;  // cell x
  uint16_t z = 0;  // cell z; bits 13-14 blocked
  uint8_t linkMask = 0;
  uint8_t layerLinkMask = 0;
  uint16_t layer = 0;
};

struct Region {
  int32_t minX = 0;
  int32_t minZ = 0;
  int32_t maxX = 0;
  int32_t maxZ = 0;
  int32_t child[4] = {-1, -1, -1, -1};
};

struct Layer {
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  int32_t x0 = 0;
  int32_t z0 = 0;
  int32_t w = 0;
  int32_t d = 0;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  std::vector<int32_t> cells;  // w x d node ids, x-major; -1 = none
  std::vector<Region> regions;
};

struct Link {
  uint32_t nodeId = 0;
  int32_t neighbour[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

struct Block {
  uint32_t version = 5;
  int32_t width = 0;
  int32_t depth = 0;
  float tolerance = 0.5f;
  float cellSize = 1.0f;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  float extra[3] = {};
  std::vector<Node> nodes;
  std::vector<Layer> layers;
  std::vector<Link> links;  // sorted by node id
};

// A walkable map for the builder: per layer, a height per cell (x-major, width x depth) or a hole.
struct Grid {
  static constexpr float kHole = -1e30f;

  int32_t width = 0;
  int32_t depth = 0;
  float cellSize = 1.0f;
  float originX = 0.0f;  // world x and z of grid point (0, 0)
  float originZ = 0.0f;
  float tolerance = 0.5f;
  float maxStep = 0.5f;  // neighbours whose heights differ by more are not linked
  int32_t regionLeaf = 4;  // regions are split until no side is longer than this
  std::vector<std::vector<float>> layers;

  float& At(size_t layer, int32_t x, int32_t z) { return layers[layer][static_cast<size_t>(x) * depth + z]; }
};

// A grid of one layer at `height` everywhere.
Grid FlatGrid(int32_t width, int32_t depth, float height = 0.0f);
// A flat ground layer at 0 and a second layer: a bridge along x at z = depth / 2, rising from the
// ground at both ends to `height` (ramps of maxStep per cell), joined to the ground by cross-layer
// links at its ends.
Grid BridgeGrid(int32_t width, int32_t depth, float height = 3.0f);
// A flat grid with a wall of holes along x = width / 2 except one gap at z = gapZ (no gap when
// gapZ is outside the grid).
Grid WalledGrid(int32_t width, int32_t depth, int32_t gapZ);

// The readable form of a one-layer grid, one statement a line; '#' starts a comment:
//   size W D          nodes along x and along z (1 to 8192 each; required, before the rows)
//   cell S            distance between neighbouring nodes (default 1)
//   origin X Z        world x and z of node (0, 0) (default 0 0)
//   max_step H        neighbours further apart in height are not linked (default 0.5)
//   height C H        the character C in a row stands for a node at height H
//   hole C            the character C stands for no node
//   row TEXT          the next row of W characters along x, rows from z 0 upwards (D rows)
// Every character of a row must have been given a height or made the hole. False with
// "line N: reason" for the first bad line, or "line N: ..." naming the last line when rows are
// missing.
bool ParseGridText(const std::string& text, Grid* grid, std::string* error);
// Reads the text file at `input` and writes its grid's block to `output`. A bad line is reported
// as "<input>: line N: reason".
bool WriteGridFile(const std::string& input, const std::string& output, std::string* error);

// Nodes (layer by layer, x-major), links between neighbours within maxStep (in-layer bits when the
// neighbour cell of the same layer holds one, else cross-layer bits with link records), each
// layer's rectangle around its nodes and a quad-tree of regions over it (parents first).
Block BuildBlock(const Grid& grid);

enum class Damage {
  None,
  Version4,
  Version6,
  Truncated,          // the last byte cut off
  NodeCountHuge,      // a node count far beyond the block
  LayerCountHuge,
  LinkCountHuge,
  ZeroCellSize,
  GridTooWide,        // width 8193
  NodeIdWrong,        // node 1 stored with id 0
  NodeLayerOut,       // a node in layer L
  CellOut,            // a cell naming node N
  LayerAreaOverflow,  // w x d of the first layer past 2^32 cells
  RegionChildOut,     // a region child past the region count
  RegionCycle,        // a region naming its own parent as child
  LinkNodeOut,        // a link record for node N
  LinkNeighbourOut,   // a link entry naming node N
};

const std::vector<Damage>& AllDamages();
const char* DamageName(Damage damage);

std::vector<uint8_t> WriteBlock(const Block& block, Damage damage = Damage::None);

}  // namespace tools::nav
