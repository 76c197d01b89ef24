/*
 * Exercises a device context that carries out D3D11-style calls in memory, and checks the results
 * two ways: through the bytes of textures and buffers, and through the log and bound state the
 * context keeps. Copies and updates return nothing, so a refusal shows only as the rejected mark
 * of their log entry, which the tests read right after the call. Recording, poisoning, polling and
 * the clock are set on the environment reached through Get() and steer what the context does next.
 * Created objects come with a reference that each test gives back at its end.
 */
#include "platform/d3d11/d3d11_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"
#include "d3d11_test_fixture.h"

namespace d3d11_context_test {

namespace {

namespace d3d = plat::d3d11;

// Adds two creation helpers to the fixture that supplies device_ and context_. Both return an
// object whose reference the calling test owns and has to release. They check with EXPECT because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns a
// pointer.
class D3D11Context : public test::StandInDeviceTest {
 protected:
  d3d::Texture2D* MakeTexture(d3d::Format format, uint32_t width, uint32_t height, uint32_t bind,
                              d3d::Usage usage = d3d::USAGE_DEFAULT, uint32_t cpu = 0, uint32_t mips = 1) {
    d3d::Texture2DDesc desc = TextureDesc(format, width, height, mips, 1, bind);
    desc.usage = usage;
    desc.cpuAccessFlags = cpu;
    d3d::Texture2D* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture2D(&desc, nullptr, &texture), d3d::kOk);
    return texture;
  }

  d3d::Buffer* MakeBuffer(uint32_t size, uint32_t bind, d3d::Usage usage = d3d::USAGE_DEFAULT, uint32_t cpu = 0,
                          uint32_t misc = 0, const void* data = nullptr) {
    d3d::BufferDesc desc;
    desc.byteWidth = size;
    desc.bindFlags = bind;
    desc.usage = usage;
    desc.cpuAccessFlags = cpu;
    desc.miscFlags = misc;
    // The initial data is handed over only when the caller gave some; otherwise the device gets a
    // null pointer rather than a description that points at nothing. Both pitches stay 0, since a
    // buffer has no rows or slices.
    d3d::SubresourceData initial{data, 0, 0};
    d3d::Buffer* buffer = nullptr;
    EXPECT_EQ(device_->CreateBuffer(&desc, data != nullptr ? &initial : nullptr, &buffer), d3d::kOk);
    return buffer;
  }
};

TEST_F(D3D11Context, ClearsWriteTheEncodedValueIntoEveryTexel) {
  struct Case {
    d3d::Format format;
    uint8_t expected[8];
    uint32_t texelBytes;
  } cases[] = {
      {d3d::FORMAT_R8G8B8A8_UNORM, {0xFF, 0x80, 0x00, 0xFF}, 4},
      {d3d::FORMAT_B8G8R8A8_UNORM, {0x00, 0x80, 0xFF, 0xFF}, 4},
      {d3d::FORMAT_R16G16B16A16_FLOAT, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}, 8},
      {d3d::FORMAT_R8_UNORM, {0xFF}, 1},
  };
  const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  // A tiny target, and one far larger than the block a clear builds and copies on, whose storage
  // is mapped pages rather than a heap block; both start as zero.
  const uint32_t sizes[][2] = {{3, 2}, {301, 70}};
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      d3d::Texture2D* texture = MakeTexture(c.format, size[0], size[1], d3d::BIND_RENDER_TARGET);
      d3d::RenderTargetView* view = nullptr;
      ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &view), d3d::kOk);
      const uint8_t* data = texture->GetSubresourceData(0);
      const uint32_t texels = size[0] * size[1];
      // Establishes that rows are packed without padding, which the texel loop below depends on
      // when it steps by texelBytes alone. For the large four-byte target that is 301 * 70 * 4 =
      // 84280 bytes.
      ASSERT_EQ(texture->GetStorageSize(), uint64_t{texels} * c.texelBytes);
      // The zero start matters: without it, bytes that happened to hold the expected colour
      // already could pass for the work of the clear.
      EXPECT_TRUE(std::all_of(data, data + texture->GetStorageSize(), [](uint8_t byte) { return byte == 0; }));
      context_->ClearRenderTargetView(view, color);
      // The pointer is asked for again because a clear may stay pending until the contents are
      // requested; reading through the earlier pointer would not give the context that occasion.
      data = texture->GetSubresourceData(0);
      for (uint32_t texel = 0; texel < texels; ++texel) {
        ASSERT_EQ(std::memcmp(data + texel * c.texelBytes, c.expected, c.texelBytes), 0) << c.format << " " << texel;
      }
      view->Release();
      texture->Release();
    }
  }

  // The texture is typeless, so it does not say how its 32 bits are to be read. The view
  // description has to name the depth-stencil format, where the colour targets above could pass
  // null and take the texture's own.
  d3d::Texture2D* depth = MakeTexture(d3d::FORMAT_R24G8_TYPELESS, 200, 100, d3d::BIND_DEPTH_STENCIL);
  d3d::DepthStencilViewDesc viewDesc;
  viewDesc.format = d3d::FORMAT_D24_UNORM_S8_UINT;
  viewDesc.viewDimension = d3d::DSV_DIMENSION_TEXTURE2D;
  d3d::DepthStencilView* view = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilView(depth, &viewDesc, &view), d3d::kOk);
  // Both parts, then the stencil alone (the depth kept), then the depth alone (the stencil kept).
  const struct {
    uint32_t flags;
    float depth;
    uint8_t stencil;
    uint32_t expected;
  } depthCases[] = {
      {d3d::CLEAR_DEPTH | d3d::CLEAR_STENCIL, 1.0f, 7, 0x07FFFFFFu},
      {d3d::CLEAR_STENCIL, 0.0f, 9, 0x09FFFFFFu},
      {d3d::CLEAR_DEPTH, 0.0f, 3, 0x09000000u},
  };
  // The cases run in order on one texture, each building on what the last left. The depth fills
  // the low 24 bits and the stencil the top byte: 1.0 and 7 give 0x07FFFFFF; the stencil-only
  // clear ignores its depth of 0.0 and gives 0x09FFFFFF; the depth-only clear ignores its stencil
  // of 3 and gives 0x09000000.
  for (const auto& c : depthCases) {
    context_->ClearDepthStencilView(view, c.flags, c.depth, c.stencil);
    // Walks all 200 * 100 texels as one run of 80000 bytes, so a clear that stopped early or
    // skipped a row would be found, with the failing offset in the message.
    for (uint32_t offset = 0; offset < 200 * 100 * 4; offset += 4) {
      uint32_t texel;
      std::memcpy(&texel, depth->GetSubresourceData(0) + offset, 4);
      ASSERT_EQ(texel, c.expected) << c.flags << " at " << offset;
    }
  }
  view->Release();
  depth->Release();
}

// A clear is carried out when the contents are next touched: whatever reads or writes them then
// sees exactly what clearing at once would have left.
TEST_F(D3D11Context, ClearsThatNothingReadsAreCarriedOutWhenTheContentsAreTouched) {
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const uint8_t redTexel[4] = {0xFF, 0x00, 0x00, 0xFF};
  const uint8_t blueTexel[4] = {0x00, 0x00, 0xFF, 0xFF};
  // Compares each four-byte texel of the texture with the given one. Fetching the data is itself a
  // touch, so calling this also carries out a pending clear; a check of IsClearPending that
  // expects true has to come before it.
  auto holdsEverywhere = [](d3d::Texture2D* texture, const uint8_t* texel) {
    const uint8_t* data = texture->GetSubresourceData(0);
    for (uint64_t offset = 0; offset < texture->GetStorageSize(); offset += 4) {
      if (std::memcmp(data + offset, texel, 4) != 0) return false;
    }
    return true;
  };
  const uint32_t bind = d3d::BIND_RENDER_TARGET | d3d::BIND_SHADER_RESOURCE;
  d3d::Texture2D* target = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 300, 200, bind);
  d3d::Texture2D* other = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 300, 200, bind);
  d3d::RenderTargetView* targetView = nullptr;
  d3d::RenderTargetView* otherView = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(target, nullptr, &targetView), d3d::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(other, nullptr, &otherView), d3d::kOk);

  // A later clear replaces one still pending.
  context_->ClearRenderTargetView(targetView, red);
  context_->ClearRenderTargetView(targetView, blue);
  // Both clears are still waiting here, and only the blue one may reach the texture. The read that
  // follows settles it, after which the pending mark must be gone, or a later touch would clear
  // the texture a second time.
  EXPECT_TRUE(target->IsClearPending(0));
  EXPECT_TRUE(holdsEverywhere(target, blueTexel));
  EXPECT_FALSE(target->IsClearPending(0));

  // A copy reads its source's pending clear, and overwrites its destination's for good.
  context_->ClearRenderTargetView(targetView, red);
  context_->ClearRenderTargetView(otherView, blue);
  context_->CopyResource(other, target);
  // Checked before anything reads the destination: the copy replaces the whole texture, so the
  // blue clear must be dropped at once. Were it kept, the read on the next line would lay blue
  // over the copied red.
  EXPECT_FALSE(other->IsClearPending(0));
  EXPECT_TRUE(holdsEverywhere(other, redTexel));

  // A partial copy keeps the rest of the destination's clear around the copied box.
  context_->ClearRenderTargetView(targetView, red);
  context_->ClearRenderTargetView(otherView, blue);
  // Box members run left, top, front, right, bottom, back, with the far edges exclusive, so this
  // is two texels of the first row. Placed at x = 10 they cover texels 10 and 11.
  const d3d::Box box{0, 0, 0, 2, 1, 1};
  context_->CopySubresourceRegion(other, 0, 10, 0, 0, target, 0, &box);
  const uint8_t* data = other->GetSubresourceData(0);
  // Reads the texels on both sides of the copied pair, 9 and 12, and the one just below texel 10,
  // at 300 * 4 + 10 * 4 bytes. They stay blue only if the destination's pending clear was carried
  // out before the copy and not lost or applied after it.
  EXPECT_EQ(std::memcmp(data + 9 * 4, blueTexel, 4), 0);
  EXPECT_EQ(std::memcmp(data + 10 * 4, redTexel, 4), 0);
  EXPECT_EQ(std::memcmp(data + 11 * 4, redTexel, 4), 0);
  EXPECT_EQ(std::memcmp(data + 12 * 4, blueTexel, 4), 0);
  EXPECT_EQ(std::memcmp(data + 300 * 4 + 10 * 4, blueTexel, 4), 0);

  otherView->Release();
  targetView->Release();
  other->Release();
  target->Release();
}

// A view keeps the texel of the colour it was last cleared to; each other colour, even one equal in
// value but not in bits, is encoded anew, and two views keep their colours apart.
TEST_F(D3D11Context, ClearsOfAViewToChangingColoursWriteEachColoursTexel) {
  const uint32_t bind = d3d::BIND_RENDER_TARGET;
  // Half floats are used because they keep the sign of zero: -0.0 is stored as 0x8000 and 0.0 as
  // 0x0000. A UNORM format would write the same byte for both and could not show the difference
  // between the two colours.
  d3d::Texture2D* textures[2] = {MakeTexture(d3d::FORMAT_R16G16B16A16_FLOAT, 5, 3, bind),
                                 MakeTexture(d3d::FORMAT_R16G16B16A16_FLOAT, 5, 3, bind)};
  d3d::RenderTargetView* views[2] = {};
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(device_->CreateRenderTargetView(textures[i], nullptr, &views[i]), d3d::kOk);
  }
  // The order of the cases is the test. View 0 changes from red to blue, view 1 is then cleared to
  // red, and view 0 repeats blue, which fails if the views share a remembered texel. Next -0.0
  // replaces 0.0 and goes back again, which fails if colours are compared as floats, since -0.0 ==
  // 0.0. The last case changes only the alpha, to 0.5 or 0x3800.
  const struct {
    uint32_t view;
    float color[4];
    uint8_t texel[8];
  } cases[] = {
      {0, {1.0f, 0.0f, 0.0f, 1.0f}, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C}},
      {0, {0.0f, 0.0f, 1.0f, 1.0f}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x3C}},
      {1, {1.0f, 0.0f, 0.0f, 1.0f}, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C}},
      {0, {0.0f, 0.0f, 1.0f, 1.0f}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x3C}},
      {0, {-0.0f, 0.0f, 1.0f, 1.0f}, {0x00, 0x80, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x3C}},
      {0, {0.0f, 0.0f, 1.0f, 1.0f}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00, 0x3C}},
      {1, {1.0f, 0.0f, 0.0f, 0.5f}, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x38}},
  };
  for (const auto& c : cases) {
    context_->ClearRenderTargetView(views[c.view], c.color);
    const uint8_t* data = textures[c.view]->GetSubresourceData(0);
    for (uint32_t texel = 0; texel < 5 * 3; ++texel) {
      // Subtracting the array's start from the address of the current element gives the case
      // number for the message. It works because the loop binds c by reference to the array
      // element and does not copy it.
      ASSERT_EQ(std::memcmp(data + texel * 8, c.texel, 8), 0) << &c - cases << " at " << texel;
    }
  }
  for (uint32_t i = 0; i < 2; ++i) {
    views[i]->Release();
    textures[i]->Release();
  }
}

// BC1 stores each 4 x 4 texel block in 8 bytes, so an 8 x 8 level is two rows of two blocks: 16
// bytes a row and 32 in all. Box edges and positions are still given in texels, and must fall on
// multiples of four here.
TEST_F(D3D11Context, CopiesMoveWholeBlocksBetweenSubresources) {
  d3d::Texture2D* source = MakeTexture(d3d::FORMAT_BC1_UNORM, 8, 8, d3d::BIND_SHADER_RESOURCE);
  d3d::Texture2D* destination =
      MakeTexture(d3d::FORMAT_BC1_UNORM, 16, 16, d3d::BIND_SHADER_RESOURCE, d3d::USAGE_DEFAULT, 0, 2);
  uint8_t* from = source->GetSubresourceData(0);
  // The bytes 1 to 32 are all different and none is zero, so a block taken from the wrong place,
  // or a destination left untouched, shows up in the comparison.
  for (uint32_t i = 0; i < 32; ++i) from[i] = static_cast<uint8_t>(i + 1);
  // Block (1, 0) of the source into block (0, 1) of the destination's second level (8x8).
  const d3d::Box box{4, 0, 0, 8, 4, 1};
  context_->CopySubresourceRegion(destination, 1, 0, 4, 0, source, 0, &box);
  // Source block (1, 0) begins at byte 8. The destination position (0, 4) is the start of the
  // second block row, at byte 16. Byte 0 staying zero shows that the first block was left alone.
  const uint8_t* to = destination->GetSubresourceData(1);
  EXPECT_EQ(std::memcmp(to + 16, from + 8, 8), 0);
  EXPECT_EQ(to[0], 0);
  EXPECT_FALSE(context_->GetLog().back().rejected);

  // Not on block boundaries, out of the destination, or into another family: refused.
  const d3d::Box unaligned{2, 0, 0, 6, 4, 1};
  context_->CopySubresourceRegion(destination, 1, 0, 0, 0, source, 0, &unaligned);
  EXPECT_TRUE(context_->GetLog().back().rejected);
  // A null box means the whole 8 x 8 source. From (4, 4) it would reach to 12 in a level only 8
  // texels wide and high. The position is a multiple of four, so the overrun alone is the ground
  // for refusal.
  context_->CopySubresourceRegion(destination, 1, 4, 4, 0, source, 0, nullptr);
  EXPECT_TRUE(context_->GetLog().back().rejected);
  // The colour texture has the same 8 x 8 size as the source, which leaves the format as the only
  // reason to refuse the copy.
  d3d::Texture2D* colour = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 8, 8, d3d::BIND_SHADER_RESOURCE);
  context_->CopyResource(colour, source);
  EXPECT_TRUE(context_->GetLog().back().rejected);

  // The accepted counterpart to the refusals above: with the same size and format, all 32 bytes
  // arrive.
  d3d::Texture2D* twin = MakeTexture(d3d::FORMAT_BC1_UNORM, 8, 8, d3d::BIND_SHADER_RESOURCE);
  context_->CopyResource(twin, source);
  EXPECT_FALSE(context_->GetLog().back().rejected);
  EXPECT_EQ(std::memcmp(twin->GetSubresourceData(0), from, 32), 0);
  for (d3d::Texture2D* texture : {source, destination, colour, twin}) texture->Release();
}

// Follows one dynamic buffer through three discarding maps. D3D11 leaves the contents after a
// discard undefined, so callers must write what they need; the test fixes what this device returns
// in each mode.
TEST_F(D3D11Context, ADiscardingMapRecyclesItsStorageAndPoisonsItOnlyWhenAsked) {
  d3d::Buffer* dynamic = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER, d3d::USAGE_DYNAMIC, d3d::CPU_ACCESS_WRITE);
  d3d::MappedSubresource mapped;
  ASSERT_EQ(context_->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kOk);
  std::memset(mapped.data, 0x5A, 16);
  context_->Unmap(dynamic, 0);

  // As a driver does, the storage comes back as it was left: nothing is cleared per map.
  ASSERT_EQ(context_->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kOk);
  EXPECT_EQ(static_cast<uint8_t*>(mapped.data)[15], 0x5A);
  context_->Unmap(dynamic, 0);

  // Asked to, the stand-in fills it so that a reader of discarded contents sees the pattern.
  d3d::Environment::Get().SetPoisonDiscardedMaps(true);
  ASSERT_EQ(context_->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kOk);
  // The first and last bytes are both checked so that the fill must span the whole 16-byte buffer,
  // including byte 15, which held 0x5A until now.
  const uint8_t* bytes = static_cast<uint8_t*>(mapped.data);
  EXPECT_EQ(bytes[0], 0xCD);
  EXPECT_EQ(bytes[15], 0xCD);
  context_->Unmap(dynamic, 0);
  // The setting lives in the environment and not in the buffer or the context, so it is switched
  // off again to keep later maps unpoisoned.
  d3d::Environment::Get().SetPoisonDiscardedMaps(false);
  dynamic->Release();
}

TEST_F(D3D11Context, MapsAndUpdatesAreRefusedWhereTheRealInterfaceRefusesThem) {
  const uint8_t contents[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Four buffers of equal size that differ in how the CPU may reach them. The immutable one gets
  // its contents at creation, as no later call can write it; the staging one has no bind flags,
  // since staging resources serve for copies and CPU access and cannot be bound.
  d3d::Buffer* immutable = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER, d3d::USAGE_IMMUTABLE, 0, 0, contents);
  d3d::Buffer* plain = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER);
  d3d::Buffer* dynamic = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER, d3d::USAGE_DYNAMIC, d3d::CPU_ACCESS_WRITE);
  d3d::Buffer* staging = MakeBuffer(16, 0, d3d::USAGE_STAGING, d3d::CPU_ACCESS_READ);

  d3d::MappedSubresource mapped;
  // Neither buffer was created with CPU access, so both maps must fail. The result also has to
  // carry a null pointer, so that a caller who overlooks the error gets no address to write
  // through.
  EXPECT_EQ(context_->Map(immutable, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kErrorInvalidArg);
  EXPECT_EQ(context_->Map(plain, 0, d3d::MAP_READ, 0, &mapped), d3d::kErrorInvalidArg);
  EXPECT_EQ(mapped.data, nullptr);

  // Discarding gives writable memory; its old contents are undefined.
  ASSERT_EQ(context_->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kOk);
  EXPECT_EQ(context_->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kErrorInvalidArg);  // mapped twice
  context_->Unmap(dynamic, 0);

  // A read-back copy is read from staging memory; without waiting it may still be drawing.
  context_->CopyResource(staging, immutable);
  // Makes the next map report that drawing is still going on. The first attempt with DO_NOT_WAIT
  // therefore returns at once with that error, and the second one succeeds and sees the bytes
  // copied from the immutable buffer.
  d3d::Environment::Get().SetMapsStillDrawing(1);
  EXPECT_EQ(context_->Map(staging, 0, d3d::MAP_READ, d3d::MAP_FLAG_DO_NOT_WAIT, &mapped), d3d::kErrorWasStillDrawing);
  ASSERT_EQ(context_->Map(staging, 0, d3d::MAP_READ, d3d::MAP_FLAG_DO_NOT_WAIT, &mapped), d3d::kOk);
  EXPECT_EQ(std::memcmp(mapped.data, contents, 16), 0);
  context_->Unmap(staging, 0);

  const uint8_t update[16] = {};
  // UpdateSubresource is meant for default-usage resources: a dynamic buffer is written through
  // Map, and an immutable one not at all. The call has no result, so the log entry is the place
  // where the refusal can be seen.
  context_->UpdateSubresource(dynamic, 0, nullptr, update, 0, 0);
  EXPECT_TRUE(context_->GetLog().back().rejected);
  context_->UpdateSubresource(immutable, 0, nullptr, update, 0, 0);
  EXPECT_TRUE(context_->GetLog().back().rejected);
  // For a buffer the box counts bytes along x, here 4 up to but not including 12. The source is
  // read from its own start, not from offset 4, so byte 4 receives 1 and byte 11 receives 8, while
  // byte 12 keeps its zero.
  const d3d::Box half{4, 0, 0, 12, 1, 1};
  context_->UpdateSubresource(plain, 0, &half, contents, 0, 0);
  EXPECT_FALSE(context_->GetLog().back().rejected);
  EXPECT_EQ(plain->GetSubresourceData(0)[4], 1);
  EXPECT_EQ(plain->GetSubresourceData(0)[11], 8);
  EXPECT_EQ(plain->GetSubresourceData(0)[12], 0);
  for (d3d::Buffer* buffer : {immutable, plain, dynamic, staging}) buffer->Release();
}

// Sets up a small pipeline, draws once, changes the state afterwards and then looks back at the
// log. Each draw entry carries a snapshot, which must describe the moment of the draw and not the
// moment of reading.
TEST_F(D3D11Context, DrawsAreLoggedWithTheBoundStateAndConstants) {
  d3d::Texture2D* texture = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, d3d::BIND_RENDER_TARGET);
  d3d::RenderTargetView* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &target), d3d::kOk);
  d3d::Buffer* constants = MakeBuffer(16, d3d::BIND_CONSTANT_BUFFER);
  // Twenty bytes hold exactly the five 32-bit arguments of one indexed, instanced indirect draw.
  // That makes offset 0 valid, while offset 4 would need bytes up to 24. The second buffer has the
  // same size and lacks only the indirect-arguments flag, which isolates that cause.
  d3d::Buffer* arguments = MakeBuffer(20, 0, d3d::USAGE_DEFAULT, 0, d3d::RESOURCE_MISC_DRAWINDIRECT_ARGS);
  d3d::Buffer* plainArguments = MakeBuffer(20, d3d::BIND_SHADER_RESOURCE, d3d::USAGE_DEFAULT, 0,
                                           d3d::RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS);
  d3d::BlendStateDesc blendDesc;
  d3d::BlendState* blend = nullptr;
  ASSERT_EQ(device_->CreateBlendState(&blendDesc, &blend), d3d::kOk);

  context_->OMSetRenderTargets(1, &target, nullptr);
  context_->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
  const d3d::Viewport viewport{0, 0, 4, 4, 0, 1};
  context_->RSSetViewports(1, &viewport);
  context_->IASetPrimitiveTopology(d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
  const uint32_t mask[4] = {8, 0, 0, 0};
  context_->UpdateSubresource(constants, 0, nullptr, mask, 0, 0);
  context_->PSSetConstantBuffers(10, 1, &constants);
  context_->Draw(4, 0);
  // Overwrites the constants after the draw, so that a snapshot holding only the buffer pointer
  // would later show 0 where the draw had used 8.
  const uint32_t cleared[4] = {};
  context_->UpdateSubresource(constants, 0, nullptr, cleared, 0, 0);
  context_->DrawIndexedInstancedIndirect(arguments, 0);
  context_->DrawIndexedInstancedIndirect(plainArguments, 0);  // no indirect-arguments flag
  context_->DrawIndexedInstancedIndirect(arguments, 4);       // runs past the end

  const std::deque<d3d::LogEntry>& log = context_->GetLog();
  ASSERT_EQ(context_->CountCalls(d3d::Command::Draw), 1u);
  // Four calls follow the draw, one update and three indirect draws, so its entry is the fifth
  // from the end. For the same reason the last three entries, at size - 3 to size - 1, are the
  // valid, the unflagged and the overrunning indirect draw. A call added in between shifts all
  // these positions.
  const d3d::LogEntry& draw = log[log.size() - 5];
  ASSERT_EQ(draw.command, d3d::Command::Draw);
  ASSERT_NE(draw.snapshot, nullptr);
  EXPECT_EQ(draw.args[0], 4u);
  EXPECT_EQ(draw.snapshot->state.renderTargets[0], target);
  EXPECT_EQ(draw.snapshot->state.renderTargetCount, 1u);
  EXPECT_EQ(draw.snapshot->state.blendState, blend);
  EXPECT_EQ(draw.snapshot->state.topology, d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
  EXPECT_EQ(draw.snapshot->state.viewport.width, 4.0f);
  EXPECT_EQ(draw.snapshot->Stage(d3d::ShaderStage::Pixel).constantBuffers[10], constants);
  // The constants as they were at the draw, not as they are now.
  ASSERT_EQ(draw.snapshot->Constants(d3d::ShaderStage::Pixel, 10).size(), 16u);
  // The first constant is the 32-bit value 8, stored low byte first, so byte 0 of the saved copy
  // is 8.
  EXPECT_EQ(draw.snapshot->Constants(d3d::ShaderStage::Pixel, 10)[0], 8);
  EXPECT_FALSE(log[log.size() - 3].rejected);
  EXPECT_TRUE(log[log.size() - 2].rejected);
  EXPECT_TRUE(log[log.size() - 1].rejected);

  // The context holds what it binds until its state is cleared.
  const uint32_t bound = blend->GetRefCount();
  context_->ClearState();
  EXPECT_EQ(blend->GetRefCount(), bound - 1);
  EXPECT_EQ(context_->GetBoundState().renderTargets[0], nullptr);
  // The list type is spelled out because these are pointers to different classes, from which the
  // compiler cannot deduce a common element type.
  for (d3d::Object* object : std::initializer_list<d3d::Object*>{target, texture, constants, arguments, plainArguments, blend}) {
    object->Release();
  }
}

TEST_F(D3D11Context, CallsAreLoggedOnlyWhileRecordingAndUpToTheCapacity) {
  d3d::Environment& environment = d3d::Environment::Get();
  d3d::Texture2D* texture = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 2, 2, d3d::BIND_RENDER_TARGET);
  d3d::RenderTargetView* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &target), d3d::kOk);
  d3d::Buffer* constants = MakeBuffer(16, d3d::BIND_CONSTANT_BUFFER);
  // Empties the log of whatever creation and earlier calls left, so that the recorded bytes start
  // from zero and each later reading belongs to this test.
  context_->ClearLog();
  EXPECT_EQ(environment.GetRecordedBytes(), 0);

  // Off: every call acts and is counted, and nothing is kept.
  environment.SetRecordCapacity(d3d::kRecordNothing);
  // The call counter keeps running over the context's life, so its value is saved and only the
  // difference is checked: one clear, two binds and 1000 draws make 1003.
  const uint64_t calls = context_->GetCallCount();
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  context_->ClearRenderTargetView(target, red);
  context_->OMSetRenderTargets(1, &target, nullptr);
  context_->PSSetConstantBuffers(0, 1, &constants);
  for (uint32_t i = 0; i < 1000; ++i) context_->Draw(3, i);
  EXPECT_TRUE(context_->GetLog().empty());
  EXPECT_EQ(environment.GetRecordedBytes(), 0);
  EXPECT_EQ(context_->GetCallCount() - calls, 1003u);
  // From here the effects of the unrecorded calls are checked: the clear reached the texture, and
  // the target and the constants are bound, just as if the calls had been logged.
  EXPECT_EQ(texture->GetSubresourceData(0)[0], 0xFF);
  EXPECT_EQ(context_->GetBoundState().renderTargets[0], target);
  EXPECT_EQ(context_->GetBoundState().stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].constantBuffers[0],
            constants);
  // What a slot cannot take is bound as null and a range past the slots has no effect, unlogged
  // as when logged.
  d3d::Buffer* vertices = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER);
  // Slot 1 is filled with a proper constant buffer first. Only then does the null found after
  // binding the vertex buffer prove that the wrong kind of object displaced the old one, and was
  // not merely ignored in an empty slot.
  context_->PSSetConstantBuffers(1, 1, &constants);
  context_->PSSetConstantBuffers(1, 1, &vertices);
  EXPECT_EQ(context_->GetBoundState().stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].constantBuffers[1],
            nullptr);
  // Starts at the last slot and asks for two, so the range ends one past the slots. The call must
  // also cope with a null array.
  context_->PSSetConstantBuffers(d3d::kConstantBufferSlots - 1, 2, nullptr);
  EXPECT_TRUE(context_->GetLog().empty());

  // A ring of three: the last three draws with their snapshots, in bytes that stop growing.
  environment.SetRecordCapacity(3);
  for (uint32_t i = 0; i < 3; ++i) context_->Draw(3, i);
  // Taken once the three places are filled. Each entry is expected to account for at least itself,
  // its snapshot and the 16 bytes of constants still bound in pixel slot 0.
  const int64_t full = environment.GetRecordedBytes();
  EXPECT_GE(full, static_cast<int64_t>(3 * (sizeof(d3d::LogEntry) + sizeof(d3d::StateSnapshot) + 16)));
  for (uint32_t i = 3; i < 100; ++i) context_->Draw(3, i);
  ASSERT_EQ(context_->GetLog().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    // Each draw passes its loop index as the start vertex, so the entries can be told apart. After
    // draws 0 to 99 the ring holds 97, 98 and 99, oldest first.
    EXPECT_EQ(context_->GetLog()[i].args[1], 97u + i);
    ASSERT_NE(context_->GetLog()[i].snapshot, nullptr);
    EXPECT_EQ(context_->GetLog()[i].snapshot->Constants(d3d::ShaderStage::Pixel, 0).size(), 16u);
  }
  // The 97 further draws each replaced an entry of the same shape, so the byte total must equal
  // the one taken when the ring was first full. A difference would mean that replaced entries are
  // not given back, or are given back twice.
  EXPECT_EQ(environment.GetRecordedBytes(), full);

  // Switching recording off empties a log at its next call; clearing it gives its bytes back.
  environment.SetRecordCapacity(d3d::kRecordNothing);
  // The capacity change does not touch the log by itself; this call is what makes the context
  // notice it, and it drops the three entries without adding its own.
  context_->Draw(3, 0);
  EXPECT_TRUE(context_->GetLog().empty());
  EXPECT_EQ(environment.GetRecordedBytes(), 0);
  environment.SetRecordCapacity(d3d::kRecordEverything);
  context_->Draw(3, 0);
  EXPECT_GT(environment.GetRecordedBytes(), 0);
  context_->ClearLog();
  EXPECT_EQ(environment.GetRecordedBytes(), 0);
  for (d3d::Object* object : std::initializer_list<d3d::Object*>{target, texture, constants, vertices}) {
    object->Release();
  }
}

// A context that records nothing takes short paths for its binds and draws; whatever path a call
// takes, it leaves the same bindings, the same references and the same call count as the recorded
// call does.
TEST_F(D3D11Context, QuietCallsLeaveTheBindingsReferencesAndCountsOfRecordedOnes) {
  const uint32_t bind = d3d::BIND_RENDER_TARGET | d3d::BIND_SHADER_RESOURCE;
  // One texture backs all the views, and it can be both sampled and rendered to, so that the same
  // small set of objects serves every kind of slot in the steps.
  d3d::Texture2D* texture = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 2, 2, bind);
  d3d::ShaderResourceView* views[3] = {};
  d3d::RenderTargetView* targets[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(device_->CreateShaderResourceView(texture, nullptr, &views[i]), d3d::kOk);
    ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &targets[i]), d3d::kOk);
  }
  d3d::Buffer* constants[2] = {MakeBuffer(16, d3d::BIND_CONSTANT_BUFFER), MakeBuffer(16, d3d::BIND_CONSTANT_BUFFER)};
  d3d::Buffer* vertices = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER);
  d3d::SamplerStateDesc samplerDesc;
  d3d::SamplerState* sampler = nullptr;
  ASSERT_EQ(device_->CreateSamplerState(&samplerDesc, &sampler), d3d::kOk);
  // The objects whose reference counts are compared after each step. They are also released from
  // this list at the end, so an object added to the test belongs here too.
  const std::vector<d3d::Object*> objects = {views[0],   views[1],     views[2], targets[0], targets[1], targets[2],
                                             constants[0], constants[1], vertices, sampler};

  // Gives the second way to unbind: an array whose entries are null, as opposed to the null array
  // passed in the step after it. Both must empty the slots.
  d3d::ShaderResourceView* const none[2] = {};
  // Each step is one call or a few; single slots, ranges, rebinding what a slot holds, null,
  // objects a slot cannot take and ranges past the slots.
  const std::vector<std::function<void(d3d::DeviceContext&)>> steps = {
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(0, 1, &views[0]); },
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(0, 1, &views[0]); },
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(0, 1, &views[1]); },
      [&](d3d::DeviceContext& c) { c.VSSetShaderResources(3, 2, views); },
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(0, 2, none); },
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(0, 1, nullptr); },
      [&](d3d::DeviceContext& c) { c.PSSetShaderResources(d3d::kShaderResourceSlots, 1, &views[2]); },
      [&](d3d::DeviceContext& c) { c.CSSetShaderResources(d3d::kShaderResourceSlots - 1, 1, &views[2]); },
      [&](d3d::DeviceContext& c) { c.PSSetConstantBuffers(1, 1, &constants[0]); },
      [&](d3d::DeviceContext& c) { c.PSSetConstantBuffers(1, 1, &vertices); },
      [&](d3d::DeviceContext& c) { c.VSSetConstantBuffers(0, 2, constants); },
      [&](d3d::DeviceContext& c) { c.VSSetConstantBuffers(d3d::kConstantBufferSlots, 1, &constants[1]); },
      [&](d3d::DeviceContext& c) { c.PSSetSamplers(2, 1, &sampler); },
      [&](d3d::DeviceContext& c) { c.CSSetSamplers(0, 1, &sampler); },
      [&](d3d::DeviceContext& c) { c.PSSetSamplers(2, 1, nullptr); },
      [&](d3d::DeviceContext& c) { c.OMSetRenderTargets(3, targets, nullptr); },
      [&](d3d::DeviceContext& c) { c.OMSetRenderTargets(1, &targets[2], nullptr); },
      [&](d3d::DeviceContext& c) { c.OMSetRenderTargets(d3d::kRenderTargetSlots + 1, targets, nullptr); },
      [&](d3d::DeviceContext& c) { c.OMSetRenderTargets(0, nullptr, nullptr); },
      [&](d3d::DeviceContext& c) {
        // Groups four calls in one step; the digest's call count has to rise by four whether or
        // not they are recorded. They run after the targets were unbound, with only the bindings
        // that the earlier steps left in the shader stages.
        c.Draw(3, 0);
        c.DrawIndexed(3, 0, 0);
        c.DrawIndexedInstanced(3, 2, 0, 0, 0);
        c.Dispatch(1, 1, 1);
      },
      [&](d3d::DeviceContext& c) { c.ClearState(); },
  };
  // What a step leaves: every slot the steps reach, the target count, every object's references
  // and the calls counted.
  const auto digest = [&](const d3d::DeviceContext& c) {
    // Flattens the state into a list of integers, pointers included, so that two runs can be
    // compared with one equality. The pointer values are comparable because both runs bind the
    // very same objects.
    const d3d::BoundState& state = c.GetBoundState();
    std::vector<uint64_t> out;
    const auto put = [&out](const void* pointer) { out.push_back(reinterpret_cast<uintptr_t>(pointer)); };
    for (const d3d::StageBindings& stage : state.stages) {
      for (const d3d::ShaderResourceView* view : stage.resources) put(view);
      for (const d3d::Buffer* buffer : stage.constantBuffers) put(buffer);
      for (const d3d::SamplerState* bound : stage.samplers) put(bound);
    }
    for (const d3d::RenderTargetView* target : state.renderTargets) put(target);
    out.push_back(state.renderTargetCount);
    // The counts must agree between a run that fills the log and one that keeps none, so a log
    // entry may not add a counted reference to the objects it names.
    for (d3d::Object* object : objects) out.push_back(object->GetRefCount());
    // Has to stay the last element: the loop below corrects the count through now.back().
    out.push_back(c.GetCallCount());
    return out;
  };
  std::vector<std::vector<uint64_t>> recorded;
  // The recording run must come first, since it fills the list that the quiet run is compared
  // with, step by step.
  for (const uint32_t capacity : {d3d::kRecordEverything, d3d::kRecordNothing}) {
    d3d::Environment::Get().SetRecordCapacity(capacity);
    // Both runs need the same starting point. Clearing the state empties the slots and returns
    // their references; without it, bindings from before the loop could show up in the first
    // digests of one run only.
    context_->ClearState();
    context_->ClearLog();
    const uint64_t calls = context_->GetCallCount();
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i](*context_);
      std::vector<uint64_t> now = digest(*context_);
      // Turns the running total into the calls made since this run began, as the second run starts
      // from a higher total than the first.
      now.back() -= calls;
      if (capacity == d3d::kRecordEverything) {
        recorded.push_back(now);
      } else {
        EXPECT_EQ(now, recorded[i]) << "step " << i;
      }
    }
  }
  // The quiet run was the last one, after a cleared log, so nothing may have been added.
  EXPECT_TRUE(context_->GetLog().empty());
  for (d3d::Object* object : objects) object->Release();
  texture->Release();
}

TEST_F(D3D11Context, FewerTargetsUnbindTheSlotsPastTheNewCountAndLetGoOfThem) {
  d3d::Texture2D* texture = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 2, 2, d3d::BIND_RENDER_TARGET);
  d3d::RenderTargetView* targets[3] = {};
  for (d3d::RenderTargetView*& target : targets) {
    ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &target), d3d::kOk);
  }
  // A reference to the context's live state, so it shows the effect of each call below without
  // being fetched again.
  const d3d::BoundState& bound = context_->GetBoundState();
  for (const uint32_t capacity : {d3d::kRecordNothing, d3d::kRecordEverything}) {
    d3d::Environment::Get().SetRecordCapacity(capacity);
    context_->OMSetRenderTargets(3, targets, nullptr);
    // Two references: the test's own from creation and the one the context took for the slot. The
    // count must be the same in both recording modes.
    EXPECT_EQ(targets[2]->GetRefCount(), 2u) << capacity;
    // Binds to slot 0 the view that is in slot 1 at that moment, while slots 1 and 2 fall empty.
    // The same object is thus taken and let go in one call, and has to end up bound once.
    context_->OMSetRenderTargets(1, &targets[1], nullptr);
    EXPECT_EQ(bound.renderTargetCount, 1u) << capacity;
    EXPECT_EQ(bound.renderTargets[0], targets[1]) << capacity;
    EXPECT_EQ(bound.renderTargets[1], nullptr) << capacity;
    EXPECT_EQ(bound.renderTargets[2], nullptr) << capacity;
    // Only the test's own reference is left on the two views that lost their slots, one replaced
    // in slot 0 and one dropped from slot 2.
    EXPECT_EQ(targets[0]->GetRefCount(), 1u) << capacity;
    EXPECT_EQ(targets[2]->GetRefCount(), 1u) << capacity;
    // A refused count changes nothing; none unbinds the last one.
    context_->OMSetRenderTargets(d3d::kRenderTargetSlots + 1, targets, nullptr);
    EXPECT_EQ(bound.renderTargets[0], targets[1]) << capacity;
    context_->OMSetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(bound.renderTargets[0], nullptr) << capacity;
    // The single reference shows that the moved view was counted once: a reference kept for its
    // old slot 1 would leave the count at 2.
    EXPECT_EQ(targets[1]->GetRefCount(), 1u) << capacity;
  }
  context_->ClearLog();
  for (d3d::RenderTargetView* target : targets) target->Release();
  texture->Release();
}

// Records calls on a deferred context, shows that they have no effect yet, then runs the finished
// list on the immediate context and checks the memory, the log and the state left behind.
TEST_F(D3D11Context, DeferredCallsReplayOnTheImmediateContextFromTheDefaultState) {
  d3d::DeviceContext* deferred = nullptr;
  ASSERT_EQ(device_->CreateDeferredContext(0, &deferred), d3d::kOk);
  d3d::Texture2D* texture = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 2, 2, d3d::BIND_RENDER_TARGET);
  d3d::RenderTargetView* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTargetView(texture, nullptr, &target), d3d::kOk);
  d3d::Buffer* dynamic = MakeBuffer(16, d3d::BIND_VERTEX_BUFFER, d3d::USAGE_DYNAMIC, d3d::CPU_ACCESS_WRITE);

  // Gives the immediate context a topology of its own, so the test can tell whether the list
  // wrongly inherits it or leaves it standing afterwards.
  context_->IASetPrimitiveTopology(d3d::PRIMITIVE_TOPOLOGY_POINTLIST);
  const float white[4] = {1, 1, 1, 1};
  deferred->ClearRenderTargetView(target, white);
  deferred->IASetPrimitiveTopology(d3d::PRIMITIVE_TOPOLOGY_LINELIST);
  d3d::MappedSubresource mapped;
  // A deferred map still has to return writable memory at once. What is written there belongs to
  // the recording and reaches the buffer when the list is executed.
  ASSERT_EQ(deferred->Map(dynamic, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped), d3d::kOk);
  std::memset(mapped.data, 0x42, 16);
  deferred->Unmap(dynamic, 0);
  deferred->Draw(3, 0);
  EXPECT_EQ(texture->GetSubresourceData(0)[0], 0);  // nothing happens until executed
  EXPECT_EQ(deferred->GetData(nullptr, nullptr, 0, 0), d3d::kErrorInvalidCall);

  d3d::CommandList* list = nullptr;
  // Only a deferred context can be finished into a list; the immediate one refuses and the same
  // pointer is then filled by the proper call.
  EXPECT_EQ(context_->FinishCommandList(0, &list), d3d::kErrorInvalidCall);
  ASSERT_EQ(deferred->FinishCommandList(0, &list), d3d::kOk);
  // Five calls were recorded, but the list holds four commands: the clear, the topology, the map
  // with its unmap as one, and the draw.
  EXPECT_EQ(list->GetCommandCount(), 4u);
  context_->ExecuteCommandList(list, 0);

  EXPECT_EQ(texture->GetSubresourceData(0)[0], 0xFF);
  EXPECT_EQ(dynamic->GetSubresourceData(0)[15], 0x42);
  // The replayed commands are logged on the immediate context one by one, so the list's final draw
  // is the newest entry. Its replayed mark tells it from a draw called directly.
  const d3d::LogEntry& draw = context_->GetLog()[context_->GetLog().size() - 1];
  ASSERT_EQ(draw.command, d3d::Command::Draw);
  EXPECT_TRUE(draw.replayed);
  EXPECT_EQ(draw.snapshot->state.topology, d3d::PRIMITIVE_TOPOLOGY_LINELIST);  // not the point list set before
  // Without restore the immediate context is left in the default state.
  EXPECT_EQ(context_->GetBoundState().topology, d3d::PRIMITIVE_TOPOLOGY_UNDEFINED);

  list->Release();
  deferred->Release();
  for (d3d::Object* object : std::initializer_list<d3d::Object*>{target, texture, dynamic}) object->Release();
}

TEST_F(D3D11Context, ABoxUpdateReadsPitchedRowsAtTheCallOnBothContexts) {
  // A 2 x 2 texel box at (1, 1) of a 4 x 4 texture, from rows 12 bytes apart of which 8 are read.
  const d3d::Box box{1, 1, 0, 3, 3, 1};
  // Two rows of 12 bytes, of which the first 8 are the box's two texels. Bytes 8 to 11 and 20 to
  // 23 are padding that must not reach the texture.
  uint8_t source[24];
  for (uint32_t i = 0; i < 24; ++i) source[i] = static_cast<uint8_t>(i + 1);
  const auto expectBox = [&](d3d::Texture2D* texture) {
    const uint8_t* texels = texture->GetSubresourceData(0);
    const uint32_t rowPitch = texture->GetSubresourceLayout(0).rowPitch;
    for (uint32_t row = 0; row < 4; ++row) {
      for (uint32_t column = 0; column < 16; ++column) {
        const bool inside = row >= 1 && row < 3 && column >= 4 && column < 12;
        // Columns count bytes, so 4 to 11 are texels 1 and 2. Row 2, column 4 maps to source[1 *
        // 12 + 0], whose value is 13; ignoring the pitch would give source[8] or 9 there. All
        // bytes outside the box must still be zero.
        const uint8_t expected = inside ? source[(row - 1) * 12 + (column - 4)] : 0;
        EXPECT_EQ(texels[row * rowPitch + column], expected) << row << ", " << column;
      }
    }
  };

  d3d::Texture2D* immediate = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, d3d::BIND_SHADER_RESOURCE);
  // Serves as the count of a freshly made texture with nothing else holding it, for this texture
  // and for the second one below, which is created the same way.
  const uint32_t references = immediate->GetRefCount();
  context_->UpdateSubresource(immediate, 0, &box, source, 12, 0);
  EXPECT_FALSE(context_->GetLog().back().rejected);
  EXPECT_EQ(immediate->GetRefCount(), references);
  expectBox(immediate);

  // A deferred context holds the texture and a copy of the rows until its list runs.
  d3d::DeviceContext* deferred = nullptr;
  ASSERT_EQ(device_->CreateDeferredContext(0, &deferred), d3d::kOk);
  d3d::Texture2D* later = MakeTexture(d3d::FORMAT_R8G8B8A8_UNORM, 4, 4, d3d::BIND_SHADER_RESOURCE);
  deferred->UpdateSubresource(later, 0, &box, source, 12, 0);
  EXPECT_GT(later->GetRefCount(), references);
  uint8_t kept[24];
  std::memcpy(kept, source, sizeof kept);
  // Spoils the caller's rows before the list runs. If the deferred context had kept only the
  // pointer, the texture would fill with 0xEE instead of the rows as they were at the call.
  std::memset(source, 0xEE, sizeof source);
  d3d::CommandList* list = nullptr;
  ASSERT_EQ(deferred->FinishCommandList(0, &list), d3d::kOk);
  context_->ExecuteCommandList(list, 0);
  // Puts the rows back because expectBox captures source by reference and takes its expected
  // values from it.
  std::memcpy(source, kept, sizeof kept);
  expectBox(later);
  list->Release();
  deferred->Release();
  // Checked after the list and the deferred context are released, since either could hold the
  // texture until then.
  EXPECT_EQ(later->GetRefCount(), references);
  immediate->Release();
  later->Release();
}

// Covers two aspects of queries: how many times a caller must ask before an answer is ready, and
// whether timestamps follow the clock set in the environment.
TEST_F(D3D11Context, QueriesAnswerAfterTheirPollsWithTheGpuClock) {
  d3d::Environment& environment = d3d::Environment::Get();
  environment.SetQueryPollsUntilDone(2);
  environment.SetTimestampFrequency(1000, false);
  d3d::QueryDesc eventDesc{d3d::QUERY_EVENT, 0};
  d3d::QueryDesc stampDesc{d3d::QUERY_TIMESTAMP, 0};
  d3d::QueryDesc disjointDesc{d3d::QUERY_TIMESTAMP_DISJOINT, 0};
  d3d::Query* event = nullptr;
  d3d::Query* start = nullptr;
  d3d::Query* end = nullptr;
  d3d::Query* disjoint = nullptr;
  ASSERT_EQ(device_->CreateQuery(&eventDesc, &event), d3d::kOk);
  ASSERT_EQ(device_->CreateQuery(&stampDesc, &start), d3d::kOk);
  ASSERT_EQ(device_->CreateQuery(&stampDesc, &end), d3d::kOk);
  ASSERT_EQ(device_->CreateQuery(&disjointDesc, &disjoint), d3d::kOk);

  d3d::Bool32 done = 0;
  EXPECT_EQ(context_->GetData(event, &done, sizeof done, 0), d3d::kFalse);  // never ended
  // Ending the query starts the wait. With two polls set, the next two requests return kFalse and
  // the third returns kOk with the flag set. The request made before End does not use up a poll.
  context_->End(event);
  EXPECT_EQ(context_->GetData(event, &done, sizeof done, 0), d3d::kFalse);
  EXPECT_EQ(context_->GetData(event, &done, sizeof done, 0), d3d::kFalse);
  EXPECT_EQ(context_->GetData(event, &done, sizeof done, 0), d3d::kOk);
  EXPECT_EQ(done, 1);

  // From here answers are ready at the first request, so the timing checks need no polling loop.
  environment.SetQueryPollsUntilDone(0);
  // The disjoint query brackets the two timestamps with Begin and End, as its frequency applies to
  // the stamps taken in between. A timestamp has no beginning and is only ended, which is when it
  // takes the clock.
  context_->Begin(disjoint);
  environment.SetGpuTimestamp(1000);
  context_->End(start);
  environment.SetGpuTimestamp(1250);
  context_->End(end);
  context_->End(disjoint);
  uint64_t ticks[2] = {};
  d3d::QueryDataTimestampDisjoint frequency;
  ASSERT_EQ(context_->GetData(start, &ticks[0], 8, 0), d3d::kOk);
  ASSERT_EQ(context_->GetData(end, &ticks[1], 8, 0), d3d::kOk);
  ASSERT_EQ(context_->GetData(disjoint, &frequency, sizeof frequency, 0), d3d::kOk);
  // The clock went from 1000 to 1250, so the stamps are 250 ticks apart; at 1000 ticks a second
  // that is a quarter of a second.
  EXPECT_EQ(ticks[1] - ticks[0], 250u);
  EXPECT_EQ(frequency.frequency, 1000u);
  EXPECT_EQ(frequency.disjoint, 0);
  EXPECT_EQ(context_->GetData(start, &ticks[0], 4, 0), d3d::kErrorInvalidArg);  // wrong size
  for (d3d::Query* query : {event, start, end, disjoint}) query->Release();
}

}  // namespace

}  // namespace d3d11_context_test
