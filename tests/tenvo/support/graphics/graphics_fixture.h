// Shared set-up of the game graphics tests: the mesh tests' device (with a real renderer over the
// stand-in), resource cache and folder, with the deferred material table and the graphics
// manager published and initialised, so that materials and mesh instances come from the game's
// factories. Makers of game materials from records of the model writer.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_material.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace graphics_test {

namespace dxbc = mesh_test::dxbc;

class GraphicsFixture : public mesh_test::MeshFixture {
 protected:
  // Destroyed after every object a test keeps, before the cache and the device.
  struct Published {
    ~Published() {
      tenvo::graphics::Manager::SetInstance(nullptr);
      delete manager;
      tenvo::graphics::DeferredManager::SetInstance(nullptr);
      delete deferred;
    }
    tenvo::graphics::DeferredManager* deferred = nullptr;
    tenvo::graphics::Manager* manager = nullptr;
  };

  void SetUp() override {
    MeshFixture::SetUp();
    published_ = Keep(new Published);
    published_->deferred = new tenvo::graphics::DeferredManager;
    ASSERT_TRUE(published_->deferred->Initialize());
    tenvo::graphics::DeferredManager::SetInstance(published_->deferred);
    published_->manager = new tenvo::graphics::Manager;
    tenvo::graphics::Manager::SetInstance(published_->manager);
    published_->manager->Initialize();  // no program exists: the tables stay empty
    capture_.Clear();
  }

  // Puts empty programs of the stage under the names the graphics manager loads: the vertex ones
  // read a position and a texture coordinate, as "post_fullscreen" does.
  static void WritePrograms(dxbc::Stage stage, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      dxbc::ShaderDescription program = stage == dxbc::Stage::Vertex
                                            ? mesh_test::VertexShaderWith({{"POSITION", 0}, {"TEXCOORD", 0}})
                                            : mesh_test::ShaderOf(stage);
      program.name = name;
      WriteFile(std::string("asset/dx11/shader/") + name + ".fxo", dxbc::WriteContainer(program));
    }
  }

  // The full-screen quad passes share, kept until the test ends (given back before the device).
  struct Quad {
    Quad() : buffer(vrx::CreateFullScreenQuad()) {}
    ~Quad() { vrx::ReleaseAndClear(buffer); }
    vrx::VertexBuffer* buffer;
  };
  Quad* KeepQuad() { return Keep(new Quad); }

  tenvo::graphics::DeferredManager& Deferred() { return *published_->deferred; }
  tenvo::graphics::Manager& Graphics() { return *published_->manager; }

  // A game material read from its record and set up; kept until the test ends unless the test
  // takes it (Release).
  tenvo::graphics::ModelMaterial* SetUpMaterial(const mesh_test::mdl::MaterialRecord& record) {
    std::vector<uint8_t> bytes = mesh_test::mdl::WriteMaterial(record, 2);
    vrx::MemoryStream stream(bytes.data(), bytes.size());
    stream.Open(nullptr, vrx::kStreamModeReadBinary);
    auto* material = static_cast<tenvo::graphics::ModelMaterial*>(
        vrx::ModelMaterialFactory::GetInstalled()->CreateMaterial());
    EXPECT_EQ(material->Read(stream, 2), 0);
    material->Setup(0);
    return material;
  }

  // A record of `kind` that loads no shader, with the switches given.
  static mesh_test::mdl::MaterialRecord Record(const std::string& kind, const std::vector<std::string>& switches = {}) {
    mesh_test::mdl::MaterialRecord record;
    record.technique = kind;
    record.flags2 = vrx::Material::kFlagNoShaders;
    for (const std::string& name : switches) record.switches.push_back({name, -1});
    return record;
  }

  // The value of a material parameter as an int32.
  static int32_t IntParam(const vrx::Material& material, const char* name) {
    const vrx::MaterialParam* param = material.FindParam(name);
    int32_t value = 0;
    if (param != nullptr) std::memcpy(&value, param->value, sizeof(value));
    return value;
  }

 private:
  Published* published_ = nullptr;
};

}  // namespace graphics_test
