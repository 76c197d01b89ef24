/*
 * Checks which shaders, textures and meshes the graphics manager holds after start-up, how it
 * lends out render targets and how it limits the render size. The shader tests write small program
 * files first, since Initialize loads by name what is on disk and leaves null for the rest. The
 * pool tests work without Initialize: a request takes a free matching entry or makes one. An entry
 * is free again once its inUse flag is cleared, singly or for the whole pool by
 * ResetRenderTargetUse, while ReleaseRenderTargets drops the entries themselves. TearDown
 * finalizes the manager in every case, so Finalize must accept a second call or one without
 * Initialize.
 */
#include "graphics/graphics_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/graphics/mesh.h"
#include "core/graphics/render_resource.h"
#include "support/output_capture.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace graphics_manager_test {
namespace {

using tenvo::graphics::Manager;
using tenvo::graphics::PooledRenderTarget;

class GraphicsManagerTest : public resource_test::ResourceFixture {
 protected:
  void TearDown() override {
    // The manager's resources have to go before the base fixture takes down what they were made
    // with.
    manager_.Finalize();
    ResourceFixture::TearDown();
  }

  // Writes a minimal program under the path the manager builds from its name. Only a vertex
  // program gets inputs, a position of three floats and a texture coordinate of two.
  static void WriteShader(const std::string& name, tools::dxbc::Stage stage) {
    tools::dxbc::ShaderDescription description;
    description.name = name;
    description.stage = stage;
    if (stage == tools::dxbc::Stage::Vertex) {
      description.inputs = {{"POSITION", 0, tools::dxbc::ComponentType::Float, 3, 0, 0},
                            {"TEXCOORD", 0, tools::dxbc::ComponentType::Float, 2, 1, 0}};
    }
    WriteFile("asset/dx11/shader/" + name + ".fxo", tools::dxbc::WriteContainer(description));
  }

  Manager manager_;
};

TEST_F(GraphicsManagerTest, TheShaderTablesHoldEachProgramAtItsIndexAndNullWhereTheFileIsMissing) {
  WriteShader("post_fullscreen", tools::dxbc::Stage::Vertex);
  WriteShader("particle_fog_v", tools::dxbc::Stage::Vertex);
  WriteShader("post_binary_alpha", tools::dxbc::Stage::Pixel);
  WriteShader("occlusion_query", tools::dxbc::Stage::Compute);
  WriteFile("asset/dx11/image/smaa_area.dds", TextureBytes(4, 4));
  // The capture has to exist before Initialize, because the reports about missing files are
  // written during that call.
  test::OutputCapture output;
  manager_.Initialize();

  // Entries are found by fixed index, so a missing file must leave a null at its own place and not
  // move later programs forward: vertex index 1 is null while 0 and 2 are filled.
  EXPECT_NE(manager_.vertexShaders[0], nullptr);
  EXPECT_NE(manager_.vertexShaders[2], nullptr);
  EXPECT_EQ(manager_.vertexShaders[1], nullptr);
  EXPECT_NE(manager_.pixelShaders[62], nullptr);
  EXPECT_EQ(manager_.pixelShaders[0], nullptr);
  EXPECT_NE(manager_.computeShaders[24], nullptr);
  EXPECT_EQ(manager_.computeShaders[0], nullptr);
  EXPECT_NE(manager_.smaaAreaTexture, nullptr);
  EXPECT_EQ(manager_.smaaSearchTexture, nullptr);
  // The missing files are reported by the cache, and start-up went on to the last program.
  EXPECT_NE(output.Debugger().find("asset/dx11/shader/post_copy.fxo"), std::string::npos);

  // Every name is distinct, so no two indices share a program.
  std::set<std::string> names;
  for (const char* name : Manager::kVertexShaderNames) names.insert(name);
  for (const char* name : Manager::kPixelShaderNames) names.insert(name);
  for (const char* name : Manager::kComputeShaderNames) names.insert(name);
  // A set drops duplicates, so its size reaches the sum of the three counts only if no name occurs
  // twice, within one table or across two.
  EXPECT_EQ(names.size(), Manager::kVertexShaderCount + Manager::kPixelShaderCount + Manager::kComputeShaderCount);

  // Finalize hands every program back to the cache and empties the tables.
  manager_.Finalize();
  EXPECT_EQ(manager_.vertexShaders[0], nullptr);
  EXPECT_EQ(manager_.pixelShaders[62], nullptr);
  EXPECT_EQ(manager_.smaaAreaTexture, nullptr);
  EXPECT_EQ(manager_.unitQuad, nullptr);
}

TEST_F(GraphicsManagerTest, OnlyTheParticleFogVertexProgramTakesSeparateStreams) {
  struct Case {
    const char* name;
    bool separate;
  };
  for (const Case& c : {Case{"particle_fog_v", true}, Case{"post_smaa_final_v", false}}) {
    SCOPED_TRACE(c.name);
    WriteShader(c.name, tools::dxbc::Stage::Vertex);
    // The device keeps a single flag, so it can speak for only one program at a time. Each case
    // therefore uses a manager of its own and finalizes it before the next begins.
    Manager manager;
    test::OutputCapture quiet;
    manager.Initialize();
    EXPECT_EQ(device_.vertexSeparateStreams, c.separate);
    manager.Finalize();
  }
}

TEST_F(GraphicsManagerTest, TheUnitQuadSpansHalfAUnitEachWayInTheXYPlane) {
  test::OutputCapture quiet;
  manager_.Initialize();
  ASSERT_NE(manager_.unitQuad, nullptr);
  const vrx::BoundingBox& bounds = manager_.unitQuad->GetBounds();
  EXPECT_FLOAT_EQ(bounds.minimum.x, -0.5f);
  EXPECT_FLOAT_EQ(bounds.maximum.x, 0.5f);
  EXPECT_FLOAT_EQ(bounds.minimum.y, -0.5f);
  EXPECT_FLOAT_EQ(bounds.maximum.y, 0.5f);
  EXPECT_FLOAT_EQ(bounds.minimum.z, 0.0f);
  EXPECT_FLOAT_EQ(bounds.maximum.z, 0.0f);
}

TEST_F(GraphicsManagerTest, ThePoolHandsOutAFreeMatchingEntryAndMakesANewOneOtherwise) {
  PooledRenderTarget* first = manager_.AcquireRenderTarget(8, 640, 360, false);
  // The first entry is still in use, so an identical request cannot share it and has to get
  // another.
  PooledRenderTarget* second = manager_.AcquireRenderTarget(8, 640, 360, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_NE(first->target, nullptr);
  EXPECT_TRUE(first->inUse);
  const vrx::TextureDesc& desc = first->target->GetTexture()->GetDesc();
  EXPECT_EQ(desc.width, 640u);
  EXPECT_EQ(desc.height, 360u);
  // The pool takes its own format number, and 8 stands for this texture format.
  EXPECT_EQ(desc.format, vrx::RenderDataFormat::R8G8B8A8_UNORM);

  first->inUse = false;
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), first);

  // A request that differs in one value makes a new entry.
  struct Case {
    int32_t format, width, height;
    bool depth;
  };
  // Each case changes exactly one of depth, format, width and height, so a pool that forgot to
  // compare one of them would hand back an entry it should not.
  for (const Case& c : {Case{8, 640, 360, true}, Case{12, 640, 360, false}, Case{8, 641, 360, false},
                        Case{8, 640, 361, false}}) {
    PooledRenderTarget* other = manager_.AcquireRenderTarget(c.format, c.width, c.height, c.depth);
    EXPECT_NE(other, first);
    EXPECT_NE(other, second);
    EXPECT_EQ(other->depth, c.depth);
  }
  // Two entries from the identical requests and four from the cases make six; the reuse of the
  // first entry added none.
  EXPECT_EQ(manager_.GetPooledCount(), 6u);

  // After the frame every entry is free; the same requests take the same entries.
  manager_.ResetRenderTargetUse();
  // The search takes the first free match in the order the entries were made, so repeating the
  // requests in the same order gives the same pointers each frame.
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), first);
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), second);
  EXPECT_EQ(manager_.GetPooledCount(), 6u);

  // An entry made with the second flag is never handed out.
  manager_.ResetRenderTargetUse();
  // The first entry is free and matches in format, size and depth, so the flag alone makes the
  // search pass over it to the second.
  first->secondFlag = true;
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), second);
  first->secondFlag = false;
}

TEST_F(GraphicsManagerTest, ReleasingThePoolMakesTheNextRequestCreateANewTarget) {
  PooledRenderTarget* first = manager_.AcquireRenderTarget(17, 128, 128, false);
  vrx::RenderTarget* target = first->target;
  ASSERT_NE(target, nullptr);
  // From here on first and target point to things the pool has dropped and must not be read. The
  // new target is not compared with the old address either, since the allocator may hand that
  // address out again.
  manager_.ReleaseRenderTargets();
  EXPECT_EQ(manager_.GetPooledCount(), 0u);
  PooledRenderTarget* again = manager_.AcquireRenderTarget(17, 128, 128, false);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->target, nullptr);
  EXPECT_EQ(manager_.GetPooledCount(), 1u);
}

TEST_F(GraphicsManagerTest, TheRenderSizeIsClampedTo1920By1080) {
  struct Case {
    uint32_t width, height, expectedWidth, expectedHeight;
  };
  // Each side is limited by itself and the aspect ratio is not kept: 3840 by 1000 becomes 1920 by
  // 1000. The largest uint32_t checks that the comparison is unsigned; as a signed value it would
  // be -1 and slip under the limit.
  for (const Case& c : {Case{2560, 1440, 1920, 1080}, Case{1280, 720, 1280, 720}, Case{3840, 1000, 1920, 1000},
                        Case{0xFFFFFFFFu, 1080, 1920, 1080}}) {
    manager_.SetRenderSize(c.width, c.height);
    EXPECT_EQ(manager_.GetRenderWidth(), c.expectedWidth);
    EXPECT_EQ(manager_.GetRenderHeight(), c.expectedHeight);
  }
}

}  // namespace
}  // namespace graphics_manager_test
