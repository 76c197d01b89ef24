// The text table ("table/t_text.tbl"): the fixed texts of the game's code by the name hash of
// their key, read from the folder of the current language.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_hash.h"

namespace vrx::datatable {

// A row of directory entry 0; bytes after the first 16 are not read.
struct TextTableData {
  const char* key;
  const char* text;
};
static_assert(sizeof(TextTableData) == 16);

class TextTable : public Table {
 public:
  static constexpr uint32_t kTypeId = NameHash("datatable::TextTable");

  using Table::Table;

  // Rewrites the rows and indexes them by key hash. A row without a key is left out; one without
  // a text reads as "".
  bool Build(const char* file) override;

  // The text of the key whose name hash is `keyHash`, or "" when no row has it.
  const char* GetText(uint32_t keyHash) const;

 private:
  uint32_t slot_ = kNoSection;
  // The key hash in the low 32 bits and the row in the high 32, ascending by unsigned hash.
  Array<uint64_t> index_;
};
static_assert(TextTable::kTypeId == 0x1EE8D1F5u);

}  // namespace vrx::datatable
