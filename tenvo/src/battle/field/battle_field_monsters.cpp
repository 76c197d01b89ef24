// The battle manager's field monsters: each monster area's group of the field monsters it made,
// their registration from the areas and from restored records, and the count of their defeats.
#include "battle/manager/battle_manager.h"

#include "battle/field/battle_field_battle.h"
#include "battle/combat/battle_object.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {

namespace {

const FieldMonsterLink* g_monsterLink = nullptr;
// While it is set the field stands still: its monsters skip their frames.
constexpr uint32_t kScenarioFieldStill = 21;

// Covers the functions that registering and counting need. The update methods check the further
// ones they call themselves.
bool HasMonsterLink() {
  const FieldMonsterLink* link = g_monsterLink;
  return link != nullptr && link->newMonster != nullptr && link->deleteMonster != nullptr &&
         link->monsterChara != nullptr && link->monsterObject != nullptr && link->monsterDefeated != nullptr;
}

}  // namespace

// Keeps the pointer, not a copy, so the link must outlive its use here; null takes it away again.
void InstallFieldMonsterLink(const FieldMonsterLink* link) { g_monsterLink = link; }
const FieldMonsterLink* GetFieldMonsterLink() { return g_monsterLink; }

// Gives a chara one monster at most across the area groups. An existing one is returned, moved to
// the group of the given area if need be, and the record is then not used.
fieldmap::monster::Monster* Manager::RegisterMonster(fieldmap::MonsterAreaActor* area, chara::Actor* chara,
                                                     const uint8_t* record) {
  if (chara == nullptr || !HasMonsterLink()) return nullptr;
  MonsterAreaRecord* group = nullptr;
  for (MonsterAreaRecord& candidate : monsterAreas) {
    if (candidate.area == area) {
      group = &candidate;
      break;
    }
  }
  // An area must already have its group; none is made here.
  if (group == nullptr) return nullptr;
  for (MonsterAreaRecord& other : monsterAreas) {
    for (fieldmap::monster::Monster*& slot : other.monsters) {
      // Copied out because slot refers into the array that Erase changes. The return that follows
      // keeps the loops from going on over the changed array.
      fieldmap::monster::Monster* monster = slot;
      if (g_monsterLink->monsterChara(monster) != chara) continue;
      if (&other != group) {
        other.monsters.Erase(&slot);
        group->monsters.PushBack(monster);
      }
      return monster;
    }
  }
  fieldmap::monster::Monster* monster = g_monsterLink->newMonster(chara, record);
  if (monster == nullptr) return nullptr;
  // The manager keeps the deleter itself, so the monsters can still be deleted after the link is
  // taken away.
  deleteFieldMonster = g_monsterLink->deleteMonster;
  group->monsters.PushBack(monster);
  return monster;
}

fieldmap::monster::Monster* Manager::FindMonster(const chara::Actor* chara) const {
  if (chara == nullptr || !HasMonsterLink()) return nullptr;
  const MonsterAreaLink* areas = GetMonsterAreaLink();
  for (const MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      if (g_monsterLink->monsterChara(monster) != chara) continue;
      // Only now is the chara known to live (a group holds it): one that belongs to an area is
      // looked for in that area's group alone.
      const fieldmap::MonsterAreaActor* own =
          areas != nullptr && areas->charaArea != nullptr ? areas->charaArea(chara) : nullptr;
      // A chara whose own area differs from the group's gives null, although a monster for it was
      // found.
      return own == nullptr || own == group.area ? monster : nullptr;
    }
  }
  return nullptr;
}

// Walks the groups for dead monsters not yet counted. The object's defeatCounted flag is shared
// with CountMonsterDefeat, so whichever sees the defeat first reports it and the other stays
// silent.
void Manager::CountFieldMonsterDefeats() {
  if (!HasMonsterLink()) return;
  for (MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      Object* object = g_monsterLink->monsterObject(monster);
      if (object == nullptr || object->defeatCounted || !object->IsDead()) continue;
      // Set before the report, so a count made during that call does not report the defeat again.
      // In a group without an area the defeat is marked but not reported.
      object->defeatCounted = true;
      if (group.area != nullptr) g_monsterLink->monsterDefeated(group.area, object);
    }
  }
}

// Returns whether the actor has a field monster in a group, not whether this call counted it. It
// does not test for death, so the caller must know that the monster was defeated.
bool Manager::CountMonsterDefeat(const chara::Actor* actor) {
  if (actor == nullptr || !HasMonsterLink() || g_monsterLink->monsterChara == nullptr) return false;
  for (MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      if (g_monsterLink->monsterChara(monster) != actor) continue;
      Object* object = g_monsterLink->monsterObject(monster);
      // Counted once, also when the field's own walk saw the defeat first.
      if (object != nullptr && !object->defeatCounted && group.area != nullptr) {
        object->defeatCounted = true;
        g_monsterLink->monsterDefeated(group.area, object);
      }
      return true;
    }
  }
  return false;
}

// Searches the area groups first, then the released monsters, and deletes the first one made for
// the chara.
void Manager::ReleaseFieldMonster(const chara::Actor* chara) {
  if (chara == nullptr || g_monsterLink == nullptr || g_monsterLink->monsterChara == nullptr) return;
  for (MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster*& slot : group.monsters) {
      if (g_monsterLink->monsterChara(slot) != chara) continue;
      fieldmap::monster::Monster* monster = slot;
      // Taken out of the list before the deletion, so the list never holds a deleted monster. The
      // method must return afterwards, since the loop's references are no longer valid.
      group.monsters.Erase(&slot);
      if (deleteFieldMonster != nullptr) deleteFieldMonster(monster);
      return;
    }
  }
  for (fieldmap::monster::Monster*& slot : releasedMonsters) {
    if (g_monsterLink->monsterChara(slot) != chara) continue;
    fieldmap::monster::Monster* monster = slot;
    releasedMonsters.Erase(&slot);
    if (deleteFieldMonster != nullptr) deleteFieldMonster(monster);
    return;
  }
}

void Manager::DeleteFieldMonsters() {
  for (MonsterAreaRecord& group : monsterAreas) {
    // Without a deleter the lists are only emptied.
    if (deleteFieldMonster != nullptr) {
      for (fieldmap::monster::Monster* monster : group.monsters) deleteFieldMonster(monster);
    }
    group.monsters.RemoveAll();
  }
  if (deleteFieldMonster != nullptr) {
    for (fieldmap::monster::Monster* monster : releasedMonsters) deleteFieldMonster(monster);
  }
  releasedMonsters.RemoveAll();
}

void Manager::UpdateFieldMonsters(float dt) {
  const FieldMonsterLink* link = g_monsterLink;
  if (!HasMonsterLink() || link->updateMonster == nullptr || link->monsterLeaving == nullptr ||
      link->monsterDone == nullptr || link->finishMonster == nullptr) {
    return;
  }
  // Read once, so all monsters of this pass are treated alike even if an update changes the flag.
  const bool fieldStill = scenario::GetFlag(kScenarioFieldStill);
  for (MonsterAreaRecord& group : monsterAreas) {
    // The index advances only when the monster stays. After an erase another monster stands at the
    // same index: if B leaves A, B, C, then C is at index 1 and would be skipped by an increment.
    for (uint64_t i = 0; i < group.monsters.GetCount();) {
      fieldmap::monster::Monster* monster = group.monsters[i];
      if (!fieldStill) link->updateMonster(monster, dt);
      // Asked even while the field stands still, so a monster that is leaving still moves to the
      // released list.
      if (!link->monsterLeaving(monster)) {
        ++i;
        continue;
      }
      group.monsters.Erase(&group.monsters[i]);
      releasedMonsters.PushBack(monster);
    }
  }
  // Runs after the groups, so a monster moved above is visited there in the same pass. The
  // released ones are updated even while the field stands still.
  UpdateDyingMonsters(dt, false);
}

// Finishes the released monsters that report they are done. With releaseAll each one is finished
// at once, without an update or a question, and the list ends up empty.
void Manager::UpdateDyingMonsters(float dt, bool releaseAll) {
  const FieldMonsterLink* link = g_monsterLink;
  if (!HasMonsterLink() || link->updateMonster == nullptr || link->monsterDone == nullptr ||
      link->finishMonster == nullptr) {
    return;
  }
  for (uint64_t i = 0; i < releasedMonsters.GetCount();) {
    fieldmap::monster::Monster* monster = releasedMonsters[i];
    if (!releaseAll) {
      link->updateMonster(monster, dt);
      if (!link->monsterDone(monster)) {
        ++i;
        continue;
      }
    }
    // Released all at once too: the cursor must not keep a chara that is destroyed here.
    if (targetCursorReady && targetCursor.GetTarget() == link->monsterChara(monster)) targetCursor.SetTarget(nullptr);
    // Erased before finishMonster, so the list does not hold the monster during that call. The
    // index stays, as the next monster has moved into its place.
    releasedMonsters.Erase(&releasedMonsters[i]);
    link->finishMonster(monster);
  }
}

}  // namespace tenvo::battle
