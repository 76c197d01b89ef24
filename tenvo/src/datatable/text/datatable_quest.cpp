/*
 * Gives the row layouts of the quest table's sections and searches the quest texts. The
 * constructor passes the section list to SectionedTable, and the three text methods then scan the
 * whole text slot, since one quest's rows need not be adjacent. CountQuestTexts bounds the n that
 * FindNthQuestText accepts, while FindQuestText goes by the step number stored in the row.
 */
#include "datatable/text/datatable_quest.h"

#include <cstddef>

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

static_assert(offsetof(QuestTitle, basePoints) == 40 && offsetof(QuestTitle, miraReward) == 44);
static_assert(offsetof(QuestTitle, appearFlag) == 52 && offsetof(QuestTitle, linkedQuest) == 96);
static_assert(offsetof(QuestTitle, withdrawFlag) == 64 && offsetof(QuestTitle, boardMark) == 72);
static_assert(offsetof(QuestTitle, kindFlags) == 2 && offsetof(QuestTitle, rewardFlags) == 24 &&
              offsetof(QuestTitle, acceptFlag) == 48 && offsetof(QuestTitle, startFlag) == 50 &&
              offsetof(QuestTitle, noteCategory) == 74);
static_assert(offsetof(QuestText, step) == 2 && offsetof(QuestText, text) == 8 &&
              offsetof(QuestText, reachFlag) == 16 && offsetof(QuestText, picture) == 24 && sizeof(QuestText) == 32);
static_assert(offsetof(QuestRank, threshold) == 16 && sizeof(QuestRank) == 24);
static_assert(offsetof(QuestReportVoice, lists) == 8 && sizeof(QuestReportVoice) == 88);
static_assert(offsetof(NaviText, setFlags) == 24 && offsetof(NaviText, clearFlags) == 40 && sizeof(NaviText) == 56);

constexpr FieldLayout kTitle[] = {StringField(8), StringField(16), StringField(32), StringField(80), StringField(88)};
constexpr FieldLayout kText[] = {StringField(8), StringField(24)};
constexpr FieldLayout kNavi[] = {StringField(8), StringField(16), ArrayField(24, 32, sizeof(uint16_t)),
                                  ArrayField(40, 48, sizeof(uint16_t))};
// Each list takes 16 bytes from offset 8, with its count 8 bytes after its pointer. The value
// FixedVoice() reads at 52 lies between list 2's count and list 3's pointer, so no entry covers
// it.
constexpr FieldLayout kVoices[] = {ArrayField(8, 16, sizeof(uint32_t)), ArrayField(24, 32, sizeof(uint32_t)),
                                   ArrayField(40, 48, sizeof(uint32_t)), ArrayField(56, 64, sizeof(uint32_t)),
                                   ArrayField(72, 80, sizeof(uint32_t))};
// Entries follow the order of QuestTable::Slot. QuestTitle and QuestReportVoice are given the end
// of their last used field, 96 + 2 = 98 and 80 + 4 = 84, because sizeof adds tail padding and
// yields 104 and 88.
constexpr vrx::datatable::SectionLayout kQuestSections[QuestTable::kSlotCount] = {
    Section("QuestRank", sizeof(QuestRank), kStringAt8),
    Section("QuestChapterRank", 0),
    Section("QuestTitle", offsetof(QuestTitle, linkedQuest) + sizeof(uint16_t), kTitle),
    Section("QuestText", sizeof(QuestText), kText),
    Section("NaviText", sizeof(NaviText), kNavi),
    Section("QuestReportVoice", 84, kVoices),
};

}  // namespace

QuestTable::QuestTable(void* image, uint64_t size) : SectionedTable(image, size, kQuestSections, kSlotCount) {}

// Inside the members kText is the slot enumerator, which hides the field list of the same name
// above. The description, step 0, is counted too.
uint32_t QuestTable::CountQuestTexts(uint32_t quest) const {
  uint32_t count = 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kText); ++i) count += SlotRow<QuestText>(kText, i).questId == (quest & 0xFFFFu) ? 1 : 0;
  return count;
}

const QuestText* QuestTable::FindQuestText(uint32_t quest, uint32_t step) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kText); ++i) {
    const QuestText& row = SlotRow<QuestText>(kText, i);
    if (row.questId == (quest & 0xFFFFu) && row.step == (step & 0xFFFFu)) return &row;
  }
  return nullptr;
}

const QuestText* QuestTable::FindNthQuestText(uint32_t quest, uint32_t n) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kText); ++i) {
    const QuestText& row = SlotRow<QuestText>(kText, i);
    if (row.questId != (quest & 0xFFFFu)) continue;
    // n drops only on rows of this quest: with rows of quests 5, 7, 5 and n = 1, quest 5 gets the
    // third row.
    if (n == 0) return &row;
    --n;
  }
  return nullptr;
}

}  // namespace tenvo::datatable
