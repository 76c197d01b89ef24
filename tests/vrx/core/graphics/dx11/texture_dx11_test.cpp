#include "core/graphics/dx11/texture_dx11.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/file/stream/file_stream.h"
#include "core/graphics/texture_dds.h"
#include "vrx/core/graphics/graphics_test_device.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace texture_dx11_test {

namespace {

namespace d3d = plat::d3d11;
using vrx::RenderDataFormat;

class TextureDX11Test : public ::testing::Test {
 protected:
  // The baseline is taken after Initialize, so the objects the device makes for itself are part of
  // it and only what a test adds shows as a difference. A failed ASSERT here keeps the test body
  // from running on a device that did not start.
  void SetUp() override {
    ASSERT_EQ(device_.Initialize(), 0);
    baseBytes_ = device_.GetTextureBytes();
    baseObjects_ = d3d::Environment::Get().GetLiveObjectCount();
  }

  // The cast is unchecked: it holds because the textures passed in come from device_, which is a
  // Direct3D 11 device. A pointer to another kind of texture would give undefined behaviour, not
  // null.
  static vrx::TextureDX11* DX11(vrx::Texture* texture) { return static_cast<vrx::TextureDX11*>(texture); }

  // Reads the descriptor back from the resource itself, so it shows what was really allocated and
  // not what the caller asked for. Valid for 2D storage only: the cast to Texture2D is unchecked,
  // which is why the volume texture is tested through GetDimension instead.
  static d3d::Texture2DDesc StoredDesc(vrx::Texture* texture) {
    d3d::Texture2DDesc desc;
    static_cast<d3d::Texture2D*>(DX11(texture)->GetResource())->GetDesc(&desc);
    return desc;
  }

  // Gives the fields the tests share; cube, unorderedAccess, cpuWrite, depth and source keep the
  // defaults of TextureDesc until a test sets them. A mip count of 0 asks for the full chain, so a
  // 64 by 64 texture gets seven levels.
  static vrx::TextureDesc Desc(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t mips,
                               uint32_t slices) {
    vrx::TextureDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mips;
    desc.arraySize = slices;
    desc.shaderResource = 1;
    return desc;
  }

  // Nothing of the test is left behind: bytes counted and stand-in objects.
  void ExpectBackToBaseline() {
    EXPECT_EQ(device_.GetTextureBytes(), baseBytes_);
    EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_);
  }

  // A member of the fixture, so it outlives the smart pointers declared in a test body: they
  // release their textures while the device still exists, even when an ASSERT leaves the test
  // early.
  test::TestDevice device_;
  int64_t baseBytes_ = 0;
  int64_t baseObjects_ = 0;
};

TEST_F(TextureDX11Test, RenderTargetHasOneViewPerSliceAndMipInSliceMajorOrder) {
  vrx::RenderTargetDesc desc;
  desc.format = RenderDataFormat::R16G16B16A16_FLOAT;
  desc.width = 64;
  desc.height = 32;
  desc.arraySize = 4;
  desc.mipLevels = 3;
  std::unique_ptr<vrx::RenderTarget> target(device_.CreateRenderTarget(desc));
  ASSERT_NE(target, nullptr);
  auto* dx11 = static_cast<vrx::RenderTargetDX11*>(target.get());
  // Four slices of three mips give 4 * 3 = 12 views. This is asserted because the loop below
  // indexes up to 11.
  ASSERT_EQ(dx11->GetViewCount(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    d3d::RenderTargetViewDesc view;
    ASSERT_NE(dx11->GetColorView(i), nullptr);
    dx11->GetColorView(i)->GetDesc(&view);
    EXPECT_EQ(view.viewDimension, d3d::RTV_DIMENSION_TEXTURE2DARRAY);
    // The index is slice * mips + mip, so dividing by the mip count gives the slice and the
    // remainder gives the mip.
    EXPECT_EQ(view.firstArraySlice, i / 3) << i;
    EXPECT_EQ(view.mipSlice, i % 3) << i;
    EXPECT_EQ(view.arraySize, 1u);
    EXPECT_EQ(view.format, d3d::FORMAT_R16G16B16A16_FLOAT);
  }
  // Worked by hand, independent of the loop's formula: view 7 is 2 * 3 + 1, hence slice 2, mip 1.
  d3d::RenderTargetViewDesc seventh;
  dx11->GetColorView(7)->GetDesc(&seventh);
  EXPECT_EQ(seventh.firstArraySlice, 2u);
  EXPECT_EQ(seventh.mipSlice, 1u);
  // A colour target answers null for a depth view; the depth test below checks the reverse.
  EXPECT_EQ(dx11->GetDepthView(0, false), nullptr);

  // One slice: plain 2D views, one per mip.
  desc.arraySize = 1;
  std::unique_ptr<vrx::RenderTarget> single(device_.CreateRenderTarget(desc));
  ASSERT_NE(single, nullptr);
  auto* singleDX11 = static_cast<vrx::RenderTargetDX11*>(single.get());
  ASSERT_EQ(singleDX11->GetViewCount(), 3u);
  d3d::RenderTargetViewDesc second;
  singleDX11->GetColorView(2)->GetDesc(&second);
  EXPECT_EQ(second.viewDimension, d3d::RTV_DIMENSION_TEXTURE2D);
  EXPECT_EQ(second.mipSlice, 2u);

  // A mip count of 0 means one level: four slices give four views, no division by zero.
  desc.arraySize = 4;
  desc.mipLevels = 0;
  std::unique_ptr<vrx::RenderTarget> unmipped(device_.CreateRenderTarget(desc));
  ASSERT_NE(unmipped, nullptr);
  auto* unmippedDX11 = static_cast<vrx::RenderTargetDX11*>(unmipped.get());
  ASSERT_EQ(unmippedDX11->GetViewCount(), 4u);
  d3d::RenderTargetViewDesc last;
  unmippedDX11->GetColorView(3)->GetDesc(&last);
  EXPECT_EQ(last.firstArraySlice, 3u);
  EXPECT_EQ(last.mipSlice, 0u);

  // The targets must go before the counts are compared, since their storage and views are still
  // counted while they live.
  target.reset();
  single.reset();
  unmipped.reset();
  ExpectBackToBaseline();
}

TEST_F(TextureDX11Test, DepthTargetIsStoredTypelessWithWritableAndReadOnlyViews) {
  // The caller names a plain float format and sets depth; the target picks three formats from it.
  // Direct3D 11 needs typeless storage when one resource is seen both as depth and as a shader
  // input, because a depth format cannot serve a shader view. R16_FLOAT thus becomes R16_TYPELESS
  // storage, read as R16_UNORM and written as D16_UNORM.
  struct Case {
    RenderDataFormat format;
    d3d::Format storage, shaderView, depthView;
  } cases[] = {
      {RenderDataFormat::R32_FLOAT, d3d::FORMAT_R32_TYPELESS, d3d::FORMAT_R32_FLOAT, d3d::FORMAT_D32_FLOAT},
      {RenderDataFormat::R16_FLOAT, d3d::FORMAT_R16_TYPELESS, d3d::FORMAT_R16_UNORM, d3d::FORMAT_D16_UNORM},
  };
  for (const Case& c : cases) {
    vrx::RenderTargetDesc desc;
    desc.format = c.format;
    desc.width = 16;
    desc.height = 8;
    desc.arraySize = 2;
    desc.depth = 1;
    std::unique_ptr<vrx::RenderTarget> target(device_.CreateRenderTarget(desc));
    ASSERT_NE(target, nullptr);
    auto* dx11 = static_cast<vrx::RenderTargetDX11*>(target.get());
    auto* texture = DX11(target->GetTexture());
    EXPECT_EQ(StoredDesc(texture).format, c.storage);
    EXPECT_EQ(StoredDesc(texture).bindFlags, d3d::BIND_DEPTH_STENCIL | d3d::BIND_SHADER_RESOURCE);
    d3d::ShaderResourceViewDesc shaderView;
    texture->GetShaderView()->GetDesc(&shaderView);
    EXPECT_EQ(shaderView.format, c.shaderView);
    EXPECT_EQ(shaderView.viewDimension, d3d::SRV_DIMENSION_TEXTURE2DARRAY);
    // One index per slice, although each index holds two depth views: the writable and the
    // read-only one share it and are told apart by the second argument of GetDepthView.
    ASSERT_EQ(dx11->GetViewCount(), 2u);
    EXPECT_EQ(dx11->GetColorView(0), nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
      d3d::DepthStencilViewDesc writable;
      d3d::DepthStencilViewDesc readOnly;
      dx11->GetDepthView(i, false)->GetDesc(&writable);
      dx11->GetDepthView(i, true)->GetDesc(&readOnly);
      EXPECT_EQ(writable.format, c.depthView);
      EXPECT_EQ(writable.flags, 0u);
      // Direct3D 11 lets a read-only depth view stay bound while shaders sample the same texture,
      // which a writable view does not allow.
      EXPECT_EQ(readOnly.flags, d3d::DSV_READ_ONLY_DEPTH);
      EXPECT_EQ(writable.firstArraySlice, i);
    }
  }

  // What a depth view clears, read-back returns (through the typeless storage).
  vrx::RenderTargetDesc desc;
  desc.format = RenderDataFormat::R32_FLOAT;
  desc.width = 4;
  desc.height = 4;
  desc.depth = 1;
  std::unique_ptr<vrx::RenderTarget> target(device_.CreateRenderTarget(desc));
  ASSERT_NE(target, nullptr);
  device_.GetImmediateContext()->ClearDepthStencilView(
      static_cast<vrx::RenderTargetDX11*>(target.get())->GetDepthView(0, false), d3d::CLEAR_DEPTH, 0.25f, 0);
  std::unique_ptr<vrx::TextureData> data(target->GetTexture()->ReadSubresource(0, 0));
  ASSERT_NE(data, nullptr);
  // 4 * 4 texels of 4 bytes make 64. The size is asserted first because the copy below reads bytes
  // 60 to 63, the last texel, which shows that the clear reached the end of the surface.
  ASSERT_EQ(data->size, 64u);
  float depth;
  std::memcpy(&depth, data->data + 60, 4);
  EXPECT_EQ(depth, 0.25f);
}

TEST_F(TextureDX11Test, CreateTextureMakesTheStorageAndViewsTheDescriptorAsks) {
  // The descriptor counts cubes, not faces: arraySize stays 1 while the storage gets six slices.
  vrx::TextureDesc cube = Desc(RenderDataFormat::R8G8B8A8_UNORM, 64, 64, 0, 1);
  cube.cube = 1;
  cube.unorderedAccess = 1;
  std::unique_ptr<vrx::Texture> cubeTexture(device_.CreateTexture(cube));
  ASSERT_NE(cubeTexture, nullptr);
  EXPECT_EQ(StoredDesc(cubeTexture.get()).arraySize, 6u);
  EXPECT_EQ(StoredDesc(cubeTexture.get()).miscFlags, d3d::RESOURCE_MISC_TEXTURECUBE);
  ASSERT_EQ(DX11(cubeTexture.get())->GetAccessViewCount(), 7u);  // 64 down to 1
  d3d::UnorderedAccessViewDesc access;
  // View 6 is the smallest level, 1 by 1. Each access view takes one mip of all six faces as a 2D
  // array, since Direct3D 11 has no cube kind of unordered access view.
  DX11(cubeTexture.get())->GetAccessView(6)->GetDesc(&access);
  EXPECT_EQ(access.viewDimension, d3d::UAV_DIMENSION_TEXTURE2DARRAY);
  EXPECT_EQ(access.mipSlice, 6u);
  EXPECT_EQ(access.arraySize, 6u);
  d3d::ShaderResourceViewDesc cubeView;
  DX11(cubeTexture.get())->GetShaderView()->GetDesc(&cubeView);
  EXPECT_EQ(cubeView.viewDimension, d3d::SRV_DIMENSION_TEXTURECUBE);

  // More than twelve mips cannot all have their view: refused rather than overrun.
  test::OutputCapture capture;
  vrx::TextureDesc hugeCube = cube;
  // 8192 is 2 to the power 13, so the full chain has 14 levels, two above the limit. The capture
  // has to exist before this call to catch the message.
  hugeCube.width = hugeCube.height = 8192;
  EXPECT_EQ(device_.CreateTexture(hugeCube), nullptr);
  EXPECT_NE(capture.Debugger().find("at most 12 mips"), std::string::npos);

  vrx::TextureDesc array = Desc(RenderDataFormat::R32_FLOAT, 8, 8, 1, 3);
  std::unique_ptr<vrx::Texture> arrayTexture(device_.CreateTexture(array));
  ASSERT_NE(arrayTexture, nullptr);
  d3d::ShaderResourceViewDesc arrayView;
  DX11(arrayTexture.get())->GetShaderView()->GetDesc(&arrayView);
  EXPECT_EQ(arrayView.viewDimension, d3d::SRV_DIMENSION_TEXTURE2DARRAY);
  EXPECT_EQ(arrayView.arraySize, 3u);

  vrx::TextureDesc volume = Desc(RenderDataFormat::R16G16B16A16_FLOAT, 8, 8, 1, 1);
  volume.depth = 4;
  volume.unorderedAccess = 1;
  std::unique_ptr<vrx::Texture> volumeTexture(device_.CreateTexture(volume));
  ASSERT_NE(volumeTexture, nullptr);
  EXPECT_EQ(DX11(volumeTexture.get())->GetResource()->GetDimension(), d3d::ResourceDimension::Texture3D);
  EXPECT_EQ(DX11(volumeTexture.get())->GetAccessViewCount(), 1u);
  // Width 8, height 8, 8 bytes a texel and depth 4: 2048 bytes.
  EXPECT_EQ(volumeTexture->GetMemoryEstimate(), 8 * 8 * 8 * 4);

  // A view of one mip of another texture shares its storage without owning it.
  vrx::TextureDesc mipped = Desc(RenderDataFormat::R8G8B8A8_UNORM, 16, 16, 3, 1);
  std::unique_ptr<vrx::Texture> source(device_.CreateTexture(mipped));
  ASSERT_NE(source, nullptr);
  d3d::Resource* storage = DX11(source.get())->GetResource();
  // Taken before the view exists, so that the comparison after view.reset() shows that the view
  // gave back every reference it took on the storage.
  const uint32_t references = storage->GetRefCount();
  // The size is that of the mip being viewed: level 1 of a 16 by 16 texture is 8 by 8.
  vrx::TextureDesc viewDesc = Desc(RenderDataFormat::R8G8B8A8_UNORM, 8, 8, 1, 1);
  viewDesc.source = source.get();
  viewDesc.sourceMip = 1;
  std::unique_ptr<vrx::Texture> view(device_.CreateTexture(viewDesc));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(DX11(view.get())->GetResource(), storage);
  d3d::ShaderResourceViewDesc mipView;
  DX11(view.get())->GetShaderView()->GetDesc(&mipView);
  EXPECT_EQ(mipView.mostDetailedMip, 1u);
  EXPECT_EQ(mipView.mipLevels, 1u);
  view.reset();
  EXPECT_EQ(storage->GetRefCount(), references);

  cubeTexture.reset();
  arrayTexture.reset();
  volumeTexture.reset();
  source.reset();
  ExpectBackToBaseline();
}

// Each case lets some calls through and fails a later one, so that creation stops with part of its
// objects already made. All of these must be released, and the byte count restored, before null is
// returned.
TEST_F(TextureDX11Test, FailedCreationLeavesNothingBehind) {
  // skip is the number of calls of that kind that succeed first. Depth views are made in pairs,
  // writable then read-only: calls 0 and 1 belong to index 0, calls 2 and 3 to index 1. Failing
  // call 3 therefore leaves three views to release.
  struct Case {
    d3d::Call call;
    uint32_t skip;
  } cases[] = {
      {d3d::Call::CreateTexture2D, 0},
      {d3d::Call::CreateShaderResourceView, 0},
      {d3d::Call::CreateDepthStencilView, 2},  // the second index's writable view
      {d3d::Call::CreateDepthStencilView, 3},  // its read-only view
  };
  for (const Case& c : cases) {
    d3d::Environment::Get().FailCall(c.call, c.skip);
    vrx::RenderTargetDesc desc;
    desc.format = RenderDataFormat::R32_FLOAT;
    desc.width = 8;
    desc.height = 8;
    desc.arraySize = 3;
    desc.depth = 1;
    EXPECT_EQ(device_.CreateRenderTarget(desc), nullptr);
    ExpectBackToBaseline();
  }
  // The first mip's access view succeeds and the second fails, so the storage and one view have to
  // be undone.
  d3d::Environment::Get().FailCall(d3d::Call::CreateUnorderedAccessView, 1);
  vrx::TextureDesc cube = Desc(RenderDataFormat::R8G8B8A8_UNORM, 16, 16, 0, 1);
  cube.cube = 1;
  cube.unorderedAccess = 1;
  EXPECT_EQ(device_.CreateTexture(cube), nullptr);
  ExpectBackToBaseline();
}

TEST_F(TextureDX11Test, PixelAndCubeImagesReadBackAsWritten) {
  uint32_t pixels[4 * 2];
  // The four bytes within a texel differ, and so do the texels, so swapped channels or rows would
  // show. The largest value is 0x08101820, so the product never overflows.
  for (uint32_t i = 0; i < 8; ++i) pixels[i] = 0x01020304u * (i + 1);
  std::unique_ptr<vrx::Texture> texture(device_.CreateTexture2D(pixels, 4, 2, RenderDataFormat::R8G8B8A8_UNORM, "t"));
  ASSERT_NE(texture, nullptr);
  std::unique_ptr<vrx::TextureData> data(texture->ReadSubresource(0, 0));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->size, sizeof pixels);
  EXPECT_EQ(std::memcmp(data->data, pixels, sizeof pixels), 0);

  uint32_t faces[6][4];
  vrx::CubeImage image;
  for (uint32_t face = 0; face < 6; ++face) {
    // Each face has its own value, 0xA0000003 for face 3, so reading a wrong face cannot pass the
    // comparison below.
    for (uint32_t& texel : faces[face]) texel = 0xA0000000u + face;
    // The image only points at the texels, so faces has to stay alive until the create call
    // returns.
    image.faces[face] = faces[face];
  }
  std::unique_ptr<vrx::Texture> cube(device_.CreateCubeTexture(image, 2, 2, RenderDataFormat::R8G8B8A8_UNORM));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetDesc().cube, 1);
  EXPECT_EQ(cube->GetDesc().arraySize, 1u);
  // Six faces of 2 by 2 texels at 4 bytes make 96 bytes: the estimate counts the faces even though
  // arraySize is 1.
  EXPECT_EQ(cube->GetMemoryEstimate(), 6 * 2 * 2 * 4);
  std::unique_ptr<vrx::TextureData> face3(cube->ReadSubresource(3, 0));
  ASSERT_NE(face3, nullptr);
  EXPECT_EQ(std::memcmp(face3->data, faces[3], sizeof faces[3]), 0);
  // Faces run from 0 to 5 and there is a single mip, so slice 6 and mip 1 are each the first index
  // out of range. Both give null.
  EXPECT_EQ(cube->ReadSubresource(6, 0), nullptr);
  EXPECT_EQ(cube->ReadSubresource(0, 1), nullptr);

  // A staging copy that cannot be mapped gives no data and leaks nothing.
  d3d::Environment::Get().FailCall(d3d::Call::Map);
  EXPECT_EQ(cube->ReadSubresource(0, 0), nullptr);
  texture.reset();
  data.reset();
  cube.reset();
  ExpectBackToBaseline();
}

TEST_F(TextureDX11Test, MapWritesTheWholeFirstSubresource) {
  vrx::TextureDesc desc = Desc(RenderDataFormat::R8G8B8A8_UNORM, 3, 2, 1, 1);
  desc.cpuWrite = 1;
  std::unique_ptr<vrx::Texture> texture(device_.CreateTexture(desc));
  ASSERT_NE(texture, nullptr);
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
  auto* bytes = static_cast<uint8_t*>(texture->Map(device_.renderer, &rowPitch, &depthPitch));
  ASSERT_NE(bytes, nullptr);
  // Three texels of 4 bytes make a 12-byte row, and two rows make 24 bytes. The width is odd on
  // purpose of the check: a pitch rounded up to 16 would fail here.
  EXPECT_EQ(rowPitch, 12u);
  EXPECT_EQ(depthPitch, 24u);
  for (uint32_t i = 0; i < 24; ++i) bytes[i] = static_cast<uint8_t>(i);
  texture->Unmap(device_.renderer);
  // The storage is read directly, after Unmap, so the check does not depend on the read-back path.
  const uint8_t* stored = DX11(texture.get())->GetResource()->GetSubresourceData(0);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(stored[i], i);

  // A texture without CPU write cannot be mapped: the device refuses it.
  std::unique_ptr<vrx::Texture> fixed(device_.CreateTexture(Desc(RenderDataFormat::R8G8B8A8_UNORM, 2, 2, 1, 1)));
  EXPECT_EQ(fixed->Map(device_.renderer, &rowPitch, &depthPitch), nullptr);
}

TEST_F(TextureDX11Test, CopySubresourceAddressesSlicesAndMipsOfEachTexture) {
  // The two textures differ in mip count, two against three, because a subresource index is mip +
  // slice * mips of its own texture. Source slice 2, mip 1 is 1 + 2 * 2 = 5; target slice 1, mip 2
  // is 2 + 1 * 3 = 5. With the other texture's count they would come to 7 and 4.
  std::unique_ptr<vrx::Texture> from(device_.CreateTexture(Desc(RenderDataFormat::R8G8B8A8_UNORM, 8, 8, 2, 3)));
  std::unique_ptr<vrx::Texture> to(device_.CreateTexture(Desc(RenderDataFormat::R8G8B8A8_UNORM, 16, 16, 3, 2)));
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  d3d::Resource* source = DX11(from.get())->GetResource();
  uint8_t* sourceBytes = source->GetSubresourceData(1 + 2 * 2);  // slice 2, mip 1 (4x4)
  for (uint32_t i = 0; i < 64; ++i) sourceBytes[i] = static_cast<uint8_t>(0x80 + i);
  // The arguments after the source texture are source slice, source mip, target slice, target mip.
  // Both levels are 4 by 4, so the copied regions match in size.
  EXPECT_TRUE(to->CopySubresource(device_.renderer, from.get(), 2, 1, 1, 2));  // into slice 1, mip 2 (4x4)
  std::unique_ptr<vrx::TextureData> copied(to->ReadSubresource(1, 2));
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->size, 64u);
  EXPECT_EQ(std::memcmp(copied->data, sourceBytes, 64), 0);
}

TEST_F(TextureDX11Test, SaveDDSWritesOnlyItsThreeFormatsAndLoadsBackTheSame) {
  vrx::Array<uint8_t> out;
  out.PushBack(0x5A);  // what the output held before stays as it was
  std::unique_ptr<vrx::Texture> unsupported(device_.CreateTexture(Desc(RenderDataFormat::R16G16_FLOAT, 4, 4, 1, 1)));
  ASSERT_NE(unsupported, nullptr);
  EXPECT_FALSE(unsupported->SaveDDS(out));
  // A refused save adds nothing: the one byte pushed above is still all there is.
  EXPECT_EQ(out.GetCount(), 1u);

  // The expected header values are listed per format and not computed, because bitCount does not
  // follow texelBytes throughout: the 16-byte format expects 0 there, and is told by its fourCC
  // number instead.
  struct Case {
    RenderDataFormat format;
    uint32_t texelBytes, fourCC, bitCount, flags;
  } cases[] = {
      {RenderDataFormat::R8G8B8A8_UNORM, 4, 0, 32, 0x41},
      {RenderDataFormat::R16G16B16A16_FLOAT, 8, 113, 64, 4},
      {RenderDataFormat::R32G32B32A32_FLOAT, 16, 116, 0, 4},
  };
  for (const Case& c : cases) {
    vrx::TextureDesc desc = Desc(c.format, 8, 4, 2, 1);
    std::unique_ptr<vrx::Texture> texture(device_.CreateTexture(desc));
    ASSERT_NE(texture, nullptr);
    d3d::Resource* resource = DX11(texture.get())->GetResource();
    for (uint32_t mip = 0; mip < 2; ++mip) {
      const d3d::SubresourceLayout& layout = resource->GetSubresourceLayout(mip);
      // Adding the mip number makes the two levels differ from their first byte, so a file with
      // the levels exchanged would not compare equal. The cast wraps values above 255.
      for (uint32_t i = 0; i < layout.depthPitch; ++i) resource->GetSubresourceData(mip)[i] = static_cast<uint8_t>(i * 3 + mip);
    }
    vrx::Array<uint8_t> file;
    ASSERT_TRUE(texture->SaveDDS(file));
    // 128 bytes come before the texels: the 4-byte magic and the 124-byte header. Mip 0 has 8 * 4
    // texels and mip 1 has 4 * 2, so the 4-byte format gives 128 + 40 * 4 = 288.
    ASSERT_EQ(file.GetCount(), 128u + (8 * 4 + 4 * 2) * c.texelBytes);
    // Offsets count from the start of the file, magic included. The value is copied out because a
    // byte array may not be read through a uint32_t pointer.
    auto u32 = [&file](uint32_t offset) {
      uint32_t value;
      std::memcpy(&value, file.GetData() + offset, 4);
      return value;
    };
    EXPECT_EQ(std::memcmp(file.GetData(), "DDS ", 4), 0);
    EXPECT_EQ(u32(4), 124u);
    EXPECT_EQ(u32(8), 0x21007u);
    // Height comes before width in the header; the texture is 8 wide and 4 high, so an exchange of
    // the two would show.
    EXPECT_EQ(u32(12), 4u);
    EXPECT_EQ(u32(16), 8u);
    // The size of the top mip alone, 128 bytes for the 4-byte format; the smaller level is not
    // included.
    EXPECT_EQ(u32(20), 8 * 4 * c.texelBytes);
    EXPECT_EQ(u32(28), 2u);
    EXPECT_EQ(u32(80), c.flags);
    EXPECT_EQ(u32(84), c.fourCC);
    EXPECT_EQ(u32(88), c.bitCount);
    EXPECT_EQ(u32(108), 0x401008u);
    EXPECT_EQ(u32(112), 0u);

    // The loader reads the file back to the same texels.
    std::unique_ptr<vrx::Texture> loaded(device_.CreateTextureFromDDS(file.GetData(), file.GetCount()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDesc().format, c.format);
    for (uint32_t mip = 0; mip < 2; ++mip) {
      std::unique_ptr<vrx::TextureData> original(texture->ReadSubresource(0, mip));
      std::unique_ptr<vrx::TextureData> reread(loaded->ReadSubresource(0, mip));
      ASSERT_NE(reread, nullptr);
      ASSERT_EQ(reread->size, original->size);
      EXPECT_EQ(std::memcmp(reread->data, original->data, original->size), 0) << mip;
    }
  }

  // A cube is saved face after face with the cube flag.
  vrx::TextureDesc cube = Desc(RenderDataFormat::R8G8B8A8_UNORM, 2, 2, 1, 1);
  cube.cube = 1;
  std::unique_ptr<vrx::Texture> cubeTexture(device_.CreateTexture(cube));
  vrx::Array<uint8_t> cubeFile;
  ASSERT_TRUE(cubeTexture->SaveDDS(cubeFile));
  // Six faces of 2 * 2 * 4 = 16 bytes follow the header: 224 bytes in all.
  EXPECT_EQ(cubeFile.GetCount(), 128u + 6 * 16);
  uint32_t caps2;
  std::memcpy(&caps2, cubeFile.GetData() + 112, 4);
  EXPECT_EQ(caps2, 0xFE00u);
}

TEST_F(TextureDX11Test, SavedFileLoadsBackThroughAFileStream) {
  std::unique_ptr<vrx::Texture> texture(device_.CreateTexture(Desc(RenderDataFormat::R8G8B8A8_UNORM, 4, 2, 1, 1)));
  ASSERT_NE(texture, nullptr);
  uint8_t* texels = DX11(texture.get())->GetResource()->GetSubresourceData(0);
  for (uint32_t i = 0; i < 4 * 2 * 4; ++i) texels[i] = static_cast<uint8_t>(i * 7);

  test::TempDir dir;
  const std::string path = dir.Join("saved.dds");
  {
    // The inner scope ends the writer's life before the same path is opened for reading.
    vrx::FileStream out;
    ASSERT_EQ(out.Open(path.c_str(), vrx::kStreamModeWriteBinary, 0), 0);
    ASSERT_TRUE(texture->SaveDDS(out));
  }
  vrx::FileStream in;
  ASSERT_EQ(in.Open(path.c_str(), vrx::kStreamModeReadBinary, 0), 0);
  std::unique_ptr<vrx::Texture> loaded(device_.CreateTextureFromDDS(in));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetDesc().format, RenderDataFormat::R8G8B8A8_UNORM);
  EXPECT_EQ(loaded->GetDesc().width, 4u);
  std::unique_ptr<vrx::TextureData> back(loaded->ReadSubresource(0, 0));
  ASSERT_NE(back, nullptr);
  // texels points into the storage of the first texture, which is still alive here; the loaded
  // texture has storage of its own.
  EXPECT_EQ(std::memcmp(back->data, texels, 4 * 2 * 4), 0);
}

}  // namespace

}  // namespace texture_dx11_test
