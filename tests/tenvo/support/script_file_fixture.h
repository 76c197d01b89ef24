// Set-up of the game's script tests: a fresh folder as the current directory with the file
// managers and a resource cache, and script files written there ("script/<name>.dat") from
// images or text assembled by the script assembler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/resource/resource_cache.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/script_assembler/script_assembler.h"

namespace script_test {

class ScriptFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    vrx::FileCacheManager::SetInstance(&files_);
    vrx::PackFileManager::SetInstance(&packs_);
    vrx::ResourceCache::SetInstance(&cache_);
    ASSERT_EQ(cache_.Initialize(), 0);
  }
  void TearDown() override {
    cache_.Finalize();
    vrx::ResourceCache::SetInstance(nullptr);
    vrx::PackFileManager::SetInstance(nullptr);
    vrx::FileCacheManager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }

  // Writes the image as script/<name><extension>; the file layer reads a backslash in the name
  // as a folder separator.
  static void WriteImage(const std::string& name, const tools::script::ScriptImage& image,
                         const char* extension = ".dat") {
    std::string where = "script/" + name + extension;
    std::replace(where.begin(), where.end(), '\\', '/');
    const std::filesystem::path path = where;
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.bytes.data(), 1, image.bytes.size(), file);
    std::fclose(file);
  }
  // Assembles the text form into script/<name>.dat.
  static void WriteText(const std::string& name, const std::string& text) {
    tools::script::ScriptAssembler assembler;
    std::string error;
    ASSERT_TRUE(tools::script::AssembleText(text, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    WriteImage(name, image);
  }

  // Writes a script whose function Main pushes the arguments (the first argument is pushed last),
  // runs `command group index`, drops the arguments and then runs `tail` (assembler text); answers
  // the script's name.
  static std::string WriteCommandCall(uint32_t group, uint32_t index, const std::vector<std::string>& arguments,
                                      const std::string& tail = "") {
    static int counter = 0;
    std::string body;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command " + std::to_string(group) + " " + std::to_string(index) + " " +
            std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n" + tail;
    const std::string name = "t/call" + std::to_string(counter++);
    WriteText(name, "function Main\n" + body + "  return\n");
    return name;
  }

  std::string Log() const { return capture_.StandardOutput(); }
  // How often `part` stands in `text`.
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  test::OutputCapture capture_;
  test::TempDir dir_;
  vrx::FileCacheManager files_;
  vrx::PackFileManager packs_;
  vrx::ResourceCache cache_;

 private:
  std::filesystem::path previous_;
};

}  // namespace script_test
