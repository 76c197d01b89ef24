// Command-line front of the DDS writer: one file from a few options, with a pattern for its
// pixels, in any of the variants (or damages) the writer knows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/dds_writer/dds_writer.h"

namespace {

// The exit code 2 is kept for bad arguments; a file that cannot be written gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: dds_writer [--format DXT1|DXT3|DXT5|BC4U|F16|F32|BC7|RGBA] [--width W] [--height H]\n"
               "                  [--mips N] [--cube] [--bgra] [--damage NAME] OUT.dds\n");
  return 2;
}

// Matches the whole word with its case, and leaves the output untouched when no name fits.
bool ParseFormat(const std::string& text, tools::dds::Encoding* encoding) {
  using tools::dds::Encoding;
  const struct {
    const char* name;
    Encoding encoding;
  } kFormats[] = {{"DXT1", Encoding::DXT1}, {"DXT3", Encoding::DXT3}, {"DXT5", Encoding::DXT5},
                  {"BC4U", Encoding::BC4U}, {"F16", Encoding::Float16}, {"F32", Encoding::Float32},
                  {"BC7", Encoding::BC7},   {"RGBA", Encoding::Masked32}};
  for (const auto& format : kFormats) {
    if (text == format.name) {
      *encoding = format.encoding;
      return true;
    }
  }
  return false;
}

// Goes through AllDamages, which leaves out Damage::None, so "none" is refused: an intact file is
// asked for by omitting the option.
bool ParseDamage(const std::string& text, tools::dds::Damage* damage) {
  for (tools::dds::Damage candidate : tools::dds::AllDamages()) {
    if (text == tools::dds::DamageName(candidate)) {
      *damage = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The defaults of Description stand for every option not given, so a bare output path yields a
  // 4x4 DXT1 file with one level.
  tools::dds::Description description;
  tools::dds::Damage damage = tools::dds::Damage::None;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches none of the branches below. Its leading
    // dash also keeps it from being taken as the output path, so it ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (arg == "--format" && hasValue) {
      if (!ParseFormat(argv[++i], &description.encoding)) return Usage();
    } else if (arg == "--width" && hasValue) {
      description.width = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--height" && hasValue) {
      description.height = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--mips" && hasValue) {
      // Zero is passed on as it is: the header then stores 0 while the data holds one level.
      description.mipCount = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--cube") {
      description.cube = true;
    } else if (arg == "--bgra") {
      // In the order R, G, B, A, with red and blue swapped against the default masks, so blue lies
      // in the lowest byte. The masks reach the file only with the RGBA format.
      const uint32_t bgra[4] = {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u};
      std::memcpy(description.masks, bgra, sizeof bgra);
    } else if (arg == "--damage" && hasValue) {
      if (!ParseDamage(argv[++i], &damage)) return Usage();
    } else if (arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  if (output.empty()) return Usage();
  // The pixels are left empty here, which makes WriteDDS fill the levels with its pattern.
  const std::vector<uint8_t> bytes = tools::dds::WriteDDS(description, damage);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Also catches a path that could not be opened, since the failed state of the stream lasts
  // through the write.
  if (!file) {
    std::fprintf(stderr, "dds_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
