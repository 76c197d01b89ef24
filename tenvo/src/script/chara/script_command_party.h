// Group 12, the party commands: event scripts add, remove, reorder and query the members of the
// field map's four party lists, choose the leader, bench members, limit the lineup, switch and
// copy lists, and make the field's charas follow the selected list. A party argument of -1 names
// the selected list, 0 to 3 that list; any other value names none (changes then do nothing,
// queries give their default).
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::fieldmap {
struct Party;
}

namespace tenvo::script {

class CommandParty : public vrx::script::command::Command<CommandParty, Thread, 26> {
 public:
  CommandParty();

 private:
  // The list named by argument `k`; null when it names none or there is no field map.
  static fieldmap::Party* PartyArgument(const Thread* thread, uint32_t k);
  // Argument `k` as a character id, replaced by the id of the actor it names when there is one.
  static int32_t ResolvedChara(const Thread* thread, uint32_t k);

  void ScpPartyClear(Thread* thread);
  void ScpPartyJoin(Thread* thread);
  void ScpPartyLeave(Thread* thread);
  void ScpPartySetLeader(Thread* thread);
  void ScpPartySelect(Thread* thread);
  void ScpPartyIsMember(Thread* thread);
  // Brings the field's charas in line with the selected list: at once with flag 0x20, otherwise
  // through the field's party-application state, waiting until the field has no work pending.
  void ScpPartyApplyCharas(Thread* thread);
  void ScpPartyGetMember(Thread* thread);
  void ScpPartyGetCount(Thread* thread);
  void ScpPartyGetPosition(Thread* thread);
  void ScpPartyIsActive(Thread* thread);
  void ScpPartyIsLeader(Thread* thread);
  void ScpPartyPickRandom(Thread* thread);
  void ScpPartyJoinAt(Thread* thread);
  void ScpPartySetLimit(Thread* thread);
  void ScpPartyResetLimit(Thread* thread);
  void ScpPartySetForcedAttacker(Thread* thread);
  void ScpPartySetBench(Thread* thread);
  void ScpPartySetFlag80(Thread* thread);
  void ScpPartyIsReserve(Thread* thread);
  void ScpPartyGetMemberExcept(Thread* thread);
  void ScpPartyGetFlags(Thread* thread);
  void ScpPartyApplyTable(Thread* thread);
  void ScpPartySortLineup(Thread* thread);
  void ScpPartyGetSelected(Thread* thread);
  void ScpPartyCopy(Thread* thread);
};

}  // namespace tenvo::script
