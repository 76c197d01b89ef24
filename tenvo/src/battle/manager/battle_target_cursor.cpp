// Locking on and switching targets: the lock-on search among the field monsters, the cursor's
// steps through them in screen order, and the cursor's record as the field and the charas set it.
#include "battle/manager/battle_target_cursor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {
namespace {

// Held by value, so GetLockOnLink never returns null. Removing the link resets the entries to
// null, which is why each entry is tested before it is called.
LockOnLink g_lockOnLink;

// The radius of target switching while field monsters fight, else the lock-on range.
constexpr float kSwitchRadiusFieldBattle = 16.0f;
// Target switching looks at near actors first, then at every one.
constexpr float kSwitchPassRadii[] = {10.0f, 1000.0f};
constexpr uint32_t kMaxCandidates = 70;
// What hides a candidate from a step.
constexpr uint32_t kSwitchOcclusionMask = 8;

struct Candidate {
  float screenX = 0.0f;
  chara::Actor* actor = nullptr;
};

// The targetable field monsters, in group order, at most kMaxCandidates.
uint32_t CollectFieldTargets(const Manager& battles, chara::Actor** out) {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (monsters == nullptr || monsters->monsterChara == nullptr) return 0;
  constexpr uint32_t kWanted = FieldMonsterLink::kActive | FieldMonsterLink::kTargetable;
  uint32_t count = 0;
  for (const MonsterAreaRecord& group : battles.monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      // `out` must have room for kMaxCandidates actors; monsters past that number are dropped.
      if (count >= kMaxCandidates) return count;
      const chara::Actor* chara = monsters->monsterChara(monster);
      // Comparing with the whole mask demands both bits; a test for non-zero would accept either
      // one.
      if (chara != nullptr && (GetMonsterState(monster) & kWanted) == kWanted) {
        out[count++] = const_cast<chara::Actor*>(chara);
      }
    }
  }
  return count;
}

}  // namespace

void InstallLockOnLink(const LockOnLink* link) { g_lockOnLink = link != nullptr ? *link : LockOnLink{}; }
const LockOnLink* GetLockOnLink() { return &g_lockOnLink; }

// Appends to `out` without clearing it and stops when it is full. A missing searcher or link entry
// adds nothing.
void Manager::CollectFieldActorsInRange(const chara::Actor* searcher, float range,
                                        vrx::FixedArray<chara::Actor*, kMaxCharas>& out) const {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (searcher == nullptr || monsters == nullptr || monsters->monsterChara == nullptr ||
      g_lockOnLink.surfaceDistanceXZ == nullptr) {
    return;
  }
  for (const MonsterAreaRecord& group : monsterAreas) {
    for (fieldmap::monster::Monster* monster : group.monsters) {
      if ((GetMonsterState(monster) & FieldMonsterLink::kTargetable) == 0) continue;
      const chara::Actor* chara = monsters->monsterChara(monster);
      if (chara == nullptr || (g_lockOnLink.viewCulled != nullptr && g_lockOnLink.viewCulled(chara))) continue;
      // Starts false, so an actor is rejected unless the link reports it on the same level.
      bool sameLevel = false;
      const float distance = g_lockOnLink.surfaceDistanceXZ(chara, searcher, &sameLevel);
      if (distance > range || !sameLevel) continue;
      if (out.IsFull()) return;
      out.Add(const_cast<chara::Actor*>(chara));
    }
  }
}

// Gathers candidates by battle mode, then keeps the nearest one that passes. Both searches are
// given kLockOnRange, so `maxDistance` can narrow the result but not widen it. The two flag
// arguments reach only the turn battle's search.
chara::Actor* Manager::FindLockOnTarget(const chara::Actor* searcher, uint32_t targetFlags, uint32_t searchFlags,
                                        float maxDistance, bool testOcclusion) const {
  const FieldAiLink* field = GetFieldAiLink();
  if (searcher == nullptr || field == nullptr) return nullptr;
  vrx::FixedArray<chara::Actor*, kMaxCharas> found;
  if (turnBattleActive != 0) {
    chara::Actor* listed[kMaxCharas];
    const uint32_t count =
        FlowActorsInRange(*this, searcher, targetFlags, searchFlags, kLockOnRange, listed, kMaxCharas);
    for (uint32_t i = 0; i < count; ++i) found.Add(listed[i]);
  } else {
    CollectFieldActorsInRange(searcher, kLockOnRange, found);
  }
  chara::Actor* best = nullptr;
  float bestDistance = FLT_MAX;
  for (chara::Actor* actor : found) {
    if (actor == searcher) continue;
    float screenX = 0.0f;
    if (turnBattleActive == 0 && (g_lockOnLink.onScreen == nullptr || !g_lockOnLink.onScreen(actor, &screenX))) {
      continue;
    }
    // With neither distance entry installed each distance stays 0, and the first candidate that
    // passes wins.
    float distance = 0.0f;
    if (field->surfaceDistance != nullptr) {
      distance = field->surfaceDistance(searcher, actor);
    } else if (field->charaPosition != nullptr) {
      distance = vmath::Length(field->charaPosition(actor) - field->charaPosition(searcher));
    }
    if (distance > maxDistance || !(distance < bestDistance)) continue;
    // Tested after the distance, so only a would-be best costs an occlusion query, and before
    // `bestDistance` is updated: a hidden actor at 5 must not shut out a visible one at 8.
    if (testOcclusion && g_lockOnLink.occluded != nullptr && g_lockOnLink.occluded(actor, kLockOnOcclusionMask)) {
      continue;
    }
    best = actor;
    bestDistance = distance;
  }
  return best;
}

TargetCursor::TargetCursor() {
  // The machine keeps this object's address, so the cursor must stay where it was constructed.
  stateMachine.user = this;
  stateMachine.Reset(kStateField);
}

void TargetCursor::SetTarget(chara::Actor* actor) {
  // Repeating the current target must not replay the sound or notify the link again.
  if (actor == target) return;
  if (actor != nullptr && target == nullptr) {
    if (layout != nullptr) layout->visible = 1;
    charaCursorFade = 1;
  } else if (actor == nullptr) {
    charaCursorFade = 0;
  } else {
    // Reached only when both the old and the new target are non-null.
    sound::PlaySE(kSwitchSound);
  }
  // Stored before the link is told, so a callback that reads GetTarget sees the new actor.
  target = actor;
  if (stateMachine.GetCurrentState() == kStateField && infoRoot != nullptr) {
    infoRoot->SetHidden(actor == nullptr);
    infoTargetChanged = actor != nullptr;
  }
  if (g_lockOnLink.targetChanged != nullptr) g_lockOnLink.targetChanged(actor);
}

// Clears `target` directly instead of through SetTarget, so the link is not notified and no fade
// is requested.
void TargetCursor::Reset() {
  if (point != nullptr) point->alpha = vrx::Tween<float>{};
  if (infoRoot != nullptr) infoRoot->SetHidden(true);
  target = nullptr;
  areaFlags = kNoSkillAreaFlags;
  skill = nullptr;
  stateMachine.Reset(kStateField);
}

// `count` must be at least 1. Overshoot is not carried round: of 5 entries, -3 from entry 1 lands
// on 4 with `wrap`, not on 3, and on 0 without it.
int32_t TargetCursor::StepIndex(int32_t current, int32_t step, int32_t count, bool wrap) {
  const int32_t last = count - 1;
  int32_t next = current + step;
  if (next < 0) next = wrap ? last : 0;
  if (next > last) next = wrap ? 0 : last;
  return next;
}

void TargetCursor::UpdateLockOn(int32_t step, bool skipOccluded, bool wrap) {
  const Manager* battles = Manager::GetInstance();
  const FieldAiLink* field = GetFieldAiLink();
  if (battles == nullptr || field == nullptr || field->leaderChara == nullptr || field->charaPosition == nullptr) {
    return;
  }
  const chara::Actor* leader = field->leaderChara();
  // With nothing locked the call only acquires a target; `step` and `wrap` play no part.
  if (target == nullptr) {
    SetTarget(battles->FindLockOnTarget(leader, targetFlags, areaFlags, FLT_MAX, skipOccluded));
    return;
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Done before the turn-battle branch, so StepTurnTarget receives the final direction.
  if (save != nullptr && save->GetSystemData().ReversesTargetSwitch()) step = -step;
  if (battles->turnBattleActive != 0) {
    StepTurnTarget(leader, step, skipOccluded, wrap);
    return;
  }
  if (leader == nullptr || g_lockOnLink.onScreen == nullptr) return;
  chara::Actor* actors[kMaxCandidates];
  const uint32_t count = CollectFieldTargets(*battles, actors);
  const float radius = battles->IsFieldBattleActive() ? kSwitchRadiusFieldBattle : Manager::kLockOnRange;
  const vmath::Vector3 centre = field->charaPosition(leader);
  Candidate entries[kMaxLockOnEntries];
  chara::Actor* chosen = nullptr;
  uint32_t n = 0;
  // The smaller of the pass's reach and `radius` decides. In a field battle the first pass takes
  // actors within 10 units and the second those within 16. Each pass rebuilds the list from
  // nothing.
  for (uint32_t pass = 0; pass < 2 && chosen == nullptr; ++pass) {
    const float r = kSwitchPassRadii[pass];
    n = 0;
    int32_t current = -1;
    for (uint32_t i = 0; i < count && n < kMaxLockOnEntries; ++i) {
      chara::Actor* actor = actors[i];
      const vmath::Vector3 d = field->charaPosition(actor) - centre;
      const float flatSq = d.x * d.x + d.z * d.z;
      // Both the search radius and the pass's reach; the current target is kept in any case.
      if (actor != target && (flatSq > r * r || flatSq > radius * radius)) continue;
      float screenX = 0.0f;
      if (!g_lockOnLink.onScreen(actor, &screenX)) continue;
      if (skipOccluded && g_lockOnLink.occluded != nullptr && g_lockOnLink.occluded(actor, kSwitchOcclusionMask)) {
        continue;
      }
      entries[n++] = {screenX, actor};
    }
    // Being stable, the sort keeps actors with equal screenX in group order, so repeated steps
    // meet them in the same sequence.
    std::stable_sort(entries, entries + n, [](const Candidate& a, const Candidate& b) { return a.screenX < b.screenX; });
    for (uint32_t i = 0; i < n; ++i) {
      if (entries[i].actor == target) current = static_cast<int32_t>(i);
    }
    // The target did not make the list, for instance because it is off screen or occluded, so
    // there is no entry to step from.
    if (current < 0) continue;
    const int32_t next = StepIndex(current, step, static_cast<int32_t>(n), wrap);
    // A near pass that goes nowhere gives way to the wider one. With the target alone within 10
    // units, n is 1 and `next` equals `current`. The second pass accepts staying put, and
    // SetTarget then ignores the unchanged actor.
    if (pass == 0 && next == current) continue;
    chosen = entries[next].actor;
  }
  // Still null here means the second pass could not place the target, so its entry with the lowest
  // screenX is taken. With no entries the old target stays locked.
  if (chosen == nullptr && n > 0) chosen = entries[0].actor;
  if (chosen != nullptr) SetTarget(chosen);
}

}  // namespace tenvo::battle
