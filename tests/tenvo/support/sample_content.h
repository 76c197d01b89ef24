// Where the sample content's readable sources lie in the source tree, for the tests that write the
// program's tables, scripts, layouts, scenes, models and shaders from them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vrx::ui {
class Manager;
}

namespace tenvo_test {

const char* SampleTablesFolder();
const char* SampleScriptsFolder();
// The layouts' JSON sources.
const char* SampleLayoutsFolder();
// The scenes' JSON sources, the readable navigation grids of the sample maps, and their placement
// lists ("<map>/<actor type>_<actor id>.txt").
const char* SampleScenesFolder();
const char* SampleNavigationFolder();
const char* SamplePlacementsFolder();
// The models' descriptions, their model information's JSON sources, and the shader descriptions.
const char* SampleModelsFolder();
const char* SampleModelInfoFolder();
const char* SampleShadersFolder();
// The sample voices' sound-file writer options, one file per voice.
const char* SampleVoicesFolder();
// The effects' readable JSON sources, one "<name>.json" per "vfx/<name>.vfx".
const char* SampleEffectsFolder();
// The game's sources (tenvo/src), for the tests that hold a table of what the code names.
const char* GameSourcesFolder();

// Writes the one sample layout "layout/<name>.lay" below the current folder from its JSON source,
// as the build writes it beside the program, for a widget test that registers it itself. False
// with the reason on an error.
bool WriteSampleLayout(const std::string& name, std::string* error);
// WriteSampleLayout, then registers "layout/<name>.lay" with `ui` under `id`.
bool UseSampleLayout(vrx::ui::Manager& ui, const std::string& name, int32_t id, std::string* error);

// Writes the sample text table "table/t_text.tbl" below the current folder from its source, as
// the build writes it, for a test that loads it into its own table manager. False with the reason
// on an error.
bool WriteSampleTexts(std::string* error);

// Writes what the sample models need below the current folder, as the build writes it beside the
// program: the game's shader programs and material variants (asset/dx11/shader/), a plain image
// for every texture a model's material names (asset/dx11/image/), the model information
// (asset/common/model_info/) and the models (asset/common/model/), whose bytes go to `models` by
// name when it is not null. False with the reason on an error.
bool WriteSampleModels(std::map<std::string, std::vector<uint8_t>>* models, std::string* error);

// The actor id of every sample map's "NavigationPath" actor, whose block its data stream holds.
inline constexpr uint32_t kSampleNavigationActorId = 100;

// Writes the sample effects below the current folder as the build writes them: "vfx/<name>.vfx"
// from each JSON source (sub-folders kept) and a plain image under asset/dx11/image/ for every
// texture their renderers name. False with the reason on an error.
bool WriteSampleEffects(std::string* error);

// Writes the rest of the sample content below the current folder, as the build writes it beside
// the program: the scene descriptions in binary JSON with the sample maps' data streams (scene/),
// the UI layouts (layout/), the start-up and map tables (table/ and table_en/), the scripts (script/ and script_en/),
// the voices' tones (voice/wav/ and voice_en/wav/) and the language file list. False with the reason on an error.
bool WriteSampleContent(std::string* error);

}  // namespace tenvo_test
