// The base of every data table: a ".tbl" file image held whole, its directory of named sections
// of fixed-size rows, the build that checks the file and turns string, flag and array fields into
// pointers and flag sets in place, and the finders the table classes share.
#pragma once

#include <cstdint>

#include "core/resource/resource_base.h"

namespace vrx::datatable {

inline constexpr uint32_t kNoSection = 0xFFFFFFFFu;

// One directory entry of the file, at 8 + 80 x index.
struct SectionDirEntry {
  char name[64];
  uint32_t reserved;
  uint32_t dataOffset;
  uint32_t rowSize;
  uint32_t rowCount;
};
static_assert(sizeof(SectionDirEntry) == 80);

// A letter of a flag field and the bit it sets.
struct Letter {
  char letter;
  uint32_t bit;
};

// A field of a section's rows that the build rewrites.
struct FieldLayout {
  enum class Kind : uint8_t { kString, kFlags, kArray };
  Kind kind = Kind::kString;
  uint32_t offset = 0;
  // Flag fields: the letters known; any other letter is ignored.
  const Letter* letters = nullptr;
  uint32_t letterCount = 0;
  // Array fields: the element size and the offset of the u32 count.
  uint32_t elementSize = 0;
  uint32_t countOffset = 0;
};

constexpr FieldLayout StringField(uint32_t offset) { return {FieldLayout::Kind::kString, offset}; }
constexpr FieldLayout FlagField(uint32_t offset, const Letter* letters, uint32_t count) {
  return {FieldLayout::Kind::kFlags, offset, letters, count};
}
constexpr FieldLayout ArrayField(uint32_t offset, uint32_t countOffset, uint32_t elementSize) {
  return {FieldLayout::Kind::kArray, offset, nullptr, 0, elementSize, countOffset};
}

// A section a table class uses: found by name (null: directory entry 0, whatever its name), with
// the least row size covering every field the class reads and the fields the build rewrites.
struct SectionLayout {
  const char* name = nullptr;
  uint32_t rowSize = 0;
  const FieldLayout* fields = nullptr;
  uint32_t fieldCount = 0;
  // The alignment of the row type the class reads its rows as (a power of two; 0 or 1: none, for
  // rows read byte by byte or not at all). Rows with fields the build rewrites hold pointers and
  // always need pointer alignment, whatever this says.
  uint32_t rowAlign = 0;
};

class Table : public ResourceBase {
 public:
  // Takes over the image, a block of the framework allocator of `size` bytes.
  Table(void* image, uint64_t size) : image_(static_cast<uint8_t*>(image)), size_(size) {}
  ~Table() override;

  // Checks the file and builds the table; false after one error naming `file` (and the section
  // at fault), and the table must then be discarded. The base checks the directory only; a class
  // builds its sections with BuildSections and then does its own work.
  virtual bool Build(const char* file);

  const uint8_t* GetImage() const { return image_; }
  uint64_t GetImageSize() const { return size_; }
  // After a successful build.
  uint32_t GetSectionCount() const { return sectionCount_; }
  // The first entry whose whole name equals `name`; kNoSection when none.
  uint32_t FindSection(const char* name) const;
  // 0 for kNoSection.
  uint32_t GetRowCount(uint32_t section) const;
  uint32_t GetRowSize(uint32_t section) const;
  // Row `row` (below the row count) of a section that the build checked.
  const uint8_t* GetRow(uint32_t section, uint32_t row) const;

  // Linear finder: the first row of the section whose leading field (1, 2 or 4 bytes, unsigned)
  // equals `key`; a key outside the field's range never matches. Null on a miss.
  const uint8_t* FindRowByLeadingKey(uint32_t section, uint32_t width, uint32_t key) const;
  // Linear finder: the first row whose string field at `offset` equals `key` (null never matches).
  const uint8_t* FindRowByString(uint32_t section, uint32_t offset, const char* key) const;
  // Binary finder over a section sorted ascending by its leading u32.
  const uint8_t* FindRowSorted(uint32_t section, uint32_t key) const;

  // The sections the build checked and rewrote, in the class's slot order (none before a build
  // that used BuildSections): each one's layout and directory index (kNoSection when absent), for
  // readers that walk every field of a table whatever its class.
  uint32_t GetBuiltSectionCount() const { return builtCount_; }
  const SectionLayout& GetBuiltLayout(uint32_t i) const { return builtLayouts_[i]; }
  uint32_t GetBuiltSection(uint32_t i) const { return builtSlots_[i]; }

 protected:
  // Checks the directory and each section of `layouts` (its slot found by name into `slots`; an
  // absent section is kNoSection and reads as empty): its rows lie inside the file after the
  // directory, apart from every other used section's, aligned as the layout asks and at least
  // layout.rowSize long; every string, letter string and array its fields name lies inside the
  // file (strings with their NUL) and outside the rows the build rewrites. Only a file that passes
  // whole has its fields rewritten in place.
  bool BuildSections(const char* file, const SectionLayout* layouts, uint32_t count, uint32_t* slots);
  bool CheckDirectory(const char* file);
  uint8_t* MutableRow(uint32_t section, uint32_t row) { return const_cast<uint8_t*>(GetRow(section, row)); }
  const SectionDirEntry& Entry(uint32_t section) const;

 private:
  static const char* SectionName(const SectionLayout& layout);
  // The end of a section's rows (data offset + row size x row count, in 64 bits).
  uint64_t RowsEnd(uint32_t section) const;
  // The rows of a used section: long enough, aligned, inside the file and after the directory.
  bool CheckRows(const char* file, uint32_t section, const SectionLayout& layout) const;
  // Every string, letter string and array the section's fields name lies inside the file (strings
  // with their NUL) and outside the rows of every used section whose fields the build rewrites.
  bool CheckFields(const char* file, uint32_t section, const SectionLayout& layout, const SectionLayout* layouts,
                   uint32_t count, const uint32_t* slots) const;
  // True when the rows of the two sections share bytes (or they are one section).
  bool Overlap(uint32_t a, uint32_t b) const;
  void RewriteSection(uint32_t section, const SectionLayout& layout);

  uint8_t* image_;
  uint64_t size_;
  uint32_t sectionCount_ = 0;
  const SectionLayout* builtLayouts_ = nullptr;
  const uint32_t* builtSlots_ = nullptr;
  uint32_t builtCount_ = 0;
};

}  // namespace vrx::datatable
