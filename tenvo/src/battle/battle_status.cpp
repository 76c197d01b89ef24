/*
 * Answers each parameter or arts update with a log message and changes no field.
 */
#include "battle/battle_status.h"

#include "core/debug/debug_print.h"

namespace tenvo::battle {

void Status::UpdateParams(int32_t, bool) { VRX_LOG(2, "%s", kMessageUpdateParamsNotBuilt); }

void Status::UpdateArts() { VRX_LOG(2, "%s", kMessageUpdateArtsNotBuilt); }

}  // namespace tenvo::battle
