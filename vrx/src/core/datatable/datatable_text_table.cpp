/*
 * Turns the rows of one section into an array of 64-bit entries sorted by key hash, and answers
 * each lookup with a binary search over that array. Until Build has filled it, every lookup gives
 * "".
 */
#include "core/datatable/datatable_text_table.h"

#include <algorithm>

#include "core/templates/vrx_sorted.h"

namespace vrx::datatable {
namespace {

constexpr FieldLayout kTextFields[] = {StringField(8), StringField(0)};
constexpr SectionLayout kTextSection = {nullptr, sizeof(TextTableData), kTextFields, 2};

}  // namespace

bool TextTable::Build(const char* file) {
  if (!BuildSections(file, &kTextSection, 1, &slot_)) return false;
  const uint32_t count = GetRowCount(slot_);
  if (count != 0) index_.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* row = reinterpret_cast<const TextTableData*>(GetRow(slot_, i));
    if (row->key == nullptr) continue;
    // Row 2 with the hash 0x1234 becomes 0x0000000200001234.
    index_.Add(ComputeNameHash(row->key) | (uint64_t{i} << 32));
  }
  // The lower bound in GetText needs this order. Entries with equal hashes are left in no
  // particular order.
  std::sort(index_.begin(), index_.end(),
            [](uint64_t a, uint64_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
  return true;
}

const char* TextTable::GetText(uint32_t keyHash) const {
  const uint64_t count = index_.GetCount();
  const uint64_t at = LowerBound(count, [&](uint64_t i) { return static_cast<uint32_t>(index_[i]) < keyHash; });
  // The end must be ruled out before the entry is read.
  if (at == count || static_cast<uint32_t>(index_[at]) != keyHash) return "";
  const auto* row = reinterpret_cast<const TextTableData*>(GetRow(slot_, static_cast<uint32_t>(index_[at] >> 32)));
  return row->text != nullptr ? row->text : "";
}

}  // namespace vrx::datatable
