/*
 * Keeps depth of the registered static casters for a split in nine tiles around the camera, or in
 * one tile covering a small scene, so that each frame draws a limited share of them. PrepareTiled
 * fits the grid and makes the boxes and planes of tiles due for a full render; PrepareTiledCasters
 * uses those planes to pass new and erased casters on to the tiles. FillTiles then picks this
 * frame's casters for each tile and gathers the instances held back in distance bands. RenderTiled
 * draws the tiles, composes them into the split's cascade slice and adds the dynamic objects on
 * top. The tile state carries the progress from frame to frame, so the four steps depend on
 * running in that order.
 */
#include "core/graphics/shadow/shadow_tile_cache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/graphics/shadow/shadow_math.h"
#include "core/graphics/shadow/shadowmap_renderer.h"

namespace vrx {
namespace {

// Cells in the order they are handed out: the camera's, then its neighbours.
constexpr int32_t kNeededCells[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Cells are centred on whole numbers: 0.49 gives cell 0, 0.5 gives 1 and -0.5 gives -1, as lround
// takes halves away from zero.
int32_t RoundCell(float value) { return static_cast<int32_t>(std::lround(value)); }

// Neighbouring tiles can hold back the same instance, so an entry is added once per caster and
// instance; a second copy would be drawn twice by the split's batch. The drawn byte takes no part
// in the comparison.
void MergeBands(Array<ShadowBandEntry>& into, const Array<ShadowBandEntry>& from) {
  for (const ShadowBandEntry& entry : from) {
    bool present = false;
    for (const ShadowBandEntry& existing : into) {
      present = present || (existing.caster == entry.caster && existing.instance == entry.instance);
    }
    if (!present) into.PushBack(entry);
  }
}

}  // namespace

ShadowTileCache::~ShadowTileCache() { Destroy(); }

// A false result leaves whatever was made in place, for Destroy to release.
bool ShadowTileCache::Create(uint32_t tileResolution, RenderDataFormat depthFormat, uint32_t budget,
                             uint32_t tile0Budget, uint32_t boneCapacity) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return false;
  resolution = tileResolution;
  // One slice per tile: tile t draws into slice t whatever cell it covers, so a tile that changes
  // cells needs no copying of the others.
  tileArray = shadow::MakeTarget(depthFormat, tileResolution, tileResolution, 9, true);
  color = shadow::MakeTarget(RenderDataFormat::R8_UNORM, tileResolution, tileResolution, 1, false);
  // A missing scratch target does not make Create fail; FillTiles then finds the pool empty and
  // starts no refresh.
  if (RenderTarget* scratch = shadow::MakeTarget(depthFormat, tileResolution, tileResolution, 1, true)) {
    scratchPool.PushBack(scratch);
  }
  // Four vertices of four floats, clip x, y and texture u, v: 64 bytes. RenderTiled rewrites them
  // when the split moves against the tiles.
  BufferDesc quadDesc;
  quadDesc.size = 4 * 16;
  quadDesc.stride = 16;
  quadDesc.dynamic = 1;
  quad = device->CreateVertexBuffer(quadDesc, nullptr);
  composeConstants = device->CreateConstantBuffer(sizeof(ShadowComposeConstants), 0, nullptr);
  bool made = tileArray != nullptr && color != nullptr && quad != nullptr && composeConstants != nullptr;
  for (uint32_t i = 0; i < 9; ++i) {
    tiles[i].passConstants = device->CreateConstantBuffer(ShadowMapRenderer::kPassConstantsBytes, 0, nullptr);
    // Create stands before made in the condition so that the remaining selections are still
    // created after an earlier failure. Tile 0 has its own capacity because it alone serves the
    // whole-scene case, where FillTiles triples the budget.
    made = tiles[i].selection.Create(i == 0 ? tile0Budget : budget, boneCapacity) && made;
  }
  return made;
}

void ShadowTileCache::Destroy() {
  for (ShadowTile& tile : tiles) {
    ReleaseAndClear(tile.passConstants);
    // What a buffer was recorded to hold is forgotten with the buffer, so that a new one is not
    // taken for already written.
    tile.passConstantsHeld.Forget();
    ReleaseAndClear(tile.scratch);
    tile.selection.Destroy();
    tile.bands.Clear();
    tile.gridX = tile.gridY = ShadowTile::kUnassigned;
    tile.state = ShadowTile::kFullRender;
    tile.dirty = 0;
  }
  ReleaseAndClear(tileArray);
  ReleaseAndClear(color);
  ReleaseAndClear(quad);
  ReleaseAndClear(composeConstants);
  quadHeld.Forget();
  composeHeld.Forget();
  for (RenderTarget*& target : scratchPool) ReleaseAndClear(target);
  scratchPool.Clear();
  dynamicBands.Clear();
  // Makes the next PrepareTiled fit the grid even if its inputs are the same as before.
  fittedKnown = false;
  for (int32_t& value : rect) value = ShadowTile::kUnassigned;
  wholeScene = invalidate = 0;
}

// Removes the caster from the pending lists and from the band lists, which keep plain pointers to
// it; FillTiles would otherwise follow them after the record was returned to the registry.
void ShadowTileCache::Purge(ShadowCaster* caster) {
  auto drop = [caster](Array<ShadowBandEntry>& bands) {
    // After an erase the index stays, since another entry now stands there: for A, A, B and caster
    // A, both erases happen at index 0 and B is passed at index 0.
    for (uint64_t i = 0; i < bands.GetCount();) {
      if (bands[i].caster == caster) {
        bands.Erase(bands.begin() + i);
      } else {
        ++i;
      }
    }
  };
  for (ShadowTile& tile : tiles) {
    tile.selection.Purge(caster);
    drop(tile.bands);
  }
  drop(dynamicBands);
}

// A box turned inside out on one axis means there are no bounds; a flat one, with minimum equal to
// maximum, still counts.
bool ShadowMapRenderer::SceneBoundsValid() const {
  return sceneMin.x <= sceneMax.x && sceneMin.y <= sceneMax.y && sceneMin.z <= sceneMax.z;
}

// Returns true when the nine-tile grid is in use and full-render tiles need boxes, false when tile
// 0 covers the whole scene with the split's own projection.
bool ShadowMapRenderer::FitTiledGrid(uint32_t index, float previousFar, const vmath::Vector3& eye,
                                     const vmath::Vector3& direction, const TiledFrames& frames,
                                     const vmath::Matrix4& projection, const vmath::Vector3& up) {
  ShadowTileCache& cache = *tileCaches_[index];
  Split& split = splits_[index];
  const bool bounds = SceneBoundsValid();
  const vmath::Vector3 centre = bounds ? (sceneMin + sceneMax) * 0.5f : eye;
  const vmath::Vector3 extent = bounds ? sceneMax - sceneMin : vmath::Vector3();

  // 1. The light frame and the anchor plane of the grid.
  const vmath::Vector3 chosenUp =
      vmath::LengthSqr(vmath::Cross(direction, up)) > 1e-12f ? up : vmath::Vector3(0.0f, 0.0f, 1.0f);
  // a points right and b up as seen along the light: direction (0, 0, -1) with up (0, 1, 0) gives
  // a = (1, 0, 0) and b = (0, 1, 0). The replaced up vector keeps the first cross product from
  // vanishing.
  vmath::Vector3 a = vmath::Normalize(vmath::Cross(direction, chosenUp));
  vmath::Vector3 b = vmath::Normalize(vmath::Cross(a, direction));
  vmath::Vector3 projected = eye;
  // A level or rising light is sent here whatever the setting, because the other branch divides by
  // direction.y.
  if (settings_.gridAnchor == 1 || direction.y > -1e-4f) {
    // The plane through the scene's centre across the light; boxes span the scene's sphere.
    projected = eye - direction * vmath::Dot(eye - centre, direction);
    cache.anchor = centre;
    cache.depthExtent = std::max(0.5f * vmath::Length(extent), 1.0f);
  } else {
    // The horizontal plane at the scene's middle height, the axes flattened onto it.
    a = vmath::Normalize(vmath::Vector3(a.x, 0.0f, a.z));
    b = vmath::Vector3(b.x, 0.0f, b.z);
    // If flattening leaves nothing of b, the horizontal vector across a takes its place.
    b = vmath::LengthSqr(b) > 1e-12f ? vmath::Normalize(b) : vmath::Cross(a, vmath::Vector3(0.0f, 1.0f, 0.0f));
    // Slides the eye along the light to the middle height: from y = 10 to 2 with direction.y =
    // -0.8 the factor is -8 / -0.8 = 10 units.
    projected = eye + direction * ((centre.y - eye.y) / direction.y);
    cache.anchor = vmath::Vector3(0.0f, centre.y, 0.0f);
    // Half the scene's height measured along the slanted light: height 40 with direction.y = -0.8
    // gives 20 / 0.8 = 25. The minimum of 1 keeps a flat scene's boxes from having no depth.
    cache.depthExtent = std::max(0.5f * extent.y / -direction.y, 1.0f);
  }
  cache.axisA = a;
  cache.axisB = b;

  // 2. A scene small against the last split is covered whole by tile 0.
  if (index + 1 == settings_.splitCount && bounds && 3.0f * split.farDistance > extent.x &&
      3.0f * split.farDistance > extent.y && 3.0f * split.farDistance > extent.z) {
    FitToBox(split, sceneMin, sceneMax, direction, up);
    // Only the change into this mode invalidates; after that tile 0 keeps its content while the
    // camera moves.
    if (!cache.wholeScene) cache.invalidate = 1;
    cache.wholeScene = 1;
    cache.nearRatio = projection.col[2].z != 0.0f ? projection.col[3].z / projection.col[2].z : 0.0f;
    if (cache.invalidate) {
      cache.tiles[0].state = ShadowTile::kFullRender;
      cache.invalidate = 0;
    }
    return false;
  }
  // Tile 0 held the whole scene, not a cell, so going back to the grid redraws the tiles from
  // nothing.
  if (cache.wholeScene) cache.invalidate = 1;
  cache.wholeScene = 0;

  // 3. The split's box: the cube of the sphere around its slice of the view, snapped to texels.
  const float n = (index == 0 ? settings_.tileNear : previousFar) - split.backExtension;
  const float f = split.farDistance + split.forwardExtension;
  const float ty = std::tan(0.5f * settings_.tileFov);
  // The quotient of the two scales is width over height: 2 / 1.25 = 1.6.
  const float aspect = projection.col[0].x != 0.0f ? projection.col[1].y / projection.col[0].x : 1.0f;
  const float tx = ty * aspect;
  // The radius depends on the distances, the field of view and the aspect, not on where the camera
  // looks, so turning it changes neither the texel size nor the cell size.
  const float radius = 0.5f * vmath::Length(vmath::Vector3(tx * (n + f), ty * (n + f), f - n));
  const vmath::Vector3 middle = shadow::Transform(frames.inverseView, vmath::Vector3(0.0f, 0.0f, -0.5f * (n + f)));
  const vmath::Matrix4& lightView = frames.lightView;
  const vmath::Vector3 lightMiddle = shadow::Transform(lightView, middle);
  const float texelX = 2.0f * radius / static_cast<float>(std::max(settings_.cascadeWidth, 1u));
  const float texelY = 2.0f * radius / static_cast<float>(std::max(settings_.cascadeHeight, 1u));
  // The corner moves in whole texels, so shadow edges do not crawl while the camera moves: with
  // radius 50 and 1000 texels a texel is 0.1, and 12.34 becomes 12.3. This holds as long as the
  // light view and the radius stay the same.
  const float left = std::floor((lightMiddle.x - radius) / texelX) * texelX;
  const float bottom = std::floor((lightMiddle.y - radius) / texelY) * texelY;
  // The light looks along -z, so depths are negated z values and the largest z is nearest: middle
  // -100 and radius 50 give depths 50 to 150. The margin moves the near plane towards the light to
  // take in casters standing before the box.
  split.projection = shadow::Orthographic(left, left + 2.0f * radius, bottom, bottom + 2.0f * radius,
                                  -(lightMiddle.z + radius) - kCasterMargin, -(lightMiddle.z - radius));
  split.viewProjection = split.projection * lightView;
  split.textureMatrix = shadow::kTextureBias * split.viewProjection;
  const vmath::Matrix4& lightToWorld = frames.lightToWorld;
  for (uint32_t i = 0; i < 8; ++i) {
    // Corners 0 to 3 go round the near face (0 and 2 opposite), 4 to 7 round the far face.
    const uint32_t around = i & 3;
    const float x = around == 1 || around == 2 ? left + 2.0f * radius : left;
    const float y = around >= 2 ? bottom : bottom + 2.0f * radius;
    const float z = (i & 4) ? lightMiddle.z - radius : lightMiddle.z + radius;
    cache.splitCorners[i] = shadow::Transform(lightToWorld, vmath::Vector3(x, y, z));
  }
  // Cells are as wide and high as the split's box, 2 * radius each way.
  cache.tileWidth = vmath::Length(cache.splitCorners[1] - cache.splitCorners[0]);
  cache.tileHeight = vmath::Length(cache.splitCorners[3] - cache.splitCorners[0]);

  // 4. The camera's cell and the split's rectangle of cells.
  auto cellOf = [&cache](const vmath::Vector3& p, int32_t* x, int32_t* y) {
    *x = RoundCell(vmath::Dot(p - cache.anchor, cache.axisA) / cache.tileWidth);
    *y = RoundCell(vmath::Dot(p - cache.anchor, cache.axisB) / cache.tileHeight);
  };
  cellOf(projected, &cache.cellX, &cache.cellY);
  cellOf(cache.splitCorners[0], &cache.rect[0], &cache.rect[1]);
  cellOf(cache.splitCorners[2], &cache.rect[2], &cache.rect[3]);
  // Afterwards rect holds lowest x, highest y, highest x, lowest y; FillTiles tests cells against
  // it in that order.
  if (cache.rect[0] > cache.rect[2]) std::swap(cache.rect[0], cache.rect[2]);
  if (cache.rect[1] < cache.rect[3]) std::swap(cache.rect[1], cache.rect[3]);

  // 5. Tiles whose cell is still needed keep their content; the others take the free cells.
  bool needed[9];
  bool kept[9] = {};
  // A tile can claim one cell only. When the camera moves one cell along an axis, six of the nine
  // tiles keep their content and three are drawn again.
  for (uint32_t c = 0; c < 9; ++c) {
    needed[c] = true;
    for (uint32_t t = 0; t < 9; ++t) {
      const ShadowTile& tile = cache.tiles[t];
      if (!kept[t] && tile.gridX == cache.cellX + kNeededCells[c][0] && tile.gridY == cache.cellY + kNeededCells[c][1]) {
        kept[t] = true;
        needed[c] = false;
        break;
      }
    }
  }
  // Each kept tile has met exactly one needed cell, so as many cells as tiles are left over and
  // the search for a free tile cannot run past the ninth.
  uint32_t nextTile = 0;
  for (uint32_t c = 0; c < 9; ++c) {
    if (!needed[c]) continue;
    while (kept[nextTile]) ++nextTile;
    ShadowTile& tile = cache.tiles[nextTile];
    kept[nextTile] = true;
    tile.gridX = cache.cellX + kNeededCells[c][0];
    tile.gridY = cache.cellY + kNeededCells[c][1];
    tile.state = ShadowTile::kFullRender;
  }
  // Kept tiles get new offsets too, since these count from the camera's cell, which may have
  // moved; they lie in -1 to 1 and give RenderTiled the place in the grid.
  for (ShadowTile& tile : cache.tiles) {
    tile.offsetX = tile.gridX - cache.cellX;
    tile.offsetY = tile.gridY - cache.cellY;
    if (cache.invalidate) tile.state = ShadowTile::kFullRender;
  }
  // Cleared only after every tile was marked; left set, it would force a new fit and full redraw
  // each frame.
  cache.invalidate = 0;
  return true;
}

void ShadowMapRenderer::PrepareTiled(Renderer*, uint32_t index, float previousFar, const vmath::Vector3& eye,
                                     const vmath::Vector3& direction, const TiledFrames& frames,
                                     const vmath::Matrix4& projection, const vmath::Vector3& up) {
  ShadowTileCache& cache = *tileCaches_[index];
  const Split& split = splits_[index];
  ShadowTiledInputs inputs;
  std::memcpy(inputs.inverseView, &frames.inverseView, sizeof inputs.inverseView);
  std::memcpy(inputs.projection, &projection, sizeof inputs.projection);
  const vmath::Vector3* vectors[4] = {&direction, &up, &sceneMin, &sceneMax};
  float* stored[4] = {inputs.direction, inputs.up, inputs.sceneMin, inputs.sceneMax};
  for (uint32_t v = 0; v < 4; ++v) {
    stored[v][0] = vectors[v]->x;
    stored[v][1] = vectors[v]->y;
    stored[v][2] = vectors[v]->z;
  }
  inputs.previousFar = previousFar;
  inputs.farDistance = split.farDistance;
  inputs.backExtension = split.backExtension;
  inputs.forwardExtension = split.forwardExtension;
  // A still camera and light fit the same grid frame after frame; only the boxes of tiles sent
  // back to a full render since are made.
  const bool same = cache.fittedKnown && cache.invalidate == 0 && std::memcmp(&inputs, &cache.fitted, sizeof inputs) == 0;
  if (!same) {
    cache.fitted = inputs;
    cache.fittedKnown = true;
    // In the whole-scene case tile 0 is drawn with the split's own matrix and needs no box.
    if (!FitTiledGrid(index, previousFar, eye, direction, frames, projection, up)) return;
  } else if (cache.wholeScene) {
    return;
  }
  const bool bounds = SceneBoundsValid();
  const vmath::Matrix4& lightView = frames.lightView;

  // 6. The box of every tile to draw in full: its cell on the anchor plane across the depth extent.
  // Anchored on the scene's centre, the box spans the scene's whole sphere along the light; it is
  // cut to the scene's bounds on the axis the light runs most along, so that the tile's depth range
  // (and with it the depth precision) covers only what the scene can hold.
  auto component = [](const vmath::Vector3& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };
  int32_t clipAxis = -1;
  if (settings_.gridAnchor == 1 && bounds) {
    const vmath::Vector3 across(std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z));
    // The largest component gives the steadiest division below: direction (0.3, -0.9, 0.3) picks
    // y, axis 1. The next line also rejects a direction that is zero or not a number.
    clipAxis = across.x >= across.y && across.x >= across.z ? 0 : (across.y >= across.z ? 1 : 2);
    if (!(component(across, clipAxis) > 1e-6f)) clipAxis = -1;
  }
  for (ShadowTile& tile : cache.tiles) {
    // Other tiles keep the matrices their depth was drawn with; a new box under old content would
    // shift its shadows.
    if (tile.state != ShadowTile::kFullRender) continue;
    const vmath::Vector3 cellCentre = cache.anchor + cache.axisA * (static_cast<float>(tile.gridX) * cache.tileWidth) +
                                      cache.axisB * (static_cast<float>(tile.gridY) * cache.tileHeight);
    vmath::Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (uint32_t i = 0; i < 8; ++i) {
      const vmath::Vector3 base = cellCentre +
                                  cache.axisA * ((i & 1) ? 0.5f * cache.tileWidth : -0.5f * cache.tileWidth) +
                                  cache.axisB * ((i & 2) ? 0.5f * cache.tileHeight : -0.5f * cache.tileHeight);
      float nearT = -cache.depthExtent;
      float farT = cache.depthExtent;
      if (clipAxis >= 0) {
        // Where the line through the corner along the light enters and leaves the bounds' slab.
        const float d = component(direction, clipAxis);
        const float from = component(base, clipAxis);
        float enter = (component(sceneMin, clipAxis) - from) / d;
        float leave = (component(sceneMax, clipAxis) - from) / d;
        // A light running down the axis makes d negative and swaps the two ends: a corner at y =
        // 10 with bounds 0 to 50 and d = -0.8 gives 12.5 and -50, so the line is inside from -50
        // to 12.5. With a depth extent of 40 the corner runs from -40 to 12.5.
        if (enter > leave) std::swap(enter, leave);
        // A corner whose line misses the slab within the extent keeps the whole extent.
        if (std::max(nearT, enter) <= std::min(farT, leave)) {
          nearT = std::max(nearT, enter);
          farT = std::min(farT, leave);
        }
      }
      // Bit 1 of the corner number chooses the side along axisA, bit 2 the side along axisB and
      // bit 4 the end far from the light.
      tile.corners[i] = base + direction * ((i & 4) ? farT : nearT);
      const vmath::Vector3 p = shadow::Transform(lightView, tile.corners[i]);
      low = vmath::Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high = vmath::Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // The corners need not line up with the light view's axes, so the projection covers the box
    // around all eight.
    tile.projection = shadow::Orthographic(low.x, high.x, low.y, high.y, -high.z - kCasterMargin, -low.z);
    tile.viewProjection = tile.projection * lightView;
    tile.textureMatrix = shadow::kTextureBias * tile.viewProjection;
    // Refill and PrepareTiledCasters test casters against these planes, which must therefore come
    // from the same matrix the tile is drawn with.
    ExtractFrustumPlanes(tile.viewProjection, tile.planes);
  }
}

// Brings running tiles up to date with changes in the registry without redrawing more than needed:
// a new caster is added to the depth already there, an erased one costs the tile a refresh.
void ShadowMapRenderer::PrepareTiledCasters() {
  if (registry_ == nullptr) return;
  for (ShadowCaster* caster : registry_->GetCasters()) {
    if (!caster->isNew && !caster->erase) continue;
    for (uint32_t s = 0; s < settings_.splitCount; ++s) {
      ShadowTileCache* cache = tileCaches_[s];
      if (cache == nullptr || splits_[s].skip) continue;
      for (uint32_t t = 0; t < (cache->wholeScene ? 1u : 9u); ++t) {
        ShadowTile& tile = cache->tiles[t];
        // Such a tile will be refilled from the registry anyway; adding the caster here as well
        // would be wasted.
        if (tile.state == ShadowTile::kFullRender || tile.dirty) continue;
        if (!cache->wholeScene && !SphereInPlanes(tile.planes, caster->sphere)) continue;
        if (caster->erase) {
          // Depth already drawn cannot be taken out again, so the tile is marked and FillTiles
          // redraws it in a scratch target.
          tile.dirty = 1;
        } else {
          tile.selection.GetPending().PushBack(caster);
          // A cached tile goes back to drawing and adds the caster over its kept depth without a
          // clear. A tile being refreshed keeps its state, so the caster goes into the scratch
          // target with the rest.
          if (tile.state == ShadowTile::kCached || tile.state == ShadowTile::kDrawing) tile.state = ShadowTile::kDrawing;
        }
      }
    }
    // Cleared after the loop over the splits, because they all read this one flag.
    caster->isNew = 0;
  }
}

// Decides what each tile draws this frame; RenderTiled then issues the draws and moves the states
// on.
void ShadowMapRenderer::FillTiles(Renderer* renderer, uint32_t index, float previousFar, const vmath::Vector3& eye) {
  ShadowTileCache& cache = *tileCaches_[index];
  Split& split = splits_[index];
  const uint32_t frame = shadow::FrameCounter();
  const uint32_t working = cache.wholeScene ? 1u : 9u;

  // 8. At most one background refresh at a time: the oldest cached tile of the split's cells.
  ShadowTile* chosen = nullptr;
  bool refreshing = false;
  for (uint32_t t = 0; t < working; ++t) {
    refreshing = refreshing || cache.tiles[t].state == ShadowTile::kRefresh || cache.tiles[t].state == ShadowTile::kRefreshing;
  }
  if (!refreshing && !cache.wholeScene) {
    uint32_t oldest = 0;
    for (ShadowTile& tile : cache.tiles) {
      const bool inRect = tile.gridX >= cache.rect[0] && tile.gridX <= cache.rect[2] && tile.gridY >= cache.rect[3] &&
                          tile.gridY <= cache.rect[1];
      // Unsigned subtraction stays right when the frame counter wraps. At frame 120, tiles last
      // filled at 100, 90 and 119 have ages 20, 30 and 1, and the second is chosen; equal ages go
      // to the earlier tile.
      const uint32_t age = frame - tile.selection.GetLastFillFrame();
      if (tile.state == ShadowTile::kCached && inRect && age >= 1 && age > oldest) {
        chosen = &tile;
        oldest = age;
      }
    }
  }

  // 9. Refills and this frame's share of every tile.
  cache.dynamicBands.RemoveAll();
  float progress = 0.0f;
  for (uint32_t t = 0; t < 9; ++t) {
    ShadowTile& tile = cache.tiles[t];
    if (t >= working) {
      // Unused tiles wait as full renders with nothing pending, so no old cell content survives
      // the whole-scene mode.
      tile.state = ShadowTile::kFullRender;
      tile.selection.GetPending().RemoveAll();
      continue;
    }
    const vmath::Vector4* planes = cache.wholeScene ? nullptr : tile.planes;
    bool refilled = false;
    if (tile.state == ShadowTile::kFullRender) {
      tile.selection.Refill(*registry_, planes, frame);
      // A refresh cut short by a full render gives its target back first, so a later tile in this
      // loop can already take it.
      if (tile.scratch != nullptr) cache.scratchPool.PushBack(tile.scratch);
      tile.scratch = nullptr;
      refilled = true;
    } else if (tile.state == ShadowTile::kCached && (tile.dirty || &tile == chosen) && !cache.scratchPool.IsEmpty()) {
      // A dirty tile that finds the pool empty stays dirty and tries again next frame.
      tile.scratch = cache.scratchPool[cache.scratchPool.GetCount() - 1];
      cache.scratchPool.Resize(cache.scratchPool.GetCount() - 1);
      tile.selection.Refill(*registry_, planes, frame);
      tile.state = ShadowTile::kRefresh;
      refilled = true;
    }
    if (refilled) {
      tile.dirty = 0;
      // The old entries are marked rather than removed: the split's batch goes on drawing them
      // until RenderTiled drops the marked ones when the tile is complete, so they do not vanish
      // while the tile fills.
      for (ShadowBandEntry& entry : tile.bands) entry.drawn = 1;
    }
    ShadowCasterSelection::Params params;
    params.eye = eye;
    params.planes = planes;
    // One tile does all the work here, so it gets three times the share: a budget of 40 becomes
    // 120.
    params.budget = cache.wholeScene ? 3 * split.budget : split.budget;
    params.nearLimit = index == 0 ? 0.0f : previousFar;
    params.farLimit = split.farDistance;
    params.type = settings_.splits[index].selectionType;
    if (split.batch != nullptr) {
      params.bandList = &tile.bands;
    } else {
      // Without a batch of its own the split has nothing to draw held-back instances with, so none
      // are listed.
      tile.bands.RemoveAll();
    }
    tile.selection.Select(params, renderer);
    MergeBands(cache.dynamicBands, tile.bands);
    const bool filling = tile.state == ShadowTile::kFullRender || tile.state == ShadowTile::kDrawing;
    // A tile being refreshed counts as done, because its old depth stays in use meanwhile.
    progress += filling ? tile.selection.GetProgress() : 1.0f;
    // When the whole refresh fits into this frame's share, the tile is drawn in place at once as a
    // full render, which saves the scratch target and the copy.
    if (tile.state == ShadowTile::kRefresh && !tile.selection.HasPending()) {
      if (tile.scratch != nullptr) cache.scratchPool.PushBack(tile.scratch);
      tile.scratch = nullptr;
      tile.state = ShadowTile::kFullRender;
    }
  }

  // 10. The split's own batch draws the instances held back in distance bands.
  if (split.batch != nullptr) {
    vmath::Vector4 planes[6];
    ExtractFrustumPlanes(split.viewProjection, planes);
    // Rebuilt each frame, since the eye may have entered or left an instance's distance range.
    split.batch->Clear();
    split.batchMatrices.RemoveAll();
    for (const ShadowBandEntry& entry : cache.dynamicBands) {
      const ShadowCaster& caster = *entry.caster;
      if (!caster.meshInstance->visible) continue;
      if (caster.instanceVisibility != nullptr && caster.instanceVisibility[entry.instance] == 0) continue;
      const BoundingBox box = caster.InstanceBox(entry.instance);
      const vmath::Vector3 d = BoxCentre(box) - eye;
      const float h = vmath::Dot(d, d);
      // Squared distances are compared, and a negative limit means none: with far2 = 900 an
      // instance 31 units away has 961 and is skipped.
      if ((caster.near2 >= 0.0f && h < caster.near2) || (caster.far2 >= 0.0f && h > caster.far2)) continue;
      const vmath::Vector3 diagonal = (box.maximum - box.minimum).GetXYZ();
      if (!SphereInPlanes(planes, vmath::Vector4(BoxCentre(box), 0.5f * vmath::Length(diagonal)))) continue;
      MeshBatch::MeshInstanceHolder holder;
      holder.meshInstance = caster.meshInstance;
      split.batch->AddInstance(holder);
      // The matrix list runs parallel to the holders, so each tested instance must add to both or
      // to neither.
      split.batchMatrices.PushBack(caster.instanceMatrices != nullptr ? &caster.instanceMatrices[entry.instance]
                                                                      : nullptr);
    }
    split.batch->BuildDrawList();
    if (renderer != nullptr) split.batch->UpdateGPUBuffer(renderer);
  }
  // Eight finished tiles and one half filled give 8.5 / 9, about 0.94.
  cache.bakeProgress = cache.wholeScene ? progress : progress / 9.0f;
}

void ShadowMapRenderer::RenderTiled(Renderer* renderer, uint32_t index, Split& split, MeshBatch* viewBatch) {
  ShadowTileCache& cache = *tileCaches_[index];
  const uint32_t rasterizer = split.rasterizer != shadow::kNoState ? split.rasterizer : defaultRasterizer_;
  const uint32_t working = cache.wholeScene ? 1u : 9u;

  // 1. Cells by index dx - 3 dy + 4 (top row first) into the compose constants.
  ShadowComposeConstants compose{};
  const ShadowTile* first = nullptr;
  for (uint32_t t = 0; t < working; ++t) {
    ShadowTile& tile = cache.tiles[t];
    // Offset (-1, 1) gives 0, (0, 0) gives 4 and (1, -1) gives 8.
    const int32_t cell = tile.offsetX - 3 * tile.offsetY + 4;
    if (cell < 0 || cell > 8) continue;
    compose.indices[cell][0] = static_cast<int32_t>(t);
    // The inverse is worked out again only when the projection changed. Just the projections go
    // into the constants, without the light view, so tiles and cascade have to share one light
    // view.
    if (!tile.composeInverseMade || std::memcmp(&tile.composeInverseOf, &tile.projection, sizeof tile.projection) != 0) {
      tile.composeInverse = vmath::Transpose(vmath::Inverse(tile.projection));
      tile.composeInverseOf = tile.projection;
      tile.composeInverseMade = true;
    }
    std::memcpy(compose.gridProjectionInverse[cell], &tile.composeInverse, 64);
    // The quad's texture coordinates are measured in the top left cell's tile, or in the first
    // tile found if that cell has none.
    if (cell == 0 || first == nullptr) first = &tile;
  }
  const vmath::Matrix4 cascadeProjection = vmath::Transpose(split.projection);
  std::memcpy(compose.cascadeProjection, &cascadeProjection, 64);
  if (cache.composeConstants != nullptr && !cache.composeHeld.Holds(cache.composeConstants, &compose)) {
    cache.composeConstants->Update(renderer, &compose);
    cache.composeHeld.Wrote(renderer, cache.composeConstants, &compose, cache.composeConstants->GetSize());
  }
  if (cache.quad != nullptr && first != nullptr) {
    // Quad corners (1, 1), (-1, 1), (1, -1), (-1, -1): split corners 1, 0, 2, 3.
    const float clip[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const uint32_t corner[4] = {1, 0, 2, 3};
    float quad[16];
    for (uint32_t v = 0; v < 4; ++v) {
      const vmath::Vector3 uv = shadow::Transform(first->textureMatrix, cache.splitCorners[corner[v]]);
      quad[v * 4 + 0] = clip[v][0];
      quad[v * 4 + 1] = clip[v][1];
      quad[v * 4 + 2] = uv.x;
      quad[v * 4 + 3] = uv.y;
    }
    if (!cache.quadHeld.Holds(cache.quad, quad)) {
      void* vertices = cache.quad->Map(renderer);
      if (vertices != nullptr) {
        std::memcpy(vertices, quad, sizeof quad);
        cache.quad->Unmap(renderer);
      }
      // A failed Map is recorded as 0 bytes written, not as a whole quad.
      cache.quadHeld.Wrote(renderer, cache.quad, quad, vertices != nullptr ? sizeof quad : 0);
    }
  }

  // 2. The tiles with work: in place (states 1, 2) or into the scratch target (3, 4).
  const int32_t size = static_cast<int32_t>(cache.resolution);
  for (uint32_t t = 0; t < working; ++t) {
    ShadowTile& tile = cache.tiles[t];
    if (tile.state == ShadowTile::kCached) continue;
    WritePassConstants(renderer, tile.passConstants, &tile.passConstantsHeld,
                       cache.wholeScene ? split.viewProjection : tile.viewProjection, 1.0f);
    const bool inPlace = tile.state == ShadowTile::kFullRender || tile.state == ShadowTile::kDrawing;
    if (!inPlace && tile.scratch == nullptr) continue;
    RenderTarget* target = inPlace ? cache.tileArray : tile.scratch;
    // The tile array has a slice per tile, a scratch target just one.
    const uint32_t slice = inPlace ? t : 0;
    RenderTarget* colors[1] = {cache.color};
    renderer->SetRenderTargets(1, colors, target, false, nullptr, slice);
    renderer->SetViewport(0, 0, size, size);
    // Cleared only at the start of a fill; in the drawing and refreshing states this frame's share
    // adds to the depth of earlier frames.
    if (tile.state == ShadowTile::kFullRender || tile.state == ShadowTile::kRefresh) {
      renderer->ClearDepthStencil(target, 1.0f, 0, 3, slice);
    }
    BeginShadowDraw(renderer, rasterizer, tile.passConstants);
    DrawBatch(renderer, tile.selection.GetBatch(), shadow::kSubPassCasters, -1);
    if (split.drawTwice) DrawBatch(renderer, tile.selection.GetBatch(), shadow::kSubPassDynamic, -1);
    // The batch holds this frame's share only, so the tile comes back next frame to draw the rest.
    if (tile.selection.HasPending()) {
      tile.state = inPlace ? ShadowTile::kDrawing : ShadowTile::kRefreshing;
      continue;
    }
    if (!inPlace) {
      // The copy waits until the last caster is drawn, so composition sees the old depth until
      // then and not a half-filled tile.
      CopyDepth(renderer, tile.scratch, cache.tileArray, t, cache.resolution);
      cache.scratchPool.PushBack(tile.scratch);
      tile.scratch = nullptr;
    }
    if (registry_ != nullptr) {
      plat::ScopedLock<plat::RecursiveMutex> lock(registry_->GetMutex());
      for (uint64_t i = 0; i < tile.bands.GetCount();) {
        // Marked entries are no longer needed beside the finished depth. The others stay listed,
        // and the split's batch draws them each frame.
        if (tile.bands[i].drawn) {
          tile.bands.Erase(tile.bands.begin() + i);
        } else {
          ++i;
        }
      }
    }
    tile.state = ShadowTile::kCached;
  }

  // 3. Composition into the split's cascade slice.
  renderer->SetRenderTargets(0, nullptr, cascadeMap_, false, nullptr, index);
  renderer->SetViewport(0, 0, static_cast<int32_t>(settings_.cascadeWidth), static_cast<int32_t>(settings_.cascadeHeight));
  // The quad covers the whole slice and passes every depth test, so it replaces what was there
  // without a clear.
  renderer->SetDepthStencilState(depthAlways_);
  renderer->SetPSResource(0, cache.tileArray != nullptr ? cache.tileArray->GetTexture() : nullptr);
  // In the whole-scene case tile 0 was drawn with the split's own matrix, so its slice can be
  // copied as it stands.
  renderer->SetVertexShader(cache.wholeScene ? sliceCopyVS_ : composeVS_, 0);
  renderer->SetPixelShader(cache.wholeScene ? sliceCopyPS_ : composePS_);
  if (!cache.wholeScene) renderer->SetPSConstantBuffer(1, cache.composeConstants);
  renderer->SetVertexBuffer(cache.quad, 16, 0);
  renderer->SetPrimitiveTopology(shadow::kTriangleStrip);
  renderer->Draw(4);
  // Unbound so that the tile array can be a depth target again for later tile draws.
  renderer->SetPSResource(0, static_cast<Texture*>(nullptr));

  // 4. The dynamic objects over the composed cache.
  WritePassConstants(renderer, split.passConstants, &split.passConstantsHeld, split.viewProjection,
                     split.noShadow ? 0.0f : 1.0f);
  RenderTarget* colors[1] = {cascadeColor_};
  // The same slice is bound again without a clear, which would wipe out the composed depth.
  renderer->SetRenderTargets(1, colors, cascadeMap_, false, nullptr, index);
  BeginShadowDraw(renderer, rasterizer, split.passConstants);
  if (!split.noDynamicCasters) DrawBatch(renderer, viewBatch, shadow::kSubPassDynamic, -1);
  DrawBatch(renderer, split.batch, shadow::kSubPassCasters, -1);
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
}

}  // namespace vrx
