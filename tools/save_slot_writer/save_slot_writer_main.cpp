// Command-line front of the save slot writer: one slot directory from an image file, its data file
// in one of the writer's kinds, with a description of the given time and the tiny icon; or, with
// --icon, the tiny icon alone as a PNG file (the program's sample save-screen icons).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/save_slot_writer/save_slot_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: save_slot_writer ROOT NAME KIND IMAGE.bin [YEAR MONTH DAY HOUR MINUTE SECOND]\n"
               "       save_slot_writer --icon OUT.png\n"
               "  KIND: raw zstd empty random wrong_content_size claims_2_40 truncated\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--icon") {
    const std::vector<uint8_t> png = tools::save_slot::TinyIcon();
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
      std::fprintf(stderr, "save_slot_writer: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 5 && argc != 11) return Usage();
  bool known = false;
  tools::save_slot::DataKind kind = tools::save_slot::DataKind::Raw;
  for (tools::save_slot::DataKind candidate : tools::save_slot::AllDataKinds()) {
    if (std::string(argv[3]) == tools::save_slot::DataKindName(candidate)) {
      kind = candidate;
      known = true;
    }
  }
  if (!known) return Usage();
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "save_slot_writer: cannot read %s\n", argv[4]);
    return 1;
  }
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tools::save_slot::Detail detail;
  if (argc == 11) {
    int* fields[] = {&detail.year, &detail.month, &detail.day, &detail.hour, &detail.minute, &detail.second};
    for (int i = 0; i < 6; ++i) *fields[i] = std::atoi(argv[5 + i]);
  }
  std::string error;
  if (!tools::save_slot::WriteSlot(argv[1], argv[2], tools::save_slot::WriteDataFile(image, kind),
                                   tools::save_slot::WriteDetail(detail), true, &error)) {
    std::fprintf(stderr, "save_slot_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
