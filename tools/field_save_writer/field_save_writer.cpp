/*
 * Builds fixed-size save blocks in memory, field by field at explicit byte offsets, from plain
 * record lists. Each writer starts from a zeroed buffer, fills in the records given and applies at
 * most one damage, either by changing values before they are stored, by storing the first record
 * again in broken form, or by dropping the final byte. The text parser supplies the chara list,
 * and the finished blocks can be laid one after another into a single play-data image. The name
 * and list functions let a caller find a damage by its text name.
 */
#include "tools/field_save_writer/field_save_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "tenvo/src/savedata/savedata_field_monster_record.h"

namespace tools::field_save {
namespace {

constexpr uint8_t kUnknownKind = 200;
constexpr uint16_t kLocalChrId = 22005;

// Copies the value's bytes in host order, so the little-endian layout relies on a little-endian
// host. There is no bounds check: the caller must keep `at + size` within the buffer.
void Put(std::vector<uint8_t>& out, size_t at, const void* value, size_t size) {
  std::memcpy(out.data() + at, value, size);
}

// Overwrites the whole 20-byte record, so it can be called again for the same index to replace it.
// Index 3 starts at byte 60, with its position at 64 and its yaw at 76.
void PutRecord(std::vector<uint8_t>& out, size_t index, const CharaRecord& record) {
  const size_t at = index * kCharaRecordSize;
  Put(out, at, &record.chrId, 2);
  out[at + 2] = record.kind;
  out[at + 3] = record.flags;
  Put(out, at + 4, record.position, 12);
  Put(out, at + 16, &record.yaw, 4);
}

}  // namespace

// These strings are what the command line's --damage is compared with, so changing one changes the
// tool's interface. "?" is reached only by a value outside the enum.
const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::UnknownKind: return "unknown-kind";
    case Damage::LocalId: return "local-id";
    case Damage::NanPosition: return "nan-position";
    case Damage::Truncated: return "truncated";
  }
  return "?";
}

// Kept by hand: an enumerator left out here cannot be chosen from the command line, which searches
// this list.
std::vector<Damage> AllDamages() {
  return {Damage::None, Damage::UnknownKind, Damage::LocalId, Damage::NanPosition, Damage::Truncated};
}

std::vector<uint8_t> WriteCharaRecords(const std::vector<CharaRecord>& records, Damage damage) {
  std::vector<uint8_t> out(size_t{kCharaRecordCount} * kCharaRecordSize, 0);
  // Empty records must be written out, because their id is 0xFFFF; bytes left at zero would read
  // as a record with chr id 0.
  for (size_t i = 0; i < kCharaRecordCount; ++i) PutRecord(out, i, i < records.size() ? records[i] : CharaRecord{});
  // With an empty list the damage goes onto a made-up record with id 1, so that a bad kind or
  // position does not sit in a record marked empty.
  CharaRecord first = records.empty() ? CharaRecord{1, 0, 0, {}, 0.0f} : records[0];
  switch (damage) {
    case Damage::None: break;
    case Damage::UnknownKind: first.kind = kUnknownKind; PutRecord(out, 0, first); break;
    case Damage::LocalId: first.chrId = kLocalChrId; PutRecord(out, 0, first); break;
    case Damage::NanPosition:
      first.position[1] = std::numeric_limits<float>::quiet_NaN();
      PutRecord(out, 0, first);
      break;
    // Leaves 10,239 of the 10,240 bytes, so the last record lacks the top byte of its yaw.
    case Damage::Truncated: out.pop_back(); break;
  }
  return out;
}

const char* PartyDamageName(PartyDamage damage) {
  switch (damage) {
    case PartyDamage::None: return "none";
    case PartyDamage::LimitOver: return "limit-over";
    case PartyDamage::LeaderNegative: return "leader-negative";
    case PartyDamage::LeaderPastFour: return "leader-past-four";
    case PartyDamage::AllEmpty: return "all-empty";
    case PartyDamage::DuplicateMember: return "duplicate-member";
  }
  return "?";
}

std::vector<PartyDamage> AllPartyDamages() {
  return {PartyDamage::None,           PartyDamage::LimitOver, PartyDamage::LeaderNegative,
          PartyDamage::LeaderPastFour, PartyDamage::AllEmpty,  PartyDamage::DuplicateMember};
}

// The damage is applied to the values first and the bytes are laid out once at the end, so the
// result has its full size in every case.
std::vector<uint8_t> WritePartyRecord(const PartyRecord& record, PartyDamage damage) {
  constexpr size_t kIdsAt = 8;
  // The ids take bytes 8 to 135 and the flag words start at 136; 136 + 64 * 4 gives the record
  // size of 392.
  constexpr size_t kFlagsAt = kIdsAt + size_t{kPartySlotCount} * 2;
  std::vector<PartyMember> slots(kPartySlotCount);
  for (size_t i = 0; i < kPartySlotCount && i < record.members.size(); ++i) slots[i] = record.members[i];
  int32_t leaderIndex = record.leaderIndex;
  int32_t memberLimit = record.memberLimit;
  switch (damage) {
    case PartyDamage::None: break;
    case PartyDamage::LimitOver: memberLimit = 40; break;
    case PartyDamage::LeaderNegative: leaderIndex = -1; break;
    case PartyDamage::LeaderPastFour: leaderIndex = 9; break;
    case PartyDamage::AllEmpty:
      // Only the ids are emptied; the slots keep their flag words, and the leader index and limit
      // stay as given.
      for (PartyMember& slot : slots) slot.chrId = kEmptyChrId;
      break;
    case PartyDamage::DuplicateMember: {
      // With three members in slots 0 to 2, the copy lands in slot 3. With no members, a made-up
      // member with id 1 goes into slots 0 and 1. When no slot is free, nothing is added.
      const PartyMember first = record.members.empty() ? PartyMember{1, 0} : record.members[0];
      slots[0] = first;
      for (size_t i = 1; i < kPartySlotCount; ++i) {
        if (slots[i].chrId == kEmptyChrId) {
          slots[i] = first;
          break;
        }
      }
      break;
    }
  }
  std::vector<uint8_t> out(kPartyRecordSize, 0);
  Put(out, 0, &leaderIndex, 4);
  Put(out, 4, &memberLimit, 4);
  // Ids and flags are two separate arrays, not pairs: slot 5 has its id at byte 18 and its flags
  // at byte 156.
  for (size_t i = 0; i < kPartySlotCount; ++i) {
    Put(out, kIdsAt + i * 2, &slots[i].chrId, 2);
    Put(out, kFlagsAt + i * 4, &slots[i].flags, 4);
  }
  return out;
}

// `out` is cleared first and, on failure, holds the records read before the bad line. `error` may
// be null and is left untouched on success.
bool ParseCharaRecords(const std::string& text, std::vector<CharaRecord>* out, std::string* error) {
  out->clear();
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in a message matches the text file.
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    // The test for a blank line has already taken the first word from `words`, so the fields are
    // read from a fresh stream.
    std::istringstream all(line);
    // Read as 32-bit numbers so that a value too large is seen and not cut; a stream would also
    // read a uint8_t as a character, turning "7" into 55.
    uint32_t chrId = 0;
    uint32_t kind = 0;
    uint32_t flags = 0;
    CharaRecord record;
    std::string rest;
    if (!(all >> chrId >> kind >> flags >> record.position[0] >> record.position[1] >> record.position[2] >>
          record.yaw) ||
        (all >> rest) || chrId > 0xFFFF || kind > 0xFF || flags > 0xFF) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": expected \"chrid kind flags x y z yaw\"";
      return false;
    }
    record.chrId = static_cast<uint16_t>(chrId);
    record.kind = static_cast<uint8_t>(kind);
    record.flags = static_cast<uint8_t>(flags);
    out->push_back(record);
  }
  return true;
}

const char* WeedingDamageName(WeedingDamage damage) {
  switch (damage) {
    case WeedingDamage::None: return "none";
    case WeedingDamage::SlotIndex: return "slot-index";
    case WeedingDamage::ZeroKey: return "zero-key";
    case WeedingDamage::Truncated: return "truncated";
  }
  return "?";
}

std::vector<WeedingDamage> AllWeedingDamages() {
  return {WeedingDamage::None, WeedingDamage::SlotIndex, WeedingDamage::ZeroKey, WeedingDamage::Truncated};
}

// Each slot takes 4 + 8192 bytes, so the second starts at 8196 and the current-slot index at
// 16392, in a record of 16,396 bytes.
std::vector<uint8_t> WriteWeedingRecord(const WeedingRecord& record, WeedingDamage damage) {
  std::vector<uint8_t> out(kWeedingRecordSize, 0);
  for (size_t s = 0; s < 2; ++s) {
    const size_t at = s * (4 + kWeedingFlagBytes);
    Put(out, at, &record.slots[s].key, 4);
    for (uint32_t index : record.slots[s].cut) {
      // Flags are packed lowest bit first: index 13 sets bit 5 (0x20) of the slot's second flag
      // byte. An index given twice changes nothing further.
      if (index < kWeedingFlagBytes * 8) out[at + 4 + index / 8] |= static_cast<uint8_t>(1u << (index % 8));
    }
  }
  uint32_t current = record.currentSlot;
  if (damage == WeedingDamage::SlotIndex) current = 7;
  // Replaces what the loop stored for the first slot, so it has to come after it; the second slot
  // stays as given.
  if (damage == WeedingDamage::ZeroKey) {
    const uint32_t zero = 0;
    Put(out, 0, &zero, 4);
    std::memset(out.data() + 4, 0xFF, kWeedingFlagBytes);
  }
  Put(out, kWeedingRecordSize - 4, &current, 4);
  // Must stay last: the index written just before reaches the final byte of the full-size buffer.
  if (damage == WeedingDamage::Truncated) out.pop_back();
  return out;
}

const char* MonsterDamageName(MonsterDamage damage) {
  switch (damage) {
    case MonsterDamage::None: return "none";
    case MonsterDamage::NegativeEntry: return "negative-entry";
    case MonsterDamage::EntryTooLarge: return "entry-too-large";
    case MonsterDamage::RowTooLarge: return "row-too-large";
    case MonsterDamage::ForeignArea: return "foreign-area";
    case MonsterDamage::Truncated: return "truncated";
  }
  return "?";
}

std::vector<MonsterDamage> AllMonsterDamages() {
  return {MonsterDamage::None,        MonsterDamage::NegativeEntry, MonsterDamage::EntryTooLarge,
          MonsterDamage::RowTooLarge, MonsterDamage::ForeignArea,   MonsterDamage::Truncated};
}

namespace {

using EntryLayout = tenvo::savedata::AreaEntryRecordLayout;
using MonsterLayout = tenvo::savedata::FieldMonsterRecordLayout;
// Also the area hash of the entry record made up for an empty list, where a non-zero value keeps
// the record from counting as empty.
constexpr uint32_t kForeignHash = 0x12345678u;

void PutAreaEntry(std::vector<uint8_t>& out, size_t index, const AreaEntryRecord& record) {
  const size_t at = index * EntryLayout::kSize;
  Put(out, at + EntryLayout::kAreaHash, &record.areaHash, 4);
  Put(out, at + EntryLayout::kEntryIndex, &record.entryIndex, 2);
  Put(out, at + EntryLayout::kAlive, &record.alive, 2);
  Put(out, at + EntryLayout::kDefeated, &record.defeated, 2);
  out[at + EntryLayout::kFlags] = record.flags;
  Put(out, at + EntryLayout::kTarget, &record.target, 4);
}

// Expects a zeroed record: a short name or status leaves the bytes after it untouched. A longer
// one is cut to its field, and a name that fills the field has no zero after it.
void PutFieldMonster(std::vector<uint8_t>& out, size_t index, const FieldMonsterRecord& record) {
  const size_t at = index * MonsterLayout::kSize;
  std::memcpy(out.data() + at + MonsterLayout::kStatusName, record.statusName.data(),
              std::min<size_t>(record.statusName.size(), MonsterLayout::kStatusNameSize));
  Put(out, at + MonsterLayout::kMonsterFlags, &record.monsterFlags, 4);
  Put(out, at + MonsterLayout::kAreaHash, &record.areaHash, 4);
  out[at + MonsterLayout::kEntryIndex] = record.entryIndex;
  Put(out, at + MonsterLayout::kRowIndex, &record.rowIndex, 2);
  Put(out, at + MonsterLayout::kChrId, &record.chrId, 4);
  Put(out, at + MonsterLayout::kPosition, record.position, 12);
  Put(out, at + MonsterLayout::kSpawnPosition, record.spawnPosition, 12);
  Put(out, at + MonsterLayout::kYaw, &record.yaw, 4);
  if (!record.status.empty()) {
    Put(out, at + MonsterLayout::kStatus, record.status.data(), std::min<size_t>(record.status.size(), MonsterLayout::kStatusSize));
  }
}

}  // namespace

std::vector<uint8_t> WriteAreaEntries(const std::vector<AreaEntryRecord>& records, MonsterDamage damage) {
  std::vector<uint8_t> out(size_t{EntryLayout::kCount} * EntryLayout::kSize, 0);
  for (size_t i = 0; i < EntryLayout::kCount && i < records.size(); ++i) PutAreaEntry(out, i, records[i]);
  // The zeroed buffer already means empty records here, since an area hash of 0 marks one. An
  // empty list still gets a used first record to damage, with one alive and a target of 1.
  AreaEntryRecord first = records.empty() ? AreaEntryRecord{kForeignHash, 0, 1, 0, 0, 1} : records[0];
  switch (damage) {
    case MonsterDamage::None: return out;
    case MonsterDamage::NegativeEntry: first.entryIndex = -1; break;
    case MonsterDamage::EntryTooLarge: first.entryIndex = 30000; break;
    case MonsterDamage::RowTooLarge: return out;  // entry records name no row
    case MonsterDamage::ForeignArea: first.areaHash = kForeignHash; break;
    case MonsterDamage::Truncated: out.pop_back(); return out;
  }
  // Reached only by the cases that changed `first`; it replaces record 0 and leaves the others as
  // written.
  PutAreaEntry(out, 0, first);
  return out;
}

std::vector<uint8_t> WriteFieldMonsters(const std::vector<FieldMonsterRecord>& records, MonsterDamage damage) {
  std::vector<uint8_t> out(size_t{MonsterLayout::kCount} * MonsterLayout::kSize, 0);
  for (size_t i = 0; i < MonsterLayout::kCount && i < records.size(); ++i) PutFieldMonster(out, i, records[i]);
  // The name is what marks a record as used, so a made-up one needs a non-empty name for its
  // damage to count.
  FieldMonsterRecord first = records.empty() ? FieldMonsterRecord{"monster"} : records[0];
  switch (damage) {
    case MonsterDamage::None: return out;
    case MonsterDamage::NegativeEntry:
      // The entry index is an unsigned byte, so 0xFF is the bit pattern of -1, and also the value
      // for no entry. The row index is set to none as well, leaving the record with neither.
      first.entryIndex = 0xFF;
      first.rowIndex = 0xFFFF;
      break;
    case MonsterDamage::EntryTooLarge: first.entryIndex = 200; break;
    case MonsterDamage::RowTooLarge:
      // With the entry index set to none, the row index is the only one the record still names.
      first.entryIndex = MonsterLayout::kNoEntry;
      first.rowIndex = 60000;
      break;
    case MonsterDamage::ForeignArea: first.areaHash = kForeignHash; break;
    case MonsterDamage::Truncated: out.pop_back(); return out;
  }
  PutFieldMonster(out, 0, first);
  return out;
}

// Three of the blocks adjoin: the chara records end at 268912 + 10240 = 279152, where the field
// monsters start, and these end at 279152 + 1024 * 744 = 1041008, where the entry records start.
size_t ImageRegionOffset(ImageRegion region) {
  switch (region) {
    case ImageRegion::CharaRecords: return 268912;
    case ImageRegion::PartyLists: return 267340;
    case ImageRegion::Weeding: return 2004508;
    case ImageRegion::AreaEntries: return 1041008;
    case ImageRegion::FieldMonsters: return 279152;
  }
  return 0;
}

void PlaceInImage(std::vector<uint8_t>* image, ImageRegion region, const std::vector<uint8_t>& block, size_t at) {
  // An image of the right size is kept, so repeated calls gather several blocks in one image; one
  // of another size loses its contents.
  if (image->size() != kImageSize) image->assign(kImageSize, 0);
  const size_t offset = ImageRegionOffset(region) + at;
  // Also keeps the subtraction below from wrapping around. The second party record goes to 267340
  // + 392 = 267732. A block one byte short leaves that byte of the image as it was, and the image
  // keeps its full size.
  if (offset >= kImageSize) return;
  std::memcpy(image->data() + offset, block.data(), std::min(block.size(), kImageSize - offset));
}

}  // namespace tools::field_save
