// The field map manager: the owner of the field world. This is the part the application shell
// reads: the party lists, the manager's random generator, the one-frame click requests of the
// message window's icons and the fade parameter of the field renderer. Maps, characters, the
// field renderer and the per-frame field update come with the field map.
#pragma once

#include <cstdint>
#include <random>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_string.h"
#include "fieldmap/fieldmap_party.h"
#include "fieldmap/fieldmap_player.h"
#include "platform/plat_sync.h"

namespace vrx::script {
class Script;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

// The field renderer's fade parameter: one float that a fade drives from 1 to 0, with a flag
// telling the renderer that it changed. The renderer's own fields that a fade restarts arrive
// with the renderer.
struct FadeParameter {
  float value = 0.0f;
  bool changed = false;

  // Stores the value; the changed flag is set when it moved by more than the float epsilon.
  void SetValue(float newValue);
};

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kPartyListCount = 4;
  static constexpr uint32_t kMaxMapScripts = 8;

  // Seeds the random generator with the whole seconds of the performance counter.
  Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The list at the current index, or null when the index is out of range.
  Party* GetCurrentParty();
  // The field character with that id, or null; looked up under the chara-list lock.
  chara::Actor* FindChara(int32_t chrId);
  // Removes the chara from the field's list under the chara-list lock, tells the listener (the
  // event manager forgets it) and deletes it. A chara not in the list is left alone.
  void DestroyChara(chara::Actor* chara);

  Party parties[kPartyListCount];
  uint32_t partyIndex = 0;
  std::mt19937 random;
  // Set for one frame by a click on the message window's fast-forward icon; the field update
  // clears it every frame.
  uint8_t highSpeedRequest = 0;
  FadeParameter fadeParameter;
  Player player;
  // The field's characters, walked under charaLock.
  vrx::Array<chara::Actor*> charas;
  plat::RecursiveMutex charaLock;
  // The loaded map scripts in load order; the script manager owns them.
  vrx::script::Script* mapScripts[kMaxMapScripts] = {};
  uint32_t mapScriptCount = 0;
  // The current map's name (lower case).
  vrx::StaticString<32> mapName;
  // Told by DestroyChara before the chara is deleted, so that no list keeps a dangling pointer.
  void (*charaDestroyedListener)(void* context, chara::Actor* chara) = nullptr;
  void* charaDestroyedContext = nullptr;
};

}  // namespace tenvo::fieldmap
