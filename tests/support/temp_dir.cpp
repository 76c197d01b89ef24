/*
 * Creates the folder through mkdtemp; if that fails, path_ stays empty and nothing is removed.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrx_test_XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Keeps filesystem errors from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test
