/*
 * Builds a QuartzParam row by writing the item id and seven two-byte costs, kinds 0-6 at offsets
 * 16-28.
 */
#include "tools/table_writer/table_writer_orbment.h"

namespace tools::table::orbment {

Row QuartzRow(uint16_t item, const std::array<uint16_t, 7>& costs) {
  Row row;
  row.U16(0, item);
  for (uint32_t kind = 0; kind < costs.size(); ++kind) row.U16(kQuartzSepithCosts + 2 * kind, costs[kind]);
  return row;
}

}  // namespace tools::table::orbment
