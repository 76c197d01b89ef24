#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/stream/file_io_stream.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/scene/scene_navigation_path.h"
#include "platform/vectormath/vectormath.h"
#include "support/temp_dir.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tools::nav::Grid;

// A 4 x 3 map: a raised ledge on the right, a hole in the middle of the first row.
constexpr const char kGrid[] = R"(# a small yard
size 4 3
cell 0.5
origin -1 2
max_step 0.4
height . 0
height u 0.3   # one step up
hole x
row .x.u
row ...u
row ...u
)";

TEST(NavigationWriterGridText, RowsBecomeNodesAtTheirHeightsAndTheBlockLoads) {
  Grid grid;
  std::string error;
  ASSERT_TRUE(tools::nav::ParseGridText(kGrid, &grid, &error)) << error;
  EXPECT_EQ(grid.width, 4);
  EXPECT_EQ(grid.depth, 3);
  EXPECT_FLOAT_EQ(grid.cellSize, 0.5f);
  EXPECT_FLOAT_EQ(grid.originX, -1.0f);
  EXPECT_FLOAT_EQ(grid.originZ, 2.0f);
  EXPECT_EQ(grid.At(0, 1, 0), Grid::kHole);
  EXPECT_FLOAT_EQ(grid.At(0, 3, 2), 0.3f);
  EXPECT_FLOAT_EQ(grid.At(0, 1, 1), 0.0f);

  std::vector<uint8_t> bytes = tools::nav::WriteBlock(tools::nav::BuildBlock(grid));
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  ASSERT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  vrx::SceneNavigationPath path;
  ASSERT_TRUE(path.LoadBlock(stream, bytes.size()));
  EXPECT_EQ(path.GetNodeCount(), 11u);
  // The ledge is one node per row, at x -1 + 3 x 0.5.
  const vrx::SceneNavigationPath::Node* ledge = path.FindNearestNode(vmath::Vector3(0.5f, 0.3f, 3.0f), 0.5f);
  ASSERT_NE(ledge, nullptr);
  EXPECT_FLOAT_EQ(path.GetNodePosition(*ledge).y, 0.3f);
}

TEST(NavigationWriterGridText, BadLinesAreRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"size 2 1\nheight . 0\nrow ..\nfloor 2\n", "line 4: unknown statement floor"},
      {"height . 0\nrow ..\n", "line 2: row before size"},
      {"size 2 1\nheight . 0\nrow ...\n", "line 3: row of 3 nodes, not 2"},
      {"size 2 1\nheight . 0\nrow .o\n", "line 3: character o has no height"},
      {"size 2 2\nheight . 0\nrow ..\n", "line 3: 1 rows of 2"},
      {"size 2 1\nheight . 0\nrow ..\nrow ..\n", "line 4: more than 1 rows"},
      {"size 0 4\n", "line 1: size out of 1 to 8192"},
      {"size 8193 1\n", "line 1: size out of 1 to 8192"},
      {"size 2 1\nsize 2 1\n", "line 2: size given twice"},
      {"cell 0\n", "line 1: cell size must be a number above 0"},
      {"origin 1 z\n", "line 1: bad number"},
      {"max_step -1\n", "line 1: max_step must be a number of at least 0"},
      {"height .. 0\n", "line 1: a node is one character: .."},
      {"height . nan\n", "line 1: bad number nan"},
      {"height . 0\nhole .\n", "line 2: character . given twice"},
      {"size 2\n", "line 1: expected size W D"},
      {"# nothing\n", "line 1: no size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Grid grid;
    std::string error;
    EXPECT_FALSE(tools::nav::ParseGridText(c.text, &grid, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(NavigationWriterGridText, AFileIsRefusedWithItsName) {
  test::TempDir dir;
  const std::string input = dir.Join("yard.txt");
  std::ofstream(input) << "size 1 1\nrow .\n";
  std::string error;
  EXPECT_FALSE(tools::nav::WriteGridFile(input, dir.Join("yard.bin"), &error));
  EXPECT_EQ(error, input + ": line 2: character . has no height");
  EXPECT_FALSE(tools::nav::WriteGridFile(dir.Join("none.txt"), dir.Join("none.bin"), &error));
  EXPECT_EQ(error, dir.Join("none.txt") + ": cannot read");
}

}  // namespace
