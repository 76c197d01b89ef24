// The game's model materials: deferred slots taken at set-up and given back at destruction, the
// render flags read from switches, and the immutable constant buffer of map materials.
#include "graphics/manager/graphics_material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/shader_reflection.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace graphics_material_test {
namespace {

using tenvo::graphics::ModelMaterial;
namespace mdl = mesh_test::mdl;
namespace dxbc = mesh_test::dxbc;

// Builds the material records for these tests. The inherited SetUpMaterial turns a record into a
// material, and Deferred() gives the slot table that map materials draw from.
class ModelMaterialTest : public graphics_test::GraphicsFixture {
 protected:
  // A map material whose file gives "materialID_g" the value 7.
  static mdl::MaterialRecord MapWithId(const std::vector<std::string>& switches = {}) {
    mdl::MaterialRecord record = Record("map", switches);
    record.params = {{"materialID_g", 0, {kFileId}}, {"emissive_g", 4, {2.5f}}};
    return record;
  }
  // Reads the parameter's four bytes as a float without converting them. An untouched parameter
  // still holds the bits of 7.0, which as an integer are 1088421888, while a slot is stored as a
  // plain integer.
  static float IdAsFloat(const vrx::Material& material) {
    const int32_t bits = IntParam(material, "materialID_g");
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }

  // As a float, the file's value has a bit pattern far from any small slot number, so the two
  // cannot be confused.
  static constexpr float kFileId = 7.0f;
};

// The slot lives as long as the material: set-up takes it, writes its number over the file's id
// and fills its record, and destruction frees it.
TEST_F(ModelMaterialTest, AMapMaterialTakesTheSlotAfterTheCursorAndGivesItBack) {
  std::unique_ptr<ModelMaterial> first(SetUpMaterial(MapWithId()));
  EXPECT_EQ(first->GetDeferredSlot(), 1);
  EXPECT_EQ(IntParam(*first, "materialID_g"), 1);
  EXPECT_TRUE(Deferred().IsSlotInUse(1));
  EXPECT_FLOAT_EQ(Deferred().GetRecord(1).emissive, 2.5f);  // filled at set-up
  EXPECT_TRUE(Deferred().IsDirty());

  first.reset();
  EXPECT_FALSE(Deferred().IsSlotInUse(1));
  std::unique_ptr<ModelMaterial> second(SetUpMaterial(MapWithId()));
  // The freed slot is handed out again; the search has not moved on to slot 2.
  EXPECT_EQ(second->GetDeferredSlot(), 1);

  // Without "materialID_g" a map material takes no slot and says nothing.
  std::unique_ptr<ModelMaterial> without(SetUpMaterial(Record("map")));
  EXPECT_EQ(without->GetDeferredSlot(), -1);
  // Slot 2 is the one a further allocation would have taken, since slot 1 is still held by the
  // second material.
  EXPECT_FALSE(Deferred().IsSlotInUse(2));
  EXPECT_EQ(Logged(), "");
}

TEST_F(ModelMaterialTest, TheSearchWrapsToSlotZeroAndAFullTableKeepsTheFilesId) {
  // Fills slots 1 up to the last and leaves only slot 0, which the search can reach just by
  // wrapping round.
  for (int32_t slot = 1; slot < tenvo::graphics::DeferredManager::kSlotCount; ++slot) {
    ASSERT_EQ(Deferred().AllocateSlot(), slot);
  }
  std::unique_ptr<ModelMaterial> last(SetUpMaterial(MapWithId()));
  // Slot 0 is a real slot; "no slot" is -1. Code that tests for a slot must not treat 0 as none.
  EXPECT_EQ(last->GetDeferredSlot(), 0);
  EXPECT_EQ(IntParam(*last, "materialID_g"), 0);
  EXPECT_EQ(Logged(), "");

  std::unique_ptr<ModelMaterial> refused(SetUpMaterial(MapWithId()));
  EXPECT_EQ(refused->GetDeferredSlot(), -1);
  EXPECT_FLOAT_EQ(IdAsFloat(*refused), kFileId);
  EXPECT_EQ(Logged(), "MaterialParam not enough\n");
  // A material without a slot gives nothing back at its destruction.
  refused.reset();
  // Slot 0 still belongs to the living material above, so the refused one must not free it by
  // mistake.
  EXPECT_TRUE(Deferred().IsSlotInUse(0));
}

TEST_F(ModelMaterialTest, SwitchesSetTheRenderFlagsOfTheirKind) {
  // These records have no shader, so the no-shaders bit is part of each expected value. The flags
  // are compared as a whole, and an unexpected extra bit fails as well.
  const uint32_t kBase = vrx::Material::kFlagNoShaders;
  struct Case {
    const char* label;
    mdl::MaterialRecord record;
    int32_t slot;
    uint32_t flags2;
    bool castsShadows;
  };
  // The unlit map has an id but gets no slot. The monster's pre-pass switch has no effect, as that
  // flag is not in its expected value, while shadow-only works for both kinds and also turns
  // shadow casting on. The last row shows that a switch name must match in full, not just at its
  // start.
  const Case cases[] = {
      {"unlit map", MapWithId({"SWITCH_NOLIGHT", "SWITCH_ZPREPASS", "SWITCH_PLANTGROW"}), -1,
       kBase | tenvo::graphics::kMaterialFlagDepthPrePass | tenvo::graphics::kMaterialFlagPlantGrowth, false},
      {"shadow-only monster", Record("monster", {"SWITCH_SHADOWONLY", "SWITCH_ZPREPASS"}), -1,
       kBase | tenvo::graphics::kMaterialFlagShadowOnly, true},
      {"shadow-only map", MapWithId({"SWITCH_SHADOWONLY"}), 1, kBase | tenvo::graphics::kMaterialFlagShadowOnly, true},
      {"switch of another name", Record("map", {"SWITCH_ZPREPASSX"}), -1, kBase, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<ModelMaterial> material(SetUpMaterial(c.record));
    EXPECT_EQ(material->GetDeferredSlot(), c.slot);
    EXPECT_EQ(material->GetFlags2(), c.flags2);
    EXPECT_EQ((material->GetRenderState().renderFlags & vrx::MaterialRenderState::kCastsShadows) != 0,
              c.castsShadows);
    EXPECT_EQ(material->GetSharedConstantBuffer(), nullptr);  // no shader, no constants
  }
}

TEST_F(ModelMaterialTest, MapMaterialsGetAnImmutableConstantBufferWithTheirSlot) {
  // "big" is larger than a parameter's 64 value bytes; "tail" runs past the end of the buffer;
  // "unbound" has no parameter.
  dxbc::ShaderDescription vertex = mesh_test::VertexShaderWith({{"POSITION", 0}});
  // Each variable is given as name, offset and size. "big" covers bytes 32 to 111; "tail" would
  // cover 104 to 119 and so passes the end of the 112-byte buffer by 8.
  vertex.constantBuffers.push_back(mesh_test::MaterialConstants(
      112, {{"materialID_g", 0, 4}, {"unbound", 4, 4}, {"tint", 16, 16}, {"big", 32, 80}, {"tail", 104, 16}}));
  std::vector<float> sixteen(16);
  // The values run from 1 to 16 and none is zero, so copied bytes can be told from bytes that were
  // left alone.
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<float>(i + 1);
  const float tint[4] = {0.5f, 0.25f, 1.0f, 2.0f};

  struct Case {
    const char* label;
    std::vector<std::string> switches;
    std::string defines;
    float idBytes;
  };
  int32_t one = 1;
  // Holds the bits of the integer 1 in a float, so that one table column can carry both the
  // untouched 7.0 and a slot number.
  float slotOne = 0.0f;
  std::memcpy(&slotOne, &one, sizeof(slotOne));
  const Case cases[] = {
      {"unlit: no slot", {"SWITCH_NOLIGHT"}, "SWITCH_NOLIGHT", kFileId},
      {"lit: the slot", {}, "", slotOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The variant's name is the stage define followed by the material's switches, so the unlit
    // case needs files of its own: COMPILE_VSSWITCH_NOLIGHT.
    WriteVariant("map_fx", "COMPILE_VS" + c.defines, vertex);
    WriteVariant("map_fx", "COMPILE_PS" + c.defines, mesh_test::ShaderOf(dxbc::Stage::Pixel));
    mdl::MaterialRecord record = MapWithId(c.switches);
    record.shader = "map_fx";
    // Clears the no-shaders bit. Without shaders there is no constant layout and no buffer would
    // be made.
    record.flags2 = 0;
    record.params.push_back({"tint", 7, {tint[0], tint[1], tint[2], tint[3]}});
    record.params.push_back({"big", 8, sixteen});
    record.params.push_back({"tail", 8, sixteen});
    std::unique_ptr<ModelMaterial> material(SetUpMaterial(record));

    vrx::ConstantBuffer* buffer = material->GetSharedConstantBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 112u);
    EXPECT_EQ(buffer->GetFlags(), 2u);
    plat::d3d11::Buffer* native = static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer();
    // An immutable buffer takes its contents when it is created and cannot be updated, so the slot
    // number must be in the parameter before the buffer is made.
    EXPECT_EQ(native->GetUsage(), plat::d3d11::USAGE_IMMUTABLE);

    // Bytes that no parameter reaches stay zero: "unbound" at 4, the gaps, and bytes 96 to 103,
    // where the 64 bytes of "big" have run out. "tail" then fills 104 to 111 with its first two
    // values, 1 and 2.
    std::vector<uint8_t> expected(112, 0);
    std::memcpy(expected.data(), &c.idBytes, 4);
    std::memcpy(expected.data() + 16, tint, 16);
    std::memcpy(expected.data() + 32, sixteen.data(), 64);   // 64 of the variable's 80 bytes
    std::memcpy(expected.data() + 104, sixteen.data(), 8);   // what fits before the end
    const uint8_t* bytes = native->GetSubresourceData(0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 112), expected);
  }
}

TEST_F(ModelMaterialTest, TheFactoryMakesGameMaterialsAndPlainInstances) {
  tenvo::graphics::ModelMaterialFactory factory;
  std::unique_ptr<vrx::Material> material(factory.CreateMaterial());
  auto* game = dynamic_cast<ModelMaterial*>(material.get());
  ASSERT_NE(game, nullptr);
  // A new material has no slot; one is taken during set-up only.
  EXPECT_EQ(game->GetDeferredSlot(), -1);
  // Declared after the material, so it is destroyed before the material it points to.
  std::unique_ptr<vrx::MaterialInstance> instance(factory.CreateMaterialInstance(material.get(), 1));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetMaterial(), material.get());
}

}  // namespace
}  // namespace graphics_material_test
