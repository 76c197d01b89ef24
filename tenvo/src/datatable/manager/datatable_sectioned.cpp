/*
 * Ties a list of section layouts to a table and has the build fill one slot per layout.
 */
#include "datatable/manager/datatable_sectioned.h"

#include <cassert>

namespace tenvo::datatable {

SectionedTable::SectionedTable(void* image, uint64_t size, const vrx::datatable::SectionLayout* layouts, uint32_t count)
    : Table(image, size), layouts_(layouts), count_(count) {
  assert(count <= kMaxSections);
  // Until Build fills them, slots read as missing sections.
  for (uint32_t& slot : slots_) slot = vrx::datatable::kNoSection;
}

bool SectionedTable::Build(const char* file) { return BuildSections(file, layouts_, count_, slots_); }

}  // namespace tenvo::datatable
