/*
 * Exercises the graphics manager through its public tables and calls: the shader programs and
 * textures that Initialize loads by name, the unit quad, the factories it installs for model
 * loading, the render target pool and the render size. A test first writes the asset files it
 * wants found, then calls Initialize, which looks them up, and reads the results from the tables;
 * a file that was not written leaves a null entry. The pool and the render size need no
 * Initialize, so their tests call the manager directly. Finalize undoes all of it and runs again
 * at tear-down.
 */
#include "graphics/manager/graphics_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "chara/model/chara_model_extra_info.h"
#include "platform/d3d11/d3d11_environment.h"
#include "support/output_capture.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace graphics_manager_test {
namespace {

using tenvo::graphics::Manager;
using tenvo::graphics::PooledRenderTarget;

class GraphicsManagerTest : public resource_test::ResourceFixture {
 protected:
  // The manager is finalized while the fixture it borrows its cache from is still up, so the
  // programs have somewhere to go back to. Finalize has to bear being called twice, since some
  // tests have already called it, and being called on a manager that was never initialized, as in
  // most of the pool tests.
  void TearDown() override {
    manager_.Finalize();
    ResourceFixture::TearDown();
  }

  // Puts a program where Initialize looks for it: the name "post_fullscreen" becomes
  // asset/dx11/shader/post_fullscreen.fxo. The stage has to fit the table that lists the name.
  static void WriteShader(const std::string& name, tools::dxbc::Stage stage) {
    tools::dxbc::ShaderDescription description;
    description.name = name;
    description.stage = stage;
    if (stage == tools::dxbc::Stage::Vertex) {
      // Two inputs, three floats and two floats, give a vertex program an input layout of exactly
      // two elements, which the separate-streams test counts on. The other stages are written
      // without inputs.
      description.inputs = {{"POSITION", 0, tools::dxbc::ComponentType::Float, 3, 0, 0},
                            {"TEXCOORD", 0, tools::dxbc::ComponentType::Float, 2, 1, 0}};
    }
    WriteFile("asset/dx11/shader/" + name + ".fxo", tools::dxbc::WriteContainer(description));
  }

  Manager manager_;
};

// Four programs and one of the two textures are written and the others are left out, so a single
// Initialize covers both found and missing files.
TEST_F(GraphicsManagerTest, TheShaderTablesHoldEachProgramAtItsIndexAndNullWhereTheFileIsMissing) {
  WriteShader("post_fullscreen", tools::dxbc::Stage::Vertex);
  WriteShader("particle_fog_v", tools::dxbc::Stage::Vertex);
  WriteShader("post_binary_alpha", tools::dxbc::Stage::Pixel);
  WriteShader("occlusion_query", tools::dxbc::Stage::Compute);
  WriteFile("asset/dx11/image/smaa_area.dds", TextureBytes(4, 4));
  // The capture has to be in place before Initialize, because the messages about missing files
  // come out during that call.
  test::OutputCapture output;
  manager_.Initialize();

  // The indices are fixed positions in the name lists. Vertex entry 1 stays null between the
  // loaded entries 0 and 2, which shows that a missing file leaves a gap and does not move later
  // programs down.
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
  // The three lists go into one set, so a name that occurs in two stages also makes the set
  // smaller than the sum of the counts. That matters because programs of all stages share one
  // directory and one file ending.
  for (const char* name : Manager::kVertexShaderNames) names.insert(name);
  for (const char* name : Manager::kPixelShaderNames) names.insert(name);
  for (const char* name : Manager::kComputeShaderNames) names.insert(name);
  EXPECT_EQ(names.size(), Manager::kVertexShaderCount + Manager::kPixelShaderCount + Manager::kComputeShaderCount);

  // Finalize hands every program back to the cache and empties the tables.
  manager_.Finalize();
  EXPECT_EQ(manager_.vertexShaders[0], nullptr);
  EXPECT_EQ(manager_.pixelShaders[62], nullptr);
  EXPECT_EQ(manager_.smaaAreaTexture, nullptr);
  EXPECT_EQ(manager_.unitQuad, nullptr);
}

// Each case uses a manager of its own, because the stream setting is seen on the device after an
// Initialize and the two programs need opposite values.
TEST_F(GraphicsManagerTest, OnlyTheParticleFogVertexProgramTakesSeparateStreams) {
  struct Case {
    const char* name;
    bool separate;
  };
  for (const Case& c : {Case{"particle_fog_v", true}, Case{"post_smaa_final_v", false}}) {
    SCOPED_TRACE(c.name);
    WriteShader(c.name, tools::dxbc::Stage::Vertex);
    Manager manager;
    test::OutputCapture quiet;
    manager.Initialize();
    EXPECT_EQ(device_.vertexSeparateStreams, c.separate);
    // Separate streams: each element (position, texture coordinate) in a vertex-buffer slot of its
    // own; otherwise both in slot 0.
    const uint32_t index = c.separate ? 2 : 6;
    // Entry 2 is particle_fog_v and entry 6 is post_smaa_final_v; moving either name in the vertex
    // list breaks this lookup. The table holds base pointers, and the cast reaches the input
    // layout, which belongs to the DX11 type.
    const auto* shader = static_cast<const vrx::VertexShaderDX11*>(manager.vertexShaders[index]);
    ASSERT_NE(shader, nullptr);
    const plat::d3d11::InputLayout* layout = shader->GetInputLayout(0);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetElementCount(), 2u);
    EXPECT_EQ(layout->GetElement(0).inputSlot, 0u);
    EXPECT_EQ(layout->GetElement(1).inputSlot, c.separate ? 1u : 0u);
    // TearDown only knows manager_, so the local manager must be finalized here, before the next
    // case starts another one.
    manager.Finalize();
  }
}

// The quad needs no asset file: Initialize builds it even though every shader is missing. Its
// depth range is 0 to 0, so it is flat, with sides of length 1 around the origin.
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

// An entry is matched on format, width, height and the depth flag together. The caller gets it
// marked as in use and returns it by clearing inUse; there is no release call for a single entry.
TEST_F(GraphicsManagerTest, ThePoolHandsOutAFreeMatchingEntryAndMakesANewOneOtherwise) {
  PooledRenderTarget* first = manager_.AcquireRenderTarget(8, 640, 360, false);
  PooledRenderTarget* second = manager_.AcquireRenderTarget(8, 640, 360, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_NE(first->target, nullptr);
  EXPECT_TRUE(first->inUse);
  // Checks that the request reached the texture itself and not just the pool's entry, and that
  // format number 8 stands for R8G8B8A8_UNORM.
  const vrx::TextureDesc& desc = first->target->GetTexture()->GetDesc();
  EXPECT_EQ(desc.width, 640u);
  EXPECT_EQ(desc.height, 360u);
  EXPECT_EQ(desc.format, vrx::RenderDataFormat::R8G8B8A8_UNORM);

  // Only the first entry is freed here. The second is still in use, so the request can be met
  // without a new entry only by the first.
  first->inUse = false;
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), first);

  // A request that differs in one value makes a new entry, even while the near match is free.
  PooledRenderTarget* colour = manager_.AcquireRenderTarget(12, 640, 360, false);
  ASSERT_NE(colour, nullptr);
  // With the colour entry free, the depth flag is the only thing that keeps the next request from
  // taking it.
  colour->inUse = false;
  PooledRenderTarget* depth = manager_.AcquireRenderTarget(12, 640, 360, true);
  ASSERT_NE(depth, nullptr);
  EXPECT_NE(depth, colour);
  EXPECT_TRUE(depth->depth);
  struct Case {
    int32_t format, width, height;
  };
  for (const Case& c : {Case{8, 641, 360}, Case{8, 640, 361}}) {
    PooledRenderTarget* other = manager_.AcquireRenderTarget(c.format, c.width, c.height, false);
    EXPECT_NE(other, first);
    EXPECT_NE(other, second);
  }
  // The six are first, second, colour, depth and one for each of the two odd sizes. Taking the
  // first entry again added none.
  EXPECT_EQ(manager_.GetPooledCount(), 6u);

  // After the frame every entry is free; the same requests take the same entries.
  manager_.ResetRenderTargetUse();
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), first);
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), second);
  EXPECT_EQ(manager_.GetPooledCount(), 6u);

  // An entry made with the second flag is never handed out.
  manager_.ResetRenderTargetUse();
  first->secondFlag = true;
  // Both entries are free after the reset. The request passes over the flagged one and takes the
  // second, without making a third of this kind.
  EXPECT_EQ(manager_.AcquireRenderTarget(8, 640, 360, false), second);
  first->secondFlag = false;
}

// Requests of many kinds, more than the pool's index has buckets, each get the first free entry
// of their own kind in the order the entries were made, whatever the order of the requests; a
// pool emptied by Finalize or ReleaseRenderTargets makes its entries anew.
TEST_F(GraphicsManagerTest, ManyKindsOfRequestEachFindTheFirstFreeEntryOfTheirKind) {
  struct Kind {
    int32_t format, width, height;
    bool depth;
  };
  std::vector<Kind> kinds;
  // Colour formats 8 and 10, and 12 with and without depth.
  const int32_t formats[3] = {8, 10, 12};
  // Makes 150 different kinds. A width is shared by two neighbours only, and those differ in
  // format: k = 0 gives format 8 at 4 x 4, k = 1 gives format 10 at 4 x 5. Depth is asked for
  // where k % 6 is 2, which always falls on format 12; k = 2 is 12 with depth and k = 5 is 12
  // without.
  for (int32_t k = 0; k < 150; ++k) kinds.push_back({formats[k % 3], 4 + k / 2, 4 + k % 5, k % 6 == 2});
  const auto acquire = [&](const Kind& kind) {
    return manager_.AcquireRenderTarget(kind.format, kind.width, kind.height, kind.depth);
  };
  std::vector<PooledRenderTarget*> firsts;
  std::vector<PooledRenderTarget*> seconds;
  for (const Kind& kind : kinds) firsts.push_back(acquire(kind));
  // Nothing has been freed since the first round, so each kind must get a second entry, which
  // makes 300 in all.
  for (const Kind& kind : kinds) seconds.push_back(acquire(kind));
  std::set<PooledRenderTarget*> distinct(firsts.begin(), firsts.end());
  distinct.insert(seconds.begin(), seconds.end());
  EXPECT_EQ(distinct.size(), 2 * kinds.size());
  // A failed request would put null into the set, where it could pass for one of the distinct
  // entries.
  EXPECT_EQ(distinct.count(nullptr), 0u);
  EXPECT_EQ(manager_.GetPooledCount(), 2 * kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(firsts[i]->width, kinds[i].width);
    EXPECT_EQ(firsts[i]->depth, kinds[i].depth);
  }

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    manager_.ResetRenderTargetUse();
    // Backwards the second time: a kind's first request still takes its first entry.
    for (size_t n = 0; n < kinds.size(); ++n) {
      // In the second pass n = 0 gives kind 149 and n = 149 gives kind 0.
      const size_t i = pass == 0 ? n : kinds.size() - 1 - n;
      // The first request marks the older entry as used, so the one that follows finds the
      // younger. Swapping these two lines would fail.
      EXPECT_EQ(acquire(kinds[i]), firsts[i]) << i;
      EXPECT_EQ(acquire(kinds[i]), seconds[i]) << i;
    }
    EXPECT_EQ(manager_.GetPooledCount(), 2 * kinds.size());
  }

  // From here on the pointers in firsts and seconds are stale and must not be followed.
  manager_.Finalize();
  EXPECT_EQ(manager_.GetPooledCount(), 0u);
  PooledRenderTarget* made = acquire(kinds[0]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(manager_.GetPooledCount(), 1u);
  manager_.ReleaseRenderTargets();
  made = acquire(kinds[1]);
  ASSERT_NE(made, nullptr);
  // A count of 1, not 2, shows that the entry made for kinds[0] went with the release.
  EXPECT_EQ(manager_.GetPooledCount(), 1u);
}

TEST_F(GraphicsManagerTest, ReleasingThePoolMakesTheNextRequestCreateANewTarget) {
  PooledRenderTarget* first = manager_.AcquireRenderTarget(17, 128, 128, false);
  vrx::RenderTarget* target = first->target;
  ASSERT_NE(target, nullptr);
  manager_.ReleaseRenderTargets();
  EXPECT_EQ(manager_.GetPooledCount(), 0u);
  PooledRenderTarget* again = manager_.AcquireRenderTarget(17, 128, 128, false);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->target, nullptr);
  // The count fell to 0 above, so this entry was made after the release. Comparing addresses would
  // prove nothing, since a new object may take the place of a freed one.
  EXPECT_EQ(manager_.GetPooledCount(), 1u);
}

TEST_F(GraphicsManagerTest, ATargetTheDeviceCannotMakeIsNotPooled) {
  // Makes the device refuse a texture once; the later request succeeds without anything being
  // switched back.
  plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::CreateTexture2D);
  // The log is compared as a whole below, so it must hold nothing but what the failed request
  // writes.
  capture_.Clear();
  EXPECT_EQ(manager_.AcquireRenderTarget(3, 320, 180, false), nullptr);
  // A failed target must not leave an entry behind, or the next request of this kind would be
  // handed one without a target.
  EXPECT_EQ(manager_.GetPooledCount(), 0u);
  EXPECT_EQ(Logged(), "render target pool: format 3, 320 x 180 could not be made\n");

  // The next request of the same kind makes a working target.
  PooledRenderTarget* entry = manager_.AcquireRenderTarget(3, 320, 180, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->target, nullptr);
  EXPECT_EQ(manager_.GetPooledCount(), 1u);
}

TEST_F(GraphicsManagerTest, ModelsLoadedAfterInitializeGetTheGamesMaterialsPartsAndExtraInfo) {
  WriteModel("door");
  std::string error;
  const std::vector<uint8_t> info = tools::model::WriteModelInfoWithExtra(tools::model::DoorTypeForm::Present, 3, &error);
  ASSERT_FALSE(info.empty()) << error;
  WriteFile("asset/common/model_info/door.mi", info);
  test::OutputCapture quiet;
  // Initialize has to come before LoadModel: it installs the factories, and these decide which
  // material and part types a loaded model gets.
  manager_.Initialize();
  vrx::Model* model = cache_->LoadModel("door", 0);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->GetMaterials().GetCount(), 1u);
  EXPECT_NE(dynamic_cast<tenvo::graphics::ModelMaterial*>(model->GetMaterials()[0]), nullptr);
  const auto* extra = dynamic_cast<const tenvo::ModelExtraInfo*>(model->GetModelInfo().extra);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->door_type, 3);
  // A copy takes the door type; a new block starts at 0.
  std::unique_ptr<vrx::ModelInfo::ExtraInfo> copy(tenvo::ModelExtraInfo::Create(extra));
  EXPECT_TRUE(copy->Equals(*extra));
  // Create passes ownership to the caller, so both blocks are held in unique pointers.
  std::unique_ptr<vrx::ModelInfo::ExtraInfo> fresh(tenvo::ModelExtraInfo::Create(nullptr));
  EXPECT_EQ(static_cast<tenvo::ModelExtraInfo*>(fresh.get())->door_type, 0);
  // A block without "door_type", or with one that is not a number, reads door type 0.
  for (tools::model::DoorTypeForm form : {tools::model::DoorTypeForm::Absent, tools::model::DoorTypeForm::WrongType}) {
    SCOPED_TRACE(tools::model::DoorTypeFormName(form));
    const std::string name = tools::model::DoorTypeFormName(form);
    WriteModel(name);
    // The writer is given 5, so a 0 read back is the default and not the written value. It also
    // differs from the 3 of the first model, which is why Equals must fail.
    WriteFile("asset/common/model_info/" + name + ".mi", tools::model::WriteModelInfoWithExtra(form, 5));
    vrx::Model* other = cache_->LoadModel(name.c_str(), 0);
    ASSERT_NE(other, nullptr);
    const auto* read = dynamic_cast<const tenvo::ModelExtraInfo*>(other->GetModelInfo().extra);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->door_type, 0);
    EXPECT_FALSE(read->Equals(*extra));
    cache_->Release(other);
  }
  {
    // The instance refers to the model, so it lives in a scope of its own that ends before the
    // model is released.
    vrx::ModelInstance instance(model, 0);
    ASSERT_EQ(instance.GetMeshInstances().GetCount(), 1u);
    const vrx::MeshInstance* mesh = instance.GetMeshInstances()[0];
    ASSERT_EQ(mesh->GetPartInstances().GetCount(), 1u);
    EXPECT_NE(dynamic_cast<tenvo::graphics::MeshPartInstance*>(mesh->GetPartInstances()[0]), nullptr);
    // The value -1 comes from the game's own mesh instance set-up, so it shows that the installed
    // factory made the mesh instance as well as its part.
    EXPECT_EQ(mesh->shadingA.x, -1.0f);
  }
  cache_->Release(model);

  manager_.Finalize();
  // No factory may stay installed, or models loaded later would still be built through a manager
  // that is gone.
  EXPECT_EQ(vrx::MeshInstanceFactory::GetInstalled(), nullptr);
  EXPECT_EQ(vrx::ModelMaterialFactory::GetInstalled(), nullptr);
}

TEST_F(GraphicsManagerTest, ProgramsAskedForInsideTheRenderWindowAreRefused) {
  // The file exists, so the null entry below can only come from the refusal.
  WriteShader("post_fullscreen", tools::dxbc::Stage::Vertex);
  cache_->SetRenderWindow(true);
  capture_.Clear();
  manager_.Initialize();
  // The window is closed again before the checks, so the tear-down runs outside it.
  cache_->SetRenderWindow(false);
  EXPECT_EQ(manager_.vertexShaders[0], nullptr);
  EXPECT_NE(Logged().find("ResourceCache: 描画スレッドからの呼び出し禁止区間です\n"), std::string::npos);
}

// Each side is clamped by itself and the aspect ratio is not kept: 3840 x 1000 becomes 1920 x
// 1000. The width 0xFFFFFFFF must be compared as unsigned; as a signed value it would be -1 and
// slip under the limit.
TEST_F(GraphicsManagerTest, TheRenderSizeIsClampedTo1920By1080) {
  struct Case {
    uint32_t width, height, expectedWidth, expectedHeight;
  };
  for (const Case& c : {Case{2560, 1440, 1920, 1080}, Case{1280, 720, 1280, 720}, Case{3840, 1000, 1920, 1000},
                        Case{0xFFFFFFFFu, 1080, 1920, 1080}}) {
    manager_.SetRenderSize(c.width, c.height);
    EXPECT_EQ(manager_.GetRenderWidth(), c.expectedWidth);
    EXPECT_EQ(manager_.GetRenderHeight(), c.expectedHeight);
  }
}

}  // namespace
}  // namespace graphics_manager_test
