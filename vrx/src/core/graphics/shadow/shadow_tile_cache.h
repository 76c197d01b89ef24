// The tiled shadow cache of one cascade split: a 3 x 3 grid of shadow tiles fixed in world space
// around the camera, each drawn once from the static casters and kept, redrawn only when it is
// given a new cell, invalidated or refreshed in the background, and composed every frame into
// the split's cascade slice. The shadow-map renderer drives it (shadow_tile_cache.cpp holds its
// tiled-split steps).
#pragma once

#include <cstdint>

#include "core/graphics/render_data_format.h"
#include "core/graphics/render_held_contents.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadow_math.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class ConstantBuffer;
class RenderTarget;
class VertexBuffer;

struct ShadowTile {
  static constexpr int32_t kUnassigned = 0x7FFFFFFF;
  // States: 0 up to date, 1 full render in place, 2 drawing goes on in place, 3 background
  // refresh into the scratch target, 4 the refresh goes on.
  enum State : uint32_t { kCached = 0, kFullRender, kDrawing, kRefresh, kRefreshing };

  int32_t gridX = kUnassigned;
  int32_t gridY = kUnassigned;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  vmath::Vector3 corners[8];
  vmath::Vector4 planes[6];
  vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
  vmath::Matrix4 projection = vmath::Matrix4::Identity();
  vmath::Matrix4 textureMatrix = vmath::Matrix4::Identity();
  ConstantBuffer* passConstants = nullptr;
  HeldContents<shadow::kPassConstantsBytes> passConstantsHeld;
  uint32_t state = kFullRender;
  ShadowCasterSelection selection;
  RenderTarget* scratch = nullptr;
  Array<ShadowBandEntry> bands;
  uint8_t dirty = 0;
  // The transposed inverse of `projection` the compose constants take, and the projection it was
  // made from: a tile keeps its projection for many frames, so it is made again only on a change.
  bool composeInverseMade = false;
  vmath::Matrix4 composeInverseOf = vmath::Matrix4::Identity();
  vmath::Matrix4 composeInverse = vmath::Matrix4::Identity();
};

// What fits a tiled split's grid in a frame. The grid, the split's box and the tiles' cells are
// made from these alone: given the same again, with nothing invalidated, they stay as they are.
struct ShadowTiledInputs {
  float inverseView[16];
  float projection[16];
  float direction[3];
  float up[3];
  float sceneMin[3];
  float sceneMax[3];
  float previousFar;
  float farDistance;
  float backExtension;
  float forwardExtension;
};

// The compose pixel shader's constants.
struct ShadowComposeConstants {
  int32_t indices[9][4];        // per cell the tile-array slice in the first component
  float gridProjectionInverse[9][16];
  float cascadeProjection[16];
};
static_assert(sizeof(ShadowComposeConstants) == 784);

class ShadowTileCache {
 public:
  ShadowTileCache() = default;
  ~ShadowTileCache();
  ShadowTileCache(const ShadowTileCache&) = delete;
  ShadowTileCache& operator=(const ShadowTileCache&) = delete;

  // The tile array, targets and tile batches: `budget` holders a frame for each tile (`tile0Budget`
  // for tile 0); false when a part could not be made.
  bool Create(uint32_t resolution, RenderDataFormat depthFormat, uint32_t budget, uint32_t tile0Budget,
              uint32_t boneCapacity);
  // Hands every GPU object to the deferred release and returns to the initial state.
  void Destroy();
  // Every tile goes back to a full render on the next Prepare.
  void Invalidate() { invalidate = 1; }
  void Purge(ShadowCaster* caster);

  ShadowTile tiles[9];
  int32_t rect[4] = {ShadowTile::kUnassigned, ShadowTile::kUnassigned, ShadowTile::kUnassigned,
                     ShadowTile::kUnassigned};  // x0, y0, x1, y1
  vmath::Vector3 splitCorners[8];
  RenderTarget* tileArray = nullptr;
  RenderTarget* color = nullptr;
  Array<RenderTarget*> scratchPool;
  VertexBuffer* quad = nullptr;
  ConstantBuffer* composeConstants = nullptr;
  HeldContents<16 * sizeof(float)> quadHeld;
  HeldContents<sizeof(ShadowComposeConstants)> composeHeld;
  Array<ShadowBandEntry> dynamicBands;
  float nearRatio = 0.0f;
  float bakeProgress = 0.0f;
  uint32_t resolution = 0;
  uint8_t invalidate = 0;
  uint8_t wholeScene = 0;
  // The inputs of the last grid fit, once there was one.
  ShadowTiledInputs fitted;
  bool fittedKnown = false;
  // The grid this frame: axes on the anchor plane, the tile size and the depth extent.
  vmath::Vector3 axisA;
  vmath::Vector3 axisB;
  vmath::Vector3 anchor;
  float tileWidth = 0.0f;
  float tileHeight = 0.0f;
  float depthExtent = 0.0f;
  int32_t cellX = 0;
  int32_t cellY = 0;
};

}  // namespace vrx
