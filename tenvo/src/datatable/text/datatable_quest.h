// The quest table ("table/t_quest.tbl", holder 26): quest ranks, titles, texts, navigation texts
// and the voices of the quest report, read by the quest code and the quest commands.
#pragma once

#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

// Scenario-flag fields hold 0 for no flag.
struct QuestTitle {
  uint16_t id;
  uint16_t kindFlags;
  uint8_t padding4[4];
  const char* string8;   // the title
  const char* string16;  // the requester
  uint32_t rewardFlags;
  uint32_t padding28;
  const char* string32;  // the map whose quest board lists the quest
  uint8_t basePoints;    // bracer points
  uint8_t padding41[3];
  int32_t miraReward;
  uint16_t acceptFlag;  // set when the quest starts or is taken on the board
  uint16_t startFlag;   // once set, the refresh starts the quest
  uint16_t appearFlag;  // the quest appears while it is set
  uint16_t notStartedMiddleFlag;
  uint16_t notStartedShortFlag;
  uint16_t expireFlag;  // fails the quest while it is not started
  uint16_t middleFlag;
  uint16_t shortFlag;
  uint16_t withdrawFlag;  // fails the quest
  uint16_t padding66;
  int32_t importance;   // 1..3
  uint8_t boardMark;    // the board's mark cell, 0..3
  uint8_t padding73;
  uint16_t noteCategory;  // the notebook's tab
  uint8_t padding76[4];
  const char* string80;
  const char* string88;
  uint16_t linkedQuest;  // not 0: kept out of the report; reported once the linked quest is
};

// A text of a quest, several per quest in table order: step 0 is the description, the others the
// progress steps, each reached once its flag is set.
struct QuestText {
  uint16_t questId;
  uint16_t step;
  uint8_t padding4[4];
  const char* text;
  uint16_t reachFlag;
  uint8_t padding18[6];
  const char* picture;
};

// A bracer rank, in ascending order of threshold.
struct QuestRank {
  int32_t rankId;
  uint32_t padding4;
  const char* name;
  uint32_t threshold;
  uint16_t rewardItem;
  uint16_t alternateRewardItem;  // 0: none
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

// An objective text, in priority order: it holds while every flag of the first list is set and
// none of the second.
struct NaviText {
  uint64_t field0;
  const char* text;
  const char* alternateText;  // the map's wording; empty: the text
  const uint16_t* setFlags;
  uint32_t setFlagCount;
  uint32_t padding36;
  const uint16_t* clearFlags;
  uint32_t clearFlagCount;
  uint32_t padding52;
};

class QuestTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kRank, kChapterRank, kTitle, kText, kNaviText, kReportVoice, kSlotCount };
  QuestTable(void* image, uint64_t size);

  // The QuestText rows of a quest (its low 16 bits), in table order: their count, the first of a
  // step (null when none) and the n-th from 0 (null beyond the count).
  uint32_t CountQuestTexts(uint32_t quest) const;
  const QuestText* FindQuestText(uint32_t quest, uint32_t step) const;
  const QuestText* FindNthQuestText(uint32_t quest, uint32_t n) const;
};

}  // namespace tenvo::datatable
