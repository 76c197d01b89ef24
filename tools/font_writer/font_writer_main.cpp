// Command-line front of the font writer: a glyph table with the given codes (in the order given)
// and zero metrics.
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
    } else if (output.empty()) {
      output = arg;
    } else {
      tools::font::Glyph glyph;
      glyph.code = static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 0));
      description.glyphs.push_back(glyph);
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: font_writer [--size N] OUT.fnt CODE...\n");
    return 2;
  }
  std::string error;
  if (!tools::font::WriteFontFile(output, description, &error)) {
    std::fprintf(stderr, "font_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
