// The mesh batches' use of the camera and occluders: culling a batch's holders for a view and the
// view depth of a box.
#include <cmath>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/camera.h"
#include "core/graphics/occluder.h"

namespace vrx {

float ViewSpaceDepth(const Camera& camera, const BoundingBox& box) {
  // The w of 1 lets the view matrix's translation act on the centre; with 0 only its upper 3x3
  // part would.
  return (camera.view * vmath::Vector4(BoxCentre(box), 1.0f)).z;
}

// The entry list starts empty while the holders stay, so the same batch can be culled again for
// another camera. Culled holders get neither entries nor a new sort depth.
void MeshBatch::BuildDrawListForCamera(const Camera& camera, Occluder* const* occluders, uint32_t occluderCount,
                                       bool cull) {
  entries_.RemoveAll();
  for (MeshInstanceHolder& holder : holders_) {
    if (cull) {
      const BoundingBox* box = nullptr;
      bool cullSwitch = true;
      if (holder.renderer != nullptr) {
        box = holder.renderer->GetBounds();
        cullSwitch = holder.renderer->IsCullEnabled();
      } else if (holder.drawable != nullptr) {
        box = holder.drawable->GetBounds();
        cullSwitch = holder.drawable->IsCullEnabled();
      } else if (holder.meshInstance != nullptr) {
        box = &holder.meshInstance->worldBounds;
        cullSwitch = holder.meshInstance->frustumTest;
      }
      // An empty or missing box says nothing about where the holder is: it is drawn untested.
      if (box != nullptr && !IsBoxEmpty(*box)) {
        const vmath::Vector3 centre = BoxCentre(*box);
        const vmath::Vector3 diagonal(box->maximum.x - box->minimum.x, box->maximum.y - box->minimum.y,
                                      box->maximum.z - box->minimum.z);
        // The sphere around the box has half the diagonal as radius: a box of 2 x 2 x 1 has a
        // diagonal of 3 and so a radius of 1.5.
        const vmath::Vector4 sphere(centre, 0.5f * std::sqrt(vmath::Dot(diagonal, diagonal)));
        // A mesh instance whose box is a single point is dropped even when its frustum test is
        // off. The negated comparison drops a NaN radius too.
        if (holder.meshInstance != nullptr && !(sphere.w > 0.0f)) continue;
        if (cullSwitch && !camera.IsSphereVisible(sphere)) continue;
        // Only mesh instances carry a switch for occlusion; the cull switch above governs the
        // frustum test alone.
        const bool occlusionTest = holder.renderer != nullptr || holder.drawable != nullptr ||
                                   (holder.meshInstance != nullptr && holder.meshInstance->occlusionTest);
        if (occluders != nullptr && occluderCount > 0 && occlusionTest &&
            IsOccluded(camera, *box, sphere, occluders, occluderCount)) {
          continue;
        }
      }
    }
    // Skipping malformed holders here also protects the last branch below, which reads
    // meshInstance without a null check.
    if (!AddEntries(&holder)) continue;
    if (holder.renderer != nullptr) {
      holder.renderer->UpdateSortDepth(camera);
    } else if (holder.drawable != nullptr) {
      holder.drawable->UpdateSortDepth(camera);
    } else if (holder.meshInstance->depthSort) {
      holder.meshInstance->sortDepth = std::fabs(ViewSpaceDepth(camera, holder.meshInstance->worldBounds));
    }
  }
  // The sort has to come last, since it orders transparent entries by the depths just updated.
  SortDrawList();
}

// One occluder must cover all eight projected corners by itself; two that each hide half of the
// box leave it drawn.
bool MeshBatch::IsOccluded(const Camera& camera, const BoundingBox& box, const vmath::Vector4& sphere,
                           Occluder* const* occluders, uint32_t occluderCount) const {
  const vmath::Matrix4 viewProjection = camera.projection * camera.view;
  vmath::Vector4 corners[8];
  for (int c = 0; c < 8; ++c) {
    // The bits of c choose the side per axis: c = 5 takes maximum x, minimum y and maximum z.
    const vmath::Vector4 corner((c & 1) != 0 ? box.maximum.x : box.minimum.x,
                                (c & 2) != 0 ? box.maximum.y : box.minimum.y,
                                (c & 4) != 0 ? box.maximum.z : box.minimum.z, 1.0f);
    vmath::Vector4 projected = viewProjection * corner;
    // Dividing by a w of 0 or less would give a meaningless screen position, so a box with such a
    // corner counts as visible.
    if (!(projected.w > 0.0f)) return false;
    projected /= projected.w;
    corners[c] = projected;
  }
  for (uint32_t o = 0; o < occluderCount; ++o) {
    const Occluder* occluder = occluders[o];
    if (occluder == nullptr || !occluder->IsOccluding(sphere, camera)) continue;
    bool all = true;
    for (const vmath::Vector4& corner : corners) {
      if (!occluder->Contains(corner.x, corner.y)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

}  // namespace vrx
