// Command-line front of the scene data writer: a file from blocks given as files, as text or as a
// readable list of placements, with or without the index, in any of the damages the writer knows.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/scene_data_writer/scene_data_writer.h"
#include "tools/tool_text.h"

namespace {

// Returns the exit code for wrong arguments, so that main can return the call itself; file errors
// give 1.
int Usage() {
  std::fprintf(stderr,
               "usage: scene_data_writer [--index] [--damage NAME] OUT.bin\n"
               "                         [--block TYPE ID FILE | --text TYPE ID TEXT | --placements TYPE ID LIST]...\n"
               "TYPE is a type name (hashed) or a number such as 0xAE47A5A8. LIST is a text file of\n"
               "placements, one a line: x y z [scale].\n");
  return 2;
}

// The first character decides: a digit means a number, read with base 0, so 0x10 is 16 and 010 is
// 8; anything else is hashed as a type name.
uint32_t ParseType(const std::string& text) {
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
  }
  return tools::scene_data::TypeHash(text);
}

}  // namespace

// Reads the arguments once from left to right and writes nothing until all are accepted. Blocks go
// into the file in the order given, while --index and --damage apply to the whole file wherever
// they stand.
int main(int argc, char** argv) {
  std::vector<tools::scene_data::Block> blocks;
  tools::scene_data::Damage damage = tools::scene_data::Damage::None;
  bool indexed = false;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--index") {
      indexed = true;
    } else if (arg == "--damage" && i + 1 < argc) {
      if (!tools::scene_data::FindDamage(argv[++i], &damage)) return Usage();
    } else if ((arg == "--block" || arg == "--text" || arg == "--placements") && i + 3 < argc) {
      tools::scene_data::Block block;
      block.typeHash = ParseType(argv[i + 1]);
      block.actorId = static_cast<uint32_t>(std::strtoul(argv[i + 2], nullptr, 0));
      const std::string source = argv[i + 3];
      // The loop's own ++i then steps past the last of the three values. An option with too few
      // values never gets here: it falls through to the usage text, since it starts with '-'.
      i += 3;
      if (arg == "--text") {
        block.data.assign(source.begin(), source.end());
      } else if (arg == "--placements") {
        std::string text;
        std::string error;
        std::vector<tools::scene_data::Placement> placements;
        if (!tools::ReadTextFile(source, &text)) {
          std::fprintf(stderr, "scene_data_writer: cannot read %s\n", source.c_str());
          return 1;
        }
        if (!tools::scene_data::ParsePlacements(text, &placements, &error)) {
          std::fprintf(stderr, "scene_data_writer: %s: %s\n", source.c_str(), error.c_str());
          return 1;
        }
        // No trailing bytes are asked for, so the block holds whole placements only.
        block.data = tools::scene_data::PlacementBlock(placements);
      } else {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
          std::fprintf(stderr, "scene_data_writer: cannot read %s\n", source.c_str());
          return 1;
        }
        block.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      blocks.push_back(std::move(block));
    } else if (arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      // An unknown option or a second output name.
      return Usage();
    }
  }
  if (output.empty()) return Usage();
  const std::vector<uint8_t> bytes = tools::scene_data::WriteSceneData(blocks, indexed, damage);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, since writing to such a stream leaves it failed.
  if (!file) {
    std::fprintf(stderr, "scene_data_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
