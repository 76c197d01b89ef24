// The battle-sys table's tactical-bonus rows the tests that count bonuses load: one row per bonus
// id 0-31, each obtained at every step (threshold 1) and up to 255 times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vrx/core/datatable/table_fixture.h"

namespace tactical_bonus_test {

inline constexpr const char* kSection = "TacticalBonus";
inline constexpr uint32_t kRowSize = 16;

inline std::vector<table_test::Row> Rows() {
  std::vector<table_test::Row> rows;
  for (uint32_t id = 0; id < 32; ++id) {
    rows.push_back(table_test::Row().U32(0, id).U8(4, 1).U8(5, 1).U8(6, 255).Str(8, "bonus " + std::to_string(id)));
  }
  return rows;
}

inline table_test::Section Section() { return {kSection, kRowSize, Rows(), {}}; }

}  // namespace tactical_bonus_test
