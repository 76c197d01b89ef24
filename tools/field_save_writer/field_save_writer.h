// Writes the field's parts of a save image: the 512 chara placement records of 20 bytes that the
// map load reads (u16 chr id, 0xFFFF for an empty record; u8 kind; u8 flags; f32 x, y, z; f32 yaw,
// little-endian), from a list or a text description; the party record of 392 bytes (i32 leader
// index, i32 member limit, 64 u16 chr ids with 0xFFFF empty, 64 i32 flag words); and the record of
// cut plants (two slots of {u32 place key, 8192 flag bytes}, then the u32 current-slot index); the
// monster areas' entry records and the field-monster records (laid out as
// savedata_field_monster_record.h says); each optionally broken in one of the ways a bad save file
// can be; and a whole play-data image holding any of them at its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::field_save {

inline constexpr uint32_t kCharaRecordCount = 512;
inline constexpr uint32_t kCharaRecordSize = 20;
inline constexpr uint16_t kEmptyChrId = 0xFFFF;

struct CharaRecord {
  uint16_t chrId = kEmptyChrId;
  uint8_t kind = 0;
  uint8_t flags = 0;
  float position[3] = {};
  float yaw = 0.0f;
};

// Ways to break the records: the first record's kind becomes an unknown one (200), its id a local
// id (22005), its position not a number, or the block loses its last byte.
enum class Damage { None, UnknownKind, LocalId, NanPosition, Truncated };
const char* DamageName(Damage damage);
std::vector<Damage> AllDamages();

// The whole block: the records in order, the rest empty. More than 512 records are cut.
std::vector<uint8_t> WriteCharaRecords(const std::vector<CharaRecord>& records, Damage damage = Damage::None);

// One record per line, "chrid kind flags x y z yaw" (numbers; '#' starts a comment). False with a
// message naming the line for anything else.
bool ParseCharaRecords(const std::string& text, std::vector<CharaRecord>* out, std::string* error);

// The record of cut plants: per slot its place key and the flag indices set (indices of 65536 or
// more are left out).
inline constexpr uint32_t kWeedingFlagBytes = 8192;
inline constexpr uint32_t kWeedingRecordSize = 2 * (4 + kWeedingFlagBytes) + 4;
struct WeedingSlot {
  uint32_t key = 0;
  std::vector<uint32_t> cut;
};
struct WeedingRecord {
  WeedingSlot slots[2];
  uint32_t currentSlot = 0;
};

// Ways to break it: a current-slot index of 7, a first slot whose key is 0 with every flag set, or
// a record one byte short.
enum class WeedingDamage { None, SlotIndex, ZeroKey, Truncated };
const char* WeedingDamageName(WeedingDamage damage);
std::vector<WeedingDamage> AllWeedingDamages();
std::vector<uint8_t> WriteWeedingRecord(const WeedingRecord& record, WeedingDamage damage = WeedingDamage::None);

inline constexpr uint32_t kPartySlotCount = 64;
inline constexpr uint32_t kPartyRecordSize = 392;

struct PartyMember {
  uint16_t chrId = kEmptyChrId;
  int32_t flags = 0;
};

struct PartyRecord {
  int32_t leaderIndex = 0;
  int32_t memberLimit = 8;
  std::vector<PartyMember> members;  // in slot order; more than 64 are cut
};

// Ways to break the party record: a member limit of 40, a leader index of -1 or 9, every slot
// empty, or the first member saved once more in the next free slot.
enum class PartyDamage { None, LimitOver, LeaderNegative, LeaderPastFour, AllEmpty, DuplicateMember };
const char* PartyDamageName(PartyDamage damage);
std::vector<PartyDamage> AllPartyDamages();

// The whole record: the members in their slots, the rest empty.
std::vector<uint8_t> WritePartyRecord(const PartyRecord& record, PartyDamage damage = PartyDamage::None);

// ---- The map's monsters: the monster areas' entry records and the field-monster records ----
// One set of counters of an area's entry: the area's name hash (0: an empty record), the entry
// index and the counters; flags 0x1 the area holds the special monsters, 0x2 the entry is pending.
struct AreaEntryRecord {
  uint32_t areaHash = 0;
  int16_t entryIndex = 0;
  uint16_t alive = 0;
  uint16_t defeated = 0;
  uint8_t flags = 0;
  uint32_t target = 0;
};

// One field monster: its status name (an empty name marks the record unused), its area's name
// hash, its entry index (255 none), its monster-table row index (0xFFFF none), its chr id, its
// placement and its battle status.
struct FieldMonsterRecord {
  std::string statusName;
  uint32_t monsterFlags = 0;
  uint32_t areaHash = 0;
  uint8_t entryIndex = 0xFF;
  uint16_t rowIndex = 0xFFFF;
  uint32_t chrId = 0xFFFF;
  float position[3] = {};
  float spawnPosition[3] = {};
  float yaw = 0.0f;
  // The battle status bytes (at most 664; the rest stays 0).
  std::vector<uint8_t> status = {};
};

// Ways to break the first record: an entry index of -1, or one far past any area's entries
// (entry records 30000, monster records 200); a row index past any table (60000); a name hash no
// area has (0x12345678); or the block loses its last byte.
enum class MonsterDamage { None, NegativeEntry, EntryTooLarge, RowTooLarge, ForeignArea, Truncated };
const char* MonsterDamageName(MonsterDamage damage);
std::vector<MonsterDamage> AllMonsterDamages();

// The whole blocks (1024 records of 16 and of 744 bytes): the records in order, the rest empty.
std::vector<uint8_t> WriteAreaEntries(const std::vector<AreaEntryRecord>& records,
                                      MonsterDamage damage = MonsterDamage::None);
std::vector<uint8_t> WriteFieldMonsters(const std::vector<FieldMonsterRecord>& records,
                                        MonsterDamage damage = MonsterDamage::None);

// ---- The play-data image ----
// The blocks' places in the play-data image (2,048,008 bytes) as the game lays it out: the chara
// records, the four party records one after another, the record of cut plants, the entry records
// and the field-monster records.
inline constexpr size_t kImageSize = 2048008;
enum class ImageRegion { CharaRecords, PartyLists, Weeding, AreaEntries, FieldMonsters };
size_t ImageRegionOffset(ImageRegion region);
// Copies `block` onto `image` at the region's offset plus `at` (a party record: 392 x its index),
// after making `image` a whole zeroed image when it is not one; the bytes past the image's end
// are left out.
void PlaceInImage(std::vector<uint8_t>* image, ImageRegion region, const std::vector<uint8_t>& block, size_t at = 0);

}  // namespace tools::field_save
