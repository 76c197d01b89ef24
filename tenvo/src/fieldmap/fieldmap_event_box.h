// An event box of the field map: a trigger volume for map exits and entries, walls and fishing
// areas, placed in the scene. This is the part the events and the map commands switch: its event
// type, its flag word (0x2: not live) and how its collider and linked actors follow the flags.
// Entering a box, its touch function and its scene-file reading come with the field map.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "minimap_icon_adapter.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class JSONImpl;
class SceneDataStream;
struct JSON;
}

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct FishingSpot;
}

namespace tenvo::fieldmap {

// The script side of event boxes, which sits above the field map: installed by the script module.
struct EventBoxScriptLink {
  // Runs a function by qualified name synchronously on a temporary thread.
  void (*callFunctionSync)(const char* function) = nullptr;
  // Starts a function by qualified name on the named thread of that id.
  void (*runFunctionOnThread)(const char* function, int32_t threadId) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallEventBoxScriptLink(const EventBoxScriptLink* link);

inline constexpr char kMessageBadExitName[] = "fieldmap: event box %s: %s \"%s\" does not fit; the exit stays inert";
inline constexpr char kMessageBadShape[] = "fieldmap: event box %s has shape %d; it stays inert";

class EventBox : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x21DBBEC8u;
  static constexpr uint32_t kTypeId = 39;
  // Flag word.
  static constexpr uint32_t kFlagNotLive = 0x2;
  static constexpr uint32_t kFlagNoExitLabel = 0x4;
  static constexpr uint32_t kFlagStaticWall = 0x10;
  static constexpr uint32_t kFlagWall = 0x20;
  static constexpr uint32_t kFlagSolid = 0x40;
  static constexpr uint32_t kFlagExitIcon = 0x80;
  // Event types.
  static constexpr uint32_t kTypeOther = 0;
  static constexpr uint32_t kTypeEntry = 1;
  static constexpr uint32_t kTypeLinked = 2;
  static constexpr uint32_t kTypeFishing = 4;
  static constexpr uint32_t kTypeBlocker = 6;
  // Collision of a box that stands in the way.
  static constexpr uint32_t kWallGroup = 0x80000000u;
  static constexpr uint32_t kWallMask = 0x40000000u;

  // The box's minimap icon: the map exit (415) for a live entry box with flag 0x80, else none.
  class MiniMapIconAdapter : public minimap::IconAdapter {
   public:
    explicit MiniMapIconAdapter(EventBox* box) : minimap::IconAdapter(box), box_(box) {}
    int32_t GetIconId() const override;

   private:
    const EventBox* box_;
  };

  EventBox() = default;
  // The creator of the actor-type registry.
  static vrx::Actor* Create();
  // Deletes the collider.
  ~EventBox() override;

  const char* GetTypeName() const override { return "EventBox"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // The scene keys: the shape, type and flags, then those of the type (an exit's destination, a
  // ladder's rungs and far ends, a push volume's speed). A missing key or one of the wrong type
  // reads as its default. A destination that is not a bare map name of at most 15 characters, or
  // an entry or function name that does not fit, leaves the exit inert (no destination), logged;
  // a ladder end's map name that does not pass is left empty the same way. Always true.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // Writes the keys Load reads, those of other types left out.
  bool Save(vrx::JSONImpl& writer) override;

  // Sets or clears flag 0x2, then ApplyFlags.
  void SetLive(bool live);
  bool IsLive() const { return (boxFlags & kFlagNotLive) == 0; }
  // Makes the collider and the linked actors follow the flag word: a linked box (type 2) takes
  // update and collision from its two actors while it is not live; a wall (0x10 static, 0x20)
  // collides with the player; a solid entry or other box (0x40) while live, and a blocker
  // (type 6) always, stand in the way too.
  void ApplyFlags();
  // Builds the box's volume anew from its shape (0: a unit box, 1: a cylinder of radius 0.5 and
  // height 1), scaled by the actor's transform; a ladder's stands on the box's origin. Any other
  // shape leaves the box without a collider, inert.
  void CreateCollider();
  // Whether the point lies in the volume of a shown, live box.
  bool ContainsPoint(const vmath::Vector3& point) const;
  // The box centre plus the entry offsets along the box's three (unit) axes.
  vmath::Vector3 GetEntryPosition() const;
  // Radians about the vertical axis: the direction from the box centre to the entry point (the
  // box's forward axis when they coincide) plus the entry rotation.
  float GetEntryYaw() const;

  // The box's collision callback for a character that touches it: a wall box (0x10 or 0x20)
  // touched by the player's character while the field is in its normal play state and no event
  // runs runs its touch function, synchronously for thread id -1, otherwise on the named thread of
  // that id; an empty name runs nothing. True when a function was started.
  bool OnTouch(const chara::Actor* chara);
  // A fishing box (type 4) drops its fishing points and scatters new ones over its area from the
  // fishing table's spots of the current map and this box whose scenario-flag condition holds: a
  // random count between the spot's bounds, on a grid of at least 2.5 units. Other boxes: nothing.
  void SetupFishingPoints();

  // A place where the player can fish, scattered over a fishing box.
  struct FishingPoint {
    vmath::Vector3 position;
    const datatable::FishingSpot* spot = nullptr;  // the row that made it
    int32_t effectSlot = -1;                      // its marker effect (430), -1 for none
  };
  static constexpr float kFishingGridStep = 2.5f;
  static constexpr int32_t kFishingMarkerEffect = 430;
  vrx::Array<FishingPoint> fishingPoints;

  // Volume shapes.
  static constexpr int32_t kShapeBox = 0;
  static constexpr int32_t kShapeCylinder = 1;
  int32_t shapeType = kShapeBox;
  uint32_t eventType = kTypeOther;
  uint32_t boxFlags = 0;
  // The box's volume; owned, may be null.
  vrx::Collider* collider = nullptr;
  // Whether the collider stands as the box's main collider (the field's collision takes it).
  bool colliderIsMain = false;
  // The two actors a linked box switches; not owned.
  vrx::Actor* linkedActors[2] = {};
  // The map an exit leads to (at most 15 characters); empty for none.
  vrx::StaticString<16> entryMap;
  // An exit's arrival box in that map, the map-script function it runs instead of the jump, and
  // its place (kept for the scene only).
  vrx::StaticString<64> entryName;
  vrx::StaticString<64> execScript;
  int32_t place = 0;
  // A ladder's rungs and footstep material.
  static constexpr uint32_t kFlagLadderLeadsAway = 0x200;
  int32_t steps = 0;
  int32_t attr = 50;
  // A ladder that leads to other maps (flag 0x200): the map and entry at its top and bottom, the
  // camera yaw (radians) on arrival there, and the callbacks named in the scene.
  vrx::StaticString<16> entryMapUpper;
  vrx::StaticString<64> entryUpper;
  float entryCameraRotUpper = 0.0f;
  vrx::StaticString<16> entryMapLower;
  vrx::StaticString<64> entryLower;
  float entryCameraRotLower = 0.0f;
  vrx::String entryEnterCallback;
  vrx::String entryExitCallback;
  // A push volume's speed along its forward axis.
  float speed = 0.0f;
  // Where an entry box puts the leader: offsets along the box's axes and a turn, radians.
  vmath::Vector3 entryOffset{0.0f, 0.0f, 0.0f};
  float entryRotation = 0.0f;
  // The function a wall box runs when the player touches it (empty: none) and the named thread it
  // runs on (-1: synchronously on a temporary thread).
  vrx::StaticString<64> touchFunction;
  int32_t touchThreadId = -1;
  MiniMapIconAdapter miniMapIcon{this};
};

}  // namespace tenvo::fieldmap
