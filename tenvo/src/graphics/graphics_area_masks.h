// Two screen treatments that mark regions of the field. The battle-area mask rasterises a turn
// battle's navigation cells into a small texture laid over the world's XZ plane (with the
// rectangle it covers), which the deferred lighting samples; the map mask is a full-screen pass
// that tints the image with a colour at a fading intensity.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class SceneNavigationPath;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class BattleAreaMask {
 public:
  // Cells around the area that the texture also covers.
  static constexpr int32_t kMargin = 20;
  static constexpr uint32_t kMinSize = 32;
  // A grid larger than this per side is refused: no texture of that size can be made.
  static constexpr uint32_t kMaxSize = 16384;
  static constexpr uint32_t kInside = 0xFFFFFFFFu;

  // The part of a turn-battle area the mask reads: the navigation grid, the area's ground height
  // and its inclusive cell range.
  struct Area {
    const vrx::SceneNavigationPath* path = nullptr;
    float height = 0.0f;
    int32_t minColumn = 0;
    int32_t minRow = 0;
    int32_t maxColumn = 0;
    int32_t maxRow = 0;
  };

  BattleAreaMask() = default;
  // The texture goes through the device's deferred release: a frame in flight may still sample it.
  ~BattleAreaMask();
  BattleAreaMask(const BattleAreaMask&) = delete;
  BattleAreaMask& operator=(const BattleAreaMask&) = delete;

  // The smallest power of two not below max(span, 20): at least 32.
  static uint32_t TextureSize(int32_t span);
  // Rasterises the area: a cell is inside when it and its four diagonal neighbours are walkable at
  // the area's height within the tolerance. Any earlier texture is given back first. Without a
  // grid (or with a grid too large for a texture) the mask stays without texture and empty
  // bounds; false then.
  bool Build(const Area& area, float tolerance);

  vrx::Texture* GetTexture() const { return texture_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  // World x and z of the first and last texels' cells.
  float minX = FLT_MAX;
  float minZ = FLT_MAX;
  float maxX = -FLT_MAX;
  float maxZ = -FLT_MAX;

 private:
  void Clear();

  vrx::Texture* texture_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

class MapMaskRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;

  MapMaskRenderer() = default;
  ~MapMaskRenderer();
  MapMaskRenderer(const MapMaskRenderer&) = delete;
  MapMaskRenderer& operator=(const MapMaskRenderer&) = delete;

  // Keeps the quad (not owned) and makes the constants; false when they could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Release();
  // Advances the intensity and writes (red, green, blue, intensity), every frame.
  void Update(vrx::Renderer* renderer, float dt);
  // Tints the colour into the target over its size times the scale, reading scene target 0 and
  // the depth beside it.
  void Draw(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* color, vrx::Texture* gbuffer0,
            vrx::Texture* depth, float scaleX, float scaleY);
  // White at rest.
  void Reset();
  bool IsReady() const { return constants_ != nullptr; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

  vmath::Vector3 color{1.0f, 1.0f, 1.0f};
  vrx::Tween<float> intensity;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
};

}  // namespace tenvo::graphics
