// Links the option screens and the title to the application: its render-quality pair, the settings
// file, the glyphs of the bindings, the quitting flag, the window's resize and the language reload.
// Installed at start-up, removed with the application.
#pragma once

namespace tenvo {

class Application;

void InstallOptionLink(Application* app);
void RemoveOptionLink();

}  // namespace tenvo
