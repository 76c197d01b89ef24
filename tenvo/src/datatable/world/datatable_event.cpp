/*
 * Describes the rows of events, event boxes and look points to the shared section builder, and
 * filters out trigger functions that stand for nothing to run. Each Build passes its layouts to
 * BuildSections together with the slots through which the header's accessors later reach the rows.
 */
#include "datatable/world/datatable_event.h"

#include <cstring>

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr uint32_t kFlagSize = sizeof(uint16_t);

constexpr vrx::datatable::Letter kEventLetters[] = {
    {'P', kEventLetterP}, {'N', kEventKeepNpcs}, {'E', kEventKeepMonsters}};
constexpr FieldLayout kGroupFields[] = {StringField(8)};
// The two arrays are the lists of the FlagCondition at 80: listA with its count at 88, listB at 96
// with its count at 104.
constexpr FieldLayout kEventFields[] = {
    StringField(8),  StringField(16), StringField(32), StringField(40), StringField(56), StringField(72),
    ArrayField(80, 88, kFlagSize),    ArrayField(96, 104, kFlagSize),   FlagField(112, kEventLetters, 3)};
// Keep this order equal to EventTable::Slot, since the accessors pick a section by that enum; the
// assertion below checks only the number of entries.
constexpr SectionLayout kEventSections[] = {
    {"EventGroupData", 16, kGroupFields, 1},
    {"EventTableData", sizeof(EventTableData), kEventFields, sizeof kEventFields / sizeof kEventFields[0]},
    {"EventSubGroupData", 16, kGroupFields, 1},
};
static_assert(sizeof kEventSections / sizeof kEventSections[0] == EventTable::kSlotCount);

constexpr FieldLayout kEventBoxFields[] = {StringField(0), StringField(8), StringField(16),
                                           ArrayField(24, 32, kFlagSize), ArrayField(40, 48, kFlagSize)};
constexpr SectionLayout kEventBoxSection = {"EventBoxTableData", sizeof(EventBoxTableData), kEventBoxFields,
                                            sizeof kEventBoxFields / sizeof kEventBoxFields[0]};

// One more string than an event box moves the function to 24 and the condition to 32.
constexpr FieldLayout kLookPointFields[] = {StringField(0),  StringField(8),
                                            StringField(16), StringField(24),
                                            ArrayField(32, 40, kFlagSize), ArrayField(48, 56, kFlagSize)};
constexpr SectionLayout kLookPointSection = {"LookPointTableData", sizeof(LookPointTableData), kLookPointFields,
                                             sizeof kLookPointFields / sizeof kLookPointFields[0]};

}  // namespace

bool EventTable::Build(const char* file) { return BuildSections(file, kEventSections, kSlotCount, slots_); }

bool EventBoxTable::Build(const char* file) { return BuildSections(file, &kEventBoxSection, 1, &slot_); }

bool LookPointTable::Build(const char* file) { return BuildSections(file, &kLookPointSection, 1, &slot_); }

const char* GetTriggerFunction(const char* function) {
  // The null test has to come before the character read and strcmp. The comparison is
  // case-sensitive, so "None" is returned as a function name.
  if (function == nullptr || function[0] == '\0' || std::strcmp(function, "NONE") == 0) return nullptr;
  return function;
}

}  // namespace tenvo::datatable
