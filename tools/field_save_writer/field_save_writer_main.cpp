// Command-line front of the field save writer: the chara records of a text description (one
// "chrid kind flags x y z yaw" per line), optionally damaged, written as the 10,240-byte block, or
// with --image as a whole play-data image holding the block at its place.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/field_save_writer/field_save_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: field_save_writer [--damage NAME] [--image] RECORDS.txt OUT.bin\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tools::field_save::Damage damage = tools::field_save::Damage::None;
  std::string input;
  std::string output;
  bool image = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--image") {
      image = true;
    } else if (arg == "--damage" && i + 1 < argc) {
      const std::string name = argv[++i];
      bool known = false;
      for (tools::field_save::Damage candidate : tools::field_save::AllDamages()) {
        if (name == tools::field_save::DamageName(candidate)) {
          damage = candidate;
          known = true;
        }
      }
      if (!known) return Usage();
    } else if (arg[0] != '-' && input.empty()) {
      input = arg;
    } else if (arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();
  std::ifstream in(input);
  if (!in) {
    std::fprintf(stderr, "field_save_writer: cannot read %s\n", input.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<tools::field_save::CharaRecord> records;
  std::string error;
  if (!tools::field_save::ParseCharaRecords(text.str(), &records, &error)) {
    std::fprintf(stderr, "field_save_writer: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = tools::field_save::WriteCharaRecords(records, damage);
  if (image) {
    std::vector<uint8_t> whole;
    tools::field_save::PlaceInImage(&whole, tools::field_save::ImageRegion::CharaRecords, bytes);
    bytes.swap(whole);
  }
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "field_save_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
