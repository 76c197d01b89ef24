/*
 * Gives fieldmap::Party a constant table of four functions that read character rows and change
 * scenario flags. Each one asks for its manager at the time of the call, so a manager that is not
 * there yet gives a count of 0, no result or no change.
 */
#include "party_table_link.h"

#include "datatable/datatable_chara.h"
#include "datatable/datatable_manager.h"
#include "fieldmap/fieldmap_party.h"
#include "script/script_manager.h"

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

void GetChara(uint32_t row, int32_t* chrId, uint32_t* joinFlag) {
  const datatable::ChrDataTable* table = ChrData();
  // On a bad row both outputs keep their old values and the caller gets no sign of it.
  if (table == nullptr || row >= table->GetCharaCount()) return;
  const datatable::ChrDataParam& chara = table->GetChara(row);
  *chrId = chara.chrId;
  *joinFlag = chara.joinFlag;
}

bool FindPartyOrder(int32_t chrId, int32_t* order) {
  const datatable::ChrDataTable* table = ChrData();
  // Negative ids are refused before the cast, which would turn -1 into 4294967295.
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

// The entries must follow the member order of PartyTableLink. The table has static storage, so the
// installed pointer stays valid.
constexpr fieldmap::PartyTableLink kLink = {GetCharaCount, GetChara, FindPartyOrder, SetScenarioFlag};

}  // namespace

void InstallPartyTableLink() { fieldmap::Party::InstallTableLink(&kLink); }

}  // namespace tenvo
