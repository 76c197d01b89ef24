// The effect manager's render side over the stand-in device: the screen quad, the white and
// checker textures, the shader list, the material and model caches, the camera buffers and the
// render layers.
#include "core/vfx/vfx_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "core/vfx/vfx_render_types.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_resource.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace vfx_manager_render_test {

namespace d3d = plat::d3d11;
namespace mdl = tools::model;

// Ends at the opening parenthesis, so a test can append a shader name and ")" or count the message
// whatever the name is.
constexpr const char kMissingMessage[] = "VFXのシェーダーがロードできません(";

std::vector<float> BufferFloats(d3d::Buffer* buffer, uint32_t count) {
  std::vector<float> floats(count);
  std::memcpy(floats.data(), buffer->GetSubresourceData(0), count * sizeof(float));
  return floats;
}

// Works only for formats of 4 bytes a pixel. Rows are stepped by the row pitch and not by width *
// 4, because a row may be padded: pixel (31, 255) lies at 255 * rowPitch + 124.
uint32_t Pixel(vrx::Texture* texture, uint32_t x, uint32_t y) {
  auto* resource = static_cast<vrx::TextureDX11*>(texture)->GetResource();
  const d3d::SubresourceLayout& layout = resource->GetSubresourceLayout(0);
  uint32_t pixel = 0;
  std::memcpy(&pixel, resource->GetSubresourceData(0) + y * layout.rowPitch + x * 4, sizeof pixel);
  return pixel;
}

d3d::SubresourceLayout Layout(vrx::Texture* texture) {
  return static_cast<vrx::TextureDX11*>(texture)->GetResource()->GetSubresourceLayout(0);
}

class VfxRenderTest : public mesh_test::MeshFixture {
 protected:
  void TearDown() override {
    // The manager was set up last, on top of what the base fixture provides, so it is taken down
    // first.
    manager_.Finalize();
    MeshFixture::TearDown();
  }

  // Writes the files a shader entry is loaded from: "vfx_a" gives vfx_a_v.fxo and vfx_a_p.fxo.
  // Without the pixel half the pair is incomplete and the entry cannot load. Call it before Start,
  // since Initialize is what loads the shaders.
  static void WritePair(const std::string& name, bool withPixel) {
    mesh_test::dxbc::ShaderDescription vertex = mesh_test::VertexShaderWith({{"POSITION", 0}});
    vertex.name = name + "_v";
    WriteFile("asset/dx11/shader/" + vertex.name + ".fxo", mesh_test::dxbc::WriteContainer(vertex));
    if (!withPixel) return;
    mesh_test::dxbc::ShaderDescription pixel = mesh_test::ShaderOf(mesh_test::dxbc::Stage::Pixel);
    pixel.name = name + "_p";
    WriteFile("asset/dx11/shader/" + pixel.name + ".fxo", mesh_test::dxbc::WriteContainer(pixel));
  }

  // A compute shader is a single file under the entry's plain name, without the _v or _p ending of
  // a pair.
  static void WriteCompute(const std::string& name) {
    mesh_test::dxbc::ShaderDescription compute = mesh_test::ShaderOf(mesh_test::dxbc::Stage::Compute);
    compute.name = name;
    WriteFile("asset/dx11/shader/" + name + ".fxo", mesh_test::dxbc::WriteContainer(compute));
  }

  // The manager with the given shaders configured.
  void Start(const std::vector<vrx::vfx::ShaderEntry>& shaders) {
    // Initialize gets a pointer to the entries, so they are copied into the fixture instead of
    // being left in the caller's temporary list.
    shaders_ = shaders;
    vrx::vfx::InitParam param;
    param.shaders = shaders_.data();
    param.shaderCount = static_cast<uint32_t>(shaders_.size());
    param.capacities[vrx::vfx::Manager::kCapacityParticles] = 64;
    ASSERT_TRUE(manager_.Initialize(param));
  }

  // Two shader pairs, "vfx_a" and "vfx_b".
  void StartWithTwoShaders() {
    WritePair("vfx_a", true);
    WritePair("vfx_b", true);
    Start({{"vfx_a", 0}, {"vfx_b", 0}});
  }

  // How often the immediate context mapped the buffer since the last ClearLog.
  uint32_t MapsOf(const d3d::Buffer* buffer) const {
    uint32_t maps = 0;
    // The mapped buffer is the first object of a Map entry, so maps of other buffers in the same
    // log add nothing.
    for (const d3d::LogEntry* entry : Logged(d3d::Command::Map)) maps += entry->objects[0] == buffer ? 1 : 0;
    return maps;
  }

  // Declared before manager_ and therefore destroyed after it, which keeps the array given to
  // Initialize alive for the manager's whole life.
  std::vector<vrx::vfx::ShaderEntry> shaders_;
  vrx::vfx::Manager manager_;
};

TEST_F(VfxRenderTest, TheScreenQuadIsRewrittenForAPartlyUsedSource) {
  vrx::VertexBuffer* quad = vrx::CreateFullScreenQuad();
  ASSERT_NE(quad, nullptr);
  d3d::Buffer* buffer = static_cast<vrx::VertexBufferDX11*>(quad)->GetObjects().buffer;
  // Four vertices of x, y, u, v in the order top right, top left, bottom right, bottom left. v
  // runs downwards, so y = 1 goes with v = 0 and y = -1 with v = 1.
  EXPECT_EQ(BufferFloats(buffer, 16), (std::vector<float>{1, 1, 1, 0, -1, 1, 0, 0, 1, -1, 1, 1, -1, -1, 0, 1}));
  context_->ClearLog();
  vrx::SetFullScreenQuadScale(quad, renderer_, 0.5f, 0.5f);
  // One map rewrites all four vertices. Only the texture coordinates are scaled: the bottom right
  // goes from (1, 1) to (0.5, 0.5), while zeros stay zero and the positions still cover the
  // screen.
  EXPECT_EQ(Logged(d3d::Command::Map).size(), 1u);
  EXPECT_EQ(BufferFloats(buffer, 16),
            (std::vector<float>{1, 1, 0.5f, 0, -1, 1, 0, 0, 1, -1, 0.5f, 0.5f, -1, -1, 0, 0.5f}));
  // The quad was made by this test and not by the manager, so Finalize would not release it.
  vrx::ReleaseGraphicsResource(quad);
}

TEST_F(VfxRenderTest, InitializeMakesTheShapesAndTheWhiteAndCheckerTextures) {
  StartWithTwoShaders();
  // The order matters, as the loop below compares these names by index.
  const char* names[] = {"PlaneXY", "PlaneXZ", "Box", "Sphere", "HemiSphere", "Cylinder", "HemiCylinder", "Model"};
  ASSERT_EQ(manager_.GetShapeCount(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    const vrx::vfx::Shape& shape = manager_.GetShapeAt(i);
    EXPECT_STREQ(shape.name.CStr(), names[i]);
    // The last entry, "Model", is a shape by name only and has neither a mesh nor a mesh instance
    // of its own.
    EXPECT_EQ(shape.mesh != nullptr, i != 7) << names[i];
    EXPECT_EQ(shape.meshInstance != nullptr, i != 7) << names[i];
  }
  EXPECT_STREQ(manager_.FindShape("HemiCylinder")->label.CStr(), "半円柱");
  vrx::Texture* white = manager_.GetWhiteTexture();
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(Layout(white).width, 32u);
  EXPECT_EQ(Layout(white).height, 32u);
  // A step of 31 visits 0 and 31 only, which gives the four corners of the 32 by 32 texture.
  for (uint32_t y = 0; y < 32; y += 31) {
    for (uint32_t x = 0; x < 32; x += 31) EXPECT_EQ(Pixel(white, x, y), 0xFFFFFFFFu);
  }
  vrx::Texture* checker = manager_.GetCheckerTexture();
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(Layout(checker).width, 256u);
  // The squares are 32 pixels wide, and the lighter grey falls where x / 32 + y / 32 is even.
  // Pixel (32, 32) gives 1 + 1 = 2 and is light; (31, 255) gives 0 + 7 = 7 and is dark.
  EXPECT_EQ(Pixel(checker, 0, 0), 0xFF878787u);
  EXPECT_EQ(Pixel(checker, 32, 0), 0xFF6F6F6Fu);
  EXPECT_EQ(Pixel(checker, 0, 32), 0xFF6F6F6Fu);
  EXPECT_EQ(Pixel(checker, 32, 32), 0xFF878787u);
  EXPECT_EQ(Pixel(checker, 31, 255), 0xFF6F6F6Fu);
}

TEST_F(VfxRenderTest, AShaderThatDoesNotLoadIsReportedOnceAndLeftOut) {
  WritePair("vfx_a", true);
  WritePair("vfx_half", false);
  WritePair("vfx_c", true);
  WriteCompute("vfx_points");
  capture_.Clear();
  // The second entry has a vertex shader file but no pixel shader file, so it is the one that must
  // fail; the others have what they need.
  Start({{"vfx_a", 0}, {"vfx_half", 0}, {"vfx_c", 2}, {"vfx_points", 4}});
  const std::string log = capture_.Debugger();
  EXPECT_NE(log.find(std::string(kMissingMessage) + "vfx_half)"), std::string::npos);
  // The message was found just above, so equal first and last positions mean that it occurs
  // exactly once.
  EXPECT_EQ(log.find(kMissingMessage), log.rfind(kMissingMessage));
  // Four entries leave three rows. The rows close up over the failed one, so a row index is not an
  // entry index: "vfx_c" is entry 2 but row 1.
  ASSERT_EQ(manager_.GetShaderRowCount(), 3u);
  EXPECT_STREQ(manager_.GetShaderRow(0).name.CStr(), "vfx_a");
  EXPECT_STREQ(manager_.GetShaderRow(1).name.CStr(), "vfx_c");
  EXPECT_EQ(manager_.GetShaderRow(1).kind, 2);
  EXPECT_STREQ(manager_.GetShaderRow(2).name.CStr(), "vfx_points");
  EXPECT_NE(manager_.GetShaderRow(2).computeShader, nullptr);
  // The row that got a compute shader is also the source of the point cloud shader; no separate
  // load happens for it.
  EXPECT_EQ(manager_.GetGpuPointCloudShader(), manager_.GetShaderRow(2).computeShader);
  EXPECT_EQ(manager_.FindShaderRow("vfx_half"), nullptr);
}

TEST_F(VfxRenderTest, EqualKeysShareOneMaterialInstanceUntilBothAreReleased) {
  StartWithTwoShaders();
  vrx::vfx::MaterialKey key;
  // An index into the loaded rows, as the pixel shader check below confirms with GetShaderRow(1).
  key.shader = 1;
  key.blendMode = 2;
  key.cullMode = 1;
  key.depthTest = 1;
  // Slot 1 lies inside the count but stays without a texture. The material instance still gets
  // three texture slots, so slot 2 keeps its place.
  key.textureCount = 3;
  key.textures[0].texture = manager_.GetCheckerTexture();
  key.textures[2].texture = manager_.GetWhiteTexture();
  vrx::MaterialInstance* first = manager_.AcquireMaterial(key);
  ASSERT_NE(first, nullptr);
  // An equal key returns the same pointer and adds a reference, which is why first needs two
  // releases below.
  EXPECT_EQ(manager_.AcquireMaterial(key), first);
  // Only the low three sub-pass bits are compared; with this blend mode the transparent one alone
  // is set among them.
  EXPECT_EQ(first->GetSubPassMask() & 0x7u, vrx::MaterialInstance::kSubPassTransparent);
  EXPECT_EQ(first->GetMaterial()->GetPixelShader(vrx::Material::kEntryTransparent),
            manager_.GetShaderRow(1).pixelShader);
  EXPECT_EQ(first->GetTextures().GetCount(), 3u);
  vrx::vfx::MaterialKey other = key;
  // The textures are the same and only one address mode differs, yet that is enough for a separate
  // instance, since sampler settings are part of the key.
  other.textures[2].addressV = 2;
  vrx::MaterialInstance* second = manager_.AcquireMaterial(other);
  EXPECT_NE(second, first);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 2u);
  // One of two references goes, so both entries stay in the cache; the next release removes the
  // first entry.
  manager_.ReleaseMaterial(first);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 2u);
  manager_.ReleaseMaterial(first);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 1u);
  // A pointer the cache no longer holds is only reported.
  capture_.Clear();
  manager_.ReleaseMaterial(first);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 1u);
  EXPECT_NE(capture_.Debugger().find("does not hold"), std::string::npos);
  // Acquired once, so a single release empties the cache. The refused release above did not touch
  // this entry.
  manager_.ReleaseMaterial(second);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 0u);
}

TEST_F(VfxRenderTest, WithoutALoadedShaderNoMaterialIsMade) {
  // No file exists for this name. Initialize still succeeds, as Start asserts, and simply leaves
  // the shader list empty.
  Start({{"vfx_nowhere", 0}});
  EXPECT_EQ(manager_.GetShaderRowCount(), 0u);
  EXPECT_EQ(manager_.AcquireMaterial(vrx::vfx::MaterialKey{}), nullptr);
  // The refused request must not leave an empty entry behind.
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 0u);
}

TEST_F(VfxRenderTest, ASlotWithASourceCameraFillsItsBufferAndOthersStayUnmapped) {
  StartWithTwoShaders();
  // These four values come back as the last four floats of the buffer: one over the width, one
  // over the height, then the two scales as given.
  manager_.SetRenderSize(1280, 720, 0.75f, 0.5f);
  vrx::Camera camera;
  camera.eye = vmath::Vector3(1.0f, 2.0f, 3.0f);
  camera.aspect = 2.0f;
  // The camera's matrices follow its fields only after its own Update, so this has to run before
  // the manager reads the camera.
  camera.Update();
  ASSERT_TRUE(manager_.SetCamera(3, &camera));
  context_->ClearLog();
  manager_.Update(renderer_);
  d3d::Buffer* three = static_cast<vrx::ConstantBufferDX11*>(manager_.GetCameraBuffer(3))->GetBuffer();
  d3d::Buffer* four = static_cast<vrx::ConstantBufferDX11*>(manager_.GetCameraBuffer(4))->GetBuffer();
  // 464 bytes are 116 floats, so the reads below cover the whole buffer: seven matrices of 16
  // floats, then four single values from index 112 on.
  EXPECT_EQ(three->GetByteWidth(), 464u);
  EXPECT_EQ(MapsOf(three), 1u);
  // Slot 4 was given no camera, so its buffer exists but is not written.
  EXPECT_EQ(MapsOf(four), 0u);
  const std::vector<float> floats = BufferFloats(three, 116);
  EXPECT_FLOAT_EQ(floats[112], 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(floats[113], 1.0f / 720.0f);
  EXPECT_FLOAT_EQ(floats[114], 0.75f);
  EXPECT_FLOAT_EQ(floats[115], 0.5f);
  // The world view's matrix as its columns, and the extra matrix is identity.
  EXPECT_FLOAT_EQ(floats[32 + 12], camera.view.col[3].x);
  EXPECT_FLOAT_EQ(floats[96], 1.0f);
  EXPECT_FLOAT_EQ(floats[97], 0.0f);
  // Held by reference, so the checks after later updates read the slot's new values through the
  // same name.
  const vrx::vfx::CameraSlot& slot = manager_.GetCameraSlot(3);
  // The screen view has a camera of its own. It takes over the aspect of 2 from the source camera,
  // but its eye stands at a different distance.
  ASSERT_NE(slot.screen.camera, nullptr);
  EXPECT_FLOAT_EQ(slot.screen.camera->eye.z, 2.7474775f);
  EXPECT_FLOAT_EQ(slot.screen.camera->aspect, 2.0f);
  // The last column of the camera-to-world matrix is the eye position, so its z is the 3 set
  // above.
  EXPECT_FLOAT_EQ(slot.world.cameraToWorld.col[3].z, 3.0f);
  EXPECT_EQ(manager_.GetCameraSlot(4).screen.camera, nullptr);

  // The world camera moves and its aspect changes: both views follow on the next update.
  const vmath::Matrix4 wideProjection = slot.screen.camera->projection;
  camera.eye = vmath::Vector3(1.0f, 2.0f, 5.0f);
  camera.aspect = 1.0f;
  camera.Update();
  manager_.Update(renderer_);
  EXPECT_FLOAT_EQ(slot.world.cameraToWorld.col[3].z, 5.0f);
  // The x scale stands alone on the projection's diagonal, so its inverse is simply the
  // reciprocal.
  EXPECT_FLOAT_EQ(slot.world.inverseProjection.col[0].x, 1.0f / camera.projection.col[0].x);
  EXPECT_FLOAT_EQ(slot.screen.camera->aspect, 1.0f);
  // The aspect went from 2 to 1, so a screen projection still equal to the saved one would be
  // stale.
  EXPECT_NE(slot.screen.camera->projection.col[0].x, wideProjection.col[0].x);
  EXPECT_FLOAT_EQ(slot.screen.inverseProjection.col[0].x, 1.0f / slot.screen.camera->projection.col[0].x);
  // Index 32 starts the third matrix and each column takes four floats, so 32 + 12 is the x of its
  // fourth column.
  EXPECT_EQ(BufferFloats(three, 116)[32 + 12], camera.view.col[3].x);

  // The buffer keeps what it holds while nothing of it changes; a change of the render size or
  // of the camera writes it again.
  context_->ClearLog();
  manager_.Update(renderer_);
  EXPECT_EQ(MapsOf(three), 0u);
  // Only the width changes, and that alone must cause a write.
  manager_.SetRenderSize(640, 720, 0.75f, 0.5f);
  manager_.Update(renderer_);
  EXPECT_EQ(MapsOf(three), 1u);
  EXPECT_FLOAT_EQ(BufferFloats(three, 116)[112], 1.0f / 640.0f);
  camera.eye = vmath::Vector3(1.0f, 3.0f, 5.0f);
  camera.Update();
  manager_.Update(renderer_);
  // The log was not cleared in between, so the 2 is one map for the new width and one for the
  // moved camera.
  EXPECT_EQ(MapsOf(three), 2u);
  // Only the eye's y moved, so the check looks at index 13, the y of the fourth column.
  EXPECT_EQ(BufferFloats(three, 116)[32 + 13], camera.view.col[3].y);
}

TEST_F(VfxRenderTest, LayersAreFoundByIdAndAnUnknownIdDrawsAndRestoresNothing) {
  StartWithTwoShaders();
  // Registered out of order on purpose of the lookup: finding a layer must not depend on the order
  // of registration.
  for (int32_t id : {25, 5, 20}) EXPECT_TRUE(manager_.RegisterRenderLayer(id, "layer"));
  // Id 0 was not registered above; the manager brings that layer itself, with the same starting
  // values as the others.
  for (int32_t id : {0, 5, 20, 25}) {
    const vrx::vfx::RenderLayerInfo* layer = manager_.FindRenderLayer(id);
    ASSERT_NE(layer, nullptr) << id;
    EXPECT_EQ(layer->id, id);
    EXPECT_NE(layer->batch, nullptr);
    EXPECT_EQ(layer->cameraSlot, 0);
    EXPECT_FLOAT_EQ(layer->opacity.current, 1.0f);
  }
  // 7 falls between two registered ids and 30 lies past the last one, so a lookup that settles for
  // a neighbour would fail here.
  EXPECT_EQ(manager_.FindRenderLayer(7), nullptr);
  EXPECT_EQ(manager_.FindRenderLayer(30), nullptr);
  context_->ClearLog();
  manager_.RenderLayer(renderer_, 7);
  // An unknown id must return before any device call, including those that would restore state.
  EXPECT_TRUE(context_->GetLog().empty());
}

// Drawn whole by a layer's batch: notes the pixel views of the scene texture registers (5 to 8)
// its draw sees.
class SceneTextureProbe : public vrx::MeshBatchRendererInterface {
 public:
  explicit SceneTextureProbe(d3d::DeviceContext* context) : context_(context) {}
  float GetSortDepth() override { return 0.0f; }
  void UpdateSortDepth(const vrx::Camera&) override {}
  // There are no bounds to give, which fits with IsCullEnabled returning false.
  const vrx::BoundingBox* GetBounds() override { return nullptr; }
  bool GetShadowBounds(vrx::BoundingBox*) override { return false; }
  bool IsCullEnabled() override { return false; }
  // Enabled in a single sub-pass, so one drawn layer raises the draw count by exactly one.
  bool IsPassEnabled(uint32_t subPass) override { return subPass == 1; }
  void UpdateGPUBuffer(vrx::Renderer*) override {}
  void Draw(vrx::MeshDrawContext&, uint32_t, uint32_t, uint32_t) override {
    // Keeps only the latest draw, so seen holds four entries however often the probe is drawn.
    seen.clear();
    const auto& views = context_->GetBoundState().stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].resources;
    for (uint32_t reg = 5; reg <= 8; ++reg) {
      const d3d::ShaderResourceView* view = views[reg];
      // An unbound register is recorded as null rather than skipped, which keeps seen[0] at
      // register 5 and seen[3] at register 8.
      seen.push_back(view != nullptr ? view->PeekResource() : nullptr);
    }
    ++draws;
  }

  std::vector<const d3d::Resource*> seen;
  int draws = 0;

 private:
  // Borrowed from the fixture; the context must outlive the probe.
  d3d::DeviceContext* context_;
};

// The layer's batch with `drawable` as its one draw, as the render preparation would leave it.
void FillWith(vrx::vfx::Manager& manager, vrx::Renderer* renderer, int32_t layerId, const vrx::Camera& camera,
              vrx::MeshBatchRendererInterface& drawable) {
  // Fill the batch after manager.Update and before RenderLayer, because the manager's Update
  // empties the layers' batches again.
  vrx::MeshBatch* batch = manager.FindRenderLayer(layerId)->batch;
  vrx::MeshBatch::MeshInstanceHolder holder;
  holder.drawable = &drawable;
  batch->AddInstance(holder);
  // The instance has to be in the batch before the draw list is built, and the list has to exist
  // before its buffers are updated.
  batch->BuildDrawListForCamera(camera, nullptr, 0, true);
  batch->UpdateGPUBuffer(renderer);
  // An empty list would send RenderLayer down its nothing-to-draw path, and the probe would report
  // no draw.
  ASSERT_FALSE(batch->GetDrawCalls().IsEmpty());
}

// What an effect layer draw leaves bound in the scene texture registers and the camera register.
struct LayerBindings {
  // Bindings are kept as plain pointers because only their identity is compared. Index 0 stands
  // for register 5 and index 3 for register 8.
  std::vector<const void*> views;
  std::vector<const void*> samplers;
  const void* vertexCamera = nullptr;
  const void* pixelCamera = nullptr;
  // Compares the two lists element by element as well as both camera pointers, so one differing
  // register makes the whole unequal.
  bool operator==(const LayerBindings&) const = default;
};

LayerBindings BindingsOf(d3d::DeviceContext* context) {
  const d3d::BoundState& state = context->GetBoundState();
  const auto& pixel = state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)];
  LayerBindings bindings;
  for (uint32_t reg = 5; reg <= 8; ++reg) {
    bindings.views.push_back(pixel.resources[reg]);
    bindings.samplers.push_back(pixel.samplers[reg]);
  }
  // The camera buffer sits in constant buffer register 2 of both the vertex and the pixel stage.
  bindings.vertexCamera = state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].constantBuffers[2];
  bindings.pixelCamera = pixel.constantBuffers[2];
  return bindings;
}

TEST_F(VfxRenderTest, ALayerDrawBindsSceneTexturesAndItsCameraAndRestoresTheStates) {
  StartWithTwoShaders();
  ASSERT_TRUE(manager_.RegisterRenderLayer(25, "UIの背景に重ねる"));
  vrx::Camera camera;
  manager_.SetCamera(0, &camera);
  // Index 1 belongs to register 6, as the first scene texture goes to register 5. The other three
  // stay empty to show the white fallback.
  manager_.sceneTextures[1] = manager_.GetCheckerTexture();
  manager_.Update(renderer_);
  // Something to draw in the layer's batch, as an emitter instance drawn whole would be.
  SceneTextureProbe probe(context_);
  FillWith(manager_, renderer_, 25, camera, probe);
  vrx::MaterialRenderState additive;
  additive.blendMode = 2;
  additive.cullMode = 2;
  const uint32_t blend = vrx::Material::CreateBlendState(additive);
  const uint32_t rasterizer = vrx::Material::CreateRasterizerState(additive);
  // The test's own states are made current before the draw, so the checks at the end can tell
  // whether RenderLayer put them back.
  renderer_->SetBlendState(blend);
  renderer_->SetRasterizerState(rasterizer);
  const uint32_t depthStencil = renderer_->GetDepthStencilState();
  // From here on the log holds only what RenderLayer does.
  context_->ClearLog();
  manager_.RenderLayer(renderer_, 25);

  // Registers 5 to 8 got the scene textures, the white texture for the empty ones, then nothing.
  std::vector<const d3d::Resource*> bound;
  for (const d3d::LogEntry* entry : Logged(d3d::Command::SetShaderResources)) {
    // The first argument of an entry is its register; bindings of other stages and of the
    // materials' registers are passed over.
    if (entry->stage != d3d::ShaderStage::Pixel || entry->args[0] < 5 || entry->args[0] > 8) continue;
    const auto* view = static_cast<const d3d::View*>(entry->objects[0]);
    // Null views are kept in the list, since clearing the four registers after the draw is part of
    // the expected sequence.
    bound.push_back(view != nullptr ? view->PeekResource() : nullptr);
  }
  const d3d::Resource* white = static_cast<vrx::TextureDX11*>(manager_.GetWhiteTexture())->GetResource();
  const d3d::Resource* checker = static_cast<vrx::TextureDX11*>(manager_.GetCheckerTexture())->GetResource();
  EXPECT_EQ(bound, (std::vector<const d3d::Resource*>{white, checker, white, white, nullptr, nullptr, nullptr,
                                                      nullptr}));
  EXPECT_EQ(probe.draws, 1);
  // Recorded inside the draw, so this shows the textures were bound at that moment, before they
  // were cleared.
  EXPECT_EQ(probe.seen, (std::vector<const d3d::Resource*>{white, checker, white, white}));
  const d3d::BoundState& state = context_->GetBoundState();
  const d3d::Buffer* cameraBuffer = static_cast<vrx::ConstantBufferDX11*>(manager_.GetCameraBuffer(0))->GetBuffer();
  // Unlike the scene textures, the camera buffer stays bound after the draw. It is that of slot 0,
  // where a newly registered layer starts.
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].constantBuffers[2], cameraBuffer);
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].constantBuffers[2], cameraBuffer);
  EXPECT_EQ(renderer_->GetBlendState(), blend);
  EXPECT_EQ(renderer_->GetRasterizerState(), rasterizer);
  EXPECT_EQ(renderer_->GetDepthStencilState(), depthStencil);
  // The slot is emptied before TearDown finalizes the manager, which also holds this texture.
  manager_.sceneTextures[1] = nullptr;
}

TEST_F(VfxRenderTest, ALayerWithNothingToDrawLeavesTheBindingsOfADrawnOneWithoutBindingTextures) {
  StartWithTwoShaders();
  ASSERT_TRUE(manager_.RegisterRenderLayer(25, "layer"));
  vrx::Camera camera;
  manager_.SetCamera(0, &camera);
  // Both slots follow the same camera but have separate buffers, so the bound pointer tells which
  // slot was used.
  manager_.SetCamera(1, &camera);
  manager_.Update(renderer_);
  const uint32_t clamp = vrx::RenderDevice::GetInstance()->CreateSamplerState(vrx::SamplerDesc{});
  // Samplers 0 and 2 are set and 1 and 3 are not, so the comparison covers registers with and
  // without one.
  manager_.sceneSamplers[0] = manager_.sceneSamplers[2] = clamp;
  manager_.sceneTextures[0] = manager_.GetCheckerTexture();
  // What a drawn layer leaves behind, from a start where every register holds something else.
  auto dirty = [&] {
    // A drawn layer leaves null views and a bound camera buffer, so the opposite is set here:
    // white textures and no camera. A register that RenderLayer fails to touch then shows up in
    // the comparison.
    for (uint32_t reg = 5; reg <= 8; ++reg) renderer_->SetPSResource(reg, manager_.GetWhiteTexture());
    renderer_->SetVSConstantBuffer(2, nullptr);
    renderer_->SetPSConstantBuffer(2, nullptr);
  };
  SceneTextureProbe probe(context_);
  FillWith(manager_, renderer_, 25, camera, probe);
  dirty();
  manager_.RenderLayer(renderer_, 25);
  ASSERT_EQ(probe.draws, 1);
  const LayerBindings drawn = BindingsOf(context_);
  // Makes sure the comparison below rests on a real sampler and not on null equalling null.
  EXPECT_NE(drawn.samplers[0], nullptr);

  // The same layer empty, and the default layer (registered but never filled), on another slot.
  manager_.Update(renderer_);
  // The Update just before emptied the batch, so the probe is no longer part of the layer.
  ASSERT_TRUE(manager_.FindRenderLayer(25)->batch->GetDrawCalls().IsEmpty());
  for (int32_t id : {25, 0}) {
    // FindRenderLayer gives a const pointer, so the const is cast away to choose the slot: layer
    // 25 stays on slot 0 and layer 0 moves to slot 1.
    const_cast<vrx::vfx::RenderLayerInfo*>(manager_.FindRenderLayer(id))->cameraSlot = id == 0 ? 1 : 0;
    dirty();
    context_->ClearLog();
    manager_.RenderLayer(renderer_, id);
    // An empty layer must end with the same bindings as a drawn one; only the camera buffer
    // differs when the layer uses slot 1.
    LayerBindings expected = drawn;
    if (id == 0) {
      const auto* slotOne = static_cast<vrx::ConstantBufferDX11*>(manager_.GetCameraBuffer(1))->GetBuffer();
      expected.vertexCamera = expected.pixelCamera = slotOne;
    }
    EXPECT_EQ(BindingsOf(context_), expected) << id;
    for (const d3d::LogEntry* entry : Logged(d3d::Command::SetShaderResources)) {
      // Clearing the registers with null is allowed, so only a real view in the log counts as a
      // failure.
      EXPECT_EQ(entry->objects[0], nullptr) << id << ": a texture bound for nothing to draw";
    }
  }
  // Still the one draw from the filled layer; neither empty pass reached the probe.
  EXPECT_EQ(probe.draws, 1);
  manager_.sceneTextures[0] = nullptr;
}

TEST_F(VfxRenderTest, ConcurrentAcquiresOfOneModelLeaveOneEntryWithTwoReferences) {
  mdl::ModelFile file;
  file.version = 2;
  mdl::MaterialRecord material;
  material.name = "fx";
  // Lets the material load without any shader file, so the model file is all this test has to
  // write.
  material.flags2 = vrx::Material::kFlagNoShaders;
  file.materials.push_back(material);
  mdl::MeshRecord mesh;
  mesh.name = "fx";
  mesh.parts.push_back(mdl::PartRecord{});
  file.meshes.push_back(mesh);
  mdl::NodeRecord root;
  root.name = "root";
  file.nodes = {root};
  WriteFile("asset/common/model/fx_ring.mdl", mdl::WriteModelFile(file, {}));
  // The same model without its mesh, used below as a file that exists but gives nothing to draw.
  file.meshes.clear();
  WriteFile("asset/common/model/fx_empty.mdl", mdl::WriteModelFile(file, {}));
  StartWithTwoShaders();

  vrx::Model* models[2] = {};
  // Each thread writes only its own element, and both joins come before the first read.
  std::thread first([&] { models[0] = manager_.AcquireModel("fx_ring"); });
  std::thread second([&] { models[1] = manager_.AcquireModel("fx_ring"); });
  first.join();
  second.join();
  ASSERT_NE(models[0], nullptr);
  EXPECT_EQ(models[0], models[1]);
  EXPECT_EQ(manager_.GetModelCacheCount(), 1u);
  // One entry with two references: both calls must be counted, whichever thread's load ended up in
  // the cache.
  EXPECT_EQ(manager_.GetModelReferences("fx_ring"), 2);
  EXPECT_NE(manager_.FindModelMeshInstance(models[0]), nullptr);

  // A model without a mesh is refused and must not stay in the cache either, so the count remains
  // 1.
  EXPECT_EQ(manager_.AcquireModel("fx_empty"), nullptr);
  EXPECT_EQ(manager_.GetModelCacheCount(), 1u);

  // Both pointers are equal, so each release takes one reference from the same entry, and the
  // second removes it.
  manager_.ReleaseModel(models[0]);
  EXPECT_EQ(manager_.GetModelReferences("fx_ring"), 1);
  manager_.ReleaseModel(models[1]);
  EXPECT_EQ(manager_.GetModelCacheCount(), 0u);
}

}  // namespace vfx_manager_render_test
