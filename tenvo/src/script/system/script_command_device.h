// The map commands on the devices map objects carry: treasure boxes (the open-and-take sequence,
// opening and closing), the healing device's set-up, doors, break objects and fishing points.
// Installs the event boxes' script link, through which a touched wall box runs its function.
#pragma once

namespace tenvo::script {

class CommandMap;

// Registers entries 38, 43, 56, 75, 76, 94, 95 and 101 of the map group and installs the event
// boxes' script link.
void RegisterDeviceCommands(CommandMap* group);

}  // namespace tenvo::script
