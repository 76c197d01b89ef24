// Where the sample content's readable sources lie in the source tree, for the tests that write the
// program's tables, scripts, layouts and scenes from them.
#pragma once

namespace tenvo_test {

const char* SampleTablesFolder();
const char* SampleScriptsFolder();
// The layouts' JSON sources.
const char* SampleLayoutsFolder();
// The scenes' JSON sources.
const char* SampleScenesFolder();

}  // namespace tenvo_test
