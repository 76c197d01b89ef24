#include "core/datatable/datatable_table.h"

#include <cassert>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/vrx_memory.h"
#include "core/vrx_sorted.h"

namespace vrx::datatable {
namespace {

constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kPointerSize = 8;

uint64_t ReadU64(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint32_t ReadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The whole name of a directory entry, which need not end inside its 64 bytes.
bool NameEquals(const SectionDirEntry& entry, const char* name) {
  const size_t length = std::strlen(name);
  return length < sizeof entry.name && std::memcmp(entry.name, name, length + 1) == 0;
}

}  // namespace

Table::~Table() { FreeMemory(image_); }

bool Table::Build(const char* file) { return CheckDirectory(file); }

bool Table::CheckDirectory(const char* file) {
  uint32_t count = 0;
  if (size_ >= kHeaderSize) count = ReadU32(image_ + 4);
  if (size_ < kHeaderSize || kHeaderSize + uint64_t{sizeof(SectionDirEntry)} * count > size_) {
    VRX_LOG(3, "datatable: %s: directory: the file is too short for its sections", file);
    return false;
  }
  sectionCount_ = count;
  return true;
}

const SectionDirEntry& Table::Entry(uint32_t section) const {
  assert(section < sectionCount_);
  return reinterpret_cast<const SectionDirEntry*>(image_ + kHeaderSize)[section];
}

uint32_t Table::FindSection(const char* name) const {
  if (name == nullptr) return kNoSection;
  for (uint32_t i = 0; i < sectionCount_; ++i) {
    if (NameEquals(Entry(i), name)) return i;
  }
  return kNoSection;
}

uint32_t Table::GetRowCount(uint32_t section) const { return section < sectionCount_ ? Entry(section).rowCount : 0; }

uint32_t Table::GetRowSize(uint32_t section) const { return section < sectionCount_ ? Entry(section).rowSize : 0; }

const uint8_t* Table::GetRow(uint32_t section, uint32_t row) const {
  const SectionDirEntry& entry = Entry(section);
  assert(row < entry.rowCount);
  return image_ + entry.dataOffset + uint64_t{row} * entry.rowSize;
}

const uint8_t* Table::FindRowByLeadingKey(uint32_t section, uint32_t width, uint32_t key) const {
  const uint32_t count = GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = GetRow(section, i);
    uint32_t value = 0;
    std::memcpy(&value, row, width);  // little-endian: the field widened without sign
    if (value == key) return row;
  }
  return nullptr;
}

const uint8_t* Table::FindRowByString(uint32_t section, uint32_t offset, const char* key) const {
  if (key == nullptr) return nullptr;
  const uint32_t count = GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = GetRow(section, i);
    const char* text = nullptr;
    std::memcpy(&text, row + offset, sizeof text);
    if (text != nullptr && std::strcmp(text, key) == 0) return row;
  }
  return nullptr;
}

const uint8_t* Table::FindRowSorted(uint32_t section, uint32_t key) const {
  const uint32_t count = GetRowCount(section);
  const uint32_t at = LowerBound(count, [&](uint32_t i) { return ReadU32(GetRow(section, i)) < key; });
  return at < count && ReadU32(GetRow(section, at)) == key ? GetRow(section, at) : nullptr;
}

bool Table::BuildSections(const char* file, const SectionLayout* layouts, uint32_t count, uint32_t* slots) {
  if (!CheckDirectory(file)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    slots[i] = layouts[i].name != nullptr ? FindSection(layouts[i].name) : (sectionCount_ > 0 ? 0 : kNoSection);
    if (slots[i] != kNoSection && !CheckSection(file, slots[i], layouts[i])) return false;
  }
  // Rows of one section rewritten over another's would turn its pointers back into offsets.
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = i + 1; j < count; ++j) {
      if (slots[i] == kNoSection || slots[j] == kNoSection || !Overlap(slots[i], slots[j])) continue;
      VRX_LOG(3, "datatable: %s: section %s: its rows overlap another section's", file,
              layouts[j].name != nullptr ? layouts[j].name : "(entry 0)");
      return false;
    }
  }
  // Only a file whose every section passed is rewritten.
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] != kNoSection) RewriteSection(slots[i], layouts[i]);
  }
  return true;
}

bool Table::Overlap(uint32_t a, uint32_t b) const {
  const SectionDirEntry& x = Entry(a);
  const SectionDirEntry& y = Entry(b);
  if (x.rowCount == 0 || y.rowCount == 0) return false;
  if (a == b) return true;
  const uint64_t xEnd = x.dataOffset + uint64_t{x.rowSize} * x.rowCount;
  const uint64_t yEnd = y.dataOffset + uint64_t{y.rowSize} * y.rowCount;
  return x.dataOffset < yEnd && y.dataOffset < xEnd;
}

bool Table::CheckSection(const char* file, uint32_t section, const SectionLayout& layout) const {
  const SectionDirEntry& entry = Entry(section);
  const char* name = layout.name != nullptr ? layout.name : "(entry 0)";
  auto refuse = [&](const char* reason) {
    VRX_LOG(3, "datatable: %s: section %s: %s", file, name, reason);
    return false;
  };
  if (entry.rowCount == 0) return true;
  if (entry.rowSize < layout.rowSize) return refuse("its rows are shorter than their fields");
  // Rows the class does not read (no fields, no row size) need no alignment at all.
  uint32_t align = layout.rowAlign != 0 ? layout.rowAlign : (layout.rowSize == 0 ? 1 : kPointerSize);
  if (layout.fieldCount > 0) align = kPointerSize;
  if (entry.dataOffset % align != 0 || entry.rowSize % align != 0) {
    return refuse(align == kPointerSize ? "its rows are not 8-byte aligned" : "its rows are not aligned");
  }
  if (uint64_t{entry.dataOffset} + uint64_t{entry.rowSize} * entry.rowCount > size_) {
    return refuse("its rows lie outside the file");
  }
  // Without fields there is nothing to check per row; rows of size 0 could number 2^32.
  if (layout.fieldCount == 0) return true;
  for (uint32_t i = 0; i < entry.rowCount; ++i) {
    const uint8_t* row = GetRow(section, i);
    for (uint32_t f = 0; f < layout.fieldCount; ++f) {
      const FieldLayout& field = layout.fields[f];
      const uint64_t offset = ReadU64(row + field.offset);
      if (offset == 0) {
        if (field.kind == FieldLayout::Kind::kArray && ReadU32(row + field.countOffset) != 0) {
          return refuse("an array has elements but no place");
        }
        continue;
      }
      if (offset >= size_) return refuse("a field points outside the file");
      if (field.kind == FieldLayout::Kind::kArray) {
        const uint64_t bytes = uint64_t{ReadU32(row + field.countOffset)} * field.elementSize;
        if (offset % field.elementSize != 0 || bytes > size_ - offset) return refuse("an array lies outside the file");
      } else if (std::memchr(image_ + offset, 0, size_ - offset) == nullptr) {
        return refuse("a string runs to the end of the file");
      }
    }
  }
  return true;
}

void Table::RewriteSection(uint32_t section, const SectionLayout& layout) {
  if (layout.fieldCount == 0) return;
  const uint32_t count = GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* row = MutableRow(section, i);
    for (uint32_t f = 0; f < layout.fieldCount; ++f) {
      const FieldLayout& field = layout.fields[f];
      const uint64_t offset = ReadU64(row + field.offset);
      const uint8_t* target = offset != 0 ? image_ + offset : nullptr;
      if (field.kind != FieldLayout::Kind::kFlags) {
        std::memcpy(row + field.offset, &target, sizeof target);
        continue;
      }
      // Offset 0 is the empty set, not the file header read as letters.
      uint32_t set = 0;
      const char* end = reinterpret_cast<const char*>(image_ + size_);
      for (const char* c = reinterpret_cast<const char*>(target); c != nullptr && c < end && *c != '\0'; ++c) {
        for (uint32_t l = 0; l < field.letterCount; ++l) {
          if (field.letters[l].letter == *c) set |= field.letters[l].bit;
        }
      }
      std::memcpy(row + field.offset, &set, sizeof set);
    }
  }
}

}  // namespace vrx::datatable
