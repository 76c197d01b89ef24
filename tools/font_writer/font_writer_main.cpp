// Command-line front of the font writer: a glyph table with the given codes (in the order given),
// each either bare (zero metrics) or as CODE:W,H,ADVANCE[,BEARING,OFFSETY] for a glyph of that size
// at texture cell (0, 0).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/font_writer/font_writer.h"

int main(int argc, char** argv) {
  tools::font::Description description;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      description.defaultSize = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--margin" && i + 1 < argc) {
      description.glyphMargin = static_cast<int16_t>(std::strtol(argv[++i], nullptr, 10));
    } else if (output.empty()) {
      output = arg;
    } else {
      tools::font::Letter letter;
      char* rest = nullptr;
      letter.code = static_cast<uint32_t>(std::strtoul(arg.c_str(), &rest, 0));
      if (*rest == ':') {
        long values[5] = {};
        for (long& value : values) {
          value = std::strtol(rest + 1, &rest, 10);
          if (*rest != ',') break;
        }
        letter.width = static_cast<uint16_t>(values[0]);
        letter.height = static_cast<uint16_t>(values[1]);
        letter.advance = static_cast<int16_t>(values[2]);
        letter.bearingX = static_cast<int16_t>(values[3]);
        letter.offsetY = static_cast<int16_t>(values[4]);
      }
      description.glyphs.push_back(tools::font::MakeGlyph(letter));
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: font_writer [--size N] [--margin N] OUT.fnt CODE[:W,H,ADVANCE[,BEARING,OFFSETY]]...\n");
    return 2;
  }
  std::string error;
  if (!tools::font::WriteFontFile(output, description, &error)) {
    std::fprintf(stderr, "font_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
