// What the condition list asks of a battle chara through the flow link: its named battle
// functions with arguments, the looks of its stopping conditions on its model, and the end of a
// condition that stopped or carried it off.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class Chara;

// Runs the chara's function `name` to its end with the integer arguments; false when the chara
// has no actor or no script defines it.
bool RunCharaFunction(Chara* chara, const char* name, const int32_t* args, uint32_t count);
// Applies a CharaLook mode to the chara's actor.
void ApplyCharaLook(Chara* chara, int32_t mode, float seconds);
// Type 2 ending in the frozen action state sends the chara idle; type 23 ending puts it beside
// the chara that inflicted it, facing the same way, when a free spot is found.
void OnCharaConditionEnded(Chara* chara, uint32_t type, uint32_t sourceChrId);

}  // namespace tenvo::battle
