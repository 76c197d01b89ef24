// An event box of the field map: a trigger volume placed in the scene that runs a map-script
// event, leads to another map, stands for a ladder or a fishing spot, or pushes characters, and
// may stand as an invisible wall. It reads and writes its scene keys, makes its volume, follows
// its flag word, tests points and the player against its volume, triggers what its type asks and
// decides whether a character's contact with it blocks.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "fieldmap/actors/fieldmap_minimap_icon_adapter.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class SceneElementsAccumulator;
class JSONImpl;
class Model;
class ModelInstance;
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

class LookPoint;

// The script side of event boxes, which sits above the field map: installed by the script module.
struct EventBoxScriptLink {
  // Runs a function by qualified name synchronously on a temporary thread; a missing one is
  // logged ("スクリプト関数名が不正 (%s)").
  void (*callFunctionSync)(const char* function) = nullptr;
  // Starts a function by qualified name on the named thread of that id.
  void (*runFunctionOnThread)(const char* function, int32_t threadId) = nullptr;
  // Whether script thread 0 runs.
  bool (*mainThreadRunning)() = nullptr;
};

// The story-event side of event boxes, which sits above the field map: installed by the event
// manager while it exists.
struct EventBoxEventLink {
  // The function of the table event the box name starts on this map; null when none.
  const char* (*findTriggeredEvent)(const char* boxName) = nullptr;
  // Queues the function on the story-event queue unless an entry of that name, or any entry
  // queued by its id, is queued already.
  void (*queueEvent)(const char* function) = nullptr;
};

// Install a link (static storage); null removes it.
void InstallEventBoxScriptLink(const EventBoxScriptLink* link);
void InstallEventBoxEventLink(const EventBoxEventLink* link);
// The function of the table event that a name (of a box or a look point) starts on this map,
// through the event link; null when none or without the link.
const char* FindTriggeredEventFunction(const char* name);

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
  static constexpr uint32_t kTypeTouch = 3;
  static constexpr uint32_t kTypeFishing = 4;
  static constexpr uint32_t kTypeBlocker = 6;
  // Exit guide markers: drawn with flag 0x1.
  static constexpr uint32_t kFlagGuide = 0x1;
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
  // Takes the collider back from the main-collider slot and deletes it; the guide markers and
  // model go too (the fishing effects are not stopped).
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
  bool IsLive() const { return (flag & kFlagNotLive) == 0; }
  // Makes the collider and the ladder's look points follow the flag word: a ladder (type 2)
  // takes update and collision from its two look points while it is not live; a wall (0x10 static, 0x20)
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

  // Whether the player touches the box: only a shown, live box of types 0, 1 (with a destination
  // of at least 3 characters) and 3 with a volume takes part. The point is the argument, else the
  // player character's (its model's when it rides another); on a touch the box triggers (`force`
  // passes the turn battle's refusals). No player character: false.
  bool CheckTouch(const vmath::Vector3* point, uint8_t force);
  // What the box's type asks: during a turn battle (unless forced, refused in the battle's
  // scripted pause and turn states 1, 6, 7 and 10) an event box queues its story event and an
  // exit its table event; outside one an event or touch box runs the map-script function of its
  // name, and an exit runs its table event, else its map-script function on thread 0 with the
  // box's index, else jumps to its destination.
  void Trigger(uint8_t force);
  // Whether a character's contact with the box blocks it: a solid event or exit box (0x40) blocks
  // party members and monsters (and all during a turn battle) while thread 0 is idle; a wall (0x10
  // or 0x20) blocks the player's kind in field play, running its touch function (a missing one is
  // logged and still blocks), and during a kind-4 story event or with the player switched off.
  bool CheckCharaContact(chara::Actor* chara);
  // A push volume's (type 6) push on a chara in it: its fall velocity takes the box's forward
  // axis times the speed, added to its vertical speed. Other types: nothing.
  void ApplyPush(chara::Actor* chara) const;
  // A wall's collider is off while a story event or a turn battle runs; an entry box steps its
  // exit guide. The transform is not refreshed.
  void Update(float dt) override;
  // An exit's guide markers while they show; nothing else is drawn.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  void ApplyEnvironmentVisibility(uint32_t) override {}
  // A fishing box (type 4) stops and drops its fishing points and scatters new ones over its area
  // from the fishing table's spots of the current map and this box whose scenario-flag condition
  // holds: a random count between the spot's bounds drawn from the field's generator, in shuffled
  // cells of at least 2.5 units (at most 16 x 16), each on the ground under its cell (a cell whose
  // ground ray misses gets none) with its marker effect. A spot without counts becomes fishingRow.
  // Other boxes: nothing.
  void SpawnFishingPoints();

  // ---- Exit guides (type 1) ----
  // Places a guide marker ("ob_s00_000") every 0.3 along the box's width between the guide's
  // ends, unlit; none without the model.
  void BuildExitGuide();
  // The guide's two ends: where a ray from the arrival point to the box centre enters the box (the
  // centre when it misses), raised 1 along the box's up axis, minus and plus half the box's width.
  void GetExitGuideEnds(vmath::Vector3& first, vmath::Vector3& second) const;
  // The guide fades in (4 per second) while the camera's eye is within 30 of the arrival point
  // and out beyond; each marker is lit by its nearness (3 units) to the player's projection on
  // the row, the rest keep a tenth.
  void UpdateExitGuide(float dt);
  // Where guide marker i stands.
  vmath::Vector3 GetGuideMarkerPosition(uint32_t i) const {
    return exit.guideStart + exit.guideStep * static_cast<float>(i);
  }

  // ---- Ladders (type 2) ----
  // Where climbing starts at the top (0.462 beyond the front face, at the top), the bottom (0.25
  // inside it, at the foot) and where a climber steps off at the bottom (1 inside it, at the foot,
  // turned half round), with the box's rotation. A box of Z scale 0 uses the front face itself.
  void GetLadderTop(vmath::Vector3& position, vmath::Quat& rotation) const;
  void GetLadderBottom(vmath::Vector3& position, vmath::Quat& rotation) const;
  void GetLadderBottomExit(vmath::Vector3& position, vmath::Quat& rotation) const;
  // The box's rotation turned by the arrival camera yaw of the top or the bottom.
  vmath::Quat GetUpperCameraRotation() const;
  vmath::Quat GetLowerCameraRotation() const;
  // A ladder makes its two climbing look points through the field (half a unit inside the front
  // face, at the top and the foot; radius 2, height 0.25, type 3, bound to the box, marker 1
  // above) once, then follows its flags. Other boxes: nothing.
  void CreateLadderPoints();

  // A place where the player can fish, scattered over a fishing box.
  struct FishingPoint {
    vmath::Vector3 position;
    const datatable::FishingSpot* spot = nullptr;  // the row that made it
    int32_t effectSlot = -1;                      // its marker effect (430), -1 for none
  };
  static constexpr float kFishingGridStep = 2.5f;
  static constexpr uint32_t kFishingGridMax = 16;
  static constexpr int32_t kFishingMarkerEffect = 430;
  vrx::Array<FishingPoint> fishingPoints;
  // The spot row of this box that gives no point count; null when none.
  const datatable::FishingSpot* fishingRow = nullptr;

  // Volume shapes.
  static constexpr int32_t kShapeBox = 0;
  static constexpr int32_t kShapeCylinder = 1;
  int32_t shapeType = kShapeBox;
  uint32_t event_type = kTypeOther;
  uint32_t flag = 0;
  // The box's volume; owned, may be null.
  vrx::Collider* collider = nullptr;
  // Whether the collider stands as the box's main collider (the scene's collision takes it); the
  // box keeps owning it.
  bool IsColliderMain() const { return collider != nullptr && GetMainCollider() == collider; }
  // A ladder's two look points; the scene owns them.
  LookPoint* lowerPoint = nullptr;
  LookPoint* upperPoint = nullptr;
  // A map exit (type 1): the map it leads to (at most 15 characters; empty leaves it inert), the
  // arrival box there, the arrival offsets along the box's unit axes and the turn (radians), the
  // arrival point in the world (computed at load), the place (kept for the scene only) and the
  // map-script function run instead of the jump.
  struct ExitInfo {
    vrx::StaticString<16> entry_map;
    vrx::StaticString<64> entry_name;
    float entry_x = 0.0f;
    float entry_y = 0.0f;
    float entry_z = 0.0f;
    float entry_r = 0.0f;
    vmath::Vector3 entryWorldPosition{0.0f, 0.0f, 0.0f};
    float guideAlpha = 0.0f;
    // The guide's model (a reference of the resource cache) and its markers (owned).
    vrx::Model* guideModel = nullptr;
    vrx::Array<vrx::ModelInstance*> guideInstances;
    // Where the first marker stands and the step to the next.
    vmath::Vector3 guideStart{0.0f, 0.0f, 0.0f};
    vmath::Vector3 guideStep{0.0f, 0.0f, 0.0f};
    int32_t place = 0;
    vrx::StaticString<64> exec_scp;
  };
  ExitInfo exit;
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
  // The function a wall box runs when the player touches it (empty: none) and the named thread it
  // runs on (-1: synchronously on a temporary thread).
  vrx::StaticString<64> touchFunction;
  int32_t touchThread = -1;
  MiniMapIconAdapter iconAdapter{this};

 private:
  // Whether the box is shown, updated and live (the touch and point tests).
  bool Testable() const;
  // Lends the collider as the main collider, or takes it back.
  void SetColliderMain(bool main);
  // Whether the sphere of radius 0 at the point meets the volume.
  bool Touches(const vmath::Vector3& point) const;
  void ReleaseExitGuide();
  void StopFishingEffects();
  // A point of the box's local space in the world, and the box's rotation.
  vmath::Vector3 LocalToWorld(const vmath::Vector3& local) const;
  vmath::Quat BoxRotation() const;
  // The world point at the front face's depth offset `inside` units (negative: beyond it), with
  // the height of the foot or the top.
  vmath::Vector3 LadderPoint(float inside, bool top) const;
};

}  // namespace tenvo::fieldmap
