// A table of several named sections in a fixed slot order, each with the fields its build
// rewrites: the shape most table classes share. The class names its sections once; the build
// checks and rewrites them, and rows are reached by slot.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

class SectionedTable : public vrx::datatable::Table {
 public:
  static constexpr uint32_t kMaxSections = 12;

  // `layouts` (at most kMaxSections, static storage) in slot order.
  SectionedTable(void* image, uint64_t size, const vrx::datatable::SectionLayout* layouts, uint32_t count);

  bool Build(const char* file) override;

  // The directory entry of a slot; kNoSection when the file lacks the section.
  uint32_t GetSlot(uint32_t slot) const { return slot < count_ ? slots_[slot] : vrx::datatable::kNoSection; }
  uint32_t GetSlotRowCount(uint32_t slot) const { return GetRowCount(GetSlot(slot)); }
  // Row `row` (below the slot's row count) of a slot, as its row record.
  template <typename T>
  const T& SlotRow(uint32_t slot, uint32_t row) const {
    return *reinterpret_cast<const T*>(GetRow(GetSlot(slot), row));
  }

 protected:
  template <typename T>
  T& MutableSlotRow(uint32_t slot, uint32_t row) {
    return *reinterpret_cast<T*>(MutableRow(GetSlot(slot), row));
  }

 private:
  const vrx::datatable::SectionLayout* layouts_;
  uint32_t count_;
  uint32_t slots_[kMaxSections];
};

// A section layout over a field list of any length.
template <uint32_t N>
constexpr vrx::datatable::SectionLayout Section(const char* name, uint32_t rowSize,
                                                const vrx::datatable::FieldLayout (&fields)[N]) {
  return {name, rowSize, fields, N};
}
// A section without rewritten fields that the class reads byte by byte (rowSize: the least row
// size covering what it reads) or not at all (0).
constexpr vrx::datatable::SectionLayout Section(const char* name, uint32_t rowSize) {
  return {name, rowSize, nullptr, 0};
}
// A section without rewritten fields whose rows the class reads in place as `Row`: rows of the
// record's natural size (or longer) and alignment, such as 10-byte rows of three u16 after a u16.
template <typename Row>
constexpr vrx::datatable::SectionLayout RowsOf(const char* name) {
  return {name, sizeof(Row), nullptr, 0, alignof(Row)};
}

// The string-field lists many sections share.
inline constexpr vrx::datatable::FieldLayout kStringAt0[] = {vrx::datatable::StringField(0)};
inline constexpr vrx::datatable::FieldLayout kStringAt8[] = {vrx::datatable::StringField(8)};
inline constexpr vrx::datatable::FieldLayout kStringsAt8And16[] = {vrx::datatable::StringField(8),
                                                                   vrx::datatable::StringField(16)};
inline constexpr vrx::datatable::FieldLayout kStringsAt8And24[] = {vrx::datatable::StringField(8),
                                                                   vrx::datatable::StringField(24)};
inline constexpr vrx::datatable::FieldLayout kStringsAt8To24[] = {
    vrx::datatable::StringField(8), vrx::datatable::StringField(16), vrx::datatable::StringField(24)};

}  // namespace tenvo::datatable
