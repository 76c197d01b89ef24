// Command-line front of the movie writer: one WebM file of generated pictures and tone.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/movie_writer/movie_writer.h"
#include "tools/tool_options.h"

// Exits with 0 when the movie is written, 1 when making or saving it fails, and 2 for a wrong
// command line. Options not given keep the recipe's defaults, and a zero size or rate is left for
// MakeMovie to refuse.
int main(int argc, char** argv) {
  tools::movie::MovieRecipe recipe;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    uint64_t value = 0;
    const char* arg = argv[i];
    if (tools::NumberOption(arg, "--width", &value)) {
      recipe.width = static_cast<uint32_t>(value);
    } else if (tools::NumberOption(arg, "--height", &value)) {
      recipe.height = static_cast<uint32_t>(value);
    } else if (tools::NumberOption(arg, "--frames", &value)) {
      recipe.frameCount = static_cast<uint32_t>(value);
    } else if (tools::NumberOption(arg, "--fps", &value)) {
      recipe.fps = static_cast<uint32_t>(value);
    } else if (std::strcmp(arg, "--no-audio") == 0) {
      recipe.audio = false;
    } else if (arg[0] != '-' && out == nullptr) {
      out = arg;
    } else {
      // An unknown option or a second path clears the output name, so the usage text is shown even
      // if a path came first.
      out = nullptr;
      break;
    }
  }
  if (out == nullptr) {
    std::fprintf(stderr, "usage: movie_writer [--width=W] [--height=H] [--frames=N] [--fps=F] [--no-audio] OUT.webm\n");
    return 2;
  }
  return tools::movie::SaveMovie(recipe, out) ? 0 : 1;
}
