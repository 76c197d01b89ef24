/*
 * Keeps achievement progress in global script works and turns it into unlocks in the save data and
 * reports to the platform. Game events arrive through the save-data hooks or direct calls to
 * UpdateWork, which runs the callback registered for that work, clamps the result to the table's
 * maximum and then checks the achievement rows. Most callbacks recount from tables and save
 * records instead of adding up, so repeating one does no harm; IncrementWork is the exception and
 * needs exactly one call per event. Initialize has to run before the first UpdateWork, since it
 * fills the callback table.
 */
#include "achievement/achievement_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "battlestatus/battlestatus_record.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/trophy/trophy_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_quest.h"
#include "quest/quest_record.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::achievement {
namespace {

using datatable::AchievementTable;
using datatable::AchievementTableData;
using vrx::script::Value;

constexpr uint32_t kMaxRows = 512;
// The scenario flag of the arts row k is this plus k.
constexpr uint32_t kFirstArtsFlag = 8200;
constexpr int32_t kGlobalWorks = 256;
constexpr char kMessageGlobalWorkOutside[] = "グローバルワーク範囲外アクセス";
// The books' title rows hold the book's item id as a u16 here.
constexpr uint32_t kBookItemOffset = 16;

// The order matters: Initialize passes the names on by position and marks entry 0 as the special
// one, while CheckUnlocks takes a platform number of 0 in a table row to mean that there is
// nothing to report.
constexpr const char* kPlatformNames[kPlatformAchievementCount] = {
    "TROPHY_PLATINUM",
    "TROPHY_SEMI_BRACER_1ST",
    "TROPHY_ACHIEVE_COMP",
    "TROPHY_SEMI_BRACER_LV_MAX",
    "TROPHY_QUEST_COMP",
    "TROPHY_MONS_NOTE_COMP",
    "TROPHY_COOK_SUCCESS_COMP",
    "TROPHY_COOK_STRANGE_COMP",
    "TROPHY_BOOK_NOTE_COMP",
    "TROPHY_TBOX_COUNT",
    "TROPHY_SUPPORT_LV",
    "TROPHY_MONEY",
    "TROPHY_WEAPON_CUSTOM_COUNT",
    "TROPHY_ARMOR_CUSTOM_COUNT",
    "TROPHY_ACCESSORY_CUSTOM_COUNT",
    "TROPHY_QUARTZ_CUSTOM_COUNT",
    "TROPHY_QUARTZ_COMP",
    "TROPHY_ARTS_COMP",
    "TROPHY_ORBMENT_SLOT_COMP",
    "TROPHY_GET_STRONG_WEAPON",
    "TROPHY_CHASE_COUNT",
    "TROPHY_CHAIN_COUNT",
    "TROPHY_BURST_COUNT",
    "TROPHY_SCRAFT_COUNT",
    "TROPHY_ARTS_USE_COUNT",
    "TROPHY_ADVANTAGE_ATTACK_COUNT",
    "TROPHY_ONE_ATTACK_KILL_COUNT",
    "TROPHY_OVERDRIVE_COUNT",
    "TROPHY_TAC_BONUS_COUNT",
    "TROPHY_COMBI_ATTACK_COUNT",
    "TROPHY_FBATTLE_KILL_COUNT",
    "TROPHY_SPOM_KILL_COUNT",
    "TROPHY_KILL_COUNT_1",
    "TROPHY_KILL_COUNT_2",
    "TROPHY_NIGHTMARE",
    "TROPHY_KILL_BELQUA",
    "TROPHY_KILL_GOSWINDAR_LV100",
    "TROPHY_SCENARIO_BEGIN",
    "TROPHY_SCENARIO_0",
    "TROPHY_SCENARIO_1",
    "TROPHY_SCENARIO_2",
    "TROPHY_SCENARIO_3",
    "TROPHY_SCENARIO_4",
};

const datatable::Manager* Tables() { return datatable::Manager::GetInstance(); }

const AchievementTable* Achievements() {
  const datatable::Manager* tables = Tables();
  return tables != nullptr ? tables->GetAchievementTable() : nullptr;
}

savedata::Manager* Save() { return savedata::Manager::GetInstance(); }

bool IsWork(int32_t work) { return work >= kFirstWork && work <= kLastWork; }

// The item's record flags have the bit; false without save data (bad ids are logged by it).
bool ItemHasFlag(uint32_t id, uint8_t bit) {
  savedata::Manager* save = Save();
  const savedata::ItemRecord* record = save != nullptr ? save->GetItemRecord(id) : nullptr;
  return record != nullptr && (record->flags & bit) != 0;
}

// The number of opened orbment slots of the character's roster record; -1 without a record.
int32_t OpenedSlots(uint32_t chrId) {
  savedata::Manager* save = Save();
  const battle::Status* record = save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
  if (record == nullptr) return -1;
  // Any non-zero level counts as an opened slot, whatever its height, so levels 1, 0, 3 give 2.
  return static_cast<int32_t>(std::count_if(std::begin(record->slotLevel), std::end(record->slotLevel),
                                            [](uint32_t state) { return state != 0; }));
}

// The ids of the row of `work` as a list; count 0 without a row or a list.
struct RowList {
  // At dereferences row without a test, so callers have to look at count or row first. A count
  // above 0 implies that row is set, which is why most callbacks test count alone.
  const AchievementTableData* row = nullptr;
  uint32_t count = 0;
  uint16_t At(uint32_t i) const { return AchievementTable::GetListEntry(*row, i); }
  bool Contains(int32_t id) const {
    for (uint32_t i = 0; i < count; ++i) {
      if (At(i) == id) return true;
    }
    return false;
  }
};

RowList ListOfWork(int32_t work) {
  const AchievementTable* table = Achievements();
  RowList list;
  list.row = table != nullptr ? table->FindByWork(work) : nullptr;
  if (list.row != nullptr) list.count = table->GetListCount(*list.row);
  return list;
}

// The work a table row names; a row outside the global works is told and reads work 0.
int32_t ReadRowWork(int32_t work) {
  if (work >= 0 && work < kGlobalWorks) return ReadWork(work);
  VRX_LOG(3, kMessageGlobalWorkOutside);
  return ReadWork(0);
}

// ---- Update callbacks ----

bool CountDoneQuests(Manager* self, int32_t work, int32_t) {
  const datatable::Manager* tables = Tables();
  const datatable::QuestTable* quests = tables != nullptr ? tables->GetQuestTable() : nullptr;
  const quest::QuestBook* book = self->links.questBook != nullptr ? self->links.questBook() : nullptr;
  // Leaving without a write keeps the last count. The true result still lets UpdateWork check the
  // rows against that old value and report them.
  if (quests == nullptr || book == nullptr) return true;
  int32_t done = 0;
  for (uint32_t i = 0; i < quests->GetSlotRowCount(datatable::QuestTable::kTitle); ++i) {
    const quest::QuestRecord* record =
        book->Find(quests->SlotRow<datatable::QuestTitle>(datatable::QuestTable::kTitle, i).id);
    if (record != nullptr && record->doneOnce != 0) ++done;
  }
  WriteWork(work, done);
  return true;
}

// The notebook: registered entries of the monster rows not kept out of the count.
bool CountMonsterNotes(Manager*, int32_t work, int32_t) {
  const datatable::Manager* tables = Tables();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (notes == nullptr || save == nullptr) return true;
  constexpr uint32_t kExcluded = 0x1;
  int32_t noted = 0;
  for (uint32_t i = 0; i < notes->GetSlotRowCount(datatable::NoteMenuTable::kMonsRecord); ++i) {
    const auto& row = notes->SlotRow<datatable::NoteMonsRecordData>(datatable::NoteMenuTable::kMonsRecord, i);
    // The index comes from table data, so it is checked against the size of monsterNotes before
    // the array is read.
    if ((row.flags & kExcluded) != 0 || row.notebookIndex >= savedata::kMonsterNoteCount) continue;
    if ((save->monsterNotes[row.notebookIndex].flags & savedata::MonsterNoteEntry::kRegistered) != 0) ++noted;
  }
  WriteWork(work, noted);
  return true;
}

// Cooking: the dishes named by field `word` (1 the dish, 2 the second item) of the cooking rows of
// kinds 1..lastKind that were cooked for the first time.
bool CountCookedDishes(int32_t work, int32_t key, uint32_t word, uint8_t lastKind) {
  const datatable::Manager* tables = Tables();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  if (notes == nullptr) return false;
  int32_t cooked = 0;
  bool concerned = false;
  for (uint32_t i = 0; i < notes->GetCookItemCount(); ++i) {
    const datatable::NoteCookItem& row = notes->GetCookItem(i);
    if (row.category < 1 || row.category > lastKind) continue;
    const int32_t item = word == 1 ? row.dishItemId : row.failureItemId;
    // Whether the key belongs to this work is decided apart from the count: the total covers every
    // matching row, while the result only tells UpdateWork if this item may trigger a platform
    // report.
    if (item == key) concerned = true;
    if (ItemHasFlag(static_cast<uint32_t>(item), savedata::kItemFlagFirstCooked)) ++cooked;
  }
  WriteWork(work, cooked);
  return concerned;
}

bool CountCookedDishesFirst(Manager*, int32_t work, int32_t key) { return CountCookedDishes(work, key, 1, 3); }
bool CountCookedDishesSecond(Manager*, int32_t work, int32_t key) { return CountCookedDishes(work, key, 2, 2); }

bool CountItemRange(Manager*, int32_t work, int32_t) {
  const RowList list = ListOfWork(work);
  // The list is a first and a last id, both included: 100 and 103 cover four items. A first id
  // above the last runs no loop and writes 0.
  if (list.row == nullptr || list.count != AchievementTableData::kItemRangeCount) return false;
  // Ids past the item records have none to count.
  const uint32_t last = std::min<uint32_t>(list.At(1), savedata::kItemRecordCount - 1);
  int32_t obtained = 0;
  for (uint32_t id = list.At(0); id <= last; ++id) {
    if (ItemHasFlag(id, savedata::kItemFlagObtained)) ++obtained;
  }
  WriteWork(work, obtained);
  return true;
}

bool CountBooks(Manager*, int32_t work, int32_t key) {
  const datatable::Manager* tables = Tables();
  const datatable::BooksTable* books = tables != nullptr ? tables->GetBooksTable() : nullptr;
  if (books == nullptr) return false;
  const uint32_t section = books->GetSlot(datatable::BooksTable::kTitle);
  // The row size is the same for the whole section, so one test here keeps the two-byte read at
  // offset 16 inside every row; rows need at least 18 bytes.
  if (books->GetRowSize(section) < kBookItemOffset + sizeof(uint16_t)) return false;
  int32_t obtained = 0;
  bool concerned = false;
  for (uint32_t i = 0; i < books->GetRowCount(section); ++i) {
    uint16_t item = 0;
    // Rows are raw bytes with no promised alignment, so the id is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&item, books->GetRow(section, i) + kBookItemOffset, sizeof(item));
    if (item == key) concerned = true;
    if (ItemHasFlag(item, savedata::kItemFlagObtained)) ++obtained;
  }
  WriteWork(work, obtained);
  return concerned;
}

bool CountTreasureBoxes(Manager*, int32_t work, int32_t) {
  const datatable::Manager* tables = Tables();
  const datatable::TBoxTable* boxes = tables != nullptr ? tables->GetTBoxTable() : nullptr;
  if (boxes == nullptr) return true;
  // A box counts by its computed opened flag; rows past the computed ones have none.
  int32_t opened = 0;
  for (uint32_t i = 0; i < std::min(boxes->GetCount(), datatable::kTBoxComputedRows); ++i) {
    const datatable::TBoxParam& row = boxes->GetParam(i);
    // A row is left out when the top bit of letters is set, or when flagA and flagB are both
    // non-zero; one of the two flags alone does not exclude it.
    if (static_cast<int32_t>(row.letters) < 0 || (row.flagA != 0 && row.flagB != 0)) continue;
    if (scenario::GetFlag(datatable::kTBoxFlagC + i)) ++opened;
  }
  WriteWork(work, opened);
  return true;
}

bool IncrementWork(Manager*, int32_t work, int32_t) {
  // No upper bound is applied here; UpdateWork clamps the work right after the callback returns.
  WriteWork(work, ReadWork(work) + 1);
  return true;
}

bool CountQuartz(Manager* self, int32_t work, int32_t key) {
  const datatable::Manager* tables = Tables();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  if (orbments == nullptr) return false;
  int32_t collected = 0;
  bool concerned = false;
  for (uint32_t i = 0; i < orbments->GetSlotRowCount(datatable::OrbmentTable::kQuartz); ++i) {
    const uint16_t item = orbments->SlotRow<datatable::QuartzParam>(datatable::OrbmentTable::kQuartz, i).itemId;
    if (item == key) concerned = true;
    // Either condition is enough: a quartz held or equipped now counts even without the obtained
    // bit, and one with the bit counts even when no copy is left.
    if (self->HasCollectedItem(item) || ItemHasFlag(item, savedata::kItemFlagObtained)) ++collected;
  }
  WriteWork(work, collected);
  return concerned;
}

bool CountCharaSlots(Manager*, int32_t work, int32_t key) {
  const RowList list = ListOfWork(work);
  // Only the first id of the list is used. A key for another character leaves the work untouched,
  // so calling this for the wrong character changes no count.
  if (list.count == 0 || list.At(0) != key) return false;
  const int32_t opened = OpenedSlots(list.At(0));
  // A character without a roster record gives -1, and the work then keeps its earlier value
  // instead of falling to 0.
  if (opened >= 0) WriteWork(work, opened);
  return true;
}

bool CountCompleteOrbments(Manager*, int32_t work, int32_t key) {
  const RowList list = ListOfWork(work);
  const datatable::Manager* tables = Tables();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  if (list.count == 0 || orbments == nullptr) return false;
  const uint32_t slotRows = orbments->GetSlotRowCount(datatable::OrbmentTable::kSlots);
  int32_t complete = 0;
  for (uint32_t i = 0; i < list.count; ++i) {
    const uint16_t chrId = list.At(i);
    int32_t needed = 0;
    for (uint32_t row = 0; row < slotRows; ++row) {
      if (orbments->SlotRow<datatable::OrbmentSlotParam>(datatable::OrbmentTable::kSlots, row).chrId == chrId) ++needed;
    }
    const int32_t opened = OpenedSlots(chrId);
    // The test for -1 is needed because a character without slot rows has needed at 0. With a
    // record such a character counts as complete, without one it does not. With 8 rows, 7 opened
    // slots are not enough.
    if (opened >= 0 && opened >= needed) ++complete;
  }
  WriteWork(work, complete);
  return list.Contains(key);
}

// Support: the lowest support level among the row's characters that have a roster record.
bool LowestSupportLevel(Manager*, int32_t work, int32_t key) {
  const RowList list = ListOfWork(work);
  savedata::Manager* save = Save();
  if (list.count == 0 || save == nullptr) return false;
  int32_t lowest = -1;
  for (uint32_t i = 0; i < list.count; ++i) {
    const battle::Status* record = save->FindCharaRecord(list.At(i));
    if (record == nullptr) continue;
    const int32_t level = battle::Status::GetSupportLevel(list.At(i), record->supportPoints);
    // The -1 start value stands for no level seen yet, so the first record is taken as it is.
    // Levels 3, no record and 2 give 2.
    if (lowest < 0 || level < lowest) lowest = level;
  }
  // When none of the listed characters has a record the work is left alone, so -1 is never
  // written.
  if (lowest >= 0) WriteWork(work, lowest);
  return list.Contains(key);
}

// Arts: each art of the orbment table that a listed character has learned marks its scenario
// flag for good; the work is the most such flags ever set.
bool CountLearnedArts(Manager*, int32_t work, int32_t key) {
  const RowList list = ListOfWork(work);
  const datatable::Manager* tables = Tables();
  const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  savedata::Manager* save = Save();
  if (list.count == 0 || orbments == nullptr || save == nullptr) return false;
  const uint32_t rows = orbments->GetSlotRowCount(datatable::OrbmentTable::kArts);
  int32_t learned = 0;
  for (uint32_t k = 0; k < rows; ++k) {
    const int32_t art = orbments->SlotRow<datatable::ArtsParam>(datatable::OrbmentTable::kArts, k).skillId;
    const uint32_t flag = kFirstArtsFlag + k;
    // A flag that is already set skips the search through the characters, so an art stays counted
    // even if nobody has it any more. An id outside 1 to 65535 is not looked up, and its row
    // counts only by a flag set earlier.
    if (!scenario::GetFlag(flag) && art > 0 && art <= 0xFFFF) {
      for (uint32_t i = 0; i < list.count; ++i) {
        const battle::Status* record = save->FindCharaRecord(list.At(i));
        if (record != nullptr && std::find(std::begin(record->arts), std::end(record->arts), art) != std::end(record->arts)) {
          scenario::SetFlag(flag);
          break;
        }
      }
    }
    if (scenario::GetFlag(flag)) ++learned;
  }
  WriteWork(work, std::max(ReadWork(work), learned));
  return list.Contains(key);
}

// ---- Save-data link ----

void OnItemAdded(uint32_t id) {
  Manager* self = Manager::GetInstance();
  const datatable::Manager* tables = Tables();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  const datatable::ItemTableData* row = items != nullptr ? items->FindItem(id) : nullptr;
  if (self == nullptr || row == nullptr) return;
  constexpr uint8_t kSubkindCollection = 13;
  constexpr uint8_t kKindQuartz = 18;
  // Works 54 and 55 count id ranges and 56 counts books, and the item may belong to any of them,
  // so all three are recounted. The quartz test further down is separate and does not depend on
  // this one.
  if (row->subCategory == kSubkindCollection) {
    for (int32_t work : {54, 55, 56}) self->UpdateWork(work, static_cast<int32_t>(id));
  }
  if (row->category == kKindQuartz) self->UpdateWork(64, static_cast<int32_t>(id));
}

void OnMiraAdded(int32_t n) {
  Manager* self = Manager::GetInstance();
  if (self == nullptr) return;
  // The amount added on top of the recorded most, at most the mira limit.
  uint32_t most = static_cast<uint32_t>(n) + static_cast<uint32_t>(ReadWork(kWorkMostMira));
  // The sum is formed unsigned, so two non-negative amounts cannot overflow it; it is cut to the
  // limit before it goes back to a signed value.
  if (most > savedata::kMiraLimit) most = savedata::kMiraLimit;
  self->SetWorkMax(kWorkMostMira, static_cast<int32_t>(most));
}

}  // namespace

int32_t ReadWork(int32_t work) {
  // A script may have left an integer or a float in the work. A float loses its fraction, so 3.9
  // reads as 3, and any other kind of value reads as 0.
  const Value value(scenario::GetGlobalWork(static_cast<uint32_t>(work)));
  if (value.IsInt()) return value.GetInt();
  if (value.IsFloat()) return static_cast<int32_t>(value.GetFloat());
  return 0;
}

void WriteWork(int32_t work, int32_t value) {
  // The value is stored as an integer, so a work that held a float changes its kind with the first
  // write from here.
  scenario::SetGlobalWork(static_cast<uint32_t>(work), Value::FromInt(value).GetWord());
}

void Manager::Initialize() {
  // The index is not checked here, so each work set below has to lie between kFirstWork and
  // kLastWork. A work in that range without an entry makes UpdateWork log and return.
  auto set = [this](int32_t work, UpdateCallback callback) { callbacks_[work - kFirstWork] = callback; };
  set(50, CountDoneQuests);
  set(51, CountMonsterNotes);
  set(52, CountCookedDishesFirst);
  set(53, CountCookedDishesSecond);
  set(54, CountItemRange);
  set(55, CountItemRange);
  set(56, CountBooks);
  set(57, CountTreasureBoxes);
  for (int32_t work : {60, 61, 62, 63, 75, 76, 77, 78, 79, 80, 81, 83, 85, 86, 87, 88, 89, 90, 91}) {
    set(work, IncrementWork);
  }
  set(64, CountQuartz);
  // These eight works share one callback; each finds its own character through the list in its
  // table row, so the table decides who belongs to which work.
  for (int32_t work = 66; work <= 73; ++work) set(work, CountCharaSlots);
  set(74, CountCompleteOrbments);
  set(58, LowestSupportLevel);
  set(65, CountLearnedArts);

  vrx::trophy::Manager* trophies = vrx::trophy::Manager::GetInstance();
  // The callbacks are already in place at this point, so without a trophy manager progress is
  // still counted and unlocked in the save data.
  if (trophies == nullptr || trophies->GetImpl() == nullptr) return;
  vrx::trophy::AchievementRecord records[kPlatformAchievementCount];
  for (uint32_t i = 0; i < kPlatformAchievementCount; ++i) records[i] = {kPlatformNames[i], i == 0};
  trophies->GetImpl()->SetAchievementList(records, kPlatformAchievementCount);
}

void Manager::ConnectSaveData(savedata::Manager& save) {
  // The hooks hold no object; they fetch the manager instance on each call and do nothing when
  // there is none.
  save.achievementLink.itemAdded = OnItemAdded;
  save.achievementLink.miraAdded = OnMiraAdded;
  save.achievementLink.monsterNoted = [] {
    if (Manager* self = Manager::GetInstance()) self->UpdateWork(51, 0);
  };
  // Works 52 and 53 recount the dishes made from the first-cooked bits.
  save.achievementLink.firstCooked = [](uint32_t id) {
    if (Manager* self = Manager::GetInstance()) {
      // The dish may belong to either work, so both are recounted. The one whose rows do not name
      // the id returns false, which holds back its platform report.
      self->UpdateWork(52, static_cast<int32_t>(id));
      self->UpdateWork(53, static_cast<int32_t>(id));
    }
  };
}

// The second argument is handed to the callback unchanged as its key. It is an item id when it
// comes from the item and cooking hooks, a character id for works such as 66 to 74, and callbacks
// like IncrementWork ignore it.
void Manager::UpdateWork(int32_t work, int32_t chrId) {
  if (!IsWork(work)) {
    VRX_LOG(3, kMessageBadWork);
    return;
  }
  const UpdateCallback callback = callbacks_[work - kFirstWork];
  if (callback == nullptr) {
    VRX_LOG(3, kMessageNoUpdate);
    return;
  }
  const bool concerned = callback(this, work, chrId);
  // The clamp comes before the check because CheckUnlocks reads the work again and should see the
  // limited value.
  ClampWork(work);
  // An update that did not concern the key can still unlock rows in the save data; only the
  // platform reports for those rows are held back.
  CheckUnlocks(work, concerned ? 0 : kCheckNoPlatformReport);
}

void Manager::SetWorkMax(int32_t work, int32_t value) {
  if (!IsWork(work)) {
    VRX_LOG(3, kMessageBadWork);
    return;
  }
  // A lower or equal value leaves the work as it is, but the clamp and the check still run, so a
  // row reached earlier gets another chance to unlock.
  if (value > ReadWork(work)) WriteWork(work, value);
  ClampWork(work);
  CheckUnlocks(work, 0);
}

void Manager::ClampWork(int32_t work) {
  const AchievementTable* table = Achievements();
  const AchievementTableData* row = table != nullptr ? table->FindByWork(work) : nullptr;
  // Only the upper end is limited: with a maximum of 100 a work at 101 goes back to 100. A work
  // without a table row is not limited at all.
  if (row != nullptr && row->maximum < ReadWork(work)) WriteWork(work, row->maximum);
}

void Manager::CheckUnlocks(int32_t work, uint32_t mode) {
  // While this flag is clear the works go on counting but nothing unlocks. Rows reached in the
  // meantime are picked up by a later check of their work.
  if (!scenario::GetFlag(kFlagUnlocksEnabled)) return;
  const AchievementTable* table = Achievements();
  savedata::Manager* save = Save();
  if (table == nullptr || save == nullptr) return;
  const bool report = platformReport_ && (mode & kCheckNoPlatformReport) == 0;
  const bool carriedOver = scenario::GetFlag(kFlagCarriedOver);
  const uint32_t count = std::min(table->GetSlotRowCount(AchievementTable::kAchievement), kMaxRows);
  // A table without rows has nothing to complete.
  bool complete = count > 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = table->SlotRow<AchievementTableData>(AchievementTable::kAchievement, i);
    // A row waits for its scenario flag unless the data was carried over, and even then if the row
    // insists on the flag. IsRowVisible applies the same rule, so the two have to change together.
    const bool gated = row.scenarioFlag != 0 &&
                       ((row.flags & AchievementTableData::kFlagFlagAlwaysRequired) != 0 || !carriedOver);
    const bool reached = (!gated || scenario::GetFlag(row.scenarioFlag)) && ReadRowWork(row.work) >= row.threshold;
    if (reached) {
      // A reached row of another work is left for its own check.
      if ((mode & kCheckAllRows) == 0 && row.work != work) continue;
      // The report comes before the test for an earlier unlock, so a row that was unlocked while
      // reports were held back still reaches the platform at a later check. This also means the
      // same number can be reported repeatedly.
      if (report && row.platformAchievement != 0) ReportPlatform(row.platformAchievement);
      if (save->IsAchievementUnlocked(row.saveIndex)) continue;
      save->SetAchievementUnlocked(row.saveIndex);
      VRX_LOG(0, kMessageUnlocked, row.name != nullptr ? row.name : "");
      continue;
    }
    // A row stands in the way of completion only if it is not reached now, was not unlocked
    // earlier and does not carry kFlagC. An earlier unlock therefore still counts after the work
    // has dropped.
    if ((row.flags & AchievementTableData::kFlagC) == 0 && !save->IsAchievementUnlocked(row.saveIndex)) {
      complete = false;
    }
  }
  // Completion has its own test of mode and does not use report, so a change to one condition does
  // not carry over to the other.
  if (complete && platformReport_ && (mode & 6u) != kCheckNoPlatformReport) ReportPlatform(kPlatformCompletion);
}

bool Manager::IsRowVisible(const AchievementTableData& row) const {
  // The hidden flag wins over everything else, including a scenario flag that is set.
  if ((row.flags & AchievementTableData::kFlagHidden) != 0) return false;
  if (row.scenarioFlag == 0) return true;
  if (scenario::GetFlag(kFlagCarriedOver) && (row.flags & AchievementTableData::kFlagFlagAlwaysRequired) == 0) {
    return true;
  }
  return scenario::GetFlag(row.scenarioFlag);
}

bool Manager::HasCollectedItem(uint32_t itemId) const {
  const datatable::Manager* tables = Tables();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  savedata::Manager* save = Save();
  if (items == nullptr || save == nullptr || items->FindItem(itemId) == nullptr) return false;
  // The sum is 64 bits wide so that adding the equipped copies to the held ones cannot wrap round
  // to 0. The party link is optional; without it only the held copies count.
  uint64_t copies = save->GetItemCount(itemId);
  if (links.countEquippedInParty != nullptr) copies += links.countEquippedInParty(itemId);
  return copies != 0;
}

void Manager::ReportPlatform(uint32_t number) const {
  // The application and the trophy manager are told independently, so the application still hears
  // of the unlock when there is no trophy manager.
  if (vrx::Application* application = vrx::Application::GetInstance()) application->OnTrophyUnlocked(number);
  vrx::trophy::Manager* trophies = vrx::trophy::Manager::GetInstance();
  if (trophies != nullptr && trophies->GetImpl() != nullptr) trophies->GetImpl()->Unlock(number);
}

}  // namespace tenvo::achievement
