// A character of the field or of a battle. This is the part the script runtime reads: the
// character id, its scripts, its five script threads, the characters it owns and its character
// flags. Models, animation, movement and the rest come with the character actor.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx::script {
class Script;
}

namespace tenvo::script {
class Thread;
}

namespace tenvo::battle {
class Chara;
}

namespace tenvo::chara {

class Actor {
 public:
  // The character's script threads, by the selector scripts give.
  enum ScriptThreadIndex : uint32_t { THREAD_0 = 0, THREAD_1, ANI_THREAD_0, ANI_THREAD_1, THREAD_EX, kScriptThreadCount };
  // Chara flags the script runtime reads.
  static constexpr uint32_t kCharaFlagDisable = 0x1u;
  static constexpr uint32_t kCharaFlagScriptGroup = 0x20u;  // listed by the script group id 0xFFF9

  uint32_t chrId = 0xFFFF;
  uint32_t charaFlags = 0;
  // Null when the character has none; the script manager owns the script objects.
  vrx::script::Script* charaScript = nullptr;
  // Searched in order after the character script.
  vrx::Array<vrx::script::Script*> extraScripts;
  // Made and destroyed with the character by whoever creates it; null slots have no thread.
  script::Thread* scriptThreads[kScriptThreadCount] = {};
  // The attached sub character (local id 22010), none when null.
  Actor* subChara = nullptr;
  // The local characters the character owns, each with its own character id.
  vrx::Array<Actor*> ownedCharas;
  battle::Chara* battleChara = nullptr;
};

}  // namespace tenvo::chara
