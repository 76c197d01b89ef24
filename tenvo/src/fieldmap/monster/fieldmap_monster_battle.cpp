// Field monster hits and turn battles: flinching, stuns, death and release on the field, the
// hand-over into and out of turn battles, and whether the battle side may aim at the monster.
#include <algorithm>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/monster/fieldmap_monster_marker.h"

namespace tenvo::fieldmap::monster {

namespace {

// Drives the monster through state functions that do their setup when stateObject reports the
// first frame, then poll an animation, a timer or an alpha fade before they call ChangeState.
// Damage and stun lead back to the chase unless forcedState names another state; death leads to
// WaitRelease, where the finished fade sets the disable flag. EnterTurnBattle and LeaveTurnBattle
// work as a pair through joinsTurnBattle, which the first sets and the second reads. These paths
// share the alpha tween, the character flags and the main script thread, so a change to one of
// them has to be followed through the others.
constexpr char kBtlAniStun[] = "AniBtlStun";
constexpr char kBtlAniStunEnd[] = "AniBtlStunEnd";
constexpr char kBtlAniSuicide[] = "AniFieldSuicide";
// The constant row of the shortest and longest stun (whole seconds), and the stun without it.
constexpr uint32_t kBtlStunRow = 79;
constexpr int32_t kBtlDefaultStun = 2;
constexpr float kBtlFadeTime = 0.5f;

// Starts from the alpha reached so far, so a fade that interrupts another one, such as
// LeaveTurnBattle fading in while the fade-out still runs, continues without a jump.
void FadeAlpha(chara::Actor* chara, float to, float duration) {
  vrx::Tween<float>& alpha = chara->colorLayers.alphaTween;
  alpha.Set(alpha.current);
  alpha.Start(to, duration, 0);
}

battle::Status* StatusOf(const chara::Actor* chara) {
  return chara->battleObject != nullptr ? chara->battleObject->GetStatus() : nullptr;
}

bool MainThreadRuns(const chara::Actor* chara) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  const script::Thread* thread = chara->scriptThreads[chara::Actor::THREAD_0];
  return thread != nullptr && link.isRunning != nullptr && link.isRunning(thread);
}

void StopMainThread(chara::Actor* chara) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  if (MainThreadRuns(chara) && link.stop != nullptr) link.stop(chara->scriptThreads[chara::Actor::THREAD_0]);
}

void SuspendMainThread(chara::Actor* chara) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  if (MainThreadRuns(chara) && link.setSuspended != nullptr) {
    link.setSuspended(chara->scriptThreads[chara::Actor::THREAD_0], true);
  }
}

// The stun's length in whole seconds: between the smaller and the larger of the row's values.
int32_t DrawStunLength() {
  int32_t first = kBtlDefaultStun;
  int32_t second = kBtlDefaultStun;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  if (constants != nullptr && !constants->GetValuePair(kBtlStunRow, &first, &second)) {
    // Both go back to the default, whatever the failed read left in them.
    first = second = kBtlDefaultStun;
  }
  const int32_t low = std::min(first, second);
  // Both ends count, hence the + 1, which also keeps the divisor at 1 or more. Values 5 and 3 give
  // low 3 and span 3; a draw of 7 leaves remainder 1, so the stun lasts 4 seconds. The width is
  // taken in 64 bits because the distance between two int32_t values may not fit in 32.
  const int64_t span = static_cast<int64_t>(std::max(first, second)) - low + 1;
  Manager* field = Manager::GetInstance();
  // Without a field manager the draw is 0, which yields the smaller value.
  const uint32_t draw = field != nullptr ? static_cast<uint32_t>(field->random()) : 0;
  return low + static_cast<int32_t>(static_cast<int64_t>(draw % static_cast<uint64_t>(span)));
}

}  // namespace

// ---- Helpers the states share ----

// The monster stops where it stands: the wait animation when it was moving, then the move ends.
void Monster::StopMoving(float blend) {
  chara::MoveController* move = chara->moveController;
  // A standing monster keeps its current animation; the wait pose replaces a real move only.
  if (move == nullptr || !move->IsMoving()) return;
  chara->PlayAni(chara::Actor::ANI_THREAD_0, IsArmed() ? kAniBtlWait : kAniWait, blend, 1.0f, 0);
  move->Cancel();
}

void Monster::StopTurning() {
  if (chara->turnController != nullptr) chara->turnController->StopTurnAni();
}

// A missing thread or script link counts as idle. StateStun then asks for its loop again and
// StateDie moves on, rather than waiting for an animation that cannot be observed.
bool Monster::AniIdle() const {
  const chara::ScriptLink& link = chara::GetScriptLink();
  const script::Thread* thread = chara->scriptThreads[chara::Actor::ANI_THREAD_0];
  return thread == nullptr || link.isRunning == nullptr || !link.isRunning(thread);
}

// ---- Hits ----

void Monster::StateDamage(Monster* self, float) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    self->StopMoving(0.1f);
    self->StopTurning();
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlDamage, 0.2f, 1.0f, 0);
    chara->HideEventMarker();
  }
  // The flinch holds the state until its animation ends, so the monster cannot start to chase in
  // the middle of it.
  if (chara->IsAniRunning(chara::Actor::ANI_THREAD_0, kAniBtlDamage)) return;
  chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlWait, 0.0f, 1.0f, 14);
  self->alerted = true;
  self->ChangeState(self->forcedState != kNoForcedState ? self->forcedState : kStateMoveChase);
}

// Counts stunTime up to the length drawn on entry and restarts the stun animation when its thread
// falls idle. Time is added after the check: with length 2 and dt 0.5 the checks see 0, 0.5, 1.0,
// 1.5 and 2.0, so the fifth call switches to StunEnd.
void Monster::StateStun(Monster* self, float dt) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    self->StopMoving(0.1f);
    self->StopTurning();
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kBtlAniStun, 0.2f, 1.0f, 0);
    self->stunLength = static_cast<float>(DrawStunLength());
    self->stunTime = 0.0f;
    chara->NotifyBattleStun();
    chara->HideEventMarker();
  }
  if (self->stunTime < self->stunLength) {
    if (self->AniIdle()) chara->PlayAni(chara::Actor::ANI_THREAD_0, kBtlAniStun, 0.2f, 1.0f, 0);
  } else {
    self->ChangeState(kStateStunEnd);
  }
  const battle::Object* object = chara->battleObject;
  // While the battle object carries the pause flag the clock stands still but the animation goes
  // on, so the stun outlasts the drawn length.
  if (object == nullptr || (object->flags & kObjectStunPaused) == 0) self->stunTime += dt;
}

void Monster::StateStunEnd(Monster* self, float) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kBtlAniStunEnd, 0.0f, 1.0f, 3);
    // Covers the monster that LeaveTurnBattle sends here without passing through StateStun, too.
    if (chara->battleObject != nullptr) chara->battleObject->EndStun(0);
  }
  if (chara->IsAniRunning(chara::Actor::ANI_THREAD_0, kBtlAniStunEnd)) return;
  self->ChangeState(self->forcedState != kNoForcedState ? self->forcedState : kStateMoveChase);
}

void Monster::StateDie(Monster* self, float) {
  chara::Actor* chara = self->chara;
  if (self->stateObject->IsFirstFrame()) {
    chara->SetCharaFlags(chara->charaFlags | kCharaFlagHidden);
    self->StopMoving(0.1f);
    self->StopTurning();
    const bool suicide = chara->statusParam != nullptr && (chara->statusParam->letters2 & kFieldFlagSuicide) != 0;
    chara->PlayAni(chara::Actor::ANI_THREAD_0, suicide ? kBtlAniSuicide : kAniBtlDead, 0.2f, 1.0f, 0);
    StopMainThread(chara);
    chara->NotifyBattleDead();
    chara->HideEventMarker();
    if (battle::Object* object = chara->battleObject) {
      // Drops belong inside the first-frame block; below it they would be handed out again on each
      // frame the animation lasts.
      object->DropSepith(1, 1, 100, true);
      object->DropItems();
    }
    // Leaves before the idle test, so the death animation requested above is first looked at on
    // the next call.
    return;
  }
  if (self->AniIdle()) self->ChangeState(kStateWaitRelease);
}

void Monster::StateWaitRelease(Monster* self, float) {
  chara::Actor* chara = self->chara;
  vrx::Tween<float>& alpha = chara->colorLayers.alphaTween;
  // A fade already heading for 0 is left alone. A monster sent here by LeaveTurnBattle has just
  // been given a fade toward 1, so its target is above 0 and it is turned round to fade out.
  if (self->stateObject->IsFirstFrame() && chara->loaded && alpha.target > 0.0f) FadeAlpha(chara, 0.0f, kBtlFadeTime);
  if (chara->monsterArea != nullptr) chara->monsterArea->holdRespawn = true;
  if (alpha.IsFinished()) chara->SetCharaFlags(chara->charaFlags | chara::Actor::kCharaFlagDisable);
}

// Waits for the fade-out that EnterTurnBattle began. Nothing here leaves the state;
// LeaveTurnBattle clears the disable flag and picks the next one.
void Monster::StateWaitTurnBattleEnd(Monster* self, float) {
  chara::Actor* chara = self->chara;
  if (chara->colorLayers.alphaTween.IsFinished()) chara->SetCharaFlags(chara->charaFlags | chara::Actor::kCharaFlagDisable);
}

// ---- What the battle side asks ----

bool Monster::IsTargetable() const {
  if (chara == nullptr || !chara->loaded || dying) return false;
  const int32_t state = GetState();
  if (state == kStateDie || state == kStateDead) return false;
  // In WaitRelease the monster remains a target for as long as IsPresent holds; IsActive is
  // stricter and rules that state out altogether.
  if (state == kStateWaitRelease && !IsPresent()) return false;
  return chara->battleObject == nullptr || (chara->battleObject->flags & battle::Object::kFlagNoFieldHits) == 0;
}

bool Monster::IsActive() const { return IsTargetable() && GetState() != kStateWaitRelease; }

// ---- Turn battles ----

void Monster::EnterTurnBattle(bool joins) {
  joinsTurnBattle = joins;
  StopMoving(0.3f);
  if (isLooking) {
    if (chara->lookIK != nullptr) chara->lookIK->Reset(0.3f);
    isLooking = false;
  }
  CancelRoute();
  chara->HideEventMarker();
  if (marker != nullptr) marker->Stop();
  if (joins) {
    StopMainThread(chara);
    chara->SetCharaFlags(chara->charaFlags & ~kCharaFlagMonster);
    ChangeState(kStateTurnBattle);
    return;
  }
  // The script of a monster that stays out is held, not ended, and StateNeutral lets it go on; a
  // participant's script is stopped above.
  SuspendMainThread(chara);
  FadeAlpha(chara, 0.0f, kBtlFadeTime);
  ChangeState(kStateWaitTurnBattleEnd);
}

void Monster::LeaveTurnBattle(bool returnToField) {
  battle::Status* status = StatusOf(chara);
  battle::Object* object = chara->battleObject;
  // Without a battle status the monster counts as alive with 1 hp.
  const int32_t hp = status != nullptr ? status->hp : 1;
  if (hp < 1) {
    RemoveTargetReferences(nullptr);
    dying = true;
  }
  const datatable::MonsterSettingParam* setting = chara->monsterSetting;
  // With the no-return setting the monster comes back only if it took part and returnToField is
  // true. Otherwise the call ends here and leaves flags, alpha and state alone, though dying is
  // already set if hp was used up.
  if (setting != nullptr && (setting->settingFlags & datatable::MonsterSettingParam::kSettingNoReturn) != 0 &&
      (!returnToField || !joinsTurnBattle)) {
    return;
  }
  chara->SetCharaFlags((chara->charaFlags & ~chara::Actor::kCharaFlagDisable) | kCharaFlagMonster);
  FadeAlpha(chara, 1.0f, kBtlFadeTime);
  chara->UpdateColliderPriority();
  // Has to come before the ChangeState calls below, since it tests the state held during the
  // battle.
  if (GetState() == kStateTurnBattle) StopMainThread(chara);
  if (setting != nullptr && setting->afterBattleMode != 0) {
    if (hp > 0) {
      ChangeState(kStateNeutral);
    } else {
      const bool corpse = chara->statusParam != nullptr && (chara->statusParam->letters & kStatusCorpse) != 0;
      ChangeState(corpse ? kStateDead : kStateWaitRelease);
    }
  } else if (hp <= 0) {
    ChangeState(kStateWaitRelease);
  } else {
    if (object != nullptr) object->EndStun(0);
    if (!joinsTurnBattle) {
      ChangeState(kStateNeutral);
    } else if (object != nullptr && (object->flags & kObjectDiesOnField) != 0) {
      // The next frame outside the turn battle sends the monster to Die.
      if (status != nullptr) status->Apply(battle::kStatusSetHp, 0);
    } else {
      inCombat = true;
      alerted = true;
      const bool stunned = object != nullptr && (object->flags & kObjectResumesStunned) != 0;
      ChangeState(stunned ? kStateStunEnd : kStateMoveChase);
    }
  }
  // Both marks count for one return; left set, they would also decide the outcome of the next one.
  if (object != nullptr) object->flags &= ~(kObjectDiesOnField | kObjectResumesStunned);
  joinsTurnBattle = false;
}

void Monster::SetTurnBattleMode(bool on) {
  if (chara != nullptr) chara->PlayAni(chara::Actor::ANI_THREAD_0, on ? kAniBtlWait : kAniWait, 0.0f, 1.0f, 0);
}

void Monster::ResetAfterBattle(uint32_t flags) {
  // The bits are independent and can be combined; combatTime is cleared whichever of them are set.
  if ((flags & kResetRestore) != 0) {
    if (battle::Status* status = StatusOf(chara)) status->Apply(battle::kStatusRefillAll);
    if (chara->battleObject != nullptr) chara->battleObject->EndStun(0);
  }
  if ((flags & kResetToSpawn) != 0) {
    // The move ends before the position is written, or it would carry on from the spawn point
    // toward its old target.
    StopMoving(0.0f);
    vrx::Transform* transform = chara->GetTransform();
    transform->position = spawnPos;
    transform->previousPosition = spawnPos;
    chara->colorLayers.alphaTween.Set(1.0f);
    chara->SetCharaFlags(chara->charaFlags & ~kCharaFlagHidden);
  }
  if ((flags & kResetToNeutral) != 0) {
    const int32_t state = GetState();
    // Refilling the status above does not clear dying, so a monster that LeaveTurnBattle marked is
    // not sent to Neutral.
    const bool gone = state == kStateDie || state == kStateDead || dying || (state == kStateWaitRelease && !IsPresent());
    if (!gone) ChangeState(kStateNeutral);
  }
  combatTime = 0.0f;
}

}  // namespace tenvo::fieldmap::monster
