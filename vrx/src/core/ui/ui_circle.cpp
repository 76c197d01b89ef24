/*
 * Builds the circle's triangle fan and keeps its vertices in step with the two angles. Two marks
 * carry the work: rebuildMesh asks for a new fan, verticesDirty for rewritten vertices. Tweens,
 * animation values and WriteProperties set marks, and UpdateDepth acts on them while the circle is
 * drawn. Building comes before writing, because a new fan marks its own vertices.
 */
#include "core/ui/ui_circle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item_mesh.h"
#include "core/templates/vrx_array.h"

namespace vrx::ui {
namespace {

constexpr float kFullTurn = 6.2831855f;
// The least change of an angle that rewrites the vertices.
constexpr float kAngleChange = 1.1920929e-7f;

}  // namespace

Circle::Circle() { endAngle.Set(kFullTurn); }

// mesh_ and rebuildMesh keep their defaults, null and true, so the copy never releases the
// source's fan and builds its own.
Circle::Circle(const Circle& other)
    : Sprite(other), segments(other.segments), beginAngle(other.beginAngle), endAngle(other.endAngle) {
  verticesDirty = true;
}

Circle::~Circle() { ReleaseAndClear(mesh_); }

void Circle::OnUpdate(float dt, Layout* layout) {
  Sprite::OnUpdate(dt, layout);
  // Asked before the tweens step: afterwards the step that finishes a tween would go unmarked and
  // its final angle would not be written.
  if (!beginAngle.IsFinished() || !endAngle.IsFinished()) verticesDirty = true;
  beginAngle.Update(dt);
  endAngle.Update(dt);
}

void Circle::UpdateDepth(RenderContext& context) {
  context.walkWrites = true;
  // The mesh is built and written only for a circle that is drawn; the marks wait otherwise.
  if (IsDrawn(*this)) {
    if (rebuildMesh) BuildMesh();
    if (verticesDirty) WriteVertices(context.renderer);
  }
  Sprite::UpdateDepth(context);
}

void Circle::BuildMesh() {
  // Cleared up front, so a build that fails is not retried at each draw; the previous fan, if
  // there is one, stays in place.
  rebuildMesh = false;
  const int32_t wanted = segments;
  // The held value is stored back: a missing "subdiv" reads as 0 and becomes 1.
  segments = std::clamp(wanted, kMinCircleSegments, kMaxCircleSegments);
  if (segments != wanted) VRX_LOG(3, "ui::Circle: %s: %d segments, drawn with %d", name.CStr(), wanted, segments);
  const auto count = static_cast<uint32_t>(segments);
  Array<uint16_t> indices;
  if (!indices.Resize(3ull * count)) {
    VRX_LOG(3, "ui::Circle: no memory for the fan of %s", name.CStr());
    return;
  }
  BuildFanIndices(indices.GetData(), count);
  // 32 segments take 34 vertices and 96 indices.
  Mesh* built = CreateItemMesh(count + 2, kMeshStreamTexcoords, indices.GetData(), 3 * count);
  if (built == nullptr) return;
  auto* instance = new (std::nothrow) MeshInstance(built, nullptr, nullptr, 0);
  if (instance == nullptr) {
    // No instance refers to the new mesh yet, so it is released here.
    ReleaseGraphicsResource(built);
    return;
  }
  // The sprite moves to the new fan before the old one is released.
  SetMeshInstance(instance);
  ReleaseGraphicsResource(mesh_);
  mesh_ = built;
  verticesDirty = true;
}

void Circle::WriteVertices(Renderer* renderer) {
  MeshPart* part = mesh_ != nullptr && !mesh_->GetParts().IsEmpty() ? mesh_->GetParts()[0] : nullptr;
  VertexBuffer* positions = part != nullptr ? part->GetStream(0) : nullptr;
  VertexBuffer* coordinates = part != nullptr ? part->GetStream(1) : nullptr;
  // Without a fan or a renderer to write through, the mark stays for a later draw.
  if (positions == nullptr || coordinates == nullptr || renderer == nullptr) return;
  // The count comes from the buffer, not from segments, which may have changed since the fan was
  // built. At 12 bytes a position, 408 bytes are 34 vertices.
  const uint32_t count = positions->GetDesc().size / 12;
  if (count < 2 || coordinates->GetDesc().size / 8 < count) return;
  const uint32_t fanSegments = count - 2;
  // Written in place: the streams are mapped for writing and filled directly.
  auto* mappedPositions = static_cast<float*>(positions->Map(renderer));
  // The second stream is mapped only after the first, and each one mapped is unmapped again; the
  // mark clears only when both were written.
  auto* mappedCoordinates = mappedPositions != nullptr ? static_cast<float*>(coordinates->Map(renderer)) : nullptr;
  if (mappedCoordinates != nullptr) {
    // A full turn over 32 segments steps by about 0.196 radians; an end angle below the begin
    // angle gives a negative step.
    const float step = (endAngle.current - beginAngle.current) / static_cast<float>(fanSegments);
    BuildFanVertices(mappedPositions, mappedCoordinates, fanSegments, beginAngle.current, step);
    coordinates->Unmap(renderer);
    verticesDirty = false;
  }
  if (mappedPositions != nullptr) positions->Unmap(renderer);
}

void Circle::SetAnimationValue(uint32_t target, const float value[4]) {
  Tween<float>* angle = target == kTargetCircleBeginAngle ? &beginAngle
                        : target == kTargetCircleEndAngle ? &endAngle
                                                          : nullptr;
  if (angle == nullptr) {
    Sprite::SetAnimationValue(target, value);
    return;
  }
  if (std::fabs(value[0] - angle->current) > kAngleChange) verticesDirty = true;
  angle->Set(value[0]);
}

void Circle::ReadProperties(const JSON& node) {
  Sprite::ReadProperties(node);
  // Missing keys give 0, not the constructor's 32 segments and full turn.
  segments = JSON::GetInt(node, "subdiv", 0);
  beginAngle.Set(JSON::GetFloat(node, "begin_theta", 0.0f));
  endAngle.Set(JSON::GetFloat(node, "end_theta", 0.0f));
}

void Circle::WriteProperties(JSONImpl& writer) const {
  Sprite::WriteProperties(writer);
  writer.WriteInt("subdiv", segments);
  writer.WriteFloat("begin_theta", beginAngle.current);
  writer.WriteFloat("end_theta", endAngle.current);
  rebuildMesh = true;
  verticesDirty = true;
}

Item* CreateCircle(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Circle();
  // The cast is unchecked, so the source must be a Circle.
  return new (std::nothrow) Circle(static_cast<const Circle&>(*source));
}

}  // namespace vrx::ui
