// The minimap manager: the part the map commands use. The loaded minimap scenes, each with its
// map key, its minimap file and the display of its nodes (shown flag and alpha), and the switch of
// one node's display from the visited nodes of the save data. Drawing the minimap, its spots and
// areas and the map menu come with the minimap and travel subsystem.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_string.h"

namespace tenvo::minimap {

struct MiniMapScene {
  static constexpr uint32_t kNodeCount = 204;

  int32_t mapKey = 0;
  // Scenes that share a minimap file share their nodes' display.
  vrx::StaticString<64> file;
  bool loaded = false;
  uint8_t shown[kNodeCount] = {};
  float alpha[kNodeCount] = {};
};

class Manager : public vrx::Singleton<Manager> {
 public:
  // In every loaded scene of the key, and every loaded scene sharing the file of one of them:
  // node shown flag = show, and alpha at once 1 when show is set and the save data has the node
  // visited, else 0. Node 204 or more is logged and refused.
  bool SetNodeShown(int32_t key, uint32_t node, bool show);
  // Whether a scene of the key is loaded.
  bool IsLoaded(int32_t key) const;

  vrx::Array<MiniMapScene> scenes;
};

}  // namespace tenvo::minimap
