// Command-line front of the navigation block writer: a map's grid from its readable form, or a
// flat grid, a two-layer bridge or a walled grid with one gap, optionally damaged, written as one
// version-5 block.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/navigation_writer/navigation_writer.h"

namespace {

// Returns the exit code along with printing the text, so a caller can write "return Usage();". A
// bad command line ends with 2, a failed read or write with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: navigation_writer --grid GRID.txt OUT.bin\n"
               "       navigation_writer [--flat|--bridge|--wall] [--width W] [--depth D] [--cell-size S]\n"
               "                         [--damage NAME] OUT.bin\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shape = "--flat";
  int32_t width = 16;
  int32_t depth = 16;
  float cellSize = 1.0f;
  tools::nav::Damage damage = tools::nav::Damage::None;
  std::string output;
  // Taken only with exactly three arguments and --grid first. In any other position or count
  // --grid reaches the loop below, which answers it with the usage text.
  if (argc == 4 && std::string(argv[1]) == "--grid") {
    std::string error;
    if (tools::nav::WriteGridFile(argv[2], argv[3], &error)) return 0;
    std::fprintf(stderr, "navigation_writer: %s\n", error.c_str());
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last has no value, so its branch is skipped and the leading '-' sends it to
    // Usage.
    const bool hasValue = i + 1 < argc;
    if (arg == "--flat" || arg == "--bridge" || arg == "--wall") {
      shape = arg;
    } else if (arg == "--width" && hasValue) {
      // Text without digits gives 0, which the range test after the loop refuses.
      width = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
    } else if (arg == "--depth" && hasValue) {
      depth = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
    } else if (arg == "--cell-size" && hasValue) {
      cellSize = std::strtof(argv[++i], nullptr);
    } else if (arg == "--damage" && hasValue) {
      const std::string name = argv[++i];
      bool known = false;
      for (tools::nav::Damage candidate : tools::nav::AllDamages()) {
        if (name == tools::nav::DamageName(candidate)) {
          damage = candidate;
          known = true;
        }
      }
      if (!known) return Usage();
    } else if (arg[0] != '-' && output.empty()) {
      // Only the first bare argument names the output; a second one is a usage error.
      output = arg;
    } else {
      return Usage();
    }
  }
  if (output.empty() || width < 1 || depth < 1 || width > 8192 || depth > 8192) return Usage();
  // The gap at depth - 1 is the last row, which exists because depth is at least 1 here. With the
  // default 16 the gap is at z = 15.
  tools::nav::Grid grid = shape == "--bridge" ? tools::nav::BridgeGrid(width, depth)
                          : shape == "--wall" ? tools::nav::WalledGrid(width, depth, depth - 1)
                                              : tools::nav::FlatGrid(width, depth);
  // Must be set before BuildBlock takes the grid; the shape functions are not given a cell size.
  grid.cellSize = cellSize;
  const std::vector<uint8_t> bytes = tools::nav::WriteBlock(tools::nav::BuildBlock(grid), damage);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and the write then does nothing, so this one
  // test covers both.
  if (!file) {
    std::fprintf(stderr, "navigation_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
