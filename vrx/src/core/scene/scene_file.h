// Helpers of scene file loading that other modules use too.
#pragma once

#include "core/text/vrx_string.h"

namespace vrx {

// The part of `path` after its last '/' (after its last '\' when it has no '/'), without its last
// extension, cut to 31 characters.
void GetFileTitle(StaticString<32>& out, const char* path);

// The scene data file beside the scene document: `path` with ".bin" in place of the extension of
// its last part (appended when that part has none). False, with a log, when it does not fit.
bool MakeSceneDataPath(StaticString<512>& out, const char* path);

}  // namespace vrx
