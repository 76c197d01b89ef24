// The checks for paths and names built from stored data (pack names, resource names, replacement
// targets): paths must stay below the asset folders, so absolute paths and ".." parts are refused;
// bare names must be a single file name.
#pragma once

namespace vrx {

// True when `path` is relative and has no ".." part ('/' and '\' both separate parts). Otherwise
// logs "Refused data path(%s)" at level 3 and returns false; a null path is refused too.
bool CheckDataPath(const char* path);
// The same test without the message, for callers that report a refused path in their own words.
bool IsConfinedDataPath(const char* path);

// True when `name` is one file name: not empty, not "." or "..", without '/' or '\' and without a
// drive prefix ("C:"), so not absolute either. Otherwise logs "Refused bare name(%s)" at level 3 and returns false; a null
// name is refused too.
bool CheckBareName(const char* name);

}  // namespace vrx
