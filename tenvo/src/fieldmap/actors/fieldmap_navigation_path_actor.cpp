/*
 * Loads and saves the volume and mesh of a navigation actor, and answers whether a point or a box
 * touches that volume. Load takes the shape number from the JSON and the mesh from the stream
 * block filed under the actor's type hash and id. ContainsPoint and IntersectsBox do not use the
 * mesh: they rebuild the box or cylinder from the current world matrix on each call, so moving the
 * actor needs no further update here.
 */
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"

#include <algorithm>
#include <new>

#include "core/collision/collision_primitives.h"
#include "core/collision/collision_shape_tests.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene_navigation_path.h"
#include "core/ui/ui_json.h"

namespace tenvo::fieldmap {

vrx::Actor* NavigationPathActor::Create() { return new NavigationPathActor(); }

NavigationPathActor::~NavigationPathActor() { delete navigationPath; }

bool NavigationPathActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  vrx::Actor::Load(object, stream);
  shape = vrx::ui::ReadInteger(object, "shape", kShapeCylinder);
  delete navigationPath;
  navigationPath = new (std::nothrow) vrx::SceneNavigationPath();
  if (navigationPath == nullptr || stream == nullptr ||
      !navigationPath->Load(*stream, kTypeHash, static_cast<uint32_t>(GetId()), nullptr)) {
    VRX_LOG(3, kMessageNavigationLoadFailed, GetName());
  }
  RefreshTransform();
  return true;
}

bool NavigationPathActor::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // WriteInt returns 0 on success and stands first in the expression, so "shape" is written even
  // when the base part has failed.
  return writer.WriteInt("shape", shape) == 0 && saved;
}

void NavigationPathActor::GetBox(vrx::collision::OBB* box) const {
  vrx::collision::AABB unit;
  unit.min = vmath::Vector3(-0.5f);
  unit.max = vmath::Vector3(0.5f);
  vrx::collision::OBB::FromAABB(*box, unit, transform_.worldMatrix);
}

void NavigationPathActor::GetCylinder(vrx::collision::Cylinder* cylinder) const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  const vmath::Vector3 centre = world.GetTranslation();
  // The length of column 1 is the y scale: a scale of 4 gives a half height of 2. The ends are
  // offset along world y, so tilting the actor does not tilt the cylinder.
  const float halfHeight = vmath::Length(world.col[1].GetXYZ()) * 0.5f;
  cylinder->start = centre - vmath::Vector3(0.0f, halfHeight, 0.0f);
  cylinder->end = centre + vmath::Vector3(0.0f, halfHeight, 0.0f);
  cylinder->radius = std::max(vmath::Length(world.col[0].GetXYZ()), vmath::Length(world.col[2].GetXYZ())) * 0.5f;
}

bool NavigationPathActor::ContainsPoint(const vmath::Vector3& point) const {
  if (shape == kShapeBox) {
    // A sphere of radius 0 turns the sphere and box test into a point test.
    const vrx::collision::Sphere probe{point, 0.0f};
    vrx::collision::OBB box;
    GetBox(&box);
    return vrx::collision::IntersectSphereOBB(nullptr, probe, box);
  }
  if (shape == kShapeCylinder) {
    vrx::collision::Cylinder cylinder;
    GetCylinder(&cylinder);
    return vrx::collision::IntersectPointCylinder(nullptr, point, cylinder);
  }
  return false;
}

bool NavigationPathActor::IntersectsBox(const vrx::collision::OBB& box) const {
  if (shape == kShapeBox) {
    vrx::collision::OBB volume;
    GetBox(&volume);
    return vrx::collision::IntersectOBBOBB(nullptr, volume, box);
  }
  if (shape == kShapeCylinder) {
    vrx::collision::Cylinder cylinder;
    GetCylinder(&cylinder);
    return vrx::collision::IntersectCylinderOBB(nullptr, cylinder, box);
  }
  return false;
}

}  // namespace tenvo::fieldmap
