// A per-chara UI slot of the battle: the HP gauge, the condition icon row, the third element, the
// script selection list and the writable skill row kept for one battle chara. The battle flow's
// pool holds 70 of them; a battle chara takes the first free slot when it is made and gives it
// back when it goes, and the slot's objects serve the next chara.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_skill.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::ui {
class HPGauge;
}
namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::battle {

class Chara;
struct ConditionEntry;

// The small gauge floating over a battle chara: its HP bar with a damage trail, a stun bar for
// charas off the player's side, a shield bar while a shield condition holds, the name of a
// player-side chara and the side or back marker. One instance of "layout/btl_hp_gauge.lay" per
// gauge. The record is plain here; its members are defined in battleflow/
// (battleflow_hp_gauge.cpp), above the game UI whose bars it owns.
class HPGauge {
 public:
  static constexpr int32_t kLayoutId = 18;
  static constexpr uint32_t kGroups = 0x801;
  // Show's flags: shown, and the marker telling where the party's leader stands.
  static constexpr uint32_t kShow = 0x1;
  static constexpr uint32_t kSideMarker = 0x10;
  static constexpr uint32_t kBackMarker = 0x20;
  // How long a changed value eases on the bars each frame's refresh.
  static constexpr float kEaseSeconds = 0.6f;
  // Layout units a value strictly between empty and full keeps off either end of a bar.
  static constexpr float kBarMargin = 2.0f;
  // The chara's point the gauge hangs over: this far above its position.
  static constexpr float kHeadRaise = 0.25f;
  // The lowest the gauge goes on screen, as a share of the layout's height.
  static constexpr float kLowestShare = 0.9f;
  // Where a chara behind the camera puts its gauge: off screen.
  static constexpr float kOffScreenX = -1000.0f;
  // The shield bar's height above the HP bar, with and without a stun bar between them.
  static constexpr float kShieldOverStun = 20.0f;
  static constexpr float kShieldAlone = 10.0f;
  static constexpr uint32_t kConditionShield = 14;

  HPGauge() = default;
  HPGauge(const HPGauge&) = delete;
  HPGauge& operator=(const HPGauge&) = delete;
  // Destroy.
  ~HPGauge();

  // Makes the layout instance (not drawn until a chara is bound), finds its items and builds the
  // bars; false when the layout cannot be made, the gauge staying inert. A missing bar's items
  // leave that bar null.
  bool Create();
  // Drops the bars and releases the layout.
  void Destroy();
  // No chara, the layout not drawn, the root hidden with its fade cleared, the name empty.
  void Clear();
  // Binds a chara and jumps the bars to its values (null: Clear).
  void SetChara(chara::Actor* chara);
  // Shows (kShow) with a fade-in that a running or finished one does not restart, or hides; picks
  // the direction marker.
  void Show(uint32_t flags, float fadeTime);
  // A scripted hit keeps the gauge in sight: fully opaque at once, shown, both markers hidden.
  void ShowOpaque();
  // The bars follow the chara, the fade and the hide timer run and the root follows the chara on
  // screen.
  void Update(float dt);
  // The bars ease to the chara's HP, stun and shield over `duration`.
  void RefreshValues(float duration);
  // The chara's head point on the layout: x, y and the view depth; (-1000, 0, 0) behind the camera.
  vmath::Vector3 GetScreenPosition() const;
  // Whether the root is up (shown, whatever its alpha).
  bool IsShown() const;
  // The value the HP bar eases towards.
  float GetHpTarget() const;

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* direction = nullptr;
  vrx::ui::Item* sideMarker = nullptr;
  vrx::ui::Item* backMarker = nullptr;
  vrx::ui::Text* name = nullptr;
  chara::Actor* chara = nullptr;
  int32_t lastHp = 0;
  // Seconds until the root hides; 0 or less: no countdown.
  float hideTimer = 0.0f;
  // Owned; null when the layout lacks the bar's items.
  ui::HPGauge* hp = nullptr;
  ui::HPGauge* stun = nullptr;
  ui::HPGauge* shield = nullptr;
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
