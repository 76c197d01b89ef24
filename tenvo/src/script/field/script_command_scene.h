// The map commands that act on what the field scene draws or feels rather than on its objects:
// the scene colour and scene-draw flag, the particle and volume fog, the placed effect actors,
// the placed lights, wind sources, and the wait for the shadow bake.
#pragma once

namespace tenvo::script {

class CommandMap;

// Registers entries 14, 15, 44, 45, 66, 67, 84-88, 98 and 99 of the map group.
void RegisterSceneCommands(CommandMap* group);

}  // namespace tenvo::script
