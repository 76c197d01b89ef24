/*
 * Keeps one party list in a fixed array, where a member's role follows from its flags and its
 * position: a regular member is active only below memberLimit, so moving an entry can change its
 * role. Joining and moving pick a place from the active run or the reserve boundary, then shift
 * entries through InsertAt and RemoveAt; sorting and loading rewrite the array directly.
 * leaderIndex names a slot, not a character, so a reorder can change who leads.
 */
#include "fieldmap/party/fieldmap_party.h"

#include <algorithm>

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kMessageNullChara[] = "CHR_NULLをパーティに加入させようとしてます";
// Serves twice in the table sort: as the key of a character without one, and as the offset that
// puts benched members last.
constexpr int32_t kNoPartyOrder = 9999;

// Shared by all party lists; only the pointer is kept.
const PartyTableLink* gTableLink = nullptr;

}  // namespace

void Party::InstallTableLink(const PartyTableLink* link) { gTableLink = link; }

int32_t Party::Find(int32_t chrId) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].chrId == chrId) return static_cast<int32_t>(i);
  }
  return -1;
}

// Counts the unbroken run from the front: a regular, a benched and a regular member give 1, even
// if the third is active.
uint32_t Party::ActiveRunEnd(uint32_t within) const {
  const uint32_t end = std::min(count, within);
  uint32_t i = 0;
  while (i < end && IsActiveRegular(i)) ++i;
  return i;
}

// kReserve is not tested, so active and benched members are both passed over.
uint32_t Party::ReserveBoundary(uint32_t from) const {
  uint32_t i = from;
  while (i < count && (entries[i].flags & (kGuest | kCompanion | kNeverReserve)) == 0) ++i;
  return i;
}

int32_t Party::FirstActiveLeader() const {
  for (uint32_t i = 0; i < 4 && i < count; ++i) {
    if (IsActiveRegular(i)) return static_cast<int32_t>(i);
  }
  return -1;
}

// `member` must not refer into entries, since the shift could overwrite it before it is stored. A
// full list drops it silently, so Join and JoinAt test the capacity first.
void Party::InsertAt(uint32_t position, const PartyMember& member) {
  if (count >= kCapacity) return;
  position = std::min(position, count);
  for (uint32_t i = count; i > position; --i) entries[i] = entries[i - 1];
  entries[position] = member;
  ++count;
}

// Needs position < count; on an empty list the unsigned count would wrap.
PartyMember Party::RemoveAt(uint32_t position) {
  const PartyMember member = entries[position];
  for (uint32_t i = position; i + 1 < count; ++i) entries[i] = entries[i + 1];
  --count;
  return member;
}

bool Party::Join(int32_t chrId, uint32_t flags) {
  if (chrId == kNoChara) {
    VRX_LOG(3, kMessageNullChara);
    return false;
  }
  if (Contains(chrId) || count >= kCapacity) return false;
  // SetLeaderIndex accepts up to 3 on an empty list, so the first member to join resets it.
  if (count == 0) leaderIndex = 0;
  uint32_t position;
  if ((flags & kNeverReserve) != 0) {
    position = ActiveRunEnd();
  } else if ((flags & (kGuest | kCompanion)) != 0 || count == 0) {
    position = count;
  } else if ((flags & kReserve) != 0) {
    position = ReserveBoundary();
  } else {
    // With A and B active and C benched, D goes to index 2 and C moves to 3.
    position = ActiveRunEnd();
  }
  InsertAt(position, {chrId, flags});
  return true;
}

bool Party::JoinAt(int32_t chrId, int32_t position, uint32_t flags) {
  if (chrId == kNoChara) {
    VRX_LOG(3, kMessageNullChara);
    return false;
  }
  if (position == -1) position = static_cast<int32_t>(ReserveBoundary());
  if ((flags & kForcedAttacker) != 0 && position >= 4) {
    VRX_LOG(3, "強制アタッカーフラグが付いているキャラのパーティ番号を4番以降にはできません");
    return false;
  }
  if ((flags & (kGuest | kCompanion)) != 0) {
    VRX_LOG(3, "ゲストや同行者はパーティの並びを変更できません");
    return false;
  }
  // Any other negative position means the front rather than a place before the list.
  if (position < 0) position = 0;
  uint32_t kept = 0;
  const int32_t current = Find(chrId);
  // A full list has no room for a newcomer.
  if (current < 0 && count >= kCapacity) return false;
  if (current >= 0) {
    if (current == position) return true;
    kept = RemoveAt(static_cast<uint32_t>(current)).flags;
    // The removal moved everything behind `current` down by one. Moving B to 3 in A B C D E leaves
    // A C D E, inserts at 2 and gives A C B D E.
    if (current < position) --position;
  }
  const uint32_t limit = (flags & kNeverReserve) != 0 ? ActiveRunEnd() : ReserveBoundary();
  InsertAt(std::min(static_cast<uint32_t>(position), limit), {chrId, flags | kept});
  return true;
}

bool Party::Leave(int32_t chrId) {
  const int32_t at = Find(chrId);
  if (at < 0) return false;
  RemoveAt(static_cast<uint32_t>(at));
  if (count == 0) {
    leaderIndex = 0;
    return true;
  }
  // The empty list has returned above, as clamp needs an upper bound no lower than 0.
  leaderIndex = std::clamp(leaderIndex, 0, std::min<int32_t>(3, static_cast<int32_t>(count) - 1));
  if (!IsActiveRegular(static_cast<uint32_t>(leaderIndex))) {
    const int32_t first = FirstActiveLeader();
    if (first >= 0) leaderIndex = first;
  }
  return true;
}

void Party::SetLeaderIndex(int32_t index) {
  // A negative index is no position: it clamps to the first.
  int32_t leader = std::clamp(index, 0, 3);
  if (count > 0) leader = std::min(leader, static_cast<int32_t>(count) - 1);
  // Only a corrected index is tested; one already in range is kept whoever stands there. With
  // three members, 6 becomes 3, then 2, and moves on if slot 2 is not active.
  if (leader != index && count > 0 && !IsActiveRegular(static_cast<uint32_t>(leader))) {
    const int32_t first = FirstActiveLeader();
    if (first >= 0) leader = first;
  }
  leaderIndex = leader;
  if (leader != index) {
    VRX_LOG(3, "パーティリーダー番号が不正です。自動でパーティリーダーを設定します。（index=%d -> index=%d）", index,
            leader);
  }
}

bool Party::SetMemberLimit(uint32_t limit) {
  memberLimit = static_cast<int32_t>(std::min<uint32_t>(limit, kMaxMemberLimit));
  const uint32_t run = ActiveRunEnd();
  // With a limit of 4, the list A, benched R, B, guest G has a run of 1 and becomes A B R G.
  if (static_cast<int32_t>(run) < memberLimit && run < count) {
    // The regular members behind the gap move up in their order; the others follow them.
    std::stable_partition(entries + run, entries + count,
                          [](const PartyMember& member) { return IsRegularFlags(member.flags); });
  }
  return limit <= static_cast<uint32_t>(kMaxMemberLimit);
}

bool Party::MoveMember(int32_t chrId, bool toReserve) {
  const int32_t at = Find(chrId);
  if (at < 0) return false;
  // Refers to a slot, not to the character: once JoinAt shifts the entries it may name someone
  // else, so it must not be used after that call.
  PartyMember& member = entries[at];
  if (!toReserve) {
    member.flags &= ~kReserve;
    SortMembers(0);
    return true;
  }
  // A regular member past the limit or already benched holds no active slot, so the flag is enough
  // and nobody has to move up.
  if (!IsActiveRegular(static_cast<uint32_t>(at)) && (member.flags & (kGuest | kCompanion | kNeverReserve)) == 0) {
    member.flags |= kReserve;
    SortMembers(0);
    return true;
  }
  if (!JoinAt(chrId, -1, member.flags | kReserve)) return false;
  uint32_t run = ActiveRunEnd();
  if (run == count) run = 0;
  if (static_cast<int32_t>(run) < memberLimit) {
    // With a limit of 3 and A B C G D, G being a guest, benching B gives A C B G D; D is pulled
    // into slot 2 and the sort ends with A C D G B. `i` is above `run`, so the removal does not
    // shift the target.
    for (uint32_t i = static_cast<uint32_t>(std::max(memberLimit, 0)); i < count; ++i) {
      if (!IsRegularFlags(entries[i].flags) || (entries[i].flags & kNeverReserve) != 0) continue;
      InsertAt(run, RemoveAt(i));
      break;
    }
  }
  SortMembers(0);
  return true;
}

void Party::SortMembers(int32_t mode) {
  if (mode == 0) {
    // The classes are taken from the members' places before the sort, so that the order does not
    // depend on the steps the sort takes.
    uint8_t classes[kCapacity];
    for (uint32_t i = 0; i < count; ++i) {
      if (IsActiveRegular(i)) {
        // Active members from slot 4 on rank behind guests and companions. With a limit of 8, A to
        // E active, R benched and G a guest, ranks 0 0 0 0 1 2 0 give A B C D G E R.
        classes[i] = i < 4 ? 0 : 1;
      } else {
        // A reserve member, unless a guest, companion or never-reserve member.
        classes[i] = (entries[i].flags & (kGuest | kCompanion | kNeverReserve)) == 0 ? 2 : 0;
      }
    }
    struct Ranked {
      PartyMember member;
      uint8_t rank;
    };
    Ranked ranked[kCapacity];
    for (uint32_t i = 0; i < count; ++i) ranked[i] = {entries[i], classes[i]};
    std::stable_sort(ranked, ranked + count, [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    for (uint32_t i = 0; i < count; ++i) entries[i] = ranked[i].member;
    return;
  }
  if (mode != 1) return;
  const uint32_t first = ActiveRunEnd(std::min<uint32_t>(count, kMaxMemberLimit));
  // When the run stops at a guest or companion, `last` equals `first` and nothing is sorted.
  const uint32_t last = ReserveBoundary(first);
  const PartyTableLink* link = gTableLink;
  // Evaluated anew in each comparison, so the link must return the same order for a character
  // throughout the sort.
  auto key = [link](const PartyMember& member) {
    int32_t order = kNoPartyOrder;
    if (link == nullptr || link->findPartyOrder == nullptr || !link->findPartyOrder(member.chrId, &order)) {
      order = kNoPartyOrder;
    }
    // A benched member with order 5 gets 10004 and so follows an unbenched one without an order,
    // at 9999.
    return order + ((member.flags & kReserve) != 0 ? kNoPartyOrder : 0);
  };
  std::stable_sort(entries + first, entries + last,
                   [&key](const PartyMember& a, const PartyMember& b) { return key(a) < key(b); });
}

void Party::ApplyPartyTable() const {
  const PartyTableLink* link = gTableLink;
  if (link == nullptr || link->getCharaCount == nullptr || link->getChara == nullptr ||
      link->setScenarioFlag == nullptr) {
    return;
  }
  const uint32_t rows = link->getCharaCount();
  for (uint32_t i = 0; i < rows; ++i) {
    int32_t chrId = kNoChara;
    uint32_t joinFlag = 0;
    link->getChara(i, &chrId, &joinFlag);
    if (joinFlag == 0) continue;
    // Set first and cleared after, so when rows share a flag the last row decides.
    link->setScenarioFlag(joinFlag, true);
    const int32_t at = Find(chrId);
    if (at >= 0 && (entries[at].flags & kReserve) == 0) link->setScenarioFlag(joinFlag, false);
  }
}

bool Party::IsActiveMember(int32_t chrId) const {
  const int32_t at = Find(chrId);
  if (at < 0) return false;
  return IsActiveRegular(static_cast<uint32_t>(at)) || (entries[at].flags & (kGuest | kAlwaysActive)) != 0;
}

// Not the opposite of IsActiveMember: a plain companion gets false from both.
bool Party::IsReserveMember(int32_t chrId) const {
  const int32_t at = Find(chrId);
  if (at < 0 || IsActiveRegular(static_cast<uint32_t>(at))) return false;
  return (entries[at].flags & (kGuest | kCompanion | kNeverReserve)) == 0;
}

void Party::LoadFromSaveData(const savedata::PartySaveRecord& record) {
  // Contains searches the first `count` entries, so without this reset old members would pass as
  // duplicates.
  count = 0;
  memberLimit = kMaxMemberLimit;
  for (uint32_t i = 0; i < kCapacity; ++i) {
    // A chara saved twice keeps its first place: the list holds each member once.
    if (record.chrIds[i] == kNoChara || Contains(record.chrIds[i])) continue;
    entries[count++] = {record.chrIds[i], static_cast<uint32_t>(record.flags[i])};
  }
  // Checked against the compacted list, not the record's slots.
  if (record.leaderIndex >= 0 && static_cast<uint32_t>(record.leaderIndex) < count && record.leaderIndex < 4) {
    SetLeaderIndex(record.leaderIndex);
  } else {
    // The index of the list the record replaced would name a slot this list may not fill: the
    // party's charas and a leader change read the entry there.
    leaderIndex = 0;
  }
  memberLimit = std::clamp(record.memberLimit, 0, kMaxMemberLimit);
}

void Party::SaveToSaveData(savedata::PartySaveRecord* record) const {
  if (record == nullptr) return;
  record->leaderIndex = leaderIndex;
  record->memberLimit = memberLimit;
  for (uint32_t i = 0; i < kCapacity; ++i) {
    const bool used = i < count;
    // Removed members can linger in entries past `count`, so unused slots are written as empty.
    record->chrIds[i] = static_cast<uint16_t>(used ? entries[i].chrId : kNoChara);
    record->flags[i] = used ? static_cast<int32_t>(entries[i].flags) : 0;
  }
}

}  // namespace tenvo::fieldmap
