// Random bytes as a data text used as a format: byte 0 the output size (0 to 255), byte 1 which
// arguments follow (bits 0-2 their count, bits 3-7 where in a fixed pool they start, the text
// itself among them), the rest the text. The formatter stays inside the output buffer, always
// terminates it, and a cut output is the start of the same text formatted into a large buffer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/vrx_safe_format.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr uint32_t kLargeSize = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t outSize = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const char* format = text.c_str();  // an inner NUL ends the text early, as it would in a table
  const vrx::FormatArg pool[] = {-12345,         4294967295u,  -1.5e300,   std::nan(""),
                                 static_cast<const char*>(nullptr), "ab%n%s", format, INT64_MIN,
                                 0.125,          0,            UINT64_MAX, "\xE3\x81\x82"};
  constexpr uint32_t kPool = sizeof(pool) / sizeof(pool[0]);
  std::vector<vrx::FormatArg> args;
  for (uint32_t i = 0; i < (data[1] & 7u); ++i) args.push_back(pool[((data[1] >> 3) + i) % kPool]);

  std::vector<char> large(kLargeSize);
  const int largeResult = vrx::SafeFormat(large.data(), kLargeSize, format, args.data(),
                                          static_cast<uint32_t>(args.size()));
  const size_t largeLength = strnlen(large.data(), kLargeSize);
  Require(largeLength < kLargeSize);
  Require(largeResult < 0 ? largeLength == kLargeSize - 1 : largeLength == size_t(largeResult));

  // Exactly the size asked for, so that the address sanitizer sees a write past its end.
  std::vector<char> small(outSize);
  const int result = vrx::SafeFormat(small.data(), outSize, format, args.data(),
                                     static_cast<uint32_t>(args.size()));
  if (outSize == 0) {
    Require(result == -1);
    return 0;
  }
  const size_t length = strnlen(small.data(), outSize);
  Require(length < outSize);
  Require(std::memcmp(small.data(), large.data(), length) == 0);
  if (result >= 0) {
    Require(length == size_t(result) && largeResult == result);
  } else {
    Require(length == outSize - 1 && (largeResult < 0 || largeLength > length));
  }
  return 0;
}
