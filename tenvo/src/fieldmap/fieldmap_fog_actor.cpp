#include "fieldmap/fieldmap_fog_actor.h"

#include <cmath>

#include "graphics/graphics_frame_constants.h"
#include "graphics/graphics_scene_accumulator.h"

namespace tenvo::fieldmap {

void VolumeFogActor::WriteRecord(const vmath::Matrix4& world) {
  graphics::StoreTransposed(vmath::Inverse(world), record.shaderData + kMatrixFloat);
  record.shaderData[kColorFloat] = color[0];
  record.shaderData[kColorFloat + 1] = color[1];
  record.shaderData[kColorFloat + 2] = color[2];
  record.shaderData[kDensityFloat] = density.current;
  record.shaderData[kFadeFloat] = edgeFade;
}

void VolumeFogActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game == nullptr) return;
  const vmath::Matrix4& world = GetTransform()->worldMatrix;
  WriteRecord(world);
  // The unit cube's bounding sphere under the world matrix: half the diagonal of its three edges.
  const vmath::Vector3 centre = world.col[3].GetXYZ();
  const float radius = 0.5f * std::sqrt(vmath::LengthSqr(world.col[0].GetXYZ()) + vmath::LengthSqr(world.col[1].GetXYZ()) +
                                        vmath::LengthSqr(world.col[2].GetXYZ()));
  if (!game->IsInView(centre, radius)) return;
  game->volumeFogs.PushBack({&record, game->ViewDepth(centre)});
}

}  // namespace tenvo::fieldmap
