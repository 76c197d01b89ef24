// Where the sample content's readable sources lie in the source tree, for the tests that write the
// program's tables, scripts, layouts, scenes, models and shaders from them.
#pragma once

namespace tenvo_test {

const char* SampleTablesFolder();
const char* SampleScriptsFolder();
// The layouts' JSON sources.
const char* SampleLayoutsFolder();
// The scenes' JSON sources.
const char* SampleScenesFolder();
// The models' descriptions, their model information's JSON sources, and the shader descriptions.
const char* SampleModelsFolder();
const char* SampleModelInfoFolder();
const char* SampleShadersFolder();

}  // namespace tenvo_test
