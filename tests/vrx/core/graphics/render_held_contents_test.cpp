/*
 * Checks when HeldContents may claim that a constant buffer already contains a given block. Each
 * case records one good 16-byte write through the immediate renderer, applies a single change and
 * asks Holds again. The answer is yes just when the last recorded write was complete, immediate
 * and into the buffer asked about, with the same bytes.
 */
#include "core/graphics/render_held_contents.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "dx11_test_device.h"

namespace render_held_contents_test {
namespace {

class HeldContentsTest : public test::DX11DeviceTest {
 protected:
  void SetUp() override {
    DX11DeviceTest::SetUp();
    deferred_ = device_->CreateDeferredRenderer();
    for (vrx::ConstantBuffer*& buffer : buffers_) buffer = device_->CreateConstantBuffer(16, 1, nullptr);
    ASSERT_TRUE(deferred_ != nullptr && buffers_[0] != nullptr && buffers_[1] != nullptr);
  }
  // The buffers and the deferred renderer go while the device still exists; the base fixture takes
  // it down last.
  void TearDown() override {
    for (vrx::ConstantBuffer*& buffer : buffers_) vrx::ReleaseAndClear(buffer);
    device_->DestroyDeferredRenderer(deferred_);
    delete deferred_;
    DX11DeviceTest::TearDown();
  }

  vrx::Renderer* deferred_ = nullptr;
  vrx::ConstantBuffer* buffers_[2] = {};
};

// Every case starts from a block written into the first buffer through the immediate renderer,
// then does one thing and asks whether a buffer holds the (possibly changed) block.
TEST_F(HeldContentsTest, OnlyTheBytesOfAKnownWriteIntoTheSameBufferAreHeld) {
  // Gives a case's action access to the loop's own tracker and block, so its changes are seen by
  // the final question.
  struct World {
    vrx::HeldContents<16>& held;
    vrx::Renderer* immediate;
    vrx::Renderer* deferred;
    vrx::ConstantBuffer* const* buffers;
    uint8_t* block;
  };
  struct Case {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing and reach everything
    // through World.
    void (*then)(World&);
    uint32_t askedBuffer;
    bool held;
  };
  // The fourth argument of Wrote is the number of bytes written: 0 stands for failure, and 32 does
  // not match the tracked 16. Each such write makes the earlier knowledge void instead of leaving
  // it in place.
  const Case cases[] = {
      {"nothing: the same bytes are skipped", [](World&) {}, 0, true},
      {"the first byte changed", [](World& w) { w.block[0] ^= 0x01; }, 0, false},
      {"the last byte changed", [](World& w) { w.block[15] ^= 0x80; }, 0, false},
      {"another buffer", [](World&) {}, 1, false},
      {"a failed write", [](World& w) { w.held.Wrote(w.immediate, w.buffers[0], w.block, 0); }, 0, false},
      {"a write into a buffer of another size",
       [](World& w) { w.held.Wrote(w.immediate, w.buffers[0], w.block, 32); }, 0, false},
      {"a write through a deferred renderer",
       [](World& w) { w.held.Wrote(w.deferred, w.buffers[0], w.block, 16); }, 0, false},
      {"a write through no renderer", [](World& w) { w.held.Wrote(nullptr, w.buffers[0], w.block, 16); }, 0, false},
      {"forgotten", [](World& w) { w.held.Forget(); }, 0, false},
      {"a known write of a changed block",
       [](World& w) {
         w.block[7] ^= 0x10;
         w.held.Wrote(w.immediate, w.buffers[0], w.block, 16);
       },
       0, true},
      {"a known write into the other buffer moves to it",
       [](World& w) { w.held.Wrote(w.immediate, w.buffers[1], w.block, 16); }, 1, true},
      {"...and leaves the first one unknown",
       [](World& w) { w.held.Wrote(w.immediate, w.buffers[1], w.block, 16); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrx::HeldContents<16> held;
    uint8_t block[16];
    // Gives sixteen different bytes, from 3 and 20 up to 258, which wraps to 2, so a comparison
    // that skips or shifts bytes is noticed.
    for (uint8_t i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(i * 17 + 3);
    EXPECT_FALSE(held.Holds(buffers_[0], block));  // unknown at first
    held.Wrote(renderer_, buffers_[0], block, 16);
    World world{held, renderer_, deferred_, buffers_, block};
    c.then(world);
    EXPECT_EQ(held.Holds(buffers_[c.askedBuffer], block), c.held);
  }
}

}  // namespace
}  // namespace render_held_contents_test
