// Command-line front of the save image writer: a record from a text description (see
// save_image_writer.h), optionally broken, written as the play-data image or the settings record.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/save_image_writer/save_image_writer.h"

namespace {

// Exit code 2 stands for a wrong command line; read, parse and write failures exit with 1.
int Usage() {
  std::fprintf(stderr, "usage: save_image_writer [--damage NAME] DESCRIPTION.txt OUT.bin\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tools::save_image::Damage damage = tools::save_image::Damage::None;
  std::string input;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // --damage as the last argument has no value, so it falls to the final branch and ends in the
    // usage text.
    if (arg == "--damage" && i + 1 < argc) {
      const std::string name = argv[++i];
      bool known = false;
      // AllDamages includes None here, so --damage none is accepted and asks for the intact image.
      for (tools::save_image::Damage candidate : tools::save_image::AllDamages()) {
        if (name == tools::save_image::DamageName(candidate)) {
          damage = candidate;
          known = true;
        }
      }
      if (!known) return Usage();
    } else if (arg[0] != '-' && input.empty()) {
      // The first plain argument is the input and the second the output; a third one is refused.
      input = arg;
    } else if (arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();
  std::ifstream in(input);
  if (!in) {
    std::fprintf(stderr, "save_image_writer: cannot read %s\n", input.c_str());
    return 1;
  }
  std::stringstream text;
  // Reads the whole file at once. An empty file yields empty text, which parses without error and
  // gives the default description: a game record from the reset image.
  text << in.rdbuf();
  tools::save_image::Description description;
  std::string error;
  // Parsing comes before the output is opened, so a bad description leaves an existing output file
  // untouched.
  if (!tools::save_image::ParseDescription(text.str(), &description, &error)) {
    std::fprintf(stderr, "save_image_writer: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = tools::save_image::WriteImage(description, damage);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed as well, so it is reported here too.
  if (!out) {
    std::fprintf(stderr, "save_image_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
