/*
 * Carries out the script commands that change and read the status of charas. A handler takes its
 * arguments from the thread, resolves the chr id and gets the roster record through FindRecord,
 * which refuses a record that is not the chara's. Crafts, arts and the follow mode are edited in
 * the record itself, while equipment, quartz and orbment slots go through the item manager. The
 * handlers keep no state between calls: they fetch the managers anew and do without a change when
 * one is null. Commands that edit the craft list call RefreshBattleCrafts last, so that a running
 * battle takes in the finished list.
 */
#include "script/chara/script_command_chr_status.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"

namespace tenvo::script {
namespace {

using battle::Status;
using vrx::script::command::CommandFlag;

// Craft and art ids are stored in 16 bits. Script arguments are held against this limit before
// they are narrowed, since 0x10005 would otherwise turn into skill 5.
constexpr uint32_t kChrStatusMaxSkillId = 0xFFFF;

// Null without a field manager; callers treat that like a party without members.
fieldmap::Party* ChrStatusCurrentParty() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetCurrentParty() : nullptr;
}

// A party slot id (65000-65049) as the chr id of that member of the current list, `CHR_NULL` past
// its end; any other id as it is.
uint32_t ChrStatusPartySlot(uint32_t chrId) {
  // The list is read at the time of the call, so the same slot id can name another chara once the
  // party changes. With three members, 65002 gives the chr id of entry 2 and 65003 gives
  // `CHR_NULL`.
  if (chrId < ChrId::kPartyFirst || chrId >= ChrId::kPartyFirst + CommandChrStatus::kPartySlotCount) return chrId;
  const fieldmap::Party* party = ChrStatusCurrentParty();
  const uint32_t i = chrId - ChrId::kPartyFirst;
  // Both limits are needed: `count` says how many entries are in use, and `kCapacity` keeps the
  // index inside the array whatever `count` holds.
  if (party == nullptr || i >= party->count || i >= fieldmap::Party::kCapacity) return ChrId::kNull;
  return static_cast<uint32_t>(party->entries[i].chrId);
}

// Whether the name table gives the chara a roster slot.
bool ChrStatusHasRosterSlot(uint32_t chrId) {
  // Without the data tables the answer is no, so no chara is taken for a roster member before they
  // exist.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  return names != nullptr && datatable::NameTable::IsPlayable(names->FindData(chrId));
}

item::Manager* ChrStatusItems() { return item::Manager::GetInstance(); }

// For the 16-bit lists, crafts and arts. The range test comes first because the cast would let
// 0x10005 match a stored 5. Cleared entries hold 0, so an id of 0 matches an empty place.
bool ChrStatusHolds(const uint16_t* begin, const uint16_t* end, uint32_t id) {
  return id <= kChrStatusMaxSkillId && std::find(begin, end, static_cast<uint16_t>(id)) != end;
}

// For the 32-bit lists, equipment and quartz, where the id is compared at full width and needs no
// range test.
bool ChrStatusHolds(const uint32_t* begin, const uint32_t* end, uint32_t id) {
  return std::find(begin, end, id) != end;
}

}  // namespace

// Ties each command number to its handler. The numbers run from 0 to 24 without a gap, in step
// with the 25 given to the base class, so a new command needs its constant, its line here and a
// larger count there.
CommandChrStatus::CommandChrStatus() {
  SetHandler(kStatusChange, &CommandChrStatus::ScpChrStatusChange, CommandFlag::kNormal);
  SetHandler(kClearCrafts, &CommandChrStatus::ScpChrStatusClearCrafts, CommandFlag::kNormal);
  SetHandler(kAddCraft, &CommandChrStatus::ScpChrStatusAddCraft, CommandFlag::kNormal);
  SetHandler(kResetCrafts, &CommandChrStatus::ScpChrStatusResetCrafts, CommandFlag::kNormal);
  SetHandler(kHasCraft, &CommandChrStatus::ScpChrStatusHasCraft, CommandFlag::kNormal);
  SetHandler(kClearArts, &CommandChrStatus::ScpChrStatusClearArts, CommandFlag::kNormal);
  SetHandler(kAddArts, &CommandChrStatus::ScpChrStatusAddArts, CommandFlag::kNormal);
  SetHandler(kHasArts, &CommandChrStatus::ScpChrStatusHasArts, CommandFlag::kNormal);
  SetHandler(kSetEquip, &CommandChrStatus::ScpChrStatusSetEquip, CommandFlag::kNormal);
  SetHandler(kRemoveEquip, &CommandChrStatus::ScpChrStatusRemoveEquip, CommandFlag::kNormal);
  SetHandler(kHasEquip, &CommandChrStatus::ScpChrStatusHasEquip, CommandFlag::kNormal);
  SetHandler(kSetQuartz, &CommandChrStatus::ScpChrStatusSetQuartz, CommandFlag::kNormal);
  SetHandler(kRemoveQuartz, &CommandChrStatus::ScpChrStatusRemoveQuartz, CommandFlag::kNormal);
  SetHandler(kHasQuartz, &CommandChrStatus::ScpChrStatusHasQuartz, CommandFlag::kNormal);
  SetHandler(kSetOrbmentSlot, &CommandChrStatus::ScpChrStatusSetOrbmentSlot, CommandFlag::kNormal);
  SetHandler(kGetOrbmentSlot, &CommandChrStatus::ScpChrStatusGetOrbmentSlot, CommandFlag::kNormal);
  SetHandler(kInitOrbmentSlots, &CommandChrStatus::ScpChrStatusInitOrbmentSlots, CommandFlag::kNormal);
  SetHandler(kOpenAllOrbmentSlots, &CommandChrStatus::ScpChrStatusOpenAllOrbmentSlots, CommandFlag::kNormal);
  SetHandler(kSetFollowMode, &CommandChrStatus::ScpChrStatusSetFollowMode, CommandFlag::kNormal);
  SetHandler(kClearFollowMode, &CommandChrStatus::ScpChrStatusClearFollowMode, CommandFlag::kNormal);
  SetHandler(kIsStatusName, &CommandChrStatus::ScpChrStatusIsStatusName, CommandFlag::kNormal);
  SetHandler(kGetParam, &CommandChrStatus::ScpChrStatusGetParam, CommandFlag::kNormal);
  SetHandler(kRemoveCraft, &CommandChrStatus::ScpChrStatusRemoveCraft, CommandFlag::kNormal);
  SetHandler(kSetSBreakCraft, &CommandChrStatus::ScpChrStatusSetSBreakCraft, CommandFlag::kNormal);
  SetHandler(kRemoveEquipItem, &CommandChrStatus::ScpChrStatusRemoveEquipItem, CommandFlag::kNormal);
}

// ---- Chr ids and records ----

uint32_t CommandChrStatus::RosterChrId(const Thread* thread, uint32_t k) {
  // A negative argument becomes a large unsigned number, which lies outside the party slots and is
  // later refused by FindRecord.
  return ChrStatusPartySlot(static_cast<uint32_t>(thread->GetArgInt(k)));
}

// Used by the queries for arts, equipment and quartz. A loaded chara answers under its own chr id,
// which need not be the number the script passed; the party list is asked only when the thread
// finds no actor.
uint32_t CommandChrStatus::ActorChrId(const Thread* thread, uint32_t k) {
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(k));
  if (const chara::Actor* actor = thread->GetActor(chrId)) return actor->chrId;
  return ChrStatusPartySlot(chrId);
}

// The bound is tested before the cast, so that a large id cannot wrap round to another chara's.
// The lookup can return a record that is still free or held by another chara, hence the comparison
// of `chrId` afterwards; without it a change would land in the wrong record.
Status* CommandChrStatus::FindRecord(uint32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || chrId >= Status::kUnusedChrId) return nullptr;
  Status* record = save->FindCharaRecord(static_cast<uint16_t>(chrId));
  return record != nullptr && record->chrId == chrId ? record : nullptr;
}

// An existing record serves for a change of any kind. Only a level raise goes on to claim a free
// one, so the other kinds do nothing for a chara that has not joined yet.
Status* CommandChrStatus::SelectChangeRecord(uint32_t chrId, uint32_t kind) {
  if (Status* own = FindRecord(chrId)) return own;
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The range is tested again because FindRecord also returns null for ids that are out of range,
  // and the cast below needs it.
  if (kind != battle::kStatusRaiseLevel || save == nullptr || chrId >= Status::kUnusedChrId) return nullptr;
  Status* record = save->FindCharaRecord(static_cast<uint16_t>(chrId));
  // A record in use by another chara is never overwritten.
  if (record == nullptr || record->chrId != Status::kUnusedChrId) return nullptr;
  // A chara joins the roster through the record of its roster slot, which starts afresh with the
  // chara the slot belongs to; a slot the name table gives to another chara first stays free.
  Status claimed;
  // The slot number is the record's distance from the start of the roster: the record at
  // `roster[3]` is reset as slot 3. This relies on the lookup returning a pointer into that same
  // array.
  claimed.Reset(static_cast<int32_t>(record - std::begin(save->roster)));
  // The reset is done on a local copy, so a refused claim leaves the roster record untouched.
  if (claimed.chrId != chrId) return nullptr;
  *record = claimed;
  // The caller then applies the level raise to the fresh record.
  return record;
}

// Called after the record has its final content. Outside a running battle there is nothing to do.
void CommandChrStatus::RefreshBattleCrafts(uint32_t chrId) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->running == 0) return;
  battle::Chara* found = nullptr;
  {
    // The lock covers the walk over the battle's charas and is released before the refresh below.
    plat::ScopedLock lock(battles->battleLock);
    for (battle::Chara* chara : battles->charas) {
      const chara::Actor* actor = battle::FlowCharaInfo(chara).actor;
      if (actor != nullptr && actor->chrId == chrId) {
        found = chara;
        break;
      }
    }
  }
  // `found` is still null here when the chara takes no part in the battle.
  battle::FlowCharaRefresh(found, battle::kCharaRefreshSkills);
}

// ---- Status changes and queries ----

void CommandChrStatus::ScpChrStatusChange(Thread* thread) {
  // The id is tried in a fixed order: the two group ids, then party slots and roster charas, and
  // last a chara known only to the scene.
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  const auto kind = static_cast<uint32_t>(thread->GetArgInt(2));
  const int32_t value = thread->GetArgInt(3);
  // The group ids must be tested before the slot translation. 0xFFFB is 65531, above the last slot
  // id 65049, so it would pass through unchanged and be looked up like a single chara's id.
  if (chrId == kPartyAll) {
    const fieldmap::Party* party = ChrStatusCurrentParty();
    for (uint32_t i = 0; party != nullptr && i < party->count && i < fieldmap::Party::kCapacity; ++i) {
      // Members go through the same selection as a single chara: a level raise can claim a
      // member's free record, and other kinds skip a member without one.
      if (Status* record = SelectChangeRecord(static_cast<uint32_t>(party->entries[i].chrId), kind)) {
        record->Apply(kind, value);
      }
    }
    return;
  }
  if (chrId == kRosterAll) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      // Applied to the records directly, without FindRecord or a claim, so it does not matter here
      // whom a record belongs to.
      for (Status& record : save->roster) record.Apply(kind, value);
    }
    return;
  }
  const uint32_t member = ChrStatusPartySlot(chrId);
  // A translated id differs from the one given, which marks it as a party slot. A slot past the
  // end of the party becomes `CHR_NULL`, for which no record is selected, and the command ends
  // here instead of searching for an actor with the slot id.
  if (member != chrId || (chrId != ChrId::kNull && ChrStatusHasRosterSlot(chrId))) {
    if (Status* record = SelectChangeRecord(member, kind)) record->Apply(kind, value);
    return;
  }
  // A chara without a roster slot keeps its status in its combat entity.
  const chara::Actor* actor = thread->GetActor(chrId);
  // Without an actor or its combat entity the change is dropped.
  Status* status = actor != nullptr && actor->battleObject != nullptr ? actor->battleObject->GetStatus() : nullptr;
  if (status != nullptr) status->Apply(kind, value);
}

void CommandChrStatus::ScpChrStatusGetParam(Thread* thread) {
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  // Stays the result when the chara, its record or the code is not found.
  int32_t value = 0;
  if (const chara::Actor* actor = thread->GetActor(chrId)) {
    // A loaded chara answers through its combat entity, so that conditions and overdrive count.
    const battle::Object* object = actor->battleObject;
    if (object != nullptr) {
      // Translates the script's codes into the combat entity's parameters, for example 7 into HP
      // and 13 into the HP percentage. For a loaded chara other codes give 0; its roster record is
      // not asked instead, not even when it has no combat entity.
      switch (code) {
        case 0: value = object->GetParam(battle::Object::kParamLevel); break;
        case 7: value = object->GetParam(battle::Object::kParamHp); break;
        case 9: value = object->GetParam(battle::Object::kParamEp); break;
        case 11: value = object->GetParam(battle::Object::kParamCp); break;
        case 13: value = object->GetParam(battle::Object::kParamHpPercent); break;
        default: break;
      }
    }
  } else {
    const uint32_t member = ChrStatusPartySlot(chrId);
    // An empty party slot and a chara without a roster slot both give 0. The code is handed on as
    // it is, so this path is not limited to the five codes above.
    const Status* record = member != ChrId::kNull && ChrStatusHasRosterSlot(member) ? FindRecord(member) : nullptr;
    if (record != nullptr) value = record->GetValue(code);
  }
  thread->SetResultInt(value);
}

void CommandChrStatus::ScpChrStatusIsStatusName(Thread* thread) {
  const chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  // Returns without setting a result when there is nothing to compare.
  if (actor == nullptr || actor->statusParam == nullptr) return;
  // strcmp needs a valid string, so a null name is replaced first.
  const char* name = actor->statusParam->name != nullptr ? actor->statusParam->name : "";
  thread->SetResultInt(std::strcmp(name, thread->GetArgString(2)) == 0 ? 1 : 0);
}

void CommandChrStatus::ScpChrStatusSetFollowMode(Thread* thread) {
  if (Status* record = FindRecord(RosterChrId(thread, 1))) {
    // The clamp comes before the cast to 8 bits: 256 becomes 2, where the cast alone would make it
    // 0. A negative mode becomes 0.
    record->controlMode = static_cast<uint8_t>(std::clamp(thread->GetArgInt(2), 0, kMaxFollowMode));
  }
}

void CommandChrStatus::ScpChrStatusClearFollowMode(Thread* thread) {
  if (Status* record = FindRecord(RosterChrId(thread, 1))) record->controlMode = 0;
}

// ---- Crafts and arts ----

void CommandChrStatus::ScpChrStatusClearCrafts(Thread* thread) {
  Status* record = FindRecord(RosterChrId(thread, 1));
  if (record == nullptr) return;
  std::fill(std::begin(record->crafts), std::end(record->crafts), uint16_t{0});
  // The S-break craft is one of the crafts, so it cannot outlast the list.
  record->sbreakCraftId = 0;
  RefreshBattleCrafts(record->chrId);
}

void CommandChrStatus::ScpChrStatusAddCraft(Thread* thread) {
  Status* record = FindRecord(RosterChrId(thread, 1));
  if (record == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  // An id of 0 asks the record to learn crafts by its own rules rather than to add a given one. An
  // id above 0xFFFF adds nothing and gives 0. The battle refresh runs in each of these cases,
  // whether or not a craft was added.
  const auto skillId = static_cast<uint32_t>(thread->GetArgInt(2));
  bool added = false;
  if (skillId == 0) {
    added = record->LearnCrafts(nullptr, nullptr);
  } else if (skillId <= kChrStatusMaxSkillId) {
    added = record->add_craft(static_cast<uint16_t>(skillId), nullptr, true, false);
  }
  RefreshBattleCrafts(record->chrId);
  thread->SetResultInt(added ? 1 : 0);
}

void CommandChrStatus::ScpChrStatusResetCrafts(Thread* thread) {
  Status* record = FindRecord(RosterChrId(thread, 1));
  if (record == nullptr) return;
  // The list is emptied first, so crafts that scripts added beyond the table do not survive the
  // reset.
  std::fill(std::begin(record->crafts), std::end(record->crafts), uint16_t{0});
  record->sbreakCraftId = 0;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  // Without the skill table no craft is added back and the list stays empty.
  for (uint32_t i = 0; skills != nullptr && i < skills->GetSkillCount(); ++i) {
    // A row counts when it belongs to the record's chara, is of kind 1 to 3 and has a learn level
    // of 0 or more. The chara's present level is not compared here.
    const datatable::SkillParam& row = skills->GetSkill(i);
    // A negative learn level keeps a craft out of the reset.
    if (uint32_t{row.chrId} != record->chrId || row.kind < 1 || row.kind > 3 || row.learnLevel < 0) continue;
    record->add_craft(row.id, nullptr, false, true);
  }
  RefreshBattleCrafts(record->chrId);
}

void CommandChrStatus::ScpChrStatusHasCraft(Thread* thread) {
  const Status* record = FindRecord(RosterChrId(thread, 1));
  const auto skillId = static_cast<uint32_t>(thread->GetArgInt(2));
  // A chara without a record of its own has no crafts, so the answer is 0.
  thread->SetResultInt(record != nullptr && ChrStatusHolds(std::begin(record->crafts), std::end(record->crafts), skillId)
                           ? 1
                           : 0);
}

void CommandChrStatus::ScpChrStatusRemoveCraft(Thread* thread) {
  Status* record = FindRecord(RosterChrId(thread, 1));
  if (record == nullptr) return;
  const auto skillId = static_cast<uint32_t>(thread->GetArgInt(2));
  // 0 marks an empty entry and is not a craft to remove; larger ids than the list can hold are
  // skipped as well.
  if (skillId != 0 && skillId <= kChrStatusMaxSkillId) {
    uint16_t* const entry = std::find(std::begin(record->crafts), std::end(record->crafts), static_cast<uint16_t>(skillId));
    if (entry != std::end(record->crafts)) *entry = 0;
    // Tested after the removal: with S-break craft 300, removing 300 leaves no such entry and the
    // choice is cleared, while removing 301 keeps it. Only the first matching entry is emptied, so
    // a second entry of the same craft would keep the choice too.
    if (!ChrStatusHolds(std::begin(record->crafts), std::end(record->crafts), record->sbreakCraftId)) {
      record->sbreakCraftId = 0;
    }
    // The emptied entry leaves a gap in the middle of the list, so the list is sorted again before
    // the battle reads it.
    record->SortSkillList(record->crafts, Status::kCraftCount);
  }
  RefreshBattleCrafts(record->chrId);
}

void CommandChrStatus::ScpChrStatusSetSBreakCraft(Thread* thread) {
  if (Status* record = FindRecord(RosterChrId(thread, 1))) {
    // The craft list itself is unchanged, and no battle refresh follows.
    record->set_sbreak_craft(static_cast<uint32_t>(thread->GetArgInt(2)));
  }
}

void CommandChrStatus::ScpChrStatusClearArts(Thread* thread) {
  if (Status* record = FindRecord(RosterChrId(thread, 1))) {
    std::fill(std::begin(record->arts), std::end(record->arts), uint16_t{0});
  }
}

void CommandChrStatus::ScpChrStatusAddArts(Thread* thread) {
  Status* record = FindRecord(RosterChrId(thread, 1));
  const auto skillId = static_cast<uint32_t>(thread->GetArgInt(2));
  // An id that does not fit 16 bits is dropped rather than cut down to some other art. No result
  // is set for the script.
  if (record != nullptr && skillId <= kChrStatusMaxSkillId) record->add_arts(static_cast<uint16_t>(skillId));
}

void CommandChrStatus::ScpChrStatusHasArts(Thread* thread) {
  const Status* record = FindRecord(ActorChrId(thread, 1));
  const auto skillId = static_cast<uint32_t>(thread->GetArgInt(2));
  thread->SetResultInt(record != nullptr && ChrStatusHolds(std::begin(record->arts), std::end(record->arts), skillId)
                           ? 1
                           : 0);
}

// ---- Equipment and quartz ----

void CommandChrStatus::ScpChrStatusSetEquip(Thread* thread) {
  const uint32_t chrId = RosterChrId(thread, 1);
  item::Manager* items = ChrStatusItems();
  // The item manager is given only the chr id, so the record is looked up here just to make sure
  // that the chara has one of its own.
  if (items == nullptr || FindRecord(chrId) == nullptr) return;
  items->SetEquip(static_cast<int32_t>(chrId), static_cast<uint32_t>(thread->GetArgInt(2)),
                  static_cast<uint32_t>(thread->GetArgInt(3)), thread->GetArgInt(4) != 0);
}

void CommandChrStatus::ScpChrStatusRemoveEquip(Thread* thread) {
  const uint32_t chrId = RosterChrId(thread, 1);
  item::Manager* items = ChrStatusItems();
  if (items == nullptr || FindRecord(chrId) == nullptr) return;
  items->RemoveEquip(static_cast<int32_t>(chrId), static_cast<uint32_t>(thread->GetArgInt(2)));
}

void CommandChrStatus::ScpChrStatusRemoveEquipItem(Thread* thread) {
  const uint32_t chrId = RosterChrId(thread, 1);
  const Status* record = FindRecord(chrId);
  item::Manager* items = ChrStatusItems();
  if (record == nullptr || items == nullptr) return;
  const auto itemId = static_cast<uint32_t>(thread->GetArgInt(2));
  // The position in the equipment list is the equipment slot: an item found in the third entry is
  // removed as slot 2. An item held twice is taken off only at its first place, and one that is
  // not held changes nothing.
  const uint32_t* const held = std::find(std::begin(record->equip), std::end(record->equip), itemId);
  if (held != std::end(record->equip)) {
    items->RemoveEquip(static_cast<int32_t>(chrId), static_cast<uint32_t>(held - std::begin(record->equip)));
  }
}

void CommandChrStatus::ScpChrStatusHasEquip(Thread* thread) {
  const Status* record = FindRecord(ActorChrId(thread, 1));
  const auto itemId = static_cast<uint32_t>(thread->GetArgInt(2));
  thread->SetResultInt(record != nullptr && ChrStatusHolds(std::begin(record->equip), std::end(record->equip), itemId)
                           ? 1
                           : 0);
}

void CommandChrStatus::ScpChrStatusSetQuartz(Thread* thread) {
  const uint32_t chrId = RosterChrId(thread, 1);
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(2));
  item::Manager* items = ChrStatusItems();
  // The slot is checked before the item manager is called; with six quartz slots, 0 to 5 pass. A
  // negative argument has become a large unsigned number and fails the same test.
  if (slot >= Status::kQuartzSlotCount || items == nullptr || FindRecord(chrId) == nullptr) return;
  items->SetOrbmentQuartz(static_cast<int32_t>(chrId), slot, static_cast<uint32_t>(thread->GetArgInt(3)),
                          thread->GetArgInt(4) != 0);
}

void CommandChrStatus::ScpChrStatusRemoveQuartz(Thread* thread) {
  const uint32_t chrId = RosterChrId(thread, 1);
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(2));
  item::Manager* items = ChrStatusItems();
  if (slot >= Status::kQuartzSlotCount || items == nullptr || FindRecord(chrId) == nullptr) return;
  items->RemoveOrbmentQuartz(static_cast<int32_t>(chrId), slot);
}

void CommandChrStatus::ScpChrStatusHasQuartz(Thread* thread) {
  const Status* record = FindRecord(ActorChrId(thread, 1));
  const auto itemId = static_cast<uint32_t>(thread->GetArgInt(2));
  thread->SetResultInt(record != nullptr && ChrStatusHolds(std::begin(record->quartz), std::end(record->quartz), itemId)
                           ? 1
                           : 0);
}

// ---- Orbment slots ----

void CommandChrStatus::SetOrbmentSlotValue(uint32_t chrId, uint32_t slot, uint32_t value, bool force) {
  // The record is only read here, for the present level; the change itself is left to the item
  // manager.
  const Status* record = FindRecord(chrId);
  item::Manager* items = ChrStatusItems();
  if (record == nullptr || items == nullptr || slot >= Status::kQuartzSlotCount) return;
  // With level 1 stored, a value of 0 or 1 is ignored and 2 is set. This keeps a repeated command
  // from closing or lowering a slot that the player has already raised.
  if (!force && value <= record->slotLevel[slot]) return;
  items->SetOrbmentSlotState(static_cast<int32_t>(chrId), slot, static_cast<int32_t>(value));
}

void CommandChrStatus::SetTableOrbmentSlots(uint32_t chrId, bool open, bool force) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  if (orbments == nullptr) return;
  // The chara's n-th slot row is its slot n.
  auto setChara = [&](int32_t chara) {
    for (uint32_t slot = 0; slot < Status::kQuartzSlotCount; ++slot) {
      const datatable::OrbmentSlotParam* row = orbments->FindSlotParam(chara, static_cast<int32_t>(slot));
      // Rows are found by their order within the chara, so the first missing one means that there
      // are no later ones either.
      if (row == nullptr) break;
      // Opening sets 1 and is forced, so a slot at level 2 goes back to 1. Otherwise the caller's
      // `force` decides: with an initial value of 1, a slot at level 2 stays at 2 without it and
      // returns to 1 with it.
      SetOrbmentSlotValue(static_cast<uint32_t>(chara), slot, open ? 1u : row->initialState, open || force);
    }
  };
  if (chrId != ChrId::kNull) {
    setChara(static_cast<int32_t>(chrId));
    return;
  }
  // For the whole table the charas are gathered from the slot rows themselves. Charas without a
  // roster record of their own are passed over in SetOrbmentSlotValue.
  const uint32_t count = orbments->GetSlotRowCount(datatable::OrbmentTable::kSlots);
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = orbments->SlotRow<datatable::OrbmentSlotParam>(datatable::OrbmentTable::kSlots, i);
    // Each chara once, at its first row.
    if (orbments->FindSlotParam(row.chrId, 0) == &row) setChara(row.chrId);
  }
}

void CommandChrStatus::ScpChrStatusSetOrbmentSlot(Thread* thread) {
  // The id is taken plain, so a party slot id is not translated to a member here.
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(2));
  const auto value = static_cast<uint32_t>(thread->GetArgInt(3));
  const bool force = thread->GetArgInt(4) != 0;
  if (slot < Status::kQuartzSlotCount) {
    SetOrbmentSlotValue(chrId, slot, value, force);
  } else if (slot == kEveryOrbmentSlot) {
    // Slot 6 is one past the last real slot and stands for all of them; each is still compared on
    // its own when `force` is off. Slot numbers of 7 and above do nothing.
    for (uint32_t each = 0; each < Status::kQuartzSlotCount; ++each) SetOrbmentSlotValue(chrId, each, value, force);
  }
}

void CommandChrStatus::ScpChrStatusGetOrbmentSlot(Thread* thread) {
  const Status* record = FindRecord(static_cast<uint32_t>(thread->GetArgInt(1)));
  const auto slot = static_cast<uint32_t>(thread->GetArgInt(2));
  // 0 is also the answer for a missing record or a slot out of range, so a script cannot tell
  // these from a slot whose level is 0.
  thread->SetResultInt(record != nullptr && slot < Status::kQuartzSlotCount
                           ? static_cast<int32_t>(record->slotLevel[slot])
                           : 0);
}

void CommandChrStatus::ScpChrStatusInitOrbmentSlots(Thread* thread) {
  // The second argument is `force`: without it, slots already above their initial value keep their
  // level.
  SetTableOrbmentSlots(static_cast<uint32_t>(thread->GetArgInt(1)), false, thread->GetArgInt(2) != 0);
}

void CommandChrStatus::ScpChrStatusOpenAllOrbmentSlots(Thread* thread) {
  const auto chrId = static_cast<uint32_t>(thread->GetArgInt(1));
  // For all charas the table decides which slots exist, so only slots with a row are opened.
  if (chrId == ChrId::kNull) {
    SetTableOrbmentSlots(chrId, true, true);
    return;
  }
  // For a single chara the table is not asked: all six slots are set to 1, including those without
  // a row, and higher levels are brought back to 1.
  for (uint32_t slot = 0; slot < Status::kQuartzSlotCount; ++slot) SetOrbmentSlotValue(chrId, slot, 1, true);
}

}  // namespace tenvo::script
