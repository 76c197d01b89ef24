// The field controller of the party leader: each field frame it turns the player's input into a
// move vector and action flags and drives the leader chara through a 41-state machine. It also
// keeps the leader's last position for the party, the camera and the save data.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class DAGNode;
}  // namespace vrx

namespace tenvo {
struct UpdateContext;
}
namespace tenvo::datatable {
struct TBoxParam;
}

namespace tenvo::datatable {
struct SkillParam;
}

namespace tenvo::fieldmap {

class LookPoint;
class Manager;
class ObjectActor;

class Player : public CharaInterface {
 public:
  static constexpr int kStateCount = 41;
  // The states the lifecycle operations and the other controllers name.
  enum State : int32_t {
    kStateWait = 0,
    kStateRun = 1,
    kStateDash = 2,
    kStateStopRun = 3,
    kStateBtlArmed = 4,
    kStateBtlWait = 5,
    kStateBtlWalk = 6,
    kStateBtlRun = 7,
    kStateBtlDash = 8,
    kStateBtlStopRun = 9,
    kStateFieldAttack = 10,
    kStateChargeAttack = 11,
    kStateRolling = 12,
    kStateBackRolling = 13,
    // The combination attack with a follower and its follow-through.
    kStateCombiAttack = 14,
    kStateCombiAttackFollow = 15,
    kStateDamage = 16,
    kStateFieldKnockDown = 17,
    kStateKnockBack = 18,
    kStateKnockBackEnd = 19,
    kStateLadderUpStart = 20,
    kStateLadderUpEnd = 21,
    kStateLadderDownStart = 22,
    kStateLadderDownEnd = 23,
    kStateLadderIdle = 24,
    kStateLadderUp = 25,
    kStateLadderDown = 26,
    kStateLadderFall = 27,
    kStateLadderDrop = 28,
    kStateLadderEvent = 29,
    kStateFall = 30,
    kStateLand = 31,
    kStateDisarm = 32,
    kStateDisarmShort = 33,
    kStateDead = 34,
    kStateDeadWait = 35,
    kStateBattleIdle = 36,
    kStateBattleWait = 37,
    kStateBattleWalk = 38,
    kStateBattleDash = 39,
    kStateBattleTurn = 40,
  };
  // Values of `mode`.
  static constexpr int32_t kModeField = 0;
  static constexpr int32_t kModeArmed = 1;
  static constexpr int32_t kModeTurnBattle = 2;
  // `ladderState` while the leader falls or drops from its ladder and is still bound to it.
  static constexpr int32_t kLadderStillBound = 3;
  static constexpr int32_t kAllInput = 0xFFFF;
  // The field map manager's forced-position id when it has none.
  static constexpr uint32_t kNoForcedPosition = 0xFFFF;

  using StateMachine = vrx::StateMachine<Player, kStateCount, float>;

  // No chara; the state functions and the on-change callback installed, no state running.
  Player();
  ~Player() override = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- The controller interface ----
  chara::Actor* GetChara() override { return chara; }
  const chara::Actor* GetChara() const override { return chara; }
  bool IsOnLadder() const override { return onLadder; }
  // The ladder while the leader climbs or is still bound to it.
  EventBox* GetLadder() const override;
  int32_t GetLadderState() const override { return ladderState; }
  // The argument is not used: the chara's own short disarm is chosen when it has one.
  void Disarm(bool shortAnimation) override;
  bool IsArmed() const override;

  // ---- Lifecycle ----
  // The field frame for the leader.
  void Update(const UpdateContext& context);
  // Back to idle: the input and every target cleared, the machine restarted in the armed idle
  // (armed leader or scenario flag 32) or the field idle.
  void ResetState();
  void SetControlEnabled(bool enabled);
  // Also false under the input lock, and during a turn battle unless the leader's command input is
  // open.
  bool IsControlEnabled() const;
  // Binds the controller to a new leader, or rebinds it to the same one.
  void SetChara(chara::Actor* newChara);
  void UpdateLastPosition(bool resetDelta);
  // Forgets every reference to an actor that is going away.
  void RemoveActorReferences(const chara::Actor* actor);
  // The battle owns the leader.
  void EnterBattleIdle() { states.ChangeState(kStateBattleIdle); }
  // Ends a weapon-away animation the leader still plays.
  void StopDisarmAnimation();
  // Drops to the bottom of the machine and enters `state` afresh, even when it is the current one.
  void RestartState(int32_t state) { states.Reset(state); }

  // ---- Input of this frame ----
  vmath::Vector3 moveInput{0.0f, 0.0f, 0.0f};
  bool hasMoveInput = false;
  bool decidePressed = false;
  bool fieldAttackPressed = false;
  bool hardAttackPressed = false;
  bool fieldAttackReleased = false;
  bool actionPressed = false;
  bool shopPressed = false;
  bool mapMenuPressed = false;
  float fieldAttackHoldTime = 0.0f;
  float lastFieldAttackHoldTime = 0.0f;
  bool avoidPressed = false;
  bool contactLineHeld = false;
  bool cancelPressed = false;
  bool encountPressed = false;
  bool mainMenuPressed = false;
  bool logMenuPressed = false;
  bool leaderChangePressed = false;
  bool combiAttackPressed = false;
  bool noteShortcutHeld = false;
  bool helpPressed = false;
  bool artsPressed = false;
  bool itemPressed = false;
  // Inputs pressed in an attack's or roll's buffer window (1 field attack, 2 avoid, 4 hard attack,
  // 8 combination attack).
  int32_t bufferedInput = 0;
  int32_t mode = kModeField;

  // ---- Charas and objects (none owned) ----
  chara::Actor* chara = nullptr;
  chara::Actor* talkTarget = nullptr;
  chara::Actor* reactionChara = nullptr;
  chara::Actor* combiPartnerChara = nullptr;
  LookPoint* lookPoint = nullptr;
  // The look point the player examined last (not owned; it may be gone since) and how many times
  // the player has examined one, for whoever follows what the player does.
  const LookPoint* lastExamined = nullptr;
  uint32_t examineCount = 0;
  // The treasure box the last treasure-box interaction found.
  ObjectActor* openedTreasureBox = nullptr;
  EventBox* ladder = nullptr;
  // 0 none or climbing, 1 climbing off at the top, 2 stepping off at the bottom, 3 still bound.
  int32_t ladderState = 0;
  // 1 entered upward, -1 downward, 0 none.
  int32_t ladderDirection = 0;
  chara::Actor* attackTarget = nullptr;
  // The chr id the lock-on remembers across a turn battle, kNoLockOn for none.
  static constexpr uint32_t kNoLockOn = 0xFFFF;
  uint32_t lockOnChrId = kNoLockOn;
  chara::Actor* homingTarget = nullptr;
  chara::Actor* attackTargetAtStart = nullptr;
  ObjectActor* attackObjectTarget = nullptr;
  vrx::DAGNode* attackObjectPart = nullptr;
  // The chara whose field attack landed last.
  chara::Actor* fieldHitChara = nullptr;
  // The monster whose contact is pending this frame, and whether it came with the hit flag.
  chara::Actor* contactTarget = nullptr;
  bool contactByHit = false;

  // ---- Motion ----
  // The leader's displacement since the previous UpdateLastPosition.
  vmath::Vector3 moveDelta{0.0f, 0.0f, 0.0f};
  // Units per second.
  vrx::Tween<float> speed;
  StateMachine states;
  vmath::Vector3 lastPosition{0.0f, 0.0f, 0.0f};
  // Radians in [0, 2pi).
  float lastYaw = 0.0f;
  vmath::Vector3 homingPoint{0.0f, 0.0f, 0.0f};
  float combiYaw = 0.0f;
  float idleTime = 0.0f;
  float runTime = 0.0f;
  float currentSpeed = 0.0f;
  float lean = 0.0f;
  float dashScale = 1.0f;
  float justAvoidWindow = 0.0f;
  float avoidWindow = 0.0f;
  float justAvoidAfterTime = 0.0f;
  // While above 0 a field hit does not start the hit reaction, unless the hit insists.
  float staggerTime = 0.0f;
  // While above 0 field hits do not apply to the leader at all (SetProtectionTime).
  float protectionTime = 0.0f;
  float dashIdleTime = 0.0f;
  float attackHomeCheckTime = 0.0f;
  // Categories of input the current state accepts (kAllInput all, 0 none).
  int32_t inputMask = kAllInput;
  int32_t inputBufferWindow = 0;
  // Inputs that chain into the next attack at once (1 field attack, 4 charge attack).
  int32_t chainWindow = 0;
  float supportValue = 0.0f;
  float encountCooldown = 0.0f;
  float walkSpeed = 0.0f;
  bool controlEnabled = false;
  bool dash = false;
  bool onLadder = false;
  // A contact battle start was accepted; further contacts wait.
  bool contactStarted = false;
  float homingMaxAngle = 0.0f;
  float homingTurnRate = 0.0f;
  float homingFixedAngle = 0.0f;
  bool useFixedHoming = false;
  bool resetLastPosition = false;
  bool updated = false;
  int32_t attackEffectFlags = 0;
  int32_t fieldStrikeId = 0;
  // While set, holding the note shortcut does not open it; releasing it clears the latch.
  bool noteShortcutLatch = false;
  // Monsters run slowed while set.
  bool slowMotion = false;
  // The mouse's horizontal movement per frame, for target switching.
  struct StickHistory {
    static constexpr int32_t kSize = 10;
    float values[kSize] = {};
    float average = 0.0f;
    int32_t writeIndex = 0;
    int32_t count = 0;
  };
  StickHistory targetStickHistory;

  // ---- Field combat (what the charas' combat hooks and the battle hooks set) ----
  // The guard is up: monster attacks neither count nor force an encounter.
  bool guard = false;
  // The player's field attack reached a chara this frame.
  bool attackLanded = false;
  // A combination attack hit: the monsters' slow-down ends.
  bool fieldAttackHold = false;
  // Set when a turn battle ended on the field.
  bool afterBattle = false;
  // Set while the controller still finishes something of its own with its chara; a turn battle's
  // start lets the chara take its place only once it is clear.
  uint8_t busy = 0;

  // ---- Locomotion (fieldmap_player_locomotion.cpp) ----
  // Categories of HandleFieldInput (its argument).
  static constexpr uint32_t kInputMoveField = 0x20;
  static constexpr uint32_t kInputMoveArmed = 0x40;
  // Bits of `inputMask` the movement start needs (either).
  static constexpr int32_t kMaskMoveA = 0x02;
  static constexpr int32_t kMaskMoveB = 0x08;
  // `moveInput` rescaled to at least 0.7 of unit length; zero stays zero.
  vmath::Vector3 GetScaledMoveInput() const;
  // Eases `lean` toward target x (-side), slowly while it already leans further on that side;
  // the new lean.
  float UpdateLean(float dt, float target, float side);
  // Decides what the input of this frame does for a state that takes the given categories; true
  // when the input was taken up (a state was requested).
  bool HandleFieldInput(uint32_t categories);
  // A new 0.2 s leg of `speed` when the target changes.
  void SetSpeedTarget(float target, int32_t easing);
  // The armed walk's animation for the input against the unit direction to the target (zero:
  // none); *runToward is set when the input, tilted beyond 0.8, heads toward the target (or,
  // without one, anywhere).
  const char* StrafeAnimation(const vmath::Vector3& toTarget, bool* runToward) const;

  // ---- Ladders, falls, hits, death and the battle's states (fieldmap_player_ladder.cpp,
  // fieldmap_player_damage.cpp) ----
  // Requests the hit reaction of a field hit the leader took this frame; true when one was
  // requested.
  bool CheckFieldDamage();
  // The arrival on a map through a ladder: from the map below the leader climbs off the top, from
  // the map above it climbs down.
  void PlaceOnLadderUp(EventBox* box);
  void PlaceOnLadderDown(EventBox* box);
  // Set while the leader climbs down a ladder it arrived on from the map above: the climb neither
  // waits for input nor leads back.
  bool ladderFromAbove = false;
  // The Ani function that puts the leader's weapon away on the field: kept in hand but sheathed in
  // an armed area (unless the member never draws it or scenario flag 55 is set), else detached.
  static const char* WeaponAwayFunction(const chara::Actor* leader);

  // ---- Battle contact (fieldmap_player_contact.cpp) ----
  // Turns this frame's pending contact into a turn-battle start; true when the battle started.
  bool UpdateContactBattle();
  // Where the battle is placed: the leader's position, or where the contact's knock-back ends.
  vmath::Vector3 GetBattleStartPosition() const;
  // Lets the battle ask for the start position (installed with the field map manager).
  static void InstallBattleLink(bool install);

  // Scenario flags 4 and 6: an event runs (fieldmap_player.cpp).
  static bool EventRunning();
  // The key configuration's `action` action: use a ladder or an object.
  static constexpr int32_t kActionUse = 9;

  // ---- Field attacks and avoidance (fieldmap_player_attack.cpp, fieldmap_player_avoid.cpp) ----
  // Bits shared by `inputBufferWindow`, `chainWindow` and `bufferedInput`.
  static constexpr int32_t kBufferedFieldAttack = 0x1;
  static constexpr int32_t kBufferedAvoid = 0x2;
  static constexpr int32_t kBufferedHardAttack = 0x4;
  static constexpr int32_t kBufferedCombiAttack = 0x8;
  // Bits of `attackEffectFlags`: a plain hit landed; the charge gauge, the combination gauge was
  // paid by the current attack.
  static constexpr int32_t kEffectPlainHit = 0x1;
  static constexpr int32_t kEffectChargePaid = 0x2;
  static constexpr int32_t kEffectCombiPaid = 0x4;
  // What a charge attack costs of the charge gauge; the least it needs.
  static constexpr int32_t kChargeAttackCost = 100;
  // Candidates this far apart in height or more are never attack targets.
  static constexpr float kAttackHeightLimit = 10.0f;
  // Without stick input a breakable object is only taken this close to the facing (72 degrees).
  static constexpr float kObjectFacingLimit = 1.2566371f;

  // Steps 4.1, 4.2 and 5.1 of the field input: the combination, field and charge attacks and the
  // roll; true when one started.
  bool HandleAttackInput(uint32_t categories);
  // Whether the pad button of basic action `action` is the one that would talk to the NPC or use
  // the look point in front of the leader.
  bool IsAttackButtonTaken(int32_t action) const;
  // Whether basic action `action` is held down this frame.
  bool IsActionHeld(int32_t action) const;
  // The leader's guard against field hits for `seconds`: its battle object cannot be hit on the
  // field until the time has run out (counted down with the other field timers).
  void SetProtectionTime(float seconds);
  // Counts the guard down, lifting it when the time runs out; EndProtection lifts it at once.
  void UpdateProtection(float dt);
  void EndProtection();
  // A charged attack (`charge`) or a plain field attack; false when it may not start.
  bool StartChargeAttack(bool charge);
  // The strike of a plain field attack: the field attack's effect played ahead of the leader,
  // its particles carrying the field skill that a chara they meet takes (each attack its own id).
  void LaunchFieldStrike();
  // A forward roll with input ahead of the leader, else a back roll; false when it may not start.
  bool StartRolling();
  // The party member the leader's script picks for the combination attack, or null.
  chara::Actor* FindCombiAttackPartner();
  bool StartCombiAttack();
  // The target search; without `force` it waits 0.5 s between searches and rests during attacks.
  void FindAttackTarget(float dt, bool force);
  // Drops targets that are gone and sets the point the attack homes on.
  void RefreshAttackTargets();
  // An attack of the leader landed carrying the skill's effects (null: none); pays the gauges.
  void OnAttackHit(chara::Actor* attacker, const datatable::SkillParam* skill);
  // Counts this frame's avoided hits as just avoids while the window runs.
  void CheckJustAvoid();
  void StartAvoidWindows();
  float GetJustAvoidWindowLength() const;
  // The attack scripts' character commands.
  void SetInputMask(int32_t mask) { inputMask = mask; }
  void SetHomingFixedAngle(float degrees);
  void SetUseFixedHoming(bool use) { useFixedHoming = use; }
  // A negative angle stands for a half turn.
  void SetHomingMaxAngle(float radians);
  void SetHomingTurnRate(float radians);
  void SetInputBufferWindow(int32_t bits);
  // Also tries the buffered inputs at once.
  void SetChainWindow(int32_t bits);

  // ---- Field input, interactions and the target lock (fieldmap_player_input.cpp,
  // fieldmap_player_interact.cpp, fieldmap_player_target.cpp) ----
  // Categories of HandleFieldInput beyond the movement starts.
  static constexpr uint32_t kInputAttack = 0x01;
  static constexpr uint32_t kInputAvoid = 0x02;
  static constexpr uint32_t kInputEncount = 0x04;
  static constexpr uint32_t kInputLeaderChange = 0x08;
  static constexpr uint32_t kInputInteract = 0x10;
  static constexpr uint32_t kInputMenus = 0x80;
  static constexpr uint32_t kInputLadderCancel = 0x100;
  // Bits of `inputMask` the encount needs.
  static constexpr int32_t kMaskEncount = 0x04;
  // The script manager's event thread (its named thread 0): talks, monster boxes and the heal,
  // shop and treasure-box processes run on it.
  static constexpr uint32_t kEventThread = 240;
  // Reads the frame's action flags: the field set (mode 0) or the armed set with the field-attack
  // hold time (mode 1).
  void ReadFieldActions();
  void ReadArmedActions(float dt);
  // The `action` button: climbs onto the ladder in reach, else examines the look point.
  bool UseLadderOrObject();
  // Examines the look point in reach through its handler, its device or its event.
  bool InteractObject();
  // The `shop` button: the NPC in front of the leader, else a shop look point.
  bool OpenShopNearby();
  // Opens the treasure box that holds this row, remembered in openedTreasureBox.
  bool OpenTreasureBox(const datatable::TBoxParam* row);
  // The lock-on toggle, else target switching; then the avoid, encount and invulnerability
  // timers. Part of the field frame with control, outside turn battles, in modes 0 and 1.
  void UpdateTargetLockAndTimers(float dt);
  // Switches the locked target by the switch buttons (pad codes too with `padButtons`), the right
  // stick or a mouse flick.
  void UpdateTargetSwitch(float dt, bool padButtons, bool lockOnOption);
  // How long the right stick (or a flick) has been held to the left and to the right; a switch
  // happens when a hold begins.
  float targetSwitchHoldLeft = 0.0f;
  float targetSwitchHoldRight = 0.0f;
  // Talks, interactions, the battle start and the menus end the dash, except in dash mode 2.
  void EndDashForInteraction();
  // The menus and note keys of the field input; true when a menu opened.
  bool HandleMenuInput(Manager* field);
  // Runs the NPC's talk function, else its second talk function, on the talk thread with the NPC
  // as owner, its marker and the talk guide hidden; false when it has none or it did not start.
  bool StartTalkWith(chara::Actor* npc);
  // The leader stands nearer the top of its ladder than its foot.
  bool NearerLadderTop() const;

 private:
  // The move vector from the stick and the movement keys, relative to the camera, and the idle
  // timer of the toggled dash.
  void UpdateMoveInput(float dt, bool control);
  // The dash action by the player's dash mode.
  void UpdateDashSwitch();
  // The player's dash-mode option (hold without save data).
  static uint8_t DashMode();
  float RunSpeed() const;
  float DashSpeed() const;
  static void StateWait(Player* self, float dt);
  static void StateRun(Player* self, float dt);
  static void StateDash(Player* self, float dt);
  static void StateStopRun(Player* self, float dt);
  static void StateBtlArmed(Player* self, float dt);
  static void StateBtlWait(Player* self, float dt);
  static void StateBtlWalk(Player* self, float dt);
  static void StateBtlRun(Player* self, float dt);
  static void StateBtlDash(Player* self, float dt);
  static void StateBtlStopRun(Player* self, float dt);
  // Field attacks and rolls (fieldmap_player_attack.cpp, fieldmap_player_avoid.cpp).
  struct AttackSearch;
  void ScoreAttackCandidate(AttackSearch& search, chara::Actor* monster, ObjectActor* object);
  float GetAttackReach() const;
  // Stops what the chara is doing on its own before an attack or a roll.
  void StopForAction();
  void HomeAttack(float dt);
  static void StateAttack(Player* self, float dt);
  static void StateCombiAttack(Player* self, float dt);
  static void StateCombiAttackFollow(Player* self, float dt);
  static void StateRoll(Player* self, float dt);

  // Zeroes the move vector, the action flags, the hold times and the buffered input.
  void ClearInput();
  // The leader's "avoid" collider sized by the constant and the support value.
  void UpdateAvoidCollider();
  static void OnStateChanged(Player* self, int32_t oldState, int32_t newState);

  // ---- The states of fieldmap_player_ladder.cpp and fieldmap_player_damage.cpp ----
  static void StateDamage(Player* self, float dt);
  static void StateKnockBack(Player* self, float dt);
  static void StateKnockBackEnd(Player* self, float dt);
  static void StateLadderUpStart(Player* self, float dt);
  static void StateLadderUpEnd(Player* self, float dt);
  static void StateLadderDownStart(Player* self, float dt);
  static void StateLadderDownEnd(Player* self, float dt);
  static void StateLadderIdle(Player* self, float dt);
  static void StateLadderUp(Player* self, float dt);
  static void StateLadderDown(Player* self, float dt);
  static void StateLadderFall(Player* self, float dt);
  static void StateLadderDrop(Player* self, float dt);
  static void StateLadderEvent(Player* self, float dt);
  static void StateFall(Player* self, float dt);
  static void StateLand(Player* self, float dt);
  static void StateDisarm(Player* self, float dt);
  static void StateDisarmShort(Player* self, float dt);
  static void StateDead(Player* self, float dt);
  static void StateDeadWait(Player* self, float dt);
  static void StateBattleIdle(Player* self, float dt);
  static void StateBattleWait(Player* self, float dt);
  static void StateBattleWalk(Player* self, float dt);
  static void StateBattleDash(Player* self, float dt);
  static void StateBattleTurn(Player* self, float dt);
  // What the ladder's ends share: the ladder let go and the climbing flags lifted; the climbs off
  // also stand the leader up once their animation ends, unless input took it elsewhere.
  void LeaveLadder();
  void FinishClimbOff(const char* animation);
};

// Installs (or removes) the field's side of the battle cursor's lock-on (fieldmap_player_target.cpp).
void InstallPlayerLockOnLink(bool install);
// The movement keys as a stick (x right, y toward the camera; each -1, 0 or 1), as the player's
// locomotion reads them (fieldmap_player_locomotion.cpp).
void ReadMoveKeys(float* x, float* y);

inline constexpr char kMessageLeaderIncapacitated[] = "フィールド：操作キャラ(%s)が戦闘不能";
inline constexpr char kMessageJustAvoid[] = "フィールド：ジャスト回避 (%.2f/%.2fs)";

}  // namespace tenvo::fieldmap
