/*
 * Supplies effect texts and turns them into binary JSON through the JSON binary writer, passing
 * test faults along as options. BuildVfx fills a byte vector, VfxBytes wraps it for callers who
 * need no reason, and WriteVfx sends the same options to the file writer. BuildSharedNodeVfx
 * composes its own text and has array entries patched to share nodes. Effect keys are not checked
 * here, so samples with wrong types are built like good ones.
 */
#include "tools/vfx_writer/vfx_writer.h"

#include "tools/json_binary_writer/json_binary_writer.h"

namespace tools {
namespace {

// A valid module reused by several samples, so that a reader has something to find after the odd
// elements placed before it.
constexpr const char* kSpawnModule =
    R"({"type": "Spawn", "interval": 0.25, "delay": 0.1, "count": 2, "max_count": 4, "flags": 3,
        "min_time": 0.5, "max_time": 1.5, "is_loop": false})";

}  // namespace

std::string VfxSampleText(VfxSample sample) {
  switch (sample) {
    case VfxSample::kSpawning:
      return std::string(R"({"VFX": {"flags": 4, "color": {"r": 1, "g": 0.5, "b": 0.25}, "alpha": 0.75,
          "ambient_color_ratio": 0.5, "specular": {"r": 0.1, "g": 0.2, "b": 0.3}, "hsv": {"h": 0.1, "s": 1, "v": 1},
          "aabb": {"min_x": -1, "min_y": 0, "min_z": -1, "max_x": 1, "max_y": 2, "max_z": 1},
          "Emitter": [{"node_pos": {"x": 10, "y": 20}, "name": "sparks", "flags": 2, "space": 0,
              "duration": 1, "spawn_delay_min": 0, "spawn_delay_max": 0, "is_scaling_for_widescreen": true,
              "Module": [)") +
             kSpawnModule + "]}]}}";
    case VfxSample::kWrongTypes:
      return R"({"VFX": {"flags": "4", "color": 1, "alpha": "half", "ambient_color_ratio": [1], "specular": true,
          "hsv": "hsv", "aabb": [1, 2], "Emitter": [{"node_pos": 3, "name": 7, "flags": "2",
              "platform_flags": "1", "space": {}, "duration": "1", "spawn_delay_min": null,
              "spawn_delay_max": [], "is_scaling_for_widescreen": 0, "Module": {"type": "Spawn"}},
          {"Module": [{"type": "Spawn", "interval": "1", "count": "5", "max_count": {}, "min_time": true,
              "is_loop": "yes"}]}, 5, "emitter"]}})";
    case VfxSample::kTooManyModules: {
      std::string modules;
      // The comma goes before each module except the first, since JSON allows none after the last.
      for (int i = 0; i < 33; ++i) modules += std::string(i > 0 ? ", " : "") + kSpawnModule;
      return R"({"VFX": {"Emitter": [{"name": "full", "Module": [)" + modules + "]}]}}";
    }
    case VfxSample::kUnknownType:
      return std::string(R"({"VFX": {"Emitter": [{"Module": [{"type": "Smoke"}, {"count": 3}, {"type": 9}, )") +
             kSpawnModule + "]}]}}";
    case VfxSample::kDeepNesting: {
      // The opening and closing runs must be equally long, or the text would not be JSON. A plain
      // module follows the nested one.
      const std::string open(200, '[');
      const std::string close(200, ']');
      return R"({"VFX": {"Emitter": [{"Module": [)" + open + kSpawnModule + close + ", " + kSpawnModule + "]}]}}";
    }
  }
  // Reached only for a value outside the enum, as each named sample returns above.
  return kEmptyVfx;
}

bool BuildVfx(const std::string& text, std::optional<uint32_t> truncateTo, std::vector<uint8_t>* out,
              std::string* error) {
  JSONBinaryOptions options;
  options.faults.truncateTo = truncateTo;
  return BuildJSONBinary(text, options, out, error);
}

bool BuildSharedNodeVfx(uint32_t emitterEntries, const std::string& module, uint32_t moduleEntries,
                        std::vector<uint8_t>* out, std::string* error) {
  // Entry 0 is the node the others are made to share, so both arrays need it.
  if (emitterEntries == 0 || moduleEntries == 0) {
    *error = "a shared node needs at least one entry";
    return false;
  }
  // The entries after the first are nulls, the smallest node there is, until patched.
  const auto list = [](const std::string& first, uint32_t entries) {
    // For three entries this gives [first, null, null]; the nulls hold the places of the entries
    // to be patched.
    std::string text = "[" + first;
    for (uint32_t i = 1; i < entries; ++i) text += ", null";
    return text + "]";
  };
  const std::string emitter = R"({"name": "shared", "Module": )" + list(module, moduleEntries) + "}";
  JSONBinaryOptions options;
  // Each share names an array, the entry to patch and the node it shall point to. Entry 0 is the
  // target itself, so counting starts at 1.
  for (uint32_t i = 1; i < emitterEntries; ++i) {
    options.faults.shares.push_back({"VFX/Emitter", i, "VFX/Emitter/0"});
  }
  // Patching emitter 0's modules is enough, because the other emitters share that node. With 3
  // emitters and 4 modules, 2 + 3 = 5 patches make a reader meet 12 modules.
  for (uint32_t i = 1; i < moduleEntries; ++i) {
    options.faults.shares.push_back({"VFX/Emitter/0/Module", i, "VFX/Emitter/0/Module/0"});
  }
  return BuildJSONBinary(R"({"VFX": {"Emitter": )" + list(emitter, emitterEntries) + "}}", options, out, error);
}

std::vector<uint8_t> VfxBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Whatever a failed build has left in the vector is dropped, so an empty result means failure.
  if (!BuildVfx(text, std::nullopt, &bytes, &error)) bytes.clear();
  return bytes;
}

bool WriteVfx(const std::string& path, const std::string& text, std::string* error,
              std::optional<uint32_t> truncateTo) {
  JSONBinaryOptions options;
  options.faults.truncateTo = truncateTo;
  return WriteJSONBinary(path, text, options, error);
}

}  // namespace tools
