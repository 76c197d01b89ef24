// The navigation path placed in a field scene ("NavigationPath"): one navigation mesh read from
// the scene's data stream, and the volume (a vertical cylinder or a box) that says where on the
// map that mesh applies. Monster areas, route searches and the field's place lookups use it.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"

namespace vrx {
class SceneNavigationPath;
namespace collision {
struct Cylinder;
struct OBB;
}  // namespace collision
}  // namespace vrx

namespace tenvo::fieldmap {

inline constexpr char kMessageNavigationLoadFailed[] = "ナビゲーションパスのロードに失敗(%s)";

class NavigationPathActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x8C783807u;  // name hash of "NavigationPath"
  static constexpr uint32_t kTypeId = 42;
  static constexpr int32_t kShapeCylinder = 0;
  static constexpr int32_t kShapeBox = 1;

  static vrx::Actor* Create();

  NavigationPathActor() = default;
  // Frees the mesh.
  ~NavigationPathActor() override;
  NavigationPathActor(const NavigationPathActor&) = delete;
  NavigationPathActor& operator=(const NavigationPathActor&) = delete;

  const char* GetTypeName() const override { return "NavigationPath"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The mesh is static.
  void Update(float) override {}
  // The placement and "shape" (0 when missing), then a new mesh filled from the stream's block of
  // this actor; a missing or refused block is logged and leaves the mesh empty. Always true: a
  // bad navigation block never fails the scene.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // The placement and "shape", so that a saved scene keeps its navigation actors (the mesh
  // itself stays in the scene data).
  bool Save(vrx::JSONImpl& writer) override;

  // Whether the point lies in the volume, its surface included. False for an unknown shape.
  bool ContainsPoint(const vmath::Vector3& point) const;
  // Whether the box overlaps the volume. False for an unknown shape.
  bool IntersectsBox(const vrx::collision::OBB& box) const;

  // Owned; null until Load.
  vrx::SceneNavigationPath* navigationPath = nullptr;
  int32_t shape = kShapeCylinder;

 private:
  // The volume under the world matrix: the unit cube of a box, or the cylinder standing on the
  // translation (height the y scale, radius half the larger of the x and z scales).
  void GetBox(vrx::collision::OBB* box) const;
  void GetCylinder(vrx::collision::Cylinder* cylinder) const;
};

}  // namespace tenvo::fieldmap
