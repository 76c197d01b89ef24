/*
 * Writes small scene data files, opens them through SceneDataStream and checks which block's bytes
 * a search by type hash and actor id finds. The bytes come from the scene data writer or are
 * spelled out by hand, and Write puts them at the same path each time. FindBlock reports the size
 * and leaves the stream at the block's data, where Found starts to read. The searches run with and
 * without a leading index, and on short, empty and damaged files.
 */
#include "core/scene/scene_data_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_fixture.h"
#include "tools/scene_data_writer/scene_data_writer.h"

namespace scene_data_stream_test {

namespace {

using tools::scene_data::Block;
using tools::scene_data::Damage;
using vrx::SceneDataStream;

const uint32_t kBasic = 0xAE47A5A8u;
const uint32_t kVFX = 0xAB1C45AAu;

class SceneDataStreamTest : public scene_test::SceneFixture {
 protected:
  void Write(const std::vector<uint8_t>& bytes) { WriteFile("scene/m.bin", std::string(bytes.begin(), bytes.end())); }

  // The block's bytes when FindBlock finds it, "<none>" otherwise.
  static std::string Found(SceneDataStream& stream, uint32_t typeHash, uint32_t actorId) {
    uint32_t size = 0;
    if (!stream.FindBlock(typeHash, actorId, &size)) return "<none>";
    std::string data(size, '\0');
    if (stream.GetStream()->Read(data.data(), size) != size) return "<short>";
    return data;
  }

  // Basic with actor 7 occurs twice to show which duplicate wins, and the third block has no data
  // to show that size 0 is still a find.
  const std::vector<Block> blocks_ = {{kBasic, 7, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
                                      {kVFX, 0x05000001u, {'w', 'x', 'y', 'z'}},
                                      {kBasic, 8, {}},
                                      {kBasic, 7, {'l', 'a', 't', 'e'}}};
};

TEST_F(SceneDataStreamTest, FindsBlocksWithAndWithoutTheIndex) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "sequential");
    Write(tools::scene_data::WriteSceneData(blocks_, indexed));
    SceneDataStream stream;
    ASSERT_TRUE(stream.Open("scene/m.bin"));
    // The index counts its own header as a record: 4 blocks give 5, or 80 bytes before the first
    // block.
    EXPECT_EQ(stream.GetIndex().GetCount(), indexed ? 5u : 0u);
    // Blocks of 8 and 4 bytes: without the index the second block's data starts at 16 + 8 + 16.
    uint32_t size = 0;
    ASSERT_TRUE(stream.FindBlock(kVFX, 0x05000001u, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(stream.GetStream()->Tell(), indexed ? 16u * 5 + 40 : 40u);
    EXPECT_EQ(stream.GetStream()->Tell(), tools::scene_data::DataOffset(blocks_, indexed, 1));
    EXPECT_EQ(Found(stream, kVFX, 0x05000001u), "wxyz");
    // This search goes back from the second block to the first, so a search must not continue from
    // where the last one ended.
    EXPECT_EQ(Found(stream, kBasic, 7), "abcdefgh");  // the first of two wins
    EXPECT_EQ(Found(stream, kBasic, 8), "");
    EXPECT_EQ(Found(stream, kBasic, 9), "<none>");
    EXPECT_EQ(Found(stream, kVFX, 7), "<none>");
  }
}

TEST_F(SceneDataStreamTest, AnIndexOfOneRecordFindsNothing) {
  Write({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // index header, count 1
         0xA8, 0xA5, 0x47, 0xAE, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // a block the index omits
  SceneDataStream stream;
  ASSERT_TRUE(stream.Open("scene/m.bin"));
  // The 16 bytes after the index form a matching header of size 0, so a sequential scan would
  // return "". An index is therefore final, with no scan to fall back on.
  EXPECT_EQ(Found(stream, kBasic, 7), "<none>");
}

TEST_F(SceneDataStreamTest, MissingEmptyAndShortFilesFindNothing) {
  SceneDataStream stream;
  EXPECT_FALSE(stream.Open("scene/none.bin"));
  EXPECT_EQ(Found(stream, kBasic, 7), "<none>");
  EXPECT_EQ(stream.GetStream(), nullptr);

  Write({});
  EXPECT_FALSE(stream.Open("scene/m.bin"));
  EXPECT_EQ(Found(stream, 0, 0), "<none>");

  // Fewer bytes than a header: nothing is read, not even a header of zeros that would match.
  Write({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(stream.Open("scene/m.bin"));
  EXPECT_EQ(Found(stream, 0, 0), "<none>");
}

TEST_F(SceneDataStreamTest, DamagedFilesAreRefusedWithoutReadingPastTheEnd) {
  const Block last = blocks_[1];
  for (bool indexed : {false, true}) {
    for (Damage damage : tools::scene_data::AllDamages()) {
      if (damage == Damage::None) continue;
      SCOPED_TRACE(std::string(indexed ? "indexed " : "sequential ") + tools::scene_data::DamageName(damage));
      Write(tools::scene_data::WriteSceneData({blocks_[0], last}, indexed, damage));
      capture_.Clear();
      SceneDataStream stream;
      const bool opened = stream.Open("scene/m.bin");
      const bool indexOnly = damage == Damage::CountTooLarge || damage == Damage::OffsetPastEnd || damage == Damage::SizePastEnd;
      if (!indexed && indexOnly) {
        // The index damages change nothing in a file without one.
        EXPECT_EQ(Found(stream, last.typeHash, last.actorId), "wxyz");
        continue;
      }
      // Only the bad count makes Open fail. The other damages show up when the last block is
      // searched for, and the first block stays readable.
      if (damage == Damage::CountTooLarge) {
        EXPECT_FALSE(opened);
        EXPECT_NE(capture_.StandardOutput().find("does not fit the file"), std::string::npos);
      } else {
        EXPECT_TRUE(opened);
        EXPECT_EQ(Found(stream, blocks_[0].typeHash, blocks_[0].actorId), "abcdefgh");
      }
      EXPECT_EQ(Found(stream, last.typeHash, last.actorId), "<none>");
    }
  }
}

}  // namespace

}  // namespace scene_data_stream_test
