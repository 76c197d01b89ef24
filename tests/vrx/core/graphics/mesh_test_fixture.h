// Shared set-up of the material and mesh tests: the Direct3D 11 device over the stand-in (real
// buffers, shaders with their reflection and input signature, de-duplicated states), a resource
// cache with the graphics loaders over a fresh folder where the tests put shader variants and
// textures, log capture, and makers of materials and meshes from records of the model writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource_loader.h"
#include "core/resource/resource_cache.h"
#include "core/text/vrx_hash.h"
#include "dx11_test_device.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/model_writer/model_writer.h"

namespace mesh_test {

namespace d3d = plat::d3d11;
namespace dxbc = tools::dxbc;
namespace mdl = tools::model;

// The device with a real renderer; it notes the options every vertex shader is made with.
class Device : public test::DX11TestDevice {
 public:
  struct VertexShaderMade {
    std::string name;
    bool separateStreams;
    uint32_t flag;
  };

  vrx::VertexShader* CreateVertexShader(const void* code, uint64_t size, bool separateStreams, uint32_t flag,
                                        const char* name) override {
    vertexShaders.push_back({name != nullptr ? name : "", separateStreams, flag});
    return RenderDeviceDX11::CreateVertexShader(code, size, separateStreams, flag, name);
  }

  std::vector<VertexShaderMade> vertexShaders;
};

// The name of a shader variant, as the variant key is defined: the CRC-32 table of the name hash
// run over the define string, seeded with its byte length.
inline std::string VariantName(const std::string& shader, const std::string& defines) {
  char key[16];
  std::snprintf(key, sizeof key, "#%08x",
                vrx::NameHash(defines.c_str(), static_cast<uint32_t>(defines.size())));
  return shader + key;
}

// A vertex shader reading the given inputs (semantic, index) in registers 0, 1, ...
inline dxbc::ShaderDescription VertexShaderWith(const std::vector<std::pair<std::string, uint32_t>>& inputs) {
  dxbc::ShaderDescription shader;
  shader.stage = dxbc::Stage::Vertex;
  for (uint32_t i = 0; i < inputs.size(); ++i) {
    dxbc::SignatureElement element;
    element.semantic = inputs[i].first;
    element.index = inputs[i].second;
    element.components = 4;
    element.reg = i;
    shader.inputs.push_back(element);
  }
  return shader;
}

inline dxbc::ShaderDescription ShaderOf(dxbc::Stage stage) {
  dxbc::ShaderDescription shader;
  shader.stage = stage;
  return shader;
}

// A material constant buffer at register 5.
inline dxbc::ConstantBuffer MaterialConstants(uint32_t size, const std::vector<dxbc::Variable>& variables) {
  dxbc::ConstantBuffer buffer;
  buffer.name = "cb_material";
  buffer.bindPoint = 5;
  buffer.size = size;
  buffer.variables = variables;
  return buffer;
}

class MeshFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    vrx::FileCacheManager::SetInstance(&fileCache_);
    vrx::PackFileManager::SetInstance(&packs_);
    device_ = new Device();
    baseObjects_ = d3d::Environment::Get().GetLiveObjectCount();
    ASSERT_EQ(device_->Initialize(), 0);
    renderer_ = device_->Immediate();
    context_ = renderer_->GetContext();
    cache_ = new vrx::ResourceCache;
    vrx::ResourceCache::SetInstance(cache_);
    ASSERT_EQ(cache_->Initialize(), 0);
    vrx::RegisterGraphicsResourceTypes(*cache_);
  }

  void TearDown() override {
    // Owners first, the latest first: they give their references back to the cache and their GPU
    // objects to the device, which destroys all that is left when it goes.
    while (!owned_.empty()) owned_.pop_back();
    cache_->Finalize();
    delete cache_;
    vrx::ResourceCache::SetInstance(nullptr);
    delete device_;
    EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_);
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }

  // Keeps an object until the test ends (destroyed before the cache and the device).
  template <typename T>
  T* Keep(T* object) {
    owned_.emplace_back(object, [](void* p) { delete static_cast<T*>(p); });
    return object;
  }

  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(plat::CreateDirectories(path.substr(0, path.rfind('/'))));
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
  }

  // Puts a shader where the cache looks for the variant of `shader` with `defines`.
  static void WriteVariant(const std::string& shader, const std::string& defines, dxbc::ShaderDescription code) {
    code.name = VariantName(shader, defines);
    WriteFile("asset/dx11/shader/" + code.name + ".fxo", dxbc::WriteContainer(code));
  }

  static void WriteTexture(const std::string& name) {
    tools::dds::Description description;
    description.encoding = tools::dds::Encoding::Masked32;
    description.width = 4;
    description.height = 4;
    WriteFile("asset/dx11/image/" + name + ".dds", tools::dds::WriteDDS(description));
  }

  // A new material read from its record (expecting the read to succeed); the caller owns it.
  static vrx::Material* MakeMaterial(const mdl::MaterialRecord& record, uint32_t version = 2) {
    std::vector<uint8_t> bytes = mdl::WriteMaterial(record, version);
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
    auto* material = new vrx::Material;
    EXPECT_EQ(material->Read(stream, version), 0);
    return material;
  }
  // The same, kept until the test ends.
  vrx::Material* ReadMaterial(const mdl::MaterialRecord& record, uint32_t version = 2) {
    return Keep(MakeMaterial(record, version));
  }

  // Reads one mesh record into `mesh`; the result of Read.
  static int32_t ReadMesh(vrx::Mesh* mesh, const std::vector<uint8_t>& bytes, uint32_t version,
                          vrx::Model* model = nullptr, bool skipParts = false, bool* hasPartData = nullptr) {
    vrx::MemoryStream stream(const_cast<uint8_t*>(bytes.data()), bytes.size());
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
    return mesh->Read(stream, model, skipParts, hasPartData, version);
  }

  // The lines of standard output logged since the last Clear that start with `prefix`, without it.
  std::vector<std::string> LoggedLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::istringstream text(capture_.StandardOutput());
    for (std::string line; std::getline(text, line);) {
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }
  std::string Logged() const { return capture_.StandardOutput(); }

  // The calls of one kind the immediate context logged since the last ClearLog.
  std::vector<const d3d::LogEntry*> Logged(d3d::Command command) const {
    std::vector<const d3d::LogEntry*> entries;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == command) entries.push_back(&entry);
    }
    return entries;
  }

  test::OutputCapture capture_;
  test::TempDir dir_;
  vrx::FileCacheManager fileCache_;
  vrx::PackFileManager packs_;
  Device* device_ = nullptr;
  vrx::RendererDX11* renderer_ = nullptr;
  d3d::DeviceContext* context_ = nullptr;
  vrx::ResourceCache* cache_ = nullptr;

 private:
  std::filesystem::path previous_;
  int64_t baseObjects_ = 0;
  std::vector<std::unique_ptr<void, void (*)(void*)>> owned_;
};

}  // namespace mesh_test
