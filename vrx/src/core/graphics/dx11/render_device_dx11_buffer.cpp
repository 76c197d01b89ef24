// Buffer and timer creation of the Direct3D 11 device.
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/gpu_timer_dx11.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/memory/vrx_memory.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// Appending views count elements of structured buffers; raw views have no counter, so the
// runtime refuses them. Asking for one is refused here, with the reason.
bool CheckAppendView(bool append, bool raw, const char* what) {
  if (!append || !raw) return true;
  VRX_LOG(3, "%s: an appending view needs a structured buffer; raw views cannot append", what);
  return false;
}

// A view of the whole buffer from element 0: raw (4-byte elements) or of `stride`-byte
// structures.
d3d::Result MakeShaderView(d3d::Device* device, d3d::Buffer* buffer, uint32_t size, bool raw, uint32_t stride,
                           d3d::ShaderResourceView** view) {
  // The description starts from the defaults of its type, so only the fields that matter are set.
  // A raw view needs a buffer made with the raw-views flag, which both callers set before they get
  // here.
  d3d::ShaderResourceViewDesc desc;
  desc.viewDimension = d3d::SRV_DIMENSION_BUFFEREX;
  // Raw views must name the typeless 32-bit format. Views of structures leave it unknown, because
  // the element size comes from the buffer's own stride.
  desc.format = raw ? d3d::FORMAT_R32_TYPELESS : d3d::FORMAT_UNKNOWN;
  desc.firstElement = 0;
  // A 64-byte buffer has 16 raw elements, or 4 structures of 16 bytes. The division drops an
  // incomplete tail, so 70 bytes at stride 16 still give 4. The stride is used only when the view
  // is not raw, so raw callers may pass 0.
  desc.numElements = raw ? size / 4 : size / stride;
  desc.flags = raw ? d3d::BUFFEREX_SRV_FLAG_RAW : 0;
  return device->CreateShaderResourceView(buffer, &desc, view);
}

// Works like MakeShaderView, with the same element count, but for a view that shaders can write.
// Callers run CheckAppendView first, so the raw and append flags do not meet here.
d3d::Result MakeAccessView(d3d::Device* device, d3d::Buffer* buffer, uint32_t size, bool raw, uint32_t stride,
                           bool append, d3d::UnorderedAccessView** view) {
  d3d::UnorderedAccessViewDesc desc;
  desc.viewDimension = d3d::UAV_DIMENSION_BUFFER;
  desc.format = raw ? d3d::FORMAT_R32_TYPELESS : d3d::FORMAT_UNKNOWN;
  desc.firstElement = 0;
  desc.numElements = raw ? size / 4 : size / stride;
  desc.flags = (raw ? d3d::BUFFER_UAV_FLAG_RAW : 0) | (append ? d3d::BUFFER_UAV_FLAG_APPEND : 0);
  return device->CreateUnorderedAccessView(buffer, &desc, view);
}

// Makes the buffer, filled from `data` when there is any. The runtime copies the bytes during the
// call, so the caller may free or reuse them afterwards.
d3d::Result MakeBuffer(d3d::Device* device, const d3d::BufferDesc& desc, const void* data, d3d::Buffer** buffer) {
  d3d::SubresourceData initial;
  initial.sysMem = data;
  // Without data the whole description must be null. A description holding a null pointer is not
  // the same thing to Direct3D and makes the creation fail.
  return device->CreateBuffer(&desc, data != nullptr ? &initial : nullptr, buffer);
}

// A vertex or index buffer with its raw views; false when any part could not be made.
bool MakeGeometryBuffer(d3d::Device* device, const BufferDesc& desc, const void* data, uint32_t bind,
                        BufferObjectsDX11* objects) {
  // The views made here are raw, so true is passed for `raw`: a request for unordered access with
  // append fails before anything is created. Append without unordered access is ignored.
  if (device == nullptr || !CheckAppendView(desc.unorderedAccess && desc.append, true, "vertex/index buffer")) {
    return false;
  }
  d3d::BufferDesc storage;
  storage.byteWidth = desc.size;
  // A dynamic buffer may start with or without data, since the CPU can map and rewrite it later.
  if (desc.dynamic) {
    storage.usage = d3d::USAGE_DYNAMIC;
    storage.cpuAccessFlags = d3d::CPU_ACCESS_WRITE;
  } else {
    // Immutable storage gets its contents at creation and cannot change afterwards, so it is
    // chosen only when data is there. An empty buffer must stay default so that it can be filled
    // later.
    storage.usage = data != nullptr ? d3d::USAGE_IMMUTABLE : d3d::USAGE_DEFAULT;
  }
  storage.bindFlags = bind | (desc.shaderResource ? uint32_t{d3d::BIND_SHADER_RESOURCE} : 0u) |
                      (desc.unorderedAccess ? uint32_t{d3d::BIND_UNORDERED_ACCESS} : 0u);
  // The runtime refuses raw views of a buffer that lacks this flag, so it has to be set before
  // creation, as soon as one view is wanted.
  if (desc.shaderResource || desc.unorderedAccess) storage.miscFlags = d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
  if (d3d::Failed(MakeBuffer(device, storage, data, &objects->buffer))) return false;
  // When a view fails, the buffer already made stays in `objects`, which belongs to the caller.
  if (desc.shaderResource &&
      d3d::Failed(MakeShaderView(device, objects->buffer, desc.size, true, 0, &objects->shaderView))) {
    return false;
  }
  return !desc.unorderedAccess ||
         d3d::Succeeded(MakeAccessView(device, objects->buffer, desc.size, true, 0, desc.append != 0,
                                       &objects->accessView));
}

}  // namespace

// The buffer and its views are collected in a local BufferObjectsDX11, which the new object is
// then built from. Returns null when any step fails.
VertexBuffer* RenderDeviceDX11::CreateVertexBuffer(const BufferDesc& desc, const void* data) {
  BufferObjectsDX11 objects;
  if (!MakeGeometryBuffer(device_, desc, data, d3d::BIND_VERTEX_BUFFER, &objects)) return nullptr;
  VertexBuffer* buffer = new (std::nothrow) VertexBufferDX11(desc, &objects);
  // The bytes are counted only once the object exists, so a failed creation does not change the
  // total.
  if (buffer != nullptr) AddBufferBytes(desc.size);
  return buffer;
}

// Takes the same path as CreateVertexBuffer; only the bind flag and the wrapping class differ.
IndexBuffer* RenderDeviceDX11::CreateIndexBuffer(const BufferDesc& desc, const void* data) {
  BufferObjectsDX11 objects;
  if (!MakeGeometryBuffer(device_, desc, data, d3d::BIND_INDEX_BUFFER, &objects)) return nullptr;
  IndexBuffer* buffer = new (std::nothrow) IndexBufferDX11(desc, &objects);
  if (buffer != nullptr) AddBufferBytes(desc.size);
  return buffer;
}

// Bit 0 of `flags` asks for a buffer the CPU can rewrite. The size is passed on without rounding,
// and Direct3D takes constant buffers only in multiples of 16 bytes: 32 is accepted, while 20
// fails and gives null.
ConstantBuffer* RenderDeviceDX11::CreateConstantBuffer(uint32_t size, uint32_t flags, const void* data) {
  if (device_ == nullptr) return nullptr;
  d3d::BufferDesc storage;
  storage.byteWidth = size;
  storage.bindFlags = d3d::BIND_CONSTANT_BUFFER;
  if ((flags & 1) != 0) {
    storage.usage = d3d::USAGE_DYNAMIC;
    storage.cpuAccessFlags = d3d::CPU_ACCESS_WRITE;
  } else {
    storage.usage = data != nullptr ? d3d::USAGE_IMMUTABLE : d3d::USAGE_DEFAULT;
  }
  d3d::Buffer* buffer = nullptr;
  if (d3d::Failed(MakeBuffer(device_, storage, data, &buffer))) return nullptr;
  ConstantBuffer* made = new (std::nothrow) ConstantBufferDX11(size, flags, buffer);
  // The buffer is held by a plain pointer here, so it must be released by hand when no object
  // takes it over.
  if (made == nullptr) buffer->Release();
  return made;
}

// Checks the request, then makes the storage, the views, the optional CPU copy and the engine
// object, in that order. A non-empty `filler` takes precedence over `data`, which is then not
// read.
GPUBuffer* RenderDeviceDX11::CreateGPUBuffer(const GPUBufferDesc& desc, const void* data,
                                            const GPUBufferFiller& filler) {
  if (device_ == nullptr) return nullptr;
  const bool raw = desc.raw != 0;
  // Views that are not raw count whole structures.
  if ((desc.shaderResource || desc.unorderedAccess) && !raw && desc.stride == 0) {
    // Stopping here also keeps the view helpers from dividing the size by a zero stride.
    VRX_LOG(3, "CreateGPUBuffer: a structured view needs a stride above 0");
    return nullptr;
  }
  if (!CheckAppendView(desc.unorderedAccess && desc.append, raw, "CreateGPUBuffer")) return nullptr;
  d3d::BufferDesc storage;
  storage.byteWidth = desc.size;
  // Dynamic wins when both dynamic and cpuRead are set. With neither, the usage stays at the
  // default of the description.
  if (desc.dynamic) {
    storage.usage = d3d::USAGE_DYNAMIC;
    storage.cpuAccessFlags = d3d::CPU_ACCESS_WRITE;
  } else if (desc.cpuRead) {
    storage.usage = d3d::USAGE_STAGING;
    storage.cpuAccessFlags = d3d::CPU_ACCESS_READ;
  }
  storage.bindFlags = (desc.shaderResource ? uint32_t{d3d::BIND_SHADER_RESOURCE} : 0u) |
                      (desc.unorderedAccess ? uint32_t{d3d::BIND_UNORDERED_ACCESS} : 0u);
  // The runtime needs the structure size together with this flag, and takes the element size of
  // structured views from it.
  if (desc.structured) {
    storage.miscFlags |= d3d::RESOURCE_MISC_BUFFER_STRUCTURED;
    storage.structureByteStride = desc.stride;
  }
  if (raw) storage.miscFlags |= d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
  // One Direct3D flag covers both draw and dispatch arguments, so either request sets it.
  if (desc.drawIndirectArgs || desc.dispatchIndirectArgs) storage.miscFlags |= d3d::RESOURCE_MISC_DRAWINDIRECT_ARGS;

  BufferObjectsDX11 objects;
  d3d::Result made;
  if (filler) {
    // The filler writes into the buffer's own zeroed contents: the records it writes are all
    // that is touched of a buffer of mostly spare capacity.
    made = device_->CreateBufferFilledInPlace(&storage, filler, &objects.buffer);
  } else {
    made = MakeBuffer(device_, storage, data, &objects.buffer);
  }
  if (d3d::Failed(made)) return nullptr;
  if (desc.shaderResource &&
      d3d::Failed(MakeShaderView(device_, objects.buffer, desc.size, raw, desc.stride, &objects.shaderView))) {
    return nullptr;
  }
  if (desc.unorderedAccess && d3d::Failed(MakeAccessView(device_, objects.buffer, desc.size, raw, desc.stride,
                                                         desc.append != 0, &objects.accessView))) {
    return nullptr;
  }
  // Stays null unless the buffer is dynamic and the device uses extra CPU buffering. The
  // constructor gets the pointer either way.
  uint8_t* shadow = nullptr;
  if (desc.dynamic && useExtraCpuBuffering_) {
    shadow = static_cast<uint8_t*>(AllocateMemory(desc.size));
    if (shadow == nullptr) return nullptr;
    std::memset(shadow, 0, desc.size);
  }
  GPUBuffer* buffer = new (std::nothrow) GPUBufferDX11(desc, &objects, shadow);
  if (buffer == nullptr) {
    // Until the object exists the CPU copy still belongs to this method, so it is freed here.
    FreeMemory(shadow);
    return nullptr;
  }
  AddBufferBytes(desc.size);
  return buffer;
}

GPUBuffer* RenderDeviceDX11::CreateIndirectArgsBuffer(uint32_t indexCount, uint32_t instanceCount,
                                                      uint32_t firstIndex, uint32_t baseVertex,
                                                      uint32_t firstInstance) {
  // These are the five 32-bit values of an indexed, instanced indirect draw, in the order the GPU
  // reads them. Two instances of 36 indices are stored as 36, 2, 0, 0, 0, which takes 20 bytes.
  const uint32_t arguments[5] = {indexCount, instanceCount, firstIndex, baseVertex, firstInstance};
  GPUBufferDesc desc;
  desc.size = sizeof arguments;
  // Direct3D takes indirect arguments only from buffers marked for them.
  desc.drawIndirectArgs = 1;
  // The empty filler sends CreateGPUBuffer down the path that copies `arguments`, so the local
  // array need not outlive this call.
  return CreateGPUBuffer(desc, arguments, GPUBufferFiller());
}

// Timing on Direct3D 11 takes two timestamps and a disjoint query around them, which reports the
// tick frequency and whether the timestamps can be compared.
GPUTimer* RenderDeviceDX11::CreateGPUTimer() {
  if (device_ == nullptr) return nullptr;
  // Starting from null lets the cleanup loops run over the full array, however many queries were
  // made.
  d3d::Query* queries[3] = {};
  // The order matters, because the timer's constructor receives the queries by position: the
  // disjoint query first, then the two timestamps.
  const d3d::QueryType types[3] = {d3d::QUERY_TIMESTAMP_DISJOINT, d3d::QUERY_TIMESTAMP, d3d::QUERY_TIMESTAMP};
  for (int i = 0; i < 3; ++i) {
    d3d::QueryDesc desc;
    desc.query = types[i];
    if (d3d::Failed(device_->CreateQuery(&desc, &queries[i]))) {
      // If the second query fails, for example, this releases the first and passes over the
      // entries that are still null.
      for (d3d::Query*& query : queries) d3d::SafeRelease(query);
      return nullptr;
    }
  }
  GPUTimer* timer = new (std::nothrow) GPUTimerDX11(queries[0], queries[1], queries[2]);
  if (timer == nullptr) {
    for (d3d::Query*& query : queries) d3d::SafeRelease(query);
  }
  return timer;
}

}  // namespace vrx
