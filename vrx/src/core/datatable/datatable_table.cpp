/*
 * Checks a table file's image and converts it in place, so that rows can be read straight from the
 * image without a second copy. A build reads the directory, matches the wanted sections to its
 * entries, checks rows, overlaps and field targets, and only then replaces file offsets with
 * pointers and flag sets. The finders work on rows of that same image, and the string finder needs
 * the pointers the rewrite leaves there. Absent sections count zero rows, so searches in them
 * simply miss.
 */
#include "core/datatable/datatable_table.h"

#include <cassert>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"
#include "core/templates/vrx_sorted.h"

namespace vrx::datatable {
namespace {

// The directory starts right after these bytes; the section count is the u32 at offset 4 within
// them.
constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kPointerSize = 8;

// Copied with memcpy because a field's place in its row need not be aligned for its type.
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
  // The NUL is compared as well, so "ab" does not match an entry "abc". The length test comes
  // first and keeps memcmp inside the entry's 64 bytes.
  return length < sizeof entry.name && std::memcmp(entry.name, name, length + 1) == 0;
}

}  // namespace

// The image is owned by the table, so row pointers and the strings and arrays their fields point
// to end with it.
Table::~Table() { FreeMemory(image_); }

bool Table::Build(const char* file) { return CheckDirectory(file); }

bool Table::CheckDirectory(const char* file) {
  uint32_t count = 0;
  if (size_ >= kHeaderSize) count = ReadU32(image_ + 4);
  // Computed in 64 bits, so a huge count cannot wrap round and pass. Two sections need 8 + 80 x 2
  // = 168 bytes.
  if (size_ < kHeaderSize || kHeaderSize + uint64_t{sizeof(SectionDirEntry)} * count > size_) {
    VRX_LOG(3, "datatable: %s: directory: the file is too short for its sections", file);
    return false;
  }
  sectionCount_ = count;
  return true;
}

const SectionDirEntry& Table::Entry(uint32_t section) const {
  // The only range check here, and absent when asserts are compiled out: callers must rule out
  // kNoSection first, as GetRowCount does.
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
  // The row index is widened before multiplying, since the product can exceed 32 bits.
  return image_ + entry.dataOffset + uint64_t{row} * entry.rowSize;
}

const uint8_t* Table::FindRowByLeadingKey(uint32_t section, uint32_t width, uint32_t key) const {
  const uint32_t count = GetRowCount(section);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = GetRow(section, i);
    uint32_t value = 0;
    // Width must be at most 4, the size of value; the bytes it does not cover stay zero.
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
    // Reads the field as a pointer, which it is only after the rewrite; before that it holds a
    // file offset. An offset of 0 was turned into null and is passed over.
    std::memcpy(&text, row + offset, sizeof text);
    if (text != nullptr && std::strcmp(text, key) == 0) return row;
  }
  return nullptr;
}

const uint8_t* Table::FindRowSorted(uint32_t section, uint32_t key) const {
  const uint32_t count = GetRowCount(section);
  // Finds the first row whose key is not below the wanted one. With keys 10, 20 and 30, 20 stops
  // at row 1 and matches, 25 stops at row 2 and misses, and 40 gives the row count.
  const uint32_t at = LowerBound(count, [&](uint32_t i) { return ReadU32(GetRow(section, i)) < key; });
  return at < count && ReadU32(GetRow(section, at)) == key ? GetRow(section, at) : nullptr;
}

bool Table::BuildSections(const char* file, const SectionLayout* layouts, uint32_t count, uint32_t* slots) {
  if (!CheckDirectory(file)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // All slots are filled before any check, because the field checks look at every used section's
    // rows.
    slots[i] = layouts[i].name != nullptr ? FindSection(layouts[i].name) : (sectionCount_ > 0 ? 0 : kNoSection);
  }
  // Every check reads the file as it was written: nothing is rewritten until the whole file has
  // passed, and no rewrite lands on a directory entry, another used section, or a string or array
  // that a field names.
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] != kNoSection && !CheckRows(file, slots[i], layouts[i])) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t j = i + 1; j < count; ++j) {
      // Two layouts that resolve to the same entry are refused here too if it has rows, since
      // those rows would be rewritten twice.
      if (slots[i] == kNoSection || slots[j] == kNoSection || !Overlap(slots[i], slots[j])) continue;
      VRX_LOG(3, "datatable: %s: section %s: its rows overlap another section's", file, SectionName(layouts[j]));
      return false;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Needs the row checks of all sections to have passed, as it reads the rows themselves.
    if (slots[i] != kNoSection && !CheckFields(file, slots[i], layouts[i], layouts, count, slots)) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] != kNoSection) RewriteSection(slots[i], layouts[i]);
  }
  // Only the pointers are kept, so both arrays must live as long as the table's built sections are
  // read.
  builtLayouts_ = layouts;
  builtSlots_ = slots;
  builtCount_ = count;
  return true;
}

const char* Table::SectionName(const SectionLayout& layout) {
  return layout.name != nullptr ? layout.name : "(entry 0)";
}

uint64_t Table::RowsEnd(uint32_t section) const {
  const SectionDirEntry& entry = Entry(section);
  // Even the largest 32-bit values fit: (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
  return entry.dataOffset + uint64_t{entry.rowSize} * entry.rowCount;
}

bool Table::Overlap(uint32_t a, uint32_t b) const {
  const SectionDirEntry& x = Entry(a);
  const SectionDirEntry& y = Entry(b);
  if (x.rowCount == 0 || y.rowCount == 0) return false;
  if (a == b) return true;
  // Ends are exclusive, so rows at 100 to 200 and at 200 to 300 merely touch and do not overlap.
  return x.dataOffset < RowsEnd(b) && y.dataOffset < RowsEnd(a);
}

bool Table::CheckRows(const char* file, uint32_t section, const SectionLayout& layout) const {
  const SectionDirEntry& entry = Entry(section);
  auto refuse = [&](const char* reason) {
    VRX_LOG(3, "datatable: %s: section %s: %s", file, SectionName(layout), reason);
    return false;
  };
  // An empty section passes whatever its offset and row size say, as none of its rows is ever
  // read.
  if (entry.rowCount == 0) return true;
  if (entry.rowSize < layout.rowSize) return refuse("its rows are shorter than their fields");
  // Pointers are written into rows with rewritten fields; other rows are read as their own type.
  const uint32_t align = layout.fieldCount > 0 ? kPointerSize : (layout.rowAlign != 0 ? layout.rowAlign : 1);
  // Start and row size must both be multiples, or later rows drift: from 168, rows of 24 stay
  // aligned to 8, but with rows of 20 the second falls at 188.
  if (entry.dataOffset % align != 0 || entry.rowSize % align != 0) {
    return refuse(align == kPointerSize ? "its rows are not 8-byte aligned" : "its rows are not aligned");
  }
  if (RowsEnd(section) > size_) return refuse("its rows lie outside the file");
  // A rewrite over the directory would move or resize the sections after the checks.
  if (entry.dataOffset < kHeaderSize + uint64_t{sizeof(SectionDirEntry)} * sectionCount_) {
    return refuse("its rows overlap the directory");
  }
  return true;
}

bool Table::CheckFields(const char* file, uint32_t section, const SectionLayout& layout, const SectionLayout* layouts,
                        uint32_t count, const uint32_t* slots) const {
  auto refuse = [&](const char* reason) {
    VRX_LOG(3, "datatable: %s: section %s: %s", file, SectionName(layout), reason);
    return false;
  };
  // True when [begin, end) shares a byte with the rows of a section whose fields are rewritten.
  auto overRewrittenRows = [&](uint64_t begin, uint64_t end) {
    for (uint32_t i = 0; i < count; ++i) {
      if (slots[i] == kNoSection || layouts[i].fieldCount == 0 || GetRowCount(slots[i]) == 0) continue;
      if (begin < RowsEnd(slots[i]) && Entry(slots[i]).dataOffset < end) return true;
    }
    return false;
  };
  // Without fields there is nothing to check per row; rows of size 0 could number 2^32.
  if (layout.fieldCount == 0) return true;
  const uint32_t rows = GetRowCount(section);
  for (uint32_t i = 0; i < rows; ++i) {
    const uint8_t* row = GetRow(section, i);
    for (uint32_t f = 0; f < layout.fieldCount; ++f) {
      const FieldLayout& field = layout.fields[f];
      const uint64_t offset = ReadU64(row + field.offset);
      // Offset 0 stands for no target. That is fine for strings and flags, and for arrays only
      // when their count is 0 as well.
      if (offset == 0) {
        if (field.kind == FieldLayout::Kind::kArray && ReadU32(row + field.countOffset) != 0) {
          return refuse("an array has elements but no place");
        }
        continue;
      }
      if (offset >= size_) return refuse("a field points outside the file");
      uint64_t end = 0;
      if (field.kind == FieldLayout::Kind::kArray) {
        const uint64_t bytes = uint64_t{ReadU32(row + field.countOffset)} * field.elementSize;
        // The offset is already known to be below size_, so the subtraction cannot wrap. With 1000
        // bytes and offset 960, eight 4-byte elements fit in the 40 left, but eleven need 44. The
        // element size is a divisor here and must not be 0.
        if (offset % field.elementSize != 0 || bytes > size_ - offset) return refuse("an array lies outside the file");
        end = offset + bytes;
      } else {
        const void* nul = std::memchr(image_ + offset, 0, size_ - offset);
        if (nul == nullptr) return refuse("a string runs to the end of the file");
        // The NUL is part of the range, so even an empty string takes one byte and is tested
        // against the rewritten rows.
        end = static_cast<const uint8_t*>(nul) + 1 - image_;
      }
      // Its readers would find pointers and flag sets in place of its bytes (an empty array has none).
      if (end > offset && overRewrittenRows(offset, end)) return refuse("a field's string or array lies over rewritten rows");
    }
  }
  return true;
}

// Must run just once per section: afterwards its fields no longer hold offsets, and a second pass
// would add pointers to the image base.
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
        // Bits are combined, so order and repeats do not matter: with A as 1 and C as 4, "CxA"
        // gives 5.
        for (uint32_t l = 0; l < field.letterCount; ++l) {
          if (field.letters[l].letter == *c) set |= field.letters[l].bit;
        }
      }
      // Replaces only the first four bytes of the eight-byte field, so readers must take the set
      // as a u32.
      std::memcpy(row + field.offset, &set, sizeof set);
    }
  }
}

}  // namespace vrx::datatable
