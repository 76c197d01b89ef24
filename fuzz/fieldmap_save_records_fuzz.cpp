// Random bytes as the save image's block of field chara records (cut or padded with empty records
// to the block's size), laid on its region of the live image and read record by record from the
// field's view of it, as the map load reads them. Whatever the bytes, a
// record passes only with a known kind, an id outside the local range and a finite placement, and
// reading it again gives the same answer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_save_records.h"
#include "fuzz_support.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "savedata_live_image.h"

namespace {

using fuzz::Require;
using tenvo::fieldmap::SavedCharaCheck;
using tenvo::fieldmap::SavedCharaRecord;
using tenvo::savedata::FieldSaveData;

constexpr size_t kBlockSize = size_t{FieldSaveData::kCharaRecordCount} * FieldSaveData::kCharaRecordSize;

bool Applicable(const SavedCharaRecord& record) {
  const bool kind = record.kind <= tenvo::chara::kCharaKindMonster || record.kind == tenvo::chara::kCharaKindReserve;
  const bool local =
      record.chrId >= tenvo::chara::Actor::kLocalChrIdFirst && record.chrId <= tenvo::chara::Actor::kLocalChrIdLast;
  const bool finite = std::isfinite(record.position[0]) && std::isfinite(record.position[1]) &&
                      std::isfinite(record.position[2]) && std::isfinite(record.yaw);
  return record.chrId != SavedCharaRecord::kEmpty && kind && !local && finite;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LayOnLiveImage(offsetof(tenvo::savedata::GameSaveData, fieldCharas), kBlockSize, data, size, 0xFF);
  const uint8_t* block = fuzz::LiveSaveData().field.charaRecords;
  for (uint32_t i = 0; i < FieldSaveData::kCharaRecordCount; ++i) {
    const uint8_t* bytes = block + size_t{i} * FieldSaveData::kCharaRecordSize;
    SavedCharaRecord record;
    const SavedCharaCheck check = tenvo::fieldmap::ReadSavedCharaRecord(bytes, &record);
    Require((check == SavedCharaCheck::kApply) == Applicable(record));
    Require((check == SavedCharaCheck::kEmpty) == (record.chrId == SavedCharaRecord::kEmpty));
    SavedCharaRecord again;
    Require(tenvo::fieldmap::ReadSavedCharaRecord(bytes, &again) == check);
    Require(std::memcmp(&again, &record, sizeof record) == 0);
  }
  return 0;
}
