// Random bytes as JSON text: the reader refuses or reads them without touching memory outside
// the text, and whatever it reads is written back (plain and compact) and read again as an
// equal tree. A broken round trip stops the run with a trap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/file/json/json_text_parser.h"
#include "core/file/json/json_text_value.h"
#include "core/file/json/json_text_writer.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

void RoundTrip(const vrx::JSONTextValue* root, bool compact) {
  vrx::JSONTextBuffer text;
  Require(vrx::SerializeJSONText(root, compact, &text));
  vrx::JSONTextValue* again = vrx::ParseJSONText(text.GetData());
  Require(again != nullptr);
  Require(vrx::JSONTextValuesEqual(root, again));
  vrx::FreeJSONTextValue(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader takes NUL-terminated text, as the file layer hands it over.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  vrx::JSONTextValue* root = vrx::ParseJSONText(text.data());
  if (root == nullptr) return 0;
  RoundTrip(root, false);
  RoundTrip(root, true);
  vrx::JSONTextValue* copy = vrx::CopyJSONTextValue(root, nullptr, 0);
  Require(copy != nullptr && vrx::JSONTextValuesEqual(root, copy));
  vrx::FreeJSONTextValue(copy);
  vrx::FreeJSONTextValue(root);
  return 0;
}
