// The retry of a lost turn battle: the battle's records written into the play data before the
// snapshot, and the restore that puts the battle back from the regions the snapshot wrote. The
// snapshot is stored data, so every index and count in it is checked before use.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_retry_block.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_color_layers.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_party_record.h"

namespace tenvo::battle {
namespace {

namespace rb = retry_block;

constexpr char kRetryLogNoBlock[] = "リトライ：リトライデータがありません";
constexpr char kRetryLogBadPartyList[] = "リトライ：パーティリストの番号が不正です (%u)";
constexpr char kRetryLogBadLeader[] = "リトライ：リーダーの番号が不正です (%u)";
constexpr char kRetryLogNotRestorable[] = "リトライ：デバッグ機能で作成したモンスターであれば復元は出来ません。(chrid:%d)";
constexpr char kRetryLogNoArea[] = "リトライ：モンスターエリアが見つかりません。pop_id = %d hash = %d";
constexpr char kRetryLogBadPop[] = "リトライ：出現番号が不正です。pop_id = %d hash = %d";

// Chara flags: hidden; left the turn order; and the battle's hold on the chara's movement.
constexpr uint32_t kRetryCharaHidden = 0x1;
constexpr uint32_t kRetryCharaShownMask = 0x3;
constexpr uint32_t kRetryCharaClearMask = 0x2 | 0x40000;
// The monster level set-up's "keep the stored level offset".
constexpr int32_t kRetryKeepLevelOffset = 255;

Chara* RetryFindChara(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& charas, int64_t chrId) {
  if (chrId < 0 || chrId >= rb::kNoChara) return nullptr;
  for (Chara* chara : charas) {
    if (chara->actor != nullptr && chara->actor->chrId == static_cast<uint32_t>(chrId)) return chara;
  }
  return nullptr;
}

// The actor stands at the stored position (no move in between) with the stored yaw; a battle
// chara's followers start again from there. Values that are not numbers leave it where it is.
void RetryPlace(chara::Actor* actor, const uint8_t* block, uint32_t position, uint32_t yawOffset) {
  vrx::Transform* transform = actor->GetTransform();
  const vmath::Vector3 stored(rb::Read<float>(block, position), rb::Read<float>(block, position + 4),
                              rb::Read<float>(block, position + 8));
  if (std::isfinite(stored.x) && std::isfinite(stored.y) && std::isfinite(stored.z)) {
    transform->position = stored;
    transform->previousPosition = stored;
  }
  const float yaw = rb::Read<float>(block, yawOffset);
  if (std::isfinite(yaw)) transform->rotation = vmath::Quat::RotationY(yaw);
  actor->ResetDynamicBone(1, 1);
  if (actor->battleChara != nullptr) actor->battleChara->ResetFollowers(true);
}

// The listed monster area of a stored name hash, or null.
fieldmap::MonsterAreaActor* RetryFindArea(const Manager& manager, uint32_t hash) {
  for (const MonsterAreaRecord& record : manager.monsterAreas) {
    if (record.area != nullptr && record.area->GetNameHash() == hash) return record.area;
  }
  return nullptr;
}

// The areas' pop counters as the battle found them.
void RetryRestorePops(const Manager& manager, const uint8_t* block) {
  using Layout = savedata::AreaEntryRecordLayout;
  for (uint32_t i = 0; i < rb::kPopRecordCount; ++i) {
    const uint8_t* record = block + rb::kPopRecords + i * rb::kPopRecordSize;
    const uint32_t hash = rb::Read<uint32_t>(record, Layout::kAreaHash);
    if (hash == 0) continue;
    const int pop = rb::Read<int16_t>(record, Layout::kEntryIndex);
    fieldmap::MonsterAreaActor* area = RetryFindArea(manager, hash);
    if (area == nullptr) {
      VRX_LOG(3, kRetryLogNoArea, pop, static_cast<int>(hash));
    } else if (!area->RestoreEntryRecord(record)) {
      VRX_LOG(3, kRetryLogBadPop, pop, static_cast<int>(hash));
    }
  }
}

// A monster of the stored record that is gone is made again by its area and joins the battle;
// null when its area cannot make it.
Chara* RetryRecreateMonster(Manager& manager, const uint8_t* record) {
  const uint32_t hash = rb::Read<uint32_t>(record, rb::kCharaRecordArea);
  fieldmap::MonsterAreaActor* area = hash != 0 ? RetryFindArea(manager, hash) : nullptr;
  fieldmap::monster::Monster* monster = area != nullptr ? area->RestoreMonster(record) : nullptr;
  chara::Actor* actor = monster != nullptr ? monster->GetChara() : nullptr;
  if (actor == nullptr) return nullptr;
  // A monster made again takes part with its model loaded; one that cannot be loaded is skipped.
  if (!actor->FinishDelayLoad()) return nullptr;
  actor->SetCharaFlags(actor->charaFlags & ~kRetryCharaHidden);
  monster->EnterTurnBattle(true);
  return manager.AddChara(actor, 0);
}

// The actor's position and yaw where a retry reads a stored pose.
void RetryWritePose(uint8_t* block, uint32_t position, uint32_t yawOffset, chara::Actor& actor) {
  const vmath::Vector3 at = actor.GetTransform()->position;
  rb::Write<float>(block, position, at.x);
  rb::Write<float>(block, position + 4, at.y);
  rb::Write<float>(block, position + 8, at.z);
  rb::Write<float>(block, yawOffset, actor.GetYaw());
}

// A listed monster's record: its field behaviour's own saved fields when it has one, with its
// area, entry and table row so that a monster gone by the retry can be made again; then the
// battle's in-use mark, chr id, pose and status as the battle stands.
void RetryWriteMonster(const Manager& manager, chara::Actor& actor, const Status& status, uint8_t* out) {
  using Layout = savedata::FieldMonsterRecordLayout;
  static_assert(Layout::kAreaHash == rb::kCharaRecordArea && Layout::kChrId == rb::kCharaRecordChrId &&
                Layout::kMonsterFlags == rb::kCharaRecordFlags && Layout::kStatus == rb::kCharaRecordStatus);
  rb::Write<uint8_t>(out, Layout::kEntryIndex, Layout::kNoEntry);
  rb::Write<uint16_t>(out, Layout::kRowIndex, Layout::kNoRow);
  if (const fieldmap::monster::Monster* monster = manager.FindMonster(&actor)) monster->SaveRecord(out);
  if (const fieldmap::MonsterAreaActor* area = actor.monsterArea) {
    rb::Write<uint32_t>(out, Layout::kAreaHash, area->GetNameHash());
    for (uint32_t i = 0; i < area->entries.GetCount() && i < Layout::kNoEntry; ++i) {
      if (area->entries[i].row != actor.monsterSetting) continue;
      rb::Write<uint8_t>(out, Layout::kEntryIndex, static_cast<uint8_t>(i));
      break;
    }
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  const int32_t row = table != nullptr ? table->GetRowIndex(actor.monsterSetting) : -1;
  if (row >= 0 && row < Layout::kNoRow) rb::Write<uint16_t>(out, Layout::kRowIndex, static_cast<uint16_t>(row));
  out[rb::kCharaRecordFlags] |= 1;
  rb::Write<int32_t>(out, rb::kCharaRecordChrId, static_cast<int32_t>(actor.chrId));
  RetryWritePose(out, rb::kCharaRecordPosition, rb::kCharaRecordYaw, actor);
  std::memcpy(out + rb::kCharaRecordStatus, &status, sizeof(Status));
}

bool RetryListed(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
  for (const Chara* listed : list) {
    if (listed == chara) return true;
  }
  return false;
}

}  // namespace

static_assert(Manager::kRetryRegionAll == (Manager::kRetryRegionParty | Manager::kRetryRegionPlayer |
                                           Manager::kRetryRegionPlacements | Manager::kRetryRegionPops |
                                           Manager::kRetryRegionCharas | Manager::kRetryRegionAtDelays |
                                           Manager::kRetryRegionGauges));

uint32_t Manager::WriteRetryRecords(uint8_t* block) const {
  if (block == nullptr) return 0;
  uint32_t regions = kRetryRegionCharas | kRetryRegionAtDelays | kRetryRegionPlacements | kRetryRegionPops;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) {
    for (uint32_t i = 0; i < rb::kPartyListCount; ++i) {
      savedata::PartySaveRecord record;
      field->parties[i].SaveToSaveData(&record);
      std::memcpy(block + rb::kPartyLists + i * rb::kPartyListSize, &record, sizeof record);
    }
    rb::Write<uint32_t>(block, rb::kCurrentPartyList, field->partyIndex);
    regions |= kRetryRegionParty;
    if (chara::Actor* player = field->player.GetChara()) {
      RetryWritePose(block, rb::kPlayerPosition, rb::kPlayerYaw, *player);
      regions |= kRetryRegionPlayer;
    }
  }
  std::memset(block + rb::kCharaRecords, 0, rb::kCharaRecordSize * rb::kCharaRecordCount);
  std::memset(block + rb::kPlacements, 0, rb::kPlacementSize * rb::kPlacementCount);
  std::memset(block + rb::kPopRecords, 0, rb::kPopRecordSize * rb::kPopRecordCount);
  for (uint32_t i = 0; i < rb::kAtDelayCount; ++i) {
    rb::Write<uint16_t>(block, rb::kAtDelays + i * rb::kAtDelaySize, rb::kNoChara);
    rb::Write<float>(block, rb::kAtDelays + i * rb::kAtDelaySize + 4, 0.0f);
  }
  uint32_t pop = 0;
  for (const MonsterAreaRecord& listed : monsterAreas) {
    const fieldmap::MonsterAreaActor* area = listed.area;
    for (uint32_t i = 0; area != nullptr && i < area->entries.GetCount() && pop < rb::kPopRecordCount; ++i) {
      if (area->SaveEntryRecord(i, block + rb::kPopRecords + pop * rb::kPopRecordSize)) ++pop;
    }
  }
  plat::ScopedLock lock(battleLock);
  uint32_t record = 0;
  uint32_t delay = 0;
  uint32_t placement = 0;
  for (const Chara* chara : charas) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr || actor->chrId >= rb::kNoChara) continue;
    if (delay < rb::kAtDelayCount) {
      const uint32_t at = rb::kAtDelays + delay++ * rb::kAtDelaySize;
      rb::Write<uint16_t>(block, at, static_cast<uint16_t>(actor->chrId));
      rb::Write<float>(block, at + 4, chara->atDelay);
    }
    if (placement < rb::kPlacementCount) {
      const uint32_t at = rb::kPlacements + placement++ * rb::kPlacementSize;
      rb::Write<uint16_t>(block, at, static_cast<uint16_t>(actor->chrId));
      block[at + 2] = rb::kPlacementBattleChara;
      RetryWritePose(block, at + 4, at + 16, *actor);
    }
    const Object* object = chara->GetObject();
    const Status* status = object != nullptr ? object->GetStatus() : nullptr;
    if (actor->kind != chara::kCharaKindMonster || status == nullptr || record == rb::kCharaRecordCount) continue;
    RetryWriteMonster(*this, *actor, *status, block + rb::kCharaRecords + record++ * rb::kCharaRecordSize);
  }
  if (hud != nullptr) {
    rb::Write<int32_t>(block, rb::kGauges, hud->chargeGauge);
    rb::Write<int32_t>(block, rb::kGauges + 4, hud->bravePoints);
    regions |= kRetryRegionGauges;
  }
  return regions;
}

void Manager::RestoreRetryState() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  uint8_t* block = save != nullptr ? save->GetPlayData() : nullptr;
  const uint8_t* snapshot = save != nullptr ? save->GetRetryBlock() : nullptr;
  if (block == nullptr || snapshot == nullptr) {
    VRX_LOG(3, kRetryLogNoBlock);
    return;
  }
  std::memcpy(block, snapshot, savedata::Manager::kPlayDataSize);
  // A region the snapshot did not write holds nothing of this battle: it is left alone.
  const auto wrote = [this](uint32_t region) { return (retryRegions & region) != 0; };
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && wrote(kRetryRegionParty)) {
    for (uint32_t i = 0; i < rb::kPartyListCount; ++i) {
      savedata::PartySaveRecord record;
      std::memcpy(&record, block + rb::kPartyLists + i * rb::kPartyListSize, sizeof record);
      field->parties[i].LoadFromSaveData(record);
    }
  }

  // The leader of the current party list takes the stored player position and is controlled;
  // without the stored party there is no stored leader.
  const uint32_t list = rb::Read<uint32_t>(block, rb::kCurrentPartyList);
  const uint32_t party = rb::kPartyLists + list * rb::kPartyListSize;
  const uint32_t leader = list < rb::kPartyListCount ? rb::Read<uint32_t>(block, party + rb::kPartyLeader) : 0;
  const bool partyStored = wrote(kRetryRegionParty);
  if (partyStored && list >= rb::kPartyListCount) {
    VRX_LOG(3, kRetryLogBadPartyList, list);
  } else if (partyStored && leader >= rb::kPartyMemberCount) {
    VRX_LOG(3, kRetryLogBadLeader, leader);
  } else if (partyStored) {
    const uint16_t leaderId = rb::Read<uint16_t>(block, party + rb::kPartyMembers + leader * 2);
    chara::Actor* battleLeader = nullptr;
    {
      plat::ScopedLock lock(battleLock);
      if (Chara* chara = RetryFindChara(charas, leaderId)) battleLeader = chara->actor;
    }
    chara::Actor* actor = battleLeader;
    if (actor == nullptr && field != nullptr && leaderId != rb::kNoChara) actor = field->FindChara(leaderId);
    if (actor != nullptr && wrote(kRetryRegionPlayer)) RetryPlace(actor, block, rb::kPlayerPosition, rb::kPlayerYaw);
    if (battleLeader != nullptr && field != nullptr) field->player.SetChara(battleLeader);
  }

  // Kinds and visibility from the entry records; every chara starts its retry clean.
  vrx::FixedArray<Chara*, kMaxCharas> listed;
  {
    plat::ScopedLock lock(battleLock);
    listed = charas;
  }
  for (Chara* chara : listed) {
    chara::Actor* actor = chara->actor;
    if (actor == nullptr) continue;
    for (const EntryRecord& entry : entryRecords) {
      if (entry.chrId != actor->chrId) continue;
      if (entry.kind != chara::kCharaKindPlayer && entry.kind != chara::kCharaKindPartyMember &&
          entry.kind != chara::kCharaKindReserve) {
        continue;
      }
      actor->kind = entry.kind;
      const bool benched = entry.kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) &&
                           !RetryListed(joinedCharas, chara);
      actor->charaFlags = benched ? actor->charaFlags | kRetryCharaHidden : actor->charaFlags & ~kRetryCharaShownMask;
      if (Object* object = chara->GetObject()) object->SetStatus(nullptr);
      break;
    }
    actor->charaFlags &= ~kRetryCharaClearMask;
    actor->colorLayers.alphaTween.Set(1.0f);
    // The model takes the full fade on its next frame; the chara's next fall is handled afresh.
    actor->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
    chara->defeatHandled = 0;
  }
  SyncFollowers();

  // Placements of battle charas.
  for (uint32_t i = 0; i < rb::kPlacementCount && wrote(kRetryRegionPlacements); ++i) {
    const uint32_t at = rb::kPlacements + i * rb::kPlacementSize;
    if (block[at + 2] != rb::kPlacementBattleChara) continue;
    if (Chara* chara = RetryFindChara(listed, rb::Read<uint16_t>(block, at))) {
      RetryPlace(chara->actor, block, at + 4, at + 16);
    }
  }

  if (wrote(kRetryRegionPops)) RetryRestorePops(*this, block);

  // The charas' battle records: a listed chara is restored in place.
  for (uint32_t i = 0; i < rb::kCharaRecordCount && wrote(kRetryRegionCharas); ++i) {
    const uint8_t* record = block + rb::kCharaRecords + i * rb::kCharaRecordSize;
    if ((record[rb::kCharaRecordFlags] & 1) == 0) continue;
    const int32_t chrId = rb::Read<int32_t>(record, rb::kCharaRecordChrId);
    Chara* chara = RetryFindChara(listed, chrId);
    if (chara == nullptr && (chara = RetryRecreateMonster(*this, record)) != nullptr) listed.Add(chara);
    if (chara == nullptr) {
      VRX_LOG(3, kRetryLogNotRestorable, static_cast<int>(chrId));
      continue;
    }
    RetryPlace(chara->actor, record, rb::kCharaRecordPosition, rb::kCharaRecordYaw);
    Object* object = chara->GetObject();
    if (object == nullptr || object->GetStatus() == nullptr) continue;
    Status stored;
    std::memcpy(&stored, record + rb::kCharaRecordStatus, sizeof(Status));
    stored.ClampParams(chara->actor->statusParam);
    object->SetStatus(&stored);
  }

  for (uint32_t i = 0; i < rb::kAtDelayCount && wrote(kRetryRegionAtDelays); ++i) {
    const uint32_t at = rb::kAtDelays + i * rb::kAtDelaySize;
    const uint16_t chrId = rb::Read<uint16_t>(block, at);
    if (chrId == rb::kNoChara) continue;
    const float delay = rb::Read<float>(block, at + 4);
    if (Chara* chara = RetryFindChara(listed, chrId); chara != nullptr && std::isfinite(delay)) chara->atDelay = delay;
  }

  plat::ScopedLock lock(battleLock);

  // The charas of the entry records first, in record order, then the rest in their old order.
  vrx::FixedArray<Chara*, kMaxCharas> ordered;
  for (const EntryRecord& entry : entryRecords) {
    Chara* chara = RetryFindChara(charas, entry.chrId);
    if (chara != nullptr && !RetryListed(ordered, chara)) ordered.Add(chara);
  }
  for (Chara* chara : charas) {
    if (!RetryListed(ordered, chara)) ordered.Add(chara);
  }
  charas = ordered;

  if (enemyWeakenCount != 0) {
    for (Chara* chara : charas) {
      Object* object = chara->GetObject();
      Status* status = object != nullptr ? object->GetStatus() : nullptr;
      if (status == nullptr || chara->actor == nullptr || chara->actor->kind != chara::kCharaKindMonster) continue;
      status->SetupMonsterLevel(chara->actor->statusParam, -1, kRetryKeepLevelOffset, 0, enemyWeakenCount, true);
    }
  }
  if (wrote(kRetryRegionGauges)) {
    RestoreGauges(rb::Read<int32_t>(block, rb::kGauges), rb::Read<int32_t>(block, rb::kGauges + 4));
  }
}

}  // namespace tenvo::battle
