// What the charas' effect controllers read of the charas and the field (their alpha, rotation and
// model, the player's light level, whether a menu covers the field), as the application installs
// it; the speed switch and factors are the installer's own. A test that runs the field's effects
// installs the same reads.
#pragma once

#include "chara/model/chara_effect_controller.h"

namespace tenvo {

// The link with the reads filled and no speed switch or factors.
EffectLink MakeEffectLink();

}  // namespace tenvo
