// Links the message log's pages to the player's key bindings and the game UI's cursor motion, and
// the field map to the message log menu it opens and steps: installed at start-up, removed with
// the application, whose bindings they read.
#pragma once

namespace tenvo {

class KeyConfig;

void InstallMessageLogLink(const KeyConfig* keyConfig);
void RemoveMessageLogLink();

}  // namespace tenvo
