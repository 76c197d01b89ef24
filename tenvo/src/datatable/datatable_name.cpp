/*
 * Looks up characters by a linear scan of rows it does not own; before SetRows, or after null
 * rows, nothing is found.
 */
#include "datatable/datatable_name.h"

namespace tenvo::datatable {

void NameTable::SetRows(const NameTableData* rows, uint32_t count) {
  rows_ = rows;
  count_ = rows != nullptr ? count : 0;
}

const NameTableData* NameTable::FindData(uint32_t chrId) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (rows_[i].id == chrId) return &rows_[i];
  }
  return nullptr;
}

}  // namespace tenvo::datatable
