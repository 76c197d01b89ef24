/*
 * Tells the shared section builder how the rows of five table files are laid out, and answers the
 * lookups that need more than a plain row read. The row structs are laid straight over the file
 * image, so struct offsets, the numbers in the field lists and the slot enums have to change
 * together. Build must run before the lookups, since it fills the slots they go through. The
 * chapter lookup also reads live scenario state, so its answer can change between calls; the other
 * lookups depend on the loaded table alone.
 */
#include "datatable/manager/datatable_progress.h"

#include <cstddef>
#include <cstring>

#include "core/script/script_value.h"
#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

// The field lists below repeat offsets as bare numbers, such as 72 for name and 24 for list. A
// member that shifts these fields stops compilation here instead of letting the builder rewrite
// the wrong bytes.
static_assert(offsetof(AchievementTableData, scenarioFlag) == 36 && offsetof(AchievementTableData, flags) == 64);
static_assert(offsetof(AchievementTableData, name) == 72 && offsetof(AchievementTableData, list) == 24);
static_assert(offsetof(AchievementTableData, maximum) == 16 && offsetof(AchievementTableData, listCount) == 32);
static_assert(offsetof(AchievementTableData, rewardItem) == 40 && offsetof(AchievementTableData, rewardAltItem) == 42);
static_assert(offsetof(AchievementTableData, rewardCount) == 44 && offsetof(AchievementTableData, rewardAltCount) == 48);
static_assert(offsetof(AchievementTableData, rewardItem2) == 52 && offsetof(AchievementTableData, rewardCount2) == 56);
static_assert(offsetof(PlayRecordData, info) == 32 && sizeof(PlayRecordData) == 40);
static_assert(offsetof(ChapterParam, flags) == 16 && offsetof(ChapterParam, string64) == 64);
static_assert(offsetof(TitleTableData, movie) == 40 && offsetof(TitleTableData, idleTime) == 48 && sizeof(TitleTableData) == 56);

constexpr Letter kAchievementLetters[] = {{'C', AchievementTableData::kFlagC},
                                          {'H', AchievementTableData::kFlagHidden},
                                          {'2', AchievementTableData::kFlagFlagAlwaysRequired}};
// Offset 24 is the id list. It is registered as a string to become a pointer, but its length comes
// from listCount, not from a terminator.
constexpr FieldLayout kAchievementFields[] = {StringField(72), StringField(80), StringField(24),
                                              FlagField(64, kAchievementLetters, 3), StringField(88)};
constexpr Letter kPlayRecordLetters[] = {{'H', PlayRecordData::kFlagH}};
constexpr FieldLayout kPlayRecordFields[] = {FlagField(8, kPlayRecordLetters, 1), StringField(16), StringField(24),
                                             StringField(32)};
// Entries follow the order of the Slot enum, whose values index them; swapping two would read rows
// through the wrong struct.
constexpr vrx::datatable::SectionLayout kAchievementSections[AchievementTable::kSlotCount] = {
    Section("AchievementTableData", sizeof(AchievementTableData), kAchievementFields),
    Section("AchievementCategoryData", sizeof(AchievementCategoryData), kStringAt8),
    Section("PlayRecordData", sizeof(PlayRecordData), kPlayRecordFields),
};

constexpr Letter kChapterLetters[] = {{'P', ChapterParam::kFlagP}};
constexpr FieldLayout kChapterFields[] = {StringField(24), StringField(32), StringField(40), StringField(48),
                                          StringField(64), StringField(80), FlagField(16, kChapterLetters, 1)};
constexpr vrx::datatable::SectionLayout kChapterSections[ChapterTable::kSlotCount] = {
    Section("ChapterParam", sizeof(ChapterParam), kChapterFields),
};

constexpr FieldLayout kTitleFields[] = {StringField(8), StringField(16), StringField(24), StringField(40)};
// The title table is one unnamed section: the directory's first entry.
constexpr vrx::datatable::SectionLayout kTitleSections[] = {Section(nullptr, sizeof(TitleTableData), kTitleFields)};

constexpr vrx::datatable::SectionLayout kConstantSections[ConstantValueTable::kSlotCount] = {
    RowsOf<ConstantValue>("ConstantValue"),
};

constexpr vrx::datatable::SectionLayout kUDSSections[UDSTable::kSlotCount] = {
    Section("UDSActivityData", sizeof(UDSActivityData), kStringAt8),
};

}  // namespace

AchievementTable::AchievementTable(void* image, uint64_t size)
    : SectionedTable(image, size, kAchievementSections, kSlotCount) {}

const AchievementTableData* AchievementTable::FindByWork(int32_t work) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kAchievement); ++i) {
    const auto& row = SlotRow<AchievementTableData>(kAchievement, i);
    if (row.work == work) return &row;
  }
  return nullptr;
}

bool AchievementTable::IsWorkShared(uint32_t index) const {
  const uint32_t count = GetSlotRowCount(kAchievement);
  if (index >= count) return false;
  const int32_t work = SlotRow<AchievementTableData>(kAchievement, index).work;
  // The row itself is counted too, so 1 means not shared: with works 5, 7, 5, index 0 finds 2
  // users and index 1 finds 1.
  uint32_t users = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (SlotRow<AchievementTableData>(kAchievement, i).work == work) ++users;
  }
  return users > 1;
}

uint32_t AchievementTable::GetListCount(const AchievementTableData& row) const {
  const uint8_t* image = GetImage();
  // The pointer must lie inside the image before the subtraction below, or the remaining room
  // would be meaningless.
  if (row.list == nullptr || row.list < image || row.list >= image + GetImageSize()) return 0;
  const uint64_t room = GetImageSize() - static_cast<uint64_t>(row.list - image);
  // The product is taken in 64 bits so that a huge count cannot wrap to a small one. With 10 bytes
  // left, a count of 5 passes and 6 yields 0.
  return uint64_t{row.listCount} * sizeof(uint16_t) <= room ? row.listCount : 0;
}

uint16_t AchievementTable::GetListEntry(const AchievementTableData& row, uint32_t i) {
  uint16_t id = 0;
  // Copied bytewise because the list has no guaranteed u16 alignment; the index is not checked
  // here.
  std::memcpy(&id, row.list + uint64_t{i} * sizeof(id), sizeof(id));
  return id;
}

ChapterTable::ChapterTable(void* image, uint64_t size) : SectionedTable(image, size, kChapterSections, kSlotCount) {}

const ChapterParam* ChapterTable::GetCurrentChapter() const {
  if (!scenario::IsAvailable()) return nullptr;
  const int32_t chapter = vrx::script::Value(scenario::GetGlobalWork(kChapterWork)).AsInt();
  // File order decides between rows of the same chapter, so a row with narrower flag conditions
  // must stand before a more general one.
  for (uint32_t i = 0; i < GetSlotRowCount(kChapter); ++i) {
    const auto& row = SlotRow<ChapterParam>(kChapter, i);
    if (row.chapter != chapter) continue;
    // An out-of-range number is logged by the flag read and reads as not set.
    if (!scenario::GetFlag(row.requiredFlag)) continue;
    // Zero skips this test, while requiredFlag has no such exception: a 0 there is still looked up
    // as flag 0.
    if (row.forbiddenFlag != 0 && scenario::GetFlag(row.forbiddenFlag)) continue;
    return &row;
  }
  return nullptr;
}

TitleTable::TitleTable(void* image, uint64_t size) : SectionedTable(image, size, kTitleSections, 1) {}

ConstantValueTable::ConstantValueTable(void* image, uint64_t size)
    : SectionedTable(image, size, kConstantSections, kSlotCount) {}

bool ConstantValueTable::Build(const char* file) {
  if (!SectionedTable::Build(file)) return false;
  for (uint32_t i = 0; i < GetSlotRowCount(kConstant); ++i) {
    const auto& row = SlotRow<ConstantValue>(kConstant, i);
    // The cast turns a negative id into a large number, so one comparison rejects both ends: -1
    // and 119 are left out, 118 is kept. The index points into the image rather than copying rows.
    if (static_cast<uint32_t>(row.id) < kIndexSize) index_[row.id] = &row;
  }
  return true;
}

bool ConstantValueTable::GetValuePair(uint32_t id, int32_t* first, int32_t* second) const {
  const ConstantValue* row = Find(id);
  if (row == nullptr) return false;
  *first = row->value;
  *second = row->value;
  // The row size tells whether a second value follows the struct: 12-byte rows supply it from byte
  // 8, while 8-byte rows keep the first value in both outputs.
  if (GetRowSize(GetSlot(kConstant)) >= sizeof(ConstantValue) + sizeof(int32_t)) {
    std::memcpy(second, reinterpret_cast<const uint8_t*>(row) + sizeof(ConstantValue), sizeof(int32_t));
  }
  return true;
}

UDSTable::UDSTable(void* image, uint64_t size) : SectionedTable(image, size, kUDSSections, kSlotCount) {}

}  // namespace tenvo::datatable
