// Shared set-up of the mesh batch tests: the stand-in device with its real renderer, a model
// whose meshes draw with stand-in shaders, and makers of mesh instances, materials and buffer
// read-backs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "mesh_test_fixture.h"

namespace batch_test {

using namespace mesh_test;

class BatchFixture : public MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    WriteVariant("mesh", "COMPILE_VS", VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("mesh", "COMPILE_PS", ShaderOf(dxbc::Stage::Pixel));
    WriteVariant("mesh", "COMPILE_VSBUILD_TRANSPARENT", VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("mesh", "COMPILE_PSBUILD_TRANSPARENT", ShaderOf(dxbc::Stage::Pixel));
    model_ = Keep(new vrx::Model("batch"));
    opaque_ = AddMaterial(Record("opaque", 0, 0));
    context_->ClearLog();
  }

  static mdl::MaterialRecord Record(const std::string& name, uint32_t blend, uint32_t flags2, float sortBias = 0.0f,
                                    uint32_t renderFlags = 0) {
    mdl::MaterialRecord record;
    record.name = name;
    record.shader = "mesh";
    record.blendMode = blend;
    record.flags2 = flags2;
    record.sortBias = sortBias;
    record.renderFlags = renderFlags;
    return record;
  }

  // A material of the model (its index in the model's list).
  uint32_t AddMaterial(const mdl::MaterialRecord& record) {
    vrx::Material* material = MakeMaterial(record);
    material->Setup(0);
    EXPECT_TRUE(model_->AddMaterial(material));
    return materialCount_++;
  }
  vrx::Material* MaterialAt(uint32_t index) const { return model_->GetMaterials()[index]; }

  // A mesh of `parts` parts of six 16-bit indices over four positions, drawn with `material`,
  // with `joints` joints (identity binds) and bounds -1..1.
  vrx::Mesh* AddMesh(uint32_t material, uint32_t joints = 0, uint32_t parts = 1) {
    mdl::MeshRecord record;
    record.name = "mesh" + std::to_string(meshCount_++);
    for (uint32_t p = 0; p < parts; ++p) {
      mdl::PartRecord part;
      part.material = material;
      part.streams = {{vrx::kStreamPosition, 12, mdl::FloatBytes(std::vector<float>(12, 0.0f))},
                      {vrx::kStreamIndices, 2, mdl::IndexBytes({0, 1, 2, 2, 1, 3}, 2)}};
      record.parts.push_back(part);
    }
    for (uint32_t j = 0; j < joints; ++j) {
      mdl::JointRecord joint;
      joint.name = "joint" + std::to_string(j);
      const vmath::Matrix4 identity = vmath::Matrix4::Identity();
      std::memcpy(joint.bind, &identity, sizeof joint.bind);
      record.joints.push_back(joint);
    }
    for (int a = 0; a < 3; ++a) {
      record.boundsMin[a] = -1.0f;
      record.boundsMax[a] = 1.0f;
    }
    auto* mesh = new vrx::Mesh;
    EXPECT_EQ(ReadMesh(mesh, mdl::WriteMesh(record, 1), 1, model_), 0);
    EXPECT_TRUE(model_->AddMesh(mesh));
    return mesh;
  }

  // A mesh instance with material instances of its own, world bounds around `centre`.
  vrx::MeshInstance* Instance(vrx::Mesh* mesh, vmath::Vector3 centre = vmath::Vector3(), float half = 1.0f) {
    auto* instance = Keep(new vrx::MeshInstance(mesh, nullptr, nullptr, 0));
    instance->worldBounds.minimum = vmath::Vector4(centre - vmath::Vector3(half), 0.0f);
    instance->worldBounds.maximum = vmath::Vector4(centre + vmath::Vector3(half), 0.0f);
    return instance;
  }

  static vrx::MeshBatch::MeshInstanceHolder Hold(vrx::MeshInstance* instance) {
    vrx::MeshBatch::MeshInstanceHolder holder;
    holder.meshInstance = instance;
    return holder;
  }

  // The bytes the stand-in holds for a GPU buffer.
  static std::vector<uint8_t> Bytes(vrx::GPUBuffer* buffer) {
    if (buffer == nullptr) return {};
    const auto& objects = static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects();
    const uint8_t* data = objects.buffer->GetSubresourceData(0);
    return std::vector<uint8_t>(data, data + buffer->GetDesc().size);
  }
  static std::vector<uint8_t> Bytes(vrx::ConstantBuffer* buffer) {
    const uint8_t* data = static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer()->GetSubresourceData(0);
    return std::vector<uint8_t>(data, data + buffer->GetSize());
  }
  template <typename T>
  static T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }

  vrx::Model* model_ = nullptr;
  uint32_t opaque_ = 0;
  uint32_t materialCount_ = 0;
  uint32_t meshCount_ = 0;
};

}  // namespace batch_test
