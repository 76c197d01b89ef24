// Links the message log's pages to the player's key bindings and the game UI's cursor motion,
// which sit above the field map that opens the log: installed at start-up, removed with the
// application, whose bindings they read.
#pragma once

namespace tenvo {

class KeyConfig;

void InstallMessageLogLink(const KeyConfig* keyConfig);
void RemoveMessageLogLink();

}  // namespace tenvo
