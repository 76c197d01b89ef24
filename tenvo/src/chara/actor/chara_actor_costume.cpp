// The chara's costume: a reload when its costume asset changed, the accessories of costume slots
// 6 to 8 from the save data, and the hiding of what hangs on an accessory's node.
#include <cstring>

#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "chara/model/chara_model_part_set.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::chara {
namespace {

constexpr uint32_t kFirstAccessorySlot = 6;
constexpr uint32_t kHairSlot = 9;
constexpr int32_t kCostumePartKey = 0;
constexpr int32_t kHairPartKey = 1;
constexpr uint32_t kScenarioFlagLimit = 0x8000;
constexpr uint32_t kAccessorySlotCount = 3;
// Attach id of costume slot s (6 to 8).
constexpr int32_t kAccessoryIdOffset = 94;
constexpr int32_t kFirstAccessoryId = kFirstAccessorySlot + kAccessoryIdOffset;
// Row flag 'M': the accessory leaves the other objects on its node visible.
constexpr uint32_t kAccessoryHidesNothing = 0x1;
// Row flag 'B': the accessory follows the chara's clips.
constexpr uint32_t kAccessoryFollows = 0x2;

const datatable::CostumeTable* Costumes() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetCostumeTable() : nullptr;
}

// The part of `key` replaced by the model at `path`, enabled.
void WearPart(Actor& chara, int32_t key, const char* path) {
  if (chara.modelPartSet == nullptr) return;
  chara.AddModelPart(key, path);
  if (ModelPartSet::Part* part = chara.modelPartSet->FindPart(key)) part->enabled = true;
  chara.partSetDirty = Actor::kPartSetDirtyAll;
}

bool IsAccessoryId(int32_t id) { return id >= kFirstAccessoryId && id < kFirstAccessoryId + static_cast<int32_t>(kAccessorySlotCount); }

}  // namespace

void Actor::UpdateCostume() {
  // 1. A new costume asset is a new model: everything attached to the old one went with it.
  if (modelResource != nullptr) {
    const char* asset = GetAssetName();
    if (asset == nullptr || std::strcmp(asset, modelResource->GetName()) != 0) {
      UnloadChara(true);
      LoadChara(true, nullptr);
      ResetDynamicBone(1, 1);
      UpdateModelTransform(0.0f);
      return;
    }
  }
  // 2. The model-part rows whose scenario flag is set. Attach-item rows of the costume update name
  // no attach id in the table's rows, so they are not read here.
  if (const datatable::CostumeTable* costumes = Costumes()) {
    for (uint32_t i = 0; i < costumes->GetCount(); ++i) {
      const datatable::CostumeParam& row = costumes->Row(i);
      if (row.chrId != chrId || row.scenarioFlag == 0 || row.kind != datatable::CostumeParam::kKindModelPart) continue;
      if (row.scenarioFlag >= kScenarioFlagLimit) {
        VRX_LOG(3, kMessageScenarioFlagRange);
        continue;
      }
      if (!scenario::GetFlag(row.scenarioFlag)) continue;
      if (modelPartSet != nullptr) modelPartSet->RemovePart(kCostumePartKey);
      partSetDirty = Actor::kPartSetDirtyAll;
      WearPart(*this, kCostumePartKey, row.model);
    }
  }
  // 3.
  for (uint32_t slot = kFirstAccessorySlot; slot <= kHairSlot; ++slot) UpdateItemAttach(slot);
  // 4. An accessory hides what else hangs on its node.
  for (AttachObject* object : attachObjects) object->flags &= ~AttachObject::kFlagHidden;
  for (uint32_t i = 0; i < kAccessorySlotCount; ++i) {
    const AccessorySlot& slot = accessorySlots[i];
    if (slot.itemId == 0 || slot.costumeRow == nullptr || (slot.costumeRow->flags & kAccessoryHidesNothing) != 0) {
      continue;
    }
    const AttachObject* accessory = FindAttachObject(kFirstAccessoryId + static_cast<int32_t>(i));
    if (accessory == nullptr || accessory->binding == nullptr) continue;
    for (AttachObject* object : attachObjects) {
      if (IsAccessoryId(object->id) || object->binding == nullptr) continue;
      if (object->binding->node == accessory->binding->node) object->flags |= AttachObject::kFlagHidden;
    }
  }
  // 5.
  uint32_t index = 0;
  vrx::script::Script* script = FindAniFunction("OnAttachEquip", &index);
  const ScriptLink& link = GetScriptLink();
  if (script == nullptr) return;
  if (link.callSync == nullptr) {
    ReportMissingLink("script call");
    return;
  }
  link.callSync(this, script, index, nullptr, 0);
}

void Actor::UpdateItemAttach(uint32_t slot) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const battle::Status* record = save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
  if (record == nullptr || slot < kFirstAccessorySlot || slot > kHairSlot) return;
  const auto item = static_cast<int32_t>(record->equip[slot]);
  if (slot == kHairSlot) {
    if (modelPartSet != nullptr) modelPartSet->RemovePart(kHairPartKey);
    partSetDirty = Actor::kPartSetDirtyAll;
    if (item == 0) return;
    const datatable::CostumeTable* costumes = Costumes();
    const datatable::CostumeParam* row =
        costumes != nullptr ? costumes->FindModelPartItem(static_cast<uint16_t>(chrId), static_cast<uint16_t>(item))
                            : nullptr;
    if (row == nullptr) {
      VRX_LOG(3, kMessageHairItemMissing, static_cast<int>(chrId), item);
      return;
    }
    WearPart(*this, kHairPartKey, row->model);
    return;
  }
  AccessorySlot& accessory = accessorySlots[slot - kFirstAccessorySlot];
  if (accessory.itemId == item) return;
  const int32_t id = static_cast<int32_t>(slot) + kAccessoryIdOffset;
  accessory.itemId = item;
  // The row of the item worn before never stands for the new one.
  accessory.costumeRow = nullptr;
  ReleaseAttachObject(id);
  if (item == 0) return;
  const datatable::CostumeTable* costumes = Costumes();
  const datatable::CostumeParam* row =
      costumes != nullptr ? costumes->FindAttachItem(static_cast<uint16_t>(chrId), static_cast<uint16_t>(item)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageAttachItemMissing, static_cast<int>(chrId), item);
    return;
  }
  AttachObject* object = LoadAttachObject(id, row->model, false);
  if (object == nullptr) {
    VRX_LOG(3, kMessageAttachItemLoadFailed, static_cast<int>(chrId), item);
    return;
  }
  if ((row->flags & kAccessoryFollows) != 0) object->flags |= AttachObject::kFlagFollowOwner;
  accessory.costumeRow = row;
  AttachToNode(id, row->attachPart, row->string40, true);
}

}  // namespace tenvo::chara
