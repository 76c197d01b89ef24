// The battle commands that steer and read the battle's state: the end of a chara's action, the
// battle's flag word (and the sound hold behind one of its bits), the forced result, the skip
// control, flags of combat entities and battle charas, side and weakness tests, the party's
// gauges kept around scripted scenes, and the state queries of battle scripts.
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace tenvo::script {

namespace {

using battle::Chara;

// Battle flags the commands name: the result kinds query's pair, the allowed defeat's mark and
// the sound hold.
constexpr uint32_t kFlagsResultPair = 0x6;
constexpr uint32_t kFlagAllowedDefeat = 0x400;
// ScpBtlSetFlags and ScpBtlClearFlags call SetBattleSeBlock when this bit changes. Code that
// writes the flag word directly would change the bit without that call.
constexpr uint32_t kFlagSoundsHeld = 0x1000;
// An action ended by a script, and the mark the action's end clears.
constexpr uint32_t kEndedFlag = battle::ActionFlags::kEndedByScript;
constexpr uint32_t kEndClearedFlag = battle::ActionFlags::kChargeTargetsCollected;
// The HUD comes back when a script ends an action outside the turn loop.
constexpr float kEndHudFadeTime = 0.2f;
// A weak chara has at most this share of its maximum HP, in percent.
constexpr int64_t kWeakHpPercent = 20;
constexpr char kWeakAnimation[] = "AniBtlWeak";
// The skill ids of the linked attacks the insert-queue query looks for.
constexpr int32_t kLinkSkillFirst = 1070;
// Both ends are included, so the range covers the three ids 1070, 1071 and 1072.
constexpr int32_t kLinkSkillLast = 1072;
// The system option that lets the damage step of a skip count as skipping.
constexpr uint8_t kSkipSystemOption = 0x01;
// Side tests of index 104; 0 stands for every test.
constexpr uint32_t kSidePlayer = 0x1;
constexpr uint32_t kSideReserve = 0x2;
constexpr uint32_t kSideMonster = 0x8;
// Unlike the other tests this one narrows the answer: it is combined with "and" after the kind
// tests, which are combined with "or".
constexpr uint32_t kSideAlive = 0x10;
// Includes the alive bit, so a script that passes 0 asks for a living chara of one of the tested
// kinds, not for just anyone.
constexpr uint32_t kSideAll = 0xFF;

// A requested state counts as well as the current one, so the turn loop already reads as active
// between the request for its first state and the entry into it.
bool FlagsTurnStateActive(const battle::Manager& manager) {
  const battle::TurnState* turn = manager.turnState;
  return turn != nullptr && (turn->machine.GetCurrentState() > battle::TurnState::kSlotNone ||
                             turn->machine.GetRequestedState() > battle::TurnState::kSlotNone);
}

// Gives kNull both for a null chara and for a chara without an actor, so callers can pass either
// without a test.
uint32_t FlagsChrIdOf(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr ? chara->actor->chrId : ChrId::kNull;
}

bool FlagsIsLinkSkill(const datatable::SkillParam* skill) {
  return skill != nullptr && skill->id >= kLinkSkillFirst && skill->id <= kLinkSkillLast;
}

// Kind 9: a started linked attack in the insert queue is followed directly by another one that
// waits.
bool FlagsLinkQueued(const battle::Manager& manager) {
  const auto& queue = manager.insertQueue;
  for (uint64_t i = 0; i < queue.GetCount(); ++i) {
    // Entries that have not started, or that are not linked attacks, are skipped. The first
    // started linked attack decides the answer and the search does not go on past it.
    if (queue[i].state != battle::Manager::kInsertStarted || !FlagsIsLinkSkill(queue[i].skill)) continue;
    // The bound is tested before the next entry is read, since the started one may be the last. A
    // started 1070 followed by a waiting 1071 gives true; with another skill between them the
    // answer is false, even though 1071 still waits.
    return i + 1 < queue.GetCount() && queue[i + 1].state == battle::Manager::kInsertWaiting &&
           FlagsIsLinkSkill(queue[i + 1].skill);
  }
  return false;
}

// Kind 11: the acting chara's normal attack reaches somebody, from a better place or in range.
bool FlagsAttackReaches(const battle::Manager& manager) {
  const Chara* acting = manager.actingChara;
  // The acting chara and its actor are tested here because the searches below read the actor's
  // transform.
  if (manager.turnBattleActive == 0 || acting == nullptr || acting->actor == nullptr) return false;
  const datatable::SkillParam* attack = acting->GetAttackSkill();
  chara::Actor* target = nullptr;
  // A local copy of the position, which both searches are given; the actor's own transform is not
  // written through it.
  vmath::Vector3 position = acting->actor->GetTransform()->position;
  if (manager.SearchSkillPositions(acting->actor, attack, target, position)) return true;
  // The first search may have left something in target even though it failed. Without this reset
  // the final null test could report a target the second search did not find.
  target = nullptr;
  manager.CollectSkillTargets(acting->actor, attack, 0.0f, target, position, false);
  return target != nullptr;
}

int32_t FlagsMapResult(int32_t result) {
  switch (result) {
    case battle::TurnState::kResultVictory:
      return 1;
    case battle::TurnState::kResultDefeat:
    case battle::TurnState::kResultAllowedDefeat:
      return 2;
    case battle::TurnState::kResultEscape:
      return 4;
    case battle::TurnState::kResultForcedEnd:
      return 6;
    default:
      // Also covers result 0, which ScpBtlGetBattleInfo passes when there is no turn state, so a
      // script reads 3 in that case.
      return 3;
  }
}

uint8_t FlagsSystemOptions() {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  // Without a save manager the options read as 0, which means every option is off.
  return saves != nullptr ? saves->GetSystemData().body[savedata::SystemSaveData::kMenuOptionsOffset] : 0;
}

}  // namespace

void CommandBtl::SetFlagHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kEndAction, &CommandBtl::ScpBtlEndAction},
      {kGetBattleInfo, &CommandBtl::ScpBtlGetBattleInfo},
      {kSelectByMode, &CommandBtl::ScpBtlSelectByMode},
      {kIsOpponent, &CommandBtl::ScpBtlIsOpponent},
      {kIsWeak, &CommandBtl::ScpBtlIsWeak},
      {kSetObjectFlags, &CommandBtl::ScpBtlSetObjectFlags},
      {kClearObjectFlags, &CommandBtl::ScpBtlClearObjectFlags},
      {kTestObjectFlags, &CommandBtl::ScpBtlTestObjectFlags},
      {kSetHideEffect, &CommandBtl::ScpBtlSetHideEffect},
      {kClearHideEffect, &CommandBtl::ScpBtlClearHideEffect},
      {kSetFlags, &CommandBtl::ScpBtlSetFlags},
      {kClearFlags, &CommandBtl::ScpBtlClearFlags},
      {kTestFlags, &CommandBtl::ScpBtlTestFlags},
      {kAllowSkip, &CommandBtl::ScpBtlAllowSkip},
      {kIsSkipping, &CommandBtl::ScpBtlIsSkipping},
      {kSetCooldown, &CommandBtl::ScpBtlSetCooldown},
      {kSetActionFlag, &CommandBtl::ScpBtlSetActionFlag},
      {kSetResultKind, &CommandBtl::ScpBtlSetResultKind},
      {kSavePartyGauges, &CommandBtl::ScpBtlSavePartyGauges},
      {kRestorePartyGauges, &CommandBtl::ScpBtlRestorePartyGauges},
      {kTestStatusFlags, &CommandBtl::ScpBtlTestStatusFlags},
      {kIsSide, &CommandBtl::ScpBtlIsSide},
      {kReturnZero, &CommandBtl::ScpBtlReturnZero},
  };
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

// Marks the action as ended, then does less or more depending on the chara's state: a counter or
// reflect stops at the mark, a support ability or interrupt skill also informs the skip action,
// and other states go on to record the previous actor and end the action.
void CommandBtl::ScpBtlEndAction(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (manager == nullptr || chara == nullptr) return;
  const bool turnActive = FlagsTurnStateActive(*manager);
  // Comes before the test for an already ended action, so outside the turn loop a repeated call
  // still asks for the HUD fade.
  if (!turnActive && manager->hud != nullptr) manager->hud->FadeHud(1.0f, kEndHudFadeTime, vrx::kEasingCosineInOut);
  // Makes the rest run once per action: a second call finds the mark and changes no state.
  if ((chara->actionFlags & kEndedFlag) != 0) return;
  chara->actionFlags = (chara->actionFlags & ~kEndClearedFlag) | kEndedFlag;
  // Read before the skip action is told and before any state change, so both tests below judge the
  // state the script was called in.
  const int32_t state = chara->GetState();
  // A counter or reflect keeps its state and leaves the previous actor as it was; only the flags
  // have changed.
  if (state == Chara::kStateCounter || state == Chara::kStateReflect) return;
  if (manager->skipAction != nullptr) manager->skipAction->EndAction(chara);
  // These run in between other actions, so previousActorId keeps naming the chara recorded before
  // them.
  if (state == Chara::kStateSupportAbility || state == Chara::kStateInterruptSkill) return;
  manager->previousActorId = FlagsChrIdOf(chara);
  if (turnActive) {
    // Inside the turn loop the action hands over to the brave attack's state, which ends it.
    chara->stateMachine.ChangeState(Chara::kStateBraveAttack);
  } else {
    chara->EndAction(true);
  }
}

void CommandBtl::ScpBtlGetBattleInfo(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  // Query numbers without a case, such as 4, answer with this 0.
  int32_t value = 0;
  switch (thread->GetArgInt(1)) {
    case 1:
      // The bits are masked but not shifted down, so the possible answers are 0, 2, 4 and 6.
      value = static_cast<int32_t>(manager->flags & kFlagsResultPair);
      break;
    case 2: {
      // Between actions there is no acting chara, and the query falls back to the one whose turn
      // comes next. If there is none either, FlagsChrIdOf turns the null into kNull.
      const Chara* acting = manager->actingChara != nullptr ? manager->actingChara : manager->GetNextTurnChara(true);
      value = static_cast<int32_t>(FlagsChrIdOf(acting));
      break;
    }
    case 3: {
      const uint32_t previous = manager->previousTurnChrId;
      // The stored id can outlive its chara, so it is given out only while a listed chara still
      // has it.
      value = static_cast<int32_t>(FindListedChara(previous) != nullptr ? previous : ChrId::kNull);
      break;
    }
    case 5:
      value = static_cast<int32_t>(manager->flags);
      break;
    case 6:
      value = FlagsMapResult(manager->turnState != nullptr ? manager->turnState->result : 0);
      break;
    case 7:
      value = manager->turnCount;
      break;
    case 8:
      value = manager->defeatedEnemyCount;
      break;
    case 9:
      value = FlagsLinkQueued(*manager) ? 1 : 0;
      break;
    case 10:
      value = FlagsTurnStateActive(*manager) ? 1 : 0;
      break;
    case 11:
      value = FlagsAttackReaches(*manager) ? 1 : 0;
      break;
    default:
      break;
  }
  thread->SetResultInt(value);
}

void CommandBtl::ScpBtlSelectByMode(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  const bool turnBattle = manager != nullptr && manager->turnBattleActive != 0;
  const auto mask = static_cast<uint32_t>(thread->GetArgInt(1));
  // Bit 0x1 selects a turn battle and 0x2 everything else, including having no manager. A mask of
  // 3 answers 1 in both modes, and a mask of 0 never does.
  thread->SetResultInt((mask & (turnBattle ? 0x1u : 0x2u)) != 0 ? 1 : 0);
}

void CommandBtl::ScpBtlIsOpponent(Thread* thread) {
  const chara::Actor* a = thread->GetActor(ArgId(thread, 1));
  // Without the first actor no result is written at all, whereas a missing second actor is treated
  // as one that is not a monster.
  if (a == nullptr) return;
  const chara::Actor* b = thread->GetActor(ArgId(thread, 2));
  const bool aMonster = a->kind == chara::kCharaKindMonster;
  const bool bMonster = b != nullptr && b->kind == chara::kCharaKindMonster;
  // True when exactly one of the two is a monster. A monster compared with a missing second actor
  // gives 1, a player compared with one gives 0.
  thread->SetResultInt((bMonster ? !aMonster : aMonster) ? 1 : 0);
}

void CommandBtl::ScpBtlIsWeak(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  const battle::Object* object = actor != nullptr ? actor->battleObject : nullptr;
  bool weak = false;
  if (object != nullptr && actor->kind != chara::kCharaKindMonster) {
    // Widened to 64 bits because maximum HP times 20 passes the int range above 107374182. The
    // division truncates: a maximum of 999 gives 199, so 199 HP is weak and 200 is not.
    const int64_t share = int64_t{object->GetParam(battle::Object::kParamMaxHp)} * kWeakHpPercent / 100;
    // Low HP is not enough: the actor must also have the weak animation, so a script that gets 1
    // can play it.
    weak = share >= object->GetParam(battle::Object::kParamHp) && actor->HasAniFunction(kWeakAnimation);
  }
  thread->SetResultInt(weak ? 1 : 0);
}

void CommandBtl::ScpBtlSetObjectFlags(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor != nullptr && actor->battleObject != nullptr) {
    actor->battleObject->flags |= static_cast<uint32_t>(thread->GetArgInt(2));
  }
}

void CommandBtl::ScpBtlClearObjectFlags(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor != nullptr && actor->battleObject != nullptr) {
    actor->battleObject->flags &= ~static_cast<uint32_t>(thread->GetArgInt(2));
  }
}

void CommandBtl::ScpBtlTestObjectFlags(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  // No result is written when the actor or its combat entity is missing, unlike in
  // ScpBtlTestFlags, which answers 0 without a manager.
  if (actor == nullptr || actor->battleObject == nullptr) return;
  // One shared bit is enough for 1; the mask need not match in full.
  thread->SetResultInt((actor->battleObject->flags & static_cast<uint32_t>(thread->GetArgInt(2))) != 0 ? 1 : 0);
}

void CommandBtl::ScpBtlSetHideEffect(Thread* thread) {
  if (Chara* chara = FindBattleChara(thread, ArgId(thread, 1))) chara->markerEffect = thread->GetArgInt(2);
}

void CommandBtl::ScpBtlClearHideEffect(Thread* thread) {
  if (Chara* chara = FindBattleChara(thread, ArgId(thread, 1))) chara->markerEffect = Chara::kNoMarkerEffect;
}

void CommandBtl::ScpBtlSetFlags(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  // A string argument is ignored as a whole rather than read as a number.
  if (manager == nullptr || thread->GetArg(1).IsString()) return;
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(1));
  // Must run before the bits are merged, because it compares against the old flags. The block call
  // is made only when the hold goes from clear to set, so setting it twice makes one call.
  if ((bits & kFlagSoundsHeld) != 0 && (manager->flags & kFlagSoundsHeld) == 0) manager->SetBattleSeBlock(false);
  manager->flags |= bits;
}

void CommandBtl::ScpBtlClearFlags(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr || thread->GetArg(1).IsString()) return;
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(1));
  // The sounds a script held are let through again when it clears the hold it set.
  if ((bits & kFlagSoundsHeld) != 0 && (manager->flags & kFlagSoundsHeld) != 0) manager->SetBattleSeBlock(true);
  // Comes after the hold test, which needs the old bit to know whether there is a hold to release.
  manager->flags &= ~bits;
}

void CommandBtl::ScpBtlTestFlags(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  const uint32_t flags = manager != nullptr ? manager->flags : 0;
  thread->SetResultInt((flags & static_cast<uint32_t>(thread->GetArgInt(1))) != 0 ? 1 : 0);
}

void CommandBtl::ScpBtlAllowSkip(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  if (manager != nullptr && manager->skipAction != nullptr) {
    manager->skipAction->skipArmed = thread->GetArgInt(1) != 0 ? 1 : 0;
  }
}

void CommandBtl::ScpBtlIsSkipping(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  const battle::SkipAction* skip = manager != nullptr ? manager->skipAction : nullptr;
  bool skipping = false;
  if (skip != nullptr) {
    const int32_t state = skip->stateMachine.GetCurrentState();
    // The explicit mark is asked first and wins in every state. Only without it does the state
    // decide: the damage step counts when the system option is on, and other states count when
    // they lie above idle.
    if (skip->skipping != 0) {
      skipping = true;
    } else if (state == battle::SkipAction::kStateDamage) {
      skipping = (FlagsSystemOptions() & kSkipSystemOption) != 0;
    } else {
      skipping = state > battle::SkipAction::kStateIdle;
    }
  }
  thread->SetResultInt(skipping ? 1 : 0);
}

void CommandBtl::ScpBtlSetCooldown(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  battle::Object* object = actor != nullptr ? actor->battleObject : nullptr;
  // Stays true without a combat entity, so the script is told to go ahead although no timer was
  // stored.
  bool started = true;
  if (object != nullptr) {
    // Zero and negative times count as run out. A timer still running is left as it is: with 1.5
    // remaining the call answers 0 and the 1.5 is not replaced by the new time.
    started = !(object->scriptTimer > 0.0f);
    if (started) object->scriptTimer = thread->GetArgFloat(2);
  }
  thread->SetResultInt(started ? 1 : 0);
}

void CommandBtl::ScpBtlSetActionFlag(Thread* thread) {
  if (Chara* chara = FindBattleChara(thread, ArgId(thread, 1))) chara->actionFinished = thread->GetArgInt(2) != 0 ? 1 : 0;
}

void CommandBtl::ScpBtlSetResultKind(Thread* thread) {
  battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr || manager->turnState == nullptr) return;
  // A string stands for code 0, which is still passed on to SetForcedResult.
  const int32_t code = thread->GetArg(1).IsString() ? 0 : thread->GetArgInt(1);
  manager->turnState->SetForcedResult(code);
  // This only adds the mark. Forcing another result later through this command does not take it
  // away.
  if (code == battle::TurnState::kResultAllowedDefeat) manager->flags |= kFlagAllowedDefeat;
}

void CommandBtl::ScpBtlSavePartyGauges(Thread*) {
  if (battle::Manager* manager = battle::Manager::GetInstance()) manager->SavePartyRatios();
}

void CommandBtl::ScpBtlRestorePartyGauges(Thread*) {
  if (battle::Manager* manager = battle::Manager::GetInstance()) manager->RestorePartyRatios();
}

void CommandBtl::ScpBtlTestStatusFlags(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
  const uint32_t letters = row != nullptr ? row->letters : 0;
  // Returns the shared bits themselves rather than 0 or 1: letters 0x6 tested with 0x3 give 2.
  // Scripts should compare with zero, not with 1.
  thread->SetResultInt(static_cast<int32_t>(letters & static_cast<uint32_t>(thread->GetArgInt(2))));
}

void CommandBtl::ScpBtlIsSide(Thread* thread) {
  const uint32_t code = ArgId(thread, 1);
  const chara::Actor* named = thread->GetActor(code);
  // When the code resolves to an actor, that actor's own id is looked up; otherwise the code
  // itself is taken as a chr id. This lets codes that stand for an actor work as well as plain
  // ids.
  const Chara* chara = FindListedChara(named != nullptr ? named->chrId : code);
  if (chara == nullptr || chara->actor == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  auto tests = static_cast<uint32_t>(thread->GetArgInt(2));
  if (tests == 0) tests = kSideAll;
  const chara::Actor& actor = *chara->actor;
  const battle::Object* object = chara->GetObject();
  // Guest members of the party do not count as the player side here. Without the player bit the
  // value starts as false and the tests below may raise it.
  bool matches = (tests & kSidePlayer) != 0 &&
                 (actor.kind == chara::kCharaKindPlayer ||
                  (actor.kind == chara::kCharaKindPartyMember && !actor.IsGuestMember()));
  if ((tests & kSideMonster) != 0) matches = matches || actor.kind == chara::kCharaKindMonster;
  if ((tests & kSideReserve) != 0) {
    // A reserve chara must have a combat entity on the player side, so one without an entity fails
    // this test.
    matches = matches || (object != nullptr && object->IsPlayerSide(true) && actor.kind == chara::kCharaKindReserve);
  }
  // Has to come last, as it restricts what the kind tests found. Tests 0x18 match living monsters,
  // while 0x10 alone matches nobody because no kind test has set the value. A chara without a
  // combat entity counts as alive.
  if ((tests & kSideAlive) != 0) matches = matches && (object == nullptr || !object->IsDead());
  thread->SetResultInt(matches ? 1 : 0);
}

void CommandBtl::ScpBtlReturnZero(Thread* thread) { thread->SetResultInt(0); }

}  // namespace tenvo::script
