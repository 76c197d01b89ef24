// Command line: json_binary_writer [options] <input.json> <output.json>
//   --unnamed KEY        store members named KEY without a name (repeatable)
//   --no-name-offset KEY store members named KEY with the name offset 0xFFFFFFFF (repeatable)
//   --bad-magic          (test files) write a wrong magic
//   --truncate N         (test files) cut the file after N bytes
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/json_binary_writer/json_binary_writer.h"

int main(int argc, char** argv) {
  tools::JSONBinaryOptions options;
  std::string files[2];
  int fileCount = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--unnamed" && hasValue) {
      options.unnamedKeys.emplace_back(argv[++i]);
    } else if (argument == "--no-name-offset" && hasValue) {
      options.noNameOffsetKeys.emplace_back(argv[++i]);
    } else if (argument == "--bad-magic") {
      options.faults.badMagic = true;
    } else if (argument == "--truncate" && hasValue) {
      options.faults.truncateTo = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (fileCount < 2 && argument.rfind("--", 0) != 0) {
      files[fileCount++] = argument;
    } else {
      fileCount = -1;
      break;
    }
  }
  if (fileCount != 2) {
    std::fprintf(stderr,
                 "usage: json_binary_writer [--unnamed KEY] [--no-name-offset KEY] "
                 "[--bad-magic] [--truncate N] <input.json> <output.json>\n");
    return 2;
  }
  std::string error;
  if (!tools::ConvertJSONFile(files[0], files[1], options, &error)) {
    std::fprintf(stderr, "json_binary_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
