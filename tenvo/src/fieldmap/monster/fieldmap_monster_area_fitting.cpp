// The turn-battle area of a monster area: the area laid over its navigation mesh around an
// encounter, moved to hold the anchor, shifted off blocked columns and rows and pushed off the
// map's battle obstacles, then flood-filled so that every node outside it is blocked for the
// battle. Route searches are held off the mesh while its block bits change.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/field/battle_turn_area.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/collision/collision_shape_tests.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"

namespace tenvo::fieldmap {

namespace {

using Node = vrx::SceneNavigationPath::Node;

// Map objects with this flag stand in the way of a turn battle's area.
constexpr uint32_t kFlagBattleObstacle = 0x1000;
// How far an obstacle's push looks for the area's edge.
constexpr float kPushReach = 50.0f;

// Takes 64 bits so that a sum of cells cannot wrap before it is clamped. `count` must be at least
// 1; SetupTurnAreaInfo turns down a mesh without width or depth before anything here clamps to it.
int32_t ClampCell(int64_t cell, int32_t count) {
  return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, int64_t{count} - 1));
}

int32_t ToCell(int64_t cell) { return static_cast<int32_t>(std::clamp<int64_t>(cell, INT32_MIN, INT32_MAX)); }

// Adds `dx` to the four x bounds of the record and `dz` to its four z bounds.
void MoveRange(battle::TurnAreaInfo& info, int64_t dx, int64_t dz) {
  // The range is moved as it stands and not clamped again, so it may leave the grid. That holds
  // for the scratch record only: ClipTurnBattleArea2 builds the final one anew from the moved
  // centre.
  info.minX = ToCell(info.minX + dx);
  info.maxX = ToCell(info.maxX + dx);
  info.areaMinX = ToCell(info.areaMinX + dx);
  info.areaMaxX = ToCell(info.areaMaxX + dx);
  info.minZ = ToCell(info.minZ + dz);
  info.maxZ = ToCell(info.maxZ + dz);
  info.areaMinZ = ToCell(info.areaMinZ + dz);
  info.areaMaxZ = ToCell(info.areaMaxZ + dz);
}

// The rotation of a world matrix: its axes normalised (the identity when one has no length).
vmath::Matrix3 RotationOf(const vmath::Matrix4& world) {
  vmath::Vector3 axes[3];
  for (int i = 0; i < 3; ++i) {
    const vmath::Vector3 axis = world.col[i].GetXYZ();
    const float length = vmath::Length(axis);
    // Written this way round so that a length that is not a number also ends in the identity.
    if (!(length > 0.0f)) return vmath::Matrix3::Identity();
    axes[i] = axis / length;
  }
  return vmath::Matrix3(vmath::Quat(vmath::Matrix3(axes[0], axes[1], axes[2])));
}

// The four planes on the edges of the clamped range, facing into it.
void EdgePlanes(const vrx::SceneNavigationPath& mesh, const battle::TurnAreaInfo& info, vrx::collision::Plane out[4]) {
  const vmath::Vector3 origin = mesh.GetBoundsMin();
  const float cell = mesh.GetCellSize();
  // A plane is a normal and its distance along that normal, so the max sides negate both. With
  // cells of 0.5 and an origin x of -20, minX 10 gives the plane x = -15 as (1, 0, 0) and -15;
  // maxX 30 gives x = -5 as (-1, 0, 0) and 5.
  out[0] = {vmath::Vector3(1.0f, 0.0f, 0.0f), static_cast<float>(info.minX) * cell + origin.x};
  out[1] = {vmath::Vector3(-1.0f, 0.0f, 0.0f), -(static_cast<float>(info.maxX) * cell + origin.x)};
  out[2] = {vmath::Vector3(0.0f, 0.0f, 1.0f), static_cast<float>(info.minZ) * cell + origin.z};
  out[3] = {vmath::Vector3(0.0f, 0.0f, -1.0f), -(static_cast<float>(info.maxZ) * cell + origin.z)};
}

// Keeps the route-search workers off the meshes for as long as it lives.
class SearchHold {
 public:
  SearchHold() {
    Manager* field = Manager::GetInstance();
    // The manager is remembered so that the release goes to the one that was held; without a
    // manager both ends do nothing.
    navi_ = field != nullptr ? field->naviManager : nullptr;
    if (navi_ != nullptr) navi_->HoldSearches();
  }
  ~SearchHold() {
    if (navi_ != nullptr) navi_->ReleaseSearches();
  }
  // A copy would release the same hold a second time.
  SearchHold(const SearchHold&) = delete;
  SearchHold& operator=(const SearchHold&) = delete;

 private:
  NaviManager* navi_ = nullptr;
};

}  // namespace

// Fills `info` from the area's shape laid around `centre`, in world space and in cells. The area
// bounds are the shape's own, the plain bounds are those cut to the grid. False when mesh, shape
// or size is unusable or the range misses the grid; `info` may be partly written by then.
bool MonsterAreaActor::SetupTurnAreaInfo(const vmath::Vector3& centre, battle::TurnAreaInfo& info) const {
  const vrx::SceneNavigationPath* mesh = naviPath != nullptr ? naviPath->navigationPath : nullptr;
  if (mesh == nullptr || mesh->GetWidth() <= 0 || mesh->GetDepth() <= 0 || !(mesh->GetCellSize() > 0.0f)) return false;
  const int32_t width = mesh->GetWidth();
  const int32_t depth = mesh->GetDepth();
  const vmath::Matrix3 rotation = RotationOf(transform_.worldMatrix);
  if (shape == kShapeCircle) {
    info.matrix = vmath::Matrix4(rotation, centre);
    info.radius = btlRadius;
    // The centre is brought onto the grid first, so a circle always yields a range of at least one
    // cell.
    const int64_t cx = ClampCell(mesh->GetCellX(centre.x), width);
    const int64_t cz = ClampCell(mesh->GetCellZ(centre.z), depth);
    // The radius counts in whole cells, rounded up: 4.2 over cells of 0.5 is 8.4, so 9 cells to
    // each side. From column 5 that would reach -4, which is cut to 0, while the far side ends at
    // 14.
    const float reach = std::ceil(btlRadius / mesh->GetCellSize());
    // Converting a float beyond the integer's range is undefined, so a huge reach becomes a
    // billion cells, cut to the grid below, and one that is not a number becomes 0.
    const int64_t n = reach >= 0.0f && reach < 1e9f ? static_cast<int64_t>(reach) : (reach >= 0.0f ? 1000000000 : 0);
    info.areaMinX = static_cast<int32_t>(std::max<int64_t>(cx - n, 0));
    info.areaMinZ = static_cast<int32_t>(std::max<int64_t>(cz - n, 0));
    info.areaMaxX = static_cast<int32_t>(std::min<int64_t>(cx + n, width - 1));
    info.areaMaxZ = static_cast<int32_t>(std::min<int64_t>(cz + n, depth - 1));
    info.kind = kAreaKindCircle;
  } else if (shape == kShapeBox) {
    // A box without width or depth has no inside.
    if (!(btlWidth > 0.0f) || !(btlHeight > 0.0f)) return false;
    // The x and z columns carry the full sizes, so the inverse of this matrix maps the inside of
    // the box to -0.5 to 0.5 on both axes. The outside test of ClipTurnBattleArea2 depends on
    // that.
    info.matrix = vmath::Matrix4(vmath::Vector4(rotation.col[0] * btlWidth, 0.0f), vmath::Vector4(rotation.col[1], 0.0f),
                                 vmath::Vector4(rotation.col[2] * btlHeight, 0.0f), vmath::Vector4(centre, 1.0f));
    info.radius = 0.0f;
    // Unlike the circle's, these bounds are not cut to the grid: they keep how far the box hangs
    // over its edge.
    info.areaMinX = mesh->GetCellX(centre.x - btlWidth * 0.5f);
    info.areaMaxX = mesh->GetCellX(centre.x + btlWidth * 0.5f);
    info.areaMinZ = mesh->GetCellZ(centre.z - btlHeight * 0.5f);
    info.areaMaxZ = mesh->GetCellZ(centre.z + btlHeight * 0.5f);
    info.kind = kAreaKindBox;
  } else {
    return false;
  }
  info.minX = std::max(info.areaMinX, 0);
  info.minZ = std::max(info.areaMinZ, 0);
  info.maxX = std::min(info.areaMaxX, width - 1);
  info.maxZ = std::min(info.areaMaxZ, depth - 1);
  info.path = mesh;
  info.height = centre.y;
  // A box wholly off the grid gives an empty range: cells 120 to 130 on a mesh 100 wide become
  // minX 120 and maxX 99. Callers size arrays by this range and need at least one column and row.
  return info.maxX >= info.minX && info.maxZ >= info.minZ;
}

// Works on a moving centre `c` and a scratch range `local` that must always move together, then
// hands `c` to ClipTurnBattleArea2, which writes `info` and the mesh. When `shift` was asked for
// and no node could be kept, it tries once more from the original centre without it.
bool MonsterAreaActor::ClipTurnBattleArea(const vmath::Vector3& centre, const vmath::Vector3& anchor,
                                          vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& info,
                                          bool shift, bool push) {
  const vrx::SceneNavigationPath* mesh = naviPath != nullptr ? naviPath->navigationPath : nullptr;
  if (mesh == nullptr) return false;
  // How far a node's height may lie from the anchor's; the column scan below can only widen it.
  float tolerance = std::fabs(centre.y - anchor.y) + 0.5f;
  vmath::Vector3 c(centre.x, anchor.y, centre.z);
  // Containment: the anchor ends up one unit inside the boundary.
  const vmath::Matrix3 rotation = RotationOf(transform_.worldMatrix);
  const vmath::Vector3 up = transform_.worldMatrix.col[1].GetXYZ();
  vmath::Vector3 nearest;
  if (shape == kShapeCircle) {
    nearest = vrx::collision::Capsule{c - up * 0.5f, c + up * 0.5f, btlRadius}.ClosestPoint(anchor);
  } else if (shape == kShapeBox) {
    vrx::collision::OBB box;
    box.center = c;
    for (int i = 0; i < 3; ++i) box.axis[i] = rotation.col[i];
    box.half = vmath::Vector3(btlWidth * 0.5f, vmath::Length(up) * 0.5f, btlHeight * 0.5f);
    nearest = box.ClosestPoint(anchor, nullptr, nullptr);
  } else {
    return false;
  }
  // Height is left out, so the area only slides sideways and keeps the anchor's level.
  const vmath::Vector3 d(anchor.x - nearest.x, 0.0f, anchor.z - nearest.z);
  const float distance = vmath::Length(d);
  // Moves by the gap plus one unit the same way. With radius 10 at x = 0 and the anchor at x = 13,
  // the nearest point is 10 and the gap 3; the centre goes to 4 and the edge to 14, one unit past
  // the anchor. Without a gap there is no direction to divide out, and the area stays.
  if (distance > 0.0f) c = c + d + d / distance;
  battle::TurnAreaInfo local;
  if (!SetupTurnAreaInfo(c, local)) return false;
  const float cell = mesh->GetCellSize();
  // An inverted range until the scan below meets a node. While it is inverted, the height test of
  // PushOffObstacles passes over every obstacle.
  float hMax = -FLT_MAX;
  float hMin = FLT_MAX;
  if (shift) {
    // Columns and rows of the range without a free node cut it; the area moves away from the
    // nearer cuts by the difference of the cut widths. Columns and rows off the grid hold no node.
    const int64_t ax = ClampCell(mesh->GetCellX(anchor.x), mesh->GetWidth());
    const int64_t az = ClampCell(mesh->GetCellZ(anchor.z), mesh->GetDepth());
    vrx::Array<int32_t> columns;
    vrx::Array<int32_t> rows;
    if (!columns.Resize(static_cast<uint64_t>(local.maxX - local.minX + 1)) ||
        !rows.Resize(static_cast<uint64_t>(local.maxZ - local.minZ + 1))) {
      return false;
    }
    for (int32_t x = local.minX; x <= local.maxX; ++x) {
      for (int32_t z = local.minZ; z <= local.maxZ; ++z) {
        const Node* node = mesh->FindNode(x, anchor.y, z, tolerance);
        if (node == nullptr) continue;
        // Blocked nodes count for the heights too; only the column and row counts leave them out.
        hMax = std::max(hMax, node->height);
        hMin = std::min(hMin, node->height);
        // Follows sloping ground: once heights 1 and 3 have been met, the tolerance is at least
        // 2.5 for the columns still to come. The widened value also serves the search for the
        // start node later.
        tolerance = std::max(hMax - hMin + 0.5f, tolerance);
        if (!node->IsBlocked()) {
          ++columns[static_cast<uint64_t>(x - local.minX)];
          ++rows[static_cast<uint64_t>(z - local.minZ)];
        }
      }
    }
    const auto countAt = [](const vrx::Array<int32_t>& counts, int32_t first, int32_t last, int64_t at) {
      // An index outside the scanned range reads as empty and never reaches the array.
      return at < first || at > last ? 0 : counts[static_cast<uint64_t>(at - first)];
    };
    // The first empty column or row from `from` towards `to` (inclusive, by `step`); -1 when none.
    const auto firstEmpty = [&](const vrx::Array<int32_t>& counts, int32_t first, int32_t last, int64_t from,
                                int64_t to, int64_t step) -> int64_t {
      for (int64_t at = from; step > 0 ? at <= to : at >= to; at += step) {
        if (countAt(counts, first, last, at) == 0) return at;
        // Past the grid every column is empty: the first one there is the answer.
        if (step > 0 && at > last) return at;
        if (step < 0 && at < first) return at;
      }
      return -1;
    };
    // The anchor's own column belongs to the rightward search and the leftward one starts beside
    // it, so no column is looked at twice; the rows do the same.
    const int64_t right = firstEmpty(columns, local.minX, local.maxX, ax, local.areaMaxX, 1);
    const int64_t left = firstEmpty(columns, local.minX, local.maxX, ax - 1, local.areaMinX, -1);
    const int64_t far = firstEmpty(rows, local.minZ, local.maxZ, az, local.areaMaxZ, 1);
    const int64_t nearRow = firstEmpty(rows, local.minZ, local.maxZ, az - 1, local.areaMinZ, -1);
    const int64_t cutRight = right >= 0 ? local.areaMaxX - right : 0;
    const int64_t cutLeft = left >= 0 ? left - local.areaMinX : 0;
    const int64_t cutFar = far >= 0 ? local.areaMaxZ - far : 0;
    const int64_t cutNear = nearRow >= 0 ? nearRow - local.areaMinZ : 0;
    // For an area from 10 to 30 with the anchor at 18, an empty column 26 cuts 4 on the right and
    // an empty column 13 cuts 3 on the left, so the area moves by -1. With the right cut alone it
    // moves by -4, to 6 to 26.
    const int64_t dx = cutLeft - cutRight;
    const int64_t dz = cutNear - cutFar;
    MoveRange(local, dx, dz);
    c = c + vmath::Vector3(static_cast<float>(dx) * cell, 0.0f, static_cast<float>(dz) * cell);
  }
  if (push) PushOffObstacles(*mesh, anchor, hMin, hMax, context, local, c);
  if (ClipTurnBattleArea2(c, anchor, context, info, tolerance, shift) != 0) return true;
  // Passing false for `shift` ends the recursion after this one retry, and also leaves the area
  // unfitted to the kept nodes.
  if (shift) return ClipTurnBattleArea(centre, anchor, context, info, false, push);
  return false;
}

// Takes the obstacles one after another, each measured against the area as the earlier ones left
// it, so the result depends on the order of the scene's actors. It moves `local` and `c` and
// leaves its marks in `context`; the mesh itself is not changed.
void MonsterAreaActor::PushOffObstacles(const vrx::SceneNavigationPath& mesh, const vmath::Vector3& anchor, float hMin,
                                        float hMax, vrx::SceneNavigationPath::Context& context,
                                        battle::TurnAreaInfo& local, vmath::Vector3& c) const {
  vrx::Scene* scene = GetTopScene();
  if (scene == nullptr) return;
  const float cell = mesh.GetCellSize();
  int64_t cx = ClampCell(mesh.GetCellX(c.x), mesh.GetWidth());
  int64_t cz = ClampCell(mesh.GetCellZ(c.z), mesh.GetDepth());
  vrx::collision::Plane planes[4];
  EdgePlanes(mesh, local, planes);
  scene->ForEachActor(
      [&](vrx::Actor* actor) {
        // The exact type is checked before the cast. Every path of this visitor returns true, so
        // one skipped obstacle does not end the walk.
        if (actor->GetTypeHash() != ObjectActor::kTypeHash) return true;
        const auto* object = static_cast<const ObjectActor*>(actor);
        const vrx::ModelInstance* model = object->GetModelInstance();
        if ((object->objectFlags & kFlagBattleObstacle) == 0 || model == nullptr || object->waitingForDelayLoad != 0 ||
            (object->objectFlags & ObjectActor::kFlagDisabled) != 0) {
          return true;
        }
        const vmath::Matrix4& world = actor->GetTransform()->worldMatrix;
        vrx::collision::AABB modelBox;
        modelBox.min = model->boundingBoxMin;
        modelBox.max = model->boundingBoxMax;
        vrx::collision::OBB box;
        vrx::collision::OBB::FromAABB(box, modelBox, world);
        if (!naviPath->IntersectsBox(box)) return true;
        const vrx::collision::AABB bounds = box.GetAABB();
        // The obstacle must come within one unit of the height range of the nodes: with nodes from
        // 0 to 2, a box whose underside is at 3.2 is passed over.
        if (hMin > bounds.max.y + 0.5f + 0.5f || bounds.min.y - 0.5f - 0.5f > hMax) return true;
        // Marked before the crossing test, so that an obstacle that pushes nothing still keeps its
        // nodes out of the flood fill, which reads these marks through the same context.
        mesh.MarkNodesInOBB(context, box, nullptr);
        // Does the box's x axis cross the inside of the range?
        const vmath::Vector3 half = box.axis[0] * box.half.x;
        const float length = 2.0f * vmath::Length(half);
        const float samples = std::ceil(length / cell);
        // One sample per cell of length, rounded up, so no cell-wide gap is stepped over: 3 units
        // over cells of 0.5 give 6 samples. A length of zero gives none, and the box then does not
        // count as crossing.
        const int64_t count = samples > 0.0f && samples < 1e6f ? static_cast<int64_t>(samples) : 0;
        bool crosses = false;
        for (int64_t k = 0; k < count && !crosses; ++k) {
          const vmath::Vector3 at = box.center + half - half * (2.0f * static_cast<float>(k) / static_cast<float>(count));
          const int64_t x = ClampCell(mesh.GetCellX(at.x), mesh.GetWidth());
          const int64_t z = ClampCell(mesh.GetCellZ(at.z), mesh.GetDepth());
          // Strict on all sides: a sample in a border cell of the range is not inside it.
          crosses = local.areaMinX < x && x < local.areaMaxX && local.areaMinZ < z && z < local.areaMaxZ;
        }
        if (!crosses) return true;
        const vmath::Vector3 position = world.GetTranslation();
        vmath::Vector3 u = world.col[2].GetXYZ();
        const float uLength = vmath::Length(u);
        if (!(uLength > 0.0f)) return true;
        u = u / uLength;
        const vmath::Vector3 toAnchor = anchor - position;
        const float toAnchorLength = vmath::Length(toAnchor);
        // The push line must lead away from the anchor, so that the edge it meets is the one
        // behind the obstacle and the area draws back towards the anchor's side.
        if (toAnchorLength > 0.0f && vmath::Dot(u, toAnchor / toAnchorLength) > 0.0f) u = -u;
        const vrx::collision::Line segment{position, position + u * kPushReach};
        bool hit = false;
        vmath::Vector3 nearestHit;
        float nearestDistance = 0.0f;
        for (const vrx::collision::Plane& plane : planes) {
          vrx::collision::HitResult result;
          if (!vrx::collision::IntersectSegmentPlane(&result, segment, plane)) continue;
          const float along = vmath::LengthSqr(result.position - position);
          // The planes have no ends, so a slanted line can meet two of them; the hit closest to
          // the obstacle decides.
          if (!hit || along < nearestDistance) {
            hit = true;
            nearestHit = result.position;
            nearestDistance = along;
          }
        }
        // A push that meets no edge leaves the area where it is.
        if (!hit) return true;
        // Brings the edge to the obstacle's position: with the anchor at x = 0, the obstacle at 6
        // and the edge at 10, the area moves by -4 and its edge ends at 6.
        c = c + (position - nearestHit);
        const int64_t nx = ClampCell(mesh.GetCellX(c.x), mesh.GetWidth());
        const int64_t nz = ClampCell(mesh.GetCellZ(c.z), mesh.GetDepth());
        // The range moves by the change of the centre's cell, not by the rounded push, so both
        // stay in step over several obstacles. The planes are then rebuilt for the next one.
        MoveRange(local, nx - cx, nz - cz);
        cx = nx;
        cz = nz;
        EdgePlanes(mesh, local, planes);
        return true;
      },
      0);
}

// Returns the number of nodes kept for the battle, 0 when there is none. The first two ways out
// come before the mesh is touched. On success every node but the kept ones stays blocked, and
// `info` describes the kept cells.
uint32_t MonsterAreaActor::ClipTurnBattleArea2(const vmath::Vector3& centre, const vmath::Vector3& anchor,
                                               vrx::SceneNavigationPath::Context& context, battle::TurnAreaInfo& info,
                                               float heightTolerance, bool fit) {
  if (!SetupTurnAreaInfo(centre, info)) return 0;
  // The mesh's nodes are the path's own: the fitting is their one writer while searches are held.
  auto* mesh = const_cast<vrx::SceneNavigationPath*>(naviPath->navigationPath);
  const Node* start = mesh->FindNearestNode(anchor, heightTolerance);
  if (start == nullptr) return 0;
  const float radiusSqr = btlRadius * btlRadius;
  const vmath::Matrix4 inverse = vmath::Inverse(info.matrix);
  const bool circle = shape == kShapeCircle;
  const auto outside = [&](const Node* node) {
    const vmath::Vector3 position = mesh->GetNodePosition(*node);
    // Height counts for the circle: with radius 10, a node 9.6 out and 3 up has a squared distance
    // of 101.16 and is outside. The box test below ignores height.
    if (circle) return vmath::LengthSqr(position - centre) > radiusSqr;
    const vmath::Vector4 local = inverse * vmath::Vector4(position, 1.0f);
    // Written so that a coordinate that is not a number counts as outside.
    return !(local.x < 0.5f && local.z < 0.5f && local.x > -0.5f && local.z > -0.5f);
  };
  // Must come before the first change of the block bits; it lasts until the function returns, by
  // either way out.
  SearchHold hold;
  mesh->SetAllNodesBlocked(true);
  vrx::collision::AABB keptBounds;
  int32_t minX = INT32_MAX;
  int32_t minZ = INT32_MAX;
  int32_t maxX = INT32_MIN;
  int32_t maxZ = INT32_MIN;
  uint32_t kept = 0;
  mesh->VisitFromNode(start, context, [&](const Node* node) {
    // True turns the node down, false takes it. A node is taken only when no obstacle marked it
    // and it lies inside the shape.
    if (vrx::SceneNavigationPath::GetMark(context, *node) != 0 || outside(node)) return true;
    mesh->SetNodeBlocked(node->id, false);
    const vmath::Vector3 position = mesh->GetNodePosition(*node);
    keptBounds.Merge(vrx::collision::AABB{position, position});
    minX = std::min(minX, node->GetCellX());
    maxX = std::max(maxX, node->GetCellX());
    minZ = std::min(minZ, node->GetCellZ());
    maxZ = std::max(maxZ, node->GetCellZ());
    ++kept;
    return false;
  });
  // Checked before the bounds are used, since without a kept node they still hold their inverted
  // starting values.
  if (kept == 0) {
    // A battle that does not start leaves the mesh as usable as it found it.
    mesh->SetAllNodesBlocked(false);
    return 0;
  }
  // Both sets of bounds become the extent of the kept cells, which lie on the grid, so from here
  // on they are equal.
  info.minX = info.areaMinX = minX;
  info.minZ = info.areaMinZ = minZ;
  info.maxX = info.areaMaxX = maxX;
  info.maxZ = info.areaMaxZ = maxZ;
  if (fit) {
    const vmath::Vector3& low = keptBounds.min;
    const vmath::Vector3& high = keptBounds.max;
    const vmath::Vector3 middle = (low + high) * 0.5f;
    if (circle) {
      info.matrix.SetTranslation(middle);
      // The longer side decides: kept nodes spanning 8 by 5 give a radius of 4.
      info.radius = std::max(high.x - low.x, high.z - low.z) * 0.5f;
    } else {
      // The kept bounds run along the world axes, so the fitted box drops the area's rotation and
      // has the extents as its scale.
      info.matrix = vmath::Matrix4(vmath::Vector4(high.x - low.x, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                   vmath::Vector4(0.0f, 0.0f, high.z - low.z, 0.0f), vmath::Vector4(middle, 1.0f));
    }
    info.height = middle.y;
  }
  return kept;
}

}  // namespace tenvo::fieldmap
