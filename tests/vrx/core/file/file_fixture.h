// Shared set-up of the file tests: a fresh folder as the current directory (packs are mounted
// by relative path), live file cache and pack managers, log capture, and quick file makers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/pack/pack_file_manager.h"
#include "tools/pack_writer/pack_writer.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace file_test {

// What a path too long for the engine's fixed-length strings leaves in the debugger log.
inline constexpr const char* kLengthOver = "StaticString length over!!\n\n";

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The handle of a text document's root value, for the calls that take a value.
inline vrx::JSON RootOf(vrx::JSONImplText& document) {
  return vrx::JSON{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
}

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    vrx::FileCacheManager::SetInstance(&cache_);
    vrx::PackFileManager::SetInstance(&packs_);
  }

  void TearDown() override {
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }

  // Writes a loose file below the current folder, creating its folders.
  static void WriteFile(const std::string& path, const std::string& content) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      ASSERT_TRUE(plat::CreateDirectories(path.substr(0, slash)));
    }
    plat::File file;
    ASSERT_TRUE(file.OpenWrite(path));
    ASSERT_EQ(file.Write(content.data(), content.size()), content.size());
  }

  static void MakePack(const std::string& name, const std::vector<tools::PackSource>& sources,
                       const tools::PackOptions& options = {}) {
    std::string error;
    ASSERT_TRUE(tools::WritePack(tools::PackPath(name), sources, options, &error)) << error;
  }

  // The whole content of an open stream, read in pieces of `piece` bytes.
  static std::string ReadAll(vrx::IOStream& stream, uint64_t piece = 4096) {
    std::string text;
    std::vector<char> buffer(piece);
    for (;;) {
      const uint64_t got = stream.Read(buffer.data(), piece);
      text.append(buffer.data(), got);
      if (got < piece) return text;
    }
  }

  // The content of `path` through a new stream, or "<closed>" when it does not open.
  static std::string OpenAndRead(const char* path, int32_t flags,
                                 int32_t mode = vrx::kStreamModeReadBinary) {
    vrx::FileStream stream;
    if (stream.Open(path, mode, flags) != 0) return "<closed>";
    return ReadAll(stream);
  }

  test::OutputCapture capture_;
  test::TempDir dir_;
  vrx::FileCacheManager cache_;
  vrx::PackFileManager packs_;

 private:
  std::filesystem::path previous_;
};

}  // namespace file_test
