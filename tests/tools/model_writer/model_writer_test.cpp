#include "tools/model_writer/model_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace model_writer_test {

namespace {

using namespace tools::model;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

const char kDescription[] = R"(# a material and a mesh
material body chara_shader opaque
texture tex_a 2 1 0 7 9
param gamma 4 2.2
param none 9
switch USE_FOG 1
texcoordsets 0 3
colorsets 1
state 1 2 0x21
sortbias 0.5
flags2 4

mesh torso
part 0 6 2
stream 0 12 0 0 0  1 0 0  0 1 0
stream 7 2 0 1 2
joint root
bounds -1 -1 -1 1 1 1
triangle 0 0 0 1 0 0 0 1 0 0 0 1 0.3 0.3 0 1
node -1 -1 -1 1 1 1 -1 -1 0
collisionflags 5
)";

TEST(ModelWriter, DescriptionsWriteTheRecordsTheyDescribe) {
  Description description;
  std::string error;
  ASSERT_TRUE(ParseDescription(kDescription, &description, &error)) << error;
  ASSERT_EQ(description.materials.size(), 1u);
  ASSERT_EQ(description.meshes.size(), 1u);

  MaterialRecord material;
  material.name = "body";
  material.shader = "chara_shader";
  material.technique = "opaque";
  material.textures = {{"tex_a", 2, 7, 1, 0, 9}};
  material.params = {{"gamma", 4, {2.2f}}, {"none", 9, {}}};
  material.switches = {{"USE_FOG", 1}};
  material.texcoordSets = {0, 3};
  material.colorSets = {1};
  material.blendMode = 1;
  material.cullMode = 2;
  material.renderFlags = 0x21;
  material.sortBias = 0.5f;
  material.flags2 = 4;
  for (uint32_t version : {1u, 2u}) {
    EXPECT_EQ(WriteMaterial(description.materials[0], version), WriteMaterial(material, version));
  }

  MeshRecord mesh;
  mesh.name = "torso";
  PartRecord part;
  part.indexCount = 6;
  part.layoutFlags = 2;
  part.streams = {{0, 12, FloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {7, 2, IndexBytes({0, 1, 2}, 2)}};
  mesh.parts = {part};
  mesh.joints = {JointRecord{"root"}};
  const float minimum[3] = {-1, -1, -1}, maximum[3] = {1, 1, 1};
  std::memcpy(mesh.boundsMin, minimum, sizeof minimum);
  std::memcpy(mesh.boundsMax, maximum, sizeof maximum);
  CollisionTriangle triangle;
  const float values[16] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.3f, 0.3f, 0, 1};
  std::memcpy(triangle.values, values, sizeof values);
  mesh.triangles = {triangle};
  CollisionNode node;
  std::memcpy(node.minimum, minimum, sizeof minimum);
  std::memcpy(node.maximum, maximum, sizeof maximum);
  node.items = {0};
  mesh.nodes = {node};
  mesh.collisionFlags = 5;
  for (uint32_t version : {0u, 1u, 2u}) {
    EXPECT_EQ(WriteMesh(description.meshes[0], version), WriteMesh(mesh, version)) << version;
  }
}

TEST(ModelWriter, MeshRecordsCarryTheirBlockSizes) {
  Description description;
  ASSERT_TRUE(ParseDescription(kDescription, &description, nullptr));
  const MeshRecord& mesh = description.meshes[0];
  const size_t collision = WriteCollision(mesh).size();
  EXPECT_EQ(collision, 4 + 64 + 4 + 36 + 4u);
  // name (6) | S | part count, part (material, 2 streams of 12+36 and 12+6 bytes), joint count,
  // joint (5 + 64) | [B] | bounds 32 | collision | flags.
  const size_t parts0 = 4 + (4 + 4 + 48 + 18) + 4 + 69;
  const size_t parts2 = 4 + (4 + 8) + 4 + 69;
  const struct {
    uint32_t version;
    size_t partBytes;
    bool boundsSize;
  } cases[] = {{0, parts0, false}, {1, parts0, true}, {2, parts2, true}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = WriteMesh(mesh, c.version);
    EXPECT_EQ(U32(bytes, 6), c.partBytes);
    const size_t bounds = 10 + c.partBytes;
    if (c.boundsSize) {
      EXPECT_EQ(U32(bytes, bounds), 32 + collision + 4);
    }
    EXPECT_EQ(bytes.size(), bounds + (c.boundsSize ? 4 : 0) + 32 + collision + 4);
    EXPECT_EQ(U32(bytes, bytes.size() - 4), 5u);
  }
  // Version-2 texture records carry two more words each; a type-9 parameter carries no value.
  const MaterialRecord& material = description.materials[0];
  EXPECT_EQ(WriteMaterial(material, 2).size(), WriteMaterial(material, 1).size() + 8);
  MaterialRecord typeNine;
  typeNine.params = {{"x", 9, {1, 2, 3}}};
  EXPECT_EQ(WriteMaterial(typeNine, 2).size(), WriteMaterial(MaterialRecord(), 2).size() + 2 + 4);
}

TEST(ModelWriter, EveryDamageHasItsOwnNameAndChangesARecord) {
  Description description;
  ASSERT_TRUE(ParseDescription(kDescription, &description, nullptr));
  MeshRecord mesh = description.meshes[0];
  mesh.parts[0].streams.push_back(mesh.parts[0].streams[0]);
  std::set<std::string> names;
  for (Damage damage : AllDamages()) {
    EXPECT_TRUE(names.insert(DamageName(damage)).second) << DamageName(damage);
    if (damage == Damage::None) continue;
    const bool changed = WriteMaterial(description.materials[0], 2, damage) != WriteMaterial(description.materials[0], 2) ||
                         WriteMesh(mesh, 1, damage) != WriteMesh(mesh, 1);
    EXPECT_TRUE(changed) << DamageName(damage);
  }
}

TEST(ModelWriter, ChunkBodiesAreACountAndTheRecordsWithTheDamage) {
  Description description;
  ASSERT_TRUE(ParseDescription(kDescription, &description, nullptr));
  const std::vector<MaterialRecord> materials = {description.materials[0], description.materials[0]};
  const std::vector<uint8_t> record = WriteMaterial(materials[0], 1, Damage::SwitchCountOutside);
  std::vector<uint8_t> expected = {2, 0, 0, 0};
  expected.insert(expected.end(), record.begin(), record.end());
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(WriteMaterialChunk(materials, 1, Damage::SwitchCountOutside), expected);

  const std::vector<uint8_t> mesh = WriteMesh(description.meshes[0], 0, Damage::JointCountOutside);
  expected = {1, 0, 0, 0};
  expected.insert(expected.end(), mesh.begin(), mesh.end());
  EXPECT_EQ(WriteMeshChunk(description.meshes, 0, Damage::JointCountOutside), expected);
}

TEST(ModelWriter, ParseErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"texture a 0 0 0\n", "line 1: \"texture\" outside a material or mesh block"},
      {"material m s\nstate 1 2\n", "line 2: expected: state <blend mode> <cull mode> <render flags>"},
      {"mesh m\n\nstream 0 12 1 2 3\n", "line 3: stream outside a part"},
      {"mesh m\npart 0\nstream 7 2 1.5\n", "line 3: index values must be integers"},
      {"mesh m\ntexcoordsets 1\n", "line 2: unknown keyword \"texcoordsets\" in a mesh"},
  };
  for (const auto& c : cases) {
    Description description;
    std::string error;
    EXPECT_FALSE(ParseDescription(c.text, &description, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace

}  // namespace model_writer_test
