// The battle commands of event battles and monster areas: "btl_start" and the loading of an
// area's event monsters, single monsters and summons, charas taken out of the battle and off the
// field, the reset of an area's field monsters, a field monster's attack lunge, the wait for the
// turn battle's end and an area's position.
#include <cmath>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "platform/plat_sync.h"
#include "scenario/scenario_event_kind_link.h"

namespace tenvo::script {

namespace {

using vrx::script::Value;

// Chara flags the event battle clears: on an NPC it turns into a monster, the chara is disabled
// and keeps off the ground; on every monster it loads, disabled and held by its placement.
constexpr uint32_t kConvertClearedFlags = chara::CharaFlags::kDisabled | chara::CharaFlags::kNoGround;
constexpr uint32_t kRegisteredClearedFlags = chara::CharaFlags::kDisabled | 0x8000u;
constexpr float kDegreesPerRadian = 57.295776f;

// The first monster group whose area has the name; null when none does.
battle::MonsterAreaRecord* FindGroup(const char* name) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || name == nullptr) return nullptr;
  for (battle::MonsterAreaRecord& group : battles->monsterAreas) {
    if (group.area != nullptr && std::strcmp(group.area->GetName(), name) == 0) return &group;
  }
  return nullptr;
}

// An NPC of the placement becomes one of the area's monsters.
void ConvertNpc(chara::Actor* chara, const datatable::MonsterSettingParam& row, fieldmap::MonsterAreaActor* area) {
  chara->SetCharaFlags(chara->charaFlags & ~kConvertClearedFlags);
  chara->monsterSetting = &row;
  chara->monsterArea = area;
  // The look resets at once, the map collider drops the player's bit and the chara loads its
  // resident effects as a monster.
  chara->ChangeKind(chara::kCharaKindMonster, 0);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  const datatable::StatusParam* status = statuses != nullptr ? statuses->FindParam(row.statusName) : nullptr;
  if (status == nullptr) VRX_LOG(3, chara::kMessageNoStatusRow, row.statusName);
  chara->SetStatusParam(status);
  VRX_LOG(0, kMessageBtlStartConverted, chara->GetDisplayName());
}

// Steps 1 and 2 of an event battle's loading: the area's event placements are made or converted
// and registered (each newly made one stands at its placement with `place`), then every monster
// of the area's group is enabled and its delayed load started where it is not loaded. Whether a
// load was started.
bool PrepareAreaMonsters(battle::MonsterAreaRecord& group, bool place) {
  battle::Manager* battles = battle::Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::MonsterAreaActor* area = group.area;
  VRX_LOG(0, kMessageBtlStartLoading, area->GetName());
  const int32_t eventId = eventlink::CurrentEventId();
  for (const fieldmap::MonsterAreaActor::Entry& entry : area->entries) {
    const datatable::MonsterSettingParam* row = entry.row;
    if (row == nullptr || row->eventId != eventId || row->chrId == datatable::MonsterSettingParam::kNoChara) continue;
    chara::Actor* chara = field != nullptr ? field->FindChara(row->chrId) : nullptr;
    if (chara == nullptr) {
      chara = field != nullptr ? field->CreateMonster(row->statusName, fieldmap::CharaCreateMode::DelayLoad, row->chrId)
                               : nullptr;
      if (chara == nullptr) continue;
      VRX_LOG(0, kMessageBtlStartCreated, chara->GetDisplayName());
      chara->monsterSetting = row;
      chara->monsterArea = area;
      fieldmap::MonsterAreaActor::Placement placement;
      if (place && area->GetMonsterPlacement(row, &placement, false)) {
        vrx::Transform* transform = chara->GetTransform();
        transform->position = placement.position;
        transform->previousPosition = placement.previousPosition;
        transform->rotation = placement.rotation;
        transform->eulerValid = false;
      }
    } else if (battles->FindMonster(chara) != nullptr) {
      continue;
    } else {
      ConvertNpc(chara, *row, area);
    }
    battles->RegisterMonster(area, chara, nullptr);
  }
  bool started = false;
  for (fieldmap::monster::Monster* monster : group.monsters) {
    chara::Actor* chara = monster != nullptr ? monster->GetChara() : nullptr;
    if (chara == nullptr) continue;
    const datatable::StatusParam* status = chara->statusParam;
    VRX_LOG(0, kMessageBtlStartMonster, chara->GetDisplayName(), status != nullptr ? status->name : "",
            status != nullptr && status->assetName != nullptr ? status->assetName : "");
    chara->SetCharaFlags(chara->charaFlags & ~kRegisteredClearedFlags);
    if (!chara->loaded.load() && chara->StartDelayLoad()) {
      // A failure of this load ends the wait; an earlier one is forgotten.
      chara->delayLoadFailed = false;
      started = true;
    }
  }
  return started;
}

// A chara that is not loaded and never will be: its delayed load failed, or it was made to load at
// once and did not.
bool LoadFailed(const chara::Actor& chara) {
  return !chara.loaded.load() && (chara.delayLoadFailed || !chara.delayLoadMode);
}

// Whether every chara of the area's group has loaded or failed to: a load that fails never holds
// the script, and the battle starts with the monsters that exist.
bool AreaMonstersLoaded(const battle::MonsterAreaRecord& group) {
  for (fieldmap::monster::Monster* monster : group.monsters) {
    const chara::Actor* chara = monster != nullptr ? monster->GetChara() : nullptr;
    if (chara != nullptr && !chara->loaded.load() && !LoadFailed(*chara)) return false;
  }
  return true;
}

// A monster of the group whose load failed stays out of the battle: disabled, it waits the battle
// out on the field instead of fighting without a model. The next start enables it again.
void DisableFailedLoads(const battle::MonsterAreaRecord& group) {
  for (fieldmap::monster::Monster* monster : group.monsters) {
    chara::Actor* chara = monster != nullptr ? monster->GetChara() : nullptr;
    if (chara != nullptr && LoadFailed(*chara)) chara->SetCharaFlags(chara->charaFlags | chara::CharaFlags::kDisabled);
  }
}

// The group of the area an event battle names; reported to the script when none has it.
battle::MonsterAreaRecord* FindEventGroup(Thread* thread, const char* name) {
  battle::MonsterAreaRecord* group = FindGroup(name);
  if (group == nullptr) thread->ScriptError(kMessageBtlStartNoArea, name);
  return group;
}

// The chara leaves the battle (when it is in one) and the field.
void RemoveFromBattleAndField(chara::Actor* actor) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (actor == nullptr || field == nullptr) return;
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && actor->battleChara != nullptr) battles->RemoveListedChara(actor->battleChara);
  field->DestroyChara(actor, false);
}

}  // namespace

void CommandBtl::ScpBtlCreateMonster(Thread* thread) {
  const uint32_t chrId = ArgId(thread, 1);
  // Taken before the battle's state is read, for both branches: on the loading thread the update
  // thread may be changing it until the lock is held.
  const AsyncListLock lock(thread);
  battle::Manager* battles = battle::Manager::GetInstance();
  if (chrId == kSummonSelf) {
    battle::BattleAI* ai = OwnAi(thread);
    if (battles == nullptr || battles->running == 0 || ai == nullptr) {
      thread->SetResultInt(0);
      return;
    }
    ai->CreateSummonChara(thread->owner->battleChara->currentSkill);
    thread->SetResultInt(1);
    return;
  }
  const char* statusId = thread->GetArgString(2);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (battles == nullptr || field == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  if (battles->turnBattleActive != 0) {
    thread->SetResultInt(battles->CreateBattleMonster(statusId, chrId) != nullptr ? 1 : 0);
    return;
  }
  battle::MonsterAreaRecord* group = FindGroup(thread->GetArgString(3));
  fieldmap::MonsterAreaActor* area = group != nullptr ? group->area : nullptr;
  bool made = false;
  if (chara::Actor* chara = field->CreateMonster(statusId, fieldmap::CharaCreateMode::NextUpdate, chrId)) {
    chara->monsterSetting = nullptr;
    chara->monsterArea = area;
    made = battles->RegisterMonster(area, chara, nullptr) != nullptr;
  }
  thread->SetResultInt(made ? 1 : 0);
  if (made) return;
  thread->ScriptError(kMessageCreateMonsterFailed, statusId, static_cast<int>(chrId));
  // A chara of the id that is already there comes back as a monster instead.
  chara::Actor* existing = field->FindChara(static_cast<int32_t>(chrId));
  battle::Object* object = existing != nullptr ? existing->battleObject : nullptr;
  if (object == nullptr) return;
  existing->SetCharaFlags(existing->charaFlags & ~chara::CharaFlags::kDisabled);
  existing->colorLayers.alphaTween.Set(1.0f);
  existing->partSetDirty = chara::Actor::kPartSetDirtyAll;
  if (battle::Status* status = object->GetStatus()) {
    status->SetupMonsterLevel(existing->statusParam, -1, 255, 3, 0, true);
  }
}

void CommandBtl::ScpBtlDestroyChara(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  RemoveFromBattleAndField(field->FindChara(static_cast<int32_t>(ArgId(thread, 1))));
}

void CommandBtl::ScpBtlResetAreaMonsters(Thread* thread) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  battles->ResetMonsters(ArgByte(thread, 1), ArgId(thread, 2), thread->GetArgString(3));
}

void CommandBtl::ScpBtlDestroyRemovedMonsters(Thread*) {
  battle::Manager* battles = battle::Manager::GetInstance();
  // Released all at once: each leaves the list, its behaviour is deleted and its chara destroyed.
  if (battles != nullptr) battles->UpdateDyingMonsters(0.0f, true);
}

void CommandBtl::ScpBtlStart(Thread* thread) {
  const char* name = thread->GetArgString(1);
  battle::MonsterAreaRecord* group = FindEventGroup(thread, name);
  if (group == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  const uint32_t flags = static_cast<uint32_t>(thread->GetArgInt(3));
  if (!IsWaiting(thread)) {
    PrepareAreaMonsters(*group, (flags & kStartKeepCreatedSpots) == 0);
    SetWaiting(thread, true);
  }
  if (!AreaMonstersLoaded(*group)) return;
  SetWaiting(thread, false);
  DisableFailedLoads(*group);
  // A start the manager refuses (a battle runs already) ends the command all the same.
  battle::Manager::GetInstance()->TurnBattleStart(nullptr, 0, flags | battle::TurnBattleStartFlag::kEventBattle, name,
                                                  &group->area->naviPos, thread->GetArgString(2));
}

void CommandBtl::ScpBtlRemoveChara(Thread* thread) { RemoveFromBattleAndField(thread->GetActor(ArgId(thread, 1))); }

void CommandBtl::ScpBtlSetMonsterLunge(Thread* thread) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->turnBattleActive != 0) return;
  fieldmap::monster::Monster* monster = battles->FindMonster(thread->GetActor(ArgId(thread, 1)));
  if (monster == nullptr || monster->workAttack == nullptr) return;
  monster->workAttack->homingStart = thread->GetArgFloat(2);
  monster->workAttack->homingEnd = thread->GetArgFloat(3);
  monster->workAttack->homingStrength = thread->GetArgFloat(4);
}

void CommandBtl::ScpBtlLoadAreaMonsters(Thread* thread) {
  battle::MonsterAreaRecord* group = FindEventGroup(thread, thread->GetArgString(1));
  if (group == nullptr) {
    SetWaiting(thread, false);
    return;
  }
  if (!IsWaiting(thread) && PrepareAreaMonsters(*group, false)) SetWaiting(thread, true);
  if (IsWaiting(thread) && AreaMonstersLoaded(*group)) SetWaiting(thread, false);
}

void CommandBtl::ScpBtlWaitBattleEnd(Thread* thread) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  WaitMirror(thread, battles != nullptr && battles->turnBattleActive != 0);
}

void CommandBtl::ScpBtlGetAreaInfo(Thread* thread) {
  const battle::MonsterAreaRecord* group = FindGroup(thread->GetArgString(1));
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (group != nullptr) {
    const vmath::Matrix4& world = group->area->GetTransform()->worldMatrix;
    const vmath::Vector3 position = world.GetTranslation();
    const vmath::Vector4& forward = world.col[2];
    values[0] = position.x;
    values[1] = position.y;
    values[2] = position.z;
    values[3] = std::atan2(forward.x, forward.z) * kDegreesPerRadian;
  }
  for (uint32_t k = 0; k < 4; ++k) thread->SetOutArg(k + 1, Value::FromFloat(values[k]));
}

}  // namespace tenvo::script
