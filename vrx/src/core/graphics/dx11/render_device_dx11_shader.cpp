// Shader creation of the Direct3D 11 device.
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/shader_reflection.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// Turns a missing name into an empty string, so that reflection, debug names and log messages get
// a valid pointer.
const char* Label(const char* name) { return name != nullptr ? name : ""; }

// The parts every stage is made of: the checked bytecode's reflection, then the stage's object
// from `create`, then the engine object from `wrap`. Null when any part fails.
template <typename Native, typename Create, typename Wrap>
auto MakeShader(RenderDevice* owner, const void* code, uint64_t size, const char* name, Create create, Wrap wrap)
    -> decltype(wrap(static_cast<ShaderReflection*>(nullptr), 0u, static_cast<Native*>(nullptr))) {
  // Reflection comes first because it checks the bytecode: when it fails, no Direct3D object has
  // been made and nothing needs undoing.
  ShaderReflection* reflection = nullptr;
  if (!ReadShaderReflection(code, size, Label(name), &reflection)) return nullptr;
  Native* native = nullptr;
  if (d3d::Failed(create(&native))) {
    // A failed `create` must leave nothing behind in `native`, because only the reflection is
    // freed here.
    delete reflection;
    return nullptr;
  }
  native->SetDebugName(Label(name));
  const uint32_t bytes = static_cast<uint32_t>(size);  // a valid container's size field is 32-bit
  // On success the new object takes over both the reflection and the native shader. On null they
  // still belong to this function, which frees them below.
  auto* shader = wrap(reflection, bytes, native);
  if (shader == nullptr) {
    native->Release();
    delete reflection;
    return nullptr;
  }
  // Counted last, so that only shaders really handed out add to the total.
  owner->AddShaderBytes(bytes);
  return shader;
}

}  // namespace

// The unnamed parameter is not used. Input layouts are made along with the shader, because
// Direct3D checks them against the input signature in the same bytecode.
VertexShader* RenderDeviceDX11::CreateVertexShader(const void* code, uint64_t size, bool separateStreams, uint32_t,
                                                   const char* name) {
  if (device_ == nullptr) return nullptr;
  // Shared by the two lambdas: `create` fills it and `wrap` hands it to the new object. This
  // relies on MakeShader calling them in that order.
  InputLayoutSet layouts;
  return MakeShader<d3d::VertexShader>(
      this, code, size, name,
      [&](d3d::VertexShader** shader) {
        const d3d::Result made = device_->CreateVertexShader(code, size, nullptr, shader);
        // Layouts are tried only after the shader itself was made. Bytecode can pass the
        // reflection step and still fail here, which fails the whole creation.
        if (d3d::Succeeded(made) && !CreateInputLayouts(device_, code, size, separateStreams, &layouts)) {
          VRX_LOG(3, "shader \"%s\": the input signature points outside its chunk", Label(name));
          // MakeShader does not release the native shader when `create` reports an error, so it
          // has to be released here before the error is returned.
          d3d::SafeRelease(*shader);
          return d3d::kErrorInvalidArg;
        }
        return made;
      },
      [&](ShaderReflection* reflection, uint32_t bytes, d3d::VertexShader* shader) -> VertexShader* {
        // The explicit return type matters: MakeShader derives its own return type from this
        // lambda, and callers expect the engine's base class.
        return new (std::nothrow) VertexShaderDX11(reflection, bytes, shader, &layouts);
      });
}

PixelShader* RenderDeviceDX11::CreatePixelShader(const void* code, uint64_t size, const char* name) {
  if (device_ == nullptr) return nullptr;
  // The null argument means no class linkage, so dynamic shader linking is not available to these
  // shaders.
  return MakeShader<d3d::PixelShader>(
      this, code, size, name, [&](d3d::PixelShader** shader) { return device_->CreatePixelShader(code, size, nullptr, shader); },
      [](ShaderReflection* reflection, uint32_t bytes, d3d::PixelShader* shader) -> PixelShader* {
        return new (std::nothrow) PixelShaderDX11(reflection, bytes, shader);
      });
}

// Differs from CreatePixelShader only in its types. The `wrap` lambda captures nothing, since all
// it needs arrives as arguments.
HullShader* RenderDeviceDX11::CreateHullShader(const void* code, uint64_t size, const char* name) {
  if (device_ == nullptr) return nullptr;
  return MakeShader<d3d::HullShader>(
      this, code, size, name, [&](d3d::HullShader** shader) { return device_->CreateHullShader(code, size, nullptr, shader); },
      [](ShaderReflection* reflection, uint32_t bytes, d3d::HullShader* shader) -> HullShader* {
        return new (std::nothrow) HullShaderDX11(reflection, bytes, shader);
      });
}

// The domain stage runs after the tessellator and is used together with a hull shader, but each is
// created on its own and nothing here pairs them.
DomainShader* RenderDeviceDX11::CreateDomainShader(const void* code, uint64_t size, const char* name) {
  if (device_ == nullptr) return nullptr;
  return MakeShader<d3d::DomainShader>(
      this, code, size, name,
      [&](d3d::DomainShader** shader) { return device_->CreateDomainShader(code, size, nullptr, shader); },
      [](ShaderReflection* reflection, uint32_t bytes, d3d::DomainShader* shader) -> DomainShader* {
        return new (std::nothrow) DomainShaderDX11(reflection, bytes, shader);
      });
}

// Returns null without a device, as the other stages do; the check comes before MakeShader because
// the `create` lambda uses the device directly.
ComputeShader* RenderDeviceDX11::CreateComputeShader(const void* code, uint64_t size, const char* name) {
  if (device_ == nullptr) return nullptr;
  return MakeShader<d3d::ComputeShader>(
      this, code, size, name,
      [&](d3d::ComputeShader** shader) { return device_->CreateComputeShader(code, size, nullptr, shader); },
      [](ShaderReflection* reflection, uint32_t bytes, d3d::ComputeShader* shader) -> ComputeShader* {
        return new (std::nothrow) ComputeShaderDX11(reflection, bytes, shader);
      });
}

}  // namespace vrx
