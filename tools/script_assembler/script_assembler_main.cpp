// Assembles the text form of a script file into a "#scp" image:
//   script_assembler [fault options] <input> <output>
// Fault options write a broken file on purpose: --bad-magic, --truncate=N, --function-table=N,
// --function-count=N, --globals-table=N, --global-count=N (numbers decimal or 0x hexadecimal).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/script_assembler/script_assembler.h"
#include "tools/tool_options.h"

int main(int argc, char** argv) {
  tools::script::ScriptFaults faults;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    const char* arg = argv[first];
    uint64_t n = 0;
    if (std::strcmp(arg, "--bad-magic") == 0) {
      faults.badMagic = true;
    } else if (tools::NumberOption(arg, "--truncate", &n)) {
      faults.truncateTo = n;
    } else if (tools::NumberOption(arg, "--function-table", &n)) {
      faults.functionTableOffset = static_cast<uint32_t>(n);
    } else if (tools::NumberOption(arg, "--function-count", &n)) {
      faults.functionCount = static_cast<uint32_t>(n);
    } else if (tools::NumberOption(arg, "--globals-table", &n)) {
      faults.globalsOffset = static_cast<uint32_t>(n);
    } else if (tools::NumberOption(arg, "--global-count", &n)) {
      faults.globalCount = static_cast<uint32_t>(n);
    } else {
      std::fprintf(stderr, "script_assembler: unknown option %s\n", arg);
      return 2;
    }
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [--bad-magic] [--truncate=N] [--function-table=N] [--function-count=N]\n"
                 "       [--globals-table=N] [--global-count=N] <input> <output>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!tools::script::AssembleFile(argv[first], argv[first + 1], faults, &error)) {
    std::fprintf(stderr, "script_assembler: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
