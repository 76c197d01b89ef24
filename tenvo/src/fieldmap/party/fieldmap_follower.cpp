/*
 * Steers a party member who walks behind the leader, climbs ladders after him, fights in the field
 * and stands by for turn battles. Update first lets CheckInterrupts request state changes for
 * weapons, ladders, warps, damage and death, then runs the AI and the current state's function.
 * The action mode says which kind of play is on, and the state has to suit it, so SetChara,
 * ChangeActionMode and OnTurnBattleEnd set the two together where they can. OnStateChanged clears
 * up what the state being left had begun, such as routes and roll offsets. The chara may be null,
 * and the battle object with its list of hits belongs to the chara.
 */
#include "fieldmap/party/fieldmap_follower.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// The event manager's kind while an event runs.
constexpr uint32_t kEventKindRunning = 2;
// Scenario flags under which an armed follower puts its weapon away.
constexpr uint32_t kFlagWeaponsAwayA = 4;
constexpr uint32_t kFlagWeaponsAwayB = 6;
// Status-row flag: the chara takes no part in fights.
constexpr uint32_t kStatusNoFight = 0x8000;
// Party-entry flag of a member that keeps closer to the leader.
constexpr uint32_t kEntryFollowsCloser = 0x400;
// The battle manager's flag that keeps the non-fighters where the battle left them.
constexpr uint32_t kBattleFlagKeepPlaces = 0x8;
// Turn-battle results that leave the party armed, and the one that puts the weapons away.
constexpr int32_t kResultArmedFirst = 3;
constexpr int32_t kResultArmedLast = 5;
constexpr int32_t kResultDisarm = 1;
// The camera's fade distance while following, during the leader's combination attack, and the
// chara's default.
constexpr float kFadeFollowing = 2.0f;
constexpr float kFadeCombiAttack = 6.0f;
constexpr float kFadeDefault = -1.0f;
// Height gap to the leader that counts as a ladder taken, without the leader on it.
constexpr float kLadderHeightGap = 0.5f;
// The move speed without a destination, and its range by distance.
constexpr float kDefaultMoveSpeed = 5.0f;
constexpr float kNearSpeed = 2.5f;
constexpr float kSpeedRise = 3.5f;
constexpr float kNearDistance = 0.1f;
constexpr float kFarDistance = 6.0f;
constexpr float kDisarmBlend = 0.3f;
// The blend of the wait Ani that takes over when a state change stops the move.

constexpr char kAniAttachWeapon[] = "AniAttachWeapon";
constexpr char kAniAttachWeaponDisarm[] = "AniAttachWeaponDisarm";
constexpr char kAniDetachWeapon[] = "AniDetachWeapon";
// The attach-object id of a weapon carried on the back.
constexpr int32_t kCarriedWeaponAttachId = 10;
// The status row's reach that maps to a size factor of 0 and of 1.
constexpr float kSizeReachMin = 3.0f;
constexpr float kSizeReachMax = 11.0f;

bool FollowerTurnBattleRuns() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

bool EventRuns() { return eventlink::CurrentKind() == kEventKindRunning; }

bool IsOneOf(int32_t state, std::initializer_list<int32_t> states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// The chara's flags in the current party list; 0 when it is not a member.
uint32_t PartyEntryFlags(const chara::Actor* chara) {
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  // The -1 also covers a missing party or chara, so all of these end in flags of 0.
  const int32_t at = party != nullptr && chara != nullptr ? party->Find(static_cast<int32_t>(chara->chrId)) : -1;
  return at >= 0 ? party->entries[at].flags : 0;
}

}  // namespace

void Follower::WorkMoveFollower::Reset() {
  // The base goes first, so the follower's own values below stand whatever the base writes.
  WorkMove::Reset();
  approachScale = 0.55f;
  rollYawOffset = 0.0f;
  rollStarted = 0;
  attackedSinceStep = 0;
  dodgePlanned = 0;
  sideStepTickA = 0;
  sideStepTickB = 0;
  backStepTick = 0;
  followTarget = vmath::Vector3(0.0f, 0.0f, 0.0f);
  routeFailCount = 0;
  regroupSpeed = 0.0f;
}

void Follower::WorkAttackFollower::Reset() {
  attackInterval = 0.0f;
  rangeScale = 0.7f;
  comboOpen = 0;
  attackHit = 1;
  chainedOnce = 0;
  attackPause = 0.0f;
  lastAttackTick = 0;
}

Follower::Follower(uint32_t index) : partyIndex(index) {
  isMonster = false;
  stateMachine.user = this;
  // Called with the old and the new state, which lets the clean-up of a state sit in one place
  // instead of at each exit.
  stateMachine.onEnter = &Follower::OnStateChanged;
  // State 11 is unused and runs nothing.
  stateMachine.states[kStateIdle] = &Follower::StateIdle;
  stateMachine.states[kStateTurnToLeader] = &Follower::StateTurnToLeader;
  stateMachine.states[kStateFollow] = &Follower::StateFollow;
  stateMachine.states[kStateStepBack] = &Follower::StateStepBack;
  stateMachine.states[kStateSettle] = &Follower::StateSettle;
  stateMachine.states[kStateNone] = &Follower::StateNone;
  stateMachine.states[kStateLadderApproach] = &Follower::StateLadderApproach;
  stateMachine.states[kStateLadderUpStart] = &Follower::StateLadderUpStart;
  stateMachine.states[kStateLadderUpEnd] = &Follower::StateLadderUpEnd;
  stateMachine.states[kStateLadderDownStart] = &Follower::StateLadderDownStart;
  stateMachine.states[kStateLadderDownEnd] = &Follower::StateLadderDownEnd;
  stateMachine.states[kStateLadderWait] = &Follower::StateLadderWait;
  stateMachine.states[kStateLadderUp] = &Follower::StateLadderUp;
  stateMachine.states[kStateLadderDown] = &Follower::StateLadderDown;
  stateMachine.states[kStateArmed] = &Follower::StateArmed;
  stateMachine.states[kStateBattleWait] = &Follower::StateBattleWait;
  stateMachine.states[kStateBattleRegroup] = &Follower::StateBattleRegroup;
  stateMachine.states[kStateBattleChase] = &Follower::StateBattleChase;
  stateMachine.states[kStateFieldAttack] = &Follower::StateFieldAttack;
  stateMachine.states[kStateCounterAttack] = &Follower::StateCounterAttack;
  stateMachine.states[kStateBattleStep] = &Follower::StateBattleStep;
  stateMachine.states[kStateBattleUnstick] = &Follower::StateBattleUnstick;
  stateMachine.states[kStateBackRoll] = &Follower::StateBackRoll;
  stateMachine.states[kStateCombiStandby] = &Follower::StateCombiStandby;
  stateMachine.states[kStateCombiAttack] = &Follower::StateCombiAttack;
  stateMachine.states[kStateDisarm] = &Follower::StateDisarm;
  stateMachine.states[kStateDamage] = &Follower::StateDamage;
  stateMachine.states[kStateTurnBattle] = &Follower::StateTurnBattle;
  stateMachine.states[kStateDead] = &Follower::StateDead;
  for (StateMachine::Entry& entry : stateMachine.stack) entry = StateMachine::Entry{0, 0, 0};
}

// Gives back route requests still held, which would otherwise stay taken in the navi manager after
// the follower is gone.
Follower::~Follower() { CancelRoute(); }

bool Follower::IsOnLadder() const {
  const int32_t state = stateMachine.GetCurrentState();
  // Relies on the climbing states being numbered in one run, with the unused number cut out. A new
  // state placed inside that run would count as climbing and hold back ChangeActionMode.
  return state >= kStateLadderUpStart && state <= kStateLadderDown && state != kStateUnused;
}

void Follower::Disarm(bool shortAnimation) {
  // Set before the weapon test, so an unarmed follower changes to field mode too. The state is
  // left as it is; only the mode and the animation change here.
  actionMode = kActionField;
  if (!IsArmed()) return;
  // Falls back to the full animation when the chara has no short one.
  const char* name = shortAnimation && chara->HasAniFunction(kAniBtlDisarmShort) ? kAniBtlDisarmShort : kAniBtlDisarm;
  chara->PlayAni(chara::Actor::ANI_THREAD_0, name, kDisarmBlend, 1.0f, 0);
}

bool Follower::IsArmed() const { return chara != nullptr && chara->IsArmed(); }

// Speed rises evenly with distance: 2.5 at 0.1 or nearer, 4.25 at 3.05, and 6.0 from 6 units on.
float Follower::GetMoveSpeed(const vmath::Vector3* destination) const {
  if (destination == nullptr || chara == nullptr) return kDefaultMoveSpeed;
  const float d = vmath::Length(*destination - chara->GetTransform()->position);
  // Standing exactly on the destination gives the default 5.0, not the 2.5 of the near end.
  if (d == 0.0f) return kDefaultMoveSpeed;
  const float clamped = std::clamp(d, kNearDistance, kFarDistance);
  return kNearSpeed + kSpeedRise * (clamped - kNearDistance) / (kFarDistance - kNearDistance);
}

bool Follower::CancelRoute() {
  AiChara::CancelRoute();
  // The regroup request is separate from the route the base class cancels. It is forgotten even
  // when the navi manager is gone, so a second call, such as the destructor's, does not release it
  // twice.
  if (regroupRequest != kNoRequest) {
    Manager* field = Manager::GetInstance();
    if (field != nullptr && field->naviManager != nullptr) {
      field->naviManager->ReleaseWork(static_cast<uint32_t>(regroupRequest));
    }
    regroupRequest = kNoRequest;
  }
  return true;
}

bool Follower::ComputeIsFighter() const {
  if (chara == nullptr) return false;
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  // Only members of the current party can be fighters. A member without a status row counts as
  // one, because the flag that rules fighting out lives in that row.
  if (party == nullptr || !party->Contains(static_cast<int32_t>(chara->chrId))) return false;
  const datatable::StatusParam* row = chara->statusParam;
  return row == nullptr || (row->letters & kStatusNoFight) == 0;
}

void Follower::StopDisarmAni() {
  if (chara != nullptr) chara->StopAni(chara::Actor::ANI_THREAD_1, kAniBtlDisarm);
}

void Follower::SetChara(chara::Actor* newChara) {
  chara = newChara;
  if (newChara == nullptr) {
    ResetState();
    return;
  }
  // Has to come before the branches below, which choose weapon, mode and state by it.
  isFighter = ComputeIsFighter();
  // Long-reach charas chain fewer blows and keep further off their target.
  const float reach = newChara->statusParam != nullptr ? newChara->statusParam->attackReach : 0.0f;
  // Maps a reach of 3 to 0, 7 to 0.5 and 11 to 1. The clamp keeps the factor in that range, so a
  // missing row, with reach 0, also gives 0.
  sizeFactor = (std::clamp(reach, kSizeReachMin, kSizeReachMax) - kSizeReachMin) / (kSizeReachMax - kSizeReachMin);
  newChara->following = 0;
  StopDisarmAni();
  // Returns early: the action mode, the weapon and the collision flags stay as they are during the
  // battle.
  if (FollowerTurnBattleRuns()) {
    RestartState(kStateTurnBattle);
    return;
  }
  const bool armed = IsArmed();
  // The state is not restarted here, so the walk goes on; the following mark cleared above must
  // therefore be set again by hand.
  if (stateMachine.GetCurrentState() == kStateFollow) {
    // A chara swapped in mid-walk takes the weapon state of the mode at once and keeps walking.
    chara->following = 1;
    if (armed && isFighter) {
      actionMode = kActionFieldBattle;
      chara->CallAniFunctionSync(kAniAttachWeapon);
    } else {
      actionMode = kActionField;
      const chara::AttachObject* carried = chara->FindAttachObject(kCarriedWeaponAttachId);
      // An attach object may exist without a model. Only one with a model is put in its carried
      // place; otherwise the weapon is detached.
      const bool carriesModel = carried != nullptr && carried->modelInstance != nullptr;
      chara->CallAniFunctionSync(carriesModel ? kAniAttachWeaponDisarm : kAniDetachWeapon);
    }
  } else if (armed && isFighter) {
    actionMode = kActionFieldBattle;
    // No blend and a forced restart, so the new chara does not fade in from an earlier pose.
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlWait, 0.0f, 1.0f, chara::AniFlag::kRestart);
    RestartState(kStateBattleWait);
  } else {
    actionMode = kActionField;
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniWait, 0.0f, 1.0f, chara::AniFlag::kRestart);
    RestartState(kStateIdle);
  }
  chara->SetCharaFlags(chara->charaFlags & ~(chara::CharaFlags::kNoCollision | chara::CharaFlags::kNoGround));
}

void Follower::ResetState() {
  // Without a chara IsArmed() is false, so an emptied slot ends up idle.
  RestartState(IsArmed() ? kStateBattleWait : kStateIdle);
  RemoveTargetReferences(nullptr);
}

void Follower::ChangeActionMode(int32_t mode) {
  // Asking for the present mode changes nothing, so repeated calls do not restart the state.
  if (mode == actionMode) return;
  actionMode = mode;
  // Tested before the ladder, so a turn battle takes over even from a climbing follower.
  if (mode == kActionTurnBattle) {
    RestartState(kStateTurnBattle);
    return;
  }
  // A climbing follower keeps its ladder; the new mode takes over when it steps off.
  if (IsOnLadder()) return;
  if (mode == kActionFieldBattle) {
    // During an event the mode is stored but the state is kept.
    if (!EventRuns()) RestartState(kStateBattleWait);
  } else if (mode == kActionField && isFighter) {
    RestartState(kStateDisarm);
  }
}

void Follower::Update(float dt) {
  // Outside turn battles time is scaled by the chara's own factors: with 0.5 and 1.0, a dt of 0.04
  // becomes 0.02 for the interrupts, the AI and the state alike. In a turn battle dt stays
  // unscaled and no interrupt is looked for.
  if (actionMode != kActionTurnBattle) {
    if (chara != nullptr) dt *= chara->GetTimeFactor() * chara->GetTimeScale();
    CheckInterrupts(dt);
  }
  UpdateAi(dt);
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  // The frame's hits are answered once, as the leader's are.
  if (chara != nullptr && chara->battleObject != nullptr) chara->battleObject->receivedHitCount = 0;
}

// Worked out afresh on each call, so the distance falls back to the default by itself once its
// reason has passed. The caller must have a chara.
void Follower::UpdateFadeDistance(int32_t state) {
  const Manager* field = Manager::GetInstance();
  float distance = kFadeDefault;
  if (field != nullptr) {
    const Player& leader = field->player;
    const int32_t leaderState = leader.states.GetCurrentState();
    const bool combiAttack = leaderState == Player::kStateCombiAttack || leaderState == Player::kStateCombiAttackFollow;
    // The leader's partner and followers in a combination state of their own are exempt from the
    // wide fade.
    if (combiAttack && chara != leader.combiPartnerChara && state != kStateCombiStandby &&
        state != kStateCombiAttack) {
      distance = kFadeCombiAttack;
    } else if ((state == kStateFollow || state == kStateBattleChase) &&
               (PartyEntryFlags(chara) & kEntryFollowsCloser) == 0) {
      distance = kFadeFollowing;
    }
  }
  chara->nearFadeRadius = distance;
}

void Follower::CheckInterrupts(float dt) {
  if (actionMode == kActionTurnBattle || chara == nullptr) return;
  const int32_t entryState = stateMachine.GetCurrentState();
  if (entryState == kStateDead) return;
  UpdateFadeDistance(entryState);

  // The animation test keeps the disarm from being asked for again while it plays. The mode is
  // written directly because ChangeActionMode would pass over the disarm state for a non-fighter.
  if (IsOneOf(stateMachine.GetCurrentState(), {kStateBattleWait, kStateFollow}) &&
      (scenario::GetFlag(kFlagWeaponsAwayA) || scenario::GetFlag(kFlagWeaponsAwayB)) && IsArmed() &&
      !chara->IsAniRunning(chara::Actor::ANI_THREAD_1, kAniBtlDisarm)) {
    actionMode = kActionField;
    stateMachine.ChangeState(kStateDisarm);
  }
  if (IsOneOf(stateMachine.GetCurrentState(), {kStateFollow, kStateNone, kStateLadderApproach, kStateBattleChase})) {
    followTime += dt;
  }
  // This copy is used by the tests below even after a change is requested. A chase without a
  // target therefore asks for the wait and still looks for a new target in the same frame.
  const int32_t state = stateMachine.GetCurrentState();
  // A chase that lost its target goes back to the wait.
  if (state == kStateBattleChase && target == nullptr) stateMachine.ChangeState(kStateBattleWait);
  if (state == kStateBattleWait || state == kStateBattleChase) SelectTarget(kSelectKeep);

  battle::Object* entity = chara->battleObject;
  // Field recovery pauses while a turn battle runs.
  if (!FollowerTurnBattleRuns() && entity != nullptr) entity->UpdateFieldRecovery(dt);

  if (IsOneOf(state, {kStateIdle, kStateFollow, kStateBattleWait, kStateBattleChase, kStateBattleUnstick})) {
    CheckLadderFollow();
    // An idle follower may take a ladder but is not warped, however far the leader is.
    if (state != kStateIdle) {
      const Manager* field = Manager::GetInstance();
      const chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
      const bool far = leader != nullptr && chara->GetSurfaceDistance(*leader) >= kWarpDistance;
      // Being blocked counts only when walking in field mode; the distance test applies in the
      // fighting states as well.
      const bool stuck = actionMode == kActionField && stateMachine.GetCurrentState() == kStateFollow &&
                         blockedTime > kWarpBlockedTime;
      if (far || stuck) WarpToLeader(kWarpFadeIn);
    }
  }

  if (entity != nullptr) {
    // Runs before the death test, so that for a fatal blow the request for the dead state comes
    // after the one for damage.
    CheckDamage();
    // A death already requested counts too, so it is not asked for a second time.
    if (stateMachine.GetCurrentState() != kStateDead && stateMachine.GetRequestedState() != kStateDead &&
        entity->IsDead()) {
      stateMachine.ChangeState(kStateDead);
    }
  }
}

bool Follower::CheckDamage() {
  battle::Object* entity = chara != nullptr ? chara->battleObject : nullptr;
  if (entity == nullptr) return false;
  const bool fieldHit = (entity->stateFlags & battle::Object::kStateFieldAttackHit) != 0;
  // Cleared before any early return below, so a field hit that cannot be answered now does not
  // cause a reaction later.
  entity->stateFlags &= ~battle::Object::kStateFieldAttackHit;
  const int32_t current = stateMachine.GetCurrentState();
  const int32_t requested = stateMachine.GetRequestedState();
  // Looks at the requested state as well, so a hit that arrives during a change is judged by both
  // ends of it.
  auto either = [current, requested](std::initializer_list<int32_t> states) {
    return IsOneOf(current, states) || IsOneOf(requested, states);
  };
  // An attacking follower is interrupted only by a hit that set the field-attack mark; in the
  // listed calmer states any attack hit will do.
  const bool reacts = either({kStateIdle, kStateTurnToLeader, kStateFollow, kStateBattleWait, kStateBattleRegroup,
                              kStateBattleChase, kStateBattleStep, kStateBattleUnstick}) ||
                      (fieldHit && either({kStateFieldAttack, kStateCounterAttack}));
  if (!reacts || !isFighter || ladder != nullptr) return false;
  // Bounded by the array as well as the count, so a larger count reads nothing past the end. The
  // first attack found is enough, and hits of other kinds are passed over.
  for (uint32_t i = 0; i < entity->receivedHitCount && i < battle::Object::kMaxReceivedHits; ++i) {
    if (entity->receivedHits[i].kind == battle::Object::kHitAttack) {
      stateMachine.ChangeState(kStateDamage);
      return true;
    }
  }
  return false;
}

CharaInterface* Follower::GetMemberAhead() const {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return nullptr;
  // Starts at 1 because the first follower has only the leader ahead. followers[2] gets
  // followers[1], but if that slot is null it gets the leader, not followers[0].
  for (uint32_t i = 1; i < field->followerCount && i < Manager::kMaxFollowers; ++i) {
    if (field->followers[i] == this && field->followers[i - 1] != nullptr) return field->followers[i - 1];
  }
  return &field->player;
}

// Passes a ladder down the line: each follower takes it from the member directly ahead. The result
// says that a ladder is being taken, even when no ladder could be copied.
bool Follower::CheckLadderFollow() {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  const Player& leader = field->player;
  CharaInterface* ahead = GetMemberAhead();
  bool taking = false;
  if (ahead != &leader) {
    // The cast holds because GetMemberAhead returns either the leader, ruled out just above, or an
    // entry of the follower list.
    const auto* follower = static_cast<const Follower*>(ahead);
    taking = IsOneOf(follower->GetCurrentState(), {kStateNone, kStateLadderApproach}) ||
             IsOneOf(follower->GetRequestedState(), {kStateNone, kStateLadderApproach}) || leader.IsOnLadder();
  } else {
    taking = leader.GetLadderState() == Player::kLadderStillBound || leader.IsOnLadder();
  }
  const EventBox* leaderLadder = leader.GetLadder();
  // Such a ladder is not followed: any ladder held is dropped, and the caller is told that none is
  // being taken.
  if (leaderLadder != nullptr && (leaderLadder->flag & EventBox::kFlagLadderLeadsAway) != 0) {
    ladder = nullptr;
    return false;
  }
  bool heightGap = false;
  if (chara != nullptr && leader.chara != nullptr) {
    const float dy = leader.chara->GetTransform()->position.y - chara->GetTransform()->position.y;
    heightGap = std::fabs(dy) >= kLadderHeightGap;
  }
  // With the leader off the ladder, height decides: leader at 3.0 and follower at 2.4 differ by
  // 0.6, so the climb begins; at 2.7 the gap of 0.3 is too small. The gap counts upward and
  // downward alike.
  if (taking && (leader.IsOnLadder() || heightGap)) {
    ladder = ahead->GetLadder();
    // StateFollow walks it to the ladder and hands it over to the climb.
    if (ladder != nullptr) stateMachine.ChangeState(kStateFollow);
  } else {
    // Clearing matters beyond climbing, because CheckDamage ignores hits while a ladder is set.
    ladder = nullptr;
  }
  return taking;
}

void Follower::OnStateChanged(Follower* self, int32_t oldState, int32_t newState) {
  chara::Actor* chara = self->chara;
  if (chara == nullptr) return;
  // A route belongs to the state that asked for it. Dropping it on a change keeps its result from
  // steering the next state, and the move already under way is stopped with it.
  if (self->workMove.routeRequest != kNoRequest || self->regroupRequest != kNoRequest) {
    self->CancelRoute();
    if (chara->moveController != nullptr) chara->moveController->Stop(kStopBlend);
  }
  // The turn battle places the chara itself: nothing of the field's move may go on.
  if (newState == kStateTurnBattle && chara->moveController != nullptr) chara->moveController->Stop(kStopBlend);
  if (oldState == kStateFollow) {
    // Only leaving the follow state clears the mark here, so other changes do not touch it.
    chara->following = 0;
    self->StopRouteMove();
  }
  if (oldState == kStateBackRoll) {
    // Left in place, the roll's yaw offset and planned dodge would carry over into later states.
    self->workMove.rollYawOffset = 0.0f;
    self->workMove.dodgePlanned = 0;
  } else if (oldState == kStateBattleStep) {
    self->workMove.standRadius = 0.0f;
    self->workMove.standDirMask = 0;
  }
}

void Follower::OnTurnBattleEnd(int32_t result) {
  if (chara != nullptr) chara->UpdateColliderPriority();
  // Results 3, 4 and 5 return to the armed wait and 1 puts the weapon away. Others, such as 2,
  // change neither mode nor state.
  if (result >= kResultArmedFirst && result <= kResultArmedLast) {
    actionMode = kActionFieldBattle;
    RestartState(kStateBattleWait);
  } else if (result == kResultDisarm) {
    actionMode = kActionField;
    RestartState(kStateDisarm);
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  // Without a battle manager the places are not kept, so the warp below goes ahead.
  const bool keepPlaces = battles != nullptr && (battles->flags & kBattleFlagKeepPlaces) != 0;
  if (chara != nullptr && !keepPlaces && !isFighter) {
    // Makes the non-fighter active, visible and solid again before it is moved to the leader.
    chara->SetCharaFlags(chara->charaFlags &
                         ~(chara::CharaFlags::kDisabled | chara::CharaFlags::kNoDraw | chara::CharaFlags::kNoCollision));
    WarpToLeader(kWarpFadeIn);
  }
  RemoveTargetReferences(nullptr);
}

// Does nothing by itself, but CheckLadderFollow reads this state in the member ahead as a ladder
// being taken.
void Follower::StateNone(Follower*, float) {}

}  // namespace tenvo::fieldmap
