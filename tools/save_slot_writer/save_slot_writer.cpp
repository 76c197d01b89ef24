/*
 * Produces the files of a save slot and places them under savedata/<name> below a root folder.
 * WriteDataFile turns an image into the data file's bytes, plain, compressed or malformed in a
 * chosen way, and WriteDetail builds the JSON text. Neither touches the disk. WriteSlot takes such
 * finished bytes and writes them without looking at their content, so a caller can combine any
 * data with any detail text.
 */
#include "tools/save_slot_writer/save_slot_writer.h"

#include <zstd.h>

#include <filesystem>
#include <fstream>

namespace tools::save_slot {
namespace {

// Opening is not tested separately: a stream that failed to open fails the write as well, so the
// one test covers both.
bool WriteBytes(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (out) return true;
  if (error != nullptr) *error = "cannot write " + path.string();
  return false;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& image) {
  // ZSTD_compressBound gives the largest possible result for this size, so the compression cannot
  // run out of room; the buffer is then cut to the length actually used.
  std::vector<uint8_t> frame(ZSTD_compressBound(image.size()));
  frame.resize(ZSTD_compress(frame.data(), frame.size(), image.data(), image.size(), 1));
  return frame;
}

// Puts a backslash before quotes and backslashes and writes a line feed as the two characters \n,
// so such text cannot end the JSON string early.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

const char* DataKindName(DataKind kind) {
  switch (kind) {
    case DataKind::Raw: return "raw";
    case DataKind::Zstd: return "zstd";
    case DataKind::Empty: return "empty";
    case DataKind::Random: return "random";
    case DataKind::WrongContentSize: return "wrong_content_size";
    case DataKind::Claims2To40: return "claims_2_40";
    case DataKind::Truncated: return "truncated";
  }
  return "?";
}

std::vector<DataKind> AllDataKinds() {
  return {DataKind::Raw, DataKind::Zstd, DataKind::Empty, DataKind::Random, DataKind::WrongContentSize,
          DataKind::Claims2To40, DataKind::Truncated};
}

std::vector<uint8_t> WriteDataFile(const std::vector<uint8_t>& image, DataKind kind) {
  switch (kind) {
    case DataKind::Raw: return image;
    case DataKind::Zstd: return Compress(image);
    case DataKind::Empty: return {};
    case DataKind::Random: {
      std::vector<uint8_t> bytes(1000);
      // A xorshift generator with a fixed seed gives the same 1000 bytes on every run. The seed
      // must not be 0, or every byte would be 0.
      uint32_t seed = 2463534242u;
      for (uint8_t& byte : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = static_cast<uint8_t>(seed);
      }
      return bytes;
    }
    case DataKind::WrongContentSize:
      // Compresses the first half of the image, so the frame itself is valid but unpacks to half
      // the expected size: 306 bytes for a 612-byte image.
      return Compress(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2)));
    // The image is not used: these 16 bytes claim 2^40 bytes of content and carry none.
    case DataKind::Claims2To40:
      // Magic, a single-segment descriptor with an 8-byte content size, 2^40, then an empty raw
      // last block.
      return {0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0, 0x01, 0, 0};
    case DataKind::Truncated: {
      std::vector<uint8_t> frame = Compress(image);
      // Removes the last 8 bytes of a valid frame; the test keeps the subtraction from wrapping
      // for a frame of 8 bytes or fewer.
      frame.resize(frame.size() > 8 ? frame.size() - 8 : 0);
      return frame;
    }
  }
  return {};
}

// Numbers are written without quotes or padding, so month 3 is 3 and not 03; the three texts go
// through Quote.
std::string WriteDetail(const Detail& detail) {
  return "{\n    \"Time\": {\n        \"year\": " + std::to_string(detail.year) + ",\n        \"month\": " +
         std::to_string(detail.month) + ",\n        \"day\": " + std::to_string(detail.day) +
         ",\n        \"hour\": " + std::to_string(detail.hour) + ",\n        \"minute\": " +
         std::to_string(detail.minute) + ",\n        \"second\": " + std::to_string(detail.second) +
         "\n    },\n    \"title\": " + Quote(detail.title) + ",\n    \"subtitle\": " + Quote(detail.subtitle) +
         ",\n    \"detail\": " + Quote(detail.detail) + ",\n    \"user_param\": " + std::to_string(detail.userParam) +
         "\n}\n";
}

std::vector<uint8_t> TinyIcon() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
          0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
          0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
          0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
          0x42, 0x60, 0x82};
}

bool WriteSlot(const std::string& root, const std::string& name, const std::vector<uint8_t>& data,
               const std::string& detailText, bool icon, std::string* error) {
  const std::filesystem::path folder = std::filesystem::path(root) / "savedata" / name;
  std::error_code code;
  // The error_code form reports failure through code instead of throwing, and a folder that
  // already exists is no error.
  std::filesystem::create_directories(folder, code);
  if (code) {
    if (error != nullptr) *error = "cannot create " + folder.string();
    return false;
  }
  // Files are written in the order data, icon, detail. The first failure ends the call and leaves
  // the files written before it in place.
  if (!WriteBytes(folder / "user.dat", data.data(), data.size(), error)) return false;
  // Without the icon flag nothing is written or deleted, so an icon from an earlier call stays.
  if (icon) {
    const std::vector<uint8_t> png = TinyIcon();
    if (!WriteBytes(folder / "icon0.png", png.data(), png.size(), error)) return false;
  }
  // An empty text means that no detail file is wanted and counts as success.
  return detailText.empty() || WriteBytes(folder / "detail.json", detailText.data(), detailText.size(), error);
}

}  // namespace tools::save_slot
