/*
 * Builds and draws two kinds of mask. For a battle area, a job samples the navigation grid into a
 * texture with one texel per cell and then marks its shared task as ready; the frame's
 * accumulation picks the texture up once that has happened. The map mask is a full-screen pass
 * whose tint and intensity are uploaded by Update and read by Draw, so Initialize comes first and
 * Update has to precede Draw in the frame.
 */
#include "graphics/visibility/graphics_area_masks.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "battle/field/battle_turn_area.h"
#include "core/scene/scene_navigation_path.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Has to match the number of textures Draw binds from slot 0, or one would stay bound after the
// pass.
constexpr uint32_t kMapMaskInputs = 3;
// The loading thread's job group of the mask builds.
constexpr uint32_t kBattleAreaMaskJobGroup = 0x100;

// The cell and its four diagonal neighbours are walkable at the height.
bool CellInside(const vrx::SceneNavigationPath& path, int32_t x, int32_t z, float height, float tolerance) {
  // The diagonals pull the mask in from the edge: a walkable cell at (5, 5) counts as outside when
  // (6, 4) has no node at this height. The straight neighbours are not tested.
  return path.HasNode(x, height, z, tolerance) && path.HasNode(x + 1, height, z - 1, tolerance) &&
         path.HasNode(x + 1, height, z + 1, tolerance) && path.HasNode(x - 1, height, z - 1, tolerance) &&
         path.HasNode(x - 1, height, z + 1, tolerance);
}

}  // namespace

// ---- Battle-area mask ----

BattleAreaMask::~BattleAreaMask() { Clear(); }

// The bounds are left inverted, with the minimum above the maximum, so no point lies within an
// empty mask.
void BattleAreaMask::Clear() {
  vrx::ReleaseAndClear(texture_);
  width_ = height_ = 0;
  minX = minZ = FLT_MAX;
  maxX = maxZ = -FLT_MAX;
}

// Doubles from kMinSize until the span fits, so with a kMinSize of 64 a span of 300 goes 64, 128,
// 256, 512. A negative or tiny span is raised to kMargin first.
uint32_t BattleAreaMask::TextureSize(int32_t span) {
  const int64_t wanted = std::max<int64_t>(span, kMargin);
  uint64_t size = kMinSize;
  while (size < static_cast<uint64_t>(wanted)) size <<= 1;
  return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

// Clears first, so a failure before the texture is made leaves an empty mask instead of the former
// area's.
bool BattleAreaMask::Build(const battle::TurnAreaInfo& area, float tolerance) {
  Clear();
  const vrx::SceneNavigationPath* path = area.path;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (path == nullptr || device == nullptr) return false;
  // 64-bit sums: the range comes from stored data and may sit near the ends of int32.
  const int64_t firstColumn = std::max<int64_t>(int64_t{area.minX} - kMargin, 0);
  const int64_t firstRow = std::max<int64_t>(int64_t{area.minZ} - kMargin, 0);
  const int64_t endColumn = std::min<int64_t>(int64_t{area.maxX} + kMargin, path->GetWidth());
  const int64_t endRow = std::min<int64_t>(int64_t{area.maxZ} + kMargin, path->GetDepth());
  // An area wholly beyond the grid ends before it starts and gives a negative span, which
  // TextureSize turns into a small texture.
  const int64_t columnSpan = std::clamp<int64_t>(endColumn - firstColumn, INT32_MIN, INT32_MAX);
  const int64_t rowSpan = std::clamp<int64_t>(endRow - firstRow, INT32_MIN, INT32_MAX);
  const uint32_t width = TextureSize(static_cast<int32_t>(columnSpan));
  const uint32_t height = TextureSize(static_cast<int32_t>(rowSpan));
  if (width > kMaxSize || height > kMaxSize) {
    VRX_LOG(3, "battle area mask: %u x %u cells is more than a texture holds", width, height);
    return false;
  }
  auto* texels = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height];
  if (texels == nullptr) return false;
  const float cell = path->GetCellSize();
  const float originX = path->GetBoundsMin().x;
  const float originZ = path->GetBoundsMin().z;
  for (uint32_t row = 0; row < height; ++row) {
    const int64_t z = firstRow + row;
    for (uint32_t column = 0; column < width; ++column) {
      const int64_t x = firstColumn + column;
      // Cells past the grid (or past int32) are outside; their corners still grow the bounds.
      const bool inside = x + 1 <= INT32_MAX && z + 1 <= INT32_MAX &&
                          CellInside(*path, static_cast<int32_t>(x), static_cast<int32_t>(z), area.height, tolerance);
      texels[static_cast<size_t>(row) * width + column] = inside ? kInside : 0u;
    }
  }
  // The bounds follow the texture, not the area: 64 columns from column 10 with a cell size of 1
  // run from 10 to 73, plus the grid's origin.
  minX = static_cast<float>(firstColumn) * cell + originX;
  minZ = static_cast<float>(firstRow) * cell + originZ;
  maxX = static_cast<float>(firstColumn + width - 1) * cell + originX;
  maxZ = static_cast<float>(firstRow + height - 1) * cell + originZ;
  texture_ = device->CreateTexture2D(texels, width, height, vrx::RenderDataFormat::R8G8B8A8_UNORM, "battle_area_mask");
  delete[] texels;
  width_ = width;
  height_ = height;
  return texture_ != nullptr;
}

std::shared_ptr<BattleAreaMaskTask> QueueBattleAreaMask(const battle::TurnAreaInfo& area, float tolerance) {
  std::shared_ptr<BattleAreaMaskTask> task(new (std::nothrow) BattleAreaMaskTask());
  if (task == nullptr) return task;
  // The job holds the task and its own copy of the area, so the caller may drop both before it
  // runs. When cancelled it leaves ready unset.
  auto job = [task, area, tolerance](bool cancelled) {
    if (cancelled) return;
    task->mask.Build(area, tolerance);
    // Set even if Build failed, which is why AccumulateTurnArea also tests the texture. The
    // release ordering makes the finished mask visible to a thread that sees the flag with
    // acquire.
    task->ready.exchange(1, std::memory_order_acq_rel);
  };
  LoadingThread* loading = LoadingThread::GetInstance();
  if (loading == nullptr) {
    // Without a loading thread the build runs here, and the task is already finished when it is
    // returned.
    job(false);
  } else {
    loading->AddJob(job, kBattleAreaMaskJobGroup, 0.0f);
  }
  return task;
}

// The accumulator keeps the record's address, so the record must outlive its use in the frame. A
// listed area is added even while its mask is pending; with several finished masks the last call
// becomes the active one.
void AccumulateTurnArea(SceneAccumulator& accumulator, TurnAreaRecord& record,
                        const std::shared_ptr<BattleAreaMaskTask>& task, bool listed) {
  if (listed) accumulator.turnAreas.PushBack(&record);
  if (task == nullptr || !task->IsReady() || task->mask.GetTexture() == nullptr) return;
  record.mask = task->mask.GetTexture();
  record.minX = task->mask.minX;
  record.minZ = task->mask.minZ;
  record.maxX = task->mask.maxX;
  record.maxZ = task->mask.maxZ;
  accumulator.activeTurnArea = &record;
  // Sharing the task keeps the mask and its texture alive while the accumulator refers to them,
  // even if the owner drops its own reference.
  accumulator.activeTurnAreaMask = task;
}

// ---- Map mask ----

MapMaskRenderer::~MapMaskRenderer() { Release(); }

bool MapMaskRenderer::Initialize(vrx::VertexBuffer* quad) {
  Release();
  // The quad is borrowed: Release frees the constants only.
  quad_ = quad;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  constants_ = device != nullptr ? device->CreateConstantBuffer(kConstantBytes, 1, nullptr) : nullptr;
  return constants_ != nullptr;
}

void MapMaskRenderer::Release() { vrx::ReleaseAndClear(constants_); }

// The constants on the GPU keep their former values until the next Update.
void MapMaskRenderer::Reset() {
  intensity = vrx::Tween<float>{};
  color = vmath::Vector3(1.0f, 1.0f, 1.0f);
}

void MapMaskRenderer::Update(vrx::Renderer* renderer, float dt) {
  intensity.Update(dt);
  // The tint fills the first three words and the intensity the fourth, taken after the tween has
  // moved on.
  const float words[4] = {color.x, color.y, color.z, intensity.current};
  UploadConstants(renderer, constants_, words);
}

void MapMaskRenderer::Draw(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* colorTexture,
                           vrx::Texture* gbuffer0, vrx::Texture* depth, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady() || target == nullptr) return;
  BeginScaledFullScreenPass(renderer, target, Manager::kPostMapMask, scaleX, scaleY);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, colorTexture);
  renderer->SetPSResource(1, gbuffer0);
  renderer->SetPSResource(2, depth);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  // Frees the inputs so that later passes can bind them as targets.
  UnbindPixelTextures(renderer, 0, kMapMaskInputs);
}

}  // namespace tenvo::graphics
