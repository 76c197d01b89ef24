// The name table ("t_name"): one row per character, keyed by the character id. The rows are read
// in place from the table image that the data-table manager loads; these are the fields the
// loading screen reads.
#pragma once

#include <cstdint>

namespace tenvo::datatable {

struct NameTableData {
  uint16_t id = 0;
  // The texture of the character's runner on the loading screen.
  const char* loadingImage = nullptr;
  // The runner's animation speed: its frame interval is 0.1 s / speed.
  float loadingAnimationSpeed = 1.0f;
  // While this scenario flag is set the character may run on the loading screen (0: never).
  uint16_t loadingScenarioFlag = 0;
};

class NameTable {
 public:
  // The rows of the loaded table image, which outlives the holder's use of them.
  void SetRows(const NameTableData* rows, uint32_t count);
  uint32_t GetCount() const { return count_; }
  const NameTableData& GetRow(uint32_t index) const { return rows_[index]; }
  // The first row of the character, or null.
  const NameTableData* FindData(uint32_t chrId) const;

 private:
  const NameTableData* rows_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace tenvo::datatable
