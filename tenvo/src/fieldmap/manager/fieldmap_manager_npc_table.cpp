// The map's NPCs as its NPC table places them, the pickup points of its field items, and the
// rewards that drop on the field (sepith counted at once, the rest flying to the player).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/store/store_device.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/world/datatable_npc.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/objects/fieldmap_drop_item.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_save_records.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kMessageDuplicateNpc[] = "NPCテーブル：同一タイミングで重複したキャラIDが使用されています(%s, chrid=%d)";
constexpr char kMessagePartyCharaAsNpc[] = "パーティキャラをNPC配置しようとしています（%s, chrid=%d）";
constexpr char kMessageNpcLookPointMissing[] = "NPCテーブルで指定されたルックポイントがありません(chrid = %d, lp = %d)";

// The event test of NPC placement.
constexpr uint32_t kCreateNpcs = 2;
// Row flags (letter set B): the row never places an NPC; the row is left out on the store's device.
constexpr uint32_t kRowNeverPlaced = datatable::kNpcB_Hidden;
constexpr uint32_t kRowNotOnDevice = datatable::kNpcB_NotOnHandheld;
// Chara flags: held by an event, and the flag that asks for a fresh NPC.
constexpr uint32_t kCharaFlagEventHeld = 0x100000;
constexpr uint32_t kCharaFlagRecreate = 0x1;
constexpr uint32_t kLookPointTypeNpc = 1;
constexpr float kNpcLookPointHeight = 0.5f;
// Field item points: their shape, flags and sparkle.
constexpr float kFieldItemRadius = 1.0f;
constexpr float kFieldItemHeight = 1.0f;
constexpr uint32_t kFieldItemFlags = 0x2;
constexpr uint32_t kFieldItemEffect = 223;
constexpr uint32_t kFieldItemEffectFlags = EffectController::kPlayPlayerLight;
constexpr float kFieldItemFarClip = 50.0f;
constexpr uint32_t kFirstFlagOutOfRange = 0x8000;
// Drops: the sepith kind, and the most a single scatter drops (table counts are outside input).
constexpr int32_t kKindSepith = 4;
constexpr int32_t kMaxDrops = 100;
constexpr uint32_t kSepithTypes = savedata::kSepithKindCount;

bool RowHolds(const datatable::NPCTableData& row) {
  return scenario::CheckFlags(row.conditionA, row.conditionACount, row.conditionB, row.conditionBCount);
}

// A party chara: of a party kind, or an NPC whose status row has no letters of its low byte.
bool IsPartyChara(const chara::Actor& chara) {
  if (chara.kind == chara::kCharaKindPlayer || chara.kind == chara::kCharaKindPartyMember ||
      chara.kind == chara::kCharaKindReserve) {
    return true;
  }
  return chara.kind == chara::kCharaKindNpc && chara.statusParam != nullptr &&
         (chara.statusParam->letters & 0xFFu) == 0;
}

// The first row of that id whose condition holds; null for none.
const datatable::NPCTableData* FindHoldingRow(const datatable::NPCTable& table, uint32_t id) {
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const datatable::NPCTableData& row = table.GetRow(i);
    if (row.chrId == id && RowHolds(row)) return &row;
  }
  return nullptr;
}

// A monster setting row of the chara's id holds and belongs to the running event.
bool HeldByMonsterRow(uint32_t chrId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* monsters = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  if (monsters == nullptr) return false;
  const int32_t eventId = eventlink::CurrentEventId();
  for (uint32_t i = 0; i < monsters->GetParamCount(); ++i) {
    const datatable::MonsterSettingParam* row = monsters->GetParam(i);
    if (row == nullptr || row->chrId != chrId || static_cast<int32_t>(row->eventId) != eventId) continue;
    if (scenario::CheckFlags(row->requiredFlags, row->requiredFlagCount, row->forbiddenFlags,
                             row->forbiddenFlagCount)) {
      return true;
    }
  }
  return false;
}

// The first saved record of the chara id, applied when it may be.
void ApplySavedNpcPlacement(const uint8_t* records, chara::Actor* chara) {
  for (uint32_t i = 0; i < savedata::FieldSaveData::kCharaRecordCount; ++i) {
    SavedCharaRecord record;
    const uint8_t* bytes = records + i * savedata::FieldSaveData::kCharaRecordSize;
    const SavedCharaCheck check = ReadSavedCharaRecord(bytes, &record);
    if (record.chrId != chara->chrId) continue;
    if (check != SavedCharaCheck::kApply) return;
    chara::Actor::SavedPlacement placement;
    placement.flags = record.flags & (SavedCharaRecord::kFlagApproachDone | SavedCharaRecord::kFlagHasTransform);
    placement.position = vmath::Vector3(record.position[0], record.position[1], record.position[2]);
    placement.yaw = record.yaw;
    chara->ApplySavedPlacement(placement);
    return;
  }
}

// A field item flag: whether it is given and set. Numbers out of range are logged and count as
// not set.
bool FieldItemFlag(uint16_t flag, bool* outOfRange) {
  *outOfRange = flag >= kFirstFlagOutOfRange;
  if (*outOfRange) {
    VRX_LOG(3, chara::kMessageScenarioFlagRange);
    return false;
  }
  return scenario::GetFlag(flag);
}

// Whether the field item row shows its pickup point now.
bool FieldItemShown(const datatable::FieldItemTableData& row) {
  bool outOfRange = false;
  if (row.pickupFlag != 0 && FieldItemFlag(row.pickupFlag, &outOfRange)) return false;
  if (row.requiredFlag != 0 && (!FieldItemFlag(row.requiredFlag, &outOfRange) || outOfRange)) return false;
  if (row.forbiddenFlag != 0 && FieldItemFlag(row.forbiddenFlag, &outOfRange)) return false;
  return true;
}

}  // namespace

bool Manager::IsNpcRowActive(uint32_t id) const {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  if (tables == nullptr || currentMapName.IsEmpty()) return false;
  const datatable::NPCTable* table = tables->LoadNpcTable(currentMapName.CStr());
  return table != nullptr && FindHoldingRow(*table, id) != nullptr;
}

void Manager::ApplyNpcTable() {
  if (!eventlink::IsCreationAllowed(kCreateNpcs)) return;
  const bool inPlace = eventlink::IsNpcInPlace();
  datatable::Manager* tables = datatable::Manager::GetInstance();
  if (tables == nullptr || currentMapName.IsEmpty()) return;
  const datatable::NPCTable* table = tables->LoadNpcTable(currentMapName.CStr());
  if (table == nullptr) return;
  vrx::StaticString<64> tableName("t_npc_");
  tableName.Append(currentMapName.CStr());
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const uint8_t* savedRecords =
      loadMode == MapLoadMode::FromSaveData && save != nullptr ? save->field.charaRecords : nullptr;
  const Party* party = GetCurrentParty();
  const auto activeMember = [party](uint32_t chrId) {
    return party != nullptr && party->IsActiveMember(static_cast<int32_t>(chrId));
  };

  // NPCs whose rows no longer hold go, unless an open shop, a monster row of the running event or
  // the party keeps them.
  const chara::Actor* shopNpc = GetShopNpc();
  {
    plat::ScopedLock lock(charaListLock);
    for (uint64_t i = 0; i < charas.GetCount();) {
      chara::Actor* chara = charas[i];
      if (chara->npcPlacement == nullptr || (chara == shopNpc && shopNpc != nullptr) ||
          FindHoldingRow(*table, chara->chrId) != nullptr || HeldByMonsterRow(chara->chrId) ||
          activeMember(chara->chrId)) {
        ++i;
        continue;
      }
      DestroyChara(chara);
      if (i < charas.GetCount() && charas[i] == chara) ++i;
    }
  }

  const uint32_t rowCount = table->GetCount();
  for (uint32_t i = 0; i < rowCount; ++i) {
    const datatable::NPCTableData* row = &table->GetRow(i);
    if ((row->lettersB & kRowNotOnDevice) != 0 && vrx::store::IsDeviceQueryTrue()) continue;
    if (!RowHolds(*row) || (row->lettersB & kRowNeverPlaced) != 0) continue;
    const uint32_t id = row->chrId;
    // Of rows sharing an id, the last that holds in table order places the NPC, whichever of them
    // is being visited, so that the NPC does not flip between them.
    for (uint32_t j = 0; j < rowCount; ++j) {
      const datatable::NPCTableData& other = table->GetRow(j);
      if (j == i || other.chrId != id || !RowHolds(other)) continue;
      VRX_LOG(3, kMessageDuplicateNpc, tableName.CStr(), static_cast<int>(id));
      if (j > i) row = &other;
    }

    chara::Actor* chara = FindChara(static_cast<int32_t>(id));
    if (chara != nullptr) {
      if (chara == shopNpc && shopNpc != nullptr) continue;
      if (IsPartyChara(*chara) && activeMember(id)) {
        VRX_LOG(3, kMessagePartyCharaAsNpc, tableName.CStr(), static_cast<int>(id));
        continue;
      }
      const bool changed = chara->npcPlacement != row;
      if (inPlace) {
        if (changed || (chara->charaFlags & kCharaFlagEventHeld) != 0) chara->SetNpcPlacement(row, false);
      } else if (changed || (chara->charaFlags & (kCharaFlagEventHeld | kCharaFlagRecreate)) != 0) {
        DestroyChara(chara);
        chara = nullptr;
      }
    }
    if (chara == nullptr) {
      const char* asset = row->string8 != nullptr && row->string8[0] != '\0' ? row->string8 : nullptr;
      const uint32_t nameId = asset != nullptr || row->nameId == 0 ? 0xFFFFu : row->nameId;
      chara = CreateChara(id, chara::kCharaKindNpc, CharaCreateMode::DelayLoad, asset, nullptr, 0, nameId);
      if (chara == nullptr) continue;
      chara->SetNpcPlacement(row, true);
    }

    // The NPC's look point stands at the position of the row it names; a kept NPC keeps its point
    // and only moves it, so that repeated calls add no look points.
    if (row->lookPointId != 0) {
      const datatable::NPCTableData* place = FindHoldingRow(*table, row->lookPointId);
      if (place == nullptr) {
        VRX_LOG(3, kMessageNpcLookPointMissing, static_cast<int>(id), static_cast<int>(row->lookPointId));
      } else {
        const vmath::Vector3 position(place->position[0], place->position[1], place->position[2]);
        LookPoint* point = chara->npcLookPoint;
        if (point == nullptr) {
          point = CreateLookPoint("", position, row->lookPointRadius, kNpcLookPointHeight);
        } else {
          point->GetTransform()->position = position;
          point->GetTransform()->previousPosition = position;
          point->RefreshTransform();
          point->radius = row->lookPointRadius;
          point->height = kNpcLookPointHeight;
        }
        if (point != nullptr) point->lp_type = kLookPointTypeNpc;
        chara->npcLookPoint = point;
      }
    }
    if (savedRecords != nullptr) ApplySavedNpcPlacement(savedRecords, chara);
  }
}

void Manager::RefreshTalkEvents() {
  UpdateInteractionTargets();
  {
    plat::ScopedLock lock(charaListLock);
    for (chara::Actor* chara : charas) {
      if (!chara->loaded.load() || chara->hidden || chara->kind != chara::kCharaKindNpc) continue;
      chara->SelectMarkerEvent();
      if (chara != player.talkTarget) chara->UpdateEventMarker();
    }
  }
  for (LookPoint* point : runtimeLookPoints) {
    if (point->lp_type == LookPoint::kTypeNormal) point->ShowMarker(LookPoint::kMarkerNormal);
    if (point->lp_type == LookPoint::kTypeShop) point->ShowMarker(LookPoint::kMarkerShop);
  }
}

void Manager::SetupFieldItems() {
  for (uint64_t i = runtimeLookPoints.GetCount(); i-- > 0;) {
    LookPoint* point = runtimeLookPoints[i];
    if (point->lp_type != LookPoint::kTypeFieldItem) continue;
    if (effects != nullptr && point->effectSlot != -1) {
      if (EffectController::Instance* instance = effects->FindInstance(point->effectSlot)) instance->effect->Stop(0);
    }
    DestroyLookPoint(point);
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::FieldItemTable* items = tables != nullptr ? tables->GetFieldItemTable() : nullptr;
  if (items == nullptr) return;
  int32_t n = 0;
  for (uint32_t i = 0; i < items->GetCount(); ++i) {
    const datatable::FieldItemTableData& row = items->GetRow(i);
    if (row.name == nullptr || std::strcmp(row.name, currentMapName.CStr()) != 0) continue;
    ++n;
    if (!FieldItemShown(row)) continue;
    const bool exists = std::any_of(runtimeLookPoints.begin(), runtimeLookPoints.end(), [&row](const LookPoint* p) {
      return p->lp_type == LookPoint::kTypeFieldItem && p->fieldItemRow == &row;
    });
    if (exists) continue;
    char name[32];
    std::snprintf(name, sizeof name, "dropitem%d", n);
    const vmath::Vector3 position(row.position[0], row.position[1], row.position[2]);
    LookPoint* point = CreateLookPoint(name, position, kFieldItemRadius, kFieldItemHeight);
    if (point == nullptr) continue;
    point->lp_type = LookPoint::kTypeFieldItem;
    point->fieldItemRow = &row;
    point->flag |= kFieldItemFlags;
    const bool hide = (point->flag & LookPoint::kFlagNotLive) != 0;
    const uint32_t before = point->ChangeFlags(hide ? vrx::kActorNoUpdate : 0, hide ? 0 : vrx::kActorNoUpdate);
    point->OnVisibilityChanged(before, point->GetFlags());
    if (effects == nullptr) continue;
    point->effectSlot = effects->PlayAuto(kFieldItemEffect, nullptr, kFieldItemEffectFlags, 0.0f);
    if (point->effectSlot < 0) continue;
    effects->SetTransform(point->effectSlot, position, vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f),
                          nullptr, nullptr, 3, true);
    effects->SetFarClipDistance(point->effectSlot, kFieldItemFarClip);
  }
}

void Manager::SetFieldItemEffectsHidden(bool hidden) {
  if (effects == nullptr) return;
  for (const LookPoint* point : runtimeLookPoints) {
    if (point->lp_type == LookPoint::kTypeFieldItem && point->effectSlot != -1) {
      effects->SetAlpha(point->effectSlot, hidden ? 0.0f : 1.0f);
    }
  }
}

int32_t Manager::SpawnDrops(const vmath::Vector3& position, int32_t countA, int32_t countB, int32_t kind,
                            const char* itemFunction) {
  const int32_t low = std::clamp(std::min(countA, countB), 0, kMaxDrops);
  const int32_t high = std::clamp(std::max(countA, countB), 0, kMaxDrops);
  battle::Manager* battles = battle::Manager::GetInstance();
  const uint32_t draw = battles != nullptr ? battles->Draw() : static_cast<uint32_t>(random());
  const int32_t count = low + static_cast<int32_t>(draw % static_cast<uint32_t>(high - low + 1));

  struct SepithGain {
    int32_t id = 0;
    int32_t count = 0;
  };
  SepithGain sepith[kSepithTypes] = {};
  savedata::Manager* save = savedata::Manager::GetInstance();
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    if (itemFunction != nullptr && itemFunction[0] != '\0') CallScript(itemFunction, &kind, 1, &id);
    if (kind != kKindSepith) {
      const DropItem::Reward reward{kind, id};
      // A drop that cannot fly gives its reward at once.
      if (DropItem::Create(position, reward) == nullptr) DropItem::GrantReward(reward);
      continue;
    }
    const uint32_t type = static_cast<uint32_t>(id) - savedata::kFirstSepithItem;
    if (type >= kSepithTypes) continue;
    if (save != nullptr && save->sepithObtained[type] < savedata::kSepithLimit) ++save->sepithObtained[type];
    sepith[type].id = id;
    ++sepith[type].count;
  }
  for (const SepithGain& gain : sepith) {
    if (gain.count != 0 && shellLink.logGain != nullptr) shellLink.logGain(ShellLink::kGainItem, gain.id, gain.count);
  }
  return count;
}

void Manager::DisposeDropItems() {
  if (scene_ == nullptr) return;
  vrx::Array<DropItem*> drops;
  scene_->ForEachActor(
      [&drops](vrx::Actor* actor) {
        if (actor->GetTypeHash() == DropItem::kTypeHash) drops.PushBack(static_cast<DropItem*>(actor));
        return true;
      },
      0);
  for (DropItem* drop : drops) drop->Dispose();
}

}  // namespace tenvo::fieldmap
