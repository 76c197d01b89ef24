// The quest table ("table/t_quest.tbl", holder 26): quest ranks, titles, texts, navigation texts
// and the voices of the quest report, read by the quest code and the quest commands.
#pragma once

#include <cstdint>

#include "datatable/datatable_sectioned.h"

namespace tenvo::datatable {

struct QuestTitle {
  uint16_t id;
  uint8_t padding2[6];
  const char* string8;
  const char* string16;
  uint64_t field24;
  const char* string32;
  uint8_t basePoints;
  uint8_t padding41[3];
  int32_t miraReward;
  uint16_t startFlag;
  uint16_t padding50;
  uint16_t enablingFlag;
  uint8_t padding54[26];
  const char* string80;
  const char* string88;
  uint16_t notInReport;  // not 0: kept out of the report
};

// Five lists of u32 voice ids, each an array with its count 8 bytes after it.
struct QuestVoiceList {
  const uint32_t* ids;
  uint32_t count;
  uint32_t padding12;
};

struct QuestReportVoice {
  static constexpr uint32_t kListCount = 5;
  uint16_t voiceSet;
  uint8_t padding2[6];
  QuestVoiceList lists[kListCount];  // the i32 at 52 (after list 2's count) is FixedVoice()
  int32_t FixedVoice() const { return static_cast<int32_t>(lists[2].padding12); }
};

class QuestTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kRank, kChapterRank, kTitle, kText, kNaviText, kReportVoice, kSlotCount };
  QuestTable(void* image, uint64_t size);
};

}  // namespace tenvo::datatable
