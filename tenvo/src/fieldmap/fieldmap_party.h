// One party list: the characters of the player's party in order with each member's role flags,
// the index of the leader and the number of slots whose regular members are active. Plain data;
// the field map manager keeps several lists and marks one as current.
#pragma once

#include <cstdint>

namespace tenvo::fieldmap {

// Member flag bits.
inline constexpr uint32_t kPartyGuest = 0x01;
inline constexpr uint32_t kPartyCompanion = 0x02;
inline constexpr uint32_t kPartyReserve = 0x40;

struct PartyMember {
  int32_t chrId = 0xFFFF;
  uint32_t flags = 0;
};

struct Party {
  static constexpr uint32_t kCapacity = 64;

  PartyMember entries[kCapacity];
  uint32_t count = 0;
  int32_t leaderIndex = 0;
  int32_t memberLimit = 8;
};

}  // namespace tenvo::fieldmap
