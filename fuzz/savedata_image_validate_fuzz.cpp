// Random bytes as a loaded play image, checked by the save flow before it may replace the live
// image: taken as they come and once more with the checksum made to match, so that the checks
// behind the checksum are reached too. An image is installed whole or not at all: a refused one
// leaves the live image byte for byte, an accepted one is the live image afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace {

using fuzz::Require;
using tenvo::savedata::GameSaveData;

std::unique_ptr<tenvo::savedata::Manager> g_save;
std::unique_ptr<GameSaveData> g_image;
std::vector<uint8_t> g_before;

void Check(const GameSaveData& image) {
  uint8_t* live = g_save->GetPlayData();
  std::memcpy(g_before.data(), live, g_before.size());
  const bool taken = g_save->saveLoad.ValidateLoadedGame(image, 0);
  if (taken) {
    Require(std::memcmp(live, &image, sizeof image) == 0);
    Require(g_save->saveLoad.lastResult == tenvo::savedata::SaveLoadState::kResultSuccess);
  } else {
    Require(std::memcmp(live, g_before.data(), g_before.size()) == 0);
    Require(g_save->saveLoad.lastResult == tenvo::savedata::SaveLoadState::kResultLoadFailed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, 0);
  g_save = std::make_unique<tenvo::savedata::Manager>();
  g_image = std::make_unique<GameSaveData>();
  g_before.resize(sizeof(GameSaveData));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(static_cast<void*>(g_image.get()), 0, sizeof(GameSaveData));
  std::memcpy(static_cast<void*>(g_image.get()), data, size < sizeof(GameSaveData) ? size : sizeof(GameSaveData));
  Check(*g_image);
  g_image->checksum = g_image->Checksum();
  Check(*g_image);
  return 0;
}
