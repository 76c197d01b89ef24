// The AI's target choice: the attention a chara draws or turns away (conditions and equipped
// items weigh a draw), then the order the algorithm's target kind wants, its first candidate the
// one the decision acts on.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

using SelectList = vrx::FixedArray<BattleAI::Candidate, BattleAI::kMaxCandidates>;

struct SelectWeight {
  uint32_t index = 0;
  int32_t weight = 0;
};
using SelectWeights = vrx::FixedArray<SelectWeight, BattleAI::kMaxCandidates>;

uint32_t SelectDraw() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() : 0;
}

const Object* SelectObject(const BattleAI::Candidate& c) {
  return c.target != nullptr && c.target->battleChara != nullptr ? c.target->battleChara->GetObject() : nullptr;
}

int32_t SelectParam(const BattleAI::Candidate& c, uint32_t id) {
  const Object* object = SelectObject(c);
  return object != nullptr ? object->GetParam(id) : 0;
}

bool SelectCarries(const BattleAI::Candidate& c, int32_t type) {
  const Object* object = SelectObject(c);
  return object != nullptr && object->conditions.Has(static_cast<uint32_t>(type));
}

bool SelectReachable(const BattleAI::Candidate& c) {
  return c.reachKind == FindRouteResult::kSuccess || c.reachKind == FindRouteResult::kSamePosition;
}

uint32_t SelectChrId(const BattleAI::Candidate& c) { return c.target != nullptr ? c.target->chrId : BattleAI::kNoChara; }

void SelectToFront(SelectList& list, uint32_t index) {
  if (index != 0 && index < list.GetCount()) std::swap(list[0], list[index]);
}

template <typename Keep>
void SelectFilter(SelectList& list, Keep keep) {
  for (uint32_t i = list.GetCount(); i-- > 0;) {
    if (!keep(list[i])) list.Erase(list.GetData() + i);
  }
}

void SelectShuffle(SelectList& list) {
  for (uint32_t i = list.GetCount(); i > 1; --i) {
    const uint32_t j = SelectDraw() % i;
    if (j != i - 1) std::swap(list[i - 1], list[j]);
  }
}

template <typename Key>
void SelectSort(SelectList& list, Key key, bool largestFirst) {
  std::stable_sort(list.begin(), list.end(), [&](const BattleAI::Candidate& a, const BattleAI::Candidate& b) {
    return largestFirst ? key(a) > key(b) : key(a) < key(b);
  });
}

void SelectFirstReachableToFront(SelectList& list) {
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    if (SelectReachable(list[i])) {
      SelectToFront(list, i);
      return;
    }
  }
}

// Walks the weights with r = draw mod total until r falls below 0; the entry reached wins its
// second roll when a draw mod 100 is below its weight. The index of the candidate, or -1.
int32_t SelectDrawWeighted(const SelectWeights& weights, int32_t total) {
  if (total <= 0) return -1;
  auto r = static_cast<int64_t>(SelectDraw() % static_cast<uint32_t>(total));
  for (const SelectWeight& entry : weights) {
    r -= entry.weight;
    if (r < 0) {
      return static_cast<int64_t>(SelectDraw() % 100) < entry.weight ? static_cast<int32_t>(entry.index) : -1;
    }
  }
  return -1;
}

const datatable::StatusParam* SelectRow(const BattleAI::Candidate& c) {
  return c.target != nullptr ? c.target->statusParam : nullptr;
}

float SelectDelay(const BattleAI::Candidate& c) {
  return c.target != nullptr && c.target->battleChara != nullptr ? c.target->battleChara->atDelay : 0.0f;
}

bool SelectIsMonster(const chara::Actor* actor) { return actor != nullptr && actor->kind == chara::kCharaKindMonster; }

// The values of every equipped item's effect `type`.
int32_t SelectItemEffects(const BattleAI::Candidate& c, uint32_t type) {
  const Object* object = SelectObject(c);
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (status == nullptr || items == nullptr) return 0;
  int32_t sum = 0;
  for (const uint32_t id : status->equip) {
    if (id == 0) continue;
    const datatable::ItemTableData* item = items->FindItem(id);
    if (item == nullptr) continue;
    for (const datatable::ItemEffect& effect : item->effects) {
      if (effect.id == type) sum += effect.a;
    }
  }
  return sum;
}

// The summon id the candidate's battle chara carries (0: not summoned).
uint32_t SelectSummonId(const BattleAI::Candidate& c) {
  const Chara* chara = c.target != nullptr ? c.target->battleChara : nullptr;
  return chara != nullptr ? static_cast<uint32_t>(chara->summonId) : 0;
}

}  // namespace

void BattleAI::PickMostHits(const chara::Actor* user, const datatable::SkillParam* skill, SelectList& list) {
  uint32_t best = 0;
  uint32_t bestIndex = 0;
  Chara::TargetList hits;
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    const Candidate& c = list[i];
    if (c.partway || c.target == nullptr) continue;
    const vmath::Vector3 from = c.target->GetTransform()->position;
    CollectSkillAreaTargets(user, skill, c.target, &from, &c.aimPos, hits);
    if (hits.GetCount() > best) {
      best = hits.GetCount();
      bestIndex = i;
    }
  }
  if (best > 0) SelectToFront(list, bestIndex);
}

bool BattleAI::ThinkSelectTarget() {
  if (stepEntered) {
    stepEntered = false;
    scanCursor = 0;
  }
  const datatable::SkillParam* skill = decision.skill;
  const uint16_t shape = skill != nullptr ? skill->targetShape : 0;
  uint32_t kind = work.targetKind;
  if (kind == Target::kMany && (shape & Chara::kShapeArea) == 0) kind = Target::kNear;

  SelectWeights attract;
  SelectWeights evade;
  int32_t attractTotal = 0;
  int32_t evadeTotal = 0;
  for (uint32_t i = 0; i < candidates.GetCount(); ++i) {
    const Candidate& c = candidates[i];
    int32_t drawn = 0;
    int32_t avoided = 0;
    const Object* object = SelectObject(c);
    if (object != nullptr && SelectIsMonster(c.target) != SelectIsMonster(owner)) {
      if (const ConditionEntry* entry = object->conditions.Find(kConditionAttract)) drawn = entry->value;
      if (const ConditionEntry* entry = object->conditions.Find(kConditionEvade)) {
        avoided = entry->value < 0 ? -entry->value : entry->value;
      }
    }
    drawn += SelectItemEffects(c, kItemEffectAttract);
    avoided += SelectItemEffects(c, kItemEffectEvade);
    if (drawn >= 1 && attract.Add(SelectWeight{i, drawn})) attractTotal += drawn;
    if (avoided >= 1 && evade.Add(SelectWeight{i, avoided})) evadeTotal += avoided;
  }
  int32_t forced = -1;
  if (attractTotal > 0 && attractTotal >= evadeTotal) {
    forced = SelectDrawWeighted(attract, attractTotal);
  } else if (candidates.GetCount() >= 2 && evadeTotal > attractTotal) {
    const int32_t removed = SelectDrawWeighted(evade, evadeTotal);
    if (removed >= 0) candidates.Erase(candidates.GetData() + removed);
  }

  const int32_t p1 = work.targetParam1;
  if (forced >= 0) {
    SelectToFront(candidates, static_cast<uint32_t>(forced));
  }
  if (forced < 0 || kind == Target::kSummon) {
    switch (kind) {
      case Target::kRandom: {
        uint32_t reachable = 0;
        for (const Candidate& c : candidates) reachable += SelectReachable(c) ? 1 : 0;
        if (reachable > 0) {
          uint32_t pick = SelectDraw() % reachable;
          for (uint32_t i = 0; i < candidates.GetCount(); ++i) {
            if (!SelectReachable(candidates[i])) continue;
            if (pick-- == 0) {
              SelectToFront(candidates, i);
              break;
            }
          }
          while (candidates.GetCount() > 1) candidates.Erase(candidates.GetData() + 1);
        } else if (!candidates.IsEmpty()) {
          SelectToFront(candidates, SelectDraw() % candidates.GetCount());
        }
        break;
      }
      case Target::kNear:
      case Target::kFar:
        SelectSort(candidates, [](const Candidate& c) { return c.distance; }, kind == Target::kFar);
        SelectFirstReachableToFront(candidates);
        break;
      case Target::kCharging:
        SelectFilter(candidates, [](const Candidate& c) {
          const Chara* chara = c.target != nullptr ? c.target->battleChara : nullptr;
          return chara != nullptr && chara->chargedSkill != nullptr && chara->chargedSkill->kind == Chara::kKindArts;
        });
        if (!candidates.IsEmpty()) SelectToFront(candidates, SelectDraw() % candidates.GetCount());
        break;
      case Target::kMany:
        if ((shape & Chara::kShapeSingle) != 0) PickMostHits(owner, skill, candidates);
        break;
      case Target::kCondition: SelectFilter(candidates, [&](const Candidate& c) { return SelectCarries(c, p1); }); break;
      case Target::kNotCondition:
        SelectFilter(candidates, [&](const Candidate& c) { return !SelectCarries(c, p1); });
        break;
      case Target::kHp:
        SelectFilter(candidates, [&](const Candidate& c) { return SelectParam(c, Object::kParamHpPercent) <= p1; });
        SelectSort(candidates, [](const Candidate& c) { return SelectParam(c, Object::kParamHpPercent); }, false);
        break;
      case Target::kSummon: {
        const uint32_t mask = p1 == 0 ? 0xFFFFu : static_cast<uint32_t>(p1);
        SelectFilter(candidates, [&](const Candidate& c) { return (SelectSummonId(c) & mask) != 0; });
        break;
      }
      case Target::kMostHp:
      case Target::kLeastHp:
        SelectShuffle(candidates);
        SelectSort(candidates, [](const Candidate& c) { return SelectParam(c, Object::kParamHpPercent); },
                   kind == Target::kMostHp);
        break;
      case Target::kConcentrate: {
        bool found = false;
        for (uint32_t i = 0; i < candidates.GetCount() && !found; ++i) {
          if (SelectChrId(candidates[i]) == concentratedTargetId) {
            SelectToFront(candidates, i);
            found = true;
          }
        }
        if (!found && !candidates.IsEmpty()) {
          SelectShuffle(candidates);
          concentratedTargetId = SelectChrId(candidates[0]);
        }
        break;
      }
      case Target::kFemale:
      case Target::kMale: {
        const uint32_t bit = kind == Target::kFemale ? 0x40u : 0x80u;
        SelectShuffle(candidates);
        SelectSort(candidates, [&](const Candidate& c) {
          const datatable::StatusParam* row = SelectRow(c);
          return row != nullptr && (row->letters & bit) != 0 ? 1 : 0;
        }, true);
        break;
      }
      case Target::kAtFast:
      case Target::kAtDelay:
        SelectShuffle(candidates);
        SelectSort(candidates, SelectDelay, kind == Target::kAtDelay);
        break;
      case Target::kDeadEnemy:
        SelectShuffle(candidates);
        SelectFilter(candidates, [](const Candidate& c) {
          const Object* object = SelectObject(c);
          return object != nullptr && object->IsDead();
        });
        break;
      case Target::kMostCp:
        SelectShuffle(candidates);
        SelectSort(candidates, [](const Candidate& c) { return SelectParam(c, Object::kParamCp); }, true);
        break;
      case Target::kChara:
        for (uint32_t i = 0; i < candidates.GetCount(); ++i) {
          if (SelectReachable(candidates[i]) && SelectChrId(candidates[i]) == static_cast<uint32_t>(p1)) {
            SelectToFront(candidates, i);
            break;
          }
        }
        break;
      default: break;
    }
  }

  if ((work.flags & AlgoFlag::kWithdraw) != 0) {
    step = Step::kWithdraw;
  } else if (kind == Target::kMany && (shape & Chara::kShapeSingle) == 0) {
    step = Step::kAreaAim;
  } else {
    step = Step::kDecide;
  }
  stepEntered = true;
  return true;
}

}  // namespace tenvo::battle
