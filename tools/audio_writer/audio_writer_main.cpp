// Command-line front of the sound-file writer: one file of a sine tone (wave), or of placeholder
// frames (ATRAC9, NXOpus), from a few options, in any of the broken forms the writer knows.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/audio_writer/audio_writer.h"
#include "tools/tool_options.h"

namespace {

// Returns 2 so that a caller can tell a bad command line from a failed write, which exits with 1.
int Usage() {
  std::fprintf(stderr,
               "usage: audio_writer [--kind=wav|at9|nxopus] [--tone=HZ] [--milliseconds=MS] [--rate=HZ]\n"
               "                    [--channels=N] [--loop-start=S --loop-end=E [--loop-count=N]]\n"
               "                    [--damage=NAME] OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace audio = tools::audio;
  std::string kind = "wav";
  uint64_t tone = 440;
  uint64_t milliseconds = 200;
  uint64_t rate = 44100;
  uint64_t channels = 2;
  uint64_t loopStart = 0;
  uint64_t loopEnd = 0;
  uint64_t loopCount = 0;
  // Set by any of the three loop options. Only the wave branch looks at it, because there a loop
  // means an extra chunk; the NXOpus branch copies the loop values whether or not they were given.
  bool loop = false;
  audio::Damage damage = audio::Damage::None;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--kind=", 7) == 0) {
      kind = arg + 7;
      if (kind != "wav" && kind != "at9" && kind != "nxopus") return Usage();
    } else if (std::strncmp(arg, "--damage=", 9) == 0) {
      bool known = false;
      // The names are compared with those the writer itself reports, so a damage added to its list
      // is accepted here without a change to this parser.
      for (audio::Damage candidate : audio::AllDamages()) {
        if (std::strcmp(arg + 9, audio::DamageName(candidate)) == 0) {
          damage = candidate;
          known = true;
        }
      }
      if (!known) return Usage();
    } else if (tools::NumberOption(arg, "--tone", &tone) || tools::NumberOption(arg, "--milliseconds", &milliseconds) ||
               tools::NumberOption(arg, "--rate", &rate) || tools::NumberOption(arg, "--channels", &channels)) {
    } else if (tools::NumberOption(arg, "--loop-start", &loopStart) || tools::NumberOption(arg, "--loop-end", &loopEnd) ||
               tools::NumberOption(arg, "--loop-count", &loopCount)) {
      // One loop option is enough: --loop-count=3 alone still asks for a loop, with start and end
      // left at 0.
      loop = true;
    } else if (arg[0] != '-' && output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  // These bounds make the later narrowing casts lossless: at most 192000 * 600000 / 1000 =
  // 115200000 samples, which fits 32 bits, and at most 8 channels, which fits the 8-bit field of
  // NXOpus.
  if (output.empty() || rate == 0 || channels == 0 || channels > 8 || rate > 192000 || milliseconds > 600000) {
    return Usage();
  }
  // Multiplied in 64 bits before the division, so that short lengths keep their precision: 44100 *
  // 200 / 1000 = 8820 samples per channel with the defaults.
  const auto samples = static_cast<uint32_t>(rate * milliseconds / 1000);
  audio::Bytes bytes;
  if (kind == "wav") {
    audio::WaveDescription description;
    description.channels = static_cast<uint16_t>(channels);
    description.sampleRate = static_cast<uint32_t>(rate);
    description.data = audio::Tone(static_cast<double>(tone), samples, description.sampleRate, description.channels);
    if (loop) {
      description.writeSmpl = true;
      description.loops.push_back({static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd),
                                   static_cast<uint32_t>(loopCount)});
    }
    bytes = audio::WriteWave(description, damage);
  } else if (kind == "at9") {
    audio::Atrac9Description description;
    description.channels = static_cast<uint16_t>(channels);
    description.sampleRate = static_cast<uint32_t>(rate);
    // The division rounds down, so one block is added to cover the remainder. It also gives a file
    // of zero samples one block; factSamples keeps the exact length.
    description.blockCount = samples / description.samplesPerBlock + 1;
    description.factSamples = samples;
    bytes = audio::WriteAtrac9(description, damage);
  } else {
    audio::NXOpusDescription description;
    description.channels = static_cast<uint8_t>(channels);
    description.sampleRate = static_cast<uint32_t>(rate);
    // Counted from the duration alone, without the rate. A last partial frame is dropped, and a
    // length below one frame gives no frames.
    description.frameCount = static_cast<uint32_t>(milliseconds / description.frameDurationMs);
    description.loopStart = static_cast<uint32_t>(loopStart);
    description.loopEnd = static_cast<uint32_t>(loopEnd);
    // Clamped rather than cast, since a cast would wrap: 300 becomes 255 here, not 44.
    description.loopCount = static_cast<uint8_t>(loopCount > 255 ? 255 : loopCount);
    bytes = audio::WriteNXOpus(description, damage);
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays in its failed state through the write, so this one test
  // also reports a path that cannot be created.
  if (!file) {
    std::fprintf(stderr, "audio_writer: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
