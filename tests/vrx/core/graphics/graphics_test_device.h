// A render device for the graphics tests: the Direct3D 11 device's texture side over the
// stand-in (dx11_test_device.h), with recording fakes for the operations other pieces build
// (buffers, shaders, states), and a renderer that records the calls made on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/renderer_dx11.h"
#include "dx11_test_device.h"

namespace test {

// Records every call as one line of text.
class RecordingRenderer : public vrx::RendererDX11 {
 public:
  // One entry per recorded call, in call order. Nothing here trims the list, so a test that cares
  // only about later calls clears it first.
  std::vector<std::string> calls;

  // Record returns void, so the comma expression logs the call and then yields the value after it.
  // The other overrides that must return something use the same form.
  int Initialize(vrx::RenderDevice*) override { return Record("Initialize"), 0; }
  int Finalize() override { return Record("Finalize"), 0; }
  // Reads four floats from c without a check, so the caller must pass a full colour. Because of
  // %g, a clear to 0.5 and 1 is logged as "0.5" and "1", with no trailing zeros.
  void ClearRenderTarget(vrx::RenderTarget* t, const float* c, uint32_t v) override {
    Record("ClearRenderTarget %p %g %g %g %g %u", static_cast<void*>(t), c[0], c[1], c[2], c[3], v);
  }
  void ClearDepthStencil(vrx::RenderTarget* t, float d, uint8_t s, uint32_t f, uint32_t v) override {
    Record("ClearDepthStencil %p %g %u %u %u", static_cast<void*>(t), d, s, f, v);
  }
  int FinishCommandList() override { return Record("FinishCommandList"), 1; }
  int ExecuteCommandList() override { return Record("ExecuteCommandList"), 1; }
  // Only the first colour target's address is logged, however many there are; with n == 0 the
  // array isn't read and may be null. The view indices appear as the address of their array, not
  // as its values.
  void SetRenderTargets(uint32_t n, vrx::RenderTarget* const* t, vrx::RenderTarget* d, bool ro, const uint32_t* vi,
                        uint32_t dv) override {
    Record("SetRenderTargets %u %p %p %d %p %u", n, n > 0 ? static_cast<void*>(t[0]) : nullptr,
           static_cast<void*>(d), ro ? 1 : 0, static_cast<const void*>(vi), dv);
  }
  void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override { Record("SetViewport %d %d %d %d", x, y, w, h); }
  void SetScissorRect(const vrx::RenderRect& r) override {
    Record("SetScissorRect %d %d %d %d", r.left, r.top, r.right, r.bottom);
  }
  void SetBlendState(uint32_t h) override { Record("SetBlendState %u", h); }
  // The state getters leave no line and answer 0 whatever was set before, so code that saves a
  // state and puts it back will set handle 0.
  uint32_t GetBlendState() override { return 0; }
  void SetRasterizerState(uint32_t h) override { Record("SetRasterizerState %u", h); }
  uint32_t GetRasterizerState() override { return 0; }
  void SetDepthStencilState(uint32_t h) override { Record("SetDepthStencilState %u", h); }
  uint32_t GetDepthStencilState() override { return 0; }
  uint32_t SetPrimitiveTopology(uint32_t t) override { return Record("SetPrimitiveTopology %u", t), 0; }
  // Gives the same text as the GPUBuffer overload, which goes through Stage: "SetPSResource 3
  // <address>". Only the address tells which of the two was called.
  void SetPSResource(uint32_t r, vrx::Texture* t) override { Record("SetPSResource %u %p", r, static_cast<void*>(t)); }
  void SetVertexBuffer(vrx::VertexBuffer* b, uint32_t s, uint32_t o) override {
    Record("SetVertexBuffer %p %u %u", static_cast<void*>(b), s, o);
  }
  // Each buffer as "buffer:stride:offset".
  void SetVertexBuffers(uint32_t n, vrx::VertexBuffer* const* b, const uint32_t* s, const uint32_t* o) override {
    // The line is built piece by piece, so with many buffers it may grow past the 255 characters
    // that limit a single Record call.
    std::string text = Format("SetVertexBuffers %u", n);
    // With a null buffer array only the count is logged: n = 2 gives "SetVertexBuffers 2". Null
    // stride or offset arrays print as 0.
    for (uint32_t i = 0; i < n && b != nullptr; ++i) {
      text += Format(" %p:%u:%u", static_cast<void*>(b[i]), s != nullptr ? s[i] : 0, o != nullptr ? o[i] : 0);
    }
    calls.push_back(text);
  }
  void SetIndexBuffer(vrx::IndexBuffer* b) override { Record("SetIndexBuffer %p", static_cast<void*>(b)); }
  void SetVSConstantBuffer(uint32_t r, vrx::ConstantBuffer* b) override { Stage("VSConstantBuffer", r, b); }
  void SetVSResource(uint32_t r, vrx::GPUBuffer* b) override { Stage("VSResource", r, b); }
  void SetHSConstantBuffer(uint32_t r, vrx::ConstantBuffer* b) override { Stage("HSConstantBuffer", r, b); }
  void SetHSResource(uint32_t r, vrx::GPUBuffer* b) override { Stage("HSResource", r, b); }
  void SetDSConstantBuffer(uint32_t r, vrx::ConstantBuffer* b) override { Stage("DSConstantBuffer", r, b); }
  void SetDSResource(uint32_t r, vrx::GPUBuffer* b) override { Stage("DSResource", r, b); }
  void SetPSConstantBuffer(uint32_t r, vrx::ConstantBuffer* b) override { Stage("PSConstantBuffer", r, b); }
  void SetPSResource(uint32_t r, vrx::GPUBuffer* b) override { Stage("PSResource", r, b); }
  uint32_t SetPSSampler(uint32_t r, uint32_t h) override { return Record("SetPSSampler %u %u", r, h), 0; }
  void SetCSConstantBuffer(uint32_t r, vrx::ConstantBuffer* b) override { Stage("CSConstantBuffer", r, b); }
  void SetCSResource(uint32_t r, vrx::VertexBuffer* b) override { Stage("CSResource", r, b); }
  void SetCSResource(uint32_t r, vrx::IndexBuffer* b) override { Stage("CSResource", r, b); }
  void SetCSResource(uint32_t r, vrx::GPUBuffer* b) override { Stage("CSResource", r, b); }
  // The unnamed arguments of the unordered access overloads aren't logged, so tests can't check
  // them through calls.
  void SetCSUnorderedAccess(uint32_t r, vrx::Texture* t, const uint32_t*, uint32_t) override {
    Stage("CSUnorderedAccess", r, t);
  }
  void SetCSUnorderedAccess(uint32_t r, vrx::VertexBuffer* b, const uint32_t*) override {
    Stage("CSUnorderedAccess", r, b);
  }
  void SetCSUnorderedAccess(uint32_t r, vrx::IndexBuffer* b, const uint32_t*) override {
    Stage("CSUnorderedAccess", r, b);
  }
  void SetCSUnorderedAccess(uint32_t r, vrx::GPUBuffer* b, const uint32_t*) override {
    Stage("CSUnorderedAccess", r, b);
  }
  void SetCSResource(uint32_t r, vrx::Texture* t) override { Stage("CSResource", r, t); }
  uint32_t SetCSSampler(uint32_t r, uint32_t h) override { return Record("SetCSSampler %u %u", r, h), 0; }
  void SetVertexShader(vrx::VertexShader* s, uint32_t f) override {
    Record("SetVertexShader %p %u", static_cast<void*>(s), f);
  }
  void SetPixelShader(vrx::PixelShader* s) override { Record("SetPixelShader %p", static_cast<void*>(s)); }
  void SetHullShader(vrx::HullShader* s) override { Record("SetHullShader %p", static_cast<void*>(s)); }
  void SetDomainShader(vrx::DomainShader* s) override { Record("SetDomainShader %p", static_cast<void*>(s)); }
  void SetComputeShader(vrx::ComputeShader* s) override { Record("SetComputeShader %p", static_cast<void*>(s)); }
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) override { Record("Dispatch %u %u %u", x, y, z); }
  void DispatchIndirect(vrx::GPUBuffer* b, uint32_t o) override {
    Record("DispatchIndirect %p %u", static_cast<void*>(b), o);
  }
  void AllocateDispatchLabel(vrx::DispatchLabel*, uint32_t, bool) override { Record("AllocateDispatchLabel"); }
  void SignalDispatchLabel(vrx::DispatchLabel*) override { Record("SignalDispatchLabel"); }
  // Answers true at the first question, so a loop that waits for the label ends at once.
  bool IsDispatchLabelDone(vrx::DispatchLabel*) override { return Record("IsDispatchLabelDone"), true; }
  void Draw(uint32_t n) override { Record("Draw %u", n); }
  void DrawIndexed(uint32_t n, uint32_t f, int32_t b) override { Record("DrawIndexed %u %u %d", n, f, b); }
  void DrawIndexedInstanced(uint32_t n, uint32_t i, uint32_t f, int32_t b) override {
    Record("DrawIndexedInstanced %u %u %u %d", n, i, f, b);
  }
  void DrawIndexedInstancedIndirect(vrx::GPUBuffer* b, uint32_t o) override {
    Record("DrawIndexedInstancedIndirect %p %u", static_cast<void*>(b), o);
  }
  void CopyResource(vrx::GPUBuffer* d, vrx::GPUBuffer* s) override {
    Record("CopyResource %p %p", static_cast<void*>(d), static_cast<void*>(s));
  }

  // Public and static so that a test can build the line it expects with the same formatting as
  // Record, including the platform's own form of %p. Text beyond 255 characters is cut without
  // notice, and since the arguments are variadic, each must match its conversion, hence the casts
  // to void* at the callers.
  static std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
  }

 private:
  // Repeats the steps of Format because arguments taken through an ellipsis can't be passed on to
  // another function's ellipsis.
  void Record(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.push_back(text);
  }
  // Puts "Set" before the given name: Stage("VSResource", 2, b) logs "SetVSResource 2 <address>".
  // Any object pointer converts to const void* by itself, so the callers need no cast.
  void Stage(const char* what, uint32_t reg, const void* object) {
    Record("Set%s %u %p", what, reg, object);
  }
};

// Fakes of the buffer and shader objects: they keep what they were made with.
class FakeVertexBuffer : public vrx::VertexBuffer {
 public:
  // The storage is zeroed at full size first, so a buffer made without data reads as zeros. When
  // data is given, it must hold at least desc.size bytes.
  FakeVertexBuffer(const vrx::BufferDesc& desc, const void* data) : VertexBuffer(desc), contents(desc.size, 0) {
    if (data != nullptr) std::memcpy(contents.data(), data, desc.size);
  }
  // Hands out the live storage: writes take effect at once, which is why Unmap has nothing to do.
  // The pointer stays good as long as contents isn't resized.
  void* Map(vrx::Renderer*) override { return contents.data(); }
  void Unmap(vrx::Renderer*) override {}
  std::vector<uint8_t> contents;
};

class FakeConstantBuffer : public vrx::ConstantBuffer {
 public:
  // Starts as zeros. There is no parameter for initial data, so the first values come through Map
  // or Update.
  FakeConstantBuffer(uint32_t size, uint32_t flags) : ConstantBuffer(size, flags), contents(size, 0) {}
  void* Map(vrx::Renderer*) override { return contents.data(); }
  void Unmap(vrx::Renderer*) override {}
  // Copies the whole buffer, so data must hold as many bytes as the buffer was made with; there is
  // no partial update.
  void Update(vrx::Renderer*, const void* data) override { std::memcpy(contents.data(), data, contents.size()); }
  std::vector<uint8_t> contents;
};

// Serves the five shader kinds, whose base classes must accept a null pointer and a 32-bit size in
// their constructor.
template <typename Base>
class FakeShader : public Base {
 public:
  // The code is copied, so the caller may free it afterwards. The base gets the size cut to 32
  // bits, while bytecode uses the full 64-bit value. A null name becomes an empty string, as a
  // std::string must not be built from null.
  FakeShader(const void* code, uint64_t size, const char* shaderName)
      : Base(nullptr, static_cast<uint32_t>(size)),
        bytecode(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size),
        name(shaderName != nullptr ? shaderName : "") {}
  std::vector<uint8_t> bytecode;
  std::string name;
};

// A graphics object whose destruction the tests watch.
class Tracked : public vrx::GraphicsResource {
 public:
  // The counter is borrowed and must outlive the object, since the destructor writes to it.
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  // Counts instead of setting a flag, so several objects can share one counter and a test can see
  // how many are gone.
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Keeps what each faked creation was asked for in public tables that tests read directly. The
// kinds that have no fake here return null from their creation call, so code under test must not
// use the result of those.
class TestDevice : public StandInTestDevice {
 public:
  explicit TestDevice(bool manualReleasePasses = true) : StandInTestDevice(manualReleasePasses) {}

  // renderer is only a second pointer to the object that MakeImmediateRenderer handed to the
  // device. It is dropped before the base tears down, so after Finalize a test finds null and not
  // a pointer whose target may be gone.
  int Finalize() override {
    renderer = nullptr;
    return StandInTestDevice::Finalize();
  }

  // Handed to the device: finalisation destroys it.
  void SetMainColorTarget(vrx::RenderTarget* target) { mainColorTarget_ = target; }

  vrx::Renderer* CreateDeferredRenderer() override { return nullptr; }
  void DestroyDeferredRenderer(vrx::Renderer*) override {}
  // The fake object bypasses the real creation path, so its size is reported to the byte count by
  // hand; it counts in full even when data is null.
  vrx::VertexBuffer* CreateVertexBuffer(const vrx::BufferDesc& desc, const void* data) override {
    AddBufferBytes(desc.size);
    return new FakeVertexBuffer(desc, data);
  }
  vrx::IndexBuffer* CreateIndexBuffer(const vrx::BufferDesc&, const void*) override { return nullptr; }
  // The initial data is ignored: the new buffer reads as zeros whatever was passed.
  vrx::ConstantBuffer* CreateConstantBuffer(uint32_t size, uint32_t flags, const void*) override {
    auto* buffer = new FakeConstantBuffer(size, flags);
    // Plain pointers that own nothing: the caller gets the same object, and once it is destroyed
    // its entry here must not be used.
    constantBuffers.push_back(buffer);
    return buffer;
  }
  vrx::GPUBuffer* CreateGPUBuffer(const vrx::GPUBufferDesc&, const void*, const vrx::GPUBufferFiller&) override {
    return nullptr;
  }
  vrx::GPUTimer* CreateGPUTimer() override { return nullptr; }
  vrx::VertexShader* CreateVertexShader(const void* code, uint64_t size, bool separate, uint32_t,
                                        const char* name) override {
    // Holds the value of the latest call only, so a test must read it before the next vertex
    // shader is made. The unnamed option isn't kept.
    vertexShaderSeparateStreams = separate;
    return MakeShader<vrx::VertexShader>(code, size, name);
  }
  vrx::PixelShader* CreatePixelShader(const void* code, uint64_t size, const char* name) override {
    return MakeShader<vrx::PixelShader>(code, size, name);
  }
  vrx::HullShader* CreateHullShader(const void* code, uint64_t size, const char* name) override {
    return MakeShader<vrx::HullShader>(code, size, name);
  }
  vrx::DomainShader* CreateDomainShader(const void* code, uint64_t size, const char* name) override {
    return MakeShader<vrx::DomainShader>(code, size, name);
  }
  vrx::ComputeShader* CreateComputeShader(const void* code, uint64_t size, const char* name) override {
    return MakeShader<vrx::ComputeShader>(code, size, name);
  }
  // The handle is the descriptor's index in the table, so blendStates[handle] gives back what was
  // asked for.
  uint32_t CreateBlendState(const vrx::BlendDesc& desc) override { return Add(blendStates, desc); }
  uint32_t CreateRasterizerState(const vrx::RasterizerDesc& desc) override { return Add(rasterizerStates, desc); }
  uint32_t CreateDepthStencilState(const vrx::DepthStencilDesc& desc) override {
    return Add(depthStencilStates, desc);
  }
  uint32_t CreateSamplerState(const vrx::SamplerDesc& desc) override { return Add(samplerStates, desc); }
  vrx::GPUBuffer* CreateIndirectArgsBuffer(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return nullptr;
  }
  // Runs one pass: by the release thread's own hand in manual mode.
  void Pass() { RunReleasePass(); }

  // The immediate renderer while the device is initialised.
  RecordingRenderer* renderer = nullptr;
  std::vector<vrx::BlendDesc> blendStates;
  std::vector<vrx::RasterizerDesc> rasterizerStates;
  std::vector<vrx::DepthStencilDesc> depthStencilStates;
  std::vector<vrx::SamplerDesc> samplerStates;
  std::vector<FakeConstantBuffer*> constantBuffers;
  // Shaders of all five kinds share this list, in creation order; a null name is stored as an
  // empty string.
  std::vector<std::string> shaderNames;
  // Starts as true, so reading true proves nothing unless a vertex shader was made first.
  bool vertexShaderSeparateStreams = true;
  // While set, the four state creations return the invalid handle; a test can switch it on and off
  // between calls.
  bool failStates = false;

 protected:
  // The device and the test get the same object, so calls the device makes on its immediate
  // renderer show up in renderer->calls.
  vrx::RendererDX11* MakeImmediateRenderer() override {
    renderer = new RecordingRenderer();
    return renderer;
  }

 private:
  // Appends without looking for an equal entry: the first descriptor gets handle 0, and an
  // identical second one gets 1. The table's size thus tells how many creations got this far.
  template <typename Desc>
  uint32_t Add(std::vector<Desc>& table, const Desc& desc) {
    // Checked before the push, so a failed creation leaves the table as it was.
    if (failStates) return vrx::kInvalidStateHandle;
    table.push_back(desc);
    return static_cast<uint32_t>(table.size() - 1);
  }
  template <typename Base>
  Base* MakeShader(const void* code, uint64_t size, const char* name) {
    // The fake bypasses the real creation path here too, so the code size is added to the shader
    // byte count by hand.
    AddShaderBytes(static_cast<int64_t>(size));
    shaderNames.push_back(name != nullptr ? name : "");
    return new FakeShader<Base>(code, size, name);
  }
};

// Bytes of a state descriptor, for byte-wise comparison as the device's caches compare them.
template <typename Desc>
std::vector<uint8_t> BytesOf(const Desc& desc) {
  // Padding bytes are taken along with the fields, so two descriptors with equal fields give equal
  // bytes only if their padding agrees as well.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&desc);
  return std::vector<uint8_t>(bytes, bytes + sizeof desc);
}

}  // namespace test
