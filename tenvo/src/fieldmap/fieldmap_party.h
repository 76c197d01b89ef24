// One party list: the characters of the player's party in order with each member's flags and
// the index of the leader. Plain data; the field map manager keeps several lists and marks one
// as current.
#pragma once

#include <cstdint>

namespace tenvo::fieldmap {

struct PartyMember {
  int32_t chrId = 0xFFFF;
  uint32_t flags = 0;
};

struct Party {
  static constexpr uint32_t kCapacity = 64;

  PartyMember entries[kCapacity];
  uint32_t count = 0;
  int32_t leaderIndex = 0;
};

}  // namespace tenvo::fieldmap
