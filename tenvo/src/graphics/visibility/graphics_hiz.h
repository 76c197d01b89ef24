// The hierarchical depth pyramid the next frame culls against: built after the opaque pass from
// the frame's depth, one R32_FLOAT mip per halving of half the render size (at most ten), each
// level drawn by "post_hiz" from the level below (the depth itself for level 0).
#pragma once

#include <cstdint>

#include "graphics/manager/graphics_manager.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class HiZRenderer {
 public:
  static constexpr int32_t kMaxLevels = 10;
  static constexpr uint32_t kLevelConstantBytes = 32;
  static constexpr uint32_t kPixelConstantSlot = 2;

  HiZRenderer() = default;
  ~HiZRenderer() { Finalize(); }
  HiZRenderer(const HiZRenderer&) = delete;
  HiZRenderer& operator=(const HiZRenderer&) = delete;

  // The number of halvings of `halfWidth` that stay above 0, at most ten (960 gives 10).
  static int32_t LevelCountFor(uint32_t halfWidth);
  // The eight words of level `level`'s constants from the scaled source size.
  static void WriteLevelConstants(uint32_t sourceWidth, uint32_t sourceHeight, int32_t level, uint32_t* words);

  // The pyramid at half the render size with its single-mip views and level constants, and the
  // clear request set. False when the pyramid could not be made (the pass then builds nothing).
  bool Initialize(uint32_t renderWidth, uint32_t renderHeight, vrx::VertexBuffer* quad);
  void Finalize();
  // Builds the pyramid from the frame's depth at the render scale.
  void Build(vrx::Renderer* renderer, vrx::Texture* depth, float scaleX, float scaleY);
  // Clears every level to 0 when a clear was asked for, and drops the request.
  void ClearIfRequested(vrx::Renderer* renderer);
  void RequestClear() { clearRequested_ = true; }
  bool IsClearRequested() const { return clearRequested_; }

  vrx::RenderTarget* GetPyramid() const { return pyramid_; }
  vrx::Texture* GetTexture() const;
  vrx::Texture* GetLevelView(int32_t level) const {
    return level >= 0 && level < kMaxLevels ? levelViews_[level] : nullptr;
  }
  vrx::ConstantBuffer* GetLevelConstants(int32_t level) const {
    return level >= 0 && level < kMaxLevels ? levelConstants_[level] : nullptr;
  }
  int32_t GetLevelCount() const { return levelCount_; }
  int32_t GetLevelsBuilt() const { return levelsBuilt_; }
  int32_t GetLevel0Width() const { return level0Width_; }
  int32_t GetLevel0Height() const { return level0Height_; }

 private:
  vrx::RenderTarget* pyramid_ = nullptr;
  vrx::Texture* levelViews_[kMaxLevels] = {};
  vrx::ConstantBuffer* levelConstants_[kMaxLevels] = {};
  // A level's words follow only the scaled source size: a frame at the size of the last one
  // writes none of them.
  UploadedConstants<kLevelConstantBytes> levelUploads_[kMaxLevels];
  vrx::VertexBuffer* quad_ = nullptr;
  int32_t level0Width_ = 0;
  int32_t level0Height_ = 0;
  int32_t levelCount_ = 0;
  int32_t levelsBuilt_ = 0;
  bool clearRequested_ = false;
};

}  // namespace tenvo::graphics
