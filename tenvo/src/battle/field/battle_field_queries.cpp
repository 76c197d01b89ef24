// What the field AI asks of the battle: the field tick and the attack intervals, the monsters near
// the leader, the engaging combatants, a chara's current target and its field-action code.
#include <cmath>
#include <cstring>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {

namespace {

// Kept as a bare pointer, so the installed link has to outlive its use here. It is null until
// something is installed, and the queries that use it test for that before calling through it.
const FieldAiLink* g_fieldAiLink = nullptr;

// Near the leader: below 60 horizontally (squared 3600) and less than 10 apart in height.
constexpr float kNearHorizontalSq = 3600.0f;
constexpr float kNearHeight = 10.0f;

// Chara kinds of the field's answers.
constexpr uint32_t kQueriesKindPlayer = 1;
constexpr uint32_t kQueriesKindParty = 2;
constexpr uint32_t kQueriesKindMonster = 3;

// Covers the two callbacks, not their results: leaderChara may still answer null, which
// GetMonstersNearPlayer and FindBattleMonsterArea test before they ask for a position.
bool HasPositions(const FieldAiLink* link) {
  return link != nullptr && link->leaderChara != nullptr && link->charaPosition != nullptr;
}

}  // namespace

void InstallFieldAiLink(const FieldAiLink* link) { g_fieldAiLink = link; }
const FieldAiLink* GetFieldAiLink() { return g_fieldAiLink; }

// A missing link, callback or monster gives null, so the callback is not handed a null monster
// from here.
fieldmap::AiChara* GetMonsterAi(fieldmap::monster::Monster* monster) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  return link != nullptr && link->monsterAi != nullptr && monster != nullptr ? link->monsterAi(monster) : nullptr;
}

// The 0 given for a missing link, callback or monster has no state bits set. GetMonstersNearPlayer
// therefore reads such a monster as inactive and passes over it.
uint32_t GetMonsterState(const fieldmap::monster::Monster* monster) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  return link != nullptr && link->monsterState != nullptr && monster != nullptr ? link->monsterState(monster) : 0;
}

// Adds dt to the intervals and resets none of them; whoever consumes an interval has to set it
// back.
void Manager::UpdateFieldTick(float dt, float (&attackIntervals)[kAttackIntervalCount]) {
  ++fieldTick;
  for (float& interval : attackIntervals) interval += dt;
}

// The caller's array needs room for kMaxNearMonsters entries. Just the entries below the returned
// count are written, in the order of the area records and not by distance.
uint32_t Manager::GetMonstersNearPlayer(fieldmap::monster::Monster** out) const {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  const FieldAiLink* field = g_fieldAiLink;
  if (monsters == nullptr || monsters->monsterChara == nullptr || !HasPositions(field)) return 0;
  const chara::Actor* leader = field->leaderChara();
  if (leader == nullptr) return 0;
  const vmath::Vector3 centre = field->charaPosition(leader);
  uint32_t count = 0;
  for (const MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      // Tested before the write below, so out is not overrun. Once the list is full, monsters
      // further along are left out even if they stand nearer.
      if (count >= kMaxNearMonsters) return count;
      const chara::Actor* chara = monsters->monsterChara(monster);
      if (chara == nullptr || (GetMonsterState(monster) & FieldMonsterLink::kActive) == 0) continue;
      const vmath::Vector3 d = field->charaPosition(chara) - centre;
      // Both limits are strict. An offset of (36, 9, 47) gives 1296 + 2209 = 3505 and is listed;
      // (60, 0, 0) gives exactly 3600 and is not.
      if (std::fabs(d.y) < kNearHeight && d.x * d.x + d.z * d.z < kNearHorizontalSq) out[count++] = monster;
    }
  }
  return count;
}

namespace {

// A listed monster that is alive, or has no combat entity, and engages the party.
bool QueriesEngaging(const FieldMonsterLink* link, fieldmap::monster::Monster* monster) {
  // Calls monsterFacts and monsterObject without testing them, so callers must have passed the
  // link through QueriesHasFacts first.
  if (monster == nullptr || !link->monsterFacts(monster).engaging) return false;
  const Object* object = link->monsterObject(monster);
  return object == nullptr || !object->IsDead();
}

// monsterChara is not part of this test; IsEngagingCombatant needs it too and checks it
// separately.
bool QueriesHasFacts(const FieldMonsterLink* link) {
  return link != nullptr && link->monsterObject != nullptr && link->monsterFacts != nullptr;
}

}  // namespace

bool Manager::HasEngagingMonster() const {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (fieldBattle == nullptr || !QueriesHasFacts(link)) return false;
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    if (QueriesEngaging(link, slot.monster)) return true;
  }
  return false;
}

// Matches the chara to a combatant slot, then applies the same test as HasEngagingMonster, so a
// chara outside the field battle gets false.
bool Manager::IsEngagingCombatant(const chara::Actor* chara) const {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (chara == nullptr || fieldBattle == nullptr || !QueriesHasFacts(link) || link->monsterChara == nullptr) {
    return false;
  }
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    // The null test has to stand first because monsterChara is called before QueriesEngaging makes
    // its own. Comparing charas next means the facts are asked just for a matching slot.
    if (slot.monster != nullptr && link->monsterChara(slot.monster) == chara && QueriesEngaging(link, slot.monster)) {
      return true;
    }
  }
  return false;
}

void Manager::GetEngagedMonsters(vrx::FixedArray<fieldmap::monster::Monster*, kMaxEngagedMonsters>& out,
                                 bool engagedOnly) const {
  // Cleared before the early returns, so a caller who reuses its array gets an empty list and not
  // the previous one.
  out.Clear();
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (fieldBattle == nullptr || link == nullptr || link->monsterFacts == nullptr) return;
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    if (out.IsFull()) return;
    if (slot.monster == nullptr) continue;
    const FieldMonsterFacts facts = link->monsterFacts(slot.monster);
    if (facts.state == FieldMonsterFacts::kStateFinished || facts.state == FieldMonsterFacts::kStateGone ||
        facts.leaving) {
      continue;
    }
    // A dying monster stays listed only while both its dying and fading facts hold; with either
    // one false it is dropped.
    if (facts.state == FieldMonsterFacts::kStateDying && !(facts.dying && facts.fading)) continue;
    if (engagedOnly && !facts.engaged) continue;
    out.Add(slot.monster);
  }
}

namespace {

// A monster row with a non-zero exclusion keeps the area it names from hosting a battle.
bool QueriesAreaExcluded(const MonsterAreaLink* areas, const fieldmap::MonsterAreaActor* area) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* rows = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  const char* name = areas->areaName != nullptr ? areas->areaName(area) : nullptr;
  // A missing table or area name is caught in the loop condition: the loop makes no pass and the
  // area counts as not excluded.
  for (uint32_t r = 0; rows != nullptr && name != nullptr && r < rows->GetParamCount(); ++r) {
    const datatable::MonsterSettingParam* row = rows->GetParam(r);
    if (row != nullptr && row->exclusion != 0 && row->areaName != nullptr && std::strcmp(row->areaName, name) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Searches in two passes, both limited to areas on the leader's own navigation path. The first
// takes the nearest area by its stage point; if that finds none, the second takes the area of the
// nearest field combatant.
fieldmap::MonsterAreaActor* Manager::FindBattleMonsterArea() const {
  const FieldAiLink* field = g_fieldAiLink;
  const MonsterAreaLink* areas = GetMonsterAreaLink();
  if (!HasPositions(field) || field->navigationPathAt == nullptr || areas == nullptr ||
      areas->areaNavigationPath == nullptr) {
    return nullptr;
  }
  const chara::Actor* player = field->leaderChara();
  if (player == nullptr) return nullptr;
  const vmath::Vector3 at = field->charaPosition(player);
  const vrx::SceneNavigationPath* here = field->navigationPathAt(at);
  if (here == nullptr) return nullptr;
  // Paths are compared by address, so two areas match when they share the very same path object. A
  // null area is refused here, which the second pass relies on.
  auto onPath = [areas, here](const fieldmap::MonsterAreaActor* area) {
    return area != nullptr && areas->areaNavigationPath(area) == here;
  };
  fieldmap::MonsterAreaActor* best = nullptr;
  float bestDistance = 0.0f;
  if (areas->stagePoint != nullptr) {
    for (const MonsterAreaRecord& group : monsterAreas) {
      if (!onPath(group.area) || QueriesAreaExcluded(areas, group.area)) continue;
      // Squared lengths order the same way as lengths and save the root. The strict comparison
      // below keeps the earlier record on a tie.
      const float distance = vmath::LengthSqr(areas->stagePoint(group.area) - at);
      if (best == nullptr || distance < bestDistance) {
        best = group.area;
        bestDistance = distance;
      }
    }
  }
  if (best != nullptr || fieldBattle == nullptr) return best;
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (monsters == nullptr || monsters->monsterChara == nullptr || areas->charaArea == nullptr) return nullptr;
  for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
    if (slot.monster == nullptr) continue;
    const chara::Actor* chara = monsters->monsterChara(slot.monster);
    fieldmap::MonsterAreaActor* area = chara != nullptr ? areas->charaArea(chara) : nullptr;
    if (!onPath(area)) continue;
    // The chara cannot be null here: a null chara gave a null area, and onPath has already turned
    // that away.
    const float distance = vmath::LengthSqr(field->charaPosition(chara) - at);
    if (best == nullptr || distance < bestDistance) {
      best = area;
      bestDistance = distance;
    }
  }
  return best;
}

void Manager::PublishEngagedMonsters() {
  vrx::FixedArray<fieldmap::monster::Monster*, kMaxEngagedMonsters> listed;
  GetEngagedMonsters(listed, false);
  const FieldMonsterLink* link = GetFieldMonsterLink();
  // Zeroed before the link is tested, so without a link readers see an empty list and not the
  // charas of the last call.
  engagedMonsterCount = 0;
  if (link == nullptr || link->monsterChara == nullptr) return;
  for (fieldmap::monster::Monster* monster : listed) {
    // The field's readers change the charas they are handed (targets, markers).
    engagedMonsters[engagedMonsterCount++] = const_cast<chara::Actor*>(link->monsterChara(monster));
  }
}

// During a turn battle the answer comes from the battle charas; outside it, from the target cursor
// or the field link.
chara::Actor* Manager::GetTargetOf(const chara::Actor* chara) const {
  if (chara == nullptr) return nullptr;
  if (turnBattleActive != 0) {
    for (const Chara* battleChara : charas) {
      const CharaInfo info = FlowCharaInfo(battleChara);
      if (info.actor == chara) return info.target;
    }
    // A chara that is not in the running turn battle has no target; the field's answer is not used
    // as a fallback.
    return nullptr;
  }
  const FieldAiLink* field = g_fieldAiLink;
  if (field == nullptr) return nullptr;
  if (field->charaKind != nullptr) {
    const uint32_t kind = field->charaKind(chara);
    // With nothing under the cursor the player is not answered with null here but goes on to the
    // field's own target below.
    if (kind == kQueriesKindPlayer && targetCursor.GetTarget() != nullptr) return targetCursor.GetTarget();
    if (kind != kQueriesKindPlayer && kind != kQueriesKindParty && kind != kQueriesKindMonster) return nullptr;
  }
  return field->fieldTargetOf != nullptr ? field->fieldTargetOf(chara) : nullptr;
}

int32_t Object::CheckFieldAction(bool requireReady) const {
  const FieldAiLink* field = g_fieldAiLink;
  if (chara_ == nullptr || field == nullptr || field->fieldActionCode == nullptr) return kFieldActionNone;
  const int32_t code = field->fieldActionCode(chara_, requireReady);
  // kFieldActionNone is also the upper bound of the accepted codes, so negative or larger answers
  // from the link become it and callers need not check the range.
  return code >= 0 && code <= kFieldActionNone ? code : kFieldActionNone;
}

}  // namespace tenvo::battle
