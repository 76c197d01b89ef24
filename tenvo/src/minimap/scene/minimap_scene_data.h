// What the minimap reads of a scene file besides its MiniMap block: the placed nodes (event
// boxes, look points, map objects) whose names, positions and places the markers and place names
// use. Reading them from a scene document comes with the browsed maps of the map menu.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::minimap {

struct SceneNodeRecord {
  vrx::StaticString<128> name;
  // 0xFFFFFFFF for an empty name.
  uint32_t nameHash = 0xFFFFFFFFu;
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  uint32_t place = 0;
};

}  // namespace tenvo::minimap
