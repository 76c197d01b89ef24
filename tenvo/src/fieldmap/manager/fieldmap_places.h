// What the field's place code shares between the map load, the frame's place update and the
// event boxes: the ground probe under a reference point, the scene (and so the place row) a hit
// belongs to, the player's point, and the scenario flag a place sets.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class Collider;
class Scene;
}  // namespace vrx
namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct PlaceTableData;
}

namespace tenvo::fieldmap {

class Scene;

// The vertical probe of the place check: from 1.5 above down over 1000, against the ground.
inline constexpr float kPlaceProbeUp = 1.5f;
inline constexpr float kPlaceProbeDown = 1000.0f;
inline constexpr uint32_t kPlaceProbeMask = 0x40;
// The scenario flag that follows bit 0x1 of the flags of the place the player is in.
inline constexpr uint32_t kPlaceScenarioFlag = 4;

// The field scene a hit stands in: with `actorScene`, the scene of the hit actor; a collider of
// the scene groups 0x1 or 0x2 gives the scene owning the actor's tree node instead. Null when
// neither names a field scene.
Scene* SceneOfHit(const vrx::Actor* actor, const vrx::Collider* collider, bool actorScene);
// The scene's place row; null without a scene or a row.
const datatable::PlaceTableData* PlaceOf(const vrx::Scene* scene);
// Where the player's chara stands for the event boxes: its model's root while it is attached to
// another chara (and has a model), else its position.
vmath::Vector3 PlayerPointOf(chara::Actor* chara);

}  // namespace tenvo::fieldmap
