// Route search over a navigation path: the best-first search towards the start with its cutting
// and straightening, the nearest reachable node, the best node in a circle and the reachability
// walk. Each works in the caller's context and only reads the path.
#include <cmath>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"

namespace vrx {

namespace {

using Context = SceneNavigationPath::Context;
using OpenList = decltype(Context::openList);

// A line needing more samples than this is not walkable: no grid is that long, so only absurd
// heights could ask for it.
constexpr double kMaxLineSamples = 1 << 20;

// The open list is searched in the order a stable sort by descending priority followed by taking
// the last item gives: the lowest priority first, and among equal priorities the item queued
// last (items are queued in entry order). A binary heap on that order gives the same sequence
// without sorting the whole list after every expansion.
bool PopsBefore(const Context::OpenItem& a, const Context::OpenItem& b) {
  // With equal priorities, entry 7 pops before entry 3. Entry indices are unique within a walk, so
  // the order has no ties.
  return a.priority < b.priority || (a.priority == b.priority && a.entry > b.entry);
}

// The new item starts at the end and rises while it pops before its parent; the item at index 5 is
// compared with index 2, then with index 0. False means the list could not grow.
bool HeapPush(OpenList& list, const Context::OpenItem& item) {
  const int64_t at = list.PushBack(item);
  if (at < 0) return false;
  uint64_t child = static_cast<uint64_t>(at);
  while (child > 0) {
    const uint64_t parent = (child - 1) / 2;
    if (!PopsBefore(list[child], list[parent])) break;
    std::swap(list[child], list[parent]);
    child = parent;
  }
  return true;
}

// The list must not be empty, or the count below would wrap around. The last item takes the root's
// place and sinks until neither child pops before it.
Context::OpenItem HeapPop(OpenList& list) {
  const Context::OpenItem top = list[0];
  const uint64_t count = list.GetCount() - 1;
  list[0] = list[count];
  list.PopBack();
  for (uint64_t parent = 0;;) {
    const uint64_t left = parent * 2 + 1;
    if (left >= count) break;
    uint64_t first = left;
    // The right child may not exist, so its index is checked before it is read. The earlier of the
    // two children has to move up, or it would end up below its sibling in the wrong order.
    if (left + 1 < count && PopsBefore(list[left + 1], list[left])) first = left + 1;
    if (!PopsBefore(list[first], list[parent])) break;
    std::swap(list[first], list[parent]);
    parent = first;
  }
  return top;
}

// Takes the item queued last, which makes a walk depth first. The list must not be empty, and it
// must have been filled without HeapPush, which reorders items.
Context::OpenItem StackPop(OpenList& list) {
  const Context::OpenItem top = list[list.GetCount() - 1];
  list.PopBack();
  return top;
}

bool InWindow(const Context& context, const SceneNavigationPath::Node& node) {
  const int32_t x = node.GetCellX();
  const int32_t z = node.GetCellZ();
  // Both ends are inclusive, and the default window of -1 to INT32_MAX lets every cell through.
  return x >= context.minCellX && x <= context.maxCellX && z >= context.minCellZ && z <= context.maxCellZ;
}

// The direction (0-7) of a cell step by [dx + 1][dz + 1]; -1 for no step.
constexpr int kDirectionOfStep[3][3] = {{4, 2, 5}, {0, -1, 1}, {6, 3, 7}};

void LogOutOfMemory() { VRX_LOG(3, "SceneNavigationPath: no memory for the search"); }

}  // namespace

void SceneNavigationPath::Context::Reset() {
  start = nullptr;
  goal = nullptr;
  marks.Resize(0);
  openList.Resize(0);
  visited.Resize(0);
  entries.Resize(0);
  // The result points into the entries emptied above, so it must not outlive them.
  result = nullptr;
  checker = nullptr;
  minCellX = -1;
  minCellZ = -1;
  maxCellX = INT32_MAX;
  maxCellZ = INT32_MAX;
  // FindPath reads this flag but does not clear it, so a cancelled context ends each later
  // FindPath at once until it is reset here.
  cancel.exchange(0);
}

uint8_t SceneNavigationPath::GetMark(const Context& context, const Node& node) {
  // The bounds check also covers a context without marks, whose count is 0: every node then reads
  // as unmarked.
  return node.id < context.marks.GetCount() ? context.marks[node.id] : 0;
}

bool SceneNavigationPath::IsUsable(const Context& context, const Node& node) const {
  const uint8_t mark = GetMark(context, node);
  if (mark == 0) return true;
  // An obstacle (or any mark but the narrow one) always wins, whatever the checker says.
  if ((mark & ~kMarkNarrow) != 0) return false;
  // Without a checker a narrow node is refused. The checker is asked each time the node is
  // considered, so it may run more than once for the same node in one search.
  return context.checker && context.checker(Context::CheckArg{1, this, &node});
}

int32_t SceneNavigationPath::AddEntry(int32_t parent, Context& context, const Node* node, float stepCost) {
  // Entries refer to each other by int32_t index with -1 as none, so the array may not grow past
  // that range.
  if (context.entries.GetCount() >= static_cast<uint64_t>(INT32_MAX)) return -1;
  // A root entry, with parent -1, starts from cost 0. Otherwise the cost runs on along the chain:
  // a parent at 3 and a step of 1 give 4.
  const float base = parent >= 0 ? context.entries[static_cast<uint64_t>(parent)].cost : 0.0f;
  return static_cast<int32_t>(context.entries.PushBack(Context::Entry{parent, node, base + stepCost}));
}

// All walks begin here. It empties the entries and the open list, so a route left in the context
// by an earlier FindPath has to be read before the next walk starts.
bool SceneNavigationPath::StartWalk(Context& context, const Node* node) const {
  context.entries.Resize(0);
  context.openList.Resize(0);
  // The open item can name entry 0 outright because the entries were emptied just above. A single
  // item is valid both as a heap and as a stack.
  if (!context.visited.Resize(nodes_.GetCount()) || AddEntry(-1, context, node, 0.0f) < 0 ||
      context.openList.PushBack(Context::OpenItem{0, 0.0f}) < 0) {
    LogOutOfMemory();
    return false;
  }
  context.visited.ZeroTouchedPages();
  return true;
}

// A walk must keep to one value of `ordered` and pop to match: HeapPop when true, StackPop when
// false. The same node may be queued several times; the loops drop the repeats through the visited
// bytes when they pop them.
bool SceneNavigationPath::Enqueue(Context& context, int32_t parent, const Node* node, int direction, float distance,
                                  bool ordered) const {
  const int32_t entry = AddEntry(parent, context, node, stepCosts_[direction]);
  bool queued = false;
  if (entry >= 0) {
    // For example, a cost of 3 so far and a distance of 4 still to go give priority 7.
    const float priority = ordered ? distance + context.entries[static_cast<uint64_t>(entry)].cost : 0.0f;
    const Context::OpenItem item{entry, priority};
    queued = ordered ? HeapPush(context.openList, item) : context.openList.PushBack(item) >= 0;
  }
  if (!queued) LogOutOfMemory();
  return queued;
}

// The search runs backwards, from the goal to the start, so that following the parents from the
// start's entry gives the route in walking order without reversing it. The goal is queued without
// being tested for marks, window or blocked bits; each later node, the start included, must pass
// them.
int32_t SceneNavigationPath::FindPath(Context& context, float maxDistance) const {
  context.result = nullptr;
  if (!OwnsNode(context.start) || !OwnsNode(context.goal)) return kPathNoEnds;
  if (context.start == context.goal) return kPathSameNode;
  if (!StartWalk(context, context.goal)) return kPathNone;
  const vmath::Vector3 startPosition = GetNodePosition(*context.start);
  // A cancelled search and an exhausted one both end in kPathNone, so a caller that needs to tell
  // them apart has to look at the flag itself. Relaxed order is enough because the flag guards no
  // other data.
  while (context.cancel.load(std::memory_order_relaxed) == 0 && context.openList.GetCount() != 0) {
    const int32_t entry = HeapPop(context.openList).entry;
    const Node* node = context.entries[static_cast<uint64_t>(entry)].node;
    // Nodes are marked visited when popped, not when queued, so a cheaper way found later can
    // still overtake one already waiting. The leftover items are skipped here.
    if (context.visited[node->id] != 0) continue;
    if (node == context.start) {
      context.result = &context.entries[static_cast<uint64_t>(entry)];
      int32_t status = kPathFound;
      if (maxDistance > 0.0f) {
        // Cut the route before its first node that lies farther from the start than allowed.
        const float limit = maxDistance * maxDistance;
        for (int32_t previous = -1, at = entry; at >= 0;) {
          Context::Entry& current = context.entries[static_cast<uint64_t>(at)];
          const vmath::Vector3 offset = GetNodePosition(*current.node) - startPosition;
          // Only x and z count. With a maximum of 10 the limit is 100, so an offset of (6, 9)
          // gives 117 and the route ends at the node before it. The start has no previous node, so
          // at least one entry remains.
          if (previous >= 0 && offset.x * offset.x + offset.z * offset.z > limit) {
            context.entries[static_cast<uint64_t>(previous)].parent = -1;
            status = kPathCut;
            break;
          }
          previous = at;
          at = current.parent;
        }
      }
      // Smoothing comes after the cut, so that it cannot link a node straight to one beyond the
      // allowed distance.
      SmoothPath(context);
      return status;
    }
    context.visited[node->id] = 1;
    for (int direction = 0; direction < kDirectionCount; ++direction) {
      const Node* next = FindLayerNodeConnection(*node, direction);
      if (next == nullptr || next->IsBlocked() || context.visited[next->id] != 0 || !InWindow(context, *next) ||
          !IsUsable(context, *next)) {
        continue;
      }
      const float distance = vmath::Length(GetNodePosition(*next) - startPosition);
      if (!Enqueue(context, entry, next, direction, distance, true)) return kPathNone;
    }
  }
  return kPathNone;
}

void SceneNavigationPath::SmoothPath(Context& context) const {
  if (context.result == nullptr) return;
  Context::Entry* entry = context.result;
  if (context.checker) {
    for (;;) {
      // The checker may shorten the route further: the first node it answers true for becomes the
      // last. This has to happen before the list below is built from the parents.
      if (context.checker(Context::CheckArg{0, this, entry->node})) {
        entry->parent = -1;
        break;
      }
      if (entry->parent < 0) break;
      entry = &context.entries[static_cast<uint64_t>(entry->parent)];
    }
  }
  // Link each route node to the farthest later one it sees in a straight line. The route's entry
  // indices go into the open list, which the search no longer needs; scanning them from the far
  // end, the first node in sight is the farthest, so the lines beyond it need no test.
  // Index -1 stands for the result entry itself.
  OpenList& route = context.openList;
  // From here the search cannot be continued, as its queue is overwritten.
  route.Resize(0);
  bool listed = route.PushBack(Context::OpenItem{-1, 0.0f}) >= 0;
  for (int32_t at = context.result->parent; listed && at >= 0; at = context.entries[static_cast<uint64_t>(at)].parent) {
    listed = route.PushBack(Context::OpenItem{at, 0.0f}) >= 0;
  }
  // Leaving here is harmless to the route: no parent has been relinked yet, so it stays complete
  // but not straightened.
  if (!listed) {
    LogOutOfMemory();
    return;
  }
  // Neighbours on the route are already linked, so only nodes two or more places ahead are tried.
  // With five nodes, the first tries 4, 3 and 2; if 3 is in sight it becomes the parent and the
  // scan goes on from 3, where nothing is left to skip.
  for (uint64_t from = 0; from + 2 < route.GetCount();) {
    const int32_t fromEntry = route[from].entry;
    Context::Entry& current = fromEntry < 0 ? *context.result : context.entries[static_cast<uint64_t>(fromEntry)];
    uint64_t next = from + 1;
    for (uint64_t to = route.GetCount() - 1; to >= from + 2; --to) {
      const int32_t candidate = route[to].entry;
      if (IsLineWalkable(current.node, context.entries[static_cast<uint64_t>(candidate)].node, &context)) {
        // Only the parent changes; the entry's cost remains that of the route as searched, not of
        // the straight line.
        current.parent = candidate;
        next = to;
        break;
      }
    }
    from = next;
  }
}

bool SceneNavigationPath::LinksTo(const Node& node, const Node& target) const {
  // The direction of the target's cell is tried first: it is the one that links to it on a
  // grid, so the other seven are rarely needed.
  const int32_t dx = target.GetCellX() - node.GetCellX();
  const int32_t dz = target.GetCellZ() - node.GetCellZ();
  int likely = -1;
  // The range check keeps the table index within 0 to 2. For example, a step of dx 1 and dz -1
  // reads [2][0], direction 6. A target in the same cell or farther off leaves -1, and all eight
  // directions are tried below.
  if (dx >= -1 && dx <= 1 && dz >= -1 && dz <= 1) likely = kDirectionOfStep[dx + 1][dz + 1];
  if (likely >= 0 && FindLayerNodeConnection(node, likely) == &target) return true;
  for (int direction = 0; direction < kDirectionCount; ++direction) {
    if (direction != likely && FindLayerNodeConnection(node, direction) == &target) return true;
  }
  return false;
}

bool SceneNavigationPath::IsLineWalkable(const Node* from, const Node* to, const Context* context) const {
  if (!OwnsNode(from) || !OwnsNode(to)) return false;
  const vmath::Vector3 a = GetNodePosition(*from);
  const vmath::Vector3 line = GetNodePosition(*to) - a;
  // One sample per started cell length: a line of 2.6 with cells of 0.5 gives 5.2, rounded up to
  // 6.
  const double samples = std::ceil(static_cast<double>(vmath::Length(line)) / cellSize_);
  // Written as a negated test so that a NaN is refused along with too large a count, before the
  // conversion to int32_t, which would be undefined for either.
  if (!(samples <= kMaxLineSamples)) return false;
  const int32_t count = static_cast<int32_t>(samples);
  // Two nodes at the same point need no walk, and dividing by 0 below has to be avoided.
  if (count == 0) return true;
  const vmath::Vector3 step = line / static_cast<float>(count);
  const Node* current = from;
  vmath::Vector3 sample = a;
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = GetCellX(sample.x);
    int32_t z = GetCellZ(sample.z);
    x = x < 0 ? 0 : (x > width_ - 1 ? width_ - 1 : x);
    z = z < 0 ? 0 : (z > depth_ - 1 ? depth_ - 1 : z);
    // The sample's height runs along the line, so on stacked layers the lookup follows the floor
    // at that height. A hole or a floor too far above or below it ends the line.
    const Node* node = FindNode(x, sample.y, z, defaultTolerance_);
    if (node == nullptr) return false;
    // The link is tested from the new node back to the previous one. That is the direction
    // FindPath expands in, from the goal's side to the start's, so a straightened route relies on
    // links of the same sense.
    if (node != current && !LinksTo(*node, *current)) return false;
    if (context != nullptr && !IsUsable(*context, *node)) return false;
    current = node;
    sample += step;
  }
  return true;
}

const SceneNavigationPath::Node* SceneNavigationPath::FindNearestReachableNode(const vmath::Vector3& position,
                                                                               Context& context,
                                                                               float tolerance) const {
  // The default must be put in here, because the height test in the loop would fail for every node
  // with a negative tolerance.
  if (tolerance < 0.0f) tolerance = defaultTolerance_;
  const Node* nearest = FindNearestNode(position, tolerance);
  // A nearest node without marks is returned with no walk, so the context's entries and lists stay
  // untouched in that case.
  if (nearest == nullptr || GetMark(context, *nearest) == 0) return nearest;
  if (!StartWalk(context, nearest)) return nullptr;
  while (context.openList.GetCount() != 0) {
    const int32_t entry = HeapPop(context.openList).entry;
    const Node* node = context.entries[static_cast<uint64_t>(entry)].node;
    if (context.visited[node->id] != 0) continue;
    context.visited[node->id] = 1;
    // The mark must be 0, so even a narrow node the checker would allow is not returned. The first
    // match wins by distance plus walking cost, which need not be the one nearest in a straight
    // line.
    if (GetMark(context, *node) == 0 && std::fabs(node->height - position.y) <= tolerance) return node;
    for (int direction = 0; direction < kDirectionCount; ++direction) {
      const Node* next = FindLayerNodeConnection(*node, direction);
      // Marks are not tested here: the walk starts on a marked node and must be able to pass
      // through others to get out of the marked area.
      if (next == nullptr || next->IsBlocked() || !InWindow(context, *next)) continue;
      const float distance = vmath::Length(GetNodePosition(*next) - position);
      if (!Enqueue(context, entry, next, direction, distance, true)) return nullptr;
    }
  }
  return nullptr;
}

const SceneNavigationPath::Node* SceneNavigationPath::FindNearestNodeInCircle(const vmath::Vector3& centre,
                                                                              float radius,
                                                                              const vmath::Vector3& target,
                                                                              Context& context) const {
  const Node* first = FindNearestNode(centre, defaultTolerance_);
  if (first == nullptr || !StartWalk(context, first)) return nullptr;
  // The window lies around the first node's cell, not around `centre`. It is a cheap integer test
  // that spares most far cells the circle test below.
  const CellRange window = RangeAround(first->GetCellX(), first->GetCellZ(), radius);
  const Node* best = nullptr;
  float bestDistance = 0.0f;
  while (context.openList.GetCount() != 0) {
    const int32_t entry = StackPop(context.openList).entry;
    const Node* node = context.entries[static_cast<uint64_t>(entry)].node;
    if (context.visited[node->id] != 0) continue;
    context.visited[node->id] = 1;
    // An unusable node cannot be the answer but is still walked through, so usable nodes behind it
    // are found.
    if (IsUsable(context, *node)) {
      const float distance = vmath::LengthSqr(GetNodePosition(*node) - target);
      // Squared distances order the same way as real ones, so no root is needed. Every reachable
      // node in the circle is compared, so the stack order matters only between equal distances,
      // where the first one found stays.
      if (best == nullptr || distance < bestDistance) {
        best = node;
        bestDistance = distance;
      }
    }
    for (int direction = 0; direction < kDirectionCount; ++direction) {
      const Node* next = FindLayerNodeConnection(*node, direction);
      if (next == nullptr || next->IsBlocked() || context.visited[next->id] != 0) continue;
      const int32_t x = next->GetCellX();
      const int32_t z = next->GetCellZ();
      if (x < window.minX || x > window.maxX || z < window.minZ || z > window.maxZ ||
          !CircleOverlapsRect(GetCellRect(x, z), centre.x, centre.z, radius)) {
        continue;
      }
      // Without memory the best node so far is returned, which may be null or not the nearest.
      if (!Enqueue(context, entry, next, direction, 0.0f, false)) return best;
    }
  }
  return best;
}

int32_t SceneNavigationPath::VisitFromNode(const Node* start, Context& context,
                                           const std::function<bool(const Node*)>& visitor) const {
  // Blocked bits, marks, the cell window and the cancel flag are not consulted in this walk; the
  // visitor alone decides where it stops.
  if (!visitor || !OwnsNode(start) || !StartWalk(context, start)) return 0;
  while (context.openList.GetCount() != 0) {
    const int32_t entry = StackPop(context.openList).entry;
    const Node* node = context.entries[static_cast<uint64_t>(entry)].node;
    if (context.visited[node->id] != 0) continue;
    context.visited[node->id] = 1;
    // The visited byte is set first, so the visitor sees each node once. It must not start another
    // walk in this context, which would empty the lists this loop is using.
    if (visitor(node)) continue;
    for (int direction = 0; direction < kDirectionCount; ++direction) {
      const Node* next = FindLayerNodeConnection(*node, direction);
      if (next == nullptr || context.visited[next->id] != 0) continue;
      if (!Enqueue(context, entry, next, direction, 0.0f, false)) return 0;
    }
  }
  return 0;
}

bool SceneNavigationPath::CircleOverlapsRect(const Rect& rect, float x, float z, float radius) {
  // This is the rectangle grown by the radius on each side. It settles every case except a centre
  // beyond a corner, where the grown square sticks out past the circle's reach.
  if (x < rect.minX - radius || x > rect.maxX + radius || z < rect.minZ - radius || z > rect.maxZ + radius) {
    return false;
  }
  // Beyond a corner the circle must reach the corner itself.
  const float cornerX = x < rect.minX ? rect.minX : (x > rect.maxX ? rect.maxX : x);
  const float cornerZ = z < rect.minZ ? rect.minZ : (z > rect.maxZ ? rect.maxZ : z);
  const bool beyondX = x < rect.minX || x > rect.maxX;
  const bool beyondZ = z < rect.minZ || z > rect.maxZ;
  if (beyondX && beyondZ) {
    const float dx = x - cornerX;
    const float dz = z - cornerZ;
    // For a square from 0 to 1 and a centre at (1.5, 1.5), the squared distance to the corner is
    // 0.5: radius 0.6 gives 0.36 and misses, radius 0.8 gives 0.64 and overlaps. Just touching a
    // corner does not count, while just touching a side does.
    if (dx * dx + dz * dz >= radius * radius) return false;
  }
  return true;
}

}  // namespace vrx
