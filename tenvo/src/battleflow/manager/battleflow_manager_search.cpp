// The battle manager's searches over the battle charas' places: the nearest monster, a skill's
// default target, the place from which an area skill hits the most, and the AI's point for a
// move-line skill. Every list is fixed and sorted stably, so equal candidates keep their order.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {
namespace {

// Sorted candidate lists hold the first this many.
constexpr uint32_t kSearchSortLimit = 32;
// Shape bit: the skill reaches as far as its range value.
constexpr uint16_t kSearchRangeReach = 0x1000;
// Skill type bit of recovery skills.
constexpr uint32_t kSearchRecoveryType = 0x4;
// Shape bits every move-line skill carries.
constexpr uint16_t kSearchLineShape = 0x11E;
// Collision mask of the line point's standing test.
constexpr uint32_t kSearchStandMask = 0xC0000010;
constexpr float kSearchDegree = 3.14159265358979f / 180.0f;
constexpr float kSearchQuarterTurn = 1.5707964f;
constexpr float kSearchEighthTurn = 0.7853982f;

struct SearchEntry {
  chara::Actor* actor = nullptr;
  float key = 0.0f;
};

// Stable ascending sort by key; the lists are short and must not allocate.
void SearchSortByKey(SearchEntry* entries, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const SearchEntry moving = entries[i];
    uint32_t j = i;
    for (; j > 0 && entries[j - 1].key > moving.key; --j) entries[j] = entries[j - 1];
    entries[j] = moving;
  }
}

vmath::Vector3 SearchPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

// The skill's area value for this user as its equipment widens it: parameter 19 replaces it for
// kind 6 when set.
float SearchSkillReach(const chara::Actor* user, const datatable::SkillParam* skill) {
  const Chara* chara = user->battleChara;
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  float reach = object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
  if (skill->kind == Chara::kKindItem && object != nullptr) {
    const int32_t item = object->GetParam(Object::kParamItemReach);
    if (item != 0) reach = static_cast<float>(item);
  }
  return reach;
}

// The battle area grown by the user's larger size, a battle AI, somebody hit from the user's
// spot toward `point`, and room for the user there.
bool CanUseLineSkillAt(const chara::Actor* user, const datatable::SkillParam* skill, const vmath::Vector3& point) {
  const Chara* chara = user->battleChara;
  const TurnAreaActor* area = Chara::GetBattleArea();
  if (chara == nullptr || area == nullptr || chara->ai == nullptr) return false;
  float size = 0.0f;
  if (const datatable::StatusParam* row = user->statusParam) {
    size = std::fmax(row->radius, row->mapRadius) * const_cast<chara::Actor*>(user)->GetTransform()->scale.x;
  }
  if (!area->GetInfo().IsInside(point, size)) return false;
  const vmath::Vector3 from = SearchPosition(user);
  Chara::TargetList hits;
  CollectSkillAreaTargets(user, skill, nullptr, &point, &from, hits);
  if (hits.IsEmpty()) return false;
  return chara->CanStandPosition(point, kSearchStandMask, 0.0f, false, false);
}

// Skill-position lists hold at most this many candidates.
constexpr uint32_t kSkillPositionCapacity = 128;
// Shape values and bits of the skill-position modes: a move-line skill; a skill aimed at a point;
// what the move-line skill's range search passes; measured from the user.
constexpr uint16_t kSearchAroundUserShape = 0x1124;
constexpr uint16_t kSearchPointShape = 0x2;
constexpr uint32_t kSearchLineRangeShape = 0x91E;
// Line samples run this far before and behind each chara; a sample nearer the user than 1 (the
// square of 1) ends its line.
constexpr int32_t kSearchLineSteps = 30;
constexpr float kSearchNearUserSq = 1.0f;
// Ring samples stand this far beyond both bodies, on two rings one unit apart, every 30 degrees.
constexpr float kSearchRingGap = 0.1f;
constexpr int32_t kSearchRingStep = 30;

float SearchFlatDistanceSq(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// The body radius of an actor's battle chara, its collision radius without one.
float SearchBodyRadius(const chara::Actor* actor) {
  return actor->battleChara != nullptr ? actor->battleChara->GetBodyRadius() : actor->GetCollisionRadius();
}

// The cosine between the user's facing and the flat direction from the user to `point`; 0 when
// the point stands on the user.
float SearchAlignment(const chara::Actor* user, const vmath::Vector3& point) {
  const vmath::Vector3 from = SearchPosition(user);
  const vmath::Vector3 to(point.x - from.x, 0.0f, point.z - from.z);
  const vmath::Vector3 facing = user->GetFacing();
  const vmath::Vector3 flatFacing(facing.x, 0.0f, facing.z);
  if (vmath::LengthSqr(to) <= 0.0f || vmath::LengthSqr(flatFacing) <= 0.0f) return 0.0f;
  return vmath::Dot(vmath::Normalize(flatFacing), vmath::Normalize(to));
}

// How many charas `skill` of `user` hits laid toward `aim` from `from` with `target` (may be
// null); *first gets the first of them.
int32_t SearchAreaHits(const chara::Actor* user, const datatable::SkillParam* skill, const chara::Actor* target,
                       const vmath::Vector3& aim, const vmath::Vector3& from, chara::Actor** first) {
  Chara::TargetList hits;
  CollectSkillAreaTargets(user, skill, target, &aim, &from, hits);
  *first = !hits.IsEmpty() && hits[0].chara != nullptr ? hits[0].chara->actor : nullptr;
  return static_cast<int32_t>(hits.GetCount());
}

}  // namespace

// One place to use an area skill from or at, with what it hits there.
struct SkillPositionCandidate {
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  int32_t hitCount = 0;
  chara::Actor* target = nullptr;
  float distance = 0.0f;
  float alignment = 0.0f;
  uint8_t fromTarget = 0;
};

namespace {

struct SkillPositionList {
  SkillPositionCandidate entries[kSkillPositionCapacity];
  uint32_t count = 0;
  void Store(const SkillPositionCandidate& candidate) {
    if (count < kSkillPositionCapacity) entries[count++] = candidate;
  }
  // Stable: a candidate moves before those it `goesBefore`; equal ones keep their order.
  template <typename Before>
  void Sort(Before goesBefore) {
    for (uint32_t i = 1; i < count; ++i) {
      const SkillPositionCandidate moving = entries[i];
      uint32_t j = i;
      for (; j > 0 && goesBefore(moving, entries[j - 1]); --j) entries[j] = entries[j - 1];
      entries[j] = moving;
    }
  }
  // By hits, then by alignment: the most hits, the best aligned of those first.
  void SortByHits() {
    Sort([](const SkillPositionCandidate& a, const SkillPositionCandidate& b) {
      return a.hitCount > b.hitCount || (a.hitCount == b.hitCount && a.alignment > b.alignment);
    });
  }
};

// The end of a mode B or C search: the best candidate when it hits more than the given place,
// else the given place (with `fallback`) when that hits anybody.
bool SearchChoose(SkillPositionList& list, int32_t givenCount, chara::Actor* fallback, chara::Actor*& target,
                  vmath::Vector3& position) {
  if (list.count == 0) return false;
  list.SortByHits();
  const SkillPositionCandidate& best = list.entries[0];
  if (givenCount < best.hitCount) {
    target = best.target;
    position = best.position;
    return true;
  }
  if (givenCount <= 0) return false;
  target = fallback;
  return true;
}

}  // namespace

chara::Actor* Manager::FindNearestMonster(const chara::Actor* actor) const {
  if (actor == nullptr) return nullptr;
  vrx::FixedArray<Chara*, kMaxCharas> monsters;
  SelectCharas(actor->battleChara, monsters, kSelectMonsters);
  SearchEntry entries[kSearchSortLimit];
  uint32_t count = 0;
  for (Chara* monster : monsters) {
    if (count >= kSearchSortLimit) break;
    if (monster->actor == nullptr) continue;
    entries[count++] = SearchEntry{monster->actor, actor->GetSurfaceDistance(*monster->actor)};
  }
  SearchSortByKey(entries, count);
  return count != 0 ? entries[0].actor : nullptr;
}

void Manager::CollectSkillTargets(const chara::Actor* user, const datatable::SkillParam* skill, float range,
                                  chara::Actor*& outTarget, vmath::Vector3& outPosition, bool cameraRelative) const {
  if (turnBattleActive == 0 || skill == nullptr || user == nullptr) return;
  if (range <= 0.0f) range = (skill->targetShape & kSearchRangeReach) != 0 ? skill->rangeRadius : skill->value36;
  vrx::FixedArray<chara::Actor*, kMaxCharas> found;
  CollectActorsInRange(user, skill, skill->letters, skill->targetShape, range, found, nullptr);
  if (found.IsEmpty()) return;
  SearchEntry entries[kSearchSortLimit];
  uint32_t count = 0;
  for (chara::Actor* actor : found) {
    if (count >= kSearchSortLimit) break;
    entries[count++] = SearchEntry{actor, user->GetSurfaceDistance(*actor)};
  }
  SearchSortByKey(entries, count);
  vmath::Vector3 view(0.0f, 0.0f, 0.0f);
  if (const camera::Manager* cameras = cameraRelative ? camera::Manager::GetInstance() : nullptr) {
    const vmath::Vector3 look = cameras->camera.target - cameras->camera.eye;
    view = vmath::Vector3(look.x, 0.0f, look.z);
  }
  const bool stunnedFirst = cameraRelative && (startFlags & TurnBattleStartFlag::kFirstStrike) != 0;
  const vmath::Vector3 from = SearchPosition(user);
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 to = SearchPosition(entries[i].actor);
    const vmath::Vector3 flat(to.x - from.x, 0.0f, to.z - from.z);
    float angle = 0.0f;
    if (!cameraRelative) {
      angle = std::fabs(user->GetAngleTo(flat, true));
    } else if (vmath::LengthSqr(view) > 0.0f && vmath::LengthSqr(flat) > 0.0f) {
      angle = std::acos(std::clamp(vmath::Dot(vmath::Normalize(view), vmath::Normalize(flat)), -1.0f, 1.0f));
    }
    entries[i].key = angle >= kSearchQuarterTurn ? 2.0f : (angle >= kSearchEighthTurn ? 1.0f : 0.0f);
    // A first strike offers the stunned opponents first.
    const Chara* chara = entries[i].actor->battleChara;
    if (stunnedFirst && chara != nullptr && chara->IsStunned()) entries[i].key -= 10.0f;
  }
  SearchSortByKey(entries, count);
  chara::Actor* target = entries[0].actor;
  if ((datatable::GetSkillType(*skill) & kSearchRecoveryType) != 0) {
    bool whole = true;
    for (uint32_t i = 0; i < count; ++i) {
      const Chara* chara = entries[i].actor->battleChara;
      const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
      entries[i].key = object != nullptr ? static_cast<float>(object->GetParam(Object::kParamHpPercent)) : 100.0f;
      whole = whole && entries[i].key >= 100.0f;
    }
    SearchSortByKey(entries, count);
    target = whole ? const_cast<chara::Actor*>(user) : entries[0].actor;
  }
  outTarget = target;
  outPosition = target != nullptr ? SearchPosition(target) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

bool Manager::SearchSkillPositions(const chara::Actor* user, const datatable::SkillParam* skill,
                                   chara::Actor*& target, vmath::Vector3& position) const {
  if (turnBattleActive == 0 || skill == nullptr || user == nullptr || user->battleChara == nullptr ||
      (skill->targetShape & Chara::kShapeArea) == 0) {
    return false;
  }
  const Chara* chara = user->battleChara;
  const uint16_t shape = skill->targetShape;
  const vmath::Vector3 from = SearchPosition(user);
  vrx::FixedArray<chara::Actor*, kMaxCharas> found;
  SkillPositionList list;
  int32_t best = 0;
  chara::Actor* first = nullptr;

  if (shape == Chara::kShapeMoveLine) {
    CollectActorsInRange(user, skill, skill->letters, kSearchLineRangeShape, chara->GetMoveRange(nullptr), found,
                         nullptr);
    if (found.IsEmpty()) return false;
    SkillPositionList lineOnly;
    const float ownRadius = user->GetCollisionRadius();
    const auto standable = [&](const vmath::Vector3& sample, bool inMoveArea) {
      if (inMoveArea && moveArea != nullptr && !moveArea->IsInside(sample, ownRadius)) return false;
      return chara->CanStandPosition(sample, kSearchStandMask, 0.0f, false, false);
    };
    const auto truncated = [&](const vmath::Vector3& sample) {
      return std::trunc(SearchAlignment(user, sample) * 100.0f) * 0.01f;
    };
    for (chara::Actor* other : found) {
      const vmath::Vector3 at = SearchPosition(other);
      const float length = std::sqrt(SearchFlatDistanceSq(from, at));
      if (length <= 0.0f) continue;
      const vmath::Vector3 d((from.x - at.x) / length, 0.0f, (from.z - at.z) / length);
      const float u = ownRadius + SearchBodyRadius(other);
      for (int32_t a = -kSearchLineSteps; a < kSearchLineSteps; ++a) {
        const float along = static_cast<float>(a) + (a >= 0 ? u : -u);
        const vmath::Vector3 sample(at.x + d.x * along, at.y, at.z + d.z * along);
        if (SearchFlatDistanceSq(sample, from) < kSearchNearUserSq) break;
        if (SearchFlatDistanceSq(sample, at) < u * u || !standable(sample, a < 0)) continue;
        const int32_t hits = SearchAreaHits(user, skill, other, sample, from, &first);
        if (hits <= 0 || hits < best) continue;
        const SkillPositionCandidate candidate{sample, hits, first, SearchFlatDistanceSq(sample, from), truncated(sample),
                                               0};
        list.Store(candidate);
        lineOnly.Store(candidate);
        best = hits;
      }
    }
    for (chara::Actor* other : found) {
      const vmath::Vector3 at = SearchPosition(other);
      const float v = std::atan2(from.x - at.x, from.z - at.z);
      for (int32_t ring = 0; ring < 2; ++ring) {
        const float radius = SearchBodyRadius(other) + ownRadius + kSearchRingGap + static_cast<float>(ring);
        for (int32_t degrees = kSearchRingStep; degrees < 360; degrees += kSearchRingStep) {
          if (degrees == 180) continue;
          const float angle = static_cast<float>(degrees) * kSearchDegree - v;
          const vmath::Vector3 sample(at.x - std::sin(angle) * radius, at.y, at.z + std::cos(angle) * radius);
          if (SearchFlatDistanceSq(sample, from) < kSearchNearUserSq || !standable(sample, true)) continue;
          const int32_t hits = SearchAreaHits(user, skill, other, sample, from, &first);
          if (hits <= 0 || hits < best) continue;
          list.Store({sample, hits, first, SearchFlatDistanceSq(sample, from), truncated(sample), 0});
          best = hits;
        }
      }
    }
    if (list.count == 0) return false;
    list.Sort([](const SkillPositionCandidate& a, const SkillPositionCandidate& b) {
      if (a.hitCount != b.hitCount) return a.hitCount > b.hitCount;
      if (a.alignment != b.alignment) return a.alignment > b.alignment;
      return a.distance < b.distance;
    });
    const SkillPositionCandidate* chosen = &list.entries[0];
    if (chosen->hitCount == 1 && lineOnly.count != 0) {
      // A single hit: the best aligned, nearest line end past that target, with room for the user.
      lineOnly.Sort([](const SkillPositionCandidate& a, const SkillPositionCandidate& b) {
        if (a.alignment != b.alignment) return a.alignment > b.alignment;
        return a.distance < b.distance;
      });
      const chara::Actor* aimed = lineOnly.entries[0].target;
      for (uint32_t i = 0; i < lineOnly.count; ++i) {
        const SkillPositionCandidate& line = lineOnly.entries[i];
        if (line.target != aimed || line.target == nullptr) continue;
        const float room = chara->GetBodyRadius() + line.target->GetCollisionRadius();
        if (line.distance >= room * room) {
          chosen = &line;
          break;
        }
      }
    }
    target = chosen->target;
    position = chosen->position;
    return true;
  }

  if ((shape & kSearchPointShape) != 0 || shape == kSearchAroundUserShape) {
    const float reach = (shape & kSearchRangeReach) != 0 ? skill->rangeRadius : SearchSkillReach(user, skill);
    CollectActorsInRange(user, skill, skill->letters, shape | Chara::kShapeSurfaceDistance, reach, found, nullptr);
    if (found.IsEmpty()) return false;
    const int32_t givenCount = SearchAreaHits(user, skill, nullptr, position, from, &first);
    chara::Actor* fallback = target != nullptr ? target : (givenCount > 0 ? first : nullptr);
    float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
    for (const chara::Actor* other : found) {
      const vmath::Vector3 at = SearchPosition(other);
      const float r = other->GetCollisionRadius();
      minX = std::fmin(minX, at.x - r);
      maxX = std::fmax(maxX, at.x + r);
      minZ = std::fmin(minZ, at.z - r);
      maxZ = std::fmax(maxZ, at.z + r);
    }
    const vmath::Vector3 middle((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    const auto consider = [&](const chara::Actor* aimed, const vmath::Vector3& sample, bool atTarget) {
      const int32_t hits = SearchAreaHits(user, skill, aimed, sample, from, &first);
      if (hits <= 0 || hits < best) return;
      list.Store({sample, hits, first, 0.0f, SearchAlignment(user, sample), static_cast<uint8_t>(atTarget ? 1 : 0)});
      best = hits;
    };
    for (const chara::Actor* other : found) {
      const vmath::Vector3 at = SearchPosition(other);
      const float length = std::sqrt(SearchFlatDistanceSq(middle, at));
      const float dx = length > 0.0f ? (middle.x - at.x) / length : 0.0f;
      const float dz = length > 0.0f ? (middle.z - at.z) / length : 0.0f;
      for (float w = 0.0f; w <= length; w += 1.0f) {
        consider(other, vmath::Vector3(at.x + dx * w, at.y, at.z + dz * w), w == 0.0f);
      }
    }
    for (uint32_t j = 0; j < found.GetCount(); ++j) {
      for (uint32_t k = j + 1; k < found.GetCount(); ++k) {
        consider(nullptr, (SearchPosition(found[j]) + SearchPosition(found[k])) * 0.5f, false);
      }
    }
    return SearchChoose(list, givenCount, fallback, target, position);
  }

  CollectActorsInRange(user, skill, skill->letters, shape | Chara::kShapeSurfaceDistance,
                       SearchSkillReach(user, skill), found, nullptr);
  if (found.IsEmpty()) return false;
  int32_t givenCount = 0;
  if (target != nullptr && std::find(found.begin(), found.end(), target) != found.end()) {
    givenCount = SearchAreaHits(user, skill, target, position, from, &first);
  }
  for (chara::Actor* other : found) {
    const vmath::Vector3 at = SearchPosition(other);
    const int32_t hits = SearchAreaHits(user, skill, other, at, from, &first);
    if (hits > 0) list.Store({at, hits, other, 0.0f, SearchAlignment(user, at), 1});
  }
  return SearchChoose(list, givenCount, target, target, position);
}

bool FindLineSkillPosition(const chara::Actor* user, const datatable::SkillParam* skill, const chara::Actor* target,
                           vmath::Vector3& out) {
  if (user == nullptr || skill == nullptr) return false;
  if (target == nullptr || (skill->targetShape & kSearchLineShape) != kSearchLineShape) return true;
  const vmath::Vector3 from = SearchPosition(user);
  const vmath::Vector3 to = SearchPosition(target);
  float dx = to.x - from.x;
  float dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length <= 0.0f) return false;
  dx /= length;
  dz /= length;
  const float radii = user->GetCollisionRadius() + target->GetCollisionRadius();
  const vmath::Vector3 past(to.x + dx * radii, to.y, to.z + dz * radii);
  if (CanUseLineSkillAt(user, skill, past)) {
    out = past;
    return true;
  }
  const float reach = SearchSkillReach(user, skill);
  if (reach <= 0.0f) return false;
  for (int32_t step = 0; step <= 4; ++step) {
    for (const float side : {1.0f, -1.0f}) {
      const float angle = static_cast<float>(step * 10) * kSearchDegree * side;
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const float rx = dx * c + dz * s;
      const float rz = dz * c - dx * s;
      for (float along = reach; along > 0.0f; along -= 0.05f) {
        const vmath::Vector3 point(from.x + rx * along, from.y, from.z + rz * along);
        if (CanUseLineSkillAt(user, skill, point)) {
          out = point;
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace tenvo::battle
