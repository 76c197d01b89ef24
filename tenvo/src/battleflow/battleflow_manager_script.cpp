// The battle manager's services of the battle script commands defined with the battle flow: the
// party's HP, EP and CP kept as shares across a change of their maxima.
#include "battle/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/battleflow_script_command.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"

namespace tenvo::battle {

namespace {

// Calls `visit` with the roster record of each active regular member of the current party.
template <typename Visit>
void ForEachRatioMember(Visit visit) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party == nullptr || save == nullptr) return;
  for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    if (!party->IsActiveRegular(i)) continue;
    const uint32_t chrId = static_cast<uint32_t>(party->entries[i].chrId);
    if (Status* status = save->FindCharaRecord(static_cast<uint16_t>(chrId))) visit(chrId, *status);
  }
}

}  // namespace

void Manager::SavePartyRatios() {
  partyRatios.Clear();
  ForEachRatioMember([this](uint32_t chrId, const Status& status) {
    partyRatios.Add(PartyRatio{chrId, status.hp, status.maxHp, status.ep, status.maxEp, status.cp, status.maxCp});
  });
}

void Manager::RestorePartyRatios() {
  ForEachRatioMember([this](uint32_t chrId, Status& status) {
    for (const PartyRatio& ratio : partyRatios) {
      if (ratio.chrId != chrId) continue;
      status.Apply(kStatusSetHp, CarryRatio(ratio.hp, ratio.maxHp, status.maxHp));
      status.Apply(kStatusSetEp, CarryRatio(ratio.ep, ratio.maxEp, status.maxEp));
      status.Apply(kStatusSetCp, CarryRatio(ratio.cp, ratio.maxCp, status.maxCp));
      break;
    }
  });
  partyRatios.Clear();
}

}  // namespace tenvo::battle
