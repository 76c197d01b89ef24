// Meshes built in code: vertex and index counts, the bytes of their streams, bounds, the shapes'
// poles and seams, and the refusals.
#include "core/graphics/mesh/primitive_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/mesh.h"
#include "vrx/core/graphics/dx11_test_device.h"
#include "platform/d3d11/d3d11_resource.h"
#include "support/output_capture.h"

namespace primitive_mesh_test {

namespace {

// One mesh part as plain numbers: three floats per vertex in positions and normals, two in
// texcoords. The first three kinds follow the order of the streams and the fourth belongs to the
// index buffer.
struct Shape {
  std::vector<float> positions, texcoords, normals;
  std::vector<uint32_t> indices;
  uint32_t kinds[4] = {};
};

class PrimitiveMeshTest : public test::DX11DeviceTest {
 protected:
  // The meshes go first because releasing them still needs the device, so the base teardown runs
  // last.
  void TearDown() override {
    // Released as every owner releases a mesh; a present lets the queue destroy them.
    for (vrx::Mesh* mesh : meshes_) vrx::ReleaseGraphicsResource(mesh);
    device_->Present(0);
    device_->FlushReleaseQueue();
    DX11DeviceTest::TearDown();
  }

  // The mesh's one part read back from the stand-in's buffers, its streams in the order added.
  Shape Read(vrx::Mesh* mesh) {
    // Registered before any check, so a failed expectation still leaves the mesh to TearDown. Pass
    // each mesh here once, since a second call would release it twice. It stays usable after this
    // call, which is why tests can read its bounds later.
    meshes_.push_back(mesh);
    Shape shape;
    // EXPECT rather than ASSERT throughout: gtest's fatal assertions return without a value, so
    // they do not compile in a function that returns a Shape.
    EXPECT_EQ(mesh->GetParts().GetCount(), 1u);
    EXPECT_TRUE(mesh->GetJoints().IsEmpty());
    EXPECT_STREQ(mesh->GetName(), "");
    const vrx::MeshPart* part = mesh->GetParts()[0];
    EXPECT_EQ(part->GetStreamCount(), 3u);
    EXPECT_EQ(part->GetTopology(), 3u);
    std::vector<float>* targets[3] = {&shape.positions, &shape.texcoords, &shape.normals};
    // Bytes per vertex: three floats, two floats, three floats.
    const uint32_t strides[3] = {12, 8, 12};
    for (uint32_t s = 0; s < 3 && s < part->GetStreamCount(); ++s) {
      auto* stream = static_cast<vrx::VertexBufferDX11*>(part->GetStream(s));
      shape.kinds[s] = static_cast<uint32_t>(stream->GetDesc().attribute);
      EXPECT_EQ(stream->GetDesc().stride, strides[s]);
      plat::d3d11::Buffer* buffer = stream->GetObjects().buffer;
      // Byte width over four gives the float count: four corners of 12 bytes are 48 bytes, so 12
      // floats.
      targets[s]->resize(buffer->GetByteWidth() / 4);
      std::memcpy(targets[s]->data(), buffer->GetSubresourceData(0), buffer->GetByteWidth());
    }
    auto* indices = static_cast<vrx::IndexBufferDX11*>(part->GetIndexBuffer());
    EXPECT_NE(indices, nullptr);
    if (indices != nullptr) {
      EXPECT_EQ(indices->GetDesc().stride, 4u);
      plat::d3d11::Buffer* buffer = indices->GetObjects().buffer;
      shape.indices.resize(buffer->GetByteWidth() / 4);
      std::memcpy(shape.indices.data(), buffer->GetSubresourceData(0), buffer->GetByteWidth());
      shape.kinds[3] = static_cast<uint32_t>(indices->GetDesc().attribute);
    }
    return shape;
  }

  std::vector<vrx::Mesh*> meshes_;
};

// The offset counts floats, not vertices, so callers multiply by 3 or 2. A range past the end
// stops only this helper; the calling test goes on.
void ExpectFloats(const std::vector<float>& actual, size_t at, const std::vector<float>& expected) {
  ASSERT_LE(at + expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[at + i], expected[i], 1e-5f) << "at " << at + i;
}

TEST_F(PrimitiveMeshTest, PlanesHaveFourCornersTwoTrianglesAndTheirFacing) {
  vrx::Mesh* mesh = vrx::CreatePlaneMesh(0, 0, 1, 1, 0, -0.5f, 0.5f, -0.5f, 0.5f);
  // Fatal, because Read dereferences the mesh at once.
  ASSERT_NE(mesh, nullptr);
  Shape xy = Read(mesh);
  EXPECT_EQ(xy.kinds[0], vrx::kStreamPosition);
  EXPECT_EQ(xy.kinds[1], vrx::kStreamTexcoord);
  EXPECT_EQ(xy.kinds[2], vrx::kStreamNormal);
  EXPECT_EQ(xy.kinds[3], vrx::kStreamIndices);
  ExpectFloats(xy.positions, 0, {-0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, -0.5f, 0});
  ExpectFloats(xy.texcoords, 0, {0, 1, 1, 1, 1, 0, 0, 0});
  ExpectFloats(xy.normals, 0, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  // Both triangles share the edge from corner 1 to corner 3. Seen from +Z they run
  // counterclockwise, which agrees with the +Z normals.
  EXPECT_EQ(xy.indices, (std::vector<uint32_t>{0, 3, 1, 1, 3, 2}));
  const vrx::BoundingBox& bounds = mesh->GetBounds();
  EXPECT_FLOAT_EQ(bounds.minimum.x, -0.5f);
  EXPECT_FLOAT_EQ(bounds.minimum.y, -0.5f);
  EXPECT_FLOAT_EQ(bounds.minimum.z, 0.0f);
  EXPECT_FLOAT_EQ(bounds.maximum.x, 0.5f);
  EXPECT_FLOAT_EQ(bounds.maximum.y, 0.5f);
  EXPECT_FLOAT_EQ(bounds.maximum.z, 0.0f);

  // The XZ plane lies at y 0 and faces +Y.
  vrx::Mesh* floor = vrx::CreatePlaneMesh(1, 0, 1, 1, 0, -2, 2, -1, 1);
  ASSERT_NE(floor, nullptr);
  Shape xz = Read(floor);
  ExpectFloats(xz.positions, 0, {-2, 0, -1, 2, 0, -1, 2, 0, 1, -2, 0, 1});
  ExpectFloats(xz.normals, 0, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0});
}

TEST_F(PrimitiveMeshTest, ABoxHasSixFacesOfFourVertices) {
  vrx::Mesh* mesh = vrx::CreateBoxMesh(0, 1, 1, 0);
  ASSERT_NE(mesh, nullptr);
  Shape box = Read(mesh);
  // Corners are not shared between faces, since each face needs its own normals and texcoords: 6
  // faces of 4 vertices give 24, not 8.
  EXPECT_EQ(box.positions.size(), 24u * 3);
  // Fatal, because the iterators below reach index 24. Face f starts at vertex 4f and index 6f, so
  // face 3 starts at 12 and 18.
  ASSERT_EQ(box.indices.size(), 36u);
  // Face 3 (+X): its second vertex, its normal, and its indices 12, 15, 13, 13, 15, 14.
  ExpectFloats(box.positions, (12 + 1) * 3, {0.5f, 0.5f, -0.5f});
  ExpectFloats(box.normals, 12 * 3, {1, 0, 0});
  // The plane's pattern 0, 3, 1, 1, 3, 2 with 12 added to each index.
  EXPECT_EQ(std::vector<uint32_t>(box.indices.begin() + 18, box.indices.begin() + 24),
            (std::vector<uint32_t>{12, 15, 13, 13, 15, 14}));
  ExpectFloats(box.texcoords, 4 * 2, {0, 1, 1, 1, 1, 0, 0, 0});
  EXPECT_FLOAT_EQ(mesh->GetBounds().minimum.y, -0.5f);
  EXPECT_FLOAT_EQ(mesh->GetBounds().maximum.z, 0.5f);
}

TEST_F(PrimitiveMeshTest, SpheresRunFromPoleToPole) {
  // The full sphere of the effect shapes: 33 rings of 65 vertices.
  vrx::Mesh* mesh = vrx::CreateSphereMesh(32, 0.5f, 0.5f, 0, 180, 180, 0, 1, 1, 0);
  ASSERT_NE(mesh, nullptr);
  Shape sphere = Read(mesh);
  ASSERT_EQ(sphere.positions.size(), 33u * 65 * 3);
  // Each ring has 64 quads of 6 indices, which makes 384.
  EXPECT_EQ(sphere.indices.size(), 384u * 32);
  // A pole is a whole row of 65 vertices at one point, not a single vertex. The last row starts at
  // vertex 32 * 65 = 2080.
  for (uint32_t j = 0; j < 65; ++j) {
    ExpectFloats(sphere.positions, j * 3, {0, 0.5f, 0});
    ExpectFloats(sphere.positions, (32 * 65 + j) * 3, {0, -0.5f, 0});
  }
  // The poles have no direction of their own; their normal is up.
  ExpectFloats(sphere.normals, 0, {0, 1, 0});
  // The equator's first column sits at -pi: (0, 0, -0.5), with its outward normal.
  ExpectFloats(sphere.positions, (16 * 65) * 3, {0, 0, -0.5f});
  ExpectFloats(sphere.normals, (16 * 65) * 3, {0, 0, -1});
  // The last column meets the first in space but has u 1 instead of 0, hence 65 columns for 64
  // quads. Ring 16 of 32 is halfway, so v is 0.5.
  ExpectFloats(sphere.texcoords, (16 * 65 + 64) * 2, {1, 0.5f});
  // The first quad of ring 1: v 65, w 130.
  EXPECT_EQ(std::vector<uint32_t>(sphere.indices.begin() + 384, sphere.indices.begin() + 390),
            (std::vector<uint32_t>{65, 130, 66, 66, 130, 131}));

  vrx::Mesh* single = vrx::CreateSphereMesh(1, 1, 1, 0, 90, 90, 0, 0, 1, 1);
  ASSERT_NE(single, nullptr);
  Shape one = Read(single);
  // One ring still needs two rows of vertices: 2 * 65 = 130.
  EXPECT_EQ(one.positions.size(), 130u * 3);
  EXPECT_EQ(one.indices.size(), 384u);
}

TEST_F(PrimitiveMeshTest, CylindersRoundTheirSegmentsUpToEven) {
  vrx::Mesh* mesh = vrx::CreateCylinderMesh(3, 0.5f, 0.5f, -0.5f, 360, 180, 0, 1, 1, 0);
  ASSERT_NE(mesh, nullptr);
  Shape tube = Read(mesh);
  // Three segments become four, so there are five columns of two vertices and 4 * 6 = 24 indices.
  // Without the rounding it would be 8 and 18.
  EXPECT_EQ(tube.positions.size(), 10u * 3);
  ASSERT_EQ(tube.indices.size(), 24u);
  // Column c holds its top at vertex 2c and its bottom at 2c + 1, so the first quad joins 0 and 1
  // to 2 and 3.
  EXPECT_EQ(std::vector<uint32_t>(tube.indices.begin(), tube.indices.begin() + 6),
            (std::vector<uint32_t>{0, 1, 3, 0, 3, 2}));
  // Column 0 at -180 degrees: (0, top, -0.5) and (0, bottom, -0.5), u 0; column 2 at 0 degrees.
  ExpectFloats(tube.positions, 0, {0, 0.5f, -0.5f, 0, -0.5f, -0.5f});
  ExpectFloats(tube.texcoords, 0, {0, 1, 0, 0});
  // Four segments over 360 degrees step by 90, so column 2 is at -180 + 180 = 0. It starts at
  // vertex 4, with u 2/4.
  ExpectFloats(tube.positions, 4 * 3, {0, 0.5f, 0.5f});
  ExpectFloats(tube.normals, 4 * 3, {0, 0, 1});
  ExpectFloats(tube.texcoords, 4 * 2, {0.5f, 1});

  // A tube of radius 0 has no outward direction: its normals face up rather than NaN.
  vrx::Mesh* thin = vrx::CreateCylinderMesh(2, 0, 1, 0, 360, 0, 0, 1, 1, 0);
  ASSERT_NE(thin, nullptr);
  // A NaN would fail here, as EXPECT_NEAR does not hold for it.
  ExpectFloats(Read(thin).normals, 0, {0, 1, 0});
}

TEST_F(PrimitiveMeshTest, ShapesWithoutSegmentsOrKindAreRefused) {
  // Must exist before the calls below, so that it catches what they log.
  test::OutputCapture capture;
  EXPECT_EQ(vrx::CreateSphereMesh(0, 1, 1, 0, 180, 180, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(vrx::CreateSphereMesh(-4, 1, 1, 0, 180, 180, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(vrx::CreateCylinderMesh(0, 1, 1, 0, 360, 0, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(vrx::CreatePlaneMesh(2, 0, 0, 1, 1, 0, 1, 0, 1), nullptr);
  // A refusal must leave no buffer behind, so the byte count is still at its base value.
  EXPECT_EQ(device_->GetBufferBytes(), baseBufferBytes_);
  const std::string logged = capture.StandardOutput();
  EXPECT_NE(logged.find("0 rings"), std::string::npos) << logged;
  EXPECT_NE(logged.find("unknown kind 2"), std::string::npos) << logged;
}

}  // namespace

}  // namespace primitive_mesh_test
