// Two screen treatments that mark regions of the field. The battle-area mask rasterises a turn
// battle's navigation cells into a small texture laid over the world's XZ plane (with the
// rectangle it covers), which the deferred lighting samples; the map mask is a full-screen pass
// that tints the image with a colour at a fading intensity.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <memory>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class SceneNavigationPath;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::battle {
struct TurnAreaInfo;
}

namespace tenvo::graphics {

struct SceneAccumulator;
struct TurnAreaRecord;

class BattleAreaMask {
 public:
  // Cells around the area that the texture also covers.
  static constexpr int32_t kMargin = 20;
  static constexpr uint32_t kMinSize = 32;
  // A grid larger than this per side is refused: no texture of that size can be made.
  static constexpr uint32_t kMaxSize = 16384;
  static constexpr uint32_t kInside = 0xFFFFFFFFu;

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
  bool Build(const battle::TurnAreaInfo& area, float tolerance);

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

// A mask built by a loading-thread task: `ready` is set by an atomic exchange once the build has
// run. Shared by the task and the area's owner, so that an owner gone first leaves the task its
// mask.
struct BattleAreaMaskTask {
  BattleAreaMask mask;
  std::atomic<uint8_t> ready{0};

  bool IsReady() const { return ready.load(std::memory_order_acquire) != 0; }
};

// Queues the build of the area's mask on the loading thread (built at once without one).
std::shared_ptr<BattleAreaMaskTask> QueueBattleAreaMask(const battle::TurnAreaInfo& area, float tolerance);
// Gathers a turn area: its record when `listed` (a faded-out area is not), and once its mask is
// ready (and has a texture) the mask and its rectangle in the record, which becomes the frame's
// active area, its mask held by the accumulator.
void AccumulateTurnArea(SceneAccumulator& accumulator, TurnAreaRecord& record,
                        const std::shared_ptr<BattleAreaMaskTask>& task, bool listed = true);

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
