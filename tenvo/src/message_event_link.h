// Links the message commands to the event manager, which sits above the script runtime: installed
// by the event manager's owner once it has made it, and removed (null) before it destroys it.
#pragma once

namespace tenvo {

namespace event {
class Manager;
}

void InstallMessageEventLink(event::Manager* events);

}  // namespace tenvo
