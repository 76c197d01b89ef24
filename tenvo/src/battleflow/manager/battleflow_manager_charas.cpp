// The battle chara registry: the battle, created and summoned lists, making and releasing charas,
// forgetting an actor the field destroys, the fallen, the selection by mask, and the queries the
// turn loop asks (the next chara, the enemies left, the party's defeat and pinch).
#include <cstdio>

#include "battle/combat/battle_condition.h"
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "minimap/minimap_manager.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"

namespace tenvo::battle {
namespace {

// Status-row letters: the chara stays on the field when defeated; it does not count as an enemy.
constexpr uint32_t kRowStaysOnField = 0x1;
constexpr uint32_t kRowNotAnEnemy = 0x2;
// Chara flag: left the turn order.
constexpr uint32_t kCharaLeftTurnOrder = 0x2;
// Chara flag: a fallen chara that still keeps its party from being wiped out.
constexpr uint32_t kCharaHoldsParty = 0x10;
// A member at this share of its max HP or below is low.
constexpr int32_t kRegistryPinchPercent = 20;
// The monster level set-up's "keep the stored level offset".
constexpr int32_t kRegistryKeepLevelOffset = 255;

// A chara without an object reads as living, so callers that must leave out an empty chara test
// its actor or object themselves.
bool RegistryDead(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->IsDead();
}

// Tests the held condition; a chara without an object is never held.
bool RegistryFrozen(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->conditions.Has(Chara::kConditionHeld);
}

// Three tests together: the reserve kind, the player's side and no guest entry. A chara that lost
// its actor fails the first and is no reserve.
bool RegistryReserve(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) &&
         !chara->actor->IsGuestMember();
}

// False once the actor is gone, so side comparisons built on this put a monster without its actor
// among the non-monsters.
bool RegistryMonster(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// A member of the party's line-up: the player or a party member whose entry is no guest's or
// companion's.
bool RegistryPartyMember(const Chara* chara) {
  const chara::Actor* actor = chara->actor;
  return actor != nullptr && (actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember) &&
         !actor->IsGuestMember();
}

// The player, party and reserve members and the NPCs whose status row is a party chara's count
// towards a pinch.
bool RegistryCountsForPinch(const chara::Actor* actor) {
  // During a turn battle IsPartyInPinch has already narrowed its list to line-up members, so the
  // reserve and NPC cases matter only for the field's player and followers.
  switch (actor->kind) {
    case chara::kCharaKindPlayer:
    case chara::kCharaKindPartyMember:
    case chara::kCharaKindReserve:
      return true;
    case chara::kCharaKindNpc:
      return actor->statusParam != nullptr && actor->statusParam->kind == 0;
    default:
      return false;
  }
}

}  // namespace

// Puts the actor's chara in the battle list, creating it first when the actor has none. The flags
// are used only for that creation; for an actor that already has a chara they are ignored. Returns
// null when there is no actor or the creation fails.
Chara* Manager::AddChara(chara::Actor* actor, uint32_t flags) {
  if (actor == nullptr) return nullptr;
  bool listed = false;
  {
    // The lock is held only for this search, because CreateChara below takes it itself and runs
    // the chara's set-up outside it.
    plat::ScopedLock lock(battleLock);
    for (const Chara* chara : charas) listed |= chara->actor == actor;
  }
  if (!listed) {
    // CreateChara's result is only tested for failure. The pointer listed and returned is
    // actor->battleChara, so the chara's set-up must have linked it to the actor.
    if (actor->battleChara == nullptr && CreateChara(actor, flags) == nullptr) return nullptr;
    plat::ScopedLock lock(battleLock);
    charas.Add(actor->battleChara);
  }
  Chara* chara = actor->battleChara;
  if (chara == nullptr) return nullptr;
  // A monster joining a retried battle at lower difficulty is weakened again, also when it was
  // listed before.
  Object* object = chara->GetObject();
  Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (enemyWeakenCount != 0 && RegistryMonster(chara) && status != nullptr) {
    status->SetupMonsterLevel(actor->statusParam, -1, kRegistryKeepLevelOffset, 0, enemyWeakenCount, true);
  }
  return chara;
}

// The new chara goes into the created list, which owns it until RemoveChara deletes it. It does
// not join the battle list here; AddChara does that, and a chara made for use outside the battle
// stays out of it.
Chara* Manager::CreateChara(chara::Actor* actor, uint32_t flags) {
  if (actor == nullptr) return nullptr;
  {
    plat::ScopedLock lock(battleLock);
    // A chara the full owning list could not hold would never be freed.
    if (createdCharas.IsFull()) return nullptr;
  }
  // Made outside the lock: its set-up runs the chara's scripts.
  Chara* chara = (new Chara)->Initialize(actor, flags);
  plat::ScopedLock lock(battleLock);
  // The lock was open during the set-up, so the list may have filled since the first test; only
  // the result of this add decides.
  if (!createdCharas.Add(chara)) {
    delete chara;
    return nullptr;
  }
  return chara;
}

namespace {

// Walks from the end so that an erase does not shift entries still to be visited, and takes out
// every occurrence.
void RegistryErase(vrx::FixedArray<Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
  for (uint32_t i = list.GetCount(); i-- > 0;) {
    if (list[i] == chara) list.Erase(list.GetData() + i);
  }
}

// Compares pointers without reading through them. RemoveAllCharas depends on this: a chara listed
// twice is already deleted when its earlier entry is looked up.
bool RegistryListed(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
  for (const Chara* listed : list) {
    if (listed == chara) return true;
  }
  return false;
}

// Every field battle slot of the actor is given up.
void RegistryReleaseFieldBattleSlots(Manager& manager, const chara::Actor* actor) {
  if (manager.fieldBattle == nullptr || actor == nullptr) return;
  for (uint32_t i = FieldBattle::kCombatantCount; i-- > 0;) {
    const FieldBattle::Combatant& slot = manager.fieldBattle->combatants[i];
    // A slot counts as taken only while it has a monster; an actor pointer in a slot without one
    // is passed over.
    if (slot.monster != nullptr && slot.actor == actor) manager.fieldBattle->RemoveSlot(i);
  }
}

// Both ends of the range belong to the dummies.
bool RegistryDummyId(uint32_t chrId) { return chrId >= Manager::kFirstDummyChrId && chrId <= Manager::kLastDummyChrId; }

}  // namespace

// Removes every reference the manager's parts have to the chara, then frees it. The battle list is
// not erased from here, so the caller must take the chara out of it first, as RemoveListedChara
// and RemoveAllCharas do; otherwise the list would keep a freed pointer.
void Manager::RemoveChara(Chara* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(battleLock);
    RegistryErase(createdCharas, chara);
    RegistryErase(summonedCharas, chara);
    RegistryErase(joinedCharas, chara);
  }
  // The created list holds the charas made outside the battle too (dummies), which may aim at it.
  for (Chara* other : charas) {
    if (other != chara) other->OnCharaRemoved(chara, nullptr);
  }
  for (Chara* other : createdCharas) {
    // Charas that are also in the battle list heard of it in the loop above, so this test keeps
    // them from being told twice.
    if (!RegistryListed(charas, other)) other->OnCharaRemoved(chara, nullptr);
  }
  if (actingChara == chara) actingChara = nullptr;
  if (partnerChara == chara) partnerChara = nullptr;
  if (skipAction != nullptr && skipAction->chara == chara) skipAction->chara = nullptr;
  if (braveAttack != nullptr) braveAttack->OnCharaRemoved(chara);
  // The HUD is asked by actor and by chara, while chara->actor can still be read.
  if (hud != nullptr) {
    hud->ForgetActor(chara->actor);
    hud->ForgetChara(chara);
  }
  RegistryReleaseFieldBattleSlots(*this, chara->actor);
  // The match by actor also catches a turn state that points at a different chara object of the
  // same actor. The null test on chara->actor keeps two charas without actors from matching each
  // other.
  if (turnState != nullptr && turnState->chara != nullptr &&
      (turnState->chara == chara || (chara->actor != nullptr && turnState->chara->actor == chara->actor))) {
    turnState->chara = nullptr;
  }
  if (atBar != nullptr) atBar->RemoveChara(chara);
  // Release and delete come last because the steps above read chara->actor. The pointer is invalid
  // for the caller afterwards.
  chara->Release();
  delete chara;
}

// The way to release a chara that is in the battle: it leaves the battle list first, so
// RemoveChara does not find it there when it tells the others.
void Manager::RemoveListedChara(Chara* chara) {
  if (chara == nullptr) return;
  {
    plat::ScopedLock lock(battleLock);
    RegistryErase(charas, chara);
  }
  RemoveChara(chara);
}

// Adding the same chara again changes nothing. The summoned list does not own its charas;
// RemoveChara erases them from it.
void Manager::AddSummonedChara(Chara* chara) {
  if (chara == nullptr) return;
  plat::ScopedLock lock(battleLock);
  if (!RegistryListed(summonedCharas, chara)) summonedCharas.Add(chara);
}

void Manager::RemoveAllCharas() {
  // Emptied first: a chara released below finds none of the others to forget it.
  vrx::FixedArray<Chara*, kMaxCharas> battle;
  {
    plat::ScopedLock lock(battleLock);
    battle = charas;
    charas.Clear();
  }
  // Only charas the created list does not own are released in this loop. The loop after it takes
  // the created list from its end, and finishes because RemoveChara erases each chara it is given.
  for (uint32_t i = battle.GetCount(); i-- > 0;) {
    if (!RegistryListed(createdCharas, battle[i])) {
      // Listed without being made here: still released, once.
      bool again = false;
      // The last occurrence does the release. With A listed at 0 and 1, index 1 finds no later
      // copy and releases A; index 0 finds the copy at 1 and skips it.
      for (uint32_t j = i + 1; j < battle.GetCount(); ++j) again |= battle[j] == battle[i];
      if (!again) RemoveChara(battle[i]);
    }
  }
  while (!createdCharas.IsEmpty()) RemoveChara(createdCharas[createdCharas.GetCount() - 1]);
  // RemoveChara erased the released charas already; this drops entries that were in neither of the
  // other lists.
  summonedCharas.Clear();
  joinedCharas.Clear();
}

// Goes through the field's own chara list, not the battle's, so dummies without a battle chara are
// destroyed too.
void Manager::DestroyDummyCharas() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  // The index moves on only when the entry stays, since a removal brings the next actor to the
  // same place.
  for (uint64_t i = 0; i < field->charas.GetCount();) {
    chara::Actor* actor = field->charas[i];
    if (actor == nullptr || !RegistryDummyId(actor->chrId)) {
      ++i;
      continue;
    }
    // The battle chara goes before its actor, because RemoveChara still needs the actor to clear
    // the HUD and the field battle slots. This takes battleLock while charaListLock is held, so
    // the order of the two locks is the field's list first.
    if (Chara* chara = actor->battleChara) RemoveListedChara(chara);
    field->DestroyChara(actor);
    // A destruction put off to a later frame leaves the chara in the list: step over it.
    if (i < field->charas.GetCount() && field->charas[i] == actor) ++i;
  }
}

void Manager::ReleaseSummonedCharas(bool destroyActors) {
  vrx::FixedArray<Chara*, kMaxCharas> summoned;
  {
    plat::ScopedLock lock(battleLock);
    // Worked on as a copy, since each release below erases its chara from summonedCharas.
    summoned = summonedCharas;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (Chara* chara : summoned) {
    // Read before the chara is freed.
    const uint32_t summonFlags = chara->summonFlags;
    chara::Actor* actor = chara->actor;
    // A chara whose actor went already is released by itself.
    Chara* own = actor != nullptr ? actor->battleChara : chara;
    // The actor's current battle chara is the one released. When the actor has none any more,
    // nothing is released, but the actor may still be destroyed below.
    if (own != nullptr) RemoveListedChara(own);
    if (destroyActors && (summonFlags & Chara::kSummonKeepActor) == 0 && actor != nullptr && field != nullptr) {
      field->DestroyChara(actor);
    }
  }
}

// Frees no chara: it clears pointers to the actor, and the actor's charas stay listed with a null
// actor until they are released. Loops over the battle list must therefore expect a chara without
// an actor.
void ForgetReleasedActor(Manager& manager, chara::Actor* actor) {
  if (actor == nullptr) return;
  Chara* own = actor->battleChara;
  // Matches the actor's current chara and also any other chara object made over the same actor.
  const auto hasActor = [actor, own](const Chara* chara) {
    return chara != nullptr && (chara == own || chara->actor == actor);
  };
  if (hasActor(manager.actingChara)) manager.actingChara = nullptr;
  if (hasActor(manager.partnerChara)) manager.partnerChara = nullptr;
  if (manager.turnState != nullptr && hasActor(manager.turnState->chara)) manager.turnState->chara = nullptr;
  if (manager.skipAction != nullptr && hasActor(manager.skipAction->chara)) manager.skipAction->chara = nullptr;
  if (manager.braveAttack != nullptr) {
    if (hasActor(manager.braveAttack->initiator)) manager.braveAttack->initiator = nullptr;
    if (hasActor(manager.braveAttack->partner)) manager.braveAttack->partner = nullptr;
  }
  RegistryReleaseFieldBattleSlots(manager, actor);
  if (manager.popups != nullptr) manager.popups->ForgetChara(actor);
  if (manager.hud != nullptr) manager.hud->ForgetActorWidgets(actor);
  if (manager.charaUi != nullptr) {
    for (HudSlot& slot : manager.charaUi->slots) {
      if (slot.hpGauge.chara == actor) slot.hpGauge.Clear();
      // The icons refer to an actor and to an owner separately; if either is the released one,
      // both are cleared.
      if (slot.conditionIcons.actor == actor || slot.conditionIcons.owner == actor) {
        slot.conditionIcons.Bind(nullptr);
        slot.conditionIcons.SetOwner(nullptr);
      }
    }
  }
  // The actor's own charas keep their place without it; every other chara forgets it.
  for (Chara* chara : manager.charas) {
    if (chara->actor == actor) {
      chara->actor = nullptr;
    } else {
      chara->OnCharaRemoved(nullptr, actor);
    }
  }
  // A chara in both lists was dealt with above. If it was the actor's own, its actor is null by
  // now, so it fails the first test and the listed test then skips it.
  for (Chara* chara : manager.createdCharas) {
    if (chara->actor == actor) {
      chara->actor = nullptr;
    } else if (!RegistryListed(manager.charas, chara)) {
      chara->OnCharaRemoved(own, actor);
    }
  }
}

// Brings the field's followers in line with the battle's party in two passes. The first removes
// followers of charas that are not party members, which frees places; the second makes a follower
// for each party member without one.
void Manager::SyncFollowers() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const auto drivenBy = [field](const chara::Actor* actor, bool sameActorOnly) {
    for (uint32_t i = 0; i < field->followerCount && i < fieldmap::Manager::kMaxFollowers; ++i) {
      const chara::Actor* driven = field->followers[i] != nullptr ? field->followers[i]->GetChara() : nullptr;
      if (driven == nullptr) continue;
      // With sameActorOnly false, an equal chrId is enough, so a follower driving another actor of
      // the same chara counts and no second one is made.
      if (driven == actor || (!sameActorOnly && driven->chrId == actor->chrId)) return true;
    }
    return false;
  };
  vrx::FixedArray<Chara*, kMaxCharas> battle;
  {
    plat::ScopedLock lock(battleLock);
    battle = charas;
  }
  for (const Chara* chara : battle) {
    chara::Actor* actor = chara->actor;
    if (actor != nullptr && actor->kind != chara::kCharaKindPartyMember && drivenBy(actor, false)) {
      field->RemoveFollowerOfChara(actor);
    }
  }
  for (const Chara* chara : battle) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr || actor->kind != chara::kCharaKindPartyMember || drivenBy(actor, false)) continue;
    plat::ScopedLock lock(field->followerListLock);
    // With no place left the whole pass ends, and the remaining party members get no follower.
    if (field->followerCount >= fieldmap::Manager::kMaxFollowers) return;
    auto* follower = new fieldmap::Follower(field->followerCount);
    follower->SetChara(actor);
    // The follower is stored at the index it was constructed with, so the count may only rise
    // after both uses.
    field->followers[field->followerCount++] = follower;
  }
}

// A chara without an actor keeps the position and yaw saved before.
void Manager::SaveCharaPositions() {
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    if (chara->actor == nullptr) continue;
    chara->savedPos = chara->actor->GetTransform()->position;
    chara->savedYaw = chara->actor->GetYaw();
  }
}

// Handles each fallen chara once, then removes the monsters that are ready to go. A chara can be
// handled here well before it is removed, because removal waits for its removed state.
void Manager::ProcessDefeated() {
  minimap::Manager* minimap = minimap::Manager::GetInstance();
  for (uint32_t i = 0; i < charas.GetCount(); ++i) {
    Chara* fallen = charas[i];
    if (fallen->defeatHandled != 0 || !RegistryDead(fallen)) continue;
    // Marked before the others hear of it, so a pass started from one of those calls would not
    // handle the same defeat again.
    fallen->defeatHandled = 1;
    for (Chara* other : charas) {
      // Only the living are told. If A and B have both fallen by the same call, neither hears of
      // the other.
      if (other != fallen && !RegistryDead(other)) other->OnCharaDefeated(fallen);
    }
    chara::Actor* actor = fallen->actor;
    if (!fallen->IsPlayerSide(true)) {
      RegistryReleaseFieldBattleSlots(*this, actor);
      if (minimap != nullptr && actor != nullptr) minimap->RemoveCharaMarkers(actor);
    }
    // The battle record lists the fallen enemy once; its monster area counts the defeat.
    RecordDefeatedEnemy(*fallen);
    CountMonsterDefeat(actor);
  }
  RemoveDefeatedMonsters();
}

// Needs the removed state, not just zero HP. A summoned copy then always goes, whatever its status
// row says; a monster goes unless its row keeps it on the field. A monster that lost its actor no
// longer reads as one and is left alone here unless it is a copy.
void Manager::RemoveDefeatedMonsters() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (uint32_t i = 0; i < charas.GetCount();) {
    Chara* chara = charas[i];
    const datatable::StatusParam* row = chara->actor != nullptr ? chara->actor->statusParam : nullptr;
    const bool staysOnField = row != nullptr && (row->letters & kRowStaysOnField) != 0;
    const bool removed = chara->GetState() == Chara::kStateRemoved &&
                         ((chara->summonType & Chara::kSummonCopy) != 0 || (RegistryMonster(chara) && !staysOnField));
    if (!removed) {
      ++i;
      continue;
    }
    if (chara->actor != nullptr && field != nullptr) field->DestroyChara(chara->actor);
    RemoveListedChara(chara);
  }
}

// The two living bits filter; the other bits each add a group, and a chara is taken when one of
// them fits, so a mask with only filters selects nothing. The output is not emptied first: results
// are appended without duplicates, and the count returned includes what was there before.
uint32_t Manager::SelectCharas(const Chara* given, vrx::FixedArray<Chara*, kMaxCharas>& out, uint32_t mask) const {
  const auto add = [&out](Chara* chara) {
    if (!RegistryListed(out, chara)) out.Add(chara);
  };
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    if (chara == nullptr) continue;
    const bool dead = RegistryDead(chara);
    const chara::Actor* actor = chara->actor;
    const datatable::StatusParam* row = actor != nullptr ? actor->statusParam : nullptr;
    if ((mask & kSelectLiving) != 0 && dead) continue;
    if ((mask & kSelectLivingOrStaying) != 0 && dead && (row == nullptr || (row->letters & kRowStaysOnField) == 0)) {
      continue;
    }
    // The given chara is taken by its own bit, after the living filters but without regard to its
    // side.
    if ((mask & kSelectGiven) != 0 && chara == given) {
      add(chara);
      continue;
    }
    const bool monster = RegistryMonster(chara);
    // Same side means both are monsters or both are not, with the given chara itself left out.
    // Without a given chara everyone counts as the same side.
    const bool sameSide = given == nullptr || (chara != given && monster == RegistryMonster(given));
    const bool guest = actor != nullptr && actor->IsGuestMember();
    bool selected = ((mask & kSelectSameSide) != 0 && sameSide) ||
                    ((mask & kSelectParty) != 0 && RegistryPartyMember(chara)) ||
                    ((mask & kSelectReserve) != 0 && RegistryReserve(chara)) ||
                    ((mask & kSelectGuests) != 0 && guest) || ((mask & kSelectMonsters) != 0 && monster);
    if (!selected && (mask & kSelectLivingMonsters) != 0 && monster) {
      // A dead monster is taken by no later rule.
      if (dead) continue;
      selected = true;
    }
    if (!selected && given != nullptr && chara->summoner == given) {
      // The second bit narrows the summons to those whose summonTurn equals the current turnCount.
      selected = (mask & kSelectSummoned) != 0 || ((mask & kSelectSummonedThisTurn) != 0 && chara->summonTurn == turnCount);
    }
    if (!selected && (mask & kSelectCopies) != 0) selected = (chara->summonType & Chara::kSummonCopy) != 0;
    if (selected) add(chara);
  }
  // Targets skip the living filters above and need not be in the battle list.
  if ((mask & kSelectTargets) != 0 && given != nullptr) {
    for (const TargetEntry& target : given->targets) {
      if (target.chara != nullptr) add(target.chara);
    }
  }
  return out.GetCount();
}

// Takes the first chara on the AT bar that can act. When the bar is not wanted, is missing or
// offers none, the battle list is searched for the lowest atDelay instead. Null means nobody can
// take a turn.
Chara* Manager::GetNextTurnChara(bool useATBar) const {
  if (useATBar && atBar != nullptr) {
    for (const TurnATBar::Icon* icon : atBar->order) {
      Chara* chara = icon->chara;
      if (chara != nullptr && chara->actor != nullptr && !RegistryDead(chara) &&
          (chara->actionFlags & kCharaLeftTurnOrder) == 0 &&
          !RegistryFrozen(chara)) {
        return chara;
      }
    }
  }
  Chara* next = nullptr;
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    // A chara whose actor the field destroyed waits for its release.
    if (chara->actor == nullptr || RegistryDead(chara) || chara->IsStunned() || RegistryReserve(chara)) continue;
    if (useATBar && atBar != nullptr && !atBar->HasIcon(chara)) continue;
    // The strict comparison lets the earlier entry win a tie: with delays 30, 20 and 20, the
    // second chara is returned.
    if (next == nullptr || chara->atDelay < next->atDelay) next = chara;
  }
  return next;
}

// An enemy is a living chara off the player's side whose status row does not exempt it; without a
// row it counts. Each call that finds none writes the log line.
bool Manager::EnemiesRemain() const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    // A chara whose actor the field destroyed takes no part.
    if (chara->actor == nullptr) continue;
    const datatable::StatusParam* row = chara->actor->statusParam;
    if (!chara->IsPlayerSide(true) && !RegistryDead(chara) && (row == nullptr || (row->letters & kRowNotAnEnemy) == 0)) {
      return true;
    }
  }
  BattleLog(0, kLogEnemiesWipedOut);
  return false;
}

// Returns 0 while someone can fight on, 1 when the party is wiped out and 2 when an escort has
// fallen. An empty list gives 1.
int32_t Manager::CheckPartyDefeat() const {
  int32_t result = 1;
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    const chara::Actor* actor = chara->actor;
    if (actor == nullptr || !chara->IsPlayerSide(true)) continue;
    if (actor->IsEscortMember() && RegistryDead(chara)) {
      BattleLog(0, kLogEscortLost);
      // An escort's loss outranks the rest, which is why the loop goes on after result became 0.
      return 2;
    }
    const bool guest = actor->IsGuestMember();
    const bool reserve = actor->kind == chara::kCharaKindReserve;
    // A held member is treated like a fallen one, and guests and reserves cannot keep the battle
    // going. The flag lets a fallen member still hold the party up.
    if (!guest && !reserve && !RegistryFrozen(chara) &&
        (!RegistryDead(chara) || (chara->actionFlags & kCharaHoldsParty) != 0)) {
      result = 0;
    }
  }
  if (result == 1) BattleLog(0, kLogPartyWipedOut);
  return result;
}

// True as soon as one counted member is dead, or when enough of them are low. It works from actors
// and their battle objects, not from battle charas, so it also answers on the field.
bool Manager::IsPartyInPinch() const {
  vrx::FixedArray<const chara::Actor*, kMaxCharas> party;
  if (turnBattleActive != 0) {
    plat::ScopedLock lock(battleLock);
    for (const Chara* chara : charas) {
      if (RegistryPartyMember(chara)) party.Add(chara->actor);
    }
  } else if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // The field player's chara and its followers', six at most.
    constexpr uint32_t kFieldParty = 6;
    if (field->player.chara != nullptr) party.Add(field->player.chara);
    for (uint32_t i = 0; i < field->followerCount && i < fieldmap::Manager::kMaxFollowers; ++i) {
      const fieldmap::Follower* follower = field->followers[i];
      const chara::Actor* actor = follower != nullptr ? follower->GetChara() : nullptr;
      // The cap includes the player added above, so at most five followers join when there is one.
      if (actor != nullptr && party.GetCount() < kFieldParty) party.Add(actor);
    }
  }
  int32_t counted = 0;
  int32_t low = 0;
  for (const chara::Actor* actor : party) {
    const Object* object = actor->battleObject;
    if (object == nullptr || !RegistryCountsForPinch(actor)) continue;
    if (object->IsDead()) return true;
    ++counted;
    const Status* status = object->GetStatus();
    if (status != nullptr && status->hp <= Status::PercentOf(status->maxHp, kRegistryPinchPercent)) ++low;
  }
  // The division rounds down: of 5 members 2 low are enough, of 3 a single one. For one member the
  // half is 0, so low > 0 is needed to keep a healthy one from counting as a pinch.
  return low > 0 && low >= counted / 2;
}

// Asks whether a line-up member is knocked down or getting up. Held members are passed over, so
// their reaction state cannot keep the answer true.
bool Manager::IsPartyCharaReacting() const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* chara : charas) {
    if (!chara->IsPlayerSide(true) || chara->actor == nullptr || chara->actor->IsGuestMember() ||
        chara->actor->kind == chara::kCharaKindReserve || RegistryFrozen(chara)) {
      continue;
    }
    const int32_t reaction = chara->reactionMachine.GetCurrentState();
    if (reaction == Chara::kReactionKnockDown || reaction == Chara::kReactionGetUp) return true;
  }
  return false;
}

bool Manager::IsBattleActor(const chara::Actor* actor) const {
  if (actor == nullptr) return false;
  plat::ScopedLock lock(battleLock);
  // The created list is searched too, so actors whose charas were made outside the battle, such as
  // dummies, also count.
  for (const auto* list : {&charas, &createdCharas}) {
    for (const Chara* chara : *list) {
      if (chara->actor == actor) return true;
    }
  }
  return false;
}

// Enemy here means monster against non-monster, so guests and NPCs are enemies to a monster.
// Fallen charas are not left out, and at equal distance the earlier entry wins.
Chara* Manager::FindNearestEnemy(const Chara* from) const {
  if (from == nullptr || from->actor == nullptr) return nullptr;
  Chara* nearest = nullptr;
  float best = 0.0f;
  plat::ScopedLock lock(battleLock);
  for (Chara* chara : charas) {
    if (chara == from || chara->actor == nullptr || RegistryMonster(chara) == RegistryMonster(from) ||
        RegistryReserve(chara)) {
      continue;
    }
    const float distance = from->actor->GetSurfaceDistance(*chara->actor);
    if (nearest == nullptr || distance < best) {
      nearest = chara;
      best = distance;
    }
  }
  return nearest;
}

void Manager::RunPreAction() { TriggerSupportOnActionStart(); }

void RecordDefeatedEnemy(const Chara& chara) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  Object* object = chara.GetObject();
  const chara::Actor* actor = chara.actor;
  // The flag on the object makes repeated calls harmless, and the kind test lets ProcessDefeated
  // pass every fallen chara, party members included.
  if (save == nullptr || object == nullptr || actor == nullptr || actor->kind != chara::kCharaKindMonster ||
      !object->IsDead() || (object->dropFlags & Object::kDefeatRegistered) != 0) {
    return;
  }
  savedata::Manager::DefeatedEnemy enemy;
  enemy.chrId = actor->chrId;
  const Status* status = object->GetStatus();
  enemy.level = status != nullptr ? status->level : 0;
  enemy.experience = status != nullptr ? status->exp : 0;
  if (actor->statusParam != nullptr && actor->statusParam->name != nullptr) {
    // A longer name is cut to the record's buffer and stays terminated.
    std::snprintf(enemy.name, sizeof enemy.name, "%s", actor->statusParam->name);
  }
  // The flag is set only when the record took the entry, so after a refusal a later call can try
  // again.
  if (save->RegisterDefeatedEnemy(enemy, 0)) object->dropFlags |= Object::kDefeatRegistered;
}

}  // namespace tenvo::battle
