// Shared set-up of the renderer module tests: the effect manager over the stand-in device with a
// basic, a trail and a decal shader and a texture, published as the instance; renderer modules
// made from JSON text as an effect file makes them (through their registry rows, references
// resolved); a particle of an emitter instance of an emitter that owns a module; and effect
// files played through the manager with a camera.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/material.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/vfx_writer/vfx_writer.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace vfx_renderer_test_support {

class RendererFixture : public mesh_test::MeshFixture {
 protected:
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    MeshFixture::SetUp();
    for (const char* name : {"vfx_basic", "vfx_trail_basic", "vfx_decal_basic"}) WritePair(name);
    WriteTexture("fx/spark");
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic},
                                                     {"vfx_trail_basic", vrx::vfx::kShaderTrail},
                                                     {"vfx_decal_basic", vrx::vfx::kShaderDecal}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 3;
    param.capacities[vrx::vfx::Manager::kCapacityParticles] = 64;
    param.capacities[vrx::vfx::Manager::kCapacityTrailWorks] = trailCapacity_;
    ASSERT_TRUE(manager_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&manager_);
    instance_.manager = &manager_;
    camera_.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
    camera_.Update();
  }

  void TearDown() override {
    for (vrx::vfx::Instance* instance : played_) manager_.DestroyInstance(instance);
    played_.clear();
    running_.Destroy(&manager_);
    emitter_.DestroyModules();
    manager_.DestroyReleasedEmitterInstances();
    vrx::vfx::Manager::SetInstance(nullptr);
    manager_.Finalize();
    MeshFixture::TearDown();
  }

  static void WritePair(const std::string& name) {
    mesh_test::dxbc::ShaderDescription vertex = mesh_test::VertexShaderWith({{"POSITION", 0}});
    vertex.name = name + "_v";
    WriteFile("asset/dx11/shader/" + vertex.name + ".fxo", mesh_test::dxbc::WriteContainer(vertex));
    mesh_test::dxbc::ShaderDescription pixel = mesh_test::ShaderOf(mesh_test::dxbc::Stage::Pixel);
    pixel.name = name + "_p";
    WriteFile("asset/dx11/shader/" + pixel.name + ".fxo", mesh_test::dxbc::WriteContainer(pixel));
  }

  // A model an effect can acquire: one mesh of one part from `low` to `high` on every axis, a
  // material without shaders and a root node.
  static tools::model::ModelFile EffectModelFile(float low, float high) {
    tools::model::ModelFile file;
    file.version = 2;
    tools::model::MaterialRecord material;
    material.name = "fx";
    material.flags2 = vrx::Material::kFlagNoShaders;
    file.materials.push_back(material);
    tools::model::MeshRecord mesh;
    mesh.name = "fx";
    for (int i = 0; i < 3; ++i) {
      mesh.boundsMin[i] = low;
      mesh.boundsMax[i] = high;
    }
    mesh.parts.push_back(tools::model::PartRecord{});
    file.meshes.push_back(mesh);
    tools::model::NodeRecord root;
    root.name = "root";
    file.nodes = {root};
    return file;
  }

  // The module of the element `text` as the effect reader makes it, with its references
  // resolved; null when no module of type T is made.
  template <typename T>
  std::unique_ptr<T> Made(const std::string& text) {
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary("module.bin", "{\"m\": " + text + "}", {}, &error)) << error;
    EXPECT_EQ(document_.Load("module.bin", 0), 0) << text;
    vrx::vfx::Module* module = vrx::vfx::CreateModule(document_.Find("m"));
    if (module != nullptr) module->ResolveReferences();
    auto* typed = dynamic_cast<T*>(module);
    if (typed == nullptr) delete module;
    return std::unique_ptr<T>(typed);
  }

  // The fixture's emitter takes `module` (owned from then on) and one particle of its emitter
  // instance spawns as the emitter instance spawns particles, living `life` seconds.
  vrx::vfx::Particle& Spawned(vrx::vfx::Module* module, float life = 100.0f) {
    // Its registry row tells the particle's update to call it.
    if (module->typeInfo == nullptr) module->typeInfo = vrx::vfx::FindModuleType(module->GetTypeName());
    emitter_.AppendModule(module);
    running_.emitter = &emitter_;
    instance_.manager = &manager_;
    running_.instance = &instance_;
    vrx::vfx::Particle* particle = manager_.AllocateParticle();
    EXPECT_NE(particle, nullptr);
    particle->emitter = &running_;
    particle->life = life;
    running_.particles.PushBack(particle);
    module->InitParticle(*particle);
    particle->BuildTransform(true);
    module->PostInitParticle(*particle);
    particle->stateFlags |= vrx::vfx::Particle::kStateSpawned;
    return *particle;
  }

  // The effect of `text` written, loaded and played; null when any step fails.
  vrx::vfx::Instance* Play(const std::string& text) {
    std::string error;
    const std::string path = "vfx/e" + std::to_string(played_.size()) + ".vfx";
    EXPECT_TRUE(tools::WriteVfx(path, text, &error)) << error;
    const uint32_t id = manager_.LoadData(path.c_str(), 0, 0);
    vrx::vfx::Instance* instance = id != 0 ? manager_.CreateInstance(id) : nullptr;
    if (instance == nullptr) return nullptr;
    played_.push_back(instance);
    instance->Play(vrx::vfx::PlayParam{});
    return instance;
  }

  void Step(int frames, float dt = kStep) {
    for (int i = 0; i < frames; ++i) manager_.UpdateInstances(dt, &camera_);
  }

  uint32_t trailCapacity_ = 4;
  vrx::vfx::Manager manager_;
  vrx::JSONImplBinary document_;
  vrx::Camera camera_;
  vrx::vfx::Emitter emitter_;
  vrx::vfx::Instance instance_;
  vrx::vfx::EmitterInstance running_;
  std::vector<vrx::vfx::Instance*> played_;
};

// One emitter of a looping burst of `count` particles a second with `renderer` as its last
// module, as effect-file text.
inline std::string EffectWith(const std::string& renderer, int count = 1) {
  return R"({"VFX": {"Emitter": [{"name": "e", "flags": 2, "duration": 1.0, "Module": [)"
         R"({"type": "Spawn", "interval": 1.0, "count": )" +
         std::to_string(count) + R"(, "max_count": )" + std::to_string(count) +
         R"(, "min_time": 5.0, "max_time": 5.0}, )" + renderer + "]}]}}";
}

}  // namespace vfx_renderer_test_support
