// The circle item of a UI layout: a disc, or a sector of it between two animatable angles, drawn
// as a triangle fan in place of the sprite's quad with everything else of the sprite. Radial
// gauges use it. The fan is built once per segment count; angle changes rewrite its vertices.
#pragma once

#include <cstdint>

#include "core/ui/ui_sprite.h"
#include "core/math/vrx_tween.h"

namespace vrx {
class Mesh;
}

namespace vrx::ui {

inline constexpr uint32_t kCircleTypeHash = 0x2CE49FB0;  // the name hash of "Circle"

// The animation tracks a circle adds to the sprite's.
inline constexpr uint32_t kTargetCircleBeginAngle = 8;
inline constexpr uint32_t kTargetCircleEndAngle = 9;

// A fan needs a segment; 16-bit indices address segments + 2 vertices.
inline constexpr int32_t kMinCircleSegments = 1;
inline constexpr int32_t kMaxCircleSegments = 65534;

class Circle : public Sprite {
 public:
  // 32 segments over the full turn; the fan is built at the first drawn UpdateDepth.
  Circle();
  // The sprite copy (drawing the source's fan until its own is built), the segments and both
  // angle tweens; its own fan is built at its first drawn UpdateDepth.
  Circle(const Circle& other);
  // Hands the fan to the render device's deferred release.
  ~Circle() override;

  // The sprite's; a running angle tween marks the vertices, then both tweens step.
  void OnUpdate(float dt, Layout* layout) override;
  // While drawn: the fan built when asked, the vertices written when marked; then the sprite's.
  void UpdateDepth(RenderContext& context) override;
  uint32_t GetTypeHash() const override { return kCircleTypeHash; }
  const char* GetTypeName() const override { return "Circle"; }
  // Tracks 8 and 9: the begin and end angle at once (a change above 1.1920929e-7 marks the
  // vertices); else the sprite's.
  void SetAnimationValue(uint32_t target, const float value[4]) override;
  // The sprite's keys, then "subdiv", "begin_theta" and "end_theta".
  void ReadProperties(const JSON& node) override;
  // The sprite's keys, then the circle's; the circle is then built afresh at its next draw.
  void WriteProperties(JSONImpl& writer) const override;

  Mesh* GetMesh() const { return mesh_; }

  // Triangles of the fan (key "subdiv"); held to 1..65,534 when the fan is built.
  int32_t segments = 32;
  // Radians; angle 0 points to -y and angles grow clockwise on screen.
  Tween<float> beginAngle;
  Tween<float> endAngle;
  // Build the fan again at the next drawn UpdateDepth. Set by WriteProperties, which is const.
  mutable bool rebuildMesh = true;
  // Write the fan's vertices at the next drawn UpdateDepth.
  mutable bool verticesDirty = false;

 private:
  void BuildMesh();
  void WriteVertices(Renderer* renderer);

  Mesh* mesh_ = nullptr;  // owned
};

Item* CreateCircle(const Item* source);

}  // namespace vrx::ui
