// Rows of the orbment table ("table/t_orbment.tbl") with the places the game reads them at: a
// QuartzParam row is 40 bytes, with the quartz item id (u16) at 0 and the sepith making it takes,
// one u16 per kind 0-6, from 16.
#pragma once

#include <array>
#include <cstdint>

#include "tools/table_writer/table_writer.h"

namespace tools::table::orbment {

inline constexpr uint32_t kQuartzRowSize = 40;
inline constexpr uint32_t kQuartzSepithCosts = 16;

// A QuartzParam row of the quartz and its sepith costs by kind.
Row QuartzRow(uint16_t item, const std::array<uint16_t, 7>& costs);

}  // namespace tools::table::orbment
