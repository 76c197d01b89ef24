// A per-chara UI slot of the battle: the HP gauge, the condition icon row, the third element, the
// script selection list and the writable skill row kept for one battle chara. The battle flow's
// pool holds 70 of them; a battle chara takes the first free slot when it is made and gives it
// back when it goes, and the slot's objects serve the next chara. How the HUD draws a slot comes
// with its widgets.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::chara {
class Actor;
}
namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::battle {

class Chara;
struct ConditionEntry;

struct HPGauge {
  void Bind(const chara::Actor* chara) {
    actor = chara;
    visible = chara != nullptr;
  }
  void Reset() { actor = nullptr; }
  void Hide() { visible = false; }
  // A scripted hit keeps the gauge in sight: fully opaque at once and shown, its two secondary
  // items (the change marks) hidden.
  void ShowOpaque() {
    if (alpha < 1.0f) alpha = 1.0f;
    visible = true;
    secondaryShown = false;
  }

  const chara::Actor* actor = nullptr;
  bool visible = false;
  float alpha = 1.0f;
  bool secondaryShown = false;
};

// The active conditions of one chara as small icons with their turn counts and level marks, in
// an upper row (info letter "P") and a lower row ("N"); at most four of a row show at once and a
// longer row scrolls through them. The plates, the HP gauge widget and the battle chara's HUD slot
// each keep one. The slot's records are plain here; Create, Destroy, Update, SetIcon and SetOwner
// are defined in battleflow/ (battleflow_condition_icon.cpp), above the UI they build.
class ConditionIconList {
 public:
  static constexpr uint32_t kIconCount = 32;
  static constexpr int32_t kNoIcon = -1;
  static constexpr int32_t kLayoutId = 25;
  static constexpr uint32_t kGroups = 0x801;
  static constexpr float kSlotScale = 0.675f;
  static constexpr uint32_t kVisibleIcons = 4;
  static constexpr float kIconStep = 30.0f;
  static constexpr float kIneffectiveAlpha = 0.2f;
  // Where the row stands: over the chara's HP gauge, on a plate, or in the HP gauge widget (3
  // also shifts the root right by one step per icon).
  static constexpr int32_t kModeGauge = 0;
  static constexpr int32_t kModePlate = 1;
  static constexpr int32_t kModeWidget = 2;
  static constexpr int32_t kModeWidgetShifted = 3;
  // SetIcon's hide flags.
  static constexpr uint32_t kHideCount = 0x1;
  static constexpr uint32_t kHideLevel = 0x2;
  // The info letters of the two rows.
  static constexpr uint32_t kLetterUpper = 0x8;  // "P"
  static constexpr uint32_t kLetterLower = 0x4;  // "N"

  struct Slot {
    vrx::ui::Item* root = nullptr;
    vrx::ui::Sprite* icon = nullptr;
    vrx::ui::Sprite* levelMark = nullptr;
    vrx::ui::Number* count = nullptr;
    uint32_t shownType = 0;
  };
  struct Row {
    Slot* slots[kIconCount] = {};
    uint32_t count = 0;
  };

  ConditionIconList() = default;
  ConditionIconList(const ConditionIconList&) = delete;
  ConditionIconList& operator=(const ConditionIconList&) = delete;
  // Destroy.
  ~ConditionIconList();

  // Makes the row: its layout instance (hidden until there are conditions), its root under
  // `parent` (else the layout's root) and the 32 slots from the layout's "condition_icon". False,
  // with the row inert, when the layout or the icon item is missing.
  bool Create(chara::Actor* newOwner, int32_t newMode, vrx::ui::Item* parent);
  // Takes the root and the slots away and releases the layout.
  void Destroy();
  // The rows fill again (on `refresh`), show at most four icons each and scroll, and the root
  // follows the mode's placement.
  void Update(float dt);
  // Shows one condition in a slot (null empties it).
  void SetIcon(uint32_t slot, const ConditionEntry* entry, uint32_t hideFlags);
  // Another chara: the slots empty, the scroll starts over and the rows fill at the next refresh;
  // null also stops the layout drawing.
  void SetOwner(chara::Actor* newOwner);

  // The battle chara's slot record: the row follows the chara; without one its root is hidden.
  void Bind(const chara::Actor* chara) {
    actor = chara;
    rootVisible = chara != nullptr;
  }
  void Clear() {
    for (int32_t& icon : icons) icon = kNoIcon;
  }

  int32_t icons[kIconCount] = {kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon,
                               kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon, kNoIcon};
  const chara::Actor* actor = nullptr;
  bool rootVisible = false;

  chara::Actor* owner = nullptr;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  Slot slots[kIconCount];
  Row rows[2];
  uint8_t visible = 1;
  uint8_t refresh = 1;
  int32_t mode = kModePlate;
  float scrollTime = 0.0f;
  uint32_t rowStart[2] = {0, 0};
  // The HP gauge item a mode-0 row follows and its sub-item; not owned.
  vrx::ui::Item* gauge = nullptr;
  vrx::ui::Item* gaugeSub = nullptr;
};

// The charas a battle script picked for its chara, stepped through with the cursor.
struct ScriptCharaSelection {
  static constexpr uint32_t kCapacity = 70;
  void Clear() {
    cursor = 0;
    charas.Clear();
  }
  int32_t cursor = 0;
  vrx::FixedArray<Chara*, kCapacity> charas;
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
  ScriptCharaSelection selection;
  // Filled by a counter attack of the slot's chara.
  datatable::SkillParam skillRow{};
};

}  // namespace tenvo::battle
