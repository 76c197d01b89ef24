/*
 * Checks how a mesh record in format versions 0, 1 and 2 becomes a live mesh, and how that mesh is
 * then skinned and drawn. Small builders make a record, mdl::WriteMesh turns it into bytes
 * (damaged on request), and ReadMesh fills a mesh whose parts, joints, bounds and collision tree
 * are compared with the record. The skinning tests bind joints before they compute a palette. The
 * drawing tests build a model, a material and a model instance in that order, then compare the
 * renderer calls or the device state of a draw with the expected ones.
 */
#include "core/graphics/mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/resource/vrx_model_block_reader.h"
#include "vrx/core/graphics/graphics_test_device.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace mesh_test {

namespace {

using namespace mesh_test;
using vmath::Matrix4;
using vmath::Vector3;

// Fills the stream with the rising floats 0, 1, 2 and so on. The stride is in bytes, so four
// vertices of stride 12 give 4 * 12 / 4 = 12 floats. A stride that is no multiple of 4 would be
// cut down to whole floats in total.
mdl::StreamRecord Stream(uint32_t kind, uint32_t stride, uint32_t vertices = 4) {
  std::vector<float> values(vertices * stride / 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  return {kind, stride, mdl::FloatBytes(values)};
}

// The stride is the byte width of one index and goes both into the record and to the packer, so
// the two agree: six indices at stride 2 make 12 bytes.
mdl::StreamRecord Indices(const std::vector<uint32_t>& indices, uint32_t stride) {
  return {vrx::kStreamIndices, stride, mdl::IndexBytes(indices, stride)};
}

// Takes the bind matrix itself, not its inverse; the reader does the inverting. The copy is raw
// and as long as the record's array, so Matrix4 must be at least that large.
mdl::JointRecord Joint(const std::string& name, const Matrix4& bind) {
  mdl::JointRecord joint;
  joint.name = name;
  std::memcpy(joint.bind, &bind, sizeof joint.bind);
  return joint;
}

// One part (position, normal, 16-bit indices), two joints, bounds, a one-triangle collision tree.
mdl::MeshRecord SampleMesh() {
  mdl::MeshRecord mesh;
  mesh.name = "body";
  mdl::PartRecord part;
  part.streams = {Stream(vrx::kStreamPosition, 12), Stream(vrx::kStreamNormal, 12), Indices({0, 1, 2, 2, 1, 3}, 2)};
  // Read back for version 2 alone; for the older versions the part reports -1 and the count
  // follows from the index buffer.
  part.indexCount = 6;
  part.layoutFlags = 6;
  mesh.parts = {part};
  mesh.joints = {Joint("root", Matrix4::Identity()), Joint("arm", Matrix4::Translation(Vector3(0, 2, 0)))};
  const float minimum[3] = {-1, -2, -3}, maximum[3] = {1, 2, 3};
  std::memcpy(mesh.boundsMin, minimum, sizeof minimum);
  std::memcpy(mesh.boundsMax, maximum, sizeof maximum);
  mdl::CollisionTriangle triangle;
  // Each float holds its own position, so a field read from the wrong place shows at once:
  // vertex2.x must come back as 6 and the last sphere value as 15.
  for (int i = 0; i < 16; ++i) triangle.values[i] = static_cast<float>(i);
  mesh.triangles = {triangle};
  mdl::CollisionNode leaf;
  // Item 0 is an index in the record; after the read the node holds a pointer to the first
  // collision entry instead.
  leaf.items = {0};
  mesh.nodes = {leaf};
  mesh.collisionFlags = 0x15;
  return mesh;
}

// Compares as many floats as b holds, so a must point to at least that many. Each may differ by up
// to 1e-5, which absorbs the rounding of rotations and inverses. An empty b matches anything.
bool Near(const float* a, const std::vector<float>& b) {
  for (size_t i = 0; i < b.size(); ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
  }
  return true;
}

// The form of one palette entry: the upper three rows of a matrix, row by row, with the
// translation in the fourth place of each row (floats 3, 7 and 11).
const std::vector<float> kIdentityRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

class MeshTest : public MeshFixture {};

// Reads one record in all three versions and expects the same mesh, apart from the streams, index
// count and layout flags, which depend on the version.
TEST_F(MeshTest, EveryVersionReadsToTheSameMesh) {
  auto* model = Keep(new vrx::Model("hero"));
  vrx::Material* material = MakeMaterial(mdl::MaterialRecord());
  // The material has to be in the model before the mesh is read, because the reader looks up the
  // part's material index there.
  ASSERT_TRUE(model->AddMaterial(material));
  const mdl::MeshRecord record = SampleMesh();
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE(version);
    // A new mesh for each version: a mesh that already holds parts and bounds would skip them in
    // the next read and the check would see old data.
    vrx::Mesh mesh;
    bool hasPartData = false;
    ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, version), version, model, false, &hasPartData), 0) << Logged();
    EXPECT_TRUE(hasPartData);
    EXPECT_STREQ(mesh.GetName(), "body");
    ASSERT_EQ(mesh.GetParts().GetCount(), 1u);
    const vrx::MeshPart* part = mesh.GetParts()[0];
    EXPECT_EQ(part->GetMesh(), &mesh);
    EXPECT_EQ(part->GetModel(), model);
    EXPECT_EQ(part->GetMaterial(), material);
    EXPECT_EQ(part->GetTopology(), 3u);
    if (version < 2) {
      // The streams come with the record; the part draws its whole index buffer.
      ASSERT_EQ(part->GetStreamCount(), 2u);
      // The index stream is not counted among the vertex streams. It becomes the index buffer, so
      // three streams in the record leave two here, with the normals at place 1.
      EXPECT_EQ(part->GetStream(1)->GetDesc().attribute, vrx::kStreamNormal);
      EXPECT_EQ(part->GetStream(1)->GetDesc().stride, 12u);
      ASSERT_NE(part->GetIndexBuffer(), nullptr);
      EXPECT_EQ(part->GetIndexBuffer()->GetDesc().size, 12u);
      EXPECT_EQ(part->GetIndexBuffer()->GetDesc().stride, 2u);
      // -1 stands for no count of its own; a draw then derives it from the buffer, here 12 bytes /
      // 2 = 6 indices.
      EXPECT_EQ(part->GetIndexCount(), -1);
    } else {
      EXPECT_EQ(part->GetStreamCount(), 0u);
      EXPECT_EQ(part->GetIndexCount(), 6);
      EXPECT_EQ(part->GetLayoutFlags(), 6u);
    }
    ASSERT_EQ(mesh.GetJoints().GetCount(), 2u);
    EXPECT_STREQ(mesh.GetJoints()[1].name.CStr(), "arm");
    // The mesh stores the inverse of the bind matrix, so the record's translation by +2 along y
    // reads back as -2.
    EXPECT_EQ(mesh.GetJoints()[1].inverseBindMatrix.GetTranslation().y, -2.0f);
    EXPECT_TRUE(mesh.IsSkinned());
    EXPECT_EQ(mesh.GetBounds().minimum.z, -3.0f);
    EXPECT_EQ(mesh.GetBounds().maximum.y, 2.0f);
    ASSERT_EQ(mesh.GetCollision().GetTriangles().GetCount(), 1u);
    EXPECT_EQ(mesh.GetCollision().GetTriangles()[0].vertex2.x, 6.0f);
    EXPECT_EQ(mesh.GetCollision().GetTriangles()[0].sphere[3], 15.0f);
    ASSERT_EQ(mesh.GetCollision().GetNodes().GetCount(), 1u);
    EXPECT_EQ(mesh.GetCollision().GetNodes()[0].items[0], &mesh.GetCollision().GetEntries()[0]);
    EXPECT_EQ(mesh.GetCollisionFlags(), 0x15u);
    EXPECT_TRUE(mesh.ArePartsLoaded());
    EXPECT_TRUE(mesh.AreBoundsLoaded());
  }
}

// A second read must not replace what is already loaded, and Release must give up the parts but
// not the bounds. The second record differs in part count, bounds and collision flags, so that
// taking any of them over would show.
TEST_F(MeshTest, ReadingARecordAgainSkipsWhatTheMeshHolds) {
  mdl::MeshRecord record = SampleMesh();
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE(version);
    vrx::Mesh mesh;
    ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, version), version), 0);
    const vrx::MeshPart* part = mesh.GetParts()[0];
    mdl::MeshRecord other = record;
    other.boundsMin[0] = -50;
    other.collisionFlags = 7;
    other.parts.push_back(other.parts[0]);
    ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(other, version), version), 0);
    EXPECT_EQ(mesh.GetParts().GetCount(), 1u);
    // Comparing the pointer proves that the part was kept, not rebuilt with equal content.
    EXPECT_EQ(mesh.GetParts()[0], part);
    EXPECT_EQ(mesh.GetBounds().minimum.x, -1.0f);
    EXPECT_EQ(mesh.GetCollisionFlags(), 0x15u);

    // After a release the parts come back and the bounds stay.
    mesh.Release();
    EXPECT_FALSE(mesh.ArePartsLoaded());
    ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(other, version), version), 0);
    // Two parts show that this read took them from the second record, while a minimum of -1
    // instead of -50 shows that the bounds still come from the first.
    EXPECT_EQ(mesh.GetParts().GetCount(), 2u);
    EXPECT_EQ(mesh.GetBounds().minimum.x, -1.0f);
  }
}

TEST_F(MeshTest, SkippedPartsLeaveTheBoundsToBeRead) {
  const mdl::MeshRecord record = SampleMesh();
  for (uint32_t version : {0u, 1u, 2u}) {
    vrx::Mesh mesh;
    // The fifth argument asks the reader to leave out the parts. The null model before it is
    // allowed as well.
    ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, version), version, nullptr, true), 0);
    // Version 2 parts hold no buffers, so they are read all the same.
    EXPECT_EQ(mesh.ArePartsLoaded(), version >= 2) << version;
    // Bounds and collision flags have to arrive even when the parts were left out, so a caller can
    // have them without creating buffers.
    EXPECT_TRUE(mesh.AreBoundsLoaded());
    EXPECT_EQ(mesh.GetCollisionFlags(), 0x15u);
  }
}

// Damages one field at a time and expects the read to return 1 with a message that names the
// field.
TEST_F(MeshTest, BrokenRecordsFailTheRead) {
  const struct {
    mdl::Damage damage;
    // Both ends are included. The stream cases stop at version 1 because a version 2 part has no
    // streams in its record.
    uint32_t fromVersion, toVersion;
    // Searched for as a part of the log, so a message that ends in "=" leaves the number open,
    // while 1048576 pins the count that was written.
    const char* message;
  } cases[] = {
      {mdl::Damage::NameOutside, 0, 2, "invalid mdl: data ends early"},
      {mdl::Damage::Truncated, 0, 0, "invalid mdl: data ends early"},
      // From version 1 the bounds block states its size, which no longer fits.
      {mdl::Damage::Truncated, 1, 2, "invalid mdl: block_size="},
      {mdl::Damage::PartBlockSizeOutside, 0, 2, "invalid mdl: block_size="},
      {mdl::Damage::PartCountOutside, 0, 2, "invalid mdl: mesh_part_count=1048576"},
      {mdl::Damage::StreamCountOutside, 0, 1, "invalid mdl: stream_count=1048576"},
      {mdl::Damage::StreamSizeOutside, 0, 1, "invalid mdl: stream_size="},
      {mdl::Damage::JointCountOutside, 0, 2, "invalid mdl: joint_count=1048576"},
      {mdl::Damage::BoundsBlockSizeOutside, 1, 2, "invalid mdl: block_size="},
      {mdl::Damage::TriangleCountOutside, 0, 2, "invalid bvh: triangle_count=1048576"},
      {mdl::Damage::NodeCountOutside, 0, 2, "invalid bvh: node_count=1048576"},
  };
  const mdl::MeshRecord record = SampleMesh();
  for (const auto& c : cases) {
    for (uint32_t version = c.fromVersion; version <= c.toVersion; ++version) {
      SCOPED_TRACE(std::string(mdl::DamageName(c.damage)) + " version " + std::to_string(version));
      vrx::Mesh mesh;
      // The log is emptied for each read; otherwise a message from an earlier case, many of which
      // are alike, could satisfy this one.
      capture_.Clear();
      EXPECT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, version, c.damage), version), 1);
      EXPECT_NE(Logged().find(c.message), std::string::npos) << Logged();
    }
  }
}

// A part count that fits in the record but passes the model reader's limit is refused like the
// other counts of a model.
TEST_F(MeshTest, PartCountsAboveTheReadersLimitAreRefused) {
  // The limit is 10000, as the refused count 10001 in the last message shows. Version 2 keeps
  // these records small, since its parts come without streams.
  mdl::MeshRecord record = SampleMesh();
  record.parts.assign(vrx::kModelRecordLimit, mdl::PartRecord());
  vrx::Mesh most;
  capture_.Clear();
  ASSERT_EQ(ReadMesh(&most, mdl::WriteMesh(record, 2), 2), 0);
  // Exactly the limit is still accepted; the next part makes the read fail.
  EXPECT_EQ(most.GetParts().GetCount(), vrx::kModelRecordLimit);
  EXPECT_EQ(Logged().find("mesh_part_count"), std::string::npos);

  record.parts.push_back(mdl::PartRecord());
  vrx::Mesh over;
  capture_.Clear();
  EXPECT_EQ(ReadMesh(&over, mdl::WriteMesh(record, 2), 2), 1);
  EXPECT_NE(Logged().find("invalid mdl: mesh_part_count=10001"), std::string::npos) << Logged();
}

// Unlike a bad count, a bad link inside the tree does not fail the read: ReadMesh returns 0, logs
// the fault and drops the whole collision tree, its triangles included. The collision flags stay.
TEST_F(MeshTest, ARefusedCollisionTreeLeavesTheMeshWithoutCollision) {
  mdl::MeshRecord record = SampleMesh();
  mdl::CollisionNode root;
  // A root with two children, since the one-leaf tree of SampleMesh has no child link that could
  // be damaged. Both leaves may name the same triangle.
  root.left = 1;
  root.right = 2;
  mdl::CollisionNode leaf;
  leaf.items = {0};
  record.nodes = {root, leaf, leaf};
  for (mdl::Damage damage : {mdl::Damage::ItemOutside, mdl::Damage::ChildBeforeParent}) {
    for (uint32_t version : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(mdl::DamageName(damage)) + " version " + std::to_string(version));
      vrx::Mesh mesh;
      capture_.Clear();
      ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, version, damage), version), 0);
      EXPECT_TRUE(mesh.GetCollision().IsEmpty());
      EXPECT_EQ(mesh.GetCollision().GetTriangles().GetCount(), 0u);
      EXPECT_EQ(mesh.GetCollisionFlags(), 0x15u);
      EXPECT_NE(Logged().find("invalid bvh:"), std::string::npos);
    }
  }
}

TEST_F(MeshTest, AMaterialIndexOutsideTheModelGivesNoMaterial) {
  auto* model = Keep(new vrx::Model("hero"));
  ASSERT_TRUE(model->AddMaterial(MakeMaterial(mdl::MaterialRecord())));
  mdl::MeshRecord record = SampleMesh();
  // The model holds one material, so 0 is the last valid index and 1 is the first one outside. The
  // read goes on, and the part merely has no material.
  record.parts[0].material = 1;
  vrx::Mesh mesh;
  ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, 1), 1, model), 0);
  EXPECT_EQ(mesh.GetParts()[0]->GetMaterial(), nullptr);
  EXPECT_NE(Logged().find("invalid mdl: material_index=1 (mesh body)"), std::string::npos);
  // A part instance of it has no material instance and draws nothing.
  vrx::MeshInstance instance(&mesh, nullptr, nullptr, 0);
  test::RecordingRenderer recorder;
  vrx::MeshDrawContext context;
  context.renderer = &recorder;
  // A part without material is not an error for a draw: it returns 0 before anything is bound.
  EXPECT_EQ(instance.GetPartInstances()[0]->Draw(context, 1, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(MeshTest, StreamsBeyondThePartsRoomAreRefused) {
  mdl::MeshRecord record;
  mdl::PartRecord part;
  // The record asks for 5 + 3 + 9 + 3 = 20 streams. One colour set and one texture set are over
  // their own limits, which leaves 5 + 2 + 8 = 15. Two of the three position streams then fill the
  // part up to 17 and the last is refused, so three refusals are logged and the read still
  // succeeds.
  for (uint32_t kind : {0u, 1u, 2u, 5u, 6u}) part.streams.push_back(Stream(kind, 4));
  for (int i = 0; i < 3; ++i) part.streams.push_back(Stream(vrx::kStreamColor, 4));
  for (int i = 0; i < 9; ++i) part.streams.push_back(Stream(vrx::kStreamTexcoord, 8));
  for (int i = 0; i < 3; ++i) part.streams.push_back(Stream(vrx::kStreamPosition, 4));
  record.parts = {part};
  vrx::Mesh mesh;
  ASSERT_EQ(ReadMesh(&mesh, mdl::WriteMesh(record, 1), 1), 0);
  // Two colour sets, eight texture sets and seventeen streams in all; each refused buffer is
  // dropped (the stand-in's live objects are counted when the test ends).
  EXPECT_EQ(mesh.GetParts()[0]->GetStreamCount(), 17u);
  EXPECT_EQ(LoggedLines("mesh part: no room for a vertex stream of kind ").size(), 3u);
  // A stream that could not be made is refused too.
  EXPECT_FALSE(mesh.GetParts()[0]->AddVertexStream(nullptr));
}

// Checks the lookup from a shader's set number to a stream. The material's table translates the
// number first if it has an entry for it; a set that the part lacks then falls back to set 0, and
// a kind that the part lacks gives null.
TEST_F(MeshTest, SetTablesMapShaderSetsToStreams) {
  vrx::MeshPart part(nullptr);
  std::vector<vrx::VertexBuffer*> texcoords;
  for (int set = 0; set < 4; ++set) {
    vrx::BufferDesc desc;
    desc.attribute = vrx::kStreamTexcoord;
    desc.size = 8;
    desc.stride = 8;
    const float data[2] = {};
    texcoords.push_back(device_->CreateVertexBuffer(desc, data));
    // The order of adding gives the set number, so texcoords[i] becomes set i. The part takes the
    // buffer over and the test never frees it.
    ASSERT_TRUE(part.AddVertexStream(texcoords.back()));
  }
  vrx::BufferDesc colorDesc;
  colorDesc.attribute = vrx::kStreamColor;
  colorDesc.size = 4;
  colorDesc.stride = 4;
  const uint32_t white = 0xFFFFFFFF;
  vrx::VertexBuffer* color = device_->CreateVertexBuffer(colorDesc, &white);
  ASSERT_TRUE(part.AddVertexStream(color));

  mdl::MaterialRecord record;
  // The place in the table is the shader's set and the value is the part's set: 0 reads 0, 1 reads
  // 3, and 2 asks for 200, which does not exist.
  record.texcoordSets = {0, 3, 200};
  record.colorSets = {1};
  const vrx::Material* mapped = ReadMaterial(record);
  const vrx::Material* plain = ReadMaterial(mdl::MaterialRecord());
  const struct {
    int32_t kind;
    uint32_t set;
    const vrx::Material* material;
    vrx::VertexBuffer* stream;
  } cases[] = {
      {vrx::kStreamTexcoord, 1, mapped, texcoords[3]},  // TEXCOORD1 reads set 3
      {vrx::kStreamTexcoord, 1, plain, texcoords[1]},
      {vrx::kStreamTexcoord, 2, mapped, texcoords[0]},  // set 200: none, so set 0
      {vrx::kStreamTexcoord, 3, mapped, texcoords[3]},  // beyond the table: itself
      {vrx::kStreamTexcoord, 9, plain, texcoords[0]},   // a set a part cannot have
      {vrx::kStreamColor, 0, mapped, color},            // colour set 1 is missing: set 0
      {vrx::kStreamPosition, 0, plain, nullptr},
      {-1, 0, plain, nullptr},
      {vrx::kStreamIndices, 0, plain, nullptr},
  };
  // The set 9 case passes through untranslated, finds no stream and ends at set 0. The last three
  // kinds have no vertex stream in this part, so there is nothing to fall back to.
  for (const auto& c : cases) {
    EXPECT_EQ(part.GetVertexStream(c.kind, c.set, c.material), c.stream) << c.kind << " " << c.set;
  }

  // A part with fewer sets: TEXCOORD1 maps to 3, which this part lacks.
  vrx::MeshPart small(nullptr);
  const float zeros[2] = {};
  // One buffer's description serves for both streams, since it says nothing of the set; again the
  // order of adding makes them sets 0 and 1.
  ASSERT_TRUE(small.AddVertexStream(device_->CreateVertexBuffer(texcoords[0]->GetDesc(), zeros)));
  vrx::VertexBuffer* second = device_->CreateVertexBuffer(texcoords[0]->GetDesc(), zeros);
  ASSERT_TRUE(small.AddVertexStream(second));
  EXPECT_EQ(small.GetVertexStream(vrx::kStreamTexcoord, 1, mapped), small.GetStream(0));
  // Without a table set 1 is found directly, which shows that the fallback above came from the
  // mapping and not from a missing second set.
  EXPECT_EQ(small.GetVertexStream(vrx::kStreamTexcoord, 1, plain), second);
}

// Prepares a mesh that has joints but no parts, which is enough for a skinning palette. A palette
// holds 12 floats for each joint.
class SkinningTest : public MeshFixture {
 protected:
  // A mesh with the given bind matrices, read from its record.
  void MakeMesh(const std::vector<Matrix4>& binds) {
    mdl::MeshRecord record;
    // The joints are named j0, j1 and so on by position; the functions passed to BindJoints rely
    // on these names.
    for (size_t i = 0; i < binds.size(); ++i) record.joints.push_back(Joint(std::string("j").append(std::to_string(i)), binds[i]));
    ASSERT_EQ(ReadMesh(&mesh_, mdl::WriteMesh(record, 2), 2), 0);
  }

  // A member so that it outlives the mesh instances, which are locals of the tests and hold a
  // pointer to it.
  vrx::Mesh mesh_;
};

// The capacity counts joints, not floats. With 11 joints a capacity of 10 is refused as a whole:
// the result is 0 and no part of the palette is written.
TEST_F(SkinningTest, ACapacityBelowTheJointCountWritesNothing) {
  MakeMesh(std::vector<Matrix4>(11, Matrix4::Identity()));
  vrx::MeshInstance instance(&mesh_, nullptr, nullptr, 0);
  // -7 does not occur in a palette of identities, so any float that was written would be noticed.
  std::vector<float> palette(12 * 11, -7.0f);
  EXPECT_EQ(instance.ComputeSkinningPalette(palette.data(), 10), 0u);
  EXPECT_EQ(palette, std::vector<float>(12 * 11, -7.0f));
  EXPECT_EQ(instance.ComputeSkinningPalette(palette.data(), 11), 11u);
}

// A joint that was never bound ignores both its bind matrix and the world matrix. Both are set to
// something else than the identity here, so either one leaking into the palette would show.
TEST_F(SkinningTest, UnboundJointsGiveIdentities) {
  MakeMesh({Matrix4::Translation(Vector3(0, 2, 0)), Matrix4::Scale(Vector3(2, 2, 2))});
  vrx::MeshInstance instance(&mesh_, nullptr, nullptr, 0);
  const Matrix4 world = Matrix4::Translation(Vector3(5, 0, 0));
  instance.SetWorldMatrix(&world);
  std::vector<float> palette(24, -7.0f);
  ASSERT_EQ(instance.ComputeSkinningPalette(palette.data(), 2), 2u);
  EXPECT_TRUE(Near(palette.data(), kIdentityRows));
  EXPECT_TRUE(Near(palette.data() + 12, kIdentityRows));
}

// Checks the product for one palette entry, including the order of its factors, and the identity
// given to joints that cannot be computed.
TEST_F(SkinningTest, BoundJointsGiveTheirMatrixRelativeToTheWorld) {
  MakeMesh({Matrix4::Identity(), Matrix4::Translation(Vector3(0, 2, 0)), Matrix4::Identity(), Matrix4::Identity()});
  const Matrix4 nodes[] = {Matrix4::Translation(Vector3(3, 0, 0)), Matrix4::Translation(Vector3(3, 0, 0)),
                           Matrix4::RotationZ(1.5707963f)};
  vrx::MeshInstance instance(&mesh_, nullptr, nullptr, 0);
  // Called with a joint's name and returns its node matrix, or null for a joint without node. The
  // instance keeps these pointers for later palettes, so the nodes array must stay alive as long
  // as they are used.
  instance.BindJoints([&nodes](const char* name) -> const Matrix4* {
    const std::string joint = name;
    return joint == "j0" ? &nodes[0] : joint == "j1" ? &nodes[1] : joint == "j2" ? &nodes[2] : nullptr;
  });
  ASSERT_EQ(instance.GetJointNodes().GetCount(), 4u);
  EXPECT_EQ(instance.GetJointNodes()[3], nullptr);

  // Without a world matrix: N x B^-1, three rows of four.
  std::vector<float> palette(48);
  ASSERT_EQ(instance.ComputeSkinningPalette(palette.data(), 4), 4u);
  EXPECT_TRUE(Near(palette.data(), {1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0}));

  // W^-1 x N x B^-1 with W a translation by (1, 0, 0); a joint without node is the identity.
  const Matrix4 world = Matrix4::Translation(Vector3(1, 0, 0));
  instance.SetWorldMatrix(&world);
  ASSERT_EQ(instance.ComputeSkinningPalette(palette.data(), 4), 4u);
  EXPECT_TRUE(Near(palette.data(), {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0}));
  // Joint j1 adds its bind matrix: x is 3 - 1 = 2 from node and world, and y is -2 from the
  // inverse of the translation by 2.
  EXPECT_TRUE(Near(palette.data() + 12, {1, 0, 0, 2, 0, 1, 0, -2, 0, 0, 1, 0}));
  // The rotation shows the order. The inverse world translation is applied after the quarter turn,
  // so -1 stays in x; the other way round it would be turned into y.
  EXPECT_TRUE(Near(palette.data() + 24, {0, -1, 0, -1, 1, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(Near(palette.data() + 36, kIdentityRows));

  // A world matrix without inverse (scaled to nothing) leaves the joints in place.
  const Matrix4 hidden = Matrix4::Scale(Vector3(0, 0, 0));
  instance.SetWorldMatrix(&hidden);
  ASSERT_EQ(instance.ComputeSkinningPalette(palette.data(), 4), 4u);
  // This holds for the bound joints too. Without the fallback a world scale of 0 would leave no
  // valid matrix to multiply by.
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(Near(palette.data() + 12 * j, kIdentityRows)) << j;
}

// A scale of 0 along y cannot be inverted. The read reports the joint but succeeds, and takes the
// identity as the inverse, so the palette entry is the node's matrix alone, here a translation by
// 4 along z.
TEST_F(SkinningTest, ABindMatrixWithoutInverseSkinsAsTheIdentity) {
  MakeMesh({Matrix4::Scale(Vector3(1, 0, 1))});
  EXPECT_NE(Logged().find("invalid mdl: bind matrix of joint j0 has no inverse"), std::string::npos);
  const Matrix4 node = Matrix4::Translation(Vector3(0, 0, 4));
  vrx::MeshInstance instance(&mesh_, nullptr, nullptr, 0);
  // Gives the same node for any name, which will do as the mesh has a single joint.
  instance.BindJoints([&node](const char*) { return &node; });
  std::vector<float> palette(12);
  ASSERT_EQ(instance.ComputeSkinningPalette(palette.data(), 1), 1u);
  EXPECT_TRUE(Near(palette.data(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 4}));
}

// A model with one mesh of one part (position, four texture sets, normal; six 16-bit indices)
// and materials over a shader family "mesh" whose opaque vertex shader reads POSITION,
// TEXCOORD1 and NORMAL.
class MeshDrawTest : public MeshFixture {
 protected:
  // Builds the scene in the order its pieces need: shader variants and texture first, then the
  // material, the model, the mesh and last the model instance. A fatal failure in here makes the
  // test framework skip the test body.
  void SetUp() override {
    MeshFixture::SetUp();
    // The shader reads texture set 1 and not 0, so a draw has to go through the material's set
    // table to find the right stream.
    dxbc::ShaderDescription vertex = VertexShaderWith({{"POSITION", 0}, {"TEXCOORD", 1}, {"NORMAL", 0}});
    vertex.constantBuffers.push_back(MaterialConstants(16, {{"tint", 0, 16}}));
    WriteVariant("mesh", "COMPILE_VS", vertex);
    WriteVariant("mesh", "COMPILE_PS", ShaderOf(dxbc::Stage::Pixel));
    // The transparent variant reads blend weights, which the part lacks.
    WriteVariant("mesh", "COMPILE_VSBUILD_TRANSPARENT", VertexShaderWith({{"POSITION", 0}, {"BLENDWEIGHTS", 0}}));
    WriteVariant("mesh", "COMPILE_PSBUILD_TRANSPARENT", ShaderOf(dxbc::Stage::Pixel));
    // The shadow variant and the tessellation variant read the position alone, so draws with them
    // bind one stream instead of three.
    WriteVariant("mesh", "COMPILE_VSBUILD_SHADOW", VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("mesh", "COMPILE_PSBUILD_SHADOW", ShaderOf(dxbc::Stage::Pixel));
    WriteVariant("mesh", "COMPILE_VSBUILD_TESSELLATION", VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("mesh", "COMPILE_HSBUILD_TESSELLATION", ShaderOf(dxbc::Stage::Hull));
    WriteVariant("mesh", "COMPILE_DSBUILD_TESSELLATION", ShaderOf(dxbc::Stage::Domain));
    WriteVariant("mesh", "COMPILE_PSBUILD_TESSELLATION", ShaderOf(dxbc::Stage::Pixel));
    WriteTexture("albedo");

    model_ = Keep(new vrx::Model("hero"));
    // Blend mode 1 makes this a blending material, on which the shadow pass depends. The table {0,
    // 3} sends the shader's TEXCOORD1 to texture set 3.
    vrx::Material* material = MakeMaterial(Record("skin", 1, vrx::MaterialRenderState::kCastsShadows | 6, {0, 3}));
    material->Setup(0);
    ASSERT_TRUE(model_->AddMaterial(material));

    mdl::MeshRecord record;
    record.name = "body";
    mdl::PartRecord part;
    part.streams = {Stream(vrx::kStreamPosition, 12)};
    // After this the position is stream 0, texture sets 0 to 3 are streams 1 to 4 and the normal
    // is stream 5; the tests refer to these numbers.
    for (int set = 0; set < 4; ++set) part.streams.push_back(Stream(vrx::kStreamTexcoord, 8));
    part.streams.push_back(Stream(vrx::kStreamNormal, 12));
    part.streams.push_back(Indices({0, 1, 2, 2, 1, 3}, 2));
    record.parts = {part};
    auto* mesh = new vrx::Mesh;
    // Written as version 1 so that the streams come with the record. The material is already in
    // the model at this point, so the part can find it.
    ASSERT_EQ(ReadMesh(mesh, mdl::WriteMesh(record, 1), 1, model_), 0);
    // The mesh must be in the model before the model instance is made, which creates its mesh
    // instances from the meshes the model holds then.
    ASSERT_TRUE(model_->AddMesh(mesh));
    part_ = mesh->GetParts()[0];
    part_->SetLayoutFlags(6);

    instance_ = Keep(new vrx::ModelInstance(model_, 0));
    partInstance_ = instance_->GetMeshInstances()[0]->GetPartInstances()[0];
    material_ = partInstance_->GetMaterialInstance();
    ASSERT_NE(material_, nullptr);
    // Drops the device commands of the setup, so that a test sees those of its own draw.
    context_->ClearLog();
  }

  // Describes a material over the shader family "mesh" with one texture and one parameter. The
  // default texture is the one SetUp wrote; a different name gives a material whose texture cannot
  // be found.
  static mdl::MaterialRecord Record(const std::string& name, uint32_t blend, uint32_t renderFlags,
                                    std::vector<uint8_t> texcoordSets = {}, const std::string& texture = "albedo") {
    mdl::MaterialRecord record;
    record.name = name;
    record.shader = "mesh";
    record.textures = {{texture, 2, -1, 0, 2}};
    // These four floats are the 16 bytes that must turn up in the material's constant buffer.
    record.params = {{"tint", 7, {0.25f, 0.5f, 0.75f, 1.0f}}};
    record.texcoordSets = std::move(texcoordSets);
    record.blendMode = blend;
    record.cullMode = 1;
    record.renderFlags = renderFlags;
    return record;
  }

  // An instance of a material of its own over the same shader family.
  vrx::MaterialInstance* OtherInstance(const mdl::MaterialRecord& record) {
    // The material stays out of the model and is set up before its instance is made. The instance
    // gets constants of its own, so its buffer differs from that of material_.
    vrx::Material* material = ReadMaterial(record);
    material->Setup(0);
    return Keep(new vrx::MaterialInstance(material, true));
  }

  // Shortens the common case of a call text with up to two pointers. Texts with numbers, or with
  // more values, use Format directly.
  static std::string F(const char* format, const void* a = nullptr, const void* b = nullptr) {
    return test::RecordingRenderer::Format(format, a, b);
  }

  // None of these is deleted here. Model and model instance are handed to Keep, and the others are
  // reached through them, so they are valid only as long as those two live.
  vrx::Model* model_ = nullptr;
  vrx::MeshPart* part_ = nullptr;
  vrx::ModelInstance* instance_ = nullptr;
  vrx::MeshPartInstance* partInstance_ = nullptr;
  vrx::MaterialInstance* material_ = nullptr;
};

// Draws through the device renderer and checks the state that was bound at the moment of the draw,
// not just the calls that led to it.
TEST_F(MeshDrawTest, ADrawBindsWhatThePartAndMaterialGiveAndDraws) {
  // The tint has to be written to the constant buffer before the draw, or the bytes compared below
  // would not be there. The log is cleared again so that it starts with the draw.
  material_->UpdateConstantBuffer(renderer_);
  context_->ClearLog();
  vrx::MeshDrawContext context;
  context.renderer = renderer_;
  // The arguments after the context are the instance count, a material instance to use instead, an
  // indirect argument buffer with its offset, and an index buffer to use instead. Null keeps the
  // part's own choice.
  ASSERT_EQ(partInstance_->Draw(context, 2, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(context.drawCount, 1u);

  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstanced);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->args[0], 6u);  // the whole 16-bit index buffer
  EXPECT_EQ(draws[0]->args[1], 2u);
  ASSERT_NE(draws[0]->snapshot, nullptr);
  const d3d::StateSnapshot& snapshot = *draws[0]->snapshot;
  const d3d::BoundState& state = snapshot.state;

  // Streams in signature order: POSITION, TEXCOORD1 (set 3 through the material's table), NORMAL.
  auto native = [](vrx::VertexBuffer* buffer) { return static_cast<vrx::VertexBufferDX11*>(buffer)->GetObjects().buffer; };
  EXPECT_EQ(state.vertexBuffers[0], native(part_->GetStream(0)));
  // Shader set 1 maps to texture set 3, and with the position in front of the texture sets that is
  // stream 1 + 3 = 4.
  EXPECT_EQ(state.vertexBuffers[1], native(part_->GetStream(4)));
  EXPECT_EQ(state.vertexBuffers[2], native(part_->GetStream(5)));
  EXPECT_EQ(state.vertexStrides[0], 12u);
  EXPECT_EQ(state.vertexStrides[1], 8u);
  EXPECT_EQ(state.vertexStrides[2], 12u);
  EXPECT_EQ(state.indexBuffer, static_cast<vrx::IndexBufferDX11*>(part_->GetIndexBuffer())->GetObjects().buffer);
  EXPECT_EQ(state.indexFormat, d3d::FORMAT_R16_UINT);
  EXPECT_EQ(state.topology, d3d::PRIMITIVE_TOPOLOGY_TRIANGLELIST);

  // Layout flags 6 pass unchanged and select layout variant 4.
  const vrx::Material* material = material_->GetMaterial();
  auto* vertexShader = static_cast<vrx::VertexShaderDX11*>(material->GetVertexShader(0, 0));
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Vertex).shader, vertexShader->GetShader());
  EXPECT_EQ(state.inputLayout, vertexShader->GetInputLayout(4));
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Pixel).shader,
            static_cast<vrx::PixelShaderDX11*>(material->GetPixelShader(0))->GetShader());
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Hull).shader, nullptr);

  // The texture and its sampler at the entry's slot; the material constants at b5 of both stages.
  const vrx::MaterialInstance::TextureEntry& texture = material_->GetTextures()[0];
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Pixel).resources[2],
            static_cast<vrx::TextureDX11*>(texture.texture)->GetShaderView());
  vrx::RenderStateCacheDX11& states = device_->GetStates();
  // The cache returns the same object for the same state value, which is why pointers can be
  // compared here and below. Each Acquire adds a reference that the test has to release.
  d3d::SamplerState* sampler = states.AcquireSamplerState(texture.samplerState);
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Pixel).samplers[2], sampler);
  d3d::SafeRelease(sampler);
  d3d::Buffer* constants = static_cast<vrx::ConstantBufferDX11*>(material_->GetConstantBuffer())->GetBuffer();
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Vertex).constantBuffers[5], constants);
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Pixel).constantBuffers[5], constants);
  const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // These are the bytes the buffer held when the draw was issued, taken from the snapshot.
  const std::vector<uint8_t>& bytes = snapshot.Constants(d3d::ShaderStage::Vertex, 5);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(std::memcmp(bytes.data(), tint, 16), 0);

  // The material's states.
  d3d::BlendState* blend = states.AcquireBlendState(material_->GetBlendState());
  d3d::RasterizerState* rasterizer = states.AcquireRasterizerState(material_->GetRasterizerState());
  d3d::DepthStencilState* depth = states.AcquireDepthStencilState(material_->GetDepthStencilState());
  EXPECT_EQ(state.blendState, blend);
  EXPECT_EQ(state.rasterizerState, rasterizer);
  EXPECT_EQ(state.depthStencilState, depth);
  d3d::SafeRelease(blend);
  d3d::SafeRelease(rasterizer);
  d3d::SafeRelease(depth);
}

// Compares the exact list of renderer calls for several passes, sub-passes and materials. The
// order of the calls counts as well as their content.
TEST_F(MeshDrawTest, DrawsFollowThePassSubPassAndMaterial) {
  test::RecordingRenderer recorder;
  vrx::MeshDrawContext context;
  context.renderer = &recorder;
  const vrx::Material* material = material_->GetMaterial();
  vrx::ConstantBuffer* constants = material_->GetConstantBuffer();
  vrx::VertexBuffer* position = part_->GetStream(0);
  // One entry for each element of the shader's signature, in its order: position with stride 12,
  // texture set 3 with stride 8, normal with stride 12.
  const std::string streams =
      test::RecordingRenderer::Format("SetVertexBuffers 3 %p:12:0 %p:8:0 %p:12:0", static_cast<void*>(position),
                                      static_cast<void*>(part_->GetStream(4)), static_cast<void*>(part_->GetStream(5)));
  const std::string texture = F("SetPSResource 2 %p", material_->GetTextures()[0].texture);
  const std::string sampler = test::RecordingRenderer::Format("SetPSSampler 2 %u", material_->GetTextures()[0].samplerState);
  const std::vector<std::string> states = {
      test::RecordingRenderer::Format("SetBlendState %u", material_->GetBlendState()),
      test::RecordingRenderer::Format("SetRasterizerState %u", material_->GetRasterizerState()),
      test::RecordingRenderer::Format("SetDepthStencilState %u", material_->GetDepthStencilState())};
  // Clears the recorded calls and sets pass and sub-pass for one draw. The context is shared, so
  // other fields, such as the state overrides, stay as they are until a test resets them.
  auto draw = [&](uint32_t pass, uint32_t subPass, vrx::MaterialInstance* instance = nullptr) {
    recorder.calls.clear();
    context.pass = pass;
    context.subPass = subPass;
    return partInstance_->Draw(context, 1, instance, nullptr, 0, nullptr);
  };
  // Strings groups of calls together in order, so that an expectation can leave out or replace a
  // group.
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  // Opaque: every binding, the states, the part's topology and an instanced draw.
  ASSERT_EQ(draw(0, 0), 0);
  const std::vector<std::string> head = {F("SetVertexShader %p 6", material->GetVertexShader(0, 0)),
                                         F("SetPixelShader %p", material->GetPixelShader(0)),
                                         "SetHullShader (nil)",
                                         "SetDomainShader (nil)",
                                         streams,
                                         F("SetIndexBuffer %p", part_->GetIndexBuffer())};
  const std::vector<std::string> cbs = {F("SetVSConstantBuffer 5 %p", constants),
                                        F("SetPSConstantBuffer 5 %p", constants)};
  // The full sequence: shaders, vertex streams, index buffer, texture and sampler, material
  // constants, the three states, topology and draw.
  EXPECT_EQ(recorder.calls, join({head, {texture, sampler}, cbs, states,
                                  {"SetPrimitiveTopology 3", "DrawIndexedInstanced 6 1 0 0"}}));

  // Sub-pass 4 draws without pixel shader, textures and states; the overrides still apply.
  context.rasterizerOverride = 7;
  context.depthStencilOverride = 8;
  ASSERT_EQ(draw(0, 4), 0);
  std::vector<std::string> noPixel = head;
  // Entry 1 of the list is the pixel shader call; the checks further down count on the same place.
  noPixel[1] = "SetPixelShader (nil)";
  EXPECT_EQ(recorder.calls, join({noPixel, cbs, {"SetRasterizerState 7", "SetDepthStencilState 8"},
                                  {"SetPrimitiveTopology 3", "DrawIndexedInstanced 6 1 0 0"}}));
  // -1 means no override. Without this reset the shadow draws below would record the two state
  // calls as well.
  context.rasterizerOverride = -1;
  context.depthStencilOverride = -1;

  // Shadow pass, sub-pass 2: textures only for a blending material (this one) or one that asks
  // for them; no states.
  ASSERT_EQ(draw(2, 2), 0);
  const std::vector<std::string> shadowHead = {F("SetVertexShader %p 6", material->GetVertexShader(0, 2)),
                                               F("SetPixelShader %p", material->GetPixelShader(2)),
                                               "SetHullShader (nil)", "SetDomainShader (nil)",
                                               F("SetVertexBuffers 1 %p:12:0", position),
                                               F("SetIndexBuffer %p", part_->GetIndexBuffer())};
  // The position is the one stream this vertex shader reads. The texture is bound because the
  // material blends, and no state call appears.
  EXPECT_EQ(recorder.calls, join({shadowHead, {texture, sampler}, cbs,
                                  {"SetPrimitiveTopology 3", "DrawIndexedInstanced 6 1 0 0"}}));
  vrx::MaterialInstance* opaque = OtherInstance(Record("opaque", 0, vrx::MaterialRenderState::kCastsShadows));
  ASSERT_EQ(draw(2, 2, opaque), 0);
  // The text was made from the texture of material_. It fits the other materials too, because they
  // name the same file and share its texture object, as the count of 1 further down confirms.
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), texture), 0);
  vrx::MaterialInstance* cutOut = OtherInstance(
      Record("cutout", 0, vrx::MaterialRenderState::kCastsShadows | vrx::MaterialRenderState::kShadowTextures));
  ASSERT_EQ(draw(2, 2, cutOut), 0);
  EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), texture), 1);

  // A material without pixel shader in shadow sub-passes.
  mdl::MaterialRecord depthOnly = Record("depth_only", 0, vrx::MaterialRenderState::kCastsShadows);
  // The flag takes effect in sub-pass 3 of the shadow pass, while sub-pass 0 of the same pass
  // keeps its pixel shader.
  depthOnly.flags2 = vrx::Material::kFlagNoShadowPixelShader;
  ASSERT_EQ(draw(2, 3, OtherInstance(depthOnly)), 0);
  EXPECT_EQ(recorder.calls[1], "SetPixelShader (nil)");
  ASSERT_EQ(draw(2, 0, OtherInstance(depthOnly)), 0);
  EXPECT_NE(recorder.calls[1], "SetPixelShader (nil)");
}

// Covers the optional arguments of Draw together with a tessellating material, then the override
// set on the part instance.
TEST_F(MeshDrawTest, TessellatedIndirectAndOverriddenDraws) {
  test::RecordingRenderer recorder;
  vrx::MeshDrawContext context;
  context.renderer = &recorder;
  vrx::MaterialInstance* tessellated = OtherInstance(Record("tess", 0, vrx::MaterialRenderState::kTessellation));
  const vrx::Material* material = tessellated->GetMaterial();
  vrx::ConstantBuffer* constants = tessellated->GetConstantBuffer();
  std::unique_ptr<vrx::GPUBuffer> arguments(device_->CreateIndirectArgsBuffer(6, 1, 0, 0, 0));
  ASSERT_NE(arguments, nullptr);
  // The buffer has no initial content, since the recorder only notes its address. The test owns it
  // and the argument buffer; Draw borrows both.
  std::unique_ptr<vrx::IndexBuffer> indices(device_->CreateIndexBuffer(part_->GetIndexBuffer()->GetDesc(), nullptr));
  ASSERT_EQ(partInstance_->Draw(context, 1, tessellated, arguments.get(), 20, indices.get()), 0);
  // Tessellation adds the constants for the hull and domain stages and changes the topology from 3
  // to 5. After the draw both shaders are unset, so that a later draw does not run through them.
  // The index and instance counts are missing from the draw call because an indirect draw takes
  // them from the argument buffer.
  const std::vector<std::string> expected = {
      F("SetVertexShader %p 6", material->GetVertexShader(0, 0)),
      F("SetPixelShader %p", material->GetPixelShader(0)),
      F("SetHullShader %p", material->GetHullShader(0)),
      F("SetDomainShader %p", material->GetDomainShader(0)),
      F("SetVertexBuffers 1 %p:12:0", part_->GetStream(0)),
      F("SetIndexBuffer %p", indices.get()),
      F("SetPSResource 2 %p", tessellated->GetTextures()[0].texture),
      test::RecordingRenderer::Format("SetPSSampler 2 %u", tessellated->GetTextures()[0].samplerState),
      F("SetVSConstantBuffer 5 %p", constants),
      F("SetPSConstantBuffer 5 %p", constants),
      test::RecordingRenderer::Format("SetBlendState %u", tessellated->GetBlendState()),
      test::RecordingRenderer::Format("SetRasterizerState %u", tessellated->GetRasterizerState()),
      test::RecordingRenderer::Format("SetDepthStencilState %u", tessellated->GetDepthStencilState()),
      F("SetHSConstantBuffer 5 %p", constants),
      F("SetDSConstantBuffer 5 %p", constants),
      "SetPrimitiveTopology 5",
      F("DrawIndexedInstancedIndirect %p 20", arguments.get()),
      "SetHullShader (nil)",
      "SetDomainShader (nil)",
  };
  EXPECT_EQ(recorder.calls, expected);

  // The override material instance takes the place of the part instance's own.
  partInstance_->SetOverrideMaterialInstance(tessellated);
  recorder.calls.clear();
  ASSERT_EQ(partInstance_->Draw(context, 1, nullptr, nullptr, 0, nullptr), 0);
  // Entry 2 is the hull shader call, which would be null for the part instance's own material.
  EXPECT_EQ(recorder.calls[2], F("SetHullShader %p", material->GetHullShader(0)));
  partInstance_->SetOverrideMaterialInstance(nullptr);
}

// The index count must match the format the buffer is bound with, not the stated stride: 24 bytes
// make 24 / 2 = 12 indices at stride 2 and 24 / 4 = 6 otherwise. Stride 3 therefore gives 6 and
// not 8, and stride 0 causes no division by zero.
TEST_F(MeshDrawTest, TheWholeIndexBufferCountsInTheBoundIndexSize) {
  // Stride 2 binds 16-bit indices; any other stride, 0 among them, binds 32-bit ones.
  test::RecordingRenderer recorder;
  vrx::MeshDrawContext context;
  context.renderer = &recorder;
  const struct {
    uint32_t stride;
    const char* draw;
  } cases[] = {{2, "DrawIndexedInstanced 12 1 0 0"}, {4, "DrawIndexedInstanced 6 1 0 0"},
               {0, "DrawIndexedInstanced 6 1 0 0"}, {3, "DrawIndexedInstanced 6 1 0 0"}};
  for (const auto& c : cases) {
    vrx::BufferDesc desc;
    desc.attribute = vrx::kStreamIndices;
    desc.size = 24;
    desc.stride = c.stride;
    std::unique_ptr<vrx::IndexBuffer> indices(device_->CreateIndexBuffer(desc, nullptr));
    ASSERT_NE(indices, nullptr);
    recorder.calls.clear();
    // The given buffer replaces the part's own, and the part has no count of its own (-1), so the
    // count is worked out from this buffer.
    ASSERT_EQ(partInstance_->Draw(context, 1, nullptr, nullptr, 0, indices.get()), 0);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), c.draw) << c.stride;
  }
}

// Goes through the reasons for a draw to be left out. They return 0, except for a vertex stream
// that the shader needs and the part lacks, which returns 1.
TEST_F(MeshDrawTest, DrawsThatCannotHappenDrawNothing) {
  test::RecordingRenderer recorder;
  vrx::MeshDrawContext context;
  context.renderer = &recorder;
  auto drawn = [&](int32_t expected) {
    recorder.calls.clear();
    EXPECT_EQ(partInstance_->Draw(context, 1, nullptr, nullptr, 0, nullptr), expected);
    // Counts the calls whose text starts with "Draw". Bindings made before a draw is given up do
    // not count, and where even these must be absent the test checks that the list is empty.
    return std::count_if(recorder.calls.begin(), recorder.calls.end(),
                         [](const std::string& call) { return call.rfind("Draw", 0) == 0; });
  };

  vrx::MeshInstance* meshInstance = instance_->GetMeshInstances()[0];
  meshInstance->visible = false;
  EXPECT_EQ(drawn(0), 0);
  EXPECT_TRUE(recorder.calls.empty());
  meshInstance->visible = true;

  // A count of 0 is taken as it stands and draws nothing, unlike -1, which means the whole index
  // buffer.
  part_->SetIndexCount(0);
  EXPECT_EQ(drawn(0), 0);
  part_->SetIndexCount(-1);

  context.pass = 5;  // no shaders in that entry
  EXPECT_EQ(drawn(0), 0);
  EXPECT_TRUE(recorder.calls.empty());

  context.pass = 1;  // its vertex shader reads blend weights
  // The missing stream is noticed before the first call, so a failed draw leaves the renderer as
  // it was.
  EXPECT_EQ(drawn(1), 0);
  EXPECT_TRUE(recorder.calls.empty());
  context.pass = 0;

  // A missing texture is named.
  partInstance_->SetOverrideMaterialInstance(OtherInstance(Record("plain", 0, 0, {}, "nowhere")));
  // Emptied once the material exists, so that the message searched for comes from the draw and not
  // from the setup.
  capture_.Clear();
  EXPECT_EQ(drawn(0), 0);
  EXPECT_NE(Logged().find("texture is null (model : hero, material : plain, filename : nowhere)"), std::string::npos);
  partInstance_->SetOverrideMaterialInstance(nullptr);

  // Without an index buffer.
  vrx::MeshInstance bare(part_->GetMesh(), nullptr, nullptr, 0);
  // Comes last because the part's index buffer is not put back afterwards.
  part_->SetIndexBuffer(nullptr);
  recorder.calls.clear();
  EXPECT_EQ(bare.GetPartInstances()[0]->Draw(context, 1, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(recorder.calls.empty());
  // The context was shared by the attempts above, so 0 shows that none of them was counted as a
  // draw.
  EXPECT_EQ(context.drawCount, 0u);
}

// Checks who owns a material instance: the model instance, shared by its parts that use the same
// material, or the part instance itself when there is no model instance.
TEST_F(MeshDrawTest, PartInstancesShareTheModelInstancesMaterialInstances) {
  // Two meshes over the same material: one material instance, owned by the model instance.
  auto* second = new vrx::Mesh;
  mdl::MeshRecord record;
  // Both parts keep the default material index and so get the model's one material. With the mesh
  // from SetUp three parts now share it.
  record.parts = {mdl::PartRecord(), mdl::PartRecord()};
  ASSERT_EQ(ReadMesh(second, mdl::WriteMesh(record, 2), 2, model_), 0);
  ASSERT_TRUE(model_->AddMesh(second));
  // A new model instance is needed, as the one from SetUp was made before the second mesh was
  // added.
  vrx::ModelInstance shared(model_, 0);
  ASSERT_EQ(shared.GetMeshInstances().GetCount(), 2u);
  ASSERT_EQ(shared.GetMaterialInstances().GetCount(), 1u);
  vrx::MaterialInstance* instance = shared.GetMaterialInstances()[0];
  EXPECT_TRUE(instance->OwnsConstantBuffer());
  for (vrx::MeshInstance* meshInstance : shared.GetMeshInstances()) {
    for (vrx::MeshPartInstance* part : meshInstance->GetPartInstances()) {
      EXPECT_EQ(part->GetMaterialInstance(), instance);
      EXPECT_FALSE(part->OwnsMaterialInstance());
    }
  }

  // A model instance that shares parameters hands its flag on; without render data, no parts.
  vrx::ModelInstance sharing(model_, vrx::ModelInstance::kFlagSharedMaterialParameters);
  EXPECT_FALSE(sharing.HasOwnMaterialParameters());
  vrx::ModelInstance noParts(model_, vrx::ModelInstance::kFlagNoRenderData);
  EXPECT_TRUE(noParts.GetMeshInstances()[0]->GetPartInstances().IsEmpty());
  EXPECT_TRUE(noParts.GetMaterialInstances().IsEmpty());

  // Without a model instance a part instance owns a material instance of its own.
  vrx::MeshInstance alone(second, nullptr, nullptr, 0);
  EXPECT_TRUE(alone.GetPartInstances()[0]->OwnsMaterialInstance());
  // It uses the same material, yet the instance is a different one, so changes to it do not reach
  // the shared one.
  EXPECT_NE(alone.GetPartInstances()[0]->GetMaterialInstance(), instance);
}

TEST_F(MeshDrawTest, InstalledFactoriesMakeTheInstances) {
  // Counts what is created through it and then makes the ordinary objects, so the rest of the code
  // runs as usual.
  struct Factories : vrx::MeshInstanceFactory, vrx::ModelMaterialFactory {
    int meshes = 0, parts = 0, materials = 0;
    int32_t option = -1;
    vrx::MeshInstance* CreateMeshInstance(vrx::Mesh* mesh, vrx::ModelInstance* owner, uint32_t flags) override {
      ++meshes;
      // Passes itself on as the factory. The mesh instance then asks it for the part instances,
      // which is how the parts counter is reached.
      return new vrx::MeshInstance(mesh, this, owner, flags);
    }
    vrx::MeshPartInstance* CreateMeshPartInstance(vrx::MeshInstance* instance, vrx::MeshPart* part) override {
      ++parts;
      return new vrx::MeshPartInstance(instance, part);
    }
    vrx::Material* CreateMaterial() override { return new vrx::Material; }
    vrx::MaterialInstance* CreateMaterialInstance(vrx::Material* material, int32_t ownConstants) override {
      ++materials;
      // Keeps the last request, so the test can see whether constants of its own were asked for.
      option = ownConstants;
      return new vrx::MaterialInstance(material, ownConstants != 0);
    }
  } factories;
  vrx::MeshInstanceFactory::Install(&factories);
  vrx::ModelMaterialFactory::Install(&factories);
  {
    vrx::ModelInstance instance(model_, vrx::ModelInstance::kFlagSharedMaterialParameters);
    // The model has one mesh with one part and one material, hence one call of each kind.
    EXPECT_EQ(factories.meshes, 1);
    EXPECT_EQ(factories.parts, 1);
    EXPECT_EQ(factories.materials, 1);
    // The flag for shared parameters arrives here as 0, so the material instance is made without
    // constants of its own.
    EXPECT_EQ(factories.option, 0);
  }
  // The factories are installed for the whole process but live in this test, so they must be taken
  // out before it ends, or later tests would call a destroyed object. The block above makes sure
  // that the model instance is gone first.
  vrx::MeshInstanceFactory::Install(nullptr);
  vrx::ModelMaterialFactory::Install(nullptr);
}

}  // namespace

}  // namespace mesh_test
