// The field battle's hits and the turn-battle start the field asks for: a hit engages and alerts
// the listed monsters, an exchanged party member is aimed at in place of the old one.
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"

namespace tenvo::battle {

namespace {

constexpr uint32_t kHitsKindPlayer = 1;
constexpr uint32_t kHitsKindMember = 2;

// Gives 0 when the link, its function or the chara is missing, so a nonzero kind proves that the
// link is set.
uint32_t HitsCharaKind(const FieldAiLink* field, const chara::Actor* chara) {
  return field != nullptr && field->charaKind != nullptr && chara != nullptr ? field->charaKind(chara) : 0;
}

}  // namespace

// Informs the field of a hit in three independent parts: the player being struck, the listed
// monsters around the hit, and a party member having fought.
void Manager::OnFieldAttackHit(chara::Actor* attacker, chara::Actor* target, uint32_t hitFlags) {
  const FieldAiLink* field = GetFieldAiLink();
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  bool partyInvolved = false;
  // Kind 1 can only come from a set link, which is why field is used here without a null check.
  if (HitsCharaKind(field, target) == kHitsKindPlayer) {
    if (field->partyAttacked != nullptr) field->partyAttacked();
    partyInvolved = true;
  }
  const uint32_t attackerKind = HitsCharaKind(field, attacker);
  if (attackerKind == kHitsKindPlayer) partyInvolved = true;
  // A hit by a party member on a monster does not mark the list by itself; the player must be
  // attacker or target, or the flag must be set.
  if (((hitFlags & kHitMonsterOnMonster) != 0 || partyInvolved) && fieldBattle != nullptr && monsters != nullptr &&
      monsters->monsterChara != nullptr && monsters->monsterFacts != nullptr && monsters->markMonster != nullptr) {
    for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
      fieldmap::monster::Monster* monster = slot.monster;
      if (monster == nullptr) continue;
      const chara::Actor* chara = monsters->monsterChara(monster);
      // The struck monster is engaged before its facts are read, so it is marked even when it is
      // not targetable.
      if (chara == target) {
        monsters->markMonster(monster, FieldMonsterLink::kMarkEngaged, true);
        continue;
      }
      const FieldMonsterFacts facts = monsters->monsterFacts(monster);
      if (!facts.targetable) continue;
      if (facts.engaging) {
        // Distance does not matter for a monster already engaging; the others are only alerted,
        // and only when closer to the target than kAlertReach.
        monsters->markMonster(monster, FieldMonsterLink::kMarkEngaged, true);
      } else if (field != nullptr && field->surfaceDistance != nullptr && chara != nullptr && target != nullptr &&
                 field->surfaceDistance(chara, target) < kAlertReach) {
        monsters->markMonster(monster, FieldMonsterLink::kMarkAlerted, true);
      }
    }
  }
  if (attackerKind == kHitsKindMember && field->memberFought != nullptr) field->memberFought(attacker);
}

void Manager::ReplaceCharaId(uint32_t oldChrId, uint32_t newChrId) {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (oldChrId == newChrId || oldChrId == 0xFFFF || newChrId == 0xFFFF || fieldBattle == nullptr ||
      monsters == nullptr || monsters->monsterFacts == nullptr || monsters->retargetMonster == nullptr) {
    return;
  }
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    if (slot.monster == nullptr) continue;
    const uint32_t aimed = monsters->monsterFacts(slot.monster).targetChrId;
    uint32_t chrId = aimed;
    // Both tests compare the original aim, which makes this a swap. With old 3 and new 8, an aim
    // of 3 becomes 8, 8 becomes 3 and 5 stays 5.
    if (aimed == oldChrId) chrId = newChrId;
    if (aimed == newChrId) chrId = oldChrId;
    // The retarget also turns the alert effect to the player, which every listed monster needs.
    monsters->retargetMonster(slot.monster, chrId);
  }
}

bool Manager::TurnBattleStart(chara::Actor* contact, int32_t arg, uint32_t startFlags, const char* areaName,
                              const vmath::Vector3* position, const char* settingName) {
  // Counts refused calls as well, since it runs before the checks.
  ++turnBattleStartCalls;
  if (refuseTurnBattleStart || turnBattleActive != 0 || turnBattleStarting != 0) return false;
  // Set only around the flow's start, so a request made from inside it is refused instead of
  // nesting. It is cleared before the result is looked at, so a failed start does not block the
  // next one.
  turnBattleStarting = 1;
  const bool started = FlowTurnBattleStart(*this, contact, startFlags, areaName, position, settingName);
  turnBattleStarting = 0;
  if (!started) return false;
  // The record of the last start changes only on success; a refused or failed request leaves the
  // earlier one in place.
  lastTurnBattleStart = {contact, arg, startFlags};
  lastTurnBattlePosition = ResolveTurnBattlePosition(position);
  if (endActiveVoices != nullptr) endActiveVoices();
  return true;
}

}  // namespace tenvo::battle
