// Random bytes as the glyph table of a font the asset configuration lists: the font list loads it
// (whatever its glyph count claims, no look-up reads past the records the file holds) and every
// look-up finds the record of the code it was asked for (fuzz::CheckFontList).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  std::string error;
  fuzz::Require(tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": [{"name": "fuzz"}]})", {}, &error));
  const std::vector<uint8_t> texture = tools::dds::WriteDDS(tools::dds::Description{});
  fuzz::WriteFile("asset/dx11/image/fuzz.dds", texture.data(), texture.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("asset/common/font/fuzz.fnt", data, size);
  fuzz::CheckFontList();
  return 0;
}
