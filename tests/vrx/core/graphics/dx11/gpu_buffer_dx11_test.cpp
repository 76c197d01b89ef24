/*
 * Creates buffers and timers through the DX11 render device and checks the D3D11 objects behind
 * them: usage, flags, views, stored bytes and logged commands. A test fills a descriptor, has the
 * device create the object, downcasts it to its DX11 class and compares the native description
 * with a table or literals. The fixture's device, renderer, context log and byte baseline are
 * shared, so command counts start from a cleared log and a round's buffers are released before the
 * next. Busy maps, slow queries and timestamps are set on the D3D11 environment before the call
 * that meets them.
 */
#include "core/graphics/dx11/gpu_buffer_dx11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/graphics/dx11/gpu_timer_dx11.h"
#include "vrx/core/graphics/dx11_test_device.h"
#include "support/output_capture.h"

namespace gpu_buffer_dx11_test {

namespace {

namespace d3d = plat::d3d11;

d3d::BufferDesc StoredDesc(const vrx::BufferObjectsDX11& objects) {
  d3d::BufferDesc desc;
  objects.buffer->GetDesc(&desc);
  return desc;
}

// The casts in the helpers are unchecked and hold because the buffers passed in come from the DX11
// device. What the helpers return belongs to the buffer, so the buffer has to stay alive while it
// is read.
class GPUBufferDX11Test : public test::DX11DeviceTest {
 protected:
  static const vrx::BufferObjectsDX11& Objects(vrx::GPUBuffer* buffer) {
    return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects();
  }
  static const uint8_t* Stored(const vrx::BufferObjectsDX11& objects) {
    return objects.buffer->GetSubresourceData(0);
  }
};

// Dynamic gives DYNAMIC with CPU write access whether or not data is passed; otherwise data gives
// IMMUTABLE and no data gives DEFAULT. D3D11 demands initial contents for an immutable buffer, so
// the second row cannot use that usage.
TEST_F(GPUBufferDX11Test, VertexAndIndexBuffersTakeTheirUsageFromDynamicAndData) {
  struct Case {
    uint8_t dynamic;
    bool data;
    d3d::Usage usage;
    uint32_t cpuAccess;
  };
  const Case cases[] = {
      {0, true, d3d::USAGE_IMMUTABLE, 0},
      {0, false, d3d::USAGE_DEFAULT, 0},
      {1, true, d3d::USAGE_DYNAMIC, d3d::CPU_ACCESS_WRITE},
      {1, false, d3d::USAGE_DYNAMIC, d3d::CPU_ACCESS_WRITE},
  };
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  for (const Case& c : cases) {
    vrx::BufferDesc desc;
    desc.size = sizeof indices;
    desc.stride = 2;
    desc.dynamic = c.dynamic;
    std::unique_ptr<vrx::IndexBuffer> index(device_->CreateIndexBuffer(desc, c.data ? indices : nullptr));
    std::unique_ptr<vrx::VertexBuffer> vertex(device_->CreateVertexBuffer(desc, c.data ? indices : nullptr));
    ASSERT_NE(index, nullptr);
    ASSERT_NE(vertex, nullptr);
    const auto& indexObjects = static_cast<vrx::IndexBufferDX11*>(index.get())->GetObjects();
    const d3d::BufferDesc stored = StoredDesc(indexObjects);
    EXPECT_EQ(stored.usage, c.usage);
    EXPECT_EQ(stored.cpuAccessFlags, c.cpuAccess);
    EXPECT_EQ(stored.bindFlags, d3d::BIND_INDEX_BUFFER);
    EXPECT_EQ(stored.miscFlags, 0u);
    EXPECT_EQ(stored.byteWidth, sizeof indices);
    EXPECT_EQ(StoredDesc(static_cast<vrx::VertexBufferDX11*>(vertex.get())->GetObjects()).bindFlags,
              d3d::BIND_VERTEX_BUFFER);
    if (c.data) {
      EXPECT_EQ(std::memcmp(indexObjects.buffer->GetSubresourceData(0), indices, sizeof indices), 0);
    }
    EXPECT_EQ(index->GetDesc().stride, 2u);
    // Six 16-bit indices are 12 bytes, and the index and vertex buffer together add 24 to the
    // baseline. This holds in later rounds because the unique_ptrs release both buffers at the end
    // of each round.
    EXPECT_EQ(device_->GetBufferBytes(), baseBufferBytes_ + 2 * static_cast<int64_t>(sizeof indices));
    if (c.dynamic) {
      void* mapped = index->Map(renderer_);
      ASSERT_NE(mapped, nullptr);
      std::memset(mapped, 0x5A, sizeof indices);
      index->Unmap(renderer_);
      EXPECT_EQ(indexObjects.buffer->GetSubresourceData(0)[11], 0x5A);
    } else {
      EXPECT_EQ(index->Map(renderer_), nullptr);  // only dynamic buffers are written by mapping
    }
  }
}

// A vertex buffer that shaders read and write gets raw views, because D3D11 does not let a
// structured buffer be bound as a vertex or index buffer. The stride of 16 therefore stays out of
// structureByteStride.
TEST_F(GPUBufferDX11Test, GeometryBuffersReadAndWrittenByShadersHaveRawViews) {
  vrx::BufferDesc desc;
  desc.size = 256;
  desc.stride = 16;
  desc.shaderResource = 1;
  desc.unorderedAccess = 1;
  std::unique_ptr<vrx::VertexBuffer> buffer(device_->CreateVertexBuffer(desc, nullptr));
  ASSERT_NE(buffer, nullptr);
  const auto& objects = static_cast<vrx::VertexBufferDX11*>(buffer.get())->GetObjects();
  const d3d::BufferDesc stored = StoredDesc(objects);
  EXPECT_EQ(stored.bindFlags, d3d::BIND_VERTEX_BUFFER | d3d::BIND_SHADER_RESOURCE | d3d::BIND_UNORDERED_ACCESS);
  EXPECT_EQ(stored.miscFlags, d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS);
  EXPECT_EQ(stored.structureByteStride, 0u);
  ASSERT_NE(objects.shaderView, nullptr);
  ASSERT_NE(objects.accessView, nullptr);
  d3d::ShaderResourceViewDesc shaderView;
  objects.shaderView->GetDesc(&shaderView);
  EXPECT_EQ(shaderView.viewDimension, d3d::SRV_DIMENSION_BUFFEREX);
  EXPECT_EQ(shaderView.format, d3d::FORMAT_R32_TYPELESS);
  EXPECT_EQ(shaderView.firstElement, 0u);
  // A raw view counts 32-bit words whatever the stride is: 256 / 4 = 64, where 16-byte elements
  // would give 16.
  EXPECT_EQ(shaderView.numElements, 64u);
  EXPECT_EQ(shaderView.flags, d3d::BUFFEREX_SRV_FLAG_RAW);
  d3d::UnorderedAccessViewDesc accessView;
  objects.accessView->GetDesc(&accessView);
  EXPECT_EQ(accessView.viewDimension, d3d::UAV_DIMENSION_BUFFER);
  EXPECT_EQ(accessView.format, d3d::FORMAT_R32_TYPELESS);
  EXPECT_EQ(accessView.numElements, 64u);
  EXPECT_EQ(accessView.flags, d3d::BUFFER_UAV_FLAG_RAW);
}

// A refusal is a null result with a line on standard output, and it leaves no access view alive.
// D3D11 takes the append flag just for structured views, which rules out vertex, index and raw
// buffers; a structured view without a stride has no element size to count with.
TEST_F(GPUBufferDX11Test, RequestsNoBufferCanSatisfyAreRefusedWithAMessage) {
  vrx::BufferDesc appendingIndices;
  appendingIndices.size = 64;
  appendingIndices.unorderedAccess = 1;
  appendingIndices.append = 1;
  vrx::GPUBufferDesc rawAppend;
  rawAppend.size = 64;
  rawAppend.raw = 1;
  rawAppend.unorderedAccess = 1;
  rawAppend.append = 1;
  vrx::GPUBufferDesc noStride;
  noStride.size = 64;
  noStride.structured = 1;
  noStride.shaderResource = 1;
  test::OutputCapture capture;
  EXPECT_EQ(device_->CreateIndexBuffer(appendingIndices, nullptr), nullptr);
  EXPECT_EQ(device_->CreateGPUBuffer(rawAppend, nullptr, vrx::GPUBufferFiller()), nullptr);
  const std::string out = capture.StandardOutput();
  EXPECT_NE(out.find("vertex/index buffer: an appending view needs a structured buffer"), std::string::npos);
  EXPECT_NE(out.find("CreateGPUBuffer: an appending view needs a structured buffer"), std::string::npos);
  EXPECT_EQ(device_->CreateGPUBuffer(noStride, nullptr, vrx::GPUBufferFiller()), nullptr);
  EXPECT_NE(capture.StandardOutput().find("a structured view needs a stride above 0"), std::string::npos);
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::UnorderedAccessView), 0);
}

// Each row pairs a descriptor with the native description and views it must produce. Dynamic gives
// DYNAMIC, CPU read alone gives STAGING, and the rows with neither give DEFAULT.
TEST_F(GPUBufferDX11Test, GPUBuffersTakeUsageBindingsAndViewsFromTheirDescriptor) {
  struct Case {
    vrx::GPUBufferDesc desc;
    d3d::Usage usage;
    uint32_t bind;
    uint32_t misc;
    d3d::Format viewFormat;
    uint32_t elements;
    uint32_t accessFlags;
  };
  // The nine flags are positional, so a row is read against this parameter list. With size 448 and
  // stride 112 a structured view has 448 / 112 = 4 elements and a raw view 448 / 4 = 112 words, a
  // number that merely happens to equal the stride.
  auto make = [](uint8_t dynamic, uint8_t cpuRead, uint8_t srv, uint8_t uav, uint8_t raw, uint8_t structured,
                 uint8_t append, uint8_t draw, uint8_t dispatch) {
    vrx::GPUBufferDesc desc;
    desc.size = 448;
    desc.stride = 112;
    desc.dynamic = dynamic;
    desc.cpuRead = cpuRead;
    desc.shaderResource = srv;
    desc.unorderedAccess = uav;
    desc.raw = raw;
    desc.structured = structured;
    desc.append = append;
    desc.drawIndirectArgs = draw;
    desc.dispatchIndirectArgs = dispatch;
    return desc;
  };
  const uint32_t srv = d3d::BIND_SHADER_RESOURCE;
  const uint32_t uav = d3d::BIND_UNORDERED_ACCESS;
  const uint32_t structured = d3d::RESOURCE_MISC_BUFFER_STRUCTURED;
  const uint32_t raw = d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
  const uint32_t indirect = d3d::RESOURCE_MISC_DRAWINDIRECT_ARGS;
  // Format, element count and access flags are compared just where the row asks for a view. The
  // staging row has no bind flags because D3D11 does not bind staging resources to the pipeline.
  const Case cases[] = {
      // The light buffer: structured, shader-read, rewritten every frame.
      {make(1, 0, 1, 0, 0, 1, 0, 0, 0), d3d::USAGE_DYNAMIC, srv, structured, d3d::FORMAT_UNKNOWN, 4, 0},
      {make(0, 0, 1, 1, 0, 1, 1, 0, 0), d3d::USAGE_DEFAULT, srv | uav, structured, d3d::FORMAT_UNKNOWN, 4,
       d3d::BUFFER_UAV_FLAG_APPEND},
      {make(0, 0, 1, 1, 1, 0, 0, 0, 1), d3d::USAGE_DEFAULT, srv | uav, raw | indirect, d3d::FORMAT_R32_TYPELESS, 112,
       d3d::BUFFER_UAV_FLAG_RAW},
      {make(0, 1, 0, 0, 0, 0, 0, 0, 0), d3d::USAGE_STAGING, 0, 0, d3d::FORMAT_UNKNOWN, 0, 0},
      // Dynamic wins over read-back.
      {make(1, 1, 0, 0, 0, 0, 0, 0, 0), d3d::USAGE_DYNAMIC, 0, 0, d3d::FORMAT_UNKNOWN, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<vrx::GPUBuffer> buffer(device_->CreateGPUBuffer(c.desc, nullptr, vrx::GPUBufferFiller()));
    ASSERT_NE(buffer, nullptr) << (&c - cases);
    const vrx::BufferObjectsDX11& objects = Objects(buffer.get());
    const d3d::BufferDesc stored = StoredDesc(objects);
    EXPECT_EQ(stored.usage, c.usage);
    EXPECT_EQ(stored.bindFlags, c.bind);
    EXPECT_EQ(stored.miscFlags, c.misc);
    // The raw row's descriptor also has a stride of 112, yet 0 is stored, since the stride is
    // passed on for structured buffers only.
    EXPECT_EQ(stored.structureByteStride, c.desc.structured ? 112u : 0u);
    EXPECT_EQ(objects.shaderView != nullptr, c.desc.shaderResource != 0);
    EXPECT_EQ(objects.accessView != nullptr, c.desc.unorderedAccess != 0);
    if (objects.shaderView != nullptr) {
      d3d::ShaderResourceViewDesc view;
      objects.shaderView->GetDesc(&view);
      EXPECT_EQ(view.viewDimension, d3d::SRV_DIMENSION_BUFFEREX);
      EXPECT_EQ(view.format, c.viewFormat);
      EXPECT_EQ(view.numElements, c.elements);
    }
    if (objects.accessView != nullptr) {
      d3d::UnorderedAccessViewDesc view;
      objects.accessView->GetDesc(&view);
      EXPECT_EQ(view.format, c.viewFormat);
      EXPECT_EQ(view.numElements, c.elements);
      EXPECT_EQ(view.flags, c.accessFlags);
    }
    EXPECT_EQ(device_->GetBufferBytes(), baseBufferBytes_ + 448);
  }
}

TEST_F(GPUBufferDX11Test, AFillerWritesTheInitialContentsInsteadOfTheData) {
  vrx::GPUBufferDesc desc;
  desc.size = 16;
  // The first byte is 1 and the rest are 0, so byte 15 tells the sources apart: 0x42 if the filler
  // ran, 0 if the data was copied.
  const uint8_t data[16] = {1};
  std::unique_ptr<vrx::GPUBuffer> filled(device_->CreateGPUBuffer(
      desc, data, [](void* bytes) { std::memset(bytes, 0x42, 16); }));
  std::unique_ptr<vrx::GPUBuffer> copied(device_->CreateGPUBuffer(desc, data, vrx::GPUBufferFiller()));
  ASSERT_NE(filled, nullptr);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(Stored(Objects(filled.get()))[15], 0x42);
  EXPECT_EQ(std::memcmp(Stored(Objects(copied.get())), data, 16), 0);
}

// A filler writes only what is not zero: the block it gets starts as zero, small or large.
TEST_F(GPUBufferDX11Test, AFillerReceivesZeroBytesAndWritesOnlyItsRecords) {
  for (const uint32_t size : {64u, 4u << 20}) {
    vrx::GPUBufferDesc desc;
    desc.size = size;
    // Starts false so that a filler that is not run fails the check. The lambda captures locals by
    // reference and so relies on being run before CreateGPUBuffer returns.
    bool zero = false;
    std::unique_ptr<vrx::GPUBuffer> buffer(device_->CreateGPUBuffer(desc, nullptr, [&](void* bytes) {
      const auto* in = static_cast<const uint8_t*>(bytes);
      zero = std::all_of(in, in + size, [](uint8_t b) { return b == 0; });
      std::memset(bytes, 0x42, 8);
    }));
    ASSERT_NE(buffer, nullptr) << size;
    EXPECT_TRUE(zero) << size;
    const uint8_t* stored = Stored(Objects(buffer.get()));
    EXPECT_EQ(stored[7], 0x42) << size;
    EXPECT_TRUE(std::all_of(stored + 8, stored + size, [](uint8_t b) { return b == 0; })) << size;
  }
}

// A buffer of mostly spare capacity (a map's static batch reserves megabytes) is filled where it
// is stored: no staging block whose every page would be read on the way, only the pages the
// filler writes are touched.
TEST_F(GPUBufferDX11Test, AFillerWritesStraightIntoTheBuffersStorage) {
  vrx::GPUBufferDesc desc;
  desc.size = 4u << 20;
  desc.stride = 16;
  desc.structured = 1;
  desc.shaderResource = 1;
  desc.unorderedAccess = 1;
  // The address is kept because contents alone would look the same after a copy from a staging
  // block. The filler writes 16 bytes, so byte 15 is the last one written and byte 16 the first
  // left at zero.
  const void* filled = nullptr;
  std::unique_ptr<vrx::GPUBuffer> buffer(device_->CreateGPUBuffer(desc, nullptr, [&](void* bytes) {
    filled = bytes;
    std::memset(bytes, 0x42, 16);
  }));
  ASSERT_NE(buffer, nullptr);
  const uint8_t* stored = Stored(Objects(buffer.get()));
  EXPECT_EQ(filled, stored);
  EXPECT_EQ(stored[15], 0x42);
  EXPECT_EQ(stored[16], 0);
}

TEST_F(GPUBufferDX11Test, ADynamicBufferUnderExtraCpuBufferingWritesItsCopyAndUploadsAtUnmap) {
  vrx::GPUBufferDesc desc;
  desc.size = 224;
  desc.stride = 112;
  desc.structured = 1;
  desc.shaderResource = 1;
  desc.dynamic = 1;
  // The switch takes effect when a buffer is created: shadowed keeps its CPU copy after the switch
  // goes off, and direct, created later, has none.
  device_->SetExtraCpuBuffering(true);
  std::unique_ptr<vrx::GPUBuffer> shadowed(device_->CreateGPUBuffer(desc, nullptr, vrx::GPUBufferFiller()));
  device_->SetExtraCpuBuffering(false);
  std::unique_ptr<vrx::GPUBuffer> direct(device_->CreateGPUBuffer(desc, nullptr, vrx::GPUBufferFiller()));
  ASSERT_NE(shadowed, nullptr);
  ASSERT_NE(direct, nullptr);
  const uint8_t* gpu = Stored(Objects(shadowed.get()));

  context_->ClearLog();
  auto* copy = static_cast<uint8_t*>(shadowed->Map(renderer_, false, false));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy, static_cast<vrx::GPUBufferDX11*>(shadowed.get())->GetCpuShadow());
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());  // the GPU copy is not touched yet
  // Size 224 is below 256, so each byte holds its own offset without wrapping, and byte 100
  // differs from 100 until the upload.
  for (uint32_t i = 0; i < desc.size; ++i) copy[i] = static_cast<uint8_t>(i);
  EXPECT_NE(gpu[100], 100);
  shadowed->Unmap(renderer_);
  EXPECT_EQ(std::memcmp(gpu, copy, desc.size), 0);
  // One native map does the upload. It may discard the old contents because the whole copy is
  // written, and it waits although the caller passed false, since a declined map at this point
  // would lose the caller's writes.
  ASSERT_EQ(Logged(d3d::Command::Map).size(), 1u);
  EXPECT_EQ(Logged(d3d::Command::Map)[0]->args[1], d3d::MAP_WRITE_DISCARD);
  EXPECT_EQ(Logged(d3d::Command::Map)[0]->args[2], 0u);  // waits

  // Without the copy the map is the GPU buffer's own, and may decline to wait.
  EXPECT_EQ(static_cast<vrx::GPUBufferDX11*>(direct.get())->GetCpuShadow(), nullptr);
  auto* mapped = static_cast<uint8_t*>(direct->Map(renderer_, false, true));
  EXPECT_EQ(mapped, Stored(Objects(direct.get())));
  direct->Unmap(renderer_);
  // One map will report that the GPU is still drawing. The call that does not wait gets null and
  // is not followed by an Unmap; the next one succeeds.
  d3d::Environment::Get().SetMapsStillDrawing(1);
  EXPECT_EQ(direct->Map(renderer_, false, false), nullptr);
  EXPECT_NE(direct->Map(renderer_, false, false), nullptr);
  direct->Unmap(renderer_);
}

// CPU read without dynamic makes a staging buffer. The second argument of Map asks for reading,
// which returns the 8 * 4 = 32 initial bytes; a map for writing on the same buffer gives null.
TEST_F(GPUBufferDX11Test, AReadBackBufferMapsForReading) {
  vrx::GPUBufferDesc desc;
  desc.size = 32;
  desc.cpuRead = 1;
  const uint32_t values[8] = {3, 1, 4, 1, 5, 9, 2, 6};
  std::unique_ptr<vrx::GPUBuffer> buffer(device_->CreateGPUBuffer(desc, values, vrx::GPUBufferFiller()));
  ASSERT_NE(buffer, nullptr);
  const auto* read = static_cast<const uint32_t*>(buffer->Map(renderer_, true, true));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read[5], 9u);
  buffer->Unmap(renderer_);
  EXPECT_EQ(buffer->Map(renderer_, false, true), nullptr);  // never written by the CPU
}

// The arguments are stored as five 32-bit words, 20 bytes, in the order D3D11 reads for an indexed
// instanced draw: index count, instance count, first index, base vertex, first instance.
TEST_F(GPUBufferDX11Test, IndirectArgumentsAreUsableByIndirectDraws) {
  std::unique_ptr<vrx::GPUBuffer> arguments(device_->CreateIndirectArgsBuffer(36, 5, 6, 100, 2));
  ASSERT_NE(arguments, nullptr);
  const uint32_t expected[5] = {36, 5, 6, 100, 2};
  EXPECT_EQ(StoredDesc(Objects(arguments.get())).byteWidth, 20u);
  EXPECT_EQ(std::memcmp(Stored(Objects(arguments.get())), expected, sizeof expected), 0);
  context_->ClearLog();
  renderer_->DrawIndexedInstancedIndirect(arguments.get(), 0);
  // A dispatch reads three words, here 6, 100 and 2 at bytes 8 to 19. They end exactly at the
  // buffer's 20 bytes, so a larger offset would run past it.
  renderer_->DispatchIndirect(arguments.get(), 8);
  ASSERT_EQ(Logged(d3d::Command::DrawIndexedInstancedIndirect).size(), 1u);
  EXPECT_FALSE(Logged(d3d::Command::DrawIndexedInstancedIndirect)[0]->rejected);
  EXPECT_FALSE(Logged(d3d::Command::DispatchIndirect)[0]->rejected);
}

// Flag 1 makes a constant buffer dynamic. With flag 0, initial data makes it immutable and no data
// leaves it default, to be written by Update. The sizes are multiples of 16, as D3D11 requires for
// constant buffers.
TEST_F(GPUBufferDX11Test, ConstantBuffersFollowTheirFlagsAndAreNotCounted) {
  const float initial[4] = {1, 2, 3, 4};
  std::unique_ptr<vrx::ConstantBuffer> fixed(device_->CreateConstantBuffer(16, 0, initial));
  std::unique_ptr<vrx::ConstantBuffer> updated(device_->CreateConstantBuffer(32, 0, nullptr));
  std::unique_ptr<vrx::ConstantBuffer> mapped(device_->CreateConstantBuffer(16, 1, nullptr));
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(updated, nullptr);
  ASSERT_NE(mapped, nullptr);
  auto native = [](vrx::ConstantBuffer* buffer) { return static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer(); };
  EXPECT_EQ(native(fixed.get())->GetUsage(), d3d::USAGE_IMMUTABLE);
  EXPECT_EQ(native(updated.get())->GetUsage(), d3d::USAGE_DEFAULT);
  EXPECT_EQ(native(mapped.get())->GetUsage(), d3d::USAGE_DYNAMIC);
  EXPECT_EQ(native(mapped.get())->GetBindFlags(), d3d::BIND_CONSTANT_BUFFER);
  EXPECT_EQ(device_->GetBufferBytes(), baseBufferBytes_);

  // Eight floats fill the 32 bytes of updated exactly; Update takes no size, so the source has to
  // cover the whole buffer.
  const float values[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  updated->Update(renderer_, values);
  EXPECT_EQ(std::memcmp(native(updated.get())->GetSubresourceData(0), values, sizeof values), 0);
  auto* written = static_cast<float*>(mapped->Map(renderer_));
  ASSERT_NE(written, nullptr);
  written[0] = 0.5f;
  mapped->Unmap(renderer_);
  float first;
  std::memcpy(&first, native(mapped.get())->GetSubresourceData(0), 4);
  EXPECT_EQ(first, 0.5f);
}

// At 1000 ticks a second, timestamps 1500 and 5500 give (5500 - 1500) / 1000 = 4 seconds. In a
// disjoint interval the clock was not steady, so ticks cannot be turned into time and the result
// is 0.
TEST_F(GPUBufferDX11Test, TimersMeasureBetweenTheirTimestampsUnlessTheIntervalIsDisjoint) {
  for (bool disjoint : {false, true}) {
    std::unique_ptr<vrx::GPUTimer> timer(device_->CreateGPUTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->Resolve());  // never begun
    d3d::Environment::Get().SetQueryPollsUntilDone(1);
    d3d::Environment::Get().SetTimestampFrequency(1000, disjoint);
    d3d::Environment::Get().SetGpuTimestamp(1500);
    timer->Begin(renderer_);
    d3d::Environment::Get().SetGpuTimestamp(5500);
    timer->End();
    EXPECT_FALSE(timer->Resolve());  // the GPU has not answered yet
    bool resolved = false;
    // Bounded, so that a timer that does not resolve fails the assertion below instead of looping
    // on.
    for (int poll = 0; poll < 3 && !resolved; ++poll) resolved = timer->Resolve();
    ASSERT_TRUE(resolved);
    EXPECT_DOUBLE_EQ(timer->GetSeconds(), disjoint ? 0.0 : 4.0);
    d3d::Environment::Get().SetGpuTimestamp(9999);
    EXPECT_TRUE(timer->Resolve());  // kept once known
    EXPECT_DOUBLE_EQ(timer->GetSeconds(), disjoint ? 0.0 : 4.0);
  }
}

}  // namespace

}  // namespace gpu_buffer_dx11_test
