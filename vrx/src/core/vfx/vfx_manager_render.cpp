// The render half of the effect manager: shapes, shaders, the material and model caches, the
// white and checker textures, the camera slots with their constant buffers, the render layers,
// and the per-frame preparation and drawing of a layer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/mesh/primitive_mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_math.h"

namespace vrx::vfx {
namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr uint32_t kCheckerLight = 0xFF878787u;
constexpr uint32_t kCheckerDark = 0xFF6F6F6Fu;
// The screen camera: 40 degrees of vertical view from 1 / tan 20° so that the plane z = 0 spans
// -1..1 vertically.
constexpr float kScreenFov = 0.6981317f;
constexpr float kScreenEyeZ = 2.7474775f;
constexpr float kScreenNear = 0.1f;
constexpr float kScreenFar = 1000.0f;
// Registers of the layer draw.
constexpr uint32_t kSceneTextureRegister = 5;
constexpr uint32_t kCameraConstantRegister = 2;
constexpr uint32_t kLayerPixelInstanceRegister = 10;
constexpr uint32_t kLayerInstanceRegister = 15;
constexpr uint32_t kLayerDrawConstantRegister = 1;

// One built-in shape. The maker is called only when a render device exists, and a null result
// registers the shape without a mesh.
struct ShapeRow {
  const char* name;
  const char* label;
  Mesh* (*make)();
};

Mesh* MakePlaneXY() { return CreatePlaneMesh(0, 0.0f, 0.0f, 1.0f, 1.0f, -0.5f, 0.5f, -0.5f, 0.5f); }
Mesh* MakePlaneXZ() { return CreatePlaneMesh(1, 0.0f, 0.0f, 1.0f, 1.0f, -0.5f, 0.5f, -0.5f, 0.5f); }
Mesh* MakeBox() { return CreateBoxMesh(0.0f, 0.0f, 1.0f, 1.0f); }
Mesh* MakeSphere() { return CreateSphereMesh(32, 0.5f, 0.5f, 0.0f, 180.0f, 180.0f, 0.0f, 0.0f, 1.0f, 1.0f); }
Mesh* MakeHemiSphere() { return CreateSphereMesh(16, 0.5f, 0.5f, 0.0f, 90.0f, 90.0f, 0.0f, 0.0f, 1.0f, 1.0f); }
Mesh* MakeCylinder() { return CreateCylinderMesh(64, 0.5f, 0.5f, -0.5f, 360.0f, 180.0f, 0.0f, 0.0f, 1.0f, 1.0f); }
Mesh* MakeHemiCylinder() {
  return CreateCylinderMesh(32, 0.5f, 0.5f, -0.5f, 180.0f, 90.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}
// Keeps "Model" in the table as a name like the others, while the shape itself owns no mesh.
Mesh* MakeNoMesh() { return nullptr; }

constexpr ShapeRow kShapeRows[] = {
    {"PlaneXY", "板（XY平面）", &MakePlaneXY},   {"PlaneXZ", "板（XZ平面）", &MakePlaneXZ},
    {"Box", "箱", &MakeBox},                     {"Sphere", "球", &MakeSphere},
    {"HemiSphere", "半球", &MakeHemiSphere},     {"Cylinder", "円柱", &MakeCylinder},
    {"HemiCylinder", "半円柱", &MakeHemiCylinder}, {"Model", "モデル", &MakeNoMesh},
};

// A matrix as the camera buffer holds it: its columns as the buffer's rows.
void StoreMatrix(float* out, const vmath::Matrix4& matrix) {
  // Column c, component r lands at out[c * 4 + r]: the y of column 1 goes to out[5]. The
  // destination must have room for 16 floats.
  for (int column = 0; column < 4; ++column) {
    const vmath::Vector4& c = matrix.col[column];
    out[column * 4 + 0] = c.x;
    out[column * 4 + 1] = c.y;
    out[column * 4 + 2] = c.z;
    out[column * 4 + 3] = c.w;
  }
}

// For resources that came from the resource cache, which counts their users. Objects made here
// directly go through ReleaseGraphicsResource or ReleaseAndClear instead; the two ways must not be
// mixed. Without a cache nothing is released.
void ReleaseToCache(ResourceBase* resource) {
  if (resource == nullptr) return;
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(resource);
}

}  // namespace

void Manager::InitializeRender() {
  // Without a render device (tools, data-only runs) the shapes are names alone and nothing of the
  // GPU side is made, so nothing draws and nothing logs a missing device.
  RenderDevice* device = RenderDevice::GetInstance();
  for (const ShapeRow& row : kShapeRows) RegisterShape(row.name, row.label, device != nullptr ? row.make() : nullptr);
  for (uint32_t slot = 0; slot < kCameraSlotCount; ++slot) {
    cameraSlots_[slot] = CameraSlot{};
    cameraBufferFilled_[slot] = false;
    if (device != nullptr) cameraBuffers_[slot] = device->CreateConstantBuffer(kCameraBufferSize, 1, nullptr);
  }
  if (device != nullptr) {
    LoadShaders();
    CreateTextures();
  }
  // Registered with or without a device. Without one the layer has no batch, and both FillLayers
  // and RenderLayer pass over its drawing.
  RegisterRenderLayer(0, "default");
}

// Takes over the mesh whatever the outcome: a null or already registered name releases it at once,
// so the caller must not use or release it afterwards. The first registration of a name wins.
void Manager::RegisterShape(const char* name, const char* label, Mesh* mesh) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (name == nullptr || FindShape(name) != nullptr) {
    if (mesh != nullptr) ReleaseGraphicsResource(mesh);
    return;
  }
  Shape shape;
  shape.name = name;
  shape.label = label != nullptr ? label : "";
  shape.mesh = mesh;
  // Plain part instances: effects draw shapes and models with their own material instances.
  if (mesh != nullptr) shape.meshInstance = new MeshInstance(mesh, nullptr, nullptr, 0);
  shapes_.PushBack(shape);
}

// Compares names exactly, case included. The result points into shapes_, so it must not be kept
// across FinalizeRender, which clears the array.
const Shape* Manager::FindShape(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const Shape& shape : shapes_) {
    if (std::strcmp(shape.name.CStr(), name) == 0) return &shape;
  }
  return nullptr;
}

// Builds shaderRows_ from the configured entries. An entry that fails to load is logged and leaves
// no row, so row numbers can differ from entry numbers: if entry 1 of 0, 1, 2 fails, entry 2
// becomes row 1.
void Manager::LoadShaders() {
  ResourceCache* cache = ResourceCache::GetInstance();
  for (uint32_t i = 0; i < shaderCount_; ++i) {
    const ShaderEntry& entry = shaders_[i];
    ShaderRow row;
    row.name = entry.name;
    row.kind = entry.kind;
    bool loaded = false;
    // Kinds 4 and 5 are a single compute shader; every other kind is a vertex and pixel pair.
    if (entry.kind == 4 || entry.kind == 5) {
      row.computeShader = cache != nullptr ? cache->GetComputeShader(entry.name) : nullptr;
      loaded = row.computeShader != nullptr;
      // The member is a second pointer to the row's shader and holds no reference of its own,
      // which is why FinalizeRender sets it to null without releasing it. With several entries of
      // one kind, the last one loaded is kept here.
      if (loaded) (entry.kind == 4 ? gpuPointCloudShader_ : gpuSecondComputeShader_) = row.computeShader;
    } else {
      // The pair shares the entry's name with a suffix: "spark" would load "spark_v" and
      // "spark_p".
      StaticString<64> vertexName(entry.name);
      vertexName += "_v";
      StaticString<64> pixelName(entry.name);
      pixelName += "_p";
      row.vertexShader = cache != nullptr ? cache->GetVertexShader(vertexName.CStr(), 0) : nullptr;
      row.pixelShader = cache != nullptr ? cache->GetPixelShader(pixelName.CStr()) : nullptr;
      loaded = row.vertexShader != nullptr && row.pixelShader != nullptr;
      // Half a pair is of no use to a material, so the half that did load goes back to the cache;
      // ReleaseToCache ignores the null one.
      if (!loaded) {
        ReleaseToCache(row.vertexShader);
        ReleaseToCache(row.pixelShader);
      }
    }
    if (!loaded) {
      VRX_LOG(3, "VFXのシェーダーがロードできません(%s)", entry.name);
      continue;
    }
    shaderRows_.PushBack(row);
  }
}

// Yields the row of a loaded shader; one that failed to load is as unknown as a name never
// configured. The row's position in shaderRows_ is what MaterialKey::shader refers to in
// AcquireMaterial.
const ShaderRow* Manager::FindShaderRow(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const ShaderRow& row : shaderRows_) {
    if (std::strcmp(row.name.CStr(), name) == 0) return &row;
  }
  return nullptr;
}

void Manager::CreateTextures() {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  Array<uint32_t> pixels;
  pixels.Resize(kWhiteTextureSize * kWhiteTextureSize);
  for (uint32_t& pixel : pixels) pixel = kWhitePixel;
  whiteTexture_ = device->CreateTexture2D(pixels.GetData(), kWhiteTextureSize, kWhiteTextureSize,
                                          RenderDataFormat::R8G8B8A8_UNORM, "vfx_white");
  // The array is reused with a new size; the loops below write every element, so no white pixel is
  // left over.
  pixels.Resize(kCheckerTextureSize * kCheckerTextureSize);
  for (uint32_t y = 0; y < kCheckerTextureSize; ++y) {
    for (uint32_t x = 0; x < kCheckerTextureSize; ++x) {
      // A square is light when its row and column number are both even or both odd: (0, 0) and (1,
      // 1) are light, (1, 0) and (0, 1) dark.
      const bool light = (y / kCheckerSquare) % 2 == (x / kCheckerSquare) % 2;
      pixels[y * kCheckerTextureSize + x] = light ? kCheckerLight : kCheckerDark;
    }
  }
  checkerTexture_ = device->CreateTexture2D(pixels.GetData(), kCheckerTextureSize, kCheckerTextureSize,
                                            RenderDataFormat::R8G8B8A8_UNORM, "vfx_checker");
}

// Drops the whole render side whatever reference counts remain. Holders go before what they refer
// to: a material instance before its material, a mesh instance before its mesh or model. Pointers
// got from AcquireMaterial or AcquireModel are dead afterwards; releasing one later finds no entry
// and only logs, since those methods compare the pointer without reading through it.
void Manager::FinalizeRender() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint32_t i = 0; i < renderLayerCount_; ++i) {
    ReleaseAndClear(renderLayers_[i].batch);
    renderLayers_[i] = RenderLayerInfo{};
  }
  renderLayerCount_ = 0;
  for (MaterialEntry* entry : materials_) {
    ReleaseGraphicsResource(entry->instance);
    ReleaseGraphicsResource(entry->material);
    delete entry;
  }
  materials_.Clear();
  for (ModelEntry* entry : models_) {
    ReleaseAndClear(entry->meshInstance);
    ReleaseToCache(entry->model);
    delete entry;
  }
  models_.Clear();
  for (Shape& shape : shapes_) {
    ReleaseAndClear(shape.meshInstance);
    ReleaseAndClear(shape.mesh);
  }
  shapes_.Clear();
  for (const ShaderRow& row : shaderRows_) {
    ReleaseToCache(row.vertexShader);
    ReleaseToCache(row.pixelShader);
    ReleaseToCache(row.computeShader);
  }
  shaderRows_.Clear();
  // These pointed at shaders the rows above have just given back.
  gpuPointCloudShader_ = nullptr;
  gpuSecondComputeShader_ = nullptr;
  ReleaseAndClear(whiteTexture_);
  ReleaseAndClear(checkerTexture_);
  for (uint32_t slot = 0; slot < kCameraSlotCount; ++slot) {
    ReleaseAndClear(cameraBuffers_[slot]);
    cameraBufferFilled_[slot] = false;
    cameraSlots_[slot] = CameraSlot{};
  }
}

// Material cache ----------------------------------------------------------------------------------

MaterialInstance* Manager::AcquireMaterial(const MaterialKey& key) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (MaterialEntry* entry : materials_) {
    if (entry->key == key) {
      ++entry->references;
      return entry->instance;
    }
  }
  // Sign first, then the unsigned comparison: a shader of -1 would otherwise turn into a huge
  // index. The number selects a row of shaderRows_, which holds only shaders that loaded, and
  // nothing has been allocated yet when this returns null.
  if (key.shader < 0 || static_cast<uint64_t>(key.shader) >= shaderRows_.GetCount()) return nullptr;
  const ShaderRow& row = shaderRows_[static_cast<uint64_t>(key.shader)];
  MaterialRenderState state;
  state.blendMode = static_cast<uint32_t>(key.blendMode);
  state.cullMode = static_cast<uint32_t>(key.cullMode);
  if (key.depthTest != 0) state.renderFlags |= MaterialRenderState::kDepthTest;
  if (key.depthWrite != 0) state.renderFlags |= MaterialRenderState::kDepthWrite;
  constexpr uint32_t kLinearFilter = 1;
  // Clamped so that the loop below cannot read past key.textures.
  const uint32_t textureCount = std::min(key.textureCount, MaterialKey::kTextureCount);
  const MaterialKey::TextureEntry& first = key.textures[0];
  auto* material = new Material;
  material->SetupInCode(row.vertexShader, row.pixelShader, state, first.texture, first.addressU, first.addressV,
                        kLinearFilter);
  Array<MaterialTexture>& textures = material->GetTextures();
  // SetupInCode is handed texture 0 even when the key uses none, so a key without textures has its
  // bindings emptied again.
  if (textureCount == 0) textures.Clear();
  RenderDevice* device = RenderDevice::GetInstance();
  // Starts at 1 because SetupInCode has dealt with texture 0. A key with three textures adds
  // bindings for slots 1 and 2 here.
  for (uint32_t i = 1; i < textureCount; ++i) {
    const MaterialKey::TextureEntry& source = key.textures[i];
    MaterialTexture binding;
    binding.slot = i;
    binding.addressU = source.addressU;
    binding.addressV = source.addressV;
    binding.filter = kLinearFilter;
    if (device != nullptr) {
      SamplerDesc desc;
      desc.filter = static_cast<int32_t>(kLinearFilter);
      desc.addressU = static_cast<int32_t>(source.addressU);
      desc.addressV = static_cast<int32_t>(source.addressV);
      binding.samplerState = device->CreateSamplerState(desc);
    }
    binding.texture = source.texture;
    // A null texture keeps its slot but is marked not ready, so the slots after it do not move
    // down.
    binding.ready = source.texture != nullptr;
    textures.PushBack(binding);
  }
  auto* instance = new MaterialInstance(material, false);
  // Effects draw only in the translucent sub-pass: never opaque, never into shadows.
  instance->SetSubPassMask((instance->GetSubPassMask() & ~(MaterialInstance::kSubPassOpaque |
                                                             MaterialInstance::kSubPassShadow)) |
                           MaterialInstance::kSubPassTransparent);
  auto* entry = new MaterialEntry;
  entry->key = key;
  entry->material = material;
  entry->instance = instance;
  // The caller's own reference. The cache adds none for itself, so the entry goes with the last
  // user.
  entry->references = 1;
  materials_.PushBack(entry);
  return instance;
}

// Undoes one AcquireMaterial. With two users the first call takes the count from 2 to 1 and
// returns; the second reaches 0 and frees the entry. ReplaceEmitterTexture also passes its
// override instances through here.
void Manager::ReleaseMaterial(MaterialInstance* instance) {
  if (instance == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (MaterialEntry** it = materials_.begin(); it != materials_.end(); ++it) {
    MaterialEntry* entry = *it;
    if (entry->instance != instance) continue;
    if (--entry->references > 0) return;
    // Erasing may move the entries behind it and leaves the iterator unusable, so the work goes on
    // with the saved entry pointer and ends with a return.
    materials_.Erase(it);
    ReleaseGraphicsResource(entry->instance);
    ReleaseGraphicsResource(entry->material);
    delete entry;
    return;
  }
  VRX_LOG(2, "vfx::Manager: a material instance the cache does not hold was released");
}

// Model cache -------------------------------------------------------------------------------------

Model* Manager::AcquireModel(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    for (ModelEntry* entry : models_) {
      if (std::strcmp(entry->path.CStr(), path) == 0) {
        ++entry->references;
        return entry->model;
      }
    }
  }
  // Loaded outside the lock: a model load can take long and the render thread needs the lock.
  ResourceCache* cache = ResourceCache::GetInstance();
  Model* model = cache != nullptr ? cache->LoadModel(path, 0) : nullptr;
  if (model == nullptr) return nullptr;
  if (model->GetMeshes().IsEmpty()) {
    VRX_LOG(2, "vfx::Manager: model %s has no mesh", path);
    // The cache cannot be null here, since the model came from it. The load's reference is given
    // back because no entry will hold it.
    cache->Release(model);
    return nullptr;
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Another thread may have stored the same path while this one loaded: its entry takes the
  // reference and this load goes back, so one path never has two entries.
  for (ModelEntry* entry : models_) {
    if (std::strcmp(entry->path.CStr(), path) == 0) {
      ++entry->references;
      cache->Release(model);
      return entry->model;
    }
  }
  auto* entry = new ModelEntry;
  entry->path = path;
  entry->model = model;
  // Only the model's first mesh gets an instance, which is why an empty mesh list was refused
  // above.
  entry->meshInstance = new MeshInstance(model->GetMeshes()[0], nullptr, nullptr, 0);
  entry->references = 1;
  models_.PushBack(entry);
  return model;
}

// Adds no reference: the mesh instance belongs to the cache entry and lives only as long as it, so
// the caller must hold the model through AcquireModel while using the result.
MeshInstance* Manager::FindModelMeshInstance(const Model* model) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (const ModelEntry* entry : models_) {
    if (entry->model == model) return entry->meshInstance;
  }
  return nullptr;
}

// Counts the references of this cache, not those of the resource cache. A null or unknown path
// gives 0, and a listed entry at least 1, because ReleaseModel removes it on reaching 0.
int32_t Manager::GetModelReferences(const char* path) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (const ModelEntry* entry : models_) {
    if (path != nullptr && std::strcmp(entry->path.CStr(), path) == 0) return entry->references;
  }
  return 0;
}

// Undoes one AcquireModel, matching by pointer rather than by path. Until the last reference goes,
// only the count changes.
void Manager::ReleaseModel(Model* model) {
  if (model == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (ModelEntry** it = models_.begin(); it != models_.end(); ++it) {
    ModelEntry* entry = *it;
    if (entry->model != model) continue;
    if (--entry->references > 0) return;
    models_.Erase(it);
    ReleaseToCache(entry->model);
    ReleaseAndClear(entry->meshInstance);
    delete entry;
    return;
  }
  VRX_LOG(2, "vfx::Manager: a model the cache does not hold was released");
}

// Cameras -----------------------------------------------------------------------------------------

bool Manager::SetCamera(uint32_t slot, Camera* camera) {
  if (slot >= kCameraSlotCount) return false;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  cameraSlots_[slot].world.camera = camera;
  return true;
}

// Brings the derived matrices of every slot with a camera up to date. It must run before
// WriteCameraBuffer, which reads the inverses and the screen camera made here.
void Manager::UpdateCameras() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint32_t slot = 0; slot < kCameraSlotCount; ++slot) {
    CameraSlot& view = cameraSlots_[slot];
    const Camera* source = view.world.camera;
    if (source == nullptr) continue;
    // Compared bit for bit: the same matrices give the same inverses.
    CameraView& world = view.world;
    // A copy of the matrix last inverted is kept beside its inverse. View and projection are
    // checked apart, so a camera that moves with a fixed lens has only its view inverted again.
    if (!world.inverted || std::memcmp(&world.invertedView, &source->view, sizeof world.invertedView) != 0) {
      world.invertedView = source->view;
      world.cameraToWorld = InverseOrTranslation(source->view);
    }
    if (!world.inverted ||
        std::memcmp(&world.invertedProjection, &source->projection, sizeof world.invertedProjection) != 0) {
      world.invertedProjection = source->projection;
      world.inverseProjection = InverseOrTranslation(source->projection);
    }
    // Set only after both tests, since each of them reads it: on the first pass neither copy holds
    // anything to compare with.
    world.inverted = true;
    // The screen camera follows nothing of the world camera but its aspect: its matrices and
    // their inverses are made again only when that changes.
    Camera& screen = screenCameras_[slot];
    // The pointer test covers a slot whose screen camera has not been made yet, when an equal
    // aspect would prove nothing.
    if (view.screen.camera == &screen && screen.aspect == source->aspect) continue;
    screen.aspect = source->aspect;
    screen.fov = kScreenFov;
    screen.nearClip = kScreenNear;
    screen.farClip = kScreenFar;
    screen.eye = vmath::Vector3(0.0f, 0.0f, kScreenEyeZ);
    screen.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
    // Builds the matrices from the fields set above, so it must come before the inverses below are
    // taken from them.
    screen.Update();
    view.screen.camera = &screen;
    view.screen.cameraToWorld = InverseOrTranslation(screen.view);
    view.screen.inverseProjection = InverseOrTranslation(screen.projection);
  }
}

// Gathers the slot's constants in a local array, then uploads them only if they differ from the
// last upload. The order of the values is the layout the shaders read, so a change here needs the
// same change there. It does nothing until UpdateCameras has filled the slot.
void Manager::WriteCameraBuffer(Renderer* renderer, uint32_t slot) {
  const CameraSlot& view = cameraSlots_[slot];
  ConstantBuffer* buffer = cameraBuffers_[slot];
  if (buffer == nullptr || view.world.camera == nullptr || view.screen.camera == nullptr) return;
  const Camera& world = *view.world.camera;
  const Camera& screen = *view.screen.camera;
  float values[kCameraBufferFloats];
  // Seven matrices of 16 floats fill 0 to 111, and four single values follow at 112 to 115, 116
  // floats in all.
  StoreMatrix(values + 0, world.viewProjection);
  StoreMatrix(values + 16, screen.viewProjection);
  StoreMatrix(values + 32, world.view);
  StoreMatrix(values + 48, screen.view);
  StoreMatrix(values + 64, view.world.cameraToWorld);
  StoreMatrix(values + 80, view.world.inverseProjection);
  StoreMatrix(values + 96, extraMatrix);
  // The size of one pixel as a fraction of the target: a width of 1280 gives 0.00078125. A size of
  // 0 gives 0 rather than a division by zero.
  values[112] = renderWidth != 0 ? 1.0f / static_cast<float>(renderWidth) : 0.0f;
  values[113] = renderHeight != 0 ? 1.0f / static_cast<float>(renderHeight) : 0.0f;
  values[114] = renderScaleX;
  values[115] = renderScaleY;
  // A buffer keeps what it was last given until it is mapped again: a camera that holds still
  // leaves it alone.
  float* filled = cameraBufferContents_[slot];
  if (cameraBufferFilled_[slot] && std::memcmp(filled, values, sizeof values) == 0) return;
  auto* out = static_cast<float*>(buffer->Map(renderer));
  // The remembered contents are left as they were, so the next call with these values tries the
  // upload again.
  if (out == nullptr) return;
  std::memcpy(out, values, sizeof values);
  buffer->Unmap(renderer);
  std::memcpy(filled, values, sizeof values);
  cameraBufferFilled_[slot] = true;
}

// Render layers -----------------------------------------------------------------------------------

bool Manager::RegisterRenderLayer(int32_t id, const char* label) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (FindRenderLayer(id) != nullptr || renderLayerCount_ >= kMaxRenderLayers) {
    VRX_LOG(3, "vfx::Manager: render layer %d refused (taken id or full table)", id);
    return false;
  }
  const uint32_t row = renderLayerCount_++;
  RenderLayerInfo& layer = renderLayers_[row];
  layer = RenderLayerInfo{};
  layer.id = id;
  layer.label = label != nullptr ? label : "";
  // Without a device the layer exists with its label and opacity but no batch.
  if (RenderDevice::GetInstance() != nullptr) {
    layer.batch = new MeshBatch;
    layer.batch->Initialize(capacities_[kCapacityParticles], 0, kLayerInstanceStride);
    layer.batch->SetInstanceSlots(static_cast<int32_t>(kLayerPixelInstanceRegister), -1, -1);
  }
  // Registering ids 0, 20 and 10 gives rows 0, 1 and 2, and the index then reads (0, row 0), (10,
  // row 2), (20, row 1).
  layerIndex_[row] = LayerIndex{id, row};
  std::sort(layerIndex_, layerIndex_ + renderLayerCount_,
            [](const LayerIndex& a, const LayerIndex& b) { return a.id < b.id; });
  return true;
}

RenderLayerInfo* Manager::FindRenderLayer(int32_t id) {
  return const_cast<RenderLayerInfo*>(static_cast<const Manager*>(this)->FindRenderLayer(id));
}

// A binary search, which depends on RegisterRenderLayer keeping the index sorted. It finds the
// first id not below the one asked for, which need not be equal: with 0, 10 and 20 registered, 15
// stops at 20 and gives null.
const RenderLayerInfo* Manager::FindRenderLayer(int32_t id) const {
  const LayerIndex* end = layerIndex_ + renderLayerCount_;
  const LayerIndex* found =
      std::lower_bound(layerIndex_, end, id, [](const LayerIndex& entry, int32_t value) { return entry.id < value; });
  return found != end && found->id == id ? &renderLayers_[found->row] : nullptr;
}

// Rebuilds each layer's draw list for the frame. Update calls it with the lock held and after
// UpdateCameras, so the cameras are current.
void Manager::FillLayers(Renderer* renderer) {
  for (uint32_t i = 0; i < renderLayerCount_; ++i) {
    RenderLayerInfo& layer = renderLayers_[i];
    // RenderLayer tests this copy, so a change of opacity after the preparation does not affect
    // whether the prepared frame is drawn.
    layer.preparedOpacity = layer.opacity.current;
    if (layer.batch == nullptr) continue;
    // Cleared before the camera is checked: a layer that has lost its camera ends up with an empty
    // batch instead of repeating its last frame.
    layer.batch->Clear();
    // A negative slot turns into a large unsigned number, so the single comparison below rejects
    // it as well as one that is too high.
    const uint32_t slot = static_cast<uint32_t>(layer.cameraSlot);
    const Camera* camera = slot < kCameraSlotCount ? cameraSlots_[slot].world.camera : nullptr;
    if (camera == nullptr) continue;
    // Every instance is offered to every layer; the id passed along lets it add only what belongs
    // there.
    for (Instance* instance : instances_) instance->AddToRenderLayer(layer.batch, layer.id);
    layer.batch->BuildDrawListForCamera(*camera, nullptr, 0, true);
    layer.batch->SortDrawList();
    // Uploads after sorting, so the buffer has the final order. Without a renderer the list is
    // still built, but nothing reaches the GPU.
    if (renderer != nullptr) layer.batch->UpdateGPUBuffer(renderer);
  }
}

// The frame's preparation, to run before RenderLayer. The order matters: instances let go of
// released data, then the queued emitter instances are destroyed, and only then is the data itself
// deleted. The camera buffers and layers follow, and the GPU particles come last.
void Manager::Update(Renderer* renderer) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Before the data goes: instances of released data let go of their emitter instances.
  for (Instance* instance : instances_) {
    if ((instance->stateFlags & kInstanceDataReleased) != 0) instance->DetachData();
  }
  // Also takes in the emitter instances queued by the DetachData calls just above, so they are
  // gone before their data is.
  DestroyReleasedEmitterInstances();
  FlushReleasedData();
  // Last frame's trail draws go back, drawn or not, before UpdateTrails hands out this frame's.
  // Every one handed out sits in an emitter instance's list: with none out, no list holds any.
  if (gpuParticles_.GetTrailDrawArgsInUse() != 0) {
    for (Instance* instance : instances_) {
      for (EmitterInstance* emitter : instance->activeEmitters) {
        if (!emitter->trailDrawArgs.IsEmpty()) emitter->ReleaseTrailDrawArgs(this);
      }
    }
  }
  UpdateCameras();
  // A slot without a camera is skipped and its buffer keeps the last contents.
  for (uint32_t slot = 0; slot < kCameraSlotCount; ++slot) {
    if (cameraSlots_[slot].world.camera != nullptr) WriteCameraBuffer(renderer, slot);
  }
  FillLayers(renderer);
  gpuParticles_.PrepareFrame(renderer, *this);
  gpuParticles_.UpdateTrails(renderer);
  gpuParticles_.RecycleEmitterInstanceWorks(false);
  gpuParticles_.ClearDispatched();
}

// Draws what the last Update prepared for the layer and changes none of its data. An unknown id, a
// layer without a batch and an opacity of 0 return before any binding is touched.
void Manager::RenderLayer(Renderer* renderer, int32_t layerId) {
  if (renderer == nullptr) return;
  const RenderLayerInfo* layer = FindRenderLayer(layerId);
  // Written as a negated comparison so that a NaN opacity is turned away too.
  if (layer == nullptr || layer->batch == nullptr || !(layer->preparedOpacity > 0.0f)) return;
  const uint32_t slot = static_cast<uint32_t>(layer->cameraSlot);
  ConstantBuffer* cameraBuffer = slot < kCameraSlotCount ? cameraBuffers_[slot] : nullptr;
  // A batch without draws leaves only the bindings behind: the scene textures' registers empty,
  // their samplers and the camera constants set. The textures bound just to be unbound again are
  // skipped, and the states need no restoring.
  if (layer->batch->IsDirty() || layer->batch->GetDrawCalls().IsEmpty()) {
    for (uint32_t i = 0; i < kSceneTextureCount; ++i) {
      renderer->SetPSResource(kSceneTextureRegister + i, static_cast<Texture*>(nullptr));
      renderer->SetPSSampler(kSceneTextureRegister + i, sceneSamplers[i]);
    }
    renderer->SetVSConstantBuffer(kCameraConstantRegister, cameraBuffer);
    renderer->SetPSConstantBuffer(kCameraConstantRegister, cameraBuffer);
    return;
  }
  // Saved because the draw changes them, and put back at the end so that whatever is drawn next
  // finds the states it had set.
  const uint32_t blend = renderer->GetBlendState();
  const uint32_t rasterizer = renderer->GetRasterizerState();
  const uint32_t depthStencil = renderer->GetDepthStencilState();
  for (uint32_t i = 0; i < kSceneTextureCount; ++i) {
    // A scene texture that is not set is replaced by the white one, so a shader reading it gets 1
    // in every channel.
    renderer->SetPSResource(kSceneTextureRegister + i, sceneTextures[i] != nullptr ? sceneTextures[i] : whiteTexture_);
    renderer->SetPSSampler(kSceneTextureRegister + i, sceneSamplers[i]);
  }
  renderer->SetVSConstantBuffer(kCameraConstantRegister, cameraBuffer);
  renderer->SetPSConstantBuffer(kCameraConstantRegister, cameraBuffer);
  MeshDrawContext context;
  context.renderer = renderer;
  context.pass = Material::kEntryTransparent;
  context.subPass = 1;
  layer->batch->Draw(context, 0, kLayerInstanceRegister, kLayerDrawConstantRegister);
  // Empties the registers again, leaving the same bindings as the path without draws: a scene
  // texture no longer bound for reading can be used as a render target afterwards.
  for (uint32_t i = 0; i < kSceneTextureCount; ++i) {
    renderer->SetPSResource(kSceneTextureRegister + i, static_cast<Texture*>(nullptr));
  }
  renderer->SetBlendState(blend);
  renderer->SetRasterizerState(rasterizer);
  renderer->SetDepthStencilState(depthStencil);
}

}  // namespace vrx::vfx
