// Group 1, the character commands through which event, Ani and battle scripts drive charas: the
// table of the group's 223 commands with their flag words and the rules its commands share (chr
// ids, the loaded guard, waits). Built so far: the clip-registry commands, through which the
// "AnimeClipTable" functions and other scripts register a chara's animation clips, take and drop
// references on them, load a whole group and ask whether a clip is registered; the look and IK
// commands (script_command_chr_ik.cpp); the field-action commands of the leader and the followers
// (script_command_chr_field.cpp); moves to points, along curves, to charas, to random points and
// along the field's paths, jumps, steps, turns, and the waits and brakes of moves and turns
// (script_command_chr_move.cpp); the creation, destruction,
// placement and chara flags of charas (script_command_chr_create.cpp); the chara information
// query (script_command_chr_info.cpp); talk, names, local copies and small queries
// (script_command_chr_talk.cpp); footstep triggers and overhead markers
// (script_command_chr_marker.cpp); joint controllers (script_command_chr_joint.cpp); attach
// objects (script_command_chr_attach.cpp); swaying bones and their shapes
// (script_command_chr_swing.cpp); riding charas and model nodes (script_command_chr_nodes.cpp);
// facing, ground, line-of-sight and position queries (script_command_chr_turn.cpp); the chara's
// own light and its model's lights (script_command_chr_light.cpp); colours, alpha, additive colour,
// overlay and shader values of charas and attach objects and the light angles of charas, the field
// and the off-screen screens (script_command_chr_render.cpp); pushes, shakes, time scale and
// collision radius (script_command_chr_physics.cpp); the move-controller settings and the ground
// fit (script_command_chr_move.cpp); following (script_command_chr_follow.cpp); the skin change
// (script_command_chr_skin.cpp).
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_thread.h"

namespace vrx {
class ModelInstance;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::script {

class CommandChr : public vrx::script::command::Chr<CommandChr, Thread, 223> {
 public:
  // ---- The command indices ----
  static constexpr uint32_t kSetPos = 0;
  static constexpr uint32_t kSetRot = 1;
  static constexpr uint32_t kSetFlags = 2;
  static constexpr uint32_t kResetFlags = 3;
  static constexpr uint32_t kLookAngle = 4;
  static constexpr uint32_t kLookChr = 5;
  static constexpr uint32_t kLookPos = 6;
  static constexpr uint32_t kLookRoll = 7;
  static constexpr uint32_t kLookReset = 8;
  static constexpr uint32_t kMove = 9;
  static constexpr uint32_t kMoveForward = 10;
  static constexpr uint32_t kWaitMove = 11;
  static constexpr uint32_t kStopMove = 12;
  static constexpr uint32_t kSetMoveAccel = 13;
  static constexpr uint32_t kTurn = 14;
  static constexpr uint32_t kTurnToChr = 15;
  static constexpr uint32_t kWaitTurn = 16;
  static constexpr uint32_t kCurveBegin = 17;
  static constexpr uint32_t kCurveAddPoint = 18;
  static constexpr uint32_t kCurveMove = 19;
  static constexpr uint32_t kFadeColor = 20;
  static constexpr uint32_t kFadeAlpha = 21;
  static constexpr uint32_t kFadeAddColor = 22;
  static constexpr uint32_t kPlayAnimeClip = 23;
  static constexpr uint32_t kStopAnimeClip = 24;
  static constexpr uint32_t kWaitAnimeClip = 25;
  static constexpr uint32_t kWaitAnimeFrame = 26;
  static constexpr uint32_t kSetAnimeSpeed = 27;
  static constexpr uint32_t kCreate = 28;
  static constexpr uint32_t kDestroy = 29;
  static constexpr uint32_t kGetInfo = 30;
  static constexpr uint32_t kCheckFlags = 31;
  static constexpr uint32_t kAddAnimeClip = 32;
  static constexpr uint32_t kLoadAnimeClip = 33;
  static constexpr uint32_t kReleaseAnimeClip = 34;
  static constexpr uint32_t kLoadAnimeClipGroup = 35;
  static constexpr uint32_t kReleaseAnimeClipGroup = 36;
  static constexpr uint32_t kLoadAniClips = 37;
  static constexpr uint32_t kReleaseAniClips = 38;
  static constexpr uint32_t kSetAnimeFrame = 39;
  static constexpr uint32_t kGetAnimeFrame = 40;
  static constexpr uint32_t kSetAnimeRate = 41;
  static constexpr uint32_t kGetAnimeRate = 42;
  static constexpr uint32_t kIsAnimeClipPlaying = 43;
  static constexpr uint32_t kSetAnimeEasing = 44;
  static constexpr uint32_t kSetAnimeAdditive = 45;
  static constexpr uint32_t kWaitAnimeLoop = 46;
  static constexpr uint32_t kPlayAni = 47;
  static constexpr uint32_t kIsAniPlaying = 48;
  static constexpr uint32_t kWaitAni = 49;
  static constexpr uint32_t kSetLightEnable = 50;
  static constexpr uint32_t kSetLight = 51;
  static constexpr uint32_t kFadeLightIntensity = 52;
  static constexpr uint32_t kFadeLightScatter = 53;
  static constexpr uint32_t kFadeLightColor = 54;
  static constexpr uint32_t kFadeLightRadius = 55;
  static constexpr uint32_t kSetIKWeight = 56;
  static constexpr uint32_t kSetArmIKTarget = 57;
  static constexpr uint32_t kResetArmIK = 58;
  static constexpr uint32_t kConstraintMove = 59;
  static constexpr uint32_t kConstraintMoveEnd = 60;
  static constexpr uint32_t kSetIKEnable = 61;
  static constexpr uint32_t kAttachArmIK = 62;
  static constexpr uint32_t kDetachArmIK = 63;
  static constexpr uint32_t kSetLookJoint = 64;
  static constexpr uint32_t kSetLookWeight = 65;
  static constexpr uint32_t kLookCamera = 66;
  static constexpr uint32_t kMoveToChr = 67;
  static constexpr uint32_t kMoveToChrOffset = 68;
  static constexpr uint32_t kStopTurn = 69;
  static constexpr uint32_t kMoveRandom = 70;
  static constexpr uint32_t kMoveRandomHome = 71;
  static constexpr uint32_t kAttachLoadModel = 72;
  static constexpr uint32_t kAttachRelease = 73;
  static constexpr uint32_t kAttach = 74;
  static constexpr uint32_t kDetach = 75;
  static constexpr uint32_t kAttachPlayAnimeClip = 77;
  static constexpr uint32_t kAttachStopAnimeClip = 78;
  static constexpr uint32_t kAttachWaitAnimeClip = 79;
  static constexpr uint32_t kAttachWaitAnimeFrame = 80;
  static constexpr uint32_t kAttachSetAnimeFrame = 81;
  static constexpr uint32_t kAttachGetAnimeFrame = 82;
  static constexpr uint32_t kAttachIsAnimeClipPlaying = 83;
  static constexpr uint32_t kAttachSetAnimeSpeed = 84;
  static constexpr uint32_t kAttachSetAnimeAdditive = 85;
  static constexpr uint32_t kAttachSetAnimeEasing = 86;
  static constexpr uint32_t kAttachWaitAnimeLoop = 87;
  static constexpr uint32_t kAttachFadeColor = 88;
  static constexpr uint32_t kAttachFadeAlpha = 89;
  static constexpr uint32_t kAttachFadeAddColor = 90;
  static constexpr uint32_t kAttachFadeAddLevel = 91;
  static constexpr uint32_t kAttachFadeOverlay = 92;
  static constexpr uint32_t kAttachSetOffset = 93;
  static constexpr uint32_t kFaceTag = 94;
  static constexpr uint32_t kSetSwingWeight = 95;
  static constexpr uint32_t kSetSwingCollider = 96;
  static constexpr uint32_t kResetSwing = 97;
  static constexpr uint32_t kSetSwingInertia = 98;
  static constexpr uint32_t kSetLightAngle = 99;
  static constexpr uint32_t kResetLightAngle = 100;
  static constexpr uint32_t kSetFieldAttackParam = 101;
  static constexpr uint32_t kFieldAttackEntry = 102;
  static constexpr uint32_t kSetFieldAttackMask = 103;
  static constexpr uint32_t kSetFieldTimer = 104;
  static constexpr uint32_t kFadeAnimeWeight = 105;
  static constexpr uint32_t kFadeAddLevel = 106;
  static constexpr uint32_t kFadeOverlay = 107;
  static constexpr uint32_t kSetTalkFunction = 108;
  static constexpr uint32_t kIsAsset = 109;
  static constexpr uint32_t kIsStatusName = 110;
  static constexpr uint32_t kGetDistance = 111;
  static constexpr uint32_t kCreateLocal = 112;
  static constexpr uint32_t kJump = 113;
  static constexpr uint32_t kJumpToChr = 114;
  static constexpr uint32_t kJumpNear = 115;
  static constexpr uint32_t kJumpForward = 116;
  static constexpr uint32_t kGetJumpTime = 117;
  static constexpr uint32_t kAddFootstep = 118;
  static constexpr uint32_t kClearFootsteps = 119;
  static constexpr uint32_t kSetDisplayName = 120;
  static constexpr uint32_t kPush = 121;
  static constexpr uint32_t kShake = 122;
  static constexpr uint32_t kSetTimeScale = 123;
  static constexpr uint32_t kGetAniParam = 124;
  static constexpr uint32_t kSetTalkRange = 125;
  static constexpr uint32_t kSetCollisionRadius = 126;
  static constexpr uint32_t kResetCollisionRadius = 127;
  static constexpr uint32_t kUpdateNow = 128;
  static constexpr uint32_t kCreateJointController = 129;
  static constexpr uint32_t kReleaseJointController = 130;
  static constexpr uint32_t kJointTranslate = 131;
  static constexpr uint32_t kJointRotate = 132;
  static constexpr uint32_t kJointScale = 133;
  static constexpr uint32_t kMoveStep = 134;
  static constexpr uint32_t kWaitTurnRate = 135;
  static constexpr uint32_t kMoveOnPath = 136;
  static constexpr uint32_t kShowMarker = 137;
  static constexpr uint32_t kWaitMarkers = 138;
  static constexpr uint32_t kHideMarkers = 139;
  static constexpr uint32_t kAttachChr = 140;
  static constexpr uint32_t kDetachChr = 141;
  static constexpr uint32_t kSetMaterialOverride = 142;
  static constexpr uint32_t kSetMoveBlockBox = 143;
  static constexpr uint32_t kSetGroundFit = 144;
  static constexpr uint32_t kGetNodePos = 145;
  static constexpr uint32_t kLoadAniScript = 146;
  static constexpr uint32_t kMatchRotation = 147;
  static constexpr uint32_t kGetAnimeSpeed = 148;
  static constexpr uint32_t kAttachArmIKToObject = 149;
  static constexpr uint32_t kHasAniFunction = 150;
  static constexpr uint32_t kExists = 151;
  static constexpr uint32_t kFollowChr = 152;
  static constexpr uint32_t kFollowEnd = 153;
  static constexpr uint32_t kFollowActive = 154;
  static constexpr uint32_t kFollowSnap = 155;
  static constexpr uint32_t kFollowSetFlags = 156;
  static constexpr uint32_t kFollowResetFlags = 157;
  static constexpr uint32_t kChangeSkin = 158;
  static constexpr uint32_t kIsArmed = 159;
  static constexpr uint32_t kAttachToObject = 160;
  static constexpr uint32_t kDetachFromObject = 161;
  static constexpr uint32_t kFadeWindScale = 162;
  static constexpr uint32_t kSetMoveAniSpeed = 163;
  static constexpr uint32_t kSetMoveEndTurn = 164;
  static constexpr uint32_t kSetBounds = 165;
  static constexpr uint32_t kResetBounds = 166;
  static constexpr uint32_t kWaitDelayLoad = 167;
  static constexpr uint32_t kWaitDelayLoadArea = 168;
  static constexpr uint32_t kSetMeshVisible = 169;
  static constexpr uint32_t kSetExamineFunction = 170;
  static constexpr uint32_t kHasAttachedModel = 171;
  static constexpr uint32_t kLoadMaterial = 172;
  static constexpr uint32_t kReleaseMaterial = 173;
  static constexpr uint32_t kEnableMaterial = 174;
  static constexpr uint32_t kHasNode = 175;
  static constexpr uint32_t kGetAnimeLength = 176;
  static constexpr uint32_t kIsChrInFront = 177;
  static constexpr uint32_t kAddSwingPlane = 178;
  static constexpr uint32_t kRemoveSwingCollider = 179;
  static constexpr uint32_t kWaitMoveDistance = 180;
  static constexpr uint32_t kBrakeMove = 181;
  static constexpr uint32_t kSetAODirection = 182;
  static constexpr uint32_t kIsNpcActive = 183;
  static constexpr uint32_t kGetNodeRot = 184;
  static constexpr uint32_t kTurnControll = 185;
  static constexpr uint32_t kGetMoveDistance = 186;
  static constexpr uint32_t kSetMoveBlockAni = 187;
  static constexpr uint32_t kSetEyeJitter = 188;
  static constexpr uint32_t kSetLookRate = 189;
  static constexpr uint32_t kReplaceAnimeClip = 190;
  static constexpr uint32_t kHasAnimeClip = 191;
  static constexpr uint32_t kAttachLoadMaterial = 192;
  static constexpr uint32_t kAttachReleaseMaterial = 193;
  static constexpr uint32_t kAttachEnableMaterial = 194;
  static constexpr uint32_t kJointWeight = 195;
  static constexpr uint32_t kAttachSetSwingWeight = 196;
  static constexpr uint32_t kSetShadowOffset = 197;
  static constexpr uint32_t kSetFadeRange = 198;
  static constexpr uint32_t kSetAvoidCooldown = 199;
  static constexpr uint32_t kAttachSetSwingInertia = 200;
  static constexpr uint32_t kFreezeSwing = 201;
  static constexpr uint32_t kSetLookLimit = 202;
  static constexpr uint32_t kPlaceAtTarget = 203;
  static constexpr uint32_t kAttachClone = 204;
  static constexpr uint32_t kCheckEventBox = 205;
  static constexpr uint32_t kFadeShaderParam = 206;
  static constexpr uint32_t kSetDrivenKey = 207;
  static constexpr uint32_t kCallAniFunction = 208;
  static constexpr uint32_t kWaitAnimeFrameFromEnd = 209;
  static constexpr uint32_t kGetAnimeWeight = 210;
  static constexpr uint32_t kPlayMaterialAnimeClip = 211;
  static constexpr uint32_t kResetNodePos = 212;
  static constexpr uint32_t kCopyAnime = 213;
  static constexpr uint32_t kGetAngleTo = 214;
  static constexpr uint32_t kSetNotice = 215;
  static constexpr uint32_t kDeleteAnimeClipGroup = 216;
  static constexpr uint32_t kSnapToGround = 217;
  static constexpr uint32_t kHasAttach = 218;
  static constexpr uint32_t kAttachSaveState = 219;
  static constexpr uint32_t kGetGroundHeight = 220;
  static constexpr uint32_t kIsLineBlocked = 221;
  static constexpr uint32_t kSetLookDistance = 222;
  // Index 76 is a registered command that does nothing.
  static constexpr uint32_t kNoOperation = 76;

  // The flag word of an index: the commands that create charas or start resource loads also run
  // in an asynchronous section on the loading thread; every other runs in normal runs only.
  static constexpr uint32_t FlagsOf(uint32_t index) {
    return index == kCreate || index == kLoadAnimeClip || index == kLoadAnimeClipGroup || index == kLoadAniClips ||
                   index == kAttachLoadModel || index == kCreateLocal || index == kLoadMaterial ||
                   index == kAttachLoadMaterial
               ? vrx::script::command::CommandFlag::kAsync
               : vrx::script::command::CommandFlag::kNormal;
  }

  // The kind of kSetFieldAttackParam that sets the attack's flag word, and the attack bit of
  // kFieldAttackEntry's mask.
  static constexpr int32_t kFieldAttackParamFlags = 0;
  static constexpr int32_t kFieldEntryAttack = 0x1;

  CommandChr();

  // ---- The rules the group's commands share ----
  // The chara a chr id argument names, or null (the command then does nothing).
  static chara::Actor* ArgChara(const Thread* thread, uint32_t k);
  // The chara's model while it is loaded, else null (also for a null chara).
  static vrx::ModelInstance* LoadedModelOf(const chara::Actor* chara);
  // The loaded guard: true for a chara that is loaded and shown; any other hands
  // kMessageCharaNotLoaded to the thread's script error (never logged) and answers false.
  static bool IsOperable(Thread* thread, const chara::Actor* chara);
  // One run of a waiting command on `chara` (null: its chr id no longer resolves). True when this
  // decided the wait: a chara gone ends it; one that is not loaded or is hidden keeps it, through
  // the loaded guard, until it is shown; with `animation`, a frozen chara (animation time scale
  // 0 or less) flips the wait bit, so the wait lasts one frame. False: the command tests its own
  // condition and sets the wait with SetWaiting.
  static bool DecideWaitByChara(Thread* thread, const chara::Actor* chara, bool animation);
  // Whether a clip or asset name from a script may reach the resource cache (no absolute path, no
  // ".."); a refused one goes to the thread's script error.
  static bool IsDataPathArgument(Thread* thread, const char* path);
  // A battle target code the battle's resolver knows, asked for `chara` (0xFFCF for the thread's
  // owner; CHR_SELF and CHR_NULL never asked); either output may be null. False when the resolver
  // names nothing (the code is then read as a chr id).
  static bool ResolveBattleTarget(const Thread* thread, uint32_t code, chara::Actor* chara, vmath::Vector3* position,
                                  vmath::Quat* rotation);
  // Where a reference argument stands for `chara`: a battle target code the resolver knows (as
  // ResolveBattleTarget), else the chara the code names as a chr id, its position and rotation.
  // False when neither reading gives a place.
  static bool ResolveTargetPlace(const Thread* thread, uint32_t code, chara::Actor* chara, vmath::Vector3* position,
                                 vmath::Quat* rotation);
  // A turn's rate argument for the turn controller: an angular speed in degrees becomes radians;
  // with turn flag 4 or 8 the value is a rate or a time and is passed as it is.
  static float TurnRateArgument(float value, uint32_t turnFlags);

  // The property codes of ScpChrGetInfo (ChrInfoKind). Codes 12, 13, 27, 33 and 39 store nothing;
  // codes above 40 store nothing for a chara and 0 for an id that names none.
  enum ChrInfoKind : uint32_t {
    kInfoChrId = 0,             // int: 0xFFFF for an id that names no chara
    kInfoX = 1,                 // float position of a chr id or a battle target code
    kInfoY = 2,
    kInfoZ = 3,
    kInfoHealthBits = 4,        // int bits of the combat entity: kHealth*
    kInfoChargingArts = 5,      // its battle chara charges an art
    kInfoLeader = 6,            // the player's leader (kind 1)
    kInfoRadius = 7,            // float collision radius
    kInfoHeight = 8,            // float status height times the y scale
    kInfoYaw = 9,               // float degrees, 0 to 360
    kInfoHpRatio = 10,          // float HP share in steps of 0.01; 1.0 when it cannot be told
    kInfoStatusKind = 11,       // the status row's kind byte (1 a monster's)
    kInfoStunned = 14,          // the combat entity has stun turns left
    kInfoActionState = 15,      // its battle chara's action machine is in state 2 or 3
    kInfoPlayerSide = 16,       // its combat entity is on the player's side (0 while the AI plays it)
    kInfoActiveMember = 17,     // an active party member
    kInfoReserveMember = 18,    // a benched reserve member
    kInfoReserveMark = 19,      // joined from the reserve; without a battle chara the guest entry bit
    kInfoMonster = 20,          // kind 3
    kInfoStateFlag2 = 21,       // bit 2 of its battle chara's state flags
    kInfoEventId = 22,          // the monster setting row's event id; nothing without a row
    kInfoLocal = 23,            // a local chara (it has an owner)
    kInfoOwnersSide = 24,       // both it and the thread's owner are monsters, or neither
    kInfoCannotTakeTurn = 25,   // its battle chara's action flag 0x80
    kInfoVoiceChrId = 26,       // whose battle voices it speaks; 0xFFFF its own
    kInfoFollowing = 28,        // it has an option controller
    kInfoPlacedNpc = 29,        // an NPC (kind 0) with a placement row
    kInfoPathPosition = 30,     // float position along the move path while it moves
    kInfoMoving = 31,
    kInfoMenuChara = 32,        // kind 5
    kInfoResidentEffects = 34,  // its resident effects are loaded
    kInfoDead = 35,             // its combat entity is dead
    kInfoFootIK = 36,           // it has a foot IK
    kInfoBraveAttack = 37,      // it takes part in the running brave attack
    kInfoLookIK = 38,           // it has a look controller
    kInfoLoaded = 40,
    kInfoLast = 40,
  };
  // The bits of kInfoHealthBits: HP at or below 20 % of a max above 0, state bit 3 of the combat
  // entity, stun turns left.
  static constexpr int32_t kHealthLow = 0x1;
  static constexpr int32_t kHealthStateBit = 0x2;
  static constexpr int32_t kHealthStunned = 0x8;

  // The chara flag ScpChrCreate adds outside events and turn battles.
  static constexpr uint32_t kCreateFlagLookPlayer = 0x100;

  // The turn speed of every move a command starts.
  static constexpr float kMoveTurnSpeed = 5.0f;
  // Move flags the moves to a chara read themselves: the distance without the two collision
  // radii; walk the distance toward the target instead of stopping at it.
  static constexpr uint32_t kMoveFlagNoRadii = 0x10000;
  static constexpr uint32_t kMoveFlagByDistance = 0x1000000;

  // ScpChrPlayAni's blend time and speed where the function's defaults are not taken.
  static constexpr float kAniDefaultBlend = 0.2f;
  static constexpr float kAniDefaultSpeed = 1.0f;

  // ---- Indices 0-27, through virtual slots 5-32 ----
  // Placement and flags (script_command_chr_create.cpp).
  // (chr id, x, y, z, yaw): the chara stands there at once, turned to the yaw (degrees). The
  // leader, by its own id, by CHR_PLAYER or by kPartyAll, also becomes the player controller's
  // recorded place, so that the controller does not take the jump for a move; kPartyAll then
  // brings every follower to the leader's side.
  virtual void ScpChrSetPos(Thread* thread);
  // (chr id, x, y, z): Euler angles in degrees, composed in the chara's rotation order.
  virtual void ScpChrSetRot(Thread* thread);
  // (chr or group id, bits): chara flags set or cleared, with their effects at once; a group id
  // is tried as one chara first.
  virtual void ScpChrSetFlags(Thread* thread);
  virtual void ScpChrResetFlags(Thread* thread);
  // Angles in degrees; a chara without a look controller ignores these.
  // (chr id, yaw, pitch, time); the pitch is negated (above 0 looks up).
  virtual void ScpChrLookAngle(Thread* thread);
  // (chr id, target chr id, time); 0xFFFF stops looking; an id that resolves to nothing does
  // nothing.
  virtual void ScpChrLookChr(Thread* thread);
  // (chr id, x, y, z, time).
  virtual void ScpChrLookPos(Thread* thread);
  // (chr id, roll, time); the roll is negated.
  virtual void ScpChrLookRoll(Thread* thread);
  // (chr id, time).
  virtual void ScpChrLookReset(Thread* thread);
  // Moves and turns (script_command_chr_move.cpp), each on a loaded and shown chara only (the
  // loaded guard); every move turns at kMoveTurnSpeed and the point moves add kMovePoint.
  // (chr id, x, y, z, speed, animation mode, move flags): a point move; the target is kept while
  // the controller is starting a move itself.
  virtual void ScpChrMove(Thread* thread);
  // (chr id, distance, speed, animation mode, move flags): a point move along the chara's
  // forward axis.
  virtual void ScpChrMoveForward(Thread* thread);
  // (chr id): waits while the chara moves.
  virtual void ScpChrWaitMove(Thread* thread);
  // (chr id, blend): a point or curve move with an animation mode blends to the wait Ani; the move
  // ends.
  virtual void ScpChrStopMove(Thread* thread);
  // (chr id, acceleration time, deceleration time) of the current move.
  virtual void ScpChrSetMoveAccel(Thread* thread);
  // (chr id, yaw, rate or time, turn flags, easing): degrees, the rate too unless turn flag 4 or 8
  // makes it a plain value; a time of 0 or less snaps the yaw.
  virtual void ScpChrTurn(Thread* thread);
  // (chr or group id, target, rate or time, turn flags, easing): each chara turns toward the
  // target (a battle target code or a chr id, as the moves read it), the rate as ScpChrTurn reads
  // it; a chara whose target does not resolve is skipped, one standing on it keeps its yaw. No
  // loaded guard.
  virtual void ScpChrTurnToChr(Thread* thread);
  // (chr id): waits while the chara turns, or while it moves with a turn to come at the move's end
  // (CHR_MOVE_FLAG_RESTORE_TURN).
  virtual void ScpChrWaitTurn(Thread* thread);
  // (chr id): the own curve emptied, made current, starting where the chara stands.
  virtual void ScpChrCurveBegin(Thread* thread);
  // (chr id, x, y, z): a point too near the last one is not added again.
  virtual void ScpChrCurveAddPoint(Thread* thread);
  // (chr id, speed, animation mode, move flags): a move along the own curve.
  virtual void ScpChrCurveMove(Thread* thread);
  // Slots are numbered from 0, frames count 30 to the second; a bad slot is logged.
  // (chr id, clip, blend, play flags, slot): a clip the model lacks goes to the script error.
  virtual void ScpChrPlayAnimeClip(Thread* thread);
  // (chr id, blend, slot): the clip fades out and goes.
  virtual void ScpChrStopAnimeClip(Thread* thread);
  // (chr id, slot): waits while the slot's clip plays.
  virtual void ScpChrWaitAnimeClip(Thread* thread);
  // (chr id, frame, slot): waits until the clip reaches the frame in the direction of its speed;
  // a frame outside the clip goes to the script error and the script goes on.
  virtual void ScpChrWaitAnimeFrame(Thread* thread);
  // (chr id, speed, slot).
  virtual void ScpChrSetAnimeSpeed(Thread* thread);
  // Colours (script_command_chr_render.cpp); slots are compared unsigned, one outside 0-3 changes
  // no slot but the flag is still written.
  // (chr id, r, g, b, time, easing, slot, tint attach objects): the chara's colour is the product
  // of its four slots; the last argument sets or clears the attach tint flag.
  virtual void ScpChrFadeColor(Thread* thread);
  // (chr or group id, alpha, time, easing): the script alpha of every chara the id names.
  virtual void ScpChrFadeAlpha(Thread* thread);
  // (chr id, r, g, b, time, easing, slot, combined for attach objects): the additive slot's colour,
  // the slot made active; the last argument sets or clears the attach additive flag.
  virtual void ScpChrFadeAddColor(Thread* thread);

 protected:
  // Indices 0-27 through their virtual slots.
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  // Binds the handler of an index with the index's flag word.
  void Bind(uint32_t index, Handler handler) { SetHandler(index, handler, FlagsOf(index)); }

  // On the thread's owner: (group, asset, name, include node, exclude node); a registered name is
  // kept as it is.
  void ScpChrAddAnimeClip(Thread* thread);
  // On a chara: (chr id, asset, name, include node, exclude node); one more reference on the
  // clip, registering it in group 0 first when the name is new. A registered name with another
  // asset is refused.
  void ScpChrLoadAnimeClip(Thread* thread);
  // (chr id, name): one reference less.
  void ScpChrReleaseAnimeClip(Thread* thread);
  // (chr id, group): a reference on every clip of the group.
  void ScpChrLoadAnimeClipGroup(Thread* thread);
  // On the owner: (group, asset, name, include node, exclude node) for the registered name.
  void ScpChrReplaceAnimeClip(Thread* thread);
  // (chr id, name): 1 when the chara registers the clip or its model has one of that name.
  void ScpChrHasAnimeClip(Thread* thread);
  // (chr id, group): one reference less on every loaded clip of the group.
  void ScpChrReleaseAnimeClipGroup(Thread* thread);
  // (chr id, Ani function, what): bit 0 the registered clips the function plays, bit 1 its attach
  // objects, loaded or released.
  void ScpChrLoadAniClips(Thread* thread);
  void ScpChrReleaseAniClips(Thread* thread);
  // On the owner: (group): every clip of the group freed and unregistered.
  void ScpChrDeleteAnimeClipGroup(Thread* thread);

  // ---- Creation and flags (script_command_chr_create.cpp) ----
  // Registers the handlers below.
  void SetCreateHandlers();
  // (chr id, asset, name, chara flags): an NPC made on the field, owned by the thread's owner when
  // the id is a local one; it joins the scene with the next update. Outside events and turn
  // battles it looks only at the player (kCreateFlagLookPlayer). Also in an asynchronous run,
  // under the field's own chara-list lock.
  void ScpChrCreate(Thread* thread);
  // (chr id): destroyed by the field (deferred when it is the thread's own chara).
  void ScpChrDestroy(Thread* thread);
  // (chr id, mask) -> chara flags AND mask.
  void ScpChrCheckFlags(Thread* thread);

  // ---- Moves to charas, move waits and brakes (script_command_chr_move.cpp) ----
  // Registers the handlers below.
  void SetMoveHandlers();
  // (chr or group id, target, speed, distance, animation mode, move flags): each chara walks to
  // the target and stops at the distance plus both collision radii (kMoveFlagNoRadii: the
  // distance alone), or with kMoveFlagByDistance walks the distance toward it. Speed 0 places it
  // at once and, in a turn battle, brings its followers back to it. The target is a battle target
  // code or a chr id; the group stops at the first chara whose target does not resolve.
  void ScpChrMoveToChr(Thread* thread);
  // (chr id, target, offset x, y, z, speed, animation mode, move flags): to the offset in the
  // target's frame, pushed out by both radii unless kMoveFlagNoRadii; with the follow flag the
  // chara chases the target chara at the offset instead.
  void ScpChrMoveToChrOffset(Thread* thread);
  // (chr id, distance): waits while the chara moves and has come less than the distance along
  // its way.
  void ScpChrWaitMoveDistance(Thread* thread);
  // (chr id, mode, time): mode 0 slows the move to its end over the time; any other halts it
  // (over the time, at once for 0 or less).
  void ScpChrBrakeMove(Thread* thread);

  // ---- Turns, random walks, jumps, steps and paths (script_command_chr_move.cpp) ----
  // (chr id): a running turn stops where it has come, its turn Ani ended.
  void ScpChrStopTurn(Thread* thread);
  // (chr id, centre x, y, z, radius, speed, animation mode, move flags): a point move to a random
  // ground point within the radius, drawn from the field's generator; none when 100 draws find no
  // ground.
  void ScpChrMoveRandom(Thread* thread);
  // (chr id, radius, speed, animation mode, move flags): a monster walks at its status row's move
  // speed to a random standing point of its monster area; any other chara to a random ground point
  // around its home (a placed NPC's home, else its monster area's origin, else where it stands).
  void ScpChrMoveRandomHome(Thread* thread);
  // Jumps, without the loaded guard: the arc's apex lies the height above the higher end, pulled
  // down by the gravity (0 or less: a flat move).
  // (chr id, x, y, z, height, gravity, animation mode, move flags).
  void ScpChrJump(Thread* thread);
  // (chr id, target, offset x, y, z, height, gravity, animation mode, move flags): the offset in
  // the frame of the chara the target names, else around a battle target's place in world axes.
  void ScpChrJumpToChr(Thread* thread);
  // (chr id, target, distance, height, gravity, animation mode, move flags): toward the target,
  // landing the distance and both collision radii short of it.
  void ScpChrJumpNear(Thread* thread);
  // (chr id, distance, height, gravity, animation mode, move flags): along the forward axis.
  void ScpChrJumpForward(Thread* thread);
  // (chr id) -> float time left until the jump's apex; 0.0 past it and for an id naming nobody.
  void ScpChrGetJumpTime(Thread* thread);
  // (chr id, speed, acceleration time, deceleration time, animation mode, move flags): a step along
  // the forward axis (backwards for a negative speed) as long as the speed ramps cover, plus
  // kStepExtra; a negative deceleration time leaves kStepOpenEnd for the deceleration. No loaded
  // guard.
  void ScpChrMoveStep(Thread* thread);
  // (chr id, fraction): waits while a running turn has come less than the fraction of its time.
  void ScpChrWaitTurnRate(Thread* thread);
  // (chr id, path name, speed, start, animation mode, move flags, turn speed, spacing): a curve move
  // along the field's first "Path" actor of that name, from the start as a fraction of its length
  // (negative: its nearest point), kept the spacing behind charas ahead on it. A missing path is
  // asked for once more on the next frame (kMessagePathNotFound to the script error); then the
  // script goes on without a move.
  void ScpChrMoveOnPath(Thread* thread);
  static constexpr float kStepExtra = 0.66666f;
  static constexpr float kStepOpenEnd = 1000.0f;

  // ---- Move-controller settings and ground fit (script_command_chr_move.cpp) ----
  // They start nothing: the move commands do. The two move-flag settings belong to the move in
  // progress, which a new move replaces, so they are given after the move command.
  // (chr id, centre x, y, z, size x, size z, hold time, retry interval, resume acceleration time):
  // the blocking box on the model's root (made once, then moved and resized; its height is
  // kBlockBoxHeight) and how a held move waits and goes on. Loaded guard.
  void ScpChrSetMoveBlockBox(Thread* thread);
  // (chr id, mode 0-3, probe offset a, probe offset b): how the chara's ground step aligns it.
  void ScpChrSetGroundFit(Thread* thread);
  // (chr id, speed S1, speed S2, rate R1, rate R2): the walking clip's speed follows the move's
  // speed from R1 at S1 to R2 at S2 (speeds per 1/60 s). Loaded guard.
  void ScpChrSetMoveAniSpeed(Thread* thread);
  // (chr id, yaw, turn speed, easing, threshold; degrees): the turn when the move ends or is
  // cancelled. Loaded guard.
  void ScpChrSetMoveEndTurn(Thread* thread);
  // (chr id, hold function, resume function): the script functions a held move runs. Loaded guard.
  void ScpChrSetMoveBlockAni(Thread* thread);
  static constexpr float kBlockBoxHeight = 0.5f;
  // The move-speed arguments of ScpChrSetMoveAniSpeed count per 1/60 s.
  static constexpr float kMoveSpeedFrames = 60.0f;

  // ---- Following (script_command_chr_follow.cpp) ----
  void SetFollowHandlers();
  // (follower chr id, target chr id, offset x, y, z, follow distance, minimum speed, maximum
  // speed, near turn speed, far turn speed, full-speed distance, acceleration rate, ground probe
  // height, flags): the follower's option controller, made on first use (and the follower snapped
  // to its place then) and set up anew on later calls.
  void ScpChrFollowChr(Thread* thread);
  // (chr id): the option controller goes; the chara stays where it is.
  void ScpChrFollowEnd(Thread* thread);
  // (chr id, active): pauses or resumes the following.
  void ScpChrFollowActive(Thread* thread);
  // (chr id): the chara stands at its follow point at once, facing the target's way.
  void ScpChrFollowSnap(Thread* thread);
  // (chr id, bits): the controller's flags ORed with, or cleared of, the bits.
  void ScpChrFollowSetFlags(Thread* thread);
  void ScpChrFollowResetFlags(Thread* thread);

  // ---- The skin change (script_command_chr_skin.cpp) ----
  void SetSkinHandlers();
  // (chr id, skin name, immediate): the chara's asset becomes the skin (cut to 31 bytes; "" back
  // to its table's) and its model and costume reload. What holds on to the old model (the battle
  // HUD's faces, the field's effects and node trackers) lets go before and binds again after.
  // Immediate non-zero changes at once; 0 hides the chara, changes it in a loading-thread job and
  // waits for that job; the wait ends also when the chara goes.
  void ScpChrChangeSkin(Thread* thread);
  static constexpr uint32_t kSkinJobGroup = 8;
  static constexpr float kSkinJobPriority = 10010.0f;

  // ---- The chara's lights (script_command_chr_light.cpp) ----
  // An id naming nobody changes nothing. Fades take (value, time, easing): a time of 0 or less
  // sets the value at once, easing -1 keeps the fade's easing; the chara's update runs them.
  void SetLightHandlers();
  // (chr id, enable, light name): "" the own light (its fade back to 1 at once), kEveryModelLight
  // every light of the chara's model, any other name the model light of that name.
  void ScpChrSetLightEnable(Thread* thread);
  static constexpr char kEveryModelLight[] = "*";
  // (chr id, offset x, y, z, colour r, g, b, intensity, radius, attenuation, specular intensity,
  // -, far clip): the own light set up, every fade at rest on its new value; the scatter
  // intensity takes the radius.
  void ScpChrSetLight(Thread* thread);
  // (chr id, value, time, easing) of the own light; the colour takes (chr id, r, g, b, time,
  // easing), and the radius fades with its base.
  void ScpChrFadeLightIntensity(Thread* thread);
  void ScpChrFadeLightScatter(Thread* thread);
  void ScpChrFadeLightColor(Thread* thread);
  void ScpChrFadeLightRadius(Thread* thread);

  // ---- Render values and light angles (script_command_chr_render.cpp) ----
  // Fades take (value, time, easing): a time of 0 or less sets the value at once, easing -1 keeps
  // the fade's easing; the chara's update runs them. An id naming nobody, or an attach id naming
  // no object of the chara's live list, changes nothing.
  void SetRenderHandlers();
  // (chr id, attach id, r, g, b, time, easing) and (chr id, attach id, value, time, easing): the
  // attach object's colour, alpha, additive colour, additive level and overlay weight.
  void ScpChrAttachFadeColor(Thread* thread);
  void ScpChrAttachFadeAlpha(Thread* thread);
  void ScpChrAttachFadeAddColor(Thread* thread);
  void ScpChrAttachFadeAddLevel(Thread* thread);
  void ScpChrAttachFadeOverlay(Thread* thread);
  // (chr id, angle 1, angle 2, time, easing, screen): a chara's angles in radians; for CHR_NULL
  // degrees, screen -1 the field's chara-light angles, any other screen that off-screen screen (a
  // missing screen reads 0).
  void ScpChrSetLightAngle(Thread* thread);
  // (chr id, screen): a chara's angles at rest on 0 with easing 3; for CHR_NULL the field's or
  // the off-screen screen's at rest on 55 and 320 degrees.
  void ScpChrResetLightAngle(Thread* thread);
  // (chr id, level, time, easing, slot, combined for attach objects): as ScpChrFadeAddColor for
  // the slot's level.
  void ScpChrFadeAddLevel(Thread* thread);
  // (chr id, weight, time, easing): the chara's overlay weight and its attach objects'.
  void ScpChrFadeOverlay(Thread* thread);
  // (chr id, value, time, easing): the special-material value.
  void ScpChrFadeShaderParam(Thread* thread);
  // The field's chara-light angles the screen argument -1 addresses.
  static constexpr int32_t kFieldLightScreen = -1;

  // ---- Ani scripts and material parts' clips (script_command_chr_ani.cpp) ----
  void SetAniScriptHandlers();
  // The values an Ani function call passes on at most; further arguments are dropped.
  static constexpr uint32_t kMaxAniArguments = 32;
  // (chr id, name): "ani/<name>" (cut to 31 bytes on a whole character) loaded, shared when it is
  // loaded already, and appended to the chara's extra scripts; a refused or missing one adds none.
  void ScpChrLoadAniScript(Thread* thread);
  // (chr id, function): 1 when the chara has its own ani script and it or an extra script defines
  // the function.
  void ScpChrHasAniFunction(Thread* thread);
  // (chr id, function, values...): the Ani function run to its end at once with up to 32 values;
  // kMessageAniNotFound when the chara has no own ani script or nothing defines the function.
  void ScpChrCallAniFunction(Thread* thread);
  // (chr id, part key, clip, loop): the clip of the material part's own animation started at once.
  void ScpChrPlayMaterialAnimeClip(Thread* thread);
  // (target chr id, source chr id, flags): 2 the source's place and turn, 1 the clips of every
  // slot with their times and speeds, 4 with the speeds at 0 (a held pose).
  void ScpChrCopyAnime(Thread* thread);

  // ---- Material parts and render settings (script_command_chr_material.cpp) ----
  void SetMaterialHandlers();
  // (chr id, look 0-3): SetMaterialOverride.
  void ScpChrSetMaterialOverride(Thread* thread);
  // (chr id, scale, time, easing): the wind scale of the swaying bones eased from where it is.
  void ScpChrFadeWindScale(Thread* thread);
  // (chr id, size x, y, z, offset x, y, z): the model's culling box set and used.
  void ScpChrSetBounds(Thread* thread);
  // (chr id): the culling box of the model information's box bounding, or none.
  void ScpChrResetBounds(Thread* thread);
  // (chr id, key, model): AddModelPart; (chr id, key, -1 every part): RemovePart; (chr id, key,
  // enable): the part's switch. Each marks the part set for the next drawn frame.
  void ScpChrLoadMaterial(Thread* thread);
  void ScpChrReleaseMaterial(Thread* thread);
  void ScpChrEnableMaterial(Thread* thread);
  // (chr id, distance): SetShadowOffset; (chr id, start, end): the fade range the draw applies.
  void ScpChrSetShadowOffset(Thread* thread);
  void ScpChrSetFadeRange(Thread* thread);
  // (chr id, node name or "", value, time, type flags): the script value of the matching driven
  // keys eased to the value; types 3, 7 and 11 only with flag bits 0, 1 and 2.
  void ScpChrSetDrivenKey(Thread* thread);

  // ---- Delayed loads, queries and further settings (script_command_chr_misc.cpp) ----
  void SetMiscHandlers();
  // (chr id): HideMarkers; (chr id) queries storing 1 or 0: the id resolves, the chara is armed.
  void ScpChrHideMarkers(Thread* thread);
  void ScpChrExists(Thread* thread);
  void ScpChrIsArmed(Thread* thread);
  // (chr id...): the delayed loads of the listed field charas requested, then a wait of at least
  // one frame that ends once the field waits for no chara load (a failed load counts as done).
  void ScpChrWaitDelayLoad(Thread* thread);
  // (x, y, z, radius, height tolerance): the same for the field charas within the radius on the
  // horizontal plane and the tolerance in height.
  void ScpChrWaitDelayLoadArea(Thread* thread);
  // (mode, chr id, names...): mode 0 the three interaction names, mode 1 the first and third
  // with the second emptied; other modes nothing.
  void ScpChrSetExamineFunction(Thread* thread);
  // (x, y, z): the occlusion pass's direction, its constants rewritten for a real move.
  void ScpChrSetAODirection(Thread* thread);
  // (NPC row id): 1 when a row of that id in the map's NPC table holds.
  void ScpChrIsNpcActive(Thread* thread);
  // (chr id, amplitude x, y, shortest, longest interval): the eyes' jitter.
  void ScpChrSetEyeJitter(Thread* thread);

  // ---- Facing and surroundings (script_command_chr_turn.cpp) ----
  // A reference is a battle target code the resolver knows or a chr id (ResolveTargetPlace); turn
  // speeds are read as TurnRateArgument reads them. An id naming nobody changes and stores nothing
  // unless a command says otherwise.
  void SetTurnHandlers();
  // (group id, reference, yaw offset in degrees, turn speed, turn flags, easing): each chara turns to
  // the reference's facing turned by the offset; one whose reference does not resolve is skipped.
  void ScpChrMatchRotation(Thread* thread);
  // (kTurnToCamera, chr id, turn speed, turn flags, easing): toward the field camera's eye, nothing
  // for a chara standing at it. (kTurnToFreeDirection, chr id, probe radius, probe length, world
  // switch, yaw offset in degrees, turn speed, turn flags, easing): to the first of 16 directions,
  // 22.5 degrees apart from the facing on alternate sides, in which a capsule from the chara's look
  // height meets no static collider (of the world groups with the switch, else group 8), turned
  // further by the offset; nothing when all are blocked. Other modes do nothing.
  void ScpChrTurnControll(Thread* thread);
  static constexpr int32_t kTurnToCamera = 0;
  static constexpr int32_t kTurnToFreeDirection = 1;
  // (chr id, reference, magnitude) -> float degrees between the chara's facing and the way to the
  // reference, signed unless magnitude is non-zero; 0.0 when either does not resolve.
  void ScpChrGetAngleTo(Thread* thread);
  // (chr id, surface distance, angle in degrees, below 0 any) -> 1 when another field chara
  // (neither disabled nor flagged 0x2) stands within both; float 0.0 for an id naming nobody.
  void ScpChrIsChrInFront(Thread* thread);
  // (chr id, mode, per second) -> float 3D distance moved in the chara's last update (0.0 for mode
  // 0), per second of the thread's frame with the switch; loaded guard.
  void ScpChrGetMoveDistance(Thread* thread);
  // (chr id, reference chr id, maximum distance, out distance) -> 1 when the chara was placed at the
  // reference's battle target (the leader's field-attack target when it has none), drawn in to the
  // maximum (0 or less none); the distance from the reference goes out. 0 without a target.
  void ScpChrPlaceAtTarget(Thread* thread);
  // (chr id, box index, kEventBoxInside) -> 1 when that box (an invalid index: any box of kind 0 or
  // 1) holds the chara; (chr id, box index, kEventBoxSide, yaw in degrees) -> 1 when the chara
  // stands on the yaw's side of the box's origin, -1 on the other, 0 on the origin or for an
  // invalid index. Other modes store nothing.
  void ScpChrCheckEventBox(Thread* thread);
  static constexpr int32_t kEventBoxInside = 0;
  static constexpr int32_t kEventBoxSide = 1;
  // (chr id): on the ground found 1.5 above to 1000 below it (kept where there is none).
  void ScpChrSnapToGround(Thread* thread);
  // (reference, offset x, y, z, out height) -> 1 when the ground lies under the offset turned by the
  // reference's rotation (its height out), else 0 (0.0 out).
  void ScpChrGetGroundHeight(Thread* thread);
  // (chr id, chr id) -> 1 when the line between the two charas' centres meets a collider other than
  // the first chara's own.
  void ScpChrIsLineBlocked(Thread* thread);

  // ---- Animation slots (script_command_chr_anime.cpp) ----
  // Registers the handlers below.
  void SetAnimeHandlers();
  // (chr id, frame, slot) and (chr id, slot) -> frame.
  void ScpChrSetAnimeFrame(Thread* thread);
  void ScpChrGetAnimeFrame(Thread* thread);
  // (chr id, rate, slot) and (chr id, slot) -> rate: the time as a share of the play range (0.0
  // for a range of no length).
  void ScpChrSetAnimeRate(Thread* thread);
  void ScpChrGetAnimeRate(Thread* thread);
  // (chr id, clip, slot) -> 1 while the slot plays that clip.
  void ScpChrIsAnimeClipPlaying(Thread* thread);
  // (chr id, easing, slot): the slot's cross-fade easing; -1 is stored but leaves the clip's own.
  void ScpChrSetAnimeEasing(Thread* thread);
  // (chr id, mode, slot): 1 normal, else additive over the base pose of slots 0-3 only.
  void ScpChrSetAnimeAdditive(Thread* thread);
  // (chr id, slot): waits until the looping clip wraps (or stops).
  void ScpChrWaitAnimeLoop(Thread* thread);
  // (chr id, weight, seconds, slot): a linear weight fade.
  void ScpChrFadeAnimeWeight(Thread* thread);
  // (chr id, slot) -> speed, length in seconds, weight.
  void ScpChrGetAnimeSpeed(Thread* thread);
  void ScpChrGetAnimeLength(Thread* thread);
  void ScpChrGetAnimeWeight(Thread* thread);
  // (chr id, frame, slot): waits until the clip reaches its length less the frame.
  void ScpChrWaitAnimeFrameFromEnd(Thread* thread);

  // ---- Ani functions on the chara's five script threads ----
  // (chr id, thread, function, blend, speed, flags): fewer than four arguments take blend, speed
  // and flags from the function's defaults, four the speed and flags, five the flags. A function
  // the thread runs already goes on unless flag 1 restarts it.
  void ScpChrPlayAni(Thread* thread);
  // (chr id, thread, function): 1 while the thread runs the function, else 0.
  void ScpChrIsAniPlaying(Thread* thread);
  // (chr id, thread, function): waits while the thread runs the function.
  void ScpChrWaitAni(Thread* thread);

  // ---- Field actions (script_command_chr_field.cpp): the leader's on the player controller,
  // what reaches a party follower; other charas are ignored ----
  // (chr id, value, kind, value 2). The leader: kind 0 sets the attack's input mask, 1 the fixed
  // turn (degrees), 2 switches the fixed turn, 3 the homing angle limit (value) and turn rate
  // (value 2), in degrees, a negative one a half turn. A follower: kind 0 gives its chain signal
  // the value.
  void ScpChrSetFieldAttackParam(Thread* thread);
  // (chr id, mask): the leader runs the buffered follow-up the mask accepts (its chain window);
  // the attack bit opens a follower's combo window.
  void ScpChrFieldAttackEntry(Thread* thread);
  // (chr id, mask): the leader's window of buffered presses.
  void ScpChrSetFieldAttackMask(Thread* thread);
  // (chr id, kind, seconds): the leader's guard against field hits (kind 0) or its stagger time,
  // in which hits start no hit reaction (kind 1); other kinds change nothing.
  void ScpChrSetFieldTimer(Thread* thread);
  // (chr id, seconds): the leader's dodge cool-down.
  void ScpChrSetAvoidCooldown(Thread* thread);

  // ---- Pushes, shakes, time scale and collision radius (script_command_chr_physics.cpp) ----
  // Fades take (value, time, easing) as the render values' do; the chara's update runs them.
  void SetPhysicsHandlers();
  // (chr id pushed, chr id pusher, strength, time, easing, start share): pushes the first chara
  // horizontally away from the second, from strength x share easing to strength x (1 - share); in
  // a battle only when the pusher's current skill plainly hits the pushed chara.
  void ScpChrPush(Thread* thread);
  // (chr id, amplitude x, y, z, seconds): restarts the chara's model shake.
  void ScpChrShake(Thread* thread);
  // (chr id, scale, delay, time, easing): the chara's time scale after the delay (seconds).
  void ScpChrSetTimeScale(Thread* thread);
  // (chr id, radius, time, easing) and (chr id, time, easing): the collision radius, or back to the
  // status row's.
  void ScpChrSetCollisionRadius(Thread* thread);
  void ScpChrResetCollisionRadius(Thread* thread);

  // ---- The information query (script_command_chr_info.cpp) ----
  void SetInfoHandlers();
  // (chr id or battle target code, property code) -> the property (ChrInfoKind). Without the
  // battle flow installed the battle codes read as for a chara without a battle chara.
  void ScpChrGetInfo(Thread* thread);

  // ---- Talk, names and queries (script_command_chr_talk.cpp) ----
  // Names from scripts are cut on a whole UTF-8 character to their 63 bytes.
  void SetTalkHandlers();
  // (chr id, text): the leading face tags of the text go to the chara's face.
  void ScpChrFaceTag(Thread* thread);
  // (chr id, talk function, second function): a missing one is emptied; while the second is set
  // the chara shows no event marker.
  void ScpChrSetTalkFunction(Thread* thread);
  // (chr id, asset name) and (chr id, status name) -> 1 when the chara's is that one, else 0 (also
  // for an id that names none).
  void ScpChrIsAsset(Thread* thread);
  void ScpChrIsStatusName(Thread* thread);
  // (chr id, chr id or battle target code) -> the distance between the two charas' surfaces, or
  // from the chara's surface to the target's point; 0.0 when either names nothing.
  void ScpChrGetDistance(Thread* thread);
  // (template chr id, new chr id, chara flags): a copy of the template made for the thread's owner;
  // also in an asynchronous run.
  void ScpChrCreateLocal(Thread* thread);
  // (chr id, name): the name the windows show; a missing one brings back the table names.
  void ScpChrSetDisplayName(Thread* thread);
  // (chr id, key, column 0-5) -> the Ani parameter of the chara's asset; 0.0 without a row or for
  // another column (also for an id that names none).
  void ScpChrGetAniParam(Thread* thread);
  // (chr id, reach): 0 or less brings back kDefaultTalkRange.
  void ScpChrSetTalkRange(Thread* thread);
  // (chr id): the chara's update and model update at once, with no time passing.
  void ScpChrUpdateNow(Thread* thread);
  // (chr id, name, distance, angle in degrees): the chara's notice record.
  void ScpChrSetNotice(Thread* thread);
  static constexpr float kDefaultTalkRange = 0.75f;

  // ---- Footstep triggers and markers (script_command_chr_marker.cpp) ----
  void SetMarkerHandlers();
  // (chr id, frame, slot, node, flags, kind): a footstep sounds each time the slot's clip passes
  // the frame; an equal trigger is kept once, and another clip in the slot ends it.
  void ScpChrAddFootstep(Thread* thread);
  // (chr id): every footstep trigger of the chara goes.
  void ScpChrClearFootsteps(Thread* thread);
  // (marker type, chr id, offset x, y, z, value, flags): a marker over the chara replaces its
  // earlier one (never a portrait-screen marker).
  void ScpChrShowMarker(Thread* thread);
  // (chr id): waits while a marker of the chara is busy, then closes its markers; ends at once for
  // an id that names none.
  void ScpChrWaitMarkers(Thread* thread);

  // ---- Attach objects (script_command_chr_attach.cpp) ----
  // An object is named by its id, the first of the chara's live list; one that is missing changes
  // nothing. Model names pass the data-path check.
  void SetAttachHandlers();
  // (chr id, attach id, model name, load flags): loaded unless the id holds a model (another
  // model's name fails); load flag 1 passes the chara's clips on binding, 2 lends a collider. In an
  // asynchronous section the object waits in the pending list until the section's end command or
  // the chara's next state update.
  void ScpChrAttachLoadModel(Thread* thread);
  // (chr id, attach id): unbound and destroyed, from the live and the pending list.
  void ScpChrAttachRelease(Thread* thread);
  // (chr id, attach id, chara node, locator): bound ("" the roots); a bound object stays where it
  // is. (chr id, attach id): unbound, still loaded.
  void ScpChrAttach(Thread* thread);
  void ScpChrDetach(Thread* thread);
  // (chr id, attach id, position x, y, z, rotation x, y, z in degrees, scale x, y, z): the offset
  // from the binding, scaled, turned x first, then y, then z, and moved.
  void ScpChrAttachSetOffset(Thread* thread);
  // (chr id, model name, chara node) -> 1 when a bound object has that model and, for a node
  // given, is bound there; 0 also for an id that names nobody.
  void ScpChrHasAttachedModel(Thread* thread);
  // (chr id, attach id, part key, model name): a disabled material part (a key in use is kept);
  // (chr id, attach id, part key): removed, -1 every part; (chr id, attach id, part key, enable).
  void ScpChrAttachLoadMaterial(Thread* thread);
  void ScpChrAttachReleaseMaterial(Thread* thread);
  void ScpChrAttachEnableMaterial(Thread* thread);
  // (chr id, source id, first new id, node text, locator) -> the clones made, one bound on every
  // node whose name holds the text ("" every node), depth first.
  void ScpChrAttachClone(Thread* thread);
  // (chr id, attach id, model name) -> 1 when the id is live and, for a name given, has that
  // model; 0 also for an id that names nobody.
  void ScpChrHasAttach(Thread* thread);
  // (chr id, attach id, mode): 0 keeps the binding, offset and flags; any other mode restores and
  // forgets them (nothing without a kept record).
  void ScpChrAttachSaveState(Thread* thread);
  // The attach model's own player (two slots, numbered from 0; a bad slot is logged; frames count
  // 30 to the second). A missing object or player changes nothing, and a wait on it ends.
  // (chr id, attach id, clip, blend, play flags, slot): the model's own clip, else one it took from
  // the chara before, else (unless it follows the chara's slots) one the chara registers.
  void ScpChrAttachPlayAnimeClip(Thread* thread);
  // (chr id, attach id, blend, slot).
  void ScpChrAttachStopAnimeClip(Thread* thread);
  // (chr id, attach id, slot): while the slot's clip plays; (chr id, attach id, frame, slot): until
  // it reaches the frame; (chr id, attach id, slot): until a looping clip wraps. Each ends when the
  // clip stops.
  void ScpChrAttachWaitAnimeClip(Thread* thread);
  void ScpChrAttachWaitAnimeFrame(Thread* thread);
  void ScpChrAttachWaitAnimeLoop(Thread* thread);
  // (chr id, attach id, frame, slot) and (chr id, attach id, slot) -> frame (nothing stored for a
  // missing object).
  void ScpChrAttachSetAnimeFrame(Thread* thread);
  void ScpChrAttachGetAnimeFrame(Thread* thread);
  // (chr id, attach id, clip, slot) -> 1 while the slot plays that clip.
  void ScpChrAttachIsAnimeClipPlaying(Thread* thread);
  // (chr id, attach id, value, slot): speed, additive mode, cross-fade easing.
  void ScpChrAttachSetAnimeSpeed(Thread* thread);
  void ScpChrAttachSetAnimeAdditive(Thread* thread);
  void ScpChrAttachSetAnimeEasing(Thread* thread);

  // ---- Look and IK (script_command_chr_ik.cpp) ----
  // Registers the handlers below.
  void SetIKHandlers();
  // (chr id, joint node name, disable); disabling also lets go of the joint's turn.
  void ScpChrSetLookJoint(Thread* thread);
  // (chr id, weight, time); a negative weight is 0.5.
  void ScpChrSetLookWeight(Thread* thread);
  // (chr id, time, screen): -1 the game camera.
  void ScpChrLookCamera(Thread* thread);
  // (chr id, rate): outside 0..1 the rate is 0.1.
  void ScpChrSetLookRate(Thread* thread);
  // (chr id, joint node name, pitch down, pitch up, yaw one side, yaw other side): each capped at
  // 90 degrees; a negative value restores the model's limit.
  void ScpChrSetLookLimit(Thread* thread);
  // (chr id, distance) of the automatic look.
  void ScpChrSetLookDistance(Thread* thread);
  // IKs are found by their first joint's name, a foot before an arm.
  // (chr id, IK name, weight, time): every solver of the IK.
  void ScpChrSetIKWeight(Thread* thread);
  // (chr id, arm IK name, x, y, z, time, mode flags): the offset modes; coordinates the flags keep
  // are zeroed, the mode weight eases to 1.
  void ScpChrSetArmIKTarget(Thread* thread);
  // (chr id, arm IK name, time): no mode, the mode weight eases to 0.
  void ScpChrResetArmIK(Thread* thread);
  // (chr id, IK name, enable, time, pin): pins or frees a foot or an arm, held to the chara when
  // `pin`.
  void ScpChrSetIKEnable(Thread* thread);
  // (chr id, arm IK name, node name, x, y, z, target chr id): the hand follows a node of its own
  // model (target self or none) or reaches for a node of another chara's.
  void ScpChrAttachArmIK(Thread* thread);
  // (chr id, arm IK name).
  void ScpChrDetachArmIK(Thread* thread);
  // (chr id, arm IK name, attach object id, node name, x, y, z): the hand reaches for a node of
  // the chara's attach object at the offset; a missing object changes nothing.
  void ScpChrAttachArmIKToObject(Thread* thread);
  // (chr id, node name, mode, value, slot): the chara follows the node's motion, in modes 2 and 3
  // the node's translation curve in the slot's clip; a start that finds no node or curve leaves
  // the move stopped.
  void ScpChrConstraintMove(Thread* thread);
  // (chr id): the constraint move stops.
  void ScpChrConstraintMoveEnd(Thread* thread);

  // ---- Joint controllers (script_command_chr_joint.cpp) ----
  // Weighted overrides of a node of the chara's loaded model ("" its root) on top of its
  // animation; fades take (time, easing), easing -1 keeps the running one. A node without a
  // controller goes to the script error.
  void SetJointHandlers();
  // (chr id, node): made, or taken back with its values while it fades out after a release.
  void ScpChrCreateJointController(Thread* thread);
  // (chr id, node, time, easing): fades the weight out and then goes; at once for a time of 0 or
  // less.
  void ScpChrReleaseJointController(Thread* thread);
  // (chr id, node, x, y, z, -, time, easing): translation, rotation (degrees; x turns first, then
  // y, then z) and scale.
  void ScpChrJointTranslate(Thread* thread);
  void ScpChrJointRotate(Thread* thread);
  void ScpChrJointScale(Thread* thread);
  // (chr id, node, weight, time, easing).
  void ScpChrJointWeight(Thread* thread);

  // ---- Swaying bones (script_command_chr_swing.cpp) ----
  // Weight fades keep their easing; a time of 0 or less sets the weight at once.
  void SetSwingHandlers();
  // (chr id, weight, time, name, flags): flag 0 clear fades the named chain ("" every chain); set,
  // the joint on the named node of every chain reaching it (with flag 1 the joints below it too;
  // "" every joint). Flag 2 hands a missing model, chain or node to the script error.
  void ScpChrSetSwingWeight(Thread* thread);
  // (chr id, enable, shape name): the first shape of that name, or every shape for "", switched
  // on (a non-zero number) or off; a missing model or named shape goes to the script error.
  void ScpChrSetSwingCollider(Thread* thread);
  // (chr or group id, frame count, mode): 1 settles the chains to the bones, 2 to the rest pose.
  void ScpChrResetSwing(Thread* thread);
  // (chr id, inertia): 0 carries the chains rigidly with the chara, 1 leaves them in the world; a
  // negative value is 0.2.
  void ScpChrSetSwingInertia(Thread* thread);
  // (chr id, shape id, point x, y, z, rotation x, y, z in degrees, node, flags): on a loaded, shown
  // chara, a plane through the point facing the turned up axis, fixed in the world with flag 1,
  // else in the node's space ("" the root; a node the model lacks adds nothing). Id -1 or one in
  // use adds nothing.
  void ScpChrAddSwingPlane(Thread* thread);
  // (chr id, shape id): out of every chain; -1 (the model's own shapes) does nothing.
  void ScpChrRemoveSwingCollider(Thread* thread);
  // (chr id, attach id, weight, time, chain name): the named chain of the attach model, "" every
  // chain; a missing chain goes to the script error.
  void ScpChrAttachSetSwingWeight(Thread* thread);
  // (chr id, attach id, inertia), as ScpChrSetSwingInertia.
  void ScpChrAttachSetSwingInertia(Thread* thread);
  // (chr id, chain name, freeze): the named chain ("" every chain) keeps its shape from the next
  // update, or swings again; an unknown name changes nothing.
  void ScpChrFreezeSwing(Thread* thread);

  // ---- Riding charas and model nodes (script_command_chr_nodes.cpp) ----
  // A chara, model or node that is missing changes nothing and answers nothing.
  void SetNodeHandlers();
  // (carrier chr id, node, rider chr id, offset x, y, z): the rider rides on the carrier's node
  // at the offset; a rider already riding, the carrier itself or one carrying it is refused and
  // logged.
  void ScpChrAttachChr(Thread* thread);
  // (carrier chr id, rider chr id): the rider stays where it is seen.
  void ScpChrDetachChr(Thread* thread);
  // (chr id, node ("" the root), out x, y, z, mode): mode 4 the world position, else mode 1 the
  // position in the parent node, else the position in the chara's space.
  void ScpChrGetNodePos(Thread* thread);
  // (chr id, map object ("" the thread's own), node, offset x, y, z): the chara follows the node
  // of the object's loaded model at the offset; a chara following a node keeps it and its offset.
  void ScpChrAttachToObject(Thread* thread);
  // (chr id): the link goes and the chara stays where it is seen.
  void ScpChrDetachFromObject(Thread* thread);
  // (chr id, node, visible): the mesh the node places is shown or hidden; other nodes are left.
  void ScpChrSetMeshVisible(Thread* thread);
  // (chr id, node) -> 1 when the chara's model has the node, else 0.
  void ScpChrHasNode(Thread* thread);
  // (chr id, node, out x, y, z): the node's turn in its parent's space, in degrees.
  void ScpChrGetNodeRot(Thread* thread);
  // (chr id, node, time, easing): the node's position eases back to the model's (at once for a
  // time of 0 or less; easing -1 keeps the running one); its turn and scale stay.
  void ScpChrResetNodePos(Thread* thread);
};

// A clip or asset name from a script that would leave the data folders (the name).
inline constexpr char kMessageDataPathRefused[] = "script: the data path %s leaves the data folders; refused";
// A release of a clip name the chara does not register (chr id, name).
inline constexpr char kMessageClipNotRegistered[] = "script: chara %d registers no clip %s";
// A frame wait on a frame the slot's clip never reaches (display name, chr id).
inline constexpr char kMessageCharaUnreachableFrame[] = "到達不能なフレーム数が指定されています(%s, chrid=%d)";
// The loaded guard's script error (display name, chr id).
inline constexpr char kMessageCharaNotLoaded[] = "ロードされていないキャラを操作しようとしてます(%s, chrid=%d)";
inline constexpr char kMessageClipOtherAsset[] =
    "同名のアニメクリップに異なるアセットを上書きしようとしています(chrid = %d, name = %s)";
inline constexpr char kMessageIKNotFound[] = "キャラのIKが見つかりません(chrid = %d, name = %s)";
inline constexpr char kMessageIKNodeNotFound[] = "IKアタッチノードが見つかりません(%s)";
inline constexpr char kMessageAttachLoadFailed[] = "アタッチ品のロードに失敗(%s)";
inline constexpr char kMessageAttachPlayFailed[] = "アニメクリップの再生に失敗(%s)(chrid=%d, attach_id=%d)";
inline constexpr char kMessageAttachFailed[] = "アタッチに失敗(chrid = %d, id = %d, node = %s, locator = %s)";
inline constexpr char kMessageJointCreateFailed[] = "ジョイントコントローラを生成できませんでした(chrid = %d, node = %s)";
inline constexpr char kMessageJointNotFound[] = "ジョイントコントローラが見つかりません(chrid = %d, node = %s)";
inline constexpr char kMessageSwingBoneNotFound[] = "キャラの揺れ骨が見つかりません(chrid = %d, name = %s)";
inline constexpr char kMessageSwingColliderNotFound[] = "キャラの揺れ骨コライダーが見つかりません(chrid = %d, name = %s)";
inline constexpr char kMessageAttachSwingBoneNotFound[] =
    "キャラのアタッチ品の揺れ骨が見つかりません(chrid = %d, obj = %d, name = %s)";
// ScpChrMoveOnPath finds no path of the name (the name).
inline constexpr char kMessagePathNotFound[] = "移動パスが発見できません(name = %s)";
inline constexpr char kMessageClipLoadScriptError[] = "アニメクリップのロードに失敗(chrid = %d, name = %s, filename = %s)";

}  // namespace tenvo::script
