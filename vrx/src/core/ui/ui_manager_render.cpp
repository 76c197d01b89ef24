// The drawing side of the UI manager: render layers and their batches, the shader table, the
// material cache, the camera slots and their buffer, the plane meshes, icons and text presets,
// the per-frame preparation and the drawing of a layer.
#include <bit>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {
namespace {

using RenderLock = plat::ScopedLock<plat::RecursiveMutex>;

// Floats of one camera-buffer element: a 4x4 matrix and the two parameters.
constexpr uint32_t kCameraRowFloats = kCameraBufferStride / sizeof(float);
// Bytes of one record of a layer's batch.
constexpr uint32_t kUIInstanceStride = 128;
// The sampler filter of every UI material: linear.
constexpr uint32_t kUIMaterialFilter = 1;

// "<base><suffix>"; a name that cannot take the suffix logs (as the fixed string does) and stays bare.
StaticString<64> ShaderFileName(const char* base, const char* suffix) {
  StaticString<64> name(base);
  name.Append(suffix);
  return name;
}

// Shaders go back to the cache that handed them out. Null is ignored, and when the cache no longer
// exists nothing is released.
void ReleaseToCache(ResourceBase* resource) {
  if (resource == nullptr) return;
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(resource);
}

}  // namespace

// Presets step by 8 around the reference size, and the offset is zero at i = 4. A reference of 24
// gives -8 for preset 0, which SetFontSizePreset stores as 0, and 0 for preset 1.
void Manager::ApplyTextDefaults(const TextDefaults& defaults) {
  textDefaults = defaults;
  for (int32_t i = 0; i < kFontSizePresetCount; ++i) {
    SetFontSizePreset(i, textDefaults.referenceSize + 8 * i - 32);
  }
}

// An entry's position in shaders_ is the number that MaterialKey::shader selects. A name that is
// null or fails to load takes no entry, so the names after it move down: with {a, b, c} and b not
// loading, c becomes shader 1. A further call appends to the table.
void Manager::LoadShaders(const Array<const char*>& names) {
  ResourceCache* cache = ResourceCache::GetInstance();
  if (cache == nullptr) {
    if (!names.IsEmpty()) VRX_LOG(3, "ui::Manager: no resource cache for the UI shaders");
    return;
  }
  for (const char* base : names) {
    if (base == nullptr) continue;
    VertexShader* vertex = cache->GetVertexShader(ShaderFileName(base, "_v").CStr(), 0);
    PixelShader* pixel = cache->GetPixelShader(ShaderFileName(base, "_p").CStr());
    const uint64_t count = shaders_.GetCount();
    if (vertex != nullptr && pixel != nullptr) {
      ShaderEntry entry;
      entry.name = base;
      entry.vertexShader = vertex;
      entry.pixelShader = pixel;
      // Add reports failure by returning the count from before the call. Success moves on to the
      // next name; failure falls through to the releases below, as does a pair with only one
      // shader loaded.
      if (shaders_.Add(entry) != count) continue;
    }
    ReleaseToCache(vertex);
    ReleaseToCache(pixel);
  }
}

// Releases cached materials whatever their reference counts, so pointers handed out by
// AcquireMaterial must not be used afterwards. Passing one to ReleaseMaterial later does nothing,
// because no entry matches it. With the shader table empty, AcquireMaterial returns null until
// LoadShaders fills it again.
void Manager::ReleaseRenderResources() {
  RenderLock lock(mutex_);
  for (RenderLayer& layer : renderLayers_) ReleaseGraphicsResource(layer.batch);
  renderLayers_.Clear();
  // Empties the id slots along with the list, so no lookup can return a position that is gone, and
  // makes the next PrepareRender walk everything.
  IndexRenderLayers();
  // Instances first: they point at their materials.
  for (MaterialEntry& entry : materials_) {
    ReleaseGraphicsResource(entry.instance);
    ReleaseGraphicsResource(entry.material);
  }
  materials_.Clear();
  defaultMaterial_ = nullptr;
  for (Mesh*& mesh : planeMeshes_) {
    ReleaseGraphicsResource(mesh);
    mesh = nullptr;
  }
  for (ShaderEntry& entry : shaders_) {
    ReleaseToCache(entry.vertexShader);
    ReleaseToCache(entry.pixelShader);
  }
  shaders_.Clear();
  ReleaseGraphicsResource(cameraBuffer_);
  cameraBuffer_ = nullptr;
  cameraBufferElements_ = 0;
  // The rows in memory may still match their cameras, but the next buffer starts without them, so
  // they have to be uploaded even if nothing changes.
  cameraRowsPending_ = true;
  ReleaseGraphicsResource(uiConstants_);
  uiConstants_ = nullptr;
  uiConstantsWritten_ = false;
}

// A layer's position in renderLayers_ is also its bit number in the layer masks of PrepareRender
// and WalkShown. Returns false for an id already in use or when memory runs out; a capacity of
// zero or less is passed to the batch as 0.
bool Manager::AddRenderLayer(int32_t layerId, const char* name, int32_t capacity, uint8_t flag) {
  RenderLock lock(mutex_);
  if (FindRenderLayerIndex(layerId) >= 0) return false;
  RenderLayer layer;
  layer.name = name != nullptr ? name : "";
  layer.id = layerId;
  layer.flag = flag;
  layer.batch = new (std::nothrow) MeshBatch();
  if (layer.batch == nullptr) return false;
  // A batch whose buffers could not be made (no device) draws nothing but keeps the layer's id.
  layer.batch->Initialize(capacity > 0 ? static_cast<uint32_t>(capacity) : 0, 0, kUIInstanceStride);
  const uint64_t count = renderLayers_.GetCount();
  if (renderLayers_.Add(layer) != count) {
    IndexRenderLayers();
    return true;
  }
  // The layer was not stored, so nothing else would release its batch.
  ReleaseGraphicsResource(layer.batch);
  return false;
}

// Rebuilds the id lookup from scratch. A slot taken by one layer holds its position; from the
// second layer on it turns to kLayerSlotShared and stays so, which sends FindRenderLayerIndex to a
// search of the list. Both markers must be negative, since any value from 0 up is read as a
// position. Has to run after every change to renderLayers_.
void Manager::IndexRenderLayers() {
  for (LayerSlot& slot : layerSlots_) slot = LayerSlot{};
  for (uint64_t i = 0; i < renderLayers_.GetCount(); ++i) {
    LayerSlot& slot = layerSlots_[LayerSlotOf(renderLayers_[i].id)];
    slot.index = slot.index == kLayerSlotEmpty ? static_cast<int32_t>(i) : kLayerSlotShared;
    slot.id = renderLayers_[i].id;
  }
  // What was drawn is kept by layer position.
  drawnValid_ = false;
}

int32_t Manager::FindRenderLayerIndex(int32_t layerId) const {
  // Every frame asks for each layer by id, and most ids have a slot of their own.
  const LayerSlot& slot = layerSlots_[LayerSlotOf(layerId)];
  // The id is compared because an id that was never added can fall on a slot another layer
  // occupies.
  if (slot.index >= 0) return slot.id == layerId ? slot.index : -1;
  if (slot.index == kLayerSlotEmpty) return -1;
  for (uint64_t i = 0; i < renderLayers_.GetCount(); ++i) {
    if (renderLayers_[i].id == layerId) return static_cast<int32_t>(i);
  }
  return -1;
}

// Returns one shared instance per distinct key and counts a reference for each successful call, to
// be given back through ReleaseMaterial. The result is null when the shader table is empty
// (without a log), when the shader index is out of range, or when memory runs out.
MaterialInstance* Manager::AcquireMaterial(const MaterialKey& key) {
  RenderLock lock(mutex_);
  if (shaders_.IsEmpty()) return nullptr;
  if (key.shader < 0 || static_cast<uint64_t>(key.shader) >= shaders_.GetCount()) {
    VRX_LOG(3, "ui::Manager: no UI shader %d (the table holds %llu)", key.shader,
            static_cast<unsigned long long>(shaders_.GetCount()));
    return nullptr;
  }
  // The key has no padding (its size is asserted), so its bytes are its seven values.
  for (MaterialEntry& entry : materials_) {
    if (std::memcmp(&entry.key, &key, sizeof key) == 0) {
      ++entry.references;
      return entry.instance;
    }
  }

  const ShaderEntry& shader = shaders_[static_cast<uint64_t>(key.shader)];
  MaterialRenderState state;
  state.blendMode = static_cast<uint32_t>(key.blend);
  if (key.depthTest != 0) state.renderFlags |= MaterialRenderState::kDepthTest;
  if (key.depthWrite != 0) state.renderFlags |= MaterialRenderState::kDepthWrite;
  Texture* texture = key.texture;
  // Only the material gets the white texture; the stored key keeps its null. Later requests
  // without a texture therefore match this entry.
  if (texture == nullptr) {
    const RenderDevice* device = RenderDevice::GetInstance();
    texture = device != nullptr ? device->GetWhiteTexture() : nullptr;
  }
  MaterialEntry entry;
  entry.references = 1;
  entry.key = key;
  entry.material = new (std::nothrow) Material();
  if (entry.material != nullptr) {
    entry.material->SetupInCode(shader.vertexShader, shader.pixelShader, state, texture,
                                static_cast<uint32_t>(key.addressU), static_cast<uint32_t>(key.addressV),
                                kUIMaterialFilter);
    entry.instance = new (std::nothrow) MaterialInstance(entry.material, false);
  }
  const uint64_t count = materials_.GetCount();
  // Add runs only when the instance exists. In either failure no entry refers to the two objects,
  // so both are released here.
  if (entry.instance == nullptr || materials_.Add(entry) == count) {
    VRX_LOG(3, "ui::Manager: no memory for a UI material");
    ReleaseGraphicsResource(entry.instance);
    ReleaseGraphicsResource(entry.material);
    return nullptr;
  }
  // Every UI draw is blended in the order of its depth, whatever its blend code.
  entry.instance->SetSubPassMask(MaterialInstance::kSubPassTransparent);
  return entry.instance;
}

// Gives back one reference taken by AcquireMaterial. The last one removes the entry and releases
// the instance before the material it points at. An instance that is not in the cache is ignored.
void Manager::ReleaseMaterial(MaterialInstance* instance) {
  if (instance == nullptr) return;
  RenderLock lock(mutex_);
  // Matched by address: an instance the cache has let go is never followed.
  for (MaterialEntry& entry : materials_) {
    if (entry.instance != instance) continue;
    if (--entry.references > 0) return;
    // Both pointers are copied out first because Erase ends the life of the entry they are read
    // from.
    MaterialInstance* released = entry.instance;
    Material* material = entry.material;
    materials_.Erase(&entry);
    ReleaseGraphicsResource(released);
    ReleaseGraphicsResource(material);
    return;
  }
}

uint32_t Manager::GetMaterialCount() const {
  RenderLock lock(mutex_);
  return static_cast<uint32_t>(materials_.GetCount());
}

// Only planes 0 and 1 exist, and a plane whose mesh is not there gives null. The manager keeps no
// pointer to the new instance, so it belongs to the caller.
MeshInstance* Manager::CreateMeshInstance(int32_t index) {
  if (index < 0 || index > 1 || planeMeshes_[index] == nullptr) return nullptr;
  return new (std::nothrow) MeshInstance(planeMeshes_[index], nullptr, nullptr, 0);
}

// Returns the camera's slot, which is also its row in the camera buffer. Registering the same
// camera again only updates its parameters and keeps the slot. The result 0 stands for a null
// camera or a failed allocation, and it is the default camera's slot, so a caller that ignores the
// failure uses the default camera.
int32_t Manager::RegisterCamera(Camera* camera, float parameter0, float parameter1) {
  if (camera == nullptr) return 0;
  RenderLock lock(mutex_);
  int64_t free = -1;
  // Slot 0 is left to SetDefaultCamera. The search goes through all slots before an empty one is
  // reused, since the camera may sit further on: with slot 1 empty and the camera in slot 2, the
  // answer is 2, not a second registration in slot 1.
  for (uint64_t i = 1; i < cameraSlots_.GetCount(); ++i) {
    CameraSlot& slot = cameraSlots_[i];
    if (slot.camera == camera) {
      slot.parameters[0] = parameter0;
      slot.parameters[1] = parameter1;
      return static_cast<int32_t>(i);
    }
    if (slot.camera == nullptr && free < 0) free = static_cast<int64_t>(i);
  }
  CameraSlot slot;
  slot.camera = camera;
  slot.parameters[0] = parameter0;
  slot.parameters[1] = parameter1;
  if (free >= 0) {
    cameraSlots_[static_cast<uint64_t>(free)] = slot;
    return static_cast<int32_t>(free);
  }
  const uint64_t count = cameraSlots_.GetCount();
  if (cameraSlots_.Add(slot) == count) {
    VRX_LOG(3, "ui::Manager: no memory for a camera slot");
    return 0;
  }
  // The count from before the Add is the index of the slot just appended.
  return static_cast<int32_t>(count);
}

// The slot is emptied, not erased, so the indices of the other cameras stay valid. RegisterCamera
// may hand it out again, and until then WriteCameraBuffer leaves the matrix of its row as it was.
// Slot 0 is not touched, even if it holds the same camera.
void Manager::UnregisterCamera(const Camera* camera) {
  if (camera == nullptr) return;
  RenderLock lock(mutex_);
  for (uint64_t i = 1; i < cameraSlots_.GetCount(); ++i) {
    if (cameraSlots_[i].camera == camera) cameraSlots_[i].camera = nullptr;
  }
}

// Slot 0 must already exist, as it is indexed without a check. The camera may be null; row 0 then
// keeps the last matrix written to it.
void Manager::SetDefaultCamera(Camera* camera, float parameter0, float parameter1) {
  RenderLock lock(mutex_);
  cameraSlots_[0].camera = camera;
  cameraSlots_[0].parameters[0] = parameter0;
  cameraSlots_[0].parameters[1] = parameter1;
  defaultCamera = camera;
}

// Returns a copy, so the result stays usable after the lock is released, even if the slot array
// grows. An index out of range gives a default slot.
CameraSlot Manager::GetCameraSlot(int32_t index) const {
  RenderLock lock(mutex_);
  if (index < 0 || static_cast<uint64_t>(index) >= cameraSlots_.GetCount()) return CameraSlot{};
  return cameraSlots_[static_cast<uint64_t>(index)];
}

uint32_t Manager::GetCameraSlotCount() const {
  RenderLock lock(mutex_);
  return static_cast<uint32_t>(cameraSlots_.GetCount());
}

// Cells are counted row by row in the texture of icon slot 0, and the result is x, y, width and
// height in texels. A texture 256 wide with cells of 64 has 4 columns, so index 6 is column 2 of
// row 1 and gives (128, 64, 64, 64). A positive width or height replaces only the size, never the
// position. Four zeros mean there is no cell.
vmath::Vector4 Manager::GetIconCell(int32_t index, float width, float height) const {
  const IconSlot& slot = iconSlots_[0];
  const vmath::Vector4 none(0.0f, 0.0f, 0.0f, 0.0f);
  // Written as a negated comparison so that a NaN cell size is refused too.
  if (slot.texture == nullptr || !(slot.cellSize > 0.0f) || index < 0) return none;
  const float textureWidth = static_cast<float>(slot.texture->GetDesc().width);
  const float columnsExact = textureWidth / slot.cellSize;
  // Also refuses a cell count beyond any index, so that the conversion below stays defined.
  if (!(columnsExact >= 1.0f) || columnsExact > 2147483647.0f) return none;
  const auto columns = static_cast<int32_t>(columnsExact);
  return vmath::Vector4(static_cast<float>(index % columns) * slot.cellSize,
                        static_cast<float>(index / columns) * slot.cellSize, width > 0.0f ? width : slot.cellSize,
                        height > 0.0f ? height : slot.cellSize);
}

// The texture pointer is only stored here, and ReleaseRenderResources does not release it.
void Manager::SetIconSlot(int32_t index, Texture* texture, float cellSize) {
  if (index < 0 || index >= kIconSlotCount) {
    VRX_LOG(3, kMessageIconSlotOver, index, kIconSlotCount);
    return;
  }
  iconSlots_[index].texture = texture;
  iconSlots_[index].cellSize = cellSize;
}

IconSlot Manager::GetIconSlot(int32_t index) const {
  if (index < 0 || index >= kIconSlotCount) {
    VRX_LOG(3, kMessageIconSlotOver, index, kIconSlotCount);
    return IconSlot{};
  }
  return iconSlots_[index];
}

void Manager::SetFontSizePreset(int32_t index, int32_t size) {
  if (index < 0 || index >= kFontSizePresetCount) {
    VRX_LOG(3, kMessageFontSizePresetOver, index);
    return;
  }
  fontSizePresets_[index] = size < 0 ? 0 : size;
}

// An index out of range is logged and reads preset 0, whereas SetFontSizePreset ignores such a
// write.
int32_t Manager::GetFontSizePreset(int32_t index) const {
  if (index < 0 || index >= kFontSizePresetCount) {
    VRX_LOG(3, kMessageFontSizePresetOver, index);
    index = 0;
  }
  return fontSizePresets_[index];
}

const TextColorPreset& Manager::GetTextColorPreset(int32_t index) const {
  if (index < 0 || index >= kTextColorPresetCount) {
    VRX_LOG(3, kMessageTextColorPresetOver, index);
    index = 0;
  }
  return textColorPresets[index];
}

// Packs the letter colour as 0xRRGGBB, first channel highest. (1.0, 0.5, 0.0) becomes 255, 127
// (from 127.5) and 0, which is 0xFF7F00.
uint32_t Manager::GetTextColorRGB(int32_t preset) const {
  uint32_t rgb = 0;
  const float* letter = GetTextColorPreset(preset).letter;
  for (int channel = 0; channel < 3; ++channel) {
    // Truncated as a conversion would; values outside 0..1 are held to a channel.
    const float scaled = letter[channel] * 255.0f;
    const uint32_t byte = scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    rgb = (rgb << 8) | byte;
  }
  return rgb;
}

// Keeps a copy of all rows in memory, refreshes the parts that changed and uploads the whole set
// when cameraRowsPending_ is set. The flag is cleared only after a completed upload, so a missing
// device, renderer or mapping just postpones the work to a later call.
void Manager::WriteCameraBuffer(Renderer* renderer) {
  const auto slots = static_cast<uint32_t>(cameraSlots_.GetCount());
  const uint64_t floats = static_cast<uint64_t>(slots) * kCameraRowFloats;
  if (cameraRows_.GetCount() != floats) {
    if (!cameraRows_.Resize(floats)) return;
    cameraRowsPending_ = true;
  }
  if (cameraRowSources_.GetCount() != slots && !cameraRowSources_.Resize(slots)) return;
  for (uint32_t i = 0; i < slots; ++i) {
    const CameraSlot& slot = cameraSlots_[i];
    float* row = cameraRows_.GetData() + static_cast<uint64_t>(i) * kCameraRowFloats;
    // The row is judged by the projection it was made from, not by the camera, so a slot reused by
    // another camera is still handled correctly.
    CameraRowSource& source = cameraRowSources_[i];
    // The inverse is taken again only for a projection the row was not made from.
    if (slot.camera != nullptr &&
        (!source.inverted || std::memcmp(&source.projection, &slot.camera->projection, sizeof source.projection) != 0)) {
      const vmath::Matrix4 inverse = vmath::Inverse(slot.camera->projection);
      std::memcpy(row, &inverse, 16 * sizeof(float));
      TransposeMatrixFloats(row);
      source.projection = slot.camera->projection;
      source.inverted = true;
      cameraRowsPending_ = true;
    }
    // The parameters follow the 16 matrix floats. The row itself serves as the record of what was
    // last written.
    if (std::memcmp(row + 16, slot.parameters, sizeof slot.parameters) != 0) {
      std::memcpy(row + 16, slot.parameters, sizeof slot.parameters);
      cameraRowsPending_ = true;
    }
  }
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr || renderer == nullptr) return;
  // A buffer with enough elements is kept. Growing replaces it, and the new one holds none of the
  // rows, hence the pending flag below.
  if (cameraBuffer_ == nullptr || cameraBufferElements_ < slots) {
    ReleaseGraphicsResource(cameraBuffer_);
    GPUBufferDesc desc;
    desc.size = slots * kCameraBufferStride;
    desc.stride = kCameraBufferStride;
    desc.structured = 1;
    desc.shaderResource = 1;
    desc.dynamic = 1;
    cameraBuffer_ = device->CreateGPUBuffer(desc, nullptr, GPUBufferFiller());
    cameraBufferElements_ = cameraBuffer_ != nullptr ? slots : 0;
    cameraRowsPending_ = true;
    if (cameraBuffer_ == nullptr) VRX_LOG(3, "ui::Manager: the camera buffer could not be made");
  }
  // The buffer keeps what it was last given while the rows stand still.
  if (cameraBuffer_ == nullptr || !cameraRowsPending_) return;
  void* mapped = cameraBuffer_->Map(renderer, false, true);
  if (mapped == nullptr) return;
  std::memcpy(mapped, cameraRows_.GetData(), static_cast<uint64_t>(slots) * kCameraBufferStride);
  cameraBuffer_->Unmap(renderer);
  cameraRowsPending_ = false;
}

// The first float is the UI brightness when HDR is on and 1 otherwise; the other three are always
// 0, so remembering the first is enough to detect a change. A failed mapping leaves the record
// untouched and the write is tried again on the next call.
void Manager::WriteUIConstants(Renderer* renderer) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr || renderer == nullptr) return;
  if (uiConstants_ == nullptr) {
    uiConstants_ = device->CreateConstantBuffer(16, 1, nullptr);
    uiConstantsWritten_ = false;
  }
  if (uiConstants_ == nullptr) return;
  const GraphicsSetting& settings = device->GetSettings();
  const float values[4] = {settings.hdr ? settings.hdr_ui_brightness : 1.0f, 0.0f, 0.0f, 0.0f};
  // The buffer keeps the value it was last given.
  if (uiConstantsWritten_ && std::memcmp(&uiConstantsValue_, values, sizeof uiConstantsValue_) == 0) return;
  void* mapped = uiConstants_->Map(renderer);
  if (mapped == nullptr) return;
  std::memcpy(mapped, values, sizeof values);
  uiConstants_->Unmap(renderer);
  uiConstantsValue_ = values[0];
  uiConstantsWritten_ = true;
}

// Tells whether a layout must be walked again instead of reusing its record. PrepareRender resets
// stepsSinceDraw to kNotStepped after each successful pass, so the record can be reused only if
// the value has since become kStepsKept. A walk that itself wrote something (walkWrites) is always
// repeated.
bool Manager::IsStale(const DrawnLayout& drawn, const Layout& layout) {
  if (layout.stepsSinceDraw != Layout::kStepsKept || drawn.walkWrites || drawn.root != layout.root ||
      drawn.mode != layout.mode || drawn.cameraSlot != layout.cameraSlot) {
    return true;
  }
  if (layout.mode != 2) return false;
  // Depths of mode 2 are measured in the view camera as it is now.
  const Camera* camera = layout.GetViewCamera();
  return camera != drawn.viewCamera ||
         (camera != nullptr && std::memcmp(&camera->view, &drawn.cameraView, sizeof drawn.cameraView) != 0);
}

// Stores the values IsStale compares next time, and the two layer masks: reached for the counters
// to check and advance, layers for the batches that hold this layout's sprites.
void Manager::RecordDrawn(DrawnLayout* drawn, Layout* layout, const RenderContext& context) {
  drawn->layout = layout;
  drawn->root = layout->root;
  drawn->mode = layout->mode;
  drawn->cameraSlot = layout->cameraSlot;
  drawn->viewCamera = layout->mode == 2 ? layout->GetViewCamera() : nullptr;
  if (drawn->viewCamera != nullptr) drawn->cameraView = drawn->viewCamera->view;
  drawn->reached = context.reachedLayers;
  drawn->layers = context.drawnLayers;
  drawn->walkWrites = context.walkWrites;
}

// Clears the batches in rebuild and walks the shown layouts in order, skipping those whose record
// still holds. All layouts share one depth counter per layer, so each starts where the one before
// it stopped. Returns false when a partial walk would have needed to change a layer outside
// rebuild; the caller must then repeat it with full set.
bool Manager::WalkShown(Renderer* renderer, uint64_t rebuild, bool full) {
  const uint64_t layerCount = renderLayers_.GetCount();
  for (uint64_t i = 0; i < layerCount; ++i) {
    MeshBatch* batch = renderLayers_[i].batch;
    // A batch that holds nothing and is not drawable is what a clear leaves.
    if ((rebuild >> i & 1u) != 0 && (!batch->GetHolders().IsEmpty() || !batch->IsDirty())) batch->Clear();
  }
  for (float& counter : depthCounters_) counter = 0.0f;
  RenderContext context;
  context.renderer = renderer;
  context.renderLayers = &renderLayers_;
  context.depthCounters = depthCounters_.GetData();
  context.depthCounterCount = static_cast<uint32_t>(depthCounters_.GetCount());
  context.submitLayers = full ? ~0ull : rebuild;
  // One bit per layer, so 3 layers give 0b111. At 64 the shift would be undefined, so all ones are
  // used instead.
  const uint64_t allLayers = layerCount >= 64 ? ~0ull : (1ull << layerCount) - 1;
  bool inside = true;
  for (uint64_t k = 0; k < shown_.GetCount(); ++k) {
    Layout* layout = shown_[k];
    DrawnLayout& drawn = drawn_[k];
    // Both tables hold one run of layerCount floats per shown layout: with 3 layers, layout 2
    // starts at element 6.
    float* starts = drawnStarts_.GetData() + k * layerCount;
    float* depths = drawnDepths_.GetData() + k * layerCount;
    if (!full && !drawn.stale) {
      // An unchanged layout's items keep their depths while their counters start where they did.
      uint64_t moved = 0;
      // Clearing the lowest set bit each round visits only the layers in the mask: 0b1010 gives
      // layer 1, then 3.
      for (uint64_t layers = drawn.reached & allLayers; layers != 0; layers &= layers - 1) {
        const auto i = static_cast<uint64_t>(std::countr_zero(layers));
        if (depthCounters_[i] != starts[i]) moved |= 1ull << i;
      }
      // Moved depths on a layer being kept would draw it otherwise.
      if ((moved & drawn.layers & ~rebuild) != 0) inside = false;
      // Skipping needs both conditions: a batch that was cleared needs this layout's sprites again
      // even if its depths stand. The recorded amounts are still taken off the counters, so the
      // next layout starts where it would after a real walk.
      if (moved == 0 && (drawn.layers & rebuild) == 0) {
        for (uint64_t layers = drawn.reached & allLayers; layers != 0; layers &= layers - 1) {
          const auto i = static_cast<uint64_t>(std::countr_zero(layers));
          depthCounters_[i] -= depths[i];
        }
        continue;
      }
    }
    if (layerCount != 0) std::memcpy(starts, depthCounters_.GetData(), layerCount * sizeof(float));
    context.layout = layout;
    // The masks are gathered per layout; without the reset a record would include the layers of
    // the layouts before it.
    context.reachedLayers = 0;
    context.drawnLayers = 0;
    context.walkWrites = false;
    layout->root->UpdateDepth(context);
    // Counters run downwards, so the amount used is start minus end: from -3 to -7 is 4.
    for (uint64_t i = 0; i < layerCount; ++i) depths[i] = starts[i] - depthCounters_[i];
    // Only a changed layout can draw on other layers than it did.
    if (!full && drawn.stale && (context.drawnLayers & allLayers & ~rebuild) != 0) inside = false;
    RecordDrawn(&drawn, layout, context);
  }
  return inside;
}

// Caches the layouts that pass the slow-changing tests; alpha is left to PrepareRender, which
// checks it every frame. drawableValid_ is set only once the list is complete, so a failed Add
// leaves it false, and PrepareRender then shows nothing and lists again on its next call.
void Manager::ListDrawableLayouts(uint32_t changes, uint32_t hidden) {
  drawable_.RemoveAll();
  drawableValid_ = false;
  for (Layout* layout : layouts) {
    if ((layout->groupMask & hidden) != 0 || layout->visible == 0 || layout->root == nullptr) continue;
    const uint64_t count = drawable_.GetCount();
    if (drawable_.Add(layout) == count) return;
  }
  drawableChanges_ = changes;
  drawableHidden_ = hidden;
  drawableValid_ = true;
}

// Brings batches and buffers up to date for DrawRenderLayer. It gathers the shown layouts,
// compares them with the records of the last pass, then walks nothing, only what changed, or
// everything. A full pass is needed when the layouts, their order, the layer count or the renderer
// differ, or when drawChanges_ has moved.
void Manager::PrepareRender(Renderer* renderer) {
  RenderLock lock(mutex_);
  DestroyReleasedLayouts();
  WriteCameraBuffer(renderer);
  const uint64_t layerCount = renderLayers_.GetCount();
  const uint32_t hidden = hiddenGroupMask;
  const uint32_t switches = layoutSwitchChanges.load(std::memory_order_acquire);
  if (!drawableValid_ || switches != drawableChanges_ || hidden != drawableHidden_) {
    ListDrawableLayouts(switches, hidden);
  }
  shown_.RemoveAll();
  bool ready = drawableValid_ && depthCounters_.Resize(layerCount);
  for (Layout* layout : drawable_) {
    if (!(layout->alpha > 0.0f)) continue;
    const uint64_t count = shown_.GetCount();
    ready = ready && shown_.Add(layout) != count;
  }
  const uint64_t shownCount = shown_.GetCount();
  // Read before the walk and stored afterwards, so a change counted in between still differs next
  // time and leads to a full pass.
  const uint32_t changes = drawChanges_.load(std::memory_order_relaxed);
  bool full = !drawnValid_ || changes != drawChangesSeen_ || renderer != drawnRenderer_ || layerCount > 64 ||
              drawn_.GetCount() != shownCount || drawnDepths_.GetCount() != shownCount * layerCount;
  uint64_t rebuild = 0;
  bool anyStale = false;
  for (uint64_t k = 0; !full && k < shownCount; ++k) {
    DrawnLayout& drawn = drawn_[k];
    if (drawn.layout != shown_[k]) {
      full = true;
      break;
    }
    drawn.stale = IsStale(drawn, *shown_[k]);
    anyStale = anyStale || drawn.stale;
    // The layers a stale layout drew on hold its old sprites and must be emptied. Having drawn on
    // layers 0 and 2, it adds 0b101, and every other layout on those layers is then submitted
    // again too.
    if (drawn.stale) rebuild |= drawn.layers;
  }
  // Stays false until the end, so the early returns below leave the next call with a full pass
  // instead of half-written records.
  drawnValid_ = false;
  if (!ready) {
    // Emptied batches draw nothing, where untouched ones would go on showing the sprites of an
    // earlier pass.
    for (RenderLayer& layer : renderLayers_) layer.batch->Clear();
    return;
  }
  if (full) {
    if (!drawn_.Resize(shownCount) || !drawnStarts_.Resize(shownCount * layerCount) ||
        !drawnDepths_.Resize(shownCount * layerCount)) {
      for (RenderLayer& layer : renderLayers_) layer.batch->Clear();
      return;
    }
    rebuild = layerCount >= 64 ? ~0ull : (1ull << layerCount) - 1;
  }
  // A walked layout that reached a layer being kept draws there now: every layer is walked again.
  if ((full || anyStale) && !WalkShown(renderer, rebuild, full)) {
    // The partial walk may already have overwritten some records and batches. The second walk
    // clears every layer and rewrites every record, so nothing of the first remains.
    full = true;
    rebuild = layerCount >= 64 ? ~0ull : (1ull << layerCount) - 1;
    WalkShown(renderer, rebuild, true);
  }
  for (uint64_t i = 0; i < layerCount; ++i) {
    MeshBatch* batch = renderLayers_[i].batch;
    if ((rebuild >> i & 1u) != 0) {
      // A layer nothing was submitted to stays as the clear left it: no entries, nothing to draw.
      if (batch->GetHolders().IsEmpty()) continue;
      // The draw list is built even without a renderer; only the upload needs one.
      batch->BuildDrawList();
      if (renderer != nullptr) batch->UpdateGPUBuffer(renderer);
    } else if (renderer != nullptr) {
      // A kept batch's records stand; its materials take their constants as an upload would.
      for (const MeshBatch::DrawEntry& entry : batch->GetDrawEntries()) {
        if (entry.materialInstance != nullptr) entry.materialInstance->UpdateConstantBuffer(renderer);
      }
    }
  }
  // Reached only after a successful pass, and applied to skipped layouts as well, since their
  // records were confirmed for this frame.
  for (Layout* layout : shown_) layout->stepsSinceDraw = Layout::kNotStepped;
  drawChangesSeen_ = changes;
  drawnRenderer_ = renderer;
  drawnValid_ = true;
  WriteUIConstants(renderer);
}

// Draws what the last PrepareRender left in the layer's batch, so that call has to come first. An
// unknown id or a null renderer does nothing.
void Manager::DrawRenderLayer(Renderer* renderer, int32_t layerId) {
  if (renderer == nullptr) return;
  const int32_t index = FindRenderLayerIndex(layerId);
  if (index < 0) return;
  MeshBatch* batch = renderLayers_[static_cast<uint64_t>(index)].batch;
  if (batch->IsDirty() || batch->GetDrawCalls().IsEmpty()) {
    // The batch would draw nothing: binding around it changes nothing but leaving the three
    // slots empty, which is all that is done.
    renderer->SetPSConstantBuffer(kUIConstantSlot, nullptr);
    renderer->SetVSResource(kCameraBufferSlot, nullptr);
    renderer->SetPSResource(kSceneDepthSlot, static_cast<Texture*>(nullptr));
    return;
  }
  // A GPU capture groups every layer's sprites under one name, apart from the scene's passes.
  ScopedMarker marker(renderer, "UI");
  renderer->SetPSConstantBuffer(kUIConstantSlot, uiConstants_);
  renderer->SetVSResource(kCameraBufferSlot, cameraBuffer_);
  renderer->SetPSResource(kSceneDepthSlot, auxiliaryTexture);
  MeshDrawContext context;
  context.renderer = renderer;
  context.pass = Material::kEntryTransparent;
  context.subPass = 1;
  // The instance records at vertex resource 15 and the draw constants at slot 1, as every batch.
  batch->Draw(context, 0, 15, 1);
  // Leaves the three slots empty, the same state as the early exit above, so callers find them
  // alike whether or not anything was drawn.
  renderer->SetPSConstantBuffer(kUIConstantSlot, nullptr);
  renderer->SetVSResource(kCameraBufferSlot, nullptr);
  renderer->SetPSResource(kSceneDepthSlot, static_cast<Texture*>(nullptr));
}

}  // namespace vrx::ui
