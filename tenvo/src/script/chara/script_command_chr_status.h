// Group 24, the character-status commands: event scripts change and read the lasting status of
// characters, kept in the roster records of the save data (level, HP, EP and CP, bonuses, support
// points, crafts, arts, equipment, quartz, orbment slots, the follow mode) and, for a chara
// without a roster record, in its combat entity. Every command finishes within its call; none runs
// while a thread runs on the loading thread.
//
// Chr ids are resolved in one of three ways, named at each command:
//   roster  an id of 65000-65049 names that member of the current party list (none past its end);
//           any other id is used as it is;
//   actor   the chara the thread finds for the id, by its own chr id; else as roster;
//   plain   the id as it is.
// A command only uses the chara's own roster record: a record that holds another chara or none
// is not the chara's (only ScpChrStatusChange's level raise claims a free one).
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
struct Status;
}

namespace tenvo::script {

class CommandChrStatus : public vrx::script::command::Command<CommandChrStatus, Thread, 25> {
 public:
  static constexpr uint32_t kStatusChange = 0;
  static constexpr uint32_t kClearCrafts = 1;
  static constexpr uint32_t kAddCraft = 2;
  static constexpr uint32_t kResetCrafts = 3;
  static constexpr uint32_t kHasCraft = 4;
  static constexpr uint32_t kClearArts = 5;
  static constexpr uint32_t kAddArts = 6;
  static constexpr uint32_t kHasArts = 7;
  static constexpr uint32_t kSetEquip = 8;
  static constexpr uint32_t kRemoveEquip = 9;
  static constexpr uint32_t kHasEquip = 10;
  static constexpr uint32_t kSetQuartz = 11;
  static constexpr uint32_t kRemoveQuartz = 12;
  static constexpr uint32_t kHasQuartz = 13;
  static constexpr uint32_t kSetOrbmentSlot = 14;
  static constexpr uint32_t kGetOrbmentSlot = 15;
  static constexpr uint32_t kInitOrbmentSlots = 16;
  static constexpr uint32_t kOpenAllOrbmentSlots = 17;
  static constexpr uint32_t kSetFollowMode = 18;
  static constexpr uint32_t kClearFollowMode = 19;
  static constexpr uint32_t kIsStatusName = 20;
  static constexpr uint32_t kGetParam = 21;
  static constexpr uint32_t kRemoveCraft = 22;
  static constexpr uint32_t kSetSBreakCraft = 23;
  static constexpr uint32_t kRemoveEquipItem = 24;

  // Chr ids that only ScpChrStatusChange knows: every member of the current party list, and each
  // of the 100 roster records, free ones included.
  static constexpr uint32_t kPartyAll = 0xFFFB;
  static constexpr uint32_t kRosterAll = 0xFFFA;
  static constexpr uint32_t kPartySlotCount = 50;
  // The orbment slot of ScpChrStatusSetOrbmentSlot that stands for all six.
  static constexpr uint32_t kEveryOrbmentSlot = 6;
  static constexpr int32_t kMaxFollowMode = 2;

  CommandChrStatus();

 private:
  // The chr id of argument `k` resolved as roster, and as actor.
  static uint32_t RosterChrId(const Thread* thread, uint32_t k);
  static uint32_t ActorChrId(const Thread* thread, uint32_t k);
  // The chara's own roster record; null for `CHR_NULL`, an id above 0xFFFF, without a record, or
  // when the record found holds another chara or none.
  static battle::Status* FindRecord(uint32_t chrId);
  // The record ScpChrStatusChange gives a change of `kind` for the chara: its own, or for a level
  // raise (kind 0) the free record of its roster slot, claimed for it.
  static battle::Status* SelectChangeRecord(uint32_t chrId, uint32_t kind);
  // While a battle runs, the battle chara of the chr id takes in its changed crafts.
  static void RefreshBattleCrafts(uint32_t chrId);
  // Orbment slot values through the item manager, which keeps the works and parameters in step:
  // without `force` only a greater (unsigned) value is set.
  static void SetOrbmentSlotValue(uint32_t chrId, uint32_t slot, uint32_t value, bool force);
  // Each slot of the chara that has an orbment slot row takes the row's initial value, or with
  // `open` the value 1 (forced); `CHR_NULL` does so for every chara of the table.
  static void SetTableOrbmentSlots(uint32_t chrId, bool open, bool force);

  void ScpChrStatusChange(Thread* thread);
  void ScpChrStatusClearCrafts(Thread* thread);
  void ScpChrStatusAddCraft(Thread* thread);
  void ScpChrStatusResetCrafts(Thread* thread);
  void ScpChrStatusHasCraft(Thread* thread);
  void ScpChrStatusClearArts(Thread* thread);
  void ScpChrStatusAddArts(Thread* thread);
  void ScpChrStatusHasArts(Thread* thread);
  void ScpChrStatusSetEquip(Thread* thread);
  void ScpChrStatusRemoveEquip(Thread* thread);
  void ScpChrStatusHasEquip(Thread* thread);
  void ScpChrStatusSetQuartz(Thread* thread);
  void ScpChrStatusRemoveQuartz(Thread* thread);
  void ScpChrStatusHasQuartz(Thread* thread);
  void ScpChrStatusSetOrbmentSlot(Thread* thread);
  void ScpChrStatusGetOrbmentSlot(Thread* thread);
  void ScpChrStatusInitOrbmentSlots(Thread* thread);
  void ScpChrStatusOpenAllOrbmentSlots(Thread* thread);
  void ScpChrStatusSetFollowMode(Thread* thread);
  void ScpChrStatusClearFollowMode(Thread* thread);
  void ScpChrStatusIsStatusName(Thread* thread);
  void ScpChrStatusGetParam(Thread* thread);
  void ScpChrStatusRemoveCraft(Thread* thread);
  void ScpChrStatusSetSBreakCraft(Thread* thread);
  void ScpChrStatusRemoveEquipItem(Thread* thread);
};

}  // namespace tenvo::script
