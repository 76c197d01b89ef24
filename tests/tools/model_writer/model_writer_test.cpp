// The model writer: material and mesh records, their chunks and damages, and the whole-file text
// form (shapes, skinning joints at their rest pose, render data from version 2, rotation keys in
// degrees, includes and overrides), with the refusals that name their line.
#include "tools/model_writer/model_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/model_writer/model_writer_file.h"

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
  JointRecord joint;
  joint.name = "root";
  mesh.joints = {joint};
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

// The whole-file text form ----------------------------------------------------------------------

std::vector<float> Floats(const std::vector<uint8_t>& bytes) {
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

ModelFile Parse(const std::string& text, const std::map<std::string, std::string>& files = {}) {
  ModelFile file;
  std::string error;
  const IncludeReader reader = [&files](const std::string& name, std::string* included) {
    const auto found = files.find(name);
    if (found == files.end()) return false;
    *included = found->second;
    return true;
  };
  EXPECT_TRUE(ParseModelFile(text, &file, &error, reader)) << error;
  return file;
}

std::vector<uint32_t> Kinds(const PartRecord& part) {
  std::vector<uint32_t> kinds;
  for (const StreamRecord& stream : part.streams) kinds.push_back(stream.kind);
  return kinds;
}

// Every collision triangle of the mesh faces away from `inside`.
void ExpectFacingAwayFrom(const MeshRecord& mesh, const float inside[3]) {
  for (const CollisionTriangle& triangle : mesh.triangles) {
    const float* v = triangle.values;
    float out = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      const float centre = (v[axis] + v[3 + axis] + v[6 + axis]) / 3.0f;
      out += (centre - inside[axis]) * v[9 + axis];
    }
    EXPECT_GT(out, 0.0f);
  }
}

TEST(ModelWriterFileText, ShapesGiveEachFaceItsOwnVerticesFacingOut) {
  const ModelFile file = Parse(
      "version 1\n"
      "material wall s\n"
      "mesh house\n"
      "part 0\n"
      "box -1 0 -1 1 1 1\n"
      "collision\n"
      "mesh roof\n"
      "part 0\n"
      "# a ridge along z: the top four meet in pairs\n"
      "block -1 1 -1  -1 1 1  1 1 1  1 1 -1   0 2 -1  0 2 1  0 2 1  0 2 -1\n"
      "collision\n");
  ASSERT_EQ(file.meshes.size(), 2u);
  const MeshRecord& box = file.meshes[0];
  ASSERT_EQ(Kinds(box.parts[0]), (std::vector<uint32_t>{0, 1, 4, 7}));
  EXPECT_EQ(box.parts[0].streams[0].data.size(), 24u * 12);  // four corners for each of six faces
  EXPECT_EQ(box.parts[0].streams[3].stride, 2u);
  EXPECT_EQ(box.parts[0].streams[3].data.size(), 36u * 2);
  EXPECT_EQ(box.triangles.size(), 12u);
  EXPECT_FALSE(box.nodes.empty());
  const float boxCentre[3] = {0.0f, 0.5f, 0.0f};
  ExpectFacingAwayFrom(box, boxCentre);
  // The normals are the faces': every vertex of the top face points up.
  const std::vector<float> normals = Floats(box.parts[0].streams[1].data);
  for (int v = 4; v < 8; ++v) EXPECT_EQ((std::vector<float>{normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]}),
                                         (std::vector<float>{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(box.boundsMin[1], 0.0f);
  EXPECT_EQ(box.boundsMax[2], 1.0f);

  // The roof: its collapsed top is left out; two slopes, two gables and the bottom remain.
  const MeshRecord& roof = file.meshes[1];
  EXPECT_EQ(roof.triangles.size(), 2u + 4u + 2u);
  const float roofCentre[3] = {0.0f, 1.3f, 0.0f};
  ExpectFacingAwayFrom(roof, roofCentre);
  EXPECT_EQ(roof.boundsMax[1], 2.0f);
}

TEST(ModelWriterFileText, SkinnedShapesFollowTheirJointBoundAtItsNodesRestPose) {
  const ModelFile file = Parse(
      "material skin s\n"
      "mesh body\n"
      "joint Hips rest\n"
      "joint LeftLeg rest\n"
      "part 0\n"
      "box -0.2 0.9 -0.1 0.2 1.1 0.1 bone Hips\n"
      "box 0 0 -0.1 0.2 0.9 0.1 bone LeftLeg\n"
      "dagnode root 0 -1 1 2\n"
      "dagnode body 2 0\n"
      "dagnode Hips 0 -1 3\n"
      "position 0 1 0\n"
      "dagnode LeftLeg 0 -1\n"
      "position 0.1 -0.1 0\n");
  const MeshRecord& mesh = file.meshes[0];
  ASSERT_EQ(Kinds(mesh.parts[0]), (std::vector<uint32_t>{0, 1, 4, 5, 6, 7}));
  // Bind matrices by column: the translation in floats 12 to 14, summed down the tree.
  EXPECT_EQ(mesh.joints[0].bind[13], 1.0f);
  EXPECT_FLOAT_EQ(mesh.joints[1].bind[12], 0.1f);
  EXPECT_FLOAT_EQ(mesh.joints[1].bind[13], 0.9f);
  EXPECT_EQ(mesh.joints[1].bind[0], 1.0f);
  const std::vector<uint8_t>& indices = mesh.parts[0].streams[4].data;
  const std::vector<float> weights = Floats(mesh.parts[0].streams[3].data);
  ASSERT_EQ(indices.size(), 48u * 16);
  EXPECT_EQ(U32(indices, 0), 0u);
  EXPECT_EQ(U32(indices, 23 * 16), 0u);
  EXPECT_EQ(U32(indices, 24 * 16), 1u);
  EXPECT_EQ(U32(indices, 24 * 16 + 4), 0u);
  EXPECT_EQ((std::vector<float>(weights.begin() + 4 * 30, weights.begin() + 4 * 31)),
            (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
}

// The render-data records of a whole file: (kind, byte count, format, mesh, part) each.
std::vector<std::vector<uint32_t>> RenderDataRecords(const std::vector<uint8_t>& bytes) {
  size_t at = 12;
  while (at + 8 <= bytes.size() && U32(bytes, at) != 0xFFFFFFFFu) {
    const uint32_t type = U32(bytes, at);
    const uint32_t size = U32(bytes, at + 4);
    if (type == 4) {
      std::vector<std::vector<uint32_t>> records(U32(bytes, at + 8));
      for (size_t r = 0; r < records.size(); ++r) {
        for (size_t w = 0; w < 5; ++w) records[r].push_back(U32(bytes, at + 12 + 20 * r + 4 * w));
      }
      return records;
    }
    at += 8 + size;
  }
  return {};
}

TEST(ModelWriterFileText, FromVersionTwoThePartsStreamsTravelAsRenderData) {
  ModelFile file = Parse(
      "material m s\n"
      "mesh a\n"
      "part 0\n"
      "mesh b\n"
      "part 0\n"
      "part 0\n"
      "quad 0 0 0  0 0 1  1 0 1  1 0 0\n"
      "renderdata 3 4 0 0 16\n");
  const std::vector<std::vector<uint32_t>> records = RenderDataRecords(WriteModelFile(file));
  const std::vector<std::vector<uint32_t>> expected = {
      {3, 16, 4, 0, 0},       // the one written as such comes first
      {0, 48, 12, 1, 1}, {1, 48, 12, 1, 1}, {4, 32, 8, 1, 1}, {7, 12, 2, 1, 1},
  };
  EXPECT_EQ(records, expected);
  file.version = 1;
  EXPECT_EQ(RenderDataRecords(WriteModelFile(file)).size(), 1u);
}

TEST(ModelWriterFileText, RotationKeysInDegreesTurnAboutXThenYThenZ) {
  const ModelFile file = Parse(
      "curve turn Hips 10 0 0\n"
      "keydeg 0 0  0 90 0\n"
      "keydeg 1 2  90 90 0\n");
  ASSERT_EQ(file.curves[0].keys.size(), 2u);
  const float half = std::sqrt(0.5f);
  const CurveKey& first = file.curves[0].keys[0];
  EXPECT_NEAR(first.value[0], 0.0f, 1e-6f);
  EXPECT_NEAR(first.value[1], half, 1e-6f);
  EXPECT_NEAR(first.value[3], half, 1e-6f);
  const CurveKey& second = file.curves[0].keys[1];
  const float expected[4] = {0.5f, 0.5f, -0.5f, 0.5f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(second.value[i], expected[i], 1e-6f) << i;
  EXPECT_EQ(second.interp, 2);
  EXPECT_EQ(second.time, 1.0f);
}

// A face model's poses are one-frame clips at frames of 30 a second: "keyframe" keys count in them.
TEST(ModelWriterFileText, KeyframesCountThirtyFramesASecond) {
  const ModelFile file = Parse(
      "curve mouth Head 11 0 0\n"
      "keyframe 150 1  1 1 1\n"
      "keyframe 151 1  1 0.9 1\n");
  ASSERT_EQ(file.curves[0].keys.size(), 2u);
  EXPECT_FLOAT_EQ(file.curves[0].keys[0].time, 5.0f);
  EXPECT_FLOAT_EQ(file.curves[0].keys[1].time, 151.0f / 30.0f);
  EXPECT_FLOAT_EQ(file.curves[0].keys[1].inX, file.curves[0].keys[1].time);
  EXPECT_EQ(file.curves[0].keys[1].interp, 1);
  EXPECT_FLOAT_EQ(file.curves[0].keys[1].value[1], 0.9f);
}

TEST(ModelWriterFileText, IncludedDescriptionsTakeOverrides) {
  const std::map<std::string, std::string> files = {
      {"base.txt", "material cloth s\nparam color 7 1 0 0 1\nmesh m\npart 0\nbox 0 0 0 1 1 1\n"}};
  const ModelFile file = Parse("include base.txt\noverride cloth color 0 0 1 1\n", files);
  ASSERT_EQ(file.materials.size(), 1u);
  EXPECT_EQ(file.materials[0].params[0].values, (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(file.meshes.size(), 1u);
}

TEST(ModelWriterFileText, RefusalsNameTheirLine) {
  const std::map<std::string, std::string> files = {
      {"self.txt", "\ninclude self.txt\n"},
      {"broken.txt", "mesh m\npart x\n"},
  };
  const IncludeReader reader = [&files](const std::string& name, std::string* included) {
    const auto found = files.find(name);
    if (found == files.end()) return false;
    *included = found->second;
    return true;
  };
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"version 7\n", "line 1: expected: version <0..3>"},
      {"times 0 nan\n", "line 1: expected: times <start> <end>"},
      {"dagnode a x -1\n", "line 1: expected: dagnode <name> <kind> <mesh index> [children...]"},
      {"dagnode a 0 -1 one\n", "line 1: expected: dagnode <name> <kind> <mesh index> [children...]"},
      {"dagnode a 0 -1\nposition 1 2\n", "line 2: expected: position <x> <y> <z>"},
      {"curve c t 10 0 0\nkey 0 0 1 2 3\n", "line 2: expected: key <time> <interp> <4 values>"},
      {"curve c t 9 0 0\nkeydeg 0 0 1 2 3\n", "line 2: keydeg in a curve of attribute 9: only rotations (10) take it"},
      {"curve c t 9 0 0\nkeyframe 10 0 1 2\n", "line 2: expected: keyframe <frame> <interp> <3 values>"},
      {"renderdata 0 12 0 0 -1\n", "line 1: expected: renderdata <kind> <format> <mesh> <part> <byte count>"},
      {"mesh m\npart 0\nbox 1 0 0 0 1 1\n", "line 3: a box's minimum must lie below its maximum on every axis"},
      {"mesh m\npart 0\nbox 0 0 0 1 1\n", "line 3: expected: box <min x y z> <max x y z> [bone <joint>]"},
      {"mesh m\npart 0\nquad 0 0 0 1 0 0 2 0 0 3 0 0\n", "line 3: the quad has no area"},
      {"mesh m\npart 0\nblock 0 0 0 1 0 0 1 0 1 0 0 1  0 1 0 1 1 0 1 1 1 0 1 1\n",
       "line 3: the block's bottom corners turn the wrong way (or have no area)"},
      {"mesh m\nbox 0 0 0 1 1 1\n", "line 2: box outside a part"},
      {"mesh m\njoint a\npart 0\nbox 0 0 0 1 1 1\n", "line 4: a mesh with joints binds every shape to one: add bone <joint>"},
      {"mesh m\npart 0\nbox 0 0 0 1 1 1 bone a\n", "line 3: bone \"a\" is no joint of the mesh (yet)"},
      {"mesh m\npart 0\nstream 0 12 0 0 0\nbox 0 0 0 1 1 1\n", "line 4: a part takes shapes or stream lines, not both"},
      {"mesh m\npart 0\nbox 0 0 0 1 1 1\nstream 0 12 0 0 0\n", "line 4: a part takes shapes or stream lines, not both"},
      {"mesh m\ncollision\ntriangle 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1\n", "line 3: triangle next to a collision line"},
      {"mesh m\n\njoint a rest\n", "line 3: joint \"a\" rests on no node of that name"},
      {"mesh m\njoint a rest\ndagnode r 0 -1 1\npivot 1 0 0\ndagnode a 0 -1\n",
       "line 2: node \"r\" has a pivot: a rest pose through it is not written"},
      {"include ../x.txt\n", "line 1: an included file lies beside the including one: \"../x.txt\""},
      {"include missing.txt\n", "line 1: cannot read missing.txt"},
      {"include self.txt\n", "line 2 of self.txt: include cycle through self.txt"},
      {"\ninclude broken.txt\n", "line 2 of broken.txt: expected: part <material> [<index count> <layout flags>]"},
      {"override cloth color 1\n", "line 1: no material cloth to override"},
      {"material cloth s\noverride cloth shine 1\n", "line 2: material cloth has no parameter shine"},
      {"material cloth s\noverride cloth shine x\n", "line 2: expected: override <material> <param> <values...>"},
  };
  for (const auto& c : cases) {
    ModelFile file;
    std::string error;
    EXPECT_FALSE(ParseModelFile(c.text, &file, &error, reader)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Without a reader nothing is included; without nodes no joint rests on one.
  ModelFile file;
  std::string error;
  EXPECT_FALSE(ParseModelFile("include base.txt\n", &file, &error));
  EXPECT_EQ(error, "line 1: include without a folder to read base.txt from");
  Description description;
  EXPECT_FALSE(ParseDescription("mesh m\njoint a rest\n", &description, &error));
  EXPECT_EQ(error, "line 2: joint ... rest binds to a node: only a whole model file (--mdl) has nodes");
}

}  // namespace

}  // namespace model_writer_test
