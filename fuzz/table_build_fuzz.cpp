// The build of data tables from ".tbl" files: the directory and section checks of the table base
// and the builds of the table classes over them. The input is a class choice (byte 0: 0 the base over entry 0,
// 1 text, 2 name, 3 tips, 4 graphics presets, 5 monster settings) and the file; fuzz/make_seeds.cpp
// writes it so from fuzz/seeds/tables/. A file the build accepts must give rows, strings and
// arrays that lie inside the image, which the reads below touch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/datatable/datatable_text_table.h"
#include "core/vrx_memory.h"
#include "datatable/datatable_graphics_preset_table.h"
#include "datatable/datatable_monster_setting.h"
#include "datatable/datatable_name.h"
#include "datatable/datatable_tips.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

template <typename T>
std::unique_ptr<T> Build(const uint8_t* bytes, size_t size) {
  void* image = vrx::AllocateMemory(size);  // exactly the file, as the loader reads it
  Require(image != nullptr);
  std::memcpy(image, bytes, size);
  auto table = std::make_unique<T>(image, size);
  if (!table->Build("table/fuzz.tbl")) return nullptr;
  return table;
}

// The base's checks of directory entry 0 with rows of any size and no fields.
class AnyRows : public vrx::datatable::Table {
 public:
  using Table::Table;
  bool Build(const char* file) override {
    static constexpr vrx::datatable::SectionLayout kAny = {};
    return BuildSections(file, &kAny, 1, &slot);
  }
  uint32_t slot = vrx::datatable::kNoSection;
};

// Touches every byte of the checked section's rows.
uint32_t TouchRows(const AnyRows& table) {
  uint32_t sum = 0;
  if (table.GetRowCount(table.slot) == 0) return 0;
  const uint64_t bytes = uint64_t{table.GetRowCount(table.slot)} * table.GetRowSize(table.slot);
  const uint8_t* first = table.GetRow(table.slot, 0);
  for (uint64_t i = 0; i < bytes; ++i) sum += first[i];
  return sum;
}

size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t kind = data[0] % 6;
  const uint8_t* file = data + 1;
  const size_t fileSize = size - 1;
  volatile size_t sink = 0;
  switch (kind) {
    case 0:
      if (auto table = Build<AnyRows>(file, fileSize)) sink = sink + TouchRows(*table);
      break;
    case 1:
      if (auto table = Build<vrx::datatable::TextTable>(file, fileSize)) {
        const uint32_t section = table->GetSectionCount() > 0 ? 0 : vrx::datatable::kNoSection;
        for (uint32_t i = 0; i < table->GetRowCount(section); ++i) {
          const auto* row = reinterpret_cast<const vrx::datatable::TextTableData*>(table->GetRow(section, i));
          if (row->key != nullptr) Require(table->GetText(vrx::ComputeNameHash(row->key)) != nullptr);
          sink = sink + Length(row->key) + Length(row->text);
        }
        sink = sink + Length(table->GetText(0x80000000u));
      }
      break;
    case 2:
      if (auto table = Build<tenvo::datatable::NameTable>(file, fileSize)) {
        for (uint32_t i = 0; i < table->GetCount(); ++i) {
          const tenvo::datatable::NameTableData& row = table->GetRow(i);
          Require(table->FindData(row.id) != nullptr);
          sink = sink + Length(row.name) + Length(row.model) + Length(row.string24) + Length(row.string32) +
                 Length(row.statusName) + Length(row.altStatusName) + Length(row.string88) + Length(row.string96) +
                 Length(row.loadingImage);
        }
      }
      break;
    case 3:
      if (auto table = Build<tenvo::datatable::TipsTable>(file, fileSize)) {
        const uint32_t section = table->FindSection("TipsTableData");
        for (uint32_t i = 0; i < table->GetRowCount(section); ++i) {
          const auto* row = reinterpret_cast<const tenvo::datatable::TipsTableData*>(table->GetRow(section, i));
          Require(row->gameFlag >= tenvo::datatable::kFirstTipGameFlag &&
                  row->gameFlag <= tenvo::datatable::kLastTipGameFlag);
          for (uint32_t j = 0; row->exclusionFlags != nullptr && j < row->exclusionCount; ++j)
            sink = sink + row->exclusionFlags[j];
          sink = sink + Length(row->title) + Length(row->text);
        }
      }
      break;
    case 4:
      if (auto table = Build<tenvo::datatable::GraphicsPresetTable>(file, fileSize)) {
        int32_t id = 0;
        if (const tenvo::datatable::GraphicsPresetTableData* preset = table->GetDefaultPreset(&id)) {
          sink = sink + preset->settings[tenvo::datatable::GraphicsPresetTableData::kSettingCount - 1];
        }
      }
      break;
    default:
      if (auto table = Build<tenvo::datatable::MonsterSettingTable>(file, fileSize)) {
        table->Merge(*table);
        for (const uint8_t* row : table->GetParams()) sink = sink + Length(*reinterpret_cast<const char* const*>(row));
        for (const uint8_t* row : table->GetAreas())
          sink = sink + Length(*reinterpret_cast<const char* const*>(row + 8));
      }
      break;
  }
  return 0;
}
