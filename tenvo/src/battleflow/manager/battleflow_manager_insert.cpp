// The battle manager's insert queue: the actions that run out of turn (cover ends, support
// abilities, reflections, counters, inserted skills, revivals, death cameras), kept in the order
// of their kinds, started one kind at a time between turns, and filled after each action.
#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// All bits set, a value no queued kind has, so `active` in ProcessInsertQueue can hold either a
// running kind or none.
constexpr uint64_t kInsertNoActiveKind = ~uint64_t{0};
// Skill letters and type bits the support triggers read.
constexpr uint32_t kInsertSkillOffensive = 0x200;
// Read when an action starts: a skill with this bit calls up none of the acting chara's allies,
// one with the next bit none of its opponents.
constexpr uint32_t kInsertSkillNoAllyTrigger = 0x8000000;
constexpr uint32_t kInsertSkillNoOpponentTrigger = 0x80000;
constexpr uint32_t kInsertTypeDamage = 0x20;
// Conditions that keep the acting chara from being followed up.
constexpr uint32_t kInsertFollowBlockers[] = {2, 3, 4, 23};
// Byte 3 of a support-ability row: what the ability aims at (3: a strike at the acting chara).
constexpr uint32_t kInsertAbilityKindOffset = 3;
constexpr uint8_t kInsertAbilityStrike = 3;

using CharaList = vrx::FixedArray<Chara*, Manager::kMaxCharas>;

// A null chara or one without an object counts as not dead, so callers that need the object must
// still check for it.
bool InsertIsDead(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  return object != nullptr && object->IsDead();
}

bool InsertIsMonster(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// There are two sides here, monsters and everyone else. A guest therefore shares a side with the
// player's charas, and callers that want guests left out ask InsertMayBeAsked as well.
bool InsertSameSide(const Chara* a, const Chara* b) { return InsertIsMonster(a) == InsertIsMonster(b); }

// Alive, free of the conditions that keep a chara from joining another's action, not stunned.
bool InsertIsSupporter(const Chara* chara) {
  if (chara == nullptr || InsertIsDead(chara) || chara->IsStunned()) return false;
  const Object* object = chara->GetObject();
  return object == nullptr || object->conditions.CanJoinAction();
}

// A monster, or a chara of the player's side without guests.
bool InsertMayBeAsked(const Chara* chara) { return InsertIsMonster(chara) || chara->IsPlayerSide(false); }

// The battle's charas by AT delay, equal delays in list order.
void InsertWorkingList(const Manager& manager, CharaList& out) {
  // The list is a copy, so the manager's own order stays as it is and a trigger that changes a
  // delay can't reorder a loop already running.
  out.Clear();
  for (Chara* chara : manager.charas) {
    if (chara != nullptr) out.Add(chara);
  }
  // With delays 30, 10, 10 for A, B, C the order is B, C, A. It decides who is asked first where
  // one answer ends the asking.
  std::stable_sort(out.begin(), out.end(), [](const Chara* a, const Chara* b) { return a->atDelay < b->atDelay; });
}

void InsertAddUnique(CharaList& list, Chara* chara) {
  if (std::find(list.begin(), list.end(), chara) == list.end()) list.Add(chara);
}

// The newest hit of kind 1 `chara` received, or null.
const DamageRecord* InsertNewestHit(const Chara* chara) {
  // Walks back from the last record, passing over hits of other kinds. The result points into the
  // chara's own records, so use it before they change. `chara` must not be null.
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    if (chara->damageRecords[i].kind == Object::kHitAttack) return &chara->damageRecords[i];
  }
  return nullptr;
}

// Not const: the hit check may leave its records on the target.
bool InsertSkillHits(Chara* user, const datatable::SkillParam* skill, Chara* target) {
  Object* object = user->GetObject();
  Object* targetObject = target->GetObject();
  if (object == nullptr || targetObject == nullptr) return false;
  // Of the result's bits, only kHit counts here.
  return (object->CheckHit(targetObject, skill, user->GetSkillFlagsForTarget(target), false) & HitEntry::kHit) != 0;
}

// What starting an entry came to.
enum class InsertStart { kStarted, kRetired };

}  // namespace

// Lower kinds come first, and the stable sort keeps equal kinds in order of arrival. The state
// isn't compared, so a new entry of a lower kind can land ahead of one that is already started.
void Manager::SortInsertQueue() {
  std::stable_sort(insertQueue.begin(), insertQueue.end(),
                   [](const InsertEntry& a, const InsertEntry& b) { return a.kind < b.kind; });
}

// Adds the entry and sorts the queue at once. Any entry may move, so an index or reference taken
// before this call can stand for another entry afterwards.
bool Manager::AppendInsert(const InsertEntry& entry) {
  const uint64_t before = insertQueue.GetCount();
  // A result equal to the earlier count means nothing was added: with 5 entries queued, a
  // successful add gives 6.
  if (insertQueue.Add(entry) == before) {
    BattleLog(3, kLogInsertNoMemory, static_cast<int>(entry.kind));
    return false;
  }
  SortInsertQueue();
  return true;
}

// `data` must be a Chara or null, because StartInsertEntry casts it back to one and stores it as
// the interrupt source. The null checks below serve the log line; an entry with a null chara is
// queued and later erased by ProcessInsertQueue.
bool Manager::InsertSkill(Chara* chara, const datatable::SkillParam* skill, const void* data) {
  if (!AppendInsert(InsertEntry{chara, data, kInsertSkill, skill})) return false;
  const char* name = chara != nullptr && chara->actor != nullptr ? chara->actor->GetDisplayName() : nullptr;
  BattleLog(0, kLogSkillInserted, name != nullptr ? name : "", skill != nullptr ? static_cast<int>(skill->id) : 0,
            skill != nullptr && skill->name != nullptr ? skill->name : "");
  return true;
}

// Starts the waiting entry at `index` on its chara: kRetired when it leaves the queue unstarted
// (a living chara's revive, a push that found the chara's state stack full).
static InsertStart StartInsertEntry(Manager& manager, uint64_t index, int32_t& reflectOrdinal) {
  // A copy, so its values hold even if a state's first step appends to the queue and moves the
  // entries.
  const Manager::InsertEntry entry = manager.insertQueue[index];
  Chara* chara = entry.chara;
  auto& machine = chara->stateMachine;
  const bool dead = InsertIsDead(chara);
  // Cover ends and revives replace the current state and need no room on the stack; the other
  // kinds push one on top.
  const bool pushes = entry.kind != Manager::kInsertCoverEnd && entry.kind != Manager::kInsertRevive;
  if (entry.kind == Manager::kInsertRevive && !dead) return InsertStart::kRetired;
  const bool dropped = (entry.kind == Manager::kInsertReflect && dead) ||
                       (entry.kind == Manager::kInsertCounter && (dead || chara->IsStunned()));
  // The ordinal is handed out before the drop, so a dropped reflection uses up its number: of
  // three with the second chara fallen, the others still get 0 and 2.
  if (entry.kind == Manager::kInsertReflect) chara->reflectIndex = reflectOrdinal++;
  if (dropped) {
    // A dropped entry counts as started and already done. The caller marks it, and a later pass
    // erases it like any finished entry.
    chara->insertDone = 1;
    return InsertStart::kStarted;
  }
  // `depth` is the index of the current level: with a stack of 4, depth 2 still has room and depth
  // 3 is refused.
  if (pushes && machine.depth + 1 >= decltype(chara->stateMachine)::kStackSize) {
    // A push onto a full stack would leave the entry started and never finished.
    Manager::BattleLog(3, kLogInsertStackFull, static_cast<int>(chara->chrId), static_cast<int>(entry.kind));
    chara->insertDone = 1;
    return InsertStart::kRetired;
  }
  // Cleared before the state changes, since a support ability's first step runs below and a mark
  // it sets would otherwise be wiped.
  chara->insertDone = 0;
  switch (entry.kind) {
    case Manager::kInsertCoverEnd:
      machine.ChangeState(Chara::kStateCoverEnd);
      break;
    case Manager::kInsertSupportAbility:
    case Manager::kInsertSupportAbilitySelf:
      chara->supportAbility = entry.ability;
      // The support state then lies on top of idle, and the chara doesn't fall back into the
      // script wait when it is popped.
      if (machine.GetCurrentState() == Chara::kStateWaitSkillScript) machine.ChangeState(Chara::kStateIdle);
      machine.PushState(Chara::kStateSupportAbility);
      // The ability's first step runs in this frame.
      machine.Update(0.0f);
      break;
    case Manager::kInsertReflect:
      machine.PushState(Chara::kStateReflect);
      break;
    case Manager::kInsertCounter:
      machine.PushState(Chara::kStateCounter);
      break;
    case Manager::kInsertSkill:
      chara->insertSkill = entry.skill;
      // The Chara that InsertSkill was given as `data`, stored before the push so the new state
      // can read it.
      chara->interruptSource = static_cast<Chara*>(const_cast<void*>(entry.data));
      machine.PushState(Chara::kStateInterruptSkill);
      break;
    case Manager::kInsertRevive:
      machine.ChangeState(Chara::kStateResurrectItem);
      break;
    case Manager::kInsertDeathCamera:
      machine.PushState(Chara::kStateDeathInterrupt);
      break;
    default:
      // No other kind is ever queued; one that were would never finish.
      chara->insertDone = 1;
      return InsertStart::kRetired;
  }
  return InsertStart::kStarted;
}

// One pass over the queue: finished entries are erased, and a waiting one starts if nothing is
// running. Reflections may run side by side, while an entry of another kind waits for the running
// one to set insertDone. With two reflections ahead of a counter, both start in this pass with
// ordinals 0 and 1, and the counter waits for a later one.
void Manager::ProcessInsertQueue() {
  if (insertQueue.IsEmpty()) return;
  uint64_t active = kInsertNoActiveKind;
  // The whole queue is searched before anything starts, because a running entry may sit behind a
  // waiting one of a lower kind.
  for (const InsertEntry& entry : insertQueue) {
    if (entry.state == kInsertStarted && entry.chara != nullptr && entry.chara->insertDone == 0) {
      active = entry.kind;
      break;
    }
  }
  int32_t reflectOrdinal = 0;
  for (uint64_t i = 0; i < insertQueue.GetCount();) {
    InsertEntry& entry = insertQueue[i];
    Chara* chara = entry.chara;
    if (chara == nullptr || (entry.state == kInsertStarted && chara->insertDone != 0)) {
      // `i` stays put, as the next entry has moved into this place.
      insertQueue.Erase(insertQueue.GetData() + i);
      continue;
    }
    if (entry.state == kInsertStarted) {
      ++i;
      continue;
    }
    // A waiting chara that is knocked down ends the pass, not just its own turn: skipping it would
    // let the entries behind it overtake.
    if (chara->reactionMachine.GetCurrentState() == Chara::kReactionKnockDown) {
      Chara::PauseFilterOff();
      return;
    }
    const int32_t state = chara->GetState();
    // A pending AI interrupt skill also holds up the whole queue, except for a chara in one of the
    // two dead states, whose revive can still start.
    if (chara->aiInterruptSkill != nullptr && state != Chara::kStateDeadHold && state != Chara::kStateDeadWait) return;
    const bool mayStart = active == kInsertNoActiveKind || (entry.kind == kInsertReflect && active == kInsertReflect);
    if (!mayStart) {
      ++i;
      continue;
    }
    // Kept apart from `entry`, a reference into the queue that may show another entry once
    // StartInsertEntry has run.
    const uint64_t kind = entry.kind;
    if (StartInsertEntry(*this, i, reflectOrdinal) == InsertStart::kRetired) {
      if (i < insertQueue.GetCount() && insertQueue[i].chara == chara) insertQueue.Erase(insertQueue.GetData() + i);
      continue;
    }
    // A support ability's first step may have changed the queue: find the entry again.
    for (uint64_t j = 0; j < insertQueue.GetCount(); ++j) {
      InsertEntry& started = insertQueue[j];
      // Say the entry was at 2 and one of a lower kind was added: it is now at 3, and the pass
      // goes on from 4. The newcomer waits for a later pass.
      if (started.chara == chara && started.kind == kind && started.state == kInsertWaiting) {
        started.state = kInsertStarted;
        i = j;
        break;
      }
    }
    active = kind;
    ++i;
  }
}

// Gathers what follows an action. The queue sorts by kind, so the order of the steps here settles
// the order of entries within one kind, not which kind runs first.
void Manager::ProcessAfterAction(Chara* chara) {
  if (chara == nullptr) return;
  // A charge that only began acts later; its action proper is followed up then.
  if (chara->chargedSkill == nullptr) {
    for (Chara* other : charas) {
      Object* object = other != nullptr && !InsertIsDead(other) ? other->GetObject() : nullptr;
      if (object != nullptr) object->AddODPointsAfterAction();
    }
    TriggerSupportAfterAction();
    QueueEquipmentRevives();
    // At most one counter follows an action: the first target that counters.
    const Chara::TargetList targets = chara->targets;
    // Walks its own copy of the targets, so a counter that changes the chara's list can't upset
    // the loop.
    for (const TargetEntry& entry : targets) {
      if (entry.chara != nullptr && entry.chara->TryCounterAttack()) break;
    }
    // A chara that keeps reflected hits, none of them from a fallen attacker, plays them back.
    for (Chara* other : charas) {
      const Object* object = other != nullptr ? other->GetObject() : nullptr;
      if (object == nullptr || object->reflectQueue.GetCount() == 0) continue;
      bool fromFallen = false;
      for (const Object::ReflectEntry& entry : object->reflectQueue) {
        const Object* source = entry.attacker != nullptr ? entry.attacker->battleObject : nullptr;
        fromFallen = fromFallen || (source != nullptr && source->IsDead());
      }
      // One entry covers the chara's whole reflect queue, and a single fallen attacker among
      // several hits is enough to queue none.
      if (!fromFallen) AppendInsert(InsertEntry{other, nullptr, kInsertReflect, nullptr});
    }
    for (Chara* other : charas) {
      if (other != nullptr && InsertIsDead(other)) other->PrepareInterruptSkill();
    }
    RequestInsertChecks(kInsertCheckAfterAction);
  }
  // Outside the charge check, so it runs after a charge has begun too.
  if (camera != nullptr) camera->StartDeathCamera();
}

// The hook, when set, replaces the object's own support completely. The result tells whether an
// ability fired, and callers that want one answer stop at the first true.
bool Manager::TriggerSupport(Chara* chara, int32_t reason) {
  if (chara == nullptr) return false;
  if (supportTriggerHook != nullptr) return supportTriggerHook(chara, reason);
  Object* object = chara->GetObject();
  return object != nullptr && object->support.Trigger(reason);
}

// `row` must point to a SupportAbilityParam. `out` is cleared first, so null input or an owner
// without an object gives an empty list, and the hook starts from an empty one.
void Manager::CollectSupportTargets(const Chara* owner, const void* row,
                                    vrx::FixedArray<Chara*, kMaxCharas>& out) const {
  out.Clear();
  if (owner == nullptr || row == nullptr) return;
  if (supportTargetsHook != nullptr) {
    supportTargetsHook(owner, row, out);
    return;
  }
  const Object* object = owner->GetObject();
  if (object == nullptr) return;
  Object* targets[kMaxCharas];
  const uint32_t count = object->support.GetActivationTargets(static_cast<const datatable::SupportAbilityParam*>(row),
                                                              targets, kMaxCharas);
  for (uint32_t i = 0; i < count; ++i) {
    // Targets without a battle chara are left out, so `out` may hold fewer than `count`.
    if (targets[i] != nullptr && targets[i]->battleChara != nullptr) out.Add(targets[i]->battleChara);
  }
}

// Ends covers first, then sorts the supporters into three lists before asking any of them, so a
// triggered ability can't change who qualifies. Afterwards come one follow-up, at most one
// reaction from the other side, and the acting chara's own trigger.
void Manager::TriggerSupportAfterAction() {
  Chara* acting = actingChara;
  const datatable::SkillParam* skill = acting != nullptr ? acting->currentSkill : nullptr;
  if (skill == nullptr) return;
  CharaList working;
  InsertWorkingList(*this, working);
  for (Chara* chara : working) {
    if (chara->GetState() == Chara::kStateCovering) AppendInsert(InsertEntry{chara, nullptr, kInsertCoverEnd, nullptr});
  }
  CharaList follows;
  CharaList hits;
  CharaList kills;
  const bool offensive = (skill->letters & kInsertSkillOffensive) != 0 &&
                         (datatable::GetSkillType(*skill) & kInsertTypeDamage) != 0;
  // Otherwise the three lists stay empty, and the follow-up and reaction steps below do nothing.
  if (offensive && !acting->targets.IsEmpty() && !InsertIsDead(acting)) {
    const Chara* partner = braveAttack != nullptr ? braveAttack->partner : nullptr;
    for (Chara* chara : working) {
      if (!InsertIsSupporter(chara) || !InsertMayBeAsked(chara)) continue;
      // A chara of the other side reacts to a hit on a comrade, not on itself. The comrade's
      // newest attack hit must be unused and unblocked, and the skill must pass the hit check.
      if (!InsertSameSide(chara, acting)) {
        for (const TargetEntry& entry : acting->targets) {
          Chara* target = entry.chara;
          if (target == nullptr || target == chara || !InsertSameSide(target, chara)) continue;
          const DamageRecord* hit = InsertNewestHit(target);
          if (hit == nullptr || hit->used || entry.blocked != 0 || !InsertSkillHits(acting, skill, target)) continue;
          InsertAddUnique(hits, chara);
          // A fallen target puts the chara in both lists; `kills` is asked first below.
          if (InsertIsDead(target)) InsertAddUnique(kills, chara);
          break;
        }
      } else if (chara != partner) {
        for (const TargetEntry& entry : acting->targets) {
          Chara* target = entry.chara;
          if (target == nullptr || target == chara || InsertSameSide(target, chara)) continue;
          if (InsertSkillHits(acting, skill, target)) {
            InsertAddUnique(follows, chara);
            break;
          }
        }
      }
    }
  }
  const Object* actingObject = acting->GetObject();
  bool actingFree = !acting->IsStunned();
  for (const uint32_t type : kInsertFollowBlockers) {
    actingFree = actingFree && (actingObject == nullptr || !actingObject->conditions.Has(type));
  }
  if (!follows.IsEmpty() && actingFree) {
    const bool self = std::find(follows.begin(), follows.end(), acting) != follows.end();
    // One chara is asked: the acting one if it qualifies, else the one with the lowest AT delay.
    TriggerSupport(self ? acting : follows[0], kSupportFollowUp);
  }
  bool fired = false;
  for (Chara* chara : kills) {
    // The assignment is meant: the first ability that fires ends the asking. With B in `kills` and
    // B, C in `hits`, a B that doesn't fire here is asked again as kSupportAllyHit, then C.
    if ((fired = TriggerSupport(chara, kSupportAllyFell))) break;
  }
  for (Chara* chara : hits) {
    if (fired || (fired = TriggerSupport(chara, kSupportAllyHit))) break;
  }
  // Doesn't depend on the lists, so a skill that deals no damage gets here too.
  if (InsertIsSupporter(acting) && InsertMayBeAsked(acting)) TriggerSupport(acting, kSupportOwnActionEnd);
}

// Unlike after an action, every supporter that qualifies is asked, whether or not an earlier one
// fired. An offensive art can call up both sides: allies with kSupportAllyArt, opponents with
// kSupportFoeSkillBegins.
void Manager::TriggerSupportOnActionStart() {
  Chara* acting = actingChara;
  const datatable::SkillParam* skill = acting != nullptr ? acting->currentSkill : nullptr;
  if (skill == nullptr) return;
  CharaList working;
  InsertWorkingList(*this, working);
  const bool actingMonster = InsertIsMonster(acting);
  if ((skill->letters & kInsertSkillNoAllyTrigger) == 0) {
    // Stays -1 for a skill kind that calls up no ally, and the loop then skips everyone.
    int32_t reason = -1;
    if (skill->kind == 2 || skill->kind == Chara::kKindSCraft) reason = kSupportAllyCraft;
    if (skill->kind == Chara::kKindArts) reason = kSupportAllyArt;
    if (skill->kind == Chara::kKindItem) reason = kSupportAllyItemSkill;
    for (Chara* chara : working) {
      if (reason < 0 || chara == acting || !InsertIsSupporter(chara)) continue;
      const bool ally = actingMonster ? InsertIsMonster(chara) : !InsertIsMonster(chara) && chara->IsPlayerSide(false);
      if (ally) TriggerSupport(chara, reason);
    }
  }
  if ((skill->letters & kInsertSkillOffensive) != 0 && (skill->letters & kInsertSkillNoOpponentTrigger) == 0 &&
      !acting->targets.IsEmpty()) {
    for (Chara* chara : working) {
      if (!InsertIsSupporter(chara)) continue;
      const bool opponent = actingMonster ? !InsertIsMonster(chara) && chara->IsPlayerSide(false)
                                          : InsertIsMonster(chara);
      if (opponent) TriggerSupport(chara, kSupportFoeSkillBegins);
    }
  }
}

// Covers an acting chara that has fallen itself, for which TriggerSupportAfterAction leaves its
// lists empty. Its comrades are asked by AT delay until one fires.
void Manager::TriggerSupportOnActorDeath() {
  Chara* acting = actingChara;
  if (acting == nullptr || !InsertIsDead(acting)) return;
  CharaList working;
  InsertWorkingList(*this, working);
  for (Chara* chara : working) {
    if (chara == acting || !InsertSameSide(chara, acting) || !InsertIsSupporter(chara) || !InsertMayBeAsked(chara)) {
      continue;
    }
    if (TriggerSupport(chara, kSupportAllyFell)) break;
  }
}

void Manager::QueueEquipmentRevives() {
  CharaList all;
  for (Chara* chara : charas) {
    if (chara != nullptr) all.Add(chara);
  }
  for (Chara* chara : all) {
    // The item is found here but not used up by this method, and StartInsertEntry retires the
    // entry if the chara is alive by then.
    if (chara->FindOnceReviveItem() != nullptr) AppendInsert(InsertEntry{chara, nullptr, kInsertRevive, nullptr});
  }
}

void Manager::RequestInsertChecks(int32_t reason) {
  // Without an acting chara, the next in turn serves as the reference; if that has no actor
  // either, no chara is checked.
  const Chara* referenceChara = actingChara != nullptr ? actingChara : GetNextTurnChara(true);
  chara::Actor* reference = referenceChara != nullptr ? referenceChara->actor : nullptr;
  if (reference == nullptr) return;
  CharaList all;
  for (Chara* chara : charas) {
    if (chara != nullptr) all.Add(chara);
  }
  // Runs over the copy, so the loop holds even if an inserted action changes the battle's charas.
  for (Chara* chara : all) chara->TryInsertAction(reference, reason);
}

// The support-ability kind a queued ability's row names.
static uint8_t InsertAbilityKind(const void* row) {
  // Reads the raw byte of the row; a null row gives 0, which doesn't match the strike kind 3.
  return row != nullptr ? static_cast<const uint8_t*>(row)[kInsertAbilityKindOffset] : 0;
}

// The entry's kind is tested first, so `ability` is read as a row just for the two support kinds.
// NotifyCharaDefeated uses this to pick the entries a fallen chara loses.
bool Manager::IsOwnStrikeEntry(const InsertEntry& entry) {
  return (entry.kind == kInsertSupportAbility || entry.kind == kInsertSupportAbilitySelf) &&
         InsertAbilityKind(entry.ability) == kInsertAbilityStrike;
}

}  // namespace tenvo::battle
