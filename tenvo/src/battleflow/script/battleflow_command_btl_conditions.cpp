// The battle commands that give, take and test conditions and support abilities: conditions added
// without a resistance roll, removed by type or read, the resistance prediction and the record of
// what a chara resisted, the end-of-action processing, a status rate, and the support abilities
// scripts add, read and trace back to the chara that supports another.
#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"

namespace tenvo::script {

namespace {

// The condition processing a script asks for: the end-of-action step.
constexpr uint32_t kProcessConditionsMode = 256;
// The chance and value of the resistance prediction.
constexpr int32_t kPredictChance = 100;
constexpr int32_t kPredictLevel = 1;
constexpr int32_t kStatusRateMax = 100;

// Tells two failures apart: resolved is false when the id names no actor, while a null return with
// resolved true means the actor exists but has no combat entity. The resistance queries below
// write no result in the first case and write 0 in the second.
battle::Object* CondObjectOf(const Thread* thread, uint32_t chrId, bool* resolved) {
  const chara::Actor* actor = thread->GetActor(chrId);
  *resolved = actor != nullptr;
  return actor != nullptr ? actor->battleObject : nullptr;
}

// The first support-ability entry of the entity with the ability id; null when it has none.
const battle::SupportAbilityEntry* CondSupportEntry(const battle::Object& object, uint32_t id) {
  for (const battle::SupportAbilityEntry& entry : object.support.entries) {
    // An entry can have a null row, so the row is tested before its id is read. Callers may
    // therefore use the row of a returned entry without testing it again, as ScpBtlFindSupporter
    // does.
    if (entry.row != nullptr && entry.row->id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

void CommandBtl::SetConditionHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kAddCondition, &CommandBtl::ScpBtlAddCondition},
      {kRemoveCondition, &CommandBtl::ScpBtlRemoveCondition},
      {kGetCondition, &CommandBtl::ScpBtlGetCondition},
      {kWouldResist, &CommandBtl::ScpBtlWouldResist},
      {kHasResisted, &CommandBtl::ScpBtlHasResisted},
      {kProcessConditions, &CommandBtl::ScpBtlProcessConditions},
      {kFindSupporter, &CommandBtl::ScpBtlFindSupporter},
      {kGetSupportValue, &CommandBtl::ScpBtlGetSupportValue},
      {kSetStatusRate, &CommandBtl::ScpBtlSetStatusRate},
      {kAddSupport, &CommandBtl::ScpBtlAddSupport},
  };
  // The flags come from FlagsOf by command index, so a row of the table needs only the index and
  // its handler.
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

void CommandBtl::ScpBtlAddCondition(Thread* thread) {
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  const auto type = static_cast<uint32_t>(thread->GetArgInt(2));
  const int32_t level = thread->GetArgInt(3);
  const int32_t turns = thread->GetArgInt(4);
  for (battle::Chara* member : group) {
    battle::Object* object = member->GetObject();
    if (object == nullptr) continue;
    // The forced chance takes the place of a resistance roll, and the final null means no outcome
    // is reported back; ScpBtlWouldResist passes a bool in that place instead. Arguments 3 to 8 go
    // in as the script gave them, with no range check here.
    object->conditions.AddCondition(nullptr, nullptr, type, level, battle::ConditionList::kForcedChance, turns,
                                    thread->GetArgInt(5), thread->GetArgInt(6), thread->GetArgInt(7),
                                    static_cast<uint32_t>(thread->GetArgInt(8)), nullptr);
  }
}

void CommandBtl::ScpBtlRemoveCondition(Thread* thread) {
  CharaGroup group;
  GetGroupCharas(thread, ArgId(thread, 1), group);
  const auto type = static_cast<uint32_t>(thread->GetArgInt(2));
  for (battle::Chara* member : group) {
    battle::Object* object = member->GetObject();
    if (object == nullptr) continue;
    battle::ConditionList& conditions = object->conditions;
    const battle::ConditionEntry* entry = conditions.FindFirst(type);
    // A chara without the condition is left wholly alone: its list is not marked as changed and
    // neither its HUD nor its icons are refreshed.
    if (entry == nullptr) continue;
    // At most one entry per chara goes in a call, the first of the type. The entry pointer belongs
    // to this list and must not be read once it is erased.
    conditions.Erase(entry);
    conditions.changed = 1;
    conditions.RefreshHud();
    if (member->conditionIcons != nullptr) member->conditionIcons->refresh = 1;
  }
}

void CommandBtl::ScpBtlGetCondition(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  const battle::Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  // Stays 0 without a manager, outside a turn battle, without a combat entity or without the
  // condition. A script therefore cannot tell a missing condition from one whose value is 0.
  int32_t value = 0;
  if (manager != nullptr && manager->turnBattleActive != 0 && object != nullptr) {
    const battle::ConditionEntry* entry = object->conditions.FindFirst(static_cast<uint32_t>(thread->GetArgInt(2)));
    if (entry != nullptr) value = entry->value;
  }
  thread->SetResultInt(value);
}

void CommandBtl::ScpBtlWouldResist(Thread* thread) {
  bool resolved = false;
  battle::Object* object = CondObjectOf(thread, ArgId(thread, 1), &resolved);
  if (!resolved) return;
  bool resists = false;
  if (object != nullptr) {
    // The prediction goes through the same AddCondition as the real command, but with fixed chance
    // and level, zero for the turns and the remaining values, and a bool that receives the answer.
    // If the call leaves the bool alone, the answer is 0.
    object->conditions.AddCondition(nullptr, nullptr, static_cast<uint32_t>(thread->GetArgInt(2)), kPredictLevel,
                                    kPredictChance, 0, 0, 0, 0, 0, &resists);
  }
  thread->SetResultInt(resists ? 1 : 0);
}

void CommandBtl::ScpBtlHasResisted(Thread* thread) {
  bool resolved = false;
  const battle::Object* object = CondObjectOf(thread, ArgId(thread, 1), &resolved);
  if (!resolved) return;
  bool resisted = false;
  if (object != nullptr) {
    const auto& list = object->conditions.resisted;
    const auto type = static_cast<uint32_t>(thread->GetArgInt(2));
    // Type 0 asks whether anything at all was resisted; another number must itself be in the
    // record.
    resisted = type == 0 ? !list.IsEmpty() : std::find(list.begin(), list.end(), type) != list.end();
  }
  thread->SetResultInt(resisted ? 1 : 0);
}

void CommandBtl::ScpBtlProcessConditions(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara != nullptr) chara->ProcessConditions(kProcessConditionsMode, static_cast<uint32_t>(thread->GetArgInt(2)));
}

// Works from the supporter's side: each listed chara that has the ability is asked for its
// activation targets, and it counts as a supporter when the given chara's combat entity is among
// them. The result is kNull when nobody matches.
void CommandBtl::ScpBtlFindSupporter(Thread* thread) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  const battle::Chara* supported = FindBattleChara(thread, ArgId(thread, 1));
  const battle::Object* supportedObject = supported != nullptr ? supported->GetObject() : nullptr;
  const auto id = static_cast<uint32_t>(thread->GetArgInt(2));
  uint32_t supporter = ChrId::kNull;
  if (manager != nullptr && supportedObject != nullptr) {
    for (const battle::Chara* chara : manager->charas) {
      // The manager's list may hold null slots and charas without a combat entity; both end up
      // with a null entry and are passed over.
      const battle::Object* object = chara != nullptr ? chara->GetObject() : nullptr;
      const battle::SupportAbilityEntry* entry = object != nullptr ? CondSupportEntry(*object, id) : nullptr;
      if (entry == nullptr) continue;
      // The array is not initialised. The search stops at the returned count, so slots that were
      // not filled are never compared.
      battle::Object* partners[battle::SupportActivation::kMaxTargets];
      const uint32_t count =
          object->support.GetActivationTargets(entry->row, partners, battle::SupportActivation::kMaxTargets);
      // The last chara of the list that supports the chara wins.
      if (std::find(partners, partners + count, supportedObject) != partners + count && chara->actor != nullptr) {
        supporter = chara->actor->chrId;
      }
    }
  }
  thread->SetResultInt(static_cast<int32_t>(supporter));
}

void CommandBtl::ScpBtlGetSupportValue(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  const battle::Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  const battle::SupportAbilityEntry* entry =
      object != nullptr ? CondSupportEntry(*object, static_cast<uint32_t>(thread->GetArgInt(2))) : nullptr;
  // A missing chara, entity or ability reads as 0, the same as an entry whose value is 0.
  thread->SetResultInt(entry != nullptr ? entry->value : 0);
}

void CommandBtl::ScpBtlSetStatusRate(Thread* thread) {
  // Written before the checks so that every way out leaves a defined result. It is not changed
  // later, so 0 does not tell a script whether the rate was set.
  thread->SetResultInt(0);
  // Only selector 0 does anything; with another number the rate keeps its value.
  if (thread->GetArgInt(1) != 0) return;
  bool resolved = false;
  const battle::Object* object = CondObjectOf(thread, ArgId(thread, 2), &resolved);
  battle::Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status == nullptr) return;
  // The rate is held within 0 to 100: a script value of 150 is stored as 100 and -5 as 0.
  status->damageRate[battle::Status::kScriptDamageRate] = std::clamp(thread->GetArgInt(3), 0, kStatusRateMax);
}

void CommandBtl::ScpBtlAddSupport(Thread* thread) {
  bool resolved = false;
  battle::Object* object = CondObjectOf(thread, ArgId(thread, 1), &resolved);
  // Kept as a signed int until the range is tested. Narrowed first, 256 would become 0 and pass as
  // a valid id.
  const int32_t id = thread->GetArgInt(2);
  // Ability ids are bytes: a larger number names no ability rather than another one's low bits.
  if (object == nullptr || id < 0 || id > UINT8_MAX) return;
  object->support.Add(static_cast<uint8_t>(id), thread->GetArgInt(3), thread->GetArgInt(4));
}

}  // namespace tenvo::script
