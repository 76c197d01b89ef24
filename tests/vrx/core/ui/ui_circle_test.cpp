// UI circles and vertex sprites: the fan and its rim, vertex rewrites from tweens and tracks,
// segment clamping, copies, SetMesh and SetCircleMesh, the stream upload read back from the
// stand-in's buffers, the index limit and invisible items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "ui_render_fixture.h"

namespace ui_circle_test {
namespace {

using vrx::ui::Circle;
using vrx::ui::Layout;
using vrx::ui::VertexSprite;
using UiCircleTest = ui_render_fixture::UiRenderFixture;

// Pi/2 in radians, the same value the quarter-fan layout gives as its "end_theta".
constexpr float kQuarterTurn = 1.5707964f;

std::string OneItemLayout(uint32_t typeHash, const std::string& members) {
  return ui_render_fixture::KindLayout(typeHash, {members});
}

// Passes a null mesh on as null, so a caller can assert on the part alone; a mesh that exists must
// have at least one part.
vrx::MeshPart* FirstPart(vrx::Mesh* mesh) { return mesh != nullptr ? mesh->GetParts()[0] : nullptr; }

// What the stand-in holds for a vertex stream, as floats.
std::vector<float> StreamFloats(vrx::VertexBuffer* stream) {
  // A missing stream reads as empty, so a size or content check fails instead of crashing.
  if (stream == nullptr) return {};
  // The cast holds only while the render device creates DX11 buffers.
  const uint8_t* data = static_cast<vrx::VertexBufferDX11*>(stream)->GetObjects().buffer->GetSubresourceData(0);
  std::vector<float> floats(stream->GetDesc().size / sizeof(float));
  // Copies the bytes, so the result is a snapshot that later uploads do not change.
  std::memcpy(floats.data(), data, floats.size() * sizeof(float));
  return floats;
}

std::vector<uint16_t> IndexValues(vrx::IndexBuffer* buffer) {
  if (buffer == nullptr) return {};
  const uint8_t* data = static_cast<vrx::IndexBufferDX11*>(buffer)->GetObjects().buffer->GetSubresourceData(0);
  // The size is in bytes and the indices are 16-bit; with another index width the values would be
  // split wrongly.
  std::vector<uint16_t> indices(buffer->GetDesc().size / sizeof(uint16_t));
  std::memcpy(indices.data(), data, indices.size() * sizeof(uint16_t));
  return indices;
}

TEST_F(UiCircleTest, AQuarterFanHasItsRimFromMinusYTowardsPlusX) {
  InitializeWithGameShaders();
  Layout* layout = Instance(OneItemLayout(vrx::ui::kCircleTypeHash, R"("name": "gauge", "flag": 0, "alpha": 1,
      "width": 64, "height": 64, "subdiv": 4, "end_theta": 1.5707964)"),
                            3);
  ASSERT_NE(layout, nullptr);
  auto* circle = static_cast<Circle*>(layout->root->Find("gauge", 1, false));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetMesh(), nullptr);  // built at the first draw
  manager_.Update(0.0f);
  // The first draw builds the mesh, fills its streams, clears the dirty mark and submits the
  // instance, which is what the checks below follow in turn.
  manager_.PrepareRender(device_->Immediate());
  vrx::MeshPart* part = FirstPart(circle->GetMesh());
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(circle->GetMeshInstance()->GetMesh(), circle->GetMesh());
  ASSERT_EQ(Submitted(0).size(), 1u);
  EXPECT_EQ(Submitted(0)[0], circle->GetMeshInstance());
  EXPECT_FALSE(circle->verticesDirty);

  const std::vector<float> positions = StreamFloats(part->GetStream(0));
  const std::vector<float> coordinates = StreamFloats(part->GetStream(1));
  // Four segments need five rim points, and the centre makes six vertices: three floats each for
  // the position, two for the coordinate.
  ASSERT_EQ(positions.size(), 6u * 3);
  ASSERT_EQ(coordinates.size(), 6u * 2);
  EXPECT_FLOAT_EQ(positions[0], 0.0f);
  EXPECT_FLOAT_EQ(coordinates[0], 0.5f);
  for (int k = 0; k <= 4; ++k) {
    SCOPED_TRACE(k);
    // Rim point k is vertex k + 1, because vertex 0 is the centre. At k = 0 the angle is 0 and the
    // point is (0, -0.5); at k = 4 it is a quarter turn and the point is (0.5, 0).
    const float theta = static_cast<float>(k) * kQuarterTurn / 4.0f;
    EXPECT_NEAR(positions[3 * (k + 1)], 0.5f * std::sin(theta), 1e-6f);
    EXPECT_NEAR(positions[3 * (k + 1) + 1], -0.5f * std::cos(theta), 1e-6f);
    // The vertical coordinate runs against y: the rim's first point has y = -0.5 and coordinate 1.
    EXPECT_NEAR(coordinates[2 * (k + 1) + 1], 0.5f + 0.5f * std::cos(theta), 1e-6f);
  }
  EXPECT_NEAR(positions[3], 0.0f, 1e-6f);
  EXPECT_NEAR(positions[4], -0.5f, 1e-6f);
  EXPECT_NEAR(positions[15], 0.5f, 1e-6f);
  EXPECT_NEAR(positions[16], 0.0f, 1e-6f);
  // Triangle i joins the centre with rim vertices i + 1 and i + 2, so neighbouring triangles share
  // an edge and no index closes the fan back to vertex 1.
  const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
  EXPECT_EQ(IndexValues(part->GetIndexBuffer()), expected);

  // Written properties mark the circle for a fresh build at its next draw.
  vrx::Mesh* first = circle->GetMesh();
  vrx::JSONImplText document;
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  circle->WriteProperties(document);
  ASSERT_EQ(document.EndObject(), 0);
  // This is a view into the document, which must stay alive while the values are read.
  const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
  EXPECT_EQ(vrx::JSON::GetInt(root, "subdiv", 0), 4);
  EXPECT_FLOAT_EQ(vrx::JSON::GetFloat(root, "end_theta", 0.0f), kQuarterTurn);
  EXPECT_TRUE(circle->rebuildMesh);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_NE(circle->GetMesh(), first);
  EXPECT_FALSE(circle->rebuildMesh);
}

TEST_F(UiCircleTest, RunningAngleTweensAndChangedTracksMarkTheVerticesAndSegmentsAreClamped) {
  InitializeWithGameShaders();
  // Made without a layout, so the test owns it and deletes it; it shows the defaults of 32
  // segments and a full turn.
  auto* circle = static_cast<Circle*>(vrx::ui::CreateCircle(nullptr));
  EXPECT_EQ(circle->segments, 32);
  EXPECT_FLOAT_EQ(circle->endAngle.current, 6.2831855f);
  circle->endAngle.Start(1.0f, 1.0f, vrx::kEasingLinear);
  for (int update = 0; update < 6; ++update) {
    // Cleared by hand because nothing is drawn here that would clear it, so each round shows what
    // that one update did.
    circle->verticesDirty = false;
    circle->OnUpdate(0.25f, nullptr);
    // Four updates of 0.25 make up the tween's one second. The fourth still moves the angle and
    // marks the vertices; the fifth and sixth find it at rest.
    EXPECT_EQ(circle->verticesDirty, update < 4) << update;  // the fourth update ends the tween
  }
  // The tween has left the end angle at 1, so writing 1 again must not cost a vertex rewrite.
  const float same[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  circle->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, same);
  EXPECT_FALSE(circle->verticesDirty);
  const float other[4] = {0.5f, 0.0f, 0.0f, 0.0f};
  circle->SetAnimationValue(vrx::ui::kTargetCircleBeginAngle, other);
  EXPECT_TRUE(circle->verticesDirty);
  // The target follows the written value too, not only the current one.
  EXPECT_FLOAT_EQ(circle->beginAngle.target, 0.5f);
  delete circle;

  // "subdiv" 0 (as a missing key reads) and one beyond 16-bit indices are held to 1..65,534.
  const struct {
    const char* subdiv;
    int32_t segments;
  } cases[] = {{"", 1}, {R"("subdiv": 70000, )", 65534}, {R"("subdiv": 9, )", 9}};
  int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segments);
    Layout* layout = Instance(OneItemLayout(vrx::ui::kCircleTypeHash, std::string(c.subdiv) +
                                                                          R"("name": "c", "flag": 0, "alpha": 1,
        "width": 8, "height": 8, "end_theta": 3)"),
                              id++);
    ASSERT_NE(layout, nullptr);
    manager_.Update(0.0f);
    manager_.PrepareRender(device_->Immediate());
    auto* built = static_cast<Circle*>(layout->root->Find("c", 1, false));
    EXPECT_EQ(built->segments, c.segments);
    ASSERT_NE(built->GetMesh(), nullptr);
    // Twelve bytes per position: 9 segments give 11 vertices and 132 bytes. The clamped count must
    // reach the buffer, not just the field.
    EXPECT_EQ(FirstPart(built->GetMesh())->GetStream(0)->GetDesc().size, (static_cast<uint32_t>(c.segments) + 2) * 12);
    manager_.ReleaseLayout(layout);
  }
  // Each clamp is reported with the value asked for and the value used.
  EXPECT_NE(Logged().find("0 segments, drawn with 1"), std::string::npos);
  EXPECT_NE(Logged().find("70000 segments, drawn with 65534"), std::string::npos);
}

TEST_F(UiCircleTest, ACopiedCircleDrawsItsTemplatesFanUntilItsFirstDraw) {
  InitializeWithGameShaders();
  Layout* layout = Instance(OneItemLayout(vrx::ui::kCircleTypeHash, R"("name": "c", "flag": 0, "alpha": 1,
      "width": 8, "height": 8, "subdiv": 6, "end_theta": 2)"),
                            3);
  ASSERT_NE(layout, nullptr);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  auto* source = static_cast<Circle*>(layout->root->Find("c", 1, false));
  ASSERT_NE(source->GetMesh(), nullptr);
  auto* copy = static_cast<Circle*>(manager_.CloneItem(source, true));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMesh(), nullptr);
  // The copy has no mesh of its own yet, but its instance already points at the source's, so the
  // source's mesh has to stay alive until the copy has drawn.
  EXPECT_EQ(copy->GetMeshInstance()->GetMesh(), source->GetMesh());
  EXPECT_TRUE(copy->rebuildMesh);
  EXPECT_TRUE(copy->verticesDirty);
  EXPECT_EQ(copy->segments, 6);
  EXPECT_FLOAT_EQ(copy->endAngle.current, 2.0f);

  // Hidden, it keeps the template's fan; drawn, it builds and shows its own.
  copy->SetHidden(true);
  layout->root->AddChild(copy, nullptr);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_EQ(copy->GetMeshInstance()->GetMesh(), source->GetMesh());
  copy->SetHidden(false);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  ASSERT_NE(copy->GetMesh(), nullptr);
  EXPECT_NE(copy->GetMesh(), source->GetMesh());
  EXPECT_EQ(copy->GetMeshInstance()->GetMesh(), copy->GetMesh());
  // Switching the instance to another mesh must not lose the item's own material, or the copy
  // would be drawn with the mesh's.
  EXPECT_NE(copy->GetMeshInstance()->GetPartInstances()[0]->GetOverrideMaterialInstance(), nullptr);
  // The source and the copy are both drawn now.
  EXPECT_EQ(Submitted(0).size(), 2u);
}

TEST_F(UiCircleTest, SetMeshBuildsStreamsInOrderAndTheUploadFollowsTheDirtyFlagAndIndexLimit) {
  InitializeWithGameShaders();
  Layout* layout = Instance(OneItemLayout(vrx::ui::kVertexSpriteTypeHash, R"("name": "v", "flag": 0, "alpha": 1,
      "width": 100, "height": 100)"),
                            3);
  ASSERT_NE(layout, nullptr);
  auto* sprite = static_cast<VertexSprite*>(layout->root->Find("v", 1, false));
  ASSERT_NE(sprite, nullptr);
  // The mesh shown before the sprite has one of its own; compared below to see that the instance
  // was switched.
  vrx::Mesh* plane = sprite->GetMeshInstance()->GetMesh();

  // A full disc of four segments: six vertices, twelve indices, rim 1 and 5 both at (0, -0.5).
  ASSERT_TRUE(sprite->SetCircleMesh(4));
  EXPECT_EQ(sprite->GetVertexCount(), 6u);
  EXPECT_EQ(IndexValues(FirstPart(sprite->GetMesh())->GetIndexBuffer()).size(), 12u);
  EXPECT_NEAR(sprite->GetPositions()[3], 0.0f, 1e-6f);
  EXPECT_NEAR(sprite->GetPositions()[4], -0.5f, 1e-6f);
  EXPECT_NEAR(sprite->GetPositions()[15], 0.0f, 1e-6f);
  EXPECT_NEAR(sprite->GetPositions()[16], -0.5f, 1e-6f);
  EXPECT_EQ(sprite->GetColors(), nullptr);
  EXPECT_NE(sprite->GetMeshInstance()->GetMesh(), plane);

  // Four vertices with coordinates and colours, twelve indices: four triangles.
  const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const float coordinates[] = {0, 0, 1, 0, 1, 1, 0, 1};
  float colors[16];
  // Sixteen different values, so a swapped or shifted float shows; sixteenths are exact in binary,
  // which allows the plain comparison of the read-back below.
  for (int i = 0; i < 16; ++i) colors[i] = static_cast<float>(i) / 16.0f;
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3};
  // The flags choose the optional streams. Positions come first, then coordinates, then colours,
  // which gives the streams 0, 1 and 2 read back below.
  ASSERT_TRUE(sprite->SetMesh(4, 12, vrx::ui::kVertexSpriteTexcoords | vrx::ui::kVertexSpriteColors, positions,
                              coordinates, colors, indices));
  // Fetched again after SetMesh, because the part of the earlier disc belongs to the mesh just
  // replaced.
  vrx::MeshPart* part = FirstPart(sprite->GetMesh());
  ASSERT_EQ(part->GetStreamCount(), 3u);
  EXPECT_EQ(part->GetIndexCount(), -1);  // limit -1: every index
  EXPECT_EQ(part->GetTopology(), 3u);
  EXPECT_TRUE(sprite->verticesDirty);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_FALSE(sprite->verticesDirty);
  EXPECT_EQ(StreamFloats(part->GetStream(0)), std::vector<float>(std::begin(positions), std::end(positions)));
  EXPECT_EQ(StreamFloats(part->GetStream(1)), std::vector<float>(std::begin(coordinates), std::end(coordinates)));
  EXPECT_EQ(StreamFloats(part->GetStream(2)), std::vector<float>(std::begin(colors), std::end(colors)));

  // The limit and the topology reach the part with the next upload: two triangles.
  sprite->indexLimit = 6;
  sprite->topology = 4;
  // Writes the sprite's own copy of the positions, here x of vertex 1. That alone does not mark
  // anything: the next draw leaves the part as it was until verticesDirty is set.
  sprite->GetPositions()[3] = 2.0f;
  manager_.PrepareRender(device_->Immediate());
  // The draw without the mark carried over neither the limit nor the topology.
  EXPECT_EQ(part->GetIndexCount(), -1);
  sprite->verticesDirty = true;
  manager_.PrepareRender(device_->Immediate());
  EXPECT_EQ(part->GetIndexCount(), 6);
  EXPECT_EQ(part->GetTopology(), 4u);
  EXPECT_FLOAT_EQ(StreamFloats(part->GetStream(0))[3], 2.0f);

  // Invisible, the upload waits with its mark set.
  sprite->GetPositions()[0] = 7.0f;
  sprite->verticesDirty = true;
  const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // With alpha 0 the item is not drawn, so the old x of 0 stays in the buffer. The mark must
  // survive, otherwise the 7 would be lost once the item is visible again.
  sprite->SetAnimationValue(vrx::ui::kTargetAlpha, transparent);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_TRUE(sprite->verticesDirty);
  EXPECT_FLOAT_EQ(StreamFloats(part->GetStream(0))[0], 0.0f);
  const float opaque[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  sprite->SetAnimationValue(vrx::ui::kTargetAlpha, opaque);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_FALSE(sprite->verticesDirty);
  EXPECT_FLOAT_EQ(StreamFloats(part->GetStream(0))[0], 7.0f);

  // Colours without coordinates take the second stream.
  ASSERT_TRUE(sprite->SetMesh(4, 3, vrx::ui::kVertexSpriteColors, positions, nullptr, colors, indices));
  EXPECT_EQ(FirstPart(sprite->GetMesh())->GetStreamCount(), 2u);
  EXPECT_EQ(sprite->GetTexcoords(), nullptr);
  // The limit of 6 set earlier outlives the new mesh, but the part may not draw more than the 3
  // indices it has.
  EXPECT_EQ(FirstPart(sprite->GetMesh())->GetIndexCount(), 3);  // three indices, below the limit
  manager_.PrepareRender(device_->Immediate());
  EXPECT_EQ(StreamFloats(FirstPart(sprite->GetMesh())->GetStream(1)),
            std::vector<float>(std::begin(colors), std::end(colors)));
}

TEST_F(UiCircleTest, MeshesBeyondSixteenBitIndicesAreRefusedAndTheMeshDrawnBeforeStays) {
  InitializeWithGameShaders();
  auto* sprite = static_cast<VertexSprite*>(vrx::ui::CreateVertexSprite(nullptr));
  EXPECT_EQ(sprite->indexLimit, -1);
  EXPECT_EQ(sprite->topology, 3);
  ASSERT_TRUE(sprite->SetCircleMesh(8));
  // Each refused call below must leave this mesh in place, with its 8 + 2 = 10 vertices.
  vrx::Mesh* kept = sprite->GetMesh();
  const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  // Three vertices allow the indices 0 to 2, so the 3 at position 2 is the first one out of range.
  const uint16_t outside[] = {0, 1, 3};
  const struct {
    uint32_t vertices;
    const uint16_t* indices;
    const char* message;
  } cases[] = {
      {65537, nullptr, "65537 vertices refused"},
      {3, outside, "index 2 names vertex 3 of 3"},
      {3, nullptr, "3 indices refused: none given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Positions are passed only for three vertices: the array holds no more, and the 65,537 case
    // must be turned down by its count alone.
    EXPECT_FALSE(sprite->SetMesh(c.vertices, 3, 0, c.vertices == 3 ? positions : nullptr, nullptr, nullptr, c.indices));
    EXPECT_NE(Logged().find(c.message), std::string::npos);
    EXPECT_EQ(sprite->GetMesh(), kept);
    EXPECT_EQ(sprite->GetVertexCount(), 10u);
  }
  // SetCircleMesh refuses counts outside 1 to 65,534, where a circle's "subdiv" is clamped. 65,535
  // segments would need 65,537 vertices, one too many for 16-bit indices.
  EXPECT_FALSE(sprite->SetCircleMesh(0));
  EXPECT_FALSE(sprite->SetCircleMesh(65535));
  EXPECT_TRUE(sprite->SetCircleMesh(65534));
  EXPECT_EQ(sprite->GetVertexCount(), 65536u);

  // A copy keeps topology and limit but draws the plane until it has a mesh of its own.
  sprite->topology = 1;
  sprite->indexLimit = 2;
  auto* copy = static_cast<VertexSprite*>(manager_.CloneItem(sprite, true));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->topology, 1);
  EXPECT_EQ(copy->indexLimit, 2);
  EXPECT_EQ(copy->GetMesh(), nullptr);
  EXPECT_EQ(copy->GetVertexCount(), 0u);
  // Without vertices of its own the copy has nothing to upload.
  EXPECT_FALSE(copy->verticesDirty);
  EXPECT_NE(copy->GetMeshInstance()->GetMesh(), sprite->GetMesh());
  // Both were made outside a layout, so the test deletes them. The source goes first, and the copy
  // does not hold its mesh.
  delete sprite;
  delete copy;
}

}  // namespace
}  // namespace ui_circle_test
