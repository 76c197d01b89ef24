// Table files for the tests: bytes made by the table writer, and a table class built over a copy
// of them as the loader builds it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/vrx_memory.h"
#include "tools/table_writer/table_writer.h"

namespace table_test {

using tools::table::Row;
using tools::table::Section;

inline std::vector<uint8_t> TableBytes(const std::vector<Section>& sections,
                                       const tools::table::TableFaults& faults = {}) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(tools::table::WriteTable(sections, &bytes, &error, faults)) << error;
  return bytes;
}

inline tools::table::TableFaults Truncated(size_t size) {
  tools::table::TableFaults faults;
  faults.truncateTo = size;
  return faults;
}
inline tools::table::TableFaults WithSectionCount(uint32_t count) {
  tools::table::TableFaults faults;
  faults.sectionCount = count;
  return faults;
}

// The table over an image of exactly the file's size, or null when its build refuses the file.
template <typename T>
std::unique_ptr<T> BuildTable(const std::vector<uint8_t>& bytes, const char* file = "table/test.tbl") {
  void* image = vrx::AllocateMemory(bytes.size());
  if (!bytes.empty()) std::memcpy(image, bytes.data(), bytes.size());
  auto table = std::make_unique<T>(image, bytes.size());
  if (!table->Build(file)) return nullptr;
  return table;
}

// The table built over a file of these sections, or null when its build refuses it.
template <typename T>
std::unique_ptr<T> BuildSections(const std::vector<Section>& sections) {
  return BuildTable<T>(TableBytes(sections));
}

}  // namespace table_test
