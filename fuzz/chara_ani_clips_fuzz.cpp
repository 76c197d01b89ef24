// Random bytes as a chara's ani script, accepted or refused by the script loader's checks, then
// the clip walk from every function (up to a bound): it must end, read nothing outside the image
// and keep every collected name within its 31 characters.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "core/script/script_file.h"
#include "fuzz_support.h"

namespace {

constexpr uint32_t kWalkedFunctions = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  vrx::script::Script script;
  script.Setup(data, static_cast<uint32_t>(size), "fuzz");
  tenvo::chara::Actor chara;
  chara.chrId = 7;
  chara.aniScript = &script;
  for (uint32_t f = 0; f < script.GetFunctionCount() && f < kWalkedFunctions; ++f) {
    tenvo::chara::Actor::CollectedClips collected;
    chara.CollectAniClips(&script, f, collected);
    for (const vrx::StaticString<32>& clip : collected.clips) fuzz::Require(clip.GetLength() < 32);
    for (const auto& attach : collected.attaches) fuzz::Require(attach.model.GetLength() < 32);
  }
  return 0;
}
