/*
 * Turns what the graphics factory, the adapters and the monitor report into concrete settings for
 * the device, swap chain and window. ChooseAdapter alone talks to the system and manages
 * references; the other functions work from their arguments and keep no state. Raw device modes
 * feed both BuildDisplayModeList and ChooseFullscreenMode, while FitResolution searches a finished
 * list and depends on its order. The nearest-match searches replace a candidate only on a strictly
 * smaller distance, so the first of equals stays.
 */
#include "core/graphics/display_policy.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vrx {
namespace d3d = plat::d3d11;
namespace display = plat::display;

namespace {

constexpr uint64_t kOneGiB = 1ull << 30;

// Subtracting the smaller from the larger keeps the unsigned result from wrapping: 1080 and 1200
// are 120 apart in either order.
uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The signed operand is a requested refresh rate, which may be negative. Widening to 64 bits makes
// 60 against -1 come out as 61, and the clamp covers the few differences that do not fit 32 bits.
uint32_t Distance(uint32_t a, int32_t b) {
  const int64_t difference = static_cast<int64_t>(a) - b;
  const int64_t magnitude = difference < 0 ? -difference : difference;
  return magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(magnitude);
}

// An adapter whose description cannot be read counts as having no memory, so ChooseAdapter passes
// over it in favour of a later one that reports some.
uint64_t DedicatedMemory(d3d::Adapter* adapter) {
  d3d::AdapterDesc desc;
  return d3d::Succeeded(adapter->GetDesc(&desc)) ? desc.dedicatedVideoMemory : 0;
}

// Adapter `index` in the order the factory prefers; kErrorNotFound past the last.
d3d::Result EnumAdapter(d3d::Factory1* factory, d3d::Factory6* factory6, uint32_t index, d3d::Adapter** adapter) {
  if (factory6 != nullptr) return factory6->EnumAdapterByGpuPreference(index, d3d::GPU_PREFERENCE_HIGH_PERFORMANCE, adapter);
  return factory->EnumAdapters(index, adapter);
}

}  // namespace

// Several PCI ids share one class, and an unlisted id becomes kVendorOther, for which buffering
// mode 0 leaves extra CPU buffering off.
uint32_t GetVendorClass(uint32_t pciVendorId) {
  switch (pciVendorId) {
    case 0x1002:
    case 0x1022:
      return kVendorAmd;
    case 0x10DE:
      return kVendorNvidia;
    case 0x163C:
    case 0x8086:
    case 0x8087:
      return kVendorIntel;
    default:
      return kVendorOther;
  }
}

bool DecideExtraCpuBuffering(int32_t bufferingMode, uint32_t vendorClass) {
  if (bufferingMode == 0) return vendorClass == kVendorAmd;
  return bufferingMode == 1;
}

d3d::Adapter* ChooseAdapter(d3d::Factory1* factory) {
  if (factory == nullptr) return nullptr;
  d3d::Factory6* factory6 = nullptr;
  // A factory without the newer interface is no error: the null pointer makes EnumAdapter fall
  // back to plain enumeration order.
  if (d3d::Failed(d3d::QueryInterface(factory, &factory6))) factory6 = nullptr;
  d3d::Adapter* chosen = nullptr;
  if (d3d::Succeeded(EnumAdapter(factory, factory6, 0, &chosen)) && DedicatedMemory(chosen) == 0) {
    // An adapter without memory of its own (a software or display-only one) is a poor choice
    // when a later one has some.
    for (uint32_t index = 1;; ++index) {
      d3d::Adapter* candidate = nullptr;
      // Running out of adapters ends the search with the first one still chosen, so an adapter
      // without its own memory is used when nothing better exists.
      if (d3d::Failed(EnumAdapter(factory, factory6, index, &candidate))) break;
      if (DedicatedMemory(candidate) > 0) {
        // The first adapter's reference is dropped before the pointer is replaced, and rejected
        // candidates are released below, so the caller receives exactly one reference.
        chosen->Release();
        chosen = candidate;
        break;
      }
      candidate->Release();
    }
  }
  d3d::SafeRelease(factory6);
  return chosen;
}

int64_t ComputeGPUMemoryBudget(bool memoryKnown, uint64_t dedicatedVideoMemory) {
  // The comparison comes before the subtraction because unsigned values would wrap below 1 GiB. An
  // 8 GiB adapter gets 7 GiB; a 3 GiB one would get 2048 MiB, which is under the floor of 2368
  // MiB, so the floor is returned.
  const uint64_t budget = memoryKnown && dedicatedVideoMemory > kOneGiB ? dedicatedVideoMemory - kOneGiB : 0;
  return budget > static_cast<uint64_t>(kGPUMemoryBudgetFloor) ? static_cast<int64_t>(budget) : kGPUMemoryBudgetFloor;
}

// The format and the colour space must be chosen with the same flag: the linear HDR space needs
// the float format, which can hold values above 1.
d3d::Format GetBackBufferFormat(bool hdr) { return hdr ? d3d::FORMAT_R16G16B16A16_FLOAT : d3d::FORMAT_R8G8B8A8_UNORM; }

d3d::ColorSpace GetBackBufferColorSpace(bool hdr) {
  return hdr ? d3d::COLOR_SPACE_RGB_FULL_G10_NONE_P709 : d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709;
}

d3d::SwapChainDesc MakeSwapChainDesc(uint32_t width, uint32_t height, const d3d::Rational& refreshRate, bool hdr,
                                     bool flipModel, bool tearingSupported, uintptr_t window) {
  d3d::SwapChainDesc desc;
  desc.bufferDesc.width = width;
  desc.bufferDesc.height = height;
  desc.bufferDesc.refreshRate = refreshRate;
  desc.bufferDesc.format = GetBackBufferFormat(hdr);
  desc.bufferDesc.scanlineOrdering = d3d::MODE_SCANLINE_ORDER_UNSPECIFIED;
  desc.bufferDesc.scaling = d3d::MODE_SCALING_UNSPECIFIED;
  // Flip-model swap chains accept no multisampled back buffer and need at least two buffers, so
  // these values suit both swap effects.
  desc.sampleDesc.count = 1;
  desc.sampleDesc.quality = 0;
  desc.bufferUsage = d3d::USAGE_RENDER_TARGET_OUTPUT;
  desc.bufferCount = 2;
  desc.outputWindow = window;
  desc.windowed = 1;
  desc.swapEffect = flipModel ? d3d::SWAP_EFFECT_FLIP_DISCARD : d3d::SWAP_EFFECT_DISCARD;
  desc.flags = d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
  if (tearingSupported && flipModel) desc.flags |= d3d::SWAP_CHAIN_FLAG_ALLOW_TEARING;
  return desc;
}

d3d::Rational ChooseRefreshRate(const Array<d3d::ModeDesc>& modes, uint32_t width, uint32_t height,
                                int32_t refreshRate) {
  d3d::Rational chosen;
  float best = FLT_MAX;
  for (const d3d::ModeDesc& mode : modes) {
    // A mode without a denominator has no rate to compare.
    if (mode.width != width || mode.height != height || mode.refreshRate.denominator == 0) continue;
    const float rate = static_cast<float>(mode.refreshRate.numerator) / static_cast<float>(mode.refreshRate.denominator);
    // Rates are compared as floats but returned as the original fraction. For a request of 60,
    // 60000/1001 is about 0.06 away and loses to 60/1.
    const float distance = std::abs(rate - static_cast<float>(refreshRate));
    if (distance < best) {
      best = distance;
      chosen = mode.refreshRate;
    }
  }
  return chosen;
}

void BuildDisplayModeList(const Array<display::DeviceMode>& modes, const display::DeviceMode& desktop,
                          bool largerThanDesktop, Array<DisplayMode>& list) {
  list.Clear();
  for (const display::DeviceMode& mode : modes) {
    // Exceeding the desktop in one dimension is enough to be left out: on a 1920x1080 desktop,
    // 1080x1920 is dropped for its height.
    if (!largerThanDesktop && (mode.width > desktop.width || mode.height > desktop.height)) continue;
    const bool isDesktop = mode.bitsPerPixel == 32 && mode.width == desktop.width && mode.height == desktop.height &&
                           mode.frequency == desktop.frequency;
    DisplayMode* listed = nullptr;
    for (DisplayMode& entry : list) {
      // Colour depth is not compared, so the 16-bit and 32-bit variants of one mode share a single
      // entry.
      if (entry.width == mode.width && entry.height == mode.height && entry.refreshRate == mode.frequency) {
        listed = &entry;
        break;
      }
    }
    if (listed != nullptr) {
      // The desktop mode keeps its flag even when a variant of another depth came first.
      if (isDesktop) listed->flags |= 1;
      continue;
    }
    DisplayMode entry;
    entry.width = mode.width;
    entry.height = mode.height;
    entry.refreshRate = mode.frequency;
    entry.flags = isDesktop ? 1 : 0;
    list.PushBack(entry);
  }
  // Refresh rate is not part of the comparison; the stable sort keeps entries of equal size in the
  // order the system listed them.
  std::stable_sort(list.begin(), list.end(), [](const DisplayMode& a, const DisplayMode& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
}

bool ChooseFullscreenMode(const Array<display::DeviceMode>& modes, uint32_t width, uint32_t height,
                          int32_t refreshRate, display::DeviceMode* chosen) {
  const display::DeviceMode* best = nullptr;
  uint32_t bestHeight = 0;
  uint32_t bestWidth = 0;
  uint32_t bestRefresh = 0;
  for (const display::DeviceMode& mode : modes) {
    if (mode.bitsPerPixel != 32) continue;
    const uint32_t dh = Distance(mode.height, height);
    const uint32_t dw = Distance(mode.width, width);
    const uint32_t dr = Distance(mode.frequency, refreshRate);
    // Height decides before width, and width before refresh. For a wanted 1920x1080, a 1280x1080
    // mode beats 1920x1200, because its height distance is 0 rather than 120.
    const bool better = best == nullptr || dh < bestHeight || (dh == bestHeight && dw < bestWidth) ||
                        (dh == bestHeight && dw == bestWidth && dr < bestRefresh);
    if (better) {
      best = &mode;
      bestHeight = dh;
      bestWidth = dw;
      bestRefresh = dr;
    }
  }
  // The output is written only after this test, so the caller's mode is untouched on failure.
  if (best == nullptr || best->width == 0 || best->height == 0 || best->frequency == 0) return false;
  *chosen = *best;
  return true;
}

void FitResolution(const Array<DisplayMode>& modes, uint32_t* width, uint32_t* height) {
  // The request is copied first because the outputs are overwritten during the loop, and distances
  // must keep referring to the original size.
  const uint32_t entryWidth = *width;
  const uint32_t entryHeight = *height;
  uint32_t bestWidth = 0x7FFFFFFF;
  uint32_t bestHeight = 0x7FFFFFFF;
  for (const DisplayMode& mode : modes) {
    const uint32_t dw = Distance(mode.width, entryWidth);
    const uint32_t dh = Distance(mode.height, entryHeight);
    // A wider mode can take over the best distance without being written out, so the list must be
    // sorted by ascending width, as BuildDisplayModeList leaves it. For a width of 1900, 1280 is
    // stored first; 1920 is then nearer but too wide, and 1280 remains the result.
    if (dw < bestWidth || (dw == bestWidth && dh < bestHeight)) {
      bestWidth = dw;
      bestHeight = dh;
      if (mode.width <= entryWidth) {
        *width = mode.width;
        *height = mode.height;
      }
    }
  }
}

void PlaceWindow(int32_t windowMode, const display::Rect& monitor, const display::Rect& window, int32_t outerWidth,
                 int32_t outerHeight, int32_t* x, int32_t* y) {
  *x = monitor.left;
  *y = monitor.top;
  if (windowMode == 1) return;
  // The right and bottom edges are exclusive, so a window starting exactly on the right edge does
  // not count as being on this monitor.
  const bool startsInside =
      window.left >= monitor.left && window.left < monitor.right && window.top >= monitor.top && window.top < monitor.bottom;
  // The sums are made in 64 bits so that large coordinates cannot overflow. On a monitor spanning
  // 0 to 1920, a 1280-wide window at 900 would end at 2180 and goes to the corner instead.
  const bool fits = static_cast<int64_t>(window.left) + outerWidth <= monitor.right &&
                    static_cast<int64_t>(window.top) + outerHeight <= monitor.bottom;
  if (startsInside && fits) {
    *x = window.left;
    *y = window.top;
  }
}

}  // namespace vrx
