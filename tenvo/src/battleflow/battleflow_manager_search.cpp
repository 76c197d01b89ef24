// The battle manager's searches over the battle charas' places: the nearest monster, a skill's
// default target, and the AI's point for a move-line skill. The skill-position search for area
// skills, the formation and the turn-battle start test wait on the turn-battle formation work.
#include <cmath>
#include <cstdint>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battle/battle_turn_area_actor.h"
#include "battleflow/battleflow_chara.h"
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
  // The camera's view direction for camera-relative classes waits on the battle camera; until
  // then those classes are taken from the user's facing too.
  (void)cameraRelative;
  const vmath::Vector3 from = SearchPosition(user);
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 to = SearchPosition(entries[i].actor);
    const float angle = user->GetAngleTo(vmath::Vector3(to.x - from.x, 0.0f, to.z - from.z), true);
    entries[i].key = angle >= kSearchQuarterTurn ? 2.0f : (angle >= kSearchEighthTurn ? 1.0f : 0.0f);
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
