// The folders come from the build as compile definitions of this file alone, so that the test
// files themselves do not depend on where the checkout lies (and the compiler cache can share
// them between checkouts).
#include "tenvo/support/sample_content.h"

#include "core/ui/ui_manager.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/audio_writer/audio_writer.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "tools/script_assembler/script_assembler.h"
#include "tools/table_writer/table_writer.h"
#include "tools/tool_options.h"
#include "tools/tool_text.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace tenvo_test {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders and replaces whatever the file held. The error code of the
// folder creation is not looked at: if the folder is absent, the stream does not open, and the
// check after the write reports the path.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (file) return true;
  *error = "cannot write " + path;
  return false;
}

// The file at `path` and its copy in the English folder beside `folder` ("table/" to "table_en/").
bool WriteWithEnglishCopy(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                          std::string* error) {
  // The folder must end in a slash and must not be empty, because its last character is cut before
  // the suffix goes on: "script/" becomes "script" and then "script_en/".
  const std::string english = folder.substr(0, folder.size() - 1) + "_en/";
  return WriteBytes(folder + name, bytes, error) && WriteBytes(english + name, bytes, error);
}

// The buffer iterators do not touch the stream's state bits, so a file that opened still tests
// true after it was read to its end, even an empty one. A file that did not open has its fail bit
// set, which gives false and leaves the bytes empty.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return static_cast<bool>(file) || file.eof();
}

// The blocks of each map's data stream, as the build writes them: the navigation block of its
// grid and a placement block for each placement list.
bool WriteSampleDataStreams(std::string* error) {
  std::string text;
  // Keyed by map name, so a grid's file stem and a placement folder's name must agree for their
  // blocks to land in one stream. A map found in just one of the two places still gets a stream.
  std::map<std::string, std::vector<tools::scene_data::Block>> streams;
  for (const auto& entry : fs::directory_iterator(SampleNavigationFolder())) {
    tools::nav::Grid grid;
    if (!tools::ReadTextFile(entry.path().string(), &text) || !tools::nav::ParseGridText(text, &grid, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
    // The navigation block comes first in its map's stream, since the placement loop below appends
    // to the same vector.
    streams[entry.path().stem().string()].push_back({tools::scene_data::TypeHash("NavigationPath"),
                                                     kSampleNavigationActorId,
                                                     tools::nav::WriteBlock(tools::nav::BuildBlock(grid))});
  }
  std::error_code missing;
  // With the error code, a missing placements folder gives an empty loop instead of an exception.
  // The navigation folder above is opened without one, so it has to exist.
  for (const auto& map : fs::directory_iterator(SamplePlacementsFolder(), missing)) {
    for (const auto& entry : fs::directory_iterator(map.path())) {
      const std::string key = entry.path().stem().string();
      // The last underscore splits the name, so an actor type may hold underscores itself:
      // "Item_Box_12" gives the type "Item_Box" and the id 12. A name without an underscore ends
      // the whole run with an error.
      const size_t split = key.rfind('_');
      std::vector<tools::scene_data::Placement> placements;
      if (split == std::string::npos || !tools::ReadTextFile(entry.path().string(), &text) ||
          !tools::scene_data::ParsePlacements(text, &placements, error)) {
        *error = entry.path().string() + ": " + *error;
        return false;
      }
      streams[map.path().filename().string()].push_back(
          {tools::scene_data::TypeHash(key.substr(0, split)),
           static_cast<uint32_t>(std::strtoul(key.c_str() + split + 1, nullptr, 10)),
           tools::scene_data::PlacementBlock(placements)});
    }
  }
  // The streams are written after all sources have been read, because one file holds all the
  // blocks of its map. A source that does not parse therefore returns before any stream is
  // written.
  for (const auto& [map, blocks] : streams) {
    if (!WriteBytes("scene/" + map + ".bin", tools::scene_data::WriteSceneData(blocks, true), error)) return false;
  }
  return true;
}

// The values of every `"key": value` of a description, as the build's scan reads them: a word
// of letters, digits and underscores, quoted or not.
std::vector<std::string> ValuesOf(const std::string& text, const std::string& key) {
  std::vector<std::string> values;
  const std::string quoted = "\"" + key + "\":";
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  // Values come out in the order of the text, with repeats kept: for the key "env_id", the text
  // "env_id": 12, "env_id": "a_1" gives 12 and a_1. The colon must follow the key's closing quote
  // directly, while spaces after the colon are skipped.
  for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
    size_t begin = at + quoted.size();
    while (begin < text.size() && text[begin] == ' ') ++begin;
    if (begin < text.size() && text[begin] == '"') ++begin;
    size_t end = begin;
    while (end < text.size() && word(text[end])) ++end;
    // A value that begins with another character, such as a bracket or a minus sign, gives an
    // empty word and is left out.
    if (end > begin) values.push_back(text.substr(begin, end - begin));
  }
  return values;
}

// The cube maps the maps' light probes load: "cb_<map>_<cube map>_<environment id>" for each cube
// map a description names and each environment id it lists, as the build writes them.
bool WriteSampleProbeCubes(const std::string& map, const std::string& text, std::string* error) {
  // The set drops repeated ids. A repeated cube map name is not dropped and just writes the same
  // bytes to the same path again. A scene that names no cube map or no id writes nothing and still
  // succeeds.
  std::set<std::string> ids;
  for (const std::string& id : ValuesOf(text, "env_id")) ids.insert(id);
  tools::dds::Description image;
  image.encoding = tools::dds::Encoding::Masked32;
  image.width = 4;
  image.height = 4;
  image.cube = true;
  for (const std::string& cube : ValuesOf(text, "Cubemap")) {
    for (const std::string& id : ids) {
      // For the map "m01", the cube map "hall" and the ids 0 and 3, this makes cb_m01_hall_0.dds
      // and cb_m01_hall_3.dds.
      const std::string output = "asset/dx11/image/cb_" + map + "_" + cube + "_" + id + ".dds";
      if (!WriteBytes(output, tools::dds::WriteDDS(image), error)) return false;
    }
  }
  return true;
}

bool WriteSampleScenes(std::string* error) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(SampleScenesFolder())) {
    // The scene keeps its source's full file name, extension included, although its content
    // becomes binary JSON. The data streams written at the end share the folder under the
    // extension ".bin".
    const std::string output = "scene/" + entry.path().filename().string();
    std::error_code ignored;
    fs::create_directories("scene", ignored);
    // The order matters: the read fills the text, which is then written as binary JSON and scanned
    // in its readable form for the probe cubes.
    if (!tools::ReadTextFile(entry.path().string(), &text) || !tools::WriteJSONBinary(output, text, {}, error) ||
        !WriteSampleProbeCubes(entry.path().stem().string(), text, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
  }
  return WriteSampleDataStreams(error);
}

// Takes the source's path but keeps just its stem for the output, so "some/folder/title.json"
// becomes "layout/title.lay". Both the single-layout and the all-layouts writers go through here,
// which gives them the same names and error texts.
bool WriteLayoutFrom(const fs::path& source, std::string* error) {
  std::string text;
  std::error_code ignored;
  fs::create_directories("layout", ignored);
  const std::string output = "layout/" + source.stem().string() + ".lay";
  if (!tools::ReadTextFile(source.string(), &text)) {
    *error = "cannot read " + source.string();
    return false;
  }
  if (!tools::WriteJSONBinary(output, text, {}, error)) {
    *error = source.string() + ": " + *error;
    return false;
  }
  return true;
}

bool WriteSampleLayouts(std::string* error) {
  // Each entry of the folder is taken as a layout source, with no test of its extension, so any
  // other file put there is parsed as JSON too.
  for (const auto& entry : fs::directory_iterator(SampleLayoutsFolder())) {
    if (!WriteLayoutFrom(entry.path(), error)) return false;
  }
  // The card games' pictures, which their layouts' sprites name, plain as the build writes them.
  tools::dds::Description image;
  image.encoding = tools::dds::Encoding::Masked32;
  image.width = 4;
  image.height = 4;
  for (const char* name : {"minigame_cards", "minigame_poker_hands", "minigame_poker_stars"}) {
    if (!WriteBytes(std::string("asset/dx11/image/") + name + ".dds", tools::dds::WriteDDS(image), error)) return false;
  }
  return true;
}

bool WriteSampleTables(std::string* error) {
  // The iterator does not descend, which is why "map" is listed as a folder of its own. Both
  // folders are written flat into "table/", so a map table must not share its stem with a table of
  // the main folder, or the later one replaces the earlier.
  for (const fs::path& folder : {fs::path(SampleTablesFolder()), fs::path(SampleTablesFolder()) / "map"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".txt") continue;
      const std::string name = entry.path().stem().string() + ".tbl";
      std::vector<uint8_t> bytes;
      // The table writer puts its result in a file, so the bytes are read back to make the English
      // copy. The file in "table/" is written a second time with the same bytes.
      if (!tools::table::WriteTableFile(entry.path().string(), "table/" + name, {}, error) ||
          !ReadBytes("table/" + name, &bytes) || !WriteWithEnglishCopy("table/", name, bytes, error)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Declared in the header and so needs external linkage, which is why the unnamed namespace closes
// before it and opens again after it.
bool WriteSampleEffects(std::string* error) {
  std::string text;
  const fs::path effects = SampleEffectsFolder();
  // Collects the names over all effects, so that a texture shared by several of them is written
  // once, after the walk.
  std::set<std::string> textures;
  // Sub-folders too: the title's logo effects lie in "vfx/system/".
  for (const auto& entry : fs::recursive_directory_iterator(effects)) {
    if (entry.path().extension() != ".json") continue;
    // The path relative to the effects folder is kept, so "system/logo.json" becomes
    // "vfx/system/logo.vfx".
    const fs::path output = fs::path("vfx") / fs::relative(entry.path(), effects).replace_extension(".vfx");
    std::error_code ignored;
    fs::create_directories(output.parent_path(), ignored);
    if (!tools::ReadTextFile(entry.path().string(), &text) || !tools::WriteVfx(output.generic_string(), text, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
    // Each "filename": "<name>" key, as the build's scan finds them.
    const std::string key = "\"filename\":";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
      const size_t open = text.find_first_not_of(' ', at + key.size());
      // The position is tested before it is used as an index, since the text may end in spaces
      // after the key. A value that is not in quotes, such as null, leaves the end unset and names
      // no texture.
      const size_t close = open != std::string::npos && text[open] == '"' ? text.find('"', open + 1) : std::string::npos;
      if (close != std::string::npos) textures.insert(text.substr(open + 1, close - open - 1));
    }
  }
  // The images their renderers' texture slots name, plain as the build writes them.
  tools::dds::Description image;
  image.encoding = tools::dds::Encoding::Masked32;
  image.width = 4;
  image.height = 4;
  for (const std::string& name : textures) {
    if (!WriteBytes("asset/dx11/image/" + name + ".dds", tools::dds::WriteDDS(image), error)) return false;
  }
  return true;
}

namespace {

bool WriteSampleScripts(std::string* error) {
  const fs::path scripts = SampleScriptsFolder();
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(scripts)) {
    if (entry.path().extension() != ".txt") continue;
    // A new assembler for each file, so that nothing assembled from one script carries over into
    // the next.
    tools::script::ScriptAssembler assembler;
    tools::script::ScriptImage image;
    if (!tools::ReadTextFile(entry.path().string(), &text) || !tools::script::AssembleText(text, &assembler, error) ||
        !assembler.Build(&image, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
    fs::path relative = fs::relative(entry.path(), scripts);
    relative.replace_extension(".dat");
    // The sub-folder stays part of the name: "town/a.txt" goes to "script/town/a.dat" and
    // "script_en/town/a.dat". WriteBytes creates the sub-folders on both sides.
    if (!WriteWithEnglishCopy("script/", relative.string(), image.bytes, error)) return false;
  }
  return true;
}

}  // namespace

// These paths are fixed when this file is compiled. They are string constants, so the pointers
// stay valid for the whole run and the caller frees nothing.
const char* SampleTablesFolder() { return TENVO_SAMPLE_TABLES; }
const char* SampleScriptsFolder() { return TENVO_SAMPLE_SCRIPTS; }
const char* SampleLayoutsFolder() { return TENVO_SAMPLE_LAYOUTS; }
const char* SampleScenesFolder() { return TENVO_SAMPLE_SCENES; }
const char* SampleNavigationFolder() { return TENVO_SAMPLE_NAVIGATION; }
const char* SamplePlacementsFolder() { return TENVO_SAMPLE_PLACEMENTS; }
const char* SampleModelsFolder() { return TENVO_SAMPLE_MODELS; }
const char* SampleModelInfoFolder() { return TENVO_SAMPLE_MODEL_INFO; }
const char* SampleShadersFolder() { return TENVO_SAMPLE_SHADERS; }
const char* SampleVoicesFolder() { return TENVO_SAMPLE_VOICES; }
const char* SampleEffectsFolder() { return TENVO_SAMPLE_EFFECTS; }
const char* GameSourcesFolder() { return TENVO_GAME_SOURCES; }

// Writes the one file in "table/", without the English copy that WriteSampleTables adds.
bool WriteSampleTexts(std::string* error) {
  return tools::table::WriteTableFile(std::string(SampleTablesFolder()) + "/t_text.txt", "table/t_text.tbl", {},
                                      error);
}

// The name carries no folder or extension: "title" reads "title.json" from the layouts folder.
bool WriteSampleLayout(const std::string& name, std::string* error) {
  return WriteLayoutFrom(fs::path(SampleLayoutsFolder()) / (name + ".json"), error);
}

// The file is written before it is registered under the same name. When writing fails, the reason
// comes from that step; RegisterLayout returns no text, so its reason is made here.
bool UseSampleLayout(vrx::ui::Manager& ui, const std::string& name, int32_t id, std::string* error) {
  if (!WriteSampleLayout(name, error)) return false;
  if (ui.RegisterLayout(("layout/" + name + ".lay").c_str(), id)) return true;
  *error = "layout/" + name + ".lay: not registered";
  return false;
}

// Writes the shaders, the model information, the models and last the images, and stops at the
// first failure. In that case the files written so far remain, and so do the entries already added
// to the map.
bool WriteSampleModels(std::map<std::string, std::vector<uint8_t>>* models, std::string* error) {
  std::string text;
  // The game's programs and the UI's pairs, as the build writes both.
  for (const char* description : {"game_shaders", "ui_shaders"}) {
    const std::string shaders = std::string(SampleShadersFolder()) + "/" + description + ".txt";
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
  }
  for (const auto& entry : fs::directory_iterator(SampleModelInfoFolder())) {
    // An empty result stands for a source that could not be read as well as for one that could not
    // be converted, so the one test below covers both.
    const std::vector<uint8_t> info =
        tools::ReadTextFile(entry.path().string(), &text) ? tools::model::WriteModelInfo(text, error) : std::vector<uint8_t>();
    if (info.empty() || !WriteBytes("asset/common/model_info/" + entry.path().stem().string() + ".mi", info, error)) {
      *error = entry.path().string() + ": " + *error;
      return false;
    }
  }
  const fs::path folder = SampleModelsFolder();
  // Resolves an included name against the models folder exactly as given, so the name must bring
  // its own extension. The reader holds a reference to the local folder path and must not be used
  // after this function returns.
  const tools::model::IncludeReader readInclude = [&folder](const std::string& name, std::string* included) {
    return tools::ReadTextFile((folder / name).string(), included);
  };
  // Materials of different models may name the same texture, and the set reduces them to one image
  // each.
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
    // The caller gets the same bytes as the file, under the model's stem without folder or
    // extension.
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


// The sample voices as the build's sound-file writer makes them from their options (tone, length,
// rate and channels, one a line), into the voice folder and the English one its path rule uses.
static bool WriteSampleVoices(std::string* error) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(SampleVoicesFolder())) {
    if (!tools::ReadTextFile(entry.path().string(), &text)) {
      *error = "cannot read " + entry.path().string();
      return false;
    }
    // An option that the file does not give keeps its value from here, so an empty file makes a
    // 440 tone of 200 milliseconds at a rate of 44100 with two channels.
    uint64_t tone = 440;
    uint64_t milliseconds = 200;
    uint64_t rate = 44100;
    uint64_t channels = 2;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      // Steps over the line break. For a last line without one, the end is the text's size, so
      // this passes the size and ends the loop.
      at = end + 1;
      if (line.empty()) continue;
      // The options are tried in turn until one takes the line. A line that none of them takes is
      // an error, so a misspelt option does not silently fall back to the default.
      if (!tools::NumberOption(line.c_str(), "--tone", &tone) &&
          !tools::NumberOption(line.c_str(), "--milliseconds", &milliseconds) &&
          !tools::NumberOption(line.c_str(), "--rate", &rate) &&
          !tools::NumberOption(line.c_str(), "--channels", &channels)) {
        *error = entry.path().string() + ": unknown option " + line;
        return false;
      }
    }
    tools::audio::WaveDescription wave;
    wave.channels = static_cast<uint16_t>(channels);
    wave.sampleRate = static_cast<uint32_t>(rate);
    // The product is formed in 64 bits and before the division: 44100 * 200 / 1000 gives 8820,
    // whereas 200 / 1000 alone would round down to 0. The result is then narrowed, so it has to
    // fit 32 bits.
    wave.data = tools::audio::Tone(static_cast<double>(tone), static_cast<uint32_t>(rate * milliseconds / 1000),
                                   wave.sampleRate, wave.channels);
    const std::vector<uint8_t> bytes = tools::audio::WriteWave(wave);
    const std::string name = entry.path().stem().string() + ".wav";
    if (!WriteBytes("voice/wav/" + name, bytes, error) || !WriteBytes("voice_en/wav/" + name, bytes, error)) {
      return false;
    }
  }
  return true;
}

// The UI's icon sheets ("icons" and "icons_button", cells of 48 texels), as the build writes them.
static bool WriteSampleIconSheets(std::string* error) {
  tools::dds::Description sheet;
  sheet.encoding = tools::dds::Encoding::Masked32;
  // 480 texels at 48 a cell make ten cells in each row and column.
  sheet.width = 480;
  sheet.height = 480;
  for (const char* name : {"icons", "icons_button"}) {
    if (!WriteBytes(std::string("asset/dx11/image/") + name + ".dds", tools::dds::WriteDDS(sheet), error)) return false;
  }
  return true;
}

// Each step runs only if the one before it succeeded, so the error holds the reason of the first
// failure and the files written until then stay. The models are not part of this: a test that
// needs them calls WriteSampleModels as well. The language file list is written with no entries.
bool WriteSampleContent(std::string* error) {
  return WriteSampleScenes(error) && WriteSampleLayouts(error) && WriteSampleTables(error) && WriteSampleScripts(error) &&
         WriteSampleEffects(error) && WriteSampleVoices(error) && WriteSampleIconSheets(error) &&
         tools::WriteJSONBinary("multilang_resource_list.json", R"({"ReplaceList": []})", {}, error);
}

}  // namespace tenvo_test
