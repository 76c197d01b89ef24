// The one check for paths built from stored data (pack names, resource names, replacement
// targets): they must stay below the asset folders, so absolute paths and ".." parts are refused.
#pragma once

namespace vrx {

// True when `path` is relative and has no ".." part ('/' and '\' both separate parts). Otherwise
// logs "Refused data path(%s)" at level 3 and returns false; a null path is refused too.
bool CheckDataPath(const char* path);

}  // namespace vrx
