// Packs a folder into the archive the engine mounts by name:
//   pack_writer [--wide] <folder> <name> [<output-root>]
// writes <output-root>/pac/steam/<name>.pac (the output root defaults to the current folder).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pack_writer/pack_writer.h"

int main(int argc, char** argv) {
  tools::PackOptions options;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--wide") == 0) {
    options.wide = true;
    first = 2;
  }
  const int rest = argc - first;
  if (rest < 2 || rest > 3) {
    std::fprintf(stderr, "usage: %s [--wide] <folder> <name> [<output-root>]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[first];
  const std::string name = argv[first + 1];
  const std::string root = rest == 3 ? argv[first + 2] : ".";
  std::string error;
  if (!tools::PackFolder(folder, root, name, options, &error)) {
    std::fprintf(stderr, "pack_writer: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s/%s\n", root.c_str(), tools::PackPath(name).c_str());
  return 0;
}
