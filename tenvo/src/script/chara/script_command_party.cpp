/*
 * Lets scripts read and change the party lists held by the field manager: who is in them, in which
 * order, with which flags, leader and limit. Most commands first turn one argument into a list,
 * where -1 means the current one, and then either call the list's own methods or edit its entries
 * directly. Lookups go through the position of a character's first entry, and a negative position
 * means it is not a member. Applying a party to the field's charas is a separate command, which
 * either works at once or keeps the thread in its command wait until the field is no longer busy.
 */
#include "script/chara/script_command_party.h"

#include <algorithm>

#include "battle/manager/battle_hud.h"
#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"

namespace tenvo::script {
namespace {

using fieldmap::Party;
using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

constexpr uint32_t kFlag80 = 0x80;
// ApplyCharas flag: apply at once instead of through the field state.
constexpr uint32_t kApplyAtOnce = 0x20;
// Size of the local array of candidates in the random pick; qualifying characters past this number
// are not considered.
constexpr uint32_t kMaxPicks = 64;

// A member at a position below 4 and below the limit with none of the guest, companion and
// reserve bits.
bool IsActiveSlotMember(const Party& party, int32_t position) {
  // The position often comes straight from a lookup and may be -1, so the sign has to be tested
  // before the cast to unsigned.
  return position >= 0 && position < 4 && party.IsActiveRegular(static_cast<uint32_t>(position));
}

// Sets or clears `bit` on the first entry of the character, without moving it.
void SetEntryFlag(Party* party, int32_t chrId, uint32_t bit, bool on) {
  // A missing list is treated like a missing character, so callers can pass the looked-up list on
  // without a test of their own.
  const int32_t at = party != nullptr ? party->Find(chrId) : -1;
  if (at < 0) return;
  if (on) {
    party->entries[at].flags |= bit;
  } else {
    party->entries[at].flags &= ~bit;
  }
}

}  // namespace

// Each command is registered under a fixed number, 0 to 25, and it is the number that ties it to
// its handler, not the order of these lines. A new one needs a number below the count, or the flag
// loop at the end will not reach it.
CommandParty::CommandParty() {
  SetHandler(0, &CommandParty::ScpPartyClear, 0);
  SetHandler(1, &CommandParty::ScpPartyJoin, 0);
  SetHandler(2, &CommandParty::ScpPartyLeave, 0);
  SetHandler(3, &CommandParty::ScpPartySetLeader, 0);
  SetHandler(4, &CommandParty::ScpPartySelect, 0);
  SetHandler(5, &CommandParty::ScpPartyIsMember, 0);
  SetHandler(6, &CommandParty::ScpPartyApplyCharas, 0);
  SetHandler(7, &CommandParty::ScpPartyGetMember, 0);
  SetHandler(8, &CommandParty::ScpPartyGetCount, 0);
  SetHandler(9, &CommandParty::ScpPartyGetPosition, 0);
  SetHandler(10, &CommandParty::ScpPartyIsActive, 0);
  SetHandler(11, &CommandParty::ScpPartyIsLeader, 0);
  SetHandler(12, &CommandParty::ScpPartyPickRandom, 0);
  SetHandler(13, &CommandParty::ScpPartyJoinAt, 0);
  SetHandler(14, &CommandParty::ScpPartySetLimit, 0);
  SetHandler(15, &CommandParty::ScpPartyResetLimit, 0);
  SetHandler(16, &CommandParty::ScpPartySetForcedAttacker, 0);
  SetHandler(17, &CommandParty::ScpPartySetBench, 0);
  SetHandler(18, &CommandParty::ScpPartySetFlag80, 0);
  SetHandler(19, &CommandParty::ScpPartyIsReserve, 0);
  SetHandler(20, &CommandParty::ScpPartyGetMemberExcept, 0);
  SetHandler(21, &CommandParty::ScpPartyGetFlags, 0);
  SetHandler(22, &CommandParty::ScpPartyApplyTable, 0);
  SetHandler(23, &CommandParty::ScpPartySortLineup, 0);
  SetHandler(24, &CommandParty::ScpPartyGetSelected, 0);
  SetHandler(25, &CommandParty::ScpPartyCopy, 0);
  // No party command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

// Returns a pointer into the field manager, which keeps ownership. It is null without a manager or
// for a number outside the lists, so each caller has to be ready for null. Only -1 selects the
// current list; other negative numbers are refused.
Party* CommandParty::PartyArgument(const Thread* thread, uint32_t k) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  const int32_t list = thread->GetArgInt(k);
  if (list == -1) return field->GetCurrentParty();
  return list >= 0 && list < static_cast<int32_t>(fieldmap::Manager::kPartyListCount) ? &field->parties[list]
                                                                                      : nullptr;
}

// Accepts a code that resolves to an actor and gives that actor's character id; a number that
// resolves to none is taken as the id itself. The membership, position, active and leader queries
// use this, while the commands that change a list take the id as written.
int32_t CommandParty::ResolvedChara(const Thread* thread, uint32_t k) {
  const int32_t chrId = thread->GetArgInt(k);
  const chara::Actor* actor = thread->GetActor(static_cast<uint32_t>(chrId));
  return actor != nullptr ? static_cast<int32_t>(actor->chrId) : chrId;
}

void CommandParty::ScpPartyClear(Thread* thread) {
  if (Party* party = PartyArgument(thread, 1)) party->Clear();
}

void CommandParty::ScpPartyJoin(Thread* thread) {
  if (Party* party = PartyArgument(thread, 2)) {
    party->Join(thread->GetArgInt(1), static_cast<uint32_t>(thread->GetArgInt(3)));
  }
}

void CommandParty::ScpPartyLeave(Thread* thread) {
  if (Party* party = PartyArgument(thread, 2)) party->Leave(thread->GetArgInt(1));
}

void CommandParty::ScpPartySetLeader(Thread* thread) {
  Party* party = PartyArgument(thread, 2);
  // The leader is stored as a position in the list, so the character has to be looked up first.
  // One that is not a member leaves the leader unchanged.
  const int32_t at = party != nullptr ? party->Find(thread->GetArgInt(1)) : -1;
  if (at >= 0) party->SetLeaderIndex(at);
}

void CommandParty::ScpPartySelect(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const int32_t list = thread->GetArgInt(1);
  // The range is checked here because the index is stored for later use. -1 has no special meaning
  // in this command and is ignored like any other number out of range.
  if (field != nullptr && list >= 0 && list < static_cast<int32_t>(fieldmap::Manager::kPartyListCount)) {
    field->partyIndex = static_cast<uint32_t>(list);
  }
}

void CommandParty::ScpPartyIsMember(Thread* thread) {
  // With no list no result is set at all, whereas the active and leader queries answer 0.
  if (const Party* party = PartyArgument(thread, 2)) thread->SetResultInt(party->Contains(ResolvedChara(thread, 1)) ? 1 : 0);
}

void CommandParty::ScpPartyGetMember(Thread* thread) {
  const Party* party = PartyArgument(thread, 2);
  // A negative position becomes a huge unsigned one, so the comparison with the count turns it
  // away too and the answer is the no-character value.
  const auto position = static_cast<uint32_t>(thread->GetArgInt(1));
  thread->SetResultInt(party != nullptr && position < party->count ? party->entries[position].chrId : Party::kNoChara);
}

void CommandParty::ScpPartyGetCount(Thread* thread) {
  const Party* party = PartyArgument(thread, 1);
  thread->SetResultInt(party != nullptr ? static_cast<int32_t>(party->count) : 0);
}

void CommandParty::ScpPartyGetPosition(Thread* thread) {
  const Party* party = PartyArgument(thread, 2);
  thread->SetResultInt(party != nullptr ? party->Find(ResolvedChara(thread, 1)) : 0);
}

void CommandParty::ScpPartyIsActive(Thread* thread) {
  const Party* party = PartyArgument(thread, 2);
  // A character that is not in the list gives a negative position, which the slot test refuses, so
  // non-members answer 0.
  thread->SetResultInt(party != nullptr && IsActiveSlotMember(*party, party->Find(ResolvedChara(thread, 1))) ? 1 : 0);
}

void CommandParty::ScpPartyIsLeader(Thread* thread) {
  const Party* party = PartyArgument(thread, 2);
  if (party == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  // The stored leader position is checked against the count before it is used, so an empty list or
  // a position past its end yields the no-character value instead of reading a stale entry.
  const int32_t leader = party->leaderIndex >= 0 && static_cast<uint32_t>(party->leaderIndex) < party->count
                             ? party->entries[party->leaderIndex].chrId
                             : Party::kNoChara;
  thread->SetResultInt(ResolvedChara(thread, 1) == leader ? 1 : 0);
}

void CommandParty::ScpPartyPickRandom(Thread* thread) {
  const Party* party = PartyArgument(thread, 1);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // At least one candidate must follow the list and the mode; with fewer arguments the result is
  // left unset.
  if (party == nullptr || field == nullptr || thread->GetArgCount() < 3) return;
  const int32_t mode = thread->GetArgInt(2);
  int32_t picks[kMaxPicks];
  uint32_t count = 0;
  // Arguments are counted from 1, so the last one equals the count and the comparison includes it.
  for (uint32_t k = 3; k <= thread->GetArgCount() && count < kMaxPicks; ++k) {
    const int32_t chrId = thread->GetArgInt(k);
    const int32_t at = party->Find(chrId);
    // Characters named by the script but absent from the list drop out here, before their flags
    // are read.
    if (at < 0) continue;
    const uint32_t flags = party->entries[at].flags;
    bool qualifies = false;
    // Mode 0 takes members in the active slots. Mode 1 takes regular members at any position below
    // the limit, so also those past the fourth. Mode 2 takes reserve members whose entry lacks the
    // reserve bit. Any other mode qualifies nobody.
    if (mode == 0) {
      qualifies = IsActiveSlotMember(*party, at);
    } else if (mode == 1) {
      qualifies = Party::IsRegularFlags(flags) && at < party->memberLimit;
    } else if (mode == 2) {
      qualifies = (flags & Party::kReserve) == 0 && party->IsReserveMember(chrId);
    }
    // Repeated arguments are not merged, so a character named twice is stored twice and is twice
    // as likely to be picked.
    if (qualifies) picks[count++] = chrId;
  }
  // Must come before the pick, since the remainder by a count of zero is undefined.
  if (count == 0) {
    thread->SetResultInt(Party::kNoChara);
    return;
  }
  // The random value is made unsigned before the remainder, so the index stays between 0 and count
  // - 1: a value of 7 with three candidates picks index 1.
  thread->SetResultInt(picks[static_cast<uint32_t>(field->random()) % count]);
}

void CommandParty::ScpPartyJoinAt(Thread* thread) {
  if (Party* party = PartyArgument(thread, 3)) {
    // The list is argument 3 here, not 2 as in the plain join, because the extra value for the
    // place comes before it.
    party->JoinAt(thread->GetArgInt(1), thread->GetArgInt(2), static_cast<uint32_t>(thread->GetArgInt(4)));
  }
}

void CommandParty::ScpPartySetLimit(Thread* thread) {
  if (Party* party = PartyArgument(thread, 2)) party->SetMemberLimit(static_cast<uint32_t>(thread->GetArgInt(1)));
}

void CommandParty::ScpPartyResetLimit(Thread* thread) {
  // Resetting means going back to the largest limit a list may have, not to an earlier one.
  if (Party* party = PartyArgument(thread, 1)) party->SetMemberLimit(Party::kMaxMemberLimit);
}

void CommandParty::ScpPartySetForcedAttacker(Thread* thread) {
  SetEntryFlag(PartyArgument(thread, 3), thread->GetArgInt(1), Party::kForcedAttacker, thread->GetArgInt(2) != 0);
}

void CommandParty::ScpPartySetBench(Thread* thread) {
  if (Party* party = PartyArgument(thread, 3)) party->MoveMember(thread->GetArgInt(1), thread->GetArgInt(2) != 0);
}

void CommandParty::ScpPartySetFlag80(Thread* thread) {
  SetEntryFlag(PartyArgument(thread, 3), thread->GetArgInt(1), kFlag80, thread->GetArgInt(2) != 0);
}

void CommandParty::ScpPartyIsReserve(Thread* thread) {
  if (const Party* party = PartyArgument(thread, 2)) {
    thread->SetResultInt(party->IsReserveMember(thread->GetArgInt(1)) ? 1 : 0);
  }
}

void CommandParty::ScpPartyGetMemberExcept(Thread* thread) {
  const Party* party = PartyArgument(thread, 1);
  if (party == nullptr) return;
  const int32_t wanted = thread->GetArgInt(2);
  int32_t unbenched = 0;
  // Counts the entries without the reserve bit; together with the limit this bounds the search.
  // Six entries with two on reserve and a limit of 5 give a length of 4. The walk below goes by
  // position and reads no flags, so it relies on the reserve entries standing behind the rest.
  for (uint32_t i = 0; i < party->count; ++i) unbenched += (party->entries[i].flags & Party::kReserve) == 0 ? 1 : 0;
  const int32_t length = std::min(party->memberLimit, unbenched);
  int32_t candidate = 0;
  for (int32_t position = 0; position < length; ++position) {
    const int32_t chrId =
        static_cast<uint32_t>(position) < party->count ? party->entries[position].chrId : Party::kNoChara;
    bool excluded = false;
    // The arguments from the third on are the characters to leave out; the loop stops at the first
    // match.
    for (uint32_t k = 3; k <= thread->GetArgCount() && !excluded; ++k) excluded = thread->GetArgInt(k) == chrId;
    if (excluded) continue;
    // The wanted number counts from 0 and skips the excluded. With members 10, 11 and 12, 11
    // excluded and 1 wanted, 10 is candidate 0 and 12 is candidate 1, so 12 is returned.
    if (candidate++ == wanted) {
      thread->SetResultInt(chrId);
      return;
    }
  }
  // Reached when fewer candidates remain than were asked for, and also for a negative wanted
  // number, which the counter never equals.
  thread->SetResultInt(-1);
}

void CommandParty::ScpPartyGetFlags(Thread* thread) {
  const Party* party = PartyArgument(thread, 3);
  const int32_t at = party != nullptr ? party->Find(thread->GetArgInt(1)) : -1;
  const auto mask = static_cast<uint32_t>(thread->GetArgInt(2));
  // Only the bits in the mask come back, in their own places and not as 0 or 1. A character
  // outside the list also gives 0.
  thread->SetResultInt(at >= 0 ? static_cast<int32_t>(party->entries[at].flags & mask) : 0);
}

void CommandParty::ScpPartyApplyCharas(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    // If the field is gone while the thread waits, nothing could end the wait later, so it is
    // ended here.
    thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  const uint32_t flags = static_cast<uint32_t>(thread->GetArgInt(1));
  if ((flags & kApplyAtOnce) != 0) {
    // The immediate way does its work within this one call and never enters the wait. The battle
    // plates are set up after the charas have been applied.
    field->ApplyPartyCharas(flags);
    battle::SetupBattlePartyPlates(false);
    return;
  }
  // The wait bit tells the first run from the later ones: it is still clear on the first, which
  // may send the request and then sets it. Later runs find it set and only look at whether the
  // field is still busy, so the request goes out at most once.
  if ((thread->GetRunState() & ThreadState::kCommandWait) == 0) {
    // With other field work pending nothing is requested; the command waits for that work.
    if (field->busy == 0) field->RequestPartyApplication(flags);
    thread->AddRunState(ThreadState::kCommandWait);
  } else if (field->busy == 0) {
    // Only a later run gets here, so the wait lasts at least until the command runs again, even if
    // the field was idle the whole time.
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandParty::ScpPartyApplyTable(Thread* thread) {
  if (const Party* party = PartyArgument(thread, 1)) party->ApplyPartyTable();
}

void CommandParty::ScpPartySortLineup(Thread* thread) {
  if (Party* party = PartyArgument(thread, 1)) party->SortMembers(1);
}

void CommandParty::ScpPartyGetSelected(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Gives the stored index of the selected list, a number that the other commands accept as their
  // list argument.
  thread->SetResultInt(field != nullptr ? static_cast<int32_t>(field->partyIndex) : 0);
}

void CommandParty::ScpPartyCopy(Thread* thread) {
  Party* destination = PartyArgument(thread, 1);
  const Party* source = PartyArgument(thread, 2);
  // Copying a list onto itself leaves it as it is.
  if (destination == nullptr || source == nullptr || destination == source) return;
  // Clearing first means that a shorter source does not leave old members behind its last entry.
  destination->Clear();
  for (uint32_t i = 0; i < source->count && i < Party::kCapacity; ++i) destination->entries[i] = source->entries[i];
  // Capped the same way as the loop above, so the count never exceeds the entries that were
  // copied.
  destination->count = std::min(source->count, Party::kCapacity);
  // The leader is a position, and it can be taken over as it is because the entries keep their
  // order.
  destination->leaderIndex = source->leaderIndex;
  destination->memberLimit = source->memberLimit;
}

}  // namespace tenvo::script
