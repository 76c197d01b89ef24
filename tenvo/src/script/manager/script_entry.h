// The game's record of one loaded script file, and its loading: "script/" + name + ".dat" through
// the resource cache, bound to a script object. The script manager keeps one record per loaded
// script and shares it between holders.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"

namespace vrx {
class BinaryResource;
}  // namespace vrx

namespace vrx::script {
class Script;
}  // namespace vrx::script

namespace tenvo::script {

// Logged when a script file cannot be loaded (the load name).
inline constexpr char kMessageCannotLoadScript[] = "スクリプトがロードできない(%s)";

struct ScriptEntry {
  uint32_t ownerKey = 0xFFFF;  // the character the script was loaded for, 0xFFFF when shared
  vrx::BinaryResource* resource = nullptr;  // holds the image; one reference
  vrx::script::Script* script = nullptr;    // owned
  vrx::StaticString<32> name;               // the load name after its last '/' (else '\')
  uint32_t kind = 0;
  int32_t referenceCount = 0;
};

// Loads the file of script `name` into `entry`, replacing the image it held. A path that does
// not fit 63 characters or a file that cannot be loaded logs and answers false with the entry
// untouched. An image that is not a sound script file still loads, as a script without functions
// or globals (the script object logs why).
bool LoadScriptFile(ScriptEntry* entry, const char* name, uint32_t ownerKey, uint32_t kind);

// Destroys the script object and releases the image together.
void ReleaseScriptEntry(ScriptEntry* entry);

}  // namespace tenvo::script
