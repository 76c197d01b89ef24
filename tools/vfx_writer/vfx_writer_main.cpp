// Command line: vfx_writer [--truncate N] <input.json> <output.vfx>
//               vfx_writer [--truncate N] --sample NAME <output.vfx>
//   --sample NAME   write a sample document instead of a file's text: spawning, wrong_types,
//                   too_many_modules, unknown_type, deep_nesting
//   --truncate N    (test files) cut the file after N bytes
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tools/vfx_writer/vfx_writer.h"

namespace {

// An unknown name gives no value, which main answers with the usage text.
std::optional<tools::VfxSample> SampleNamed(const std::string& name) {
  if (name == "spawning") return tools::VfxSample::kSpawning;
  if (name == "wrong_types") return tools::VfxSample::kWrongTypes;
  if (name == "too_many_modules") return tools::VfxSample::kTooManyModules;
  if (name == "unknown_type") return tools::VfxSample::kUnknownType;
  if (name == "deep_nesting") return tools::VfxSample::kDeepNesting;
  return std::nullopt;
}

}  // namespace

// Returns 0 when the file is written, 1 when reading, building or writing fails and 2 for a wrong
// command line.
int main(int argc, char** argv) {
  std::optional<uint32_t> truncateTo;
  std::optional<tools::VfxSample> sample;
  std::string files[2];
  int fileCount = 0;
  bool usable = true;
  for (int i = 1; i < argc && usable; ++i) {
    const std::string argument = argv[i];
    // An option that comes last has no value; it then matches none of the first three branches and
    // ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (argument == "--truncate" && hasValue) {
      truncateTo = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--sample" && hasValue) {
      sample = SampleNamed(argv[++i]);
      usable = sample.has_value();
    } else if (fileCount < 2 && argument.rfind("--", 0) != 0) {
      files[fileCount++] = argument;
    } else {
      usable = false;
    }
  }
  // A sample replaces the input file, so only the output name is expected with it.
  if (!usable || fileCount != (sample ? 1 : 2)) {
    std::fprintf(stderr,
                 "usage: vfx_writer [--truncate N] <input.json> <output.vfx>\n"
                 "       vfx_writer [--truncate N] --sample NAME <output.vfx>\n");
    return 2;
  }
  std::string text;
  if (sample) {
    text = tools::VfxSampleText(*sample);
  } else {
    // Binary mode hands the text on byte for byte, without line end translation.
    std::ifstream input(files[0], std::ios::binary);
    if (!input) {
      std::fprintf(stderr, "vfx_writer: cannot read %s\n", files[0].c_str());
      return 1;
    }
    std::ostringstream content;
    content << input.rdbuf();
    text = content.str();
  }
  std::string error;
  // With a sample the output is the first and only name, otherwise the second.
  if (!tools::WriteVfx(files[sample ? 0 : 1], text, &error, truncateTo)) {
    std::fprintf(stderr, "vfx_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
