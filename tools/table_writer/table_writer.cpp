#include "tools/table_writer/table_writer.h"

#include <cstring>

namespace tools::table {
namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEntrySize = 80;
constexpr uint32_t kNameSize = 64;

void Put(std::vector<uint8_t>& bytes, size_t at, const void* data, size_t size) {
  std::memcpy(bytes.data() + at, data, size);
}

void Align(std::vector<uint8_t>& bytes, size_t alignment) {
  while (bytes.size() % alignment != 0) bytes.push_back(0);
}

// A string or array waiting for its place after the rows.
struct Pending {
  size_t fieldAt;  // where its offset goes
  const Row::Field* field;
};

}  // namespace

Row& Row::Bytes(uint32_t offset, const void* data, uint32_t size) {
  Field field;
  field.offset = offset;
  const auto* p = static_cast<const uint8_t*>(data);
  field.bytes.assign(p, p + size);
  fields_.push_back(std::move(field));
  return *this;
}

Row& Row::Str(uint32_t offset, const std::string& text) {
  Field field;
  field.kind = Field::Kind::kString;
  field.offset = offset;
  field.bytes.assign(text.begin(), text.end());
  field.bytes.push_back(0);
  fields_.push_back(std::move(field));
  return *this;
}

Row& Row::Unterminated(uint32_t offset, const std::string& text) {
  Field field;
  field.kind = Field::Kind::kUnterminated;
  field.offset = offset;
  field.bytes.assign(text.begin(), text.end());
  fields_.push_back(std::move(field));
  return *this;
}

Row& Row::Array(uint32_t offset, uint32_t countOffset, uint32_t elementSize, const std::vector<uint64_t>& values) {
  Field field;
  field.kind = Field::Kind::kArray;
  field.offset = offset;
  field.countOffset = countOffset;
  field.count = static_cast<uint32_t>(values.size());
  for (uint64_t value : values) {
    for (uint32_t i = 0; i < elementSize; ++i) field.bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  fields_.push_back(std::move(field));
  return *this;
}

bool WriteTable(const std::vector<Section>& sections, std::vector<uint8_t>* out, std::string* error,
                const TableFaults& faults) {
  std::vector<uint8_t> bytes(kHeaderSize + kEntrySize * sections.size(), 0);
  const uint32_t count = faults.sectionCount.value_or(static_cast<uint32_t>(sections.size()));
  Put(bytes, 4, &count, 4);
  std::vector<Pending> arrays;
  std::vector<Pending> strings;
  std::vector<Pending> unterminated;
  for (size_t s = 0; s < sections.size(); ++s) {
    const Section& section = sections[s];
    if (section.name.size() >= kNameSize) {
      *error = "section name too long: " + section.name;
      return false;
    }
    Align(bytes, 8);
    const size_t entry = kHeaderSize + kEntrySize * s;
    if (section.faults.unterminatedName) {
      std::memset(bytes.data() + entry, 'N', kNameSize);
    } else {
      Put(bytes, entry, section.name.data(), section.name.size());
    }
    const uint32_t dataOffset = section.faults.dataOffset.value_or(static_cast<uint32_t>(bytes.size()));
    const uint32_t rowSize = section.faults.rowSize.value_or(section.rowSize);
    const uint32_t rowCount = section.faults.rowCount.value_or(static_cast<uint32_t>(section.rows.size()));
    Put(bytes, entry + 68, &dataOffset, 4);
    Put(bytes, entry + 72, &rowSize, 4);
    Put(bytes, entry + 76, &rowCount, 4);
    for (const Row& row : section.rows) {
      const size_t at = bytes.size();
      bytes.resize(at + section.rowSize, 0);
      for (const Row::Field& field : row.Fields()) {
        const size_t width = field.kind == Row::Field::Kind::kBytes ? field.bytes.size() : 8;
        const bool countFits = field.kind != Row::Field::Kind::kArray || field.countOffset + 4 <= section.rowSize;
        if (field.offset + width > section.rowSize || !countFits) {
          *error = "field at " + std::to_string(field.offset) + " outside the row of " + section.name;
          return false;
        }
        switch (field.kind) {
          case Row::Field::Kind::kBytes:
            Put(bytes, at + field.offset, field.bytes.data(), field.bytes.size());
            break;
          case Row::Field::Kind::kArray:
            Put(bytes, at + field.countOffset, &field.count, 4);
            arrays.push_back({at + field.offset, &field});
            break;
          case Row::Field::Kind::kString:
            strings.push_back({at + field.offset, &field});
            break;
          case Row::Field::Kind::kUnterminated:
            unterminated.push_back({at + field.offset, &field});
            break;
        }
      }
    }
  }
  for (const std::vector<Pending>* list : {&arrays, &strings, &unterminated}) {
    for (const Pending& pending : *list) {
      if (list == &arrays) Align(bytes, 8);
      const uint64_t offset = bytes.size();
      Put(bytes, pending.fieldAt, &offset, 8);
      bytes.insert(bytes.end(), pending.field->bytes.begin(), pending.field->bytes.end());
    }
  }
  if (faults.truncateTo && *faults.truncateTo < bytes.size()) bytes.resize(*faults.truncateTo);
  *out = std::move(bytes);
  return true;
}

}  // namespace tools::table
