/*
 * Supplies the field map's party code with reads of the character table and a way to set scenario
 * flags, and gives the battle HUD a function that copies out the current party. The tables and
 * managers are looked up at each call, so the link can be installed before they exist.
 */
#include "application/links/application_party_table_link.h"

#include <algorithm>

#include "battle/manager/battle_hud.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "script/manager/script_manager.h"

namespace tenvo {
namespace {

const datatable::ChrDataTable* ChrData() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetChrDataTable() : nullptr;
}

uint32_t GetCharaCount() {
  const datatable::ChrDataTable* table = ChrData();
  return table != nullptr ? table->GetCharaCount() : 0;
}

// With no table or a row past the end both outputs are left untouched, so the caller has to stay
// below GetCharaCount or set them beforehand.
void GetChara(uint32_t row, int32_t* chrId, uint32_t* joinFlag) {
  const datatable::ChrDataTable* table = ChrData();
  if (table == nullptr || row >= table->GetCharaCount()) return;
  const datatable::ChrDataParam& chara = table->GetChara(row);
  *chrId = chara.chrId;
  *joinFlag = chara.joinFlag;
}

bool FindPartyOrder(int32_t chrId, int32_t* order) {
  const datatable::ChrDataTable* table = ChrData();
  // A negative id is turned away before the cast, which would make -1 into 4294967295.
  const datatable::ChrDataParam* row = table != nullptr && chrId >= 0 ? table->FindChara(static_cast<uint32_t>(chrId)) : nullptr;
  if (row == nullptr) return false;
  *order = row->partyOrder;
  return true;
}

// Out-of-range flag numbers are logged and skipped by the flag store.
void SetScenarioFlag(uint32_t flag, bool set) {
  script::Manager* flags = script::Manager::GetInstance();
  if (flags == nullptr) return;
  if (set) {
    flags->SetScenarioFlag(flag);
  } else {
    flags->ClearScenarioFlag(flag);
  }
}

// The selected list of the field map as the battle HUD's plates read it.
uint32_t ReadSelectedParty(battle::PlateMember* members, uint32_t capacity) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Returns a marker in place of a count and leaves members unfilled, so the caller must test for
  // it before using the result as a length.
  if (field != nullptr && field->PartyListsInJob()) return battle::Hud::kPartyInJob;
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party == nullptr) return 0;
  // Caps the copy at the caller's array: six members with a capacity of four give four, and the
  // return value is four too.
  const uint32_t count = std::min(party->count, capacity);
  for (uint32_t i = 0; i < count; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    // The last value is 1 when the field has a chara for this member and 0 when not. The field
    // can't be null here, since the party came from it.
    members[i] = {member.chrId, member.flags, static_cast<uint8_t>(field->FindChara(member.chrId) != nullptr)};
  }
  return count;
}

// Filled by position, so the order must match the fields of PartyTableLink. It has static
// lifetime, so its address stays valid after InstallPartyTableLink returns.
constexpr fieldmap::PartyTableLink kLink = {GetCharaCount, GetChara, FindPartyOrder, SetScenarioFlag};

}  // namespace

void InstallPartyTableLink() {
  fieldmap::Party::InstallTableLink(&kLink);
  fieldmap::Manager::setupPartyPlates = battle::SetupBattlePartyPlates;
  battle::Hud::readParty = ReadSelectedParty;
}

}  // namespace tenvo
