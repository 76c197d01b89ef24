// A table class that uses one section of its file: the section's layout is given at construction
// and the build rewrites its fields; the class reads its rows through GetSection.
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

class SingleSectionTable : public vrx::datatable::Table {
 public:
  SingleSectionTable(void* image, uint64_t size, const vrx::datatable::SectionLayout& layout)
      : Table(image, size), layout_(&layout) {}

  bool Build(const char* file) override { return BuildSections(file, layout_, 1, &slot_); }
  uint32_t GetSection() const { return slot_; }
  uint32_t GetCount() const { return GetRowCount(slot_); }

 protected:
  template <typename Row>
  const Row& RowAt(uint32_t index) const {
    return *reinterpret_cast<const Row*>(GetRow(slot_, index));
  }

  const vrx::datatable::SectionLayout* layout_;
  uint32_t slot_ = vrx::datatable::kNoSection;
};

}  // namespace tenvo::datatable
