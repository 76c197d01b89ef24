// The script runtime's side of the chara's script link: Ani-function lookups, the charas' named
// threads, synchronous calls and script loads. The script manager installs it while it exists.
#pragma once

namespace tenvo::script {

void InstallCharaScriptLink();
void UninstallCharaScriptLink();

}  // namespace tenvo::script
