// The folders come from the build as compile definitions of this file alone, so that the test
// files themselves do not depend on where the checkout lies (and the compiler cache can share
// them between checkouts).
#include "tenvo/support/sample_content.h"

namespace tenvo_test {

const char* SampleTablesFolder() { return TENVO_SAMPLE_TABLES; }
const char* SampleScriptsFolder() { return TENVO_SAMPLE_SCRIPTS; }
const char* SampleLayoutsFolder() { return TENVO_SAMPLE_LAYOUTS; }
const char* SampleScenesFolder() { return TENVO_SAMPLE_SCENES; }
const char* SampleModelsFolder() { return TENVO_SAMPLE_MODELS; }
const char* SampleModelInfoFolder() { return TENVO_SAMPLE_MODEL_INFO; }
const char* SampleShadersFolder() { return TENVO_SAMPLE_SHADERS; }

}  // namespace tenvo_test
