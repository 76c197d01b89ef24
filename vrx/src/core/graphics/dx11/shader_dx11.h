// The Direct3D 11 forms of the five shader stages, and the vertex shader's input layouts: the
// inputs of its signature with their vertex-attribute bookkeeping, in a plain form and in four
// variants for packed per-attribute streams.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"

namespace plat::d3d11 {
class ComputeShader;
class Device;
class DomainShader;
class HullShader;
class InputLayout;
class PixelShader;
class VertexShader;
}  // namespace plat::d3d11

namespace vrx {

// Input-layout variants: 0 as the signature says; with separate streams also 1 colours as
// B8G8R8A8_UNORM, 2 colours as R8G8B8A8_UNORM, 3 normals and tangents as R8G8B8A8_SNORM, 4 both
// changes of 2 and 3.
inline constexpr uint32_t kInputLayoutVariants = 5;

// What the input signature of a vertex shader gives: the layouts (any may be null), the mask of
// the vertex attributes it reads and one (kind, semantic index) record per application input.
struct InputLayoutSet {
  InputLayoutSet() = default;
  ~InputLayoutSet();
  InputLayoutSet(const InputLayoutSet&) = delete;
  InputLayoutSet& operator=(const InputLayoutSet&) = delete;

  plat::d3d11::InputLayout* layouts[kInputLayoutVariants] = {};
  uint32_t attributeMask = 0;
  Array<VertexAttribute> attributes;
};

// The attribute bit and kind of a semantic name, compared whole; false for a name outside the
// engine's semantic table.
bool FindVertexSemantic(const char* name, uint32_t* bit, int32_t* kind);

// Reads the input signature ("ISGN") of valid bytecode and makes the layouts. False when the
// signature's count, names or registers lie outside it; the shader is then refused. A signature
// the device does not accept leaves the layouts null (logged when the shader is malformed).
bool CreateInputLayouts(plat::d3d11::Device* device, const void* code, uint64_t size, bool separateStreams,
                        InputLayoutSet* set);

class VertexShaderDX11 : public VertexShader {
 public:
  // Takes over the shader's reference, the reflection and the set's layouts and records.
  VertexShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, plat::d3d11::VertexShader* shader,
                   InputLayoutSet* layouts);
  ~VertexShaderDX11() override;
  plat::d3d11::VertexShader* GetShader() const { return shader_; }
  plat::d3d11::InputLayout* GetInputLayout(uint32_t variant) const {
    return variant < kInputLayoutVariants ? inputLayouts_[variant] : nullptr;
  }

 private:
  plat::d3d11::VertexShader* shader_;
  plat::d3d11::InputLayout* inputLayouts_[kInputLayoutVariants] = {};
};

class PixelShaderDX11 : public PixelShader {
 public:
  PixelShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, plat::d3d11::PixelShader* shader)
      : PixelShader(reflection, bytecodeSize), shader_(shader) {}
  ~PixelShaderDX11() override;
  plat::d3d11::PixelShader* GetShader() const { return shader_; }

 private:
  plat::d3d11::PixelShader* shader_;
};

class HullShaderDX11 : public HullShader {
 public:
  HullShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, plat::d3d11::HullShader* shader)
      : HullShader(reflection, bytecodeSize), shader_(shader) {}
  ~HullShaderDX11() override;
  plat::d3d11::HullShader* GetShader() const { return shader_; }

 private:
  plat::d3d11::HullShader* shader_;
};

class DomainShaderDX11 : public DomainShader {
 public:
  DomainShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, plat::d3d11::DomainShader* shader)
      : DomainShader(reflection, bytecodeSize), shader_(shader) {}
  ~DomainShaderDX11() override;
  plat::d3d11::DomainShader* GetShader() const { return shader_; }

 private:
  plat::d3d11::DomainShader* shader_;
};

class ComputeShaderDX11 : public ComputeShader {
 public:
  ComputeShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, plat::d3d11::ComputeShader* shader)
      : ComputeShader(reflection, bytecodeSize), shader_(shader) {}
  ~ComputeShaderDX11() override;
  plat::d3d11::ComputeShader* GetShader() const { return shader_; }

 private:
  plat::d3d11::ComputeShader* shader_;
};

}  // namespace vrx
