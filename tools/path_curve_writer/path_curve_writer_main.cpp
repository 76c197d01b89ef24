// Command-line front of the path-curve writer: a curve through the points given, with straight
// sample lengths, written as a block or inside a scene data stream, optionally damaged.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/path_curve_writer/path_curve_writer.h"

namespace {

// Returns the exit code 2, so callers can write return Usage(); a failed write exits with 1
// instead.
int Usage() {
  std::fprintf(stderr,
               "usage: path_curve_writer [--div N] [--loop] [--damage NAME] [--scene ACTOR_ID [--index]]\n"
               "                         OUT.bin X,Y,Z...\n");
  return 2;
}

// Accepts exactly three numbers separated by commas. On failure the vector may already hold some
// of them, so the caller drops it.
bool ParsePoint(const std::string& text, std::vector<float>* point) {
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    point->push_back(std::strtof(at, &end));
    // end == at means no number was read. "1,2" fails at i = 1, where a comma is required, and
    // "1,2,3,4" fails at i = 2, where the text must end. Stopping here also keeps the next round
    // from reading past the terminator.
    if (end == at || (i < 2 && *end != ',') || (i == 2 && *end != '\0')) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t div = 10;
  bool loop = false;
  bool scene = false;
  bool indexed = false;
  uint32_t actorId = 0;
  tools::path_curve::Damage damage = tools::path_curve::Damage::None;
  std::string output;
  std::vector<std::vector<float>> points;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value matches none of the option branches and ends in ParsePoint,
    // which rejects it.
    const bool hasValue = i + 1 < argc;
    if (arg == "--div" && hasValue) {
      div = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--loop") {
      loop = true;
    } else if (arg == "--index") {
      indexed = true;
    } else if (arg == "--scene" && hasValue) {
      scene = true;
      // Base 0 accepts decimal as well as 0x notation.
      actorId = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--damage" && hasValue) {
      if (!tools::path_curve::FindDamage(argv[++i], &damage)) return Usage();
    } else if (arg[0] != '-' && output.empty()) {
      // The first argument without a leading '-' becomes the output, so a point such as 1,2,3 has
      // to come after it.
      output = arg;
    } else {
      // Arguments with a leading '-' that match no option also come here: -1,2,3 is a valid point,
      // an unknown option is not.
      std::vector<float> point;
      if (!ParsePoint(arg, &point)) return Usage();
      points.push_back(point);
    }
  }
  // Points are not required: without them the undamaged block is just its header.
  if (output.empty() || div > 4096) return Usage();
  tools::path_curve::Curve curve = tools::path_curve::StraightCurve(points, div);
  // Only bit 0 of the flag is set; no closing segment from the last point to the first is added.
  if (loop) curve.flag |= 1;
  const std::vector<uint8_t> bytes = scene ? tools::path_curve::WriteSceneData(curve, actorId, indexed, damage)
                                           : tools::path_curve::WriteBlock(curve, damage);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers opening and
  // writing.
  if (!file) {
    std::fprintf(stderr, "path_curve_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
