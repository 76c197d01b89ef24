// The Direct3D 11 stand-in device: creates resources, views, shaders, input layouts, state
// objects, queries, fences and deferred contexts, refusing what the real interface refuses.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_resource.h"
#include "platform/d3d11/d3d11_types.h"

namespace plat::d3d11 {

class DeviceContext;
enum class Call;

class Device : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Device;

  // Initial data, when given, holds one entry per subresource (mip + slice * mipLevels).
  Result CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** texture);
  Result CreateTexture3D(const Texture3DDesc* desc, const SubresourceData* initialData, Texture3D** texture);
  Result CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** buffer);
  // Stand-in extension, not a call of the real interface: CreateBuffer with initial data that
  // `fill` writes straight into the new buffer's storage, which it finds zeroed. The buffer is
  // the one CreateBuffer makes from the same bytes, without a staging block copied in between:
  // pages the filler leaves untouched are never read nor backed with memory, where a staging
  // block's spare capacity costs a fault per page to read (megabytes of it per map load).
  using BufferFiller = std::function<void(void* contents)>;
  Result CreateBufferFilledInPlace(const BufferDesc* desc, const BufferFiller& fill, Buffer** buffer);

  // A null description views the whole texture in its own format.
  Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc, ShaderResourceView** view);
  Result CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc, UnorderedAccessView** view);
  Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc, RenderTargetView** view);
  Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc, DepthStencilView** view);

  // Bytecode must be a well-formed DXBC container; class linkage is not supported (null).
  Result CreateVertexShader(const void* code, uint64_t size, void* classLinkage, VertexShader** shader);
  Result CreateHullShader(const void* code, uint64_t size, void* classLinkage, HullShader** shader);
  Result CreateDomainShader(const void* code, uint64_t size, void* classLinkage, DomainShader** shader);
  Result CreatePixelShader(const void* code, uint64_t size, void* classLinkage, PixelShader** shader);
  Result CreateComputeShader(const void* code, uint64_t size, void* classLinkage, ComputeShader** shader);
  // Every input of the shader's "ISGN" chunk that is not system-generated must have an element.
  Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, uint64_t size,
                           InputLayout** layout);

  Result CreateBlendState(const BlendStateDesc* desc, BlendState** state);
  Result CreateRasterizerState(const RasterizerStateDesc* desc, RasterizerState** state);
  Result CreateDepthStencilState(const DepthStencilStateDesc* desc, DepthStencilState** state);
  Result CreateSamplerState(const SamplerStateDesc* desc, SamplerState** state);

  Result CreateQuery(const QueryDesc* desc, Query** query);
  Result CreateDeferredContext(uint32_t flags, DeviceContext** context);
  void GetImmediateContext(DeviceContext** context);
  FeatureLevel GetFeatureLevel() const { return featureLevel_; }

 protected:
  Device(FeatureLevel level, DeviceContext* immediate);
  ~Device() override;
  void* FindInterface(InterfaceId id) override;

 private:
  // The checks and the empty buffer both kinds of creation share.
  Result MakeBuffer(const BufferDesc* desc, bool hasInitialData, Buffer** buffer);
  Result CreateShader(Call call, ShaderStage stage, const void* code, uint64_t size, void* classLinkage,
                      Shader** shader);

  FeatureLevel featureLevel_;
  DeviceContext* immediate_;  // one reference

  friend Result CreateDevice(Object*, DriverType, void*, uint32_t, const FeatureLevel*, uint32_t, uint32_t,
                             Device**, FeatureLevel*, DeviceContext**);
};

class Device5 : public Device {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Device5;
  Result CreateFence(uint64_t initialValue, uint32_t flags, Fence** fence);

 private:
  Device5(FeatureLevel level, DeviceContext* immediate) : Device(level, immediate) {}
  friend Result CreateDevice(Object*, DriverType, void*, uint32_t, const FeatureLevel*, uint32_t, uint32_t,
                             Device**, FeatureLevel*, DeviceContext**);
};

// Makes a device and its immediate context. With an adapter the driver type must be
// DRIVER_TYPE_UNKNOWN; the first of the feature levels 11_1 and 11_0 asked for is reached.
Result CreateDevice(Object* adapter, DriverType driverType, void* software, uint32_t flags,
                    const FeatureLevel* featureLevels, uint32_t featureLevelCount, uint32_t sdkVersion,
                    Device** device, FeatureLevel* reachedLevel, DeviceContext** immediateContext);

}  // namespace plat::d3d11
