#include "notemenu/notemenu_quest_manager.h"

#include "core/debug/debug_print.h"

namespace tenvo::quest {

void Manager::RefreshQuests() { VRX_LOG(2, "%s", kMessageRefreshNotBuilt); }

}  // namespace tenvo::quest
