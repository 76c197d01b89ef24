// input_replay_check <play file>: exits 0 when the input replay would play the file, else prints
// the file, the line and the reason of the first malformed line and exits 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/input/plat_input_replay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: input_replay_check <play file>\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s cannot be read\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.size() > plat::input::kReplayFileSizeLimit) {
    std::fprintf(stderr, "%s is larger than %llu bytes\n", argv[1],
                 static_cast<unsigned long long>(plat::input::kReplayFileSizeLimit));
    return 1;
  }
  std::vector<plat::input::ReplayEvent> events;
  std::string error;
  if (!plat::input::ParseReplay(text, argv[1], &events, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
