// Headless stand-in for the Direct3D 11 / DXGI object model: result codes, reference-counted
// objects and interface queries shared by every object of the stand-in.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat::d3d11 {

// Result codes carry the numeric values of the system they stand in for.
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFalse = 1;  // success, but "not yet" (query data not ready)
constexpr Result kErrorNoInterface = static_cast<int32_t>(0x80004002u);
constexpr Result kErrorFail = static_cast<int32_t>(0x80004005u);
constexpr Result kErrorOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr Result kErrorInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr Result kErrorInvalidCall = static_cast<int32_t>(0x887A0001u);
constexpr Result kErrorNotFound = static_cast<int32_t>(0x887A0002u);
constexpr Result kErrorMoreData = static_cast<int32_t>(0x887A0003u);
constexpr Result kErrorUnsupported = static_cast<int32_t>(0x887A0004u);
constexpr Result kErrorDeviceRemoved = static_cast<int32_t>(0x887A0005u);
constexpr Result kErrorWasStillDrawing = static_cast<int32_t>(0x887A000Au);

constexpr bool Succeeded(Result result) { return result >= 0; }
constexpr bool Failed(Result result) { return result < 0; }

using Bool32 = int32_t;  // the 4-byte boolean of the interfaces
using WindowHandle = uintptr_t;
using MonitorHandle = uintptr_t;

// Interfaces an object may be asked for. Versioned interfaces (factory 5 and 6, device 5,
// context 4, swap chain 3, output 6) are offered or withheld as the test environment says.
enum class InterfaceId {
  Factory1,
  Factory5,
  Factory6,
  Adapter,
  Output,
  Output6,
  SwapChain,
  SwapChain3,
  Device,
  Device5,
  DeviceContext,
  DeviceContext4,
  Texture2D,
};

// Kinds of object, for the live-object accounting tests use to find leaks.
enum class ObjectKind {
  Factory,
  Adapter,
  Output,
  SwapChain,
  Device,
  DeviceContext,
  CommandList,
  Texture2D,
  Texture3D,
  Buffer,
  ShaderResourceView,
  UnorderedAccessView,
  RenderTargetView,
  DepthStencilView,
  Shader,
  InputLayout,
  BlendState,
  RasterizerState,
  DepthStencilState,
  SamplerState,
  Query,
  Fence,
  Count,
};

// Base of every object: starts with one reference owned by its creator and deletes itself when
// the last reference is released. Counting is atomic, so objects may be created on one thread
// and released on another.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Inline: every bind of a context takes a reference on what it binds and drops one on what it
  // unbinds.
  uint32_t AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() {
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) Destroy();
    return left;
  }

  // Writes the object as the requested interface (with one more reference) or null.
  Result QueryInterface(InterfaceId id, void** out);

  // Stand-in only: current reference count, kind, and a serial number unique in the process.
  uint32_t GetRefCount() const { return references_.load(std::memory_order_acquire); }
  ObjectKind GetKind() const { return kind_; }
  uint64_t GetSerial() const { return serial_; }

 protected:
  explicit Object(ObjectKind kind);
  virtual ~Object();

  // This object as the interface, or null when it does not offer it.
  virtual void* FindInterface(InterfaceId id);

 private:
  // Deletes the object once its last reference went.
  void Destroy();

  std::atomic<uint32_t> references_{1};
  const ObjectKind kind_;
  const uint64_t serial_;
};

// Typed form of QueryInterface for the interface classes that name their id.
template <typename T>
Result QueryInterface(Object* object, T** out) {
  return object->QueryInterface(T::kInterfaceId, reinterpret_cast<void**>(out));
}

// Releases and clears a pointer when it holds an object.
template <typename T>
void SafeRelease(T*& object) {
  if (object != nullptr) {
    object->Release();
    object = nullptr;
  }
}

}  // namespace plat::d3d11
