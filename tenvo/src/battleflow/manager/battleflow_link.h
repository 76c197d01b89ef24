// The battle flow's side of the battle's flow link: the entries the flow has built so far, for the
// application to install.
#pragma once

#include "battle/manager/battle_flow_link.h"

namespace tenvo::battle {

const FlowLink& GetFlowLink();

}  // namespace tenvo::battle
