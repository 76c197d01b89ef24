// The plain resource class the raw-file loader makes: a raw file held whole in memory. (The data
// tables' base is vrx::datatable::Table, in core/datatable/.)
#pragma once

#include <cstdint>

#include "core/resource/resource_base.h"

namespace vrx {

class BinaryResource : public ResourceBase {
 public:
  // Takes over `data`, a block of the framework allocator.
  BinaryResource(void* data, uint64_t size) : data_(data), size_(size) {}
  ~BinaryResource() override;

  const void* GetData() const { return data_; }
  uint64_t GetSize() const { return size_; }

 private:
  void* data_;
  uint64_t size_;
};

}  // namespace vrx
