// A character of the field or of a battle. This is the part the script runtime and the events
// read: the character id and kind, its position, its placement rows, its scripts, its five script
// threads, the characters it owns and its character flags. Models, animation, movement and the
// rest come with the character actor.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace vrx::script {
class Script;
}

namespace tenvo::script {
class Thread;
}

namespace tenvo::battle {
class Chara;
}

namespace tenvo::datatable {
struct MonsterSettingParam;
struct NPCTableData;
}  // namespace tenvo::datatable

namespace tenvo::chara {

class OptionController;

class Actor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xB6B51E3Au;  // name hash of "Chara"
  static constexpr uint32_t kTypeId = 64;

  const char* GetTypeName() const override { return "Chara"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // The character's script threads, by the selector scripts give.
  enum ScriptThreadIndex : uint32_t { THREAD_0 = 0, THREAD_1, ANI_THREAD_0, ANI_THREAD_1, THREAD_EX, kScriptThreadCount };
  // Chara flags the script runtime reads.
  static constexpr uint32_t kCharaFlagDisable = 0x1u;
  static constexpr uint32_t kCharaFlagScriptGroup = 0x20u;  // listed by the script group id 0xFFF9
  // Chara kinds.
  static constexpr uint32_t kKindNpc = 0;
  static constexpr uint32_t kKindLeader = 1;
  static constexpr uint32_t kKindFollower = 2;
  static constexpr uint32_t kKindMonster = 3;
  static constexpr uint32_t kKindReserve = 6;

  uint32_t chrId = 0xFFFF;
  uint32_t charaFlags = 0;
  uint32_t kind = kKindNpc;
  // The rows that placed the chara (in the NPC table, in the monster settings), null when none.
  const datatable::NPCTableData* npcPlacement = nullptr;
  const datatable::MonsterSettingParam* monsterSetting = nullptr;
  // Set while the chara rides on another model; null otherwise.
  OptionController* optionController = nullptr;
  // Null when the character has none; the script manager owns the script objects.
  vrx::script::Script* aniScript = nullptr;
  // Searched in order after the character script.
  vrx::Array<vrx::script::Script*> extraScripts;
  // Made and destroyed with the character by whoever creates it; null slots have no thread.
  script::Thread* scriptThreads[kScriptThreadCount] = {};
  // The attached sub character (local id 22010), none when null.
  Actor* subChara = nullptr;
  // The local characters the character owns, each with its own character id.
  vrx::Array<Actor*> localCharas;
  battle::Chara* battleChara = nullptr;
  // The function talking to the chara runs ("map.<event function>" from a talk row of the event
  // table); empty for none.
  vrx::StaticString<64> talkFunction;

  // ---- Speech (the message windows) ----
  // The name the windows and the message log show: the override when set, else the name-table
  // row of the chr id, else "".
  const char* GetDisplayName() const;
  // Plays a voice of the voice table as the character's own (through the sound manager, tagged
  // with its chr id) and keeps the handle as its voice; the handle or -1. The lip flap comes with
  // the face controller.
  int32_t PlayVoice(int32_t voiceId);
  vrx::StaticString<64> displayName;
  // The voices playing for the character, -1 when none.
  int32_t voiceHandles[2] = {-1, -1};
  // The colour of the character's lines, 0xRRGGBB; 0 is the window's default colour.
  uint32_t messageColor = 0;
};

}  // namespace tenvo::chara
