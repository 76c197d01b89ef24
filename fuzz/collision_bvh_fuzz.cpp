// The collision tree reader (BVH::Load) over a model file's collision block, and the walks and
// mesh queries over what it accepts. The input is the block itself. A refused block leaves the
// tree empty; a taken one must only hold items of its own entries and children after their
// parents, so every walk ends and reaches each leaf once. The queries then run on it in mesh
// space and under a uniform and a non-uniform matrix, and an engine-built tree over the same
// triangles must reach each triangle once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/collision/collision_bvh.h"
#include "core/collision/collision_mesh_tests.h"
#include "core/collision/collision_vector_ops.h"
#include "core/file/stream/file_memory_stream.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using vmath::Matrix4;
using vmath::Vector3;
using vrx::collision::BVH;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every leaf once, with items of this tree's own entries.
uint64_t CheckLeaves(const BVH& bvh) {
  const BVH::Entry* first = bvh.GetEntries().GetData();
  const uint64_t entries = bvh.GetEntries().GetCount();
  uint64_t leaves = 0;
  bvh.Walk([&](const BVH::Node* leaf) {
    Require(leaf->left == -1);
    for (const BVH::Entry* item : leaf->items) Require(item >= first && item < first + entries);
    ++leaves;
    return true;
  }, nullptr);
  Require(leaves <= bvh.GetNodes().GetCount());
  return leaves;
}

// The five queries around a point of the tree, in the space the matrix gives.
void Query(const BVH& bvh, const Vector3& at, const Matrix4* matrix) {
  using namespace vrx::collision;
  HitResult hit;
  if (HitTestLineBVH(&hit, Line{at + Vector3(0.3f, 0.2f, 2.0f), at - Vector3(0.1f, 0.2f, 2.0f)}, bvh, matrix)) {
    Require(hit.triangle == nullptr || (hit.triangle >= bvh.GetTriangles().GetData() &&
                                        hit.triangle < bvh.GetTriangles().GetData() + bvh.GetTriangles().GetCount()));
  }
  hit = HitResult();
  HitTestSphereBVH(&hit, Sphere{at, 0.75f}, bvh, matrix, false);
  HitTestSphereBVH(nullptr, Sphere{at + Vector3(0.1f), 0.5f}, bvh, matrix, true);
  HitTestCapsuleBVH(&hit, Capsule{at - Vector3(0, 0, 1), at + Vector3(0, 0.5f, 1), 0.5f}, bvh, matrix);
  HitTestCylinderBVH(&hit, Cylinder{at - Vector3(0, 1, 0), at + Vector3(0.5f, 1, 0), 0.5f}, bvh, matrix);
  OBB box;
  box.center = at;
  box.half = Vector3(0.5f, 1.0f, 0.25f);
  HitTestOBBBVH(&hit, box, bvh, matrix);
}

// An engine-built tree over the loaded triangles reaches each of them once.
void CheckBuild(const BVH& loaded) {
  const uint64_t count = loaded.GetTriangles().GetCount();
  if (count == 0 || count > 4096) return;
  BVH built;
  for (const auto& triangle : loaded.GetTriangles()) {
    Require(built.AddEntry(const_cast<vrx::collision::Triangle*>(&triangle), BVH::kEntryTriangle));
  }
  Require(built.Build());
  std::vector<uint8_t> seen(count, 0);
  const vrx::collision::Triangle* first = loaded.GetTriangles().GetData();
  Require(built.Walk([&](const BVH::Node* leaf) {
    Require(!leaf->items.IsEmpty() && leaf->items.GetCount() <= 2);
    for (const BVH::Entry* item : leaf->items) ++seen[static_cast<const vrx::collision::Triangle*>(item->object) - first];
    return true;
  }, nullptr));
  for (uint8_t times : seen) Require(times == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exactly the block's size
  vrx::MemoryStream stream(copy.data(), copy.size());
  Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
  BVH bvh;
  const int32_t result = bvh.Load(stream, size);
  Require(stream.Tell() <= size);
  if (result != 0) {
    Require(bvh.IsEmpty() && bvh.GetTriangles().IsEmpty() && bvh.GetEntries().IsEmpty());
    return 0;
  }
  Require(bvh.GetEntries().GetCount() == bvh.GetTriangles().GetCount());
  if (bvh.IsEmpty()) return 0;
  CheckLeaves(bvh);
  Vector3 at = (bvh.GetNodes()[0].minimum + bvh.GetNodes()[0].maximum) * 0.5f;
  if (!Finite(at)) at = Vector3();
  const Matrix4 uniform = Matrix4::Translation(Vector3(1, 2, 3)) * Matrix4::Scale(Vector3(2.0f));
  const Matrix4 stretched = Matrix4::RotationY(0.5f) * Matrix4::Scale(Vector3(1.0f, 3.0f, 0.5f));
  Query(bvh, at, nullptr);
  Query(bvh, vrx::collision::TransformPoint(uniform, at), &uniform);
  Query(bvh, vrx::collision::TransformPoint(stretched, at), &stretched);
  CheckBuild(bvh);
  return 0;
}
