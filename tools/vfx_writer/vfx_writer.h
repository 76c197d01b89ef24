// Effect files (".vfx"): the readable JSON text of an effect ({"VFX": {..., "Emitter": [...]}})
// turned into the binary JSON the effect reader loads, through the binary JSON writer; and the
// sample documents the reader's tests and fuzz seeds start from, odd and broken ones among them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The smallest effect: no settings, no emitters.
inline constexpr const char* kEmptyVfx = R"({"VFX": {}})";

enum class VfxSample {
  kSpawning,        // one looping emitter with a Spawn module and every effect key set
  kWrongTypes,      // every effect, emitter and Spawn key of the wrong JSON type
  kTooManyModules,  // an emitter of 33 Spawn modules
  kUnknownType,     // a module of an unregistered type and one without "type" before a Spawn
  kDeepNesting,     // a module element nested 200 arrays deep in an emitter
};

// The JSON text of a sample document.
std::string VfxSampleText(VfxSample sample);

// Test-only: an effect whose "Emitter" array lists one emitter node `emitterEntries` times, and
// whose emitter's "Module" array lists one module node (the JSON object `module`)
// `moduleEntries` times: the binary form of arrays of nulls after their first element, the
// other entries patched to name the first's node (the nulls stay in the file, named by no
// entry). What no writer makes: a reader that reads each entry it meets would read the shared
// nodes over and over. False with a reason for no entries or a module that is not JSON.
bool BuildSharedNodeVfx(uint32_t emitterEntries, const std::string& module, uint32_t moduleEntries,
                        std::vector<uint8_t>* out, std::string* error);

// The file of `text`, cut after `truncateTo` bytes when given. False with a reason when the text
// is not a JSON document.
bool BuildVfx(const std::string& text, std::optional<uint32_t> truncateTo, std::vector<uint8_t>* out,
              std::string* error);
// The file of `text`, or no bytes when the text is not a JSON document.
std::vector<uint8_t> VfxBytes(const std::string& text);
// Writes the file of `text` to `path`, creating missing folders.
bool WriteVfx(const std::string& path, const std::string& text, std::string* error,
              std::optional<uint32_t> truncateTo = std::nullopt);

}  // namespace tools
