// Start-up, presentation, resizing and shut-down of the Direct3D 11 device, and the monitors and
// display modes its settings are checked and applied against.
#include "core/graphics/dx11/render_device_dx11.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "core/debug/debug_print.h"
#include "core/graphics/display_policy.h"
#include "core/graphics/render_data_format.h"
#include "core/graphics/dx11/renderer_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/memory/vrx_memory.h"
#include "core/text/vrx_utf8.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_resource.h"
#include "platform/display/plat_display.h"
#include "platform/plat_thread.h"

namespace vrx {
// SetWindow stores the interface's handle in window_, which goes unconverted to the platform's
// window calls; this stops the build if the two types ever drift apart.
static_assert(std::is_same_v<RenderDevice::WindowHandle, plat::window::WindowHandle>);

namespace d3d = plat::d3d11;
namespace display = plat::display;
namespace window = plat::window;

namespace {

// Bits, because a record's flags are gathered in steps: EnumMonitorProc sets the primary bit, and
// GetMonitorInfo later ORs in the other two. A primary monitor that shows HDR but does not hold
// the window ends up as 0x2 | 0x1 = 3.
constexpr uint8_t kMonitorHdr = 0x1;
constexpr uint8_t kMonitorPrimary = 0x2;
constexpr uint8_t kMonitorHoldsWindow = 0x4;

// There is no sizing border and no maximise box, so the user cannot drag the window to another
// size; its size comes from the settings.
constexpr uint32_t kWindowedStyle = window::kStyleCaption | window::kStyleSysMenu | window::kStyleMinimizeBox;

// Names the system reports in wide characters, as UTF-8.
String WideToMultiByte(const wchar_t* text) {
  String result;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    char encoded[8];
    EncodeUTF8Char(encoded, static_cast<uint32_t>(*c));
    result.Append(encoded);
  }
  return result;
}

// An exact, case-sensitive comparison of device names. Neither pointer may be null.
bool SameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// A record of the monitor list, or the one GetWindowMonitor gives when no monitor holds the window.
bool IsKnownMonitor(const MonitorInfo& monitor) { return !monitor.deviceName.IsEmpty(); }

// Monitor edges can be negative, as for a display to the left of the primary one: left -1920 and
// right 0 give 1920. The subtraction is done in 64 bits so that far-apart edges cannot overflow,
// and swapped edges still give a positive size.
uint32_t MonitorWidth(const MonitorInfo& monitor) {
  const int64_t width = static_cast<int64_t>(monitor.right) - monitor.left;
  return static_cast<uint32_t>(width < 0 ? -width : width);
}

uint32_t MonitorHeight(const MonitorInfo& monitor) {
  const int64_t height = static_cast<int64_t>(monitor.bottom) - monitor.top;
  return static_cast<uint32_t>(height < 0 ? -height : height);
}

// Called once per desktop monitor; context is the list to fill. It returns true even when a query
// fails, because false would end the enumeration and lose the monitors still to come.
bool EnumMonitorProc(display::MonitorHandle monitor, const display::Rect&, void* context) {
  auto& list = *static_cast<Array<MonitorInfo>*>(context);
  display::MonitorInfo info;
  if (!display::GetMonitorInfo(monitor, &info)) return true;
  uint32_t pathCount = 0;
  // The display paths are needed for the friendly name, which the monitor's own record lacks. A
  // monitor whose paths cannot be read is left out of the list.
  if (!display::GetDisplayConfigBufferSizes(&pathCount) || pathCount == 0) return true;
  Array<display::DisplayConfigPath> paths;
  if (!paths.Resize(pathCount) || !display::QueryDisplayConfig(&pathCount, paths.GetData())) return true;
  for (uint32_t i = 0; i < pathCount; ++i) {
    wchar_t sourceName[display::kDeviceNameCapacity] = {};
    if (!display::GetSourceDeviceName(paths[i], sourceName)) continue;
    StaticString<32> deviceName = WideToMultiByte(sourceName).CStr();
    // The device name links the two sources: a path belongs to this monitor when its source has
    // the same name. The loop goes on after a match, so a source with two matching paths adds two
    // records, and the lookups by name take the first.
    if (!SameName(deviceName.CStr(), info.deviceName)) continue;
    wchar_t friendlyName[display::kFriendlyNameCapacity] = {};
    if (!display::GetTargetFriendlyName(paths[i], friendlyName)) break;
    MonitorInfo record;
    record.deviceName = deviceName.CStr();
    record.friendlyName = WideToMultiByte(friendlyName).CStr();
    record.left = info.monitor.left;
    record.top = info.monitor.top;
    record.right = info.monitor.right;
    record.bottom = info.monitor.bottom;
    record.flags = (info.flags & display::kMonitorInfoPrimary) != 0 ? kMonitorPrimary : 0;
    list.PushBack(record);
  }
  return true;
}

}  // namespace

RenderDeviceDX11::~RenderDeviceDX11() {
  // A thread still running would outlive what it releases.
  StopReleaseThread(true);
  FinalizeBase();
  ReleaseDeviceObjects();
}

// A failing step undoes nothing: what was made so far stays in the members until
// ReleaseDeviceObjects lets go of it, from Finalize or from the destructor.
int RenderDeviceDX11::Initialize() {
  if (d3d::Failed(d3d::CreateFactory1(&factory_))) return 1;
  adapter_ = ChooseAdapter(factory_);
  if (adapter_ == nullptr) return 1;
  d3d::AdapterDesc adapterDesc;
  // An adapter that cannot be described is classed under vendor id 0, so the buffering choice
  // below still gets an input and start-up goes on.
  const uint32_t vendorClass =
      GetVendorClass(d3d::Succeeded(adapter_->GetDesc(&adapterDesc)) ? adapterDesc.vendorId : 0);

  SetExtraCpuBuffering(DecideExtraCpuBuffering(settings_.extra_buffering_mode, vendorClass));
  VRX_LOG(0, "Use Extra CPU Buffering: %s", UsesExtraCpuBuffering() ? "true" : "false");

  // Needs adapter_, which the HDR check enumerates, and must precede the swap chain, whose
  // description reads settings_.hdr and, through GetRefreshRate, the display name and rate that
  // this may replace.
  ValidateDisplaySettings();

  // Tried in this order, so 11_1 is taken where the system offers it and 11_0 otherwise.
  const d3d::FeatureLevel levels[] = {d3d::FEATURE_LEVEL_11_1, d3d::FEATURE_LEVEL_11_0};
  // Direct3D requires the unknown driver type when an explicit adapter is passed; naming a
  // hardware driver here would make the call fail.
  if (d3d::Failed(d3d::CreateDevice(adapter_, d3d::DRIVER_TYPE_UNKNOWN, nullptr, 0, levels, 2, d3d::kSdkVersion,
                                    &device_, nullptr, &immediateContext_)) ||
      device_ == nullptr || immediateContext_ == nullptr) {
    VRX_LOG(3, "Failed to create ID3D11Device.");
    return 1;
  }

  bool flipModel = false;
  d3d::Factory5* factory5 = nullptr;
  // Factory5 is the interface that can answer the tearing question, and its presence also selects
  // the flip model. Without it both stay false and start-up continues.
  if (d3d::Succeeded(d3d::QueryInterface(factory_, &factory5))) {
    flipModel = true;
    d3d::Bool32 allowTearing = 0;
    tearingSupported_ =
        d3d::Succeeded(factory5->CheckFeatureSupport(d3d::FEATURE_PRESENT_ALLOW_TEARING, &allowTearing,
                                                     sizeof allowTearing)) &&
        allowTearing != 0;
    factory5->Release();
  }

  window::Rect client;
  window::GetClientRect(window_, &client);
  const uint32_t clientWidth = static_cast<uint32_t>(client.right - client.left);
  const uint32_t clientHeight = static_cast<uint32_t>(client.bottom - client.top);
  swapChainDesc_ = MakeSwapChainDesc(clientWidth, clientHeight, GetRefreshRate(clientWidth, clientHeight),
                                     settings_.hdr, flipModel, tearingSupported_, window_);
  if (d3d::Failed(factory_->CreateSwapChain(device_, &swapChainDesc_, &swapChain_))) {
    VRX_LOG(3, "Failed to create IDXGISwapChain3.");
    return 1;
  }
  // Records what a new swap chain has, not what the settings want. When the settings' colour space
  // is another one, the comparison in ResizeBackBuffer fails and the first resize sets it, even at
  // an unchanged size.
  colorSpace_ = d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709;

  // The window procedure handles the window and Alt+Enter itself.
  d3d::Factory1* parent = nullptr;
  // The association has to be made on the factory that owns the swap chain, so it is asked for
  // through GetParent, first as Factory6 and then as Factory1. If both fail, the system's default
  // handling stays.
  if (d3d::Succeeded(swapChain_->GetParent(d3d::InterfaceId::Factory6, reinterpret_cast<void**>(&parent))) ||
      d3d::Succeeded(swapChain_->GetParent(d3d::InterfaceId::Factory1, reinterpret_cast<void**>(&parent)))) {
    parent->MakeWindowAssociation(window_, d3d::MWA_NO_WINDOW_CHANGES | d3d::MWA_NO_ALT_ENTER);
    parent->Release();
  }

  auto* renderer = new (std::nothrow) RendererDX11();
  if (renderer == nullptr) return 1;
  renderer->Initialize(this);
  renderer->SetContext(immediateContext_);
  immediateRenderer_ = renderer;

  // Must come before the main targets: with no render size source set, RenderSize reads the back
  // buffer's texture and would otherwise answer 0 x 0.
  backBufferTarget_ = CreateBackBufferRenderTarget();
  if (backBufferTarget_ == nullptr) {
    VRX_LOG(3, "Failed to create the back buffer render target.");
    return 1;
  }
  if (CreateMainTargets() != 0) return 1;
  immediateRenderer_->SetViewport(0, 0, static_cast<int32_t>(clientWidth), static_cast<int32_t>(clientHeight));
  return InitializeBase();
}

int RenderDeviceDX11::Finalize() {
  // DXGI does not allow a swap chain to be released while it is full screen, so it is switched to
  // windowed first.
  if (swapChain_ != nullptr) {
    d3d::Bool32 fullscreen = 0;
    swapChain_->GetFullscreenState(&fullscreen, nullptr);
    if (fullscreen != 0) swapChain_->SetFullscreenState(0, nullptr);
  }
  FinalizeBase();
  ReleaseDeviceObjects();
  return 0;
}

// Goes from the dependent objects to what they were made from: states, renderers and targets
// first, then swap chain and contexts, then device, adapter and factory.
void RenderDeviceDX11::ReleaseDeviceObjects() {
  ReleaseStateCaches();
  delete immediateRenderer_;
  immediateRenderer_ = nullptr;
  // Renderers still listed are deleted here. A caller that destroys one itself must first call
  // DestroyDeferredRenderer, or it would be deleted twice.
  for (Renderer* renderer : deferredRenderers_) delete renderer;
  deferredRenderers_.Clear();
  delete mainColorTarget_;
  delete mainDepthTarget_;
  delete backBufferTarget_;
  // The destructor runs this function again after Finalize; without the nulls it would delete the
  // targets a second time.
  mainColorTarget_ = mainDepthTarget_ = backBufferTarget_ = nullptr;
  d3d::SafeRelease(swapChain_);
  for (d3d::DeviceContext*& context : deferredContexts_) d3d::SafeRelease(context);
  deferredContexts_.Clear();
  d3d::SafeRelease(immediateContext_);
  d3d::SafeRelease(device_);
  d3d::SafeRelease(adapter_);
  d3d::SafeRelease(factory_);
}

// Wraps buffer 0 of the swap chain in a texture and a target. Returns null on failure, having let
// go of what it took, since a leftover reference to the buffer would block a later resize.
RenderTarget* RenderDeviceDX11::CreateBackBufferRenderTarget() {
  if (swapChain_ == nullptr || device_ == nullptr) return nullptr;
  d3d::Texture2D* buffer = nullptr;
  if (d3d::Failed(swapChain_->GetBuffer(0, d3d::InterfaceId::Texture2D, reinterpret_cast<void**>(&buffer)))) {
    return nullptr;
  }
  d3d::RenderTargetView* view = nullptr;
  // The target takes an array of views, here with one entry. It comes from AllocateMemory, so the
  // failure paths return it with FreeMemory and not delete.
  auto** views = static_cast<d3d::RenderTargetView**>(AllocateMemory(sizeof(d3d::RenderTargetView*)));
  if (views == nullptr || d3d::Failed(device_->CreateRenderTargetView(buffer, nullptr, &view))) {
    FreeMemory(views);
    buffer->Release();
    return nullptr;
  }
  views[0] = view;
  // The buffer's own size: the swap chain may have sized it from the window.
  d3d::Texture2DDesc bufferDesc;
  buffer->GetDesc(&bufferDesc);
  TextureDesc desc;
  // The format is read from swapChainDesc_, so that must already describe the current buffers.
  // ResizeBackBuffer keeps to this by updating it beforehand and restoring the old one when the
  // resize fails.
  desc.format = RenderDataFormatConverter::Convert(static_cast<uint32_t>(swapChainDesc_.bufferDesc.format));
  desc.width = bufferDesc.width;
  desc.height = bufferDesc.height;
  desc.depth = 0;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.renderTarget = 1;
  desc.shaderResource = 1;
  // The texture takes over the reference GetBuffer gave. That is why the last failure path below
  // deletes the texture and does not release the buffer as well.
  auto* texture = new (std::nothrow) TextureDX11(desc, 0, buffer, true, nullptr, nullptr, 0);
  if (texture == nullptr) {
    view->Release();
    FreeMemory(views);
    buffer->Release();
    return nullptr;
  }
  auto* target = new (std::nothrow) RenderTargetDX11(texture, views, nullptr, nullptr, 1);
  if (target == nullptr) {
    view->Release();
    FreeMemory(views);
    delete texture;
  }
  return target;
}

void RenderDeviceDX11::RenderSize(uint32_t* width, uint32_t* height) {
  *width = 0;
  *height = 0;
  // A source takes precedence over the back buffer, so the main targets may differ in size from
  // the window. If it writes nothing, the size stays 0 x 0.
  if (renderSizeSource_ != nullptr) {
    renderSizeSource_(renderSizeContext_, width, height);
  } else if (backBufferTarget_ != nullptr && backBufferTarget_->GetTexture() != nullptr) {
    *width = backBufferTarget_->GetTexture()->GetDesc().width;
    *height = backBufferTarget_->GetTexture()->GetDesc().height;
  }
}

int RenderDeviceDX11::CreateMainTargets() {
  RenderTargetDesc desc;
  RenderSize(&desc.width, &desc.height);
  desc.format = RenderDataFormatConverter::Convert(static_cast<uint32_t>(swapChainDesc_.bufferDesc.format));
  desc.arraySize = 1;
  desc.mipLevels = 1;
  mainColorTarget_ = CreateRenderTarget(desc);
  if (mainColorTarget_ == nullptr) return 1;
  // The same description is reused for the depth target, which keeps both at one size. If this
  // second creation fails, the colour target stays, and MainTargetsFit reports false because depth
  // is missing.
  desc.format = RenderDataFormat::R32_FLOAT;
  desc.depth = 1;
  mainDepthTarget_ = CreateRenderTarget(desc);
  return mainDepthTarget_ == nullptr ? 1 : 0;
}

d3d::Rational RenderDeviceDX11::GetRefreshRate(uint32_t width, uint32_t height) {
  if (adapter_ == nullptr) return d3d::Rational{};
  d3d::Output* output = nullptr;
  // A match leaves the loop with its output still referenced, to be released after the mode list
  // is read; outputs that do not match are released on the way.
  for (uint32_t index = 0; d3d::Succeeded(adapter_->EnumOutputs(index, &output)); ++index) {
    d3d::OutputDesc desc;
    display::MonitorInfo info;
    if (d3d::Succeeded(output->GetDesc(&desc)) && display::GetMonitorInfo(desc.monitor, &info) &&
        SameName(info.deviceName, settings_.display_name.CStr())) {
      break;
    }
    d3d::SafeRelease(output);
  }
  if (output == nullptr) return d3d::Rational{};
  // The count first, then the list.
  Array<d3d::ModeDesc> modes;
  uint32_t count = 0;
  // The first call has no list and only fills in count; the second fills the array sized from it.
  // If a step fails, count becomes 0 and ChooseRefreshRate gets an empty list.
  if (d3d::Failed(output->GetDisplayModeList(d3d::FORMAT_R8G8B8A8_UNORM, d3d::ENUM_MODES_INTERLACED, &count,
                                             nullptr)) ||
      !modes.Resize(count) ||
      d3d::Failed(output->GetDisplayModeList(d3d::FORMAT_R8G8B8A8_UNORM, d3d::ENUM_MODES_INTERLACED, &count,
                                             modes.GetData()))) {
    count = 0;
  }
  output->Release();
  modes.Resize(count);
  return ChooseRefreshRate(modes, width, height, settings_.refresh_rate);
}

bool RenderDeviceDX11::MainTargetsFit() {
  RenderTargetDesc wanted;
  RenderSize(&wanted.width, &wanted.height);
  const RenderDataFormat format =
      RenderDataFormatConverter::Convert(static_cast<uint32_t>(swapChainDesc_.bufferDesc.format));
  const Texture* color = mainColorTarget_ != nullptr ? mainColorTarget_->GetTexture() : nullptr;
  const Texture* depth = mainDepthTarget_ != nullptr ? mainDepthTarget_->GetTexture() : nullptr;
  // The depth format is not compared, because CreateMainTargets gives it the same one each time.
  // The colour format follows the back buffer and changes with HDR.
  return color != nullptr && depth != nullptr && color->GetDesc().width == wanted.width &&
         color->GetDesc().height == wanted.height && color->GetDesc().format == format &&
         depth->GetDesc().width == wanted.width && depth->GetDesc().height == wanted.height;
}

int RenderDeviceDX11::RecreateMainTargets() {
  delete mainColorTarget_;
  delete mainDepthTarget_;
  // Cleared before the rebuild, so that a failure in CreateMainTargets leaves null and not a
  // pointer to a deleted target.
  mainColorTarget_ = mainDepthTarget_ = nullptr;
  return CreateMainTargets();
}

// Example: with 1920 x 1080 buffers, a call for 1920 x 1080 in the same format and colour space
// keeps them, while 2560 x 1440 takes the full path below. A minimised window's 0 x 0 is turned
// away at once.
int RenderDeviceDX11::ResizeBackBuffer(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || swapChain_ == nullptr) return 1;
  // Buffers of that size and format already: nothing is rebuilt but main targets of another
  // size than the render size.
  if (backBufferTarget_ != nullptr && swapChainDesc_.bufferDesc.width == width &&
      swapChainDesc_.bufferDesc.height == height &&
      swapChainDesc_.bufferDesc.format == GetBackBufferFormat(settings_.hdr) &&
      colorSpace_ == GetBackBufferColorSpace(settings_.hdr)) {
    // The size matches, but the display or rate in the settings may have changed since, so the
    // recorded refresh rate is renewed.
    swapChainDesc_.bufferDesc.refreshRate = GetRefreshRate(width, height);
    if (MainTargetsFit()) return 0;
    // The GPU may still be working with the old main targets, so it is waited for before they are
    // deleted.
    Flush();
    return RecreateMainTargets();
  }
  Flush();
  // Kept for the failure path: the description is changed before the outcome of the resize is
  // known.
  const d3d::SwapChainDesc previous = swapChainDesc_;
  swapChainDesc_.bufferDesc.width = width;
  swapChainDesc_.bufferDesc.height = height;
  swapChainDesc_.bufferDesc.refreshRate = GetRefreshRate(width, height);
  swapChainDesc_.bufferDesc.format = GetBackBufferFormat(settings_.hdr);
  // DXGI refuses to resize while a reference to an old buffer is held, and this target holds the
  // texture and its view.
  delete backBufferTarget_;
  backBufferTarget_ = nullptr;
  // A buffer still bound for output keeps the swap chain from resizing.
  if (immediateContext_ != nullptr) immediateContext_->OMSetRenderTargets(0, nullptr, nullptr);
  // The immediate renderer no longer knows what its context has bound.
  if (immediateRenderer_ != nullptr) static_cast<RendererDX11*>(immediateRenderer_)->ForgetBoundStates();
  // The buffer count and flags are those the swap chain was made with. DXGI does not let a resize
  // add or drop the tearing flag.
  if (d3d::Failed(swapChain_->ResizeBuffers(swapChainDesc_.bufferCount, width, height,
                                            swapChainDesc_.bufferDesc.format, swapChainDesc_.flags))) {
    // The old buffers are still there: keep presenting to them.
    swapChainDesc_ = previous;
    // The target was deleted above, so it is made anew over the unchanged buffers. The main
    // targets have not been touched at this point and still match.
    backBufferTarget_ = CreateBackBufferRenderTarget();
    return 1;
  }
  d3d::SwapChain3* swapChain3 = nullptr;
  colorSpace_ = GetBackBufferColorSpace(settings_.hdr);
  if (d3d::Succeeded(d3d::QueryInterface(swapChain_, &swapChain3))) {
    swapChain3->SetColorSpace1(colorSpace_);
    swapChain3->Release();
  }
  backBufferTarget_ = CreateBackBufferRenderTarget();
  // The main targets are rebuilt here without asking MainTargetsFit, and only once the back buffer
  // target exists, since RenderSize may depend on it.
  return backBufferTarget_ == nullptr ? 1 : RecreateMainTargets();
}

void RenderDeviceDX11::Present(uint8_t syncInterval) {
  if (swapChain_ != nullptr) {
    if (syncInterval != 0) {
      swapChain_->Present(syncInterval, 0);
    } else {
      // DXGI accepts the tearing flag only with interval 0 and on a swap chain made for it;
      // Initialize passes the same tearingSupported_ into the description.
      swapChain_->Present(0, tearingSupported_ ? d3d::PRESENT_ALLOW_TEARING : 0);
    }
  }
  // Runs without a swap chain too, so the base class hears of each call.
  NotifyPresent();
}

void RenderDeviceDX11::Flush() {
  if (device_ == nullptr || immediateContext_ == nullptr) return;
  // The immediate context is the main thread's while it renders: an update that flushes waits.
  plat::ScopedLock<plat::RecursiveMutex> lock(contextMutex_);
  d3d::QueryDesc desc;
  // An event query is answered once the GPU has finished the commands issued before its End. It
  // has no Begin.
  desc.query = d3d::QUERY_EVENT;
  d3d::Query* query = nullptr;
  if (d3d::Failed(device_->CreateQuery(&desc, &query))) {
    VRX_LOG(3, "RenderDeviceDX11::Flush query creation failed.");
    return;
  }
  immediateContext_->End(query);
  // Hands the queued commands to the GPU, so that the wait below is for work already under way.
  immediateContext_->Flush();
  while (immediateContext_->GetData(query, nullptr, 0, 0) == d3d::kFalse) plat::YieldThread();
  // Reached on an answer or on an error, since only the not-ready code keeps the wait going.
  query->Release();
}

Renderer* RenderDeviceDX11::CreateDeferredRenderer() {
  d3d::DeviceContext* context = nullptr;
  if (device_ == nullptr || d3d::Failed(device_->CreateDeferredContext(0, &context))) {
    VRX_LOG(2, "Failed to create deferred context");
    return nullptr;
  }
  auto* renderer = new (std::nothrow) RendererDX11();
  if (renderer == nullptr) {
    context->Release();
    return nullptr;
  }
  // Listed only after the renderer has been allocated, so the failure path above has just the
  // context to release. Context and renderer sit in separate lists and are matched later by
  // GetRendererContext.
  deferredContexts_.PushBack(context);
  renderer->Initialize(this);
  renderer->SetContext(context);
  deferredRenderers_.PushBack(renderer);
  return renderer;
}

void RenderDeviceDX11::DestroyDeferredRenderer(Renderer* renderer) {
  Renderer** listed = nullptr;
  for (Renderer*& entry : deferredRenderers_) {
    // Only noted here and erased after the loop, because erasing would move the entries being
    // walked.
    if (entry == renderer) listed = &entry;
  }
  // A renderer that is not listed, null included, is ignored, so a second call for the same one
  // does nothing.
  if (listed == nullptr) return;
  deferredRenderers_.Erase(listed);
  // Reads the context out of the renderer, so the caller may destroy the renderer only after this
  // call.
  d3d::DeviceContext* context = GetRendererContext(renderer);
  for (d3d::DeviceContext*& entry : deferredContexts_) {
    if (entry == context) {
      entry->Release();
      deferredContexts_.Erase(&entry);
      break;
    }
  }
}

int64_t RenderDeviceDX11::GetGPUMemoryStatus(GPUMemoryStatus* status) {
  // Comes first because the sum below reads the texture, buffer and shader byte counts, which this
  // function does not set itself.
  RenderDevice::GetGPUMemoryStatus(status);
  d3d::AdapterDesc desc;
  const bool known = adapter_ != nullptr && d3d::Succeeded(adapter_->GetDesc(&desc));
  status->budget = ComputeGPUMemoryBudget(known, known ? desc.dedicatedVideoMemory : 0);
  status->used = status->textureBytes + status->bufferBytes + status->shaderBytes;
  // Example: a budget of 4096 MB with 300 MB of textures, 100 MB of buffers and 4 MB of shaders
  // gives 404 MB used and 3692 MB available.
  status->available = status->budget - status->used;
  status->reserved = 0;
  return status->available;
}

// Builds the list from the desktop's monitors, then adds what other sources know: HDR from the
// adapter's outputs and the window's position from the window system. The device name joins them.
void RenderDeviceDX11::GetMonitorInfo(Array<MonitorInfo>& list) {
  list.Clear();
  display::EnumDisplayMonitors(EnumMonitorProc, &list);

  Array<d3d::OutputDesc1> outputs;
  d3d::Output* output = nullptr;
  // Only the chosen adapter's outputs are asked, so a monitor that is not among them keeps its HDR
  // bit clear, as do all when there is no adapter.
  for (uint32_t index = 0; adapter_ != nullptr && d3d::Succeeded(adapter_->EnumOutputs(index, &output)); ++index) {
    d3d::Output6* output6 = nullptr;
    d3d::OutputDesc1 desc;
    // An output without the Output6 interface cannot report its colour space and is skipped, which
    // leaves its monitor marked as not HDR.
    if (d3d::Succeeded(d3d::QueryInterface(output, &output6)) && d3d::Succeeded(output6->GetDesc1(&desc))) {
      outputs.PushBack(desc);
    }
    d3d::SafeRelease(output6);
    d3d::SafeRelease(output);
  }

  display::MonitorInfo windowMonitor;
  const bool windowKnown =
      display::GetMonitorInfo(window::MonitorFromWindow(window_, window::kMonitorDefaultToPrimary), &windowMonitor);
  if (!windowKnown) VRX_LOG(3, "GetMonitorInfo failed.");
  for (MonitorInfo& record : list) {
    for (const d3d::OutputDesc1& desc : outputs) {
      // This colour space, PQ with BT.2020 primaries, is what an output reports while HDR is
      // switched on.
      if (desc.colorSpace == d3d::COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 &&
          SameName(WideToMultiByte(desc.deviceName).CStr(), record.deviceName.CStr())) {
        record.flags |= kMonitorHdr;
      }
    }
    if (windowKnown && SameName(record.deviceName.CStr(), windowMonitor.deviceName)) record.flags |= kMonitorHoldsWindow;
  }
}

void RenderDeviceDX11::GetDisplayModes(const char* deviceName, Array<DisplayMode>& list) {
  list.Clear();
  display::DeviceMode desktop;
  // Zeroed beforehand so that a failed read of the registry mode, whose result is not checked,
  // passes a depth of 0 on to BuildDisplayModeList.
  desktop.bitsPerPixel = 0;
  display::EnumDisplaySettings(deviceName, display::kEnumRegistrySettings, &desktop);
  Array<display::DeviceMode> modes;
  display::DeviceMode mode;
  for (uint32_t index = 0; display::EnumDisplaySettings(deviceName, index, &mode); ++index) modes.PushBack(mode);
  BuildDisplayModeList(modes, desktop, settings_.window_mode == GraphicsSetting::kExclusiveFullScreen, list);
}

MonitorInfo RenderDeviceDX11::GetWindowMonitor() {
  Array<MonitorInfo> monitors;
  GetMonitorInfo(monitors);
  display::MonitorInfo info;
  // Falling back to the primary monitor means a window lying outside every display still gets a
  // record, provided that monitor is in the list.
  if (display::GetMonitorInfo(window::MonitorFromWindow(window_, window::kMonitorDefaultToPrimary), &info)) {
    for (const MonitorInfo& monitor : monitors) {
      if (SameName(monitor.deviceName.CStr(), info.deviceName)) return monitor;
    }
  }
  return NoMonitor();
}

MonitorInfo RenderDeviceDX11::FindMonitor(const char* deviceName) {
  Array<MonitorInfo> monitors;
  GetMonitorInfo(monitors);
  for (const MonitorInfo& monitor : monitors) {
    if (SameName(monitor.deviceName.CStr(), deviceName)) return monitor;
  }
  // When the name is not found, this enumerates the monitors again. The result is a copy, so it
  // outlives the local list.
  return GetWindowMonitor();
}

void RenderDeviceDX11::FitResolutionToDisplayModes(const MonitorInfo& monitor) {
  Array<DisplayMode> modes;
  GetDisplayModes(monitor.deviceName.CStr(), modes);
  FitResolution(modes, &settings_.width, &settings_.height);
}

void RenderDeviceDX11::ValidateDisplaySettings() {
  Array<MonitorInfo> monitors;
  GetMonitorInfo(monitors);
  // Points into monitors, so that list must not change while this is in use.
  const MonitorInfo* found = nullptr;
  for (const MonitorInfo& monitor : monitors) {
    if (SameName(monitor.deviceName.CStr(), settings_.display_name.CStr())) {
      found = &monitor;
      break;
    }
  }
  MonitorInfo monitor;
  // The settings name a display that is not there, for example one since unplugged. The window's
  // monitor replaces it and its current rate is taken; exclusive full screen also takes its
  // current size.
  if (found == nullptr) {
    monitor = GetWindowMonitor();
    settings_.display_name = monitor.deviceName.CStr();
    display::DeviceMode current;
    if (display::EnumDisplaySettings(monitor.deviceName.CStr(), display::kEnumCurrentSettings, &current)) {
      settings_.refresh_rate = static_cast<int32_t>(current.frequency);
      if (settings_.window_mode == GraphicsSetting::kExclusiveFullScreen) {
        settings_.width = current.width;
        settings_.height = current.height;
      }
    }
    // A window on no known monitor has no size to take.
    if (settings_.window_mode == GraphicsSetting::kBorderless && IsKnownMonitor(monitor)) {
      settings_.width = MonitorWidth(monitor);
      settings_.height = MonitorHeight(monitor);
    }
  } else {
    monitor = *found;
    // Example: a 2560 x 1440 window on a 1920 x 1080 monitor is fitted to the display's modes,
    // while 1280 x 720 is kept. One side being too large is enough.
    if (settings_.window_mode == GraphicsSetting::kWindowed &&
        (MonitorWidth(monitor) < settings_.width || MonitorHeight(monitor) < settings_.height)) {
      FitResolutionToDisplayModes(monitor);
    }
  }
  // The swap chain is made next: HDR output only where the display shows it.
  if (settings_.hdr && (monitor.flags & kMonitorHdr) == 0) settings_.hdr = false;
}

uint8_t RenderDeviceDX11::ApplyDisplaySettings() {
  // Compared with the values ApplyDisplayMode recorded after its own corrections, so a size it
  // adjusted does not count as a change on the next call.
  const bool unchanged = SameName(settings_.display_name.CStr(), appliedDisplayName_.CStr()) &&
                         settings_.window_mode == appliedWindowMode_ && settings_.width == appliedWidth_ &&
                         settings_.height == appliedHeight_ &&
                         static_cast<uint32_t>(settings_.refresh_rate) == appliedRefreshRate_;
  if (forceApply_ || !unchanged) {
    ApplyDisplayMode();
    forceApply_ = false;
    // Posted and not sent, so it is handled from the message queue and does not re-enter the
    // window procedure here.
    window::PostMessage(window_, window::kMessageSize, window::kSizeRestored, 0);
  }
  if (appliedHdr_ != settings_.hdr) {
    // The resize that follows switches the buffers' format and colour space.
    window::PostMessage(window_, window::kMessageSize, window::kSizeRestored, 0);
    appliedHdr_ = settings_.hdr;
  }
  return settings_.hdr ? 1 : 0;
}

void RenderDeviceDX11::ApplyDisplayMode() {
  const int32_t mode = settings_.window_mode;
  if (mode == GraphicsSetting::kExclusiveFullScreen) {
    // May replace the size and rate in the settings with those of a real mode, so it runs before
    // the window is sized from them.
    ChangeFullscreenMode();
  } else if (appliedWindowMode_ == GraphicsSetting::kExclusiveFullScreen) {
    // Null name and mode bring back the desktop's registered mode. appliedWindowMode_ still holds
    // the previous mode here, because it is updated at the end.
    display::ChangeDisplaySettingsEx(nullptr, nullptr, 0);
  }

  // Looked up after the mode change, since that can alter the monitor's rectangle, which the
  // checks and the placement below use.
  const MonitorInfo monitor = FindMonitor(settings_.display_name.CStr());
  if (mode == GraphicsSetting::kWindowed &&
      (MonitorWidth(monitor) < settings_.width || MonitorHeight(monitor) < settings_.height)) {
    FitResolutionToDisplayModes(monitor);
  }
  if (mode == GraphicsSetting::kBorderless && IsKnownMonitor(monitor)) {
    settings_.width = MonitorWidth(monitor);
    settings_.height = MonitorHeight(monitor);
  }
  if (mode != GraphicsSetting::kExclusiveFullScreen) {
    // The rate of the display the window is on, not of some other one.
    Array<DisplayMode> modes;
    GetDisplayModes(monitor.deviceName.CStr(), modes);
    for (const DisplayMode& listed : modes) {
      // The first mode with this bit supplies the rate. If none has it, the settings keep theirs.
      if ((listed.flags & 1) != 0) {
        settings_.refresh_rate = static_cast<int32_t>(listed.refreshRate);
        break;
      }
    }
  }

  const uint32_t style = mode == GraphicsSetting::kWindowed ? kWindowedStyle : window::kStylePopup;
  window::Rect outer{0, 0, static_cast<int32_t>(settings_.width), static_cast<int32_t>(settings_.height)};
  // Grows the client size to the outer size for this style and menu. If left becomes -8 and right
  // 1288 for a 1280 wide client area, the outer width is 1296.
  window::AdjustWindowRect(&outer, style, window::GetMenu(window_));
  window::SetWindowStyle(window_, style);

  window::Rect current;
  window::GetWindowRect(window_, &current);
  const int32_t outerWidth = outer.right - outer.left;
  const int32_t outerHeight = outer.bottom - outer.top;
  int32_t x = current.left;
  int32_t y = current.top;
  // Without a known monitor there is no area to place the window in, so it stays at its current
  // corner.
  if (IsKnownMonitor(monitor)) {
    const display::Rect area{monitor.left, monitor.top, monitor.right, monitor.bottom};
    PlaceWindow(mode, area, current, outerWidth, outerHeight, &x, &y);
  }
  // The frame-changed flag makes Windows apply the style set above; without it the old frame could
  // remain in use.
  window::SetWindowPos(window_, window::kInsertNotTopmost, x, y, outerWidth, outerHeight,
                       window::kPosShowWindow | window::kPosFrameChanged);

  // Recorded last, after the corrections above, and not before ChangeFullscreenMode, which needs
  // the previous display name to restore that display.
  appliedDisplayName_ = settings_.display_name.CStr();
  appliedWindowMode_ = mode;
  appliedWidth_ = settings_.width;
  appliedHeight_ = settings_.height;
  appliedRefreshRate_ = static_cast<uint32_t>(settings_.refresh_rate);
}

int32_t RenderDeviceDX11::ChangeFullscreenMode() {
  // When full screen moves to another display, the previous one gets its registered mode back. An
  // empty name means nothing has been applied yet.
  if (!appliedDisplayName_.IsEmpty() && !SameName(appliedDisplayName_.CStr(), settings_.display_name.CStr())) {
    display::ChangeDisplaySettingsEx(appliedDisplayName_.CStr(), nullptr, 0);
  }
  Array<display::DeviceMode> modes;
  display::DeviceMode mode;
  for (uint32_t index = 0; display::EnumDisplaySettings(settings_.display_name.CStr(), index, &mode); ++index) {
    modes.PushBack(mode);
  }
  display::DeviceMode chosen;
  // With no suitable mode, the settings and the display they name stay as they are.
  if (!ChooseFullscreenMode(modes, settings_.width, settings_.height, settings_.refresh_rate, &chosen)) return 0;
  // The settings take the chosen mode's values, so that the window size and the recorded state
  // agree with what the display is asked for.
  settings_.width = chosen.width;
  settings_.height = chosen.height;
  settings_.refresh_rate = static_cast<int32_t>(chosen.frequency);
  // The full-screen flag makes the change temporary: the registered desktop mode is untouched and
  // can be restored with a null mode.
  return display::ChangeDisplaySettingsEx(settings_.display_name.CStr(), &chosen, display::kChangeFullscreen);
}

void RenderDeviceDX11::OnWindowActivated() {
  // Needed because deactivation gave the desktop its own mode back. The other window modes leave
  // the display mode alone.
  if (settings_.window_mode == GraphicsSetting::kExclusiveFullScreen) ChangeFullscreenMode();
}

void RenderDeviceDX11::OnWindowDeactivated() {
  if (settings_.window_mode != GraphicsSetting::kExclusiveFullScreen) return;
  display::ChangeDisplaySettingsEx(nullptr, nullptr, 0);
  // Minimised without being activated, so the window the user switched to keeps the focus.
  window::ShowWindow(window_, window::kShowMinNoActive);
}

}  // namespace vrx
