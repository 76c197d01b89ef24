// The game's mesh instances and part instances: the draw passes and flags each material kind
// chooses, the shading vectors they start with, and what Draw adds for water, fur and culling.
#include "graphics/visibility/graphics_mesh_instance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/render_device.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "tenvo/support/graphics/graphics_draw_log.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"

namespace graphics_mesh_instance_test {
namespace {

using tenvo::graphics::MeshPartInstance;
namespace d3d = plat::d3d11;
namespace dxbc = mesh_test::dxbc;
namespace mdl = mesh_test::mdl;

// Turns pass numbers into a mask: Passes({4, 6}) is 0x10 | 0x40 = 0x50. A number must be below 32,
// because shifting a 32-bit value further is undefined.
constexpr uint32_t Passes(std::initializer_list<uint32_t> passes) {
  uint32_t mask = 0;
  for (uint32_t pass : passes) mask |= 1u << pass;
  return mask;
}

// Builds real model instances through the game's factories, so the tests see the part instances a
// loaded model would get. Tests that draw start from Drawable; the others need no shaders and use
// a plain record.
class MeshPartInstanceTest : public graphics_test::GraphicsFixture {
 protected:
  // A model of one mesh with one part over a game material made from `record`, and an instance
  // of it; the part instance of that instance.
  MeshPartInstance* Instantiate(const mdl::MaterialRecord& record) {
    auto* model = Keep(new vrx::Model("model"));
    EXPECT_TRUE(model->AddMaterial(SetUpMaterial(record)));
    mdl::MeshRecord mesh;
    mdl::PartRecord part;
    // Four vertices, all at the origin. The tests look at state and draw commands and not at
    // pixels, so the positions do not matter.
    std::vector<float> positions(12, 0.0f);
    // Six indices of two bytes make two triangles. The culling test relies on this count, both for
    // GetTriangleCount and for the size of its dispatch.
    part.streams = {{vrx::kStreamPosition, 12, mdl::FloatBytes(positions)},
                    {vrx::kStreamIndices, 2, mdl::IndexBytes({0, 1, 2, 2, 1, 3}, 2)}};
    mesh.parts = {part};
    auto* made = new vrx::Mesh;
    EXPECT_EQ(ReadMesh(made, mdl::WriteMesh(mesh, 1), 1, model), 0);
    EXPECT_TRUE(model->AddMesh(made));
    vrx::ModelInstance* instance = Keep(new vrx::ModelInstance(model, 0));
    vrx::MeshPartInstance* partInstance = instance->GetMeshInstances()[0]->GetPartInstances()[0];
    // The cast gives null if the part was made by anything but the game's factory. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value, so callers may
    // still receive null.
    auto* game = dynamic_cast<MeshPartInstance*>(partInstance);
    EXPECT_NE(game, nullptr);
    return game;
  }

  // A record whose shader variants exist, so that its parts draw.
  static mdl::MaterialRecord Drawable(const std::string& kind) {
    WriteVariant("part_fx", "COMPILE_VS", mesh_test::VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("part_fx", "COMPILE_PS", mesh_test::ShaderOf(dxbc::Stage::Pixel));
    mdl::MaterialRecord record = Record(kind);
    record.shader = "part_fx";
    // Turns the no-shaders bit off, so that the two variants written above are used.
    record.flags2 = 0;
    return record;
  }

  // Record values are floats, so the integer's bits are carried inside one. The value 8 is stored
  // as the bit pattern 8 and not as 8.0.
  static mdl::ParamRecord IntRecord(const std::string& name, int32_t value) {
    return {name, 0, {std::bit_cast<float>(value)}};
  }
};

// Checks what set-up leaves in the part's material instance: the pass mask, the sorting flag and
// the blend mode, which can differ from the record's.
TEST_F(MeshPartInstanceTest, EachKindChoosesItsPassesAndFlags) {
  const uint32_t kShadow = vrx::MaterialRenderState::kCastsShadows;
  struct Case {
    const char* label;
    const char* kind;
    uint32_t blend;
    uint32_t renderFlags;
    std::vector<std::string> switches;
    float postTransparent;  // 0: no such parameter
    uint32_t passes;
    bool sortedTransparent;
    uint32_t blendAfter;
  };
  // Blend mode 0 leads to pass 0 and others to pass 1 unless a switch or parameter says otherwise.
  // For a map, reflection adds pass 5 only together with the pre-pass, while "prop" gets it
  // without. Blended water goes from mode 3 to 1, but keeps 3 with refraction. Shadow-only leaves
  // pass 2 alone, whatever the blend mode. The sorting flag is expected exactly in the rows with
  // pass 6 or 7.
  const Case cases[] = {
      {"map pre-transparent, pre-pass", "map", 0, 0, {"SWITCH_PRE_TRANSPARENT", "SWITCH_ZPREPASS"}, 0, Passes({4, 6}),
       true, 0},
      {"map reflective, pre-pass", "map", 0, 0, {"SWITCH_SSR", "SWITCH_ZPREPASS"}, 0, Passes({4, 5}), false, 0},
      {"map reflective, opaque", "map", 0, 0, {"SWITCH_SSR"}, 0, Passes({0}), false, 0},
      {"map blended, post-transparent", "map", 1, 0, {}, 1.0f, Passes({7}), true, 1},
      {"map blended unlit, post-transparent", "map", 1, 0, {"SWITCH_NOLIGHT"}, 1.0f, Passes({1}), false, 1},
      {"map plant growth", "map", 0, kShadow, {"SWITCH_PLANTGROW"}, 0, Passes({2}), false, 0},
      {"water opaque", "water", 0, 0, {}, 0, Passes({0, 6}), true, 0},
      {"water opaque, refraction", "water", 0, 0, {"SWITCH_REFRACTION"}, 0, Passes({6}), true, 0},
      {"water blended", "water", 3, 0, {}, 0, Passes({1}), false, 1},
      {"water blended, refraction", "water", 3, 0, {"SWITCH_REFRACTION"}, 0, Passes({1}), false, 3},
      {"monster opaque, post-transparent", "monster", 0, 0, {}, 1.0f, Passes({0, 7}), true, 0},
      {"monster, post-transparent zero", "monster", 0, 0, {}, -0.0f, Passes({0}), false, 0},
      {"monster shadow only", "monster", 0, 0, {"SWITCH_SHADOWONLY"}, 0, Passes({2}), false, 0},
      {"map shadow only, blended", "map", 1, kShadow, {"SWITCH_SHADOWONLY"}, 0, Passes({2}), false, 1},
      {"other kind reflective", "prop", 1, 0, {"SWITCH_SSR"}, 0, Passes({1, 5}), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mdl::MaterialRecord record = Record(c.kind, c.switches);
    record.blendMode = c.blend;
    record.renderFlags = c.renderFlags;
    // Zero in the table means that the parameter is absent. Since -0.0 equals 0.0, the sign bit is
    // what lets one row write a parameter that is present but zero, which must act as if it were
    // switched off.
    if (c.postTransparent != 0.0f || std::signbit(c.postTransparent)) {
      record.params.push_back({"postTransparent_g", 4, {c.postTransparent}});
    }
    MeshPartInstance* part = Instantiate(record);
    ASSERT_NE(part, nullptr);
    const vrx::MaterialInstance* material = part->GetMaterialInstance();
    EXPECT_EQ(material->GetSubPassMask(), c.passes);
    EXPECT_EQ((material->GetFlags2() & tenvo::graphics::kDrawFlagSortTransparent) != 0, c.sortedTransparent);
    EXPECT_EQ(material->GetRenderState().blendMode, c.blendAfter);
    // None of these kinds is fur, so no part may have shells.
    EXPECT_EQ(part->shellCount, 0);
  }
}

TEST_F(MeshPartInstanceTest, AMaterialWithTheNoShadowBitKeepsItsMeshOutOfTheShadows) {
  struct Case {
    const char* label;
    uint32_t renderFlags;
    bool enabled;
    bool casts;
  };
  // The plain record has no render flags at all, and its mesh still casts. Casting is therefore
  // the default here; the no-shadow bit or the caller's switch takes it away.
  const Case cases[] = {
      {"plain", 0, true, true},
      {"no-shadow bit", 0x100000, true, false},
      {"casting switched off", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mdl::MaterialRecord record = Record("map");
    record.renderFlags = c.renderFlags;
    MeshPartInstance* part = Instantiate(record);
    ASSERT_NE(part, nullptr);
    vrx::MeshInstance* mesh = part->GetMeshInstance();
    tenvo::fieldmap::MarkShadowCastingMeshes(mesh->GetModelInstance(), c.enabled);
    EXPECT_EQ(mesh->castShadow, c.casts);
  }
}

// The deciding point is that no blended bit is set, not that the opaque bit is: state 0 is batched
// too.
TEST_F(MeshPartInstanceTest, AMapObjectBatchesNoPartWhoseMaterialInstanceIsBlended) {
  struct Case {
    uint32_t state;
    bool batched;
  };
  // Bit 0 is the opaque state; bits 1, 6 and 7 are the blended kinds.
  const Case cases[] = {{0x1, true}, {0x2, false}, {0x40, false}, {0x80, false}, {0x0, true}};
  tenvo::fieldmap::ObjectActor object;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    MeshPartInstance* part = Instantiate(Record("map"));
    ASSERT_NE(part->GetMaterialInstance(), nullptr);
    // Overwrites the state that set-up chose, so each row tests exactly its own bits.
    part->GetMaterialInstance()->SetInstanceFlags(c.state);
    EXPECT_EQ(object.AcceptsStaticPart(part), c.batched);
  }
}

TEST_F(MeshPartInstanceTest, AMapPartCarriesItsMaterialsSlotUnlessUnlit) {
  struct Case {
    const char* label;
    std::vector<std::string> switches;
    int32_t value;
    bool dirty;
  };
  // The lit part shows slot 1 in place of the file's 7, and its instance is dirty because the
  // parameter was written. The unlit one takes no slot, so the 7 stays and nothing needs an
  // upload.
  const Case cases[] = {{"lit", {}, 1, true}, {"unlit", {"SWITCH_NOLIGHT"}, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mdl::MaterialRecord record = Record("map", c.switches);
    record.params = {IntRecord("materialID_g", 7)};
    MeshPartInstance* part = Instantiate(record);
    vrx::MaterialInstance* material = part->GetMaterialInstance();
    vrx::MaterialInstance::ParamEntry* id = material->FindParam("materialID_g");
    ASSERT_NE(id, nullptr);
    int32_t value = 0;
    // The parameter holds the integer's bits, so they are copied out as they are and not converted
    // from a float.
    std::memcpy(&value, id->value, sizeof(value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(material->IsDirty(), c.dirty);
  }
}

// The first vector is the same for every kind, while addColor depends on it: the four character
// kinds start with a direction in y, z and w, and the map kind starts with zero.
TEST_F(MeshPartInstanceTest, MeshInstancesStartWithTheGamesShadingVectors) {
  const vmath::Vector4 fade(-1.0f, 1.0f, 0.0f, 1.0f);
  for (const char* kind : {"chr_cloth", "chr_hair", "chr_eye", "chr_skin", "map"}) {
    SCOPED_TRACE(kind);
    const vrx::MeshInstance* mesh = Instantiate(Record(kind))->GetMeshInstance();
    EXPECT_EQ(mesh->shadingA.x, fade.x);
    EXPECT_EQ(mesh->shadingA.y, fade.y);
    EXPECT_EQ(mesh->shadingA.z, fade.z);
    EXPECT_EQ(mesh->shadingA.w, fade.w);
    const bool chara = std::string(kind) != "map";
    EXPECT_EQ(mesh->addColor.x, 0.0f);
    EXPECT_EQ(mesh->addColor.y, chara ? 0.57735f : 0.0f);
    EXPECT_EQ(mesh->addColor.z, chara ? -0.57735f : 0.0f);
    EXPECT_EQ(mesh->addColor.w, chara ? 0.57735f : 0.0f);
  }
}

TEST_F(MeshPartInstanceTest, WaterDrawsBindTheNoiseTexture) {
  for (const char* kind : {"water", "map"}) {
    SCOPED_TRACE(kind);
    MeshPartInstance* part = Instantiate(Drawable(kind));
    // Slot 9 holds what water is expected to bind at slot 8.
    renderer_->SetPSResource(9, device_->GetNoiseTexture());
    // Slot 9 gets its sampler as well, so the water draw can be compared with it on both texture
    // and sampler.
    renderer_->SetPSSampler(9, 3);
    // Both kinds use the same renderer. Without this, the map draw would still find the texture
    // that the water draw bound in slot 8.
    renderer_->SetPSResource(8, static_cast<vrx::Texture*>(nullptr));
    context_->ClearLog();
    vrx::MeshDrawContext context;
    context.renderer = renderer_;
    EXPECT_EQ(part->Draw(context, 1, nullptr, nullptr, 0, nullptr), 0);
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstanced);
    ASSERT_EQ(draws.size(), 1u);
    // The snapshot holds the bindings at the moment of the draw, so the check does not depend on
    // what is bound afterwards.
    const d3d::StageBindings& pixel = draws[0]->snapshot->Stage(d3d::ShaderStage::Pixel);
    // If slot 9 were empty, the comparison for water would pass with null on both sides.
    ASSERT_NE(pixel.resources[9], nullptr);
    const bool water = std::string(kind) == "water";
    EXPECT_EQ(pixel.resources[8], water ? pixel.resources[9] : nullptr);
    if (water) {
      EXPECT_EQ(pixel.samplers[8], pixel.samplers[9]);
    }
  }
}

// Shells are drawn as extra instances in one call: 3 instances with 8 shells give 24. Without a
// positive count there is no draw at all.
TEST_F(MeshPartInstanceTest, FurDrawsEveryShellPerInstance) {
  struct Case {
    const char* label;
    bool hasCount;
    int32_t shells;
    size_t draws;
    uint32_t instances;
  };
  const Case cases[] = {{"eight shells", true, 8, 1, 24}, {"no count", false, 0, 0, 0}, {"negative", true, -2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mdl::MaterialRecord record = Drawable("fur");
    // Leaving the parameter out differs from giving it zero: the part must then fall back to a
    // shell count of 0 by itself.
    if (c.hasCount) record.params = {IntRecord("furShellCount_g", c.shells)};
    MeshPartInstance* part = Instantiate(record);
    // A negative count is kept in the part as it is, so the guard against it sits in Draw.
    EXPECT_EQ(part->shellCount, c.shells);
    // Both bits of the mask must be set; other flags are not looked at.
    EXPECT_EQ(part->GetMaterialInstance()->GetFlags2() & 0x200002u, 0x200002u);
    context_->ClearLog();
    vrx::MeshDrawContext context;
    context.renderer = renderer_;
    part->Draw(context, 3, nullptr, nullptr, 0, nullptr);
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstanced);
    ASSERT_EQ(draws.size(), c.draws);
    if (!draws.empty()) {
      // The second argument of DrawIndexedInstanced is the instance count, after the index count
      // per instance.
      EXPECT_EQ(draws[0]->args[1], c.instances);
    }
  }
}

TEST_F(MeshPartInstanceTest, ACulledPartDrawsIndirectlyOutsideTheShadowPass) {
  MeshPartInstance* part = Instantiate(Drawable("map"));
  vrx::GPUBufferDesc arguments;
  // An indexed indirect draw reads five 32-bit values, hence 20 bytes with a stride of 4.
  arguments.size = 20;
  arguments.stride = 4;
  arguments.drawIndirectArgs = 1;
  // Setting this buffer by hand is enough to switch the part to indirect drawing; no culling has
  // run here.
  part->cullArguments = device_->CreateGPUBuffer(arguments, nullptr, {});
  ASSERT_NE(part->cullArguments, nullptr);
  struct Case {
    uint32_t subPass;
    d3d::Command drawn;
  };
  // Pass 2 is the shadow pass. There the part falls back to the direct draw with its own indices,
  // even though the argument buffer is set.
  for (const Case& c : {Case{0, d3d::Command::DrawIndexedInstancedIndirect}, Case{2, d3d::Command::DrawIndexedInstanced}}) {
    SCOPED_TRACE(c.subPass);
    context_->ClearLog();
    vrx::MeshDrawContext context;
    context.renderer = renderer_;
    context.subPass = c.subPass;
    part->Draw(context, 1, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Logged(c.drawn).size(), 1u);
  }
}

TEST_F(MeshPartInstanceTest, CullingMakesItsStateOnceAndResetsTheArgumentsBeforeEachDispatch) {
  // Programs are looked up during Initialize, so the manager is shut down and started again once
  // the culling program's file exists.
  Graphics().Finalize();
  WritePrograms(dxbc::Stage::Compute, {"polygon_cull"});
  Graphics().Initialize();
  MeshPartInstance* part = Instantiate(Drawable("map"));
  // Before its first culling the part draws with its own indices.
  context_->ClearLog();
  // This context is used again at the end of the test. Its sub-pass is left at the default, so the
  // change from a direct to an indirect draw comes from the culling alone.
  vrx::MeshDrawContext draw;
  draw.renderer = renderer_;
  part->Draw(draw, 1, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(Logged(d3d::Command::DrawIndexedInstanced).size(), 1u);
  EXPECT_EQ(part->GetTriangleCount(), 2u);

  // Three different factors make the matrix entries easy to tell apart in the constants.
  const vmath::Matrix4 viewProjection = vmath::Matrix4::Scale(vmath::Vector3(2.0f, 3.0f, 4.0f));
  context_->ClearLog();
  // The second argument is null because there is no depth pyramid. The buffers checked below do
  // not exist until this first call makes them.
  part->CullTriangles(renderer_, nullptr, viewProjection);
  ASSERT_NE(part->cullArguments, nullptr);
  ASSERT_NE(part->cullArgumentsReset, nullptr);
  ASSERT_NE(part->culledIndices, nullptr);
  ASSERT_NE(part->cullConstants, nullptr);
  EXPECT_NE(part->GetMaterialInstance()->GetFlags2() & tenvo::graphics::kDrawFlagNoMerge, 0u);
  const auto native = [](vrx::GPUBuffer* buffer) { return static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer; };
  // Reads the first five words straight from the native buffer's storage, which is the whole
  // 20-byte argument block.
  const auto words = [&](vrx::GPUBuffer* buffer) {
    std::vector<uint32_t> out(5);
    std::memcpy(out.data(), native(buffer)->GetSubresourceData(0), 20);
    return out;
  };
  // In the order of the indirect arguments: no indices, one instance, and zero for the start
  // index, base vertex and start instance. The index count has to start at 0 because the program
  // counts up the triangles it keeps.
  EXPECT_EQ(words(part->cullArgumentsReset), (std::vector<uint32_t>{0, 1, 0, 0, 0}));
  // The culled index buffer is as large as the part's own, so it still fits when no triangle is
  // removed.
  EXPECT_EQ(static_cast<vrx::IndexBufferDX11*>(part->culledIndices)->GetObjects().buffer->GetStorageSize(),
            static_cast<vrx::IndexBufferDX11*>(part->GetPart()->GetIndexBuffer())->GetObjects().buffer->GetStorageSize());
  vrx::GPUBuffer* arguments = part->cullArguments;
  // The program left a count behind; the next culling starts from the reset contents again.
  native(arguments)->GetSubresourceData(0)[0] = 6;
  // Clearing the log leaves only the second culling in it, which keeps the search below from
  // finding the first one's commands.
  context_->ClearLog();
  part->CullTriangles(renderer_, nullptr, viewProjection);
  EXPECT_EQ(part->cullArguments, arguments);  // made once
  // The log's order: the reset copy comes before the dispatch.
  const d3d::LogEntry* dispatch = nullptr;
  size_t copyAt = 0;
  size_t dispatchAt = 0;
  size_t at = 0;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    // Positions start at 1, so 0 can mean "not found". The first copy is kept, while a later
    // dispatch would replace an earlier one.
    ++at;
    if (entry.command == d3d::Command::CopyResource && copyAt == 0) copyAt = at;
    if (entry.command == d3d::Command::Dispatch) {
      dispatch = &entry;
      dispatchAt = at;
    }
  }
  ASSERT_NE(copyAt, 0u);
  ASSERT_NE(dispatch, nullptr);
  EXPECT_LT(copyAt, dispatchAt);
  // The 6 written above is gone, so the copy really restored the buffer. Without it, each culling
  // would add to the count of the one before.
  EXPECT_EQ(words(arguments), (std::vector<uint32_t>{0, 1, 0, 0, 0}));
  // One group covers 64 triangles; a part of 65 would need two.
  EXPECT_EQ(dispatch->args[0], 1u);  // ceil(2 / 64)
  const std::vector<uint8_t>& constants = dispatch->snapshot->Constants(d3d::ShaderStage::Compute, 2);
  // A 4 x 4 float matrix takes 64 bytes and is followed by four 32-bit values, of which the last
  // is the triangle count.
  ASSERT_EQ(constants.size(), 80u);
  std::vector<uint32_t> tail(4);
  std::memcpy(tail.data(), constants.data() + 64, 16);
  EXPECT_EQ(tail, (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu, 2}));  // no pyramid: -1 levels
  float matrix[16];
  std::memcpy(matrix, constants.data(), sizeof matrix);
  // Entries 0, 5 and 10 are the diagonal, which is the same in row and column order, so these
  // checks do not settle how the matrix is laid out.
  EXPECT_EQ(matrix[0], 2.0f);
  EXPECT_EQ(matrix[5], 3.0f);
  EXPECT_EQ(matrix[10], 4.0f);
  const d3d::BoundState& state = dispatch->snapshot->state;
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Compute)].shader->GetDebugName(), "polygon_cull");
  // The program writes its count through slot 1, so this must be the very buffer that the indirect
  // draw reads later.
  EXPECT_EQ(graphics_test::ResourceOf(state.computeUavs[1]), native(arguments));

  // Outside the shadow pass the part draws the culled indices from its arguments.
  context_->ClearLog();
  part->Draw(draw, 1, nullptr, nullptr, 0, nullptr);
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstancedIndirect);
  ASSERT_EQ(draws.size(), 1u);
  // The bound index buffer must change along with the draw command: the arguments count the culled
  // indices and would not fit the part's own.
  EXPECT_EQ(draws[0]->snapshot->state.indexBuffer,
            static_cast<vrx::IndexBufferDX11*>(part->culledIndices)->GetObjects().buffer);
}

}  // namespace
}  // namespace graphics_mesh_instance_test
