// The volume fog over the Direct3D 11 stand-in at quality 0: the fog boxes it writes, its fog
// constants (reset weight, near fade, the stored matrix), the clears a reset runs and the sizes of
// its injection and scattering dispatches.
#include "graphics/lighting/graphics_volume_fog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_volume_fog_test {
namespace {

namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace g = tenvo::graphics;

constexpr uint32_t kCompute = static_cast<uint32_t>(d3d::ShaderStage::Compute);

// Keeps one VolumeFog and one camera per test and reads results in two ways: values from the
// constant buffer's bytes, and passes from the device log. The log grows until ClearLog, so tests
// clear it just before the calls they want to count.
class VolumeFogTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The programs are looked up when the tables are initialised, so the tables are emptied, the
    // shader files written and the tables filled again. Without the second Initialize the fog
    // would find no programs.
    Graphics().Finalize();
    WritePrograms(dxbc::Stage::Vertex, {"post_fullscreen"});
    WritePrograms(dxbc::Stage::Pixel, {"post_volumetric_fog_combine"});
    WritePrograms(dxbc::Stage::Compute,
                  {"compute_volumefog_injection", "compute_volumefog_scatter", "compute_volumefog_clear"});
    Graphics().Initialize();
    quad_ = KeepQuad();
    ASSERT_TRUE(fog_.Initialize(quad_->buffer, 0));
    camera_.eye = vmath::Vector3(0.0f, 2.0f, 10.0f);
    // Update derives the matrices from the eye position, so it has to follow the assignment.
    camera_.Update();
    context_->ClearLog();
  }
  void TearDown() override {
    // The fog lets go of its resources while the device and the quad from the base fixture still
    // exist.
    fog_.Release();
    GraphicsFixture::TearDown();
  }

  // One scale serves both axes. An empty list passes a count of zero, so the pointer from data()
  // is not to be read in that case.
  void Update(const std::vector<const g::VolumeFogRecord*>& boxes, float scale = 1.0f) {
    fog_.UpdateConstants(renderer_, boxes.data(), static_cast<uint32_t>(boxes.size()), camera_, scale, scale);
  }
  std::vector<uint8_t> FogBytes() const {
    const uint8_t* bytes = static_cast<vrx::ConstantBufferDX11*>(fog_.GetFogConstants())->GetBuffer()->GetSubresourceData(0);
    return std::vector<uint8_t>(bytes, bytes + g::VolumeFog::kFogConstantBytes);
  }
  // The offset is in bytes, not floats: 60 is the fourth float of the fourth 16-byte row. memcpy
  // reads the value without assuming that the byte array is aligned for a float.
  float FogFloat(uint32_t offset) const {
    float value = 0.0f;
    std::memcpy(&value, FogBytes().data() + offset, sizeof value);
    return value;
  }
  int32_t FogInt(uint32_t offset) const {
    int32_t value = 0;
    std::memcpy(&value, FogBytes().data() + offset, sizeof value);
    return value;
  }
  // Each dispatch of the program in the log: its group counts and what it wrote.
  struct Dispatch {
    uint32_t groups[3];
    const d3d::Resource* written;
  };
  // Matches by the debug name of the bound compute shader and keeps log order, which the clear
  // test relies on. Only the resource in unordered access slot 0 is recorded as written.
  std::vector<Dispatch> Dispatches(const std::string& program) const {
    std::vector<Dispatch> found;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::Dispatch || entry.snapshot == nullptr) continue;
      const d3d::Shader* shader = entry.snapshot->state.stages[kCompute].shader;
      if (shader == nullptr || shader->GetDebugName() != program) continue;
      found.push_back({{entry.args[0], entry.args[1], entry.args[2]},
                       graphics_test::ResourceOf(entry.snapshot->state.computeUavs[0])});
    }
    return found;
  }
  static const d3d::Resource* Native(vrx::Texture* texture) {
    return static_cast<vrx::TextureDX11*>(texture)->GetResource();
  }
  d3d::Buffer* BoxBuffer() const { return static_cast<vrx::GPUBufferDX11*>(fog_.GetBoxBuffer())->GetObjects().buffer; }
  // Counts how often the box buffer was mapped since the log was last cleared; each comparison
  // adds 0 or 1.
  uint32_t BoxMaps() const {
    uint32_t maps = 0;
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      maps += entry.command == d3d::Command::Map && entry.objects[0] == BoxBuffer();
    }
    return maps;
  }

  Quad* quad_ = nullptr;
  g::VolumeFog fog_;
  vrx::Camera camera_;
};

TEST_F(VolumeFogTest, AtMost32BoxesReachTheBufferInOrderAndNoneLeavesItAlone) {
  // 33 records are one more than the limit, so the last must be dropped.
  std::vector<g::VolumeFogRecord> records(33);
  std::vector<const g::VolumeFogRecord*> boxes;
  for (uint32_t i = 0; i < records.size(); ++i) {
    // Values start at 1, so a slot that was never written and still holds zero cannot pass for the
    // first record.
    records[i].shaderData[0] = static_cast<float>(i + 1);
    boxes.push_back(&records[i]);
  }
  Update(boxes);
  EXPECT_EQ(FogInt(28), 32);
  const uint8_t* stored = BoxBuffer()->GetSubresourceData(0);
  for (uint32_t i = 0; i < 32; ++i) {
    float first = 0.0f;
    std::memcpy(&first, stored + i * g::VolumeFogRecord::kShaderBytes, sizeof first);
    EXPECT_EQ(first, static_cast<float>(i + 1)) << i;
  }
  context_->ClearLog();
  // With no boxes the count drops to 0 but the buffer is not even mapped, so the 32 records from
  // before stay in it.
  Update({});
  EXPECT_EQ(FogInt(28), 0);
  EXPECT_EQ(BoxMaps(), 0u);
}

TEST_F(VolumeFogTest, ConstantsCarryTheResetWeightTheNearFadeAndTheSettings) {
  fog_.nearClip = 0.5f;
  fog_.far = 100.0f;
  // A fade distance of 0 has no reciprocal, so the constant becomes 1000 instead. Below, 4 gives 1
  // / 4 = 0.25, and -1 is treated like 0.
  fog_.nearFadeDist = 0.0f;
  Update({});
  EXPECT_EQ(FogFloat(60), 1.0f);  // after the reset: the new injection entirely
  EXPECT_EQ(FogFloat(80), 1000.0f);
  EXPECT_EQ(FogFloat(8), 10.0f);
  EXPECT_EQ(FogFloat(16), 0.005f);
  EXPECT_FLOAT_EQ(FogFloat(92), 0.995f);
  EXPECT_FALSE(fog_.IsResetPending());
  fog_.nearFadeDist = 4.0f;
  Update({});
  // The reset was used up by the first Update, so the new injection now counts for only 1 / 16.
  EXPECT_EQ(FogFloat(60), 0.0625f);
  EXPECT_EQ(FogFloat(80), 0.25f);
  fog_.nearFadeDist = -1.0f;
  Update({});
  EXPECT_EQ(FogFloat(80), 1000.0f);
  // The jitter walks the Halton sequence: index 3 after three frames.
  EXPECT_EQ(fog_.GetSequenceIndex(), 3u);
  // 3 is 11 in base 2, mirrored behind the point as 0.11, which is 1/2 + 1/4 = 0.75. In base 3 it
  // is 10, mirrored as 0.01, which is 1/9.
  EXPECT_EQ(g::VolumeFog::Halton(3, 2), 0.75f);
  EXPECT_FLOAT_EQ(g::VolumeFog::Halton(3, 3), 1.0f / 9.0f);
}

TEST_F(VolumeFogTest, ANonFiniteStoredMatrixResetsAndClearsTheThreeVolumes) {
  // This first call uses up the reset left pending by Initialize, so the second one shows an
  // ordinary frame without clears.
  Update({});
  context_->ClearLog();
  Update({});
  EXPECT_TRUE(Dispatches("compute_volumefog_clear").empty());
  vmath::Matrix4 broken = vmath::Matrix4::Identity();
  // One NaN is enough to make the matrix unusable. Any blend with a NaN gives NaN again, so the
  // old contents have to be cleared too.
  broken.col[3].y = std::numeric_limits<float>::quiet_NaN();
  fog_.SetPreviousViewProjection(broken);
  context_->ClearLog();
  Update({});
  EXPECT_EQ(FogFloat(60), 1.0f);
  const std::vector<Dispatch> clears = Dispatches("compute_volumefog_clear");
  ASSERT_EQ(clears.size(), 3u);
  EXPECT_EQ(clears[0].written, Native(fog_.GetInjection(0)));
  EXPECT_EQ(clears[1].written, Native(fog_.GetInjection(1)));
  EXPECT_EQ(clears[2].written, Native(fog_.GetScattering()));
  // (ceil(96 / 32), ceil(50 / 10), 1)
  EXPECT_EQ((std::vector<uint32_t>(clears[0].groups, clears[0].groups + 3)), (std::vector<uint32_t>{3, 5, 1}));
  // The stored matrix is the camera's again: its previous view-projection, transposed, at 96.
  float stored[16];
  // Element 7 is where col[3].y lands after the transpose, the very element that was made NaN
  // above.
  std::memcpy(stored, FogBytes().data() + 96, sizeof stored);
  EXPECT_TRUE(std::isfinite(stored[7]));
}

TEST_F(VolumeFogTest, InjectionAndScatteringDispatchByTheVolumeAndTakeTurns) {
  Update({});
  context_->ClearLog();
  fog_.Inject(renderer_, nullptr, nullptr);
  fog_.Scatter(renderer_);
  const std::vector<Dispatch> injections = Dispatches("compute_volumefog_injection");
  const std::vector<Dispatch> scatters = Dispatches("compute_volumefog_scatter");
  ASSERT_EQ(injections.size(), 1u);
  ASSERT_EQ(scatters.size(), 1u);
  // The counts fit a 96 by 50 volume: 96 / 8 = 12 and 50 / 2 = 25 for the injection, 96 / 16 = 6
  // and 50 / 4 rounded up = 13 for the scattering.
  EXPECT_EQ((std::vector<uint32_t>(injections[0].groups, injections[0].groups + 3)), (std::vector<uint32_t>{12, 25, 32}));
  EXPECT_EQ((std::vector<uint32_t>(scatters[0].groups, scatters[0].groups + 3)), (std::vector<uint32_t>{6, 13, 1}));
  EXPECT_EQ(injections[0].written, Native(fog_.GetInjection(0)));
  EXPECT_EQ(scatters[0].written, Native(fog_.GetScattering()));
  // The index has moved on after one round, so the next injection writes volume 1 and leaves
  // volume 0 as it is.
  EXPECT_EQ(fog_.GetCurrentInjection(), 1u);
  // At half scale the injection covers the scaled part plus two texels.
  Update({}, 0.5f);
  context_->ClearLog();
  fog_.Inject(renderer_, nullptr, nullptr);
  const std::vector<Dispatch> half = Dispatches("compute_volumefog_injection");
  ASSERT_EQ(half.size(), 1u);
  EXPECT_EQ(half[0].written, Native(fog_.GetInjection(1)));
  // 96 * 0.5 + 2 = 50 texels need 7 groups of 8, and 50 * 0.5 + 2 = 27 need 14 groups of 2. The
  // depth is not scaled.
  EXPECT_EQ((std::vector<uint32_t>(half[0].groups, half[0].groups + 3)), (std::vector<uint32_t>{7, 14, 32}));

  // Off, the scattering volume is cleared once until the next scatter.
  fog_.Scatter(renderer_);
  context_->ClearLog();
  // The second call finds the volume already cleared and dispatches nothing. The scatter before
  // them is what makes the first one necessary again.
  fog_.ClearScatteringOnce(renderer_);
  fog_.ClearScatteringOnce(renderer_);
  EXPECT_EQ(Dispatches("compute_volumefog_clear").size(), 1u);
}

}  // namespace
}  // namespace graphics_volume_fog_test
