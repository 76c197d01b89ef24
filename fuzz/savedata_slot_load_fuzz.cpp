// Random bytes as one save slot on disk, loaded and listed by the desktop save-data accessor: what
// comes before the marker is the data file "user.dat", what follows it the "detail.json" text. The
// load at the play image's size reports one of its results and changes the caller's buffer only
// when it succeeds; the search lists the slot at most once, with its texts cut to their fields and
// its time key formed from clamped values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/savedata/win32/savedata_accessor_win32.h"
#include "fuzz_support.h"
#include "savedata/savedata_manager.h"

namespace {

using fuzz::Require;

constexpr char kDetailMarker[] = "\xFF" "DETAIL\xFF";
constexpr uint64_t kImageSize = tenvo::savedata::Manager::kPlayDataSize;
constexpr uint8_t kUntouched = 0xA5;
// The largest key clamped values can form: 9999-12-31 23:59:60.
constexpr int64_t kLargestTimeKey = 99991231235960;

std::string g_root;
std::vector<uint8_t> g_buffer;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFolder);
  g_root = (std::filesystem::current_path() / "Vesmar" / "tenvo").string();
  g_buffer.resize(kImageSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find(kDetailMarker, 0, sizeof(kDetailMarker) - 1);
  const std::string dataFile = input.substr(0, marker);
  const std::string detail = marker == std::string::npos ? "" : input.substr(marker + sizeof(kDetailMarker) - 1);
  const std::string slot = "Vesmar/tenvo/savedata/save012/";
  fuzz::WriteFile(slot + "user.dat", dataFile.data(), dataFile.size());
  fuzz::WriteFile(slot + "detail.json", detail.data(), detail.size());

  vrx::savedata::AccessorWin32 accessor(g_root.c_str());
  vrx::savedata::AccessRequest& request = accessor.GetCurrentRequest();
  request.slotPrefix = "save";
  request.fileName = "user.dat";
  request.data = g_buffer.data();
  request.size = g_buffer.size();
  std::memset(g_buffer.data(), kUntouched, g_buffer.size());
  const vrx::savedata::AccessResult result = accessor.ExecLoad(12, request, false);
  Require(result == vrx::savedata::kAccessSuccess || result == vrx::savedata::kAccessFailed ||
          result == vrx::savedata::kAccessEmpty);
  if (result != vrx::savedata::kAccessSuccess) {
    for (uint8_t byte : g_buffer) Require(byte == kUntouched);
  }

  vrx::savedata::SaveDataList list;
  Require(accessor.ExecSearchSaveDataDir(vrx::savedata::SlotListParam{}, list) == vrx::savedata::kAccessSuccess);
  Require(list.names.GetCount() <= 1 && list.details.GetCount() == list.names.GetCount());
  if (!list.names.IsEmpty()) {
    const vrx::savedata::SaveDetail& found = list.details[0];
    Require(list.initialSlot == 12);
    Require(found.timeKey >= 0 && found.timeKey <= kLargestTimeKey);
    Require(std::strlen(found.title.CStr()) <= 127 && std::strlen(found.subtitle.CStr()) <= 127 &&
            std::strlen(found.detail.CStr()) <= 1023);
  }
  return 0;
}
