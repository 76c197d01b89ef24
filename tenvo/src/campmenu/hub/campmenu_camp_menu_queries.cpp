// What the camp pages ask about the party, the portraits and the achievement rewards.
#include <cstring>

#include "achievement/achievement_manager.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"

namespace tenvo::campmenu {
namespace {

// Stands for whatever party the field has current; indices 0 to 3 name a fixed list, and
// FindPartyList answers null for all other values.
constexpr int32_t kCurrentPartyList = -1;
constexpr int32_t kPartyListCount = 4;
// Any one of these flags keeps a member from counting as active, whatever the position in the
// list.
constexpr uint32_t kInactiveMemberFlags = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kReserve;
constexpr uint8_t kAchievementUnlocked = 0x1;
constexpr uint8_t kAchievementCollected = 0x2;

// Null and the empty string compare as equal, so a missing name or model matches an empty table
// cell.
bool SameText(const char* a, const char* b) { return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

// The achievement byte of a save index; false (logged) for an index outside the save data.
bool ReadAchievementByte(const savedata::Manager& save, uint32_t index, uint8_t* out) {
  // The bound check comes before the array read; on failure *out keeps its old value, so callers
  // must test the result first.
  if (index >= savedata::kAchievementCount) {
    VRX_LOG(3, savedata::kMessageBadAchievementIndex);
    return false;
  }
  *out = save.achievements[index];
  return true;
}

}  // namespace

const fieldmap::Party* FindPartyList(int32_t index) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  if (index == kCurrentPartyList) return field->GetCurrentParty();
  return index >= 0 && index < kPartyListCount ? &field->parties[index] : nullptr;
}

// Active means found in the list, free of the inactive flags, and placed below both 4 and the
// party's own limit. With memberLimit 3, the member at position 3 is refused although 3 < 4.
bool IsActivePartyMember(int32_t chrId, int32_t partyListIndex) {
  if (partyListIndex >= kPartyListCount || chrId == static_cast<int32_t>(CampMenu::kNoChara)) return false;
  const fieldmap::Party* party = FindPartyList(partyListIndex);
  if (party == nullptr) return false;
  const int32_t position = party->Find(chrId);
  if (position < 0) return false;
  const uint32_t flags = party->entries[position].flags;
  return (flags & kInactiveMemberFlags) == 0 && position < 4 && position < party->memberLimit;
}

// An empty slot on either side counts as different, even when both are empty; only the same real
// member twice, or a list that does not exist, gives false.
bool IsDifferentMember(int32_t chrIdA, int32_t chrIdB, int32_t partyListIndex) {
  if (partyListIndex >= kPartyListCount || FindPartyList(partyListIndex) == nullptr) return false;
  const int32_t none = static_cast<int32_t>(CampMenu::kNoChara);
  if (chrIdA == none || chrIdB == none) return true;
  return chrIdA != chrIdB;
}

// Two chains start from the character id: name row to status row gives the name to match, and
// costume to model gives the model to match. A portrait row must fit the id and both. A break in
// the status chain ends the search with null, while a break in the costume chain only weakens it
// to fallbacks.
const datatable::PortraitDataParam* FindPortraitData(int32_t chrId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  if (tables == nullptr) return nullptr;
  const datatable::NameTable* names = tables->GetNameTable();
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (nameRow == nullptr) return nullptr;
  const char* statusName = datatable::NameTable::GetStatusName(nameRow);
  const datatable::StatusTable* statuses = tables->GetStatusTable();
  const datatable::StatusParam* status =
      statuses != nullptr && statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
  if (status == nullptr || status->name == nullptr) return nullptr;
  const uint16_t id = static_cast<uint16_t>(chrId);
  const datatable::CostumeTable* costumes = tables->GetCostumeTable();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t rosterChoice = save != nullptr ? save->GetSelectedCostume(id) : 0;
  const datatable::CostumeParam* costume = costumes != nullptr ? costumes->GetCurrentCostume(id, rosterChoice) : nullptr;
  // Without a current costume the character's own name serves as the costume name for the model
  // lookup.
  const char* costumeName = costume != nullptr ? costume->name : nameRow->name;
  // A null model is no failure here: SameText reads it as empty, so only portrait rows with an
  // empty model can then match.
  const char* model = costumes != nullptr ? costumes->FindModelName(id, costumeName) : nullptr;
  const datatable::ChrDataTable* charas = tables->GetChrDataTable();
  if (charas == nullptr) return nullptr;
  for (uint32_t i = 0; i < charas->GetPortraitCount(); ++i) {
    const datatable::PortraitDataParam& row = charas->GetPortrait(i);
    if (row.chrId != id) continue;
    // A portrait row without a name fits every status of the character; the first fitting row in
    // table order wins, so row order decides between a general and a specific one.
    const bool nameMatches = row.name == nullptr || row.name[0] == '\0' || SameText(row.name, status->name);
    if (nameMatches && SameText(row.model, model)) return &row;
  }
  return nullptr;
}

bool HasCollectableAchievementReward() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::AchievementTable* table = tables != nullptr ? tables->GetAchievementTable() : nullptr;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const achievement::Manager* achievements = achievement::Manager::GetInstance();
  if (table == nullptr || save == nullptr || achievements == nullptr) return false;
  const uint32_t count = table->GetSlotRowCount(datatable::AchievementTable::kAchievement);
  // Rows of one group (one shared work counter) follow each other: a later tier counts only once
  // the tier before it was reached and the group shows at all. The first row of the current group:
  uint32_t groupFirst = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = table->SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, i);
    const bool follows =
        i > 0 && table->SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, i - 1).work ==
                     row.work;
    // Must run before the skips below, or a group whose first row is skipped would leave
    // groupFirst on the group before it.
    if (!follows) groupFirst = i;
    uint8_t state = 0;
    if (!ReadAchievementByte(*save, row.saveIndex, &state)) continue;
    // Only unlocked and not yet collected passes: state 1 goes on, while 0, 2 and 3 are skipped.
    if ((state & kAchievementUnlocked) == 0 || (state & kAchievementCollected) != 0) continue;
    if (follows) {
      const auto& previous =
          table->SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, i - 1);
      uint8_t previousState = 0;
      if (!ReadAchievementByte(*save, previous.saveIndex, &previousState)) continue;
      // Only the tier directly before is tested, and either bit will do. For rows 5, 6 and 7
      // sharing one counter, row 7 needs a bit set on row 6, then row 5 visible, then itself
      // visible.
      if ((previousState & (kAchievementUnlocked | kAchievementCollected)) == 0) continue;
      const auto& first =
          table->SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, groupFirst);
      if (!achievements->IsRowVisible(first)) continue;
    }
    if (achievements->IsRowVisible(row)) return true;
  }
  return false;
}

}  // namespace tenvo::campmenu
