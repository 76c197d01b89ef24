// A HUD slot of the battle: the HP gauge, the condition icon row, the third element and the
// writable skill row the HUD keeps for one battle chara. A battle chara takes the first free slot
// when it is made and gives it back when it goes; how the HUD draws a slot comes with its widgets.
#pragma once

#include <cstdint>

#include "datatable/chara/datatable_skill.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;

struct HPGauge {
  void Bind(const chara::Actor* chara) {
    actor = chara;
    visible = chara != nullptr;
  }
  void Reset() { actor = nullptr; }
  void Hide() { visible = false; }

  const chara::Actor* actor = nullptr;
  bool visible = false;
};

struct ConditionIconList {
  static constexpr uint32_t kIconCount = 32;
  static constexpr int32_t kNoIcon = -1;

  void SetIcon(uint32_t index, int32_t icon) {
    if (index < kIconCount) icons[index] = icon;
  }
  void Clear() {
    for (int32_t& icon : icons) icon = kNoIcon;
  }
  // The row follows the chara; without one its root is hidden.
  void Bind(const chara::Actor* chara) {
    actor = chara;
    rootVisible = chara != nullptr;
  }

  int32_t icons[kIconCount] = {kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon};
  const chara::Actor* actor = nullptr;
  bool rootVisible = false;
};

// The third element of a slot, which the HUD's widgets fill in.
struct HudSlotItem {
  uint32_t flags = 0;
};

struct HudSlot {
  Chara* chara = nullptr;  // null: free
  HPGauge hpGauge;
  ConditionIconList conditionIcons;
  HudSlotItem item;
  // Filled by a counter attack of the slot's chara.
  datatable::SkillParam skillRow{};
};

}  // namespace tenvo::battle
