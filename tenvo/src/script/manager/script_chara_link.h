// The script runtime's side of the chara's script link: Ani-function lookups, the charas' named
// threads, synchronous calls and script loads, with the combat hooks' scenario-flag bytes and
// battle-thread starts. The script manager installs them while it exists.
#pragma once

namespace tenvo::script {

void InstallCharaScriptLink();
void UninstallCharaScriptLink();

}  // namespace tenvo::script
