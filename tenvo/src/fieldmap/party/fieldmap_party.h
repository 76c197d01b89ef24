// One party list: the characters of the player's party in order, each member's role flags, the
// leader's index and the number of leading slots in which regular members are active. Plain
// data with the rules that join, insert, remove, reorder and sort members; the field map manager
// keeps several lists and marks one as current.
#pragma once

#include <cstdint>

#include "savedata/savedata_party_record.h"

namespace tenvo::fieldmap {

struct PartyMember {
  int32_t chrId = 0xFFFF;
  uint32_t flags = 0;
};

// What the party list reads of the character table and changes of the scenario flags. The field map
// sits below both, so the game's start-up installs these
// (application/links/application_party_table_link.h); without them the table sort puts every member at
// the default key and the table pass does nothing.
struct PartyTableLink {
  // The number of character rows, and row `row`'s character, out-of-party flag and sort key.
  uint32_t (*getCharaCount)() = nullptr;
  void (*getChara)(uint32_t row, int32_t* chrId, uint32_t* joinFlag) = nullptr;
  // The sort key of the character's first row; false when it has none.
  bool (*findPartyOrder)(int32_t chrId, int32_t* order) = nullptr;
  void (*setScenarioFlag)(uint32_t flag, bool set) = nullptr;
};

struct Party {
  static constexpr uint32_t kCapacity = 64;

  // Installs the link (static storage; null removes it).
  static void InstallTableLink(const PartyTableLink* link);
  static constexpr int32_t kMaxMemberLimit = 8;
  static constexpr int32_t kNoChara = 0xFFFF;

  // Member flags.
  static constexpr uint32_t kGuest = 0x01;         // active, never reserve, appended at the end
  static constexpr uint32_t kCompanion = 0x02;     // neither active nor reserve, appended at the end
  static constexpr uint32_t kAlwaysActive = 0x04;  // active wherever it stands
  static constexpr uint32_t kNeverReserve = 0x08;  // never reserve; ends the reserve run
  static constexpr uint32_t kForcedAttacker = 0x20;  // never placed at position 4 or later
  static constexpr uint32_t kReserve = 0x40;       // benched: in the list, out of the lineup

  // A regular member has none of guest, companion and reserve.
  static bool IsRegularFlags(uint32_t flags) { return (flags & (kGuest | kCompanion | kReserve)) == 0; }

  // The first position of the character, or -1.
  int32_t Find(int32_t chrId) const;
  bool Contains(int32_t chrId) const { return Find(chrId) >= 0; }

  // Adds a new member where its flags place it; false (nothing changes) for the null character
  // (logged), a member already in the list, or a full list.
  bool Join(int32_t chrId, uint32_t flags);
  // Puts the character at `position` (-1: the reserve boundary), moving it when it is a member
  // (its flags are kept and combined); never past the place its flags allow. False (logged) for
  // the null character, a forced attacker past position 3, guests or companions, and a newcomer to
  // a full list.
  bool JoinAt(int32_t chrId, int32_t position, uint32_t flags);
  // Removes the member and keeps the leader on an active regular of the first four slots.
  bool Leave(int32_t chrId);
  // Clamps the index into 0..3 and the list; a leader moved onto no active regular goes to the
  // first active regular of the first four slots. A change of the requested index is logged.
  void SetLeaderIndex(int32_t index);
  // Limit = min(count, 8); regular members behind a gap in the lineup close it. False when
  // count was above 8.
  bool SetMemberLimit(uint32_t count);
  // Benches the member (moving another into its active slot) or takes it off the bench, then
  // sorts the list.
  bool MoveMember(int32_t chrId, bool toReserve);
  // Mode 0: the active lineup, then active regulars past slot 4, then the reserve, each in its
  // order. Mode 1: the members between the active lineup and the reserve boundary by their
  // table sort key. Other modes do nothing.
  void SortMembers(int32_t mode);
  // Sets every character's out-of-party scenario flag, cleared again for the members in the
  // lineup.
  void ApplyPartyTable() const;
  bool IsActiveMember(int32_t chrId) const;
  bool IsReserveMember(int32_t chrId) const;
  // Rebuilds the list from the save image's record, skipping its empty slots and repeated
  // members; the saved leader index is taken only inside the first four members (else the first
  // member leads), the member limit is clamped to 0..8.
  void LoadFromSaveData(const savedata::PartySaveRecord& record);
  // The list as the save image keeps it: the members in order, the slots past them empty.
  void SaveToSaveData(savedata::PartySaveRecord* record) const;
  // Empties the list; the leader index stays.
  void Clear() {
    count = 0;
    memberLimit = kMaxMemberLimit;
  }

  PartyMember entries[kCapacity];
  uint32_t count = 0;
  int32_t leaderIndex = 0;
  int32_t memberLimit = kMaxMemberLimit;

  // A regular member at a position below the member limit.
  bool IsActiveRegular(uint32_t index) const {
    return index < count && IsRegularFlags(entries[index].flags) && static_cast<int32_t>(index) < memberLimit;
  }

 private:
  // The first position that holds no active regular (the count when all do), looking at the
  // first `within` positions only.
  uint32_t ActiveRunEnd(uint32_t within = kCapacity) const;
  // The first position from `from` on whose member is a guest, a companion or never reserve.
  uint32_t ReserveBoundary(uint32_t from = 0) const;
  // The first active regular of positions 0 to 3, or -1.
  int32_t FirstActiveLeader() const;
  void InsertAt(uint32_t position, const PartyMember& member);
  PartyMember RemoveAt(uint32_t position);
};

}  // namespace tenvo::fieldmap
