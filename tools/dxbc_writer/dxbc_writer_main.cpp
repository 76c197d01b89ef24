// Command-line front of the DXBC writer: turns a description file into one ".fxo" container per
// shader, or into a C++ source holding them all (how the engine's built-in shaders are made).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/tool_text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: dxbc_writer DESCRIPTION OUTPUT_FOLDER\n"
               "       dxbc_writer --source OUT.cpp --header HEADER --namespace NAMESPACE DESCRIPTION\n");
  return 2;
}

// A failed open leaves the stream in its failed state, so the write does nothing and the result is
// false. No folder is created here: the one named in `path` must already exist.
bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, header, nameSpace;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that comes last has no value to take, so it falls through to the next branch and
    // ends in the usage text.
    if ((arg == "--source" || arg == "--header" || arg == "--namespace") && i + 1 < argc) {
      (arg == "--source" ? source : arg == "--header" ? header : nameSpace) = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  // A non-empty --source value picks the mode. Source mode needs one positional argument and both
  // other options; folder mode needs two positional arguments and ignores --header and
  // --namespace.
  const bool sourceMode = !source.empty();
  if (positional.size() != (sourceMode ? 1u : 2u) || (sourceMode && (header.empty() || nameSpace.empty()))) {
    return Usage();
  }
  std::string text;
  if (!tools::ReadTextFile(positional[0], &text)) {
    std::fprintf(stderr, "dxbc_writer: cannot read %s\n", positional[0].c_str());
    return 1;
  }
  std::vector<tools::dxbc::ShaderDescription> shaders;
  std::string error;
  if (!tools::dxbc::ParseDescriptions(text, &shaders, &error)) {
    std::fprintf(stderr, "dxbc_writer: %s: %s\n", positional[0].c_str(), error.c_str());
    return 1;
  }
  if (sourceMode) {
    // Only the file name is passed on as the origin: "data/shaders.txt" becomes "shaders.txt", so
    // the folder typed on the command line does not reach the generated source.
    const size_t slash = positional[0].find_last_of('/');
    const std::string origin = slash == std::string::npos ? positional[0] : positional[0].substr(slash + 1);
    const std::string code = tools::dxbc::WriteSource(shaders, header, nameSpace, origin);
    if (!WriteFile(source, code.data(), code.size())) {
      std::fprintf(stderr, "dxbc_writer: cannot write %s\n", source.c_str());
      return 1;
    }
    return 0;
  }
  for (const tools::dxbc::ShaderDescription& shader : shaders) {
    const std::vector<uint8_t> bytes = tools::dxbc::WriteContainer(shader);
    // A variant's file name carries the '#' and key from its shader name. The first failed write
    // ends the run and leaves the files written before it in place.
    const std::string path = positional[1] + "/" + shader.name + ".fxo";
    if (!WriteFile(path, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "dxbc_writer: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
