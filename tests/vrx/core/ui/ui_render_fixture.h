// Shared set-up of the UI drawing tests: the UI fixture with the Direct3D 11 device over the
// stand-in (recording every call), a resource cache over the test folder with the UI shader pairs
// and textures the tests write, and readers of what reached the device.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_resource_loader.h"
#include "core/resource/resource_cache.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "ui_fixture.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace ui_render_fixture {

namespace d3d = plat::d3d11;
namespace dxbc = tools::dxbc;

// The game's UI shader pairs, in its order.
inline const std::vector<std::string> kUiShaders = {"ui_basic", "ui_depth_alpha", "ui_basic_mono",
                                                    "ui_basic_vcolor", "ui_bold", "ui_bold_depth_alpha"};

// A layout of nodes of one kind (each the JSON members after "type") under a root that passes
// nothing on.
inline std::string KindLayout(uint32_t typeHash, const std::vector<std::string>& items) {
  std::string children;
  for (const std::string& members : items) {
    if (!children.empty()) children += ", ";
    children += R"({"type": )" + std::to_string(static_cast<int32_t>(typeHash)) + ", " + members + "}";
  }
  return R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1,
    "children": [)" + children + "]}}";
}

class UiRenderFixture : public ui_fixture::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    vrx::FileCacheManager::SetInstance(&fileCache_);
    vrx::PackFileManager::SetInstance(&packs_);
    device_ = new test::DX11TestDevice();
    ASSERT_EQ(device_->Initialize(), 0);
    context_ = device_->Immediate()->GetContext();
    cache_ = new vrx::ResourceCache;
    vrx::ResourceCache::SetInstance(cache_);
    ASSERT_EQ(cache_->Initialize(), 0);
    vrx::RegisterGraphicsResourceTypes(*cache_);
  }

  void TearDown() override {
    // Items, the cache and the device in that order: items give their materials and textures back.
    while (!manager_.layouts.IsEmpty()) manager_.ReleaseLayout(manager_.layouts[0]);
    manager_.Finalize();
    cache_->Finalize();
    delete cache_;
    vrx::ResourceCache::SetInstance(nullptr);
    delete device_;
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    UiFixture::TearDown();
  }

  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(plat::CreateDirectories(path.substr(0, path.rfind('/'))));
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
  }

  // The pair "<base>_v" (reading the plane meshes' position, texture-coordinate and normal
  // streams) and "<base>_p"; `vertex` or `pixel` false leaves that half out.
  static void WriteShaderPair(const std::string& base, bool vertex = true, bool pixel = true) {
    if (vertex) {
      dxbc::ShaderDescription shader;
      shader.stage = dxbc::Stage::Vertex;
      shader.name = base + "_v";
      const char* semantics[] = {"POSITION", "TEXCOORD", "NORMAL"};
      for (uint32_t i = 0; i < 3; ++i) {
        dxbc::SignatureElement element;
        element.semantic = semantics[i];
        element.components = 4;
        element.reg = i;
        shader.inputs.push_back(element);
      }
      WriteFile("asset/dx11/shader/" + shader.name + ".fxo", dxbc::WriteContainer(shader));
    }
    if (pixel) {
      dxbc::ShaderDescription shader;
      shader.stage = dxbc::Stage::Pixel;
      shader.name = base + "_p";
      WriteFile("asset/dx11/shader/" + shader.name + ".fxo", dxbc::WriteContainer(shader));
    }
  }

  static void WriteTexture(const std::string& name, uint32_t width, uint32_t height) {
    tools::dds::Description description;
    description.encoding = tools::dds::Encoding::Masked32;
    description.width = width;
    description.height = height;
    WriteFile("asset/dx11/image/" + name + ".dds", tools::dds::WriteDDS(description));
  }

  // Writes the game's six pairs and initialises the manager with them.
  void InitializeWithGameShaders(int32_t referenceSize = 48) {
    vrx::ui::ManagerConfig config;
    for (const std::string& name : kUiShaders) {
      WriteShaderPair(name);
      config.shaderNames.Add(name.c_str());
    }
    config.referenceSize = referenceSize;
    ASSERT_NE(manager_.Initialize(config), nullptr);
  }

  // What the stand-in holds for a GPU buffer or a constant buffer.
  static std::vector<uint8_t> Bytes(vrx::GPUBuffer* buffer) {
    if (buffer == nullptr) return {};
    const uint8_t* data = static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer->GetSubresourceData(0);
    return std::vector<uint8_t>(data, data + buffer->GetDesc().size);
  }
  static std::vector<uint8_t> Bytes(vrx::ConstantBuffer* buffer) {
    if (buffer == nullptr) return {};
    const uint8_t* data = static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer()->GetSubresourceData(0);
    return std::vector<uint8_t>(data, data + buffer->GetSize());
  }
  static float FloatAt(const std::vector<uint8_t>& bytes, size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof value, sizeof value);
    return value;
  }

  // The batch of the layer with the id, null when there is none.
  vrx::MeshBatch* Batch(int32_t layerId) const {
    const int32_t index = manager_.FindRenderLayerIndex(layerId);
    return index >= 0 ? manager_.GetRenderLayers()[static_cast<uint64_t>(index)].batch : nullptr;
  }
  // The mesh instances submitted to a layer in the last render preparation, in submission order.
  std::vector<vrx::MeshInstance*> Submitted(int32_t layerId) const {
    std::vector<vrx::MeshInstance*> instances;
    if (const vrx::MeshBatch* batch = Batch(layerId)) {
      for (const auto& holder : batch->GetHolders()) instances.push_back(holder.meshInstance);
    }
    return instances;
  }

  // The 128-byte record a custom renderer wrote into the layer's instance buffer at the last
  // render preparation (one record per draw entry, in entry order); empty when it wrote none.
  std::vector<uint8_t> RendererRecord(int32_t layerId, const vrx::MeshBatch::MeshRendererInterface* renderer) const {
    const vrx::MeshBatch* batch = Batch(layerId);
    if (batch == nullptr) return {};
    const auto& entries = batch->GetDrawEntries();
    for (uint64_t i = 0; i < entries.GetCount(); ++i) {
      if (entries[i].holder->renderer != renderer) continue;
      const std::vector<uint8_t> bytes = Bytes(batch->GetInstanceBuffer());
      const size_t stride = batch->GetInstanceStride();
      if (bytes.size() < (i + 1) * stride) return {};
      return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(i * stride),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(i * stride + 128));
    }
    return {};
  }

  vrx::FileCacheManager fileCache_;
  vrx::PackFileManager packs_;
  test::DX11TestDevice* device_ = nullptr;
  d3d::DeviceContext* context_ = nullptr;
  vrx::ResourceCache* cache_ = nullptr;
};

}  // namespace ui_render_fixture
