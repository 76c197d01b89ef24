// Random bytes as the save image's four party records (cut or padded with empty slots to their
// size), laid on their region of the live image, each loaded into a party list that already holds
// members. Whatever the bytes, the list comes out with
// its leader among the first four places, at most eight active places, no empty slot taken as a
// member and each member once.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fieldmap/party/fieldmap_party.h"
#include "fuzz_support.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_party_record.h"
#include "savedata_live_image.h"

namespace {

using fuzz::Require;
using tenvo::fieldmap::Party;
using tenvo::savedata::PartySaveRecord;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tenvo::savedata::GameSaveData;
  fuzz::LayOnLiveImage(offsetof(GameSaveData, partyLists), sizeof(GameSaveData::partyLists), data, size, 0xFF);
  for (const PartySaveRecord& record : fuzz::LiveSaveData().GetLiveImage().partyLists) {
    Party party;
    party.Join(1, 0);
    party.Join(2, 0);
    party.SetLeaderIndex(1);
    party.LoadFromSaveData(record);
    Require(party.leaderIndex >= 0 && party.leaderIndex <= 3);
    Require(party.memberLimit >= 0 && party.memberLimit <= Party::kMaxMemberLimit);
    Require(party.count <= Party::kCapacity);
    for (uint32_t i = 0; i < party.count; ++i) {
      Require(party.entries[i].chrId != Party::kNoChara);
      Require(party.Find(party.entries[i].chrId) == static_cast<int32_t>(i));
    }
  }
  return 0;
}
