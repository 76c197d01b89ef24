// The one character class of the game: every party member, NPC, monster, battle unit, menu figure
// and popup-face double is a chara, a scene actor found by its character id. This file holds its
// kinds, flags word and members with their owners and locks, its set-up, loading and lifetime
// (chara_actor_setup.cpp), its flags and time factor (chara_actor_flags.cpp), its frame update
// (chara_actor_update.cpp) with its ground handling (chara_actor_ground.cpp), the clip registry
// and its animation controller, and the scripts and Ani functions it runs; the controllers fill
// their members in the files of their own parts.
//
// The chara module (namespace tenvo::chara, one library target) is laid out by concern:
//   actor/   this class and its parts, the combat record and the links the chara calls upward
//   motion/  movement, turning, constrained moves, the option controller, the animation
//            controller, Hermite paths, interaction spheres and ray casts
//   body/    arm, foot and look IK, the face controller and face player, dynamic bones
//   model/   attached objects, colour layers, material flags, the shared resources, model extra
//            information, model part sets, sphere feedback and the effect controller
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "chara/motion/chara_animation_controller.h"
#include "chara/model/chara_color_layers.h"
#include "chara/motion/chara_interaction_sphere.h"
#include "core/graphics/light.h"
#include "core/scene/scene_actor.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_shake.h"
#include "core/thread/vrx_spin_lock.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class DAGNode;
class MaterialInstance;
class Model;
class ModelInstance;
class ResourceBase;
class SceneElementsAccumulator;
struct Transform;
namespace collision {
struct HitResult;
}
namespace script {
class Script;
}
}  // namespace vrx

namespace tenvo {
class EffectController;
class ModelPartSet;
}  // namespace tenvo

namespace tenvo::script {
class Thread;
}

namespace tenvo::battle {
class Chara;
class Object;
struct Status;
}  // namespace tenvo::battle

namespace tenvo::datatable {
struct CollisionFootStepEntry;
struct CostumeParam;
struct MonsterSettingParam;
struct NameTableData;
struct NPCTableData;
struct PopupFaceParam;
struct StatusParam;
}  // namespace tenvo::datatable

namespace tenvo::fieldmap {
class LookPoint;
class MonsterAreaActor;
}  // namespace tenvo::fieldmap

namespace tenvo::ui {
class CharaIcon;
}

namespace tenvo::chara {

class ArmIKController;
class AttachObject;
struct FieldAttack;
class ConstrainMove;
class FaceController;
class FootIKController;
class LookIKController;
class MoveController;
class OptionController;
class TurnController;
struct MarkerEvent;
struct OptionSettings;

// What a chara is; set by set-up and changed only by ChangeKind.
enum CharaKind : uint32_t {
  kCharaKindNpc = 0,
  kCharaKindPlayer = 1,
  kCharaKindPartyMember = 2,
  kCharaKindMonster = 3,
  kCharaKindSubChara = 4,  // the popup-face double of another chara
  kCharaKindMenu = 5,
  kCharaKindReserve = 6,
};
// The kind byte of a status row that makes it a monster's.
inline constexpr uint8_t kStatusRowKindMonster = 1;

// Bits of Actor::charaFlags.
struct CharaFlags {
  static constexpr uint32_t kDisabled = 0x1;
  static constexpr uint32_t kNoDraw = 0x2;
  static constexpr uint32_t kNoCollision = 0x4;
  static constexpr uint32_t kNoGround = 0x8;
  static constexpr uint32_t kNoFade = 0x10;
  static constexpr uint32_t kKindSubOrMenu = 0x1C;  // kinds 4 and 5
  static constexpr uint32_t kAlwaysUpdateModel = 0x20;
  static constexpr uint32_t kPartSetChange = 0x40;
  static constexpr uint32_t kNoClassBit30 = 0x80;
  static constexpr uint32_t kPartyMember = 0x100;
  static constexpr uint32_t kNoGameSpeed = 0x800;
  static constexpr uint32_t kNoSpine2Look = 0x4000;
  static constexpr uint32_t kNearestLod = 0x20000;
  static constexpr uint32_t kHiddenNoCollision = 0x40000;
  static constexpr uint32_t kNoTalk = 0x80000;
  static constexpr uint32_t kEventEndedUnplaced = 0x100000;
  static constexpr uint32_t kMainColliderNoBit30 = 0x4000000;
  static constexpr uint32_t kMapColliderOff = 0x8000000;
  static constexpr uint32_t kFromPlacement = 0x8008;
  static constexpr uint32_t kDelayLoadSetup = 0xC000000;
};

// Ani flags, the fifth argument of PlayAni.
struct AniFlag {
  static constexpr int32_t kRestart = 0x1;      // start even when the same function runs
  static constexpr int32_t kDefaultValue1 = 0x2;
  static constexpr int32_t kDefaultValue2 = 0x4;
  static constexpr int32_t kDefaultFlags = 0x8;
};

class Actor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xB6B51E3Au;  // name hash of "Chara"
  static constexpr uint32_t kTypeId = 64;
  // Character ids with a meaning of their own.
  static constexpr uint32_t kChrIdNone = 0xFFFF;
  static constexpr uint32_t kChrIdThreadOwner = 0xFFFE;
  static constexpr uint32_t kLocalChrIdFirst = 22000;
  static constexpr uint32_t kLocalChrIdLast = 22011;
  static constexpr uint32_t kLocalChrIdSubChara = 22010;
  static constexpr uint32_t kAnimationSlotCount = 5;
  static constexpr int32_t kClipGroupDefault = 1;  // "ANI_GROUP_DF": loaded with the chara, never released
  // The map collider's mask bit that only the player's carries outside battles.
  static constexpr uint32_t kMapColliderPlayerBit = 0x40;
  // Bits of `extraColliderWord`: the chara stands in a turn battle; it is the one choosing a command.
  static constexpr uint32_t kExtraColliderTurnBattle = 0x08000000;
  static constexpr uint32_t kExtraColliderCommand = 0x10000000;
  // What gravity takes off the vertical fall velocity per second (ground following).
  static constexpr float kFallGravity = 39.2f;

  // The states of delayLoadStates (their steps are in chara_delay_load.cpp).
  enum DelayLoadState : int32_t {
    kDelayLoadStateIdle = 0,
    kDelayLoadStateLoading = 1,
    kDelayLoadStateSetup = 2,
    kDelayLoadStateActive = 3,
    kDelayLoadStateRelease = 4,
  };

  // The character's script threads, by the selector scripts give.
  enum ScriptThreadIndex : uint32_t { THREAD_0 = 0, THREAD_1, ANI_THREAD_0, ANI_THREAD_1, THREAD_EX, kScriptThreadCount };
  static const char* const kScriptThreadNames[kScriptThreadCount];
  // Names the script runtime already used for kinds and flags.
  static constexpr uint32_t kCharaFlagDisable = CharaFlags::kDisabled;
  static constexpr uint32_t kCharaFlagScriptGroup = 0x20u;  // listed by the script group id 0xFFF9
  static constexpr uint32_t kKindNpc = kCharaKindNpc;
  static constexpr uint32_t kKindLeader = kCharaKindPlayer;
  static constexpr uint32_t kKindFollower = kCharaKindPartyMember;
  static constexpr uint32_t kKindMonster = kCharaKindMonster;
  static constexpr uint32_t kKindReserve = kCharaKindReserve;

  // One entry of the clip registry.
  struct ClipRecord {
    vrx::Model* resource = nullptr;  // the animation file, held through the resource cache
    vrx::StaticString<32> name;
    vrx::StaticString<32> path;
    vrx::StaticString<32> includeNode;
    vrx::StaticString<32> excludeNode;
    uint32_t nameHash = 0xFFFFFFFFu;
    int32_t modelIndex = -1;  // in the model's animation set; -1 while not bound
    int32_t group = 0;
    int32_t referenceCount = 0;
  };

  // The chara's animation slots: clips come from the clip registry, loaded on first play and
  // bound to the model only when played.
  class CharaAnimationController : public AnimationController {
   public:
    CharaAnimationController(Actor* owner, vrx::ModelInstance* instance);
    bool Play(const char* name, float blend, uint32_t flags, uint32_t slot, bool logMissing) override;

    Actor* chara = nullptr;
  };

  // The ground-probe record (written by ProbeGround).
  struct GroundHit {
    vmath::Vector3 normal{0.0f, 1.0f, 0.0f};
    vmath::Vector3 waterPosition{0.0f, 0.0f, 0.0f};
    // pos - M x pos on a moving map object instance; 0 elsewhere.
    vmath::Vector3 platformDelta{0.0f, 0.0f, 0.0f};
    vrx::Actor* groundActor = nullptr;  // not owned
    vrx::Collider* groundCollider = nullptr;
    vrx::Collider* waterCollider = nullptr;
    // -1 after every probe; the ladder states write their footstep material here.
    int32_t materialOverride = -1;
    uint64_t material = 0;
    bool onGround = false;
    // The water class was hit above the ground (or with no ground).
    bool inWater = false;
    // The third class was hit within 0.5 (height) of the ground.
    bool nearThirdClass = false;
  };

  // Where an attach object was fastened, kept by SaveAttachBinding until it is restored.
  struct AttachBinding {
    vmath::Matrix4 offsetMatrix = vmath::Matrix4::Identity();
    vrx::StaticString<64> nodeName;     // empty: the chara model's root
    vrx::StaticString<64> locatorName;  // empty: the attach model's root
    bool bound = false;
    uint32_t flags = 0;
    int32_t id = 0;
  };

  // A costume accessory slot (costume slots 6 to 8): the item worn and its attach-item row.
  struct AccessorySlot {
    const datatable::CostumeParam* costumeRow = nullptr;
    int32_t itemId = 0;
  };

  struct SpeedTween {
    vrx::Tween<float> tween;
    float pendingDelay = 0.0f;
    float pendingTarget = 1.0f;
    float pendingDuration = 0.0f;
    int32_t pendingEasing = 0;
  };

  struct VelocityTween {
    vrx::Tween<vmath::Vector3> tween;
    float duration = 0.0f;
    float elapsed = 0.0f;
  };

  struct WindInfluence {
    Actor* owner = nullptr;  // the chara whose id phases the wind
    vrx::Tween<float> scale;
  };

  // The chara's own point light: its colour and the tween the update copies into it, the fades of
  // its intensity, scatter intensity and radius (UpdatePointLight writes each into the light while
  // it runs), the light the frame draws and where it sits in the chara's frame.
  struct PointLight {
    vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
    vrx::Tween<vmath::Vector3> colorTween;
    vrx::Tween<float> intensityTween;
    vrx::Tween<float> scatterTween;
    vrx::Tween<float> radiusTween;
    vrx::PointLight light;
    vmath::Vector3 offset{0.0f, 0.0f, 0.0f};
  };

  struct DynamicBoneReset {
    int32_t frames = 0;
    int32_t mode = 0;
  };

  // A position and facing kept for the chara by the save data.
  struct SavedPlacement {
    static constexpr uint32_t kApproachDone = 0x1;
    static constexpr uint32_t kHasTransform = 0x2;
    uint32_t flags = 0;
    vmath::Vector3 position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
  };

  // What a frame's step of the battle side does (UpdateBattleObject).
  enum class BattleObjectStep { kNone, kAdvanceOnly, kShowResultsAndAdvance };

  // The wind force on the model's swaying bones (chara_dynamic_bone_modifier.h).
  class DynamicBoneModifier;

  // Members at their defaults; allocates nothing.
  Actor();
  // Releases the model side, the clip files, the controllers, the sub chara, the battle side, the
  // threads and the scripts.
  ~Actor() override;

  const char* GetTypeName() const override { return "Chara"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  // Environment visibility never hides a chara.
  void ApplyEnvironmentVisibility(uint32_t environmentId) override;
  // Forwarded to the scene actor only while the chara is loaded.
  void OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) override;

  // ---- Set-up, loading and lifetime ----
  // Ids, table rows, battle side, threads and flags; loads the chara unless `delayLoad`. With a
  // name-table id (`nameId` not 0xFFFF) the chara answers to that id until set-up ends. Always
  // true.
  bool Setup(uint32_t chrId, uint32_t kind, bool delayLoad, const char* assetName, const char* name,
             uint32_t extraFlags, uint32_t nameId, Actor* source);
  // Model, colliders, clip tables, scripts and sub chara; `loaded` is set last. With `reload` only
  // the model side is made again (scripts and clip registry stay). False, with a message, for a
  // second load without `reload`, an empty asset name or a model that does not load.
  bool LoadChara(bool reload, Actor* source);
  // The reverse of LoadChara: the model side; without `reload` also the threads' work, the clip
  // registry and the scripts, and `loaded` is cleared.
  void UnloadChara(bool reload);
  // Back to a neutral state. Flag 1 keeps running effects, 2 plays no idle function, 4 keeps
  // animation slot 0. Only for a loaded chara.
  void Reset(uint32_t flags);
  // Switches between kinds 1, 2, 3 and 6; other kinds only reset the look and leave the map
  // collider's mask bit 0x40 clear.
  void ChangeKind(uint32_t kind, int32_t lookResetArgument);
  // The flags of the chara's kind after an event (the event manager's call at an event's end).
  void ApplyKindDefaults(int32_t eventMode, bool apply);
  void ApplySavedPlacement(const SavedPlacement& record);
  // For a loaded, shown chara whose model is not listed yet: a reference on the model and on the
  // file of every loaded clip of groups 1 and 2, each appended to `out`.
  void CollectResources(vrx::Array<vrx::ResourceBase*>& out);
  // The model asset: with a name row the explicit asset name, else the current costume's, else the
  // status row's, else the name row's; without one the status row's, else the explicit one; "".
  const char* GetAssetName() const;
  // A copy of this chara: an NPC the field's registry makes with `owner` (a local id 22000 to
  // 22011 needs one), joining the scene with the field's next update, named like this chara (by
  // its name-table id, else its status name, else its asset name). Null when refused.
  Actor* CreateCopy(uint32_t chrId, uint32_t extraFlags, Actor* owner, Actor* source,
                    std::function<void(Actor*)> onCreated);
  // A local chara of this one: a copy with this chara as owner.
  Actor* CreateLocalChara(uint32_t localId, uint32_t extraFlags, Actor* source, std::function<void(Actor*)> onCreated);
  // Makes the five threads "CHR%03d_%s" owned by this chara, unless the kind is 4 or they exist;
  // `nameId` (the chara id when 0xFFFF) forms their names.
  void CreateScriptThreads(uint32_t nameId = kChrIdNone);
  // Deletes the threads.
  void ReleaseScriptThreads();
  // Destroys the chara's local charas through the field's registry, under its chara-list lock.
  void DestroyLocalCharas();
  // Drops every reference the chara holds to a chara that is being destroyed (the field's
  // registry tells every chara, loaded or not). Safe on a chara that is not loaded.
  void OnActorRemoved(const Actor* removed);
  // Binds the status row; with one the chara's scale is drawn from its scale range.
  void SetStatusParam(const datatable::StatusParam* row);
  // Creates the battle side once: over `status`, or over a status of its own when null. The entity
  // takes the chara's kind, guest and escort marks, which tell its side.
  void CreateBattleObject(battle::Status* status);

  // ---- Combat-side hooks (chara_actor_combat.cpp) ----
  // A field attack's particle touched the chara: the hit is applied through the battle side with
  // its effects, script hooks, achievements and forced encounter. True when the particle stops
  // here, false when it passes through.
  bool OnFieldAttackHit(FieldAttack* attack, const vrx::collision::HitResult& hit);
  // The battle side and the field monster report the chara defeated or stunned: the monster
  // notebook, then the monster setting's function with 0 (defeated) or 1 (stunned).
  void NotifyBattleDead();
  void NotifyBattleStun();

  // ---- Flags and time (chara_actor_flags.cpp) ----
  // Stores the word and applies it (ApplyCharaFlags with the old and new word).
  void SetCharaFlags(uint32_t flags);
  // Turns the current word into the scene actor's suppress bits and, while loaded, into the
  // colliders' group and mask bits; `oldFlags` and `newFlags` only serve the 0x40 change test.
  void ApplyCharaFlags(uint32_t oldFlags, uint32_t newFlags);
  // Push priority of the main collider by kind.
  void UpdateColliderPriority();
  // The factor the chara's frame time is multiplied by.
  float GetTimeFactor() const;
  // A party member (kind 2) whose entry in the current party marks a guest or companion.
  bool IsGuestMember() const;
  // A party member whose defeat loses a turn battle (entry flag 0x100).
  bool IsEscortMember() const;
  // The player or a party member that never draws its weapon on the field (entry flag 0x400).
  bool IsUnarmedMember() const;
  // Hides or shows the whole chara (the scene actor's show bits); hiding also makes every other
  // chara of the field that carries this one let go of it.
  void SetCharaHidden(bool hide);
  // Sends the overhead event marker to its closing state and forgets it.
  void HideEventMarker();
  // Sends every marker the UI shows for this chara to its closing state.
  void HideMarkers();
  float GetTimeScale() const { return speedTween.tween.current; }

  // ---- Motion, geometry and tweens (chara_actor_motion.cpp) ----
  // Angles are around the y axis; yaw 0 faces +z. Distances are between collision surfaces.
  // One step toward the target (horizontally with `groundSnap`, then settled on the ground),
  // turning toward it; the distance before the step.
  float MoveTowards(const vmath::Vector3& target, float speed, float turnRate, float dt, bool groundSnap);
  // Turns toward the horizontal direction by a rate per 1/30 s, at most `maxAngle` per call's
  // share; the angle still to turn.
  float TurnTowards(const vmath::Vector3& direction, float turnRate, float dt, float maxAngle);
  void SetModelYaw(float angle, float rate, float dt);
  // Run on a popup-face double by its owner for an off-screen view: turns it by the popup-face
  // row's yaw for `mode` (an alternative yaw for `variant`) and, for modes 1 to 6, moves it so that
  // its popup-face node comes to the view's origin lowered by the row's height offset; other modes
  // only face it ahead. Nothing without the row or the node.
  void PlaceForView(uint32_t mode, int32_t variant);
  // The unit vector the chara faces.
  vmath::Vector3 GetFacing() const;
  // In [0, 2pi).
  float GetYaw() const;
  // The yaw toward a point, GetYaw at the chara's own position.
  float GetYawTo(const vmath::Vector3& point) const;
  // The angle to a horizontal direction; unless `absolute`, negative to the chara's right.
  float GetAngleTo(const vmath::Vector3& direction, bool absolute) const;
  float GetAngleToYaw(float yaw) const;
  // When the chara faces away from `other` by more than 90 degrees: *outYaw = the yaw towards it
  // turned by 140 degrees to the side the chara faces, plus half a turn, in [0, 2pi); true.
  bool GetBackTurnYaw(const Actor& other, float* outYaw) const;
  // GetStatusRadius times the scale x.
  float GetCollisionRadius() const;
  float GetSurfaceDistance(const Actor& other) const;
  // The horizontal surface distance; the height difference when asked.
  float GetHorizontalSurfaceDistance(const Actor& other, float* outHeightDifference) const;
  // The horizontal surface distance; whether the two stand within 10 of each other's height.
  float GetSurfaceDistanceXZ(const Actor& other, bool* outSameLevel) const;
  // The status row's radius, its map radius when the radius is not above 0; 0 without a row.
  float GetStatusRadius() const;
  // The push velocity starts at v x fraction and eases to v x (1 - fraction) (damped by the
  // status row's push resistance; nothing when that leaves no push).
  void StartPush(const vmath::Vector3& velocity, float duration, int32_t easing, float fraction);
  // Restarts the model shake with random amplitudes within (x, y, z) over `duration` seconds,
  // oscillating every 1/30 s.
  void StartShake(const vmath::Vector3& amplitude, float duration);
  // The time scale fades to `target` once `delay` seconds of the chara's time have passed (at
  // once for a delay of 0 or less).
  void StartTimeScale(float target, float delay, float duration, int32_t easing);
  // Shapes the first collider (the main one without extra colliders) by the radius tween, standing
  // on the offset tween as its base.
  void ApplyCollisionRadius();
  // Fades the radius back to GetStatusRadius; a duration of 0 or less applies it at once.
  void ResetCollisionRadius(float duration, int32_t easing);
  void SetPointLightColor(const vmath::Vector3& rgb, float duration, int32_t easing);
  // The chara's light angles (radians: about x, then about y) that turn the light shading it.
  void SetLightAngle(vrx::Vector2 angles, float duration, int32_t easing);
  // The overlay weight of the chara and of every attach object of its live list (each marked
  // dirty); objects bound later start from the chara's fade as it then stands.
  void FadeOverlay(float value, float duration, int32_t easing);
  // A voice of the voice table as the chara's own, without position; the handle becomes its
  // voice. Silent while the chara is disabled. The handle or -1.
  int32_t PlayVoice2D(int32_t voiceId, float volumeDb, float pan, float pitch, int32_t bus, int32_t busPort);
  // Flag 0x2 takes the other's place and facing; 0x1 its playing clips and times, with their
  // weights unless 0x4.
  void CopyPoseFrom(const Actor& other, uint32_t flags);
  // The factor the player's movement speed is multiplied by on the ground the chara stands on.
  float GetSlopeSpeedFactor(const vmath::Vector3& direction) const;
  // The first foot (arm) controller whose leg (arm) solver has exactly that name; null when none.
  FootIKController* FindFootIKController(const char* name) const;
  ArmIKController* FindArmIKController(const char* name) const;
  // Swaying bones settle again over `frames` model updates (the larger of two requests).
  void ResetDynamicBone(uint32_t frames, int32_t mode);
  // Switches the bones of one chain (or of every chain without a name); false while not loaded.
  bool SetDynamicBoneSwitch(const char* chainName, bool value);
  // Makes this chara the option of `parent` at `offset` in the parent's space (the option
  // controller is made on first use and then snapped to its place); nothing without a parent.
  void SetOption(Actor* parent, const vmath::Vector3& offset, const OptionSettings& settings);

  // ---- The frame update (chara_actor_update.cpp) ----
  // State machines, time scale and threads; a chara that is not loaded only runs its delay-load
  // machine.
  void UpdateStates(float dt);
  // Push velocity and collider tweens, then the scene actor's update. Nothing while the chara is
  // not loaded or scenario flag 21 is set.
  void Update(float dt) override;
  // Level of detail, the model transform, the sub chara's mirror and the frame's movement. Nothing
  // while the chara is not loaded or scenario flag 21 is set.
  void UpdateModel(float dt);
  // Builds the model's world matrix and advances the model, in sub-steps for swaying bones.
  void UpdateModelTransform(float dt);
  // The model step's ground handling by moveMode over the scaled frame time `s`
  // (chara_actor_ground.cpp): kGroundFollow follows the ground, where falls and pushes move the
  // chara by fallVelocity, gravity pulls it down and touching the ground stops it;
  // kGroundFitPlane sets the chara on the plane under four probes at plus and minus the footprint's
  // offsets around it, turned with its yaw, without gravity; kGroundFitPartTilt and kGroundFitTilt
  // follow the ground and lean the model (groundTilt) toward the slope under those probes, the
  // first only partly, the more the chara faces along the slope.
  void UpdateGround(float s);
  static constexpr int32_t kGroundFollow = 0;
  static constexpr int32_t kGroundFitPlane = 1;
  static constexpr int32_t kGroundFitPartTilt = 2;
  static constexpr int32_t kGroundFitTilt = 3;
  // What the battle side of a loaded, shown chara does this frame, by its flags and the battle
  // manager's state.
  BattleObjectStep GetBattleObjectStep() const;
  // The battle side's frame, run by the field's play states for every chara: the combat entity's
  // results of the frame become damage pop-ups (unless the step only advances), then the entity
  // advances by the chara's scaled time, which empties them.
  void UpdateBattleObject(float dt);
  // Called by the off-screen renderer when it shows the chara. For a mode not 0 the sub chara
  // idles with the popup-face row's clip, takes the offsets and flags of the chara's attach
  // objects and is placed for the view; each model step then places and advances it again.
  void SetOffScreenMode(int32_t mode);
  // The height factor of a damage result's popup by its type.
  static float GetPopupHeightFactor(int32_t resultType);
  // The fixed step swaying bones are simulated with: 1 / the frame rate when it lies in 61 to 998
  // (the display's refresh rate when the device waits for it and it is lower), else 1 / 60.
  static float GetSubStepLength();
  // The lengths a frame of `s` is split into for a fixed step: the remainder first, then steps,
  // at most 8; when more would be needed, 8 equal parts and `step` becomes s / 8. The count, 0 for
  // none.
  static uint32_t PlanSubSteps(float s, float& step, float out[8]);

  // ---- Clip registry ----
  // With `skipDuplicate`, a record of the same name is reused (logged) and its index returned;
  // else a new unloaded, unbound record is appended. -1 when it could not be stored.
  int32_t AddClip(int32_t group, const char* path, const char* name, const char* includeNode,
                  const char* excludeNode, bool skipDuplicate);
  // New files and filters for the named record; a referenced record loads its new file at once.
  bool ReplaceClip(int32_t group, const char* path, const char* name, const char* includeNode,
                   const char* excludeNode);
  int32_t FindClip(const char* name) const;
  bool LoadClipGroup(int32_t group);
  bool LoadClip(ClipRecord& record);
  bool BindClip(ClipRecord& record);
  // One reference less; at none the clip leaves the model, the slots that played it and the
  // cache, except in the default group, which keeps it (logged).
  bool ReleaseClip(ClipRecord& record);
  // One reference less on every loaded record of the group; the records stay registered.
  void ReleaseClipGroup(int32_t group);
  // Frees (the default group's too) and unregisters every record of the group, loaded or not.
  void DeleteClipGroup(int32_t group);
  // Flag 1: load (release) the registered clips the Ani function plays; flag 2: its attach objects.
  void LoadAniClips(const char* function, uint32_t flags);
  void ReleaseAniClips(const char* function, uint32_t flags);
  // The clip names and (attach id, model) pairs the function would play, walked once per function.
  struct CollectedClips {
    vrx::Array<vrx::StaticString<32>> clips;
    struct Attach {
      int32_t id = 0;
      vrx::StaticString<32> model;
    };
    vrx::Array<Attach> attaches;
  };
  void CollectAniClips(vrx::script::Script* script, uint32_t function, CollectedClips& out);

  // ---- Scripts and Ani functions ----
  // The script that defines `name` for this chara and the function's index, or null and -1.
  vrx::script::Script* FindAniFunction(const char* name, uint32_t* functionIndex);
  // Whether the ani script or an extra script defines `name`.
  bool HasAniFunction(const char* name) const;
  bool PlayAni(uint32_t threadIndex, const char* name, float value1, float value2, int32_t flags);
  // Runs an Ani function to its end at once; a chara without it skips it without a word.
  void CallAniFunctionSync(const char* name);
  // Runs the function FindAniFunction finds for `name` (its own scripts, the common script, then a
  // "file.function" name) to its end or first wait with the chara as owner; a name it cannot find
  // logs "Ani関数が見つかりません" and gives false.
  bool RunAniFunctionSync(const char* name, const uint32_t* arguments, uint32_t count);
  // Loads the AI file "ai/ai_<name>" of the status row's AI name (its own name when the row names
  // none or `alternative` asks for it); a name of four characters or less loads none, one that
  // would leave the AI folder or names no file loads "ai/ai_default".
  void LoadAiScript(bool alternative);
  // Whether the script thread runs the function `name`.
  bool IsAniRunning(uint32_t threadIndex, const char* name) const;
  // Stops the script thread when it runs the function `name`.
  void StopAni(uint32_t threadIndex, const char* name);
  bool PlayLadderUpEndAni(uint32_t value1, uint32_t value2, uint32_t value3);
  bool PlayBtlWaitAni(float value1, uint8_t flags);
  void LoadResidentEffect();
  bool IsArmed() const;

  // ---- Attach objects (chara_actor_attach.cpp) ----
  // Attach ids: 0-6 weapons and props, 100-102 costume accessories, 200-219 the face's effect
  // models, (chara id | 0x10000000) a chara riding on this one.
  // The first live object with the id; null when none.
  AttachObject* FindAttachObject(int32_t id) const;
  // The object with the id, loaded when missing; an id already held by another model gives null.
  // `deferred` (loading-thread callers) puts a new object into the pending list. The sub chara
  // gets the same call.
  AttachObject* LoadAttachObject(int32_t id, const char* modelName, bool deferred);
  // The same with a model handed in (the caller keeps its reference); always into the live list.
  AttachObject* AddAttachObject(int32_t id, vrx::Model* model);
  // The pending objects join the live list (update thread).
  void MovePendingAttachObjects();
  // Fastens the object to a node (the attach result is not the answer); false without the object.
  bool AttachToNode(int32_t id, const char* node, const char* locator, bool costumeOffset);
  bool DetachAttachObject(int32_t id);
  // Detaches, then takes the object out of both lists and destroys it; whether one was released.
  bool ReleaseAttachObject(int32_t id);
  // Every object of this chara and its sub charas (destructor and unload).
  void ReleaseAllAttachObjects();
  // Clones of the object on every node whose name contains the pattern, depth first, ids counting
  // up from `firstNewId` (a failed clone uses its id too); the number of clones added.
  uint32_t CloneAttachObjectAndAttach(int32_t id, int32_t firstNewId, const char* nodePattern, const char* locator);
  bool SaveAttachBinding(int32_t id);
  bool RestoreAttachBinding(int32_t id);
  // `other` rides on `node` of this chara's model, placed at `offset`; refused (logged) when it
  // already rides on a chara, is this chara, or carries this chara.
  bool AttachChara(Actor* other, const char* node, const vmath::Vector3& offset);
  // Lets `other` go where it stands; false when it does not ride on this chara.
  bool DetachChara(Actor* other);
  // The chara's position and rotation become its model root's world placement, so that a chara
  // let go by what carried it stays where it was seen.
  void PlaceAtModelRoot();
  // The effects of the chara's effect controller (and of the field's, with `fieldToo`) bound to
  // nodes of `model` let go of them.
  void DetachEffectsFrom(vrx::ModelInstance* model, bool fieldToo);
  // The frame's step of the attach objects by the scaled frame time `s`: their tweens, and for
  // attached ones the transform their binding places them by (the riding chara's, else the
  // object's offset matrix). A model with swaying bones asks for sub-steps.
  void UpdateAttachObjects(float s);
  // Applies the costume: a chara whose costume asset changed is reloaded and nothing more;
  // otherwise the model-part rows (part key 0), the accessory and hair slots, the hiding of what
  // hangs on an accessory's node and the chara's "OnAttachEquip".
  void UpdateCostume();
  // Costume item slot 6, 7 or 8 from the save data's roster record: the accessory (attach id
  // slot + 94) is released, and the new item's attach object loaded and attached. Slot 9: the
  // hair part (key 1) of the item's model-part row.
  void UpdateItemAttach(uint32_t slot);

  // ---- Model parts and the material look (chara_actor_parts.cpp) ----
  // Every bit of `partSetDirty`: what a new look or part asks of the next drawn frame.
  static constexpr uint32_t kPartSetDirtyAll = 0xFFFFFFFFu;
  // Shadow offsets at or below this count as none.
  static constexpr float kShadowOffsetNone = -999.0f;
  // Look 0 none, 1 ice, 2 stone, 3 silhouette from the material library the status row names, on
  // the chara and its attach objects; 4 and above change nothing.
  void SetMaterialOverride(uint32_t look);
  // A costume or hair part under a key the part set does not hold yet; false when refused.
  bool AddModelPart(int32_t key, const char* path);
  // Once per drawn frame: the part set and the render states of the material instances, for the
  // bits of `partSetDirty`, which it clears.
  void ApplyPartSet();
  void UpdateMaterialFlags(vrx::MaterialInstance* material);
  // The shadow offset a script forces; kShadowOffsetNone or below gives the material's own back.
  void SetShadowOffset(float value);

  // ---- Ground probes, sweeps and line tests (chara_actor_probes.cpp) ----
  // The ground straight below p, cast from `up` above it over 1000 into the field scene, ignoring
  // this chara: true on ground (group 0x40), with its height in *outHeight. With a record, water
  // (0x20) and the third class (0x4) are probed too and the record is rewritten.
  bool ProbeGround(const vmath::Vector3& p, float* outHeight, float up, GroundHit* record);
  // Whether a collider of `mask` (other than the chara's own) stands between the eye and the
  // chara's head: the eye is the player's leader raised by 1.6 with `fromPlayerEye`, else the
  // field camera's eye. False without a field scene or an eye.
  bool IsOccluded(uint32_t mask, bool fromPlayerEye) const;
  // Whether the chara may stand at p: ground within `reach` below `up` above p, with no obstacle
  // more than 0.05 above it (CheckCanStandRayCastCallback), cast into the chara's own scene.
  bool CheckCanStand(const vmath::Vector3& p, float* outHeight, float up, float reach);
  // Slides the chara's capsule from `from` toward `to` over the ground in steps of its radius
  // split `stepsPerRadius` ways; *out is the last point reached. *outClear turns false when a
  // collider of `collisionMask` stopped it; missing ground or a drop of more than 0.5 stops it
  // with *outClear true. Without a radius *out = to and *outClear is not written.
  vmath::Vector3* Sweep(vmath::Vector3* out, const vmath::Vector3& from, const vmath::Vector3& to,
                        uint32_t stepsPerRadius, uint32_t collisionMask, bool* outClear);
  // True when the line (radius 0) or the capsule of that radius along it is BLOCKED. The attack
  // test lets walls of group exactly 0x10 without flag 0x10 through; the turn-battle test counts
  // every contact.
  bool CanAttackBetweenPoints(const vmath::Vector3& from, const vmath::Vector3& to, float radius);
  bool CanTurnBattleBetweenPoints(const vmath::Vector3& from, const vmath::Vector3& to, float radius);
  // The point of the chara's body closest to `target`: over its model colliders flagged 0x20 when
  // it has any (*outFromModel true), else over its main collider; its position while not loaded.
  vmath::Vector3* GetClosestSurfacePoint(vmath::Vector3* out, const vmath::Vector3& target, bool* outFromModel);
  // The chara's answer when the field scene reports its collider touching another actor's
  // (chara_actor_hit.cpp): an event box first pushes a chara in a push volume, then decides
  // whether the contact blocks. False vetoes the push.
  bool OnActorHit(vrx::Actor* other, const vrx::collision::HitResult& hit);
  // The "avoid" collider, unless it exists. A monster's is the sphere that keeps other charas off
  // it: radius + 1 around its first model collider flagged 0x20 when that is a sphere or capsule,
  // else none. Any other chara's is a capsule standing on its base, of radius constant 83 / 1000
  // and twice that height; none while that radius is not above 0.
  void CreateAvoidCollider();
  // Takes the "avoid" collider off the chara and deletes it.
  void DestroyAvoidCollider();

  // ---- Delayed loading and NPC placement scripts (chara_delay_load.cpp) ----
  // Binds a placement row: home, yaw, talk function and chara flags; with `warp` the chara stands
  // at home at once. A new row lifts the mark a failed delayed load left.
  void SetNpcPlacement(const datatable::NPCTableData* row, bool warp);
  // Starts the placement's init function on thread 0, once per load; true when it started.
  bool RunNpcInitScript();
  // The field's per-frame distance test around its streaming focus: loads the chara when the focus
  // comes within its load distance and releases it once far enough and faded out.
  void UpdateDelayLoad(const vmath::Vector3& focus);
  // Asks for the chara now; true when the machine restarted at the load state. While a job is
  // pending (or a thread runs asynchronously) it only raises that job's priority.
  bool StartDelayLoad();
  // Makes sure the chara is loaded before it returns: waits (presenting frames) only while a job is
  // pending, else loads at once. False, logged, when the chara is still not loaded.
  bool FinishDelayLoad();
  // The distance the chara is seen and loaded within when its placement gives no load distance.
  float GetDelayLoadDistance() const;
  // The five state functions of delayLoadStates.
  static void DelayLoadStateIdle(Actor* chara, float dt);
  static void DelayLoadStateLoading(Actor* chara, float dt);
  static void DelayLoadStateSetup(Actor* chara, float dt);
  static void DelayLoadStateActive(Actor* chara, float dt);
  static void DelayLoadStateRelease(Actor* chara, float dt);

  // ---- Speech (the message windows) ----
  // The name the windows and the message log show: the override when set; else with a name row
  // the status row's name while the name row's scenario flag is set, else the name row's; else
  // the status row's; else "" (chara_actor_talk.cpp).
  const char* GetDisplayName() const;
  // Plays a voice of the voice table as the character's own (through the sound manager, tagged
  // with its chr id) and keeps the handle as its voice, its face moving the lips; the handle or -1.
  int32_t PlayVoice(int32_t voiceId);
  // The same from the chara's head (its head node while the model is loaded, else its position
  // raised by its height), heard within `farDistance`; silent while the chara is disabled.
  int32_t PlayVoice(int32_t voiceId, float farDistance, float volumeDb, float pan, float pitch, int32_t bus,
                    int32_t busPort);

  // ---- Talk, markers and talk flags (chara_actor_talk.cpp) ----
  // What an event that takes the chara saves of it and gives back when it ends.
  struct SavedState {
    struct FacePart {
      vrx::StaticString<256> command;
      std::function<bool(const char*)> onCommand;
      int32_t pose = 0;
      int32_t codeChar = 0;
      bool autoMode = false;
      bool saved = false;  // the part existed
    };
    uint32_t charaFlags = 0;
    float lookPitch = 0.0f;
    float lookYaw = 0.0f;
    float lookTwist = 0.0f;
    vmath::Vector3 lookPosition{0.0f, 0.0f, 0.0f};
    int32_t lookCameraIndex = -1;
    uint32_t lookFlags = 0;
    uint32_t lookTargetId = kChrIdNone;
    FacePart faceParts[13];
    float yaw = 0.0f;
  };
  // The talk reaction (actionStates).
  enum ActionState : int32_t { kActionNone = 0, kActionTalking = 1, kActionTalkEnd = 2 };
  // Event marker types (icon rows of the markers).
  enum EventMarkerType : int32_t {
    kMarkerTalked = 0,
    kMarkerNotTalked = 1,
    kMarkerShopTalked = 2,
    kMarkerShop = 3,
    kMarkerBoardTalked = 4,
    kMarkerBoard = 5,
    kMarkerOther = 7,
    kMarkerApproach = 10,
  };
  // The talk flag: the placement's talk scenario flag when it has one, else the general talk
  // byte of the chr id (bits or-ed in; bit 0 read). Numbers out of range are logged and neither
  // set nor read.
  void SetTalkFlag(uint8_t bits);
  bool IsTalkFlagSet() const;
  // Runs the talk function on "SCP_THREAD_0": with 0 the event's talk function when set, else
  // the placement's; otherwise the placement's with the argument. False when none runs.
  bool StartTalk(uint8_t argument);
  // Whether `speaker` stands within talk range (strictly nearer than both radii plus talkRange);
  // then its distance and the angle between its facing and the way to this chara.
  bool CanTalkTo(const Actor& speaker, float* outDistance, float* outAngle) const;
  // Of the field's marker events for this chara whose condition holds, the first of the smallest
  // kind.
  void SelectMarkerEvent();
  void UpdateShopMarkerState();
  // The icon the map shows for the chara; 0 none, -1 no icon of its own.
  int32_t GetMapIconId() const;
  // Shows the overhead marker that fits the chara's talk state (loaded, shown, markers wanted).
  void UpdateEventMarker();
  // A marker of that type at `position` (null: over the head); nothing while an event of mode 1
  // runs or when one of that type shows.
  void ShowEventMarker(int32_t type, const vmath::Vector3* position);
  // An icon over the head at `offset` and `scale` (the UI's icon rows; flags as the UI reads them).
  bool ShowMarker(int32_t iconId, const vmath::Vector3& offset, float scale, int32_t flags);
  vmath::Vector3 GetHeadPosition() const;
  vmath::Vector3 GetCenterPosition() const;
  // The shop label: eventFunctions[1], else the name of the placement's first shop, else "".
  const char* GetMapLabel() const;
  // Each non-null argument replaces its string.
  void SetEventFunctions(const char* shopFunction, const char* label, const char* guideText);
  // An event takes the chara (push, then OnTalkBegin) and lets it go (pop).
  void PushSavedState();
  void OnTalkBegin(Actor* other, int32_t mode);
  void PopSavedState();
  // When `other` stands more than 90 degrees off the facing: the yaw 140 degrees past the way to
  // it, toward its side, in *outYaw; true.
  bool GetTalkTurnAngle(const Actor& other, float* outYaw) const;
  static void ActionStateTalking(Actor* self, float dt);
  static void ActionStateTalkEnd(Actor* self, float dt);

  vrx::Array<SavedState> savedStateStack;
  SavedState savedState;
  int32_t eventMarkerType = -1;

  // ---- Identity and table rows ----
  uint32_t chrId = kChrIdNone;
  const datatable::NameTableData* nameRow = nullptr;
  const datatable::NPCTableData* npcPlacement = nullptr;
  const datatable::StatusParam* statusParam = nullptr;
  const datatable::MonsterSettingParam* monsterSetting = nullptr;
  const datatable::PopupFaceParam* popupFaceParam = nullptr;
  fieldmap::MonsterAreaActor* monsterArea = nullptr;  // not owned
  vrx::StaticString<32> assetName;
  // The function talking to the chara runs; empty for none.
  vrx::StaticString<64> talkFunction;
  vrx::StaticString<64> talkFunction2;
  vrx::StaticString<64> eventTalkFunction;
  void* talkTurnSetting = nullptr;  // owned record of the talk commands; none until they come
  vrx::StaticString<64> eventFunctions[3];
  // The caption of a chara that is examined rather than talked to (the talk guide shows it); empty
  // for none. Waits on a chara script command that sets it; no command group has one.
  vrx::StaticString<64> checkText;
  // Display-name override; empty means the table names.
  vrx::StaticString<64> displayName;
  uint32_t kind = kCharaKindNpc;

  // ---- Model and model-side state ----
  vrx::Model* modelResource = nullptr;
  vrx::ModelInstance* modelInstance = nullptr;  // owned
  // Owned; none without swaying-bone chains or for kinds 4 and 5.
  DynamicBoneModifier* dynamicBoneModifier = nullptr;
  ModelPartSet* modelPartSet = nullptr;
  vrx::ResourceBase* portraitImages[2] = {};
  vmath::Vector3 lastModelPosition{0.0f, 0.0f, 0.0f};
  vmath::Quat groundTilt = vmath::Quat::Identity();
  vmath::Quat modelYaw = vmath::Quat::Identity();
  vrx::DAGNode* headNode = nullptr;
  vrx::DAGNode* emotionPointNode = nullptr;  // "Emotion_Point"
  vrx::DAGNode* headPointNode = nullptr;     // "Head_Point"
  vrx::DAGNode* centerPointNode = nullptr;   // "Center_Point"
  vrx::DAGNode* popupFaceNode = nullptr;

  // ---- Registries ----
  vrx::Array<ClipRecord> clips;
  vrx::Array<AttachObject*> attachObjects;
  vrx::Array<AttachObject*> pendingAttachObjects;  // under attachLock
  vrx::Array<AttachBinding> attachBindings;
  AccessorySlot accessorySlots[3];
  vrx::Transform* parentTransform = nullptr;  // not owned

  // ---- State machines ----
  vrx::StateMachine<Actor, 5> delayLoadStates;
  vrx::StateMachine<Actor, 3> actionStates;

  // ---- Scripts and controllers ----
  // Made with the chara's set-up unless the kind is 4, deleted with it; null slots have no thread.
  script::Thread* scriptThreads[kScriptThreadCount] = {};
  // Null when the character has none; the script manager owns the script objects.
  vrx::script::Script* aniScript = nullptr;
  vrx::script::Script* aiScript = nullptr;
  // Searched in order after the ani script.
  vrx::Array<vrx::script::Script*> extraScripts;
  CharaAnimationController* animationController = nullptr;  // owned
  vrx::Array<FootIKController*> footIKControllers;
  vrx::Array<ArmIKController*> armIKControllers;
  uint32_t footstepCounter = 0;
  int32_t footstepSetId = 0;
  float rippleTimer = 0.0f;
  ConstrainMove* constrainMove = nullptr;
  LookIKController* lookIK = nullptr;
  // What the other charas' look solvers read of this chara while the model jobs run, taken
  // before the jobs start: the live transform, head node and fade are written by this chara's job.
  struct LookSnapshot {
    vmath::Vector3 point{0.0f, 0.0f, 0.0f};
    bool fading = false;
    bool taken = false;
  };
  LookSnapshot lookSnapshot;
  MoveController* moveController = nullptr;  // none for kinds 4 and 5
  TurnController* turnController = nullptr;  // none for kinds 4 and 5
  FaceController* faceController = nullptr;
  OptionController* optionController = nullptr;
  // Whom the chara tags along with (a companion, a pet); `leader` is null while it follows
  // nobody and is forgotten when the leader goes. With kFlagBattle the chara fights beside its
  // leader's battle chara in a turn battle. Set by the script commands that pair charas, which
  // come with the chara companion commands.
  struct FollowRecord {
    static constexpr uint32_t kFlagBattle = 0x1;
    Actor* leader = nullptr;  // not owned
    uint32_t flags = 0;
  };
  FollowRecord follow;
  battle::Chara* battleChara = nullptr;  // not owned
  battle::Object* battleObject = nullptr;
  battle::Status* ownBattleStatus = nullptr;
  // What a turn battle's chara writes on the chara's look while it fights: the display mode (0
  // normal, 2 out of the skill under way), the visibility word the staging clears, the target
  // highlight (start, target and current triples, their times and elapsed times, and the mark that
  // they changed), the three damage-reaction weights with the two values after them, and the
  // battle flag word. Drawing them waits on the scene renderer's battle look.
  struct BattleLook {
    static constexpr uint32_t kFlagTakesPart = 0x1;
    int32_t displayMode = 0;
    uint32_t visibility = 0;
    float highlightStart[3] = {};
    float highlightTarget[3] = {};
    float highlightCurrent[3] = {};
    float highlightTimes[3] = {};
    float highlightElapsed[3] = {};
    uint8_t highlightDirty = 0;
    float reactionWeights[3] = {};
    float reactionValues[2] = {};
    uint32_t flags = 0;
  };
  BattleLook battleLook;
  bool pointLightEnabled = false;
  PointLight pointLight;
  InteractionSphere interactionSphere;
  // The colour layers, the tint and the alpha tween whose current value is the model's opacity.
  ColorLayerSet colorLayers;

  // ---- Rendering parameters ----
  WindInfluence windInfluence;
  vrx::Tween<float> materialTweenA;
  vrx::Tween<float> materialTweenB;
  VelocityTween velocity;
  vrx::Tween<float> colliderRadius;
  vrx::Tween<vmath::Vector3> colliderOffset;
  vrx::Tween<vrx::Vector2> materialDirectionAngles;
  // The vectors battle scripts tween; a slot takes part once a script started it. The update
  // steps the active slots and keeps their sum, which offsets the model's world placement.
  struct VectorSlot {
    vrx::Tween<vmath::Vector3> tween;
    bool active = false;
  };
  static constexpr uint32_t kVectorSlotCount = 4;
  VectorSlot vectorSlots[kVectorSlotCount];
  vmath::Vector3 vectorSum{0.0f, 0.0f, 0.0f};

  // ---- Movement, ground and time ----
  // Asked in order before each collision response of the chara (OnActorHit): the first that
  // answers false makes the chara ignore the contact.
  struct HitFilter {
    bool (*accepts)(Actor* chara, vrx::Actor* other, const vrx::collision::HitResult& hit, void* context) = nullptr;
    void* context = nullptr;
  };
  vrx::Array<HitFilter> hitFilters;
  float colliderArea = 0.0f;
  SpeedTween speedTween;
  vrx::Tween<float> modelTimeScale;
  vrx::ShakeGenerator modelShake;
  uint32_t charaFlags = 0;
  // The ground-fit mode (kGroundFollow...) and its two probe offsets, set by scripts.
  int32_t moveMode = kGroundFollow;
  float footprint[2] = {};
  GroundHit groundHit;
  vmath::Vector3 fallVelocity{0.0f, 0.0f, 0.0f};
  float groundHeightHistory[4] = {};
  uint32_t groundHeightIndex = 0;
  uint32_t groundHeightCount = 0;
  float groundWeight = 1.0f;
  // How hard the chara is to push aside when it runs into another chara: the field scene shares
  // the push-apart by the two weights.
  float pushWeight = 1.0f;
  float airborneTimer = 0.0f;
  vmath::Vector3 frameMove{0.0f, 0.0f, 0.0f};
  float frameMoveLength = 0.0f;
  float frameMoveLengthXZ = 0.0f;
  float nearFade = 1.0f;
  float distanceFade = 1.0f;
  float nearFadeRadius = -1.0f;
  float fadeRange[2] = {-1.0f, -1.0f};
  int32_t nearFadeMode = 0;
  float legLength = 0.0f;  // height of "LeftLeg"; scales clip strides
  float headHeight = 1.6f;
  float talkRange = 0.75f;
  // What a script tells of how the player notices an NPC (none until one is set; applying an NPC
  // placement removes it): a name, the surface distance and the angle (radians) off the NPC's
  // facing within which it is noticed. The field's talk-target search does not read it yet: that
  // waits on the player's noticed chara.
  struct Notice {
    bool set = false;
    vrx::StaticString<64> name;
    float distance = 0.0f;
    float angle = 0.0f;
  };
  Notice notice;
  vmath::Vector3 homePosition{0.0f, 0.0f, 0.0f};
  float homeYaw = 0.0f;
  fieldmap::LookPoint* npcLookPoint = nullptr;
  // The chara's link to a map object it follows: two weights, two positions, the object (not
  // owned) and the index in it; these defaults are the unlinked state.
  struct MapObjectLink {
    float weights[2] = {0.0f, 1.0f};
    vmath::Vector3 positions[2] = {vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, 0.0f)};
    vrx::Actor* target = nullptr;
    int32_t index = -1;
  };
  MapObjectLink mapObjectLink;
  // ---- Written by a party member's field controller ----
  // Set while the chara walks after the leader: ground following then takes a drop of up to 1.0
  // (not 0.5) for ground close below and settles onto it rather than falling.
  uint8_t following = 0;
  // The ladder a climb started on: the event box's id (-1 before any climb) and a byte the start
  // clears.
  struct LadderLink {
    int32_t boxId = -1;
    uint8_t mark = 0;
  };
  LadderLink ladderLink;
  ui::CharaIcon* eventMarker = nullptr;
  const MarkerEvent* selectedMarkerEvent = nullptr;
  bool shopMarker = false;

  // ---- Owned objects, ownership links and synchronisation ----
  EffectController* effectController = nullptr;
  // The voices playing for the character, -1 when none.
  int32_t voiceHandles[2] = {-1, -1};
  // The attached sub character (local id 22010), none when null.
  Actor* subChara = nullptr;
  int32_t offScreenMode[2] = {};
  // The colour of the character's lines, 0xRRGGBB; 0 is the window's default colour.
  uint32_t messageColor = 0;
  // The local characters the character owns, each with its own character id.
  vrx::Array<Actor*> localCharas;
  bool culled = false;
  DynamicBoneReset dynamicBoneReset;
  bool delayLoadMode = false;
  bool approachDone = false;
  uint32_t partSetDirty = 0;
  float shadowOffsetOverride = -1.0f;
  bool shadowOffsetOverridden = false;
  uint32_t modelUpdateRequests = 0;
  uint32_t occlusionQuery = 0xFFFFFFFFu;
  bool occluded = false;
  // Guards the model instance and its animation set against clip release and the model update.
  vrx::SpinLock modelLock;
  vrx::SpinLock attachLock;
  // The delayed load's queued job; 0 none. The thread that queues the job stores the id after
  // AddJob has returned, by when the job may already run on the loading thread and clear it: both
  // threads write it. An id left behind by an ended job is harmless, as ids name no other job.
  std::atomic<uint32_t> loadJobId{0};
  // The ticket of the skin change's loading-thread job in flight (0 none): the job finds the chara
  // by its id and this ticket, as the chara may be destroyed, and another made with its id, before
  // the job runs.
  std::atomic<uint32_t> skinJobTicket{0};
  float loadPriorityOverride = -1.0f;
  float loadPriority = 0.0f;
  std::atomic<bool> loadJobPending{false};
  // Set while the loading thread still sets up a chara it made: the update thread leaves such a
  // chara alone as it does one whose load job runs.
  std::atomic<bool> setupOnLoader{false};
  bool BusyOnLoadingThread() const { return loadJobPending.load() || setupOnLoader.load(); }
  std::atomic<bool> loaded{false};
  bool hidden = false;
  bool attachedToChara = false;
  bool needsSubSteps = false;
  vrx::Collider* monsterCollider = nullptr;
  vrx::Collider* mapCollider = nullptr;  // not owned
  // Battle bits of the main collider that the collider itself has no room for (kExtraCollider*).
  uint32_t extraColliderWord = 0;
  Actor* owner = nullptr;
  bool residentEffectLoaded = false;
  bool npcInitScriptStarted = false;
  bool groundSnapRelaxed = false;
  bool lodAcquired = false;
  // The id the chara's threads and effects are named by (the name-table id of a local chara).
  uint32_t effectIdBase = kChrIdNone;
  // The chara's own place in the field's serial update, highest first; negative: ordered by its
  // distance to the camera. The key it was last ordered by.
  float updatePriority = -1.0f;
  float updateSortKey = 0.0f;

  // ---- Delayed loading ----
  // A delay-load job ended without loading the chara: distance does not queue it again until its
  // placement is set anew.
  bool delayLoadFailed = false;

  // ---- Visibility, drawing and footsteps (chara_actor_draw.cpp, chara_actor_footsteps.cpp) ----
  // A sound and effect timed on a clip: it fires when the clip's time passes `time`.
  struct AnimationEvent {
    static constexpr uint32_t kFlagAlways = 0x1;    // heard even when occluded or out of range
    static constexpr uint32_t kFlagNoEffect = 0x2;  // the footstep's effect is not played
    float time = 0.0f;      // seconds
    float lastTime = 0.0f;  // the clip time seen last frame
    uint32_t slot = 0;
    int32_t clip = -1;
    int32_t footstepSet = 0;
    uint32_t flags = 0;
    vrx::DAGNode* node = nullptr;  // where it happens: the model's node, else its root
  };
  // The distance and near-camera fades and `culled`, eased by 4 x dt.
  void UpdateVisibility(float dt);
  // The point light's step of the model update while it is on: placed at its offset on the chara
  // with the chara's colour, active, and faded for the camera's eye (s: the chara's frame time).
  void UpdatePointLight(float s);
  // Hands the model, its lights, sphere and attach objects to the frame unless faded out, culled
  // or occluded; keeps the occlusion query going.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The mesh instances' colour and shader values for this frame (`shadingDirection`: the frame's
  // key light direction).
  void ApplyMaterialParams(const vmath::Vector4& color, const vmath::Vector3& mixedColor, float mixedWeight,
                           const vmath::Vector3& shadingDirection);
  // The turn materialDirectionAngles give the shading vectors: about y by the second angle after
  // about x by the first.
  vmath::Quat GetMaterialDirectionTurn() const;
  // Water ripples and the animation events of the frame (s: the chara's scaled frame time).
  void UpdateAnimationEvents(float s);
  // The event's footstep: its sound and effect by the ground the chara stands on.
  void PlayAnimationEvent(const AnimationEvent& event);
  // The footstep entry of the ground under the chara for a set (the material's set-0 row when the
  // set has none); null for none.
  const datatable::CollisionFootStepEntry* FindFootstepEntry(int32_t footstepSet) const;
  // An event at `frame` (of 30 per second) of the clip slot `slot` plays now, at the named node;
  // set 0 takes footstepSetId. False when an equal event is already listed or none could be kept.
  bool AddAnimationEvent(float frame, uint32_t slot, const char* nodeName, int32_t footstepSet, uint32_t flags);
  // Whether an event at `time` fires as the clip moves from `last` to `t` at `speed` (a wrap when t
  // went back against the speed).
  static bool IsAnimationEventDue(float time, float last, float t, float speed, float length);

  vrx::Array<AnimationEvent> animationEvents;

 private:
  // Shown, not faded out or culled, and within `range` of the camera.
  bool IsSeenNear(float range) const;
  // Whether the camera hears the footstep sound at `where`: an NPC's is lost on a hidden ground
  // and, unless the event always plays, beyond the sound's range or behind what hides it.
  bool IsFootstepHeard(const AnimationEvent& event, int32_t soundId, const vmath::Vector3& where) const;
  // A ripple of the field's effects on the water under the chara, sized and sped by c in [0, 1].
  void PlayRipple(float c);
  // Delayed loading's parts: whether the running event or battle uses the chara, whether one of
  // its threads runs asynchronously, and the actor flag changes each notified.
  bool IsUsedByEventOrBattle() const;
  bool IsAnyThreadAsync() const;
  void ChangeActorFlags(uint32_t set, uint32_t clear);
  // Queues the load (or release) job and keeps its id in loadJobId.
  void QueueDelayLoadJob(bool release, float priority);
  // Cancels a queued job and waits for a running one (destruction).
  void CancelDelayLoadJob();
  // The rest height of a node: its origin carried up through its parents.
  static float NodeRestHeight(const vrx::DAGNode* node);
  // LoadChara's parts.
  void CreateModelColliders();
  // One foot controller per leg solver, one arm controller per arm solver, and the look
  // controller; ReleaseIKControllers deletes them before their model.
  void CreateIKControllers();
  void ReleaseIKControllers();
  // The look weight of a fresh or reset chara: 0.5 at once, snapping in the next solve.
  void RestoreLookWeight();
  void CreateStatusColliders();
  void LoadAniScript(const char* path);
  // Runs a function of the ani script to its end with the chara as owner; `logMissing` reports a
  // function the script lacks.
  bool RunAniScriptFunction(const char* name, bool logMissing);
  void CreateSubChara(const char* asset);
  // The face controller over the face model of the chara's rows (or of `source`'s face), at its
  // default expression; none without a face model.
  void CreateFaceController(const Actor* source);
  // The face runs the ani script's "DefaultFace" when it returns to its default expression.
  friend class FaceController;
  // Attach objects that follow the chara's clips link a clip it is about to play; a clip that
  // leaves the chara's animation set is unlinked from (or its copy removed from) every object.
  void LinkClipToAttachObjects(int32_t clipIndex, uint32_t nameHash);
  void UnlinkClipFromAttachObjects(const char* name);
  // Drops the objects that stand for a chara being destroyed, without touching it.
  void ForgetAttachedChara(const Actor* removed);
  // The combat hooks' parts (chara_actor_combat.cpp): the battle-side notices, and the monster
  // setting's function run with one integer argument.
  void NotifyBattleResult(bool dead);
  void RunMonsterSettingFunction(int32_t argument);
  // UpdateGround's parts (chara_actor_ground.cpp): a rise under gravity while fallVelocity points
  // up (true then, the step done), how far above the chara the fitted probes start (from the top
  // of the model's bounds, or half their diagonal), the plane fit and the tilted ground following.
  bool RiseUnderGravity(float s);
  float GroundProbeRise(bool halfDiagonal) const;
  void FitToGroundPlane();
  void FollowGroundTilted(float s);
  // UnloadChara's and the destructor's parts.
  void ReleaseModelSide();
  void ReleaseClipFiles();
  void ReleaseScripts(bool aiScriptToo);
  void StopScriptThreads();
  // Argument words of an Ani call: value1 and value2 as floats, the flags masked to 30 bits.
  static void BuildAniArguments(float value1, float value2, int32_t flags, uint32_t out[3]);
  // Starts a found function on a thread unless it runs there already (and the call is not forced).
  bool StartAniFunction(uint32_t threadIndex, vrx::script::Script* script, uint32_t index, const uint32_t* args,
                        bool force);
  // The record's clip leaves the attach objects, the model's animation set and the slots that
  // played it, and its file goes back to the cache; no reference is left. Whether the model held it.
  bool FreeClip(ClipRecord& record);
  // Steps 2 to 4 of Play: the registry record loaded and bound; its model index or -1.
  int32_t PrepareClipForPlay(const char* name, bool logMissing);
  friend class CharaAnimationController;
};

// Messages of the chara, byte for byte.
inline constexpr char kMessageBadThreadIndex[] = "スレッドIDが不正です";
inline constexpr char kMessageAniNotFound[] = "Ani関数が見つかりません (chrid=%d)(%s)";
inline constexpr char kMessageClipDuplicate[] = "同名のアニメクリップを追加しようとしています。スキップします(chrid = %d, name = %s)";
inline constexpr char kMessageClipLoadFailed[] = "アニメクリップのロードに失敗(chrid = %d, name = %s)";
inline constexpr char kMessageClipAddFailed[] = "アニメクリップの追加に失敗(chrid = %d, name = %s)";
inline constexpr char kMessageClipNotLoaded[] = "アニメクリップがロードされてないので読み込みます(chrid = %d, name = %s)";
inline constexpr char kMessageClipDefaultGroup[] =
    "ANI_GROUP_DFのアニメクリップを破棄しようとしています(chrid = %d, name = %s)";
inline constexpr char kMessageClipNotImmediate[] =
    "スクリプト関数で使用されているアニメクリップ再生命令に直値以外が使用されている為解析できません(%s(%s): %s)";
inline constexpr char kMessageClipDefaultNotString[] =
    "アニメクリップロードの為のスクリプト解析に失敗。関数の引数の順番が変わった可能性があります(%s(%s): %s)";
inline constexpr char kMessageClipWalkBroken[] = "chara: a call list of %s(%s) does not fit its script; the walk ends";
inline constexpr char kMessageLoadedTwice[] = "キャラの読み込みが複数回行われている！(chrid = %d)";
inline constexpr char kMessageNoAssetName[] = "キャラのアセット名が特定できません";
inline constexpr char kMessageAssetLoadFailed[] = "キャラのアセット読み込みに失敗(chrid = %d)";
inline constexpr char kMessageNoStatusRow[] = "SetStatusParam::t_statusに\"%s\"が見つかりません。";
inline constexpr char kMessageCylinderWithoutRadius[] =
    "キャラのマップコライダーにシリンダー形状が使用されています。Cフラグを入力したらマップあたり半径を入力してください%s";
inline constexpr char kMessageConvertedToPlayable[] = "NPCキャラがプレイアブルキャラにコンバートされた可能性（%s, chrid=%d）";
inline constexpr char kMessageCharaAttachedTwice[] = "既にアタッチされているキャラをアタッチしないで下さい(%s->%s)";
inline constexpr char kMessageHairItemMissing[] = "キャラの髪の毛アイテムパラメータが見つかりません(chrid = %d, item = %d)";
inline constexpr char kMessageScenarioFlagRange[] = "シナリオフラグ範囲外アクセス";
inline constexpr char kMessageTalkFlagRange[] = "一般会話フラグの範囲外アクセス";
inline constexpr char kMessageAttachItemMissing[] = "キャラのアタッチアイテムパラメータが見つかりません(chrid = %d, item = %d)";
inline constexpr char kMessageAttachItemLoadFailed[] = "キャラのアタッチアイテムのロードに失敗(chrid = %d, item = %d)";
inline constexpr char kMessageLookMissing[] = "chara: the material library %s has no material for look %d; no look";
inline constexpr char kMessageAttachModelNameTooLong[] = "chara: the attach model name %s is too long; refused";
inline constexpr char kMessageNameRefused[] = "chara: the name %s%s does not fit its buffer; refused";
inline constexpr char kMessageNpcInitScriptMissing[] = "NPC配置初期化スクリプトが見つかりません(%s)";
inline constexpr char kMessageNpcRunScriptMissing[] = "NPC配置実行スクリプトが見つかりません(%s)";
inline constexpr char kMessageDelayLoadFailed[] = "chara: the delayed load of chara %d did not load it";

}  // namespace tenvo::chara
