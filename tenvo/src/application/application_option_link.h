// Links the option screens to the application: its render-quality pair, the settings file and the
// glyphs of the bindings. Installed at start-up, removed with the application.
#pragma once

namespace tenvo {

class Application;

void InstallOptionLink(Application* app);
void RemoveOptionLink();

}  // namespace tenvo
