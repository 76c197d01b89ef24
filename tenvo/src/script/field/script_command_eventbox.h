// The map commands on the field's interactive places and the minimap's visited nodes: event box
// flags, touch functions and entries, look point switches and shops, and the minimap log.
#pragma once

namespace tenvo::script {

class CommandMap;

// Registers entries 3, 34-37, 42, 58-61, 72, 80 and 83 of the map group.
void RegisterEventBoxCommands(CommandMap* group);

}  // namespace tenvo::script
