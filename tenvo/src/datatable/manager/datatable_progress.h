// The progress tables: achievements with their counters and categories and the play records
// ("table/t_achievement.tbl", holder 41), chapters ("table/t_chapter.tbl", holder 40), the title
// screen entries ("table/t_title.tbl", holder 30), the numbered game constants
// ("table/t_constant_value.tbl", holder 23) and the activity entries ("table/t_uds.tbl", holder 49).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

struct AchievementTableData {
  static constexpr uint64_t kFlagC = 0x1;
  static constexpr uint64_t kFlagHidden = 0x2;
  // The scenario flag at 36 is required even while scenario flag 305 is set.
  static constexpr uint64_t kFlagFlagAlwaysRequired = 0x4;

  // The row's kind (its category); kTypeAll marks the all-achievements row.
  static constexpr uint8_t kTypeAll = 3;
  static constexpr uint32_t kItemRangeCount = 2;

  uint8_t type;
  uint8_t padding1[3];
  uint32_t saveIndex;  // the unlocked byte in the save data, 0 to 511
  int32_t work;        // the script global work that counts towards it
  int32_t threshold;   // the value the global work must reach
  int32_t maximum;     // the global work is kept at or below it
  uint32_t padding20;
  // A string field read as listCount u16 ids: characters, or for an item-range row (listCount
  // kItemRangeCount) its first and last item id. Read it through AchievementTable::GetListCount.
  const uint8_t* list;
  uint32_t listCount;
  uint16_t scenarioFlag;  // the flag that makes it count; 0: none
  uint8_t platformAchievement;  // the store achievement that unlocks with it; 0: none
  uint8_t padding39;
  // The reward: the item and count; the alternative (0: none) given instead once the item has
  // been collected; a second item and count given with the first reward only.
  uint16_t rewardItem;
  uint16_t rewardAltItem;
  int32_t rewardCount;
  int32_t rewardAltCount;
  uint16_t rewardItem2;
  uint16_t padding54;
  int32_t rewardCount2;
  uint32_t padding60;
  uint64_t flags;
  const char* name;
  const char* string80;
  const char* string88;
};
static_assert(sizeof(AchievementTableData) == 96);

struct AchievementCategoryData {
  uint8_t id;
  uint8_t padding1[7];
  const char* text;  // the category's name
};

struct PlayRecordData {
  static constexpr uint64_t kFlagH = 0x1;  // secret: its texts stay hidden until it is earned
  uint8_t grade;                           // the trophy's grade, its icon cell
  uint8_t padding1[7];
  uint64_t flags;
  const char* name;
  const char* description;
  const char* info;
};

class AchievementTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kAchievement, kCategory, kPlayRecord, kSlotCount };
  AchievementTable(void* image, uint64_t size);

  // The first achievement counted by global work `work`; null when none.
  const AchievementTableData* FindByWork(int32_t work) const;
  // True when another row counts the same global work as row `index`; false past the rows.
  bool IsWorkShared(uint32_t index) const;
  // The number of ids of the row's list, 0 when the list is absent or does not lie whole inside
  // the table file.
  uint32_t GetListCount(const AchievementTableData& row) const;
  // Id i (below GetListCount) of the row's list.
  static uint16_t GetListEntry(const AchievementTableData& row, uint32_t i);
};

struct ChapterParam {
  static constexpr uint64_t kFlagP = 0x1;
  int32_t chapter;
  uint32_t requiredFlag;   // must be set
  uint32_t forbiddenFlag;  // must not be set; 0: none
  uint32_t padding12;
  uint64_t flags;
  const char* string24;
  const char* string32;
  const char* string40;
  const char* string48;
  // The story event whose scene a chapter-interval save of this chapter names (its row of the
  // event table).
  int32_t eventId;
  uint8_t field60[4];
  const char* string64;
  uint8_t field72[8];
  const char* string80;
};
static_assert(sizeof(ChapterParam) == 88 && offsetof(ChapterParam, eventId) == 56);

class ChapterTable : public SectionedTable {
 public:
  // The global work that holds the current chapter number.
  static constexpr uint32_t kChapterWork = 12;
  enum Slot : uint32_t { kChapter, kSlotCount };
  ChapterTable(void* image, uint64_t size);

  // The first row of the chapter in global work 12 whose required flag is set and whose
  // forbidden flag is 0 or not set; null when none. Flag numbers of 0x8000 or more are logged:
  // such a required flag does not hold, such a forbidden flag does not forbid.
  const ChapterParam* GetCurrentChapter() const;
};

// A title variant: the title-progress key it belongs to (several rows may share one), the intro
// clip of the title layout, the picture, the music and its fade-in, and the attract movie (empty:
// none) with the idle seconds before it starts.
struct TitleTableData {
  uint16_t key;
  uint8_t reserved2[6];
  const char* string8;
  const char* introClip;
  const char* picture;
  int32_t musicId;
  float musicFade;
  const char* movie;
  float idleTime;
  uint8_t reserved52[4];
};


class TitleTable : public SectionedTable {
 public:
  TitleTable(void* image, uint64_t size);
};

struct ConstantValue {
  int32_t id;
  int32_t value;
};

class ConstantValueTable : public SectionedTable {
 public:
  static constexpr uint32_t kIndexSize = 119;
  enum Slot : uint32_t { kConstant, kSlotCount };
  ConstantValueTable(void* image, uint64_t size);

  // Builds the rows, then the index: entry i is the last row of id i (ids below kIndexSize).
  bool Build(const char* file) override;
  // The row of constant `id`; null when none or out of range.
  const ConstantValue* Find(uint32_t id) const { return id < kIndexSize ? index_[id] : nullptr; }
  // The value of constant `id`, else `fallback`.
  int32_t GetValue(uint32_t id, int32_t fallback) const {
    const ConstantValue* row = Find(id);
    return row != nullptr ? row->value : fallback;
  }
  // The two values of constant `id` (a row that holds one gives it twice); false without the row.
  bool GetValuePair(uint32_t id, int32_t* first, int32_t* second) const;

 private:
  const ConstantValue* index_[kIndexSize] = {};
};

struct UDSActivityData {
  uint8_t field0[8];
  const char* string8;
};

class UDSTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kActivity, kSlotCount };
  UDSTable(void* image, uint64_t size);
};

}  // namespace tenvo::datatable
