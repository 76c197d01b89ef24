// The battle chara's target rules: who a skill may act on, the target lists an action builds,
// checks, sorts and repairs, and the saved targeting of interrupted actions.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"

namespace tenvo::battle {
namespace {

// Main states in which a defeated chara can no longer be chosen even by a revival skill.
constexpr int32_t kTargetGoneStates[] = {37, 38, 41, 42, 43};
// Effect types of a skill that care about the side a target is hit from: physical and magical
// side hits, physical and magical back hits; and the effect that needs a partner's control bits.
constexpr uint16_t kEffectSideHits[] = {13, 16};
constexpr uint16_t kEffectBackHits[] = {14, 17};
constexpr uint16_t kEffectPartnerOnly = 136;
// Object flag: the chara may be targeted only by its partner.
constexpr uint32_t kObjectPartnerOnly = 0x100000;
// Control flag: the chara is not chosen by its own side.
constexpr uint32_t kControlNotByOwnSide = 0x80;
// Status-row letter: a defeated chara stays on the field (and a 0x800 skill may choose it).
constexpr uint32_t kRowStaysDefeated = 0x1;
// Battle voices: many targets at once; a hit from the back or the side.
constexpr int32_t kVoiceManyTargets = 2;
constexpr int32_t kVoiceFlankHit = 3;
// The count is compared with "at least", so four targets are enough for the voice.
constexpr uint32_t kManyTargets = 4;
constexpr uint32_t kSubSkillKind = 9;
constexpr float kTargetsDegreesPerRadian = 57.29577951308232f;

bool TargetsIsMonster(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// There are two sides, monsters and everyone else. A chara without an actor counts as no monster.
bool TargetsSameSide(const Chara* a, const Chara* b) { return TargetsIsMonster(a) == TargetsIsMonster(b); }

const datatable::SkillEffect* TargetsFindEffect(const datatable::SkillParam* skill, uint16_t type) {
  if (skill == nullptr) return nullptr;
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == type) return &effect;
  }
  return nullptr;
}

bool TargetsHasAnyEffect(const datatable::SkillParam* skill, const uint16_t (&types)[2]) {
  return TargetsFindEffect(skill, types[0]) != nullptr || TargetsFindEffect(skill, types[1]) != nullptr;
}

vmath::Vector3 TargetsPositionOf(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// Height is ignored: offsets of 3 in x and 4 in z give 5, whatever the difference in y.
float TargetsPlanarDistance(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Finds the manager's own chara by id, so that target lists hold charas from that list rather than
// whatever a target actor points to.
Chara* TargetsListedChara(const Manager& manager, uint32_t chrId) {
  for (Chara* chara : manager.charas) {
    if (chara != nullptr && chara->actor != nullptr && chara->actor->chrId == chrId) return chara;
  }
  return nullptr;
}

bool TargetsListed(const Chara::TargetList& list, const Chara* chara) {
  for (const TargetEntry& entry : list) {
    if (entry.chara == chara) return true;
  }
  return false;
}

// The reach of a skill for this chara: an item's own reach when it has one, else as the chara's
// equipment widens it.
float TargetsReach(const Chara& user, const datatable::SkillParam* skill) {
  if (skill == nullptr) return 0.0f;
  const Object* object = user.GetObject();
  // An item reach of 0 means none is set, and the item is then measured like any other skill.
  if (skill->kind == Chara::kKindItem && object != nullptr) {
    const int32_t itemReach = object->GetParam(Object::kParamItemReach);
    if (itemReach != 0) return static_cast<float>(itemReach);
  }
  // This is an exact comparison, so a shape that has further bits set takes value36 instead of
  // rangeRadius.
  if (skill->targetShape == Chara::kShapeAroundUser) {
    return object != nullptr ? object->passive.ModifySkillRange(skill, skill->rangeRadius) : skill->rangeRadius;
  }
  return object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
}

}  // namespace

// The type hash is compared before the static_cast, which would be invalid for an actor of another
// type. GetMoveRange and SetupSkillTargets take null as no cap on the range.
const TurnAreaActor* Chara::GetBattleArea() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->battleArea == nullptr ||
      manager->battleArea->GetTypeHash() != TurnAreaActor::kTypeHash) {
    return nullptr;
  }
  return static_cast<const TurnAreaActor*>(manager->battleArea);
}

// The tests run from special cases to general rules, and some give the final answer at once, so
// their order is part of the rule. Skill may be null; then only the partner effect at the end is
// skipped.
bool Chara::CanTarget(const Chara* target, uint32_t targetFlags, const datatable::SkillParam* skill) const {
  if (target == nullptr) return false;
  const Object* object = target->GetObject();
  if (object != nullptr && (object->flags & kObjectPartnerOnly) != 0 && target->partner != this) return false;
  // For a held chara this flag alone decides: neither side, self nor defeat is looked at any more.
  if (object != nullptr && object->conditions.Has(kConditionHeld)) return (targetFlags & kTargetHeld) != 0;
  // With kTargetGuests a guest is judged only by being on the opposite side; the self, reserve and
  // defeat tests below do not apply to it.
  if ((targetFlags & kTargetGuests) != 0 && target->actor != nullptr && target->actor->IsGuestMember()) {
    return TargetsIsMonster(this) != TargetsIsMonster(target);
  }
  if (object != nullptr && object->conditions.Has(kConditionOwnSideOnly) && !TargetsSameSide(this, target)) {
    return false;
  }
  if (target == this) {
    if ((targetFlags & kTargetSelf) == 0) return false;
  } else {
    if (target->IsPlayerSide(true) && target->aiControlled == 0 && target->actor != nullptr &&
        target->actor->kind == chara::kCharaKindReserve && (targetFlags & kTargetReserve) == 0) {
      return false;
    }
    if (TargetsSameSide(this, target)) {
      if ((targetFlags & kTargetOwnSide) == 0 || (target->controlFlags & kControlNotByOwnSide) != 0) return false;
    } else if ((targetFlags & kTargetOtherSide) == 0) {
      return false;
    }
  }
  // Living charas skip this block, so the two dead flags add defeated charas to the choice and do
  // not shut out living ones.
  if (object != nullptr && object->IsDead()) {
    // A revival skill needs the target's hp to be exactly 0 and its state not among the gone ones.
    // This branch goes first, so with kTargetDead set the status-row letter is not asked for.
    if ((targetFlags & kTargetDead) != 0) {
      const int32_t state = target->GetState();
      if (object->GetParam(Object::kParamHp) != 0 ||
          std::find(std::begin(kTargetGoneStates), std::end(kTargetGoneStates), state) != std::end(kTargetGoneStates)) {
        return false;
      }
    } else {
      const datatable::StatusParam* row = target->actor != nullptr ? target->actor->statusParam : nullptr;
      if ((targetFlags & kTargetDeadStaying) == 0 || row == nullptr || (row->letters & kRowStaysDefeated) == 0) {
        return false;
      }
    }
  }
  if (const datatable::SkillEffect* effect = TargetsFindEffect(skill, kEffectPartnerOnly)) {
    // One common bit is enough: with a = 0x6 a partner with control flag 0x4 passes and one with
    // only 0x8 does not.
    return target->partner == this && (static_cast<uint32_t>(effect->a) & target->controlFlags) != 0;
  }
  return true;
}

// Looks for the held condition that this chara itself caused. A suspended entry does not count,
// nor does one from another holder.
Chara* Chara::FindHeldChara() const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return nullptr;
  for (Chara* chara : manager->charas) {
    if (chara == nullptr || chara == this || chara->GetObject() == nullptr) continue;
    for (const ConditionEntry& entry : chara->GetObject()->conditions.entries) {
      if (entry.type == kConditionHeld && entry.suspended == 0 && entry.sourceChrId == chrId) return chara;
    }
  }
  return nullptr;
}

// The shape bits are tested as all, then area, then single, and only the first that fits is used.
// A shape with both area and single therefore yields just the charas in the area, and
// SetupSkillTargets adds the single target itself. The area case needs skillArea to exist; without
// it the list stays empty.
void Chara::CollectTargets(const datatable::SkillParam* skill, const chara::Actor* target, TargetList& out) const {
  out.Clear();
  const Manager* manager = Manager::GetInstance();
  if (skill == nullptr || manager == nullptr) return;
  const uint32_t flags = skill->letters;
  if ((skill->targetShape & kShapeAll) != 0) {
    for (Chara* chara : manager->charas) {
      if (CanTarget(chara, flags, skill)) out.Add(TargetEntry{chara, 0, 0});
    }
  } else if ((skill->targetShape & kShapeArea) != 0) {
    if (skillArea == nullptr) return;
    for (Chara* chara : manager->charas) {
      if (chara == nullptr || chara->actor == nullptr || !CanTarget(chara, flags, skill)) continue;
      if (skillArea->GetInfo().IsInside(TargetsPositionOf(chara->actor), chara->GetCollisionRadius())) {
        out.Add(TargetEntry{chara, 0, 0});
      }
    }
  } else if ((skill->targetShape & kShapeSingle) != 0) {
    // For a skill on a held chara the target passed in is replaced by the one this chara holds, or
    // by nobody.
    if ((flags & kTargetHeld) != 0) {
      const Chara* held = FindHeldChara();
      target = held != nullptr ? held->actor : nullptr;
    }
    if (target == nullptr) return;
    Chara* chara = target->battleChara;
    if (chara != nullptr && CanTarget(chara, flags, skill)) {
      if (Chara* listed = TargetsListedChara(*manager, target->chrId)) out.Add(TargetEntry{listed, 0, 0});
    }
  }
}

// Tells from which side of this chara the given point lies, by the angle to its facing on the
// ground plane. With both arcs at 90, an angle of 30 is front (below 45), 100 is side and 150 is
// back (above 135). A point at the chara's own spot has no side and gives 0.
uint32_t Chara::GetHitDirection(const vmath::Vector3& from) const {
  if (actor == nullptr) return 0;
  const vmath::Vector3 position = actor->GetTransform()->position;
  const vmath::Vector3 d(from.x - position.x, 0.0f, from.z - position.z);
  const float length = vmath::Length(d);
  if (!(length > 0.0f)) return 0;
  const vmath::Vector3 forward = vmath::Rotate(actor->GetTransform()->rotation, vmath::Vector3::ZAxis());
  const float forwardLength = vmath::Length(forward);
  const float cosine = forwardLength > 0.0f ? vmath::Dot(d, forward) / (length * forwardLength) : 1.0f;
  // Rounding can push the cosine slightly past 1, for which acos gives NaN, hence the clamp.
  const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kTargetsDegreesPerRadian;
  const datatable::StatusParam* row = actor->statusParam;
  // Without a status row both arcs are 0, and every direction then counts as side.
  const float front = row != nullptr ? row->frontArc : 0.0f;
  const float back = row != nullptr ? row->backArc : 0.0f;
  if (angle < front / 2.0f) return kSideFront;
  if (angle > 180.0f - back / 2.0f) return kSideBack;
  return kSideSide;
}

// Uses the side that SetupSkillTargets noted in the entry, not the present position, so later
// movement does not change it. A chara that is not in the list gets the plain skill letters.
uint32_t Chara::GetSkillFlagsForTarget(const Chara* target) const {
  if (currentSkill == nullptr) return 0;
  uint32_t side = 0;
  for (const TargetEntry& entry : targets) {
    if (entry.chara == target) {
      side = entry.side;
      break;
    }
  }
  uint32_t flags = currentSkill->letters;
  if ((side & kSideSide) != 0 && TargetsHasAnyEffect(currentSkill, kEffectSideHits)) {
    flags |= 0x4;
  } else if ((side & kSideBack) != 0 && TargetsHasAnyEffect(currentSkill, kEffectBackHits)) {
    flags |= 0x2;
  }
  return flags;
}

// Rebuilds the target lists for a skill and then tests line, sight, route and reach in turn. A
// null skill just empties the lists. kTargetsBlocked tells that the way or the view fails,
// kTargetsNone that there is nobody to act on.
int32_t Chara::SetupSkillTargets(const datatable::SkillParam* skill) {
  if (skill == nullptr) {
    subTargetIndex = 0;
    targets.Clear();
    subTargets.Clear();
    return kTargetsNone;
  }
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return kTargetsNone;
  const uint16_t shape = skill->targetShape;
  TargetList collected;
  if ((shape & kShapeArea) != 0) {
    // Gathered into a local list so that the old targets are still intact if the single target
    // turns out to be missing and the function returns.
    CollectTargets(skill, targetActor, collected);
    const uint32_t kind = actor->kind;
    const bool playerKind = kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember ||
                            kind == chara::kCharaKindReserve ||
                            (kind == chara::kCharaKindNpc && actor->statusParam != nullptr && actor->statusParam->kind == 0);
    if (collected.GetCount() >= kManyTargets && playerKind && TargetsIsMonster(collected[0].chara) &&
        manager->hud != nullptr) {
      manager->hud->RequestVoice(kVoiceManyTargets, actor);
    }
  }
  Chara* single = nullptr;
  if ((shape & kShapeSingle) != 0) {
    single = targetActor != nullptr ? TargetsListedChara(*manager, targetActor->chrId) : nullptr;
    if (single == nullptr) return kTargetsNone;
  }
  subTargetIndex = 0;
  targets.Clear();
  subTargets.Clear();
  // The chosen target goes in first and the area's charas follow without repeating it, so entry 0
  // is the main target whenever the shape has one.
  if (single != nullptr) targets.Add(TargetEntry{single, 0, 0});
  for (const TargetEntry& entry : collected) {
    if (!TargetsListed(targets, entry.chara)) targets.Add(TargetEntry{entry.chara, 0, 0});
  }

  const vmath::Vector3 userPos = actor->GetTransform()->position;
  const bool backHits = TargetsHasAnyEffect(skill, kEffectBackHits);
  const bool sideHits = TargetsHasAnyEffect(skill, kEffectSideHits);
  // Directions are worked out only for skills with a side or back effect; for other skills the
  // entries keep side 0.
  if (backHits || sideHits) {
    for (TargetEntry& entry : targets) {
      const uint32_t side = entry.chara != nullptr ? entry.chara->GetHitDirection(userPos) : 0;
      entry.side |= side;
      if (((backHits && (side & kSideBack) != 0) || (sideHits && (side & kSideSide) != 0)) && manager->hud != nullptr) {
        manager->hud->RequestVoice(kVoiceFlankHit, actor);
      }
    }
  }

  // kShapeMoveLine must match in full, not just in one bit. The chara itself ends up at targetPos,
  // so that spot has to be both visible and free to stand on.
  if ((shape & kShapeMoveLine) == kShapeMoveLine) {
    uint32_t mask = kMaskStand;
    if ((shape & kShapeNoNavigationTest) == 0) mask |= kMaskCharas;
    if (!CanSeeTarget(skill, userPos, nullptr, &targetPos, 1) || !CanStandPosition(targetPos, mask, 0.0f, false, true)) {
      return kTargetsBlocked;
    }
  }
  const uint32_t sightFlags =
      (shape == kShapeAroundUser || !(skill->value36 > 0.0f) || (shape & kShapeLine) != 0) ? 7u : 3u;
  Chara* targetChara = targetActor != nullptr ? TargetsListedChara(*manager, targetActor->chrId) : nullptr;
  if (IsPlayerControlled()) {
    // Bit 0x4 is taken off here, so CheckReachAndSight tests the one target or point and does not
    // mark entries of the list as blocked.
    if (!CheckReachAndSight(skill, userPos, &targets, targetChara, &targetPos, sightFlags & ~0x4u)) {
      return kTargetsBlocked;
    }
    // The route search is repeated only for a new target or skill, or when the cached result is a
    // failure, so a player who holds the same aim reuses the earlier route.
    if (routeTarget != targetChara || routeSkill != skill) {
      routeCache = FindRouteResult{};
      routeTarget = targetChara;
      routeSkill = skill;
    }
    if (routeCache.kind == FindRouteResult::kFailed) {
      routeCache = manager->SetupAttackRoute(skill, this, targetChara, nullptr, &targetPos, true);
    }
    routeTargetPos = targetPos;
    route = routeCache;
    if (!route.Reaches()) return kTargetsBlocked;
  } else {
    const TurnAreaActor* area = GetBattleArea();
    float range = GetMoveRange(nullptr);
    if (area != nullptr) range = std::min(range, area->GetRadius() * 2.0f);
    // A chara that cannot move has no route to look for and is judged by the reach test below
    // alone.
    if (range > 0.0f) {
      route = manager->SetupAttackRoute(skill, this, targetChara, nullptr, &targetPos, true);
      if (!route.Reaches()) return kTargetsBlocked;
    }
  }

  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> inReach;
  manager->CollectActorsInRange(actor, skill, skill->letters, shape, TargetsReach(*this, skill), inReach, nullptr);
  bool found = false;
  for (const chara::Actor* listed : inReach) found = found || listed == targetActor;
  // The target actor itself has to be in reach; other charas in reach do not make the skill
  // usable.
  if (!found) return kTargetsNone;
  if ((shape & kShapeArea) != 0 && targets.IsEmpty()) return kTargetsNone;
  // The sub-skill is taken from currentSkill, not from the skill passed in. Without one,
  // subTargets stay empty from the clearing above.
  if (currentSkill != nullptr) SetSubSkillTargets(FindSkillOfKind(currentSkill->id, kSubSkillKind), nullptr);
  return kTargetsUsable;
}

// With a target, its reach is tested first and then the sight; with only a point there is no reach
// test. If neither is given the answer is false.
bool Chara::CheckReachAndSight(const datatable::SkillParam* skill, const vmath::Vector3& from, TargetList* list,
                               const Chara* target, const vmath::Vector3* point, uint32_t sightFlags) {
  vmath::Vector3 aim;
  if (target == nullptr) {
    if (point == nullptr) return false;
    aim = *point;
  } else {
    if (target->actor == nullptr) return false;
    aim = target->actor->GetTransform()->position;
    const float reach = TargetsReach(*this, skill);
    // Crafts are measured against the turn area, everything else from the given position between
    // the two bodies. A distance of 6 with body radii 0.5 and 1 leaves 4.5, which passes for a
    // reach of 5; a gap equal to the reach fails.
    if (skill != nullptr && skill->kind == kKindCraft) {
      const Manager* manager = Manager::GetInstance();
      if (manager == nullptr || !manager->turnAreaInfo.IsInside(aim, reach + target->GetBodyRadius())) return false;
    } else if (!(TargetsPlanarDistance(from, aim) - GetBodyRadius() - target->GetBodyRadius() < reach)) {
      return false;
    }
  }
  // In list mode one visible entry is enough for true. Hidden entries stay in the list with
  // blocked set, and an empty list passes.
  if (list != nullptr && (sightFlags & 0x4) != 0) {
    if (list->IsEmpty()) return true;
    bool any = false;
    for (TargetEntry& entry : *list) {
      if (CanSeeTarget(skill, from, entry.chara, nullptr, sightFlags)) {
        any = true;
      } else {
        entry.blocked = 1;
      }
    }
    return any;
  }
  return CanSeeTarget(skill, from, target, &aim, sightFlags);
}

// Accepts three shapes only, and the single one just for skills that may target their user,
// because the user is then the target. Without a point the area starts and ends at the chara. An
// invalid sub-skill is logged and leaves the old subTargets in place.
void Chara::SetSubSkillTargets(const datatable::SkillParam* subSkill, const vmath::Vector3* point) {
  if (subSkill == nullptr || actor == nullptr) return;
  const uint16_t shape = subSkill->targetShape;
  const bool single = shape == kShapeSubSingle;
  if ((shape != kShapeSubAll && !single && shape != kShapeAroundUser) ||
      (single && (subSkill->letters & kTargetSelf) == 0)) {
    VRX_LOG(3, kMessageSubSkillAreaInvalid, actor->GetDisplayName());
    return;
  }
  const vmath::Vector3 from = actor->GetTransform()->position;
  const vmath::Vector3 to = point != nullptr ? *point : from;
  CollectSkillAreaTargets(actor, subSkill, single ? actor : nullptr, &from, &to, subTargets);
  subTargetIndex = 0;
  SortTargets(kSortNearest, &subTargets);
}

void Chara::SortTargets(uint32_t mode, TargetList* list) {
  TargetList& entries = list != nullptr ? *list : targets;
  if (actor == nullptr || mode > kSortLeftFirst) return;
  const uint32_t count = entries.GetCount();
  if (mode == kSortShuffle) {
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr) return;
    // Swaps from the end down: with 4 entries i is 4, 3 and 2, and j is drawn from 0 to i - 1, so
    // an entry may stay where it is. The draws come from the manager's generator, so each shuffle
    // moves that sequence on.
    for (uint32_t i = count; i > 1; --i) {
      const uint32_t j = manager->Draw() % i;
      std::swap(entries[i - 1], entries[j]);
    }
    return;
  }
  const vmath::Vector3 position = actor->GetTransform()->position;
  const vmath::Matrix4& world = actor->GetTransform()->worldMatrix;
  const auto key = [&](const TargetEntry& entry) {
    // Entries without a chara or actor get key 0 and so come first in nearest order and last in
    // farthest order.
    if (entry.chara == nullptr || entry.chara->actor == nullptr) return 0.0f;
    const vmath::Vector3 p = entry.chara->actor->GetTransform()->position;
    if (mode == kSortNearest || mode == kSortFarthest) return TargetsPlanarDistance(position, p);
    return (world * p).x;
  };
  const bool descending = mode == kSortFarthest || mode == kSortRightFirst;
  // Stable: charas at equal keys keep the order the list gave them.
  std::stable_sort(entries.begin(), entries.end(), [&](const TargetEntry& a, const TargetEntry& b) {
    // Both comparisons are strict, as the sort requires; with >= equal entries would each claim to
    // come before the other.
    return descending ? key(a) > key(b) : key(a) < key(b);
  });
}

// Only a chara charging a skill at the defeated one needs a new target. For a shape without the
// single bit the target is simply cleared.
void Chara::OnCharaDefeated(const Chara* defeated) {
  if (defeated == nullptr) return;
  if (chargedSkill != nullptr && defeated->actor != nullptr && targetActor == defeated->actor) {
    targetActor = nullptr;
    const Manager* manager = Manager::GetInstance();
    if ((chargedSkill->targetShape & kShapeSingle) != 0 && manager != nullptr) {
      vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> found;
      // FLT_MAX lifts the limit on reach, so anyone the charged skill may act on can keep the
      // charge alive, however far away.
      manager->CollectActorsInRange(actor, currentSkill, chargedSkill->letters, chargedSkill->targetShape, FLT_MAX,
                                    found, nullptr);
      if (found.IsEmpty()) {
        // Nobody is left to take the charged skill: the charge ends.
        CancelAria(false, 0);
        stateMachine.ChangeState(kStateIdle);
      } else if ((chargedSkill->targetShape & kShapeArea) != 0) {
        // An area skill moves to the first actor found; otherwise the user itself goes before an
        // opponent. A skill that allows neither is left without a target actor.
        targetActor = found[0];
      } else if ((chargedSkill->letters & kTargetSelf) != 0) {
        targetActor = actor;
      } else if ((chargedSkill->letters & kTargetOtherSide) != 0) {
        targetActor = found[0];
      }
    }
  }
  // The remembered ally and opponent are forgotten whether or not a skill was being charged.
  if (lastAllyChrId == defeated->chrId) lastAllyChrId = kNoChara;
  if (lastOpponentChrId == defeated->chrId) lastOpponentChrId = kNoChara;
}

// There are two slots, and other indices are ignored. Restoring overwrites the current target
// position, actor, list and skill, but not subTargets.
void Chara::RestoreActionContext(uint32_t index) {
  if (index >= 2) return;
  SavedActionContext& context = savedContexts[index];
  targetPos = context.targetPos;
  targetActor = context.targetActor;
  targets = context.targets;
  currentSkill = context.skill;
  // The slot is emptied last because context refers to it directly. A second restore without a new
  // save would therefore bring back an empty context.
  context = SavedActionContext{};
}

}  // namespace tenvo::battle
