// The scene data writer's readable placement lists: one placement a line, made into the placement
// block that plants and map-object copies read from a map's data stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/scene_data_writer/scene_data_writer.h"

namespace scene_data_writer_placements_test {
namespace {

using tools::scene_data::Placement;

// The 16 floats of placement `i` of a block.
Placement PlacementOf(const std::vector<uint8_t>& block, size_t i) {
  Placement placement{};
  std::memcpy(placement.data(), block.data() + i * sizeof(Placement), sizeof(Placement));
  return placement;
}

TEST(SceneDataWriterPlacements, ListLinesBecomeMatricesOfTheBlockInOrder) {
  const char* kList =
      "# two tufts and a larger one\n"
      "-7.2 0 -11   # the first\n"
      "\n"
      "   1.5 0.25 3 2\n"
      "4 0 -1e1 0.5\n";
  std::vector<Placement> placements;
  std::string error;
  ASSERT_TRUE(tools::scene_data::ParsePlacements(kList, &placements, &error)) << error;
  ASSERT_EQ(placements.size(), 3u);
  const std::vector<uint8_t> block = tools::scene_data::PlacementBlock(placements);
  ASSERT_EQ(block.size(), 3u * 64u);
  // Rows of x axis, y axis, z axis and translation: the scale on the diagonal, the position last.
  const Placement first = PlacementOf(block, 0);
  EXPECT_EQ(first, (Placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -7.2f, 0, -11, 1}));
  const Placement second = PlacementOf(block, 1);
  EXPECT_EQ(second, (Placement{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1.5f, 0.25f, 3, 1}));
  EXPECT_EQ(PlacementOf(block, 2), tools::scene_data::MakePlacement(4, 0, -10, 0.5f));

  // An empty list is an empty block.
  ASSERT_TRUE(tools::scene_data::ParsePlacements("# none yet\n\n", &placements, &error)) << error;
  EXPECT_TRUE(tools::scene_data::PlacementBlock(placements).empty());
}

TEST(SceneDataWriterPlacements, BadLinesAreRefusedNamingTheLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"1 2\n", "line 1"},                    // too few numbers
      {"0 0 0\n1 2 3 4 5\n", "line 2"},       // too many
      {"0 0 0\n\n1 x 3\n", "line 3"},         // not a number
      {"1 2 3foo\n", "line 1"},               // a number with a tail
      {"1 2 3 0\n", "line 1"},                // no size
      {"1 2 3 -2\n", "line 1"},               // a negative scale
      {"1 2 nan\n", "line 1"},                // not finite
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Placement> placements;
    std::string error;
    EXPECT_FALSE(tools::scene_data::ParsePlacements(c.text, &placements, &error));
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace scene_data_writer_placements_test
