/*
 * Checks the pack archive writer from three sides: the bytes it builds against an archive put
 * together by hand, the input it must turn down, and a packed folder read back through the engine.
 * The first two work in memory through BuildPack, the last on real files through PackFolder, Mount
 * and FileStream. That last test changes process-wide state, the working directory and the pack
 * manager instance, and puts it back in reverse order.
 */
#include "tools/pack_writer/pack_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file/stream/file_stream.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/text/vrx_hash.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace pack_writer_test {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Emits the low byte first whatever the host's byte order, so 52 becomes the bytes 52, 0, 0, 0.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TEST(PackWriter, LaysOutANarrowArchiveSortedByNameHash) {
  // Given as "b" then "a"; "a" hashes lower, so it comes first in the directory and the data.
  const uint32_t hashA = vrx::ComputeNameHash("a");
  const uint32_t hashB = vrx::ComputeNameHash("b");
  ASSERT_LT(hashA, hashB);

  std::vector<uint8_t> expected = Bytes("VPAC");
  Put32(expected, 2);
  Put32(expected, 52);  // 16 + 2 x 16 + "a\0b\0"
  Put32(expected, 0);
  // An entry is name hash, name offset, size and data offset. Names start at 48, after 16 bytes of
  // header and two 16-byte entries; "a" and its NUL take two bytes, which puts "b" at 50. Data
  // starts at 52, and the three bytes of "AAA" put "BB" at 55.
  for (uint32_t value : {hashA, 48u, 3u, 52u}) Put32(expected, value);
  for (uint32_t value : {hashB, 50u, 2u, 55u}) Put32(expected, value);
  for (const char* part : {"a", "b"}) expected.insert(expected.end(), part, part + 2);
  for (const char* part : {"AAA", "BB"}) expected.insert(expected.end(), part, part + strlen(part));

  std::vector<uint8_t> built;
  std::string error;
  ASSERT_TRUE(tools::BuildPack({{"b", Bytes("BB")}, {"a", Bytes("AAA")}}, {}, &built, &error));
  EXPECT_EQ(built, expected);
}

TEST(PackWriter, RefusesWhatTheFormatCannotHold) {
  std::vector<uint8_t> built;
  std::string error;
  // The explicit length keeps the NUL inside the name; a plain literal would be cut to "a" and be
  // a valid name.
  EXPECT_FALSE(tools::BuildPack({{std::string("a\0b", 3), Bytes("x")}}, {}, &built, &error));
  EXPECT_FALSE(error.empty());
  tools::PackSource far("far", Bytes("x"));
  far.dataOffset = uint64_t{1} << 32;
  error.clear();
  EXPECT_FALSE(tools::BuildPack({far}, {}, &built, &error));  // narrow: 32-bit offsets
  EXPECT_FALSE(error.empty());
  tools::PackOptions wide;
  wide.wide = true;
  EXPECT_TRUE(tools::BuildPack({far}, wide, &built, &error));
}

TEST(PackWriter, PacksAFolderTheEngineCanMount) {
  test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string content = dir.Join("content");
  ASSERT_TRUE(plat::CreateDirectories(content + "/script/sub"));
  const struct {
    const char* name;
    const char* text;
  } files[] = {{"top.txt", "top"}, {"script/a.dat", "script a"}, {"script/sub/b.dat", "deep b"}};
  for (const auto& file : files) {
    ASSERT_TRUE(plat::WriteFileAtomically(content + "/" + file.name, file.text, strlen(file.text)));
  }
  std::string error;
  ASSERT_TRUE(tools::PackFolder(content, dir.Join("game"), "sample", {}, &error)) << error;

  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Join("game"));
  {
    test::OutputCapture capture;
    vrx::PackFileManager packs;
    // Open is handed no manager, so the streams below depend on this instance; it must be cleared
    // before packs goes out of scope.
    vrx::PackFileManager::SetInstance(&packs);
    ASSERT_NE(packs.Mount("sample"), vrx::kInvalidPackId);
    for (const auto& file : files) {
      vrx::FileStream stream;
      ASSERT_EQ(stream.Open(file.name, vrx::kStreamModeReadBinary, vrx::kFileOpenUsePacks), 0)
          << file.name;
      std::string text(stream.GetSize(), '\0');
      EXPECT_EQ(stream.Read(text.data(), text.size()), text.size());
      EXPECT_EQ(text, file.text);
    }
    vrx::PackFileManager::SetInstance(nullptr);
  }
  std::filesystem::current_path(previous);
}

}  // namespace

}  // namespace pack_writer_test
