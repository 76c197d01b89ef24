// The sample minimap models' programs: every material of each minimap model names the minimap's
// shader, whose pass-1 programs (the pass the minimap's renderer draws) read the renderer's five
// constants where the renderer writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tenvo/support/sample_content.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/tool_text.h"

namespace minimap_renderer_test {
namespace {

TEST(MinimapShaderTest, TheMinimapModelsDrawPassOneWithTheRenderersFiveConstants) {
  for (const char* model : {"mm_sample01", "mm_sample01_path", "mm_sample02"}) {
    std::string text;
    // A model file that can't be read ends the whole test here, so neither the later models nor
    // the shader programs are checked.
    ASSERT_TRUE(tools::ReadTextFile(std::string(tenvo_test::SampleModelsFolder()) + "/" + model + ".txt", &text)) << model;
    std::istringstream lines(text);
    std::string line;
    int materials = 0;
    while (std::getline(lines, line)) {
      // Words that a line lacks stay empty: a blank line matches neither keyword, and a material
      // line without a third word fails the shader check.
      std::istringstream words(line);
      std::string keyword, name, shader;
      words >> keyword >> name >> shader;
      if (keyword == "material") {
        ++materials;
        EXPECT_EQ(shader, "minimap_map") << model << ": " << line;
      } else if (keyword == "switch") {
        // The one switch allowed here is also the one in the variant name looked up below, so the
        // two must change together. A model without switch lines passes.
        EXPECT_EQ(name, "SWITCH_SHADOWRECEIVE") << model << ": " << line;
      }
    }
    // Without this count a file with no material lines would pass, as the shader check would never
    // run.
    EXPECT_GT(materials, 0) << model;
  }

  std::string text;
  ASSERT_TRUE(tools::ReadTextFile(std::string(tenvo_test::SampleShadersFolder()) + "/game_shaders.txt", &text));
  std::vector<tools::dxbc::ShaderDescription> programs;
  std::string error;
  ASSERT_TRUE(tools::dxbc::ParseDescriptions(text, &programs, &error)) << error;
  for (const char* stage : {"COMPILE_VS", "COMPILE_PS"}) {
    const std::string name =
        tools::dxbc::VariantName("minimap_map", std::string(stage) + "BUILD_TRANSPARENTSWITCH_SHADOWRECEIVE");
    const tools::dxbc::ShaderDescription* program = nullptr;
    // The pointer refers into programs, which must stay unchanged while it is used.
    for (const tools::dxbc::ShaderDescription& candidate : programs) {
      if (candidate.name == name) program = &candidate;
    }
    ASSERT_NE(program, nullptr) << stage;
    const tools::dxbc::ConstantBuffer* constants = nullptr;
    for (const tools::dxbc::ConstantBuffer& buffer : program->constantBuffers) {
      if (buffer.bindPoint == 0) constants = &buffer;
    }
    ASSERT_NE(constants, nullptr) << stage;
    EXPECT_EQ(constants->size, 80u);
    std::vector<std::pair<uint32_t, uint32_t>> layout;
    for (const tools::dxbc::Variable& variable : constants->variables) layout.emplace_back(variable.offset, variable.size);
    // Comparing the whole list fixes the count and order as well as each offset: 64 bytes, then
    // four 4-byte values from 64 to 76, end at 76 + 4 = 80, the size checked above.
    EXPECT_EQ(layout, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 64}, {64, 4}, {68, 4}, {72, 4}, {76, 4}})) << stage;
  }
}

}  // namespace
}  // namespace minimap_renderer_test
