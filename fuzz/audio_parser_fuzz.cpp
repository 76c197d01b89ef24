// Feeds arbitrary bytes to the sound-file parsers, as each of the three kinds, from a block of
// exactly the input's size: an accepted file's data range and seek table must lie within the
// bytes, every seek query over the table stays inside it, and the sound-effect cache copies the
// data range out, so that a read past the input is caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/audio/data/audio_data_cache.h"
#include "core/audio/data/audio_data_parser.h"
#include "core/audio/data/audio_data_parser_nxopus.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kAudioFuzzNames[] = {"fuzz.wav", "fuzz.at9", "fuzz.nxopus"};

void AudioFuzzQueries(vrx::audio::AudioDataParser& parser, uint64_t size) {
  fuzz::Require(parser.GetDataOffset() <= size && parser.GetDataSize() <= size - parser.GetDataOffset());
  vrx::audio::AudioFormatInfo info;
  parser.GetFormat(&info);
  const vrx::audio::AudioByteBuffer* table = parser.GetSeekTable();
  if (table != nullptr) fuzz::Require(table->size == parser.GetSeekTableSize() && parser.GetSeekTableEnd() <= size);
  if (info.kind != vrx::audio::kAudioFileNXOpus || info.nxopus.frameSamples == 0) return;
  // A bounded walk over the frames, and a few byte budgets from a few starts.
  const uint32_t frames = info.sampleCount / info.nxopus.frameSamples + 2;
  for (uint32_t frame = 0; frame < frames && frame < 4096; ++frame) {
    (void)vrx::audio::NXOpusFrameOffset(table, info, frame);
  }
  for (const uint32_t start : {0u, info.sampleCount / 2, info.sampleCount}) {
    for (const uint32_t bytes : {0u, 1000u, 0xFFFFFFFFu}) {
      (void)vrx::audio::NXOpusSamplesInBytes(table, info, start, bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  vrx::audio::AudioDataCache cache;
  cache.Initialize(1 << 20, 2);
  for (uint32_t kind = vrx::audio::kAudioFileWave; kind <= vrx::audio::kAudioFileNXOpus; ++kind) {
    std::unique_ptr<vrx::audio::AudioDataParser> parser(vrx::audio::CreateAudioDataParser(kind));
    fuzz::Require(parser != nullptr);
    if (parser->OpenMemory(kAudioFuzzNames[kind - 1], block.data(), block.size()) && parser->Parse()) {
      AudioFuzzQueries(*parser, block.size());
    }
    parser->Close();
    (void)cache.Insert(kAudioFuzzNames[kind - 1], block.data(), block.size(), nullptr);
  }
  cache.Finalize();
  return 0;
}
