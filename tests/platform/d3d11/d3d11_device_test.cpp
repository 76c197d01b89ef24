/*
 * Exercises a Direct3D 11 style device through its creation calls: which descriptions it accepts,
 * which it refuses and with what result, and how much memory the created objects take. Tests
 * create objects on the fixture's device_, then read back layouts, reference counts, stored bytes
 * or resident pages. They share the Environment returned by Get(), which counts live objects and
 * storage bytes, makes chosen calls fail and advances the GPU. Order matters in the storage tests:
 * reading contents can back them with memory, so backing is checked before bytes are compared.
 * Objects are released by hand, so an ASSERT that ends a test early skips the releases below it.
 */
#include "platform/d3d11/d3d11_device.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_environment.h"
#include "d3d11_test_fixture.h"
#include "tools/dxbc_writer/dxbc_writer.h"

namespace d3d11_device_test {

namespace {

namespace d3d = plat::d3d11;

// Adds nothing to its base, which supplies device_, context_ and TextureDesc; the separate name
// only groups these tests.
class D3D11Device : public test::StandInDeviceTest {};

// Pitches are expected with no padding. For plain formats a row is width times pixel size, so 5
// RGBA8 pixels take 20 bytes. Block formats count 4x4 blocks rounded up, so BC4 at 10x6 is 3
// blocks of 8 bytes in each of 2 rows.
TEST_F(D3D11Device, TexturesAreStoredAtTheirRealSizesAndPitches) {
  struct Case {
    d3d::Format format;
    // Width and height are those of level 0, while the expected pitch and row count belong to
    // level `mip`: 6x2 at mip 1 is 3x1, and 3 pixels of 8 bytes give 24.
    uint32_t width, height, mip;
    uint32_t rowPitch, rowCount;
  } cases[] = {
      {d3d::FORMAT_R8G8B8A8_UNORM, 5, 3, 0, 20, 3},
      {d3d::FORMAT_R16G16B16A16_FLOAT, 6, 2, 1, 24, 1},
      {d3d::FORMAT_BC1_UNORM, 256, 128, 0, 64 * 8, 32},
      {d3d::FORMAT_BC3_UNORM, 256, 128, 8, 16, 1},  // the 1x1 level is one whole block
      {d3d::FORMAT_BC4_UNORM, 10, 6, 0, 3 * 8, 2},
      {d3d::FORMAT_BC7_UNORM, 8, 8, 1, 16, 1},
      {d3d::FORMAT_R8_UNORM, 3, 3, 0, 3, 3},
  };
  for (const Case& c : cases) {
    // Zero mip levels asks for the full chain, and two slices let the layout lookup below go past
    // the first one.
    d3d::Texture2DDesc desc = TextureDesc(c.format, c.width, c.height, 0, 2, d3d::BIND_SHADER_RESOURCE);
    d3d::Texture2D* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture2D(&desc, nullptr, &texture), d3d::kOk) << c.format;
    // Overwrites the request with what the texture really has, so the zero passed for mipLevels
    // should come back as the computed chain length.
    texture->GetDesc(&desc);
    const uint32_t fullChain = d3d::FullMipCount(c.width, c.height, 1);
    EXPECT_EQ(desc.mipLevels, fullChain);
    EXPECT_EQ(texture->GetSubresourceCount(), fullChain * 2);
    // Subresources run through all mips of a slice before the next slice starts. A 256x128 texture
    // has 9 levels, so mip 8 of slice 1 is index 8 + 9 = 17, the last of 18.
    const d3d::SubresourceLayout& layout = texture->GetSubresourceLayout(c.mip + fullChain);  // slice 1
    EXPECT_EQ(layout.rowPitch, c.rowPitch) << c.format;
    EXPECT_EQ(layout.rowCount, c.rowCount) << c.format;
    EXPECT_EQ(layout.depthPitch, c.rowPitch * c.rowCount);
    texture->Release();
  }
}

// Each case changes a description that is known to work, so a refusal can be put down to that
// change alone. An 8x8 texture has 4 levels (8, 4, 2, 1), which makes 5 one too many, and its
// single slice is too few for a cube.
TEST_F(D3D11Device, CreationRefusesWhatTheRealInterfaceRefuses) {
  const d3d::Texture2DDesc good = TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 8, 8, 1, 1, d3d::BIND_SHADER_RESOURCE);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(d3d::Texture2DDesc&);
  } cases[] = {
      {"zero width", [](d3d::Texture2DDesc& d) { d.width = 0; }},
      {"more mips than the chain", [](d3d::Texture2DDesc& d) { d.mipLevels = 5; }},
      {"unknown format", [](d3d::Texture2DDesc& d) { d.format = d3d::FORMAT_UNKNOWN; }},
      {"typed depth format read by shaders", [](d3d::Texture2DDesc& d) {
         d.format = d3d::FORMAT_D32_FLOAT;
         d.bindFlags = d3d::BIND_DEPTH_STENCIL | d3d::BIND_SHADER_RESOURCE;
       }},
      {"depth binding on a colour format", [](d3d::Texture2DDesc& d) { d.bindFlags = d3d::BIND_DEPTH_STENCIL; }},
      {"block format as a render target", [](d3d::Texture2DDesc& d) {
         d.format = d3d::FORMAT_BC1_UNORM;
         d.bindFlags = d3d::BIND_RENDER_TARGET;
       }},
      {"staging with a binding", [](d3d::Texture2DDesc& d) {
         d.usage = d3d::USAGE_STAGING;
         d.cpuAccessFlags = d3d::CPU_ACCESS_READ;
       }},
      {"default usage with CPU access", [](d3d::Texture2DDesc& d) { d.cpuAccessFlags = d3d::CPU_ACCESS_WRITE; }},
      {"immutable without data", [](d3d::Texture2DDesc& d) { d.usage = d3d::USAGE_IMMUTABLE; }},
      {"cube of fewer than six slices", [](d3d::Texture2DDesc& d) { d.miscFlags = d3d::RESOURCE_MISC_TEXTURECUBE; }},
  };
  d3d::Texture2D* texture = nullptr;
  // Proves the unchanged description is valid; otherwise every refusal below could pass for the
  // wrong reason.
  ASSERT_EQ(device_->CreateTexture2D(&good, nullptr, &texture), d3d::kOk);
  texture->Release();
  for (const Case& c : cases) {
    // Start from a fresh copy so that changes do not pile up from one case to the next.
    d3d::Texture2DDesc desc = good;
    c.change(desc);
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &texture), d3d::kErrorInvalidArg) << c.what;
    // On the first pass `texture` still holds the address of the released texture, so this also
    // shows that a refused call writes null and does not merely leave the output alone.
    EXPECT_EQ(texture, nullptr) << c.what;
  }

  // Initial data whose pitch is shorter than a row would be read past.
  uint8_t pixels[8 * 8 * 4] = {};
  // A row of 8 RGBA8 pixels needs 32 bytes, twice the pitch of 16 given here.
  d3d::SubresourceData data{pixels, 16, 0};
  EXPECT_EQ(device_->CreateTexture2D(&good, &data, &texture), d3d::kErrorInvalidArg);

  d3d::BufferDesc buffer;
  buffer.byteWidth = 20;
  buffer.bindFlags = d3d::BIND_CONSTANT_BUFFER;  // not a multiple of 16
  d3d::Buffer* created = nullptr;
  EXPECT_EQ(device_->CreateBuffer(&buffer, nullptr, &created), d3d::kErrorInvalidArg);
  // 32 bytes and CPU write access both suit a dynamic buffer, which leaves the unordered access
  // binding as the reason for refusal.
  buffer.byteWidth = 32;
  buffer.usage = d3d::USAGE_DYNAMIC;
  buffer.bindFlags = d3d::BIND_UNORDERED_ACCESS;
  buffer.cpuAccessFlags = d3d::CPU_ACCESS_WRITE;
  EXPECT_EQ(device_->CreateBuffer(&buffer, nullptr, &created), d3d::kErrorInvalidArg);
}

// A typeless texture can be seen as depth by one view and as colour data by another, provided each
// view format is typed and of the same family. Each view holds a reference to the texture, so the
// texture must outlive the caller's own release.
TEST_F(D3D11Device, ViewsFollowTheTypelessFamilyAndKeepTheirResourceAlive) {
  // Taken before anything is created, so the last check compares against a baseline and not
  // against zero.
  const int64_t textures = d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::Texture2D);
  d3d::Texture2DDesc desc =
      TextureDesc(d3d::FORMAT_R32_TYPELESS, 4, 4, 1, 2, d3d::BIND_DEPTH_STENCIL | d3d::BIND_SHADER_RESOURCE);
  d3d::Texture2D* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture2D(&desc, nullptr, &texture), d3d::kOk);

  d3d::DepthStencilViewDesc depth;
  depth.format = d3d::FORMAT_D32_FLOAT;
  depth.viewDimension = d3d::DSV_DIMENSION_TEXTURE2DARRAY;
  depth.firstArraySlice = 1;
  d3d::DepthStencilView* depthView = nullptr;
  EXPECT_EQ(device_->CreateDepthStencilView(texture, &depth, &depthView), d3d::kOk);
  depth.format = d3d::FORMAT_D16_UNORM;  // another family
  // Kept apart from depthView, which still holds a live view that must be released later.
  d3d::DepthStencilView* wrong = nullptr;
  EXPECT_EQ(device_->CreateDepthStencilView(texture, &depth, &wrong), d3d::kErrorInvalidArg);
  depth.format = d3d::FORMAT_D32_FLOAT;
  // The texture has slices 0 and 1 only. The format is put back first, so that the slice is the
  // one thing wrong.
  depth.firstArraySlice = 2;  // past the last slice
  EXPECT_EQ(device_->CreateDepthStencilView(texture, &depth, &wrong), d3d::kErrorInvalidArg);

  d3d::ShaderResourceViewDesc shader;
  shader.format = d3d::FORMAT_R32_FLOAT;
  shader.viewDimension = d3d::SRV_DIMENSION_TEXTURE2DARRAY;
  shader.arraySize = 2;
  d3d::ShaderResourceView* shaderView = nullptr;
  EXPECT_EQ(device_->CreateShaderResourceView(texture, &shader, &shaderView), d3d::kOk);
  shader.format = d3d::FORMAT_R32_TYPELESS;  // views are typed
  d3d::ShaderResourceView* typeless = nullptr;
  EXPECT_EQ(device_->CreateShaderResourceView(texture, &shader, &typeless), d3d::kErrorInvalidArg);
  d3d::RenderTargetView* colour = nullptr;
  EXPECT_EQ(device_->CreateRenderTargetView(texture, nullptr, &colour), d3d::kErrorInvalidArg);  // not bound so

  // One reference from creation and one for each of the two successful views. The refused views
  // must not have kept any.
  EXPECT_EQ(texture->GetRefCount(), 3u);
  // Gives up the caller's reference; from here the views alone keep the texture alive.
  texture->Release();
  d3d::Resource* viewed = nullptr;
  // GetResource hands out a reference of its own, which is why `viewed` is released separately
  // below.
  depthView->GetResource(&viewed);
  EXPECT_EQ(viewed->GetKind(), d3d::ObjectKind::Texture2D);
  viewed->Release();
  depthView->Release();
  shaderView->Release();
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::Texture2D), textures);
}

// Runs the same sequence through all four view creators: null resource, resource without the
// needed bind flag, injected failure, then success.
TEST_F(D3D11Device, EveryViewCreatorChecksItsArgumentsTheInjectedFailureAndTheBinding) {
  d3d::Texture2DDesc colourDesc =
      TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1,
                  d3d::BIND_SHADER_RESOURCE | d3d::BIND_RENDER_TARGET | d3d::BIND_UNORDERED_ACCESS);
  d3d::Texture2DDesc depthDesc = TextureDesc(d3d::FORMAT_D32_FLOAT, 4, 4, 1, 1, d3d::BIND_DEPTH_STENCIL);
  // Textures a view of each kind would suit but for their binding.
  d3d::Texture2DDesc sampledDesc = TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, d3d::BIND_SHADER_RESOURCE);
  d3d::Texture2DDesc targetDesc = TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, d3d::BIND_RENDER_TARGET);
  // Has the same format and size as depthDesc but no bind flags, so only the missing binding can
  // cause the refusal.
  d3d::Texture2DDesc unboundDepthDesc = TextureDesc(d3d::FORMAT_D32_FLOAT, 4, 4, 1, 1, 0);
  d3d::Texture2D* colour = nullptr;
  d3d::Texture2D* depth = nullptr;
  d3d::Texture2D* sampled = nullptr;
  d3d::Texture2D* target = nullptr;
  d3d::Texture2D* unboundDepth = nullptr;
  ASSERT_EQ(device_->CreateTexture2D(&colourDesc, nullptr, &colour), d3d::kOk);
  ASSERT_EQ(device_->CreateTexture2D(&depthDesc, nullptr, &depth), d3d::kOk);
  ASSERT_EQ(device_->CreateTexture2D(&sampledDesc, nullptr, &sampled), d3d::kOk);
  ASSERT_EQ(device_->CreateTexture2D(&targetDesc, nullptr, &target), d3d::kOk);
  ASSERT_EQ(device_->CreateTexture2D(&unboundDepthDesc, nullptr, &unboundDepth), d3d::kOk);
  // Only the unordered access creator is given a description; the other three pass null and take
  // the view from the texture itself.
  d3d::UnorderedAccessViewDesc access;
  access.format = d3d::FORMAT_R8G8B8A8_UNORM;
  access.viewDimension = d3d::UAV_DIMENSION_TEXTURE2D;

  // Each creator makes its view of `resource`, or refuses and leaves the output null.
  using Create = std::function<d3d::Result(d3d::Resource* resource, d3d::View** view)>;
  // The creators write to pointers of their own view type, and the address of such a pointer does
  // not convert to View**. This copies the pointer over as a View*, including a null left by a
  // refusal.
  const auto hand = [](d3d::Result result, d3d::View* created, d3d::View** view) {
    *view = created;
    return result;
  };
  // These outlive the lambdas that capture them by reference, and each is written by just one
  // creator.
  d3d::ShaderResourceView* shaderView = nullptr;
  d3d::UnorderedAccessView* accessView = nullptr;
  d3d::RenderTargetView* targetView = nullptr;
  d3d::DepthStencilView* depthView = nullptr;
  const struct {
    const char* what;
    d3d::Call call;
    d3d::Resource* viewable;
    // Otherwise suitable for the view but lacking its bind flag: `target` is not bound for
    // shaders, and `sampled` is bound for neither unordered access nor rendering.
    d3d::Resource* unbound;
    Create create;
  } creators[] = {
      {"shader resource", d3d::Call::CreateShaderResourceView, colour, target,
       [&](d3d::Resource* resource, d3d::View** view) {
         const d3d::Result result = device_->CreateShaderResourceView(resource, nullptr, &shaderView);
         return hand(result, shaderView, view);
       }},
      {"unordered access", d3d::Call::CreateUnorderedAccessView, colour, sampled,
       [&](d3d::Resource* resource, d3d::View** view) {
         const d3d::Result result = device_->CreateUnorderedAccessView(resource, &access, &accessView);
         return hand(result, accessView, view);
       }},
      {"render target", d3d::Call::CreateRenderTargetView, colour, sampled,
       [&](d3d::Resource* resource, d3d::View** view) {
         const d3d::Result result = device_->CreateRenderTargetView(resource, nullptr, &targetView);
         return hand(result, targetView, view);
       }},
      {"depth stencil", d3d::Call::CreateDepthStencilView, depth, unboundDepth,
       [&](d3d::Resource* resource, d3d::View** view) {
         const d3d::Result result = device_->CreateDepthStencilView(resource, nullptr, &depthView);
         return hand(result, depthView, view);
       }},
  };
  for (const auto& creator : creators) {
    SCOPED_TRACE(creator.what);
    d3d::View* view = nullptr;
    EXPECT_EQ(creator.create(nullptr, &view), d3d::kErrorInvalidArg);
    EXPECT_EQ(creator.create(creator.unbound, &view), d3d::kErrorInvalidArg);
    EXPECT_EQ(view, nullptr);
    // Armed just before a call that would otherwise succeed, so the out of memory result can only
    // come from the injection. It is used up by that call, and the identical one after it must
    // succeed.
    d3d::Environment::Get().FailCall(creator.call);
    EXPECT_EQ(creator.create(creator.viewable, &view), d3d::kErrorOutOfMemory);
    EXPECT_EQ(view, nullptr);
    ASSERT_EQ(creator.create(creator.viewable, &view), d3d::kOk);
    // PeekResource is compared without a matching Release, unlike GetResource, which adds a
    // reference.
    EXPECT_EQ(view->PeekResource(), creator.viewable);
    view->Release();
  }
  for (d3d::Texture2D* texture : {colour, depth, sampled, target, unboundDepth}) texture->Release();
}

// Element counts are checked against the 64 byte buffer. Raw elements are 4 bytes, so 16 fit and
// 17 would end at byte 68; structured elements are 16 bytes, so 4 fit and 5 would end at byte 80.
TEST_F(D3D11Device, BufferViewsChecksRawStructuredAndAppendRules) {
  d3d::BufferDesc raw;
  raw.byteWidth = 64;
  raw.bindFlags = d3d::BIND_SHADER_RESOURCE | d3d::BIND_UNORDERED_ACCESS;
  raw.miscFlags = d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
  d3d::BufferDesc structured = raw;
  // Replaces the raw flag copied from `raw` instead of adding to it, which is why the raw view of
  // this buffer in the last case is refused.
  structured.miscFlags = d3d::RESOURCE_MISC_BUFFER_STRUCTURED;
  structured.structureByteStride = 16;
  d3d::Buffer* rawBuffer = nullptr;
  d3d::Buffer* structuredBuffer = nullptr;
  ASSERT_EQ(device_->CreateBuffer(&raw, nullptr, &rawBuffer), d3d::kOk);
  ASSERT_EQ(device_->CreateBuffer(&structured, nullptr, &structuredBuffer), d3d::kOk);

  struct Case {
    d3d::Buffer* buffer;
    d3d::Format format;
    uint32_t elements, flags;
    d3d::Result expected;
  } cases[] = {
      {rawBuffer, d3d::FORMAT_R32_TYPELESS, 16, d3d::BUFFER_UAV_FLAG_RAW, d3d::kOk},
      {rawBuffer, d3d::FORMAT_R32_TYPELESS, 17, d3d::BUFFER_UAV_FLAG_RAW, d3d::kErrorInvalidArg},
      {rawBuffer, d3d::FORMAT_R32_TYPELESS, 16, d3d::BUFFER_UAV_FLAG_RAW | d3d::BUFFER_UAV_FLAG_APPEND,
       d3d::kErrorInvalidArg},
      {structuredBuffer, d3d::FORMAT_UNKNOWN, 4, d3d::BUFFER_UAV_FLAG_APPEND, d3d::kOk},
      {structuredBuffer, d3d::FORMAT_UNKNOWN, 5, 0, d3d::kErrorInvalidArg},
      {structuredBuffer, d3d::FORMAT_R32_TYPELESS, 16, d3d::BUFFER_UAV_FLAG_RAW, d3d::kErrorInvalidArg},
  };
  for (const Case& c : cases) {
    d3d::UnorderedAccessViewDesc desc;
    desc.format = c.format;
    desc.viewDimension = d3d::UAV_DIMENSION_BUFFER;
    desc.numElements = c.elements;
    desc.flags = c.flags;
    // Starts as null for each case, so the release below never sees a view from the case before.
    d3d::UnorderedAccessView* view = nullptr;
    EXPECT_EQ(device_->CreateUnorderedAccessView(c.buffer, &desc, &view), c.expected) << c.elements << " " << c.flags;
    d3d::SafeRelease(view);
  }
  rawBuffer->Release();
  structuredBuffer->Release();
}

// Input layouts are matched against the signature inside the vertex shader's container. POSITION
// and TEXCOORD1 must be supplied by the layout, while SV_VertexID is generated by the pipeline and
// needs no element.
TEST_F(D3D11Device, ShadersNeedAContainerAndLayoutsMustCoverTheInputSignature) {
  tools::dxbc::ShaderDescription shader;
  shader.stage = tools::dxbc::Stage::Vertex;
  shader.inputs = {{"POSITION", 0, tools::dxbc::ComponentType::Float, 4, 0, 0},
                   {"TEXCOORD", 1, tools::dxbc::ComponentType::Float, 2, 1, 0},
                   {"SV_VertexID", 0, tools::dxbc::ComponentType::Uint, 1, 2, 6}};
  const std::vector<uint8_t> code = tools::dxbc::WriteContainer(shader);
  d3d::VertexShader* vertexShader = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(code.data(), code.size(), nullptr, &vertexShader), d3d::kOk);
  // The shader must hand back exactly the bytes it was created from.
  EXPECT_EQ(vertexShader->GetBytecode(), code);
  vertexShader->Release();

  for (tools::dxbc::Damage damage : {tools::dxbc::Damage::BadMagic, tools::dxbc::Damage::TotalSizeMismatch,
                                     tools::dxbc::Damage::Truncated, tools::dxbc::Damage::ChunkOffsetOutside,
                                     tools::dxbc::Damage::ChunkSizeOutside}) {
    const std::vector<uint8_t> broken = tools::dxbc::WriteContainer(shader, damage);
    d3d::PixelShader* pixelShader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(broken.data(), broken.size(), nullptr, &pixelShader), d3d::kErrorInvalidArg)
        << static_cast<int>(damage);
  }

  d3d::InputElementDesc elements[2];
  elements[0].semanticName = "position";  // semantics match without regard to case
  elements[0].format = d3d::FORMAT_R32G32B32A32_FLOAT;
  elements[1].semanticName = "TEXCOORD";
  elements[1].semanticIndex = 1;
  elements[1].format = d3d::FORMAT_R32G32_FLOAT;
  // Places this element straight after the previous one, that is after the 16 bytes of its four
  // floats.
  elements[1].alignedByteOffset = d3d::kAppendAligned;
  d3d::InputLayout* layout = nullptr;
  ASSERT_EQ(device_->CreateInputLayout(elements, 2, code.data(), code.size(), &layout), d3d::kOk);
  EXPECT_EQ(layout->GetElementCount(), 2u);
  // Matching ignores case, but the stored name keeps the spelling the caller used.
  EXPECT_STREQ(layout->GetElement(0).semanticName, "position");
  layout->Release();
  // With only the first element, TEXCOORD1 has no source and the layout is refused.
  EXPECT_EQ(device_->CreateInputLayout(elements, 1, code.data(), code.size(), &layout), d3d::kErrorInvalidArg);
  // Both semantics are covered again here, so the refusal comes from the format.
  elements[1].format = d3d::FORMAT_UNKNOWN;
  EXPECT_EQ(device_->CreateInputLayout(elements, 2, code.data(), code.size(), &layout), d3d::kErrorInvalidArg);
}

// Buffers of 64 pages (large enough to be mapped storage) holding bytes at the start, across the
// boundary of pages 3 and 4 and in the last byte; every other page is zero.
constexpr size_t kSparsePages = 64;

// Writes only the nonzero bytes and never a zero, so the destination must already be zeroed. With
// 4096 byte pages the single bytes land at 16383, 16384 and 262143. The pair across the boundary
// would expose a copy that loses a byte at a page edge.
void WriteSparseBytes(uint8_t* bytes, size_t page) {
  for (size_t i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  bytes[4 * page - 1] = 0x11;
  bytes[4 * page] = 0x22;
  bytes[kSparsePages * page - 1] = 0x33;
}

// Only the pages that hold bytes are backed with memory: the zero ones were never touched.
void ExpectOnlySparsePagesBacked(uint8_t* stored, size_t page) {
  // mincore accepts only page aligned addresses. A failed ASSERT here leaves just this helper, and
  // the calling test carries on.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(stored) % page, 0u);
  // mincore fills one byte per page.
  std::vector<unsigned char> resident(kSparsePages);
  ASSERT_EQ(mincore(stored, kSparsePages * page, resident.data()), 0);
  for (size_t i = 0; i < kSparsePages; ++i) {
    const bool written = i == 0 || i == 3 || i == 4 || i == kSparsePages - 1;
    // Only the lowest bit says whether the page is resident; the others carry no defined meaning.
    // Both directions are checked: written pages must be present and zero pages absent.
    EXPECT_EQ((resident[i] & 1) != 0, written) << "page " << i;
  }
}

// Copying the initial data in one plain pass would touch all 64 pages, so this holds only if zero
// pages are skipped and left to read as zeros.
TEST_F(D3D11Device, BufferInitialDataIsStoredWholeWithoutMappingItsZeroPages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint32_t size = static_cast<uint32_t>(kSparsePages * page);
  std::vector<uint8_t> initial(size, 0);
  WriteSparseBytes(initial.data(), page);
  d3d::BufferDesc desc;
  desc.byteWidth = size;
  desc.bindFlags = d3d::BIND_SHADER_RESOURCE;
  const d3d::SubresourceData data{initial.data(), 0, 0};
  d3d::Buffer* buffer = nullptr;
  ASSERT_EQ(device_->CreateBuffer(&desc, &data, &buffer), d3d::kOk);
  uint8_t* stored = buffer->GetSubresourceData(0);
  // Must come before the memcmp, which reads every page and could make the zero ones resident.
  ExpectOnlySparsePagesBacked(stored, page);
  EXPECT_EQ(std::memcmp(stored, initial.data(), size), 0);
  buffer->Release();
}

TEST_F(D3D11Device, ABufferFilledInPlaceHoldsWhatItsFillerWroteAndBacksOnlyThosePages) {
  // The same bytes written by a filler (which reads nothing, so that only what it writes is
  // touched).
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint32_t size = static_cast<uint32_t>(kSparsePages * page);
  d3d::BufferDesc desc;
  desc.byteWidth = size;
  desc.bindFlags = d3d::BIND_SHADER_RESOURCE;
  d3d::Buffer* buffer = nullptr;
  ASSERT_EQ(device_->CreateBufferFilledInPlace(
                &desc, [&](void* contents) { WriteSparseBytes(static_cast<uint8_t*>(contents), page); }, &buffer),
            d3d::kOk);
  uint8_t* stored = buffer->GetSubresourceData(0);
  ExpectOnlySparsePagesBacked(stored, page);
  // Built by the same writer in ordinary zeroed memory, so the comparison covers the untouched
  // pages as well as the written ones.
  std::vector<uint8_t> expected(size, 0);
  WriteSparseBytes(expected.data(), page);
  EXPECT_EQ(std::memcmp(stored, expected.data(), size), 0);
  buffer->Release();

  // Refused as CreateBuffer refuses, the filler never called; usages that need initial data pass,
  // the filler finding zeros.
  struct Case {
    const char* what;
    // Used both as the buffer size and as the range the filler scans for zeros.
    uint32_t bytes;
    d3d::Usage usage;
    bool filler;
    d3d::Result result;
  } cases[] = {
      {"no filler", 256, d3d::USAGE_DEFAULT, false, d3d::kErrorInvalidArg},
      {"no bytes", 0, d3d::USAGE_DEFAULT, true, d3d::kErrorInvalidArg},
      {"immutable", 256, d3d::USAGE_IMMUTABLE, true, d3d::kOk},
  };
  for (const Case& c : cases) {
    d3d::BufferDesc small;
    small.byteWidth = c.bytes;
    small.usage = c.usage;
    small.bindFlags = d3d::BIND_SHADER_RESOURCE;
    int calls = 0;
    bool foundZeros = false;
    // Left empty for the "no filler" case, which is what the creator has to refuse.
    d3d::Device::BufferFiller fill;
    if (c.filler) {
      fill = [&](void* contents) {
        auto* bytes = static_cast<uint8_t*>(contents);
        // Has to run before the write below, or the 7 would be found in place of a zero.
        foundZeros = std::all_of(bytes, bytes + c.bytes, [](uint8_t b) { return b == 0; });
        // Read back after creation to show that the filler wrote into the buffer's own storage.
        bytes[0] = 7;
        ++calls;
      };
    }
    d3d::Buffer* made = nullptr;
    EXPECT_EQ(device_->CreateBufferFilledInPlace(&small, fill, &made), c.result) << c.what;
    EXPECT_EQ(made != nullptr, d3d::Succeeded(c.result)) << c.what;
    // Exactly one call on success and none on refusal, so a filler with side effects runs only for
    // a buffer that gets made.
    EXPECT_EQ(calls, d3d::Succeeded(c.result) ? 1 : 0) << c.what;
    if (made != nullptr) {
      EXPECT_TRUE(foundZeros) << c.what;
      EXPECT_EQ(made->GetSubresourceData(0)[0], 7) << c.what;
    }
    d3d::SafeRelease(made);
  }
}

// Separates two measures: GetStorageBytes counts the full size from creation to release, while
// IsStorageBacked turns true only once the contents are asked for.
TEST_F(D3D11Device, StorageTakesMemoryOnlyWhenItsContentsAreFirstTouched) {
  // Small (allocated) and large (mapped) storage, without initial data or with initial data of
  // zeros only: counted whole from creation, backed by nothing until read, then read as zeros.
  const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  struct Case {
    const char* what;
    uint32_t bytes;
    bool zeroData;
  } cases[] = {
      {"small", 256, false},
      {"small, zero data", 256, true},
      {"large", 64 * page, false},
      {"large, zero data", 64 * page, true},
  };
  d3d::Environment& environment = d3d::Environment::Get();
  for (const Case& c : cases) {
    d3d::BufferDesc desc;
    desc.byteWidth = c.bytes;
    desc.bindFlags = d3d::BIND_SHADER_RESOURCE;
    const std::vector<uint8_t> zeros(c.bytes, 0);
    const d3d::SubresourceData data{zeros.data(), 0, 0};
    // Read again for each case, so the differences below count this buffer alone.
    const int64_t before = environment.GetStorageBytes();
    d3d::Buffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateBuffer(&desc, c.zeroData ? &data : nullptr, &buffer), d3d::kOk) << c.what;
    EXPECT_EQ(environment.GetStorageBytes() - before, c.bytes) << c.what;
    EXPECT_FALSE(buffer->IsStorageBacked()) << c.what;
    // GetSubresourceData is the first touch. The unbacked check has to stand before this line and
    // the backed check after it.
    EXPECT_EQ(std::memcmp(buffer->GetSubresourceData(0), zeros.data(), c.bytes), 0) << c.what;
    EXPECT_TRUE(buffer->IsStorageBacked()) << c.what;
    buffer->Release();
    EXPECT_EQ(environment.GetStorageBytes(), before) << c.what;
  }
  // A cleared target stays unbacked until the clear is carried out by a read.
  const d3d::Texture2DDesc desc = TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 256, 256, 1, 1, d3d::BIND_RENDER_TARGET);
  d3d::Texture2D* target = nullptr;
  ASSERT_EQ(device_->CreateTexture2D(&desc, nullptr, &target), d3d::kOk);
  d3d::RenderTargetView* view = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(target, nullptr, &view), d3d::kOk);
  const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  context_->ClearRenderTargetView(view, colour);
  EXPECT_FALSE(target->IsStorageBacked());
  // Asking for the data carries out the pending clear. The index is 262143, the alpha byte of the
  // last pixel, so the clear must have reached the end; 1.0 is stored as 0xFF in an 8 bit UNORM
  // channel.
  EXPECT_EQ(target->GetSubresourceData(0)[256 * 256 * 4 - 1], 0xFF);
  d3d::SafeRelease(view);
  d3d::SafeRelease(target);
}

// If both threads made their own block, the pointers would differ and writes through one would be
// lost to the other. The two sizes cover allocated and mapped storage.
TEST_F(D3D11Device, ThreadsFirstTouchingStorageAtOnceShareOneBlock) {
  const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  for (uint32_t bytes : {256u, 64 * page}) {
    d3d::BufferDesc desc;
    desc.byteWidth = bytes;
    desc.bindFlags = d3d::BIND_SHADER_RESOURCE;
    d3d::Buffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateBuffer(&desc, nullptr, &buffer), d3d::kOk);
    // Holds the second thread back until the first is ready, so that both reach the untouched
    // storage at nearly the same time.
    std::atomic<bool> go{false};
    // Each thread writes its own element, so the array needs no lock.
    uint8_t* seen[2] = {};
    std::thread other([&] {
      while (!go.load()) {
      }
      seen[1] = buffer->GetSubresourceData(0);
    });
    go.store(true);
    seen[0] = buffer->GetSubresourceData(0);
    // Joining first makes the other thread's result visible and ensures nobody uses the buffer
    // when it is released.
    other.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]) << bytes;
    buffer->Release();
  }
}

TEST_F(D3D11Device, AnyCreationCanBeMadeToFailOnce) {
  d3d::Environment& environment = d3d::Environment::Get();
  const d3d::Texture2DDesc desc = TextureDesc(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 1, d3d::BIND_SHADER_RESOURCE);
  d3d::Texture2D* textures[3] = {};
  // The second argument is the number of calls to let through first: with 1, the first creation
  // works, the second fails and the third works again. Left out, the very next call fails.
  environment.FailCall(d3d::Call::CreateTexture2D, 1);
  EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &textures[0]), d3d::kOk);
  EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &textures[1]), d3d::kErrorOutOfMemory);
  EXPECT_EQ(textures[1], nullptr);
  EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &textures[2]), d3d::kOk);
  // Bound by reference to the pointers themselves; the middle one is null because its creation
  // failed.
  for (d3d::Texture2D*& texture : textures) d3d::SafeRelease(texture);

  environment.FailCall(d3d::Call::CreateSamplerState);
  d3d::SamplerStateDesc sampler;
  d3d::SamplerState* state = nullptr;
  EXPECT_EQ(device_->CreateSamplerState(&sampler, &state), d3d::kErrorOutOfMemory);
  EXPECT_EQ(device_->CreateSamplerState(&sampler, &state), d3d::kOk);
  state->Release();

  // The injection also reaches the free function that makes devices, not just methods of an
  // existing device.
  environment.FailCall(d3d::Call::CreateDevice);
  d3d::Device* second = nullptr;
  EXPECT_TRUE(d3d::Failed(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                            d3d::kSdkVersion, &second, nullptr, nullptr)));
  EXPECT_EQ(second, nullptr);
}

// A signal is only queued by the context. The fence keeps its initial 0 until the GPU is advanced,
// then reports the signalled 5.
TEST_F(D3D11Device, FencesCompleteWhenTheGpuAdvances) {
  d3d::Device5* device5 = nullptr;
  d3d::DeviceContext4* context4 = nullptr;
  // Each successful query returns a reference of its own, released at the end along with the
  // fence.
  ASSERT_EQ(d3d::QueryInterface(device_, &device5), d3d::kOk);
  ASSERT_EQ(d3d::QueryInterface(context_, &context4), d3d::kOk);
  d3d::Fence* fence = nullptr;
  ASSERT_EQ(device5->CreateFence(0, d3d::FENCE_FLAG_NONE, &fence), d3d::kOk);
  EXPECT_EQ(context4->Signal(fence, 5), d3d::kOk);
  EXPECT_EQ(fence->GetCompletedValue(), 0u);
  d3d::Environment::Get().AdvanceGpu();
  EXPECT_EQ(fence->GetCompletedValue(), 5u);
  fence->Release();
  context4->Release();
  device5->Release();

  // Without the newer interfaces on offer, the query says so.
  d3d::Environment::Get().Display().offersDevice5 = false;
  // The same device_ answered this query before, so the offer is looked up on each call. device5
  // still holds the old address here, and the null check below shows that a failed query clears
  // it.
  EXPECT_EQ(d3d::QueryInterface(device_, &device5), d3d::kErrorNoInterface);
  EXPECT_EQ(device5, nullptr);
}

}  // namespace

}  // namespace d3d11_device_test
