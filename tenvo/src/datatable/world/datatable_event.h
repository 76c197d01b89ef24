// The tables that tie story events and field triggers to scripts: the event table (holder 19)
// with its triggers and chaining, and the script functions behind event boxes (46) and look
// points (45) with their scenario-flag conditions. The event manager walks the rows in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

// A scenario-flag condition: every flag of list A set and none of list B.
struct FlagCondition {
  const uint16_t* listA;
  uint32_t countA;
  uint32_t reservedA;
  const uint16_t* listB;
  uint32_t countB;
  uint32_t reservedB;
};
static_assert(sizeof(FlagCondition) == 32);

// Event letters at 112.
inline constexpr uint32_t kEventLetterP = 0x1;
inline constexpr uint32_t kEventKeepNpcs = 0x2;      // 'N'
inline constexpr uint32_t kEventKeepMonsters = 0x4;  // 'E': also no save image
// End kinds at 65.
inline constexpr uint8_t kEventEndNext = 1;
inline constexpr uint8_t kEventEndBattle = 3;

// A row of "EventTableData" after the build.
struct EventTableData {
  int16_t id;
  // The environment a map command asks for with MAP_ENV_EVENT while the event runs.
  uint8_t environment;
  uint8_t reserved3[5];
  const char* function;  // also the trigger's result
  const char* trigger;   // a row with a non-empty trigger is started by it
  uint64_t reserved24;
  const char* string32;
  const char* marker;
  uint16_t scenarioFlag;
  uint8_t reserved50[6];
  const char* map;
  uint8_t triggerKind;  // 1 automatic, 3 event box, 4 talk, 5 look point
  uint8_t endKind;      // 1 go on with the next event, 3 battle
  uint16_t nextId;
  int32_t chrId;
  const char* conditionFunction;
  FlagCondition condition;  // at 80 and 96
  uint32_t letters;         // kEventLetterP, kEventKeepNpcs, kEventKeepMonsters
  uint32_t lettersHigh;
};
static_assert(sizeof(EventTableData) == 120);
static_assert(offsetof(EventTableData, environment) == 2 && offsetof(EventTableData, map) == 56 && offsetof(EventTableData, triggerKind) == 64 &&
              offsetof(EventTableData, chrId) == 68 && offsetof(EventTableData, condition) == 80 &&
              offsetof(EventTableData, letters) == 112);

class EventTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotGroup, kSlotEvent, kSlotSubGroup, kSlotCount };

  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;
  uint32_t GetSection(Slot slot) const { return slots_[slot]; }
  uint32_t GetEventCount() const { return GetRowCount(slots_[kSlotEvent]); }
  const EventTableData& GetEvent(uint32_t index) const {
    return *reinterpret_cast<const EventTableData*>(GetRow(slots_[kSlotEvent], index));
  }
  // The first row whose id equals `id` compared as i16; null when none.
  const EventTableData* FindEvent(int32_t id) const {
    return reinterpret_cast<const EventTableData*>(
        FindRowByLeadingKey(slots_[kSlotEvent], sizeof(int16_t), static_cast<uint16_t>(id)));
  }

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection,
                                 vrx::datatable::kNoSection};
};

// The function of an event box or look point: null for an empty name or "NONE".
const char* GetTriggerFunction(const char* function);

// A row of "EventBoxTableData" after the build.
struct EventBoxTableData {
  const char* map;
  const char* name;
  const char* function;  // see GetTriggerFunction
  FlagCondition condition;
};
static_assert(sizeof(EventBoxTableData) == 56);

// A row of "LookPointTableData" after the build.
struct LookPointTableData {
  const char* map;
  const char* name;
  const char* string16;
  const char* function;  // see GetTriggerFunction
  FlagCondition condition;
};
static_assert(sizeof(LookPointTableData) == 64);

class EventBoxTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;
  uint32_t GetCount() const { return GetRowCount(slot_); }
  const EventBoxTableData& GetData(uint32_t index) const {
    return *reinterpret_cast<const EventBoxTableData*>(GetRow(slot_, index));
  }

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

class LookPointTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;
  uint32_t GetCount() const { return GetRowCount(slot_); }
  const LookPointTableData& GetData(uint32_t index) const {
    return *reinterpret_cast<const LookPointTableData*>(GetRow(slot_, index));
  }

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
