// Random bytes as the settings file, its "KeyConfig" section read into the key bindings as
// start-up reads it. Whatever the file holds, every action's binding reads without leaving the
// tables, the clashes found name actions of the tables, and the bindings written back into a
// settings file and read again are the same bindings.
#include <cstddef>
#include <cstdint>

#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_text.h"
#include "core/templates/vrx_array.h"
#include "fuzz_support.h"
#include "shell/shell_key_config.h"

namespace {

using fuzz::Require;
using tenvo::KeyConfig;

bool SameRecords(const KeyConfig& a, const KeyConfig& b) {
  for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
    const tenvo::KeyBinding* first = a.GetRecord(action);
    const tenvo::KeyBinding* second = b.GetRecord(action);
    if (first->key != second->key || first->keySub != second->keySub) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("setting.json", data, size);
  vrx::JSONImplText file;
  if (file.Load("setting.json", vrx::kFileOpenRawPath) != 0) return 0;
  KeyConfig bindings;
  bindings.ResetKeyConfig();
  bindings.ReadKeyConfig(file, "setting.json");

  for (int32_t action = -1; action <= KeyConfig::kActionCount; ++action) {
    const tenvo::KeyBinding binding = bindings.GetBinding(action);
    KeyConfig::KeyIndexToKeyCode(binding.key);
    KeyConfig::KeyIndexToKeyCode(binding.keySub);
    Require((action >= 0 && action < KeyConfig::kActionCount) == (bindings.GetRecord(action) != nullptr));
  }
  // Whatever the file says, the menus keep a key for decide, cancel, their directions and the
  // camp menu.
  for (const int32_t action : {24, 25, 26, 27, 28, 29, 32}) {
    const tenvo::KeyBinding binding = bindings.GetBinding(action);
    Require(KeyConfig::KeyIndexToKeyCode(binding.key) >= 0 || KeyConfig::KeyIndexToKeyCode(binding.keySub) >= 0);
  }
  vrx::Array<tenvo::DuplicateBinding> clashes;
  bindings.FindDuplicateBinding(clashes);
  for (const tenvo::DuplicateBinding& clash : clashes) {
    Require(clash.action >= 0 && clash.action < KeyConfig::kActionCount);
  }

  vrx::JSONImplText written;
  Require(written.BeginObject(nullptr) == 0);
  Require(bindings.WriteKeyConfig(written) == 0);
  Require(written.EndObject() == 0);
  KeyConfig again;
  again.ResetKeyConfig();
  Require(again.ReadKeyConfig(written, "written"));
  Require(SameRecords(again, bindings));
  return 0;
}
