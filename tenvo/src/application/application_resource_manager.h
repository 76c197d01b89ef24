// The game's common resources: what many charas and menus share, fetched from the resource cache
// once by the start-up job and given back once at shut-down, before the cache goes.
#pragma once

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace vrx {
class ResourceBase;
class Texture;
}  // namespace vrx

namespace tenvo::chara {
struct SharedCharaResources;
}  // namespace tenvo::chara

namespace tenvo::resource {

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  // Gives back every resource held, each once.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The start-up job's step: allocates the chara block and lets the chara code fill it, then loads
  // the menu cube texture. Once only: a second call is refused with a message.
  void Load();

  // Owned; null until Load.
  chara::SharedCharaResources* characterResources = nullptr;
  // Held references that other game code adds.
  vrx::Array<vrx::ResourceBase*> models;
  vrx::Texture* menuCube = nullptr;
};

}  // namespace tenvo::resource
