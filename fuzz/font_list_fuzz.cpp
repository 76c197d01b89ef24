// Random bytes as the asset configuration (binary JSON), whose "Font" list names the fonts the
// font list loads. Three fonts exist, "font_a", "font_b" and "font_c" (the names the seeds use),
// each a glyph table and a texture; any other name finds no file or is refused. Whatever the list
// holds, every font loaded looks up within its table (fuzz::CheckFontList).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/font_writer/font_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  const std::vector<uint8_t> texture = tools::dds::WriteDDS(tools::dds::Description{});
  uint32_t count = 1;
  for (const char* name : {"font_a", "font_b", "font_c"}) {
    tools::font::Description font;
    font.glyphs = tools::font::MakeGlyphs(count, 32, 3);
    count += 40;
    const std::vector<uint8_t> table = tools::font::WriteFont(font);
    fuzz::WriteFile(std::string("asset/common/font/") + name + ".fnt", table.data(), table.size());
    fuzz::WriteFile(std::string("asset/dx11/image/") + name + ".dds", texture.data(), texture.size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("asset/asset_config.json", data, size);
  fuzz::CheckFontList();
  return 0;
}
