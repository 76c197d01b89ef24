// The off-screen renderer: its screens, draw lists, light and resolution settings, and what the
// render flow prepares and renders.
#include "graphics/scene/graphics_offscreen_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/render_resource.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace graphics_offscreen_renderer_test {
namespace {

using tenvo::graphics::OffScreenRenderer;
using Impl = tenvo::graphics::OffScreenRenderer::Impl;
namespace d3d = plat::d3d11;
// Drives the off-screen renderer through its public calls and its Impl, with a test device whose
// log and buffers show the outcome. Screens live in numbered slots: CreateScreen takes one, the
// Add calls fill its draw list, and the setters change its light, colour and resolution. Releases
// and pauses are requests that take effect when PrepareScreens runs, and Render draws what that
// preparation left. Many tests therefore check the state both before and after a preparation. Two
// plain tests cover the edge fade geometry and the choice of variant without a device.
constexpr uint32_t kAny = OffScreenRenderer::kAnySlot;

// Checks the generated geometry by rule for the four combinations of faded side and bottom, then a
// few fixed vertices that pin down the layout.
TEST(OffScreenEdgeFadeTest, TheFadedBordersHaveAlphaZero) {
  struct Case {
    const char* label;
    bool right;
    bool bottom;
  };
  for (const Case& c : {Case{"left", false, false}, Case{"left bottom", false, true}, Case{"right", true, false},
                        Case{"right bottom", true, true}}) {
    SCOPED_TRACE(c.label);
    // A vertex is five floats: x and y in clip space, the texture coordinate u and v, and the
    // alpha.
    float vertices[Impl::kEdgeFadeVertexCount * Impl::kEdgeFadeVertexFloats];
    Impl::BuildEdgeFadeVertices(c.right, c.bottom, vertices);
    for (uint32_t i = 0; i < Impl::kEdgeFadeVertexCount; ++i) {
      const float* v = vertices + i * Impl::kEdgeFadeVertexFloats;
      // Clip x follows from u: u = 0 gives -1 and u = 1 gives 1, so the mesh maps the image across
      // the full width without distortion.
      EXPECT_FLOAT_EQ(v[0], 2.0f * v[2] - 1.0f);
      // The faded side is found by an exact u, 1 for the right border and 0 for the left. Exact
      // comparison works because the borders are built from these values and not computed by
      // steps.
      const bool fadedEdge = c.right ? v[2] == 1.0f : v[2] == 0.0f;
      // The bottom fades only at y = -1. The vertices at y = -0.91 keep alpha 1, unless they lie
      // on the faded side, so the fade is confined to the strip.
      const bool fadedBottom = c.bottom && v[1] == -1.0f;
      EXPECT_FLOAT_EQ(v[4], fadedEdge || fadedBottom ? 0.0f : 1.0f) << i;
    }
    // The main quad ends at y = -0.91 (v = 0.955), the strip below runs to the bottom edge.
    EXPECT_FLOAT_EQ(vertices[1], -0.91f);
    // The v coordinate runs downward, so v = (1 - y) / 2, here (1 + 0.91) / 2 = 0.955.
    EXPECT_FLOAT_EQ(vertices[3], 0.955f);
    // Quads have four vertices of their own, so vertex 4 opens the second quad, the strip under
    // the first one.
    EXPECT_FLOAT_EQ(vertices[4 * Impl::kEdgeFadeVertexFloats + 1], -1.0f);
    // Vertex 23 is the last of the six quads and must reach the right border.
    EXPECT_FLOAT_EQ(vertices[23 * Impl::kEdgeFadeVertexFloats + 2], 1.0f);
  }
  uint16_t indices[Impl::kEdgeFadeIndexCount];
  Impl::BuildEdgeFadeIndices(indices);
  // Six indices per quad put the last two quads at 24 to 35. A quad with first vertex b is written
  // b, b+1, b+2, b+2, b+1, b+3, which for b = 16 gives 16, 17, 18, 18, 17, 19.
  const std::vector<uint16_t> lastColumn(indices + 24, indices + 36);
  EXPECT_EQ(lastColumn, (std::vector<uint16_t>{16, 17, 18, 18, 17, 19, 20, 21, 22, 22, 21, 23}));
}

// Sets up the manager and one renderer on the test device. Impl is not initialized here, because
// several tests work on slots and lists without the shared resources; those that need them call
// Initialize themselves.
class OffScreenRenderTest : public test::DX11DeviceTest {
 protected:
  void SetUp() override {
    DX11DeviceTest::SetUp();
    // The manager is installed as the instance before the renderer is constructed, and it outlasts
    // the renderer in TearDown.
    tenvo::graphics::Manager::SetInstance(&graphics_);
    renderer_offscreen_ = std::make_unique<OffScreenRenderer>();
  }
  void TearDown() override {
    // The renderer goes first, while the manager it draws its pooled targets from is still
    // installed. The release thread is stopped last, so that the releases of both have been queued
    // by then.
    renderer_offscreen_.reset();
    graphics_.Finalize();
    tenvo::graphics::Manager::SetInstance(nullptr);
    device_->StopReleaseThread(false);  // what went through the deferred release
    DX11DeviceTest::TearDown();
  }
  // Counts the logged writes to the native buffer behind the constant buffer.
  uint32_t Writes(vrx::ConstantBuffer* buffer) const {
    return graphics_test::WritesOf(*context_, static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer());
  }
  // Colour clears come first and depth clears after them, so the result is not in log order and
  // says nothing about which kind ran earlier.
  std::vector<const d3d::LogEntry*> Clears() const {
    std::vector<const d3d::LogEntry*> clears = Logged(d3d::Command::ClearRenderTargetView);
    for (const d3d::LogEntry* entry : Logged(d3d::Command::ClearDepthStencilView)) clears.push_back(entry);
    return clears;
  }

  tenvo::graphics::Manager graphics_;
  std::unique_ptr<OffScreenRenderer> renderer_offscreen_;
};

TEST_F(OffScreenRenderTest, InitializeMakesTheSharedResources) {
  Impl& impl = renderer_offscreen_->GetImpl();
  // With the log empty here, the first colour clear found below is the exposure texture's.
  context_->ClearLog();
  ASSERT_TRUE(impl.Initialize());
  EXPECT_NE(impl.GetLightIndexBuffer(), nullptr);
  EXPECT_EQ(impl.GetLightIndexBuffer()->GetDesc().size, Impl::kLightIndexBytes);
  ASSERT_NE(impl.GetExposureTexture(), nullptr);
  EXPECT_EQ(impl.GetExposureTexture()->GetDesc().format, vrx::RenderDataFormat::R32G32_FLOAT);
  // The exposure starts at 1 in both of its channels, so it holds a defined value before anything
  // has written to it.
  const d3d::LogEntry* exposure = Logged(d3d::Command::ClearRenderTargetView).at(0);
  EXPECT_FLOAT_EQ(exposure->values[0], 1.0f);
  EXPECT_FLOAT_EQ(exposure->values[1], 1.0f);
  for (uint32_t i = 0; i < Impl::kEdgeFadeMeshCount; ++i) ASSERT_NE(impl.GetEdgeFadeMesh(i), nullptr) << i;
  // The stride is five floats of 4 bytes.
  EXPECT_EQ(impl.GetEdgeFadeMesh(0)->GetDesc().stride, 20u);
  ASSERT_NE(impl.GetEdgeFadeIndices(), nullptr);
  EXPECT_EQ(impl.GetLightCapacity(), Impl::kLightCapacity);
  // Initialize does not make a mesh batch.
  EXPECT_EQ(impl.GetMeshBatch(), nullptr);
  impl.Finalize();
  EXPECT_EQ(impl.GetLightIndexBuffer(), nullptr);
  // Index 3 is the last of the four meshes, so the release has to run through the whole array.
  EXPECT_EQ(impl.GetEdgeFadeMesh(3), nullptr);
}

// Three screens cover the cases: slot 0 is drawn, slot 1 has an empty draw list, and slot 2 has an
// actor but is paused.
TEST_F(OffScreenRenderTest, AFrameClearsTheScreensThatRenderThroughPooledTargets) {
  ASSERT_TRUE(renderer_offscreen_->GetImpl().Initialize());
  tenvo::chara::Actor shown;
  ASSERT_EQ(renderer_offscreen_->CreateScreen(320, 180, kAny), 0);
  ASSERT_EQ(renderer_offscreen_->CreateScreen(64, 64, kAny), 1);  // nothing listed: not prepared
  ASSERT_EQ(renderer_offscreen_->CreateScreen(32, 32, kAny), 2);
  ASSERT_TRUE(renderer_offscreen_->AddChara(0, &shown));
  ASSERT_TRUE(renderer_offscreen_->AddChara(2, &shown));
  renderer_offscreen_->PauseScreen(2);
  const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  renderer_offscreen_->SetClearColor(0, clear);
  const OffScreenRenderer::Screen& screen = *renderer_offscreen_->GetScreen(0);
  ASSERT_NE(screen.target, nullptr);

  // A created screen is drawn only after the next preparation.
  context_->ClearLog();
  // Render without a preparation must do nothing, although slot 0 already has a target and an
  // actor.
  renderer_offscreen_->GetImpl().Render(renderer_);
  EXPECT_TRUE(Clears().empty());

  renderer_offscreen_->GetImpl().PrepareScreens(renderer_);
  // The count is of screens in use, so the empty and the paused one are included.
  EXPECT_EQ(renderer_offscreen_->GetImpl().GetActiveCount(), 3);
  context_->ClearLog();
  renderer_offscreen_->GetImpl().Render(renderer_);
  const std::vector<const d3d::LogEntry*> markers = Logged(d3d::Command::BeginEvent);
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ(markers[0]->name, "OffScreen");
  // Colour, depth and three G-buffer targets at the screen's size, all given back.
  for (const auto& [format, depth] : {std::pair{8, false}, std::pair{12, true}, std::pair{4, false},
                                      std::pair{9, false}, std::pair{11, false}}) {
    // The count is read before the request: if the frame gave its target back, the request finds
    // that entry and the pool does not grow.
    const uint32_t pooled = graphics_.GetPooledCount();
    tenvo::graphics::PooledRenderTarget* entry = graphics_.AcquireRenderTarget(format, 320, 180, depth);
    EXPECT_EQ(graphics_.GetPooledCount(), pooled) << format;
    entry->inUse = false;
  }
  const d3d::LogEntry* screenClear = nullptr;
  for (const d3d::LogEntry* entry : Logged(d3d::Command::ClearRenderTargetView)) {
    // The screen's own clear is recognised by its red value of 0.25, which was set for slot 0; the
    // other colour clears in the log are passed over.
    if (entry->values[0] == 0.25f) screenClear = entry;
  }
  ASSERT_NE(screenClear, nullptr);
  EXPECT_FLOAT_EQ(screenClear->values[2], 0.75f);
  // Depth is cleared to 0, not to the more common 1, so the depth test has to treat greater values
  // as nearer.
  EXPECT_FLOAT_EQ(Logged(d3d::Command::ClearDepthStencilView).at(0)->values[0], 0.0f);

  // A screen released goes at the next preparation; with none left nothing is drawn.
  for (uint32_t i = 0; i < 3; ++i) renderer_offscreen_->ReleaseScreen(i);
  renderer_offscreen_->GetImpl().PrepareScreens(renderer_);
  EXPECT_EQ(renderer_offscreen_->GetImpl().GetActiveCount(), 0);
  context_->ClearLog();
  renderer_offscreen_->GetImpl().Render(renderer_);
  EXPECT_TRUE(Clears().empty());
  EXPECT_TRUE(Logged(d3d::Command::BeginEvent).empty());
  renderer_offscreen_->GetImpl().Finalize();
}

TEST_F(OffScreenRenderTest, CreateScreenTakesFreeOrExplicitSlots) {
  OffScreenRenderer& off = *renderer_offscreen_;
  // A zero or negative size is refused before a slot is taken, which the loop over the slots
  // confirms.
  EXPECT_EQ(off.CreateScreen(320, 0, kAny), -1);
  EXPECT_EQ(off.CreateScreen(-4, 32, kAny), -1);
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) EXPECT_FALSE(off.GetScreen(i)->InUse()) << i;
  // An explicit request has a lower bound as well as an upper one: 2 is refused although it is
  // free, and 8 lies past the last slot.
  EXPECT_EQ(off.CreateScreen(32, 32, 2), -1);  // below the explicit slots
  EXPECT_EQ(off.CreateScreen(32, 32, 8), -1);
  EXPECT_EQ(off.CreateScreen(32, 32, 5), 5);
  // An explicit slot that is in use is refused; the existing screen is not replaced.
  EXPECT_EQ(off.CreateScreen(32, 32, 5), -1);
  // A request for any slot takes the lowest free one, and it may also use the slots that cannot be
  // asked for by number.
  EXPECT_EQ(off.CreateScreen(32, 32, kAny), 0);
  EXPECT_EQ(off.CreateScreen(32, 32, kAny), 1);
  EXPECT_EQ(off.CreateScreen(32, 32, kAny), 2);
  // Slot 5 is already taken, so the search steps over it. With slots 0 to 7 filled, the ninth
  // attempt gives -1.
  for (int32_t expected : {3, 4, 6, 7}) EXPECT_EQ(off.CreateScreen(32, 32, kAny), expected);
  EXPECT_EQ(off.CreateScreen(32, 32, kAny), -1);

  // A pending release still holds the screen until the next preparation.
  off.ReleaseScreen(6);
  EXPECT_EQ(off.CreateScreen(32, 32, 6), -1);
  EXPECT_EQ(off.CreateScreen(32, 32, kAny), -1);
  off.GetImpl().PrepareScreens(renderer_);
  // After the preparation the slot can be taken again, and the new screen has its own size, not
  // the old one's.
  EXPECT_EQ(off.CreateScreen(48, 16, 6), 6);
  EXPECT_EQ(off.GetScreen(6)->width, 48);
  // A release of a screen not in use or past the last changes nothing.
  off.ReleaseScreen(9);
  // The any-slot value is not an index; as an argument to a release it counts as out of range.
  off.ReleaseScreen(kAny);
  EXPECT_EQ(off.GetScreen(3)->releaseRequested, 0);
}

TEST_F(OffScreenRenderTest, ASetupWhoseTargetCannotBeMadeGivesTheScreenBack) {
  // The failure applies to a single call, so the second attempt below can succeed.
  d3d::Environment::Get().FailCall(d3d::Call::CreateTexture2D);
  EXPECT_EQ(renderer_offscreen_->CreateScreen(32, 32, 4), -1);
  // Had the slot stayed in use after the failed setup, the retry would be refused.
  EXPECT_FALSE(renderer_offscreen_->GetScreen(4)->InUse());
  EXPECT_EQ(renderer_offscreen_->CreateScreen(32, 32, 4), 4);
}

TEST_F(OffScreenRenderTest, SetupGivesTheDefaultCameraLightAndResolution) {
  // The explicit size makes the derived values easy to check: dividing 1920 and 1080 by their
  // common factor 120 gives the 16 to 9 below.
  ASSERT_EQ(renderer_offscreen_->CreateScreen(1920, 1080, 4), 4);
  const OffScreenRenderer::Screen& screen = *renderer_offscreen_->GetScreen(4);
  // Angles are in radians; this is 22 degrees.
  EXPECT_FLOAT_EQ(screen.camera.fov, 0.38397244f);
  EXPECT_FLOAT_EQ(screen.camera.aspect, 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(screen.camera.nearClip, 0.1f);
  // Turned half a circle, 1.2 away from the origin.
  EXPECT_NEAR(vmath::Length(screen.camera.eye), 1.2f, 1e-4f);
  // The light's angles are 55 and 320 degrees in radians.
  EXPECT_FLOAT_EQ(screen.lightAngle.current.x, 0.9599311f);
  EXPECT_FLOAT_EQ(screen.lightAngle.current.y, 5.5850534f);
  // The light colour may exceed 1, so it must not be clamped to the range of a displayable colour.
  EXPECT_FLOAT_EQ(screen.lightColor.current.y, 1.0784314f);
  // An alpha of 0 makes the background transparent until a clear colour is set.
  EXPECT_FLOAT_EQ(screen.clearColor.w, 0.0f);
  EXPECT_EQ(screen.resolution.aspectWidth, 16u);
  EXPECT_EQ(screen.resolution.aspectHeight, 9u);
  // The minimum starts at the full size, so a new screen is not reduced until SetResolutionScale
  // lowers it.
  EXPECT_EQ(screen.resolution.minimumWidth, 1920u);
  const OffScreenRenderer::ScreenTexture texture = renderer_offscreen_->GetScreenTexture(4);
  EXPECT_FLOAT_EQ(texture.width, 1920.0f);
  EXPECT_EQ(texture.texture, screen.target->GetTexture());
  // A slot that is not in use and an index past the last both give an empty result, so a caller
  // can test the texture for null instead of checking the slot first.
  EXPECT_EQ(renderer_offscreen_->GetScreenTexture(3).texture, nullptr);
  EXPECT_EQ(renderer_offscreen_->GetScreenTexture(8).width, 0.0f);
  EXPECT_EQ(renderer_offscreen_->GetImpl().GetCamera(3), nullptr);
  EXPECT_EQ(renderer_offscreen_->GetImpl().GetCamera(4), &screen.camera);
  EXPECT_EQ(renderer_offscreen_->GetCameraController(12), nullptr);
}

TEST_F(OffScreenRenderTest, DrawListsTakeEachActorOncePerScreen) {
  OffScreenRenderer& off = *renderer_offscreen_;
  tenvo::chara::Actor first;
  tenvo::chara::Actor second;
  // The ids are set because some lookups go by chara id while others go by actor pointer.
  first.chrId = 17;
  second.chrId = 23;
  EXPECT_FALSE(off.AddChara(0, &first));  // not in use
  EXPECT_FALSE(off.GetImpl().AddCharaActor(0, &first, 2));
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 0);
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 1);
  EXPECT_FALSE(off.AddChara(0, nullptr));
  EXPECT_FALSE(off.GetImpl().AddCharaActor(0, nullptr, 2));
  EXPECT_FALSE(off.AddChara(8, &first));
  // The same actor may be on several screens, but a second Add to the same screen returns false.
  EXPECT_TRUE(off.AddChara(1, &first));
  EXPECT_FALSE(off.AddChara(1, &first));
  EXPECT_TRUE(off.GetImpl().AddCharaActor(0, &first, 3));
  // The variant is stored in the actor as well as in the screen, which is why a release has to
  // reset it later.
  EXPECT_EQ(first.offScreenMode[0], 3);
  EXPECT_EQ(off.GetScreen(0)->drawMode, OffScreenRenderer::kDrawModeChara);
  EXPECT_EQ(off.GetScreen(0)->variant, 3);
  // The actor is on screens 0 and 1, and the lower one is found.
  EXPECT_EQ(off.FindScreenOfChara(&first), 0);
  // The mode belongs to the screen. Screen 0 switched to the chara mode through AddCharaActor, so
  // the search in the actor mode passes it over and gives 1.
  EXPECT_EQ(off.FindScreenOfCharaInMode(&first, OffScreenRenderer::kDrawModeActor), 1);
  EXPECT_EQ(off.FindScreenOfChara(&second), -1);
  EXPECT_TRUE(off.IsCharaIdInUse(17));
  // The second actor exists but is on no screen yet, so its id does not count as in use.
  EXPECT_FALSE(off.IsCharaIdInUse(23));
  // The last Add decides the whole screen's mode and variant.
  EXPECT_TRUE(off.AddChara(0, &second));
  EXPECT_EQ(off.GetScreen(0)->drawMode, OffScreenRenderer::kDrawModeActor);
  EXPECT_EQ(off.GetScreen(0)->variant, 0);
  // The removal takes the actor off both screens at once; a screen left over would be found by the
  // next line.
  off.RemoveChara(&first);
  EXPECT_EQ(off.FindScreenOfChara(&first), -1);
}

TEST_F(OffScreenRenderTest, ReleasingACharaScreenResetsVariantsNoOtherCharaScreenShows) {
  OffScreenRenderer& off = *renderer_offscreen_;
  tenvo::chara::Actor kept;
  tenvo::chara::Actor twin;  // another actor of the same chara id
  tenvo::chara::Actor reset;
  // Two distinct actors share id 5, which shows that the check for other screens goes by chara id
  // and not by pointer.
  kept.chrId = twin.chrId = 5;
  reset.chrId = 6;
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 0);
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 1);
  ASSERT_TRUE(off.GetImpl().AddCharaActor(0, &kept, 4));
  ASSERT_TRUE(off.GetImpl().AddCharaActor(0, &reset, 4));
  ASSERT_TRUE(off.GetImpl().AddCharaActor(1, &twin, 2));
  off.ReleaseScreen(0);
  EXPECT_EQ(reset.offScreenMode[0], 4);  // only at the preparation
  off.GetImpl().PrepareScreens(renderer_);
  // Id 5 is still shown on screen 1, so this actor keeps variant 4, even though that screen shows
  // another actor with variant 2.
  EXPECT_EQ(kept.offScreenMode[0], 4);
  // No other screen shows id 6, so its variant goes back to 0.
  EXPECT_EQ(reset.offScreenMode[0], 0);
  EXPECT_FALSE(off.GetScreen(0)->InUse());
  // The draw list is emptied with the slot, so the next screen there does not inherit actors.
  EXPECT_EQ(off.GetScreen(0)->drawList.GetCount(), 0u);
}

TEST_F(OffScreenRenderTest, AnActorOfPausedScreensIsUnusedOnceThePauseWasSeen) {
  OffScreenRenderer& off = *renderer_offscreen_;
  tenvo::chara::Actor actor;
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 0);
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 1);
  // An actor on no screen counts as unused.
  EXPECT_TRUE(off.IsCharaUnused(&actor));
  ASSERT_TRUE(off.AddChara(0, &actor));
  ASSERT_TRUE(off.AddChara(1, &actor));
  off.GetImpl().PrepareScreens(renderer_);
  EXPECT_FALSE(off.IsCharaUnused(&actor));
  off.PauseScreen(0);
  off.PauseScreen(1);
  // Until the next preparation the renderer still treats the screens as active, so an actor
  // reported unused here could still be drawn.
  EXPECT_FALSE(off.IsCharaUnused(&actor));  // the renderer has not seen the pause yet
  off.GetImpl().PrepareScreens(renderer_);
  EXPECT_TRUE(off.IsCharaUnused(&actor));
  off.ResumeScreen(1);
  off.GetImpl().PrepareScreens(renderer_);
  // One active screen is enough to keep the actor in use; screen 0 is still paused.
  EXPECT_FALSE(off.IsCharaUnused(&actor));
}

TEST_F(OffScreenRenderTest, LightTweensStartAtOnceOrEaseFromTheCurrentValue) {
  OffScreenRenderer& off = *renderer_offscreen_;
  EXPECT_FALSE(off.SetLightAngle(0, 0.5f, 1.0f, 0.0f, -1));  // not in use
  ASSERT_EQ(off.CreateScreen(32, 32, kAny), 0);
  const OffScreenRenderer::Screen& screen = *off.GetScreen(0);
  ASSERT_TRUE(off.SetLightAngle(0, 0.5f, 1.0f, 2.0f, vrx::kEasingCosineInOut));
  // A duration of 0 sets the value at once, even while the two-second tween from the line above is
  // running.
  ASSERT_TRUE(off.SetLightAngle(0, 0.25f, 0.75f, 0.0f, -1));
  EXPECT_FLOAT_EQ(screen.lightAngle.current.x, 0.25f);
  EXPECT_FLOAT_EQ(screen.lightAngle.current.y, 0.75f);
  // An easing of -1 leaves the stored one as it was, here the cosine of the first call.
  EXPECT_EQ(screen.lightAngle.easing, vrx::kEasingCosineInOut);
  ASSERT_TRUE(off.SetLightAngle(0, 1.25f, 0.75f, 2.0f, vrx::kEasingLinear));
  // The new tween starts from the value reached so far, not from the target of an earlier one.
  EXPECT_FLOAT_EQ(screen.lightAngle.start.x, 0.25f);
  off.GetImpl().Update(1.0f);
  // After one of two seconds the linear tween is halfway: 0.25 + (1.25 - 0.25) * 0.5 = 0.75.
  EXPECT_NEAR(screen.lightAngle.current.x, 0.75f, 1e-5f);
  const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  // An index past the last slot is refused just like a slot not in use.
  EXPECT_FALSE(off.SetLightColor(9, red, 0.0f, -1));
  ASSERT_TRUE(off.SetLightColor(0, red, 0.0f, -1));
  EXPECT_FLOAT_EQ(screen.lightColor.current.y, 0.0f);
}

TEST_F(OffScreenRenderTest, ResolutionScaleRunsFromTheMainMinimumRatioToTheFullSize) {
  OffScreenRenderer& off = *renderer_offscreen_;
  ASSERT_EQ(off.CreateScreen(400, 200, kAny), 0);
  const OffScreenRenderer::Screen& screen = *off.GetScreen(0);
  tenvo::graphics::DynamicResolution main;
  // The main view's minimum ratio is 960 / 1920 = 0.5; it is the lower end that a scale of 0
  // stands for.
  main.baseWidth = 1920;
  main.minimumWidth = 960;
  off.SetMainResolution(&main);
  struct Case {
    float scale;
    uint32_t width;
    uint32_t height;
  };
  // The factor runs from 0.5 at scale 0 to 1 at scale 1. A scale of 0.5 gives 0.75, so 400x200
  // becomes 300x150; 2 and -1 are clamped to the two ends.
  for (const Case& c : {Case{2.0f, 400, 200}, Case{0.0f, 200, 100}, Case{0.5f, 300, 150}, Case{-1.0f, 200, 100}}) {
    off.SetResolutionScale(0, c.scale, 1.5f);
    EXPECT_EQ(screen.resolution.minimumWidth, c.width) << c.scale;
    EXPECT_EQ(screen.resolution.minimumHeight, c.height) << c.scale;
  }
  EXPECT_FLOAT_EQ(screen.resolution.frameBudget, 1.5f);
  // A main view without a full width gives no reduction.
  main.baseWidth = 0;
  // The renderer keeps the pointer and reads the main view at the call, so the change above takes
  // effect without setting it again. A width of 0 cannot serve as divisor, and the ratio falls
  // back to 1.
  off.SetResolutionScale(0, 0.0f, 1.0f);
  EXPECT_EQ(screen.resolution.minimumWidth, 400u);
  // The resolution is a local variable, while the renderer lives until TearDown, so the pointer is
  // withdrawn here.
  off.SetMainResolution(nullptr);
}

TEST_F(OffScreenRenderTest, ThePreparationWritesTheScreenSceneConstants) {
  OffScreenRenderer& off = *renderer_offscreen_;
  tenvo::chara::Actor actor;
  ASSERT_EQ(off.CreateScreen(400, 200, kAny), 0);
  ASSERT_TRUE(off.AddChara(0, &actor));
  // The render scale is what makes the size in the constants differ from the target's 400x200.
  off.SetRenderScale(0, 0.5f, 1.0f);
  const float light[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  ASSERT_TRUE(off.SetLightColor(0, light, 0.0f, -1));
  ASSERT_TRUE(off.SetLightAngle(0, 0.0f, 0.0f, 0.0f, -1));
  off.GetImpl().Update(0.0f);
  off.GetImpl().PrepareScreens(renderer_);
  const OffScreenRenderer::Screen& screen = *off.GetScreen(0);
  ASSERT_NE(screen.sceneConstants, nullptr);
  d3d::Buffer* native = static_cast<vrx::ConstantBufferDX11*>(screen.sceneConstants)->GetBuffer();
  ASSERT_EQ(native->GetStorageSize(), OffScreenRenderer::kSceneConstantBytes);
  // The buffer is read as floats, so index i below is byte offset 4 * i.
  const float* f = reinterpret_cast<const float*>(native->GetStorageData());
  float view[16];
  // The constants hold matrices transposed; the expected values go through the same helper so that
  // the elements line up.
  tenvo::graphics::StoreTransposed(screen.camera.view, view);
  float viewProjection[16];
  tenvo::graphics::StoreTransposed(screen.camera.viewProjection, viewProjection);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(f[i], view[i]) << i;
    EXPECT_FLOAT_EQ(f[64 + i], viewProjection[i]) << i;
    // Four matrices in a row from float 232, 16 floats apart, all equal the camera's view
    // projection. The last one ends at float 295.
    for (uint32_t split = 0; split < 4; ++split) EXPECT_FLOAT_EQ(f[232 + split * 16 + i], viewProjection[i]) << i;
  }
  // Floats 96 to 99 are the reduced size, 400 * 0.5 by 200 * 0.5, and its reciprocals 1/200 and
  // 1/100. Floats 100 to 102 are the light colour set above, and 104 to 106 are (1, -1, -2)
  // divided by its length, the square root of 6.
  const std::vector<std::pair<uint32_t, float>> expected = {
      {96, 200.0f},  {97, 100.0f},  {98, 0.005f},       {99, 0.01f},         {100, 0.5f},         {101, 0.25f},
      {102, 0.125f}, {104, 0.40824828f}, {105, -0.40824828f}, {106, -0.81649655f}, {116, 0.0f}, {117, 0.0f},
      {123, 0.0f},   {128, 0.0f},   {148, 0.319857f},   {183, 0.0f},         {180, -0.014617f},   {196, 0.5f},
      {197, 0.5f},   {228, -1.0f},  {229, -1.0f},       {230, -1.0f}};
  for (const auto& [index, value] : expected) EXPECT_FLOAT_EQ(f[index], value) << index;
  // The key light at elevation 0 lies along the camera's own z axis, flat.
  const vmath::Vector3 key(f[184], f[185], f[186]);
  EXPECT_NEAR(f[185], 0.0f, 1e-6f);
  EXPECT_NEAR(vmath::Length(key), 1.0f, 1e-5f);
  // The inverse of the view takes camera space to world space, so its third column is the camera's
  // z axis in the world.
  const vmath::Vector4 z = vmath::Inverse(screen.camera.view).col[2];
  // The key light has length 1 and no height. Its dot product with the flattened axis can equal
  // that axis's length only if both point the same way, so this checks the direction without
  // normalising the axis.
  EXPECT_NEAR(key.x * z.x + key.z * z.z, std::sqrt(z.x * z.x + z.z * z.z), 1e-5f);
  // Variant 0 leaves the scale constants alone.
  EXPECT_EQ(Writes(screen.scaleConstants), 0u);
}

// Both functions are static and pure, so the table needs no device. Variants 1, 3 and 5 go to the
// right with a negative light, and 5 and 6 add the bottom; 7 and 12 fall back to the left mesh and
// the positive light.
TEST(OffScreenVariantTest, VariantsPickTheEdgeMeshAndTheOcclusionLight) {
  struct Case {
    int32_t variant;
    int32_t mesh;  // -1 binary alpha; 0 left, 1 left bottom, 2 right, 3 right bottom
    float lightX;
  };
  for (const Case& c : {Case{0, -1, 0.5f}, Case{1, 2, -0.5f}, Case{2, 0, 0.5f}, Case{3, 2, -0.5f}, Case{4, 0, 0.5f},
                        Case{5, 3, -0.5f}, Case{6, 1, 0.5f}, Case{7, 0, 0.5f}, Case{12, 0, 0.5f}}) {
    EXPECT_EQ(Impl::EdgeFadeMeshOf(c.variant), c.mesh) << c.variant;
    EXPECT_FLOAT_EQ(Impl::OcclusionLightX(c.variant), c.lightX) << c.variant;
  }
}

}  // namespace
}  // namespace graphics_offscreen_renderer_test
