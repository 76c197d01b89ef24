// Shared set-up of the resource tests: a fresh folder as the current directory with live file
// cache and pack managers, a Direct3D 11 device over the stand-in with a settable video-memory
// budget, a resource cache with its built-in and graphics loaders and the test thread as the main thread, log
// capture, and makers of the files the loaders read. Models are model files of the model writer
// (one material, one mesh, render data of a chosen size, LOD models named in their model
// information); a material factory counts the model reads and lets a test hold or fail one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/stream/file_io_stream.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/render_resource_loader.h"
#include "core/graphics/dx11/renderer_dx11.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_chunk_reader.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_string.h"
#include "tools/dds_writer/dds_writer.h"
#include "vrx/core/resource/resource_test_device.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/pack_writer/pack_writer.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace resource_test {

// What a test model file holds.
struct TestModel {
  uint32_t gpuSize = 0;  // bytes of render data
  std::vector<std::string> held;  // its LOD models
  bool badMagic = false;
};

// Counts the model reads (each test model has one material); the gate (when set) runs first and
// a false answer fails the read.
inline std::atomic<int> g_modelReads{0};
inline std::function<bool()> g_modelGate;

// The names in the cache's index order, which is the order eviction walks.
inline std::vector<std::string> InKeyOrder(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return vrx::ComputeNameHash(a.c_str()) < vrx::ComputeNameHash(b.c_str());
  });
  return names;
}

// Makes the materials of model loads, through the game's hook the model reader calls.
class GateMaterialFactory : public vrx::ModelMaterialFactory {
 public:
  vrx::Material* CreateMaterial() override {
    ++g_modelReads;
    if (g_modelGate && !g_modelGate()) return nullptr;
    return new vrx::Material;
  }
  vrx::MaterialInstance* CreateMaterialInstance(vrx::Material*, int32_t) override { return nullptr; }
};

// Holds the cache's lock on another thread from construction until LetGo.
class LockHolder {
 public:
  explicit LockHolder(vrx::ResourceCache* cache)
      : thread_([this, cache] {
          cache->Lock();
          locked_.Set();
          unlock_.Wait();
          cache->Unlock();
        }) {
    locked_.Wait();
  }
  ~LockHolder() { LetGo(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  void LetGo() {
    if (!thread_.joinable()) return;
    unlock_.Set();
    thread_.join();
  }

 private:
  plat::Event locked_{true, false};
  plat::Event unlock_{true, false};
  std::thread thread_;
};

class ResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    vrx::FileCacheManager::SetInstance(&fileCache_);
    vrx::PackFileManager::SetInstance(&packs_);
    ASSERT_EQ(device_.Initialize(), 0);
    cache_ = new vrx::ResourceCache;
    vrx::ResourceCache::SetInstance(cache_);
    ASSERT_EQ(cache_->Initialize(), 0);
    vrx::RegisterGraphicsResourceTypes(*cache_);
    mainThread_ = plat::GetCurrentThreadId();
    cache_->SetThreadTests(IsMainThread, IsMainOrUpdateThread, this);
    g_modelReads = 0;
    g_modelGate = nullptr;
    vrx::ModelMaterialFactory::Install(&materials_);
  }

  void TearDown() override {
    DestroyCache();
    vrx::ModelMaterialFactory::Install(nullptr);
    g_modelGate = nullptr;
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }

  // Finalizes and destroys the cache (the tests of shut-down call it themselves).
  void DestroyCache() {
    if (cache_ == nullptr) return;
    cache_->Finalize();
    delete cache_;
    cache_ = nullptr;
    vrx::ResourceCache::SetInstance(nullptr);
  }

  // The update thread of the test, when one plays that role.
  void SetUpdateThread(uint32_t id) { updateThread_.store(id); }

  // The file makers, for tables of cases too.
 public:
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      ASSERT_TRUE(plat::CreateDirectories(path.substr(0, slash)));
    }
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
  }

  // An uncompressed texture of width x height with one level; its memory estimate is w x h x 4.
  static std::vector<uint8_t> TextureBytes(uint32_t width, uint32_t height) {
    tools::dds::Description description;
    description.encoding = tools::dds::Encoding::Masked32;
    description.width = width;
    description.height = height;
    return tools::dds::WriteDDS(description);
  }

  static std::vector<uint8_t> ModelBytes(const TestModel& model) {
    namespace mdl = tools::model;
    mdl::ModelFile file;
    mdl::MaterialRecord material;
    material.name = "material";
    material.flags2 = vrx::Material::kFlagNoShaders;  // nothing to load
    file.materials.push_back(material);
    mdl::MeshRecord mesh;
    mesh.name = "mesh";
    mesh.parts.push_back(mdl::PartRecord());
    file.meshes.push_back(mesh);
    if (model.gpuSize != 0) {
      mdl::RenderDataRecord positions;
      positions.data.assign(model.gpuSize, 0);
      file.renderData.push_back(positions);
    }
    return mdl::WriteModelFile(file, model.badMagic ? mdl::FileDamage::BadMagic : mdl::FileDamage::None);
  }

  // Each writes the file where the cache looks for the resource.
  static void WriteTexture(const std::string& name, uint32_t width, uint32_t height) {
    WriteFile("asset/dx11/image/" + name + ".dds", TextureBytes(width, height));
  }
  static void WriteModel(const std::string& name, const TestModel& model = {}) {
    WriteFile("asset/common/model/" + name + ".mdl", ModelBytes(model));
    if (model.held.empty()) return;
    std::string lods;
    for (const std::string& held : model.held) lods.append(lods.empty() ? "" : ",").append("{\"filename\":\"").append(held).append("\"}");
    std::string error;
    const std::vector<uint8_t> info = tools::model::WriteModelInfo("{\"LOD\":[" + lods + "]}", &error);
    ASSERT_FALSE(info.empty()) << error;
    WriteFile("asset/common/model_info/" + name + ".mi", info);
  }

  // Takes every permission off the file; false when it can be read all the same (a privileged
  // user), so that a case of an unreadable file cannot be shown.
  static bool MakeUnreadable(const std::string& path) {
    std::filesystem::permissions(path, std::filesystem::perms::none);
    plat::File file;
    return !file.OpenRead(path);
  }

  static void MakePack(const std::string& name, const std::vector<tools::PackSource>& sources) {
    std::string error;
    ASSERT_TRUE(tools::WritePack(tools::PackPath(name), sources, {}, &error)) << error;
  }

 protected:
  // The cache's record of a resource under `name`, `type` and `flags`, or null.
  vrx::ResourceInfo* Find(const char* name, uint32_t type, uint32_t flags = 0) {
    return cache_->FindResourceInfo(vrx::ComputeNameHash(name), type, flags);
  }

  // The standard-output lines logged since the last Clear.
  std::string Logged() const { return capture_.StandardOutput(); }

  test::OutputCapture capture_;
  test::TempDir dir_;
  vrx::FileCacheManager fileCache_;
  vrx::PackFileManager packs_;
  TestDevice device_;
  GateMaterialFactory materials_;
  vrx::ResourceCache* cache_ = nullptr;

 private:
  static bool IsMainThread(void* user) {
    return plat::GetCurrentThreadId() == static_cast<ResourceFixture*>(user)->mainThread_;
  }
  static bool IsMainOrUpdateThread(void* user) {
    auto* self = static_cast<ResourceFixture*>(user);
    const uint32_t id = plat::GetCurrentThreadId();
    return id == self->mainThread_ || id == self->updateThread_.load();
  }

  std::filesystem::path previous_;
  uint32_t mainThread_ = 0;
  std::atomic<uint32_t> updateThread_{0};
};

}  // namespace resource_test
