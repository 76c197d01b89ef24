// A navigation grid made by the navigation writer and loaded as the scene would load it, for the
// tests of what reads navigation cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/scene/scene_navigation_path.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace navigation_test {

inline std::unique_ptr<vrx::SceneNavigationPath> LoadGrid(const tools::nav::Grid& grid) {
  auto path = std::make_unique<vrx::SceneNavigationPath>();
  std::vector<uint8_t> bytes = tools::nav::WriteBlock(tools::nav::BuildBlock(grid));
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  EXPECT_EQ(stream.Open(nullptr, vrx::kStreamModeReadBinary), 0);
  EXPECT_TRUE(path->LoadBlock(stream, bytes.size()));
  return path;
}

}  // namespace navigation_test
