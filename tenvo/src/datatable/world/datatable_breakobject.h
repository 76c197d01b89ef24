// The field-object tables that number game flags themselves: breakable objects and weeding spots
// (holder 47), whose objects without an explicit flag get 2500 + n per map, and treasure boxes
// (holder 31), whose rows without explicit flags get 1500 + i, 1833 + i and 2166 + i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"

namespace tenvo::datatable {

inline constexpr uint32_t kFirstBreakObjectFlag = 2500;
inline constexpr uint32_t kLastBreakObjectFlag = 3499;
inline constexpr uint32_t kNoBreakObject = 0xFFFFFFFFu;

// A row of "BreakObjectTableData" after the build.
struct BreakObjectTableData {
  const char* map;
  const char* name;
  const char* statusName;     // the status row instead of the default one; "" none
  const char* breakFunction;  // run when the object breaks without drops; "" none
  uint16_t gameFlag;  // explicit; 0: the build assigns one (see BreakObjectTable::GetGameFlags)
  uint16_t dropKind;  // 0 no drops
  uint16_t dropCountA;
  uint16_t dropCountB;
  const char* respawnFunction;  // whether a broken object comes back; "" never
  uint32_t letters;  // 'E' 0x1: the break function runs on a script thread
  uint32_t lettersHigh;
};
static_assert(sizeof(BreakObjectTableData) == 56 && offsetof(BreakObjectTableData, letters) == 48 &&
              offsetof(BreakObjectTableData, dropKind) == 34 && offsetof(BreakObjectTableData, respawnFunction) == 40);

// A row of "WeedingTableData" after the build.
struct WeedingTableData {
  const char* map;
  const char* name;
  const char* string16;
  uint16_t chance;  // percent
  uint16_t values[3];
};
static_assert(sizeof(WeedingTableData) == 32);

class BreakObjectTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotBreakObject, kSlotWeeding, kSlotCount };

  using vrx::datatable::Table::Table;

  // Builds the rows and gives each break object its game flag: its explicit one, else 2500 + n
  // for the n-th such object of its map; from the 1001st on every one shares 3499, logged.
  bool Build(const char* file) override;

  uint32_t GetSection(Slot slot) const { return slots_[slot]; }
  uint32_t GetCount() const { return GetRowCount(slots_[kSlotBreakObject]); }
  const BreakObjectTableData& GetData(uint32_t index) const {
    return *reinterpret_cast<const BreakObjectTableData*>(GetRow(slots_[kSlotBreakObject], index));
  }
  // One game flag per break-object row, in row order.
  const vrx::Array<uint16_t>& GetGameFlags() const { return gameFlags_; }
  // The highest computed game flag (explicit flags do not count); 0 when none.
  uint32_t GetHighestGameFlag() const { return highestFlag_; }
  // The first row whose map and object names both equal the arguments; kNoBreakObject when none.
  uint32_t FindIndex(const char* map, const char* name) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
  vrx::Array<uint16_t> gameFlags_;
  uint32_t highestFlag_ = 0;
};

// Treasure-box letters at 24.
inline constexpr uint32_t kTBoxNotFoundByName = 0x2;  // 'N'

// Computed treasure-box flags: row i gets these plus i, for rows below kTBoxComputedRows; later
// rows would reach the next block of flags.
inline constexpr uint32_t kTBoxFlagA = 1500;
inline constexpr uint32_t kTBoxFlagB = 1833;
inline constexpr uint32_t kTBoxFlagC = 2166;
inline constexpr uint32_t kTBoxComputedRows = kTBoxFlagB - kTBoxFlagA;

// A row of "TBoxParam" after the build.
struct TBoxParam {
  const char* map;
  const char* name;
  uint64_t reserved16;
  uint32_t letters;  // 'R' 0x1, 'N' 0x2, 'M' 0x4, 'V' 0x8, 'D' 0x80000000
  uint32_t lettersHigh;
  const char* string32;
  uint16_t flagA;  // explicit flags, used only when both are non-zero
  uint16_t flagB;
  uint8_t reserved44[4];
  // The contents: (item id, count) pairs of u16 values and an amount of mira (0 none); while the
  // alternative scenario flag is set, the alternative contents instead.
  const uint16_t* items;
  uint32_t itemValueCount;  // u16 values, two per pair
  int32_t money;
  uint16_t alternativeFlag;
  uint8_t reserved66[6];
  const uint16_t* alternativeItems;
  uint32_t alternativeValueCount;
  int32_t alternativeMoney;
};
static_assert(sizeof(TBoxParam) == 88 && offsetof(TBoxParam, flagA) == 40 && offsetof(TBoxParam, items) == 48 &&
              offsetof(TBoxParam, alternativeFlag) == 64 && offsetof(TBoxParam, alternativeItems) == 72 &&
              offsetof(TBoxParam, alternativeMoney) == 84);

class TBoxTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;

  // Builds the rows; a row from kTBoxComputedRows on without explicit flags is logged, and has
  // no flags.
  bool Build(const char* file) override;

  uint32_t GetCount() const { return GetRowCount(slot_); }
  const TBoxParam& GetParam(uint32_t index) const {
    return *reinterpret_cast<const TBoxParam*>(GetRow(slot_, index));
  }
  // The first row not flagged 'N' whose map and box names equal the arguments; null when none.
  const TBoxParam* FindParam(const char* map, const char* name) const;
  // The box's three game flags: its explicit (A, B, 0), else the flags computed from its row
  // position. False with all three 0 for a row not in this table or one with no flags.
  bool GetFlags(const TBoxParam* row, uint32_t& a, uint32_t& b, uint32_t& c) const;
  // The row's position in the table (its id for the scripts); -1 for a row not in this table.
  int32_t IndexOf(const TBoxParam* row) const;

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
