// Writes a ".tbl" table file from its readable form:
//   table_writer [fault options] <input> <output>
// Fault options write a broken file on purpose: --section-count=N, --truncate=N (numbers decimal
// or 0x hexadecimal).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/table_writer/table_writer.h"
#include "tools/tool_options.h"

int main(int argc, char** argv) {
  tools::table::TableFaults faults;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    uint64_t n = 0;
    if (tools::NumberOption(argv[first], "--section-count", &n)) {
      faults.sectionCount = static_cast<uint32_t>(n);
    } else if (tools::NumberOption(argv[first], "--truncate", &n)) {
      faults.truncateTo = n;
    } else {
      std::fprintf(stderr, "table_writer: unknown option %s\n", argv[first]);
      return 2;
    }
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [--section-count=N] [--truncate=N] <input> <output>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!tools::table::WriteTableFile(argv[first], argv[first + 1], faults, &error)) {
    std::fprintf(stderr, "table_writer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
