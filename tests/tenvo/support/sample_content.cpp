// The folders come from the build as compile definitions of this file alone, so that the test
// files themselves do not depend on where the checkout lies (and the compiler cache can share
// them between checkouts).
#include "tenvo/support/sample_content.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "tools/dds_writer/dds_writer.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/tool_text.h"

namespace tenvo_test {
namespace {

namespace fs = std::filesystem;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace

const char* SampleTablesFolder() { return TENVO_SAMPLE_TABLES; }
const char* SampleScriptsFolder() { return TENVO_SAMPLE_SCRIPTS; }
const char* SampleLayoutsFolder() { return TENVO_SAMPLE_LAYOUTS; }
const char* SampleScenesFolder() { return TENVO_SAMPLE_SCENES; }
const char* SampleModelsFolder() { return TENVO_SAMPLE_MODELS; }
const char* SampleModelInfoFolder() { return TENVO_SAMPLE_MODEL_INFO; }
const char* SampleShadersFolder() { return TENVO_SAMPLE_SHADERS; }

bool WriteSampleModels(std::map<std::string, std::vector<uint8_t>>* models, std::string* error) {
  std::string text;
  const std::string shaders = std::string(SampleShadersFolder()) + "/game_shaders.txt";
  std::vector<tools::dxbc::ShaderDescription> programs;
  if (!tools::ReadTextFile(shaders, &text) || !tools::dxbc::ParseDescriptions(text, &programs, error)) {
    *error = shaders + ": " + *error;
    return false;
  }
  for (const tools::dxbc::ShaderDescription& program : programs) {
    if (!WriteBytes("asset/dx11/shader/" + program.name + ".fxo", tools::dxbc::WriteContainer(program), error)) {
      return false;
    }
  }
  for (const auto& entry : fs::directory_iterator(SampleModelInfoFolder())) {
    const std::vector<uint8_t> info =
        tools::ReadTextFile(entry.path().string(), &text) ? tools::model::WriteModelInfo(text, error) : std::vector<uint8_t>();
    if (info.empty() || !WriteBytes("asset/common/model_info/" + entry.path().stem().string() + ".mi", info, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
  }
  const fs::path folder = SampleModelsFolder();
  const tools::model::IncludeReader readInclude = [&folder](const std::string& name, std::string* included) {
    return tools::ReadTextFile((folder / name).string(), included);
  };
  std::set<std::string> textures;
  for (const auto& entry : fs::directory_iterator(folder)) {
    tools::model::ModelFile file;
    if (!tools::ReadTextFile(entry.path().string(), &text) || !tools::model::ParseModelFile(text, &file, error, readInclude)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
    for (const tools::model::MaterialRecord& material : file.materials) {
      for (const tools::model::TextureRecord& texture : material.textures) textures.insert(texture.file);
    }
    const std::string name = entry.path().stem().string();
    const std::vector<uint8_t> bytes = tools::model::WriteModelFile(file);
    if (!WriteBytes("asset/common/model/" + name + ".mdl", bytes, error)) return false;
    if (models != nullptr) (*models)[name] = bytes;
  }
  tools::dds::Description image;
  image.encoding = tools::dds::Encoding::Masked32;
  image.width = 4;
  image.height = 4;
  for (const std::string& name : textures) {
    if (!WriteBytes("asset/dx11/image/" + name + ".dds", tools::dds::WriteDDS(image), error)) return false;
  }
  return true;
}

}  // namespace tenvo_test
