// The two plain resource classes the loaders make: a raw file held whole in memory, and the base
// of the game's data tables, which owns the table image it was built from.
#pragma once

#include <cstdint>

#include "core/resource_base.h"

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

namespace datatable {

class Table : public ResourceBase {
 public:
  // Takes over the image, a block of the framework allocator.
  explicit Table(void* image) : image_(static_cast<uint8_t*>(image)) {}
  ~Table() override;

  const uint8_t* GetImage() const { return image_; }

 protected:
  uint8_t* image_;
};

}  // namespace datatable
}  // namespace vrx
