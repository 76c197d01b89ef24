// The DXGI side of the stand-in: factory, adapters, outputs with their display modes and colour
// spaces, and the swap chain. What the adapters and outputs are comes from the test environment.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_format.h"
#include "platform/d3d11/d3d11_record.h"
#include "platform/d3d11/d3d11_types.h"

namespace plat::d3d11 {

class Texture2D;

struct Rational {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
};

enum ModeScanlineOrder : uint32_t {
  MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
  MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
  MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
  MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
};

enum ModeScaling : uint32_t { MODE_SCALING_UNSPECIFIED = 0, MODE_SCALING_CENTERED = 1, MODE_SCALING_STRETCHED = 2 };

struct ModeDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  Rational refreshRate;
  Format format = FORMAT_UNKNOWN;
  uint32_t scanlineOrdering = MODE_SCANLINE_ORDER_UNSPECIFIED;
  uint32_t scaling = MODE_SCALING_UNSPECIFIED;
};

constexpr uint32_t ENUM_MODES_INTERLACED = 0x1;

enum ColorSpace : uint32_t {
  COLOR_SPACE_RGB_FULL_G22_NONE_P709 = 0,
  COLOR_SPACE_RGB_FULL_G10_NONE_P709 = 1,
  COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 = 12,
};

struct AdapterDesc {
  wchar_t description[128] = {};
  uint32_t vendorId = 0;
  uint32_t deviceId = 0;
  uint32_t subSysId = 0;
  uint32_t revision = 0;
  uint64_t dedicatedVideoMemory = 0;
  uint64_t dedicatedSystemMemory = 0;
  uint64_t sharedSystemMemory = 0;
  uint64_t luid = 0;
};

struct OutputDesc {
  wchar_t deviceName[32] = {};
  Rect desktopCoordinates;
  Bool32 attachedToDesktop = 1;
  uint32_t rotation = 1;
  MonitorHandle monitor = 0;
};

struct OutputDesc1 {
  wchar_t deviceName[32] = {};
  Rect desktopCoordinates;
  Bool32 attachedToDesktop = 1;
  uint32_t rotation = 1;
  MonitorHandle monitor = 0;
  uint32_t bitsPerColor = 8;
  ColorSpace colorSpace = COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  float redPrimary[2] = {};
  float greenPrimary[2] = {};
  float bluePrimary[2] = {};
  float whitePoint[2] = {};
  float minLuminance = 0.0f;
  float maxLuminance = 0.0f;
  float maxFullFrameLuminance = 0.0f;
};

enum GpuPreference : uint32_t {
  GPU_PREFERENCE_UNSPECIFIED = 0,
  GPU_PREFERENCE_MINIMUM_POWER = 1,
  GPU_PREFERENCE_HIGH_PERFORMANCE = 2,
};

enum Feature : uint32_t { FEATURE_PRESENT_ALLOW_TEARING = 0 };

constexpr uint32_t MWA_NO_WINDOW_CHANGES = 0x1;
constexpr uint32_t MWA_NO_ALT_ENTER = 0x2;

constexpr uint32_t USAGE_SHADER_INPUT = 0x10;
constexpr uint32_t USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum SwapEffect : uint32_t {
  SWAP_EFFECT_DISCARD = 0,
  SWAP_EFFECT_SEQUENTIAL = 1,
  SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum SwapChainFlag : uint32_t {
  SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 0x2,
  SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800,
};

constexpr uint32_t PRESENT_ALLOW_TEARING = 0x200;

struct SwapChainDesc {
  ModeDesc bufferDesc;
  SampleDesc sampleDesc;
  uint32_t bufferUsage = 0;
  uint32_t bufferCount = 0;
  WindowHandle outputWindow = 0;
  Bool32 windowed = 1;
  SwapEffect swapEffect = SWAP_EFFECT_DISCARD;
  uint32_t flags = 0;
};

class Output : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Output;
  Result GetDesc(OutputDesc* desc);
  // With `modes` null writes the count; otherwise copies up to *count modes of that format and
  // reports kErrorMoreData when they do not all fit.
  Result GetDisplayModeList(Format format, uint32_t flags, uint32_t* count, ModeDesc* modes);

 protected:
  Output(uint32_t adapterIndex, uint32_t outputIndex);
  void* FindInterface(InterfaceId id) override;

  uint32_t adapterIndex_;
  uint32_t outputIndex_;

  friend class Adapter;
};

class Output6 : public Output {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Output6;
  Result GetDesc1(OutputDesc1* desc);

 private:
  Output6(uint32_t adapterIndex, uint32_t outputIndex) : Output(adapterIndex, outputIndex) {}
  friend class Adapter;
};

class Adapter : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Adapter;
  Result GetDesc(AdapterDesc* desc);
  Result EnumOutputs(uint32_t index, Output** output);
  // Stand-in only: the configured adapter this object stands for.
  uint32_t GetIndex() const { return index_; }

 protected:
  void* FindInterface(InterfaceId id) override;

 private:
  explicit Adapter(uint32_t index) : Object(ObjectKind::Adapter), index_(index) {}
  uint32_t index_;

  friend class Factory1;
  friend class Factory6;
};

class SwapChain;

class Factory1 : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Factory1;
  Result EnumAdapters(uint32_t index, Adapter** adapter);
  // `device` is the device the swap chain presents from.
  Result CreateSwapChain(Object* device, const SwapChainDesc* desc, SwapChain** swapChain);
  Result MakeWindowAssociation(WindowHandle window, uint32_t flags);

  // Stand-in only: what the last MakeWindowAssociation asked.
  WindowHandle GetAssociatedWindow() const { return associatedWindow_; }
  uint32_t GetAssociationFlags() const { return associationFlags_; }

 protected:
  Factory1() : Object(ObjectKind::Factory) {}
  void* FindInterface(InterfaceId id) override;

 private:
  WindowHandle associatedWindow_ = 0;
  uint32_t associationFlags_ = 0;
};

class Factory5 : public Factory1 {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Factory5;
  Result CheckFeatureSupport(Feature feature, void* data, uint32_t size);
};

class Factory6 : public Factory5 {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::Factory6;
  Result EnumAdapterByGpuPreference(uint32_t index, GpuPreference preference, Adapter** adapter);

 private:
  Factory6() = default;
  friend Result CreateFactory1(Factory1** factory);
};

// One present as the swap chain received it.
struct PresentRecord {
  uint32_t syncInterval = 0;
  uint32_t flags = 0;
};

class SwapChain : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::SwapChain;
  // Buffer 0 as a Texture2D, with one more reference.
  Result GetBuffer(uint32_t index, InterfaceId id, void** buffer);
  Result Present(uint32_t syncInterval, uint32_t flags);
  // Refused (kErrorInvalidCall) while anything outside the swap chain still holds a buffer.
  Result ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags);
  Result GetFullscreenState(Bool32* fullscreen, Output** target);
  Result SetFullscreenState(Bool32 fullscreen, Output* target);
  Result GetDesc(SwapChainDesc* desc);
  Result GetParent(InterfaceId id, void** parent);

  // Stand-in only. The presents made while the environment records (the last ones, up to its
  // record capacity); the count covers every present.
  const std::deque<PresentRecord>& GetPresents() const { return presents_.Records(); }
  uint64_t GetPresentCount() const { return presentCount_; }
  ColorSpace GetColorSpace() const { return colorSpace_; }
  uint32_t GetResizeCount() const { return resizeCount_; }

 protected:
  SwapChain(Factory1* factory, Object* device, const SwapChainDesc& desc);
  ~SwapChain() override;
  void* FindInterface(InterfaceId id) override;
  bool MakeBuffer();

  Factory1* factory_;
  Object* device_;  // held, as the swap chain presents what its device drew
  SwapChainDesc desc_;
  Texture2D* buffer_ = nullptr;
  RecordLog<PresentRecord> presents_;
  uint64_t presentCount_ = 0;
  ColorSpace colorSpace_ = COLOR_SPACE_RGB_FULL_G22_NONE_P709;
  Bool32 fullscreen_ = 0;
  uint32_t resizeCount_ = 0;

  friend class Factory1;
};

class SwapChain3 : public SwapChain {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::SwapChain3;
  Result SetColorSpace1(ColorSpace colorSpace);

 private:
  SwapChain3(Factory1* factory, Object* device, const SwapChainDesc& desc) : SwapChain(factory, device, desc) {}
  friend class Factory1;
};

// Makes the factory; every object of DXGI comes from it.
Result CreateFactory1(Factory1** factory);

}  // namespace plat::d3d11
