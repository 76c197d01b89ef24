// Writes save slot directories as the desktop accessor keeps them (<root>/savedata/<name>/ with the
// data file "user.dat", "icon0.png" and "detail.json"), with the data file whole or broken in one of
// the ways a stored slot can be, and "detail.json" with any time values, so that the accessor's
// loads and directory search are tested and fuzzed on files made here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::save_slot {

// What the data file holds: the image as it is, one zstd frame of it with its size recorded,
// nothing, random bytes, a frame of a shorter image, a frame header claiming 2^40 bytes, or a frame
// missing its last bytes.
enum class DataKind { Raw, Zstd, Empty, Random, WrongContentSize, Claims2To40, Truncated };
const char* DataKindName(DataKind kind);
std::vector<DataKind> AllDataKinds();

std::vector<uint8_t> WriteDataFile(const std::vector<uint8_t>& image, DataKind kind);

struct Detail {
  // Written as given, in or out of calendar ranges.
  int year = 2025;
  int month = 1;
  int day = 31;
  int hour = 23;
  int minute = 59;
  int second = 58;
  std::string title = "Slot";
  std::string subtitle;
  std::string detail;
  uint32_t userParam = 0;
};

// The "detail.json" text: "Time" {year … second}, "title", "subtitle", "detail", "user_param".
std::string WriteDetail(const Detail& detail);

// A 1x1 PNG file.
std::vector<uint8_t> TinyIcon();

// Writes <root>/savedata/<name>/ with the data file, the detail text (skipped when empty) and,
// when asked, the tiny icon. False, with a message, when a file cannot be written.
bool WriteSlot(const std::string& root, const std::string& name, const std::vector<uint8_t>& data,
               const std::string& detailText, bool icon, std::string* error);

}  // namespace tools::save_slot
