/*
 * Answers adapter, output and swap chain calls from the display model held by Environment. A
 * factory hands out adapters and an adapter hands out outputs; these store only indices and look
 * their configuration up when asked, so a changed model shows through existing objects.
 * CreateSwapChain completes and checks the description, then the swap chain keeps a single texture
 * as its buffer, which ResizeBuffers replaces. The swap chain holds references to its factory and
 * device until it is destroyed. Present counts and logs the call, then passes the device's
 * immediate context to the environment.
 */
#include "platform/d3d11/d3d11_dxgi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/d3d11/d3d11_resource.h"

namespace plat::d3d11 {
namespace {

// The result points into the model's own list, so callers use it at once and do not store it. Null
// means the index is past the end, which the enumerating methods turn into kErrorNotFound.
const AdapterConfig* FindAdapter(uint32_t index) {
  const DisplayModel& display = Environment::Get().Display();
  return index < display.adapters.size() ? &display.adapters[index] : nullptr;
}

const OutputConfig* FindOutput(uint32_t adapterIndex, uint32_t outputIndex) {
  const AdapterConfig* adapter = FindAdapter(adapterIndex);
  if (adapter == nullptr || outputIndex >= adapter->outputs.size()) return nullptr;
  return &adapter->outputs[outputIndex];
}

bool IsSwapChainFormat(Format format) {
  return format == FORMAT_R8G8B8A8_UNORM || format == FORMAT_B8G8R8A8_UNORM ||
         format == FORMAT_R16G16B16A16_FLOAT || format == FORMAT_R10G10B10A2_UNORM;
}

// Flip effects need at least two buffers, and only they may be combined with the tearing flag.
bool IsFlipModel(SwapEffect effect) {
  return effect == SWAP_EFFECT_FLIP_SEQUENTIAL || effect == SWAP_EFFECT_FLIP_DISCARD;
}

}  // namespace

Output::Output(uint32_t adapterIndex, uint32_t outputIndex)
    : Object(ObjectKind::Output), adapterIndex_(adapterIndex), outputIndex_(outputIndex) {}

void* Output::FindInterface(InterfaceId id) {
  if (id == InterfaceId::Output) return this;
  const OutputConfig* config = FindOutput(adapterIndex_, outputIndex_);
  // The cast holds because EnumOutputs makes every output as an Output6. The model can still hide
  // the newer interface by leaving offersOutput6 unset.
  if (id == InterfaceId::Output6 && config != nullptr && config->offersOutput6) return static_cast<Output6*>(this);
  return nullptr;
}

Result Output::GetDesc(OutputDesc* desc) {
  const OutputConfig* config = FindOutput(adapterIndex_, outputIndex_);
  if (desc == nullptr) return kErrorInvalidArg;
  if (config == nullptr) return kErrorFail;
  // The configuration is stored as the larger OutputDesc1, so the members both structures share
  // are copied one by one.
  std::memcpy(desc->deviceName, config->desc.deviceName, sizeof desc->deviceName);
  desc->desktopCoordinates = config->desc.desktopCoordinates;
  desc->attachedToDesktop = config->desc.attachedToDesktop;
  desc->rotation = config->desc.rotation;
  desc->monitor = config->desc.monitor;
  return kOk;
}

Result Output::GetDisplayModeList(Format format, uint32_t flags, uint32_t* count, ModeDesc* modes) {
  const OutputConfig* config = FindOutput(adapterIndex_, outputIndex_);
  if (count == nullptr) return kErrorInvalidArg;
  if (config == nullptr) return kErrorFail;
  std::vector<ModeDesc> matching;
  for (const ModeDesc& mode : config->modes) {
    const bool interlaced = mode.scanlineOrdering == MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST ||
                            mode.scanlineOrdering == MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST;
    // Interlaced modes are left out unless the caller asks for them. The filter runs before the
    // count is taken, so a counting call and a copying call with the same format and flags agree.
    if (mode.format == format && (!interlaced || (flags & ENUM_MODES_INTERLACED) != 0)) matching.push_back(mode);
  }
  if (modes == nullptr) {
    *count = static_cast<uint32_t>(matching.size());
    return kOk;
  }
  // On entry *count is the room in `modes`, on return the number written. With 5 matches and room
  // for 3, three are copied, *count stays 3 and the result is kErrorMoreData.
  const uint32_t copied = std::min<uint32_t>(*count, static_cast<uint32_t>(matching.size()));
  std::copy(matching.begin(), matching.begin() + copied, modes);
  const bool complete = copied == matching.size();
  *count = copied;
  return complete ? kOk : kErrorMoreData;
}

Result Output6::GetDesc1(OutputDesc1* desc) {
  const OutputConfig* config = FindOutput(adapterIndex_, outputIndex_);
  if (desc == nullptr) return kErrorInvalidArg;
  if (config == nullptr) return kErrorFail;
  *desc = config->desc;
  return kOk;
}

void* Adapter::FindInterface(InterfaceId id) { return id == InterfaceId::Adapter ? this : nullptr; }

Result Adapter::GetDesc(AdapterDesc* desc) {
  const AdapterConfig* config = FindAdapter(index_);
  if (desc == nullptr) return kErrorInvalidArg;
  // getDescFails makes only this query fail; the adapter can still be enumerated.
  if (config == nullptr || config->getDescFails) return kErrorFail;
  *desc = config->desc;
  return kOk;
}

Result Adapter::EnumOutputs(uint32_t index, Output** output) {
  if (output == nullptr) return kErrorInvalidArg;
  *output = nullptr;
  // Callers can count up from 0 until kErrorNotFound marks the end.
  if (FindOutput(index_, index) == nullptr) return kErrorNotFound;
  Output* created = new (std::nothrow) Output6(index_, index);
  if (created == nullptr) return kErrorOutOfMemory;
  *output = created;
  return kOk;
}

void* Factory1::FindInterface(InterfaceId id) {
  const DisplayModel& display = Environment::Get().Display();
  // Every factory is made as the newest kind; the older interfaces are its bases.
  Factory6* self = static_cast<Factory6*>(this);
  // The result travels as void*, so the pointer is converted to the requested class first.
  if (id == InterfaceId::Factory1) return static_cast<Factory1*>(self);
  if (id == InterfaceId::Factory5 && display.offersFactory5) return static_cast<Factory5*>(self);
  if (id == InterfaceId::Factory6 && display.offersFactory6) return self;
  return nullptr;
}

Result Factory1::EnumAdapters(uint32_t index, Adapter** adapter) {
  if (adapter == nullptr) return kErrorInvalidArg;
  *adapter = nullptr;
  if (FindAdapter(index) == nullptr) return kErrorNotFound;
  Adapter* created = new (std::nothrow) Adapter(index);
  if (created == nullptr) return kErrorOutOfMemory;
  *adapter = created;
  return kOk;
}

Result Factory1::MakeWindowAssociation(WindowHandle window, uint32_t flags) {
  // A call with any other bit is refused before the stored window and flags change.
  if ((flags & ~(MWA_NO_WINDOW_CHANGES | MWA_NO_ALT_ENTER | 0x4u)) != 0) return kErrorInvalidCall;
  associatedWindow_ = window;
  associationFlags_ = flags;
  return kOk;
}

Result Factory1::CreateSwapChain(Object* device, const SwapChainDesc* desc, SwapChain** swapChain) {
  if (swapChain == nullptr || desc == nullptr) return kErrorInvalidArg;
  *swapChain = nullptr;
  if (Environment::Get().ShouldFail(Call::CreateSwapChain)) return kErrorInvalidCall;
  // The kind check matters later: Present casts the stored Object to Device without testing it
  // again.
  if (device == nullptr || device->GetKind() != ObjectKind::Device || desc->outputWindow == 0) {
    return kErrorInvalidCall;
  }
  const DisplayModel& display = Environment::Get().Display();
  SwapChainDesc resolved = *desc;
  // Width and height are filled in separately: 0 x 720 with a client area 1280 wide becomes 1280 x
  // 720. The resolved copy is what the swap chain stores, so GetDesc reports the real size.
  if (resolved.bufferDesc.width == 0) resolved.bufferDesc.width = display.windowClientWidth;
  if (resolved.bufferDesc.height == 0) resolved.bufferDesc.height = display.windowClientHeight;
  const bool flip = IsFlipModel(resolved.swapEffect);
  // Multisampled buffers are refused. The buffer count must be 2 to 16 for flip effects and 1 to
  // 16 for the others, and the usage must include render target output or shader input.
  if (!IsSwapChainFormat(resolved.bufferDesc.format) || resolved.sampleDesc.count != 1 ||
      resolved.sampleDesc.quality != 0 || resolved.bufferCount > 16 || resolved.bufferCount < (flip ? 2u : 1u) ||
      (resolved.bufferUsage & (USAGE_RENDER_TARGET_OUTPUT | USAGE_SHADER_INPUT)) == 0) {
    return kErrorInvalidCall;
  }
  if ((resolved.flags & ~(SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | SWAP_CHAIN_FLAG_ALLOW_TEARING)) != 0) {
    return kErrorInvalidCall;
  }
  // Tearing needs both a flip effect and a display model that supports it.
  if ((resolved.flags & SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0 && (!flip || !display.tearingSupported)) {
    return kErrorInvalidCall;
  }
  SwapChain3* created = new (std::nothrow) SwapChain3(this, device, resolved);
  if (created == nullptr) return kErrorOutOfMemory;
  // The buffer is made after construction because a constructor cannot return failure. Releasing
  // the object on failure also gives back the factory and device references it took.
  if (!created->MakeBuffer()) {
    created->Release();
    return kErrorOutOfMemory;
  }
  *swapChain = created;
  return kOk;
}

Result Factory5::CheckFeatureSupport(Feature feature, void* data, uint32_t size) {
  // The size must match Bool32 exactly, since that is what gets written to `data`.
  if (feature != FEATURE_PRESENT_ALLOW_TEARING || data == nullptr || size != sizeof(Bool32)) return kErrorInvalidArg;
  const Bool32 supported = Environment::Get().Display().tearingSupported ? 1 : 0;
  std::memcpy(data, &supported, sizeof supported);
  return kOk;
}

Result Factory6::EnumAdapterByGpuPreference(uint32_t index, GpuPreference preference, Adapter** adapter) {
  if (adapter == nullptr || preference > GPU_PREFERENCE_HIGH_PERFORMANCE) return kErrorInvalidArg;
  *adapter = nullptr;
  const DisplayModel& display = Environment::Get().Display();
  uint32_t configIndex = index;
  // The high-performance list maps positions to configured adapters: with {1, 0}, index 0 yields
  // adapter 1. Other preferences, or an empty list, use the configured order. An entry naming an
  // adapter that does not exist ends in kErrorNotFound below.
  if (preference == GPU_PREFERENCE_HIGH_PERFORMANCE && !display.highPerformanceOrder.empty()) {
    if (index >= display.highPerformanceOrder.size()) return kErrorNotFound;
    configIndex = display.highPerformanceOrder[index];
  }
  if (FindAdapter(configIndex) == nullptr) return kErrorNotFound;
  Adapter* created = new (std::nothrow) Adapter(configIndex);
  if (created == nullptr) return kErrorOutOfMemory;
  *adapter = created;
  return kOk;
}

Result CreateFactory1(Factory1** factory) {
  if (factory == nullptr) return kErrorInvalidArg;
  *factory = nullptr;
  if (Environment::Get().ShouldFail(Call::CreateFactory)) return kErrorFail;
  // The newest class is created whatever the model offers; FindInterface decides which interfaces
  // a query can reach.
  Factory6* created = new (std::nothrow) Factory6();
  if (created == nullptr) return kErrorOutOfMemory;
  *factory = created;
  return kOk;
}

// Leaves buffer_ null. MakeBuffer must succeed before the object is handed out, because GetBuffer
// and ResizeBuffers use the buffer without a null check.
SwapChain::SwapChain(Factory1* factory, Object* device, const SwapChainDesc& desc)
    : Object(ObjectKind::SwapChain),
      factory_(factory),
      device_(device),
      desc_(desc),
      presents_([](const PresentRecord&) -> uint64_t { return sizeof(PresentRecord); }) {
  factory_->AddRef();
  device_->AddRef();
}

SwapChain::~SwapChain() {
  SafeRelease(buffer_);
  device_->Release();
  factory_->Release();
}

void* SwapChain::FindInterface(InterfaceId id) {
  if (id == InterfaceId::SwapChain) return this;
  if (id == InterfaceId::SwapChain3 && Environment::Get().Display().offersSwapChain3) {
    return static_cast<SwapChain3*>(this);
  }
  return nullptr;
}

// Builds the texture from desc_, so desc_ must already hold the wanted size, format and usage.
bool SwapChain::MakeBuffer() {
  Texture2D* buffer = new (std::nothrow) Texture2D();
  if (buffer == nullptr) return false;
  Texture2DDesc& desc = buffer->desc_;
  desc.width = desc_.bufferDesc.width;
  desc.height = desc_.bufferDesc.height;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.format = desc_.bufferDesc.format;
  // Usage bits become bind flags one for one; a usage of 0x30 sets both the render target and
  // shader resource binds.
  desc.bindFlags = ((desc_.bufferUsage & USAGE_RENDER_TARGET_OUTPUT) != 0 ? BIND_RENDER_TARGET : 0u) |
                   ((desc_.bufferUsage & USAGE_SHADER_INPUT) != 0 ? BIND_SHADER_RESOURCE : 0u);
  buffer->bindFlags_ = desc.bindFlags;
  if (!buffer->LayOutTexture(desc.format, desc.width, desc.height, 1, 1, 1)) {
    buffer->Release();
    return false;
  }
  // The old buffer is dropped only once the new one is laid out, so a failure above leaves the
  // swap chain with its previous buffer.
  SafeRelease(buffer_);
  buffer_ = buffer;
  return true;
}

Result SwapChain::GetBuffer(uint32_t index, InterfaceId id, void** buffer) {
  if (buffer == nullptr) return kErrorInvalidArg;
  *buffer = nullptr;
  // Only index 0 exists, whatever bufferCount says, because a single texture stands for all
  // buffers.
  if (index != 0) return kErrorInvalidCall;
  return buffer_->QueryInterface(id, buffer);
}

Result SwapChain::Present(uint32_t syncInterval, uint32_t flags) {
  if (syncInterval > 4 || (flags & ~PRESENT_ALLOW_TEARING) != 0) return kErrorInvalidCall;
  // A tearing present needs a swap chain created with the tearing flag, a sync interval of 0 and
  // windowed mode.
  if ((flags & PRESENT_ALLOW_TEARING) != 0 &&
      ((desc_.flags & SWAP_CHAIN_FLAG_ALLOW_TEARING) == 0 || syncInterval != 0 || fullscreen_)) {
    return kErrorInvalidCall;
  }
  // Counted before the environment is called, so the first present is reported as number 1.
  // Refused presents are neither counted nor logged.
  ++presentCount_;
  presents_.Add(PresentRecord{syncInterval, flags});
  DeviceContext* immediate = nullptr;
  // GetImmediateContext hands out a reference, which is released once OnPresent has returned.
  static_cast<Device*>(device_)->GetImmediateContext(&immediate);
  Environment::Get().OnPresent(immediate, presentCount_);
  SafeRelease(immediate);
  return kOk;
}

Result SwapChain::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format,
                                uint32_t flags) {
  if (Environment::Get().ShouldFail(Call::ResizeBuffers)) return kErrorDeviceRemoved;
  // Every reference to a buffer (views included) must be gone first.
  if (buffer_->GetRefCount() != 1) return kErrorInvalidCall;
  // The tearing choice is fixed at creation; a resize must repeat it, whether set or unset.
  if ((flags & SWAP_CHAIN_FLAG_ALLOW_TEARING) != (desc_.flags & SWAP_CHAIN_FLAG_ALLOW_TEARING)) {
    return kErrorInvalidCall;
  }
  SwapChainDesc resized = desc_;
  const DisplayModel& display = Environment::Get().Display();
  if (bufferCount != 0) resized.bufferCount = bufferCount;
  // A zero size means the window's current client size, not the old buffer size. A zero buffer
  // count or FORMAT_UNKNOWN, by contrast, keeps the present value.
  resized.bufferDesc.width = width != 0 ? width : display.windowClientWidth;
  resized.bufferDesc.height = height != 0 ? height : display.windowClientHeight;
  if (format != FORMAT_UNKNOWN) resized.bufferDesc.format = format;
  resized.flags = flags;
  if (!IsSwapChainFormat(resized.bufferDesc.format) || resized.bufferCount > 16 ||
      resized.bufferCount < (IsFlipModel(resized.swapEffect) ? 2u : 1u)) {
    return kErrorInvalidCall;
  }
  // MakeBuffer reads desc_, so the new description goes in first and is put back if the texture
  // cannot be made. Description and buffer therefore stay in step.
  const SwapChainDesc previous = desc_;
  desc_ = resized;
  if (!MakeBuffer()) {
    desc_ = previous;
    return kErrorOutOfMemory;
  }
  ++resizeCount_;
  return kOk;
}

Result SwapChain::GetFullscreenState(Bool32* fullscreen, Output** target) {
  // Either pointer may be null. The target is reported as null even in fullscreen, since
  // SetFullscreenState ignores the output it is given.
  if (fullscreen != nullptr) *fullscreen = fullscreen_;
  if (target != nullptr) *target = nullptr;
  return kOk;
}

Result SwapChain::SetFullscreenState(Bool32 fullscreen, Output*) {
  fullscreen_ = fullscreen ? 1 : 0;
  return kOk;
}

Result SwapChain::GetDesc(SwapChainDesc* desc) {
  if (desc == nullptr) return kErrorInvalidArg;
  *desc = desc_;
  return kOk;
}

Result SwapChain::GetParent(InterfaceId id, void** parent) {
  if (parent == nullptr) return kErrorInvalidArg;
  return factory_->QueryInterface(id, parent);
}

Result SwapChain3::SetColorSpace1(ColorSpace colorSpace) {
  // An unsupported colour space leaves the current one in place.
  if (colorSpace != COLOR_SPACE_RGB_FULL_G22_NONE_P709 && colorSpace != COLOR_SPACE_RGB_FULL_G10_NONE_P709 &&
      colorSpace != COLOR_SPACE_RGB_FULL_G2084_NONE_P2020) {
    return kErrorUnsupported;
  }
  colorSpace_ = colorSpace;
  return kOk;
}

}  // namespace plat::d3d11
