// Random bytes as an effect file, read into effect data with the module types the effect manager
// registers, then loaded through the manager and released. Whatever the file holds, no emitter
// keeps more than 32 modules, every module belongs to its emitter, every shortcut points into the
// emitter's list, and releasing the data frees everything it read (the sanitizers see the rest).
// Inputs may be as large as the largest seed (the shared-node file, 200 KB) and beyond: the
// default -max_len is kMaxInput unless the command line gives one.
#include <cstddef>
#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_manager.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr const char* kMaxInput = "-max_len=262144";

vrx::vfx::Manager* gManager = nullptr;

bool Listed(const vrx::vfx::Emitter& emitter, const vrx::vfx::Module* module) {
  if (module == nullptr) return true;
  for (uint32_t i = 0; i < emitter.moduleCount; ++i) {
    if (emitter.modules[i] == module) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  fuzz::DefaultFlag(argc, argv, kMaxInput);
  static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  vrx::vfx::InitParam param;
  param.shaders = kShaders;
  param.shaderCount = 1;
  gManager = new vrx::vfx::Manager;
  Require(gManager->Initialize(param));
  vrx::vfx::Manager::SetInstance(gManager);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("vfx/fuzz.vfx", data, size);
  {
    vrx::vfx::Data effect;
    if (vrx::vfx::ReadDataFile(effect, "vfx/fuzz.vfx")) {
      for (const vrx::vfx::Emitter* emitter : effect.emitters) {
        Require(emitter->data == &effect);
        Require(emitter->moduleCount <= vrx::vfx::Emitter::kMaxModules);
        for (uint32_t i = 0; i < emitter->moduleCount; ++i) {
          Require(emitter->modules[i] != nullptr && emitter->modules[i]->emitter == emitter);
          Require(emitter->modules[i]->typeInfo != nullptr);
        }
        Require(Listed(*emitter, emitter->spawn) && Listed(*emitter, emitter->renderer) &&
                Listed(*emitter, emitter->accumulate));
      }
    }
  }
  const uint32_t id = gManager->LoadData("vfx/fuzz.vfx", 0, 0);
  if (id != 0) {
    Require(gManager->ReleaseData(id, true) == vrx::vfx::Manager::kReleaseFreed);
    gManager->FlushReleasedData();
  }
  Require(gManager->GetDataCount() == 0);
  return 0;
}
